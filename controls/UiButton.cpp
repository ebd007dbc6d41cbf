// The tool button and the control button.

#include "controls/UiButton.h"

#include <algorithm>
#include <chrono>

#include "controls/UiGrafx.h"
#include "controls/UiPanel.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Monitors.h"

namespace {

// Turns mouse input, toolbar settings and group notices into the look and clicks of two windowless
// buttons. In the tool button the mouse methods and SetDown move state_, down_ and mouseOver_, and
// Paint draws the frame, arrow, image and caption from them. Toolbar notices and group notices
// both arrive as component messages in Dispatch, which copies values in without passing through
// the public setters. The control button keeps a pressed flag that the mouse methods set and its
// repeat timer reads before it clicks. In both, MouseUp settles the state first and calls Click
// afterwards, so a handler sees the button as it will stay.
DWORD SystemTickCount() {
  using namespace std::chrono;
  // The steady clock does not jump when the system time is set. The cast keeps the low 32 bits, so
  // the count wraps after about 49.7 days; unsigned subtraction of two readings still gives the
  // right distance across the wrap.
  return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TUiTickCountFunc g_tickCount = nullptr;

// The width of the drop-down arrow part.
constexpr int kArrowPart = 14;

bool Loading(const TComponent* c) { return c->ComponentState().Contains(TComponentStateE::csLoading); }
bool Reading(const TComponent* c) { return c->ComponentState().Contains(TComponentStateE::csReading); }

// Measures on the canvas of a one-pixel bitmap, so a width can be had outside painting and without
// using the button's own canvas.
int TextWidthIn(TFont* Font, const AnsiString& Text) {
  TBitmap measure;
  measure.SetSize(1, 1);
  measure.Canvas()->SetFont(Font);
  return measure.Canvas()->TextWidth(Text);
}

// A two-colour checked pattern over the rectangle.
void FillChecked(TCanvas* C, const TRect& R, TColor First, TColor Second) {
  HDC dc = C->Handle();
  // System colours such as clBtnFace are not plain RGB values, so both are resolved before
  // SetPixel gets them. The parity of x + y then alternates them along rows and columns.
  COLORREF a = static_cast<COLORREF>(ColorToRGB(First)), b = static_cast<COLORREF>(ColorToRGB(Second));
  for (int y = R.Top; y < R.Bottom; ++y)
    for (int x = R.Left; x < R.Right; ++x) SetPixel(dc, x, y, ((x + y) & 1) ? b : a);
}

}  // namespace

void SetUiTickCountFunc(TUiTickCountFunc func) { g_tickCount = func; }
DWORD UiTickCount() { return g_tickCount ? g_tickCount() : SystemTickCount(); }

// ---------------------------------------------------------------------------
// TUiToolButton

TUiToolButton::TUiToolButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The assignment replaces the whole style set, leaving mouse capture alone in it. Clicks come
  // from MouseUp, which calls Click itself.
  ControlStyle() = TControlStyle{csCaptureMouse};
  // SetBounds leaves useToolbarButtonSize_ true; SetWidth or SetHeight here would end following
  // the toolbar before the button had one.
  TGraphicControl::SetBounds(Left(), Top(), 25, 25);
  SetParentColor(false);
  TControl::SetColor(clBtnFace);
  imageChangeLink_ = std::make_unique<TChangeLink>();
  imageChangeLink_->OnChange = [this](TObject*) {
    FitImages();
    Invalidate();
  };
}

TUiToolButton::~TUiToolButton() {
  // The link belongs to this button and its handler holds this, so the list must forget it before
  // both are gone.
  if (images_) images_->UnRegisterChanges(imageChangeLink_.get());
}

void TUiToolButton::SetWidth(int v) {
  if (v == Width()) return;
  // ToolbarChanged, FitImages and SetToolStyle resize through SetBounds and therefore keep the
  // flag. Use SetBounds for a size that is not the user's own choice.
  if (!Loading(this)) useToolbarButtonSize_ = false;
  SetBounds(Left(), Top(), v, Height());
}

void TUiToolButton::SetHeight(int v) {
  if (v == Height()) return;
  if (!Loading(this)) useToolbarButtonSize_ = false;
  SetBounds(Left(), Top(), Width(), v);
}

void TUiToolButton::SetUseToolbarButtonSize(bool v) {
  if (v == useToolbarButtonSize_) return;
  useToolbarButtonSize_ = v;
  // Turning the flag on fetches the toolbar's size at once; turning it off keeps the present size.
  // During reading the fetch is left to Loaded, which sends the notices again.
  if (v && !Reading(this)) ToolbarChanged(CM_TOOLBARBUTTONSIZE);
}

