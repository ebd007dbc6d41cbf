// Wide text, monochrome bitmaps and their pattern brushes, monitors, and
// WM_PRINT answered by the default procedure.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/MonoBitmap.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WideText.h"
#include "platform/gui/WindowPrint.h"

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;
constexpr COLORREF kRed = 0x0000FF;

class WideText : public ::testing::Test {
protected:
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  HFONT font = nullptr;
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(200, 60);
    SelectObject(dc, bmp);
    LOGFONT lf;
    lf.lfHeight = -16;
    lf.lfQuality = NONANTIALIASED_QUALITY;
    std::strncpy(lf.lfFaceName, "Arial", LF_FACESIZE - 1);
    font = CreateFontIndirect(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(bmp);
    DeleteObject(font);
  }
  void Clear() { PatBlt(dc, 0, 0, 200, 60, WHITENESS); }
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> v;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) v.push_back(GetPixel(dc, x, y));
    return v;
  }
  int Ink() {
    int n = 0;
    for (COLORREF c : Pixels()) n += c != kWhite;
    return n;
  }
};

}  // namespace

TEST_F(WideText, TextThat1251HoldsDrawsAndMeasuresAsThe1251Calls) {
  const AnsiString ansi = "\xcf\xf0\xe8\xe2\xe5\xf2 & Co";  // "Привет & Co"
  const WideString wide = AnsiToWide(ansi);
  TSize a, w;
  ASSERT_TRUE(GetTextExtentPoint32(dc, ansi.data(), static_cast<int>(ansi.size()), &a));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &w));
  EXPECT_EQ(a, w);
  Clear();
  TextOut(dc, 5, 5, ansi.data(), static_cast<int>(ansi.size()));
  auto byAnsi = Pixels();
  Clear();
  TextOutW(dc, 5, 5, wide.data(), static_cast<int>(wide.size()));
  EXPECT_EQ(Pixels(), byAnsi);
}

TEST_F(WideText, CharactersOutside1251AreDrawnNotQuestionMarks) {
  const WideString omega = u"\u03a9";  // Greek capital omega
  TSize size;
  ASSERT_TRUE(GetTextExtentPoint32W(dc, omega.data(), 1, &size));
  EXPECT_GT(size.cx, 0);
  Clear();
  TextOutW(dc, 5, 5, omega.data(), 1);
  auto drawn = Pixels();
  Clear();
  TextOut(dc, 5, 5, "?", 1);
  EXPECT_NE(Pixels(), drawn);
  EXPECT_GT(Ink(), 0);
}

TEST_F(WideText, AFileNameWithAnEscapeDrawsAndMeasuresTheCharacterItStandsFor) {
  // "Ω.php" as the file-name calls hand it over: the escape, then the rest.
  const AnsiString name = "\x98" "0003A9.php";
  const WideString shown = u"\u03a9.php";
  const int n = static_cast<int>(name.size());
  TSize a, w;
  ASSERT_TRUE(GetTextExtentPoint32(dc, name.data(), n, &a));
  ASSERT_TRUE(GetTextExtentPoint32W(dc, shown.data(), static_cast<int>(shown.size()), &w));
  EXPECT_EQ(a, w);
  auto draw = [&](auto paint) {
    Clear();
    paint();
    return Pixels();
  };
  const auto expected = draw([&] { TextOutW(dc, 5, 5, shown.data(), static_cast<int>(shown.size())); });
  EXPECT_EQ(draw([&] { TextOut(dc, 5, 5, name.data(), n); }), expected);
  TRect clip = Rect(0, 0, 200, 60);
  EXPECT_EQ(draw([&] { ExtTextOut(dc, 5, 5, ETO_CLIPPED, &clip, name.data(), n, nullptr); }), expected);
  TRect r = Rect(5, 5, 200, 60);
  EXPECT_EQ(draw([&] { DrawText(dc, name.data(), n, &r, DT_SINGLELINE | DT_NOPREFIX); }), expected);
  // Text laid out cell by cell keeps one cell per byte.
  std::vector<int> dx(static_cast<size_t>(n), 9);
  EXPECT_NE(draw([&] { ExtTextOut(dc, 5, 5, 0, nullptr, name.data(), n, dx.data()); }), expected);
}

