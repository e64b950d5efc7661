// Checks a published release the way the client will take it: the feed
// document read by the client's own reader, the entry it would choose, the
// installer verified with the key compiled into this build, the signed
// comment bound to the feed's version, and the file recognised as an
// installer the client would start. The publisher's tool runs it over its
// own output before it reports success.
//
//   crewdesk-feedcontrole FEED.json INSTALLER [--version V] [--pubkey FILE]
//
// Exit status 0 and one line of facts when everything holds; otherwise 1 and
// what failed.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "crewdesk/build_settings.hpp"
#include "update/feed.hpp"
#include "update/installer.hpp"
#include "update/minisign.hpp"
#include "update/versiebinding.hpp"

namespace {

using namespace crewdesk;

std::optional<std::string> lees_bestand(const char* pad) {
  std::ifstream in(pad, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int fout(const std::string& tekst) {
  std::fprintf(stderr, "crewdesk-feedcontrole: %s\n", tekst.c_str());
  return 1;
}

std::string laatste_deel(std::string_view url) {
  const auto einde = url.find_first_of("?#");
  url = url.substr(0, einde);
  return std::string(url.substr(url.rfind('/') + 1));
}

std::string hex(std::span<const unsigned char> bytes) {
  std::string uit;
  for (auto it = bytes.rbegin(); it != bytes.rend(); ++it) {  // minisign prints the id little-endian
    char twee[3];
    std::snprintf(twee, sizeof twee, "%02X", *it);
    uit += twee;
  }
  return uit;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fout("usage: crewdesk-feedcontrole FEED.json INSTALLER [--version V] [--pubkey FILE]");
  const char* feedpad = argv[1];
  const char* installerpad = argv[2];
  std::optional<std::string> verwachte_versie;
  std::optional<PubliekeSleutel> sleutel = lees_publieke_sleutel(build::update_pubkey);
  for (int i = 3; i < argc; ++i) {
    const std::string optie = argv[i];
    if (i + 1 >= argc) return fout("option " + optie + " needs a value");
    const char* waarde = argv[++i];
    if (optie == "--version") {
      verwachte_versie = waarde;
    } else if (optie == "--pubkey") {
      const auto tekst = lees_bestand(waarde);
      if (!tekst) return fout(std::string("cannot read the public key ") + waarde);
      sleutel = lees_sleutelbestand(*tekst);
      if (!sleutel) return fout(std::string(waarde) + " is not a minisign public key");
    } else {
      return fout("unknown option " + optie);
    }
  }
  if (!sleutel) return fout("this build holds no readable update key");

  const auto feed = lees_bestand(feedpad);
  if (!feed) return fout(std::string("cannot read ") + feedpad);
  const auto installer = lees_bestand(installerpad);
  if (!installer) return fout(std::string("cannot read ") + installerpad);

  const auto platform = doelplatform("linux");
  if (!platform) return fout("no Linux platform keys");
  const auto sleutels = platform_sleutels(*platform);

  // The client's own check, against a running version below any release, so
  // that every sound document yields the record the client would install.
  const std::vector<std::string> adressen = {feed_adres(build::host, *platform)};
  const Zoekuitkomst uitkomst = zoek_in_feed(
      adressen, [&](const std::string&) { return std::optional<FeedAntwoord>(FeedAntwoord{200, *feed}); },
      "0.0.0-0", sleutels);
  const auto* gevonden = std::get_if<Gevonden>(&uitkomst);
  if (gevonden == nullptr) {
    return fout("the client does not accept this feed (not a feed document, no entry for " + sleutels.front() +
                " or " + sleutels.back() + ", or an entry that is not an https address)");
  }
  const UpdateRecord& record = gevonden->record;
  if (verwachte_versie && record.versie != *verwachte_versie) {
    return fout("the feed offers " + record.versie + ", not " + *verwachte_versie);
  }

  // Every entry the client could choose must lead to this installer, signed alike.
  const auto document = lees_feeddocument(*feed);
  const auto* platforms = document ? std::get_if<Platformlijst>(&document->downloads) : nullptr;
  std::vector<std::pair<std::string, Downloadpunt>> punten;
  if (platforms != nullptr) {
    for (const auto& sleutelnaam : sleutels) {
      if (const auto it = platforms->find(sleutelnaam); it != platforms->end()) punten.emplace_back(it->first, it->second);
    }
  } else {
    punten.emplace_back("url", Downloadpunt{record.url, record.handtekening});
  }

  const auto bytes = std::as_bytes(std::span(installer->data(), installer->size()));
  const std::string naam = laatste_deel(installerpad);
  std::ostringstream feiten;
  for (const auto& [sleutelnaam, punt] : punten) {
    if (laatste_deel(punt.url) != naam) {
      return fout("the entry " + sleutelnaam + " points to " + punt.url + ", not to " + naam);
    }
    const auto handtekening = lees_handtekening(punt.handtekening);
    if (!handtekening) return fout("the entry " + sleutelnaam + " carries no readable minisign signature");
    if (handtekening->algoritme != Handtekening::Algoritme::voorgehasht) {
      return fout("the entry " + sleutelnaam + " is signed without prehashing (minisign -S without -l)");
    }
    switch (verifieer(*sleutel, *handtekening, bytes).uitkomst) {
      case Verificatie::Uitkomst::geldig:
        break;
      case Verificatie::Uitkomst::andere_sleutel:
        return fout("the entry " + sleutelnaam + " is signed with another key than the client's (" +
                    hex(handtekening->sleutel_id) + " instead of " + hex(sleutel->sleutel_id) + ")");
      default:
        return fout("the signature of the entry " + sleutelnaam + " does not verify the installer");
    }
    const Versiebinding binding = toets_versiebinding(handtekening->vertrouwd_commentaar, record.versie);
    if (binding != Versiebinding::gelijk) {
      return fout("the signed comment \"" + handtekening->vertrouwd_commentaar + "\" does not name version " +
                  record.versie + " (the client " +
                  (versiebinding_aanvaard(binding) ? "would accept it, but it binds nothing" : "refuses it") + ")");
    }
    feiten << " " << sleutelnaam;
  }

  const auto plan = plan_installatie(bytes, "linux", InstallatieModus::passive, {}, {}, "/tmp", std::nullopt);
  if (!plan || plan->soort != InstallerSoort::uitvoerbaar) {
    return fout(std::string(installerpad) + " is not an installer the client starts on Linux");
  }
  std::printf("ok: version %s, %zu bytes, signed by key %s, entries:%s\n", record.versie.c_str(), installer->size(),
              hex(sleutel->sleutel_id).c_str(), feiten.str().c_str());
  return 0;
}
