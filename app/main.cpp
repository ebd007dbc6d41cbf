// The program's entry: a later start hands its files to the running
// instance and ends without a window; the first start builds the
// application and runs its loop.
//
// Until the main window exists, the first instance shows a small window of
// the main window's class with the hidden hand-over edit `buf`, and writes
// each path it is given (on its command line or handed over) to standard
// output, one "open: <path>" line each.

#include <cstdio>
#include <vector>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InstanceLink.h"

namespace {

constexpr const char* kTitle = "Vellumar 2007";

void Open(const std::vector<AnsiString>& paths) {
  for (const AnsiString& p : paths) std::printf("open: %s\n", ToNativePath(p).c_str());
  std::printf("handed over: %zu\n", paths.size());
  std::fflush(stdout);
}

LRESULT EditProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  const LRESULT r = DefWindowProc(h, msg, w, l);
  // Every WM_SETTEXT is a change, even one that sets the same text.
  if (msg == WM_SETTEXT) {
    Open(HandOverPaths(GetWindowText(h)));
    HWND form = GetParent(h);
    ShowWindow(form, IsIconic(form) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(form);
  }
  return r;
}

LRESULT FormProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_CLOSE) {
    DestroyWindow(h);
    return 0;
  }
  if (msg == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProc(h, msg, w, l);
}

void CreateMainWindow() {
  WNDCLASS form;
  form.lpszClassName = "TNoteForm";
  form.lpfnWndProc = &FormProc;
  RegisterClass(form);
  WNDCLASS edit;
  edit.lpszClassName = "TEdit";
  edit.lpfnWndProc = &EditProc;
  RegisterClass(edit);
  HWND wnd = CreateWindowEx(0, "TNoteForm", kTitle, WS_OVERLAPPEDWINDOW, 180, 130, 700, 500, nullptr,
                            nullptr, nullptr);
  // `buf`: off the visible client area, out of the tab order.
  CreateWindowEx(0, "TEdit", "", WS_CHILD | WS_VISIBLE, -50, 72, 20, 21, wnd, nullptr, nullptr);
  ShowWindow(wnd, SW_SHOW);
}

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  if (!IsFirstInstance("_Vellumar"))
    return HandOverToFirstInstance(CommandLinePaths());

  Application->Initialize();
  Application->SetTitle(kTitle);
  CreateMainWindow();
  Data = Application->CreateForm<TData>();
  Open(CommandLinePaths());
  // The application's loop runs the main form, which is not made here yet.
  MSG msg;
  while (GetMessage(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  StopServingWindows();
  return 0;
}
