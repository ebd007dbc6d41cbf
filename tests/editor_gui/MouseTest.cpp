// Mouse selection on a real editor window: clicks, Shift-clicks, Alt-drags
// for column blocks, double clicks, gutter clicks, a click on the selection
// against a drag, the scroll timer while the button is held, and files
// dropped on the window.

#include <gtest/gtest.h>

#include "EditorGuiSupport.h"

namespace {

using guitest::Alt;
using guitest::Shift;

class MouseTest : public ::testing::Test {
protected:
  void SetUp() override {
    ::SetFocus(w.ed->Handle());
    guitest::RunUntilIdle();
  }
  HWND H() { return w.ed->Handle(); }
  // A point in the left part of a display cell: it maps to that column.
  TPoint At(int col, int row) {
    TRect c = w.Cell(col, row);
    return TPoint{c.Left + 1, c.Top + w.ed->LineHeight() / 2};
  }
  void Click(int col, int row, unsigned mods = 0) {
    TPoint p = At(col, row);
    guitest::Click(H(), p.X, p.Y, guitest::Button::Left, mods);
    guitest::RunUntilIdle();
  }

  EditorWindow w{40, 10, true};
};

TEST_F(MouseTest, ClickPlacesTheCaretAndShiftClickExtends) {
  w.ed->SetText("hello world\r\nsecond line");
  Click(4, 1);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(4, 1));
  EXPECT_FALSE(w.ed->SelAvail());
  Click(3, 2, Shift);
  EXPECT_EQ(w.ed->BlockBegin(), BufferCoord(4, 1));
  EXPECT_EQ(w.ed->BlockEnd(), BufferCoord(3, 2));
  EXPECT_EQ(w.ed->SelText(), AnsiString("lo world\r\nse"));
  // Beyond the end of a line with past-eol the caret stays in the cell.
  Click(20, 2);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(20, 2));
  // Below the last line: the last line.
  Click(2, 8);
  EXPECT_EQ(w.ed->CaretXY().Line, 2);
}

TEST_F(MouseTest, DraggingSelectsAndAltDraggingSelectsAColumn) {
  w.ed->SetText("abcdef\r\nabcdef\r\nabcdef");
  guitest::Drag(H(), At(2, 1), At(4, 2));
  EXPECT_EQ(w.ed->SelectionMode(), smNormal);
  EXPECT_EQ(w.ed->SelText(), AnsiString("bcdef\r\nabc"));
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoAltSetsColumnMode});
  // Alt held down as a key while dragging (a press on the old selection
  // would wait for dragging it).
  w.ed->SetCaretXY(BufferCoord(1, 3));
  guitest::KeyDown(H(), VK_MENU, Alt);
  guitest::Drag(H(), At(3, 1), At(5, 3), 4, Alt);
  guitest::KeyUp(H(), VK_MENU);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->SelectionMode(), smColumn);
  EXPECT_EQ(w.ed->SelText(), AnsiString("cd\r\ncd\r\ncd"));
  // Without Alt the next press goes back to normal mode.
  w.ed->SetCaretXY(BufferCoord(1, 3));
  guitest::Drag(H(), At(1, 1), At(3, 1));
  EXPECT_EQ(w.ed->SelectionMode(), smNormal);
  EXPECT_EQ(w.ed->SelText(), AnsiString("ab"));
}

TEST_F(MouseTest, DoubleClickSelectsTheWord) {
  w.ed->SetText("call foo_bar(x); \xcf\xf0\xe8\xe2\xe5\xf2 123");
  TPoint p = At(7, 1);
  guitest::DoubleClick(H(), p.X, p.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->SelText(), AnsiString("foo_bar"));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(13, 1));
  p = At(20, 1);
  guitest::DoubleClick(H(), p.X, p.Y);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->SelText(), AnsiString("\xcf\xf0\xe8\xe2\xe5\xf2"));
  // The release after the double click keeps the word selected.
  EXPECT_TRUE(w.ed->SelAvail());
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoNoSelection});
  p = At(2, 1);
  guitest::DoubleClick(H(), p.X, p.Y);
  guitest::RunUntilIdle();
  EXPECT_FALSE(w.ed->SelAvail());
}

