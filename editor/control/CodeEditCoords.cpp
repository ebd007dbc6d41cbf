// The editor control: buffer and display coordinates, the character index,
// word-wrap rows, caret and block positions, and the view's scroll position.

#include <algorithm>
#include <climits>

#include "editor/control/CodeEdit.h"

// ---------------------------------------------------------------------------
// Buffer <-> display

TDisplayCoord TCustomCodeEdit::BufferToDisplayPos(const TBufferCoord& P) const {
  // Works in two stages: the character becomes a column with tabs expanded, then word wrap, if on,
  // turns line and column into a row and a column within it. DisplayToBufferPos undoes these
  // stages in the opposite order. On a line outside the text the character number serves as the
  // column.
  TDisplayCoord result = DisplayCoord(P.Char, P.Line);
  // A line without tabs shows each character in its own column.
  if (P.Line >= 1 && P.Line <= lines_->Count())
    result.Column = lines_->DisplayColumn(P.Line - 1, P.Char);
  // Word wrap makes rows no wider than the window: their columns are small.
  if (wordWrapPlugin_)
    result = wordWrapPlugin_->BufferToDisplayPos(BufferCoord(SaturatedColumn(result.Column), result.Row));
  return result;
}

TBufferCoord TCustomCodeEdit::DisplayToBufferPos(const TDisplayCoord& D) const {
  if (!wordWrapPlugin_) {
    if (D.Row >= 1 && D.Row <= lines_->Count()) return BufferCoord(lines_->CharAtColumn(D.Row - 1, D.Column), D.Row);
    return BufferCoord(SaturatedColumn(D.Column), D.Row);
  }
  TBufferCoord result = wordWrapPlugin_->DisplayToBufferPos(D);
  if (result.Line >= 1 && result.Line <= lines_->Count()) {
    // What the wrap step returns in Char is still a column with tabs expanded, so it has to be
    // turned into a character here.
    result.Char = lines_->CharAtColumn(result.Line - 1, result.Char);
  }
  return result;
}

void TCustomCodeEdit::FixDoubleByteRange(const AnsiString&, int&, int&) const {
  // 1251 has no double-byte characters: no position falls on a trail byte.
}

int TCustomCodeEdit::RowColToCharIndex(const TBufferCoord& P) const {
  int result = 0;
  int last = std::min(P.Line - 1, lines_->Count());
  for (int i = 0; i < last; ++i) result += lines_->StringLength(i) + 2;
  return result + P.Char - 1;
}

TBufferCoord TCustomCodeEdit::CharIndexToRowCol(int Index) const {
  int sum = 0;
  for (int i = 0; i < lines_->Count(); ++i) {
    int len = lines_->StringLength(i);
    if (Index < sum + len + 2) return BufferCoord(Index - sum + 1, i + 1);
    sum += len + 2;
  }
  return BufferCoord(1, lines_->Count() + 1);
}

// An empty text has 0 rows, with or without word wrap, so a caller that needs a valid row has to
// raise the count to 1.
int TCustomCodeEdit::DisplayLineCount() const {
  if (!wordWrapPlugin_) return lines_->Count();
  if (lines_->Count() == 0) return 0;
  return wordWrapPlugin_->RowCount();
}

int TCustomCodeEdit::LineToRow(int Line) const {
  if (!wordWrapPlugin_) return Line;
  return BufferToDisplayPos(BufferCoord(1, Line)).Row;
}

int TCustomCodeEdit::RowToLine(int Row) const {
  if (!wordWrapPlugin_) return Row;
  return DisplayToBufferPos(DisplayCoord(1, Row)).Line;
}

// ---------------------------------------------------------------------------
// Pixels

TDisplayCoord TCustomCodeEdit::PixelsToRowColumn(int X, int Y) const {
  int cw = std::max(1, charWidth_);
  int lh = std::max(1, lineHeight_);
  // Division truncates toward zero: a point a little left of the text area
  // or above it still counts as the first visible column or row.
  Int64 col = leftChar_ + (X - gutterWidth_ - 2) / cw;
  int row = topLine_ + Y / lh;
  return DisplayCoord(std::max<Int64>(1, col), std::max(1, row));
}

