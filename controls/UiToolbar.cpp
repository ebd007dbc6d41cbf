// The toolbar panel, its control list and its customise captions.

#include <algorithm>

#include "controls/UiButton.h"
#include "controls/UiGrafx.h"
#include "controls/UiPanel.h"
#include "platform/core/Filer.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"

namespace {

bool Loading(const TComponent* c) { return c->ComponentState().Contains(TComponentStateE::csLoading); }
bool IsDestroying(const TComponent* c) { return c->ComponentState().Contains(TComponentStateE::csDestroying); }

}  // namespace

// ---------------------------------------------------------------------------
// TUiToolbarControlList

TUiToolbarControlList::TUiToolbarControlList(TUiToolbar* Toolbar) : toolbar_(Toolbar) {}

TUiToolbarControlList::~TUiToolbarControlList() = default;

int TUiToolbarControlList::IndexOfControl(const TControl* Control) const {
  // The position in items_ is the layout order, which PositionControls walks from start to end.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].control == Control) return static_cast<int>(i);
  return -1;
}

int TUiToolbarControlList::IndexOfName(const AnsiString& Name) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (SameText(items_[i].name, Name)) return static_cast<int>(i);
  return -1;
}

void TUiToolbarControlList::AddControl(TControl* Control) {
  if (!Control || IndexOfControl(Control) >= 0) return;
  // The name is a copy taken now. WriteNames asks the control for its current name and uses the
  // copy only for entries without a control.
  items_.push_back({Control, Control->Name()});
  // The toolbar hears when the control goes.
  Control->FreeNotification(toolbar_);
}

void TUiToolbarControlList::AddName(const AnsiString& Name) {
  if (IndexOfName(Name) >= 0) return;
  // An entry without a control holds a place in the order, and the layout passes over it.
  items_.push_back({nullptr, Name});
}

void TUiToolbarControlList::RemoveControl(TControl* Control) {
  int i = IndexOfControl(Control);
  if (i >= 0) items_.erase(items_.begin() + i);
}

bool TUiToolbarControlList::RemoveComponent(const TComponent* Component) {
  // The comparison is made on TComponent pointers and Component is not cast down. On a removal
  // notice it may already be partly destroyed, and a dynamic_cast to TControl would then fail.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].control && static_cast<const TComponent*>(items_[i].control) == Component) {
      items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  return false;
}

void TUiToolbarControlList::RemoveName(const AnsiString& Name) {
  int i = IndexOfName(Name);
  if (i >= 0) items_.erase(items_.begin() + i);
}

void TUiToolbarControlList::WriteNames(TWriter& Writer) const {
  Writer.WriteListBegin();
  for (const Item& it : items_) {
    AnsiString name = it.control ? it.control->Name() : it.name;
    // A control without a name could not be found again on reading, so it is left out.
    if (!name.empty()) Writer.WriteIdent(name);
  }
  Writer.WriteListEnd();
}

void TUiToolbarControlList::ReadNames(TReader& Reader) {
  // Only the names are kept here, as the controls they stand for may not have been read yet.
  // ResolveNames looks them up later. Even an empty list makes readNames_ non-null, which tells a
  // stored list from none.
  readNames_ = std::make_unique<TStringList>();
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) {
    AnsiString name = Reader.ReadIdent();
    // Names differing only in case count as the same, and the first one read keeps its place.
    bool present = false;
    for (int i = 0; i < readNames_->Count(); ++i)
      if (SameText(readNames_->Strings(i), name)) present = true;
    if (!present) readNames_->Add(name);
  }
  Reader.ReadListEnd();
}

