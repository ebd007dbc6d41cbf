// The mouse wheel on a real editor window (the desktop's wheel lines, whole
// notches of 120 gathered from smaller deltas, Ctrl for pages), the mouse
// cursor over gutter, text and selection, and the focus hand-over.

#include <gtest/gtest.h>

#include "EditorGuiSupport.h"

namespace {

using guitest::Ctrl;

struct CursorHandler {
  void Cursor(TObject*, const TBufferCoord&, TCursor& c) { c = crSizeAll; }
};

class WheelFocus : public ::testing::Test {
protected:
  void SetUp() override {
    AnsiString t;
    for (int i = 1; i <= 100; ++i) t += "line " + std::to_string(i) + "\r\n";
    w.ed->SetText(t);
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &savedLines, 0);
    ::SetFocus(w.ed->Handle());
    guitest::RunUntilIdle();
  }
  void TearDown() override { SystemParametersInfo(SPI_SETWHEELSCROLLLINES, savedLines, nullptr, 0); }
  void Wheel(int delta, unsigned mods = 0) {
    guitest::Wheel(w.ed->Handle(), 20, 20, delta, mods);
    guitest::RunUntilIdle();
  }
  UINT savedLines = 3;
  CursorHandler handler;
  EditorWindow w{40, 10, true};
};

TEST_F(WheelFocus, WheelStepsScrollByTheDesktopsWheelLines) {
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
  int scrolls = 0;
  w.ed->OnScroll = [&](TObject*, TScrollBarKind k) {
    EXPECT_EQ(k, sbVertical);
    ++scrolls;
  };
  Wheel(-120);
  EXPECT_EQ(w.ed->TopLine(), 4);
  // Three deltas of 40 scroll as one of 120, after the third.
  Wheel(-40);
  Wheel(-40);
  EXPECT_EQ(w.ed->TopLine(), 4);
  Wheel(-40);
  EXPECT_EQ(w.ed->TopLine(), 7);
  EXPECT_EQ(w.ed->WheelAccumulator(), 0);
  EXPECT_EQ(scrolls, 4);
  // Towards the user scrolls up; two notches at once.
  Wheel(240);
  EXPECT_EQ(w.ed->TopLine(), 1);
  // Five lines per notch when the desktop says so.
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 5, nullptr, 0);
  Wheel(-120);
  EXPECT_EQ(w.ed->TopLine(), 6);
  // "One page per notch" and more lines than the window holds: a window.
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, static_cast<UINT>(-1), nullptr, 0);
  Wheel(-120);
  EXPECT_EQ(w.ed->TopLine(), 16);
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 50, nullptr, 0);
  Wheel(120);
  EXPECT_EQ(w.ed->TopLine(), 6);
}

TEST_F(WheelFocus, CtrlWheelScrollsAWindowOrHalfOfOne) {
  SystemParametersInfo(SPI_SETWHEELSCROLLLINES, 3, nullptr, 0);
  Wheel(-120, Ctrl);
  EXPECT_EQ(w.ed->TopLine(), 11);
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoHalfPageScroll});
  Wheel(-120, Ctrl);
  EXPECT_EQ(w.ed->TopLine(), 16);
}

TEST_F(WheelFocus, TheCursorOverGutterTextAndSelection) {
  HWND h = w.ed->Handle();
  w.ed->Gutter()->SetCursor(crHandPoint);
  w.ed->SetText("hello world");
  w.ed->SetBlockBegin(BufferCoord(1, 1));
  w.ed->SetBlockEnd(BufferCoord(6, 1));
  auto cursorAt = [&](int col) {
    TRect c = w.Cell(col, 1);
    guitest::MouseMove(h, col == 0 ? 2 : c.Left + 1, c.Top + 2);
    guitest::RunUntilIdle();
    return GetCursor();
  };
  EXPECT_EQ(cursorAt(0), CursorHandle(crHandPoint)) << "over the gutter";
  EXPECT_EQ(cursorAt(3), CursorHandle(crArrow)) << "over the selection";
  EXPECT_EQ(cursorAt(8), CursorHandle(crIBeam)) << "over text";
  // Without drag-and-drop editing the selection shows the I-beam too.
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoDragDropEditing});
  EXPECT_EQ(cursorAt(3), CursorHandle(crIBeam));
  // The host's event and the registered handlers decide last.
  TBufferCoord seen;
  w.ed->OnMouseCursor = [&](TObject*, const TBufferCoord& p, TCursor& c) {
    seen = p;
    c = crCross;
  };
  EXPECT_EQ(cursorAt(8), CursorHandle(crCross));
  EXPECT_EQ(seen, BufferCoord(8, 1));
  TMouseCursorMethod m = MakeMethod<&CursorHandler::Cursor>(&handler);
  w.ed->AddMouseCursorHandler(m);
  EXPECT_EQ(cursorAt(8), CursorHandle(crSizeAll));
  w.ed->RemoveMouseCursorHandler(m);
  EXPECT_EQ(cursorAt(8), CursorHandle(crCross));
}

TEST_F(WheelFocus, TheLastFocusControlTakesTheFocus) {
  auto* other = new TCodeEdit(w.form);
  other->SetParent(w.form);
  other->SetBounds(500, 0, 100, 100);
  auto* third = new TCodeEdit(w.form);
  third->SetParent(w.form);
  third->SetBounds(500, 200, 100, 100);
  guitest::RunUntilIdle();
  w.ed->AddFocusControl(other);
  w.ed->AddFocusControl(third);
  w.ed->SetFocus();
  guitest::RunUntilIdle();
  EXPECT_EQ(GetFocus(), third->Handle());
  w.ed->RemoveFocusControl(third);
  w.ed->SetFocus();
  guitest::RunUntilIdle();
  EXPECT_EQ(GetFocus(), other->Handle());
  w.ed->RemoveFocusControl(other);
  w.ed->SetFocus();
  guitest::RunUntilIdle();
  EXPECT_EQ(GetFocus(), w.ed->Handle());
}

TEST_F(WheelFocus, AltBackspaceUndoesWithoutASystemCharacter) {
  w.ed->SetText("ab");
  w.ed->SetCaretXY(BufferCoord(3, 1));
  guitest::Char(w.ed->Handle(), 'c');
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
  guitest::Key(w.ed->Handle(), VK_BACK, guitest::Alt);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->Text(), AnsiString("ab"));
}

}  // namespace
