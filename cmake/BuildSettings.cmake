# The build settings of the client. Everything the program is configured
# with is compiled in; these cache variables are the only way to change it.
# Each value is checked here, so a bad setting stops the configure step with
# a clear message instead of producing a program that fails at run time.

set(CREWDESK_HOST "crewdesk.test" CACHE STRING
  "Web application host, 'name' or 'name:port' (lower case)")
set(CREWDESK_APP_ID "com.pelmora.crewdesk" CACHE STRING
  "Reverse-domain application identifier (lower case)")
set(CREWDESK_MARKER "desktop" CACHE STRING
  "Desktop marker value in the start address (a lower-case word)")
set(CREWDESK_UPDATE_PUBKEY "" CACHE STRING
  "Base64 text of the minisign public-key file that verifies installers (empty: a throw-away development key)")
set(CREWDESK_COPYRIGHT "© Pelmora Software" CACHE STRING
  "Copyright notice of the about text")
set(CREWDESK_UPDATE_INTERVAL_S "1800" CACHE STRING
  "Seconds between two background update checks")
option(CREWDESK_REQUIRE_PUBKEY
  "Refuse to configure without an explicit CREWDESK_UPDATE_PUBKEY (release and packaging builds)" OFF)

# --- web application host -------------------------------------------------
set(_label "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
if(NOT CREWDESK_HOST MATCHES "^(${_label}(\\.${_label})*)(:([0-9]+))?$")
  message(FATAL_ERROR
    "CREWDESK_HOST='${CREWDESK_HOST}' cannot form a valid https start address: "
    "give a lower-case host name (letters, digits, hyphens, dots; no trailing dot), "
    "optionally followed by ':port'.")
endif()
set(CREWDESK_HOST_NAME "${CMAKE_MATCH_1}")
set(_port "${CMAKE_MATCH_5}")
string(LENGTH "${CREWDESK_HOST_NAME}" _host_length)
if(_host_length GREATER 253)
  message(FATAL_ERROR "CREWDESK_HOST: the host name is longer than 253 characters.")
endif()
string(REPLACE "." ";" _labels "${CREWDESK_HOST_NAME}")
foreach(_l IN LISTS _labels)
  string(LENGTH "${_l}" _ll)
  if(_ll GREATER 63)
    message(FATAL_ERROR "CREWDESK_HOST: the label '${_l}' is longer than 63 characters.")
  endif()
endforeach()
if(CREWDESK_HOST_NAME MATCHES "^[0-9.]+$" AND NOT CREWDESK_HOST_NAME MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "CREWDESK_HOST: '${CREWDESK_HOST_NAME}' is neither a host name nor a dotted IPv4 address.")
endif()
if(NOT _port STREQUAL "")
  if(_port MATCHES "^0" OR _port GREATER 65535 OR _port LESS 1)
    message(FATAL_ERROR "CREWDESK_HOST: the port '${_port}' is not between 1 and 65535 (without leading zeros).")
  endif()
  if(_port EQUAL 443)
    message(FATAL_ERROR "CREWDESK_HOST: leave out ':443', the default https port.")
  endif()
endif()

# --- identifier, marker, copyright, interval --------------------------------
if(NOT CREWDESK_APP_ID MATCHES "^[a-z][a-z0-9]*(\\.[a-z][a-z0-9-]*)+$")
  message(FATAL_ERROR
    "CREWDESK_APP_ID='${CREWDESK_APP_ID}' is not a lower-case reverse-domain identifier such as com.pelmora.crewdesk.")
endif()
if(NOT CREWDESK_MARKER MATCHES "^[a-z]+$")
  message(FATAL_ERROR "CREWDESK_MARKER='${CREWDESK_MARKER}' must be one lower-case ASCII word (a-z).")
endif()
if(CREWDESK_COPYRIGHT STREQUAL "" OR CREWDESK_COPYRIGHT MATCHES "[\"\\\\]")
  message(FATAL_ERROR "CREWDESK_COPYRIGHT must be a non-empty notice without double quotes or backslashes.")
endif()
if(NOT CREWDESK_UPDATE_INTERVAL_S MATCHES "^[1-9][0-9]*$" OR CREWDESK_UPDATE_INTERVAL_S GREATER 86400)
  message(FATAL_ERROR "CREWDESK_UPDATE_INTERVAL_S='${CREWDESK_UPDATE_INTERVAL_S}' must be a whole number of seconds from 1 to 86400.")
endif()

# --- update verification key --------------------------------------------------
# Development builds get a throw-away key pair in the build tree, so that the
# updater can be exercised end to end; its secret half never leaves the build
# directory. Release builds must name the real public key.
set(CREWDESK_DEVKEY_DIR "${CMAKE_BINARY_DIR}/devkey")
if(CREWDESK_UPDATE_PUBKEY STREQUAL "")
  if(CREWDESK_REQUIRE_PUBKEY)
    message(FATAL_ERROR
      "This build configuration requires CREWDESK_UPDATE_PUBKEY: the Base64 text of the "
      "minisign public-key file that signs released installers.")
  endif()
  if(NOT EXISTS "${CREWDESK_DEVKEY_DIR}/crewdesk.pub")
    find_program(MINISIGN_EXECUTABLE minisign)
    if(NOT MINISIGN_EXECUTABLE)
      message(FATAL_ERROR
        "A development build makes a throw-away update key with minisign, which is not installed "
        "(scripts/install-deps.sh installs it), or pass -DCREWDESK_UPDATE_PUBKEY=...")
    endif()
    file(MAKE_DIRECTORY "${CREWDESK_DEVKEY_DIR}")
    execute_process(
      COMMAND "${MINISIGN_EXECUTABLE}" -G -W -f
              -p "${CREWDESK_DEVKEY_DIR}/crewdesk.pub"
              -s "${CREWDESK_DEVKEY_DIR}/crewdesk.key"
      RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
    if(NOT _rc EQUAL 0)
      message(FATAL_ERROR "minisign could not make the development key: ${_err}")
    endif()
  endif()
  execute_process(COMMAND base64 -w0 "${CREWDESK_DEVKEY_DIR}/crewdesk.pub"
    OUTPUT_VARIABLE _pubkey RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "Could not encode the development public key.")
  endif()
  set(CREWDESK_EFFECTIVE_PUBKEY "${_pubkey}")
  message(STATUS "Update key: throw-away development key in ${CREWDESK_DEVKEY_DIR}")
else()
  set(CREWDESK_EFFECTIVE_PUBKEY "${CREWDESK_UPDATE_PUBKEY}")
endif()
if(NOT CREWDESK_EFFECTIVE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
  message(FATAL_ERROR "CREWDESK_UPDATE_PUBKEY is not Base64 text.")
endif()
string(LENGTH "${CREWDESK_EFFECTIVE_PUBKEY}" _keylen)
if(NOT _keylen EQUAL 152)
  message(FATAL_ERROR
    "CREWDESK_UPDATE_PUBKEY must be the Base64 text (152 characters) of a minisign public-key file; got ${_keylen} characters.")
endif()

# --- target system ------------------------------------------------------------
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(CREWDESK_TARGET_OS "windows")
else()
  set(CREWDESK_TARGET_OS "linux")
endif()

set(CREWDESK_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_SOURCE_DIR}/src/build_settings.hpp.in"
               "${CREWDESK_GENERATED_DIR}/crewdesk/build_settings.hpp" @ONLY)
