// The shared frame and colour model: colour arithmetic, the frame painters'
// pixels, the LED bar and its percent text, arrows, fonts.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <tuple>

#include "controls/UiCommon.h"
#include "platform/gui/Forms.h"

namespace {

TColor Sys(TColor c) { return ColorToRGB(c); }

// A white bitmap to paint on, read back pixel by pixel.
class Paper {
public:
  Paper(int w, int h) {
    bmp.SetSize(w, h);
    Clear(clWhite);
  }
  void Clear(TColor c) {
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(c);
    Canvas()->FillRect(Rect(0, 0, bmp.Width(), bmp.Height()));
  }
  TCanvas* Canvas() { return bmp.Canvas(); }
  TColor At(int x, int y) { return bmp.Canvas()->Pixels(x, y); }
  TBitmap bmp;
};

TEST(UiColours, HlsOfTheKnownColours) {
  for (int v : {0, 1, 64, 128, 200, 255}) {
    THLS g = ColorToHLS(RGB(v, v, v));
    EXPECT_EQ(g.H, 0);
    EXPECT_EQ(g.S, 0);
    EXPECT_EQ(g.L, static_cast<int>(std::nearbyint(240.0 * v / 255))) << v;
  }
  THLS red = ColorToHLS(clRed);
  EXPECT_EQ((std::array<int, 3>{red.H, red.S, red.L}), (std::array<int, 3>{0, 240, 120}));
  EXPECT_EQ(HLSToColor(0, 240, 120), RGB(255, 0, 0));
  // The hue goes by 239: blue comes back with a little red.
  EXPECT_EQ(HLSToColor(160, 240, 120), RGB(4, 0, 255));
  // System colours are resolved first.
  THLS face = ColorToHLS(clBtnFace);
  THLS faceRgb = ColorToHLS(ColorToRGB(clBtnFace));
  EXPECT_EQ(face.L, faceRgb.L);
  EXPECT_EQ(HLSToColor(0, 0, 0), RGB(0, 0, 0));
}

TEST(UiColours, DarkenLightenAndAdjust) {
  EXPECT_EQ(DarkenColor(clWhite, 255), RGB(0, 0, 0));
  EXPECT_EQ(LightenColor(clBlack, 255), RGB(255, 255, 255));
  // Lightness above 240 saturates at white.
  EXPECT_EQ(LightenColor(RGB(128, 128, 128), 200), RGB(255, 255, 255));
  EXPECT_EQ(DarkenColor(RGB(100, 100, 100), 20), HLSToColor(0, 0, ColorToHLS(RGB(100, 100, 100)).L - 20));
  EXPECT_EQ(AdjustColor(clBtnFace, 0), clBtnFace);  // not even resolved
  EXPECT_EQ(AdjustColor(clBtnShadow, 30), LightenColor(clBtnShadow, 30));
  EXPECT_EQ(AdjustColor(clBtnShadow, -30), DarkenColor(clBtnShadow, 30));
  // Amounts past a byte count as the most there is, never wrapped round.
  EXPECT_EQ(AdjustColor(RGB(40, 60, 80), 300), LightenColor(RGB(40, 60, 80), 255));
  EXPECT_EQ(AdjustColor(RGB(40, 60, 80), 300), RGB(255, 255, 255));
  EXPECT_EQ(AdjustColor(RGB(200, 180, 160), -256), RGB(0, 0, 0));
  EXPECT_TRUE(SimilarColors(RGB(250, 250, 250), clWhite));
  EXPECT_FALSE(SimilarColors(clBlack, clWhite));
  EXPECT_TRUE(IsHighColorDisplay());
}

TEST(UiFrames, DrawSidesLeavesOutLineEnds) {
  Paper p(10, 8);
  TRect r = DrawSides(p.Canvas(), Rect(0, 0, 10, 8), clRed, clBlue, TSides{});
  EXPECT_EQ(r, Rect(0, 0, 10, 8));
  EXPECT_EQ(p.At(0, 0), clWhite);
  r = DrawSides(p.Canvas(), Rect(1, 1, 9, 7), clRed, clBlue, AllSides);
  EXPECT_EQ(r, Rect(2, 2, 8, 6));
  EXPECT_EQ(p.At(1, 1), clRed);
  EXPECT_EQ(p.At(1, 5), clRed);
  EXPECT_EQ(p.At(1, 6), clBlue);  // the bottom line starts at the left edge
  EXPECT_EQ(p.At(8, 1), clBlue);  // the right line owns the top-right corner
  EXPECT_EQ(p.At(8, 6), clBlue);
  EXPECT_EQ(p.At(9, 1), clWhite);  // nothing past the rectangle
  EXPECT_EQ(p.At(1, 7), clWhite);
  EXPECT_EQ(p.At(2, 2), clWhite);
  r = DrawSidesRepeated(p.Canvas(), Rect(0, 0, 10, 8), clGreen, clGreen, 2, TSides{sdLeft, sdBottom});
  EXPECT_EQ(r, Rect(2, 0, 10, 6));
}

struct StyleCase {
  TFrameStyle style;
  // Upper-left and lower-right colour of the outer and the inner line; an
  // inner of clNone means the frame is one line deep.
  TColor outerUL, outerLR, innerUL, innerLR;
};

// The colours a point of each ring should have: left and top lines, right
// and bottom lines (the far corners belong to the lower-right colour).
void CheckRings(Paper& p, const StyleCase& c, int w, int h) {
  SCOPED_TRACE(FrameStyleToIdent(c.style));
  EXPECT_EQ(p.At(0, h / 2), Sys(c.outerUL));
  EXPECT_EQ(p.At(w / 2, 0), Sys(c.outerUL));
  EXPECT_EQ(p.At(w - 1, h / 2), Sys(c.outerLR));
  EXPECT_EQ(p.At(w / 2, h - 1), Sys(c.outerLR));
  EXPECT_EQ(p.At(w - 1, 0), Sys(c.outerLR));
  EXPECT_EQ(p.At(0, h - 1), Sys(c.outerLR));
  if (c.innerUL == clNone) {
    EXPECT_EQ(p.At(1, h / 2), clWhite);
    return;
  }
  EXPECT_EQ(p.At(1, h / 2), Sys(c.innerUL));
  EXPECT_EQ(p.At(w / 2, 1), Sys(c.innerUL));
  EXPECT_EQ(p.At(w - 2, h / 2), Sys(c.innerLR));
  EXPECT_EQ(p.At(w / 2, h - 2), Sys(c.innerLR));
  EXPECT_EQ(p.At(2, h / 2), clWhite);
}

TEST(UiFrames, EveryStyleInSystemColoursOnAllSides) {
  const StyleCase cases[] = {
      {fsFlat, cl3DDkShadow, cl3DDkShadow, clNone, clNone},
      {fsStatus, clBtnShadow, clBtnHighlight, clNone, clNone},
      {fsPopup, clBtnHighlight, clBtnShadow, clNone, clNone},
      {fsFlatBold, clBtnShadow, clBtnShadow, clBtnShadow, clBtnShadow},
      {fsRaised, cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow},
      {fsLowered, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight},
      {fsButtonUp, clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnShadow},
      {fsButtonDown, clBtnText, clBtnText, clBtnShadow, clBtnShadow},
  };
  for (const StyleCase& c : cases) {
    Paper p(20, 12);
    TRect inside = DrawStyledBorderAll(p.Canvas(), Rect(0, 0, 20, 12), c.style);
    int depth = c.innerUL == clNone ? 1 : 2;
    EXPECT_EQ(inside, Rect(depth, depth, 20 - depth, 12 - depth));
    CheckRings(p, c, 20, 12);
  }
  Paper none(20, 12);
  EXPECT_EQ(DrawStyledBorderAll(none.Canvas(), Rect(0, 0, 20, 12), fsNone), Rect(0, 0, 20, 12));
  EXPECT_EQ(none.At(0, 0), clWhite);
}

TEST(UiFrames, EveryStyleTintedFromAColourOnAllSides) {
  const TColor c = clBtnFace;
  auto D = [c](int n) { return DarkenColor(c, n); };
  auto L = [c](int n) { return LightenColor(c, n); };
  const StyleCase cases[] = {
      {fsFlat, D(50), D(50), clNone, clNone},
      {fsStatus, D(50), L(100), clNone, clNone},
      {fsPopup, L(100), D(50), clNone, clNone},
      {fsFlatBold, D(50), D(50), D(50), D(50)},
      {fsLowered, D(50), L(100), D(100), L(50)},
      {fsRaised, L(50), D(100), L(100), D(50)},
      {fsButtonDown, D(100), D(100), D(50), D(50)},
      {fsButtonUp, L(100), D(100), L(40), D(50)},
  };
  for (const StyleCase& k : cases) {
    Paper p(20, 12);
    DrawTintedBorderAll(p.Canvas(), Rect(0, 0, 20, 12), c, k.style);
    CheckRings(p, k, 20, 12);
  }
}

struct GrooveCase {
  TSides sides;
  // Pixels and the colour each has: 'A' the first colour, 'B' the second,
  // 'W' untouched.
  std::vector<std::tuple<int, int, char>> pixels;
};

TEST(UiFrames, GrooveAndBumpWithTheirCornerPixels) {
  const int w = 10, h = 8;
  const GrooveCase cases[] = {
      {AllSides,
       {{0, 3, 'A'}, {1, 3, 'B'}, {4, 0, 'A'}, {4, 1, 'B'}, {9, 3, 'B'}, {8, 3, 'A'}, {4, 7, 'B'}, {4, 6, 'A'},
        {9, 0, 'B'}, {0, 7, 'B'}, {2, 3, 'W'}}},
      // Top only: the right end of the top line in A, a B pixel under its
      // left end.
      {TSides{sdTop}, {{9, 0, 'A'}, {0, 1, 'B'}, {4, 0, 'A'}, {4, 1, 'B'}, {0, 3, 'W'}, {9, 3, 'W'}}},
      // Left only: the bottom of the left line in A, a B pixel beside its top.
      {TSides{sdLeft}, {{0, 7, 'A'}, {1, 0, 'B'}, {0, 3, 'A'}, {1, 3, 'B'}, {4, 0, 'W'}, {4, 7, 'W'}}},
      // Right and bottom: their open ends in A.
      {TSides{sdRight, sdBottom}, {{9, 0, 'B'}, {0, 7, 'B'}, {9, 3, 'B'}, {8, 3, 'A'}, {4, 7, 'B'}, {4, 6, 'A'}}},
      {TSides{sdBottom}, {{9, 6, 'A'}, {0, 7, 'B'}, {4, 7, 'B'}, {4, 6, 'A'}}},
      {TSides{sdRight}, {{8, 7, 'A'}, {9, 0, 'B'}, {9, 3, 'B'}, {8, 3, 'A'}}},
  };
  for (TFrameStyle style : {fsGroove, fsBump}) {
    TColor A = style == fsGroove ? clBtnShadow : clBtnHighlight;
    TColor B = style == fsGroove ? clBtnHighlight : clBtnShadow;
    for (const GrooveCase& c : cases) {
      SCOPED_TRACE(testing::Message() << FrameStyleToIdent(style) << " " << SidesToString(c.sides));
      Paper p(w, h);
      TRect r = DrawStyledBorder(p.Canvas(), Rect(0, 0, w, h), style, c.sides);
      TRect expect = Rect(c.sides.Contains(sdLeft) ? 2 : 0, c.sides.Contains(sdTop) ? 2 : 0,
                          c.sides.Contains(sdRight) ? w - 2 : w, c.sides.Contains(sdBottom) ? h - 2 : h);
      EXPECT_EQ(r, expect);
      for (auto [x, y, k] : c.pixels) {
        TColor want = k == 'A' ? Sys(A) : k == 'B' ? Sys(B) : clWhite;
        EXPECT_EQ(p.At(x, y), want) << x << "," << y;
      }
    }
  }
}

TEST(UiFrames, PartialSidesDrawOnlyThoseSides) {
  for (TFrameStyle style : {fsRaised, fsLowered, fsStatus, fsFlatBold}) {
    Paper p(12, 10);
    TRect r = DrawStyledBorder(p.Canvas(), Rect(0, 0, 12, 10), style, TSides{sdLeft, sdTop});
    int depth = (style == fsStatus) ? 1 : 2;
    EXPECT_EQ(r, Rect(depth, depth, 12, 10));
    EXPECT_EQ(p.At(11, 5), clWhite) << FrameStyleToIdent(style);
    EXPECT_EQ(p.At(5, 9), clWhite);
    EXPECT_NE(p.At(0, 5), clWhite);
  }
}

TEST(UiFrames, ControlFrameOnWindowAndButtonFace) {
  // On clWindow a 3-D style takes system colours; on another colour, shades
  // of it.
  Paper onWindow(16, 12);
  DrawControlFrame(onWindow.Canvas(), 16, 12, false, AllSides, clBtnShadow, clWindow, fsLowered);
  EXPECT_EQ(onWindow.At(0, 5), Sys(clBtnShadow));
  EXPECT_EQ(onWindow.At(1, 5), Sys(cl3DDkShadow));
  EXPECT_EQ(onWindow.At(15, 5), Sys(clBtnHighlight));
  Paper onFace(16, 12);
  DrawControlFrame(onFace.Canvas(), 16, 12, false, AllSides, clBtnShadow, clBtnFace, fsLowered);
  EXPECT_EQ(onFace.At(0, 5), DarkenColor(clBtnFace, 50));
  EXPECT_EQ(onFace.At(1, 5), DarkenColor(clBtnFace, 100));
  EXPECT_EQ(onFace.At(15, 5), LightenColor(clBtnFace, 100));
  // Flat: one line in the frame colour over the erased two-pixel ring.
  Paper flat(16, 12);
  DrawControlFrame(flat.Canvas(), 16, 12, false, AllSides, clRed, RGB(10, 20, 30), fsFlat);
  EXPECT_EQ(flat.At(0, 5), clRed);
  EXPECT_EQ(flat.At(1, 5), RGB(10, 20, 30));
  EXPECT_EQ(flat.At(2, 5), clWhite);
  Paper bold(16, 12);
  DrawControlFrame(bold.Canvas(), 16, 12, true, TSides{sdTop}, clRed, clWindow, fsFlatBold);
  EXPECT_EQ(bold.At(5, 0), clRed);
  EXPECT_EQ(bold.At(5, 1), clRed);
  EXPECT_EQ(bold.At(0, 5), clWhite);  // kept: no ring, no left side
}

TEST(UiDrawing, SegmentedBarOf20On80PixelsDrawsTenLightingFiveAt55) {
  Paper p(80, 10);
  DrawSegmentedBar(p.Canvas(), Rect(0, 0, 80, 10), false, false, 55, 20, clBlack, clLime);
  for (int i = 1; i <= 10; ++i) {
    SCOPED_TRACE(i);
    int left = (i - 1) * 8;
    EXPECT_EQ(p.At(left + 4, 5), i <= 5 ? clLime : clBlack);
    EXPECT_EQ(p.At(left, 5), clBlack);  // the gap the pen leaves
    EXPECT_EQ(p.At(left + 1, 5), i <= 5 ? clLime : clBlack);
    EXPECT_EQ(p.At(left + 6, 5), i <= 5 ? clLime : clBlack);
    EXPECT_EQ(p.At(left + 7, 5), clBlack);
  }
  // Vertical, counted from the bottom, with margins when the extent does not
  // divide: 4 segments of 7 on 30 pixels leave 1 at the top and 1 below.
  Paper v(10, 30);
  DrawSegmentedBar(v.Canvas(), Rect(0, 0, 10, 30), true, false, 50, 4, clBlack, clLime);
  EXPECT_EQ(v.At(5, 0), clBlack);
  EXPECT_EQ(v.At(5, 29), clBlack);
  EXPECT_EQ(v.At(5, 1 + 3 * 7 + 3), clLime);  // segment 1 at the bottom
  EXPECT_EQ(v.At(5, 1 + 2 * 7 + 3), clLime);
  EXPECT_EQ(v.At(5, 1 + 1 * 7 + 3), clBlack);
  // Fewer pixels than segments: only the background, no division by zero.
  Paper tiny(5, 5);
  DrawSegmentedBar(tiny.Canvas(), Rect(0, 0, 5, 5), false, false, 100, 10, clNavy, clLime);
  for (int x = 0; x < 5; ++x) EXPECT_EQ(tiny.At(x, 2), clNavy);
  DrawSegmentedBar(tiny.Canvas(), Rect(0, 0, 0, 5), false, false, 100, 10, clRed, clLime);
  EXPECT_EQ(tiny.At(0, 2), clNavy);
}

// The first and last column with a pixel other than the fill colour (the
// glyphs, smoothed at their edges).
std::pair<int, int> GlyphColumns(Paper& p, const TRect& r, TColor fill) {
  int lo = 1 << 30, hi = -1;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (p.At(x, y) != fill) lo = std::min(lo, x), hi = std::max(hi, x);
  return {lo, hi};
}

TEST(UiDrawing, PercentTextInvertsWhereTheBarCoversIt) {
  Paper p(240, 26);
  p.Canvas()->Font()->SetName("Arial");
  p.Canvas()->Font()->SetHeight(-20);
  // A rectangle that does not start at 0: the text is centred in it.
  TRect r = Rect(100, 2, 200, 22);
  DrawBarPercentText(p.Canvas(), r, orHorizontal, true, 50, clWhite, clNavy);
  // The bar fills the left half in its colour, the rest in the background.
  EXPECT_EQ(p.At(101, 3), clNavy);
  EXPECT_EQ(p.At(198, 3), clWhite);
  EXPECT_EQ(p.At(50, 3), clWhite);  // nothing outside
  // Background-coloured glyph pixels on the bar, bar-coloured ones beside.
  auto onBar = GlyphColumns(p, Rect(100, 2, 150, 22), clNavy);
  auto offBar = GlyphColumns(p, Rect(150, 2, 200, 22), clWhite);
  int whiteOnBar = 0, navyBeside = 0;
  for (int y = 2; y < 22; ++y)
    for (int x = 100; x < 200; ++x) {
      if (x < 150 && p.At(x, y) == clWhite) ++whiteOnBar;
      if (x >= 150 && p.At(x, y) == clNavy) ++navyBeside;
    }
  EXPECT_GT(whiteOnBar, 5);
  EXPECT_GT(navyBeside, 5);
  ASSERT_GE(onBar.second, 0);
  ASSERT_GE(offBar.second, 0);
  int middle = (onBar.first + offBar.second) / 2;
  EXPECT_NEAR(middle, 150, 3);
  // Without text only the bar.
  Paper q(100, 10);
  DrawBarPercentText(q.Canvas(), Rect(0, 0, 100, 10), orVertical, false, 30, clWhite, clNavy);
  EXPECT_EQ(q.At(50, 9), clNavy);
  EXPECT_EQ(q.At(50, 7), clNavy);
  EXPECT_EQ(q.At(50, 6), clWhite);
  Paper full(40, 10);
  DrawBarPercentText(full.Canvas(), Rect(0, 0, 40, 10), orHorizontal, false, 250, clWhite, clNavy);
  EXPECT_EQ(full.At(39, 9), clNavy);
}

TEST(UiDrawing, ArrowsAndTheDottedFocusFrame) {
  Paper p(20, 20);
  DrawComboArrow(p.Canvas(), Rect(0, 0, 20, 20), false, true, false);
  // Centre (10, 9) + 2: the tip at (10, 11), the base on row 7.
  EXPECT_EQ(p.At(10, 10), clBlack);
  EXPECT_EQ(p.At(10, 12), clWhite);
  EXPECT_EQ(p.Canvas()->Pen()->Style(), psSolid);  // restored
  Paper d(20, 20);
  DrawDirectionArrow(d.Canvas(), Rect(0, 0, 20, 20), false, false, false, dirUp);
  // Centre (10, 9) + 2 = (10, 11); the tip at y 6, the base on y 11.
  EXPECT_EQ(d.At(10, 8), Sys(clBtnShadow));
  EXPECT_EQ(d.At(10, 4), clWhite);
  Paper f(10, 10);
  f.Clear(RGB(200, 200, 200));
  TRect inner = DrawDottedFocusFrame(f.Canvas(), Rect(0, 0, 10, 10));
  EXPECT_EQ(inner, Rect(1, 1, 9, 9));
  EXPECT_EQ(f.At(0, 1), clBlack);
  EXPECT_EQ(f.At(0, 2), RGB(200, 200, 200));
  EXPECT_EQ(f.At(1, 0), clBlack);
  EXPECT_EQ(f.At(9, 3), clBlack);
  EXPECT_EQ(f.At(0, 0), RGB(200, 200, 200));
  EXPECT_EQ(RectCenteredIn(Rect(0, 0, 11, 10), 4, 4), Rect(3, 3, 7, 7));
}

TEST(UiFonts, RotatedFontTrueTypeAndLineHeight) {
  TFont f;
  f.SetName("Arial");
  f.SetHeight(-13);
  f.SetStyle(TFontStyles{fsBold});
  HFONT h = CreateRotatedFont(&f, 90);
  LOGFONT lf;
  ASSERT_TRUE(GetObject(h, &lf));
  EXPECT_EQ(lf.lfEscapement, 900);
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  DeleteObject(h);
  EXPECT_TRUE(FontIsTrueType(&f));
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, CachedFontHandle(LogFontOfFont(f)));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  EXPECT_EQ(FontLineHeight(&f), tm.tmHeight + 2);
  EXPECT_GT(tm.tmHeight, 10);
}

TEST(UiNames, StylesAndSidesByName) {
  for (int i = 0; i <= 10; ++i) {
    TFrameStyle s;
    ASSERT_TRUE(IdentToFrameStyle(FrameStyleToIdent(static_cast<TFrameStyle>(i)), s));
    EXPECT_EQ(static_cast<int>(s), i);
  }
  EXPECT_EQ(FrameStyleToIdent(fsFlatBold), "fsFlatBold");
  EXPECT_EQ(AllSides.ToMask(), 15u);
  EXPECT_EQ(SidesToString(TSides{sdLeft, sdBottom}), "[sdLeft,sdBottom]");
  EXPECT_EQ(StringToSides("[sdTop, sdRight]"), (TSides{sdTop, sdRight}));
  EXPECT_EQ(StringToSides("[]"), TSides{});
}

}  // namespace
