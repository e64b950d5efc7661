#include "ui/systeemvak.hpp"

#include "app/opstart.hpp"
#include "ui/icoon.hpp"
#include "ui/menu_boom.hpp"
#include "update/updates.hpp"

namespace crewdesk {

bool maak_systeemvak(Applicatie& app) {
  platform::Systeemvakopties opties;
  opties.id = std::string(systeemvak_id);
  opties.icoon = {app_icoon_zijde, app_icoon_zijde, app_icoon()};
  opties.titel = app.configuratie.productnaam;
  opties.tooltip = app.configuratie.productnaam;
  opties.menu = systeemvak_boom(app.teksten);
  opties.linksklik = [&app] { toon_venster(app); };
  auto menu = app.platform.maak_systeemvak(opties);
  if (!menu) return false;
  app.updatestand.met([&](Updatestand& s) {
    s.systeemvak_menu = std::move(menu);
    return 0;
  });
  return true;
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
