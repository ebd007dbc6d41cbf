// The framework's shared routines: settings read from the registry store,
// queue routines that keep WM_QUIT, strings and numbers, monitors, drag
// outlines by inversion, text running downward, and WM_PRINT.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Registry.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WideText.h"
#include "platform/gui/WindowPrint.h"
#include "toolbars/BarCommon.h"

namespace fs = std::filesystem;

namespace {

// A registry store of the test's own.
class OwnRegistry : public ::testing::Test {
protected:
  // Points the registry store at a file in a fresh directory through the environment, so a test
  // starts with an empty store and leaves the usual one alone.
  void SetUp() override {
    // mkdtemp writes the final name over the X letters, so this has to be an array that can be
    // changed.
    char tmpl[] = "/tmp/vellumar-bar-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // hadOld_ tells a variable that was set to an empty text from one that was not set, as
    // TearDown must unset it again in the second case.
    if (const char* old = std::getenv("VELLUMAR_REGISTRY")) old_ = old, hadOld_ = true;
    setenv("VELLUMAR_REGISTRY", (dir_ + "/registry.dat").c_str(), 1);
  }
  void TearDown() override {
    if (hadOld_) setenv("VELLUMAR_REGISTRY", old_.c_str(), 1);
    else unsetenv("VELLUMAR_REGISTRY");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Opens the key, creating it where needed, and lets write fill it. The registry object is gone
  // on return, before the routine under test reads the store. A failed ASSERT leaves this helper,
  // not the calling test.
  void Put(const AnsiString& key, const std::function<void(TRegistry&)>& write) {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(reg.OpenKey(key, true));
    write(reg);
  }
  std::string dir_, old_;
  bool hadOld_ = false;
};

}  // namespace

// The default of 400 is expected for a missing key or value. A value that is there but unusable
// gives 0: text that is no number, a negative number, an empty string, or an integer in place of a
// string.
TEST_F(OwnRegistry, MenuShowDelayFromTheRegistry) {
  const AnsiString key = "Control Panel\\Desktop";
  EXPECT_EQ(ReadMenuShowDelayFromRegistry(), 400);  // no key
  // Creates the key without the value asked for, which is a different case from no key at all.
  Put(key, [](TRegistry& r) { r.WriteString("Other", "1"); });
  EXPECT_EQ(ReadMenuShowDelayFromRegistry(), 400);  // no value
  struct Case {
    std::function<void(TRegistry&)> write;
    int delay;
  } cases[] = {
      {[](TRegistry& r) { r.WriteString("MenuShowDelay", "250"); }, 250},
      {[](TRegistry& r) { r.WriteString("MenuShowDelay", "fast"); }, 0},
      {[](TRegistry& r) { r.WriteString("MenuShowDelay", "-30"); }, 0},
      {[](TRegistry& r) { r.WriteString("MenuShowDelay", ""); }, 0},
      {[](TRegistry& r) { r.WriteInteger("MenuShowDelay", 100); }, 0},
  };
  // The cases overwrite one another's value, so the checks for a missing key and a missing value
  // have to come before this loop.
  for (auto& c : cases) {
    Put(key, c.write);
    EXPECT_EQ(ReadMenuShowDelayFromRegistry(), c.delay);
  }
  EXPECT_GE(GetMenuShowDelay(), 0);
}

TEST_F(OwnRegistry, SoundsAreNeededOnlyWhereTheSchemeNamesOne) {
  const AnsiString base = "AppEvents\\Schemes\\Apps\\.Default\\";
  EXPECT_FALSE(NeedToPlaySound("MenuPopup"));
  // The sound's file name is the default value, the one with an empty name, of the .Current
  // subkey. An empty text there means no sound.
  Put(base + "MenuPopup\\.Current", [](TRegistry& r) { r.WriteString("", ""); });
  EXPECT_FALSE(NeedToPlaySound("MenuPopup"));
  Put(base + "MenuPopup\\.Current", [](TRegistry& r) { r.WriteString("", "C:\\Sounds\\popup.wav"); });
  EXPECT_TRUE(NeedToPlaySound("MenuPopup"));
  Put(base + "MenuCommand\\.Current", [](TRegistry& r) { r.WriteString("", "a"); });
  EXPECT_TRUE(NeedToPlaySound("MenuCommand"));
  // A default value of another type is read as wide text all the same: its
  // first two bytes decide; more than eight bytes count as set.
  struct Case {
    const char* name;
    std::function<void(TRegistry&)> put;
    bool needed;
  };
  // Integers are stored low byte first: 5 is 05 00 00 00, whose first two bytes are not zero,
  // while 0x10000 is 00 00 01 00 and reads as an empty text. lowZero does the same with its 9 in
  // the third byte. Twelve bytes exceed the eight, so zeros counts as set although it holds
  // nothing else.
  const Byte zeros[12] = {}, one[1] = {7}, lowZero[4] = {0, 0, 9, 0};
  const Case cases[] = {
      {"Int5", [](TRegistry& r) { r.WriteInteger("", 5); }, true},
      {"IntHigh", [](TRegistry& r) { r.WriteInteger("", 0x10000); }, false},
      {"Int0", [](TRegistry& r) { r.WriteInteger("", 0); }, false},
      {"BinOne", [&](TRegistry& r) { r.WriteBinaryData("", one, 1); }, true},
      {"BinLowZero", [&](TRegistry& r) { r.WriteBinaryData("", lowZero, 4); }, false},
      {"BinLong", [&](TRegistry& r) { r.WriteBinaryData("", zeros, 12); }, true},
      {"BinEmpty", [&](TRegistry& r) { r.WriteBinaryData("", zeros, 0); }, false},
  };
  for (const Case& c : cases) {
    Put(base + c.name + "\\.Current", c.put);
    EXPECT_EQ(NeedToPlaySound(c.name), c.needed) << c.name;
  }
}

TEST(BarCommon, InputCharactersAreIn1251) {
  EXPECT_EQ(GetInputLocaleCodePage(), 1251);
  // 0xC0 is taken as a byte of code page 1251 and becomes U+0410, while 0x3A9 does not fit into a
  // byte and comes back unchanged.
  EXPECT_EQ(KeyCharToWideChar(0xC0), u'\u0410');  // Cyrillic A
  EXPECT_EQ(KeyCharToWideChar('a'), u'a');
  EXPECT_EQ(KeyCharToWideChar(0x3A9), u'\u03a9');
}

TEST(BarCommon, AcceleratorAndHintStrings) {
  // A doubled ampersand is a literal one, so the marked letter is c. With several marks the last
  // one wins, and an ampersand at the end marks nothing.
  EXPECT_EQ(FindAccelCharW(u"a&&b&c"), u'c');
  EXPECT_EQ(FindAccelCharW(u"&a&b"), u'b');
  EXPECT_EQ(FindAccelCharW(u"a&&b"), 0);
  EXPECT_EQ(FindAccelCharW(u"ab&"), 0);
  // Marks go, a doubled ampersand becomes a single one, and the lone one at the end is dropped.
  EXPECT_EQ(StripAccelCharsW(u"&File && &Exit&"), u"File & Exit");
  EXPECT_EQ(EscapeAmpersandsW(u"a&b&&"), u"a&&b&&&&");
  EXPECT_TRUE(HasAccelChar("&Open"));
  EXPECT_FALSE(HasAccelChar("Save && close"));
  EXPECT_FALSE(HasAccelChar("End&"));
  EXPECT_EQ(StripTrailingPunctuationW(u"Name:"), u"Name");
  // A text of punctuation alone is kept, since stripping it would leave nothing.
  EXPECT_EQ(StripTrailingPunctuationW(u":"), u":");
  EXPECT_EQ(StripTrailingPunctuationW(u"Open..."), u"Open");
  EXPECT_EQ(StripTrailingPunctuationW(u"..."), u"...");
  EXPECT_EQ(GetShortHintW(u"Save|Saves the file"), u"Save");
  // The text is split at the first bar, and later bars belong to the long hint. Without a bar the
  // short hint is the whole text and the long one is empty.
  EXPECT_EQ(GetLongHintW(u"Save|Saves the file|now"), u"Saves the file|now");
  EXPECT_EQ(GetShortHintW(u"Save"), u"Save");
  EXPECT_EQ(GetLongHintW(u"Save"), u"");
}

TEST(BarCommon, DivRoundUpRoundsAwayFromZero) {
  // -7/2 is -3.5 and gives -4, where plain integer division gives -3. The sign is that of the
  // quotient, so -1/-3 gives 1, and exact results such as 6/2 stay as they are.
  const int cases[][3] = {{-7, 2, -4}, {7, 2, 4}, {6, 2, 3}, {-6, 2, -3}, {7, -2, -4}, {0, 3, 0}, {1, 3, 1}, {-1, -3, 1}};
  for (auto& c : cases) EXPECT_EQ(DivRoundUp(c[0], c[1]), c[2]) << c[0] << "/" << c[1];
}

TEST(BarCommon, ListsAreSortedCreatedOnDemandAndFreedWhenEmpty) {
  int v[] = {5, 1, 4, 2, 3};
  TList list;
  for (int& x : v) list.Add(&x);
  SortList(&list, [](void* a, void* b) { return *static_cast<int*>(a) - *static_cast<int*>(b); });
  for (int i = 0; i < 5; ++i) EXPECT_EQ(*static_cast<int*>(list[i]), i + 1);
  TList* lazy = nullptr;
  SortList(lazy, [](void*, void*) { return 0; });
  // Adding to a null list creates it and sets lazy. A pointer that is already in the list is not
  // added again, which the false result reports.
  EXPECT_TRUE(AddToList(lazy, &v[0]));
  EXPECT_FALSE(AddToList(lazy, &v[0]));
  EXPECT_TRUE(AddToFrontOfList(lazy, &v[1]));
  EXPECT_EQ(lazy->Items(0), &v[1]);
  RemoveFromList(lazy, &v[0]);
  ASSERT_NE(lazy, nullptr);
  // Removing the last entry frees the list and sets lazy back to null, so the test has nothing to
  // delete.
  RemoveFromList(lazy, &v[1]);
  EXPECT_EQ(lazy, nullptr);
}

namespace {

// Makes a bare window with a white background whose messages go to proc. The result of
// RegisterClass is not looked at, as later calls register the same name again.
HWND PlainWindow(const WindowProc& proc, DWORD style, int x, int y, int w, int h, HWND parent) {
  WNDCLASS wc;
  wc.lpszClassName = "BarCommonTestWindow";
  wc.hbrBackground = GetStockBrush(WHITE_BRUSH);
  RegisterClass(wc);
  return CreateWindowWithProc(0, "BarCommonTestWindow", "", style, x, y, w, h, parent, nullptr, nullptr, proc);
}

// Takes a pending WM_QUIT out of the queue, so that it cannot end a message loop in a later test.
// code is written only when one was found.
bool TakeQuit(int& code) {
  MSG m;
  if (!PeekMessage(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) || m.message != WM_QUIT) return false;
  code = static_cast<int>(m.wParam);
  return true;
}

}  // namespace

TEST(BarCommon, QueueRoutinesPutWmQuitBack) {
  guitest::RunUntilIdle();
  PostThreadMessage(WM_USER + 1, 0, 0);
  PostThreadMessage(WM_USER + 2, 0, 0);
  PostThreadMessage(WM_APP, 0, 0);
  RemoveMessages(WM_USER, WM_USER + 10);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_USER, WM_USER + 10, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessage(&m, nullptr, WM_APP, WM_APP, PM_REMOVE));

