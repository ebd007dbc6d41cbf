// The window machinery: real input through the queue, focus, capture,
// double clicks, posting and sending, timers, scroll bars and painting.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QWindow>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPalette>
#include <QWidget>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/Windows.h"
#include "platform/gui/detail/Layer.h"

namespace {

// Drives windows with synthetic input and posted messages, then checks what comes back. The
// fixture's window procedure writes each watched message to a shared log as it arrives, offers it
// to the test's hook and otherwise hands it to the default handling. A test sets up its windows,
// clears the log, queues input, runs the loop until idle and compares what Only picks out. Sent
// messages can be checked without running the loop, posted ones and input cannot. The painting
// tests read pixels back or count Qt paint events instead.
struct Rec {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};

class WindowsTest : public ::testing::Test {
protected:
  std::vector<Rec> log;
  // A message not in this list still reaches the hook and the default handling but leaves no
  // record. A test that needs another one, such as WM_ACTIVATE or WM_MOUSELEAVE, adds it before
  // that message can come. The list belongs to the fixture object, which gtest makes anew for each
  // test, so an addition does not carry over.
  std::vector<UINT> watch = {WM_KEYDOWN, WM_KEYUP, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR, WM_LBUTTONDOWN,
                             WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_RBUTTONDOWN, WM_MOUSEMOVE, WM_MOUSEWHEEL,
                             WM_SETFOCUS, WM_KILLFOCUS, WM_CAPTURECHANGED, WM_TIMER, WM_VSCROLL,
                             WM_HSCROLL, WM_USER, WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_PAINT,
                             WM_SIZE, WM_IME_COMPOSITION};
  // A test's own answer to messages, asked after the logging, so it cannot keep a message out of
  // the log. It returns -12345 for what it does not handle; zero would not do for that, being the
  // ordinary answer of a handled message.
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> hook;

  // Every call gives a new closure over the same fixture, so several windows write to one log and
  // are told apart by the handle in each record. The closure holds a bare pointer to the fixture,
  // so its windows must be gone before the fixture is.
  WindowProc Proc() {
    return [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (std::find(watch.begin(), watch.end(), m) != watch.end()) log.push_back({h, m, w, l});
      if (hook) {
        LRESULT r = hook(h, m, w, l);
        if (r != -12345) return r;
      }
      return DefWindowProc(h, m, w, l);
    };
  }

  // Runs once for the suite, as the classes stay registered between tests. TestWindow asks for
  // double clicks and has a white background; TestPlain sets neither, for tests of the other
  // behaviour. Caret blinking is switched off so that a count of caret pixels does not depend on
  // when it is taken.
  static void SetUpTestSuite() {
    WNDCLASS wc;
    wc.lpszClassName = "TestWindow";
    wc.style = CS_DBLCLKS;
    wc.hbrBackground = GetStockBrush(WHITE_BRUSH);
    RegisterClass(wc);
    WNDCLASS plain;
    plain.lpszClassName = "TestPlain";
    RegisterClass(plain);
    guitest::SetCaretBlinking(false);
  }

  HWND top = nullptr;
  // The loop is run after the creation and again after the focus change, so that their late
  // messages are logged before the log is cleared. Without this a test could find start-up
  // messages among its own. If the window cannot be made, the assertion ends the set-up and gtest
  // skips the test body.
  void SetUp() override {
    top = CreateWindowWithProc(0, "TestWindow", "Top", WS_POPUP | WS_VISIBLE, 100, 100, 300, 200, nullptr,
                               nullptr, nullptr, Proc());
    ASSERT_TRUE(top);
    guitest::RunUntilIdle();
    SetFocus(top);
    guitest::RunUntilIdle();
    log.clear();
  }
  void TearDown() override {
    // The hook often refers to local variables of the test body, which are gone by now. It must be
    // emptied before DestroyWindow, which sends messages through the same procedure.
    hook = nullptr;
    DestroyWindow(top);
    guitest::RunUntilIdle();
  }
  // A range of 0..99 shown ten at a time, at its start.
  static SCROLLINFO HundredInPagesOfTen() {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    si.nMin = 0;
    // The range includes nMax, so with a page of ten the furthest position is 99 - 10 + 1 = 90.
    si.nMax = 99;
    si.nPage = 10;
    si.nPos = 0;
    return si;
  }
  HWND Child(const char* cls, int x, int y, int w, int h, DWORD style = 0, DWORD ex = 0) {
    return CreateWindowWithProc(ex, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, w, h, top, nullptr, nullptr,
                                Proc());
  }
  // A child that paints nothing, so what its image keeps shows.
  HWND UnpaintedChild(int w, int h) {
    return CreateWindowWithProc(0, "TestPlain", "", WS_CHILD | WS_VISIBLE, 0, 0, w, h, top, nullptr, nullptr,
                                [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                  if (m == WM_PAINT || m == WM_ERASEBKGND) {
                                    // No BeginPaint is called here, so the update region has to be
                                    // cleared by hand or the paint message would stay due.
                                    // Answering 1 to WM_ERASEBKGND says the background is dealt
                                    // with, so nothing is drawn over the pixels under test.
                                    ValidateRect(h, nullptr);
                                    return 1;
                                  }
                                  return DefWindowProc(h, m, w, l);
                                });
  }
  // A paint handler's work: the update region filled with a colour.
  static LRESULT PaintWith(HWND h, COLORREF color) {
    // BeginPaint gives the rectangle that needs painting and clears the update region, so the call
    // must be paired with EndPaint and made inside WM_PAINT. The zero returned is the handled
    // answer, which the hooks pass straight on.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &ps.rcPaint, b);
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  }
  // Draws through GetDC, outside any paint message, so it neither needs nor changes an update
  // region. With an unpainted child this puts known pixels in place that no later paint replaces.
  static void Fill(HWND h, const TRect& r, COLORREF color) {
    HDC dc = GetDC(h);
    HBRUSH b = CreateSolidBrush(color);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(h, dc);
  }
  // Keeps the order of arrival and returns copies, so the result stays valid when the log is
  // cleared or grows afterwards. The order in which the messages are listed in the call has no
  // effect.
  std::vector<Rec> Only(std::initializer_list<UINT> msgs) {
    std::vector<Rec> out;
    for (auto& r : log)
      if (std::find(msgs.begin(), msgs.end(), r.msg) != msgs.end()) out.push_back(r);
    return out;
  }
};

TEST_F(WindowsTest, KeyPressArrivesAsKeyDownAndCharWithVirtualKeyAnd1251Byte) {
  struct Case {
    char ch;
    Word vk;
    unsigned char byte;
  } cases[] = {
      {'a', 'A', 'a'},
      {'Z', 'Z', 'Z'},
      {'7', '7', '7'},
      {"ж"_a[0], VK_OEM_1, 0xE6},   // the key of ";" on the Russian layout
      {"Я"_a[0], 'Z', 0xDF},
      {"ё"_a[0], VK_OEM_3, 0xB8},
  };
  for (auto& c : cases) {
    // Each case starts from an empty log, so exactly three records are expected: down, character,
    // up. The virtual key names the key and ignores case, so 'a' gives 'A', while the character
    // keeps it.
    log.clear();
    guitest::Char(top, c.ch);
    guitest::RunUntilIdle();
    auto keys = Only({WM_KEYDOWN, WM_CHAR, WM_KEYUP});
    ASSERT_EQ(keys.size(), 3u) << int(static_cast<unsigned char>(c.ch));
    EXPECT_EQ(keys[0].msg, UINT(WM_KEYDOWN));
    EXPECT_EQ(keys[0].w, c.vk);
    EXPECT_EQ(keys[1].msg, UINT(WM_CHAR));
    // The character must arrive as a value from 0 to 255. The byte 0xE6 held in a signed char
    // would be -26 and would no longer match once widened, which is why the expected bytes are
    // unsigned.
    EXPECT_EQ(keys[1].w, c.byte);
    EXPECT_EQ(keys[2].msg, UINT(WM_KEYUP));
    // Bit 31 of the key data is set for a release and clear for a press.
    EXPECT_EQ(keys[2].l & (1L << 31), 1L << 31);
  }
}

TEST_F(WindowsTest, CtrlLetterInCyrillicLayoutIsTheLatinVirtualKeyWithControlCharacter) {
  // A Cyrillic layout gives the letter "я" for the key of Z; Ctrl+that key
  // must still be Ctrl+Z.
  guitest::KeyDown(top, 'Z', guitest::Ctrl);
  guitest::RunUntilIdle();
  auto keys = Only({WM_KEYDOWN, WM_CHAR});
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0].w, WPARAM('Z'));
  // Ctrl with a letter gives the letter's place in the alphabet: Z is the 26th, so 0x1A.
  EXPECT_EQ(keys[1].w, WPARAM(0x1A));
  EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
  // The release is sent without the Ctrl modifier, and the key state read afterwards must follow
  // that: the high bit, set while a key is down, has to be clear again.
  guitest::KeyUp(top, 'Z');
  guitest::RunUntilIdle();
  EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
}