void TUiToolButton::SetLayout(TButtonLayout v) {
  // Cleared before the comparison, so setting the layout the button already has still pins it
  // against later toolbar changes.
  useToolbarButtonLayout_ = false;
  if (v == layout_) return;
  layout_ = v;
  // The width needed for a caption depends on whether it stands beside or below the image, so the
  // size is worked out again. The layout notice changes nothing here, since the flag was just
  // cleared.
  SendToolbarNotices();
  Invalidate();
}

void TUiToolButton::SetUseToolbarButtonLayout(bool v) {
  if (v == useToolbarButtonLayout_) return;
  useToolbarButtonLayout_ = v;
  if (v && !Reading(this)) ToolbarChanged(CM_TOOLBARBUTTONLAYOUT);
}

void TUiToolButton::SetShowCaption(bool v) {
  useToolbarShowCaption_ = false;
  if (v == showCaption_) return;
  showCaption_ = v;
  Invalidate();
}

void TUiToolButton::SetUseToolbarShowCaption(bool v) {
  if (v == useToolbarShowCaption_) return;
  useToolbarShowCaption_ = v;
  if (v && !Reading(this)) ToolbarChanged(CM_TOOLBARSHOWCAPTION);
}

void TUiToolButton::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  Repaint();
}

void TUiToolButton::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  Invalidate();
}

void TUiToolButton::SetImages(TCustomImageList* v) {
  if (images_) images_->UnRegisterChanges(imageChangeLink_.get());
  images_ = v;
  if (images_) {
    images_->RegisterChanges(imageChangeLink_.get());
    // Asks to be told when the list is destroyed; Notification then drops the pointer.
    images_->FreeNotification(this);
    FitImages();
  }
  Invalidate();
}

// The button is at least as large as one image.
void TUiToolButton::FitImages() {
  if (!images_) return;
  // The button grows but does not shrink: at 25 x 25, a 32 x 32 image makes it 32 x 32 and a 16 x
  // 16 image leaves it alone.
  int w = std::max(Width(), images_->Width()), h = std::max(Height(), images_->Height());
  if (w != Width() || h != Height()) SetBounds(Left(), Top(), w, h);
}

void TUiToolButton::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  Invalidate();
}

void TUiToolButton::SetHotIndex(int v) {
  if (v == hotIndex_) return;
  hotIndex_ = v;
  Invalidate();
}

void TUiToolButton::SetDownIndex(int v) {
  if (v == downIndex_) return;
  downIndex_ = v;
  Invalidate();
}

void TUiToolButton::SetDisabledIndex(int v) {
  if (v == disabledIndex_) return;
  disabledIndex_ = v;
  Invalidate();
}

void TUiToolButton::SetGroupIndex(int v) {
  // A drop-down button is never grouped.
  if (toolStyle_ == TUiToolStyle::tsDropDown) v = 0;
  if (v == groupIndex_) return;
  groupIndex_ = v;
  // A button outside a group cannot be down. The fields are written directly because SetDown would
  // refuse the release while AllowAllUp is off.
  if (groupIndex_ == 0 && down_) {
    down_ = false;
    state_ = 0;
    Invalidate();
  }
  // Joining a group while down releases another button that is down there, and the group takes
  // over this button's AllowAllUp.
  UpdateExclusive();
}

void TUiToolButton::SetAllowAllUp(bool v) {
  if (v == allowAllUp_) return;
  allowAllUp_ = v;
  UpdateExclusive();
}

void TUiToolButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  // Without AllowAllUp a group keeps its down button, so a request to raise it is dropped. It
  // rises when another button of the group goes down, by way of CM_BUTTONPRESSED.
  if (down_ && !allowAllUp_) return;
  down_ = v;
  if (v) {
    if (state_ == 0) Invalidate();
    state_ = 3;
    // Must follow the change of down_, because the receivers read Down() from the sender to decide
    // whether to rise.
    UpdateExclusive();
  } else {
    state_ = 0;
    Repaint();
  }
}

void TUiToolButton::SetToolStyle(TUiToolStyle v) {
  if (v == toolStyle_) return;
  toolStyle_ = v;
  // Both changes of style leave the group. The new style is already stored, as SetGroupIndex looks
  // at it.
  SetGroupIndex(0);
  if (!Loading(this)) {
    // The arrow part is added or taken away: 25 becomes 39 and goes back to 25. While loading, the
    // width is left as it was read.
    int w = Width() + (v == TUiToolStyle::tsDropDown ? kArrowPart : -kArrowPart);
    SetBounds(Left(), Top(), std::max(0, w), Height());
  }
  Invalidate();
}

void TUiToolButton::SetDropDownMenu(TPopupMenu* v) {
  if (v == dropDownMenu_) return;
  dropDownMenu_ = v;
  if (v) v->FreeNotification(this);
}

