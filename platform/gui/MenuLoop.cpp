// Menu handles, the menu bar of a window, the drop-down windows and the one
// modal menu loop serving them.

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/MenuDraw.h"

namespace {

// Keeps menus as heap records listed in a live set, so that a handle can be checked before it is
// followed, and shows them through a message loop of their own. TrackPopupMenu and the mouse and
// key entries of the bar hand a Loop to Run, whose RunLoop feeds input to the mouse, key and
// character handlers; these grow and cut a stack of levels with the deepest menu on top. Owners
// are called in the middle of this and may change menus, so a menu carries a generation number
// that Revalidate compares. A chosen command goes to the owner after the menus are closed.
struct MenuItemRec {
  // MF_ bits of the item. MakeItem strips MF_BYPOSITION, which tells how a position was given and
  // is no property of the item.
  UINT flags = 0;
  // Stays 0 for a submenu item, whose handle is kept in sub.
  UINT_PTR id = 0;
  AnsiString text;
  // Set for MF_POPUP items. The item owns it: DestroyMenu, DeleteMenu and ModifyMenu destroy it
  // along with the item, while RemoveMenu leaves it alive for the caller.
  HMENU sub = nullptr;
  // The owner's own value, handed back as itemData when the item is measured or drawn.
  UINT_PTR data = 0;
};

}  // namespace

// The object behind a handle. Look the pointer up with Valid before following it: DestroyMenu
// deletes the object, and copies of the handle held elsewhere then dangle.
struct HMENU__ {
  bool bar = false;
  std::vector<MenuItemRec> items;
  unsigned generation = 0;  // grows with every change
  HWND window = nullptr;    // the window showing it as its bar
};

namespace {

std::unordered_set<HMENU>& Live() {
  static std::unordered_set<HMENU> live;
  return live;
}
// One counter serves all menus, so a menu allocated at the address of a deleted one still gets a
// number that no cached layout of the old menu holds.
unsigned& GenerationCounter() {
  static unsigned g = 0;
  return g;
}
// Has to follow a change of items or flags. Rectangles already measured are reused while the
// number stands, so a change without it would leave an open menu or a bar showing the old items.
void Touch(HMENU m) { m->generation = ++GenerationCounter(); }

// Looks up the pointer value without reading through it, so the handle of a destroyed menu can be
// asked about.
bool Valid(HMENU m) { return m && Live().count(m) > 0; }

// The index of an item by position or command (submenus are searched for a
// command too); the menu holding it comes back in *where.
int Locate(HMENU m, UINT position, UINT flags, HMENU* where) {
  if (!Valid(m)) return -1;
  if (flags & MF_BYPOSITION) {
    *where = m;
    // A position is looked for in this menu alone, not in its submenus. One at or past the count
    // gives -1, which InsertMenu turns into an append.
    return position < m->items.size() ? static_cast<int>(position) : -1;
  }
  // The menu's own items come before the submenus: when an id occurs both here and further down,
  // the one here is found.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItemRec& it = m->items[i];
    // A submenu item has id 0, so without the MF_POPUP test a search for command 0 would stop at
    // it.
    if (!(it.flags & MF_POPUP) && it.id == position) {
      *where = m;
      return static_cast<int>(i);
    }
  }
  for (const MenuItemRec& it : m->items)
    if ((it.flags & MF_POPUP) && Valid(it.sub)) {
      int r = Locate(it.sub, position, flags, where);
      if (r >= 0) return r;
    }
  return -1;
}

// idOrPopup is a handle or a command id depending on MF_POPUP, and the field not used keeps its
// zero. A separator loses its text.
MenuItemRec MakeItem(UINT flags, UINT_PTR idOrPopup, const AnsiString& text, UINT_PTR data) {
  MenuItemRec r;
  r.flags = flags & ~UINT(MF_BYPOSITION);
  if (flags & MF_POPUP) r.sub = reinterpret_cast<HMENU>(idOrPopup);
  else r.id = idOrPopup;
  r.text = (flags & MF_SEPARATOR) ? AnsiString() : text;
  r.data = data;
  return r;
}

bool IsSeparator(const MenuItemRec& it) { return (it.flags & MF_SEPARATOR) != 0; }
bool IsDisabled(const MenuItemRec& it) { return (it.flags & (MF_GRAYED | MF_DISABLED)) != 0; }

// The access letter of a caption, compared in the 1251 case.
bool LetterMatches(const AnsiString& text, char ch) { return layer::MenuLetterMatches(text, ch); }

void RedrawBar(HWND h);

}  // namespace

// ---------------------------------------------------------------------------
// Handles

HMENU CreateMenu() {
  auto* m = new HMENU__;
  m->bar = true;
  Live().insert(m);
  Touch(m);
  return m;
}

HMENU CreatePopupMenu() {
  auto* m = new HMENU__;
  Live().insert(m);
  Touch(m);
  return m;
}

bool DestroyMenu(HMENU m) {
  if (!Valid(m)) return false;
  // Taken out of the set before the submenus are destroyed: should one of them lead back here,
  // Valid refuses the handle and the recursion ends instead of deleting twice.
  Live().erase(m);
  for (MenuItemRec& it : m->items)
    if (it.flags & MF_POPUP) DestroyMenu(it.sub);
  // The window showing this menu must drop the pointer before the memory goes. The second test
  // leaves alone a window that has another bar by now.
  if (layer::Valid(m->window) && m->window->menu == m) {
    m->window->menu = nullptr;
    layer::RecalcNonClient(m->window, true);
  }
  ++GenerationCounter();
  delete m;
  return true;
}

bool IsMenu(HMENU m) { return Valid(m); }

// Inserts in front of the item found. For example, position 1 with MF_BYPOSITION in a menu of
// three makes the new item number 1 and moves the old 1 and 2 on. A command id found in a submenu
// puts the new item into that submenu; a position not found, or 0xFFFFFFFF, appends to m itself.
bool InsertMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, const AnsiString& text, UINT_PTR data) {
  if (!Valid(m)) return false;
  // A submenu has to exist already. A menu put directly into itself is refused, as Locate would
  // descend into it without end.
  if ((flags & MF_POPUP) && (!Valid(reinterpret_cast<HMENU>(idOrPopup)) || reinterpret_cast<HMENU>(idOrPopup) == m))
    return false;
  HMENU where = m;
  size_t at = m->items.size();
  if (position != 0xFFFFFFFF) {
    int i = Locate(m, position, flags, &where);
    if (i >= 0) at = static_cast<size_t>(i);
    else where = m;
  }
  where->items.insert(where->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, idOrPopup, text, data));
  Touch(where);
  return true;
}

bool AppendMenu(HMENU m, UINT flags, UINT_PTR idOrPopup, const AnsiString& text, UINT_PTR data) {
  return InsertMenu(m, 0xFFFFFFFF, flags | MF_BYPOSITION, idOrPopup, text, data);
}

bool ModifyMenu(HMENU m, UINT position, UINT flags, UINT_PTR idOrPopup, const AnsiString& text, UINT_PTR data) {
  HMENU where = nullptr;
  int i = Locate(m, position, flags, &where);
  if (i < 0) return false;
  MenuItemRec& it = where->items[static_cast<size_t>(i)];
  // The new record replaces the old one whole, so a check mark or grayed state that is not passed
  // again is lost.
  MenuItemRec n = MakeItem(flags, idOrPopup, text, data);
  // The old submenu goes with its item unless the new item holds the same one. For a plain command
  // n.sub is null, so turning a submenu item into a command destroys the submenu.
  if ((it.flags & MF_POPUP) && it.sub != n.sub) DestroyMenu(it.sub);
  it = n;
  Touch(where);
  return true;
}

namespace {
bool Remove(HMENU m, UINT position, UINT flags, bool destroy) {
  HMENU where = nullptr;
  int i = Locate(m, position, flags, &where);
  if (i < 0) return false;
  // A copy, because the submenu's handle is still needed after the item has been erased.
  MenuItemRec it = where->items[static_cast<size_t>(i)];
  where->items.erase(where->items.begin() + i);
  Touch(where);
  if (destroy && (it.flags & MF_POPUP)) DestroyMenu(it.sub);
  return true;
}
}  // namespace

bool DeleteMenu(HMENU m, UINT position, UINT flags) { return Remove(m, position, flags, true); }
bool RemoveMenu(HMENU m, UINT position, UINT flags) { return Remove(m, position, flags, false); }

int GetMenuItemCount(HMENU m) { return Valid(m) ? static_cast<int>(m->items.size()) : -1; }

