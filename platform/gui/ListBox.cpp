// The list box window: items, selection in its three modes, keys and
// mouse, scrolling and painting.

#include "platform/gui/ListBox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/detail/WindowClasses.h"

// Measures on the screen's DC, with a null font standing for the default GUI font. The answer is
// at least 1, since PageRows and ItemAt divide by the item height it feeds; without a DC it is 13.
int FontHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  if (!dc) return 13;
  ScopeGuard release([&] { ReleaseDC(nullptr, dc); });
  HFONT old = SelectObject(dc, font ? font : GetStockFont(DEFAULT_GUI_FONT));
  TEXTMETRIC tm;
  GetTextMetricsExceptWidths(dc, &tm);
  // The old font goes back in before the guard releases the DC at the end of the scope.
  SelectObject(dc, old);
  return std::max<int>(1, tm.tmHeight);
}

namespace {

// The selected flag counts only in the multiple and extended modes; a single-selection box goes by
// List::cur, and IsSelected picks between the two.
struct Item {
  std::string text;
  // Nonzero data makes Deleted tell the parent when the item goes; with 0 it goes silently.
  UINT_PTR data = 0;
  bool selected = false;
  int height = 0;  // a variable box's own height of the item
};

// One list box window's state.
struct List {
  HWND h = nullptr;
  std::vector<Item> items;
  // -1 means no selection.
  int cur = -1;     // the selected item of a single-selection box
  int caret = 0;    // the item with the focus rectangle
  int anchor = 0;   // where an extended range starts
  int top = 0;      // first item shown
  // Divides client heights, so whatever sets it must keep it at 1 or more; Measure and
  // LB_SETITEMHEIGHT refuse less.
  int itemHeight = 13;
  HFONT font = nullptr;
  bool focused = false;
  bool tracking = false;  // the left button is held
  HWND told = nullptr;    // where notifications go, when not to the parent
  bool scrollBar = false;  // made with WS_VSCROLL: the bar comes and goes as needed

  // Read from the window at each call, so a changed style bit works at once; only scrollBar is
  // remembered from the start.
  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
  bool Multiple() const { return (Style() & LBS_MULTIPLESEL) != 0; }
  bool Extended() const { return (Style() & LBS_EXTENDEDSEL) != 0; }
  bool MultiSel() const { return Multiple() || Extended(); }
  int Count() const { return static_cast<int>(items.size()); }
  // Takes the wide type so that a full message parameter can be checked before it is narrowed to
  // int.
  bool Valid(long long i) const { return i >= 0 && i < static_cast<long long>(items.size()); }
  // Items of their own heights (LBS_OWNERDRAWVARIABLE); else all have itemHeight.
  bool Variable() const { return (Style() & LBS_OWNERDRAWVARIABLE) != 0; }
  // An index without an item falls back to itemHeight, which is how an empty variable box still
  // gets a first row for its focus rectangle.
  int HeightOf(int i) const { return Variable() && Valid(i) ? items[static_cast<size_t>(i)].height : itemHeight; }
};

// The map is never destroyed, so windows that go late in the program's exit can still reach it.
// Each List sits behind its own pointer, so a reference from State survives the adding of other
// windows.
std::unordered_map<HWND, std::unique_ptr<List>>& Lists() {
  static auto* m = new std::unordered_map<HWND, std::unique_ptr<List>>;
  return *m;
}

// Makes the entry on first use, so asking is enough to create one. ListBoxStateKept looks without
// creating.
List& State(HWND h) {
  auto& m = Lists();
  auto it = m.find(h);
  if (it != m.end()) return *it->second;
  auto e = std::make_unique<List>();
  e->h = h;
  e->itemHeight = FontHeight(nullptr);
  e->scrollBar = (static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)) & WS_VSCROLL) != 0;
  return *(m[h] = std::move(e));
}

// ---------------------------------------------------------------------------
// Geometry and scrolling

int ClientHeight(const List& e) {
  TRect r;
  GetClientRect(e.h, &r);
  return r.Height();
}

// Whole rows the client shows from the top item (at least one).
int PageRows(const List& e) {
  // With a client 100 high and rows of 13 this gives 7; the remaining 9 pixels are no whole row.
  if (!e.Variable()) return std::max(1, ClientHeight(e) / e.itemHeight);
  int height = ClientHeight(e), y = 0, n = 0;
  for (int i = e.top; i < e.Count(); ++i) {
    y += e.HeightOf(i);
    if (y > height) break;
    ++n;
  }
  return std::max(1, n);
}

