// The updater over the network: asking the feed, and downloading, verifying
// and handing over an installer.
#pragma once

#include "kern/applicatie.hpp"
#include "update/feed.hpp"

namespace crewdesk {

// Asks the configured feed; every failure is `Mislukt`.
Zoekuitkomst zoek_update(const Configuratie& configuratie);

// Downloads the installer into memory, verifies its signature with the
// configured key, writes it into a fresh private folder and starts it; then
// the program ends. False (and nothing written where it could run, nothing
// started) on any failure.
bool installeer_update(Applicatie& app, const UpdateRecord& record);

// Connects both to the application.
void koppel_updater(Applicatie& app);

}  // namespace crewdesk
