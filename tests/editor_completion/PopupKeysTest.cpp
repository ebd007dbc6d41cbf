// How a popup takes keys: the keys of the focused window go to the popup
// while it holds them; the window keeps the focus; the popup is told to
// close when the window loses the focus, is clicked or goes away.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/PopupKeys.h"
#include "platform/gui/TestSupport.h"

using namespace guitest;

namespace {

struct Recorder {
  std::vector<UINT> msgs;
  std::vector<WPARAM> chars;
  std::vector<WPARAM> closes;
  WindowProc Proc() {
    return [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_KEYDOWN) msgs.push_back(m);
      if (m == WM_CHAR) chars.push_back(w);
      if (m == CM_POPUPCLOSE) closes.push_back(w);
      return DefWindowProc(h, m, w, l);
    };
  }
};

struct Windows {
  Windows() {
    WNDCLASS wc;
    wc.lpszClassName = "PopupKeysTestWindow";
    wc.style = CS_DBLCLKS;
    RegisterClass(wc);
    source = CreateWindowWithProc(0, "PopupKeysTestWindow", "source", WS_OVERLAPPED | WS_VISIBLE, 10, 10, 200, 100,
                                  nullptr, nullptr, nullptr, src.Proc());
    other = CreateWindowWithProc(0, "PopupKeysTestWindow", "other", WS_CHILD | WS_VISIBLE, 0, 60, 50, 30, source,
                                 nullptr, nullptr, oth.Proc());
    popup = CreateWindowWithProc(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "PopupKeysTestWindow", "popup",
                                 WS_POPUP | WS_VISIBLE, 20, 120, 100, 80, nullptr, nullptr, nullptr, pop.Proc());
    SetActiveWindow(source);
    SetFocus(source);
    RunUntilIdle();
  }
  ~Windows() {
    if (IsWindow(popup)) DestroyWindow(popup);
    if (IsWindow(source)) DestroyWindow(source);
    RunUntilIdle();
  }
  Recorder src, oth, pop;
  HWND source, other, popup;
};

}  // namespace

TEST(PopupKeys, KeysGoToThePopupAndTheWindowKeepsTheFocus) {
  Windows w;
  ASSERT_TRUE(PopupTakeKeys(w.popup, w.source));
  EXPECT_EQ(PopupKeysSource(w.popup), w.source);
  EXPECT_EQ(PopupTakingKeys(w.source), w.popup);
  Type(w.source, "ab");
  Key(w.source, VK_DOWN);
  RunUntilIdle();
  EXPECT_EQ(w.pop.chars, (std::vector<WPARAM>{'a', 'b'}));
  EXPECT_EQ(w.pop.msgs.size(), 3u);
  EXPECT_TRUE(w.src.chars.empty());
  EXPECT_EQ(GetFocus(), w.source);
  EXPECT_EQ(GetActiveWindow(), w.source);
  // Clicking the popup takes neither the focus nor the activation.
  Click(w.popup, 10, 10);
  RunUntilIdle();
  EXPECT_EQ(GetFocus(), w.source);
  EXPECT_TRUE(w.pop.closes.empty());
  // Given back, the keys reach the window again.
  PopupReleaseKeys(w.popup);
  EXPECT_EQ(PopupTakingKeys(w.source), nullptr);
  Type(w.source, "c");
  RunUntilIdle();
  EXPECT_EQ(w.src.chars, (std::vector<WPARAM>{'c'}));
  EXPECT_EQ(w.pop.chars.size(), 2u);
}

TEST(PopupKeys, ACharacterQueuedBeforeTheRouteStaysWithTheWindow) {
  Windows w;
  PostMessage(w.source, WM_CHAR, 'x', 1);
  ASSERT_TRUE(PopupTakeKeys(w.popup, w.source));
  Type(w.source, "y");
  RunUntilIdle();
  EXPECT_EQ(w.src.chars, (std::vector<WPARAM>{'x'}));
  EXPECT_EQ(w.pop.chars, (std::vector<WPARAM>{'y'}));
}

TEST(PopupKeys, ThePopupIsToldToCloseWhenTheUserGoesElsewhere) {
  {
    Windows w;
    PopupTakeKeys(w.popup, w.source);
    SetFocus(w.other);
    EXPECT_EQ(w.pop.closes, (std::vector<WPARAM>{WM_KILLFOCUS}));
    EXPECT_EQ(PopupTakingKeys(w.source), nullptr);
  }
  {
    Windows w;
    PopupTakeKeys(w.popup, w.source);
    Click(w.source, 5, 5);
    RunUntilIdle();
    EXPECT_EQ(w.pop.closes, (std::vector<WPARAM>{WM_LBUTTONDOWN}));
    // Once told, the keys are the window's again.
    Type(w.source, "k");
    RunUntilIdle();
    EXPECT_EQ(w.src.chars, (std::vector<WPARAM>{'k'}));
  }
  {
    Windows w;
    PopupTakeKeys(w.popup, w.source);
    DestroyWindow(w.source);
    EXPECT_EQ(w.pop.closes, (std::vector<WPARAM>{WM_DESTROY}));
    EXPECT_EQ(PopupKeysSource(w.popup), nullptr);
  }
}

// A route ends with either of its windows, whatever procedure the window
// has when it goes (a control being freed gets its class procedure back
// first), so that none is left to windows made later in their place.
TEST(PopupKeys, ARouteEndsWithEitherWindow) {
  {
    Windows w;
    ASSERT_TRUE(PopupTakeKeys(w.popup, w.source));
    DestroyWindow(w.popup);
    EXPECT_EQ(PopupTakingKeys(w.source), nullptr);
    Type(w.source, "z");
    RunUntilIdle();
    EXPECT_EQ(w.src.chars, (std::vector<WPARAM>{'z'}));
  }
  {
    Windows w;
    ASSERT_TRUE(PopupTakeKeys(w.popup, w.source));
    SetWindowProc(w.source, DefWindowProc);
    DestroyWindow(w.source);
    EXPECT_EQ(PopupKeysSource(w.popup), nullptr);
    EXPECT_EQ(w.pop.closes, (std::vector<WPARAM>{WM_DESTROY}));
  }
}

TEST(PopupKeys, TakingAgainMovesTheKeysAndKeepsLaterProcedures) {
  Windows w;
  ASSERT_FALSE(PopupTakeKeys(w.popup, nullptr));
  ASSERT_TRUE(PopupTakeKeys(w.popup, w.source));
  ASSERT_TRUE(PopupTakeKeys(w.popup, w.other));
  EXPECT_EQ(PopupTakingKeys(w.source), nullptr);
  EXPECT_EQ(PopupTakingKeys(w.other), w.popup);
  PopupReleaseKeys(w.popup);
  // A procedure put in front of the route later stays in place when the
  // route ends, and calls through it.
  PopupTakeKeys(w.popup, w.source);
  int seen = 0;
  WindowProc routed = GetWindowProc(w.source);
  SetWindowProc(w.source, [&seen, routed](HWND h, UINT m, WPARAM wp, LPARAM l) -> LRESULT {
    if (m == WM_CHAR) ++seen;
    return CallWindowProc(routed, h, m, wp, l);
  });
  Type(w.source, "q");
  RunUntilIdle();
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(w.pop.chars, (std::vector<WPARAM>{'q'}));
  PopupReleaseKeys(w.popup);
  Type(w.source, "r");
  RunUntilIdle();
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(w.src.chars, (std::vector<WPARAM>{'r'}));
}