// The top item that shows the last item whole at the bottom.
int MaxTop(const List& e) {
  // For 20 items and 7 whole rows the last top is 13, which shows items 13 to 19.
  if (!e.Variable()) return std::max(0, e.Count() - PageRows(e));
  // Adds heights from the last item upwards while they fit. With heights 10, 20, 30 and a client
  // of 50, the last two fill it exactly and the answer is 1. A last item taller than the client
  // leaves i + 1 at the count, and the clamp brings it back to that item.
  int height = ClientHeight(e), y = 0, i = e.Count() - 1;
  while (i >= 0 && y + e.HeightOf(i) <= height) y += e.HeightOf(i--);
  return std::clamp(i + 1, 0, std::max(0, e.Count() - 1));
}

// Asks for no erasing, because Paint fills the whole client itself.
void Redraw(const List& e) {
  if (!(e.Style() & LBS_NOREDRAW)) InvalidateRect(e.h, nullptr, false);
}

void UpdateScrollBar(const List& e) {
  DWORD style = e.Style();
  if (!e.scrollBar) return;
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  if (style & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  si.nMin = 0;
  // The range ends at the last index, not at the count: with 20 items and a page of 7 the thumb
  // stops at 19 - 7 + 1 = 13, the same as MaxTop.
  si.nMax = std::max(0, e.Count() - 1);
  si.nPage = static_cast<UINT>(PageRows(e));
  si.nPos = e.top;
  SetScrollInfo(e.h, SB_VERT, &si, true);
}

// Callers may pass any number, even one past the items, as the clamp brings it into range. An
// unchanged top returns early without repainting, so code that alters the rows must call Redraw
// itself.
void SetTop(List& e, int top) {
  top = std::clamp(top, 0, MaxTop(e));
  if (top == e.top) return;
  e.top = top;
  Redraw(e);
  UpdateScrollBar(e);
}

// The item's offset from the top item's top.
int Offset(const List& e, int i) {
  // Negative for items above the top one: with top 5 and rows of 13, item 3 is at -26.
  if (!e.Variable()) return (i - e.top) * e.itemHeight;
  int y = 0;
  for (int k = e.top; k < i; ++k) y += e.HeightOf(k);
  for (int k = i; k < e.top; ++k) y -= e.HeightOf(k);
  return y;
}

// Scrolls so that the item is in view.
void ShowItem(List& e, int i) {
  if (!e.Valid(i)) return;
  if (i < e.top) {
    SetTop(e, i);
  } else if (!e.Variable()) {
    // Scrolls just enough to make the item the last whole row: item 10 with 7 rows gives top 4,
    // showing 4 to 10.
    if (i >= e.top + PageRows(e)) SetTop(e, i - PageRows(e) + 1);
  } else if (Offset(e, i) + e.HeightOf(i) > ClientHeight(e)) {
    // The lowest top from which the item still shows whole.
    int top = i, y = e.HeightOf(i);
    while (top > 0 && y + e.HeightOf(top - 1) <= ClientHeight(e)) y += e.HeightOf(--top);
    SetTop(e, top);
  }
}

// Spans the client's full width and is not cut to its height, so an item scrolled out of view has
// a rectangle outside the client.
TRect ItemRect(const List& e, int i) {
  TRect r;
  GetClientRect(e.h, &r);
  r.Top = Offset(e, i);
  r.Bottom = r.Top + e.HeightOf(i);
  return r;
}

// The bottom of the whole rows shown.
int RowsBottom(const List& e) {
  int rows = PageRows(e);
  // A fixed box counts rows even where no items fill them: 7 rows of 13 end at 91. A variable box
  // stops at its last item.
  return e.Variable() ? Offset(e, std::min(e.top + rows, e.Count())) : rows * e.itemHeight;
}

// The item under a client point; past the last item, the last one.
int ItemAt(const List& e, int y) {
  // Answers -1 only for an empty box. A point above the client gives the item just before the top
  // one, so a drag can go on upwards. With top 3 and rows of 13, y = 30 is item 3 + 2 = 5.
  if (e.items.empty()) return -1;
  if (y < 0) return std::max(0, e.top - 1);
  if (!e.Variable()) return std::clamp(e.top + y / e.itemHeight, 0, e.Count() - 1);
  int at = 0;
  for (int i = e.top; i < e.Count(); ++i) {
    at += e.HeightOf(i);
    if (y < at) return i;
  }
  return e.Count() - 1;
}

// ---------------------------------------------------------------------------
// Items and selection

HWND Told(const List& e) { return e.told ? e.told : GetParent(e.h); }

// SendMessage runs the parent's handler before returning, so callers finish changing selection,
// caret and capture first. Without LBS_NOTIFY only the two focus codes go out.
void Notify(const List& e, Word code) {
  if (!(e.Style() & LBS_NOTIFY) && code != LBN_SETFOCUS && code != LBN_KILLFOCUS) return;
  HWND parent = Told(e);
  if (!parent) return;
  int id = static_cast<int>(GetWindowLongPtr(e.h, GWLP_ID));
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(e.h));
}

