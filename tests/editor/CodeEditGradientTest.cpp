/*
 * Runs GradientFill with a callback that stores each painted rectangle and its colour, then checks
 * the stored bands against hand-worked edges and colours. The Fill helper does the collecting, so
 * no canvas is needed. The tests cover both directions, sizes that do not divide evenly, the
 * limits on the step count and system colours.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/CodeEditGradient.h"

namespace {

struct Band {
  TRect rect;
  TColor color;
};

std::vector<Band> Fill(TColor from, TColor to, bool horizontal, TRect r, int steps) {
  std::vector<Band> bands;
  GradientFill([&](const TRect& rect, TColor c) { bands.push_back({rect, c}); }, from, to, horizontal, r,
               steps);
  return bands;
}

TEST(GradientFill, BandsRunFromOneColourToTheOther) {
  auto bands = Fill(RGB(0, 100, 255), RGB(255, 0, 0), true, Rect(10, 5, 110, 25), 5);
  ASSERT_EQ(bands.size(), 5u);
  // 100 pixels over 5 steps gives 20 each, and a band's right edge is the next one's left, so
  // there are no gaps.
  const int edges[] = {10, 30, 50, 70, 90, 110};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bands[i].rect, Rect(edges[i], 5, edges[i + 1], 25)) << i;
  }
  EXPECT_EQ(bands.front().color, RGB(0, 100, 255));
  EXPECT_EQ(bands.back().color, RGB(255, 0, 0));
  // Channel i: From + MulDiv(i, diff, 4), rounded half away from zero.
  EXPECT_EQ(bands[1].color, RGB(64, 75, 191));
  EXPECT_EQ(bands[2].color, RGB(128, 50, 127));  // 255 - 127.5 rounds to 127
}

TEST(GradientFill, VerticalAndUnevenBands) {
  auto bands = Fill(RGB(0, 0, 0), RGB(0, 0, 90), false, Rect(0, 0, 4, 10), 3);
  ASSERT_EQ(bands.size(), 3u);
  EXPECT_EQ(bands[0].rect, Rect(0, 0, 4, 3));
  // Edges are rounded: 10 / 3 = 3.33 gives 3 and 20 / 3 = 6.67 gives 7, so the middle band is the
  // tallest.
  EXPECT_EQ(bands[1].rect, Rect(0, 3, 4, 7));
  EXPECT_EQ(bands[2].rect, Rect(0, 7, 4, 10));
  EXPECT_EQ(bands[1].color, RGB(0, 0, 45));
}

TEST(GradientFill, StepLimitsSameColoursAndSystemColours) {
  // Steps 1 uses 2 bands; more than 256 uses 256.
  EXPECT_EQ(Fill(RGB(1, 2, 3), RGB(9, 9, 9), true, Rect(0, 0, 10, 1), 1).size(), 2u);
  EXPECT_EQ(Fill(RGB(1, 2, 3), RGB(9, 9, 9), true, Rect(0, 0, 1000, 1), 5000).size(), 256u);
  // Narrower than the steps: empty bands are skipped, the width is covered.
  auto narrow = Fill(RGB(0, 0, 0), RGB(255, 255, 255), true, Rect(0, 0, 3, 1), 10);
  int covered = 0;
  for (const auto& b : narrow) covered += b.rect.Width();
  EXPECT_EQ(covered, 3);
  for (const auto& b : Fill(clTeal, clTeal, false, Rect(0, 0, 5, 50), 16)) EXPECT_EQ(b.color, clTeal);
  const TColor face = ColorToRGB(clBtnFace);
  auto sys = Fill(clBtnFace, clBtnFace, true, Rect(0, 0, 8, 8), 4);
  // Ends the test here if there are no bands, since sys[0] would read past an empty vector.
  ASSERT_FALSE(sys.empty());
  EXPECT_EQ(sys[0].color, face);
}

}  // namespace
