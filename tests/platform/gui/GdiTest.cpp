// Drawing with the Windows pixel rules, text at explicit positions, clipping,
// block transfers, font mapping, TCanvas and TBitmap.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <algorithm>
#include <bitset>
#include <filesystem>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/MonoBitmap.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/detail/Layer.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;
constexpr COLORREF kBlue = 0xFF0000;

class GdiTest : public ::testing::Test {
protected:
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(100, 60);
    SelectObject(dc, bmp);
  }
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  COLORREF At(int x, int y) { return GetPixel(dc, x, y); }
  int Count(TRect r, COLORREF c) {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(x, y) == c;
    return n;
  }
  // Columns that hold any non-background pixel in rows top..bottom.
  std::vector<int> InkColumns(int top, int bottom, COLORREF bg = kWhite) {
    std::vector<int> cols;
    for (int x = 0; x < 100; ++x)
      for (int y = top; y < bottom; ++y)
        if (At(x, y) != bg) {
          cols.push_back(x);
          break;
        }
    return cols;
  }
  HFONT Font(const char* face, int height, int weight = FW_NORMAL, bool italic = false, Byte pitch = 0) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfPitchAndFamily = pitch;
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
  }
};

TEST_F(GdiTest, LinesLeaveOutTheirEndPoint) {
  SelectObject(dc, GetStockPen(BLACK_PEN));
  struct {
    int x0, y0, x1, y1, pixels;
    TPoint end;
  } cases[] = {
      {10, 10, 20, 10, 10, {20, 10}},  // horizontal
      {10, 20, 10, 5, 15, {10, 5}},    // vertical, upwards
      {30, 30, 40, 40, 10, {40, 40}},  // diagonal
      {60, 10, 60, 10, 0, {60, 10}},   // empty
  };
  for (auto& c : cases) {
    HBRUSH w = GetStockBrush(WHITE_BRUSH);
    TRect all = Rect(0, 0, 100, 60);
    FillRect(dc, &all, w);
    MoveToEx(dc, c.x0, c.y0, nullptr);
    LineTo(dc, c.x1, c.y1);
    EXPECT_EQ(Count(all, kBlack), c.pixels) << c.x0 << "," << c.y0;
    EXPECT_EQ(At(c.end.X, c.end.Y), kWhite);
    if (c.pixels) {
      EXPECT_EQ(At(c.x0, c.y0), kBlack);
    }
    TPoint p;
    GetCurrentPositionEx(dc, &p);
    EXPECT_EQ(p, Point(c.x1, c.y1));
  }
}

// Pixels set between the lines of a drawing (as glyphs are drawn) land where
// and as they would alone: in their own colour whatever the mix mode of the
// pen, moved by the viewport, never outside the clip.
TEST_F(GdiTest, PixelsSetBetweenLinesKeepTheirColourPlaceAndClip) {
  HBRUSH w = GetStockBrush(WHITE_BRUSH);
  TRect all = Rect(0, 0, 100, 60);
  FillRect(dc, &all, w);
  SelectObject(dc, GetStockPen(BLACK_PEN));
  IntersectClipRect(dc, 0, 0, 50, 60);
  SetROP2(dc, R2_NOTXORPEN);
  SetViewportOrgEx(dc, 5, 0, nullptr);
  MoveToEx(dc, 0, 10, nullptr);
  LineTo(dc, 20, 10);  // black on white either way: image columns 5..24
  EXPECT_EQ(SetPixel(dc, 2, 10, kRed), kRed);
  EXPECT_EQ(SetPixel(dc, 30, 20, kBlue), kBlue);
  EXPECT_EQ(SetPixel(dc, 46, 20, kRed), CLR_INVALID);  // image column 51: clipped
  MoveToEx(dc, 0, 30, nullptr);
  LineTo(dc, 10, 30);
  EXPECT_EQ(SetPixel(dc, 3, 30, kRed), kRed);  // on the line just drawn
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SelectClipRgn(dc, nullptr);
  struct {
    int x, y;
    COLORREF colour;
  } cases[] = {
      {7, 10, kRed}, {6, 10, kBlack}, {35, 20, kBlue}, {51, 20, kWhite},
      {8, 30, kRed}, {7, 30, kBlack}, {15, 30, kWhite},
  };
  for (auto& c : cases) EXPECT_EQ(At(c.x, c.y), c.colour) << c.x << "," << c.y;
  EXPECT_EQ(Count(all, kBlack), 20 - 1 + 10 - 1);
}

// A dotted or dashed line drawn through a clip of several pieces keeps its
// pattern in step along the whole line: each piece shows the pixels the
// line has there when drawn whole.
TEST_F(GdiTest, PatternedLinesThroughAClipOfSeveralPiecesKeepTheirPattern) {
  struct Line {
    int x0, y0, x1, y1;
  } lines[] = {
      {3, 20, 97, 20},  // rightwards
      {97, 31, 2, 31},  // leftwards
      {50, 2, 50, 58},  // downwards
      {61, 57, 61, 1},  // upwards
  };
  // Pieces across both directions, one of a single pixel.
  HRGN pieces = CreateRectRgn(0, 0, 17, 17);
  for (const TRect& r : {Rect(23, 23, 41, 41), Rect(44, 44, 45, 45), Rect(70, 5, 100, 12), Rect(70, 12, 100, 60),
                         Rect(0, 47, 55, 52)}) {
    HRGN more = CreateRectRgnIndirect(&r);
    CombineRgn(pieces, pieces, more, RGN_OR);
    DeleteObject(more);
  }
  TRect all = Rect(0, 0, 100, 60);
  auto pixels = [&] {
    std::vector<COLORREF> px;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) px.push_back(At(x, y));
    return px;
  };
  for (int style : {PS_DOT, PS_DASH, PS_DASHDOT, PS_DASHDOTDOT}) {
    HPEN pen = CreatePen(style, 1, kBlack);
    SelectObject(dc, pen);
    for (const Line& l : lines) {
      SCOPED_TRACE(testing::Message() << "style " << style << " from " << l.x0 << "," << l.y0);
      FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
      MoveToEx(dc, l.x0, l.y0, nullptr);
      LineTo(dc, l.x1, l.y1);
      const std::vector<COLORREF> whole = pixels();
      EXPECT_EQ(whole[static_cast<std::size_t>(l.y0 * 100 + l.x0)], kBlack);  // a dash at its start
      const int length = std::abs(l.x1 - l.x0) + std::abs(l.y1 - l.y0);
      const auto inked = std::count(whole.begin(), whole.end(), kBlack);
      EXPECT_GT(inked, length / 4);
      EXPECT_LT(inked, length);
      FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
      const int saved = SaveDC(dc);
      ExtSelectClipRgn(dc, pieces, RGN_AND);
      MoveToEx(dc, l.x0, l.y0, nullptr);
      LineTo(dc, l.x1, l.y1);
      RestoreDC(dc, saved);
      const std::vector<COLORREF> through = pixels();
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) {
          const std::size_t i = static_cast<std::size_t>(y * 100 + x);
          const COLORREF expected = PtInRegion(pieces, x, y) ? whole[i] : kWhite;
          ASSERT_EQ(through[i], expected) << "at " << x << "," << y;
        }
    }
    SelectObject(dc, GetStockPen(BLACK_PEN));
    DeleteObject(pen);
  }
  DeleteObject(pieces);
}

