// Plain geometry values. Physical values are what the platform reports
// (device pixels); logical values are physical divided by the scale factor,
// and are what the program stores and sets.
#pragma once

#include <cstdint>

namespace crewdesk {

struct LogischePositie {
  double x = 0;
  double y = 0;
  friend bool operator==(const LogischePositie&, const LogischePositie&) = default;
};

struct LogischeGrootte {
  double breedte = 0;
  double hoogte = 0;
  friend bool operator==(const LogischeGrootte&, const LogischeGrootte&) = default;
};

struct FysiekePositie {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const FysiekePositie&, const FysiekePositie&) = default;
};

struct FysiekeGrootte {
  std::uint32_t breedte = 0;
  std::uint32_t hoogte = 0;
  friend bool operator==(const FysiekeGrootte&, const FysiekeGrootte&) = default;
};

// A monitor as the platform reports it: the whole monitor (not its work
// area) in physical pixels, and its scale factor.
struct Monitor {
  FysiekePositie positie;
  FysiekeGrootte grootte;
  double schaal = 1.0;
};

}  // namespace crewdesk