// 0xFFFFFFFF stands both for a position outside the menu and for a submenu item, which has no
// command id.
UINT GetMenuItemID(HMENU m, int pos) {
  if (!Valid(m) || pos < 0 || pos >= GetMenuItemCount(m)) return 0xFFFFFFFF;
  const MenuItemRec& it = m->items[static_cast<size_t>(pos)];
  return (it.flags & MF_POPUP) ? 0xFFFFFFFF : static_cast<UINT>(it.id);
}

HMENU GetSubMenu(HMENU m, int pos) {
  if (!Valid(m) || pos < 0 || pos >= GetMenuItemCount(m)) return nullptr;
  const MenuItemRec& it = m->items[static_cast<size_t>(pos)];
  return (it.flags & MF_POPUP) ? it.sub : nullptr;
}

// An empty answer does not tell a missing item from one without text.
AnsiString GetMenuString(HMENU m, UINT id, UINT flags) {
  HMENU where = nullptr;
  int i = Locate(m, id, flags, &where);
  return i < 0 ? AnsiString() : where->items[static_cast<size_t>(i)].text;
}

// Returns the former check bit, or 0xFFFFFFFF when there is no such item. Of the flags only
// MF_CHECKED reaches the item; the rest, such as MF_BYPOSITION, serves the search.
DWORD CheckMenuItem(HMENU m, UINT id, UINT flags) {
  HMENU where = nullptr;
  int i = Locate(m, id, flags, &where);
  if (i < 0) return 0xFFFFFFFF;
  MenuItemRec& it = where->items[static_cast<size_t>(i)];
  DWORD was = it.flags & MF_CHECKED;
  it.flags = (it.flags & ~UINT(MF_CHECKED)) | (flags & MF_CHECKED);
  Touch(where);
  return was;
}

// Works as CheckMenuItem does, on the MFS_GRAYED bits: they are cleared and then taken from flags,
// so passing none of them enables the item.
UINT EnableMenuItem(HMENU m, UINT id, UINT flags) {
  HMENU where = nullptr;
  int i = Locate(m, id, flags, &where);
  if (i < 0) return 0xFFFFFFFF;
  MenuItemRec& it = where->items[static_cast<size_t>(i)];
  UINT was = it.flags & MFS_GRAYED;
  it.flags = (it.flags & ~MFS_GRAYED) | (flags & MFS_GRAYED);
  Touch(where);
  return was;
}

// ---------------------------------------------------------------------------
// Drawing

namespace layer {

// The first single '&' decides, and later ones are not looked at. "&&" stands for a plain
// ampersand and is skipped as a pair: in "Save && E&xit" the letter is x, matched by x and X
// alike. The bound i + 1 leaves out a '&' at the very end, which has no letter after it, and copes
// with an empty text.
bool MenuLetterMatches(const AnsiString& text, char ch) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return AnsiUpperCase(AnsiString(1, text[i + 1])) == AnsiUpperCase(AnsiString(1, ch));
  }
  return false;
}

HFONT MenuFontHandle() { return CachedFontHandle(DesktopNonClientMetrics().lfMenuFont); }

namespace {
// Text and shortcut of a caption "text\tshortcut".
void SplitTab(const AnsiString& s, AnsiString& text, AnsiString& shortcut) {
  // "Open\tCtrl+O" is cut at 4 into "Open" and "Ctrl+O". Without a tab t is npos, which makes the
  // first substr return the whole caption.
  size_t t = s.find('\t');
  text = s.substr(0, t);
  shortcut = t == AnsiString::npos ? AnsiString() : s.substr(t + 1);
}
TSize Extent(HDC dc, const AnsiString& s, UINT dt) {
  TRect r = Rect(0, 0, 0, 0);
  // An empty text still gets the height of a line, so that an item without a caption does not
  // shrink to nothing.
  if (s.empty()) {
    TEXTMETRIC tm;
    GetTextMetricsExceptWidths(dc, &tm);
    return {0, tm.tmHeight};
  }
  DrawText(dc, s.data(), static_cast<int>(s.size()), &r, DT_CALCRECT | DT_SINGLELINE | dt);
  return {r.Width(), r.Height()};
}
constexpr int kCheckColumn = 19;   // the check mark's column of a drop-down item
constexpr int kArrowColumn = 17;   // the submenu arrow's column
constexpr int kShortcutGap = 16;
constexpr int kSeparatorHeight = 9;
}  // namespace

TSize MenuItemClassicSize(const AnsiString& caption, UINT flags, bool bar) {
  // The width 0 leaves the column's width to the other items, as Measure takes the widest. On the
  // bar a separator is measured like a caption.
  if ((flags & MF_SEPARATOR) && !bar) return {0, kSeparatorHeight};
  HDC dc = CreateCompatibleDC(nullptr);
  // Frees the DC on both returns below.
  auto free = ScopeGuard([&] { DeleteDC(dc); });
  SelectObject(dc, MenuFontHandle());
  AnsiString text, shortcut;
  SplitTab(caption, text, shortcut);
  TSize t = Extent(dc, text, 0);
  // The bar centres its text, so the 12 comes out as 6 pixels on either side.
  if (bar) return {t.cx + 12, GetSystemMetrics(SM_CYMENU)};
  // A text 60 wide gives 19 + 3 + 60 + 17 = 99, and a shortcut 40 wide adds 16 + 40 for 155.
  // DrawMenuItemClassic places the text by the same columns, so a change here has to be made there
  // too.
  int w = kCheckColumn + 3 + t.cx + kArrowColumn;
  if (!shortcut.empty()) w += kShortcutGap + Extent(dc, shortcut, DT_NOPREFIX).cx;
  return {w, std::max(t.cy + 5, 17)};
}

void DrawMenuArrow(HDC dc, const TRect& r, COLORREF color) {
  // A box of 9 by 9 in the arrow column: for an item 100 wide and 19 high it spans 87 to 96 across
  // and 5 to 14 down.
  TRect a = Rect(r.Right - kArrowColumn + 4, r.Top + (r.Height() - 9) / 2, r.Right - 4, r.Top + (r.Height() - 9) / 2 + 9);
  // The arrow glyph is a black mask on white: drawn in the given colour.
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP bm = CreateBitmap(a.Width(), a.Height());
  HBITMAP old = SelectObject(mem, bm);
  TRect m = Rect(0, 0, a.Width(), a.Height());
  DrawFrameControl(mem, &m, DFC_MENU, DFCS_MENUARROW);
  for (int y = 0; y < m.Bottom; ++y)
    for (int x = 0; x < m.Right; ++x)
      if (GetPixel(mem, x, y) == 0) SetPixel(dc, a.Left + x, a.Top + y, color);
  // The bitmap has to leave the DC before it is deleted.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
}

