// The speed button.

#include "platform/gui/Buttons.h"

#include <algorithm>

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
  // The button clicks on its own release (after its Down state changed).
  ControlStyle().Exclude(csClickEvents);
  ControlStyle().Exclude(csDoubleClicks);
  // The button owns the glyph, so the captured pointer cannot outlive it; changes made through
  // Glyph() repaint the button too.
  glyph_->OnChange = [this](TObject*) { Invalidate(); };
  SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() = default;

void TSpeedButton::SetFlat(bool v) {
  if (flat_ == v) return;
  flat_ = v;
  Invalidate();
}

void TSpeedButton::SetGlyph(TBitmap* v) {
  // The picture is copied into the button's own bitmap, so the caller keeps v and pointers
  // obtained from Glyph() stay valid.
  if (v) glyph_->Assign(v);
  else glyph_->SetSize(0, 0);
  Invalidate();
}

void TSpeedButton::SetNumGlyphs(int v) {
  // At least 1, because DrawGlyph and Paint divide by it; at most 4, one picture for each
  // TButtonState. So 0 becomes 1 and 9 becomes 4.
  v = std::clamp(v, 1, 4);
  if (numGlyphs_ == v) return;
  numGlyphs_ = v;
  Invalidate();
}

void TSpeedButton::SetGroupIndex(int v) {
  if (groupIndex_ == v) return;
  groupIndex_ = v;
  // Written directly, as SetDown refuses to raise a down button while AllowAllUp is false.
  if (groupIndex_ == 0) down_ = false;
  UpdateExclusive();
  Invalidate();
}

void TSpeedButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  // In a group that must keep one down, the down one stays down.
  if (down_ && !allowAllUp_) return;
  // Stored before UpdateExclusive, because the siblings read the sender's Down() to decide whether
  // to go up.
  down_ = v;
  if (v) UpdateExclusive();
  Invalidate();
}

void TSpeedButton::SetAllowAllUp(bool v) {
  if (allowAllUp_ == v) return;
  allowAllUp_ = v;
  UpdateExclusive();
}

void TSpeedButton::SetLayout(TButtonLayout v) {
  if (layout_ == v) return;
  layout_ = v;
  Invalidate();
}

void TSpeedButton::SetSpacing(int v) {
  if (spacing_ == v) return;
  spacing_ = v;
  Invalidate();
}

// Sends the group and this button to every child of the parent, itself included; each receiver
// decides in Dispatch whether it is concerned. Without a parent or a group nothing is sent.
void TSpeedButton::UpdateExclusive() {
  if (groupIndex_ == 0 || !Parent()) return;
  TWinControl* p = Parent();
  for (int i = 0; i < p->ControlCount(); ++i)
    p->Controls(i)->Perform(CM_BUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this));
}

void TSpeedButton::Click() { TGraphicControl::Click(); }

std::unique_ptr<TControlActionLink> TSpeedButton::CreateActionLink() {
  return std::make_unique<TSpeedButtonActionLink>(this);
}

void TSpeedButton::ActionChange(TBasicAction* Sender) {
  TGraphicControl::ActionChange(Sender);
  if (auto* a = dynamic_cast<TCustomAction*>(Sender)) {
    // The group comes first, since SetDown forces false while GroupIndex is 0: a new button linked
    // to a checked action of group 1 would otherwise stay up.
    SetGroupIndex(a->GroupIndex());
    SetDown(a->Checked());
  }
}

void TSpeedButtonActionLink::SetChecked(bool Value) {
  // SetDown's rules still apply, so false is ignored on a down button without AllowAllUp. When
  // another action of the group is checked, its button goes down first and raises this one by
  // message, if both share a parent and group.
  if (IsCheckedLinked()) button_->SetDown(Value);
}

void TSpeedButtonActionLink::SetGroupIndex(int Value) {
  if (IsGroupIndexLinked()) button_->SetGroupIndex(Value);
}

