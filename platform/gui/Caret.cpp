// The caret: one per thread as Windows has it, drawn over its window's
// image when the window is painted, blinking at the system's rate.

#include <chrono>

#include <QTimer>

#include "platform/gui/detail/Layer.h"

using namespace layer;

namespace {

// Half the desktop's cursor flash time until a program sets its own.
UINT g_caretBlink = 530;

struct CaretState {
  HWND owner = nullptr;
  int w = 1, h = 1;
  TPoint pos;
  int hide = 1;
  bool on = true;
  QTimer* blink = nullptr;
  bool blinking = true;
  // When the caret switches next, and the period the timer runs at.
  std::chrono::steady_clock::time_point due;
  int period = 0;
  // Places of the owner to show again once its pending paint is done.
  QRegion waiting;
};
CaretState& C() {
  static CaretState c;
  return c;
}
// While the owner waits to be painted (a key changed its text and moved
// the caret), the caret's places are shown with that paint, in one frame,
// instead of in a frame of their own before it.
void CaretRepaint() {
  auto& c = C();
  if (!Valid(c.owner) || !c.owner->widget) return;
  QRect r(c.pos.X + c.owner->clientRect.Left, c.pos.Y + c.owner->clientRect.Top, c.w, c.h);
  if (!c.owner->update.isEmpty() && IsWindowVisible(c.owner)) {
    c.waiting += r;
    return;
  }
  c.owner->widget->update(r);
}
// The places held for the owner, shown now.
void ShowWaitingPlaces() {
  auto& c = C();
  if (c.waiting.isEmpty()) return;
  const QRegion places = c.waiting;
  c.waiting = QRegion();
  if (!Valid(c.owner) || !c.owner->widget) return;
  for (const QRect& r : places) ImageChanged(c.owner, r);
}
// A restart shows the caret and puts its next switch a whole period from
// now. The timer is not started again for it (a move at every key would
// restart it at every key): when it comes before the switch is due, it is
// set for the rest of the time.
void Blink() {
  auto& c = C();
  const auto now = std::chrono::steady_clock::now();
  if (c.due - now > std::chrono::milliseconds(1)) {
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(c.due - now);
    c.blink->start(static_cast<int>(rest.count()));
    return;
  }
  c.on = !c.on;
  CaretRepaint();
  c.due = now + std::chrono::milliseconds(c.period);
  c.blink->start(c.period);
}
void RestartBlink() {
  auto& c = C();
  c.on = true;
  if (!c.blink) {
    c.blink = new QTimer;
    c.blink->setSingleShot(true);
    c.blink->setTimerType(Qt::PreciseTimer);
    QObject::connect(c.blink, &QTimer::timeout, Blink);
  }
  if (c.blinking && g_caretBlink > 0 && g_caretBlink != 0xFFFFFFFF) {
    const int period = static_cast<int>(g_caretBlink);
    c.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(period);
    if (!c.blink->isActive() || c.period != period) {
      c.period = period;
      c.blink->start(period);
    }
  } else {
    c.blink->stop();
  }
}
}  // namespace

bool CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!Valid(hwnd)) return false;
  DestroyCaret();
  auto& c = C();
  c.owner = hwnd;
  c.w = width > 0 ? width : 1;
  c.h = height > 0 ? height : 1;
  c.pos = {0, 0};
  c.hide = 1;
  return true;
}

bool DestroyCaret() {
  auto& c = C();
  if (!c.owner) return false;
  CaretRepaint();
  ShowWaitingPlaces();
  c.owner = nullptr;
  if (c.blink) c.blink->stop();
  return true;
}

bool ShowCaret(HWND hwnd) {
  auto& c = C();
  if (!c.owner || (hwnd && hwnd != c.owner)) return false;
  if (c.hide > 0 && --c.hide == 0) {
    RestartBlink();
    CaretRepaint();
  }
  return true;
}

bool HideCaret(HWND hwnd) {
  auto& c = C();
  if (!c.owner || (hwnd && hwnd != c.owner)) return false;
  if (c.hide++ == 0) CaretRepaint();
  return true;
}

bool SetCaretPos(int x, int y) {
  auto& c = C();
  if (!c.owner) return false;
  if (c.pos.X == x && c.pos.Y == y) return true;
  CaretRepaint();
  c.pos = {x, y};
  if (c.hide == 0) RestartBlink();
  CaretRepaint();
  return true;
}

bool GetCaretPos(TPoint* pt) {
  if (!pt || !C().owner) return false;
  *pt = C().pos;
  return true;
}

UINT GetCaretBlinkTime() { return g_caretBlink; }

bool SetCaretBlinkTime(UINT ms) {
  g_caretBlink = ms;
  if (C().owner && C().hide == 0) RestartBlink();
  return true;
}

namespace layer {
void DesktopCaretBlinkTime(UINT ms) { g_caretBlink = ms; }
bool CaretShownIn(HWND hwnd, QRect& r) {
  auto& c = C();
  if (c.owner != hwnd || c.hide != 0 || !c.on) return false;
  r = QRect(c.pos.X, c.pos.Y, c.w, c.h);
  return true;
}
void CaretPlacesChanged() {
  auto& c = C();
  if (!c.waiting.isEmpty() && (!Valid(c.owner) || c.owner->update.isEmpty() || !IsWindowVisible(c.owner)))
    ShowWaitingPlaces();
}
void CaretWindowDestroyed(HWND hwnd) {
  if (C().owner == hwnd) DestroyCaret();
}
void SetCaretBlinking(bool on) {
  C().blinking = on;
  if (C().owner && C().hide == 0) RestartBlink();
}
bool CaretInfo(HWND& owner, TRect& rect, bool& visible) {
  auto& c = C();
  if (!c.owner) return false;
  owner = c.owner;
  rect = Bounds(c.pos.X, c.pos.Y, c.w, c.h);
  visible = c.hide == 0;
  return true;
}
}  // namespace layer
