// The client's configuration: fixed at build time and checked once at start,
// before any window exists. Nothing here can be changed at run time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/lokale_oorsprong.hpp"
#include "common/waarden.hpp"

namespace crewdesk {

// The background of both windows and of the start page, so that nothing
// flashes white before a page paints.
inline constexpr Rgba achtergrondkleur{245, 248, 252, 255};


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
