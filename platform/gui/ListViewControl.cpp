// TCustomListView with TListItems, TListItem and TListColumns over the
// layer's list view window. The items live in the control (they outlive
// the window); the window holds each item's state and answers its texts
// and image by asking the control at paint time (LVN_GETDISPINFO).

#include <algorithm>
#include <cstring>

#include "platform/core/SysUtils.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Messages.h"

// ---------------------------------------------------------------------------
// TListItem

TListItem::TListItem(TListItems* AOwner) : owner_(AOwner), subItems_(std::make_unique<TStringList>()) {
  // Any change to the sub-item strings, wherever it is made, runs SubItemsChanged. The lambda
  // captures the raw this pointer, so the destructor has to unhook it.
  subItems_->OnChange = [this](TObject*) { SubItemsChanged(); };
}

// Deletion can start here or in the window. Started here, LVM_DELETEITEM comes back to CNNotify as
// LVN_DELETEITEM, which tells OnDeletion and sees deleting_ set, so it does not delete a second
// time. Started in the window, CNNotify clears inWindow_ before it deletes the item, so no second
// message goes out from here.
TListItem::~TListItem() {
  deleting_ = true;
  subItems_->OnChange = nullptr;
  // An owner-data row's item stands for a row of the window: nothing to take out.
  if (virtualIndex_ >= 0) return;
  // LVN_ITEMCHANGED compares this counter before and after a handler ran to learn whether an item
  // pointer may have gone stale. An owner-data item has already returned above and does not count.
  ++owner_->deletions_;
  auto& v = owner_->items_;
  int index = owner_->IndexOf(this);
  if (inWindow_ && index >= 0) {
    if (HWND h = owner_->Window()) SendMessage(h, LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  }
  // A handler may have moved the items meanwhile.
  index = owner_->IndexOf(this);
  // The window is told before the vector shrinks, because the row number sent to it is the item's
  // position in items_.
  if (index >= 0) v.erase(v.begin() + index);
}

// Null means the item has no row at the moment, and the state methods then work on savedState_
// instead. Both conditions count: the item must have been placed and the control must have a
// handle.
HWND TListItem::Window() const { return inWindow_ ? owner_->Window() : nullptr; }

TCustomListView* TListItem::ListView() const { return owner_->owner_; }

int TListItem::Index() const { return virtualIndex_ >= 0 ? virtualIndex_ : owner_->IndexOf(this); }

// An owner-data row's item is filled while the window paints: its changes
// ask for no painting.
HWND TListItem::PaintWindow() const { return virtualIndex_ >= 0 ? nullptr : Window(); }

// While the item has a row, the window's state is the valid one and savedState_ may be out of
// date. SaveItems copies it back before the window goes.
UINT TListItem::State(UINT mask) const {
  HWND h = Window();
  if (!h) return savedState_ & mask;
  return static_cast<UINT>(SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(Index()), mask));
}

// With a row, the change passes through the window, so OnChanging can refuse it and OnChange hears
// of it. Without a row, the bits are just noted for Place to hand over later, and no event fires.
void TListItem::SetState(UINT mask, bool on) {
  HWND h = Window();
  if (!h) {
    savedState_ = on ? (savedState_ | mask) : (savedState_ & ~mask);
    return;
  }
  LVITEM it;
  it.stateMask = mask;
  it.state = on ? mask : 0;
  SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&it));
}

// The check mark is a state image number held in bits 12 to 15: image 1 (0x1000) is the empty box,
// image 2 (0x2000) the checked one. An item with no state image at all reads as unchecked.
bool TListItem::Checked() const { return State(LVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2); }

void TListItem::SetChecked(bool v) {
  HWND h = Window();
  UINT bits = INDEXTOSTATEIMAGEMASK(v ? 2 : 1);
  if (!h) {
    // The whole image number is cleared before the new one goes in. Or-ing 0x1000 onto 0x2000
    // would give 0x3000, which is image 3 and neither of the two boxes.
    savedState_ = (savedState_ & ~UINT{LVIS_STATEIMAGEMASK}) | bits;
    return;
  }
  LVITEM it;
  it.stateMask = LVIS_STATEIMAGEMASK;
  it.state = bits;
  SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&it));
}

void TListItem::SetCaption(const AnsiString& v) {
  // An equal text returns early, so a handler that sets the same caption again causes no repaint.
  // The window holds no copy of the text, which is why a repaint is all that a real change needs.
  if (caption_ == v) return;
  caption_ = v;
  if (HWND h = PaintWindow()) InvalidateRect(h, nullptr, false);
}

void TListItem::SetImageIndex(int v) {
  // This test also keeps OnGetImageIndex from causing endless painting: a handler that sets the
  // same index at each paint invalidates nothing after the first time.
  if (imageIndex_ == v) return;
  imageIndex_ = v;
  if (HWND h = PaintWindow()) InvalidateRect(h, nullptr, false);
}

