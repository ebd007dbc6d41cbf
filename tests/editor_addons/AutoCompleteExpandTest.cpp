// Template expansion in a shown editor, driven by typed keys and the
// expansion key: inserted text, indentation, caret marker, undo, and the
// cases where nothing may happen.

#include <gtest/gtest.h>

#include <cstring>

#include "AddonTestSupport.h"
#include "editor/addons/CodeEditAutoComplete.h"

namespace {

class Expand : public ::testing::Test {
protected:
  void SetUp() override {
    ac.AutoCompleteList()->SetText(
        "[if | condition]\r\n"
        "if (|) {\r\n"
        "}\r\n"
        "[for | counting loop]\r\n"
        "for ($i = 0; $i < |; $i++) {\r\n"
        "}\r\n"
        "[foreach | loop over an array]\r\n"
        "foreach (| as $v) {\r\n"
        "\r\n"
        "}\r\n"
        "[fun | function]\r\n"
        "function name() {\r\n"
        "  |\r\n"
        "}\r\n"
        "[echo | no marker]\r\n"
        "echo 'hello';\r\n"
        "[br | ends with a break]\r\n"
        "<br>\r\n"
        "\r\n"
        "[pipes | two markers]\r\n"
        "a | b | c\r\n");
    ac.SetEditor(w.ed);
  }
  TCodeAutoComplete ac{nullptr};
  EditorForm w;
};

TEST_F(Expand, TypedNameExpandsWithMarkerAndIndentation) {
  w.Type("    if");
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("    if () {\r\n    }"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(9, 1));
  // Typing goes on at the marker.
  w.Type("$x");
  EXPECT_EQ(w.ed->Lines()->Strings(0), AnsiString("    if ($x) {"));
  // The new second line is painted: its "}" in column 5, nothing before it.
  guitest::Pixels px = guitest::ClientPixels(w.ed->Handle());
  auto cell = [&](int col, int line) {
    int x = w.ed->TextOffset() + (col - 1) * w.ed->CharWidth();
    int y = (line - w.ed->TopLine()) * w.ed->LineHeight();
    return TRect{x, y, x + w.ed->CharWidth(), y + w.ed->LineHeight()};
  };
  COLORREF bg = px.At(cell(30, 2).Left + 1, cell(30, 2).Top + 1);
  EXPECT_GT(px.CountNot(cell(5, 2), bg), 0);
  EXPECT_EQ(px.CountNot(cell(4, 2), bg), 0);
}

TEST_F(Expand, MarkerOnALaterLineIsPlacedInTheIndentedLine) {
  w.ed->SetText("x = 1;");
  w.ed->SetCaretXY(BufferCoord(7, 1));
  w.Type(" fun");
  w.Expand();
  // Lines after the first take the word's column; the marker's place counts
  // the added blanks.
  EXPECT_EQ(w.ed->Text(), AnsiString("x = 1; function name() {\r\n         \r\n       }"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(10, 2));
}

TEST_F(Expand, WordEndsAtBlanksAndTokenCharacters) {
  struct {
    const char* line;
    const char* expected;
    TBufferCoord caret;
  } cases[] = {
      {"(if", "(if () {\r\n }", BufferCoord(6, 1)},
      {"a.echo", "a.echo 'hello';", BufferCoord(16, 1)},
      {"\tif", "\tif () {\r\n }", BufferCoord(6, 1)},  // a tab counts as one column
      {"xif", "xif", BufferCoord(4, 1)},                 // no template "xif"
      {"[]{}fun", "[]{}function name() {\r\n      \r\n    }", BufferCoord(7, 2)},
  };
  for (auto& c : cases) {
    w.ed->SetText(c.line);
    w.ed->SetCaretXY(BufferCoord(static_cast<int>(strlen(c.line)) + 1, 1));
    w.Expand();
    EXPECT_EQ(w.ed->Text(), AnsiString(c.expected)) << c.line;
    EXPECT_EQ(w.ed->CaretXY(), c.caret) << c.line;
  }
}

TEST_F(Expand, ExactNameUniquePrefixAndAmbiguousPrefix) {
  // "for" is a name of its own although "foreach" starts with it.
  w.Type("for");
  w.Expand();
  EXPECT_EQ(w.ed->Lines()->Strings(0), AnsiString("for ($i = 0; $i < ; $i++) {"));
  // "fore" only starts "foreach".
  w.ed->ClearAll();
  w.Type("fore");
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("foreach ( as $v) {\r\n\r\n}"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(10, 1));
  // "fo" starts "for", "foreach" and nothing is chosen; so does "f" ("fun").
  for (const char* t : {"fo", "f"}) {
    w.ed->ClearAll();
    w.Type(t);
    w.Expand();
    EXPECT_EQ(w.ed->Text(), AnsiString(t));
    EXPECT_EQ(w.ed->CaretX(), static_cast<int>(strlen(t)) + 1);
  }
  // A unique prefix, case-insensitively.
  w.ed->ClearAll();
  w.Type("PI");
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("a  b | c"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(3, 1));  // only the first "|" is the marker
}

TEST_F(Expand, BodiesWithoutMarkerOrEndingWithABreak) {
  w.Type("  br");
  w.Expand();
  // The body's final break adds no empty line; without a marker the caret
  // stays after the inserted text.
  EXPECT_EQ(w.ed->Text(), AnsiString("  <br>"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(7, 1));
}

TEST_F(Expand, NothingHappensWithoutAWordBeforeTheCaret) {
  w.ed->SetText("if");
  // At the start of the word.
  w.ed->SetCaretXY(BufferCoord(1, 1));
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("if"));
  // Past the end of the line.
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoScrollPastEol});
  w.ed->SetCaretXY(BufferCoord(6, 1));
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("if"));
  // After a blank.
  w.ed->SetText("if ");
  w.ed->SetCaretXY(BufferCoord(4, 1));
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("if "));
}