void TUiToolbarControlList::ResolveNames(TComponent* Owner) {
  auto addChildren = [this] {
    for (int i = 0; i < toolbar_->ControlCount(); ++i) AddControl(toolbar_->Controls(i));
  };
  // With no stored list, the layout order is simply the order of the children.
  if (!readNames_) {
    addChildren();
    return;
  }
  // The names are moved out and so used once. A later call would take the path above, where
  // AddControl passes over controls already listed.
  std::unique_ptr<TStringList> names = std::move(readNames_);
  bool rebuild = false;
  for (int i = 0; i < names->Count(); ++i) {
    auto* c = dynamic_cast<TControl*>(Owner->FindComponent(names->Strings(i)));
    if (!c) continue;
    // The stored order becomes the layout order, because controls are added as their names come.
    // Names that lead to no control are skipped.
    if (c->Parent() == toolbar_) {
      AddControl(c);
    } else if (c->Parent()) {
      RemoveName(names->Strings(i));
      // A named control that now sits in another parent shows that the stored list is out of date.
      // The children it does not mention are then added behind those it does.
      rebuild = true;
    }
  }
  if (rebuild) addChildren();
}

// ---------------------------------------------------------------------------
// TUiCustomizeCaptions

TUiCustomizeCaptions::TUiCustomizeCaptions()
    : captions_{"Customize Toolbar", "Uncheck to hide control", "Close",           "Move Up",
                "Move Down",         "Text Options",            "No text labels", "Show text labels",
                "Selective text on right"} {}

const AnsiString& TUiCustomizeCaptions::Captions(int Index) const {
  static const AnsiString none;
  // Indexes run from 1 to 9. Outside that range the caller gets a reference to a static empty
  // string, which stays valid after the return.
  if (Index < 1 || Index > 9) return none;
  return captions_[Index - 1];
}

void TUiCustomizeCaptions::SetCaptions(int Index, const AnsiString& Value) {
  if (Index >= 1 && Index <= 9) captions_[Index - 1] = Value;
}

void TUiCustomizeCaptions::Assign(TPersistent* Source) {
  if (auto* s = dynamic_cast<TUiCustomizeCaptions*>(Source)) {
    std::copy(std::begin(s->captions_), std::end(s->captions_), std::begin(captions_));
    return;
  }
  TPersistent::Assign(Source);
}

// ---------------------------------------------------------------------------
// TUiToolbar

TUiToolbar::TUiToolbar(TComponent* AOwner) : TUiCustomPanel(AOwner) {
  // The panel's and TControl's setters are called by qualified name, here and below. The toolbar's
  // own would clear autoStyle_ or apply the automatic size.
  TUiCustomPanel::SetBorderInner(fsNone);
  TUiCustomPanel::SetBorderOuter(fsGroove);
  TUiCustomPanel::SetBorderSides(TSides{sdTop});
  SetBorderWidth(0);
  TControl::SetAlign(alTop);
  SetBounds(Left(), Top(), 32, 32);
  SetShowDockClientCaptions(false);
  SetFullRepaint(false);
  // Until this point controlList_ is null. The calls above can already reach the layout code,
  // which is why AlignControls and PositionControls test for it.
  controlList_ = CreateControlList();
  background_ = std::make_unique<TBitmap>();
  background_->OnChange = [this](TObject*) { Invalidate(); };
  imageChangeLink_ = std::make_unique<TChangeLink>();
  imageChangeLink_->OnChange = [this](TObject*) { Invalidate(); };
  customizeCaptions_ = std::make_unique<TUiCustomizeCaptions>();
}

TUiToolbar::~TUiToolbar() {
  if (images_) images_->UnRegisterChanges(imageChangeLink_.get());
  // The children go with the panel; nothing lays them out meanwhile.
  controlList_->Clear();
  // With this flag left on, AlignControls and PositionControls return at once.
  positioning_ = true;
}

std::unique_ptr<TUiToolbarControlList> TUiToolbar::CreateControlList() {
  return std::make_unique<TUiToolbarControlList>(this);
}