// Every button of the group hears of this one (going down, or a change of
// its group or AllowAllUp).
void TUiToolButton::UpdateExclusive() {
  // The notice reaches all children of the parent, this button included. Dispatch sorts out the
  // sender itself and buttons of other groups.
  if (groupIndex_ == 0 || !Parent()) return;
  TWinControl* p = Parent();
  for (int i = 0; i < p->ControlCount(); ++i)
    p->Controls(i)->Perform(CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this));
}

TCustomImageList* TUiToolButton::CurrentImages() const {
  if (images_) return images_;
  if (auto* tb = dynamic_cast<TUiToolbar*>(Parent())) return tb->Images();
  return nullptr;
}

bool TUiToolButton::SizeStored() const {
  auto* tb = dynamic_cast<TUiToolbar*>(Parent());
  // A button that follows the toolbar but was widened for its caption or arrow differs from
  // ButtonWidth, and so counts as having its own size.
  return !useToolbarButtonSize_ || !tb || Width() != tb->ButtonWidth() || Height() != tb->ButtonHeight();
}

bool TUiToolButton::DownStored() const {
  auto* link = dynamic_cast<TUiToolButtonActionLink*>(ActionLink());
  return !link || !link->IsCheckedLinked();
}

bool TUiToolButton::ImageIndexStored() const {
  auto* link = dynamic_cast<TUiToolButtonActionLink*>(ActionLink());
  return !link || !link->IsImageIndexLinked();
}

// One of the toolbar's notices: the button takes the toolbar's setting
// while it follows it.
void TUiToolButton::ToolbarChanged(UINT Msg) {
  auto* tb = dynamic_cast<TUiToolbar*>(Parent());
  // With a parent that is not a TUiToolbar the notices have no effect, and the button keeps its
  // settings.
  if (!tb) return;
  switch (Msg) {
    case CM_TOOLBARSHOWCAPTION:
      if (useToolbarShowCaption_ && showCaption_ != tb->ShowButtonCaptions()) {
        showCaption_ = tb->ShowButtonCaptions();
        Invalidate();
      }
      break;
    case CM_TOOLBARBUTTONLAYOUT:
      if (useToolbarButtonLayout_ && layout_ != tb->ButtonLayout()) {
        layout_ = tb->ButtonLayout();
        Invalidate();
      }
      break;
    case CM_TOOLBARBUTTONSIZE:
      if (useToolbarButtonSize_) {
        int w = tb->ButtonWidth();
        if (showCaption_) {
          int text = TextWidthIn(Font(), Caption());
          TCustomImageList* il = CurrentImages();
          int image = il ? il->Width() : 0;
          // With ButtonWidth 25, an image 16 wide and text 40 wide, a side-by-side layout needs 16
          // + 40 + 12 = 68 and a stacked one 48. A drop-down button then adds 14, giving 82 or 62.
          if (layout_ == blGlyphLeft || layout_ == blGlyphRight) w = std::max(w, image + text + 12);
          else w = std::max(w, text + 8);
        }
        if (toolStyle_ == TUiToolStyle::tsDropDown) w += kArrowPart;
        // The toolbar is laid out again only on a real change, as a new width moves the
        // neighbours. The test also keeps repeated notices from causing repeated layouts.
        if (w != Width() || tb->ButtonHeight() != Height()) {
          SetBounds(Left(), Top(), w, tb->ButtonHeight());
          tb->Realign();
        }
      }
      break;
    default: break;
  }
}

void TUiToolButton::ApplyToolbarButtonSize(int W, int H, bool Captions, TButtonLayout L) {
  // The fields are set directly because SetShowCaption and SetLayout would clear the flags that
  // make the button follow its toolbar.
  showCaption_ = Captions;
  layout_ = L;
  SetBounds(Left(), Top(), W, H);
  Invalidate();
}

void TUiToolButton::SendToolbarNotices() {
  if (!Parent()) return;
  // The order matters: the size step reads showCaption_ and layout_, so these two must be up to
  // date first.
  for (UINT m : {CM_TOOLBARSHOWCAPTION, CM_TOOLBARBUTTONLAYOUT, CM_TOOLBARBUTTONSIZE}) Perform(m);
}

void TUiToolButton::Loaded() {
  TGraphicControl::Loaded();
  // Catches up with the toolbar, since the setters for the three follow flags hold back their
  // fetch while properties are being read.
  SendToolbarNotices();
}

void TUiToolButton::SetParent(TWinControl* AParent) {
  // The base call comes first so that Parent() is already the new toolbar when the notices are
  // handled.
  TGraphicControl::SetParent(AParent);
  SendToolbarNotices();
}

void TUiToolButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == images_) {
    // Clearing the pointer also keeps the destructor and SetImages from calling UnRegisterChanges
    // on a list that is gone.
    images_ = nullptr;
    Invalidate();
  }
  if (AComponent == dropDownMenu_) dropDownMenu_ = nullptr;
}

void TUiToolButton::Click() {
  // A drop-down button lets the click through only while clickFlag_ is set; it is cleared after
  // the menu has been shown.
  if (toolStyle_ == TUiToolStyle::tsButton || clickFlag_) TGraphicControl::Click();
}

// Where the pointer is now decides between the mouse-enter and -leave
// notices.
void TUiToolButton::RefreshHover(TPoint P) {
  bool inside = PtInRect(ClientRect(), P);
  // Goes through messages instead of setting mouseOver_, so that Dispatch also raises the events
  // and repaints a flat button.
  if (inside && !mouseOver_) Perform(CM_MOUSEENTER);
  else if (!inside && mouseOver_) Perform(CM_MOUSELEAVE);
}

void TUiToolButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // The second press of a double click starts no tracking, so its release makes no further click.
  if (Button != TMouseButton::mbLeft || Shift.Contains(TShiftStateE::ssDouble)) return;
  bool leftOnly = !Shift.Contains(TShiftStateE::ssRight) && !Shift.Contains(TShiftStateE::ssMiddle);
  // The menu opens from the last 14 pixels, X >= 25 on a button 39 wide, or from anywhere when
  // OnClick is not assigned. An empty menu lets the press go on as an ordinary one.
  if (toolStyle_ == TUiToolStyle::tsDropDown && dropDownMenu_ && dropDownMenu_->Items()->Count() > 0 && leftOnly &&
      (X >= Width() - kArrowPart || !OnClick)) {
    DWORD now = UiTickCount();
    // Zero means that no closing time is held. A press 60 ms after the menu closed is taken as the
    // one that closed it, while one at 100 ms opens the menu again.
    if (lastDropDown_ != 0 && now - lastDropDown_ < 100) {
      // The click that closed the menu does not open it again.
      clickFlag_ = true;
      lastDropDown_ = 0;
      SetMouseCapture(false);
      return;
    }
    state_ = 4;
    Repaint();
    // Capture is given up before DropDown, which does not return until the menu has closed.
    SetMouseCapture(false);
    DropDown();
    clickFlag_ = false;
    lastDropDown_ = UiTickCount();
    // A reading of exactly 0 would look like no time held, so it is moved on by a millisecond.
    if (lastDropDown_ == 0) lastDropDown_ = 1;
    TPoint cursor;
    GetCursorPos(&cursor);
    TPoint p = ScreenToClient(cursor);
    // Ends the press with the cursor's present place. tracking_ was not set on this path, so
    // MouseUp makes no click; it resets state 4 and brings the hover up to date.
    MouseUp(TMouseButton::mbLeft, Shift, p.X, p.Y);
    return;
  }
  // After a menu closes with the pointer still over the button, the next press on the main part
  // only sets the flag again and does nothing else.
  if (toolStyle_ == TUiToolStyle::tsDropDown && !clickFlag_) {
    clickFlag_ = true;
    return;
  }
  if (!Enabled()) return;
  // A button that is already down keeps state 3 while pressed, so it does not flicker between the
  // two down looks.
  if (!down_) state_ = 2;
  Invalidate();
  tracking_ = true;
}

void TUiToolButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (tracking_) {
    // Dragged off, an up button shows up again and goes back to pressed on return; a down button
    // shows down in both places.
    Byte s = down_ ? 3 : 0;
    if (PtInRect(ClientRect(), {X, Y})) s = down_ ? 3 : 2;
    if (s != state_) {
      state_ = s;
      Invalidate();
    }
  } else if (!mouseOver_) {
    RefreshHover({X, Y});
  }
}

void TUiToolButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  TPoint p{X, Y};
  if (tracking_) {
    tracking_ = false;
    bool inside = PtInRect(ClientRect(), p);
    if (groupIndex_ == 0) {
      state_ = 0;
      // Forgetting the hover makes RefreshHover below send a fresh enter notice if the pointer is
      // still inside.
      mouseOver_ = false;
      Repaint();
    } else if (inside) {
      SetDown(!down_);
      // SetDown draws nothing when it moves from state 2 to 3, or when it refuses to raise the
      // button, so the repaint is done here.
      if (down_) Repaint();
    } else {
      if (down_) state_ = 3;
      Repaint();
    }
    // Down has its new value by now, so an OnClick handler can read it.
    if (inside) Click();
    RefreshHover(p);
  }
  if (toolStyle_ == TUiToolStyle::tsDropDown) {
    // Released or closed away from the button, there is no leftover press to swallow, so the next
    // one counts at once.
    if (!PtInRect(ClientRect(), p)) clickFlag_ = true;
    state_ = 0;
    Repaint();
    RefreshHover(p);
  }
}