// Text drawn through a narrow clip has, inside it, the pixels of the same
// text drawn whole, and nothing outside it: glyphs whose cells lie outside
// the clip may still reach into it (italic overhangs, glyphs wider than the
// cells they are placed in, large faces).
TEST_F(GdiTest, TextThroughANarrowClipHasThePixelsOfTheWholeTextThere) {
  struct Case {
    const char* face;
    int height;
    int weight;
    bool italic;
    int cell;  // 0: the font's own advances
  } cases[] = {
      {"Courier New", -13, FW_NORMAL, false, 0},
      {"Courier New", -13, FW_BOLD, true, 0},
      {"Times New Roman", -30, FW_NORMAL, true, 0},
      {"Arial", -40, FW_BOLD, true, 0},
      {"Arial", -24, FW_NORMAL, false, 5},  // glyphs twice as wide as their cells
  };
  const char text[] = "fjW|@Qg_M$ff";
  const int count = static_cast<int>(std::strlen(text));
  TRect all = Rect(0, 0, 100, 60);
  for (const Case& c : cases) {
    HFONT f = Font(c.face, c.height, c.weight, c.italic);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kBlack);
    const std::vector<int> cells(static_cast<std::size_t>(count), c.cell);
    auto draw = [&](const TRect* clip) {
      FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
      const int saved = SaveDC(dc);
      if (clip) IntersectClipRect(dc, clip->Left, clip->Top, clip->Right, clip->Bottom);
      ExtTextOut(dc, 4, 8, 0, nullptr, text, count, c.cell ? cells.data() : nullptr);
      RestoreDC(dc, saved);
    };
    draw(nullptr);
    std::vector<COLORREF> whole;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) whole.push_back(At(x, y));
    ASSERT_LT(std::count(whole.begin(), whole.end(), kWhite), 100 * 60);
    // Columns two pixels wide across the text, and rows one pixel high.
    std::vector<TRect> clips;
    for (int x = 0; x + 2 <= 100; x += 3) clips.push_back(Rect(x, 0, x + 2, 60));
    for (int y = 0; y < 60; y += 4) clips.push_back(Rect(0, y, 100, y + 1));
    for (const TRect& clip : clips) {
      SCOPED_TRACE(testing::Message() << c.face << " " << c.height << (c.italic ? " italic" : "") << " clip "
                                      << clip.Left << "," << clip.Top << "," << clip.Right << "," << clip.Bottom);
      draw(&clip);
      EXPECT_EQ(Count(all, kWhite) - Count(clip, kWhite), 100 * 60 - clip.Width() * clip.Height());
      int differing = 0;
      for (int y = clip.Top; y < clip.Bottom; ++y)
        for (int x = clip.Left; x < clip.Right; ++x) differing += At(x, y) != whole[static_cast<std::size_t>(y * 100 + x)];
      EXPECT_EQ(differing, 0);
    }
    SelectObject(dc, GetStockFont(SYSTEM_FONT));
    DeleteObject(f);
  }
}

TEST_F(GdiTest, FillsAndRectanglesStopShortOfRightAndBottom) {
  HBRUSH red = CreateSolidBrush(kRed);
  TRect r = Rect(10, 10, 20, 15);
  FillRect(dc, &r, red);
  EXPECT_EQ(Count(Rect(0, 0, 100, 60), kRed), 50);
  EXPECT_EQ(At(19, 14), kRed);
  EXPECT_EQ(At(20, 14), kWhite);
  EXPECT_EQ(At(19, 15), kWhite);
  // Rectangle: the outline covers the same box, the inside is the brush.
  SelectObject(dc, red);
  SelectObject(dc, GetStockPen(BLACK_PEN));
  Rectangle(dc, 30, 10, 40, 20);
  EXPECT_EQ(At(30, 10), kBlack);
  EXPECT_EQ(At(39, 19), kBlack);
  EXPECT_EQ(At(40, 19), kWhite);
  EXPECT_EQ(At(35, 15), kRed);
  EXPECT_EQ(Count(Rect(30, 10, 40, 20), kBlack), 36);
  // Without a pen the fill is one pixel smaller still.
  SelectObject(dc, GetStockPen(NULL_PEN));
  Rectangle(dc, 50, 10, 60, 20);
  EXPECT_EQ(Count(Rect(45, 5, 65, 25), kRed), 81);
  EXPECT_EQ(At(59, 15), kWhite);
  SelectObject(dc, GetStockBrush(WHITE_BRUSH));
  DeleteObject(red);
}

// A pattern fill of many rows, copied and inverted, keeps its pattern in
// every row from the first to the last and nothing outside.
TEST(GdiPatterns, TallPatternFillsKeepThePatternInEveryRow) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(24, 400);
  SelectObject(dc, bmp);
  PatBlt(dc, 0, 0, 24, 400, WHITENESS);
  const Word rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(mono);
  DeleteObject(mono);
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlue);
  const TRect r = Rect(2, 3, 21, 397);
  FillRect(dc, &r, brush);
  auto expected = [&](int x, int y) -> COLORREF {
    if (!PtInRect(r, TPoint{x, y})) return kWhite;
    return ((rows[y % 8] >> (15 - x % 8)) & 1) ? kBlue : kRed;
  };
  int wrong = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 24; ++x) wrong += GetPixel(dc, x, y) != expected(x, y);
  EXPECT_EQ(wrong, 0);
  // Inverted twice through the pattern: as it was.
  SelectObject(dc, brush);
  PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), PATINVERT);
  EXPECT_NE(GetPixel(dc, 3, 300), expected(3, 300));
  PatBlt(dc, r.Left, r.Top, r.Width(), r.Height(), PATINVERT);
  wrong = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 24; ++x) wrong += GetPixel(dc, x, y) != expected(x, y);
  EXPECT_EQ(wrong, 0);
  SelectObject(dc, GetStockBrush(WHITE_BRUSH));
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(brush);
}

