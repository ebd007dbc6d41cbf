/*
 * Declares the message numbers, style and state bits, notification codes and structures through
 * which a program talks to three controls, plus a window procedure and a registration function for
 * each. A caller registers a class, creates a window by its class name, then sends messages whose
 * structures carry a mask naming the fields that count. News travels back to the parent as a
 * notification structure that begins with the common header, so the code in it is read first and
 * decides which larger structure to cast to. Message numbers go up from a separate base per
 * control and notification codes go down from one, which keeps the ranges apart.
 */
#pragma once
// The common controls' windows: the tree view ("SysTreeView32"), the list
// view ("SysListView32") and the header ("SysHeader32"), driven by their
// messages and telling their parent about the user's actions with
// WM_NOTIFY, whose lParam points at an NMHDR (or a structure that starts
// with one). A non-zero answer to the notifications that ask refuses the
// change. Names, numbers and structures are the Windows ones.

#include <cstdint>

#include "platform/gui/Windows.h"

// Only declared here, so the handle can be passed around and compared but not dereferenced through
// this header.
struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

enum : UINT { WM_NOTIFY = 0x004E };

// Has to stay the first member of the larger notification structures, because the receiver casts
// the same pointer first to this type and then, by code, to the full one. The code is signed: the
// general ones run from -2 to -8, the list view's start at -100, the header's at -300 and the tree
// view's at -400.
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
// Both markers are -1, and the text marker above is the same value as a pointer. Test for them
// before using a field as an image index, a child count or a string; the text marker in particular
// must not be dereferenced.
constexpr int I_IMAGECALLBACK = -1;
constexpr int I_CHILDRENCALLBACK = -1;

// The version of the common controls (4.70 = 0x40046, 6.0 = 0x60000).
DWORD GetComCtlVersion();

// ---------------------------------------------------------------------------
// Tree view

struct TREEITEM_;
using HTREEITEM = TREEITEM_*;
// These are reserved values, not items: compare a handle with them before following it. The cast
// through intptr_t sign-extends, so the value fills the pointer at either width; in 32 bits
// TVI_ROOT is 0xFFFF0000 and TVI_FIRST 0xFFFF0001. TVI_ROOT stands in for a parent, the other
// three for the item to insert after.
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

// Three things share this word: single flags in the low byte, an overlay index in bits 8 to 11 and
// a state image index in bits 12 to 15. The two indexes are numbers, so mask and shift them rather
// than testing single bits.
enum : UINT {
  TVIS_SELECTED = 0x0002, TVIS_CUT = 0x0004, TVIS_DROPHILITED = 0x0008, TVIS_BOLD = 0x0010,
  TVIS_EXPANDED = 0x0020, TVIS_EXPANDEDONCE = 0x0040, TVIS_OVERLAYMASK = 0x0F00,
  TVIS_STATEIMAGEMASK = 0xF000,
};
// The index is not masked, so it must lie between 0 and 15. For example 2 gives 0x0200, inside
// TVIS_OVERLAYMASK, while 16 would give 0x1000 and land in the state image bits.
constexpr UINT INDEXTOOVERLAYSTATE(int i) { return static_cast<UINT>(i) << 8; }

// Serves both for reading and for writing. The mask starts at 0, which selects no field, so set a
// TVIF_ bit for each field that is meant; stateMask does the same for the single bits of state.
struct TVITEM {
  UINT mask = 0;
  HTREEITEM hItem = nullptr;
  UINT state = 0;
  UINT stateMask = 0;
  // Not const because it is the source text when setting and the caller's buffer when getting; in
  // the second case cchTextMax gives the buffer's size in characters.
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
  // The bases leave room between the controls: the list view's messages here run from 0x1000 to
  // 0x10B3, the tree view's from 0x1100 to 0x1127 and the header's from 0x1200 to 0x1207. A new
  // number has to stay below the next base.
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
  // These are consecutive numbers, not flags, so compare them whole: TVGN_PARENT (3) has the bits
  // of both TVGN_NEXT and TVGN_PREVIOUS. TVGN_CARET means the selected item.
  TVGN_ROOT = 0x0, TVGN_NEXT = 0x1, TVGN_PREVIOUS = 0x2, TVGN_PARENT = 0x3, TVGN_CHILD = 0x4,
  TVGN_FIRSTVISIBLE = 0x5, TVGN_NEXTVISIBLE = 0x6, TVGN_PREVIOUSVISIBLE = 0x7,
  TVGN_DROPHILITE = 0x8, TVGN_CARET = 0x9, TVGN_LASTVISIBLE = 0xA,
};

