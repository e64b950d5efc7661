#pragma once

#include <cstdint>

namespace crewdesk {

struct Zoomstand {
  std::uint32_t procent;  // the new value of the process-wide zoom percentage
  double factor;          // the zoom factor to hand to the web view
};

// One zoom step from the stored percentage: the factor is kept between 0.5 and
// 2.0, and the percentage is the rounded factor, so that repeated steps move in
// exact tens and the next step starts from the percentage, not the factor.
Zoomstand zoom_stap(std::uint32_t procent, double delta);

inline constexpr Zoomstand zoom_werkelijke_grootte{100, 1.0};
inline constexpr double zoom_stapgrootte = 0.1;

}  // namespace crewdesk
