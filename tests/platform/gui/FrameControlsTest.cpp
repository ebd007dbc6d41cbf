// The classic 3-D edges and the standard control parts, pixel by pixel in
// system colours.

#include <gtest/gtest.h>

#include "platform/gui/Gdi.h"

namespace {

// Draws edges and control parts into an off-screen bitmap and compares single pixels with the
// system colour each should have. The fixture selects a 40 by 40 bitmap into a memory DC and
// paints it green, so a pixel that is still green was not drawn on. The two table-driven tests
// clear the bitmap before each row, draw one edge or part and read pixels back; expectations are
// stored as COLOR_* indices and turned into colours only when compared, so they follow the current
// system colours.
COLORREF Sys(int index) { return GetSysColor(index); }

// A fresh DC and bitmap are made for each test, so nothing drawn in one test shows in another.
// Drawing must stay within 0 to 39 in both directions to be readable.
class FrameControlsTest : public ::testing::Test {
protected:
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  // The checks for untouched pixels work only while no colour drawn at those places is this same
  // pure green.
  static constexpr COLORREF kPaper = 0x00FF00;  // green: untouched
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(40, 40);
    // A new memory DC holds only a one-pixel bitmap, so the real one must be selected before Clear
    // paints anything.
    SelectObject(dc, bmp);
    Clear();
  }
  // Also called between table rows, since pixels left from the row before could pass or fail the
  // next one wrongly.
  void Clear() {
    TRect all = Rect(0, 0, 40, 40);
    HBRUSH b = CreateSolidBrush(kPaper);
    FillRect(dc, &all, b);
    // FillRect takes the brush as an argument and never selects it into the DC, so it can be
    // deleted at once.
    DeleteObject(b);
  }
  void TearDown() override {
    // The DC goes first because GDI does not delete a bitmap that is still selected into one.
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
};

// One row of the edge table. The outer line is the first pixel in from the rectangle's border and
// the inner line the second; TL stands for the left and top sides, BR for the right and bottom
// ones.
struct EdgeCase {
  UINT edge;
  // Given without BF_ADJUST, which the loop adds to every row.
  UINT flags;
  // Colours at: top-left corner, top edge, the top-right corner, the
  // bottom-left corner, the second line's top, the second line's far corner.
  int outerTL, outerBR, innerTL, innerBR;
};

TEST_F(FrameControlsTest, EdgesDrawTwoLinesWithTheFarCornersInTheDarkColour) {
  // The rows show what the flags change: BF_SOFT swaps the outer and inner colours of the left and
  // top sides and leaves the others alone, while BF_FLAT and BF_MONO give each line one colour all
  // the way round.
  const EdgeCase cases[] = {
      {EDGE_RAISED, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_ETCHED, BF_RECT, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW},
      {EDGE_BUMP, BF_RECT, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_RAISED, BF_RECT | BF_SOFT, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT, COLOR_BTNSHADOW},
      {EDGE_SUNKEN, BF_RECT | BF_SOFT, COLOR_3DDKSHADOW, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW, COLOR_3DLIGHT},
      {EDGE_RAISED, BF_RECT | BF_FLAT, COLOR_BTNSHADOW, COLOR_BTNSHADOW, COLOR_BTNFACE, COLOR_BTNFACE},
      {EDGE_SUNKEN, BF_RECT | BF_MONO, COLOR_WINDOWFRAME, COLOR_WINDOWFRAME, COLOR_WINDOW, COLOR_WINDOW},
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "edge " << c.edge << " flags " << std::hex << c.flags);
    Clear();
    TRect r = Rect(2, 2, 22, 12);
    ASSERT_TRUE(DrawEdge(dc, &r, c.edge, c.flags | BF_ADJUST));
    // Two lines on each side take 2 pixels off: 2+2=4 for left and top, 22-2=20 and 12-2=10 for
    // right and bottom. Right and bottom are exclusive, so the last column drawn is 21 and the
    // last row 11.
    EXPECT_EQ(r, Rect(4, 4, 20, 10));
    EXPECT_EQ(At(2, 2), Sys(c.outerTL));
    EXPECT_EQ(At(10, 2), Sys(c.outerTL));
    EXPECT_EQ(At(2, 8), Sys(c.outerTL));
    // This pixel belongs to both the top and the right line, so it tells which of the two wins;
    // the same holds for the bottom-left corner and, one pixel in, for (20, 3).
    EXPECT_EQ(At(21, 2), Sys(c.outerBR));  // top-right corner
    EXPECT_EQ(At(2, 11), Sys(c.outerBR));  // bottom-left corner
    EXPECT_EQ(At(21, 11), Sys(c.outerBR));
    EXPECT_EQ(At(3, 3), Sys(c.innerTL));
    EXPECT_EQ(At(20, 3), Sys(c.innerBR));
    EXPECT_EQ(At(10, 10), Sys(c.innerBR));
    EXPECT_EQ(At(10, 6), kPaper);  // no BF_MIDDLE: inside untouched
    EXPECT_EQ(At(22, 2), kPaper);  // nothing outside
  }
}

