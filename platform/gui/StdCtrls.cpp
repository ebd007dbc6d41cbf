// Labels, push buttons, check boxes, radio buttons and group boxes in the
// classic look.

#include "platform/gui/StdCtrls.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/Forms.h"

namespace {

// Goes through a string of one character so that AnsiUpperCase can do the conversion for IsAccel.
char UpperChar(char c) {
  AnsiString s(1, c);
  return AnsiUpperCase(s)[0];
}

// The button whose window has the focus; null when the focus is elsewhere.
TButton* FocusedButton() {
  // A focused check box or radio button also gives null, since neither is a TButton.
  return dynamic_cast<TButton*>(FindControl(GetFocus()));
}

// Repaints every Default button of the form holding a control, whose
// dark frame follows the focus.
void RepaintDefaultButtons(TWinControl* root) {
  if (!root) return;
  for (int i = 0; i < root->ControlCount(); ++i) {
    TControl* c = root->Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c); b && b->Default()) b->Invalidate();
    // Goes down into nested containers, since a Default button may sit in a group box or a panel.
    if (auto* w = dynamic_cast<TWinControl*>(c)) RepaintDefaultButtons(w);
  }
}

// The box or circle of a check box or radio button and its text beside it.
void PaintCheckControl(TCanvas* canvas, TControl* c, TRect client, TAlignment alignment, UINT part,
                       bool focused) {
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(c->Color());
  canvas->FillRect(client);
  const int box = 13;
  // Centres the box: in a client height of 17 it starts at (17 - 13) / 2 = 2.
  int top = (client.Height() - box) / 2;
  // The alignment says where the text goes, so taRightJustify puts the box at the left edge.
  TRect boxRect = alignment == taRightJustify ? Rect(0, top, box, top + box)
                                              : Rect(client.Right - box, top, client.Right, top + box);
  DrawFrameControl(canvas->Handle(), &boxRect, DFC_BUTTON, part | (c->Enabled() ? 0u : UINT{DFCS_INACTIVE}));
  canvas->SetFont(c->Font());
  AnsiString text = c->Caption();
  TRect textRect = alignment == taRightJustify ? Rect(box + 4, 0, client.Right, client.Bottom)
                                               : Rect(0, 0, client.Right - box - 4, client.Bottom);
  TRect measure = textRect;
  // DT_CALCRECT draws nothing and shrinks the rectangle to the text. A copy is measured because
  // textRect still holds the room there is.
  DrawText(canvas->Handle(), text.data(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
  int h = measure.Height();
  textRect.Top = (client.Height() - h) / 2;
  textRect.Bottom = textRect.Top + h;
  // Moves the text up against the box at its right. A text wider than the room starts at 0 and not
  // at a negative position.
  if (alignment == taLeftJustify) textRect.Left = std::max(0, textRect.Right - measure.Width());
  DrawCaption(canvas, textRect, text, DT_SINGLELINE | DT_LEFT, c->Enabled());
  if (focused && !text.empty()) {
    TRect f = Rect(textRect.Left - 1, textRect.Top - 1,
                   std::min(client.Right, textRect.Left + measure.Width() + 1), textRect.Bottom + 1);
    // DrawCaption has left the brush clear.
    canvas->Brush()->SetStyle(bsSolid);
    DrawFocusRect(canvas->Handle(), &f);
  }
}

// The line height of a font, measured on a screen context (the control
// may have no window yet).
int FontLineHeight(TFont* font) {
  HDC dc = GetDC(nullptr);
  HFONT old = SelectObject(dc, CachedFontHandle(LogFontOfFont(*font)));
  TEXTMETRIC tm;
  GetTextMetricsExceptWidths(dc, &tm);
  // The old font goes back before the context is released, so the context doesn't keep the cached
  // font selected.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return tm.tmHeight;
}

}  // namespace

// The first '&' not followed by another one decides, and later ones are not looked at. In "A &&
// &B" the pair is skipped as a literal ampersand and the key is B. A lone '&' at the end marks
// nothing, and case is ignored.
bool IsAccel(Word Key, const AnsiString& Caption) {
  // Written as i + 1 < size because size - 1 would wrap round for an empty caption.
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return UpperChar(Caption[i + 1]) == UpperChar(static_cast<char>(Key));
  }
  return false;
}

