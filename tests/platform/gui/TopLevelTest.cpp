// Top-level windows and what the layer generates for them: the
// application's activation, minimising and restoring, owners, top-most
// windows and z-order, clicks that do not activate, enumeration; monitors,
// functions bound by name, messages from other threads, non-client leave
// tracking, Alt+keypad characters and the system settings.

#include <gtest/gtest.h>

#include <QWindow>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/gui/Gdi.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/Windows.h"
#include "platform/gui/detail/Layer.h"

namespace {

// Drives top-level windows of the GUI layer through Win32-style calls and simulated input, then
// checks the messages, order and state that result. Windows made through Make share one kind of
// procedure: it records a message whose number is in watch, lets answer reply, and otherwise
// passes it to DefWindowProc. A test usually sets watch and answer, acts, drains pending work with
// RunUntilIdle, and reads log, often filtered by Only. The procedure reads the fixture's fields as
// a message arrives, so watch and answer may be changed after the windows exist. TearDown then
// destroys what is listed in made.
struct Rec {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
};

// The window procedures capture the fixture's address, so the windows must be gone before the
// fixture object is.
class TopLevelTest : public ::testing::Test {
protected:
  // The parameters are kept as raw values. For WM_WINDOWPOSCHANGED the l member is a pointer that
  // is good only while the message is handled, so such data has to be read inside answer, not from
  // here later.
  std::vector<Rec> log;
  // While this is empty nothing is recorded, but answer still runs.
  std::vector<UINT> watch;
  // Called for watched and unwatched messages alike. Returning -12345 means "not handled"; any
  // other result, 0 included, is the final reply.
  std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> answer;
  // Windows for TearDown to destroy, in the order made. A test that destroys one itself, or loses
  // one along with its owner, must take it out of this list.
  std::vector<HWND> made;

