// The document apart from any view: every view showing it hears of each
// change of its lines and of each record added to its lists, in the order
// the views came; a view that leaves hears nothing more.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <random>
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

// A view that only keeps a caret: what the document hands back.
struct CaretView : TCodeEditDocumentView {
  TCodeEditViewState ViewState() const override {
    TCodeEditViewState s;
    s.Caret = s.BlockBegin = s.BlockEnd = caret;
    s.Known = true;
    return s;
  }
  void RestoreViewState(const TCodeEditViewState& State) override { caret = State.Caret; }
  void LinesReplayed(int, int Removed, int Inserted) override { shift += Inserted - Removed; }
  TBufferCoord TextInserted(const TCodeEditInsertion& Done) override {
    caret = Done.End;
    caret.Char = std::min(caret.Char, maxX);
    return caret;
  }
  TBufferCoord caret{1, 1};
  // A view that keeps its caret inside a limit.
  int maxX = INT_MAX;
  int shift = 0;
};

void Record(TCodeEditDocument& doc, TCodeUndoReason reason = TCodeUndoReason::crInsert) {
  doc.UndoList()->AddUndoChange(reason, BufferCoord(1, 1), BufferCoord(1, 1), "", TCodeSelectionMode::smNormal);
}

// Whatever way a command changes the lines, and whatever its records say
// (or whether it adds one before its changes, after them or not at all),
// undo gives the text back exactly and redo the changed one; the view gets
// back where it stood before and after.
TEST(CodeEditDocumentUndo, UndoGivesTheTextBackExactlyWhateverTheRecordsSay) {
  struct Case {
    const char* name;
    int records;  // 0: none; 1: before the changes; 2: before and after
  };
  for (Case c : {Case{"no record", 0}, Case{"a record first", 1}, Case{"records around", 2}}) {
    SCOPED_TRACE(c.name);
    TCodeEditDocument doc;
    CaretView view;
    doc.Lines()->SetText("alpha\r\n  beta  \r\ngamma\r\ndelta");
    const AnsiString before = doc.Lines()->Text();
    {
      auto group = doc.Group(&view);
      if (c.records >= 1) Record(doc, TCodeUndoReason::crDelete);
      doc.Lines()->SetStrings(0, "ALPHA");
      doc.Lines()->SetStrings(0, "ALPHA!");
      doc.Lines()->Insert(1, "new");
      doc.Lines()->Delete(2);  // "  beta  " with its blanks
      doc.Lines()->Exchange(0, 2);
      doc.Lines()->InsertLines(3, 2);
      doc.Lines()->DeleteLines(0, 1);
      doc.Lines()->Add("last");
      if (c.records >= 2) Record(doc);
      view.caret = BufferCoord(3, 4);
    }
    const AnsiString after = doc.Lines()->Text();
    EXPECT_EQ(doc.UndoList()->StepCount(), 1);
    view.caret = BufferCoord(9, 9);
    doc.Undo(&view, false);
    EXPECT_EQ(doc.Lines()->Text(), before);
    EXPECT_EQ(view.caret, BufferCoord(1, 1));
    EXPECT_FALSE(doc.UndoList()->CanUndo());
    doc.Redo(&view, false);
    EXPECT_EQ(doc.Lines()->Text(), after);
    EXPECT_EQ(view.caret, BufferCoord(3, 4));
    doc.Undo(&view, false);
    EXPECT_EQ(doc.Lines()->Text(), before);
  }
}

