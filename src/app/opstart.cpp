#include "app/opstart.hpp"

#include "app/menukeuze.hpp"
#include "app/opdrachten.hpp"
#include "common/url.hpp"
#include "kern/fatale_fout.hpp"
#include "kern/identiteit.hpp"
#include "ui/icoon.hpp"
#include "ui/menubalk.hpp"
#include "ui/systeemvak.hpp"
#include "ui/taal.hpp"
#include "update/updater.hpp"
#include "update/updates.hpp"
#include "window/herstel_gedrag.hpp"
#include "window/hoofdvenster.hpp"
#include "window/toon_venster.hpp"
#include "window/venstergebeurtenis.hpp"

namespace crewdesk {

void programma_afsluiten(Applicatie& app) { app.platform.afsluiten(0); }

platform::Vensteropties ingebouwd_venster(const Vensterinstelling& v) {
  platform::Vensteropties o;
  o.label = v.label;
  o.url = lokaal_adres(v.inhoud);
  o.titel = v.titel;
  o.binnengrootte = {v.breedte, v.hoogte};
  o.gecentreerd = v.gecentreerd;
  o.vergrootbaar = v.vergrootbaar;
  o.maximaliseerbaar = v.maximaliseerbaar;
  o.minimaliseerbaar = v.minimaliseerbaar;
  o.sluitbaar = v.sluitbaar;
  o.zichtbaar = v.zichtbaar;
  o.gefocust = v.gefocust;
  o.decoraties = v.decoraties;
  o.achtergrond = v.achtergrond;
  o.zoom_sneltoetsen = v.zoom_sneltoetsen;
  // The built-in windows show the program's own pages, and only those.
  o.eigen_paginas = is_lokaal_adres(o.url);
  return o;
}

platform::Appgegevens appgegevens(const Configuratie& configuratie) {
  platform::Appgegevens gegevens;
  gegevens.app_id = configuratie.app_id;
  gegevens.productnaam = configuratie.productnaam;
  gegevens.icoon = {venstericoon_zijde, venstericoon_zijde, app_icoon(venstericoon_zijde)};
  for (const auto& v : configuratie.vensters) gegevens.vensters.push_back(ingebouwd_venster(v));
  return gegevens;
}

std::optional<std::string> setup_stap(Applicatie& app) {
  // The start address is a build constant that was checked when the
  // configuration was made; this is the last guard before it is loaded.
  const auto start = parse_url(app.configuratie.start_adres);
  if (!start || start->scheme != "https") return std::string("vaste start-URL");
  if (auto fout = maak_hoofdvenster(app)) return fout;

  // The menu layer's own error ends the start; it says what went wrong.
  const auto balk = bouw_menubalk(app, std::nullopt);
  if (const auto* fout = std::get_if<platform::Menufout>(&balk)) return fout->melding;
  if (!hang_menubalk_op(app, std::get<Gebouwdemenubalk>(balk))) {
    return std::string("the menu bar could not be attached to the main window");
  }
  app.platform.luister_naar_menu([&app](const std::string& id) { menugebeurtenis(app, id); });

  if (!maak_systeemvak(app, [&app] { toon_venster(app); })) return std::string("the tray icon could not be built");
  app.platform.luister_naar_menu([&app](const std::string& id) { systeemvakgebeurtenis(app, id); });
  // A card that waits for the network tries again as soon as it is back.
  app.platform.luister_naar_netwerk([&app] { netwerk_terug(app); });

  start_updatewachter(app);
  return std::nullopt;
}

int opstarten(platform::Platform& platform, std::vector<std::string> argumenten) {
  // The language is fixed first, before anything can show a text.
  const Teksten& t = leg_taal_vast([&platform] { return platform.landinstelling(); });

  auto gemaakt = maak_configuratie();
  if (const auto* fout = std::get_if<Configuratiefout>(&gemaakt)) {
    meld_fatale_fout(fout->melding);
    return 1;
  }
  // Held by every registration and by all work beside the loop: when the
  // loop ends, a task that still waits on the network keeps it alive until
  // the process has ended, whoever lets go last.
  const auto app = std::make_shared<Applicatie>(platform, std::move(std::get<Configuratie>(gemaakt)), t);
  app->argumenten = std::move(argumenten);
  koppel_updater(*app);

  platform::Registraties registraties{
      .tweede_start = [app] { toon_venster(*app); },
      .opdracht = [app](platform::Opdrachtverzoek verzoek) { voer_opdracht_uit(*app, std::move(verzoek)); },
      .setup =
          [app]() -> std::optional<std::string> {
        auto fout = setup_stap(*app);
        if (fout) meld_fatale_fout("setup failed: " + *fout);
        return fout;
      },
      .venstergebeurtenis = [app](const std::string& label,
                                  platform::Venstergebeurtenis& g) { venstergebeurtenis(*app, label, g); },
      .webproces_weg = [app](const platform::Webprocesweg& weg) { ingebouwd_webproces_weg(*app, weg); },
  };

  const auto gebouwd = platform.bouw(appgegevens(app->configuratie), std::move(registraties));
  if (std::holds_alternative<platform::Doorgestuurd>(gebouwd)) return 0;
  if (const auto* fout = std::get_if<platform::Bouwfout>(&gebouwd)) {
    meld_fatale_fout(fout->melding);
    return 1;
  }
  return platform.draai();
}

}  // namespace crewdesk
