#include "window/download_bestemming.hpp"

#include <cstdint>
#include <system_error>

#include "common/unicode.hpp"

namespace crewdesk {

namespace {

namespace fs = std::filesystem;

constexpr bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Browsers strip leading and trailing C0 controls and spaces from a URL
// before parsing it.
std::string_view strip_c0_and_space(std::string_view url) {
  const auto is_junk = [](char c) { return static_cast<unsigned char>(c) <= 0x20U; };
  while (!url.empty() && is_junk(url.front())) url.remove_prefix(1);
  while (!url.empty() && is_junk(url.back())) url.remove_suffix(1);
  return url;
}

// The last segment of the URL's path, as written in the URL, or nothing when
// the URL has no path made of segments (no "scheme://authority" start, as in
// "data:", "blob:" or "mailto:" URLs, or no path after the authority).
std::optional<std::string_view> laatste_padsegment(std::string_view url) {
  url = strip_c0_and_space(url);

  std::size_t colon = 0;
  if (url.empty() || !is_ascii_letter(url.front())) return std::nullopt;
  while (colon < url.size() && (is_ascii_letter(url[colon]) || is_ascii_digit(url[colon]) ||
                                url[colon] == '+' || url[colon] == '-' || url[colon] == '.')) {
    ++colon;
  }
  if (colon >= url.size() || url[colon] != ':') return std::nullopt;

  // For the schemes with an authority that browsers know, '\' separates path
  // segments just like '/'.
  const std::string scheme = ascii_lower(url.substr(0, colon));
  const bool special = scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" ||
                       scheme == "ftp" || scheme == "file";
  const auto is_separator = [special](char c) { return c == '/' || (special && c == '\\'); };

  std::string_view rest = url.substr(colon + 1);
  if (rest.size() < 2 || !is_separator(rest[0]) || !is_separator(rest[1])) return std::nullopt;
  rest.remove_prefix(2);

  std::size_t path_start = 0;
  while (path_start < rest.size() && !is_separator(rest[path_start]) && rest[path_start] != '?' &&
         rest[path_start] != '#') {
    ++path_start;
  }
  std::string_view path = rest.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty()) return std::nullopt;

  std::size_t segment_start = path.size();
  while (segment_start > 0 && !is_separator(path[segment_start - 1])) --segment_start;
  return path.substr(segment_start);
}

// A name made only of dots and white space is "." or ".." (which name no
// file), a hidden file with no visible name, or a name that Windows shrinks
// to nothing by dropping trailing dots and spaces. None is a useful name.
bool is_leeg_of_punten(std::string_view naam) {
  for (std::size_t pos = 0; pos < naam.size();) {
    const auto d = unicode::decode_at(naam, pos);
    if (!d) return false;
    if (d->code_point != U'.' && !unicode::is_white_space(d->code_point)) return false;
    pos += d->length;
  }
  return true;
}

// The name as a single valid path component: valid UTF-8, no NUL and no '/'
// (the only bytes a Linux name cannot hold), not empty, "." or "..", and
// not hidden. A leading dot would hide the file from the user, and where the
// Downloads folder is the home folder it would let a page plant dot-files
// (".bash_aliases", ".profile") that shells and desktops read.
std::string als_enkel_component(std::string_view naam) {
  std::string out = unicode::to_utf8_lossy(naam);
  for (char& c : out) {
    if (c == '\0' || c == '/') c = '_';
  }
  if (is_leeg_of_punten(out)) out = standaard_downloadnaam;
  if (out.front() == '.') out.front() = '_';
  return out;
}

// Stem, counter text and extension joined, shortened to max_naam_bytes: the
// extension is kept (cut to max_extensie_bytes if it is longer) and the stem
// gives way, cut at a code-point boundary.
std::string samenvoegen(const NaamDelen& delen, std::string_view teller) {
  if (delen.stam.size() + teller.size() + delen.extensie.size() <= max_naam_bytes) {
    return delen.stam + std::string(teller) + delen.extensie;
  }
  std::string_view extensie = delen.extensie;
  if (extensie.size() > max_extensie_bytes) {
    extensie = extensie.substr(0, unicode::floor_boundary(extensie, max_extensie_bytes));
  }
  // The counter text is at most 23 bytes and the extension at most 64, so there
  // is always room for a stem.
  const std::size_t ruimte = max_naam_bytes - teller.size() - extensie.size();
  std::string stam = delen.stam.substr(0, unicode::floor_boundary(delen.stam, ruimte));
  // Cutting can leave only the leading dots of a stem like "....x".
  if (is_leeg_of_punten(stam)) stam = standaard_downloadnaam;
  return stam + std::string(teller) + std::string(extensie);
}

// Whether anything is at `pad`, a dangling symbolic link included: the link
// itself is looked at, never its target.
bool bestaat(const fs::path& pad) {
  std::error_code fout;
  const fs::file_status status = fs::symlink_status(pad, fout);
  if (fout) return false;  // missing, or not examinable: see kies_bestemming
  return status.type() != fs::file_type::not_found;
}

}  // namespace