// TVM_EXPAND and the action of TVN_ITEMEXPANDING / TVN_ITEMEXPANDED.
enum : UINT { TVE_COLLAPSE = 0x1, TVE_EXPAND = 0x2, TVE_TOGGLE = 0x3, TVE_COLLAPSERESET = 0x8000 };

// The cause of a selection change (action of TVN_SELCHANGING / TVN_SELCHANGED).
enum : UINT { TVC_UNKNOWN = 0x0, TVC_BYMOUSE = 0x1, TVC_BYKEYBOARD = 0x2 };

// The caller fills in pt; flags and hItem carry the answer back.
struct TVHITTESTINFO {
  TPoint pt;
  UINT flags = 0;
  HTREEITEM hItem = nullptr;
};
enum : UINT {
  TVHT_NOWHERE = 0x0001, TVHT_ONITEMICON = 0x0002, TVHT_ONITEMLABEL = 0x0004,
  // Combines icon, label and state icon (0x02 + 0x04 + 0x40), so test it with & and not with ==. A
  // hit on the indent, the button or the space to the right does not match it.
  TVHT_ONITEM = 0x0046, TVHT_ONITEMINDENT = 0x0008, TVHT_ONITEMBUTTON = 0x0010,
  TVHT_ONITEMRIGHT = 0x0020, TVHT_ONITEMSTATEICON = 0x0040, TVHT_ABOVE = 0x0100,
  TVHT_BELOW = 0x0200, TVHT_TORIGHT = 0x0400, TVHT_TOLEFT = 0x0800,
};

// TVM_SORTCHILDRENCB: the compare gets the items' lParams and lParamSort.
using PFNTVCOMPARE = int (*)(LPARAM a, LPARAM b, LPARAM lParamSort);
struct TVSORTCB {
  HTREEITEM hParent = nullptr;
  PFNTVCOMPARE lpfnCompare = nullptr;
  // Comes back as the compare's third argument, which is how a plain function pointer gets its
  // context.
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
  // Its meaning depends on hdr.code: a TVE_ value for the expanding notifications, a TVC_ value
  // for the selection ones.
  UINT action = 0;
  TVITEM itemOld;
  TVITEM itemNew;
  TPoint ptDrag;
};
// Works in both directions: item.mask says what is asked for, and the parent writes its answer
// into the same item before returning.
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
// Must run before a window of class WC_TREEVIEW is created, since creating a window of an
// unregistered class fails.
void RegisterTreeViewClass();
inline constexpr const char* WC_TREEVIEW = "SysTreeView32";

// ---------------------------------------------------------------------------
// Header

enum : UINT {
  // Width and height share one bit because both select the single field cxy.
  HDI_WIDTH = 0x0001, HDI_HEIGHT = 0x0001, HDI_TEXT = 0x0002, HDI_FORMAT = 0x0004,
  HDI_LPARAM = 0x0008, HDI_IMAGE = 0x0020, HDI_ORDER = 0x0080,
};
enum : int {
  // The low two bits hold one alignment value, so compare fmt & HDF_JUSTIFYMASK. HDF_LEFT is 0 and
  // cannot be found with a bit test. For example centred text with an upward sort mark is 0x4402,
  // and masking leaves 2, HDF_CENTER.
  HDF_LEFT = 0x0000, HDF_RIGHT = 0x0001, HDF_CENTER = 0x0002, HDF_JUSTIFYMASK = 0x0003,
  HDF_SORTDOWN = 0x0200, HDF_SORTUP = 0x0400, HDF_IMAGE = 0x0800, HDF_BITMAP = 0x2000,
  HDF_STRING = 0x4000, HDF_OWNERDRAW = 0x8000,
};
enum : DWORD { HDS_HORZ = 0x0000, HDS_BUTTONS = 0x0002, HDS_HIDDEN = 0x0008, HDS_FULLDRAG = 0x0080 };

