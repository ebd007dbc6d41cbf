// The editor control: notifications, status reports and the paint lock,
// invalidation, reactions to font, size, highlighter and buffer changes,
// the caret's shape and the window messages the control handles itself.

#include <algorithm>
#include <climits>
#include <utility>

#include "editor/control/CodeEdit.h"
#include "platform/gui/StdActns.h"

namespace {
// An empty rectangle leaves the other one unchanged. Without these tests, joining the reset
// {0,0,0,0} with {40,32,300,48} would give {0,0,300,48} and repaint far too much.
TRect Union(const TRect& a, const TRect& b) {
  if (a.Right <= a.Left || a.Bottom <= a.Top) return b;
  if (b.Right <= b.Left || b.Bottom <= b.Top) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}
}  // namespace

// ---------------------------------------------------------------------------
// Notifications

void TCustomCodeEdit::DoChange() {
  if (OnChange) OnChange(this);
}

// The gathered changes are cleared once a handler has received them, so without a handler they go
// on piling up in statusChanges_.
void TCustomCodeEdit::DoOnStatusChange(TCodeStatusChanges Changes) {
  if (OnStatusChange) {
    OnStatusChange(this, Changes);
    statusChanges_ = {};
  }
}

// With no paint lock held the report goes out at once. Under a lock the changes add up, and the
// last DecPaintLock reports them together.
void TCustomCodeEdit::StatusChanged(TCodeStatusChanges AChanges) {
  statusChanges_ = statusChanges_ + AChanges;
  if (paintLock_ == 0) DoOnStatusChange(statusChanges_);
}

// The font and brush are set again for each call, because earlier drawing may have left the canvas
// with others.
void TCustomCodeEdit::DoOnPaint() {
  if (!OnPaint) return;
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetColor(Color());
  OnPaint(this, Canvas());
}

// With Lock, ttBefore raises the count and the closing call lowers it, and the handler runs only
// at zero. So a locked pair on its own stays silent at ttBefore (0 to 1) and calls the handler
// once, at the closing call (1 to 0).
void TCustomCodeEdit::DoOnPaintTransientLocked(TTransientType TransientType, bool Lock) {
  if (Lock) {
    if (TransientType == ttBefore)
      ++paintTransientLock_;
    else
      --paintTransientLock_;
  }
  if (paintTransientLock_ != 0 || !OnPaintTransient || !HandleAllocated()) return;
  // It may draw over any row.
  paintedRows_.ForgetAll();
  Canvas()->Font()->Assign(Font());
  Canvas()->Brush()->SetColor(Color());
  OnPaintTransient(this, Canvas(), TransientType);
}

// The count is left alone here, so this call stays silent while a locked pair is open.
void TCustomCodeEdit::DoOnPaintTransient(TTransientType TransientType) {
  DoOnPaintTransientLocked(TransientType, false);
}

bool TCustomCodeEdit::DoOnSpecialLineColors(int Line, TColor& Foreground, TColor& Background) {
  bool special = false;
  if (OnSpecialLineColors) OnSpecialLineColors(this, Line, special, Foreground, Background);
  return special;
}

void TCustomCodeEdit::DoOnPlaceBookmark(TCodeEditMark*& Mark) {
  if (OnPlaceBookmark) OnPlaceBookmark(this, Mark);
}

void TCustomCodeEdit::DoOnClearBookmark(TCodeEditMark*& Mark) {
  if (OnClearBookmark) OnClearBookmark(this, Mark);
}

// The answer starts as raCancel, so without a handler a replace that asks is cancelled.
TCodeReplaceAction TCustomCodeEdit::DoOnReplaceText(const AnsiString& ASearch,
                                                    const AnsiString& AReplace, int Line,
                                                    int Column) {
  TCodeReplaceAction action = raCancel;
  if (OnReplaceText) OnReplaceText(this, ASearch, AReplace, Line, Column, action);
  return action;
}

void TCustomCodeEdit::DoOnProcessCommand(TCodeEditorCommand& Command, char& AChar, void* Data) {
  if (Command < ecUserFirst) {
    if (OnProcessCommand) OnProcessCommand(this, Command, AChar, Data);
  } else if (OnProcessUserCommand) {
    OnProcessUserCommand(this, Command, AChar, Data);
  }
}

void TCustomCodeEdit::DoOnCommandProcessed(TCodeEditorCommand& Command, char& AChar, void* Data) {
  if (OnCommandProcessed) OnCommandProcessed(this, Command, AChar, Data);
}

