// The message queue of the user-interface thread and our own loop over Qt:
// input turned into messages, posting and sending, retrieval, timers, the
// key state, the mouse position and cursors. Keyboard mapping, the system
// settings, focus/activation/capture and the caret have files of their own.

#include <QAbstractEventDispatcher>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>

#include "platform/core/Cp1251.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/InstanceLink.h"
#include "platform/gui/Messages.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/MenuDraw.h"
#include "platform/gui/detail/CursorRecord.h"

using namespace layer;

namespace {

struct InputEntry {
  MSG msg;                  // raw: hwnd is the widget's window or the key target
  Qt::KeyboardModifiers mods;
  Qt::MouseButtons buttons;
  bool mouse = false;
};

struct SentEntry {
  HWND hwnd;
  UINT msg;
  WPARAM w;
  LPARAM l;
  std::promise<LRESULT> result;
};

struct TimerRec {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  std::chrono::steady_clock::time_point due;
};

struct QueueState {
  std::mutex lock;                 // guards posted and inbox
  std::deque<MSG> posted;
  std::deque<std::shared_ptr<SentEntry>> inbox;
  std::deque<InputEntry> input;
  bool quit = false;
  int quitCode = 0;
  std::atomic<bool> newWork{false};
  std::chrono::steady_clock::time_point lastPump;
  std::chrono::steady_clock::time_point lastFrame;  // damage last handed to Qt
  std::vector<TimerRec> timers;
  UINT_PTR nextTimerId = 0x7F00;
  int sendDepth = 0;
  MSG last;  // last message retrieved
  Byte keys[256] = {};
  // double clicks
  HWND lastDownHwnd = nullptr;
  UINT lastDownMsg = 0;
  DWORD lastDownTime = 0;
  TPoint lastDownPt;
  // mouse position and leave tracking
  bool havePos = false;
  TPoint cursorPos;
  HWND tracked = nullptr;
  HWND trackedNc = nullptr;  // TME_NONCLIENT: WM_NCMOUSELEAVE when the pointer leaves its frame
  HWND lastMouseHwnd = nullptr;
  HWND pointerIn = nullptr;  // the window the pointer is over (CM_MOUSELEAVE when it leaves)
  HCURSOR cursor = nullptr;
  AnsiString imeResult;
  QTimer* waker = nullptr;
  // Alt went down with nothing else since.
  bool altAlone = false;
  // Alt+keypad digits being composed into a character (-1: none).
  int altCode = -1;
  bool altCodeAnsi = false;  // begun with 0: a 1251 code, else an 866 one
};

// The mouse position for any thread: x in the high half, y in the low.
std::atomic<std::uint64_t> g_cursorSnapshot{0};
void SnapshotCursor(TPoint p) {
  g_cursorSnapshot = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.X)) << 32) |
                     static_cast<std::uint32_t>(p.Y);
}

QueueState& Q() {
  static QueueState* q = new QueueState;
  return *q;
}

// Test support's scripted input, and whether it has steps left.
std::function<bool()> g_feeder;
std::function<bool()> g_feederPending;

}  // namespace

namespace layer {

void MarkNewWork() { Q().newWork = true; }
bool AltPressedAlone() { return Q().altAlone; }
void SetInputFeeder(std::function<bool()> feeder) { g_feeder = std::move(feeder); }
void SetInputPending(std::function<bool()> pending) { g_feederPending = std::move(pending); }

}  // namespace layer

namespace {

WPARAM MkFlags(Qt::MouseButtons b, Qt::KeyboardModifiers m) {
  WPARAM w = 0;
  if (b & Qt::LeftButton) w |= MK_LBUTTON;
  if (b & Qt::RightButton) w |= MK_RBUTTON;
  if (b & Qt::MiddleButton) w |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) w |= MK_SHIFT;
  if (m & Qt::ControlModifier) w |= MK_CONTROL;
  return w;
}

void WakeLoop() {
  Q().newWork = true;
  if (!IsUiThread()) {
    if (auto* d = QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())) d->wakeUp();
  }
}

void QueueInput(const InputEntry& e) {
  auto& q = Q();
  if (e.mouse && e.msg.message == WM_MOUSEMOVE && !q.input.empty() && q.input.back().mouse &&
      q.input.back().msg.message == WM_MOUSEMOVE) {
    q.input.back() = e;
  } else {
    q.input.push_back(e);
  }
  q.newWork = true;
}

HWND KeyTarget() {
  // The menu loop takes every key while it runs.
  if (HWND m = MenuLoopWindow()) return m;
  // A disabled window and the windows of a disabled form take no keys:
  // with no focus, or the focus in the form under a modal one, the modal
  // form takes them itself (its default and cancel buttons, its preview).
  HWND f = GetFocus();
  if (f && TakesInput(f)) return f;
  if (!f && !GetActiveWindow()) return nullptr;
  return InputWindowInsteadOfDisabled();
}

// The desktop's colours changed: the system colours are read again and
// every top-level window is told, as Windows does with WM_SYSCOLORCHANGE
// (the class library passes it on to every control as CM_SYSCOLORCHANGE).
void DesktopPaletteChanged() {
  InitSystemTables();
  for (HWND h : BroadcastTargets())
    if (Valid(h)) PostMessage(h, WM_SYSCOLORCHANGE, 0, 0);
}