struct HDITEM {
  UINT mask = 0;
  int cxy = 0;
  char* pszText = nullptr;
  HBITMAP hbm = nullptr;
  int cchTextMax = 0;
  int fmt = 0;
  LPARAM lParam = 0;
  int iImage = 0;
  int iOrder = 0;
};

enum : UINT {
  HDM_FIRST = 0x1200,
  HDM_GETITEMCOUNT = HDM_FIRST + 0, HDM_INSERTITEM = HDM_FIRST + 1, HDM_DELETEITEM = HDM_FIRST + 2,
  HDM_GETITEM = HDM_FIRST + 3, HDM_SETITEM = HDM_FIRST + 4, HDM_HITTEST = HDM_FIRST + 6,
  HDM_GETITEMRECT = HDM_FIRST + 7,
};

struct HDHITTESTINFO {
  TPoint pt;
  UINT flags = 0;
  // Starts at -1 because 0 is a valid index, that of the first item.
  int iItem = -1;
};
enum : UINT { HHT_NOWHERE = 0x0001, HHT_ONHEADER = 0x0002, HHT_ONDIVIDER = 0x0004 };

enum : int {
  HDN_FIRST = -300,
  // Equal to HDN_FIRST itself, -300, so a range check on header codes has to include the base. The
  // list view's LVN_ITEMCHANGING is the same with -100, whereas the tree view's codes begin one
  // below their base.
  HDN_ITEMCHANGING = HDN_FIRST - 0, HDN_ITEMCHANGED = HDN_FIRST - 1, HDN_ITEMCLICK = HDN_FIRST - 2,
  HDN_ITEMDBLCLICK = HDN_FIRST - 3, HDN_DIVIDERDBLCLICK = HDN_FIRST - 5, HDN_BEGINTRACK = HDN_FIRST - 6,
  HDN_ENDTRACK = HDN_FIRST - 7, HDN_TRACK = HDN_FIRST - 8,
};

struct NMHEADER {
  NMHDR hdr;
  int iItem = -1;
  int iButton = 0;
  // Can be null, so check it before reading the item's fields.
  HDITEM* pitem = nullptr;
};

// An owner-drawn header item comes to the header's parent as WM_DRAWITEM
// with this control type.
enum : UINT { ODT_HEADER = 100 };

LRESULT HeaderWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
void RegisterHeaderClass();
inline constexpr const char* WC_HEADER = "SysHeader32";

// ---------------------------------------------------------------------------
// List view

enum : DWORD {
  // The view type is a two-bit number, not two flags. LVS_LIST (3) contains the bit of LVS_REPORT
  // (1), so a report view is recognised by (style & LVS_TYPEMASK) == LVS_REPORT.
  LVS_ICON = 0x0000, LVS_REPORT = 0x0001, LVS_SMALLICON = 0x0002, LVS_LIST = 0x0003, LVS_TYPEMASK = 0x0003,
  LVS_SINGLESEL = 0x0004, LVS_SHOWSELALWAYS = 0x0008, LVS_SORTASCENDING = 0x0010,
  LVS_SORTDESCENDING = 0x0020, LVS_SHAREIMAGELISTS = 0x0040, LVS_NOLABELWRAP = 0x0080,
  LVS_AUTOARRANGE = 0x0100, LVS_EDITLABELS = 0x0200, LVS_NOSCROLL = 0x2000,
  LVS_OWNERDATA = 0x1000, LVS_NOCOLUMNHEADER = 0x4000, LVS_NOSORTHEADER = 0x8000,
};
// Kept apart from the window style and set with its own message; the numbers overlap with the LVS_
// ones, as LVS_EX_GRIDLINES and LVS_REPORT are both 1.
enum : DWORD {
  LVS_EX_GRIDLINES = 0x0001, LVS_EX_CHECKBOXES = 0x0004, LVS_EX_FULLROWSELECT = 0x0020,
  // The layer's own: a sub-item whose text was never set is asked for at
  // paint time (as LPSTR_TEXTCALLBACK) rather than shown empty, so a row of
  // callback texts takes one insertion and no message per sub-item.
  LVS_EX_SUBITEMCALLBACKS = 0x20000000,
};

