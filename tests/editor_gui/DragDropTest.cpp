// Dragging a selection with the mouse, within one editor and between two on
// one form, through the layer's drag manager: move, copy with Ctrl, move
// between editors with Shift, drops inside the selection, read-only editors
// on either side, and the undo step of a drop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "EditorGuiSupport.h"

namespace {

using guitest::Ctrl;
using guitest::Shift;

class DragDrop : public ::testing::Test {
protected:
  void SetUp() override {
    b = new TCodeEdit(w.form);
    b->SetBorderStyle(bsNone);
    b->SetScrollBars(ssNone);
    b->SetParent(w.form);
    b->SetBounds(400, 0, b->GutterWidth() + 2 + 30 * b->CharWidth(), 10 * b->LineHeight());
    guitest::RunUntilIdle();
    ::SetFocus(a()->Handle());
    guitest::RunUntilIdle();
  }
  TCodeEdit* a() { return w.ed; }
  // A point in the left part of display cell (col, row) of an editor, in
  // the client coordinates of editor `from`.
  TPoint At(TCodeEdit* ed, int col, int row, TCodeEdit* from = nullptr) {
    int x = (col - 1) * ed->CharWidth() + ed->TextOffset() + 1;
    int y = (row - ed->TopLine()) * ed->LineHeight() + ed->LineHeight() / 2;
    if (from && from != ed) {
      x += ed->Left() - from->Left();
      y += ed->Top() - from->Top();
    }
    return TPoint{x, y};
  }
  void Select(TCodeEdit* ed, int from, int to, int line = 1) {
    ed->SetCaretXY(BufferCoord(to, line));
    ed->SetBlockBegin(BufferCoord(from, line));
    ed->SetBlockEnd(BufferCoord(to, line));
  }
  // Presses on (fromCol, 1) of `src`, drags to (toCol, 1) of `dst` and
  // releases, with keys held.
  void DragText(TCodeEdit* src, int fromCol, TCodeEdit* dst, int toCol, unsigned mods = 0) {
    HWND h = src->Handle();
    // Far enough in time from the previous press not to make a double click.
    guitest::RunFor(static_cast<int>(GetDoubleClickTime()) + 50);
    if (mods & Ctrl) guitest::KeyDown(h, VK_CONTROL, Ctrl);
    if (mods & Shift) guitest::KeyDown(h, VK_SHIFT, Shift);
    guitest::Drag(h, At(src, fromCol, 1), At(dst, toCol, 1, src), 6, mods);
    if (mods & Shift) guitest::KeyUp(h, VK_SHIFT);
    if (mods & Ctrl) guitest::KeyUp(h, VK_CONTROL);
    guitest::RunUntilIdle();
  }