// The groove sits on the side facing the window's edge.
void TUiToolbar::ApplyAutoStyle(TAlign Value) {
  // The panel's setters are used directly, because the toolbar's own would clear autoStyle_ and so
  // end the automatic style while applying it.
  TUiCustomPanel::SetBorderInner(fsNone);
  TUiCustomPanel::SetBorderOuter(showDivider_ ? fsGroove : fsNone);
  switch (Value) {
    case alLeft: TUiCustomPanel::SetBorderSides(TSides{sdLeft}); break;
    case alRight: TUiCustomPanel::SetBorderSides(TSides{sdRight}); break;
    case alBottom: TUiCustomPanel::SetBorderSides(TSides{sdBottom}); break;
    default: TUiCustomPanel::SetBorderSides(TSides{sdTop}); break;
  }
  Invalidate();
}

void TUiToolbar::SetBorderInner(TFrameStyle v) {
  // Any assignment through this setter ends the automatic style, even one that repeats the present
  // value.
  autoStyle_ = false;
  TUiCustomPanel::SetBorderInner(v);
}

void TUiToolbar::SetBorderOuter(TFrameStyle v) {
  autoStyle_ = false;
  TUiCustomPanel::SetBorderOuter(v);
}

void TUiToolbar::SetBorderSides(TSides v) {
  autoStyle_ = false;
  TUiCustomPanel::SetBorderSides(v);
}

void TUiToolbar::SetAlign(TAlign v) {
  if (autoStyle_) ApplyAutoStyle(v);
  TControl::SetAlign(v);
  // The bar starts again at 32 pixels across its new direction, and PositionControls later fits
  // that size to the rows.
  if (autoResize_) {
    if (v == alLeft || v == alRight) SetBounds(Left(), Top(), 32, Height());
    else SetBounds(Left(), Top(), Width(), 32);
  }
}

void TUiToolbar::CheckAutoResizeParent(bool& Value) {
  if (!Value || !Parent()) return;
  AnsiString name = Parent()->ClassName();
  // Under these parents automatic sizing is turned off. The match is on the exact class name, so a
  // derived class with a name of its own does not count.
  if (name == "TPageScroller" || name == "TToolbar") Value = false;
}

void TUiToolbar::SetParent(TWinControl* AParent) {
  TUiCustomPanel::SetParent(AParent);
  // The member itself is passed by reference, so moving under such a parent clears autoResize_ in
  // place. It is not set again on leaving.
  CheckAutoResizeParent(autoResize_);
}

void TUiToolbar::SetAutoResize(bool v) {
  // The check comes before the comparison: a request for true may become false here, and then
  // often equals the value already held.
  CheckAutoResizeParent(v);
  if (v == autoResize_) return;
  autoResize_ = v;
  PositionControls();
}

void TUiToolbar::SetBackground(TBitmap* v) {
  if (v) background_->Assign(v);
  else background_->SetSize(0, 0);
  Invalidate();
}

void TUiToolbar::SetCustomizeCaptions(TUiCustomizeCaptions* v) {
  if (v) customizeCaptions_->Assign(v);
}

void TUiToolbar::SetImages(TCustomImageList* v) {
  if (images_) images_->UnRegisterChanges(imageChangeLink_.get());
  images_ = v;
  if (images_) {
    images_->RegisterChanges(imageChangeLink_.get());
    // This brings the notice on which Notification clears images_ when the list is destroyed
    // first.
    images_->FreeNotification(this);
  }
  Invalidate();
}

void TUiToolbar::SetRegIniFile(TUiRegIniFile* v) {
  regIniFile_ = v;
  if (v) v->FreeNotification(this);
}

void TUiToolbar::SetMargin(int v) {
  if (v == margin_) return;
  margin_ = v;
  PositionControls();
}

void TUiToolbar::SetTopMargin(int v) {
  if (v == topMargin_) return;
  topMargin_ = v;
  PositionControls();
}

void TUiToolbar::SetRowHeight(int v) {
  if (v == rowHeight_) return;
  rowHeight_ = v;
  PositionControls();
}

void TUiToolbar::SetWrapControls(bool v) {
  if (v == wrapControls_) return;
  wrapControls_ = v;
  PositionControls();
}

