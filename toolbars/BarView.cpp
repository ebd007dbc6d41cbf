// Views: the viewer list and its reactions to item changes, positions,
// selection, keys, accelerators, timers, popups and done actions. The
// layout is in BarViewLayout.cpp, the painting in BarPaint.cpp.

#include <algorithm>
#include <memory>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "toolbars/BarAcc.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

namespace {

// Bounds the nesting of embedded groups: an insertion at level 11 adds nothing and returns 0, so a
// group whose source leads back to itself ends instead of recursing without end.
constexpr int kMaxGroupLevel = 10;

std::unique_ptr<TFont>& MenuFontHolder() {
  static std::unique_ptr<TFont> font;
  return font;
}

}  // namespace

TFont* BarMenuFont() {
  if (!MenuFontHolder()) UpdateMenuFont();
  return MenuFontHolder().get();
}

// An existing TFont is refilled in place, so pointers that BarMenuFont gave out earlier stay valid
// after an update.
void UpdateMenuFont() {
  auto& font = MenuFontHolder();
  if (!font) font = std::make_unique<TFont>();
  NONCLIENTMETRICS m;
  if (SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0)) FontFromLogFont(*font, m.lfMenuFont);
}

// ---------------------------------------------------------------------------
// Creation and the sub-item source

TBarView::TBarView(TComponent* AOwner, TBarView* AParentView, TBarCustomItem* AParentItem, TWinControl* AWindow,
                   bool AIsToolbar, bool ACustomizing, bool AUsePriorityList)
    : TComponent(AOwner),
      parentView_(AParentView),
      parentItem_(AParentItem),
      window_(AWindow),
      isToolbar_(AIsToolbar),
      isPopup_(!AIsToolbar),
      customizing_(ACustomizing),
      usePriorityList_(AUsePriorityList) {
  PrepareAccessibility();
  // The item is watched in two ways: the change callback reports a relink, which can change the
  // sub-item source, and the free notification lets Notification drop the pointer.
  if (parentItem_) {
    parentItem_->RegisterNotification(MakeMethod<&TBarView::ParentItemNotification>(this));
    parentItem_->FreeNotification(this);
  }
  if (parentView_) {
    parentView_->FreeNotification(this);
    // A popup takes over its parent's accelerator display, so underlines shown by a
    // keyboard-opened menu carry on into its sub-menus. A popup with no parent view starts with
    // hidden accelerators allowed.
    if (isPopup_) {
      if (parentView_->State.Contains(vsShowAccels)) State += vsShowAccels;
      if (parentView_->Style.Contains(vsUseHiddenAccels)) Style += vsUseHiddenAccels;
    }
  } else if (isPopup_) {
    Style += vsUseHiddenAccels;
  }
  // While this constructor runs, virtual calls such as GetChevronItem resolve to TBarView's own
  // versions, so a chevron supplied by a derived view enters the list at a later rebuild.
  ReadSubitemSource();
}

TBarView::~TBarView() {
  Destroying();
  ViewAccObjectGone(this);
  // Child popups go first, because their views hold this view as parentView_.
  CloseChildPopups();
  if (parentView_ && parentView_->IsToolbar()) {
    parentView_->State += vsNoAnimation;
    // CloseChildPopups clears the parent's OpenViewer before it deletes the popup window, so this
    // finds it set when the popup goes some other way.
    if (parentView_->OpenViewer) parentView_->OpenViewer->Invalidate();
  }
  if (parentItem_) parentItem_->UnregisterNotification(MakeMethod<&TBarView::ParentItemNotification>(this));
  if (curParentItem_) curParentItem_->UnregisterNotification(MakeMethod<&TBarView::ItemNotification>(this));
  // The selection and the open viewer point into viewers_, so they are cleared before the viewers
  // are deleted.
  selected_ = nullptr;
  OpenViewer = nullptr;
  priority_.clear();
  for (TBarItemViewer* v : viewers_) delete v;
  viewers_.clear();
  // The focus goes back to the view this one opened from.
  if (parentView_ && !parentView_->ComponentState().Contains(TComponentStateE::csDestroying) &&
      parentView_->Selected())
    NotifyViewerFocus(parentView_->Selected());
}

// Switches the view to the item whose children it shows, which is the parent item itself or the
// one it is linked to. An unchanged source returns early and keeps the viewers, selection and open
// popup.
void TBarView::ReadSubitemSource() {
  TBarCustomItem* source = parentItem_ ? parentItem_->SubitemSource() : nullptr;
  if (source == curParentItem_) return;
  CloseChildPopups();
  if (curParentItem_) {
    curParentItem_->UnregisterNotification(MakeMethod<&TBarView::ItemNotification>(this));
    // When the old source is the parent item, its free notification stays, since parentItem_ still
    // depends on it.
    if (curParentItem_ != parentItem_) curParentItem_->RemoveFreeNotification(this);
  }
  curParentItem_ = source;
  if (source) {
    source->RegisterNotification(MakeMethod<&TBarView::ItemNotification>(this));
    source->FreeNotification(this);
  }
  RecreateAllViewers();
  // Actions are not initiated for a source that is being designed. The walk uses a copy of the
  // list, so its iterators do not depend on viewers_ staying unchanged while an action's update
  // runs.
  if (source && !source->ComponentState().Contains(TComponentStateE::csDesigning))
    for (TBarItemViewer* v : std::vector<TBarItemViewer*>(viewers_)) v->Item()->InitiateAction();
}

