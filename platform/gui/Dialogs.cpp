// Message boxes with the Windows flags and answers, and the class library's
// message dialogs, run in our own loop. The layer sets the button texts
// itself (Qt's translated texts never show) and lays the text out the way
// Windows does: CR, LF, CR LF and LF CR each break a line, trailing tabs
// show nothing, and a word too long for the screen is broken.

#include "platform/gui/Dialogs.h"
#include "platform/gui/ChoiceDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>
#include <atomic>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/QtDialog.h"

namespace layer {

int RunQtDialog(QDialog& dialog) {
  EnsureQt();
  // Modes such as mouse capture end when a dialog comes up.
  if (HWND c = GetCapture()) SendMessage(c, WM_CANCELMODE);
  else if (HWND a = GetActiveWindow()) SendMessage(a, WM_CANCELMODE);
  // What had the activation and the focus has them again afterwards.
  const HWND active = GetActiveWindow(), focus = GetFocus();
  // Our windows wait while the dialog is up.
  std::vector<HWND> disabled;
  // A shown window that stays on top of the others would hide the dialog:
  // the dialog stays on top too.
  bool aboveTopMost = false;
  for (HWND t : TopLevels_()) {
    if (t->widget && !t->widget->isHidden() && (t->exStyle & WS_EX_TOPMOST) && !t->popup) aboveTopMost = true;
    if (t->widget && !t->widget->isHidden() && IsWindowEnabled(t)) {
      EnableWindow(t, false);
      disabled.push_back(t);
    }
  }
  if (aboveTopMost) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  // The dialog belongs to the window it came up over, the active one (a
  // dialog of the main window, say), else the frontmost: the desktop keeps
  // it above that window, and that window above its own owner.
  HWND owner = active && active->widget ? TopLevelOf(active) : nullptr;
  for (HWND t : TopLevels_()) {
    if (owner) break;
    if (t->widget && !t->widget->isHidden() && !t->popup && !NeverActivates(t)) owner = t;
  }
  if (owner && owner->widget) {
    owner->widget->winId();
    dialog.winId();
    if (QWindow* w = dialog.windowHandle()) w->setTransientParent(owner->widget->windowHandle());
  }
  bool done = false;
  QMetaObject::Connection finished = QObject::connect(&dialog, &QDialog::finished, [&](int) {
    done = true;
    MarkNewWork();
  });
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.show();
  bool quit = false;
  int quitCode = 0;
  MSG m;
  while (!done) {
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        quitCode = static_cast<int>(m.wParam);
        break;
      }
      TranslateMessage(&m);
      DispatchMessage(&m);
    } else if (!done) {
      WaitMessage();
    }
  }
  QObject::disconnect(finished);
  if (!done) dialog.reject();
  dialog.hide();
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, true);
  ReactivateAfterModal(active, focus);
  if (quit) PostQuitMessage(quitCode);
  return dialog.result();
}

}  // namespace layer

namespace {

struct BoxButton {
  AnsiString text;  // 1251
  int answer;
};

// The text as the box shows it: one "\n" for each kind of line break, no
// trailing tabs.
AnsiString BoxText(const AnsiString& text) {
  AnsiString out = UnifyLineBreaks(text, "\n");
  while (!out.empty() && out.back() == '\t') out.pop_back();
  return out;
}

// Qt breaks lines only between words: a run longer than any word gets
// zero-width break chances every few characters, so that the box keeps to
// the screen; ordinary words stay whole.
constexpr int kLongestWord = 30;
constexpr int kBreakEvery = 10;

QString Wrappable(const QString& s) {
  QString out;
  out.reserve(s.size() + s.size() / kBreakEvery);
  for (qsizetype i = 0; i < s.size();) {
    if (s[i].isSpace()) {
      out += s[i++];
      continue;
    }
    qsizetype end = i;
    while (end < s.size() && !s[end].isSpace()) ++end;
    bool long_ = end - i > kLongestWord;
    for (qsizetype k = i; k < end; ++k) {
      if (long_ && k > i && (k - i) % kBreakEvery == 0) out += QChar(0x200B);
      out += s[k];
    }
    i = end;
  }
  return out;
}

QString ToQ(const AnsiString& s) { return QString::fromStdU16String(NameToWide(s)); }

// Shows a box and runs our loop until it is answered. `defaultIndex` is the
// button Enter presses; `escapeIndex` the one Escape and closing the box
// answer, -1 when Escape does nothing.
int RunBox(const AnsiString& caption, const AnsiString& text, UINT icon, const std::vector<BoxButton>& buttons,
           size_t defaultIndex, int escapeIndex) {
  layer::EnsureQt();
  QMessageBox box;
  box.setWindowTitle(ToQ(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(Wrappable(ToQ(BoxText(text))));
  switch (icon) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  // Test support reads what the box shows.
  box.setProperty("vellumarIcon", static_cast<uint>(icon));
  std::vector<QPushButton*> pushed;
  for (const BoxButton& b : buttons) pushed.push_back(box.addButton(ToQ(b.text), QMessageBox::ActionRole));
  if (defaultIndex < pushed.size()) box.setDefaultButton(pushed[defaultIndex]);
  if (escapeIndex >= 0) box.setEscapeButton(pushed[static_cast<size_t>(escapeIndex)]);
  layer::RunQtDialog(box);
  int result = escapeIndex >= 0 ? buttons[static_cast<size_t>(escapeIndex)].answer : buttons.back().answer;
  for (size_t i = 0; i < pushed.size(); ++i)
    if (box.clickedButton() == pushed[i]) result = buttons[i].answer;
  return result;
}

AnsiString Text(const char* utf8) { return operator""_a(utf8, std::strlen(utf8)); }

}  // namespace

int MessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) {
  (void)owner;
  const BoxButton ok{Text("ОК"), IDOK}, cancel{Text("Отмена"), IDCANCEL}, yes{Text("Да"), IDYES},
      no{Text("Нет"), IDNO}, abort{Text("Прервать"), IDABORT}, retry{Text("Повтор"), IDRETRY},
      ignore{Text("Пропустить"), IDIGNORE};
  std::vector<BoxButton> buttons;
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {ok, cancel}; break;
    case MB_ABORTRETRYIGNORE: buttons = {abort, retry, ignore}; break;
    case MB_YESNOCANCEL: buttons = {yes, no, cancel}; break;
    case MB_YESNO: buttons = {yes, no}; break;
    case MB_RETRYCANCEL: buttons = {retry, cancel}; break;
    default: buttons = {ok}; break;
  }
  size_t def = (type >> 8) & 0xF;
  if (def >= buttons.size()) def = 0;
  // Escape answers Cancel where there is one, else the only button; in a
  // Yes/No or Abort/Retry/Ignore box it does nothing.
  int escape = -1;
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i].answer == IDCANCEL) escape = static_cast<int>(i);
  if (escape < 0 && buttons.size() == 1) escape = 0;
  return RunBox(caption, text, type & 0xF0, buttons, def, escape);
}

