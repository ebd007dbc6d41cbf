// Menu items, the main menu and the popup menu over the window system's
// menu handles.

#include "platform/gui/Menus.h"

#include <algorithm>
#include <map>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/detail/MenuDraw.h"

namespace {

// Every item by its command; a freed item leaves, so a command of a freed
// item finds nothing.
std::map<UINT, TMenuItem*>& Commands() {
  // A local static, built on the first call, so an item created during static initialisation
  // already finds the map ready.
  static std::map<UINT, TMenuItem*> m;
  return m;
}

// Commands run from 1 to 0xEFFF, so one fits the low word of WM_COMMAND and 0 stays free to mean
// "nothing chosen" in TPopupMenu::Popup. After 0xEFFF the counter wraps: 0xEFFF % 0xEFFF + 1 is 1.
// Numbers still held by living items are skipped.
UINT NewCommand(TMenuItem* item) {
  static UINT next = 0;
  auto& all = Commands();
  // With the whole range taken the loop below would find no free number and spin for good, so this
  // test must come first.
  if (all.size() >= 0xEFFF) throw EMenuError("Too many menu items");
  do next = next % 0xEFFF + 1;
  while (all.count(next));
  all[next] = item;
  return next;
}

TMenuItem* ItemOfCommand(UINT command) {
  auto it = Commands().find(command);
  return it == Commands().end() ? nullptr : it->second;
}

// A linear walk over the living items of all menus; callers narrow the answer to their own menu
// through GetParentMenu.
TMenuItem* ItemOfHandle(HMENU menu) {
  if (!menu) return nullptr;
  for (auto& [cmd, item] : Commands())
    if (item->HasHandle(menu)) return item;
  return nullptr;
}

// The window hearing the messages of popup menus.
HWND PopupListWindow();

}  // namespace

// ---------------------------------------------------------------------------
// TMenuActionLink

TMenuActionLink::TMenuActionLink(TMenuItem* AClient) : TActionLink(AClient), item_(AClient) {}
bool TMenuActionLink::IsAutoCheckLinked() { return TActionLink::IsAutoCheckLinked(); }
bool TMenuActionLink::IsCaptionLinked() { return TActionLink::IsCaptionLinked(); }
bool TMenuActionLink::IsCheckedLinked() { return TActionLink::IsCheckedLinked(); }
bool TMenuActionLink::IsEnabledLinked() { return TActionLink::IsEnabledLinked(); }
bool TMenuActionLink::IsGroupIndexLinked() { return TActionLink::IsGroupIndexLinked(); }
bool TMenuActionLink::IsImageIndexLinked() { return TActionLink::IsImageIndexLinked(); }
bool TMenuActionLink::IsShortCutLinked() { return TActionLink::IsShortCutLinked(); }
bool TMenuActionLink::IsVisibleLinked() { return TActionLink::IsVisibleLinked(); }
// The setters of this link pass a change on while the matching linked test holds; otherwise the
// item keeps its own value.
void TMenuActionLink::SetAutoCheck(bool v) {
  if (IsAutoCheckLinked()) item_->SetAutoCheck(v);
}
void TMenuActionLink::SetCaption(const AnsiString& v) {
  if (IsCaptionLinked()) item_->SetCaption(v);
}
void TMenuActionLink::SetChecked(bool v) {
  if (IsCheckedLinked()) item_->SetChecked(v);
}
void TMenuActionLink::SetEnabled(bool v) {
  if (IsEnabledLinked()) item_->SetEnabled(v);
}
void TMenuActionLink::SetGroupIndex(int v) {
  if (IsGroupIndexLinked()) item_->SetGroupIndex(v);
}
void TMenuActionLink::SetImageIndex(int v) {
  if (IsImageIndexLinked()) item_->SetImageIndex(v);
}
void TMenuActionLink::SetShortCut(TShortCut v) {
  if (IsShortCutLinked()) item_->SetShortCut(v);
}
void TMenuActionLink::SetVisible(bool v) {
  if (IsVisibleLinked()) item_->SetVisible(v);
}

