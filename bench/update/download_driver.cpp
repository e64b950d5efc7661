// The client's own path for an installer, measured: download with the updater's
// HTTPS request and limits, then minisign verification with the build's update
// key — the two steps the installation takes before it writes anything. Prints
// one JSON line with the times and the resident memory before and at peak.
//
//   bench_update_download WARM_URL URL SIGNATURE_FILE
//
// WARM_URL is fetched first, as the client has asked its feed before it
// downloads, so that starting the TLS library counts as idle. SIGNATURE_FILE
// holds the feed's form of the signature: the Base64 text of the .minisig file.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crewdesk/build_settings.hpp"
#include "update/http.hpp"
#include "update/minisign.hpp"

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

// A small text file (the signature), whole.
std::optional<std::string> lees_bestand(const char* pad) {
  std::ifstream bestand(pad, std::ios::binary);
  if (!bestand.is_open()) return std::nullopt;
  std::string tekst;
  std::getline(bestand, tekst, '\0');  // a text holds no NUL: this reads all of it
  return tekst;
}

double seconden_sinds(std::chrono::steady_clock::time_point begin) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s WARM_URL URL SIGNATURE_FILE\n", argv[0]);
    return 2;
  }
  const auto handtekening = lees_bestand(argv[3]);
  const auto sleutel = crewdesk::lees_publieke_sleutel(crewdesk::build::update_pubkey);
  if (!handtekening || !sleutel) {
    std::fprintf(stderr, "cannot read the signature file or the build's key\n");
    return 2;
  }

  if (!crewdesk::https_get(argv[1], "application/json", crewdesk::feedlimieten())) {
    std::fprintf(stderr, "the warm-up request failed\n");
    return 1;
  }
  const long rust_kib = status_kib("VmRSS:");

  const auto begin = std::chrono::steady_clock::now();
  auto antwoord = crewdesk::https_get(argv[2], "application/octet-stream", crewdesk::downloadlimieten());
  const double download_s = seconden_sinds(begin);
  if (!antwoord || antwoord->status < 200 || antwoord->status > 299) {
    std::fprintf(stderr, "the download failed\n");
    return 1;
  }
  const auto tussen = std::chrono::steady_clock::now();
  const auto bytes = std::as_bytes(std::span(antwoord->body.data(), antwoord->body.size()));
  const bool geldig = crewdesk::verifieer(*sleutel, *handtekening, bytes).geverifieerd();
  const double verifieer_s = seconden_sinds(tussen);
  const double totaal_s = seconden_sinds(begin);

  const long piek_kib = status_kib("VmHWM:");
  const std::size_t grootte = antwoord->body.size();

  // What this machine charges for memory the process has not touched yet:
  // the same number of bytes written into a fresh buffer, once the download
  // is gone. The in-memory download pays this; a download into a file does not.
  antwoord.reset();
  const auto vers = std::chrono::steady_clock::now();
  {
    std::string buffer;
    buffer.reserve(grootte);
    const std::string blok(std::size_t{16} << 10, 'x');
    while (buffer.size() + blok.size() <= grootte) buffer.append(blok);
    if (buffer.size() != grootte / blok.size() * blok.size()) return 1;
  }
  const double vers_geheugen_s = seconden_sinds(vers);

  std::printf(
      "{\"bytes\": %zu, \"verified\": %s, \"download_s\": %.3f, \"verify_s\": %.3f, \"total_s\": %.3f, "
      "\"rss_idle_kib\": %ld, \"rss_peak_kib\": %ld, \"fresh_memory_s\": %.3f}\n",
      grootte, geldig ? "true" : "false", download_s, verifieer_s, totaal_s, rust_kib, piek_kib, vers_geheugen_s);
  return geldig ? 0 : 1;
}