  // PeekMessage hands out WM_QUIT whatever message range it was given, so a routine that empties a
  // range can swallow it and must post it again with the same exit code.
  PostQuitMessage(7);
  RemoveMessages(WM_CHAR, WM_CHAR);
  int code = 0;
  ASSERT_TRUE(TakeQuit(code));
  EXPECT_EQ(code, 7);

  int paints = 0;
  HWND w = PlainWindow(
      [&](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_PAINT) ++paints;
        // DefWindowProc validates the window; without that the paint request would stay pending
        // and be delivered again and again.
        return DefWindowProc(h, msg, wp, lp);
      },
      WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr);
  guitest::RunUntilIdle();
  // Showing the window has painted it already, so the count starts afresh.
  paints = 0;
  InvalidateRect(w, nullptr, false);
  ProcessPaintMessages();
  EXPECT_EQ(paints, 1);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  InvalidateRect(w, nullptr, false);
  PostQuitMessage(3);
  ProcessPaintMessages();
  ASSERT_TRUE(TakeQuit(code));
  EXPECT_EQ(code, 3);
  DestroyWindow(w);
}

TEST(BarCommon, MonitorRectanglesAndMouseTracking) {
  const TRect screen = Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  TRect work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(GetRectOfPrimaryMonitor(false), screen);
  EXPECT_EQ(GetRectOfPrimaryMonitor(true), work);
  // The expected rectangles are those of the primary monitor, so the test relies on the area
  // around the origin belonging to it. The second rectangle lies mostly off the screen and must
  // still find a monitor.
  EXPECT_EQ(GetRectOfMonitorContainingPoint({5, 5}, false), screen);
  EXPECT_EQ(GetRectOfMonitorContainingRect(Rect(-50, -50, 10, 10), true), work);
  HWND w = PlainWindow({}, WS_POPUP, 0, 0, 10, 10, nullptr);
  EXPECT_TRUE(CallTrackMouseEvent(w, TME_LEAVE));
  DestroyWindow(w);
}

