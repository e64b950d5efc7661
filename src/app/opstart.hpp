// Start-up and the run loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kern/applicatie.hpp"
#include "platform/platform.hpp"

namespace crewdesk {

// The program's entry: fixes the language, checks the configuration, builds
// the application (a second instance forwards its start and ends with 0),
// runs the loop. The exit code.
// `argumenten`: the program's own arguments, handed on to an installer.
int opstarten(platform::Platform& platform, std::vector<std::string> argumenten = {});

// The setup step, once the loop is ready and the start window exists: the
// main window (hidden, loading the web application). An error is fatal.
std::optional<std::string> setup_stap(Applicatie& app);


// What the platform is built with: the identity, the window icon, and the
// configured windows as window options.
platform::Appgegevens appgegevens(const Configuratie& configuratie);
platform::Vensteropties ingebouwd_venster(const Vensterinstelling& instelling);

// Ends the program with exit code 0; nothing vetoes it.
void programma_afsluiten(Applicatie& app);

}  // namespace crewdesk
