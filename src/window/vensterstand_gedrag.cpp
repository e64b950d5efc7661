/*
 * Connects the window-state decisions to the platform and to the state file, which sits in a
 * folder named after the application id inside the platform's configuration folder. Saving finds
 * that path, asks the platform about the window, reads the old file only when the window is
 * maximised, and replaces the file atomically when there is a record to write. Restoring reads the
 * file, asks for the monitors, and applies the plan to the main window before showing it. Both
 * paths return quietly when the folder or the file is unavailable.
 */
#include "window/vensterstand_gedrag.hpp"

#include <system_error>

#include "common/bestandstoegang.hpp"
#include "window/vensterstand.hpp"

namespace crewdesk {

std::optional<std::filesystem::path> vensterstand_pad(Applicatie& app) {
  const auto basis = app.platform.configuratiemap();
  if (!basis) return std::nullopt;
  const std::filesystem::path map = *basis / app.configuratie.app_id;
  std::error_code fout;
  // A folder that cannot be created gives no path, so nothing is then read or written.
  std::filesystem::create_directories(map, fout);
  if (fout) return std::nullopt;
  return map / vensterstand_bestandsnaam;
}

void bewaar_vensterstand(Applicatie& app, const std::string& label) {
  const auto pad = vensterstand_pad(app);
  if (!pad) return;
  auto& p = app.platform;
  VensterWaarneming waarneming{.gemaximaliseerd = p.is_gemaximaliseerd(label),
                               .buitenpositie = p.buitenpositie(label),
                               .binnengrootte = p.binnengrootte(label),
                               .schaal = p.schaalfactor(label)};
  // The stored geometry only matters when a maximised window keeps it.
  std::optional<std::string> bestaand;
  if (waarneming.gemaximaliseerd.value_or(false)) bestaand = lees_bestand(*pad, vensterstand_max_bytes);
  if (const auto stand = te_bewaren_vensterstand(waarneming, bestaand)) {
    vervang_bestand_atomair(*pad, schrijf_vensterstand(*stand));
  }
}

void herstel_vensterstand(Applicatie& app) {
  auto& p = app.platform;
  const std::string hoofd(label_hoofdvenster);
  if (p.bestaat(hoofd)) {
    std::optional<Vensterstand> stand;
    if (const auto pad = vensterstand_pad(app)) {
      if (const auto inhoud = lees_bestand(*pad, vensterstand_max_bytes)) stand = lees_vensterstand(*inhoud);
    }
    // Monitors are only asked for when there is a position to test.
    std::optional<std::vector<Monitor>> monitoren;
    // 640 by 480 are herstel_plan's minimum sizes; below them the plan ignores monitors anyway.
    if (stand && stand->breedte >= 640 && stand->hoogte >= 480) monitoren = p.monitoren();
    const Herstelplan plan = herstel_plan(stand, monitoren);
    if (plan.grootte) p.zet_binnengrootte(hoofd, *plan.grootte);
    if (plan.positie) p.zet_buitenpositie(hoofd, *plan.positie);
    // Maximising comes after size and position, so the stored normal geometry lies under the
    // maximised window.
    if (plan.maximaliseren) p.maximaliseer(hoofd);
    p.toon(hoofd);
    p.focus(hoofd);
  }
  const std::string start(label_start);
  // The start window is closed even when no main window exists.
  if (p.bestaat(start)) p.sluit(start);
}

}  // namespace crewdesk
