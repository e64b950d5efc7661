// The updater's own path for an installer, measured: everything an
// installation does before it starts the installer (`ontvang_installer`:
// download, verification with the build's update key, the file put into a
// fresh private folder under its fixed name and made executable). Prints one
// JSON line with the time and the resident memory before and at peak, then
// removes the folder again; nothing is started.
//
//   bench_updater_ontvangst WARM_URL URL SIGNATURE_FILE
//
// WARM_URL is fetched first, as the client has asked its feed before it
// downloads, so that starting the TLS library counts as idle. SIGNATURE_FILE
// holds the feed's form of the signature: the Base64 text of the .minisig file.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "crewdesk/build_settings.hpp"
#include "update/http.hpp"
#include "update/updater.hpp"

namespace {

// A "VmRSS:"-style line of /proc/self/status, in KiB; -1 when it is missing.
long status_kib(std::string_view veld) {
  std::ifstream status("/proc/self/status");
  std::string regel;
  while (std::getline(status, regel)) {
    if (regel.starts_with(veld)) return std::stol(regel.substr(veld.size()));
  }
  return -1;
}

std::optional<std::string> lees_bestand(const char* pad) {
  std::ifstream bestand(pad, std::ios::binary);
  if (!bestand.is_open()) return std::nullopt;
  std::string tekst;
  std::getline(bestand, tekst, '\0');  // a text holds no NUL: this reads all of it
  return tekst;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s WARM_URL URL SIGNATURE_FILE\n", argv[0]);
    return 2;
  }
  const auto handtekening = lees_bestand(argv[3]);
  if (!handtekening) {
    std::fprintf(stderr, "cannot read the signature file\n");
    return 2;
  }
  if (!crewdesk::https_get(argv[1], "application/json", crewdesk::feedlimieten())) {
    std::fprintf(stderr, "the warm-up request failed\n");
    return 1;
  }
  const long rust_kib = status_kib("VmRSS:");

  crewdesk::UpdateRecord record;
  record.versie = "9.9.9";
  record.huidige_versie = "1.0.0";
  record.url = argv[2];
  record.handtekening = *handtekening;
  const auto begin = std::chrono::steady_clock::now();
  const auto ontvangen =
      crewdesk::ontvang_installer(record, crewdesk::build::update_pubkey, "com.pelmora.crewdesk.bench", {});
  const double totaal_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  const long piek_kib = status_kib("VmHWM:");

  long long grootte = -1;
  unsigned modus = 0;
  if (ontvangen) {
    struct stat st {};
    if (::stat(ontvangen->plan.programma.c_str(), &st) == 0) {
      grootte = static_cast<long long>(st.st_size);
      modus = st.st_mode & 07777U;
    }
    std::error_code weg;
    std::filesystem::remove_all(ontvangen->map, weg);
  }
  std::printf(
      "{\"bytes\": %lld, \"ready\": %s, \"mode\": \"%o\", \"total_s\": %.3f, \"rss_idle_kib\": %ld, "
      "\"rss_peak_kib\": %ld}\n",
      grootte, ontvangen ? "true" : "false", modus, totaal_s, rust_kib, piek_kib);
  return ontvangen ? 0 : 1;
}
