// The combo box window: its edit or painted selection field, its button and
// its list (a child below the field, or a popup list dropped below it).

#include "platform/gui/ComboBox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/gui/EditWindow.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/detail/WindowClasses.h"

namespace {

// Implements the combo box as a parent window that draws its own frame and button and steers two
// helper windows, an optional edit and a list box. Per-box state sits in a map from window handle
// to Combo, made at WM_NCCREATE and erased at WM_NCDESTROY, while the items themselves live in the
// list window. EditProc and ListProc catch input meant for the parts and turn it into calls to
// Key, Open, Close and Choose; SetSel then brings the index, the list and the edit into line, and
// Notify reports to the parent. A notification runs the parent's code at once, and that code may
// destroy the box, so state has to be looked up again with Find after one.
constexpr std::intptr_t kListId = 1000, kEditId = 1001;
constexpr const char* kListClass = "ComboLBox";

// State of one box. The list window holds the strings and item data; sel is only an index into it,
// with -1 for no selection, so it must be adjusted whenever items come or go.
struct Combo {
  HWND h = nullptr;
  HWND edit = nullptr;
  HWND list = nullptr;
  HFONT font = nullptr;
  int sel = -1;            // the current selection (the list may show another while the mouse moves over it)
  // Height of the text row alone, without border or padding; CreateParts replaces this starting
  // value by the font's height.
  int fieldItemHeight = 13;
  // Acts as an upper limit on the rows Open shows: with 30, a list of 100 items drops 30 rows and
  // a list of 5 drops 5.
  int minVisible = 30;
  // Open uses the larger of this and the box's own width, so 0 means as wide as the box.
  int droppedWidth = 0;
  bool dropped = false;
  // Covers the box and its edit together, so focus passing between the two is not reported to the
  // parent.
  bool focused = false;
  bool buttonHeld = false;  // the press that opened the list is not released yet
  bool listPressed = false;  // the left button went down inside the dropped list
  bool settingEdit = false;  // the box itself sets the edit's text: no notifications
  // While set, ListProc does not take a lost mouse capture as a reason to close the list.
  bool scrolling = false;    // the dropped list's scroll bar is being worked

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
  // The kind is a number in the two low style bits, not a set of flags: CBS_DROPDOWNLIST (3)
  // contains the bits of the other two, so it has to be compared whole.
  DWORD Kind() const { return Style() & 3u; }
  bool Simple() const { return Kind() == CBS_SIMPLE; }
  bool DropList() const { return Kind() == CBS_DROPDOWNLIST; }
  bool HasEdit() const { return edit != nullptr; }
  DWORD ExStyle() const { return static_cast<DWORD>(GetWindowLong(h, GWL_EXSTYLE)); }
  // The box has no non-client border (WM_NCCALCSIZE returns 0), so this thickness is taken out of
  // the client area by Inner and added back by FieldHeight.
  int Border() const { return (ExStyle() & WS_EX_CLIENTEDGE) ? 2 : 1; }
  // Read right to left, the button stands where the scroll bar does (at the
  // left), the text at the right.
  bool ButtonAtLeft() const { return (ExStyle() & WS_EX_LEFTSCROLLBAR) != 0; }
  bool TextAtRight() const { return (ExStyle() & WS_EX_RIGHT) != 0; }
  bool RightToLeftReading() const { return (ExStyle() & WS_EX_RTLREADING) != 0; }
  // With a row of 13 and a client edge this is 13 + 4 + 4 = 21. Inside the border 17 remain, and
  // the one-pixel inset used by Layout and Paint leaves 15 for the text.
  int FieldHeight() const { return fieldItemHeight + 2 * Border() + 4; }
  int Count() const { return list ? static_cast<int>(SendMessage(list, LB_GETCOUNT)) : 0; }
  // Takes a wide integer so that an index from a message is checked before it is narrowed to int.
  // Without a list, Count is 0 and no index is valid.
  bool Valid(long long i) const { return i >= 0 && i < Count(); }
};

// The map is allocated once and not freed, so windows destroyed late in program exit still find
// it. Holding each Combo by pointer keeps references to it good when the map grows.
std::unordered_map<HWND, std::unique_ptr<Combo>>& Combos() {
  static auto* m = new std::unordered_map<HWND, std::unique_ptr<Combo>>;
  return *m;
}

// Gives null for a handle that has no state; a pointer it returned dies with WM_NCDESTROY, so do
// not keep one across calls that can destroy the box.
Combo* Find(HWND h) {
  auto it = Combos().find(h);
  return it == Combos().end() ? nullptr : it->second.get();
}

// Sends a notification to the parent; false when the box did not survive it.
bool Notify(HWND h, Word code) {
  HWND parent = GetParent(h);
  if (parent) {
    int id = static_cast<int>(GetWindowLongPtr(h, GWLP_ID));
    SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(h));
  }
  // SendMessage returns after the parent's handler has run. When this is true, the caller's next
  // Find gives a usable pointer.
  return IsWindow(h) && Find(h);
}

// ---------------------------------------------------------------------------
// Geometry

TRect Inner(const Combo& c) {
  TRect r;
  GetClientRect(c.h, &r);
  // In a simple box only the top strip is the field; the list takes the client area below it.
  if (c.Simple()) r.Bottom = std::min(r.Bottom, c.FieldHeight());
  InflateRect(r, -c.Border(), -c.Border());
  return r;
}

// The limits keep the button inside the inner area when the box is narrower than a scroll bar.
// With an inner area from 2 to 98 and a bar 17 wide, the button spans 81 to 98 and FieldRect gives
// 2 to 81.
TRect ButtonRect(const Combo& c) {
  if (c.Simple()) return {};
  TRect r = Inner(c);
  if (c.ButtonAtLeft()) r.Right = std::min(r.Right, r.Left + GetSystemMetrics(SM_CXVSCROLL));
  else r.Left = std::max(r.Left, r.Right - GetSystemMetrics(SM_CXVSCROLL));
  return r;
}