// Changes outside a group, or while the list is locked, are not recorded
// (loading a text is not undone); nothing changes on undo then.
TEST(CodeEditDocumentUndo, OnlyChangesInAnUnlockedGroupAreRecorded) {
  TCodeEditDocument doc;
  CaretView view;
  doc.Lines()->SetText("a\r\nb");
  EXPECT_FALSE(doc.UndoList()->CanUndo());
  {
    auto group = doc.Group(&view);
    auto locked = doc.UndoList()->Locked();
    doc.Lines()->SetStrings(0, "x");
  }
  EXPECT_FALSE(doc.UndoList()->CanUndo());
  {
    auto group = doc.Group(&view);
    doc.Lines()->SetStrings(1, "y");
  }
  ASSERT_EQ(doc.UndoList()->ItemCount(), 1);
  doc.Undo(&view, false);
  EXPECT_EQ(doc.Lines()->Text(), AnsiString("x\r\nb"));
}

// The lists as a whole: a break ends a run only where there is one, locking
// keeps both lists as they are until unlocked, clearing empties both.
TEST(CodeEditDocumentUndo, BreaksLocksAndClearingOfTheLists) {
  TCodeEditDocument doc;
  CaretView view;
  doc.Lines()->SetText("a\r\nb");
  doc.GroupBreak();
  EXPECT_FALSE(doc.UndoList()->CanUndo());
  auto change = [&](int Line, const char* Text) {
    auto group = doc.Group(&view);
    doc.PutLine(Line, Text, false, {{TCodeUndoReason::crInsert, BufferCoord(1, Line), BufferCoord(2, Line), "", {}}});
  };
  change(1, "x");
  doc.GroupBreak();
  EXPECT_EQ(doc.UndoList()->ItemCount(), 2);
  EXPECT_EQ(doc.UndoList()->LastChangeReason(), TCodeUndoReason::crGroupBreak);
  {
    auto locked = doc.UndoLocked();
    change(2, "y");
  }
  EXPECT_EQ(doc.UndoList()->ItemCount(), 2);
  change(2, "z");
  doc.Undo(&view, false);
  EXPECT_EQ(doc.Lines()->Strings(1), AnsiString("y"));
  ASSERT_TRUE(doc.UndoList()->CanUndo());
  ASSERT_TRUE(doc.RedoList()->CanUndo());
  doc.ClearUndo();
  EXPECT_FALSE(doc.UndoList()->CanUndo());
  EXPECT_FALSE(doc.RedoList()->CanUndo());
}

// Groups nest into one step; the undo limit keeps or drops a step whole.
TEST(CodeEditDocumentUndo, AGroupIsOneStepForTheLimit) {
  TCodeEditDocument doc;
  CaretView view;
  doc.UndoList()->SetMaxUndoActions(2);
  doc.Lines()->SetText("0");
  for (int i = 1; i <= 3; ++i) {
    auto group = doc.Group(&view);
    {
      auto inner = doc.Group(&view);
      doc.Lines()->Add(AnsiString(1, static_cast<char>('0' + i)));
      Record(doc);
    }
    doc.Lines()->SetStrings(0, AnsiString(1, static_cast<char>('a' + i)));
    Record(doc);
  }
  EXPECT_EQ(doc.UndoList()->StepCount(), 2);
  EXPECT_EQ(doc.UndoList()->ItemCount(), 4);
  doc.Undo(&view, false);
  EXPECT_EQ(doc.Lines()->Text(), AnsiString("c\r\n1\r\n2"));
  doc.Undo(&view, false);
  EXPECT_EQ(doc.Lines()->Text(), AnsiString("b\r\n1"));
  doc.Undo(&view, false);  // the first step went with the limit
  EXPECT_EQ(doc.Lines()->Text(), AnsiString("b\r\n1"));
}