// Draws one item of the bar or of a drop-down. noAccel hides the underline of the access letter,
// and a textLeft above 0 replaces the usual start of the caption in a drop-down.
void DrawMenuItemClassic(HDC dc, const TRect& r, const AnsiString& caption, UINT flags, UINT state, bool bar,
                         bool noAccel, int textLeft) {
  const int saved = SaveDC(dc);
  // Gives the caller's DC its font, colours and background mode back on every way out, the early
  // return for a separator included.
  auto restore = ScopeGuard([&] { RestoreDC(dc, saved); });
  const bool selected = (state & ODS_SELECTED) != 0;
  const bool disabled = (flags & (MF_GRAYED | MF_DISABLED)) != 0;
  TRect box = r;
  // Returns before selected is looked at, so a separator is never shown highlighted.
  if (flags & MF_SEPARATOR) {
    FillRect(dc, &box, GetSysColorBrush(COLOR_MENU));
    TRect line = Rect(r.Left + 1, r.Top + (r.Height() - 2) / 2, r.Right - 1, r.Top + (r.Height() - 2) / 2 + 2);
    DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
    return;
  }
  if (bar) {
    FillRect(dc, &box, GetSysColorBrush(COLOR_MENU));
    if (selected) DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    else if (state & ODS_HOTLIGHT) DrawEdge(dc, &box, BDR_RAISEDINNER, BF_RECT);
  } else {
    FillRect(dc, &box, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
  }
  SelectObject(dc, MenuFontHandle());
  if (flags & MF_DEFAULT) {
    LOGFONT lf = DesktopNonClientMetrics().lfMenuFont;
    lf.lfWeight = 700;
    SelectObject(dc, CachedFontHandle(lf));
  }
  SetBkMode(dc, TRANSPARENT);
  AnsiString text, shortcut;
  SplitTab(caption, text, shortcut);
  const UINT prefix = noAccel ? UINT(DT_HIDEPREFIX) : 0u;
  // A selected item of the bar keeps the normal text colour, because its background stays the
  // menu's and only a sunken edge marks it.
  COLORREF ink = ColorToRGB(GetSysColor(selected && !bar ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
  if (!bar && (flags & MF_CHECKED)) {
    // A tick or, for a radio item, a round dot, in the check column.
    TRect c = Rect(r.Left, r.Top, r.Left + kCheckColumn, r.Bottom);
    const int cx = (c.Left + c.Right) / 2, cy = (c.Top + c.Bottom) / 2;
    HBRUSH b = CreateSolidBrush(disabled ? ColorToRGB(GetSysColor(COLOR_GRAYTEXT)) : ink);
    HPEN p = CreatePen(PS_SOLID, 1, disabled ? ColorToRGB(GetSysColor(COLOR_GRAYTEXT)) : ink);
    HBRUSH ob = SelectObject(dc, b);
    HPEN op = SelectObject(dc, p);
    if (flags & MFT_RADIOCHECK) {
      Ellipse(dc, cx - 3, cy - 3, cx + 3, cy + 3);
    } else {
      // Three copies of one tick, each a pixel lower, make a thick one. With the item's left edge
      // at 0, cx is 9 and a stroke runs from x 6 down to 8 and up to 13.
      for (int i = 0; i < 3; ++i) {
        MoveToEx(dc, cx - 3, cy - 1 + i, nullptr);
        LineTo(dc, cx - 1, cy + 1 + i);
        LineTo(dc, cx + 4, cy - 4 + i);
      }
    }
    // The DC's own brush and pen go back in before ours are deleted, since objects still selected
    // must not be destroyed.
    SelectObject(dc, ob);
    SelectObject(dc, op);
    DeleteObject(b);
    DeleteObject(p);
  }
  TRect t = r;
  if (!bar) {
    t.Left = textLeft > 0 ? textLeft : r.Left + kCheckColumn + 3;
    t.Right = r.Right - kArrowColumn;
  }
  const UINT align = bar ? UINT(DT_CENTER) : 0u;
  // Both texts share one rectangle, the caption at its left and the shortcut at its right edge.
  // The shortcut is drawn with DT_NOPREFIX, so a '&' in it is shown as it is.
  auto drawTexts = [&](COLORREF c, int dx, int dy) {
    SetTextColor(dc, c);
    TRect a = t;
    OffsetRect(a, dx, dy);
    DrawText(dc, text.data(), static_cast<int>(text.size()), &a, DT_SINGLELINE | DT_VCENTER | align | prefix);
    if (!shortcut.empty())
      DrawText(dc, shortcut.data(), static_cast<int>(shortcut.size()), &a,
               DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
  };
  if (disabled) {
    // An unselected disabled item looks engraved: a light copy one pixel right and down, then the
    // gray text over it. In the other order the light copy would cover the gray one.
    if (!selected) drawTexts(ColorToRGB(GetSysColor(COLOR_BTNHIGHLIGHT)), 1, 1);
    drawTexts(ColorToRGB(GetSysColor(selected ? COLOR_BTNSHADOW : COLOR_GRAYTEXT)), 0, 0);
  } else {
    drawTexts(ink, 0, 0);
  }
  if (!bar && (flags & MF_POPUP)) DrawMenuArrow(dc, r, disabled ? ColorToRGB(GetSysColor(COLOR_GRAYTEXT)) : ink);
}

}  // namespace layer

// ---------------------------------------------------------------------------
// The loop

namespace {

constexpr int kFrame = 3;  // the drop-down's raised frame
// RunLoop takes the WM_TIMER with this id itself and does not dispatch it.
constexpr UINT_PTR kShowTimer = 0x7F01;
// Run also compares the class name, to tell whether a menu window holds the mouse capture.
const char* const kMenuClass = "#32768";

// One showing menu of the stack. The menu of level i + 1 is the submenu of the item selected in
// level i, and Revalidate closes the levels for which this has stopped being true.
struct Level {
  HMENU menu = nullptr;
  HWND wnd = nullptr;  // the drop-down, or the window of the bar
  bool isBar = false;
  // Index of the selected item, -1 for none.
  int sel = -1;
  // The menu's generation when rects was measured; a difference means that rects is out of date.
  unsigned generation = 0;
  std::vector<TRect> rects;  // client coordinates (window coordinates for the bar)
  int timerItem = -1;        // the item whose submenu opens when the timer fires
};

// Lives on the stack of EnterBar or TrackPopupMenu while Run works on it through g_loop.
struct Loop {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Level> levels;
  bool done = false;
  // 0 means that nothing was chosen, so an item with id 0 ends the loop just as a cancelled menu
  // does.
  UINT_PTR chosen = 0;
  bool keyboard = false;   // entered by the keyboard: access letters shown
  bool buttonDown = false;  // a button went down inside the menus
};

// The running loop, null when no menu is tracked. The entry points refuse to start while it is
// set, so menus are never tracked twice at once.
Loop* g_loop = nullptr;

// Hot tracking of the bar outside the loop: the window and its item.
HWND g_hotBar = nullptr;
int g_hotItem = -1;

// Whether the owner is to hear of menu events. The bar's loop leaves flags at 0, so there it does.
bool Notify() { return g_loop && !(g_loop->flags & TPM_NONOTIFY); }

int WorkTop(TPoint p, TRect& work) {
  MONITORINFO mi;
  if (GetMonitorInfo(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &mi)) work = mi.rcWork;
  else SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  return work.Top;
}

// Measures the items of a level (drop-down: one column, as wide as the
// widest item; bar: rows within the window's width).
void Measure(Level& lv, int barWidth = 0) {
  lv.rects.clear();
  // Noted before the owner is asked. If WM_MEASUREITEM changes the menu, this number no longer
  // matches, and OpenLevel or Revalidate measures again.
  lv.generation = lv.menu->generation;
  TRect work;
  WorkTop(TPoint{0, 0}, work);
  std::vector<TSize> sizes;
  for (size_t i = 0; i < lv.menu->items.size(); ++i) {
    const MenuItemRec& it = lv.menu->items[i];
    TSize s;
    if (it.flags & MF_OWNERDRAW) {
      MEASUREITEMSTRUCT mis;
      mis.itemID = static_cast<UINT>((it.flags & MF_POPUP) ? reinterpret_cast<UINT_PTR>(it.sub) : it.id);
      mis.itemData = it.data;
      // The classic size goes in as the default, so an owner that leaves the fields alone gets an
      // ordinary item.
      TSize classic = layer::MenuItemClassicSize(it.text, it.flags, lv.isBar);
      mis.itemWidth = static_cast<UINT>(classic.cx);
      mis.itemHeight = static_cast<UINT>(classic.cy);
      // Outside a loop the bar is measured for its own window, which is why BarRects sets
      // menu->window beforehand.
      HWND to = g_loop ? g_loop->owner : lv.menu->window;
      if (layer::Valid(to)) SendMessage(to, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
      // The owner may have removed items or the menu itself. rects is left empty here, so nothing
      // is drawn or hit by stale places.
      if (!Valid(lv.menu) || i >= lv.menu->items.size()) return;  // changed under us: measured again later
      // No item is empty or larger than the work area.
      s.cx = static_cast<int>(std::clamp<UINT>(mis.itemWidth, 1, static_cast<UINT>(std::max(1, work.Width() - 2 * kFrame))));
      s.cy = static_cast<int>(std::clamp<UINT>(mis.itemHeight, 1, static_cast<UINT>(std::max(1, work.Height() - 2 * kFrame))));
      if (lv.isBar) s.cy = GetSystemMetrics(SM_CYMENU);
      // A drop-down keeps room beyond what the owner measured for the
      // check mark, where a submenu's arrow is drawn.
      else s.cx += GetSystemMetrics(SM_CXMENUCHECK) - 1;
    } else {
      s = layer::MenuItemClassicSize(it.text, it.flags, lv.isBar);
    }
    sizes.push_back(s);
  }
  if (lv.isBar) {
    const int h = GetSystemMetrics(SM_CYMENU);
    int x = 0, y = 0;
    for (TSize s : sizes) {
      // With a bar 100 wide and items of 60, 50 and 30, the second starts a new row because 60 +
      // 50 passes 100, and the third follows it at x 50. The test x > 0 keeps an item wider than
      // the bar from leaving an empty row before it.
      if (x > 0 && x + s.cx > barWidth) {
        x = 0;
        y += h;
      }
      lv.rects.push_back(Rect(x, y, x + s.cx, y + h));
      x += s.cx;
    }
    return;
  }
  int w = 0, y = 0;
  for (TSize s : sizes) w = std::max(w, s.cx);
  // A second pass, because the common width is known only after the first has seen all items.
  for (TSize s : sizes) {
    lv.rects.push_back(Rect(0, y, w, y + s.cy));
    y += s.cy;
  }
}

TSize LevelSize(const Level& lv) {
  int w = 0, h = 0;
  for (const TRect& r : lv.rects) {
    w = std::max(w, r.Right);
    h = std::max(h, r.Bottom);
  }
  // A drop-down taller than the work area is cut at its bottom.
  TRect work;
  WorkTop(TPoint{0, 0}, work);
  // Adds the frame that WM_NCCALCSIZE takes off again: items reaching 99 by 57 need a window of
  // 105 by 63.
  return {std::max(w, 8) + 2 * kFrame, std::min(std::max(h, 4) + 2 * kFrame, std::max(work.Height(), 8))};
}

// Null for the bar's window and for a drop-down that CloseFrom has already taken off the stack;
// WM_PAINT then fills the background and draws no items.
Level* LevelOf(HWND wnd) {
  if (!g_loop) return nullptr;
  for (Level& lv : g_loop->levels)
    if (lv.wnd == wnd && !lv.isBar) return &lv;
  return nullptr;
}

// Also used for items drawn here, where ODS_NOACCEL hides the access letter. It is set unless a
// loop runs that has keyboard set, so a bar at rest shows no underlines.
UINT OwnerDrawState(const MenuItemRec& it, bool selected, bool hot, bool bar) {
  UINT s = 0;
  if (selected) s |= ODS_SELECTED;
  if (hot) s |= ODS_HOTLIGHT;
  if (it.flags & MF_GRAYED) s |= ODS_GRAYED | ODS_DISABLED;
  if (it.flags & MF_DISABLED) s |= ODS_DISABLED;
  if (it.flags & MF_CHECKED) s |= ODS_CHECKED;
  if (it.flags & MF_DEFAULT) s |= ODS_DEFAULT;
  if (!(g_loop && g_loop->keyboard)) s |= ODS_NOACCEL;
  (void)bar;
  return s;
}

void DrawItems(HDC dc, HMENU menu, const std::vector<TRect>& rects, int sel, int hot, bool bar, HWND owner) {
  // Checked again for each item, since the owner can change or destroy the menu while it handles
  // WM_DRAWITEM.
  for (size_t i = 0; i < rects.size() && Valid(menu) && i < menu->items.size(); ++i) {
    // A copy: a reference into items would dangle if the owner changed the menu during
    // SendMessage.
    const MenuItemRec it = menu->items[i];
    const UINT state = OwnerDrawState(it, static_cast<int>(i) == sel, static_cast<int>(i) == hot, bar);
    if ((it.flags & MF_OWNERDRAW) && layer::Valid(owner)) {
      DRAWITEMSTRUCT dis;
      dis.itemID = static_cast<UINT>((it.flags & MF_POPUP) ? reinterpret_cast<UINT_PTR>(it.sub) : it.id);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = state;
      dis.hMenu = menu;
      dis.hDC = dc;
      dis.rcItem = rects[i];
      dis.itemData = it.data;
      // Undoes whatever the owner leaves selected in the DC, so that one item does not affect the
      // next. The arrow is drawn before the restore because it needs the owner's text colour.
      const int saved = SaveDC(dc);
      SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      // The drop-down draws a submenu's arrow over what the owner drew, in
      // the colour the owner left for the text.
      if (!bar && (it.flags & MF_POPUP)) layer::DrawMenuArrow(dc, rects[i], GetTextColor(dc));
      RestoreDC(dc, saved);
    } else {
      layer::DrawMenuItemClassic(dc, rects[i], it.text, it.flags, state, bar, (state & ODS_NOACCEL) != 0);
    }
  }
}

LRESULT MenuWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_NCCALCSIZE: {
      if (!l) return 0;
      auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(l);
      InflateRect(p->rgrc[0], -kFrame, -kFrame);
      return 0;
    }
    case WM_NCPAINT: {
      HDC dc = GetWindowDC(h);
      TRect r;
      GetWindowRect(h, &r);
      TRect b = Rect(0, 0, r.Width(), r.Height());
      DrawEdge(dc, &b, EDGE_RAISED, BF_RECT);
      // The raised edge takes 2 pixels and the line in the menu's colour the third, which together
      // fill kFrame.
      InflateRect(b, -2, -2);
      FrameRect(dc, &b, GetSysColorBrush(COLOR_MENU));
      ReleaseDC(h, dc);
      return 0;
    }
    case WM_NCHITTEST: return HTCLIENT;
    // A click in a menu must not take the activation from the owner's window.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // WM_PAINT fills the whole client area itself, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      TRect c;
      GetClientRect(h, &c);
      FillRect(dc, &c, GetSysColorBrush(COLOR_MENU));
      if (Level* lv = LevelOf(h); lv && Valid(lv->menu))
        DrawItems(dc, lv->menu, lv->rects, lv->sel, -1, false, g_loop->owner);
      EndPaint(h, &ps);
      return 0;
    }
  }
  return DefWindowProc(h, msg, w, l);
}

void EnsureClass() {
  static bool done = false;
  if (done) return;
  WNDCLASS wc;
  wc.lpszClassName = kMenuClass;
  wc.style = CS_SAVEBITS;
  wc.lpfnWndProc = MenuWindowProc;
  RegisterClass(wc);
  done = true;
}

void Repaint(Level& lv) {
  if (lv.isBar) {
    RedrawBar(lv.wnd);
    return;
  }
  if (!layer::Valid(lv.wnd)) return;
  InvalidateRect(lv.wnd, nullptr, false);
  // Paints at once, so the selection follows the mouse or key without waiting for WM_PAINT to come
  // up in the queue.
  UpdateWindow(lv.wnd);
}

void SendSelect(const Level& lv) {
  if (!Notify() || !layer::Valid(g_loop->owner)) return;
  if (lv.sel < 0 || !Valid(lv.menu) || lv.sel >= static_cast<int>(lv.menu->items.size())) return;
  const MenuItemRec& it = lv.menu->items[static_cast<size_t>(lv.sel)];
  UINT f = (it.flags & ~UINT(MF_BYPOSITION)) | MF_HILITE | MF_MOUSESELECT * 0;
  // A submenu item is reported by its position, a command by its id.
  WPARAM id = (it.flags & MF_POPUP) ? static_cast<WPARAM>(lv.sel) : it.id;
  SendMessage(g_loop->owner, WM_MENUSELECT, MAKEWPARAM(static_cast<int>(id & 0xFFFF), static_cast<int>(f & 0xFFFF)),
              reinterpret_cast<LPARAM>(lv.menu));
}

void CloseFrom(size_t index) {
  while (g_loop->levels.size() > index) {
    Level lv = g_loop->levels.back();
    // Off the stack before any message is sent, so a handler that looks at the levels does not
    // find one that is closing.
    g_loop->levels.pop_back();
    if (!lv.isBar && layer::Valid(lv.wnd)) {
      if (Notify() && layer::Valid(g_loop->owner) && Valid(lv.menu))
        SendMessage(g_loop->owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(lv.menu), 0);
      DestroyWindow(lv.wnd);
    }
  }
  // The drop-down now on top gets the mouse, so that presses outside the menus still arrive. When
  // the bar alone is left nothing is captured, and RunLoop turns its non-client messages into
  // plain ones.
  if (!g_loop->levels.empty() && layer::Valid(g_loop->levels.back().wnd) && !g_loop->levels.back().isBar)
    SetCapture(g_loop->levels.back().wnd);
}

void Select(size_t li, int item) {
  Level& lv = g_loop->levels[li];
  // The same item again causes neither a repaint nor a second WM_MENUSELECT.
  if (lv.sel == item) return;
  lv.sel = item;
  // A submenu still waiting to open belonged to the item just left.
  if (!lv.isBar && layer::Valid(lv.wnd)) KillTimer(lv.wnd, kShowTimer);
  Repaint(g_loop->levels[li]);
  SendSelect(g_loop->levels[li]);
}

// The screen rectangle of an item of a level.
TRect ItemOnScreen(const Level& lv, int i) {
  TRect r = lv.rects[static_cast<size_t>(i)];
  TPoint o{0, 0};
  // Rectangles of the bar count from the window's corner, those of a drop-down from its client
  // area, which begins inside the frame.
  if (lv.isBar) {
    TRect wr;
    GetWindowRect(lv.wnd, &wr);
    o = TPoint{wr.Left, wr.Top};
  } else {
    ClientToScreen(lv.wnd, &o);
  }
  OffsetRect(r, o.X, o.Y);
  return r;
}

// Opens a drop-down for the menu at a point (a submenu beside its item,
// leftwards when it would pass the work area's right edge).
bool OpenLevel(HMENU menu, const TRect* beside, bool below, TPoint at, UINT align) {
  // The owner may fill, change or destroy the menu here, so it is measured only afterwards.
  if (Notify() && layer::Valid(g_loop->owner))
    SendMessage(g_loop->owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 0));
  if (!g_loop || g_loop->done || !Valid(menu)) return false;
  Level lv;
  lv.menu = menu;
  Measure(lv);
  if (!Valid(menu) || menu->items.empty()) return false;
  // The owner can change the menu once more while its items are measured.
  if (lv.generation != menu->generation) Measure(lv);
  TSize s = LevelSize(lv);
  TRect work;
  TPoint p = beside ? TPoint{beside->Right, beside->Top} : at;
  WorkTop(p, work);
  int x = at.X, y = at.Y;
  if (beside && below) {
    x = beside->Left;
    y = beside->Bottom;
    // With the work area from 0 to 1040, a bar item from 981 to 1000 and a menu 100 high, 1100
    // passes the bottom and the menu opens upwards at 881. If there is no room above either, the
    // limits further down push it into the work area.
    if (y + s.cy > work.Bottom && beside->Top - s.cy >= work.Top) y = beside->Top - s.cy;
  } else if (beside) {
    x = beside->Right - kFrame;
    // Raised by the frame's width, so the first item inside the frame lies level with the item it
    // belongs to.
    y = beside->Top - kFrame;
    if (x + s.cx > work.Right) x = beside->Left - s.cx;  // leftwards, overlapping the frame
  } else {
    if (align & TPM_RIGHTALIGN) x -= s.cx;
    else if (align & TPM_CENTERALIGN) x -= s.cx / 2;
    if (align & TPM_BOTTOMALIGN) y -= s.cy;
    else if (align & TPM_VCENTERALIGN) y -= s.cy / 2;
    if (y + s.cy > work.Bottom && y - s.cy >= work.Top) y -= s.cy;
  }
  // The maximum comes last: a menu wider or higher than the work area keeps its left and top edges
  // in view.
  x = std::max(work.Left, std::min(x, work.Right - s.cx));
  y = std::max(work.Top, std::min(y, work.Bottom - s.cy));
  EnsureClass();
  g_loop->levels.push_back(lv);
  const size_t index = g_loop->levels.size() - 1;
  HWND h = CreateWindowWithProc(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kMenuClass, "", WS_POPUP, x, y,
                                s.cx, s.cy, nullptr, nullptr, nullptr, MenuWindowProc);
  // No level may stay on the stack without its window.
  if (!h) {
    g_loop->levels.pop_back();
    return false;
  }
  // Has to be set before UpdateWindow, because WM_PAINT finds the items through LevelOf, which
  // compares this handle.
  g_loop->levels[index].wnd = h;
  ShowWindow(h, SW_SHOWNA);
  UpdateWindow(h);
  // Presses outside the menus now reach the loop too, where MouseMessage takes them as closing.
  SetCapture(h);
  return true;
}

void OpenSubmenu(size_t li, bool selectFirst);

// Walks round the menu and gives -1 when nothing can be selected. With four items, 1 step on from
// 3 gives 0, and 1 back from 0 gives 3; from -1 with step 1 the search begins at 0. The last try
// is the start itself, so a single selectable item is found again.
int NextSelectable(const Level& lv, int from, int step) {
  const int n = static_cast<int>(lv.menu->items.size());
  if (n == 0) return -1;
  int i = from;
  for (int k = 0; k < n; ++k) {
    i = ((i + step) % n + n) % n;
    const MenuItemRec& it = lv.menu->items[static_cast<size_t>(i)];
    // The keys pass over separators and disabled items (not on the bar).
    if (!IsSeparator(it) && (lv.isBar || !IsDisabled(it))) return i;
  }
  return -1;
}

void OpenSubmenu(size_t li, bool selectFirst) {
  Level& lv = g_loop->levels[li];
  if (lv.sel < 0 || lv.sel >= static_cast<int>(lv.menu->items.size())) return;
  // A copy, since closing the deeper levels sends messages during which the owner may change the
  // items.
  const MenuItemRec it = lv.menu->items[static_cast<size_t>(lv.sel)];
  if (!(it.flags & MF_POPUP) || IsDisabled(it)) return;
  // The stack has to end at li, because OpenLevel puts the new menu on top as the child of that
  // level.
  CloseFrom(li + 1);
  if (g_loop->levels.size() > li + 1) return;
  const TRect r = ItemOnScreen(g_loop->levels[li], g_loop->levels[li].sel);
  if (!OpenLevel(it.sub, &r, g_loop->levels[li].isBar, TPoint{}, 0)) return;
  if (selectFirst) {
    Level& sub = g_loop->levels.back();
    Select(g_loop->levels.size() - 1, NextSelectable(sub, -1, 1));
  }
}

// Only notes the id and ends the loop. The command is posted or returned after Run has closed the
// menus.
void Choose(const MenuItemRec& it) {
  g_loop->chosen = it.id;
  g_loop->done = true;
}

// Enter on an item, or a click on it: a submenu opens, an enabled command
// ends the loop.
void Activate(size_t li, bool selectFirst) {
  Level& lv = g_loop->levels[li];
  if (lv.sel < 0 || lv.sel >= static_cast<int>(lv.menu->items.size())) return;
  const MenuItemRec it = lv.menu->items[static_cast<size_t>(lv.sel)];
  if (IsSeparator(it)) return;
  if (it.flags & MF_POPUP) {
    OpenSubmenu(li, selectFirst);
    return;
  }
  if (!IsDisabled(it)) Choose(it);
}

bool HasBar() { return !g_loop->levels.empty() && g_loop->levels.front().isBar; }

// Brings every level in line with its menu: a destroyed menu closes its
// level and those above it, a changed one is measured again.
void Revalidate() {
  for (size_t i = 0; i < g_loop->levels.size(); ++i) {
    Level& lv = g_loop->levels[i];
    bool keep = Valid(lv.menu) && (lv.isBar ? layer::Valid(lv.wnd) && lv.wnd->menu == lv.menu : layer::Valid(lv.wnd));
    // An item can be given another submenu, or the selection can move, while its old submenu is
    // showing; such a level no longer belongs to the one below it.
    if (keep && i > 0) {
      const Level& up = g_loop->levels[i - 1];
      keep = up.sel >= 0 && up.sel < static_cast<int>(up.menu->items.size()) &&
             up.menu->items[static_cast<size_t>(up.sel)].sub == lv.menu;
    }
    if (!keep) {
      CloseFrom(i);
      // Without its first level the loop has nothing left to show.
      if (i == 0) g_loop->done = true;
      return;
    }
    if (lv.generation != lv.menu->generation) {
      if (lv.isBar) {
        TRect wr;
        GetWindowRect(lv.wnd, &wr);
        Measure(lv, wr.Width());
      } else {
        Measure(lv);
        if (!Valid(lv.menu)) continue;
        TSize s = LevelSize(lv);
        SetWindowPos(lv.wnd, nullptr, 0, 0, s.cx, s.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      if (lv.sel >= static_cast<int>(lv.menu->items.size())) lv.sel = -1;
      Repaint(lv);
    }
  }
}

// The level and item under a screen point; the level is -1 outside.
std::pair<int, int> HitTest(TPoint pt) {
  // From the deepest level down, since later drop-downs lie over earlier ones where they overlap.
  for (int li = static_cast<int>(g_loop->levels.size()) - 1; li >= 0; --li) {
    const Level& lv = g_loop->levels[static_cast<size_t>(li)];
    TRect area;
    if (lv.isBar) {
      // Only the items of the bar count. Its free part falls through to -1 and is treated as
      // outside.
      for (int i = 0; i < static_cast<int>(lv.rects.size()); ++i)
        if (PtInRect(ItemOnScreen(lv, i), pt)) return {li, i};
      continue;
    }
    GetWindowRect(lv.wnd, &area);
    if (!PtInRect(area, pt)) continue;
    for (int i = 0; i < static_cast<int>(lv.rects.size()); ++i)
      if (PtInRect(ItemOnScreen(lv, i), pt)) return {li, i};
    // On the frame or below the last item: inside the menu but on no item, so a press there does
    // not close it.
    return {li, -1};
  }
  return {-1, -1};
}

void MouseMessage(const MSG& m) {
  const TPoint pt = m.pt;
  auto [li, item] = HitTest(pt);
  const bool down = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_LBUTTONDBLCLK ||
                    m.message == WM_RBUTTONDBLCLK || m.message == WM_MBUTTONDOWN;
  const bool up = m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP;
  if (down) {
    if (li < 0) {  // outside every menu: the menu closes
      g_loop->done = true;
      return;
    }
    g_loop->buttonDown = true;
    Level& lv = g_loop->levels[static_cast<size_t>(li)];
    if (lv.isBar) {
      // More than one level means that a drop-down is open below the bar.
      if (item == lv.sel && g_loop->levels.size() > 1) {  // the open item again: the menu closes
        g_loop->done = true;
        return;
      }
      if (item >= 0) {
        CloseFrom(1);
        Select(0, item);
        OpenSubmenu(0, false);
      }
      return;
    }
    if (item >= 0) {
      Select(static_cast<size_t>(li), item);
      if (lv.menu->items[static_cast<size_t>(item)].flags & MF_POPUP) OpenSubmenu(static_cast<size_t>(li), false);
    }
    return;
  }
  if (up) {
    if (li < 0 || item < 0) return;
    Level& lv = g_loop->levels[static_cast<size_t>(li)];
    // The release that follows the press on the bar leaves the menu open.
    if (lv.isBar) return;
    const MenuItemRec it = lv.menu->items[static_cast<size_t>(item)];
    // The release chooses, not the press, so a button held down on the bar can be dragged to a
    // command and let go there.
    if (!(it.flags & MF_POPUP) && !IsSeparator(it) && !IsDisabled(it)) Choose(it);
    return;
  }
  if (m.message != WM_MOUSEMOVE) return;
  if (li < 0) {
    // Off the menus: the deepest drop-down forgets its selection unless a
    // submenu of it is open.
    Level& top = g_loop->levels.back();
    if (!top.isBar && top.sel >= 0 && !(top.menu->items[static_cast<size_t>(top.sel)].flags & MF_POPUP))
      Select(g_loop->levels.size() - 1, -1);
    return;
  }
  Level& lv = g_loop->levels[static_cast<size_t>(li)];
  if (lv.isBar) {
    // The pointer moves the bar's selection; an open menu follows it.
    if (item >= 0 && item != lv.sel) {
      const bool open = g_loop->levels.size() > 1;
      CloseFrom(1);
      Select(0, item);
      if (open) OpenSubmenu(0, false);
    }
    return;
  }
  if (item < 0 || item == lv.sel) return;
  Select(static_cast<size_t>(li), item);
  const MenuItemRec it = lv.menu->items[static_cast<size_t>(item)];
  // Closes a submenu that belongs to another item. For a command sub is null, so any open submenu
  // goes.
  if (static_cast<size_t>(li) + 1 < g_loop->levels.size() &&
      g_loop->levels[static_cast<size_t>(li) + 1].menu != it.sub)
    CloseFrom(static_cast<size_t>(li) + 1);
  if ((it.flags & MF_POPUP) && !IsDisabled(it)) {
    // Stays in force if the system does not give a delay.
    UINT delay = 400;
    SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &delay, 0);
    // Lets RunLoop see, when the timer fires, whether the pointer is still on the item it was set
    // for.
    g_loop->levels[static_cast<size_t>(li)].timerItem = item;
    SetTimer(lv.wnd, kShowTimer, std::max<UINT>(delay, 1));
  }
}

// A typed character: the item with that access letter (1251 case
// ignored). One match is taken, several are stepped through; no match asks
// the owner (WM_MENUCHAR).
void CharMessage(unsigned char ch) {
  const size_t li = g_loop->levels.size() - 1;
  Level& lv = g_loop->levels[li];
  const int n = static_cast<int>(lv.menu->items.size());
  std::vector<int> hits;
  for (int i = 0; i < n; ++i) {
    const MenuItemRec& it = lv.menu->items[static_cast<size_t>(i)];
    // Owner-drawn items are passed over; the owner answers for their letters through WM_MENUCHAR.
    if (IsSeparator(it) || (it.flags & MF_OWNERDRAW)) continue;
    if (LetterMatches(it.text, static_cast<char>(ch))) hits.push_back(i);
  }
  if (hits.empty()) {
    LRESULT r = 0;
    if (layer::Valid(g_loop->owner))
      r = SendMessage(g_loop->owner, WM_MENUCHAR, MAKEWPARAM(ch, lv.isBar ? 0 : int(MF_POPUP)),
                      reinterpret_cast<LPARAM>(lv.menu));
    // The owner may have ended the loop or closed this level while it handled the message.
    if (!g_loop || g_loop->done || g_loop->levels.size() <= li) return;
    // The high word of the answer says what to do, the low word is the position of the item.
    const UINT how = HIWORD(static_cast<std::uintptr_t>(r));
    const int at = LOWORD(static_cast<std::uintptr_t>(r));
    if (how == MNC_CLOSE) g_loop->done = true;
    else if ((how == MNC_EXECUTE || how == MNC_SELECT) && at < n) {
      Select(li, at);
      if (how == MNC_EXECUTE) Activate(li, true);
    } else {
      MessageBeep(0);
    }
    return;
  }
  if (hits.size() == 1) {
    Select(li, hits[0]);
    Activate(li, true);
    return;
  }
  // With hits 1, 4 and 6 and item 4 selected the next is 6, from 6 it goes back to 1, and with
  // nothing selected (-1) it starts at 1. The item is selected without being activated, as the
  // letter does not settle which is meant.
  auto next = std::upper_bound(hits.begin(), hits.end(), lv.sel);
  Select(li, next == hits.end() ? hits.front() : *next);
}

// Keys go to the deepest open level; the bar gets them itself only while no drop-down is open.
void KeyMessage(const MSG& m) {
  const size_t li = g_loop->levels.size() - 1;
  Level& lv = g_loop->levels[li];
  const bool bar = lv.isBar;
  switch (m.wParam) {
    case VK_UP:
    case VK_DOWN:
      if (bar) {
        OpenSubmenu(li, true);
        return;
      }
      // Up with nothing selected starts from 0, so one step back lands on the last item. Starting
      // from -1 it would skip that one.
      Select(li, NextSelectable(lv, lv.sel < 0 && m.wParam == VK_UP ? 0 : lv.sel, m.wParam == VK_UP ? -1 : 1));
      return;
    case VK_HOME: Select(li, NextSelectable(lv, -1, 1)); return;
    case VK_END: Select(li, NextSelectable(lv, 0, -1)); return;
    case VK_RIGHT:
      if (bar) {
        Select(0, NextSelectable(lv, lv.sel, 1));
        return;
      }
      if (lv.sel >= 0 && (lv.menu->items[static_cast<size_t>(lv.sel)].flags & MF_POPUP) &&
          !IsDisabled(lv.menu->items[static_cast<size_t>(lv.sel)])) {
        OpenSubmenu(li, true);
      } else if (HasBar()) {
        CloseFrom(1);
        Select(0, NextSelectable(g_loop->levels[0], g_loop->levels[0].sel, 1));
        OpenSubmenu(0, true);
      }
      return;
    case VK_LEFT:
      if (bar) {
        Select(0, NextSelectable(lv, lv.sel, -1));
        return;
      }
      // A nested submenu closes and leaves its parent showing. The first drop-down of the bar
      // moves on to the previous bar item, and the first level of a popup menu stays as it is.
      if (li > (HasBar() ? 1u : 0u)) {
        CloseFrom(li);
      } else if (HasBar()) {
        CloseFrom(1);
        Select(0, NextSelectable(g_loop->levels[0], g_loop->levels[0].sel, -1));
        OpenSubmenu(0, true);
      }
      return;
    case VK_RETURN: Activate(li, true); return;
    // Closes one level at a time: from a menu of the bar the first Escape goes back to the
    // selected bar, the second leaves it.
    case VK_ESCAPE:
      if (li == 0) g_loop->done = true;
      else CloseFrom(li);
      return;
    case VK_MENU:
    case VK_F10:
      g_loop->done = true;  // the key of the bar again leaves it
      return;
  }
}

bool IsKey(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_SYSCHAR; }
bool IsMouse(UINT msg) { return msg >= WM_MOUSEFIRST && msg <= 0x020E; }
bool IsPress(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: case WM_NCLBUTTONDOWN: case WM_NCLBUTTONDBLCLK:
    case WM_NCRBUTTONDOWN: case WM_NCRBUTTONDBLCLK: case WM_NCMBUTTONDOWN: case WM_NCMBUTTONDBLCLK:
      return true;
  }
  return false;
}

UINT_PTR RunLoop() {
  bool quit = false;
  int quitCode = 0;
  MSG m;
  while (!g_loop->done && !g_loop->levels.empty()) {
    Revalidate();
    if (g_loop->done || g_loop->levels.empty()) break;
    // The message is looked at but left in the queue, because a press off the bar may have to stay
    // there for its window.
    if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      if (Notify() && layer::Valid(g_loop->owner)) SendMessage(g_loop->owner, WM_ENTERIDLE, 2 /* MSGF_MENU */, 0);
      // WM_ENTERIDLE lets the owner run code that can change or end the menus, so they are checked
      // again before the wait.
      Revalidate();
      if (!g_loop->done && !g_loop->levels.empty()) WaitMessage();
      continue;
    }
    // With no menu showing (the bar selected by Alt or F10, or left
    // selected when Escape closed its last menu) a press off the bar's items
    // ends the loop and stays in the queue for the window it was made on,
    // which takes it once the loop is gone: a button clicked there acts.
    // A press outside an open menu only closes it, as before.
    if (IsPress(m.message) && g_loop->levels.size() == 1 && HasBar() && HitTest(m.pt).first < 0) {
      g_loop->done = true;
      break;
    }
    // Taken without yielding: the message looked at, nothing slipped in front.
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) continue;
    if (m.message == WM_QUIT) {
      // WM_QUIT is out of the queue by now. It is posted again below, so that the program's own
      // message loop ends as well.
      quit = true;
      quitCode = static_cast<int>(m.wParam);
      break;
    }
    if (IsKey(m.message)) {
      if (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) {
        // Produces the WM_CHAR or WM_SYSCHAR that brings access letters to CharMessage.
        TranslateMessage(&m);
        if (m.wParam == VK_MENU || m.wParam == VK_F10) continue;  // acts on release, as the bar's key
        KeyMessage(m);
      } else if (m.message == WM_KEYUP || m.message == WM_SYSKEYUP) {
        if ((m.wParam == VK_MENU || m.wParam == VK_F10) && HasBar() && g_loop->keyboard && g_loop->levels.size() >= 1)
          KeyMessage(m);
      } else if (m.message == WM_CHAR || m.message == WM_SYSCHAR) {
        const unsigned char ch = static_cast<unsigned char>(m.wParam);
        // Control characters are left out: Enter and Escape have already acted as key presses and
        // would otherwise sound the beep for an unknown letter.
        if (ch > ' ' || ch == ' ') CharMessage(ch);
      }
      continue;
    }
    // With no menu showing nothing holds the mouse: the bar's window has
    // the pointer's messages in their non-client form, taken as the
    // others are (the point says where).
    if (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK) m.message += WM_MOUSEMOVE - WM_NCMOUSEMOVE;
    if (IsMouse(m.message)) {
      MouseMessage(m);
      continue;
    }
    if (m.message == WM_TIMER && m.wParam == kShowTimer) {
      // Makes the timer fire once; it would go on repeating otherwise.
      KillTimer(m.hwnd, kShowTimer);
      for (size_t i = 0; i < g_loop->levels.size(); ++i) {
        Level& lv = g_loop->levels[i];
        if (lv.wnd == m.hwnd && !lv.isBar && lv.sel >= 0 && lv.sel == lv.timerItem) {
          OpenSubmenu(i, false);
          break;
        }
      }
      continue;
    }
    if (m.message >= WM_NCMOUSEMOVE && m.message <= 0x00AD) continue;  // the bar's window: the loop has the mouse
    TranslateMessage(&m);
    // Messages for other windows run as usual, so they keep painting and their timers keep working
    // while a menu is open.
    DispatchMessage(&m);
  }
  if (quit) PostQuitMessage(quitCode);
  // After WM_QUIT, or when the levels ran out without done being set, nothing counts as chosen.
  return g_loop->done ? g_loop->chosen : 0;
}

