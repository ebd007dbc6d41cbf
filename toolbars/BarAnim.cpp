// Popup animation: the per-thread record, the worker that times the steps,
// and the steps drawn on the popup's thread.

#include "toolbars/BarAnim.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/gui/Gdi.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/WindowPrint.h"

namespace {

constexpr int kFadeDuration = 175;
constexpr int kSlideDuration = 150;
constexpr int kFadeFirstStep = 40;

long long NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct AnimRecord {
  // Fields the worker touches.
  std::atomic<int> step{0};
  std::atomic<int> stopRequest{0};
  std::atomic<int> finished{0};
  std::atomic<int> pending{0};
  TPoint lastCursor;
  // Set before the worker starts, read-only afterwards.
  LPARAM sequence = 0;
  HWND window = nullptr;
  int duration = 0;
  bool fade = false;
  int startStep = 0;
  TRect screenRect;
  int width = 0, height = 0;
  TBarAnimateDirection direction;
  // The popup thread's own.
  HDC windowDC = nullptr;
  HDC memDC = nullptr;
  HBITMAP bitmap = nullptr;
  HBITMAP oldBitmap = nullptr;
  bool live = false;  // between the start and the finish
};

void Worker(AnimRecord* r) {
  const long long start = NowMs();
  long long last = start;
  while (r->stopRequest.load() == 0) {
    const long long elapsed = last - start;
    if (elapsed < 0 || elapsed >= r->duration) break;
    const long long step = elapsed * 255 / r->duration + r->startStep;
    if (step < 0 || step >= 255) break;
    TPoint p;
    GetCursorPos(&p);
    if (p != r->lastCursor) {
      // The user moved into the popup: show it whole at once.
      if (PtInRect(r->screenRect, p)) break;
      r->lastCursor = p;
    }
    if (step > r->step.load()) {
      r->step.store(static_cast<int>(step));
      if (r->pending.exchange(1) == 0) SendNotifyMessage(r->window, WM_BARANIMSTEP, 0, r->sequence);
    }
    long long now = NowMs();
    while (now - last < 10 && r->stopRequest.load() == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      now = NowMs();
    }
    last = now;
  }
  r->finished.store(-1);
  SendNotifyMessage(r->window, WM_BARANIMSTEP, 0, r->sequence);
}

// The thread's animation: the record, the worker and the counter. Freed
// with the thread, stopping a worker still running.
struct ThreadAnim {
  AnimRecord rec;
  std::thread worker;
  LPARAM counter = 0;
  ~ThreadAnim() {
    if (worker.joinable()) {
      rec.stopRequest.store(-1);
      worker.join();
    }
  }
};

ThreadAnim& Anim() {
  thread_local ThreadAnim anim;
  return anim;
}

void Finish() {
  AnimRecord& r = Anim().rec;
  if (!r.live) return;
  r.live = false;
  HWND w = r.window;
  if (IsWindow(w)) {
    if (r.fade)
      SetWindowLong(w, GWL_EXSTYLE, GetWindowLong(w, GWL_EXSTYLE) & ~static_cast<LONG>(WS_EX_LAYERED));
    else
      SetWindowRgn(w, nullptr, false);
    BitBlt(r.windowDC, 0, 0, r.width, r.height, r.memDC, 0, 0, SRCCOPY);
  }
  SelectObject(r.memDC, r.oldBitmap);
  DeleteDC(r.memDC);
  DeleteObject(r.bitmap);
  if (IsWindow(w)) ReleaseDC(w, r.windowDC);
  r.memDC = nullptr;
  r.bitmap = nullptr;
  r.windowDC = nullptr;
  if (IsWindow(w)) SendNotifyMessage(w, WM_BARANIMEND, 0, 0);
}

void ShowSlideStep(AnimRecord& r, int step) {
  int dx = 0, dy = 0;
  if (r.direction.Contains(badDown)) dy = MulDiv(r.height, step, 255) - r.height;
  else if (r.direction.Contains(badUp)) dy = r.height - MulDiv(r.height, step, 255);
  if (r.direction.Contains(badRight)) dx = MulDiv(r.width, step, 255) - r.width;
  else if (r.direction.Contains(badLeft)) dx = r.width - MulDiv(r.width, step, 255);
  HRGN rgn = CreateRectRgn(dx, dy, r.width + dx, r.height + dy);
  if (!SetWindowRgn(r.window, rgn, false)) DeleteObject(rgn);
  BitBlt(r.windowDC, dx, dy, r.width, r.height, r.memDC, 0, 0, SRCCOPY);
}

}  // namespace