// A click below the last line is ignored. A click beside the marks is still reported, with a null
// mark.
void TCustomCodeEdit::DoOnGutterClick(TMouseButton Button, int X, int Y) {
  if (!OnGutterClick) return;
  int line = RowToLine(PixelsToRowColumn(X, Y).Row);
  if (line > lines_->Count()) return;
  TCodeEditMarks marks{};
  marks_->GetMarksForLine(line, marks);
  int offset = 0;
  TCodeEditMark* mark = nullptr;
  // The list ends at the first null. Hidden marks take no room, and each visible one is Xoffset
  // wide. With a left margin of 2 and an offset of 12, X below 14 hits the first visible mark and
  // 14 to 25 the second.
  for (TCodeEditMark* m : marks) {
    if (!m) break;
    if (!m->Visible()) continue;
    offset += bookMarkOpt_->Xoffset();
    if (X < bookMarkOpt_->LeftMargin() + offset) {
      mark = m;
      break;
    }
  }
  OnGutterClick(this, Button, X, Y, line, mark);
}

// ---------------------------------------------------------------------------
// Paint lock

void TCustomCodeEdit::IncPaintLock() { ++paintLock_; }

// Only the outermost unlock does the postponed work. The scroll bars and the caret come first, so
// that a status handler finds them settled. The report goes out even when there is no window yet.
void TCustomCodeEdit::DecPaintLock() {
  VASSERT(paintLock_ > 0);
  --paintLock_;
  if (paintLock_ != 0) return;
  if (HandleAllocated()) {
    if (HasState(sfScrollbarChanged)) UpdateScrollBars();
    if (wordWrapPlugin_ && (statusChanges_.Contains(scCaretX) || statusChanges_.Contains(scCaretY))) {
      TDisplayCoord d = BufferToDisplayPos(CaretXY());
      // With word wrap the caret may stand one cell past the row, so in a window of 80 characters
      // column 81 is allowed. Beyond that, a set end-of-row flag is dropped. Without the flag, a
      // caret that changed its line is pulled back to column 81 of the same row.
      if (charsInWindow_ >= 1 && d.Column > charsInWindow_ + 1) {
        if (caretAtEndOfRow_) {
          caretAtEndOfRow_ = false;
        } else if (statusChanges_.Contains(scCaretY)) {
          InternalSetCaretXY(DisplayToBufferPos(DisplayCoord(charsInWindow_ + 1, d.Row)));
          // The pull-back changes the column after the changes were gathered, so it is added to
          // the report that follows.
          statusChanges_.Include(scCaretX);
          UpdateLastCaretX();
        }
        IncludeStateFlag(sfCaretChanged);
      }
    }
    if (HasState(sfCaretChanged)) UpdateCaret();
  }
  if (!statusChanges_.Empty()) DoOnStatusChange(statusChanges_);
}

// ---------------------------------------------------------------------------
// Invalidation

void TCustomCodeEdit::InvalidateRect(const TRect& ARect, bool AErase) {
  if (!HandleAllocated()) return;
  ::InvalidateRect(Handle(), &ARect, AErase);
}

void TCustomCodeEdit::Invalidate() {
  // The whole window is painted afresh, whatever its rows showed.
  paintedRows_.ForgetAll();
  // During a text change the area is only gathered; LinesChanged hands it to the window in one
  // piece.
  if (HasState(sfLinesChanging)) {
    invalidateRect_ = Union(invalidateRect_, ClientRect());
    return;
  }
  TCustomControl::Invalidate();
}

void TCustomCodeEdit::InvalidateLine(int Line) {
  if (!HandleAllocated() || Line < 1 || Line > lines_->Count() || !Visible()) return;
  // A wrapped line can cover several rows, so the row arithmetic below, which takes one row per
  // line, would not hold.
  if (wordWrapPlugin_) {
    InvalidateLines(Line, Line);
    return;
  }
  // The row at topLine_ + linesInWindow_ is included, because linesInWindow_ counts whole rows and
  // the bottom one may be cut off.
  if (Line < topLine_ || Line > topLine_ + linesInWindow_) return;
  TRect r{gutterWidth_, (Line - topLine_) * lineHeight_, ClientWidth(), 0};
  r.Bottom = r.Top + lineHeight_;
  if (HasState(sfLinesChanging))
    invalidateRect_ = Union(invalidateRect_, r);
  else
    InvalidateRect(r, false);
}