namespace {

class Pixmap : public ::testing::Test {
protected:
  static constexpr int kW = 120, kH = 120;
  HDC dc = nullptr;
  HBITMAP bmp = nullptr;
  // Gives each pixel a colour of its own: twice x in the low byte and twice y in the next, both at
  // most 238, so neither spills over. Pixel 10, 11 is 0x401614. None of them is black or white,
  // and a drawing in the wrong place shows.
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateBitmap(kW, kH);
    SelectObject(dc, bmp);
    // A picture to draw over: stripes of colour.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) SetPixel(dc, x, y, static_cast<COLORREF>((x * 2) | ((y * 2) << 8) | 0x400000));
  }
  // The context goes first, since a bitmap cannot be deleted while it is selected into one.
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  // Read row by row, so the pixel at x, y is found at index y * kW + x.
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> v;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) v.push_back(GetPixel(dc, x, y));
    return v;
  }
};

}  // namespace

TEST_F(Pixmap, InvertedOutlinesDrawMoveAndEraseWithoutTrace) {
  const auto before = Pixels();
  // The two frames cross, so a move has to deal with pixels that belong to both.
  const TRect a = Rect(10, 10, 60, 50), b = Rect(20, 30, 90, 100);
  const TSize size{3, 3};
  DrawHalftoneInvertRect(dc, &a, nullptr, size, size);
  const auto drawnA = Pixels();
  // The frame is inverted on every other pixel (rows 0x55 and 0xAA from the
  // brush origin); inside and outside untouched.
  EXPECT_EQ(GetPixel(dc, 10, 10), before[10 * kW + 10]);
  // A COLORREF has its top byte clear, so the inverse is masked to 24 bits: this pixel goes from
  // 0x401416 to 0xBFEBE9.
  EXPECT_EQ(GetPixel(dc, 11, 10), 0xFFFFFF & ~before[10 * kW + 11]);
  EXPECT_EQ(GetPixel(dc, 10, 11), 0xFFFFFF & ~before[11 * kW + 10]);
  EXPECT_EQ(GetPixel(dc, 30, 30), before[30 * kW + 30]);
  EXPECT_EQ(GetPixel(dc, 9, 10), before[10 * kW + 9]);
  // Moving in one pass gives what drawing the new outline alone gives.
  DrawHalftoneInvertRect(dc, &b, &a, size, size);
  const auto moved = Pixels();
  // Without a new outline the old one is inverted a second time, which restores what was there.
  DrawHalftoneInvertRect(dc, nullptr, &b, size, size);
  EXPECT_EQ(Pixels(), before);
  DrawHalftoneInvertRect(dc, &b, nullptr, size, size);
  EXPECT_EQ(Pixels(), moved);
  DrawHalftoneInvertRect(dc, nullptr, &b, size, size);
  EXPECT_EQ(Pixels(), before);
  EXPECT_NE(drawnA, before);
  // Different brushes: the old frame and the new one each with their own.
  HBRUSH black = GetStockBrush(BLACK_BRUSH), white = GetStockBrush(WHITE_BRUSH);
  DrawInvertRect(dc, &a, nullptr, white, white, size, size);
  // The first brush draws the new outline and the second undoes the old one, so the second must be
  // the brush that a was drawn with.
  DrawInvertRect(dc, &b, &a, black, white, size, size);  // black inverts nothing
  EXPECT_EQ(Pixels(), before);
}