void TBarView::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  // An item being freed has finished its own part: it is only forgotten.
  const bool sourceGone = AComponent == curParentItem_;
  // Cleared before ReadSubitemSource runs, so that it does not unregister from an item already
  // being freed. When parent item and source are the same, ReadSubitemSource then compares null
  // with null and returns, and the rebuild is left to the sourceGone test below. When they differ,
  // ReadSubitemSource detaches from the surviving source and rebuilds.
  if (sourceGone) curParentItem_ = nullptr;
  if (AComponent == parentItem_) {
    parentItem_ = nullptr;
    ReadSubitemSource();
    if (parentView_) parentView_->CancelChildPopups();
  }
  if (sourceGone) RecreateAllViewers();
  // The window is already on its way out here, so it is forgotten and not deleted a second time.
  if (AComponent == OpenViewerWindow) {
    OpenViewerWindow = nullptr;
    OpenViewerView = nullptr;
    OpenViewer = nullptr;
  }
  if (AComponent == ChevronParentView) ChevronParentView = nullptr;
  if (AComponent == parentView_) parentView_ = nullptr;
}

void TBarView::ParentItemNotification(TBarCustomItem*, bool Relayed, TBarItemChangeCode Code, int,
                                      TBarCustomItem*) {
  // A relayed relink comes from an item further down and leaves this view's source as it was;
  // ItemNotification rebuilds the viewers for that case.
  if (Code == chRelinked && !Relayed) ReadSubitemSource();
}

void TBarView::SetUsePriorityList(bool Value) {
  if (Value == usePriorityList_) return;
  usePriorityList_ = Value;
  RecreateAllViewers();
}

void TBarView::SetOrientation(TBarViewOrientation Value) {
  if (Value == orientation_) return;
  orientation_ = Value;
  InvalidatePositions();
}

// ---------------------------------------------------------------------------
// The viewer list

int TBarView::IndexOf(TBarItemViewer* Viewer) const {
  auto it = std::find(viewers_.begin(), viewers_.end(), Viewer);
  return it == viewers_.end() ? -1 : static_cast<int>(it - viewers_.begin());
}

TBarItemViewer* TBarView::Find(TBarCustomItem* Item) const {
  // An item can have several viewers, for instance inside two embedded groups; the first in list
  // order is returned. A missing item throws, so callers need no null check.
  for (TBarItemViewer* v : viewers_)
    if (v->Item() == Item) return v;
  throw EBarItemError("An item viewer associated the specified item could not be found");
}

TBarItemViewer* TBarView::ViewerFromPoint(TPoint P) {
  // BoundsRect and Show come from the layout, so an outdated layout is redone before the hit test.
  ValidatePositions();
  for (TBarItemViewer* v : viewers_)
    if (v->Show && PtInRect(v->BoundsRect, P)) return v;
  return nullptr;
}

// Inserts the viewer of Item and, for an embedded group, those of its contents right behind it,
// and returns how many were added. A group of three plain items inserted at 5 takes slots 5 to 8
// and returns 4; callers use the count to find the next free slot.
int TBarView::InsertItemViewers(int Index, TBarCustomItem* Item, int GroupLevel, bool AddToPriorityList,
                                bool HighestPriority) {
  if (GroupLevel > kMaxGroupLevel) return 0;
  TBarItemViewer* v = Item->GetViewerClass()->Create(this, Item, GroupLevel);
  viewers_.insert(viewers_.begin() + Index, v);
  int count = 1;
  if (AddToPriorityList && usePriorityList_) {
    // The front of priority_ is the highest priority. As each viewer goes to the front in turn, a
    // group G holding A and B ends up as B, A, G.
    if (HighestPriority)
      priority_.insert(priority_.begin(), v);
    else
      priority_.push_back(v);
  }
  // While customizing, a group stays a single viewer and its contents are not expanded.
  if (!customizing_ && Item->ItemStyle().Contains(isEmbeddedGroup)) {
    TBarCustomItem* source = Item->SubitemSource();
    for (int i = 0; i < source->Count(); ++i)
      count += InsertItemViewers(Index + count, source->GetItem(i), GroupLevel + 1, AddToPriorityList,
                                 HighestPriority);
  }
  return count;
}

// Rebuilds the list as leading item, the source's items, trailing group, chevron. The popups and
// the selection go first because they refer to viewers about to be deleted. The layout is left
// invalid for a later validation.
void TBarView::RecreateAllViewers() {
  CloseChildPopups();
  SetSelected(nullptr);
  InvalidatePositions();
  priority_.clear();
  std::vector<TBarItemViewer*> old;
  // The list is emptied before the deletions, so code reached from a viewer's destructor does not
  // find half-deleted entries in viewers_.
  old.swap(viewers_);
  for (TBarItemViewer* v : old) delete v;
  // The two counts fence off the source's own items in the middle of the list; ItemNotification
  // relies on them to place insertions, and GivePriority to translate indexes between views.
  leadingCount_ = trailingCount_ = 0;
  if (TBarCustomItem* leading = GetLeadingItem())
    leadingCount_ = InsertItemViewers(ViewerCount(), leading, 0, false, false);
  if (curParentItem_)
    for (int i = 0; i < curParentItem_->Count(); ++i)
      InsertItemViewers(ViewerCount(), curParentItem_->GetItem(i), 0, true, false);
  if (TBarCustomItem* trailing = GetTrailingItemGroup())
    for (int i = 0; i < trailing->Count(); ++i)
      trailingCount_ += InsertItemViewers(ViewerCount(), trailing->GetItem(i), 0, false, false);
  // The chevron counts as trailing, so new items land in front of it.
  if (TBarCustomItem* chevron = GetChevronItem())
    trailingCount_ += InsertItemViewers(ViewerCount(), chevron, 0, false, false);
}

