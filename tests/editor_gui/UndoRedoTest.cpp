// Undo and redo: random runs of editing commands are undone back to the
// original bytes and caret and redone to the final ones, with Modified right
// at every step, with and without grouped undo; and the cases that show how
// groups, breaks, padding, line breaks and overwriting are reversed.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "EditorGuiSupport.h"
#include "platform/gui/Clipbrd.h"

namespace {

using R = TCodeUndoReason;
using enum TCodeSearchOption;

class UndoRedo : public ::testing::Test {
protected:
  void SetUp() override {
    engine = new TCodeEditSearch(w.form);
    w.ed->SetSearchEngine(engine);
    w.ed->SetWantTabs(true);
    Clipboard()->Clear();
  }
  virtual void Cmd(TCodeEditorCommand c, char ch = 0, void* data = nullptr) {
    w.ed->ProcessCommand(c, ch, data);
  }
  virtual ~UndoRedo() = default;
  void Goto(int x, int y) {
    TBufferCoord p(x, y);
    Cmd(ecGotoXY, 0, &p);
  }
  void SelectTo(int x, int y) {
    TBufferCoord p(x, y);
    Cmd(ecSelGotoXY, 0, &p);
  }
  void Type(const AnsiString& s) {
    for (char c : s) Cmd(ecChar, c);
  }
  int UndoAll() {
    int n = 0;
    while (w.ed->CanUndo() && n < 10000) {
      w.ed->Undo();
      ++n;
    }
    return n;
  }
  int RedoAll() {
    int n = 0;
    while (w.ed->CanRedo() && n < 10000) {
      w.ed->Redo();
      ++n;
    }
    return n;
  }

  EditorWindow w{40, 10};
  TCodeEditSearch* engine = nullptr;
};

// ---------------------------------------------------------------------------
// Cases

TEST_F(UndoRedo, TypingGroupsByReasonWithGroupedUndoAndByKeystrokeWithout) {
  w.ed->SetText("");
  Type("abc");
  EXPECT_EQ(w.ed->UndoList()->ItemCount(), 3);
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString(""));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(4, 1));

  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoGroupUndo});
  w.ed->SetText("");
  Type("abc");
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab"));
  EXPECT_EQ(UndoAll(), 2);
  EXPECT_EQ(w.ed->Text(), AnsiString(""));
}

TEST_F(UndoRedo, RedoKeepsStepsThatABreakSeparated) {
  w.ed->SetText("");
  Type("ab");
  Goto(1, 1);  // a caret move ends the step
  Type("cd");
  EXPECT_EQ(w.ed->Text(), AnsiString("cdab"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString(""));
  // One redo press redoes one step, not only the break.
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab"));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("cdab"));
  EXPECT_FALSE(w.ed->CanRedo());
  // The redone steps stay apart on the undo list.
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab"));
}

// A redone keystroke is the step it was: with grouped undo one undo and
// one redo take the three letters, and without it each comes back alone.
TEST_F(UndoRedo, ARedoneKeystrokeStaysAStepOfItsOwn) {
  w.ed->SetText("");
  Type("abc");
  w.ed->Undo();
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoGroupUndo});
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab"));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
  EXPECT_EQ(UndoAll(), 3);
  EXPECT_EQ(RedoAll(), 3);
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
}

// The undo limit counts the steps that change the text: caret moves
// between keystrokes do not use it up, and undoing over a selection typed
// over (a step of two records that grouped undo joins with the keystroke
// after it) keeps the count right, so that the list never holds more.
TEST_F(UndoRedo, TheLimitCountsChangesOfTheText) {
  struct Case {
    const char* name;
    std::function<void()> round;  // types one character or more, each a step
    int lost;  // steps the limit keeps fewer: the most a round held at once
               // above what it leaves
  };
  const std::vector<Case> cases = {
      {"keystroke and caret move",
       [&] {
         Type("x");
         Cmd(ecLineEnd);
       },
       0},
      {"typing over a selection, undone",
       [&] {
         Goto(1, 1);
         Type("v");
         Goto(3, 1);
         SelectTo(5, 1);
         Type("XY");
         w.ed->Undo();
         Goto(1, 1);
         Type("w");
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int limit : {3, 100}) {
      SCOPED_TRACE(limit);
      w.ed->SetMaxUndo(limit);
      w.ed->SetText("abcdefgh");
      for (int i = 0; i < limit + 30; ++i) {
        c.round();
        EXPECT_LE(w.ed->UndoList()->StepCount(), limit);
      }
      const AnsiString last = w.ed->Text();
      // Every keystroke the limit keeps comes back, and no more.
      UndoAll();
      EXPECT_EQ(w.ed->UndoList()->StepCount(), 0);
      EXPECT_EQ(w.ed->Text().size(), last.size() - static_cast<std::size_t>(limit - c.lost));
      RedoAll();
      EXPECT_EQ(w.ed->Text(), last);
    }
  }
}

TEST_F(UndoRedo, RedoOfPaddingPutsTheSpacesWhereTheyWere) {
  w.ed->SetText("abc");
  w.ed->SetModified(false);
  w.ed->SetCaretXY(BufferCoord(10, 1));
  Cmd(ecChar, 'x');
  EXPECT_EQ(w.ed->Text(), AnsiString("abc      x"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
  EXPECT_FALSE(w.ed->Modified());
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc      x"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(11, 1));
  EXPECT_TRUE(w.ed->Modified());
  // And again: the padding is taken away and put back every time.
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc      x"));
}

TEST_F(UndoRedo, RedoOfALineBreakRunsNoCommandAndKeepsTheIndent) {
  w.ed->SetText("    abcdef");
  w.ed->SetCaretXY(BufferCoord(8, 1));
  Cmd(ecLineBreak);
  const AnsiString broken = w.ed->Text();
  EXPECT_EQ(broken, AnsiString("    abc\r\n    def"));
  int commands = 0, hooks = 0;
  w.ed->OnProcessCommand = [&](TObject*, TCodeEditorCommand& c, char&, void*) {
    if (c == ecLineBreak) ++commands;
  };
  struct Hook {
    int* n;
    void Run(TObject*, bool, bool&, TCodeEditorCommand& c, char&, void*, void*) {
      if (c == ecLineBreak) ++*n;
    }
  } hook{&hooks};
  auto m = MakeMethod<&Hook::Run>(&hook);
  w.ed->RegisterCommandHandler(m, nullptr);
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("    abcdef"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(8, 1));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), broken);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(5, 2));
  EXPECT_EQ(commands, 0);
  EXPECT_EQ(hooks, 0);
  w.ed->UnregisterCommandHandler(m);
  // The redone break is undone as the typed one was.
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("    abcdef"));
}

