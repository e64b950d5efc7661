# CREWDESK_SANITIZE: "" | "address" (ASan + UBSan) | "thread" (TSan).
set(CREWDESK_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")
set_property(CACHE CREWDESK_SANITIZE PROPERTY STRINGS "" address thread)

if(CREWDESK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(CREWDESK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT CREWDESK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "CREWDESK_SANITIZE must be empty, 'address' or 'thread', not '${CREWDESK_SANITIZE}'")
endif()
