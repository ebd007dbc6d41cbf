// Gradients (band tables worked out from the fixed-point ramps, monotony and
// symmetry of the other shapes), bitmap drawing and trapezoid geometry.

#include <gtest/gtest.h>

#include <vector>

#include "controls/UiGrafx.h"
#include "platform/gui/Forms.h"

namespace {

class Sheet {
public:
  Sheet(int w, int h) {
    bmp.SetSize(w, h);
    c()->Brush()->SetColor(clFuchsia);
    c()->FillRect(Rect(0, 0, w, h));
  }
  TCanvas* c() { return bmp.Canvas(); }
  TColor At(int x, int y) { return bmp.Canvas()->Pixels(x, y); }
  int Grey(int x, int y) { return GetRValue(At(x, y)); }
  TBitmap bmp;
};

TColor Grey(int v) { return RGB(static_cast<Byte>(v), static_cast<Byte>(v), static_cast<Byte>(v)); }

// The grey of each row (style 2, 3) or column (style 5, 6), black as the
// first colour and white as the second, on 20 pixels. Worked out from the
// ramp: 255 * 65536 / 20 = 835584 per step, bits 16..23 of the sum.
struct LinearCase {
  int style, count;
  std::vector<int> greys;  // index 0 = row or column 0
};

const LinearCase kLinear[] = {
    // One way: the first colour at the far end (row 19), each row its own.
    {2, 1, {242, 229, 216, 204, 191, 178, 165, 153, 140, 127, 114, 102, 89, 76, 63, 51, 38, 25, 12, 0}},
    // Bands of at least 8 steps: 8 rows of 0, 8 of 102, the last 4 of 204.
    {2, 8, {204, 204, 204, 204, 102, 102, 102, 102, 102, 102, 102, 102, 0, 0, 0, 0, 0, 0, 0, 0}},
    // 64 colours: 255 / 64 + 1 - 1 = 3 more steps, bands 4 wide.
    {2, 64, {204, 204, 204, 204, 153, 153, 153, 153, 102, 102, 102, 102, 51, 51, 51, 51, 0, 0, 0, 0}},
    // From the middle (split 10): rows 10 up to 0 over 11 steps
    // (1519243 each), rows 19 down to 11 back from white over 9 steps
    // (-1856853 each).
    {3, 1, {231, 208, 185, 162, 139, 115, 92, 69, 46, 23, 0, 28, 56, 85, 113, 141, 170, 198, 226, 255}},
    {3, 8, {185, 185, 185, 0, 0, 0, 0, 0, 0, 0, 0, 28, 255, 255, 255, 255, 255, 255, 255, 255}},
    {3, 64, {185, 185, 185, 92, 92, 92, 92, 0, 0, 0, 0, 28, 141, 141, 141, 141, 255, 255, 255, 255}},
};

TEST(UiGradients, LinearBandsAtOneEightAnd64Colours) {
  for (const LinearCase& k : kLinear) {
    for (bool horizontal : {false, true}) {
      int style = horizontal ? k.style + 3 : k.style;
      SCOPED_TRACE(testing::Message() << "style " << style << " count " << k.count);
      int w = horizontal ? 20 : 13, h = horizontal ? 11 : 20;
      Sheet s(w + 4, h + 4);
      PaintGradient(s.c(), Rect(2, 2, 2 + w, 2 + h), style, k.count, clBlack, clWhite);
      for (int i = 0; i < 20; ++i) {
        // Every line of the other direction alike (the strip was copied).
        for (int j : {0, 7, 8, 12}) {
          if (j >= (horizontal ? h : w)) continue;
          int x = horizontal ? i : j, y = horizontal ? j : i;
          EXPECT_EQ(s.At(2 + x, 2 + y), Grey(k.greys[static_cast<size_t>(i)])) << "at " << x << "," << y;
        }
      }
      // Nothing outside the rectangle.
      EXPECT_EQ(s.At(1, 1), clFuchsia);
      EXPECT_EQ(s.At(w + 2, h + 2), clFuchsia);
    }
  }
}

TEST(UiGradients, OneLineHighAndEqualColours) {
  Sheet s(30, 3);
  PaintGradient(s.c(), Rect(0, 1, 30, 2), 2, 1, clBlack, clWhite);
  EXPECT_EQ(s.At(0, 1), clBlack);
  EXPECT_EQ(s.At(29, 1), clBlack);
  EXPECT_EQ(s.At(0, 0), clFuchsia);
  // One pixel across the ramp, from the middle or one way: the whole strip
  // in the first colour, nothing beside it.
  for (int style : {3, 5, 6}) {
    SCOPED_TRACE(style);
    const bool across = style == 3;
    Sheet one(across ? 22 : 3, across ? 3 : 22);
    PaintGradient(one.c(), across ? Rect(1, 1, 21, 2) : Rect(1, 1, 2, 21), style, 1, clBlack, clWhite);
    for (int i = 1; i < 21; ++i) ASSERT_EQ(across ? one.At(i, 1) : one.At(1, i), clBlack) << i;
    EXPECT_EQ(one.At(0, 0), clFuchsia);
    EXPECT_EQ(across ? one.At(21, 1) : one.At(1, 21), clFuchsia);
  }
  Sheet e(9, 7);
  PaintGradient(e.c(), Rect(0, 0, 9, 7), 0, 1, clTeal, clTeal);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(e.At(x, y), clTeal);
}

TEST(UiGradients, BoxStylesAreSymmetricAndRiseFromTheCentre) {
  for (int style : {4, 7, 8, 9}) {
    for (int count : {1, 8}) {
      SCOPED_TRACE(testing::Message() << "style " << style << " count " << count);
      const int w = 31, h = 21;
      Sheet s(w, h);
      PaintGradient(s.c(), Rect(0, 0, w, h), style, count, clBlack, clWhite);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          ASSERT_NE(s.At(x, y), clFuchsia) << x << "," << y;
          ASSERT_EQ(s.At(x, y), s.At(w - 1 - x, y)) << x << "," << y;
          ASSERT_EQ(s.At(x, y), s.At(x, h - 1 - y)) << x << "," << y;
        }
      // From the centre to each edge the colour never goes back.
      for (int x = w / 2; x > 0; --x) EXPECT_LE(s.Grey(x, h / 2), s.Grey(x - 1, h / 2)) << x;
      for (int y = h / 2; y > 0; --y) EXPECT_LE(s.Grey(w / 2, y), s.Grey(w / 2, y - 1)) << y;
      EXPECT_EQ(s.Grey(w / 2, h / 2), 0);
      // One colour a band: the corner near the second colour.
      if (count == 1) {
        EXPECT_GT(s.Grey(0, 0), 180);
      }
    }
  }
}

