// The tab bar's model: tabs, the two display lists, selection, closing,
// moving, and the property writers.

#include <algorithm>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "tabs/DocTabSet.h"

namespace {
// Keeps the tab bar's data in step: the collection of tabs, and two parallel lists of the shown
// tabs, tabList_ with the display texts and indexList_ with captions and collection indexes. A
// shown tab also holds its own place in displayPos_, so showing, hiding, moving or freeing a tab
// must update all three together. A tab's writers find the bar through its collection and call
// back into it, and the bar then repaints through Changed. Removals run between BeginWatch and
// EndWatch, so the host hears of a changed selection once, after the lists agree again.
const char* const kCloseRoom = "      ";  // room for a tab's own close box
}

// ---------------------------------------------------------------------------
// TTabCollectionItem

TTabCollectionItem::TTabCollectionItem(TCollection* Collection) : TCollectionItem(Collection) {
  // The item must already belong to the collection here, because Bar() finds the bar through it
  // and ItemAdded asks for the item's index.
  if (TDocTabSet* bar = Bar()) bar->ItemAdded(this);
}

TTabCollectionItem::~TTabCollectionItem() {
  // Bar, index and selected tab are read while the item is still a member; once it has left the
  // collection, Bar() can no longer find the way.
  TDocTabSet* bar = Bar();
  int index = Index();
  // The selection is remembered by ID because positions and collection indexes both shift when a
  // tab goes.
  int selected = (bar && !bar->Destroying()) ? bar->SelectedId() : -1;
  // Leave the collection first, so that whoever hears of the change sees
  // the collection already renumbered.
  SetCollection(nullptr);
  if (!bar || index < 0) return;
  try {
    bar->ItemFreed(this, index, selected);
  } catch (...) {
    // A handler's failure cannot stop the tab from going.
  }
}

// Gives null for an item without a collection or in another kind of collection, so callers test
// the result before using it.
TDocTabSet* TTabCollectionItem::Bar() const {
  auto* c = dynamic_cast<TTabCollection*>(Collection());
  return c ? c->TabSet() : nullptr;
}

void TTabCollectionItem::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TTabCollectionItem*>(Source);
  if (!src) {
    TCollectionItem::Assign(Source);
    return;
  }
  // The plain fields come first so that the text refresh started by SetCaption or SetVisible
  // already sees the new showClose_. displayPos_ is not copied, since it is this tab's own place
  // in the bar.
  showClose_ = src->showClose_;
  textColor_ = src->textColor_;
  tabColor_ = src->tabColor_;
  tabColorTo_ = src->tabColorTo_;
  hoverGradientDirection_ = src->hoverGradientDirection_;
  tabGradientDirection_ = src->tabGradientDirection_;
  imageIndex_ = src->imageIndex_;
  tag_ = src->tag_;
  // Caption and visibility go through their writers: the bar's lists must
  // hold exactly the shown tabs with their captions.
  SetCaption(src->caption_);
  SetVisible(src->visible_);
}

AnsiString TTabCollectionItem::DisplayName() const {
  // The number is the collection index, not the place on the bar: the tab at index 2 captioned
  // Report reads "Tab 2 : Report", wherever it has been moved.
  return "Tab " + IntToStr(Index()) + " : " + caption_;
}

void TTabCollectionItem::SetCaption(const AnsiString& v) {
  caption_ = v;
  TDocTabSet* bar = Bar();
  // displayPos_ is valid only while the tab is shown. A hidden tab just stores the caption, and
  // ItemShown puts it into the lists later.
  if (!bar || bar->Destroying() || !visible_) return;
  bar->indexList_[static_cast<size_t>(displayPos_)].caption = v;
  // The raw caption goes in first; RefreshTabTexts then trims it and adds the room for the close
  // box.
  bar->tabList_->SetStrings(displayPos_, v);
  bar->RefreshTabTexts();
  bar->Changed();
}

