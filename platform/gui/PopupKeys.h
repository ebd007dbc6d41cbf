#pragma once
// How a popup takes the keyboard. Popups (completion lists, hints, menus of
// our own) never take activation: the window that has the focus keeps it,
// so it keeps its caret and keeps looking focused. A popup that needs keys
// takes them from that window while it is open: every keyboard message the
// window would get (WM_KEYFIRST..WM_KEYLAST) goes to the popup's window
// procedure instead. Characters already queued for the window when the
// popup took its keys (the character of the keystroke that opened it)
// still reach the window.
//
// The popup is told when it should close because the user went elsewhere:
// the window lost the focus to another window, a mouse button was pressed in
// it, or it is being destroyed. It then gets CM_POPUPCLOSE (Messages.h;
// wParam: the message that caused it); by then the keys are already given
// back.

#include "platform/gui/Messages.h"
#include "platform/gui/Windows.h"

// Routes the keys of Source to Popup; a popup takes the keys of one window
// at a time (taking them again moves them). False when a window is invalid.
bool PopupTakeKeys(HWND Popup, HWND Source);
// Gives the keys back; nothing when the popup holds none.
void PopupReleaseKeys(HWND Popup);
// The window whose keys a popup holds; null when none.
HWND PopupKeysSource(HWND Popup);
// The popup holding a window's keys; null when none.
HWND PopupTakingKeys(HWND Source);