// Modified follows the save point: undoing back to it clears the flag,
// redoing past it sets it, and a save point whose state the limit dropped
// is never reached again.
TEST(CodeEditDocumentUndo, ModifiedIsKeptAgainstTheSavePoint) {
  TCodeEditDocument doc;
  CaretView view;
  auto step = [&](const char* line) {
    auto group = doc.Group(&view);
    doc.Lines()->Add(line);
    Record(doc);
  };
  EXPECT_FALSE(doc.Modified());
  step("a");
  step("b");
  doc.UndoList()->MarkUnmodified(true);  // saved
  EXPECT_FALSE(doc.Modified());
  step("c");
  EXPECT_TRUE(doc.Modified());
  doc.Undo(&view, false);
  EXPECT_FALSE(doc.Modified());
  doc.Undo(&view, false);
  EXPECT_TRUE(doc.Modified());
  doc.Redo(&view, false);
  EXPECT_FALSE(doc.Modified());
  doc.Redo(&view, false);
  EXPECT_TRUE(doc.Modified());

  // Saved with nothing to undo; the limit then drops the first step: the
  // saved text cannot be reached by undoing any more.
  struct Case {
    const char* name;
    int savedAfter;  // steps made before the save
    bool reachable;
  };
  for (Case c : {Case{"saved at the bottom", 0, false}, Case{"saved after the dropped step", 1, true},
                 Case{"saved after a kept step", 2, true}}) {
    SCOPED_TRACE(c.name);
    TCodeEditDocument d;
    d.UndoList()->SetMaxUndoActions(2);
    auto add = [&](const char* line) {
      auto group = d.Group(&view);
      d.Lines()->Add(line);
      Record(d);
    };
    for (int i = 0; i < c.savedAfter; ++i) add("s");
    const AnsiString saved = d.Lines()->Text();
    d.UndoList()->MarkUnmodified(true);
    for (int i = c.savedAfter; i < 3; ++i) add("t");
    bool reached = false;
    while (d.UndoList()->CanUndo()) {
      d.Undo(&view, false);
      if (!d.Modified()) {
        reached = true;
        EXPECT_EQ(d.Lines()->Text(), saved);
      }
    }
    EXPECT_EQ(reached, c.reachable);
  }
}

// Random changes of every kind in random groups, small edits of a line
// again and again among them, some records locked out: undoing everything
// gives the first text back exactly, redoing everything the last one.
TEST(CodeEditDocumentUndo, RandomChangesAreUndoneExactly) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    TCodeEditDocument doc;
    CaretView view;
    doc.UndoList()->SetMaxUndoActions(10000);
    doc.Lines()->SetText("one\r\ntwo\r\n\r\nthree  ");
    const AnsiString first = doc.Lines()->Text();
    auto word = [&] { return AnsiString(rng() % 4, static_cast<char>('a' + rng() % 26)) + (rng() % 3 ? "" : " \t"); };
    for (int g = 0; g < 30; ++g) {
      auto group = doc.Group(&view);
      for (int k = static_cast<int>(rng() % 5); k >= 0; --k) {
        TCodeEditStringList* l = doc.Lines();
        const int n = l->Count();
        switch (rng() % 11) {
          case 0: l->Add(word()); break;
          case 1: l->Insert(static_cast<int>(rng() % (n + 1)), word()); break;
          case 2: if (n) l->SetStrings(static_cast<int>(rng() % n), word()); break;
          case 3: if (n) l->Delete(static_cast<int>(rng() % n)); break;
          case 4: l->InsertLines(static_cast<int>(rng() % (n + 1)), static_cast<int>(rng() % 3)); break;
          case 5: if (n) l->DeleteLines(static_cast<int>(rng() % n), static_cast<int>(rng() % 3) + 1); break;
          case 6: if (n > 1) l->Exchange(static_cast<int>(rng() % n), static_cast<int>(rng() % n)); break;
          case 7: if (rng() % 4 == 0) l->Clear(); break;
          case 8:
            // A few small edits of one line, each over the one before.
            if (n) {
              const int i = static_cast<int>(rng() % n);
              for (int e = static_cast<int>(rng() % 4); e >= 0; --e) {
                AnsiString s = l->Strings(i);
                const std::size_t at = rng() % (s.size() + 1);
                s.replace(at, std::min<std::size_t>(rng() % 4, s.size() - at), AnsiString(rng() % 3, "ab c"[rng() % 4]));
                l->SetStrings(i, s);
              }
            }
            break;
          case 9:
            // Changes in place inside a line, among puts of it.
            if (n) {
              const int i = static_cast<int>(rng() % n);
              for (int e = static_cast<int>(rng() % 4); e >= 0; --e) {
                const int len = l->StringLength(i);
                const int at = static_cast<int>(rng() % static_cast<unsigned>(len + 1));
                l->ReplaceText(i, at, static_cast<int>(rng() % 4), AnsiString(rng() % 3, "ab c"[rng() % 4]));
                if (rng() % 3 == 0) l->SetStrings(i, l->Strings(i) + "z");
              }
            }
            break;
          default: Record(doc, rng() % 2 ? TCodeUndoReason::crInsert : TCodeUndoReason::crDelete);
        }
      }
    }
    const AnsiString last = doc.Lines()->Text();
    while (doc.UndoList()->CanUndo()) doc.Undo(&view, rng() % 2 == 0);
    EXPECT_EQ(doc.Lines()->Text(), first);
    while (doc.RedoList()->CanUndo()) doc.Redo(&view, rng() % 2 == 0);
    EXPECT_EQ(doc.Lines()->Text(), last);
  }
}