// ---------------------------------------------------------------------------
// TMenuItem

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) { command_ = NewCommand(this); }

// The command leaves the map before the sub-items go, so a menu message arriving during the
// teardown no longer finds this item.
TMenuItem::~TMenuItem() {
  actionLink_.reset();
  Commands().erase(command_);
  while (!items_.empty()) {
    TMenuItem* it = items_.back();
    // With parent_ still set, the sub-item's destructor would call Remove on the list being
    // emptied here.
    it->parent_ = nullptr;
    items_.pop_back();
    delete it;
  }
  // Remove leads through Delete to the parent's RebuildHandle, which takes this entry out of the
  // parent's handle before the submenu handle is destroyed; a parent inside BeginUpdate does that
  // later.
  if (parent_) parent_->Remove(this);
  if (handle_) DestroyMenu(handle_);
}

int TMenuItem::MenuIndex() const { return parent_ ? parent_->IndexOf(const_cast<TMenuItem*>(this)) : -1; }

void TMenuItem::Add(TMenuItem* item) { Insert(Count(), item); }

// Refuses null, an item that has a parent, the item itself and the root item of a menu, which is
// known by its menu_.
void TMenuItem::Insert(int index, TMenuItem* item) {
  if (!item || item->parent_ || item == this || item->menu_) throw EMenuError("Menu inserted twice");
  // An ancestor put below its own descendant would close a ring, and the walks up parent_ in
  // GetParentMenu and RebuildHandle would not end.
  for (TMenuItem* p = this; p; p = p->parent_)
    if (p == item) throw EMenuError("Menu inserted twice");
  // A bad index is moved into range rather than refused: with 3 sub-items, -1 inserts at 0 and 99
  // appends at 3.
  index = std::clamp(index, 0, Count());
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  RebuildHandle();
}

// Unlike Insert, an index out of range raises. The detached item is not freed here, and with
// parent_ null it can be inserted elsewhere.
void TMenuItem::Delete(int index) {
  if (index < 0 || index >= Count()) throw EMenuError("Menu index out of range");
  items_[static_cast<size_t>(index)]->parent_ = nullptr;
  items_.erase(items_.begin() + index);
  RebuildHandle();
}

void TMenuItem::Remove(TMenuItem* item) {
  int i = IndexOf(item);
  if (i >= 0) Delete(i);
}

void TMenuItem::Clear() {
  while (!items_.empty()) {
    TMenuItem* it = items_.back();
    // Cutting the link first keeps the sub-item's destructor from calling Remove, so the handle is
    // rebuilt once at the end and not for every freed item.
    it->parent_ = nullptr;
    items_.pop_back();
    delete it;
  }
  RebuildHandle();
}

int TMenuItem::IndexOf(TMenuItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Looks at the direct sub-items only and returns the first match. Ampersands are dropped from both
// sides, so "&Open" is found by "Open", and letter case does not count.
TMenuItem* TMenuItem::Find(const AnsiString& caption) const {
  auto strip = [](AnsiString s) {
    s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
    return s;
  };
  for (TMenuItem* i : items_)
    if (AnsiSameText(strip(i->caption_), strip(caption))) return i;
  return nullptr;
}

// Only the root item of a menu carries menu_, so the walk goes to the top; a tree not attached to
// a menu answers null.
TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* p = this;
  while (p->parent_) p = p->parent_;
  return p->menu_;
}

// The search starts at the parent: an item's own subMenuImages_ serves its sub-items and not
// itself. The nearest ancestor with a list wins over the menu's Images.
TCustomImageList* TMenuItem::GetImageList() const {
  for (const TMenuItem* p = parent_; p; p = p->parent_)
    if (p->subMenuImages_) return p->subMenuImages_;
  TMenu* m = GetParentMenu();
  return m ? m->Images() : nullptr;
}

// An image list alone makes the item owner drawn, because the images are painted by
// AdvancedDrawItem.
bool TMenuItem::OwnerDrawn() const {
  TMenu* m = GetParentMenu();
  return (m && m->OwnerDraw()) || GetImageList() != nullptr;
}