TEST_F(Expand, ReadOnlyEditorIsLeftAlone) {
  w.ed->SetText("if");
  w.ed->SetCaretXY(BufferCoord(3, 1));
  w.ed->SetReadOnly(true);
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("if"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(3, 1));
}

TEST_F(Expand, SelectionModesAndOptionsDoNotWidenTheReplacement) {
  w.ed->SetText("keep if");
  w.ed->SetSelectionMode(smLine);
  w.ed->SetCaretXY(BufferCoord(8, 1));
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("keep if () {\r\n     }"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(10, 1));
  // An editor that allows no selection has its word replaced all the same,
  // and keeps its option.
  w.ed->SetSelectionMode(smNormal);
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoNoSelection});
  w.ed->SetText("echo");
  w.ed->SetCaretXY(BufferCoord(5, 1));
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("echo 'hello';"));
  EXPECT_TRUE(w.ed->Options().Contains(eoNoSelection));
}

TEST_F(Expand, SeveralEditorsAndTheirLifetimes) {
  EditorForm other;
  ac.AddEditor(other.ed);
  EXPECT_EQ(ac.EditorsCount(), 2);
  other.Type("echo");
  other.Expand();
  EXPECT_EQ(other.ed->Text(), AnsiString("echo 'hello';"));
  // A detached editor keeps the key for itself (nothing bound to the
  // command there).
  ac.RemoveEditor(other.ed);
  other.ed->ClearAll();
  other.Type("echo");
  other.Expand();
  EXPECT_EQ(other.ed->Text(), AnsiString("echo"));
  // Changing Editor detaches the old one.
  ac.SetEditor(other.ed);
  EXPECT_EQ(ac.EditorsCount(), 1);
  EXPECT_EQ(ac.Editors(0), other.ed);
  w.Type("if");
  w.Expand();
  EXPECT_EQ(w.ed->Text(), AnsiString("if"));
}

TEST(AutoCompleteLifetime, EditorOrComponentMayGoFirst) {
  {
    auto* w = new EditorForm;
    TCodeAutoComplete ac(nullptr);
    ac.AutoCompleteList()->SetText("x\r\n=y\r\n");
    ac.SetEditor(w->ed);
    delete w;  // the editor goes first
    EXPECT_EQ(ac.Editor(), nullptr);
    EXPECT_EQ(ac.EditorsCount(), 0);
  }
  {
    EditorForm w;
    auto* ac = new TCodeAutoComplete(nullptr);
    ac->AutoCompleteList()->SetText("x\r\n=y\r\n");
    ac->SetEditor(w.ed);
    delete ac;  // the component goes first; the editor's key does nothing
    w.Type("x");
    w.Expand();
    EXPECT_EQ(w.ed->Text(), AnsiString("x"));
  }
}

}  // namespace
