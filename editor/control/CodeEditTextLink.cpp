// The editor control: the shared-text link. An editor may show and edit the
// text of another one: it shows that editor's document (its lines and undo
// and redo lists) instead of its own, which stays aside untouched until it
// unlinks. The document tells every editor showing it of its changes, the
// owner first and the others in the order they linked.

#include <algorithm>

#include "editor/control/CodeEdit.h"

void TCustomCodeEdit::UseDocument(TCodeEditDocument* Document) {
  if (document_) document_->RemoveWatcher(this);
  document_ = Document;
  lines_ = Document ? Document->Lines() : nullptr;
  undoList_ = Document ? Document->UndoList() : nullptr;
  redoList_ = Document ? Document->RedoList() : nullptr;
  if (document_) document_->AddWatcher(this);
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

  bool wrapped = WordWrap();
  SetWordWrap(false);
  UseDocument(owner->ownDocument_.get());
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
    std::erase(owner->textUsers_, this);
    RemoveFreeNotification(owner);
  } else {
    // The document is gone with its owner: nothing of it is touched.
    document_ = nullptr;
  }
  linkedTo_ = nullptr;
  // Nothing of the other text stays in use.
  UseDocument(ownDocument_.get());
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
