#pragma once
// WM_PRINT and WM_PRINTCLIENT: a window paints itself, and on request its
// child windows and the windows it owns, on a given device context, as it
// appears on the screen. The default procedure answers both from the
// windows' retained images.

#include "platform/gui/Gdi.h"

enum : UINT { WM_PRINT = 0x0317, WM_PRINTCLIENT = 0x0318 };
enum : LPARAM {
  PRF_CHECKVISIBLE = 0x01, PRF_NONCLIENT = 0x02, PRF_CLIENT = 0x04, PRF_ERASEBKGND = 0x08,
  PRF_CHILDREN = 0x10, PRF_OWNED = 0x20,
};

// Prints, with WM_PRINT, what the flags ask beside the window itself: with
// PRF_CHILDREN its visible child windows (flags PRF_NONCLIENT | PRF_CLIENT
// | PRF_ERASEBKGND | PRF_CHILDREN), with PRF_OWNED the visible top-level
// windows it owns (with the same flags); each at its place relative to the
// window's top-left corner on the context and clipped to its rectangle,
// those below first. The context's state is kept.
void PrintChildAndOwnedWindows(HWND hwnd, HDC dc, LPARAM flags);

// The default procedure's answers.
LRESULT DefPrintWindow(HWND hwnd, HDC dc, LPARAM flags);
LRESULT DefPrintClient(HWND hwnd, HDC dc);
