// The editor control: the commands that change the text. Typing and input-
// method strings, line breaks with auto-indent, the deletions, tab and
// shift-tab, block indent and unindent and the case commands. Each records
// what it did in the undo list.

#include <algorithm>
#include <climits>

#include "editor/control/CodeEdit.h"
#include "platform/core/Cp1251.h"

using R = TCodeUndoReason;

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void TCustomCodeEdit::ExecuteTextCommand(TCodeEditorCommand Command, char AChar, void* Data) {
  auto group = EditGroup();
  switch (Command) {
    case ecChar: DoChar(AChar); break;
    case ecImeStr:
      if (Data) DoImeStr(static_cast<const char*>(Data));
      break;
    case ecLineBreak:
    case ecInsertLine: DoLineBreak(Command == ecLineBreak); break;
    case ecDeleteLastChar: DoDeleteLastChar(); break;
    case ecDeleteChar: DoDeleteChar(); break;
    case ecDeleteWord:
    case ecDeleteEOL:
    case ecDeleteLastWord:
    case ecDeleteBOL: DoDeleteRange(Command); break;
    case ecDeleteLine: DoDeleteLine(); break;
    case ecTab: DoTab(); break;
    case ecShiftTab: DoShiftTab(); break;
    case ecBlockIndent:
      if (SelAvail()) DoBlockIndent();
      break;
    case ecBlockUnindent:
      if (SelAvail()) DoBlockUnindent();
      break;
    case ecUpperCase:
    case ecLowerCase:
    case ecToggleCase:
    case ecTitleCase:
    case ecUpperCaseBlock:
    case ecLowerCaseBlock:
    case ecToggleCaseBlock: DoCaseChange(Command); break;
    default: break;
  }
}

// Records the selection as deleted and deletes it.
void TCustomCodeEdit::DeleteSelectionRecorded() {
  auto group = EditGroup();
  TCodeUndoReason reason = BlockBegin() == blockBegin_ ? R::crDelete : R::crDeleteAfterCaret;
  if (blockBegin_ == blockEnd_) reason = R::crDelete;
  ReplaceSelection(reason, blockBegin_, blockEnd_, TCodeEditInsert{});
}

// Whitespace that makes the caret line reach a caret beyond its end before
// typing: spaces after text, indentation on an empty line. Insert mode
// fills up to the caret, so the typed text lands at the caret.
AnsiString TCustomCodeEdit::FillerForCaret(int LineLength) const {
  int len = LineLength;
  if (len >= caretX_ - 1) return {};
  int count = caretX_ - len - 1;
  if (len > 0) return AnsiString(static_cast<std::size_t>(count), ' ');
  return GetLeftSpacing(count, true);
}

// The caret typed past the window's right side: the view jumps right, as
// far as a caret past the line's end may go.
void TCustomCodeEdit::ScrollAfterTyping() {
  if (charsInWindow_ > 0 && DisplayX() >= leftChar_ + charsInWindow_)
    SetLeftCharLimited(leftChar_ + std::min(25, charsInWindow_ - 1), CaretLimit::PastEol);
}

