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
  pending_.ClearEdits();  // nothing waits from before
}

void TCodeEditDocument::EndGroup() noexcept {
  if (groupDepth_ == 0) return;
  if (--groupDepth_ > 0) {
    undoList_->EndBlock();
    return;
  }
  try {
    if (pending_.HasEdits() && undoList_->LockCount() == 0) {
      TakePending();
      if (pending_.HasEdits()) {
        // The lines changed and nothing was recorded for it: a record of
        // its own keeps the change, so that undo still gives the text back.
        const TBufferCoord at(1, pending_.Edits().front().Index + 1);
        undoList_->AddUndoChange(R::crInsert, at, at, AnsiString(), TCodeSelectionMode::smNormal);
        TakePending();
      }
    }
    const TCodeEditViewState after = groupView_ ? groupView_->ViewState() : TCodeEditViewState{};
    // The records of the step share one pair of states; one that already
    // knows where the view stood before keeps that.
    const TCodeEditUndoItem* shared = nullptr;
    for (int d = 0;; ++d) {
      TCodeEditUndoItem* item = undoList_->ItemBelowTop(d);
      if (!item || item->ChangeNumber() != groupNumber_) break;
      if (item->ViewBefore().Known) {
        item->SetViews(item->ViewBefore(), after);
      } else if (shared) {
        item->ShareViews(*shared);
      } else {
        item->SetViews(groupBefore_, after);
        shared = item;
      }
    }
  } catch (...) {
    // Out of memory: the step keeps what it has.
  }
  pending_.ClearEdits();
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
  replacingCount_ = Count;
  replacing_.clear();
  if (Count == 1) {
    replacingLine_.assign(lines_->StringView(Index));
  } else {
    replacing_.reserve(static_cast<std::size_t>(std::max(0, Count)));
    for (int i = Index; i < Index + Count; ++i) replacing_.emplace_back(lines_->StringView(i));
  }
}

void TCodeEditDocument::LinesReplaced(int Index, int Count) {
  if (!replacingTold_ || !Recording() || Index != replacingIndex_) return;
  replacingTold_ = false;
  TCodeEditUndoItem& holder = EditHolder();
  if (replacingCount_ == 1 && Count == 1) {
    holder.AddPutEdit(Index, replacingLine_, lines_->StringView(Index));
  } else {
    std::vector<std::string_view> removed(replacing_.begin(), replacing_.end());
    if (replacingCount_ == 1) removed.assign(1, replacingLine_);
    holder.AddLinesEdit(Index, removed, Count);
  }
  replacing_.clear();
}

void TCodeEditDocument::TextReplacing(int Index, int Offset, std::string_view Removed, int Inserted) {
  if (!Recording()) return;
  EditHolder().AddTextEdit(Index, Offset, Removed, Inserted);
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

}  // namespace

TCodeEditUndoItem& TCodeEditDocument::EditHolder() {
  TCodeEditUndoItem* record = pending_.HasEdits() ? nullptr : GroupRecord(undoList_.get(), groupNumber_);
  return record ? *record : pending_;
}

void TCodeEditDocument::TakePending() {
  if (!pending_.HasEdits()) return;
  if (TCodeEditUndoItem* record = GroupRecord(undoList_.get(), groupNumber_)) record->TakeEditsFrom(pending_);
}

// ---------------------------------------------------------------------------
// Text

AnsiString TCodeEditDocument::Slice(const AnsiString& S, int From, int To) {
  const int len = static_cast<int>(S.size());
  From = std::max(From, 1);
  To = std::min(To, len + 1);
  if (To <= From) return {};
  return S.substr(static_cast<std::size_t>(From - 1), static_cast<std::size_t>(To - From));
}