TEST_F(MouseTest, GutterClickReportsTheLine) {
  w.ed->SetText("one\r\ntwo\r\nthree");
  std::vector<int> lines;
  w.ed->OnGutterClick = [&](TObject*, TMouseButton, int, int, int Line, TCodeEditMark*) {
    lines.push_back(Line);
  };
  ASSERT_GT(w.ed->GutterWidth(), 4);
  guitest::Click(H(), 3, w.ed->LineHeight() + 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(lines, std::vector<int>{2});
  // A click in the text is no gutter click.
  Click(2, 3);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(MouseTest, AClickOnTheSelectionCollapsesItAndADragStartsDragging) {
  w.ed->SetText("hello world");
  w.ed->SetBlockBegin(BufferCoord(1, 1));
  w.ed->SetBlockEnd(BufferCoord(6, 1));
  bool started = false;
  w.ed->OnStartDrag = [&](TObject*, TDragObject*&) { started = true; };
  // A press inside the selection without moving: the click collapses it.
  Click(3, 1);
  EXPECT_FALSE(started);
  EXPECT_FALSE(w.ed->SelAvail());
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(3, 1));
  // Moving beyond the drag distance starts dragging and keeps the block.
  w.ed->SetBlockBegin(BufferCoord(1, 1));
  w.ed->SetBlockEnd(BufferCoord(6, 1));
  TPoint from = At(4, 1);  // not where the click was: that would be a double click
  guitest::MouseDown(H(), from.X, from.Y);
  // The drag begins once the pointer has gone the drag distance from where
  // the wait ended.
  int step = GetSystemMetrics(SM_CXDRAG) + 4;
  guitest::MouseMove(H(), from.X + step, from.Y, 0, true);
  guitest::MouseMove(H(), from.X + 2 * step + 4, from.Y, 0, true);
  guitest::RunUntilIdle();
  EXPECT_TRUE(started);
  EXPECT_EQ(w.ed->SelText(), AnsiString("hello"));
  guitest::MouseUp(H(), from.X + 8, from.Y);
  guitest::RunUntilIdle();
  // Without drag-and-drop editing the press starts a new selection.
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoDragDropEditing});
  w.ed->SetBlockBegin(BufferCoord(1, 1));
  w.ed->SetBlockEnd(BufferCoord(6, 1));
  guitest::Drag(H(), At(2, 1), At(4, 1));
  EXPECT_EQ(w.ed->SelText(), AnsiString("el"));
}

TEST_F(MouseTest, RightPressMovesTheCaretOnlyWithItsOption) {
  w.ed->SetText("abcdef");
  w.ed->SetCaretXY(BufferCoord(1, 1));
  TPoint p = At(4, 1);
  guitest::Click(H(), p.X, p.Y, guitest::Button::Right);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(1, 1));
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoRightMouseMovesCursor});
  guitest::Click(H(), p.X, p.Y, guitest::Button::Right);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(4, 1));
  // Not inside a selection: it stays.
  w.ed->SetBlockBegin(BufferCoord(2, 1));
  w.ed->SetBlockEnd(BufferCoord(6, 1));
  guitest::Click(H(), p.X, p.Y, guitest::Button::Right);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->SelText(), AnsiString("bcde"));
}