TEST_F(UndoRedo, ABreakThatTrimmedBlanksGivesThemBack) {
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoTrimTrailingSpaces});
  w.ed->SetText("ab \t cd");
  w.ed->SetCaretXY(BufferCoord(6, 1));
  Cmd(ecLineBreak);
  EXPECT_EQ(w.ed->Text(), AnsiString("ab\r\ncd"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab \t cd"));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab\r\ncd"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab \t cd"));
}

TEST_F(UndoRedo, OverwritingIsRedoneAsOverwriting) {
  w.ed->SetText("abc");
  w.ed->SetInsertMode(false);
  w.ed->SetCaretXY(BufferCoord(2, 1));
  Cmd(ecChar, 'x');
  EXPECT_EQ(w.ed->Text(), AnsiString("axc"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(2, 1));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("axc"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(3, 1));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
}

// What a record holds on the redo list: an undone insert the text it takes
// out (not the text it had overwritten), an undone deletion nothing; redo
// gives the undo list the record it had before.
TEST_F(UndoRedo, TheRedoListHoldsWhatRedoPutsBack) {
  struct Case {
    const char* name;
    std::function<void()> edit;
    R reason;
    AnsiString undoText;  // the top undo record's text, before and after
    R redoReason;         // the top redo record, undone last
    AnsiString redoText;
  };
  const Case cases[] = {
      {"overwrite", [&] { w.ed->SetInsertMode(false); Goto(2, 1); Cmd(ecChar, 'x'); },
       R::crInsert, "b", R::crInsert, "x"},
      {"insert", [&] { Goto(2, 1); Cmd(ecChar, 'x'); }, R::crInsert, "", R::crInsert, "x"},
      {"backspace", [&] { Goto(3, 1); Cmd(ecDeleteLastChar); }, R::crQuietDelete, "b",
       R::crQuietDelete, ""},
      {"delete", [&] { Goto(2, 1); Cmd(ecDeleteChar); }, R::crQuietDeleteAfterCaret, "b",
       R::crQuietDeleteAfterCaret, ""},
      {"selection", [&] { Goto(1, 1); SelectTo(1, 2); Cmd(ecDeleteChar); }, R::crDelete,
       "abc\r\n", R::crDelete, ""},
      {"line break", [&] { Goto(2, 1); Cmd(ecLineBreak); }, R::crLineBreak, "bc", R::crLineBreak,
       ""},
      // Undone last, the blanks that carried the line out to the caret.
      {"padding", [&] { w.ed->SetCaretXY(BufferCoord(5, 2)); Cmd(ecChar, 'y'); }, R::crInsert, "",
       R::crPadSpaces, "   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.ed->SetText("abc\r\nd");
    w.ed->SetInsertMode(true);
    w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoScrollPastEol});
    c.edit();
    TCodeEditUndoItem* top = w.ed->UndoList()->PeekItem();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Reason(), c.reason);
    EXPECT_EQ(top->Text(), c.undoText);
    const AnsiString after = w.ed->Text();
    w.ed->Undo();
    EXPECT_EQ(w.ed->Text(), AnsiString("abc\r\nd"));
    TCodeEditUndoItem* back = w.ed->RedoList()->PeekItem();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Reason(), c.redoReason);
    EXPECT_EQ(back->Text(), c.redoText);
    w.ed->Redo();
    EXPECT_EQ(w.ed->Text(), after);
    top = w.ed->UndoList()->PeekItem();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Text(), c.undoText);
  }
}