void TUiToolButton::DropDown() {
  if (!dropDownMenu_) return;
  // Below the button on the screen.
  TPoint p = ClientToScreen({0, Height()});
  // The menu's width as its widest caption makes it.
  int widest = 0;
  TMenuItem* items = dropDownMenu_->Items();
  for (int i = 0; i < items->Count(); ++i)
    widest = std::max(widest, TextWidthIn(Screen->MenuFont(), items->Items(i)->Caption()));
  // The menu is not on the screen yet, so its width is estimated from the captions plus a fixed
  // allowance.
  int menuWidth = widest + 56;
  HMONITOR mon = MonitorFromPoint(p, MONITOR_DEFAULTTONULL);
  // A point off all monitors yields no monitor, so the one nearest the parent's window is used
  // instead.
  if (!mon && Parent()) mon = MonitorFromWindow(Parent()->Handle(), MONITOR_DEFAULTTONEAREST);
  MONITORINFO info;
  // Lines up the right edges. With the work area ending at 1920, X 1850, a button 39 wide and a
  // menu 150 wide, 2000 is too far, so X becomes 1850 - 111 = 1739 and the menu ends at 1889.
  if (mon && GetMonitorInfo(mon, &info) && p.X + menuWidth > info.rcWork.Right) p.X -= menuWidth - Width();
  // Called just before the menu shows, so a handler can still change the items; the position has
  // been chosen by then.
  if (OnDropDown) OnDropDown(dropDownMenu_);
  dropDownMenu_->SetPopupComponent(this);
  dropDownMenu_->Popup(p.X, p.Y);
}

std::unique_ptr<TControlActionLink> TUiToolButton::CreateActionLink() {
  return std::make_unique<TUiToolButtonActionLink>(this);
}

void TUiToolButton::ActionChange(TBasicAction* Sender) {
  TGraphicControl::ActionChange(Sender);
  if (auto* a = dynamic_cast<TCustomAction*>(Sender)) {
    // A grouped button that is down keeps its state whatever the action says. Otherwise SetDown
    // applies its own rules, so in group 0 the button stays up even for a checked action.
    if (!(down_ && groupIndex_ != 0)) SetDown(a->Checked());
    // The action supplies an image only while the button has none; an index of its own wins.
    if (imageIndex_ == -1) SetImageIndex(a->ImageIndex());
  }
}

bool TUiToolButtonActionLink::IsCheckedLinked() {
  TCustomAction* a = CustomAction();
  // The link counts only while both values agree. A button set differently from its action is
  // treated as having its own value, which DownStored relies on.
  return TControlActionLink::IsCheckedLinked() && a && button_->Down() == a->Checked();
}

bool TUiToolButtonActionLink::IsImageIndexLinked() {
  TCustomAction* a = CustomAction();
  return TControlActionLink::IsImageIndexLinked() && a && button_->ImageIndex() == a->ImageIndex();
}

void TUiToolButtonActionLink::SetChecked(bool Value) {
  // Uses the base class's test, without the comparison of values, so the action's change also
  // reaches a button whose Down differs from it.
  if (TControlActionLink::IsCheckedLinked()) button_->SetDown(Value);
}

void TUiToolButtonActionLink::SetImageIndex(int Value) {
  if (TControlActionLink::IsImageIndexLinked()) button_->SetImageIndex(Value);
}

void TUiToolButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TOOLBARSHOWCAPTION:
    case CM_TOOLBARBUTTONLAYOUT:
    case CM_TOOLBARBUTTONSIZE: ToolbarChanged(m.Msg); return;
    case CM_BUTTONPRESSED: {
      auto* sender = dynamic_cast<TUiToolButton*>(reinterpret_cast<TControl*>(m.LParam));
      if (sender && sender != this && static_cast<int>(m.WParam) == groupIndex_ && groupIndex_ != 0) {
        // Written directly, as SetDown would refuse to raise the button while AllowAllUp is off.
        // No further notice is sent, so the group does not answer back and forth.
        if (sender->Down() && down_) {
          down_ = false;
          state_ = 0;
          Invalidate();
        }
        // The last sender's AllowAllUp is taken by the whole group, which keeps the buttons in
        // agreement.
        allowAllUp_ = sender->AllowAllUp();
      }
      return;
    }
    case CM_MOUSEENTER:
      TGraphicControl::Dispatch(m);
      mouseOver_ = true;
      if (OnMouseEnter) OnMouseEnter(this);
      if (flat_) Repaint();
      return;
    case CM_MOUSELEAVE:
      TGraphicControl::Dispatch(m);
      mouseOver_ = false;
      if (OnMouseLeave) OnMouseLeave(this);
      if (flat_) Repaint();
      return;
    case CM_TEXTCHANGED:
      TGraphicControl::Dispatch(m);
      // A new text may need another width, which the size notice works out while the button
      // follows its toolbar.
      SendToolbarNotices();
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
      TGraphicControl::Dispatch(m);
      Invalidate();
      return;
    case CM_VISIBLECHANGED:
      TGraphicControl::Dispatch(m);
      // The toolbar lays its controls out again without this one.
      if (auto* tb = dynamic_cast<TUiToolbar*>(Parent())) tb->Realign();
      return;
    default: TGraphicControl::Dispatch(m);
  }
}