void TListItem::SetOverlayIndex(int v) {
  overlayIndex_ = v;
  // The overlay number is one-based and sits in bits 8 to 11, so index 0 becomes 0x100 and index
  // 14 becomes 0xF00. Index 15 would need 16, which no longer fits in four bits; it and negative
  // values give 0, no overlay.
  UINT bits = v >= 0 && v < 15 ? static_cast<UINT>(v + 1) << 8 : 0;
  HWND h = Window();
  if (!h) {
    savedState_ = (savedState_ & ~UINT{LVIS_OVERLAYMASK}) | bits;
    return;
  }
  LVITEM it;
  it.stateMask = LVIS_OVERLAYMASK;
  it.state = bits;
  SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&it));
}

// Every sub-item's text is asked for at paint time (the window asks for
// every sub-item, LVS_EX_SUBITEMCALLBACKS): a change only repaints.
void TListItem::SubItemsChanged() {
  // Within an update the whole window is repainted at its end.
  if (owner_->updateCount_ > 0) return;
  // For an owner-data item PaintWindow gives null. Item clears the sub-items of the shared item at
  // each request, and repainting on that would make each paint ask for the next.
  if (HWND h = PaintWindow()) InvalidateRect(h, nullptr, false);
}

TRect TListItem::DisplayRect(TDisplayCode Code) const {
  TRect r{};
  HWND h = Window();
  if (!h) return r;
  static constexpr int codes[] = {LVIR_BOUNDS, LVIR_ICON, LVIR_LABEL, LVIR_SELECTBOUNDS};
  // LVM_GETITEMRECT reads the wanted part from the left field on entry and overwrites it with the
  // result. The table is indexed by the value of Code, so its order must follow TDisplayCode. When
  // the message fails, the rectangle is zeroed so that the code does not come back as a
  // coordinate.
  r.Left = codes[static_cast<int>(Code)];
  if (!SendMessage(h, LVM_GETITEMRECT, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&r))) r = TRect{};
  return r;
}

bool TListItem::EditCaption() {
  HWND h = Window();
  return h && SendMessage(h, LVM_EDITLABEL, static_cast<WPARAM>(Index()), 0) != 0;
}

void TListItem::CancelEdit() {
  if (HWND h = Window()) SendMessage(h, LVM_CANCELEDITLABEL, 0, 0);
}

void TListItem::MakeVisible(bool PartialOK) {
  if (HWND h = Window()) SendMessage(h, LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()), PartialOK ? 1 : 0);
}

// ---------------------------------------------------------------------------
// TListItems

TListItems::~TListItems() { Clear(); }

HWND TListItems::Window() const { return owner_->HandleAllocated() ? owner_->Handle() : nullptr; }

// An owner-data list keeps no items, so items_ stays empty and the count is just the number last
// given to SetCount.
int TListItems::Count() const { return owner_->ownerData_ ? ownerCount_ : static_cast<int>(items_.size()); }

void TListItems::SetCount(int Value) {
  if (!owner_->ownerData_) throw EListError("Only an owner-data list view takes a count of items");
  // A negative count is taken as 0. The number is kept here as well, so CreateWnd can give it to a
  // window made later.
  ownerCount_ = std::max(0, Value);
  if (HWND h = Window()) SendMessage(h, LVM_SETITEMCOUNT, static_cast<WPARAM>(ownerCount_), 0);
}

// In an owner-data list every call returns the same object, emptied and filled again through
// OnData for the row asked for. The pointer therefore describes row 3 only until someone asks for
// row 4; a caller that needs two rows must copy the texts of the first.
TListItem* TListItems::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  if (!owner_->ownerData_) return items_[static_cast<size_t>(Index)];
  if (!virtual_) {
    virtual_ = std::make_unique<TListItem>(const_cast<TListItems*>(this));
    virtual_->virtualIndex_ = Index;
    virtual_->inWindow_ = true;
  }
  TListItem* item = virtual_.get();
  // The row number is set before the fields are emptied: clearing the sub-items fires
  // SubItemsChanged, and a row number of 0 or more is what keeps that from invalidating the
  // window.
  item->virtualIndex_ = Index;
  item->caption_.clear();
  item->subItems_->Clear();
  item->imageIndex_ = -1;
  item->data_ = nullptr;
  if (owner_->OnData) owner_->OnData(owner_, item);
  return item;
}

// Made for row numbers that come from the window, where -1 means no such row: it gives null where
// Item would throw.
TListItem* TListItems::AtRow(int Index) const { return Index >= 0 && Index < Count() ? Item(Index) : nullptr; }