// One hidden or disabled parent is enough to make the control unreachable, even if its own flags
// are set.
bool IsReachable(const TControl* c) {
  for (; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

// Leaves the canvas brush clear, so a caller that fills afterwards must set it solid again. The
// canvas font must already be chosen, as its colour is used for enabled text.
void DrawCaption(TCanvas* canvas, TRect r, const AnsiString& text, UINT flags, bool enabled) {
  canvas->Brush()->SetStyle(bsClear);
  TColor colour = canvas->Font()->Color();
  // Takes the rectangle by value, since DrawText is given a pointer to it and the two passes need
  // their own places.
  auto draw = [&](TRect at, TColor c) {
    canvas->Font()->SetColor(c);
    DrawText(canvas->Handle(), text.data(), static_cast<int>(text.size()), &at, flags);
  };
  if (enabled) {
    draw(r, colour);
  } else {
    // Disabled text looks engraved: a light copy one pixel right and down, then the shadow colour
    // over it. The order matters, as the second pass has to lie on top.
    TRect light = r;
    OffsetRect(light, 1, 1);
    draw(light, clBtnHighlight);
    draw(r, clBtnShadow);
    // The shadow colour would otherwise stay in the canvas font for the next text drawn.
    canvas->Font()->SetColor(colour);
  }
}

// ---------------------------------------------------------------------------
// TCustomLabel

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle().Include(csOpaque);
  ControlStyle().Include(csReplicatable);
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetFocusControl(TWinControl* v) {
  if (focusControl_ == v) return;
  if (focusControl_) focusControl_->RemoveFreeNotification(this);
  focusControl_ = v;
  // The target is asked to tell of its end, so that Notification can clear the pointer before
  // CM_DIALOGCHAR would use a control that no longer exists.
  if (v) v->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == focusControl_) focusControl_ = nullptr;
}

void TCustomLabel::SetAlignment(TAlignment v) {
  if (alignment_ == v) return;
  alignment_ = v;
  Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout v) {
  if (layout_ == v) return;
  layout_ = v;
  Invalidate();
}

void TCustomLabel::SetWordWrap(bool v) {
  if (wordWrap_ == v) return;
  wordWrap_ = v;
  // Wrapping changes the height the text needs, so the label is sized before it is repainted.
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetAutoSize(bool v) {
  if (autoSize_ == v) return;
  autoSize_ = v;
  AdjustBounds();
}

void TCustomLabel::SetTransparent(bool v) {
  if (Transparent() == v) return;
  // Being opaque is a control style flag, set by the constructor; Paint fills the background only
  // while the label is not transparent.
  if (v) ControlStyle().Exclude(csOpaque);
  else ControlStyle().Include(csOpaque);
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool v) {
  if (showAccelChar_ == v) return;
  // With the accelerator off, '&' is drawn as a character, so the text gets wider.
  showAccelChar_ = v;
  AdjustBounds();
  Invalidate();
}

// Used for measuring as well as for painting, so that both break the lines and treat '&' alike.
UINT TCustomLabel::TextFlags() const {
  UINT flags = DT_EXPANDTABS;
  if (alignment_ == taRightJustify) flags |= DT_RIGHT;
  else if (alignment_ == taCenter) flags |= DT_CENTER;
  if (wordWrap_) flags |= DT_WORDBREAK;
  if (!showAccelChar_) flags |= DT_NOPREFIX;
  return flags;
}

// With DT_CALCRECT this only changes Rect to the size of the text; without it the text is drawn
// inside Rect.
void TCustomLabel::DoDrawText(TRect& Rect, UINT Flags) {
  AnsiString text = GetLabelText();
  // An empty caption (or a lone "&") still measures one line.
  if ((Flags & DT_CALCRECT) && (text.empty() || (showAccelChar_ && text == "&"))) text += ' ';
  Canvas()->SetFont(Font());
  if (Flags & DT_CALCRECT) {
    DrawText(Canvas()->Handle(), text.data(), static_cast<int>(text.size()), &Rect, Flags);
    return;
  }
  DrawCaption(Canvas(), Rect, text, Flags, Enabled());
}

void TCustomLabel::Paint() {
  TRect r = ClientRect();
  if (!Transparent()) {
    Canvas()->Brush()->SetStyle(bsSolid);
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(r);
  }
  Canvas()->Brush()->SetStyle(bsClear);
  UINT flags = TextFlags();
  if (layout_ != tlTop) {
    // A copy is measured, since r must keep the full height for the sum below. With 50 of height
    // and 20 of text, free is 30: the text moves down 30 for tlBottom and 15 for centred.
    TRect calc = r;
    DoDrawText(calc, flags | DT_CALCRECT);
    int free = r.Height() - calc.Height();
    OffsetRect(r, 0, layout_ == tlBottom ? free : free / 2);
  }
  DoDrawText(r, flags);
}

void TCustomLabel::AdjustBounds() {
  if (!autoSize_) return;
  // Measured on a screen context: the label may have no parent window yet.
  HDC dc = GetDC(nullptr);
  TRect r = ClientRect();
  // Without wrapping the width is no limit, so a very wide box lets each line take the room it
  // needs.
  if (!wordWrap_) r.Right = r.Left + 0x7FFF;
  AnsiString text = GetLabelText();
  if (text.empty() || (showAccelChar_ && text == "&")) text += ' ';
  HFONT old = SelectObject(dc, CachedFontHandle(LogFontOfFont(*Font())));
  DrawText(dc, text.data(), static_cast<int>(text.size()), &r, TextFlags() | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Word-wrapped, the width is the box the text wraps in: it stays, and
  // only the height follows the lines (sized to its text, the label would
  // narrow to its widest line, and from an empty caption to one blank).
  if (wordWrap_) {
    SetBounds(Left(), Top(), Width(), r.Height());
    return;
  }
  int left = Left();
  // Keeps the right edge in place: a label at 100 with a width of 65 that shrinks to 40 moves to
  // 125.
  if (alignment_ == taRightJustify) left += Width() - r.Width();
  SetBounds(left, Top(), r.Width(), r.Height());
}

void TCustomLabel::FontChanged() {
  TGraphicControl::FontChanged();
  AdjustBounds();
  Invalidate();
}

// Text, colour and enabled changes are dealt with here and go no further, while a mouse move is
// passed on after the enter check.
void TCustomLabel::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
      AdjustBounds();
      Invalidate();
      return;
    case CM_ENABLEDCHANGED:
    case CM_COLORCHANGED:
      Invalidate();
      return;
    case CM_DIALOGCHAR:
      // A label takes no focus itself, so its accelerator moves the focus to the linked control. A
      // Result of 1 reports the key as used.
      if (focusControl_ && showAccelChar_ && IsReachable(this) && IsAccel(static_cast<Word>(m.WParam), Caption()) &&
          focusControl_->CanFocus()) {
        focusControl_->SetFocus();
        m.Result = 1;
      }
      return;
    case WM_MOUSEMOVE:
      // The pointer came in (enter is not announced by every path).
      if (!mouseInside_) Perform(CM_MOUSEENTER);
      break;
    case CM_MOUSEENTER:
      if (!mouseInside_) {
        // The flag is set before the handler is called, so a further mouse move while it runs
        // doesn't announce the entry again.
        mouseInside_ = true;
        if (OnMouseEnter) OnMouseEnter(this);
      }
      return;
    case CM_MOUSELEAVE:
      if (mouseInside_) {
        mouseInside_ = false;
        if (OnMouseLeave) OnMouseLeave(this);
      }
      return;
  }
  TGraphicControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TButtonControl

TButtonControl::TButtonControl(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle().Include(csOpaque);
  ControlStyle().Exclude(csDoubleClicks);
  // Clicks come from ButtonClick in MouseUp and KeyUp. The mouse handling of the base must not
  // make a second one.
  ControlStyle().Exclude(csClickEvents);
  SetTabStop(true);
}

std::unique_ptr<TControlActionLink> TButtonControl::CreateActionLink() {
  return std::make_unique<TButtonActionLink>(this);
}

void TButtonControl::ActionChange(TBasicAction* Sender) {
  TCustomControl::ActionChange(Sender);
  if (auto* a = dynamic_cast<TCustomAction*>(Sender)) {
    // Setting the state of a check box or radio button normally calls Click. While this flag is
    // set it doesn't, so taking over the action's state doesn't run the action. The guard clears
    // the flag on each way out, an exception included.
    clicksDisabled_ = true;
    ScopeGuard on([this] { clicksDisabled_ = false; });
    SetButtonChecked(a->Checked());
  }
}

void TButtonActionLink::SetChecked(bool Value) {
  // When the checked state isn't linked to the action, the button keeps its own.
  if (!IsCheckedLinked()) return;
  // The action's state is shown, not clicked again.
  button_->clicksDisabled_ = true;
  ScopeGuard on([this] { button_->clicksDisabled_ = false; });
  button_->SetButtonChecked(Value);
}

void TButtonControl::SetPressed(bool v) {
  if (pressed_ == v) return;
  pressed_ = v;
  Invalidate();
}

void TButtonControl::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  // Space and the mouse exclude each other: whichever is down first holds the button, so one hold
  // can't end with the release of the other.
  if (Key == VK_SPACE && !mouseHeld_) {
    spaceHeld_ = true;
    SetPressed(true);
  }
}

void TButtonControl::KeyUp(Word& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  // The click comes on the release, and only if the press was seen here and the focus wasn't lost
  // in between, as DoExit clears spaceHeld_.
  if (Key == VK_SPACE && spaceHeld_) {
    spaceHeld_ = false;
    SetPressed(false);
    ButtonClick();
  }
}

void TButtonControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == TMouseButton::mbLeft && !spaceHeld_) {
    // The focus is taken before the button counts as held, so the focus handlers run first.
    if (!Focused() && CanFocus() && TabStop()) SetFocus();
    mouseHeld_ = true;
    SetPressed(true);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TButtonControl::MouseMove(TShiftState Shift, int X, int Y) {
  // The button comes up when the pointer is dragged off it and goes down again when it returns;
  // mouseHeld_ stays set all the while.
  if (mouseHeld_) SetPressed(PtInRect(ClientRect(), {X, Y}));
  TCustomControl::MouseMove(Shift, X, Y);
}

void TButtonControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  bool click = false;
  if (Button == TMouseButton::mbLeft && mouseHeld_) {
    mouseHeld_ = false;
    // Releasing outside the button cancels the click.
    click = PtInRect(ClientRect(), {X, Y});
    SetPressed(false);
  }
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // The click comes last, when the held state is already cleared and the inherited mouse handling
  // is done, since a click may open a dialog or close the form.
  if (click) ButtonClick();
}