void TMenuItem::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == subMenuImages_) {
    subMenuImages_ = nullptr;
    MenuChanged(true);
  }
  if (actionLink_ && AComponent == actionLink_->Action()) actionLink_.reset();
}

// Setters that need no more than store and rebuild. An unchanged value returns early, which spares
// a rebuild and ends any echo from a linked action.
#define MENU_SETTER(Name, field, Type)   \
  void TMenuItem::Set##Name(Type v) {    \
    if (field == v) return;              \
    field = v;                           \
    MenuChanged(true);                   \
  }
MENU_SETTER(Caption, caption_, const AnsiString&)
MENU_SETTER(ShortCut, shortCut_, TShortCut)
MENU_SETTER(Enabled, enabled_, bool)
MENU_SETTER(Visible, visible_, bool)
MENU_SETTER(Default, default_, bool)
MENU_SETTER(ImageIndex, imageIndex_, int)
#undef MENU_SETTER

void TMenuItem::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  // Unchecking leaves the siblings alone, so a radio group may end up with no checked item.
  if (v && radioItem_) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetRadioItem(bool v) {
  if (radioItem_ == v) return;
  radioItem_ = v;
  // An item already checked when it becomes a radio item must claim its group at once, or two
  // marks could stand in it. SetGroupIndex does the same for a move into another group.
  if (checked_ && v) TurnSiblingsOff();
  MenuChanged(true);
}

void TMenuItem::SetGroupIndex(int v) {
  if (groupIndex_ == v) return;
  groupIndex_ = v;
  if (checked_ && radioItem_) TurnSiblingsOff();
  MenuChanged(true);
}

// Writes checked_ directly instead of through SetChecked, since the callers finish with
// MenuChanged, which rebuilds the entries of all siblings at once.
void TMenuItem::TurnSiblingsOff() {
  if (!parent_) return;
  for (TMenuItem* s : parent_->items_)
    if (s != this && s->radioItem_ && s->groupIndex_ == groupIndex_ && s->checked_) {
      s->checked_ = false;
      // The sibling's action is told too, or it would stay checked while its item is not. As
      // checked_ is already false, a SetChecked coming back through the link finds no change and
      // returns.
      if (s->actionLink_ && s->actionLink_->IsCheckedLinked())
        if (auto* a = dynamic_cast<TCustomAction*>(s->actionLink_->Action())) a->SetChecked(false);
    }
}

void TMenuItem::SetSubMenuImages(TCustomImageList* v) {
  if (subMenuImages_ == v) return;
  if (subMenuImages_) subMenuImages_->RemoveFreeNotification(this);
  subMenuImages_ = v;
  if (v) v->FreeNotification(this);
  MenuChanged(true);
}

TBasicAction* TMenuItem::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

// A null action drops the link, and the item keeps the values last copied from the action.
void TMenuItem::SetAction(TBasicAction* v) {
  if (!v) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = std::make_unique<TMenuActionLink>(this);
  actionLink_->SetAction(v);
  // Lets Notification drop the link when the action is freed before the item.
  v->FreeNotification(this);
  ActionChanged();
}

// Overwrites the item's own values with the action's, writing the fields directly so that nine
// changes cost one rebuild. An action that is not a TCustomAction leaves the item as it is.
void TMenuItem::ActionChanged() {
  auto* a = actionLink_ ? dynamic_cast<TCustomAction*>(actionLink_->Action()) : nullptr;
  if (!a) return;
  caption_ = a->Caption();
  checked_ = a->Checked();
  enabled_ = a->Enabled();
  hint_ = a->Hint();
  imageIndex_ = a->ImageIndex();
  shortCut_ = a->ShortCut();
  visible_ = a->Visible();
  autoCheck_ = a->AutoCheck();
  groupIndex_ = a->GroupIndex();
  MenuChanged(true);
}