TEST_F(GdiTest, XorAndInversionUndoThemselves) {
  HBRUSH red = CreateSolidBrush(kRed);
  TRect r = Rect(0, 0, 50, 30);
  FillRect(dc, &r, red);
  TRect f = Rect(10, 10, 30, 20);
  DrawFocusRect(dc, &f);
  int changed = 100 * 60 - Count(Rect(0, 0, 100, 60), kRed) - (100 * 60 - 50 * 30);
  EXPECT_GT(changed, 20);  // every other pixel of the frame
  DrawFocusRect(dc, &f);
  EXPECT_EQ(Count(r, kRed), 50 * 30);
  PatBlt(dc, 0, 0, 10, 10, DSTINVERT);
  EXPECT_EQ(At(5, 5), COLORREF(0xFFFF00));
  PatBlt(dc, 0, 0, 10, 10, DSTINVERT);
  EXPECT_EQ(At(5, 5), kRed);
  SetROP2(dc, R2_XORPEN);
  HPEN pen = CreatePen(PS_SOLID, 1, kWhite);
  SelectObject(dc, pen);
  MoveToEx(dc, 0, 25, nullptr);
  LineTo(dc, 40, 25);
  EXPECT_EQ(At(5, 25), COLORREF(0xFFFF00));
  MoveToEx(dc, 0, 25, nullptr);
  LineTo(dc, 40, 25);
  EXPECT_EQ(At(5, 25), kRed);
  SelectObject(dc, GetStockPen(BLACK_PEN));
  DeleteObject(pen);
  DeleteObject(red);
}

TEST_F(GdiTest, ClipRegionsLimitDrawingAndSaveDCRestoresThem) {
  HBRUSH red = CreateSolidBrush(kRed);
  TRect all = Rect(0, 0, 100, 60);
  int saved = SaveDC(dc);
  EXPECT_EQ(IntersectClipRect(dc, 10, 10, 30, 30), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(dc, 15, 15, 20, 20), COMPLEXREGION);
  TRect box;
  GetClipBox(dc, &box);
  EXPECT_EQ(box, Rect(10, 10, 30, 30));
  FillRect(dc, &all, red);
  EXPECT_EQ(Count(all, kRed), 400 - 25);
  EXPECT_EQ(At(17, 17), kWhite);
  RestoreDC(dc, saved);
  GetClipBox(dc, &box);
  EXPECT_EQ(box, all);
  HRGN a = CreateRectRgn(50, 0, 60, 10);
  HRGN b = CreateRectRgn(55, 5, 70, 20);
  HRGN u = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(u, a, b, RGN_OR), COMPLEXREGION);
  SelectClipRgn(dc, u);
  FillRect(dc, &all, red);
  EXPECT_EQ(Count(Rect(40, 0, 100, 60), kRed), 100 + 225 - 25);
  SelectClipRgn(dc, nullptr);
  for (HRGN r : {a, b, u}) DeleteObject(r);
  DeleteObject(red);
}

TEST_F(GdiTest, BlockTransfersCopyMirrorAndCombine) {
  HDC src = CreateCompatibleDC(nullptr);
  HBITMAP sb = CreateBitmap(10, 10);
  SelectObject(src, sb);
  HBRUSH red = CreateSolidBrush(kRed);
  TRect left = Rect(0, 0, 3, 10);
  FillRect(src, &left, red);  // red stripe on the left
  BitBlt(dc, 20, 20, 10, 10, src, 0, 0, SRCCOPY);
  EXPECT_EQ(At(20, 25), kRed);
  EXPECT_EQ(At(23, 25), kWhite);
  // A negative width mirrors: the stripe lands on the right.
  StretchBlt(dc, 59, 20, -10, 10, src, 0, 0, 10, 10, SRCCOPY);
  EXPECT_EQ(At(59, 25), kRed);
  EXPECT_EQ(At(57, 25), kRed);
  EXPECT_EQ(At(56, 25), kWhite);
  EXPECT_EQ(At(50, 25), kWhite);
  // Stretching doubles the stripe.
  StretchBlt(dc, 70, 0, 20, 20, src, 0, 0, 10, 10, SRCCOPY);
  EXPECT_EQ(Count(Rect(70, 0, 90, 20), kRed), 6 * 20);
  // SRCINVERT twice restores.
  BitBlt(dc, 20, 20, 10, 10, src, 0, 0, SRCINVERT);
  EXPECT_EQ(At(20, 25), kBlack);
  EXPECT_EQ(At(25, 25), kBlack);  // white xor white
  BitBlt(dc, 20, 20, 10, 10, src, 0, 0, SRCINVERT);
  EXPECT_EQ(At(20, 25), kRed);
  // Copying within one image (overlapping) takes the pixels before the copy.
  BitBlt(dc, 21, 20, 10, 10, dc, 20, 20, SRCCOPY);
  EXPECT_EQ(Count(Rect(20, 25, 31, 26), kRed), 4);
  // Transparent copy leaves out the key colour.
  TRect all = Rect(0, 0, 100, 60);
  HBRUSH blue = CreateSolidBrush(kBlue);
  FillRect(dc, &all, blue);
  TransparentBlt(dc, 0, 0, 10, 10, src, 0, 0, 10, 10, kWhite);
  EXPECT_EQ(At(1, 1), kRed);
  EXPECT_EQ(At(5, 5), kBlue);
  DeleteDC(src);
  DeleteObject(sb);
  DeleteObject(red);
  DeleteObject(blue);
}