void TButtonControl::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}

void TButtonControl::DoExit() {
  // Losing the focus lets go of a held Space.
  spaceHeld_ = false;
  // A press with the mouse outlives the loss of focus, because its MouseUp is still to come.
  if (!mouseHeld_) SetPressed(false);
  Invalidate();
  TCustomControl::DoExit();
}

void TButtonControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      // The base goes first here, and the repaint follows its handling of the change.
      TCustomControl::Dispatch(m);
      Invalidate();
      return;
    case CM_FONTCHANGED:
    case CM_COLORCHANGED:
      Invalidate();
      break;
    case WM_CANCELMODE:
      // A message box or menu took over: the held button is let go.
      mouseHeld_ = false;
      // With mouseHeld_ already cleared, a later release of the mouse is no click.
      SetPressed(false);
      break;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TButton

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 75, 25); }

void TButton::SetDefault(bool v) {
  if (default_ == v) return;
  default_ = v;
  Invalidate();
}

// A focused push button takes over the part of the default one. With the focus anywhere else, in
// an edit or a check box for instance, the button marked Default is the active one.
bool TButton::Active() const {
  TButton* focused = FocusedButton();
  return focused ? focused == this : default_;
}

void TButton::Click() {
  if (modalResult_ != 0)
    if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TButtonControl::Click();
}