bool TUiToolButton::ShownPressed() const {
  // With an OnClick handler, an open menu presses just the arrow part; without one the whole
  // button looks pressed.
  return state_ == 2 || state_ == 3 || (state_ == 4 && !SplitButton());
}

void TUiToolButton::DrawDropDownPart(TCanvas* C) {
  const int w = Width(), h = Height();
  const bool pressed = state_ == 4;
  if (SplitButton() && (!flat_ || mouseOver_ || pressed)) {
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetColor(clBtnShadow);
    // On a button 39 wide the dividing line is a dark column at 24 with a light one beside it at
    // 25.
    C->MoveTo(w - 15, 0);
    C->LineTo(w - 15, h);
    if (!pressed) {
      C->Pen()->SetColor(clBtnHighlight);
      C->MoveTo(w - 14, 0);
      C->LineTo(w - 14, h);
    }
  }
  if (pressed && SplitButton()) DrawStyledBorderAll(C, Rect(w - kArrowPart, 0, w, h), fsStatus);
  int y = h / 2 + 2;
  int x = w - 8;
  if (pressed || (ShownPressed() && !SplitButton())) ++x, ++y;
  TColor color = Enabled() ? clWindowText : clBtnShadow;
  C->Pen()->SetStyle(psSolid);
  C->Pen()->SetColor(color);
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(color);
  // A small triangle pointing down: at 39 x 25 and not pressed, the tip is at (31, 14) and the
  // upper corners at (29, 12) and (33, 12).
  C->Polygon({{x, y}, {x - 2, y - 2}, {x + 2, y - 2}});
}

void TUiToolButton::DrawButtonFrame(TCanvas* C) {
  TRect r = ClientRect();
  if (flat_) {
    // At rest a flat button has no frame. With a split button's menu open the whole keeps the
    // raised frame, while DrawDropDownPart sinks the arrow part.
    if (ShownPressed()) DrawStyledBorderAll(C, r, fsStatus);
    else if ((mouseOver_ && Enabled()) || state_ == 4) DrawStyledBorderAll(C, r, fsPopup);
  } else {
    DrawStyledBorderAll(C, r, ShownPressed() ? fsLowered : fsButtonUp);
  }
}

void TUiToolButton::DrawImageAndCaption(TCanvas* C) {
  TRect base = ClientRect();
  if (toolStyle_ == TUiToolStyle::tsDropDown) base.Right -= kArrowPart;
  InflateRect(base, -2, -2);
  TCustomImageList* il = CurrentImages();
  const bool enabled = Enabled();
  int index = imageIndex_;
  bool drawDisabled = false;
  if (!enabled) {
    if (disabledIndex_ >= 0) index = disabledIndex_;
    else drawDisabled = true;
  } else if (ShownPressed() && downIndex_ >= 0) {
    index = downIndex_;
  } else if (mouseOver_ && hotIndex_ >= 0) {
    index = hotIndex_;
  }
  // Depends on the normal index, not the chosen one, so a hot, down or disabled index alone shows
  // no image.
  const bool hasImage = il && imageIndex_ >= 0;
  const int iw = hasImage ? il->Width() : 0, ih = hasImage ? il->Height() : 0;
  const AnsiString text = showCaption_ ? Caption() : AnsiString();
  C->SetFont(Font());
  int th = 0;
  if (!text.empty()) {
    TRect m = base;
    DrawText(C->Handle(), text.data(), static_cast<int>(text.size()), &m, 0x455);
    // The height of the wrapped text is read back from the rectangle that DrawText adjusted; the
    // placing below needs it.
    th = m.Height();
  }
  const int h = Height();
  const int offset = ShownPressed() ? 1 : 0;
  if (hasImage) {
    int x = base.Left + (base.Width() - iw) / 2, y = base.Top + (base.Height() - ih) / 2;
    switch (layout_) {
      case blGlyphLeft: x = base.Left + 2; break;
      case blGlyphRight: x = base.Right - iw - 2; break;
      // From the button's top: the image and the caption below it stand
      // centred together, two pixels apart.
      case blGlyphTop: y = (h - (ih + th + 4)) / 2; break;
      case blGlyphBottom: y = base.Top + th + (h - (ih + th + 4)) / 2; break;
    }
    il->Draw(C, x + offset, y + offset, index, !drawDisabled);
  }
  if (text.empty()) return;
  TRect t = base;
  if (hasImage) {
    switch (layout_) {
      case blGlyphLeft: t.Left += iw + 4; break;
      case blGlyphRight: t.Right -= iw + 4; break;
      case blGlyphTop:
        // With Height 50, an image 16 high and text 13 high, the image starts at (50 - 33) / 2 = 8
        // and ends at 24; the caption starts at 2 + 8 + 16 = 26.
        t.Top += (h - (ih + th + 4)) / 2 + ih;
        t.Bottom = t.Top + th;
        break;
      case blGlyphBottom:
        t.Top += (h - (ih + th + 4)) / 2;
        t.Bottom = t.Top + th;
        break;
    }
  }
  if (layout_ == blGlyphLeft || layout_ == blGlyphRight || !hasImage) {
    t.Top = base.Top + (base.Height() - th) / 2;
    t.Bottom = t.Top + th;
  }
  OffsetRect(t, offset, offset);
  C->Brush()->SetStyle(bsClear);
  DrawCaption(C, t, text, DT_WORDBREAK | DT_EXPANDTABS | DT_CENTER, enabled);
}