void TCustomCodeEdit::DoChar(char AChar) {
  auto group = EditGroup();
  auto u = static_cast<unsigned char>(AChar);
  if (u < 32 || u == 127) return;
  if (SelAvail()) {
    ReplaceSelection(R::crDelete, blockBegin_, blockEnd_,
                     InsertOverSelection(R::crInsert, AnsiString(1, AChar)));
    DoOnPaintTransient(ttAfter);
    return;
  }
  // Past the scroll width nothing is added beyond a line's end; inside a line
  // or at its end the text takes the character and the width grows with it.
  if (insertMode_ && !wordWrapPlugin_ && !options_.Contains(eoAutoSizeMaxScrollWidth) &&
      caretX_ > maxScrollWidth_ && caretX_ > LineLength(caretY_) + 1)
    return;
  // The caret may stand past the line's end here whatever eoScrollPastEol
  // says: typing beyond the end fills up to it. The line changes in place:
  // a key costs what it changes, whatever the line's length.
  const std::string_view line = lines_->StringView(caretY_ - 1);
  const bool wasEmpty = line.empty();
  const int oldLen = static_cast<int>(line.size());
  // Beyond the end of the line the character is appended after filler in
  // both modes; nothing is overwritten there.
  const AnsiString filler = FillerForCaret(oldLen);
  const int fl = static_cast<int>(filler.size());
  const int at = std::min(caretX_, oldLen + fl + 1);
  const bool trim = TrimsTrailingSpaces();
  if (!insertMode_ && at <= oldLen + fl) {
    const char replaced = line[static_cast<std::size_t>(at - 1)];
    document_->ReplaceInLine(caretY_, at, 1, std::string_view(&AChar, 1), trim,
                             {{R::crInsert, BufferCoord(at, caretY_), BufferCoord(at + 1, caretY_),
                               AnsiString(1, replaced), smNormal}});
    SetCaretPastEol(BufferCoord(at + 1, caretY_));
  } else {
    TBufferCoord newCaret(at + 1, caretY_);
    if (options_.Contains(eoTrimTrailingSpaces) && IsBlank(AChar) &&
        line.find_first_not_of(" \t") == std::string_view::npos) {
      // Blanks alone are not stored: the caret stands where they would end.
      AnsiString blanks(line);
      blanks += filler;
      blanks.insert(static_cast<std::size_t>(at - 1), 1, AChar);
      newCaret = DisplayToBufferPos(DisplayCoord(GetExpandedLength(blanks, tabWidth_) + 1, LineToRow(caretY_)));
      newCaret.Line = caretY_;
    } else if (wasEmpty) {
      newCaret.Char = oldLen + fl + 2;
    }
    const TCodeEditRecord typed{R::crInsert, BufferCoord(at, caretY_), BufferCoord(at + 1, caretY_),
                                AnsiString(), smNormal};
    if (filler.empty()) {
      document_->ReplaceInLine(caretY_, at, 0, std::string_view(&AChar, 1), trim, {typed});
    } else {
      // The filler is recorded first, so that undo takes it away too.
      document_->ReplaceInLine(caretY_, oldLen + 1, 0, filler + AChar, trim,
                               {{R::crPadSpaces, BufferCoord(oldLen + 1, caretY_),
                                 BufferCoord(oldLen + 1 + fl, caretY_), AnsiString(), smNormal},
                                typed});
    }
    SetCaretPastEol(newCaret);
  }
  ScrollAfterTyping();
  DoOnPaintTransient(ttAfter);
}

void TCustomCodeEdit::DoImeStr(const char* S) {
  auto group = EditGroup();
  AnsiString s(S);
  if (s.empty()) return;
  if (SelAvail()) {
    // Recorded as a whole in column mode too, besides the pieces.
    TCodeEditInsert insert = InsertOverSelection(R::crInsert, s);
    insert.WholeInColumnMode = true;
    ReplaceSelection(R::crDelete, blockBegin_, blockEnd_, insert);
    Invalidate();
    return;
  }
  AnsiString line = LineAt(caretY_);
  line += FillerForCaret(static_cast<int>(line.size()));
  int at = std::min(caretX_, static_cast<int>(line.size()) + 1);
  AnsiString overwritten;
  if (!insertMode_) {
    overwritten = line.substr(static_cast<std::size_t>(at - 1), s.size());
    line.erase(static_cast<std::size_t>(at - 1), s.size());
  }
  line.insert(static_cast<std::size_t>(at - 1), s);
  int n = static_cast<int>(s.size());
  document_->PutLine(caretY_, line, TrimsTrailingSpaces(),
                     {{R::crInsert, BufferCoord(at, caretY_), BufferCoord(at + n, caretY_), overwritten, smNormal}});
  SetCaretPastEol(BufferCoord(at + n, caretY_));
  ScrollAfterTyping();
}

// ---------------------------------------------------------------------------
// Line breaks