TEST_F(WideText, CharactersTheFontLacksComeFromAFontThatHasThem) {
  // The font has no Chinese; each character is still its own, not the
  // font's empty box (which draws every missing character alike).
  auto draw = [&](auto paint) {
    Clear();
    paint();
    return Pixels();
  };
  const WideString sun = u"\u65e5", tree = u"\u6728";
  const auto sunDrawn = draw([&] { TextOutW(dc, 5, 5, sun.data(), 1); });
  EXPECT_NE(sunDrawn, draw([&] { TextOutW(dc, 5, 5, tree.data(), 1); }));
  // A file name holding it, through the 1251 calls, as a tab or a status
  // pane draws it.
  const AnsiString name = "\x98" "0065E5.txt";
  TRect r = Rect(5, 5, 200, 60);
  const auto named = draw([&] { DrawText(dc, name.data(), static_cast<int>(name.size()), &r, DT_SINGLELINE); });
  const WideString shown = u"\u65e5.txt";
  EXPECT_EQ(named, draw([&] { TextOutW(dc, 5, 5, shown.data(), static_cast<int>(shown.size())); }));
  const AnsiString other = "\x98" "006728.txt";
  EXPECT_NE(named, draw([&] { DrawText(dc, other.data(), static_cast<int>(other.size()), &r, DT_SINGLELINE); }));
}

TEST_F(WideText, DrawTextWMeasuresShortensAndUnderlines) {
  const WideString s = u"&Open \u03a9 file";
  TRect calc = Rect(0, 0, 0, 0);
  DrawTextW(dc, s.data(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  TSize plain;
  const WideString stripped = u"Open \u03a9 file";
  GetTextExtentPoint32W(dc, stripped.data(), static_cast<int>(stripped.size()), &plain);
  EXPECT_EQ(calc.Width(), plain.cx);
  EXPECT_EQ(calc.Height(), plain.cy);

  // Shortened with "..." into a narrow box: no ink right of the box.
  Clear();
  TRect box = Rect(10, 10, 10 + plain.cx / 2, 40);
  DrawTextW(dc, s.data(), -1, &box, DT_SINGLELINE | DT_END_ELLIPSIS);
  int right = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = box.Right; x < 200; ++x) right += GetPixel(dc, x, y) != kWhite;
  EXPECT_EQ(right, 0);
  EXPECT_GT(Ink(), 0);

  // The accelerator's underline: a row of ink below the "O" only without
  // DT_HIDEPREFIX.
  auto underline = [&](UINT extra) {
    Clear();
    TRect r = Rect(0, 0, 200, 30);
    DrawTextW(dc, s.data(), -1, &r, DT_SINGLELINE | extra);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    int n = 0;
    for (int x = 0; x < 8; ++x) n += GetPixel(dc, x, tm.tmAscent + 1) != kWhite;
    return n;
  };
  EXPECT_GT(underline(0), 4);
  EXPECT_EQ(underline(DT_HIDEPREFIX), 0);
}

// Read right to left, a line stands as a right-to-left paragraph: neutral
// characters at its ends change sides, mirrored ones turn, runs of
// left-to-right letters and numbers keep their own order. Each case is drawn
// as its visual order drawn plainly, through every text call.
TEST_F(WideText, RightToLeftReadingOrdersTheLineAsARightToLeftParagraph) {
  struct Case {
    const char* logical;
    const char* visual;
  } cases[] = {
      {"(W.", ".W)"},
      {"1.5 km!", "!km 1.5"},
      {"a (b) c", "a (b) c"},
  };
  enum Call { kDrawText, kDrawTextW, kExtTextOut, kExtTextOutW };
  auto draw = [&](Call call, const AnsiString& text, bool rtl, UINT align) {
    Clear();
    const WideString wide = AnsiToWide(text);
    const int n = static_cast<int>(text.size());
    TRect r = Rect(5, 5, 195, 55);
    const UINT dt = DT_SINGLELINE | DT_NOPREFIX | align | (rtl ? UINT{DT_RTLREADING} : UINT{0});
    const UINT eto = rtl ? UINT{ETO_RTLREADING} : UINT{0};
    switch (call) {
      case kDrawText: DrawText(dc, text.data(), n, &r, dt); break;
      case kDrawTextW: DrawTextW(dc, wide.data(), n, &r, dt); break;
      case kExtTextOut: ExtTextOut(dc, 5, 5, eto, nullptr, text.data(), n, nullptr); break;
      case kExtTextOutW: ExtTextOutW(dc, 5, 5, eto, nullptr, wide.data(), n); break;
    }
    return Pixels();
  };
  for (const Case& c : cases)
    for (Call call : {kDrawText, kDrawTextW, kExtTextOut, kExtTextOutW})
      // Where the line stands is still the alignment's.
      for (UINT align : {UINT{DT_LEFT}, UINT{DT_RIGHT}}) {
        if (align == DT_RIGHT && (call == kExtTextOut || call == kExtTextOutW)) continue;
        SCOPED_TRACE(testing::Message() << c.logical << " by call " << call << " aligned " << align);
        const auto plain = draw(call, c.visual, false, align);
        EXPECT_EQ(draw(call, c.logical, true, align), plain);
        if (std::strcmp(c.logical, c.visual) != 0) {
          EXPECT_NE(draw(call, c.logical, false, align), plain);
        }
      }
}

TEST(MonoBitmap, PatternBrushOfBitRowsInvertsItsOneBits) {
  const Word rows[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  ASSERT_NE(mono, nullptr);
  EXPECT_TRUE(IsMonochromeBitmap(mono));
  EXPECT_EQ(CreateBitmap(8, 8, 1, 8, rows), nullptr);
  HBRUSH brush = CreatePatternBrush(mono);
  DeleteObject(mono);

  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(16, 16);
  SelectObject(dc, bmp);
  PatBlt(dc, 0, 0, 16, 16, WHITENESS);
  SelectObject(dc, brush);
  // Default colours: text black, background white. With PATINVERT the 1 bits
  // (white) invert and the 0 bits (black) leave the pixel.
  PatBlt(dc, 0, 0, 16, 16, PATINVERT);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool one = (rows[y % 8] >> (15 - x % 8)) & 1;
      EXPECT_EQ(GetPixel(dc, x, y), one ? kBlack : kWhite) << x << "," << y;
    }
  // The same again restores the image.
  PatBlt(dc, 0, 0, 16, 16, PATINVERT);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) EXPECT_EQ(GetPixel(dc, x, y), kWhite);
  // A copy paints 0 bits in the text colour and 1 bits in the background.
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlack);
  PatBlt(dc, 0, 0, 8, 8, PATCOPY);
  EXPECT_EQ(GetPixel(dc, 0, 0), kRed);    // bit 0 of 0x55 at x 0
  EXPECT_EQ(GetPixel(dc, 1, 0), kBlack);  // bit 1
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(brush);
}

