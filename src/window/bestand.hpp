// Whole-file reading and writing for small files the program keeps itself.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace crewdesk {

// The whole content of a regular file, or nothing when it is missing, cannot
// be read, is not a regular file (a directory, a pipe) or holds more than
// `max_bytes` bytes.
std::optional<std::string> lees_bestand(const std::filesystem::path& pad, std::size_t max_bytes);

// Replaces the file's whole content so that a crash, a full disk or a failed
// write never leaves it half written: the new content goes into a fresh
// private file (mode 0600) in the same folder, is flushed to disk and renamed
// over the target. On failure the old file is untouched and no temporary file
// is left behind. A symbolic link at the target is replaced, not followed.
bool vervang_bestand_atomair(const std::filesystem::path& pad, std::string_view inhoud);

}  // namespace crewdesk