TEST_F(WindowsTest, NonLatinLayoutsUseTheKeyPlaceLatinLayoutsTheirLetters) {
  struct Case {
    char32_t layoutKey;
    unsigned scan;  // evdev
    AnsiString text;
    unsigned mods;
    Word vk;
    int ch;
  } cases[] = {
      {U'я', 44, "я"_a, guitest::None, 'Z', 0xFF},           // Russian: the Z key
      {U'я', 44, "я"_a, guitest::Ctrl, 'Z', 0x1A},           // Ctrl+Z still undoes
      {U'с', 46, "с"_a, guitest::Ctrl, 'C', 0x03},           // Ctrl+C
      {U'a', 16, "a", guitest::None, 'A', 'a'},               // AZERTY: A sits where Q is
      {U'ж', 39, "ж"_a, guitest::None, VK_OEM_1, 0xE6},
  };
  for (auto& c : cases) {
    log.clear();
    // A letter outside the Latin alphabet is placed by its scan code, so "я" at 44 is Z, with or
    // without Ctrl. A Latin letter is taken as it is: "a" at 16, where other layouts have Q, must
    // give 'A' and not 'Q'. The scan code itself is carried in bits 16 to 23 of the key data in
    // both cases.
    guitest::LayoutKey(top, c.layoutKey, c.scan, c.text, c.mods);
    guitest::RunUntilIdle();
    auto keys = Only({WM_KEYDOWN, WM_CHAR});
    ASSERT_EQ(keys.size(), 2u) << c.scan;
    EXPECT_EQ(keys[0].w, c.vk) << c.scan;
    EXPECT_EQ(keys[1].w, WPARAM(c.ch)) << c.scan;
    EXPECT_EQ((keys[0].l >> 16) & 0xFF, LPARAM(c.scan));
  }
}

TEST_F(WindowsTest, NavigationKeysHaveNoCharacterAndAltMakesSystemKeys) {
  guitest::Key(top, VK_LEFT);
  guitest::Key(top, VK_BACK, guitest::Alt);
  guitest::RunUntilIdle();
  auto keys = Only({WM_KEYDOWN, WM_CHAR, WM_SYSKEYDOWN, WM_SYSCHAR});
  // Three records, not four: the arrow gives a key down with no character, while Alt with
  // Backspace gives a system key down and a system character, 8. Releases are outside the filter.
  // Bit 29 of the last record's key data says Alt was held.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].msg, UINT(WM_KEYDOWN));
  EXPECT_EQ(keys[0].w, WPARAM(VK_LEFT));
  EXPECT_EQ(keys[1].msg, UINT(WM_SYSKEYDOWN));
  EXPECT_EQ(keys[2].msg, UINT(WM_SYSCHAR));
  EXPECT_EQ(keys[2].w, WPARAM(8));
  EXPECT_TRUE(keys[2].l & (1L << 29));
}

TEST_F(WindowsTest, KeysGoToTheFocusWindow) {
  HWND a = Child("TestWindow", 0, 0, 50, 50);
  SetFocus(a);
  guitest::RunUntilIdle();
  log.clear();
  guitest::Char(top, 'q');  // the event reaches the top-level widget
  guitest::RunUntilIdle();
  auto keys = Only({WM_CHAR});
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].hwnd, a);
}

TEST_F(WindowsTest, FocusChangeSendsKillAndSetFocusWithTheOtherWindow) {
  HWND a = Child("TestWindow", 0, 0, 50, 50);
  HWND b = Child("TestWindow", 60, 0, 50, 50);
  SetFocus(a);
  log.clear();
  // SetFocus returns the window that had the focus and sends both messages before it returns, so
  // the log is read without running the loop. The window losing the focus hears first, and each is
  // told the other's handle in wParam.
  EXPECT_EQ(SetFocus(b), a);
  auto f = Only({WM_SETFOCUS, WM_KILLFOCUS});
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].hwnd, a);
  EXPECT_EQ(f[0].msg, UINT(WM_KILLFOCUS));
  EXPECT_EQ(f[0].w, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(f[1].hwnd, b);
  EXPECT_EQ(f[1].msg, UINT(WM_SETFOCUS));
  EXPECT_EQ(f[1].w, reinterpret_cast<WPARAM>(a));
  EXPECT_EQ(GetFocus(), b);
}

TEST_F(WindowsTest, MessagesCarryTheMousePositionOfTheirTime) {
  guitest::MouseMove(top, 30, 40);
  guitest::RunUntilIdle();
  // The first move has been handled when this is posted and the second is queued after it. The
  // message must therefore still report 30, 40 when it is taken, although a newer move has been
  // made by then. The point is converted before comparing because a message holds screen
  // coordinates.
  PostMessage(top, WM_USER, 0, 0);
  guitest::MouseMove(top, 50, 60);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
  TPoint c{30, 40};
  ClientToScreen(top, &c);
  EXPECT_EQ(m.pt, c);
  EXPECT_EQ(GetMessagePos(), c);
  guitest::RunUntilIdle();
}

TEST_F(WindowsTest, TheDesktopPaletteFillsTheSystemColours) {
  QPalette p = QGuiApplication::palette();
  QColor base = p.color(QPalette::Active, QPalette::Base);
  EXPECT_EQ(static_cast<COLORREF>(GetSysColor(COLOR_WINDOW)), static_cast<COLORREF>(RGB(base.red(), base.green(), base.blue())));
  QColor hl = p.color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(static_cast<COLORREF>(ColorToRGB(clHighlight)), static_cast<COLORREF>(RGB(hl.red(), hl.green(), hl.blue())));
  EXPECT_EQ(GetSysColor(200), 0);  // outside the table
}

TEST_F(WindowsTest, FocusIntoAnotherTopLevelWindowMovesTheActivationFirst) {
  // Activation is not watched by default. Adding it here, before the second window exists, is
  // early enough, since the log is cleared twice before the switch that is checked.
  watch.push_back(WM_ACTIVATE);
  HWND a = Child("TestWindow", 0, 0, 50, 50);
  SetFocus(a);
  HWND other = CreateWindowWithProc(0, "TestWindow", "Other", WS_POPUP | WS_VISIBLE, 500, 100, 100, 100, nullptr,
                                    nullptr, nullptr, Proc());
  HWND b = CreateWindowWithProc(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, other, nullptr, nullptr,
                                Proc());
  // Takes the activation back to top after the second window was made visible, which gives the
  // loop below late reports that contradict the current state.
  SetFocus(a);
  // The desktop's reports of the earlier activations come in late; they
  // must not take the activation or the focus away again.
  log.clear();
  guitest::RunUntilIdle();
  EXPECT_TRUE(Only({WM_KILLFOCUS, WM_SETFOCUS}).empty());
  ASSERT_EQ(GetActiveWindow(), top);
  ASSERT_EQ(GetFocus(), a);
  log.clear();
  // One call has to move both the activation and the focus: top is told it is inactive, then the
  // other window that it is active. The focus may pass through other windows on the way, so just
  // the first and last focus messages are checked, not their number.
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_EQ(GetFocus(), b);
  auto acts = Only({WM_ACTIVATE});
  ASSERT_EQ(acts.size(), 2u);
  EXPECT_EQ(acts[0].hwnd, top);
  EXPECT_EQ(LOWORD(acts[0].w), WA_INACTIVE);
  EXPECT_EQ(acts[1].hwnd, other);
  EXPECT_NE(LOWORD(acts[1].w), WA_INACTIVE);
  auto f = Only({WM_KILLFOCUS, WM_SETFOCUS});
  ASSERT_FALSE(f.empty());
  EXPECT_EQ(f.front().hwnd, a);
  EXPECT_EQ(f.front().msg, UINT(WM_KILLFOCUS));
  EXPECT_EQ(f.back().hwnd, b);
  EXPECT_EQ(f.back().msg, UINT(WM_SETFOCUS));
  DestroyWindow(other);
}

