// Text of a font with an escapement: turned around its reference point by
// ExtTextOut and TextOut, laid out across a turned rectangle by DrawText.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gui/Gdi.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr int kSize = 160;

class RotatedText : public ::testing::Test {
protected:
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  std::vector<HFONT> fonts;
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(kSize, kSize);
    SelectObject(dc, bmp);
    Clear();
    SetTextColor(dc, kBlack);
    SetBkMode(dc, TRANSPARENT);
  }
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(bmp);
    for (HFONT f : fonts) DeleteObject(f);
  }
  void Clear() { PatBlt(dc, 0, 0, kSize, kSize, WHITENESS); }
  HFONT Font(int escapement) {
    LOGFONT lf;
    lf.lfHeight = -14;
    lf.lfEscapement = escapement;
    lf.lfOrientation = escapement;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
    fonts.push_back(CreateFontIndirect(&lf));
    return fonts.back();
  }
  // The ink (non-white pixels) as a mask, and its bounding box.
  std::vector<bool> Mask() {
    std::vector<bool> m(kSize * kSize);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) m[y * kSize + x] = GetPixel(dc, x, y) != kWhite;
    return m;
  }
  static TRect Box(const std::vector<bool>& m) {
    TRect b{kSize, kSize, 0, 0};
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        if (m[y * kSize + x]) {
          b.Left = std::min(b.Left, x);
          b.Top = std::min(b.Top, y);
          b.Right = std::max(b.Right, x + 1);
          b.Bottom = std::max(b.Bottom, y + 1);
        }
    return b;
  }
  // Draws upright at (ux, uy), then turned; answers how many ink pixels of
  // the upright text, turned by hand, are ink in the turned drawing too.
  double Agreement(const char* text, int escapement, TPoint ref, TPoint upright,
                   TPoint (*turn)(TPoint ref, int sx, int sy)) {
    Clear();
    SelectObject(dc, Font(0));
    TextOut(dc, upright.X, upright.Y, text, static_cast<int>(std::strlen(text)));
    std::vector<bool> up = Mask();
    Clear();
    SelectObject(dc, Font(escapement));
    TextOut(dc, ref.X, ref.Y, text, static_cast<int>(std::strlen(text)));
    std::vector<bool> turned = Mask();
    int ink = 0, same = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        if (!up[y * kSize + x]) continue;
        ++ink;
        TPoint d = turn(ref, x - upright.X, y - upright.Y);
        if (d.X >= 0 && d.Y >= 0 && d.X < kSize && d.Y < kSize && turned[d.Y * kSize + d.X]) ++same;
      }
    return ink ? double(same) / ink : 0;
  }
};

TEST_F(RotatedText, QuarterTurnsStandInTheCellTurnedAroundTheReferencePoint) {
  SelectObject(dc, Font(0));
  TSize size;
  GetTextExtentPoint32(dc, "Wide caption", 12, &size);
  // Escapement keeps the measures upright, as Windows does.
  SelectObject(dc, Font(900));
  TSize turned;
  GetTextExtentPoint32(dc, "Wide caption", 12, &turned);
  EXPECT_EQ(turned.cx, size.cx);
  EXPECT_EQ(turned.cy, size.cy);
  LOGFONT back;
  GetObject(GetCurrentFont(dc), &back);
  EXPECT_EQ(back.lfEscapement, 900);

  // 900 reads upwards from (20, 140): the cell is (20, 140 - w) .. (20 + h, 140).
  TextOut(dc, 20, 140, "Wide caption", 12);
  TRect ink = Box(Mask());
  EXPECT_GT(ink.Height(), 3 * ink.Width());
  EXPECT_GE(ink.Left, 20);
  EXPECT_LE(ink.Right, 20 + size.cy);
  EXPECT_GE(ink.Top, 140 - size.cx);
  EXPECT_LE(ink.Bottom, 140);

  // 2700 reads downwards from (120, 10): the cell is (120 - h, 10) .. (120, 10 + w).
  Clear();
  SelectObject(dc, Font(2700));
  TextOut(dc, 120, 10, "Wide caption", 12);
  ink = Box(Mask());
  EXPECT_GT(ink.Height(), 3 * ink.Width());
  EXPECT_GE(ink.Left, 120 - size.cy);
  EXPECT_LE(ink.Right, 120);
  EXPECT_GE(ink.Top, 10);
  EXPECT_LE(ink.Bottom, 10 + size.cx);
}

TEST_F(RotatedText, TurnedTextIsTheUprightTextTurned) {
  // 900: the upright pixel (sx, sy) from the reference lands on (x + sy, y - sx - 1);
  // 2700: on (x - sy - 1, y + sx). Reading upwards, the first letter is at the bottom.
  auto up = [](TPoint r, int sx, int sy) { return TPoint{r.X + sy, r.Y - sx - 1}; };
  auto down = [](TPoint r, int sx, int sy) { return TPoint{r.X - sy - 1, r.Y + sx}; };
  EXPECT_GT(Agreement("Wg.|", 900, {30, 100}, {10, 10}, up), 0.8);
  EXPECT_GT(Agreement("Wg.|", 2700, {100, 20}, {10, 10}, down), 0.8);
  // Turned the other way round, the text does not match: the test sees direction.
  EXPECT_LT(Agreement("Wg.|", 2700, {100, 20}, {10, 10}, up), 0.3);
}