void TCustomCodeEdit::InvalidateLines(int FirstLine, int LastLine) {
  if (!HandleAllocated() || !Visible()) return;
  TRect r;
  if (FirstLine == -1 && LastLine == -1) {
    r = ClientRect();
    r.Left = gutterWidth_;
  } else {
    FirstLine = std::max(FirstLine, 1);
    LastLine = std::max(LastLine, 1);
    if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
    if (LastLine >= lines_->Count()) LastLine = INT_MAX;  // to the end of the text
    // The last row of a line is the one before the next line's first row. INT_MAX skips this step,
    // as adding 1 to it would overflow.
    if (wordWrapPlugin_) {
      FirstLine = LineToRow(FirstLine);
      if (LastLine <= lines_->Count()) LastLine = LineToRow(LastLine + 1) - 1;
    }
    // Clipping to the window comes before the multiplication by the row height, which would
    // overflow with INT_MAX.
    FirstLine = std::max(FirstLine, topLine_);
    LastLine = std::min(LastLine, topLine_ + linesInWindow_);
    if (LastLine < FirstLine) return;
    r = TRect{gutterWidth_, (FirstLine - topLine_) * lineHeight_, ClientWidth(),
              (LastLine - topLine_ + 1) * lineHeight_};
  }
  if (HasState(sfLinesChanging))
    invalidateRect_ = Union(invalidateRect_, r);
  else
    InvalidateRect(r, false);
}

// Works like InvalidateLines for the strip left of the text. Without word wrap, though, the last
// line stands for its own row and does not reach down to the window's end.
void TCustomCodeEdit::InvalidateGutterLines(int FirstLine, int LastLine) {
  if (!HandleAllocated() || !Visible()) return;
  TRect r;
  if (FirstLine == -1 && LastLine == -1) {
    r = TRect{0, 0, gutterWidth_, ClientHeight()};
  } else {
    FirstLine = std::max(FirstLine, 1);
    LastLine = std::max(LastLine, 1);
    if (LastLine < FirstLine) std::swap(FirstLine, LastLine);
    if (wordWrapPlugin_) {
      FirstLine = LineToRow(FirstLine);
      if (LastLine >= lines_->Count())
        LastLine = INT_MAX;
      else
        LastLine = LineToRow(LastLine + 1) - 1;
    }
    FirstLine = std::max(FirstLine, topLine_);
    LastLine = std::min(LastLine, topLine_ + linesInWindow_);
    if (LastLine < FirstLine) return;
    r = TRect{0, (FirstLine - topLine_) * lineHeight_, gutterWidth_,
              (LastLine - topLine_ + 1) * lineHeight_};
  }
  if (HasState(sfLinesChanging))
    invalidateRect_ = Union(invalidateRect_, r);
  else
    InvalidateRect(r, false);
}

// Whole lines are repainted, so the result is the same for normal, line and column selections.
void TCustomCodeEdit::InvalidateSelection() {
  InvalidateLines(BlockBegin().Line, BlockEnd().Line);
}

// ---------------------------------------------------------------------------
// Font, size and gutter reactions

void TCustomCodeEdit::RecalcCharExtent() {
  // The bold and italic combinations in use, in the order none, italic,
  // bold, bold and italic.
  bool used[4] = {false, false, false, false};
  // Bold counts 2 and italic 1, so bold italic lands at index 3. The table of styles below must
  // keep this order.
  auto mark = [&](TFontStyles st) {
    used[(st.Contains(fsBold) ? 2 : 0) + (st.Contains(fsItalic) ? 1 : 0)] = true;
  };
  bool any = false;
  if (highlighter_ && highlighter_->GetAttributeCount() > 0) {
    for (int i = 0; i < highlighter_->GetAttributeCount(); ++i) {
      mark(highlighter_->GetAttribute(i)->Style());
      any = true;
    }
  }
  // The control's own font style counts only when the highlighter supplies no attributes.
  if (!any) mark(Font()->Style());
  textDrawer_->SetBaseFont(Font());
  charWidth_ = 0;
  lineHeight_ = 0;
  static const TFontStyles order[4] = {{}, {fsItalic}, {fsBold}, {fsBold, fsItalic}};
  // The cell takes the largest width and height among the styles in use. If plain text measures 8
  // by 15 and bold 9 by 16, the grid is 9 by 16 before the extra spacing, so columns line up
  // whatever the style.
  for (int i = 0; i < 4; ++i) {
    if (!used[i]) continue;
    textDrawer_->SetBaseStyle(order[i]);
    charWidth_ = std::max(charWidth_, textDrawer_->GetCharWidth());
    lineHeight_ = std::max(lineHeight_, textDrawer_->GetCharHeight());
  }
  lineHeight_ += extraLineSpacing_;
  // Keeps rows at least one pixel apart, whatever the font and the extra spacing add up to.
  if (lineHeight_ < 1) lineHeight_ = 1;
  UpdateTextOffset();
}

void TCustomCodeEdit::FontChanged() {
  TCustomControl::FontChanged();
  if (!textDrawer_) return;  // still being created
  // The measures must be fresh before SizeOrFontChanged, which divides the window by them.
  RecalcCharExtent();
  SizeOrFontChanged(true);
}

