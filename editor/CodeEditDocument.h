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

#include <initializer_list>
#include <memory>
#include <string_view>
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

// What an insertion did: where its text ends, and the whole lines it added
// from a 1-based line on.
struct TCodeEditInsertion {
  TBufferCoord End;
  int AddedAt = 0;
  int Added = 0;
};

// An insertion of text at a position in a selection mode (see Insert).
struct TCodeEditInsert {
  // The record of the whole insertion, in normal and line mode: crNothing
  // for none (the caller records it its own way).
  TCodeUndoReason Reason = TCodeUndoReason::crNothing;
  // Where the record says the text starts, and its mode.
  TBufferCoord RecordAt;
  TCodeSelectionMode RecordMode = TCodeSelectionMode::smNormal;
  TBufferCoord At;
  AnsiString Text;
  TCodeSelectionMode Mode = TCodeSelectionMode::smNormal;
  // In column mode the record of the whole insertion is added too.
  bool WholeInColumnMode = false;
  // Blanks the insertion puts at a line's end are not stored.
  bool Trim = false;
  // The blanks that carry a short line out to the text, the lines a column
  // adds below the text and a column's pieces are recorded.
  bool RecordParts = true;
  // The record of the whole insertion ends where the inserted text ends,
  // not where the view's caret comes to stand (a caret held inside the line
  // by the view's limits).
  bool RecordToTextEnd = false;
};

// A record a change adds to the undo list: its reason (crNothing for
// none), where it says the change runs, the text it holds and its mode.
struct TCodeEditRecord {
  TCodeUndoReason Reason = TCodeUndoReason::crNothing;
  TBufferCoord Start;
  TBufferCoord End;
  AnsiString Text;
  TCodeSelectionMode Mode = TCodeSelectionMode::smNormal;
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
  // Text this view inserted (Insert) ends at Done.End: the view puts its
  // caret there, within its limits, moves its marks and tells where the
  // caret stands; the insertion's record ends there.
  virtual TBufferCoord TextInserted(const TCodeEditInsertion& Done) = 0;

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

  // Text changes. Each changes the lines and records itself on the undo
  // list (nothing while the list is locked); a reason of crNothing records
  // nothing.
  //
  // Deletes the text between Start and End (either order) in Mode: in line
  // mode the whole lines, in column mode the same characters of every line.
  // The record holds Start and End as given and the text taken.
  void Delete(TCodeUndoReason Reason, const TBufferCoord& Start, const TBufferCoord& End,
              TCodeSelectionMode Mode);
  // Inserts a text for View (see TCodeEditInsert): in normal mode at its
  // position, in line mode as lines in front of its line, in column mode a
  // line of it a line further down each, at the same character.
  void Insert(TCodeEditDocumentView* View, const TCodeEditInsert& What);
  // Changes of single lines by a command that knows what it did: each
  // changes the lines, then adds its records in their order.
  //
  // Stores Text as line Line (1-based), without its trailing blanks when
  // Trim.
  void PutLine(int Line, const AnsiString& Text, bool Trim, std::initializer_list<TCodeEditRecord> Records = {});
  // Replaces Count characters of line Line (1-based) from Char (1-based) on
  // by Text, in place, without its trailing blanks when Trim (the line
  // then holds none at its end, as PutLine leaves it).
  void ReplaceInLine(int Line, int Char, int Count, std::string_view Text, bool Trim,
                     std::initializer_list<TCodeEditRecord> Records = {});
  // Inserts Text as a line in front of the 0-based Index.
  void InsertLine(int Index, const AnsiString& Text, std::initializer_list<TCodeEditRecord> Records = {});
  // Takes out the line at the 0-based Index.
  void DeleteLine(int Index, std::initializer_list<TCodeEditRecord> Records = {});
  // Records that change no text but tell undo where the view stood: the
  // caret (crCaret), the selection (crSelection), a block before and after
  // an indent (crIndent) and the blanks an unindent took (crUnindent).
  void Mark(const TCodeEditRecord& Record);
  // A paste's bracket: its two records hold the selection of View (may be
  // null) as it stands when each is added, from its begin to its end.
  void BeginPaste(TCodeEditDocumentView* View);
  void EndPaste(TCodeEditDocumentView* View);

