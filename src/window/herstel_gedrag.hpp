// A window's web content that heals itself: the handlers that feed the
// recovery rules (herstel.hpp) and carry out what they decide.
#pragma once

#include "kern/applicatie.hpp"
#include "platform/platform.hpp"

namespace crewdesk {

// Enters the window of these options in the recovery register and adds its
// handlers (load failed, page shown, web process ended).
void koppel_herstel(Applicatie& app, platform::Vensteropties& opties, Vensterrol rol);

// The web process of a window built from the configuration ended. The start
// window whose page never showed means the engine cannot run web content at
// all: the start is fatal, with a failure status.
void ingebouwd_webproces_weg(Applicatie& app, const platform::Webprocesweg& weg);

// The network came back or the machine woke up: every window with the card
// up tries its address at once.
void netwerk_terug(Applicatie& app);

}  // namespace crewdesk
