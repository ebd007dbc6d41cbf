// Message boxes with the Windows flags and answers, run in our own loop.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "platform/core/Cp1251.h"
#include "platform/gui/detail/Layer.h"

int MessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) {
  layer::EnsureQt();
  QMessageBox box;
  box.setWindowTitle(QString::fromStdU16String(AnsiToWide(caption)));
  box.setText(QString::fromStdU16String(AnsiToWide(text)));
  switch (type & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
  }
  struct B {
    QMessageBox::StandardButton q;
    int id;
  };
  std::vector<B> buttons;
  switch (type & 0xF) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
      buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
  }
  QMessageBox::StandardButtons set;
  for (auto& b : buttons) set |= b.q;
  box.setStandardButtons(set);
  size_t def = (type >> 8) & 0xF;
  if (def < buttons.size()) box.setDefaultButton(buttons[def].q);
  // Escape answers Cancel where there is one, else the only button.
  int escapeId = -1;
  for (auto& b : buttons)
    if (b.id == IDCANCEL) escapeId = IDCANCEL;
  if (escapeId < 0 && buttons.size() == 1) escapeId = buttons[0].id;
  if (escapeId >= 0)
    for (auto& b : buttons)
      if (b.id == escapeId) box.setEscapeButton(b.q);
  // Modes such as mouse capture end when a message box comes up.
  if (HWND c = GetCapture()) SendMessage(c, WM_CANCELMODE);
  else if (HWND a = GetActiveWindow()) SendMessage(a, WM_CANCELMODE);
  // Our windows wait while the box is up.
  std::vector<HWND> disabled;
  for (HWND t : layer::TopLevels_())
    if (t->widget && !t->widget->isHidden() && IsWindowEnabled(t)) {
      EnableWindow(t, false);
      disabled.push_back(t);
    }
  (void)owner;
  bool done = false;
  QObject::connect(&box, &QMessageBox::finished, [&](int) {
    done = true;
    layer::MarkNewWork();
  });
  box.setWindowModality(Qt::ApplicationModal);
  box.show();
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
  for (HWND h : disabled)
    if (IsWindow(h)) EnableWindow(h, true);
  int result = escapeId >= 0 ? escapeId : buttons.back().id;
  if (QAbstractButton* clicked = box.clickedButton()) {
    QMessageBox::StandardButton sb = box.standardButton(clicked);
    for (auto& b : buttons)
      if (b.q == sb) result = b.id;
  }
  if (quit) PostQuitMessage(quitCode);
  return result;
}

bool MessageBeep(UINT) {
  layer::EnsureQt();
  QApplication::beep();
  return true;
}