TEST(Monitors, PointsRectanglesAndWindowsFindTheirMonitor) {
  TRect screen = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  HMONITOR m = MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(m, nullptr);
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfo(m, &info));
  EXPECT_EQ(info.rcMonitor, screen);
  EXPECT_TRUE(info.dwFlags & MONITORINFOF_PRIMARY);
  // Far outside: none, or the nearest.
  EXPECT_EQ(MonitorFromPoint({-5000, -5000}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint({-5000, -5000}, MONITOR_DEFAULTTONEAREST), m);
  TRect r = Rect(-100, -100, 50, 50);
  EXPECT_EQ(MonitorFromRect(&r, MONITOR_DEFAULTTONULL), m);
  EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(std::intptr_t{999}), &info));
}

TEST(WindowPrint, TheDefaultProcedurePrintsTheWindowAndItsChildrenAsShown) {
  WNDCLASS wc;
  wc.lpszClassName = "WindowPrintTest";
  wc.hbrBackground = GetStockBrush(WHITE_BRUSH);
  RegisterClass(wc);
  HWND top = CreateWindowEx(0, "WindowPrintTest", "", WS_POPUP | WS_BORDER, 50, 50, 80, 60, nullptr,
                            nullptr, nullptr);
  HWND child = CreateWindowEx(0, "WindowPrintTest", "", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, top,
                              nullptr, nullptr);
  ShowWindow(top, SW_SHOWNA);
  guitest::RunUntilIdle();
  // Paint the child red, outside any paint message.
  HDC cdc = GetDC(child);
  TRect cr = Rect(0, 0, 20, 20);
  HBRUSH red = CreateSolidBrush(kRed);
  FillRect(cdc, &cr, red);
  ReleaseDC(child, cdc);
  DeleteObject(red);

  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(80, 60);
  SelectObject(mem, bmp);
  SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN);
  // As shown: the window's pixels with the child's over them (one pixel of
  // border, then the child's place in the client area).
  guitest::Pixels shown = guitest::WindowPixels(top);
  guitest::Pixels childShown = guitest::WindowPixels(child);
  int differ = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x) {
      const bool inChild = x >= 11 && x < 31 && y >= 11 && y < 31;
      differ += GetPixel(mem, x, y) != (inChild ? childShown.At(x - 11, y - 11) : shown.At(x, y));
    }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(GetPixel(mem, 1 + 10 + 5, 1 + 10 + 5), kRed);  // border, child offset

  // Without PRF_CHILDREN the child's place shows the parent's own pixels.
  PatBlt(mem, 0, 0, 80, 60, BLACKNESS);
  SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT);
  EXPECT_EQ(GetPixel(mem, 16, 16), kWhite);
  // PRF_CHECKVISIBLE prints nothing of a hidden window.
  ShowWindow(top, SW_HIDE);
  PatBlt(mem, 0, 0, 80, 60, BLACKNESS);
  SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_CHECKVISIBLE | PRF_CLIENT);
  EXPECT_EQ(GetPixel(mem, 40, 30), kBlack);
  DeleteDC(mem);
  DeleteObject(bmp);
  DestroyWindow(top);
}