// Unlike PixelsToRowColumn, rounds to the nearest column edge. With a gutter of 30 and characters
// 8 pixels wide, X = 37 lies 5 pixels into the first column and gives the second, where the other
// method gives the first. Y is held within the window's full rows, and with no such rows it
// becomes 0.
TDisplayCoord TCustomCodeEdit::PixelsToNearestRowColumn(int X, int Y) const {
  int cw = std::max(1, charWidth_);
  int lh = std::max(1, lineHeight_);
  double f = static_cast<double>(X - gutterWidth_ - 2) / cw;
  Int64 col = leftChar_ + static_cast<int>(f >= 0 ? f + 0.5 : f - 0.5);
  Y = std::max(0, std::min(Y, linesInWindow_ * lh - 1));
  return DisplayCoord(std::max<Int64>(1, col), std::max(1, topLine_ + Y / lh));
}

TPoint TCustomCodeEdit::RowColumnToPixels(const TDisplayCoord& D) const {
  return TPoint{ColumnX(D.Column), (D.Row - topLine_) * lineHeight_};
}

int TCustomCodeEdit::ColumnX(Int64 Column) const {
  // Counted from the first shown column: a column far from it (a line
  // wider than an int's pixels) lies far off the window, not wrapped round
  // into it.
  const Int64 x = (Column - leftChar_) * charWidth_ + gutterWidth_ + 2;
  // The limit of 2^30 leaves room in an int for the small offsets that UpdateCaret adds to the
  // result.
  return static_cast<int>(std::clamp<Int64>(x, -(Int64{1} << 30), Int64{1} << 30));
}

void TCustomCodeEdit::UpdateTextOffset() {
  // Of a view far right on a long line the offset is kept as its low 32
  // bits; pixels of columns are found from the first shown one.
  textOffset_ = static_cast<int>(static_cast<std::uint32_t>(gutterWidth_ + 2) -
                                 static_cast<std::uint32_t>(leftChar_ - 1) * static_cast<std::uint32_t>(charWidth_));
}

TDisplayCoord TCustomCodeEdit::DisplayXY() const {
  TDisplayCoord d = BufferToDisplayPos(CaretXY());
  // One buffer position can be shown in two places: at the start of a wrapped row or behind the
  // end of the row above. If row 4 holds 20 columns and the caret is at the start of row 5 with
  // the flag set, it is shown at row 4, column 21.
  if (wordWrapPlugin_ && caretAtEndOfRow_ && d.Column == 1 && d.Row > 1) {
    d.Row -= 1;
    d.Column = wordWrapPlugin_->GetRowLength(d.Row) + 1;
  }
  return d;
}

bool TCustomCodeEdit::CaretInView() const {
  TDisplayCoord d = DisplayXY();
  // One column and one row beyond the full ones still count as in view here, while
  // EnsureCursorPosVisibleLimited already scrolls for them.
  return d.Column >= leftChar_ && d.Column <= leftChar_ + charsInWindow_ && d.Row >= topLine_ &&
         d.Row <= topLine_ + linesInWindow_;
}

TBufferCoord TCustomCodeEdit::CaretRowStart() const {
  return DisplayToBufferPos(DisplayCoord(1, DisplayY()));
}

TBufferCoord TCustomCodeEdit::CaretRowEnd() const {
  int row = DisplayY();
  Int64 len = wordWrapPlugin_ && row >= 1 && row <= wordWrapPlugin_->RowCount()
                  ? wordWrapPlugin_->GetRowLength(row)
                  : lines_->ExpandedStringLength64(caretY_ - 1);
  Int64 col = len + 1;
  // A row that fills the window would otherwise give the column behind it, which can map to the
  // start of the next row. With 80 columns in row and window the result is column 80.
  if (charsInWindow_ > 0) col = std::min<Int64>(col, charsInWindow_);
  return DisplayToBufferPos(DisplayCoord(col, row));
}

