// The editor control: undo and redo. Undo reverses the records of the undo
// list group by group and pushes what it reversed onto the redo list; redo
// reapplies them and pushes them back. A group is a bracketed run, a run of
// records with one change number, or, with grouped undo, a run of records of
// one reason.

#include <algorithm>
#include <memory>

#include "editor/control/CodeEdit.h"

using R = TCodeUndoReason;

namespace {

bool IsEndBracket(R r) {
  return r == R::crGroup1End || r == R::crPasteEnd || r == R::crGroup2End || r == R::crGroup3End;
}

bool IsBeginBracket(R r) {
  return r == R::crGroup1Begin || r == R::crPasteBegin || r == R::crGroup2Begin ||
         r == R::crGroup3Begin;
}

// The partner of a bracket reason.
R Partner(R r) {
  switch (r) {
    case R::crGroup1Begin: return R::crGroup1End;
    case R::crGroup1End: return R::crGroup1Begin;
    case R::crPasteBegin: return R::crPasteEnd;
    case R::crPasteEnd: return R::crPasteBegin;
    case R::crGroup2Begin: return R::crGroup2End;
    case R::crGroup2End: return R::crGroup2Begin;
    case R::crGroup3Begin: return R::crGroup3End;
    case R::crGroup3End: return R::crGroup3Begin;
    default: return r;
  }
}

bool Before(const TBufferCoord& a, const TBufferCoord& b) {
  return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

// Where Text ends when it is inserted at P in normal mode.
TBufferCoord EndOfText(TBufferCoord P, const AnsiString& Text) {
  std::size_t i = 0, last = 0;
  while (i < Text.size()) {
    char c = Text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n') ++i;
      ++P.Line;
      P.Char = 1;
      last = i + 1;
    }
    ++i;
  }
  P.Char += static_cast<int>(Text.size() - last);
  return P;
}

// Splits at CR LF.
std::vector<AnsiString> SplitCrLf(const AnsiString& Text) {
  std::vector<AnsiString> pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t p = Text.find("\r\n", start);
    if (p == AnsiString::npos) {
      pieces.push_back(Text.substr(start));
      return pieces;
    }
    pieces.push_back(Text.substr(start, p - start));
    start = p + 2;
  }
}

// Pushes a group break carrying Number onto a list (never two in a row).
void PushGroupBreak(TCodeEditUndoList* List, int Number) {
  if (List->LastChangeReason() == R::crGroupBreak) return;
  auto item = std::make_unique<TCodeEditUndoItem>();
  item->SetReason(R::crGroupBreak);
  item->SetChangeNumber(Number);
  List->PushItem(std::move(item));
}

// Restores a list's block number on every path.
class BlockNumberScope {
public:
  BlockNumberScope(TCodeEditUndoList* list, int number) : list_(list), old_(list->BlockNumber()) {
    list_->SetBlockNumber(number);
  }
  ~BlockNumberScope() { list_->SetBlockNumber(old_); }
  BlockNumberScope(const BlockNumberScope&) = delete;
  BlockNumberScope& operator=(const BlockNumberScope&) = delete;

private:
  TCodeEditUndoList* list_;
  int old_;
};

}  // namespace

// Whether the loop of undo or redo goes on to the record T after having
// reversed a record of reason Last and number LastNumber in a group started
// by reason First with number N. A bracketed group runs to the partner of
// its first bracket; a block (one number) is never split.
static bool GroupGoesOn(const TCodeEditUndoItem* T, R First, bool Bracketed, R Last,
                        int LastNumber, int N, bool GroupUndo) {
  if (!T) return false;
  if (Bracketed) return T->Reason() != Partner(First);
  if (T->ChangeNumber() == N || T->ChangeNumber() == LastNumber) return true;
  return GroupUndo && T->Reason() == Last && Last != R::crIndent && Last != R::crUnindent;
}