// Detaches the viewer from the popup, the selection, the list and the priorities before deleting
// it. The leading and trailing counts stay as they are, so Index has to name a viewer between
// those two ranges.
void TBarView::RemoveViewerAt(int Index) {
  TBarItemViewer* v = viewers_[static_cast<size_t>(Index)];
  if (v == OpenViewer) CloseChildPopups();
  if (v == selected_) SetSelected(nullptr);
  viewers_.erase(viewers_.begin() + Index);
  priority_.erase(std::remove(priority_.begin(), priority_.end(), v), priority_.end());
  delete v;
}

// Handles an insertion into an item nested below the source. One call fills at most one expansion
// of the group, so a group shown twice needs two notifications to show the item in both places.
void TBarView::InsertRelayed(TBarCustomItem* Sender, int Index, TBarCustomItem* Item) {
  // Items still being loaded go to the end of the priorities, which keeps them in the order they
  // are read.
  const bool highest = !Item->ComponentState().Contains(TComponentStateE::csLoading) && NewViewersGetHighestPriority;
  // Each expansion of a group whose source is Sender: the first one that
  // does not yet show the item gets it.
  for (int g = 0; g < ViewerCount(); ++g) {
    TBarItemViewer* group = viewers_[static_cast<size_t>(g)];
    if (!group->Item()->ItemStyle().Contains(isEmbeddedGroup) || group->Item()->SubitemSource() != Sender) continue;
    const int level = group->GroupLevel() + 1;
    int end = g + 1;
    bool has = false;
    // Finds the end of the group's block, where the level falls back below that of its children.
    // With levels 0, 0, 1, 2, 1, 0 and the group at slot 1, level is 1 and the block ends at slot
    // 5.
    while (end < ViewerCount() && viewers_[static_cast<size_t>(end)]->GroupLevel() >= level) {
      TBarItemViewer* v = viewers_[static_cast<size_t>(end)];
      if (v->GroupLevel() == level && v->Item() == Item) has = true;
      ++end;
    }
    if (has) continue;
    int at = end;
    // The viewer goes in front of the item's next sibling in this block, or at the block's end
    // when there is no such sibling or it has no viewer here.
    if (Index + 1 < Sender->Count()) {
      TBarCustomItem* next = Sender->GetItem(Index + 1);
      for (int i = g + 1; i < end; ++i)
        if (viewers_[static_cast<size_t>(i)]->GroupLevel() == level && viewers_[static_cast<size_t>(i)]->Item() == next) {
          at = i;
          break;
        }
    }
    // Matches InsertItemViewers, which expands no groups while customizing and stops at the same
    // depth.
    if (customizing_ || level > kMaxGroupLevel) return;
    InsertItemViewers(at, Item, level, true, highest);
    return;
  }
}

// Swaps in new viewers at the same slot, level and priority, so indexes and the leading and
// trailing counts stay valid. The selection is cleared and does not pass to the new viewer.
void TBarView::RecreateItemViewers(TBarCustomItem* Item) {
  for (int i = 0; i < ViewerCount(); ++i) {
    TBarItemViewer* old = viewers_[static_cast<size_t>(i)];
    if (old->Item() != Item) continue;
    if (old == OpenViewer) CloseChildPopups();
    const bool wasSelected = old == selected_;
    if (wasSelected) SetSelected(nullptr);
    TBarItemViewer* v = Item->GetViewerClass()->Create(this, Item, old->GroupLevel());
    viewers_[static_cast<size_t>(i)] = v;
    std::replace(priority_.begin(), priority_.end(), old, v);
    // Deleted last, because the new viewer takes its level from the old one and std::replace
    // searches for the old pointer.
    delete old;
  }
}

// Keeps the viewers in step with the source and the items below it. Relayed tells that the change
// happened deeper than the source's own list.
void TBarView::ItemNotification(TBarCustomItem* Sender, bool Relayed, TBarItemChangeCode Code, int Index,
                                TBarCustomItem* Item) {
  switch (Code) {
    case chInserted: {
      InvalidatePositions();
      if (Relayed) {
        InsertRelayed(Sender, Index, Item);
        break;
      }
      const bool highest =
          !Item->ComponentState().Contains(TComponentStateE::csLoading) && NewViewersGetHighestPriority;
      // Without a next sibling to go by, the item goes behind the source's last item and in front
      // of the trailing ones.
      int at = ViewerCount() - trailingCount_;
      // The next sibling's viewer marks the place. With viewers L, A, C, chevron, one of them
      // leading, inserting B at Index 1 makes C the next sibling, so B goes into slot 2. The
      // search takes level 0 viewers, since the same item may also appear inside a group.
      if (Index + 1 < Sender->Count()) {
        TBarCustomItem* next = Sender->GetItem(Index + 1);
        for (int i = leadingCount_; i < ViewerCount() - trailingCount_; ++i)
          if (viewers_[static_cast<size_t>(i)]->GroupLevel() == 0 && viewers_[static_cast<size_t>(i)]->Item() == next) {
            at = i;
            break;
          }
      }
      InsertItemViewers(at, Item, 0, true, highest);
      break;
    }
    case chDeleting: {
      InvalidatePositions();
      for (int i = 0; i < ViewerCount(); ++i) {
        TBarItemViewer* v = viewers_[static_cast<size_t>(i)];
        if (v->Item() != Item) continue;
        // Only a viewer shown for the sender's list: at level 0 for the
        // view's own source, inside a group of the sender otherwise.
        const int level = v->GroupLevel();
        while (i + 1 < ViewerCount() && viewers_[static_cast<size_t>(i + 1)]->GroupLevel() > level) RemoveViewerAt(i + 1);
        RemoveViewerAt(i);
        // The removal moved the following viewer into slot i, so i steps back to examine that one
        // too.
        --i;
      }
      break;
    }
    case chRelinked:
      // A relink of the parent item itself arrives unrelayed and is handled by
      // ParentItemNotification; here a nested link has changed what a group expands to.
      if (Relayed) RecreateAllViewers();
      break;
    case chBeginUpdate:
      // The item's update bracket feeds the view's own counter, so a batch of item changes leads
      // to one layout at the end.
      BeginUpdate();
      break;
    case chEndUpdate:
      EndUpdate();
      break;
    case chInvalidate:
      for (TBarItemViewer* v : viewers_)
        if (v->Item() == Item) InvalidateViewer(v);
      break;
    case chInvalidateAndResize:
      InvalidatePositions();
      break;
    case chRecreateViewers:
      InvalidatePositions();
      RecreateItemViewers(Item);
      break;
    case chNameChanged:
      // A name has no effect on the layout, so this returns past the validation below.
      return;
    case chSubMenuImagesChanged:
      InvalidatePositions();
      // Each open popup keeps its own layout, so the whole chain of open views is marked along
      // with this one.
      for (TBarView* v = OpenViewerView; v; v = v->OpenViewerView) v->InvalidatePositions();
      break;
  }
  TryValidatePositions();
}