TRect FieldRect(const Combo& c) {
  TRect r = Inner(c);
  if (c.Simple()) return r;
  if (c.ButtonAtLeft()) r.Left = ButtonRect(c).Right;
  else r.Right = ButtonRect(c).Left;
  return r;
}

void Layout(Combo& c) {
  TRect client;
  GetClientRect(c.h, &client);
  // Only child parts are placed here; a popup list gets its position from Open each time it drops.
  // Sizes are held at 0 or more for boxes smaller than their border.
  if (c.edit) {
    TRect f = FieldRect(c);
    MoveWindow(c.edit, f.Left + 1, f.Top + 1, std::max(0, f.Width() - 2), std::max(0, f.Height() - 2), true);
  }
  if (c.Simple() && c.list)
    MoveWindow(c.list, 0, c.FieldHeight(), client.Width(), std::max(0, client.Height() - c.FieldHeight()), true);
  InvalidateRect(c.h, nullptr, false);
}

// Keeps the window as high as its field (a simple box keeps its height).
void FitHeight(Combo& c) {
  if (c.Simple()) return;
  TRect r;
  GetWindowRect(c.h, &r);
  // A box that already fits is left alone. A resize comes back as WM_SIZE and so runs Layout
  // again.
  if (r.Height() != c.FieldHeight())
    SetWindowPos(c.h, nullptr, 0, 0, r.Width(), c.FieldHeight(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------
// Selection and the edit

std::string ItemText(const Combo& c, int i) {
  if (!c.Valid(i)) return {};
  LRESULT n = SendMessage(c.list, LB_GETTEXTLEN, static_cast<WPARAM>(i));
  // One byte more than the length, because LB_GETTEXT also writes the terminator; the resize below
  // drops it. A negative error length counts as 0 and yields an empty string.
  std::string s(static_cast<size_t>(std::max<LRESULT>(0, n)) + 1, '\0');
  SendMessage(c.list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(std::max<LRESULT>(0, n)));
  return s;
}

void SetEditText(Combo& c, const std::string& s) {
  if (!c.edit) return;
  // An EN_CHANGE sent while the text is being set arrives in WM_COMMAND, where it would count as
  // typing and clear c.sel on a closed box. The guard lowers the flag again on leaving.
  c.settingEdit = true;
  ScopeGuard done([&] { c.settingEdit = false; });
  SetWindowText(c.edit, s);
  SendMessage(c.edit, EM_SETSEL, 0, -1);
}

// Makes i (or none) the selection: the list shows it, the edit holds its text.
void SetSel(Combo& c, long long i) {
  // An index out of range becomes -1, for which ItemText is empty, so the edit is emptied too. No
  // CBN_SELCHANGE goes out from here: Choose and MoveTo send it for user actions.
  c.sel = c.Valid(i) ? static_cast<int>(i) : -1;
  SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.sel));
  if (c.edit) SetEditText(c, ItemText(c, c.sel));
  InvalidateRect(c.h, nullptr, false);
}

// ---------------------------------------------------------------------------
// Dropping the list down and closing it

int ListHeight(const Combo& c, int rows) {
  int n = c.Count(), total = 0;
  // An empty list still drops down with the height of one row.
  if (n == 0) return static_cast<int>(SendMessage(c.list, LB_GETITEMHEIGHT, 0));
  int top = std::clamp(c.sel, 0, n - 1);
  // Starts no later than the last full page: with 50 items, 30 rows and selection 40, top is
  // min(40, 20) = 20 and items 20 to 49 are measured. Heights are added one by one because
  // owner-drawn items can differ.
  top = std::max(0, std::min(top, n - rows));
  for (int i = top; i < top + rows && i < n; ++i) total += static_cast<int>(SendMessage(c.list, LB_GETITEMHEIGHT, static_cast<WPARAM>(i)));
  return total;
}

void Open(HWND h) {
  Combo* c = Find(h);
  if (!c || c->dropped || c->Simple() || !IsWindowEnabled(h)) return;
  // The parent may fill the list now.
  if (!Notify(h, CBN_DROPDOWN)) return;
  // The parent's handler has just run, so the state is fetched anew, and the item count is read
  // only from here on.
  c = Find(h);
  TRect wr;
  GetWindowRect(h, &wr);
  int rows = std::clamp(c->Count(), 1, std::max(1, c->minVisible));
  // The extra 2 are the popup's one-pixel border above and below.
  int height = ListHeight(*c, rows) + 2;
  int width = std::max(wr.Width(), c->droppedWidth);
  MONITORINFO mi;
  GetMonitorInfo(MonitorFromRect(&wr, MONITOR_DEFAULTTONEAREST), &mi);
  int y = wr.Bottom;
  // The list goes above the box only if it does not fit below and does fit above. With a work area
  // from 0 to 1000, a box from 900 to 921 and a height of 200, 1121 is too low, so y becomes 700.
  if (y + height > mi.rcWork.Bottom && wr.Top - height >= mi.rcWork.Top) y = wr.Top - height;
  // Shifts the list left to stay inside the right edge; if it is wider than the work area, the
  // left edge wins.
  int x = std::max<int>(mi.rcWork.Left, std::min<int>(wr.Left, mi.rcWork.Right - width));
  // Has to be set before the capture below, since ListProc ignores presses and releases while the
  // list is not dropped.
  c->dropped = true;
  SetWindowPos(c->list, HWND_TOPMOST, x, y, width, height, SWP_NOACTIVATE);
  // The selection shows, from the top when it stands on the first page.
  SendMessage(c->list, LB_SETTOPINDEX, static_cast<WPARAM>(c->sel < rows ? 0 : c->sel));
  SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(c->sel));
  // Shown without activation, so the focus stays with the box or its edit and keys keep arriving
  // there.
  ShowWindow(c->list, SW_SHOWNA);
  UpdateWindow(c->list);
  // With the capture the list also receives presses outside itself, which is how ListProc knows
  // when to close.
  SetCapture(c->list);
  InvalidateRect(h, nullptr, false);
}

