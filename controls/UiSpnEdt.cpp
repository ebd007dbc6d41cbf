// The spin buttons and the spin edit.

#include "controls/UiSpnEdt.h"

#include <algorithm>
#include <climits>

#include "platform/core/Filer.h"
#include "platform/gui/EditWindow.h"

namespace {

// While csLoading is set the form file is still being read, so layout is put off until Loaded.
bool Loading(const TComponent* c) { return c->ComponentState().Contains(TComponentStateE::csLoading); }

// A spin button moves the focus before it is pressed.
class TSpinControlButton : public TUiControlButton {
public:
  TSpinControlButton(TComponent* AOwner, TUiSpinButtons* Buttons) : TUiControlButton(AOwner), buttons_(Buttons) {}

protected:
  // When the focus does not arrive, the press is dropped: capture is released and the base handler
  // is skipped, so neither a click nor the repeat starts.
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override {
    if (Button == TMouseButton::mbLeft && !buttons_->FocusBeforePress()) {
      SetMouseCapture(false);
      return;
    }
    TUiControlButton::MouseDown(Button, Shift, X, Y);
  }

private:
  TUiSpinButtons* buttons_;
};

}  // namespace

// ---------------------------------------------------------------------------
// TUiSpinButtons

TUiSpinButtons::TUiSpinButtons(TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle().Exclude(csAcceptsControls);
  ControlStyle().Exclude(csSetCaption);
  SetParentColor(true);
  for (TUiControlButton** b : {&upButton_, &downButton_}) {
    *b = new TSpinControlButton(this, this);
    (*b)->SetRepeatClicks(true);
    (*b)->SetParent(this);
  }
  // The handler is looked up at click time, so it may be assigned or replaced later. It receives
  // the pair as sender, not the inner button.
  upButton_->OnClick = [this](TObject*) {
    if (OnUpRightClick) OnUpRightClick(this);
  };
  downButton_->OnClick = [this](TObject*) {
    if (OnDownLeftClick) OnDownLeftClick(this);
  };
  // An emptied glyph brings the arrow back.
  upButton_->Glyph()->OnChange = [this](TObject*) {
    customUp_ = !upButton_->Glyph()->Empty();
    UpdateStyles();
  };
  downButton_->Glyph()->OnChange = [this](TObject*) {
    customDown_ = !downButton_->Glyph()->Empty();
    UpdateStyles();
  };
  UpdateStyles();
  SetBounds(Left(), Top(), 16, 25);
}

TUiSpinButtons::~TUiSpinButtons() = default;

// A custom glyph suppresses the arrow for its own button only: with sdLeftRight and just the up
// glyph set, the up button gets cbsNone and the down button cbsLeft.
void TUiSpinButtons::UpdateStyles() {
  bool upDown = direction_ == TSpinDirection::sdUpDown;
  upButton_->SetStyle(customUp_ ? TUiControlButtonStyle::cbsNone
                                : (upDown ? TUiControlButtonStyle::cbsUp : TUiControlButtonStyle::cbsRight));
  downButton_->SetStyle(customDown_ ? TUiControlButtonStyle::cbsNone
                                    : (upDown ? TUiControlButtonStyle::cbsDown : TUiControlButtonStyle::cbsLeft));
}

void TUiSpinButtons::SetGlyphUpRight(TBitmap* v) {
  upButton_->SetGlyph(v);
  customUp_ = !upButton_->Glyph()->Empty();
  UpdateStyles();
}

void TUiSpinButtons::SetGlyphDownLeft(TBitmap* v) {
  downButton_->SetGlyph(v);
  customDown_ = !downButton_->Glyph()->Empty();
  UpdateStyles();
}

void TUiSpinButtons::SetDirection(TSpinDirection v) {
  // Stored before the glyph setters run, because both end in UpdateStyles, which picks the arrows
  // from it.
  direction_ = v;
  SetGlyphUpRight(nullptr);
  SetGlyphDownLeft(nullptr);
  Invalidate();
}