  static void SetUpTestSuite() {
    WNDCLASS wc;
    wc.lpszClassName = "TopLevelTestWindow";
    wc.hbrBackground = GetStockBrush(WHITE_BRUSH);
    RegisterClass(wc);
  }
  WindowProc Proc() {
    return [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // Recording comes before answer is asked, so a message that answer handles itself still
      // shows up in the log.
      if (std::find(watch.begin(), watch.end(), m) != watch.end()) log.push_back({h, m, w, l});
      if (answer) {
        LRESULT r = answer(h, m, w, l);
        // A real reply stops here and DefWindowProc does not see the message, so whatever default
        // handling would have followed from it does not happen.
        if (r != -12345) return r;
      }
      return DefWindowProc(h, m, w, l);
    };
  }
  HWND Make(DWORD style, DWORD ex, HWND owner, int x = 50, int y = 50, int w = 100, int h = 80) {
    // The owner travels in the parent argument, which is also how HWND_MESSAGE asks for a
    // message-only window.
    HWND r = CreateWindowWithProc(ex, "TopLevelTestWindow", "", style, x, y, w, h, owner, nullptr, nullptr, Proc());
    made.push_back(r);
    return r;
  }
  // Returns copies in order of arrival, so a result held by a test survives a later log.clear().
  // It may be empty: check that before using back() or an index.
  std::vector<Rec> Only(UINT m) const {
    std::vector<Rec> out;
    for (auto& r : log)
      if (r.msg == m) out.push_back(r);
    return out;
  }
  void TearDown() override {
    // The handlers hold references to locals of the test body, which no longer exist here.
    // Destroying windows sends messages through Proc, so answer has to be dropped first.
    answer = nullptr;
    // Newest first, because owned windows are made after their owners: they go before an owner
    // could take them along and leave a dead handle in the list.
    for (auto it = made.rbegin(); it != made.rend(); ++it) DestroyWindow(*it);
    guitest::RunUntilIdle();
  }
};

TEST_F(TopLevelTest, ActivateAppGoesToEveryTopLevelAndMessageOnlyWindowWhenTheApplicationGainsOrLoses) {
  watch = {WM_ACTIVATEAPP, WM_ACTIVATE};
  HWND a = Make(WS_POPUP, 0, nullptr);
  HWND b = Make(WS_POPUP, 0, nullptr);
  HWND quiet = Make(0, 0, HWND_MESSAGE);
  // Starts from an inactive application, so that showing a counts as gaining the activation.
  SetActiveWindow(nullptr);
  log.clear();
  ShowWindow(a, SW_SHOW);  // the application gains the activation
  auto app = Only(WM_ACTIVATEAPP);
  // The three are a, b and the message-only window; b is told although it has not been shown yet.
  ASSERT_EQ(app.size(), 3u);
  for (auto& r : app) {
    EXPECT_EQ(r.w, 1u);
    EXPECT_EQ(static_cast<DWORD>(r.l), GetCurrentThreadId());
  }
  EXPECT_TRUE(std::any_of(app.begin(), app.end(), [&](const Rec& r) { return r.hwnd == quiet; }));
  // It comes before the window's own activation.
  EXPECT_EQ(log.front().msg, UINT(WM_ACTIVATEAPP));
  // Only two kinds of message are watched, so first and last in the log are enough to prove the
  // order: application notices, then the window's activation.
  EXPECT_EQ(log.back().msg, UINT(WM_ACTIVATE));
  log.clear();
  ShowWindow(b, SW_SHOW);  // within the application: no notice
  EXPECT_TRUE(Only(WM_ACTIVATEAPP).empty());
  log.clear();
  SetActiveWindow(nullptr);
  // Losing the activation tells the same three windows, now with a zero w.
  app = Only(WM_ACTIVATEAPP);
  ASSERT_EQ(app.size(), 3u);
  EXPECT_EQ(app[0].w, 0u);
}

TEST_F(TopLevelTest, MinimisingAndRestoringSendPositionMessagesAndHideOwnedWindows) {
  watch = {WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED, WM_SIZE};
  HWND owner = Make(WS_POPUP | WS_VISIBLE, 0, nullptr);
  HWND tool = Make(WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, owner);
  guitest::RunUntilIdle();
  log.clear();
  // The tool window is not minimised itself; it is hidden because its owner is, and it must come
  // back when the owner is restored.
  ShowWindow(owner, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(owner));
  EXPECT_FALSE(IsWindowVisible(tool));
  std::vector<Rec> own;
  // Other windows' messages are sorted out first, since the owned window's hiding may also be
  // recorded and would disturb the positions checked below.
  for (auto& r : log)
    if (r.hwnd == owner) own.push_back(r);
  ASSERT_GE(own.size(), 3u);
  EXPECT_EQ(own[0].msg, UINT(WM_WINDOWPOSCHANGING));
  EXPECT_EQ(own[1].msg, UINT(WM_WINDOWPOSCHANGED));
  ASSERT_FALSE(Only(WM_SIZE).empty());
  EXPECT_EQ(Only(WM_SIZE).back().w, WPARAM(SIZE_MINIMIZED));
  log.clear();
  ShowWindow(owner, SW_RESTORE);
  EXPECT_FALSE(IsIconic(owner));
  EXPECT_TRUE(IsWindowVisible(tool));
  auto changed = Only(WM_WINDOWPOSCHANGED);
  EXPECT_TRUE(std::any_of(changed.begin(), changed.end(), [&](const Rec& r) { return r.hwnd == owner; }));
  EXPECT_EQ(Only(WM_SIZE).back().w, WPARAM(SIZE_RESTORED));
  // Plain showing and hiding report SWP_SHOWWINDOW / SWP_HIDEWINDOW.
  std::vector<UINT> flags;
  // The flags are copied while the message is being handled, as the WINDOWPOS belongs to the
  // sender. The marker result then lets default handling go on.
  answer = [&](HWND h, UINT m, WPARAM, LPARAM l) -> LRESULT {
    if (h == tool && m == WM_WINDOWPOSCHANGED) flags.push_back(reinterpret_cast<WINDOWPOS*>(l)->flags);
    return -12345;
  };
  ShowWindow(tool, SW_HIDE);
  ShowWindow(tool, SW_SHOWNA);
  // Exactly one WM_WINDOWPOSCHANGED for each of the two calls, so index 0 is the hiding and index
  // 1 the showing.
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_TRUE(flags[0] & SWP_HIDEWINDOW);
  EXPECT_TRUE(flags[1] & SWP_SHOWWINDOW);
}

// Minimised or given back by the desktop, whichever way it was minimised:
// the window is on the screen for the mouse again and its owned windows
// come and go with it.
TEST_F(TopLevelTest, AWindowTheDesktopMinimisesOrRestoresFollows) {
  watch = {WM_SIZE, WM_LBUTTONDOWN};
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 60, 60, 200, 150);
  HWND tool = Make(WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, owner, 300, 60, 80, 60);
  guitest::RunUntilIdle();
  // Acting on the QWindow directly goes round the layer's ShowWindow, as a change made by the
  // desktop does. The pointer is fetched once and used in both passes, so the native window must
  // not be remade in between.
  QWindow* desktopSide = owner->widget->windowHandle();
  ASSERT_NE(desktopSide, nullptr);
  for (bool byShowWindow : {true, false}) {
    SCOPED_TRACE(byShowWindow ? "minimised by ShowWindow" : "minimised by the desktop");
    log.clear();
    if (byShowWindow) ShowWindow(owner, SW_MINIMIZE);
    else desktopSide->showMinimized();
    guitest::RunUntilIdle();
    EXPECT_TRUE(IsIconic(owner));
    EXPECT_FALSE(IsWindowVisible(tool));
    ASSERT_FALSE(Only(WM_SIZE).empty());
    EXPECT_EQ(Only(WM_SIZE).back().w, WPARAM(SIZE_MINIMIZED));
    // Both passes restore from the desktop's side, so a window minimised by ShowWindow must also
    // notice a restore it did not ask for.
    desktopSide->showNormal();
    guitest::RunUntilIdle();
    EXPECT_FALSE(IsIconic(owner));
    EXPECT_TRUE(IsWindowVisible(tool));
    EXPECT_EQ(Only(WM_SIZE).back().w, WPARAM(SIZE_RESTORED));
    TRect r;
    GetWindowRect(owner, &r);
    // The owner is 200 by 150, so this is its middle. The tool window starts at x 300, beyond the
    // owner's right edge at 260, and cannot cover the point.
    EXPECT_EQ(WindowFromPoint({r.Left + 100, r.Top + 75}), owner);
    guitest::Click(owner, 50, 50);
    guitest::RunUntilIdle();
    // One click must arrive once; the log was cleared at the start of the pass, so the previous
    // pass's click is not counted.
    EXPECT_EQ(Only(WM_LBUTTONDOWN).size(), 1u);
  }
}