enum : UINT {
  LVIF_TEXT = 0x0001, LVIF_IMAGE = 0x0002, LVIF_PARAM = 0x0004, LVIF_STATE = 0x0008,
  LVIF_INDENT = 0x0010, LVIF_DI_SETITEM = 0x1000,
};
// Laid out like the tree view's state word, with the state image index in bits 12 to 15. An
// unchecked box is therefore 0x1000 and a checked one 0x2000; these are values to compare after
// masking with LVIS_STATEIMAGEMASK.
enum : UINT {
  LVIS_FOCUSED = 0x0001, LVIS_SELECTED = 0x0002, LVIS_CUT = 0x0004, LVIS_DROPHILITED = 0x0008,
  LVIS_OVERLAYMASK = 0x0F00, LVIS_STATEIMAGEMASK = 0xF000,
};
// State image 1 is the unchecked box, 2 the checked one.
constexpr UINT INDEXTOSTATEIMAGEMASK(int i) { return static_cast<UINT>(i) << 12; }

// Items are addressed by position and not by handle, so an index kept by a caller goes stale when
// an earlier item is inserted or deleted. iSubItem 0 is the item itself, and higher numbers are
// its further columns.
struct LVITEM {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
};

enum : UINT { LVCF_FMT = 0x0001, LVCF_WIDTH = 0x0002, LVCF_TEXT = 0x0004, LVCF_SUBITEM = 0x0008 };
enum : int { LVCFMT_LEFT = 0x0000, LVCFMT_RIGHT = 0x0001, LVCFMT_CENTER = 0x0002, LVCFMT_JUSTIFYMASK = 0x0003 };
struct LVCOLUMN {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
};

enum : UINT {
  LVM_FIRST = 0x1000,
  LVM_GETBKCOLOR = LVM_FIRST + 0, LVM_SETBKCOLOR = LVM_FIRST + 1, LVM_GETIMAGELIST = LVM_FIRST + 2,
  LVM_SETIMAGELIST = LVM_FIRST + 3, LVM_GETITEMCOUNT = LVM_FIRST + 4, LVM_GETITEM = LVM_FIRST + 5,
  LVM_SETITEM = LVM_FIRST + 6, LVM_INSERTITEM = LVM_FIRST + 7, LVM_DELETEITEM = LVM_FIRST + 8,
  LVM_DELETEALLITEMS = LVM_FIRST + 9, LVM_GETNEXTITEM = LVM_FIRST + 12, LVM_GETITEMRECT = LVM_FIRST + 14,
  LVM_HITTEST = LVM_FIRST + 18, LVM_ENSUREVISIBLE = LVM_FIRST + 19, LVM_SCROLL = LVM_FIRST + 20,
  LVM_EDITLABEL = LVM_FIRST + 23, LVM_GETEDITCONTROL = LVM_FIRST + 24, LVM_GETCOLUMN = LVM_FIRST + 25,
  LVM_SETCOLUMN = LVM_FIRST + 26, LVM_INSERTCOLUMN = LVM_FIRST + 27, LVM_DELETECOLUMN = LVM_FIRST + 28,
  LVM_GETCOLUMNWIDTH = LVM_FIRST + 29, LVM_SETCOLUMNWIDTH = LVM_FIRST + 30, LVM_GETHEADER = LVM_FIRST + 31,
  LVM_GETTEXTCOLOR = LVM_FIRST + 35, LVM_SETTEXTCOLOR = LVM_FIRST + 36, LVM_GETTEXTBKCOLOR = LVM_FIRST + 37,
  LVM_SETTEXTBKCOLOR = LVM_FIRST + 38, LVM_GETTOPINDEX = LVM_FIRST + 39, LVM_GETCOUNTPERPAGE = LVM_FIRST + 40,
  LVM_SETITEMSTATE = LVM_FIRST + 43, LVM_GETITEMSTATE = LVM_FIRST + 44, LVM_SETITEMCOUNT = LVM_FIRST + 47,
  LVM_SORTITEMS = LVM_FIRST + 48,
  LVM_GETSELECTEDCOUNT = LVM_FIRST + 50, LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54,
  LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55, LVM_CANCELEDITLABEL = LVM_FIRST + 179,
};
enum : WPARAM { LVSIL_NORMAL = 0, LVSIL_SMALL = 1, LVSIL_STATE = 2 };
// The four state filters have the same numbers as the matching LVIS_ bits, and LVNI_BELOW lies
// outside them. LVNI_ALL is 0, meaning no filter, so it cannot be tested for with &.
enum : UINT {
  LVNI_ALL = 0x0000, LVNI_FOCUSED = 0x0001, LVNI_SELECTED = 0x0002, LVNI_CUT = 0x0004,
  LVNI_DROPHILITED = 0x0008, LVNI_BELOW = 0x0200,
};
enum : int { LVIR_BOUNDS = 0, LVIR_ICON = 1, LVIR_LABEL = 2, LVIR_SELECTBOUNDS = 3 };