// Runs the loop: `open` shows its first level; everything is closed on
// every way out and the owner hears that the loop ended.
UINT_PTR Run(Loop& loop, const std::function<bool()>& open) {
  Loop* outer = g_loop;
  g_loop = &loop;
  auto end = ScopeGuard([&] {
    // Noted before CloseFrom empties the stack.
    const bool barLoop = !loop.levels.empty() && loop.levels.front().isBar;
    HWND bar = barLoop ? loop.levels.front().wnd : nullptr;
    CloseFrom(0);
    // Releases the capture only if a menu window has it, so one that the owner has set for itself
    // stays.
    if (HWND c = GetCapture(); c && GetClassName(c) == kMenuClass) ReleaseCapture();
    if (layer::Valid(loop.owner) && !(loop.flags & TPM_NONOTIFY)) {
      SendMessage(loop.owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
      SendMessage(loop.owner, WM_EXITMENULOOP, barLoop ? 0 : 1, 0);
    }
    // After CloseFrom, which works through g_loop, and before RedrawBar, which would still paint
    // the item selected if the loop were found.
    g_loop = outer;
    if (layer::Valid(bar)) RedrawBar(bar);
  });
  // Asks the window holding the mouse to break off what it is doing; if it keeps the capture, that
  // is taken away.
  if (HWND c = GetCapture()) {
    SendMessage(c, WM_CANCELMODE, 0, 0);
    if (GetCapture()) ReleaseCapture();
  }
  if (!open()) return 0;
  return RunLoop();
}

// The bar of a window, measured for its width (kept while neither changes).
struct BarLayout {
  HMENU menu = nullptr;
  unsigned generation = 0;
  // No window is -1 wide, so a new entry is measured at the first request.
  int width = -1;
  std::vector<TRect> rects;
};
std::vector<std::pair<HWND, BarLayout>>& BarLayouts() {
  static std::vector<std::pair<HWND, BarLayout>> v;
  return v;
}

// Needs a valid h->menu. The reference lasts until the next call, which can drop or move entries,
// so callers that send messages while using the rectangles take a copy.
const std::vector<TRect>& BarRects(HWND h, int width) {
  auto& all = BarLayouts();
  std::erase_if(all, [](const auto& e) { return !layer::Valid(e.first) || !Valid(e.second.menu); });
  auto it = std::find_if(all.begin(), all.end(), [&](const auto& e) { return e.first == h; });
  if (it == all.end()) {
    all.emplace_back(h, BarLayout{});
    it = all.end() - 1;
  }
  BarLayout& b = it->second;
  if (b.menu != h->menu || b.generation != h->menu->generation || b.width != width) {
    Level lv;
    lv.isBar = true;
    lv.menu = h->menu;
    lv.wnd = h;
    h->menu->window = h;
    Measure(lv, width);
    b.menu = h->menu;
    // The number Measure started from, not the current one: if the owner changed the menu
    // meanwhile, the next call measures again.
    b.generation = lv.generation;
    b.width = width;
    b.rects = lv.rects;
  }
  return b.rects;
}

int WindowWidth(HWND h) { return h->windowRect.Width(); }

void RedrawBar(HWND h) {
  if (!layer::Valid(h) || !h->menu) return;
  layer::PaintMenuBar(h);
}

// Runs the loop for a window's bar and returns when it has ended; true means that it was started,
// not that something was chosen. An item of -1 selects the first one, and open shows its drop-down
// at once.
bool EnterBar(HWND h, int item, bool keyboard, bool open) {
  if (!layer::Valid(h) || !Valid(h->menu) || g_loop) return false;
  Loop loop;
  loop.owner = h;
  loop.keyboard = keyboard;
  // The hot item is dropped, so the bar does not show it raised once the loop is over.
  g_hotBar = nullptr;
  g_hotItem = -1;
  UINT_PTR chosen = Run(loop, [&] {
    SendMessage(h, WM_ENTERMENULOOP, 0, 0);
    SendMessage(h, WM_INITMENU, reinterpret_cast<WPARAM>(h->menu), 0);
    // WM_ENTERMENULOOP and WM_INITMENU let the owner rebuild or remove the menu.
    if (!layer::Valid(h) || !Valid(h->menu)) return false;
    Level lv;
    lv.isBar = true;
    lv.menu = h->menu;
    lv.wnd = h;
    lv.rects = BarRects(h, WindowWidth(h));
    lv.generation = h->menu->generation;
    if (lv.rects.empty()) return false;
    g_loop->levels.push_back(lv);
    if (item < 0) item = NextSelectable(g_loop->levels[0], -1, 1);
    Select(0, item);
    if (open) OpenSubmenu(0, keyboard);
    return true;
  });
  // Posted once the loop is gone, so the handler can open a menu again. The window may have been
  // destroyed in the meantime.
  if (chosen && layer::Valid(h)) PostMessage(h, WM_COMMAND, chosen, 0);
  return true;
}

}  // namespace

