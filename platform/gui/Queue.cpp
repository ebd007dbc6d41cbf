// The message queue of the user-interface thread and our own loop over Qt:
// input turned into messages, posting and sending, timers, focus,
// capture, activation, the caret, cursors and the system settings table.

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>
#include <QStyleHints>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>

#include "platform/core/Cp1251.h"
#include "platform/gui/Controls.h"
#include "platform/gui/detail/Layer.h"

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
  std::vector<TimerRec> timers;
  UINT_PTR nextTimerId = 0x7F00;
  int sendDepth = 0;
  MSG last;  // last message retrieved
  Byte keys[256] = {};
  // focus, capture, activation
  HWND focus = nullptr;
  HWND capture = nullptr;
  HWND active = nullptr;
  // double clicks
  HWND lastDownHwnd = nullptr;
  UINT lastDownMsg = 0;
  DWORD lastDownTime = 0;
  TPoint lastDownPt;
  // mouse position and leave tracking
  bool havePos = false;
  TPoint cursorPos;
  HWND tracked = nullptr;
  HWND lastMouseHwnd = nullptr;
  HWND pointerIn = nullptr;  // the window the pointer is over (CM_MOUSELEAVE when it leaves)
  HCURSOR cursor = nullptr;
  AnsiString imeResult;
  QTimer* waker = nullptr;
};

QueueState& Q() {
  static QueueState* q = new QueueState;
  return *q;
}

// ---------------------------------------------------------------------------
// System settings

UINT g_doubleClickTime = 500;
UINT g_wheelLines = 3;
int g_dragDistance = 4;
UINT g_caretBlink = 530;

COLORREF FromQ(const QColor& c) { return static_cast<COLORREF>(RGB(c.red(), c.green(), c.blue())); }

}  // namespace

std::function<bool()> g_feeder;
// True while the layer follows an activation the desktop reported.
bool g_fromDesktop = false;
// The activation the layer last asked the desktop for, until it is
// reported (or a second has passed: a window manager may refuse it).
HWND g_pendingActivation = nullptr;
std::chrono::steady_clock::time_point g_pendingSince;

namespace layer {

void MarkNewWork() { Q().newWork = true; }
void SetInputFeeder(std::function<bool()> feeder) { g_feeder = std::move(feeder); }

void InitSystemTables() {
  // Windows' classic values, then what the desktop says.
  const COLORREF classic[31] = {
      RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106),  RGB(128, 128, 128),
      RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),      RGB(0, 0, 0),
      RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
      RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
      RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
      RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
      RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216)};
  COLORREF g_sysColors[31];
  for (int i = 0; i < 31; ++i) g_sysColors[i] = classic[i];
  QPalette p = QGuiApplication::palette();
  g_sysColors[COLOR_WINDOW] = FromQ(p.color(QPalette::Active, QPalette::Base));
  g_sysColors[COLOR_WINDOWTEXT] = FromQ(p.color(QPalette::Active, QPalette::Text));
  g_sysColors[COLOR_HIGHLIGHT] = FromQ(p.color(QPalette::Active, QPalette::Highlight));
  g_sysColors[COLOR_HIGHLIGHTTEXT] = FromQ(p.color(QPalette::Active, QPalette::HighlightedText));
  g_sysColors[COLOR_BTNFACE] = FromQ(p.color(QPalette::Active, QPalette::Button));
  g_sysColors[COLOR_BTNTEXT] = FromQ(p.color(QPalette::Active, QPalette::ButtonText));
  g_sysColors[COLOR_BTNSHADOW] = FromQ(p.color(QPalette::Active, QPalette::Dark));
  g_sysColors[COLOR_BTNHIGHLIGHT] = FromQ(p.color(QPalette::Active, QPalette::Light));
  g_sysColors[COLOR_3DDKSHADOW] = FromQ(p.color(QPalette::Active, QPalette::Shadow));
  g_sysColors[COLOR_3DLIGHT] = FromQ(p.color(QPalette::Active, QPalette::Midlight));
  g_sysColors[COLOR_GRAYTEXT] = FromQ(p.color(QPalette::Disabled, QPalette::Text));
  g_sysColors[COLOR_INFOBK] = FromQ(p.color(QPalette::Active, QPalette::ToolTipBase));
  g_sysColors[COLOR_INFOTEXT] = FromQ(p.color(QPalette::Active, QPalette::ToolTipText));
  g_sysColors[COLOR_MENU] = FromQ(p.color(QPalette::Active, QPalette::Window));
  g_sysColors[COLOR_MENUTEXT] = FromQ(p.color(QPalette::Active, QPalette::WindowText));
  g_sysColors[COLOR_MENUBAR] = g_sysColors[COLOR_MENU];
  g_sysColors[COLOR_APPWORKSPACE] = FromQ(p.color(QPalette::Active, QPalette::Mid));
  g_sysColors[COLOR_HOTLIGHT] = FromQ(p.color(QPalette::Active, QPalette::Link));
  g_sysColors[COLOR_MENUHILIGHT] = g_sysColors[COLOR_HIGHLIGHT];
  for (int i = 0; i < 31; ++i)
    if (i != 25) SetSysColor(i, static_cast<TColor>(g_sysColors[i]));
  QStyleHints* hints = QGuiApplication::styleHints();
  if (hints->mouseDoubleClickInterval() > 0) g_doubleClickTime = hints->mouseDoubleClickInterval();
  if (hints->wheelScrollLines() > 0) g_wheelLines = hints->wheelScrollLines();
  if (hints->startDragDistance() > 0) g_dragDistance = hints->startDragDistance();
  if (hints->cursorFlashTime() > 0) g_caretBlink = hints->cursorFlashTime() / 2;
}

}  // namespace layer


