// The toolbar, its view and its chevron: layout by dock, the floating
// resize over the widths the contents can take, control items, the menu
// bar's keyboard, shortcuts for the form, hints and the saved floating
// width.

#include "toolbars/BarToolbar.h"

#include <algorithm>
#include <cstdlib>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "toolbars/BarAcc.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarExtItems.h"
#include "toolbars/BarHint.h"

// DrawGlyphRows gets this table as 8 rows of one byte each. Paint picks this one for a vertical
// view and the other one for every other orientation.
const unsigned char kChevronGlyphVertical[8] = {0x88, 0xD8, 0x70, 0x20, 0x88, 0xD8, 0x70, 0x20};
const unsigned char kChevronGlyphHorizontal[8] = {0xCC, 0x66, 0x33, 0x66, 0xCC, 0x00, 0x00, 0x00};

namespace {

// The bar splits the short hint from the long one. Only the short part, "More Buttons", becomes
// the chevron's caption, while the whole string stays its hint.
constexpr char16_t kDefaultChevronHint[] = u"More Buttons|";
constexpr int kChevronLength = 12;
constexpr int kResizeDeadZone = 12;

// Toolbars that take shortcuts for their forms, and the application hook
// that asks them while there is one.
std::vector<TBarCustomToolbar*> g_shortCutBars;
// Zero means that no hook is installed. The hook goes in with the first registered toolbar and
// comes out with the last, so one hook serves all of them.
int g_shortCutHook = 0;

bool IsLoading(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csLoading); }

// A floating toolbar sits in a window of its own. When that window is the active one, the form it
// belongs to is returned, so the form's shortcuts still work.
TCustomForm* FormOfWindow(HWND Wnd) {
  TWinControl* c = FindControl(Wnd);
  if (auto* fp = dynamic_cast<TBarFloatingWindowParent*>(c)) return fp->ParentForm();
  return dynamic_cast<TCustomForm*>(c);
}

bool TryFormShortCut(TCustomForm* Form, TMessage& Message) {
  // A form whose window is disabled, as it is behind a modal dialog, gets no shortcuts.
  if (!Form || !Form->HandleAllocated() || !IsWindowEnabled(Form->Handle())) return false;
  // A handler may add or remove toolbars: walk a copy, skipping the gone.
  const std::vector<TBarCustomToolbar*> bars = g_shortCutBars;
  for (TBarCustomToolbar* bar : bars) {
    // The copy may hold a pointer to a toolbar that an earlier handler destroyed. The live list is
    // checked before the pointer is used, which relies on the destructor unregistering the
    // toolbar.
    if (std::find(g_shortCutBars.begin(), g_shortCutBars.end(), bar) == g_shortCutBars.end()) continue;
    // A toolbar registered only because it is a menu bar is in the list as well, so the flag is
    // tested again here.
    if (!bar->ProcessShortCuts() || GetToolWindowParentForm(bar) != Form) continue;
    if (bar->IsShortCut(Message)) return true;
  }
  return false;
}

