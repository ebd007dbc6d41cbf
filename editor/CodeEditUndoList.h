#pragma once
// Undo and redo records of the editor: what changed, where, in which
// selection mode and with which text, numbered so that a block of changes is
// undone in one step.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "editor/CodeEditTypes.h"
#include "platform/core/Classes.h"
#include "platform/core/ScopeGuard.h"

enum class TCodeUndoReason : std::uint8_t {
  crInsert,                 // 0: text typed or inserted
  crPaste,                  // 1: text pasted from the clipboard
  crDragDropInsert,         // 2: text dropped from a drag
  crDeleteAfterCaret,       // 3: text deleted that stood after the caret
  crDelete,                 // 4: text deleted
  crLineBreak,              // 5: a line break inserted
  crIndent,                 // 6: a block indented
  crUnindent,               // 7: a block unindented
  crQuietDelete,            // 8: deleted as a side step (replayed like crDelete)
  crQuietDeleteAfterCaret,  // 9: the same after the caret
  crGroup1Begin,            // 10
  crGroup1End,              // 11
  crPasteBegin,             // 12
  crPasteEnd,               // 13
  crGroup2Begin,            // 14
  crGroup2End,              // 15
  crGroup3Begin,            // 16
  crGroup3End,              // 17
  crCaret,                  // 18: the caret position before a command
  crSelection,              // 19: the selection before a command
  crNothing,                // 20: the last reason of an empty list; never stored
  crGroupBreak,             // 21: ends a run of like changes for grouped undo
  crDeleteBlock,            // 22: a deletion replayed like crDelete
  crPadSpaces,              // 23: spaces added to reach a caret beyond the line end
};

// Where a view's caret and selection stood. A view stores it with each step
// it makes and gets it back when the step is undone or redone; the lists
// never look inside.
struct TCodeEditViewState {
  TBufferCoord Caret;
  TBufferCoord BlockBegin;
  TBufferCoord BlockEnd;
  TCodeSelectionMode Mode = TCodeSelectionMode::smNormal;
  bool Known = false;  // false: the step leaves the view where it is
};

// One change of the lines exactly as it was made, as a record keeps it:
// from the 0-based Index on, the lines Removed stood and Inserted lines
// stand now. A line put over a line (Partial) keeps only its middle that
// changed: from byte Offset on, the bytes Removed went and Inserted bytes
// came. What stands now is not kept: undo reads it from the text, which is
// then exactly as the change left it.
struct TCodeEditLineEdit {
  int Index = 0;
  bool Partial = false;
  int Offset = 0;
  int Inserted = 0;
  // Partial: the bytes; otherwise the lines one after another, each led by
  // its length (see TCodeEditUndoItem::RemovedLines).
  std::string_view Removed;
};

// Edits in the compact form a record keeps them in, written one after
// another: the inverse of a record as undo builds it.
class TCodeEditEditWriter {
public:
  void Clear() { bytes_.clear(); }
  // Appends a whole-lines edit whose removed lines are given.
  void AddLines(int Index, const std::vector<std::string_view>& Removed, int Inserted);
  // Appends a one-line edit.
  void AddPartial(int Index, int Offset, std::string_view Removed, int Inserted);
  std::string_view Bytes() const { return bytes_; }

private:
  friend class TCodeEditUndoItem;
  void Finish(std::size_t Start);
  std::string bytes_;
};

class TCodeEditUndoItem : public TPersistent {
public:
  TCodeEditUndoItem() = default;
  ~TCodeEditUndoItem() override {
    if (slot_) ReleaseSlot();
  }
  TCodeEditUndoItem(const TCodeEditUndoItem&) = delete;
  TCodeEditUndoItem& operator=(const TCodeEditUndoItem&) = delete;

  TCodeUndoReason Reason() const { return reason_; }
  void SetReason(TCodeUndoReason v) { reason_ = v; }
  TCodeSelectionMode SelMode() const { return selMode_; }
  void SetSelMode(TCodeSelectionMode v) { selMode_ = v; }
  TBufferCoord StartPos() const { return startPos_; }
  void SetStartPos(TBufferCoord v) { startPos_ = v; }
  TBufferCoord EndPos() const { return endPos_; }
  void SetEndPos(TBufferCoord v) { endPos_ = v; }
  const AnsiString& Text() const { return text_; }
  void SetText(const AnsiString& v) { text_ = v; }
  int ChangeNumber() const { return changeNumber_; }
  void SetChangeNumber(int v) { changeNumber_ = v; }