// A line put over a line keeps only the part that changed, and a line put
// again joins the edit before it: each way a line can be written, once or
// again and again within a step, is undone and redone byte for byte, twice
// over (the second time from what the first undo kept).
TEST(CodeEditDocumentUndo, LinePutsAreUndoneExactly) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    Lines text;
    std::vector<std::pair<int, std::string>> puts;  // line index, new text
  };
  const std::string longLine(300, 'x');
  const std::string high("\xC0\xFF\x80\x00z", 5);  // bytes above 127 and a zero byte
  const std::vector<Case> cases = {
      {"a middle replaced", {"    $total = $total + 1;"}, {{0, "    $sum = $total + 1;"}}},
      {"a deletion, then an insertion there", {"    $total = 1;"}, {{0, "     = 1;"}, {0, "    $sum = 1;"}}},
      {"a repeated letter taken", {"aaaa"}, {{0, "aaa"}}},
      {"a repeated letter put in", {"abba"}, {{0, "abbba"}}},
      {"typing", {"ab"}, {{0, "aXb"}, {0, "aXYb"}, {0, "aXYZb"}}},
      {"typing, then taking it back", {"ab"}, {{0, "aXb"}, {0, "ab"}}},
      {"apart on one line", {"0123456789"}, {{0, "A123456789"}, {0, "A12345678B"}}},
      {"the second over the first", {"0123456789"}, {{0, "01AB6789"}, {0, "0Z9"}}},
      {"the second inside the first", {"0123456789"}, {{0, "01ABCDEF89"}, {0, "01AxxF89"}}},
      {"emptied and filled", {"hello"}, {{0, ""}, {0, "world"}}},
      {"an empty line filled", {""}, {{0, "new"}}},
      {"two lines in turn", {"one", "two"}, {{0, "One"}, {1, "twO"}, {0, "ONE"}}},
      {"a long line", {longLine}, {{0, longLine.substr(0, 150) + "mid" + longLine.substr(140)}}},
      {"a long line replaced", {longLine + "a"}, {{0, "b" + longLine}}},
      {"bytes of every kind", {"a" + high + "b"}, {{0, "a" + high + high + "b"}, {0, high}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCodeEditDocument doc;
    CaretView view;
    for (const std::string& l : c.text) doc.Lines()->Add(l);
    const AnsiString before = doc.Lines()->Text();
    {
      auto group = doc.Group(&view);
      Record(doc);
      for (const auto& [line, text] : c.puts) doc.Lines()->SetStrings(line, text);
    }
    const AnsiString after = doc.Lines()->Text();
    for (int round = 0; round < 2; ++round) {
      doc.Undo(&view, false);
      EXPECT_EQ(doc.Lines()->Text(), before);
      doc.Redo(&view, false);
      EXPECT_EQ(doc.Lines()->Text(), after);
    }
  }

  // Far down a long text (line numbers of several bytes), lines put in by
  // the step then written again, and long lines taken out.
  TCodeEditDocument doc;
  CaretView view;
  for (int i = 0; i < 70000; ++i) doc.Lines()->Add("line " + std::to_string(i));
  const AnsiString before = doc.Lines()->Text();
  {
    auto group = doc.Group(&view);
    Record(doc);
    doc.Lines()->SetStrings(69999, "last line");
    doc.Lines()->Insert(20000, "inserted");
    doc.Lines()->SetStrings(20000, "inserted, then changed");
    doc.Lines()->SetStrings(20001, "after it");
    doc.Lines()->Insert(30000, std::string(200, 'q'));
    doc.Lines()->DeleteLines(29999, 3);
  }
  const AnsiString after = doc.Lines()->Text();
  doc.Undo(&view, false);
  EXPECT_EQ(doc.Lines()->Text(), before);
  doc.Redo(&view, false);
  EXPECT_EQ(doc.Lines()->Text(), after);
}

// A change inside a line gives the line PutLine would give it, trimmed or
// not, and is undone and redone byte for byte; its record holds the bytes
// it took, not the line.
TEST(CodeEditDocumentEdit, AChangeInsideALineIsALinePutInPlace) {
  struct Case {
    const char* line;
    int at, count;  // 1-based character, bytes replaced
    const char* text;
  };
  const Case cases[] = {
      {"abcdef", 3, 0, "X"},       {"abcdef", 7, 0, "X"},     {"abcdef", 2, 3, ""},
      {"abcdef", 1, 6, "new"},     {"ab  cd  ", 3, 0, "x"},   {"ab  cd  ", 7, 0, " "},
      {"ab    ", 3, 0, " \t"},     {"ab    ", 3, 0, "x "},    {"ab  cd", 5, 2, ""},
      {"  ", 1, 0, " "},           {"a\tb", 2, 1, "\t\t"},    {"", 1, 0, "typed "},
      {"abc  def", 4, 2, ""},      {"abc ", 5, 0, "x"},       {"xyz", 2, 1, " "},
  };
  for (bool trim : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << '"' << c.line << "\" at " << c.at << " -" << c.count << " +\"" << c.text
                                      << '"' << (trim ? " trimmed" : ""));
      AnsiString put = c.line;
      put.replace(static_cast<std::size_t>(c.at - 1), static_cast<std::size_t>(c.count), c.text);
      TCodeEditDocument expected;
      expected.Lines()->Add(c.line);
      expected.PutLine(1, put, trim);

      TCodeEditDocument doc;
      CaretView view;
      doc.Lines()->Add("before");
      doc.Lines()->Add(c.line);
      const AnsiString first = doc.Lines()->Text();
      {
        auto group = doc.Group(&view);
        doc.ReplaceInLine(2, c.at, c.count, c.text, trim,
                          {{TCodeUndoReason::crInsert, BufferCoord(c.at, 2), BufferCoord(c.at, 2), "", {}}});
      }
      EXPECT_EQ(doc.Lines()->Strings(1), expected.Lines()->Strings(0));
      EXPECT_LT(doc.UndoList()->PeekItem()->HeldBytes(), 200u);
      const AnsiString last = doc.Lines()->Text();
      for (int round = 0; round < 2; ++round) {
        doc.Undo(&view, false);
        EXPECT_EQ(doc.Lines()->Text(), first);
        doc.Redo(&view, false);
        EXPECT_EQ(doc.Lines()->Text(), last);
      }
    }
  }
  // The record of a change on a long line holds the change.
  TCodeEditDocument doc;
  CaretView view;
  doc.Lines()->Add(AnsiString(1 << 20, 'q'));
  {
    auto group = doc.Group(&view);
    doc.ReplaceInLine(1, 1000, 3, "typed", true, {{TCodeUndoReason::crInsert, BufferCoord(1000, 1), BufferCoord(1005, 1), "", {}}});
  }
  EXPECT_LT(doc.UndoList()->PeekItem()->HeldBytes(), 200u);
  doc.Undo(&view, false);
  EXPECT_TRUE(doc.Lines()->Strings(0) == AnsiString(1 << 20, 'q'));
}

