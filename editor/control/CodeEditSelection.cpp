// The editor control: the selected text in the three selection modes, the
// primitive that replaces the selection, the SelText writer, leading
// whitespace and the small line helpers the commands share.

#include <algorithm>

#include "editor/control/CodeEdit.h"

namespace {

// Splits text at CR LF, CR or LF; n breaks give n + 1 pieces.
std::vector<AnsiString> SplitLines(const AnsiString& Text) {
  std::vector<AnsiString> pieces;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < Text.size()) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      pieces.push_back(Text.substr(start, i - start));
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      start = i + 1;
    }
    ++i;
  }
  pieces.push_back(Text.substr(start));
  return pieces;
}

// Characters From (1-based) up to, not including, To of S; empty outside.
AnsiString Slice(const AnsiString& S, int From, int To) {
  int len = static_cast<int>(S.size());
  From = std::max(From, 1);
  To = std::min(To, len + 1);
  if (To <= From) return {};
  return S.substr(static_cast<std::size_t>(From - 1), static_cast<std::size_t>(To - From));
}

}  // namespace

AnsiString TCustomCodeEdit::LineAt(int Line) const {
  if (Line < 1 || Line > lines_->Count()) return {};
  return lines_->Strings(Line - 1);
}

int TCustomCodeEdit::LineLength(int Line) const {
  return static_cast<int>(LineAt(Line).size());
}

AnsiString TCustomCodeEdit::TrimTrailingSpaces(const AnsiString& S) {
  std::size_t n = S.size();
  while (n > 0 && (S[n - 1] == ' ' || S[n - 1] == '\t')) --n;
  return S.substr(0, n);
}

void TCustomCodeEdit::ProperSetLine(int Index, const AnsiString& Text) {
  if (options_.Contains(eoTrimTrailingSpaces))
    lines_->SetStrings(Index, TrimTrailingSpaces(Text));
  else
    lines_->SetStrings(Index, Text);
}

int TCustomCodeEdit::LeftSpaces(const AnsiString& Line) const { return LeftSpacesEx(Line, false); }

int TCustomCodeEdit::LeftSpacesEx(const AnsiString& Line, bool WantTabs) const {
  if (Line.empty() || !options_.Contains(eoAutoIndent)) return 0;
  int n = 0;
  for (char c : Line) {
    auto u = static_cast<unsigned char>(c);
    if (u < 1 || u > 32) break;
    n += (c == '\t' && WantTabs) ? tabWidth_ : 1;
  }
  return n;
}

AnsiString TCustomCodeEdit::GetLeftSpacing(int CharCount, bool WantTabs) const {
  if (CharCount <= 0) return {};
  if (WantTabs && !options_.Contains(eoTabsToSpaces) && CharCount >= tabWidth_)
    return AnsiString(static_cast<std::size_t>(CharCount / tabWidth_), '\t') +
           AnsiString(static_cast<std::size_t>(CharCount % tabWidth_), ' ');
  return AnsiString(static_cast<std::size_t>(CharCount), ' ');
}

bool TCustomCodeEdit::SelTabBlock() const {
  return blockBegin_.Line != blockEnd_.Line && activeSelectionMode_ != smColumn;
}

bool TCustomCodeEdit::SelTabLine() const {
  return SelAvail() && BlockBegin().Char <= 1 && BlockEnd().Char > LineLength(caretY_);
}

bool TCustomCodeEdit::CanUndo() const { return !ReadOnly() && undoList_->CanUndo(); }

bool TCustomCodeEdit::CanRedo() const { return !ReadOnly() && redoList_->CanUndo(); }

// ---------------------------------------------------------------------------
// The selected text

