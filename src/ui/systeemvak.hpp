// The tray icon: the way back to a main window closed to the tray, with Open
// and Quit, and later the update entry.
#pragma once

#include <string>

#include "app/applicatie.hpp"

namespace crewdesk {

// Builds the tray icon and its menu, and keeps the menu's handle for the
// update announcement. False when the tray cannot be made.
bool maak_systeemvak(Applicatie& app);

// The tray menu's commands; ids of other menus are ignored.
void systeemvakgebeurtenis(Applicatie& app, const std::string& id);

}  // namespace crewdesk