HMENU TMenuItem::Handle() {
  // The window system destroys a menu bar together with its window, so a stored handle may be
  // dead; IsMenu detects that and a new one is made.
  if (handle_ && IsMenu(handle_)) return handle_;
  TMenu* m = parent_ ? nullptr : menu_;
  // Only the root item of a TMainMenu becomes a bar; every other level, and the root of a popup
  // menu, is a popup handle.
  handle_ = dynamic_cast<TMainMenu*>(m) ? CreateMenu() : CreatePopupMenu();
  // Populate calls AppendTo, which asks sub-items that have their own sub-items for their Handle,
  // so one call builds the whole visible tree.
  Populate();
  return handle_;
}

void TMenuItem::AppendTo(HMENU menu) {
  UINT flags = MF_STRING;
  if (IsLine()) flags = MF_SEPARATOR;
  if (checked_) flags |= MF_CHECKED;
  if (!enabled_) flags |= MF_GRAYED;
  if (radioItem_) flags |= MFT_RADIOCHECK;
  if (default_) flags |= MF_DEFAULT;
  if (OwnerDrawn()) flags |= MF_OWNERDRAW;
  AnsiString text = caption_;
  // True for an entry of the bar itself: its parent is the root item of a main menu. Such entries
  // show no shortcut text; elsewhere it follows a tab, as in "Open\tCtrl+O".
  const bool topLevel = parent_ && !parent_->parent_ && dynamic_cast<TMainMenu*>(parent_->menu_);
  if (shortCut_ && !topLevel) text += "\t" + ShortCutToText(shortCut_);
  // For a submenu the id slot holds its handle, so the command is also passed as the last
  // argument; MenuMessage finds owner-drawn items by the command in itemData.
  if (Count() > 0) AppendMenu(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(Handle()), text, command_);
  else AppendMenu(menu, flags, command_, text, command_);
}

void TMenuItem::Populate() {
  // Without a living handle there is nothing to fill, as Handle populates the one it makes. The
  // old entries go by RemoveMenu and not DeleteMenu, which would destroy the submenu handles that
  // the sub-items still hold.
  if (!handle_ || !IsMenu(handle_)) return;
  while (GetMenuItemCount(handle_) > 0) RemoveMenu(handle_, 0, MF_BYPOSITION);
  // Hidden items get no entry, so positions in the handle count visible items only; the
  // WM_MENUCHAR case relies on this.
  for (TMenuItem* it : items_)
    if (it->visible_) it->AppendTo(handle_);
}

// Refills this level, then climbs to the root, where the menu hears of the change. A level inside
// BeginUpdate stops the climb and remembers it as pending, so levels above wait as well.
void TMenuItem::RebuildHandle() {
  if (updating_ > 0) {
    rebuildPending_ = true;
    return;
  }
  Populate();
  // A submenu appearing or going away changes the item itself.
  if (parent_) parent_->RebuildHandle();
  else if (menu_) menu_->MenuChanged();
}

void TMenuItem::EndUpdate() {
  // An EndUpdate without a BeginUpdate is ignored. With two BeginUpdate calls, the first EndUpdate
  // brings the count to 1 and returns, the second reaches 0 and rebuilds if a change came in
  // between.
  if (updating_ == 0 || --updating_ > 0 || !rebuildPending_) return;
  rebuildPending_ = false;
  RebuildHandle();
}

// Needed when the owner-draw state changes for the whole menu: that flag sits in the entries of
// every submenu handle, and RebuildHandle refills one level and those above it, not those below.
void TMenuItem::RebuildAll() {
  for (TMenuItem* it : items_) it->RebuildAll();
  RebuildHandle();
}

// The item's own entry lives in the parent's handle, so it is the parent that rebuilds. The root
// item has no entry and tells its menu directly.
void TMenuItem::MenuChanged(bool) {
  if (parent_) parent_->RebuildHandle();
  else if (menu_) menu_->MenuChanged();
}

