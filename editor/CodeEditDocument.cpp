#include "editor/CodeEditDocument.h"

#include <algorithm>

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
  auto added = [this](TObject* s) { Tell([s](auto* w) { w->DocumentUndoAdded(s); }); };
  undoList_->OnAddedUndo = added;
  redoList_->OnAddedUndo = added;
}

TCodeEditDocument::~TCodeEditDocument() {
  // The lines and lists go without telling anyone.
  watchers_.clear();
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