bool TCustomCodeEdit::CaretOnLastRowOfLine() const {
  if (!wordWrapPlugin_) return true;
  // The last row of a line is the one before the next line's first row: if the next line starts at
  // row 8, it is 7. The last line of the text has no successor and takes the total number of rows.
  int lastRow = caretY_ >= lines_->Count() ? DisplayLineCount() : LineToRow(caretY_ + 1) - 1;
  return DisplayY() >= lastRow;
}

// ---------------------------------------------------------------------------
// Character index

int TCustomCodeEdit::SelStart() const {
  if (SelAvail()) return RowColToCharIndex(BlockBegin());
  return RowColToCharIndex(CaretXY());
}

void TCustomCodeEdit::SetSelStart(int Value) {
  HandleNeeded();
  InternalSetCaretXY(CharIndexToRowCol(Value));
  // The block is collapsed to CaretXY and not to the converted index, because the caret setter may
  // have limited the position.
  SetBlockBegin(CaretXY());
}

int TCustomCodeEdit::SelLength() const {
  if (!SelAvail()) return 0;
  // The difference of two indexes, so each line break within counts as two. For a column block
  // this is the running text between its corners, not the characters inside the rectangle.
  return RowColToCharIndex(BlockEnd()) - RowColToCharIndex(BlockBegin());
}

void TCustomCodeEdit::SetSelLength(int Value) {
  TBufferCoord bb = BlockBegin();
  int target = RowColToCharIndex(bb) + Value;
  // From a block start at index 10, a length of -4 selects 6 to 10 and puts the caret at 6. A
  // length that leads below index 0, such as -1 from the text's start, selects from the block's
  // start to the end of the text.
  if (Value < 0 && target >= 0) {
    TBufferCoord t = CharIndexToRowCol(target);
    SetCaretAndSelection(t, t, bb);
  } else if (target < 0) {
    int n = lines_->Count();
    TBufferCoord end = n > 0 ? BufferCoord(lines_->StringLength(n - 1) + 1, n)
                             : BufferCoord(1, 1);
    SetCaretAndSelection(end, bb, end);
  } else {
    TBufferCoord t = CharIndexToRowCol(target);
    SetCaretAndSelection(t, bb, t);
  }
}

// ---------------------------------------------------------------------------
// Caret

void TCustomCodeEdit::UpdateLastCaretX() {
  mbcsStepAside_ = false;
  // This is the display column that MoveCaretVert aims for, so it must be taken again after each
  // change of the caret or of caretAtEndOfRow_, both of which DisplayX depends on.
  lastCaretX_ = DisplayX();
}

void TCustomCodeEdit::SetCaretXY(const TBufferCoord& Value) {
  auto lock = LockPaint();
  statusChanges_.Include(scSelection);
  SetCaretXYEx(true, Value);
  // The old selection is marked for repainting while the block ends still describe it. Then both
  // ends go to CaretXY, the position after limiting.
  if (SelAvail()) InvalidateSelection();
  blockBegin_ = CaretXY();
  blockEnd_ = blockBegin_;
}

void TCustomCodeEdit::InternalSetCaretXY(const TBufferCoord& Value) { SetCaretXYEx(true, Value); }

void TCustomCodeEdit::SetCaretXYEx(bool CallEnsureCursorPos, const TBufferCoord& Value) {
  SetCaretXYLimited(CallEnsureCursorPos, Value, CaretLimit::Options);
}

// Gives the highest character the caret may take. With eoScrollPastEol off, a line of 10 allows
// 11. Past the line's end, a scroll width of 1024 allows 1025, or 2001 on a line of 2000.
// CaretLimit::PastEol lifts the first limit whatever the option says, and INT_MAX - 1 leaves room
// for the added 1.
int TCustomCodeEdit::MaxCaretX(int LineLength, CaretLimit Limit) const {
  if (Limit != CaretLimit::PastEol && !options_.Contains(eoScrollPastEol)) return LineLength + 1;
  if (wordWrapPlugin_ || options_.Contains(eoAutoSizeMaxScrollWidth)) return INT_MAX;
  // The line's end is always in reach, however wide its tabs make it.
  return std::max(LineLength, static_cast<int>(std::min<Int64>(maxScrollWidth_, INT_MAX - 1))) + 1;
}