TEST_F(WindowsTest, ModalLoopTakesOnlyItsRangeAndLeavesTheRestInOrder) {
  // The wParam numbers the messages in posting order: 1 and 3 lie in the low range, 2 and 4 are
  // WM_USER + 2. Taking the second kind must give 2, 4, and what is left must still come out as 1,
  // 3, so filtering neither drops nor reorders the others.
  PostMessage(top, WM_USER, 1, 0);
  PostMessage(top, WM_USER + 2, 2, 0);
  PostMessage(top, WM_USER + 1, 3, 0);
  PostMessage(top, WM_USER + 2, 4, 0);
  MSG m;
  // Peeking without removal leaves the message in place.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u);
  std::vector<WPARAM> taken;
  while (PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 2, PM_REMOVE)) taken.push_back(m.wParam);
  EXPECT_EQ(taken, (std::vector<WPARAM>{2, 4}));
  std::vector<WPARAM> rest;
  while (PeekMessage(&m, top, WM_USER, WM_USER + 1, PM_REMOVE)) rest.push_back(m.wParam);
  EXPECT_EQ(rest, (std::vector<WPARAM>{1, 3}));
}

TEST_F(WindowsTest, QuitEndsGetMessageAfterPostedMessages) {
  PostMessage(top, WM_USER, 7, 0);
  // The quit is asked for after a message was posted, and that message must still come first.
  // GetMessage then returns 0 for the quit, with the exit code 3 in wParam, which is what ends an
  // ordinary message loop.
  PostQuitMessage(3);
  MSG m;
  ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, UINT(WM_USER));
  EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowsTest, SendRunsAtOnceWhilePostWaitsForTheLoop) {
  std::vector<int> order;
  // Handling the first message notes 1, posts a second and sends a third. The sent one answers 50
  // inside the call, although the posted one was queued before it; the posted one notes 100 when
  // the loop comes round. Hence 1, 50, 100.
  hook = [&](HWND h, UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m == WM_USER) {
      order.push_back(static_cast<int>(w));
      PostMessage(h, WM_USER + 1, 0, 0);
      order.push_back(static_cast<int>(SendMessage(h, WM_USER + 2, 0, 0)));
      return 0;
    }
    if (m == WM_USER + 1) {
      order.push_back(100);
      return 0;
    }
    if (m == WM_USER + 2) return 50;
    return -12345;
  };
  PostMessage(top, WM_USER, 1, 0);
  EXPECT_TRUE(order.empty());
  guitest::RunUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 50, 100}));
}

TEST_F(WindowsTest, MessagesPostedFromAnotherThreadWakeTheLoop) {
  std::thread t([this] {
    // The pause gives the main thread time to be already waiting inside GetMessage, so that the
    // post has to wake it and is not merely found in the queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PostMessage(top, WM_USER + 3, 42, 0);
  });
  MSG m;
  ASSERT_EQ(GetMessage(&m, nullptr, WM_USER + 3, WM_USER + 3), 1);
  EXPECT_EQ(m.wParam, 42u);
  t.join();
}

TEST_F(WindowsTest, MessageSentFromAnotherThreadRunsInTheUiThreadAndAnswers) {
  std::thread::id seen;
  hook = [&](HWND, UINT m, WPARAM w, LPARAM) -> LRESULT {
    if (m == WM_USER + 3) {
      seen = std::this_thread::get_id();
      return static_cast<LRESULT>(w * 2);
    }
    return -12345;
  };
  LRESULT answer = 0;
  std::thread t([&] { answer = SendMessage(top, WM_USER + 3, 21, 0); });
  // The sender waits in SendMessage until the window's thread has handled the message, so this
  // thread must keep running its loop; joining first would leave both waiting for each other. The
  // hook doubles 21 to 42, which differs from the starting 0 and so ends the wait early.
  for (int i = 0; i < 200 && answer == 0; ++i) guitest::RunFor(5);
  t.join();
  EXPECT_EQ(answer, 42);
  EXPECT_EQ(seen, std::this_thread::get_id());
}

TEST_F(WindowsTest, ClickGoesToTheWindowUnderThePointInClientCoordinates) {
  HWND a = Child("TestWindow", 10, 10, 50, 50);
  HWND b = Child("TestWindow", 100, 10, 50, 50);
  // The point is given in top's client coordinates and lies in the second child, which starts at
  // 100, 10. The message must carry 120 - 100 = 20 and 30 - 10 = 20, in that child's own
  // coordinates.
  guitest::Click(top, 120, 30);
  guitest::RunUntilIdle();
  auto downs = Only({WM_LBUTTONDOWN});
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(downs[0].hwnd, b);
  EXPECT_EQ(GET_X_LPARAM(downs[0].l), 20);
  EXPECT_EQ(GET_Y_LPARAM(downs[0].l), 20);
  EXPECT_EQ(downs[0].w & MK_LBUTTON, WPARAM(MK_LBUTTON));
  (void)a;
}

// A click whose window goes before its release comes (a test that ends in
// the middle of one, a window closed by its press): the button is let go
// all the same, and the keys of a later loop are not taken for a drag.
TEST_F(WindowsTest, AReleaseWhoseWindowIsGoneStillLetsTheButtonGo) {
  for (guitest::Button b : {guitest::Button::Left, guitest::Button::Right}) {
    const int vk = b == guitest::Button::Left ? VK_LBUTTON : VK_RBUTTON;
    HWND gone = CreateWindowWithProc(0, "TestWindow", "Gone", WS_POPUP | WS_VISIBLE, 150, 150, 100, 100, nullptr,
                                     nullptr, nullptr, Proc());
    guitest::RunUntilIdle();
    guitest::MouseDown(gone, 20, 20, b);
    guitest::RunUntilIdle();
    // GetKeyState sets the high bit while a button is down, which makes its signed result
    // negative.
    ASSERT_LT(GetKeyState(vk), 0) << vk;
    // The release is queued and its window destroyed before the loop can deliver it, so no window
    // is left to receive it. The button's state has to be updated all the same.
    guitest::MouseUp(gone, 20, 20, b);
    DestroyWindow(gone);
    guitest::RunUntilIdle();
    EXPECT_GE(GetKeyState(vk), 0) << vk;
    // The next click elsewhere carries no button still held.
    log.clear();
    guitest::MouseDown(top, 10, 10);
    guitest::RunUntilIdle();
    auto downs = Only({WM_LBUTTONDOWN});
    ASSERT_EQ(downs.size(), 1u);
    // A right button still thought to be held would show here as MK_RBUTTON. A left one could not
    // be told from the new press, so for that round the key state check above is the one that
    // counts.
    EXPECT_EQ(downs[0].w & (MK_LBUTTON | MK_RBUTTON), WPARAM(MK_LBUTTON)) << vk;
    guitest::MouseUp(top, 10, 10);
    guitest::RunUntilIdle();
  }
}

