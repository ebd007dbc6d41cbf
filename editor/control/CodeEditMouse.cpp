// The editor control: mouse selection (click, Shift-click, Alt for column
// mode, gutter clicks, the wait before dragging a selection), double-click
// word selection and the timer that scrolls while the button is held
// outside the text.

#include <algorithm>
#include <cstdlib>

#include "editor/control/CodeEdit.h"
#include "editor/CodeEditTextUtils.h"
#include "platform/core/Cp1251.h"

// Turns mouse events into caret moves and selections. MouseDown either sets the selection's start
// or, when pressed inside a selection that may be dragged, sets sfWaitForDragging and leaves the
// decision to the next move or release. MouseMove then starts the drag or extends the selection,
// and MouseUp ends it or treats an unmoved press as a click. ComputeScroll derives scroll steps
// from how far the pointer lies outside the text and runs a timer whose handler scrolls and calls
// it again. State flags and the mouse capture link these calls.
void TCustomCodeEdit::MoveCaretToPixel(int X, int Y) {
  TDisplayCoord d = PixelsToNearestRowColumn(X, Y);
  // A click below the last row lands on that row, and an empty document still offers row 1.
  d.Row = MinMax(d.Row, 1, std::max(1, DisplayLineCount()));
  SetInternalDisplayXY(d);
}

bool TCustomCodeEdit::IsPointInSelection(const TBufferCoord& Value) const {
  TBufferCoord bb = BlockBegin();
  TBufferCoord be = BlockEnd();
  // An empty selection contains no point in any mode, line mode included.
  if (Value.Line < bb.Line || Value.Line > be.Line || bb == be) return false;
  switch (activeSelectionMode_) {
    case smLine: return true;
    case smColumn: {
      // The two corners may be in either order: characters 8 and 3 give the columns 3 to 7, the
      // right edge being excluded.
      int l = std::min(bb.Char, be.Char), r = std::max(bb.Char, be.Char);
      return l != r && Value.Char >= l && Value.Char < r;
    }
    case smNormal:
      if (Value.Line == bb.Line && Value.Char < bb.Char) return false;
      if (Value.Line == be.Line && Value.Char >= be.Char) return false;
      return true;
  }
  return false;
}

void TCustomCodeEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  bool wasSel = false;
  bool startDrag = false;
  // Saved before the base class and the caret move can change the selection.
  TBufferCoord oldBegin = blockBegin_, oldEnd = blockEnd_;
  if (Button == TMouseButton::mbLeft && SelAvail()) {
    wasSel = true;
    mouseDownX_ = X;
    mouseDownY_ = Y;
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // The second press of a double click is left to DblClick; going on would replace the word
  // selection.
  if (Button == TMouseButton::mbLeft && Shift.Contains(TShiftStateE::ssDouble)) return;
  kbdHandler_->ExecuteMouseDown(this, Button, Shift, X, Y);
  if (Button == TMouseButton::mbRight) {
    bool inSel = SelAvail() && IsPointInSelection(DisplayToBufferPos(PixelsToRowColumn(X, Y)));
    // A right click inside the selection leaves it as it is, so a popup menu can still act on it.
    if (!options_.Contains(eoRightMouseMovesCursor) || inSel) return;
    InvalidateSelection();
    blockEnd_ = blockBegin_;
    MoveCaretToPixel(X, Y);
  } else if (Button == TMouseButton::mbLeft) {
    MoveCaretToPixel(X, Y);
    // The move leaves the selection as it was (a drag may start from it).
    blockBegin_ = oldBegin;
    blockEnd_ = oldEnd;
    SetMouseCapture(true);
    ExcludeStateFlag(sfWaitForDragging);
    // A drag can start only in the text area, from an existing normal selection, with the press
    // inside it.
    if (wasSel && options_.Contains(eoDragDropEditing) && X >= gutterWidth_ + 2 &&
        selectionMode_ == smNormal &&
        IsPointInSelection(DisplayToBufferPos(PixelsToRowColumn(X, Y))))
      startDrag = true;
  }
  if (Button == TMouseButton::mbLeft && startDrag) {
    // The selection stays untouched for now: MouseMove may start the drag, and MouseUp collapses
    // it if none began.
    IncludeStateFlag(sfWaitForDragging);
  } else if (!HasState(sfDblClicked)) {
    // Shift moves only the end and so extends from the old start. Without it a new selection
    // starts at the caret, after the mode is set from the Alt key.
    if (Shift.Contains(TShiftStateE::ssShift)) {
      SetBlockEnd(CaretXY());
    } else {
      if (options_.Contains(eoAltSetsColumnMode) && activeSelectionMode_ != smLine)
        SetSelectionMode(Shift.Contains(TShiftStateE::ssAlt) ? smColumn : smNormal);
      SetBlockBegin(CaretXY());
    }
  }
  if (X < gutterWidth_) IncludeStateFlag(sfPossibleGutterClick);
  // A right click in the gutter is reported at the press; the other buttons wait for MouseUp,
  // which checks that the release is in the gutter too.
  if (HasState(sfPossibleGutterClick) && Button == TMouseButton::mbRight) DoOnGutterClick(Button, X, Y);
  if (CanFocus()) SetFocus();
}

