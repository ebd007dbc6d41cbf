#include "editor/CodeEditDocument.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace {

using R = TCodeUndoReason;

bool IsEndBracket(R r) {
  return r == R::crGroup1End || r == R::crPasteEnd || r == R::crGroup2End || r == R::crGroup3End;
}

bool IsBeginBracket(R r) {
  return r == R::crGroup1Begin || r == R::crPasteBegin || r == R::crGroup2Begin || r == R::crGroup3Begin;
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

// Pushes a group break carrying Number onto a list (never two in a row).
void PushGroupBreak(TCodeEditUndoList* List, int Number) {
  if (List->LastChangeReason() == R::crGroupBreak) return;
  auto item = std::make_unique<TCodeEditUndoItem>();
  item->SetReason(R::crGroupBreak);
  item->SetChangeNumber(Number);
  List->PushItem(std::move(item));
}

// Whether undo or redo goes on to the record T after having replayed a
// record of reason Last and number LastNumber in a group started by reason
// First with number N. A bracketed group runs to the partner of its first
// bracket; a block (one number) is never split.
bool GroupGoesOn(const TCodeEditUndoItem* T, R First, bool Bracketed, R Last, int LastNumber, int N,
                 bool GroupUndo) {
  if (!T) return false;
  if (Bracketed) return T->Reason() != Partner(First);
  if (T->ChangeNumber() == N || T->ChangeNumber() == LastNumber) return true;
  return GroupUndo && T->Reason() == Last && Last != R::crIndent && Last != R::crUnindent;
}

}  // namespace

TCodeEditDocument::TCodeEditDocument()
    : lines_(std::make_unique<TCodeEditStringList>()),
      undoList_(std::make_unique<TCodeEditUndoList>()),
      redoList_(std::make_unique<TCodeEditUndoList>()) {
  lines_->OnChanging = [this](TObject* s) { Tell([s](auto* w) { w->DocumentChanging(s); }); };
  lines_->OnChange = [this](TObject* s) { Tell([s](auto* w) { w->DocumentChanged(s); }); };
  lines_->OnCleared = [this](TObject* s) { Tell([s](auto* w) { w->DocumentCleared(s); }); };
  lines_->OnLinesDeleted = [this](TObject* s, int i, int c) {
    Tell([=](auto* w) { w->DocumentLinesDeleted(s, i, c); });
  };
  lines_->OnLinesInserted = [this](TObject* s, int i, int c) {
    Tell([=](auto* w) { w->DocumentLinesInserted(s, i, c); });
  };
  lines_->OnLinePut = [this](TObject* s, int i, int c) {
    Tell([=](auto* w) { w->DocumentLinesPut(s, i, c); });
  };
  undoList_->OnAddedUndo = [this](TObject* s) {
    if (groupDepth_ > 0 && !replaying_) TakePending();
    Tell([s](auto* w) { w->DocumentUndoAdded(s); });
  };
  redoList_->OnAddedUndo = [this](TObject* s) { Tell([s](auto* w) { w->DocumentUndoAdded(s); }); };
  lines_->SetRecorder(this);
}

TCodeEditDocument::~TCodeEditDocument() {
  // The lines and lists go without telling anyone.
  watchers_.clear();
  lines_->SetRecorder(nullptr);
  lines_->OnChanging = nullptr;
  lines_->OnChange = nullptr;
  lines_->OnCleared = nullptr;
  lines_->OnLinesDeleted = nullptr;
  lines_->OnLinesInserted = nullptr;
  lines_->OnLinePut = nullptr;
  undoList_->OnAddedUndo = nullptr;
  redoList_->OnAddedUndo = nullptr;
}

void TCodeEditDocument::AddWatcher(TCodeEditDocumentWatcher* Watcher) {
  if (Watcher && std::find(watchers_.begin(), watchers_.end(), Watcher) == watchers_.end())
    watchers_.push_back(Watcher);
}

void TCodeEditDocument::RemoveWatcher(TCodeEditDocumentWatcher* Watcher) { std::erase(watchers_, Watcher); }

