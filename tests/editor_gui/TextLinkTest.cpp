// Editors sharing one text: typed keys reach every editor showing it, undo
// and redo work from any of them, and either side may go first without the
// other touching freed parts.

#include <gtest/gtest.h>

#include "EditorGuiSupport.h"

namespace {

// A second editor on the window's form, beside the first.
TCodeEdit* AddEditor(EditorWindow& w, int left) {
  auto* ed = new TCodeEdit(w.form);
  ed->SetBorderStyle(bsNone);
  ed->SetScrollBars(ssNone);
  ed->SetParent(w.form);
  ed->SetBounds(left, 0, w.ed->Width(), w.ed->Height());
  guitest::RunUntilIdle();
  return ed;
}

// Whether the cell of an editor shows ink (anything but the background).
bool Ink(TCodeEdit* ed, int col, int row) {
  guitest::RunUntilIdle();
  guitest::Pixels px = guitest::ClientPixels(ed->Handle());
  int x = (col - 1) * ed->CharWidth() + ed->TextOffset();
  int y = (row - ed->TopLine()) * ed->LineHeight();
  TRect cell{x, y, x + ed->CharWidth(), y + ed->LineHeight()};
  return px.CountNot(cell, static_cast<COLORREF>(ColorToRGB(ed->Color()))) > 0;
}

void TypeInto(TCodeEdit* ed, const AnsiString& text) {
  ::SetFocus(ed->Handle());
  guitest::RunUntilIdle();
  guitest::Type(ed->Handle(), text);
  guitest::RunUntilIdle();
}

TEST(TextLink, TypingInEitherEditorShowsInBoth) {
  EditorWindow w;
  TCodeEdit* a = w.ed;
  TCodeEdit* b = AddEditor(w, 400);
  a->SetText("first\r\nx");
  b->SetText("mine");
  b->LinkText(a);
  EXPECT_EQ(b->LinkedEditor(), a);
  EXPECT_TRUE(a->SharesText() && b->SharesText());
  EXPECT_EQ(b->Lines(), a->Lines());
  EXPECT_EQ(b->UndoList(), a->UndoList());
  EXPECT_EQ(b->Text(), a->Text());

  b->SetCaretXY(BufferCoord(2, 2));
  EXPECT_FALSE(Ink(a, 3, 2));
  TypeInto(b, "WW");
  EXPECT_EQ(a->Lines()->Strings(1), AnsiString("xWW"));
  // The other editor repaints the row it did not type in.
  EXPECT_TRUE(Ink(a, 3, 2));

  a->SetCaretXY(BufferCoord(6, 1));
  TypeInto(a, "!");
  EXPECT_EQ(b->Lines()->Strings(0), AnsiString("first!"));
  EXPECT_TRUE(Ink(b, 6, 1));
  EXPECT_TRUE(a->Modified() && b->Modified());

  // Unlinking gives the editor its own text back, untouched.
  b->UnlinkText();
  EXPECT_EQ(b->LinkedEditor(), nullptr);
  EXPECT_FALSE(a->SharesText() || b->SharesText());
  EXPECT_EQ(b->Text(), AnsiString("mine"));
  EXPECT_EQ(a->Text(), AnsiString("first!\r\nxWW"));
}

TEST(TextLink, UndoAndRedoFromEitherEditor) {
  EditorWindow w;
  TCodeEdit* a = w.ed;
  TCodeEdit* b = AddEditor(w, 400);
  b->SetText("own");
  TypeInto(b, "x");
  ASSERT_EQ(b->Text(), AnsiString("xown"));
  b->LinkText(a);
  EXPECT_FALSE(b->CanUndo());
  TypeInto(a, "one");
  b->SetCaretXY(BufferCoord(4, 1));
  b->ExecuteEditorCommand(ecLineBreak, '\0', nullptr);
  TypeInto(b, "two");
  EXPECT_EQ(a->Text(), AnsiString("one\r\ntwo"));
  // What one typed, the other takes back and gives again.
  b->Undo();
  EXPECT_EQ(a->Text(), AnsiString("one\r\n"));
  a->Undo();
  a->Undo();
  EXPECT_EQ(b->Text(), AnsiString(""));
  EXPECT_FALSE(a->Modified());
  EXPECT_FALSE(b->Modified());
  EXPECT_TRUE(b->CanRedo());
  b->Redo();
  EXPECT_EQ(a->Text(), AnsiString("one"));
  EXPECT_TRUE(a->Modified() && b->Modified());
  // Typing anew empties the shared redo list for both.
  TypeInto(b, "?");
  EXPECT_FALSE(a->CanRedo());

  // Back on its own text, the editor undoes its own typing.
  b->UnlinkText();
  EXPECT_EQ(b->Text(), AnsiString("xown"));
  EXPECT_TRUE(b->CanUndo());
  b->Undo();
  EXPECT_EQ(b->Text(), AnsiString("own"));
  EXPECT_TRUE(a->CanUndo());
}

TEST(TextLink, OwnerFreedFirstLeavesTheOtherOnItsOwnText) {
  EditorWindow w;
  TCodeEdit* a = w.ed;
  TCodeEdit* b = AddEditor(w, 400);
  b->SetWordWrap(true);
  a->SetText("shared");
  b->SetText("own");
  b->LinkText(a);
  delete a;
  w.ed = nullptr;
  EXPECT_EQ(b->LinkedEditor(), nullptr);
  EXPECT_EQ(b->Text(), AnsiString("own"));
  EXPECT_TRUE(b->WordWrap());
  b->SetCaretXY(BufferCoord(4, 1));
  TypeInto(b, "ed");
  EXPECT_EQ(b->Text(), AnsiString("owned"));
  b->Undo();
  EXPECT_EQ(b->Text(), AnsiString("own"));
}

TEST(TextLink, UserFreedFirstGivesTheOwnerItsEventsBack) {
  EditorWindow w;
  TCodeEdit* a = w.ed;
  TCodeEdit* b = AddEditor(w, 400);
  int changes = 0;
  a->OnChange = [&](TObject*) { ++changes; };
  b->LinkText(a);
  delete b;
  EXPECT_FALSE(a->SharesText());
  TypeInto(a, "abc");
  EXPECT_EQ(a->Text(), AnsiString("abc"));
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(Ink(a, 3, 1));
  a->Undo();
  EXPECT_EQ(a->Text(), AnsiString(""));
}

TEST(TextLink, ThirdEditorAndUnlinkingInAnyOrder) {
  EditorWindow w(20, 10);
  TCodeEdit* a = w.ed;
  TCodeEdit* b = AddEditor(w, 250);
  TCodeEdit* c = AddEditor(w, 500);
  int changesA = 0, changesB = 0, changesC = 0;
  a->OnChange = [&](TObject*) { ++changesA; };
  b->OnChange = [&](TObject*) { ++changesB; };
  c->OnChange = [&](TObject*) { ++changesC; };
  b->SetText("bee");
  c->SetText("sea");
  b->LinkText(a);
  // Linking to an editor that shows another's text links to that text.
  c->LinkText(b);
  EXPECT_EQ(c->LinkedEditor(), a);
  TypeInto(c, "x");
  EXPECT_EQ(a->Text(), AnsiString("x"));
  EXPECT_EQ(b->Text(), a->Text());
  EXPECT_TRUE(Ink(a, 1, 1) && Ink(b, 1, 1));
  EXPECT_GT(changesA, 0);
  EXPECT_GT(changesB, 0);

  // The first to link goes first: the later one still hears of changes.
  b->UnlinkText();
  EXPECT_EQ(b->Text(), AnsiString("bee"));
  changesA = changesB = changesC = 0;
  TypeInto(a, "y");
  EXPECT_EQ(c->Text(), AnsiString("yx"));
  EXPECT_TRUE(Ink(c, 2, 1));
  EXPECT_GT(changesA, 0);
  EXPECT_EQ(changesB, 0);
  EXPECT_GT(changesC, 0);

  // The last one goes: the owner alone hears of changes, once each.
  c->UnlinkText();
  changesA = changesB = changesC = 0;
  TypeInto(a, "z");
  EXPECT_EQ(changesA, 1);
  EXPECT_EQ(changesB + changesC, 0);
  EXPECT_EQ(c->Text(), AnsiString("sea"));

  // An editor with users that links elsewhere sends its users home first.
  b->LinkText(c);
  c->LinkText(a);
  EXPECT_EQ(b->LinkedEditor(), nullptr);
  EXPECT_EQ(b->Text(), AnsiString("bee"));
  EXPECT_EQ(c->Text(), AnsiString("yzx"));
  // An editor showing this one's text stands for this one's own text.
  a->LinkText(c);
  EXPECT_EQ(a->LinkedEditor(), nullptr);
  EXPECT_EQ(c->LinkedEditor(), a);
  // Freeing the owner with two users leaves both on their own text.
  b->LinkText(a);
  delete a;
  w.ed = nullptr;
  EXPECT_EQ(c->Text(), AnsiString("sea"));
  EXPECT_EQ(b->Text(), AnsiString("bee"));
  TypeInto(b, "!");
  EXPECT_EQ(b->Text(), AnsiString("!bee"));
}

TEST(TextLink, ColoursChangedByATypedLineRepaintInBothEditors) {
  EditorWindow w;
  TCodeEdit* a = w.ed;
  TCodeEdit* b = AddEditor(w, 400);
  TToyHighlighter hl(nullptr);
  a->SetHighlighter(&hl);
  b->SetHighlighter(&hl);
  a->SetText("a\r\nbbb\r\nccc");
  b->LinkText(a);
  auto greenInRow = [](TCodeEdit* ed, int row) {
    guitest::RunUntilIdle();
    guitest::Pixels px = guitest::ClientPixels(ed->Handle());
    TRect r{ed->GutterWidth(), (row - 1) * ed->LineHeight(), ed->ClientWidth(),
            row * ed->LineHeight()};
    return px.Count(r, static_cast<COLORREF>(ColorToRGB(clGreen)));
  };
  EXPECT_EQ(greenInRow(a, 3), 0);
  EXPECT_EQ(greenInRow(b, 3), 0);
  // An opened comment runs to the end of the text in either editor,
  // whichever of them stored the new ranges first.
  TypeInto(b, "/*");
  EXPECT_GT(greenInRow(a, 3), 0);
  EXPECT_GT(greenInRow(b, 3), 0);
  a->SetHighlighter(nullptr);
  b->SetHighlighter(nullptr);
}

TEST(TextLink, CaretBelowLinesDeletedInTheOtherEditorComesBack) {
  EditorWindow w;
  TCodeEdit* a = w.ed;
  TCodeEdit* b = AddEditor(w, 400);
  a->SetText("1\r\n2\r\n3\r\n4");
  b->LinkText(a);
  a->SetCaretXY(BufferCoord(2, 4));
  b->SelectAll();
  b->ExecuteEditorCommand(ecDeleteChar, '\0', nullptr);
  EXPECT_EQ(a->CaretY(), 1);  // the column stays: past the end is allowed
  TypeInto(a, "q");
  EXPECT_EQ(b->Text(), AnsiString(" q"));
  a->Undo();
  a->Undo();
  EXPECT_EQ(b->Text(), AnsiString("1\r\n2\r\n3\r\n4"));
}

TEST(TextLink, WrappedEditorWrapsTheLinkedText) {
  EditorWindow w(10, 10);
  TCodeEdit* a = w.ed;
  TCodeEdit* b = AddEditor(w, 400);
  b->SetWordWrap(true);
  b->SetText("short");
  a->SetText(AnsiString(35, 'q'));
  b->LinkText(a);
  EXPECT_TRUE(b->WordWrap());
  EXPECT_EQ(b->DisplayLineCount(), 4);
  b->UnlinkText();
  EXPECT_TRUE(b->WordWrap());
  EXPECT_EQ(b->DisplayLineCount(), 1);
}

}  // namespace