void TCustomCodeEdit::HighlighterAttrChanged(TObject* Sender) {
  RecalcCharExtent();
  // A change reported by the highlighter itself may alter the state at line ends, so the whole
  // text is scanned again. Other senders affect only the look, and a repaint is enough.
  if (dynamic_cast<TCodeCustomHighlighter*>(Sender)) {
    auto update = LockLines();
    ScanRanges();
  } else {
    Invalidate();
  }
  SizeOrFontChanged(true);
}

void TCustomCodeEdit::SizeOrFontChanged(bool FontChanged) {
  paintedRows_.ForgetAll();
  if (HandleAllocated() && charWidth_ != 0) {
    // Two pixels beside the gutter are not counted. A client width of 800 with a gutter of 30 and
    // characters 8 wide gives 768 / 8 = 96 characters.
    charsInWindow_ = std::max(ClientWidth() - gutterWidth_ - 2, 0) / charWidth_;
    linesInWindow_ = ClientHeight() / std::max(1, lineHeight_);
    if (wordWrapPlugin_) {
      wordWrapPlugin_->DisplayChanged();
      Invalidate();
    }
    if (FontChanged) {
      if (gutter_->ShowLineNumbers())
        GutterChanged(this);
      else
        UpdateScrollBars();
      InitializeCaret();
      ExcludeStateFlag(sfCaretChanged);
      Invalidate();
    } else {
      UpdateScrollBars();
    }
    ExcludeStateFlag(sfScrollbarChanged);
    if (!options_.Contains(eoScrollPastEol)) SetLeftChar(leftChar_);
    if (!options_.Contains(eoScrollPastEof)) SetTopLine(topLine_);
  }
}

void TCustomCodeEdit::GutterChanged(TObject*) {
  if (IsLoading() || !gutter_) return;
  // The digit count is settled first, because the width is computed from the gutter afterwards.
  if (gutter_->ShowLineNumbers() && gutter_->AutoSize())
    gutter_->AutoSizeDigitCount(lines_->Count());
  int cw = charWidth_;
  if (gutter_->UseFontStyle()) {
    TheFontStock stock(gutter_->Font());
    stock.SetStyle(gutter_->Font()->Style());
    cw = stock.GetCharAdvance();
  }
  int w = gutter_->RealGutterWidth(cw);
  // An unchanged width needs only the gutter redrawn. A new one moves the text too, and
  // SetGutterWidth then repaints everything.
  if (w == gutterWidth_)
    InvalidateGutter();
  else
    SetGutterWidth(w);
}

void TCustomCodeEdit::SetGutterWidth(int Value) {
  Value = std::max(Value, 0);
  if (gutterWidth_ == Value) return;
  gutterWidth_ = Value;
  UpdateTextOffset();
  if (HandleAllocated()) {
    // A wider gutter leaves less room for text, so the count is renewed before the wrapping and
    // the scroll bars are adjusted to it.
    charsInWindow_ = std::max(ClientWidth() - gutterWidth_ - 2, 0) / std::max(1, charWidth_);
    if (wordWrapPlugin_) wordWrapPlugin_->DisplayChanged();
    UpdateScrollBars();
    Invalidate();
  }
}

// ---------------------------------------------------------------------------
// Caret shape

void TCustomCodeEdit::InitializeCaret() {
  // The shape follows the typing mode, and caretOffset_ places it within the cell. With rows 18
  // high, a half block is 8 high and starts at 8, while a horizontal line is 2 high and starts at
  // 16.
  TCodeEditCaretType ct = insertMode_ ? insertCaret_ : overwriteCaret_;
  int w = 2, h = std::max(1, lineHeight_ - 2);
  switch (ct) {
    case ctVerticalLine:
      w = 2;
      h = lineHeight_ - 2;
      caretOffset_ = TPoint{-1, 0};
      break;
    case ctHorizontalLine:
      w = charWidth_;
      h = 2;
      caretOffset_ = TPoint{0, lineHeight_ - 2};
      break;
    case ctHalfBlock:
      w = charWidth_;
      h = (lineHeight_ - 2) / 2;
      caretOffset_ = TPoint{0, h};
      break;
    case ctBlock:
      w = charWidth_;
      h = lineHeight_ - 2;
      caretOffset_ = TPoint{0, 0};
      break;
  }
  caretSize_ = TSize{w, h};
  // CreateCaret replaces any caret the window had and makes a hidden one, so the visible flag must
  // not survive from the old caret.
  ExcludeStateFlag(sfCaretVisible);
  if (!HandleAllocated() || !(HasFocus() || alwaysShowCaret_)) return;
  // A row height of 2 or 3 leaves nothing for some shapes, and a zero height would ask Windows for
  // its default size instead.
  CreateCaret(Handle(), nullptr, w, std::max(1, h));
  caretCreated_ = true;
  UpdateCaret();
}

