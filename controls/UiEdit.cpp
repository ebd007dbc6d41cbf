// The framed edit and the numeric edit.

#include "controls/UiEdit.h"

#include <algorithm>
#include <climits>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Gdi.h"

// ---------------------------------------------------------------------------
// TUiCustomEdit

TUiCustomEdit::TUiCustomEdit(TComponent* AOwner) : Base(AOwner) {}

// Defaulted here rather than in the header.
TUiCustomEdit::~TUiCustomEdit() = default;

// The equality test matters because the base setter recreates the window even when the value is
// unchanged. Ctl3D goes on before the base call, so the recreated window already has the border
// that the frame covers. Turning the frame off leaves Ctl3D as it is.
void TUiCustomEdit::SetFrameVisible(bool v) {
  if (v == FrameVisible()) return;
  if (v) SetCtl3D(true);
  Base::SetFrameVisible(v);
}

void TUiCustomEdit::CreateParams(TCreateParams& Params) {
  Base::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  // Alignment reaches the window only through these style bits. Both alignment bits are cleared
  // first, so whatever the base chose cannot mix with alignment_.
  Params.Style &= ~DWORD{ES_MULTILINE};
  Params.Style &= ~DWORD{ES_RIGHT | ES_CENTER};
  if (alignment_ == taRightJustify) Params.Style |= ES_RIGHT;
}

