// What the build puts inside the program: the start page (compressed) and the
// scripts of the page-command bridge.
#pragma once

#include <cstddef>
#include <string>

namespace crewdesk::ingebed {

extern const unsigned char startpagina_gz[];
extern const std::size_t startpagina_gz_grootte;
extern const char brug_pagina_js[];
extern const char brug_wereld_js[];

// The start page as served, decompressed once.
const std::string& startpagina();

}  // namespace crewdesk::ingebed