void TUiSpinButtons::SetOrientation(TOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  // Side by side the pair needs twice the width: 16 becomes 32, and 16 again on the way back. An
  // odd width loses a pixel when halved, 33 giving 16. During loading the width is left as it is.
  if (!Loading(this)) {
    if (v == orVertical) SetWidth(Width() / 2);
    else SetWidth(Width() * 2);
  }
  LayoutButtons();
  Invalidate();
}

void TUiSpinButtons::SetFlat(bool v) {
  flat_ = v;
  upButton_->SetFlat(v);
  downButton_->SetFlat(v);
}

void TUiSpinButtons::SetButtonsColor(TColor v) {
  SetColor(v);
  upButton_->SetColor(v);
  downButton_->SetColor(v);
}

void TUiSpinButtons::SetEnabled(bool v) {
  TWinControl::SetEnabled(v);
  upButton_->SetEnabled(v);
  downButton_->SetEnabled(v);
}

void TUiSpinButtons::SetFocusControl(TWinControl* v) {
  focusControl_ = v;
  if (v) v->FreeNotification(this);
}

void TUiSpinButtons::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  LayoutButtons();
}

void TUiSpinButtons::Loaded() {
  // The base call clears csLoading; before that LayoutButtons would return without placing
  // anything.
  TWinControl::Loaded();
  LayoutButtons();
}

void TUiSpinButtons::LayoutButtons() {
  if (Loading(this) || !upButton_ || !downButton_) return;
  // Stacked, a pair of 16 by 25 gives half = 12: the up button takes rows 0 to 11, the down button
  // rows 12 to 23, and the last row stays free. The max calls keep a height of 0 from becoming -1.
  const int w = Width(), h = Height();
  if (orientation_ == orVertical) {
    int half = h / 2;
    upButton_->SetBounds(0, 0, w, half);
    downButton_->SetBounds(0, half, w, std::max(0, h - half - 1));
  } else {
    // Here the down button stands on the left. An odd width gives its spare pixel to the up
    // button: 33 splits into 16 and 17.
    int half = w / 2;
    downButton_->SetBounds(0, 0, half, std::max(0, h - 1));
    upButton_->SetBounds(half, 0, w - half, std::max(0, h - 1));
  }
}

// Returns true without moving anything when the target is no tab stop, cannot take the focus or
// already has it. Otherwise Focused is read again after SetFocus, since the focus may end up
// elsewhere.
bool TUiSpinButtons::FocusBeforePress() {
  TWinControl* target = focusControl_;
  if (!target) target = this;
  if (target->TabStop() && target->CanFocus() && !target->Focused()) {
    target->SetFocus();
    return target->Focused();
  }
  return true;
}

void TUiSpinButtons::KeyDown(Word& Key, TShiftState Shift) {
  // Up and Down go through Click, so they raise the same events as the mouse, whichever way the
  // arrows point.
  if (Key == VK_UP) upButton_->Click();
  else if (Key == VK_DOWN) downButton_->Click();
  TWinControl::KeyDown(Key, Shift);
}

void TUiSpinButtons::Dispatch(TMessage& m) {
  switch (m.Msg) {
    // Claims the arrow keys as input, so that a dialog does not use them to move between controls
    // before KeyDown sees them.
    case WM_GETDLGCODE: m.Result = DLGC_WANTARROWS; return;
    case WM_SIZE:
      TWinControl::Dispatch(m);
      LayoutButtons();
      return;
    default: TWinControl::Dispatch(m);
  }
}

// ---------------------------------------------------------------------------
// TUiSpinEdit

TUiSpinEdit::TUiSpinEdit(TComponent* AOwner) : TUiCustomEdit(AOwner) {
  SetWidth(47);
  SetAlignment(taRightJustify);
  buttons_ = new TUiSpinButtons(this);
  // The width matches the initial buttonWidth_. SetButtonWidth(17) returns early, so it would not
  // correct a different width set here.
  buttons_->SetBounds(0, 0, 17, 17);
  // A press on a button first brings the focus to the edit itself.
  buttons_->SetFocusControl(this);
  buttons_->OnUpRightClick = [this](TObject*) { UpClick(); };
  buttons_->OnDownLeftClick = [this](TObject*) { DownClick(); };
  buttons_->SetParent(this);
  buttons_->SetVisible(true);
  SetValue(0);
}