bool OwnerDraw(const List& e) { return (e.Style() & (DWORD{LBS_OWNERDRAWFIXED} | DWORD{LBS_OWNERDRAWVARIABLE})) != 0; }

// Asks the parent for an owner-drawn item's height (a fixed box: for all).
void Measure(List& e, int i) {
  HWND parent = Told(e);
  if (!parent) return;
  MEASUREITEMSTRUCT mis;
  mis.CtlType = ODT_LISTBOX;
  mis.CtlID = static_cast<UINT>(GetWindowLongPtr(e.h, GWLP_ID));
  mis.itemID = static_cast<UINT>(i);
  // Filled in beforehand, so a parent that leaves the field alone keeps the present height.
  mis.itemHeight = static_cast<UINT>(e.itemHeight);
  // Insert measures an item while its data is still 0; LB_SETITEMDATA can set it only later. An
  // index of -1 asks for the whole box and has no item to read.
  if (i >= 0) mis.itemData = e.items[static_cast<size_t>(i)].data;
  SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  // An answer of 0 (or a huge one) keeps the height there was.
  if (mis.itemHeight < 1 || mis.itemHeight > 255) return;
  if (e.Variable() && e.Valid(i)) e.items[static_cast<size_t>(i)].height = static_cast<int>(mis.itemHeight);
  else e.itemHeight = static_cast<int>(mis.itemHeight);
}

