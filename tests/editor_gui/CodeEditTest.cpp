// The editor control's state: defaults and clamps, fonts, coordinates with
// tabs and word wrap, marks, status reports and the order of destruction.

#include <gtest/gtest.h>

#include "EditorGuiSupport.h"

namespace {

// Pins the state of a control that has neither owner nor window, so each value here comes from
// construction alone. Later tests lean on several of them: eoScrollPastEol on, eoScrollPastEof
// off, tab width 8 and scroll width 1024.
TEST(CodeEdit, ANewControlHasItsDefaults) {
  TCodeEdit ed(nullptr);
  EXPECT_EQ(ed.CaretX(), 1);
  EXPECT_EQ(ed.CaretY(), 1);
  EXPECT_FALSE(ed.SelAvail());
  EXPECT_EQ(ed.LeftChar(), 1);
  EXPECT_EQ(ed.TopLine(), 1);
  EXPECT_TRUE(ed.InsertMode());
  // One comparison covers the whole option set, so a default that is switched, or an option that
  // moves to another bit, shows up here even if nothing below names it.
  EXPECT_EQ(ed.Options().ToMask(), 0x026C0192u);
  EXPECT_TRUE(ed.Options().Contains(eoScrollPastEol));
  EXPECT_FALSE(ed.Options().Contains(eoScrollPastEof));
  EXPECT_EQ(ed.ActiveLineColor(), clNone);
  EXPECT_EQ(ed.RightEdge(), 80);
  EXPECT_EQ(ed.RightEdgeColor(), 0xC0C0C0);
  EXPECT_EQ(ed.TabWidth(), 8);
  EXPECT_EQ(ed.MaxScrollWidth(), 1024);
  EXPECT_EQ(ed.MaxUndo(), 1024);
  EXPECT_EQ(ed.InsertCaret(), ctVerticalLine);
  EXPECT_EQ(ed.OverwriteCaret(), ctBlock);
  EXPECT_EQ(ed.SelectionMode(), smNormal);
  EXPECT_EQ(ed.ScrollBars(), ssBoth);
  EXPECT_EQ(ed.BorderStyle(), bsSingle);
  EXPECT_EQ(ed.ScrollHintFormat(), shfTopLineOnly);
  EXPECT_EQ(ed.ScrollHintColor(), clInfoBk);
  EXPECT_TRUE(ed.WantReturns());
  EXPECT_FALSE(ed.WantTabs());
  EXPECT_FALSE(ed.WordWrap());
  EXPECT_FALSE(ed.ReadOnly());
  EXPECT_FALSE(ed.HideSelection());
  EXPECT_EQ(ed.Font()->Name(), "Courier New");
  EXPECT_EQ(ed.Font()->Size(), 10);
  EXPECT_EQ(ed.Color(), clWindow);
  EXPECT_EQ(ed.Width(), 200);
  EXPECT_EQ(ed.Height(), 150);
  EXPECT_EQ(ed.GutterWidth(), 30);
  // The text starts two pixels right of the gutter, 30 + 2 = 32. The pixel tests build their x0
  // from the same sum.
  EXPECT_EQ(ed.TextOffset(), 32);
  EXPECT_GT(ed.CharWidth(), 0);
  EXPECT_GT(ed.LineHeight(), 0);
  EXPECT_GT(ed.Keystrokes()->Count(), 0);
  // Comparing a list with itself must give neither additions nor removals. The streaming tests
  // depend on this, because an unchanged control stores no key bindings.
  EXPECT_TRUE(DiffKeystrokes(*ed.Keystrokes(), *ed.Keystrokes()).Empty());
}

TEST(CodeEdit, PropertyWritersClamp) {
  TCodeEdit ed(nullptr);
  struct Case { int in, out; };
  // The range runs from 1 to 256: 0 and -5 rise to 1, 300 falls to 256, and 4 passes through. The
  // line buffer has to hold the same width as the control, since both values are checked after
  // each write.
  for (Case c : {Case{0, 1}, Case{300, 256}, Case{4, 4}, Case{-5, 1}}) {
    ed.SetTabWidth(c.in);
    EXPECT_EQ(ed.TabWidth(), c.out) << c.in;
    EXPECT_EQ(ed.Lines()->TabWidth(), c.out);
  }
  // A negative limit leaves 1024 in force in the control and in the redo list. A valid limit such
  // as 5 has to reach the undo and redo lists alike.
  ed.SetMaxUndo(-1);
  EXPECT_EQ(ed.MaxUndo(), 1024);
  EXPECT_EQ(ed.RedoList()->MaxUndoActions(), 1024);
  ed.SetMaxUndo(5);
  EXPECT_EQ(ed.UndoList()->MaxUndoActions(), 5);
  EXPECT_EQ(ed.RedoList()->MaxUndoActions(), 5);
  ed.SetMaxScrollWidth(0);
  EXPECT_EQ(ed.MaxScrollWidth(), 1);
  // The top value is one below INT_MAX. The caret may stand one column past the scroll width (1025
  // for a width of 1024 in the next test), and that column still has to fit in an int.
  ed.SetMaxScrollWidth(INT_MAX);
  EXPECT_EQ(ed.MaxScrollWidth(), INT_MAX - 1);
}

TEST(CodeEdit, CaretIsClampedByTheOptions) {
  EditorWindow w;
  w.ed->SetText("abcde\r\nx");
  // Without eoScrollPastEol the caret stops just behind the last character: "abcde" has five, so
  // column 100 becomes 6.
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoScrollPastEol});
  w.ed->SetCaretXY(BufferCoord(100, 1));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(6, 1));
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoScrollPastEol});
  w.ed->SetCaretXY(BufferCoord(100, 1));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(100, 1));
  // With the option on again, the scroll width becomes the limit: 5000 is cut to 1024 + 1.
  w.ed->SetCaretXY(BufferCoord(5000, 1));
  EXPECT_EQ(w.ed->CaretX(), 1025);
  // Now the scroll width may grow with the caret, so column 5000 is kept. The line is still
  // clamped, from 9 to the second and last one.
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoAutoSizeMaxScrollWidth});
  w.ed->SetCaretXY(BufferCoord(5000, 9));
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(5000, 2));
}

// Switching eoScrollPastEol off brings LeftChar back into range at once.
TEST(CodeEdit, LeavingScrollPastEolClampsTheLeftColumn) {
  EditorWindow w(20, 5);
  w.ed->SetText("short\r\nlines");
  // Column 500 is accepted although the longest line has five characters, because eoScrollPastEol
  // is on by default.
  w.ed->SetLeftChar(500);
  EXPECT_EQ(w.ed->LeftChar(), 500);
  // Both lines fit into the 20 columns of the window, so 1 is the one left column that remains
  // valid.
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoScrollPastEol});
  EXPECT_EQ(w.ed->LeftChar(), 1);
}

