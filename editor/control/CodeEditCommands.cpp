// The editor control: the one entry for commands, the command hooks, key
// translation with two-key chords, and the commands that move the caret,
// scroll, switch modes, use bookmarks and the clipboard, plus word
// navigation and bracket matching.

#include <algorithm>
#include <climits>

#include "editor/control/CodeEdit.h"
#include "editor/CodeEditTextUtils.h"
#include "platform/core/Cp1251.h"

namespace {

// Sorts out the commands that ExecuteEditorCommand drops while the control is read-only. The test
// rests on the numeric order of the command values, so an editing command added outside these
// ranges would still run on a read-only text unless it is added here.
bool ChangesText(TCodeEditorCommand c) {
  return (c >= ecDeleteLastChar && c <= ecChar) || c == ecImeStr ||
         (c >= ecUndo && c <= ecToggleCaseBlock);
}

// Each opening bracket stands at an even index with its closing partner right after it.
// GetMatchingBracketAt depends on this: index ^ 1 gives the partner (2 '[' and 3 ']' lead to each
// other), and an even index means a forward search.
const char kBrackets[] = "()[]{}<>";

}  // namespace

// ---------------------------------------------------------------------------
// The command entry and its hooks

void TCustomCodeEdit::ProcessCommand(TCodeEditorCommand Command, char AChar, void* Data) {
  // Command is tested again before each step because a hook can turn it into ecNone, which skips
  // what is left of the hooks and the executor. The closing DoOnCommandProcessed call is made even
  // then, with ecNone.
  DoOnProcessCommand(Command, AChar, Data);
  if (Command != ecNone) CallCommandHooks(false, Command, AChar, Data);
  // Commands from ecUserFirst up have no built-in action: they pass the hooks before and after,
  // but do not reach the executor.
  if (Command != ecNone && Command < ecUserFirst) ExecuteEditorCommand(Command, AChar, Data);
  if (Command != ecNone) CallCommandHooks(true, Command, AChar, Data);
  DoOnCommandProcessed(Command, AChar, Data);
}

// Runs the hooks for one of the two passes, before or after the command. Command and AChar are
// references into ProcessCommand, so a change made here also reaches the executor. A hook that
// sets handled does not stop the ones behind it; the value left after the last hook decides
// whether Command becomes ecNone.
void TCustomCodeEdit::CallCommandHooks(bool AfterProcessing, TCodeEditorCommand& Command,
                                       char& AChar, void* Data) {
  bool handled = false;
  // A hook may register or unregister hooks: the count is read again.
  for (std::size_t i = 0; i < commandHooks_.size(); ++i) {
    // The entry is copied because a hook that registers or unregisters another may move the
    // vector's storage, and a reference into it would then dangle during the call.
    HookedCommandEntry e = commandHooks_[i];
    e.Event(this, AfterProcessing, handled, Command, AChar, Data, e.HandlerData);
  }
  if (handled) Command = ecNone;
}

// Keeps one entry for each hook method: registering the same method again, even with other
// HandlerData, changes nothing and the first data stay. This is why UnregisterCommandHandler can
// stop at the first match. An empty method is ignored.
void TCustomCodeEdit::RegisterCommandHandler(const THookedCommandEvent& HookMethod,
                                             void* HandlerData) {
  if (!HookMethod) return;
  for (std::size_t i = commandHooks_.size(); i-- > 0;)
    if (commandHooks_[i].Event == HookMethod) return;
  commandHooks_.push_back({HookMethod, HandlerData});
}

