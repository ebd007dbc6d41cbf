// Focus, activation and capture: the window that takes the keys, the
// active top-level window (kept in step with the desktop's activation) and
// the window that takes the mouse.

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <algorithm>
#include <chrono>

#include "platform/gui/detail/Layer.h"

using namespace layer;

namespace {

struct FocusState {
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
  // True while the layer follows an activation the desktop reported.
  bool fromDesktop = false;
  // The activation the layer last asked the desktop for, until it is
  // reported (or a second has passed: a window manager may refuse it).
  HWND pendingActivation = nullptr;
  std::chrono::steady_clock::time_point pendingSince;
  // A window that was to have the focus while a window it lies in was
  // disabled (the form under a modal window): it has the focus once that
  // modal window ends, not the one that had it before.
  HWND wanted = nullptr;
  // Whether the application holds the activation (WM_ACTIVATEAPP).
  bool appActive = false;
  // A window clicked without activation (MA_NOACTIVATE): the desktop's
  // activating it anyway is undone.
  HWND refused = nullptr;
  std::chrono::steady_clock::time_point refusedSince;
};

FocusState& F() {
  static FocusState f;
  return f;
}

}  // namespace

HWND GetFocus() { return Valid(F().focus) ? F().focus : nullptr; }
HWND GetActiveWindow() { return Valid(F().active) ? F().active : nullptr; }
HWND GetForegroundWindow() { return GetActiveWindow(); }

namespace {
void AskDesktopToActivate(HWND h);
}  // namespace

bool SetForegroundWindow(HWND h) {
  // A window waiting for a modal one takes no activation from it: the
  // modal window comes to the front instead, keeping the keys.
  if (Valid(h) && !TakesInput(TopLevelOf(h))) {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      modal->raise();
      modal->activateWindow();
    } else if (HWND instead = InputWindowInsteadOfDisabled()) {
      if (instead == GetActiveWindow()) AskDesktopToActivate(instead);
      else SetActiveWindow(instead);
    }
    return true;
  }
  SetActiveWindow(h);
  return Valid(h);
}

HWND SetFocus(HWND h) {
  auto& q = F();
  const HWND prev = GetFocus();
  if (h && !Valid(h)) return prev;
  if (h == prev) return prev;
  // Nor into a window that is disabled or lies in one (the form under a
  // modal form).
  if (h && !TakesInput(h)) {
    if (!(h->style & WS_DISABLED)) q.wanted = h;
    return prev;
  }
  HWND top = h ? TopLevelOf(h) : nullptr;
  if (top && top != GetActiveWindow() && !NeverActivates(top)) {
    // The window's top-level window becomes the active one first: the old
    // one is told, and activation puts the focus into the new one.
    SetActiveWindow(top);
    if (GetFocus() == h || !Valid(h)) return prev;
  }
  HWND old = GetFocus();
  q.focus = h;
  if (h && Valid(q.wanted) && TopLevelOf(q.wanted) == top) q.wanted = nullptr;
  if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h));
  if (q.focus != h) return prev;  // someone moved the focus meanwhile
  if (h) {
    if (h->widget) h->widget->setFocus(Qt::OtherFocusReason);
    SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
  }
  return prev;
}

namespace {
// Every top-level window, hidden and message-only ones too, hears that
// the application gained or lost the activation.
void ActivateApp(bool active) {
  F().appActive = active;
  const DWORD thread = GetCurrentThreadId();
  for (HWND t : BroadcastTargets())
    if (Valid(t)) SendMessage(t, WM_ACTIVATEAPP, active ? 1 : 0, static_cast<LPARAM>(thread));
}
}  // namespace

namespace {
// The desktop is asked to activate a shown top-level window; its report of
// the activation is awaited (see DesktopActivated).
void AskDesktopToActivate(HWND h) {
  if (!h->widget || h->widget->isHidden()) return;
  auto& q = F();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) h->widget->raise();
  RestackAbove(h);
  q.pendingActivation = h;
  q.pendingSince = std::chrono::steady_clock::now();
  h->widget->activateWindow();
}

bool AwaitingActivation() {
  const auto& q = F();
  return Valid(q.pendingActivation) && std::chrono::steady_clock::now() - q.pendingSince < std::chrono::seconds(1);
}
}  // namespace

HWND SetActiveWindow(HWND h) {
  auto& q = F();
  h = h ? TopLevelOf(h) : nullptr;
  HWND old = GetActiveWindow();
  if (h == old) {
    if (!h && q.appActive) ActivateApp(false);
    return old;
  }
  if (h && !q.appActive) ActivateApp(true);
  if (old) {
    SendMessage(old, WM_NCACTIVATE, 0, 0);
    if (Valid(old)) SendMessage(old, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(h));
    if (Valid(q.focus) && TopLevelOf(q.focus) == old) {
      HWND f = q.focus;
      q.focus = nullptr;
      SendMessage(f, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h));
    }
  }
  q.active = h;
  if (h) {
    BringToTop(h);  // its owned windows with it
    // When the desktop itself reported the activation, asking it again
    // would only echo back (stale reports would make windows take turns).
    if (!q.fromDesktop) AskDesktopToActivate(h);
    SendMessage(h, WM_NCACTIVATE, 1, 0);
    if (Valid(h)) SendMessage(h, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  } else if (q.appActive) {
    ActivateApp(false);
  }
  return old;
}

