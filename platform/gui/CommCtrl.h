#pragma once
// The common controls' windows: the tree view ("SysTreeView32"), the list
// view ("SysListView32") and the header ("SysHeader32"), driven by their
// messages and telling their parent about the user's actions with
// WM_NOTIFY, whose lParam points at an NMHDR (or a structure that starts
// with one). A non-zero answer to the notifications that ask refuses the
// change. Names, numbers and structures are the Windows ones.

#include <cstdint>

#include "platform/gui/Windows.h"

struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

enum : UINT { WM_NOTIFY = 0x004E };

struct NMHDR {
  HWND hwndFrom = nullptr;
  UINT_PTR idFrom = 0;
  int code = 0;
};

// Notifications every common control sends.
enum : int {
  NM_CLICK = -2, NM_DBLCLK = -3, NM_RETURN = -4, NM_RCLICK = -5, NM_RDBLCLK = -6,
  NM_SETFOCUS = -7, NM_KILLFOCUS = -8,
};

// Text and image answered by the parent at paint time (TVN_GETDISPINFO,
// LVN_GETDISPINFO).
inline char* const LPSTR_TEXTCALLBACK = reinterpret_cast<char*>(static_cast<std::intptr_t>(-1));
constexpr int I_IMAGECALLBACK = -1;
constexpr int I_CHILDRENCALLBACK = -1;

// The version of the common controls (4.70 = 0x40046, 6.0 = 0x60000).
DWORD GetComCtlVersion();

// ---------------------------------------------------------------------------
// Tree view

struct TREEITEM_;
using HTREEITEM = TREEITEM_*;
inline HTREEITEM const TVI_ROOT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x10000));
inline HTREEITEM const TVI_FIRST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFF));
inline HTREEITEM const TVI_LAST = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFE));
inline HTREEITEM const TVI_SORT = reinterpret_cast<HTREEITEM>(static_cast<std::intptr_t>(-0x0FFFD));

enum : DWORD {
  TVS_HASBUTTONS = 0x0001, TVS_HASLINES = 0x0002, TVS_LINESATROOT = 0x0004, TVS_EDITLABELS = 0x0008,
  TVS_DISABLEDRAGDROP = 0x0010, TVS_SHOWSELALWAYS = 0x0020, TVS_NOTOOLTIPS = 0x0080,
  TVS_CHECKBOXES = 0x0100, TVS_TRACKSELECT = 0x0200, TVS_SINGLEEXPAND = 0x0400,
  TVS_FULLROWSELECT = 0x1000,
};

enum : UINT {
  TVIF_TEXT = 0x0001, TVIF_IMAGE = 0x0002, TVIF_PARAM = 0x0004, TVIF_STATE = 0x0008,
  TVIF_HANDLE = 0x0010, TVIF_SELECTEDIMAGE = 0x0020, TVIF_CHILDREN = 0x0040,
  // The answer to TVN_GETDISPINFO is kept, not asked again.
  TVIF_DI_SETITEM = 0x1000,
};

enum : UINT {
  TVIS_SELECTED = 0x0002, TVIS_CUT = 0x0004, TVIS_DROPHILITED = 0x0008, TVIS_BOLD = 0x0010,
  TVIS_EXPANDED = 0x0020, TVIS_EXPANDEDONCE = 0x0040, TVIS_OVERLAYMASK = 0x0F00,
  TVIS_STATEIMAGEMASK = 0xF000,
};
constexpr UINT INDEXTOOVERLAYSTATE(int i) { return static_cast<UINT>(i) << 8; }

struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  int iSelectedImage = 0;
  int cChildren = 0;
  LPARAM lParam = 0;
};

struct TVINSERTSTRUCT {
  HTREEITEM hParent = nullptr;
  HTREEITEM hInsertAfter = nullptr;
  TVITEM item;
};