TUiSpinEdit::~TUiSpinEdit() = default;

void TUiSpinEdit::CreateWnd() {
  // Margins belong to the window, so they are set anew each time one is created; UpdateMargins
  // does nothing without a handle.
  TUiCustomEdit::CreateWnd();
  UpdateButtonPosition();
}

void TUiSpinEdit::Loaded() {
  TUiCustomEdit::Loaded();
  UpdateButtonPosition();
}

void TUiSpinEdit::Resize() {
  TUiCustomEdit::Resize();
  UpdateButtonPosition();
}

void TUiSpinEdit::UpdateButtonPosition() {
  if (Loading() || !buttons_) return;
  int h = FontLineHeight(Font());
  // Too low for one line of text: the height is raised first, and the placing is left to the call
  // that Resize makes.
  if (Height() < h) {
    SetHeight(h);
    return;
  }
  // Taken from the buttons, not buttonWidth_, as it doubles when they stand side by side. With a
  // frame, an edit 47 wide and buttons 17 wide put them at 47 - 17 - 4 = 26; with no frame, at 29
  // and one pixel lower.
  int w = buttons_->Width();
  // Read right to left, the buttons stand inside the left edge.
  if (UseRightToLeftReading()) buttons_->SetBounds(0, 0, w, Height() - 3);
  else if (FrameVisible() || Ctl3D()) buttons_->SetBounds(Width() - w - 4, 0, w, Height() - 3);
  else buttons_->SetBounds(Width() - w - 1, 1, w, Height() - 3);
  UpdateMargins();
}

// EM_SETMARGINS takes the left margin in the low word and the right one in the high word. Buttons
// 17 wide reserve 19 pixels; GetEditRect uses the same sum, so change both together.
void TUiSpinEdit::UpdateMargins() {
  if (!HandleAllocated() || !buttons_) return;
  // The margin on the buttons' side; the other side has none.
  const int m = buttons_->Width() + 2;
  if (UseRightToLeftReading()) SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(m, 0));
  else SendMessage(Handle(), EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, m));
}

TRect TUiSpinEdit::GetEditRect() {
  TRect r = TUiCustomEdit::GetEditRect();
  if (UseRightToLeftReading()) r.Left += buttons_->Width() + 2;
  else r.Right -= buttons_->Width() + 2;
  return r;
}

void TUiSpinEdit::SetButtonWidth(int v) {
  if (v < 0) v = 0;
  if (v == buttonWidth_) return;
  buttonWidth_ = v;
  // buttonWidth_ is the width of one button, so a horizontal pair gets twice that.
  buttons_->SetWidth(Orientation() == orVertical ? v : 2 * v);
  UpdateButtonPosition();
  Invalidate();
}

void TUiSpinEdit::SetOrientation(TOrientation v) {
  buttons_->SetOrientation(v);
  UpdateButtonPosition();
  Invalidate();
}

void TUiSpinEdit::SetFrameStyle(TFrameStyle v) {
  TUiCustomEdit::SetFrameStyle(v);
  UpdateButtonPosition();
}

void TUiSpinEdit::SetFlatButtons(bool v) {
  TUiCustomEdit::SetFlatButtons(v);
  buttons_->SetFlat(v);
  UpdateButtonPosition();
}

void TUiSpinEdit::SetFlatButtonColor(TColor v) {
  flatButtonColor_ = v;
  UpdateFrame(false, Focused());
}

// Flat buttons take the flat-button colour while the edit is hot or
// focused, the edit's colour otherwise.
void TUiSpinEdit::UpdateFrame(bool ViaMouse, bool InFrame) {
  TUiCustomEdit::UpdateFrame(ViaMouse, InFrame);
  if (!FlatButtons() || !buttons_) return;
  // InFrame counts only when the call does not come from the mouse; for mouse calls
  // mouseInControl_ decides. Focus keeps the buttons hot after the pointer leaves.
  bool hot = Focused() || mouseInControl_ || (!ViaMouse && InFrame);
  buttons_->SetButtonsColor(hot ? flatButtonColor_ : TCustomEdit::Color());
}

