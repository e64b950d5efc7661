// How a window's web content heals: a web process that ended shows its
// address again, a crash loop and a network failure of the application host
// put the offline card up, and the card goes back to the failed address once
// the host answers. Plain decisions over a window's recovery record; the
// caller talks to the platform and keeps the clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/offlinekaart.hpp"
#include "common/waarden.hpp"

namespace crewdesk {

using Tijdstip = std::chrono::steady_clock::time_point;

enum class Foutsoort {
  netwerk,  // the host could not be reached: no route, no name, refused, reset, timed out
  tls,      // the secure connection failed (a bad certificate): never retried silently
  gestopt,  // the load was stopped, replaced or refused by a policy decision
  anders,
};

Foutsoort foutsoort(const Laadfout& fout);

// Terminations of one window's web process within this span form a crash loop
// once there are this many.
inline constexpr std::chrono::seconds crashvenster{60};
inline constexpr std::size_t crashlus_aantal = 3;

// The start window's schedule: after failed attempt n the next comes
// min(5 n, 30) seconds later.
std::chrono::seconds wachttijd(unsigned poging);

// Which windows may put the card up: the main window for a network failure
// of the application host and for a crash loop; a document window for a crash
// loop only; the start window never (it is the card's own page and has its
// own retries), it only reloads.
enum class Vensterrol { hoofdvenster, document, start };

// What the program knows of one window's recovery.
struct Herstelstaat {
  // The address the window last showed (a page that committed), or the one it
  // was opened on while none has.
  std::string laatste_url;
  // The moments its web process ended, within the crash window.
  std::vector<Tijdstip> procesweg;
  // Consecutive attempts that ended on the card; 0 while a page shows.
  unsigned pogingen = 0;
  // The card shows (or is being shown), for this address.
  std::optional<std::string> kaart_voor;
  // Raised by every decision, so that a delayed action can tell that
  // something happened to the window meanwhile.
  std::uint64_t generatie = 0;
};

// Every window's recovery record by label, and the clock they run on.
struct Herstelregister {
  struct Venster {
    Vensterrol rol;
    Herstelstaat staat;
  };
  std::mutex mutex;
  std::map<std::string, Venster> vensters;
  std::function<Tijdstip()> klok = [] { return std::chrono::steady_clock::now(); };
};

struct NietsDoen {
  friend bool operator==(const NietsDoen&, const NietsDoen&) = default;
};
// Load this address again, after `wacht`.
struct Herladen {
  std::string url;
  std::chrono::milliseconds wacht{0};
  friend bool operator==(const Herladen&, const Herladen&) = default;
};
// Put the offline card up for this address and attempt number, after `wacht`.
struct KaartTonen {
  std::string url;
  unsigned poging = 0;
  std::chrono::milliseconds wacht{0};
  friend bool operator==(const KaartTonen&, const KaartTonen&) = default;
};
using Herstelactie = std::variant<NietsDoen, Herladen, KaartTonen>;

// A page of the window committed (the card itself does not count).
void bij_getoond(Herstelstaat& staat, std::string_view url);

// The window's web process ended at `nu`.
Herstelactie bij_procesweg(Herstelstaat& staat, Vensterrol rol, Tijdstip nu);

// A main-frame load of `url` failed.
Herstelactie bij_laadfout(Herstelstaat& staat, Vensterrol rol, std::string_view url, Foutsoort soort,
                          std::string_view host_naam);

// The network came back or the machine woke up: a card that shows tries
// its address now (once; the card comes back if it still fails).
Herstelactie bij_netwerk_terug(Herstelstaat& staat);


}  // namespace crewdesk