void TMenuItem::Click() {
  if (!enabled_) return;
  // With AutoCheck linked to an action the toggle is left out here, or the mark would change on
  // the item apart from its action.
  if (autoCheck_ && !(actionLink_ && actionLink_->IsAutoCheckLinked())) SetChecked(!checked_);
  // The handler may free the item: it runs from a copy and nothing of the
  // item is used afterwards.
  if (OnClick) {
    TNotifyEvent handler = OnClick;
    handler(this);
    return;
  }
  // Reached only when OnClick is empty: a handler on the item takes the place of the action.
  if (actionLink_ && actionLink_->Action()) actionLink_->Execute(this);
}

void TMenuItem::MeasureItem(TCanvas* ACanvas, int& Width, int& Height) {
  const bool topLevel = parent_ && !parent_->parent_ && dynamic_cast<TMainMenu*>(parent_->menu_);
  AnsiString text = caption_;
  if (shortCut_ && !topLevel) text += "\t" + ShortCutToText(shortCut_);
  UINT flags = IsLine() ? UINT(MF_SEPARATOR) : 0u;
  TSize s = layer::MenuItemClassicSize(text, flags, topLevel);
  if (TCustomImageList* img = GetImageList(); img && !topLevel && !IsLine()) {
    // Widens the entry by as much as AdvancedDrawItem moves the text beyond 19: an image 16 wide
    // adds 16 + 6 - 19 = 3, one 12 wide adds nothing. An image 16 high needs at least 20 in
    // height.
    s.cx += std::max(0, img->Width() + 6 - 19);
    s.cy = std::max(s.cy, img->Height() + 4);
  }
  // The incoming sizes are replaced, so the handler below starts from the classic size and may
  // adjust it.
  Width = s.cx;
  Height = s.cy;
  if (OnMeasureItem) {
    ACanvas->Font()->Assign(Screen->MenuFont());
    OnMeasureItem(this, ACanvas, Width, Height);
  }
}

// A handler replaces the whole drawing, image and check mark included.
void TMenuItem::AdvancedDrawItem(TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State, bool TopLevel) {
  if (OnAdvancedDrawItem) {
    ACanvas->Font()->Assign(Screen->MenuFont());
    OnAdvancedDrawItem(this, ACanvas, ARect, State);
    return;
  }
  AnsiString text = caption_;
  if (shortCut_ && !TopLevel) text += "\t" + ShortCutToText(shortCut_);
  UINT flags = IsLine() ? UINT(MF_SEPARATOR) : 0u;
  if (checked_) flags |= MF_CHECKED;
  if (!enabled_) flags |= MF_GRAYED;
  if (radioItem_) flags |= MFT_RADIOCHECK;
  if (default_) flags |= MF_DEFAULT;
  if (Count() > 0) flags |= MF_POPUP;
  // Only selection and hot light are taken from State; checked, grayed, radio and default come
  // from the item's own fields.
  UINT ods = 0;
  if (State.Contains(odSelected)) ods |= ODS_SELECTED;
  if (State.Contains(odHotLight)) ods |= ODS_HOTLIGHT;
  TCustomImageList* img = TopLevel ? nullptr : GetImageList();
  const bool image = img && imageIndex_ >= 0 && !IsLine();
  HDC dc = ACanvas->Handle();
  // With an image the check mark is masked out, because the sunken box below shows it instead. For
  // an image 16 wide the text starts at Left + max(19, 22) + 3, that is Left + 25.
  layer::DrawMenuItemClassic(dc, ARect, text, image ? (flags & ~UINT(MF_CHECKED)) : flags, ods, TopLevel,
                             State.Contains(odNoAccel), image ? ARect.Left + std::max(19, img->Width() + 6) + 3 : 0);
  if (image) {
    // Centres the image: in a row 20 high, one of 16 starts 2 below the top.
    const int y = ARect.Top + (ARect.Height() - img->Height()) / 2;
    if (checked_) {
      // The image is drawn at Left + 3, so with a width of 16 the box runs from Left + 1 to Left +
      // 21: two pixels free on either side, one above and below.
      TRect box = Rect(ARect.Left + 1, y - 1, ARect.Left + img->Width() + 5, y + img->Height() + 1);
      DrawEdge(dc, &box, BDR_SUNKENOUTER, BF_RECT);
    }
    img->Draw(ACanvas, ARect.Left + 3, y, imageIndex_, enabled_);
  }
}