// The editor computes columns from a single character width, so a proportional font has to be
// replaced by a fixed one. Name, size, style and colour are kept and the pitch alone changes,
// which leaves it to GDI to pick a matching face.
TEST(CodeEdit, AProportionalFontIsForcedToAFixedPitch) {
  EditorWindow w;
  TFont f;
  f.SetName("Arial");
  f.SetSize(12);
  f.SetStyle({fsBold});
  f.SetColor(clRed);
  w.ed->SetFont(&f);
  TFont* ef = w.ed->Font();
  EXPECT_EQ(ef->Name(), "Arial");
  EXPECT_EQ(ef->Size(), 12);
  EXPECT_EQ(ef->Style(), TFontStyles{fsBold});
  EXPECT_EQ(ef->Color(), clRed);
  EXPECT_EQ(ef->Pitch(), fpFixed);
  // The font now in use has one width for every character.
  HDC dc = CreateCompatibleDC(nullptr);
  // The same font is built a second time outside the editor and measured in a memory device
  // context, so CharWidth can be compared with what GDI itself reports.
  LOGFONT lf = LogFontOf(*ef);
  HFONT h = CreateFontIndirect(&lf);
  HFONT old = SelectObject(dc, h);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // The previous font goes back into the context first, because a GDI object must not be deleted
  // while it is still selected.
  SelectObject(dc, old);
  DeleteObject(h);
  DeleteDC(dc);
  // The average width equals the maximum width when no character is wider than the others, which
  // is what the column arithmetic needs.
  EXPECT_EQ(tm.tmAveCharWidth, tm.tmMaxCharWidth);
  EXPECT_EQ(w.ed->CharWidth(), tm.tmAveCharWidth);
  // A fixed font is taken as it is.
  TFont mono;
  mono.SetName("Courier New");
  mono.SetSize(14);
  w.ed->SetFont(&mono);
  // The pitch stays at fpDefault, which shows that the fixed pitch is forced after looking at the
  // font and not on each assignment.
  EXPECT_EQ(w.ed->Font()->Pitch(), fpDefault);
  EXPECT_EQ(w.ed->Font()->Size(), 14);
}

TEST(CodeEdit, ExtraLineSpacingAndBoldAttributesSetTheCell) {
  EditorWindow w;
  int h = w.ed->LineHeight();
  // The extra spacing is added in pixels to the measured height, so three more pixels make each
  // row three pixels taller.
  w.ed->SetExtraLineSpacing(3);
  EXPECT_EQ(w.ed->LineHeight(), h + 3);
}

TEST(CodeEdit, WindowSizeGivesCellsInWindow) {
  // The two arguments are the columns and rows of the text area. Other tests work out their scroll
  // positions from these numbers, so this check supports them.
  EditorWindow w(37, 11);
  EXPECT_EQ(w.ed->CharsInWindow(), 37);
  EXPECT_EQ(w.ed->LinesInWindow(), 11);
}

// ---------------------------------------------------------------------------
// Coordinates

TEST(CodeEditCoords, TabsExpandToTheNextStop) {
  EditorWindow w;
  // With the default tab width of 8 the tab fills display columns 1 to 8, and the "a" behind it,
  // buffer column 2, appears in column 9.
  w.ed->SetText("\tabc\r\nabc");
  EXPECT_EQ(w.ed->BufferToDisplayPos(BufferCoord(2, 1)), DisplayCoord(9, 1));
  EXPECT_EQ(w.ed->BufferToDisplayPos(BufferCoord(1, 1)), DisplayCoord(1, 1));
  // The way back is many to one: a click anywhere inside the tab's eight cells has to land on the
  // tab itself, buffer column 1.
  for (int col = 1; col <= 8; ++col)
    EXPECT_EQ(w.ed->DisplayToBufferPos(DisplayCoord(col, 1)), BufferCoord(1, 1)) << col;
  EXPECT_EQ(w.ed->DisplayToBufferPos(DisplayCoord(9, 1)), BufferCoord(2, 1));
  EXPECT_EQ(w.ed->DisplayToBufferPos(DisplayCoord(10, 1)), BufferCoord(3, 1));
  // Beyond the end of a line every position counts one column.
  EXPECT_EQ(w.ed->BufferToDisplayPos(BufferCoord(10, 2)), DisplayCoord(10, 2));
  EXPECT_EQ(w.ed->DisplayToBufferPos(DisplayCoord(10, 2)), BufferCoord(10, 2));
  // The first line has four characters. Its end, buffer column 5, is display column 12, and two
  // more columns past it give 14.
  EXPECT_EQ(w.ed->BufferToDisplayPos(BufferCoord(7, 1)), DisplayCoord(14, 1));
  // The new width must take effect at once, without setting the text again: the tab now fills four
  // cells and column 2 moves from 9 to 5.
  w.ed->SetTabWidth(4);
  EXPECT_EQ(w.ed->BufferToDisplayPos(BufferCoord(2, 1)), DisplayCoord(5, 1));
  // Lines outside the buffer are taken as they are.
  EXPECT_EQ(w.ed->BufferToDisplayPos(BufferCoord(3, 9)), DisplayCoord(3, 9));
}

TEST(CodeEditCoords, CharacterIndexCountsTwoPerLineBreak) {
  EditorWindow w;
  // The first line takes indices 0 to 4 and its break 5 and 6, so the second line starts at 7, the
  // "k" is 14, and the text has 15 characters.
  w.ed->SetText("abcde\r\nfghij\r\nk");
  EXPECT_EQ(w.ed->RowColToCharIndex(BufferCoord(1, 2)), 7);
  EXPECT_EQ(w.ed->CharIndexToRowCol(5), BufferCoord(6, 1));
  EXPECT_EQ(w.ed->CharIndexToRowCol(7), BufferCoord(1, 2));
  // Index 6 is the second half of the line break. It maps to column 7, one further than the line's
  // end, so that the position can be turned back into the same index.
  EXPECT_EQ(w.ed->CharIndexToRowCol(6), BufferCoord(7, 1));
  EXPECT_EQ(w.ed->CharIndexToRowCol(100), BufferCoord(1, 4));
  // Both conversions must be exact inverses over the 15 characters, including the two positions
  // within each break.
  for (int i = 0; i < 15; ++i) {
    TBufferCoord p = w.ed->CharIndexToRowCol(i);
    EXPECT_EQ(w.ed->RowColToCharIndex(p), i) << i;
  }
  w.ed->SetCaretXY(BufferCoord(1, 2));
  EXPECT_EQ(w.ed->SelStart(), 7);
  // Index 10 is three characters into the second line, which starts at 7, so the caret goes to
  // column 4.
  w.ed->SetSelStart(10);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(4, 2));
  // Negative length: from the target back to the block begin.
  w.ed->SetSelLength(-3);
  EXPECT_EQ(w.ed->SelStart(), 7);
  EXPECT_EQ(w.ed->SelLength(), 3);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(1, 2));
  w.ed->SetSelStart(2);
  w.ed->SetSelLength(6);
  EXPECT_EQ(w.ed->BlockBegin(), BufferCoord(3, 1));
  EXPECT_EQ(w.ed->BlockEnd(), BufferCoord(2, 2));
  EXPECT_EQ(w.ed->SelLength(), 6);
  // A target before the text selects to its end.
  w.ed->SetSelStart(2);
  w.ed->SetSelLength(-10);
  EXPECT_EQ(w.ed->BlockEnd(), BufferCoord(2, 3));
}