std::vector<AnsiString> TCodeEditDocument::SplitLines(const AnsiString& Text) {
  std::vector<AnsiString> pieces;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < Text.size()) {
    const char c = Text[i];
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

AnsiString TCodeEditDocument::TrimTrailingSpaces(const AnsiString& S) {
  std::size_t n = S.size();
  while (n > 0 && (S[n - 1] == ' ' || S[n - 1] == '\t')) --n;
  return S.substr(0, n);
}

AnsiString TCodeEditDocument::LineAt(int Line) const {
  if (Line < 1 || Line > lines_->Count()) return {};
  return lines_->Strings(Line - 1);
}

namespace {

// Slice without a copy.
std::string_view SliceView(std::string_view S, int From, int To) {
  const int len = static_cast<int>(S.size());
  From = std::max(From, 1);
  To = std::min(To, len + 1);
  if (To <= From) return {};
  return S.substr(static_cast<std::size_t>(From - 1), static_cast<std::size_t>(To - From));
}

}  // namespace

AnsiString TCodeEditDocument::RangeText(TBufferCoord Start, TBufferCoord End, TCodeSelectionMode Mode) const {
  if (End.Line < Start.Line || (End.Line == Start.Line && End.Char < Start.Char)) std::swap(Start, End);
  AnsiString out;
  switch (Mode) {
    case TCodeSelectionMode::smNormal:
    case TCodeSelectionMode::smLine: {
      // Put together from views of the lines, in a string of the exact size
      // (a large selection is not copied again as the string grows).
      const bool whole = Mode == TCodeSelectionMode::smLine;
      auto piece = [&](int l) {
        const std::string_view line = (l >= 1 && l <= lines_->Count()) ? lines_->StringView(l - 1) : std::string_view();
        if (whole) return line;
        if (l == Start.Line) return SliceView(line, Start.Char, INT_MAX);
        if (l == End.Line) return SliceView(line, 1, End.Char);
        return line;
      };
      auto breakAfter = [&](int l) { return l < End.Line || (whole && l < lines_->Count()); };
      if (!whole && Start.Line == End.Line)
        return AnsiString(SliceView(lines_->StringView(Start.Line - 1), Start.Char, End.Char));
      std::size_t size = 0;
      for (int l = Start.Line; l <= End.Line; ++l) size += piece(l).size() + (breakAfter(l) ? 2 : 0);
      out.reserve(size);
      for (int l = Start.Line; l <= End.Line; ++l) {
        out.append(piece(l));
        if (breakAfter(l)) out += "\r\n";
      }
      return out;
    }
    case TCodeSelectionMode::smColumn: {
      int from = 0, to = 0;
      ColumnBlockColumns(Start, End, from, to);
      for (int l = Start.Line; l <= End.Line; ++l) {
        if (l > Start.Line) out += "\r\n";
        int first = 0, last = 0;
        ColumnBlockLine(l, from, to, first, last);
        out += SliceView(lines_->StringView(l - 1), first, last);
      }
      return out;
    }
  }
  return out;
}

void TCodeEditDocument::ColumnBlockColumns(TBufferCoord Start, TBufferCoord End, int& From, int& To) const {
  From = DisplayColumnOf(lines_->StringView(Start.Line - 1), lines_->TabWidth(), Start.Char);
  To = DisplayColumnOf(lines_->StringView(End.Line - 1), lines_->TabWidth(), End.Char);
  if (To < From) std::swap(From, To);
}

void TCodeEditDocument::ColumnBlockLine(int Line, int From, int To, int& First, int& Last) const {
  ColumnBlockChars(lines_->StringView(Line - 1), lines_->TabWidth(), From, To, First, Last);
}

void TCodeEditDocument::Delete(TCodeUndoReason Reason, const TBufferCoord& Start, const TBufferCoord& End,
                               TCodeSelectionMode Mode) {
  TBufferCoord bb = Start, be = End;
  if (be.Line < bb.Line || (be.Line == bb.Line && be.Char < bb.Char)) std::swap(bb, be);
  if (Reason != R::crNothing) undoList_->AddUndoChange(Reason, Start, End, RangeText(bb, be, Mode), Mode);
  switch (Mode) {
    case TCodeSelectionMode::smNormal: {
      if (lines_->Count() == 0) break;
      const std::string_view head = SliceView(lines_->StringView(bb.Line - 1), 1, bb.Char);
      const std::string_view tail = SliceView(lines_->StringView(be.Line - 1), be.Char, INT_MAX);
      if (be.Line == bb.Line) {
        // Within a line the bytes between go, in place.
        const int length = lines_->StringLength(bb.Line - 1);
        lines_->ReplaceText(bb.Line - 1, static_cast<int>(head.size()),
                            length - static_cast<int>(head.size() + tail.size()), {});
        break;
      }
      AnsiString joined;
      joined.reserve(head.size() + tail.size());
      joined.append(head);
      joined.append(tail);
      if (be.Line > bb.Line) lines_->DeleteLines(bb.Line, be.Line - bb.Line);
      // What a deletion leaves was all in the text before: trimming takes
      // none of it, so that undo gives back the line exactly.
      lines_->SetStrings(bb.Line - 1, joined);
      break;
    }
    case TCodeSelectionMode::smLine: {
      if (lines_->Count() == 0) break;
      const int last = std::min(be.Line, lines_->Count());
      if (last == lines_->Count()) {
        lines_->SetStrings(last - 1, AnsiString());
        if (last > bb.Line) lines_->DeleteLines(bb.Line - 1, last - bb.Line);
      } else {
        lines_->DeleteLines(bb.Line - 1, last - bb.Line + 1);
      }
      break;
    }
    case TCodeSelectionMode::smColumn: {
      int from = 0, to = 0;
      ColumnBlockColumns(bb, be, from, to);
      const int last = std::min(be.Line, lines_->Count());
      for (int l = bb.Line; l <= last; ++l) {
        AnsiString line = LineAt(l);
        int c1 = 0, c2 = 0;
        ColumnBlockLine(l, from, to, c1, c2);
        if (c1 <= static_cast<int>(line.size()))
          line.erase(static_cast<std::size_t>(c1 - 1), static_cast<std::size_t>(std::max(0, c2 - c1)));
        lines_->SetStrings(l - 1, line);
      }
      break;
    }
  }
}

void TCodeEditDocument::Insert(TCodeEditDocumentView* View, const TCodeEditInsert& What) {
  using enum TCodeSelectionMode;
  // Text within a line (typing, a replacement) goes in without being split.
  const bool withinLine = What.Mode == smNormal && What.Text.find_first_of("\r\n") == AnsiString::npos;
  const std::vector<AnsiString> pieces = withinLine ? std::vector<AnsiString>() : SplitLines(What.Text);
  const int startLine = What.At.Line;
  const int startChar = What.At.Char;
  int caretX = What.At.Char;
  int caretY = What.At.Line;
  int added = 0;
  auto record = [&](R Reason, const TBufferCoord& From, const TBufferCoord& To, const AnsiString& Text,
                    TCodeSelectionMode Mode) {
    if (What.RecordParts) undoList_->AddUndoChange(Reason, From, To, Text, Mode);
  };
  auto trimmed = [&](const AnsiString& S) { return What.Trim ? TrimTrailingSpaces(S) : S; };
  if (lines_->Count() == 0 && What.Mode != smLine) lines_->Add(AnsiString());
  // Trimming takes only the blanks this insertion puts at a line's end
  // (padding and inserted text); blanks that were in the text before stay,
  // so that undo finds every byte it did not put in.
  auto store = [&](int Index, const AnsiString& Before, const AnsiString& Inserted, const AnsiString& After) {
    if (What.Trim && After.empty())
      lines_->SetStrings(Index, Before + TrimTrailingSpaces(Inserted));
    else
      lines_->SetStrings(Index, Before + Inserted + After);
  };
  switch (What.Mode) {
    case smNormal: {
      int y = caretY;
      int padFrom = 0;
      std::size_t rightSize = 0;
      std::size_t lastLineSize = 0;
      if (withinLine) {
        // The text goes into the line where it stands.
        const std::string_view line = lines_->StringView(caretY - 1);
        const std::string_view kept = SliceView(line, 1, caretX);
        const std::string_view right = SliceView(line, caretX, INT_MAX);
        padFrom = static_cast<int>(kept.size()) + 1;
        const std::size_t pad =
            static_cast<int>(kept.size()) < caretX - 1 ? static_cast<std::size_t>(caretX - 1) - kept.size() : 0;
        rightSize = right.size();
        lastLineSize = kept.size() + pad + What.Text.size();
        AnsiString put;
        put.reserve(pad + What.Text.size());
        put.append(pad, ' ');
        put.append(What.Text);
        if (What.Trim && right.empty()) put = TrimTrailingSpaces(put);
        ReplaceText(caretY - 1, static_cast<int>(kept.size()), 0, put, false);
      } else {
        const AnsiString line = LineAt(caretY);
        const AnsiString kept = Slice(line, 1, caretX);
        padFrom = static_cast<int>(kept.size()) + 1;
        const AnsiString pad(
            static_cast<int>(kept.size()) < caretX - 1 ? static_cast<std::size_t>(caretX - 1) - kept.size() : 0, ' ');
        const AnsiString right = Slice(line, caretX, INT_MAX);
        rightSize = right.size();
        // Text over line breaks: two pieces or more.
        AnsiString lastLine;
        store(y - 1, kept, pad + pieces[0], AnsiString());
        added = static_cast<int>(pieces.size()) - 1;
        lines_->InsertLines(y, added);
        for (std::size_t i = 1; i < pieces.size(); ++i) {
          ++y;
          if (i + 1 == pieces.size()) {
            lastLine = pieces[i];
            store(y - 1, AnsiString(), lastLine, right);
          } else {
            lines_->SetStrings(y - 1, trimmed(pieces[i]));
          }
        }
        lastLineSize = lastLine.size();
      }
      // Spaces that carried the line out to the caret are recorded, so
      // that undo takes them away with the text.
      if (padFrom < startChar && lines_->StringLength(startLine - 1) >= startChar - 1)
        record(R::crPadSpaces, BufferCoord(padFrom, startLine), BufferCoord(startChar, startLine), AnsiString(),
               smNormal);
      caretY = y;
      if (!What.Trim || rightSize != 0)
        caretX = lines_->StringLength(y - 1) + 1 - static_cast<int>(rightSize);
      else
        // The trimmed line holds no trailing blanks; the caret stays where
        // the inserted text ended.
        caretX = static_cast<int>(lastLineSize) + 1;
      break;
    }
    case smLine: {
      int y = caretY;
      for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        lines_->Insert(y - 1, trimmed(pieces[i]));
        ++y;
        ++added;
      }
      caretY = y;
      const AnsiString& rest = pieces.back();
      if (y > lines_->Count()) {
        lines_->Add(trimmed(rest));
        ++added;
      } else if (!rest.empty()) {
        // The line it goes in front of keeps its own trailing blanks.
        if (LineAt(y).empty())
          lines_->SetStrings(y - 1, trimmed(rest));
        else
          lines_->SetStrings(y - 1, rest + LineAt(y));
      }
      caretX = static_cast<int>(rest.size()) + 1;
      break;
    }
    case smColumn: {
      const int col = caretX;
      const TCodeSelectionMode active = View ? View->ViewState().Mode : smColumn;
      int y = caretY;
      for (std::size_t i = 0; i < pieces.size(); ++i, ++y) {
        if (y > lines_->Count()) {
          // A line break at the end of the last line, as Enter makes it:
          // blanks trimming takes from that line travel with the record,
          // so that undo and redo give back the same two lines.
          const AnsiString prev = LineAt(lines_->Count());
          const int prevLen = static_cast<int>(prev.size());
          AnsiString carried;
          if (What.Trim) {
            const AnsiString t = TrimTrailingSpaces(prev);
            carried = prev.substr(t.size());
            if (!carried.empty()) lines_->SetStrings(lines_->Count() - 1, t);
          }
          lines_->Add(AnsiString(static_cast<std::size_t>(col - 1), ' '));
          record(R::crLineBreak, BufferCoord(prevLen + 1, y - 1), BufferCoord(prevLen + 1, y - 1), carried,
                 active);
        }
        AnsiString line = LineAt(y);
        const int oldLen = static_cast<int>(line.size());
        if (oldLen < col - 1) line.append(static_cast<std::size_t>(col - 1 - oldLen), ' ');
        const std::size_t split = static_cast<std::size_t>(col - 1);
        const std::size_t kept = std::min(split, static_cast<std::size_t>(oldLen));
        store(y - 1, line.substr(0, kept), line.substr(kept, split - kept) + pieces[i], line.substr(split));
        // Spaces that carried a short line out to the column are recorded,
        // so that undo takes them away with the piece.
        if (oldLen < col - 1 && static_cast<int>(LineAt(y).size()) >= col - 1)
          record(R::crPadSpaces, BufferCoord(oldLen + 1, y), BufferCoord(col, y), AnsiString(), smNormal);
        record(R::crPaste, BufferCoord(col, y), BufferCoord(col + static_cast<int>(pieces[i].size()), y),
               AnsiString(), smColumn);
      }
      caretY = y - 1;
      caretX = col + static_cast<int>(pieces.back().size());
      break;
    }
  }
  TCodeEditInsertion done;
  done.End = BufferCoord(caretX, caretY);
  // Lines added below the last line in column mode carry no marks.
  if (What.Mode != smColumn) {
    done.Added = added;
    done.AddedAt = What.Mode == smNormal && startChar > 1 ? startLine + 1 : startLine;
  }
  const TBufferCoord caret = View ? View->TextInserted(done) : done.End;
  const TBufferCoord end = What.RecordToTextEnd ? done.End : caret;
  if (What.Reason != R::crNothing && !What.Text.empty() &&
      (What.Mode != smColumn || What.WholeInColumnMode))
    undoList_->AddUndoChange(What.Reason, What.RecordAt, end, AnsiString(), What.RecordMode);
}