// Fonts, style or screens of the desktop changed: the settings are read
// again and every window hears it (WM_SETTINGCHANGE, WM_THEMECHANGED,
// WM_DISPLAYCHANGE with the colour depth and the screen's size).
void DesktopSettingsChanged(UINT msg) {
  InitSystemTables();
  WPARAM w = 0;
  LPARAM l = 0;
  if (msg == WM_SETTINGCHANGE) w = SPI_SETNONCLIENTMETRICS;
  if (msg == WM_DISPLAYCHANGE) {
    w = 32;
    l = MAKELPARAM(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  }
  for (HWND h : BroadcastTargets())
    if (Valid(h)) PostMessage(h, msg, w, l);
}

// The desktop's theme changed: Qt tells each of its windows, the layer's
// windows hear it once.
void DesktopThemeChanged() {
  static bool pending = false;
  if (pending) return;
  pending = true;
  QTimer::singleShot(0, [] {
    pending = false;
    DesktopSettingsChanged(WM_THEMECHANGED);
  });
}

void WatchScreen(QScreen* s) {
  QObject::connect(s, &QScreen::geometryChanged, [] { DesktopSettingsChanged(WM_DISPLAYCHANGE); });
}

// ---------------------------------------------------------------------------
// The application-wide filter

class InputFilter : public QObject {
public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::ApplicationPaletteChange && o == QCoreApplication::instance()) {
      DesktopPaletteChanged();
      return false;
    }
    if (o == QCoreApplication::instance() &&
        (e->type() == QEvent::ApplicationFontChange || e->type() == QEvent::StyleChange)) {
      DesktopSettingsChanged(e->type() == QEvent::StyleChange ? WM_THEMECHANGED : WM_SETTINGCHANGE);
      return false;
    }
    if (e->type() == QEvent::ThemeChange && o->isWindowType()) {
      DesktopThemeChanged();
      return false;
    }
    auto* w = LayerWidgetOf(o);
    if (!w || !w->hwnd) return false;
    HWND h = w->hwnd;
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: Key(static_cast<QKeyEvent*>(e)); return true;
      case QEvent::ShortcutOverride: e->accept(); return true;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove: Mouse(h, static_cast<QMouseEvent*>(e)); return true;
      case QEvent::Wheel: Wheel(h, static_cast<QWheelEvent*>(e)); return true;
      case QEvent::InputMethod: Ime(static_cast<QInputMethodEvent*>(e)); return true;
      case QEvent::Close:
        e->ignore();
        PostMessage(h, WM_CLOSE, 0, 0);
        return true;
      // A top-level window's rectangle is where its widget's geometry is
      // (that is what PlaceWidget sets); pos() would add the desktop's frame.
      case QEvent::Resize:
        if (!h->parent) TopLevelResized(h, w->size());
        return false;
      case QEvent::Move:
        if (!h->parent) TopLevelMoved(h, w->geometry().topLeft());
        return false;
      case QEvent::WindowStateChange:
        if (!h->parent) WindowStateChanged(h);
        return false;
      case QEvent::WindowActivate:
        DesktopActivated(h);
        return false;
      case QEvent::WindowDeactivate:
        DesktopDeactivated(h);
        return false;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::DragLeave:
      case QEvent::Drop:
        return HandleFileDrop(h, e);
      case QEvent::Leave:
        if (Valid(Q().trackedNc) && TopLevelOf(Q().trackedNc) == TopLevelOf(h) && !h->parent) {
          PostMessage(Q().trackedNc, WM_NCMOUSELEAVE, 0, 0);
          Q().trackedNc = nullptr;
        }
        if (Q().tracked == h) {
          Q().tracked = nullptr;
          PostMessage(h, WM_MOUSELEAVE, 0, 0);
        }
        // The pointer left the top-level window: the window it was over
        // inside it is left too.
        if (!h->parent && Valid(Q().pointerIn) && TopLevelOf(Q().pointerIn) == h) {
          PostMessage(Q().pointerIn, CM_MOUSELEAVE, 0, 0);
          Q().pointerIn = nullptr;
        }
        return false;
      default: return false;
    }
  }