void TTabCollectionItem::SetVisible(bool v) {
  if (v == visible_) return;
  // Set before the lists change, so handlers called at the end of ItemHidden already see the tab
  // as hidden.
  visible_ = v;
  TDocTabSet* bar = Bar();
  if (!bar || bar->Destroying()) return;
  // A tab shown again takes the place that Add gives it, not the one it had before it was hidden.
  if (v) bar->ItemShown(this);
  else bar->ItemHidden(this);
  bar->Changed();
}

void TTabCollectionItem::SetShowClose(bool v) {
  showClose_ = v;
  if (TDocTabSet* bar = Bar()) {
    // The room for the close box is part of the list text, so the texts must be rebuilt and not
    // merely repainted.
    bar->RefreshTabTexts();
    bar->Changed();
  }
}

void TTabCollectionItem::SetTextColor(TColor v) {
  if (v == textColor_) return;
  textColor_ = v;
  if (TDocTabSet* bar = Bar()) bar->Changed();
}

void TTabCollectionItem::SetTabColor(TColor v) {
  if (v == tabColor_) return;
  tabColor_ = v;
  if (TDocTabSet* bar = Bar()) bar->Changed();
}

void TTabCollectionItem::SetTabColorTo(TColor v) {
  if (v == tabColorTo_) return;
  tabColorTo_ = v;
  if (TDocTabSet* bar = Bar()) bar->Changed();
}

void TTabCollectionItem::SetTabGradientDirection(TGradientDirection v) {
  if (v == tabGradientDirection_) return;
  tabGradientDirection_ = v;
  if (TDocTabSet* bar = Bar()) bar->Changed();
}

void TTabCollectionItem::SetHoverGradientDirection(TGradientDirection v) {
  if (v == hoverGradientDirection_) return;
  hoverGradientDirection_ = v;
  if (TDocTabSet* bar = Bar()) bar->Changed();
}

void TTabCollectionItem::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  if (TDocTabSet* bar = Bar()) bar->Changed();
}

void TTabCollectionItem::SetEnable(bool v) {
  if (v == enable_) return;
  TDocTabSet* bar = Bar();
  // visible_ is tested because a hidden tab keeps a stale displayPos_ that may equal the selected
  // position. The throw comes before the write, so a refused call changes nothing.
  if (!v && visible_ && bar && displayPos_ == bar->tabIndex_)
    throw Exception("Can not disable active tab");
  enable_ = v;
  if (bar) bar->Changed();
}

// Moves a shown tab to Position, counted in the finished order, by taking it out of both lists and
// putting it back. With A B C D, moving A to 2 first leaves B C D at 0 1 2, then D steps to 3 and
// A takes 2, giving B C A D. Returns false when nothing moves and throws when Position is not the
// place of a shown tab.
bool TTabCollectionItem::MoveTo(int Position) {
  TDocTabSet* bar = Bar();
  if (!bar || !visible_) return false;
  if (Position < 0 || Position >= bar->ShownCount()) throw Exception("Invalid Index");
  if (Position == displayPos_) return false;
  int selected = bar->SelectedId();
  // Taking out the selected tab makes the tab list report a click. The watch holds it back, and
  // EndWatch stays silent because the same ID is selected again by then.
  bar->BeginWatch();
  ScopeGuard endWatch([&] { bar->EndWatch(selected); });
  bar->RemoveShown(this);
  bar->tabList_->InsertObject(Position, caption_, nullptr);
  // Index() is unchanged by a move: the order on the bar changes, the order in the collection does
  // not.
  bar->indexList_.insert(bar->indexList_.begin() + Position, {caption_, Index()});
  for (int i = 0; i < bar->docTabs_->Count(); ++i) {
    TTabCollectionItem* it = bar->docTabs_->Items(i);
    // Tabs at or after Position make room. This tab is left out, as its displayPos_ still holds
    // the old place until the loop is done.
    if (it != this && it->visible_ && it->displayPos_ >= Position) ++it->displayPos_;
  }
  displayPos_ = Position;
  bar->RefreshTabTexts();
  // The tab that was selected stays selected wherever it now stands.
  for (int p = 0; selected >= 0 && p < bar->ShownCount(); ++p)
    if (bar->ItemAt(p)->ID() == selected) bar->tabIndex_ = p;
  return true;
}