// The desktop keeps a window above its owner only when it is told the
// window is a dialog of the owner's (a transient window): an owned window
// with a caption is one, from the start or from when it is given an owner;
// one with a minimise box is not, as the desktop minimises a dialog only
// with its owner.
TEST_F(TopLevelTest, ACaptionedOwnedWindowIsADialogOfItsOwnerToTheDesktop) {
  // A caption but no minimise box, the combination that makes an owned window a dialog.
  // WS_OVERLAPPEDWINDOW includes the minimise box, which is why minimisable stays a plain window
  // although it has an owner.
  const DWORD dialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr);
  HWND owned = Make(dialogStyle, 0, owner);
  HWND minimisable = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, owner);
  HWND later = Make(dialogStyle, 0, nullptr);
  guitest::RunUntilIdle();
  auto desktopOwner = [](HWND h) { return h->widget->windowHandle()->transientParent(); };
  EXPECT_EQ(owned->widget->windowType(), Qt::Dialog);
  EXPECT_EQ(desktopOwner(owned), owner->widget->windowHandle());
  EXPECT_EQ(minimisable->widget->windowType(), Qt::Window);
  EXPECT_EQ(later->widget->windowType(), Qt::Window);
  // The owner is given after creation, so the window type and the transient parent both have to be
  // updated on a live window.
  SetWindowLongPtr(later, GWL_HWNDPARENT, reinterpret_cast<std::intptr_t>(owner));
  EXPECT_EQ(later->widget->windowType(), Qt::Dialog);
  EXPECT_EQ(desktopOwner(later), owner->widget->windowHandle());
  // Qt hides a widget when its window flags change, so a change of type must leave a visible
  // window shown again.
  EXPECT_TRUE(IsWindowVisible(later));
  SetWindowLongPtr(later, GWL_HWNDPARENT, 0);
  EXPECT_EQ(later->widget->windowType(), Qt::Window);
  EXPECT_EQ(desktopOwner(later), nullptr);
  EXPECT_TRUE(IsWindowVisible(later));
}

