/*
 * Parses, orders and prints semantic versions. `lees_versie` first cuts the build metadata after
 * the first '+', then the pre-release after the first '-' of what is left, and then requires
 * exactly three numbers. `read_identifiers` checks both lists. One identifier comparison serves
 * pre-release and build, and `operator<=>` applies it after major, minor and patch. `versietekst`
 * rebuilds the text from the fields, so a "v" read by `lees_feedversie` never returns.
 */
#include "update/versie.hpp"

#include <algorithm>
#include <limits>

namespace crewdesk {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
}

bool all_digits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), is_digit);
}

// A major, minor or patch number: digits, no leading zero, within 64 bits.
std::optional<std::uint64_t> read_number(std::string_view text) {
  // "0" passes, while "01" and "" fail.
  if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) {
    return std::nullopt;
  }
  constexpr auto max = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t value = 0;
  for (const char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Rejects a step whose value*10+digit would exceed the maximum. For "18446744073709551616" the
    // last step has value 1844674407370955161 and digit 6; (max-6)/10 is 1844674407370955160, so
    // it fails, while a final 5 passes and gives max.
    if (value > (max - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

// Empty parts are kept: "1..2" gives "1", "", "2", and "" gives one empty part; the callers reject
// empty parts.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) {
      return parts;
    }
    start = dot + 1;
  }
}

std::optional<std::vector<std::string>> read_identifiers(std::string_view text, bool is_prerelease) {
  std::vector<std::string> identifiers;
  for (const auto part : split_dots(text)) {
    // Rejects the empty identifiers left by "1.0.0-" or "a..b".
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) {
      return std::nullopt;
    }
    // Numeric pre-release identifiers carry no leading zero; build metadata may.
    if (is_prerelease && all_digits(part) && part.size() > 1 && part.front() == '0') {
      return std::nullopt;
    }
    identifiers.emplace_back(part);
  }
  return identifiers;
}

// Numeric identifiers compare by value, whatever their length: drop leading
// zeros, then the longer digit string is the larger number. Equal values
// (possible in build metadata, "007" and "7") fall back to the text so that
// the order stays total.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // An all-zero string becomes empty: "007" becomes "7", and "000" becomes "".
  const auto a_digits = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  const auto b_digits = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  // "10" against "9": two digits against one, so "10" is greater.
  if (const auto by_length = a_digits.size() <=> b_digits.size(); by_length != 0) {
    return by_length;
  }
  if (const auto by_value = a_digits <=> b_digits; by_value != 0) {
    return by_value;
  }
  // "007" against "7": the values are equal, so the text decides, and "007" ranks lower because
  // '0' < '7'.
  return a <=> b;
}

std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    return compare_numeric(a, b);
  }
  if (a_numeric != b_numeric) {
    return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  }
  return a <=> b;  // std::string_view compares bytes as unsigned: ASCII order
}

std::strong_ordering compare_identifiers(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  const auto common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const auto order = compare_identifier(a[i], b[i]); order != 0) {
      return order;
    }
  }
  // When the shared identifiers are equal, the shorter list is lower: "alpha" < "alpha.1".
  return a.size() <=> b.size();
}

void append_identifiers(std::string& out, char lead, const std::vector<std::string>& identifiers) {
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    out += i == 0 ? lead : '.';
    out += identifiers[i];
  }
}

}  // namespace

std::strong_ordering operator<=>(const Versie& a, const Versie& b) {
  if (const auto order = a.major <=> b.major; order != 0) return order;
  if (const auto order = a.minor <=> b.minor; order != 0) return order;
  if (const auto order = a.patch <=> b.patch; order != 0) return order;
  // A release ranks above any of its pre-releases.
  if (a.prerelease.empty() != b.prerelease.empty()) {
    // 1.0.0-rc.1 < 1.0.0.
    return a.prerelease.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (const auto order = compare_identifiers(a.prerelease, b.prerelease); order != 0) return order;
  // Build metadata only breaks ties; a version without it ranks lowest.
  return compare_identifiers(a.build, b.build);
}

std::optional<Versie> lees_versie(std::string_view tekst) {
  Versie versie;

  // '+' is looked for first, so a '-' inside build metadata ("1.0.0+a-b") is not taken for a
  // pre-release.
  const auto plus = tekst.find('+');
  if (plus != std::string_view::npos) {
    auto build = read_identifiers(tekst.substr(plus + 1), false);
    if (!build) return std::nullopt;
    versie.build = std::move(*build);
    tekst = tekst.substr(0, plus);
  }

  // The first "-" starts the pre-release; later ones belong to its identifiers.
  const auto dash = tekst.find('-');
  if (dash != std::string_view::npos) {
    auto prerelease = read_identifiers(tekst.substr(dash + 1), true);
    if (!prerelease) return std::nullopt;
    versie.prerelease = std::move(*prerelease);
    tekst = tekst.substr(0, dash);
  }

  const auto numbers = split_dots(tekst);
  if (numbers.size() != 3) return std::nullopt;
  const auto major = read_number(numbers[0]);
  const auto minor = read_number(numbers[1]);
  const auto patch = read_number(numbers[2]);
  if (!major || !minor || !patch) return std::nullopt;
  versie.major = *major;
  versie.minor = *minor;
  versie.patch = *patch;
  return versie;
}

std::optional<Versie> lees_feedversie(std::string_view tekst) {
  // "vv1.0.0" becomes "1.0.0". "V1.0.0" keeps its "V" and fails, and a text of only 'v' characters
  // becomes empty and fails.
  tekst.remove_prefix(std::min(tekst.find_first_not_of('v'), tekst.size()));
  return lees_versie(tekst);
}

std::string versietekst(const Versie& versie) {
  std::string out = std::to_string(versie.major) + '.' + std::to_string(versie.minor) + '.' +
                    std::to_string(versie.patch);
  append_identifiers(out, '-', versie.prerelease);
  append_identifiers(out, '+', versie.build);
  return out;
}

// Build metadata takes part in the order, so 1.0.0+1 counts as newer than 1.0.0.
bool is_nieuwer(const Versie& aangeboden, const Versie& huidige) { return aangeboden > huidige; }

}  // namespace crewdesk
