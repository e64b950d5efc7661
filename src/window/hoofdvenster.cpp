#include "window/hoofdvenster.hpp"

#include "kern/identiteit.hpp"
#include "crewdesk/build_settings.hpp"
#include "window/downloads.hpp"
#include "window/herstel_gedrag.hpp"
#include "window/navigatie.hpp"
#include "window/startrecht.hpp"
#include "window/venstertitel.hpp"

namespace crewdesk {

namespace {

platform::Webviewhandlers documenthandlers(Applicatie& app) {
  platform::Webviewhandlers h;
  h.download_gevraagd = [&app](const platform::DownloadGevraagd& g) { return download_gevraagd(app, g); };
  h.download_klaar = [&app](const platform::DownloadKlaar& k) { download_klaar(app, k); };
  // A document window's followed mail and phone links go to the desktop.
  h.extern_adres = [&app](const std::string& url, const std::optional<Aanvrager>&) { open_extern(app, url); };
  h.titel = [&app](const std::string& label, const std::string& titel) { titel_afhandelen(app, label, titel); };
  return h;
}

}  // namespace

void open_extern(Applicatie& app, const std::string& url) {
  // Only an address the desktop may open for us leaves the program.
  if (!mag_extern_openen(url)) return;
  app.platform.open_url(url);
}

void extern_adres_afhandelen(Applicatie& app, const std::string& url, const std::optional<Aanvrager>& aanvrager) {
  if (aanvrager) {
    // A followed link: once per gesture, unless the application's own page asked.
    if (starten_toegestaan(app, *aanvrager)) open_extern(app, url);
    return;
  }
  // A script of the main window's own document went there: judged as any
  // navigation of that window, which hands it to the desktop when it may go.
  if (navigatie_afhandelen(app, url)) open_extern(app, url);
}

bool starten_toegestaan(Applicatie& app, const Aanvrager& aanvrager) {
  // Handlers run on the event-loop thread only: no other start comes between
  // the read and the write.
  const Startbesluit besluit = mag_starten(aanvrager, app.configuratie.host_naam, app.verbruikt_gebaar.load());
  app.verbruikt_gebaar.store(besluit.verbruikt_gebaar);
  return besluit.toestaan;
}

bool navigatie_afhandelen(Applicatie& app, const std::string& url) {
  const NavigatieUitkomst uitkomst = navigatie_toegestaan(url, app.configuratie.host_naam, app.sso_actief.load());
  app.sso_actief.store(uitkomst.sso_actief);
  if (uitkomst.extern_openen) open_extern(app, *uitkomst.extern_openen);
  return uitkomst.toestaan;
}

platform::PopupAntwoord popup_afhandelen(Applicatie& app, const platform::PopupVerzoek& verzoek) {
  // A frame of another site opens nothing, not even the browser, unless the
  // user just clicked in it; and one click opens one thing.
  if (!starten_toegestaan(app, verzoek.aanvrager)) return platform::PopupWeigeren{};
  const PopupBesluit besluit =
      nieuw_venster_verzoek(verzoek.url, VensterKenmerken{.positie = verzoek.positie, .grootte = verzoek.grootte},
                            app.configuratie.host_naam, app.teksten.document_naam);
  if (const auto* extern_openen = std::get_if<ExternOpenen>(&besluit)) {
    open_extern(app, extern_openen->url);
    return platform::PopupWeigeren{};
  }
  if (const auto* navigeren = std::get_if<HoofdvensterNavigeren>(&besluit)) {
    app.platform.voer_script_uit(std::string(label_hoofdvenster), navigeren->script);
    return platform::PopupWeigeren{};
  }
  if (const auto* maken = std::get_if<DocumentvensterMaken>(&besluit)) {
    platform::Vensteropties opties;
    opties.label = app.documentteller.volgend_label();
    opties.url = maken->url;
    opties.titel = maken->titel;
    opties.achtergrond = achtergrondkleur;
    opties.binnengrootte = maken->grootte;
    opties.min_binnengrootte = maken->min_grootte;
    opties.positie = maken->positie;
    opties.handlers = documenthandlers(app);
    koppel_herstel(app, opties, Vensterrol::document);
    // window.open's size and position reach the shell later than the URL.
    auto kenmerken_toepassen = [](const platform::PopupVerzoek& kenmerken, platform::Vensteropties& o) {
      o.binnengrootte = documentvenster_grootte(kenmerken.grootte);
      o.positie = kenmerken.positie;
    };
    return platform::PopupVenster{std::move(opties), kenmerken_toepassen};
  }
  return platform::PopupWeigeren{};
}

void titel_afhandelen(Applicatie& app, const std::string& label, const std::string& documenttitel) {
  app.platform.zet_titel(label, venstertitel(documenttitel));
}

std::optional<std::string> maak_hoofdvenster(Applicatie& app) {
  platform::Vensteropties opties;
  opties.label = std::string(label_hoofdvenster);
  opties.url = app.configuratie.start_adres;
  opties.titel = std::string(productnaam);
  opties.achtergrond = achtergrondkleur;
  opties.binnengrootte = {1400, 900};
  opties.min_binnengrootte = LogischeGrootte{1024, 640};
  opties.zichtbaar = false;
  opties.initialisatiescripts = {marker_script(app.configuratie.versie, build::target_os)};
  opties.handlers = documenthandlers(app);
  opties.handlers.navigatie = [&app](const std::string& url) { return navigatie_afhandelen(app, url); };
  opties.handlers.nieuw_venster = [&app](const platform::PopupVerzoek& v) { return popup_afhandelen(app, v); };
  opties.handlers.extern_adres = [&app](const std::string& url, const std::optional<Aanvrager>& a) {
    extern_adres_afhandelen(app, url, a);
  };
  koppel_herstel(app, opties, Vensterrol::hoofdvenster);
  if (!app.platform.maak_venster(opties)) return std::string("the main window could not be built");
  return std::nullopt;
}

}  // namespace crewdesk