AnsiString TCustomCodeEdit::SelTextForUndo() const {
  if (activeSelectionMode_ != smColumn || !SelAvail()) return SelText();
  // The characters the deletion of a column block takes from each line.
  TBufferCoord bb = BlockBegin(), be = BlockEnd();
  int c1 = std::min(bb.Char, be.Char), c2 = std::max(bb.Char, be.Char);
  AnsiString out;
  for (int l = bb.Line; l <= be.Line; ++l) {
    AnsiString line = LineAt(l);
    int from = c1, to = c2;
    FixDoubleByteRange(line, from, to);
    if (l > bb.Line) out += "\r\n";
    if (from <= static_cast<int>(line.size()))
      out += line.substr(static_cast<std::size_t>(from - 1),
                         static_cast<std::size_t>(std::max(0, to - from)));
  }
  return out;
}

void TCustomCodeEdit::Undo() {
  if (ReadOnly()) return;
  ReplayGroup(false);
}

void TCustomCodeEdit::Redo() {
  if (ReadOnly()) return;
  ReplayGroup(true);
}

// Undo and redo walk one group from one list to the other alike: the mirror
// of each other, but for the break redo puts back after its group.
void TCustomCodeEdit::ReplayGroup(bool Redoing) {
  TCodeEditUndoList* from = Redoing ? redoList_ : undoList_;
  TCodeEditUndoList* to = Redoing ? undoList_ : redoList_;
  void (TCustomCodeEdit::*step)() = Redoing ? &TCustomCodeEdit::RedoItem : &TCustomCodeEdit::UndoItem;
  // Undo meets a bracketed group at its end record, redo at its beginning.
  bool (*opensGroup)(R) = Redoing ? IsBeginBracket : IsEndBracket;

  // A break on top ends the previous step: it goes over to the other list,
  // so that the two steps stay apart there too.
  if (TCodeEditUndoItem* top = from->PeekItem(); top && top->Reason() == R::crGroupBreak) {
    int n = top->ChangeNumber();
    from->PopItem();
    BlockNumberScope scope(to, n);
    PushGroupBreak(to, n);
  }
  TCodeEditUndoItem* top = from->PeekItem();
  if (!top) return;
  const R first = top->Reason();
  const int n = top->ChangeNumber();
  const bool groupUndo = options_.Contains(eoGroupUndo);
  BlockNumberScope scope(to, n);
  auto lock = LockPaint();
  for (;;) {
    R last = from->PeekItem()->Reason();
    int lastNumber = from->PeekItem()->ChangeNumber();
    (this->*step)();
    TCodeEditUndoItem* t = from->PeekItem();
    if (!GroupGoesOn(t, first, opensGroup(first), last, lastNumber, n, groupUndo)) break;
  }
  if (opensGroup(first)) {
    TCodeEditUndoItem* t = from->PeekItem();
    if (t && t->Reason() == Partner(first)) {
      (this->*step)();
      UpdateModified();
    }
  }
  // A break that followed a redone group goes back at once: the state it
  // marks (a save, for one) is the state reached now.
  if (Redoing) {
    if (TCodeEditUndoItem* t = from->PeekItem(); t && t->Reason() == R::crGroupBreak) {
      int b = t->ChangeNumber();
      from->PopItem();
      BlockNumberScope breakScope(to, b);
      PushGroupBreak(to, b);
      UpdateModified();
    }
  }
}

namespace {

// The frame of one reversed or reapplied record: the record's mode becomes
// the active one, painting waits, the caret may stand past line ends, and
// the redo flag of the undo list is set while redoing.
class ItemFrame {
public:
  ItemFrame(TCodeEditorOptions& opts, TCodeEditUndoList* undo, bool redo)
      : opts_(opts), pastEol_(opts.Contains(eoScrollPastEol)),
        trim_(opts.Contains(eoTrimTrailingSpaces)), undo_(undo), redo_(redo) {
    opts_.Include(eoScrollPastEol);
    // Undo gives back the bytes that were taken, trailing blanks included.
    if (!redo_) opts_.Exclude(eoTrimTrailingSpaces);
    if (redo_) undo_->SetInsideRedo(true);
  }
  ~ItemFrame() {
    if (!pastEol_) opts_.Exclude(eoScrollPastEol);
    if (trim_) opts_.Include(eoTrimTrailingSpaces);
    if (redo_) undo_->SetInsideRedo(false);
  }
  ItemFrame(const ItemFrame&) = delete;
  ItemFrame& operator=(const ItemFrame&) = delete;

private:
  TCodeEditorOptions& opts_;
  bool pastEol_;
  bool trim_;
  TCodeEditUndoList* undo_;
  bool redo_;
};

}  // namespace

