#include <gtest/gtest.h>

#include <array>
#include <map>

#include "update/updatebadge.hpp"

using crewdesk::updatebadge;

namespace {
std::array<std::uint8_t, 4> pixel(const std::array<std::uint8_t, 1024>& beeld, int x, int y) {
  const auto i = static_cast<std::size_t>((y * 16 + x) * 4);
  return {beeld[i], beeld[i + 1], beeld[i + 2], beeld[i + 3]};
}
constexpr std::array<std::uint8_t, 4> oranje{249, 115, 22, 255};
constexpr std::array<std::uint8_t, 4> wit{255, 255, 255, 255};
constexpr std::array<std::uint8_t, 4> leeg{0, 0, 0, 0};
}  // namespace

TEST(Updatebadge, OrangeDiscInAWhiteRing) {
  const auto beeld = updatebadge();
  std::map<std::array<std::uint8_t, 4>, int> telling;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ++telling[pixel(beeld, x, y)];
  EXPECT_EQ(telling.size(), 3U);
  EXPECT_EQ(telling[oranje], 96);
  EXPECT_EQ(telling[wit], 76);
  EXPECT_EQ(telling[leeg], 84);
  EXPECT_EQ(pixel(beeld, 7, 7), oranje);
  EXPECT_EQ(pixel(beeld, 2, 7), oranje);
  EXPECT_EQ(pixel(beeld, 1, 7), wit);
  EXPECT_EQ(pixel(beeld, 0, 7), leeg);
  EXPECT_EQ(pixel(beeld, 0, 0), leeg);
  // The image is symmetric in both axes.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      EXPECT_EQ(pixel(beeld, x, y), pixel(beeld, 15 - x, y));
      EXPECT_EQ(pixel(beeld, x, y), pixel(beeld, x, 15 - y));
    }
}
