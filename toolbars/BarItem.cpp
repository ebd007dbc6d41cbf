/*
 * Holds the tree of toolbar and menu items with their properties, change notices, shortcuts,
 * action links and deferred clicks. A typical setter ignores an equal value, stores a new one and
 * has the parent's handlers told to repaint or resize; notices also climb out of embedded groups,
 * directly or through items linked to the same sub-items. Handlers may change the tree while it is
 * being walked, so many walks run over a copy of the list. Deferred clicks sit in numbered slots
 * per thread and run from the message loop, which is why an item cancels its own before it goes
 * away.
 */
#include "toolbars/BarItem.h"

#include <algorithm>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Help.h"
#include "platform/gui/KeyNames.h"
#include "platform/gui/MMSystem.h"
#include "platform/gui/SysInfo.h"
#include "toolbars/BarCommon.h"

namespace {

// Relays leave from depths 0 to 10, so handlers at depth 11 still run but pass nothing on. The
// limit also ends a relay that goes round in a circle of links.
constexpr int kMaxRelayDepth = 11;
// A search follows up to 25 links along one path and gives up on the 26th, which ends the descent
// when items link to each other in a circle.
constexpr int kMaxLinkDepth = 25;
// The options whose change alters an item's size.
constexpr TBarItemOptions::Mask kResizingOptions = 0x367;

[[noreturn]] void IndexError() { throw EBarItemError("Toolbar item index out of range"); }

// Takes out every occurrence of p and does nothing when there is none. The object pointed to is
// not freed.
template <typename T>
void EraseValue(std::vector<T*>& v, T* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// The per-thread queue of deferred clicks

namespace {

// A slot is free, waiting with an object, or cancelled. The posted message carries the slot's
// index, so a slot that is not free must keep its place until that message has arrived.
struct QueueSlot {
  TBarQueueClient* obj = nullptr;
  bool cancelled = false;  // its message is still to come and will be skipped
  bool Free() const { return !obj && !cancelled; }
};

struct ClickQueue {
  HWND wnd = nullptr;
  std::vector<QueueSlot> slots;
  int users = 0;  // items and viewers of this thread
};

// Each thread has its own queue and window, so a click has to be cancelled on the thread that
// queued it.
ClickQueue& Queue() {
  thread_local ClickQueue q;
  return q;
}

LRESULT QueueWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_BARQUEUEDCLICK) return DefWindowProc(hwnd, msg, w, l);
  ClickQueue& q = Queue();
  const auto index = static_cast<size_t>(l);
  if (l < 0 || index >= q.slots.size()) return 0;
  // The slot is copied and freed before the click runs, because the click may queue another one,
  // which can reuse or reallocate the slots, or may delete the object.
  QueueSlot slot = q.slots[index];
  // Just the free slots at the end are dropped, as the others' indexes are still in posted
  // messages. With slots A, B, C and the message for A handled, the size stays 3 and the next
  // click takes index 0.
  q.slots[index] = QueueSlot{};
  while (!q.slots.empty() && q.slots.back().Free()) q.slots.pop_back();
  // A cancelled slot has no object, so its message ends here with nothing called.
  if (slot.obj) slot.obj->QueuedClick(w);
  return 0;
}

HWND QueueWindowNeeded() {
  ClickQueue& q = Queue();
  if (q.wnd && IsWindow(q.wnd)) return q.wnd;
  // The class is registered once for the process, while the windows are made one per thread.
  static const bool registered = [] {
    WNDCLASS wc;
    wc.lpszClassName = "TBarItemQueueWindow";
    RegisterClass(wc);
    return true;
  }();
  (void)registered;
  q.wnd = CreateWindowWithProc(0, "TBarItemQueueWindow", "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE,
                               nullptr, nullptr, &QueueWindowProc);
  return q.wnd;
}

}  // namespace

void BarQueueAddRef() { ++Queue().users; }

// Pairs with BarQueueAddRef, which an item calls in its constructor. The last user on the thread
// takes the window and the slots along; the next queued click builds them anew.
void BarQueueRelease() {
  ClickQueue& q = Queue();
  if (--q.users > 0) return;
  q.users = 0;
  if (q.wnd) DestroyWindow(q.wnd);
  q.wnd = nullptr;
  q.slots.clear();
}

// Returns at once; the click runs when the message loop delivers the message, after the code now
// running has unwound. Flag reaches QueuedClick unchanged, and a null Obj is ignored.
void QueueClick(TBarQueueClient* Obj, WPARAM Flag) {
  if (!Obj) return;
  HWND wnd = QueueWindowNeeded();
  ClickQueue& q = Queue();
  auto it = std::find_if(q.slots.begin(), q.slots.end(), [](const QueueSlot& s) { return s.Free(); });
  if (it == q.slots.end()) it = q.slots.insert(q.slots.end(), QueueSlot{});
  it->obj = Obj;
  PostMessage(wnd, WM_BARQUEUEDCLICK, Flag, static_cast<LPARAM>(it - q.slots.begin()));
}

void CancelQueuedClicks(TBarQueueClient* Obj) {
  // The slot stays occupied although its object is gone. Were it freed here, a new click could
  // take the same index and be run early by the old message.
  for (QueueSlot& s : Queue().slots)
    if (s.obj == Obj) s = QueueSlot{nullptr, true};
}

HWND BarQueueWindow() { return Queue().wnd; }

