// The framework's shared per-thread hooks: one hook of a kind for all
// clients, reference counts per kind, the messages each code reports, and
// clients removing themselves and others from inside a callback.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/TestSupport.h"
#include "toolbars/BarHook.h"

namespace {

// The tests register recording callbacks for an owner, send or post messages to a hidden popup
// window, and check both the recorded calls and which hook kinds are installed. The callbacks are
// plain functions without context, so the call list, the owners and the removal list live at
// namespace level and are shared by the tests. The fixture empties the call list before a test and
// unregisters ProcA and ProcB after it; RemovingProc has to be unregistered by the test that uses
// it.
struct Call {
  std::string who;
  TBarHookProcCode code;
  HWND wnd;
  WPARAM w;
  LPARAM l;
  UINT message;  // the retrieved message for hpGetMessage
  bool operator==(const Call&) const = default;
};
std::vector<Call> calls;

void Record(const char* who, TBarHookProcCode c, HWND wnd, WPARAM w, LPARAM l) {
  // For hpGetMessage, l points to the retriever's MSG, which may be reused or gone when the calls
  // are compared. The message number is therefore copied out now and the pointer is recorded as 0.
  const UINT m = c == hpGetMessage ? reinterpret_cast<const MSG*>(l)->message : 0;
  calls.push_back(Call{who, c, wnd, w, c == hpGetMessage ? 0 : l, m});
}
void ProcA(TBarHookProcCode c, HWND wnd, WPARAM w, LPARAM l) { Record("A", c, wnd, w, l); }
void ProcB(TBarHookProcCode c, HWND wnd, WPARAM w, LPARAM l) { Record("B", c, wnd, w, l); }

// Registrations are keyed by owner and procedure together, so two bare objects are enough to tell
// users apart.
TObject ownerX, ownerY;

// Together these codes need two hook kinds: hpPreDestroy uses hkCBT, the other three use
// hkCallWndProc.
const TBarHookProcCodes kWindowCodes{hpSendActivate, hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy};

class BarHookTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    WNDCLASS wc;
    wc.lpszClassName = "BarHookTestWindow";
    RegisterClass(wc);
  }
  void SetUp() override { calls.clear(); }
  void TearDown() override {
    // Tries all four pairs, registered or not, so that a test that stopped early leaves no hook of
    // theirs to the next one.
    for (TObject* o : {&ownerX, &ownerY})
      for (TBarHookProc p : {ProcA, ProcB}) RemoveThreadHookProc(o, p);
    guitest::RunUntilIdle();
  }
  static HWND Make() {
    return CreateWindowWithProc(0, "BarHookTestWindow", "", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr,
                                [](HWND h, UINT m, WPARAM w, LPARAM l) {
                                  // Activation notices are only reported here, not acted on.
                                  if (m == WM_ACTIVATE || m == WM_ACTIVATEAPP) return LRESULT(0);
                                  return DefWindowProc(h, m, w, l);
                                });
  }
  // The order is hkCallWndProc, hkCBT, hkGetMessage; the expected Kinds values below rely on it.
  static std::vector<bool> Installed() {
    return {ThreadHookInstalled(hkCallWndProc), ThreadHookInstalled(hkCBT), ThreadHookInstalled(hkGetMessage)};
  }
};

using Kinds = std::vector<bool>;