namespace {

// Counts pixels that are not pure white, so the area has to be cleared to white before drawing.
// The right and bottom edges of r are not included.
int InkIn(HDC dc, const TRect& r) {
  int n = 0;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) n += GetPixel(dc, x, y) != 0xFFFFFF;
  return n;
}

}  // namespace

TEST_F(Pixmap, RotatedTextRunsDownwardWithEllipsisAndUnderline) {
  LOGFONT lf;
  lf.lfHeight = -13;
  lf.lfQuality = NONANTIALIASED_QUALITY;
  std::strncpy(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
  HFONT font = CreateFontIndirect(&lf);
  SelectObject(dc, font);
  HFONT turned = CreateRotatedFont(dc);
  LOGFONT got;
  GetObject(turned, &got);
  // Escapement counts tenths of a degree counterclockwise, so 2700 means 270 degrees, a line of
  // text that runs from top to bottom.
  EXPECT_EQ(got.lfEscapement, 2700);
  EXPECT_STREQ(got.lfFaceName, "Arial");
  DeleteObject(turned);

  SetBkMode(dc, TRANSPARENT);
  auto clear = [&] { PatBlt(dc, 0, 0, kW, kH, WHITENESS); };
  const TRect tall = Rect(10, 5, 40, 115);
  clear();
  DrawRotatedText(dc, u"&Save", tall, 0);
  // Runs downward inside the box.
  EXPECT_GT(InkIn(dc, Rect(10, 5, 40, 60)), 0);
  EXPECT_EQ(InkIn(dc, Rect(0, 0, 10, kH)) + InkIn(dc, Rect(40, 0, kW, kH)), 0);
  const int withUnderline = InkIn(dc, tall);
  clear();
  DrawRotatedText(dc, u"&Save", tall, DT_HIDEPREFIX);
  // DT_HIDEPREFIX leaves out the underline of the S, so the same text must give less ink.
  EXPECT_GT(withUnderline, InkIn(dc, tall));

  // Too long for a short box: cut with "...", and the underline goes with
  // its character.
  const TRect shortBox = Rect(10, 5, 40, 45);
  clear();
  DrawRotatedText(dc, u"Format the whole document &X", shortBox, DT_END_ELLIPSIS | DT_NOCLIP);
  EXPECT_GT(InkIn(dc, shortBox), 0);
  // With DT_NOCLIP the box does not cut pixels off, so an empty area below 45 shows that the text
  // itself was shortened.
  EXPECT_EQ(InkIn(dc, Rect(0, 45, kW, kH)), 0);
  const auto cut = Pixels();
  clear();
  DrawRotatedText(dc, u"Format the whole document &X", shortBox, DT_END_ELLIPSIS | DT_NOCLIP | DT_HIDEPREFIX);
  // The marked X is among the characters cut away, so hiding the underline makes no difference.
  EXPECT_EQ(Pixels(), cut);
  // Nothing for an empty text.
  clear();
  DrawRotatedText(dc, u"", tall, 0);
  EXPECT_EQ(InkIn(dc, Rect(0, 0, kW, kH)), 0);
  // The font has to leave the context before it can be deleted.
  SelectObject(dc, GetStockFont(DEFAULT_GUI_FONT));
  DeleteObject(font);
}

TEST(BarCommon, WmPrintPrintsAWindowWithAChildAndAnOwnedPopupAsShown) {
  const COLORREF kBlue = 0xFF0000, kGreen = 0x00FF00;
  // Makes a window procedure that fills the client area with c. The colour is captured by value,
  // because the procedure is used long after this call has returned.
  auto fillWith = [](COLORREF c) {
    return [c](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        TRect r;
        GetClientRect(h, &r);
        HBRUSH b = CreateSolidBrush(c);
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
      }
      return DefWindowProc(h, msg, w, l);
    };
  };
  HWND top = PlainWindow(
      [](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == WM_PRINT) {
          TMessage m{msg, w, l, 0};
          return HandleWMPrint(h, m, [](HWND wnd, HDC dc, void*) { DefPrintWindow(wnd, dc, PRF_NONCLIENT); },
                               nullptr);
        }
        return DefWindowProc(h, msg, w, l);
      },
      WS_POPUP | WS_BORDER, 100, 100, 100, 80, nullptr);
  // Child positions count from the client area, which the one-pixel border shifts, so the child
  // appears at 6, 6 of the window. The popup is placed on the screen: 150, 130 less the window's
  // 100, 100 gives 50, 30. The comparison below uses both offsets.
  HWND child = PlainWindow(fillWith(kBlue), WS_CHILD | WS_VISIBLE, 5, 5, 30, 20, top);
  HWND popup = PlainWindow(fillWith(kGreen), WS_POPUP, 150, 130, 30, 30, top);
  ShowWindow(top, SW_SHOWNA);
  ShowWindow(popup, SW_SHOWNA);
  guitest::RunUntilIdle();

  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(100, 80);
  SelectObject(mem, bmp);
  SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(mem),
              PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN | PRF_OWNED);
  const auto own = guitest::WindowPixels(top), c = guitest::WindowPixels(child), p = guitest::WindowPixels(popup);
  // Mismatches are counted, so a wrong area gives one failure instead of one for each of up to
  // 8000 pixels.
  int differ = 0;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 100; ++x) {
      COLORREF expect = own.At(x, y);
      if (x >= 50 && x < 80 && y >= 30 && y < 60) expect = p.At(x - 50, y - 30);
      else if (x >= 6 && x < 36 && y >= 6 && y < 26) expect = c.At(x - 6, y - 6);
      differ += GetPixel(mem, x, y) != expect;
    }
  EXPECT_EQ(differ, 0);
  // The comparison would also pass if the windows and the print were blank alike, so two known
  // colours are checked as well.
  EXPECT_EQ(GetPixel(mem, 10, 10), kBlue);
  EXPECT_EQ(GetPixel(mem, 60, 40), kGreen);
  // Without PRF_OWNED the popup's place shows the window itself.
  SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN);
  // The bitmap is used again, so this print has to cover the popup's pixels that the first one
  // left there.
  EXPECT_EQ(GetPixel(mem, 60, 40), own.At(60, 40));
  DeleteDC(mem);
  DeleteObject(bmp);
  DestroyWindow(popup);
  // A child window is destroyed with its parent, so child needs no call of its own; the owned
  // popup was destroyed just before.
  DestroyWindow(top);
}

