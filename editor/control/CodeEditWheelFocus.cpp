// The editor control: the mouse wheel, the mouse cursor over gutter, text
// and selection, and the controls that take the focus in the editor's place.

#include <algorithm>

#include "editor/control/CodeEdit.h"

bool TCustomCodeEdit::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
  if (IsDesigning()) return false;
  int step;
  if (Shift.Contains(TShiftStateE::ssCtrl)) {
    step = linesInWindow_;
    if (options_.Contains(eoHalfPageScroll)) step >>= 1;
  } else {
    UINT lines = 3;
    if (!SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0)) lines = 3;
    step = static_cast<int>(lines);
  }
  // The desktop's "one page per notch" setting.
  if (step == -1 || step > linesInWindow_) step = linesInWindow_;
  // Deltas smaller than a notch are carried over: three of 50 make 150, which scrolls one notch
  // and leaves 30. Division truncates toward zero, so backward turns keep a negative remainder.
  wheelAccumulator_ += WheelDelta;
  int notches = wheelAccumulator_ / 120;
  wheelAccumulator_ %= 120;
  if (notches != 0) {
    SetTopLine(topLine_ - step * notches);
    Update();
  }
  if (OnScroll) OnScroll(this, sbVertical);
  return true;
}

bool TCustomCodeEdit::WheelCursorWndProc(TMessage& Message) {
  if (Message.Msg != WM_SETCURSOR) return false;
  if (LOWORD(static_cast<std::uintptr_t>(Message.LParam)) != HTCLIENT || IsDesigning())
    return false;
  UpdateMouseCursor();
  // A nonzero result stops Windows from putting its default cursor back.
  Message.Result = 1;
  return true;
}

void TCustomCodeEdit::UpdateMouseCursor() {
  TPoint p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  TCursor cursor;
  if (p.X < gutterWidth_) {
    cursor = gutter_->Cursor();
  } else {
    TBufferCoord pos = DisplayToBufferPos(PixelsToRowColumn(p.X, p.Y));
    cursor = Cursor();
    if (options_.Contains(eoDragDropEditing) && !IsDragging() && SelAvail() &&
        IsPointInSelection(pos))
      cursor = crArrow;
    if (OnMouseCursor) OnMouseCursor(this, pos, cursor);
    kbdHandler_->ExecuteMouseCursor(this, pos, cursor);
  }
  ::SetCursor(CursorHandle(cursor));
}

void TCustomCodeEdit::SetFocus() {
  if (focusList_ && !focusList_->empty()) {
    focusList_->back()->SetFocus();
    return;
  }
  TCustomControl::SetFocus();
}

void TCustomCodeEdit::AddFocusControl(TWinControl* AControl) {
  if (AControl) focusList_->push_back(AControl);
}

void TCustomCodeEdit::RemoveFocusControl(TWinControl* AControl) {
  auto it = std::find(focusList_->begin(), focusList_->end(), AControl);
  // Only the earliest match goes: a control added twice remains listed once.
  if (it != focusList_->end()) focusList_->erase(it);
}
