// The list view window: items with sub-items in four views (icons, small
// icons, list and report with a header child), selection, focus and check
// boxes changed only after the parent agreed, texts and images asked at
// paint time, label editing, sorting, scrolling and drag start, each step
// told to the parent with WM_NOTIFY.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/detail/LabelEdit.h"
#include "platform/gui/detail/WindowClasses.h"

namespace {

// ButtonUp starts this timer after a click on a selected label, WM_TIMER opens the editor when it
// runs out, and ButtonDown stops it, so a second press in time prevents the edit.
constexpr UINT_PTR kEditTimer = 0x2B;

struct SubItem {
  // Not used while callback is set: the parent is then asked for the text each time it is needed.
  std::string text;
  bool callback = false;
};

// A row; kept small, as an owner-data list holds one for each of very many
// rows: the sub-items come only with the first one set.
struct Item {
  // Handed out from List::nextId, which starts at 1, so 0 can stand for "no item". An index may
  // point at another row after a handler has run; the id still finds the same one.
  std::uint64_t id = 0;
  std::string text;
  LPARAM param = 0;
  int image = 0;
  UINT state = 0;
  bool textCallback = false;
  std::unique_ptr<std::vector<SubItem>> subs;  // sub-items 1..

  Item() = default;
  // The unique_ptr member rules out a default copy, so the sub-items are cloned here. The copy
  // shares nothing with its source, which LVM_SORTITEMS needs when it sorts a second vector.
  Item(const Item& o)
      : id(o.id), text(o.text), param(o.param), image(o.image), state(o.state), textCallback(o.textCallback),
        subs(o.subs ? std::make_unique<std::vector<SubItem>>(*o.subs) : nullptr) {}
  Item(Item&&) noexcept = default;
  // Copies first and then moves the copy in, so assigning an item to itself works and a copy that
  // throws leaves the target as it was.
  Item& operator=(const Item& o) { return *this = Item(o); }
  Item& operator=(Item&&) noexcept = default;

  // Sub-item Sub (1..), or none.
  const SubItem* Sub(int Sub) const {
    // Sub-item 1 sits at index 0. With two stored, Sub(2) gives element 1, while Sub(0) and Sub(3)
    // give null. The pointer is good only until the vector grows or the row goes.
    return subs && Sub >= 1 && static_cast<size_t>(Sub) <= subs->size() ? &(*subs)[static_cast<size_t>(Sub - 1)]
                                                                          : nullptr;
  }
};

struct Column {
  int fmt = LVCFMT_LEFT;
  int cx = 50;
  std::string text;
  // The sub-item this column shows. In a column after the first, 0 means the column's own index,
  // as PaintItem and AutoWidth read it.
  int subItem = 0;
};

// The whole state of one window, found through Lists() by its handle. It dies at WM_NCDESTROY, and
// a parent's handler may bring that about during a notice, so a List& has to be checked again
// before use after one.
struct List {
  HWND h = nullptr;
  HWND header = nullptr;
  std::vector<Item> items;
  std::vector<Column> cols;
  std::uint64_t nextId = 1;
  std::uint64_t serial = 0;  // grows with every insertion, deletion and sort
  int top = 0;               // first row (first column in the list view)
  // Pixels the report view is scrolled to the right. The header and the rows are both shifted by
  // it, so they have to change together (SetXOffset, Relayout).
  int xOffset = 0;
  // Computed by Measure from the font, the small images and the check boxes, and stale until it
  // runs again after one of these changes.
  int rowHeight = 16;
  HFONT font = nullptr;
  // The window keeps these handles but does not destroy the lists; LVM_SETIMAGELIST gives the
  // former one back to the caller.
  HIMAGELIST large = nullptr, small = nullptr, stateImages = nullptr;
  // CLR_DEFAULT stays stored as it is and becomes a system colour at paint time, so a change of
  // the system colours shows at the next paint.
  COLORREF bk = CLR_DEFAULT, textBk = CLR_DEFAULT, fg = CLR_DEFAULT;
  DWORD ex = 0;
  bool focused = false;
  // While false, Redraw does nothing and Relayout puts its work off, so many insertions cost one
  // layout when WM_SETREDRAW turns it on again.
  bool redraw = true;
  bool layoutPending = false;
  // Number of items with LVIS_SELECTED. Code that sets the bit or removes an item without going
  // through ChangeState has to correct this count itself.
  int selCount = 0;
  // The view of the last layout. Relayout compares it with the current style to notice a change of
  // view.
  DWORD lastView = LVS_ICON;
  std::uint64_t focusId = 0;  // the focused item (0: none), last seen at focusHint
  // Mutable so that FocusedIndex, which takes a const List, can note where it found the item.
  mutable int focusHint = -1;
  // Fixed end of a Shift selection, kept as an index and not as an id: Insert and Delete shift it
  // along, and a sort resets it to -1.
  int anchor = -1;
  // Label editing.
  HWND edit = nullptr;
  std::uint64_t editId = 0;
  // True from the start of EndEdit until the parent has answered, so that a second call coming
  // from inside the first returns at once.
  bool ending = false;
  // A press waiting to become a click or a drag.
  bool tracking = false, rightTracking = false;
  // The item pressed, 0 for a press on empty space. After a click it also carries the item over to
  // the edit timer.
  std::uint64_t pressId = 0;
  TPoint pressPt;
  // The press hit the label of an item that was selected and focused already, which makes the
  // click a request to edit it.
  bool pressOnSelectedLabel = false;
  std::string search;
  std::chrono::steady_clock::time_point lastChar;

  DWORD Style() const { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
  // The parent holds the items (LVS_OWNERDATA): the window keeps only a
  // count of rows with their states and asks for every text it paints.
  bool OwnerData() const { return (Style() & LVS_OWNERDATA) != 0; }
  DWORD View() const { return Style() & LVS_TYPEMASK; }
  int Count() const { return static_cast<int>(items.size()); }
  // Takes a long long so that an index from a message parameter is checked before it is narrowed
  // to int.
  bool Valid(long long i) const { return i >= 0 && i < Count(); }
  // The index of an item by its id; where it was (hint) is looked at first.
  int IndexOf(std::uint64_t id, int hint = -1) const {
    // The hint makes the usual case a single comparison. Without a good hint the search walks all
    // rows, which is slow on a long list.
    if (hint >= 0 && hint < Count() && items[static_cast<size_t>(hint)].id == id) return hint;
    for (int i = 0; i < Count(); ++i)
      if (items[static_cast<size_t>(i)].id == id) return i;
    return -1;
  }
};

std::unordered_map<HWND, std::unique_ptr<List>>& Lists() {
  // Made on first use and not freed at exit, so a window procedure that runs during shutdown still
  // finds a live map.
  static auto* m = new std::unordered_map<HWND, std::unique_ptr<List>>;
  return *m;
}

void ImageSize(HIMAGELIST himl, int& cx, int& cy) {
  // Without an image list both sizes are 0, so the layout sums work with no special case.
  cx = cy = 0;
  if (himl) ImageList_GetIconSize(himl, &cx, &cy);
}

int HeaderHeight(const List& e) {
  // Rows of the report view start below this height, so drawing and hit testing both have to add
  // it.
  if (e.View() != LVS_REPORT || (e.Style() & LVS_NOCOLUMNHEADER)) return 0;
  return FontHeight(e.font) + 6;
}

void Measure(List& e) {
  int cx, cy;
  ImageSize(e.small, cx, cy);
  // The largest need wins. With a font 13 high, images 16 high and check boxes this is max(16, 17,
  // 16) = 17.
  e.rowHeight = std::max({FontHeight(e.font) + 3, cy + 1, (e.ex & LVS_EX_CHECKBOXES) ? 16 : 0});
}

TRect Client(const List& e) {
  TRect r;
  GetClientRect(e.h, &r);
  return r;
}

// The cell of an item in the icon, small-icon and list views.
TSize CellSize(const List& e) {
  int cx, cy;
  switch (e.View()) {
    case LVS_ICON:
      ImageSize(e.large, cx, cy);
      // Room for the image and two lines of text. An image 32 high and a font 13 high give 32 + 6
      // + 26 + 4 = 68.
      return {76, cy + 6 + 2 * FontHeight(e.font) + 4};
    case LVS_SMALLICON: return {140, e.rowHeight};
    case LVS_LIST: return {160, e.rowHeight};
    default: return {Client(e).Width(), e.rowHeight};
  }
}

// Items a row (icon views) or a column (list view) holds.
int PerLine(const List& e) {
  // Counts whole cells and gives at least 1, as callers divide by the result. A client 500 wide
  // holds 3 small-icon cells of 140; the 80 pixels left over stay empty.
  TRect c = Client(e);
  TSize cell = CellSize(e);
  switch (e.View()) {
    case LVS_ICON:
    case LVS_SMALLICON: return std::max(1, c.Width() / std::max(1, cell.cx));
    case LVS_LIST: return std::max(1, c.Height() / std::max(1, cell.cy));
    default: return 1;
  }
}

int Lines(const List& e) {
  int per = PerLine(e);
  // Rounded up, so a last line that is partly filled counts: 10 items at 3 a line make (10 + 2) /
  // 3 = 4 lines.
  return (e.Count() + per - 1) / per;
}

// Whole rows (or list columns) the client shows.
int PageLines(const List& e) {
  TRect c = Client(e);
  TSize cell = CellSize(e);
  // In the list view the lines are columns and scroll sideways, so the width counts and not the
  // height. At least 1 keeps paging from standing still.
  if (e.View() == LVS_LIST) return std::max(1, c.Width() / std::max(1, cell.cx));
  return std::max(1, (c.Height() - HeaderHeight(e)) / std::max(1, cell.cy));
}

// The top at which the last line stands at the bottom of the page: 20 lines with 8 to a page give
// 12. It is 0 when everything fits.
int MaxTop(const List& e) { return std::max(0, Lines(e) - PageLines(e)); }

int TotalWidth(const List& e) {
  int w = 0;
  for (const Column& c : e.cols) w += c.cx;
  return w;
}

void Redraw(List& e) {
  // No erasing is asked for, since Paint fills the whole client itself.
  if (e.redraw) InvalidateRect(e.h, nullptr, false);
}

void PlaceHeader(List& e) {
  if (!e.header) return;
  bool shown = e.View() == LVS_REPORT && !(e.Style() & LVS_NOCOLUMNHEADER);
  TRect c = Client(e);
  // The header moves left by the scroll offset and grows by the same amount, so its right end
  // still covers the client. Client 400, offset 50 and columns of 300 give max(450, 500) = 500.
  SetWindowPos(e.header, nullptr, -e.xOffset, 0, std::max(c.Width() + e.xOffset, TotalWidth(e) + 200), HeaderHeight(e),
               SWP_NOZORDER | SWP_NOACTIVATE);
  ShowWindow(e.header, shown ? SW_SHOWNA : SW_HIDE);
}

void UpdateScrollBars(List& e) {
  // The bar of the other direction first: the icon and list views scroll one
  // way only, and a bar left from another view would narrow their client.
  SCROLLINFO other;
  other.fMask = SIF_ALL;
  other.nMin = 0;
  // An empty range leaves nothing to scroll, which takes this bar away in views other than the
  // report.
  other.nMax = 0;
  other.nPage = 0;
  other.nPos = 0;
  if (e.View() == LVS_REPORT) {
    other.nMax = std::max(0, TotalWidth(e) - 1);
    other.nPage = static_cast<UINT>(Client(e).Width());
    other.nPos = e.xOffset;
  }
  const int lines = e.View() == LVS_LIST ? SB_HORZ : SB_VERT;
  SetScrollInfo(e.h, lines == SB_HORZ ? SB_VERT : SB_HORZ, &other, true);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  si.nMin = 0;
  // Range and page together let the bar stop where MaxTop does: with 20 lines and a page of 8 the
  // last position is 19 - 8 + 1 = 12.
  si.nMax = std::max(0, Lines(e) - 1);
  si.nPage = static_cast<UINT>(PageLines(e));
  si.nPos = e.top;
  SetScrollInfo(e.h, lines, &si, true);
  if (e.View() == LVS_REPORT) {
    // The rows' bar may have taken some of the width.
    other.nPage = static_cast<UINT>(Client(e).Width());
    SetScrollInfo(e.h, SB_HORZ, &other, true);
  }
}

void SetTop(List& e, int top) {
  // Callers may pass a position out of range, such as top - page; it is clamped here, so they need
  // no check of their own.
  top = std::clamp(top, 0, MaxTop(e));
  if (top == e.top) return;
  e.top = top;
  Redraw(e);
  UpdateScrollBars(e);
}

void SetXOffset(List& e, int x) {
  // The upper bound is 0 when the columns fit in the client, so the view then stays at the left
  // edge.
  x = std::clamp(x, 0, std::max(0, TotalWidth(e) - Client(e).Width()));
  if (x == e.xOffset) return;
  e.xOffset = x;
  PlaceHeader(e);
  Redraw(e);
  UpdateScrollBars(e);
}

// The line (row, or list column) of an item, and its place in the line.
int LineOf(const List& e, int i) { return e.View() == LVS_REPORT ? i : i / PerLine(e); }

void EnsureVisible(List& e, int i) {
  if (!e.Valid(i)) return;
  int line = LineOf(e, i);
  int page = PageLines(e);
  if (line < e.top) SetTop(e, line);
  else if (line >= e.top + page) SetTop(e, line - page + 1);
}

// ---------------------------------------------------------------------------
// Texts and images, asked of the parent where the item says so

LRESULT Notify(List& e, int code, NMHDR* hdr) {
  hdr->hwndFrom = e.h;
  hdr->idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(e.h, GWLP_ID));
  hdr->code = code;
  // The parent's handler runs inside this call and may change the items or destroy the window.
  // Callers therefore keep an id or the handle and look the item up again. With no parent the
  // answer is 0, which counts as consent.
  HWND parent = GetParent(e.h);
  return parent ? SendMessage(parent, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr)) : 0;
}

