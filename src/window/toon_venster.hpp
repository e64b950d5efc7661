// Bringing the program to the front: what a second start, the tray icon and
// its "open" entry all do.
#pragma once

#include "kern/applicatie.hpp"

namespace crewdesk {

// Brings the main window (else the start window) to the front: show,
// un-minimise, focus. Failures are dropped.
void toon_venster(Applicatie& app);

}  // namespace crewdesk
