/*
 * Collects the tray options and hands them to the platform layer: the 16-pixel icon, the product
 * name as title and tooltip, the normal menu and the click handler. The returned menu handle is
 * kept in the shared update state.
 */
#include "ui/systeemvak.hpp"

#include "ui/icoon.hpp"
#include "ui/menu_boom.hpp"

namespace crewdesk {

bool maak_systeemvak(Applicatie& app, std::function<void()> linksklik) {
  platform::Systeemvakopties opties;
  opties.id = std::string(systeemvak_id);
  opties.icoon = {app_icoon_zijde, app_icoon_zijde, app_icoon()};
  opties.titel = app.configuratie.productnaam;
  opties.tooltip = app.configuratie.productnaam;
  opties.menu = systeemvak_boom(app.teksten);
  opties.linksklik = std::move(linksklik);
  auto menu = app.platform.maak_systeemvak(opties);
  // On failure nothing is stored, and any handle already in the update state stays as it was.
  if (!menu) return false;
  // The handle is moved into the update state, where update code finds it; the lambda's result is
  // discarded here.
  app.updatestand.met([&](Updatestand& s) {
    s.systeemvak_menu = std::move(menu);
    return 0;
  });
  return true;
}

}  // namespace crewdesk