int TListItems::IndexOf(const TListItem* Value) const {
  // From the end: the last items are the ones a clear takes first.
  auto it = std::find(items_.rbegin(), items_.rend(), Value);
  // A reverse iterator counts from the end, so the distance to rend is the position plus one. With
  // three items and a match on the last, rend minus it is 3 and the result is 2. The pointer is
  // compared but not followed, so a pointer to an item already deleted may be looked up.
  return it == items_.rend() ? -1 : static_cast<int>(items_.rend() - it) - 1;
}

// Gives an item its row, both for a new item and when the window is made again. The row stores no
// text or image, just callback marks and the item's address in lParam, which CNNotify and the sort
// turn back into the item. The index must equal the item's position in items_, as later messages
// find the row by that position.
void TListItems::Place(TListItem* item, int index) {
  HWND h = Window();
  if (!h) return;
  LVITEM it;
  it.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM | LVIF_STATE;
  it.iItem = index;
  it.pszText = LPSTR_TEXTCALLBACK;
  it.iImage = I_IMAGECALLBACK;
  it.lParam = reinterpret_cast<LPARAM>(item);
  // Selection and focus are held back from the insert and set by a message of their own below;
  // check mark and overlay go in at once.
  it.state = item->savedState_ & ~UINT{LVIS_SELECTED | LVIS_FOCUSED};
  it.stateMask = 0xFFFF;
  // Set before the insert, so that a handler called during it finds the item in the window and not
  // in savedState_.
  item->inWindow_ = true;
  SendMessage(h, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&it));
  item->SubItemsChanged();
  // Selection and focus come back quietly through the window's own rules.
  if (item->savedState_ & (LVIS_SELECTED | LVIS_FOCUSED)) {
    LVITEM st;
    st.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    st.state = item->savedState_ & st.stateMask;
    SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&st));
  }
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int Index) {
  if (owner_->ownerData_) throw EListError("An owner-data list view takes a count of items, not items");
  // An index equal to Count() is allowed and appends, which is how Add works.
  if (Index < 0 || Index > Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  auto* item = new TListItem(this);
  // The item enters the vector before its row is made, so that Index() is already right for
  // notices sent during the insert. OnInsert comes last, when item and row both exist.
  items_.insert(items_.begin() + Index, item);
  // The empty box must be in savedState_ before Place, which copies it into the new row.
  if (owner_->checkboxes_) item->savedState_ |= INDEXTOSTATEIMAGEMASK(1);
  Place(item, Index);
  owner_->InsertItem(item);
  return item;
}

void TListItems::Clear() {
  if (owner_->ownerData_) {
    // An owner-data list has no items to delete, so dropping the count empties it. OnDeletion does
    // not fire.
    SetCount(0);
    return;
  }
  BeginUpdate();
  // The window lets every row go with one message, the control telling of
  // each item on the way (LVN_DELETEALLITEMS); what is left had no row.
  if (HWND h = Window(); h && !items_.empty()) SendMessage(h, LVM_DELETEALLITEMS, 0, 0);
  while (!items_.empty()) delete items_.back();
  EndUpdate();
}

void TListItems::BeginUpdate() {
  // Calls nest: just the outermost pair switches painting off and on again. The counter runs
  // without a window too.
  if (updateCount_++ == 0)
    if (HWND h = Window()) SendMessage(h, WM_SETREDRAW, 0, 0);
}

void TListItems::EndUpdate() {
  // An EndUpdate without its BeginUpdate is ignored. A negative count would keep the next
  // BeginUpdate from switching painting off.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0)
    if (HWND h = Window()) {
      SendMessage(h, WM_SETREDRAW, 1, 0);
      // Changes made while painting was off left no invalid area of their own, so the whole window
      // is repainted once.
      InvalidateRect(h, nullptr, false);
    }
}

// ---------------------------------------------------------------------------
// Columns

void TListColumn::Update() {
  TCustomListView* lv = owner_->owner_;
  if (!lv->HandleAllocated()) return;
  LVCOLUMN c;
  c.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
  c.pszText = const_cast<char*>(caption_.c_str());
  c.cx = width_;
  c.fmt = alignment_ == taRightJustify ? LVCFMT_RIGHT : alignment_ == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
  SendMessage(lv->Handle(), LVM_SETCOLUMN, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&c));
}

void TListColumn::SetCaption(const AnsiString& v) {
  caption_ = v;
  Update();
}

int TListColumn::Width() const {
  TCustomListView* lv = owner_->owner_;
  // The user can drag a column's edge in the header, so the window is asked while it exists.
  // SaveItems brings the width back into width_ before the window goes.
  if (!lv->HandleAllocated()) return width_;
  return static_cast<int>(SendMessage(lv->Handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index()), 0));
}

