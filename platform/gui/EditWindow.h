#pragma once
// The edit window: single- and multi-line text entry in 1251 text, driven
// by the EM_* messages and the clipboard and undo messages, telling its
// parent about changes with WM_COMMAND notifications (EN_*). It draws only
// in the client rectangle its non-client calculation leaves, so a border
// (WS_BORDER, WS_EX_CLIENTEDGE) or a frame a subclass paints stays apart.
// The window class "EDIT" has this procedure; a control that subclasses an
// edit passes what it leaves to EditWindowProc.

#include "platform/gui/Windows.h"

// Edit styles (the low word of the window style).
enum : DWORD {
  ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004,
  ES_UPPERCASE = 0x0008, ES_LOWERCASE = 0x0010, ES_PASSWORD = 0x0020, ES_AUTOVSCROLL = 0x0040,
  ES_AUTOHSCROLL = 0x0080, ES_NOHIDESEL = 0x0100, ES_READONLY = 0x0800, ES_WANTRETURN = 0x1000,
  ES_NUMBER = 0x2000,
};

enum : UINT {
  EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_SCROLL = 0x00B5,
  EM_LINESCROLL = 0x00B6, EM_SCROLLCARET = 0x00B7, EM_GETMODIFY = 0x00B8, EM_SETMODIFY = 0x00B9,
  EM_GETLINECOUNT = 0x00BA, EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2,
  EM_GETLINE = 0x00C4, EM_LIMITTEXT = 0x00C5, EM_SETLIMITTEXT = 0x00C5, EM_CANUNDO = 0x00C6,
  EM_UNDO = 0x00C7, EM_LINEFROMCHAR = 0x00C9, EM_SETPASSWORDCHAR = 0x00CC,
  EM_EMPTYUNDOBUFFER = 0x00CD, EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF,
  EM_GETPASSWORDCHAR = 0x00D2, EM_SETMARGINS = 0x00D3, EM_GETMARGINS = 0x00D4,
  EM_GETLIMITTEXT = 0x00D5, EM_POSFROMCHAR = 0x00D6, EM_CHARFROMPOS = 0x00D7,
};

// Notifications in the high word of WM_COMMAND's wParam.
enum : Word {
  EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
  EN_MAXTEXT = 0x0501, EN_HSCROLL = 0x0601, EN_VSCROLL = 0x0602,
};

// EM_SETMARGINS flags.
enum : WPARAM { EC_LEFTMARGIN = 0x0001, EC_RIGHTMARGIN = 0x0002, EC_USEFONTINFO = 0xFFFF };

// The edit's own procedure (what the class "EDIT" runs).
LRESULT EditWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Registers the class "EDIT" once; CreateWindow with it makes an edit.
void RegisterEditClass();

// An edit that holds names (set per window; off by default) keeps a
// character 1251 cannot hold, typed, committed by an input method or pasted,
// as its name escape (Cp1251.h) instead of "?": it shows the character, and
// the escape's bytes are one character to the caret, the selection, the
// keys that delete and the clipboard. WM_GETTEXT gives the escaped bytes.
// A character of U+10FF00-U+10FFFF (where the escapes keep a name's raw
// bytes) is kept as the raw bytes of its UTF-8, as a name with those bytes
// reads.
void SetEditHoldsNames(HWND hwnd, bool on);
bool EditHoldsNames(HWND hwnd);
// An edit's text in Unicode and back: an escape of an edit that holds names
// is its character (the four raw bytes of such a character's UTF-8 the
// character); any other edit converts as AnsiToWide and WideToAnsi.
WideString EditWideText(HWND hwnd);
void SetEditWideText(HWND hwnd, const WideString& text);
