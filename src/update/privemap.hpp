// The fresh private folder a downloaded installer is written into before it
// is started. Its base must be safe to start a program from: if another user
// could write into the base, they could swap the folder or the file between
// the signature check and the start; if the base is mounted noexec, the start
// fails.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace crewdesk {

// A folder (symbolic links followed) owned by the effective user, writable by
// no group or other user, on a file system that lets programs run.
bool geschikte_basis(const std::filesystem::path& basis);

// Where an installer folder may go, in order: $XDG_RUNTIME_DIR, the temporary
// folder, then "<cache>/<app_id>/updates" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache), which is made (mode 0700) when needed.
std::vector<std::filesystem::path> privemap_kandidaten(std::string_view app_id);

// A new folder of mode 0700 in the first suitable base of `kandidaten`;
// nothing when none is suitable or none will take a new folder.
std::optional<std::filesystem::path> maak_privemap(const std::vector<std::filesystem::path>& kandidaten);

}  // namespace crewdesk
