/*
 * Parses an absolute URL string into a Url holding its parts and a serialized href, with no base
 * URL to resolve against. parse_url first requires UTF-8, then turns the input into trimmed code
 * points with no tabs or newlines. It hands these to Parser, a state machine that reads one code
 * point per step and at times steps back so the next state rereads a character. Each part is
 * percent-encoded with its own set as it is read, and finish joins the path segments and writes
 * href. A single failed step refuses the whole input.
 */
#include "common/url.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "common/unicode.hpp"
#include "common/url_host.hpp"

namespace crewdesk {

namespace {

// Above every code point, so it never equals a real character read from the input.
constexpr char32_t kEnd = 0xFFFFFFFF;  // past the last code point

struct SpecialScheme {
  std::string_view name;
  std::optional<std::uint16_t> default_port;
};

// A scheme listed here makes the URL special: backslash also separates pieces, and a port equal to
// the listed default is dropped from the result.
constexpr std::array<SpecialScheme, 6> kSpecialSchemes{{
    {"ftp", 21},
    {"file", std::nullopt},
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
}};

const SpecialScheme* find_special(std::string_view scheme) {
  const auto it = std::find_if(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                               [scheme](const SpecialScheme& s) { return s.name == scheme; });
  return it == kSpecialSchemes.end() ? nullptr : &*it;
}

bool is_ascii_alpha(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
char32_t ascii_lower(char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// --- percent-encode sets, each a superset of the one before it

bool in_c0_control_set(char32_t c) { return c < 0x20 || c > 0x7E; }
bool in_fragment_set(char32_t c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
}
bool in_query_set(char32_t c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}
bool in_special_query_set(char32_t c) { return in_query_set(c) || c == '\''; }
bool in_path_set(char32_t c) {
  return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}
bool in_userinfo_set(char32_t c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || (c >= '[' && c <= '^') ||
         c == '|';
}

using EncodeSet = bool (*)(char32_t);

void percent_encode(std::string& out, char32_t c, EncodeSet in_set) {
  if (!in_set(c)) {  // every set holds all non-ASCII, so c is ASCII here
    out.push_back(static_cast<char>(c));
    return;
  }
  url_detail::append_percent_encoded(out, c);
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return ascii_lower(static_cast<unsigned char>(x)) == ascii_lower(static_cast<unsigned char>(y));
         });
}

// Segments are compared after percent-encoding, so an input "%2E" arrives as those three
// characters and still counts as a dot segment.
bool is_single_dot_segment(std::string_view s) { return s == "." || equals_ignoring_ascii_case(s, "%2e"); }

bool is_double_dot_segment(std::string_view s) {
  return s == ".." || equals_ignoring_ascii_case(s, ".%2e") || equals_ignoring_ascii_case(s, "%2e.") ||
         equals_ignoring_ascii_case(s, "%2e%2e");
}

// Both "C:" and "C|" count as a drive letter; path() later rewrites the bar to a colon in the
// first segment of a file URL.
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

std::string to_utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) unicode::append_utf8(out, c);
  return out;
}

// The code points of the input, without leading and trailing C0 controls and
// spaces and without any tab or newline; nullopt when it is not UTF-8.
std::optional<std::u32string> prepare_input(std::string_view input) {
  // Checked first so that every decode_at in the loop below succeeds and its result may be
  // dereferenced.
  if (!unicode::is_valid_utf8(input)) return std::nullopt;
  std::u32string out;
  out.reserve(input.size());
  for (std::size_t pos = 0; pos < input.size();) {
    const auto decoded = unicode::decode_at(input, pos);
    pos += decoded->length;
    const char32_t c = decoded->code_point;
    if (c != '\t' && c != '\n' && c != '\r') out.push_back(c);
  }
  // Tabs and newlines are removed everywhere, but other controls and spaces only at the ends. An
  // input made only of these gives an empty string, which then fails in scheme_start.
  const auto is_c0_or_space = [](char32_t c) { return c <= 0x20; };
  const auto first = std::find_if_not(out.begin(), out.end(), is_c0_or_space);
  const auto last = std::find_if_not(out.rbegin(), out.rend(), is_c0_or_space).base();
  if (first >= last) return std::u32string{};
  return std::u32string(first, last);
}

// The state machine of the URL parser, one member function per state. Each
// answers false when the input is not a URL.
class Parser {
 public:
  explicit Parser(std::u32string input) : input_(std::move(input)) {}

