// The editor control: the selected text in the three selection modes, the
// primitive that replaces the selection, the SelText writer, leading
// whitespace and the small line helpers the commands share.

#include <algorithm>

#include "editor/control/CodeEdit.h"

namespace {

// Reads the selection as text and replaces it, working on blockBegin_, blockEnd_,
// activeSelectionMode_ and the caret. SetSelText puts the block's ends in order and passes
// ReplaceSelection the ends as drawn, together with the insertion that InsertOverSelection
// describes. ReplaceSelection deletes through DeleteSelection, moves the caret to the block's
// start and only then has the document insert at the caret. The mode must be right before any of
// this, since it decides which characters the two ends cover.
AnsiString Slice(const AnsiString& S, int From, int To) { return TCodeEditDocument::Slice(S, From, To); }

}  // namespace

AnsiString TCustomCodeEdit::LineAt(int Line) const {
  if (Line < 1 || Line > lines_->Count()) return {};
  return lines_->Strings(Line - 1);
}

int TCustomCodeEdit::LineLength(int Line) const { return lines_->StringLength(Line - 1); }

AnsiString TCustomCodeEdit::TrimTrailingSpaces(const AnsiString& S) {
  return TCodeEditDocument::TrimTrailingSpaces(S);
}

int TCustomCodeEdit::LeftSpaces(const AnsiString& Line) const { return LeftSpacesEx(Line, false); }

// Counts leading characters with codes 1 to 32, and gives 0 whenever eoAutoIndent is off. With
// WantTabs a tab adds the full tabWidth_ wherever it stands: a space and a tab give 5 for a width
// of 4.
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
  // Tabs are used only if at least one fits: 10 columns with a tab width of 4 become two tabs and
  // two blanks.
  if (WantTabs && !options_.Contains(eoTabsToSpaces) && CharCount >= tabWidth_)
    return AnsiString(static_cast<std::size_t>(CharCount / tabWidth_), '\t') +
           AnsiString(static_cast<std::size_t>(CharCount % tabWidth_), ' ');
  return AnsiString(static_cast<std::size_t>(CharCount), ' ');
}

bool TCustomCodeEdit::SelTabBlock() const {
  return blockBegin_.Line != blockEnd_.Line && activeSelectionMode_ != smColumn;
}

// The end lies one past the last selected character, so a line of 5 characters counts as fully
// selected from End.Char 6 on.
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
    case smLine: return document_->RangeText(first, last, activeSelectionMode_);
    case smColumn: {
      // The characters each line holds in the block, padded with blanks
      // where the line ends inside it.
      int from = 0, to = 0;
      document_->ColumnBlockColumns(first, last, from, to);
      bool trim = options_.Contains(eoTrimTrailingSpaces);
      for (int line = first.Line; line <= last.Line; ++line) {
        int c1 = 0, c2 = 0;
        document_->ColumnBlockLine(line, from, to, c1, c2);
        const std::string_view text = lines_->StringView(line - 1);
        // One past the last character. For "abcdef" it is 7: a block from 4 to 9 takes "def" and
        // adds 2 blanks. For "ab" it is 3, so nothing is copied and 5 blanks are added; the test
        // on c1 keeps substr from starting beyond the text, which would throw.
        const int end = static_cast<int>(text.size()) + 1;
        if (c1 < end) out.append(text.substr(static_cast<std::size_t>(c1 - 1), static_cast<std::size_t>(std::min(c2, end) - c1)));
        if (!trim && c2 > std::max(c1, end)) out.append(static_cast<std::size_t>(c2 - std::max(c1, end)), ' ');
        if (line < last.Line) out += "\r\n";
      }
      return out;
    }
  }
  return out;
}

int TCustomCodeEdit::ColumnBlockStart(int Line) const {
  int from = 0, to = 0, first = 0, last = 0;
  document_->ColumnBlockColumns(blockBegin_, blockEnd_, from, to);
  document_->ColumnBlockLine(Line, from, to, first, last);
  return first;
}

AnsiString TCustomCodeEdit::GetWordAtCursor() {
  TBufferCoord bb = blockBegin_;
  TBufferCoord be = blockEnd_;
  TBufferCoord ws = GetWordStart();
  TBufferCoord we = GetWordEnd();
  AnsiString word;
  // A start and end on different lines leave the word empty. The block is then put back as it was,
  // whatever the two lookups did to it.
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
  TCodeEditInsert insert;
  insert.Mode = PasteMode;
  insert.Text = Value;
  insert.RecordParts = AddToUndoList;
  // AddToUndoList reaches only the insertion, through RecordParts; the deletion is passed
  // crNothing in either case.
  ReplaceSelection(TCodeUndoReason::crNothing, blockBegin_, blockEnd_, insert);
}