void TCustomCodeEdit::SetCaretXYLimited(bool CallEnsureCursorPos, const TBufferCoord& Value,
                                        CaretLimit Limit) {
  TBufferCoord v = Value;
  // Each caret move clears the flag, so callers that want the caret shown behind a wrapped row set
  // it after this method returns.
  caretAtEndOfRow_ = false;
  if (HandleAllocated()) DoOnPaintTransient(ttBefore);
  // In an empty text the line becomes 0 here, which gives length 0 without asking for a line that
  // does not exist; only then is it raised to 1.
  if (v.Line > lines_->Count()) v.Line = lines_->Count();
  const int len = v.Line < 1 ? 0 : lines_->StringLength(v.Line - 1);
  if (v.Line < 1) v.Line = 1;
  v.Char = std::max(1, std::min(v.Char, MaxCaretX(len, Limit)));
  if (v.Char != caretX_ || v.Line != caretY_) {
    auto lock = LockPaint();
    if (caretX_ != v.Char) {
      caretX_ = v.Char;
      statusChanges_.Include(scCaretX);
    }
    if (caretY_ != v.Line) {
      if (activeLineColor_ != clNone) {
        // Both lines are marked while caretY_ still names the old one, since the active line's
        // colour leaves one and enters the other.
        InvalidateLine(v.Line);
        InvalidateLine(caretY_);
      }
      caretY_ = v.Line;
      statusChanges_.Include(scCaretY);
    }
    UpdateLastCaretX();
    // The same limit is handed on, so that the view can scroll as far as a caret that was allowed
    // past the line's end.
    if (CallEnsureCursorPos) EnsureCursorPosVisibleLimited(false, Limit);
    IncludeStateFlag(sfCaretChanged | sfScrollbarChanged);
  } else {
    UpdateLastCaretX();
  }
  if (HandleAllocated()) DoOnPaintTransient(ttAfter);
}

void TCustomCodeEdit::SetInternalDisplayXY(const TDisplayCoord& D) {
  {
    auto lock = LockPaint();
    InternalSetCaretXY(DisplayToBufferPos(D));
    caretAtEndOfRow_ = false;
    if (wordWrapPlugin_ && D.Row >= 1 && D.Row <= wordWrapPlugin_->RowCount() &&
        wordWrapPlugin_->GetRowLength(D.Row) < D.Column &&
        BufferToDisplayPos(CaretXY()).Row != D.Row)
      caretAtEndOfRow_ = true;
  }
  // The flag may have changed after the caret was set, and with it the display column, so the
  // remembered column is taken once more.
  UpdateLastCaretX();
}

void TCustomCodeEdit::SetCaretAndSelection(const TBufferCoord& Caret, const TBufferCoord& BB,
                                           const TBufferCoord& BE) {
  auto lock = LockPaint();
  // SetBlockBegin and SetBlockEnd both reset the active mode to selectionMode_, so it is kept here
  // and put back. SetBlockBegin must come first because it moves both ends.
  TCodeSelectionMode mode = activeSelectionMode_;
  InternalSetCaretXY(Caret);
  SetBlockBegin(BB);
  SetBlockEnd(BE);
  activeSelectionMode_ = mode;
}

// ---------------------------------------------------------------------------
// Selection

TBufferCoord TCustomCodeEdit::BlockBegin() const {
  if (blockEnd_.Line < blockBegin_.Line ||
      (blockEnd_.Line == blockBegin_.Line && blockEnd_.Char < blockBegin_.Char))
    return blockEnd_;
  return blockBegin_;
}

