# Writes the desktop entry at install time, when the prefix is known
# (`cmake --install --prefix` may choose it then). Run by install(CODE) with
# CREWDESK_APP_ID, TEMPLATE, WORK_DIR and BINDIR set.
if(IS_ABSOLUTE "${BINDIR}")
  set(TRY_EXEC "${BINDIR}/crewdesk")
else()
  set(TRY_EXEC "${CMAKE_INSTALL_PREFIX}/${BINDIR}/crewdesk")
endif()
# The Exec line quotes the path; these characters would need escapes the
# desktops do not all read alike, so such a prefix is refused outright.
string(FIND "${TRY_EXEC}" "\"" _quote)
string(FIND "${TRY_EXEC}" "\\" _backslash)
if(NOT _quote EQUAL -1 OR NOT _backslash EQUAL -1 OR TRY_EXEC MATCHES "[`$%\n]")
  message(FATAL_ERROR
    "The desktop entry cannot name the program at '${TRY_EXEC}': choose an install prefix "
    "without quotes, backquotes, dollar signs, backslashes, percent signs or line breaks.")
endif()
set(EXEC "\"${TRY_EXEC}\"")
configure_file("${TEMPLATE}" "${WORK_DIR}/${CREWDESK_APP_ID}.desktop" @ONLY)
if(NOT IS_ABSOLUTE "${DATADIR}")
  set(DATADIR "${CMAKE_INSTALL_PREFIX}/${DATADIR}")
endif()
file(INSTALL "${WORK_DIR}/${CREWDESK_APP_ID}.desktop" DESTINATION "${DATADIR}/applications")
