/*
 * Connects the application to the update feed and to installer download. `zoek_update` fills in
 * every endpoint template and hands the list to the feed logic with an HTTPS fetcher.
 * `ontvang_installer` reads the key and signature and chooses between an in-memory path and a
 * streaming path by the signature's algorithm; both end with a private folder and an installation
 * plan. `installeer_update` saves the window position, receives the installer, starts it detached
 * and ends the program. Every failure after the folder exists removes that folder.
 */
#include "update/updater.hpp"

#include <cstdlib>
#include <system_error>

#include "common/bestandstoegang.hpp"
#include "crewdesk/build_settings.hpp"
#include "update/http.hpp"
#include "update/installer.hpp"
#include "update/installerbestand.hpp"
#include "update/minisign.hpp"
#include "update/privemap.hpp"
#include "update/versiebinding.hpp"
#include "window/vensterstand_gedrag.hpp"

namespace crewdesk {

Zoekuitkomst zoek_update(const Configuratie& configuratie) {
  const auto platform = doelplatform(build::target_os);
  // An unsupported build platform or a disabled updater fails at once, without any network
  // request.
  if (!platform || !configuratie.updater.actief) return Mislukt{};
  std::vector<std::string> endpoints;
  for (const auto& adres : configuratie.updater.endpoints) {
    // Every endpoint keeps its configured order and is filled with the running version and the
    // platform.
    endpoints.push_back(vul_sjabloon_in(adres, configuratie.versie, *platform));
  }
  const auto sleutels = platform_sleutels(*platform);
  return zoek_in_feed(
      endpoints,
      [](const std::string& adres) -> std::optional<FeedAntwoord> {
        // A transport failure becomes nothing; any HTTP status is passed on unchanged for the feed
        // logic to judge.
        auto antwoord = https_get(adres, "application/json", feedlimieten());
        if (!antwoord) return std::nullopt;
        return FeedAntwoord{antwoord->status, std::move(antwoord->body)};
      },
      configuratie.versie, sleutels);
}

namespace {

void ruim_op(const std::filesystem::path& map) {
  std::error_code weg;
  // The error_code overload keeps removal errors from throwing, so cleanup can run on any failure
  // path.
  std::filesystem::remove_all(map, weg);
}

std::optional<std::string_view> systemroot() {
  const char* waarde = std::getenv("SYSTEMROOT");
  // A missing SYSTEMROOT is passed on to the installation plan as nothing.
  return waarde == nullptr ? std::nullopt : std::optional<std::string_view>(waarde);
}

// The feed's version is not signed: a verified comment that names a version
// must name the one the feed offers.
bool versie_gebonden(const Handtekening& handtekening, const UpdateRecord& record) {
  return versiebinding_aanvaard(toets_versiebinding(handtekening.vertrouwd_commentaar, record.versie));
}

// A legacy signature signs the bytes themselves: the whole download is held
// in memory, verified, and only then written out. (A signature that does not
// read at all takes this path too, and fails after the download, as it
// always has.)
std::optional<std::filesystem::path> ontvang_in_geheugen(const UpdateRecord& record, const PubliekeSleutel& sleutel,
                                                         std::string_view app_id,
                                                         std::span<const std::string> argumenten,
                                                         Installatieplan& plan) {
  auto download = https_get(record.url, "application/octet-stream", downloadlimieten());
  // Only a 2xx status counts as a download.
  if (!download || download->status < 200 || download->status > 299) return std::nullopt;
  // `bytes` views the download's body, so `download` must stay alive while `bytes` is used for
  // verification, planning and writing.
  const auto bytes = std::as_bytes(std::span(download->body.data(), download->body.size()));
  const auto handtekening = lees_handtekening(record.handtekening);
  // Both the signature and the version binding must pass before any folder is made, so a rejected
  // download leaves nothing on disk.
  if (!handtekening || !verifieer(sleutel, *handtekening, bytes).geverifieerd()) return std::nullopt;
  if (!versie_gebonden(*handtekening, record)) return std::nullopt;

  const auto map = maak_privemap(privemap_kandidaten(app_id));
  if (!map) return std::nullopt;
  auto gepland = plan_installatie(bytes, build::target_os, InstallatieModus::passive, argumenten, {}, *map,
                                  systemroot());
  if (!gepland) {
    ruim_op(*map);
    return std::nullopt;
  }
  // When the plan unpacked a zip, the extracted content is written; otherwise the verified
  // download bytes are written as they are.
  const auto inhoud = gepland->uit_zip
                          ? std::span<const std::byte>(gepland->inhoud_uit_zip.data(), gepland->inhoud_uit_zip.size())
                          : bytes;
  if (!schrijf_nieuw_bestand(*map / gepland->bestandsnaam, inhoud, true)) {
    ruim_op(*map);
    return std::nullopt;
  }
  // The caller's plan is assigned only on success, so it is left untouched on every failure.
  plan = std::move(*gepland);
  return map;
}

// A prehashed signature signs the digest: the bytes are hashed and written to
// a private, non-executable file as they arrive, and become the installer only
// once the whole file has been verified.
std::optional<std::filesystem::path> ontvang_in_bestand(const UpdateRecord& record, const PubliekeSleutel& sleutel,
                                                        const Handtekening& handtekening, std::string_view app_id,
                                                        std::span<const std::string> argumenten,
                                                        Installatieplan& plan) {
  // Unlike the in-memory path, the folder exists before the download, because the bytes are
  // written into it as they arrive.
  const auto map = maak_privemap(privemap_kandidaten(app_id));
  if (!map) return std::nullopt;
  // The lambda funnels every failure to a single return of nothing, so the cleanup below runs once
  // for all of them.
  const auto gepland = [&]() -> std::optional<Installatieplan> {
    auto ontvangst = Installerontvangst::open(*map, sleutel, handtekening);
    if (!ontvangst) return std::nullopt;
    // Each chunk goes to `voeg_toe`, and its boolean result is what the streaming call gets back.
    const auto status = https_get_stromend(record.url, "application/octet-stream", downloadlimieten(),
                                           [&ontvangst](std::span<const std::byte> stuk) {
                                             return ontvangst->voeg_toe(stuk);
                                           });
    if (!status || *status < 200 || *status > 299) return std::nullopt;
    if (!ontvangst->verifieer().geverifieerd() || !versie_gebonden(handtekening, record)) return std::nullopt;
    return ontvangst->maak_uitvoerbaar(build::target_os, InstallatieModus::passive, argumenten, {},
                                       systemroot());
  }();
  if (!gepland) {
    ruim_op(*map);
    return std::nullopt;
  }
  plan = std::move(*gepland);
  return map;
}

}  // namespace

std::optional<OntvangenInstaller> ontvang_installer(const UpdateRecord& record, std::string_view pubkey,
                                                    std::string_view app_id,
                                                    std::span<const std::string> argumenten) {
  const auto sleutel = lees_publieke_sleutel(pubkey);
  if (!sleutel) return std::nullopt;
  OntvangenInstaller ontvangen;
  const auto handtekening = lees_handtekening(record.handtekening);
  // Only a readable prehashed signature takes the streaming path. An unreadable one goes to the
  // in-memory path, reads again there and fails after the download.
  const bool voorgehasht = handtekening && handtekening->algoritme == Handtekening::Algoritme::voorgehasht;
  auto map = voorgehasht ? ontvang_in_bestand(record, *sleutel, *handtekening, app_id, argumenten, ontvangen.plan)
                         : ontvang_in_geheugen(record, *sleutel, app_id, argumenten, ontvangen.plan);
  if (!map) return std::nullopt;
  ontvangen.map = std::move(*map);
  return ontvangen;
}

bool installeer_update(Applicatie& app, const UpdateRecord& record) {
  const std::string hoofd(label_hoofdvenster);
  // The program is about to end: keep where the window was.
  if (app.platform.bestaat(hoofd) && app.platform.is_zichtbaar(hoofd) == true) bewaar_vensterstand(app, hoofd);

  const auto ontvangen =
      ontvang_installer(record, app.configuratie.updater.pubkey, app.configuratie.app_id, app.argumenten);
  if (!ontvangen) return false;
  // If the detached start fails, the folder is removed and the program keeps running.
  if (!app.platform.start_losgekoppeld(
          {ontvangen->plan.programma, ontvangen->plan.argumenten, ontvangen->plan.windows_parameters})) {
    ruim_op(ontvangen->map);
    return false;
  }
  // The installer takes over from here and starts the new version.
  app.platform.afsluiten(0);
  return true;
}

void koppel_updater(Applicatie& app) {
  // Both lambdas capture `app` by reference, so `app` must outlive them.
  app.zoek_update = [&app] { return zoek_update(app.configuratie); };
  app.installeer_update = [&app](const UpdateRecord& record) { return installeer_update(app, record); };
}

}  // namespace crewdesk