// ---------------------------------------------------------------------------
// Positions

void TBarView::BeginUpdate() { ++updateCounter_; }

void TBarView::EndUpdate() {
  // Brackets nest: after two BeginUpdate calls the second EndUpdate triggers the layout. An
  // unmatched EndUpdate leaves the counter at 0.
  if (updateCounter_ > 0 && --updateCounter_ == 0) TryValidatePositions();
}

// Marks the layout as outdated and asks for a repaint, without laying out anything. The viewers
// keep their old rectangles until ValidatePositions runs.
void TBarView::InvalidatePositions() {
  validatedPositions_ = false;
  if (window_ && window_->HandleAllocated()) InvalidateRect(window_->Handle(), nullptr, true);
}

void TBarView::ValidatePositions() {
  if (!validatedPositions_) UpdatePositions();
}

// Skips the layout inside an update bracket or while the source or its owner is loading, so
// half-read items are not measured. The layout stays marked as outdated for a later call.
void TBarView::TryValidatePositions() {
  if (updateCounter_ != 0) return;
  if (curParentItem_) {
    if (curParentItem_->ComponentState().Contains(TComponentStateE::csLoading)) return;
    if (TComponent* owner = curParentItem_->Owner())
      if (owner->ComponentState().Contains(TComponentStateE::csLoading)) return;
  }
  ValidatePositions();
}

TPoint TBarView::UpdatePositions() {
  TPoint size{0, 0};
  DoUpdatePositions(size);
  return size;
}

TPoint TBarView::MeasurePositions() {
  TPoint size{0, 0};
  // Calls RunLayout directly, not through the virtual DoUpdatePositions that a derived view can
  // override.
  RunLayout(false, size);
  return size;
}

void TBarView::InvalidateViewer(TBarItemViewer* Viewer) {
  // With an outdated layout BoundsRect cannot be relied on, and InvalidatePositions has already
  // asked for a repaint of the whole window.
  if (!validatedPositions_ || !window_ || !window_->HandleAllocated()) return;
  if (!Viewer->Show || IsRectEmpty(Viewer->BoundsRect) || dynamic_cast<TBarControlItem*>(Viewer->Item())) return;
  Viewer->OffscreenPaint = true;
  // The background is not erased, so the old pixels stay until the viewer is painted over them,
  // which avoids flicker.
  InvalidateRect(window_->Handle(), &Viewer->BoundsRect, false);
}

void TBarView::AutoSize(int, int) {}

void TBarView::GetMargins(TBarViewOrientation AOrientation, TRect& Margins) {
  // Of the orientations, floating alone gets margins: 4 pixels left and right, 2 above and 1
  // below.
  Margins = AOrientation == bvoFloating ? Rect(4, 2, 4, 1) : Rect(0, 0, 0, 0);
}

TFont* TBarView::GetFont() {
  if (TFont* f = BarMenuFont()) return f;
  return window_ ? window_->Font() : nullptr;
}

// Sizes the window around the layout. With a frame of 3 pixels a side, a layout of 100 by 60 gives
// a window of 106 by 66; a popup window supplies its own frame size in place of the 3.
void TBarPopupView::AutoSize(int Width, int Height) {
  // The popup window's frame on each side.
  TWinControl* w = Window();
  if (!w) return;
  TSize nc{3, 3};
  if (auto* popup = dynamic_cast<TBarPopupWindow*>(w)) nc = popup->GetNCSize();
  w->SetBounds(w->Left(), w->Top(), Width + 2 * nc.cx, Height + 2 * nc.cy);
}

TFont* TBarPopupView::GetFont() { return Window() ? Window()->Font() : TBarView::GetFont(); }

void TBarView::GetOffEdgeControlList(std::vector<TWinControl*>& List) {
  for (TBarItemViewer* v : viewers_)
    if (v->OffEdge)
      if (auto* c = dynamic_cast<TBarControlItem*>(v->Item()))
        if (auto* w = dynamic_cast<TWinControl*>(c->Control())) List.push_back(w);
}

// ---------------------------------------------------------------------------
// The chain of views and done actions

TBarView* TBarView::GetRootView() {
  TBarView* v = this;
  while (v->parentView_) v = v->parentView_;
  return v;
}

TBarView* TBarView::GetParentToolbarView() {
  for (TBarView* v = this; v; v = v->parentView_)
    if (v->isToolbar_) return v;
  return nullptr;
}