void TCustomCodeEdit::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (MouseCapture() && HasState(sfWaitForDragging)) {
    // The distance is measured from the press, and reaching the system's limit on one axis is
    // enough.
    if (std::abs(mouseDownX_ - X) >= GetSystemMetrics(SM_CXDRAG) ||
        std::abs(mouseDownY_ - Y) >= GetSystemMetrics(SM_CYDRAG)) {
      ExcludeStateFlag(sfWaitForDragging);
      BeginDrag(false);
    }
  } else if (Shift.Contains(TShiftStateE::ssLeft) && MouseCapture() && !IsDragging()) {
    // (While a drag waits for the mouse to go far enough, the selection
    // it carries stays as it is.)
    ComputeScroll(X, Y);
    TDisplayCoord p = PixelsToNearestRowColumn(X, Y);
    p.Row = MinMax(p.Row, 1, std::max(1, DisplayLineCount()));
    // While an axis scrolls, the timer moves the caret along it. Keeping the current value here
    // stops the two from pulling the caret to different places.
    if (scrollDeltaX_ != 0) p.Column = DisplayX();
    if (scrollDeltaY_ != 0) p.Row = DisplayY();
    {
      auto lock = LockPaint();
      InternalSetCaretXY(DisplayToBufferPos(p));
      SetBlockEnd(CaretXY());
    }
    // Once the caret leaves the line where the press began, the gutter click has turned into a
    // drag over lines.
    if (HasState(sfPossibleGutterClick) && blockBegin_.Line != caretY_)
      IncludeStateFlag(sfGutterDragging);
  }
}

void TCustomCodeEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  kbdHandler_->ExecuteMouseUp(this, Button, Shift, X, Y);
  scrollTimer_->SetEnabled(false);
  bool noKeys = !Shift.Contains(TShiftStateE::ssShift) && !Shift.Contains(TShiftStateE::ssCtrl) &&
                !Shift.Contains(TShiftStateE::ssAlt) && !Shift.Contains(TShiftStateE::ssLeft);
  if (Button == TMouseButton::mbRight && noKeys && PopupMenu()) return;
  SetMouseCapture(false);
  if (HasState(sfPossibleGutterClick) && X < gutterWidth_ && Button != TMouseButton::mbRight) {
    DoOnGutterClick(Button, X, Y);
  } else if (HasState(sfWaitForDragging) && !HasState(sfDblClicked)) {
    // The button came up before a drag began, so the press counts as a plain click: the caret
    // moves and, without Shift, the old selection goes.
    MoveCaretToPixel(X, Y);
    if (!Shift.Contains(TShiftStateE::ssShift)) SetBlockBegin(CaretXY());
    SetBlockEnd(CaretXY());
    ExcludeStateFlag(sfWaitForDragging);
  }
  ExcludeStateFlag(sfDblClicked | sfPossibleGutterClick | sfGutterDragging);
}

void TCustomCodeEdit::DblClick() {
  // DblClick receives no coordinates, so they are taken from the message being handled.
  TPoint p = ScreenToClient(GetMessagePos());
  if (p.X >= gutterWidth_ + 2) {
    if (!options_.Contains(eoNoSelection)) SetWordBlock(CaretXY());
    TCustomControl::DblClick();
    // Keeps MouseUp from treating the release as a click that would collapse the word. Dropping
    // the capture stops small moves from extending the selection.
    IncludeStateFlag(sfDblClicked);
    SetMouseCapture(false);
  } else {
    TCustomControl::DblClick();
  }
}

