/*
 * Checks that app_icoon() returns 16 by 16 RGBA pixels in row order: transparent corners, an
 * opaque orange body and more than eight pure white pixels. It also checks that a size argument
 * scales the buffer.
 */
#include <gtest/gtest.h>

#include "ui/icoon.hpp"

using crewdesk::app_icoon;

TEST(AppIcoon, SixteenSquareOrangeWithAWhiteMarkAndRoundCorners) {
  const auto beeld = app_icoon();
  ASSERT_EQ(beeld.size(), 1024U);
  const auto pixel = [&](int x, int y) {
    // Four bytes per pixel, rows first: pixel (2, 13) starts at byte (13 * 16 + 2) * 4 = 840.
    const auto i = static_cast<std::size_t>((y * 16 + x) * 4);
    return std::array<int, 4>{beeld[i], beeld[i + 1], beeld[i + 2], beeld[i + 3]};
  };
  EXPECT_EQ(pixel(0, 0)[3], 0);    // rounded corner
  EXPECT_EQ(pixel(15, 15)[3], 0);
  EXPECT_EQ(pixel(2, 13)[3], 255);  // inside the square: opaque
  EXPECT_GT(pixel(2, 13)[0], 200);  // orange
  EXPECT_LT(pixel(2, 13)[2], 80);
  int wit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) wit += pixel(x, y) == std::array<int, 4>{255, 255, 255, 255} ? 1 : 0;
  EXPECT_GT(wit, 8);  // the mark is there
  EXPECT_EQ(app_icoon(64).size(), 64U * 64U * 4U);
}
