// The update feed: where it lives, the document it serves, the download entry
// for this platform, and one check over a fetch function handed in by the
// caller (the network layer in the program, a table in the tests).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "update/versie.hpp"

namespace crewdesk {

// A feed is a few hundred bytes; anything above this is refused unread.
inline constexpr std::size_t max_feed_bytes = std::size_t{1} << 20;
// Deepest nesting of arrays and objects a feed document may have. The real
// document is two levels deep; the bound keeps a hostile body cheap to refuse.
inline constexpr std::size_t max_feed_nesting = 64;

// ---- Where the feed is and which entry is ours ------------------------------

// What this build was packaged for: operating system, processor architecture
// and installer kind, as they appear in the feed's platform keys.
struct Doelplatform {
  std::string_view os;
  std::string_view arch;
  std::string_view soort;
};

// "windows" → windows/x86_64/nsis; "linux" → linux/x86_64/run (the Linux build
// hands over to an executable ".run" installer). Nothing for other systems.
std::optional<Doelplatform> doelplatform(std::string_view doel_os);

// The keys looked up in `platforms`, most specific first:
// "windows-x86_64-nsis", "windows-x86_64".
std::vector<std::string> platform_sleutels(const Doelplatform& platform);

// "/updater/windows-x86_64/latest.json".
std::string feed_pad(const Doelplatform& platform);

// "https://" + host + feed_pad(platform); host is "name" or "name:port".
std::string feed_adres(std::string_view host, const Doelplatform& platform);

// Replaces {{current_version}}, {{target}}, {{arch}} and {{bundle_type}} (also
// written %7B%7B…%7D%7D) in a feed address by the running version, the
// operating system, the architecture and the installer kind.
std::string vul_sjabloon_in(std::string_view adres, std::string_view huidige_versie,
                            const Doelplatform& platform);

// ---- The document -----------------------------------------------------------

struct Downloadpunt {
  std::string url;
  std::string handtekening;  // Base64 of a minisign signature file
};

using Platformlijst = std::map<std::string, Downloadpunt, std::less<>>;

struct Feeddocument {
  Versie versie;
  std::optional<std::string> notities;
  std::optional<std::string> pub_date;
  // `platforms` when the feed has it, else its top-level `url` and `signature`.
  std::variant<Platformlijst, Downloadpunt> downloads;
};

// Reads a feed body. Nothing for any body that is not a usable document:
// too large, too deeply nested, not JSON (invalid UTF-8 included), `version`
// (or `name`) missing or not a semantic version, an invalid `pub_date`, a
// member of the wrong JSON type, an entry whose address is not an absolute
// URL, or neither `platforms` nor both `url` and `signature`.
// Unknown members are ignored; `notes` or `pub_date` set to null count as
// absent.
std::optional<Feeddocument> lees_feeddocument(std::string_view body);

// The first key of `sleutels` present in `platforms`, or the top-level entry
// of a document without `platforms`.
std::optional<Downloadpunt> kies_downloadpunt(const Feeddocument& document,
                                              std::span<const std::string> sleutels);

// ---- One check --------------------------------------------------------------

struct UpdateRecord {
  std::string versie;          // normalised, without a leading "v"
  std::string huidige_versie;  // the running version
  std::string url;
  std::string handtekening;
  std::optional<std::string> notities;
  std::optional<std::string> pub_date;
};

struct Gevonden {
  UpdateRecord record;
};
struct Geen {};
struct Mislukt {};
using Zoekuitkomst = std::variant<Gevonden, Geen, Mislukt>;

struct FeedAntwoord {
  long status;
  std::string body;
};
// Fetches one feed address. Nothing on a transport failure (no answer at all).
using FeedOphalen = std::function<std::optional<FeedAntwoord>(const std::string& adres)>;

// Asks the endpoints in order. A transport failure or a status outside
// 200–299 moves on to the next address; 204 means nothing newer at once; an
// unusable document also moves on. Without a usable document the check
// fails. The download entry is chosen before the versions are compared, so a
// feed without an entry for this platform fails even when it offers nothing
// newer. A newer version whose entry is not an https address fails too.
Zoekuitkomst zoek_in_feed(std::span<const std::string> endpoints, const FeedOphalen& ophalen,
                          std::string_view huidige_versie, std::span<const std::string> sleutels);

}  // namespace crewdesk
