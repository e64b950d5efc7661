# Turns the built-in page and the bridge scripts into a C++ source file:
# the page with the web application host filled in and gzip-compressed, the
# scripts as text. Run as `cmake -P` at build time.
#   PAGE, HOST, BRUG_PAGINA, BRUG_WERELD, WORK_DIR, OUTPUT

function(hex_array file variable)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" len)
  math(EXPR count "${len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  set(${variable} "${bytes}" PARENT_SCOPE)
  set(${variable}_SIZE "${count}" PARENT_SCOPE)
endfunction()

file(READ "${PAGE}" page)
string(REPLACE "__CREWDESK_HOST__" "${HOST}" page "${page}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/index.html" "${page}")
file(ARCHIVE_CREATE OUTPUT "${WORK_DIR}/index.html.gz" PATHS "${WORK_DIR}/index.html"
     FORMAT raw COMPRESSION GZip)
hex_array("${WORK_DIR}/index.html.gz" PAGE_GZ)

hex_array("${BRUG_PAGINA}" BRUG_PAGINA_JS)
hex_array("${BRUG_WERELD}" BRUG_WERELD_JS)

file(WRITE "${OUTPUT}.tmp" "// Generated from shell/index.html and the bridge scripts; do not edit.
#include <cstddef>

namespace crewdesk::ingebed {

extern const unsigned char startpagina_gz[] = {${PAGE_GZ}};
extern const std::size_t startpagina_gz_grootte = ${PAGE_GZ_SIZE};
extern const char brug_pagina_js[] = {${BRUG_PAGINA_JS} 0};
extern const char brug_wereld_js[] = {${BRUG_WERELD_JS} 0};

}  // namespace crewdesk::ingebed
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