// A copy of a list holds what its records hold (their edits, the texts
// they hold once undone, the view states): a second document with the same
// text redoes and undoes from the copy exactly as the first would.
TEST(CodeEditDocumentUndo, ACopiedListReplaysTheSame) {
  TCodeEditDocument doc;
  CaretView view;
  doc.Lines()->SetText("alpha beta\r\ngamma");
  const AnsiString before = doc.Lines()->Text();
  {
    auto group = doc.Group(&view);
    doc.Delete(TCodeUndoReason::crDelete, BufferCoord(1, 1), BufferCoord(7, 1), TCodeSelectionMode::smNormal);
    TCodeEditInsert insert;
    insert.Reason = TCodeUndoReason::crInsert;
    insert.RecordAt = insert.At = BufferCoord(1, 1);
    insert.Text = "ALPHA\r\nnew ";
    doc.Insert(&view, insert);
    view.caret = BufferCoord(5, 2);
  }
  const AnsiString after = doc.Lines()->Text();
  doc.Undo(&view, false);
  ASSERT_EQ(doc.Lines()->Text(), before);

  TCodeEditDocument copy;
  CaretView copyView;
  copy.Lines()->SetText(before);
  copy.RedoList()->Assign(doc.RedoList());
  ASSERT_EQ(copy.RedoList()->ItemCount(), doc.RedoList()->ItemCount());
  for (int d = 0; d < doc.RedoList()->ItemCount(); ++d) {
    const TCodeEditUndoItem* a = doc.RedoList()->ItemBelowTop(d);
    const TCodeEditUndoItem* b = copy.RedoList()->ItemBelowTop(d);
    EXPECT_EQ(b->Text(), a->Text()) << d;
    EXPECT_EQ(b->HasInverseText(), a->HasInverseText()) << d;
    EXPECT_EQ(b->Edits().size(), a->Edits().size()) << d;
  }
  copy.Redo(&copyView, false);
  EXPECT_EQ(copy.Lines()->Text(), after);
  EXPECT_EQ(copyView.caret, BufferCoord(5, 2));
  copy.Undo(&copyView, false);
  EXPECT_EQ(copy.Lines()->Text(), before);
  EXPECT_EQ(copyView.caret, BufferCoord(1, 1));
}