void TCustomCodeEdit::DoLineBreak(bool MoveCaret) {
  auto group = EditGroup();
  {
    if (SelAvail()) ReplaceSelection(R::crDelete, blockBegin_, blockEnd_, TCodeEditInsert{});
    TBufferCoord caret = CaretXY();
    AnsiString text = LineAt(caretY_);
    int n = static_cast<int>(text.size());
    int insertedAt = caretY_;
    {
      auto update = LockLines();
      if (n == 0) {
        if (lines_->Count() == 0) lines_->Add(AnsiString());
        int indent = 0;
        if (options_.Contains(eoAutoIndent)) {
          for (int y = caretY_; y >= 1; --y) {
            AnsiString l = LineAt(y);
            indent = LeftSpacesEx(l, true);
            if (!l.empty()) break;
          }
        }
        document_->InsertLine(caretY_ - 1, AnsiString(), {{R::crLineBreak, caret, caret, AnsiString(), smNormal}});
        if (MoveCaret) SetCaretPastEol(BufferCoord(indent + 1, caretY_ + 1));
      } else if (n < caretX_) {
        int indent = 0;
        int from = caretY_;
        if (options_.Contains(eoAutoIndent)) {
          for (; from >= 1; --from) {
            AnsiString l = LineAt(from);
            indent = LeftSpaces(l);
            if (!l.empty()) break;
          }
        }
        const TCodeEditRecord broken{R::crLineBreak, caret, caret, AnsiString(), smNormal};
        insertedAt = caretY_ + 1;
        if (MoveCaret && indent > 0) {
          document_->InsertLine(caretY_, AnsiString());
          document_->PutLine(caretY_ + 1, LineAt(from).substr(0, static_cast<std::size_t>(indent)), false, {broken});
        } else {
          document_->InsertLine(caretY_, AnsiString(), {broken});
        }
        if (MoveCaret) InternalSetCaretXY(BufferCoord(indent + 1, caretY_ + 1));
      } else if (caretX_ == 1) {
        document_->InsertLine(caretY_ - 1, AnsiString(), {{R::crLineBreak, caret, caret, text, smNormal}});
        if (MoveCaret) InternalSetCaretXY(BufferCoord(caretX_, caretY_ + 1));
      } else {
        AnsiString left = text.substr(0, static_cast<std::size_t>(caretX_ - 1));
        AnsiString right = text.substr(static_cast<std::size_t>(caretX_ - 1));
        AnsiString indent = GetLeftSpacing(LeftSpacesEx(left, true), true);
        document_->InsertLine(caretY_, indent + right);
        insertedAt = caretY_ + 1;
        // Blanks that trimming takes from the left part go with the carried
        // text, so that undo joins the line as it was.
        const bool trim = TrimsTrailingSpaces();
        const std::size_t kept = trim ? TrimTrailingSpaces(left).size() : left.size();
        document_->PutLine(caretY_, left, trim, {{R::crLineBreak, caret, caret, left.substr(kept) + right, smNormal}});
        if (MoveCaret)
          InternalSetCaretXY(BufferCoord(static_cast<int>(indent.size()) + 1, caretY_ + 1));
      }
    }
    DoLinesInserted(insertedAt, 1);
    SetBlockBegin(CaretXY());
    SetBlockEnd(CaretXY());
    EnsureCursorPosVisible();
    UpdateLastCaretX();
  }
}

// ---------------------------------------------------------------------------
// Deletions

void TCustomCodeEdit::DoDeleteLastChar() {
  auto group = EditGroup();
  DoOnPaintTransientLocked(ttBefore, true);
  ScopeGuard after([this] { DoOnPaintTransientLocked(ttAfter, true); });
  if (SelAvail()) {
    DeleteSelectionRecorded();
  } else {
    const std::string_view line = lines_->StringView(caretY_ - 1);
    int len = static_cast<int>(line.size());
    const TBufferCoord old = CaretXY();
    if (caretX_ > len + 1) {
      // Beyond the end only the caret moves.
      if (!options_.Contains(eoSmartTabDelete)) {
        InternalSetCaretXY(BufferCoord(caretX_ - 1, caretY_));
      } else if (len > 0) {
        InternalSetCaretXY(BufferCoord(len + 1, caretY_));
      } else {
        Int64 col = DisplayX();
        int target = 1;
        for (int y = caretY_ - 1; y >= 1; --y) {
          int w = LeadingWidth(LineAt(y));
          if (w + 1 < col) {
            target = w + 1;
            break;
          }
        }
        InternalSetCaretXY(DisplayToBufferPos(DisplayCoord(target, LineToRow(caretY_))));
      }
    } else if (caretX_ == 1) {
      if (caretY_ > 1) {
        AnsiString prev = LineAt(caretY_ - 1);
        if (options_.Contains(eoTrimTrailingSpaces)) prev = TrimTrailingSpaces(prev);
        const int y = caretY_;
        // The joined line holds the previous one whole: the caret stands
        // at its end within any limit.
        const TBufferCoord joint(static_cast<int>(prev.size()) + 1, y - 1);
        {
          auto update = LockLines();
          document_->PutLine(y - 1, prev + AnsiString(line), TrimsTrailingSpaces());
          document_->DeleteLine(y - 1, {{R::crQuietDelete, joint, old, "\r\n", smNormal}});
        }
        DoLinesDeleted(y, 1);
        InternalSetCaretXY(joint);
      }
    } else {
      int lead = 0;
      while (lead < len && IsBlank(line[static_cast<std::size_t>(lead)])) ++lead;
      bool smart = options_.Contains(eoAutoIndent) && lead > 0 && lead == caretX_ - 1;
      int newX = caretX_ - 1;
      if (smart) {
        int width = LeadingWidth(line.substr(0, static_cast<std::size_t>(lead)));
        int target = 0;
        if (options_.Contains(eoSmartTabDelete)) {
          for (int y = caretY_ - 1; y >= 1; --y) {
            int w = LeadingWidth(LineAt(y));
            if (w < width) {
              target = w;
              break;
            }
          }
          // Keep the leading characters that fit the target width.
          int keep = 0, w = 0;
          while (keep < lead) {
            char c = line[static_cast<std::size_t>(keep)];
            int nw = c == '\t' ? w + tabWidth_ - w % tabWidth_ : w + 1;
            if (nw > target) break;
            w = nw;
            ++keep;
          }
          newX = keep + 1;
        } else {
          // Back to the previous tab stop, stopping after a tab.
          newX = caretX_;
          int stop = ((width - 1) / tabWidth_) * tabWidth_;
          int w = width;
          while (newX > 1) {
            char c = line[static_cast<std::size_t>(newX - 2)];
            if (c == '\t') {
              --newX;
              break;
            }
            if (w <= stop) break;
            --newX;
            --w;
          }
        }
        if (newX >= caretX_) newX = caretX_ - 1;
      }
      const AnsiString deleted(
          line.substr(static_cast<std::size_t>(newX - 1), static_cast<std::size_t>(caretX_ - newX)));
      // The record starts where the caret comes to stand: trimming may
      // leave the line shorter than the deletion's start.
      const bool trim = TrimsTrailingSpaces();
      const int stored =
          trim ? StoredLength(line.substr(0, static_cast<std::size_t>(newX - 1)),
                              line.substr(static_cast<std::size_t>(caretX_ - 1)))
               : len - (caretX_ - newX);
      const TBufferCoord to(std::min(newX, MaxCaretX(stored, CaretLimit::Options)), caretY_);
      document_->ReplaceInLine(caretY_, newX, caretX_ - newX, {}, trim,
                               {{R::crQuietDelete, to, old, deleted, smNormal}});
      InternalSetCaretXY(BufferCoord(newX, caretY_));
    }
  }
  EnsureCursorPosVisible();
}