// The records deletions and tabs put on the undo list, as a caller reading
// the list sees them: the join of two lines, blanks that carried a line out
// to a caret beyond its end (recorded even where trimming took them at
// once), a caret held inside a trimmed line, and a tab recorded up to where
// it ends. Undo gives the text back, redo the changed one.
TEST_F(UndoRedo, WhatDeletionsAndTabsRecord) {
  using enum TCodeSelectionMode;
  using enum TCodeEditorOption;
  struct Rec {
    R reason;
    TBufferCoord start, end;
    AnsiString text;
    TCodeSelectionMode mode = smNormal;
  };
  struct Case {
    const char* name;
    const char* text;
    TCodeEditorOptions options;  // besides the defaults without these three
    std::function<void()> edit;
    const char* after;
    std::vector<Rec> records;  // the command's, oldest first
  };
  const Case cases[] = {
      {"backspace at a line's start", "ab  \r\ncd", {eoTrimTrailingSpaces},
       [&] { Goto(1, 2); Cmd(ecDeleteLastChar); }, "abcd",
       {{R::crQuietDelete, BufferCoord(3, 1), BufferCoord(1, 2), "\r\n"}}},
      {"backspace leaving blanks that are trimmed", "ab   x", {eoTrimTrailingSpaces},
       [&] { Goto(7, 1); Cmd(ecDeleteLastChar); }, "ab",
       {{R::crQuietDelete, BufferCoord(3, 1), BufferCoord(7, 1), "x"}}},
      {"delete past a line's end", "ab\r\ncd", {eoScrollPastEol},
       [&] { Goto(5, 1); Cmd(ecDeleteChar); }, "ab  cd",
       {{R::crPadSpaces, BufferCoord(3, 1), BufferCoord(5, 1), ""},
        {R::crQuietDeleteAfterCaret, BufferCoord(5, 1), BufferCoord(1, 2), "\r\n"}}},
      {"delete a word past a line's end", "ab\r\n  cd", {eoScrollPastEol},
       [&] { Goto(5, 1); Cmd(ecDeleteWord); }, "ab  cd",
       {{R::crPadSpaces, BufferCoord(3, 1), BufferCoord(5, 1), ""},
        {R::crQuietDeleteAfterCaret, BufferCoord(5, 1), BufferCoord(3, 2), "\r\n  "}}},
      {"delete a word past a line's end, the blanks trimmed", "\r\n\r\nx", {eoTrimTrailingSpaces},
       [&] { Goto(1, 1); Type("  "); Cmd(ecDeleteWord); }, "\r\nx",
       {{R::crPadSpaces, BufferCoord(1, 1), BufferCoord(3, 1), ""},
        {R::crQuietDeleteAfterCaret, BufferCoord(3, 1), BufferCoord(1, 2), "\r\n"}}},
      {"delete to the line's end", "abc", {}, [&] { Goto(2, 1); Cmd(ecDeleteEOL); }, "a",
       {{R::crQuietDeleteAfterCaret, BufferCoord(2, 1), BufferCoord(4, 1), "bc"}}},
      {"delete to the line's start", "abc", {}, [&] { Goto(3, 1); Cmd(ecDeleteBOL); }, "c",
       {{R::crQuietDelete, BufferCoord(1, 1), BufferCoord(3, 1), "ab"}}},
      {"delete the last word", "ab cd", {}, [&] { Goto(6, 1); Cmd(ecDeleteLastWord); }, "ab ",
       {{R::crQuietDelete, BufferCoord(4, 1), BufferCoord(6, 1), "cd"}}},
      {"tab as spaces the trimming takes", "ab", {eoTrimTrailingSpaces, eoTabsToSpaces},
       [&] { Goto(3, 1); Cmd(ecTab); }, "ab",
       {{R::crInsert, BufferCoord(3, 1), BufferCoord(5, 1), ""}}},
      {"tab while lines are chosen", "ab", {}, [&] { Cmd(ecLineSelect); Goto(2, 1); Cmd(ecTab); }, "a\tb",
       {{R::crInsert, BufferCoord(2, 1), BufferCoord(3, 1), "", smLine}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.ed->SetOptions(CodeEditDefaultOptions -
                         TCodeEditorOptions{eoScrollPastEol, eoTrimTrailingSpaces, eoTabsToSpaces} +
                     c.options);
    w.ed->SetTabWidth(4);
    w.ed->SetText(c.text);
    w.ed->ClearUndo();
    Cmd(ecNormalSelect);
    const AnsiString before = w.ed->Text();
    c.edit();
    // The command's records are the newest (typing may come before them).
    TCodeEditUndoList* list = w.ed->UndoList();
    const int n = static_cast<int>(c.records.size());
    ASSERT_GE(list->ItemCount(), n);
    std::vector<Rec> got;
    for (int d = n - 1; d >= 0; --d) {
      const TCodeEditUndoItem* item = list->ItemBelowTop(d);
      got.push_back({item->Reason(), item->StartPos(), item->EndPos(), item->Text(), item->SelMode()});
    }
    for (std::size_t i = 0; i < c.records.size(); ++i) {
      const Rec& want = c.records[i];
      EXPECT_EQ(got[i].reason, want.reason) << i;
      EXPECT_EQ(got[i].start, want.start) << i;
      EXPECT_EQ(got[i].end, want.end) << i;
      EXPECT_EQ(got[i].text, want.text) << i;
      EXPECT_EQ(got[i].mode, want.mode) << i;
    }
    EXPECT_EQ(w.ed->Text(), AnsiString(c.after));
    UndoAll();
    EXPECT_EQ(w.ed->Text(), before);
    RedoAll();
    EXPECT_EQ(w.ed->Text(), AnsiString(c.after));
  }
}

TEST_F(UndoRedo, SelectionsAndCaretAfterUndoingDeletions) {
  // A selection made backwards and deleted comes back selected.
  w.ed->SetText("hello world");
  w.ed->SetCaretXY(BufferCoord(10, 1));
  SelectTo(4, 1);
  Cmd(ecDeleteLastChar);
  EXPECT_EQ(w.ed->Text(), AnsiString("helld"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("hello world"));
  EXPECT_EQ(w.ed->SelText(), AnsiString("lo wor"));
  // Backspace: no selection, the caret after the restored character.
  Goto(6, 1);
  Cmd(ecDeleteLastChar);
  EXPECT_EQ(w.ed->Text(), AnsiString("hell world"));
  w.ed->Undo();
  EXPECT_FALSE(w.ed->SelAvail());
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(6, 1));
}

TEST_F(UndoRedo, APasteIsOneStepAndANewKeystrokeEmptiesTheRedoList) {
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoGroupUndo});
  w.ed->SetText("one\r\ntwo");
  w.ed->SetCaretXY(BufferCoord(1, 1));
  SelectTo(1, 2);
  Cmd(ecCopy);
  Goto(4, 2);
  Cmd(ecPaste);
  EXPECT_EQ(w.ed->Text(), AnsiString("one\r\ntwoone\r\n"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("one\r\ntwo"));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("one\r\ntwoone\r\n"));
  w.ed->Undo();
  EXPECT_TRUE(w.ed->CanRedo());
  Type("z");
  EXPECT_FALSE(w.ed->CanRedo());
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("one\r\ntwoz"));
}