// The done action is kept on the root view, so a request made in a deep sub-menu is seen by all
// views of the chain.
bool TBarView::IsModalEnding() { return GetRootView()->doneAction_.Kind != TBarDoneActionKind::daNone; }

void TBarView::EndModal() {
  TBarView* root = GetRootView();
  // A plain end does not replace a pending click, help or system menu request, whereas those
  // requests replace whatever is pending.
  if (root->doneAction_.Kind == TBarDoneActionKind::daNone) root->doneAction_.Kind = TBarDoneActionKind::daEnd;
}

void TBarView::EndModalWithClick(TBarCustomItem* Item, bool FromPopup) {
  TBarDoneAction& a = GetRootView()->doneAction_;
  // Starts from a blank action so that fields of an earlier request, such as a help context, do
  // not remain.
  a = TBarDoneAction{};
  a.Kind = TBarDoneActionKind::daClick;
  a.ClickItem = Item;
  a.ClickFromPopup = FromPopup;
}

void TBarView::EndModalWithSystemMenu(HWND Wnd, char Key) {
  TBarDoneAction& a = GetRootView()->doneAction_;
  a = TBarDoneAction{};
  a.Kind = TBarDoneActionKind::daSysMenu;
  a.Wnd = Wnd;
  a.Key = Key;
}

void TBarView::EndModalWithHelp(int HelpContext) {
  TBarDoneAction& a = GetRootView()->doneAction_;
  a = TBarDoneAction{};
  a.Kind = TBarDoneActionKind::daHelp;
  a.HelpContext = HelpContext;
}

// ---------------------------------------------------------------------------
// Timers

bool TBarView::IsPopupWindow() const { return isPopup_ && window_ && window_->HandleAllocated(); }

bool TBarView::TimerRunning(TBarViewTimerID ID) const {
  // activeTimers_ holds one bit per timer ID, so several timers can run side by side.
  return (activeTimers_ & (1u << static_cast<unsigned>(ID))) != 0;
}

void TBarView::StartTimer(TBarViewTimerID ID, UINT Interval) {
  // Timers belong to popup windows; on a toolbar view this does nothing, and TimerRunning stays
  // false.
  if (!IsPopupWindow()) return;
  SetTimer(window_->Handle(), kBarViewTimerBase + static_cast<UINT_PTR>(ID), Interval);
  activeTimers_ |= 1u << static_cast<unsigned>(ID);
}

void TBarView::StopTimer(TBarViewTimerID ID) {
  if (!TimerRunning(ID)) return;
  // The bit is cleared even when the window handle is gone, since Windows drops a window's timers
  // along with the window.
  activeTimers_ &= ~(1u << static_cast<unsigned>(ID));
  if (window_ && window_->HandleAllocated())
    KillTimer(window_->Handle(), kBarViewTimerBase + static_cast<UINT_PTR>(ID));
}

void TBarView::StopAllTimers() {
  for (TBarViewTimerID id : {tiOpen, tiClose, tiScrollUp, tiScrollDown}) StopTimer(id);
}

void TBarView::TimerAction(TBarViewTimerID ID) {
  switch (ID) {
    case tiOpen:
      // Windows timers repeat, so the open and close timers are stopped on their first tick to act
      // once.
      StopTimer(tiOpen);
      if (selected_ != OpenViewer) CloseChildPopups();
      OpenChildPopup(false);
      break;
    case tiClose:
      StopTimer(tiClose);
      CloseChildPopups();
      break;
    case tiScrollUp:
      // The scroll timers keep ticking until there is nothing more to scroll to on that side and
      // the arrow disappears.
      if (!ShowUpArrow) StopTimer(tiScrollUp);
      else Scroll(false);
      break;
    case tiScrollDown:
      if (!ShowDownArrow) StopTimer(tiScrollDown);
      else Scroll(true);
      break;
  }
}

// ---------------------------------------------------------------------------
// Popups and executing

bool TBarView::OpenChildPopup(bool SelectFirstItem) {
  // A pending timer must not close or reopen what this call decides, so both are stopped first.
  StopTimer(tiClose);
  StopTimer(tiOpen);
  // If the selected item's popup is already open it is kept, and SelectFirstItem has no effect.
  if (selected_ != OpenViewer) {
    CloseChildPopups();
    if (selected_ && selected_->Item()->Enabled() && selected_->Item()->ItemStyle().Contains(isSubmenu))
      selected_->Item()->CreatePopup(this, selected_, bpaLeft, TPoint{0, 0}, customizing_, SelectFirstItem,
                                      !isToolbar_);
  }
  // Tells whether a popup is open now, not whether this call opened it, so a disabled item or one
  // without a sub-menu gives false.
  return OpenViewerWindow != nullptr;
}

void TBarView::CloseChildPopups() {
  // The deepest popup closes first.
  if (OpenViewerView) OpenViewerView->CloseChildPopups();
  StopTimer(tiClose);
  TWinControl* window = OpenViewerWindow;
  TBarItemViewer* opened = OpenViewer;
  // The fields are cleared before the deletion because destroying the window can call back into
  // this view, which must then find no open popup.
  OpenViewerWindow = nullptr;
  OpenViewerView = nullptr;
  OpenViewer = nullptr;
  delete window;
  // The viewer may have been removed during the deletion, so it is looked up in the list before it
  // is touched.
  if (opened && IndexOf(opened) >= 0) opened->Invalidate();
}

void TBarView::CancelChildPopups() {
  // Leaves the mode in which moving along the toolbar opens menus; otherwise SetSelected would
  // open the next one straight away.
  if (isToolbar_) State -= vsDropDownMenus;
  CloseChildPopups();
}