  // The changes of the lines the record stands for, oldest first; undoing
  // the record takes them back newest first.
  bool HasEdits() const;
  // The edits newest first, as undo takes them back, into Out (emptied
  // first). They point into the record: valid until it changes.
  void EditsBackwards(std::vector<TCodeEditLineEdit>& Out) const;
  // The edits oldest first (for looking at them; replay walks backwards).
  std::vector<TCodeEditLineEdit> Edits() const;
  // Adds a change of the lines after the others. A line put again over the
  // lines the last edit left (typing, a column edit) joins that edit.
  void AddLinesEdit(int Index, const std::vector<std::string_view>& Removed, int Inserted);
  void AddPutEdit(int Index, std::string_view Old, std::string_view New);
  // A change inside line Index: from byte Offset on, Removed gave way to
  // Inserted bytes.
  void AddTextEdit(int Index, int Offset, std::string_view Removed, int Inserted);
  // Moves the edits of Other (which keeps its other parts) after these.
  void TakeEditsFrom(TCodeEditUndoItem& Other);
  void ClearEdits();
  // The removed lines of a whole-lines edit.
  static std::vector<std::string_view> RemovedLines(const TCodeEditLineEdit& Edit);

  // Where the view stood before the change and where it stood after it.
  // The records of one step share the two states.
  const TCodeEditViewState& ViewBefore() const;
  const TCodeEditViewState& ViewAfter() const;
  void SetViews(const TCodeEditViewState& Before, const TCodeEditViewState& After);
  // Takes the states Other holds (none when it holds none).
  void ShareViews(const TCodeEditUndoItem& Other);
  bool HasViews() const { return SharedViews() != nullptr; }

  // Turns the record into its inverse: Inverse (written newest edit first,
  // as undo takes them back) becomes its edits, the view's two states
  // change places, and the text becomes the one the inverse holds (see
  // SetInverseText; Turned, when the record holds none yet, is taken as
  // it); the record's own text waits for the next turn.
  void Reverse(const TCodeEditEditWriter& Inverse, const AnsiString* Turned = nullptr);
  // The text the record holds once it is turned round the first time: for
  // an undone insert the text it had put in, for an undone deletion none.
  bool HasInverseText() const;
  void SetInverseText(const AnsiString& v);

  // The bytes held apart from the record (its edits, the inverse text and
  // its share of the view states), for measuring.
  std::size_t HeldBytes() const;

  void Assign(TPersistent* Source) override;

private:
  struct StepViews;
  static void Release(StepViews* V);
  StepViews* SharedViews() const;
  void SetSharedViews(StepViews* v);
  void ReleaseSlot();
  std::string_view EditBytes() const;
  std::string_view InverseBytes() const;
  // Puts the held bytes together anew: the inverse text (when WithInverse)
  // and the edits.
  void Rebuild(bool WithInverse, std::string_view Inverse, std::string_view Edits);
  // Edits written from ReplaceFrom (of the edits' bytes) on.
  void AppendEdit(std::string_view Encoded, std::size_t ReplaceFrom);
  void AppendPartial(int Index, int Offset, std::string_view Removed, int Inserted, std::size_t ReplaceFrom);
  // Room for Bytes of edits from ReplaceFrom on.
  char* EditRoom(std::size_t ReplaceFrom, std::size_t Bytes);

  // The slot holds either nothing, a step's view states (shared), or the
  // bytes held apart, which name the step's view states themselves.
  void* slot_ = nullptr;
  TBufferCoord startPos_;
  TBufferCoord endPos_;
  int changeNumber_ = 0;
  TCodeUndoReason reason_ = TCodeUndoReason::crInsert;
  TCodeSelectionMode selMode_ = TCodeSelectionMode::smNormal;
  std::uint8_t flags_ = 0;
  AnsiString text_;
};

class TCodeEditUndoList : public TPersistent {
public:
  TCodeEditUndoList() = default;
  ~TCodeEditUndoList() override;
  TCodeEditUndoList(const TCodeEditUndoList&) = delete;
  TCodeEditUndoList& operator=(const TCodeEditUndoList&) = delete;

