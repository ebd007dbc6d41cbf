// The editor control: the shared-text link. An editor may show and edit the
// text of another one: it uses that editor's buffer and undo and redo lists
// instead of its own, which stay aside untouched until it unlinks.
//
// The shared buffer and lists have one set of events. Linking saves the ones
// they have and puts in handlers that run the saved ones (the owner's, and
// those of editors linked earlier) and then this editor's reactions. Editors
// unlink in any order: the last one to link gives the saved handlers back to
// the buffer; an earlier one hands them to the editor that linked after it,
// whose saved handlers were its own.

#include <algorithm>

#include "editor/control/CodeEdit.h"

void TCustomCodeEdit::ExchangeHandlers(TextLinkHandlers& H, TCustomCodeEdit& Owner) {
  TCodeEditStringList& lines = *Owner.ownLines_;
  std::swap(H.change, lines.OnChange);
  std::swap(H.changing, lines.OnChanging);
  std::swap(H.cleared, lines.OnCleared);
  std::swap(H.deleted, lines.OnLinesDeleted);
  std::swap(H.inserted, lines.OnLinesInserted);
  std::swap(H.put, lines.OnLinePut);
  std::swap(H.undoAdded, Owner.ownUndoList_->OnAddedUndo);
  std::swap(H.redoAdded, Owner.ownRedoList_->OnAddedUndo);
}

void TCustomCodeEdit::LinkText(TCustomCodeEdit* AEditor) {
  TCustomCodeEdit* owner = AEditor && AEditor->linkedTo_ ? AEditor->linkedTo_ : AEditor;
  if (owner == this) owner = nullptr;
  if (owner == linkedTo_) return;
  UnlinkText();
  if (!owner) return;
  // The text shown by this editor's users is about to be hidden here: they
  // go back to their own.
  while (!textUsers_.empty()) textUsers_.back()->UnlinkText();

  // This editor's handlers go in, the ones they replace are kept.
  linkHandlers_ = std::make_unique<TextLinkHandlers>();
  // A handler that runs the one it replaces, then this editor's reaction.
  auto chain = [this](auto Saved, auto Reaction) {
    return [this, Saved, Reaction](TObject* Sender, auto... Args) {
      if (const auto& former = (*linkHandlers_).*Saved) former(Sender, Args...);
      (this->*Reaction)(Sender, Args...);
    };
  };
  TextLinkHandlers& h = *linkHandlers_;
  h.change = chain(&TextLinkHandlers::change, &TCustomCodeEdit::LinesChanged);
  h.changing = chain(&TextLinkHandlers::changing, &TCustomCodeEdit::LinesChanging);
  h.cleared = chain(&TextLinkHandlers::cleared, &TCustomCodeEdit::ListCleared);
  h.deleted = chain(&TextLinkHandlers::deleted, &TCustomCodeEdit::ListDeleted);
  h.inserted = chain(&TextLinkHandlers::inserted, &TCustomCodeEdit::ListInserted);
  h.put = chain(&TextLinkHandlers::put, &TCustomCodeEdit::ListPutted);
  h.undoAdded = chain(&TextLinkHandlers::undoAdded, &TCustomCodeEdit::UndoRedoAdded);
  h.redoAdded = chain(&TextLinkHandlers::redoAdded, &TCustomCodeEdit::UndoRedoAdded);
  ExchangeHandlers(h, *owner);

  bool wrapped = WordWrap();
  SetWordWrap(false);
  lines_ = owner->ownLines_.get();
  undoList_ = owner->ownUndoList_.get();
  redoList_ = owner->ownRedoList_.get();
  linkedTo_ = owner;
  owner->textUsers_.push_back(this);
  // Either editor hears of the other's removal.
  FreeNotification(owner);
  // Colouring needs the ranges of this editor's highlighter.
  if (highlighter_ && highlighter_ != owner->highlighter_) ScanRanges();
  TextSwitched(wrapped);
}

void TCustomCodeEdit::UnlinkText() {
  if (!linkedTo_) return;
  if (IsDestroying()) {
    DropTextLink(true);
    return;
  }
  // The wrap rows are those of the shared text until it is left.
  bool wrapped = WordWrap();
  SetWordWrap(false);
  DropTextLink(true);
  TextSwitched(wrapped);
}

void TCustomCodeEdit::DropTextLink(bool TextAlive) {
  TCustomCodeEdit* owner = linkedTo_;
  if (TextAlive) {
    auto& users = owner->textUsers_;
    auto it = std::find(users.begin(), users.end(), this);
    if (it != users.end()) {
      if (it + 1 != users.end()) {
        // The editor that linked after this one called this one's handlers:
        // it calls the ones before them now.
        (*(it + 1))->linkHandlers_ = std::move(linkHandlers_);
      } else {
        ExchangeHandlers(*linkHandlers_, *owner);
      }
      users.erase(it);
    }
    RemoveFreeNotification(owner);
  }
  linkHandlers_.reset();
  linkedTo_ = nullptr;
  // Nothing of the other text stays in use.
  lines_ = ownLines_.get();
  undoList_ = ownUndoList_.get();
  redoList_ = ownRedoList_.get();
}

void TCustomCodeEdit::TextSwitched(bool WasWrapped) {
  auto lock = LockPaint();
  ExcludeStateFlag(sfLinesChanging);
  invalidateRect_ = TRect{};
  GrowScrollWidthToLines(0, lines_->Count());
  if (gutter_->ShowLineNumbers() && gutter_->AutoSize())
    gutter_->AutoSizeDigitCount(lines_->Count());
  SetCaretXY(CaretXY());
  SetTopLine(topLine_);
  SetLeftChar(leftChar_);
  UpdateModified();
  statusChanges_.Include(scAll);
  IncludeStateFlag(sfScrollbarChanged | sfCaretChanged);
  Invalidate();
  SetWordWrap(WasWrapped);
}