TEST_F(FrameControlsTest, EdgesOnChosenSidesFillTheMiddleAndAdjustOnlyThoseSides) {
  TRect r = Rect(0, 0, 10, 10);
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_LEFT | BF_BOTTOM | BF_MIDDLE | BF_ADJUST);
  // A single inner line is 1 pixel wide, so left goes from 0 to 1 and bottom from 10 to 9; top and
  // right have no line and keep their values.
  EXPECT_EQ(r, Rect(1, 0, 10, 9));
  EXPECT_EQ(At(0, 0), Sys(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(0, 9), Sys(COLOR_BTNSHADOW));
  EXPECT_EQ(At(5, 0), Sys(COLOR_BTNFACE));  // no top line: filled
  EXPECT_EQ(At(9, 5), Sys(COLOR_BTNFACE));
  // Both kinds of one line at once draw no line.
  TRect q = Rect(20, 20, 30, 30);
  DrawEdge(dc, &q, BDR_RAISEDOUTER | BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  EXPECT_EQ(q, Rect(20, 20, 30, 30));
  EXPECT_EQ(At(20, 20), kPaper);
}

// One pixel check of one part. The part is drawn at the origin, so x and y are both bitmap and
// part coordinates.
struct PartCase {
  const char* name;
  UINT type, state;
  // A pixel and its colour (a COLOR_* index or -1 for untouched).
  int x, y, colour;
};

// Several rows probe the same pixel in different states, such as (4, 6) with and without the check
// mark. The arrow rows show shifts: pressed, the apex moves from (8, 6) to (9, 7); disabled, a
// light copy lies one pixel right and down, so the base's right end at (11, 9) shows light at (12,
// 10).
TEST_F(FrameControlsTest, FramePartsInTheirStates) {
  // Parts drawn in Rect(0, 0, 16, 16); the check box is at (1, 1)..(14, 14),
  // its mark 3 pixels in; the radio circle at (2, 2)..(14, 14).
  const PartCase cases[] = {
      {"push: raised, light outer line", DFC_BUTTON, DFCS_BUTTONPUSH, 0, 0, COLOR_BTNHIGHLIGHT},
      {"push: dark far corner", DFC_BUTTON, DFCS_BUTTONPUSH, 15, 0, COLOR_3DDKSHADOW},
      {"push: face inside", DFC_BUTTON, DFCS_BUTTONPUSH, 8, 8, COLOR_BTNFACE},
      {"push pressed: sunken", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, 0, 0, COLOR_3DDKSHADOW},
      {"push pressed: light far corner", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED, 15, 15, COLOR_BTNHIGHLIGHT},
      {"push flat", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_FLAT, 0, 0, COLOR_BTNSHADOW},
      {"push checked: pattern", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED, 3, 3, COLOR_BTNHIGHLIGHT},
      {"push checked: pattern", DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_CHECKED, 4, 3, COLOR_BTNFACE},
      {"check: sunken outer", DFC_BUTTON, DFCS_BUTTONCHECK, 1, 1, COLOR_BTNSHADOW},
      {"check: sunken inner", DFC_BUTTON, DFCS_BUTTONCHECK, 2, 2, COLOR_3DDKSHADOW},
      {"check: far corner", DFC_BUTTON, DFCS_BUTTONCHECK, 13, 13, COLOR_BTNHIGHLIGHT},
      {"check: window inside", DFC_BUTTON, DFCS_BUTTONCHECK, 4, 4, COLOR_WINDOW},
      {"check: no mark", DFC_BUTTON, DFCS_BUTTONCHECK, 4, 6, COLOR_WINDOW},
      {"checked: mark", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, 4, 6, COLOR_WINDOWTEXT},
      {"checked: mark tip", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, 10, 4, COLOR_WINDOWTEXT},
      {"checked: beside mark", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED, 4, 4, COLOR_WINDOW},
      {"checked disabled: grey mark on face", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, 4, 6, COLOR_BTNSHADOW},
      {"checked disabled: face", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE, 4, 4, COLOR_BTNFACE},
      {"indeterminate: grey mark", DFC_BUTTON, DFCS_BUTTON3STATE | DFCS_CHECKED, 4, 6, COLOR_BTNSHADOW},
      {"flat check: one dark line", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT, 1, 1, COLOR_BTNSHADOW},
      {"flat check: then window", DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT, 2, 2, COLOR_WINDOW},
      {"radio: outer ring top", DFC_BUTTON, DFCS_BUTTONRADIO, 7, 2, COLOR_BTNSHADOW},
      {"radio: outer ring bottom", DFC_BUTTON, DFCS_BUTTONRADIO, 7, 13, COLOR_BTNHIGHLIGHT},
      {"radio: inner ring top", DFC_BUTTON, DFCS_BUTTONRADIO, 7, 3, COLOR_3DDKSHADOW},
      {"radio: corner outside the circle", DFC_BUTTON, DFCS_BUTTONRADIO, 2, 2, -1},
      {"radio: no dot", DFC_BUTTON, DFCS_BUTTONRADIO, 7, 7, COLOR_WINDOW},
      {"radio checked: dot", DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED, 7, 7, COLOR_WINDOWTEXT},
      {"radio pushed: face", DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_PUSHED, 5, 5, COLOR_BTNFACE},
      {"arrow up: apex", DFC_SCROLL, DFCS_SCROLLUP, 8, 6, COLOR_BTNTEXT},
      {"arrow up: beside apex", DFC_SCROLL, DFCS_SCROLLUP, 7, 6, COLOR_BTNFACE},
      {"arrow up: base", DFC_SCROLL, DFCS_SCROLLUP, 5, 9, COLOR_BTNTEXT},
      {"arrow down: apex below", DFC_SCROLL, DFCS_SCROLLDOWN, 8, 10, COLOR_BTNTEXT},
      {"arrow down: base above", DFC_SCROLL, DFCS_SCROLLDOWN, 5, 7, COLOR_BTNTEXT},
      {"arrow left: apex", DFC_SCROLL, DFCS_SCROLLLEFT, 6, 8, COLOR_BTNTEXT},
      {"arrow left: base", DFC_SCROLL, DFCS_SCROLLLEFT, 9, 5, COLOR_BTNTEXT},
      {"arrow right: apex", DFC_SCROLL, DFCS_SCROLLRIGHT, 10, 8, COLOR_BTNTEXT},
      {"arrow: raised frame", DFC_SCROLL, DFCS_SCROLLRIGHT, 15, 15, COLOR_3DDKSHADOW},
      {"arrow pressed: flat shadow frame", DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED, 0, 0, COLOR_BTNSHADOW},
      {"arrow pressed: shadow far corner", DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED, 15, 15, COLOR_BTNSHADOW},
      {"arrow pressed: glyph one pixel on", DFC_SCROLL, DFCS_SCROLLUP | DFCS_PUSHED, 9, 7, COLOR_BTNTEXT},
      {"arrow disabled: etched shadow", DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE, 8, 6, COLOR_BTNSHADOW},
      {"arrow disabled: etched light", DFC_SCROLL, DFCS_SCROLLUP | DFCS_INACTIVE, 12, 10, COLOR_BTNHIGHLIGHT},
      {"combo button: down arrow", DFC_SCROLL, DFCS_SCROLLCOMBOBOX, 8, 10, COLOR_BTNTEXT},
  };
  for (const PartCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    TRect r = Rect(0, 0, 16, 16);
    // A part that is refused ends the whole test here, while a wrong pixel below is reported and
    // the remaining rows still run.
    ASSERT_TRUE(DrawFrameControl(dc, &r, c.type, c.state));
    // A colour of -1 cannot go through Sys, so it is mapped to the green paper first.
    EXPECT_EQ(At(c.x, c.y), c.colour < 0 ? kPaper : Sys(c.colour));
  }
}

// The rectangles lie apart because the bitmap is not cleared between the steps.
TEST_F(FrameControlsTest, AdjustRectAnswersTheInsideAndUnknownPartsDrawNothing) {
  TRect r = Rect(0, 0, 20, 10);
  DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT);
  // The push button's two edge lines come off each side: 0+2=2, 20-2=18 and 10-2=8.
  EXPECT_EQ(r, Rect(2, 2, 18, 8));
  TRect s = Rect(0, 20, 20, 30);
  EXPECT_FALSE(DrawFrameControl(dc, &s, DFC_SCROLL, 0x8));
  EXPECT_FALSE(DrawFrameControl(dc, &s, DFC_CAPTION, 0x0004));  // the help button is not drawn
  // Lies inside s, so it shows that neither refused call left a mark.
  EXPECT_EQ(At(5, 25), kPaper);
  // A box bigger than the rectangle is clipped by nothing: it stays centred.
  TRect small = Rect(30, 30, 36, 36);
  EXPECT_TRUE(DrawFrameControl(dc, &small, DFC_BUTTON, DFCS_BUTTONCHECK));
  EXPECT_EQ(At(33, 33), Sys(COLOR_WINDOW));
}

