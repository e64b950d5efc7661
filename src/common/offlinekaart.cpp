#include "common/offlinekaart.hpp"

#include <nlohmann/json.hpp>

namespace crewdesk {

std::string kaart_voorwerk(const Offlinekaart& kaart) {
  const nlohmann::json gegevens = {{"taal", kaart.taal}, {"poging", kaart.poging}, {"terug", kaart.terug_url}};
  // Pure ASCII, and nothing that could end the script element or open a
  // comment in it: "<" never appears as itself.
  std::string json = gegevens.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
  std::string veilig;
  veilig.reserve(json.size());
  for (const char c : json) {
    if (c == '<') {
      veilig += "\\u003c";
    } else if (c == '>') {
      veilig += "\\u003e";
    } else if (c == '&') {
      veilig += "\\u0026";
    } else {
      veilig += c;
    }
  }
  return "<script>window.__CREWDESK_KAART__ = Object.freeze(" + veilig + ");</script>";
}

std::string kaart_pagina(std::string_view startpagina, const Offlinekaart& kaart) {
  const std::string voorwerk = kaart_voorwerk(kaart);
  std::string pagina(startpagina);
  const auto kop = pagina.find("<head>");
  if (kop == std::string::npos) return voorwerk + pagina;
  pagina.insert(kop + std::string_view("<head>").size(), voorwerk);
  return pagina;
}

}  // namespace crewdesk