void TUiCustomEdit::SetAlignment(TAlignment v) {
  // Centring is folded into left before the comparison, so asking a left-aligned edit for taCenter
  // does not recreate its window.
  if (v == taCenter) v = taLeftJustify;
  if (v == alignment_) return;
  alignment_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void TUiCustomEdit::SetButtonVisible(bool v) {
  if (v == buttonVisible_) return;
  buttonVisible_ = v;
  // The strip for the button is cut out of the client area in WM_NCCALCSIZE, so the window is made
  // again to have that area measured afresh.
  if (HandleAllocated()) RecreateWnd();
}

void TUiCustomEdit::SetFlatButtons(bool v) {
  if (v == flatButtons_) return;
  flatButtons_ = v;
  if (buttonVisible_) RepaintFrame();
}

void TUiCustomEdit::SetButtonHotColor(TColor v) {
  if (v == buttonHotColor_) return;
  buttonHotColor_ = v;
  if (buttonVisible_) RepaintFrame();
}

void TUiCustomEdit::SetButtonState(Byte v) {
  if (v == buttonState_) return;
  buttonState_ = v;
  // Painted at once rather than invalidated, so the pressed look is on screen before PressButton
  // calls its handlers.
  if (buttonVisible_) PaintButton();
}

// With a width of 100, a height of 21, a single border and a 17-pixel scroll bar, the inset gives
// (2,2,98,19) and the button is (81,2,98,19), or (2,2,19,19) for right-to-left reading. It must
// match the strip taken in WM_NCCALCSIZE.
TRect TUiCustomEdit::ButtonRect() {
  TRect r{0, 0, Width(), Height()};
  if (BorderStyle() == bsSingle) InflateRect(r, -2, -2);
  // Where the scroll bar would stand: at the left for right-to-left reading.
  if (UseRightToLeftScrollBar()) r.Right = r.Left + GetSystemMetrics(SM_CXVSCROLL);
  else r.Left = r.Right - GetSystemMetrics(SM_CXVSCROLL);
  return r;
}

// Takes window coordinates, not client ones. PtInRect leaves out the right and bottom edges, so a
// button from 81 to 98 answers for x from 81 to 97.
bool TUiCustomEdit::InButton(TPoint P) { return buttonVisible_ && PtInRect(ButtonRect(), P); }

// Stays all zero until the window exists.
TRect TUiCustomEdit::GetEditRect() {
  TRect r{0, 0, 0, 0};
  if (HandleAllocated()) SendMessage(Handle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  return r;
}

void TUiCustomEdit::UpdateFrame(bool ViaMouse, bool InFrame) {
  if (!buttonVisible_) {
    Base::UpdateFrame(ViaMouse, InFrame);
    return;
  }
  // Set before painting, because DrawButton reads mouseInControl_ to decide whether a flat button
  // is hot. A pressed button is left alone, as its look does not depend on the mouse.
  if (ViaMouse) mouseInControl_ = InFrame;
  if ((flatButtons_ || FrameHotTrack()) && buttonState_ != 2) PaintButton();
  UpdateColors();
}

// Both events run inside this call, so OnButtonUp does not wait for the mouse to be released.
// pressing_ turns away a second press made from a handler, and the guard restores the normal state
// even when a handler throws. The capture is still held on return: WM_LBUTTONUP or the caller
// gives it up.
void TUiCustomEdit::PressButton() {
  if (!buttonVisible_ || pressing_) return;
  pressing_ = true;
  ScopeGuard done([this] {
    SetButtonState(0);
    pressing_ = false;
  });
  SetCapture(Handle());
  SetButtonState(2);
  if (OnButtonDown) OnButtonDown(this);
  if (OnButtonUp) OnButtonUp(this);
}

void TUiCustomEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (buttonVisible_ && Key == VK_DOWN && Shift.Contains(TShiftStateE::ssAlt)) {
    // The key is consumed and the base does not see it. No mouse release will follow a press from
    // the keyboard, so the capture is released here.
    Key = 0;
    PressButton();
    ReleaseCapture();
    return;
  }
  Base::KeyDown(Key, Shift);
}

void TUiCustomEdit::KeyPress(char& Key) {
  if (tabOnEnter_ && Key == '\r') {
    // Clearing the key keeps Enter from the base and tells the numeric edit's KeyPress that
    // nothing is left to check. The Tab is posted, so it is handled after this key is done with.
    Key = 0;
    PostMessage(Handle(), WM_KEYDOWN, VK_TAB, 0);
    return;
  }
  Base::KeyPress(Key);
}

// A message supplied by the handler replaces the base's error, since the throw leaves before the
// base is called. An empty message, or no handler, falls through to the base.
void TUiCustomEdit::ValidateError() {
  if (OnValidateError) {
    AnsiString message;
    OnValidateError(this, message);
    if (!message.empty()) {
      MessageBeep(0);
      throw EDBEditError(message);
    }
  }
  Base::ValidateError();
}

void TUiCustomEdit::DrawButton(TCanvas* C, const TRect& R) {
  const bool pressed = buttonState_ == 2;
  const bool hot = Focused() || mouseInControl_;
  if (!flatButtons_) {
    TRect r = R;
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (!Enabled()) state |= DFCS_INACTIVE;
    if (pressed) state |= DFCS_PUSHED;
    DrawFrameControl(C->Handle(), &r, DFC_SCROLL, state);
    return;
  }
  // An idle flat button is filled like the edit itself, so only its arrow stands out. It turns hot
  // with focus as well as with the mouse.
  C->Brush()->SetStyle(bsSolid);
  if (!hot && !pressed) {
    C->Brush()->SetColor(Focused() ? FocusColor() : Color());
    C->FillRect(R);
  } else {
    C->Brush()->SetColor(buttonHotColor_);
    C->FillRect(R);
    C->Pen()->SetStyle(psSolid);
    // For the plain button-face colour the system highlight and shadow are used, swapped when
    // pressed so that the button looks sunken. Other colours get a border derived from the tint.
    if (buttonHotColor_ == clBtnFace)
      DrawSides(C, R, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow, AllSides);
    else
      DrawTintedBorder(C, R, buttonHotColor_, pressed ? fsStatus : fsPopup, AllSides);
  }
  DrawComboArrow(C, R, false, Enabled(), pressed);
}

void TUiCustomEdit::PaintButton() {
  if (!buttonVisible_ || !HandleAllocated()) return;
  // The button lies outside the client area, so a window DC is needed to reach it. The canvas lets
  // go of the DC before it is released.
  HDC dc = GetWindowDC(Handle());
  if (!dc) return;
  TCanvas canvas;
  canvas.SetHandle(dc);
  DrawButton(&canvas, ButtonRect());
  canvas.SetHandle(nullptr);
  ReleaseDC(Handle(), dc);
}

void TUiCustomEdit::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_NCCALCSIZE:
      Base::WndProc(m);
      // The base has already taken off the border, so the strip comes from what remains: a client
      // area from 2 to 98 ends at 81 with a 17-pixel scroll bar, just where ButtonRect begins.
      // Both forms of this message start with the same rectangle, so WParam need not be checked.
      if (buttonVisible_ && m.LParam) {
        auto* p = reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam);
        if (UseRightToLeftScrollBar()) p->rgrc[0].Left += GetSystemMetrics(SM_CXVSCROLL);
        else p->rgrc[0].Right -= GetSystemMetrics(SM_CXVSCROLL);
      }
      return;
    case WM_NCPAINT:
      // The base paints border and frame first; the button must come after them or it would be
      // painted over.
      Base::WndProc(m);
      PaintButton();
      m.Result = 0;
      return;
    case WM_MOUSEMOVE:
      // The first move over the window: the mouse entered; its leaving is
      // watched for.
      if (!mouseInControl_ && HandleAllocated()) {
        // The system's leave tracking works once per request, so it is asked for again at each
        // entry. mouseInControl_ changes further on, when CM_MOUSEENTER reaches UpdateFrame.
        TRACKMOUSEEVENT tme{};
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = Handle();
        TrackMouseEvent(&tme);
        Perform(CM_MOUSEENTER);
      }
      Base::WndProc(m);
      return;
    case WM_MOUSELEAVE:
      if (mouseInControl_) Perform(CM_MOUSELEAVE);
      Base::WndProc(m);
      return;
    // An enter while the mouse is already inside, or a leave while it is outside, is dropped
    // before the base can repaint or call handlers.
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      // Told once for each entering and leaving.
      if ((m.Msg == CM_MOUSEENTER) == mouseInControl_) return;
      Base::WndProc(m);
      return;
    case WM_NCHITTEST: {
      Base::WndProc(m);
      // Calling the strip client area makes the system send ordinary mouse messages for it. The
      // point arrives in screen coordinates: with the window at (300,200), a mouse at (390,210)
      // becomes (90,10), which is inside a button from 81 to 98.
      if (buttonVisible_ && m.Result != HTCLIENT) {
        TRect wr;
        GetWindowRect(Handle(), &wr);
        TPoint p{GET_X_LPARAM(m.LParam) - wr.Left, GET_Y_LPARAM(m.LParam) - wr.Top};
        if (InButton(p)) m.Result = HTCLIENT;
      }
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: {
      // Client coordinates; the button lies beside the client area, so the
      // point is taken to window coordinates.
      TRect wr;
      GetWindowRect(Handle(), &wr);
      const TPoint origin = ClientToScreen(TPoint{0, 0});
      // With the window at x 300 and its client area at 302, a client x of 88 becomes 88 + 302 -
      // 300 = 90.
      TPoint p{m.XPos() + origin.X - wr.Left, m.YPos() + origin.Y - wr.Top};
      if (InButton(p)) {
        // A right press on the button is swallowed. A left press takes the focus first, so the
        // handlers run with the edit focused, and the base never sees the click.
        if (m.Msg != WM_RBUTTONDOWN) {
          if (!Focused()) SetFocus();
          PressButton();
        }
        return;
      }
      Base::WndProc(m);
      return;
    }
    case WM_LBUTTONUP:
      if (pressing_ || GetCapture() == Handle()) {
        // Ends the capture that PressButton took with SetCapture directly. When MouseCapture() is
        // true, the release goes to the base instead.
        if (buttonVisible_ && GetCapture() == Handle() && !MouseCapture()) {
          ReleaseCapture();
          SetButtonState(0);
          return;
        }
      }
      Base::WndProc(m);
      return;
    case WM_SETCURSOR:
      if (buttonVisible_) {
        // The message carries no position, so the cursor is asked for its own. A result of 1 stops
        // further handling, which would put another cursor back.
        TPoint p;
        GetCursorPos(&p);
        TRect wr;
        GetWindowRect(Handle(), &wr);
        if (InButton({p.X - wr.Left, p.Y - wr.Top})) {
          ::SetCursor(LoadCursor(IDC_ARROW));
          m.Result = 1;
          return;
        }
      }
      Base::WndProc(m);
      return;
    case CM_ENABLEDCHANGED:
      Base::WndProc(m);
      // The button is outside the client area, so a normal repaint would not show its new enabled
      // look. A WParam of 1 means the whole frame.
      if (HandleAllocated()) SendMessage(Handle(), WM_NCPAINT, 1, 0);
      return;
    case CM_BIDIMODECHANGED:
      Base::WndProc(m);
      // The button changes sides: the client area is measured again.
      if (buttonVisible_ && HandleAllocated()) RecreateWnd();
      return;
    case CM_PARENTCOLORCHANGED:
      Base::WndProc(m);
      if (FrameVisible() && !UseThemes()) RepaintFrame();
      return;
    default: Base::WndProc(m);
  }
}