// Closes the dropped list: CBN_SELENDOK or CBN_SELENDCANCEL, then CBN_CLOSEUP.
void Close(HWND h, bool ok) {
  // The ok flag only picks which notification is sent; the selection is whatever c.sel holds, so a
  // caller with a new choice must set it first, as Choose does.
  Combo* c = Find(h);
  if (!c || !c->dropped) return;
  if (!Notify(h, ok ? CBN_SELENDOK : CBN_SELENDCANCEL)) return;
  c = Find(h);
  if (!c->dropped) return;  // closed meanwhile
  // Cleared before the capture is released: the release sends WM_CAPTURECHANGED to the list, and
  // ListProc would otherwise call Close again.
  c->dropped = false;
  c->buttonHeld = c->listPressed = false;
  ShowWindow(c->list, SW_HIDE);
  if (GetCapture() == c->list) ReleaseCapture();
  // Moving the mouse changes the list's highlight but not c.sel, so the highlight is put back
  // here.
  SendMessage(c->list, LB_SETCURSEL, static_cast<WPARAM>(c->sel));
  InvalidateRect(h, nullptr, false);
  Notify(h, CBN_CLOSEUP);
}

// A choice in the dropped list (or the simple box's list) by the mouse.
void Choose(HWND h, int i) {
  Combo* c = Find(h);
  if (!c) return;
  // Set before closing, so the parent already reads the new index in CBN_SELENDOK and CBN_CLOSEUP,
  // which come ahead of CBN_SELCHANGE. Picking the current item again in a dropped list is still
  // reported.
  SetSel(*c, i);
  if (c->dropped) {
    Close(h, true);
    if (!Find(h)) return;
  }
  Notify(h, CBN_SELCHANGE);
}

// A move of the selection by the keys or the wheel, open or closed.
void MoveTo(HWND h, int i) {
  Combo* c = Find(h);
  if (!c || c->Count() == 0) return;
  // Callers may pass an index beyond either end. Up on the first item gives -1, is clamped back to
  // 0, equals c->sel and so sends nothing.
  i = std::clamp(i, 0, c->Count() - 1);
  if (i == c->sel) return;
  SetSel(*c, i);
  Notify(h, CBN_SELCHANGE);
}

int PageRows(const Combo& c) {
  if (c.dropped || c.Simple()) {
    TRect r;
    GetClientRect(c.list, &r);
    // At least 1, which keeps the division below valid. The first item's height stands for all
    // rows, so the page is an estimate for items of varying height.
    int ih = std::max(1, static_cast<int>(SendMessage(c.list, LB_GETITEMHEIGHT, 0)));
    return std::max(1, r.Height() / ih);
  }
  return std::max(1, c.minVisible);
}

// The box's keys; true when taken.
bool Key(HWND h, Word key, bool alt) {
  Combo* c = Find(h);
  if (!c) return false;
  // F4, Alt+Up and Alt+Down toggle the list. Alt+F4 is left out, so it goes on to default handling
  // and can close the window.
  if ((key == VK_F4 && !alt) || (alt && (key == VK_DOWN || key == VK_UP))) {
    if (c->Simple()) return false;
    if (c->dropped) Close(h, true);
    else Open(h);
    return true;
  }
  if (alt) return false;
  // Enter and Escape are taken only while the list is open; otherwise the caller sees false and
  // can treat them in its own way.
  if (c->dropped && (key == VK_RETURN || key == VK_ESCAPE)) {
    Close(h, key == VK_RETURN);
    return true;
  }
  int page = PageRows(*c);
  int from = c->sel;
  switch (key) {
    // With nothing selected, this and the next three keys go to the first item. They count as
    // taken even when the selection cannot move, so the edit does not act on them.
    case VK_UP: MoveTo(h, from < 0 ? 0 : from - 1); return true;
    case VK_DOWN: MoveTo(h, from < 0 ? 0 : from + 1); return true;
    // A page step leaves one row in common with the page before: with 10 rows, item 20 goes to 11.
    // The minimum of 1 keeps a one-row list moving.
    case VK_PRIOR: MoveTo(h, from < 0 ? 0 : from - std::max(1, page - 1)); return true;
    case VK_NEXT: MoveTo(h, from < 0 ? 0 : from + std::max(1, page - 1)); return true;
    case VK_HOME:
      // In a box with an edit, Home and End belong to the text caret.
      if (c->HasEdit()) return false;
      MoveTo(h, 0);
      return true;
    case VK_END:
      if (c->HasEdit()) return false;
      MoveTo(h, c->Count() - 1);
      return true;
    default: return false;
  }
}

// ---------------------------------------------------------------------------
// Focus

void GotFocus(HWND h) {
  Combo* c = Find(h);
  if (!c || c->focused) return;
  c->focused = true;
  InvalidateRect(h, nullptr, false);
  Notify(h, CBN_SETFOCUS);
}

void LostFocus(HWND h, HWND to) {
  Combo* c = Find(h);
  // A move to the box itself or its edit is not a loss of focus.
  if (!c || !c->focused || to == h || (to && to == c->edit)) return;
  // Closing comes first, so the parent hears CBN_SELENDCANCEL and CBN_CLOSEUP before
  // CBN_KILLFOCUS. It may destroy the box in between, hence the new lookup.
  if (c->dropped) Close(h, false);
  c = Find(h);
  if (!c) return;
  c->focused = false;
  InvalidateRect(h, nullptr, false);
  Notify(h, CBN_KILLFOCUS);
}

// ---------------------------------------------------------------------------
// Painting

HBRUSH AskBrush(const Combo& c, HDC dc, UINT msg) {
  // The parent may also change the text and background colours of dc while it answers. A brush it
  // returns stays its own, which is why Paint deletes only the one it made itself.
  HWND parent = GetParent(c.h);
  if (!parent) return nullptr;
  return reinterpret_cast<HBRUSH>(SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(c.h)));
}