void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || !Enabled()) return;
  dragging_ = true;
  pressed_ = true;
  Invalidate();
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseMove(Shift, X, Y);
  // Dispatch sets mouseIn_ on this message, so later moves do not send it again.
  if (!mouseIn_) Perform(CM_MOUSEENTER);
  if (!dragging_) return;
  bool inside = PtInRect(ClientRect(), {X, Y});
  // Repaints only when the pointer crosses the edge. dragging_ stays set outside, so coming back
  // sinks the button again.
  if (inside != pressed_) {
    pressed_ = inside;
    Invalidate();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!dragging_ || Button != TMouseButton::mbLeft) return;
  dragging_ = false;
  pressed_ = false;
  bool inside = PtInRect(ClientRect(), {X, Y});
  // Down changes before Click, so the click handler sees the new state. Without AllowAllUp a down
  // button stays down, yet Click still runs.
  if (inside && groupIndex_ != 0) SetDown(!down_);
  Invalidate();
  if (inside) Click();
}

void TSpeedButton::DrawGlyph(int x, int y, TButtonState state) {
  if (glyph_->Empty()) return;
  // A strip 64 wide with 4 pictures gives w = 16, and bsDown, index 2, is copied from x = 32.
  int w = glyph_->Width() / numGlyphs_, h = glyph_->Height();
  int index = static_cast<int>(state);
  COLORREF clear = static_cast<COLORREF>(ColorToRGB(glyph_->TransparentColor()));
  HDC dst = Canvas()->Handle();
  if (index < numGlyphs_) {
    TransparentBlt(dst, x, y, w, h, glyph_->Canvas()->Handle(), index * w, 0, w, h, clear);
    return;
  }
  if (state != TButtonState::bsDisabled) {
    TransparentBlt(dst, x, y, w, h, glyph_->Canvas()->Handle(), 0, 0, w, h, clear);
    return;
  }
  // Disabled without a picture of its own: the first one etched.
  TCanvas* src = glyph_->Canvas();
  COLORREF light = static_cast<COLORREF>(ColorToRGB(clBtnHighlight));
  COLORREF shadow = static_cast<COLORREF>(ColorToRGB(clBtnShadow));
  // The light pass is drawn one pixel right and down, then the shadow pass in place, so the shadow
  // wins where they overlap. Glyph pixel (2, 3) gives light at (x + 3, y + 4) and shadow at (x +
  // 2, y + 3).
  for (int pass = 0; pass < 2; ++pass)
    for (int gy = 0; gy < h; ++gy)
      for (int gx = 0; gx < w; ++gx)
        if (static_cast<COLORREF>(ColorToRGB(src->Pixels(gx, gy))) != clear)
          SetPixel(dst, x + gx + (pass == 0), y + gy + (pass == 0), pass == 0 ? light : shadow);
}

void TSpeedButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  // The order decides: a disabled button looks disabled even when down, and a pressed one looks
  // pressed rather than checked.
  TButtonState state = !Enabled() ? TButtonState::bsDisabled
                       : pressed_ ? TButtonState::bsDown
                       : down_    ? TButtonState::bsExclusive
                                  : TButtonState::bsUp;
  bool sunk = state == TButtonState::bsDown || state == TButtonState::bsExclusive;
  HDC dc = c->Handle();
  if (flat_) {
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(Color());
    c->FillRect(r);
    TRect edge = r;
    if (sunk) DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    else if (mouseIn_ && Enabled()) DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
  } else {
    TRect face = r;
    UINT part = DFCS_BUTTONPUSH;
    if (state == TButtonState::bsDown) part |= DFCS_PUSHED;
    if (state == TButtonState::bsExclusive) part |= DFCS_CHECKED;
    DrawFrameControl(dc, &face, DFC_BUTTON, part);
  }
  // The glyph and the caption, centred together.
  int gw = glyph_->Empty() ? 0 : glyph_->Width() / numGlyphs_;
  int gh = glyph_->Empty() ? 0 : glyph_->Height();
  AnsiString text = Caption();
  c->SetFont(Font());
  // DT_CALCRECT draws nothing; it fits this rectangle to the text, whose size is read below.
  TRect measure = Rect(0, 0, r.Width(), r.Height());
  if (!text.empty())
    DrawText(c->Handle(), text.data(), static_cast<int>(text.size()), &measure, DT_CALCRECT | DT_SINGLELINE);
  int tw = text.empty() ? 0 : measure.Width(), th = text.empty() ? 0 : measure.Height();
  int gap = gw > 0 && tw > 0 ? spacing_ : 0;
  bool across = layout_ == blGlyphLeft || layout_ == blGlyphRight;
  int totalW = across ? gw + gap + tw : std::max(gw, tw);
  int totalH = across ? std::max(gh, th) : gh + gap + th;
  // With an 80 by 22 button, a 16 by 16 glyph on the left, text of 30 by 13 and spacing 4, totalW
  // is 50 and x is 15. The glyph lands at (15, 3) and the text at (35, 4).
  int x = (r.Width() - totalW) / 2, y = (r.Height() - totalH) / 2;
  int off = sunk ? 1 : 0;
  TPoint glyphAt, textAt;
  switch (layout_) {
    case blGlyphLeft:
      glyphAt = {x, (r.Height() - gh) / 2};
      textAt = {x + gw + gap, (r.Height() - th) / 2};
      break;
    case blGlyphRight:
      textAt = {x, (r.Height() - th) / 2};
      glyphAt = {x + tw + gap, (r.Height() - gh) / 2};
      break;
    case blGlyphTop:
      glyphAt = {(r.Width() - gw) / 2, y};
      textAt = {(r.Width() - tw) / 2, y + gh + gap};
      break;
    case blGlyphBottom:
      textAt = {(r.Width() - tw) / 2, y};
      glyphAt = {(r.Width() - gw) / 2, y + th + gap};
      break;
  }
  DrawGlyph(glyphAt.X + off, glyphAt.Y + off, state);
  if (!text.empty()) {
    TRect t = Rect(textAt.X + off, textAt.Y + off, textAt.X + off + tw, textAt.Y + off + th);
    DrawCaption(c, t, text, DT_SINGLELINE | DT_LEFT, Enabled());
  }
}

void TSpeedButton::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CM_BUTTONPRESSED: {
      // Other kinds of buttons may group through the same message.
      auto* sender = dynamic_cast<TSpeedButton*>(reinterpret_cast<TControl*>(m.LParam));
      if (sender && sender != this && static_cast<int>(m.WParam) == groupIndex_ && groupIndex_ != 0) {
        // The sender may be up, as when only its AllowAllUp changed; then nothing is raised. down_
        // is set directly because SetDown could refuse.
        if (sender->Down() && down_) {
          down_ = false;
          Invalidate();
        }
        // Copied into the field, as SetAllowAllUp would broadcast again from here.
        allowAllUp_ = sender->AllowAllUp();
      }
      return;
    }
    case CM_DIALOGCHAR:
      if (IsAccel(static_cast<Word>(m.WParam), Caption()) && IsReachable(this)) {
        Click();
        m.Result = 1;
      }
      return;
    case CM_MOUSEENTER:
      if (!mouseIn_) {
        mouseIn_ = true;
        // Only a flat, enabled button looks different under the pointer, so others skip the
        // repaint.
        if (flat_ && Enabled()) Invalidate();
      }
      return;
    case CM_MOUSELEAVE:
      if (mouseIn_) {
        mouseIn_ = false;
        if (flat_ && Enabled()) Invalidate();
      }
      return;
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
    case CM_COLORCHANGED:
      Invalidate();
      return;
  }
  // Only messages without a case above reach the base class; those cases return by themselves.
  TGraphicControl::Dispatch(m);
}
