// The program's identity, fixed at build time.
#pragma once

#include <string_view>

#include "crewdesk/build_settings.hpp"

namespace crewdesk {

// Used as the configuration's product name and as the start window's title. It is also the prefix
// of every fatal message.
inline constexpr std::string_view productnaam = "Pelmora Crewdesk";
// The same build value that the maak_configuratie overload without arguments checks.
inline constexpr std::string_view programmaversie = build::version;
inline constexpr std::string_view pakketnaam = "pelmora-crewdesk";
inline constexpr std::string_view pakketbeschrijving = "Pelmora Crewdesk \u2014 desktop client";
inline constexpr std::string_view pakketauteurs = "Pelmora Software";

}  // namespace crewdesk