// ---------------------------------------------------------------------------
// Done actions

void ExecuteDoneAction(const TBarDoneAction& Action) {
  switch (Action.Kind) {
    case TBarDoneActionKind::daClick:
      // The sound is for clicks from a popup. It plays without waiting, gives way to a sound
      // already playing and stays silent when the alias has none.
      if (Action.ClickFromPopup && NeedToPlaySound("MenuCommand"))
        PlaySound("MenuCommand", nullptr, SND_ALIAS | SND_ASYNC | SND_NODEFAULT | SND_NOSTOP);
      QueueClick(Action.ClickItem);
      break;
    case TBarDoneActionKind::daSysMenu:
      // The cast keeps a character above 127 positive: 0xE0 is sent as 224, not as -32 widened to
      // the parameter's size.
      SendMessage(Action.Wnd, WM_SYSCOMMAND, SC_KEYMENU, static_cast<unsigned char>(Action.Key));
      break;
    case TBarDoneActionKind::daHelp: {
      HWND active = GetActiveWindow();
      // A window with the context help style gets the topic as a popup; otherwise the help topic
      // is opened in the ordinary way.
      if (active && (static_cast<DWORD>(GetWindowLong(active, GWL_EXSTYLE)) & WS_EX_CONTEXTHELP))
        ApplicationHelpCommand(HELP_CONTEXTPOPUP, Action.HelpContext);
      else
        ApplicationHelpContext(Action.HelpContext);
      break;
    }
    case TBarDoneActionKind::daNone:
    case TBarDoneActionKind::daEnd:
      break;
  }
}

// ---------------------------------------------------------------------------
// Image change links: they remember the size of their list.

struct TBarCustomItem::ImageLink {
  TChangeLink link;
  // Zero until the first Remember, so a list with a real size then counts as different.
  int width = 0;
  int height = 0;
  // Stores the list's size; true when it differs from the one remembered.
  bool Remember(TCustomImageList* list) {
    const bool differs = list->Width() != width || list->Height() != height;
    width = list->Width();
    height = list->Height();
    return differs;
  }
};

// ---------------------------------------------------------------------------
// TBarCustomItem

TBarCustomItem::TBarCustomItem(TComponent* AOwner) : TComponent(AOwner) { BarQueueAddRef(); }

TBarCustomItem::~TBarCustomItem() {
  Destroying();
  // The order below matters. Queued clicks go first, so that no message reaches a freed item. The
  // sub-items go while handlers_ is still there, since their removal is announced through this
  // item, and the loop ends because their destructors shrink items_.
  CancelQueuedClicks(this);
  while (!items_.empty()) delete items_.back();  // each removes itself
  if (parent_) parent_->Remove(this);
  if (linkSubitems_) EraseValue(linkSubitems_->linkParents_, this);
  // Items that show this one's sub-items hear that their source is gone,
  // so that their views let go of it.
  for (TBarCustomItem* l : std::vector<TBarCustomItem*>(linkParents_))
    if (l->linkSubitems_ == this) l->SetLinkSubitems(nullptr);
  actionLink_.reset();
  imagesLink_.reset();  // the links let go of their lists
  subMenuImagesLink_.reset();
  handlers_.reset();
  BarQueueRelease();
}

// Limit is itself allowed: Count() for a place to insert at, Count() - 1 for an existing item.
// With an empty list the latter is -1 and every index fails.
void TBarCustomItem::CheckIndex(int Index, int Limit) const {
  if (Index < 0 || Index > Limit) IndexError();
}

TBarCustomItem* TBarCustomItem::GetItem(int Index) const {
  CheckIndex(Index, Count() - 1);
  return items_[static_cast<size_t>(Index)];
}