void TUiToolButton::Paint() {
  TCanvas* C = Canvas();
  if (!Enabled()) {
    // State 1 is entered and left here, so State() follows a change of Enabled at the next paint.
    // Disabling also drops a press in progress.
    state_ = 1;
    tracking_ = false;
  } else if (state_ == 1) {
    // A grouped button that was down before it was disabled comes back as down.
    state_ = down_ && groupIndex_ != 0 ? 3 : 0;
  }
  TRect r = ClientRect();
  if (!transparent_) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(Color());
    C->FillRect(r);
  }
  // The pattern marks a button held down by its group; it gives way to the plain background while
  // the pointer is over a flat one.
  if (state_ == 3 && !(flat_ && mouseOver_)) {
    if (transparent_) FillChecked(C, r, clBtnFace, clBtnHighlight);
    else FillChecked(C, r, Color(), LightenColor(Color(), 20));
  }
  if (toolStyle_ == TUiToolStyle::tsDropDown) DrawDropDownPart(C);
  DrawButtonFrame(C);
  DrawImageAndCaption(C);
}

// ---------------------------------------------------------------------------
// TUiControlButton

TUiControlButton::TUiControlButton(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
  ControlStyle() = TControlStyle{csCaptureMouse};
  SetParentColor(false);
  TControl::SetColor(clBtnFace);
  TGraphicControl::SetBounds(Left(), Top(), 17, 21);
  // Catches changes made directly to the bitmap that Glyph() hands out, not just those made
  // through SetGlyph.
  glyph_->OnChange = [this](TObject*) { GlyphChanged(); };
}

TUiControlButton::~TUiControlButton() = default;

void TUiControlButton::SetFlat(bool v) {
  if (v == flat_) return;
  flat_ = v;
  Repaint();
}

void TUiControlButton::SetGlyph(TBitmap* v) {
  if (v) glyph_->Assign(v);
  else glyph_->SetSize(0, 0);
  GlyphChanged();
}

void TUiControlButton::GlyphChanged() {
  int w = glyph_->Width(), h = glyph_->Height();
  // The height test guards the division. A 32 x 16 glyph gives 2 pictures and 80 x 16 gives 5,
  // which falls back to 1; at 20 x 16 the width is no whole multiple and the count stays as it
  // was.
  if (!glyph_->Empty() && h > 0 && w % h == 0) {
    int n = w / h;
    numGlyphs_ = n > 4 || n < 1 ? 1 : n;
  }
  Invalidate();
}

void TUiControlButton::SetNumGlyphs(int v) {
  // The lower bound also keeps GlyphSize from dividing by zero.
  v = std::clamp(v, 1, 4);
  if (v == numGlyphs_) return;
  numGlyphs_ = v;
  Invalidate();
}

TPoint TUiControlButton::GlyphSize() const { return {glyph_->Width() / numGlyphs_, glyph_->Height()}; }

void TUiControlButton::SetStyle(TUiControlButtonStyle v) {
  if (v == style_) return;
  style_ = v;
  Invalidate();
}

void TUiControlButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !Enabled()) return;
  if (!pressed_) {
    pressed_ = true;
    Repaint();
  }
  tracking_ = true;
  if (repeatClicks_) {
    if (!timer_) {
      timer_ = std::make_unique<TTimer>(nullptr);
      timer_->SetEnabled(false);
      timer_->OnTimer = [this](TObject*) { TimerExpired(); };
    }
    // With the defaults, a held button clicks at 400, 500, 600 ms and so on. The first wait is set
    // again at every press, because TimerExpired leaves the shorter one behind.
    timer_->SetInterval(initialDelay_);
    timer_->SetEnabled(true);
  }
}

void TUiControlButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!tracking_) return;
  // Held outside the button it shows up and does not repeat.
  bool inside = PtInRect(ClientRect(), {X, Y});
  if (inside != pressed_) {
    pressed_ = inside;
    Repaint();
  }
}

void TUiControlButton::TimerExpired() {
  timer_->SetInterval(delay_);
  // Dragging off the button or losing the capture pauses the clicks but not the timer, so they
  // resume when the pointer returns.
  if (!pressed_ || !MouseCapture()) return;
  try {
    Click();
  } catch (...) {
    // Stops the timer before passing the exception on, so a failing handler is not called again at
    // every tick.
    timer_->SetEnabled(false);
    throw;
  }
}

void TUiControlButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (tracking_) {
    tracking_ = false;
    // With this cleared, a tick that arrives while Click below is still running does nothing,
    // although the timer stops only at the end.
    pressed_ = false;
    mouseOver_ = false;
    Repaint();
    bool inside = PtInRect(ClientRect(), {X, Y});
    if (inside) Click();
    if (inside && !mouseOver_) Perform(CM_MOUSEENTER);
  }
  if (timer_) timer_->SetEnabled(false);
}

void TUiControlButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_MOUSEENTER:
      TGraphicControl::Dispatch(m);
      mouseOver_ = true;
      if (OnMouseEnter) OnMouseEnter(this);
      if (flat_) Repaint();
      return;
    case CM_MOUSELEAVE:
      TGraphicControl::Dispatch(m);
      mouseOver_ = false;
      if (OnMouseLeave) OnMouseLeave(this);
      if (flat_) Repaint();
      return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
      TGraphicControl::Dispatch(m);
      Invalidate();
      return;
    default: TGraphicControl::Dispatch(m);
  }
}

// The frame and the fill; Face is left as the part inside.
void TUiControlButton::DrawFace(TCanvas* C, TRect& Face) {
  C->Brush()->SetStyle(bsSolid);
  if (flat_) {
    if (pressed_) Face = DrawStyledBorderAll(C, Face, fsStatus);
    else if (mouseOver_) Face = DrawStyledBorderAll(C, Face, fsPopup);
    // Color fills the flat look; the raised one is filled with clBtnFace whatever Color is.
    C->Brush()->SetColor(Color());
  } else {
    if (pressed_) {
      C->Brush()->SetColor(clBtnShadow);
      C->FrameRect(Face);
      // Steps inside the one-pixel frame just drawn, as FrameRect leaves the rectangle unchanged.
      InflateRect(Face, -1, -1);
    } else {
      Face = DrawStyledBorderAll(C, Face, fsButtonUp);
    }
    C->Brush()->SetColor(clBtnFace);
  }
  C->FillRect(Face);
}

void TUiControlButton::Paint() {
  TCanvas* C = Canvas();
  TRect face = ClientRect();
  // DrawFace shrinks face to the part inside the frame. The arrows are placed in the whole area,
  // the glyph in the inner one.
  TRect whole = face;
  DrawFace(C, face);
  const bool enabled = Enabled();
  switch (style_) {
    case TUiControlButtonStyle::cbsLeft: DrawDirectionArrow(C, whole, false, enabled, pressed_, dirLeft); break;
    case TUiControlButtonStyle::cbsUp: DrawDirectionArrow(C, whole, false, enabled, pressed_, dirUp); break;
    case TUiControlButtonStyle::cbsRight: DrawDirectionArrow(C, whole, false, enabled, pressed_, dirRight); break;
    case TUiControlButtonStyle::cbsDown: DrawDirectionArrow(C, whole, false, enabled, pressed_, dirDown); break;
    case TUiControlButtonStyle::cbsDropDown: DrawComboArrow(C, whole, false, enabled, pressed_); break;
    case TUiControlButtonStyle::cbsNone: {
      if (glyph_->Empty()) break;
      TPoint size = GlyphSize();
      TRect inner = face;
      InflateRect(inner, -1, -1);
      TRect at = RectCenteredIn(inner, size.X, size.Y);
      if (pressed_) OffsetRect(at, 1, 1);
      // A disabled button with a 32 x 16 glyph of two pictures draws columns 16 to 32; with one
      // picture it uses the first.
      int cell = !enabled && numGlyphs_ > 1 ? 1 : 0;
      TRect source = Rect(cell * size.X, 0, (cell + 1) * size.X, size.Y);
      DrawTransparentStretched(C, glyph_.get(), at, glyph_->TransparentColor(), source);
      break;
    }
  }
}