  EditorWindow w{30, 10};
  TCodeEdit* b = nullptr;
};

TEST_F(DragDrop, MovingWithinOneEditorLandsWhereTheMousePointedAndUndoesInOneStep) {
  a()->SetText("hello big world");
  Select(a(), 1, 6);
  DragText(a(), 2, a(), 16);
  EXPECT_EQ(a()->Text(), AnsiString(" big worldhello"));
  EXPECT_EQ(a()->SelText(), AnsiString("hello"));
  EXPECT_EQ(a()->CaretXY(), BufferCoord(11, 1));
  a()->Undo();
  EXPECT_EQ(a()->Text(), AnsiString("hello big world"));
  a()->Redo();
  EXPECT_EQ(a()->Text(), AnsiString(" big worldhello"));
  // Backwards: the text goes in before the block.
  a()->SetText("one two");
  Select(a(), 5, 8);
  DragText(a(), 6, a(), 1);
  EXPECT_EQ(a()->Text(), AnsiString("twoone "));
  EXPECT_EQ(a()->SelText(), AnsiString("two"));
}

TEST_F(DragDrop, ADropPastTheLineEndUndoesToTheExactText) {
  // The blanks that carried the line out to the drop point go with the
  // undo, which leaves the text as it was and unmodified.
  const AnsiString text("hello big world");
  const AnsiString moved = AnsiString("hello  world") + AnsiString(9, ' ') + "big";
  a()->SetText(text);
  a()->SetModified(false);
  Select(a(), 7, 10);
  DragText(a(), 8, a(), 25);
  ASSERT_EQ(a()->Text(), moved);
  a()->Undo();
  EXPECT_EQ(a()->Text(), text);
  EXPECT_FALSE(a()->Modified());
  a()->Redo();
  EXPECT_EQ(a()->Text(), moved);
  a()->Undo();
  EXPECT_EQ(a()->Text(), text);
  // Into another editor in column mode: every short line was carried out.
  a()->SetText("abc");
  b->SetText("x\r\ny");
  b->SetModified(false);
  b->SetSelectionMode(smColumn);
  Select(a(), 1, 3);
  DragText(a(), 1, b, 5);
  EXPECT_EQ(b->Text(), AnsiString("x   ab\r\ny"));
  b->Undo();
  EXPECT_EQ(b->Text(), AnsiString("x\r\ny"));
  EXPECT_FALSE(b->Modified());
}

TEST_F(DragDrop, CtrlCopiesAndADropInsideTheSelectionDoesNothing) {
  a()->SetText("abc def");
  Select(a(), 1, 4);
  // Onto itself: nothing changes, nothing is recorded.
  DragText(a(), 1, a(), 3);
  EXPECT_EQ(a()->Text(), AnsiString("abc def"));
  EXPECT_FALSE(a()->UndoList()->CanUndo());
  // With Ctrl a drop exactly at the block end inserts a copy there.
  Select(a(), 1, 4);
  DragText(a(), 1, a(), 4, Ctrl);
  EXPECT_EQ(a()->Text(), AnsiString("abcabc def"));
  EXPECT_EQ(a()->SelText(), AnsiString("abc"));
  EXPECT_EQ(a()->BlockBegin(), BufferCoord(4, 1));
  a()->Undo();
  EXPECT_EQ(a()->Text(), AnsiString("abc def"));
}

TEST_F(DragDrop, BetweenEditorsCopiesAndShiftMoves) {
  a()->SetText("abc");
  b->SetText("xyz");
  Select(a(), 2, 3);
  DragText(a(), 2, b, 4);
  EXPECT_EQ(b->Text(), AnsiString("xyzb"));
  EXPECT_EQ(a()->Text(), AnsiString("abc"));
  EXPECT_EQ(b->SelText(), AnsiString("b"));
  b->Undo();
  EXPECT_EQ(b->Text(), AnsiString("xyz"));
  // With Shift the text leaves the source; each editor undoes its part.
  Select(a(), 2, 3);
  DragText(a(), 2, b, 1, Shift);
  EXPECT_EQ(b->Text(), AnsiString("bxyz"));
  EXPECT_EQ(a()->Text(), AnsiString("ac"));
  a()->Undo();
  EXPECT_EQ(a()->Text(), AnsiString("abc"));
}

TEST_F(DragDrop, ReadOnlyEditorsNeitherTakeNorGiveText) {
  a()->SetText("abc");
  b->SetText("xyz");
  b->SetReadOnly(true);
  bool accepted = true;
  b->DragOver(a(), 1, 1, dsDragEnter, accepted);
  EXPECT_FALSE(accepted) << "a read-only editor refuses the drop";
  Select(a(), 2, 3);
  DragText(a(), 2, b, 2);
  EXPECT_EQ(b->Text(), AnsiString("xyz"));
  EXPECT_EQ(a()->Text(), AnsiString("abc"));
  // Out of a read-only editor text is copied, even with Shift.
  b->SetReadOnly(false);
  a()->SetReadOnly(true);
  Select(a(), 2, 3);
  DragText(a(), 2, b, 4, Shift);
  EXPECT_EQ(b->Text(), AnsiString("xyzb"));
  EXPECT_EQ(a()->Text(), AnsiString("abc"));
}

TEST_F(DragDrop, TheDragCursorFollowsCtrlAndTheCaretFollowsTheMouse) {
  a()->SetText("abcdef");
  b->SetText("xyz");
  bool accepted = false;
  b->DragOver(a(), At(b, 3, 1).X, At(b, 3, 1).Y, dsDragMove, accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(b->DragCursor(), crDrag);
  EXPECT_EQ(b->CaretXY(), BufferCoord(3, 1));
  guitest::KeyDown(a()->Handle(), VK_CONTROL, Ctrl);
  guitest::RunUntilIdle();
  b->DragOver(a(), At(b, 2, 1).X, At(b, 2, 1).Y, dsDragMove, accepted);
  EXPECT_EQ(b->DragCursor(), crMultiDrag);
  EXPECT_EQ(b->CaretXY(), BufferCoord(2, 1));
  guitest::KeyUp(a()->Handle(), VK_CONTROL);
  guitest::RunUntilIdle();
  // Anything else is left to the inherited handling.
  TObject other;
  accepted = false;
  b->DragOver(&other, 1, 1, dsDragMove, accepted);
  EXPECT_FALSE(accepted);
}

TEST_F(DragDrop, WhileDraggingTheCaretStaysInViewAndGoesBackWhenTheMouseLeaves) {
  a()->SetText("abcdef");
  Select(a(), 1, 4);
  TPoint press = At(a(), 2, 1);
  guitest::MouseDown(a()->Handle(), press.X, press.Y);
  guitest::RunUntilIdle();
  a()->BeginDrag(true);
  ASSERT_TRUE(a()->Dragging());
  bool accepted = false;
  TPoint p = At(a(), 6, 1);
  a()->DragOver(a(), p.X, p.Y, dsDragMove, accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(a()->CaretXY(), BufferCoord(6, 1));
  EXPECT_EQ(a()->SelText(), AnsiString("abc")) << "the dragged selection stays";
  // Far below the text the caret is held to the window's last row.
  a()->DragOver(a(), p.X, 50 * a()->LineHeight(), dsDragMove, accepted);
  EXPECT_EQ(a()->CaretXY().Line, 1);
  a()->DragOver(a(), p.X, p.Y, dsDragLeave, accepted);
  EXPECT_EQ(a()->CaretXY(), BufferCoord(2, 1));
  a()->EndDrag(false);
  guitest::MouseUp(a()->Handle(), press.X, press.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(a()->Text(), AnsiString("abcdef"));
}

}  // namespace

namespace {

// A real drag gesture: the X server's pointer pressed on the selection,
// moved and released by xdotool, under Xvfb (tests/editor_gui/xvfb_drag.sh
// runs it; elsewhere it is skipped).
TEST(RealDragUnderX, TheServersPointerMovesTheSelection) {
  if (!std::getenv("VELLUMAR_XDOTOOL_DRAG")) GTEST_SKIP() << "run by xvfb_drag.sh";
  EditorWindow w{30, 5};
  ::SetFocus(w.ed->Handle());
  w.ed->SetText("hello big world");
  w.ed->SetCaretXY(BufferCoord(6, 1));
  w.ed->SetBlockBegin(BufferCoord(1, 1));
  w.ed->SetBlockEnd(BufferCoord(6, 1));
  guitest::RunFor(300);
  auto screen = [&](int col) {
    TRect c = w.Cell(col, 1);
    return w.ed->ClientToScreen(TPoint{c.Left + 1, c.Top + w.ed->LineHeight() / 2});
  };
  TPoint from = screen(2), to = screen(16);
  const std::string done = "/tmp/vellumar-xdrag-" + std::to_string(getpid());
  std::remove(done.c_str());
  std::string cmd = "(xdotool mousemove " + std::to_string(from.X) + " " + std::to_string(from.Y) +
                    " sleep 0.3 mousedown 1 sleep 0.3";
  for (int i = 1; i <= 6; ++i)
    cmd += " mousemove " + std::to_string(from.X + (to.X - from.X) * i / 6) + " " +
           std::to_string(from.Y) + " sleep 0.15";
  cmd += " mouseup 1 sleep 0.3; touch " + done + ") &";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (int i = 0; i < 200 && access(done.c_str(), F_OK) != 0; ++i) guitest::RunFor(50);
  guitest::RunFor(300);
  std::remove(done.c_str());
  EXPECT_EQ(w.ed->Text(), AnsiString(" big worldhello"));
  EXPECT_EQ(w.ed->SelText(), AnsiString("hello"));
}

}  // namespace
