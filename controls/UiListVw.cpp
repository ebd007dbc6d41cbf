// The framed list view.

#include "controls/UiListVw.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Windows.h"

TUiCustomListView::TUiCustomListView(TComponent* AOwner) : Base(AOwner) {}

TUiCustomListView::~TUiCustomListView() = default;

void TUiCustomListView::ApplyWindowColors() {
  // Without a window there is nothing to colour yet; CreateWnd calls this again once there is one.
  if (!HandleAllocated()) return;
  LPARAM rgb = static_cast<LPARAM>(ColorToRGB(TCustomListView::Color()));
  // Both colours are needed: with the list's background alone, item texts would keep boxes in the
  // old colour. ColorToRGB is there because the control expects plain RGB, not a system colour
  // constant.
  SendMessage(Handle(), LVM_SETTEXTBKCOLOR, 0, rgb);
  SendMessage(Handle(), LVM_SETBKCOLOR, 0, rgb);
}

void TUiCustomListView::CreateWnd() {
  Base::CreateWnd();
  ApplyWindowColors();
  UpdateHeaderFormats();
  // Posted rather than sent, so the formats are applied once more when the message queue is next
  // worked through, after the code that created the window has gone on.
  PostMessage(Handle(), UM_UPDATEHEADERFORMATS, 0, 0);
}

void TUiCustomListView::ColorChanged() {
  Base::ColorChanged();
  ApplyWindowColors();
}

void TUiCustomListView::Loaded() {
  Base::Loaded();
  if (fillLastColumn_) SizeLastColumn();
}

// ---------------------------------------------------------------------------
// The last column

void TUiCustomListView::SizeLastColumn() {
  if (!fillLastColumn_ || ViewStyle() != TViewStyle::vsReport) return;
  if (ComponentState().Contains(TComponentStateE::csDestroying) || Columns()->Count() < 1) return;
  Items()->BeginUpdate();
  ScopeGuard end([this] { Items()->EndUpdate(); });
  int last = Columns()->Count() - 1;
  int sum = 0;
  // In a client area 300 wide with other columns of 100 and 80, the last one gets 120. In an empty
  // list with a scroll bar 17 wide it gets 103.
  for (int i = 0; i < last; ++i) sum += Columns()->Item(i)->Width();
  int available = ClientWidth();
  bool empty = !HandleAllocated() || SendMessage(Handle(), LVM_GETITEMCOUNT) == 0;
  // An empty list leaves room for the scroll bar its first items may bring.
  if (empty) available -= GetSystemMetrics(SM_CXVSCROLL);
  // When the other columns already fill the width, the last one keeps the width it has. A
  // remainder below 5 is raised to 5, so the column does not vanish.
  if (available > sum) Columns()->Item(last)->SetWidth(std::max(available - sum, 5));
}

void TUiCustomListView::SetFillLastColumn(bool v) {
  fillLastColumn_ = v;
  SizeLastColumn();
}

void TUiCustomListView::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Compared before the base call, which changes the very values compared. An unchanged position
  // and size leaves the columns alone.
  bool changed = ALeft != Left() || ATop != Top() || AWidth != Width() || AHeight != Height();
  Base::SetBounds(ALeft, ATop, AWidth, AHeight);
  if (changed) SizeLastColumn();
}

void TUiCustomListView::SetViewStyle(TViewStyle v) {
  Base::SetViewStyle(v);
  // UpdateHeaderFormats does nothing outside the report view, so changes made in another view are
  // caught up with here.
  if (v == TViewStyle::vsReport) UpdateHeaderFormats();
}

// ---------------------------------------------------------------------------
// Sorting and the header's sort mark

namespace uilistvw {

AnsiString ColumnText(TListItem* Item, int Column) {
  if (Column == 0) return Item->Caption();
  TStrings* sub = Item->SubItems();
  // Column 1 is the first subitem. A row with too few subitems counts as empty: column 3 of a row
  // with two gives an empty text.
  return Column - 1 < sub->Count() ? sub->Strings(Column - 1) : AnsiString();
}

// Case-insensitive; a text sorts before an empty one.
int CompareAscending(LPARAM a, LPARAM b, LPARAM column) {
  AnsiString s1 = ColumnText(reinterpret_cast<TListItem*>(a), static_cast<int>(column));
  AnsiString s2 = ColumnText(reinterpret_cast<TListItem*>(b), static_cast<int>(column));
  int r = AnsiCompareText(s1, s2);
  // An empty text would normally compare as the smallest; these two lines turn that round. "b"
  // against an empty text gives 1 and becomes -1, so "b" comes first. Two empty texts stay equal.
  if (s2.empty() && r > 0) return -1;
  if (s1.empty() && r < 0) return 1;
  return r;
}

// The plain negation also reverses the rule for empty texts, so in a descending sort they come
// first.
int CompareDescending(LPARAM a, LPARAM b, LPARAM column) { return -CompareAscending(a, b, column); }

}  // namespace uilistvw