void TCodeEditDocument::AddRecords(std::initializer_list<TCodeEditRecord> Records) {
  for (const TCodeEditRecord& r : Records)
    if (r.Reason != R::crNothing) undoList_->AddUndoChange(r.Reason, r.Start, r.End, r.Text, r.Mode);
}

void TCodeEditDocument::PutLine(int Line, const AnsiString& Text, bool Trim,
                                std::initializer_list<TCodeEditRecord> Records) {
  lines_->SetStrings(Line - 1, Trim ? TrimTrailingSpaces(Text) : Text);
  AddRecords(Records);
}

namespace {

std::size_t TrailingBlanks(std::string_view S) {
  std::size_t n = 0;
  while (n < S.size() && (S[S.size() - 1 - n] == ' ' || S[S.size() - 1 - n] == '\t')) ++n;
  return n;
}

}  // namespace

void TCodeEditDocument::ReplaceText(int Index, int Offset, int Count, std::string_view Text, bool Trim) {
  if (Index >= lines_->Count()) {
    // The line after the last one: it is added.
    const AnsiString added(Text);
    lines_->SetStrings(Index, Trim ? TrimTrailingSpaces(added) : added);
    return;
  }
  const std::string_view line = lines_->StringView(Index);
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(Offset, 0)), line.size());
  const std::size_t removed = std::min(static_cast<std::size_t>(std::max(Count, 0)), line.size() - at);
  if (!Trim) {
    lines_->ReplaceText(Index, static_cast<int>(at), static_cast<int>(removed), Text);
    return;
  }
  // The blanks the changed line would end in, found from its end without
  // putting it together.
  const std::string_view tail = line.substr(at + removed);
  const std::size_t tailBlanks = TrailingBlanks(tail);
  if (tailBlanks < tail.size()) {
    // The line ends in text it had: the change, then the blanks after it.
    lines_->ReplaceText(Index, static_cast<int>(at), static_cast<int>(removed), Text);
    if (tailBlanks)
      lines_->ReplaceText(Index, lines_->StringLength(Index) - static_cast<int>(tailBlanks),
                          static_cast<int>(tailBlanks), {});
    return;
  }
  // Blanks alone after the change: they go with it, and so do the blanks
  // the new text ends in, and those before it when it is all blanks.
  const std::size_t textBlanks = TrailingBlanks(Text);
  std::size_t from = at;
  if (textBlanks == Text.size()) from -= TrailingBlanks(line.substr(0, at));
  lines_->ReplaceText(Index, static_cast<int>(from), static_cast<int>(line.size() - from),
                      Text.substr(0, from < at ? 0 : Text.size() - textBlanks));
}

