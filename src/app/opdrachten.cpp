/*
 * Serves the page commands. werkomgeving_bereikbaar runs on a platform task that settles the
 * page's promise later, and two atomic exchanges let only the first call ask the feed and only one
 * installation start; every other path restores the window state.
 */
#include "app/opdrachten.hpp"

#include <nlohmann/json.hpp>

#include "app/opstart.hpp"
#include "ui/taal.hpp"
#include "window/vensterstand_gedrag.hpp"

namespace crewdesk {

std::string als_json(const std::optional<std::string>& versie) {
  if (!versie) return "null";
  // The replace handler substitutes invalid UTF-8 instead of throwing; 2.1.0 becomes the JSON
  // string "2.1.0".
  return nlohmann::json(*versie).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void starttaak(Applicatie& app, const UpdateRecord& record) {
  if (app.installeer_update(record)) return;  // the program has ended for the installer
  app.installatie_bezig.store(false);
  herstel_vensterstand(app);
}

std::optional<std::string> werkomgeving_bereikbaar(Applicatie& app) {
  // exchange returns the earlier value, so only the first call goes on; later ones just restore
  // the windows.
  if (app.startcontrole_gedaan.exchange(true)) {
    herstel_vensterstand(app);
    return std::nullopt;
  }
  Zoekuitkomst uitkomst = app.zoek_update();
  auto* gevonden = std::get_if<Gevonden>(&uitkomst);
  // The busy flag is taken only when an update was found; if another installation already holds
  // it, this call falls back to the windows.
  if (gevonden == nullptr || app.installatie_bezig.exchange(true)) {
    herstel_vensterstand(app);
    return std::nullopt;
  }
  std::string versie = gevonden->record.versie;
  app.platform.taak([houder = app.houvast(), record = std::move(gevonden->record)] { starttaak(*houder, record); });
  return versie;
}

void voer_opdracht_uit(Applicatie& app, platform::Opdrachtverzoek verzoek) {
  if (verzoek.naam == "programmataal") {
    verzoek.oplossen(nlohmann::json(std::string(taalcode())).dump());
  } else if (verzoek.naam == "afsluiten") {
    // The exit is requested first; the page may or may not see its answer.
    programma_afsluiten(app);
    verzoek.oplossen("null");
  } else if (verzoek.naam == "werkomgeving_bereikbaar") {
    app.platform.taak([houder = app.houvast(), oplossen = std::move(verzoek.oplossen)] {
      oplossen(als_json(werkomgeving_bereikbaar(*houder)));
    });
  } else {
    verzoek.verwerpen("unknown command: " + verzoek.naam);
  }
}

}  // namespace crewdesk