void TButton::DoEnter() {
  // This button gaining the focus may take the frame from the Default button, and DoExit may give
  // it back, so those are repainted as well as this one.
  RepaintDefaultButtons(GetParentForm(this));
  TButtonControl::DoEnter();
}

void TButton::DoExit() {
  RepaintDefaultButtons(GetParentForm(this));
  TButtonControl::DoExit();
}

void TButton::Paint() {
  TRect r = ClientRect();
  TCanvas* c = Canvas();
  HDC dc = c->Handle();
  // A disabled button gets no frame, even where Active holds.
  bool active = Active() && Enabled();
  if (active) {
    // The button Enter clicks has a dark frame round it.
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(clWindowFrame);
    c->FrameRect(r);
    // The rest is drawn one pixel further in, so that the frame stays visible.
    InflateRect(r, -1, -1);
  }
  if (Pressed() && active) {
    // Pressed, a framed button shows a flat shadow line.
    c->Brush()->SetColor(clBtnShadow);
    c->FrameRect(r);
    TRect inside = r;
    InflateRect(inside, -1, -1);
    c->Brush()->SetColor(clBtnFace);
    c->FillRect(inside);
  } else {
    TRect face = r;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (Pressed() ? UINT{DFCS_PUSHED} : 0u));
  }
  TRect text = r;
  // The caption moves with the pressed face.
  if (Pressed()) OffsetRect(text, 1, 1);
  c->SetFont(Font());
  DrawCaption(c, text, Caption(), DT_CENTER | DT_VCENTER | DT_SINGLELINE, Enabled());
  if (Focused()) {
    // Measured from the whole client area, so the focus rectangle stays put whether or not the
    // button has its dark frame and when it is pressed.
    TRect f = ClientRect();
    InflateRect(f, -4, -4);
    c->Brush()->SetStyle(bsSolid);
    DrawFocusRect(c->Handle(), &f);
  }
}

void TButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGKEY: {
      Word key = static_cast<Word>(m.WParam);
      bool plain = KeyDataToShiftState(m.LParam).Empty();
      // Enter belongs to the active button and Escape to one marked cancel, both without Shift,
      // Ctrl or Alt. Neither needs the button to have the focus, so IsReachable has to rule out
      // hidden and disabled ones.
      if (plain && ((key == VK_RETURN && Active()) || (key == VK_ESCAPE && cancel_)) && IsReachable(this)) {
        Click();
        m.Result = 1;
        return;
      }
      break;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<Word>(m.WParam), Caption()) && CanFocus()) {
        // The accelerator clicks without moving the focus to the button, unlike that of a check
        // box.
        Click();
        m.Result = 1;
        return;
      }
      break;
  }
  TButtonControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TCustomCheckBox

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 97, 17); }

// A change made by code clicks just like one made by the user, unless clicks are disabled. Setting
// the present state again does nothing, so a click handler may do that without starting a loop.
void TCustomCheckBox::SetState(TCheckBoxState v) {
  if (state_ == v) return;
  state_ = v;
  Invalidate();
  if (!ClicksDisabled()) Click();
}

void TCustomCheckBox::SetAlignment(TAlignment v) {
  if (alignment_ == v) return;
  alignment_ = v;
  Invalidate();
}

void TCustomCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(cbChecked); break;
    // Grayed comes after checked and only if it is allowed; without it the box just alternates. A
    // box already grayed by code still goes on to unchecked.
    case cbChecked: SetState(allowGrayed_ ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

void TCustomCheckBox::Paint() {
  UINT part = DFCS_BUTTONCHECK;
  if (state_ == cbChecked) part |= DFCS_CHECKED;
  // The third state is drawn as a checked box of the three-state kind.
  if (state_ == cbGrayed) part |= DFCS_BUTTON3STATE | DFCS_CHECKED;
  if (Pressed()) part |= DFCS_PUSHED;
  PaintCheckControl(Canvas(), this, ClientRect(), alignment_, part, Focused());
}

void TCustomCheckBox::Dispatch(TMessage& m) {
  if (m.Msg == CM_DIALOGCHAR && IsAccel(static_cast<Word>(m.WParam), Caption()) && CanFocus()) {
    SetFocus();
    // SetState makes the click, so none is called for here.
    Toggle();
    m.Result = 1;
    return;
  }
  TButtonControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) { SetBounds(0, 0, 113, 17); }

void TRadioButton::SetChecked(bool v) {
  if (checked_ == v) return;
  // Set before the siblings are visited and before Click, so code called from there already sees
  // the new state.
  checked_ = v;
  Invalidate();
  // Unchecking ends here, which also ends the calls to the siblings below: they get neither a
  // click nor a further round. A button unchecked by code may leave its group with none checked.
  if (!v) return;
  // One checked per parent; only it is a tab stop.
  SetTabStop(true);
  if (TWinControl* p = Parent()) {
    for (int i = 0; i < p->ControlCount(); ++i)
      if (auto* r = dynamic_cast<TRadioButton*>(p->Controls(i)); r && r != this) {
        r->SetChecked(false);
        r->SetTabStop(false);
      }
  }
  // Comes after the siblings are cleared, so the click handler finds this one alone checked.
  if (!ClicksDisabled()) Click();
}

void TRadioButton::SetAlignment(TAlignment v) {
  if (alignment_ == v) return;
  alignment_ = v;
  Invalidate();
}

void TRadioButton::Paint() {
  UINT part = DFCS_BUTTONRADIO;
  if (checked_) part |= DFCS_CHECKED;
  if (Pressed()) part |= DFCS_PUSHED;
  PaintCheckControl(Canvas(), this, ClientRect(), alignment_, part, Focused());
}

void TRadioButton::KeyDown(Word& Key, TShiftState Shift) {
  TButtonControl::KeyDown(Key, Shift);
  bool next = Key == VK_DOWN || Key == VK_RIGHT;
  bool prev = Key == VK_UP || Key == VK_LEFT;
  if ((!next && !prev) || !Parent()) return;
  std::vector<TWinControl*> order;
  // The arrows follow the tab order and not the order of creation. The list is then cut down to
  // radio buttons with the same parent that can take the focus, plus this one.
  Parent()->GetTabOrderList(order);
  std::vector<TRadioButton*> group;
  for (TWinControl* w : order)
    if (auto* r = dynamic_cast<TRadioButton*>(w); r && r->Parent() == Parent() && (r == this || r->CanFocus()))
      group.push_back(r);
  auto it = std::find(group.begin(), group.end(), this);
  // With nowhere to go the key is left unused.
  if (group.size() < 2 || it == group.end()) return;
  size_t i = static_cast<size_t>(it - group.begin());
  size_t n = group.size();
  // Wraps round at both ends: of three buttons, next from index 2 gives 0, and previous from index
  // 0 gives (0 + 3 - 1) % 3 = 2. Adding n first keeps the unsigned sum from going below zero.
  TRadioButton* to = group[next ? (i + 1) % n : (i + n - 1) % n];
  to->SetFocus();
  // Moving with the arrows also checks the button, which clicks it and unchecks the one left.
  to->SetChecked(true);
  Key = 0;
}

void TRadioButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      // Asks for the arrow keys, which dialog navigation would otherwise use, so that they reach
      // KeyDown.
      m.Result = DLGC_WANTARROWS;
      return;
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<Word>(m.WParam), Caption()) && CanFocus()) {
        SetFocus();
        SetChecked(true);
        m.Result = 1;
        return;
      }
      break;
  }
  TButtonControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TCustomGroupBox