// Copies within one image and mirrored copies put each source pixel where
// it belongs, whether the pixels are taken straight from the source or
// copied first (overlap, clipping, a source reaching past its image).
TEST_F(GdiTest, UnscaledTransfersPlaceEveryPixel) {
  auto colour = [](int i, int j) { return static_cast<COLORREF>(RGB(i * 40 + 5, j * 60 + 3, 200 - i - j)); };
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 6; ++i) SetPixel(dc, i, j, colour(i, j));
  HDC other = CreateCompatibleDC(nullptr);
  HBITMAP ob = CreateBitmap(20, 20);
  SelectObject(other, ob);
  struct Case {
    const char* what;
    HDC to;
    int x, y, w, h, sw, sh;
    // where pixel (i, j) of the block lands
    int ax, bx, ay, by;  // x = ax + bx * i, y = ay + by * j
  } cases[] = {
      {"same image, apart", dc, 10, 0, 6, 4, 6, 4, 10, 1, 0, 1},
      {"same image, mirrored across", dc, 29, 0, -6, 4, 6, 4, 29, -1, 0, 1},
      {"same image, mirrored down", dc, 40, 13, 6, -4, 6, 4, 40, 1, 13, -1},
      {"same image, mirrored by the source", dc, 50, 20, 6, 4, -6, -4, 55, -1, 23, -1},
      {"other image, plain", other, 2, 3, 6, 4, 6, 4, 2, 1, 3, 1},
      {"other image, mirrored both ways", other, 19, 19, -6, -4, 6, 4, 19, -1, 19, -1},
  };
  for (const auto& c : cases) {
    if (c.sw < 0) StretchBlt(c.to, c.x, c.y, c.w, c.h, dc, 5, 3, c.sw, c.sh, SRCCOPY);
    else StretchBlt(c.to, c.x, c.y, c.w, c.h, dc, 0, 0, c.sw, c.sh, SRCCOPY);
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 6; ++i)
        ASSERT_EQ(GetPixel(c.to, c.ax + c.bx * i, c.ay + c.by * j), colour(i, j)) << c.what << " " << i << "," << j;
  }
  // Overlapping within one image: the pixels before the copy, mirrored.
  StretchBlt(dc, 7, 30, -6, 4, dc, 0, 0, 6, 4, SRCCOPY);  // a copy to work on, away from the rest
  StretchBlt(dc, 2, 30, 6, 4, dc, 2, 30, 6, 4, SRCCOPY);
  StretchBlt(dc, 9, 30, -6, 4, dc, 2, 30, 6, 4, SRCCOPY);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetPixel(dc, 4 + i, 31), colour(i, 1)) << i;
  // Clipping keeps a mirrored copy inside the clip.
  TRect clear = Rect(0, 40, 100, 60);
  HBRUSH white = CreateSolidBrush(kWhite);
  FillRect(dc, &clear, white);
  IntersectClipRect(dc, 0, 40, 63, 60);
  StretchBlt(dc, 65, 40, -6, 4, dc, 0, 0, 6, 4, SRCCOPY);
  SelectClipRgn(dc, nullptr);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetPixel(dc, 65 - i, 41), 65 - i < 63 ? colour(i, 1) : kWhite) << i;
  // A source reaching past its image gives black there.
  BitBlt(other, 0, 0, 4, 4, dc, 98, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(other, 1, 1), kWhite);
  EXPECT_EQ(GetPixel(other, 2, 1), kBlack);
  DeleteDC(other);
  DeleteObject(ob);
  DeleteObject(white);
}

TEST_F(GdiTest, WindowsFaceNamesMapToInstalledFontsWithTheirMetrics) {
  EXPECT_EQ(MappedFontFace("Courier New"), "Liberation Mono");
  EXPECT_EQ(MappedFontFace("ARIAL"), "Liberation Sans");
  EXPECT_EQ(MappedFontFace("Times New Roman"), "Liberation Serif");
  EXPECT_EQ(MappedFontFace("Tahoma"), "Liberation Sans");
  TEXTMETRIC tm;
  HFONT mono = Font("Courier New", -13);
  SelectObject(dc, mono);
  GetTextMetrics(dc, &tm);
  EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
  EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);  // the bit means variable pitch
  EXPECT_GE(tm.tmHeight, 14);
  EXPECT_LE(tm.tmHeight, 17);
  EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
  int mono8 = tm.tmAveCharWidth;
  EXPECT_EQ(mono8, 8);
  HFONT sans = Font("Arial", -13);
  SelectObject(dc, sans);
  GetTextMetrics(dc, &tm);
  EXPECT_LT(tm.tmAveCharWidth, tm.tmMaxCharWidth);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_FIXED_PITCH);
  // Asking a proportional face for a fixed pitch gives a fixed-pitch font.
  HFONT forced = Font("Arial", -13, FW_NORMAL, false, FIXED_PITCH);
  SelectObject(dc, forced);
  GetTextMetrics(dc, &tm);
  EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
  // A positive height is the cell height.
  HFONT cell = Font("Courier New", 20);
  SelectObject(dc, cell);
  GetTextMetrics(dc, &tm);
  EXPECT_NEAR(tm.tmHeight, 20, 1);
  // A, B and C widths add up to the advance.
  ABC abc;
  int w;
  SelectObject(dc, mono);
  ASSERT_TRUE(GetCharABCWidths(dc, 'M', 'M', &abc));
  GetCharWidth32(dc, 'M', 'M', &w);
  EXPECT_EQ(abc.abcA + static_cast<int>(abc.abcB) + abc.abcC, w);
  SelectObject(dc, GetStockFont(SYSTEM_FONT));
  for (HFONT f : {mono, sans, forced, cell}) EXPECT_TRUE(DeleteObject(f));
}

TEST_F(GdiTest, TheScreenContextMeasuresFonts) {
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  HFONT mono = Font("Courier New", -13);
  SelectObject(screen, mono);
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(screen, &tm));
  EXPECT_EQ(tm.tmAveCharWidth, 8);
  TSize s;
  GetTextExtentPoint32(screen, "abc", 3, &s);
  EXPECT_EQ(s.cx, 24);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_TRUE(DeleteObject(mono));  // no longer selected anywhere
}