TEST(UiGradients, DiagonalStylesRunCornerToCorner) {
  const int w = 33, h = 17;
  for (int style : {0, 1}) {
    Sheet s(w, h);
    PaintGradient(s.c(), Rect(0, 0, w, h), style, 1, clBlack, clWhite);
    // Style 0 walks from the second colour at the bottom left to the first
    // at the top right; style 1 from the first at the bottom right.
    auto along = [&](int i) {
      int x = style == 0 ? i * (w - 1) / 16 : (w - 1) - i * (w - 1) / 16;
      int y = (h - 1) - i * (h - 1) / 16;
      return s.Grey(x, y);
    };
    for (int i = 0; i < 16; ++i) {
      if (style == 0) EXPECT_GE(along(i), along(i + 1)) << i;
      else EXPECT_LE(along(i), along(i + 1)) << i;
    }
    EXPECT_GT(std::abs(along(0) - along(16)), 200);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) ASSERT_NE(s.At(x, y), clFuchsia) << x << "," << y;
  }
}

TEST(UiGradients, EmptyRectanglesDrawNothingAndEnd) {
  Sheet s(10, 10);
  for (int style = 0; style <= 10; ++style) {
    PaintGradient(s.c(), Rect(2, 2, 2, 8), style, 1, clBlack, clWhite);
    PaintGradient(s.c(), Rect(2, 2, 8, 2), style, 1, clBlack, clWhite);
    PaintGradient(s.c(), Rect(8, 8, 2, 2), style, 300, clBlack, clWhite);
  }
  FillBoxQuadrant(s.c()->Handle(), 0, 5, 1, clBlack, clWhite, 0, 0);
  FillGradientRamp(s.c()->Handle(), 0, 0, 1, clBlack, clWhite);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(s.At(x, y), clFuchsia);
  // A style out of range paints the bitmap as made (white).
  PaintGradient(s.c(), Rect(0, 0, 3, 3), 12, 1, clBlack, clBlack);
  EXPECT_EQ(s.At(1, 1), clWhite);
}

