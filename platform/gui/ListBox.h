#pragma once
// The list box window: a column of text items with single, multiple or
// extended selection, kept sorted on request, driven by the LB_* messages
// and telling its parent about the user's choices with WM_COMMAND
// notifications (LBN_*). The window class "LISTBOX" has this procedure; a
// control that subclasses a list box passes what it leaves to
// ListBoxWindowProc. Names and numbers are the Windows ones.

#include "platform/gui/WinMenus.h"
#include "platform/gui/Windows.h"

// List box styles (the low word of the window style).
enum : DWORD {
  LBS_NOTIFY = 0x0001, LBS_SORT = 0x0002, LBS_NOREDRAW = 0x0004, LBS_MULTIPLESEL = 0x0008,
  LBS_OWNERDRAWFIXED = 0x0010, LBS_OWNERDRAWVARIABLE = 0x0020, LBS_HASSTRINGS = 0x0040,
  LBS_USETABSTOPS = 0x0080, LBS_NOINTEGRALHEIGHT = 0x0100, LBS_WANTKEYBOARDINPUT = 0x0400,
  LBS_EXTENDEDSEL = 0x0800, LBS_DISABLENOSCROLL = 0x1000,
};

enum : UINT {
  LB_ADDSTRING = 0x0180, LB_INSERTSTRING = 0x0181, LB_DELETESTRING = 0x0182, LB_RESETCONTENT = 0x0184,
  LB_SETSEL = 0x0185, LB_SETCURSEL = 0x0186, LB_GETSEL = 0x0187, LB_GETCURSEL = 0x0188,
  LB_GETTEXT = 0x0189, LB_GETTEXTLEN = 0x018A, LB_GETCOUNT = 0x018B, LB_SELECTSTRING = 0x018C,
  LB_GETTOPINDEX = 0x018E, LB_FINDSTRING = 0x018F, LB_GETSELCOUNT = 0x0190, LB_GETSELITEMS = 0x0191,
  LB_SETTOPINDEX = 0x0197, LB_GETITEMRECT = 0x0198, LB_GETITEMDATA = 0x0199, LB_SETITEMDATA = 0x019A,
  LB_SELITEMRANGE = 0x019B, LB_SETANCHORINDEX = 0x019C, LB_GETANCHORINDEX = 0x019D,
  LB_SETCARETINDEX = 0x019E, LB_GETCARETINDEX = 0x019F, LB_SETITEMHEIGHT = 0x01A0,
  LB_GETITEMHEIGHT = 0x01A1, LB_FINDSTRINGEXACT = 0x01A2, LB_ITEMFROMPOINT = 0x01A9,
};

// Answers of the LB_ messages.
constexpr LRESULT LB_OKAY = 0, LB_ERR = -1, LB_ERRSPACE = -2;

// Notifications in the high word of WM_COMMAND's wParam (LBN_SELCHANGE
// and LBN_DBLCLK only with LBS_NOTIFY).
enum : Word { LBN_SELCHANGE = 1, LBN_DBLCLK = 2, LBN_SELCANCEL = 3, LBN_SETFOCUS = 4, LBN_KILLFOCUS = 5 };

// The colour question a list box asks its parent before painting.
enum : UINT { WM_CTLCOLORLISTBOX = 0x0134 };

// Owner drawing (LBS_OWNERDRAWFIXED, LBS_OWNERDRAWVARIABLE): the box sends
// its parent WM_MEASUREITEM for each new item (a variable box; a fixed box
// once, for item -1 ... answered by LB_SETITEMHEIGHT as well), WM_DRAWITEM
// for each item it paints, and WM_DELETEITEM for each item with non-zero
// data that goes. The class library reflects them to the control as
// CN_DRAWITEM, CN_MEASUREITEM and CN_DELETEITEM.
enum : UINT { ODT_LISTBOX = 2, ODT_COMBOBOX = 3 };
enum : UINT { WM_DELETEITEM = 0x002D };
struct DELETEITEMSTRUCT {
  UINT CtlType = ODT_LISTBOX;
  UINT CtlID = 0;
  UINT itemID = 0;
  HWND hwndItem = nullptr;
  UINT_PTR itemData = 0;
};

// The list box's own procedure (what the class "LISTBOX" runs).
LRESULT ListBoxWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// The window a list box tells of its items and choices: its parent, or
// (a combo box's dropped list, whose parent is the desktop) another.
void SetListBoxNotifyWindow(HWND list, HWND target);
// Registers the class "LISTBOX" once; CreateWindow with it makes a list box.
void RegisterListBoxClass();
