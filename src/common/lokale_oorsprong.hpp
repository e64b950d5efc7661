// The program's own pages: the local asset origin that serves them, and the
// windows that may use them. Shared by the program's rules and by the
// backends that serve the pages and enforce where each window may go.
#pragma once

#include <string>
#include <string_view>

namespace crewdesk {

// The windows the program builds by their labels.
inline constexpr std::string_view label_start = "start";
inline constexpr std::string_view label_hoofdvenster = "main";

// The local asset origin that serves the built-in pages. Only pages of this
// origin, in the windows `main` and `start`, may use the page commands and the
// platform operations of the program.
inline constexpr std::string_view lokaal_schema = "crewdesk";
inline constexpr std::string_view lokale_host = "localhost";
std::string lokaal_adres(std::string_view pad);  // "crewdesk://localhost/<pad>"
bool is_lokaal_adres(std::string_view url);      // a page of the local asset origin
bool heeft_paginarechten(std::string_view venster_label, std::string_view pagina_url);
// What a window (or a frame in it) may load: a window of the local asset
// origin (the start window) its own pages and nothing else; any other window
// anything but a page of the local scheme, whatever host that names.
bool venster_mag_laden(bool lokaal_venster, std::string_view url);

}  // namespace crewdesk