TEST_F(TopLevelTest, OwnerChangesWithoutRecreationAndOwnedWindowsStayAboveTheirOwner) {
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, nullptr);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 0, nullptr);
  HWND tool = Make(WS_POPUP, WS_EX_TOOLWINDOW, a);
  EXPECT_EQ(GetWindow(tool, GW_OWNER), a);
  // SetWindowLongPtr returns the previous value, here the old owner a.
  EXPECT_EQ(reinterpret_cast<HWND>(SetWindowLongPtr(tool, GWL_HWNDPARENT, reinterpret_cast<std::intptr_t>(b))), a);
  EXPECT_TRUE(IsWindow(tool));
  EXPECT_EQ(GetWindow(tool, GW_OWNER), b);
  EXPECT_EQ(reinterpret_cast<HWND>(GetWindowLongPtr(tool, GWL_HWNDPARENT)), b);
  ShowWindow(tool, SW_SHOWNA);
  // Activation brings b in front of a, and the tool window has to stay above its new owner, which
  // gives tool, b, a.
  SetActiveWindow(b);
  // Front to back: the tool window, then its owner.
  std::vector<HWND> order;
  EnumWindows([&](HWND h, LPARAM) {
    // Enumeration may report further top-level windows of the process, so just the ones under test
    // are kept.
    if (h == a || h == b || h == tool) order.push_back(h);
    return true;
  }, 0);
  EXPECT_EQ(order, (std::vector<HWND>{tool, b, a}));
  // Owned windows go with their new owner.
  DestroyWindow(b);
  // b was destroyed by the test itself, so TearDown must not get its handle.
  made.erase(std::find(made.begin(), made.end(), b));
  EXPECT_FALSE(IsWindow(tool));
  made.erase(std::find(made.begin(), made.end(), tool));
}