void TListColumn::SetWidth(int v) {
  width_ = std::max(0, v);
  Update();
}

void TListColumn::SetAlignment(TAlignment v) {
  alignment_ = v;
  Update();
}

// A column does not store its number, as deleting one before it would shift it. The search gives
// the present position, which is also the window's column number, or -1 when it is not in the
// list.
int TListColumn::Index() const {
  auto& v = owner_->columns_;
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].get() == this) return static_cast<int>(i);
  return -1;
}

TListColumns::~TListColumns() = default;

TListColumn* TListColumns::Add() {
  columns_.push_back(std::make_unique<TListColumn>(this));
  TListColumn* c = columns_.back().get();
  if (owner_->HandleAllocated()) {
    LVCOLUMN lc;
    lc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    lc.pszText = const_cast<char*>(c->caption_.c_str());
    lc.cx = c->width_;
    SendMessage(owner_->Handle(), LVM_INSERTCOLUMN, static_cast<WPARAM>(Count() - 1), reinterpret_cast<LPARAM>(&lc));
  }
  return c;
}

TListColumn* TListColumns::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
  return columns_[static_cast<size_t>(Index)].get();
}

void TListColumns::Delete(int Index) {
  // Called for its range check alone: a bad index throws here, before the window or the vector is
  // touched.
  Item(Index);
  if (owner_->HandleAllocated()) SendMessage(owner_->Handle(), LVM_DELETECOLUMN, static_cast<WPARAM>(Index), 0);
  columns_.erase(columns_.begin() + Index);
}

void TListColumns::Clear() {
  while (Count() > 0) Delete(Count() - 1);
}

// ---------------------------------------------------------------------------
// TCustomListView

TCustomListView::TCustomListView(TComponent* AOwner)
    : TCommonControl(AOwner),
      items_(std::make_unique<TListItems>(this)),
      columns_(std::make_unique<TListColumns>(this)),
      imageLink_(std::make_unique<TChangeLink>()),
      largeLink_(std::make_unique<TChangeLink>()) {
  classProc_ = ListViewWindowProc;
  ControlStyle() = {csClickEvents, csDoubleClicks, csOpaque};
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 250, 150);
  // A change inside either image list sends both lists to the window again and repaints it.
  imageLink_->OnChange = [this](TObject*) { ImagesChanged(); };
  largeLink_->OnChange = [this](TObject*) { ImagesChanged(); };
}

TCustomListView::~TCustomListView() {
  // Must be set first: it stops WindowGoing from saving states when DestroyHandle runs below. The
  // items are cleared while the window still exists, so OnDeletion fires for their rows. The
  // change links belong to this control, so the image lists must forget them before they are
  // destroyed.
  destroying_ = true;
  items_->Clear();
  if (smallImages_) smallImages_->UnRegisterChanges(imageLink_.get());
  if (largeImages_) largeImages_->UnRegisterChanges(largeLink_.get());
  DestroyHandle();
}

// Several flags are the reverse of their property, for example multiSelect_ false gives
// LVS_SINGLESEL. A style bit added here must also go into the mask in SetStyleFlag, or it could
// not be switched off while the window exists.
DWORD TCustomListView::WindowStyle() const {
  DWORD s = static_cast<DWORD>(viewStyle_ == TViewStyle::vsIcon        ? LVS_ICON
                               : viewStyle_ == TViewStyle::vsSmallIcon ? LVS_SMALLICON
                               : viewStyle_ == TViewStyle::vsList      ? LVS_LIST
                                                                       : LVS_REPORT);
  if (!multiSelect_) s |= LVS_SINGLESEL;
  if (!readOnly_) s |= LVS_EDITLABELS;
  if (!hideSelection_) s |= LVS_SHOWSELALWAYS;
  if (!showColumnHeaders_) s |= LVS_NOCOLUMNHEADER;
  if (ownerData_) s |= LVS_OWNERDATA;
  if (autoArrange_) s |= LVS_AUTOARRANGE;
  return s;
}

void TCustomListView::SetAllocBy(int v) {
  if (v == allocBy_) return;
  allocBy_ = v;
  // Room for the items: a list of items of its own only; the rows of an
  // owner-data list are its count.
  if (HandleAllocated() && !ownerData_) SendMessage(handle_, LVM_SETITEMCOUNT, static_cast<WPARAM>(v), 0);
}

DWORD TCustomListView::ExtendedStyle() const {
  // The items' sub-item texts are always given on request.
  DWORD s = LVS_EX_SUBITEMCALLBACKS;
  if (gridLines_) s |= LVS_EX_GRIDLINES;
  if (checkboxes_) s |= LVS_EX_CHECKBOXES;
  if (rowSelect_) s |= LVS_EX_FULLROWSELECT;
  return s;
}