private:
  static void Key(QKeyEvent* k) {
    InputEntry e;
    if (!KeyMessageFromQt(k, e.msg)) return;
    e.msg.hwnd = KeyTarget();
    if (!e.msg.hwnd) return;
    e.msg.time = TickCount();
    e.msg.pt = Q().cursorPos;
    e.mods = k->modifiers();
    e.buttons = QGuiApplication::mouseButtons();
    QueueInput(e);
  }

  static void Mouse(HWND h, QMouseEvent* m) {
    InputEntry e;
    e.mouse = true;
    e.msg.hwnd = h;
    UINT base = 0;
    switch (m->button()) {
      case Qt::LeftButton: base = WM_LBUTTONDOWN; break;
      case Qt::RightButton: base = WM_RBUTTONDOWN; break;
      case Qt::MiddleButton: base = WM_MBUTTONDOWN; break;
      default: break;
    }
    switch (m->type()) {
      case QEvent::MouseMove: e.msg.message = WM_MOUSEMOVE; break;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
        if (!base) return;
        e.msg.message = base;
        break;
      case QEvent::MouseButtonRelease:
        if (!base) return;
        e.msg.message = base + 1;
        break;
      default: return;
    }
    QPoint g = m->globalPosition().toPoint();
    e.msg.pt = {g.x(), g.y()};
    e.msg.time = TickCount();
    e.mods = m->modifiers();
    e.buttons = m->buttons();
    Q().havePos = true;
    Q().cursorPos = e.msg.pt;
    SnapshotCursor(e.msg.pt);
    QueueInput(e);
  }

  static void Wheel(HWND h, QWheelEvent* w) {
    QPoint d = w->angleDelta();
    InputEntry e;
    e.mouse = true;
    e.msg.hwnd = h;
    int delta = d.y() != 0 ? d.y() : d.x();
    if (delta == 0) return;
    e.msg.message = d.y() != 0 ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
    QPoint g = w->globalPosition().toPoint();
    e.msg.pt = {g.x(), g.y()};
    e.msg.time = TickCount();
    e.mods = w->modifiers();
    e.buttons = w->buttons();
    e.msg.wParam = MAKEWPARAM(static_cast<int>(MkFlags(e.buttons, e.mods)), delta);
    e.msg.lParam = MAKELPARAM(g.x(), g.y());
    QueueInput(e);
  }

  static void Ime(QInputMethodEvent* ie) {
    if (ie->commitString().isEmpty()) return;
    HWND t = KeyTarget();
    if (!t) return;
    // As a key's text: a character outside 1251 as its name escape.
    Q().imeResult = WideToName(ie->commitString().toStdU16String());
    PostMessage(t, WM_IME_STARTCOMPOSITION, 0, 0);
    PostMessage(t, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    PostMessage(t, WM_IME_ENDCOMPOSITION, 0, 0);
  }

  static void TopLevelResized(HWND h, QSize s) {
    if (s.width() == h->windowRect.Width() && s.height() == h->windowRect.Height()) return;
    // The window manager may have moved the window too; keep its place.
    if (h->widget) {
      QPoint p = h->widget->geometry().topLeft();
      OffsetRect(h->windowRect, p.x() - h->windowRect.Left, p.y() - h->windowRect.Top);
    }
    // A window the desktop may not size keeps its own size; it takes the
    // desktop's when maximised and its normal one back at a restore.
    const bool restored = h->haveNormalRect && s.width() == h->normalRect.Width() && s.height() == h->normalRect.Height();
    if (!FixedForDesktop(h) || IsZoomed(h) || restored)
      SetWindowPos(h, nullptr, 0, 0, s.width(), s.height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A size the window keeps out of (its least or greatest) is given back
    // to the desktop as the window has it.
    if (Valid(h) && h->widget && !h->iconic &&
        (s.width() != h->windowRect.Width() || s.height() != h->windowRect.Height()))
      h->widget->resize(std::max(1, h->windowRect.Width()), std::max(1, h->windowRect.Height()));
  }

  static void TopLevelMoved(HWND h, QPoint p) {
    if (p.x() == h->windowRect.Left && p.y() == h->windowRect.Top) return;
    OffsetRect(h->windowRect, p.x() - h->windowRect.Left, p.y() - h->windowRect.Top);
    NoteNormalRect(h);
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(h->windowRect.Left + h->clientRect.Left, h->windowRect.Top + h->clientRect.Top));
  }
};

}  // namespace

namespace layer {
void InstallInputFilter() {
  QCoreApplication::instance()->installEventFilter(new InputFilter);
  for (QScreen* s : QGuiApplication::screens()) WatchScreen(s);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, [](QScreen* s) {
    WatchScreen(s);
    DesktopSettingsChanged(WM_DISPLAYCHANGE);
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, [] { DesktopSettingsChanged(WM_DISPLAYCHANGE); });
  Q().waker = new QTimer;
  Q().waker->setSingleShot(true);
  QObject::connect(Q().waker, &QTimer::timeout, [] { Q().newWork = true; });
}
}  // namespace layer

AnsiString ImmGetResultString(HWND hwnd) {
  if (EditHoldsNames(hwnd)) return Q().imeResult;
  return WideToAnsi(NameToWide(Q().imeResult));
}

// ---------------------------------------------------------------------------
// Sending and posting

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  // A window of another process of ours (InstanceLink.h).
  if (IsLinkedWindow(hwnd)) return SendLinkedMessage(hwnd, msg, w, l);
  if (!IsUiThread()) {
    // The window records belong to the user-interface thread: the handle is
    // checked there, when the message is delivered.
    if (!hwnd) return 0;
    auto e = std::make_shared<SentEntry>();
    e->hwnd = hwnd;
    e->msg = msg;
    e->w = w;
    e->l = l;
    auto f = e->result.get_future();
    {
      std::lock_guard<std::mutex> g(Q().lock);
      Q().inbox.push_back(e);
    }
    WakeLoop();
    return f.get();
  }
  if (!Valid(hwnd)) return 0;
  if (HooksInstalled(WH_CALLWNDPROC)) {
    CWPSTRUCT cwp{l, w, msg, hwnd};
    CallHooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp));
    if (!Valid(hwnd)) return 0;
  }
  ++Q().sendDepth;
  struct Leave {
    ~Leave() { --Q().sendDepth; }
  } leave;
  WindowProc proc = hwnd->proc;  // the window may change or lose its procedure meanwhile
  return proc(hwnd, msg, w, l);
}

bool InSendMessage() { return Q().sendDepth > 0; }

bool SendNotifyMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (IsUiThread()) {
    if (!Valid(hwnd)) return false;
    SendMessage(hwnd, msg, w, l);
    return true;
  }
  // Queued for the window's procedure; nobody waits for the answer.
  auto e = std::make_shared<SentEntry>();
  e->hwnd = hwnd;
  e->msg = msg;
  e->w = w;
  e->l = l;
  {
    std::lock_guard<std::mutex> g(Q().lock);
    Q().inbox.push_back(e);
  }
  WakeLoop();
  return true;
}

