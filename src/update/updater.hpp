// The updater over the network: asking the feed, and downloading, verifying
// and handing over an installer.
#pragma once

#include "app/applicatie.hpp"
#include "update/feed.hpp"

namespace crewdesk {

// Asks the configured feed; every failure is `Mislukt`.
Zoekuitkomst zoek_update(const Configuratie& configuratie);

// Downloads the installer, verifies its signature with the configured key,
// puts it into a fresh private folder and starts it; then the program ends.
// With a prehashed signature the download goes straight into a file that is
// not executable until it has been verified; with a legacy one it is held in
// memory. False (the folder removed, nothing left where it could run,
// nothing started) on any failure.
bool installeer_update(Applicatie& app, const UpdateRecord& record);

// Connects both to the application.
void koppel_updater(Applicatie& app);

}  // namespace crewdesk