// These glyphs are checked against plain black and white, not system colours. The triangle is
// measured by counting black pixels per column, so its exact place in the box is left open.
TEST_F(FrameControlsTest, MenuArrowsAreBlackMasksOnWhite) {
  // A 13-pixel box: the triangle is 4 columns deep and 7 rows high at its base.
  for (UINT kind : {DFCS_MENUARROW, DFCS_MENUARROWRIGHT}) {
    Clear();
    TRect r = Rect(10, 10, 23, 23);
    ASSERT_TRUE(DrawFrameControl(dc, &r, DFC_MENU, kind));
    EXPECT_EQ(At(10, 10), 0xFFFFFFu);  // the box is white
    EXPECT_EQ(At(22, 22), 0xFFFFFFu);
    EXPECT_EQ(At(9, 9), kPaper);  // and nothing outside it
    // The column with 7 black pixels is taken as the base and the one with 1 as the tip; comparing
    // their x values gives the direction.
    int columns = 0, base = -1, tip = -1;
    for (int x = 10; x < 23; ++x) {
      int black = 0;
      for (int y = 10; y < 23; ++y) black += At(x, y) == 0 ? 1 : 0;
      if (black == 0) continue;
      ++columns;
      if (black == 7) base = x;
      if (black == 1) tip = x;
    }
    EXPECT_EQ(columns, 4);
    // DFCS_MENUARROW points right: its base is on the left.
    if (kind == DFCS_MENUARROW) EXPECT_LT(base, tip);
    else EXPECT_GT(base, tip);
  }
  TRect r = Rect(0, 0, 13, 13);
  EXPECT_FALSE(DrawFrameControl(dc, &r, DFC_MENU, 0x0001));  // marks it does not know
}

}  // namespace