// Tells the parent an item with data goes.
void Deleted(const List& e, int i) {
  // Reads the item, so it must run before the item is erased.
  const Item& it = e.items[static_cast<size_t>(i)];
  HWND parent = Told(e);
  if (!parent || !it.data) return;
  DELETEITEMSTRUCT dis;
  dis.CtlType = ODT_LISTBOX;
  dis.CtlID = static_cast<UINT>(GetWindowLongPtr(e.h, GWLP_ID));
  dis.itemID = static_cast<UINT>(i);
  dis.hwndItem = e.h;
  dis.itemData = it.data;
  SendMessage(parent, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// A negative or too large place means the end, and null text is stored as an empty string. Answers
// the index the item really got.
int Insert(List& e, long long at, const char* s) {
  std::string text = s ? s : "";
  if (at < 0 || at > e.Count()) at = e.Count();
  auto pos = e.items.begin() + static_cast<std::ptrdiff_t>(at);
  // Starts with the box's common height; in a variable box Measure may then replace it.
  e.items.insert(pos, Item{std::move(text), 0, false, e.itemHeight});
  int i = static_cast<int>(at);
  if (e.Style() & LBS_OWNERDRAWVARIABLE) Measure(e, i);
  // Indexes at or after the new item move up by one so that they stay on the same items. A cur of
  // -1 is never reached by this.
  if (e.cur >= i) ++e.cur;
  // The first item of an empty box must leave the caret at 0; without the count test it would go
  // to 1, where there is no item. The anchor follows the same rule.
  if (e.Count() > 1 && e.caret >= i) ++e.caret;
  if (e.Count() > 1 && e.anchor >= i) ++e.anchor;
  Redraw(e);
  UpdateScrollBar(e);
  return i;
}

// The upper bound puts a text after those equal to it, so equal items keep the order they were
// added in. The binary search counts on the items already being in CompareText order.
int SortedPlace(const List& e, const char* s) {
  std::string_view v = s ? s : "";
  auto it = std::upper_bound(e.items.begin(), e.items.end(), v, [](std::string_view a, const Item& b) {
    return cp1251::CompareText(a, b.text) < 0;
  });
  return static_cast<int>(it - e.items.begin());
}

// The index must be valid; LB_DELETESTRING checks it. Deleting the selected item leaves no
// selection and sends no LBN_SELCHANGE.
void Delete(List& e, int i) {
  Deleted(e, i);
  e.items.erase(e.items.begin() + i);
  if (e.cur == i) e.cur = -1;
  else if (e.cur > i) --e.cur;
  // A caret after the deleted item moves down with its own item; one on it stays in place and so
  // lands on the next. When the last of 5 goes, the caret at 4 is past the end and becomes 3.
  if (e.caret > i || e.caret >= e.Count()) e.caret = std::max(0, e.caret - 1);
  if (e.anchor > i || e.anchor >= e.Count()) e.anchor = std::max(0, e.anchor - 1);
  // Set directly, not through SetTop, because the rows have changed and must be repainted even
  // when top stays the same.
  e.top = std::clamp(e.top, 0, MaxTop(e));
  Redraw(e);
  UpdateScrollBar(e);
}

bool IsSelected(const List& e, int i) {
  return e.MultiSel() ? e.items[static_cast<size_t>(i)].selected : i == e.cur;
}

void SetCaret(List& e, int i) {
  if (!e.Valid(i)) return;
  e.caret = i;
  ShowItem(e, i);
  // ShowItem repaints only when it scrolls, but the focus rectangle has moved in either case.
  Redraw(e);
}

// Selects the items from a to b (either order) alone, or adds them.
void SelectRange(List& e, int a, int b, bool only) {
  if (a > b) std::swap(a, b);
  for (int i = 0; i < e.Count(); ++i) {
    bool in = i >= a && i <= b;
    if (in) e.items[static_cast<size_t>(i)].selected = true;
    else if (only) e.items[static_cast<size_t>(i)].selected = false;
  }
  Redraw(e);
}

// Moves to an item by the user: the caret goes there and, as the mode
// says, the selection follows. Answers whether the selection changed.
bool UserMove(List& e, int i, bool shift, bool ctrl) {
  if (!e.Valid(i)) return false;
  if (!e.MultiSel()) {
    // Compared before cur is overwritten; moving to the item already selected reports no change.
    bool changed = e.cur != i;
    e.cur = i;
    SetCaret(e, i);
    return changed;
  }
  // In this mode moving never selects. Space and the mouse button toggle items in KeyDown and
  // ButtonDown.
  if (e.Multiple()) {
    SetCaret(e, i);
    return false;
  }
  // Extended: Shift takes the range from the anchor, Ctrl only moves.
  std::vector<bool> before;
  // The flags are copied first and compared at the end, so a move that leaves the same items
  // selected causes no notification.
  before.reserve(e.items.size());
  for (const Item& it : e.items) before.push_back(it.selected);
  // With Shift alone the range replaces the selection, with Ctrl as well it is added. The anchor
  // stays put: from anchor 2, Shift to 5 selects 2 to 5, and Shift to 1 then selects 1 to 2.
  if (shift) SelectRange(e, e.anchor, i, !ctrl);
  else if (!ctrl) {
    e.anchor = i;
    SelectRange(e, i, i, true);
  }
  SetCaret(e, i);
  for (size_t k = 0; k < e.items.size(); ++k)
    if (before[k] != e.items[k].selected) return true;
  return false;
}

// The first item at or after `from` (wrapping) whose text starts with
// `prefix` (or equals it), letters compared without regard to case.
int Find(const List& e, long long from, const char* s, bool exact) {
  if (e.items.empty()) return static_cast<int>(LB_ERR);
  std::string_view want = s ? s : "";
  int n = e.Count();
  // The search starts after `from` and tries `from` itself last: with 5 items and from 3 the order
  // is 4, 0, 1, 2, 3. An invalid index, such as -1, starts at item 0.
  int start = e.Valid(from) ? static_cast<int>(from) + 1 : 0;
  for (int k = 0; k < n; ++k) {
    const std::string& t = e.items[static_cast<size_t>((start + k) % n)].text;
    bool hit = exact ? cp1251::CompareText(t, want) == 0
                     : t.size() >= want.size() && cp1251::CompareText(std::string_view(t).substr(0, want.size()), want) == 0;
    if (hit) return (start + k) % n;
  }
  return static_cast<int>(LB_ERR);
}

// ---------------------------------------------------------------------------
// Painting

void Paint(List& e, HDC dc) {
  TRect client;
  GetClientRect(e.h, &client);
  bool enabled = IsWindowEnabled(e.h);
  // The colours are set before the parent is asked, so that its handler can replace them in the
  // DC; the text colour is read back afterwards for the unselected rows.
  SetTextColor(dc, static_cast<COLORREF>(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT)));
  SetBkColor(dc, static_cast<COLORREF>(GetSysColor(COLOR_WINDOW)));
  HBRUSH brush = nullptr;
  if (HWND parent = Told(e))
    brush = reinterpret_cast<HBRUSH>(
        SendMessage(parent, WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.h)));
  HBRUSH own = nullptr;
  // Without a brush from the parent, one is made from the DC's background colour, which the parent
  // may have just set. Only this one is deleted; the parent's brush is left to it.
  if (!brush) brush = own = CreateSolidBrush(GetBkColor(dc));
  ScopeGuard freeBrush([&] {
    if (own) DeleteObject(own);
  });
  FillRect(dc, &client, brush);
  HFONT oldFont = SelectObject(dc, e.font ? e.font : GetStockFont(DEFAULT_GUI_FONT));
  ScopeGuard restoreFont([&] { SelectObject(dc, oldFont); });
  COLORREF text = GetTextColor(dc);
  bool integral = !(e.Style() & LBS_NOINTEGRALHEIGHT);
  // Unless LBS_NOINTEGRALHEIGHT is set, a row that would be cut off at the bottom is not drawn and
  // its space keeps the background.
  int bottom = integral ? RowsBottom(e) : client.Bottom;
  for (int i = e.top, y = 0; i < e.Count() && y < bottom; y += e.HeightOf(i++)) {
    if (integral && y + e.HeightOf(i) > bottom) break;
    TRect r = ItemRect(e, i);
    if (OwnerDraw(e)) {
      HWND parent = Told(e);
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_LISTBOX;
      dis.CtlID = static_cast<UINT>(GetWindowLongPtr(e.h, GWLP_ID));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = (IsSelected(e, i) ? ODS_SELECTED : 0u) | (e.focused && i == e.caret ? ODS_FOCUS : 0u) |
                      (enabled ? 0u : ODS_DISABLED);
      dis.hwndItem = e.h;
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = e.items[static_cast<size_t>(i)].data;
      // Saving the DC and clipping to the row keeps the parent's drawing inside it and undoes what
      // the handler changes in the DC.
      int saved = SaveDC(dc);
      IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
      LRESULT drawn = parent ? SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis)) : 0;
      RestoreDC(dc, saved);
      // An answer of 0 means the parent did not draw, and the row is painted as plain text below.
      if (drawn) continue;
    }
    const std::string& s = e.items[static_cast<size_t>(i)].text;
    TRect textRect = r;
    textRect.Left += 2;
    if (IsSelected(e, i)) {
      SetBkColor(dc, static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHT)));
      SetTextColor(dc, static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHTTEXT)));
      // ETO_OPAQUE fills the whole row with the highlight colour, not only the part behind the
      // letters.
      ExtTextOut(dc, textRect.Left, r.Top, ETO_OPAQUE | ETO_CLIPPED, &r, s.data(), static_cast<int>(s.size()), nullptr);
    } else {
      // The background is already filled by the brush, so only the letters are drawn. The text
      // colour is set anew because a selected row before may have changed it.
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, text);
      ExtTextOut(dc, textRect.Left, r.Top, ETO_CLIPPED, &r, s.data(), static_cast<int>(s.size()), nullptr);
      SetBkMode(dc, OPAQUE);
    }
    if (e.focused && i == e.caret) DrawFocusRect(dc, &r);
  }
  // An empty box with the focus shows the rectangle on its first row.
  if (e.focused && e.items.empty()) {
    TRect r = ItemRect(e, 0);
    DrawFocusRect(dc, &r);
  }
}

