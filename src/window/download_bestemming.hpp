// Where a download is saved: a name taken from the download itself, made safe
// for the file system, and made unique in the Downloads folder so that no
// existing file is ever overwritten.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace crewdesk {

// The name used when neither the proposed destination nor the URL gives one,
// and instead of a name that cannot stand on its own (see kies_bestemming).
inline constexpr std::string_view standaard_downloadnaam = "download";

// Longest file name we choose, in bytes: the file systems we write to hold
// 255, and the web view writes to "<name>.wkdownload" (11 bytes more) until
// the download is complete.
inline constexpr std::size_t max_naam_bytes = 255 - 11;

// Longest extension, in bytes and counting its dot, kept whole when a name
// has to be shortened. Real extensions are far shorter; a longer one is
// cut to this length.
inline constexpr std::size_t max_extensie_bytes = 64;

// The chosen name: the proposed destination's last component (converted to
// text, invalid UTF-8 replaced by U+FFFD) when it is not blank after trimming
// Unicode white space; the untrimmed text is used. Otherwise the last segment
// of the download URL's path as it appears in the URL (no percent-decoding),
// when the URL has a path of segments whose last segment is not empty.
// Otherwise "download".
std::string kies_bestandsnaam(std::optional<std::string_view> voorgestelde_laatste_component,
                              std::string_view download_url);

// Replaces each of the nine characters " * / : < > ? \ | by '_'. Everything
// else, control characters included, stays as it is.
std::string vervang_verboden_tekens(std::string_view naam);

// A name split at its last '.', unless that dot is the first character:
// "archief.tar.gz" -> {"archief.tar", ".gz"}, ".env" -> {".env", ""},
// "notities." -> {"notities", "."}.
struct NaamDelen {
  std::string stam;
  std::string extensie;
};
NaamDelen splits_naam(std::string_view naam);

// The first candidate in `downloads` at which nothing exists, not even a
// dangling symbolic link: `naam`, then "stam (2)ext", "stam (3)ext", …
// The result is always a direct child of `downloads`, whatever `naam` holds:
// a NUL or '/' becomes '_'; an empty name, or one made only of dots and white
// space, becomes "download"; a leading dot becomes '_' (".env" → "_env"), so
// that no download is hidden; a name longer than max_naam_bytes is shortened
// at a code-point boundary, keeping its extension and its counter. A path
// that cannot be examined counts as free: the write to it then fails and is
// reported as a failed download, and the search always ends.
std::filesystem::path kies_bestemming(const std::filesystem::path& downloads, std::string_view naam);

// The whole naming road of a requested download: the chosen name
// (kies_bestandsnaam), its forbidden characters replaced, made unique in
// `downloads` (kies_bestemming).
std::filesystem::path download_bestemming(const std::filesystem::path& downloads,
                                          std::optional<std::string_view> voorgestelde_laatste_component,
                                          std::string_view download_url);

// The last component of a reported path as text (invalid UTF-8 replaced by
// U+FFFD), or "" when there is none. Trailing '/' are ignored; a last
// component "." or ".." names no file and gives "".
std::string naam_uit_pad(std::string_view pad);

// Whether a download the network layer called finished was cut off: fewer
// bytes arrived than the server announced. A compressed body is counted after
// decoding while the announced length is of the encoded one, so with any
// encoding but "identity" the length says nothing.
bool is_afgebroken_download(std::optional<std::uint64_t> aangekondigde_lengte, std::string_view inhoudscodering,
                            std::uint64_t ontvangen);

}  // namespace crewdesk