int GetSystemMetrics(int index) {
  EnsureQt();
  QScreen* s = QGuiApplication::primaryScreen();
  QRect g = s ? s->geometry() : QRect(0, 0, 1024, 768);
  QRect v = s ? s->virtualGeometry() : g;
  switch (index) {
    case SM_CXSCREEN: return g.width();
    case SM_CYSCREEN: return g.height();
    case SM_CXVIRTUALSCREEN: return v.width();
    case SM_CYVIRTUALSCREEN: return v.height();
    case SM_CXFULLSCREEN: return g.width();
    case SM_CYFULLSCREEN: return g.height() - 19;
    case SM_CXVSCROLL: case SM_CYHSCROLL: case SM_CYVSCROLL: case SM_CXHSCROLL:
    case SM_CYVTHUMB: case SM_CXHTHUMB: return 17;
    case SM_CYCAPTION: return 19;
    case SM_CYSMCAPTION: return 16;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXSIZE: case SM_CYSIZE: return 18;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXDOUBLECLK: case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG: case SM_CYDRAG: return g_dragDistance;
    case SM_CXMENUCHECK: case SM_CYMENUCHECK: return 13;
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_SWAPBUTTON: return 0;
    case SM_CMONITORS: return static_cast<int>(QGuiApplication::screens().size());
  }
  return 0;
}

UINT GetDoubleClickTime() {
  EnsureQt();
  return g_doubleClickTime;
}