// Pastes of another program's text (no private block) and of private
// blocks, undone and redone: the text comes back exactly.
struct PasteCase {
  const char* name;
  AnsiString text;
  TBufferCoord caret;
  TBufferCoord selEnd;  // equal to the caret: no selection
  TCodeSelectionMode mode;
  bool foreign;  // CF_TEXT only; else a private block in the mode below
  TCodeSelectionMode blockMode;
  std::string clip;
  AnsiString pasted;  // the text after the paste
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

class UndoOfPastes : public UndoRedo, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(UndoOfPastes, UndoGivesBackTheTextAndRedoThePaste) {
  const PasteCase& c = GetParam();
  w.ed->SetText(c.text);
  w.ed->SetSelectionMode(c.mode);
  Goto(c.caret.Char, c.caret.Line);
  if (!(c.selEnd == c.caret)) SelectTo(c.selEnd.Char, c.selEnd.Line);
  if (c.foreign) {
    Clipboard()->SetAsText(c.clip);
  } else {
    Clipboard()->Open();
    Clipboard()->Clear();
    Clipboard()->SetBuffer(CodeEditClipboardFormat(),
                           std::string(1, static_cast<char>(c.blockMode)) + c.clip);
    Clipboard()->Close();
  }
  w.ed->ClearUndo();
  Cmd(ecPaste);
  EXPECT_EQ(w.ed->Text(), c.pasted);
  const TBufferCoord caretAfter = w.ed->CaretXY();
  UndoAll();
  EXPECT_EQ(w.ed->Text(), c.text);
  RedoAll();
  EXPECT_EQ(w.ed->Text(), c.pasted);
  EXPECT_EQ(w.ed->CaretXY(), caretAfter);
  UndoAll();
  EXPECT_EQ(w.ed->Text(), c.text);
}

const std::string kEmpty;
INSTANTIATE_TEST_SUITE_P(
    Cases, UndoOfPastes,
    ::testing::Values(
        // Line mode puts foreign text in at character 1 of the caret's line.
        PasteCase{"ForeignLinesInLineMode", "Bar\r\nBaz", BufferCoord(2, 1), BufferCoord(2, 1),
                  smLine, true, smNormal, "copied line\r\n", "copied line\r\nBar\r\nBaz"},
        PasteCase{"ForeignTextInLineModePastTheEnd", "Bar", BufferCoord(6, 1), BufferCoord(6, 1),
                  smLine, true, smNormal, "l,G", "l,GBar"},
        PasteCase{"ForeignTextInLineModeOverASelection", "one\r\ntwo\r\nthree",
                  BufferCoord(2, 1), BufferCoord(2, 2), smLine, true, smNormal, "x\r\ny",
                  "x\r\nythree"},
        // A private block of nothing but its mode byte changes nothing, or
        // only takes the selection away.
        PasteCase{"EmptyLineBlock", "abc\r\ndef", BufferCoord(2, 1), BufferCoord(2, 1), smNormal,
                  false, smLine, kEmpty, "abc\r\ndef"},
        PasteCase{"EmptyLineBlockOverASelection", "abc\r\ndef", BufferCoord(2, 1),
                  BufferCoord(3, 2), smNormal, false, smLine, kEmpty, "af"},
        PasteCase{"EmptyLineBlockOverALineSelection", "abc\r\ndef\r\nghi", BufferCoord(2, 1),
                  BufferCoord(2, 2), smLine, false, smLine, kEmpty, "ghi"},
        PasteCase{"EmptyNormalBlock", "abc", BufferCoord(2, 1), BufferCoord(2, 1), smNormal,
                  false, smNormal, kEmpty, "abc"},
        PasteCase{"EmptyColumnBlockOverAColumn", "abc\r\ndef", BufferCoord(2, 1),
                  BufferCoord(3, 2), smColumn, false, smColumn, kEmpty, "ac\r\ndf"}),
    [](const ::testing::TestParamInfo<PasteCase>& info) { return std::string(info.param.name); });

TEST_F(UndoRedo, ModifiedFollowsTheSavedState) {
  w.ed->SetText("abc");
  w.ed->SetModified(true);
  w.ed->SetModified(false);
  w.ed->SetCaretXY(BufferCoord(4, 1));
  Type("d");
  EXPECT_TRUE(w.ed->Modified());
  w.ed->Undo();
  EXPECT_FALSE(w.ed->Modified());
  w.ed->Redo();
  EXPECT_TRUE(w.ed->Modified());
  // Saved after typing: undoing makes it modified, redoing not.
  w.ed->SetModified(false);
  w.ed->Undo();
  EXPECT_TRUE(w.ed->Modified());
  w.ed->Redo();
  EXPECT_FALSE(w.ed->Modified());
}

TEST_F(UndoRedo, IndentAndUnindentComeBackInOneStepEach) {
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoTabsToSpaces});
  w.ed->SetText("\ta\r\n  b\r\nc");
  w.ed->SetCaretXY(BufferCoord(1, 1));
  SelectTo(2, 3);
  Cmd(ecBlockUnindent);
  EXPECT_EQ(w.ed->Text(), AnsiString("a\r\nb\r\nc"));
  Cmd(ecBlockIndent);
  EXPECT_EQ(w.ed->Text(), AnsiString("\ta\r\n\tb\r\n\tc"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("a\r\nb\r\nc"));
  w.ed->Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("\ta\r\n  b\r\nc"));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("a\r\nb\r\nc"));
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString("\ta\r\n\tb\r\n\tc"));
}