void Paint(Combo& c, HDC dc) {
  TRect client;
  GetClientRect(c.h, &client);
  bool enabled = IsWindowEnabled(c.h);
  // The default colours go in before the parent is asked, so that its own settings win.
  SetTextColor(dc, static_cast<COLORREF>(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
  SetBkColor(dc, static_cast<COLORREF>(GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE)));
  HBRUSH brush = AskBrush(c, dc, enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
  HBRUSH own = nullptr;
  // Without a brush from the parent, the fill follows the background colour now in dc, which the
  // parent may have changed.
  if (!brush) brush = own = CreateSolidBrush(GetBkColor(dc));
  ScopeGuard freeBrush([&] {
    if (own) DeleteObject(own);
  });
  COLORREF text = GetTextColor(dc);
  TRect frame = client;
  if (c.Simple()) frame.Bottom = std::min(frame.Bottom, c.FieldHeight());
  FillRect(dc, &frame, brush);
  if (c.Border() == 2) DrawEdge(dc, &frame, EDGE_SUNKEN, BF_RECT);
  else FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWFRAME));
  if (!c.Simple()) {
    TRect b = ButtonRect(c);
    UINT state = DFCS_SCROLLCOMBOBOX;
    // The button looks pressed only until the mouse is released, even if the list stays open after
    // that.
    if (c.dropped && c.buttonHeld) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &b, DFC_SCROLL, state);
  }
  // For the other kinds the edit window shows the text.
  if (!c.DropList()) return;
  // The drop-down list's own field: the selection, highlighted while the
  // box has the focus and the list is closed.
  TRect f = FieldRect(c);
  InflateRect(f, -1, -1);
  bool hot = c.focused && !c.dropped;
  DWORD style = c.Style();
  HFONT oldFont = SelectObject(dc, c.font ? c.font : GetStockFont(DEFAULT_GUI_FONT));
  ScopeGuard restoreFont([&] { SelectObject(dc, oldFont); });
  if (style & (DWORD{CBS_OWNERDRAWFIXED} | DWORD{CBS_OWNERDRAWVARIABLE})) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetWindowLongPtr(c.h, GWLP_ID));
    // Without a selection this is -1 converted to unsigned, and itemData below is 0; the parent's
    // drawing code has to expect that.
    dis.itemID = static_cast<UINT>(c.sel);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (hot ? ODS_SELECTED | ODS_FOCUS : 0u) | (enabled ? 0u : ODS_DISABLED);
    dis.hwndItem = c.h;
    dis.hDC = dc;
    dis.rcItem = f;
    dis.itemData = c.sel >= 0 ? static_cast<UINT_PTR>(SendMessage(c.list, LB_GETITEMDATA, static_cast<WPARAM>(c.sel))) : 0;
    // The saved state undoes the clipping and anything the parent's drawing leaves selected in dc.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, f.Left, f.Top, f.Right, f.Bottom);
    if (HWND parent = GetParent(c.h)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
    return;
  }
  std::string s = ItemText(c, c.sel);
  // Centres the line: a field of 15 and a font of 13 give an offset of 1. A font taller than the
  // field starts at the top edge.
  int y = f.Top + std::max(0, (f.Height() - FontHeight(c.font)) / 2);
  int x = f.Left + 2;
  if (c.TextAtRight()) {
    TSize extent;
    GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &extent);
    x = f.Right - 2 - extent.cx;
  }
  const UINT reading = c.RightToLeftReading() ? UINT{ETO_RTLREADING} : UINT{0};
  if (hot) {
    SetBkColor(dc, static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHT)));
    SetTextColor(dc, static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHTTEXT)));
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED | reading, &f, s.data(), static_cast<int>(s.size()), nullptr);
    DrawFocusRect(dc, &f);
  } else {
    // The field was already filled with the brush, so only the glyphs are drawn; the highlighted
    // case instead fills f through ETO_OPAQUE.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text);
    ExtTextOut(dc, x, y, ETO_CLIPPED | reading, &f, s.data(), static_cast<int>(s.size()), nullptr);
    SetBkMode(dc, OPAQUE);
  }
}

// ---------------------------------------------------------------------------
// The list part: a list box that never takes the focus; dropped down, it
// holds the mouse until a choice or a press elsewhere closes it.

HWND ComboOf(HWND list) { return reinterpret_cast<HWND>(GetWindowLongPtr(list, GWLP_USERDATA)); }

