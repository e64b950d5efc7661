/*
 * Adds the step to the stored percentage as a factor, clamps it and rounds it back: 200 with a
 * step of +0.1 gives 2.1, clamped to 2.0, so 200 again.
 */
#include "ui/zoom.hpp"

#include <algorithm>
#include <cmath>

namespace crewdesk {

Zoomstand zoom_stap(std::uint32_t procent, double delta) {
  double factor = static_cast<double>(procent) / 100.0 + delta;
  factor = std::min(2.0, std::max(0.5, factor));
  const double afgerond = std::round(100.0 * factor);  // halves away from zero
  const double verzadigd = std::clamp(afgerond, 0.0, 4294967295.0);
  return {static_cast<std::uint32_t>(verzadigd), factor};
}

}  // namespace crewdesk