void TCustomListView::CreateParams(TCreateParams& p) {
  TWinControl::CreateParams(p);
  p.Style |= DWORD{WS_TABSTOP} | WindowStyle();
  p.ExStyle |= WS_EX_CLIENTEDGE;
  p.WindowClass.style = CS_DBLCLKS;
}

void TCustomListView::SetStyleFlag(bool& flag, bool v) {
  if (flag == v) return;
  // The flag is stored before the window is looked at, because WindowStyle builds the bits from
  // the fields. Without a window that is enough, as CreateParams reads them later.
  flag = v;
  if (!HandleAllocated()) return;
  constexpr DWORD own =
      LVS_TYPEMASK | LVS_SINGLESEL | LVS_EDITLABELS | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER | LVS_OWNERDATA |
      LVS_AUTOARRANGE;
  DWORD style = static_cast<DWORD>(GetWindowLong(handle_, GWL_STYLE));
  // The list's own bits are taken out and built anew from the fields; others, such as WS_TABSTOP
  // or WS_VISIBLE, stay as the window has them.
  SetWindowLong(handle_, GWL_STYLE, static_cast<LONG>((style & ~own) | WindowStyle()));
  // The window lays itself out again for the new style.
  SendMessage(handle_, WM_SIZE, 0, 0);
  Invalidate();
}

void TCustomListView::SetViewStyle(TViewStyle v) {
  if (viewStyle_ == v) return;
  // The view style is no bool, so a throwaway flag that differs from the value passed gets past
  // the equality test in SetStyleFlag and makes it apply the style already stored in viewStyle_.
  bool dummy = false;
  viewStyle_ = v;
  SetStyleFlag(dummy, true);
}

void TCustomListView::SetOwnerData(bool v) {
  if (v == ownerData_) return;
  // The items of the one kind go before the list changes to the other.
  items_->Clear();
  items_->ownerCount_ = 0;
  SetStyleFlag(ownerData_, v);
}

void TCustomListView::UpdateExtendedStyle() {
  if (HandleAllocated()) SendMessage(handle_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(ExtendedStyle()));
}

void TCustomListView::SetRowSelect(bool v) {
  rowSelect_ = v;
  UpdateExtendedStyle();
}
void TCustomListView::SetGridLines(bool v) {
  gridLines_ = v;
  UpdateExtendedStyle();
}
void TCustomListView::SetCheckboxes(bool v) {
  checkboxes_ = v;
  for (TListItem* i : items_->items_)
    if (!(i->savedState_ & LVIS_STATEIMAGEMASK)) i->savedState_ |= INDEXTOSTATEIMAGEMASK(1);
  UpdateExtendedStyle();
}

// Rebuilds a new window from what the control holds. Extended style and images come first, so the
// rows arrive with check boxes and pictures in force, then the columns, then the rows in the order
// of items_. Together with SaveItems this carries states and widths over when the window is made
// again.
void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  static std::intptr_t nextId = 0x7C00;
  // The counter is shared by all list views and raised before use, so the first window gets 0x7C01
  // and the next 0x7C02. A window made again gets a new number.
  SetWindowLongPtr(handle_, GWLP_ID, ++nextId);
  SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 0);
  UpdateExtendedStyle();
  ImagesChanged();
  for (int i = 0; i < columns_->Count(); ++i) {
    TListColumn* c = columns_->Item(i);
    LVCOLUMN lc;
    lc.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    lc.pszText = const_cast<char*>(c->caption_.c_str());
    lc.cx = c->width_;
    lc.fmt = c->alignment_ == taRightJustify ? LVCFMT_RIGHT : c->alignment_ == taCenter ? LVCFMT_CENTER : LVCFMT_LEFT;
    SendMessage(handle_, LVM_INSERTCOLUMN, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&lc));
  }
  if (ownerData_) {
    // The count is all that an owner-data window needs; its rows are asked for through OnData when
    // they are drawn.
    SendMessage(handle_, LVM_SETITEMCOUNT, static_cast<WPARAM>(items_->ownerCount_), 0);
    return;
  }
  for (size_t i = 0; i < items_->items_.size(); ++i) items_->Place(items_->items_[i], static_cast<int>(i));
}

void TCustomListView::FontChanged() {
  TWinControl::FontChanged();
  if (HandleAllocated())
    SendMessage(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(CachedFontHandle(LogFontOfFont(*Font()))), 1);
}

