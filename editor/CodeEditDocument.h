#pragma once
// The text an editor shows, apart from the editor: the lines and the undo
// and redo lists, and the views that show them. Several views may show one
// document; each is told of every change of the lines and of every record
// added to either list, in the order the views came.
//
// A view changes the text inside a group (Group()); every change of the
// lines made inside it is kept, exactly as it was made, with the records the
// view adds to the undo list in the group, so that undoing a step gives the
// text back byte for byte whatever the records say. A group is one step.

#include <memory>
#include <vector>

#include "editor/CodeEditTextBuffer.h"
#include "editor/CodeEditUndoList.h"

// A view of a document: what it hears of the document's changes. Sender is
// the document's lines or one of its lists.
class TCodeEditDocumentWatcher {
public:
  virtual void DocumentChanging(TObject* Sender) = 0;
  virtual void DocumentChanged(TObject* Sender) = 0;
  virtual void DocumentCleared(TObject* Sender) = 0;
  virtual void DocumentLinesDeleted(TObject* Sender, int Index, int Count) = 0;
  virtual void DocumentLinesInserted(TObject* Sender, int Index, int Count) = 0;
  virtual void DocumentLinesPut(TObject* Sender, int Index, int Count) = 0;
  // A record or a block was added to the undo list or the redo list.
  virtual void DocumentUndoAdded(TObject* Sender) = 0;

protected:
  ~TCodeEditDocumentWatcher() = default;
};

// The view that changes the text or undoes a change: the document keeps its
// state with each step and hands it back on undo and redo.
class TCodeEditDocumentView {
public:
  virtual TCodeEditViewState ViewState() const = 0;
  virtual void RestoreViewState(const TCodeEditViewState& State) = 0;
  // A replayed change replaced Removed lines from the 0-based Index on by
  // Inserted lines (marks below follow).
  virtual void LinesReplayed(int Index, int Removed, int Inserted) = 0;

protected:
  ~TCodeEditDocumentView() = default;
};

class TCodeEditDocument : private TCodeEditLineRecorder {
public:
  TCodeEditDocument();
  ~TCodeEditDocument();
  TCodeEditDocument(const TCodeEditDocument&) = delete;
  TCodeEditDocument& operator=(const TCodeEditDocument&) = delete;

  TCodeEditStringList* Lines() const { return lines_.get(); }
  TCodeEditUndoList* UndoList() const { return undoList_.get(); }
  TCodeEditUndoList* RedoList() const { return redoList_.get(); }

  // A view joins after those before it (once, however often it is added);
  // one that leaves hears nothing more, even of a change being told.
  void AddWatcher(TCodeEditDocumentWatcher* Watcher);
  void RemoveWatcher(TCodeEditDocumentWatcher* Watcher);
  int WatcherCount() const { return static_cast<int>(watchers_.size()); }

  // A command of View that changes the text, open until the scope is left:
  //   auto group = document->Group(this);
  // Groups nest; the outermost one is the step. View (may be null) is
  // asked for its state when the step begins and when it ends.
  [[nodiscard]] auto Group(TCodeEditDocumentView* View) {
    BeginGroup(View);
    return ScopeGuard([this] { EndGroup(); });
  }
  bool InGroup() const { return groupDepth_ > 0; }
  // The same without a scope, for a group opened part way through a
  // command; every BeginGroup needs its EndGroup.
  void BeginGroup(TCodeEditDocumentView* View);
  void EndGroup() noexcept;

  // Undoes (or redoes) the last step: one run of records with one change
  // number, a bracketed run, or, with GroupUndo, a run of records of one
  // reason. View gets back the state it had there.
  void Undo(TCodeEditDocumentView* View, bool GroupUndo) { Replay(false, View, GroupUndo); }
  void Redo(TCodeEditDocumentView* View, bool GroupUndo) { Replay(true, View, GroupUndo); }
  bool Replaying() const { return replaying_; }

  // Whether the text differs from the one last marked unmodified: undoing
  // back to the mark clears it, redoing past it sets it, and a mark whose
  // step the undo limit dropped is never reached again.
  bool Modified() const { return !undoList_->IsUnmodified(); }

private:
  bool Recording() const;
  void LinesReplacing(int Index, int Count) override;
  void LinesReplaced(int Index, int Count) override;
  // Gives the edits of the open group that wait for a record to the record
  // on top of the undo list when it belongs to the group.
  void TakePending();
  void Keep(TCodeEditLineEdit&& Edit);
  void Replay(bool Redoing, TCodeEditDocumentView* View, bool GroupUndo);
  void ReplayItem(TCodeEditUndoList* From, TCodeEditUndoList* To, bool Redoing, TCodeEditDocumentView* View);
  void ReplaceLines(int Index, int Count, const std::vector<AnsiString>& With);
  std::vector<AnsiString> CopyLines(int Index, int Count) const;
  // The text between two positions (1-based, either order); in column mode
  // the same characters of every line, joined by CR LF.
  AnsiString RangeText(TBufferCoord Start, TBufferCoord End, TCodeSelectionMode Mode) const;

  template <typename F>
  void Tell(F Call);

  std::unique_ptr<TCodeEditStringList> lines_;
  std::unique_ptr<TCodeEditUndoList> undoList_;
  std::unique_ptr<TCodeEditUndoList> redoList_;
  std::vector<TCodeEditDocumentWatcher*> watchers_;

  int groupDepth_ = 0;
  int groupNumber_ = 0;
  TCodeEditDocumentView* groupView_ = nullptr;
  TCodeEditViewState groupBefore_;
  // Edits of the open group made before any record of it.
  std::vector<TCodeEditLineEdit> pending_;
  // The lines about to be replaced, copied when told.
  int replacingIndex_ = 0;
  std::vector<AnsiString> replacing_;
  bool replacingTold_ = false;
  bool replaying_ = false;
};