void TCodeEditDocument::ReplaceInLine(int Line, int Char, int Count, std::string_view Text, bool Trim,
                                      std::initializer_list<TCodeEditRecord> Records) {
  ReplaceText(Line - 1, Char - 1, Count, Text, Trim);
  AddRecords(Records);
}

void TCodeEditDocument::InsertLine(int Index, const AnsiString& Text, std::initializer_list<TCodeEditRecord> Records) {
  lines_->Insert(Index, Text);
  AddRecords(Records);
}

void TCodeEditDocument::DeleteLine(int Index, std::initializer_list<TCodeEditRecord> Records) {
  lines_->Delete(Index);
  AddRecords(Records);
}

void TCodeEditDocument::Mark(const TCodeEditRecord& Record) {
  // Only the records that leave the text alone: a text change records
  // itself with the change.
  if (Record.Reason == R::crCaret || Record.Reason == R::crSelection || Record.Reason == R::crIndent ||
      Record.Reason == R::crUnindent)
    AddRecords({Record});
}

void TCodeEditDocument::PasteBracket(TCodeUndoReason Reason, TCodeEditDocumentView* View) {
  TBufferCoord bb, be;
  if (View) {
    const TCodeEditViewState s = View->ViewState();
    bb = s.BlockBegin;
    be = s.BlockEnd;
    if (be.Line < bb.Line || (be.Line == bb.Line && be.Char < bb.Char)) std::swap(bb, be);
  }
  undoList_->AddUndoChange(Reason, bb, be, AnsiString(), TCodeSelectionMode::smNormal);
}