LRESULT NotifySimple(List& e, int code) {
  NMHDR hdr;
  return Notify(e, code, &hdr);
}

LRESULT NotifyItem(List& e, int code, int i, int sub = 0, UINT oldState = 0, UINT newState = 0, UINT changed = 0,
                   TPoint pt = {}) {
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.iSubItem = sub;
  nm.uOldState = oldState;
  nm.uNewState = newState;
  nm.uChanged = changed;
  nm.ptAction = pt;
  // Index -1 is allowed for notices about no single item, such as a column click; lParam is then
  // not filled in.
  if (e.Valid(i)) nm.lParam = e.items[static_cast<size_t>(i)].param;
  return Notify(e, code, &nm.hdr);
}

// Whether a sub-item's text is asked for: set as a callback, or never set
// in a window whose sub-items are callbacks unless set.
bool SubCallback(const List& e, const SubItem* si) {
  return si ? si->callback : (e.ex & LVS_EX_SUBITEMCALLBACKS) != 0;
}

// The text of an item (sub 0) or sub-item; the item may be gone afterwards
// (`still` tells).
std::string ItemText(List& e, int i, int sub, bool* still = nullptr) {
  if (still) *still = true;
  Item& it = e.items[static_cast<size_t>(i)];
  const SubItem* si = it.Sub(sub);
  bool callback = sub == 0 ? it.textCallback : SubCallback(e, si);
  // An owner-data row holds no text of its own, so the parent is asked whatever the row's flags
  // say.
  if (e.OwnerData()) callback = true;
  if (!callback) {
    if (sub == 0) return it.text;
    return si ? si->text : std::string();
  }
  // Noted before the notice, because `it` refers into the vector and may dangle once a handler has
  // inserted or deleted rows.
  std::uint64_t id = it.id, serial = e.serial;
  char buffer[1024] = {};
  NMLVDISPINFO di;
  di.item.mask = LVIF_TEXT;
  di.item.iItem = i;
  di.item.iSubItem = sub;
  di.item.lParam = it.param;
  di.item.state = it.state;
  di.item.pszText = buffer;
  di.item.cchTextMax = sizeof buffer;
  Notify(e, LVN_GETDISPINFO, &di.hdr);
  // A changed serial alone does no harm: the answer still counts if the same item stands at the
  // same index.
  if (e.serial != serial && e.IndexOf(id) != i) {
    if (still) *still = false;
    return {};
  }
  const char* s = di.item.pszText;
  if (!s || s == LPSTR_TEXTCALLBACK) return {};
  // The parent may write into the buffer or point pszText at a string of its own. Either way at
  // most 1023 characters are taken, and they are copied at once, as a foreign string may not live
  // long.
  return std::string(s, strnlen(s, s == buffer ? sizeof buffer - 1 : 1023));
}

int ItemImage(List& e, int i) {
  Item& it = e.items[static_cast<size_t>(i)];
  if (it.image != I_IMAGECALLBACK) return it.image;
  NMLVDISPINFO di;
  di.item.mask = LVIF_IMAGE;
  di.item.iItem = i;
  di.item.lParam = it.param;
  di.item.state = it.state;
  std::uint64_t id = it.id, serial = e.serial;
  Notify(e, LVN_GETDISPINFO, &di.hdr);
  // The item has moved or gone, so the answer no longer belongs to index i.
  if (e.serial != serial && e.IndexOf(id) != i) return -1;
  // With this flag the parent asks for its answer to be kept, and the item stops asking for its
  // image. The item is reached by index again because the vector may have moved its rows during
  // the notice.
  if (di.item.mask & LVIF_DI_SETITEM) e.items[static_cast<size_t>(i)].image = di.item.iImage;
  return di.item.iImage;
}

int TextWidth(const List& e, const std::string& s) {
  HDC dc = GetDC(e.h);
  if (!dc) return 0;
  ScopeGuard release([&] { ReleaseDC(e.h, dc); });
  // Has to be the font that Paint selects, or the highlight and the automatic column widths would
  // not fit the text.
  HFONT old = SelectObject(dc, e.font ? e.font : GetStockFont(DEFAULT_GUI_FONT));
  TSize size;
  GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &size);
  SelectObject(dc, old);
  return size.cx;
}

// ---------------------------------------------------------------------------
// Geometry

struct Parts {
  // All in client coordinates. The check rectangle is filled in only with LVS_EX_CHECKBOXES, so
  // test that style before using it.
  TRect bounds, check, icon, label;
};

// The rectangles of an item where it stands now.
Parts PartsOf(List& e, int i) {
  Parts p;
  DWORD view = e.View();
  int cx, cy;
  if (view == LVS_REPORT) {
    // With a header of 19, rows of 17 and top 5, item 7 starts at 19 + 2 * 17 = 53. Rows above the
    // top get smaller values and lie under the header or outside the client.
    int y = HeaderHeight(e) + (i - e.top) * e.rowHeight;
    int x = -e.xOffset;
    p.bounds = TRect{x, y, x + TotalWidth(e), y + e.rowHeight};
    // Without columns the label may take the width of the client, so the items can still be seen
    // and hit.
    int col0 = e.cols.empty() ? Client(e).Width() : e.cols[0].cx;
    int at = x + 2;
    if (e.ex & LVS_EX_CHECKBOXES) {
      // A box of 13 pixels centred in the row; in a row of 17 it starts 2 below the top. The icon
      // starts 16 further right, which leaves a gap of 3.
      p.check = TRect{at, y + (e.rowHeight - 13) / 2, at + 13, y + (e.rowHeight - 13) / 2 + 13};
      at += 16;
    }
    ImageSize(e.small, cx, cy);
    p.icon = TRect{at, y, at + cx, y + e.rowHeight};
    if (e.small) at += cx + 2;
    // A first column narrower than the box and icon gives an empty label instead of one with its
    // right edge before its left.
    p.label = TRect{at, y, std::max(at, x + col0), y + e.rowHeight};
    return p;
  }
  TSize cell = CellSize(e);
  int per = PerLine(e);
  int line = i / per, place = i % per;
  int x, y;
  if (view == LVS_LIST) {
    x = (line - e.top) * cell.cx;
    y = place * cell.cy;
  } else {
    x = place * cell.cx;
    y = (line - e.top) * cell.cy;
  }
  p.bounds = TRect{x, y, x + cell.cx, y + cell.cy};
  if (view == LVS_ICON) {
    ImageSize(e.large, cx, cy);
    // The image is centred across the cell: 32 pixels in a cell of 76 start (76 - 32) / 2 = 22
    // from its left.
    p.icon = TRect{x + (cell.cx - cx) / 2, y + 2, x + (cell.cx - cx) / 2 + cx, y + 2 + cy};
    p.label = TRect{x + 2, p.icon.Bottom + 2, x + cell.cx - 2, y + cell.cy - 2};
    if (e.ex & LVS_EX_CHECKBOXES) p.check = TRect{x + 2, y + 2, x + 15, y + 15};
    return p;
  }
  int at = x + 2;
  if (e.ex & LVS_EX_CHECKBOXES) {
    p.check = TRect{at, y + (cell.cy - 13) / 2, at + 13, y + (cell.cy - 13) / 2 + 13};
    at += 16;
  }
  ImageSize(e.small, cx, cy);
  p.icon = TRect{at, y, at + cx, y + cell.cy};
  if (e.small) at += cx + 2;
  p.label = TRect{at, y, x + cell.cx - 4, y + cell.cy};
  return p;
}

