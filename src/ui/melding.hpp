#pragma once

#include <string_view>

#include "kern/applicatie.hpp"

namespace crewdesk {

// Shows a desktop notification; every failure is dropped. The one way the
// program tells the user something outside its windows.
void toon_melding(Applicatie& app, std::string_view titel, std::string_view tekst);

// "Pelmora Crewdesk 1.4.1" with the about text of the active language.
void toon_over(Applicatie& app);

}  // namespace crewdesk
