# The program's version as a build setting: a semantic version
# (major.minor.patch, optional "-" pre-release and "+" build metadata, no
# leading zeros), so that two releases can be built from one tree.
#
# Also run as a script by the tests:
#   cmake -DCREWDESK_VERSION=1.4.2 -P cmake/Versie.cmake
# ends with an error for a version that is not one.

# Sets OUT_NUMERIC in the caller to "major.minor.patch" of VERSION, or stops
# with a message when VERSION is not a semantic version.
function(crewdesk_lees_versie VERSION OUT_NUMERIC)
  set(_n "(0|[1-9][0-9]*)")
  set(_pre_id "(0|[1-9][0-9]*|[0-9]*[A-Za-z-][0-9A-Za-z-]*)")
  set(_build_id "[0-9A-Za-z-]+")
  if(NOT VERSION MATCHES "^${_n}\\.${_n}\\.${_n}(-${_pre_id}(\\.${_pre_id})*)?(\\+${_build_id}(\\.${_build_id})*)?$")
    message(FATAL_ERROR
      "CREWDESK_VERSION='${VERSION}' is not a semantic version: give major.minor.patch "
      "(numbers without leading zeros), optionally followed by -pre.release and +build.metadata, "
      "for example 1.4.2 or 1.5.0-beta.1.")
  endif()
  # The program reads each number into 64 bits; 19 digits always fit.
  foreach(_part IN ITEMS "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}")
    string(LENGTH "${_part}" _length)
    if(_length GREATER 19)
      message(FATAL_ERROR "CREWDESK_VERSION='${VERSION}': the number ${_part} is too large.")
    endif()
  endforeach()
  set(${OUT_NUMERIC} "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  crewdesk_lees_versie("${CREWDESK_VERSION}" _numeric)
  message("${_numeric}")
endif()
