// What a chosen menu item does: the main window's menu bar and the tray menu.
// Every choice reaches both listeners; each acts on its own ids only.
#pragma once

#include <string>

#include "kern/applicatie.hpp"

namespace crewdesk {

void menugebeurtenis(Applicatie& app, const std::string& id);
void systeemvakgebeurtenis(Applicatie& app, const std::string& id);

}  // namespace crewdesk