TBufferCoord TCustomCodeEdit::BlockEnd() const {
  if (blockEnd_.Line < blockBegin_.Line ||
      (blockEnd_.Line == blockBegin_.Line && blockEnd_.Char < blockBegin_.Char))
    return blockBegin_;
  return blockEnd_;
}

bool TCustomCodeEdit::SelAvail() const {
  // A column block whose ends share a character has no width and counts as no selection, however
  // many lines it spans.
  if (blockBegin_.Char == blockEnd_.Char &&
      (blockBegin_.Line == blockEnd_.Line || activeSelectionMode_ == smColumn))
    return false;
  return true;
}

void TCustomCodeEdit::SetActiveSelectionMode(TCodeSelectionMode Value) {
  if (activeSelectionMode_ == Value) return;
  // The same block ends cover another shape in the new mode, and may even stop being a selection,
  // so the old area is marked before the switch and the new one after it.
  if (SelAvail()) InvalidateSelection();
  activeSelectionMode_ = Value;
  if (SelAvail()) InvalidateSelection();
  StatusChanged({scSelection});
}

namespace {
// A block end limited to the text (and, in normal mode, to its line).
TBufferCoord ClampBlock(const TCustomCodeEdit& e, TBufferCoord v, bool pastEol, Int64 maxScroll) {
  if (pastEol && !e.WordWrap())
    v.Char = MinMax(v.Char, 1, static_cast<int>(std::min<Int64>(maxScroll, INT_MAX - 1)) + 1);
  else
    v.Char = std::max(v.Char, 1);
  v.Line = MinMax(v.Line, 1, e.Lines()->Count());
  if (e.ActiveSelectionMode() == smNormal) {
    v.Char = std::min(v.Char, e.Lines()->StringLength(v.Line - 1) + 1);
  }
  return v;
}
}  // namespace

void TCustomCodeEdit::SetBlockBegin(TBufferCoord Value) {
  SetBlockBeginLimited(Value, CaretLimit::Options);
}

void TCustomCodeEdit::SetBlockBeginLimited(TBufferCoord Value, CaretLimit Limit) {
  // ClampBlock reads the active mode to decide whether the end is held to its line, so the mode
  // has to be set before the call.
  activeSelectionMode_ = selectionMode_;
  Value = ClampBlock(*this, Value,
                     Limit == CaretLimit::PastEol || options_.Contains(eoScrollPastEol),
                     maxScrollWidth_);
  bool changed = false;
  if (SelAvail()) {
    // The range is taken before the ends change, so that the lines of the old selection are
    // repainted without it.
    int first = std::min(Value.Line, BlockBegin().Line);
    int last = std::max(Value.Line, BlockEnd().Line);
    blockBegin_ = Value;
    blockEnd_ = Value;
    InvalidateLines(first, last);
    changed = true;
  } else {
    changed = !(blockBegin_ == Value) || !(blockEnd_ == Value);
    blockBegin_ = Value;
    blockEnd_ = Value;
  }
  if (changed) StatusChanged({scSelection});
}

void TCustomCodeEdit::SetBlockEnd(TBufferCoord Value) {
  if (options_.Contains(eoNoSelection)) return;
  activeSelectionMode_ = selectionMode_;
  Value = ClampBlock(*this, Value, options_.Contains(eoScrollPastEol), maxScrollWidth_);
  if (Value == blockEnd_) return;
  if (activeSelectionMode_ != smColumn || Value.Char == blockEnd_.Char) {
    int oldLine = blockEnd_.Line;
    blockEnd_ = Value;
    if (activeSelectionMode_ != smColumn || blockBegin_.Char != blockEnd_.Char)
      InvalidateLines(std::min(oldLine, Value.Line), std::max(oldLine, Value.Line));
  } else {
    int first = std::min({blockBegin_.Line, blockEnd_.Line, Value.Line});
    int last = std::max({blockBegin_.Line, blockEnd_.Line, Value.Line});
    InvalidateLines(first, last);
    blockEnd_ = Value;
  }
  StatusChanged({scSelection});
}

