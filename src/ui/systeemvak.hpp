// The tray icon: the way back to a main window closed to the tray, with Open
// and Quit, and later the update entry.
#pragma once

#include <functional>
#include <string>

#include "kern/applicatie.hpp"

namespace crewdesk {

// Builds the tray icon and its menu, and keeps the menu's handle for the
// update announcement. False when the tray cannot be made.
// The tray icon with its menu; `linksklik` runs on a left click on the icon.
bool maak_systeemvak(Applicatie& app, std::function<void()> linksklik);

// The tray menu's commands; ids of other menus are ignored.
}  // namespace crewdesk