// A byte the font has no glyph for (a control character, the one byte the
// code page leaves undefined) is drawn as the font's empty box, and takes
// that box's room: not the width of a glyph some other font has for it.
TEST_F(GdiTest, ACharacterTheFontLacksMeasuresAsTheBoxItIsDrawnWith) {
  for (const char* face : {"Courier New", "Arial"}) {
    for (int weight : {FW_NORMAL, FW_BOLD}) {
      SCOPED_TRACE(std::string(face) + (weight == FW_BOLD ? " bold" : ""));
      HFONT f = Font(face, -13, weight);
      SelectObject(dc, f);
      int control = 0, undefined = 0, letter = 0;
      ASSERT_TRUE(GetCharWidth32(dc, 0x01, 0x01, &control));
      ASSERT_TRUE(GetCharWidth32(dc, 0x98, 0x98, &undefined));
      ASSERT_TRUE(GetCharWidth32(dc, 'M', 'M', &letter));
      EXPECT_GT(control, 0);
      EXPECT_EQ(undefined, control);
      ABC boxes[2];
      ASSERT_TRUE(GetCharABCWidths(dc, 0x01, 0x01, &boxes[0]));
      ASSERT_TRUE(GetCharABCWidths(dc, 0x98, 0x98, &boxes[1]));
      EXPECT_EQ(boxes[1].abcA, boxes[0].abcA);
      EXPECT_EQ(boxes[1].abcB, boxes[0].abcB);
      EXPECT_EQ(boxes[1].abcC, boxes[0].abcC);
      TSize s;
      GetTextExtentPoint32(dc, "M\x98M", 3, &s);
      EXPECT_EQ(s.cx, 2 * letter + control);
      SelectObject(dc, GetStockFont(SYSTEM_FONT));
      EXPECT_TRUE(DeleteObject(f));
    }
  }
}

TEST_F(GdiTest, ExtTextOutPlacesEachGlyphAtItsSpacingAndKeepsStylesInTheirCells) {
  HFONT plain = Font("Courier New", -13);
  HFONT bold = Font("Courier New", -13, FW_BOLD);
  SelectObject(dc, plain);
  SetBkMode(dc, TRANSPARENT);
  int dx[3] = {20, 20, 20};
  ExtTextOut(dc, 0, 0, 0, nullptr, "lll", 3, dx);
  auto cols = InkColumns(0, 20);
  ASSERT_FALSE(cols.empty());
  // Three clusters starting 20 pixels apart.
  std::vector<int> starts{cols[0]};
  for (size_t i = 1; i < cols.size(); ++i)
    if (cols[i] > cols[i - 1] + 1) starts.push_back(cols[i]);
  ASSERT_EQ(starts.size(), 3u);
  EXPECT_EQ(starts[1] - starts[0], 20);
  EXPECT_EQ(starts[2] - starts[1], 20);
  // A bold run on a grid of the plain cell: no ink beyond the run.
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  int cw = tm.tmAveCharWidth;
  SelectObject(dc, bold);
  std::vector<int> grid(8, cw);
  ExtTextOut(dc, 0, 30, 0, nullptr, "MWMWMWMW", 8, grid.data());
  auto ink = InkColumns(30, 50);
  ASSERT_FALSE(ink.empty());
  EXPECT_GE(ink.front(), 0);
  EXPECT_LT(ink.back(), 8 * cw);
  // Every cell holds ink.
  for (int c = 0; c < 8; ++c) {
    bool any = false;
    for (int x : ink) any |= x >= c * cw && x < (c + 1) * cw;
    EXPECT_TRUE(any) << c;
  }
  // Each style on the plain cell: every inner cell looks exactly like the
  // others, so each glyph starts at its cell and none drifts (italic
  // overhang falls the same way into every next cell).
  HFONT italic = Font("Courier New", -13, FW_NORMAL, true);
  HFONT boldItalic = Font("Courier New", -13, FW_BOLD, true);
  for (HFONT f : {plain, bold, italic, boldItalic}) {
    TRect all = Rect(0, 0, 100, 60);
    FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
    SelectObject(dc, f);
    ExtTextOut(dc, 0, 10, 0, nullptr, "MMMMMMMMMM", 10, std::vector<int>(10, cw).data());
    auto cellPixels = [&](int c) {
      std::vector<COLORREF> v;
      for (int y = 0; y < 40; ++y)
        for (int x = c * cw; x < (c + 1) * cw; ++x) v.push_back(At(x, y));
      return v;
    };
    auto ref = cellPixels(1);
    EXPECT_NE(std::count(ref.begin(), ref.end(), kWhite), static_cast<long>(ref.size()));
    for (int c = 2; c < 9; ++c) EXPECT_EQ(cellPixels(c), ref) << "cell " << c;
  }
  SelectObject(dc, GetStockFont(SYSTEM_FONT));
  for (HFONT f : {plain, bold, italic, boldItalic}) DeleteObject(f);
}