// ---------------------------------------------------------------------------
// Keys and mouse

bool ShiftDown() { return GetKeyState(VK_SHIFT) < 0; }
// GetKeyState sets the top bit of its signed result while the key is down, which makes it
// negative.
bool CtrlDown() { return GetKeyState(VK_CONTROL) < 0; }

// Works out a target from the caret, clamps it to the items and leaves the selection to UserMove.
void KeyDown(List& e, Word key) {
  if (e.items.empty()) return;
  int page = PageRows(e);
  int to = e.caret;
  switch (key) {
    case VK_UP: to = e.caret - 1; break;
    case VK_DOWN: to = e.caret + 1; break;
    // Moves one row less than a page, so that a row of the old view stays in sight: with 7 rows,
    // from 10 to 4. A page of one row still moves by 1.
    case VK_PRIOR: to = e.caret - (page > 1 ? page - 1 : 1); break;
    case VK_NEXT: to = e.caret + (page > 1 ? page - 1 : 1); break;
    case VK_HOME: to = 0; break;
    case VK_END: to = e.Count() - 1; break;
    case VK_SPACE:
      // An extended box toggles only with Ctrl held, while a single-selection box ignores the key.
      if (e.Multiple() || (e.Extended() && CtrlDown())) {
        Item& it = e.items[static_cast<size_t>(e.caret)];
        it.selected = !it.selected;
        e.anchor = e.caret;
        Redraw(e);
        Notify(e, LBN_SELCHANGE);
      }
      return;
    default: return;
  }
  // A single-selection box without a selection selects where the focus stands.
  if (!e.MultiSel() && e.cur < 0 && (key == VK_UP || key == VK_DOWN)) to = e.caret;
  to = std::clamp(to, 0, e.Count() - 1);
  // At the end of the list a key does nothing, except in a single-selection box without a
  // selection, where the caret's own item still has to become selected.
  if (to == e.caret && !(!e.MultiSel() && e.cur < 0)) return;
  if (UserMove(e, to, ShiftDown(), CtrlDown())) Notify(e, LBN_SELCHANGE);
}