// The right and bottom edges do not belong to the rectangle, so a point between two touching cells
// hits just one of them.
bool In(const TRect& r, TPoint p) { return p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom; }

int HitTest(List& e, TPoint pt, UINT& flags) {
  TRect c = Client(e);
  flags = 0;
  if (pt.Y < 0) flags |= LVHT_ABOVE;
  if (pt.Y >= c.Bottom) flags |= LVHT_BELOW;
  if (pt.X < 0) flags |= LVHT_TOLEFT;
  if (pt.X >= c.Right) flags |= LVHT_TORIGHT;
  // Outside the client the flags say only in which directions, two of them at a corner, and no
  // item is looked for.
  if (flags) return -1;
  int i = -1;
  if (e.View() == LVS_REPORT) {
    // The reverse of PartsOf: y 60 with a header of 19, rows of 17 and top 5 gives 5 + 41 / 17 =
    // 7. A point on the header leaves i at -1.
    if (pt.Y >= HeaderHeight(e)) i = e.top + (pt.Y - HeaderHeight(e)) / e.rowHeight;
  } else {
    TSize cell = CellSize(e);
    int per = PerLine(e);
    if (e.View() == LVS_LIST) {
      int place = pt.Y / cell.cy;
      // The strip past the last whole cell belongs to no item. Without this test a point there
      // would count as the first place of the next line.
      if (place < per) i = (e.top + pt.X / cell.cx) * per + place;
    } else {
      int place = pt.X / cell.cx;
      // A client 500 wide holds 3 cells of 140, so x 450 gives place 3 and hits nothing.
      if (place < per) i = (e.top + pt.Y / cell.cy) * per + place;
    }
  }
  if (!e.Valid(i)) {
    flags = LVHT_NOWHERE;
    return -1;
  }
  Parts p = PartsOf(e, i);
  // The check box is tested first, so it wins where a wide image reaches under it.
  if ((e.ex & LVS_EX_CHECKBOXES) && In(p.check, pt)) flags = LVHT_ONITEMSTATEICON;
  else if (e.small && e.View() != LVS_ICON && In(p.icon, pt)) flags = LVHT_ONITEMICON;
  else if (e.View() == LVS_ICON && In(p.icon, pt)) flags = LVHT_ONITEMICON;
  else if (In(p.label, pt)) flags = LVHT_ONITEMLABEL;
  else if (e.View() == LVS_REPORT && (e.ex & LVS_EX_FULLROWSELECT) && pt.X < p.bounds.Right) flags = LVHT_ONITEMLABEL;
  else {
    // The blank part of a cell or row counts as no item, so a press there clears the selection.
    flags = LVHT_NOWHERE;
    return -1;
  }
  return i;
}

// ---------------------------------------------------------------------------
// States

// Changes an item's state bits after the parent agreed; false when refused
// or when the item went meanwhile.
bool ChangeState(List& e, int i, UINT state, UINT mask) {
  if (!e.Valid(i)) return false;
  Item& it = e.items[static_cast<size_t>(i)];
  UINT old = it.state;
  // Bits outside the mask keep their value, so selecting an item leaves its focus and check box
  // alone.
  UINT now = (old & ~mask) | (state & mask);
  // Nothing would change, so the parent hears nothing. A handler that sets a state the item
  // already has therefore starts no endless chain of notices.
  if (old == now) return true;
  std::uint64_t id = it.id;
  // The notices carry the bits of the change only (a selection change says
  // nothing of the check box).
  if (NotifyItem(e, LVN_ITEMCHANGING, i, 0, old & mask, now & mask, LVIF_STATE) != 0) return false;
  // The handler may have moved or deleted the item, so it is looked up again and `it` is not used
  // from here on.
  i = e.IndexOf(id, i);
  if (i < 0) return false;
  Item& again = e.items[static_cast<size_t>(i)];
  // Worked out from the state as it stands now, so bits outside the mask that the handler changed
  // meanwhile are kept.
  again.state = (again.state & ~mask) | (state & mask);
  now = again.state;
  if ((old ^ now) & LVIS_SELECTED) e.selCount += (now & LVIS_SELECTED) ? 1 : -1;
  // Keeps focusId in step with the bit. It does not take the focus from another item;
  // SetFocusItem, SelectRange and SetItemState do that first.
  if (now & LVIS_FOCUSED) {
    e.focusId = id;
    e.focusHint = i;
  } else if (e.focusId == id) {
    e.focusId = 0;
  }
  Redraw(e);
  // Sent after the state, the count and the focus are updated, so a handler that asks the list
  // gets the new values.
  NotifyItem(e, LVN_ITEMCHANGED, i, 0, old & mask, now & mask, LVIF_STATE);
  return true;
}

int FocusedIndex(const List& e) {
  if (!e.focusId) return -1;
  // Refreshes the hint on each call. If the id is no longer found the result is -1.
  e.focusHint = e.IndexOf(e.focusId, e.focusHint);
  return e.focusHint;
}

// Gives an item the focus (the one holding it loses it first).
bool SetFocusItem(List& e, int i) {
  int old = FocusedIndex(e);
  if (old == i) return true;
  if (!e.Valid(i)) return false;
  // Taken before the old item loses the focus, because that sends notices in which the rows may
  // shift.
  std::uint64_t id = e.items[static_cast<size_t>(i)].id;
  if (old >= 0) ChangeState(e, old, 0, LVIS_FOCUSED);
  // If the item went meanwhile IndexOf gives -1, and ChangeState answers false for that.
  return ChangeState(e, e.IndexOf(id, i), LVIS_FOCUSED, LVIS_FOCUSED);
}

// Selects the items from a to b alone (or adds them), the focus on `focus`.
void SelectRange(List& e, int a, int b, bool only, int focus) {
  // An empty range clears the selection: ButtonDown passes -1 and -2, the swap makes it -2 to -1,
  // no item lies inside and all selected ones are collected in `off`.
  if (a > b) std::swap(a, b);
  std::uint64_t focusId = e.Valid(focus) ? e.items[static_cast<size_t>(focus)].id : 0;
  // Items by id and where they stood (a handler may move them meanwhile).
  std::vector<std::pair<std::uint64_t, int>> off, on;
  // The changes are collected first and made afterwards, since each one sends notices that could
  // disturb a loop over the rows.
  auto at = [&](int i) { return std::pair{e.items[static_cast<size_t>(i)].id, i}; };
  if (only && e.selCount > 0) {
    // Mostly the focused item is the one selected: no need to look further.
    int f = FocusedIndex(e);
    if (e.selCount == 1 && f >= 0 && (e.items[static_cast<size_t>(f)].state & LVIS_SELECTED)) {
      if (f < a || f > b) off.push_back(at(f));
    } else {
      for (int i = 0; i < e.Count(); ++i)
        if ((e.items[static_cast<size_t>(i)].state & LVIS_SELECTED) && (i < a || i > b)) off.push_back(at(i));
    }
  }
  // The bounds are cut to the rows that exist. Items selected already are left out and get no
  // notice: with 4 selected, the range 2 to 6 adds 2, 3, 5 and 6.
  for (int i = std::max(a, 0); i <= std::min(b, e.Count() - 1); ++i)
    if (!(e.items[static_cast<size_t>(i)].state & LVIS_SELECTED)) on.push_back(at(i));
  // Deselecting comes first, then the old focus goes, then the new items are selected, so the
  // parent does not see two focused items in between.
  for (auto [id, hint] : off) ChangeState(e, e.IndexOf(id, hint), 0, LVIS_SELECTED);
  if (focusId) {
    int old = FocusedIndex(e);
    if (old >= 0 && e.items[static_cast<size_t>(old)].id != focusId) ChangeState(e, old, 0, LVIS_FOCUSED);
  }
  for (auto [id, hint] : on) {
    // The item to be focused gets both bits in one change, so the parent gets a single pair of
    // notices for it.
    UINT bits = LVIS_SELECTED | (id == focusId ? UINT{LVIS_FOCUSED} : 0u);
    ChangeState(e, e.IndexOf(id, hint), bits, bits);
  }
  // Needed when that item was selected before and so is not in `on`; otherwise SetFocusItem finds
  // the focus there and does nothing.
  if (focusId) SetFocusItem(e, e.IndexOf(focusId, focus));
}

bool MultiSel(const List& e) { return !(e.Style() & LVS_SINGLESEL); }

// A move of the user's to an item: the focus goes there and the selection
// follows as the keys say.
void UserMove(List& e, int i, bool shift, bool ctrl) {
  if (!e.Valid(i)) return;
  if (MultiSel(e) && shift) {
    // Without a usable anchor the focused item serves, or the first one.
    if (!e.Valid(e.anchor)) e.anchor = std::max(0, FocusedIndex(e));
    // The anchor stays put, so the range can turn round: with anchor 3, Shift to 7 selects 3 to 7
    // and then Shift to 1 selects 1 to 3. With Ctrl as well the range is added to what is
    // selected.
    SelectRange(e, e.anchor, i, !ctrl, i);
  } else if (MultiSel(e) && ctrl) {
    // Ctrl alone moves the focus and leaves the selection, so the keyboard can reach an item and
    // toggle it with Space.
    SetFocusItem(e, i);
  } else {
    e.anchor = i;
    SelectRange(e, i, i, true, i);
  }
  // Follows the item that really holds the focus, as the parent may have refused the move.
  EnsureVisible(e, std::max(0, FocusedIndex(e)));
}

// The check mark is kept as a state image number in the state bits: 1 is unchecked (0x1000), 2 is
// checked (0x2000), and 0 means no box has been set up yet.
UINT CheckBits(bool checked) { return INDEXTOSTATEIMAGEMASK(checked ? 2 : 1); }

void ToggleCheck(List& e, int i) {
  if (!e.Valid(i)) return;
  bool checked = (e.items[static_cast<size_t>(i)].state & LVIS_STATEIMAGEMASK) == CheckBits(true);
  // Goes through ChangeState, so the parent can refuse the click and hears of the new mark.
  ChangeState(e, i, CheckBits(!checked), LVIS_STATEIMAGEMASK);
}

// ---------------------------------------------------------------------------
// Painting

