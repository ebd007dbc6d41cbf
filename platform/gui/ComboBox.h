#pragma once
// The combo box window: a selection field (an edit window, or a field the
// box paints itself) with a button, and a list of items below it that is
// either always shown (simple) or dropped down in a popup that never takes
// the activation or the focus. Driven by the CB_* messages; it tells its
// parent about the user's doings with WM_COMMAND notifications (CBN_*) in
// the order Windows sends them. The window class "COMBOBOX" has this
// procedure; a control that subclasses a combo box passes what it leaves to
// ComboBoxWindowProc. Names and numbers are the Windows ones.

#include "platform/gui/ListBox.h"
#include "platform/gui/Windows.h"

// Combo box styles (the low word of the window style).
enum : DWORD {
  CBS_SIMPLE = 0x0001, CBS_DROPDOWN = 0x0002, CBS_DROPDOWNLIST = 0x0003, CBS_OWNERDRAWFIXED = 0x0010,
  CBS_OWNERDRAWVARIABLE = 0x0020, CBS_AUTOHSCROLL = 0x0040, CBS_OEMCONVERT = 0x0080, CBS_SORT = 0x0100,
  CBS_HASSTRINGS = 0x0200, CBS_NOINTEGRALHEIGHT = 0x0400, CBS_DISABLENOSCROLL = 0x0800,
  CBS_UPPERCASE = 0x2000, CBS_LOWERCASE = 0x4000,
};

enum : UINT {
  CB_GETEDITSEL = 0x0140, CB_LIMITTEXT = 0x0141, CB_SETEDITSEL = 0x0142, CB_ADDSTRING = 0x0143,
  CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147, CB_GETLBTEXT = 0x0148,
  CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A, CB_RESETCONTENT = 0x014B, CB_FINDSTRING = 0x014C,
  CB_SELECTSTRING = 0x014D, CB_SETCURSEL = 0x014E, CB_SHOWDROPDOWN = 0x014F, CB_GETITEMDATA = 0x0150,
  CB_SETITEMDATA = 0x0151, CB_GETDROPPEDCONTROLRECT = 0x0152, CB_SETITEMHEIGHT = 0x0153,
  CB_GETITEMHEIGHT = 0x0154, CB_GETDROPPEDSTATE = 0x0157, CB_FINDSTRINGEXACT = 0x0158,
  CB_GETTOPINDEX = 0x015B, CB_SETTOPINDEX = 0x015C, CB_GETDROPPEDWIDTH = 0x015F,
  CB_SETDROPPEDWIDTH = 0x0160, CB_GETCOMBOBOXINFO = 0x0164,
  // The most items the dropped list shows before it scrolls.
  CB_SETMINVISIBLE = 0x1701, CB_GETMINVISIBLE = 0x1702,
};

constexpr LRESULT CB_OKAY = 0, CB_ERR = -1, CB_ERRSPACE = -2;

// Notifications in the high word of WM_COMMAND's wParam.
enum : Word {
  CBN_SELCHANGE = 1, CBN_DBLCLK = 2, CBN_SETFOCUS = 3, CBN_KILLFOCUS = 4, CBN_EDITCHANGE = 5,
  CBN_EDITUPDATE = 6, CBN_DROPDOWN = 7, CBN_CLOSEUP = 8, CBN_SELENDOK = 9, CBN_SELENDCANCEL = 10,
};

// The item state of the selection field an owner-drawn combo box draws.
enum : UINT { ODS_COMBOBOXEDIT = 0x1000 };

// The parts of a combo box (CB_GETCOMBOBOXINFO), in its client coordinates.
struct COMBOBOXINFO {
  TRect rcItem;     // the selection field
  TRect rcButton;   // the drop-down button (empty for a simple box)
  DWORD stateButton = 0;
  HWND hwndCombo = nullptr;
  HWND hwndItem = nullptr;  // the edit (null for a drop-down list)
  HWND hwndList = nullptr;
};

// The combo box's own procedure (what the class "COMBOBOX" runs).
LRESULT ComboBoxWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Registers the class "COMBOBOX" once; CreateWindow with it makes a combo box.
void RegisterComboBoxClass();