TEST_F(RotatedText, OpaqueBackgroundAndClippingFollowTheTurn) {
  SelectObject(dc, Font(900));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, 0x00FF00);
  TSize size;
  GetTextExtentPoint32(dc, "Caption", 7, &size);
  TextOut(dc, 40, 120, "Caption", 7);
  // The whole turned cell is painted, nothing beside it.
  EXPECT_EQ(GetPixel(dc, 40, 120 - size.cx), 0x00FF00u);
  EXPECT_EQ(GetPixel(dc, 40 + size.cy - 1, 119), 0x00FF00u);
  EXPECT_EQ(GetPixel(dc, 39, 110), kWhite);
  EXPECT_EQ(GetPixel(dc, 40 + size.cy, 110), kWhite);
  EXPECT_EQ(GetPixel(dc, 45, 120), kWhite);
  EXPECT_EQ(GetPixel(dc, 45, 120 - size.cx - 1), kWhite);
  // The clip rectangle stays upright: only its part of the cell is painted.
  Clear();
  TRect clip = Rect(0, 100, kSize, 120);
  ExtTextOut(dc, 40, 120, ETO_CLIPPED, &clip, "Caption", 7, nullptr);
  TRect ink = Box(Mask());
  EXPECT_EQ(ink.Top, 100);
  EXPECT_EQ(ink.Bottom, 120);
  EXPECT_EQ(ink.Left, 40);
  EXPECT_EQ(ink.Right, 40 + size.cy);
}

TEST_F(RotatedText, AnyAngleTurnsAroundTheReferencePoint) {
  SelectObject(dc, Font(450));
  TextOut(dc, 20, 140, "Diagonal caption", 16);
  TRect ink = Box(Mask());
  // Up and to the right at 45 degrees: about as tall as wide; the cell
  // hangs below its baseline's start by less than a line.
  EXPECT_GE(ink.Left, 18);
  EXPECT_LE(ink.Bottom, 140 + 14);
  EXPECT_LT(ink.Top, 140 - 40);
  EXPECT_GT(ink.Width(), 50);
  EXPECT_LT(std::abs(ink.Width() - ink.Height()), 20);
  // The current position moves along the turned baseline.
  Clear();
  SetTextAlign(dc, TA_UPDATECP);
  MoveToEx(dc, 20, 140, nullptr);
  TSize size;
  GetTextExtentPoint32(dc, "Diagonal caption", 16, &size);
  TextOut(dc, 0, 0, "Diagonal caption", 16);
  TPoint pos;
  GetCurrentPositionEx(dc, &pos);
  int d = static_cast<int>(size.cx * 0.7071 + 0.5);
  EXPECT_NEAR(pos.X, 20 + d, 1);
  EXPECT_NEAR(pos.Y, 140 - d, 1);
}

TEST_F(RotatedText, DrawTextLaysLinesAcrossTheTurnedRectangle) {
  SelectObject(dc, Font(900));
  TSize size;
  GetTextExtentPoint32(dc, "Tab", 3, &size);
  // A tall rectangle: the line runs from its bottom upwards; DT_VCENTER
  // centres across its width, DT_CENTER along its height.
  TRect r = Rect(10, 10, 40, 150);
  TRect calc = r;
  DrawText(dc, "Tab", 3, &calc, DT_SINGLELINE | DT_CALCRECT);
  EXPECT_EQ(calc.Width(), size.cy);
  EXPECT_EQ(calc.Height(), size.cx);
  DrawText(dc, "Tab", 3, &r, DT_SINGLELINE);
  TRect ink = Box(Mask());
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Right, 10 + size.cy);
  EXPECT_LE(ink.Bottom, 150);
  EXPECT_GE(ink.Top, 150 - size.cx);
  Clear();
  DrawText(dc, "Tab", 3, &r, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  ink = Box(Mask());
  int midY = (ink.Top + ink.Bottom) / 2, midX = (ink.Left + ink.Right) / 2;
  EXPECT_NEAR(midY, 80, 3);
  EXPECT_NEAR(midX, 25, 4);
  // 2700: the line runs down from the top.
  Clear();
  SelectObject(dc, Font(2700));
  DrawText(dc, "Tab", 3, &r, DT_SINGLELINE);
  ink = Box(Mask());
  EXPECT_LE(ink.Right, 40);
  EXPECT_GE(ink.Left, 40 - size.cy);
  EXPECT_GE(ink.Top, 10);
  EXPECT_LE(ink.Bottom, 10 + size.cx);
  // The accelerator's underline is turned with the text: a column, not a row.
  Clear();
  DrawText(dc, "&Tab", 4, &r, DT_SINGLELINE);
  TRect under = Box(Mask());
  Clear();
  DrawText(dc, "Tab", 3, &r, DT_SINGLELINE);
  TRect plain = Box(Mask());
  EXPECT_LT(under.Left, plain.Left);  // below the glyphs is left of them, turned downwards
  EXPECT_LE(under.Height(), size.cx);
}

}  // namespace