void TCodeEditDocument::BeginPaste(TCodeEditDocumentView* View) { PasteBracket(R::crPasteBegin, View); }

void TCodeEditDocument::EndPaste(TCodeEditDocumentView* View) { PasteBracket(R::crPasteEnd, View); }

// ---------------------------------------------------------------------------
// Undo and redo

void TCodeEditDocument::GroupBreak() {
  if (undoList_->CanUndo()) undoList_->AddGroupBreak();
}

void TCodeEditDocument::ClearUndo() {
  undoList_->Clear();
  redoList_->Clear();
}

void TCodeEditDocument::LockUndo() {
  undoList_->Lock();
  redoList_->Lock();
}

void TCodeEditDocument::UnlockUndo() {
  undoList_->Unlock();
  redoList_->Unlock();
}

void TCodeEditDocument::ReplaceLines(int Index, int Count, const std::vector<std::string_view>& With) {
  // A text changed behind the lists' back is changed where it still fits.
  const int lineCount = lines_->Count();
  Index = std::clamp(Index, 0, lineCount);
  Count = std::clamp(Count, 0, lineCount - Index);
  // What stands there now is what the inverse puts back.
  std::vector<std::string_view> now;
  now.reserve(static_cast<std::size_t>(Count));
  for (int i = Index; i < Index + Count; ++i) now.push_back(lines_->StringView(i));
  inverse_.AddLines(Index, now, static_cast<int>(With.size()));
  const int n = static_cast<int>(With.size());
  const int common = std::min(Count, n);
  for (int i = 0; i < common; ++i) lines_->SetStrings(Index + i, AnsiString(With[static_cast<std::size_t>(i)]));
  if (Count > n) lines_->DeleteLines(Index + n, Count - n);
  for (int i = Count; i < n; ++i) lines_->Insert(Index + i, AnsiString(With[static_cast<std::size_t>(i)]));
}

