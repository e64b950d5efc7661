# CREWDESK_SANITIZE: "" | "address" (ASan + UBSan) | "thread" (TSan) |
# "fuzz" (ASan + UBSan with libFuzzer's coverage, clang only).
set(CREWDESK_SANITIZE "" CACHE STRING "Sanitizer build: address, thread or fuzz")
set_property(CACHE CREWDESK_SANITIZE PROPERTY STRINGS "" address thread fuzz)

if(CREWDESK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(CREWDESK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(CREWDESK_SANITIZE STREQUAL "fuzz")
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "CREWDESK_SANITIZE=fuzz needs clang (libFuzzer): configure with the fuzz preset")
  endif()
  # Every object gets coverage; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=address,undefined,fuzzer-no-link -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(NOT CREWDESK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CREWDESK_SANITIZE must be empty, 'address' or 'thread', not '${CREWDESK_SANITIZE}'")
endif()
