// The main window's menu bar, built whole and attached whole.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <variant>

#include "kern/applicatie.hpp"

namespace crewdesk {

struct Gebouwdemenubalk {
  std::shared_ptr<platform::Menuhandvat> balk;
  // The "install-update" entry, when the bar was built with one.
  std::shared_ptr<platform::Menupunthandvat> updatepunt;
};

// Builds the bar in the active language, with the update entry when a text is
// given; or the first error of the menu layer: no partial bar is ever handed out.
std::variant<Gebouwdemenubalk, platform::Menufout> bouw_menubalk(Applicatie& app,
                                                                 std::optional<std::string_view> update_tekst);

// Replaces the main window's bar; false when there is no main window or the
// bar could not be set.
bool hang_menubalk_op(Applicatie& app, const Gebouwdemenubalk& balk);

// The menu bar's commands; ids of other menus are ignored.
}  // namespace crewdesk
