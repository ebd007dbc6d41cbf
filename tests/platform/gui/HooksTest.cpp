// Hook chains: their order against the window procedure, the messages each
// kind sees, a message re-targeted by a get-message hook, hooks removed
// while a chain runs, and the destroy notice before WM_DESTROY.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/TestSupport.h"
#include "platform/gui/Windows.h"

namespace {

// Tests put their hooks in through Hook, which records them, so TearDown can take them off even
// when a failed ASSERT ends a test early. A hook left on the thread would also see the messages of
// the tests that follow.
class HooksTest : public ::testing::Test {
protected:
  // Window procedures from Proc and the hooks of some tests write to the same log, so comparing it
  // checks the order in which they ran. A procedure's entry is its name and the decimal message
  // number: WM_USER is 1024, WM_KEYDOWN 256, WM_DESTROY 2.
  std::vector<std::string> log;
  std::vector<HHOOK> hooks;

  static void SetUpTestSuite() {
    WNDCLASS wc;
    wc.lpszClassName = "HooksTestWindow";
    RegisterClass(wc);
  }

  WindowProc Proc(const std::string& name) {
    return [this, name](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // Just three messages are logged; creation, painting and focus messages would otherwise
      // break the exact comparisons.
      if (m == WM_USER || m == WM_DESTROY || m == WM_KEYDOWN) log.push_back(name + ":" + std::to_string(m));
      return DefWindowProc(h, m, w, l);
    };
  }
  HWND Make(const std::string& name) {
    return CreateWindowWithProc(0, "HooksTestWindow", "", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr,
                                nullptr, nullptr, Proc(name));
  }
  // The callback needs its own handle for CallNextHookEx, but the handle exists only once
  // SetWindowsHookEx has returned. A shared cell bridges the gap: the callback holds it from the
  // start and it is filled in afterwards. A call arriving before that would get a null self.
  HHOOK Hook(int kind, std::function<LRESULT(HHOOK self, int, WPARAM, LPARAM)> f) {
    auto self = std::make_shared<HHOOK>(nullptr);
    HHOOK h = SetWindowsHookEx(kind, [self, f](int c, WPARAM w, LPARAM l) { return f(*self, c, w, l); },
                               nullptr, GetCurrentThreadId());
    *self = h;
    hooks.push_back(h);
    return h;
  }
  void TearDown() override {
    // A test may already have unhooked some of these; a second unhook answers FALSE, which is
    // ignored here.
    for (HHOOK h : hooks) UnhookWindowsHookEx(h);
    guitest::RunUntilIdle();
  }
};

TEST_F(HooksTest, SendHooksRunNewestFirstBeforeTheProcedureAndNotForDispatchedOrDirectCalls) {
  HWND a = Make("proc");
  guitest::RunUntilIdle();
  // Installed in the order old, new, so the chain has to run them the other way round.
  for (const char* name : {"old", "new"}) {
    std::string n = name;
    Hook(WH_CALLWNDPROC, [this, n](HHOOK self, int c, WPARAM w, LPARAM l) {
      // For this kind of hook the message and its parameters are in the structure behind lParam;
      // the hook's own w is not the message's wParam. The entry logs the message's wParam, hence
      // new:7 beside proc:1024.
      auto* cwp = reinterpret_cast<CWPSTRUCT*>(l);
      if (cwp->message == WM_USER) log.push_back(n + ":" + std::to_string(cwp->wParam));
      return CallNextHookEx(self, c, w, l);
    });
  }
  SendMessage(a, WM_USER, 7, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"new:7", "old:7", "proc:1024"}));
  log.clear();
  PostMessage(a, WM_USER, 8, 0);
  guitest::RunUntilIdle();
  // The values 8 and 9 would show up as new:8 or old:9 if a hook had run for the dispatched
  // message or the direct call.
  CallWindowProc(GetWindowProc(a), a, WM_USER, 9, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"proc:1024", "proc:1024"}));
  DestroyWindow(a);
}

TEST_F(HooksTest, AHookThatDoesNotPassOnStopsTheChainButNotTheMessage) {
  HWND a = Make("proc");
  int olderCalls = 0;
  Hook(WH_CALLWNDPROC, [&](HHOOK, int, WPARAM, LPARAM) {
    ++olderCalls;
    return LRESULT(0);
  });
  // Newest, so it runs first. It returns without CallNextHookEx, which keeps the older hook from
  // running, yet the procedure still gets the message.
  Hook(WH_CALLWNDPROC, [](HHOOK, int, WPARAM, LPARAM) { return LRESULT(0); });
  log.clear();
  SendMessage(a, WM_USER);
  EXPECT_EQ(olderCalls, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"proc:1024"}));
  DestroyWindow(a);
}

