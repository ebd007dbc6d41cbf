// The document apart from any view: every view showing it hears of each
// change of its lines and of each record added to its lists, in the order
// the views came; a view that leaves hears nothing more.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/CodeEditDocument.h"

namespace {

struct View : TCodeEditDocumentWatcher {
  View(std::string Name, std::vector<std::string>& Heard) : name(std::move(Name)), heard(Heard) {}
  void Note(const char* What) { heard.push_back(name + ":" + What); }
  void DocumentChanging(TObject*) override { Note("changing"); }
  void DocumentChanged(TObject*) override {
    Note("changed");
    if (onChanged) onChanged();
  }
  void DocumentCleared(TObject*) override { Note("cleared"); }
  void DocumentLinesDeleted(TObject*, int, int) override { Note("deleted"); }
  void DocumentLinesInserted(TObject*, int, int) override { Note("inserted"); }
  void DocumentLinesPut(TObject*, int, int) override { Note("put"); }
  void DocumentUndoAdded(TObject* Sender) override { Note(Sender == undo ? "undo" : "redo"); }
  std::string name;
  std::vector<std::string>& heard;
  std::function<void()> onChanged;
  TObject* undo = nullptr;
};

TEST(CodeEditDocument, EveryViewHearsEachChangeInTheOrderItCame) {
  TCodeEditDocument doc;
  std::vector<std::string> heard;
  View a("a", heard), b("b", heard);
  a.undo = b.undo = doc.UndoList();
  doc.AddWatcher(&a);
  doc.AddWatcher(&b);
  doc.AddWatcher(&a);  // once only
  EXPECT_EQ(doc.WatcherCount(), 2);

  doc.Lines()->Add("one");
  EXPECT_EQ(heard, (std::vector<std::string>{"a:changing", "b:changing", "a:inserted", "b:inserted",
                                             "a:changed", "b:changed"}));
  heard.clear();
  doc.UndoList()->AddUndoChange(TCodeUndoReason::crInsert, BufferCoord(1, 1), BufferCoord(4, 1), "",
                                TCodeSelectionMode::smNormal);
  doc.RedoList()->AddUndoChange(TCodeUndoReason::crInsert, BufferCoord(1, 1), BufferCoord(4, 1), "",
                                TCodeSelectionMode::smNormal);
  EXPECT_EQ(heard, (std::vector<std::string>{"a:undo", "b:undo", "a:redo", "b:redo"}));

  // A view that leaves while a change is told hears nothing more of it.
  heard.clear();
  a.onChanged = [&] { doc.RemoveWatcher(&b); };
  doc.Lines()->SetStrings(0, "two");
  EXPECT_EQ(heard, (std::vector<std::string>{"a:changing", "b:changing", "a:put", "b:put", "a:changed"}));
  heard.clear();
  a.onChanged = nullptr;
  doc.Lines()->Clear();
  EXPECT_EQ(heard, (std::vector<std::string>{"a:changing", "a:cleared", "a:changed"}));
  doc.RemoveWatcher(&a);
  heard.clear();
  doc.Lines()->Add("three");
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(doc.Lines()->Strings(0), "three");
}

}  // namespace