  // Each step handles c() at pointer_. The loop runs once more with pointer_ equal to the size, so
  // the current state sees kEnd and can close its part. Example: "a:b" is stepped at 0, 1, 2 and
  // 3.
  std::optional<Url> run() {
    for (;;) {
      if (!step()) return std::nullopt;
      if (pointer_ == input_.size()) break;
      ++pointer_;  // wraps back to 0 after a step back from the start
    }
    return finish();
  }

 private:
  enum class State {
    scheme_start, scheme, special_authority_slashes, special_authority_ignore_slashes, path_or_authority,
    authority, host, port, file, file_slash, file_host, path_start, path, opaque_path, query, fragment,
  };

  char32_t c() const { return pointer_ < input_.size() ? input_[pointer_] : kEnd; }
  char32_t next() const { return pointer_ + 1 < input_.size() ? input_[pointer_ + 1] : kEnd; }
  // Moving back makes run's next increment land on the same character again, so the new state
  // rereads it.
  void step_back(std::size_t n = 1) { pointer_ -= n; }
  bool special() const { return special_ != nullptr; }
  // '/' ends a piece of every URL; '\' only of special ones.
  bool is_slash(char32_t ch) const { return ch == '/' || (special() && ch == '\\'); }

  bool step() {
    switch (state_) {
      case State::scheme_start: return scheme_start();
      case State::scheme: return scheme();
      case State::special_authority_slashes: return special_authority_slashes();
      case State::special_authority_ignore_slashes: return special_authority_ignore_slashes();
      case State::path_or_authority: return path_or_authority();
      case State::authority: return authority();
      case State::host: return host();
      case State::port: return port();
      case State::file: return file();
      case State::file_slash: return file_slash();
      case State::file_host: return file_host();
      case State::path_start: return path_start();
      case State::path: return path();
      case State::opaque_path: return opaque_path();
      case State::query: return query();
      case State::fragment: return fragment();
    }
    return false;
  }

  bool scheme_start() {
    if (!is_ascii_alpha(c())) return false;  // no scheme, and there is no base URL
    buffer_.push_back(ascii_lower(c()));
    state_ = State::scheme;
    return true;
  }

  // Lower-cased scheme characters collect in buffer_ until ':' picks what follows: file, another
  // special scheme, a "x:/" path or authority, or an opaque path.
  bool scheme() {
    const char32_t ch = c();
    if (is_ascii_alpha(ch) || is_ascii_digit(ch) || ch == '+' || ch == '-' || ch == '.') {
      buffer_.push_back(ascii_lower(ch));
      return true;
    }
    if (ch != ':') return false;
    url_.scheme = to_utf8(buffer_);
    buffer_.clear();
    special_ = find_special(url_.scheme);
    if (url_.scheme == "file") {
      state_ = State::file;
    } else if (special()) {
      state_ = State::special_authority_slashes;
    } else if (next() == '/') {
      state_ = State::path_or_authority;
      // Consumes the first '/' here, so path_or_authority decides on the character after it.
      ++pointer_;
    } else {
      opaque_ = true;
      state_ = State::opaque_path;
    }
    return true;
  }

  // With two slashes, pointer_ moves onto the second so run's increment passes both. Otherwise the
  // character is reread by the next state, which skips any run of '/' and '\'. Example: "http:x"
  // still reaches authority at 'x'.
  bool special_authority_slashes() {
    if (c() == '/' && next() == '/') {
      ++pointer_;
    } else {
      step_back();
    }
    state_ = State::special_authority_ignore_slashes;
    return true;
  }

  bool special_authority_ignore_slashes() {
    if (c() != '/' && c() != '\\') {
      state_ = State::authority;
      step_back();
    }
    return true;
  }

  bool path_or_authority() {
    if (c() == '/') {
      state_ = State::authority;
    } else {
      state_ = State::path;
      step_back();
    }
    return true;
  }