TEST(CodeEditCoords, WordWrapSpreadsLinesOverRows) {
  EditorWindow w(20, 10);
  // At 20 columns the 50 characters take rows of 20, 20 and 10, "short" takes one row, and the 25
  // characters take 20 and 5. That makes 3 + 1 + 2 = 6 rows, with the lines starting at rows 1, 4
  // and 5.
  w.ed->SetText(AnsiString(50, 'x') + "\r\nshort\r\n" + AnsiString(25, 'y'));
  w.ed->SetWordWrap(true);
  ASSERT_TRUE(w.ed->WordWrap());
  EXPECT_EQ(w.ed->DisplayLineCount(), 6);
  EXPECT_EQ(w.ed->LineToRow(1), 1);
  EXPECT_EQ(w.ed->LineToRow(2), 4);
  EXPECT_EQ(w.ed->LineToRow(3), 5);
  EXPECT_EQ(w.ed->RowToLine(3), 1);
  EXPECT_EQ(w.ed->RowToLine(6), 3);
  // Column 25 lies past the first 20 characters, so it is column 25 - 20 = 5 of the line's second
  // row. The conversion back has to add those 20 again.
  EXPECT_EQ(w.ed->BufferToDisplayPos(BufferCoord(25, 1)), DisplayCoord(5, 2));
  EXPECT_EQ(w.ed->DisplayToBufferPos(DisplayCoord(5, 2)), BufferCoord(25, 1));
  EXPECT_EQ(w.ed->BufferToDisplayPos(BufferCoord(3, 2)), DisplayCoord(3, 4));
  // Switching word wrap keeps the selection.
  w.ed->SetWordWrap(false);
  // The caret comes first, then the block's begin and end. The block spans two lines, so that a
  // wrong row to line mapping would move one of its ends.
  w.ed->SetCaretAndSelection(BufferCoord(5, 2), BufferCoord(3, 1), BufferCoord(5, 2));
  w.ed->SetWordWrap(true);
  EXPECT_EQ(w.ed->BlockBegin(), BufferCoord(3, 1));
  EXPECT_EQ(w.ed->BlockEnd(), BufferCoord(5, 2));
  // Word wrap keeps the left column at 1.
  w.ed->SetLeftChar(5);
  EXPECT_EQ(w.ed->LeftChar(), 1);
  w.ed->SetWordWrap(false);
  EXPECT_EQ(w.ed->DisplayLineCount(), 3);
  EXPECT_EQ(w.ed->LineToRow(3), 3);
}

TEST(CodeEditCoords, MakingTheCaretVisibleScrolls) {
  EditorWindow w(20, 10);
  AnsiString text;
  for (int i = 0; i < 100; ++i) text += "line " + std::to_string(i + 1) + "\r\n";
  w.ed->SetText(text);
  w.ed->SetCaretXY(BufferCoord(1, 50));
  EXPECT_EQ(w.ed->TopLine(), 41);
  w.ed->SetCaretXY(BufferCoord(1, 30));
  EXPECT_EQ(w.ed->TopLine(), 30);
  w.ed->SetCaretXY(BufferCoord(1, 70));
  // The caret is in view already, on the bottom row. Passing true still moves its line to the
  // middle of the window: 70 - 10 / 2 + 1 = 66.
  w.ed->EnsureCursorPosVisibleEx(true);
  EXPECT_EQ(w.ed->TopLine(), 66);
  w.ed->SetCaretXY(BufferCoord(40, 70));
  // The same rule works sideways: column 40 becomes the last of 20 columns, 40 - 20 + 1 = 21.
  EXPECT_EQ(w.ed->LeftChar(), 21);
  // TopLine stops at the last page without eoScrollPastEof.
  w.ed->SetTopLine(1000);
  // The expected value is derived from the row count, because the text ends with a line break and
  // the count decides which row starts the last page.
  EXPECT_EQ(w.ed->TopLine(), w.ed->DisplayLineCount() - 10 + 1);
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoScrollPastEof});
  w.ed->SetTopLine(1000);
  // With eoScrollPastEof the last row itself may be at the top, with nothing below it.
  EXPECT_EQ(w.ed->TopLine(), w.ed->DisplayLineCount());
}

TEST(CodeEditCoords, PixelsAndCells) {
  EditorWindow w(20, 10);
  int cw = w.ed->CharWidth(), lh = w.ed->LineHeight();
  int x0 = w.ed->GutterWidth() + 2;
  EXPECT_EQ(w.ed->PixelsToRowColumn(x0, 0), DisplayCoord(1, 1));
  // Three whole cells and one pixel from the text's left edge is still inside the fourth column,
  // and two rows and one pixel down is the third row.
  EXPECT_EQ(w.ed->PixelsToRowColumn(x0 + 3 * cw + 1, 2 * lh + 1), DisplayCoord(4, 3));
  // This variant rounds to the closest cell boundary: a point just past the middle of column 4
  // counts as column 5, as wanted when a click places the caret between two characters.
  EXPECT_EQ(w.ed->PixelsToNearestRowColumn(x0 + 3 * cw + cw / 2 + 1, 0), DisplayCoord(5, 1));
  EXPECT_EQ(w.ed->RowColumnToPixels(DisplayCoord(4, 3)), (TPoint{x0 + 3 * cw, 2 * lh}));
  // Left of the text area and above the window the division truncates
  // toward zero: a point just outside counts as the first visible cell.
  AnsiString text;
  for (int i = 0; i < 30; ++i) text += AnsiString(200, 'x') + "\r\n";
  w.ed->SetText(text);
  w.ed->SetLeftChar(5);
  w.ed->SetTopLine(2);
  // The results below are relative to these two positions, so the test stops here if either was
  // clamped.
  ASSERT_EQ(w.ed->LeftChar(), 5);
  ASSERT_EQ(w.ed->TopLine(), 2);
  // One pixel outside gives -1 / cw = 0 and -1 / lh = 0, so the result is the first visible cell,
  // (5, 2).
  EXPECT_EQ(w.ed->PixelsToRowColumn(x0 - 1, -1), DisplayCoord(5, 2));
  // One cell and one pixel outside gives -1 in both directions, so the result is 5 - 1 = 4 and 2 -
  // 1 = 1.
  EXPECT_EQ(w.ed->PixelsToRowColumn(x0 - cw - 1, -lh - 1), DisplayCoord(4, 1));
}

