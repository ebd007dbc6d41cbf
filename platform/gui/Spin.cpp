// The spin button and the spin edit.

#include "platform/gui/Spin.h"

#include <climits>

#include "platform/gui/EditWindow.h"
#include "platform/gui/Gdi.h"

TSpinButton::TSpinButton(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle() = {csCaptureMouse, csOpaque};
  SetBounds(0, 0, 15, 21);
}

void TSpinButton::Paint() {
  HDC dc = Canvas()->Handle();
  // An odd height gives the extra pixel to the lower button: 21 splits into 10 and 11. MouseDown
  // divides the same way, so the press matches the picture.
  int half = Height() / 2;
  TRect up{0, 0, Width(), half};
  TRect down{0, half, Width(), Height()};
  UINT off = Enabled() ? 0u : UINT{DFCS_INACTIVE};
  DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP | off | (pressed_ == 1 ? UINT{DFCS_PUSHED} : 0u));
  DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN | off | (pressed_ == 2 ? UINT{DFCS_PUSHED} : 0u));
}

void TSpinButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  // The pressed state is set before the handler is called. The step comes on the press, once, and
  // not on the release.
  pressed_ = Y < Height() / 2 ? 1 : 2;
  Invalidate();
  if (pressed_ == 1) {
    if (OnUpClick) OnUpClick(this);
  } else if (OnDownClick) {
    OnDownClick(this);
  }
}

void TSpinButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  // The release of whichever mouse button lets the arrow up again.
  if (pressed_) {
    pressed_ = 0;
    Invalidate();
  }
}

// ---------------------------------------------------------------------------

TSpinEdit::TSpinEdit(TComponent* AOwner) : TCustomEdit(AOwner) {
  button_ = new TSpinButton(this);
  button_->SetParent(this);
  // A press of an arrow gives the edit the focus, then steps.
  button_->OnUpClick = [this](TObject*) {
    // The focus is taken here because the arrows are a control of their own, and a click on them
    // lands outside the edit's text.
    if (!Focused() && CanFocus()) SetFocus();
    UpClick();
  };
  button_->OnDownClick = [this](TObject*) {
    if (!Focused() && CanFocus()) SetFocus();
    DownClick();
  };
  SetText("0");
}

void TSpinEdit::CreateWnd() {
  TCustomEdit::CreateWnd();
  // The margin belongs to the window, so it has to be set again for each window created.
  PlaceButton();
}

void TSpinEdit::Resize() {
  TCustomEdit::Resize();
  PlaceButton();
}

void TSpinEdit::PlaceButton() {
  // A resize can come before there is a window; CreateWnd then does the placing.
  if (!HandleAllocated()) return;
  TRect r;
  GetClientRect(Handle(), &r);
  int w = std::min(15, r.Width());
  button_->SetBounds(r.Right - w, 0, w, r.Height());
  // The text stops before the arrows.
  SendMessage(Handle(), EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, w + 2));
}

int TSpinEdit::CheckValue(int v) const {
  // Equal limits, as both are at the start, mean no limit at all.
  if (maxValue_ == minValue_) return v;
  if (v < minValue_) return minValue_;
  if (v > maxValue_) return maxValue_;
  return v;
}

// An empty text, one with other characters after the number such as "12-", or a number too large
// for an int reads as minValue_. The limits are not applied here: a typed number beyond them is
// returned as it is until DoExit or a step corrects it.
int TSpinEdit::Value() {
  AnsiString t = Text();
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (t.empty() || (end && *end) || v < INT_MIN || v > INT_MAX) return minValue_;
  return static_cast<int>(v);
}

void TSpinEdit::SetValue(int v) { SetText(IntToStr(CheckValue(v))); }

void TSpinEdit::UpClick() {
  if (ReadOnly()) {
    MessageBeep(0);
    return;
  }
  // The sum is made in 64 bits, so a step up from INT_MAX stays there instead of overflowing;
  // SetValue then applies the limits.
  long long v = static_cast<long long>(Value()) + increment_;
  SetValue(static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)));
}

void TSpinEdit::DownClick() {
  if (ReadOnly()) {
    MessageBeep(0);
    return;
  }
  long long v = static_cast<long long>(Value()) - increment_;
  SetValue(static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)));
}

void TSpinEdit::KeyDown(Word& Key, TShiftState Shift) {
  if (Key == VK_UP) {
    UpClick();
    // A zero Key marks the key as used, and the inherited handler is skipped.
    Key = 0;
  } else if (Key == VK_DOWN) {
    DownClick();
    Key = 0;
  }
  if (Key) TCustomEdit::KeyDown(Key, Shift);
}

void TSpinEdit::KeyPress(char& Key) {
  // Unsigned, so that characters from 128 up don't turn negative and pass as control characters.
  // Those below 32 must pass for Backspace and the Ctrl shortcuts.
  auto c = static_cast<unsigned char>(Key);
  bool ok = (c >= '0' && c <= '9') || c == '+' || c == '-' || c < 32;
  if (!ok) {
    Key = 0;
    MessageBeep(0);
  }
  if (Key) TCustomEdit::KeyPress(Key);
}

bool TSpinEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TCustomEdit::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  if (WheelDelta > 0) UpClick();
  else if (WheelDelta < 0) DownClick();
  return true;
}

void TSpinEdit::DoExit() {
  int v = Value();
  // The text is compared too, so "007" becomes "7" even though its value is in range.
  if (CheckValue(v) != v || Text() != IntToStr(v)) SetValue(v);
  TCustomEdit::DoExit();
}