AnsiString TCustomCodeEdit::SelText() const {
  if (!SelAvail()) return {};
  TBufferCoord first = BlockBegin();
  TBufferCoord last = BlockEnd();
  AnsiString out;
  switch (activeSelectionMode_) {
    case smNormal:
      if (first.Line == last.Line) return Slice(LineAt(first.Line), first.Char, last.Char);
      out = Slice(LineAt(first.Line), first.Char, INT_MAX);
      for (int l = first.Line + 1; l < last.Line; ++l) {
        out += "\r\n";
        out += LineAt(l);
      }
      out += "\r\n";
      out += Slice(LineAt(last.Line), 1, last.Char);
      return out;
    case smLine:
      for (int l = first.Line; l <= last.Line; ++l) {
        out += LineAt(l);
        if (l < last.Line || l < lines_->Count()) out += "\r\n";
      }
      return out;
    case smColumn: {
      TDisplayCoord d1 = BufferToDisplayPos(first);
      TDisplayCoord d2 = BufferToDisplayPos(last);
      int c1 = std::min(d1.Column, d2.Column);
      int c2 = std::max(d1.Column, d2.Column);
      bool trim = options_.Contains(eoTrimTrailingSpaces);
      for (int row = d1.Row; row <= d2.Row; ++row) {
        TBufferCoord b1 = DisplayToBufferPos(DisplayCoord(c1, row));
        TBufferCoord b2 = DisplayToBufferPos(DisplayCoord(c2, row));
        AnsiString line = LineAt(b1.Line);
        int from = b1.Char, to = b2.Char;
        FixDoubleByteRange(line, from, to);
        AnsiString piece = Slice(line, from, to);
        if (!trim && static_cast<int>(piece.size()) < to - from)
          piece.append(static_cast<std::size_t>(to - from) - piece.size(), ' ');
        out += piece;
        if (row < d2.Row) out += "\r\n";
      }
      return out;
    }
  }
  return out;
}

AnsiString TCustomCodeEdit::GetWordAtCursor() {
  TBufferCoord bb = blockBegin_;
  TBufferCoord be = blockEnd_;
  TBufferCoord ws = GetWordStart();
  TBufferCoord we = GetWordEnd();
  AnsiString word;
  if (ws.Line == we.Line) word = Slice(LineAt(ws.Line), ws.Char, we.Char);
  blockBegin_ = bb;
  blockEnd_ = be;
  return word;
}

// ---------------------------------------------------------------------------
// Replacing the selection

void TCustomCodeEdit::SetSelTextPrimitive(const AnsiString& Value) {
  SetSelTextPrimitiveEx(activeSelectionMode_, Value, true);
}

void TCustomCodeEdit::SetSelTextPrimitiveEx(TCodeSelectionMode PasteMode, const AnsiString& Value,
                                            bool AddToUndoList) {
  auto lock = LockPaint();
  {
    auto update = LockLines();
    if (SelAvail()) {
      TBufferCoord bb = BlockBegin();
      TBufferCoord be = BlockEnd();
      // A column block may have been drawn from right to left: the text
      // that replaces it starts at its left column.
      if (activeSelectionMode_ == smColumn) bb.Char = std::min(bb.Char, be.Char);
      // Whole lines were taken: the text goes in at the start of the line.
      if (activeSelectionMode_ == smLine) bb.Char = 1;
      DeleteSelection();
      InternalSetCaretXY(bb);
    }
    if (!Value.empty()) InsertText(PasteMode, Value, AddToUndoList);
    if (caretY_ < 1) InternalSetCaretXY(BufferCoord(caretX_, 1));
  }
  // Without a window the buffer's change reaction does not collapse the
  // block; do it here so that the block always follows the caret.
  if (!HandleAllocated()) blockBegin_ = blockEnd_ = CaretXY();
}

void TCustomCodeEdit::DeleteSelection() {
  TBufferCoord bb = BlockBegin();
  TBufferCoord be = BlockEnd();
  switch (activeSelectionMode_) {
    case smNormal: {
      if (lines_->Count() == 0) break;
      AnsiString joined = Slice(LineAt(bb.Line), 1, bb.Char) + Slice(LineAt(be.Line), be.Char, INT_MAX);
      if (be.Line > bb.Line) lines_->DeleteLines(bb.Line, be.Line - bb.Line);
      // What a deletion leaves was all in the text before: trimming takes
      // none of it, so that undo gives back the line exactly.
      lines_->SetStrings(bb.Line - 1, joined);
      InternalSetCaretXY(bb);
      if (be.Line > bb.Line) DoLinesDeleted(bb.Line, be.Line - bb.Line);
      break;
    }
    case smLine: {
      if (lines_->Count() == 0) break;
      int last = std::min(be.Line, lines_->Count());
      if (last == lines_->Count()) {
        lines_->SetStrings(last - 1, AnsiString());
        if (last > bb.Line) lines_->DeleteLines(bb.Line - 1, last - bb.Line);
      } else {
        lines_->DeleteLines(bb.Line - 1, last - bb.Line + 1);
      }
      InternalSetCaretXY(BufferCoord(1, bb.Line));
      DoLinesDeleted(bb.Line, last - bb.Line + 1);
      break;
    }
    case smColumn: {
      int c1 = std::min(bb.Char, be.Char);
      int c2 = std::max(bb.Char, be.Char);
      int last = std::min(be.Line, lines_->Count());
      for (int l = bb.Line; l <= last; ++l) {
        AnsiString line = LineAt(l);
        int from = c1, to = c2;
        FixDoubleByteRange(line, from, to);
        if (from <= static_cast<int>(line.size()))
          line.erase(static_cast<std::size_t>(from - 1),
                     static_cast<std::size_t>(std::max(0, to - from)));
        lines_->SetStrings(l - 1, line);
      }
      InternalSetCaretXY(BufferCoord(c1, blockEnd_.Line));
      break;
    }
  }
}

