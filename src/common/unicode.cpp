/*
 * Decodes and checks UTF-8 one sequence at a time, and every other helper here is built on that
 * single decoder. Validation walks decode_at to the end. The lossy converter copies each sequence
 * that decodes and replaces what decode_at rejects. Trimming and splitting test each decoded code
 * point for white space. append_utf8 encodes in the other direction, and floor_boundary works on
 * raw bytes by stepping back over continuation bytes.
 */
#include "common/unicode.hpp"

namespace crewdesk::unicode {

namespace {

// A continuation byte has the pattern 10xxxxxx. Example: 0xA9 & 0xC0 = 0x80, so 0xA9 continues a
// sequence.
constexpr bool is_continuation(unsigned char b) { return (b & 0xC0U) == 0x80U; }

}  // namespace

std::optional<Decoded> decode_at(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return std::nullopt;
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80U) return Decoded{b0, 1};

  std::size_t length = 0;
  char32_t cp = 0;
  // Only the second byte gets narrower bounds. Tightening them for E0, F0, ED and F4 refuses
  // overlong forms, surrogates and values above U+10FFFF before any bits are combined.
  unsigned char lo = 0x80U;  // bounds of the second byte (Table 3-7 of Unicode)
  unsigned char hi = 0xBFU;
  if (b0 >= 0xC2U && b0 <= 0xDFU) {
    length = 2;
    cp = b0 & 0x1FU;
  } else if (b0 >= 0xE0U && b0 <= 0xEFU) {
    length = 3;
    cp = b0 & 0x0FU;
    if (b0 == 0xE0U) lo = 0xA0U;
    if (b0 == 0xEDU) hi = 0x9FU;
  } else if (b0 >= 0xF0U && b0 <= 0xF4U) {
    length = 4;
    cp = b0 & 0x07U;
    if (b0 == 0xF0U) lo = 0x90U;
    if (b0 == 0xF4U) hi = 0x8FU;
  } else {
    return std::nullopt;
  }
  // A sequence cut short by the end of the text is refused instead of being read past the view.
  if (pos + length > text.size()) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(text[pos + i]);
    if (i == 1 ? (b < lo || b > hi) : !is_continuation(b)) return std::nullopt;
    // Each continuation byte adds six bits. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6U) | (b & 0x3FU);
  }
  return Decoded{cp, length};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = decode_at(text, pos);
    if (!d) return false;
    pos += d->length;
  }
  return true;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80U) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800U) {
    out.push_back(static_cast<char>(0xC0U | (c >> 6U)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else if (c < 0x10000U) {
    out.push_back(static_cast<char>(0xE0U | (c >> 12U)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  } else {
    out.push_back(static_cast<char>(0xF0U | (c >> 18U)));
    out.push_back(static_cast<char>(0x80U | ((c >> 12U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | ((c >> 6U) & 0x3FU)));
    out.push_back(static_cast<char>(0x80U | (c & 0x3FU)));
  }
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    if (const auto d = decode_at(bytes, pos)) {
      out.append(bytes.substr(pos, d->length));
      pos += d->length;
      continue;
    }
    // Skip the maximal subpart: the lead byte plus the continuation bytes that
    // were still allowed after it.
    const auto b0 = static_cast<unsigned char>(bytes[pos]);
    // Repeats decode_at's second-byte bounds so the skip stops exactly where the sequence went
    // wrong. Example: E0 80 gives one U+FFFD for E0 alone, then a second one for the lone 80. A
    // truncated E2 82 at the end gives a single U+FFFD for both bytes.
    std::size_t skip = 1;
    std::size_t expected = b0 >= 0xF0U && b0 <= 0xF4U ? 4 : b0 >= 0xE0U && b0 <= 0xEFU ? 3 : b0 >= 0xC2U && b0 <= 0xDFU ? 2 : 1;
    unsigned char lo = 0x80U;
    unsigned char hi = 0xBFU;
    if (b0 == 0xE0U) lo = 0xA0U;
    if (b0 == 0xEDU) hi = 0x9FU;
    if (b0 == 0xF0U) lo = 0x90U;
    if (b0 == 0xF4U) hi = 0x8FU;
    while (skip < expected && pos + skip < bytes.size()) {
      const auto b = static_cast<unsigned char>(bytes[pos + skip]);
      if (skip == 1 ? (b < lo || b > hi) : !is_continuation(b)) break;
      ++skip;
    }
    out.append("\xEF\xBF\xBD");
    pos += skip;
  }
  return out;
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const auto d = decode_at(text, begin);
    if (!d || !is_white_space(d->code_point)) break;
    begin += d->length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Find the start of the last sequence before `end`.
    std::size_t start = end - 1;
    while (start > begin && is_continuation(static_cast<unsigned char>(text[start]))) --start;
    // Decoding from that start must end exactly at `end`. Otherwise the tail is a stray or cut
    // sequence, which counts as not white space and ends the trim.
    const auto d = decode_at(text, start);
    if (!d || start + d->length != end || !is_white_space(d->code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::vector<std::string_view> split_white_space(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t word_start = 0;
  bool in_word = false;
  for (std::size_t pos = 0; pos < text.size();) {
    const auto d = decode_at(text, pos);
    // An ill-formed byte advances by one and counts as part of a word, so no byte is dropped from
    // the pieces.
    const std::size_t len = d ? d->length : 1;
    const bool space = d && is_white_space(d->code_point);
    if (space && in_word) {
      words.push_back(text.substr(word_start, pos - word_start));
      in_word = false;
    } else if (!space && !in_word) {
      word_start = pos;
      in_word = true;
    }
    pos += len;
  }
  if (in_word) words.push_back(text.substr(word_start));
  return words;
}

std::size_t floor_boundary(std::string_view text, std::size_t max_bytes) {
  if (max_bytes >= text.size()) return text.size();
  // Here text[max_bytes] exists and would start the remainder. Example: "aé" is 61 C3 A9, and with
  // max_bytes 2 the byte at index 2 is a continuation, so the cut moves back to 1.
  std::size_t cut = max_bytes;
  while (cut > 0 && is_continuation(static_cast<unsigned char>(text[cut]))) --cut;
  return cut;
}

}  // namespace crewdesk::unicode
