/*
 * Turns the host text of a URL into its serialised form, or nullopt when it is not a valid host.
 * parse_host picks the path by shape: bracketed text goes through parse_ipv6 and serialize_ipv6,
 * the opaque hosts of non-special schemes are checked and percent-encoded, and everything else is
 * a domain. A domain is re-encoded as UTF-8, percent-decoded, brought to ASCII and checked for
 * forbidden code points. When its last label looks numeric it is reparsed as an IPv4 address. Each
 * failing step answers nullopt, which rejects the whole host.
 */
#include "common/url_host.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/idn.hpp"
#include "common/unicode.hpp"

namespace crewdesk::url_detail {

namespace {

// Sentinel that at() answers past the end of the input; it lies above the Unicode range, so it
// matches no digit, colon or dot and every scan stops on it.
constexpr char32_t kEnd = 0xFFFFFFFF;  // past the last code point

bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }

bool is_ascii_hex_digit(char32_t c) {
  return is_ascii_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Callers must already know c is a hex digit, since anything else falls into the upper-case
// branch; decimal and octal digits take the first branch, so parse_ipv4_number can use this for
// every radix.
unsigned hex_value(char32_t c) {
  if (is_ascii_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':':
    case '<': case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

// Domains forbid the host set plus C0 controls, '%' and DEL; opaque hosts are checked against the
// host set only.
bool is_forbidden_domain_code_point(char32_t c) {
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Always answers at least one part and keeps empty ones, so "a..b." gives "a", "", "b" and "".
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// Matches "xn--" with x and n in either case, so such a label goes to IDN processing even when it
// is all ASCII.
bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') && (label[1] == 'n' || label[1] == 'N') &&
         label[2] == '-' && label[3] == '-';
}

// ---------------------------------------------------------------- IPv6

using Ipv6Address = std::array<std::uint16_t, 8>;

// compress records the piece index where "::" stood; pieces after it are written from that index
// onward and moved to the end once parsing stops.
std::optional<Ipv6Address> parse_ipv6(std::u32string_view input) {
  Ipv6Address address{};
  std::size_t piece_index = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  const auto at = [&input](std::size_t i) { return i < input.size() ? input[i] : kEnd; };

  // A leading ':' is only valid as the start of "::"; for "::1" this sets piece_index and compress
  // to 1, so the single piece lands in slot 1 before it is shifted.
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    ++piece_index;
    compress = piece_index;
  }
  while (at(pointer) != kEnd) {
    // A ninth piece is too many.
    if (piece_index == 8) return std::nullopt;
    if (at(pointer) == ':') {
      // Only one "::" is allowed in an address.
      if (compress) return std::nullopt;
      ++pointer;
      ++piece_index;
      compress = piece_index;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // At most four hex digits make a piece; a fifth digit is then neither ':' nor the end and
    // rejects the address.
    while (length < 4 && is_ascii_hex_digit(at(pointer))) {
      value = value * 0x10U + hex_value(at(pointer));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // Rewinds over the hex digits just read so the same characters are read again as the first
      // decimal number.
      pointer -= length;
      // The IPv4 part needs two free pieces, so it may start no later than index 6.
      if (piece_index > 6) return std::nullopt;
      int numbers_seen = 0;
      while (at(pointer) != kEnd) {
        std::optional<unsigned> ipv4_piece;
        if (numbers_seen > 0) {
          if (at(pointer) != '.' || numbers_seen >= 4) return std::nullopt;
          ++pointer;
        }
        if (!is_ascii_digit(at(pointer))) return std::nullopt;
        while (is_ascii_digit(at(pointer))) {
          const unsigned number = at(pointer) - U'0';
          if (!ipv4_piece) {
            ipv4_piece = number;
          } else if (*ipv4_piece == 0) {
            return std::nullopt;  // leading zero
          } else {
            *ipv4_piece = *ipv4_piece * 10U + number;
          }
          // Each decimal number must fit in a byte; a zero followed by more digits was already
          // refused above.
          if (*ipv4_piece > 255) return std::nullopt;
          ++pointer;
        }
        address[piece_index] = static_cast<std::uint16_t>(address[piece_index] * 0x100U + *ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece_index;
      }
      if (numbers_seen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A piece followed by a lone trailing ':', as in "1:", is refused.
      if (at(pointer) == kEnd) return std::nullopt;
    } else if (at(pointer) != kEnd) {
      return std::nullopt;
    }
    address[piece_index] = static_cast<std::uint16_t>(value);
    ++piece_index;
  }

  // Moves the pieces written after "::" to the end. For "::1" swaps is 1, so address[7] and
  // address[1] trade places, giving 0:0:0:0:0:0:0:1. Without "::" exactly eight pieces are
  // required.
  if (compress) {
    std::size_t swaps = piece_index - *compress;
    piece_index = 7;
    while (piece_index != 0 && swaps > 0) {
      std::swap(address[piece_index], address[*compress + swaps - 1]);
      --piece_index;
      --swaps;
    }
  } else if (piece_index != 8) {
    return std::nullopt;
  }
  return address;
}

std::string serialize_ipv6(const Ipv6Address& address) {
  // The first longest run of two or more zero pieces is written as "::".
  std::optional<std::size_t> compress;
  // Starting at 1 means a single zero piece is never compressed, and the strict comparison keeps
  // the first of equal runs. For 1:0:0:2:0:0:0:3 the run at index 4 wins, giving "[1:0:0:2::3]".
  std::size_t longest = 1;
  for (std::size_t i = 0; i < address.size();) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < address.size() && address[end] == 0) ++end;
    if (end - i > longest) {
      longest = end - i;
      compress = i;
    }
    i = end;
  }

  static constexpr char hex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignore_zero = false;
  for (std::size_t i = 0; i < address.size(); ++i) {
    // Skips the zero pieces that "::" already stands for.
    if (ignore_zero && address[i] == 0) continue;
    ignore_zero = false;
    if (compress == i) {
      // At index 0 "::" is written whole; elsewhere the previous piece has already written one
      // ':'.
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string piece;
    // Lower-case hex without leading zeros; the empty check makes a zero piece print as "0".
    for (unsigned value = address[i]; value != 0 || piece.empty(); value /= 16U) {
      piece.insert(piece.begin(), hex[value % 16U]);
    }
    out += piece;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// ---------------------------------------------------------------- IPv4

// Above any value a valid address part can have; parts saturate here so that
// a long run of digits cannot overflow.
constexpr std::uint64_t kNumberCap = std::uint64_t{1} << 40U;

// One dotted part: decimal, 0x/0X hexadecimal or 0-prefixed octal.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  // An empty part, as between the dots of "1..2", is not a number.
  if (input.empty()) return std::nullopt;
  unsigned radix = 10;
  // "0x" with nothing after it leaves an empty loop and counts as 0.
  if (input.size() >= 2 && input[0] == '0' && (input[1] == 'x' || input[1] == 'X')) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input[0] == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char ch : input) {
    const auto c = static_cast<char32_t>(static_cast<unsigned char>(ch));
    // For radix 8 and 10 only digits below the radix pass, so "08" is refused.
    const bool digit = radix == 16 ? is_ascii_hex_digit(c) : (c >= '0' && c < '0' + radix);
    if (!digit) return std::nullopt;
    // Saturating at kNumberCap keeps value*radix from overflowing, and because the cap is above
    // 2^32 a saturated part still fails parse_ipv4's range check.
    value = std::min(value * radix + hex_value(c), kNumberCap);
  }
  return value;
}

// Decides whether a domain must be read as IPv4. One trailing dot is ignored, so "example.1." ends
// in a number, while a lone empty label does not. Besides plain digits, a last label such as
// "0x1F" also counts.
bool ends_in_a_number(std::string_view domain) {
  auto parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && std::all_of(last.begin(), last.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::optional<std::string> parse_ipv4(std::string_view domain) {
  auto parts = split_on_dots(domain);
  // One trailing dot is allowed, matching ends_in_a_number.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;

  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = parse_ipv4_number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  // Every part but the last must fit in one byte.
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  const std::uint64_t limit = std::uint64_t{1} << (8U * (5U - numbers.size()));
  if (numbers.back() >= limit) return std::nullopt;

  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8U * (3U - i));

  std::string out;
  // Always writes four decimal bytes, high to low, separated by dots.
  for (unsigned shift = 24;; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFFU);
    if (shift == 0) break;
    out += '.';
  }
  return out;
}

// ---------------------------------------------------------------- domains

std::optional<std::string> domain_to_ascii(const std::string& domain) {
  // Plain ASCII without an ACE label only needs lower-casing; anything else goes to
  // idn::naar_ascii, which may answer nullopt.
  const bool ascii_only = std::all_of(domain.begin(), domain.end(),
                                      [](char ch) { return static_cast<unsigned char>(ch) < 0x80U; });
  const auto labels = split_on_dots(domain);
  const bool has_ace_label = std::any_of(labels.begin(), labels.end(), starts_with_ace_prefix);
  if (ascii_only && !has_ace_label) {
    std::string lower = domain;
    for (char& ch : lower) {
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return lower;
  }
  return idn::naar_ascii(domain);
}

std::string percent_decode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Peeks at the next two bytes, using 0 past the end so that a '%' near the end stays literal.
    const auto hi = static_cast<char32_t>(static_cast<unsigned char>(i + 1 < bytes.size() ? bytes[i + 1] : 0));
    const auto lo = static_cast<char32_t>(static_cast<unsigned char>(i + 2 < bytes.size() ? bytes[i + 2] : 0));
    // "%41" becomes 'A'; a '%' not followed by two hex digits, as in "%4g", is copied unchanged.
    if (bytes[i] == '%' && is_ascii_hex_digit(hi) && is_ascii_hex_digit(lo)) {
      out.push_back(static_cast<char>(hex_value(hi) * 16U + hex_value(lo)));
      i += 2;
    } else {
      out.push_back(bytes[i]);
    }
  }
  return out;
}

std::optional<std::string> parse_domain(std::u32string_view input) {
  std::string encoded;
  // Code points go back to UTF-8 bytes so that raw characters and percent escapes decode into one
  // byte string.
  for (const char32_t c : input) unicode::append_utf8(encoded, c);
  const std::string domain = percent_decode(encoded);
  // Decoded bytes that are not UTF-8 would become U+FFFD, which no domain
  // may hold; a NUL is a forbidden code point (and would cut the C string).
  if (!unicode::is_valid_utf8(domain) || domain.find('\0') != std::string::npos) return std::nullopt;

  const auto ascii = domain_to_ascii(domain);
  // An empty domain is not a host.
  if (!ascii || ascii->empty()) return std::nullopt;
  for (const char ch : *ascii) {
    // The check runs on the ASCII form, after IDN processing.
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(ch))) return std::nullopt;
  }
  // A domain that ends in a number is only valid as IPv4; if that parse fails the whole host
  // fails, with no fallback to the domain.
  if (ends_in_a_number(*ascii)) return parse_ipv4(*ascii);
  return ascii;
}

// Printable ASCII is kept as is, '%' included; controls and non-ASCII are percent-encoded as
// UTF-8, and forbidden host code points refuse the host.
std::optional<std::string> parse_opaque_host(std::u32string_view input) {
  std::string out;
  for (const char32_t c : input) {
    if (is_forbidden_host_code_point(c)) return std::nullopt;
    if (c >= 0x20 && c <= 0x7E) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    append_percent_encoded(out, c);
  }
  return out;
}

}  // namespace

// The brackets must enclose the address exactly; "[" alone is refused, and "[]" fails in
// parse_ipv6 for having no pieces.
std::optional<std::string> parse_host(std::u32string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parse_ipv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return serialize_ipv6(*address);
  }
  // Opaque hosts skip percent-decoding, IDN and IPv4 reading.
  if (is_opaque) return parse_opaque_host(input);
  return parse_domain(input);
}

// For U+00E9 this appends "%C3%A9".
void append_percent_encoded(std::string& out, char32_t c) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string bytes;
  unicode::append_utf8(bytes, c);
  for (const char b : bytes) {
    const auto byte = static_cast<unsigned char>(b);
    out += '%';
    out += hex[byte >> 4U];
    out += hex[byte & 0x0FU];
  }
}

}  // namespace crewdesk::url_detail