// ---------------------------------------------------------------------------
// TTabCollection

TTabCollection::TTabCollection(TDocTabSet* Bar)
    : TCollection([](TCollection* c) { return new TTabCollectionItem(c); }), bar_(Bar) {
  SetOwner(Bar);
}

// The factory passed to the base class creates TTabCollectionItem objects, which is what the casts
// here and in Items rely on.
TTabCollectionItem* TTabCollection::Add() { return static_cast<TTabCollectionItem*>(TCollection::Add()); }

TTabCollectionItem* TTabCollection::Items(int Index) const {
  return static_cast<TTabCollectionItem*>(TCollection::Items(Index));
}

// ---------------------------------------------------------------------------
// TTabList

int TTabList::AddObject(const AnsiString& S, TObject* AObject) {
  int r = TStringList::AddObject(S, AObject);
  bar_->Changed();
  return r;
}

void TTabList::InsertObject(int Index, const AnsiString& S, TObject* AObject) {
  TStringList::InsertObject(Index, S, AObject);
  // An entry put in at or before the selected one pushes it right: with 2 selected, an insert at 1
  // makes it 3.
  if (Index <= bar_->tabIndex_) ++bar_->tabIndex_;
  bar_->Changed();
}

void TTabList::Delete(int Index) {
  int old = bar_->tabIndex_;
  TStringList::Delete(Index);
  int n = Count();
  // The selection keeps its number, not its tab, and is cut to the last entry. With 5 entries and
  // 4 selected, a deletion leaves 3; deleting the last remaining entry leaves -1. EndWatch finds
  // out by ID whether another tab now stands there.
  bar_->tabIndex_ = old < n ? old : n - 1;
  bar_->Changed();
  // Under a watch this click is held back, and EndWatch decides what the host hears.
  if (Index == old) bar_->DoClick();
}

void TTabList::Clear() {
  TStringList::Clear();
  bar_->tabIndex_ = -1;
  bar_->Changed();
}

void TTabList::AddStrings(TStrings* Strings) {
  // Asked once and kept, so that redrawing is switched back on exactly when it was switched off.
  bool redraw = bar_->HandleAllocated();
  if (redraw) SendMessage(bar_->Handle(), WM_SETREDRAW, 0, 0);
  {
    // The guard restores redrawing even if adding throws. Its block ends before Changed, because
    // invalidating a window whose redraw is off would be lost.
    ScopeGuard redrawOn([&] {
      if (redraw) SendMessage(bar_->Handle(), WM_SETREDRAW, 1, 0);
    });
    TStringList::AddStrings(Strings);
  }
  bar_->Changed();
}

void TTabList::Put(int Index, const AnsiString& S) {
  TStringList::Put(Index, S);
  bar_->Changed();
}

// ---------------------------------------------------------------------------
// TTabMargin

void TTabMargin::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TTabMargin*>(Source);
  if (!src) {
    TPersistent::Assign(Source);
    return;
  }
  left_ = src->left_;
  top_ = src->top_;
  right_ = src->right_;
}

void TTabMargin::SetLeftMargin(int v) {
  if (v == left_) return;
  left_ = v;
  // The handler may be unset: the bar's constructor writes its default margins before it hooks
  // OnChange.
  if (OnChange) OnChange(this);
}

void TTabMargin::SetTopMargin(int v) {
  if (v == top_) return;
  top_ = v;
  if (OnChange) OnChange(this);
}

