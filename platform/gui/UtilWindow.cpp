// Utility windows: hidden message windows whose messages go to a method of
// an object (deferred clicks, theme and device-change notices, timers of
// objects that have no window of their own).

#include "platform/gui/Controls.h"

namespace {
constexpr const char* kClass = "TPUtilWindow";
}

HWND AllocateHWnd(TWndMethod method) {
  WNDCLASS probe;
  if (!GetClassInfo(kClass, probe)) {
    WNDCLASS wc;
    wc.lpszClassName = kClass;
    RegisterClass(wc);
  }
  // Made with the default procedure: the method hears the messages after
  // the creation, when its window handle is known.
  HWND h = CreateWindowEx(0, kClass, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr);
  if (h && method)
    SetWindowProc(h, [method = std::move(method)](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      TMessage m{msg, w, l, 0};
      method(m);
      return m.Result;
    });
  return h;
}

void DeallocateHWnd(HWND wnd) {
  if (!IsWindow(wnd)) return;
  // The method's object may be going: the window's last messages stay with
  // the default procedure.
  SetWindowProc(wnd, DefWindowProc);
  DestroyWindow(wnd);
}
