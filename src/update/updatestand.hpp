// What the update subsystem knows while the program runs: the update entries
// on screen, the last version announced, and the tray's update entry and
// menu. One record per application, behind one lock that is held only to
// copy or replace fields — never across a platform call or a network wait.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace crewdesk {

struct Updatestand {
  // The update entries on screen: the menu bar's first, then the tray's.
  std::vector<std::shared_ptr<platform::Menupunthandvat>> knoppen;
  std::optional<std::string> versie;
  std::shared_ptr<platform::Menupunthandvat> systeemvak_knop;
  std::shared_ptr<platform::Menuhandvat> systeemvak_menu;
};

class GedeeldeUpdatestand {
 public:
  template <typename F>
  auto met(F&& werk) {
    std::lock_guard lock(mutex_);
    return werk(stand_);
  }

 private:
  std::mutex mutex_;
  Updatestand stand_;
};

}  // namespace crewdesk
