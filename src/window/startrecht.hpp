// Whether a page's request may start something outside its page: a pop-up
// window, the desktop's browser or mail program, a finished download opened.
// The application's own top-level document may; anything else (a frame of
// another site, a pop-up's page of another site) only under a user gesture
// that no earlier start used. Pure decision; the caller keeps the last used
// gesture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/waarden.hpp"

namespace crewdesk {

struct Startbesluit {
  bool toestaan = false;
  // The last gesture used up, after this request (0: none yet).
  std::uint64_t verbruikt_gebaar = 0;
  friend bool operator==(const Startbesluit&, const Startbesluit&) = default;
};

// `verbruikt_gebaar`: the last gesture a start used up (0: none yet). A start
// uses up the gesture it was asked under, so one click starts one thing; the
// application's own document is let through with or without one.
Startbesluit mag_starten(const Aanvrager& aanvrager, std::string_view host_name, std::uint64_t verbruikt_gebaar);

}  // namespace crewdesk