UINT TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const TRect*) {
  layer::EnsureQt();
  if (!Valid(menu) || g_loop) return 0;
  Loop loop;
  loop.owner = owner;
  loop.flags = flags;
  HWND top = layer::Valid(owner) ? layer::TopLevelOf(owner) : nullptr;
  // Access letters are underlined from the start if the top-level window is showing its own.
  loop.keyboard = layer::Valid(top) && !(top->uiState & UISF_HIDEACCEL);
  UINT_PTR chosen = Run(loop, [&] {
    if (layer::Valid(owner) && !(flags & TPM_NONOTIFY)) SendMessage(owner, WM_ENTERMENULOOP, 1, 0);
    return OpenLevel(menu, nullptr, false, TPoint{x, y}, flags);
  });
  // The caller gets the id itself, 0 if nothing was chosen, and no WM_COMMAND is posted.
  if (flags & TPM_RETURNCMD) return static_cast<UINT>(chosen);
  if (chosen && layer::Valid(owner)) PostMessage(owner, WM_COMMAND, chosen, 0);
  return chosen ? 1 : 0;
}

bool EndMenu() {
  if (!g_loop) return false;
  g_loop->done = true;
  layer::MarkNewWork();
  return true;
}

bool SetMenu(HWND h, HMENU menu) {
  // A child window has no bar. A null menu is accepted and takes the bar away.
  if (!layer::Valid(h) || h->parent || (menu && !Valid(menu))) return false;
  // The former menu is detached and not destroyed, so it remains the caller's to reuse or destroy.
  if (Valid(h->menu) && h->menu->window == h) h->menu->window = nullptr;
  h->menu = menu;
  if (menu) menu->window = h;
  layer::RecalcNonClient(h, true);
  layer::UpdateNonClient(h);
  return true;
}