void TCustomCodeEdit::SetWordBlock(TBufferCoord Value) {
  // Capping at INT_MAX - 1 before adding 1 keeps the limit within int.
  if (options_.Contains(eoScrollPastEol) && !wordWrapPlugin_)
    Value.Char = MinMax(Value.Char, 1, static_cast<int>(std::min<Int64>(maxScrollWidth_, INT_MAX - 1)) + 1);
  else
    Value.Char = std::max(Value.Char, 1);
  Value.Line = MinMax(Value.Line, 1, std::max(1, lines_->Count()));
  AnsiString line = LineAt(Value.Line);
  int n = static_cast<int>(line.size());
  // A click beyond the end of the line only puts the caret at the end and selects nothing.
  if (Value.Char > n + 1) {
    InternalSetCaretXY(BufferCoord(n + 1, Value.Line));
    return;
  }
  TCodeCharSet ident = WordIdentChars();
  auto flags = [&](int i) { return cp1251::CType3(line[static_cast<std::size_t>(i)]); };
  int i = Value.Char - 1;  // the clicked character, 0-based
  Word ref = 0;
  // The reference flags come from the clicked character, or from the one before it when that has
  // bit 0x8 set or the click is at the line's end.
  if (i < n && !(flags(i) & 0x8))
    ref = flags(i);
  else if (i > 0)
    ref = flags(i - 1);
  else if (i < n)
    ref = flags(i);
  // Classes 1 and 2 continue the word while the character is in WordIdentChars, and 5 and 9 always
  // end it. Other characters must have exactly the reference flags.
  auto breaks = [&](int j) {
    Word f = flags(j);
    int cls = DoubleByteCharClass(f);
    if (cls == 1 || cls == 2) return !ident.Contains(line[static_cast<std::size_t>(j)]);
    if (cls == 5 || cls == 9) return true;
    return f != ref;
  };
  // For "foo bar" with Char 6, i is 5; if only the space breaks, end is 7 and start 4, giving
  // characters 5 to 8 with the end excluded. A click on the space itself runs back and takes
  // "foo".
  int end = i;
  while (end < n && !breaks(end)) ++end;
  int start = i;
  while (start > 0 && !breaks(start - 1)) --start;
  TBufferCoord b(start + 1, Value.Line), e(end + 1, Value.Line);
  SetCaretAndSelection(e, b, e);
  InvalidateLine(Value.Line);
  StatusChanged({scSelection});
}

// ---------------------------------------------------------------------------
// Selection scrolling

void TCustomCodeEdit::ComputeScroll(int X, int Y) {
  if (!MouseCapture() && !Dragging()) {
    scrollTimer_->SetEnabled(false);
    return;
  }
  TRect r{gutterWidth_, 0, gutterWidth_ + charsInWindow_ * charWidth_,
          linesInWindow_ * lineHeight_};
  // Without a border the limits move two pixels inwards, so the outermost pixels already count as
  // outside.
  if (borderStyle_ == bsNone) {
    r.Left += 2;
    r.Top += 2;
    r.Right -= 2;
    r.Bottom -= 2;
  }
  // Guards the divisions below against a zero character size.
  int cw = std::max(1, charWidth_), lh = std::max(1, lineHeight_);
  // Integer division rounds towards zero, so the extra 1 gives at least one step right at the
  // edge. With cw = 8 and r.Left = 40, X = 39 gives -1 and X = 30 gives -2.
  if (X < r.Left)
    scrollDeltaX_ = (X - r.Left) / cw - 1;
  else if (X >= r.Right)
    scrollDeltaX_ = (X - r.Right) / cw + 1;
  else
    scrollDeltaX_ = 0;
  if (Y < r.Top)
    scrollDeltaY_ = (Y - r.Top) / lh - 1;
  else if (Y >= r.Bottom)
    scrollDeltaY_ = (Y - r.Bottom) / lh + 1;
  else
    scrollDeltaY_ = 0;
  if (!scrollTimer_->OnTimer)
    scrollTimer_->OnTimer = [this](TObject* Sender) { ScrollTimerHandler(Sender); };
  scrollTimer_->SetEnabled(scrollDeltaX_ != 0 || scrollDeltaY_ != 0);
}

void TCustomCodeEdit::ScrollTimerHandler(TObject*) {
  TPoint mouse;
  // The pointer is read afresh, because a mouse held still outside the text sends no messages
  // while scrolling goes on.
  GetCursorPos(&mouse);
  mouse = ScreenToClient(mouse);
  TDisplayCoord c = PixelsToRowColumn(mouse.X, mouse.Y);
  int rows = std::max(1, DisplayLineCount());
  c.Row = MinMax(c.Row, 1, rows);
  if (scrollDeltaX_ != 0) {
    SetLeftChar(leftChar_ + scrollDeltaX_);
    // leftChar_ is read back after the call, so the caret follows the position really reached if
    // the setter limits it.
    Int64 x = leftChar_;
    if (scrollDeltaX_ > 0) x += charsInWindow_;
    c.Column = x;
  }
  if (scrollDeltaY_ != 0) {
    // With Shift down each step is a whole page: a delta of 2 with 30 lines in the window moves 60
    // rows.
    if (GetKeyState(VK_SHIFT) < 0)
      SetTopLine(topLine_ + scrollDeltaY_ * linesInWindow_);
    else
      SetTopLine(topLine_ + scrollDeltaY_);
    int y = topLine_;
    if (scrollDeltaY_ > 0) y += linesInWindow_ - 1;
    c.Row = MinMax(y, 1, rows);
  }
  TBufferCoord caret = DisplayToBufferPos(c);
  if (!(caret == CaretXY())) {
    auto lock = LockPaint();
    InternalSetCaretXY(caret);
    // Without the capture only the caret moves, so a drag passing over the text does not change
    // the selection.
    if (MouseCapture()) SetBlockEnd(CaretXY());
  }
  // Updates the steps for the new pointer position, and stops the timer once the pointer is back
  // inside.
  ComputeScroll(mouse.X, mouse.Y);
}