std::string kies_bestandsnaam(std::optional<std::string_view> voorgestelde_laatste_component,
                              std::string_view download_url) {
  if (voorgestelde_laatste_component) {
    std::string naam = unicode::to_utf8_lossy(*voorgestelde_laatste_component);
    if (!unicode::trim(naam).empty()) return naam;
  }
  if (const auto segment = laatste_padsegment(download_url); segment && !segment->empty()) {
    return unicode::to_utf8_lossy(*segment);
  }
  return std::string(standaard_downloadnaam);
}

std::string vervang_verboden_tekens(std::string_view naam) {
  // All nine are ASCII, and ASCII bytes never occur inside a multi-byte UTF-8
  // sequence, so a byte-wise replacement is safe.
  constexpr std::string_view verboden = "\"*/:<>?\\|";
  std::string out(naam);
  for (char& c : out) {
    if (verboden.find(c) != std::string_view::npos) c = '_';
  }
  return out;
}

NaamDelen splits_naam(std::string_view naam) {
  const std::size_t punt = naam.rfind('.');
  if (punt == std::string_view::npos || punt == 0) return {std::string(naam), {}};
  return {std::string(naam.substr(0, punt)), std::string(naam.substr(punt))};
}

fs::path kies_bestemming(const fs::path& downloads, std::string_view naam) {
  const NaamDelen delen = splits_naam(als_enkel_component(naam));
  fs::path kandidaat = downloads / samenvoegen(delen, "");
  // Each step past an existing entry; there are finitely many entries.
  for (std::uint64_t teller = 2; bestaat(kandidaat); ++teller) {
    kandidaat = downloads / samenvoegen(delen, " (" + std::to_string(teller) + ")");
  }
  return kandidaat;
}

fs::path download_bestemming(const fs::path& downloads, std::optional<std::string_view> voorgestelde_laatste_component,
                             std::string_view download_url) {
  return kies_bestemming(downloads,
                         vervang_verboden_tekens(kies_bestandsnaam(voorgestelde_laatste_component, download_url)));
}

std::string naam_uit_pad(std::string_view pad) {
  while (!pad.empty() && pad.back() == '/') pad.remove_suffix(1);
  const std::size_t slash = pad.rfind('/');
  const std::string_view laatste = slash == std::string_view::npos ? pad : pad.substr(slash + 1);
  if (laatste == "." || laatste == "..") return {};
  return unicode::to_utf8_lossy(laatste);
}

bool is_afgebroken_download(std::optional<std::uint64_t> aangekondigde_lengte, std::string_view inhoudscodering,
                            std::uint64_t ontvangen) {
  if (!aangekondigde_lengte || *aangekondigde_lengte == 0) return false;
  std::string codering(inhoudscodering);
  for (char& t : codering) {
    if (t >= 'A' && t <= 'Z') t = static_cast<char>(t - 'A' + 'a');
  }
  if (!codering.empty() && codering != "identity") return false;
  return ontvangen < *aangekondigde_lengte;
}

}  // namespace crewdesk