// A window may be the first thing a program makes, before anything else
// has started the desktop's side (its class's cursor among them). In a
// process of its own, where nothing has yet.
TEST(WindowsFirst, AWindowMayBeTheFirstThingAProgramMakes) {
  // The threadsafe style runs the test program again for the statement, so the child process
  // starts fresh instead of inheriting what this one has already started. For the same reason this
  // test stands in a suite of its own, outside the fixture whose set-up makes a window.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        WNDCLASS wc;
        wc.lpszClassName = "FirstWindow";
        wc.hCursor = LoadCursor(IDC_ARROW);
        RegisterClass(wc);
        HWND h = CreateWindowEx(0, "FirstWindow", "First", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                                nullptr);
        ::_exit(h && IsWindow(h) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(WindowsTest, ClickGoesToTheCaptureWindowAndCaptureLossIsReported) {
  HWND a = Child("TestWindow", 10, 10, 50, 50);
  HWND b = Child("TestWindow", 100, 10, 50, 50);
  SetCapture(a);
  // The point lies over the second child, but the first has the capture and gets both press and
  // release, with x counted from its own edge: 120 - 10 = 110.
  guitest::Click(top, 120, 30);
  guitest::RunUntilIdle();
  auto downs = Only({WM_LBUTTONDOWN, WM_LBUTTONUP});
  ASSERT_EQ(downs.size(), 2u);
  EXPECT_EQ(downs[0].hwnd, a);
  EXPECT_EQ(GET_X_LPARAM(downs[0].l), 110);
  SetCapture(b);
  auto lost = Only({WM_CAPTURECHANGED});
  // Exactly one loss so far means that the click itself did not end the capture. It is reported at
  // once by SetCapture to the old holder, with the new holder in lParam; ReleaseCapture reports to
  // the last holder in the same way.
  ASSERT_EQ(lost.size(), 1u);
  EXPECT_EQ(lost[0].hwnd, a);
  EXPECT_EQ(lost[0].l, reinterpret_cast<LPARAM>(b));
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Only({WM_CAPTURECHANGED}).back().hwnd, b);
}

TEST_F(WindowsTest, DoubleClicksFollowTheWindowsRules) {
  HWND plain = Child("TestPlain", 150, 10, 50, 50);
  // A class with CS_DBLCLKS: down, dblclk, then the third press starts afresh.
  for (int i = 0; i < 3; ++i) guitest::Click(top, 20, 20);
  guitest::RunUntilIdle();
  auto a = Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a[0].msg, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(a[1].msg, UINT(WM_LBUTTONDBLCLK));
  EXPECT_EQ(a[2].msg, UINT(WM_LBUTTONDOWN));
  // Too far apart: no double click.
  log.clear();
  // These clicks follow each other as fast as the ones above, so it is the 26 - 20 = 6 pixels
  // between them that must keep the second a plain press.
  guitest::Click(top, 20, 80);
  guitest::Click(top, 26, 80);
  guitest::RunUntilIdle();
  auto b = Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[1].msg, UINT(WM_LBUTTONDOWN));
  // Without CS_DBLCLKS the second press stays a press.
  log.clear();
  guitest::DoubleClick(top, 160, 20);
  guitest::RunUntilIdle();
  auto c = Only({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK});
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].hwnd, plain);
  EXPECT_EQ(c[1].msg, UINT(WM_LBUTTONDOWN));
}

TEST_F(WindowsTest, WheelArrivesIn120StepsAndClimbsToTheParent) {
  HWND a = Child("TestPlain", 10, 10, 50, 50);
  (void)a;
  guitest::Wheel(top, 20, 20, -120);
  guitest::Wheel(top, 20, 20, 40);
  guitest::RunUntilIdle();
  auto w = Only({WM_MOUSEWHEEL});
  // The child leaves the wheel to its default handling, which hands it up.
  std::vector<int> deltas;
  // A wheel message the child received is in the log too, so just those that reached top are
  // counted. The 40 is a third of a step and must come through as it is, not rounded or saved up
  // to 120.
  for (auto& r : w)
    if (r.hwnd == top) deltas.push_back(GET_WHEEL_DELTA_WPARAM(r.w));
  EXPECT_EQ(deltas, (std::vector<int>{-120, 40}));
}

TEST_F(WindowsTest, TimersPostTimerMessagesWithTheirIdsUntilKilled) {
  SetTimer(top, 5, 20);
  guitest::RunFor(120);
  auto t = Only({WM_TIMER});
  // At 20 ms about six ticks fit into 120 ms, but a busy machine may deliver fewer, so two are
  // enough to show that the timer repeats. After KillTimer three periods must pass in silence.
  ASSERT_GE(t.size(), 2u);
  EXPECT_EQ(t[0].w, 5u);
  KillTimer(top, 5);
  log.clear();
  guitest::RunFor(60);
  EXPECT_TRUE(Only({WM_TIMER}).empty());
}

TEST_F(WindowsTest, ScrollBarRangeShowsAndHidesTheBarAndChangesTheClient) {
  HWND a = Child("TestWindow", 0, 0, 200, 150);
  TRect c;
  GetClientRect(a, &c);
  EXPECT_EQ(c.Width(), 200);
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 1;
  si.nMax = 100;
  si.nPage = 10;
  si.nPos = 95;
  // The position asked for, 95, would leave less than a page after it; the call returns the one
  // really set, 100 - 10 + 1 = 91.
  EXPECT_EQ(SetScrollInfo(a, SB_VERT, &si, true), 91);  // limited to max - page + 1
  GetClientRect(a, &c);
  EXPECT_EQ(c.Width(), 200 - GetSystemMetrics(SM_CXVSCROLL));
  auto sizes = Only({WM_SIZE});
  ASSERT_FALSE(sizes.empty());
  // The bar takes its 17 pixels from the client area, 200 - 17 = 183, and the window is told by
  // WM_SIZE as for any other change of client size.
  EXPECT_EQ(LOWORD(static_cast<std::uintptr_t>(sizes.back().l)), 183);
  si.fMask = SIF_PAGE;
  // A page of 200 covers the whole range of 1 to 100, so there is nothing to scroll and the bar
  // goes away. With SIF_DISABLENOSCROLL the same page keeps the bar in place with both arrows
  // disabled, and the client stays narrow.
  si.nPage = 200;
  SetScrollInfo(a, SB_VERT, &si, true);
  GetClientRect(a, &c);
  EXPECT_EQ(c.Width(), 200);
  si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
  SetScrollInfo(a, SB_VERT, &si, true);
  GetClientRect(a, &c);
  EXPECT_EQ(c.Width(), 183);
  EXPECT_EQ(GetScrollBarArrows(a, SB_VERT), UINT(ESB_DISABLE_BOTH));
}

// A window off the screen given ranges and positions shows the bar of the
// last of them, read while hidden and once shown, as one on the screen does.
TEST_F(WindowsTest, ScrollBarsOfAHiddenWindowShowTheirLastState) {
  HWND parent = CreateWindowWithProc(0, "TestWindow", "", WS_CHILD, 150, 10, 120, 150, top, nullptr, nullptr, Proc());
  HWND hidden = CreateWindowWithProc(0, "TestWindow", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, 0, 100, 120, parent,
                                     nullptr, nullptr, Proc());
  HWND shown = Child("TestWindow", 10, 10, 100, 120, WS_VSCROLL);
  guitest::RunUntilIdle();
  // Reads one column of pixels down the middle of the bar, which covers the last 17 of 100 pixels.
  // The thumb's place shows in it, so two equal columns mean two bars in the same state.
  auto bar = [](HWND h) {
    auto px = guitest::WindowPixels(h);
    std::vector<COLORREF> column;
    for (int y = 0; y < 120; ++y) column.push_back(px.At(100 - 8, y));
    return column;
  };
  SCROLLINFO si = HundredInPagesOfTen();
  for (HWND h : {hidden, shown}) SetScrollInfo(h, SB_VERT, &si, true);
  guitest::RunUntilIdle();
  const auto atTop = bar(shown);
  // The last position is neither the first nor the largest of the three, so a bar left at either
  // of those would differ from the visible one. The child has the visible style itself; it is off
  // the screen because its parent is hidden.
  for (int pos : {20, 60, 45}) {
    si.fMask = SIF_POS;
    si.nPos = pos;
    for (HWND h : {hidden, shown}) SetScrollInfo(h, SB_VERT, &si, true);
  }
  guitest::RunUntilIdle();
  const auto moved = bar(shown);
  EXPECT_NE(moved, atTop);
  EXPECT_EQ(bar(hidden), moved);
  si.nPos = 90;
  for (HWND h : {hidden, shown}) SetScrollInfo(h, SB_VERT, &si, true);
  ShowWindow(parent, SW_SHOW);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar(hidden), bar(shown));
  // Guards the comparison above: two bars that both failed to move would be equal as well.
  EXPECT_NE(bar(shown), moved);
  DestroyWindow(parent);
}