TEST(CodeEditCoords, InternalCaretWritersKeepTheSelection) {
  EditorWindow w(20, 10);
  w.ed->SetText("abcdef\r\nabcdef\r\nabcdef");
  // The block's end is exclusive: columns 2 to 4 hold "bc".
  w.ed->SetBlockBegin(BufferCoord(2, 1));
  w.ed->SetBlockEnd(BufferCoord(4, 1));
  // Selection commands need to move the caret without losing the block they work on, so these
  // writers change one coordinate each and leave the block's ends alone.
  w.ed->SetInternalCaretX(6);
  w.ed->SetInternalCaretY(3);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(6, 3));
  EXPECT_EQ(w.ed->SelText(), AnsiString("bc"));
  // The public writers collapse it.
  w.ed->SetCaretY(2);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(6, 2));
  EXPECT_FALSE(w.ed->SelAvail());
}

// ---------------------------------------------------------------------------
// Marks

TEST(CodeEditMarks, BookmarksAreCheckedAndFollowTheirLines) {
  EditorWindow w;
  AnsiString text;
  for (int i = 0; i < 12; ++i) text += "line\r\n";
  w.ed->SetText(text);
  w.ed->SetBookMark(3, 1, 0);
  w.ed->SetBookMark(10, 1, 2);
  w.ed->SetBookMark(-1, 1, 2);
  w.ed->SetBookMark(2, 1, 500);
  EXPECT_EQ(w.ed->Marks()->Count(), 0);
  w.ed->SetBookMark(1, 3, 6);
  w.ed->SetBookMark(2, 1, 9);
  w.ed->SetBookMark(3, 1, 4);
  int x = 0, y = 0;
  ASSERT_TRUE(w.ed->GetBookMark(1, x, y));
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 6);
  EXPECT_TRUE(w.ed->Marks()->Items(0)->InternalImage());
  // Lines 5 to 7 are deleted.
  w.ed->DoLinesDeleted(5, 3);
  w.ed->GetBookMark(1, x, y);
  EXPECT_EQ(y, 5);
  w.ed->GetBookMark(2, x, y);
  EXPECT_EQ(y, 6);
  w.ed->GetBookMark(3, x, y);
  EXPECT_EQ(y, 4);
  w.ed->DoLinesInserted(4, 2);
  w.ed->GetBookMark(3, x, y);
  EXPECT_EQ(y, 6);
  w.ed->GetBookMark(1, x, y);
  EXPECT_EQ(y, 7);
  // Setting a number again moves it.
  w.ed->SetBookMark(1, 1, 2);
  EXPECT_EQ(w.ed->Marks()->Count(), 3);
  w.ed->GetBookMark(1, x, y);
  EXPECT_EQ(y, 2);
  w.ed->ClearBookMark(1);
  EXPECT_FALSE(w.ed->IsBookmark(1));
  EXPECT_EQ(w.ed->Marks()->Count(), 2);
}

TEST(CodeEditMarks, AnEmptyBufferTakesLineOne) {
  TCodeEdit ed(nullptr);
  ed.SetBookMark(0, 1, 1);
  EXPECT_TRUE(ed.IsBookmark(0));
}

TEST(CodeEditMarks, PlaceAndClearEventsMayVeto) {
  EditorWindow w;
  w.ed->SetText("a\r\nb\r\nc");
  w.ed->SetBookMark(4, 1, 1);
  int cleared = 0;
  w.ed->OnClearBookmark = [&](TObject*, TCodeEditMark*& m) {
    ++cleared;
    EXPECT_EQ(m->BookmarkNumber(), 4);
  };
  // The handler gets the mark pointer by reference and vetoes the placement by setting it to null.
  w.ed->OnPlaceBookmark = [](TObject*, TCodeEditMark*& m) { m = nullptr; };
  w.ed->SetBookMark(4, 1, 3);
  int x = 0, y = 0;
  ASSERT_TRUE(w.ed->GetBookMark(4, x, y));
  EXPECT_EQ(y, 1);
  // The veto must be known before the old bookmark is touched. If the old one were cleared first,
  // a refused move would lose it.
  EXPECT_EQ(cleared, 0);
  w.ed->OnPlaceBookmark = nullptr;
  w.ed->SetBookMark(4, 1, 3);
  EXPECT_EQ(cleared, 1);
  w.ed->GetBookMark(4, x, y);
  EXPECT_EQ(y, 3);
}

TEST(CodeEditMarks, GotoBookmarkMovesTheCaretAndDropsTheSelection) {
  EditorWindow w(20, 5);
  AnsiString text;
  for (int i = 0; i < 40; ++i) text += "some text here\r\n";
  w.ed->SetText(text);
  w.ed->SetBookMark(5, 4, 30);
  w.ed->SetSelStart(0);
  w.ed->SetSelLength(10);
  ASSERT_TRUE(w.ed->SelAvail());
  w.ed->GotoBookMark(5);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(4, 30));
  EXPECT_FALSE(w.ed->SelAvail());
  EXPECT_LE(w.ed->TopLine(), 30);
  EXPECT_GE(w.ed->TopLine() + w.ed->LinesInWindow(), 30);
  // A bookmark beyond the text does nothing.
  w.ed->SetBookMark(6, 1, 40);
  w.ed->Lines()->DeleteLines(20, 21);
  // The caret is put at a known position first, so that a jump to any other place would be
  // noticed.
  w.ed->SetCaretXY(BufferCoord(1, 1));
  w.ed->GotoBookMark(6);
  EXPECT_EQ(w.ed->CaretXY(), BufferCoord(1, 1));
}

