#pragma once
// The class library's own messages (CM_*), which controls send each other
// beside the window messages of Windows.h. Their numbers follow the class
// library's base; the layer's own additions stand well above its range.

#include "platform/gui/Windows.h"

enum : UINT {
  CM_BASE = 0xB000,
  CM_ACTIVATE = CM_BASE + 0,
  CM_DEACTIVATE = CM_BASE + 1,
  CM_CANCELMODE = CM_BASE + 4,
  CM_DIALOGKEY = CM_BASE + 5,
  CM_DIALOGCHAR = CM_BASE + 6,
  CM_FOCUSCHANGED = CM_BASE + 7,
  CM_PARENTFONTCHANGED = CM_BASE + 8,
  CM_PARENTCOLORCHANGED = CM_BASE + 9,
  CM_BIDIMODECHANGED = CM_BASE + 60,
  CM_PARENTBIDIMODECHANGED = CM_BASE + 61,
  CM_HITTEST = CM_BASE + 10,
  CM_VISIBLECHANGED = CM_BASE + 11,
  CM_ENABLEDCHANGED = CM_BASE + 12,
  CM_COLORCHANGED = CM_BASE + 13,
  CM_FONTCHANGED = CM_BASE + 14,
  CM_CURSORCHANGED = CM_BASE + 15,
  CM_TEXTCHANGED = CM_BASE + 18,
  CM_MOUSEENTER = CM_BASE + 19,
  CM_MOUSELEAVE = CM_BASE + 20,
  CM_APPKEYDOWN = CM_BASE + 22,
  CM_APPSYSCOMMAND = CM_BASE + 23,
  CM_BUTTONPRESSED = CM_BASE + 24,
  CM_SHOWINGCHANGED = CM_BASE + 25,
  CM_ENTER = CM_BASE + 26,
  CM_EXIT = CM_BASE + 27,
  CM_RELEASE = CM_BASE + 33,
  CM_SHOWHINTCHANGED = CM_BASE + 34,
  CM_SYSCOLORCHANGE = CM_BASE + 36,
  CM_WININICHANGE = CM_BASE + 37,
  CM_WANTSPECIALKEY = CM_BASE + 42,
  CM_HINTSHOW = CM_BASE + 48,
  CM_RECREATEWND = CM_BASE + 51,
  CM_INVALIDATE = CM_BASE + 52,
  CM_MOUSEWHEEL = CM_BASE + 67,

  // Notifications a parent hands back to the child control they concern:
  // CN_BASE + the window message (WM_COMMAND arrives as CN_COMMAND, an
  // edit's colour question as CN_CTLCOLOREDIT or CN_CTLCOLORSTATIC).
  CN_BASE = 0xBC00,
  CN_COMMAND = CN_BASE + WM_COMMAND,
  CN_CTLCOLOREDIT = CN_BASE + WM_CTLCOLOREDIT,
  CN_CTLCOLORSTATIC = CN_BASE + WM_CTLCOLORSTATIC,
  CN_CTLCOLORLISTBOX = CN_BASE + 0x0134,
  // A control's owner-drawn items (WM_DRAWITEM, WM_MEASUREITEM, WM_DELETEITEM).
  CN_DRAWITEM = CN_BASE + 0x002B,
  CN_MEASUREITEM = CN_BASE + 0x002C,
  CN_DELETEITEM = CN_BASE + 0x002D,
  // A common control's WM_NOTIFY (lParam: its NMHDR).
  CN_NOTIFY = CN_BASE + 0x004E,

  // The layer's own: a popup that holds a window's keys should close
  // (platform/gui/PopupKeys.h).
  CM_POPUPCLOSE = CM_BASE + 0x0F00,
};
