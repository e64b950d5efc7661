// The client's configuration: fixed at build time and checked once at start,
// before any window exists. Nothing here can be changed at run time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace crewdesk {

struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The background of both windows and of the start page, so that nothing
// flashes white before a page paints.
inline constexpr Rgba achtergrondkleur{245, 248, 252, 255};

inline constexpr std::string_view label_start = "start";
inline constexpr std::string_view label_hoofdvenster = "main";

// A window the shell creates by itself when the event loop is ready.
struct Vensterinstelling {
  std::string label;
  std::string inhoud;  // the built-in page, a path below the local asset origin
  std::string titel;
  double breedte;
  double hoogte;
  bool gecentreerd;
  bool vergrootbaar;
  bool maximaliseerbaar;
  bool minimaliseerbaar;
  bool sluitbaar;
  bool zichtbaar;
  bool gefocust;
  bool decoraties;
  bool schaduw;
  Rgba achtergrond;
  bool zoom_sneltoetsen;
  bool bestanden_slepen;
};

struct Updaterinstelling {
  bool actief;
  std::vector<std::string> endpoints;
  std::string pubkey;  // Base64 text of the minisign public-key file
};

struct Configuratie {
  std::string productnaam;
  std::string versie;
  std::string app_id;
  std::string pakketnaam;
  std::string pakketbeschrijving;
  std::string pakketauteurs;
  std::string host;  // "name" or "name:port"
  std::string host_naam;  // without the port: what the host test compares against
  std::string start_adres;
  std::string ontwikkel_adres;  // development builds only
  std::vector<Vensterinstelling> vensters;
  std::vector<std::string> iconen;
  Updaterinstelling updater;
};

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

// "https://<host>/?source=<marker>".
std::string maak_start_adres(std::string_view host, std::string_view marker);

// The script that tells the web application it runs inside the client.
std::string marker_script(std::string_view versie, std::string_view platform);

// Assembles and checks the compiled-in configuration. A value that does not
// decode (an address that does not parse, a version that is not a semantic
// version, a key that is not a minisign public key) is a defect of the build:
// the answer is then the message to stop with.
struct Configuratiefout {
  std::string melding;
};
std::variant<Configuratie, Configuratiefout> maak_configuratie();

// The same checks over given settings, so that they can be tested.
struct Bouwinstellingen {
  std::string_view host;
  std::string_view app_id;
  std::string_view marker;
  std::string_view pubkey;
  std::string_view versie;
  std::string_view doel_os;
};
std::variant<Configuratie, Configuratiefout> maak_configuratie(const Bouwinstellingen& instellingen);

}  // namespace crewdesk