// Before the window goes: the items note their states and the columns their widths.
void TCustomListView::SaveItems() {
  for (int i = 0; i < static_cast<int>(items_->items_.size()); ++i) {
    TListItem* it = items_->items_[static_cast<size_t>(i)];
    // The mask 0xFFFF takes in every state bit: selection, focus, overlay and check mark. The
    // state is read before inWindow_ is cleared, and from then on State answers from savedState_.
    // An owner-data list has no items, so the loop does nothing.
    it->savedState_ = static_cast<UINT>(SendMessage(handle_, LVM_GETITEMSTATE, static_cast<WPARAM>(i), 0xFFFF));
    it->inWindow_ = false;
  }
  for (int i = 0; i < columns_->Count(); ++i)
    columns_->Item(i)->width_ = static_cast<int>(SendMessage(handle_, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0));
}

// After the window sorted its items, the control's order follows.
void TCustomListView::SyncItemsFromWindow() {
  int n = static_cast<int>(SendMessage(handle_, LVM_GETITEMCOUNT));
  std::vector<TListItem*> order;
  order.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    LVITEM it;
    it.mask = LVIF_PARAM;
    it.iItem = i;
    SendMessage(handle_, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&it));
    order.push_back(reinterpret_cast<TListItem*>(it.lParam));
  }
  // The order is taken over only when the counts agree. For an owner-data list with rows they
  // differ, as items_ is empty, and nothing changes.
  if (order.size() == items_->items_.size()) items_->items_ = std::move(order);
}

LRESULT TCustomListView::CallWindowProcedure(HWND h, UINT msg, WPARAM w, LPARAM l) {
  return ListViewWindowProc(h, msg, w, l);
}

void TCustomListView::WindowGoing() {
  if (!destroying_) SaveItems();
}

void TCustomListView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  auto* nm = reinterpret_cast<NMLISTVIEW*>(m.LParam);
  m.Result = 0;
  switch (hdr->code) {
    case LVN_GETDISPINFO: {
      auto* di = reinterpret_cast<NMLVDISPINFO*>(m.LParam);
      // An owner-data row has no item address, so the shared item is filled for its row number. An
      // ordinary row carries its item in lParam, which needs no search.
      auto* item = ownerData_ ? items_->AtRow(di->item.iItem) : reinterpret_cast<TListItem*>(di->item.lParam);
      if (!item) return;
      if (di->item.mask & LVIF_TEXT) {
        AnsiString s;
        if (di->item.iSubItem == 0) s = item->Caption();
        else if (di->item.iSubItem <= item->SubItems()->Count()) s = item->SubItems()->Strings(di->item.iSubItem - 1);
        if (di->item.pszText && di->item.cchTextMax > 0) {
          // One byte is kept for the closing zero: a buffer of 260 takes at most 259 bytes of
          // text, and a longer text is cut.
          size_t n = std::min(s.size(), static_cast<size_t>(di->item.cchTextMax - 1));
          std::memcpy(di->item.pszText, s.data(), n);
          di->item.pszText[n] = '\0';
        }
      }
      if ((di->item.mask & LVIF_IMAGE) && di->item.iSubItem == 0) {
        // The handler may set the item's image index first; the line after reads what it left
        // there.
        GetImageIndex(item);
        di->item.iImage = item->ImageIndex();
      }
      return;
    }
    case LVN_ITEMCHANGING: {
      auto* item = ownerData_ ? items_->AtRow(nm->iItem) : reinterpret_cast<TListItem*>(nm->lParam);
      if (!item || !(nm->uChanged & LVIF_STATE)) return;
      // For this notice an answer other than 0 refuses the change, so the handler's consent is
      // turned round.
      m.Result = CanChange(item, static_cast<int>(TItemChange::ctState)) ? 0 : 1;
      return;
    }
    case LVN_ITEMCHANGED: {
      auto* item = ownerData_ ? items_->AtRow(nm->iItem) : reinterpret_cast<TListItem*>(nm->lParam);
      if (!item || !(nm->uChanged & LVIF_STATE)) return;
      // Selecting many rows sends a notice for each, and IndexOf is a linear search. Comparing the
      // counter avoids that search unless the OnChange handler really deleted something.
      std::uint64_t deletions = items_->deletions_;
      Change(item, static_cast<int>(TItemChange::ctState));
      // Only where the handler deleted items need the item be looked for.
      bool alive = deletions == items_->deletions_ || items_->IndexOf(item) >= 0;
      // The exclusive or picks out bits that changed. From 0 to LVIS_SELECTED fires with true and
      // back again with false, while a move of the focus alone leaves the bit at 0 and fires
      // nothing.
      if (((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) && OnSelectItem && alive)
        OnSelectItem(this, item, (nm->uNewState & LVIS_SELECTED) != 0);
      return;
    }
    case LVN_COLUMNCLICK:
      if (nm->iSubItem >= 0 && nm->iSubItem < columns_->Count()) ColumnClick(columns_->Item(nm->iSubItem));
      return;
    case LVN_BEGINLABELEDIT: {
      auto* item = reinterpret_cast<TListItem*>(reinterpret_cast<NMLVDISPINFO*>(m.LParam)->item.lParam);
      // An answer of 1 stops the edit before it starts. OnEditing is not asked when the list is
      // read-only or the row has no item.
      m.Result = (readOnly_ || !item || !CanEdit(item)) ? 1 : 0;
      if (!m.Result && holdsNames_) SetEditHoldsNames(EditHandle(), true);
      return;
    }
    case LVN_ENDLABELEDIT: Edit(reinterpret_cast<NMLVDISPINFO*>(m.LParam)->item); return;
    case LVN_DELETEITEM: {
      auto* item = reinterpret_cast<TListItem*>(nm->lParam);
      if (!item) return;
      // Cleared before OnDeletion runs, so that a handler reading or setting the item's state uses
      // savedState_ and not a row that is going.
      item->inWindow_ = false;
      Delete(item);
      if (!item->deleting_) delete item;  // taken away by a message to the window
      return;
    }
    case LVN_DELETEALLITEMS: {
      if (ownerData_) return;
      // Each item is told of, the last first, as deleting them one by one
      // would; the window then drops its rows without a notice for each
      // (the answer 1). The items stay alive until every row is told of, as
      // a handler may still paint the rows.
      auto& v = items_->items_;
      std::vector<TListItem*> gone;
      gone.reserve(v.size());
      // Working from the back keeps the positions of the items still in items_ equal to their
      // rows, although the window has not dropped any row yet. A handler that deletes one of them
      // therefore still hits the right row.
      while (!v.empty()) {
        TListItem* item = v.back();
        if (item->inWindow_) Delete(item);
        // A handler may have freed or moved items meanwhile.
        const int i = items_->IndexOf(item);
        // The handler deleted this very item, so its pointer must not be used again; the loop goes
        // on with the new last item.
        if (i < 0) continue;
        v.erase(v.begin() + i);
        item->inWindow_ = false;
        gone.push_back(item);
      }
      for (TListItem* item : gone) delete item;
      m.Result = 1;
      return;
    }
    case LVN_BEGINDRAG:
      if (DragMode() == dmAutomatic) BeginDrag(true);
      return;
    default: return;
  }
}

