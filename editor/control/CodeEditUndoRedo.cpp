// The editor control: undo and redo. The document replays the changes of
// the lines exactly; the control keeps its caret and selection with each
// step and gets them back, and keeps painting and the options that move the
// caret out of the way while it happens.

#include <algorithm>

#include "editor/control/CodeEdit.h"

void TCustomCodeEdit::Undo() {
  if (ReadOnly()) return;
  ReplayStep(false);
}

void TCustomCodeEdit::Redo() {
  if (ReadOnly()) return;
  ReplayStep(true);
}

void TCustomCodeEdit::ReplayStep(bool Redoing) {
  auto lock = LockPaint();
  // The caret may go back past a line end, and going there trims nothing:
  // the text is the document's to put back.
  const bool pastEol = options_.Contains(eoScrollPastEol);
  const bool trim = options_.Contains(eoTrimTrailingSpaces);
  options_.Include(eoScrollPastEol);
  options_.Exclude(eoTrimTrailingSpaces);
  ScopeGuard restore([&] {
    if (!pastEol) options_.Exclude(eoScrollPastEol);
    if (trim) options_.Include(eoTrimTrailingSpaces);
  });
  if (Redoing)
    document_->Redo(this, options_.Contains(eoGroupUndo));
  else
    document_->Undo(this, options_.Contains(eoGroupUndo));
  UpdateModified();
}

TCodeEditViewState TCustomCodeEdit::ViewState() const {
  TCodeEditViewState s;
  s.Caret = CaretXY();
  s.BlockBegin = blockBegin_;
  s.BlockEnd = blockEnd_;
  s.Mode = activeSelectionMode_;
  s.Known = true;
  return s;
}

void TCustomCodeEdit::RestoreViewState(const TCodeEditViewState& State) {
  SetBlockPair(State.Caret, State.BlockBegin, State.BlockEnd, State.Mode);
  EnsureCursorPosVisible();
}

void TCustomCodeEdit::LinesReplayed(int Index, int Removed, int Inserted) {
  if (Inserted > Removed)
    DoLinesInserted(Index + Removed + 1, Inserted - Removed);
  else if (Removed > Inserted)
    DoLinesDeleted(Index + Inserted + 1, Removed - Inserted);
}