HMENU GetMenu(HWND h) { return layer::Valid(h) && Valid(h->menu) ? h->menu : nullptr; }

bool DrawMenuBar(HWND h) {
  if (!layer::Valid(h) || !Valid(h->menu)) return false;
  layer::RecalcNonClient(h, true);
  layer::UpdateNonClient(h);
  return true;
}

bool GetMenuItemRect(HWND h, HMENU menu, UINT item, TRect* rect) {
  if (!rect || !Valid(menu)) return false;
  // A drop-down has a place only while the loop shows it, so the open levels are asked first. Both
  // ways give screen coordinates.
  if (g_loop)
    for (const Level& lv : g_loop->levels)
      if (lv.menu == menu && item < lv.rects.size()) {
        *rect = ItemOnScreen(lv, static_cast<int>(item));
        return true;
      }
  if (layer::Valid(h) && h->menu == menu) {
    const auto& rects = BarRects(h, WindowWidth(h));
    if (item >= rects.size()) return false;
    *rect = rects[item];
    OffsetRect(*rect, h->windowRect.Left, h->windowRect.Top);
    return true;
  }
  return false;
}

UINT GetMenuState(HMENU m, UINT id, UINT flags) {
  HMENU where = nullptr;
  int i = Locate(m, id, flags, &where);
  if (i < 0) return 0xFFFFFFFF;
  const MenuItemRec& it = where->items[static_cast<size_t>(i)];
  // The highlight is not kept in the item's flags; it is worked out from the selection of the
  // running loop.
  UINT r = it.flags & 0xFFFF & ~UINT(MF_HILITE);
  if (g_loop)
    for (const Level& lv : g_loop->levels)
      if (lv.menu == where && lv.sel == i) r |= MF_HILITE;
  // For a submenu the second byte holds its item count: flags of 0x10 and five items give 0x0510.
  // The count stops at 255 to fit the byte.
  if ((it.flags & MF_POPUP) && Valid(it.sub))
    r = (r & 0xFF) | (static_cast<UINT>(std::min<size_t>(it.sub->items.size(), 255)) << 8);
  return r;
}

