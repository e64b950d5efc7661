// The commands a page of the program may call: programmataal,
// werkomgeving_bereikbaar and afsluiten.
#pragma once

#include <optional>
#include <string>

#include "kern/applicatie.hpp"
#include "platform/platform.hpp"

namespace crewdesk {

// Runs the command a page asked for and settles its promise. A name that is
// none of the three is rejected.
void voer_opdracht_uit(Applicatie& app, platform::Opdrachtverzoek verzoek);

// The server has been reached: the first call in the process asks the update
// feed and either starts installing a newer version (its version text is the
// answer) or hands over to the main window (no answer). Runs on a worker.
std::optional<std::string> werkomgeving_bereikbaar(Applicatie& app);

// The installation started from the start window; on failure the flag is
// cleared and the main window is shown after all.
void starttaak(Applicatie& app, const UpdateRecord& record);

// The JSON form of an optional version text: a string, or null.
std::string als_json(const std::optional<std::string>& versie);

}  // namespace crewdesk