COLORREF ColourOr(COLORREF c, int sys) {
  // CLR_NONE falls back to the system colour here as well, so callers that treat it differently,
  // as PaintItem does for the text background, test for it beforehand.
  return (c == CLR_DEFAULT || c == CLR_NONE) ? static_cast<COLORREF>(GetSysColor(sys)) : c;
}

void DrawLabelText(HDC dc, const std::string& s, TRect r, int fmt) {
  UINT align = (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT ? DT_RIGHT : (fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER ? DT_CENTER : DT_LEFT;
  // A margin of 2 on each side, so a cell of 4 pixels or less draws no text.
  r.Left += 2;
  r.Right -= 2;
  if (r.Width() <= 0) return;
  // DT_NOPREFIX draws an ampersand as it is instead of underlining the next letter.
  DrawText(dc, s.data(), static_cast<int>(s.size()), &r, align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
}

void PaintItem(List& e, HDC dc, int i, const TRect& client) {
  Parts p = PartsOf(e, i);
  Item& it = e.items[static_cast<size_t>(i)];
  // Id and state are copied because asking the parent for the image or text may make `it` invalid.
  std::uint64_t id = it.id;
  UINT state = it.state;
  DWORD view = e.View();
  bool report = view == LVS_REPORT;
  bool full = report && (e.ex & LVS_EX_FULLROWSELECT);
  bool selected = (state & LVIS_SELECTED) != 0;
  // The full highlight is for a drop target, or for a selected item while the list has the focus.
  bool hot = (state & LVIS_DROPHILITED) || (selected && e.focused);
  // Without the focus a selection is drawn in grey, and only if LVS_SHOWSELALWAYS is set;
  // otherwise it is not shown at all.
  bool inactive = selected && !hot && (e.Style() & LVS_SHOWSELALWAYS);
  if (e.ex & LVS_EX_CHECKBOXES) {
    TRect box = p.check;
    UINT checked = (state & LVIS_STATEIMAGEMASK) == CheckBits(true) ? UINT{DFCS_CHECKED} : 0u;
    DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | checked);
  }
  auto fillSelection = [&](const TRect& r) {
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(GetSysColor(hot ? COLOR_HIGHLIGHT : COLOR_BTNFACE)));
    FillRect(dc, &r, b);
    DeleteObject(b);
  };
  // A whole-row selection stands behind the icon too.
  if (full && (hot || inactive)) fillSelection(TRect{p.icon.Left, p.bounds.Top, p.bounds.Right, p.bounds.Bottom});
  HIMAGELIST images = view == LVS_ICON ? e.large : e.small;
  if (images) {
    int image = ItemImage(e, i);
    // The parent was perhaps asked for the image, and the item may have moved. Drawing on would
    // put one row's text in another row's place.
    if (e.IndexOf(id, i) != i) return;
    int cx, cy;
    ImageSize(images, cx, cy);
    unsigned style = state & LVIS_OVERLAYMASK;
    if ((state & LVIS_CUT) || hot) style |= ILD_BLEND50;
    // A selected icon is tinted with the highlight colour, a cut one ghosted.
    ImageList_DrawEx(images, image, dc, p.icon.Left, p.icon.Top + (p.icon.Height() - cy) / 2, 0, 0, CLR_NONE,
                     hot ? CLR_DEFAULT : CLR_NONE, style);
  }
  bool still = true;
  std::string text = ItemText(e, i, 0, &still);
  if (!still) return;
  TRect label = p.label;
  // Outside the report the highlight hugs the text; the 6 extra pixels cover the margins that
  // DrawLabelText takes off.
  if (!report) label.Right = std::min(label.Right, label.Left + TextWidth(e, text) + 6);
  TRect fill = full ? TRect{label.Left, label.Top, p.bounds.Right, label.Bottom} : label;
  COLORREF textColour = ColourOr(e.fg, COLOR_WINDOWTEXT);
  if (hot || inactive) {
    if (!full) fillSelection(fill);
    if (hot) textColour = static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (e.textBk != CLR_NONE && e.textBk != CLR_DEFAULT) {
    HBRUSH b = CreateSolidBrush(e.textBk);
    FillRect(dc, &label, b);
    DeleteObject(b);
  }
  SetTextColor(dc, textColour);
  int fmt0 = e.cols.empty() ? LVCFMT_LEFT : e.cols[0].fmt;
  DrawLabelText(dc, text, label, report ? fmt0 : view == LVS_ICON ? LVCFMT_CENTER : LVCFMT_LEFT);
  if (report) {
    int x = p.bounds.Left + (e.cols.empty() ? 0 : e.cols[0].cx);
    // Stops at the right edge of the client, so the parent is not asked for the texts of columns
    // out of sight.
    for (size_t c = 1; c < e.cols.size() && x < client.Right; ++c) {
      TRect cell{x, p.bounds.Top, x + e.cols[c].cx, p.bounds.Bottom};
      // Moved on before the skip below, so that the columns after a hidden one still start at the
      // right place.
      x = cell.Right;
      if (cell.Right <= 0 || cell.Width() <= 0) continue;
      int sub = e.cols[c].subItem > 0 ? e.cols[c].subItem : static_cast<int>(c);
      std::string s = ItemText(e, i, sub, &still);
      if (!still) return;
      SetTextColor(dc, full && hot ? static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHTTEXT)) : ColourOr(e.fg, COLOR_WINDOWTEXT));
      DrawLabelText(dc, s, cell, e.cols[c].fmt);
    }
  }
  // The focus frame is left out while a label is being edited, so it does not stand round the
  // editor.
  if ((state & LVIS_FOCUSED) && e.focused && !e.edit) DrawFocusRect(dc, &fill);
}

void Paint(List& e, HDC dc) {
  TRect client = Client(e);
  HBRUSH bk = CreateSolidBrush(ColourOr(e.bk, COLOR_WINDOW));
  FillRect(dc, &client, bk);
  DeleteObject(bk);
  HFONT old = SelectObject(dc, e.font ? e.font : GetStockFont(DEFAULT_GUI_FONT));
  // Puts the old font back however the function is left, so the device context does not keep a
  // font that its owner may delete.
  ScopeGuard restore([&] { SelectObject(dc, old); });
  SetBkMode(dc, TRANSPARENT);
  // top counts lines and not items: in a list view with 10 items a column, top 2 starts at item
  // 20.
  int first = e.View() == LVS_REPORT ? e.top : e.top * PerLine(e);
  // One line more than the page, because PageLines leaves out a line that is only partly seen. Top
  // 5 and a page of 10 paint rows 5 to 15.
  int last = e.View() == LVS_REPORT ? e.top + PageLines(e) + 1 : (e.top + PageLines(e) + 1) * PerLine(e);
  last = std::min(last, e.Count());
  std::uint64_t serial = e.serial;
  for (int i = first; i < last; ++i) {
    PaintItem(e, dc, i, client);
    if (e.serial != serial) break;  // a handler changed the items: a new paint follows
  }
  // Drawn after the rows, over their backgrounds, and carried on through the empty space below the
  // last one.
  if (e.View() == LVS_REPORT && (e.ex & LVS_EX_GRIDLINES)) {
    HBRUSH grid = GetSysColorBrush(COLOR_BTNFACE);
    int hh = HeaderHeight(e);
    // Each line takes the lowest pixel of its row: with a header of 19 and rows of 17 the first is
    // at y 35.
    for (int y = hh + e.rowHeight - 1; y < client.Bottom; y += e.rowHeight) {
      TRect r{client.Left, y, client.Right, y + 1};
      FillRect(dc, &r, grid);
    }
    int x = -e.xOffset;
    for (const Column& c : e.cols) {
      x += c.cx;
      TRect r{x - 1, hh, x, client.Bottom};
      FillRect(dc, &r, grid);
    }
  }
}

// ---------------------------------------------------------------------------
// Items and columns

void Relayout(List& e) {
  // Has to run after each change of rows, columns, size or view, as it brings the scroll
  // positions, the header and the bars back in line with them.
  if (!e.redraw) {
    e.layoutPending = true;
    return;
  }
  e.layoutPending = false;
  // Another view lays the items out anew from the start.
  if (e.View() != e.lastView) {
    e.lastView = e.View();
    e.top = 0;
    e.xOffset = 0;
  }
  // Fewer items or a larger window may leave the old top past the end; this pulls it back.
  e.top = std::clamp(e.top, 0, MaxTop(e));
  // Never scrolled further across than the columns reach, so that the bar
  // shows where the rows are.
  e.xOffset = std::clamp(e.xOffset, 0, std::max(0, TotalWidth(e) - Client(e).Width()));
  PlaceHeader(e);
  UpdateScrollBars(e);
  Redraw(e);
}

int Insert(List& e, const LVITEM& v) {
  Item it;
  it.id = e.nextId++;
  if (v.mask & LVIF_TEXT) {
    if (v.pszText == LPSTR_TEXTCALLBACK) it.textCallback = true;
    else if (v.pszText) it.text = v.pszText;
  }
  if (v.mask & LVIF_IMAGE) it.image = v.iImage;
  if (v.mask & LVIF_PARAM) it.param = v.lParam;
  // A new item cannot arrive focused or selected. selCount and focusId are kept by ChangeState,
  // and setting the bits here would leave them wrong.
  if (v.mask & LVIF_STATE) it.state = v.state & v.stateMask & ~UINT{LVIS_FOCUSED | LVIS_SELECTED};
  if ((e.ex & LVS_EX_CHECKBOXES) && !(it.state & LVIS_STATEIMAGEMASK)) it.state |= CheckBits(false);
  // An index past the end appends and a negative one puts the item first.
  int at = std::clamp(v.iItem, 0, e.Count());
  DWORD s = e.Style();
  // A sorted list ignores the index asked for. An item whose text the parent holds has nothing to
  // compare yet and keeps its index.
  if ((s & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) && !it.textCallback) {
    bool down = (s & LVS_SORTDESCENDING) != 0;
    at = 0;
    while (at < e.Count()) {
      int c = cp1251::CompareText(e.items[static_cast<size_t>(at)].text, it.text);
      // Stops at the first item that belongs after the new one, so equal texts keep the order they
      // came in: b added to a, b, b goes to index 3.
      if (down ? c < 0 : c > 0) break;
      ++at;
    }
  }
  e.items.insert(e.items.begin() + at, std::move(it));
  ++e.serial;
  // Keeps the anchor on the same item when rows move down. An anchor of -1 stays as it is, since
  // `at` is at least 0.
  if (e.anchor >= at) ++e.anchor;
  Relayout(e);
  NotifyItem(e, LVN_INSERTITEM, at);
  return at;
}

void EndEdit(List& e, bool cancel);

