// The memo: Lines bound to the window, line breaks of every kind, keys over
// lines, Enter and Tab as the memo wants them, word wrap and scrolling, the
// alignment's pixels and a large paste.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

using guitest::Ctrl;
using guitest::Shift;

class MemoTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TMemo* memo = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 420, 300);
    form->SetBorderStyle(bsNone);
    memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetBounds(10, 10, 200, 100);
    form->Show();
    memo->SetFocus();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  void Key(Word vk, unsigned mods = guitest::None) {
    guitest::Key(memo->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessage(memo->Handle(), msg, w, l); }
};

TEST_F(MemoTest, LinesReadAndChangeTheWindowsTextJoinedByCrLf) {
  TStrings* lines = memo->Lines();
  lines->Add("one");
  lines->Add("two");
  lines->Add("three");
  EXPECT_EQ(memo->Text(), "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(lines->Count(), 3);
  EXPECT_EQ(lines->Strings(1), "two");
  lines->Insert(1, "between");
  lines->Delete(0);
  lines->SetStrings(2, "THREE");
  EXPECT_EQ(memo->Text(), "between\r\ntwo\r\nTHREE\r\n");
  // Every kind of line break is one.
  memo->SetText("a\nb\rc\r\nd\n\re");
  EXPECT_EQ(memo->Text(), "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(lines->Count(), 5);
  lines->Add("f");  // after a last line without a break
  EXPECT_EQ(memo->Text(), "a\r\nb\r\nc\r\nd\r\ne\r\nf");
  // A round trip through another list.
  TStringList copy;
  copy.Assign(lines);
  EXPECT_EQ(copy.Count(), 6);
  lines->Clear();
  EXPECT_EQ(lines->Count(), 0);
  lines->Assign(&copy);
  EXPECT_EQ(lines->Count(), 6);
  EXPECT_EQ(lines->Strings(5), "f");
  // Lines of a memo whose window is not made yet.
  auto* later = new TMemo(form);
  later->Lines()->Add("x");
  later->Lines()->Add("y");
  EXPECT_EQ(later->Lines()->Count(), 2);
  later->SetParent(form);
  EXPECT_EQ(later->Lines()->Strings(1), "y");
  EXPECT_EQ(SendMessage(later->Handle(), EM_GETLINECOUNT), 3);
}

TEST_F(MemoTest, KeysTypeBreaksAndMoveOverLinesKeepingTheColumn) {
  guitest::Type(memo->Handle(), "abcdef");
  Key(VK_RETURN);
  guitest::Type(memo->Handle(), "xy");
  Key(VK_RETURN);
  guitest::Type(memo->Handle(), "12345");
  guitest::RunUntilIdle();
  EXPECT_EQ(memo->Text(), "abcdef\r\nxy\r\n12345");
  // Up from column 5 of the last line: the short line takes the caret at
  // its end, the next Up goes back to the column.
  Key(VK_UP);
  EXPECT_EQ(memo->SelStart(), 10);  // end of "xy"
  Key(VK_UP);
  EXPECT_EQ(memo->SelStart(), 5);
  Key(VK_RIGHT, Shift);
  Key(VK_DOWN, Shift);
  EXPECT_EQ(memo->SelStart(), 5);
  Key(VK_END);
  Key(VK_RIGHT);  // over the line break at once
  EXPECT_EQ(memo->SelStart(), 12);
  Key(VK_BACK);  // takes the whole break
  EXPECT_EQ(memo->Text(), "abcdef\r\nxy12345");
  Key(VK_END, Ctrl);
  EXPECT_EQ(memo->SelStart(), static_cast<int>(memo->Text().size()));
  EXPECT_EQ(Send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1)), 1);
  EXPECT_EQ(Send(EM_LINEINDEX, 1), 8);
  EXPECT_EQ(Send(EM_LINELENGTH, 9), 7);
  EXPECT_EQ(Send(EM_LINEINDEX, 2), -1);
  // A single-line paste keeps its breaks in a memo.
  Clipboard()->SetAsText("p\nq");
  Key('V', Ctrl);
  EXPECT_EQ(memo->Text(), "abcdef\r\nxy12345p\r\nq");
}

TEST_F(MemoTest, EnterAndTabAreTheMemosOnlyWhenItWantsThem) {
  auto* ok = new TButton(form);
  ok->SetParent(form);
  ok->SetBounds(300, 200, 75, 25);
  ok->SetDefault(true);
  auto* next = new TEdit(form);
  next->SetParent(form);
  next->SetBounds(10, 200, 100, 21);
  int clicks = 0;
  ok->OnClick = [&](TObject*) { ++clicks; };
  memo->SetFocus();
  Key(VK_RETURN);
  EXPECT_EQ(memo->Text(), "\r\n");
  EXPECT_EQ(clicks, 0);
  memo->SetWantReturns(false);
  memo->SetFocus();
  Key(VK_RETURN);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(memo->Text(), "\r\n");
  // Tab moves on unless the memo wants tabs.
  memo->SetFocus();
  Key(VK_TAB);
  EXPECT_FALSE(memo->Focused());
  memo->SetWantTabs(true);
  memo->SetFocus();
  Key(VK_TAB);
  EXPECT_TRUE(memo->Focused());
  EXPECT_NE(memo->Text().find('\t'), AnsiString::npos);
}

