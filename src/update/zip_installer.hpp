// Taking the installer out of a downloaded zip archive, in memory or from its file. The archive
// is outside input: every entry is checked before anything is read, and a
// single doubtful entry rejects the whole archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "update/installer.hpp"

namespace crewdesk {

struct Ziplimieten {
  std::uint64_t max_entries = 1000;
  std::uint64_t max_bytes = std::uint64_t{1} << 29;  // 512 MiB, declared or inflated, per entry
};

// Whether an entry name stays inside the folder it would be unpacked into: not
// empty, no NUL, no backslash, not absolute, no drive letter, no ".." component.
bool zipnaam_veilig(std::string_view naam);

// The one installer in the archive for the target system: on "windows" the
// entry named *.exe or *.msi (any case) with the matching first bytes, on
// "linux" the entry whose content starts as ELF or "#!". Nothing when the bytes
// are no readable archive, any entry is unsafe (name, symbolic link,
// encryption, declared size above the cap, too many entries), there is not
// exactly one candidate, or the candidate does not inflate to its declared
// size within the cap. An archive inside the archive is not opened.
std::optional<InstallerUitZip> installer_uit_zip(std::span<const std::byte> archief,
                                                 std::string_view doel_os,
                                                 const Ziplimieten& limieten = {});

// The same, reading the archive from an open file (which stays open and
// unchanged; only this reader's own duplicate of the descriptor is closed).
std::optional<InstallerUitZip> installer_uit_zipbestand(int fd, std::string_view doel_os,
                                                        const Ziplimieten& limieten = {});

}  // namespace crewdesk
