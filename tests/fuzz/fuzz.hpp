// What every fuzz target shares: the input as text, and a check whose failure
// libFuzzer reports as a crash with the input that caused it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

namespace crewdesk::fuzz {

inline std::string_view als_tekst(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

inline std::span<const std::byte> als_bytes(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const std::byte*>(data), size};
}

// A property every input must keep; a broken one stops the run there.
inline void moet(bool waar) {
  if (!waar) std::abort();
}

}  // namespace crewdesk::fuzz
