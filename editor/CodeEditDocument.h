#pragma once
// The text an editor shows, apart from the editor: the lines and the undo
// and redo lists, and the views that show them. Several views may show one
// document; each is told of every change of the lines and of every record
// added to either list, in the order the views came.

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

class TCodeEditDocument {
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

private:
  template <typename F>
  void Tell(F Call);

  std::unique_ptr<TCodeEditStringList> lines_;
  std::unique_ptr<TCodeEditUndoList> undoList_;
  std::unique_ptr<TCodeEditUndoList> redoList_;
  std::vector<TCodeEditDocumentWatcher*> watchers_;
};
