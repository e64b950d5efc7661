#include "ui/menubalk.hpp"

#include "app/opstart.hpp"
#include "ui/melding.hpp"
#include "ui/menu_boom.hpp"
#include "ui/zoom.hpp"
#include "update/updates.hpp"

namespace crewdesk {

std::variant<Gebouwdemenubalk, platform::Menufout> bouw_menubalk(Applicatie& app,
                                                                 std::optional<std::string_view> update_tekst) {
  auto gemaakt = app.platform.maak_menubalk(menubalk_boom(app.teksten, update_tekst));
  if (auto* fout = std::get_if<platform::Menufout>(&gemaakt)) return std::move(*fout);
  auto balk = std::get<std::shared_ptr<platform::Menuhandvat>>(std::move(gemaakt));
  if (!balk) return platform::Menufout{"the menu layer returned no menu bar"};
  Gebouwdemenubalk gebouwd{balk, nullptr};
  if (update_tekst) {
    gebouwd.updatepunt = balk->punt(std::string(menu_id::bijwerken));
    if (!gebouwd.updatepunt) return platform::Menufout{"the menu bar has no install-update entry"};
  }
  return gebouwd;
}

bool hang_menubalk_op(Applicatie& app, const Gebouwdemenubalk& balk) {
  const std::string hoofd(label_hoofdvenster);
  return app.platform.bestaat(hoofd) && app.platform.zet_menubalk(hoofd, balk.balk);
}

namespace {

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
    p.zet_volledig_scherm(hoofd, !p.is_volledig_scherm(hoofd).value_or(false));
  } else if (id == menu_id::over) {
    toon_over(app);
  } else if (id == menu_id::controleren) {
    p.taak([houder = app.houvast()] { controleer_op_updates(*houder); });
  } else if (id == menu_id::bijwerken) {
    start_installatie(app, std::nullopt);
  }
}

}  // namespace crewdesk