bool PostMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (hwnd && IsUiThread() && !Valid(hwnd)) return false;
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = w;
  m.lParam = l;
  m.time = TickCount();
  {
    std::lock_guard<std::mutex> g(Q().lock);
    m.pt = Q().cursorPos;  // as Windows stamps it: where the mouse was
    Q().posted.push_back(m);
  }
  WakeLoop();
  return true;
}

bool PostThreadMessage(UINT msg, WPARAM w, LPARAM l) { return PostMessage(nullptr, msg, w, l); }

void PostQuitMessage(int exitCode) {
  Q().quit = true;
  Q().quitCode = exitCode;
  Q().newWork = true;
}

DWORD GetMessageTime() { return Q().last.time; }
TPoint GetMessagePos() { return Q().last.pt; }

// ---------------------------------------------------------------------------
// Retrieval

namespace {

bool InRange(UINT m, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (m >= lo && m <= hi); }

bool WindowMatches(HWND filter, HWND h) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1))) return h == nullptr;
  return h == filter || IsChild(filter, h);
}

void DeliverInbox() {
  for (;;) {
    std::shared_ptr<SentEntry> e;
    {
      std::lock_guard<std::mutex> g(Q().lock);
      if (Q().inbox.empty()) return;
      e = Q().inbox.front();
      Q().inbox.pop_front();
    }
    e->result.set_value(Valid(e->hwnd) ? SendMessage(e->hwnd, e->msg, e->w, e->l) : 0);
  }
}

// Targets a raw mouse message: the capture window, else the window under
// the point and its hit-test code. False when no window of ours takes it.
// Only a message being removed counts for the next double click, so that a
// press looked at first (a menu loop peeking) is still a single press when
// it is taken.
bool TargetMouse(InputEntry& e, bool remove) {
  auto& q = Q();
  MSG& m = e.msg;
  TPoint pt = m.pt;
  HWND target = GetCapture();
  if (!target) target = WindowFromPoint(pt);
  if (!target) return false;
  if (m.message == WM_MOUSEWHEEL || m.message == WM_MOUSEHWHEEL) {
    // Nor does the wheel turn anything in a disabled form.
    if (!TakesInput(TopLevelOf(target))) return false;
    m.hwnd = target;
    return true;
  }
  LRESULT hit = HTCLIENT;
  if (!GetCapture()) {
    hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(pt.X, pt.Y));
    while (hit == HTTRANSPARENT && Valid(target) && target->parent) {
      target = target->parent;
      hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(pt.X, pt.Y));
    }
    if (!Valid(target)) return false;
    HWND top = TopLevelOf(target);
    if (top && (top->style & WS_DISABLED)) return false;
  }
  UINT msg = m.message;
  bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN;
  // Windows' double-click rule: the same button on the same window within
  // the double-click time and rectangle; the click after it starts afresh.
  if (down) {
    int cx = GetSystemMetrics(SM_CXDOUBLECLK) / 2, cy = GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    bool dbl = q.lastDownHwnd == target && q.lastDownMsg == msg &&
               m.time - q.lastDownTime <= GetDoubleClickTime() &&
               std::abs(pt.X - q.lastDownPt.X) <= cx && std::abs(pt.Y - q.lastDownPt.Y) <= cy;
    if (dbl) {
      if (remove) q.lastDownHwnd = nullptr;
      if (hit != HTCLIENT || (target->classStyle & CS_DBLCLKS)) msg += 2;
    } else if (remove) {
      q.lastDownHwnd = target;
      q.lastDownMsg = msg;
      q.lastDownTime = m.time;
      q.lastDownPt = pt;
    }
    HWND top = TopLevelOf(target);
    if (top && top != GetActiveWindow() && !NeverActivates(top)) {
      LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                              MAKELPARAM(static_cast<int>(hit), static_cast<int>(msg)));
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) SetActiveWindow(top);
      else if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) RefuseDesktopActivation(top);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
    }
  }
  if (!Valid(target)) return false;
  if (!GetCapture())
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                MAKELPARAM(static_cast<int>(hit), static_cast<int>(msg)));
  if (!Valid(target)) return false;
  if (Valid(q.tracked) && q.tracked != target) {
    PostMessage(q.tracked, WM_MOUSELEAVE, 0, 0);
    q.tracked = nullptr;
  }
  if (Valid(q.trackedNc) && (q.trackedNc != target || hit == HTCLIENT)) {
    PostMessage(q.trackedNc, WM_NCMOUSELEAVE, 0, 0);
    q.trackedNc = nullptr;
  }
  if (Valid(q.pointerIn) && q.pointerIn != target) PostMessage(q.pointerIn, CM_MOUSELEAVE, 0, 0);
  q.pointerIn = target;
  q.lastMouseHwnd = target;
  m.hwnd = target;
  if (hit == HTCLIENT) {
    TPoint c = pt;
    ScreenToClient(target, &c);
    m.message = msg;
    m.wParam = MkFlags(e.buttons, e.mods);
    m.lParam = MAKELPARAM(c.X, c.Y);
  } else {
    m.message = msg - WM_MOUSEMOVE + WM_NCMOUSEMOVE;
    m.wParam = static_cast<WPARAM>(hit);
    m.lParam = MAKELPARAM(pt.X, pt.Y);
  }
  return true;
}