bool Delete(List& e, int i) {
  if (!e.Valid(i)) return false;
  std::uint64_t id = e.items[static_cast<size_t>(i)].id;
  // The editor goes before its item does, and its text is dropped.
  if (e.edit && e.editId == id) EndEdit(e, true);
  HWND h = e.h;
  NotifyItem(e, LVN_DELETEITEM, e.IndexOf(id, i));
  // The handler may have destroyed the window and e with it. h is a copy, so the map can still be
  // asked; e may not be touched when the answer is no.
  if (!Lists().count(h)) return true;
  i = e.IndexOf(id, i);
  // The handler deleted the item itself, which counts as success.
  if (i < 0) return true;
  if (e.items[static_cast<size_t>(i)].state & LVIS_SELECTED) --e.selCount;
  if (e.focusId == id) e.focusId = 0;
  e.items.erase(e.items.begin() + i);
  ++e.serial;
  // An anchor on the deleted item is dropped, and one further down moves up with its item.
  if (e.anchor > i) --e.anchor;
  else if (e.anchor == i) e.anchor = -1;
  Relayout(e);
  return true;
}

void DeleteAll(List& e) {
  if (e.edit) EndEdit(e, true);
  HWND h = e.h;
  // A non-zero answer spares the notice of each item.
  bool each = NotifyItem(e, LVN_DELETEALLITEMS, -1) == 0;
  if (!Lists().count(h)) return;
  if (each) {
    // Collected first, because a handler may change the rows while they are being told of. An item
    // that has gone by its turn is passed over.
    std::vector<std::uint64_t> ids;
    for (const Item& it : e.items) ids.push_back(it.id);
    for (auto id : ids) {
      int i = e.IndexOf(id);
      if (i >= 0) NotifyItem(e, LVN_DELETEITEM, i);
      if (!Lists().count(h)) return;
    }
  }
  e.items.clear();
  ++e.serial;
  e.selCount = 0;
  e.focusId = 0;
  e.anchor = -1;
  e.top = 0;
  Relayout(e);
}

// The rows of an owner-data list: rows past the new count go with their
// states, new rows ask for their texts; no item is told of.
void SetItemCount(List& e, int n) {
  n = std::max(0, n);
  if (n == e.Count()) return;
  if (e.edit) EndEdit(e, true);
  if (n < e.Count()) {
    // Only the rows that leave are looked at, so the count and the focus are put right without a
    // pass over the whole list.
    for (size_t i = static_cast<size_t>(n); i < e.items.size(); ++i) {
      const Item& it = e.items[i];
      if (it.state & LVIS_SELECTED) --e.selCount;
      if (e.focusId == it.id) e.focusId = 0;
    }
    e.items.resize(static_cast<size_t>(n));
    if (e.anchor >= n) e.anchor = -1;
  } else {
    // Rows come a few at a time as a search finds them: the vector grows by
    // its own doubling, not to each count.
    while (e.Count() < n) {
      Item it;
      it.id = e.nextId++;
      // New rows ask for text and image from the start, as the list stores neither for them.
      it.textCallback = true;
      it.image = I_IMAGECALLBACK;
      if (e.ex & LVS_EX_CHECKBOXES) it.state |= CheckBits(false);
      e.items.push_back(std::move(it));
    }
  }
  // Tells a paint under way that the rows have changed, so it stops early.
  ++e.serial;
  e.top = std::min(e.top, MaxTop(e));
  Relayout(e);
}

void SyncHeaderItem(List& e, int c, bool insert) {
  if (!e.header) return;
  const Column& col = e.cols[static_cast<size_t>(c)];
  HDITEM hd;
  hd.mask = HDI_WIDTH | HDI_TEXT | HDI_FORMAT;
  hd.cxy = col.cx;
  // Points into the column's own string, which lives through the SendMessage call below; HDITEM
  // merely lacks a const pointer.
  hd.pszText = const_cast<char*>(col.text.c_str());
  // The alignment bits have the same values in the column and header formats, so they can be
  // passed on as they are.
  hd.fmt = HDF_STRING | (col.fmt & LVCFMT_JUSTIFYMASK);
  SendMessage(e.header, insert ? HDM_INSERTITEM : HDM_SETITEM, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&hd));
}

int AutoWidth(List& e, int c) {
  int w = 0;
  // The same choice as in PaintItem; the two have to agree, or the width would be measured on
  // other texts than those shown.
  int sub = c == 0 ? 0 : (e.cols[static_cast<size_t>(c)].subItem > 0 ? e.cols[static_cast<size_t>(c)].subItem : c);
  // Each row's text is fetched, so in an owner-data list this sends the parent one notice per row.
  for (int i = 0; i < e.Count(); ++i) {
    bool still = true;
    std::string s = ItemText(e, i, sub, &still);
    // The parent may have removed rows or this very column while it was asked; the width found so
    // far then has to do.
    if (!still || !e.Valid(c < static_cast<int>(e.cols.size()) ? i : -1)) break;
    w = std::max(w, TextWidth(e, s));
  }
  // Adds margins, and in the first column the icon and box: a text of 80 with images of 16 and
  // check boxes gives 80 + 12 + 18 + 16 = 126.
  int extra = 12;
  if (c == 0) {
    int cx, cy;
    ImageSize(e.small, cx, cy);
    if (e.small) extra += cx + 2;
    if (e.ex & LVS_EX_CHECKBOXES) extra += 16;
  }
  return w + extra;
}

// ---------------------------------------------------------------------------
// Label editing

void EndEdit(List& e, bool cancel) {
  // Destroying the editor can make it report its end and call here again, and so can a handler;
  // the second call finds nothing to do.
  if (!e.edit || e.ending) return;
  e.ending = true;
  HWND edit = e.edit;
  // Read before the window is destroyed, as the text goes with it.
  std::string text = GetWindowText(edit);
  std::uint64_t id = e.editId;
  // Cleared before DestroyWindow, so the editor's callback no longer recognises the window as the
  // current one and does nothing.
  e.edit = nullptr;
  e.editId = 0;
  DestroyWindow(edit);
  HWND h = e.h;
  int i = e.IndexOf(id);
  if (i >= 0) {
    NMLVDISPINFO di;
    di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
    di.item.iItem = i;
    di.item.lParam = e.items[static_cast<size_t>(i)].param;
    di.item.state = e.items[static_cast<size_t>(i)].state;
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    // A null text tells the parent that the edit was cancelled; otherwise it gets a writable copy.
    di.item.pszText = cancel ? nullptr : buffer.data();
    di.item.cchTextMax = static_cast<int>(buffer.size());
    LRESULT keep = Notify(e, LVN_ENDLABELEDIT, &di.hdr);
    if (!Lists().count(h)) return;
    i = e.IndexOf(id);
    // The new text is stored only if the parent answered non-zero. For an item whose text the
    // parent holds nothing is stored, as the next paint asks for it again.
    if (!cancel && keep && i >= 0 && !e.items[static_cast<size_t>(i)].textCallback) e.items[static_cast<size_t>(i)].text = text;
  }
  e.ending = false;
  Redraw(e);
}

HWND EditLabel(List& e, int i) {
  // An edit still open is finished as if confirmed. This may send notices, so the index is checked
  // only afterwards.
  if (e.edit) EndEdit(e, false);
  if (!e.Valid(i)) return nullptr;
  EnsureVisible(e, i);
  std::uint64_t id = e.items[static_cast<size_t>(i)].id;
  bool still = true;
  std::string text = ItemText(e, i, 0, &still);
  if (!still) return nullptr;
  TRect r = PartsOf(e, i).label;
  // Short labels get at least 80 pixels to type in. The report view keeps to its column, with the
  // minimum of 40 set below.
  if (e.View() != LVS_REPORT) r.Right = std::max(r.Right, r.Left + 80);
  HWND list = e.h;
  r.Right = r.Left + std::max(r.Width(), 40);
  // The callback holds the handle and not a reference, so it can run after the list has gone.
  // Comparing the editor window makes a late call from an earlier editor do nothing.
  HWND ed = CreateLabelEdit(e.h, text, r, e.font, [list](HWND edit, bool cancel) {
    auto it = Lists().find(list);
    if (it != Lists().end() && it->second->edit == edit) EndEdit(*it->second, cancel);
  });
  if (!ed) return nullptr;
  // Set before the parent is asked, so that a handler of LVN_BEGINLABELEDIT can already get the
  // editor with LVM_GETEDITCONTROL.
  e.edit = ed;
  e.editId = id;
  NMLVDISPINFO di;
  di.item.mask = LVIF_TEXT | LVIF_PARAM | LVIF_STATE;
  di.item.iItem = i;
  di.item.lParam = e.items[static_cast<size_t>(i)].param;
  di.item.state = e.items[static_cast<size_t>(i)].state;
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  di.item.pszText = buffer.data();
  di.item.cchTextMax = static_cast<int>(buffer.size());
  LRESULT refused = Notify(e, LVN_BEGINLABELEDIT, &di.hdr);
  if (!Lists().count(list)) return nullptr;
  // The edit goes on only if the parent did not refuse, the item is still there and no handler has
  // ended or replaced this editor.
  if (refused || e.IndexOf(id) < 0 || e.edit != ed) {
    if (e.edit == ed) {
      e.edit = nullptr;
      e.editId = 0;
      DestroyWindow(ed);
    }
    return nullptr;
  }
  ShowWindow(ed, SW_SHOW);
  // The focus moves over only once the edit is agreed, so a refused edit does not take it from the
  // list.
  SetFocus(ed);
  Redraw(e);
  return ed;
}

// ---------------------------------------------------------------------------
// Keys and mouse