void TTabMargin::SetRightMargin(int v) {
  if (v == right_) return;
  right_ = v;
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// TDocTabSet: creation

TDocTabSet::TDocTabSet(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle() = TControlStyle{csCaptureMouse, csOpaque, csDoubleClicks};
  extent_ = 20;
  tabList_ = std::make_unique<TTabList>(this);
  SetBounds(Left(), Top(), 185, 21);
  tabBackGround_ = std::make_unique<TBitmap>();
  tabBackGroundSelected_ = std::make_unique<TBitmap>();
  bufferDC_ = CreateCompatibleDC(nullptr);
  // Text is measured on its own device context, so measuring never disturbs the font selected into
  // the paint buffer.
  measureDC_ = CreateCompatibleDC(nullptr);
  scroller_ = std::make_unique<TScroller>(nullptr);
  scroller_->SetVisible(false);
  scroller_->SetTop(3);
  scroller_->SetColor(backgroundColor_);
  scroller_->OnClick = [this](TObject*) {
    // LayoutForPaint writes the scroller's range and position itself; the flag keeps events from
    // those writes from being taken for the user's scrolling.
    if (!placingScroller_) SetFirstIndex(scroller_->Position());
  };
  scroller_->SetParent(this);
  docTabs_ = std::make_unique<TTabCollection>(this);
  tabMargin_ = std::make_unique<TTabMargin>();
  tabMargin_->SetLeftMargin(2);
  tabMargin_->SetTopMargin(2);
  // Hooked after the defaults are written, so those two writes do not start a text refresh.
  tabMargin_->OnChange = [this](TObject* s) { MarginChanged(s); };
  closeGlyph_ = std::make_unique<TBitmap>();
  closeGlyph_->SetTransparent(true);
  // The handler writes to greyGlyph_, which is created just below, so closeGlyph_ must not change
  // between here and there.
  closeGlyph_->OnChange = [this](TObject*) {
    RebuildGreyGlyph();
    Changed();
  };
  greyGlyph_ = std::make_unique<TBitmap>();
  activeFont_ = std::make_unique<TFont>();
  activeFont_->SetName("Tahoma");
  activeFont_->OnChange = [this](TObject*) { Changed(); };
  SetParentFont(false);
  Font()->SetName("Tahoma");
  UpdateExtent();
}

TDocTabSet::~TDocTabSet() {
  Destroying();
  // The parts go in this order: the scroller leaves the children first, and
  // the tab list is gone before the tabs, whose freeing then tells no one.
  scroller_->SetParent(nullptr);
  scroller_.reset();
  tabBackGround_.reset();
  tabBackGroundSelected_.reset();
  if (bufferBitmap_) {
    // GDI does not delete a bitmap that is still selected, so the context first gets back the one
    // it started with.
    SelectObject(bufferDC_, bufferOld_);
    DeleteObject(bufferBitmap_);
  }
  DeleteDC(bufferDC_);
  DeleteDC(measureDC_);
  closeGlyph_.reset();
  greyGlyph_.reset();
  tabMargin_.reset();
  activeFont_.reset();
  tabList_.reset();
  docTabs_.reset();
}

// ---------------------------------------------------------------------------
// Model

TTabCollectionItem* TDocTabSet::ItemAt(int Position) const {
  // Goes from the place on the bar through indexList_ to the collection. A position outside the
  // list throws, and a negative one does too, since it turns into a huge unsigned number.
  return docTabs_->Items(indexList_.at(static_cast<size_t>(Position)).index);
}

int TDocTabSet::CollectionIndexAt(int Position) const {
  if (Position < 0 || Position >= static_cast<int>(indexList_.size())) return -1;
  return indexList_[static_cast<size_t>(Position)].index;
}

int TDocTabSet::SelectedId() const {
  // Returns -1 for no selection, and also when tabIndex_ points past the list.
  if (tabIndex_ < 0 || tabIndex_ >= static_cast<int>(indexList_.size())) return -1;
  return ItemAt(tabIndex_)->ID();
}

void TDocTabSet::Changed() {
  if (!Destroying()) Invalidate();
}

void TDocTabSet::DoClick() {
  // During a watch the lists may be half updated, so no handler is called.
  if (watching_ > 0) {
    clickPending_ = true;
    return;
  }
  if (OnClick) OnClick(this);
}

void TDocTabSet::BeginWatch() { ++watching_; }

void TDocTabSet::EndWatch(int OldId) {
  // Watches may nest, and the outermost one reports. The count is back at 0 before any handler
  // runs, so a handler that closes another tab starts a watch of its own.
  if (--watching_ > 0) return;
  clickPending_ = false;
  // IDs are compared, so a tab that merely changed its position causes no events, whether or not a
  // click was held back.
  if (SelectedId() == OldId) return;
  // The lists changed under the selection: the host hears of the tab that
  // is selected now, as from the index writer (it cannot refuse, the old
  // tab is gone), then of the click.
  if (tabIndex_ >= 0) {
    ScrollInView();
    if (OnChange) {
      bool allow = true;
      OnChange(this, CollectionIndexAt(tabIndex_), allow);
    }
  }
  if (OnClick) OnClick(this);
  Changed();
}

void TDocTabSet::ItemAdded(TTabCollectionItem* Item) {
  if (Destroying()) return;
  // A new tab copies the bar's colours and directions as they are now. The fields are written
  // directly, as the setters would ask for a repaint each time.
  Item->textColor_ = textColor_;
  Item->tabColor_ = unselectedColor_;
  Item->tabColorTo_ = unselectedColorTo_;
  Item->tabGradientDirection_ = gradientDirection_;
  Item->hoverGradientDirection_ = hoverGradientDirection_;
  int p = tabList_->Add("TabSheet");
  Item->displayPos_ = p;
  // The number follows the place on the bar, so the first tab is TabSheet1. Captions can repeat:
  // with TabSheet1 to TabSheet3, close the first, and the next new tab is TabSheet3 again.
  Item->caption_ = "TabSheet" + IntToStr(p + 1);
  tabList_->SetStrings(p, Item->caption_);
  indexList_.insert(indexList_.begin() + p, {Item->caption_, Item->Index()});
  // Selects the first tab, not the new one, and does nothing if it is selected already. Both lists
  // must hold the new tab by now, because SetTabIndex looks tabs up through them.
  SetTabIndex(0);
  RefreshTabTexts();
}

void TDocTabSet::ItemShown(TTabCollectionItem* Item) {
  int p = tabList_->Add(Item->caption_);
  Item->displayPos_ = p;
  indexList_.insert(indexList_.begin() + p, {Item->caption_, Item->Index()});
  RefreshTabTexts();
}

void TDocTabSet::ItemHidden(TTabCollectionItem* Item) {
  int before = SelectedId();
  BeginWatch();
  ScopeGuard endWatch([&] { EndWatch(before); });
  RemoveShown(Item);
}

// Takes a shown tab out of both lists and closes the gap: removing place 1 of 4 turns places 2 and
// 3 into 1 and 2. The item's own displayPos_ is left as it was. Callers hold a watch around this.
void TDocTabSet::RemoveShown(TTabCollectionItem* Item) {
  int p = Item->displayPos_;
  indexList_.erase(indexList_.begin() + p);
  for (int i = 0; i < docTabs_->Count(); ++i) {
    TTabCollectionItem* it = docTabs_->Items(i);
    if (it != Item && it->visible_ && it->displayPos_ > p) --it->displayPos_;
  }
  // Comes last because it also corrects tabIndex_ and may report a click; by now the index list
  // and the neighbours' places agree.
  tabList_->Delete(p);
}

void TDocTabSet::ItemFreed(TTabCollectionItem* Item, int Index, int before) {
  // The bar's destructor frees the tab list before the tabs, so a missing list means there is
  // nothing left to keep in step.
  if (Destroying() || !tabList_) return;
  BeginWatch();
  ScopeGuard endWatch([&] { EndWatch(before); });
  if (Item->visible_) RemoveShown(Item);
  // The collection has already renumbered itself, so entries beyond the freed index follow. With 2
  // freed, entries 0, 3, 4 become 0, 2, 3. A hidden tab needs this too, and it must be done before
  // EndWatch looks tabs up.
  for (IndexEntry& e : indexList_)
    if (e.index > Index) --e.index;
}

void TDocTabSet::RefreshTabTexts() {
  if (!tabList_) return;
  for (int i = 0; i < tabList_->Count(); ++i) {
    // Trimming before adding the blanks makes repeated calls harmless: the room for the close box
    // never piles up.
    AnsiString s = Trim(tabList_->Strings(i));
    // The list can be longer than indexList_, as when strings are added to it directly; such
    // entries have no tab to ask.
    if (closeButtonAt_ == cbTabs && i < static_cast<int>(indexList_.size()) && ItemAt(i)->showClose_)
      s += kCloseRoom;
    if (s != tabList_->Strings(i)) tabList_->SetStrings(i, s);
  }
}

// Selects by place on the bar. OnChange is asked first, with the collection index, and may refuse;
// then the index is set, the tab scrolled into view and OnClick raised. -1 clears the selection
// without asking OnChange, and a disabled tab is ignored silently.
void TDocTabSet::SetTabIndex(int v) {
  if (v == tabIndex_) return;
  if (v < -1 || v >= ShownCount()) throw Exception("Tab index out of bounds");
  if (v >= 0) {
    if (!ItemAt(v)->enable_) return;
    bool allow = true;
    if (OnChange) OnChange(this, CollectionIndexAt(v), allow);
    // The handler may have closed tabs meanwhile.
    if (!allow || v >= ShownCount()) return;
  }
  tabIndex_ = v;
  ScrollInView();
  if (OnClick) OnClick(this);
  Changed();
}

void TDocTabSet::SelectNext(bool GoForward) {
  int n = ShownCount();
  if (n < 2) return;
  // Steps around the ends: with 3 tabs and 0 selected, going back gives -1 and so 2. A disabled
  // target is not skipped; SetTabIndex ignores it and the selection stays.
  int target = tabIndex_ + (GoForward ? 1 : -1);
  if (target >= n) target = 0;
  if (target < 0) target = n - 1;
  SetTabIndex(target);
}

void TDocTabSet::CloseActiveTab() {
  // With nothing selected there is nothing to close.
  if (tabIndex_ < 0 || tabIndex_ >= ShownCount()) return;
  TTabCollectionItem* item = ItemAt(tabIndex_);
  int id = item->ID();
  int index = item->Index();
  bool canClose = true;
  if (OnCanClose) OnCanClose(this, index, canClose);
  if (!canClose) return;
  // The question may have closed other tabs: the tab asked about is told
  // by where it stands now.
  item = static_cast<TTabCollectionItem*>(docTabs_->FindItemID(id));
  if (!item) return;
  index = item->Index();
  // The selection moves away first, so the removal normally causes no second change. Closing place
  // 0 of 3 selects 2; the removal cuts that to 1, which is still the same tab.
  SelectNext(false);
  if (OnTabClose) OnTabClose(this, index);
  // The handlers may have changed the tabs: close the tab that was asked about.
  item = static_cast<TTabCollectionItem*>(docTabs_->FindItemID(id));
  if (item) {
    if (freeOnClose_) delete item;
    else item->SetVisible(false);
  }
  Changed();
}

void TDocTabSet::MarginChanged(TObject*) {
  RefreshTabTexts();
  Changed();
}

void TDocTabSet::Loaded() {
  TCustomControl::Loaded();
  RefreshTabTexts();
}

void TDocTabSet::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && images_ && AComponent == images_) {
    // The image list is being freed, and the painter would otherwise use a dead pointer. SetImages
    // asks for this notice.
    images_ = nullptr;
    RefreshTabTexts();
    Changed();
  }
}