struct LVHITTESTINFO {
  TPoint pt;
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};
enum : UINT {
  LVHT_NOWHERE = 0x0001, LVHT_ONITEMICON = 0x0002, LVHT_ONITEMLABEL = 0x0004,
  // LVHT_ABOVE has the same value as LVHT_ONITEMSTATEICON, 0x0008, which is part of LVHT_ONITEM
  // (0x000E). A point above the list thus also matches that mask; iItem tells the two apart, being
  // -1 when no item is hit.
  LVHT_ONITEMSTATEICON = 0x0008, LVHT_ONITEM = 0x000E, LVHT_ABOVE = 0x0008, LVHT_BELOW = 0x0010,
  LVHT_TORIGHT = 0x0020, LVHT_TOLEFT = 0x0040,
};

using PFNLVCOMPARE = int (*)(LPARAM a, LPARAM b, LPARAM lParamSort);

enum : int {
  LVN_FIRST = -100,
  LVN_ITEMCHANGING = LVN_FIRST - 0, LVN_ITEMCHANGED = LVN_FIRST - 1, LVN_INSERTITEM = LVN_FIRST - 2,
  LVN_DELETEITEM = LVN_FIRST - 3, LVN_DELETEALLITEMS = LVN_FIRST - 4, LVN_BEGINLABELEDIT = LVN_FIRST - 5,
  LVN_ENDLABELEDIT = LVN_FIRST - 6, LVN_COLUMNCLICK = LVN_FIRST - 8, LVN_BEGINDRAG = LVN_FIRST - 9,
  LVN_BEGINRDRAG = LVN_FIRST - 11, LVN_GETDISPINFO = LVN_FIRST - 50, LVN_KEYDOWN = LVN_FIRST - 55,
};

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  // Compare with uOldState to see what changed: old 0 and new 3 means the item gained both focus
  // and selection, while a selected bit present in both means the selection did not change.
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  TPoint ptAction;
  LPARAM lParam = 0;
};
// The list view's counterpart of NMTVDISPINFO; item.iItem and item.iSubItem tell the parent which
// cell to answer for.
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};
struct NMLVKEYDOWN {
  NMHDR hdr;
  Word wVKey = 0;
  UINT flags = 0;
};

LRESULT ListViewWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// Needed before a window of class WC_LISTVIEW is created, as with the other two classes.
void RegisterListViewClass();
inline constexpr const char* WC_LISTVIEW = "SysListView32";
