#pragma once

#include <string>

#include "kern/applicatie.hpp"
#include "platform/platform.hpp"

namespace crewdesk {

// Window events of every window. Only the main window is acted on: its moves
// and resizes are remembered while it is visible, and closing it hides it
// instead (the program keeps running in the tray), with a notification the
// first time in a run.
void venstergebeurtenis(Applicatie& app, const std::string& label, platform::Venstergebeurtenis& gebeurtenis);

}  // namespace crewdesk
