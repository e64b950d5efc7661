/*
 * Both calls pass their texts to the platform layer's notification; the about notice uses the
 * configured product name and version as its title.
 */
#include "ui/melding.hpp"

#include <string>

namespace crewdesk {

void toon_melding(Applicatie& app, std::string_view titel, std::string_view tekst) {
  app.platform.toon_melding(std::string(titel), std::string(tekst));
}

void toon_over(Applicatie& app) {
  toon_melding(app, app.configuratie.productnaam + " " + app.configuratie.versie, app.teksten.over_uitleg);
}

}  // namespace crewdesk