TEST(UiBitmaps, TileFlipAndTransparentStretch) {
  TBitmap tile;
  tile.SetSize(4, 3);
  tile.Canvas()->Brush()->SetColor(clRed);
  tile.Canvas()->FillRect(Rect(0, 0, 4, 3));
  tile.Canvas()->SetPixels(0, 0, clBlue);
  Sheet s(20, 20);
  TileBitmap(s.c(), &tile, Rect(1, 1, 11, 8));
  EXPECT_EQ(s.At(1, 1), clBlue);
  EXPECT_EQ(s.At(5, 4), clBlue);
  EXPECT_EQ(s.At(9, 7), clBlue);
  EXPECT_EQ(s.At(10, 7), clRed);  // a clipped piece
  EXPECT_EQ(s.At(11, 7), clFuchsia);
  EXPECT_EQ(s.At(1, 8), clFuchsia);
  // A rectangle smaller than the bitmap: one clipped piece.
  Sheet small(6, 6);
  TileBitmap(small.c(), &tile, Rect(2, 2, 4, 3));
  EXPECT_EQ(small.At(2, 2), clBlue);
  EXPECT_EQ(small.At(3, 2), clRed);
  EXPECT_EQ(small.At(4, 2), clFuchsia);
  EXPECT_EQ(small.At(2, 3), clFuchsia);
  // An empty bitmap draws nothing and ends.
  TBitmap empty;
  TileBitmap(small.c(), &empty, Rect(0, 0, 6, 6));
  EXPECT_EQ(small.At(0, 0), clFuchsia);

  FlipBitmapVertically(&tile);
  EXPECT_EQ(tile.Canvas()->Pixels(0, 2), clBlue);
  EXPECT_EQ(tile.Canvas()->Pixels(0, 0), clRed);

  // 2 x 2 with a key-coloured quarter, stretched to 4 x 4.
  TBitmap glyph;
  glyph.SetSize(2, 2);
  glyph.Canvas()->Brush()->SetColor(clLime);
  glyph.Canvas()->FillRect(Rect(0, 0, 2, 2));
  glyph.Canvas()->SetPixels(1, 0, clOlive);
  Sheet t(8, 8);
  DrawTransparentStretched(t.c(), &glyph, Rect(2, 2, 6, 6), clOlive, Rect(0, 0, 2, 2));
  EXPECT_EQ(t.At(2, 2), clLime);
  EXPECT_EQ(t.At(5, 5), clLime);
  EXPECT_EQ(t.At(4, 2), clFuchsia);  // the key colour lets the sheet through
  EXPECT_EQ(t.At(5, 3), clFuchsia);
  EXPECT_EQ(t.At(1, 1), clFuchsia);
}

TEST(UiTrapezoids, PointsClipAndInflate) {
  TRect r = Rect(0, 0, 20, 100);
  // An up meter narrowing upwards: the short side on top, centred.
  TTrapezoid t = TrapezoidPoints(r, 6, tdLargeToSmall, dirUp, tsCenter);
  EXPECT_EQ(t, (TTrapezoid{TPoint{7, 0}, TPoint{13, 0}, TPoint{20, 100}, TPoint{0, 100}}));
  t = TrapezoidPoints(r, 6, tdSmallToLarge, dirUp, tsLeft);
  EXPECT_EQ(t, (TTrapezoid{TPoint{0, 0}, TPoint{20, 0}, TPoint{6, 100}, TPoint{0, 100}}));
  t = TrapezoidPoints(Rect(0, 0, 100, 20), 4, tdLargeToSmall, dirRight, tsRight);
  EXPECT_EQ(t, (TTrapezoid{TPoint{0, 0}, TPoint{100, 16}, TPoint{100, 20}, TPoint{0, 20}}));
  t = TrapezoidPoints(Rect(0, 0, 100, 20), 40, tdLargeToSmall, dirLeft, tsCenter);
  EXPECT_EQ(t, (TTrapezoid{TPoint{0, 0}, TPoint{100, 0}, TPoint{100, 20}, TPoint{0, 20}}));
  // Cut at half height: the sides meet the new top line.
  t = TrapezoidPoints(r, 0, tdLargeToSmall, dirUp, tsCenter);  // a triangle, tip at (10, 0)
  ASSERT_TRUE(ClipTrapezoid(t, Rect(0, 50, 20, 100), orVertical));
  EXPECT_EQ(t[0], (TPoint{5, 50}));
  EXPECT_EQ(t[1], (TPoint{15, 50}));
  EXPECT_EQ(t[2], (TPoint{20, 100}));
  // Without height there is nothing to cut.
  TTrapezoid flat{TPoint{0, 5}, TPoint{10, 5}, TPoint{10, 5}, TPoint{0, 5}};
  EXPECT_FALSE(ClipTrapezoid(flat, Rect(0, 0, 10, 10), orVertical));
  InflateTrapezoid(t, 2);
  EXPECT_EQ(t[0], (TPoint{3, 48}));
  EXPECT_EQ(t[2], (TPoint{22, 102}));
}

}  // namespace