  // Text helpers the views share.
  // Characters From (1-based) up to, not including, To of S; empty outside.
  static AnsiString Slice(const AnsiString& S, int From, int To);
  // Splits text at CR LF, CR or LF; n breaks give n + 1 pieces.
  static std::vector<AnsiString> SplitLines(const AnsiString& Text);
  static AnsiString TrimTrailingSpaces(const AnsiString& S);
  // The text between two positions (1-based, either order): in normal mode
  // the run of text, in line mode the whole lines, each but the text's last
  // one with its line break, in column mode the same characters of every
  // line, joined by CR LF.
  AnsiString RangeText(TBufferCoord Start, TBufferCoord End, TCodeSelectionMode Mode) const;
  // A column block between two positions (either order) spans the display
  // columns From .. To - 1, each end's column read on its own line. Of line
  // Line it holds the characters First .. Last - 1 that start in those
  // columns (positions past the line's end stand for blanks), so copying,
  // deleting and drawing the block take the same characters of every line.
  void ColumnBlockColumns(TBufferCoord Start, TBufferCoord End, int& From, int& To) const;
  void ColumnBlockLine(int Line, int From, int To, int& First, int& Last) const;

  // The undo and redo lists as a whole.
  //
  // Ends the run of like changes on top of the undo list, so that grouped
  // undo stops there; nothing on an empty list.
  void GroupBreak();
  // Empties both lists.
  void ClearUndo();
  // While locked, changes of the text record nothing on either list. Every
  // LockUndo needs its UnlockUndo; UndoLocked() pairs them for a scope.
  void LockUndo();
  void UnlockUndo();
  [[nodiscard]] auto UndoLocked() {
    LockUndo();
    return ScopeGuard([this] { UnlockUndo(); });
  }

  // Whether the text differs from the one last marked unmodified: undoing
  // back to the mark clears it, redoing past it sets it, and a mark whose
  // step the undo limit dropped is never reached again.
  bool Modified() const { return !undoList_->IsUnmodified(); }

private:
  bool Recording() const;
  void LinesReplacing(int Index, int Count) override;
  void LinesReplaced(int Index, int Count) override;
  void TextReplacing(int Index, int Offset, std::string_view Removed, int Inserted) override;
  // ReplaceInLine on the 0-based Index, recording nothing of its own.
  void ReplaceText(int Index, int Offset, int Count, std::string_view Text, bool Trim);
  // Gives the edits of the open group that wait for a record to the record
  // on top of the undo list when it belongs to the group.
  void TakePending();
  // The record a change of the lines made now is kept with: the group's
  // newest record, or the edits that wait for one.
  TCodeEditUndoItem& EditHolder();
  void Replay(bool Redoing, TCodeEditDocumentView* View, bool GroupUndo);
  void ReplayItem(TCodeEditUndoList* From, TCodeEditUndoList* To, bool Redoing, TCodeEditDocumentView* View);
  // Replaces Count lines from Index on by With and writes the inverse.
  void ReplaceLines(int Index, int Count, const std::vector<std::string_view>& With);
  void ReplayEdit(const TCodeEditLineEdit& Edit);
  AnsiString LineAt(int Line) const;
  void PasteBracket(TCodeUndoReason Reason, TCodeEditDocumentView* View);
  void AddRecords(std::initializer_list<TCodeEditRecord> Records);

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
  TCodeEditUndoItem pending_;
  // The lines about to be replaced, copied when told: one line into a
  // string kept from change to change, more into a list.
  int replacingIndex_ = 0;
  int replacingCount_ = 0;
  AnsiString replacingLine_;
  std::vector<AnsiString> replacing_;
  bool replacingTold_ = false;
  bool replaying_ = false;
  // Room reused from record to record while replaying.
  std::vector<TCodeEditLineEdit> replayEdits_;
  TCodeEditEditWriter inverse_;
};