bool SystemParametersInfo(UINT action, UINT param, void* pv, UINT) {
  EnsureQt();
  switch (action) {
    case SPI_GETWHEELSCROLLLINES:
      if (pv) *static_cast<UINT*>(pv) = g_wheelLines;
      return true;
    case SPI_SETWHEELSCROLLLINES:
      g_wheelLines = param;
      return true;
    case SPI_GETWORKAREA: {
      QScreen* s = QGuiApplication::primaryScreen();
      QRect r = s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
      if (pv) *static_cast<TRect*>(pv) = Bounds(r.x(), r.y(), r.width(), r.height());
      return true;
    }
    case SPI_GETDRAGFULLWINDOWS:
      if (pv) *static_cast<BOOL*>(pv) = 1;
      return true;
    case SPI_GETKEYBOARDDELAY:
      if (pv) *static_cast<UINT*>(pv) = 1;
      return true;
    case SPI_GETKEYBOARDSPEED:
      if (pv) *static_cast<UINT*>(pv) = 31;
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Keys: Windows virtual keys from Qt's key events

namespace {

// Keys by their position on the keyboard (evdev codes), so that shortcuts
// work whatever the layout.
Word VkFromEvdev(quint32 code) {
  static const Word table[] = {
      0, VK_ESCAPE, '1', '2', '3', '4', '5', '6', '7', '8', '9', '0', VK_OEM_MINUS, VK_OEM_PLUS,
      VK_BACK, VK_TAB, 'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4, VK_OEM_6,
      VK_RETURN, VK_CONTROL, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1, VK_OEM_7,
      VK_OEM_3, VK_SHIFT, VK_OEM_5, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA,
      VK_OEM_PERIOD, VK_OEM_2};
  if (code < sizeof(table) / sizeof(table[0])) return table[code];
  if (code == 86) return VK_OEM_102;
  return 0;
}

// A Cyrillic letter on the standard Russian layout and the key it lies on.
Word VkFromCyrillic(char32_t upper) {
  static const char32_t letters[] = U"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
  static const Word keys[] = {'Q', 'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O', 'P', VK_OEM_4,
                              VK_OEM_6, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K', 'L', VK_OEM_1,
                              VK_OEM_7, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', VK_OEM_COMMA,
                              VK_OEM_PERIOD, VK_OEM_3};
  for (size_t i = 0; i < sizeof(keys) / sizeof(keys[0]); ++i)
    if (letters[i] == upper) return keys[i];
  return 0;
}

Word VkFromQtKey(int key, Qt::KeyboardModifiers mods) {
  bool keypad = mods & Qt::KeypadModifier;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return key;
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: case Qt::Key_AltGr: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Meta: return VK_LWIN;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Asterisk: return keypad ? Word(VK_MULTIPLY) : Word('8');
    case Qt::Key_Plus: return keypad ? VK_ADD : VK_OEM_PLUS;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : VK_OEM_MINUS;
    case Qt::Key_Period: return keypad ? VK_DECIMAL : VK_OEM_PERIOD;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : VK_OEM_2;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal: return VK_OEM_PLUS;
    case Qt::Key_Comma: case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash: case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return VK_OEM_7;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
  }
  if (key >= 0x400 && key <= 0x4FF) return VkFromCyrillic(QChar(key).toUpper().unicode());
  return 0;
}

bool LayoutDependent(Word vk) {
  return (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') || (vk >= VK_OEM_1 && vk <= VK_OEM_3) ||
         (vk >= VK_OEM_4 && vk <= VK_OEM_7) || vk == VK_OEM_102;
}

Word ScanFromVk(Word vk) {
  for (quint32 c = 1; c < 87; ++c)
    if (VkFromEvdev(c) == vk) return static_cast<Word>(c);
  switch (vk) {
    case VK_LEFT: return 0x4B;
    case VK_RIGHT: return 0x4D;
    case VK_UP: return 0x48;
    case VK_DOWN: return 0x50;
    case VK_HOME: return 0x47;
    case VK_END: return 0x4F;
    case VK_PRIOR: return 0x49;
    case VK_NEXT: return 0x51;
    case VK_INSERT: return 0x52;
    case VK_DELETE: return 0x53;
    case VK_SPACE: return 0x39;
    case VK_MENU: return 0x38;
  }
  if (vk >= VK_F1 && vk <= VK_F10) return static_cast<Word>(0x3B + vk - VK_F1);
  return 0;
}

bool Extended(Word vk) {
  return (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE ||
         vk == VK_NUMLOCK;
}

// Text of a key press as 1251 bytes, with the control characters Windows
// produces.
AnsiString KeyText(Word vk, const QString& text, Qt::KeyboardModifiers mods) {
  bool ctrl = mods & Qt::ControlModifier, alt = mods & Qt::AltModifier;
  if (vk == VK_BACK) return ctrl ? AnsiString(1, '\x7F') : AnsiString(1, '\b');
  if (vk == VK_RETURN) return ctrl ? AnsiString(1, '\n') : AnsiString(1, '\r');
  if (vk == VK_ESCAPE) return AnsiString(1, '\x1B');
  if (vk == VK_TAB) return ctrl ? AnsiString() : AnsiString(1, '\t');
  if (ctrl && !alt) {
    if (vk >= 'A' && vk <= 'Z') return AnsiString(1, static_cast<char>(vk - 'A' + 1));
    if (vk == VK_OEM_4) return AnsiString(1, '\x1B');
    if (vk == VK_OEM_5) return AnsiString(1, '\x1C');
    if (vk == VK_OEM_6) return AnsiString(1, '\x1D');
    return {};
  }
  AnsiString out;
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) continue;
    unsigned char b;
    out += cp1251::FromUnicode(c.unicode(), b) ? static_cast<char>(b) : '?';
  }
  return out;
}

std::uint64_t PackText(const AnsiString& s) {
  const std::uint64_t n = std::min<std::uint64_t>(s.size(), 7);
  std::uint64_t v = n;
  for (size_t i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i])) << (8 * (i + 1));
  return v;
}
AnsiString UnpackText(std::uint64_t v) {
  AnsiString s;
  int n = static_cast<int>(v & 0xFF);
  for (int i = 0; i < n && i < 7; ++i) s += static_cast<char>((v >> (8 * (i + 1))) & 0xFF);
  return s;
}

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
  auto& q = Q();
  if (Valid(q.focus)) return q.focus;
  if (Valid(q.active)) return q.active;
  return nullptr;
}