void TUiCustomListView::ColumnClick(TListColumn* Column) {
  if (alphaSortAll_ && Column) {
    int k = Column->Index();
    // Clicking column 2 three times sorts ascending, descending and ascending again; a click on
    // another column starts ascending.
    bool descending = k == lastSortedColumn_;
    // The mark is set before the sort, and the base class hears of the click last, when list and
    // header already agree.
    SetHeaderSortColumn(k);
    SetHeaderSortDescending(descending);
    CustomSort(descending ? &uilistvw::CompareDescending : &uilistvw::CompareAscending, static_cast<LPARAM>(k));
    // After a descending sort the next click sorts ascending again.
    lastSortedColumn_ = descending ? -1 : k;
  }
  Base::ColumnClick(Column);
}

void TUiCustomListView::InvalidateHeaderItem(int Index) {
  HWND header = HeaderHandle();
  // A negative index stands for no column, as with lastSortedColumn_, and is passed over.
  if (!header || Index < 0) return;
  TRect r;
  if (SendMessage(header, HDM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&r)))
    InvalidateRect(header, &r, true);
}

void TUiCustomListView::SetHeaderSortColumn(int Index) {
  // The old and the new column are both marked for repainting while the old index is still known;
  // otherwise the old mark would stay on screen.
  InvalidateHeaderItem(headerSortColumn_);
  InvalidateHeaderItem(Index);
  headerSortColumn_ = Index;
  // From this version on the mark can be part of the item's format, so repainting alone would not
  // move it.
  if (GetComCtlVersion() >= ComCtlVersionIE6) UpdateHeaderFormats();
}

void TUiCustomListView::SetHeaderSortDescending(bool Value) {
  InvalidateHeaderItem(headerSortColumn_);
  headerSortDescending_ = Value;
  if (GetComCtlVersion() >= ComCtlVersionIE6) UpdateHeaderFormats();
  // Paints the header now, so ColumnClick shows the new mark before a sort that may take a while.
  if (HWND header = HeaderHandle()) UpdateWindow(header);
}

void TUiCustomListView::SetHeaderSortDisplayMode(TUiLVHeaderSortDisplayMode v) {
  // With older common controls the mode falls back to hsdmNone, which leaves owner drawing off in
  // UpdateHeaderFormats.
  headerSortDisplayMode_ = GetComCtlVersion() >= ComCtlVersionIE3 ? v : TUiLVHeaderSortDisplayMode::hsdmNone;
  UpdateHeaderFormats();
  if (HWND header = HeaderHandle()) InvalidateRect(header, nullptr, true);
}

void TUiCustomListView::SetHeaderDefaultDrawing(bool v) {
  headerDefaultDrawing_ = v;
  if (HWND header = HeaderHandle()) InvalidateRect(header, nullptr, true);
}