namespace {
std::atomic<int> g_beeps{0};
}

namespace layer {
int BeepCount() { return g_beeps; }
}  // namespace layer

bool MessageBeep(UINT) {
  layer::EnsureQt();
  ++g_beeps;
  QApplication::beep();
  return true;
}

void ShowMessage(const AnsiString& Msg) {
  AnsiString title = Application ? Application->Title() : AnsiString();
  if (title.empty() && Application) title = ChangeFileExt(ExtractFileName(Application->ExeName()), "");
  RunBox(title, Msg, 0, {{Text("ОК"), mrOk}}, 0, 0);
}

TModalResult MessageDlg(const AnsiString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int HelpCtx) {
  (void)HelpCtx;
  struct Kind {
    const char* caption;
    UINT icon;
  };
  static const Kind kinds[] = {{"Предупреждение", MB_ICONWARNING},
                               {"Ошибка", MB_ICONERROR},
                               {"Информация", MB_ICONINFORMATION},
                               {"Подтверждение", MB_ICONQUESTION},
                               {nullptr, 0}};
  const Kind& kind = kinds[static_cast<int>(DlgType)];
  AnsiString caption = kind.caption ? Text(kind.caption) : (Application ? Application->Title() : AnsiString());
  struct Choice {
    TMsgDlgBtn button;
    const char* text;
    TModalResult answer;
  };
  static const Choice choices[] = {
      {mbYes, "Да", mrYes},         {mbNo, "Нет", mrNo},
      {mbOK, "ОК", mrOk},           {mbCancel, "Отмена", mrCancel},
      {mbAbort, "Прервать", mrAbort}, {mbRetry, "Повтор", mrRetry},
      {mbIgnore, "Пропустить", mrIgnore}, {mbAll, "Все", mrAll},
      {mbNoToAll, "Нет для всех", mrNoToAll}, {mbYesToAll, "Да для всех", mrYesToAll},
  };
  std::vector<BoxButton> buttons;
  for (const Choice& c : choices)
    if (Buttons.Contains(c.button)) buttons.push_back({Text(c.text), c.answer});
  // No button asked for: an OK button, so that the box can be answered.
  if (buttons.empty()) buttons.push_back({Text("ОК"), mrOk});
  auto find = [&](TModalResult r) {
    for (size_t i = 0; i < buttons.size(); ++i)
      if (buttons[i].answer == r) return static_cast<int>(i);
    return -1;
  };
  int def = find(mrOk);
  if (def < 0) def = find(mrYes);
  if (def < 0) def = 0;
  int escape = find(mrCancel);
  if (escape < 0) escape = find(mrNo);
  if (escape < 0) escape = find(mrOk);
  return RunBox(caption, Msg, kind.icon, buttons, static_cast<size_t>(def), escape);
}

int ChoiceDlg(const AnsiString& Msg, TMsgDlgType DlgType, const std::vector<AnsiString>& Buttons, int DefaultIndex,
              int EscapeIndex) {
  static const UINT icons[] = {MB_ICONWARNING, MB_ICONERROR, MB_ICONINFORMATION, MB_ICONQUESTION, 0};
  static const char* const captions[] = {"Предупреждение", "Ошибка", "Информация", "Подтверждение", nullptr};
  const int kind = static_cast<int>(DlgType);
  AnsiString caption = captions[kind] ? Text(captions[kind]) : (Application ? Application->Title() : AnsiString());
  std::vector<BoxButton> buttons;
  for (size_t i = 0; i < Buttons.size(); ++i) buttons.push_back({Buttons[i], static_cast<int>(i)});
  if (buttons.empty()) buttons.push_back({Text("ОК"), 0});
  const int n = static_cast<int>(buttons.size());
  if (DefaultIndex < 0 || DefaultIndex >= n) DefaultIndex = 0;
  if (EscapeIndex >= n) EscapeIndex = n - 1;
  return RunBox(caption, Msg, icons[kind], buttons, static_cast<size_t>(DefaultIndex), EscapeIndex);
}