void TUiSpinEdit::SetDecimals(int v) {
  v = std::clamp(v, 0, 18);
  if (v == decimals_) return;
  decimals_ = static_cast<Byte>(v);
  // The text is the only store of the value, so dropped digits are lost: 2.71 cut to one decimal
  // is 2.7, and going back to two shows 2.70.
  SetValue(GetValue());
}

void TUiSpinEdit::SetCheckRange(bool v) {
  if (v == checkRange_) return;
  checkRange_ = v;
  SetValue(GetValue());
}

void TUiSpinEdit::SetIntegersOnly(bool v) {
  if (v == integersOnly_) return;
  integersOnly_ = v;
  if (v) {
    // Switching on rounds the current value, 2.7 becoming 3. Switching off leaves decimals_ at 0
    // until SetDecimals is called.
    long double value = GetValue();
    decimals_ = 0;
    SetValue(static_cast<long double>(RoundToEven(value)));
  }
}

void TUiSpinEdit::SetMin(long double v) {
  if (v == min_) return;
  min_ = v;
  // Pulls the other bound along, so that min_ never exceeds max_; std::clamp in CheckValue
  // requires that order.
  if (max_ < min_) max_ = min_;
  SetValue(GetValue());
  Invalidate();
}

void TUiSpinEdit::SetMax(long double v) {
  if (v == max_) return;
  max_ = v;
  if (min_ > max_) min_ = max_;
  SetValue(GetValue());
  Invalidate();
}

// Equal bounds mean no limit unless checkRange_ is set: with both at 0, 42 stays 42, but becomes 0
// with checkRange_. Different bounds limit the value regardless of checkRange_.
long double TUiSpinEdit::CheckValue(long double v) {
  if (min_ == max_ && !checkRange_) return v;
  return std::clamp(v, min_, max_);
}

void TUiSpinEdit::SetValue(long double v) {
  SetText(FloatToStrF(CheckValue(v), TFloatFormat::ffFixed, 18, decimals_));
}

long double TUiSpinEdit::GetValue() {
  AnsiString text = Text();
  if (text.empty()) {
    // The blank value skips CheckValue, so it may lie outside the bounds.
    if (allowBlank_) return blankValue_;
    // Reading an empty edit also changes it: Min is written into the text.
    SetText(FloatToStrF(min_, TFloatFormat::ffFixed, 18, decimals_));
    return min_;
  }
  long double v = 0;
  // A number typed past a bound reads as the bound, as it shows once the
  // edit is left.
  if (TryStrToFloat(text, v)) return CheckValue(v);
  // A sign or a separator alone, or text pasted in: no number.
  MessageBeep(0);
  return min_;
}

int TUiSpinEdit::GetIntValue() {
  // Limited as Int64 before the cast, so that 3000000000 gives INT_MAX instead of overflowing int.
  return static_cast<int>(std::clamp<Int64>(RoundToEven(GetValue()), INT_MIN, INT_MAX));
}

void TUiSpinEdit::UpClick() { IncValue(increment_); }
void TUiSpinEdit::DownClick() { DecValue(increment_); }
void TUiSpinEdit::IncValue(long double Amount) { Step(Amount, TSpinButtonType::sbUp); }
void TUiSpinEdit::DecValue(long double Amount) { Step(-Amount, TSpinButtonType::sbDown); }

// The buttons, keys and wheel all end here. OnChanging can veto before the value is read;
// OnButtonClick follows even if the bound left the value unchanged. With Max 100, 95 plus 10 gives
// 100.
void TUiSpinEdit::Step(long double Amount, TSpinButtonType Button) {
  if (ReadOnly()) {
    MessageBeep(0);
    return;
  }
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return;
  SetValue(GetValue() + Amount);
  if (OnButtonClick) OnButtonClick(this, Button);
}