TEST_F(WindowsTest, ClicksOnTheScrollBarSendScrollCodes) {
  HWND a = Child("TestWindow", 0, 0, 200, 150, WS_VSCROLL);
  SCROLLINFO si = HundredInPagesOfTen();
  SetScrollInfo(a, SB_VERT, &si, true);
  guitest::RunUntilIdle();
  log.clear();
  int barX = 183 + 8;  // client coordinates right of the client area
  guitest::Click(a, barX, 150 - 8);  // the down arrow
  guitest::RunUntilIdle();
  auto codes = Only({WM_VSCROLL});
  // One press on an arrow and its release give exactly two codes. The press on the track below is
  // checked for at least two, which allows for repeats.
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_EQ(LOWORD(codes[0].w), SB_LINEDOWN);
  EXPECT_EQ(LOWORD(codes[1].w), SB_ENDSCROLL);
  log.clear();
  guitest::Click(a, barX, 120);  // the track below the thumb
  guitest::RunUntilIdle();
  codes = Only({WM_VSCROLL});
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(LOWORD(codes[0].w), SB_PAGEDOWN);
  // Dragging the thumb reports track positions, then the final position.
  log.clear();
  // No handler here answers WM_VSCROLL by setting a position, so the thumb is still at the top
  // after the earlier clicks and y 25 takes hold of it. The position report is looked for next to
  // last because SB_ENDSCROLL closes the drag.
  guitest::Drag(a, {barX, 25}, {barX, 80}, 3);
  codes = Only({WM_VSCROLL});
  ASSERT_GE(codes.size(), 3u);
  EXPECT_EQ(LOWORD(codes[0].w), SB_THUMBTRACK);
  EXPECT_EQ(LOWORD(codes[codes.size() - 2].w), SB_THUMBPOSITION);
  EXPECT_GT(HIWORD(codes[codes.size() - 2].w), 0);
  EXPECT_EQ(LOWORD(codes.back().w), SB_ENDSCROLL);
  // A disabled arrow sends nothing.
  EnableScrollBar(a, SB_VERT, ESB_DISABLE_RTDN);
  log.clear();
  guitest::Click(a, barX, 150 - 8);
  guitest::RunUntilIdle();
  EXPECT_TRUE(Only({WM_VSCROLL}).empty());
}

TEST_F(WindowsTest, InvalidationPaintsOnlyTheUpdateRegion) {
  std::vector<TRect> painted;
  hook = [&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_PAINT) return -12345;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    painted.push_back(ps.rcPaint);
    HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
    TRect all = Rect(0, 0, 300, 200);
    FillRect(dc, &all, b);  // clipped to the update region
    DeleteObject(b);
    EndPaint(h, &ps);
    return 0;
  };
  guitest::RunUntilIdle();
  // Drops whatever is still waiting to be painted, so that the rectangle invalidated below is the
  // whole update region. The white fill then gives a known ground, and the paints recorded so far
  // are forgotten.
  ValidateRect(top, nullptr);
  HDC dc = GetDC(top);
  TRect all = Rect(0, 0, 300, 200);
  FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
  ReleaseDC(top, dc);
  painted.clear();
  TRect r = Rect(10, 20, 30, 40);
  InvalidateRect(top, &r, false);
  guitest::RunUntilIdle();
  ASSERT_EQ(painted.size(), 1u);
  EXPECT_EQ(painted[0], r);
  auto px = guitest::ClientPixels(top);
  // The handler fills the entire client area, yet only 20 by 20 pixels may turn red, because
  // drawing is clipped to the update region. Right and bottom edges are excluded: x 10 is red, x
  // 30 is still white.
  EXPECT_EQ(px.Count(all, RGB(255, 0, 0)), 20 * 20);
  EXPECT_EQ(px.At(10, 20), COLORREF(RGB(255, 0, 0)));
  EXPECT_EQ(px.At(30, 20), COLORREF(RGB(255, 255, 255)));
}

TEST_F(WindowsTest, DrawingOutsideThePaintHandlerShowsAtOnce) {
  guitest::RunUntilIdle();
  HDC dc = GetDC(top);
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
  TRect r = Rect(5, 5, 15, 15);
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(top, dc);
  // The loop is not run between the drawing and this read, so the 10 by 10 pixels must be there
  // without a paint message.
  auto px = guitest::ClientPixels(top);
  EXPECT_EQ(px.Count(Rect(0, 0, 300, 200), RGB(0, 0, 255)), 100);
}

// Counts the paints Qt gives a widget: each is one frame on the screen.
class PaintCounter : public QObject {
public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    // Returning false lets the event go on to the widget; the filter counts and must not swallow
    // the paint.
    return false;
  }
};

TEST_F(WindowsTest, AKeyAndThePaintsItCausesReachTheScreenAsOneFrame) {
  // Its down and character each draw, and the down invalidates: all of it
  // is shown at once, not message by message.
  hook = [&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    COLORREF colour;
    switch (m) {
      case WM_KEYDOWN: {
        colour = RGB(0, 0, 255);
        TRect r = Rect(100, 100, 120, 120);
        InvalidateRect(h, &r, false);
        break;
      }
      case WM_CHAR: colour = RGB(0, 128, 0); break;
      case WM_PAINT: return PaintWith(h, RGB(255, 255, 0));
      default: return -12345;
    }
    // The key down draws at x 10 to 30 and the character at 40 to 60, so neither covers the other
    // and each can be checked by a pixel of its own, at 15 and 45. The yellow of the paint lies
    // apart from both.
    const int at = m == WM_KEYDOWN ? 0 : 1;
    HDC dc = GetDC(h);
    HBRUSH b = CreateSolidBrush(colour);
    TRect r = Rect(10 + 30 * at, 10, 30 + 30 * at, 30);
    FillRect(dc, &r, b);
    DeleteObject(b);
    ReleaseDC(h, dc);
    return 0;
  };
  guitest::RunUntilIdle();
  PaintCounter counter;
  top->widget->installEventFilter(&counter);
  // A turn of the loop longer than a frame (a machine busy with other work)
  // may show what it drew so far: such a key is tried again.
  int pressPaints = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    counter.paints = 0;
    const auto t0 = std::chrono::steady_clock::now();
    // The press, as the desktop delivers it (its release comes later).
    guitest::KeyDown(top, 'A');
    MSG m;
    // The loop is written out instead of running until idle, so that it ends with the press and
    // the count can be read before the release is sent. TranslateMessage belongs to it, as in any
    // loop that expects characters.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    const auto took = std::chrono::steady_clock::now() - t0;
    pressPaints = counter.paints;
    guitest::KeyUp(top, 'A');
    guitest::RunUntilIdle();
    if (took < std::chrono::milliseconds(16)) break;
  }
  top->widget->removeEventFilter(&counter);
  EXPECT_EQ(pressPaints, 1);
  auto px = guitest::ClientPixels(top);
  EXPECT_EQ(px.At(15, 15), COLORREF(RGB(0, 0, 255)));
  EXPECT_EQ(px.At(45, 15), COLORREF(RGB(0, 128, 0)));
  EXPECT_EQ(px.At(110, 110), COLORREF(RGB(255, 255, 0)));
}

TEST_F(WindowsTest, AWindowFirstPutOnTheScreenShowsItsChildrenPainted) {
  // A top-level window with a child that paints itself red, shown: the
  // first picture Qt puts on the screen for it already holds the child's
  // paint, though the loop has not yet come round to any paint message.
  auto paintRed = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_PAINT ? PaintWith(h, RGB(255, 0, 0)) : DefWindowProc(h, m, w, l);
  };
  for (const bool popup : {true, false}) {
    SCOPED_TRACE(popup ? "popup" : "framed");
    HWND win = CreateWindowWithProc(0, "TestWindow", "Second", popup ? WS_POPUP : WS_OVERLAPPEDWINDOW, 400, 300,
                                    200, 150, nullptr, nullptr, nullptr, Proc());
    ASSERT_TRUE(win);
    HWND child = CreateWindowWithProc(0, "TestPlain", "", WS_CHILD | WS_VISIBLE, 20, 30, 60, 40, win, nullptr,
                                      nullptr, paintRed);
    ASSERT_TRUE(child);
    ShowWindow(win, SW_SHOWNOACTIVATE);
    // Qt's own events only: the expose, and the frame it composes.
    QImage* shown = nullptr;
    // Running the test loop here would deliver the child's paint message and hide the very thing
    // checked. Processing Qt's events alone leaves the first composed frame as it is; the loop
    // ends once the window is exposed and its backing store is an image.
    for (int i = 0; i < 50 && !shown; ++i) {
      QCoreApplication::processEvents();
      QBackingStore* store = win->widget->backingStore();
      if (win->widget->windowHandle() && win->widget->windowHandle()->isExposed() && store && store->paintDevice() &&
          store->paintDevice()->devType() == QInternal::Image)
        shown = static_cast<QImage*>(store->paintDevice());
    }
    ASSERT_TRUE(shown);
    // The child's middle, in the window's picture (its frame included).
    const TRect client = win->clientRect;
    // The child covers 20 to 80 across and 30 to 70 down, so its middle is 50, 50, moved by the
    // client area's offset because the picture includes the frame. The mask drops the alpha byte.
    // Qt keeps red in the high byte, unlike a COLORREF.
    EXPECT_EQ(shown->pixel(client.Left + 50, client.Top + 50) & 0xFFFFFF, 0xFF0000u)
        << "the child is blank in the window's first frame";
    DestroyWindow(win);
    guitest::RunUntilIdle();
  }
}

