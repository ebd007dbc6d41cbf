// TTimer on a shared message-only window.

#include "platform/gui/ExtCtrls.h"

#include <unordered_map>

struct TimerWindow {
  HWND hwnd = nullptr;
  UINT_PTR next = 1;
  std::unordered_map<UINT_PTR, TTimer*> timers;
  static TimerWindow& Get() {
    static auto* t = new TimerWindow;
    if (!t->hwnd) {
      WNDCLASS wc;
      wc.lpszClassName = "TTimerWindow";
      RegisterClass(wc);
      t->hwnd = CreateWindowWithProc(0, "TTimerWindow", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                     [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                       if (m == WM_TIMER) {
                                         auto& tw = Get();
                                         auto it = tw.timers.find(w);
                                         if (it != tw.timers.end()) it->second->Timer();
                                         return 0;
                                       }
                                       return DefWindowProc(h, m, w, l);
                                     });
    }
    return *t;
  }
};

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) { Update(); }

TTimer::~TTimer() {
  enabled_ = false;
  Update();
}

void TTimer::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Update();
}

void TTimer::SetInterval(unsigned v) {
  if (interval_ == v) return;
  interval_ = v;
  Update();
}

void TTimer::Timer() {
  if (OnTimer) OnTimer(this);
}

void TTimer::Update() {
  auto& tw = TimerWindow::Get();
  if (id_) {
    KillTimer(tw.hwnd, id_);
    tw.timers.erase(id_);
    id_ = 0;
  }
  if (enabled_ && interval_ > 0) {
    id_ = tw.next++;
    tw.timers[id_] = this;
    SetTimer(tw.hwnd, id_, interval_);
  }
}