void TBarView::ExecuteSelected(bool AGivePriority) {
  if (!selected_ || !selected_->Item()->Enabled()) {
    EndModal();
    return;
  }
  const TBarItemStyle style = selected_->Item()->ItemStyle();
  // A split button has an action of its own, so it is executed and not opened; an item with a
  // sub-menu opens it and stays in the modal loop.
  if (!style.Contains(isSplitButton) && OpenChildPopup(true)) return;
  if (!style.Contains(isSelectable)) {
    EndModal();
    return;
  }
  selected_->Execute(AGivePriority);
}

void TBarView::GivePriority(TBarItemViewer* Viewer) {
  if (ChevronParentView) {
    // A chevron popup shows the same source as its toolbar, so the viewer is matched by its
    // position behind the leading items. With one leading viewer in the popup and none in the
    // toolbar, index 4 becomes 4 - 1 + 0 = 3.
    const int i = IndexOf(Viewer) - leadingCount_ + ChevronParentView->leadingCount_;
    if (i >= 0 && i < ChevronParentView->ViewerCount()) ChevronParentView->GivePriority(ChevronParentView->Viewers(i));
    return;
  }
  auto it = std::find(priority_.begin(), priority_.end(), Viewer);
  if (it != priority_.end()) {
    priority_.erase(it);
    priority_.insert(priority_.begin(), Viewer);
    // A viewer already in view needs no new layout; one past the edge, or an outdated layout,
    // does.
    if (Viewer->OffEdge || !validatedPositions_) UpdatePositions();
  }
  // Using an item in a sub-menu also raises the item that opened it, and so on up to the toolbar.
  if (parentView_ && parentView_->OpenViewer) parentView_->GivePriority(parentView_->OpenViewer);
}

// ---------------------------------------------------------------------------
// Selection

TBarItemViewer* TBarView::NextSelectable(TBarItemViewer* Current, bool GoForward) {
  const int n = ViewerCount();
  if (n == 0) return nullptr;
  // Starting just outside the list makes the first step land on an end: with four viewers, -1 goes
  // forward to 0, and 4 goes back to 3.
  int i = Current ? IndexOf(Current) : (GoForward ? -1 : n);
  for (int step = 0; step < n; ++step) {
    i = GoForward ? (i + 1) % n : (i - 1 + n) % n;
    if (i < 0) i += n;
    TBarItemViewer* v = viewers_[static_cast<size_t>(i)];
    // Clipped viewers count too, so the keyboard can reach items scrolled out of a tall popup.
    if ((v->Show || v->Clipped) && v->Item()->Visible() && v->Item()->ItemStyle().Contains(isSelectable)) return v;
    if (Current && v == Current) break;
  }
  return nullptr;
}

TBarItemViewer* TBarView::FirstSelectable() {
  TBarItemViewer* first = NextSelectable(nullptr, true);
  TBarItemViewer* v = first;
  while (v && v->Item()->ItemStyle().Contains(isDontSelectFirst)) {
    v = NextSelectable(v, true);
    // If all selectable items ask not to be first, the walk wraps round to the first one and that
    // is returned after all.
    if (v == first) break;
  }
  return v;
}

void TBarView::SelectNext(bool GoForward) {
  if (TBarItemViewer* v = NextSelectable(selected_, GoForward)) {
    SetSelected(v);
    ScrollSelectedIntoView();
  }
}

void TBarView::SetSelected(TBarItemViewer* Value, bool ViaMouse) {
  TBarItemViewer* old = selected_;
  const bool changed = Value != old;
  if (changed) {
    // The mouse may have crossed other items of the parent on its way into this popup. The
    // parent's selection returns to the item that opened the popup, and timers that would close it
    // are stopped.
    if (isPopup_ && parentView_ && parentView_->OpenViewer && parentView_->OpenViewer != parentView_->selected_) {
      parentView_->SetSelected(parentView_->OpenViewer);
      parentView_->StopTimer(tiClose);
      parentView_->StopTimer(tiOpen);
    }
    if (State.Contains(vsModal)) {
      // On a toolbar or by keyboard the old popup closes at once. With the mouse in a popup it
      // stays for the menu delay, which gives the pointer time to reach the open sub-menu.
      if (isToolbar_ || !ViaMouse) {
        StopTimer(tiClose);
        if (Value != OpenViewer) CloseChildPopups();
      } else if (isPopup_ && OpenViewerWindow && !TimerRunning(tiClose)) {
        StartTimer(tiClose, static_cast<UINT>(GetMenuShowDelay()));
      }
    }
    if (Captured) {
      Captured = false;
      if (old) old->Invalidate();
    }
    // Leaving runs while the old viewer is still the selected one; Entering follows once selected_
    // has changed.
    if (old) old->Leaving();
    selected_ = Value;
    SelectedViaMouse = ViaMouse;
  }
  // Worked out even when the selection stays the same, because a captured button must change its
  // look as the pointer leaves it and comes back.
  const bool wasOver = MouseOverSelected;
  MouseOverSelected = false;
  if (Value && window_ && window_->HandleAllocated()) {
    const TPoint screen = GetMessagePos();
    if (FindControl(WindowFromPoint(screen)) == window_) {
      TPoint p = screen;
      ::ScreenToClient(window_->Handle(), &p);
      MouseOverSelected = PtInRect(Value->BoundsRect, p) &&
                          (!Captured || Value->IsPtInButtonPart(p.X - Value->BoundsRect.Left, p.Y - Value->BoundsRect.Top));
    }
  }
  if (changed) {
    if (old && old->Item()->ItemStyle().Contains(isRedrawOnSelChange)) old->Invalidate();
    if (Value && Value->Item()->ItemStyle().Contains(isRedrawOnSelChange)) Value->Invalidate();
    if (Value) Value->Entering(old);
    if (Value) NotifyViewerFocus(Value);
    if (State.Contains(vsModal) && isPopup_) {
      // A new selection restarts the delay, so a sub-menu opens once the mouse has stayed on its
      // item and not for items merely passed over.
      StopTimer(tiOpen);
      if (ViaMouse && Value && Value->Item()->ItemStyle().Contains(isSubmenu))
        StartTimer(tiOpen, static_cast<UINT>(GetMenuShowDelay()));
    }
    if (State.Contains(vsModal) && isToolbar_) {
      if (ViaMouse && parentView_) State += vsDropDownMenus;
      // Once menus are dropped down, moving the selection opens the next menu. The keyboard passes
      // over items marked isNoAutoOpen, and a menu it opens gets its first item selected.
      if (State.Contains(vsDropDownMenus) && Value &&
          !(!ViaMouse && Value->Item()->ItemStyle().Contains(isNoAutoOpen)))
        OpenChildPopup(!ViaMouse);
    }
  } else if (wasOver != MouseOverSelected && Value && Captured &&
             Value->Item()->ItemStyle().Contains(isRedrawOnMouseOverChange)) {
    Value->Invalidate();
  }
}

