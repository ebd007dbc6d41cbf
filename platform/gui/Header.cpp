// The header window: a row of column buttons with captions, alignment and
// sort marks (or drawn by the parent), clicked, and sized by dragging or
// double-clicking their dividers, each step told to the parent.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/CommCtrl.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/WinMenus.h"
#include "platform/gui/detail/WindowClasses.h"

namespace {

// A column not given a width, text or format at insertion keeps these defaults: 50 pixels, no
// caption, HDF_STRING. lParam is the caller's own value, handed back by HDM_GETITEM and passed as
// itemData when the parent draws the item.
struct Column {
  std::string text;
  int cxy = 50;
  int fmt = HDF_STRING;
  LPARAM lParam = 0;
};

// The state of one header window, kept from its first message until WM_NCDESTROY. The mouse
// handlers use pressed and tracking as the mode of the current gesture, with -1 for none. The font
// is borrowed: it is never deleted here, so its owner must keep it alive while the header paints
// with it.
struct Header {
  HWND h = nullptr;
  std::vector<Column> items;
  HFONT font = nullptr;
  int pressed = -1;   // the button held down
  // Whether the cursor is still over the pressed item; it has a meaning only while pressed is not
  // -1, and decides both the sunken look and whether the release is a click.
  bool inside = false;
  int tracking = -1;  // the column whose divider is dragged
  // Distance from the cursor to the divider when the drag began, so the divider does not jump to
  // the cursor.
  int trackOffset = 0;
  int Count() const { return static_cast<int>(items.size()); }
  bool Valid(long long i) const { return i >= 0 && i < Count(); }
};

// The map is allocated once and never deleted, so it still exists while other statics are
// destroyed at exit. Holding each Header by pointer keeps references to it valid when the map
// grows.
std::unordered_map<HWND, std::unique_ptr<Header>>& Headers() {
  static auto* m = new std::unordered_map<HWND, std::unique_ptr<Header>>;
  return *m;
}

// Creates the state on first use, so a caller that only wants to know whether a window still has
// state must ask Headers().count instead.
Header& State(HWND h) {
  auto& m = Headers();
  auto it = m.find(h);
  if (it != m.end()) return *it->second;
  auto e = std::make_unique<Header>();
  e->h = h;
  return *(m[h] = std::move(e));
}

// Columns store widths only, so the left edge is the sum of the widths before i: with widths 50,
// 80 and 30, item 1 spans 50 to 130. The index must be valid.
TRect ItemRect(const Header& e, int i) {
  TRect client;
  GetClientRect(e.h, &client);
  int x = 0;
  for (int k = 0; k < i; ++k) x += e.items[static_cast<size_t>(k)].cxy;
  return TRect{x, 0, x + e.items[static_cast<size_t>(i)].cxy, client.Bottom};
}

// The item under x, and whether x is on its right divider (the last item
// whose divider is near wins, so a column of width 0 can be pulled open).
int HitTest(const Header& e, int x, bool& divider) {
  divider = false;
  int left = 0, found = -1;
  for (int i = 0; i < e.Count(); ++i) {
    int right = left + e.items[static_cast<size_t>(i)].cxy;
    // Once a divider has matched, an item's body can no longer replace it, but a later divider
    // can. With widths 50, 0 and 80, x = 51 is near the dividers of items 0 and 1 (both at 50),
    // and the answer is item 1.
    if (std::abs(x - right) <= 3) {
      found = i;
      divider = true;
    } else if (!divider && x >= left && x < right) {
      found = i;
    }
    left = right;
  }
  return found;
}

// Sends WM_NOTIFY and waits for the parent's answer, so nm and pitem may live on the stack.
// Without a parent the answer is 0, which callers take as consent. The parent's handler may change
// the columns or destroy this window, so callers must check again before going on.
LRESULT Notify(Header& e, int code, int item, HDITEM* pitem = nullptr, int button = 0) {
  NMHEADER nm;
  nm.hdr.hwndFrom = e.h;
  nm.hdr.idFrom = static_cast<UINT_PTR>(GetWindowLongPtr(e.h, GWLP_ID));
  nm.hdr.code = code;
  nm.iItem = item;
  nm.iButton = button;
  nm.pitem = pitem;
  HWND parent = GetParent(e.h);
  return parent ? SendMessage(parent, WM_NOTIFY, nm.hdr.idFrom, reinterpret_cast<LPARAM>(&nm)) : 0;
}

void NotifyWidth(Header& e, int code, int i) {
  if (!e.Valid(i)) return;
  HDITEM it;
  it.mask = HDI_WIDTH;
  it.cxy = e.items[static_cast<size_t>(i)].cxy;
  Notify(e, code, i, &it);
}

// A sort mark: a small triangle pointing up (ascending) or down.
void PaintSortMark(HDC dc, int x, int cy, bool up) {
  HBRUSH shadow = GetSysColorBrush(COLOR_BTNSHADOW);
  for (int row = 0; row < 5; ++row) {
    // The rows are 1, 3, 5, 7 and 9 pixels wide, in reverse order for a mark pointing down. The
    // mark covers x to x + 8, so with x = 10 the widest row fills 10 to 18.
    int half = up ? row : 4 - row;
    TRect r{x + 4 - half, cy - 2 + row, x + 5 + half, cy - 1 + row};
    FillRect(dc, &r, shadow);
  }
}

void Paint(Header& e, HDC dc) {
  TRect client;
  GetClientRect(e.h, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HFONT old = SelectObject(dc, e.font ? e.font : GetStockFont(DEFAULT_GUI_FONT));
  ScopeGuard restore([&] { SelectObject(dc, old); });
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, static_cast<COLORREF>(GetSysColor(COLOR_BTNTEXT)));
  bool buttons = (GetWindowLong(e.h, GWL_STYLE) & HDS_BUTTONS) != 0;
  int last = 0;
  for (int i = 0; i < e.Count(); ++i) {
    TRect r = ItemRect(e, i);
    // Taken before the width test, so the rest area starts at the right place even after hidden
    // columns.
    last = r.Right;
    if (r.Width() <= 0) continue;
    const Column& c = e.items[static_cast<size_t>(i)];
    bool down = buttons && e.pressed == i && e.inside;
    if (c.fmt & HDF_OWNERDRAW) {
      DRAWITEMSTRUCT dis;
      dis.CtlType = ODT_HEADER;
      dis.CtlID = static_cast<UINT>(GetWindowLongPtr(e.h, GWLP_ID));
      dis.itemID = static_cast<UINT>(i);
      dis.itemAction = ODA_DRAWENTIRE;
      dis.itemState = down ? ODS_SELECTED : 0u;
      dis.hwndItem = e.h;
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = static_cast<UINT_PTR>(c.lParam);
      // The parent draws into the same context, so its output is clipped to the item and whatever
      // settings it changes are undone before the next item.
      int saved = SaveDC(dc);
      IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
      if (HWND parent = GetParent(e.h)) SendMessage(parent, WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
      RestoreDC(dc, saved);
    } else {
      TRect text{r.Left + 6, r.Top, r.Right - 6, r.Bottom};
      if (down) OffsetRect(text, 1, 1);
      bool mark = (c.fmt & (HDF_SORTUP | HDF_SORTDOWN)) != 0;
      // The 18 pixels hold a gap of 6, the mark's 9 and 3 to spare. Text room of 18 or less, which
      // is an item up to 30 pixels wide, goes to the caption alone.
      int markRoom = mark && text.Width() > 18 ? 18 : 0;
      TRect caption = text;
      caption.Right -= markRoom;
      UINT align = (c.fmt & HDF_JUSTIFYMASK) == HDF_RIGHT ? DT_RIGHT : (c.fmt & HDF_JUSTIFYMASK) == HDF_CENTER ? DT_CENTER : DT_LEFT;
      if (caption.Width() > 0)
        DrawText(dc, c.text.data(), static_cast<int>(c.text.size()), &caption,
                 align | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
      if (markRoom) {
        // The mark follows the caption (at the right edge when the caption is
        // right-aligned or fills the room).
        TRect measured = caption;
        // Measures the whole caption without the ellipsis, so the result can be wider than the
        // room. For an item from 0 to 100 the text room is 6 to 94: a 30-pixel caption puts the
        // mark at 42, an 80-pixel one is held at 85.
        DrawText(dc, c.text.data(), static_cast<int>(c.text.size()), &measured, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
        int x = align == DT_LEFT ? std::min(caption.Left + measured.Width() + 6, text.Right - 9) : text.Right - 9;
        PaintSortMark(dc, x, (r.Top + r.Bottom) / 2, (c.fmt & HDF_SORTUP) != 0);
      }
    }
    TRect edge = r;
    DrawEdge(dc, &edge, down ? UINT{BDR_SUNKENOUTER} : UINT{EDGE_RAISED}, BF_RECT | BF_SOFT);
  }
  // The room right of the last item is a button face without a caption.
  if (last < client.Right) {
    TRect rest{last, 0, client.Right, client.Bottom};
    DrawEdge(dc, &rest, EDGE_RAISED, BF_RECT | BF_SOFT);
  }
}

// Starts a drag on a divider or a press on an item. A double click on an item counts as another
// press, since it arrives in place of the second button-down message.
void ButtonDown(Header& e, LPARAM l, bool dbl) {
  int x = GET_X_LPARAM(l);
  bool divider = false;
  int i = HitTest(e, x, divider);
  if (i < 0) return;
  if (divider) {
    if (dbl) {
      Notify(e, HDN_DIVIDERDBLCLICK, i);
      return;
    }
    HDITEM it;
    it.mask = HDI_WIDTH;
    it.cxy = e.items[static_cast<size_t>(i)].cxy;
    // A nonzero answer from the parent forbids the drag.
    if (Notify(e, HDN_BEGINTRACK, i, &it) != 0) return;
    if (!Headers().count(e.h) || !e.Valid(i)) return;
    e.tracking = i;
    e.trackOffset = ItemRect(e, i).Right - x;
    SetCapture(e.h);
    return;
  }
  e.pressed = i;
  e.inside = true;
  SetCapture(e.h);
  InvalidateRect(e.h, nullptr, false);
}

void MouseMove(Header& e, LPARAM l) {
  int x = GET_X_LPARAM(l);
  if (e.tracking >= 0 && e.Valid(e.tracking)) {
    // For a column starting at 50 with its divider at 130, a press at 128 gives an offset of 2;
    // moving to 150 then makes the width 150 + 2 - 50 = 102. Dragging left of the column's start
    // stops at 0.
    int width = std::max(0, x + e.trackOffset - ItemRect(e, e.tracking).Left);
    if (width == e.items[static_cast<size_t>(e.tracking)].cxy) return;
    HDITEM it;
    it.mask = HDI_WIDTH;
    it.cxy = width;
    // The handle and index are copied because the parent may destroy the window during a
    // notification, after which e must not be touched. A nonzero answer to either notification
    // skips this step, but the drag goes on.
    HWND h = e.h;
    int i = e.tracking;
    if (Notify(e, HDN_TRACK, i, &it) != 0 || !Headers().count(h) || !e.Valid(i)) return;
    if (Notify(e, HDN_ITEMCHANGING, i, &it) != 0 || !Headers().count(h) || !e.Valid(i)) return;
    e.items[static_cast<size_t>(i)].cxy = width;
    InvalidateRect(h, nullptr, false);
    NotifyWidth(e, HDN_ITEMCHANGED, i);
    return;
  }
  if (e.pressed >= 0) {
    bool divider = false;
    // The 3 pixels next to the left edge belong to the previous item's divider, so they count as
    // outside the pressed one.
    bool inside = HitTest(e, x, divider) == e.pressed && GET_Y_LPARAM(l) >= 0;
    if (inside != e.inside) {
      e.inside = inside;
      InvalidateRect(e.h, nullptr, false);
    }
  }
}

void ButtonUp(Header& e) {
  HWND h = e.h;
  if (e.tracking >= 0) {
    // The index is copied and the field cleared before the capture is released, because
    // WM_CAPTURECHANGED resets the same fields.
    int i = e.tracking;
    e.tracking = -1;
    if (GetCapture() == h) ReleaseCapture();
    NotifyWidth(e, HDN_ENDTRACK, i);
    return;
  }
  if (e.pressed >= 0) {
    int i = e.pressed;
    bool inside = e.inside;
    e.pressed = -1;
    if (GetCapture() == h) ReleaseCapture();
    InvalidateRect(h, nullptr, false);
    // Sent last, with the press already cleared, as the parent may do anything in reply, including
    // destroying the header.
    if (inside && e.Valid(i)) Notify(e, HDN_ITEMCLICK, i);
  }
}

bool SetItem(Header& e, int i, const HDITEM* it) {
  if (!it || !e.Valid(i)) return false;
  HWND h = e.h;
  HDITEM copy = *it;
  if (Notify(e, HDN_ITEMCHANGING, i, &copy) != 0 || !Headers().count(h) || !e.Valid(i)) return false;
  // Looked up only after the notification, since the parent may have added or removed columns and
  // so moved the vector's elements. The values come from the caller's item, not from the copy the
  // parent saw.
  Column& c = e.items[static_cast<size_t>(i)];
  if (it->mask & HDI_WIDTH) c.cxy = std::max(0, it->cxy);
  if (it->mask & HDI_TEXT) c.text = it->pszText && it->pszText != LPSTR_TEXTCALLBACK ? it->pszText : "";
  if (it->mask & HDI_FORMAT) c.fmt = it->fmt;
  if (it->mask & HDI_LPARAM) c.lParam = it->lParam;
  InvalidateRect(h, nullptr, false);
  Notify(e, HDN_ITEMCHANGED, i, &copy);
  return true;
}

}  // namespace

// Asks without State, which would create the entry being asked about.
bool HeaderStateKept(HWND h) { return Headers().count(h) != 0; }

LRESULT HeaderWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // A new window never finds the state of a destroyed one under its handle.
  if (msg == WM_NCCREATE) Headers().erase(h);
  // Handled before the call of State below, which would create the entry anew.
  if (msg == WM_NCDESTROY) {
    Headers().erase(h);
    return DefWindowProc(h, msg, w, l);
  }
  Header& e = State(h);
  // The signed cast keeps an index of -1 negative, so Valid refuses it and an insertion clamps it
  // to 0.
  long long index = static_cast<long long>(static_cast<std::intptr_t>(w));
  switch (msg) {
    case WM_SETFONT:
      e.font = reinterpret_cast<HFONT>(w);
      if (l) InvalidateRect(h, nullptr, false);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    // Reports the background as erased, because Paint fills the whole client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(h, w, [&](HDC dc) { Paint(e, dc); });
    case WM_LBUTTONDOWN: ButtonDown(e, l, false); return 0;
    case WM_LBUTTONDBLCLK: ButtonDown(e, l, true); return 0;
    case WM_MOUSEMOVE: MouseMove(e, l); return 0;
    case WM_LBUTTONUP: ButtonUp(e); return 0;
    case WM_CAPTURECHANGED:
      // Losing the capture to another window ends a press without a click and a drag without
      // HDN_ENDTRACK; widths already applied stay.
      if (reinterpret_cast<HWND>(l) != h) {
        e.tracking = -1;
        e.pressed = -1;
        InvalidateRect(h, nullptr, false);
      }
      return 0;
    case WM_SETCURSOR: {
      TPoint p;
      GetCursorPos(&p);
      ScreenToClient(h, &p);
      bool divider = false;
      if (HitTest(e, p.X, divider) >= 0 && divider) {
        SetCursor(LoadCursor(IDC_SIZEWE));
        return 1;
      }
      // Away from the dividers the default handling chooses the cursor.
      break;
    }
    case HDM_GETITEMCOUNT: return e.Count();
    case HDM_INSERTITEM: {
      auto* it = reinterpret_cast<const HDITEM*>(l);
      if (!it) return -1;
      // With 3 items, index 99 appends at 3 and -1 inserts at 0; the position actually used is the
      // answer.
      long long at = std::clamp(index, 0LL, static_cast<long long>(e.Count()));
      Column c;
      if (it->mask & HDI_WIDTH) c.cxy = std::max(0, it->cxy);
      if ((it->mask & HDI_TEXT) && it->pszText && it->pszText != LPSTR_TEXTCALLBACK) c.text = it->pszText;
      if (it->mask & HDI_FORMAT) c.fmt = it->fmt;
      if (it->mask & HDI_LPARAM) c.lParam = it->lParam;
      e.items.insert(e.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(c));
      InvalidateRect(h, nullptr, false);
      return static_cast<LRESULT>(at);
    }
    case HDM_DELETEITEM:
      if (!e.Valid(index)) return 0;
      e.items.erase(e.items.begin() + static_cast<std::ptrdiff_t>(index));
      // Deleting shifts the later indexes, so a press or drag in progress could end up on another
      // column; both are dropped.
      e.pressed = e.tracking = -1;
      InvalidateRect(h, nullptr, false);
      return 1;
    case HDM_GETITEM: {
      auto* it = reinterpret_cast<HDITEM*>(l);
      if (!it || !e.Valid(index)) return 0;
      const Column& c = e.items[static_cast<size_t>(index)];
      if (it->mask & HDI_WIDTH) it->cxy = c.cxy;
      if ((it->mask & HDI_TEXT) && it->pszText && it->cchTextMax > 0) {
        // One byte is kept for the terminator: a buffer of 5 receives "Colu" from "Column".
        size_t n = std::min(c.text.size(), static_cast<size_t>(it->cchTextMax - 1));
        std::memcpy(it->pszText, c.text.data(), n);
        it->pszText[n] = '\0';
      }
      if (it->mask & HDI_FORMAT) it->fmt = c.fmt;
      if (it->mask & HDI_LPARAM) it->lParam = c.lParam;
      return 1;
    }
    case HDM_SETITEM: return SetItem(e, static_cast<int>(index), reinterpret_cast<const HDITEM*>(l)) ? 1 : 0;
    case HDM_GETITEMRECT:
      if (!l || !e.Valid(index)) return 0;
      *reinterpret_cast<TRect*>(l) = ItemRect(e, static_cast<int>(index));
      return 1;
    case HDM_HITTEST: {
      auto* hi = reinterpret_cast<HDHITTESTINFO*>(l);
      if (!hi) return -1;
      bool divider = false;
      hi->iItem = HitTest(e, hi->pt.X, divider);
      hi->flags = hi->iItem < 0 ? HHT_NOWHERE : divider ? HHT_ONDIVIDER : HHT_ONHEADER;
      return hi->iItem;
    }
    default: break;
  }
  return DefWindowProc(h, msg, w, l);
}

// May be called repeatedly; an existing class is left as it is. CS_DBLCLKS is needed for
// WM_LBUTTONDBLCLK to arrive, and with it the divider double click.
void RegisterHeaderClass() {
  WNDCLASS existing;
  if (GetClassInfo(WC_HEADER, existing)) return;
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = HeaderWindowProc;
  wc.hCursor = LoadCursor(IDC_ARROW);
  wc.lpszClassName = WC_HEADER;
  RegisterClass(wc);
}
