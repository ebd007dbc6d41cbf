// Scroll bars and their messages: positions, pages, the thumb, the ends,
// scaling of long texts, hiding, and the text of the scroll hint.

#include <gtest/gtest.h>

#include "EditorGuiSupport.h"

namespace {

// Drives the editor's scrolling from both sides. V and Hz send scroll messages as a bar would, and
// the tests read the resulting top line or left column. In the other direction the text, options
// or top line are changed, and Info and Shown read back what the window's bars report. Each test
// gets a fresh window from the fixture. Pending messages must run after a change of text or
// options before the bars are read, which is why Lines ends by running until idle.
class ScrollTest : public ::testing::Test {
protected:
  void SetUp() override {
    w.ed->SetScrollBars(ssBoth);
    // Visible bars take their space from the client area, so the size is set after they are
    // switched on.
    w.Resize(40, 10);
    guitest::RunUntilIdle();
  }
  void Lines(int n) {
    AnsiString text;
    for (int i = 1; i <= n; ++i) text += Format("line %d\r\n", {i});
    w.ed->SetText(text);
    guitest::RunUntilIdle();
  }
  // SendMessage returns only after the window has handled the message, so a test can check the
  // result at once. The position travels in the high word and is limited to 16 bits.
  void V(int code, int pos = 0) { SendMessage(w.ed->Handle(), WM_VSCROLL, MAKEWPARAM(code, pos)); }
  void Hz(int code, int pos = 0) { SendMessage(w.ed->Handle(), WM_HSCROLL, MAKEWPARAM(code, pos)); }
  SCROLLINFO Info(int bar) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(w.ed->Handle(), bar, &si);
    return si;
  }
  bool Shown(DWORD style) { return (GetWindowLong(w.ed->Handle(), GWL_STYLE) & style) != 0; }

  EditorWindow w{40, 10};
};

TEST_F(ScrollTest, VerticalMessagesMoveTheTopLine) {
  Lines(100);
  int page = w.ed->LinesInWindow();
  ASSERT_GT(page, 2);
  std::vector<TScrollBarKind> events;
  w.ed->OnScroll = [&](TObject*, TScrollBarKind k) { events.push_back(k); };
  V(SB_LINEDOWN);
  EXPECT_EQ(w.ed->TopLine(), 2);
  V(SB_PAGEDOWN);
  EXPECT_EQ(w.ed->TopLine(), 2 + page);
  V(SB_LINEUP);
  EXPECT_EQ(w.ed->TopLine(), 1 + page);
  V(SB_PAGEUP);
  EXPECT_EQ(w.ed->TopLine(), 1);
  V(SB_THUMBTRACK, 50);
  EXPECT_EQ(w.ed->TopLine(), 50);
  EXPECT_TRUE(w.ed->IsScrolling());
  V(SB_ENDSCROLL);
  EXPECT_FALSE(w.ed->IsScrolling());
  V(SB_BOTTOM);
  EXPECT_EQ(w.ed->TopLine(), w.ed->Lines()->Count() - page + 1);
  V(SB_TOP);
  EXPECT_EQ(w.ed->TopLine(), 1);
  // One event for each of the eight messages so far, the end of scrolling included.
  EXPECT_EQ(events.size(), 8u);
  EXPECT_EQ(events[0], sbVertical);
  // One less per page with the option.
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoScrollByOneLess});
  V(SB_PAGEDOWN);
  EXPECT_EQ(w.ed->TopLine(), page);
}

TEST_F(ScrollTest, TheVerticalBarShowsTheView) {
  Lines(100);
  w.ed->SetTopLine(7);
  guitest::RunUntilIdle();
  SCROLLINFO si = Info(SB_VERT);
  EXPECT_EQ(si.nMin, 1);
  EXPECT_EQ(si.nMax, 100);
  EXPECT_EQ(si.nPage, static_cast<UINT>(w.ed->LinesInWindow()));
  EXPECT_EQ(si.nPos, 7);
  // Past the end of the file: the bar grows by a window less one.
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoScrollPastEof});
  guitest::RunUntilIdle();
  EXPECT_EQ(Info(SB_VERT).nMax, 100 + w.ed->LinesInWindow() - 1);
}

TEST_F(ScrollTest, LongTextsAreScaledToTheBarsRange) {
  Lines(40000);
  SCROLLINFO si = Info(SB_VERT);
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, 32767);
  V(SB_THUMBTRACK, 16384);
  int rows = w.ed->Lines()->Count();
  // While tracking, the thumb's range stands for the rows plus a window less one. With 40000 rows
  // and 10 in the window, 40009 * 16384 / 32767 rounds to 20005.
  EXPECT_EQ(w.ed->TopLine(), MulDiv(w.ed->LinesInWindow() + rows - 1, 16384, 32767));
  V(SB_ENDSCROLL);
  si = Info(SB_VERT);
  // The position is scaled over the rows alone, so in that example the thumb settles at 16388, not
  // at the 16384 it was dragged to.
  EXPECT_EQ(si.nPos, MulDiv(32767, w.ed->TopLine(), rows));
}

