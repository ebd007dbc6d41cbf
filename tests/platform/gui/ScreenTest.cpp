// What the screen shows: window regions, layered windows with a constant
// or per-pixel alpha, XOR drawing over the desktop (shown by the overlay,
// gone after draw and erase), reading the desktop, LockWindowUpdate, and
// WM_PRINT giving the window's own pixels.

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

#include "platform/gui/Gdi.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WindowPrint.h"
#include "platform/gui/Windows.h"
#include "platform/gui/detail/Layer.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

class ScreenTest : public ::testing::Test {
protected:
  std::vector<HWND> made;
  int paints = 0;

  static void SetUpTestSuite() {
    WNDCLASS wc;
    wc.lpszClassName = "ScreenTestWindow";
    RegisterClass(wc);
  }
  // A top-level window filled with one colour by its paint handler.
  HWND Make(int x, int y, int w, int h, COLORREF fill, DWORD ex = 0) {
    HWND r = CreateWindowWithProc(ex, "ScreenTestWindow", "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                                  nullptr, nullptr, [this, fill](HWND hw, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
                                    if (m == WM_PAINT) {
                                      ++paints;
                                      PAINTSTRUCT ps;
                                      HDC dc = BeginPaint(hw, &ps);
                                      HBRUSH b = CreateSolidBrush(fill);
                                      TRect c;
                                      GetClientRect(hw, &c);
                                      FillRect(dc, &c, b);
                                      DeleteObject(b);
                                      EndPaint(hw, &ps);
                                      return 0;
                                    }
                                    return DefWindowProc(hw, m, wp, lp);
                                  });
    made.push_back(r);
    guitest::RunUntilIdle();
    return r;
  }
  COLORREF Background() const { return GetSysColor(COLOR_BACKGROUND) & 0xFFFFFF; }
  void TearDown() override {
    LockWindowUpdate(nullptr);
    for (HWND h : made) DestroyWindow(h);
    guitest::RunUntilIdle();
  }
};

TEST_F(ScreenTest, ARegionIsTheShownAndClickedPartOfAWindow) {
  HWND w = Make(400, 300, 100, 100, kRed);
  HRGN r = CreateRectRgn(0, 0, 50, 100);  // the left half
  ASSERT_NE(SetWindowRgn(w, r, true), 0);
  auto px = guitest::ScreenPixels(Rect(400, 300, 500, 400));
  EXPECT_EQ(px.At(10, 50), kRed);
  EXPECT_EQ(px.At(49, 50), kRed);
  EXPECT_EQ(px.At(50, 50), Background());
  EXPECT_EQ(WindowFromPoint({410, 350}), w);
  EXPECT_NE(WindowFromPoint({460, 350}), w);
  // The window owns the region now: its maker cannot delete it.
  EXPECT_FALSE(DeleteObject(r));
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetWindowRgn(w, copy), SIMPLEREGION);
  DeleteObject(copy);
  // Back to the whole window.
  ASSERT_NE(SetWindowRgn(w, nullptr, true), 0);
  EXPECT_EQ(guitest::ScreenPixels(Rect(400, 300, 500, 400)).At(80, 50), kRed);
  EXPECT_EQ(WindowFromPoint({460, 350}), w);
  HWND stale = reinterpret_cast<HWND>(std::intptr_t(0x4321));
  EXPECT_EQ(SetWindowRgn(stale, nullptr, false), 0);
  EXPECT_EQ(GetWindowRgn(w, nullptr), ERROR_REGION);
}

TEST_F(ScreenTest, LayeredWindowsBlendWithWhatLiesBelow) {
  HWND below = Make(100, 100, 100, 100, kBlue);
  HWND top = Make(100, 100, 100, 100, kRed);
  EXPECT_FALSE(SetLayeredWindowAttributes(top, 0, 128, LWA_ALPHA));  // not layered yet
  SetWindowLong(top, GWL_EXSTYLE, GetWindowLong(top, GWL_EXSTYLE) | WS_EX_LAYERED);
  ASSERT_TRUE(SetLayeredWindowAttributes(top, 0, 128, LWA_ALPHA));
  COLORREF c = guitest::ScreenPixels(Rect(150, 150, 151, 151)).At(0, 0);
  EXPECT_NEAR(GetRValue(c), 128, 2);
  EXPECT_NEAR(GetBValue(c), 127, 2);
  Byte alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(top, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 128);
  // A picture of its own with per-pixel alpha: premultiplied half-white on
  // the left, opaque green on the right, times a constant half.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 100, 100);
  HBITMAP old = SelectObject(mem, bmp);
  HBRUSH half = CreateSolidBrush(RGB(128, 128, 128));
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  TRect l = Rect(0, 0, 50, 100), rr = Rect(50, 0, 100, 100);
  FillRect(mem, &l, half);
  FillRect(mem, &rr, green);
  BLENDFUNCTION bf;
  bf.SourceConstantAlpha = 255;
  bf.AlphaFormat = 0;  // every pixel opaque
  TPoint at{100, 100}, src{0, 0};
  TSize sz{100, 100};
  ASSERT_TRUE(UpdateLayeredWindow(top, screen, &at, &sz, mem, &src, 0, &bf, ULW_ALPHA));
  auto px = guitest::ScreenPixels(Rect(100, 100, 200, 200));
  EXPECT_EQ(px.At(75, 50), RGB(0, 255, 0));
  bf.SourceConstantAlpha = 128;
  ASSERT_TRUE(UpdateLayeredWindow(top, screen, nullptr, &sz, mem, &src, 0, &bf, ULW_ALPHA));
  px = guitest::ScreenPixels(Rect(100, 100, 200, 200));
  EXPECT_NEAR(GetGValue(px.At(75, 50)), 128, 2);
  EXPECT_NEAR(GetBValue(px.At(75, 50)), 127, 2);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteObject(half);
  DeleteObject(green);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  (void)below;
}