void UpdateKeyState(const InputEntry& e) {
  auto& k = Q().keys;
  auto set = [&](int vk, bool down) {
    if (down && !(k[vk] & 0x80)) k[vk] ^= 1;
    k[vk] = static_cast<Byte>(down ? (k[vk] | 0x80) : (k[vk] & ~0x80));
  };
  set(VK_SHIFT, e.mods & Qt::ShiftModifier);
  set(VK_CONTROL, e.mods & Qt::ControlModifier);
  set(VK_MENU, e.mods & Qt::AltModifier);
  // The buttons as the mouse last told them: a key carries no word of them.
  if (e.mouse) {
    set(VK_LBUTTON, e.buttons & Qt::LeftButton);
    set(VK_RBUTTON, e.buttons & Qt::RightButton);
    set(VK_MBUTTON, e.buttons & Qt::MiddleButton);
  }
  UINT m = e.msg.message;
  if (!e.mouse && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN)) {
    const bool repeat = e.msg.lParam & (1L << 30);
    if ((e.msg.wParam & 0xFF) == VK_MENU) {
      if (!repeat) Q().altAlone = true;
    } else {
      Q().altAlone = false;
    }
  } else if (e.mouse && m != WM_MOUSEMOVE) {
    Q().altAlone = false;
  }
  if (!e.mouse && (m == WM_KEYDOWN || m == WM_SYSKEYDOWN || m == WM_KEYUP || m == WM_SYSKEYUP)) {
    int vk = static_cast<int>(e.msg.wParam & 0xFF);
    if (vk != VK_SHIFT && vk != VK_CONTROL && vk != VK_MENU) set(vk, m == WM_KEYDOWN || m == WM_SYSKEYDOWN);
  }
  if (e.mouse) {
    UINT b = m;
    if (b == WM_LBUTTONDOWN || b == WM_LBUTTONDBLCLK) set(VK_LBUTTON, true);
    if (b == WM_RBUTTONDOWN || b == WM_RBUTTONDBLCLK) set(VK_RBUTTON, true);
  }
}

// The first shown window at or below `h` with a frame or pixels to paint.
// A window whose painting is locked is passed over; so are its children,
// which the lock covers too (asked only of a window with something to
// paint: the walk runs on every look for messages).
HWND ScanForPaint(HWND h, HWND filter) {
  if (!h->widget || h->widget->isHidden()) return nullptr;
  if ((h->ncPending || !h->update.isEmpty()) && WindowMatches(filter, h) && !PaintLocked(h)) return h;
  for (HWND k : h->children)
    if (HWND f = ScanForPaint(k, filter)) return f;
  return nullptr;
}

