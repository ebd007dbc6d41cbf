#include "editor/CodeEditUndoList.h"

#include <algorithm>
#include <limits>

void TCodeEditUndoItem::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCodeEditUndoItem*>(Source)) {
    reason_ = src->reason_;
    selMode_ = src->selMode_;
    startPos_ = src->startPos_;
    endPos_ = src->endPos_;
    text_ = src->text_;
    inverseText_ = src->inverseText_;
    hasInverseText_ = src->hasInverseText_;
    changeNumber_ = src->changeNumber_;
    edits_ = src->edits_;
    viewBefore_ = src->viewBefore_;
    viewAfter_ = src->viewAfter_;
    return;
  }
  TPersistent::Assign(Source);
}

void TCodeEditUndoItem::Reverse() {
  std::reverse(edits_.begin(), edits_.end());
  for (TCodeEditLineEdit& e : edits_) std::swap(e.Removed, e.Inserted);
  std::swap(viewBefore_, viewAfter_);
  if (hasInverseText_) std::swap(text_, inverseText_);
}

TCodeEditUndoList::~TCodeEditUndoList() = default;

void TCodeEditUndoList::AdvanceNextNumber() {
  // Numbers run on past the largest integer and skip 0.
  nextNumber_ = nextNumber_ == std::numeric_limits<int>::max() ? std::numeric_limits<int>::min()
                                                                : nextNumber_ + 1;
  if (nextNumber_ == 0) nextNumber_ = 1;
}

void TCodeEditUndoList::AddUndoChange(TCodeUndoReason AReason, const TBufferCoord& AStart,
                                      const TBufferCoord& AEnd, const AnsiString& ChangeText,
                                      TCodeSelectionMode SelMode) {
  if (lockCount_ > 0) return;
  auto item = std::make_unique<TCodeEditUndoItem>();
  item->SetReason(AReason);
  item->SetSelMode(SelMode);
  item->SetStartPos(AStart);
  item->SetEndPos(AEnd);
  item->SetText(ChangeText);
  if (blockNumber_ != 0) {
    item->SetChangeNumber(blockNumber_);
  } else {
    item->SetChangeNumber(nextNumber_);
    AdvanceNextNumber();
  }
  PushItem(std::move(item));
}

void TCodeEditUndoList::BeginBlock() {
  ++blockDepth_;
  blockNumber_ = nextNumber_;
}

void TCodeEditUndoList::EndBlock() {
  if (blockDepth_ == 0) return;
  if (--blockDepth_ != 0) return;
  const int closed = blockNumber_;
  blockNumber_ = 0;
  AdvanceNextNumber();
  if (!items_.empty() && items_.back()->ChangeNumber() == closed && OnAddedUndo) OnAddedUndo(this);
}

void TCodeEditUndoList::PushItem(std::unique_ptr<TCodeEditUndoItem> Item) {
  if (!Item) return;
  const bool isBreak = Item->Reason() == TCodeUndoReason::crGroupBreak;
  if (items_.empty() || items_.back()->ChangeNumber() != Item->ChangeNumber()) ++steps_;
  items_.push_back(std::move(Item));
  EnsureMaxEntries();
  if (!isBreak && OnAddedUndo) OnAddedUndo(this);
}

std::unique_ptr<TCodeEditUndoItem> TCodeEditUndoList::PopItem() {
  if (items_.empty()) return nullptr;
  auto item = std::move(items_.back());
  items_.pop_back();
  if (items_.empty() || items_.back()->ChangeNumber() != item->ChangeNumber()) --steps_;
  return item;
}

TCodeEditUndoItem* TCodeEditUndoList::PeekItem() const {
  return items_.empty() ? nullptr : items_.back().get();
}

TCodeUndoReason TCodeEditUndoList::LastChangeReason() const {
  return items_.empty() ? TCodeUndoReason::crNothing : items_.back()->Reason();
}

void TCodeEditUndoList::AddGroupBreak() {
  if (LastChangeReason() != TCodeUndoReason::crGroupBreak)
    AddUndoChange(TCodeUndoReason::crGroupBreak, TBufferCoord{}, TBufferCoord{}, AnsiString(),
                  TCodeSelectionMode::smNormal);
}

void TCodeEditUndoList::SetMaxUndoActions(int Value) {
  if (Value < 0) Value = 0;
  if (Value == maxUndoActions_) return;
  maxUndoActions_ = Value;
  EnsureMaxEntries();
}

void TCodeEditUndoList::EnsureMaxEntries() {
  while (steps_ > maxUndoActions_) {
    truncated_ = true;
    const int oldest = items_.front()->ChangeNumber();
    // The unmodified state before the oldest step goes with it; the one
    // after it is now the bottom of the list.
    if (unmodifiedNumber_ == 0)
      unmodifiedNumber_ = -1;
    else if (unmodifiedNumber_ == oldest)
      unmodifiedNumber_ = 0;
    while (!items_.empty() && items_.front()->ChangeNumber() == oldest) items_.pop_front();
    --steps_;
  }
}

void TCodeEditUndoList::Clear() {
  // The present text stays marked unmodified or not: an empty list then
  // reads as it did before.
  unmodifiedNumber_ = IsUnmodified() ? 0 : -1;
  items_.clear();
  steps_ = 0;
  truncated_ = false;
}

void TCodeEditUndoList::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TCodeEditUndoList*>(Source)) {
    if (src == this) return;
    // The mark stays as it was: it is not copied.
    const int mark = unmodifiedNumber_;
    Clear();
    unmodifiedNumber_ = mark;
    for (const auto& item : src->items_) {
      auto copy = std::make_unique<TCodeEditUndoItem>();
      copy->Assign(item.get());
      items_.push_back(std::move(copy));
    }
    steps_ = src->steps_;
    blockNumber_ = src->blockNumber_;
    blockDepth_ = src->blockDepth_;
    truncated_ = src->truncated_;
    lockCount_ = src->lockCount_;
    maxUndoActions_ = src->maxUndoActions_;
    nextNumber_ = src->nextNumber_;
    insideRedo_ = src->insideRedo_;
    return;
  }
  TPersistent::Assign(Source);
}

void TCodeEditUndoList::MarkUnmodified(bool Value) {
  if (Value) {
    unmodifiedNumber_ = items_.empty() ? 0 : items_.back()->ChangeNumber();
  } else if (items_.empty() ? unmodifiedNumber_ == 0 : items_.back()->ChangeNumber() == unmodifiedNumber_) {
    unmodifiedNumber_ = -1;
  }
}

bool TCodeEditUndoList::IsUnmodified() const {
  return items_.empty() ? unmodifiedNumber_ == 0 : items_.back()->ChangeNumber() == unmodifiedNumber_;
}
