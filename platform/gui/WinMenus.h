#pragma once
// Menus of the window system: menu handles holding items (strings,
// separators, submenus, owner-drawn items with their states), the menu bar
// of a top-level window and one modal menu loop serving the bar, its
// drop-downs and popup menus. Drop-downs are popup windows of class
// "#32768" that never take the activation; the loop sends the menu
// messages (WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUCHAR, WM_MEASUREITEM,
// WM_DRAWITEM) to the owner window. Names and numbers are the Windows ones.

#include "platform/gui/Windows.h"

enum : UINT {
  WM_DRAWITEM = 0x002B, WM_MEASUREITEM = 0x002C, WM_INITMENU = 0x0116, WM_MENUCHAR = 0x0120,
  WM_UNINITMENUPOPUP = 0x0125, WM_ENTERMENULOOP = 0x0211, WM_EXITMENULOOP = 0x0212,
};

enum : UINT {
  MF_STRING = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000, MF_BYCOMMAND = 0x0000,
  MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_CHECKED = 0x0008, MF_POPUP = 0x0010,
  MF_HILITE = 0x0080, MF_OWNERDRAW = 0x0100, MFT_RADIOCHECK = 0x0200, MF_BYPOSITION = 0x0400,
  MF_SEPARATOR = 0x0800, MF_DEFAULT = 0x1000, MF_SYSMENU = 0x2000, MF_MOUSESELECT = 0x8000,
};
constexpr UINT MFS_GRAYED = MF_GRAYED | MF_DISABLED;

enum : UINT {
  TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002, TPM_LEFTALIGN = 0x0000,
  TPM_CENTERALIGN = 0x0004, TPM_RIGHTALIGN = 0x0008, TPM_TOPALIGN = 0x0000,
  TPM_VCENTERALIGN = 0x0010, TPM_BOTTOMALIGN = 0x0020, TPM_NONOTIFY = 0x0080,
  TPM_RETURNCMD = 0x0100,
};

// WM_MENUCHAR answers (high word).
enum : UINT { MNC_IGNORE = 0, MNC_CLOSE = 1, MNC_EXECUTE = 2, MNC_SELECT = 3 };

// Owner drawing.
enum : UINT { ODT_MENU = 1 };
enum : UINT { ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4 };
enum : UINT {
  ODS_SELECTED = 0x0001, ODS_GRAYED = 0x0002, ODS_DISABLED = 0x0004, ODS_CHECKED = 0x0008,
  ODS_FOCUS = 0x0010, ODS_DEFAULT = 0x0020, ODS_HOTLIGHT = 0x0040, ODS_INACTIVE = 0x0080,
  ODS_NOACCEL = 0x0100,
};
struct MEASUREITEMSTRUCT {
  UINT CtlType = ODT_MENU;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemWidth = 0;
  UINT itemHeight = 0;
  UINT_PTR itemData = 0;
};
struct DRAWITEMSTRUCT {
  UINT CtlType = ODT_MENU;
  UINT CtlID = 0;
  UINT itemID = 0;
  UINT itemAction = ODA_DRAWENTIRE;
  UINT itemState = 0;
  HMENU hMenu = nullptr;  // the menu of the item (ODT_MENU)
  HWND hwndItem = nullptr;  // the control of the item (other kinds)
  HDC hDC = nullptr;
  TRect rcItem;
  UINT_PTR itemData = 0;
};

// A menu bar (CreateMenu) or a drop-down / popup menu (CreatePopupMenu).
HMENU CreateMenu();
HMENU CreatePopupMenu();
// Frees the menu and its submenus; a menu shown by the loop is closed.
bool DestroyMenu(HMENU menu);
bool IsMenu(HMENU menu);

// Items. With MF_POPUP, idOrPopup is the submenu (which the item then
// owns); a string item's text may hold "&" before its access letter ("&&"
// is a literal "&") and a tab before its shortcut text. data is the item's
// data, handed back in the owner-drawing messages. Position: MF_BYPOSITION
// (-1 or past the end appends) or MF_BYCOMMAND.
bool AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, const AnsiString& text, UINT_PTR data = 0);
bool InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const AnsiString& text,
                UINT_PTR data = 0);
bool ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, const AnsiString& text,
                UINT_PTR data = 0);
// DeleteMenu frees the item's submenu; RemoveMenu leaves it to the caller.
bool DeleteMenu(HMENU menu, UINT position, UINT flags);
bool RemoveMenu(HMENU menu, UINT position, UINT flags);
int GetMenuItemCount(HMENU menu);  // -1 for no menu
UINT GetMenuItemID(HMENU menu, int pos);  // 0xFFFFFFFF for a submenu or no item
HMENU GetSubMenu(HMENU menu, int pos);
// The item's MF_ flags (MF_HILITE while selected in the loop); a submenu
// item has its submenu's item count in the high byte. 0xFFFFFFFF: no item.
UINT GetMenuState(HMENU menu, UINT id, UINT flags);
AnsiString GetMenuString(HMENU menu, UINT id, UINT flags);
// Answers the previous state (MF_CHECKED / MF_UNCHECKED, MF_GRAYED ...),
// 0xFFFFFFFF without the item.
DWORD CheckMenuItem(HMENU menu, UINT id, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT id, UINT flags);

// Shows a popup menu at a screen point (aligned by the TPM_ flags, kept in
// the work area) and runs the loop until it closes. With TPM_RETURNCMD the
// chosen command is answered (0: none); otherwise WM_COMMAND is posted to
// the owner and the answer is whether an item was chosen. A menu loop
// already running answers 0.
UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const TRect* rect);
// Closes the menu the loop shows.
bool EndMenu();

// The menu bar of a top-level window, in its non-client area under the
// caption. SetMenu does not free the previous bar.
bool SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
// Measures and paints the bar again after its items changed.
bool DrawMenuBar(HWND hwnd);
// The rectangle of a bar or popup item on the screen (while shown).
bool GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, TRect* rect);