void KeyDown(List& e, Word key) {
  NMLVKEYDOWN kd;
  kd.wVKey = key;
  HWND h = e.h;
  // The parent hears of the key first, also when the list is empty, and its handler may change the
  // items or destroy the window; both are checked next.
  Notify(e, LVN_KEYDOWN, &kd.hdr);
  if (!Lists().count(h) || e.items.empty()) return;
  int f = FocusedIndex(e);
  int cur = f < 0 ? 0 : f;
  DWORD view = e.View();
  int per = PerLine(e);
  int page = PageLines(e);
  int to = cur;
  bool vertical = view == LVS_REPORT || view == LVS_LIST;
  // With 5 icons a row, Up and Down from item 7 lead to 2 and 12. In a list view with 10 items a
  // column, Left from 12 leads to 2.
  int step = view == LVS_REPORT ? 1 : per;  // a row of icons, a column of the list
  switch (key) {
    case VK_UP: to = vertical ? cur - 1 : cur - step; break;
    case VK_DOWN: to = vertical ? cur + 1 : cur + step; break;
    case VK_LEFT:
      if (view == LVS_REPORT) {
        SetXOffset(e, e.xOffset - 16);
        return;
      }
      to = view == LVS_LIST ? cur - per : cur - 1;
      break;
    case VK_RIGHT:
      if (view == LVS_REPORT) {
        SetXOffset(e, e.xOffset + 16);
        return;
      }
      to = view == LVS_LIST ? cur + per : cur + 1;
      break;
    case VK_HOME: to = 0; break;
    case VK_END: to = e.Count() - 1; break;
    // One line less than a page, so a line of the old page stays in sight: a report page of 10
    // moves by 9.
    case VK_PRIOR: to = cur - std::max(1, page - 1) * (view == LVS_REPORT ? 1 : per); break;
    case VK_NEXT: to = cur + std::max(1, page - 1) * (view == LVS_REPORT ? 1 : per); break;
    case VK_SPACE:
      if (f < 0) return;
      // Space toggles the check box if there are any. Otherwise Ctrl+Space toggles the selection,
      // and Space alone selects the focused item if it is not selected yet.
      if (e.ex & LVS_EX_CHECKBOXES) ToggleCheck(e, f);
      else if (GetKeyState(VK_CONTROL) < 0 && MultiSel(e)) {
        bool sel = (e.items[static_cast<size_t>(f)].state & LVIS_SELECTED) != 0;
        ChangeState(e, f, sel ? 0u : UINT{LVIS_SELECTED}, LVIS_SELECTED);
      } else if (!(e.items[static_cast<size_t>(f)].state & LVIS_SELECTED)) {
        UserMove(e, f, false, false);
      }
      return;
    case VK_RETURN: NotifySimple(e, NM_RETURN); return;
    default: return;
  }
  // Steps past either end stop at the first or last item: Up from icon 2 in rows of 5 gives -3 and
  // so goes to 0.
  to = std::clamp(to, 0, e.Count() - 1);
  // Nothing to do at the end of the list, unless the focused item is not selected; then the key
  // selects it.
  if (to == f && f >= 0 && (e.items[static_cast<size_t>(f)].state & LVIS_SELECTED)) return;
  UserMove(e, to, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
}

void Char(List& e, unsigned char ch) {
  // Space and control characters do not search; KeyDown deals with Space and Return.
  if (ch <= ' ' || e.items.empty()) return;
  auto now = std::chrono::steady_clock::now();
  // Letters typed less than a second apart form one prefix; after a longer pause the search begins
  // anew.
  bool goOn = !e.search.empty() && now - e.lastChar < std::chrono::milliseconds(1000);
  e.lastChar = now;
  if (!goOn) e.search.clear();
  e.search.push_back(static_cast<char>(ch));
  int f = std::max(0, FocusedIndex(e));
  // A longer prefix may still fit the current item, so the search starts there. A new search
  // starts one further on, so the same letter typed again after a pause goes to the next match.
  int start = goOn ? f : f + 1;
  for (int k = 0; k < e.Count(); ++k) {
    // Wraps round the end, so every item is tried once: from 8 of 10 the order is 8, 9, 0 and so
    // on to 7.
    int i = (start + k) % e.Count();
    bool still = true;
    std::string t = ItemText(e, i, 0, &still);
    if (!still) return;
    // The size test keeps a text shorter than the typed prefix from being compared at all.
    if (t.size() >= e.search.size() && cp1251::CompareText(std::string_view(t).substr(0, e.search.size()), e.search) == 0) {
      UserMove(e, i, false, false);
      return;
    }
  }
}

void ButtonDown(List& e, LPARAM l, WPARAM keys, bool right, bool dbl) {
  // The first press of a double click took the focus; the second leaves it
  // where the control's double-click handler, which runs first, put it (a
  // list that opens a document and hides its window).
  if (!dbl && GetFocus() != e.h) SetFocus(e.h);
  if (e.edit) EndEdit(e, false);
  // A second press comes before the timer runs out, so a double click opens the item and not its
  // label editor.
  KillTimer(e.h, kEditTimer);
  TPoint pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  UINT flags = 0;
  int i = HitTest(e, pt, flags);
  HWND h = e.h;
  if (dbl) {
    if (!right && i >= 0 && (flags & LVHT_ONITEMSTATEICON)) ToggleCheck(e, i);
    else NotifySimple(e, right ? NM_RDBLCLK : NM_DBLCLK);
    return;
  }
  // A press on the box changes the mark alone: no selection, no tracking, and so no click notice
  // on release.
  if (i >= 0 && (flags & LVHT_ONITEMSTATEICON) && !right) {
    ToggleCheck(e, i);
    return;
  }
  if (i < 0) {
    // A press on no item takes the selection away (not with Ctrl).
    if (!(keys & MK_CONTROL) && !right) SelectRange(e, -1, -2, true, -1);
  } else {
    Item& it = e.items[static_cast<size_t>(i)];
    // Such a press leaves the selection alone, so several selected items can be dragged together
    // and a plain click can lead to editing.
    e.pressOnSelectedLabel = !right && (flags & LVHT_ONITEMLABEL) && (it.state & LVIS_SELECTED) &&
                             (it.state & LVIS_FOCUSED) && !(keys & (MK_CONTROL | MK_SHIFT));
    e.pressId = it.id;
    // A right press on a selected item keeps the whole selection, so that the context menu applies
    // to all of it.
    bool keep = right && (it.state & LVIS_SELECTED);
    if (!keep && !e.pressOnSelectedLabel) {
      if ((keys & MK_CONTROL) && MultiSel(e) && !right) {
        // Read before the focus moves, because the notices sent by SetFocusItem may make `it`
        // invalid.
        bool sel = (it.state & LVIS_SELECTED) != 0;
        std::uint64_t id = it.id;
        SetFocusItem(e, i);
        ChangeState(e, e.IndexOf(id, i), sel ? 0u : UINT{LVIS_SELECTED}, LVIS_SELECTED);
        e.anchor = e.IndexOf(id, i);
      } else {
        UserMove(e, i, (keys & MK_SHIFT) != 0, false);
      }
    }
    if (!Lists().count(h)) return;
  }
  e.pressPt = pt;
  // With no item pressed MouseMove starts no drag, but ButtonUp still sends the click notice.
  if (i < 0) e.pressId = 0;
  (right ? e.rightTracking : e.tracking) = true;
  // With the capture held, the moves and the release arrive even when the pointer leaves the
  // window.
  SetCapture(e.h);
}

void MouseMove(List& e, LPARAM l) {
  if ((!e.tracking && !e.rightTracking) || GetCapture() != e.h || !e.pressId) return;
  TPoint pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  // The pointer has to go further than the system's drag distance in one direction, so a slight
  // tremble still counts as a click.
  if (std::abs(pt.X - e.pressPt.X) <= GetSystemMetrics(SM_CXDRAG) &&
      std::abs(pt.Y - e.pressPt.Y) <= GetSystemMetrics(SM_CYDRAG))
    return;
  bool right = e.rightTracking;
  // Cleared before the capture is released, because that brings WM_CAPTURECHANGED; `right` was
  // read first for the same reason.
  e.tracking = e.rightTracking = false;
  ReleaseCapture();
  int i = e.IndexOf(e.pressId);
  e.pressId = 0;
  // Reports the point of the press and not the present one, so the parent knows where the item was
  // taken hold of.
  if (i >= 0) NotifyItem(e, right ? LVN_BEGINRDRAG : LVN_BEGINDRAG, i, 0, 0, 0, 0, e.pressPt);
}

void ButtonUp(List& e, LPARAM l, bool right) {
  bool& tracking = right ? e.rightTracking : e.tracking;
  // No press is being tracked after a drag, a click on a check box or a double click, and the
  // release then says nothing.
  if (!tracking) return;
  tracking = false;
  HWND h = e.h;
  if (GetCapture() == h) ReleaseCapture();
  std::uint64_t id = e.pressId;
  e.pressId = 0;
  // A non-zero answer means the parent dealt with the click, so neither a context menu nor an edit
  // follows.
  if (NotifySimple(e, right ? NM_RCLICK : NM_CLICK) != 0 || !Lists().count(h)) return;
  if (right) {
    TPoint screen{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
    // WM_CONTEXTMENU carries screen coordinates, while the button message has them relative to the
    // client.
    ClientToScreen(h, &screen);
    SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(screen.X, screen.Y));
    return;
  }
  // The id is tested too, because a press on empty space leaves the label flag from the press
  // before.
  if (e.pressOnSelectedLabel && id && (e.Style() & LVS_EDITLABELS)) {
    e.pressId = id;
    // Waits for the double-click time, so that a second press can still stop the edit.
    SetTimer(h, kEditTimer, GetDoubleClickTime(), {});
  }
}

void Scroll(List& e, int dx, int dy) {
  if (e.edit) EndEdit(e, false);
  TSize cell = CellSize(e);
  // Turns pixels into whole lines, at least one for any distance other than 0: with rows of 17, 5
  // gives 1 and -40 gives -2.
  auto lines = [](int d, int size) {
    if (size <= 0 || d == 0) return 0;
    int n = d / size;
    return n != 0 ? n : (d > 0 ? 1 : -1);
  };
  switch (e.View()) {
    case LVS_REPORT:
      SetXOffset(e, e.xOffset + dx);
      SetTop(e, e.top + lines(dy, e.rowHeight));
      break;
    case LVS_LIST: SetTop(e, e.top + lines(dx, cell.cx)); break;
    default: SetTop(e, e.top + lines(dy, cell.cy)); break;
  }
}

void ScrollBar(List& e, WPARAM w, bool vertical) {
  // The bar counts lines where the rows or list columns scroll, and pixels, 16 a step, where the
  // report scrolls sideways.
  bool lines = vertical || e.View() == LVS_LIST;
  int bar = vertical ? SB_VERT : SB_HORZ;
  int pos = lines ? e.top : e.xOffset;
  int page = lines ? PageLines(e) : Client(e).Width();
  int step = lines ? 1 : 16;
  switch (LOWORD(w)) {
    case SB_LINEUP: pos -= step; break;
    case SB_LINEDOWN: pos += step; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_TOP: pos = 0; break;
    // One past the last position in either case; SetTop and SetXOffset cut it back.
    case SB_BOTTOM: pos = lines ? Lines(e) : TotalWidth(e); break;
    case SB_THUMBTRACK: {
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS;
      // The position in the message has just 16 bits. The scroll info has the full value, which a
      // list of more than 65535 rows needs.
      pos = GetScrollInfo(e.h, bar, &si) ? si.nTrackPos : HIWORD(w);
      break;
    }
    case SB_THUMBPOSITION: pos = HIWORD(w); break;
    default: return;
  }
  if (e.edit) EndEdit(e, false);
  if (lines) SetTop(e, pos);
  else SetXOffset(e, pos);
}

// The header's notices: widths follow, a click is a column click.
LRESULT HeaderNotify(List& e, NMHEADER* nm) {
  int c = nm->iItem;
  switch (nm->hdr.code) {
    case HDN_ITEMCHANGED:
      if (c >= 0 && c < static_cast<int>(e.cols.size()) && nm->pitem && (nm->pitem->mask & HDI_WIDTH)) {
        e.cols[static_cast<size_t>(c)].cx = nm->pitem->cxy;
        Relayout(e);
      }
      return 0;
    case HDN_ITEMCLICK:
      // The column number travels in iSubItem, and iItem is -1 because no row is meant.
      if (!(e.Style() & LVS_NOSORTHEADER)) NotifyItem(e, LVN_COLUMNCLICK, -1, c);
      return 0;
    case HDN_DIVIDERDBLCLICK:
      if (c >= 0 && c < static_cast<int>(e.cols.size())) {
        int w = AutoWidth(e, c);
        // Checked again because AutoWidth asks the parent for texts, and a handler may have
        // deleted columns.
        if (c < static_cast<int>(e.cols.size())) {
          e.cols[static_cast<size_t>(c)].cx = w;
          SyncHeaderItem(e, c, false);
          Relayout(e);
        }
      }
      return 0;
    default: return 0;
  }
}

bool GetItem(List& e, LVITEM* v) {
  if (!v || !e.Valid(v->iItem)) return false;
  Item& it = e.items[static_cast<size_t>(v->iItem)];
  if (v->mask & LVIF_TEXT) {
    const SubItem* si = it.Sub(v->iSubItem);
    bool callback = v->iSubItem == 0 ? it.textCallback : SubCallback(e, si);
    // Hands back the marker and does not ask the parent; the caller's buffer stays as it was.
    if (callback) v->pszText = LPSTR_TEXTCALLBACK;
    else if (v->pszText && v->cchTextMax > 0) {
      std::string s = v->iSubItem == 0 ? it.text : si ? si->text : std::string();
      // Cut to leave room for the closing zero: "Window" into a buffer of 5 gives "Wind".
      size_t n = std::min(s.size(), static_cast<size_t>(v->cchTextMax - 1));
      std::memcpy(v->pszText, s.data(), n);
      v->pszText[n] = '\0';
    }
  }
  if (v->mask & LVIF_IMAGE) v->iImage = it.image;
  if (v->mask & LVIF_PARAM) v->lParam = it.param;
  if (v->mask & LVIF_STATE) v->state = it.state & v->stateMask;
  return true;
}

bool SetItem(List& e, const LVITEM* v) {
  if (!v || !e.Valid(v->iItem)) return false;
  Item& it = e.items[static_cast<size_t>(v->iItem)];
  if (v->mask & LVIF_TEXT) {
    bool callback = v->pszText == LPSTR_TEXTCALLBACK;
    std::string s = (!callback && v->pszText) ? v->pszText : "";
    if (v->iSubItem == 0) {
      it.textCallback = callback;
      it.text = s;
    } else if (v->iSubItem > 0) {
      size_t k = static_cast<size_t>(v->iSubItem);
      if (!it.subs) it.subs = std::make_unique<std::vector<SubItem>>();
      // Missing sub-items before this one are added empty: setting sub-item 3 on a row without any
      // makes a vector of three.
      if (it.subs->size() < k) it.subs->resize(k);
      (*it.subs)[k - 1] = SubItem{s, callback};
    }
  }
  // Image, data and state belong to the item as a whole, so they are ignored when a sub-item is
  // set.
  if (v->iSubItem == 0) {
    if (v->mask & LVIF_IMAGE) it.image = v->iImage;
    if (v->mask & LVIF_PARAM) it.param = v->lParam;
  }
  Redraw(e);
  // Done last, because ChangeState sends notices after which `it` may be invalid. A refusal makes
  // the result false, although the text and image are already set.
  if ((v->mask & LVIF_STATE) && v->iSubItem == 0) return ChangeState(e, v->iItem, v->state, v->stateMask);
  return true;
}

bool SetItemState(List& e, long long i, const LVITEM* v) {
  if (!v) return false;
  // Index -1 means all items. Their ids are collected first, as each change may lead a handler to
  // move rows, and single refusals do not change the answer.
  if (i == -1) {
    std::vector<std::uint64_t> ids;
    for (const Item& it : e.items) ids.push_back(it.id);
    for (size_t k = 0; k < ids.size(); ++k) ChangeState(e, e.IndexOf(ids[k], static_cast<int>(k)), v->state, v->stateMask);
    return true;
  }
  if (!e.Valid(i)) return false;
  int index = static_cast<int>(i);
  // Focusing an item takes the focus from the other.
  if ((v->stateMask & LVIS_FOCUSED) && (v->state & LVIS_FOCUSED)) {
    int old = FocusedIndex(e);
    std::uint64_t id = e.items[static_cast<size_t>(index)].id;
    if (old >= 0 && old != index) ChangeState(e, old, 0, LVIS_FOCUSED);
    // Looked up again after the notices; if the item has gone the index is -1 and ChangeState
    // answers false.
    index = e.IndexOf(id);
  }
  return ChangeState(e, index, v->state, v->stateMask);
}

int NextItem(List& e, long long from, UINT flags) {
  UINT want = 0;
  if (flags & LVNI_FOCUSED) want |= LVIS_FOCUSED;
  if (flags & LVNI_SELECTED) want |= LVIS_SELECTED;
  if (flags & LVNI_CUT) want |= LVIS_CUT;
  if (flags & LVNI_DROPHILITED) want |= LVIS_DROPHILITED;
  // The search starts after `from`, so -1 begins with item 0. An item has to have all the states
  // asked for; with none asked for, the next item is the answer.
  for (long long i = std::max(-1LL, from) + 1; i < e.Count(); ++i)
    if ((e.items[static_cast<size_t>(i)].state & want) == want) return static_cast<int>(i);
  return -1;
}

}  // namespace