template <typename F>
void TCodeEditDocument::Tell(F Call) {
  // The usual case, one view, without a copy of the list.
  if (watchers_.size() == 1) {
    Call(watchers_.front());
    return;
  }
  // A view may leave (or another join) while it is told.
  const std::vector<TCodeEditDocumentWatcher*> now = watchers_;
  for (TCodeEditDocumentWatcher* w : now)
    if (std::find(watchers_.begin(), watchers_.end(), w) != watchers_.end()) Call(w);
}

// ---------------------------------------------------------------------------
// Recording

void TCodeEditDocument::BeginGroup(TCodeEditDocumentView* View) {
  undoList_->BeginBlock();
  if (groupDepth_++ > 0) return;
  groupView_ = View;
  groupBefore_ = View ? View->ViewState() : TCodeEditViewState{};
  groupNumber_ = undoList_->BlockNumber();
  pending_.clear();
}

void TCodeEditDocument::EndGroup() noexcept {
  if (groupDepth_ == 0) return;
  if (--groupDepth_ > 0) {
    undoList_->EndBlock();
    return;
  }
  try {
    if (!pending_.empty() && undoList_->LockCount() == 0) {
      TakePending();
      if (!pending_.empty()) {
        // The lines changed and nothing was recorded for it: a record of
        // its own keeps the change, so that undo still gives the text back.
        const TBufferCoord at(1, pending_.front().Index + 1);
        undoList_->AddUndoChange(R::crInsert, at, at, AnsiString(), TCodeSelectionMode::smNormal);
        TakePending();
      }
    }
    const TCodeEditViewState after = groupView_ ? groupView_->ViewState() : TCodeEditViewState{};
    for (int d = 0;; ++d) {
      TCodeEditUndoItem* item = undoList_->ItemBelowTop(d);
      if (!item || item->ChangeNumber() != groupNumber_) break;
      if (!item->ViewBefore().Known) item->SetViewBefore(groupBefore_);
      item->SetViewAfter(after);
    }
  } catch (...) {
    // Out of memory: the step keeps what it has.
  }
  pending_.clear();
  groupView_ = nullptr;
  undoList_->EndBlock();
}

bool TCodeEditDocument::Recording() const {
  return groupDepth_ > 0 && !replaying_ && undoList_->LockCount() == 0;
}

void TCodeEditDocument::LinesReplacing(int Index, int Count) {
  replacingTold_ = Recording();
  if (!replacingTold_) return;
  replacingIndex_ = Index;
  replacing_ = CopyLines(Index, Count);
}

void TCodeEditDocument::LinesReplaced(int Index, int Count) {
  if (!replacingTold_ || !Recording() || Index != replacingIndex_) return;
  replacingTold_ = false;
  TCodeEditLineEdit edit;
  edit.Index = Index;
  edit.Removed = std::move(replacing_);
  edit.Inserted = CopyLines(Index, Count);
  replacing_.clear();
  Keep(std::move(edit));
}

std::vector<AnsiString> TCodeEditDocument::CopyLines(int Index, int Count) const {
  std::vector<AnsiString> out;
  out.reserve(static_cast<std::size_t>(std::max(0, Count)));
  for (int i = Index; i < Index + Count; ++i) out.push_back(lines_->Strings(i));
  return out;
}

namespace {

// Whether a record is used up when replayed: it cannot hold edits.
bool UsedUp(R r) { return IsBeginBracket(r) || IsEndBracket(r) || r == R::crGroupBreak; }

// The newest record of the group numbered Number that can hold edits; null
// when the group has none on top of the list.
TCodeEditUndoItem* GroupRecord(TCodeEditUndoList* List, int Number) {
  for (int d = 0;; ++d) {
    TCodeEditUndoItem* item = List->ItemBelowTop(d);
    if (!item || item->ChangeNumber() != Number) return nullptr;
    if (!UsedUp(item->Reason())) return item;
  }
}

void Append(std::vector<TCodeEditLineEdit>& To, TCodeEditLineEdit&& Edit) {
  // A line written again and again (typing, a column edit) keeps one edit.
  if (!To.empty()) {
    TCodeEditLineEdit& last = To.back();
    if (last.Index == Edit.Index && last.Inserted.size() == 1 && Edit.Removed.size() == 1 &&
        Edit.Inserted.size() == 1) {
      last.Inserted.front() = std::move(Edit.Inserted.front());
      return;
    }
  }
  To.push_back(std::move(Edit));
}

}  // namespace

