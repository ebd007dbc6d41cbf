// Template expansions and corrections are undone as the edits they are:
// an expansion and a click correction in one step each.

#include <gtest/gtest.h>

#include "AddonTestSupport.h"
#include "editor/addons/CodeAutoCorrect.h"
#include "editor/addons/CodeEditAutoComplete.h"

namespace {

TEST(AddonUndo, ExpansionIsOneStep) {
  EditorForm w;
  TCodeAutoComplete ac(nullptr);
  ac.AutoCompleteList()->SetText("[foreach | loop]\r\nforeach (| as $v) {\r\n\r\n}\r\n");
  ac.SetEditor(w.ed);
  w.ed->SetText("<?php");
  w.ed->SetCaretXY(BufferCoord(6, 1));
  w.Key(VK_RETURN);
  w.Type("  foreach");
  w.Expand();
  const AnsiString expanded("<?php\r\n  foreach ( as $v) {\r\n  \r\n  }");
  ASSERT_EQ(w.ed->Text(), expanded);
  ASSERT_EQ(w.ed->CaretXY(), BufferCoord(12, 2));
  w.Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("<?php\r\n  foreach"));
  w.Key('Z', guitest::Ctrl | guitest::Shift);  // redo
  EXPECT_EQ(w.ed->Text(), expanded);
}

class CorrectionUndo : public ::testing::Test {
protected:
  void SetUp() override {
    ac.SetItemSepChar('=');
    ac.Items()->Add("teh=the");
    ac.SetEditor(w.ed);
    // Each edit its own step.
    w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoGroupUndo});
  }
  TCodeAutoCorrect ac{nullptr};
  EditorForm w;
};

TEST_F(CorrectionUndo, TypedCorrection) {
  w.Type("teh ");
  ASSERT_EQ(w.ed->Text(), AnsiString("the "));
  w.Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("the"));
  w.Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("teh"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(4, 1));
}

TEST_F(CorrectionUndo, ClickCorrectionIsOneStep) {
  ac.SetOptions({ascoIgnoreCase, ascoMaintainCase, ascoCorrectOnMouseDown});
  w.ed->SetText("x\r\nTeh a teh");
  w.ed->SetCaretXY(BufferCoord(1, 2));
  w.Key(VK_END);
  w.ClickAt(1, 1);
  ASSERT_EQ(w.ed->Text(), AnsiString("x\r\nThe a the"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(1, 1));
  w.Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("x\r\nTeh a teh"));
  w.Key('Z', guitest::Ctrl | guitest::Shift);
  EXPECT_EQ(w.ed->Text(), AnsiString("x\r\nThe a the"));
  // Typing after the undone correction goes on in step with the undo list.
  w.Undo();
  w.ed->SetCaretXY(BufferCoord(4, 2));
  w.Type("z");
  w.Undo();
  EXPECT_EQ(w.ed->Text(), AnsiString("x\r\nTeh a teh"));
}

}  // namespace