void TCustomCodeEdit::UndoItem() {
  std::unique_ptr<TCodeEditUndoItem> item = undoList_->PopItem();
  if (!item) return;
  const TCodeSelectionMode mode = item->SelMode();
  SetActiveSelectionMode(mode);
  auto lock = LockPaint();
  ItemFrame frame(options_, undoList_, false);
  const R reason = item->Reason();
  const TBufferCoord start = item->StartPos();
  const TBufferCoord end = item->EndPos();
  switch (reason) {
    case R::crInsert:
    case R::crPaste:
    case R::crDragDropInsert: {
      // Text inserted in line mode starts at character 1 and ends at the
      // record's end, as text inserted in normal mode there would.
      const TCodeSelectionMode textMode = mode == smLine ? smNormal : mode;
      SetBlockPair(start, start, end, textMode);
      AnsiString removed = SelTextForUndo();
      SetSelTextPrimitiveEx(textMode, item->Text(), false);
      redoList_->AddUndoChange(reason, start, end, removed, mode);
      if (!item->Text().empty() && mode == smNormal) {
        // The insert had overwritten text. Redoing takes that text away
        // again before inserting: a deletion record on top does it.
        redoList_->AddUndoChange(R::crQuietDelete, start, EndOfText(start, item->Text()),
                                 AnsiString(), mode);
      }
      SetBlockPair(start, start, start, mode);
      break;
    }
    case R::crDeleteAfterCaret:
    case R::crDelete:
    case R::crQuietDelete:
    case R::crQuietDeleteAfterCaret:
    case R::crDeleteBlock: {
      TBufferCoord at = Before(start, end) ? start : end;
      if (mode == smColumn)
        at = BufferCoord(std::min(start.Char, end.Char), std::min(start.Line, end.Line));
      bool afterCaret = reason == R::crDeleteAfterCaret || reason == R::crQuietDeleteAfterCaret;
      if (afterCaret && at.Line > lines_->Count()) {
        InternalSetCaretXY(BufferCoord(1, lines_->Count()));
        lines_->Add(AnsiString());
      }
      SetBlockPair(at, at, at, mode);
      if (mode == smColumn) {
        // Each piece goes back where it was taken from; a line that held
        // nothing there gets nothing (no padding).
        std::vector<AnsiString> pieces = SplitCrLf(item->Text());
        {
          auto update = LockLines();
          for (std::size_t i = 0; i < pieces.size(); ++i) {
            int l = at.Line + static_cast<int>(i);
            if (pieces[i].empty() || l > lines_->Count()) continue;
            AnsiString line = LineAt(l);
            if (static_cast<int>(line.size()) < at.Char - 1)
              line.append(static_cast<std::size_t>(at.Char - 1) - line.size(), ' ');
            line.insert(static_cast<std::size_t>(at.Char - 1), pieces[i]);
            ProperSetLine(l - 1, line);
          }
        }
      } else {
        SetSelTextPrimitiveEx(mode, item->Text(), false);
      }
      redoList_->AddUndoChange(reason, start, end, AnsiString(), mode);
      TBufferCoord caret = afterCaret ? start : end;
      if (reason == R::crQuietDelete || reason == R::crQuietDeleteAfterCaret)
        SetBlockPair(caret, caret, caret, mode);
      else
        SetBlockPair(caret, start, end, mode);
      if (reason == R::crDeleteBlock) {
        InternalSetCaretXY(BufferCoord(1, 1));
        blockEnd_ = BufferCoord(1, 1);
        InvalidateSelection();
      }
      EnsureCursorPosVisible();
      break;
    }
    case R::crLineBreak: {
      // The line the break made is taken out and its text joined back.
      // It goes with the redo record, so that redoing restores the two
      // lines exactly as they were.
      TBufferCoord caret = start;
      InternalSetCaretXY(caret);
      int y = std::clamp(caret.Line, 1, std::max(1, lines_->Count()));
      AnsiString madeLine = end.Line + 1 <= lines_->Count() ? LineAt(end.Line + 1) : AnsiString();
      {
        auto update = LockLines();
        if (lines_->Count() == 0) lines_->Add(AnsiString());
        // The carried text holds the blanks trimming took from the left
        // part, if any: no spaces are made up.
        ProperSetLine(y - 1, LineAt(y) + item->Text());
        if (end.Line + 1 <= lines_->Count()) lines_->Delete(end.Line);
      }
      DoLinesDeleted(caret.Line + 1, 1);
      redoList_->AddUndoChange(R::crLineBreak, start, end, madeLine, mode);
      SetBlockPair(caret, caret, caret, mode);
      break;
    }
    case R::crIndent:
      redoList_->AddUndoChange(reason, start, end, item->Text(), mode);
      SetBlockPair(end, start, end, mode);
      break;
    case R::crUnindent: {
      std::vector<AnsiString> pieces = SplitCrLf(item->Text());
      int x = mode == smColumn ? std::min(start.Char, end.Char) : 1;
      {
        auto update = LockLines();
        int l = start.Line;
        for (const AnsiString& p : pieces) {
          if (l > end.Line || l > lines_->Count()) break;
          if (!p.empty()) {
            AnsiString line = LineAt(l);
            if (static_cast<int>(line.size()) < x - 1)
              line.append(static_cast<std::size_t>(x - 1) - line.size(), ' ');
            line.insert(static_cast<std::size_t>(x - 1), p);
            ProperSetLine(l - 1, line);
          }
          ++l;
        }
      }
      redoList_->AddUndoChange(reason, start, end, item->Text(), mode);
      SetBlockPair(start, start, end, mode);
      break;
    }
    case R::crCaret:
      redoList_->AddUndoChange(R::crCaret, CaretXY(), CaretXY(), AnsiString(), mode);
      InternalSetCaretXY(start);
      break;
    case R::crSelection:
      redoList_->AddUndoChange(R::crSelection, blockBegin_, blockEnd_, AnsiString(), mode);
      SetBlockPair(CaretXY(), start, end, mode);
      break;
    case R::crPadSpaces: {
      SetBlockPair(start, start, end, smNormal);
      AnsiString removed = SelTextForUndo();
      SetSelTextPrimitiveEx(smNormal, item->Text(), false);
      redoList_->AddUndoChange(reason, start, end, removed, mode);
      SetBlockPair(start, start, start, mode);
      break;
    }
    default:
      // Brackets and breaks are used up.
      break;
  }
}