void TCustomCodeEdit::SelectAll() {
  int n = lines_->Count();
  TBufferCoord end = n > 0 ? BufferCoord(lines_->StringLength(n - 1) + 1, n) : BufferCoord(1, 1);
  SetCaretAndSelection(end, BufferCoord(1, 1), end);
  StatusChanged({scSelection});
}

// ---------------------------------------------------------------------------
// Scrolling

void TCustomCodeEdit::EnsureCursorPosVisibleEx(bool ForceToMiddle) {
  EnsureCursorPosVisibleLimited(ForceToMiddle, CaretLimit::Options);
}

// Scrolls no further than needed: with 80 columns shown from column 1, a caret at column 81 moves
// the left side to 2.
void TCustomCodeEdit::EnsureCursorPosVisibleLimited(bool ForceToMiddle, CaretLimit Limit) {
  auto lock = LockPaint();
  TDisplayCoord d = DisplayXY();
  Int64 c = d.Column;
  int r = d.Row;
  if (c < leftChar_)
    SetLeftCharLimited(c, Limit);
  else if (c >= leftChar_ + charsInWindow_ && charsInWindow_ > 0)
    SetLeftCharLimited(c - charsInWindow_ + 1, Limit);
  // With ForceToMiddle, 21 lines in the window and row 1 at the top, a caret in row 50 gives top
  // row 50 - 20 + 10 = 40, so that ten rows show on either side. A caret already well inside the
  // window does not move the view.
  if (ForceToMiddle) {
    int h = linesInWindow_ / 2;
    if (r < topLine_ - 1)
      SetTopLine(r - h < 0 ? 1 : r - h + 1);
    else if (r > topLine_ + linesInWindow_ - 2)
      SetTopLine(r - (linesInWindow_ - 1) + h);
  } else {
    if (r < topLine_)
      SetTopLine(r);
    else if (r > topLine_ + std::max(1, linesInWindow_) - 1)
      SetTopLine(r - (linesInWindow_ - 1));
  }
}

void TCustomCodeEdit::SetLeftChar(Int64 Value) { SetLeftCharLimited(Value, CaretLimit::Options); }

Int64 TCustomCodeEdit::WidestColumns() const {
  const int longest = lines_->LengthOfLongestLine();
  // The list's answer is an int, so INT_MAX may stand for something wider. Only then is the
  // caret's line measured in 64 bits, to let the view follow the caret there.
  if (longest < INT_MAX || caretY_ < 1) return longest;
  return std::max<Int64>(longest, lines_->ExpandedStringLength64(caretY_ - 1));
}

void TCustomCodeEdit::SetLeftCharLimited(Int64 Value, CaretLimit Limit) {
  // Wrapped rows fit the window, so the view stays at column 1.
  if (wordWrapPlugin_) Value = 1;
  const bool pastEol = Limit == CaretLimit::PastEol || options_.Contains(eoScrollPastEol);
  Int64 maxVal;
  if (pastEol) {
    if (options_.Contains(eoAutoSizeMaxScrollWidth))
      maxVal = std::max<Int64>(INT_MAX, maxScrollWidth_) - charsInWindow_;
    else
      maxVal = maxScrollWidth_ - charsInWindow_ + 1;
  } else {
    const Int64 longest = WidestColumns();
    // With a longest line of 100 and 80 columns shown the limit is 21, which puts column 100 at
    // the right edge. A text that fits stays at 1.
    maxVal = longest > charsInWindow_ ? longest - charsInWindow_ + 1 : 1;
  }
  Value = std::max<Int64>(1, std::min(Value, maxVal));
  if (Value == leftChar_) return;
  const Int64 shift = leftChar_ - Value;
  leftChar_ = Value;
  UpdateTextOffset();
  if (HandleAllocated() && IsWindowVisible(Handle())) {
    TRect text{gutterWidth_ + 2, 0, ClientWidth(), ClientHeight()};
    // The rows' pixels move: what each place showed is no longer known.
    paintedRows_.ForgetAll();
    // Moving pixels pays only if part of the old picture stays in view, and under a paint lock the
    // window may not show the old position at all. The test also keeps the shift small enough for
    // the cast to int.
    if (std::abs(shift) < charsInWindow_ && !HasState(sfLinesChanging) && paintLock_ == 0)
      ScrollWindowEx(Handle(), static_cast<int>(shift) * charWidth_, 0, &text, &text, nullptr, nullptr,
                     SW_INVALIDATE);
    else
      InvalidateLines(-1, -1);
  }
  if (pastEol && options_.Contains(eoAutoSizeMaxScrollWidth) &&
      leftChar_ + charsInWindow_ > maxScrollWidth_) {
    StoreMaxScrollWidth(leftChar_ + charsInWindow_);
    // The writer updates the scroll bars only with the option on.
    if (!options_.Contains(eoScrollPastEol)) UpdateScrollBars();
  } else {
    UpdateScrollBars();
  }
  StatusChanged({scLeftChar});
}