namespace {

// A control that paints a red square on white.
class Painted : public TCustomControl {
public:
  using TCustomControl::TCustomControl;

protected:
  // A COLORREF keeps red in its low byte, so 0x0000FF is red. The square covers pixels 4 to 13 in
  // both directions, which puts 5, 5 inside it and 1, 1 on the white.
  void Paint() override {
    TRect all = ClientRect();
    HDC dc = Canvas()->Handle();
    FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
    HBRUSH red = CreateSolidBrush(0x0000FF);
    TRect square = Rect(4, 4, 14, 14);
    FillRect(dc, &square, red);
    DeleteObject(red);
  }
};

}  // namespace

TEST(BarCommon, WmPrintClientPaintsTheControlWhereTheOriginIs) {
  TForm form(nullptr);
  form.SetBounds(10, 10, 100, 80);
  auto* control = new Painted(&form);
  control->SetParent(&form);
  control->SetBounds(0, 0, 30, 20);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(60, 50);
  SelectObject(mem, bmp);
  // Black differs from both colours of the control, so pixels that it did not paint can be told
  // apart.
  PatBlt(mem, 0, 0, 60, 50, BLACKNESS);
  SetViewportOrgEx(mem, 20, 10, nullptr);
  TMessage m{WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT, 0};
  HandleWMPrintClient(control, m);
  EXPECT_EQ(m.Result, 1);
  TPoint org;
  GetViewportOrgEx(mem, &org);
  EXPECT_EQ(org, Point(20, 10));  // the context's state is kept
  // GetPixel goes through the origin as well; with it back at 0, 0 the numbers below are positions
  // in the bitmap, and the control's corner is at 20, 10.
  SetViewportOrgEx(mem, 0, 0, nullptr);
  EXPECT_EQ(GetPixel(mem, 20 + 5, 10 + 5), COLORREF{0x0000FF});
  EXPECT_EQ(GetPixel(mem, 20 + 1, 10 + 1), COLORREF{0xFFFFFF});
  EXPECT_EQ(GetPixel(mem, 20 + 31, 10 + 5), COLORREF{0});  // outside the control
  EXPECT_EQ(GetPixel(mem, 19, 9), COLORREF{0});
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST_F(Pixmap, TextWidthsLeaveAcceleratorMarksOutWhenAsked) {
  SelectObject(dc, GetStockFont(DEFAULT_GUI_FONT));
  auto wide = [&](const WideString& s) {
    TSize size;
    GetTextExtentPoint32W(dc, s.data(), static_cast<int>(s.size()), &size);
    return size.cx;
  };
  EXPECT_EQ(GetTextWidthW(dc, u"&Save && close", true), wide(u"Save & close"));
  EXPECT_EQ(GetTextWidthW(dc, u"&Save", false), wide(u"&Save"));
  EXPECT_EQ(GetTextWidthA(dc, "&Save && close", true), wide(u"Save & close"));
  EXPECT_EQ(GetTextExtentW(dc, u"\u03a9").cy, GetTextHeight(dc));
  EXPECT_THROW(GetTextExtentW(nullptr, u"x"), EOSError);
  TRect r = Rect(0, 0, 0, 0);
  // DT_CALCRECT sizes r without drawing, and the length of 4 limits the text to "Save".
  DrawTextWide(dc, u"Save as", 4, r, DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(r.Width(), wide(u"Save"));
}

TEST(BarCommon, WideStringPropertiesReadEveryStringKind) {
  // vaUTF8String: a 4-byte count of bytes, then UTF-8.
  const std::string utf8 = "\xd0\x9f\xd1\x80\xd0\xb8 \xe4\xb8\xad";
  // 0x14 is the type byte. The count that follows is in bytes, not characters: three Cyrillic
  // letters, a space and one Chinese character take 6 + 1 + 3 = 10 bytes.
  std::string bytes(1, '\x14');
  const std::int32_t n = static_cast<std::int32_t>(utf8.size());
  bytes.append(reinterpret_cast<const char*>(&n), 4);
  bytes += utf8;
  // Then a wide string as written here, and a cut-off UTF-8 value.
  TMemoryStream m;
  m.WriteBuffer(bytes.data(), static_cast<int>(bytes.size()));
  {
    // The writer has to be gone before the next value is appended, so that anything it still
    // buffers reaches the stream in the right place.
    TWriter w(m);
    WriteWideStringProperty(w, u"\u4e2d!");
  }
  // The count says 9 but two bytes follow, so reading has to fail instead of returning a short
  // text. It comes last because nothing could be read after it.
  const char cut[] = {'\x14', '\x09', '\0', '\0', '\0', 'a', 'b'};
  m.WriteBuffer(cut, static_cast<int>(sizeof cut));
  TStringStream s{AnsiString(m.Bytes())};
  TReader r(s);
  EXPECT_EQ(ReadWideStringProperty(r), u"\u041f\u0440\u0438 \u4e2d");
  EXPECT_EQ(ReadWideStringProperty(r), u"\u4e2d!");
  EXPECT_THROW(ReadWideStringProperty(r), EReadError);
}