// The length a line of Head followed by Tail keeps once its trailing
// blanks are trimmed, found from its end without putting it together.
int TCustomCodeEdit::StoredLength(std::string_view Head, std::string_view Tail) {
  const std::size_t text = Tail.find_last_not_of(" \t");
  if (text != std::string_view::npos) return static_cast<int>(Head.size() + text + 1);
  const std::size_t head = Head.find_last_not_of(" \t");
  return head == std::string_view::npos ? 0 : static_cast<int>(head + 1);
}

// The display width of a line's leading tabs and spaces.
int TCustomCodeEdit::LeadingWidth(std::string_view Line) const {
  int w = 0;
  for (char c : Line) {
    if (c == '\t')
      w += tabWidth_ - w % tabWidth_;
    else if (c == ' ')
      ++w;
    else
      break;
  }
  return w;
}

void TCustomCodeEdit::DoDeleteChar() {
  auto group = EditGroup();
  DoOnPaintTransient(ttBefore);
  if (SelAvail()) {
    DeleteSelectionRecorded();
  } else {
    const std::string_view line = lines_->StringView(caretY_ - 1);
    int len = static_cast<int>(line.size());
    if (caretX_ > len) {
      if (caretY_ < lines_->Count()) {
        const AnsiString joined = AnsiString(line) + AnsiString(static_cast<std::size_t>(caretX_ - 1 - len), ' ') +
                                  LineAt(caretY_ + 1);
        const int y = caretY_;
        const bool trim = TrimsTrailingSpaces();
        const int stored = static_cast<int>(trim ? TrimTrailingSpaces(joined).size() : joined.size());
        // The filler is recorded too, so that undo takes it away; trimming
        // may have taken it already.
        TCodeEditRecord filler;
        if (caretX_ - 1 > len && stored >= caretX_ - 1)
          filler = {R::crPadSpaces, BufferCoord(len + 1, y), CaretXY(), AnsiString(), smNormal};
        {
          auto update = LockLines();
          document_->PutLine(y, joined, trim);
          document_->DeleteLine(y, {filler, {R::crQuietDeleteAfterCaret, CaretXY(), BufferCoord(1, y + 1), "\r\n",
                                             smNormal}});
        }
        DoLinesDeleted(y + 1, 1);
        InternalSetCaretXY(BufferCoord(caretX_, y));
      }
    } else {
      const AnsiString deleted(1, line[static_cast<std::size_t>(caretX_ - 1)]);
      document_->ReplaceInLine(
          caretY_, caretX_, 1, {}, TrimsTrailingSpaces(),
          {{R::crQuietDeleteAfterCaret, CaretXY(), BufferCoord(caretX_ + 1, caretY_), deleted, smNormal}});
      InternalSetCaretXY(CaretXY());
    }
  }
  DoOnPaintTransient(ttAfter);
}