int TBarCustomItem::IndexOf(TBarCustomItem* Item) const {
  auto it = std::find(items_.begin(), items_.end(), Item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// The checks come before the first change, so a refused insertion leaves both trees as they were.
// An item that has a parent must be removed from it first.
void TBarCustomItem::Insert(int NewIndex, TBarCustomItem* Item) {
  if (Item->parent_) throw EBarItemError("Toolbar item already inserted");
  CheckIndex(NewIndex, Count());
  // Walks from this item to the root, so neither the item itself nor one of its ancestors can be
  // put below it.
  for (TBarCustomItem* p = this; p; p = p->parent_)
    if (p == Item) throw EBarItemError("Toolbar item cannot be its own sub-item");
  items_.insert(items_.begin() + NewIndex, Item);
  Item->parent_ = this;
  Notify(chBeginUpdate, -1, nullptr);
  // The guard fires after RecalcEffectiveOptions, so a resize notice caused by inherited options
  // still falls inside the update bracket. It also closes the bracket when a handler throws.
  ScopeGuard endUpdate([this] { Notify(chEndUpdate, -1, nullptr); });
  Notify(chInserted, NewIndex, Item);
  Item->RecalcEffectiveOptions();
}

void TBarCustomItem::Delete(int Index) {
  TBarCustomItem* item = GetItem(Index);
  // Handlers hear of the removal while the item still has its place and parent. The item is
  // detached, not freed.
  Notify(chDeleting, Index, item);
  item->parent_ = nullptr;
  // Erased by pointer and not by Index, which a handler may have made stale.
  EraseValue(items_, item);
}

void TBarCustomItem::Remove(TBarCustomItem* Item) {
  const int i = IndexOf(Item);
  if (i >= 0) Delete(i);
}

// NewIndex is the place in the finished list: in A, B, C, Move(0, 2) leaves B, C and inserts A at
// 2, giving B, C, A. Insert sends its own begin and end inside this pair, so handlers see the
// brackets nested.
void TBarCustomItem::Move(int CurIndex, int NewIndex) {
  if (CurIndex == NewIndex) return;
  TBarCustomItem* item = GetItem(CurIndex);
  CheckIndex(NewIndex, Count() - 1);
  Notify(chBeginUpdate, -1, nullptr);
  ScopeGuard endUpdate([this] { Notify(chEndUpdate, -1, nullptr); });
  Delete(CurIndex);
  Insert(NewIndex, item);
}

// ---------------------------------------------------------------------------
// Change notification

void TBarCustomItem::RegisterNotification(TBarItemChangeEvent Method) {
  if (!handlers_) handlers_ = std::make_shared<HandlerList>();
  // A method registered twice is kept once with a count of 2: it is called once per notice and
  // needs two unregistrations to go.
  for (HandlerRecord& r : *handlers_)
    if (r.method == Method) {
      ++r.count;
      return;
    }
  handlers_->push_back({Method, 1});
}

void TBarCustomItem::UnregisterNotification(TBarItemChangeEvent Method) {
  if (!handlers_) return;
  for (auto it = handlers_->begin(); it != handlers_->end(); ++it) {
    if (!(it->method == Method)) continue;
    if (--it->count == 0) handlers_->erase(it);
    break;
  }
  // A walk still running keeps its own reference to the list.
  if (handlers_->empty()) handlers_.reset();
}

void TBarCustomItem::Notify(TBarItemChangeCode Code, int Index, TBarCustomItem* Item) {
  RelayNotify(this, 0, Code, Index, Item);
}

void TBarCustomItem::RelayNotify(TBarCustomItem* Origin, int Depth, TBarItemChangeCode Code, int Index,
                                 TBarCustomItem* Item) {
  // Origin stays the item where the notice began. For a group G embedded in R, a notice from G
  // first reaches R's handlers with relayed true and then G's own with relayed false. Links bring
  // it likewise to the parents of embedded groups that show this item's sub-items.
  if (Depth < kMaxRelayDepth) {
    if (itemStyle_.Contains(isEmbeddedGroup) && parent_)
      parent_->RelayNotify(Origin, Depth + 1, Code, Index, Item);
    for (TBarCustomItem* l : std::vector<TBarCustomItem*>(linkParents_))
      if (l != parent_ && l->itemStyle_.Contains(isEmbeddedGroup) && l->parent_)
        l->parent_->RelayNotify(Origin, Depth + 1, Code, Index, Item);
  }
  // The parent's own handlers run after every relay above it.
  const std::shared_ptr<HandlerList> list = handlers_;
  if (!list) return;
  const bool relayed = Origin != this;
  size_t i = 0;
  while (i < list->size()) {
    // The method is copied because its record may be erased while it runs.
    const TBarItemChangeEvent method = (*list)[i].method;
    method(Origin, relayed, Code, Index, Item);
    // A handler that removed itself leaves its place to the next one.
    if (i < list->size() && (*list)[i].method == method) ++i;
  }
}

// The notice goes to the parent's handlers, not to the item's own, so an item without a parent can
// change unannounced.
void TBarCustomItem::Change(bool NeedResize) {
  if (parent_) parent_->Notify(NeedResize ? chInvalidateAndResize : chInvalidate, -1, this);
}

// ---------------------------------------------------------------------------
// Properties

void TBarCustomItem::SetAutoCheck(bool Value) {
  if (Value == autoCheck_) return;
  autoCheck_ = Value;
  Change(false);
}

void TBarCustomItem::SetCaption(const WideString& Value) {
  if (Value == caption_) return;
  caption_ = Value;
  Change(true);
}

void TBarCustomItem::UncheckGroup() {
  // Group 0 means no group. The siblings are set to false, which does not lead back here, so the
  // recursion ends.
  if (!parent_ || groupIndex_ == 0) return;
  for (TBarCustomItem* s : std::vector<TBarCustomItem*>(parent_->items_))
    if (s != this && s->groupIndex_ == groupIndex_) s->SetChecked(false);
}

void TBarCustomItem::SetChecked(bool Value) {
  if (Value == checked_) return;
  checked_ = Value;
  // This item's change is announced before the rest of its group is unchecked, so handlers can
  // briefly see two checked items in one group.
  Change(false);
  if (Value) UncheckGroup();
}

void TBarCustomItem::SetDisplayMode(TBarItemDisplayMode Value) {
  if (Value == displayMode_) return;
  displayMode_ = Value;
  Change(true);
}

void TBarCustomItem::SetEnabled(bool Value) {
  if (Value == enabled_) return;
  enabled_ = Value;
  Invalidate();
}

void TBarCustomItem::SetGroupIndex(int Value) {
  if (Value == groupIndex_) return;
  groupIndex_ = Value;
  // A checked item that joins a group wins: the group's other members are unchecked.
  if (checked_) UncheckGroup();
}

void TBarCustomItem::SetHelpContext(int Value) {
  if (Value == helpContext_) return;
  helpContext_ = Value;
  Change(false);
}

void TBarCustomItem::SetHint(const WideString& Value) {
  if (Value == hint_) return;
  hint_ = Value;
  Change(false);
}

void TBarCustomItem::SetImageIndex(int Value) {
  if (Value == imageIndex_) return;
  // An index of -1 means no image. Going from -1 to 4 changes the item's size; going from 4 to 7
  // just repaints it.
  const bool crosses = (imageIndex_ == -1) != (Value == -1);
  imageIndex_ = Value;
  Change(crosses);
}

// A list being freed lets go of its change links first, before the items
// hear of it: from then on it is no longer used.
TCustomImageList* TBarCustomItem::Images() const {
  return imagesLink_ && imagesLink_->link.Sender() ? images_ : nullptr;
}

TCustomImageList* TBarCustomItem::SubMenuImages() const {
  return subMenuImagesLink_ && subMenuImagesLink_->link.Sender() ? subMenuImages_ : nullptr;
}

void TBarCustomItem::SetImages(TCustomImageList* Value) {
  if (Value == images_) return;
  // The link exists whenever images_ is set, and the old list must drop it before it is registered
  // with another or destroyed.
  if (images_) images_->UnRegisterChanges(&imagesLink_->link);
  images_ = Value;
  bool resize = true;
  if (!Value) {
    imagesLink_.reset();
  } else {
    const bool hadList = imagesLink_ != nullptr;
    if (!imagesLink_) {
      imagesLink_ = std::make_unique<ImageLink>();
      imagesLink_->link.OnChange = [this](TObject*) { ImagesChanged(); };
    }
    // Remember runs on its own line, since inside the condition below it would be skipped for a
    // first list and leave the size unrecorded. Replacing a 16 by 16 list with another of that
    // size repaints without a resize.
    const bool differs = imagesLink_->Remember(Value);
    resize = !hadList || differs;
    Value->RegisterChanges(&imagesLink_->link);
    Value->FreeNotification(this);
  }
  Change(resize);
}

void TBarCustomItem::ImagesChanged() {
  if (!images_) return;
  Change(imagesLink_->Remember(images_));
}

void TBarCustomItem::SetSubMenuImages(TCustomImageList* Value) {
  if (Value == subMenuImages_) return;
  if (subMenuImages_) subMenuImages_->UnRegisterChanges(&subMenuImagesLink_->link);
  subMenuImages_ = Value;
  if (!Value) {
    subMenuImagesLink_.reset();
  } else {
    if (!subMenuImagesLink_) {
      subMenuImagesLink_ = std::make_unique<ImageLink>();
      subMenuImagesLink_->link.OnChange = [this](TObject*) { SubMenuImagesChanged(); };
    }
    subMenuImagesLink_->Remember(Value);
    Value->RegisterChanges(&subMenuImagesLink_->link);
    Value->FreeNotification(this);
  }
  // Sent through this item's own handlers and not the parent's, because the images belong to its
  // sub-items.
  Notify(chSubMenuImagesChanged, -1, nullptr);
}

void TBarCustomItem::SubMenuImagesChanged() {
  if (!subMenuImages_) return;
  subMenuImagesLink_->Remember(subMenuImages_);
  Notify(chSubMenuImagesChanged, -1, nullptr);
}

void TBarCustomItem::RecalcEffectiveOptions() {
  TBarItemOptions inherited;
  // The parent's options without boDefault lose those in maskOptions_, then the item's own are
  // added, so an own option beats the mask. If the parent has boToolbarStyle and boToolbarSize and
  // the child masks the style, the size is left alone and the next step drops it too.
  if (inheritOptions_ && parent_) inherited = parent_->effectiveOptions_ - boDefault;
  TBarItemOptions effective = (inherited - maskOptions_) + options_;
  if (!effective.Contains(boToolbarStyle)) effective -= boToolbarSize;
  // Nothing changed means nothing changes further down, so the descent stops here.
  if (effective == effectiveOptions_) return;
  const auto changed = effective.ToMask() ^ effectiveOptions_.ToMask();
  // Stored before the sub-items are visited, since they read it as their parent's options.
  effectiveOptions_ = effective;
  if (changed & kResizingOptions) Change(true);
  for (TBarCustomItem* s : std::vector<TBarCustomItem*>(items_))
    if (s->inheritOptions_) s->RecalcEffectiveOptions();
}

void TBarCustomItem::SetInheritOptions(bool Value) {
  if (Value == inheritOptions_) return;
  inheritOptions_ = Value;
  RecalcEffectiveOptions();
}

void TBarCustomItem::SetMaskOptions(TBarItemOptions Value) {
  if (Value == maskOptions_) return;
  maskOptions_ = Value;
  RecalcEffectiveOptions();
}

void TBarCustomItem::SetOptions(TBarItemOptions Value) {
  if (!Value.Contains(boToolbarStyle)) Value -= boToolbarSize;
  if (Value == options_) return;
  options_ = Value;
  RecalcEffectiveOptions();
}

void TBarCustomItem::SetLinkSubitems(TBarCustomItem* Value) {
  // A link to itself counts as no link. The two sides are kept in step: an item stands in its
  // source's linkParents_ as long as linkSubitems_ points to that source.
  if (Value == this) Value = nullptr;
  if (Value == linkSubitems_) return;
  if (linkSubitems_) EraseValue(linkSubitems_->linkParents_, this);
  linkSubitems_ = Value;
  if (Value) {
    Value->FreeNotification(this);
    Value->linkParents_.push_back(this);
  }
  Notify(chRelinked, -1, nullptr);
}

void TBarCustomItem::SetRadioItem(bool Value) {
  if (Value == radioItem_) return;
  radioItem_ = Value;
  Change(false);
}

void TBarCustomItem::SetShortCut(TShortCut Value) {
  if (Value == shortCut_) return;
  shortCut_ = Value;
  Change(true);  // the shortcut's text widens a menu item
}

void TBarCustomItem::SetVisible(bool Value) {
  if (Value == visible_) return;
  visible_ = Value;
  Change(true);
}

// ---------------------------------------------------------------------------
// Actions

TBarCustomItemActionLink* TBarCustomItem::CreateActionLink() { return new TBarCustomItemActionLink(this); }

TBasicAction* TBarCustomItem::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

void TBarCustomItem::SetAction(TBasicAction* Value) {
  if (!Value) {
    // The item keeps the values it last took from the action.
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_.reset(CreateActionLink());
  actionLink_->SetAction(Value);
  actionLink_->OnChange = [this](TObject*) {
    if (actionLink_ && actionLink_->Action()) ActionChange(actionLink_->Action(), false);
  };
  // While either side is loading, the action fills in just the properties that still have their
  // defaults.
  const bool loading = Value->ComponentState().Contains(TComponentStateE::csLoading) ||
                       ComponentState().Contains(TComponentStateE::csLoading);
  ActionChange(Value, loading);
  Value->FreeNotification(this);
}

void TBarCustomItem::ActionChange(TBasicAction* Sender, bool CheckDefaults) {
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  // An action that is not a TCustomAction has none of these properties, so nothing is copied. The
  // setters ignore equal values, so a repeated copy sends no needless notices.
  if (!a) return;
  if (!CheckDefaults || !autoCheck_) SetAutoCheck(a->AutoCheck());
  if (!CheckDefaults || caption_.empty()) SetCaption(AnsiToWide(a->Caption()));
  if (!CheckDefaults || !checked_) SetChecked(a->Checked());
  if (!CheckDefaults || enabled_) SetEnabled(a->Enabled());
  if (!CheckDefaults || helpContext_ == 0) SetHelpContext(a->HelpContext());
  if (!CheckDefaults || hint_.empty()) SetHint(AnsiToWide(a->Hint()));
  if (!CheckDefaults || imageIndex_ == -1) SetImageIndex(a->ImageIndex());
  if (!CheckDefaults || shortCut_ == 0) SetShortCut(a->ShortCut());
  if (!CheckDefaults || visible_) SetVisible(a->Visible());
  if (!CheckDefaults || !OnClick) OnClick = a->OnExecute();
}

// This and the tests below decide what is streamed: a property that agrees with its linked action
// is left out. A caption "Open" equal to the action's is not written, while "Open file" is.
bool TBarCustomItem::IsAutoCheckStored() const { return !actionLink_ || !actionLink_->IsAutoCheckLinked(); }
bool TBarCustomItem::IsCaptionStored() const { return !actionLink_ || !actionLink_->IsCaptionLinked(); }
bool TBarCustomItem::IsCheckedStored() const { return !actionLink_ || !actionLink_->IsCheckedLinked(); }
bool TBarCustomItem::IsEnabledStored() const { return !actionLink_ || !actionLink_->IsEnabledLinked(); }
bool TBarCustomItem::IsHelpContextStored() const {
  return !actionLink_ || !actionLink_->IsHelpContextLinked();
}
bool TBarCustomItem::IsHintStored() const { return !actionLink_ || !actionLink_->IsHintLinked(); }
bool TBarCustomItem::IsImageIndexStored() const {
  return !actionLink_ || !actionLink_->IsImageIndexLinked();
}
bool TBarCustomItem::IsShortCutStored() const { return !actionLink_ || !actionLink_->IsShortCutLinked(); }
bool TBarCustomItem::IsVisibleStored() const { return !actionLink_ || !actionLink_->IsVisibleLinked(); }
bool TBarCustomItem::IsOnClickStored() const { return !actionLink_ || !actionLink_->IsOnExecuteLinked(); }

void TBarCustomItem::InitiateAction() {
  if (actionLink_) actionLink_->Update();
}

void TBarCustomItem::Click() {
  if (!enabled_) return;
  // Toggled before the handler runs, so OnClick sees the new state. An auto-check linked to the
  // action is left to the action.
  if (autoCheck_ && (!actionLink_ || !actionLink_->IsAutoCheckLinked())) SetChecked(!checked_);
  TBasicAction* action = Action();
  // An OnClick of the item's own takes the place of the action. One that equals the action's
  // OnExecute goes through the link instead, so the action itself is executed, except at design
  // time, when the handler is called directly.
  if (OnClick && action && !(OnClick == action->OnExecute())) {
    OnClick(this);
  } else if (!ComponentState().Contains(TComponentStateE::csDesigning) && actionLink_ && action) {
    actionLink_->Execute(this);
  } else if (OnClick) {
    OnClick(this);
  }
}

// Click tests enabled_ again, so an item disabled since it was queued does nothing.
void TBarCustomItem::QueuedClick(WPARAM) { Click(); }

// Tells a caller whether a component was freed during a callback. It must be created before the
// callback, as it learns of the end through the free notification.
TBarFreeWatch::TBarFreeWatch(TComponent* Watched) : TComponent(nullptr), watched_(Watched) {
  Watched->FreeNotification(this);
}

TBarFreeWatch::~TBarFreeWatch() {
  if (watched_) watched_->RemoveFreeNotification(this);
}

void TBarFreeWatch::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  // Clearing the pointer also keeps the destructor from calling into the freed component.
  if (Operation == TOperation::opRemove && AComponent == watched_) watched_ = nullptr;
}

void TBarCustomItem::DoPopup(TBarCustomItem* Sender, bool FromLink) {
  if (OnPopup) {
    // OnPopup may free this item (a menu rebuilding itself): then there is
    // nothing left to click.
    TBarFreeWatch watch(this);
    // The handler is called through a copy, since OnPopup is destroyed with the item if the
    // handler frees it.
    TBarPopupEvent handler = OnPopup;
    handler(Sender, FromLink);
    if (watch.Freed()) return;
  }
  // Opening an ordinary item counts as clicking it as well; for a split button the two are
  // separate.
  if (!itemStyle_.Contains(isSplitButton)) Click();
}

// ---------------------------------------------------------------------------
// Shortcuts

TBarCustomItem* TBarCustomItem::FindShortCut(TShortCut AShortCut, TBarCustomItem*& Parent,
                                             TBarCustomItem*& Via, int LinkDepth) {
  // Searches depth first. Parent becomes the item whose list holds the match, which is the link's
  // source where there is one. Via becomes the direct child to go through, or null when the match
  // is on this level: for Open below File, a search from the root returns Open with Via set to
  // File.
  TBarCustomItem* source = this;
  if (linkSubitems_) {
    if (++LinkDepth > kMaxLinkDepth) return nullptr;
    source = linkSubitems_;
  }
  for (TBarCustomItem* s : source->items_) {
    if (s->shortCut_ == AShortCut) {
      Parent = source;
      Via = nullptr;
      return s;
    }
    // The step found further down is dropped, because the caller descends one level at a time and
    // searches again from there.
    TBarCustomItem* below = nullptr;
    if (TBarCustomItem* found = s->FindShortCut(AShortCut, Parent, below, LinkDepth)) {
      Via = s;
      return found;
    }
  }
  return nullptr;
}

TBarCustomItem* TBarCustomItem::FindItemWithShortCut(TShortCut AShortCut, TBarCustomItem*& Parent) {
  TBarCustomItem* via = nullptr;
  Parent = nullptr;
  return FindShortCut(AShortCut, Parent, via, 0);
}

bool TBarCustomItem::IsShortCut(TMessage& Message) {
  // The virtual key comes from WParam, the state of the modifiers from the keyboard and LParam.
  const TShortCut sc = ::ShortCut(static_cast<Word>(Message.WParam), KeyDataToShiftState(Message.LParam));
  if (sc == 0) return false;
  // An OnPopup handler may rebuild the tree under the walk: the walk then
  // starts again, once.
  for (int attempt = 0; attempt < 2; ++attempt) {
    TBarCustomItem* level = this;
    for (;;) {
      TBarCustomItem *parent = nullptr, *via = nullptr;
      // The search is repeated on each level because the updates and popup handlers run below can
      // add, remove or disable items. For Open below File, the first round opens File and the
      // second finds Open directly and clicks it.
      TBarCustomItem* match = level->FindShortCut(sc, parent, via, 0);
      if (!match) {
        // No match from the top means that the shortcut is not in the tree. No match further down
        // means that a handler changed it, so the walk restarts; a second failure ends in false.
        if (level == this) return false;
        break;  // restart
      }
      if (!via) {
        if (!match->enabled_) return false;
        match->Click();
        return true;
      }
      // A disabled item on the way blocks the shortcuts below it, and no other match is looked
      // for.
      if (!via->enabled_) return false;
      TBarCustomItem* source = via->SubitemSource();
      if (!ComponentState().Contains(TComponentStateE::csDesigning))
        for (TBarCustomItem* s : std::vector<TBarCustomItem*>(source->items_)) s->InitiateAction();
      // An embedded group shows its items in its parent and has no popup to announce. For a linked
      // item, the source hears first with FromLink true, then the item itself with false.
      if (!via->itemStyle_.Contains(isEmbeddedGroup)) {
        if (source != via) source->DoPopup(via, true);
        via->DoPopup(via, false);
      }
      level = via;
    }
  }
  return false;
}

WideString TBarCustomItem::GetShortCutText() const {
  // Text after a tab in the caption replaces the computed one: "Copy", a tab and "Ctrl+C" give
  // "Ctrl+C", whatever shortCut_ holds.
  const size_t tab = caption_.find(u'\t');
  if (tab != WideString::npos) return caption_.substr(tab + 1);
  if (shortCut_ == 0) return WideString();
  // The low byte is the virtual key; the modifiers are the bits above it.
  const Word key = shortCut_ & 0xFF;
  const bool excluded = key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE ||
                        (key >= VK_SPACE && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
  if (Win32Platform == VER_PLATFORM_WIN32_NT && !excluded) {
    WideString name;
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)) {
      const UINT ch = MapVirtualKey(key, MAPVK_VK_TO_CHAR);
      if (ch) name = WideString(1, static_cast<char16_t>(ch));
    } else {
      char16_t buf[256];
      // GetKeyNameText expects the scan code in bits 16 to 23, as in a key message. It returns 0
      // on failure, which leaves the name empty.
      const int n = GetKeyNameText(static_cast<LONG>(MapVirtualKey(key, MAPVK_VK_TO_VSC) << 16), buf, 256);
      name.assign(buf, static_cast<size_t>(n));
    }
    // A key without a name falls back to the class library's text.
    if (!name.empty()) {
      // Each prefix goes in front of the last, so the text reads Shift, Ctrl, Alt, key: with the
      // three on F5, "Shift+Ctrl+Alt+F5".
      if (shortCut_ & scAlt) name = u"Alt+" + name;
      if (shortCut_ & scCtrl) name = u"Ctrl+" + name;
      if (shortCut_ & scShift) name = u"Shift+" + name;
      return name;
    }
  }
  return AnsiToWide(ShortCutToText(shortCut_));
}

// ---------------------------------------------------------------------------
// Streaming and component housekeeping

void TBarCustomItem::GetChildren(const std::function<void(TComponent* Child)>& Proc, TComponent*) {
  for (TBarCustomItem* s : std::vector<TBarCustomItem*>(items_)) Proc(s);
}

// A component that is not one of the sub-items is ignored; an Order out of range makes Move throw.
void TBarCustomItem::SetChildOrder(TComponent* Child, int Order) {
  auto* item = dynamic_cast<TBarCustomItem*>(Child);
  const int i = item ? IndexOf(item) : -1;
  if (i >= 0) Move(i, Order);
}

TComponent* TBarCustomItem::GetParentComponent() const {
  // A stand-in (a toolbar for its root item or for the items it holds)
  // counts only while the item is still where the stand-in put it; an item
  // moved on reports where it is now.
  if (parentComponent_) {
    if (!parent_) return parentComponent_;
    if (auto* provider = dynamic_cast<IBarItems*>(parentComponent_); provider && provider->GetItems() == parent_)
      return parentComponent_;
  }
  return parent_;
}

// The item leaves its old parent first, since Insert refuses one that still has a parent. Null
// just detaches it. A provider is remembered as the parent component even when it has no root item
// to add to.
void TBarCustomItem::SetParentComponent(TComponent* Value) {
  if (parent_) parent_->Remove(this);
  if (parentComponent_) parentComponent_->RemoveFreeNotification(this);
  parentComponent_ = nullptr;
  if (!Value) return;
  if (auto* item = dynamic_cast<TBarCustomItem*>(Value)) {
    // An item parent is the parent itself: nothing to stand in for it.
    item->Add(this);
  } else if (auto* provider = dynamic_cast<IBarItems*>(Value)) {
    parentComponent_ = Value;
    Value->FreeNotification(this);
    if (TBarCustomItem* root = provider->GetItems()) root->Add(this);
  }
}

// The wide texts are streamed as defined properties. Reading goes through the setters; writing is
// skipped for an empty text or one that the action supplies.
void TBarCustomItem::DefineProperties(TFiler* Filer) {
  TComponent::DefineProperties(Filer);
  Filer->DefineProperty(
      "Caption", [this](TReader& r) { SetCaption(ReadWideStringProperty(r)); },
      [this](TWriter& w) { WriteWideStringProperty(w, caption_); }, !caption_.empty() && IsCaptionStored());
  Filer->DefineProperty(
      "Hint", [this](TReader& r) { SetHint(ReadWideStringProperty(r)); },
      [this](TWriter& w) { WriteWideStringProperty(w, hint_); }, !hint_.empty() && IsHintStored());
}

void TBarCustomItem::Loaded() {
  TComponent::Loaded();
  if (TBasicAction* a = Action()) ActionChange(a, false);
}

void TBarCustomItem::SetName(const AnsiString& NewName) {
  TComponent::SetName(NewName);
  // Sent after the inherited call, so handlers read the new name.
  if (parent_) parent_->Notify(chNameChanged, -1, this);
}

void TBarCustomItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == parentComponent_) parentComponent_ = nullptr;
  if (auto* item = dynamic_cast<TBarCustomItem*>(AComponent)) EraseValue(linkParents_, item);
  // The action may already have let go of the link, so a link without an action is dropped too.
  if (actionLink_ && (!actionLink_->Action() || actionLink_->Action() == AComponent)) SetAction(nullptr);
  // A list being freed has already let go of its change links.
  if (AComponent == images_) {
    // Cleared by hand because SetImages would call UnRegisterChanges on the list being freed.
    images_ = nullptr;
    imagesLink_.reset();
    Change(true);
  }
  if (AComponent == subMenuImages_) {
    subMenuImages_ = nullptr;
    subMenuImagesLink_.reset();
    Notify(chSubMenuImagesChanged, -1, nullptr);
  }
  if (AComponent == linkSubitems_) SetLinkSubitems(nullptr);
}