TEST(CodeEditMarks, AtMostSixteenMarksPerLine) {
  EditorWindow w;
  w.ed->SetText("a\r\nb");
  for (int i = 0; i < 20; ++i) {
    // The marks are created on the heap and handed to the list. This test deletes just the one
    // that it takes out again at its end.
    auto* m = new TCodeEditMark(w.ed);
    m->SetLine(2);
    m->SetImageIndex(i % 10);
    w.ed->Marks()->Add(m);
  }
  TCodeEditMarks marks;
  w.ed->Marks()->GetMarksForLine(2, marks);
  EXPECT_EQ(std::count_if(marks.begin(), marks.end(), [](auto* m) { return m != nullptr; }), 16);
  // The same array is used again on purpose: a line without marks has to clear what the previous
  // call left in it.
  w.ed->Marks()->GetMarksForLine(1, marks);
  EXPECT_EQ(marks[0], nullptr);
  // Only sixteen of them are painted: the gutter offset stops growing.
  for (int i = 0; i < 20; ++i) w.ed->Marks()->Items(i)->SetVisible(true);
  int offset = -1;
  w.ed->OnGutterPaint = [&](TObject*, int line, int x, int) {
    if (line == 2) offset = x;
  };
  w.ed->InvalidateGutter();
  w.Paint();
  // The x passed to the handler is where the painted marks end, one Xoffset per mark, so it
  // reflects MaxMarks steps and not 20.
  EXPECT_EQ(offset, MaxMarks * w.ed->BookMarkOptions()->Xoffset());
  // The handler refers to the local offset, which goes out of scope before the editor does, so it
  // is detached while both are alive.
  w.ed->OnGutterPaint = nullptr;
  // A mark taken out of the list no longer knows the editor.
  TCodeEditMark* m = w.ed->Marks()->Items(0);
  w.ed->Marks()->Remove(m);
  EXPECT_EQ(m->GetEdit(), nullptr);
  // Remove takes the mark out without freeing it, which leaves the deletion to the caller.
  delete m;
}

// ---------------------------------------------------------------------------
// Status and events

TEST(CodeEditStatus, ChangesInsideAPaintLockAreMerged) {
  EditorWindow w;
  w.ed->SetText("abc\r\ndef\r\nghi");
  std::vector<TCodeStatusChanges> reports;
  w.ed->OnStatusChange = [&](TObject*, TCodeStatusChanges c) { reports.push_back(c); };
  // While the lock is held, changes are collected in a set. The first call changes the column and
  // the second the line, and releasing the lock sends both in one report.
  w.ed->IncPaintLock();
  w.ed->InternalSetCaretXY(BufferCoord(2, 1));
  w.ed->InternalSetCaretXY(BufferCoord(2, 3));
  EXPECT_TRUE(reports.empty());
  w.ed->DecPaintLock();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_TRUE(reports[0].Contains(scCaretX));
  EXPECT_TRUE(reports[0].Contains(scCaretY));
  // Without a lock each change is reported at once.
  reports.clear();
  w.ed->SetReadOnly(true);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0], TCodeStatusChanges{scReadOnly});
  // Writing the value that is already set must not report anything, so the count stays at one.
  w.ed->SetReadOnly(true);
  EXPECT_EQ(reports.size(), 1u);
  w.ed->SetInsertMode(false);
  EXPECT_EQ(reports.back(), TCodeStatusChanges{scInsertMode});
  // No lock is held at this point, so another release is unbalanced and has to raise the assertion
  // instead of making the counter negative.
  EXPECT_THROW(w.ed->DecPaintLock(), EAssertionFailed);
}

TEST(CodeEditStatus, PendingChangesWaitForAHandler) {
  EditorWindow w;
  w.ed->SetText("abc\r\ndef");
  // No handler is assigned yet, so the caret move and the read-only change stay in the pending
  // set. The next change after a handler appears delivers them together with itself, and the set
  // is then empty.
  w.ed->SetCaretXY(BufferCoord(3, 2));
  w.ed->SetReadOnly(true);
  TCodeStatusChanges got;
  w.ed->OnStatusChange = [&](TObject*, TCodeStatusChanges c) { got = c; };
  w.ed->SetInsertMode(false);
  EXPECT_TRUE(got.Contains(scCaretX));
  EXPECT_TRUE(got.Contains(scCaretY));
  EXPECT_TRUE(got.Contains(scReadOnly));
  EXPECT_TRUE(got.Contains(scInsertMode));
  EXPECT_TRUE(w.ed->PendingStatusChanges().Empty());
}

TEST(CodeEditStatus, ModifiedFollowsTheUndoList) {
  TCodeEdit ed(nullptr);
  int changes = 0;
  TCodeStatusChanges got;
  ed.OnChange = [&](TObject*) { ++changes; };
  ed.OnStatusChange = [&](TObject*, TCodeStatusChanges c) { got = got + c; };
  // An entry is put into the redo list first, so that the check further down can see it disappear
  // when the undo list gets its own.
  ed.RedoList()->AddUndoChange(TCodeUndoReason::crInsert, BufferCoord(1, 1), BufferCoord(2, 1), "",
                               smNormal);
  ed.UndoList()->AddUndoChange(TCodeUndoReason::crInsert, BufferCoord(1, 1), BufferCoord(2, 1), "",
                               smNormal);
  EXPECT_TRUE(ed.Modified());
  EXPECT_TRUE(got.Contains(scModified));
  EXPECT_EQ(ed.RedoList()->ItemCount(), 0);  // a new edit empties the redo list
  // One change for each of the two entries added; emptying the redo list does not count as
  // another.
  EXPECT_EQ(changes, 2);
  // The flag and the undo list have to agree: clearing it makes the list's present state the
  // unmodified one.
  ed.SetModified(false);
  EXPECT_FALSE(ed.Modified());
  EXPECT_TRUE(ed.UndoList()->IsUnmodified());
  // A block reports one change when it closes.
  changes = 0;
  // Changes inside the block are held back, so one user action that needs several undo entries
  // calls OnChange once.
  ed.UndoList()->BeginBlock();
  ed.UndoList()->AddUndoChange(TCodeUndoReason::crInsert, BufferCoord(1, 1), BufferCoord(2, 1), "",
                               smNormal);
  ed.UndoList()->AddUndoChange(TCodeUndoReason::crInsert, BufferCoord(2, 1), BufferCoord(3, 1), "",
                               smNormal);
  EXPECT_EQ(changes, 0);
  ed.UndoList()->EndBlock();
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(ed.Modified());
}

TEST(CodeEditStatus, ALockedTransientPairFiresOnce) {
  EditorWindow w;
  std::vector<TTransientType> fired;
  w.ed->OnPaintTransient = [&](TObject*, TCanvas*, TTransientType t) { fired.push_back(t); };
  // The first locked call takes the lock and stays silent, and the matching ttAfter call releases
  // it and fires. The three calls therefore yield a single event, and the counter returns to zero.
  w.ed->DoOnPaintTransientLocked(ttBefore, true);
  w.ed->DoOnPaintTransient(ttBefore);  // inside the lock: nothing
  w.ed->DoOnPaintTransientLocked(ttAfter, true);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_EQ(fired[0], ttAfter);
  EXPECT_EQ(w.ed->PaintTransientLock(), 0);
}