bool InClient(HWND h, int x, int y) {
  TRect r;
  GetClientRect(h, &r);
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

int ItemAt(HWND list, int x, int y) {
  LRESULT r = SendMessage(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(x, y));
  // A nonzero high word marks a point outside the list, reported as -1.
  if (HIWORD(static_cast<std::uintptr_t>(r)) != 0) return -1;
  return LOWORD(static_cast<std::uintptr_t>(r));
}

LRESULT ListProc(HWND list, UINT msg, WPARAM w, LPARAM l) {
  HWND h = ComboOf(list);
  Combo* c = Find(h);
  // Messages that arrive while the list is being created, before its owner and c->list are stored,
  // go to the plain list box procedure, as do those after WM_DESTROY has cleared c->list.
  if (!c || c->list != list) return ListBoxWindowProc(list, msg, w, l);
  int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
  if (c->Simple()) {
    switch (msg) {
      case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK: {
        // The list does not keep the focus itself. Setting it can run the parent's focus handlers,
        // so the box is looked up again below.
        SetFocus(c->edit ? c->edit : h);
        int i = ItemAt(list, x, y);
        if (i < 0 || !Find(h)) return 0;
        // A click on the item already selected sends no CBN_SELCHANGE, but a double click on it is
        // still reported.
        if (i != Find(h)->sel) Choose(h, i);
        if (msg == WM_LBUTTONDBLCLK && Find(h)) Notify(h, CBN_DBLCLK);
        return 0;
      }
      // The list box procedure never saw the press, so the matching moves and release are kept
      // from it too.
      case WM_LBUTTONUP:
      case WM_MOUSEMOVE: return 0;
      default: return ListBoxWindowProc(list, msg, w, l);
    }
  }
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_SETFOCUS: return 0;
    case WM_MOUSEMOVE:
      if (c->dropped && InClient(list, x, y)) {
        int i = ItemAt(list, x, y);
        // Only the list's highlight follows the mouse; c->sel and the edit stay as they are until
        // a release chooses the item.
        if (i >= 0 && i != static_cast<int>(SendMessage(list, LB_GETCURSEL))) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i));
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (!c->dropped) return 0;
      if (InClient(list, x, y)) {
        c->listPressed = true;
        int i = ItemAt(list, x, y);
        if (i >= 0) SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(i));
        return 0;
      }
      {
        // The list's scroll bar scrolls it; a press anywhere else closes
        // the list (and goes nowhere else).
        TPoint p{x, y};
        // While captured, presses on the scroll bar arrive as client messages with points outside
        // the client area, so the hit test has to be made by hand in screen coordinates.
        ClientToScreen(list, &p);
        LRESULT hit = SendMessage(list, WM_NCHITTEST, 0, MAKELPARAM(p.X, p.Y));
        if (hit == HTVSCROLL) {
          c->scrolling = true;
          ListBoxWindowProc(list, WM_NCLBUTTONDOWN, static_cast<WPARAM>(hit), MAKELPARAM(p.X, p.Y));
          // Working the scroll bar can take the capture and let other messages run. The state is
          // therefore fetched again, and the capture is taken back if the list is still open.
          c = Find(h);
          if (!c) return 0;
          c->scrolling = false;
          if (c->dropped) SetCapture(list);
          return 0;
        }
      }
      Close(h, false);
      return 0;
    case WM_LBUTTONUP: {
      if (!c->dropped) return 0;
      // A release chooses only if the press began in the list or on the box. Pressing the button,
      // dragging to an item and letting go picks it; letting go over the button gives -1 and
      // leaves the list open.
      bool chose = (c->listPressed || c->buttonHeld) && InClient(list, x, y);
      int i = chose ? ItemAt(list, x, y) : -1;
      c->listPressed = c->buttonHeld = false;
      // Repaints the box so that its button comes up again.
      InvalidateRect(h, nullptr, false);
      if (i >= 0) Choose(h, i);
      return 0;
    }
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (c->dropped && !InClient(list, x, y)) Close(h, false);
      return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the list goes.
      if (c->dropped && !c->scrolling && reinterpret_cast<HWND>(l) != list) Close(h, false);
      return 0;
    default: return ListBoxWindowProc(list, msg, w, l);
  }
}

// The edit part: the box's keys first, then the edit's own handling.
LRESULT EditProc(HWND edit, UINT msg, WPARAM w, LPARAM l) {
  HWND h = GetParent(edit);
  Combo* c = Find(h);
  if (c && c->edit == edit) {
    switch (msg) {
      case WM_KEYDOWN:
        // A key the box takes does not reach the edit, so Up and Down change the selection instead
        // of moving the caret.
        if (Key(h, static_cast<Word>(w), false)) return 0;
        break;
      case WM_SYSKEYDOWN:
        if (Key(h, static_cast<Word>(w), true)) return 0;
        break;
      case WM_CHAR:
        // The Enter or Escape that closed the list types nothing.
        if ((w == '\r' || w == 0x1B) && c->dropped) return 0;
        break;
      case WM_GETDLGCODE: {
        LRESULT code = EditWindowProc(edit, msg, w, l);
        // While the list is open, a dialog must hand over Enter and Escape instead of using them
        // for its own buttons.
        return c->dropped ? code | DLGC_WANTALLKEYS : code;
      }
      case WM_MOUSEWHEEL: return SendMessage(h, msg, w, l);
      default: break;
    }
  }
  return EditWindowProc(edit, msg, w, l);
}

// The parts start at a token size; Layout or Open gives them their real one. The font must reach
// the list before its item height is asked for at the end.
void CreateParts(Combo& c) {
  DWORD style = c.Style();
  c.fieldItemHeight = FontHeight(c.font);
  if (c.Kind() != CBS_DROPDOWNLIST) {
    DWORD es = WS_CHILD | WS_VISIBLE;
    if (c.TextAtRight()) es |= ES_RIGHT;
    if (style & CBS_AUTOHSCROLL) es |= ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) es |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) es |= ES_LOWERCASE;
    c.edit = CreateWindowWithProc(0, "EDIT", "", es, 0, 0, 10, 10, c.h, nullptr, nullptr, EditProc);
    if (c.edit) SetWindowLongPtr(c.edit, GWLP_ID, kEditId);
  }
  // Strings are kept even for owner-drawn lists, so ItemText works for them. LBS_NOINTEGRALHEIGHT
  // stops the list from rounding the height it is given to whole rows.
  DWORD ls = WS_VSCROLL | DWORD{LBS_HASSTRINGS} | DWORD{LBS_NOINTEGRALHEIGHT};
  if (style & CBS_SORT) ls |= LBS_SORT;
  if (style & CBS_OWNERDRAWFIXED) ls |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) ls |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_DISABLENOSCROLL) ls |= LBS_DISABLENOSCROLL;
  if (c.Simple()) {
    c.list = CreateWindowWithProc(WS_EX_CLIENTEDGE, kListClass, "", ls | WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, c.h,
                                  nullptr, nullptr, ListProc);
  } else {
    c.list = CreateWindowWithProc(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kListClass, "",
                                  ls | WS_POPUP | WS_BORDER, 0, 0, 10, 10, c.h, nullptr, nullptr, ListProc);
  }
  if (c.list) {
    SetWindowLongPtr(c.list, GWLP_ID, kListId);
    // This is the link ListProc follows back to its box.
    SetWindowLongPtr(c.list, GWLP_USERDATA, reinterpret_cast<std::intptr_t>(c.h));
    SetListBoxNotifyWindow(c.list, c.h);
  }
  SendMessage(c.list, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), 0);
  if (c.edit) SendMessage(c.edit, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), 0);
  // An owner-drawn field takes its height from the list's first item instead of from the font.
  if (style & (DWORD{CBS_OWNERDRAWFIXED} | DWORD{CBS_OWNERDRAWVARIABLE}))
    c.fieldItemHeight = static_cast<int>(SendMessage(c.list, LB_GETITEMHEIGHT, 0));
}

