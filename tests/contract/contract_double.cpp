// The contract on the platform double, run as a real event loop.
#include <filesystem>

#include "contract.hpp"
#include "platform_double.hpp"

namespace crewdesk::contract {

namespace {

using test_double::PlatformDouble;

// The cast throws std::bad_cast for any platform that is not the double; every platform these
// lambdas receive comes from this backend's maak.
PlatformDouble& dubbel(platform::Platform& p) { return dynamic_cast<PlatformDouble&>(p); }

Backend dubbel_backend() {
  Backend b;
  b.naam = "Dubbel";
  // als_lus makes the double run a real event loop, and its config and download folders point into
  // the system's temporary directory.
  b.maak = [] {
    auto p = std::make_unique<PlatformDouble>();
    p->als_lus = true;
    const auto tijdelijk = std::filesystem::temp_directory_path();
    p->configmap = tijdelijk / "contract-config";
    p->downloads = tijdelijk / "contract-downloads";
    return p;
  };
  // What the desktop would do, as the double's own changes, delivered on the loop.
  b.gebruiker = [](platform::Platform& p, const std::string& label, platform::Gebeurtenis soort) {
    // The label is checked at once on the calling thread, but the change is posted and so arrives
    // later on the loop, as a desktop's would.
    if (!p.bestaat(label)) return false;
    p.post([&p, label, soort] {
      auto& d = dubbel(p);
      // The window may be closed between the post and the run; then nothing changes and no event
      // is sent.
      if (!d.heeft(label)) return;
      d.wijzig(label, [soort](PlatformDouble::Venster& v) {
        // A move shifts x by 25 and a resize widens by 40; a close request changes nothing and
        // only sends the event.
        if (soort == platform::Gebeurtenis::verplaatst) v.positie.x += 25;
        if (soort == platform::Gebeurtenis::vergroot) v.grootte.breedte += 40;
      });
      d.stuur_gebeurtenis(label, soort);
    });
    return true;
  };
  b.kies_menupunt = [](platform::Platform& p, platform::Menuhandvat& menu, const std::string& id) {
    // A menu from another backend or an unknown id answers false and posts nothing.
    auto* m = dynamic_cast<test_double::MenuDouble*>(&menu);
    if (m == nullptr || m->item(id) == nullptr) return false;
    p.post([&p, id] { dubbel(p).kies(id); });
    return true;
  };
  b.argv_schrijver = CREWDESK_CONTRACT_ARGV_SCHRIJVER;
  b.opgenomen_start = [](platform::Platform& p) -> std::optional<std::vector<std::string>> {
    const auto gestart = dubbel(p).gestart();
    // No recorded start gives nullopt; otherwise the last one.
    if (gestart.empty()) return std::nullopt;
    return gestart.back();
  };
  return b;
}

}  // namespace

// Contract runs twice here, from the loop thread and from a worker; ContractOpstart runs once.
CREWDESK_CONTRACT_BACKEND(Dubbel, dubbel_backend);

}  // namespace crewdesk::contract