void TCustomCodeEdit::SetTopLine(int Value) {
  int rows = DisplayLineCount();
  // With 100 rows and 30 in the window the last top row is 71, or 100 when scrolling past the end
  // is allowed. For a text shorter than the window this limit can fall below 1, so the lower bound
  // is applied after it.
  int maxVal = options_.Contains(eoScrollPastEof) ? rows : rows - linesInWindow_ + 1;
  Value = std::min(Value, maxVal);
  Value = std::max(Value, 1);
  if (Value == topLine_) return;
  int shift = topLine_ - Value;
  topLine_ = Value;
  if (HandleAllocated() && IsWindowVisible(Handle())) {
    paintedRows_.ForgetAll();
    // Inside a paint lock the view may move many times before it is shown:
    // the window is painted once at the end instead of moving its pixels.
    if (std::abs(shift) < linesInWindow_ && !HasState(sfLinesChanging) && paintLock_ == 0) {
      // The gutter moves along with the rows, so the whole client area is scrolled;
      // SetLeftCharLimited leaves the gutter out.
      TRect r{0, 0, ClientWidth(), ClientHeight()};
      ScrollWindowEx(Handle(), 0, lineHeight_ * shift, &r, &r, nullptr, nullptr, SW_INVALIDATE);
    } else {
      Invalidate();
    }
  }
  UpdateScrollBars();
  StatusChanged({scTopLine});
}