TEST_F(WindowsTest, ScrollingMovesPixelsAndInvalidatesTheUncoveredStrip) {
  guitest::RunUntilIdle();
  HDC dc = GetDC(top);
  HBRUSH b = CreateSolidBrush(RGB(0, 128, 0));
  TRect all = Rect(0, 0, 300, 200);
  FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
  TRect r = Rect(0, 50, 10, 60);
  FillRect(dc, &r, b);
  DeleteObject(b);
  ReleaseDC(top, dc);
  // Clears any earlier update region, so that the one read at the end comes from the scroll alone.
  ValidateRect(top, nullptr);
  TRect scroll = Rect(0, 0, 300, 200);
  HRGN upd = CreateRectRgn(0, 0, 0, 0);
  TRect ur;
  // Moving up by 20 carries the green square from y 50 to 30 and leaves rows 180 to 200 without
  // content. Those must come back in the rectangle and also stay in the window's own update
  // region, since no region is painted during the call.
  ScrollWindowEx(top, 0, -20, &scroll, &scroll, upd, &ur, SW_INVALIDATE);
  EXPECT_EQ(ur, Rect(0, 180, 300, 200));
  DeleteObject(upd);
  auto px = guitest::ClientPixels(top);
  EXPECT_EQ(px.At(0, 30), COLORREF(RGB(0, 128, 0)));
  EXPECT_EQ(px.At(0, 50), COLORREF(RGB(255, 255, 255)));
  TRect u;
  EXPECT_TRUE(GetUpdateRect(top, &u, false));
  EXPECT_EQ(u, Rect(0, 180, 300, 200));
}

TEST_F(WindowsTest, CaretIsDrawnInvertedOverTheWindow) {
  guitest::RunUntilIdle();
  HDC dc = GetDC(top);
  TRect all = Rect(0, 0, 300, 200);
  FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
  ReleaseDC(top, dc);
  CreateCaret(top, nullptr, 2, 16);
  SetCaretPos(40, 10);
  auto hidden = guitest::ClientPixels(top);
  EXPECT_EQ(hidden.Count(all, RGB(0, 0, 0)), 0);
  ShowCaret(top);
  auto shown = guitest::ClientPixels(top);
  // The caret inverts the white beneath it, which gives 2 x 16 = 32 black pixels. Inverting again
  // when it is hidden must restore the white, so the later count is zero.
  EXPECT_EQ(shown.Count(all, RGB(0, 0, 0)), 32);
  EXPECT_EQ(shown.At(40, 10), COLORREF(RGB(0, 0, 0)));
  HideCaret(top);
  EXPECT_EQ(guitest::ClientPixels(top).Count(all, RGB(0, 0, 0)), 0);
  DestroyCaret();
}

// A 2 x 10 caret shown on the white window, blinking at the period given;
// the desktop's rate and no blinking again when done.
struct BlinkingCaret {
  explicit BlinkingCaret(HWND top, UINT period) {
    guitest::RunUntilIdle();
    HDC dc = GetDC(top);
    TRect all = Rect(0, 0, 300, 200);
    FillRect(dc, &all, GetStockBrush(WHITE_BRUSH));
    ReleaseDC(top, dc);
    guitest::SetCaretBlinking(true);
    SetCaretBlinkTime(period);
    CreateCaret(top, nullptr, 2, 10);
    ShowCaret(top);
  }
  // Blinking and its rate are settings outside this object, so they are put back here, where it
  // happens even if a test leaves early. Otherwise later pixel counts would depend on the moment
  // they are taken.
  ~BlinkingCaret() {
    DestroyCaret();
    SetCaretBlinkTime(530);
    guitest::SetCaretBlinking(false);
  }
};

TEST_F(WindowsTest, ACaretBlinksAtTheDesktopRateAndMovingItShowsItAtOnce) {
  BlinkingCaret caret(top, 40);
  TRect all = Rect(0, 0, 300, 200);
  bool sawOn = false, sawOff = false;
  for (int i = 0; i < 20 && !(sawOn && sawOff); ++i) {
    // Samples 15 ms apart fall more than once into each phase of 40 ms. A full count of 2 x 10 =
    // 20 black pixels means shown and zero means hidden; the loop stops as soon as both have been
    // seen.
    guitest::RunFor(15);
    int black = guitest::ClientPixels(top).Count(all, RGB(0, 0, 0));
    sawOn |= black == 20;
    sawOff |= black == 0;
  }
  EXPECT_TRUE(sawOn);
  EXPECT_TRUE(sawOff);
  SetCaretPos(100, 50);  // a move restarts the blink in the shown phase
  EXPECT_EQ(guitest::ClientPixels(top).At(100, 50), COLORREF(RGB(0, 0, 0)));
}

// A caret moved late in its shown phase stays shown a whole period from the
// move (past the switch due before it), then blinks on at that rate.
TEST_F(WindowsTest, AMovedCaretStaysShownAWholePeriodFromTheMove) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); };
  const int period = 300;
  BlinkingCaret caret(top, period);
  // The first switch is due 300 ms after the caret is shown, so moving it at 220 leaves about 80
  // ms. If the move did not restart the period, the caret would vanish well inside the stretch
  // checked below.
  guitest::RunFor(period - 80);
  SetCaretPos(100, 50);
  const auto moved = Clock::now();
  // Only what is read well inside the period after the move counts: a
  // machine that falls behind reads later, not wrongly.
  while (ms(Clock::now() - moved) < period + 60) {
    guitest::RunFor(15);
    const bool on = guitest::ClientPixels(top).At(100, 50) == COLORREF(RGB(0, 0, 0));
    // The clock is read after the pixels, so a slow reading falls outside the 260 ms that count
    // instead of failing. The loop itself runs to 360 ms, past the end of the new period, before
    // the search for the hidden phase begins.
    if (ms(Clock::now() - moved) < period - 40) {
      EXPECT_TRUE(on) << ms(Clock::now() - moved) << " ms after the move";
    }
  }
  bool sawOff = false;
  for (int i = 0; i < 40 && !sawOff; ++i) {
    guitest::RunFor(15);
    sawOff = guitest::ClientPixels(top).At(100, 50) != COLORREF(RGB(0, 0, 0));
  }
  EXPECT_TRUE(sawOff) << "the blink goes on after the move's period";
}