// The tool button has no orientation of its own: only the layout changes.
void TUiToolbar::SetOrientation(TOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  PositionControls();
}

void TUiToolbar::SetShowDivider(bool v) {
  if (v == showDivider_) return;
  showDivider_ = v;
  // The panel's setter is called, so hiding or showing the divider leaves the automatic style on.
  TUiCustomPanel::SetBorderOuter(v ? fsGroove : fsNone);
}

// Every child hears of the change; a setting made by hand is no preset.
void TUiToolbar::ButtonSettingChanged(UINT Notice) {
  for (int i = 0; i < ControlCount(); ++i) Controls(i)->Perform(Notice);
  if (!changingTextOptions_) textOptions_ = TUiToolbarTextOptions::ttoCustom;
}

void TUiToolbar::SetShowButtonCaptions(bool v) {
  if (v == showButtonCaptions_) return;
  showButtonCaptions_ = v;
  ButtonSettingChanged(CM_TOOLBARSHOWCAPTION);
}

void TUiToolbar::SetButtonLayout(TButtonLayout v) {
  if (v == buttonLayout_) return;
  buttonLayout_ = v;
  ButtonSettingChanged(CM_TOOLBARBUTTONLAYOUT);
}

void TUiToolbar::SetButtonWidth(int v) {
  if (v == buttonWidth_) return;
  buttonWidth_ = v;
  ButtonSettingChanged(CM_TOOLBARBUTTONSIZE);
}

void TUiToolbar::SetButtonHeight(int v) {
  if (v == buttonHeight_) return;
  buttonHeight_ = v;
  ButtonSettingChanged(CM_TOOLBARBUTTONSIZE);
}

void TUiToolbar::SetTextOptions(TUiToolbarTextOptions v) {
  if (v == textOptions_) return;
  changingTextOptions_ = true;
  // Without this flag the setters called by SetButtonSize would turn textOptions_ back to
  // ttoCustom through ButtonSettingChanged. The guard clears it on every way out, an exception
  // included.
  ScopeGuard done([this] { changingTextOptions_ = false; });
  textOptions_ = v;
  switch (v) {
    case TUiToolbarTextOptions::ttoNoTextLabels: SetButtonSize(25, 25, false, blGlyphLeft); break;
    case TUiToolbarTextOptions::ttoShowTextLabels: SetButtonSize(60, 40, true, blGlyphTop); break;
    case TUiToolbarTextOptions::ttoSelectiveTextOnRight: SetButtonSize(60, 25, true, blGlyphLeft); break;
    case TUiToolbarTextOptions::ttoCustom: break;
  }
}

void TUiToolbar::SetButtonSize(int Width, int Height, bool ShowCaptions, TButtonLayout Layout) {
  SetButtonLayout(Layout);
  SetShowButtonCaptions(ShowCaptions);
  SetButtonWidth(Width);
  SetButtonHeight(Height);
  // The layout handed to the buttons follows the height and not the Layout argument: 60 x 40 with
  // captions puts the glyph on top, while 60 x 25 puts it on the left.
  TButtonLayout buttonLayout = ShowCaptions && Height >= 31 ? blGlyphTop : blGlyphLeft;
  DisableAlign();
  {
    // The guard ends with this block, so alignment is on again before the row height is set.
    ScopeGuard enable([this] { EnableAlign(); });
    // The setters above send a notice only when their value changes. This loop gives the size to
    // each tool button in any case.
    for (int i = 0; i < ControlCount(); ++i)
      if (auto* b = dynamic_cast<TUiToolButton*>(Controls(i)))
        b->ApplyToolbarButtonSize(Width, Height, ShowCaptions, buttonLayout);
  }
  // In a vertical bar the rows stand side by side, so their thickness is the button's width.
  if (orientation_ == orVertical) SetRowHeight(Width);
  else SetRowHeight(Height);
  // SetRowHeight does nothing when the height stays the same, though the button widths may have
  // changed. This call lays the controls out in that case too.
  PositionControls();
}