// Selects From..To in normal mode and deletes the text between RecordFrom
// and RecordTo (the same two places, in the order the record gives them),
// recorded with Reason. The selection mode is restored afterwards.
void TCustomCodeEdit::DeleteRangeNormal(const TBufferCoord& From, const TBufferCoord& To, TCodeUndoReason Reason,
                                        const TBufferCoord& RecordFrom, const TBufferCoord& RecordTo) {
  TCodeSelectionMode mode = selectionMode_;
  selectionMode_ = smNormal;
  ScopeGuard restore([&] {
    selectionMode_ = mode;
    activeSelectionMode_ = mode;
  });
  SetBlockBegin(From);
  SetBlockEnd(To);
  ReplaceSelection(Reason, RecordFrom, RecordTo, TCodeEditInsert{});
}

void TCustomCodeEdit::DoDeleteRange(TCodeEditorCommand Command) {
  auto group = EditGroup();
  DoOnPaintTransient(ttBefore);
  TBufferCoord caret = CaretXY();
  if (Command == ecDeleteWord || Command == ecDeleteEOL) {
    AnsiString line = LineAt(caretY_);
    int len = static_cast<int>(line.size());
    TBufferCoord wp;
    if (Command == ecDeleteWord) {
      wp = GetWordEnd();
      AnsiString t = line;
      if (wp.Char < caretX_ || (wp.Char == caretX_ && wp.Line < lines_->Count())) {
        if (wp.Char > len) {
          // On the last line there is no break to take.
          if (wp.Line < lines_->Count()) {
            ++wp.Line;
            wp.Char = 1;
            t = LineAt(wp.Line);
          } else {
            wp = caret;
          }
        } else if (t[static_cast<std::size_t>(wp.Char - 1)] != ' ') {
          ++wp.Char;
        }
      }
      while (wp.Char <= static_cast<int>(t.size()) && t[static_cast<std::size_t>(wp.Char - 1)] == ' ')
        ++wp.Char;
    } else {
      wp = BufferCoord(len + 1, caretY_);
    }
    if (!(wp == caret)) {
      // The block begin is limited to the line: spaces fill the gap to a
      // caret beyond its end, so the caret stays where it is.
      TCodeSelectionMode mode = selectionMode_;
      selectionMode_ = smNormal;
      SetBlockBegin(caret);
      selectionMode_ = mode;
      const int fill = std::max(0, caretX_ - BlockBegin().Char);
      const TBufferCoord from = BlockBegin();
      // Nothing stands between a caret beyond the line end and that end.
      if (!(from == wp)) {
        const AnsiString old = document_->RangeText(from, wp, smNormal);
        auto lock = LockPaint();
        if (fill > 0) {
          // The filler goes in first and is recorded on its own, so that
          // undo takes it away; the deletion then runs from the caret.
          // Trimming takes it when nothing comes after it.
          InternalSetCaretXY(from);
          TCodeEditInsert filler;
          filler.Reason = R::crPadSpaces;
          filler.RecordAt = from;
          filler.RecordToTextEnd = true;
          filler.At = from;
          filler.Text = AnsiString(static_cast<std::size_t>(fill), ' ');
          filler.Trim =
              TrimsTrailingSpaces() && TCodeEditDocument::Slice(LineAt(wp.Line), wp.Char, INT_MAX).empty();
          document_->Insert(this, filler);
        }
        DeleteRangeNormal(caret, wp, old.empty() ? R::crNothing : R::crQuietDeleteAfterCaret, caret, wp);
      }
      SetCaretPastEol(caret);
    }
  } else {
    TBufferCoord wp = Command == ecDeleteLastWord ? GetPrevWordStart() : BufferCoord(1, caretY_);
    if (!(wp == caret)) {
      const bool any = !document_->RangeText(wp, caret, smNormal).empty();
      DeleteRangeNormal(caret, wp, any ? R::crQuietDelete : R::crNothing, wp, caret);
      InternalSetCaretXY(wp);
    }
  }
  DoOnPaintTransient(ttAfter);
}

void TCustomCodeEdit::DoDeleteLine() {
  auto group = EditGroup();
  int n = lines_->Count();
  if (n == 0 || (caretY_ >= n && LineAt(n).empty())) return;
  if (SelAvail()) SetBlockBegin(CaretXY());
  int y = std::min(caretY_, n);
  AnsiString text = LineAt(y);
  if (y == n) {
    document_->PutLine(y, AnsiString(), false,
                       {{R::crQuietDeleteAfterCaret, BufferCoord(1, y), BufferCoord(static_cast<int>(text.size()) + 1, y),
                         text, smNormal}});
  } else {
    document_->DeleteLine(y - 1, {{R::crQuietDeleteAfterCaret, BufferCoord(1, y), BufferCoord(1, y + 1), text + "\r\n",
                                   smNormal}});
    DoLinesDeleted(y, 1);
  }
  InternalSetCaretXY(BufferCoord(1, y));
  SetBlockBegin(CaretXY());
}