void TDocTabSet::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without these styles Windows does not invalidate the whole bar on a size change; Resize asks
  // for the repaint itself.
  Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TDocTabSet::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // Asks the dialog to leave keys such as the arrows, Tab and Enter to the bar.
      Message.Result = DLGC_WANTALLKEYS;
      return;
    case CM_DIALOGCHAR: {
      char c = static_cast<char>(Message.WParam & 0xFF);
      for (int i = 0; i < ShownCount(); ++i) {
        const AnsiString s = tabList_->Strings(i);
        size_t amp = 0;
        bool match = false;
        while ((amp = s.find('&', amp)) != AnsiString::npos && amp + 1 < s.size()) {
          // A doubled ampersand is a literal one and is skipped; the first single one marks the
          // key. In "R&&D &Plan" the key is P, in either case. An ampersand at the very end marks
          // nothing.
          if (s[amp + 1] == '&') {
            amp += 2;
            continue;
          }
          match = cp1251::ToUpper(s[amp + 1]) == cp1251::ToUpper(c);
          break;
        }
        if (match) {
          if (i != tabIndex_) SetTabIndex(i);
          // The key counts as handled even if the tab was already selected or the change was
          // refused, so the search ends at the first match.
          Message.Result = 1;
          return;
        }
      }
      break;
    }
    case WM_MOUSELEAVE:
    case CM_MOUSELEAVE:
      // Windows sends one leave message per request, so the next mouse move must ask again.
      trackingLeave_ = false;
      MouseLeft();
      break;
    case WM_SYSCOLORCHANGE:
    case CM_SYSCOLORCHANGE:
      UpdateExtent();
      Changed();
      break;
  }
  TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Property writers

