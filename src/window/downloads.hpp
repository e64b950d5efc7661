// Downloads of the main and document windows: a safe, unique name in the
// Downloads folder, a notification at the end, and documents opened.
#pragma once

#include <optional>
#include <string>

#include "kern/applicatie.hpp"
#include "platform/platform.hpp"

namespace crewdesk {

// The destination to write to, chosen before anything is written; nothing to
// keep the web view's own proposal (when there is no Downloads folder).
std::optional<std::string> download_gevraagd(Applicatie& app, const platform::DownloadGevraagd& gevraagd);

void download_klaar(Applicatie& app, const platform::DownloadKlaar& klaar);

}  // namespace crewdesk