TEST_F(MemoTest, WordWrapBreaksAtBlanksAndScrollingFollowsTheCaret) {
  AnsiString words;
  for (int i = 0; i < 30; ++i) words += "word ";
  memo->SetText(words);
  LRESULT rows = Send(EM_GETLINECOUNT);
  EXPECT_GT(rows, 3);
  // Each row but the last ends after a blank.
  for (LRESULT r = 1; r < rows; ++r) {
    LRESULT at = Send(EM_LINEINDEX, static_cast<WPARAM>(r));
    EXPECT_EQ(words[static_cast<size_t>(at) - 1], ' ');
  }
  // Wider: fewer rows.
  memo->SetWidth(380);
  guitest::RunUntilIdle();
  EXPECT_LT(Send(EM_GETLINECOUNT), rows);
  // Without wrap: one row, scrolled sideways to the caret.
  memo->SetWordWrap(false);
  EXPECT_EQ(Send(EM_GETLINECOUNT), 1);
  memo->SetFocus();
  Key(VK_END);
  int x = GET_X_LPARAM(Send(EM_POSFROMCHAR, words.size()));
  EXPECT_GE(x, 0);
  EXPECT_LT(x, memo->ClientWidth());
  // Many lines: Ctrl+End scrolls down, the wheel and the scroll bar up.
  AnsiString many;
  for (int i = 0; i < 60; ++i) many += "line " + IntToStr(i) + "\r\n";
  memo->SetScrollBars(ssVertical);
  memo->SetText(many);
  memo->SetFocus();
  Key(VK_END, Ctrl);
  LRESULT top = Send(EM_GETFIRSTVISIBLELINE);
  EXPECT_GT(top, 40);
  guitest::Wheel(memo->Handle(), 20, 20, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(Send(EM_GETFIRSTVISIBLELINE), top - 3);
  Send(WM_VSCROLL, SB_PAGEUP);
  EXPECT_LT(Send(EM_GETFIRSTVISIBLELINE), top - 3);
  SCROLLINFO si;
  si.fMask = SIF_ALL;
  GetScrollInfo(memo->Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nPos, Send(EM_GETFIRSTVISIBLELINE));
  EXPECT_EQ(si.nMax, 60);
}

TEST_F(MemoTest, RowsAfterEditsAreTheRowsOfTheSameTextWrappedAfresh) {
  auto* fresh = new TMemo(form);
  fresh->SetParent(form);
  fresh->SetBounds(220, 10, 200, 100);
  const char* pieces[] = {"word ", "longerword ", " ", "\r\n", "x", "averyveryverylongwordthatdoesnotfit ", "\r\n\r\n", ""};
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  HWND h = memo->Handle();
  for (int step = 0; step < 300; ++step) {
    auto len = static_cast<unsigned>(Send(WM_GETTEXTLENGTH));
    unsigned a = next(len + 1), b = next(len + 1);
    if (next(3) == 0) b = a;  // a plain insertion
    SendMessage(h, EM_SETSEL, a, b);
    const char* piece = pieces[next(8)];
    SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(piece));
    fresh->SetText(memo->Text());
    HWND f = fresh->Handle();
    LRESULT rows = SendMessage(f, EM_GETLINECOUNT);
    ASSERT_EQ(Send(EM_GETLINECOUNT), rows) << "step " << step;
    for (LRESULT r = 0; r < rows; ++r)
      ASSERT_EQ(Send(EM_LINEINDEX, static_cast<WPARAM>(r)), SendMessage(f, EM_LINEINDEX, static_cast<WPARAM>(r)))
          << "step " << step << " row " << r;
  }
}