void TCustomCodeEdit::ReplaceSelection(TCodeUndoReason DeleteReason, TBufferCoord DeleteFrom,
                                       TBufferCoord DeleteTo, TCodeEditInsert Insert) {
  auto lock = LockPaint();
  {
    auto update = LockLines();
    if (SelAvail()) {
      // The start is worked out before the deletion, because ColumnBlockStart needs the block and
      // the line's text as they still are.
      TBufferCoord bb = BlockBegin();
      // A column block may have been drawn from right to left: the text
      // that replaces it starts at its left column.
      if (activeSelectionMode_ == smColumn) bb.Char = ColumnBlockStart(bb.Line);
      // Whole lines were taken: the text goes in at the start of the line.
      if (activeSelectionMode_ == smLine) bb.Char = 1;
      DeleteSelection(DeleteReason, DeleteFrom, DeleteTo);
      InternalSetCaretXY(bb);
    }
    if (!Insert.Text.empty()) {
      // After a deletion the caret stands at the block's start; with nothing selected it is simply
      // where the user left it. Insert came by value, so filling it in here does not touch the
      // caller's copy.
      Insert.At = CaretXY();
      Insert.Trim = options_.Contains(eoTrimTrailingSpaces);
      document_->Insert(this, Insert);
    }
    if (caretY_ < 1) InternalSetCaretXY(BufferCoord(caretX_, 1));
  }
  // Without a window the buffer's change reaction does not collapse the
  // block; do it here so that the block always follows the caret.
  if (!HandleAllocated()) blockBegin_ = blockEnd_ = CaretXY();
}

void TCustomCodeEdit::DeleteSelection(TCodeUndoReason Reason, const TBufferCoord& RecordFrom,
                                      const TBufferCoord& RecordTo) {
  TBufferCoord bb = BlockBegin();
  TBufferCoord be = BlockEnd();
  // Taken before the document deletes, as are the block's ends and the column start, because the
  // steps below describe the text as it was.
  const int count = lines_->Count();
  const int columnStart = activeSelectionMode_ == smColumn ? ColumnBlockStart(blockEnd_.Line) : 0;
  document_->Delete(Reason, RecordFrom, RecordTo, activeSelectionMode_);
  switch (activeSelectionMode_) {
    case smNormal:
      if (count == 0) break;
      InternalSetCaretXY(bb);
      if (be.Line > bb.Line) DoLinesDeleted(bb.Line, be.Line - bb.Line);
      break;
    case smLine: {
      if (count == 0) break;
      const int last = std::min(be.Line, count);
      InternalSetCaretXY(BufferCoord(1, bb.Line));
      DoLinesDeleted(bb.Line, last - bb.Line + 1);
      break;
    }
    case smColumn:
      InternalSetCaretXY(BufferCoord(columnStart, blockEnd_.Line));
      break;
  }
}

TBufferCoord TCustomCodeEdit::TextInserted(const TCodeEditInsertion& Done) {
  // The caret fields are written directly and their status flags set by hand, so that the caret is
  // already at the end of the new text when DoLinesInserted runs. The setter is called afterwards
  // with that same position.
  if (Done.End.Line != caretY_) {
    caretY_ = Done.End.Line;
    statusChanges_.Include(scCaretY);
  }
  caretX_ = Done.End.Char;
  statusChanges_.Include(scCaretX);
  if (Done.Added > 0) DoLinesInserted(Done.AddedAt, Done.Added);
  InternalSetCaretXY(CaretXY());
  return CaretXY();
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
  const bool replacing = SelAvail();
  if (!replacing) activeSelectionMode_ = selectionMode_;
  // The deletion is recorded as the block was drawn; it then runs from its
  // beginning to its end.
  const TBufferCoord from = blockBegin_, to = blockEnd_;
  // Both ends are read before either field is overwritten, since changing one first could change
  // what the other call returns.
  const TBufferCoord start = BlockBegin();
  const TBufferCoord end = BlockEnd();
  blockBegin_ = start;
  blockEnd_ = end;
  ReplaceSelection(replacing ? TCodeUndoReason::crDelete : TCodeUndoReason::crNothing, from, to,
                   InsertOverSelection(TCodeUndoReason::crInsert, Value));
}

TCodeEditInsert TCustomCodeEdit::InsertOverSelection(TCodeUndoReason Reason, const AnsiString& Text) const {
  TCodeEditInsert insert;
  insert.Reason = Reason;
  // Must be built while the block still stands, before the deletion. In line mode the recorded
  // place moves to character 1, matching where ReplaceSelection puts the caret.
  insert.RecordAt = BlockBegin();
  if (activeSelectionMode_ == smLine) insert.RecordAt.Char = 1;
  insert.RecordMode = activeSelectionMode_;
  insert.Mode = activeSelectionMode_;
  insert.Text = Text;
  return insert;
}