// ---------------------------------------------------------------------------
// Tab and shift-tab

void TCustomCodeEdit::DoTab() {
  auto group = EditGroup();
  if (options_.Contains(eoTabIndent) && SelAvail() && (SelTabBlock() || SelTabLine())) {
    bool tabLine = SelTabLine();
    DoBlockIndent();
    if (tabLine) {
      if (blockBegin_.Char < blockEnd_.Char)
        blockBegin_.Char = 1;
      else
        blockEnd_.Char = 1;
      InvalidateSelection();
    }
    return;
  }
  Int64 col = DisplayX();
  int smart = 0;
  if (options_.Contains(eoSmartTabs)) {
    for (int y = caretY_ - 1; y >= 1; --y) {
      AnsiString e = lines_->ExpandedStrings(y - 1);
      int len = static_cast<int>(e.size());
      if (len < col) continue;
      Int64 j = col;
      while (j <= len && !IsBlank(e[static_cast<std::size_t>(j - 1)])) ++j;
      while (j <= len && IsBlank(e[static_cast<std::size_t>(j - 1)])) ++j;
      smart = static_cast<int>(j - col);
      break;
    }
  }
  {
    if (SelAvail()) {
      ReplaceSelection(R::crDelete, blockBegin_, blockEnd_, TCodeEditInsert{});
      col = DisplayX();
    }
    TBufferCoord start = CaretXY();
    const int width = smart > 0 ? smart
                      : options_.Contains(eoTabsToSpaces) ? tabWidth_ - static_cast<int>((col - 1) % tabWidth_)
                                                          : tabWidth_;
    AnsiString insert;
    AnsiString line = LineAt(caretY_);
    if (options_.Contains(eoTabsToSpaces)) {
      insert = AnsiString(static_cast<std::size_t>(width), ' ');
    } else if (options_.Contains(eoTrimTrailingSpaces) && caretX_ > static_cast<int>(line.size())) {
      const Int64 target = smart > 0 ? col + smart : col + tabWidth_ - (col - 1) % tabWidth_;
      SetCaretPastEol(DisplayToBufferPos(DisplayCoord(target, DisplayY())));
      EnsureCursorPosVisible();
      return;
    } else if (smart > 0 && TrimTrailingSpaces(line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(caretX_ - 1)))).empty()) {
      // Tabs and spaces that reach the smart column from the caret's one.
      const Int64 target = col + smart;
      Int64 c = col;
      Int64 next = c + tabWidth_ - (c - 1) % tabWidth_;
      while (next <= target) {
        insert += '\t';
        c = next;
        next = c + tabWidth_;
      }
      insert.append(static_cast<std::size_t>(target - c), ' ');
    } else {
      insert = "\t";
    }
    // A tab goes in at the caret, also while line mode is chosen. Outside
    // column mode it is recorded as a whole, up to where it ends.
    TCodeEditInsert tab;
    tab.Reason = R::crInsert;
    tab.RecordAt = start;
    tab.RecordMode = activeSelectionMode_;
    tab.RecordToTextEnd = true;
    tab.Mode = activeSelectionMode_ == smLine ? smNormal : activeSelectionMode_;
    tab.Text = insert;
    ReplaceSelection(R::crNothing, blockBegin_, blockEnd_, tab);
    SetCaretPastEol(BufferCoord(start.Char + static_cast<int>(insert.size()), start.Line));
  }
  EnsureCursorPosVisible();
}