bool ShortCutHook(TMessage& Message) {
  if (Message.Msg != CM_APPKEYDOWN) return false;
  TCustomForm* active = FormOfWindow(GetActiveWindow());
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  // The active form is asked first. The main form is the fallback, and it is not asked twice when
  // it is also the active one.
  if (!TryFormShortCut(active, Message) && (!main || main == active || !TryFormShortCut(main, Message)))
    return false;
  // Taken: the key goes no further.
  Message.Result = 1;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TBarToolbarView

TBarToolbarView::TBarToolbarView(TBarCustomToolbar* AToolbar, TBarCustomItem* AParentItem, bool AUsePriorityList)
    : TBarView(nullptr, nullptr, AParentItem, AToolbar, true, false, AUsePriorityList), toolbar_(AToolbar) {}

// Passes the size of a finished layout to the toolbar, which keeps it as its base size and
// arranges itself again if that size changed.
void TBarToolbarView::AutoSize(int Width, int Height) { toolbar_->ViewAutoSized(Width, Height); }

void TBarToolbarView::DoUpdatePositions(TPoint& Size) {
  // A FullSize toolbar is laid out as thick as its own items only: its dock
  // gives it a row to itself, so no other window of its row could lend it a
  // greater thickness.
  ++toolbar_->arranging_;
  // While the count is raised, AlignControls returns at once, so control moves made by the layout
  // cannot start another arrange inside it. It is a count and not a flag because these sections
  // can nest.
  ScopeGuard done([this] { --toolbar_->arranging_; });
  TBarView::DoUpdatePositions(Size);
}

TBarCustomItem* TBarToolbarView::GetChevronItem() { return toolbar_->chevronItem_; }

// The toolbar's own font counts only while systemFont_ is off. That is why a font change on the
// toolbar triggers a new layout only in that case.
TFont* TBarToolbarView::GetFont() {
  if (toolbar_->systemFont_) return TBarView::GetFont();
  return toolbar_->Font();
}

void TBarToolbarView::InvalidatePositions() {
  TBarView::InvalidatePositions();
  // The contents changed: the next layout measures all of them, and the
  // dock shrinks the toolbar again from there.
  ChevronOffset = 0;
  // LayoutFor sets a chevron limit only when the current size is above zero. Clearing it therefore
  // lets the next layout run without a limit.
  toolbar_->ClearCurrentSize();
}

// ---------------------------------------------------------------------------
// The chevron

TBarChevronItem::TBarChevronItem(TBarCustomToolbar* AToolbar) : TBarCustomItem(AToolbar), toolbar_(AToolbar) {
  // The submenu style is added to whatever styles the base item has already set.
  SetItemStyle(ItemStyle() + isSubmenu);
}

TBarView* TBarChevronItem::GetChevronParentView() { return toolbar_->View(); }

TBarItemViewerClass TBarChevronItem::GetViewerClass() { return ViewerClassOf<TBarChevronItemViewer>(); }

// The length is added to the size passed in, not assigned, so the caller decides the starting
// values. ChevronLength passes zeros and gets 12 along the bar. The canvas is unused, so null will
// do.
void TBarChevronItemViewer::CalcSize(TCanvas*, int& Width, int& Height) {
  if (View()->Orientation() == bvoVertical) Height += kChevronLength;
  else Width += kChevronLength;
}

void TBarChevronItemViewer::Paint(TCanvas* Canvas, const TRect& ClientAreaRect, bool IsSelected, bool IsPushed,
                                  bool) {
  HDC dc = Canvas->Handle();
  TRect r = ClientAreaRect;
  const bool enabled = Item()->Enabled();
  const bool designing = View()->ComponentState().Contains(TComponentStateE::csDesigning);
  if (enabled) {
    // BF_RECT without BF_ADJUST leaves r unchanged, so the glyph position below is worked out from
    // the full area whether or not an edge is drawn.
    if (IsPushed) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    else if (IsSelected && !designing) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  }
  const bool vertical = View()->Orientation() == bvoVertical;
  const unsigned char* glyph = vertical ? kChevronGlyphVertical : kChevronGlyphHorizontal;
  // Horizontal: centred across, 4 pixels below the top; vertical: 9 pixels
  // in from the right, centred along.
  int x = vertical ? r.Right - 9 - 1 : r.Left + (r.Width() - 8) / 2;
  // In a horizontal area 12 wide starting at 0, the 8 pixel glyph gets x = (12 - 8) / 2 = 2 and y
  // = 4. In a vertical area with its right side at 23, x is 23 - 9 - 1 = 13.
  int y = vertical ? r.Top + (r.Height() - 8) / 2 : r.Top + 4;
  if (enabled) {
    // A pushed button shifts its glyph one pixel right and down, to match the sunken edge.
    if (IsPushed) {
      ++x;
      ++y;
    }
    DrawGlyphRows(dc, x, y, glyph, 8, GetSysColorBrush(COLOR_BTNTEXT));
  } else {
    // The highlight copy one pixel lower, under the shadow one.
    DrawGlyphRows(dc, x, y + 1, glyph, 8, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    DrawGlyphRows(dc, x, y, glyph, 8, GetSysColorBrush(COLOR_BTNSHADOW));
  }
}

// ---------------------------------------------------------------------------
// TBarCustomToolbar

struct TBarCustomToolbar::ResizeState {
  // The hit-test code of the dragged border, such as HTLEFT or HTTOP.
  int Edge = 0;
  // True only for the top and bottom edges. Sizes are then sorted and chosen by height; the sides
  // and the corners go by width.
  bool ByHeight = false;
  TPoint StartCursor;
  TSize StartSize;
  // Kept apart from the size, since returning to the starting size must restore this exact value,
  // which may be 0 for a single unwrapped row.
  int StartFloatingWidth = 0;
  int DeadZone = kResizeDeadZone;
  struct Entry {
    TPoint Size;
    // The floating width that produces Size again when the toolbar is laid out with it.
    int Wrap = 0;
  };
  std::vector<Entry> Sizes;
};

TBarCustomToolbar::TBarCustomToolbar(TComponent* AOwner) : TBarCustomDockableWindow(AOwner) {
  ControlStyle() += csAcceptsControls;
  ControlStyle() += csActionClient;
  ControlStyle() -= csCaptureMouse;
  chevronHint_ = kDefaultChevronHint;
  // The root item has to exist before Init runs, because CreateView passes items_ to the new view.
  items_ = CreateRootItem();
  items_->SetParentComponentField(this);
  Init();
  // Comes after Init because the colour change handler in Dispatch writes the colour into view_,
  // which must exist by then.
  SetColor(clBtnFace);
  SetBounds(Left(), Top(), 23, 22);
}

TBarCustomToolbar::~TBarCustomToolbar() {
  if (menuBarHooked_) RemoveThreadHookProc(this, &MenuBarHookProc);
  // With both flags off, UpdateShortCutRegistration takes this toolbar out of the global list, and
  // the hook goes too if the list is then empty. This must happen while the object is still whole,
  // or the hook could call a dead toolbar.
  processShortCuts_ = false;
  menuBar_ = false;
  UpdateShortCutRegistration();
  // The view goes first, since its viewers refer to the chevron item and to the items under the
  // root.
  view_.reset();
  delete chevronItem_;
  chevronItem_ = nullptr;
  delete items_;
  items_ = nullptr;
}

void TBarCustomToolbar::Init() {
  // The old view is dropped before the chevron item it uses is deleted, and the new chevron item
  // is made before the new view, which asks for it through GetChevronItem.
  view_.reset();
  delete chevronItem_;
  chevronItem_ = CreateChevronItem();
  chevronItem_->SetHint(chevronHint_);
  // The caption is escaped so that an ampersand in the hint shows as text and does not mark an
  // accelerator key.
  chevronItem_->SetCaption(EscapeAmpersandsW(GetShortHintW(chevronHint_)));
  view_.reset(CreateView());
  view_->BackgroundColor = clBtnFace;
  view_->NewViewersGetHighestPriority = chevronPriorityForNewItems_ == bcpHighest;
  view_->RecreateAllViewers();
}

TBarRootItem* TBarCustomToolbar::CreateRootItem() { return new TBarRootItem(this); }

TBarChevronItem* TBarCustomToolbar::CreateChevronItem() { return new TBarChevronItem(this); }

TBarToolbarView* TBarCustomToolbar::CreateView() {
  const bool designing = ComponentState().Contains(TComponentStateE::csDesigning);
  // The priority list stays off in the designer whatever chevronMoveItems_ says.
  // SetChevronMoveItems follows the same rule and there only stores the value.
  return new TBarToolbarView(this, items_, chevronMoveItems_ && !designing);
}

void TBarCustomToolbar::SetChevronHint(const WideString& Value) {
  if (Value == chevronHint_) return;
  chevronHint_ = Value;
  chevronItem_->SetHint(Value);
  chevronItem_->SetCaption(EscapeAmpersandsW(GetShortHintW(Value)));
}

void TBarCustomToolbar::SetChevronMoveItems(bool Value) {
  if (Value == chevronMoveItems_) return;
  chevronMoveItems_ = Value;
  if (!ComponentState().Contains(TComponentStateE::csDesigning)) view_->SetUsePriorityList(Value);
}

void TBarCustomToolbar::SetChevronPriorityForNewItems(TBarChevronPriorityForNewItems Value) {
  chevronPriorityForNewItems_ = Value;
  view_->NewViewersGetHighestPriority = Value == bcpHighest;
}

TCustomImageList* TBarCustomToolbar::Images() const { return items_->SubMenuImages(); }
void TBarCustomToolbar::SetImages(TCustomImageList* Value) { items_->SetSubMenuImages(Value); }
TBarCustomItem* TBarCustomToolbar::LinkSubitems() const { return items_->LinkSubitems(); }
void TBarCustomToolbar::SetLinkSubitems(TBarCustomItem* Value) { items_->SetLinkSubitems(Value); }
TBarItemOptions TBarCustomToolbar::Options() const { return items_->Options(); }
void TBarCustomToolbar::SetOptions(TBarItemOptions Value) { items_->SetOptions(Value); }

void TBarCustomToolbar::SetMenuBar(bool Value) {
  if (Value == menuBar_) return;
  menuBar_ = Value;
  if (Value) {
    ControlStyle() += csMenuEvents;
    view_->Style += vsMenuBar;
    view_->Style += vsUseHiddenAccels;
  } else {
    ControlStyle() -= csMenuEvents;
    view_->Style -= vsMenuBar;
    view_->Style -= vsUseHiddenAccels;
  }
  UpdateMenuBarHook();
  // A menu bar answers its form's shortcuts even when processShortCuts_ is off, so a change of
  // this flag can add the toolbar to the list or remove it.
  UpdateShortCutRegistration();
  view_->InvalidatePositions();
  view_->TryValidatePositions();
}

void TBarCustomToolbar::SetProcessShortCuts(bool Value) {
  if (Value == processShortCuts_) return;
  processShortCuts_ = Value;
  UpdateShortCutRegistration();
}

void TBarCustomToolbar::SetShrinkMode(TBarShrinkMode Value) {
  if (Value == shrinkMode_) return;
  shrinkMode_ = Value;
  // The size and both offsets belong to the old mode. They are cleared so that Arrange starts from
  // the full contents and not from a length the old mode had cut.
  ClearCurrentSize();
  view_->ChevronOffset = 0;
  view_->WrapOffset = 0;
  Arrange();
}

void TBarCustomToolbar::SetSystemFont(bool Value) {
  if (Value == systemFont_) return;
  systemFont_ = Value;
  view_->InvalidatePositions();
  Arrange();
}

void TBarCustomToolbar::SetFloatingWidth(int Value) {
  if (Value == floatingWidth_) return;
  floatingWidth_ = Value;
  // A docked toolbar only stores the value; LayoutFor reads it as the wrap length once the toolbar
  // floats. Zero means no wrapping.
  if (Floating()) Arrange();
}

void TBarCustomToolbar::BeginUpdate() { view_->BeginUpdate(); }
void TBarCustomToolbar::EndUpdate() { view_->EndUpdate(); }

void TBarCustomToolbar::UpdateMenuBarHook() {
  const bool want = menuBar_ && !ComponentState().Contains(TComponentStateE::csDesigning);
  // Comparing with menuBarHooked_ keeps adding and removing in pairs, so repeated calls are
  // harmless, for example from SetMenuBar and then Loaded.
  if (want == menuBarHooked_) return;
  menuBarHooked_ = want;
  if (want) AddThreadHookProc(this, &MenuBarHookProc, {hpGetMessage});
  else RemoveThreadHookProc(this, &MenuBarHookProc);
}

void TBarCustomToolbar::MenuBarHookProc(TBarHookProcCode Code, HWND, WPARAM WParam, LPARAM LParam) {
  // An Alt key meant for a window that does not pass it on to its form
  // goes to the main form, whose menu bar then hears it. This layer has
  // no MDI client windows, which are the windows that need it, so there
  // is nothing to re-target; the hook is kept so that menu bars join the
  // thread's hooks as the other framework windows expect.
  (void)Code;
  (void)WParam;
  (void)LParam;
}

void TBarCustomToolbar::UpdateShortCutRegistration() {
  // Works out from the current state whether the toolbar belongs in the list, so it can be called
  // after any change to that state. Toolbars in the designer or under destruction never register.
  const bool want = (processShortCuts_ || menuBar_) && !ComponentState().Contains(TComponentStateE::csDesigning) &&
                    !ComponentState().Contains(TComponentStateE::csDestroying) && items_;
  // Guards against a second entry in the list for the same toolbar.
  if (want == registeredForShortCuts_) return;
  registeredForShortCuts_ = want;
  if (want) {
    g_shortCutBars.push_back(this);
    if (!g_shortCutHook && Application) g_shortCutHook = Application->HookMainWindow(&ShortCutHook);
  } else {
    std::erase(g_shortCutBars, this);
    if (g_shortCutBars.empty() && g_shortCutHook && Application) {
      Application->UnhookMainWindow(g_shortCutHook);
      g_shortCutHook = 0;
    }
  }
}

bool TBarCustomToolbar::IsShortCut(TMessage& Message) {
  bool handled = false;
  // The event handler comes first. If it reports the shortcut as handled, the items are not
  // searched.
  if (OnShortCut) OnShortCut(Message, handled);
  if (handled) return true;
  return items_->IsShortCut(Message);
}

bool TBarCustomToolbar::KeyboardOpen(char16_t Key, bool RequirePrimary) {
  (void)RequirePrimary;
  // A hidden toolbar cannot be opened by key, and one already in its modal loop must not enter a
  // second loop.
  if (!HandleAllocated() || !IsWindowVisible(Handle()) || view_->State.Contains(vsModal)) return false;
  // Selectable items and accelerators are looked up in the view, so its layout is brought up to
  // date first.
  view_->ValidatePositions();
  if (Key == 0) {
    // Alt alone: the first item is selected by the keyboard, nothing opens.
    if (!view_->FirstSelectable()) return false;
    view_->EnterModalLoop({bmoKeyboard});
    return true;
  }
  bool only = false;
  TBarItemViewer* v = view_->NextAccel(Key, only);
  if (!v) return false;
  // If the letter belongs to one item only, that item is also executed. If several share it, the
  // found one is merely selected and the user goes on by keyboard.
  view_->EnterModalLoop(only ? TBarModalOptions{bmoKeyboard, bmoExecute} : TBarModalOptions{bmoKeyboard}, v);
  return true;
}

TBarControlItem* TBarCustomToolbar::CreateControlItem(int Index, TControl* AControl) {
  // Without an owner of its own, the toolbar owns the new item, and the name search below runs
  // among its components.
  TComponent* owner = Owner() ? Owner() : this;
  auto* item = new TBarControlItem(owner, AControl);
  if (ComponentState().Contains(TComponentStateE::csDesigning)) {
    // Takes the lowest free number: if names 1 and 2 are in use, the item gets 3.
    for (int n = 1;; ++n) {
      const AnsiString name = Format(kBarControlItemNamePattern, {n});
      if (!owner->FindComponent(name)) {
        item->SetName(name);
        break;
      }
    }
  }
  items_->Insert(Index, item);
  return item;
}

void TBarCustomToolbar::SyncControlItems() {
  // During loading, items and controls may be only partly read in, and syncing then could add a
  // second item for a control whose own item is still to come. Loaded makes the call that is
  // skipped here.
  if (IsLoading(this) || ComponentState().Contains(TComponentStateE::csDestroying)) return;
  // A control that left the toolbar takes its items with it (the control
  // itself stays with whoever has it now).
  for (int k = items_->Count() - 1; k >= 0; --k)
    if (auto* ci = dynamic_cast<TBarControlItem*>(items_->GetItem(k)); ci && ci->Control() &&
                                                                     ci->Control()->Parent() != this) {
      // Must be set before the delete, because otherwise the item would free a control that now
      // lives under another parent. The loop runs backwards so that a deletion does not shift the
      // indexes still to be visited.
      ci->SetDontFreeControl(true);
      delete ci;
    }
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    bool found = false;
    for (int k = 0; k < items_->Count() && !found; ++k)
      if (auto* ci = dynamic_cast<TBarControlItem*>(items_->GetItem(k)); ci && ci->Control() == c) found = true;
    // Controls without an item get one at the end of the list. A control that has one keeps it, so
    // running this again adds nothing.
    if (!found) CreateControlItem(items_->Count(), c);
  }
}

// Puts the child controls in the order of their items on the bar. The inherited list is cut down
// to direct children, sorted by viewer, and each child's own descendants are added right behind
// it.
void TBarCustomToolbar::GetTabOrderList(std::vector<TWinControl*>& List) {
  std::vector<TWinControl*> all;
  TBarCustomDockableWindow::GetTabOrderList(all);
  std::vector<TWinControl*> children;
  for (TWinControl* w : all)
    if (w->Parent() == this) children.push_back(w);
  std::vector<TWinControl*> ordered;
  for (int i = 0; i < view_->ViewerCount(); ++i) {
    auto* ci = dynamic_cast<TBarControlItem*>(view_->Viewers(i)->Item());
    auto* w = ci ? dynamic_cast<TWinControl*>(ci->Control()) : nullptr;
    auto it = std::find(children.begin(), children.end(), w);
    if (!w || it == children.end()) continue;
    ordered.push_back(w);
    // Removing a placed child keeps it from being listed twice. What remains has no viewer and
    // follows in the inherited order.
    children.erase(it);
  }
  ordered.insert(ordered.end(), children.begin(), children.end());
  for (TWinControl* w : ordered) {
    List.push_back(w);
    w->GetTabOrderList(List);
  }
}

void TBarCustomToolbar::Loaded() {
  TBarCustomDockableWindow::Loaded();
  // Runs after the inherited call, which ends the loading state; before that, SyncControlItems
  // would return without doing anything.
  SyncControlItems();
  UpdateMenuBarHook();
  UpdateShortCutRegistration();
}

void TBarCustomToolbar::CreateWnd() {
  TBarCustomDockableWindow::CreateWnd();
  ResetAccessibleWindow(Handle());
}

void TBarCustomToolbar::DefineProperties(TFiler* Filer) {
  TBarCustomDockableWindow::DefineProperties(Filer);
  // The property is stored only when the hint differs from the default. ReadWideStringProperty and
  // WriteWideStringProperty handle the wide string.
  Filer->DefineProperty(
      "ChevronHint", [this](TReader& r) { SetChevronHint(ReadWideStringProperty(r)); },
      [this](TWriter& w) { WriteWideStringProperty(w, chevronHint_); }, chevronHint_ != kDefaultChevronHint);
}

void TBarCustomToolbar::AlignControls(TControl*, TRect&) {
  // SyncControlItems and Arrange can both cause another alignment request. The count stops such a
  // request from recursing.
  if (arranging_ > 0) return;
  ++arranging_;
  ScopeGuard done([this] { --arranging_; });
  SyncControlItems();
  Arrange();
}

void TBarCustomToolbar::InitiateAction() {
  items_->InitiateAction();
  if (!updateActions_) return;
  // Items without a visible viewer, such as those cut off by the chevron, are not updated here.
  for (int i = 0; i < view_->ViewerCount(); ++i)
    if (TBarItemViewer* v = view_->Viewers(i); v->Show) v->Item()->InitiateAction();
}

// ---------------------------------------------------------------------------
// Layout

int TBarCustomToolbar::ChevronLength() {
  TBarItemViewer* v = nullptr;
  for (int i = view_->ViewerCount() - 1; i >= 0 && !v; --i)
    if (view_->Viewers(i)->Item() == chevronItem_) v = view_->Viewers(i);
  // Before the view has a viewer for the chevron, the fixed length stands in, so layout and
  // minimum size can still be worked out.
  if (!v) return kChevronLength;
  int w = 0, h = 0;
  v->CalcSize(nullptr, w, h);
  return view_->Orientation() == bvoVertical ? h : w;
}

// Sets up the view for one kind of dock and lays it out. The orientation comes first, because the
// chevron's length and the choice between width and height depend on it.
TPoint TBarCustomToolbar::LayoutFor(TBarDockType DockType) {
  TBarDock* dock = CurrentDock();
  const bool docked = Docked() && dock;
  // 1. Orientation.
  TBarViewOrientation orientation = bvoHorizontal;
  if (DockType == dtLeftRight) orientation = bvoVertical;
  else if (DockType == dtFloating) orientation = bvoFloating;
  view_->SetOrientation(orientation);
  const bool vertical = orientation == bvoVertical;
  TPoint nc{0, 0};
  if (docked) GetDockedNCAreaSize(nc);
  // The non-client size along the bar. Dock and toolbar lengths include it but the view's do not,
  // so it is subtracted from both below.
  const int ncAlong = vertical ? nc.Y : nc.X;
  // 2. The wrap length.
  int wrap = 0;
  if (DockType == dtFloating) {
    wrap = floatingWidth_;
  } else if (docked && shrinkMode_ == bsmWrap) {
    const int inner = vertical ? dock->ClientHeight() : dock->ClientWidth();
    // With a dock 400 wide and a non-client width of 10, the items wrap at 390. The result never
    // drops below 0.
    wrap = std::max(0, inner - ncAlong);
  }
  view_->WrapOffset = wrap;
  // 3. The chevron limit.
  view_->ChevronSize = ChevronLength();
  // A current size of 200 with 10 of non-client area leaves 190 for the items before the chevron
  // appears. A current size of 0 means the toolbar has not been shrunk, so there is no limit.
  view_->ChevronOffset =
      docked && shrinkMode_ == bsmChevron && CurrentSize() > 0 ? std::max(0, CurrentSize() - ncAlong) : 0;
  // 4. The layout.
  return view_->UpdatePositions();
}

TPoint TBarCustomToolbar::ArrangeControls(TBarDockType DockType) {
  ++inArrange_;
  ScopeGuard done([this] { --inArrange_; });
  LayoutFor(DockType);
  // Returns baseSize_ and not the size from LayoutFor, because behind a chevron the latter covers
  // only the items that fit.
  return baseSize_;
}

void TBarCustomToolbar::ViewAutoSized(int Width, int Height) {
  const TPoint old = baseSize_;
  // Behind a chevron the layout is shorter than the contents; the dock
  // goes on measuring the toolbar by its whole length.
  bool chevronShown = false;
  for (int i = view_->ViewerCount() - 1; i >= 0; --i)
    if (view_->Viewers(i)->Item() == chevronItem_) {
      chevronShown = view_->Viewers(i)->Show;
      break;
    }
  if (chevronShown && view_->ChevronOffset > 0 && old.X > 0 && old.Y > 0) {
    // Only the thickness is taken over. If a horizontal toolbar of 300 by 22 is laid out at 190 by
    // 24 behind its chevron, the base size becomes 300 by 24.
    if (view_->Orientation() == bvoVertical) baseSize_.X = Width;
    else baseSize_.Y = Height;
  } else {
    baseSize_ = TPoint{Width, Height};
  }
  // Arranges only when the change came from outside an arrange or a measurement, where inArrange_
  // is 0. Otherwise this call and Arrange would keep calling each other.
  if (inArrange_ == 0 && baseSize_ != old && Parent() && !IsLoading(this)) Arrange();
}

void TBarCustomToolbar::GetBaseSize(TPoint& Size) {
  if (!view_->ValidatedPositions()) {
    // Asking for the size must not move anything, so the count is raised to keep ViewAutoSized
    // from arranging while the positions are validated.
    ++inArrange_;
    ScopeGuard done([this] { --inArrange_; });
    view_->TryValidatePositions();
  }
  Size = baseSize_;
}

void TBarCustomToolbar::GetMinShrinkSize(int& MinSize) {
  TPoint nc{0, 0};
  GetDockedNCAreaSize(nc);
  const bool vertical = CurrentDock() && CurrentDock()->DockType() == dtLeftRight;
  // With a 12 pixel chevron and a non-client width of 10, the minimum is 12 + 10 + 12 = 34.
  MinSize = ChevronLength() + (vertical ? nc.Y : nc.X) + 12;
}

// An item counts as a control at that point unless its style lets clicks through. In the designer
// only real controls count.
bool TBarCustomToolbar::ControlExistsAtPos(TPoint P) {
  if (TBarCustomDockableWindow::ControlExistsAtPos(P)) return true;
  if (ComponentState().Contains(TComponentStateE::csDesigning)) return false;
  TBarItemViewer* v = view_->ViewerFromPoint(P);
  return v && !v->Item()->ItemStyle().Contains(isClicksTransparent);
}

// ---------------------------------------------------------------------------
// Saved positions

void TBarCustomToolbar::WritePositionData(const TPositionHookData& Data) {
  if (Data.WriteIntProc) Data.WriteIntProc(Name(), "FloatRightX", floatingWidth_, Data.ExtraData);
}

void TBarCustomToolbar::ReadPositionData(const TPositionHookData& Data) {
  // No wider than the desktop.
  if (Data.ReadIntProc)
    SetFloatingWidth(
        std::clamp(Data.ReadIntProc(Name(), "FloatRightX", 0, Data.ExtraData), 0, Screen->DesktopRect().Width()));
}

// ---------------------------------------------------------------------------
// Floating resize

void TBarCustomToolbar::BuildPotentialSizeList(std::vector<TPoint>& List) {
  // Lists the sizes a floating toolbar can take by measuring the contents at ever smaller wrap
  // lengths. The view is borrowed for this and put back afterwards.
  List.clear();
  ++inArrange_;
  const TBarViewOrientation oldOrientation = view_->Orientation();
  const int oldWrap = view_->WrapOffset, oldChevron = view_->ChevronOffset;
  // The real layout is redone before inArrange_ is lowered, so the size it reports does not start
  // an arrange.
  ScopeGuard restore([&] {
    view_->SetOrientation(oldOrientation);
    view_->WrapOffset = oldWrap;
    view_->ChevronOffset = oldChevron;
    view_->UpdatePositions();
    --inArrange_;
  });
  view_->SetOrientation(bvoFloating);
  view_->ChevronOffset = 0;
  TRect margins;
  view_->GetMargins(bvoFloating, margins);
  // The margins alone take up this width, so a narrower wrap length would leave no room for an
  // item.
  const int narrowest = margins.Left + margins.Right;
  view_->WrapOffset = floatingWidth_;
  TPoint first = view_->MeasurePositions();
  if (floatingWidth_ != 0) {
    // The single row first, whatever the width now is.
    view_->WrapOffset = 0;
    first = view_->MeasurePositions();
  }
  List.push_back(first);
  int width = first.X;
  while (width - 1 > narrowest) {
    // Say the single row is 120 by 22. Wrapping at 119 gives 90 by 44, a new entry; wrapping at 89
    // gives 70 by 44, which replaces it; wrapping at 69 gives 60 by 66, another entry.
    view_->WrapOffset = width - 1;
    const TPoint s = view_->MeasurePositions();
    // One entry for each number of rows: the narrowest.
    if (s.Y == List.back().Y) List.back() = s;
    else List.push_back(s);
    // Jumps straight to the measured width, since the lengths in between would give the same
    // layout. The other bound makes width fall by at least 1 each time, so the loop ends even if
    // an item is wider than the wrap length.
    width = std::min(width - 1, static_cast<int>(s.X));
  }
}

void TBarCustomToolbar::ResizeBegin(int Edge) {
  resize_ = std::make_unique<ResizeState>();
  ResizeState& st = *resize_;
  st.Edge = Edge;
  st.ByHeight = Edge == HTTOP || Edge == HTBOTTOM;
  GetCursorPos(&st.StartCursor);
  st.StartSize = TSize{Width(), Height()};
  st.StartFloatingWidth = floatingWidth_;
  std::vector<TPoint> sizes;
  BuildPotentialSizeList(sizes);
  // Each size is paired with its own width as the wrap length, which ResizeTrackAccept later
  // stores as the floating width.
  for (const TPoint& s : sizes) st.Sizes.push_back({s, s.X});
  std::stable_sort(st.Sizes.begin(), st.Sizes.end(), [&](const auto& a, const auto& b) {
    return st.ByHeight ? a.Size.Y < b.Size.Y : a.Size.X < b.Size.X;
  });
  // The dead zone never reaches a neighbouring size.
  const int key = st.ByHeight ? st.StartSize.cy : st.StartSize.cx;
  for (const auto& e : st.Sizes) {
    const int k = st.ByHeight ? e.Size.Y : e.Size.X;
    // For a start width of 200 and sizes 150, 194, 200 and 260, the nearest other size is 6 away,
    // so the dead zone shrinks from 12 to 5.
    if (k != key) st.DeadZone = std::min(st.DeadZone, std::abs(k - key) - 1);
  }
  st.DeadZone = std::max(0, st.DeadZone);
}

bool TBarCustomToolbar::ResizeTrack(int Edge, TPoint Cursor, TSize& ClientSize) {
  if (!resize_ || resize_->Sizes.empty()) return false;
  const ResizeState& st = *resize_;
  int delta = 0;
  // Delta is positive when the drag enlarges the toolbar, whichever edge is held. Moving the left
  // edge from 500 to 470 gives +30.
  if (st.ByHeight) delta = Edge == HTTOP ? st.StartCursor.Y - Cursor.Y : Cursor.Y - st.StartCursor.Y;
  else
    delta = (Edge == HTLEFT || Edge == HTTOPLEFT || Edge == HTBOTTOMLEFT) ? st.StartCursor.X - Cursor.X
                                                                         : Cursor.X - st.StartCursor.X;
  if (std::abs(delta) <= st.DeadZone) {
    ClientSize = st.StartSize;
    return true;
  }
  const int startKey = st.ByHeight ? st.StartSize.cy : st.StartSize.cx;
  const int extent = startKey + delta;
  auto keyOf = [&](const ResizeState::Entry& e) { return st.ByHeight ? e.Size.Y : e.Size.X; };
  // The nearest size not beyond the cursor in the direction of the drag;
  // past the last size, the last one.
  const ResizeState::Entry* pick = nullptr;
  if (delta > 0) {
    // The sizes are in ascending order, so the last match is the largest that fits. From 200 with
    // sizes 150, 200 and 260, an extent of 230 stays at 200 and 265 gives 260.
    for (const auto& e : st.Sizes)
      if (keyOf(e) <= extent) pick = &e;
    if (!pick) pick = &st.Sizes.front();
  } else {
    // Walking down from the largest size, the last match is the smallest one not below the extent.
    // With the same sizes, 170 stays at 200, while 150 or anything less gives 150.
    for (auto it = st.Sizes.rbegin(); it != st.Sizes.rend(); ++it)
      if (keyOf(*it) >= extent) pick = &*it;
    if (!pick) pick = &st.Sizes.back();
    // The starting size need not be in the list. With sizes 150 and 260 and a start of 200,
    // shrinking to 170 would pick 260, so the toolbar keeps its size instead of growing.
    if (keyOf(*pick) > startKey) {
      ClientSize = st.StartSize;
      return true;
    }
  }
  // The mirror case: enlarging from 200 to 230 with sizes 150 and 260 would pick 150, so the size
  // is kept.
  if (delta > 0 && keyOf(*pick) < startKey) {
    ClientSize = st.StartSize;
    return true;
  }
  ClientSize = TSize{pick->Size.X, pick->Size.Y};
  return true;
}

void TBarCustomToolbar::ResizeTrackAccept(TSize ClientSize) {
  if (!resize_) return;
  const ResizeState& st = *resize_;
  // The start is checked before the list, since a matching entry would replace a floating width of
  // 0 with an explicit one.
  if (ClientSize == st.StartSize) {
    SetFloatingWidth(st.StartFloatingWidth);
    return;
  }
  for (const auto& e : st.Sizes)
    if (e.Size.X == ClientSize.cx && e.Size.Y == ClientSize.cy) {
      SetFloatingWidth(e.Wrap);
      return;
    }
}

// Once the state is gone, ResizeTrack returns false and ResizeTrackAccept does nothing until the
// next ResizeBegin.
void TBarCustomToolbar::ResizeEnd() { resize_.reset(); }

// ---------------------------------------------------------------------------
// Painting and input

void TBarCustomToolbar::Paint() {
  if (ComponentState().Contains(TComponentStateE::csDesigning) && !Docked()) {
    const TRect r = ClientRect();
    HDC dc = Canvas()->Handle();
    TSavedDC saved(dc);
    HPEN pen = CreatePen(PS_DOT, 1, GetSysColor(COLOR_BTNSHADOW));
    ScopeGuard freePen([&] { DeleteObject(pen); });
    SelectObject(dc, pen);
    SelectObject(dc, GetStockBrush(NULL_BRUSH));
    Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
  }
  view_->DrawSubitems(Canvas());
}

void TBarCustomToolbar::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TBarCustomDockableWindow::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || ComponentState().Contains(TComponentStateE::csDesigning)) return;
  // While the modal loop runs, it handles the mouse itself, so a press must not start another
  // loop.
  if (!HandleAllocated() || view_->State.Contains(vsModal)) return;
  TPoint p{X, Y};
  ::ClientToScreen(Handle(), &p);
  // UpdateSelection expects screen coordinates, while BoundsRect below is tested with the client
  // point.
  view_->UpdateSelection(&p, true);
  TBarItemViewer* v = view_->Selected();
  // A press on empty space, outside the selected item, does not enter the menu loop.
  if (!v || !PtInRect(v->BoundsRect, TPoint{X, Y})) return;
  view_->MouseOverSelected = true;
  // The press goes through the menu loop: it pushes the button or opens
  // its menu, and a chosen item's click runs after the loop.
  view_->EnterModalLoop({bmoMouseDown});
}

