/*
 * Turns the tree into a native bar through the platform layer and looks up the update entry's
 * handle so it can be changed later. Attaching sets that bar on the main window, and only when
 * that window exists.
 */
#include "ui/menubalk.hpp"

#include "ui/menu_boom.hpp"

namespace crewdesk {

std::variant<Gebouwdemenubalk, platform::Menufout> bouw_menubalk(Applicatie& app,
                                                                 std::optional<std::string_view> update_tekst) {
  auto gemaakt = app.platform.maak_menubalk(menubalk_boom(app.teksten, update_tekst));
  // A menu-layer error is handed back unchanged; otherwise the variant holds the handle and is
  // moved out of.
  if (auto* fout = std::get_if<platform::Menufout>(&gemaakt)) return std::move(*fout);
  auto balk = std::get<std::shared_ptr<platform::Menuhandvat>>(std::move(gemaakt));
  if (!balk) return platform::Menufout{"the menu layer returned no menu bar"};
  Gebouwdemenubalk gebouwd{balk, nullptr};
  if (update_tekst) {
    gebouwd.updatepunt = balk->punt(std::string(menu_id::bijwerken));
    // A missing lookup fails the whole build, so a bar built with an update text always carries
    // its updatepunt.
    if (!gebouwd.updatepunt) return platform::Menufout{"the menu bar has no install-update entry"};
  }
  return gebouwd;
}

bool hang_menubalk_op(Applicatie& app, const Gebouwdemenubalk& balk) {
  const std::string hoofd(label_hoofdvenster);
  // The short-circuit means zet_menubalk is never called without a main window.
  return app.platform.bestaat(hoofd) && app.platform.zet_menubalk(hoofd, balk.balk);
}

}  // namespace crewdesk