// A key that changes a row and moves the caret: the caret's old and new
// places reach the screen with the row's paint, in one frame, not in a
// frame of their own before it. A caret moved with no paint due shows at
// once, in a frame of its own.
TEST_F(WindowsTest, ACaretMovedWhileItsWindowWaitsToBePaintedIsShownWithThatPaint) {
  // Counts the frames and gathers the regions they covered, so that both the number of paints and
  // the places they reached can be checked.
  struct Frames : QObject {
    int count = 0;
    QRegion shown;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) {
        ++count;
        shown += static_cast<QPaintEvent*>(e)->region();
      }
      return false;
    }
  } frames;
  hook = [](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_PAINT) return -12345;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    FillRect(dc, &ps.rcPaint, GetStockBrush(WHITE_BRUSH));
    EndPaint(h, &ps);
    return 0;
  };
  CreateCaret(top, nullptr, 2, 10);
  SetCaretPos(10, 10);
  ShowCaret(top);
  guitest::RunUntilIdle();
  QWidget* w = top->widget;
  ASSERT_NE(w, nullptr);
  w->installEventFilter(&frames);
  // Qt reports regions in widget coordinates, which include the frame, while the caret is placed
  // in the client area; this offset turns one into the other.
  const QPoint client(top->clientRect.Left, top->clientRect.Top);

  TRect row = Rect(0, 30, 300, 45);
  // The row covers y 30 to 45. The caret's new place lies inside it, but the old one at 10, 10
  // does not, so finding the old place in the single frame shows that the erased caret was added
  // to the row's paint.
  InvalidateRect(top, &row, false);
  SetCaretPos(60, 32);
  guitest::RunUntilIdle();
  EXPECT_EQ(frames.count, 1);
  EXPECT_TRUE(frames.shown.contains(QRect(QPoint(10, 10) + client, QSize(2, 10))));  // where it was
  EXPECT_TRUE(frames.shown.contains(QRect(QPoint(60, 32) + client, QSize(2, 10))));  // where it is
  EXPECT_EQ(guitest::ClientPixels(top).At(60, 32), COLORREF(RGB(0, 0, 0)));

  frames.count = 0;
  SetCaretPos(100, 60);
  guitest::RunUntilIdle();
  EXPECT_EQ(frames.count, 1);
  EXPECT_EQ(guitest::ClientPixels(top).At(100, 60), COLORREF(RGB(0, 0, 0)));
  w->removeEventFilter(&frames);
  DestroyCaret();
}

TEST_F(WindowsTest, InputMethodTextArrivesAsCompositionThenCharacters) {
  guitest::ImeCommit(top, "Привет"_a);
  guitest::RunUntilIdle();
  auto ime = Only({WM_IME_COMPOSITION});
  ASSERT_EQ(ime.size(), 1u);
  EXPECT_EQ(ImmGetResultString(top), "Привет"_a);
  auto chars = Only({WM_CHAR});
  // Six letters are six bytes in this code page, hence six characters. The first is compared as an
  // unsigned byte, since these letters lie above 127 and would be negative as signed chars.
  ASSERT_EQ(chars.size(), 6u);
  EXPECT_EQ(chars[0].w, static_cast<unsigned char>("П"_a[0]));
}

TEST_F(WindowsTest, DestroyingAWindowSendsDestroyMessagesParentFirstAndFreesChildren) {
  std::vector<std::pair<HWND, UINT>> seen;
  HWND a = Child("TestWindow", 0, 0, 50, 50);
  HWND b = CreateWindowWithProc(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr,
                                [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                  if (m == WM_DESTROY || m == WM_NCDESTROY) seen.push_back({h, m});
                                  return DefWindowProc(h, m, w, l);
                                });
  // The first window was made with the fixture's procedure, so it is replaced by one that writes
  // to the same list as its child's. A single list shows how the messages of the two windows
  // interleave.
  SetWindowProc(a, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DESTROY || m == WM_NCDESTROY) seen.push_back({h, m});
    return DefWindowProc(h, m, w, l);
  });
  SetFocus(b);
  DestroyWindow(a);
  // The parent hears WM_DESTROY before its child does, but WM_NCDESTROY after it, so a parent's
  // last message comes when its children are already gone. All four are sent inside DestroyWindow.
  // The focus was in the child, so none is left.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], std::make_pair(a, UINT(WM_DESTROY)));
  EXPECT_EQ(seen[1], std::make_pair(b, UINT(WM_DESTROY)));
  EXPECT_EQ(seen[2], std::make_pair(b, UINT(WM_NCDESTROY)));
  EXPECT_EQ(seen[3], std::make_pair(a, UINT(WM_NCDESTROY)));
  EXPECT_FALSE(IsWindow(a));
  EXPECT_FALSE(IsWindow(b));
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowsTest, DestroyedWindowsLeaveNoWidgetsBehindOnceMessagesAreTaken) {
  guitest::RunUntilIdle();
  const auto before = QApplication::allWidgets().size();
  HWND a = Child("TestWindow", 0, 0, 50, 50);
  CreateWindowWithProc(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, nullptr, nullptr, Proc());
  HWND other = CreateWindowWithProc(0, "TestWindow", "Other", WS_POPUP | WS_VISIBLE, 10, 10, 80, 60, nullptr,
                                    nullptr, nullptr, Proc());
  guitest::RunUntilIdle();
  // One widget for each of the three windows made: the child, its own child and the popup.
  EXPECT_EQ(QApplication::allWidgets().size(), before + 3);
  // Destroyed outside any message and from inside one.
  DestroyWindow(a);
  hook = [&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    if (m != WM_USER || h != other) return -12345;
    // Destroys the window while its own procedure is still running, which is the case where its
    // widget cannot simply be deleted on the spot.
    DestroyWindow(h);
    return 0;
  };
  PostMessage(other, WM_USER, 0, 0);
  guitest::RunUntilIdle();
  EXPECT_FALSE(IsWindow(other));
  MSG msg;
  // Called for what looking at the queue does on the way, not for its result: the widget count has
  // to be back to its start once messages have been asked for again.
  PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(QApplication::allWidgets().size(), before);
}

TEST_F(WindowsTest, ResizingKeepsThePixelsEverySizeCoveredAndWhitensTheRest) {
  HWND c = UnpaintedChild(100, 100);
  guitest::RunUntilIdle();
  TRect all = Rect(0, 0, 100, 100);
  Fill(c, all, RGB(255, 0, 0));
  const UINT flags = SWP_NOMOVE | SWP_NOZORDER;
  // Each size keeps what fits into it, and pixels cut off do not return. From 100 x 100 to 40
  // wide, then to 60 high, leaves 40 x 60 = 2400 red pixels, and the regrown parts are white. The
  // later 70 x 70 still covers that block, so going there and back costs nothing.
  SetWindowPos(c, nullptr, 0, 0, 40, 100, flags);
  SetWindowPos(c, nullptr, 0, 0, 100, 60, flags);
  SetWindowPos(c, nullptr, 0, 0, 100, 100, flags);
  auto px = guitest::ClientPixels(c);
  EXPECT_EQ(px.Count(all, RGB(255, 0, 0)), 40 * 60);
  EXPECT_EQ(px.At(39, 59), COLORREF(RGB(255, 0, 0)));
  EXPECT_EQ(px.At(40, 0), COLORREF(RGB(255, 255, 255)));
  EXPECT_EQ(px.At(0, 60), COLORREF(RGB(255, 255, 255)));
  guitest::RunUntilIdle();
  EXPECT_EQ(guitest::ClientPixels(c).Count(all, RGB(255, 0, 0)), 40 * 60);
  // Sized back to what it was without being drawn on meanwhile: nothing is lost.
  SetWindowPos(c, nullptr, 0, 0, 70, 70, flags);
  SetWindowPos(c, nullptr, 0, 0, 100, 100, flags);
  EXPECT_EQ(guitest::ClientPixels(c).Count(all, RGB(255, 0, 0)), 40 * 60);
  DestroyWindow(c);
}

// The pixels of a large window gone are taken by the next window they fit
// (not one needing less than half of them, nor a larger one), which starts
// white all the same.
TEST_F(WindowsTest, AWindowTakesThePixelsOfALargeWindowGoneAndStartsWhite) {
  auto make = [&](int w, int h) {
    HWND c = UnpaintedChild(w, h);
    guitest::RunUntilIdle();
    return c;
  };
  struct Case {
    int w, h;
    bool taken;
  };
  // The window gone has 180000 pixels. At 500 x 300 the next one needs 150000 and takes them; at
  // 250 x 300 it needs 75000, less than half, and at 700 x 300 it needs more than there are, so
  // both get their own.
  const Case cases[] = {{600, 300, true}, {500, 300, true}, {250, 300, false}, {700, 300, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h);
    // Only the gone window's pixels are kept, whatever windows went before.
    layer::FreeKeptWindowPixels();
    HWND gone = make(600, 300);
    Fill(gone, Rect(0, 0, 600, 300), RGB(255, 0, 0));
    // Kept just to compare addresses after the window is gone; it is not read through. constBits
    // is used because bits could make a shared image copy itself and so change the address.
    const uchar* pixels = layer::WindowImage(gone).constBits();
    DestroyWindow(gone);
    guitest::RunUntilIdle();
    HWND next = make(k.w, k.h);
    EXPECT_EQ(layer::WindowImage(next).constBits() == pixels, k.taken);
    const TRect own = Rect(0, 0, k.w, k.h);
    EXPECT_EQ(guitest::ClientPixels(next).Count(own, RGB(255, 255, 255)), k.w * k.h);
    DestroyWindow(next);
    guitest::RunUntilIdle();
  }
}