bool FindPaint(MSG* out, HWND filter) {
  auto scan = [filter](HWND h) { return ScanForPaint(h, filter); };
  for (HWND t : std::vector<HWND>(TopLevels_())) {
    // Frames alone are painted here, each window's once, before a window
    // with pixels to paint is handed out.
    HWND f = nullptr;
    for (std::size_t frames = 0; Valid(t) && (f = scan(t)) && f->update.isEmpty() && frames < 4096; ++frames) {
      UpdateNonClient(f);
      f = nullptr;
    }
    if (f && !f->update.isEmpty()) {
      *out = MSG{};
      out->hwnd = f;
      out->message = WM_PAINT;
      out->time = TickCount();
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {
bool PeekQueue(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT flags);
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
  if (!msg || !PeekQueue(msg, hwnd, lo, hi, flags)) return false;
  // The get-message hooks see (and may change) what is handed out.
  if (HooksInstalled(WH_GETMESSAGE)) {
    CallHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(msg));
    Q().last = *msg;
  }
  return true;
}

namespace {
bool TakeFromQueue(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT flags, bool feed);

// Qt's events are processed once a turn of the loop: before a take when
// the last time is a millisecond ago or more (input still comes in while a
// long burst of messages runs), and when the queue has nothing left to hand
// out. What the turn drew is handed to Qt when it ends, so that a key's
// down, character and up and the paints they cause reach the screen as one
// frame; a turn that goes on longer than a frame shows what it drew so far
// at that interval.
constexpr auto kPumpInterval = std::chrono::milliseconds(1);
constexpr auto kFrameInterval = std::chrono::milliseconds(16);

void PumpQt(bool turnEnds) {
  auto& q = Q();
  const auto now = std::chrono::steady_clock::now();
  if (turnEnds || now - q.lastFrame >= kFrameInterval) {
    FlushImageChanges();
    q.lastFrame = now;
  }
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  q.lastPump = std::chrono::steady_clock::now();
}

bool PeekQueue(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
  EnsureQt();
  const bool yield = !(flags & PM_NOYIELD);
  bool pumped = false;
  // While scripted input waits, every take that yields and finds no message
  // queued before it is a turn in which it may come in, however quickly the
  // caller's loop comes round: a test's steps arrive as they would from a
  // person, never held back by the speed of the build. A take that hands
  // out a message queued already (the character of a key just taken) feeds
  // nothing, so it needs no turn of its own.
  auto nothingQueued = [] {
    auto& q = Q();
    if (!q.input.empty()) return false;
    std::lock_guard<std::mutex> g(q.lock);
    return q.posted.empty() && q.inbox.empty();
  };
  const bool scriptWaits = g_feederPending && g_feederPending() && nothingQueued();
  if (yield && (scriptWaits || std::chrono::steady_clock::now() - Q().lastPump >= kPumpInterval)) {
    PumpQt(false);
    pumped = true;
  }
  // Scripted test input stands for input from the desktop, which comes in
  // through Qt's events: it is fed once they have been processed, one step
  // a take at most (the caller sees what a step did before the next). A
  // take that does not yield processes none, so no input comes in with it:
  // a loop that peeks and then takes the same message does not find input
  // slipped in front.
  const bool feedFirst = pumped;
  if (TakeFromQueue(msg, hwnd, lo, hi, flags, feedFirst)) return true;
  if (!yield || (pumped && !ImageChangesPending())) return false;
  PumpQt(true);
  return TakeFromQueue(msg, hwnd, lo, hi, flags, !feedFirst);
}

bool TakeFromQueue(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT flags, bool feed) {
  auto& q = Q();
  q.newWork = false;
  DeleteDetachedWidgets();
  DeliverInbox();
  bool remove = flags & PM_REMOVE;
  // Posted messages
  {
    std::unique_lock<std::mutex> g(q.lock);
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
      if (!InRange(it->message, lo, hi) || !WindowMatches(hwnd, it->hwnd)) continue;
      if (it->hwnd && !Valid(it->hwnd)) continue;
      *msg = *it;
      if (remove) q.posted.erase(it);
      g.unlock();
      q.last = *msg;
      return true;
    }
    // Messages for windows that no longer exist are dropped.
  }
  if (q.quit) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(q.quitCode);
    if (remove) q.quit = false;
    return true;
  }
  // Input; scripted test input arrives when the queue has run dry.
  if (feed && q.input.empty() && g_feeder && g_feeder()) {
    // The step may have posted what this take hands out; and a step that
    // queued nothing still counts as work (it may have ended a modal
    // loop): the loop comes round before it waits again.
    const bool took = TakeFromQueue(msg, hwnd, lo, hi, flags, false);
    q.newWork = true;
    return took;
  }
  for (auto it = q.input.begin(); it != q.input.end();) {
    InputEntry e = *it;
    if (e.mouse) {
      if (!TargetMouse(e, remove)) {
        it = q.input.erase(it);
        continue;
      }
    } else if (!TakesInput(e.msg.hwnd)) {
      // A key is the focus window's when it is taken, as the desktop's
      // queue hands it out: one typed before a modal form disabled the
      // window it was meant for goes to the modal form.
      e.msg.hwnd = Valid(e.msg.hwnd) ? KeyTarget() : nullptr;
      if (!e.msg.hwnd) {
        it = q.input.erase(it);
        continue;
      }
      it->msg.hwnd = e.msg.hwnd;
    }
    if (InRange(e.msg.message, lo, hi) && WindowMatches(hwnd, e.msg.hwnd)) {
      *msg = e.msg;
      if (remove) {
        UpdateKeyState(e);
        q.input.erase(it);
      } else {
        // Keep it raw, so that it is targeted again when taken.
      }
      q.last = *msg;
      return true;
    }
    ++it;
  }
  // Paint
  if (InRange(WM_PAINT, lo, hi) && FindPaint(msg, hwnd)) {
    q.last = *msg;
    return true;
  }
  // Timers
  if (InRange(WM_TIMER, lo, hi)) {
    auto now = std::chrono::steady_clock::now();
    for (auto& t : q.timers) {
      if (now < t.due || !WindowMatches(hwnd, t.hwnd)) continue;
      *msg = MSG{};
      msg->hwnd = t.hwnd;
      msg->message = WM_TIMER;
      msg->wParam = t.id;
      msg->lParam = t.proc ? 1 : 0;
      msg->time = TickCount();
      if (remove) t.due = now + std::chrono::milliseconds(t.elapse);
      q.last = *msg;
      return true;
    }
  }
  return false;
}
}  // namespace

BOOL GetMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi) {
  for (;;) {
    if (PeekMessage(msg, hwnd, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? 0 : 1;
    WaitMessage();
  }
}

bool WaitMessage() {
  EnsureQt();
  auto& q = Q();
  while (!q.newWork) {
    if (g_feeder && g_feeder()) break;
    {
      std::lock_guard<std::mutex> g(q.lock);
      if (!q.inbox.empty()) break;
    }
    auto now = std::chrono::steady_clock::now();
    long wait = -1;
    for (auto& t : q.timers) {
      long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now).count());
      if (ms <= 0) {
        wait = 0;
        break;
      }
      if (wait < 0 || ms < wait) wait = ms;
    }
    if (wait == 0) break;
    if (wait > 0) q.waker->start(static_cast<int>(wait));
    FlushImageChanges();
    q.lastFrame = std::chrono::steady_clock::now();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // What came in is taken next without processing Qt's events again.
    q.lastPump = std::chrono::steady_clock::now();
  }
  return true;
}