// Selects what lies under the mouse, given in screen coordinates; a null P means the mouse is over
// no part of the view.
void TBarView::UpdateSelection(const TPoint* P, bool AllowNewSelection) {
  ValidatePositions();
  // In the modal loop the selection outlasts the mouse moving off the items; outside it, the
  // selection is dropped.
  TBarItemViewer* candidate = State.Contains(vsModal) ? selected_ : nullptr;
  const bool wasInside = State.Contains(vsMouseInWindow);
  bool over = false;
  TPoint client{0, 0};
  if (P && window_ && window_->HandleAllocated() && FindControl(WindowFromPoint(*P)) == window_) {
    over = true;
    client = *P;
    ::ScreenToClient(window_->Handle(), &client);
  }
  if (over) {
    // An empty spot or a separator that is not hit clears a popup's selection, while a modal
    // toolbar keeps its own.
    if (isPopup_) candidate = nullptr;
    State += vsMouseInWindow;
    if (AllowNewSelection || selected_)
      if (TBarItemViewer* v = ViewerFromPoint(client)) candidate = v;
  } else {
    State -= vsMouseInWindow;
  }
  // A captured viewer keeps the selection wherever the mouse goes, so a pressed button can be
  // released elsewhere.
  if (Captured) candidate = selected_;
  // When the mouse has just left a popup with the left button up, the selection goes too, unless
  // it is the item whose sub-menu is open.
  if (isPopup_ && !over && wasInside && !(GetKeyState(VK_LBUTTON) & 0x8000) && candidate &&
      !(candidate->Item()->ItemStyle().Contains(isSubmenu) && OpenViewer == candidate && OpenViewerWindow))
    candidate = nullptr;
  SetSelected(candidate, true);
  // The scroll arrows of a tall popup.
  if (over && ShowUpArrow && client.Y < kPopupScrollArrowSize) {
    StopTimer(tiScrollDown);
    // Starting a running timer again would restart its 100 ms wait, and steady mouse movement
    // would then hold the scrolling back.
    if (!TimerRunning(tiScrollUp)) StartTimer(tiScrollUp, 100);
  } else if (over && ShowDownArrow && window_ && client.Y >= window_->ClientHeight() - kPopupScrollArrowSize) {
    StopTimer(tiScrollUp);
    if (!TimerRunning(tiScrollDown)) StartTimer(tiScrollDown, 100);
  } else {
    StopTimer(tiScrollUp);
    StopTimer(tiScrollDown);
  }
}

// Scrolls just far enough to bring the nearest hidden item clear of the arrow strip. With a
// MaxHeight of 200 and a strip of 10, the limit is 190, and an item ending at 205 moves the offset
// by 15.
void TBarView::Scroll(bool Down) {
  ValidatePositions();
  const int limit = MaxHeight - kPopupScrollArrowSize;
  int delta = 0;
  if (Down) {
    for (TBarItemViewer* v : viewers_)
      if (v->Clipped && !v->Item()->ItemStyle().Contains(isSeparator) && v->BoundsRect.Bottom > limit) {
        delta = v->BoundsRect.Bottom - limit;
        break;
      }
  } else {
    // Walking backwards finds the hidden item closest to the visible part first; its delta is
    // negative, which lowers the offset.
    for (auto it = viewers_.rbegin(); it != viewers_.rend(); ++it) {
      TBarItemViewer* v = *it;
      if (v->Clipped && !v->Item()->ItemStyle().Contains(isSeparator) && v->BoundsRect.Top < kPopupScrollArrowSize) {
        delta = v->BoundsRect.Top - kPopupScrollArrowSize;
        break;
      }
    }
  }
  // An unchanged offset is how ScrollSelectedIntoView learns that there is nothing left to scroll.
  if (delta == 0) return;
  ScrollOffset += delta;
  UpdatePositions();
}

void TBarView::ScrollSelectedIntoView() {
  ValidatePositions();
  while (selected_ && selected_->Clipped) {
    const int before = ScrollOffset;
    // A clipped item whose top is at or below the upper strip is cut off at the bottom, so the
    // view scrolls down; otherwise it scrolls up.
    Scroll(selected_->BoundsRect.Top >= kPopupScrollArrowSize);
    if (ScrollOffset == before) break;
  }
}

// ---------------------------------------------------------------------------
// Accelerators and keys