void TUiCustomListView::UpdateHeaderFormats() {
  if (!HandleAllocated() || ViewStyle() != TViewStyle::vsReport || headerUpdates_ > 0) return;
  HWND header = HeaderHandle();
  if (!header) return;
  // HDM_SETITEM below makes the header send HDN_ITEMCHANGED, and HeaderNotify answers that by
  // calling this method again. The counter ends that circle, and the guard lowers it on every way
  // out.
  ++headerUpdates_;
  ScopeGuard done([this] { --headerUpdates_; });
  using enum TUiLVHeaderSortDisplayMode;
  // Items are drawn by DrawHeaderItem in any mode but hsdmNone, except that hsdmRightOfText is
  // left to the header itself where the newer common controls can show a mark.
  bool ownerDraw = headerSortDisplayMode_ != hsdmNone &&
                   !(GetComCtlVersion() >= ComCtlVersionIE6 && headerSortDisplayMode_ == hsdmRightOfText);
  int count = static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT));
  for (int i = count - 1; i >= 0; --i) {
    HDITEM item;
    item.mask = HDI_FORMAT;
    if (!SendMessage(header, HDM_GETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
    // Only the justification survives. An earlier sort arrow or owner-draw flag is dropped, so
    // just the present sort column gets a mark.
    int fmt = item.fmt & HDF_JUSTIFYMASK;
    if (ownerDraw) {
      fmt |= HDF_OWNERDRAW;
    } else {
      // The header's own mark, whatever the mode.
      fmt |= HDF_STRING;
      if (i == headerSortColumn_) fmt |= headerSortDescending_ ? HDF_SORTDOWN : HDF_SORTUP;
    }
    item.mask = HDI_FORMAT;
    item.fmt = fmt;
    SendMessage(header, HDM_SETITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
  InvalidateRect(header, nullptr, true);
}

// The caption in the column's alignment and the mark: a triangle on a box
// 3/4 of the item high and twice as wide less one, standing on its bottom.
void TUiCustomListView::DrawHeaderItem(const DRAWITEMSTRUCT& Item) {
  HDC dc = Item.hDC;
  int saved = SaveDC(dc);
  TCanvas canvas;
  canvas.SetHandle(dc);
  // The device context belongs to the header. The canvas lets go of it before its saved state is
  // restored, so the canvas's font, pen and brush do not stay selected in it.
  ScopeGuard restore([&] {
    canvas.SetHandle(nullptr);
    RestoreDC(dc, saved);
  });
  canvas.SetFont(Font());
  canvas.Brush()->SetColor(clBtnFace);
  TRect r = Item.rcItem;
  InflateRect(r, -2, -2);
  if (!headerDefaultDrawing_) return;
  int index = static_cast<int>(Item.itemID);
  // The header's item number is used as the column's index; a number without a column is ignored.
  if (index < 0 || index >= Columns()->Count()) return;
  TListColumn* column = Columns()->Item(index);
  // An item 80 by 24 leaves 76 by 20 after the inset, so the triangle is 15 high and 29 wide. The
  // odd width gives its tip an exact middle pixel. The mark is left out unless the item is more
  // than twice as wide as it, here 58.
  int h = r.Height() * 3 / 4, w = 2 * h - 1;
  bool mark = index == headerSortColumn_ && h > 0 && r.Width() > 2 * w;
  TRect text = r;
  TRect box{};
  if (mark) {
    using enum TUiLVHeaderSortDisplayMode;
    int gap = 4;
    TSize extent{};
    AnsiString caption = column->Caption();
    GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
    int left;
    switch (headerSortDisplayMode_) {
      case hsdmLeftAlign:
        left = r.Left;
        text.Left = r.Left + w + gap;
        break;
      case hsdmRightOfText:
        // The mark follows the caption but never passes the right edge. In the item above,
        // starting at x 0, a caption 30 wide puts it at 36; one 60 wide would give 66, so it stops
        // at 49, and the text ends at 45 with an ellipsis.
        left = std::min(r.Left + static_cast<int>(extent.cx) + gap, r.Right - w);
        text.Right = left - gap;
        break;
      default:
        left = r.Right - w;
        text.Right = left - gap;
        break;
    }
    box = TRect{left, r.Bottom - h, left + w, r.Bottom};
  }
  UINT align = column->Alignment() == taRightJustify ? DT_RIGHT : column->Alignment() == taCenter ? DT_CENTER : DT_LEFT;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(clBtnText)));
  AnsiString caption = column->Caption();
  DrawText(dc, caption.c_str(), -1, &text, align | DT_SINGLELINE | DT_END_ELLIPSIS);
  if (!mark) return;
  canvas.Brush()->SetColor(clBtnFace);
  canvas.FillRect(box);
  canvas.Brush()->SetColor(clBtnShadow);
  canvas.Pen()->SetColor(clBtnShadow);
  int l = box.Left, t = box.Top;
  if (!headerSortDescending_) {
    canvas.Polygon({{l, t}, {l + w - 1, t}, {l + w / 2, t + h - 1}});
  } else {
    canvas.Polygon({{l, t + h - 1}, {l + w - 1, t + h - 1}, {l + w / 2, t}});
  }
}

// ---------------------------------------------------------------------------
// Context menus

void TUiCustomListView::ItemContextMenu(TListItem* Item, TPoint& Pos, TPopupMenu*& Menu) {
  // Position and menu are references: the handler may move the menu, put another in its place or
  // set it to null to show none.
  if (OnItemContextMenu) OnItemContextMenu(this, Item, Pos, Menu);
}

void TUiCustomListView::ItemMenuAt(TPoint ClientPos) {
  TPopupMenu* menu = PopupMenu();
  // The item passed on is the selected one and may be null, because a right click arrives here
  // without a check for a selection.
  ItemContextMenu(Selected(), ClientPos, menu);
  // Set even when no menu is shown. While it is set, WndProc does not open the item menu for
  // WM_CONTEXTMENU, so one right click does not bring up two menus.
  contextMenuHandled_ = true;
  if (!menu) return;
  menu->SetPopupComponent(this);
  TPoint p = ClientToScreen(ClientPos);
  menu->Popup(p.X, p.Y);
}

// At the centre of the focused item's icon; without a selection or a
// focused item the list's own menu at its corner.
void TUiCustomListView::KeyboardContextMenu() {
  TListItem* selected = Selected();
  TListItem* focused = ItemFocused();
  if (!selected || !focused) {
    // This way does not go through ItemContextMenu, so the handler is not asked.
    if (TPopupMenu* menu = PopupMenu()) {
      menu->SetPopupComponent(this);
      TPoint p = ClientToScreen(TPoint{0, 0});
      menu->Popup(p.X, p.Y);
    }
    return;
  }
  // The place comes from the focused item, while ItemMenuAt passes on the selected one; with
  // several items selected they can differ.
  TRect r = focused->DisplayRect(TDisplayCode::drIcon);
  ItemMenuAt(TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
}

void TUiCustomListView::KeyDown(Word& Key, TShiftState Shift) {
  bool shift = Shift.Contains(TShiftStateE::ssShift), ctrl = Shift.Contains(TShiftStateE::ssCtrl);
  if ((Key == VK_APPS && !shift && !ctrl) || (Key == VK_F10 && Shift == TShiftState{TShiftStateE::ssShift})) {
    // Cleared first, so the base class, which is still called below, does not act on the key as
    // well.
    Key = 0;
    KeyboardContextMenu();
  }
  Base::KeyDown(Key, Shift);
}

// ---------------------------------------------------------------------------
// Mouse wheel: 32 pixels a line among large icons, 16 in the other views.

bool TUiCustomListView::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  (void)Shift;
  (void)MousePos;
  if (WheelDelta == 0 || !HandleAllocated()) return true;
  // Three lines stay in force if the system setting cannot be read.
  UINT lines = 3;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  int step = static_cast<int>(lines) * (ViewStyle() == TViewStyle::vsIcon ? 32 : 16);
  // Turning the wheel towards the user gives a negative delta and scrolls down: three lines are 48
  // pixels in a report and 96 among large icons.
  Scroll(0, WheelDelta < 0 ? step : -step);
  return true;
}

// ---------------------------------------------------------------------------
// Messages

void TUiCustomListView::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
  // Both pointers look at the same memory, as the notification structures begin with NMHDR. The
  // longer view is valid only for the codes that really send an NMLISTVIEW, so hdr->code is tested
  // first.
  auto* nm = reinterpret_cast<NMLISTVIEW*>(Message.LParam);
  switch (hdr->code) {
    case LVN_ITEMCHANGING: {
      Base::CNNotify(Message);
      UINT bits = nm->uNewState & 0x3000;
      // Only a state change that carries exactly one of the two values is a change of the check
      // box; a mere change of selection or focus leaves here.
      if (!Checkboxes() || !(nm->uChanged & LVIF_STATE) || (bits != 0x2000 && bits != 0x1000)) return;
      auto* item = reinterpret_cast<TListItem*>(nm->lParam);
      bool allow = true;
      if (item && OnCheckStateChanging) OnCheckStateChanging(this, item, bits == 0x2000, allow);
      // A refusal is only ever added: the base class has already answered, and a refusal of its
      // own stands even if the handler allows the change.
      if (!allow) Message.Result = 1;
      return;
    }
    case LVN_ITEMCHANGED: {
      Base::CNNotify(Message);
      UINT bits = nm->uNewState & 0x3000;
      if (!Checkboxes() || !(nm->uChanged & LVIF_STATE) || (bits != 0x2000 && bits != 0x1000)) return;
      auto* item = reinterpret_cast<TListItem*>(nm->lParam);
      // The item is looked up first, so a change reported for one that is not in the list raises
      // no event.
      if (item && Items()->IndexOf(item) >= 0 && OnCheckStateChange) OnCheckStateChange(this, item);
      return;
    }
    case LVN_BEGINLABELEDIT: {
      // In a row-select report a click edits only on the label itself.
      if (RowSelect() && ViewStyle() == TViewStyle::vsReport && !editOnRowClick_ && !editByCode_) {
        auto* item = reinterpret_cast<TListItem*>(reinterpret_cast<NMLVDISPINFO*>(Message.LParam)->item.lParam);
        TPoint screen;
        // The notification carries no mouse position, so the present one is taken.
        GetCursorPos(&screen);
        TPoint p = ScreenToClient(screen);
        TRect label = item ? item->DisplayRect(TDisplayCode::drLabel) : TRect{};
        if (!item || !PtInRect(label, p) || !CanEdit(item)) {
          // A result of 1 cancels the edit, and the base class is not told of it.
          Message.Result = 1;
          return;
        }
      }
      Base::CNNotify(Message);
      return;
    }
    case LVN_BEGINDRAG:
    case LVN_BEGINRDRAG:
      dragStarted_ = true;
      Base::CNNotify(Message);
      return;
    case NM_RCLICK: {
      TPoint screen;
      GetCursorPos(&screen);
      ItemMenuAt(ScreenToClient(screen));
      Base::CNNotify(Message);
      return;
    }
    default: Base::CNNotify(Message);
  }
}