// How much one undo takes back: a step (one change number), with grouped
// undo a run of steps of one reason (never of indents) up to a break, and a
// bracketed run whole; one redo puts the same back.
TEST(CodeEditDocumentUndo, OneUndoTakesBackAStepOrARunOfLikeSteps) {
  struct Case {
    const char* name;
    const char* steps;  // i insert, d delete, n indent, | a break, ( ) a bracketed run
    bool groupUndo;
    int linesLeft;  // after one undo
  };
  const Case cases[] = {
      {"one step without grouping", "iii", false, 2},
      {"like steps with grouping", "iii", true, 0},
      {"unlike steps with grouping", "iid", true, 2},
      {"a break ends the run", "ii|ii", true, 2},
      {"indents never run together", "nnn", true, 2},
      {"a bracketed run", "i(id)", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCodeEditDocument doc;
    CaretView view;
    TCodeEditUndoList* undo = doc.UndoList();
    int lines = 0;
    for (const char* p = c.steps; *p; ++p) {
      switch (*p) {
        case '|': undo->AddGroupBreak(); break;
        case '(': Record(doc, TCodeUndoReason::crPasteBegin); break;
        case ')': Record(doc, TCodeUndoReason::crPasteEnd); break;
        default: {
          auto group = doc.Group(&view);
          doc.Lines()->Add(AnsiString(1, *p));
          ++lines;
          Record(doc, *p == 'i' ? TCodeUndoReason::crInsert
                      : *p == 'd' ? TCodeUndoReason::crDelete
                                  : TCodeUndoReason::crIndent);
        }
      }
    }
    const AnsiString all = doc.Lines()->Text();
    doc.Undo(&view, c.groupUndo);
    EXPECT_EQ(doc.Lines()->Count(), c.linesLeft);
    doc.Redo(&view, c.groupUndo);
    EXPECT_EQ(doc.Lines()->Text(), all);
    EXPECT_EQ(lines, doc.Lines()->Count());
  }
}

}  // namespace


