// Real Qt input for tests, pixels and idle loops.

#include "platform/gui/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QPalette>
#include <QMimeData>
#include <QUrl>
#include <optional>
#include <QWheelEvent>
#include <QWindow>
#include <cstdio>
#include <deque>
#include <functional>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/detail/FontStore.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/MenuDraw.h"
#include "platform/gui/detail/TestFeed.h"
#include "platform/gui/detail/WindowClasses.h"

using namespace layer;

namespace guitest {

namespace {

// Plays a user for tests: it sends real Qt key, mouse, wheel, drop and input method events to the
// program's windows and reads back pixels and message boxes. Most input calls only append a step
// to a script. The message loop takes the next step when it runs dry, so nothing happens until
// RunUntilIdle, RunFor or RunUntil runs, or a loop of the program's own. A step without its target
// yet stays at the head and holds up those behind it. The mouse buttons held are kept here between
// steps, and EndOfTest clears what a test leaves behind.
Qt::MouseButtons g_buttons;

// Scripted input: each step sends one Qt event when the queue runs dry.
std::deque<std::function<bool()>>& Script() {
  static std::deque<std::function<bool()>> s;
  return s;
}
// Queues a step that may answer false for "not yet", which leaves it at the head to be tried
// again. The two hooks into the message loop are installed once, at the first call.
void FeedWhen(std::function<bool()> step) {
  static bool installed = false;
  if (!installed) {
    installed = true;
    layer::SetInputFeeder([] {
      if (Script().empty()) return false;
      // Taken off the queue before it runs: a step can open a dialog or a menu whose own loop asks
      // for the next step, and that loop must not find this one again.
      auto step = std::move(Script().front());
      Script().pop_front();
      if (!step()) {
        Script().push_front(std::move(step));  // not yet: wait for its target
        return false;
      }
      return true;
    });
    // Tells the loop that input is still to come, even while the first step is waiting for its
    // target.
    layer::SetInputPending([] { return !Script().empty(); });
  }
  Script().push_back(std::move(step));
}
// For a step that has nothing to wait for: it counts as done after one run, even if its window has
// gone and it sent nothing.
void Feed(std::function<void()> step) {
  FeedWhen([step = std::move(step)] {
    step();
    return true;
  });
}

Qt::KeyboardModifiers QMods(unsigned m) {
  Qt::KeyboardModifiers r;
  if (m & Shift) r |= Qt::ShiftModifier;
  if (m & Ctrl) r |= Qt::ControlModifier;
  if (m & Alt) r |= Qt::AltModifier;
  if (m & Keypad) r |= Qt::KeypadModifier;
  return r;
}

// Steps hold the window's handle and run later, so the handle is checked when the step runs, and a
// null answer makes the step do nothing.
QWidget* WidgetOf(HWND h) {
  EnsureQt();
  if (!Valid(h)) return nullptr;
  return h->widget;
}

int QtKeyFromVk(Word vk) {
  // Digits and capital letters have the same codes in both sets, so they pass unchanged.
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) return vk;
  if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
  // Gives the same Qt key as the digit row: 5 on the keypad and 5 above the letters are both
  // Qt::Key_5. Only the keypad modifier, added by WithKeypad, tells them apart.
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
  switch (vk) {
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DECIMAL: return Qt::Key_Period;
    case VK_DIVIDE: return Qt::Key_Slash;
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_SHIFT: return Qt::Key_Shift;
    case VK_CONTROL: return Qt::Key_Control;
    case VK_MENU: return Qt::Key_Alt;
    case VK_CAPITAL: return Qt::Key_CapsLock;
    case VK_NUMLOCK: return Qt::Key_NumLock;
    case VK_SCROLL: return Qt::Key_ScrollLock;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    case VK_APPS: return Qt::Key_Menu;
    case VK_OEM_1: return Qt::Key_Semicolon;
    case VK_OEM_PLUS: return Qt::Key_Equal;
    case VK_OEM_COMMA: return Qt::Key_Comma;
    case VK_OEM_MINUS: return Qt::Key_Minus;
    case VK_OEM_PERIOD: return Qt::Key_Period;
    case VK_OEM_2: return Qt::Key_Slash;
    case VK_OEM_3: return Qt::Key_QuoteLeft;
    case VK_OEM_4: return Qt::Key_BracketLeft;
    case VK_OEM_5: return Qt::Key_Backslash;
    case VK_OEM_6: return Qt::Key_BracketRight;
    case VK_OEM_7: return Qt::Key_Apostrophe;
  }
  return 0;
}

// The text a US keyboard gives for a key.
QString TextFor(Word vk, unsigned mods) {
  bool shift = mods & Shift;
  if (mods & (Ctrl | Alt)) {
    // Alt with a letter still carries the letter as text, but with Ctrl held no key gives any.
    // Adding 32 turns an ASCII capital into its small letter: 'A' is 65, 'a' is 97.
    if (vk >= 'A' && vk <= 'Z' && !(mods & Ctrl)) return QString(QChar(shift ? vk : vk + 32));
    return QString();
  }
  if (vk >= 'A' && vk <= 'Z') return QString(QChar(shift ? vk : vk + 32));
  // The string is indexed by the digit, so it starts with the character above 0: Shift with 2
  // takes index 2, '@'.
  if (vk >= '0' && vk <= '9') return QString(QChar(shift ? u")!@#$%^&*("[vk - '0'] : vk));
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return QString(QChar('0' + (vk - VK_NUMPAD0)));
  if (vk == VK_SPACE) return QStringLiteral(" ");
  static const struct { Word vk; char plain, shifted; } punct[] = {
      {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
      {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'}, {VK_OEM_4, '[', '{'},
      {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'}};
  for (auto& p : punct)
    if (p.vk == vk) return QString(QChar(shift ? p.shifted : p.plain));
  if (vk == VK_RETURN) return QStringLiteral("\r");
  if (vk == VK_TAB) return QStringLiteral("\t");
  if (vk == VK_BACK) return QStringLiteral("\b");
  if (vk == VK_ESCAPE) return QStringLiteral("\x1b");
  return QString();
}

void SendKeyNow(HWND h, QEvent::Type t, int qtKey, unsigned mods, const QString& text) {
  QWidget* w = WidgetOf(h);
  if (!w) return;
  // As the desktop delivers them, the event of a modifier key carries the
  // state before it (Qt's modifiers() turns that into the state after it):
  // a Ctrl press without Ctrl, its release with it.
  unsigned own = 0;
  if (qtKey == Qt::Key_Shift) own = Shift;
  if (qtKey == Qt::Key_Control) own = Ctrl;
  if (qtKey == Qt::Key_Alt) own = Alt;
  // Shift pressed with Shift in mods is sent without it; Shift released with no modifiers named is
  // sent with it. Callers may therefore name the modifier or leave it out.
  if (own) mods = t == QEvent::KeyPress ? (mods & ~own) : (mods | own);
  QKeyEvent e(t, qtKey, QMods(mods), text);
  QCoreApplication::sendEvent(w, &e);
}

void SendKey(HWND h, QEvent::Type t, int qtKey, unsigned mods, const QString& text) {
  EnsureQt();
  Feed([=] { SendKeyNow(h, t, qtKey, mods, text); });
}

QPoint Global(HWND h, int x, int y) { return ClientOriginOnScreen(h) + QPoint(x, y); }

Qt::MouseButton QButton(Button b) {
  return b == Button::Left ? Qt::LeftButton : b == Button::Right ? Qt::RightButton : Qt::MiddleButton;
}


void SendMouseNow(HWND h, QEvent::Type t, int x, int y, Qt::MouseButton b, unsigned mods) {
  QWidget* w = WidgetOf(h);
  if (!w) {
    // The window went before the release came (a test that ended while a
    // click was under way): the button is let go all the same, as a person
    // lets it go wherever the pointer is, so that no later loop sees it
    // held.
    if (t == QEvent::MouseButtonRelease) {
      // The loop's record of the button is cleared along with the one kept here; on this path no
      // Qt event goes out that could do it.
      g_buttons &= ~b;
      layer::SetButtonUp(b == Qt::LeftButton ? VK_LBUTTON : b == Qt::RightButton ? VK_RBUTTON : VK_MBUTTON);
    }
    return;
  }
  QPoint g = Global(h, x, y);
  // The widget covers the whole window, frame included, so client coordinates are moved by the
  // client area's origin: (5, 5) with an origin of (3, 22) becomes (8, 27).
  QPoint local = QPoint(x + h->clientRect.Left, y + h->clientRect.Top);
  // Updated before the event is built, as Qt's buttons() includes the button in its own press and
  // leaves it out in its release.
  if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) g_buttons |= b;
  if (t == QEvent::MouseButtonRelease) g_buttons &= ~b;
  QMouseEvent e(t, QPointF(local), QPointF(g), b, g_buttons, QMods(mods));
  QCoreApplication::sendEvent(w, &e);
}

void SendMouse(HWND h, QEvent::Type t, int x, int y, Qt::MouseButton b, unsigned mods) {
  EnsureQt();
  Feed([=] { SendMouseNow(h, t, x, y, b, mods); });
}

}  // namespace

// For the dialogs' test support (TestSupportDialogs.cpp).
void FeedDialogStep(std::function<bool()> step) {
  EnsureQt();
  FeedWhen(std::move(step));
}

namespace {
unsigned WithKeypad(Word vk, unsigned mods) {
  // The codes from VK_NUMPAD0 to VK_DIVIDE lie in one run, so the range takes in the keypad's
  // operators as well as its digits.
  return vk >= VK_NUMPAD0 && vk <= VK_DIVIDE ? mods | Keypad : mods;
}
}  // namespace

void KeyDown(HWND h, Word vk, unsigned mods) {
  mods = WithKeypad(vk, mods);
  SendKey(h, QEvent::KeyPress, QtKeyFromVk(vk), mods, TextFor(vk, mods));
}
void KeyUp(HWND h, Word vk, unsigned mods) {
  mods = WithKeypad(vk, mods);
  SendKey(h, QEvent::KeyRelease, QtKeyFromVk(vk), mods, TextFor(vk, mods));
}
// Press and release are two steps, so the loop can handle what the press brought before the
// release arrives.
void Key(HWND h, Word vk, unsigned mods) {
  KeyDown(h, vk, mods);
  KeyUp(h, vk, mods);
}

// Sends a press and a release for one character of code page 1251. Qt names a letter's key by its
// capital, so 'a' goes out as key 'A' with the text "a", and 'A' as the same key with Shift added.
// Cyrillic letters likewise use their capital's code point. For other characters Shift is not
// added: '!' is sent as key 0x21 with just the modifiers given.
void Char(HWND h, char c, unsigned mods) {
  char32_t cp = cp1251::ToUnicode(static_cast<unsigned char>(c));
  QChar qc(static_cast<char16_t>(cp));
  int key = 0;
  if (qc.isLetter()) {
    QChar up = qc.toUpper();
    key = up.unicode() < 0x80 ? up.unicode() : up.unicode();
    if (qc.isUpper()) mods |= Shift;
  } else if (cp >= '0' && cp <= '9') {
    key = static_cast<int>(cp);
  } else if (cp == ' ') {
    key = Qt::Key_Space;
  } else {
    key = static_cast<int>(cp);  // punctuation: Qt's keys are their code points
  }
  QString text(qc);
  SendKey(h, QEvent::KeyPress, key, mods, text);
  SendKey(h, QEvent::KeyRelease, key, mods, text);
}

void Type(HWND h, const AnsiString& text) {
  for (char c : text) Char(h, c);
}

void LayoutKey(HWND h, char32_t layoutKey, unsigned scanCode, const AnsiString& text, unsigned mods) {
  EnsureQt();
  // A layoutKey of 0 sends the event without a key code, leaving only the scan code and the text
  // to go by.
  int key = layoutKey ? static_cast<int>(QChar(static_cast<char16_t>(layoutKey)).toUpper().unicode()) : 0;
  QString t = QString::fromStdU16String(AnsiToWide(text));
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    Feed([=] {
      QWidget* w = WidgetOf(h);
      if (!w) return;
      // The native scan code goes in 8 higher than the one given: 30 is sent as 38.
      QKeyEvent e(type, key, QMods(mods), scanCode + 8, 0, 0, t);
      QCoreApplication::sendEvent(w, &e);
    });
  }
}

// Puts a function of the test in line with the input, so that it sees the state after the steps
// queued before it and ahead of those queued after.
void Then(std::function<void()> step) {
  EnsureQt();
  Feed(std::move(step));
}

void DialogKey(Word vk) {
  EnsureQt();
  FeedWhen([vk] {
    // A popup lies over a dialog and takes the keys first, so it is looked for first; the window
    // of a running menu loop comes last. With none of them up the step waits.
    QWidget* w = QApplication::activePopupWidget();
    if (!w) w = QApplication::activeModalWidget();
    if (!w && MenuLoopWindow()) w = WidgetOf(MenuLoopWindow());
    if (!w) return false;
    int key = QtKeyFromVk(vk);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, TextFor(vk, 0));
    QCoreApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, TextFor(vk, 0));
    QCoreApplication::sendEvent(w, &up);
    return true;
  });
}

void ReadBox(QMessageBox* box, ShownBox* seen) {
  // Zero-width spaces are taken out before the conversion, so that the strings compare as the
  // visible text.
  auto ansi = [](QString s) { return WideToAnsi(s.remove(QChar(0x200B)).toStdU16String()); };
  *seen = ShownBox{};
  seen->caption = ansi(box->windowTitle());
  seen->text = ansi(box->text());
  seen->icon = box->property("vellumarIcon").toUInt();
  QRect g = box->frameGeometry();
  // QRect's right() and bottom() are the last pixel inside, while TRect's edges are exclusive:
  // left 100 and width 300 gives right() 399, stored as 400.
  seen->bounds = Rect(g.left(), g.top(), g.right() + 1, g.bottom() + 1);
  seen->onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
  // The owner is found by comparing the box's transient parent with the native window of each
  // top-level window; without a match seen->owner keeps its initial value.
  if (QWindow* w = box->windowHandle(); w && w->transientParent())
    for (HWND t : TopLevels_())
      if (t->widget && t->widget->windowHandle() == w->transientParent()) seen->owner = t;
  const QList<QAbstractButton*> buttons = box->buttons();
  for (int i = 0; i < buttons.size(); ++i) {
    seen->buttons.push_back(ansi(buttons[i]->text()));
    // Both are positions in the button list read here, so they index seen->buttons directly.
    if (buttons[i] == box->defaultButton()) seen->defaultButton = i;
    if (buttons[i] == box->escapeButton()) seen->escapeButton = i;
  }
}

// Queued, so seen must stay alive until the step has run. A modal window that is not a message box
// does not count, and the step goes on waiting.
void AnswerBox(Word vk, ShownBox* seen) {
  EnsureQt();
  FeedWhen([vk, seen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return false;
    // Read before the key is sent, since the key may close the box.
    if (seen) ReadBox(box, seen);
    int key = QtKeyFromVk(vk);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, TextFor(vk, 0));
    QCoreApplication::sendEvent(box, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, TextFor(vk, 0));
    QCoreApplication::sendEvent(box, &up);
    return true;
  });
}

// Delivers the text as an input method does, in one commit with no key events and no composition
// before it.
void ImeCommit(HWND h, const AnsiString& text) {
  EnsureQt();
  Feed([=] {
    QWidget* w = WidgetOf(h);
    if (!w) return;
    QInputMethodEvent e;
    e.setCommitString(QString::fromStdU16String(AnsiToWide(text)));
    QCoreApplication::sendEvent(w, &e);
  });
}

void UnicodeKey(HWND h, const std::u16string& text) {
  EnsureQt();
  QString t = QString::fromStdU16String(text);
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    Feed([=] {
      QWidget* w = WidgetOf(h);
      if (!w) return;
      // Key code 0: the text is all that identifies the key, as for characters that no key of the
      // layout is named after.
      QKeyEvent e(type, 0, Qt::NoModifier, t);
      QCoreApplication::sendEvent(w, &e);
    });
  }
}