int TUiToolbar::GetRowHeight(int Row) {
  (void)Row;
  return rowHeight_;
}

void TUiToolbar::PositionControl(int Index, int Row, int& Position) {
  TControl* c = controlList_->Controls(Index);
  // Null is an entry known by name only. It leaves Position as it was.
  if (!c || IsDestroying(c)) return;
  // Rows count from 1, so the first has no offset.
  int offset = (Row - 1) * GetRowHeight(Row);
  if (orientation_ == orHorizontal) {
    // The control is centred in its row. In row 2, with a row height of 28, a top margin of 2 and
    // a control 22 high, y is 28 + 2 + 14 - 11 = 33.
    int y = offset + topMargin_ + rowHeight_ / 2 - c->Height() / 2;
    // A control read right to left is placed from the right edge.
    const int x = c->UseRightToLeftReading() ? Width() - c->Width() - Position : Position;
    c->SetBounds(x, y, c->Width(), c->Height());
    // Position moves on by the same amount for a mirrored control. In a 300-pixel bar, a control
    // 25 wide at position 4 lands at x = 271, and the next one goes to its left.
    Position += c->Width();
  } else {
    int x = offset + margin_ + rowHeight_ / 2 - c->Width() / 2;
    c->SetBounds(x, Position, c->Width(), c->Height());
    Position += c->Height();
  }
}

void TUiToolbar::PositionControls() {
  if (!controlList_ || positioning_ || Loading(this) || IsDestroying(this)) return;
  // Moving a child or resizing the bar makes the bar realign, which leads back here through
  // AlignControls. The flag turns such calls away until this pass is done.
  positioning_ = true;
  ScopeGuard done([this] { positioning_ = false; });
  const bool horizontal = orientation_ == orHorizontal;
  int position = margin_, widest = 0, row = 1, placed = 0;
  bool wrapped = false;
  for (int i = 0; i < controlList_->Count(); ++i) {
    TControl* c = controlList_->Controls(i);
    // A hidden control takes no room but keeps its place in the list, so it comes back where it
    // was.
    if (!c || c->Parent() != this || !c->Visible()) continue;
    int extent = horizontal ? c->Width() : c->Height();
    int room = (horizontal ? Width() : Height()) - margin_;
    // In a 100-pixel bar with a margin of 4, room is 96. Two controls of 40 end at 84; a third
    // would end at 124 and starts row 2 at position 4. The very first control is not wrapped,
    // however wide, so row 1 is not left empty.
    if (wrapControls_ && placed > 0 && room < position + extent) {
      widest = std::max(widest, position);
      position = margin_;
      ++row;
      wrapped = true;
    }
    PositionControl(i, row, position);
    ++placed;
  }
  widest = std::max(widest, position);
  if (!autoResize_) return;
  const TAlign a = Align();
  const bool sideways = a == alLeft || a == alRight;
  const bool across = a == alTop || a == alBottom;
  if (horizontal) {
    // Two rows of 28 with a top margin of 2 make the bar 60 high. Its length is left to the
    // parent's alignment.
    if (across) ResizeTo(Width(), rowHeight_ * row + 2 * topMargin_);
    else if (sideways && wrapped) ResizeTo(margin_ + widest, Height());
  } else {
    if (sideways) ResizeTo(rowHeight_ * row + 2 + topMargin_, Height());
    else if (across && wrapped) ResizeTo(Width(), margin_ + widest);
  }
}

// The new size, and the parent told to realign (a posted WM_SIZE).
void TUiToolbar::ResizeTo(int W, int H) {
  // This also ends the round trip: the message posted below makes the parent realign, the bar is
  // laid out again, and an unchanged size stops here.
  if (W == Width() && H == Height()) return;
  Invalidate();
  SetBounds(Left(), Top(), W, H);
  TWinControl* p = Parent();
  if (!p || !p->HandleAllocated()) return;
  // A form reads its window state from this parameter, so a maximised or minimised one must not be
  // told that it was restored.
  WPARAM state = SIZE_RESTORED;
  if (auto* form = dynamic_cast<TCustomForm*>(p)) {
    if (form->WindowState() == wsMaximized) state = SIZE_MAXIMIZED;
    else if (form->WindowState() == wsMinimized) state = SIZE_MINIMIZED;
  }
  TRect cr = p->ClientRect();
  // Posted and not sent, so the parent realigns after the present layout pass has finished.
  PostMessage(p->Handle(), WM_SIZE, state, MAKELPARAM(cr.Width(), cr.Height()));
}