// Items of owner-drawn lists are told to the box's parent as the box's.
LRESULT ForwardOwnerDraw(Combo& c, UINT msg, LPARAM l) {
  HWND parent = GetParent(c.h);
  if (!parent || !l) return 0;
  UINT id = static_cast<UINT>(GetWindowLongPtr(c.h, GWLP_ID));
  // The structure is rewritten in place and passed on, so a height the parent fills in for
  // WM_MEASUREITEM gets back to the list.
  if (msg == WM_DRAWITEM) {
    auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(l);
    d->CtlType = ODT_COMBOBOX;
    d->CtlID = id;
    d->hwndItem = c.h;
  } else if (msg == WM_MEASUREITEM) {
    auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(l);
    m->CtlType = ODT_COMBOBOX;
    m->CtlID = id;
  } else {
    auto* d = reinterpret_cast<DELETEITEMSTRUCT*>(l);
    d->CtlType = ODT_COMBOBOX;
    d->CtlID = id;
    d->hwndItem = c.h;
  }
  return SendMessage(parent, msg, id, l);
}

LRESULT Text(Combo& c, UINT msg, WPARAM w, LPARAM l) {
  if (c.edit) return SendMessage(c.edit, msg, w, l);
  std::string s = ItemText(c, c.sel);
  if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(s.size());
  // The size w counts the terminator, and 0 has to be refused because w - 1 would wrap around.
  // With w = 4, "Hello" is copied as "Hel" and 3 is returned.
  if (w == 0 || !l) return 0;
  size_t n = std::min<size_t>(s.size(), w - 1);
  std::memcpy(reinterpret_cast<char*>(l), s.data(), n);
  reinterpret_cast<char*>(l)[n] = '\0';
  return static_cast<LRESULT>(n);
}

// A drop-down list takes a text by selecting the item with it.
LRESULT SetText(Combo& c, const char* s) {
  // Set without the settingEdit flag, so a change the edit reports for it is handled like typing.
  if (c.edit) return SendMessage(c.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(s ? s : ""));
  // Starting from -1 searches the whole list. If no item matches, the selection stays as it was.
  LRESULT i = SendMessage(c.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(s ? s : ""));
  if (i < 0) return CB_ERR;
  SetSel(c, i);
  return 1;
}

// The selection follows an item's arrival or departure.
void Inserted(Combo& c, LRESULT at) {
  // An item put in at or before the selection pushes it down: selection 3 with an insertion at 1
  // becomes 4. Error results are negative and change nothing.
  if (at >= 0 && c.sel >= at) ++c.sel;
  // An open list keeps its present highlight, which may be following the mouse.
  if (!c.dropped) SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.sel));
}

}  // namespace

bool ComboBoxStateKept(HWND h) { return Combos().count(h) != 0; }