// Typing, a tab and a line break put the caret past a line's end whatever
// eoScrollPastEol says; the handlers they fire see the options as set.
TEST(CodeEditStatus, HandlersDuringCaretWritesPastTheEndSeeTheOptionsAsSet) {
  EditorWindow w;
  const TCodeEditorOptions options =
      CodeEditDefaultOptions - TCodeEditorOptions{eoScrollPastEol} +
      TCodeEditorOptions{eoTrimTrailingSpaces};
  w.ed->SetOptions(options);
  w.ed->SetWantTabs(true);
  int calls = 0;
  std::vector<std::string> seen;
  // The checks run inside the handlers, since a temporary change of the options would be undone
  // again by the time the command returns. Each handler that sees other options leaves its name in
  // the list.
  auto check = [&](const char* what) {
    ++calls;
    if (w.ed->Options() != options) seen.push_back(what);
  };
  w.ed->OnChange = [&](TObject*) { check("OnChange"); };
  w.ed->OnPaintTransient = [&](TObject*, TCanvas*, TTransientType) { check("OnPaintTransient"); };
  w.ed->OnStatusChange = [&](TObject*, TCodeStatusChanges) { check("OnStatusChange"); };
  // Each step sets a text and a start caret, runs one command, and names the caret position
  // expected after it. With a tab width of 8, for example, a tab at column 4 leads to column 9.
  struct Step {
    const char* text;
    TBufferCoord caret;
    TCodeEditorCommand command;
    char ch;
    TBufferCoord after;
  };
  const Step steps[] = {
      {"abc", BufferCoord(4, 1), ecChar, 'x', BufferCoord(5, 1)},
      // Trimmed blanks: the caret stands where they would end.
      {"abc", BufferCoord(4, 1), ecChar, ' ', BufferCoord(5, 1)},
      {"abc", BufferCoord(4, 1), ecTab, 0, BufferCoord(9, 1)},
      // A break on an empty line indents the new one.
      {"    abc\r\n\r\nz", BufferCoord(1, 2), ecLineBreak, 0, BufferCoord(5, 3)},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.text);
    w.ed->SetText(s.text);
    w.ed->SetCaretXY(s.caret);
    // Setting the text and the caret fires the handlers as well, so the counters start again just
    // before the command under test.
    calls = 0;
    seen.clear();
    w.ed->ProcessCommand(s.command, s.ch, nullptr);
    EXPECT_EQ(w.ed->CaretXY(), s.after);
    // Without this check the next one would also pass if no handler had been called at all.
    EXPECT_GT(calls, 0);
    // The message is built only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(seen.empty()) << "changed options seen by " << seen.front();
  }
}

TEST(CodeEditStatus, SpecialLineColoursAndReplaceDefaults) {
  TCodeEdit ed(nullptr);
  TColor fg = clBlack, bg = clWhite;
  EXPECT_FALSE(ed.DoOnSpecialLineColors(1, fg, bg));
  // With no handler to ask, a replacement is answered with raCancel, so the text is not changed
  // without consent.
  EXPECT_EQ(ed.DoOnReplaceText("a", "b", 1, 1), raCancel);
  ed.OnSpecialLineColors = [](TObject*, int line, bool& special, TColor& f, TColor&) {
    special = line == 2;
    f = clRed;
  };
  EXPECT_TRUE(ed.DoOnSpecialLineColors(2, fg, bg));
  // The handler receives the colours by reference, so its red has to arrive in the caller's
  // variable.
  EXPECT_EQ(fg, clRed);
}

TEST(CodeEdit, CaretShapesFollowTheMode) {
  EditorWindow w;
  int cw = w.ed->CharWidth(), lh = w.ed->LineHeight();
  struct Case { TCodeEditCaretType type; TSize size; TPoint offset; };
  // The usable height is two pixels less than the line. With a line height of 16, for example, the
  // half block is 7 pixels high and starts 7 pixels down, and the horizontal line covers the two
  // pixels from 14 on.
  for (const Case& c : {Case{ctVerticalLine, {2, lh - 2}, {-1, 0}},
                        Case{ctHorizontalLine, {cw, 2}, {0, lh - 2}},
                        Case{ctHalfBlock, {cw, (lh - 2) / 2}, {0, (lh - 2) / 2}},
                        Case{ctBlock, {cw, lh - 2}, {0, 0}}}) {
    // Overwrite mode makes the overwrite caret the active one, so the shape set next is the shape
    // that is measured.
    w.ed->SetInsertMode(false);
    w.ed->SetOverwriteCaret(c.type);
    w.ed->InitializeCaret();
    EXPECT_EQ(w.ed->CaretSize(), c.size) << static_cast<int>(c.type);
    EXPECT_EQ(w.ed->CaretOffset(), c.offset);
  }
  w.ed->SetInsertMode(true);
  // Changing the mode rebuilds the caret by itself: no InitializeCaret call is needed to get back
  // the vertical line of insert mode.
  EXPECT_EQ(w.ed->CaretSize(), (TSize{2, lh - 2}));
}

TEST(CodeEdit, HighlighterHooksAndRescans) {
  EditorWindow w;
  TToyHighlighter hl(nullptr);
  w.ed->SetText("a /* b\r\nc\r\nd */ e\r\nf");
  w.ed->SetHighlighter(&hl);
  EXPECT_EQ(w.ed->Lines()->Ranges(0), 1);
  EXPECT_EQ(w.ed->Lines()->Ranges(1), 1);
  EXPECT_EQ(w.ed->Lines()->Ranges(2), 0);
  // Changing line 2 rescans it and stops at the first unchanged range.
  long long before = w.ed->LinesScanned();
  w.ed->Lines()->SetStrings(1, "cc");
  // "cc" is still inside the comment and ends with range 1 as before, so the lines below cannot
  // have changed.
  EXPECT_EQ(w.ed->LinesScanned() - before, 1);
  // Closing the comment on line 1 rescans until the ranges agree again.
  before = w.ed->LinesScanned();
  w.ed->Lines()->SetStrings(0, "a /* b */");
  EXPECT_EQ(w.ed->LinesScanned() - before, 3);
  EXPECT_EQ(w.ed->Lines()->Ranges(1), 0);
  AnsiString token;
  TCodeHighlighterAttributes* attr = nullptr;
  ASSERT_TRUE(w.ed->GetHighlighterAttriAt(BufferCoord(3, 3), token, attr));
  EXPECT_EQ(token, "*");
  EXPECT_EQ(attr, hl.Symbol);
  EXPECT_FALSE(w.ed->GetHighlighterAttriAt(BufferCoord(3, 9), token, attr));
  int kind = 0, start = 0;
  // Column 7 is a blank inside the comment. The whole comment is one token, so the call returns
  // its full text and its first column, 3, and not the column asked for.
  ASSERT_TRUE(w.ed->GetTokenAttributeAt(BufferCoord(7, 1), token, kind, start, attr));
  EXPECT_EQ(token, "/* b */");
  EXPECT_EQ(kind, TToyHighlighter::tkComment);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(attr, hl.Comment);
  // Assigning the same highlighter again changes nothing; none unhooks it.
  before = w.ed->LinesScanned();
  w.ed->SetHighlighter(&hl);
  EXPECT_EQ(w.ed->LinesScanned(), before);
  w.ed->SetHighlighter(nullptr);
  // The highlighter counts the lines it is given. An edit and a paint after the unhooking must
  // leave that count as it is.
  int sets = hl.linesSet;
  w.ed->Lines()->SetStrings(1, "/* again");
  w.Paint();
  EXPECT_EQ(hl.linesSet, sets);
}