void TBarCustomToolbar::MouseMove(TShiftState Shift, int X, int Y) {
  TBarCustomDockableWindow::MouseMove(Shift, X, Y);
  if (ComponentState().Contains(TComponentStateE::csDesigning) || !HandleAllocated()) return;
  if (view_->State.Contains(vsModal)) return;
  TPoint p{X, Y};
  ::ClientToScreen(Handle(), &p);
  view_->UpdateSelection(&p, true);
  view_->MouseOverSelected = view_->Selected() != nullptr;
}

// Cases that answer a message in full return at once. Those that only react to it break, so the
// inherited handler still sees the message.
void TBarCustomToolbar::Dispatch(TMessage& Message) {
  if (ReflectChildWindowColor(Message)) return;
  if (Message.Msg == WM_GETOBJECT && HandleViewGetObject(view_.get(), Message)) return;
  switch (Message.Msg) {
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of this WParam itself, so they are masked off. Alt+Space is
      // left to the system for the window menu, and nothing opens while a window has the mouse
      // captured.
      if ((Message.WParam & 0xFFF0) == SC_KEYMENU && menuBar_ && Message.LParam != ' ' && !GetCapture()) {
        const char16_t key = KeyCharToWideChar(static_cast<Word>(Message.LParam));
        // Alt alone (key 0) selects the first item; a letter no item has
        // beeps, except the one for the window menu of a child.
        if (!KeyboardOpen(key, true) && key != 0 && key != u'-') MessageBeep(0);
        // The key counts as handled even when no item matched.
        Message.Result = 1;
        return;
      }
      break;
    case CM_DIALOGKEY:
      // Pressing Alt shows the accelerator underlines, which a menu bar otherwise hides through
      // vsUseHiddenAccels.
      if (menuBar_ && Message.WParam == VK_MENU) view_->UpdateAccelVisibility(true);
      break;
    case CM_DIALOGCHAR:
      // Only for toolbars that are not menu bars; a menu bar receives its letters through
      // SC_KEYMENU above.
      if (!menuBar_ && Message.WParam != 0 && !ComponentState().Contains(TComponentStateE::csDesigning)) {
        const char16_t key = KeyCharToWideChar(static_cast<Word>(Message.WParam));
        if (KeyboardOpen(key, false)) {
          Message.Result = 1;
          return;
        }
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(Message.LParam) == HTCLIENT && HandleAllocated() &&
          !ComponentState().Contains(TComponentStateE::csDesigning)) {
        TPoint p;
        GetCursorPos(&p);
        const TPoint c = ScreenToClient(p);
        if (TBarItemViewer* v = view_->ViewerFromPoint(c)) {
          HCURSOR cursor = nullptr;
          const TPoint in = v->ScreenToClient(p);
          v->GetCursor(in.X, in.Y, cursor);
          // An item that sets no cursor leaves the message to the inherited handler.
          if (cursor) {
            ::SetCursor(cursor);
            Message.Result = 1;
            return;
          }
        }
      }
      break;
    case CM_MOUSELEAVE:
      // The selection is kept while a menu loop runs or the view holds the mouse, because the
      // pointer may then leave the toolbar without ending the action.
      if (!view_->State.Contains(vsModal) && !view_->Captured) {
        view_->MouseOverSelected = false;
        view_->SetSelected(nullptr);
      }
      break;
    case WM_CONTEXTMENU:
      if (!view_->State.Contains(vsModal)) view_->SetSelected(nullptr);
      break;
    case WM_CANCELMODE:
      if (view_->State.Contains(vsModal)) view_->EndModal();
      break;
    case CM_SHOWHINTCHANGED:
      // The inherited handler runs first, in this case and the next three, so that the toolbar's
      // own state is up to date when it is read or measured.
      TBarCustomDockableWindow::Dispatch(Message);
      if (ShowHint()) view_->Style += vsAlwaysShowHints;
      else view_->Style -= vsAlwaysShowHints;
      return;
    case CM_COLORCHANGED:
      TBarCustomDockableWindow::Dispatch(Message);
      view_->BackgroundColor = Color();
      return;
    case CM_FONTCHANGED:
      TBarCustomDockableWindow::Dispatch(Message);
      if (!systemFont_) {
        view_->InvalidatePositions();
        Arrange();
      }
      return;
    case CM_WININICHANGE:
      TBarCustomDockableWindow::Dispatch(Message);
      if (Message.WParam == SPI_SETNONCLIENTMETRICS) {
        // The menu font is refreshed before the layout is thrown away, so the new measurement uses
        // the new font.
        UpdateMenuFont();
        view_->InvalidatePositions();
        Arrange();
      }
      return;
    case CM_HINTSHOW: {
      auto* info = reinterpret_cast<THintInfo*>(Message.LParam);
      TBarItemViewer* v = info ? view_->ViewerFromPoint(info->CursorPos) : nullptr;
      // An item with neither a hint of its own nor a viewer that supplies hints is passed on as
      // null, the same as a point with no item.
      Message.Result =
          AnswerViewerHint(v && (!v->Item()->Hint().empty() || v->HasOwnHints()) ? v : nullptr, Message.LParam);
      return;
    }
    default: break;
  }
  TBarCustomDockableWindow::Dispatch(Message);
}