void TCustomCodeEdit::SetAlwaysShowCaret(bool Value) {
  if (alwaysShowCaret_ == Value) return;
  alwaysShowCaret_ = Value;
  // With the focus the caret is already there, and the new setting takes effect when the focus
  // leaves. Without it, the caret is made or removed here.
  if (IsDesigning() || HasFocus() || !HandleAllocated()) return;
  if (Value) {
    InitializeCaret();
  } else {
    HideCaret(Handle());
    DestroyCaret();
    caretCreated_ = false;
    ExcludeStateFlag(sfCaretVisible);
  }
}

// ---------------------------------------------------------------------------
// Window messages

void TCustomCodeEdit::WndProc(TMessage& Message) {
  // These two see each message first. One they take does not reach the cases below or the base
  // class.
  if (EditingWndProc(Message)) return;
  if (WheelCursorWndProc(Message)) return;
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      // Reports the background as erased, which spares the window a flash of plain colour before
      // its rows are painted.
      Message.Result = 1;
      return;
    case WM_PAINT: {
      // Only a paint of the window itself may draw its rows from what they
      // showed (a paint into a given context starts from nothing).
      const bool was = windowPaint_;
      windowPaint_ = Message.WParam == 0;
      // The former value comes back on every way out, so a paint nested in another does not change
      // the outer one's setting.
      ScopeGuard restore([&] { windowPaint_ = was; });
      TCustomControl::WndProc(Message);
      return;
    }
    case WM_SIZE:
      // What the rows showed is kept only where every size since covered it.
      paintedRows_.ForgetAll();
      TCustomControl::WndProc(Message);
      SizeOrFontChanged(false);
      return;
    case WM_GETDLGCODE:
      // Arrows and characters are always claimed from a dialog, Tab and Enter only by option.
      // DLGC_WANTALLKEYS is wider than Enter alone: it claims all keyboard input.
      Message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS;
      if (wantTabs_) Message.Result |= DLGC_WANTTAB;
      if (wantReturns_) Message.Result |= DLGC_WANTALLKEYS;
      return;
    case WM_SETFOCUS:
      TCustomControl::WndProc(Message);
      // Windows keeps one caret per message queue, so it is made anew on gaining the focus and
      // given up on losing it.
      InitializeCaret();
      if (hideSelection_ && SelAvail()) InvalidateSelection();
      return;
    case WM_KILLFOCUS:
      TCustomControl::WndProc(Message);
      if (!alwaysShowCaret_ && caretCreated_) {
        HideCaret(Handle());
        DestroyCaret();
        caretCreated_ = false;
        ExcludeStateFlag(sfCaretVisible);
      }
      if (hideSelection_ && SelAvail()) InvalidateSelection();
      return;
    case WM_SYSCHAR:
      // Alt+Backspace is undo: no beep for its character.
      if (Message.WParam == VK_BACK && (Message.LParam & (1 << 29)) != 0) return;
      break;
    default:
      break;
  }
  TCustomControl::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Buffer reactions

void TCustomCodeEdit::LinesChanging(TObject*) { IncludeStateFlag(sfLinesChanging); }

void TCustomCodeEdit::LinesChanged(TObject*) {
  // The flag is cleared first, so that invalidations made from here on go straight to the window.
  ExcludeStateFlag(sfLinesChanging);
  // Lines taken away by another editor of a shared text leave no caret
  // below the text.
  if (caretY_ > std::max(lines_->Count(), 1)) InternalSetCaretXY(CaretXY());
  if (!HandleAllocated()) return;
  UpdateScrollBars();
  // The block is restarted at the caret after a text change. Its mode is saved around the call so
  // that the setter cannot alter it.
  TCodeSelectionMode mode = activeSelectionMode_;
  SetBlockBegin(CaretXY());
  activeSelectionMode_ = mode;
  if (invalidateRect_.Right > invalidateRect_.Left && invalidateRect_.Bottom > invalidateRect_.Top)
    InvalidateRect(invalidateRect_, false);
  // Emptied for the next change; otherwise the old area would be repainted again with it.
  invalidateRect_ = TRect{};
  if (gutter_->ShowLineNumbers() && gutter_->AutoSize())
    gutter_->AutoSizeDigitCount(lines_->Count());
  if (!options_.Contains(eoScrollPastEof)) SetTopLine(topLine_);
}

void TCustomCodeEdit::ListCleared(TObject*) {
  ForgetResumePoints();
  if (wordWrapPlugin_) wordWrapPlugin_->Reset();
  // The undo records refer to lines that no longer exist.
  ClearUndo();
  // The reset stands before Invalidate, which may itself store the client area here while lines
  // are changing.
  invalidateRect_ = TRect{};
  Invalidate();
  SetCaretXY(BufferCoord(1, 1));
  SetTopLine(1);
  SetLeftChar(1);
  statusChanges_.Include(scAll);
}