// ---------------------------------------------------------------------------
// TMenu

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) { items_->menu_ = this; }

TMenu::~TMenu() {
  // Cut before the tree is freed, so that GetParentMenu called from an item on its way out answers
  // null and not a menu whose derived part is already gone.
  items_->menu_ = nullptr;
  delete items_;
}

void TMenu::SetImages(TCustomImageList* v) {
  if (images_ == v) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = v;
  if (v) v->FreeNotification(this);
  // Setting or clearing the images can switch owner drawing for every item (see OwnerDrawn), so
  // all levels are refilled.
  items_->RebuildAll();
}

void TMenu::SetOwnerDraw(bool v) {
  if (ownerDraw_ == v) return;
  ownerDraw_ = v;
  items_->RebuildAll();
}

void TMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == images_) {
    images_ = nullptr;
    items_->RebuildAll();
  }
}

// Nothing to repaint for a menu that is not on a window; TMainMenu overrides this to redraw its
// bar.
void TMenu::MenuChanged() {}

HWND TMenu::WindowHandle() const { return PopupListWindow(); }

namespace {
// The first enabled item at or below `m`'s items with the shortcut, looked
// for on every key: a plain walk, no callable per level. An item the menu
// does not show answers its shortcut all the same, as in the class library
// (a form keeps a command's key in a hidden item).
TMenuItem* ItemWithShortCut(TMenuItem* m, TShortCut sc) {
  // Depth first: an item is tried before its sub-items, and those before the next sibling.
  for (int i = 0; i < m->Count(); ++i) {
    TMenuItem* it = m->Items(i);
    // Skips the whole branch: sub-items of a disabled item do not answer their shortcuts either.
    if (!it->Enabled()) continue;
    if (it->ShortCut() == sc) return it;
    if (TMenuItem* f = ItemWithShortCut(it, sc)) return f;
  }
  return nullptr;
}
}  // namespace

// 0 means "no shortcut" and is the default of an item, so searching for it would hit the first
// enabled item without one.
TMenuItem* TMenu::FindItemByShortCut(TShortCut sc) const { return sc == 0 ? nullptr : ItemWithShortCut(items_, sc); }

bool TMenu::IsShortCut(TMessage& Message) {
  if (Message.Msg != WM_KEYDOWN && Message.Msg != WM_SYSKEYDOWN) return false;
  const TShortCut sc = ShortCut(static_cast<Word>(Message.WParam), KeyDataToShiftState(Message.LParam));
  TMenuItem* item = FindItemByShortCut(sc);
  if (!item) return false;
  // The click may free the item, so it is not touched afterwards.
  item->Click();
  return true;
}

// Commands are unique across all menus, so the lookup is global and the root of the item tree
// decides whether the item belongs here.
TMenuItem* TMenu::FindItem(UINT command) const {
  TMenuItem* it = ItemOfCommand(command);
  return it && it->GetParentMenu() == this ? it : nullptr;
}

TMenuItem* TMenu::FindItemByHandle(HMENU menu) const {
  TMenuItem* it = ItemOfHandle(menu);
  return it && it->GetParentMenu() == this ? it : nullptr;
}