void TDocTabSet::SetTabStyle(TDocTabStyle v) {
  if (v == tabStyle_) return;
  tabStyle_ = v;
  // Dot-net tabs on a side bar do not keep a zero top margin. SetTabPosition has the same rule,
  // since either writer can complete the combination.
  if (tabStyle_ == tsDotNet && Side() && tabMargin_->TopMargin() == 0) tabMargin_->SetTopMargin(2);
  Changed();
}

void TDocTabSet::SetTabPosition(TDocTabPosition v) {
  if (v == tabPosition_) return;
  tabPosition_ = v;
  if (tabStyle_ == tsDotNet && Side() && tabMargin_->TopMargin() == 0) tabMargin_->SetTopMargin(2);
  scroller_->SetScrollPosition(Side() ? spVertical : spHorizontal);
  Changed();
}

void TDocTabSet::SetCloseButtonAt(TCloseButtonPos v) {
  if (v == closeButtonAt_) return;
  closeButtonAt_ = v;
  Changed();
}

void TDocTabSet::SetShowScroller(TShowScroller v) {
  if (v == showScroller_) return;
  showScroller_ = v;
  Changed();
}

void TDocTabSet::SetAutoScroll(bool v) {
  if (v == autoScroll_) return;
  autoScroll_ = v;
  // Hidden at once; the next layout shows it again if needed. With ssAlways and no auto scroll,
  // the layout itself would not hide it.
  scroller_->SetVisible(false);
  Changed();
}