// The document's own text changes: each changes the lines and records what
// it did (the reason, the positions as given, the text taken, the mode), and
// undo gives the text back exactly, in all three selection modes.
TEST(CodeEditDocumentEdit, DeletionsAndInsertionsRecordThemselves) {
  using R = TCodeUndoReason;
  using enum TCodeSelectionMode;
  struct Rec {
    R reason;
    TBufferCoord start, end;
    AnsiString text;
    TCodeSelectionMode mode;
  };
  struct Case {
    const char* name;
    std::function<void(TCodeEditDocument&, CaretView&)> edit;
    std::vector<AnsiString> lines;
    std::vector<Rec> records;  // oldest first
  };
  auto insert = [](R Reason, TBufferCoord At, const AnsiString& Text, TCodeSelectionMode Mode) {
    TCodeEditInsert i;
    i.Reason = Reason;
    i.RecordAt = Mode == smLine ? BufferCoord(1, At.Line) : At;
    i.RecordMode = Mode;
    i.At = At;
    i.Text = Text;
    i.Mode = Mode;
    return i;
  };
  const Case cases[] = {
      {"normal over lines",
       [](auto& d, auto&) { d.Delete(R::crDelete, BufferCoord(3, 1), BufferCoord(2, 3), smNormal); },
       {"alamma"},
       {{R::crDelete, BufferCoord(3, 1), BufferCoord(2, 3), "pha\r\nbeta\r\ng", smNormal}}},
      {"drawn backwards, recorded as drawn",
       [](auto& d, auto&) { d.Delete(R::crDeleteAfterCaret, BufferCoord(2, 3), BufferCoord(3, 1), smNormal); },
       {"alamma"},
       {{R::crDeleteAfterCaret, BufferCoord(2, 3), BufferCoord(3, 1), "pha\r\nbeta\r\ng", smNormal}}},
      {"whole lines",
       [](auto& d, auto&) { d.Delete(R::crDelete, BufferCoord(2, 1), BufferCoord(1, 2), smLine); },
       {"gamma"},
       {{R::crDelete, BufferCoord(2, 1), BufferCoord(1, 2), "alpha\r\nbeta\r\n", smLine}}},
      {"whole lines to the end",
       [](auto& d, auto&) { d.Delete(R::crDelete, BufferCoord(1, 2), BufferCoord(1, 3), smLine); },
       {"alpha", ""},
       {{R::crDelete, BufferCoord(1, 2), BufferCoord(1, 3), "beta\r\ngamma", smLine}}},
      {"a column",
       [](auto& d, auto&) { d.Delete(R::crDelete, BufferCoord(4, 1), BufferCoord(2, 3), smColumn); },
       {"aha", "ba", "gma"},
       {{R::crDelete, BufferCoord(4, 1), BufferCoord(2, 3), "lp\r\net\r\nam", smColumn}}},
      {"text over a line break",
       [&](auto& d, auto& v) { d.Insert(&v, insert(R::crPaste, BufferCoord(3, 2), "X\r\nY", smNormal)); },
       {"alpha", "beX", "Yta", "gamma"},
       {{R::crPaste, BufferCoord(3, 2), BufferCoord(2, 3), "", smNormal}}},
      {"past the line's end",
       [&](auto& d, auto& v) { d.Insert(&v, insert(R::crInsert, BufferCoord(8, 1), "Z", smNormal)); },
       {"alpha  Z", "beta", "gamma"},
       {{R::crPadSpaces, BufferCoord(6, 1), BufferCoord(8, 1), "", smNormal},
        {R::crInsert, BufferCoord(8, 1), BufferCoord(9, 1), "", smNormal}}},
      {"recorded up to the caret a view holds back",
       [&](auto& d, auto& v) {
         v.maxX = 6;
         d.Insert(&v, insert(R::crInsert, BufferCoord(6, 1), "XY", smNormal));
       },
       {"alphaXY", "beta", "gamma"},
       {{R::crInsert, BufferCoord(6, 1), BufferCoord(6, 1), "", smNormal}}},
      {"recorded up to the text's end",
       [&](auto& d, auto& v) {
         v.maxX = 6;
         TCodeEditInsert i = insert(R::crInsert, BufferCoord(6, 1), "XY", smNormal);
         i.RecordToTextEnd = true;
         d.Insert(&v, i);
       },
       {"alphaXY", "beta", "gamma"},
       {{R::crInsert, BufferCoord(6, 1), BufferCoord(8, 1), "", smNormal}}},
      {"lines",
       [&](auto& d, auto& v) { d.Insert(&v, insert(R::crPaste, BufferCoord(3, 2), "L1\r\n", smLine)); },
       {"alpha", "L1", "beta", "gamma"},
       {{R::crPaste, BufferCoord(1, 2), BufferCoord(1, 3), "", smLine}}},
      {"a column below the last line",
       [&](auto& d, auto& v) { d.Insert(&v, insert(R::crPaste, BufferCoord(3, 2), "P\r\nQ\r\nR", smColumn)); },
       {"alpha", "bePta", "gaQmma", "  R"},
       {{R::crPaste, BufferCoord(3, 2), BufferCoord(4, 2), "", smColumn},
        {R::crPaste, BufferCoord(3, 3), BufferCoord(4, 3), "", smColumn},
        {R::crLineBreak, BufferCoord(7, 3), BufferCoord(7, 3), "", smNormal},
        {R::crPaste, BufferCoord(3, 4), BufferCoord(4, 4), "", smColumn}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCodeEditDocument doc;
    CaretView view;
    doc.Lines()->SetText("alpha\r\nbeta\r\ngamma");
    const AnsiString before = doc.Lines()->Text();
    {
      auto group = doc.Group(&view);
      c.edit(doc, view);
    }
    std::vector<AnsiString> lines;
    for (int i = 0; i < doc.Lines()->Count(); ++i) lines.push_back(doc.Lines()->Strings(i));
    EXPECT_EQ(lines, c.lines);
    ASSERT_EQ(doc.UndoList()->ItemCount(), static_cast<int>(c.records.size()));
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const TCodeEditUndoItem* item = doc.UndoList()->ItemBelowTop(static_cast<int>(c.records.size() - 1 - i));
      const Rec& want = c.records[i];
      EXPECT_EQ(item->Reason(), want.reason) << i;
      EXPECT_EQ(item->StartPos(), want.start) << i;
      EXPECT_EQ(item->EndPos(), want.end) << i;
      EXPECT_EQ(item->Text(), want.text) << i;
      EXPECT_EQ(item->SelMode(), want.mode) << i;
    }
    const AnsiString after = doc.Lines()->Text();
    doc.Undo(&view, false);
    EXPECT_EQ(doc.Lines()->Text(), before);
    doc.Redo(&view, false);
    EXPECT_EQ(doc.Lines()->Text(), after);
  }
}