enum : UINT {
  TVM_FIRST = 0x1100,
  TVM_INSERTITEM = TVM_FIRST + 0, TVM_DELETEITEM = TVM_FIRST + 1, TVM_EXPAND = TVM_FIRST + 2,
  TVM_GETITEMRECT = TVM_FIRST + 4, TVM_GETCOUNT = TVM_FIRST + 5, TVM_GETINDENT = TVM_FIRST + 6,
  TVM_SETINDENT = TVM_FIRST + 7, TVM_GETIMAGELIST = TVM_FIRST + 8, TVM_SETIMAGELIST = TVM_FIRST + 9,
  TVM_GETNEXTITEM = TVM_FIRST + 10, TVM_SELECTITEM = TVM_FIRST + 11, TVM_GETITEM = TVM_FIRST + 12,
  TVM_SETITEM = TVM_FIRST + 13, TVM_EDITLABEL = TVM_FIRST + 14, TVM_GETEDITCONTROL = TVM_FIRST + 15,
  TVM_GETVISIBLECOUNT = TVM_FIRST + 16, TVM_HITTEST = TVM_FIRST + 17, TVM_SORTCHILDREN = TVM_FIRST + 19,
  TVM_ENSUREVISIBLE = TVM_FIRST + 20, TVM_SORTCHILDRENCB = TVM_FIRST + 21,
  TVM_ENDEDITLABELNOW = TVM_FIRST + 22, TVM_SETITEMHEIGHT = TVM_FIRST + 27,
  TVM_GETITEMHEIGHT = TVM_FIRST + 28, TVM_SETBKCOLOR = TVM_FIRST + 29,
  TVM_SETTEXTCOLOR = TVM_FIRST + 30, TVM_GETBKCOLOR = TVM_FIRST + 31,
  TVM_GETTEXTCOLOR = TVM_FIRST + 32, TVM_GETITEMSTATE = TVM_FIRST + 39,
};

// TVM_SETIMAGELIST / TVM_GETIMAGELIST.
enum : WPARAM { TVSIL_NORMAL = 0, TVSIL_STATE = 2 };

// TVM_GETNEXTITEM, TVM_SELECTITEM.
enum : WPARAM {
  TVGN_ROOT = 0x0, TVGN_NEXT = 0x1, TVGN_PREVIOUS = 0x2, TVGN_PARENT = 0x3, TVGN_CHILD = 0x4,
  TVGN_FIRSTVISIBLE = 0x5, TVGN_NEXTVISIBLE = 0x6, TVGN_PREVIOUSVISIBLE = 0x7,
  TVGN_DROPHILITE = 0x8, TVGN_CARET = 0x9, TVGN_LASTVISIBLE = 0xA,
};

// TVM_EXPAND and the action of TVN_ITEMEXPANDING / TVN_ITEMEXPANDED.
enum : UINT { TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3, TVE_COLLAPSERESET = 0x8000 };

// The cause of a selection change (action of TVN_SELCHANGING / TVN_SELCHANGED).
enum : UINT { TVC_UNKNOWN = 0x0, TVC_BYMOUSE = 0x1, TVC_BYKEYBOARD = 0x2 };

struct TVHITTESTINFO {
  TPoint pt;
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};
enum : UINT {
  TVHT_NOWHERE = 0x0001, TVHT_ONITEMICON = 0x0002, TVHT_ONITEMLABEL = 0x0004,
  TVHT_ONITEM = 0x0046, TVHT_ONITEMINDENT = 0x0008, TVHT_ONITEMBUTTON = 0x0010,
  TVHT_ONITEMRIGHT = 0x0020, TVHT_ONITEMSTATEICON = 0x0040, TVHT_ABOVE = 0x0100,
  TVHT_BELOW = 0x0200, TVHT_TORIGHT = 0x0400, TVHT_TOLEFT = 0x0800,
};

// TVM_SORTCHILDRENCB: the compare gets the items' lParams and lParamSort.
using PFNTVCOMPARE = int (*)(LPARAM a, LPARAM b, LPARAM lParamSort);
struct TVSORTCB {
  HTREEITEM hParent = nullptr;
  PFNTVCOMPARE lpfnCompare = nullptr;
  LPARAM lParam = 0;
};

enum : int {
  TVN_FIRST = -400,
  TVN_SELCHANGING = TVN_FIRST - 1, TVN_SELCHANGED = TVN_FIRST - 2, TVN_GETDISPINFO = TVN_FIRST - 3,
  TVN_SETDISPINFO = TVN_FIRST - 4, TVN_ITEMEXPANDING = TVN_FIRST - 5, TVN_ITEMEXPANDED = TVN_FIRST - 6,
  TVN_BEGINDRAG = TVN_FIRST - 7, TVN_BEGINRDRAG = TVN_FIRST - 8, TVN_DELETEITEM = TVN_FIRST - 9,
  TVN_BEGINLABELEDIT = TVN_FIRST - 10, TVN_ENDLABELEDIT = TVN_FIRST - 11, TVN_KEYDOWN = TVN_FIRST - 12,
};

struct NMTREEVIEW {
  NMHDR hdr;
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
  TPoint ptDrag;
};
struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;
};
struct NMTVKEYDOWN {
  NMHDR hdr;
  Word wVKey = 0;
  UINT flags = 0;
};

// The tree view's own procedure (what the class "SysTreeView32" runs).
LRESULT TreeViewWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
void RegisterTreeViewClass();
inline constexpr const char* WC_TREEVIEW = "SysTreeView32";
