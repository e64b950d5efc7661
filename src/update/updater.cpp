#include "update/updater.hpp"

#include <cstdlib>
#include <system_error>

#include "crewdesk/build_settings.hpp"
#include "common/bestandstoegang.hpp"
#include "update/http.hpp"
#include "update/installer.hpp"
#include "update/minisign.hpp"
#include "update/privemap.hpp"
#include "update/versiebinding.hpp"
#include "window/vensterstand_gedrag.hpp"

namespace crewdesk {

Zoekuitkomst zoek_update(const Configuratie& configuratie) {
  const auto platform = doelplatform(build::target_os);
  if (!platform || !configuratie.updater.actief) return Mislukt{};
  std::vector<std::string> endpoints;
  for (const auto& adres : configuratie.updater.endpoints) {
    endpoints.push_back(vul_sjabloon_in(adres, configuratie.versie, *platform));
  }
  const auto sleutels = platform_sleutels(*platform);
  return zoek_in_feed(
      endpoints,
      [](const std::string& adres) -> std::optional<FeedAntwoord> {
        auto antwoord = https_get(adres, "application/json", feedlimieten());
        if (!antwoord) return std::nullopt;
        return FeedAntwoord{antwoord->status, std::move(antwoord->body)};
      },
      configuratie.versie, sleutels);
}

bool installeer_update(Applicatie& app, const UpdateRecord& record) {
  const std::string hoofd(label_hoofdvenster);
  // The program is about to end: keep where the window was.
  if (app.platform.bestaat(hoofd) && app.platform.is_zichtbaar(hoofd) == true) bewaar_vensterstand(app, hoofd);

  const auto sleutel = lees_publieke_sleutel(app.configuratie.updater.pubkey);
  if (!sleutel) return false;
  auto download = https_get(record.url, "application/octet-stream", downloadlimieten());
  if (!download || download->status < 200 || download->status > 299) return false;
  const auto bytes = std::as_bytes(std::span(download->body.data(), download->body.size()));
  const auto handtekening = lees_handtekening(record.handtekening);
  if (!handtekening || !verifieer(*sleutel, *handtekening, bytes).geverifieerd()) return false;
  // The feed's version is not signed: a verified comment that names a
  // version must name the one the feed offers.
  if (!versiebinding_aanvaard(toets_versiebinding(handtekening->vertrouwd_commentaar, record.versie))) return false;

  const auto map = maak_privemap(privemap_kandidaten(app.configuratie.app_id));
  if (!map) return false;
  const char* systemroot = std::getenv("SYSTEMROOT");
  const auto plan = plan_installatie(bytes, build::target_os, InstallatieModus::passive, app.argumenten, {}, *map,
                                     systemroot == nullptr ? std::nullopt : std::optional<std::string_view>(systemroot));
  if (!plan) {
    std::error_code weg;
    std::filesystem::remove_all(*map, weg);
    return false;
  }
  const auto inhoud =
      plan->uit_zip ? std::span<const std::byte>(plan->inhoud_uit_zip.data(), plan->inhoud_uit_zip.size()) : bytes;
  const std::filesystem::path installer = *map / plan->bestandsnaam;
  if (!schrijf_nieuw_bestand(installer, inhoud, true) || !app.platform.start_losgekoppeld({plan->programma, plan->argumenten, plan->windows_parameters})) {
    std::error_code weg;
    std::filesystem::remove_all(*map, weg);
    return false;
  }
  // The installer takes over from here and starts the new version.
  app.platform.afsluiten(0);
  return true;
}

void koppel_updater(Applicatie& app) {
  app.zoek_update = [&app] { return zoek_update(app.configuratie); };
  app.installeer_update = [&app](const UpdateRecord& record) { return installeer_update(app, record); };
}

}  // namespace crewdesk
