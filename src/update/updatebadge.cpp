/*
 * Draws the update badge pixel by pixel from each pixel centre's distance to the square's centre:
 * orange inside radius 5.6, white up to 7.4, transparent beyond.
 */
#include "update/updatebadge.hpp"

#include <cmath>

namespace crewdesk {

std::array<std::uint8_t, 16 * 16 * 4> updatebadge() {
  std::array<std::uint8_t, 16 * 16 * 4> beeld{};
  for (int y = 0; y < updatebadge_zijde; ++y) {
    for (int x = 0; x < updatebadge_zijde; ++x) {
      // Single precision, measured from the pixel centre, as the image was designed.
      const float dx = (static_cast<float>(x) + 0.5F) - 8.0F;
      const float dy = (static_cast<float>(y) + 0.5F) - 8.0F;
      // Pixel (8,8) gives d≈0.71 and is orange, (1,8) gives d≈6.52 and is white, and corner (0,0)
      // gives d≈10.6 and stays transparent.
      const float d = std::sqrt(dx * dx + dy * dy);
      std::array<std::uint8_t, 4> kleur{0, 0, 0, 0};
      if (d <= 5.6F) {
        kleur = {249, 115, 22, 255};
      } else if (d <= 7.4F) {
        kleur = {255, 255, 255, 255};
      }
      const auto i = static_cast<std::size_t>((y * updatebadge_zijde + x) * 4);
      for (std::size_t k = 0; k < 4; ++k) beeld[i + k] = kleur[k];
    }
  }
  return beeld;
}

}  // namespace crewdesk