// ---------------------------------------------------------------------------
// TUiEdit

TUiEdit::TUiEdit(TComponent* AOwner) : TUiCustomEdit(AOwner) {}

// ---------------------------------------------------------------------------
// TUiNumericEdit

namespace {

// Read afresh at each call, so a changed separator takes effect at once.
char DecimalSep() { return FormatSettings().DecimalSeparator; }

}  // namespace

TUiNumericEdit::TUiNumericEdit(TComponent* AOwner) : TUiEdit(AOwner) {
  SetBounds(Left(), Top(), 65, 21);
  SetAlignment(taRightJustify);
  ControlStyle().Exclude(csSetCaption);
  // The text is the value's store from the start. In a constructor the virtual FormatValue
  // resolves to this class, so a derived format is not used here.
  SetText(FormatValue(0));
}

bool TUiNumericEdit::IsValidChar(char Key) {
  const char sep = DecimalSep();
  const bool digit = Key >= '0' && Key <= '9';
  const bool inSet = digit || Key == '+' || Key == '-' || (!integersOnly_ && Key == sep);
  // Control characters other than Enter pass, which keeps Backspace working. The unsigned cast
  // matters: where char is signed, codes from 128 up are negative and would count as below 32.
  if (!inSet && !(static_cast<unsigned char>(Key) < 32 && Key != '\r')) return false;
  const AnsiString text = Text();
  const int selStart = SelStart(), selLength = SelLength();
  const bool textHasSep = text.find(sep) != AnsiString::npos;
  // One separator at most: in "1.5" another is accepted only when the selection to be replaced
  // holds the existing one.
  if (!integersOnly_ && Key == sep) {
    if (selLength > 0) return !textHasSep || SelText().find(sep) != AnsiString::npos;
    return !textHasSep;
  }
  // A sign goes at the start of unsigned text, or replaces the whole text: "-5" fully selected
  // accepts "-", while "12" with the caret after the 1 does not.
  if (Key == '+' || Key == '-') {
    bool noSign = text.find('+') == AnsiString::npos && text.find('-') == AnsiString::npos;
    return (selStart == 0 && noSign) || selLength == static_cast<int>(text.size());
  }
  // Nothing goes before a leading sign, unless the selection takes the sign
  // with it.
  if (selStart == 0 && !text.empty() && (text[0] == '+' || text[0] == '-')) return selLength > 0;
  return true;
}