TEST_F(HooksTest, GetMessageHookSeesTheRemoveFlagAndCanRetargetAKey) {
  HWND a = Make("a");
  HWND b = Make("b");
  guitest::RunUntilIdle();
  SetFocus(a);
  guitest::RunUntilIdle();
  std::vector<WPARAM> flags;
  Hook(WH_GETMESSAGE, [&](HHOOK self, int c, WPARAM w, LPARAM l) {
    auto* m = reinterpret_cast<MSG*>(l);
    if (m->message == WM_KEYDOWN) {
      flags.push_back(w);
      // Changed only on removal, so the PM_NOREMOVE peek still reports a. The caller gets the
      // edited MSG back, and DispatchMessage then goes by the new hwnd.
      if (w == PM_REMOVE && m->hwnd == a) m->hwnd = b;
    }
    return CallNextHookEx(self, c, w, l);
  });
  log.clear();
  // The key may not be there at once, so the loop below peeks up to 100 times. Peeks that find
  // nothing must not show the hook a key, or flags would hold more than one PM_NOREMOVE.
  guitest::KeyDown(a, 'K');
  MSG m;
  // Peeked first without removing, then taken: the hook sees both.
  for (int i = 0; i < 100 && !PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE); ++i) {
  }
  EXPECT_EQ(m.hwnd, a);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE));
  EXPECT_EQ(m.hwnd, b);
  DispatchMessage(&m);
  EXPECT_EQ(flags, (std::vector<WPARAM>{PM_NOREMOVE, PM_REMOVE}));
  EXPECT_EQ(log, (std::vector<std::string>{"b:256"}));
  guitest::RunUntilIdle();
  DestroyWindow(a);
  DestroyWindow(b);
}

TEST_F(HooksTest, HooksMayUnhookThemselvesAndOthersDuringACall) {
  HWND a = Make("proc");
  std::vector<std::string> calls;
  HHOOK oldest = Hook(WH_CALLWNDPROC, [&](HHOOK self, int c, WPARAM w, LPARAM l) {
    calls.push_back("oldest");
    return CallNextHookEx(self, c, w, l);
  });
  HHOOK middle = Hook(WH_CALLWNDPROC, [&](HHOOK self, int c, WPARAM w, LPARAM l) {
    calls.push_back("middle");
    return CallNextHookEx(self, c, w, l);
  });
  Hook(WH_CALLWNDPROC, [&](HHOOK self, int c, WPARAM w, LPARAM l) {
    calls.push_back("newest");
    // The running hook removes itself and the next one in line, then passes on with its own
    // removed handle. The chain must still find its place from there: it skips middle and reaches
    // oldest.
    EXPECT_TRUE(UnhookWindowsHookEx(self));
    EXPECT_TRUE(UnhookWindowsHookEx(middle));
    return CallNextHookEx(self, c, w, l);
  });
  SendMessage(a, WM_USER);
  EXPECT_EQ(calls, (std::vector<std::string>{"newest", "oldest"}));
  calls.clear();
  SendMessage(a, WM_USER);
  EXPECT_EQ(calls, (std::vector<std::string>{"oldest"}));
  EXPECT_FALSE(UnhookWindowsHookEx(middle));  // twice: harmless
  EXPECT_TRUE(UnhookWindowsHookEx(oldest));
  EXPECT_FALSE(UnhookWindowsHookEx(oldest));
  EXPECT_FALSE(UnhookWindowsHookEx(nullptr));
  calls.clear();
  SendMessage(a, WM_USER);
  EXPECT_TRUE(calls.empty());
  DestroyWindow(a);
}

TEST_F(HooksTest, BadArgumentsInstallNothing) {
  // Three refusals follow: an unknown kind, an empty function, and a thread id that is not the
  // calling thread's.
  EXPECT_EQ(SetWindowsHookEx(99, [](int, WPARAM, LPARAM) { return LRESULT(0); }, nullptr, 0), nullptr);
  EXPECT_EQ(SetWindowsHookEx(WH_CBT, {}, nullptr, 0), nullptr);
  EXPECT_EQ(SetWindowsHookEx(WH_CBT, [](int, WPARAM, LPARAM) { return LRESULT(0); }, nullptr,
                             GetCurrentThreadId() + 1),
            nullptr);
}

TEST_F(HooksTest, DestroyNoticeComesBeforeWmDestroyForEachWindow) {
  HWND parent = Make("parent");
  HWND child = CreateWindowWithProc(0, "HooksTestWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                                    nullptr, nullptr, Proc("child"));
  ASSERT_TRUE(child);
  Hook(WH_CBT, [&](HHOOK self, int c, WPARAM w, LPARAM l) {
    if (c == HCBT_DESTROYWND) {
      // A destroy notice carries the window in wParam, and the window must still exist at that
      // moment.
      HWND h = reinterpret_cast<HWND>(w);
      EXPECT_TRUE(IsWindow(h));
      log.push_back(h == parent ? "cbt:parent" : h == child ? "cbt:child" : "cbt:?");
    }
    return CallNextHookEx(self, c, w, l);
  });
  log.clear();
  DestroyWindow(parent);
  // One DestroyWindow call on the parent gives all four entries: each window's notice directly
  // before its own WM_DESTROY, the parent's pair before the child's.
  EXPECT_EQ(log, (std::vector<std::string>{"cbt:parent", "parent:2", "cbt:child", "child:2"}));
}

}  // namespace
