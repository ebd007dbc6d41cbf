#pragma once
// Private to platform/gui: the edit window in which the tree and list views
// edit an item's label.

#include <functional>

#include "platform/gui/EditWindow.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Windows.h"

// Makes a hidden edit child of owner over r holding text, all of it
// selected. Enter and a lost focus end the edit, Escape cancels it: end(edit,
// cancel) runs, and the owner destroys the edit there (an edit that is no
// longer the owner's current one is ignored by it).
inline HWND CreateLabelEdit(HWND owner, const AnsiString& text, const TRect& r, HFONT font,
                            std::function<void(HWND edit, bool cancel)> end) {
  RegisterEditClass();
  auto proc = [owner, end](HWND e, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    switch (msg) {
      case WM_GETDLGCODE: return DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTCHARS;
      case WM_KEYDOWN:
        if (w == VK_RETURN || w == VK_ESCAPE) {
          end(e, w == VK_ESCAPE);
          if (IsWindow(owner)) SetFocus(owner);
          return 0;
        }
        break;
      case WM_CHAR:
        if (w == '\r' || w == 27) return 0;
        break;
      case WM_KILLFOCUS: {
        LRESULT result = EditWindowProc(e, msg, w, l);
        end(e, false);
        return result;
      }
      default: break;
    }
    return EditWindowProc(e, msg, w, l);
  };
  HWND e = CreateWindowWithProc(0, "EDIT", text, WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, r.Left, r.Top, r.Width(),
                                r.Height(), owner, nullptr, nullptr, proc);
  if (!e) return nullptr;
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  SendMessage(e, EM_SETSEL, 0, -1);
  return e;
}