// An underline runs under its own run, a strike-out through it: from the
// run's first cell to its last, wherever the run starts, whether its cells
// are given or the font's, clipped to its rectangle, moved by the
// viewport. Blanks carry no ink of their own: every pixel drawn is a line.
TEST_F(GdiTest, UnderlinesAndStrikeOutsRunTheLengthOfTheirOwnRun) {
  struct Case {
    const char* how;
    bool underline, strikeOut, cells, clipped;
    int origin;  // the viewport's x
  };
  const Case cases[] = {
      {"underlined", true, false, false, false, 0},
      {"underlined, in given cells", true, false, true, false, 0},
      {"underlined, clipped", true, false, true, true, 0},
      {"underlined, viewport moved", true, false, false, false, 7},
      {"struck out", false, true, false, false, 0},
      {"struck out, in given cells", false, true, true, false, 0},
      {"both", true, true, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    TRect all = Rect(0, 0, 100, 60);
    FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
    LOGFONT lf;
    lf.lfHeight = -17;
    lf.lfUnderline = c.underline;
    lf.lfStrikeOut = c.strikeOut;
    std::strncpy(lf.lfFaceName, "Courier New", LF_FACESIZE - 1);
    HFONT f = CreateFontIndirect(&lf);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetViewportOrgEx(dc, c.origin, 0, nullptr);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const int x = 30, y = 12;
    const int cells[4] = {9, 9, 9, 9};
    const int width = c.cells ? 36 : 4 * tm.tmAveCharWidth;
    // Clipped, the rectangle cuts off the run's last 5 pixels.
    const TRect r = Rect(0, 0, x + width - 5, 60);
    ExtTextOut(dc, x, y, c.clipped ? UINT{ETO_CLIPPED} : 0u, c.clipped ? &r : nullptr, "    ", 4, c.cells ? cells : nullptr);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    const int left = x + c.origin, right = left + width - (c.clipped ? 5 : 0);
    std::vector<int> expected;
    for (int i = left; i < right; ++i) expected.push_back(i);
    EXPECT_EQ(InkColumns(0, 60), expected);
    // Underlines below the baseline, strike-outs above it, inside the cell.
    const int baseline = y + tm.tmAscent;
    int above = 0, below = 0, outside = 0;
    for (int row = 0; row < 60; ++row) {
      const bool inked = At(left + 1, row) != kWhite;
      if (!inked) continue;
      // Each inked row runs the whole length.
      EXPECT_EQ(Count(Rect(left, row, right, row + 1), kWhite), 0) << "row " << row;
      if (row < y || row >= y + tm.tmHeight) ++outside;
      else if (row < baseline) ++above;
      else ++below;
    }
    EXPECT_EQ(above > 0, c.strikeOut);
    EXPECT_EQ(below > 0, c.underline);
    EXPECT_EQ(outside, 0);
    SelectObject(dc, GetStockFont(SYSTEM_FONT));
    DeleteObject(f);
  }
}

TEST_F(GdiTest, OpaqueAndClippedTextRectangles) {
  HFONT mono = Font("Courier New", -13);
  SelectObject(dc, mono);
  SetBkColor(dc, kBlue);
  SetTextColor(dc, kWhite);
  TRect r = Rect(10, 10, 40, 30);
  ExtTextOut(dc, 12, 12, ETO_OPAQUE | ETO_CLIPPED, &r, "MMMMMMMMMM", 10, nullptr);
  EXPECT_EQ(At(10, 10), kBlue);
  EXPECT_EQ(At(39, 29), kBlue);
  EXPECT_EQ(At(40, 15), kWhite);  // nothing past the rectangle
  EXPECT_EQ(Count(Rect(40, 0, 100, 60), kWhite), 60 * 60);
  EXPECT_GT(r.Width() * r.Height() - Count(r, kBlue), 10);  // glyphs inside
  // Opaque background mode fills the text's cells without a rectangle.
  SetBkMode(dc, OPAQUE);
  TextOut(dc, 50, 40, "ab", 2);
  TSize s;
  GetTextExtentPoint32(dc, "ab", 2, &s);
  EXPECT_EQ(s.cx, 16);
  EXPECT_EQ(At(50, 40), kBlue);
  EXPECT_EQ(At(50 + s.cx, 40), kWhite);
  SelectObject(dc, GetStockFont(SYSTEM_FONT));
  DeleteObject(mono);
}

// Text clipped to its rectangle has the pixels of the same text drawn
// through a clip region of that rectangle: glyphs cut at any edge, glyphs
// whose ink stays inside (up to the rectangle's edges), and styles whose
// ink reaches past their cells.
TEST_F(GdiTest, ClippedTextHasThePixelsOfTextDrawnThroughTheSameClipRegion) {
  struct Case {
    int weight;
    bool italic;
    TRect clip;
  };
  const Case cases[] = {
      {FW_NORMAL, false, Rect(0, 0, 100, 60)},   // all inside
      {FW_NORMAL, false, Rect(13, 14, 57, 25)},  // cut at every side
      {FW_BOLD, false, Rect(10, 10, 42, 30)},    // cut at the right, in a glyph
      {FW_NORMAL, true, Rect(10, 10, 50, 30)},   // the italic overhang cut
      {FW_BOLD, true, Rect(10, 10, 90, 30)},     // inside but for the overhang
      {FW_NORMAL, false, Rect(10, 19, 90, 21)},  // a band through the middle
      {FW_NORMAL, false, Rect(12, 0, 84, 60)},   // the run's cells exactly
      {FW_NORMAL, false, Rect(68, 0, 76, 60)},   // the cell of "M" exactly
      {FW_BOLD, false, Rect(20, 0, 36, 60)},     // two cells exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.weight << (c.italic ? " italic " : " ") << c.clip.Left << ","
                                    << c.clip.Top << "," << c.clip.Right << "," << c.clip.Bottom);
    HFONT f = Font("Courier New", -13, c.weight, c.italic);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kBlack);
    const std::vector<int> cells(9, 8);
    auto draw = [&](bool throughRegion) {
      TRect all = Rect(0, 0, 100, 60);
      FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
      if (throughRegion) {
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, c.clip.Left, c.clip.Top, c.clip.Right, c.clip.Bottom);
        ExtTextOut(dc, 12, 12, 0, nullptr, "Wjg|@Q_M$", 9, cells.data());
        RestoreDC(dc, saved);
      } else {
        ExtTextOut(dc, 12, 12, ETO_CLIPPED, &c.clip, "Wjg|@Q_M$", 9, cells.data());
      }
      std::vector<COLORREF> px;
      for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 100; ++x) px.push_back(At(x, y));
      return px;
    };
    const std::vector<COLORREF> clipped = draw(false);
    EXPECT_EQ(clipped, draw(true));
    EXPECT_LT(std::count(clipped.begin(), clipped.end(), kWhite), 100 * 60);  // something drawn
    SelectObject(dc, GetStockFont(SYSTEM_FONT));
    DeleteObject(f);
  }
}

TEST(CanvasTest, CanvasDrawsWithItsFontBrushAndPenData) {
  TBitmap b;
  b.SetSize(60, 40);
  TCanvas* c = b.Canvas();
  c->Brush()->SetColor(clHighlight);
  c->FillRect(Rect(0, 0, 60, 40));
  EXPECT_EQ(c->Pixels(5, 5), ColorToRGB(clHighlight));
  c->Pen()->SetColor(clRed);
  c->MoveTo(0, 0);
  c->LineTo(10, 0);
  EXPECT_EQ(c->Pixels(9, 0), clRed);
  EXPECT_EQ(c->Pixels(10, 0), ColorToRGB(clHighlight));
  c->Font()->SetName("Courier New");
  c->Font()->SetSize(10);
  c->Font()->SetColor(clWhite);
  EXPECT_EQ(c->TextWidth("abcd"), 32);
  c->TextOut(2, 10, "xy");
  EXPECT_EQ(c->PenPos(), Point(2 + 16, 10));
  c->Brush()->SetStyle(bsClear);
  c->Rectangle(20, 20, 30, 30);
  EXPECT_EQ(c->Pixels(25, 25), ColorToRGB(clHighlight));  // a clear brush leaves the inside
  EXPECT_EQ(c->Pixels(20, 25), clRed);
}