// A change paints again only the rows it reached: after each edit the
// pixels are those of a memo given the same text afresh, wrapped and not.
TEST_F(MemoTest, PixelsAfterEditsAreThoseOfTheSameTextPaintedAfresh) {
  for (const bool wrap : {true, false}) {
    SCOPED_TRACE(wrap ? "wrapped" : "not wrapped");
    auto* edited = new TMemo(form);
    auto* fresh = new TMemo(form);
    int left = 10;
    for (TMemo* m : {edited, fresh}) {
      m->SetParent(form);
      m->SetBounds(left, 120, 190, 160);
      m->SetWordWrap(wrap);
      left += 200;
    }
    guitest::RunUntilIdle();
    const char* pieces[] = {"word ", "longerword ", " ", "\r\n", "x", "averyveryverylongwordthatdoesnotfit ", ""};
    unsigned seed = 777;
    auto next = [&seed](unsigned n) {
      seed = seed * 1103515245u + 12345u;
      return (seed >> 16) % n;
    };
    HWND e = edited->Handle(), f = fresh->Handle();
    for (int step = 0; step < 80; ++step) {
      auto len = static_cast<unsigned>(SendMessage(e, WM_GETTEXTLENGTH, 0, 0));
      // Edits near the end keep the text short enough to stay in view.
      unsigned a = len > 40 ? len - next(40) : next(len + 1), b = a + (next(3) == 0 ? 0 : next(6));
      b = std::min(b, len);
      SendMessage(e, EM_SETSEL, a, b);
      SendMessage(e, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(pieces[next(7)]));
      fresh->SetText(edited->Text());
      guitest::RunUntilIdle();
      const int top = static_cast<int>(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0));
      SendMessage(f, EM_LINESCROLL, 0, top - static_cast<int>(SendMessage(f, EM_GETFIRSTVISIBLELINE, 0, 0)));
      SendMessage(f, EM_SETSEL, a, a);
      SendMessage(f, EM_SCROLLCARET, 0, 0);
      SendMessage(f, EM_LINESCROLL, 0, top - static_cast<int>(SendMessage(f, EM_GETFIRSTVISIBLELINE, 0, 0)));
      guitest::RunUntilIdle();
      // Scrolled sideways to different places: nothing to compare.
      const auto firstShown = [top](HWND h) {
        return SendMessage(h, EM_POSFROMCHAR, static_cast<WPARAM>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(top), 0)), 0);
      };
      if (firstShown(e) != firstShown(f)) continue;
      const guitest::Pixels pe = guitest::ClientPixels(e), pf = guitest::ClientPixels(f);
      ASSERT_EQ(pe.rgb, pf.rgb) << "step " << step;
    }
    delete edited;
    delete fresh;
  }
}

TEST_F(MemoTest, TheHorizontalRangeAfterEditsIsTheWidestRowOfTheSameTextAfresh) {
  memo->SetWordWrap(false);
  memo->SetScrollBars(ssBoth);
  auto* fresh = new TMemo(form);
  fresh->SetParent(form);
  fresh->SetBounds(220, 10, 200, 100);
  fresh->SetWordWrap(false);
  fresh->SetScrollBars(ssBoth);
  memo->SetText("short\r\nthe widest line of all, by far\r\nmid line");
  guitest::RunUntilIdle();
  auto range = [](HWND h) {
    SCROLLINFO si;
    si.fMask = SIF_ALL;
    GetScrollInfo(h, SB_HORZ, &si);
    return si.nMax;
  };
  HWND h = memo->Handle();
  const int wide = range(h);
  // Shortening the widest row narrows the range; a break inside a row
  // splits its width.
  SendMessage(h, EM_SETSEL, 10, 36);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
  EXPECT_LT(range(h), wide);
  const char* pieces[] = {"wide wide wide wide wide ", "x", "\r\n", "\r\n\r\n", "", "WWWWWWWWWWWWWWWWWWWWWW\r\nW"};
  unsigned seed = 4242;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 300; ++step) {
    auto len = static_cast<unsigned>(Send(WM_GETTEXTLENGTH));
    unsigned a = next(len + 1), b = next(len + 1);
    if (next(3) == 0) b = a;
    SendMessage(h, EM_SETSEL, a, b);
    SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(pieces[next(6)]));
    fresh->SetText(memo->Text());
    ASSERT_EQ(range(h), range(fresh->Handle())) << "step " << step;
  }
  // A new font measures every row again.
  memo->Font()->SetSize(20);
  fresh->Font()->SetSize(20);
  guitest::RunUntilIdle();
  EXPECT_EQ(range(h), range(fresh->Handle()));
}

TEST_F(MemoTest, RightAlignedLinesEndAtTheRightEdge) {
  memo->SetAlignment(taRightJustify);
  memo->Lines()->Add("right");
  memo->Lines()->Add("aligned text");
  guitest::RunUntilIdle();
  HWND h = memo->Handle();
  int width = memo->ClientWidth();
  auto px = guitest::ClientPixels(h);
  // Glyph edges are smoothed: ink is any dark pixel.
  auto inked = [&](int x0, int x1, int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        COLORREF c = px.At(x, y);
        if ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF) < 3 * 128) return true;
      }
    return false;
  };
  int lh = GET_Y_LPARAM(SendMessage(h, EM_POSFROMCHAR, 7));  // the second line's top
  EXPECT_TRUE(inked(width - 12, width, 0, lh));
  EXPECT_FALSE(inked(0, width / 2, 0, lh));
  EXPECT_GT(GET_X_LPARAM(SendMessage(h, EM_POSFROMCHAR, 0)), width / 2);
}

TEST_F(MemoTest, ALargePasteGoesInWhole) {
  AnsiString big;
  big.reserve(10u << 20);
  AnsiString line(98, 'x');
  while (big.size() < (10u << 20)) big += line + "\r\n";
  Clipboard()->SetAsText(big);
  memo->SetWordWrap(false);
  memo->SetFocus();
  Key('V', Ctrl);
  EXPECT_EQ(static_cast<size_t>(Send(WM_GETTEXTLENGTH)), big.size());
  EXPECT_EQ(memo->Lines()->Count(), static_cast<int>(big.size() / 100));
  // Still answering keys at the end.
  guitest::Type(memo->Handle(), "z");
  guitest::RunUntilIdle();
  EXPECT_EQ(static_cast<size_t>(Send(WM_GETTEXTLENGTH)), big.size() + 1);
}

}  // namespace