void TCustomCodeEdit::InsertText(TCodeSelectionMode PasteMode, const AnsiString& Value,
                                 bool AddToUndoList) {
  auto group = EditGroup();
  std::vector<AnsiString> pieces = SplitLines(Value);
  int startLine = caretY_;
  int startChar = caretX_;
  int added = 0;
  if (lines_->Count() == 0 && PasteMode != smLine) lines_->Add(AnsiString());
  // Trimming takes only the blanks this insertion puts at a line's end
  // (padding and inserted text); blanks that were in the text before stay,
  // so that undo finds every byte it did not put in.
  const bool trim = options_.Contains(eoTrimTrailingSpaces);
  auto store = [&](int Index, const AnsiString& Before, const AnsiString& Inserted, const AnsiString& After) {
    if (trim && After.empty())
      lines_->SetStrings(Index, Before + TrimTrailingSpaces(Inserted));
    else
      lines_->SetStrings(Index, Before + Inserted + After);
  };
  switch (PasteMode) {
    case smNormal: {
      AnsiString line = LineAt(caretY_);
      const AnsiString kept = Slice(line, 1, caretX_);
      AnsiString left = kept;
      const int padFrom = static_cast<int>(left.size()) + 1;
      if (static_cast<int>(left.size()) < caretX_ - 1)
        left.append(static_cast<std::size_t>(caretX_ - 1) - left.size(), ' ');
      const AnsiString pad = left.substr(kept.size());
      AnsiString right = Slice(line, caretX_, INT_MAX);
      int y = caretY_;
      AnsiString lastLine;
      if (pieces.size() == 1) {
        lastLine = left + pieces[0];
        store(y - 1, kept, pad + pieces[0], right);
      } else {
        store(y - 1, kept, pad + pieces[0], AnsiString());
        added = static_cast<int>(pieces.size()) - 1;
        lines_->InsertLines(y, added);
        for (std::size_t i = 1; i < pieces.size(); ++i) {
          ++y;
          if (i + 1 == pieces.size()) {
            lastLine = pieces[i];
            store(y - 1, AnsiString(), lastLine, right);
          } else {
            ProperSetLine(y - 1, pieces[i]);
          }
        }
      }
      // Spaces that carried the line out to the caret are recorded, so
      // that undo takes them away with the text.
      if (AddToUndoList && padFrom < startChar && LineLength(startLine) >= startChar - 1)
        undoList_->AddUndoChange(TCodeUndoReason::crPadSpaces, BufferCoord(padFrom, startLine),
                                 BufferCoord(startChar, startLine), AnsiString(), smNormal);
      if (y != caretY_) {
        caretY_ = y;
        statusChanges_.Include(scCaretY);
      }
      int x;
      if (!trim || !right.empty())
        x = LineLength(y) + 1 - static_cast<int>(right.size());
      else
        // The trimmed line holds no trailing blanks; the caret stays where
        // the inserted text ended.
        x = static_cast<int>(lastLine.size()) + 1;
      caretX_ = x;
      statusChanges_.Include(scCaretX);
      break;
    }
    case smLine: {
      caretX_ = 1;
      int y = caretY_;
      for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        lines_->Insert(y - 1, options_.Contains(eoTrimTrailingSpaces)
                                  ? TrimTrailingSpaces(pieces[i])
                                  : pieces[i]);
        ++y;
        ++added;
      }
      if (y != caretY_) {
        caretY_ = y;
        statusChanges_.Include(scCaretY);
      }
      const AnsiString& rest = pieces.back();
      if (y > lines_->Count()) {
        lines_->Add(options_.Contains(eoTrimTrailingSpaces) ? TrimTrailingSpaces(rest) : rest);
        ++added;
      } else if (!rest.empty()) {
        // The line it goes in front of keeps its own trailing blanks.
        if (LineAt(y).empty())
          ProperSetLine(y - 1, rest);
        else
          lines_->SetStrings(y - 1, rest + LineAt(y));
      }
      caretX_ = static_cast<int>(rest.size()) + 1;
      statusChanges_.Include(scCaretX);
      break;
    }
    case smColumn: {
      int col = caretX_;
      int y = caretY_;
      for (std::size_t i = 0; i < pieces.size(); ++i, ++y) {
        if (y > lines_->Count()) {
          // A line break at the end of the last line, as Enter makes it:
          // blanks trimming takes from that line travel with the record,
          // so that undo and redo give back the same two lines.
          const AnsiString prev = LineAt(lines_->Count());
          const int prevLen = static_cast<int>(prev.size());
          AnsiString carried;
          if (trim) {
            const AnsiString trimmed = TrimTrailingSpaces(prev);
            carried = prev.substr(trimmed.size());
            if (!carried.empty()) lines_->SetStrings(lines_->Count() - 1, trimmed);
          }
          lines_->Add(AnsiString(static_cast<std::size_t>(col - 1), ' '));
          if (AddToUndoList)
            undoList_->AddUndoChange(TCodeUndoReason::crLineBreak,
                                     BufferCoord(prevLen + 1, y - 1), BufferCoord(prevLen + 1, y - 1),
                                     carried, activeSelectionMode_);
        }
        AnsiString line = LineAt(y);
        const int oldLen = static_cast<int>(line.size());
        if (oldLen < col - 1) line.append(static_cast<std::size_t>(col - 1 - oldLen), ' ');
        int at = col, dummy = col;
        FixDoubleByteRange(line, at, dummy);
        const std::size_t split = static_cast<std::size_t>(at - 1);
        const std::size_t kept = std::min(split, static_cast<std::size_t>(oldLen));
        store(y - 1, line.substr(0, kept), line.substr(kept, split - kept) + pieces[i], line.substr(split));
        // Spaces that carried a short line out to the column are recorded,
        // so that undo takes them away with the piece.
        if (AddToUndoList && oldLen < col - 1 && LineLength(y) >= col - 1)
          undoList_->AddUndoChange(TCodeUndoReason::crPadSpaces, BufferCoord(oldLen + 1, y),
                                   BufferCoord(col, y), AnsiString(), smNormal);
        if (AddToUndoList)
          undoList_->AddUndoChange(TCodeUndoReason::crPaste, BufferCoord(col, y),
                                   BufferCoord(col + static_cast<int>(pieces[i].size()), y),
                                   AnsiString(), smColumn);
      }
      if (y - 1 != caretY_) {
        caretY_ = y - 1;
        statusChanges_.Include(scCaretY);
      }
      caretX_ = col + static_cast<int>(pieces.back().size());
      statusChanges_.Include(scCaretX);
      break;
    }
  }
  // Lines added below the last line in column mode carry no marks.
  if (added > 0 && PasteMode != smColumn) {
    if (PasteMode == smNormal && startChar > 1)
      DoLinesInserted(startLine + 1, added);
    else
      DoLinesInserted(startLine, added);
  }
  InternalSetCaretXY(CaretXY());
}

void TCustomCodeEdit::SetColumnBlockText(const TBufferCoord& Start, const TBufferCoord& End,
                                         const AnsiString& Value, bool AddToUndoList) {
  SetCaretAndSelection(Start, Start, End);
  activeSelectionMode_ = smColumn;
  SetSelTextPrimitiveEx(smColumn, Value, AddToUndoList);
  StatusChanged({scSelection});
}

void TCustomCodeEdit::SetSelText(const AnsiString& Value) {
  auto group = EditGroup();
  auto block = undoList_->Block();
  if (SelAvail())
    undoList_->AddUndoChange(TCodeUndoReason::crDelete, blockBegin_, blockEnd_, SelTextForUndo(),
                             activeSelectionMode_);
  else
    activeSelectionMode_ = selectionMode_;
  TBufferCoord start = BlockBegin();
  TBufferCoord end = BlockEnd();
  blockBegin_ = start;
  blockEnd_ = end;
  if (activeSelectionMode_ == smLine) start.Char = 1;
  SetSelTextPrimitive(Value);
  if (!Value.empty() && activeSelectionMode_ != smColumn)
    undoList_->AddUndoChange(TCodeUndoReason::crInsert, start, BlockEnd(), AnsiString(),
                             activeSelectionMode_);
}
