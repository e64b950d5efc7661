#include "window/downloads.hpp"

#include <system_error>

#include "crewdesk/build_settings.hpp"
#include "window/download_bestemming.hpp"
#include "window/hoofdvenster.hpp"
#include "window/uitvoerbaar.hpp"

namespace crewdesk {

namespace {

std::optional<std::string_view> laatste_component(std::string_view pad) {
  while (pad.ends_with('/')) pad.remove_suffix(1);
  if (pad.empty()) return std::nullopt;
  const std::size_t slash = pad.rfind('/');
  return slash == std::string_view::npos ? pad : pad.substr(slash + 1);
}

Doelsysteem dit_systeem() { return build::target_os == "windows" ? Doelsysteem::windows : Doelsysteem::linux; }

}  // namespace

std::optional<std::string> download_gevraagd(Applicatie& app, const platform::DownloadGevraagd& gevraagd) {
  const auto map = app.platform.downloadmap();
  if (!map) return std::nullopt;
  std::error_code fout;
  std::filesystem::create_directories(*map, fout);  // a failure shows in the finished event
  return download_bestemming(*map, laatste_component(gevraagd.voorgestelde_bestemming), gevraagd.url).string();
}

void download_klaar(Applicatie& app, const platform::DownloadKlaar& klaar) {
  const std::string naam = klaar.pad ? naam_uit_pad(*klaar.pad) : std::string();
  if (klaar.gelukt && is_afgebroken_download(klaar.aangekondigde_lengte, klaar.inhoudscodering, klaar.ontvangen)) {
    // A truncated file must not pass for the real one; a download that fails
    // in the network layer leaves nothing behind either. The file is the one
    // this download created (it never overwrites).
    if (klaar.pad) {
      std::error_code fout;
      std::filesystem::remove(*klaar.pad, fout);
    }
    app.platform.toon_melding(std::string(app.teksten.download_mislukt), naam);
    return;
  }
  if (!klaar.gelukt) {
    app.platform.toon_melding(std::string(app.teksten.download_mislukt), naam);
    return;
  }
  app.platform.toon_melding(std::string(app.teksten.download_opgeslagen), naam);
  if (!klaar.pad) return;
  // Programs and scripts stay in Downloads unopened: a download must never run.
  const std::filesystem::path pad(*klaar.pad);
  if (is_programma_of_script(pad, dit_systeem()) || app.platform.is_uitvoerbaar_type(pad, scripttypen()).value_or(true)) return;
  // A frame of another site that saves a file unasked cannot also open it.
  if (!starten_toegestaan(app, klaar.aanvrager)) return;
  app.platform.open_bestand(pad);
}

}  // namespace crewdesk