TBarItemViewer* TBarView::NextAccel(char16_t Key, bool& IsOnlyItemWithAccel) {
  auto upper = [](char16_t c) { return AnsiToWide(AnsiUpperCase(WideToAnsi(WideString(1, c))))[0]; };
  const char16_t key = upper(Key);
  // Matches either the marked accelerator or, for captions without one, the first letter. Hidden
  // items and items whose caption is not shown do not match.
  auto matches = [&](TBarItemViewer* v, bool firstLetter) {
    if (!(v->Show || v->Clipped) || !v->Item()->ItemStyle().Contains(isSelectable) || !v->Item()->Visible() ||
        !v->CaptionShown())
      return false;
    const WideString caption = v->GetCaptionText();
    if (caption.empty()) return false;
    const char16_t accel = FindAccelCharW(caption);
    if (!firstLetter) return accel != 0 && upper(accel) == key;
    return accel == 0 && caption[0] != u' ' && upper(caption[0]) == key;
  };
  // Tries enabled items with the accelerator, then disabled ones, then first letters in the same
  // order. Each round starts behind the given viewer and wraps, reaching that viewer last, so
  // repeated presses cycle through the matches.
  auto search = [&](TBarItemViewer* from) -> TBarItemViewer* {
    const int n = ViewerCount();
    const int start = from ? IndexOf(from) : -1;
    for (bool firstLetter : {false, true})
      for (bool enabled : {true, false})
        for (int step = 1; step <= n; ++step) {
          TBarItemViewer* v = viewers_[static_cast<size_t>(((start + step) % n + n) % n)];
          if (v->Item()->Enabled() == enabled && matches(v, firstLetter)) return v;
        }
    return nullptr;
  };
  // On an empty view IsOnlyItemWithAccel is left unwritten, so the caller has to set it
  // beforehand.
  if (ViewerCount() == 0) return nullptr;
  TBarItemViewer* found = search(selected_);
  // Searching on from the match comes back to it if no other item ranks as high. Two enabled items
  // with the same accelerator give false; an enabled and a disabled one give true.
  IsOnlyItemWithAccel = found && search(found) == found;
  return found;
}

void TBarView::UpdateAccelVisibility(bool AShow) {
  // Hiding takes effect when the view allows hidden accelerators and the system's keyboard cues
  // are off; otherwise they stay shown whatever AShow says.
  const bool show = AShow || !Style.Contains(vsUseHiddenAccels) || AreKeyboardCuesEnabled();
  if (show == State.Contains(vsShowAccels)) return;
  if (show)
    State += vsShowAccels;
  else
    State -= vsShowAccels;
  if (window_ && window_->Visible())
    for (TBarItemViewer* v : viewers_)
      if (FindAccelCharW(v->GetCaptionText()) != 0) v->Invalidate();
}

// Handles one key of the menu loop and sets Key to 0 when it has been used; other keys keep their
// value for the caller.
void TBarView::KeyDown(Word& Key, TShiftState Shift) {
  TBarView* toolbar = GetParentToolbarView();
  const bool horizontalToolbar = toolbar && toolbar->Orientation() != bvoVertical;
  switch (Key) {
    case VK_LEFT:
    case VK_RIGHT:
      // On a vertical toolbar the popups open sideways from the flow, so left and right open them
      // while up and down move the selection.
      if (toolbar == this && orientation_ == bvoVertical) {
        OpenChildPopup(true);
      } else if (Key == VK_LEFT) {
        if (toolbar && horizontalToolbar) {
          // On the toolbar or in a menu opened directly from it, left moves to the previous
          // top-level item. In a deeper sub-menu it closes that one level.
          if (toolbar == this || toolbar == parentView_)
            toolbar->SelectNext(false);
          else if (parentView_)
            parentView_->CloseChildPopups();
        } else if (parentView_) {
          parentView_->CancelChildPopups();
        }
      } else {
        // Right opens the selected sub-menu if there is one; otherwise it moves on to the next
        // item of the toolbar.
        const bool opened = isPopup_ && selected_ && selected_->Item()->ItemStyle().Contains(isSubmenu) &&
                            OpenChildPopup(true);
        if (!opened && toolbar && horizontalToolbar) toolbar->SelectNext(true);
      }
      break;
    case VK_UP:
    case VK_DOWN:
      if (toolbar == this && orientation_ != bvoVertical)
        OpenChildPopup(true);
      else
        SelectNext(Key == VK_DOWN);
      break;
    case VK_HOME:
    case VK_END: {
      TBarItemViewer* v = Key == VK_HOME ? NextSelectable(nullptr, true) : NextSelectable(nullptr, false);
      if (v) {
        SetSelected(v);
        ScrollSelectedIntoView();
      }
      break;
    }
    case VK_TAB:
      SelectNext(!Shift.Contains(TShiftStateE::ssShift));
      break;
    case VK_RETURN:
      ExecuteSelected(true);
      break;
    case VK_ESCAPE:
      // Escape closes one popup level at a time; on a view with nothing above it, it ends the
      // modal loop.
      if (isPopup_ && parentView_)
        parentView_->CancelChildPopups();
      else
        EndModal();
      break;
    case VK_MENU:
    case VK_F10:
      EndModal();
      break;
    case VK_F1: {
      // Help comes from the innermost selected item with a help context, searching outward through
      // the parent views; 0 counts as none. The key is used up even when none is found.
      for (TBarView* v = this; v; v = v->parentView_)
        if (v->selected_ && v->selected_->Item()->HelpContext() != 0) {
          EndModalWithHelp(v->selected_->Item()->HelpContext());
          break;
        }
      break;
    }
    default:
      return;
  }
  Key = 0;
}