void TCodeEditDocument::Keep(TCodeEditLineEdit&& Edit) {
  TCodeEditUndoItem* record = pending_.empty() ? GroupRecord(undoList_.get(), groupNumber_) : nullptr;
  Append(record ? record->Edits() : pending_, std::move(Edit));
}

void TCodeEditDocument::TakePending() {
  TCodeEditUndoItem* record = GroupRecord(undoList_.get(), groupNumber_);
  if (!record) return;
  if (!record->ViewBefore().Known) record->SetViewBefore(groupBefore_);
  if (pending_.empty()) return;
  for (TCodeEditLineEdit& e : pending_) Append(record->Edits(), std::move(e));
  pending_.clear();
}

// ---------------------------------------------------------------------------
// Undo and redo

void TCodeEditDocument::ReplaceLines(int Index, int Count, const std::vector<AnsiString>& With) {
  // A text changed behind the lists' back is changed where it still fits.
  const int lineCount = lines_->Count();
  Index = std::clamp(Index, 0, lineCount);
  Count = std::clamp(Count, 0, lineCount - Index);
  const int n = static_cast<int>(With.size());
  const int common = std::min(Count, n);
  for (int i = 0; i < common; ++i) lines_->SetStrings(Index + i, With[static_cast<std::size_t>(i)]);
  if (Count > n) lines_->DeleteLines(Index + n, Count - n);
  for (int i = Count; i < n; ++i) lines_->Insert(Index + i, With[static_cast<std::size_t>(i)]);
}

AnsiString TCodeEditDocument::RangeText(TBufferCoord Start, TBufferCoord End, TCodeSelectionMode Mode) const {
  if (End.Line < Start.Line || (End.Line == Start.Line && End.Char < Start.Char)) std::swap(Start, End);
  auto slice = [this](int Line, int From, int To) {
    if (Line < 1 || Line > lines_->Count()) return AnsiString();
    const AnsiString& s = lines_->Strings(Line - 1);
    const int len = static_cast<int>(s.size());
    From = std::max(From, 1);
    To = std::min(To, len + 1);
    if (To <= From) return AnsiString();
    return s.substr(static_cast<std::size_t>(From - 1), static_cast<std::size_t>(To - From));
  };
  AnsiString out;
  if (Mode == TCodeSelectionMode::smColumn) {
    // The same characters of every line, left to right.
    const int c1 = std::min(Start.Char, End.Char), c2 = std::max(Start.Char, End.Char);
    for (int l = Start.Line; l <= End.Line; ++l) {
      if (l > Start.Line) out += "\r\n";
      out += slice(l, c1, c2);
    }
    return out;
  }
  // A record of whole lines runs from character 1 of its first line to
  // where the last one ended: read like a run of text.
  if (Start.Line == End.Line) return slice(Start.Line, Start.Char, End.Char);
  out = slice(Start.Line, Start.Char, INT_MAX);
  for (int l = Start.Line + 1; l < End.Line; ++l) {
    out += "\r\n";
    out += slice(l, 1, INT_MAX);
  }
  out += "\r\n";
  out += slice(End.Line, 1, End.Char);
  return out;
}

