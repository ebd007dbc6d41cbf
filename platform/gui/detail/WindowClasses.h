#pragma once
// Private to platform/gui: what the layer's own window classes (edit, list
// box, combo box) share.

#include "platform/core/ScopeGuard.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Windows.h"

// The height of a font's characters (the default GUI font for null).
int FontHeight(HFONT font);

// Whether a window class still keeps state under a window's handle (for the
// test support: a window gone leaves none behind).
bool TreeViewStateKept(HWND h);
bool ListViewStateKept(HWND h);
bool HeaderStateKept(HWND h);
bool EditStateKept(HWND h);
bool ComboBoxStateKept(HWND h);
bool ListBoxStateKept(HWND h);

// Answers WM_PAINT. A context in wParam (a print or a parent painting its
// child) is painted into; otherwise the window's update region, between
// BeginPaint and EndPaint, which ends however the painting ends.
template <class Paint>
LRESULT PaintMessage(HWND h, WPARAM w, Paint&& paint) {
  if (w) {
    paint(reinterpret_cast<HDC>(w));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (!dc) return 0;
  ScopeGuard end([&] { EndPaint(h, &ps); });
  paint(dc);
  return 0;
}
