// The message a second start of the program sends to the running instance
// over the local socket: its working directory and its arguments. It comes
// from outside the instance, so the reader is strict: a capped size, exactly
// the expected fields, no NUL in any text; anything else is refused whole.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crewdesk {

struct Startbericht {
  std::string map;  // the second start's working directory
  std::vector<std::string> argumenten;
  friend bool operator==(const Startbericht&, const Startbericht&) = default;
};

// The most a message may hold, in bytes; a reader stops reading after it.
inline constexpr std::size_t startbericht_max_bytes = 64 * 1024;
inline constexpr std::size_t startbericht_max_argumenten = 256;

// The message as one line of JSON (ending in a newline); nothing when it
// would not fit or could not be read back (a text that is not UTF-8).
std::optional<std::string> schrijf_startbericht(const Startbericht& bericht);

// The message, or nothing when the bytes are not exactly one well-formed
// message within the limits.
std::optional<Startbericht> lees_startbericht(std::string_view bytes);

}  // namespace crewdesk