void TDocTabSet::SetStartMargin(int v) {
  if (v == startMargin_) return;
  startMargin_ = v;
  Changed();
}

void TDocTabSet::SetEndMargin(int v) {
  if (v == endMargin_) return;
  endMargin_ = v;
  Changed();
}

void TDocTabSet::SetTabHeight(int v) {
  if (v == tabHeight_) return;
  tabHeight_ = v;
  UpdateExtent();
  Changed();
}

void TDocTabSet::SetTabMargin(TTabMargin* v) {
  if (v) tabMargin_->Assign(v);
}

void TDocTabSet::SetTabOverlap(int v) {
  // Limited before the comparison: 20 becomes 15, and if it was 15 already nothing is repainted.
  v = std::clamp(v, 0, 15);
  if (v == tabOverlap_) return;
  tabOverlap_ = v;
  Changed();
}

void TDocTabSet::SetLowerSelected(int v) {
  if (v == lowerSelected_) return;
  lowerSelected_ = v;
  Changed();
}

void TDocTabSet::SetSoftTop(bool v) {
  if (v == softTop_) return;
  softTop_ = v;
  UpdateExtent();
  Changed();
}

void TDocTabSet::SetShowFocus(bool v) {
  if (v == showFocus_) return;
  showFocus_ = v;
  Changed();
}