void UnicodeImeCommit(HWND h, const std::u16string& text) {
  EnsureQt();
  Feed([=] {
    QWidget* w = WidgetOf(h);
    if (!w) return;
    QInputMethodEvent e;
    e.setCommitString(QString::fromStdU16String(text));
    QCoreApplication::sendEvent(w, &e);
  });
}

// Takes effect at once, not as a step: input queued earlier and not yet run will already see the
// new text. Use Then to set it in the middle of a script.
void SetDesktopClipboardText(const std::u16string& text) {
  EnsureQt();
  QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
}

void KeyRepeat(HWND h, Word vk, unsigned mods) {
  mods = WithKeypad(vk, mods);
  EnsureQt();
  const int key = QtKeyFromVk(vk);
  const QString text = TextFor(vk, mods);
  Feed([=] {
    QWidget* w = WidgetOf(h);
    if (!w) return;
    // The last argument marks the press as an auto-repeat. No release is sent, so a test gives the
    // first press and the final release itself.
    QKeyEvent e(QEvent::KeyPress, key, QMods(mods), text, true);
    QCoreApplication::sendEvent(w, &e);
  });
}

void MouseDown(HWND h, int x, int y, Button b, unsigned mods) {
  SendMouse(h, QEvent::MouseButtonPress, x, y, QButton(b), mods);
}
void MouseUp(HWND h, int x, int y, Button b, unsigned mods) {
  SendMouse(h, QEvent::MouseButtonRelease, x, y, QButton(b), mods);
}
void MouseMove(HWND h, int x, int y, unsigned mods, bool leftDown) {
  EnsureQt();
  Feed([=] {
    // Marks the button as held without a press having been sent, and it stays held until a release
    // or EndOfTest. After MouseDown it is not needed.
    if (leftDown) g_buttons |= Qt::LeftButton;
    SendMouseNow(h, QEvent::MouseMove, x, y, Qt::NoButton, mods);
  });
}
void MouseOut(HWND h) {
  EnsureQt();
  Feed([=] {
    // The leave event goes to the top-level window's widget, whichever child h is.
    HWND top = TopLevelOf(h);
    QWidget* w = top ? WidgetOf(top) : nullptr;
    if (!w) return;
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
  });
}
void Click(HWND h, int x, int y, Button b, unsigned mods) {
  MouseDown(h, x, y, b, mods);
  MouseUp(h, x, y, b, mods);
}
void DoubleClick(HWND h, int x, int y, Button b, unsigned mods) {
  MouseDown(h, x, y, b, mods);
  MouseUp(h, x, y, b, mods);
  // Qt sends the double click in place of the second press, so the order is press, release, double
  // click, release.
  SendMouse(h, QEvent::MouseButtonDblClick, x, y, QButton(b), mods);
  MouseUp(h, x, y, b, mods);
}
// Unlike the other input calls this one also runs the loop, and with it any steps queued before.
void Drag(HWND h, TPoint from, TPoint to, int steps, unsigned mods) {
  MouseDown(h, from.X, from.Y, Button::Left, mods);
  steps = std::max(steps, 1);
  // Integer steps along the line, the last falling exactly on the target: from 0 to 10 in 4 steps
  // gives 2, 5, 7, 10. A steps value below 1 counts as 1, so there is at least one move.
  for (int i = 1; i <= steps; ++i)
    MouseMove(h, from.X + (to.X - from.X) * i / steps, from.Y + (to.Y - from.Y) * i / steps, mods);
  MouseUp(h, to.X, to.Y, Button::Left, mods);
  RunUntilIdle();
}
void DropFiles(HWND h, int x, int y, const std::vector<AnsiString>& files) {
  EnsureQt();
  Feed([=] {
    QWidget* w = WidgetOf(h);
    if (!w) return;
    QMimeData mime;
    QList<QUrl> urls;
    for (const AnsiString& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(ToNativePath(f)));
    mime.setUrls(urls);
    QPointF local(x + h->clientRect.Left, y + h->clientRect.Top);
    QDragEnterEvent enter(local.toPoint(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    // A window that refuses the enter event gets no drop, as with a real drag.
    if (!enter.isAccepted()) return;
    QDropEvent drop(local, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
  });
}

void DesktopDrop(HWND h, int x, int y, const std::string& MimeType, const std::string& Bytes, DWORD Effects,
                 unsigned mods, DWORD* Taken) {
  EnsureQt();
  // Cleared at once and filled in when the step runs, so it must outlive the step. It stays 0 if
  // the window is gone or refuses the drag or the drop.
  if (Taken) *Taken = 0;
  Feed([=] {
    QWidget* w = WidgetOf(h);
    if (!w) return;
    QMimeData mime;
    mime.setData(QString::fromStdString(MimeType), QByteArray(Bytes.data(), static_cast<qsizetype>(Bytes.size())));
    Qt::DropActions actions;
    // The bits are the DROPEFFECT values: copy 1, move 2, link 4. Offering 3 allows copy and move,
    // and a window that takes the move sets Taken to 2.
    if (Effects & 1) actions |= Qt::CopyAction;
    if (Effects & 2) actions |= Qt::MoveAction;
    if (Effects & 4) actions |= Qt::LinkAction;
    QPointF local(x + h->clientRect.Left, y + h->clientRect.Top);
    QDragEnterEvent enter(local.toPoint(), actions, &mime, Qt::LeftButton, QMods(mods));
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) {
      // A refused drag still ends with a leave event, so that the window can drop what it set up
      // on entering.
      QDragLeaveEvent leave;
      QCoreApplication::sendEvent(w, &leave);
      return;
    }
    QDragMoveEvent move(local.toPoint(), actions, &mime, Qt::LeftButton, QMods(mods));
    QCoreApplication::sendEvent(w, &move);
    QDropEvent drop(local, actions, &mime, Qt::LeftButton, QMods(mods));
    QCoreApplication::sendEvent(w, &drop);
    if (Taken && drop.isAccepted()) {
      const Qt::DropAction a = drop.dropAction();
      *Taken = a == Qt::CopyAction ? 1 : a == Qt::MoveAction ? 2 : a == Qt::LinkAction ? 4 : 0;
    }
  });
}

void Wheel(HWND h, int x, int y, int delta, unsigned mods) {
  EnsureQt();
  Feed([=] {
    QWidget* w = WidgetOf(h);
    if (!w) return;
    QPoint g = Global(h, x, y);
    QPoint local = QPoint(x + h->clientRect.Left, y + h->clientRect.Top);
    // The delta goes in as Qt's angle delta, where a usual wheel notch is 120. The pixel delta is
    // left empty.
    QWheelEvent e(QPointF(local), QPointF(g), QPoint(), QPoint(0, delta), g_buttons, QMods(mods),
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
  });
}

// Runs the message loop until there are no messages and no scripted steps left. The limit of 10000
// rounds ends it even when the program keeps posting messages to itself.
void RunUntilIdle() {
  EnsureQt();
  MSG m;
  int waits = 0;
  for (int round = 0; round < 10000; ++round) {
    // Taking a message processes Qt's events as the loop does (once a turn,
    // Queue.cpp). A take that finds none has ended a turn, Qt's events and
    // what the turn drew handed over; what Qt's handlers posted meanwhile
    // goes now, and one more take (a turn of its own when it finds nothing)
    // sees what that brought.
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      QCoreApplication::sendPostedEvents();
      if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (Script().empty()) return;
        // A step waiting for a dialog that is not up: give Qt a moment.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The count is not reset by progress: it covers all idle turns of this call, and the 201st
        // gives up. Each turn allows Qt up to 5 ms, so the wait stays around a second at most.
        if (++waits > 200) {
          // Its target never came up: drop the rest, so that it cannot
          // leak into what runs next.
          std::fprintf(stderr, "guitest: %zu scripted input steps found no target\n", Script().size());
          Script().clear();
          return;
        }
        continue;
      }
    }
    if (m.message == WM_QUIT) {
      // Posted again so that the loop outside, whose message it may be, still ends.
      PostQuitMessage(static_cast<int>(m.wParam));
      return;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// Brings the shared input state back to rest between tests: script, messages, capture, the
// application's end and held buttons. It returns early if Qt was not started, so tests without
// windows do not start it.
void EndOfTest() {
  if (!QtStarted()) return;
  // Steps no window took would be fed to the next test's windows.
  Script().clear();
  MSG m;
  for (int round = 0; round < 10000; ++round) {
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      QCoreApplication::sendPostedEvents();
      if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) break;
    }
    // Dropped here, whereas RunUntilIdle posts it again: carried over, it would end the next
    // test's first loop.
    if (m.message == WM_QUIT) continue;  // the test's own, left over
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (GetCapture()) ReleaseCapture();
  // A WM_QUIT the application took ended its loop: the next runs afresh.
  if (Application && Application->Terminated()) Application->Initialize();
  for (Qt::MouseButton b : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
    if (!(g_buttons & b)) continue;
    g_buttons &= ~b;
    layer::SetButtonUp(b == Qt::LeftButton ? VK_LBUTTON : b == Qt::RightButton ? VK_RBUTTON : VK_MBUTTON);
  }
}

// Runs the loop for a set time even when it has nothing to do, so that timers can fire. Unlike
// RunUntilIdle, it does not give up on waiting steps.
void RunFor(int ms) {
  EnsureQt();
  QElapsedTimer t;
  t.start();
  MSG m;
  while (t.elapsed() < ms) {
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));
        return;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    } else {
      FlushImageChanges();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }
}

bool RunUntil(const std::function<bool()>& done, int ms) {
  EnsureQt();
  QElapsedTimer t;
  t.start();
  for (;;) {
    // The loop runs before the first question, so the condition is asked at least once, even with
    // ms at 0. The time is looked at only after a full run, so the call can take somewhat longer
    // than ms.
    RunUntilIdle();
    if (done()) return true;
    if (t.elapsed() >= ms) return false;
    // A timer not yet due, or a thread still at work: the loop runs on a
    // moment, and the condition is asked again.
    RunFor(5);
  }
}

struct FreshFontMeasures::Kept {
  layer::MeasuredFontStore store;
};

FreshFontMeasures::FreshFontMeasures() : kept_(std::make_unique<Kept>()) {
  // The new object's store is empty, so the swap leaves the layer without measured fonts and keeps
  // the earlier ones here. The destructor swaps back, and what was measured meanwhile goes with
  // this object. Nested objects must end in reverse order.
  kept_->store.swap(layer::MeasuredFonts());
}

FreshFontMeasures::~FreshFontMeasures() { layer::MeasuredFonts().swap(kept_->store); }

COLORREF Pixels::At(int x, int y) const {
  // No real pixel has this value, as RGB leaves the high byte 0; a point outside thus equals no
  // colour.
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  std::uint32_t v = rgb[static_cast<size_t>(y) * width + x];
  // The stored value has red on top, a COLORREF has it at the bottom: 0x0A246A comes back as
  // 0x6A240A.
  return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

int Pixels::Count(const TRect& r, COLORREF c) const {
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(height, r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(width, r.Right); ++x)
      if (At(x, y) == c) ++n;
  return n;
}

// The rectangle is cut to the image first. Without that, points outside would count here, since At
// gives them a value unlike any colour.
int Pixels::CountNot(const TRect& r, COLORREF c) const {
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(height, r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(width, r.Right); ++x)
      if (At(x, y) != c) ++n;
  return n;
}

namespace {
Pixels FromImage(const QImage& img) {
  Pixels p;
  p.width = img.width();
  p.height = img.height();
  p.rgb.resize(static_cast<size_t>(p.width) * p.height);
  // Brought to four bytes a pixel, so that a scan line can be read as QRgb whatever the source
  // format. The mask below drops the alpha byte, leaving 0xRRGGBB.
  QImage c = img.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < p.height; ++y) {
    auto* line = reinterpret_cast<const QRgb*>(c.constScanLine(y));
    for (int x = 0; x < p.width; ++x) p.rgb[static_cast<size_t>(y) * p.width + x] = line[x] & 0xFFFFFF;
  }
  return p;
}
}  // namespace

Pixels ClientPixels(HWND h) {
  if (!Valid(h) || h->messageOnly) return {};
  QImage img = ComposedImage(h);
  // The composed image includes the frame, so the client part is cut out and (0, 0) in the result
  // is the client origin. WindowPixels keeps the frame.
  return FromImage(img.copy(h->clientRect.Left, h->clientRect.Top, h->clientRect.Width(), h->clientRect.Height()));
}

Pixels WindowPixels(HWND h) {
  if (!Valid(h) || h->messageOnly) return {};
  return FromImage(ComposedImage(h));
}

bool SavePng(HWND h, const char* path) {
  if (!Valid(h) || h->messageOnly) return false;
  return ComposedImage(h).save(QString::fromUtf8(path), "PNG");
}

TImageList* SolidImageList(TComponent* Owner, TColor Color, int Size) {
  auto* images = new TImageList(Owner);
  images->SetSize(Size, Size);
  TBitmap image;
  image.SetSize(Size, Size);
  image.Canvas()->Brush()->SetColor(Color);
  image.Canvas()->FillRect(Rect(0, 0, Size, Size));
  images->Add(&image, nullptr);
  return images;
}

void SetCaretBlinking(bool on) { layer::SetCaretBlinking(on); }

Pixels ScreenPixels(const TRect& r) {
  EnsureQt();
  return FromImage(ComposeScreen(QRect(r.Left, r.Top, r.Width(), r.Height())));
}

void SetMonitors(const std::vector<Monitor>& monitors) {
  std::vector<MONITORINFO> t;
  for (const Monitor& m : monitors) {
    MONITORINFO mi;
    mi.rcMonitor = m.bounds;
    mi.rcWork = m.work;
    mi.dwFlags = m.primary ? DWORD{MONITORINFOF_PRIMARY} : DWORD{0};
    t.push_back(mi);
  }
  // ResetMonitors passes null instead of a table, which is how the two calls differ.
  layer::SetMonitorTable(&t);
}

void ResetMonitors() { layer::SetMonitorTable(nullptr); }

void SetFunctionPresent(const AnsiString& name, bool present) { layer::ForceFunctionPresence(name, present); }
void ResetFunctionPresence(const AnsiString& name) { layer::ForceFunctionPresence(name, std::nullopt); }

int BeepCount() { return layer::BeepCount(); }

void SetKeyToggled(Word vk, bool on) { layer::SetKeyToggled(vk, on); }

namespace {
std::optional<QPalette>& SavedPalette() {
  static std::optional<QPalette> saved;
  return saved;
}
}  // namespace

void SetDesktopButtonFace(COLORREF color) {
  EnsureQt();
  // Only the first change saves the palette; a second call would otherwise save the colour the
  // first one put in.
  if (!SavedPalette()) SavedPalette() = QGuiApplication::palette();
  QPalette p = QGuiApplication::palette();
  // A COLORREF is taken apart from the low byte up: 0x6A240A gives red 10, green 36, blue 106.
  p.setColor(QPalette::Button, QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF), static_cast<int>((color >> 16) & 0xFF)));
  QGuiApplication::setPalette(p);
}

void RestoreDesktopPalette() {
  if (!SavedPalette()) return;
  QGuiApplication::setPalette(*SavedPalette());
  // Emptied so that the next SetDesktopButtonFace saves the palette anew, and a second restore
  // does nothing.
  SavedPalette().reset();
}

void SetScreenBitsPerPixel(int bits) { layer::SetScreenBitsPerPixel(bits); }

bool WindowStateKept(HWND h) {
  return TreeViewStateKept(h) || ListViewStateKept(h) || HeaderStateKept(h) || EditStateKept(h) ||
         ComboBoxStateKept(h) || ListBoxStateKept(h);
}

}  // namespace guitest
