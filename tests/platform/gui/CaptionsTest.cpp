// A caption's close button and a whole caption drawn by the layer, and the
// comparison of UTF-16 text in the user's locale.

#include <gtest/gtest.h>

#include "platform/gui/Gdi.h"
#include "platform/gui/WideCompare.h"
#include "platform/gui/Windows.h"

namespace {

// Drawing goes to an off-screen bitmap filled with one colour that the tests do not draw with, so
// a pixel still in that colour was not touched.
class CaptionsTest : public ::testing::Test {
protected:
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  static constexpr COLORREF kPaper = 0x00FF00;
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(60, 40);
    SelectObject(dc, bmp);
    TRect all = Rect(0, 0, 60, 40);
    HBRUSH b = CreateSolidBrush(kPaper);
    FillRect(dc, &all, b);
    DeleteObject(b);
  }
  // The DC goes first, because GDI does not delete a bitmap that is still selected into a DC.
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
  // Right and bottom are exclusive, as in GDI rectangles: Rect(2, 2, 12, 10) covers 10 by 8
  // pixels.
  int Count(const TRect& r, COLORREF c) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(x, y) == c;
    return n;
  }
};

TEST_F(CaptionsTest, CloseButtonIsARaisedButtonWithACross) {
  TRect r = Rect(0, 0, 14, 12);
  ASSERT_TRUE(DrawFrameControl(dc, &r, DFC_CAPTION, DFCS_CAPTIONCLOSE));
  // A raised edge is light at the top left and dark at the bottom right. The last pixel of a 14 by
  // 12 rectangle is (13, 11).
  EXPECT_EQ(At(0, 0), static_cast<COLORREF>(GetSysColor(COLOR_BTNHIGHLIGHT)));
  EXPECT_EQ(At(13, 11), static_cast<COLORREF>(GetSysColor(COLOR_3DDKSHADOW)));
  const COLORREF text = GetSysColor(COLOR_BTNTEXT);
  // The cross: both diagonals meet in the middle, the corners of the face
  // stay clear.
  const int ink = Count(Rect(2, 2, 12, 10), text);
  EXPECT_GE(ink, 10);
  EXPECT_EQ(At(2, 2), static_cast<COLORREF>(GetSysColor(COLOR_BTNFACE)));
  // Pressed: the cross one pixel on, the edge sunken.
  TRect p = Rect(20, 0, 34, 12);
  ASSERT_TRUE(DrawFrameControl(dc, &p, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_PUSHED));
  EXPECT_EQ(At(33, 11), static_cast<COLORREF>(GetSysColor(COLOR_BTNHIGHLIGHT)));
  // Each scan finds the leftmost column holding text colour, the second one relative to the
  // button's left edge at 20. A pressed button without a cross stays at -1, which cannot equal
  // firstInk + 1.
  int firstInk = -1, firstPressed = -1;
  for (int x = 0; x < 14 && firstInk < 0; ++x)
    for (int y = 0; y < 12; ++y)
      if (At(x, y) == text) firstInk = x;
  for (int x = 20; x < 34 && firstPressed < 0; ++x)
    for (int y = 0; y < 12; ++y)
      if (At(x, y) == text) firstPressed = x - 20;
  EXPECT_EQ(firstPressed, firstInk + 1);
  // Other caption buttons are not drawn.
  TRect m = Rect(40, 0, 54, 12);
  EXPECT_FALSE(DrawFrameControl(dc, &m, DFC_CAPTION, 0x0001));
}

TEST_F(CaptionsTest, CaptionColoursAndGradient) {
  // System colours are shared by the whole process, so they are saved here and put back at the
  // end.
  const TColor saved[4] = {GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_GRADIENTACTIVECAPTION),
                           GetSysColor(COLOR_INACTIVECAPTION), GetSysColor(COLOR_GRADIENTINACTIVECAPTION)};
  SetSysColor(COLOR_ACTIVECAPTION, RGB(0, 0, 200));
  SetSysColor(COLOR_GRADIENTACTIVECAPTION, RGB(200, 0, 0));
  SetSysColor(COLOR_INACTIVECAPTION, RGB(90, 90, 90));
  // A width of 51 gives 50 steps from column 0 to column 50, so column 25 is the exact middle: 200
  // * 25 / 50 = 100 for both red and blue.
  const TRect r = Rect(0, 0, 51, 10);
  ASSERT_TRUE(DrawCaption(nullptr, dc, &r, DC_ACTIVE | DC_SMALLCAP | DC_GRADIENT));
  EXPECT_EQ(At(0, 5), RGB(0, 0, 200));
  EXPECT_EQ(At(50, 5), RGB(200, 0, 0));
  EXPECT_EQ(At(25, 5), RGB(100, 0, 100));
  EXPECT_EQ(At(51, 5), kPaper);
  const TRect q = Rect(0, 20, 50, 30);
  // Without DC_ACTIVE and DC_GRADIENT the caption is filled with the plain inactive colour. Row 30
  // is the exclusive bottom and stays paper.
  ASSERT_TRUE(DrawCaption(nullptr, dc, &q, DC_SMALLCAP));
  EXPECT_EQ(At(30, 25), RGB(90, 90, 90));
  EXPECT_EQ(At(30, 30), kPaper);
  SetSysColor(COLOR_ACTIVECAPTION, saved[0]);
  SetSysColor(COLOR_GRADIENTACTIVECAPTION, saved[1]);
  SetSysColor(COLOR_INACTIVECAPTION, saved[2]);
  SetSysColor(COLOR_GRADIENTINACTIVECAPTION, saved[3]);
}

// WideCompareText ignores case, beyond ASCII too, while WideCompareStr does not. A hyphen counts
// as a difference, and so does a missing last character.
TEST(WideCompareTest, CaseRulesOfTheLocale) {
  EXPECT_EQ(WideCompareText(u"abc", u"ABC"), 0);
  EXPECT_EQ(WideCompareText(u"Привет", u"пРИВЕТ"), 0);
  EXPECT_LT(WideCompareText(u"abc", u"abd"), 0);
  EXPECT_GT(WideCompareText(u"b", u"A"), 0);
  EXPECT_NE(WideCompareText(u"ab", u"a-b"), 0);
  EXPECT_NE(WideCompareStr(u"abc", u"ABC"), 0);
  EXPECT_EQ(WideCompareStr(u"abc", u"abc"), 0);
  EXPECT_NE(WideCompareText(u"abc", u"ab"), 0);
}

}  // namespace