bool TCustomListView::CanChange(TListItem* Item, int Change) {
  bool allow = true;
  if (OnChanging) OnChanging(this, Item, static_cast<TItemChange>(Change), allow);
  return allow;
}

void TCustomListView::Change(TListItem* Item, int Change) {
  if (OnChange) OnChange(this, Item, static_cast<TItemChange>(Change));
}

bool TCustomListView::CanEdit(TListItem* Item) {
  bool allow = true;
  if (OnEditing) OnEditing(this, Item, allow);
  return allow;
}

void TCustomListView::Edit(const LVITEM& Item) {
  auto* item = reinterpret_cast<TListItem*>(Item.lParam);
  // A null text means the user gave up the edit, so the caption stays and OnEdited is not called.
  if (!item || !Item.pszText) return;
  AnsiString s = Item.pszText;
  if (OnEdited) OnEdited(this, item, s);
  // The handler may have deleted the item, so it is looked up before it is touched. The caption is
  // stored here and not by the window, whose row asks for its text when painting.
  if (items_->IndexOf(item) >= 0) item->SetCaption(s);
}

void TCustomListView::ColumnClick(TListColumn* Column) {
  if (OnColumnClick) OnColumnClick(this, Column);
}

void TCustomListView::Delete(TListItem* Item) {
  if (OnDeletion) OnDeletion(this, Item);
}

void TCustomListView::InsertItem(TListItem* Item) {
  if (OnInsert) OnInsert(this, Item);
}

void TCustomListView::GetImageIndex(TListItem* Item) {
  if (OnGetImageIndex) OnGetImageIndex(this, Item);
}