void TCustomCodeEdit::RedoItem() {
  std::unique_ptr<TCodeEditUndoItem> item = redoList_->PopItem();
  if (!item) return;
  const TCodeSelectionMode mode = item->SelMode();
  SetActiveSelectionMode(mode);
  auto lock = LockPaint();
  ItemFrame frame(options_, undoList_, true);
  const R reason = item->Reason();
  const TBufferCoord start = item->StartPos();
  const TBufferCoord end = item->EndPos();
  switch (reason) {
    case R::crInsert:
    case R::crPaste:
    case R::crDragDropInsert:
    case R::crPadSpaces: {
      // Padding is inserted where it was made, at its start; it stands
      // at a line end only until what it carried is put back.
      {
        bool trim = options_.Contains(eoTrimTrailingSpaces);
        if (reason == R::crPadSpaces) options_.Exclude(eoTrimTrailingSpaces);
        ScopeGuard retrim([&] {
          if (trim) options_.Include(eoTrimTrailingSpaces);
        });
        SetBlockPair(start, start, start, mode);
        SetSelTextPrimitiveEx(reason == R::crPadSpaces || mode == smLine ? smNormal : mode,
                              item->Text(), false);
      }
      undoList_->AddUndoChange(reason, start, end, AnsiString(), mode);
      if (reason == R::crDragDropInsert)
        SetBlockPair(start, start, end, mode);
      else if (reason == R::crPadSpaces)
        SetBlockPair(start, start, start, mode);
      else
        SetBlockPair(end, end, end, mode);
      break;
    }
    case R::crDeleteAfterCaret:
    case R::crQuietDeleteAfterCaret:
    case R::crDelete:
    case R::crQuietDelete: {
      SetBlockPair(end, start, end, mode);
      AnsiString removed = SelTextForUndo();
      undoList_->AddUndoChange(reason, start, end, removed, mode);
      SetSelTextPrimitiveEx(mode, item->Text(), false);
      // The caret stands where the deleted range began, whichever end
      // the record names first.
      TBufferCoord caret = Before(start, end) ? start : end;
      if (mode == smColumn)
        caret = BufferCoord(std::min(start.Char, end.Char), std::min(start.Line, end.Line));
      // Whole lines went: the caret stands at the start of the line, as
      // after the deletion itself.
      if (mode == smLine) caret.Char = 1;
      SetBlockPair(caret, caret, caret, mode);
      break;
    }
    case R::crLineBreak: {
      // Reapplied here, not as a command: no hooks or host events run
      // during a redo. The line the break made comes with the record.
      int y = std::clamp(start.Line, 1, std::max(1, lines_->Count()));
      if (lines_->Count() == 0) lines_->Add(AnsiString());
      AnsiString line = LineAt(y);
      std::size_t at = std::min(line.size(), static_cast<std::size_t>(std::max(0, start.Char - 1)));
      AnsiString right = line.substr(at);
      const AnsiString& made = item->Text();
      AnsiString left = line.substr(0, at);
      {
        auto update = LockLines();
        ProperSetLine(y - 1, left);
        lines_->Insert(y, made);
      }
      DoLinesInserted(y + 1, 1);
      // As the command records it: blanks trimmed from the left part
      // travel with the carried text.
      AnsiString carried =
          left.substr(std::min(left.size(), static_cast<std::size_t>(LineLength(y)))) + right;
      undoList_->AddUndoChange(R::crLineBreak, start, end, carried, smNormal);
      int indent = std::max(0, static_cast<int>(made.size()) - static_cast<int>(right.size()));
      TBufferCoord caret(indent + 1, y + 1);
      SetBlockPair(caret, caret, caret, mode);
      EnsureCursorPosVisible();
      break;
    }
    case R::crIndent:
      undoList_->AddUndoChange(reason, start, end, item->Text(), mode);
      SetBlockPair(end, start, end, mode);
      break;
    case R::crUnindent: {
      std::vector<AnsiString> pieces = SplitCrLf(item->Text());
      int x = mode == smColumn ? std::min(start.Char, end.Char) : 1;
      {
        auto update = LockLines();
        int l = start.Line;
        for (const AnsiString& p : pieces) {
          if (l > lines_->Count()) break;
          if (!p.empty()) {
            AnsiString line = LineAt(l);
            if (static_cast<int>(line.size()) >= x - 1)
              line.erase(static_cast<std::size_t>(x - 1), p.size());
            ProperSetLine(l - 1, line);
          }
          ++l;
        }
      }
      undoList_->AddUndoChange(reason, start, end, item->Text(), mode);
      if (mode == smColumn) {
        SetBlockPair(CaretXY(), start, end, mode);
      } else {
        // The block's ends move left by what was taken from their lines.
        int firstLen = pieces.empty() ? 0 : static_cast<int>(pieces.front().size());
        int lastLen = pieces.empty() ? 0 : static_cast<int>(pieces.back().size());
        TBufferCoord b(std::max(1, start.Char - firstLen), start.Line);
        TBufferCoord e(std::max(1, end.Char - lastLen), end.Line);
        SetBlockPair(b, b, e, mode);
      }
      break;
    }
    case R::crCaret:
      undoList_->AddUndoChange(R::crCaret, CaretXY(), CaretXY(), AnsiString(), mode);
      InternalSetCaretXY(start);
      break;
    case R::crSelection:
      undoList_->AddUndoChange(R::crSelection, blockBegin_, blockEnd_, AnsiString(), mode);
      SetBlockPair(CaretXY(), start, end, mode);
      break;
    default:
      break;
  }
}