void TCustomCodeEdit::UnregisterCommandHandler(const THookedCommandEvent& HookMethod) {
  if (!HookMethod) return;
  for (std::size_t i = commandHooks_.size(); i-- > 0;) {
    if (commandHooks_[i].Event == HookMethod) {
      commandHooks_.erase(commandHooks_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

// Finds the command for a key, keeping a possible first key of a chord in lastKey_ and lastShift_
// between calls. With a first key pending, the pair is looked up before the key alone, so a chord
// wins over a single binding of its second key.
TCodeEditorCommand TCustomCodeEdit::TranslateKeyCode(Word Code, TShiftState Shift, void*& Data) {
  (void)Data;
  TCodeEditorCommand result = ecNone;
  int i = lastKey_ != 0 ? keystrokes_->FindKeycode2(lastKey_, lastShift_, Code, Shift) : -1;
  if (i >= 0) {
    result = keystrokes_->Items(i)->Command();
  } else {
    i = keystrokes_->FindKeycode(Code, Shift);
    if (i >= 0) result = keystrokes_->Items(i)->Command();
  }
  // A key becomes the first key of a chord only if it gave no command itself, so a key that is
  // bound alone cannot start one. Any found command, or a code outside this range, clears the
  // pending key, and the next key is then looked up alone.
  if (result == ecNone && Code >= 30 && Code <= 145) {
    lastKey_ = Code;
    lastShift_ = Shift;
  } else {
    lastKey_ = 0;
    lastShift_ = {};
  }
  return result;
}

// ---------------------------------------------------------------------------
// The executor

void TCustomCodeEdit::ExecuteEditorCommand(TCodeEditorCommand Command, char AChar, void* Data) {
  // The read-only test comes before the paint lock, so a refused command returns silently without
  // touching the view. The lock is then held for the whole command; under it UpdateScrollBars and
  // UpdateCaret only raise their state flags instead of drawing.
  if (ChangesText(Command) && ReadOnly()) return;
  auto lock = LockPaint();
  ExecuteCommandLocked(Command, AChar, Data);
}

void TCustomCodeEdit::ExecuteCommandLocked(TCodeEditorCommand Command, char AChar, void* Data) {
  // Each selecting motion has the value of its plain motion plus 100, so ecSelLeft - 100 is
  // ecLeft. Both share one switch and differ only in sel. The two ranges must keep the same order
  // and the same distance in the enumeration.
  bool sel = Command >= ecSelLeft && Command <= ecSelGotoXY;
  TCodeEditorCommand move = sel ? static_cast<TCodeEditorCommand>(Command - 100) : Command;
  if (move >= ecLeft && move <= ecGotoXY) {
    switch (move) {
      case ecLeft: MoveCaretHorz(-1, sel); break;
      case ecRight: MoveCaretHorz(1, sel); break;
      case ecUp:
        MoveCaretVert(-1, sel);
        Update();
        break;
      case ecDown:
        MoveCaretVert(1, sel);
        Update();
        break;
      case ecWordLeft: MoveCaretAndSelection(CaretXY(), GetPrevWordStart(), sel); break;
      case ecWordRight: MoveCaretAndSelection(CaretXY(), GetNextWordStart(), sel); break;
      case ecLineStart: DoHomeKey(sel); break;
      case ecLineEnd: DoEndKey(sel); break;
      case ecPageUp:
      case ecPageDown: {
        // With 25 lines in the window, half-page scrolling gives 12 and one line less gives 11.
        // The view and the caret move by the same step, so the caret keeps its place in the
        // window. At the ends of the text each is limited on its own, and the caret can still move
        // when the view no longer does.
        int step = linesInWindow_;
        if (options_.Contains(eoHalfPageScroll)) step >>= 1;
        if (options_.Contains(eoScrollByOneLess)) --step;
        if (move == ecPageUp) step = -step;
        SetTopLine(topLine_ + step);
        MoveCaretVert(step, sel);
        Update();
        break;
      }
      case ecPageLeft: MoveCaretHorz(-charsInWindow_, sel); break;
      case ecPageRight: MoveCaretHorz(charsInWindow_, sel); break;
      case ecPageTop:
      case ecPageBottom: {
        int row = move == ecPageTop ? topLine_ : topLine_ + linesInWindow_ - 1;
        // With the view at row 11 and 20 lines in the window the bottom row is 30, but a text of
        // 25 rows gives 25. The inner maximum keeps row 1 valid when the text has no rows.
        row = std::max(1, std::min(row, std::max(1, DisplayLineCount())));
        MoveCaretAndSelection(CaretXY(), DisplayToBufferPos(DisplayCoord(DisplayX(), row)), sel);
        break;
      }
      case ecEditorTop: MoveCaretAndSelection(CaretXY(), BufferCoord(1, 1), sel); break;
      case ecEditorBottom: {
        int n = lines_->Count();
        MoveCaretAndSelection(CaretXY(), BufferCoord(LineLength(n) + 1, std::max(n, 1)), sel);
        break;
      }
      case ecGotoXY:
        // Data must point to a TBufferCoord here; without it the command does nothing.
        if (Data) MoveCaretAndSelection(CaretXY(), *static_cast<TBufferCoord*>(Data), sel);
        break;
      default: break;
    }
    return;
  }
  switch (Command) {
    case ecSelWord: SetSelWord(); break;
    case ecSelectAll: SelectAll(); break;
    case ecScrollUp:
    case ecScrollDown: {
      // The view moves one row wherever the caret is; a caret left outside
      // the window (also one that was outside before) comes into its
      // nearest row instead of pulling the view back to it.
      SetTopLine(topLine_ + (Command == ecScrollUp ? -1 : 1));
      // The row is compared with topLine_ as it stands after SetTopLine, which may have limited
      // the step. With rows 10 to 29 shown and the caret in row 10, scrolling down shows 11 to 30
      // and moves the caret one row down. That move is made without selecting, so it collapses a
      // selection.
      const int row = DisplayY();
      const int lastRow = topLine_ + std::max(1, linesInWindow_) - 1;
      if (row > lastRow)
        MoveCaretVert(lastRow - row, false);
      else if (row < topLine_)
        MoveCaretVert(topLine_ - row, false);
      EnsureCursorPosVisible();
      Update();
      break;
    }
    case ecScrollLeft:
      SetLeftChar(leftChar_ - 1);
      Update();
      break;
    case ecScrollRight:
      SetLeftChar(leftChar_ + 1);
      Update();
      break;
    case ecInsertMode: SetInsertMode(true); break;
    case ecOverwriteMode: SetInsertMode(false); break;
    case ecToggleMode: SetInsertMode(!insertMode_); break;
    case ecNormalSelect: SetSelectionMode(smNormal); break;
    case ecColumnSelect: SetSelectionMode(smColumn); break;
    case ecLineSelect: SetSelectionMode(smLine); break;
    case ecMatchBracket: JumpToMatchingBracket(); break;
    case ecContextHelp:
      if (OnContextHelp) OnContextHelp(this, GetWordAtCursor());
      break;
    case ecCopy: CopyToClipboard(); break;
    case ecCut:
      if (SelAvail()) CutToClipboard();
      break;
    case ecPaste: PasteFromClipboard(); break;
    case ecUndo: Undo(); break;
    case ecRedo: Redo(); break;
    case ecClearAll: ClearAll(); break;
    case ecGotFocus:
    case ecLostFocus: break;
    default:
      if (Command >= ecGotoMarker0 && Command <= ecGotoMarker9) {
        if (bookMarkOpt_->EnableKeys()) GotoBookMark(Command - ecGotoMarker0);
      } else if (Command >= ecSetMarker0 && Command <= ecSetMarker9) {
        if (bookMarkOpt_->EnableKeys()) {
          int n = Command - ecSetMarker0;
          TBufferCoord p = Data ? *static_cast<TBufferCoord*>(Data) : CaretXY();
          int x = 0, y = 0;
          if (GetBookMark(n, x, y)) {
            ClearBookMark(n);
            if (y != p.Line) SetBookMark(n, p.Char, p.Line);
          } else {
            SetBookMark(n, p.Char, p.Line);
          }
        }
      } else {
        ExecuteTextCommand(Command, AChar, Data);
      }
      break;
  }
}

// The text goes first, so that whatever clearing it leaves in the undo list and the modified flag
// is wiped afterwards. The command cannot be undone.
void TCustomCodeEdit::ClearAll() {
  lines_->Clear();
  ClearMarks();
  ClearUndo();
  SetModified(false);
}

// ---------------------------------------------------------------------------
// Caret motion

void TCustomCodeEdit::MoveCaretAndSelection(const TBufferCoord& From, const TBufferCoord& To,
                                            bool Select) {
  // With grouped undo, a caret move ends the running group, so that edits made before and after it
  // are undone separately.
  if (options_.Contains(eoGroupUndo)) document_->GroupBreak();
  auto lock = LockPaint();
  // The block's begin is the anchor and its end follows the caret. Starting at character 5 with
  // nothing selected, two selecting steps right give 5 to 6 and then 5 to 7, because the anchor is
  // set only on the first.
  if (Select) {
    // A column block of no width over several lines selects nothing yet but
    // keeps its anchor: the next step widens it instead of starting anew.
    const bool zeroWidthColumn = activeSelectionMode_ == smColumn &&
                                 blockBegin_.Line != blockEnd_.Line && blockEnd_ == From;
    if (!SelAvail() && !zeroWidthColumn) SetBlockBegin(From);
    SetBlockEnd(To);
  } else {
    SetBlockBegin(To);
  }
  // The caret is placed with InternalSetCaretXY because SetCaretXY would collapse the block that
  // was just set.
  InternalSetCaretXY(To);
}

void TCustomCodeEdit::MoveCaretHorz(int DX, bool Select) {
  TBufferCoord from = CaretXY();
  if (wordWrapPlugin_) {
    // Between the end of a wrapped row and the start of the next one the
    // caret keeps its buffer position and only changes sides.
    if (DX > 0 && caretAtEndOfRow_) {
      caretAtEndOfRow_ = false;
      UpdateLastCaretX();
      IncPaintLock();
      IncludeStateFlag(sfCaretChanged);
      DecPaintLock();
      return;
    }
    // At the first character of a later row of a wrapped line, a step left only shows the caret
    // behind the end of the row above. The first row of a line is left out by caretX_ > 1, since
    // the row above it belongs to another line.
    if (DX < 0 && !caretAtEndOfRow_ && caretX_ > 1 && caretY_ <= lines_->Count()) {
      TBufferCoord rowStart = CaretRowStart();
      if (rowStart.Line == caretY_ && rowStart.Char == caretX_) {
        caretAtEndOfRow_ = true;
        UpdateLastCaretX();
        IncPaintLock();
        IncludeStateFlag(sfCaretChanged);
        DecPaintLock();
        return;
      }
    }
  }
  TBufferCoord to = from;
  int len = LineLength(from.Line);
  bool changeY = !options_.Contains(eoScrollPastEol);
  // Only single steps cross a line break, and only while the caret may not stand past the line's
  // end. On a line of 10 characters, a step right from character 11 leads to character 1 of the
  // next line, while a page step stops at 11.
  if (changeY && DX == -1 && from.Char == 1 && from.Line > 1) {
    to = BufferCoord(LineLength(from.Line - 1) + 1, from.Line - 1);
  } else if (changeY && DX == 1 && from.Char > len && from.Line < lines_->Count()) {
    to = BufferCoord(1, from.Line + 1);
  } else {
    // The sum is formed in 64 bits because a page step from a far column could overflow an int.
    long long c = static_cast<long long>(from.Char) + DX;
    to.Char = static_cast<int>(std::clamp<long long>(c, 1, INT_MAX));
    if (DX > 0 && changeY) to.Char = std::min(to.Char, len + 1);
  }
  MoveCaretAndSelection(from, to, Select);
}

// Moves by display rows, not text lines, so a wrapped line is walked row by row. The target row is
// kept between 1 and the number of rows, and the wanted column is turned into a character only
// once that row is known.
void TCustomCodeEdit::MoveCaretVert(int DY, bool Select) {
  TDisplayCoord from = DisplayXY();
  TDisplayCoord to = from;
  long long row = static_cast<long long>(from.Row) + DY;
  if (DY >= 0) row = std::min<long long>(row, std::max(1, DisplayLineCount()));
  if (row < 1) row = 1;
  to.Row = static_cast<int>(row);
  if (to.Row != from.Row && options_.Contains(eoKeepCaretX)) to.Column = lastCaretX_;
  TBufferCoord dest = DisplayToBufferPos(to);
  // Moving the caret overwrites lastCaretX_, so it is saved and put back at the end. From column
  // 40 through a line of 10 characters the caret stands at 11 there, yet with eoKeepCaretX it
  // returns to column 40 on the next long line.
  Int64 keep = lastCaretX_;
  MoveCaretAndSelection(CaretXY(), dest, Select);
  // A column past the end of a wrapped row maps to the start of the next row. The flag keeps the
  // caret shown in the row asked for, and must be set after the move, which clears it.
  if (wordWrapPlugin_ && to.Row <= wordWrapPlugin_->RowCount() &&
      BufferToDisplayPos(CaretXY()).Row != to.Row) {
    caretAtEndOfRow_ = true;
    IncPaintLock();
    IncludeStateFlag(sfCaretChanged);
    DecPaintLock();
  }
  lastCaretX_ = keep;
}

void TCustomCodeEdit::DoHomeKey(bool Select) {
  TBufferCoord target(1, caretY_);
  const std::string_view line = lines_->StringView(caretY_ - 1);
  TBufferCoord rowStart = wordWrapPlugin_ ? CaretRowStart() : BufferCoord(1, caretY_);
  bool firstRow = rowStart.Char <= 1;
  if (options_.Contains(eoEnhanceHomeKey) && firstRow) {
    int first = 1;
    int limit = static_cast<int>(line.size());
    if (wordWrapPlugin_) {
      // Within the row only.
      TBufferCoord rowEnd = CaretRowEnd();
      limit = std::min(limit, rowEnd.Char - 1);
    }
    while (first <= limit && (line[static_cast<std::size_t>(first - 1)] == ' ' ||
                              line[static_cast<std::size_t>(first - 1)] == '\t'))
      ++first;
    // With four leading spaces first is 5: from character 9 the caret goes to 5, from 5 to 1, and
    // from 1 back to 5. From character 3, within the indent, it goes to 1.
    target.Char = (caretX_ > first || caretX_ == 1) ? first : 1;
  } else {
    target.Char = rowStart.Char;
  }
  MoveCaretAndSelection(CaretXY(), target, Select);
}

void TCustomCodeEdit::DoEndKey(bool Select) {
  const std::string_view line = lines_->StringView(caretY_ - 1);
  int len = static_cast<int>(line.size());
  TBufferCoord target(len + 1, caretY_);
  // The row is taken before the move, because the test after it needs the row the caret came from.
  int row = DisplayY();
  bool lastRow = !wordWrapPlugin_ || CaretOnLastRowOfLine();
  if (options_.Contains(eoEnhanceEndKey) && lastRow) {
    int l = len;
    while (l > 0 && (line[static_cast<std::size_t>(l - 1)] == ' ' || line[static_cast<std::size_t>(l - 1)] == '\t')) --l;
    // For three letters followed by two spaces l is 3: the caret first goes to character 4, behind
    // the text, and from there to 6, behind the spaces.
    target.Char = caretX_ == l + 1 ? len + 1 : l + 1;
  } else if (wordWrapPlugin_) {
    // The end of the display row, at most one past the window's width.
    int col = wordWrapPlugin_->GetRowLength(row) + 1;
    if (charsInWindow_ > 0) col = std::min(col, charsInWindow_ + 1);
    target = DisplayToBufferPos(DisplayCoord(col, row));
  }
  MoveCaretAndSelection(CaretXY(), target, Select);
  if (wordWrapPlugin_ && BufferToDisplayPos(CaretXY()).Row != row) {
    // The end of a wrapped row is the start of the next one in the
    // buffer: show the caret at the row it came from.
    caretAtEndOfRow_ = true;
    IncPaintLock();
    IncludeStateFlag(sfCaretChanged);
    DecPaintLock();
  }
}

// ---------------------------------------------------------------------------
// Word navigation

TCodeCharSet TCustomCodeEdit::WordIdentChars() const {
  TCodeCharSet ident;
  if (highlighter_) {
    ident = highlighter_->GetIdentChars();
  } else {
    // Digits, letters of the code page (Latin and Cyrillic) and "_".
    for (int c = 1; c < 256; ++c)
      if (cp1251::IsAlphaNumeric(static_cast<char>(c))) ident.Include(static_cast<char>(c));
    ident.Include('_');
  }
  // Break characters are taken out last, so they split words even where the highlighter counts
  // them as identifier characters.
  return ident - (highlighter_ ? highlighter_->WordBreakChars() : DefaultWordBreakChars());
}

TCodeCharSet TCustomCodeEdit::WordWhiteChars() const {
  // Everything from 1 to 255 that is not part of a word counts as white, punctuation included. A
  // scan for white therefore stops at a comma as it does at a space.
  return TCodeCharSet::Range(1, 255) - WordIdentChars();
}

TBufferCoord TCustomCodeEdit::GetNextWordStart() { return GetNextWordStartAt(CaretXY()); }
TBufferCoord TCustomCodeEdit::GetWordStart() { return GetWordStartAt(CaretXY()); }
TBufferCoord TCustomCodeEdit::GetWordEnd() { return GetWordEndAt(CaretXY()); }
TBufferCoord TCustomCodeEdit::GetPrevWordStart() { return GetPrevWordStartAt(CaretXY()); }

// In "foo  bar" from character 1, the first scan leaves the word at 4 and the second finds the
// next word at 6. From 6 no further word follows and the result is 9, behind the line. From the
// last character on, the search goes to the first word of the next line, or to its character 1 if
// it has none.
TBufferCoord TCustomCodeEdit::GetNextWordStartAt(const TBufferCoord& Pos) {
  int cx = Pos.Char, cy = Pos.Line;
  if (cy < 1 || cy > lines_->Count()) return Pos;
  TCodeCharSet ident = WordIdentChars();
  AnsiString line = LineAt(cy);
  int len = static_cast<int>(line.size());
  if (cx >= len) {
    if (cy < lines_->Count()) {
      ++cy;
      cx = std::max(1, ScanForCharInSet(LineAt(cy), 1, ident));
    }
  } else {
    TCodeCharSet white = TCodeCharSet::Range(1, 255) - ident;
    if (cx >= 1 && ident.Contains(line[static_cast<std::size_t>(cx - 1)]))
      cx = ScanForCharInSet(line, cx, white);
    if (cx > 0) cx = ScanForCharInSet(line, std::max(cx, 1), ident);
    if (cx == 0) cx = len + 1;
  }
  return BufferCoord(cx, cy);
}

TBufferCoord TCustomCodeEdit::GetWordStartAt(const TBufferCoord& Pos) {
  int cx = Pos.Char, cy = Pos.Line;
  if (cy < 1 || cy > lines_->Count()) return Pos;
  AnsiString line = LineAt(cy);
  cx = std::min(cx, static_cast<int>(line.size()) + 1);
  if (cx > 1) {
    TCodeCharSet white = WordWhiteChars();
    // The character left of the caret decides, so a caret right behind a word still belongs to it.
    // In "foo bar" at character 6 the scan finds the space at 4 and gives 5. With no white to the
    // left, the scan's 0 plus 1 gives the line's start.
    if (!white.Contains(line[static_cast<std::size_t>(cx - 2)]))
      cx = ReverseScanForCharInSet(line, cx - 1, white) + 1;
  }
  return BufferCoord(std::max(cx, 1), cy);
}

TBufferCoord TCustomCodeEdit::GetWordEndAt(const TBufferCoord& Pos) {
  int cx = Pos.Char, cy = Pos.Line;
  if (cy < 1 || cy > lines_->Count()) return Pos;
  AnsiString line = LineAt(cy);
  cx = ScanForCharInSet(line, std::max(cx, 1), WordWhiteChars());
  if (cx == 0) cx = static_cast<int>(line.size()) + 1;
  return BufferCoord(cx, cy);
}

TBufferCoord TCustomCodeEdit::GetPrevWordStartAt(const TBufferCoord& Pos) {
  int cx = Pos.Char, cy = Pos.Line;
  if (cy < 1 || cy > lines_->Count()) return Pos;
  AnsiString line = LineAt(cy);
  cx = std::min(cx, static_cast<int>(line.size()) + 1);
  if (cx > 1) {
    TCodeCharSet ident = WordIdentChars();
    TCodeCharSet white = TCodeCharSet::Range(1, 255) - ident;
    // In "foo bar" followed by two spaces, from character 10, the first scan skips back over the
    // spaces to 7 and the second finds the space at 4, so the word starts at 5.
    if (white.Contains(line[static_cast<std::size_t>(cx - 2)]))
      cx = ReverseScanForCharInSet(line, cx - 1, ident);
    if (cx > 0) cx = ReverseScanForCharInSet(line, cx - 1, white) + 1;
    // Zero is left only when no word character was found to the left. The caret then goes to the
    // end of the line above, or to character 1 on the first line.
    if (cx == 0) {
      if (cy > 1) {
        --cy;
        cx = LineLength(cy) + 1;
      } else {
        cx = 1;
      }
    }
  } else if (cy > 1) {
    --cy;
    cx = LineLength(cy) + 1;
  }
  return BufferCoord(cx, cy);
}

void TCustomCodeEdit::SetSelWord() { SetWordBlock(CaretXY()); }

// ---------------------------------------------------------------------------
// Bracket matching

TBufferCoord TCustomCodeEdit::GetMatchingBracket() { return GetMatchingBracketAt(CaretXY()); }

TBufferCoord TCustomCodeEdit::GetMatchingBracketAt(const TBufferCoord& APoint) {
  const TBufferCoord none(0, 0);
  if (APoint.Line < 1 || APoint.Line > lines_->Count()) return none;
  AnsiString line = LineAt(APoint.Line);
  if (APoint.Char < 1 || APoint.Char > static_cast<int>(line.size())) return none;
  char test = line[static_cast<std::size_t>(APoint.Char - 1)];
  // The length 8 leaves out the array's closing NUL, so a NUL in the text is not taken for a
  // bracket.
  const char* at = std::char_traits<char>::find(kBrackets, 8, test);
  if (!at) return none;
  int i = static_cast<int>(at - kBrackets);
  char match = kBrackets[i ^ 1];
  TCodeHighlighterAttributes* stringAttr = highlighter_ ? highlighter_->GetDefaultAttribute(3) : nullptr;
  TCodeHighlighterAttributes* commentAttr = highlighter_ ? highlighter_->GetDefaultAttribute(0) : nullptr;
  // Brackets inside strings and comments do not count.
  auto counts = [&](int x, int y) {
    if (!highlighter_) return true;
    AnsiString token;
    TCodeHighlighterAttributes* attr = nullptr;
    if (!GetHighlighterAttriAt(BufferCoord(x, y), token, attr)) return true;
    return attr == nullptr || (attr != stringAttr && attr != commentAttr);
  };
  // The starting bracket is already counted and the search begins beside it. In "(a(b))" from
  // character 1 the level goes to 2 at character 3, to 1 at 5 and to 0 at 6. Brackets of other
  // kinds are ignored and need not be balanced.
  int level = 1;
  int y = APoint.Line;
  if (i % 2 == 0) {
    int x = APoint.Char;
    for (;;) {
      int len = static_cast<int>(line.size());
      for (++x; x <= len; ++x) {
        char c = line[static_cast<std::size_t>(x - 1)];
        if (c != test && c != match) continue;
        if (!counts(x, y)) continue;
        level += c == test ? 1 : -1;
        if (level == 0) return BufferCoord(x, y);
      }
      if (++y > lines_->Count()) return none;
      line = LineAt(y);
      x = 0;
    }
  }
  int x = APoint.Char;
  for (;;) {
    for (--x; x >= 1; --x) {
      char c = line[static_cast<std::size_t>(x - 1)];
      if (c != test && c != match) continue;
      if (!counts(x, y)) continue;
      level += c == test ? 1 : -1;
      if (level == 0) return BufferCoord(x, y);
    }
    if (--y < 1) return none;
    line = LineAt(y);
    x = static_cast<int>(line.size()) + 1;
  }
}

void TCustomCodeEdit::JumpToMatchingBracket() {
  TBufferCoord p = GetMatchingBracket();
  // The answer (0, 0) means no partner, and the caret stays. InternalSetCaretXY leaves the block
  // ends as they are.
  if (p.Char > 0 && p.Line > 0) InternalSetCaretXY(p);
}