// ---------------------------------------------------------------------------
// TBarCustomItemActionLink

namespace {
TCustomAction* AsCustom(TBasicAction* a) { return dynamic_cast<TCustomAction*>(a); }
}  // namespace

// A property counts as linked while the item's value equals the action's. The inherited test comes
// first, and the comparison relies on it passing for a TCustomAction alone, since the cast is
// dereferenced. The tests below follow the same pattern.
bool TBarCustomItemActionLink::IsAutoCheckLinked() {
  return TActionLink::IsAutoCheckLinked() && item_->autoCheck_ == AsCustom(action_)->AutoCheck();
}
bool TBarCustomItemActionLink::IsCaptionLinked() {
  return TActionLink::IsCaptionLinked() && item_->caption_ == AnsiToWide(AsCustom(action_)->Caption());
}
bool TBarCustomItemActionLink::IsCheckedLinked() {
  return TActionLink::IsCheckedLinked() && item_->checked_ == AsCustom(action_)->Checked();
}
bool TBarCustomItemActionLink::IsEnabledLinked() {
  return TActionLink::IsEnabledLinked() && item_->enabled_ == AsCustom(action_)->Enabled();
}
bool TBarCustomItemActionLink::IsHelpContextLinked() {
  return TActionLink::IsHelpContextLinked() && item_->helpContext_ == AsCustom(action_)->HelpContext();
}
bool TBarCustomItemActionLink::IsHintLinked() {
  return TActionLink::IsHintLinked() && item_->hint_ == AnsiToWide(AsCustom(action_)->Hint());
}
bool TBarCustomItemActionLink::IsImageIndexLinked() {
  return TActionLink::IsImageIndexLinked() && item_->imageIndex_ == AsCustom(action_)->ImageIndex();
}
bool TBarCustomItemActionLink::IsShortCutLinked() {
  return TActionLink::IsShortCutLinked() && item_->shortCut_ == AsCustom(action_)->ShortCut();
}
bool TBarCustomItemActionLink::IsVisibleLinked() {
  return TActionLink::IsVisibleLinked() && item_->visible_ == AsCustom(action_)->Visible();
}
bool TBarCustomItemActionLink::IsOnExecuteLinked() {
  return TActionLink::IsOnExecuteLinked() && action_ && item_->OnClick == action_->OnExecute();
}