void TCustomCodeEdit::ListDeleted(TObject*, int Index, int Count) {
  ForgetResumePoints();
  // The line now at Index follows a different one, so its starting state may differ. ScanFrom goes
  // on only until the states agree again.
  if (highlighter_ && lines_->Count() > 0) ScanFrom(Index);
  if (wordWrapPlugin_) wordWrapPlugin_->LinesDeleted(Index, Count);
  // Index is 0-based and the invalidation takes 1-based lines. Everything from there down has
  // moved up.
  InvalidateLines(Index + 1, INT_MAX);
  InvalidateGutterLines(Index + 1, INT_MAX);
}

void TCustomCodeEdit::ListInserted(TObject*, int Index, int Count) {
  ForgetResumePoints();
  if (highlighter_ && lines_->Count() > 0) {
    // ScanFrom may stop early inside the new block, which says nothing about the lines after it.
    // With Index 5 and Count 3, a stop at 5 leads to scans from 6 and 7, while a stop at 9 ends
    // the loop.
    int i = Index;
    while (i < Index + Count) i = ScanFrom(i) + 1;
  }
  if (wordWrapPlugin_) wordWrapPlugin_->LinesInserted(Index, Count);
  InvalidateLines(Index + 1, INT_MAX);
  InvalidateGutterLines(Index + 1, INT_MAX);
  GrowScrollWidthToLines(Index, Count);
}

void TCustomCodeEdit::ListPutted(TObject*, int Index, int Count) {
  // The scan below finds the line's points anew, from those before a
  // change inside it.
  resume_.Change = lines_->LastTextChange();
  // Points within the stored lines are kept only if the recorded change belongs to that very line.
  // Otherwise nothing tells which of them still hold.
  if (!highlighter_ ||
      (resume_.Line >= Index && resume_.Line < Index + Count && resume_.Change.Index != resume_.Line))
    ForgetResumePoints();
  if (wordWrapPlugin_) {
    if (wordWrapPlugin_->LinesPutted(Index, Count) != 0)
      InvalidateGutterLines(Index + 1, INT_MAX);
    else
      InvalidateGutterLines(Index + 1, Index + 1);
  }
  int last = Index;
  if (highlighter_) last = std::max(last, ScanFrom(Index));
  // Another editor of the same text may have stored the new ranges first,
  // so the rescan here stops at once: the colours may change to the end.
  if (highlighter_ && SharesText()) last = INT_MAX - 1;
  InvalidateLines(Index + 1, last + 1);
  GrowScrollWidthToLines(Index, 1);
}

void TCustomCodeEdit::GrowScrollWidthToLines(int Index, int Count) {
  // The scroll width never stays below a line of the text, option or not:
  // the caret must reach every character and the end of every line.
  const int tab = std::max(lines_->TabWidth(), 1);
  const int end = std::min(Index + Count, lines_->Count());
  Int64 widest = 0;
  // With tabs of 8 and a width of 1024, a line of 127 bytes is skipped (1016), while one of 128 is
  // measured. The product is 64 bits wide so that a huge line cannot overflow it.
  for (int i = std::max(Index, 0); i < end; ++i) {
    // A line whose every byte could be a full tab and still fit needs no
    // expanding (the common case on a load).
    if (static_cast<long long>(lines_->StringLength(i)) * tab < maxScrollWidth_) continue;
    // With the cell of the caret after the line's end.
    widest = std::max(widest, lines_->ExpandedStringLength64(i) + 1);
  }
  if (widest > maxScrollWidth_) StoreMaxScrollWidth(widest);
}

// The range stored for a line is the highlighter's state at its end, so a scan starts from the
// line before. It stops at the first line whose new end state equals the stored one, since the
// lines below would scan as before. The result is the 0-based line it stopped at, or the last line
// if it ran to the end.
int TCustomCodeEdit::ScanFrom(int Index) {
  int n = lines_->Count();
  if (!highlighter_ || n == 0) return Index;
  if (Index < 0) Index = 0;
  if (Index >= n) return n - 1;
  if (Index == 0)
    highlighter_->ResetRange();
  else
    highlighter_->SetRange(lines_->Ranges(Index - 1));
  while (Index < n) {
    ScanLine(Index);
    TCodeEditRange r = highlighter_->GetRange();
    ++linesScanned_;
    if (lines_->Ranges(Index) == r) return Index;
    lines_->SetRanges(Index, r);
    ++Index;
  }
  return n - 1;
}