TCustomGroupBox::TCustomGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle().Include(csAcceptsControls);
  ControlStyle().Include(csOpaque);
  SetBounds(0, 0, 185, 105);
}

void TCustomGroupBox::AdjustClientRect(TRect& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  // Keeps the controls inside clear of the caption. With a line height of 13 the top moves down
  // 13, then 2 more for the border, which also takes 2 from each other side.
  Rect.Top += FontLineHeight(Font());
  InflateRect(Rect, -2, -2);
}

void TCustomGroupBox::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(Color());
  c->FillRect(r);
  c->SetFont(Font());
  int h = FontLineHeight(Font());
  // The frame starts at half the caption's height, so its top line runs behind the middle of the
  // text.
  TRect frame = Rect(0, h / 2, r.Right, r.Bottom);
  DrawEdge(c->Handle(), &frame, EDGE_ETCHED, BF_RECT);
  AnsiString text = Caption();
  if (!text.empty()) {
    TRect measure = Rect(0, 0, r.Right, h);
    DrawText(c->Handle(), text.data(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
    // The caption sits on the frame with a gap either side.
    TRect t = Rect(8, 0, 8 + measure.Width(), h);
    // Clears the frame line behind the caption: a text 40 wide lies from 8 to 48, and the gap runs
    // from 6 to 50.
    TRect gap = Rect(t.Left - 2, 0, t.Right + 2, h);
    c->Brush()->SetColor(Color());
    c->FillRect(gap);
    DrawCaption(c, t, text, DT_LEFT | DT_SINGLELINE, Enabled());
  }
}

void TCustomGroupBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_DIALOGCHAR:
      // The box hands the focus on to a control inside it, so being visible and enabled is what
      // counts here.
      if (IsAccel(static_cast<Word>(m.WParam), Caption()) && IsReachable(this)) {
        SelectFirst();
        m.Result = 1;
        return;
      }
      break;
    case CM_TEXTCHANGED:
    case CM_ENABLEDCHANGED:
      TCustomControl::Dispatch(m);
      // The caption is painted by this control itself, so a new text or enabled state needs a
      // repaint.
      Invalidate();
      return;
  }
  TCustomControl::Dispatch(m);
}