TEST_F(BarHookTest, OneProcedureOfTwoOwnersSharesTheHooksUntilBothAreGone) {
  AddThreadHookProc(&ownerX, ProcA, kWindowCodes);
  AddThreadHookProc(&ownerY, ProcA, kWindowCodes);
  EXPECT_EQ(Installed(), (Kinds{true, true, false}));
  HWND wnd = Make();
  // The calls are not cleared after Make, so the exact comparison also requires that creating the
  // window reported nothing.
  SendMessage(wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  // One entry: the procedure is called once, however many users it has.
  EXPECT_EQ(calls, (std::vector<Call>{{"A", hpSendActivate, wnd, WA_ACTIVE, 0, 0}}));
  RemoveThreadHookProc(&ownerX, ProcA);
  EXPECT_EQ(Installed(), (Kinds{true, true, false}));
  RemoveThreadHookProc(&ownerY, ProcA);
  EXPECT_EQ(Installed(), (Kinds{false, false, false}));
  calls.clear();
  SendMessage(wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  // Still before the check: with hkCBT left installed, this would report hpPreDestroy.
  DestroyWindow(wnd);
  EXPECT_TRUE(calls.empty());
}

TEST_F(BarHookTest, RegisteringTwiceCountsOnceAndAddsOnlyMissingKinds) {
  AddThreadHookProc(&ownerX, ProcA, {hpSendActivate});
  AddThreadHookProc(&ownerX, ProcA, {hpSendActivate});
  EXPECT_EQ(Installed(), (Kinds{true, false, false}));
  // A later registration of the same owner adds the kinds it lacked.
  AddThreadHookProc(&ownerX, ProcA, {hpSendActivate, hpPreDestroy});
  EXPECT_EQ(Installed(), (Kinds{true, true, false}));
  // One removal undoes all three registrations; had each one counted, a hook would still be
  // installed here.
  RemoveThreadHookProc(&ownerX, ProcA);
  EXPECT_EQ(Installed(), (Kinds{false, false, false}));
}

TEST_F(BarHookTest, BadRegistrationsAndRemovalsChangeNothing) {
  // Only the get-message hook for the get-message code.
  AddThreadHookProc(&ownerX, ProcA, {hpGetMessage});
  EXPECT_EQ(Installed(), (Kinds{false, false, true}));
  // No codes: nothing installed.
  AddThreadHookProc(&ownerY, ProcB, {});
  EXPECT_EQ(Installed(), (Kinds{false, false, true}));
  // Owners and procedures that never registered, and null.
  RemoveThreadHookProc(&ownerY, ProcA);
  RemoveThreadHookProc(nullptr, ProcA);
  RemoveThreadHookProc(&ownerX, nullptr);
  // Had the null procedure been accepted, kWindowCodes would turn the first two flags on.
  AddThreadHookProc(&ownerX, nullptr, kWindowCodes);
  EXPECT_EQ(Installed(), (Kinds{false, false, true}));
  HWND wnd = Make();
  // Shows that ProcA's own registration still works after the calls that had to be ignored.
  PostMessage(wnd, WM_USER + 5, 0, 0);
  guitest::RunUntilIdle();
  ASSERT_FALSE(calls.empty());
  DestroyWindow(wnd);
}

TEST_F(BarHookTest, EachCodeReportsItsMessageWithTheTableArguments) {
  AddThreadHookProc(&ownerX, ProcA, {hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy});
  // The codes are split between two procedures, so the letters in the result show that each gets
  // only what it asked for.
  AddThreadHookProc(&ownerY, ProcB, {hpSendActivate});
  HWND wnd = Make();
  calls.clear();
  SendMessage(wnd, WM_ACTIVATE, WA_INACTIVE, 77);
  SendMessage(wnd, WM_ACTIVATEAPP, 1, 12);
  SendMessage(wnd, WM_USER, 1, 2);  // not reported
  WINDOWPOS pos{};
  SendMessage(wnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  // The window is destroyed while both clients are registered, which yields the final hpPreDestroy
  // entry with both arguments 0.
  DestroyWindow(wnd);
  EXPECT_EQ(calls, (std::vector<Call>{{"B", hpSendActivate, wnd, WA_INACTIVE, 77, 0},
                                      {"A", hpSendActivateApp, wnd, 1, 12, 0},
                                      {"A", hpSendWindowPosChanged, wnd, 0, reinterpret_cast<LPARAM>(&pos), 0},
                                      {"A", hpPreDestroy, wnd, 0, 0, 0}}));
}

TEST_F(BarHookTest, AGetMessageClientSeesEveryRetrievedMessage) {
  AddThreadHookProc(&ownerX, ProcA, {hpGetMessage});
  HWND wnd = Make();
  // Retrieves whatever creation queued, so that the peeks below meet the posted messages first.
  guitest::RunUntilIdle();
  calls.clear();
  for (UINT m : {WM_USER + 1, WM_USER + 2, WM_USER + 3}) PostMessage(wnd, m, 0, 0);
  MSG msg;
  // Looking without removing is reported too, so WM_USER + 1 appears twice, told apart by w:
  // PM_NOREMOVE, then PM_REMOVE.
  ASSERT_TRUE(PeekMessage(&msg, wnd, 0, 0, PM_NOREMOVE));
  while (PeekMessage(&msg, wnd, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
  std::vector<std::pair<WPARAM, UINT>> seen;
  for (const Call& c : calls)
    if (c.message >= WM_USER) seen.emplace_back(c.w, c.message);
  EXPECT_EQ(seen, (std::vector<std::pair<WPARAM, UINT>>{{PM_NOREMOVE, WM_USER + 1},
                                                        {PM_REMOVE, WM_USER + 1},
                                                        {PM_REMOVE, WM_USER + 2},
                                                        {PM_REMOVE, WM_USER + 3}}));
  // This code passes no window of its own; the target is in the MSG.
  for (const Call& c : calls) EXPECT_EQ(c.wnd, nullptr);
  DestroyWindow(wnd);
}

// A client whose callback removes itself and the client after it (a
// dockable window destroyed on activation): the other is skipped, the
// hooks go, and nothing is read after it was freed.
std::vector<std::pair<TObject*, TBarHookProc>> removeOnCall;
void RemovingProc(TBarHookProcCode c, HWND wnd, WPARAM w, LPARAM l) {
  // Records before removing, so the call is listed even when it unregisters itself.
  Record("R", c, wnd, w, l);
  for (auto [o, p] : removeOnCall) RemoveThreadHookProc(o, p);
}

TEST_F(BarHookTest, AClientRemovingItselfAndAnotherFromItsCallback) {
  // Clients are called in the order they registered: A, R, then B. ownerX holds two procedures,
  // and removing one must leave the other.
  AddThreadHookProc(&ownerX, ProcA, {hpSendActivate});
  AddThreadHookProc(&ownerX, RemovingProc, {hpSendActivate});
  AddThreadHookProc(&ownerY, ProcB, {hpSendActivate});
  removeOnCall = {{&ownerX, RemovingProc}, {&ownerY, ProcB}};
  HWND wnd = Make();
  SendMessage(wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  // B is missing because R removed it before its turn in the same walk.
  EXPECT_EQ(calls, (std::vector<Call>{{"A", hpSendActivate, wnd, WA_ACTIVE, 0, 0},
                                      {"R", hpSendActivate, wnd, WA_ACTIVE, 0, 0}}));
  EXPECT_EQ(Installed(), (Kinds{true, false, false}));
  // The last client removing everything, the list with it, mid-walk.
  removeOnCall = {{&ownerX, ProcA}, {&ownerX, RemovingProc}};
  // Registered again, it comes after ProcA, so both are called before it removes them: two calls,
  // then no hooks.
  AddThreadHookProc(&ownerX, RemovingProc, {hpSendActivate});
  calls.clear();
  SendMessage(wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(Installed(), (Kinds{false, false, false}));
  calls.clear();
  SendMessage(wnd, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_TRUE(calls.empty());
  removeOnCall.clear();
  DestroyWindow(wnd);
}

}  // namespace