TEST_F(ScrollTest, HorizontalMessagesMoveTheLeftColumn) {
  Lines(5);
  int page = w.ed->CharsInWindow();
  std::vector<TScrollBarKind> events;
  w.ed->OnScroll = [&](TObject*, TScrollBarKind k) { events.push_back(k); };
  Hz(SB_LINERIGHT);
  EXPECT_EQ(w.ed->LeftChar(), 2);
  Hz(SB_PAGERIGHT);
  EXPECT_EQ(w.ed->LeftChar(), 2 + page);
  Hz(SB_PAGELEFT);
  EXPECT_EQ(w.ed->LeftChar(), 2);
  Hz(SB_THUMBPOSITION, 30);
  EXPECT_EQ(w.ed->LeftChar(), 30);
  Hz(SB_RIGHT);
  EXPECT_EQ(w.ed->LeftChar(), w.ed->MaxScrollWidth() - page + 1);
  Hz(SB_LEFT);
  EXPECT_EQ(w.ed->LeftChar(), 1);
  EXPECT_EQ(events, std::vector<TScrollBarKind>(6, sbHorizontal));
  SCROLLINFO si = Info(SB_HORZ);
  // The range does not follow the text: the longest line here has six characters.
  EXPECT_EQ(si.nMax, 1024);
  EXPECT_EQ(si.nPage, static_cast<UINT>(page));
}

TEST_F(ScrollTest, BarsHideWhenNotNeededAndTheHorizontalOneWithWordWrap) {
  Lines(100);
  EXPECT_TRUE(Shown(WS_HSCROLL));
  EXPECT_TRUE(Shown(WS_VSCROLL));
  w.ed->SetWordWrap(true);
  guitest::RunUntilIdle();
  EXPECT_FALSE(Shown(WS_HSCROLL));
  EXPECT_TRUE(Shown(WS_VSCROLL));
  w.ed->SetWordWrap(false);
  // Hiding needs both changes: short lines alone do not shorten the horizontal range while
  // scrolling past their ends is allowed.
  w.ed->SetOptions(w.ed->Options() + TCodeEditorOptions{eoHideShowScrollbars} -
                   TCodeEditorOptions{eoScrollPastEol});
  Lines(3);
  EXPECT_FALSE(Shown(WS_VSCROLL));
  EXPECT_FALSE(Shown(WS_HSCROLL));
  Lines(100);
  EXPECT_TRUE(Shown(WS_VSCROLL));
}

TEST_F(ScrollTest, TheHintNamesLinesNotRows) {
  Lines(100);
  w.ed->SetTopLine(20);
  EXPECT_EQ(w.ed->ScrollHintText(), AnsiString("Top Line: 20"));
  w.ed->SetScrollHintFormat(shfTopToBottom);
  EXPECT_EQ(w.ed->ScrollHintText(),
            Format("%d - %d", {20, 20 + w.ed->LinesInWindow() - 1}));
  // With word wrap every line of 60 characters takes two rows.
  AnsiString text;
  for (int i = 1; i <= 100; ++i) text += AnsiString(60, 'x') + "\r\n";
  w.ed->SetText(text);
  w.ed->SetWordWrap(true);
  guitest::RunUntilIdle();
  w.ed->SetTopLine(21);
  AnsiString hint = w.ed->ScrollHintText();
  // Only the start is compared, as the last line depends on the window's height.
  EXPECT_EQ(hint.substr(0, 5), AnsiString("11 - "));
}

TEST_F(ScrollTest, DraggingTheThumbShowsTheHintNearTheTopRight) {
  Lines(100);
  w.ed->SetScrollHintColor(clYellow);
  ASSERT_TRUE(w.ed->Options().Contains(eoShowScrollHint));
  V(SB_THUMBTRACK, 30);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->TopLine(), 30);
  TPoint p = w.ed->ClientToScreen(TPoint{w.ed->ClientWidth() - 8, 14});
  HWND hint = WindowFromPoint(p);
  // If no hint covered the point, the editor itself would be found and the later checks would
  // examine the wrong window.
  ASSERT_NE(hint, w.ed->Handle());
  EXPECT_EQ(GetWindowText(hint), AnsiString("Top Line: 30"));
  guitest::Pixels px = guitest::ClientPixels(hint);
  // Text and border also take pixels, so more than half in the hint colour is enough.
  EXPECT_GT(px.Count(TRect{0, 0, px.width, px.height}, ColorToRGB(clYellow)), px.width * px.height / 2);
  V(SB_ENDSCROLL);
  guitest::RunUntilIdle();
  EXPECT_FALSE(IsWindowVisible(hint));
  // Without the option no hint shows.
  w.ed->SetOptions(w.ed->Options() - TCodeEditorOptions{eoShowScrollHint});
  V(SB_THUMBTRACK, 40);
  guitest::RunUntilIdle();
  // The handle found during the first drag is tested again, so this shows only that the same
  // window did not reappear.
  EXPECT_FALSE(IsWindowVisible(hint));
  V(SB_ENDSCROLL);
}

}  // namespace