// The action's new value is taken over while the item still agrees with the old one, so these
// setters have to run before the action stores it. If both captions are "Open" and the action's
// becomes "Load", the item follows; an item renamed to "Open file" keeps its text.
void TBarCustomItemActionLink::SetAutoCheck(bool Value) {
  if (IsAutoCheckLinked()) item_->SetAutoCheck(Value);
}
void TBarCustomItemActionLink::SetCaption(const AnsiString& Value) {
  if (IsCaptionLinked()) item_->SetCaption(AnsiToWide(Value));
}
void TBarCustomItemActionLink::SetChecked(bool Value) {
  if (IsCheckedLinked()) item_->SetChecked(Value);
}
void TBarCustomItemActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) item_->SetEnabled(Value);
}
void TBarCustomItemActionLink::SetHelpContext(int Value) {
  if (IsHelpContextLinked()) item_->SetHelpContext(Value);
}
void TBarCustomItemActionLink::SetHint(const AnsiString& Value) {
  if (IsHintLinked()) item_->SetHint(AnsiToWide(Value));
}
void TBarCustomItemActionLink::SetImageIndex(int Value) {
  if (IsImageIndexLinked()) item_->SetImageIndex(Value);
}
void TBarCustomItemActionLink::SetShortCut(TShortCut Value) {
  if (IsShortCutLinked()) item_->SetShortCut(Value);
}
void TBarCustomItemActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) item_->SetVisible(Value);
}
void TBarCustomItemActionLink::SetOnExecute(TNotifyMethod Value) {
  if (IsOnExecuteLinked()) item_->OnClick = Value;
}

