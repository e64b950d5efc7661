// Looking for, announcing and installing newer versions.
#pragma once

#include <optional>

#include "kern/applicatie.hpp"
#include "update/feed.hpp"

namespace crewdesk {

// "Check for updates": installs a newer version at once, otherwise says why not.
void controleer_op_updates(Applicatie& app);

// One installation at a time: the first caller wins, later ones are dropped.
// Without a record the feed is asked again right before installing.
void start_installatie(Applicatie& app, std::optional<UpdateRecord> record);
void installatietaak(Applicatie& app, std::optional<UpdateRecord> record);

// Puts a version found in the background in the menu bar, the tray, the
// tooltip, the window's badge and a notification — once per version text.
void meld_update(Applicatie& app, const UpdateRecord& record);

// One pass of the background watcher: skipped while an installation runs.
void updatewachter_ronde(Applicatie& app);
// The background watcher: a pass every interval, for the life of the process.
void start_updatewachter(Applicatie& app);

}  // namespace crewdesk