TEST_F(WindowsTest, AFrameChangedOffTheScreenIsPaintedWhenTheWindowComesUp) {
  int framePaints = 0;
  HWND parent = CreateWindowWithProc(0, "TestWindow", "", WS_CHILD, 10, 10, 120, 100, top, nullptr, nullptr, Proc());
  HWND c = CreateWindowWithProc(0, "TestWindow", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 5, 5, 60, 40, parent,
                                nullptr, nullptr, [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                  if (m == WM_NCPAINT) ++framePaints;
                                  return DefWindowProc(h, m, w, l);
                                });
  guitest::RunUntilIdle();
  // Sized three times while its parent is hidden: no frame is painted yet.
  for (int w : {70, 80, 90}) SetWindowPos(c, nullptr, 0, 0, w, 50, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(framePaints, 0);
  // Read off the screen, it shows its frame.
  const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  auto hidden = guitest::WindowPixels(c);
  // Reading the window's pixels has to bring the frame up to date, although WM_NCPAINT has not
  // been seen before. The point 89, 49 is the far corner of the last size, 90 x 50, so a frame
  // left from an earlier size would be found in the wrong place.
  EXPECT_EQ(hidden.At(0, 0), frame);
  EXPECT_EQ(hidden.At(89, 49), frame);
  ShowWindow(parent, SW_SHOW);
  guitest::RunUntilIdle();
  EXPECT_GE(framePaints, 1);
  auto shown = guitest::WindowPixels(c);
  EXPECT_EQ(shown.At(0, 0), frame);
  EXPECT_EQ(shown.At(89, 25), frame);
  EXPECT_EQ(shown.At(45, 49), frame);
  DestroyWindow(parent);
}

TEST_F(WindowsTest, AWindowDecidesItsNonClientAreaHitCodesAndFrame) {
  // A 6-pixel frame of its own, painted red; the top strip answers HTCAPTION.
  std::vector<std::pair<UINT, WPARAM>> nc;
  HWND a = CreateWindowWithProc(0, "TestWindow", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 80, top, nullptr, nullptr,
                                [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                  switch (m) {
                                    case WM_NCCALCSIZE: {
                                      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
                                      // Taking 6 pixels from each side leaves a client area of 88
                                      // x 68 that starts 6 in from the window's corner.
                                      InflateRect(p->rgrc[0], -6, -6);
                                      return 0;
                                    }
                                    case WM_NCPAINT: {
                                      HDC dc = GetWindowDC(h);
                                      HBRUSH b = CreateSolidBrush(RGB(255, 0, 0));
                                      TRect r = Rect(0, 0, 100, 80);
                                      FillRect(dc, &r, b);  // the client part is ours to keep
                                      DeleteObject(b);
                                      ReleaseDC(h, dc);
                                      return 0;
                                    }
                                    case WM_NCHITTEST: {
                                      // The default handling is asked first, so just the points it
                                      // calls a border are changed. The message carries screen
                                      // coordinates; once converted, the strip above the client
                                      // area has a negative y, from -6 to -1.
                                      LRESULT hit = DefWindowProc(h, m, w, l);
                                      TPoint pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
                                      ScreenToClient(h, &pt);
                                      if (hit == HTBORDER && pt.Y < 0) return HTCAPTION;
                                      return hit;
                                    }
                                    case WM_NCLBUTTONDOWN:
                                    case WM_LBUTTONDOWN:
                                      nc.push_back({m, w});
                                      return 0;
                                  }
                                  return DefWindowProc(h, m, w, l);
                                });
  TRect c;
  GetClientRect(a, &c);
  EXPECT_EQ(c, Rect(0, 0, 88, 68));
  TPoint origin{0, 0};
  ClientToScreen(a, &origin);
  TRect wr;
  GetWindowRect(a, &wr);
  EXPECT_EQ(origin, Point(wr.Left + 6, wr.Top + 6));
  RedrawWindow(a, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  guitest::RunUntilIdle();
  auto px = guitest::WindowPixels(a);
  EXPECT_EQ(px.At(2, 2), COLORREF(RGB(255, 0, 0)));
  EXPECT_EQ(px.At(97, 77), COLORREF(RGB(255, 0, 0)));
  // A click in the top strip is a non-client click with the window's own code.
  guitest::Click(a, 20, -3);
  // Together with the click at y -3 this covers both kinds. For the non-client press wParam is the
  // hit code the window chose, HTCAPTION, while a client press arrives as the ordinary button
  // message.
  guitest::Click(a, 20, 20);
  guitest::RunUntilIdle();
  ASSERT_EQ(nc.size(), 2u);
  EXPECT_EQ(nc[0].first, UINT(WM_NCLBUTTONDOWN));
  EXPECT_EQ(nc[0].second, WPARAM(HTCAPTION));
  EXPECT_EQ(nc[1].first, UINT(WM_LBUTTONDOWN));
}

TEST_F(WindowsTest, TheCursorIsChosenThroughSetCursorMessages) {
  HWND a = Child("TestWindow", 10, 10, 50, 50);
  HWND b = Child("TestWindow", 100, 10, 50, 50);
  hook = [&](HWND h, UINT m, WPARAM, LPARAM l) -> LRESULT {
    if (m == WM_SETCURSOR && h == b && LOWORD(static_cast<std::uintptr_t>(l)) == HTCLIENT) {
      SetCursor(LoadCursor(IDC_IBEAM));
      // A non-zero answer stops the default handling, which would otherwise set the cursor of the
      // class. The low word of lParam is the hit code, so the choice is limited to the client area
      // of the second child.
      return 1;
    }
    return -12345;
  };
  guitest::MouseMove(top, 120, 30);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_IBEAM));
  guitest::MouseMove(top, 20, 20);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), LoadCursor(IDC_ARROW));  // the class's default
  (void)a;
}

TEST_F(WindowsTest, TrackedWindowsHearWhenTheMouseLeaves) {
  HWND a = Child("TestWindow", 10, 10, 50, 50);
  Child("TestWindow", 100, 10, 50, 50);
  watch.push_back(WM_MOUSELEAVE);
  guitest::MouseMove(a, 5, 5);
  guitest::RunUntilIdle();
  TRACKMOUSEEVENT t;
  t.dwFlags = TME_LEAVE;
  t.hwndTrack = a;
  // Tracking is asked for after the mouse has entered the window. Moves inside it must report
  // nothing; the first move onto the other child gives one message, to the window that was left.
  TrackMouseEvent(&t);
  guitest::MouseMove(a, 10, 10);
  guitest::RunUntilIdle();
  EXPECT_TRUE(Only({WM_MOUSELEAVE}).empty());
  guitest::MouseMove(top, 120, 30);
  guitest::RunUntilIdle();
  auto leaves = Only({WM_MOUSELEAVE});
  ASSERT_EQ(leaves.size(), 1u);
  EXPECT_EQ(leaves[0].hwnd, a);
}

TEST_F(WindowsTest, MessageOnlyWindowsTakeMessagesWithoutAWidget) {
  HWND m = CreateWindowWithProc(0, "TestPlain", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, Proc());
  ASSERT_TRUE(m);
  EXPECT_FALSE(IsWindowVisible(m));
  PostMessage(m, WM_USER, 9, 0);
  guitest::RunUntilIdle();
  auto u = Only({WM_USER});
  ASSERT_EQ(u.size(), 1u);
  EXPECT_EQ(u[0].hwnd, m);
  // Having no widget, the window has nothing to draw on and gives no device context. It is not a
  // child of top either, so it has to be destroyed by hand here.
  EXPECT_EQ(GetDC(m), nullptr);
  DestroyWindow(m);
}

}  // namespace