TEST_F(TopLevelTest, AnOwnerBroughtToTheFrontWithoutActivationKeepsItsOwnedWindowsAboveIt) {
  // A form shown after its floating tool window is brought to the front
  // with SetWindowPos; its tool windows (and the windows they own) must
  // come along, or the tool window ends up under the form.
  for (HWND after : {HWND_TOP, HWND_NOTOPMOST}) {
    SCOPED_TRACE(after == HWND_TOP ? "HWND_TOP" : "HWND_NOTOPMOST");
    HWND owner = Make(WS_POPUP, 0, nullptr);
    HWND tool = Make(WS_POPUP, WS_EX_TOOLWINDOW, owner);
    // Owned by the tool window rather than by owner, so raising owner has to carry a chain two
    // levels deep.
    HWND palette = Make(WS_POPUP, WS_EX_TOOLWINDOW, tool);
    HWND other = Make(WS_POPUP | WS_VISIBLE, 0, nullptr);
    ShowWindow(tool, SW_SHOWNA);
    ShowWindow(palette, SW_SHOWNA);
    ShowWindow(owner, SW_SHOWNA);
    // Puts other in front first; otherwise raising owner might have nothing to pass and the test
    // would prove little.
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(owner, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    std::vector<HWND> order;
    EnumWindows([&](HWND h, LPARAM) {
      // The windows of the first pass still exist during the second, as TearDown destroys them at
      // the end; the filter leaves them out.
      if (h == owner || h == tool || h == palette || h == other) order.push_back(h);
      return true;
    }, 0);
    EXPECT_EQ(order, (std::vector<HWND>{palette, tool, owner, other}));
  }
}

TEST_F(TopLevelTest, TopMostWithoutHidingAndPlacingJustBehindAnother) {
  // All three windows cover the same area, so the window found at (50, 50) tells which one is in
  // front.
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
  HWND b = Make(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
  HWND c = Make(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
  ASSERT_TRUE(SetWindowPos(a, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_TRUE(IsWindowVisible(a));
  EXPECT_TRUE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_EQ(WindowFromPoint({50, 50}), a);
  // Activating another window keeps the top-most one in front.
  SetActiveWindow(b);
  EXPECT_EQ(WindowFromPoint({50, 50}), a);
  ASSERT_TRUE(SetWindowPos(a, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_FALSE(GetWindowLong(a, GWL_EXSTYLE) & WS_EX_TOPMOST);
  EXPECT_TRUE(IsWindowVisible(a));
  // Just behind b.
  SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Here the second argument is a real window: a goes directly below b, and GW_HWNDNEXT reads the
  // next window down.
  SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
}

TEST_F(TopLevelTest, ANewSizeKeepsTheWindowWhereItIs) {
  // A framed window as well as a bare popup: neither moves when only its size changes.
  for (DWORD style : {DWORD(WS_OVERLAPPEDWINDOW | WS_VISIBLE), DWORD(WS_POPUP | WS_VISIBLE)}) {
    HWND h = Make(style, 0, nullptr, 120, 90, 200, 150);
    guitest::RunUntilIdle();
    for (int step = 1; step <= 3; ++step) {
      // The position given is the present one and the size grows: 210 by 155, then 220 by 160,
      // then 230 by 165. Repeating it would let an error of a frame's width add up into visible
      // drift.
      ASSERT_TRUE(SetWindowPos(h, nullptr, 120, 90, 200 + 10 * step, 150 + 5 * step, SWP_NOZORDER | SWP_NOACTIVATE));
      // Lets geometry reports from the window system come in before the rectangle is read, since a
      // late one could still shift it.
      guitest::RunUntilIdle();
      TRect r;
      ASSERT_TRUE(GetWindowRect(h, &r));
      EXPECT_EQ(r, Bounds(120, 90, 200 + 10 * step, 150 + 5 * step)) << "style " << style << " step " << step;
    }
    // A move alone lands where it was asked as well.
    ASSERT_TRUE(SetWindowPos(h, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE));
    guitest::RunUntilIdle();
    TRect r;
    ASSERT_TRUE(GetWindowRect(h, &r));
    EXPECT_EQ(r.TopLeft(), (TPoint{40, 30}));
  }
}

TEST_F(TopLevelTest, AClickAnsweredNoActivateLeavesTheActiveWindow) {
  HWND main = Make(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
  HWND tool = Make(WS_POPUP, WS_EX_TOOLWINDOW, main, 200, 0, 60, 40);
  // Shown without activation, so that main is still the active window when the click comes.
  ShowWindow(tool, SW_SHOWNOACTIVATE);
  SetActiveWindow(main);
  watch = {WM_LBUTTONDOWN, WM_MOUSEACTIVATE};
  answer = [&](HWND h, UINT m, WPARAM, LPARAM) -> LRESULT {
    // MA_NOACTIVATE refuses the activation but keeps the click; MA_NOACTIVATEANDEAT would swallow
    // it and the WM_LBUTTONDOWN check would fail.
    if (h == tool && m == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return -12345;
  };
  guitest::Click(tool, 5, 5);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetActiveWindow(), main);
  ASSERT_EQ(Only(WM_LBUTTONDOWN).size(), 1u);  // the click itself arrives
  EXPECT_EQ(Only(WM_LBUTTONDOWN)[0].hwnd, tool);
  EXPECT_EQ(Only(WM_MOUSEACTIVATE).size(), 1u);
}

TEST_F(TopLevelTest, ATitleShowsTheCharacterAFileNameEscapeStandsFor) {
  HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr);
  // The literal is split after \x98 because a hex escape in C++ takes as many hex digits as
  // follow, and would otherwise swallow the digits of the name.
  const AnsiString title = "\x98" "0003A9.php - \xcf\xf0\xe8\xe2\xe5\xf2";  // "Ω.php - Привет"
  SetWindowText(w, title);
  guitest::RunUntilIdle();
  ASSERT_NE(w->widget, nullptr);
  EXPECT_EQ(w->widget->windowTitle(), QString::fromUtf8("\u03a9.php - Привет"));
  EXPECT_EQ(GetWindowText(w), title);  // the program reads back what it wrote
}

TEST_F(TopLevelTest, DesktopAndEnumeration) {
  HWND desk = GetDesktopWindow();
  ASSERT_TRUE(IsWindow(desk));
  EXPECT_EQ(GetDesktopWindow(), desk);
  TRect r;
  ASSERT_TRUE(GetWindowRect(desk, &r));
  EXPECT_EQ(r.Width(), GetSystemMetrics(SM_CXVIRTUALSCREEN));
  HWND a = Make(WS_POPUP, 0, nullptr);
  HWND b = Make(WS_POPUP, 0, nullptr);
  int seen = 0;
  // The extra argument 42 must reach the callback unchanged, and the desktop window must not be
  // among the windows listed.
  EXPECT_TRUE(EnumThreadWindows(GetCurrentThreadId(), [&](HWND h, LPARAM l) {
    EXPECT_EQ(l, 42);
    EXPECT_NE(h, desk);
    if (h == a || h == b) ++seen;
    return true;
  }, 42));
  EXPECT_EQ(seen, 2);
  int calls = 0;
  // The first call raises the counter to 1, and 1 < 1 is false, so the enumeration stops there and
  // reports false.
  EXPECT_FALSE(EnumWindows([&](HWND, LPARAM) { return ++calls < 1; }, 0));
  EXPECT_EQ(calls, 1);
  // No windows are expected for this thread id, so the callback does not run, its false cannot
  // stop anything, and the result is true.
  EXPECT_TRUE(EnumThreadWindows(GetCurrentThreadId() + 1, [&](HWND, LPARAM) { return false; }, 0));
}

TEST_F(TopLevelTest, MonitorTableOfTestSupport) {
  // Each entry gives the full area, the work area and whether it is the primary one. Making the
  // right monitor primary keeps "primary" apart from "first" and from "at the origin".
  guitest::SetMonitors({{Rect(0, 0, 800, 600), Rect(0, 0, 800, 570), false},
                        {Rect(800, 0, 2080, 1024), Rect(800, 0, 2080, 994), true}});
  EXPECT_EQ(MonitorCount(), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 2);
  HMONITOR left = MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONULL);
  HMONITOR right = MonitorFromPoint({900, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_TRUE(left && right);
  EXPECT_NE(left, right);
  EXPECT_EQ(MonitorFromPoint({5000, 10}, MONITOR_DEFAULTTONULL), nullptr);
  // The right monitor ends at 2080, 2920 pixels from the point, while the left one ends at 800,
  // 4200 pixels away.
  EXPECT_EQ(MonitorFromPoint({5000, 10}, MONITOR_DEFAULTTONEAREST), right);
  // The left monitor is nearer to this point, so the answer shows that the primary one is chosen
  // regardless of distance.
  EXPECT_EQ(MonitorFromPoint({-50, -50}, MONITOR_DEFAULTTOPRIMARY), right);
  // Of its 300 pixels of width, 100 lie left of x 800 and 200 right of it, so the larger share
  // decides for the right monitor.
  TRect straddle = Rect(700, 0, 1000, 100);  // more of it on the right
  EXPECT_EQ(MonitorFromRect(&straddle, MONITOR_DEFAULTTONULL), right);
  MONITORINFO mi;
  ASSERT_TRUE(GetMonitorInfo(right, &mi));
  EXPECT_EQ(mi.rcWork, Rect(800, 0, 2080, 994));
  EXPECT_EQ(mi.dwFlags, DWORD(MONITORINFOF_PRIMARY));
  EXPECT_FALSE(GetMonitorInfo(reinterpret_cast<HMONITOR>(std::intptr_t(7)), &mi));
  // The table is set outside the fixture, so it has to be put back by hand before other tests ask
  // about monitors.
  guitest::ResetMonitors();
  EXPECT_EQ(MonitorCount(), GetSystemMetrics(SM_CMONITORS));
}

TEST_F(TopLevelTest, FunctionsBoundByNameArePresentOnlyWhereDoneForReal) {
  EXPECT_TRUE(IsFunctionPresent("SetWindowRgn"));
  EXPECT_TRUE(IsFunctionPresent("GetMonitorInfo"));
  EXPECT_FALSE(IsFunctionPresent("OpenThemeData"));  // visual styles do not exist here
  EXPECT_FALSE(IsFunctionPresent(""));
  // Headless there is no compositing manager to show transparency.
  EXPECT_FALSE(IsFunctionPresent("UpdateLayeredWindow"));
  guitest::SetFunctionPresent("UpdateLayeredWindow", true);
  EXPECT_TRUE(IsFunctionPresent("UpdateLayeredWindow"));
  guitest::SetFunctionPresent("GetMonitorInfo", false);
  EXPECT_FALSE(IsFunctionPresent("GetMonitorInfo"));
  // Resetting removes the forced answer instead of setting one: GetMonitorInfo is present again
  // and UpdateLayeredWindow absent again, the opposite of what was forced on each.
  guitest::ResetFunctionPresence("GetMonitorInfo");
  guitest::ResetFunctionPresence("UpdateLayeredWindow");
  EXPECT_TRUE(IsFunctionPresent("GetMonitorInfo"));
  EXPECT_FALSE(IsFunctionPresent("UpdateLayeredWindow"));
}

TEST_F(TopLevelTest, NotifyMessagesFromAnotherThreadAreQueuedAndTheCursorIsReadSafely) {
  watch = {WM_USER + 5};
  HWND a = Make(WS_POPUP, 0, nullptr);
  SetCursorPos(123, 45);
  std::atomic<bool> returned{false};
  TPoint seen;
  std::thread t([&] {
    EXPECT_TRUE(SendNotifyMessage(a, WM_USER + 5, 9, 0));
    returned = true;
    GetCursorPos(&seen);
  });
  // Joining blocks the window's own thread. Had SendNotifyMessage waited for the message to be
  // handled, neither thread could go on. The join also makes it valid to read seen here without a
  // lock.
  t.join();  // did not wait for the window's thread
  EXPECT_TRUE(returned);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(seen, (TPoint{123, 45}));
  // The queued message is delivered here, on the window's thread, when its loop runs.
  guitest::RunUntilIdle();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].w, 9u);
  // On the window's own thread it is sent at once.
  SendNotifyMessage(a, WM_USER + 5, 10, 0);
  // Checked without running the loop, which shows that the second message did not go through the
  // queue.
  EXPECT_EQ(log.size(), 2u);
}

TEST_F(TopLevelTest, NonClientLeaveTracking) {
  // WM_MOUSELEAVE is watched too, so a log of one entry also proves that no client-area leave was
  // sent along with the non-client one.
  watch = {WM_NCMOUSELEAVE, WM_MOUSELEAVE};
  HWND a = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, WS_EX_CLIENTEDGE, nullptr, 0, 0, 100, 100);
  SetActiveWindow(a);
  TRACKMOUSEEVENT t;
  t.dwFlags = TME_LEAVE | TME_NONCLIENT;
  t.hwndTrack = a;
  ASSERT_TRUE(TrackMouseEvent(&t));
  guitest::MouseMove(a, 20, 20);  // into the client area: the frame is left
  guitest::RunUntilIdle();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].msg, UINT(WM_NCMOUSELEAVE));
  EXPECT_EQ(log[0].hwnd, a);
  t.hwndTrack = reinterpret_cast<HWND>(std::intptr_t(0x1234));
  EXPECT_FALSE(TrackMouseEvent(&t));  // a stale window
}

TEST_F(TopLevelTest, AltKeypadDigitsTypeOneCharacterWhenAltIsLetGo) {
  watch = {WM_CHAR, WM_SYSCHAR};
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, nullptr);
  SetFocus(a);
  guitest::RunUntilIdle();
  // With a leading zero the number is already a 1251 code: 0192 is 0xC0. Without it the number is
  // an 866 code to be converted: 128 is the same letter and gives 0xC0 too, while 176 has no 1251
  // counterpart and becomes a question mark. 65 is the same in both.
  struct Case {
    std::vector<Word> digits;
    unsigned char expected;
  } cases[] = {
      {{VK_NUMPAD0, VK_NUMPAD1, VK_NUMPAD9, VK_NUMPAD2}, 0xC0},  // 1251: А
      {{VK_NUMPAD1, VK_NUMPAD2, VK_NUMPAD8}, 0xC0},              // 866 А, as 1251
      {{VK_NUMPAD1, VK_NUMPAD7, VK_NUMPAD6}, '?'},               // 866 box drawing
      {{VK_NUMPAD6, VK_NUMPAD5}, 'A'},
  };
  for (const Case& c : cases) {
    log.clear();
    guitest::KeyDown(a, VK_MENU);
    for (Word d : c.digits) guitest::Key(a, d, guitest::Alt);
    // The number is complete only when Alt is let go, so the character is due after this key-up.
    guitest::KeyUp(a, VK_MENU, guitest::Alt);
    guitest::RunUntilIdle();
    // One entry in all: the digits must not have produced WM_CHAR or WM_SYSCHAR of their own.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].msg, UINT(WM_CHAR));
    EXPECT_EQ(log[0].w, WPARAM(c.expected));
  }
}

TEST_F(TopLevelTest, KeypadKeysKeepTheKeypadScanCodes) {
  watch = {WM_KEYDOWN};
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, nullptr);
  SetFocus(a);
  guitest::Key(a, VK_NUMPAD7);
  guitest::Key(a, VK_DIVIDE);
  guitest::RunUntilIdle();
  ASSERT_EQ(log.size(), 2u);
  // Bits 16 to 23 of the parameter hold the scan code and bit 24 marks an extended key. The
  // keypad's divide key shares 0x35 with the main slash key, so that bit is what tells them apart.
  EXPECT_EQ((log[0].l >> 16) & 0xFF, 0x47);
  EXPECT_FALSE(log[0].l & (1 << 24));
  EXPECT_EQ((log[1].l >> 16) & 0xFF, 0x35);
  EXPECT_TRUE(log[1].l & (1 << 24));
}

TEST_F(TopLevelTest, MenuAndWindowSettings) {
  UINT delay = 0;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &delay, 0));
  EXPECT_EQ(delay, 400u);
  struct Flag {
    UINT spi;
    BOOL value;
  } flags[] = {{SPI_GETFLATMENU, 1}, {SPI_GETKEYBOARDCUES, 0}, {SPI_GETMENUANIMATION, 1},
               {SPI_GETMENUFADE, 1}, {SPI_GETGRADIENTCAPTIONS, 1}};
  for (const Flag& f : flags) {
    // Starts at a value that is neither 0 nor 1, so a call that succeeds without writing a result
    // is caught.
    BOOL v = -1;
    ASSERT_TRUE(SystemParametersInfo(f.spi, 0, &v, 0)) << f.spi;
    EXPECT_EQ(v, f.value) << f.spi;
  }
  EXPECT_EQ(GetSystemMetrics(SM_MENUDROPALIGNMENT), 0);
  NONCLIENTMETRICS m;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0));
  EXPECT_STREQ(m.lfMenuFont.lfFaceName, "Tahoma");
  // A negative height asks for a character height of 11 pixels, not a cell height.
  EXPECT_EQ(m.lfMenuFont.lfHeight, -11);
  EXPECT_EQ(m.lfCaptionFont.lfWeight, FW_BOLD);
  // The system metric is one pixel more than the menu height in the structure, so the two must be
  // changed together.
  EXPECT_EQ(m.iMenuHeight + 1, GetSystemMetrics(SM_CYMENU));
  m.cbSize = 12;  // a size the layer does not know
  EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 0, &m, 0));
  // Without keyboard cues a window starts with its accelerators and focus
  // rectangles hidden, until a key shows them.
  HWND a = Make(WS_POPUP | WS_VISIBLE, 0, nullptr);
  EXPECT_EQ(SendMessage(a, WM_QUERYUISTATE), LRESULT(UISF_HIDEFOCUS | UISF_HIDEACCEL));
  // The low word is the action and the high word the flags it applies to. Clearing the accelerator
  // flag alone must leave the focus rectangles hidden.
  SendMessage(a, WM_CHANGEUISTATE, MAKEWPARAM(2 /* UIS_CLEAR */, UISF_HIDEACCEL), 0);
  EXPECT_EQ(SendMessage(a, WM_QUERYUISTATE), LRESULT(UISF_HIDEFOCUS));
}

TEST_F(TopLevelTest, BeepsAreCounted) {
  // The difference is checked rather than the total, so beeps made earlier in the same process do
  // not matter.
  const int before = guitest::BeepCount();
  MessageBeep(0);
  MessageBeep(0);
  EXPECT_EQ(guitest::BeepCount(), before + 2);
}

}  // namespace
