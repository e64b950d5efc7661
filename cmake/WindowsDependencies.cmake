# The libraries of the Windows build, from Debian's MinGW-w64 packages
# (scripts/debian-packages-windows.txt). Everything is linked statically, so
# the programs import system DLLs only.

# libgcrypt (Ed25519 and BLAKE2b for the installer signatures) and the
# libgpg-error it is built on.
find_path(GCRYPT_INCLUDE_DIR gcrypt.h REQUIRED)
find_library(GCRYPT_LIBRARY NAMES libgcrypt.a REQUIRED)
find_library(GPG_ERROR_LIBRARY NAMES libgpg-error.a REQUIRED)
add_library(crewdesk_gcrypt INTERFACE)
target_include_directories(crewdesk_gcrypt SYSTEM INTERFACE "${GCRYPT_INCLUDE_DIR}")
target_link_libraries(crewdesk_gcrypt INTERFACE "${GCRYPT_LIBRARY}" "${GPG_ERROR_LIBRARY}" ws2_32)

# The JSON library is header-only and independent of the target; its headers
# are copied out of the build machine's include folder (which as a whole must
# not be seen by the cross compiler: its C library headers are glibc's).
find_file(CREWDESK_NLOHMANN_JSON_HPP nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          NO_DEFAULT_PATH REQUIRED)
get_filename_component(_nlohmann_dir "${CREWDESK_NLOHMANN_JSON_HPP}" DIRECTORY)
set(_json_include "${CMAKE_BINARY_DIR}/third_party/include")
file(COPY "${_nlohmann_dir}" DESTINATION "${_json_include}")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${_json_include}")

# Every Windows target: Unicode Win32 API, Windows 10 and later, static
# runtime libraries.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
add_link_options(-static -static-libgcc -static-libstdc++)

# CTest starts every Windows test program under Wine, in the prefix of the
# run that tools/wine/run.sh made (or in one of its own).
set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tools/wine/wine-test.sh")