TEST_F(UndoRedo, ACommandOverManyPlacesIsOneStepForTheLimit) {
  // With the program's default limit of 100 steps, a command that makes
  // more changes than that comes back whole with one undo, and the step
  // before it stays.
  AnsiString many;
  for (int i = 0; i < 600; ++i) many += "ab ab\r\n";
  many += "end";
  struct Case {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<Case> cases = {
      {"replace-all",
       [&] {
         EXPECT_EQ(w.ed->SearchReplace("ab", "xyz", {soReplaceAll, soEntireScope}), 1200);
       }},
      {"column paste",
       [&] {
         w.ed->SetSelectionMode(smColumn);
         Goto(1, 1);
         SelectTo(3, 600);
         w.ed->CopyToClipboard();
         w.ed->SetSelectionMode(smNormal);
         Goto(6, 1);
         w.ed->PasteFromClipboard();
       }},
      {"block indent",
       [&] {
         Goto(1, 1);
         SelectTo(2, 600);
         Cmd(ecBlockIndent);
       }},
      {"upper case",
       [&] {
         Goto(1, 1);
         SelectTo(3, 600);
         Cmd(ecUpperCaseBlock);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    w.ed->SetMaxUndo(100);
    w.ed->SetText(many);
    w.ed->ClearUndo();
    Goto(4, 601);
    Type("!");
    const AnsiString before = w.ed->Text();
    c.run();
    ASSERT_NE(w.ed->Text(), before);
    const AnsiString after = w.ed->Text();
    w.ed->Undo();
    EXPECT_EQ(w.ed->Text(), before);
    w.ed->Undo();
    EXPECT_EQ(w.ed->Text(), many);
    EXPECT_FALSE(w.ed->CanUndo());
    RedoAll();
    EXPECT_EQ(w.ed->Text(), after);
  }
}

TEST_F(UndoRedo, NothingWhileReadOnly) {
  w.ed->SetText("");
  Type("ab");
  w.ed->SetReadOnly(true);
  w.ed->Undo();
  Cmd(ecUndo);
  EXPECT_EQ(w.ed->Text(), AnsiString("ab"));
  EXPECT_FALSE(w.ed->CanUndo());
  w.ed->SetReadOnly(false);
  w.ed->Undo();
  w.ed->SetReadOnly(true);
  w.ed->Redo();
  EXPECT_EQ(w.ed->Text(), AnsiString(""));
}

// ---------------------------------------------------------------------------
// The property

class RandomEditing : public UndoRedo {
protected:
  std::mt19937 rng;
  std::string log;  // what the run did, shown when it fails
  std::vector<AnsiString> snaps;
  bool recording = false;
  // Every state a command leaves is one an undo may come back to.
  void Cmd(TCodeEditorCommand c, char ch = 0, void* data = nullptr) override {
    int before = w.ed->UndoList()->ItemCount();
    w.ed->ProcessCommand(c, ch, data);
    Record(before);
  }
  // Whether the last recorded change made the last state (a save there
  // marks that state).
  bool lastMadeState = false;
  void Record(int before) {
    if (w.ed->UndoList()->ItemCount() != before) lastMadeState = w.ed->Text() != snaps.back();
    if (recording && w.ed->UndoList()->ItemCount() != before && w.ed->Text() != snaps.back()) {
      snaps.push_back(w.ed->Text());
      log += "-> state " + std::to_string(snaps.size() - 1) + ":\n" + w.ed->Text() + "\n";
      log += Records(w.ed->UndoList(), w.ed->UndoList()->ItemCount() - before);
    }
  }
  // The top n records of a list.
  static std::string Records(TCodeEditUndoList* u, int n) {
    std::vector<std::unique_ptr<TCodeEditUndoItem>> items;
    std::string out;
    // Looking must not tell the editor anything.
    TNotifyEvent added = u->OnAddedUndo;
    u->OnAddedUndo = nullptr;
    for (int i = 0; i < n; ++i)
      if (auto it = u->PopItem()) items.push_back(std::move(it));
    for (auto i = items.rbegin(); i != items.rend(); ++i) {
      const auto& it = **i;
      out += "   r" + std::to_string(static_cast<int>(it.Reason())) + " m" +
             std::to_string(static_cast<int>(it.SelMode())) + " " + std::to_string(it.StartPos().Char) +
             "," + std::to_string(it.StartPos().Line) + "-" + std::to_string(it.EndPos().Char) + "," +
             std::to_string(it.EndPos().Line) + " n" + std::to_string(it.ChangeNumber()) + " [" +
             it.Text() + "]\n";
      u->PushItem(std::move(*i));
    }
    u->OnAddedUndo = added;
    return out;
  }
  std::string Where() {
    TBufferCoord c = w.ed->CaretXY(), b = w.ed->BlockBegin(), e = w.ed->BlockEnd();
    return " caret " + std::to_string(c.Char) + "," + std::to_string(c.Line) + " block " +
           std::to_string(b.Char) + "," + std::to_string(b.Line) + "-" + std::to_string(e.Char) +
           "," + std::to_string(e.Line) + " mode " + std::to_string(static_cast<int>(w.ed->ActiveSelectionMode())) +
           (w.ed->InsertMode() ? "" : " overwrite");
  }
  int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }

  AnsiString RandomWord() {
    static const char* words[] = {"abc", "if", "x", "\xef\xf0\xe8\xe2\xe5\xf2", "a_b", "(q)", "aa",
                                  "Ab", "  ", "\t", "zz9"};
    return words[Rand(0, 10)];
  }
  AnsiString RandomText() {
    AnsiString t;
    int lines = Rand(1, 6);
    for (int l = 0; l < lines; ++l) {
      if (l) t += "\r\n";
      int words = Rand(0, 5);
      for (int i = 0; i < words; ++i) {
        if (i) t += Rand(0, 3) ? " " : "\t";
        t += RandomWord();
      }
    }
    return t;
  }
  TBufferCoord RandomPos() {
    int n = std::max(1, w.ed->Lines()->Count());
    int y = Rand(1, n);
    int len = y <= w.ed->Lines()->Count() ? static_cast<int>(w.ed->Lines()->Strings(y - 1).size()) : 0;
    return BufferCoord(Rand(1, len + 3), y);
  }
  void RandomCaret() {
    TBufferCoord p = RandomPos();
    Cmd(ecGotoXY, 0, &p);
  }
  TCodeSelectionMode RandomMode() {
    static const TCodeSelectionMode modes[] = {smNormal, smNormal, smLine, smColumn};
    return modes[Rand(0, 3)];
  }
  void RandomSelection() {
    w.ed->SetSelectionMode(RandomMode());
    RandomCaret();
    TBufferCoord p = RandomPos();
    Cmd(ecSelGotoXY, 0, &p);
  }
  // Text as another program puts it on the clipboard: any line breaks,
  // sometimes a final one, sometimes nothing at all.
  AnsiString RandomClipText() {
    if (Rand(0, 7) == 0) return AnsiString();
    AnsiString t = RandomText();
    if (Rand(0, 2) == 0) t += "\r\n";
    if (Rand(0, 2) == 0) {
      AnsiString lf;
      for (char c : t)
        if (c != '\r') lf += c;
      t = lf;
    }
    return t;
  }
  // Pastes over a selection or at the caret, in a random mode.
  void PasteSomewhere() {
    if (Rand(0, 1)) {
      RandomSelection();
    } else {
      w.ed->SetSelectionMode(RandomMode());
      RandomCaret();
    }
    log += "paste" + Where() + "\n";
    Cmd(ecPaste);
  }

  // One random command, possibly after moving the caret or selecting.
  void RandomCommand() {
    int what = Rand(0, 23);
    if (Rand(0, 2) == 0) RandomSelection();
    else if (Rand(0, 1) == 0) RandomCaret();
    w.ed->SetInsertMode(Rand(0, 5) != 0);
    log += "cmd " + std::to_string(what) + Where() + "\n";
    switch (what) {
      case 0:
      case 1:
      case 2: Type(RandomWord().substr(0, static_cast<std::size_t>(Rand(1, 3)))); break;
      case 3: Cmd(ecLineBreak); break;
      case 4: Cmd(ecInsertLine); break;
      case 5: Cmd(ecDeleteLastChar); break;
      case 6: Cmd(ecDeleteChar); break;
      case 7: Cmd(ecDeleteWord); break;
      case 8: Cmd(ecDeleteLastWord); break;
      case 9: Cmd(ecDeleteEOL); break;
      case 10: Cmd(ecDeleteBOL); break;
      case 11: Cmd(ecDeleteLine); break;
      case 12: Cmd(ecTab); break;
      case 13: Cmd(ecShiftTab); break;
      case 14: Cmd(ecBlockIndent); break;
      case 15: Cmd(ecBlockUnindent); break;
      case 16:
      case 17: {
        // A paste in the mode of a block copied just before (normal, line
        // or column), over a selection or at the caret.
        RandomSelection();
        Cmd(ecCopy);
        if (Rand(0, 1)) RandomSelection();
        else RandomCaret();
        Cmd(ecPaste);
        break;
      }
      case 18: Cmd(ecCut); break;
      case 19: Cmd(ecToggleCaseBlock); break;
      case 20: {
        static const char* pats[] = {"a", "b", "x", "aa", "\t"};
        static const char* reps[] = {"", "Q", "yyy", "\r\n", "a"};
        TCodeSearchOptions o{soReplaceAll};
        if (Rand(0, 1)) o.Include(soEntireScope);
        if (Rand(0, 1)) o.Include(soSelectedOnly);
        int before = w.ed->UndoList()->ItemCount();
        w.ed->SearchReplace(pats[Rand(0, 4)], reps[Rand(0, 4)], o);
        Record(before);
        break;
      }
      case 22: {
        // Another program's text.
        AnsiString t = RandomClipText();
        log += "foreign [" + t + "]\n";
        Clipboard()->SetAsText(t);
        PasteSomewhere();
        break;
      }
      case 23: {
        // A private block of any mode, empty ones too.
        auto mode = static_cast<char>(Rand(0, 2));
        AnsiString t = Rand(0, 3) ? RandomText() : AnsiString();
        log += "block " + std::to_string(mode) + " [" + t + "]\n";
        Clipboard()->Open();
        Clipboard()->Clear();
        Clipboard()->SetBuffer(CodeEditClipboardFormat(), std::string(1, mode) + t);
        Clipboard()->Close();
        PasteSomewhere();
        break;
      }
      case 21: {
        TCodeSearchOptions o{soReplace};
        if (Rand(0, 1)) o.Include(soBackwards);
        int before = w.ed->UndoList()->ItemCount();
        w.ed->SearchReplace("b", "BB", o);
        Record(before);
        break;
      }
    }
  }

  void RunSeed(unsigned seed, TCodeEditorOptions options) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    rng.seed(seed);
    w.ed->SetOptions(options);
    w.ed->SetSelectionMode(smNormal);
    AnsiString text = RandomText();
    if (options.Contains(eoTrimTrailingSpaces)) {
      // A trimming editor holds no trailing blanks to begin with.
      TStringList l;
      l.SetText(text);
      text.clear();
      for (int i = 0; i < l.Count(); ++i)
        text += (i ? "\r\n" : "") + TCustomCodeEdit::TrimTrailingSpaces(l.Strings(i));
    }
    w.ed->SetText(text);
    w.ed->ClearUndo();
    w.ed->SetModified(true);
    w.ed->SetModified(false);
    // The first and the last command type at a known caret, so that undoing
    // all and redoing all have a caret to come back to.
    TBufferCoord start = RandomPos();
    start.Char = std::min(start.Char, static_cast<int>(w.ed->Lines()->Count() ? w.ed->Lines()->Strings(start.Line - 1).size() : 0) + 1);
    w.ed->SetCaretXY(start);
    w.ed->SetInsertMode(true);
    snaps = {w.ed->Text()};
    recording = true;
    const TBufferCoord startCaret = w.ed->CaretXY();
    Cmd(ecChar, 'S');
    int steps = Rand(5, 40);
    int save = Rand(-1, steps);
    int savedAt = -1;
    log = "start:\n" + w.ed->Text() + "\n";
    for (int i = 0; i < steps; ++i) {
      RandomCommand();
      if (i == save && lastMadeState) {
        w.ed->SetModified(false);
        savedAt = static_cast<int>(snaps.size()) - 1;
      }
    }
    w.ed->SetInsertMode(true);
    RandomCaret();
    Cmd(ecChar, 'E');
    recording = false;
    const TBufferCoord endCaret = w.ed->CaretXY();
    const AnsiString finalText = w.ed->Text();
    ASSERT_LT(w.ed->UndoList()->ItemCount(), w.ed->MaxUndo());
    EXPECT_TRUE(w.ed->Modified());
    EXPECT_FALSE(w.ed->CanRedo());

    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      // Every undo lands on an earlier state; Modified is off exactly at
      // the saved one.
      int k = static_cast<int>(snaps.size()) - 1;
      while (w.ed->CanUndo()) {
        w.ed->Undo();
        // A step may change nothing visible (spaces that trimming took).
        int j = k;
        if (w.ed->Text() != snaps[static_cast<std::size_t>(k)])
          for (j = k - 1; j >= 0 && snaps[static_cast<std::size_t>(j)] != w.ed->Text();) --j;
        ASSERT_GE(j, 0) << "undo reached a state never seen:\n" << w.ed->Text() << "\nfrom state " << k << "\n" << log;
        k = j;
        if (savedAt >= 0 && snaps[static_cast<std::size_t>(savedAt)] != snaps[static_cast<std::size_t>(k)]) {
          EXPECT_TRUE(w.ed->Modified()) << "at state " << k;
        }
      }
      EXPECT_EQ(w.ed->Text(), snaps.front());
      EXPECT_EQ(w.ed->CaretXY(), startCaret);
      EXPECT_EQ(w.ed->Modified(), savedAt != -1);
      k = 0;
      while (w.ed->CanRedo()) {
        w.ed->Redo();
        int j = k;
        if (w.ed->Text() != snaps[static_cast<std::size_t>(k)])
          for (j = k + 1; j < static_cast<int>(snaps.size()) && snaps[static_cast<std::size_t>(j)] != w.ed->Text();)
            ++j;
        ASSERT_LT(j, static_cast<int>(snaps.size())) << "redo reached a state never seen:\n"
                                                     << w.ed->Text() << "\nfrom state " << k << "\n" << log;
        // Arriving at the saved state (a later step may change nothing
        // visible and yet be a change).
        bool arrived = j != k;
        k = j;
        if (savedAt >= 0 && k == savedAt && arrived) {
          EXPECT_FALSE(w.ed->Modified()) << "at the saved state " << k << " mark "
                                         << w.ed->UndoList()->UnmodifiedNumber() << " top\n"
                                         << Records(w.ed->UndoList(), 3) << log;
        }
        if (savedAt >= 0 && snaps[static_cast<std::size_t>(savedAt)] != snaps[static_cast<std::size_t>(k)]) {
          EXPECT_TRUE(w.ed->Modified()) << "at state " << k;
        }
      }
      EXPECT_EQ(w.ed->Text(), finalText);
      EXPECT_EQ(w.ed->CaretXY(), endCaret);
      EXPECT_EQ(w.ed->Modified(), savedAt != static_cast<int>(snaps.size()) - 1);
    }
  }
};