bool TUiSpinEdit::IsValidChar(char Key) {
  const char sep = FormatSettings().DecimalSeparator;
  const bool inSet = (Key >= '0' && Key <= '9') || Key == '+' || Key == '-' || (!integersOnly_ && Key == sep);
  // The cast matters where char is signed: characters from 128 up would be negative and pass as
  // control keys. Enter is refused.
  const bool control = static_cast<unsigned char>(Key) < 32 && Key != '\r';
  if (!inSet && !control) return false;
  bool valid = true;
  const AnsiString text = Text();
  if (!integersOnly_ && Key == sep) {
    bool textHasSep = text.find(sep) != AnsiString::npos;
    // One separator at most. In 1.5 a second is refused, unless the selection about to be replaced
    // holds the first.
    valid = SelLength() > 0 ? (!textHasSep || SelText().find(sep) != AnsiString::npos) : !textHasSep;
  } else if (Key == '+' || Key == '-') {
    bool noSign = text.find('+') == AnsiString::npos && text.find('-') == AnsiString::npos;
    // A sign goes in front of unsigned text, or replaces the whole text: with -5 fully selected, +
    // is accepted.
    valid = (SelStart() == 0 && noSign) || SelLength() == static_cast<int>(text.size());
  }
  // Without key editing only control keys other than Backspace pass.
  if (!allowKeyEdit_ && (!control || Key == 8)) valid = false;
  return valid;
}

void TUiSpinEdit::KeyPress(char& Key) {
  // The base runs first and may change the key or set it to 0, so the check sees the final
  // character.
  TUiCustomEdit::KeyPress(Key);
  if (Key != 0 && !IsValidChar(Key)) {
    Key = 0;
    MessageBeep(0);
  }
}

void TUiSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
  switch (Key) {
    case VK_DELETE:
      // Delete arrives as a key code, not a character, so IsValidChar never gets to refuse it.
      if (!allowKeyEdit_) {
        Key = 0;
        MessageBeep(0);
      }
      break;
    case VK_PRIOR: IncValue(pageSize_); break;
    case VK_NEXT: DecValue(pageSize_); break;
    case VK_UP: IncValue(increment_); break;
    case VK_DOWN: DecValue(increment_); break;
    default: break;
  }
  TUiCustomEdit::KeyDown(Key, Shift);
}

bool TUiSpinEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  (void)MousePos;
  // One message makes one step whatever the size of WheelDelta; Ctrl steps by the page size.
  long double amount = Shift.Contains(TShiftStateE::ssCtrl) ? pageSize_ : increment_;
  if (WheelDelta > 0) IncValue(amount);
  else if (WheelDelta < 0) DecValue(amount);
  return true;
}

void TUiSpinEdit::DoEnter() {
  TUiCustomEdit::DoEnter();
  // With the left button down the focus came from a click, and selecting everything would override
  // the caret position it chose.
  if (AutoSelect() && !ControlState().Contains(csLButtonDown)) SelectAll();
}

void TUiSpinEdit::DoExit() {
  TUiCustomEdit::DoExit();
  UpdateMargins();
  if (allowBlank_ && Text().empty()) return;
  // Rewrites what was typed in its final form: with Max 100, 250 turns into 100, and text that is
  // no number into Min.
  SetValue(GetValue());
}

void TUiSpinEdit::FontChanged() {
  TUiCustomEdit::FontChanged();
  UpdateMargins();
  if (buttons_) buttons_->SetEnabled(Enabled());
}

void TUiSpinEdit::DefineProperties(TFiler* Filer) {
  TUiCustomEdit::DefineProperties(Filer);
  // The value is read and discarded, so forms holding this property still load; with no writer it
  // is never stored.
  Filer->DefineProperty("FlatButtonParentColor", [](TReader& r) { ReadBooleanValue(r); }, nullptr, false);
}

void TUiSpinEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PASTE:
    case WM_CUT:
      // Text comes and goes by the keyboard only where it may be typed.
      if (!allowKeyEdit_ || ReadOnly()) return;
      break;
    case CM_BIDIMODECHANGED:
      TUiCustomEdit::Dispatch(m);
      UpdateButtonPosition();
      return;
    case CM_ENABLEDCHANGED:
      // The base handles the change first.
      TUiCustomEdit::Dispatch(m);
      UpdateMargins();
      if (buttons_) {
        buttons_->SetEnabled(Enabled());
        if (FlatButtons()) buttons_->SetButtonsColor(TCustomEdit::Color());
      }
      return;
    default: break;
  }
  TUiCustomEdit::Dispatch(m);
}
