// The primitive that replaces the selection in each mode, the SelText
// writer and its undo records, leading whitespace, and word bounds.

#include <gtest/gtest.h>

#include "EditorGuiSupport.h"

namespace {

using R = TCodeUndoReason;

class TextChange : public ::testing::Test {
protected:
  std::vector<R> Reasons() {
    std::vector<R> r;
    TCodeEditUndoList* u = w.ed->UndoList();
    std::vector<std::unique_ptr<TCodeEditUndoItem>> items;
    while (auto i = u->PopItem()) items.push_back(std::move(i));
    for (auto it = items.rbegin(); it != items.rend(); ++it) r.push_back((*it)->Reason());
    for (auto it = items.rbegin(); it != items.rend(); ++it) u->PushItem(std::move(*it));
    return r;
  }
  EditorWindow w{40, 10};
};

TEST_F(TextChange, InsertingInNormalMode) {
  w.ed->SetText("abcd");
  w.ed->SetCaretXY(BufferCoord(3, 1));
  w.ed->SetSelTextPrimitiveEx(smNormal, "x\r\ny", true);
  EXPECT_EQ(w.ed->Text(), AnsiString("abx\r\nycd"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(2, 2));
  // Lone LF and CR breaks split lines too; the caret ends after the text.
  w.ed->SetText("abcd");
  w.ed->SetCaretXY(BufferCoord(2, 1));
  w.ed->SetSelTextPrimitiveEx(smNormal, "1\n2\r3", true);
  EXPECT_EQ(w.ed->Text(), AnsiString("a1\r\n2\r\n3bcd"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(2, 3));
  // Beyond the end of the line the left side is padded.
  w.ed->SetText("ab");
  w.ed->SetCaretXY(BufferCoord(5, 1));
  w.ed->SetSelTextPrimitiveEx(smNormal, "z", true);
  EXPECT_EQ(w.ed->Text(), AnsiString("ab  z"));
}

TEST_F(TextChange, MarksFollowInsertedLines) {
  w.ed->SetText("a\r\nb\r\nc");
  w.ed->SetBookMark(1, 1, 2);
  w.ed->SetCaretXY(BufferCoord(2, 1));
  w.ed->SetSelTextPrimitiveEx(smNormal, "\r\n\r\n", true);
  int x = 0, y = 0;
  ASSERT_TRUE(w.ed->GetBookMark(1, x, y));
  EXPECT_EQ(y, 4);
  // A line block deleted above the mark moves it up.
  w.ed->SetSelectionMode(smLine);
  w.ed->SetBlockBegin(BufferCoord(1, 1));
  w.ed->SetBlockEnd(BufferCoord(1, 2));
  w.ed->SetSelTextPrimitive("");
  ASSERT_TRUE(w.ed->GetBookMark(1, x, y));
  EXPECT_EQ(y, 2);
}

TEST_F(TextChange, InsertingInLineMode) {
  w.ed->SetText("one\r\ntwo");
  w.ed->SetCaretXY(BufferCoord(3, 2));
  w.ed->SetSelTextPrimitiveEx(smLine, "a\nb\n", true);
  EXPECT_EQ(w.ed->Text(), AnsiString("one\r\na\r\nb\r\ntwo"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(1, 4));
  // A piece after the last break goes before the caret line's text.
  w.ed->SetSelTextPrimitiveEx(smLine, "c\r\nd", true);
  EXPECT_EQ(w.ed->Text(), AnsiString("one\r\na\r\nb\r\nc\r\ndtwo"));
}

TEST_F(TextChange, InsertingAColumnBelowTheLastLineAddsLines) {
  w.ed->SetText("abcdefgh");
  w.ed->SetCaretXY(BufferCoord(5, 1));
  w.ed->UndoList()->Clear();
  w.ed->SetSelTextPrimitiveEx(smColumn, "X\r\nY\r\nZ", true);
  EXPECT_EQ(w.ed->Text(), AnsiString("abcdXefgh\r\n    Y\r\n    Z"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(6, 3));
  EXPECT_EQ(Reasons(), (std::vector<R>{R::crPaste, R::crLineBreak, R::crPaste, R::crLineBreak,
                                       R::crPaste}));
  TCodeEditUndoItem* last = w.ed->UndoList()->PeekItem();
  EXPECT_EQ(last->StartPos(), BufferCoord(5, 3));
  EXPECT_EQ(last->EndPos(), BufferCoord(6, 3));
  // Lines shorter than the column are padded first.
  w.ed->SetText("abcdef\r\na");
  w.ed->SetCaretXY(BufferCoord(4, 1));
  w.ed->SetSelTextPrimitiveEx(smColumn, "1\n2", false);
  EXPECT_EQ(w.ed->Text(), AnsiString("abc1def\r\na  2"));
}

TEST_F(TextChange, ReplacingAColumnBlockDrawnRightToLeft) {
  w.ed->SetText("abcdef\r\nabcdef");
  w.ed->SetSelectionMode(smColumn);
  w.ed->SetBlockBegin(BufferCoord(5, 1));
  w.ed->SetBlockEnd(BufferCoord(2, 2));
  EXPECT_EQ(w.ed->SelText(), AnsiString("bcd\r\nbcd"));
  w.ed->SetSelTextPrimitive("X\r\nY");
  EXPECT_EQ(w.ed->Text(), AnsiString("aXef\r\naYef"));
}

TEST_F(TextChange, SelTextWriterIsOneUndoStep) {
  w.ed->SetText("hello world");
  w.ed->SetBlockBegin(BufferCoord(7, 1));
  w.ed->SetBlockEnd(BufferCoord(12, 1));
  w.ed->UndoList()->Clear();
  w.ed->SetSelText("there");
  EXPECT_EQ(w.ed->Text(), AnsiString("hello there"));
  EXPECT_EQ(Reasons(), (std::vector<R>{R::crDelete, R::crInsert}));
  TCodeEditUndoItem* ins = w.ed->UndoList()->PeekItem();
  EXPECT_EQ(ins->StartPos(), BufferCoord(7, 1));
  EXPECT_EQ(ins->EndPos(), BufferCoord(12, 1));
  auto top = w.ed->UndoList()->PopItem();
  EXPECT_EQ(w.ed->UndoList()->PeekItem()->ChangeNumber(), top->ChangeNumber());
  EXPECT_EQ(w.ed->UndoList()->PeekItem()->Text(), AnsiString("world"));
}

TEST_F(TextChange, LeadingWhitespaceAndSpacing) {
  w.ed->SetTabWidth(4);
  EXPECT_EQ(w.ed->LeftSpaces("\t  x"), 3);
  EXPECT_EQ(w.ed->LeftSpacesEx("\t  x", true), 6);
  EXPECT_EQ(w.ed->LeftSpaces(""), 0);
  EXPECT_EQ(w.ed->GetLeftSpacing(6, true), AnsiString("      "));  // tabs to spaces is on
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoTabsToSpaces});
  EXPECT_EQ(w.ed->GetLeftSpacing(6, true), AnsiString("\t  "));
  EXPECT_EQ(w.ed->GetLeftSpacing(3, true), AnsiString("   "));
  EXPECT_EQ(w.ed->GetLeftSpacing(6, false), AnsiString("      "));
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoAutoIndent});
  EXPECT_EQ(w.ed->LeftSpaces("   x"), 0);
  EXPECT_EQ(TCustomCodeEdit::TrimTrailingSpaces("a b \t "), AnsiString("a b"));
}

TEST_F(TextChange, WordBounds) {
  w.ed->SetText("  foo.bar(\xef\xf0\xe8\xe2\xe5\xf2_1)  \r\nnext");
  struct C {
    int x;
    TBufferCoord start, end, next, prev;
  };
  for (C c : std::vector<C>{
           {4, {3, 1}, {6, 1}, {7, 1}, {3, 1}},
           {8, {7, 1}, {10, 1}, {11, 1}, {7, 1}},
           {13, {11, 1}, {19, 1}, {22, 1}, {11, 1}},
       }) {
    SCOPED_TRACE(c.x);
    TBufferCoord p(c.x, 1);
    EXPECT_EQ(w.ed->GetWordStartAt(p), c.start);
    EXPECT_EQ(w.ed->GetWordEndAt(p), c.end);
    EXPECT_EQ(w.ed->GetNextWordStartAt(p), c.next);
    EXPECT_EQ(w.ed->GetPrevWordStartAt(p), c.prev);
  }
  // From the end of a line the next word is on the next line.
  EXPECT_EQ(w.ed->GetNextWordStartAt(BufferCoord(21, 1)), BufferCoord(1, 2));
  EXPECT_EQ(w.ed->GetPrevWordStartAt(BufferCoord(1, 2)), BufferCoord(22, 1));
  w.ed->SetCaretXY(BufferCoord(13, 1));
  EXPECT_EQ(w.ed->GetWordAtCursor(), AnsiString("\xef\xf0\xe8\xe2\xe5\xf2_1"));
}

TEST_F(TextChange, SelectAllAndWordBlock) {
  w.ed->SetText("ab cd\r\nef");
  w.ed->SelectAll();
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(3, 2));
  EXPECT_EQ(w.ed->SelText(), AnsiString("ab cd\r\nef"));
  w.ed->SetWordBlock(BufferCoord(5, 1));
  EXPECT_EQ(w.ed->SelText(), AnsiString("cd"));
  // At the end of a word the word before is taken.
  w.ed->SetWordBlock(BufferCoord(6, 1));
  EXPECT_EQ(w.ed->SelText(), AnsiString("cd"));
  // Beyond the line: the caret goes to its end.
  w.ed->SetWordBlock(BufferCoord(30, 2));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(3, 2));
}

}  // namespace

namespace {

// Typing rescans the changed line only, unless its end state changes; then
// the rescan carries on to the first line whose stored state stays.
TEST(Rescan, TypingStopsAtTheFirstUnchangedRange) {
  EditorWindow w{40, 10};
  TToyHighlighter hl(nullptr);
  w.ed->SetHighlighter(&hl);
  AnsiString text;
  for (int i = 0; i < 1000; ++i) text += i == 500 ? "x */ y\r\n" : "word word\r\n";
  w.ed->SetText(text);
  w.ed->SetCaretXY(BufferCoord(5, 100));
  ::SetFocus(w.ed->Handle());
  guitest::RunUntilIdle();
  long long before = w.ed->LinesScanned();
  guitest::Type(w.ed->Handle(), "ab");
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->LinesScanned() - before, 2);  // one line per key
  // Opening a comment changes the ranges down to the line that closes it.
  before = w.ed->LinesScanned();
  guitest::Type(w.ed->Handle(), "/*");
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->LinesScanned() - before, 1 + (501 - 100 + 1));
  EXPECT_EQ(w.ed->Lines()->Ranges(499), 1);
  EXPECT_EQ(w.ed->Lines()->Ranges(500), 0);
  w.ed->SetHighlighter(nullptr);
}

}  // namespace