// ---------------------------------------------------------------------------
// Separator and control items

TBarSeparatorItem::TBarSeparatorItem(TComponent* AOwner) : TBarCustomItem(AOwner) {
  // Built from the base style, so flags not named here stay as the base item set them.
  SetItemStyle(ItemStyle() - isSelectable - isRedrawOnSelChange - isRedrawOnMouseOverChange + isSeparator +
               isClicksTransparent);
}

void TBarSeparatorItem::SetBlank(bool Value) {
  if (Value == blank_) return;
  blank_ = Value;
  Change(false);
}

TBarControlItem::TBarControlItem(TComponent* AOwner) : TBarCustomItem(AOwner) {
  SetItemStyle(ItemStyle() - isSelectable + isClicksTransparent);
}

// The other constructor sets the style first; SetControl then asks for the free notification.
TBarControlItem::TBarControlItem(TComponent* AOwner, TControl* AControl) : TBarControlItem(AOwner) {
  SetControl(AControl);
}

TBarControlItem::~TBarControlItem() {
  if (control_ && !dontFreeControl_ && !control_->ComponentState().Contains(TComponentStateE::csDestroying)) {
    TControl* c = control_;
    // Cleared before the delete, so that the removal notice finds no match and does not call
    // SetControl on an item being destroyed. A control already in its own destructor is not
    // deleted a second time.
    control_ = nullptr;
    delete c;
  }
}

void TBarControlItem::SetControl(TControl* Value) {
  if (Value == control_) return;
  // The former control is let go without being freed; just the one held at the end goes with the
  // item.
  control_ = Value;
  if (Value) Value->FreeNotification(this);
  Change(true);
}

void TBarControlItem::Notification(TComponent* AComponent, TOperation Operation) {
  TBarCustomItem::Notification(AComponent, Operation);
  // A control freed elsewhere leaves the item in place without one, and the item is measured
  // again.
  if (Operation == TOperation::opRemove && AComponent == control_) SetControl(nullptr);
}