bool IsPopupAnimating(HWND Wnd) {
  const AnimRecord& r = Anim().rec;
  return r.live && (!Wnd || r.window == Wnd);
}

void StopPopupAnimation(HWND Wnd) {
  ThreadAnim& a = Anim();
  if (Wnd && a.rec.window != Wnd) return;
  if (a.worker.joinable()) {
    a.rec.stopRequest.store(-1);
    a.worker.join();
  }
  Finish();
}

void StartPopupAnimation(HWND Wnd, bool Fade, TBarAnimateDirection Direction) {
  StopPopupAnimation();
  ThreadAnim& a = Anim();
  AnimRecord& r = a.rec;
  r.step = 0;
  r.stopRequest = 0;
  r.finished = 0;
  r.pending = 0;
  r.sequence = ++a.counter;
  r.window = Wnd;
  r.fade = Fade && IsFunctionPresent("UpdateLayeredWindow");
  r.direction = Direction;
  GetCursorPos(&r.lastCursor);
  TRect client;
  GetClientRect(Wnd, &client);
  TPoint origin{0, 0};
  ClientToScreen(Wnd, &origin);
  r.screenRect = client;
  OffsetRect(r.screenRect, origin.X, origin.Y);
  TRect window;
  GetWindowRect(Wnd, &window);
  r.width = window.Width();
  r.height = window.Height();

  // The picture, taken once.
  r.windowDC = GetDCEx(Wnd, nullptr, DCX_WINDOW | DCX_CACHE);
  r.memDC = CreateCompatibleDC(r.windowDC);
  r.bitmap = CreateCompatibleBitmap(r.windowDC, r.width, r.height);
  r.oldBitmap = SelectObject(r.memDC, r.bitmap);
  SendMessage(Wnd, WM_PRINT, reinterpret_cast<WPARAM>(r.memDC),
              PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  // Live from here: the capture's own erasing and painting stop nothing.
  r.live = true;
  // The picture holds all the window would paint now.
  ValidateRect(Wnd, nullptr);

  if (r.fade) {
    SetWindowLong(Wnd, GWL_EXSTYLE, GetWindowLong(Wnd, GWL_EXSTYLE) | static_cast<LONG>(WS_EX_LAYERED));
    r.duration = kFadeDuration;
    r.step = kFadeFirstStep;
    const TSize size{r.width, r.height};
    const TPoint from{0, 0};
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = kFadeFirstStep;
    UpdateLayeredWindow(Wnd, nullptr, nullptr, &size, r.memDC, &from, 0, &blend, ULW_ALPHA);
  } else {
    r.duration = kSlideDuration;
    r.step = 0;
    HRGN empty = CreateRectRgn(0, 0, 0, 0);
    if (!SetWindowRgn(Wnd, empty, false)) DeleteObject(empty);
  }
  r.startStep = r.step;
  SetWindowPos(Wnd, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW |
                   SWP_NOOWNERZORDER);
  // Nothing to paint while the steps show the picture (the window's shown
  // part grows with them).
  ValidateRect(Wnd, nullptr);
  try {
    a.worker = std::thread(Worker, &r);
  } catch (const std::system_error&) {
    Finish();
  }
}

void ProcessPopupAnimationStep(const TMessage& Message) {
  AnimRecord& r = Anim().rec;
  // Only while an animation is live, and only its own messages: a step
  // left in the queue by a stopped animation finds the record finished.
  if (!r.live || Message.LParam != r.sequence) return;
  if (r.finished.load() != 0) {
    StopPopupAnimation(r.window);
    return;
  }
  const int step = r.step.load();
  if (r.fade) {
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = static_cast<Byte>(step);
    UpdateLayeredWindow(r.window, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &blend, ULW_ALPHA);
  } else {
    ShowSlideStep(r, step);
  }
  r.pending.store(0);
}