namespace {

// The digit of a keypad key, with or without Num Lock; -1 for other keys.
int KeypadDigit(const MSG& m) {
  const Word vk = static_cast<Word>(m.wParam);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return vk - VK_NUMPAD0;
  if (m.lParam & (1 << 24)) return -1;  // the grey keys beside the keypad
  static const Word nav[10] = {VK_INSERT, VK_END, VK_DOWN, VK_NEXT, VK_LEFT,
                               VK_CLEAR,  VK_RIGHT, VK_HOME, VK_UP, VK_PRIOR};
  for (int d = 0; d < 10; ++d)
    if (nav[d] == vk) return d;
  return -1;
}

// The upper half of code page 866 in Unicode.
char32_t Cp866(unsigned char c) {
  static const char16_t box[48] = {
      0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
      0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
      0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
      0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580};
  static const char16_t tail[16] = {0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
                                    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0};
  if (c < 0x80) return c;
  if (c < 0xB0) return 0x0410 + (c - 0x80);
  if (c < 0xE0) return box[c - 0xB0];
  if (c < 0xF0) return 0x0440 + (c - 0xE0);
  return tail[c - 0xF0];
}

// Alt+keypad digits: Alt+0nnn types the 1251 character nnn, Alt+nnn the
// 866 character nnn (as 1251, "?" where 1251 has none), when Alt is let go.
// Answers true when the message took part in a composition.
bool ComposeAltCode(const MSG& m) {
  auto& q = Q();
  const Word vk = static_cast<Word>(m.wParam);
  if (m.message == WM_SYSKEYDOWN && (GetKeyState(VK_MENU) & 0x8000)) {
    const int d = KeypadDigit(m);
    if (d < 0) {
      q.altCode = -1;
      return false;
    }
    if (q.altCode < 0) {
      q.altCode = 0;
      q.altCodeAnsi = d == 0;
    }
    q.altCode = (q.altCode * 10 + d) % 100000;
    return true;
  }
  if ((m.message == WM_SYSKEYUP || m.message == WM_KEYUP) && vk == VK_MENU) {
    const int code = q.altCode;
    q.altCode = -1;
    if (code <= 0) return false;
    unsigned char byte = static_cast<unsigned char>(code % 256);
    if (!q.altCodeAnsi && byte >= 0x80 && !cp1251::FromUnicode(Cp866(byte), byte)) byte = '?';
    MSG c = m;
    c.message = WM_CHAR;
    c.wParam = byte;
    c.lPrivate = 0;
    std::lock_guard<std::mutex> g(q.lock);
    q.posted.push_front(c);
    return true;
  }
  return false;
}

}  // namespace

bool TranslateMessage(const MSG* msg) {
  if (!msg) return false;
  if (ComposeAltCode(*msg)) return true;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return false;
  AnsiString text = KeyMessageText(*msg);
  if (text.empty()) return false;
  UINT cm = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  const auto chars = layer::TypedChars(msg->hwnd, text, cm);
  std::lock_guard<std::mutex> g(Q().lock);
  // The characters come next, before anything posted earlier.
  for (size_t i = chars.size(); i-- > 0;) {
    MSG m = *msg;
    m.message = chars[i].first;
    m.wParam = chars[i].second;
    m.lPrivate = 0;
    Q().posted.push_front(m);
  }
  return true;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    for (auto& t : Q().timers)
      if (t.hwnd == msg->hwnd && t.id == msg->wParam && t.proc) {
        TIMERPROC p = t.proc;
        p(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
      }
    return 0;
  }
  if (!Valid(msg->hwnd)) return 0;
  // Straight to the window procedure: no send hooks for queued messages.
  WindowProc proc = msg->hwnd->proc;
  return proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// ---------------------------------------------------------------------------
// Timers

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  EnsureQt();
  if (hwnd && !Valid(hwnd)) return 0;
  auto& q = Q();
  elapse = std::max<UINT>(elapse, 10);
  if (!hwnd) id = ++q.nextTimerId;
  auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(elapse);
  for (auto& t : q.timers)
    if (t.hwnd == hwnd && t.id == id) {
      t.elapse = elapse;
      t.proc = std::move(proc);
      t.due = due;
      return id ? id : 1;
    }
  q.timers.push_back({hwnd, id, elapse, std::move(proc), due});
  return id ? id : 1;
}

bool KillTimer(HWND hwnd, UINT_PTR id) {
  auto& v = Q().timers;
  auto it = std::remove_if(v.begin(), v.end(), [&](const TimerRec& t) { return t.hwnd == hwnd && t.id == id; });
  bool found = it != v.end();
  v.erase(it, v.end());
  return found;
}

namespace layer {
void TimersWindowDestroyed(HWND h) {
  auto& v = Q().timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const TimerRec& t) { return t.hwnd == h; }), v.end());
}

void QueueWindowDestroyed(HWND h) {
  auto& q = Q();
  if (q.tracked == h) q.tracked = nullptr;
  if (q.trackedNc == h) q.trackedNc = nullptr;
  if (q.lastMouseHwnd == h) q.lastMouseHwnd = nullptr;
  if (q.pointerIn == h) q.pointerIn = nullptr;
  if (q.lastDownHwnd == h) q.lastDownHwnd = nullptr;
  std::lock_guard<std::mutex> g(q.lock);
  q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [&](const MSG& m) { return m.hwnd == h; }),
                 q.posted.end());
  q.input.erase(std::remove_if(q.input.begin(), q.input.end(),
                               [&](const InputEntry& e) { return !e.mouse && e.msg.hwnd == h; }),
                q.input.end());
}
void SetButtonUp(int vk) {
  if (vk != VK_LBUTTON && vk != VK_RBUTTON && vk != VK_MBUTTON) return;
  Byte& b = Q().keys[vk];
  b = static_cast<Byte>(b & ~0x80);
}
void SetKeyToggled(int vk, bool on) {
  if (vk < 0 || vk > 255) return;
  Byte& b = Q().keys[vk];
  b = static_cast<Byte>(on ? (b | 1) : (b & ~1));
}
}  // namespace layer


short GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  Byte b = Q().keys[vk];
  // A lock key's toggle state: the desktop's indicator where it shows one
  // (the key may have been pressed while another program had the keyboard),
  // else the layer's own tracking of the key.
  if (bool on = false; (vk == VK_CAPITAL || vk == VK_NUMLOCK || vk == VK_SCROLL) && layer::DesktopLockKeyState(vk, on))
    b = static_cast<Byte>(on ? (b | 1) : (b & ~1));
  if (vk == VK_LSHIFT || vk == VK_RSHIFT) b = Q().keys[VK_SHIFT];
  if (vk == VK_LCONTROL || vk == VK_RCONTROL) b = Q().keys[VK_CONTROL];
  if (vk == VK_LMENU || vk == VK_RMENU) b = Q().keys[VK_MENU];
  return static_cast<short>(((b & 0x80) ? 0x8000 : 0) | (b & 1));
}

short GetAsyncKeyState(int vk) {
  EnsureQt();
  Qt::KeyboardModifiers m = QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons b = QGuiApplication::mouseButtons();
  bool down = false;
  switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: down = m & Qt::ShiftModifier; break;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: down = m & Qt::ControlModifier; break;
    case VK_MENU: case VK_LMENU: case VK_RMENU: down = m & Qt::AltModifier; break;
    case VK_LBUTTON: down = (b & Qt::LeftButton) || (Q().keys[VK_LBUTTON] & 0x80); break;
    case VK_RBUTTON: down = (b & Qt::RightButton) || (Q().keys[VK_RBUTTON] & 0x80); break;
    case VK_MBUTTON: down = b & Qt::MiddleButton; break;
    default: return GetKeyState(vk);
  }
  return static_cast<short>(down ? 0x8000 : 0);
}

bool GetCursorPos(TPoint* pt) {
  if (!pt) return false;
  if (!IsUiThread()) {
    // Another thread reads the snapshot the user-interface thread keeps.
    const std::uint64_t v = g_cursorSnapshot;
    *pt = {static_cast<int>(static_cast<std::int32_t>(v >> 32)), static_cast<int>(static_cast<std::int32_t>(v & 0xFFFFFFFF))};
    return true;
  }
  EnsureQt();
  if (Q().havePos) {
    *pt = Q().cursorPos;
  } else {
    QPoint p = QCursor::pos();
    *pt = {p.x(), p.y()};
  }
  SnapshotCursor(*pt);
  return true;
}

bool SetCursorPos(int x, int y) {
  EnsureQt();
  Q().havePos = true;
  Q().cursorPos = {x, y};
  SnapshotCursor({x, y});
  QCursor::setPos(x, y);
  return true;
}

bool TrackMouseEvent(TRACKMOUSEEVENT* t) {
  if (!t) return false;
  if ((t->dwFlags & TME_LEAVE) && !(t->dwFlags & TME_CANCEL) && !Valid(t->hwndTrack)) return false;
  HWND& slot = (t->dwFlags & TME_NONCLIENT) ? Q().trackedNc : Q().tracked;
  if (t->dwFlags & TME_CANCEL) {
    if (slot == t->hwndTrack) slot = nullptr;
  } else if (t->dwFlags & TME_LEAVE) {
    slot = t->hwndTrack;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Cursors


HCURSOR LoadCursor(int id) {
  // The table holds Qt's cursors, which want the application made first (a
  // window may be the first thing a program or a test creates).
  EnsureQt();
  static HCURSOR__ table[] = {
      {IDC_ARROW, Qt::ArrowCursor},        {IDC_IBEAM, Qt::IBeamCursor},
      {IDC_WAIT, Qt::WaitCursor},          {IDC_CROSS, Qt::CrossCursor},
      {IDC_UPARROW, Qt::UpArrowCursor},    {IDC_SIZENWSE, Qt::SizeFDiagCursor},
      {IDC_SIZENESW, Qt::SizeBDiagCursor}, {IDC_SIZEWE, Qt::SizeHorCursor},
      {IDC_SIZENS, Qt::SizeVerCursor},     {IDC_SIZEALL, Qt::SizeAllCursor},
      {IDC_NO, Qt::ForbiddenCursor},       {IDC_HAND, Qt::PointingHandCursor},
      {IDC_APPSTARTING, Qt::BusyCursor},   {IDC_HELP, Qt::WhatsThisCursor},
      {IDC_DRAG, Qt::DragMoveCursor},      {IDC_MULTIDRAG, Qt::DragCopyCursor},
      {IDC_NODROP, Qt::ForbiddenCursor},   {IDC_HSPLIT, Qt::SplitVCursor},
      {IDC_VSPLIT, Qt::SplitHCursor},      {IDC_SQLWAIT, Qt::BusyCursor},
  };
  for (auto& c : table)
    if (c.id == id) return &c;
  return nullptr;
}

HCURSOR SetCursor(HCURSOR c) {
  auto& q = Q();
  HCURSOR old = q.cursor;
  q.cursor = c;
  HWND h = GetCapture();
  if (!h) h = q.lastMouseHwnd;
  if (Valid(h)) {
    HWND top = TopLevelOf(h);
    if (top && top->widget) {
      if (c) top->widget->setCursor(c->Shape());
      else top->widget->setCursor(Qt::BlankCursor);
    }
  }
  return old;
}

HCURSOR GetCursor() { return Q().cursor; }

