/*
 * Tests zoom_stap, which moves a stored zoom percentage by a step and returns both the new
 * percentage, clamped to 50–200, and the factor to hand on.
 */
#include <gtest/gtest.h>

#include "ui/zoom.hpp"

using namespace crewdesk;

TEST(Zoom, TenStepsInReachTwoHundredInExactTens) {
  std::uint32_t procent = 100;
  std::vector<double> factoren;
  for (int i = 0; i < 11; ++i) {
    const Zoomstand stand = zoom_stap(procent, zoom_stapgrootte);
    procent = stand.procent;
    factoren.push_back(stand.factor);
    // Starting from 100, step i lands on 110 + 10i, so the tenth step reaches 200 and the eleventh
    // stays there.
    EXPECT_EQ(procent, std::min(200U, 110U + 10U * static_cast<unsigned>(i)));
  }
  // The factor handed on is the computed double, not the rounded percentage.
  EXPECT_EQ(factoren[0], 1.1);
  // The exact double shows that the factor is not recomputed from the rounded percentage.
  EXPECT_EQ(factoren[1], 1.2000000000000002);
  EXPECT_EQ(factoren[9], 2.0);
  EXPECT_EQ(factoren[10], 2.0);
}

TEST(Zoom, FiveStepsOutReachFifty) {
  std::uint32_t procent = 100;
  for (int i = 0; i < 6; ++i) procent = zoom_stap(procent, -zoom_stapgrootte).procent;
  EXPECT_EQ(procent, 50U);
  EXPECT_EQ(zoom_stap(50, -zoom_stapgrootte).factor, 0.5);
}

TEST(Zoom, SequencesStartFromTheStoredPercentage) {
  std::uint32_t procent = 100;
  procent = zoom_stap(procent, zoom_stapgrootte).procent;
  procent = zoom_stap(procent, zoom_stapgrootte).procent;
  // Resetting to the actual size puts the stored percentage back to 100, so the next step out
  // gives 90 rather than 110.
  procent = zoom_werkelijke_grootte.procent;
  procent = zoom_stap(procent, -zoom_stapgrootte).procent;
  EXPECT_EQ(procent, 90U);
  // An out-of-range percentage is pulled back into the allowed band.
  EXPECT_EQ(zoom_stap(4000000000U, zoom_stapgrootte).procent, 200U);
  EXPECT_EQ(zoom_stap(0, -zoom_stapgrootte).procent, 50U);
}
