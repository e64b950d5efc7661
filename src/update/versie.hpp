// Semantic versions (Semantic Versioning 2.0.0) as the update feed and the
// running program write them, their normalised text and their order.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crewdesk {

struct Versie {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> prerelease;  // identifiers after "-", in order
  std::vector<std::string> build;       // identifiers after "+", in order

  // Major, minor, patch; then pre-release (none ranks above any); then build
  // metadata as the last tie-break (none ranks below any). Identifiers of
  // both lists compare alike: numeric below alphanumeric, numeric ones by
  // value, alphanumeric ones by ASCII, a shorter list lower when its
  // identifiers equal the start of the longer one.
  friend std::strong_ordering operator<=>(const Versie& a, const Versie& b);
  friend bool operator==(const Versie& a, const Versie& b) {
    return (a <=> b) == std::strong_ordering::equal;
  }
};

// Reads a version in strict Semantic Versioning form: major.minor.patch with
// no leading zeros, an optional "-" pre-release and "+" build metadata of
// non-empty identifiers from [0-9A-Za-z-]. Nothing when the text is not one,
// or when a major, minor or patch number does not fit in 64 bits.
std::optional<Versie> lees_versie(std::string_view tekst);

// Reads a version as the update feed writes it: any number of leading
// lower-case "v" characters are dropped first ("v1.4.2" means 1.4.2).
std::optional<Versie> lees_feedversie(std::string_view tekst);

// The normalised text: "1.4.2", "1.5.0-beta.1", "1.4.2+7"; never a "v".
std::string versietekst(const Versie& versie);

// Whether the offered version is strictly greater than the running one;
// an equal or lower version is never an update.
bool is_nieuwer(const Versie& aangeboden, const Versie& huidige);

}  // namespace crewdesk