void TCustomCodeEdit::DoShiftTab() {
  auto group = EditGroup();
  if (options_.Contains(eoTabIndent) && SelAvail() && (SelTabBlock() || SelTabLine())) {
    DoBlockUnindent();
    return;
  }
  AnsiString line = LineAt(caretY_);
  int len = static_cast<int>(line.size());
  int newX = caretX_;
  if (newX > 1 && options_.Contains(eoSmartTabs)) {
    for (int y = caretY_ - 1; y >= 1; --y) {
      AnsiString prev = LineAt(y);
      if (static_cast<int>(prev.size()) < caretX_ - 1) continue;
      // Back over the word that ends before the caret column, then over
      // the blanks before it.
      int p = caretX_ - 1;
      while (p >= 1 && !IsBlank(prev[static_cast<std::size_t>(p - 1)])) --p;
      while (p >= 1 && IsBlank(prev[static_cast<std::size_t>(p - 1)])) --p;
      newX = p + 1;
      break;
    }
  }
  if (newX == caretX_) {
    if (caretX_ > len + 1) {
      Int64 col = DisplayX();
      const Int64 target = std::max<Int64>(1, ((col - 2) / tabWidth_) * tabWidth_ + 1);
      InternalSetCaretXY(DisplayToBufferPos(DisplayCoord(target, DisplayY())));
      return;
    }
    if (newX > 1 && line[static_cast<std::size_t>(newX - 2)] == '\t') {
      --newX;
    } else {
      Int64 col = DisplayX();
      const Int64 stop = std::max<Int64>(1, ((col - 2) / tabWidth_) * tabWidth_ + 1);
      while (newX > 1 && col > stop && line[static_cast<std::size_t>(newX - 2)] == ' ') {
        --newX;
        --col;
      }
    }
  }
  // Only blanks are taken away: text between the target and the caret stays.
  int limit = std::min(caretX_, len + 1);
  int from = limit;
  while (from > newX && from > 1 && IsBlank(line[static_cast<std::size_t>(from - 2)])) --from;
  if (from < limit) {
    TBufferCoord old(limit, caretY_);
    AnsiString removed = line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(limit - from));
    line.erase(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(limit - from));
    document_->PutLine(caretY_, line, TrimsTrailingSpaces(),
                       {{R::crQuietDelete, BufferCoord(from, caretY_), old, removed, smNormal}});
    InternalSetCaretXY(BufferCoord(from, caretY_));
    SetBlockBegin(CaretXY());
  } else if (caretX_ > len + 1 && newX < caretX_) {
    InternalSetCaretXY(BufferCoord(std::max(newX, len + 1), caretY_));
  }
}

// ---------------------------------------------------------------------------
// Block indent and unindent

void TCustomCodeEdit::DoBlockIndent() {
  auto group = EditGroup();
  TBufferCoord bb = BlockBegin();
  TBufferCoord be = BlockEnd();
  TBufferCoord caret = CaretXY();
  TCodeSelectionMode mode = activeSelectionMode_;
  int last = be.Line;
  if (be.Char == 1 && be.Line > bb.Line) last = be.Line - 1;
  last = std::min(last, lines_->Count());
  if (last < bb.Line) return;
  AnsiString indent = options_.Contains(eoTabsToSpaces)
                          ? AnsiString(static_cast<std::size_t>(tabWidth_), ' ')
                          : AnsiString("\t");
  int x = mode == smColumn ? std::min(bb.Char, be.Char) : 1;
  AnsiString text;
  for (int l = bb.Line; l <= last; ++l) {
    if (l > bb.Line) text += "\r\n";
    text += indent;
  }
  int n = static_cast<int>(indent.size());
  bool forward = blockBegin_ == bb;
  TBufferCoord nbb = bb, nbe = be;
  auto moves = [&](const TBufferCoord& p) {
    if (p.Line < bb.Line || p.Line > last) return false;
    return mode == smColumn ? p.Char >= x : p.Char > 1;
  };
  if (moves(bb)) nbb.Char += n;
  if (moves(be)) nbe.Char += n;
  if (moves(caret)) caret.Char += n;
  {
    document_->Mark({R::crIndent, bb, be, AnsiString(), smColumn});
    {
      TCodeSelectionMode published = selectionMode_;
      selectionMode_ = smColumn;
      ScopeGuard restore([&] { selectionMode_ = published; });
      SetColumnBlockText(BufferCoord(x, bb.Line), BufferCoord(x, bb.Line), text, true);
    }
    document_->Mark({R::crIndent, nbb, nbe, AnsiString(), smColumn});
  }
  if (forward)
    SetBlockPair(caret, nbb, nbe, mode);
  else
    SetBlockPair(caret, nbe, nbb, mode);
}

// Sets caret and block with the active mode given (the setters would take
// the published mode).
void TCustomCodeEdit::SetBlockPair(const TBufferCoord& Caret, const TBufferCoord& BB,
                                   const TBufferCoord& BE, TCodeSelectionMode Mode) {
  auto lock = LockPaint();
  InternalSetCaretXY(Caret);
  blockBegin_ = BB;
  blockEnd_ = BE;
  if (activeSelectionMode_ != Mode) SetActiveSelectionMode(Mode);
  InvalidateSelection();
  StatusChanged({scSelection});
}

