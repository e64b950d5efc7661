// The operating system's file access, for the few places the program keeps
// files of its own or looks at one it was handed: the window state written
// whole, a saved download examined, the installer's private folder. One
// POSIX and one Win32 implementation behind the same declarations; every
// caller above this stays portable.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace crewdesk {

// The whole content of a regular file, or nothing when it is missing, cannot
// be read, is not a regular file (a directory, a pipe) or holds more than
// `max_bytes` bytes.
std::optional<std::string> lees_bestand(const std::filesystem::path& pad, std::size_t max_bytes);

// Replaces the file's whole content so that a crash, a full disk or a failed
// write never leaves it half written: the new content goes into a fresh
// private file (only the user may read it) in the same folder, is flushed to
// disk and renamed over the target. On failure the old file is untouched and
// no temporary file is left behind. A symbolic link at the target is
// replaced, not followed.
bool vervang_bestand_atomair(const std::filesystem::path& pad, std::string_view inhoud);

// Creates a new file at `pad` (never over an existing name, never through a
// link), writes all of `inhoud` and flushes it. Only the user may read it;
// with `uitvoerbaar` the user may also run it. False on any failure; a file
// that was created but not completely written is removed again.
bool schrijf_nieuw_bestand(const std::filesystem::path& pad, std::span<const std::byte> inhoud, bool uitvoerbaar);

// What a file is, looked at without following a link at its name and without
// blocking on a pipe swapped in there.
struct Bestandsblik {
  bool gewoon_bestand = false;          // a regular file (no link, folder, pipe, device)
  bool uitvoerbaar_gemarkeerd = false;  // any execute permission (POSIX only)
  std::string begin;                    // its first bytes, at most as many as asked
};
// Nothing when the path cannot be examined at all.
std::optional<Bestandsblik> bekijk_bestand(const std::filesystem::path& pad, std::size_t begin_lengte);

// Whether a folder can hold the installer's private folder: it exists, is
// the user's own and nobody else may write in it, and programs may run from it.
bool geschikte_privebasis(const std::filesystem::path& basis);

// Creates the folders of `pad` that are missing, each private to the user.
void maak_mappen_prive(const std::filesystem::path& pad);

// A new folder in `basis` that only the user may enter, with a fresh
// unpredictable name starting with `voorvoegsel`; nothing on failure.
std::optional<std::filesystem::path> maak_unieke_privemap(const std::filesystem::path& basis,
                                                         std::string_view voorvoegsel);

}  // namespace crewdesk
