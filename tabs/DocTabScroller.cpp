// The arrow scroller of the tab bar.

#include <algorithm>

#include "tabs/DocTabSet.h"

using namespace doctabs;

TScroller::TScroller(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle() = TControlStyle{csOpaque};
  SetBounds(Left(), Top(), 23, 13);
}

// The requested size is ignored, so callers can only move the control; orientation alone decides
// between 23 x 13 and 13 x 23.
void TScroller::SetBounds(int ALeft, int ATop, int, int) {
  bool vertical = scrollPosition_ == spVertical;
  TCustomControl::SetBounds(ALeft, ATop, vertical ? 13 : 23, vertical ? 23 : 13);
}

// A refused value is dropped silently. As the range starts at 0 to 0, raise Max before Min.
void TScroller::SetMin(int v) {
  if (v < max_) {
    min_ = v;
    Invalidate();
  }
}

void TScroller::SetMax(int v) {
  if (v >= min_) {
    max_ = v;
    Invalidate();
  }
}

void TScroller::SetPosition(int v) {
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp
  // requires.
  v = std::clamp(v, min_, std::max(min_, max_));
  if (v == position_) return;
  // Stored before OnClick fires, so the handler reads the new position. Changes made from code
  // fire it too, but an unchanged value returns early.
  position_ = v;
  Invalidate();
  if (OnClick) OnClick(this);
}

void TScroller::SetArrowColor(TColor v) {
  if (v == arrowColor_) return;
  arrowColor_ = v;
  Invalidate();
}

void TScroller::SetScrollPosition(TScrollPosition v) {
  if (v == scrollPosition_) return;
  scrollPosition_ = v;
  // Must follow the new orientation, from which SetBounds picks the size; the width and height
  // passed here have no effect.
  SetBounds(Left(), Top(), Width(), Height());
  Invalidate();
}

void TScroller::Paint() {
  HDC dc = Canvas()->Handle();
  bool vertical = scrollPosition_ == spVertical;
  HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color())) & 0xFFFFFF);
  for (int side = 0; side < 2; ++side) {
    // The cells are 12 pixels long, so the second runs to 24 and the control's edge at 23 cuts off
    // its last pixel.
    TRect cell = vertical ? Rect(0, side * 12, 13, side * 12 + 12) : Rect(side * 12, 0, side * 12 + 12, 13);
    FillRect(dc, &cell, b);
  }
  DeleteObject(b);
  DrawScrollerCell(dc, scrollPosition_, 0, position_ > min_, pressed_ && side_ == 0, arrowColor_);
  DrawScrollerCell(dc, scrollPosition_, 1, position_ < max_, pressed_ && side_ == 1, arrowColor_);
}

// Tests only the half where the press began, so sliding onto the other arrow counts as leaving.
bool TScroller::InSide(int X, int Y) const {
  int along = AlongOf(X, Y), across = scrollPosition_ == spVertical ? X : Y;
  int from = side_ == 0 ? 0 : 12;
  return along >= from && along < from + 12 && across >= 0 && across < 13;
}

void TScroller::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft) return;
  side_ = AlongOf(X, Y) >= 12 ? 1 : 0;
  bool possible = side_ == 0 ? position_ > min_ : position_ < max_;
  // An arrow at its limit starts no tracking, so the later move and release are ignored.
  if (!possible) return;
  tracking_ = true;
  pressed_ = true;
  Invalidate();
  // Capture keeps moves and the release coming when the pointer leaves the control.
  SetMouseCapture(true);
}

void TScroller::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!tracking_) return;
  bool inside = InSide(X, Y);
  // Leaving lifts the arrow and returning presses it again while tracking_ stays set; repainting
  // happens only on a change.
  if (inside != pressed_) {
    pressed_ = inside;
    Invalidate();
  }
}

void TScroller::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!tracking_) return;
  SetMouseCapture(false);
  tracking_ = false;
  // Releasing outside the arrow cancels the step. Tracking and the pressed look are cleared before
  // SetPosition because it may run the OnClick handler.
  if (pressed_) {
    pressed_ = false;
    Invalidate();
    SetPosition(position_ + (side_ == 0 ? -change_ : change_));
  }
}

// Windows sends the second press of a quick pair as a double click, so without the swap rapid
// clicking would lose steps.
void TScroller::WndProc(TMessage& Message) {
  // A double click presses like a click.
  if (Message.Msg == WM_LBUTTONDBLCLK) Message.Msg = WM_LBUTTONDOWN;
  TCustomControl::WndProc(Message);
}