// The desktop's colours changed: the system colours are read again and
// every top-level window is told, as Windows does with WM_SYSCOLORCHANGE
// (the class library passes it on to every control as CM_SYSCOLORCHANGE).
void DesktopPaletteChanged() {
  InitSystemTables();
  for (HWND h : std::vector<HWND>(TopLevels_()))
    if (Valid(h)) PostMessage(h, WM_SYSCOLORCHANGE, 0, 0);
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
    auto* w = dynamic_cast<LayerWidget*>(o);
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
      case QEvent::Resize:
        if (!h->parent) TopLevelResized(h, w->size());
        return false;
      case QEvent::Move:
        if (!h->parent) TopLevelMoved(h, w->pos());
        return false;
      case QEvent::WindowActivate:
        if (g_pendingActivation) {
          bool fresh = std::chrono::steady_clock::now() - g_pendingSince < std::chrono::seconds(1);
          if (fresh && Valid(g_pendingActivation) && h != g_pendingActivation) return false;  // an old report
          g_pendingActivation = nullptr;
        }
        if (!h->parent && !(h->exStyle & (WS_EX_NOACTIVATE | WS_EX_TOPMOST)) && h != Q().active) {
          g_fromDesktop = true;
          SetActiveWindow(h);
          g_fromDesktop = false;
        }
        return false;
      case QEvent::WindowDeactivate:
        if (!h->parent && Q().active == h) {
          QTimer::singleShot(0, [] {
            QWidget* a = QApplication::activeWindow();
            if (!a || !dynamic_cast<LayerWidget*>(a)) {
              // The application lost the desktop's activation: modes end.
              if (HWND c = GetCapture()) SendMessage(c, WM_CANCELMODE);
              if (Valid(Q().capture)) ReleaseCapture();
              SetActiveWindow(nullptr);
            }
          });
        }
        return false;
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
        return HandleFileDrop(h, e);
      case QEvent::Leave:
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
    Word vk = VkFromQtKey(k->key(), k->modifiers());
    // A key of a non-Latin layout (Cyrillic and the rest) is the key at its
    // place on the keyboard, as Windows has it, so that Ctrl+Z, Ctrl+C ...
    // keep working; a Latin layout keeps its own letters. X11 and Wayland
    // report evdev codes + 8.
    if (k->nativeScanCode() > 8 && QGuiApplication::platformName() != QLatin1String("windows")) {
      Word phys = VkFromEvdev(k->nativeScanCode() - 8);
      bool latin = k->key() < 0x80 && k->key() >= 0x20;
      if (phys && (vk == 0 || (LayoutDependent(vk) && !latin))) vk = phys;
    }
    if (vk == 0) {
      // Text without a known key still arrives as characters.
      if (k->type() != QEvent::KeyPress || k->text().isEmpty()) return;
    }
    bool up = k->type() == QEvent::KeyRelease;
    bool alt = (k->modifiers() & Qt::AltModifier) && !(k->modifiers() & Qt::ControlModifier);
    InputEntry e;
    e.msg.hwnd = KeyTarget();
    if (!e.msg.hwnd) return;
    e.msg.message = alt || vk == VK_MENU || vk == VK_F10 ? UINT(up ? WM_SYSKEYUP : WM_SYSKEYDOWN)
                                                         : UINT(up ? WM_KEYUP : WM_KEYDOWN);
    if (vk == VK_MENU && up) e.msg.message = WM_SYSKEYUP;
    e.msg.wParam = vk;
    Word scan = k->nativeScanCode() > 8 ? static_cast<Word>(k->nativeScanCode() - 8) : ScanFromVk(vk);
    LPARAM l = 1 | (static_cast<LPARAM>(scan & 0xFF) << 16);
    if (Extended(vk)) l |= 1 << 24;
    if (k->modifiers() & Qt::AltModifier) l |= 1 << 29;
    if (up) l |= (1L << 30) | (1L << 31);
    else if (k->isAutoRepeat()) l |= 1L << 30;
    e.msg.lParam = l;
    e.msg.time = TickCount();
    e.msg.pt = Q().cursorPos;
    if (!up) e.msg.lPrivate = PackText(KeyText(vk, k->text(), k->modifiers()));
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
    AnsiString s = WideToAnsi(ie->commitString().toStdU16String());
    Q().imeResult = s;
    PostMessage(t, WM_IME_STARTCOMPOSITION, 0, 0);
    PostMessage(t, WM_IME_COMPOSITION, 0, GCS_RESULTSTR);
    PostMessage(t, WM_IME_ENDCOMPOSITION, 0, 0);
  }

  static void TopLevelResized(HWND h, QSize s) {
    if (s.width() == h->windowRect.Width() && s.height() == h->windowRect.Height()) return;
    // The window manager may have moved the window too; keep its place.
    if (h->widget) {
      QPoint p = h->widget->pos();
      OffsetRect(h->windowRect, p.x() - h->windowRect.Left, p.y() - h->windowRect.Top);
    }
    SetWindowPos(h, nullptr, 0, 0, s.width(), s.height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  static void TopLevelMoved(HWND h, QPoint p) {
    if (p.x() == h->windowRect.Left && p.y() == h->windowRect.Top) return;
    OffsetRect(h->windowRect, p.x() - h->windowRect.Left, p.y() - h->windowRect.Top);
    SendMessage(h, WM_MOVE, 0, MAKELPARAM(h->windowRect.Left + h->clientRect.Left, h->windowRect.Top + h->clientRect.Top));
  }
};

}  // namespace