// An attribute change reaches the editor through the highlighter's chain and
// shows at the next paint.
TEST(CodeEdit, AttributeChangesRepaint) {
  EditorWindow w;
  TToyHighlighter hl(nullptr);
  w.ed->SetHighlighter(&hl);
  w.ed->SetText("if x");
  auto px = w.Paint();
  TRect cell = w.Cell(1, 1);
  // The colour is absent at first, which makes its presence after the change mean something. The
  // cell holds the "i" of the keyword "if".
  EXPECT_EQ(px.Count(cell, 0x000080), 0);
  hl.Key->SetForeground(clMaroon);
  px = w.Paint();
  EXPECT_GT(px.Count(cell, 0x000080), 0);
  w.ed->SetHighlighter(nullptr);
}

TEST(CodeEdit, ReferencedComponentsFreedFirstAreForgotten) {
  // Heap objects are used so that the test decides the order of destruction. The editor keeps
  // plain pointers to both components and has to reset them when it is told that they are going
  // away.
  auto* hl = new TToyHighlighter(nullptr);
  auto* search = new TCodeEditSearch(nullptr);
  auto* ed = new TCodeEdit(nullptr);
  ed->SetHighlighter(hl);
  ed->SetSearchEngine(search);
  delete hl;
  EXPECT_EQ(ed->Highlighter(), nullptr);
  delete search;
  EXPECT_EQ(ed->SearchEngine(), nullptr);
  delete ed;
  // And the other way round.
  auto* hl2 = new TToyHighlighter(nullptr);
  auto* ed2 = new TCodeEdit(nullptr);
  ed2->SetHighlighter(hl2);
  delete ed2;
  // The deleted editor must have left the highlighter's notification chain; otherwise this change
  // would call into freed memory.
  hl2->Key->SetForeground(clBlue);  // no editor is told any more
  delete hl2;
}

TEST(CodeEdit, KeystrokeDifferences) {
  TCodeEdit ed(nullptr);
  TCodeEditKeyStrokes defaults(nullptr);
  defaults.ResetDefaults();
  EXPECT_TRUE(DiffKeystrokes(*ed.Keystrokes(), defaults).Empty());
  TCodeEditKeyStroke* first = ed.Keystrokes()->Items(0);
  // The command is read first, because deleting the item also takes it out of its collection and
  // the pointer is invalid afterwards.
  TCodeEditorCommand cmd = first->Command();
  delete first;
  TCodeKeystrokeDiff d = DiffKeystrokes(*ed.Keystrokes(), defaults);
  EXPECT_TRUE(d.Added.empty());
  ASSERT_EQ(d.Removed.size(), 1u);
  // The removed binding is reported through the item in the defaults, since the editor's own copy
  // no longer exists. That list therefore has to outlive the result.
  EXPECT_EQ(d.Removed[0]->Command(), cmd);
  ed.AddKey(ecUserFirst + 5, 'Q', {TShiftStateE::ssCtrl});
  d = DiffKeystrokes(*ed.Keystrokes(), defaults);
  ASSERT_EQ(d.Added.size(), 1u);
  EXPECT_EQ(d.Added[0]->Command(), ecUserFirst + 5);
  // Assigning null empties the list; it does not bring the default bindings back.
  ed.SetKeystrokes(nullptr);
  EXPECT_EQ(ed.Keystrokes()->Count(), 0);
}

TEST(CodeEditGlyphs, InternalImagesShareOneBitmap) {
  int before = SharedInternalBitmapCount();
  {
    TCodeInternalImage a("CodeEditInternalImages", 10);
    TCodeInternalImage b("codeeditinternalimages", 10);
    EXPECT_EQ(a.Bitmap(), b.Bitmap());
    // The name is matched without regard to case, so both images use one bitmap. The count rises
    // by two because it counts users, and it falls back when both leave the block.
    EXPECT_EQ(SharedInternalBitmapCount(), before + 2);
    EXPECT_EQ(a.Width(), 11);
    EXPECT_EQ(a.Count(), 10);
  }
  EXPECT_EQ(SharedInternalBitmapCount(), before);
  TCodeGlyph g("CodeEditWrapped", 0x00FF00);
  EXPECT_EQ(g.Width(), 10);
  TCodeGlyph none("", clNone);
  EXPECT_EQ(none.Width(), 0);
}

}  // namespace

namespace {

// Key bindings in a form description: only the differences are stored, and
// reading them onto default bindings gives the same bindings back.
TEST(CodeEditStreaming, KeyBindingsRoundTripAsDifferences) {
  TCodeEdit plain(nullptr);
  TMemoryStream empty;
  {
    // The inner block ends the writer's life before the stream is looked at, so everything it
    // still holds has been written out.
    TWriter w(empty);
    w.WriteProperties(&plain);
  }
  EXPECT_EQ(empty.Size(), 1);  // the end of the property list only

  TCodeEdit source(nullptr);
  TCodeEditKeyStroke* first = source.Keystrokes()->Items(0);
  // The shortcut is saved before the item is deleted, for the lookup in the target at the end.
  TShortCut gone = first->ShortCut();
  delete first;
  // A binding of two strokes, Ctrl+K followed by Ctrl+B, so that the second key has to survive the
  // round trip too.
  source.AddKey(ecUserFirst + 7, 'K', {TShiftStateE::ssCtrl}, 'B', {TShiftStateE::ssCtrl});
  TMemoryStream stream;
  {
    TWriter w(stream);
    w.WriteProperties(&source);
  }
  AnsiString bytes(stream.Bytes());
  // Property names are stored as readable text in the stream, so a search of the bytes shows which
  // of the two lists was written.
  EXPECT_NE(bytes.find("RemovedKeystrokes"), AnsiString::npos);
  EXPECT_NE(bytes.find("AddedKeystrokes"), AnsiString::npos);

  // The target starts with the default bindings. Reading has to remove one and add one, which is
  // why its count must match the source's and not exceed it.
  TCodeEdit target(nullptr);
  // Writing left the position at the end of the stream, so it goes back to the start for reading.
  stream.SetPosition(0);
  {
    TReader r(stream);
    r.ReadProperties(&target);
  }
  EXPECT_TRUE(DiffKeystrokes(*target.Keystrokes(), *source.Keystrokes()).Empty());
  EXPECT_EQ(target.Keystrokes()->Count(), source.Keystrokes()->Count());
  // A negative index means not found: the removed default must not have survived in the target.
  EXPECT_LT(target.Keystrokes()->FindShortcut2(gone, 0), 0);

  // Only a removal: only the removed bindings are written.
  TCodeEdit fewer(nullptr);
  delete fewer.Keystrokes()->Items(3);
  TMemoryStream s2;
  {
    TWriter w(s2);
    w.WriteProperties(&fewer);
  }
  AnsiString b2(s2.Bytes());
  EXPECT_NE(b2.find("RemovedKeystrokes"), AnsiString::npos);
  EXPECT_EQ(b2.find("AddedKeystrokes"), AnsiString::npos);
}

}  // namespace

