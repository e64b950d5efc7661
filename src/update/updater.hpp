// The updater over the network: asking the feed, and downloading, verifying
// and handing over an installer.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kern/applicatie.hpp"
#include "update/feed.hpp"
#include "update/installer.hpp"

namespace crewdesk {

// Asks the configured feed; every failure is `Mislukt`.
Zoekuitkomst zoek_update(const Configuratie& configuratie);

// An installer downloaded, verified and ready to start: its fresh private
// folder and the plan that starts it.
struct OntvangenInstaller {
  std::filesystem::path map;
  Installatieplan plan;
};

// Everything of an installation up to the start: downloads the installer of
// `record`, verifies it with the key `pubkey` (the configured Base64 form) and
// puts it into a fresh private folder of the application `app_id`, executable
// under its fixed name. With a prehashed signature the download goes straight
// into a file that is not executable until it has been verified; with a
// legacy one it is held in memory. Nothing (the folder removed) on any
// failure.
std::optional<OntvangenInstaller> ontvang_installer(const UpdateRecord& record, std::string_view pubkey,
                                                    std::string_view app_id,
                                                    std::span<const std::string> argumenten);

// Downloads the installer, verifies its signature with the configured key,
// puts it into a fresh private folder (`ontvang_installer`) and starts it;
// then the program ends. False (the folder removed, nothing left where it
// could run, nothing started) on any failure.
bool installeer_update(Applicatie& app, const UpdateRecord& record);

// Connects both to the application.
void koppel_updater(Applicatie& app);

}  // namespace crewdesk