HWND SetCapture(HWND h) {
  auto& q = F();
  HWND old = GetCapture();
  if (!Valid(h) || h == old) return old;
  q.capture = h;
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  if (Valid(h) && h->widget && QGuiApplication::platformName() != QLatin1String("offscreen"))
    h->widget->grabMouse();
  return old;
}

bool ReleaseCapture() {
  auto& q = F();
  HWND old = GetCapture();
  q.capture = nullptr;
  if (old) {
    if (old->widget && QWidget::mouseGrabber() == old->widget) old->widget->releaseMouse();
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  }
  return true;
}

HWND GetCapture() { return Valid(F().capture) ? F().capture : nullptr; }

namespace layer {
void FocusWindowDestroyed(HWND h) {
  auto& q = F();
  if (q.focus == h) q.focus = nullptr;
  if (q.wanted == h) q.wanted = nullptr;
  if (q.active == h) q.active = nullptr;
  if (q.refused == h) q.refused = nullptr;
  if (q.pendingActivation == h) q.pendingActivation = nullptr;
  if (q.capture == h) {
    q.capture = nullptr;
    if (h->widget && QWidget::mouseGrabber() == h->widget) h->widget->releaseMouse();
  }
}

void RefuseDesktopActivation(HWND h) {
  F().refused = h;
  F().refusedSince = std::chrono::steady_clock::now();
}

bool TakesInput(HWND h) {
  if (!Valid(h)) return false;
  for (HWND w = h; w; w = w->parent)
    if (w->style & WS_DISABLED) return false;
  return true;
}

HWND InputWindowInsteadOfDisabled() {
  if (HWND a = GetActiveWindow(); a && TakesInput(a) && IsWindowVisible(a)) return a;
  for (HWND t : TopLevels_())
    if (OnScreen(t) && TakesInput(t) && !NeverActivates(t)) return t;
  return nullptr;
}

void DesktopActivated(HWND h) {
  auto& q = F();
  // A disabled window takes no activation (the desktop activates the form
  // under a modal one when it is clicked): the window that may have it
  // keeps or takes it.
  if (!TakesInput(h)) {
    HWND instead = InputWindowInsteadOfDisabled();
    if (!instead) return;
    if (instead == GetActiveWindow()) {
      if (instead->widget) instead->widget->activateWindow();
    } else {
      SetActiveWindow(instead);
    }
    return;
  }
  // A window clicked with MA_NOACTIVATE, or an owned tool window (the
  // desktop activates it on a click before the click is asked about):
  // the active window takes the desktop's activation back.
  const bool refused = h == q.refused && std::chrono::steady_clock::now() - q.refusedSince < std::chrono::seconds(1);
  if (refused || (h != q.pendingActivation && (h->exStyle & WS_EX_TOOLWINDOW) && h->owner)) {
    HWND a = GetActiveWindow();
    if (a && a != h && a->widget) a->widget->activateWindow();
    return;
  }
  if (q.pendingActivation) {
    bool fresh = std::chrono::steady_clock::now() - q.pendingSince < std::chrono::seconds(1);
    if (fresh && Valid(q.pendingActivation) && h != q.pendingActivation) return;  // an old report
    q.pendingActivation = nullptr;
  }
  if (!h->parent && !NeverActivates(h) && h != q.active) {
    q.fromDesktop = true;
    SetActiveWindow(h);
    q.fromDesktop = false;
  }
}

void ReactivateAfterModal(HWND active, HWND focus) {
  if (!Valid(active) || !IsWindowVisible(active) || !IsWindowEnabled(active)) return;
  // A window of it that was to have the focus meanwhile has it, not the
  // one that had it before.
  if (HWND& wanted = F().wanted; Valid(wanted) && TopLevelOf(wanted) == active) {
    focus = wanted;
    wanted = nullptr;
  }
  if (GetActiveWindow() != active) SetActiveWindow(active);
  // The desktop gave its activation to the box, or to nothing when the box
  // went: it is asked for it back, even when the layer kept the window
  // active meanwhile.
  else AskDesktopToActivate(active);
  // A form gives the focus back to its active control on activation (the
  // desktop may have activated it already, while the modal window went):
  // that control is the newer choice and keeps the focus. A window that
  // gives none gets the one it had here.
  const HWND now = GetFocus();
  if (Valid(focus) && !(now && TopLevelOf(now) == active) && GetActiveWindow() == active &&
      TopLevelOf(focus) == active && IsWindowVisible(focus) && IsWindowEnabled(focus))
    SetFocus(focus);
}

void DesktopDeactivated(HWND h) {
  if (h->parent || F().active != h) return;
  QTimer::singleShot(0, [] {
    QWidget* a = QApplication::activeWindow();
    // Unless one of our windows has asked for the activation since.
    if ((!a || !LayerWidgetOf(a)) && !AwaitingActivation()) {
      // The application lost the desktop's activation: modes end.
      if (HWND c = GetCapture()) SendMessage(c, WM_CANCELMODE);
      if (Valid(F().capture)) ReleaseCapture();
      SetActiveWindow(nullptr);
    }
  });
}

}  // namespace layer