// The caller must have put the highlighter into the state at the line's start. Afterwards the
// highlighter holds the state at its end, which the caller reads and stores. On long lines, points
// along the way are remembered, so that a later edit need not scan the whole line.
void TCustomCodeEdit::ScanLine(int Index) {
  // The change is taken out and emptied, so it serves one line only; the lines scanned after it in
  // the same pass must not be measured against it.
  const TCodeEditStringList::TextChange change = std::exchange(resume_.Change, {});
  const int length = lines_->StringLength(Index);
  // A line of the text's own is scanned where it stands.
  const char* Text = lines_->TerminatedText(Index);
  if (!Text) {
    if (resume_.Line == Index) ForgetResumePoints();
    // The copy lives until the scan of the line is done.
    const AnsiString copy = lines_->Strings(Index);
    highlighter_->SetLine(copy, Index);
    highlighter_->NextToEol();
    return;
  }
  // Short lines are cheap to scan whole, and a highlighter that cannot start inside a line has no
  // use for points.
  if (length < kResumeLine || !highlighter_->CanResumeWithinLine()) {
    if (resume_.Line == Index) ForgetResumePoints();
    highlighter_->SetLineText(Text, Index);
    highlighter_->NextToEol();
    return;
  }
  const TCodeEditRange start = highlighter_->GetRange();
  // After a change inside the line its points before the change still
  // hold; those after it hold shifted, once the scan meets one of them in
  // the same state: the rest of the line scans as before, to the same end.
  std::vector<std::pair<int, TCodeEditRange>> old;
  // Old points count only if they belong to this line, it starts in the same state, and the change
  // explains its new length. With 5003 bytes now, 5 inserted and 2 removed, the remembered length
  // must be 5000.
  const bool within = resume_.Line == Index && change.Index == Index && resume_.Start == start &&
                      resume_.Length == length - change.Inserted + change.Removed &&
                      resume_.End == lines_->Ranges(Index);
  // The old points and the old end state are taken aside before ForgetResumePoints.
  if (within) old.swap(resume_.Points);
  const TCodeEditRange oldEnd = resume_.End;
  ForgetResumePoints();
  resume_.Start = start;
  resume_.Length = length;
  // Points closer to the change than kResumeMargin are not kept, as a token before the change may
  // depend on characters just after it.
  std::size_t kept = 0;
  while (within && kept < old.size() && old[kept].first + kResumeMargin <= change.Offset) ++kept;
  bool resumed = false;
  if (kept > 0) {
    resume_.Points.assign(old.begin(), old.begin() + static_cast<std::ptrdiff_t>(kept));
    resumed = highlighter_->ResumeLineAt(Text, Index, old[kept - 1].first, old[kept - 1].second);
  }
  // If the highlighter declines to resume, the line is scanned from its start and the points are
  // collected afresh.
  if (!resumed) {
    resume_.Points.clear();
    highlighter_->SetLineText(Text, Index);
  }
  // With 2 bytes removed and 5 inserted at offset 4000, the shift is 3 and old text resumes at
  // 4005. An old point at 4100 is then expected at 4103.
  const int shift = change.Inserted - change.Removed;
  const int unchangedFrom = change.Offset + change.Inserted;  // in the changed line
  std::size_t next = kept;  // the first old point the scan may meet
  TCodeEditRange before = resumed ? old[kept - 1].second : start;
  // Points lie at token starts at least kResumeStep apart, so a long token makes the gap wider.
  int mark = resume_.Points.empty() ? 0 : resume_.Points.back().first + kResumeStep;
  bool met = false;
  while (!highlighter_->GetEol()) {
    const int pos = highlighter_->GetTokenPos();
    if (within && pos >= unchangedFrom) {
      while (next < old.size() && old[next].first + shift < pos) ++next;
      // A meeting needs an old point from behind the removed text, at the shifted place and in the
      // same state. The same place in another state, as inside a newly opened comment, does not
      // count.
      if (next < old.size() && old[next].first + shift == pos && old[next].first >= change.Offset + change.Removed &&
          old[next].second == before) {
        met = true;
        break;
      }
    }
    if (pos >= mark) {
      resume_.Points.emplace_back(pos, before);
      mark = pos + kResumeStep;
    }
    // Read before moving on, this is the state in which the next token begins, and that is what a
    // point stores.
    before = highlighter_->GetRange();
    highlighter_->Next();
  }
  if (met) {
    // The unscanned rest keeps its old points, shifted. The highlighter is set to the old end
    // state, because callers read it as if the line had been scanned through.
    for (std::size_t i = next; i < old.size(); ++i) resume_.Points.emplace_back(old[i].first + shift, old[i].second);
    highlighter_->SetRange(oldEnd);
  }
  resume_.End = highlighter_->GetRange();
  resume_.Line = Index;
}