void TCodeEditDocument::ReplayEdit(const TCodeEditLineEdit& Edit) {
  if (!Edit.Partial) {
    ReplaceLines(Edit.Index, Edit.Inserted, TCodeEditUndoItem::RemovedLines(Edit));
    return;
  }
  // A line put over a line: its middle goes back. A line the text no
  // longer has is left alone.
  if (Edit.Index < 0 || Edit.Index >= lines_->Count()) return;
  const std::string_view now = lines_->StringView(Edit.Index);
  const std::size_t at = std::min(static_cast<std::size_t>(std::max(Edit.Offset, 0)), now.size());
  const std::size_t n = std::min(static_cast<std::size_t>(std::max(Edit.Inserted, 0)), now.size() - at);
  inverse_.AddPartial(Edit.Index, static_cast<int>(at), now.substr(at, n), static_cast<int>(Edit.Removed.size()));
  lines_->ReplaceText(Edit.Index, static_cast<int>(at), static_cast<int>(n), Edit.Removed);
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
  // Redo's records do not empty the redo list they come from.
  auto push = [&] {
    if (Redoing) To->SetInsideRedo(true);
    ScopeGuard inside([&] {
      if (Redoing) To->SetInsideRedo(false);
    });
    To->PushItem(std::move(item));
  };
  // A break inside a step is used up; a bracket goes over as it is, so
  // that the step it closes stays one step on the other list.
  if (item->Reason() == R::crGroupBreak) return;
  if (UsedUp(item->Reason())) {
    push();
    return;
  }
  // The first undo tells what the record holds on the redo list: an undone
  // insert the text it takes out, an undone deletion nothing. Redo turns
  // it back into the record it was.
  AnsiString turned;
  const AnsiString* first = nullptr;
  if (!Redoing && !item->HasInverseText()) {
    if (UndoTakesRange(item->Reason())) {
      // Whole lines an insert put in run from character 1 to where it ended.
      turned = RangeText(item->StartPos(), item->EndPos(),
                         item->SelMode() == TCodeSelectionMode::smColumn ? TCodeSelectionMode::smColumn
                                                                         : TCodeSelectionMode::smNormal);
      first = &turned;
    } else if (UndoPutsBack(item->Reason())) {
      first = &turned;
    }
  }
  // The edits go back newest first; what each put in is read from the text
  // as it takes it out, and becomes the inverse's.
  inverse_.Clear();
  item->EditsBackwards(replayEdits_);
  for (const TCodeEditLineEdit& e : replayEdits_) {
    ReplayEdit(e);
    if (View) {
      const int removed = e.Partial ? 1 : static_cast<int>(TCodeEditUndoItem::RemovedLines(e).size());
      View->LinesReplayed(e.Index, e.Partial ? 1 : e.Inserted, removed);
    }
  }
  item->Reverse(inverse_, first);
  const TCodeEditViewState back = item->ViewAfter();
  push();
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
  // Every record goes over with its own number: the step is found on the
  // other list by the same rules, and a change redone is the change it was
  // (a keystroke stays a step of its own when undo does not group).
  auto step = [&] { ReplayItem(from, to, Redoing, View); };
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
