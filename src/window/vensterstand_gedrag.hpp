// Remembering where the main window was, and applying it at the hand-over.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "kern/applicatie.hpp"

namespace crewdesk {

// <config folder>/<application id>/vensterstand.json; the folder is created.
// Nothing when the folder cannot be resolved or created.
std::optional<std::filesystem::path> vensterstand_pad(Applicatie& app);

// Writes the window's current state. Every failure is swallowed.
void bewaar_vensterstand(Applicatie& app, const std::string& label);

// The hand-over: applies the stored state to the main window, shows and
// focuses it, and closes the start window. Every failure is swallowed.
void herstel_vensterstand(Applicatie& app);

}  // namespace crewdesk