namespace {

// Whether undoing a record of this reason takes its range out of the text,
// and whether it puts text back in (the others leave their text as it is).
bool UndoTakesRange(R r) {
  return r == R::crInsert || r == R::crPaste || r == R::crDragDropInsert || r == R::crPadSpaces;
}
bool UndoPutsBack(R r) {
  return r == R::crDeleteAfterCaret || r == R::crDelete || r == R::crQuietDelete ||
         r == R::crQuietDeleteAfterCaret || r == R::crDeleteBlock || r == R::crLineBreak;
}

}  // namespace

void TCodeEditDocument::ReplayItem(TCodeEditUndoList* From, TCodeEditUndoList* To, bool Redoing,
                                   TCodeEditDocumentView* View) {
  std::unique_ptr<TCodeEditUndoItem> item = From->PopItem();
  if (!item) return;
  // Brackets and breaks are used up.
  if (UsedUp(item->Reason())) return;
  // The first undo tells what the record holds on the redo list: an undone
  // insert the text it takes out, an undone deletion nothing. Redo turns
  // it back into the record it was.
  if (!Redoing && !item->HasInverseText()) {
    if (UndoTakesRange(item->Reason()))
      item->SetInverseText(RangeText(item->StartPos(), item->EndPos(), item->SelMode()));
    else if (UndoPutsBack(item->Reason()))
      item->SetInverseText(AnsiString());
  }
  const auto& edits = item->Edits();
  for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
    ReplaceLines(e->Index, static_cast<int>(e->Inserted.size()), e->Removed);
    if (View) View->LinesReplayed(e->Index, static_cast<int>(e->Inserted.size()), static_cast<int>(e->Removed.size()));
  }
  item->Reverse();
  const TCodeEditViewState back = item->ViewAfter();
  {
    // Redo's records do not empty the redo list they come from.
    if (Redoing) To->SetInsideRedo(true);
    ScopeGuard inside([&] {
      if (Redoing) To->SetInsideRedo(false);
    });
    To->PushItem(std::move(item));
  }
  if (View && back.Known) View->RestoreViewState(back);
}

void TCodeEditDocument::Replay(bool Redoing, TCodeEditDocumentView* View, bool GroupUndo) {
  TCodeEditUndoList* from = Redoing ? redoList_.get() : undoList_.get();
  TCodeEditUndoList* to = Redoing ? undoList_.get() : redoList_.get();
  // Undo meets a bracketed group at its end record, redo at its beginning.
  bool (*opensGroup)(R) = Redoing ? IsBeginBracket : IsEndBracket;
  const bool wasReplaying = std::exchange(replaying_, true);
  ScopeGuard done([&] { replaying_ = wasReplaying; });

  // A break on top ends the previous step: it goes over to the other list,
  // so that the two steps stay apart there too.
  if (TCodeEditUndoItem* top = from->PeekItem(); top && top->Reason() == R::crGroupBreak) {
    const int n = top->ChangeNumber();
    from->PopItem();
    PushGroupBreak(to, n);
  }
  TCodeEditUndoItem* top = from->PeekItem();
  if (!top) return;
  const R first = top->Reason();
  const int n = top->ChangeNumber();
  // Every record of the step goes over with the step's number, so that it
  // is one step on the other list too.
  auto step = [&] {
    if (TCodeEditUndoItem* t = from->PeekItem()) t->SetChangeNumber(n);
    ReplayItem(from, to, Redoing, View);
  };
  for (;;) {
    const R last = from->PeekItem()->Reason();
    const int lastNumber = from->PeekItem()->ChangeNumber();
    step();
    if (!GroupGoesOn(from->PeekItem(), first, opensGroup(first), last, lastNumber, n, GroupUndo)) break;
  }
  if (opensGroup(first)) {
    TCodeEditUndoItem* t = from->PeekItem();
    if (t && t->Reason() == Partner(first)) step();
  }
  // A break that followed a redone group goes back at once: the state it
  // marks (a save, for one) is the state reached now.
  if (Redoing) {
    if (TCodeEditUndoItem* t = from->PeekItem(); t && t->Reason() == R::crGroupBreak) {
      const int b = t->ChangeNumber();
      from->PopItem();
      PushGroupBreak(to, b);
    }
  }
}