TEST_F(MouseTest, HoldingTheButtonBelowTheTextScrollsDownWithTheTimer) {
  AnsiString text;
  for (int i = 1; i <= 100; ++i) text += Format("line %d\r\n", {i});
  w.ed->SetText(text);
  TPoint p = At(2, 5);
  guitest::MouseDown(H(), p.X, p.Y);
  guitest::RunUntilIdle();
  int bottom = w.ed->LinesInWindow() * w.ed->LineHeight();
  // One row-height below the text area: one row per step.
  guitest::MouseMove(H(), p.X, bottom + 2, 0, true);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->ScrollDeltaY(), 1);
  EXPECT_EQ(w.ed->ScrollDeltaX(), 0);
  guitest::RunFor(450);
  int top = w.ed->TopLine();
  EXPECT_GE(top, 3);
  EXPECT_LE(top, 6);
  // The caret and the block end follow the last visible row.
  EXPECT_EQ(w.ed->CaretY(), top + w.ed->LinesInWindow() - 1);
  EXPECT_EQ(w.ed->BlockBegin(), BufferCoord(2, 5));
  EXPECT_EQ(w.ed->BlockEnd(), w.ed->CaretXY());
  // Three row-heights below: three rows per step.
  guitest::MouseMove(H(), p.X, bottom + 2 * w.ed->LineHeight() + 2, 0, true);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->ScrollDeltaY(), 3);
  // Back inside: the timer stops.
  guitest::MouseMove(H(), p.X, p.Y, 0, true);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->ScrollDeltaY(), 0);
  top = w.ed->TopLine();
  guitest::RunFor(250);
  EXPECT_EQ(w.ed->TopLine(), top);
  guitest::MouseUp(H(), p.X, p.Y);
  guitest::RunUntilIdle();
  // Above the text: upwards.
  guitest::MouseDown(H(), p.X, p.Y);
  guitest::MouseMove(H(), p.X, -3, 0, true);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->ScrollDeltaY(), -1);
  guitest::MouseUp(H(), p.X, -3);
  guitest::RunUntilIdle();
  top = w.ed->TopLine();
  guitest::RunFor(250);
  EXPECT_EQ(w.ed->TopLine(), top);
}

TEST_F(MouseTest, TheScrollTimerStepsByPagesWithShift) {
  AnsiString text;
  for (int i = 1; i <= 200; ++i) text += Format("line %d\r\n", {i});
  w.ed->SetText(text);
  TPoint p = At(2, 5);
  guitest::MouseDown(H(), p.X, p.Y);
  int bottom = w.ed->LinesInWindow() * w.ed->LineHeight();
  guitest::MouseMove(H(), p.X, bottom + 2, Shift, true);
  guitest::RunUntilIdle();
  ASSERT_EQ(w.ed->ScrollDeltaY(), 1);
  // The timer's ticks, driven by hand (however late the timer itself comes
  // on a busy machine): each one scrolls a whole page.
  for (int tick = 1; tick <= 3; ++tick) {
    const int top = w.ed->TopLine();
    w.ed->ScrollTimerHandler(nullptr);
    EXPECT_EQ(w.ed->TopLine(), top + w.ed->LinesInWindow()) << tick;
    EXPECT_EQ(w.ed->CaretY(), w.ed->TopLine() + w.ed->LinesInWindow() - 1) << tick;
  }
  guitest::MouseUp(H(), p.X, bottom + 2, guitest::Button::Left, Shift);
  guitest::RunUntilIdle();
  EXPECT_EQ((w.ed->TopLine() - 1) % w.ed->LinesInWindow(), 0);
  EXPECT_GE(w.ed->TopLine(), 1 + 3 * w.ed->LinesInWindow());
}

TEST_F(MouseTest, DroppedFilesKeepTheirWholeNames) {
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoDropFiles});
  AnsiString longName = "/tmp/" + AnsiString(300, 'n') + ".php";
  std::vector<AnsiString> got;
  w.ed->OnDropFiles = [&](TObject*, int, int, TStrings* files) {
    for (int i = 0; i < files->Count(); ++i) got.push_back(files->Strings(i));
  };
  guitest::DropFiles(H(), 50, 10, {longName, "/tmp/b.txt"});
  guitest::RunUntilIdle();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], longName);
  EXPECT_EQ(got[1], AnsiString("/tmp/b.txt"));
}

}  // namespace