namespace layer {
void InstallInputFilter() {
  QCoreApplication::instance()->installEventFilter(new InputFilter);
  Q().waker = new QTimer;
  Q().waker->setSingleShot(true);
  QObject::connect(Q().waker, &QTimer::timeout, [] { Q().newWork = true; });
}
}  // namespace layer

AnsiString ImmGetResultString(HWND) { return Q().imeResult; }

// ---------------------------------------------------------------------------
// Sending and posting

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (!Valid(hwnd)) return 0;
  if (!IsUiThread()) {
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
  ++Q().sendDepth;
  WindowProc proc = hwnd->proc;  // the window may change or lose its procedure meanwhile
  LRESULT r = proc(hwnd, msg, w, l);
  --Q().sendDepth;
  return r;
}

bool InSendMessage() { return Q().sendDepth > 0; }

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
    e->result.set_value(SendMessage(e->hwnd, e->msg, e->w, e->l));
  }
}

// Targets a raw mouse message: the capture window, else the window under
// the point and its hit-test code. False when no window of ours takes it.
bool TargetMouse(InputEntry& e) {
  auto& q = Q();
  MSG& m = e.msg;
  TPoint pt = m.pt;
  HWND target = Valid(q.capture) ? q.capture : WindowFromPoint(pt);
  if (!target) return false;
  if (m.message == WM_MOUSEWHEEL || m.message == WM_MOUSEHWHEEL) {
    m.hwnd = target;
    return true;
  }
  LRESULT hit = HTCLIENT;
  if (!Valid(q.capture)) {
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
      q.lastDownHwnd = nullptr;
      if (hit != HTCLIENT || (target->classStyle & CS_DBLCLKS)) msg += 2;
    } else {
      q.lastDownHwnd = target;
      q.lastDownMsg = msg;
      q.lastDownTime = m.time;
      q.lastDownPt = pt;
    }
    HWND top = TopLevelOf(target);
    if (top && top != q.active && !(top->exStyle & (WS_EX_NOACTIVATE | WS_EX_TOPMOST))) {
      LRESULT r = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top),
                              MAKELPARAM(static_cast<int>(hit), static_cast<int>(msg)));
      if (r == MA_ACTIVATE || r == MA_ACTIVATEANDEAT) SetActiveWindow(top);
      if (r == MA_ACTIVATEANDEAT || r == MA_NOACTIVATEANDEAT) return false;
    }
  }
  if (!Valid(target)) return false;
  if (!Valid(q.capture))
    SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target),
                MAKELPARAM(static_cast<int>(hit), static_cast<int>(msg)));
  if (!Valid(target)) return false;
  if (Valid(q.tracked) && q.tracked != target) {
    PostMessage(q.tracked, WM_MOUSELEAVE, 0, 0);
    q.tracked = nullptr;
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
  set(VK_LBUTTON, e.buttons & Qt::LeftButton);
  set(VK_RBUTTON, e.buttons & Qt::RightButton);
  set(VK_MBUTTON, e.buttons & Qt::MiddleButton);
  UINT m = e.msg.message;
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

bool FindPaint(MSG* out, HWND filter) {
  std::function<HWND(HWND)> scan = [&](HWND h) -> HWND {
    if (!h->widget || h->widget->isHidden()) return nullptr;
    if ((!h->update.isEmpty() || h->ncPending) && WindowMatches(filter, h)) return h;
    for (HWND k : h->children)
      if (HWND f = scan(k)) return f;
    return nullptr;
  };
  for (HWND t : TopLevels_()) {
    if (HWND f = scan(t)) {
      if (f->update.isEmpty()) {
        UpdateNonClient(f);
        continue;
      }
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

bool PeekMessage(MSG* msg, HWND hwnd, UINT lo, UINT hi, UINT flags) {
  EnsureQt();
  auto& q = Q();
  if (!(flags & PM_NOYIELD)) {
    // Qt's events are processed on each take, except while posted messages
    // (which come before input anyway) are drained in a burst: then at most
    // once a millisecond.
    auto now = std::chrono::steady_clock::now();
    bool recent = now - q.lastPump < std::chrono::milliseconds(1);
    bool postedReady = false;
    if (recent) {
      std::lock_guard<std::mutex> g(q.lock);
      for (const MSG& m : q.posted)
        if (InRange(m.message, lo, hi) && WindowMatches(hwnd, m.hwnd)) {
          postedReady = true;
          break;
        }
    }
    if (!postedReady) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      q.lastPump = now;
    }
  }
  q.newWork = false;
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
  if (q.input.empty() && g_feeder) g_feeder();
  for (auto it = q.input.begin(); it != q.input.end();) {
    InputEntry e = *it;
    if (e.mouse) {
      if (!TargetMouse(e)) {
        it = q.input.erase(it);
        continue;
      }
    } else if (!Valid(e.msg.hwnd)) {
      it = q.input.erase(it);
      continue;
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
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

bool TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
  AnsiString text = UnpackText(msg->lPrivate);
  if (text.empty()) return false;
  UINT cm = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  std::lock_guard<std::mutex> g(Q().lock);
  // The characters come next, before anything posted earlier.
  for (size_t i = text.size(); i-- > 0;) {
    MSG m = *msg;
    m.message = cm;
    m.wParam = static_cast<unsigned char>(text[i]);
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
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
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
}  // namespace layer

// ---------------------------------------------------------------------------
// Focus, activation, capture

HWND GetFocus() { return Valid(Q().focus) ? Q().focus : nullptr; }
HWND GetActiveWindow() { return Valid(Q().active) ? Q().active : nullptr; }
HWND GetForegroundWindow() { return GetActiveWindow(); }
bool SetForegroundWindow(HWND h) {
  SetActiveWindow(h);
  return Valid(h);
}

HWND SetFocus(HWND h) {
  auto& q = Q();
  const HWND prev = GetFocus();
  if (h && !Valid(h)) return prev;
  if (h == prev) return prev;
  if (h && (h->style & WS_DISABLED)) return prev;
  HWND top = h ? TopLevelOf(h) : nullptr;
  if (top && top != GetActiveWindow() && !(top->exStyle & (WS_EX_NOACTIVATE | WS_EX_TOPMOST))) {
    // The window's top-level window becomes the active one first: the old
    // one is told, and activation puts the focus into the new one.
    SetActiveWindow(top);
    if (GetFocus() == h || !Valid(h)) return prev;
  }
  HWND old = GetFocus();
  q.focus = h;
  if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(h));
  if (q.focus != h) return prev;  // someone moved the focus meanwhile
  if (h) {
    if (h->widget) h->widget->setFocus(Qt::OtherFocusReason);
    SendMessage(h, WM_SETFOCUS, reinterpret_cast<WPARAM>(old));
  }
  return prev;
}

HWND SetActiveWindow(HWND h) {
  auto& q = Q();
  h = h ? TopLevelOf(h) : nullptr;
  HWND old = GetActiveWindow();
  if (h == old) return old;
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
    auto& t = TopLevels_();
    t.erase(std::remove(t.begin(), t.end(), h), t.end());
    t.insert(t.begin(), h);
    // When the desktop itself reported the activation, asking it again
    // would only echo back (stale reports would make windows take turns).
    if (!g_fromDesktop && h->widget && !h->widget->isHidden()) {
      if (QGuiApplication::platformName() != QLatin1String("offscreen")) h->widget->raise();
      g_pendingActivation = h;
      g_pendingSince = std::chrono::steady_clock::now();
      h->widget->activateWindow();
    }
    SendMessage(h, WM_NCACTIVATE, 1, 0);
    if (Valid(h)) SendMessage(h, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(old));
  }
  return old;
}

HWND SetCapture(HWND h) {
  auto& q = Q();
  HWND old = GetCapture();
  if (!Valid(h) || h == old) return old;
  q.capture = h;
  if (old) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(h));
  if (Valid(h) && h->widget && QGuiApplication::platformName() != QLatin1String("offscreen"))
    h->widget->grabMouse();
  return old;
}

bool ReleaseCapture() {
  auto& q = Q();
  HWND old = GetCapture();
  q.capture = nullptr;
  if (old) {
    if (old->widget && QWidget::mouseGrabber() == old->widget) old->widget->releaseMouse();
    SendMessage(old, WM_CAPTURECHANGED, 0, 0);
  }
  return true;
}

HWND GetCapture() { return Valid(Q().capture) ? Q().capture : nullptr; }

namespace layer {
void FocusWindowDestroyed(HWND h) {
  auto& q = Q();
  if (q.focus == h) q.focus = nullptr;
  if (q.active == h) q.active = nullptr;
  if (q.capture == h) {
    q.capture = nullptr;
    if (h->widget && QWidget::mouseGrabber() == h->widget) h->widget->releaseMouse();
  }
}
}  // namespace layer

short GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  Byte b = Q().keys[vk];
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
  EnsureQt();
  if (!pt) return false;
  if (Q().havePos) {
    *pt = Q().cursorPos;
  } else {
    QPoint p = QCursor::pos();
    *pt = {p.x(), p.y()};
  }
  return true;
}

bool SetCursorPos(int x, int y) {
  EnsureQt();
  Q().havePos = true;
  Q().cursorPos = {x, y};
  QCursor::setPos(x, y);
  return true;
}

bool TrackMouseEvent(TRACKMOUSEEVENT* t) {
  if (!t) return false;
  if (t->dwFlags & TME_CANCEL) {
    if (Q().tracked == t->hwndTrack) Q().tracked = nullptr;
  } else if (t->dwFlags & TME_LEAVE) {
    Q().tracked = t->hwndTrack;
  }
  return true;
}

// ---------------------------------------------------------------------------
// Cursors

struct HCURSOR__ {
  int id;
  Qt::CursorShape shape;
};

HCURSOR LoadCursor(int id) {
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
  HWND h = Valid(q.capture) ? q.capture : q.lastMouseHwnd;
  if (Valid(h)) {
    HWND top = TopLevelOf(h);
    if (top && top->widget) {
      if (c) top->widget->setCursor(c->shape);
      else top->widget->setCursor(Qt::BlankCursor);
    }
  }
  return old;
}

HCURSOR GetCursor() { return Q().cursor; }

// ---------------------------------------------------------------------------
// The caret

namespace {
struct CaretState {
  HWND owner = nullptr;
  int w = 1, h = 1;
  TPoint pos;
  int hide = 1;
  bool on = true;
  QTimer* blink = nullptr;
  bool blinking = true;
};
CaretState& C() {
  static CaretState c;
  return c;
}
void CaretRepaint() {
  auto& c = C();
  if (!Valid(c.owner) || !c.owner->widget) return;
  QRect r(c.pos.X + c.owner->clientRect.Left, c.pos.Y + c.owner->clientRect.Top, c.w, c.h);
  c.owner->widget->update(r);
}
void RestartBlink() {
  auto& c = C();
  c.on = true;
  if (!c.blink) {
    c.blink = new QTimer;
    QObject::connect(c.blink, &QTimer::timeout, [] {
      C().on = !C().on;
      CaretRepaint();
    });
  }
  if (c.blinking && g_caretBlink > 0 && g_caretBlink != 0xFFFFFFFF) c.blink->start(static_cast<int>(g_caretBlink));
  else c.blink->stop();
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
bool CaretShownIn(HWND hwnd, QRect& r) {
  auto& c = C();
  if (c.owner != hwnd || c.hide != 0 || !c.on) return false;
  r = QRect(c.pos.X, c.pos.Y, c.w, c.h);
  return true;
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