  bool authority() {
    const char32_t ch = c();
    // A second '@' shows the earlier one was part of the user information, so it is put back as
    // %40; the first ':' overall divides username from password. Example: "a:b@c@h" gives username
    // "a", password "b%40c", host "h".
    if (ch == '@') {
      // Everything up to the last '@' is user information.
      if (at_sign_seen_) buffer_.insert(0, U"%40");
      at_sign_seen_ = true;
      for (const char32_t cp : buffer_) {
        if (cp == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        percent_encode(password_token_seen_ ? url_.password : url_.username, cp, in_userinfo_set);
      }
      buffer_.clear();
    } else if (ch == kEnd || is_slash(ch) || ch == '?' || ch == '#') {
      // An '@' with nothing after it has no host and is refused.
      if (at_sign_seen_ && buffer_.empty()) return false;
      step_back(buffer_.size() + 1);
      buffer_.clear();
      state_ = State::host;
    } else {
      buffer_.push_back(ch);
    }
    return true;
  }

  bool host() {
    const char32_t ch = c();
    // A ':' inside brackets belongs to an IPv6 literal; only one outside them starts the port.
    if (ch == ':' && !inside_brackets_) {
      if (buffer_.empty()) return false;
      if (!set_host()) return false;
      state_ = State::port;
    } else if (ch == kEnd || is_slash(ch) || ch == '?' || ch == '#') {
      step_back();
      if (special() && buffer_.empty()) return false;
      if (!set_host()) return false;
      state_ = State::path_start;
    } else {
      if (ch == '[') inside_brackets_ = true;
      if (ch == ']') inside_brackets_ = false;
      buffer_.push_back(ch);
    }
    return true;
  }

  bool set_host() {
    auto parsed = url_detail::parse_host(buffer_, !special());
    if (!parsed) return false;
    url_.host = std::move(*parsed);
    buffer_.clear();
    return true;
  }

  bool port() {
    const char32_t ch = c();
    if (is_ascii_digit(ch)) {
      // Saturates just above the largest port so long digit runs cannot overflow.
      port_value_ = std::min<std::uint32_t>(port_value_ * 10U + (ch - '0'), 65536U);
      port_digits_ = true;
      return true;
    }
    if (ch != kEnd && !is_slash(ch) && ch != '?' && ch != '#') return false;
    if (port_digits_) {
      // Example: ":65536" reaches the cap exactly, and longer runs stay at it, so both are refused
      // here. ":80" on http leaves port empty.
      if (port_value_ > 65535U) return false;
      const auto value = static_cast<std::uint16_t>(port_value_);
      if (!special() || special_->default_port != value) url_.port = value;
    }
    state_ = State::path_start;
    step_back();
    return true;
  }

  // A file URL always has a host, empty unless file_host sets one, so href gets "//" even for
  // "file:/x".
  bool file() {
    url_.host = std::string();
    if (c() == '/' || c() == '\\') {
      state_ = State::file_slash;
    } else {
      state_ = State::path;
      step_back();
    }
    return true;
  }

  bool file_slash() {
    if (c() == '/' || c() == '\\') {
      state_ = State::file_host;
    } else {
      state_ = State::path;
      step_back();
    }
    return true;
  }

  bool file_host() {
    const char32_t ch = c();
    if (ch != kEnd && ch != '/' && ch != '\\' && ch != '?' && ch != '#') {
      buffer_.push_back(ch);
      return true;
    }
    step_back();
    const std::string text = to_utf8(buffer_);
    if (is_windows_drive_letter(text)) {
      // "file://C:/" names a drive, not a host: the letter starts the path.
      segment_ = text;
      buffer_.clear();
      state_ = State::path;
      return true;
    }
    if (buffer_.empty()) {
      url_.host = std::string();
    } else {
      if (!set_host()) return false;
      // "localhost" is stored as an empty host, the same as no host text.
      if (url_.host == "localhost") url_.host = std::string();
    }
    state_ = State::path_start;
    return true;
  }

  // For special URLs the path state always follows and a leading '/' or '\' is consumed. A
  // non-special URL may go straight to query or fragment, or have no path at all at the end.
  bool path_start() {
    const char32_t ch = c();
    if (special()) {
      state_ = State::path;
      if (ch != '/' && ch != '\\') step_back();
    } else if (ch == '?') {
      url_.query = std::string();
      state_ = State::query;
    } else if (ch == '#') {
      url_.fragment = std::string();
      state_ = State::fragment;
    } else if (ch != kEnd) {
      state_ = State::path;
      if (ch != '/') step_back();
    }
    return true;
  }

  bool path() {
    const char32_t ch = c();
    if (ch != kEnd && !is_slash(ch) && ch != '?' && ch != '#') {
      percent_encode(segment_, ch, in_path_set);
      return true;
    }
    // A dot segment at the end leaves an empty last segment, so "/a/b/.." serializes as "/a/". In
    // the middle it adds nothing: "/a/./b/../c" becomes "/a/c".
    const bool more_follows = is_slash(ch);
    if (is_double_dot_segment(segment_)) {
      shorten_path();
      if (!more_follows) segments_.emplace_back();
    } else if (is_single_dot_segment(segment_)) {
      if (!more_follows) segments_.emplace_back();
    } else {
      // Only the first segment of a file path may be a drive letter; "C|" is normalized to "C:"
      // here.
      if (url_.scheme == "file" && segments_.empty() && is_windows_drive_letter(segment_)) segment_[1] = ':';
      segments_.push_back(segment_);
    }
    segment_.clear();
    if (ch == '?') {
      url_.query = std::string();
      state_ = State::query;
    } else if (ch == '#') {
      url_.fragment = std::string();
      state_ = State::fragment;
    }
    return true;
  }

  void shorten_path() {
    if (url_.scheme == "file" && segments_.size() == 1 && is_normalized_windows_drive_letter(segments_[0])) return;
    if (!segments_.empty()) segments_.pop_back();
  }

  bool opaque_path() {
    const char32_t ch = c();
    if (ch == '?') {
      url_.query = std::string();
      state_ = State::query;
    } else if (ch == '#') {
      url_.fragment = std::string();
      state_ = State::fragment;
    } else if (ch == ' ') {
      // A space right before the query or fragment is encoded, so that the
      // path does not end in a space that would be lost on a reparse.
      url_.path += next() == '?' || next() == '#' ? "%20" : " ";
    } else if (ch != kEnd) {
      // Only controls and non-ASCII are encoded in an opaque path; every other character stays as
      // written.
      percent_encode(url_.path, ch, in_c0_control_set);
    }
    return true;
  }

  bool query() {
    const char32_t ch = c();
    if (ch == '#') {
      url_.fragment = std::string();
      state_ = State::fragment;
    } else if (ch != kEnd) {
      // Special schemes also encode the apostrophe in the query.
      percent_encode(*url_.query, ch, special() ? in_special_query_set : in_query_set);
    }
    return true;
  }

  bool fragment() {
    if (c() != kEnd) percent_encode(*url_.fragment, c(), in_fragment_set);
    return true;
  }

  // Writes href in order: the scheme, then "//" and the authority when there is a host, then the
  // path, then query and fragment with their separators. Username and password appear only when
  // one of them is set.
  Url finish() {
    if (!opaque_) {
      url_.path.clear();
      for (const auto& segment : segments_) {
        url_.path += '/';
        url_.path += segment;
      }
    }
    std::string& href = url_.href;
    href = url_.scheme + ':';
    if (url_.host) {
      href += "//";
      if (!url_.username.empty() || !url_.password.empty()) {
        href += url_.username;
        if (!url_.password.empty()) href += ':' + url_.password;
        href += '@';
      }
      href += *url_.host;
      if (url_.port) href += ':' + std::to_string(*url_.port);
    } else if (!opaque_ && segments_.size() > 1 && segments_[0].empty()) {
      href += "/.";  // keeps "//" at the start of the path from reading as a host
    }
    href += url_.path;
    if (url_.query) href += '?' + *url_.query;
    if (url_.fragment) href += '#' + *url_.fragment;
    return std::move(url_);
  }

  std::u32string input_;
  std::size_t pointer_ = 0;
  State state_ = State::scheme_start;
  std::u32string buffer_;
  std::string segment_;  // the path segment being read, already percent-encoded
  std::vector<std::string> segments_;
  bool opaque_ = false;
  // Points into kSpecialSchemes, a constant array, and is null for a non-special scheme.
  const SpecialScheme* special_ = nullptr;
  bool at_sign_seen_ = false;
  bool password_token_seen_ = false;
  bool inside_brackets_ = false;
  // Holds the digits read so far, capped by port(). port_digits_ tells a bare ":" from ":0".
  std::uint32_t port_value_ = 0;
  bool port_digits_ = false;
  Url url_;
};

}  // namespace

// Looks up only the scheme field, the same lookup that set the parser's special_.
bool Url::is_special() const { return find_special(scheme) != nullptr; }

// Input that is not UTF-8 is refused before any state runs.
std::optional<Url> parse_url(std::string_view input) {
  auto prepared = prepare_input(input);
  if (!prepared) return std::nullopt;
  return Parser(std::move(*prepared)).run();
}

}  // namespace crewdesk