TEST(CanvasTest, BitmapsKeepPixelsOnResizeAndDrawTransparently) {
  TBitmap src;
  src.SetSize(4, 4);
  src.Canvas()->Brush()->SetColor(clLime);
  src.Canvas()->FillRect(Rect(0, 0, 4, 4));
  src.Canvas()->SetPixels(1, 1, clRed);
  src.SetSize(6, 6);
  EXPECT_EQ(src.Canvas()->Pixels(1, 1), clRed);
  EXPECT_EQ(src.Canvas()->Pixels(5, 5), clWhite);
  src.SetSize(4, 4);
  src.SetTransparent(true);
  EXPECT_EQ(src.TransparentColor(), clLime);  // the bottom-left pixel
  TBitmap dst;
  dst.SetSize(10, 10);
  dst.Canvas()->Brush()->SetColor(clBlue);
  dst.Canvas()->FillRect(Rect(0, 0, 10, 10));
  dst.Canvas()->Draw(2, 2, &src);
  EXPECT_EQ(dst.Canvas()->Pixels(3, 3), clRed);
  EXPECT_EQ(dst.Canvas()->Pixels(2, 2), clBlue);
  // A BMP file round trip keeps every pixel.
  auto dir = std::filesystem::temp_directory_path() / ("vellumar_bmp_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  AnsiString name = (dir / "b.bmp").string();
  dst.SaveToFile(name);
  TBitmap back;
  back.LoadFromFile(name);
  ASSERT_EQ(back.Width(), 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(back.Canvas()->Pixels(x, y), dst.Canvas()->Pixels(x, y));
  std::filesystem::remove_all(dir);
}

TEST(CanvasTest, ABrokenBitmapFileIsRefused) {
  auto dir = std::filesystem::temp_directory_path() / ("vellumar_badbmp_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  AnsiString name = (dir / "bad.bmp").string();
  {
    TFileStream f(name, fmCreate);
    std::string s = "BM";
    s.resize(60, '\x7f');  // a huge width and height with no pixels
    f.WriteString(s);
    f.Commit();
  }
  TBitmap b;
  EXPECT_THROW(b.LoadFromFile(name), EInvalidOperation);
  std::filesystem::remove_all(dir);
}

}  // namespace

TEST_F(GdiTest, FontsMadeAlikeMeasureAlikeAndEveryVariantApart) {
  struct Variant {
    const char* face;
    int height, weight;
    bool italic, underline, strikeOut;
    Byte pitch;
  };
  const Variant variants[] = {
      {"Courier New", -13, FW_NORMAL, false, false, false, 0}, {"Courier New", -13, FW_BOLD, false, false, false, 0},
      {"Courier New", -13, FW_NORMAL, true, false, false, 0},  {"Courier New", -13, FW_NORMAL, false, true, false, 0},
      {"Courier New", -13, FW_NORMAL, false, false, true, 0},  {"Courier New", -20, FW_NORMAL, false, false, false, 0},
      {"Arial", -13, FW_NORMAL, false, false, false, 0},       {"Arial", -13, FW_NORMAL, false, false, false, FIXED_PITCH},
      {"MS Sans Serif", -13, FW_NORMAL, false, false, false, 0},
  };
  struct Measured {
    TEXTMETRIC tm;
    int widths[4];
  };
  auto measure = [&](const Variant& v) {
    LOGFONT lf;
    lf.lfHeight = v.height;
    lf.lfWeight = v.weight;
    lf.lfItalic = v.italic;
    lf.lfUnderline = v.underline;
    lf.lfStrikeOut = v.strikeOut;
    lf.lfPitchAndFamily = v.pitch;
    std::strncpy(lf.lfFaceName, v.face, LF_FACESIZE - 1);
    HFONT f = CreateFontIndirect(&lf);
    HFONT old = SelectObject(dc, f);
    Measured m;
    GetTextMetrics(dc, &m.tm);
    const char chars[4] = {'i', 'W', '\xC6', ' '};  // and a Cyrillic letter
    for (int k = 0; k < 4; ++k) GetCharWidth32(dc, static_cast<Byte>(chars[k]), static_cast<Byte>(chars[k]), &m.widths[k]);
    SelectObject(dc, old);
    DeleteObject(f);
    return m;
  };
  std::vector<Measured> first;
  for (const Variant& v : variants) first.push_back(measure(v));
  // Each variant reports what it is, not what a font measured before it was.
  EXPECT_EQ(first[1].tm.tmWeight, FW_BOLD);
  EXPECT_EQ(first[0].tm.tmWeight, FW_NORMAL);
  EXPECT_TRUE(first[2].tm.tmItalic && !first[0].tm.tmItalic);
  EXPECT_TRUE(first[3].tm.tmUnderlined && !first[0].tm.tmUnderlined);
  EXPECT_TRUE(first[4].tm.tmStruckOut && !first[0].tm.tmStruckOut);
  EXPECT_GT(first[5].tm.tmHeight, first[0].tm.tmHeight);
  EXPECT_GT(first[5].widths[1], first[0].widths[1]);
  EXPECT_NE(first[6].widths[0], first[6].widths[1]) << "Arial is proportional";
  EXPECT_EQ(first[7].tm.tmAveCharWidth, first[7].tm.tmMaxCharWidth) << "Arial made fixed";
  EXPECT_FALSE(first[8].tm.tmPitchAndFamily & TMPF_TRUETYPE) << "a bitmap face says so";
  EXPECT_TRUE(first[6].tm.tmPitchAndFamily & TMPF_TRUETYPE);
  // Made again, in the other order, each measures as it did.
  for (int i = static_cast<int>(std::size(variants)) - 1; i >= 0; --i) {
    const Measured again = measure(variants[i]);
    const Measured& was = first[static_cast<std::size_t>(i)];
    auto fields = [](const TEXTMETRIC& t) {
      return std::vector<long>{t.tmHeight,      t.tmAscent,     t.tmDescent,   t.tmInternalLeading, t.tmAveCharWidth,
                               t.tmMaxCharWidth, t.tmWeight,     t.tmItalic,    t.tmUnderlined,      t.tmStruckOut,
                               t.tmPitchAndFamily};
    };
    EXPECT_EQ(fields(again.tm), fields(was.tm)) << i;
    EXPECT_TRUE(std::equal(std::begin(again.widths), std::end(again.widths), std::begin(was.widths))) << i;
  }
}

// A font measures a character when it is first asked about it, and the
// widths of its metrics (which every character decides) when its metrics
// are read in full: a start draws its captions without measuring every
// character of every font. Read without the widths, the metrics measure
// nothing more and say all else GetTextMetrics says.
TEST_F(GdiTest, AFontMeasuresTheCharactersAskedForAndEveryOneForItsWidths) {
  // Each font's measuring starts here, whatever this program measured
  // before (a test before, or this one in an earlier round); one height a
  // case, as faces drawn by one font share its measuring.
  guitest::FreshFontMeasures fresh;
  struct Case {
    const char* face;
    int height, weight;
    Byte pitch;
  };
  const int h = -40;
  const Case cases[] = {{"Courier New", h, FW_NORMAL, 0},
                        {"Courier New", h, FW_BOLD, 0},
                        {"Arial", h, FW_NORMAL, 0},
                        {"Arial", h - 1, FW_NORMAL, FIXED_PITCH},
                        {"MS Sans Serif", h - 2, FW_NORMAL, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.face) + (c.weight == FW_BOLD ? " bold" : "") + (c.pitch ? " fixed" : ""));
    HFONT f = Font(c.face, c.height, c.weight, false, c.pitch);
    SelectObject(dc, f);
    TSize text;
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Wi\xE6", 3, &text));  // and a Cyrillic letter
    TEXTMETRIC part;
    ASSERT_TRUE(GetTextMetricsExceptWidths(dc, &part));
    std::bitset<256> asked;
    for (Byte b : {Byte('W'), Byte('i'), Byte(0xE6)}) asked.set(b);
    EXPECT_EQ(f->measures->known, asked);
    const int average = layer::AverageCharWidth(f);

    TEXTMETRIC full;
    ASSERT_TRUE(GetTextMetrics(dc, &full));
    EXPECT_TRUE(f->measures->known.all());
    EXPECT_EQ(average, full.tmAveCharWidth);
    EXPECT_GT(full.tmMaxCharWidth, 0);
    EXPECT_EQ(part.tmAveCharWidth, 0);
    EXPECT_EQ(part.tmMaxCharWidth, 0);
    EXPECT_EQ(part.tmPitchAndFamily, full.tmPitchAndFamily & ~TMPF_FIXED_PITCH);
    auto rest = [](const TEXTMETRIC& t) {
      return std::vector<long>{t.tmHeight,  t.tmAscent, t.tmDescent,    t.tmInternalLeading, t.tmExternalLeading,
                               t.tmWeight,  t.tmItalic, t.tmUnderlined, t.tmStruckOut,       t.tmCharSet};
    };
    EXPECT_EQ(rest(part), rest(full));
    int widths[3];
    ASSERT_TRUE(GetCharWidth32(dc, 'W', 'W', &widths[0]));
    ASSERT_TRUE(GetCharWidth32(dc, 'i', 'i', &widths[1]));
    ASSERT_TRUE(GetCharWidth32(dc, 0xE6, 0xE6, &widths[2]));
    EXPECT_EQ(text.cx, widths[0] + widths[1] + widths[2]);
    EXPECT_EQ(text.cy, full.tmHeight);
    SelectObject(dc, GetStockFont(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(f));
  }
}

// Characters are measured by their glyphs in the font that draws them; the
// widths and overhangs are what Qt gives for the character itself, Latin
// and Cyrillic alike (a character Qt measures in a font of its script).
TEST_F(GdiTest, CharacterWidthsAreTheFontsOwnForEveryScript) {
  struct Case {
    const char* face;
    int height, weight;
    bool italic;
  };
  const Case cases[] = {{"Arial", -13, FW_NORMAL, false},
                        {"Courier New", -15, FW_BOLD, true},
                        {"MS Sans Serif", -11, FW_NORMAL, false},
                        {"Times New Roman", -21, FW_NORMAL, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    HFONT f = Font(c.face, c.height, c.weight, c.italic);
    SelectObject(dc, f);
    ABC abc[224];
    ASSERT_TRUE(GetCharABCWidths(dc, 0x20, 0xFF, abc));
    const QFontMetrics qt(layer::QtFont(f));
    int compared = 0;
    for (int b = 0x20; b <= 0xFF; ++b) {
      if (f->glyph[static_cast<std::size_t>(b)] == 0) continue;  // measured as the font's empty box
      const QChar ch(static_cast<char16_t>(cp1251::ToUnicode(static_cast<unsigned char>(b))));
      const int adv = qt.horizontalAdvance(ch);
      int a = qt.leftBearing(ch), cc = qt.rightBearing(ch);
      if (adv - a - cc <= 0) a = cc = 0;
      SCOPED_TRACE(b);
      EXPECT_EQ(abc[b - 0x20].abcA + static_cast<int>(abc[b - 0x20].abcB) + abc[b - 0x20].abcC, adv);
      EXPECT_EQ(abc[b - 0x20].abcA, a);
      EXPECT_EQ(abc[b - 0x20].abcC, cc);
      ++compared;
    }
    EXPECT_GT(compared, 150);  // Cyrillic letters among them
    SelectObject(dc, GetStockFont(SYSTEM_FONT));
    EXPECT_TRUE(DeleteObject(f));
  }
}

// Text clipped by the context draws the same pixels before the font's
// widths are measured as after: glyphs outside the clip are left out by a
// reach that is never shorter than the measured one.
TEST_F(GdiTest, ClippedTextDrawsTheSameBeforeAndAfterTheWidthsAreMeasured) {
  HFONT f = Font("Arial", -29, FW_BOLD, true);
  auto draw = [&] {
    SelectObject(dc, GetStockBrush(WHITE_BRUSH));
    PatBlt(dc, 0, 0, 100, 60, PATCOPY);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, 12, 0, 31, 60);
    SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 0, 5, "fWfjf", 5);
    RestoreDC(dc, saved);
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 100; ++x) pixels.push_back(At(x, y));
    return pixels;
  };
  const std::vector<COLORREF> before = draw();
  EXPECT_FALSE(f->widthsMeasured);
  EXPECT_GT(Count(Rect(12, 0, 31, 60), kBlack), 0);
  TEXTMETRIC tm;
  SelectObject(dc, f);
  GetTextMetrics(dc, &tm);
  SelectObject(dc, GetStockFont(SYSTEM_FONT));
  EXPECT_TRUE(f->widthsMeasured);
  EXPECT_EQ(draw(), before);
  SelectObject(dc, GetStockFont(SYSTEM_FONT));
  EXPECT_TRUE(DeleteObject(f));
}