void TUiNumericEdit::KeyPress(char& Key) {
  // The base goes first because it may turn Enter into Tab and clear the key; otherwise Enter
  // fails the check and beeps.
  TUiEdit::KeyPress(Key);
  if (Key != 0 && !IsValidChar(Key)) {
    Key = 0;
    MessageBeep(0);
  }
}

// The default format writes -1234 as "(1,234)" where the thousands separator is a comma. As values
// are read back from the text, digits the format drops are lost: 2.6 becomes "3".
AnsiString TUiNumericEdit::FormatValue(long double v) { return FormatFloat(displayFormat_, v); }

long double TUiNumericEdit::TextToValue() {
  const AnsiString text = Text();
  if (text.empty()) return 0;
  const char sep = DecimalSep();
  bool negative = text.find('-') != AnsiString::npos || text.find('(') != AnsiString::npos;
  AnsiString number;
  // Everything else is dropped, thousands separators included: with "." as decimal separator,
  // "(1,234)" leaves "1234" and the bracket makes it -1234. "1.2.3" keeps both separators and
  // fails to convert.
  for (char c : text)
    if ((c >= '0' && c <= '9') || c == sep) number += c;
  if (number.empty()) return 0;
  if (negative) number.insert(number.begin(), '-');
  long double v = 0;
  if (!TryStrToFloat(number, v)) {
    MessageBeep(0);
    return 0;
  }
  return v;
}