LRESULT ComboBoxWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // Handled before the lookup, since this drops the state; the reference c used further down must
  // not outlive it.
  if (msg == WM_NCDESTROY) {
    Combos().erase(h);
    return DefWindowProc(h, msg, w, l);
  }
  // The state is made this early so that WM_NCCALCSIZE and WM_CREATE already find it.
  if (msg == WM_NCCREATE) {
    auto c = std::make_unique<Combo>();
    c->h = h;
    Combos()[h] = std::move(c);
    return DefWindowProc(h, msg, w, l);
  }
  Combo* cp = Find(h);
  if (!cp) return DefWindowProc(h, msg, w, l);
  Combo& c = *cp;
  switch (msg) {
    case WM_CREATE:
      // The parts come first because the field height depends on what CreateParts measures; Layout
      // then places them in the final size.
      CreateParts(c);
      FitHeight(c);
      Layout(c);
      return 0;
    case WM_NCCALCSIZE: return 0;  // the box draws its own border inside
    case WM_NCPAINT: return 0;
    case WM_DESTROY:
      // Marked closed without any notification, so the release of the capture does not lead
      // ListProc into Close.
      if (c.dropped) {
        c.dropped = false;
        if (GetCapture() == c.list) ReleaseCapture();
      }
      // A popup list is not a child and must be destroyed here; a simple box's list goes with its
      // parent.
      if (c.list && !c.Simple()) DestroyWindow(c.list);
      c.list = nullptr;
      break;
    case WM_WINDOWPOSCHANGING:
      if (!c.Simple() && l) {
        auto* wp = reinterpret_cast<WINDOWPOS*>(l);
        // Whatever height a caller asks for, a box with a button keeps that of its field.
        if (!(wp->flags & SWP_NOSIZE)) wp->cy = c.FieldHeight();
      }
      break;
    case WM_SIZE: Layout(c); break;
    case WM_SETFONT:
      c.font = reinterpret_cast<HFONT>(w);
      if (c.edit) SendMessage(c.edit, WM_SETFONT, w, l);
      SendMessage(c.list, WM_SETFONT, w, l);
      // Owner-drawn boxes keep the field height they were given, since the font says nothing about
      // it.
      if (!(c.Style() & (DWORD{CBS_OWNERDRAWFIXED} | DWORD{CBS_OWNERDRAWVARIABLE}))) c.fieldItemHeight = FontHeight(c.font);
      FitHeight(c);
      Layout(c);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case WM_ENABLE:
      if (c.edit) EnableWindow(c.edit, w != 0);
      if (!w && c.dropped) Close(h, false);
      InvalidateRect(h, nullptr, false);
      return 0;
    // Paint fills the whole frame, so erasing first would only cause flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(h, w, [&](HDC dc) { Paint(c, dc); });
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (c.dropped ? LRESULT{DLGC_WANTALLKEYS} : LRESULT{0});
    case WM_SETFOCUS:
      if (c.edit) {
        // The edit answers with EN_SETFOCUS, and GotFocus is called from there.
        SetFocus(c.edit);
        SendMessage(c.edit, EM_SETSEL, 0, -1);
      } else {
        GotFocus(h);
      }
      return 0;
    case WM_KILLFOCUS:
      // With an edit, the box losing the focus usually means handing it to that edit; the real
      // loss is reported by EN_KILLFOCUS.
      if (!c.edit) LostFocus(h, reinterpret_cast<HWND>(w));
      return 0;
    case WM_CANCELMODE:
      Close(h, false);
      return 0;
    case WM_KEYDOWN:
      Key(h, static_cast<Word>(w), false);
      return 0;
    case WM_SYSKEYDOWN:
      if (Key(h, static_cast<Word>(w), true)) return 0;
      break;
    case WM_CHAR:
      // Control characters such as Enter and Escape are skipped.
      if (c.DropList() && static_cast<unsigned char>(w) >= ' ') {
        // The first letter: the next item starting with it, wrapping.
        char s[2] = {static_cast<char>(w), 0};
        // The search starts after the current selection, so typing the same letter again steps
        // through the matching items.
        LRESULT i = SendMessage(c.list, LB_FINDSTRING, static_cast<WPARAM>(c.sel), reinterpret_cast<LPARAM>(s));
        if (i >= 0) MoveTo(h, static_cast<int>(i));
      }
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      HWND focusTo = c.edit ? c.edit : h;
      if (GetFocus() != focusTo) SetFocus(focusTo);
      Combo* after = Find(h);
      if (!after || after->Simple()) return 0;
      TPoint p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
      TRect b = ButtonRect(*after);
      // In a drop-down list the whole field works as the button.
      bool onButton = after->DropList() || (p.X >= b.Left && p.X < b.Right && p.Y >= b.Top && p.Y < b.Bottom);
      if (!onButton) return 0;
      if (after->dropped) {
        Close(h, false);
      } else {
        // Set before Open, which gives the capture to the list; the release then goes to ListProc,
        // which reads this flag.
        after->buttonHeld = true;
        Open(h);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      if (c.dropped) return SendMessage(c.list, msg, w, l);
      // A positive delta means up, so steps are subtracted: +120 moves item 5 to 4. From no
      // selection, -240 gives steps = -2 and max(0, 2 - 1) = 1, the second item.
      int steps = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
      // Each notch one item (from none, the first notch down is the first item).
      if (steps && c.Count()) MoveTo(h, c.sel < 0 ? std::max(0, -steps - 1) : c.sel - steps);
      return 0;
    }
    case WM_COMMAND: {
      HWND from = reinterpret_cast<HWND>(l);
      if (!from || from != c.edit) break;
      switch (HIWORD(w)) {
        case EN_SETFOCUS: GotFocus(h); break;
        // The notification does not say where the focus went, so the present holder is asked for.
        case EN_KILLFOCUS: LostFocus(h, GetFocus()); break;
        case EN_UPDATE:
          if (!c.settingEdit) Notify(h, CBN_EDITUPDATE);
          break;
        case EN_CHANGE:
          if (!c.settingEdit) {
            // Typing: an open list shows the first item the text begins
            // with; a closed one no longer has a selection.
            std::string t = GetWindowText(c.edit);
            if (c.dropped) {
              LRESULT i = t.empty() ? -1
                                    : SendMessage(c.list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(t.c_str()));
              // The match becomes the selection but the typed text stays untouched; empty text or
              // no match gives -1.
              c.sel = static_cast<int>(std::max<LRESULT>(-1, i));
              SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.sel));
            } else {
              c.sel = -1;
              SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(-1));
            }
            Notify(h, CBN_EDITCHANGE);
          }
          break;
        default: break;
      }
      return 0;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM: return ForwardOwnerDraw(c, msg, l);
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX: {
      // The parts ask the box's parent, as the box's own.
      HWND parent = GetParent(h);
      // Colours the parent chooses for the edit and the list therefore come back to them as the
      // answer.
      return parent ? SendMessage(parent, msg, w, l) : 0;
    }
    case WM_SETTEXT: return SetText(c, reinterpret_cast<const char*>(l));
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return Text(c, msg, w, l);

    // Items
    case CB_ADDSTRING: {
      // In a sorted list the item can land anywhere, so the index returned is the one that counts.
      LRESULT at = SendMessage(c.list, LB_ADDSTRING, 0, l);
      Inserted(c, at);
      return at;
    }
    case CB_INSERTSTRING: {
      LRESULT at = SendMessage(c.list, LB_INSERTSTRING, w, l);
      Inserted(c, at);
      return at;
    }
    case CB_DELETESTRING: {
      // Going through a signed type keeps -1 negative, so that Valid refuses it.
      auto i = static_cast<long long>(static_cast<std::intptr_t>(w));
      if (!c.Valid(i)) return CB_ERR;
      int before = c.sel;
      LRESULT n = SendMessage(c.list, LB_DELETESTRING, w);
      // Deleting an item can send WM_DELETEITEM through to the parent, which may destroy the box.
      if (!Find(h)) return n;
      // Removing the selected item clears the selection and the edit; removing an earlier one
      // shifts the index, so selection 5 becomes 4 when item 2 goes.
      if (before == i) SetSel(c, -1);
      else if (before > i) c.sel = before - 1;
      SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.sel));
      InvalidateRect(h, nullptr, false);
      return n;
    }
    case CB_RESETCONTENT:
      SendMessage(c.list, LB_RESETCONTENT);
      if (!Find(h)) return 0;
      c.sel = -1;
      // Emptied through SetEditText, so the parent gets no edit notifications for it.
      if (c.edit) SetEditText(c, "");
      InvalidateRect(h, nullptr, false);
      return CB_OKAY;
    case CB_GETCOUNT: return c.Count();
    case CB_GETLBTEXT: return SendMessage(c.list, LB_GETTEXT, w, l);
    case CB_GETLBTEXTLEN: return SendMessage(c.list, LB_GETTEXTLEN, w, l);
    case CB_GETITEMDATA: return SendMessage(c.list, LB_GETITEMDATA, w, l);
    case CB_SETITEMDATA: return SendMessage(c.list, LB_SETITEMDATA, w, l);

    // Selection
    case CB_GETCURSEL: return c.sel;
    case CB_SETCURSEL: {
      // -1 (or an index past the items) clears the selection and the edit.
      auto i = static_cast<long long>(static_cast<std::intptr_t>(w));
      SetSel(c, i);
      if (c.sel >= 0 && (c.dropped || c.Simple())) SendMessage(c.list, LB_SETCURSEL, static_cast<WPARAM>(c.sel));
      return c.Valid(i) ? c.sel : CB_ERR;
    }
    case CB_FINDSTRING:
    case CB_FINDSTRINGEXACT:
      return SendMessage(c.list, msg == CB_FINDSTRING ? LB_FINDSTRING : LB_FINDSTRINGEXACT, w, l);
    case CB_SELECTSTRING: {
      LRESULT i = SendMessage(c.list, LB_FINDSTRING, w, l);
      if (i < 0) return CB_ERR;
      SetSel(c, i);
      return i;
    }

    // The drop-down
    case CB_SHOWDROPDOWN:
      if (w) Open(h);
      else Close(h, false);
      return 1;
    case CB_GETDROPPEDSTATE: return c.dropped ? 1 : 0;
    case CB_GETDROPPEDCONTROLRECT: {
      if (!l) return CB_ERR;
      TRect r;
      GetWindowRect(h, &r);
      if (c.dropped) {
        TRect lr;
        GetWindowRect(c.list, &lr);
        // The list may stand below or above the field, as Open decided, so both edges are
        // extended.
        r.Bottom = std::max(r.Bottom, lr.Bottom);
        r.Top = std::min(r.Top, lr.Top);
        r.Right = std::max(r.Right, lr.Right);
      }
      *reinterpret_cast<TRect*>(l) = r;
      return 1;
    }
    case CB_SETDROPPEDWIDTH: {
      auto v = static_cast<std::intptr_t>(w);
      if (v < 0 || v > 32767) return CB_ERR;
      c.droppedWidth = static_cast<int>(v);
      TRect r;
      GetWindowRect(h, &r);
      // Returns the width in effect, not the one stored: 50 on a box 120 wide gives 120.
      return std::max<LRESULT>(c.droppedWidth, r.Width());
    }
    case CB_GETDROPPEDWIDTH: {
      TRect r;
      GetWindowRect(h, &r);
      return std::max<LRESULT>(c.droppedWidth, r.Width());
    }
    case CB_SETMINVISIBLE:
      if (static_cast<std::intptr_t>(w) < 1) return 0;
      c.minVisible = static_cast<int>(std::min<std::intptr_t>(static_cast<std::intptr_t>(w), 1000));
      return 1;
    case CB_GETMINVISIBLE: return c.minVisible;
    case CB_GETTOPINDEX: return SendMessage(c.list, LB_GETTOPINDEX);
    case CB_SETTOPINDEX: return SendMessage(c.list, LB_SETTOPINDEX, w) == LB_ERR ? CB_ERR : CB_OKAY;

    // Heights: -1 is the selection field's
    case CB_GETITEMHEIGHT:
      // The signed cast is needed because the index arrives unsigned; -1 would otherwise look like
      // a huge item number.
      if (static_cast<std::intptr_t>(w) == -1) return c.fieldItemHeight;
      return SendMessage(c.list, LB_GETITEMHEIGHT, w);
    case CB_SETITEMHEIGHT: {
      int height = LOWORD(static_cast<std::uintptr_t>(l));
      if (height < 1 || height > 255) return CB_ERR;
      if (static_cast<std::intptr_t>(w) == -1) {
        // A new field height resizes the window: 20 with a client edge makes it 20 + 4 + 4 = 28
        // high.
        c.fieldItemHeight = height;
        FitHeight(c);
        Layout(c);
        return CB_OKAY;
      }
      return SendMessage(c.list, LB_SETITEMHEIGHT, w, l) == LB_ERR ? CB_ERR : CB_OKAY;
    }

    // The edit
    case CB_LIMITTEXT:
      if (c.edit) SendMessage(c.edit, EM_LIMITTEXT, w);
      return 1;
    case CB_GETEDITSEL: {
      if (!c.edit) return CB_ERR;
      DWORD a = 0, b = 0;
      SendMessage(c.edit, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
      if (w) *reinterpret_cast<DWORD*>(w) = a;
      if (l) *reinterpret_cast<DWORD*>(l) = b;
      // The result has only 16 bits for each position; the full values go through the two
      // pointers.
      return MAKELPARAM(static_cast<int>(a), static_cast<int>(b));
    }
    case CB_SETEDITSEL: {
      if (!c.edit) return CB_ERR;
      // Read as signed 16-bit values, so an end of 0xFFFF becomes -1, which EM_SETSEL takes as the
      // end of the text.
      auto a = static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l)));
      auto b = static_cast<std::int16_t>(HIWORD(static_cast<std::uintptr_t>(l)));
      SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<std::intptr_t>(a)), b);
      return 1;
    }
    case CB_GETCOMBOBOXINFO: {
      if (!l) return 0;
      auto* info = reinterpret_cast<COMBOBOXINFO*>(l);
      info->rcItem = FieldRect(c);
      info->rcButton = ButtonRect(c);
      info->stateButton = 0;
      info->hwndCombo = h;
      // Null for a drop-down list, which has no edit.
      info->hwndItem = c.edit;
      info->hwndList = c.list;
      return 1;
    }
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

void RegisterComboBoxClass() {
  InitWindowSystem();
  // CreateParts builds its windows on these classes, so they have to exist before the first box is
  // created.
  RegisterListBoxClass();
  RegisterEditClass();
  WNDCLASS existing;
  // Both classes are looked up before they are registered, so calling this more than once does no
  // harm.
  if (!GetClassInfo(kListClass, existing)) {
    WNDCLASS wc;
    // Without CS_DBLCLKS the list would get no WM_LBUTTONDBLCLK, and CBN_DBLCLK would not be sent.
    wc.style = CS_DBLCLKS | CS_SAVEBITS;
    wc.lpfnWndProc = ListProc;
    wc.hCursor = LoadCursor(IDC_ARROW);
    wc.lpszClassName = kListClass;
    RegisterClass(wc);
  }
  if (GetClassInfo("COMBOBOX", existing)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ComboBoxWindowProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = "COMBOBOX";
  RegisterClass(wc);
}