// The scroll bars of the window from the view's position and the text's size.
void TCustomCodeEdit::UpdateScrollBars() {
  if (!HandleAllocated()) return;
  // Under a paint lock only the flag is left behind. PasteFromClipboard sets the lock count to 0
  // for its call because of this test.
  if (paintLock_ != 0) {
    IncludeStateFlag(sfScrollbarChanged);
    return;
  }
  ExcludeStateFlag(sfScrollbarChanged);
  HWND h = Handle();
  if (scrollBars_ == ssNone) {
    ShowScrollBar(h, SB_BOTH, false);
    return;
  }
  bool hideShow = options_.Contains(eoHideShowScrollbars);
  auto setBar = [&](int bar, Int64 size, int page, Int64 pos, bool wanted) {
    if (!wanted) {
      ShowScrollBar(h, bar, false);
      return;
    }
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    if (!hideShow) si.fMask |= SIF_DISABLENOSCROLL;
    if (size <= 32767) {
      si.nMin = 1;
      si.nMax = static_cast<int>(std::max<long long>(1, size));
      si.nPage = static_cast<UINT>(std::max(0, page));
      si.nPos = static_cast<int>(pos);
    } else {
      // A wider range is mapped onto the bar's, in proportion.
      si.nMin = 0;
      si.nMax = 32767;
      si.nPage = static_cast<UINT>(ScaledRound(32767, page, size));
      // For 100000 rows, position 20000 lands near 6553 on the bar.
      si.nPos = static_cast<int>(ScaledRound(32767, pos, size));
    }
    bool fits = size <= page;
    // A bar is hidden only with eoHideShowScrollbars on and when everything fits; nMin == 1 tells
    // that the range was not mapped. Without the option, SIF_DISABLENOSCROLL keeps the bar in
    // place and disabled.
    ShowScrollBar(h, bar, !(hideShow && si.nMin == 1 && fits));
    // With size 100 and page 30 the end is in view from position 71 on, the last one SetTopLine
    // allows.
    bool endVisible = pos + page > size;
    UINT arrows;
    if (!options_.Contains(eoDisableScrollArrows) && size > page)
      arrows = ESB_ENABLE_BOTH;
    else if (pos <= 1 && endVisible)
      arrows = ESB_DISABLE_BOTH;
    else if (pos <= 1)
      arrows = ESB_DISABLE_LTUP;
    else if (endVisible)
      arrows = ESB_DISABLE_RTDN;
    else
      arrows = ESB_ENABLE_BOTH;
    // Most keystrokes change neither bar: then nothing is set and nothing
    // of the frame is drawn again.
    SCROLLINFO cur;
    cur.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    const bool sameInfo = GetScrollInfo(h, bar, &cur) && cur.nMin == si.nMin && cur.nMax == si.nMax &&
                          cur.nPage == si.nPage && cur.nPos == si.nPos;
    if (sameInfo && GetScrollBarArrows(h, bar) == arrows) return;
    // Setting the information may reset the arrows: the bar is drawn once,
    // after both.
    if (!sameInfo) SetScrollInfo(h, bar, &si, false);
    if (GetScrollBarArrows(h, bar) != arrows) {
      EnableScrollBar(h, bar, arrows);  // draws the changed bar
    } else {
      SCROLLINFO redraw;
      // With an empty mask the call changes no value and only draws the bar.
      redraw.fMask = 0;
      SetScrollInfo(h, bar, &redraw, true);
    }
  };
  const Int64 width = options_.Contains(eoScrollPastEol) ? maxScrollWidth_ : std::max<Int64>(WidestColumns(), 1);
  setBar(SB_HORZ, width, charsInWindow_, leftChar_,
         (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) && !wordWrapPlugin_);
  long long height = DisplayLineCount();
  // The added rows make the bar's last position the last row: 100 rows and a window of 30 give
  // 129, and 129 - 30 + 1 is 100, the same limit as in SetTopLine.
  if (options_.Contains(eoScrollPastEof)) height += linesInWindow_ - 1;
  setBar(SB_VERT, height, linesInWindow_, topLine_,
         scrollBars_ == ssVertical || scrollBars_ == ssBoth);
}

void TCustomCodeEdit::UpdateCaret() {
  if (paintLock_ != 0 || (!HasFocus() && !alwaysShowCaret_)) {
    IncludeStateFlag(sfCaretChanged);
    return;
  }
  ExcludeStateFlag(sfCaretChanged);
  if (!HandleAllocated() || !caretCreated_) return;
  TDisplayCoord d = DisplayXY();
  // A wrapped row may hold more columns than the window, so the caret is held at most one past the
  // window's width, as in DoEndKey.
  if (wordWrapPlugin_ && d.Column > charsInWindow_ + 1) d.Column = charsInWindow_ + 1;
  TPoint p = RowColumnToPixels(d);
  p.X += caretOffset_.X;
  p.Y += caretOffset_.Y + 1;
  SetCaretPos(p.X, p.Y);
  TRect text{gutterWidth_, 0, ClientWidth(), ClientHeight()};
  bool inside = p.X >= text.Left && p.X < text.Right && p.Y >= text.Top && p.Y < text.Bottom;
  if (inside && !options_.Contains(eoNoCaret)) {
    // Windows counts ShowCaret and HideCaret calls, so each must be matched by the other.
    // sfCaretVisible makes sure that neither is called twice in a row from here.
    if (!HasState(sfCaretVisible)) {
      ShowCaret(Handle());
      IncludeStateFlag(sfCaretVisible);
    }
  } else if (HasState(sfCaretVisible)) {
    HideCaret(Handle());
    ExcludeStateFlag(sfCaretVisible);
  }
}