namespace {

TOwnerDrawState StateOf(UINT ods) {
  TOwnerDrawState s;
  if (ods & ODS_SELECTED) s.Include(odSelected);
  if (ods & ODS_GRAYED) s.Include(odGrayed);
  if (ods & ODS_DISABLED) s.Include(odDisabled);
  if (ods & ODS_CHECKED) s.Include(odChecked);
  if (ods & ODS_FOCUS) s.Include(odFocused);
  if (ods & ODS_DEFAULT) s.Include(odDefault);
  if (ods & ODS_HOTLIGHT) s.Include(odHotLight);
  if (ods & ODS_INACTIVE) s.Include(odInactive);
  if (ods & ODS_NOACCEL) s.Include(odNoAccel);
  return s;
}

// The menu messages, for the items of `menu` (any menu when null).
bool MenuMessage(TMenu* menu, TMessage& m) {
  // Rejects a null item as well, so the cases below can pass a lookup result straight in.
  auto mine = [&](TMenuItem* it) { return it && (!menu || it->GetParentMenu() == menu); };
  switch (m.Msg) {
    case WM_COMMAND: {
      // A menu choice has both a zero high word and a zero LParam; accelerators and control
      // notifications do not, and are left to others.
      if (HIWORD(m.WParam) != 0 || m.LParam != 0) return false;
      TMenuItem* it = ItemOfCommand(LOWORD(m.WParam));
      if (!mine(it)) return false;
      it->Click();
      m.Result = 0;
      return true;
    }
    case WM_INITMENUPOPUP: {
      // A parent item's click comes before its submenu opens (it may fill it).
      TMenuItem* it = ItemOfHandle(reinterpret_cast<HMENU>(m.WParam));
      if (!mine(it)) return false;
      // The root item has no parent and no entry to choose, so the opening of the popup menu
      // itself clicks nothing.
      if (it->Parent()) it->Click();
      return true;
    }
    case WM_MENUCHAR: {
      TMenuItem* parent = ItemOfHandle(reinterpret_cast<HMENU>(m.LParam));
      if (!mine(parent)) return false;
      const char ch = static_cast<char>(LOWORD(m.WParam));
      int pos = 0;
      for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem* it = parent->Items(i);
        // The window system wants the position in the handle, which holds no hidden items. With A
        // hidden and B and C visible, C is at position 1, not 2. Separators do count.
        if (!it->Visible()) continue;
        if (layer::MenuLetterMatches(it->Caption(), ch)) {
          m.Result = static_cast<LRESULT>(MAKELPARAM(pos, MNC_EXECUTE));
          return true;
        }
        ++pos;
      }
      return false;
    }
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
      TMenuItem* it = mis && mis->CtlType == ODT_MENU ? ItemOfCommand(static_cast<UINT>(mis->itemData)) : nullptr;
      if (!mine(it)) return false;
      // The message brings no device context, so text is measured on a memory one; the guard
      // deletes it even when a handler throws.
      HDC dc = CreateCompatibleDC(nullptr);
      auto free = ScopeGuard([&] { DeleteDC(dc); });
      TCanvas canvas;
      canvas.SetHandle(dc);
      canvas.Font()->Assign(Screen->MenuFont());
      int w = static_cast<int>(mis->itemWidth), h = static_cast<int>(mis->itemHeight);
      it->MeasureItem(&canvas, w, h);
      canvas.SetHandle(nullptr);
      // A handler may leave a negative size, which would turn into a huge unsigned number.
      mis->itemWidth = static_cast<UINT>(std::max(0, w));
      mis->itemHeight = static_cast<UINT>(std::max(0, h));
      m.Result = 1;
      return true;
    }
    case WM_DRAWITEM: {
      auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam);
      TMenuItem* it = dis && dis->CtlType == ODT_MENU ? ItemOfCommand(static_cast<UINT>(dis->itemData)) : nullptr;
      if (!mine(it)) return false;
      TCanvas canvas;
      // The device context is lent by the window system for this message, so the canvas lets go of
      // it before it is destroyed.
      canvas.SetHandle(dis->hDC);
      canvas.Font()->Assign(Screen->MenuFont());
      TMenu* owner = it->GetParentMenu();
      const bool topLevel = it->Parent() && !it->Parent()->Parent() && dynamic_cast<TMainMenu*>(owner);
      it->AdvancedDrawItem(&canvas, dis->rcItem, StateOf(dis->itemState), topLevel);
      canvas.SetHandle(nullptr);
      m.Result = 1;
      return true;
    }
  }
  return false;
}