// Reading can change the text: when blanks are not allowed, an empty box is filled with the
// formatted minimum and that is read back. Any Exception on the way yields the minimum.
long double TUiNumericEdit::GetValue() {
  try {
    if (!Text().empty()) return TextToValue();
    if (allowBlank_) return blankValue_;
    SetText(FormatValue(min_));
    return TextToValue();
  } catch (const Exception&) {
    return min_;
  }
}

int TUiNumericEdit::GetIntValue() {
  Int64 v = RoundToEven(GetValue());
  // Clamped while still 64 bits wide, before the narrowing cast: 3000000000 gives 2147483647.
  return static_cast<int>(std::clamp<Int64>(v, INT_MIN, INT_MAX));
}

void TUiNumericEdit::SetValue(long double v) {
  // Compared with what the text reads as, not with value_. A typed "1234" therefore stays
  // unformatted when 1234 is set. The range is not applied here but when the focus leaves.
  if (v != TextToValue()) SetText(FormatValue(v));
}

long double TUiNumericEdit::CheckValue(long double v) {
  // Equal limits, such as the initial 0 and 0, mean no range unless checkRange_ is set. With
  // limits of 1 and 10, 12 becomes 10.
  if (min_ != max_ || checkRange_) {
    if (v < min_) v = min_;
    else if (v > max_) v = max_;
  }
  value_ = v;
  return v;
}

void TUiNumericEdit::SetMin(long double v) {
  if (v == min_) return;
  min_ = v;
  // Keeps the minimum from passing the maximum: raising the minimum to 20 over a maximum of 10
  // makes both 20. The text is not brought into range until the focus leaves.
  if (max_ < v) max_ = v;
  Invalidate();
}

void TUiNumericEdit::SetMax(long double v) {
  if (v == max_) return;
  max_ = v;
  if (min_ > v) min_ = v;
  Invalidate();
}

void TUiNumericEdit::SetIntegersOnly(bool v) {
  if (v == integersOnly_) return;
  integersOnly_ = v;
  // Only turning the restriction on touches the text, and only when rounding changes the value.
  if (v) SetValue(static_cast<long double>(RoundToEven(GetValue())));
}

void TUiNumericEdit::SetDisplayFormat(const AnsiString& v) {
  if (v == displayFormat_) return;
  // Taken through GetValue, so an empty box with blanks allowed ends up showing the formatted
  // blank value.
  long double value = GetValue();
  displayFormat_ = v;
  SetText(FormatValue(value));
}

void TUiNumericEdit::DoEnter() {
  value_ = TextToValue();
  // The text is normalised before the base's DoEnter, so what runs there sees it formatted. A box
  // that may be blank keeps its text as it is.
  if (!allowBlank_) SetText(FormatValue(value_));
  TUiEdit::DoEnter();
}

void TUiNumericEdit::DoExit() {
  // An allowed blank stays blank. Otherwise empty text reads as 0 and is then clamped, so with a
  // minimum of 5 and a maximum of 10 it becomes "5".
  if (!(allowBlank_ && Text().empty())) SetText(FormatValue(CheckValue(TextToValue())));
  TUiEdit::DoExit();
}

// Pasted text does not pass through IsValidChar; TextToValue drops stray characters when it is
// read.
void TUiNumericEdit::Dispatch(TMessage& m) {
  // A read-only box is neither pasted into nor cut from.
  if ((m.Msg == WM_PASTE || m.Msg == WM_CUT) && ReadOnly()) return;
  TUiEdit::Dispatch(m);
}