// True from the window's first message until WM_NCDESTROY.
bool ListViewStateKept(HWND h) { return Lists().count(h) != 0; }

LRESULT ListViewWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // A new window never finds the state of a destroyed one under its handle.
  if (msg == WM_NCCREATE) Lists().erase(h);
  if (msg == WM_NCDESTROY) {
    // Dropped at the last message of the window's life; the checks with Lists().count(h) after a
    // notice find out by this.
    Lists().erase(h);
    return DefWindowProc(h, msg, w, l);
  }
  auto found = Lists().find(h);
  if (found == Lists().end()) {
    auto made = std::make_unique<List>();
    made->h = h;
    found = Lists().emplace(h, std::move(made)).first;
  }
  // Good only while the window lives. A case that sends notices has to ask Lists() again before it
  // goes on using e.
  List& e = *found->second;
  // The header is made once the window itself is whole.
  if (!e.header && msg != WM_NCCREATE && msg != WM_NCCALCSIZE && msg != WM_GETMINMAXINFO && msg != WM_DESTROY) {
    RegisterHeaderClass();
    e.header = CreateWindowEx(0, WC_HEADER, "", DWORD{WS_CHILD} | HDS_BUTTONS | HDS_FULLDRAG, 0, 0, 100, 20, h, nullptr, nullptr);
    Measure(e);
    PlaceHeader(e);
  }
  // The index arrives unsigned, and as a signed value -1 is -1 again, which LVM_GETNEXTITEM and
  // LVM_SETITEMSTATE give a meaning of their own.
  long long index = static_cast<long long>(static_cast<std::intptr_t>(w));
  switch (msg) {
    // Lets the list have the arrow keys and characters that a dialog would otherwise use to move
    // between its controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(w);
      if (e.header) SendMessage(e.header, WM_SETFONT, w, l);
      Measure(e);
      Relayout(e);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_SIZE: Relayout(e); break;
    case WM_SETREDRAW:
      e.redraw = w != 0;
      if (e.redraw) Relayout(e);
      return 0;
    case WM_SETFOCUS:
      e.focused = true;
      Redraw(e);
      NotifySimple(e, NM_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      e.focused = false;
      Redraw(e);
      NotifySimple(e, NM_KILLFOCUS);
      return 0;
    case WM_ENABLE: Redraw(e); return 0;
    // Says the background is done. Paint fills it, so erasing here would just add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(h, w, [&](HDC dc) { Paint(e, dc); });
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(l);
      if (hdr && hdr->hwndFrom == e.header) return HeaderNotify(e, reinterpret_cast<NMHEADER*>(l));
      return 0;
    }
    case WM_KEYDOWN: KeyDown(e, static_cast<Word>(w)); return 0;
    case WM_CHAR: Char(e, static_cast<unsigned char>(w)); return 0;
    case WM_LBUTTONDOWN: ButtonDown(e, l, w, false, false); return 0;
    case WM_RBUTTONDOWN: ButtonDown(e, l, w, true, false); return 0;
    case WM_LBUTTONDBLCLK: ButtonDown(e, l, w, false, true); return 0;
    case WM_RBUTTONDBLCLK: ButtonDown(e, l, w, true, true); return 0;
    case WM_MOUSEMOVE: MouseMove(e, l); return 0;
    case WM_LBUTTONUP: ButtonUp(e, l, false); return 0;
    case WM_RBUTTONUP: ButtonUp(e, l, true); return 0;
    case WM_CAPTURECHANGED:
      // Another window took the mouse, so the press can no longer become a click or a drag.
      if (reinterpret_cast<HWND>(l) != h) e.tracking = e.rightTracking = false;
      return 0;
    case WM_TIMER:
      if (w == kEditTimer) {
        // A timer goes on firing until it is stopped, and one click should open the editor once.
        KillTimer(h, kEditTimer);
        int i = e.IndexOf(e.pressId);
        e.pressId = 0;
        // If the focus went elsewhere during the wait, the edit is dropped.
        if (i >= 0 && e.focused) EditLabel(e, i);
        return 0;
      }
      break;
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      int steps = GET_WHEEL_DELTA_WPARAM(w) / WHEEL_DELTA;
      if (e.edit) EndEdit(e, false);
      // A wheel turned up has a positive delta and lowers the top: 240 makes 2 steps, so with 3
      // lines a step and a page of at least 3 the list goes up 6 lines.
      SetTop(e, e.top - steps * std::min(static_cast<int>(lines), PageLines(e)));
      return 0;
    }
    case WM_VSCROLL: ScrollBar(e, w, true); return 0;
    case WM_HSCROLL: ScrollBar(e, w, false); return 0;

    // Goes through a signed 32-bit value, so CLR_NONE comes back as -1 where LRESULT is 64 bits
    // wide too.
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(static_cast<std::int32_t>(e.bk));
    case LVM_SETBKCOLOR:
      e.bk = static_cast<COLORREF>(l);
      Redraw(e);
      return 1;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(static_cast<std::int32_t>(e.textBk));
    case LVM_SETTEXTBKCOLOR:
      e.textBk = static_cast<COLORREF>(l);
      Redraw(e);
      return 1;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(static_cast<std::int32_t>(e.fg));
    case LVM_SETTEXTCOLOR:
      e.fg = static_cast<COLORREF>(l);
      Redraw(e);
      return 1;
    case LVM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(w == LVSIL_SMALL ? e.small : w == LVSIL_STATE ? e.stateImages : e.large);
    case LVM_SETIMAGELIST: {
      HIMAGELIST& slot = w == LVSIL_SMALL ? e.small : w == LVSIL_STATE ? e.stateImages : e.large;
      HIMAGELIST old = slot;
      slot = reinterpret_cast<HIMAGELIST>(l);
      Measure(e);
      Relayout(e);
      // The former list goes back to the caller, who may still need it or has to free it.
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETITEMCOUNT: return e.Count();
    case LVM_GETITEM: return GetItem(e, reinterpret_cast<LVITEM*>(l)) ? 1 : 0;
    case LVM_SETITEM: return SetItem(e, reinterpret_cast<const LVITEM*>(l)) ? 1 : 0;
    case LVM_INSERTITEM: return l ? Insert(e, *reinterpret_cast<const LVITEM*>(l)) : -1;
    case LVM_DELETEITEM: return Delete(e, static_cast<int>(index)) ? 1 : 0;
    case LVM_DELETEALLITEMS: DeleteAll(e); return 1;
    case LVM_GETNEXTITEM: return NextItem(e, index, static_cast<UINT>(LOWORD(static_cast<std::uintptr_t>(l))));
    case LVM_GETITEMRECT: {
      auto* r = reinterpret_cast<TRect*>(l);
      if (!r || !e.Valid(index)) return 0;
      Parts p = PartsOf(e, static_cast<int>(index));
      // The caller puts the kind of rectangle wanted into Left, so it has to be read before the
      // answer is written over it.
      switch (r->Left) {
        case LVIR_ICON: *r = p.icon; break;
        case LVIR_LABEL: *r = p.label; break;
        case LVIR_SELECTBOUNDS:
          *r = p.bounds;
          // Without full-row selection the highlight covers the first column only, and the
          // rectangle ends there.
          if (e.View() == LVS_REPORT && !(e.ex & LVS_EX_FULLROWSELECT)) r->Right = p.label.Right;
          break;
        default: *r = p.bounds; break;
      }
      return 1;
    }
    case LVM_HITTEST: {
      auto* hi = reinterpret_cast<LVHITTESTINFO*>(l);
      if (!hi) return -1;
      hi->iItem = HitTest(e, hi->pt, hi->flags);
      return hi->iItem;
    }
    case LVM_ENSUREVISIBLE:
      if (!e.Valid(index)) return 0;
      EnsureVisible(e, static_cast<int>(index));
      return 1;
    case LVM_SCROLL: Scroll(e, static_cast<int>(index), static_cast<int>(l)); return 1;
    case LVM_EDITLABEL: return reinterpret_cast<LRESULT>(EditLabel(e, static_cast<int>(index)));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(e.edit);
    case LVM_CANCELEDITLABEL: EndEdit(e, true); return 0;
    case LVM_GETCOLUMN: {
      auto* c = reinterpret_cast<LVCOLUMN*>(l);
      if (!c || index < 0 || index >= static_cast<long long>(e.cols.size())) return 0;
      const Column& col = e.cols[static_cast<size_t>(index)];
      if (c->mask & LVCF_FMT) c->fmt = col.fmt;
      if (c->mask & LVCF_WIDTH) c->cx = col.cx;
      if (c->mask & LVCF_SUBITEM) c->iSubItem = col.subItem;
      if ((c->mask & LVCF_TEXT) && c->pszText && c->cchTextMax > 0) {
        size_t n = std::min(col.text.size(), static_cast<size_t>(c->cchTextMax - 1));
        std::memcpy(c->pszText, col.text.data(), n);
        c->pszText[n] = '\0';
      }
      return 1;
    }
    case LVM_INSERTCOLUMN:
    case LVM_SETCOLUMN: {
      auto* c = reinterpret_cast<const LVCOLUMN*>(l);
      if (!c) return -1;
      bool insert = msg == LVM_INSERTCOLUMN;
      if (!insert && (index < 0 || index >= static_cast<long long>(e.cols.size()))) return 0;
      // A new column past the end is appended, while setting one that does not exist has already
      // failed above.
      long long at = insert ? std::clamp(index, 0LL, static_cast<long long>(e.cols.size())) : index;
      if (insert) e.cols.insert(e.cols.begin() + static_cast<std::ptrdiff_t>(at), Column{});
      Column& col = e.cols[static_cast<size_t>(at)];
      if (c->mask & LVCF_FMT) col.fmt = c->fmt;
      if (c->mask & LVCF_WIDTH) col.cx = std::max(0, c->cx);
      if ((c->mask & LVCF_TEXT) && c->pszText && c->pszText != LPSTR_TEXTCALLBACK) col.text = c->pszText;
      if (c->mask & LVCF_SUBITEM) col.subItem = c->iSubItem;
      else if (insert) col.subItem = static_cast<int>(at);
      SyncHeaderItem(e, static_cast<int>(at), insert);
      Relayout(e);
      return insert ? static_cast<LRESULT>(at) : 1;
    }
    case LVM_DELETECOLUMN:
      if (index < 0 || index >= static_cast<long long>(e.cols.size())) return 0;
      e.cols.erase(e.cols.begin() + static_cast<std::ptrdiff_t>(index));
      // Keeps the header's items at the same indices as cols, which HeaderNotify and
      // SyncHeaderItem count on.
      if (e.header) SendMessage(e.header, HDM_DELETEITEM, static_cast<WPARAM>(index), 0);
      Relayout(e);
      return 1;
    case LVM_GETCOLUMNWIDTH:
      if (index < 0 || index >= static_cast<long long>(e.cols.size())) return 0;
      return e.cols[static_cast<size_t>(index)].cx;
    case LVM_SETCOLUMNWIDTH: {
      if (index < 0 || index >= static_cast<long long>(e.cols.size())) return 0;
      // The width is the low word taken as signed, so 0xFFFF becomes -1.
      int cx = static_cast<int>(static_cast<std::int16_t>(LOWORD(static_cast<std::uintptr_t>(l))));
      // -1: as wide as the widest text; -2: the header's caption too.
      if (cx == -1 || cx == -2) cx = AutoWidth(e, static_cast<int>(index));
      // AutoWidth may have asked the parent for texts, and the column may have gone in the
      // meantime.
      if (index >= static_cast<long long>(e.cols.size())) return 0;
      e.cols[static_cast<size_t>(index)].cx = std::max(0, cx);
      SyncHeaderItem(e, static_cast<int>(index), false);
      Relayout(e);
      return 1;
    }
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(e.header);
    case LVM_GETTOPINDEX: return e.View() == LVS_REPORT ? e.top : e.top * PerLine(e);
    case LVM_GETCOUNTPERPAGE: return e.View() == LVS_REPORT ? PageLines(e) : PageLines(e) * PerLine(e);
    case LVM_SETITEMCOUNT:
      // In a list that holds its own items the count comes from insertions and deletions, so the
      // message is turned down.
      if (!e.OwnerData()) return 0;
      SetItemCount(e, static_cast<int>(index));
      return 1;
    case LVM_SETITEMSTATE: return SetItemState(e, index, reinterpret_cast<const LVITEM*>(l)) ? 1 : 0;
    case LVM_GETITEMSTATE:
      if (!e.Valid(index)) return 0;
      return static_cast<LRESULT>(e.items[static_cast<size_t>(index)].state & static_cast<UINT>(l));
    case LVM_SORTITEMS: {
      auto cmp = reinterpret_cast<PFNLVCOMPARE>(l);
      if (!cmp) return 0;
      LPARAM data = static_cast<LPARAM>(w);
      // Sorted on a copy: a compare that touches the list sees it whole.
      std::vector<Item> sorted = e.items;
      // The compare gets the items' lParam values and not their indices. Items it calls equal keep
      // their order, so sorting by one column and then another keeps the first order within equal
      // values.
      std::stable_sort(sorted.begin(), sorted.end(), [&](const Item& a, const Item& b) { return cmp(a.param, b.param, data) < 0; });
      if (!Lists().count(h)) return 0;
      // The sorted copy replaces the rows only if the compare left their number unchanged;
      // selection and focus travel with the items.
      if (sorted.size() == e.items.size()) e.items = std::move(sorted);
      ++e.serial;
      // The anchor is an index and would now point at some other item.
      e.anchor = -1;
      Redraw(e);
      return 1;
    }
    case LVM_GETSELECTEDCOUNT: return e.selCount;
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = e.ex;
      // A mask of 0 means all bits are set from l. With LVS_EX_FULLROWSELECT as mask and 0 in l,
      // that one style goes and the rest stay.
      DWORD mask = w ? static_cast<DWORD>(w) : 0xFFFFFFFFu;
      e.ex = (e.ex & ~mask) | (static_cast<DWORD>(l) & mask);
      // Items without a mark start unchecked when the boxes first appear. The bits are set
      // directly, so the parent gets no notice for them.
      if ((e.ex & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (Item& it : e.items)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= CheckBits(false);
      // Check boxes can raise the row height, so it is measured before the layout uses it.
      Measure(e);
      Relayout(e);
      return static_cast<LRESULT>(old);
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return static_cast<LRESULT>(e.ex);
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

void RegisterListViewClass() {
  WNDCLASS existing;
  // Makes repeated calls harmless: the class is registered only the first time.
  if (GetClassInfo(WC_LISTVIEW, existing)) return;
  WNDCLASS wc;
  // Without this style Windows sends a second plain press instead of a double-click message, and
  // the double-click branch of ButtonDown would not run.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ListViewWindowProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = WC_LISTVIEW;
  RegisterClass(wc);
}