HWND PopupListWindow() {
  static HWND wnd = nullptr;
  // One window serves all popup menus, hence the null menu passed to MenuMessage. It is made on
  // first use and again if it has been destroyed; wnd is static, so the lambda reaches it without
  // a capture.
  if (!wnd || !IsWindow(wnd)) wnd = AllocateHWnd([](TMessage& m) {
    if (!MenuMessage(nullptr, m)) m.Result = DefWindowProc(wnd, m.Msg, m.WParam, m.LParam);
  });
  return wnd;
}

}  // namespace

// Restricted to this menu's items, so a message for another menu's item answers false and can be
// offered elsewhere.
bool TMenu::DispatchMenuMessage(TMessage& Message) { return MenuMessage(this, Message); }

// ---------------------------------------------------------------------------
// TMainMenu

TMainMenu::TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}

TMainMenu::~TMainMenu() {
  // Takes the bar off the window before the base destructor destroys its handle. The comparison
  // spares a different menu that the window may have been given since.
  if (window_ && IsWindow(window_) && GetMenu(window_) == Items()->Handle()) ::SetMenu(window_, nullptr);
}

void TMainMenu::SetWindowHandle(HWND v) {
  if (window_ && IsWindow(window_) && v != window_ && GetMenu(window_) == Handle()) ::SetMenu(window_, nullptr);
  window_ = v;
  // Handle builds the bar here if it does not exist yet. A null window just detaches.
  if (v) ::SetMenu(v, Handle());
}

void TMainMenu::MenuChanged() {
  // The window system does not repaint a bar when its menu handle changes, so it has to be asked.
  if (window_ && IsWindow(window_) && GetMenu(window_)) DrawMenuBar(window_);
}

// ---------------------------------------------------------------------------
// TPopupMenu

TPopupMenu::TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}

// Popup may still be running further up the stack. It holds its own share of the flag, reads false
// there and leaves without touching the object; EndMenu makes its menu loop return.
TPopupMenu::~TPopupMenu() {
  *alive_ = false;
  if (showing_) EndMenu();
}

void TPopupMenu::SetPopupComponent(TComponent* c) {
  if (popupComponent_ == c) return;
  if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
  popupComponent_ = c;
  if (c) c->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* AComponent, TOperation Operation) {
  TMenu::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == popupComponent_) popupComponent_ = nullptr;
}

HWND TPopupMenu::WindowHandle() const { return PopupListWindow(); }

void TPopupMenu::Popup(int X, int Y) {
  // The menu loop dispatches messages, so a second call can arrive while the menu is shown; it is
  // ignored.
  if (showing_) return;
  std::shared_ptr<bool> alive = alive_;
  if (OnPopup) {
    // Runs before the handle is read, so the handler can still fill the menu; it may also free it,
    // hence the test after the call.
    TNotifyEvent handler = OnPopup;
    handler(this);
    if (!*alive) return;
  }
  HMENU menu = Handle();
  // An empty menu is not shown, and OnClose does not run for it.
  if (GetMenuItemCount(menu) <= 0) return;
  // TPM_RETURNCMD makes the call return the chosen command instead of sending WM_COMMAND, so the
  // click can wait until the loop has ended. The other menu messages still go to WindowHandle.
  UINT flags = TPM_RETURNCMD | TPM_RIGHTBUTTON;
  if (alignment_ == paRight) flags |= TPM_RIGHTALIGN;
  else if (alignment_ == paCenter) flags |= TPM_CENTERALIGN;
  showing_ = true;
  const UINT command = TrackPopupMenu(menu, flags, X, Y, 0, WindowHandle(), nullptr);
  if (!*alive) return;
  // Cleared before OnClose, so that handler can show the menu again.
  showing_ = false;
  if (OnClose) {
    TNotifyEvent handler = OnClose;
    handler(this);
    if (!*alive) return;
  }
  // 0 means the menu was dismissed or could not be shown. The item is looked up again by command,
  // so one freed by OnClose is not found and nothing is clicked.
  if (TMenuItem* item = command ? FindItem(command) : nullptr) item->Click();
}