void TUiCustomListView::HeaderNotify(TMessage& Message) {
  auto* nm = reinterpret_cast<NMHEADER*>(Message.LParam);
  switch (nm->hdr.code) {
    case HDN_ITEMCLICK:
      // A click can move the mark from one item to another, so the whole header is repainted, not
      // just the clicked item.
      InvalidateRect(nm->hdr.hwndFrom, nullptr, true);
      Base::WndProc(Message);
      return;
    case HDN_BEGINTRACK:
    case HDN_ITEMCHANGED:
      // The base class goes first, so that the formats set afterwards have the last word.
      Base::WndProc(Message);
      UpdateHeaderFormats();
      return;
    case HDN_ENDTRACK:
      Base::WndProc(Message);
      UpdateHeaderFormats();
      // Only after the base class has dealt with the end of the drag, so that the widths added up
      // are the new ones.
      SizeLastColumn();
      return;
    case HDN_DIVIDERDBLCLICK:
      Base::WndProc(Message);
      SizeLastColumn();
      return;
    default: Base::WndProc(Message);
  }
}

void TUiCustomListView::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_NOTIFY:
      // Notifications from the header reach the list as its parent and are told apart by the
      // sending window. The null test has to come before the structure is read.
      if (Message.LParam && HandleAllocated() &&
          reinterpret_cast<NMHDR*>(Message.LParam)->hwndFrom == HeaderHandle()) {
        HeaderNotify(Message);
        return;
      }
      break;
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(Message.LParam);
      // The header asks for this because UpdateHeaderFormats gave its items HDF_OWNERDRAW.
      if (item && HandleAllocated() && item->hwndItem == HeaderHandle()) {
        DrawHeaderItem(*item);
        Message.Result = 1;
        return;
      }
      break;
    }
    case UM_UPDATEHEADERFORMATS:
      UpdateHeaderFormats();
      return;
    case LVM_EDITLABEL: {
      // An edit started by code is not held to the label.
      editByCode_ = true;
      // The control sends LVN_BEGINLABELEDIT while it handles this message, so the flag has to
      // hold for just this one call.
      ScopeGuard done([this] { editByCode_ = false; });
      Base::WndProc(Message);
      return;
    }
    case CM_PARENTCOLORCHANGED:
      Base::WndProc(Message);
      if (FrameVisible()) RepaintFrame();
      return;
    case WM_CONTEXTMENU:
      // Without a selection the message goes on to the base class.
      if (!Designing() && !contextMenuHandled_ && SelCount() > 0 && Selected()) {
        int x = GET_X_LPARAM(Message.LParam), y = GET_Y_LPARAM(Message.LParam);
        // The pair -1, -1 means the keyboard asked for the menu. Any other values are screen
        // coordinates, read as signed because a monitor left of or above the main one has negative
        // ones.
        if (x == -1 && y == -1) KeyboardContextMenu();
        else ItemMenuAt(ScreenToClient(TPoint{x, y}));
        Message.Result = 1;
        return;
      }
      break;
    default: break;
  }
  Base::WndProc(Message);
}
