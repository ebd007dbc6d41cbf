// The cost of the message queue per message: posting and taking messages
// through our own loop over Qt, and sending.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/gui/Windows.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

long g_count = 0;

HWND Target() {
  static HWND h = [] {
    WNDCLASS wc;
    wc.lpszClassName = "BenchQueue";
    RegisterClass(wc);
    return CreateWindowWithProc(0, "BenchQueue", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                [](HWND hw, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                  if (m == WM_USER) {
                                    ++g_count;
                                    return 0;
                                  }
                                  return DefWindowProc(hw, m, w, l);
                                });
  }();
  return h;
}

// Post one message, take it with PeekMessage (which also runs Qt's event
// processing once) and dispatch it.
void BM_PostPeekDispatch(benchmark::State& state) {
  HWND h = Target();
  MSG m;
  for (auto _ : state) {
    PostMessage(h, WM_USER, 1, 2);
    PeekMessage(&m, nullptr, 0, 0, PM_REMOVE);
    DispatchMessage(&m);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PostPeekDispatch);

// A batch of 1000 posted messages drained by one loop: the cost per message.
void BM_DrainThousandPosted(benchmark::State& state) {
  HWND h = Target();
  MSG m;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) PostMessage(h, WM_USER, static_cast<WPARAM>(i), 0);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DrainThousandPosted)->Unit(benchmark::kMicrosecond);

// The same without yielding to Qt on each take.
void BM_DrainThousandPostedNoYield(benchmark::State& state) {
  HWND h = Target();
  MSG m;
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) PostMessage(h, WM_USER, static_cast<WPARAM>(i), 0);
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) DispatchMessage(&m);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_DrainThousandPostedNoYield)->Unit(benchmark::kMicrosecond);

// A look at an empty queue: Qt's event processing runs every time.
void BM_PeekEmptyQueue(benchmark::State& state) {
  Target();
  MSG m;
  for (auto _ : state) benchmark::DoNotOptimize(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}
BENCHMARK(BM_PeekEmptyQueue);

void BM_SendMessage(benchmark::State& state) {
  HWND h = Target();
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_USER, 1, 2));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendMessage);

}  // namespace

// Hooks: the same message cycles with none and with three hooks that pass
// every call on (a get-message, a send and a CBT hook, as the toolbar
// framework and the application install them).
struct Hooks {
  std::vector<HHOOK> installed;
  explicit Hooks(int n) {
    for (int i = 0; i < n; ++i) {
      const int kind = i % 3 == 0 ? WH_GETMESSAGE : i % 3 == 1 ? WH_CALLWNDPROC : WH_CBT;
      auto self = std::make_shared<HHOOK>(nullptr);
      *self = SetWindowsHookEx(kind, [self](int c, WPARAM w, LPARAM l) { return CallNextHookEx(*self, c, w, l); },
                               nullptr, 0);
      installed.push_back(*self);
    }
  }
  ~Hooks() {
    for (HHOOK h : installed) UnhookWindowsHookEx(h);
  }
};

void BM_PostPeekDispatchHooked(benchmark::State& state) {
  HWND h = Target();
  Hooks hooks(static_cast<int>(state.range(0)));
  MSG m;
  for (auto _ : state) {
    PostMessage(h, WM_USER, 1, 2);
    PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD);
    DispatchMessage(&m);
    SendMessage(h, WM_USER, 3, 4);
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_PostPeekDispatchHooked)->Arg(0)->Arg(3);

void BM_SendHooked(benchmark::State& state) {
  HWND h = Target();
  Hooks hooks(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(SendMessage(h, WM_USER, 3, 4));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SendHooked)->Arg(0)->Arg(3);
