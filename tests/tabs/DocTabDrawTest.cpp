// The tab bar's drawing routines, pixel by pixel on a memory context.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "platform/gui/Gdi.h"
#include "tabs/DocTabDraw.h"

using namespace doctabs;

namespace {

// Paints with the drawing routines onto a 64 x 64 memory bitmap and compares single pixels with
// colours worked out by hand. The fixture builds a fresh surface for each test and frees it
// afterwards, and the tests count on it starting out white, so a white pixel means nothing was
// drawn there. Tests that draw several cases blank the surface with WHITENESS where old pixels
// would disturb the next check. Some draws are stacked on purpose, to show that a later state
// covers an earlier one. The glyph tests build a second memory context as the source image and
// release it themselves.
constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0x000000, kGrey = 0x808080, kSilver = 0xC0C0C0;

class Surface : public ::testing::Test {
protected:
  HDC dc = nullptr;
  HBITMAP bm = nullptr;
  // The bitmap the context came with; it has to be selected back before bm can be deleted.
  HBITMAP old = nullptr;
  void Make(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bm = CreateBitmap(w, h);
    old = SelectObject(dc, bm);
  }
  void SetUp() override { Make(64, 64); }
  void TearDown() override {
    // The order matters: GDI does not delete a bitmap that is still selected into a context.
    SelectObject(dc, old);
    DeleteObject(bm);
    DeleteDC(dc);
  }
  // Drops the top byte, so that results compare equal to the plain 24-bit constants above.
  COLORREF At(int x, int y) { return GetPixel(dc, x, y) & 0xFFFFFF; }
};

using DocTabDraw = Surface;

TEST_F(DocTabDraw, SixteenBandGradient) {
  // 32 pixels across: band k covers 2k and 2k + 1 once the next band is on.
  FillGradient(dc, RGB(0, 0, 0), RGB(160, 80, 32), 16, Rect(0, 0, 32, 10), gdHorizontal);
  for (int k = 0; k < 16; ++k) {
    // Each band adds a sixteenth of the colour difference: 160 / 16 = 10, 80 / 16 = 5, 32 / 16 =
    // 2. Band 3 is therefore (30, 15, 6) at x = 6 and 7, and band 15 stops at (150, 75, 30), one
    // step short of the end colour.
    COLORREF want = static_cast<COLORREF>(RGB(static_cast<Byte>(10 * k), static_cast<Byte>(5 * k),
                                              static_cast<Byte>(2 * k)));
    EXPECT_EQ(At(2 * k, 5), want) << "band " << k;
    EXPECT_EQ(At(2 * k + 1, 9), want) << "band " << k;
  }
  // The last band is round(32 / 16) + 1 long, one past the rectangle.
  EXPECT_EQ(At(32, 5), static_cast<COLORREF>(RGB(150, 75, 30)));
  EXPECT_EQ(At(33, 5), kWhite);
  EXPECT_EQ(At(5, 10), kWhite);
}

TEST_F(DocTabDraw, VerticalGradientRunsDown) {
  FillGradient(dc, clWhite, clBlack, 16, Rect(0, 0, 8, 48), gdVertical);
  EXPECT_EQ(At(4, 0), kWhite);
  // 48 rows in 16 bands make 3 rows each, so row 47 belongs to band 15: 255 - 239 = 16.
  EXPECT_EQ(At(4, 47), static_cast<COLORREF>(RGB(16, 16, 16)));  // 255 - round(15 * 255 / 16)
  EXPECT_EQ(At(8, 20), kWhite);
}

TEST_F(DocTabDraw, CloseBoxStates) {
  struct Case {
    TCloseBoxState state;
    COLORREF border, fill, cross;
  } cases[] = {
      {TCloseBoxState::Normal, kGrey, kWhite, kBlack},
      {TCloseBoxState::Hot, kBlack, kWhite, kGrey},
      {TCloseBoxState::Pressed, kBlack, kSilver, kBlack},
  };
  for (const Case& c : cases) {
    PatBlt(dc, 0, 0, 64, 64, WHITENESS);
    // The empty Glyph selects the drawn box; CloseGlyphReplacesTheBox covers the other branch.
    DrawCloseBox(dc, pTop, TPoint{10, 20}, c.state, Glyph{});
    // Box (12, 22) .. (24, 33), outline inside it.
    EXPECT_EQ(At(12, 22), c.border);
    EXPECT_EQ(At(23, 32), c.border);
    // Right and bottom are exclusive, so (23, 32) is the last outline pixel and this one stays
    // untouched.
    EXPECT_EQ(At(24, 33), kWhite);
    EXPECT_EQ(At(13, 23), c.fill);
    // The diagonals start at (x + 5, y + 9) and (x + 5, y + 5); line ends are left out.
    EXPECT_EQ(At(15, 29), c.cross);
    EXPECT_EQ(At(15, 25), c.cross);
    EXPECT_EQ(At(16, 29), c.cross);
    // Five steps up the diagonal from (16, 29): the line's end point, which keeps the fill colour.
    EXPECT_EQ(At(21, 24), c.fill);
  }
}

TEST_F(DocTabDraw, CloseBoxOnTheLeftSideGrowsUpwards) {
  // On the left side the box spans y - 13 to y - 2, here 27 to 38, where pTop uses y + 2 to y +
  // 13.
  DrawCloseBox(dc, pLeft, TPoint{10, 40}, TCloseBoxState::Normal, Glyph{});
  // Box (12, 27) .. (24, 38).
  EXPECT_EQ(At(12, 27), kGrey);
  EXPECT_EQ(At(23, 37), kGrey);
  EXPECT_EQ(At(15, 30), kBlack);  // (x + 5, y - 10)
  EXPECT_EQ(At(15, 34), kBlack);  // (x + 5, y - 6)
}

TEST_F(DocTabDraw, CloseGlyphReplacesTheBox) {
  HDC g = CreateCompatibleDC(nullptr);
  HBITMAP gb = CreateBitmap(16, 16);
  HBITMAP gold = SelectObject(g, gb);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  TRect all = Rect(0, 0, 16, 16);
  FillRect(g, &all, red);
  // With the glyph placed at the box corner (12, 22), source pixel (1, 1) lands on (13, 23), which
  // is checked below.
  SetPixel(g, 1, 1, RGB(0, 255, 0));  // the transparent colour
  DrawCloseBox(dc, pTop, TPoint{10, 20}, TCloseBoxState::Pressed,
               Glyph{g, 16, 16, static_cast<COLORREF>(RGB(0, 255, 0))});
  EXPECT_EQ(At(12, 22), static_cast<COLORREF>(RGB(255, 0, 0)));
  EXPECT_EQ(At(13, 23), kWhite);  // transparent pixel
  EXPECT_EQ(At(23, 32), static_cast<COLORREF>(RGB(255, 0, 0)));
  EXPECT_EQ(At(24, 32), kWhite);  // clipped to 12 x 11
  EXPECT_EQ(At(23, 33), kWhite);
  SelectObject(g, gold);
  DeleteObject(red);
  DeleteObject(gb);
  DeleteDC(g);
}

TEST_F(DocTabDraw, BarButtonCrossAndPressedFrame) {
  const int W = 64, H = 21;
  // Masked in the same way as At(), since the two are compared.
  COLORREF dk = static_cast<COLORREF>(GetSysColor(COLOR_3DDKSHADOW)) & 0xFFFFFF;
  // Cross cell (W - 14, 1) .. (W, 15): a = W - 12, b = 15.
  int a = W - 12;
  DrawBarButton(dc, pTop, W, H, false, false, clBtnFace, Glyph{}, Glyph{});
  EXPECT_EQ(At(a, 11), dk);       // (a, b - 4)
  EXPECT_EQ(At(a, 12), kWhite);   // only the bold cross reaches (a, b - 3)
  DrawBarButton(dc, pTop, W, H, false, true, clBtnFace, Glyph{}, Glyph{});
  EXPECT_EQ(At(a, 12), dk);
  // Clears the bold cross just drawn, so that the dark pixel at (a, 12) has to come from the
  // pressed drawing.
  PatBlt(dc, 0, 0, 64, 64, WHITENESS);
  DrawBarButton(dc, pTop, W, H, true, true, clBtnFace, Glyph{}, Glyph{});
  EXPECT_EQ(At(W - 15, 3), kBlack);   // sunken frame: black left and top
  EXPECT_EQ(At(W - 15, 14), kBlack);
  EXPECT_EQ(At(W - 15, 15), kWhite);
  EXPECT_EQ(At(W - 3, 15), kWhite);   // white bottom and right
  EXPECT_EQ(At(W - 3, 4), kWhite);
  EXPECT_EQ(At(a, 12), dk);           // pressed is always bold
  // Drawn normal again, the frame is wiped in the background colour.
  DrawBarButton(dc, pTop, W, H, false, true, clRed, Glyph{}, Glyph{});
  EXPECT_EQ(At(W - 15, 3), static_cast<COLORREF>(RGB(255, 0, 0)));
  EXPECT_EQ(At(W - 3, 15), static_cast<COLORREF>(RGB(255, 0, 0)));
}

TEST_F(DocTabDraw, ScrollerArrows) {
  struct Case {
    TScrollPosition pos;
    int side;
    // One probe pixel per feature: the arrow's edge, its inside, and a light and a dark side of
    // the pressed frame. The vertical rows are the horizontal ones with X and Y swapped, and side
    // 1 has its frame probes 11 pixels further along.
    TPoint outline, fill, sunkenWhite, sunkenBlack;
  } cases[] = {
      {spHorizontal, 0, {8, 2}, {7, 5}, {11, 5}, {1, 5}},
      {spHorizontal, 1, {16, 2}, {17, 5}, {22, 5}, {12, 5}},
      {spVertical, 0, {2, 8}, {5, 7}, {5, 11}, {5, 1}},
      {spVertical, 1, {2, 16}, {5, 17}, {5, 22}, {5, 12}},
  };
  for (const Case& c : cases) {
    PatBlt(dc, 0, 0, 64, 64, WHITENESS);
    DrawScrollerCell(dc, c.pos, c.side, false, false, clBlack);
    EXPECT_EQ(At(c.outline.X, c.outline.Y), kBlack);
    EXPECT_EQ(At(c.fill.X, c.fill.Y), kWhite) << "disabled arrows are outlines";
    // Drawn over the disabled arrow without blanking, so the inside has to turn from white to
    // black.
    DrawScrollerCell(dc, c.pos, c.side, true, false, clBlack);
    EXPECT_EQ(At(c.fill.X, c.fill.Y), kBlack);
    DrawScrollerCell(dc, c.pos, c.side, true, true, clBlack);
    EXPECT_EQ(At(c.sunkenWhite.X, c.sunkenWhite.Y), kWhite);
    EXPECT_EQ(At(c.sunkenBlack.X, c.sunkenBlack.Y), kBlack);
  }
}

TEST_F(DocTabDraw, ThreeSlicedBitmap) {
  // 10 x 4: columns 0-4 red, 5-6 green, 7-9 blue; the bottom-left pixel
  // gives the transparent colour.
  HDC g = CreateCompatibleDC(nullptr);
  HBITMAP gb = CreateBitmap(10, 4);
  HBITMAP gold = SelectObject(g, gb);
  for (int x = 0; x < 10; ++x)
    for (int y = 0; y < 4; ++y)
      SetPixel(g, x, y, x < 5 ? RGB(255, 0, 0) : x < 7 ? RGB(0, 255, 0) : RGB(0, 0, 255));
  SetPixel(g, 0, 3, RGB(255, 0, 255));
  // Drawn 30 wide at x = 2, the image covers 2 to 31. Its left half, columns 0-4, lands on 2 to 6
  // and its right half on 27 to 31, which leaves 20 pixels between them to be filled.
  DrawThreeSliced(dc, Glyph{g, 10, 4, static_cast<COLORREF>(RGB(255, 0, 255))}, 2, 1, 30, false);
  EXPECT_EQ(At(2, 1), static_cast<COLORREF>(RGB(255, 0, 0)));
  // Source pixel (0, 3) drawn at (2, 1) lands here.
  EXPECT_EQ(At(2, 4), kWhite);  // transparent
  EXPECT_EQ(At(6, 1), static_cast<COLORREF>(RGB(255, 0, 0)));
  for (int x = 7; x < 27; ++x) EXPECT_EQ(At(x, 2), static_cast<COLORREF>(RGB(0, 255, 0))) << x;
  // The second half: columns 5-9 of the bitmap.
  EXPECT_EQ(At(27, 2), static_cast<COLORREF>(RGB(0, 255, 0)));
  // 27 + 2 is source column 7, the first blue one.
  EXPECT_EQ(At(29, 2), static_cast<COLORREF>(RGB(0, 0, 255)));
  EXPECT_EQ(At(31, 2), static_cast<COLORREF>(RGB(0, 0, 255)));
  EXPECT_EQ(At(32, 2), kWhite);
  SelectObject(g, gold);
  DeleteObject(gb);
  DeleteDC(g);
}

TEST_F(DocTabDraw, QuarterTurnedCaptions) {
  LOGFONT lf;
  // A negative height asks for the character height rather than the cell height.
  lf.lfHeight = -12;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", "Tahoma");
  HFONT font = CreateFontIndirect(&lf);
  HFONT oldFont = SelectObject(dc, font);
  SetTextColor(dc, 0x000000);
  // Leaves the background unpainted, so that just the letters count as ink.
  SetBkMode(dc, TRANSPARENT);
  TSize size;
  GetTextExtentPoint32(dc, "Wide text", 9, &size);
  // The checks below tell turned text by its being taller than wide, which needs a caption that is
  // wider than tall when level.
  ASSERT_GT(size.cx, size.cy);
  // Finds the smallest rectangle around all non-white pixels. Right and bottom are one past the
  // last inked pixel, to match the exclusive cell edges they are compared with.
  auto inkBox = [&]() {
    TRect box{1000, 1000, -1, -1};
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        if (At(x, y) != kWhite) {
          box.Left = std::min(box.Left, x);
          box.Top = std::min(box.Top, y);
          box.Right = std::max(box.Right, x + 1);
          box.Bottom = std::max(box.Bottom, y + 1);
        }
    return box;
  };
  // Clockwise from (40, 4): the cell is (40 - h, 4) .. (40, 4 + w).
  QuarterTurnTextOut(dc, 40, 4, "Wide text", true);
  TRect ink = inkBox();
  EXPECT_GT(ink.Height(), ink.Width() * 2);
  // The size was measured on level text; a quarter turn swaps its sides, so cy bounds the ink
  // across and cx bounds it down.
  EXPECT_GE(ink.Left, 40 - size.cy);
  EXPECT_LE(ink.Right, 40);
  EXPECT_GE(ink.Top, 4);
  EXPECT_LE(ink.Bottom, 4 + size.cx);
  // Counter-clockwise from (10, 60): the cell is (10, 60 - w) .. (10 + h, 60).
  PatBlt(dc, 0, 0, 64, 64, WHITENESS);
  QuarterTurnTextOut(dc, 10, 60, "Wide text", false);
  ink = inkBox();
  EXPECT_GT(ink.Height(), ink.Width() * 2);
  EXPECT_GE(ink.Left, 10);
  EXPECT_LE(ink.Right, 10 + size.cy);
  EXPECT_GE(ink.Top, 60 - size.cx);
  EXPECT_LE(ink.Bottom, 60);
  // The font must leave the context before it is deleted.
  SelectObject(dc, oldFont);
  DeleteObject(font);
}

TEST(DocTabDrawGlyph, DerivedGreyPixel) {
  // The average is halved and raised by 128, so results lie between 128 and 255: white gives 127 +
  // 128 = 255 and stays white, while black becomes mid grey.
  EXPECT_EQ(GreyGlyphPixel(static_cast<COLORREF>(RGB(255, 255, 255))), 0xFFFFFFu);
  EXPECT_EQ(GreyGlyphPixel(0), static_cast<COLORREF>(RGB(128, 128, 128)));
  // (10 + 20 + 31) / 3 = 20.33 -> 20, div 2 = 10, + 128.
  EXPECT_EQ(GreyGlyphPixel(static_cast<COLORREF>(RGB(10, 20, 31))), static_cast<COLORREF>(RGB(138, 138, 138)));
}

}  // namespace
