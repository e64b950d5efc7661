/*
 * Turns a chosen menu id into an action on the main window or the program, for the menu bar and
 * the tray separately. Each handler ignores ids it does not know, and zoom keeps its current
 * percentage in the shared handle so that repeated steps build on each other.
 */
#include "app/menukeuze.hpp"

#include "app/opstart.hpp"
#include "ui/melding.hpp"
#include "ui/menu_boom.hpp"
#include "ui/zoom.hpp"
#include "update/updates.hpp"
#include "window/toon_venster.hpp"

namespace crewdesk {

namespace {

// zoom_stap derives the new percentage and its factor from the stored one; the percentage is saved
// before the factor is applied to the main window.
void zoom(Applicatie& app, const std::string& hoofd, double delta) {
  // Only this handler, on the loop thread, reads and writes the percentage.
  const Zoomstand stand = zoom_stap(app.zoomprocent.load(), delta);
  app.zoomprocent.store(stand.procent);
  app.platform.zet_zoom(hoofd, stand.factor);
}

}  // namespace

void menugebeurtenis(Applicatie& app, const std::string& id) {
  auto& p = app.platform;
  const std::string hoofd(label_hoofdvenster);
  // Without a main window every id is dropped here, quitting included.
  if (!p.bestaat(hoofd)) return;
  if (id == menu_id::afsluiten) {
    programma_afsluiten(app);
  } else if (id == menu_id::afdrukken) {
    p.voer_script_uit(hoofd, "window.print()");
  } else if (id == menu_id::vernieuwen) {
    p.voer_script_uit(hoofd, "window.location.reload()");
  } else if (id == menu_id::inzoomen) {
    zoom(app, hoofd, zoom_stapgrootte);
  } else if (id == menu_id::uitzoomen) {
    zoom(app, hoofd, -zoom_stapgrootte);
  } else if (id == menu_id::werkelijke_grootte) {
    app.zoomprocent.store(zoom_werkelijke_grootte.procent);
    p.zet_zoom(hoofd, zoom_werkelijke_grootte.factor);
  } else if (id == menu_id::volledig_scherm) {
    // An unknown state reads as not full screen, so the toggle then turns full screen on.
    p.zet_volledig_scherm(hoofd, !p.is_volledig_scherm(hoofd).value_or(false));
  } else if (id == menu_id::over) {
    toon_over(app);
  } else if (id == menu_id::controleren) {
    p.taak([houder = app.houvast()] { controleer_op_updates(*houder); });
  } else if (id == menu_id::bijwerken) {
    start_installatie(app, std::nullopt);
  }
}

void systeemvakgebeurtenis(Applicatie& app, const std::string& id) {
  if (id == menu_id::openen) {
    toon_venster(app);
  } else if (id == menu_id::afsluiten_systeemvak) {
    programma_afsluiten(app);
  } else if (id == menu_id::bijwerken_systeemvak) {
    start_installatie(app, std::nullopt);
  }
}

}  // namespace crewdesk