// Unlike ScanFrom, this does not stop where states agree. The highlighter is reset once and
// carries its state from each line into the next.
void TCustomCodeEdit::ScanRanges() {
  ForgetResumePoints();
  if (!highlighter_ || lines_->Count() == 0) return;
  highlighter_->ResetRange();
  for (int i = 0; i < lines_->Count(); ++i) {
    ScanLine(i);
    lines_->SetRanges(i, highlighter_->GetRange());
    ++linesScanned_;
  }
}

// ---------------------------------------------------------------------------
// Highlighter queries

TCodeCharSet TCustomCodeEdit::IdentChars() const {
  if (highlighter_) return highlighter_->GetIdentChars();
  // Without a highlighter everything above the space counts as part of a word, punctuation
  // included.
  return TCodeCharSet::Range(0x21, 0xFF);
}

bool TCustomCodeEdit::GetHighlighterAttriAt(const TBufferCoord& XY, AnsiString& Token,
                                            TCodeHighlighterAttributes*& Attri) {
  int kind = 0, start = 0;
  return GetTokenAttributeAt(XY, Token, kind, start, Attri);
}

// Scans the line again from the state stored for the line before, up to the token that covers
// XY.Char. Past the line's end, or without a highlighter, the result is false and the outputs stay
// cleared. The highlighter is left standing in this line, so a scan elsewhere must set its state
// again.
bool TCustomCodeEdit::GetTokenAttributeAt(const TBufferCoord& XY, AnsiString& Token,
                                                    int& TokenType, int& Start,
                                                    TCodeHighlighterAttributes*& Attri) {
  Attri = nullptr;
  Token.clear();
  TokenType = 0;
  Start = 0;
  int line = XY.Line - 1;
  if (!highlighter_ || line < 0 || line >= lines_->Count()) return false;
  AnsiString text = lines_->Strings(line);
  if (line == 0)
    highlighter_->ResetRange();
  else
    highlighter_->SetRange(lines_->Ranges(line - 1));
  highlighter_->SetLine(text, line);
  while (!highlighter_->GetEol()) {
    // Token positions are 0-based and characters 1-based. A five-letter token at position 4 starts
    // at 5 and covers characters 5 to 9.
    int s = highlighter_->GetTokenPos() + 1;
    AnsiString tok = highlighter_->GetToken();
    if (XY.Char >= s && XY.Char < s + static_cast<int>(tok.size())) {
      Token = tok;
      Attri = highlighter_->GetTokenAttribute();
      TokenType = highlighter_->GetTokenKind();
      Start = s;
      return true;
    }
    highlighter_->Next();
  }
  return false;
}

// ---------------------------------------------------------------------------
// Undo forwards

void TCustomCodeEdit::ClearUndo() { document_->ClearUndo(); }

void TCustomCodeEdit::LockUndo() { document_->LockUndo(); }

void TCustomCodeEdit::UnlockUndo() { document_->UnlockUndo(); }

// ---------------------------------------------------------------------------
// The standard edit actions

bool TCustomCodeEdit::ExecuteAction(TBasicAction* Action) {
  if (!dynamic_cast<TEditAction*>(Action)) return false;
  if (dynamic_cast<TEditCut*>(Action))
    CutToClipboard();
  else if (dynamic_cast<TEditCopy*>(Action))
    CopyToClipboard();
  else if (dynamic_cast<TEditPaste*>(Action))
    PasteFromClipboard();
  else if (dynamic_cast<TEditDelete*>(Action)) {
    // A read-only text keeps its selection, as it does against Cut.
    if (SelAvail() && !ReadOnly()) SetSelText(AnsiString());
  } else if (dynamic_cast<TEditUndo*>(Action))
    Undo();
  else if (dynamic_cast<TEditSelectAll*>(Action))
    SelectAll();
  else
    return false;
  return true;
}

bool TCustomCodeEdit::UpdateAction(TBasicAction* Action) {
  auto* action = dynamic_cast<TEditAction*>(Action);
  // Without the focus the action is left untouched, so that its state can follow another control.
  if (!action || !Focused()) return false;
  if (dynamic_cast<TEditCopy*>(Action))
    action->SetEnabled(SelAvail());
  else if (dynamic_cast<TEditCut*>(Action) || dynamic_cast<TEditDelete*>(Action))
    action->SetEnabled(SelAvail() && !ReadOnly());
  else if (dynamic_cast<TEditPaste*>(Action))
    action->SetEnabled(CanPaste());
  else if (dynamic_cast<TEditUndo*>(Action))
    action->SetEnabled(CanUndo());
  else if (dynamic_cast<TEditSelectAll*>(Action))
    action->SetEnabled(true);
  else
    return false;
  return true;
}