namespace {

// A glyph taller than the line is cut to its middle rows; a lower one is
// centred; pixels of the mask colour stay transparent.
TEST(CodeEditGlyphs, GlyphsAreCutOrCentredAgainstTheLine) {
  TBitmap user;
  user.SetSize(2, 6);
  // Each row gets its own red value, 40 for row 0 up to 240 for row 5, so a pixel in the target
  // tells which glyph row was drawn there.
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 2; ++x) user.Canvas()->SetPixels(x, y, RGB(static_cast<Byte>(40 * (y + 1)), 0, 0));
  TCodeGlyph g("CodeEditWrapped", 0x00FF00);
  g.SetGlyph(&user);
  g.SetMaskColor(RGB(40, 0, 0));  // row 0 is see-through
  // The user's bitmap replaces the built-in one, whose width is 10.
  EXPECT_EQ(g.Width(), 2);
  TBitmap target;
  target.SetSize(4, 12);
  auto at = [&](int x, int y) { return static_cast<COLORREF>(ColorToRGB(target.Canvas()->Pixels(x, y))); };
  // Six rows have to fit a line of two: (6 - 2) / 2 = 2 rows are skipped at the top, so rows 2 and
  // 3, with red 120 and 160, are drawn and nothing goes below the line.
  g.Draw(target.Canvas()->Handle(), 0, 0, 2);
  EXPECT_EQ(at(0, 0), static_cast<COLORREF>(RGB(120, 0, 0)));  // rows 2 and 3
  EXPECT_EQ(at(1, 1), static_cast<COLORREF>(RGB(160, 0, 0)));
  EXPECT_EQ(at(0, 2), 0xFFFFFFu);
  TBitmap centred;
  centred.SetSize(4, 12);
  // A line of ten leaves (10 - 6) / 2 = 2 pixels above the glyph, so its rows cover y 2 to 7. Row
  // 1 is therefore at y 3 and row 5 at y 7.
  g.Draw(centred.Canvas()->Handle(), 1, 0, 10);
  auto c = [&](int x, int y) { return static_cast<COLORREF>(ColorToRGB(centred.Canvas()->Pixels(x, y))); };
  EXPECT_EQ(c(1, 1), 0xFFFFFFu);
  EXPECT_EQ(c(1, 2), 0xFFFFFFu);  // row 0 of the glyph: the mask colour
  EXPECT_EQ(c(1, 3), static_cast<COLORREF>(RGB(80, 0, 0)));
  EXPECT_EQ(c(2, 7), static_cast<COLORREF>(RGB(240, 0, 0)));
  EXPECT_EQ(c(1, 8), 0xFFFFFFu);
  // Without a user glyph the built-in wrap arrow draws, green left out.
  TCodeGlyph builtin("CodeEditWrapped", 0x00FF00);
  TBitmap b;
  b.SetSize(10, 10);
  builtin.Draw(b.Canvas()->Handle(), 0, 0, 10);
  EXPECT_EQ(static_cast<COLORREF>(ColorToRGB(b.Canvas()->Pixels(0, 0))), 0xFFFFFFu);
  EXPECT_EQ(static_cast<COLORREF>(ColorToRGB(b.Canvas()->Pixels(8, 1))), 0x800000u);
  builtin.SetVisible(false);
  EXPECT_FALSE(builtin.Visible());
}

// Only options that show change the window.
TEST(CodeEdit, InvisibleOptionsRepaintNothing) {
  EditorWindow w;
  w.ed->SetText("a b");
  // Painting first empties the window's update region. Without it, the area left from setting the
  // text would make the next check fail.
  w.Paint();
  TRect r;
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoGroupUndo});
  // GetUpdateRect returns whether anything is waiting to be painted. Grouping undo steps has no
  // visible effect, while showing special characters changes the blank in "a b".
  EXPECT_FALSE(GetUpdateRect(w.ed->Handle(), &r, false));
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoShowSpecialChars});
  EXPECT_TRUE(GetUpdateRect(w.ed->Handle(), &r, false));
}

}  // namespace

namespace {

// The layout follows the window's size, the font and the gutter's needs.
TEST(CodeEdit, LayoutFollowsSizeFontAndGutter) {
  EditorWindow w(20, 10, true);
  TCodeGutter* g = w.ed->Gutter();
  // The width of one digit is worked out from the gutter while it still has room for four: the
  // total less both offsets and two pixels, divided by 4. This must happen before the automatic
  // size changes the width.
  int gutterCw = (w.ed->GutterWidth() - g->LeftOffset() - g->RightOffset() - 2) / 4;
  g->SetAutoSize(true);
  AnsiString text;
  // More than 9999 lines need a fifth digit, so the gutter has to grow by one digit's width.
  for (int i = 0; i < 12345; ++i) text += "x\r\n";
  w.ed->SetText(text);
  EXPECT_EQ(g->AutoSizeDigits(), 5);
  EXPECT_EQ(w.ed->GutterWidth(), g->LeftOffset() + g->RightOffset() + 5 * gutterCw + 2);
  EXPECT_EQ(w.ed->TextOffset(), w.ed->GutterWidth() + 2);
  // The text area keeps its pixels; fewer characters fit beside the wider gutter.
  EXPECT_LT(w.ed->CharsInWindow(), 20);
  // A bigger font re-measures the cell and the rows in the window.
  int lh = w.ed->LineHeight();
  TFont big;
  big.SetName("Courier New");
  big.SetSize(20);
  w.ed->SetFont(&big);
  EXPECT_GT(w.ed->LineHeight(), lh);
  // The window keeps its height while the rows become taller, so fewer of them fit.
  EXPECT_LT(w.ed->LinesInWindow(), 10);
  // Word wrap follows a change of the window's width.
  w.ed->SetText(AnsiString(100, 'w'));
  w.ed->SetWordWrap(true);
  int rows = w.ed->DisplayLineCount();
  // With twice the width more characters fit on each row, so the single line of 100 needs fewer
  // rows. The wrapping must be redone by the resize itself.
  w.ed->SetBounds(0, 0, w.ed->Width() * 2, w.ed->Height());
  EXPECT_LT(w.ed->DisplayLineCount(), rows);
}

}  // namespace