// Repeating a letter steps through the items that begin with it, since each search starts after
// the caret and wraps round.
void Char(List& e, unsigned char c) {
  // The character is unsigned, so the Cyrillic letters of cp1251, from 0x80 up, are not taken for
  // control codes.
  if (c < ' ' || e.items.empty()) return;
  char s[2] = {static_cast<char>(c), 0};
  // From the item after the selected one; with none, from the first.
  int i = Find(e, (!e.MultiSel() && e.cur < 0) ? -1 : e.caret, s, false);
  if (i < 0) return;
  if (UserMove(e, i, false, false)) Notify(e, LBN_SELCHANGE);
}

void ButtonDown(List& e, int y, WPARAM keys) {
  // Focus comes first, so the parent hears LBN_SETFOCUS before any change of selection.
  if (GetFocus() != e.h) SetFocus(e.h);
  int i = ItemAt(e, y);
  if (i < 0) return;
  bool changed;
  if (e.Multiple()) {
    Item& it = e.items[static_cast<size_t>(i)];
    it.selected = !it.selected;
    e.anchor = i;
    SetCaret(e, i);
    // A toggle always alters the item, so there is nothing to compare.
    changed = true;
  } else if (e.Extended() && (keys & MK_CONTROL) && !(keys & MK_SHIFT)) {
    Item& it = e.items[static_cast<size_t>(i)];
    it.selected = !it.selected;
    e.anchor = i;
    SetCaret(e, i);
    changed = true;
  } else {
    changed = UserMove(e, i, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
  }
  // A multiple-selection box does not follow the drag. The others take the capture, so that moves
  // outside the client still arrive and can scroll.
  e.tracking = !e.Multiple();
  if (e.tracking) SetCapture(e.h);
  if (changed) Notify(e, LBN_SELCHANGE);
}

}  // namespace

bool ListBoxStateKept(HWND h) { return Lists().count(h) != 0; }

