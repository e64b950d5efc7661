// UTF-8 helpers shared by the rules: validation, lossy conversion, Unicode
// white space, and cutting text at a code-point boundary.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crewdesk::unicode {

struct Decoded {
  char32_t code_point;
  std::size_t length;  // bytes consumed
};

// Decodes the well-formed UTF-8 sequence starting at `pos`, or nothing when the
// bytes there are not one (overlong forms, surrogates and values above
// U+10FFFF are not well-formed).
std::optional<Decoded> decode_at(std::string_view text, std::size_t pos);

bool is_valid_utf8(std::string_view text);

// Converts bytes to valid UTF-8, replacing each maximal ill-formed subpart by
// U+FFFD (the replacement practice of the Unicode standard).
std::string to_utf8_lossy(std::string_view bytes);

// The White_Space property of the Unicode character database.
bool is_white_space(char32_t c);

// Removes leading and trailing Unicode white space. Expects valid UTF-8; an
// ill-formed byte counts as not white space.
std::string_view trim(std::string_view text);

// Splits at runs of Unicode white space and drops empty pieces.
std::vector<std::string_view> split_white_space(std::string_view text);

// The largest length <= max_bytes at which `text` can be cut without splitting
// a UTF-8 sequence.
std::size_t floor_boundary(std::string_view text, std::size_t max_bytes);

void append_utf8(std::string& out, char32_t c);

}  // namespace crewdesk::unicode