TListItem* TCustomListView::Selected() const {
  // Without a window the saved states are searched. In both cases the first selected item in list
  // order is returned, also when several are selected.
  if (!HandleAllocated()) {
    for (TListItem* i : items_->items_)
      if (i->savedState_ & LVIS_SELECTED) return i;
    return nullptr;
  }
  int i = static_cast<int>(SendMessage(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
  return items_->AtRow(i);
}

void TCustomListView::SetSelected(TListItem* Item) {
  if (HandleAllocated()) {
    LVITEM st;
    // Row -1 addresses all rows at once, so everything is deselected before the one item is
    // selected. Passing null just clears the selection and leaves the focus where it is.
    st.stateMask = LVIS_SELECTED;
    st.state = 0;
    SendMessage(handle_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&st));
  } else {
    for (TListItem* i : items_->items_) i->savedState_ &= ~UINT{LVIS_SELECTED};
  }
  if (Item) {
    Item->SetSelected(true);
    Item->SetFocused(true);
  }
}

TListItem* TCustomListView::ItemFocused() const {
  if (!HandleAllocated()) return nullptr;
  int i = static_cast<int>(SendMessage(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  return items_->AtRow(i);
}

void TCustomListView::SetItemFocused(TListItem* Item) {
  if (Item) Item->SetFocused(true);
  else if (TListItem* f = ItemFocused()) f->SetFocused(false);
}

int TCustomListView::SelCount() const {
  if (!HandleAllocated()) return 0;
  return static_cast<int>(SendMessage(handle_, LVM_GETSELECTEDCOUNT));
}

TListItem* TCustomListView::GetItemAt(int X, int Y) {
  if (!HandleAllocated()) return nullptr;
  LVHITTESTINFO hi;
  hi.pt = TPoint{X, Y};
  int i = static_cast<int>(SendMessage(handle_, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hi)));
  return items_->AtRow(i);
}

TListItem* TCustomListView::TopItem() const {
  if (!HandleAllocated()) return nullptr;
  int i = static_cast<int>(SendMessage(handle_, LVM_GETTOPINDEX));
  return items_->AtRow(i);
}

void TCustomListView::Scroll(int DX, int DY) {
  if (HandleAllocated()) SendMessage(handle_, LVM_SCROLL, static_cast<WPARAM>(DX), DY);
}

namespace {

// The window passes the lParam of two rows, which are the item addresses from Place. OnCompare
// decides when it is set and its untouched result of 0 counts as equal; otherwise the captions are
// compared without regard to case.
int AlphaCompare(LPARAM a, LPARAM b, LPARAM data) {
  auto* i1 = reinterpret_cast<TListItem*>(a);
  auto* i2 = reinterpret_cast<TListItem*>(b);
  auto* lv = reinterpret_cast<TCustomListView*>(data);
  if (lv && lv->OnCompare) {
    int result = 0;
    lv->OnCompare(lv, i1, i2, 0, result);
    return result;
  }
  return AnsiCompareText(i1->Caption(), i2->Caption());
}

}  // namespace

bool TCustomListView::CustomSort(TLVCompare SortProc, LPARAM Data) {
  // The window does the sorting, so it is created if need be. Data goes to the caller's own
  // SortProc; with a null SortProc it is ignored and the list itself is passed, as AlphaCompare
  // needs it to reach OnCompare.
  if (!HandleAllocated()) HandleNeeded();
  bool ok = SortProc ? SendMessage(handle_, LVM_SORTITEMS, static_cast<WPARAM>(Data), reinterpret_cast<LPARAM>(SortProc)) != 0
                     : SendMessage(handle_, LVM_SORTITEMS, reinterpret_cast<WPARAM>(this), reinterpret_cast<LPARAM>(&AlphaCompare)) != 0;
  SyncItemsFromWindow();
  return ok;
}

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

HWND TCustomListView::EditHandle() const {
  if (!HandleAllocated()) return nullptr;
  return reinterpret_cast<HWND>(SendMessage(handle_, LVM_GETEDITCONTROL));
}

HWND TCustomListView::HeaderHandle() const {
  if (!HandleAllocated()) return nullptr;
  return reinterpret_cast<HWND>(SendMessage(handle_, LVM_GETHEADER));
}

// The slot is a reference to one of the two image list fields, and which chooses the matching
// change link. The link reports changes inside the list; the free notification brings its
// destruction to Notification, so the control does not keep a dead pointer.
void TCustomListView::SetImageList(TCustomImageList*& slot, TCustomImageList* v, WPARAM which) {
  if (slot == v) return;
  TChangeLink* link = which == LVSIL_SMALL ? imageLink_.get() : largeLink_.get();
  if (slot) {
    slot->UnRegisterChanges(link);
    slot->RemoveFreeNotification(this);
  }
  slot = v;
  if (slot) {
    slot->RegisterChanges(link);
    slot->FreeNotification(this);
  }
  ImagesChanged();
}

void TCustomListView::ImagesChanged() {
  // Without a window there is nothing to send; CreateWnd calls this again once the handle exists.
  if (!HandleAllocated()) return;
  SendMessage(handle_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(smallImages_ ? smallImages_->Handle() : nullptr));
  SendMessage(handle_, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(largeImages_ ? largeImages_->Handle() : nullptr));
  Invalidate();
}

void TCustomListView::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // Worked out before the fields are cleared, since afterwards neither would match. One list may
  // serve as both small and large images, so both fields are tested.
  bool mine = AComponent == smallImages_ || AComponent == largeImages_;
  if (AComponent == smallImages_) smallImages_ = nullptr;
  if (AComponent == largeImages_) largeImages_ = nullptr;
  if (mine) ImagesChanged();
}