#define VELLUMAR_COLOR_WRITER(Name, field) \
  void TDocTabSet::Set##Name(TColor v) {   \
    if (v == field) return;                \
    field = v;                             \
    Changed();                             \
  }
// UnselectedColor, UnSelectedColorTo and TextColor are what ItemAdded copies into new tabs.
// Existing tabs keep their own copies, which the painter reads.
VELLUMAR_COLOR_WRITER(SelectedColor, selectedColor_)
VELLUMAR_COLOR_WRITER(SelectedColorTo, selectedColorTo_)
VELLUMAR_COLOR_WRITER(UnselectedColor, unselectedColor_)
VELLUMAR_COLOR_WRITER(UnSelectedColorTo, unselectedColorTo_)
VELLUMAR_COLOR_WRITER(TextColor, textColor_)
VELLUMAR_COLOR_WRITER(TabBorderColor, tabBorderColor_)
VELLUMAR_COLOR_WRITER(TabHoverColor, tabHoverColor_)
VELLUMAR_COLOR_WRITER(TabHoverColorTo, tabHoverColorTo_)
VELLUMAR_COLOR_WRITER(TabHoverBorder, tabHoverBorder_)
#undef VELLUMAR_COLOR_WRITER

void TDocTabSet::SetBackgroundColor(TColor v) {
  if (v == backgroundColor_) return;
  backgroundColor_ = v;
  scroller_->SetColor(v);
  Changed();
}

void TDocTabSet::SetGradientDirection(TGradientDirection v) {
  if (v == gradientDirection_) return;
  gradientDirection_ = v;
  Changed();
}

void TDocTabSet::SetTabBackGround(TBitmap* v) {
  tabBackGround_->Assign(v);
  // At design time the bar takes its height from the picture, across the bar: one 24 pixels high
  // gives 21, and a side bar uses the width.
  if (Designing() && v && !v->Empty()) SetTabHeight((Side() ? v->Width() : v->Height()) - 3);
  Changed();
}

void TDocTabSet::SetTabBackGroundSelected(TBitmap* v) {
  tabBackGroundSelected_->Assign(v);
  Changed();
}

void TDocTabSet::SetCloseGlyph(TBitmap* v) {
  closeGlyph_->Assign(v);
  RebuildGreyGlyph();
  Changed();
}

void TDocTabSet::SetImages(TCustomImageList* v) {
  if (v == images_) return;
  // The old list must stop notifying the bar before it is forgotten, and the new one must start,
  // or Notification would not learn of its end.
  if (images_) images_->RemoveFreeNotification(this);
  images_ = v;
  if (images_) images_->FreeNotification(this);
  RefreshTabTexts();
  Changed();
}

void TDocTabSet::SetActiveFont(TFont* v) {
  activeFont_->Assign(v);
  Changed();
}

void TDocTabSet::FontChanged() {
  TCustomControl::FontChanged();
  UpdateExtent();
  Changed();
}

void TDocTabSet::UpdateExtent() { extent_ = tabHeight_; }

void TDocTabSet::RebuildGreyGlyph() {
  int w = closeGlyph_->Width(), h = closeGlyph_->Height();
  greyGlyph_->SetSize(w, h);
  // An empty glyph has no pixels to convert; the grey one has already been given the same size.
  if (closeGlyph_->Empty()) return;
  HDC src = closeGlyph_->Canvas()->Handle();
  HDC dst = greyGlyph_->Canvas()->Handle();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(dst, x, y, doctabs::GreyGlyphPixel(GetPixel(src, x, y)));
  greyGlyph_->SetTransparent(true);
}