LRESULT ListBoxWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_NCDESTROY || msg == WM_NCCREATE) {
    // A new window starts afresh, whatever a window that had its handle left.
    Lists().erase(h);
    // Returns before State is called, which would make a new entry for the dying window.
    if (msg == WM_NCDESTROY) return DefWindowProc(h, msg, w, l);
  }
  List& e = State(h);
  // A fixed box is measured once, for all its items; a variable one is asked at each Insert.
  if (msg == WM_CREATE && (e.Style() & LBS_OWNERDRAWFIXED)) Measure(e, -1);
  // Goes through a signed type so that -1 in the parameter stays -1 instead of a huge index.
  auto index = [&] { return static_cast<long long>(static_cast<std::intptr_t>(w)); };
  switch (msg) {
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(w);
      // Changes the common height only; items of a variable box keep their own.
      e.itemHeight = FontHeight(e.font);
      e.top = std::clamp(e.top, 0, MaxTop(e));
      UpdateScrollBar(e);
      if (l) Redraw(e);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_SIZE:
      e.top = std::clamp(e.top, 0, MaxTop(e));
      UpdateScrollBar(e);
      Redraw(e);
      break;
    case WM_SETFOCUS:
      e.focused = true;
      Redraw(e);
      Notify(e, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      Redraw(e);
      Notify(e, LBN_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(e); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(h, w, [&](HDC dc) { Paint(e, dc); });
    case WM_KEYDOWN: KeyDown(e, static_cast<Word>(w)); return 0;
    case WM_CHAR: Char(e, static_cast<unsigned char>(w)); return 0;
    case WM_LBUTTONDOWN: ButtonDown(e, GET_Y_LPARAM(l), w); return 0;
    case WM_MOUSEMOVE:
      if (e.tracking && GetCapture() == h) {
        int y = GET_Y_LPARAM(l);
        // Scrolls before looking up the item, so the lookup uses the new top. From top 5 a point
        // above the client gives top 4, then item 3, and SetCaret scrolls on to it.
        if (y < 0) SetTop(e, e.top - 1);
        else if (y >= RowsBottom(e)) SetTop(e, e.top + 1);
        int i = ItemAt(e, y);
        // Moves within the caret's row are skipped. In an extended box the drag acts like Shift,
        // stretching the range from the anchor set by the press.
        if (i >= 0 && i != e.caret && UserMove(e, i, e.Extended(), false)) Notify(e, LBN_SELCHANGE);
      }
      return 0;
    case WM_LBUTTONUP:
      if (e.tracking) {
        // Cleared first, so the WM_CAPTURECHANGED that follows the release finds the drag already
        // over.
        e.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED: e.tracking = false; return 0;
    case WM_LBUTTONDBLCLK:
      // With CS_DBLCLKS the second press comes as this message instead of WM_LBUTTONDOWN, so it
      // has to do the work of a press too.
      ButtonDown(e, GET_Y_LPARAM(l), w);
      if (ItemAt(e, GET_Y_LPARAM(l)) >= 0) Notify(e, LBN_DBLCLK);
      return 0;
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      // A positive delta, the wheel turned away from the user, lowers the top: 240 is 2 steps, and
      // at 3 lines each the top goes up by 6 items.
      int steps = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
      int by = std::min(static_cast<int>(lines), PageRows(e));
      SetTop(e, e.top - steps * by);
      return 0;
    }
    case WM_VSCROLL: {
      int page = PageRows(e);
      int top = e.top;
      switch (LOWORD(w)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = e.Count(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          SCROLLINFO si;
          si.fMask = SIF_TRACKPOS;
          // The tracked position has all 32 bits; the message's own word has only 16 and serves
          // when the query fails.
          top = GetScrollInfo(h, SB_VERT, &si) ? si.nTrackPos : HIWORD(w);
          break;
        }
        default: break;
      }
      SetTop(e, top);
      return 0;
    }

    // Items
    case LB_ADDSTRING: {
      const char* s = reinterpret_cast<const char*>(l);
      return Insert(e, (e.Style() & LBS_SORT) ? SortedPlace(e, s) : e.Count(), s);
    }
    case LB_INSERTSTRING: {
      long long at = index();
      // An index equal to the count is allowed and appends, as does a negative one through Insert.
      if (at > e.Count()) return LB_ERR;
      return Insert(e, at, reinterpret_cast<const char*>(l));
    }
    case LB_DELETESTRING:
      if (!e.Valid(index())) return LB_ERR;
      Delete(e, static_cast<int>(index()));
      return e.Count();
    case LB_RESETCONTENT:
      // The parent is told while the items still exist, from the last to the first, and only then
      // are they cleared.
      for (int i = e.Count() - 1; i >= 0; --i) Deleted(e, i);
      e.items.clear();
      e.cur = -1;
      e.caret = e.anchor = e.top = 0;
      Redraw(e);
      UpdateScrollBar(e);
      return 0;
    case LB_GETCOUNT: return e.Count();
    case LB_GETTEXT: {
      if (!e.Valid(index())) return LB_ERR;
      const std::string& s = e.items[static_cast<size_t>(index())].text;
      if (l) {
        // The caller's buffer must hold the text and a closing zero, one byte more than
        // LB_GETTEXTLEN answers. A null buffer gets just the length.
        std::memcpy(reinterpret_cast<char*>(l), s.data(), s.size());
        reinterpret_cast<char*>(l)[s.size()] = '\0';
      }
      return static_cast<LRESULT>(s.size());
    }
    case LB_GETTEXTLEN:
      if (!e.Valid(index())) return LB_ERR;
      return static_cast<LRESULT>(e.items[static_cast<size_t>(index())].text.size());
    case LB_GETITEMDATA:
      if (!e.Valid(index())) return LB_ERR;
      return static_cast<LRESULT>(e.items[static_cast<size_t>(index())].data);
    case LB_SETITEMDATA:
      if (!e.Valid(index())) return LB_ERR;
      e.items[static_cast<size_t>(index())].data = static_cast<UINT_PTR>(l);
      return 0;

    // Selection
    case LB_SETCURSEL: {
      if (e.MultiSel()) return LB_ERR;
      long long i = index();
      if (!e.Valid(i)) {
        // -1 (or any index past the items) takes the selection away.
        e.cur = -1;
        Redraw(e);
        return LB_ERR;
      }
      e.cur = static_cast<int>(i);
      SetCaret(e, e.cur);
      return e.cur;
    }
    // In the multi-selection modes this answers the caret, whether or not that item is selected.
    case LB_GETCURSEL: return e.MultiSel() ? (e.items.empty() ? LB_ERR : e.caret) : e.cur;
    case LB_SETSEL: {
      if (!e.MultiSel()) return LB_ERR;
      long long i = static_cast<long long>(static_cast<std::intptr_t>(l));
      // The second test catches a 32-bit -1 widened with zeros to 0xFFFFFFFF. Either form sets or
      // clears every item.
      if (i == -1 || static_cast<LPARAM>(static_cast<UINT>(l)) == 0xFFFFFFFF) {
        for (Item& it : e.items) it.selected = w != 0;
        Redraw(e);
        return 0;
      }
      if (!e.Valid(i)) return LB_ERR;
      e.items[static_cast<size_t>(i)].selected = w != 0;
      Redraw(e);
      return 0;
    }
    case LB_GETSEL:
      if (!e.Valid(index())) return LB_ERR;
      return IsSelected(e, static_cast<int>(index())) ? 1 : 0;
    case LB_GETSELCOUNT: {
      if (!e.MultiSel()) return LB_ERR;
      return std::count_if(e.items.begin(), e.items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!e.MultiSel()) return LB_ERR;
      auto* out = reinterpret_cast<int*>(l);
      int n = 0;
      // The first parameter is the room in the caller's array, and collecting stops when it is
      // full.
      for (int i = 0; i < e.Count() && n < static_cast<int>(w); ++i)
        if (e.items[static_cast<size_t>(i)].selected) {
          if (out) out[n] = i;
          ++n;
        }
      return n;
    }
    case LB_SELITEMRANGE: {
      if (!e.MultiSel()) return LB_ERR;
      // Both ends are 16-bit halves of one parameter, so they reach 65535 at most; the part past
      // the last item is ignored.
      int a = LOWORD(static_cast<std::uintptr_t>(l)), b = HIWORD(static_cast<std::uintptr_t>(l));
      if (a > b) std::swap(a, b);
      for (int i = a; i <= b && i < e.Count(); ++i) e.items[static_cast<size_t>(i)].selected = w != 0;
      Redraw(e);
      return 0;
    }
    case LB_SETANCHORINDEX:
      if (!e.Valid(index())) return LB_ERR;
      e.anchor = static_cast<int>(index());
      return 0;
    case LB_GETANCHORINDEX: return e.items.empty() ? LB_ERR : e.anchor;
    case LB_SETCARETINDEX:
      if (!e.Valid(index())) return LB_ERR;
      SetCaret(e, static_cast<int>(index()));
      return 0;
    case LB_GETCARETINDEX: return e.items.empty() ? 0 : e.caret;

    // Search
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT:
      return Find(e, index(), reinterpret_cast<const char*>(l), msg == LB_FINDSTRINGEXACT);
    case LB_SELECTSTRING: {
      if (e.MultiSel()) return LB_ERR;
      int i = Find(e, index(), reinterpret_cast<const char*>(l), false);
      if (i < 0) return LB_ERR;
      // A selection made by message sends no LBN_SELCHANGE; those go out for keys and the mouse.
      e.cur = i;
      SetCaret(e, i);
      return i;
    }

    // Geometry
    case LB_GETTOPINDEX: return e.top;
    case LB_SETTOPINDEX:
      // An empty box accepts 0, its only possible top, though no item has that index.
      if (!e.Valid(index()) && !(index() == 0 && e.items.empty())) return LB_ERR;
      SetTop(e, static_cast<int>(index()));
      return 0;
    case LB_GETITEMRECT: {
      if (!e.Valid(index()) || !l) return LB_ERR;
      *reinterpret_cast<TRect*>(l) = ItemRect(e, static_cast<int>(index()));
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      int x = GET_X_LPARAM(l), y = GET_Y_LPARAM(l);
      if (e.items.empty()) return MAKELPARAM(0, 1);
      TRect client;
      GetClientRect(h, &client);
      // The low word still names the nearest item when the high word says the point is outside:
      // below 3 short rows the answer is item 2 with 1.
      bool outside = x < client.Left || x >= client.Right || y < 0 || y >= client.Bottom ||
                     y >= ItemRect(e, e.Count() - 1).Bottom;
      return MAKELPARAM(ItemAt(e, y), outside ? 1 : 0);
    }
    case LB_SETITEMHEIGHT: {
      int height = LOWORD(static_cast<std::uintptr_t>(l));
      if (height < 1 || height > 255) return LB_ERR;
      if (e.Variable()) {
        // A variable box sets one item's height.
        if (!e.Valid(index())) return LB_ERR;
        e.items[static_cast<size_t>(index())].height = height;
      } else {
        e.itemHeight = height;
      }
      // Taller rows lower the page and shorter ones raise it, so the old top may now be past
      // MaxTop.
      e.top = std::clamp(e.top, 0, MaxTop(e));
      Redraw(e);
      UpdateScrollBar(e);
      return 0;
    }
    case LB_GETITEMHEIGHT:
      if (e.Variable() && !e.items.empty()) return e.Valid(index()) ? e.HeightOf(static_cast<int>(index())) : LB_ERR;
      return e.itemHeight;
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

void SetListBoxNotifyWindow(HWND list, HWND target) {
  // The check matters because State would make an entry for any handle. A null target sends
  // notifications to the parent again.
  if (IsWindow(list)) State(list).told = target;
}

// Can be called repeatedly: an existing class of this name is left as it is.
void RegisterListBoxClass() {
  WNDCLASS existing;
  if (GetClassInfo("LISTBOX", existing)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ListBoxWindowProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = "LISTBOX";
  RegisterClass(wc);
}