  // Records a change (nothing while locked), numbered with the open block's
  // number or a number of its own.
  void AddUndoChange(TCodeUndoReason AReason, const TBufferCoord& AStart, const TBufferCoord& AEnd,
                     const AnsiString& ChangeText, TCodeSelectionMode SelMode);
  void BeginBlock();
  void EndBlock();
  // A block that is closed when the scope is left, on every path:
  //   auto block = list->Block();
  [[nodiscard]] auto Block() {
    BeginBlock();
    return ScopeGuard([this] { EndBlock(); });
  }
  // Takes the item over; an empty one is ignored.
  void PushItem(std::unique_ptr<TCodeEditUndoItem> Item);
  // The top record, handed to the caller; empty when the list is.
  std::unique_ptr<TCodeEditUndoItem> PopItem();
  // The top record, still owned by the list; null when empty.
  TCodeEditUndoItem* PeekItem() const;
  // The record Depth places below the top (0: the top); null past the bottom.
  TCodeEditUndoItem* ItemBelowTop(int Depth) const {
    return Depth < 0 || Depth >= ItemCount() ? nullptr : items_[items_.size() - 1 - static_cast<std::size_t>(Depth)].get();
  }
  bool CanUndo() const { return !items_.empty(); }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  // The steps the list holds (see MaxUndoActions).
  int StepCount() const { return static_cast<int>(steps_.size()); }
  // Whether a record of this reason stands for a change of the text: group
  // breaks, brackets and the caret and selection records do not, and a run
  // of them alone is no step.
  static bool ChangesText(TCodeUndoReason Reason);
  TCodeUndoReason LastChangeReason() const;
  // Records a group break unless the top record is one.
  void AddGroupBreak();
  void Lock() { ++lockCount_; }
  void Unlock() {
    if (lockCount_ > 0) --lockCount_;
  }
  // Locked until the scope is left.
  [[nodiscard]] auto Locked() {
    Lock();
    return ScopeGuard([this] { Unlock(); });
  }
  // Empties the list; the present state stays marked unmodified or not.
  void Clear();
  void Assign(TPersistent* Source) override;

  // True marks the present top as the unmodified state; False forgets the
  // mark when it still describes the present top.
  void MarkUnmodified(bool Value);
  bool IsUnmodified() const;

  int BlockNumber() const { return blockNumber_; }
  void SetBlockNumber(int Value) { blockNumber_ = Value; }
  int BlockDepth() const { return blockDepth_; }
  bool Truncated() const { return truncated_; }
  int LockCount() const { return lockCount_; }
  // The most steps kept. A step is a run of records with one change
  // number that changes the text: a single change, or a block of changes
  // made as one command (a replace-all, a column paste, an indent), which
  // is kept or dropped whole. Group breaks (a caret move) and the records
  // that change nothing are not counted.
  int MaxUndoActions() const { return maxUndoActions_; }
  void SetMaxUndoActions(int Value);
  int NextNumber() const { return nextNumber_; }
  int UnmodifiedNumber() const { return unmodifiedNumber_; }
  bool InsideRedo() const { return insideRedo_; }
  void SetInsideRedo(bool Value) { insideRedo_ = Value; }

  // Fired when a record (other than a group break) or a block was added.
  TNotifyEvent OnAddedUndo;

private:
  void EnsureMaxEntries();
  // Drops the bottom record, moving the unmodified mark with it.
  void DropOldest();
  void AdvanceNextNumber();

  int blockNumber_ = 0;
  int blockDepth_ = 0;
  bool truncated_ = false;
  // Bottom first; the oldest steps leave from the front, so a full list
  // costs no more per record than one with room.
  std::deque<std::unique_ptr<TCodeEditUndoItem>> items_;
  // The steps in items_, bottom first: the change number of each run of
  // records that change the text, and how many records the run has.
  struct Step {
    int Number;
    int Records;
  };
  std::deque<Step> steps_;
  int lockCount_ = 0;
  int maxUndoActions_ = 1024;
  int nextNumber_ = 1;
  int unmodifiedNumber_ = 0;
  bool insideRedo_ = false;
};