TEST_F(RandomEditing, UndoAllAndRedoAllWithGroupedUndo) {
  for (unsigned seed = 1; seed <= 300; ++seed) {
    RunSeed(seed, CodeEditDefaultOptions);
    if (HasFatalFailure() || HasFailure()) return;
  }
}

TEST_F(RandomEditing, UndoAllAndRedoAllWithoutGrouping) {
  TCodeEditorOptions o = CodeEditDefaultOptions;
  o.Exclude(eoGroupUndo);
  o.Include(eoAutoSizeMaxScrollWidth);
  for (unsigned seed = 1001; seed <= 1300; ++seed) {
    RunSeed(seed, o);
    if (HasFatalFailure() || HasFailure()) return;
  }
}

TEST_F(RandomEditing, UndoAllAndRedoAllWithTabsAndTabIndent) {
  TCodeEditorOptions o = CodeEditDefaultOptions;
  o.Exclude(eoTabsToSpaces);
  o.Include(eoTabIndent);
  for (unsigned seed = 2001; seed <= 2300; ++seed) {
    RunSeed(seed, o);
    if (HasFatalFailure() || HasFailure()) return;
  }
}

}  // namespace


namespace {

TEST_F(RandomEditing, UndoAllAndRedoAllWithWordWrap) {
  w.ed->SetWordWrap(true);
  for (unsigned seed = 3001; seed <= 3200; ++seed) {
    RunSeed(seed, CodeEditDefaultOptions);
    if (HasFatalFailure() || HasFailure()) return;
  }
}

}  // namespace