TEST_F(ScreenTest, PopupsThatStayOnTopStayAboveAFormActivatedRaisedOrMadeAfterThem) {
  constexpr COLORREF kGreen = RGB(0, 255, 0);
  HWND form = Make(300, 100, 200, 200, kRed);
  // A menu-like popup and its shadow, a layered window half over the form.
  HWND popup = Make(350, 150, 60, 60, kBlue, WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
  HWND shadow = Make(410, 150, 10, 60, kGreen, WS_EX_LAYERED | WS_EX_TOPMOST | WS_EX_NOACTIVATE);
  ASSERT_TRUE(SetLayeredWindowAttributes(shadow, 0, 255, LWA_ALPHA));
  const auto shows = [&](const char* after) {
    SCOPED_TRACE(after);
    guitest::RunUntilIdle();
    auto px = guitest::ScreenPixels(Rect(300, 100, 500, 300));
    EXPECT_EQ(px.At(80, 80), kBlue);
    EXPECT_EQ(px.At(115, 80), kGreen);
    EXPECT_EQ(px.At(150, 150), kRed);
    EXPECT_EQ(WindowFromPoint({380, 180}), popup);
    HWND first = GetWindow(form, GW_HWNDFIRST);
    EXPECT_TRUE(first == popup || first == shadow);
  };
  shows("made");
  SetActiveWindow(form);
  shows("activated");
  SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  shows("raised");
  ShowWindow(form, SW_HIDE);
  ShowWindow(form, SW_SHOW);
  shows("shown again");
  SetWindowPos(form, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  shows("put out of the top-most ones");
  HWND later = Make(300, 100, 200, 200, kRed);
  EXPECT_NE(GetWindow(later, GW_HWNDPREV), nullptr);
  shows("another form made");
  // A window put top-most itself comes before the popups.
  SetWindowPos(later, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::ScreenPixels(Rect(380, 180, 381, 181)).At(0, 0), kRed);
  EXPECT_EQ(GetWindow(form, GW_HWNDFIRST), later);
}

TEST_F(ScreenTest, XorDrawingOnTheDesktopShowsTheInverseAndEraseLeavesNothing) {
  HWND w = Make(200, 200, 100, 100, RGB(255, 255, 255));
  HDC desk = GetDCEx(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  ASSERT_NE(desk, nullptr);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH oldBrush = SelectObject(desk, white);
  auto outline = [&](int x, int y) {
    // Four sides of a 60 x 40 frame, 3 pixels thick.
    PatBlt(desk, x, y, 60, 3, PATINVERT);
    PatBlt(desk, x, y + 37, 60, 3, PATINVERT);
    PatBlt(desk, x, y + 3, 3, 34, PATINVERT);
    PatBlt(desk, x + 57, y + 3, 3, 34, PATINVERT);
  };
  outline(220, 220);
  auto px = guitest::ScreenPixels(Rect(200, 200, 300, 300));
  EXPECT_EQ(px.At(21, 21), RGB(0, 0, 0));       // on the frame: white inverted
  EXPECT_EQ(px.At(40, 35), RGB(255, 255, 255));  // inside the frame: untouched
  EXPECT_EQ(px.At(5, 5), RGB(255, 255, 255));
  // Reading the desktop copies what is shown.
  EXPECT_EQ(GetPixel(desk, 221, 221), RGB(0, 0, 0));
  // Moved: erase at the old place, draw at the new one.
  outline(220, 220);
  outline(230, 240);
  px = guitest::ScreenPixels(Rect(200, 200, 300, 300));
  EXPECT_EQ(px.At(21, 21), RGB(255, 255, 255));
  EXPECT_EQ(px.At(31, 41), RGB(0, 0, 0));
  // An inverted rectangle and R2_NOT lines toggle the same way.
  TRect box = Rect(250, 250, 260, 260);
  InvertRect(desk, &box);
  InvertRect(desk, &box);
  SetROP2(desk, R2_NOT);
  MoveToEx(desk, 205, 290, nullptr);
  LineTo(desk, 295, 290);
  MoveToEx(desk, 205, 290, nullptr);
  LineTo(desk, 295, 290);
  outline(230, 240);
  px = guitest::ScreenPixels(Rect(200, 200, 300, 300));
  EXPECT_EQ(px.CountNot(Rect(0, 0, 100, 100), RGB(255, 255, 255)), 0);
  SelectObject(desk, oldBrush);
  DeleteObject(white);
  ReleaseDC(GetDesktopWindow(), desk);
  (void)w;
}

// The desktop's context measures text without the screenful of pixels that
// XOR drawing over the desktop keeps; the first drawing makes them. In a
// process of its own: another test may have drawn on the desktop already.
TEST_F(ScreenTest, TheDesktopsPixelsAreMadeWhenFirstDrawnOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        HDC screen = GetDC(nullptr);
        TEXTMETRIC tm;
        TSize size;
        const bool measured = GetTextMetrics(screen, &tm) && GetTextExtentPoint32(screen, "abc", 3, &size);
        ReleaseDC(nullptr, screen);
        const bool none = layer::DesktopRecord()->image.isNull();
        HDC desk = GetDCEx(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
        PatBlt(desk, 10, 10, 4, 4, DSTINVERT);
        PatBlt(desk, 10, 10, 4, 4, DSTINVERT);
        ReleaseDC(GetDesktopWindow(), desk);
        TRect r;
        GetWindowRect(GetDesktopWindow(), &r);
        const QImage& made = layer::DesktopRecord()->image;
        const bool whole = made.width() == r.Width() && made.height() == r.Height() &&
                           made.pixel(0, 0) == 0xFF000000 && made.pixel(11, 11) == 0xFF000000;
        ::_exit(!measured ? 1 : !none ? 2 : !whole ? 3 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ScreenTest, LockWindowUpdateHoldsBackPaintingUntilUnlocked) {
  HWND w = Make(10, 10, 50, 50, kRed);
  ASSERT_TRUE(LockWindowUpdate(w));
  EXPECT_FALSE(LockWindowUpdate(GetDesktopWindow()));  // one lock at a time
  paints = 0;
  InvalidateRect(w, nullptr, true);
  guitest::RunUntilIdle();
  EXPECT_EQ(paints, 0);
  // A context without DCX_LOCKWINDOWUPDATE draws nothing while locked.
  HDC dc = GetDCEx(w, nullptr, DCX_CACHE);
  HBRUSH blue = CreateSolidBrush(kBlue);
  TRect r = Rect(0, 0, 10, 10);
  FillRect(dc, &r, blue);
  ReleaseDC(w, dc);
  EXPECT_EQ(guitest::ClientPixels(w).At(5, 5), kRed);
  dc = GetDCEx(w, nullptr, DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  FillRect(dc, &r, blue);
  ReleaseDC(w, dc);
  EXPECT_EQ(guitest::ClientPixels(w).At(5, 5), kBlue);
  DeleteObject(blue);
  ASSERT_TRUE(LockWindowUpdate(nullptr));
  guitest::RunUntilIdle();
  EXPECT_GE(paints, 1);
  EXPECT_EQ(guitest::ClientPixels(w).At(5, 5), kRed);
  // A window destroyed while locked leaves no lock behind.
  HWND gone = Make(70, 10, 20, 20, kRed);
  ASSERT_TRUE(LockWindowUpdate(gone));
  DestroyWindow(gone);
  made.pop_back();
  EXPECT_TRUE(LockWindowUpdate(w));
}

TEST_F(ScreenTest, PrintGivesTheWindowsOwnPixels) {
  HWND w = Make(30, 30, 80, 60, kBlue);
  HDC wdc = GetWindowDC(w);
  HBRUSH red = CreateSolidBrush(kRed);
  TRect spot = Rect(10, 10, 30, 20);
  FillRect(wdc, &spot, red);
  ReleaseDC(w, wdc);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 80, 60);
  HBITMAP old = SelectObject(mem, bmp);
  SendMessage(w, WM_PRINT, reinterpret_cast<WPARAM>(mem),
              PRF_CHECKVISIBLE | PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN | PRF_OWNED);
  auto own = guitest::WindowPixels(w);
  int differ = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 80; ++x)
      if (GetPixel(mem, x, y) != own.At(x, y)) ++differ;
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(GetPixel(mem, 15, 15), kRed);
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteObject(red);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

}  // namespace
