/*
 * Answers a print request by copying a window's retained image to a context, then sending WM_PRINT
 * to child and owned windows, so printing descends by messages. DefPrintWindow copies the frame
 * itself but sends WM_PRINTCLIENT for the client area, so a window procedure can paint its own;
 * DefPrintClient copies it from the image. Steps that move the origin or clip restore the context,
 * since the next step counts from the original origin.
 */
#include "platform/gui/WindowPrint.h"

namespace {

void PrintAt(HWND hwnd, HWND other, HDC dc, LPARAM flags) {
  TRect own, r;
  GetWindowRect(hwnd, &own);
  GetWindowRect(other, &r);
  const int saved = SaveDC(dc);
  // With own at (100, 50) and other at (110, 70) the origin moves by (10, 20). The clip below is
  // relative to this new origin, so it must come second.
  OffsetViewportOrgEx(dc, r.Left - own.Left, r.Top - own.Top, nullptr);
  IntersectClipRect(dc, 0, 0, r.Width(), r.Height());
  SendMessage(other, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags);
  RestoreDC(dc, saved);
}

// Copies a part of a window's retained image (window coordinates) to the
// same place on the context.
void CopyImage(HWND hwnd, HDC dc, const TRect& part, int dx, int dy) {
  HDC src = GetWindowDC(hwnd);
  // The shift applies to the destination only: a part starting at (4, 23) with dx 4, dy 23 lands
  // at (0, 0).
  BitBlt(dc, part.Left - dx, part.Top - dy, part.Width(), part.Height(), src, part.Left, part.Top, SRCCOPY);
  ReleaseDC(hwnd, src);
}

TPoint ClientOffset(HWND hwnd) {
  TRect w;
  GetWindowRect(hwnd, &w);
  TPoint o{0, 0};
  ClientToScreen(hwnd, &o);
  return {o.X - w.Left, o.Y - w.Top};
}

}  // namespace

void PrintChildAndOwnedWindows(HWND hwnd, HDC dc, LPARAM flags) {
  if (flags & PRF_CHILDREN) {
    // Goes from the last sibling to the first, back to front, so upper windows paint over lower
    // ones.
    for (HWND c = GetWindow(GetWindow(hwnd, GW_CHILD), GW_HWNDLAST); c; c = GetWindow(c, GW_HWNDPREV))
      if (IsWindowVisible(c)) PrintAt(hwnd, c, dc, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  }
  if (flags & PRF_OWNED) {
    HWND root = GetAncestor(hwnd, GA_ROOT);
    // Owned windows are top-level, so the walk runs over the root's siblings even when hwnd is a
    // child.
    for (HWND w = GetWindow(root ? root : hwnd, GW_HWNDLAST); w; w = GetWindow(w, GW_HWNDPREV))
      if (w != hwnd && GetWindow(w, GW_OWNER) == hwnd && IsWindowVisible(w)) PrintAt(hwnd, w, dc, flags);
  }
}

LRESULT DefPrintWindow(HWND hwnd, HDC dc, LPARAM flags) {
  if (!IsWindow(hwnd) || !dc) return 0;
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
  const TPoint off = ClientOffset(hwnd);
  TRect client;
  GetClientRect(hwnd, &client);
  OffsetRect(client, off.X, off.Y);
  if (flags & PRF_NONCLIENT) {
    TRect w;
    GetWindowRect(hwnd, &w);
    const int saved = SaveDC(dc);
    // Keeps the frame copy off the client area, which stays untouched unless PRF_CLIENT is set.
    ExcludeClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
    CopyImage(hwnd, dc, Rect(0, 0, w.Width(), w.Height()), 0, 0);
    RestoreDC(dc, saved);
  }
  if (flags & PRF_CLIENT) {
    const int saved = SaveDC(dc);
    // Without the frame, the client area prints at the context's origin instead of at its offset
    // in the window.
    if (flags & PRF_NONCLIENT) {
      OffsetViewportOrgEx(dc, off.X, off.Y, nullptr);
      IntersectClipRect(dc, 0, 0, client.Width(), client.Height());
    }
    if (flags & PRF_ERASEBKGND) SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessage(hwnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
    RestoreDC(dc, saved);
  }
  PrintChildAndOwnedWindows(hwnd, dc, flags);
  return 0;
}

LRESULT DefPrintClient(HWND hwnd, HDC dc) {
  if (!IsWindow(hwnd) || !dc) return 0;
  const TPoint off = ClientOffset(hwnd);
  TRect client;
  GetClientRect(hwnd, &client);
  OffsetRect(client, off.X, off.Y);
  CopyImage(hwnd, dc, client, off.X, off.Y);
  return 0;
}
