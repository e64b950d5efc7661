#include "common/lokale_oorsprong.hpp"

#include "common/url.hpp"

namespace crewdesk {

std::string lokaal_adres(std::string_view pad) {
  std::string adres(lokaal_schema);
  adres.append("://");
  adres.append(lokale_host);
  adres.push_back('/');
  adres.append(pad);
  return adres;
}

bool is_lokaal_adres(std::string_view url) {
  const auto u = parse_url(url);
  return u && u->scheme == lokaal_schema && u->host == lokale_host && !u->port && u->username.empty() &&
         u->password.empty();
}

bool heeft_paginarechten(std::string_view venster_label, std::string_view pagina_url) {
  return (venster_label == label_start || venster_label == label_hoofdvenster) && is_lokaal_adres(pagina_url);
}

bool venster_mag_laden(bool lokaal_venster, std::string_view url) {
  if (lokaal_venster) return is_lokaal_adres(url) || url == "about:blank";
  // The built-in pages carry the program's bridge and texts; a remote page
  // that could put one in the main window (or a frame) would leave the user
  // on a start page with no way back.
  const auto u = parse_url(url);
  return !(u && u->scheme == lokaal_schema);
}

}  // namespace crewdesk