namespace layer {

HWND MenuLoopWindow() {
  if (!g_loop || g_loop->levels.empty()) return nullptr;
  return g_loop->levels.back().wnd;
}

int MenuBarHeight(HWND h, int width) {
  if (!Valid(h) || !::Valid(h->menu)) return 0;
  const auto& rects = BarRects(h, width);
  // A bar without items still keeps the height of one row.
  int bottom = GetSystemMetrics(SM_CYMENU);
  for (const TRect& r : rects) bottom = std::max(bottom, r.Bottom);
  return bottom;
}

void PaintMenuBar(HWND h) {
  if (!Valid(h) || !::Valid(h->menu)) return;
  const int width = WindowWidth(h);
  // A copy, since owner-drawn items send messages while the rectangles are in use.
  const auto rects = BarRects(h, width);
  HDC dc = GetWindowDC(h);
  TRect all = Rect(0, 0, width, MenuBarHeight(h, width));
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  int sel = -1, hot = -1;
  // The loop's selection comes before hot tracking, so an item is drawn either sunken or raised.
  if (g_loop && !g_loop->levels.empty() && g_loop->levels.front().isBar && g_loop->levels.front().wnd == h)
    sel = g_loop->levels.front().sel;
  else if (g_hotBar == h)
    hot = g_hotItem;
  Loop* keep = g_loop;
  DrawItems(dc, h->menu, rects, sel, hot, true, h);
  (void)keep;
  ReleaseDC(h, dc);
}

// Covers the whole strip of the bar, including the part beside its last item.
bool MenuBarHit(HWND h, TPoint pt) {
  if (!Valid(h) || !::Valid(h->menu)) return false;
  TRect r = Rect(0, 0, WindowWidth(h), MenuBarHeight(h, WindowWidth(h)));
  OffsetRect(r, h->windowRect.Left, h->windowRect.Top);
  return PtInRect(r, pt);
}

void MenuBarMouse(HWND h, UINT msg, TPoint pt) {
  if (!Valid(h) || !::Valid(h->menu)) return;
  int item = -1;
  const auto rects = BarRects(h, WindowWidth(h));
  for (size_t i = 0; i < rects.size(); ++i) {
    TRect r = rects[i];
    OffsetRect(r, h->windowRect.Left, h->windowRect.Top);
    if (PtInRect(r, pt)) item = static_cast<int>(i);
  }
  if (msg == WM_NCLBUTTONDOWN) {
    // EnterBar does not return until the menu has been closed.
    if (item >= 0 && !IsSeparator(h->menu->items[static_cast<size_t>(item)])) EnterBar(h, item, false, true);
    return;
  }
  // Hot tracking: the item under the mouse is drawn raised.
  int hot = msg == WM_NCMOUSEMOVE ? item : -1;
  // Mouse moves within one item cause no repaint.
  if (g_hotBar == h && g_hotItem == hot) return;
  // The bar hears when the pointer leaves it, to drop the hot item.
  if (hot >= 0) {
    TRACKMOUSEEVENT t;
    t.dwFlags = TME_LEAVE | TME_NONCLIENT;
    t.hwndTrack = h;
    TrackMouseEvent(&t);
  }
  HWND was = g_hotBar;
  // Both are set before the redraws, because PaintMenuBar reads them. The window that had the hot
  // item is redrawn as well, or it would stay raised there.
  g_hotBar = hot >= 0 ? h : nullptr;
  g_hotItem = hot;
  if (Valid(was) && was != h) RedrawBar(was);
  RedrawBar(h);
}

void MenuBarKey(HWND h, WPARAM ch) {
  if (!Valid(h) || !::Valid(h->menu) || g_loop || h->menu->items.empty()) return;
  // 0 stands for the menu key without a letter: the first item is selected and nothing opens.
  if (ch == 0) {
    EnterBar(h, -1, true, false);
    return;
  }
  for (size_t i = 0; i < h->menu->items.size(); ++i) {
    const MenuItemRec& it = h->menu->items[i];
    if (!IsSeparator(it) && !(it.flags & MF_OWNERDRAW) && LetterMatches(it.text, static_cast<char>(ch))) {
      EnterBar(h, static_cast<int>(i), true, true);
      return;
    }
  }
  // Owner-drawn bars answer for their letters themselves.
  LRESULT r = SendMessage(h, WM_MENUCHAR, MAKEWPARAM(ch, 0), reinterpret_cast<LPARAM>(h->menu));
  // Either answer opens the bar at the item named in the low word. Window, menu and position are
  // checked again, as the owner may have changed them while answering.
  if (HIWORD(static_cast<std::uintptr_t>(r)) == MNC_EXECUTE || HIWORD(static_cast<std::uintptr_t>(r)) == MNC_SELECT) {
    const int at = LOWORD(static_cast<std::uintptr_t>(r));
    if (Valid(h) && ::Valid(h->menu) && at < static_cast<int>(h->menu->items.size())) EnterBar(h, at, true, true);
    return;
  }
  MessageBeep(0);
}

}  // namespace layer