void TUiToolbar::AlignControls(TControl* AControl, TRect& Rect) {
  (void)AControl;
  (void)Rect;
  // The inherited alignment is not called. Children are placed by their order in controlList_, and
  // their own Align settings play no part here.
  if (!controlList_ || Loading(this) || positioning_) return;
  // A new child goes to the end of the layout order.
  for (int i = 0; i < ControlCount(); ++i) controlList_->AddControl(Controls(i));
  PositionControls();
}

void TUiToolbar::Loaded() {
  TUiCustomPanel::Loaded();
  // The names are looked up after loading, when the owner's components exist. Realign comes last,
  // so the layout uses the stored order and adds unlisted children behind it.
  if (Owner()) controlList_->ResolveNames(Owner());
  if (autoStyle_) ApplyAutoStyle(Align());
  Realign();
}

void TUiToolbar::DefineProperties(TFiler* Filer) {
  TUiCustomPanel::DefineProperties(Filer);
  if (!controlList_) return;
  // The property is written only if some entry has a control; a list of bare names is not stored.
  bool any = false;
  for (int i = 0; i < controlList_->Count(); ++i)
    if (controlList_->Controls(i)) any = true;
  Filer->DefineProperty(
      "ToolbarControls", [this](TReader& r) { controlList_->ReadNames(r); },
      [this](TWriter& w) { controlList_->WriteNames(w); }, any);
}

void TUiToolbar::Notification(TComponent* AComponent, TOperation Operation) {
  TUiCustomPanel::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == images_) {
    images_ = nullptr;
    Invalidate();
  }
  if (AComponent == regIniFile_) regIniFile_ = nullptr;
  // RemoveComponent returns true only for a control that was listed, so other removals cause no
  // new layout. Neither does one during the toolbar's own destruction.
  if (controlList_ && controlList_->RemoveComponent(AComponent) && !IsDestroying(this)) PositionControls();
}

void TUiToolbar::DrawCaption(TRect Rect) { (void)Rect; }

void TUiToolbar::Paint() {
  TUiCustomPanel::Paint();
  // An empty bitmap has no size, and the tile counts below divide by its width and height.
  if (background_->Empty()) return;
  TRect r = ClientRect();
  AdjustRectForBorders(r, true);
  HDC dc = Canvas()->Handle();
  // Tiles at the edges reach beyond the area, so drawing is clipped to it. The guard restores the
  // DC, or the clip would stay on the canvas.
  int saved = SaveDC(dc);
  ScopeGuard restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, r.Left, r.Top, r.Right, r.Bottom);
  int bw = background_->Width(), bh = background_->Height();
  // The counts are rounded up so that a part tile fills the rest: 100 pixels with a 32-pixel
  // bitmap give (100 + 31) / 32 = 4 columns.
  int cols = (ClientWidth() + bw - 1) / bw, rows = (ClientHeight() + bh - 1) / bh;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x) Canvas()->Draw(r.Left + x * bw, r.Top + y * bh, background_.get());
}

void TUiToolbar::Dispatch(TMessage& m) {
  TUiCustomPanel::Dispatch(m);
  // The inherited handler has dealt with the message by now, so PositionControl sees the new
  // reading direction when it chooses the side to count from.
  if (m.Msg == CM_BIDIMODECHANGED) PositionControls();
  if (m.Msg == CM_VISIBLECHANGED && OnVisibleChanged) OnVisibleChanged(this);
}
