/*
 * Rasterizes the icon for any square side into RGBA bytes, four per pixel, row by row. Each pixel
 * averages a 4 × 4 grid of samples mapped onto the 64-unit design. Samples outside the rounded
 * square are dropped. The rest are white inside the letter mark or take the gradient colour, and
 * the share of samples kept becomes the alpha.
 */
#include "ui/icoon.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace crewdesk {

namespace {

// The design lives on a 64 × 64 grid, like the mark on the start page.
constexpr double raster = 64.0;

bool in_vierkant(double x, double y) {
  // The 56 × 56 square at (4, 4) with corner radius 14.
  constexpr double l = 4, r = 60, straal = 14;
  if (x < l || x > r || y < l || y > r) return false;
  // This is the nearest point of the square shrunk by the radius. Along the straight edges the
  // distance is zero, so only the corners are rounded. At (5, 5) the nearest point is (18, 18),
  // and 13² + 13² = 338 > 196 puts (5, 5) outside.
  const double cx = std::clamp(x, l + straal, r - straal);
  const double cy = std::clamp(y, l + straal, r - straal);
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= straal * straal;
}

bool in_merkteken(double x, double y) {
  // A "P": the stem, and a bowl open to nothing on its right.
  if (x >= 22 && x <= 30 && y >= 16 && y <= 48) return true;
  const double dx = x - 32, dy = y - 27;
  const double d = std::sqrt(dx * dx + dy * dy);
  // The bowl is a ring of radii 5 to 12 around (32, 27), kept only from x = 26, which lies inside
  // the stem.
  return x >= 26 && d <= 12 && d >= 5 && y >= 15 && y <= 39;
}

std::array<double, 3> verloop(double x, double y) {
  // From (6, 58) to (58, 6): #ea580c, #f59e0b at 0.52, #fbbf24.
  const double t = std::clamp(((x - 6) + (58 - y)) / 104.0, 0.0, 1.0);
  const std::array<double, 3> a{0xea, 0x58, 0x0c}, m{0xf5, 0x9e, 0x0b}, b{0xfb, 0xbf, 0x24};
  std::array<double, 3> uit{};
  for (std::size_t i = 0; i < 3; ++i) {
    // Two linear pieces meet at 0.52. For example, t = 0.26 lies halfway between the first and
    // middle colours.
    uit[i] = t < 0.52 ? a[i] + (m[i] - a[i]) * (t / 0.52) : m[i] + (b[i] - m[i]) * ((t - 0.52) / 0.48);
  }
  return uit;
}

}  // namespace

std::vector<std::uint8_t> app_icoon(int zijde) {
  // Zero-filled, so pixels with no sample inside the square stay fully transparent.
  std::vector<std::uint8_t> beeld(static_cast<std::size_t>(zijde * zijde * 4), 0);
  constexpr int monsters = 4;  // 4 × 4 samples a pixel smooth the edges
  for (int py = 0; py < zijde; ++py) {
    for (int px = 0; px < zijde; ++px) {
      double r = 0, g = 0, b = 0, dekking = 0;
      for (int sy = 0; sy < monsters; ++sy) {
        for (int sx = 0; sx < monsters; ++sx) {
          // Sample offsets are 0.125, 0.375, 0.625 and 0.875 of a pixel. At side 16 the first
          // column samples x from 0.5 to 3.5, all left of the square, so that column stays
          // transparent.
          const double x = (px + (sx + 0.5) / monsters) * raster / zijde;
          const double y = (py + (sy + 0.5) / monsters) * raster / zijde;
          if (!in_vierkant(x, y)) continue;
          const auto kleur = in_merkteken(x, y) ? std::array<double, 3>{255, 255, 255} : verloop(x, y);
          r += kleur[0];
          g += kleur[1];
          b += kleur[2];
          dekking += 1;
        }
      }
      const auto i = static_cast<std::size_t>((py * zijde + px) * 4);
      if (dekking > 0) {
        beeld[i] = static_cast<std::uint8_t>(std::lround(r / dekking));
        beeld[i + 1] = static_cast<std::uint8_t>(std::lround(g / dekking));
        beeld[i + 2] = static_cast<std::uint8_t>(std::lround(b / dekking));
        // The colour is the mean of the covered samples only, not weighted by coverage. With 8 of
        // 16 samples covered, alpha is lround(127.5) = 128.
        beeld[i + 3] = static_cast<std::uint8_t>(std::lround(255.0 * dekking / (monsters * monsters)));
      }
    }
  }
  return beeld;
}

}  // namespace crewdesk