void TCustomCodeEdit::DoBlockUnindent() {
  auto group = EditGroup();
  TBufferCoord bb = BlockBegin();
  TBufferCoord be = BlockEnd();
  TBufferCoord caret = CaretXY();
  // The stored ends: changing the lines collapses the block to the caret.
  TBufferCoord anchor = blockBegin_, moving = blockEnd_;
  TCodeSelectionMode mode = activeSelectionMode_;
  int last = be.Line;
  if (be.Char == 1 && be.Line > bb.Line) last = be.Line - 1;
  last = std::min(last, lines_->Count());
  if (last < bb.Line) return;
  int x = mode == smColumn ? std::min(bb.Char, be.Char) : 1;
  std::vector<AnsiString> prefixes;
  bool any = false;
  for (int l = bb.Line; l <= last; ++l) {
    AnsiString line = LineAt(l);
    AnsiString p;
    std::size_t i = static_cast<std::size_t>(x - 1);
    if (i < line.size() && line[i] == '\t') {
      p = "\t";
    } else {
      int spaces = 0;
      while (i + static_cast<std::size_t>(spaces) < line.size() && spaces < tabWidth_ &&
             line[i + static_cast<std::size_t>(spaces)] == ' ')
        ++spaces;
      p = AnsiString(static_cast<std::size_t>(spaces), ' ');
      if (spaces < tabWidth_ && i + static_cast<std::size_t>(spaces) < line.size() &&
          line[i + static_cast<std::size_t>(spaces)] == '\t')
        p += '\t';
    }
    if (!p.empty()) any = true;
    prefixes.push_back(p);
  }
  if (!any) return;
  AnsiString joined;
  for (std::size_t k = 0; k < prefixes.size(); ++k) {
    if (k > 0) joined += "\r\n";
    joined += prefixes[k];
  }
  auto shift = [&](TBufferCoord p) {
    if (p.Line < bb.Line || p.Line > last) return p;
    int n = static_cast<int>(prefixes[static_cast<std::size_t>(p.Line - bb.Line)].size());
    if (p.Char > x) p.Char = std::max(x, p.Char - n);
    return p;
  };
  {
    auto update = LockLines();
    for (int l = bb.Line; l <= last; ++l) {
      const AnsiString& p = prefixes[static_cast<std::size_t>(l - bb.Line)];
      if (p.empty()) continue;
      AnsiString line = LineAt(l);
      line.erase(static_cast<std::size_t>(x - 1), p.size());
      document_->PutLine(l, line, TrimsTrailingSpaces());
    }
  }
  // The record carries the mode of the block, so that the prefixes go back
  // at the block's left column in column mode and at character 1 otherwise.
  document_->Mark({R::crUnindent, bb, be, joined, mode});
  SetBlockPair(shift(caret), shift(anchor), shift(moving), mode);
}

// ---------------------------------------------------------------------------
// Case changes

void TCustomCodeEdit::DoCaseChange(TCodeEditorCommand Command) {
  auto group = EditGroup();
  bool word = Command >= ecUpperCase && Command <= ecTitleCase;
  TBufferCoord oldCaret = CaretXY();
  TBufferCoord oldBB = blockBegin_, oldBE = blockEnd_;
  TCodeSelectionMode oldMode = activeSelectionMode_;
  bool hadSel = SelAvail();
  if (word) {
    SetSelWord();
    for (int tries = 0; tries < 2 && SelText().empty(); ++tries) {
      SetCaretXY(GetPrevWordStart());
      SetSelWord();
    }
  } else if (!hadSel) {
    if (caretX_ > LineLength(caretY_)) {
      // Past a line's end there is nothing to convert: the caret only goes
      // on to the next line, and nothing is recorded.
      if (caretY_ < lines_->Count()) SetCaretXY(BufferCoord(1, caretY_ + 1));
      return;
    }
    MoveCaretAndSelection(CaretXY(), BufferCoord(caretX_ + 1, caretY_), true);
  }
  AnsiString w = SelText();
  if (!w.empty()) {
    switch (Command) {
      case ecUpperCase:
      case ecUpperCaseBlock:
        for (char& c : w) c = cp1251::ToUpper(c);
        break;
      case ecLowerCase:
      case ecLowerCaseBlock:
        for (char& c : w) c = cp1251::ToLower(c);
        break;
      case ecToggleCase:
      case ecToggleCaseBlock:
        for (char& c : w) c = cp1251::IsUpper(c) ? cp1251::ToLower(c) : cp1251::ToUpper(c);
        break;
      case ecTitleCase:
        for (char& c : w) c = cp1251::ToLower(c);
        w[0] = cp1251::ToUpper(w[0]);
        break;
      default: break;
    }
    {
      if (hadSel)
        document_->Mark({R::crSelection, oldBB, oldBE, AnsiString(), oldMode});
      else
        document_->Mark({R::crSelection, oldCaret, oldCaret, AnsiString(), oldMode});
      document_->Mark({R::crCaret, oldCaret, oldCaret, AnsiString(), oldMode});
      SetSelText(w);
    }
  }
  if (!word && hadSel) {
    SetBlockPair(oldCaret, oldBB, oldBE, oldMode);
  } else if (word || hadSel) {
    SetCaretXY(oldCaret);
  }
}
