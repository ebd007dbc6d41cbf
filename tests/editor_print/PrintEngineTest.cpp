// The print engine: pagination, wrapping, copies, page ranges, line
// numbers, selection-only printing and aborting, on page images and PDF
// files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/control/CodeEdit.h"
#include "editor/print/CodeEditPrint.h"
#include "editor/print/CodeEditPrintEditor.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Printers.h"
#include "tests/editor_print/PrintTestSupport.h"

using namespace printtest;

namespace {

// The engine with its virtual operations recorded.
class RecordingPrint : public TCodeEditPrint {
public:
  RecordingPrint() : TCodeEditPrint(nullptr) {}
  // The defaulted comparison lets PrintStatus match an incoming status and page against abortAt in
  // one step.
  struct Status {
    TCodePrintStatus status;
    int page;
    bool operator==(const Status&) const = default;
  };
  std::vector<Status> statuses;
  std::vector<std::pair<int, int>> lines;  // line, page
  // Abort when this status arrives for this page.
  std::optional<Status> abortAt;

protected:
  // Records the status before the base class handles it, so one that leads to an abort is still in
  // the list. On a match with abortAt the base runs a second time with a temporary handler; the
  // status is recorded once all the same. Clearing OnPrintStatus afterwards also drops a handler
  // set by the test, so use either abortAt or a handler, not both.
  void PrintStatus(TCodePrintStatus s, int page, bool& abort) override {
    statuses.push_back({s, page});
    TCodeEditPrint::PrintStatus(s, page, abort);
    if (abortAt && *abortAt == Status{s, page} && !abort) {
      // Abort as an event handler would.
      OnPrintStatus = [](TObject*, TCodePrintStatus, int, bool& a) { a = true; };
      TCodeEditPrint::PrintStatus(s, page, abort);
      OnPrintStatus = nullptr;
    }
  }
  // Adds one entry per call, in drawing order. The list keeps growing over successive jobs, so a
  // test that prints more than once has to clear it before comparing.
  void PrintLine(int line, int page) override {
    lines.push_back({line, page});
    TCodeEditPrint::PrintLine(line, page);
  }
};

// Keeps order and repeats, so two collated copies of three pages give 1, 2, 3, 1, 2, 3.
std::vector<int> Pages(const RecordingPrint& p, TCodePrintStatus s) {
  std::vector<int> out;
  for (auto& st : p.statuses)
    if (st.status == s) out.push_back(st.page);
  return out;
}

// The list is local and gone on return, so the engine has to keep its own text. Lines() then
// returns that text with its tabs expanded.
void SetText(TCodeEditPrint& p, const std::vector<std::string>& lines) {
  TStringList sl;
  for (auto& l : lines) sl.Add(l);
  p.SetLines(&sl);
}

std::vector<std::string> Numbered(int n, const std::string& prefix = "line ") {
  std::vector<std::string> v;
  for (int i = 1; i <= n; ++i) v.push_back(prefix + std::to_string(i));
  return v;
}

// Splits extracted page text into rows without trailing blanks and form feeds. Leading blanks
// stay, because they reflect the position on the page; callers that don't care about them use
// Trim.
std::vector<std::string> TextLines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) {
    while (!l.empty() && (l.back() == ' ' || l.back() == '\f')) l.pop_back();
    // A form feed can also stand in front of a row's text, where it would spoil comparisons. The
    // row may have become empty in the loop above, so that is checked before front() is used.
    if (!l.empty() && l.front() == '\f') l.erase(0, 1);
    out.push_back(l);
  }
  return out;
}

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

class PrintEngineTest : public PrinterFixture {
protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    // At 100 dpi an inch of margin is 100 pixels, which the pixel distances expected in the tests
    // below rely on.
    UseImages(100);
    TFont f;
    f.SetName("Courier New");
    f.SetSize(10);
    f.SetColor(clBlack);
    print.SetFont(&f);
  }
  // Rows on one page of the current layout.
  int RowsPerPage() {
    // Called for its side effect: it lays the text out, so that the margins' pixel positions and
    // the line height are up to date. The division then drops a row that would fit only in part.
    print.PageCount();
    return (print.Margins()->TextBottom() - print.Margins()->TextTop()) / print.LineHeight();
  }
  RecordingPrint print;
};

TEST_F(PrintEngineTest, CopiesAreCollatedWithASheetBetweenPages) {
  SetText(print, {"x"});
  // Laying out a one-line text gives the page's capacity, from which the real text is sized to
  // fill exactly three pages.
  const int rows = RowsPerPage();
  ASSERT_GT(rows, 5);
  SetText(print, Numbered(3 * rows));
  EXPECT_EQ(print.PageCount(), 3);
  print.SetCopies(2);
  EXPECT_TRUE(print.Print());
  // Collated means that the whole document is printed before it starts again; uncollated copies
  // would give 1, 1, 2, 2, 3, 3.
  EXPECT_EQ(Pages(print, psNewPage), (std::vector<int>{1, 2, 3, 1, 2, 3}));
  // The copies form one job, so begin and end are each reported once, the end with the last page's
  // number.
  EXPECT_EQ(Pages(print, psBegin), std::vector<int>{1});
  EXPECT_EQ(Pages(print, psEnd), std::vector<int>{3});
  EXPECT_EQ(print.statuses.front().status, psBegin);
  EXPECT_EQ(print.statuses.back().status, psEnd);
  // Six sheets: a new one between every two pages, none after the last.
  EXPECT_EQ(printer->PageImageCount(), 6);
  ASSERT_EQ(print.lines.size(), static_cast<size_t>(6 * rows));
  EXPECT_EQ(print.lines[0], std::make_pair(1, 1));
  EXPECT_EQ(print.lines[static_cast<size_t>(rows)], std::make_pair(rows + 1, 2));
  EXPECT_EQ(print.lines[static_cast<size_t>(3 * rows)], std::make_pair(1, 1));
  EXPECT_EQ(print.lines.back(), std::make_pair(3 * rows, 3));
  EXPECT_FALSE(print.Printing());
}

TEST_F(PrintEngineTest, PageRangeIsKeptToThePagesThatExist) {
  SetText(print, {"x"});
  SetText(print, Numbered(3 * RowsPerPage()));
  ASSERT_EQ(print.PageCount(), 3);
  // Both ends are limited to the existing pages: 2 to 99 becomes 2 to 3, and -4 to 1 becomes just
  // page 1. An end of -1 stands for the last page.
  EXPECT_TRUE(print.PrintRange(2, 99));
  EXPECT_EQ(Pages(print, psNewPage), (std::vector<int>{2, 3}));
  EXPECT_EQ(Pages(print, psEnd), std::vector<int>{3});
  EXPECT_EQ(printer->PageImageCount(), 2);
  print.statuses.clear();
  EXPECT_TRUE(print.PrintRange(-4, 1));
  EXPECT_EQ(Pages(print, psNewPage), std::vector<int>{1});
  EXPECT_EQ(printer->PageImageCount(), 1);
  print.statuses.clear();
  EXPECT_TRUE(print.PrintRange(3, -1));
  EXPECT_EQ(Pages(print, psNewPage), std::vector<int>{3});
  // A range past the last page prints nothing and opens no job.
  print.statuses.clear();
  EXPECT_FALSE(print.PrintRange(4, -1));
  // A reversed range is empty as well; the ends are not swapped.
  EXPECT_FALSE(print.PrintRange(3, 2));
  EXPECT_TRUE(print.statuses.empty());
  EXPECT_EQ(printer->PageImageCount(), 1);  // the last job's page is still there
}

TEST_F(PrintEngineTest, NothingToPrintOpensNoJobAndSaysSo) {
  ScratchDir dir;
  std::string pdf = dir.File("none.pdf");
  UsePdf(pdf);
  SetText(print, Numbered(3));
  // Fewer than one copy.
  print.SetCopies(0);
  EXPECT_FALSE(print.Print());
  print.SetCopies(-3);
  EXPECT_FALSE(print.Print());
  print.SetCopies(1);
  // Selection-only without a selection.
  print.SetSelectedOnly(true);
  EXPECT_FALSE(print.Print());
  EXPECT_TRUE(print.statuses.empty());
  EXPECT_TRUE(print.lines.empty());
  // The job would create the file, so its absence shows that none was opened by the three refused
  // calls.
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // With a selection it prints.
  print.SetSelection(true, BufferCoord(1, 2), BufferCoord(3, 2));
  EXPECT_TRUE(print.Print());
  EXPECT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(print.lines, (std::vector<std::pair<int, int>>{{2, 1}}));
}

TEST_F(PrintEngineTest, AbortStopsAfterTheCurrentPageWithoutEnd) {
  ScratchDir dir;
  std::string pdf = dir.File("aborted.pdf");
  UsePdf(pdf, 100);
  SetText(print, {"x"});
  SetText(print, Numbered(3 * RowsPerPage()));
  // Page 1 is complete when the abort arrives. Page 2 is announced and so recorded, but none of
  // its lines may follow.
  print.abortAt = RecordingPrint::Status{psNewPage, 2};
  EXPECT_FALSE(print.Print());
  EXPECT_EQ(Pages(print, psNewPage), (std::vector<int>{1, 2}));
  EXPECT_TRUE(Pages(print, psEnd).empty());
  EXPECT_TRUE(std::all_of(print.lines.begin(), print.lines.end(), [](auto& l) { return l.second == 1; }));
  EXPECT_TRUE(printer->Aborted());
  EXPECT_FALSE(printer->Printing());
  // An aborted job must not leave a partial document behind.
  EXPECT_FALSE(std::filesystem::exists(pdf));

  // Aborting at the start prints no page at all.
  print.statuses.clear();
  print.abortAt = RecordingPrint::Status{psBegin, 1};
  EXPECT_FALSE(print.Print());
  EXPECT_TRUE(Pages(print, psNewPage).empty());
  EXPECT_FALSE(std::filesystem::exists(pdf));

  // The handler's abort reaches the printer through OnPrintStatus too.
  print.abortAt.reset();
  print.statuses.clear();
  int seen = 0;
  print.OnPrintStatus = [&](TObject* sender, TCodePrintStatus s, int, bool& abort) {
    EXPECT_EQ(sender, &print);
    // The counter moves only on psNewPage, because the && stops at other statuses. The abort
    // therefore comes with the first page, after psBegin has passed.
    if (s == psNewPage && ++seen == 1) abort = true;
  };
  EXPECT_FALSE(print.Print());
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(PrintEngineTest, EmptyTextPrintsOnePageWithHeaderAndFooter) {
  SetText(print, {});
  print.Header()->Add("HEADER", nullptr, taLeftJustify, 1);
  print.Footer()->Add("FOOTER", nullptr, taLeftJustify, 1);
  // No lines still means one page, since the header and footer have to appear somewhere. This
  // differs from selection-only printing without a selection, which prints nothing.
  EXPECT_EQ(print.PageCount(), 1);
  EXPECT_TRUE(print.Print());
  ASSERT_EQ(printer->PageImageCount(), 1);
  TBitmap* p = printer->PageImage(0);
  const TCodeEditPrintMargins& m = *print.Margins();
  EXPECT_GT(InkCount(p, Rect(0, 0, p->Width(), m.HeaderLine() + 1)), 50);
  EXPECT_GT(InkCount(p, Rect(0, m.FooterLine(), p->Width(), p->Height())), 50);
  // The text area must stay bare, so the ink counted above belongs to the header and footer alone.
  EXPECT_EQ(InkCount(p, Rect(0, m.TextTop(), p->Width(), m.TextBottom())), 0);
}

TEST_F(PrintEngineTest, WrappedPartsThatPassTheBottomGoToTheNextPage) {
  SetText(print, {"x"});
  const int rows = RowsPerPage();
  const int cols = print.MaxColumns();
  // One line short of a full page, so the long line begins in the last row and has to continue on
  // the next page.
  std::vector<std::string> text = Numbered(rows - 1);
  // Three full widths without a break character, so the wrapping is hard and gives exactly three
  // parts.
  text.push_back(std::string(static_cast<size_t>(cols * 3), 'w'));  // three parts
  text.push_back("after");
  SetText(print, text);
  EXPECT_EQ(print.PageCount(), 2);
  EXPECT_TRUE(print.Print());
  ASSERT_EQ(printer->PageImageCount(), 2);
  // The long line ends on page 2; nothing was drawn below the text bottom.
  EXPECT_EQ(print.lines[static_cast<size_t>(rows - 1)], std::make_pair(rows, 2));
  EXPECT_EQ(print.lines.back(), std::make_pair(rows + 1, 2));
  const TCodeEditPrintMargins& m = *print.Margins();
  TBitmap* p1 = printer->PageImage(0);
  TBitmap* p2 = printer->PageImage(1);
  EXPECT_EQ(InkCount(p1, Rect(0, m.TextBottom(), p1->Width(), m.FooterLine() - 1)), 0);
  // Page 1's last row holds the first part, page 2 starts with two more rows
  // and "after".
  const int lh = print.LineHeight();
  const int lastRow = m.TextTop() + (rows - 1) * lh;
  EXPECT_GT(InkCount(p1, Rect(m.TextLeft(), lastRow, m.TextRight(), lastRow + lh)), 100);
  // Rows 0 and 1 hold the second and third parts and row 2 holds "after". The lower limit suits
  // that short word, and everything below row 2 must be blank.
  for (int r = 0; r < 3; ++r)
    EXPECT_GT(InkCount(p2, Rect(m.TextLeft(), m.TextTop() + r * lh, m.TextRight(), m.TextTop() + (r + 1) * lh)),
              20)
        << r;
  EXPECT_EQ(InkCount(p2, Rect(m.TextLeft(), m.TextTop() + 3 * lh, m.TextRight(), m.TextBottom())), 0);
}

TEST_F(PrintEngineTest, APageNeverStartsEmptyWhenARowIsTallerThanTheTextArea) {
  print.Margins()->SetTop(100);
  // An A4 sheet is 297 mm high, and 297 - 100 - 180 leaves 17.
  print.Margins()->SetBottom(180);  // 17 mm of text area
  TFont big;
  big.SetName("Courier New");
  big.SetSize(72);  // a row of about 25 mm
  print.SetFont(&big);
  SetText(print, {"a", "b"});
  // No whole row fits, so a rule that simply moved a row that doesn't fit to the next page would
  // go on for ever. Each page takes at least one row, which puts the two lines on two pages.
  EXPECT_EQ(print.PageCount(), 2);
  EXPECT_TRUE(print.Print());
  EXPECT_EQ(print.lines, (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}}));
}

TEST_F(PrintEngineTest, AtLeastOneColumnSoHardWrappingAdvances) {
  // A text width narrower than one "W".
  print.Margins()->SetLeft(25);
  // On A4 this leaves 210 - 25 - 160 = 25 mm. A Courier character is 0.6 of the font size wide, at
  // 200 points about 42 mm, so not even one fits.
  print.Margins()->SetRight(160);
  TFont big;
  big.SetName("Courier New");
  big.SetSize(200);
  print.SetFont(&big);
  SetText(print, {"abcdefg"});
  // Comes before MaxColumns and the margins are read, because it brings the layout up to date with
  // the new font.
  const int pages = print.PageCount();
  EXPECT_EQ(print.MaxColumns(), 1);
  const int rows = std::max(1, (print.Margins()->TextBottom() - print.Margins()->TextTop()) / print.LineHeight());
  // Seven characters in one column make seven rows, and the division rounds up: with 3 rows a
  // page, (7 + 2) / 3 gives 3 pages.
  EXPECT_EQ(pages, (7 + rows - 1) / rows);
  EXPECT_TRUE(print.Print());
  EXPECT_EQ(printer->PageImageCount(), pages);
}

TEST(PrintEngineProperties, DefaultsAndTabExpansionOfLines) {
  TCodeEditPrint p(nullptr);
  EXPECT_EQ(p.Copies(), 1);
  EXPECT_TRUE(p.Wrap());
  EXPECT_TRUE(p.Highlight());
  EXPECT_FALSE(p.Colors());
  EXPECT_FALSE(p.LineNumbers());
  EXPECT_FALSE(p.LineNumbersInMargin());
  EXPECT_EQ(p.LineOffset(), 0);
  EXPECT_EQ(p.PageOffset(), 0);
  EXPECT_EQ(p.TabWidth(), 8);
  EXPECT_EQ(p.Color(), clWhite);
  EXPECT_FALSE(p.SelectedOnly());
  EXPECT_EQ(p.Highlighter(), nullptr);
  EXPECT_EQ(p.Lines()->Count(), 0);
  EXPECT_TRUE(p.Title().empty());
  EXPECT_TRUE(p.DocTitle().empty());
  TStringList sl;
  sl.Add("a\tb");
  sl.Add("\t\tc\t");
  p.SetLines(&sl);
  // The tab runs to the next multiple of 8. After "a" in column 0 it fills columns 1 to 7, which
  // is seven blanks rather than eight.
  EXPECT_EQ(p.Lines()->Strings(0), "a       b");
  // Two leading tabs reach column 16, "c" takes that column, and the last tab fills 17 to 23,
  // again seven blanks.
  EXPECT_EQ(p.Lines()->Strings(1), std::string(16, ' ') + "c" + std::string(7, ' '));
  p.SetTabWidth(3);  // not a power of two
  // The source list still holds the raw tabs, so it can be expanded afresh with the width just
  // set. At width 3 the tab after "a" becomes two blanks.
  p.SetLines(&sl);
  EXPECT_EQ(p.Lines()->Strings(0), "a  b");
  p.SetTabWidth(1);
  p.SetLines(&sl);
  EXPECT_EQ(p.Lines()->Strings(1), "  c ");
}

TEST(PrintWrapPositions, BreakCharactersThenHard) {
  struct Case {
    const char* text;
    int cols;
    // Each value is the offset at which the next part starts; the end of the text is not listed,
    // so a line that fits gives an empty list. For "one two three four" at 9 columns the last
    // blank within reach is at offset 7, so the second part starts at 8; from there the blank at
    // 13 gives 14, and "four" fits.
    std::vector<int> pos;
  } cases[] = {
      {"short", 10, {}},
      {"alpha, beta-gamma", 12, {12}},         // "alpha, beta-" | "gamma"
      {"alpha, beta-gamma", 10, {7}},          // "alpha, " | "beta-gamma"
      {"one two three four", 9, {8, 14}},      // "one two " | "three " | "four"
      {"f(a);g(b);h(c)", 6, {5, 10}},          // no blank: after ";"
      {"abc.defgh;ij", 5, {5, 10}},            // ")" "." ";" fail in time: hard
      {"aaaaaaaaaa", 4, {4, 8}},
      {"abc", 0, {1, 2}},                      // at least one column
      {"a,b,c,d,e,f", 2, {2, 4, 6, 8, 10}},
  };
  for (const Case& c : cases) EXPECT_EQ(TCodeEditPrint::WrapPositions(c.text, c.cols), c.pos) << c.text;
  // The last part is the remaining 60 characters, so no break is reported at 300.
  std::vector<int> hard = TCodeEditPrint::WrapPositions(std::string(300, 'a'), 80);
  EXPECT_EQ(hard, (std::vector<int>{80, 160, 240}));
}

TEST_F(PrintEngineTest, MirroredMarginsMoveTheTextOnEvenPages) {
  print.Margins()->SetMirrorMargins(true);
  print.Margins()->SetGutter(20);
  SetText(print, {"x"});
  SetText(print, Numbered(2 * RowsPerPage()));
  ASSERT_TRUE(print.Print());
  ASSERT_EQ(printer->PageImageCount(), 2);
  // Finds the leftmost ink in a page's first text row; the page index counts from 0. Each row
  // starts with the same letter, so its side bearing cancels out and the difference between two
  // pages is that of their margins.
  auto inkLeft = [&](int page) {
    TBitmap* p = printer->PageImage(page);
    return InkBox(p, Rect(0, print.Margins()->TextTop(), p->Width(), print.Margins()->TextTop() + print.LineHeight()))
        .Left;
  };
  // Left margin plus gutter on page 1 (45 mm), the right margin on page 2
  // (15 mm): 30 mm = 118 px at 100 dpi.
  EXPECT_NEAR(inkLeft(0) - inkLeft(1), 118, 3);
}

TEST_F(PrintEngineTest, LongLineWithoutWrapIsCutAtTheTextEdge) {
  print.SetWrap(false);
  SetText(print, {std::string(500, 'm')});
  EXPECT_EQ(print.PageCount(), 1);
  EXPECT_TRUE(print.Print());
  const TCodeEditPrintMargins& m = *print.Margins();
  TBitmap* p = printer->PageImage(0);
  TRect ink = InkBox(p, Rect(0, m.TextTop(), p->Width(), m.TextTop() + print.LineHeight()));
  // The limit is a whole number of cells, with one pixel allowed for the edge of the glyph. The
  // check after it makes sure the line isn't cut much too early either.
  EXPECT_LE(ink.Right, m.TextLeft() + print.MaxColumns() * print.CharWidth() + 1);
  EXPECT_GT(ink.Right, m.TextRight() - 3 * print.CharWidth());
}

TEST_F(PrintEngineTest, ColoursOfTheHighlighterOnlyWithColors) {
  TPHPHighlighter php(nullptr);
  php.KeyAttri()->SetForeground(clRed);
  php.KeyAttri()->SetStyle({fsBold});
  print.SetHighlighter(&php);
  SetText(print, {"<?php", "echo 'x'; while (1) { break; }", "?>"});
  // Counts clearly red pixels in the three text rows. Black, grey and white have equal components
  // and fail the test, so edges smoothed in grey don't count.
  auto red = [&](TBitmap* p) {
    int n = 0;
    const TCodeEditPrintMargins& m = *print.Margins();
    for (int y = m.TextTop(); y < m.TextTop() + 3 * print.LineHeight(); ++y)
      for (int x = m.TextLeft(); x < m.TextRight(); ++x) {
        TColor c = p->Canvas()->Pixels(x, y) & 0xFFFFFF;
        if (GetRValue(c) > 160 && GetGValue(c) < 100 && GetBValue(c) < 100) ++n;
      }
    return n;
  };
  EXPECT_TRUE(print.Print());
  // Highlighting is on but colours are off, so the keywords' red must not reach the page.
  EXPECT_EQ(red(printer->PageImage(0)), 0);
  print.SetColors(true);
  EXPECT_TRUE(print.Print());
  EXPECT_GT(red(printer->PageImage(0)), 30);
  // Without highlighting the keyword is neither bold nor red.
  print.SetHighlight(false);
  EXPECT_TRUE(print.Print());
  EXPECT_EQ(red(printer->PageImage(0)), 0);
}

// Backgrounds that differ from the sheet: a token's own background fills
// its cells, and the engine's colour fills the rows and the line numbers in
// the margin; on white the margin stays bare.
TEST_F(PrintEngineTest, BackgroundsOtherThanTheSheetAreFilled) {
  TPHPHighlighter php(nullptr);
  php.StringAttri()->SetBackground(clAqua);
  print.SetHighlighter(&php);
  print.SetColors(true);
  print.SetLineNumbers(true);
  SetText(print, {"$a = 'xxxxxxxx';", "$b = 1;"});
  const TCodeEditPrintMargins& m = *print.Margins();
  // Top of row 0 (above the glyphs), in the number column, in the string
  // and in plain text after the end of the line.
  auto at = [&](TBitmap* p, int x) { return p->Canvas()->Pixels(x, m.TextTop() + 1) & 0xFFFFFF; };
  const struct {
    TColor paper, number, string, rest;
  } cases[] = {
      {clWhite, clWhite, clAqua, clWhite},
      {clYellow, clYellow, clAqua, clYellow},
  };
  for (const auto& c : cases) {
    print.SetColor(c.paper);
    ASSERT_TRUE(print.Print());
    TBitmap* p = printer->PageImage(0);
    const int cw = print.CharWidth();
    // Two pixels left of the text is the blank that closes the number column, after "1:".
    EXPECT_EQ(at(p, m.TextLeft() - 2), ColorToRGB(c.number)) << std::hex << c.paper;
    // The string starts in cell 5 of "$a = 'xxxxxxxx';", so cell 7 lies inside it. Half a cell is
    // added to stay clear of the edges.
    EXPECT_EQ(at(p, m.TextLeft() + 7 * cw + cw / 2), ColorToRGB(c.string)) << std::hex << c.paper;
    // The line has 16 characters, so cell 30 is past its end and shows the colour of the row
    // itself.
    EXPECT_EQ(at(p, m.TextLeft() + 30 * cw), ColorToRGB(c.rest)) << std::hex << c.paper;
  }
}

TEST_F(PrintEngineTest, EveryByteOfALineIsPrintedPastANul) {
  // The scanner ends the line at the NUL; the editor shows the rest, and so
  // does the page.
  TPHPHighlighter php(nullptr);
  // Joined from pieces because a NUL inside a plain literal would end the string there. The result
  // has 14 + 1 + 11 = 26 characters.
  const std::string line = std::string("<?php $a = 1; ") + '\0' + " mmmmmmmmmm";
  SetText(print, {line});
  const TCodeEditPrintMargins& m = *print.Margins();
  for (bool highlight : {false, true}) {
    SCOPED_TRACE(highlight ? "highlighted" : "plain");
    print.SetHighlighter(highlight ? &php : nullptr);
    ASSERT_TRUE(print.Print());
    TBitmap* p = printer->PageImage(0);
    TRect ink = InkBox(p, Rect(0, m.TextTop(), p->Width(), m.TextTop() + print.LineHeight()));
    // The last "m" is inked in the last cell of the line.
    EXPECT_GT(ink.Right, m.TextLeft() + (static_cast<int>(line.size()) - 1) * print.CharWidth());
    EXPECT_LE(ink.Right, m.TextLeft() + static_cast<int>(line.size()) * print.CharWidth() + 1);
  }
  print.SetHighlighter(nullptr);
}

TEST_F(PrintEngineTest, HighlighterFreedBeforeTheEngineIsForgotten) {
  auto* php = new TPHPHighlighter(nullptr);
  print.SetHighlighter(php);
  // The engine must drop its pointer when the highlighter goes. The print that follows would
  // otherwise reach into freed memory.
  delete php;
  EXPECT_EQ(print.Highlighter(), nullptr);
  SetText(print, {"<?php echo 1; ?>"});
  EXPECT_TRUE(print.Print());
}

// ---------------------------------------------------------------------------
// On PDF: text and positions as a reader of the file sees them.

class PrintPdfTest : public PrintEngineTest {
protected:
  void SetUp() override {
    PrintEngineTest::SetUp();
    // Skipping returns from SetUp and keeps the test body from running, so the tests can rely on
    // the tools and on pdf being set.
    if (!HavePopplerTools()) GTEST_SKIP() << "poppler-utils missing";
    pdf = dir.File("out.pdf");
    UsePdf(pdf);
  }
  ScratchDir dir;
  std::string pdf;
};

TEST_F(PrintPdfTest, LineNumbersWithOffsetEndAtTheTextLeft) {
  SetText(print, Numbered(12, "text "));
  print.SetLineNumbers(true);
  // The offset is added to the line number, so the twelve lines are shown as 101 to 112.
  print.SetLineOffset(100);
  EXPECT_TRUE(print.Print());
  std::vector<std::string> lines = TextLines(PdfPageText(pdf, 1));
  auto first = std::find_if(lines.begin(), lines.end(), [](auto& l) { return !l.empty(); });
  ASSERT_NE(first, lines.end());
  EXPECT_TRUE(Contains(*first, "101: text 1")) << *first;
  // Positions: the text starts at the text left; the widest number ("112: ")
  // fits in the column before it.
  std::vector<PdfWord> words = PdfWords(pdf, 1);
  const TCodeEditPrintMargins& m = *print.Margins();
  const double offX = printer->DeviceCaps(PHYSICALOFFSETX), dpi = printer->DeviceCaps(LOGPIXELSX);
  // TextLeft counts pixels from the printable area, while the words' positions are in points from
  // the sheet's edge. The strip is added first, then pixels become points at 72 to the inch.
  const double textLeftPt = (offX + m.TextLeft()) * 72 / dpi;
  const double leftEdgePt = 25 * 72 / 25.4 - 1;  // the 25 mm margin from the sheet's edge
  // Stops one short of the end because the body reads the word after the current one.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    if (words[i].text == "101:") {
      EXPECT_GE(words[i].xMin, leftEdgePt);
      EXPECT_EQ(words[i + 1].text, "text");
      EXPECT_NEAR(words[i + 1].xMin, textLeftPt, 1.5);
    }
    if (words[i].text == "112:") {
      EXPECT_GE(words[i].xMin, leftEdgePt - 1);
    }
  }
}

TEST_F(PrintPdfTest, HeaderAndFooterShowPagesWithTheOffset) {
  SetText(print, {"x"});
  SetText(print, Numbered(2 * RowsPerPage()));
  print.SetPageOffset(10);
  print.SetTitle("Doc");
  print.Header()->Add("$TITLE$ $PAGENUM$/$PAGECOUNT$", nullptr, taLeftJustify, 1);
  print.Footer()->Add("[$PAGENUM$]", nullptr, taRightJustify, 1);
  print.Footer()->SetRomanNumbers(true);
  ASSERT_TRUE(print.Print());
  ASSERT_EQ(PdfPageCount(pdf), 2);
  // The offset shifts the page number but not the page count: the first of two pages reads 11/2.
  // The Roman setting was made on the footer, so the header keeps its Arabic digits.
  EXPECT_TRUE(Contains(PdfPageText(pdf, 1), "Doc 11/2"));
  EXPECT_TRUE(Contains(PdfPageText(pdf, 2), "Doc 12/2"));
  EXPECT_TRUE(Contains(PdfPageText(pdf, 1), "[XI]"));
  EXPECT_TRUE(Contains(PdfPageText(pdf, 2), "[XII]"));
  EXPECT_NE(RunCommand("pdfinfo '" + pdf + "'").find("Doc"), std::string::npos);  // the job's name
}

TEST_F(PrintPdfTest, TheLineNumberColumnHoldsTheLastNumber) {
  // Ten lines: "10: " is wider than "9: ", and must still not reach into the
  // left margin.
  SetText(print, Numbered(10, "text "));
  print.SetLineNumbers(true);
  EXPECT_TRUE(print.Print());
  bool seen = false;
  for (const PdfWord& w : PdfWords(pdf, 1)) {
    if (w.text != "10:") continue;
    seen = true;
    // The 25 mm margin is 70.87 points. A column sized for "9: " would push the wider number to
    // the left of that.
    EXPECT_GE(w.xMin, 25 * 72 / 25.4 - 0.5);
  }
  // Without this the test would also pass if "10:" had never been found.
  EXPECT_TRUE(seen);
}

TEST_F(PrintPdfTest, WrappingAtBreakCharactersAndHard) {
  SetText(print, {"x"});
  print.PageCount();
  const int cols = print.MaxColumns();
  std::string words;
  while (static_cast<int>(words.size()) < cols + 10) words += "alpha,beta-";
  words += "end";
  SetText(print, {std::string(300, 'a'), words});
  EXPECT_TRUE(print.Print());
  std::vector<std::string> lines = TextLines(PdfPageText(pdf, 1));
  std::vector<std::string> as, ws;
  for (auto& l : lines) {
    std::string t = Trim(l);
    if (t.empty()) continue;
    if (t.find_first_not_of('a') == std::string::npos) as.push_back(t);
    else ws.push_back(t);
  }
  // Rounded up: with 80 columns, 300 characters need (300 + 79) / 80 = 4 rows, the last holding
  // 300 - 80 * 3 = 60.
  ASSERT_EQ(as.size(), static_cast<size_t>((300 + cols - 1) / cols));
  for (size_t i = 0; i + 1 < as.size(); ++i) EXPECT_EQ(static_cast<int>(as[i].size()), cols);
  EXPECT_EQ(static_cast<int>(as.back().size()), 300 - cols * (static_cast<int>(as.size()) - 1));
  ASSERT_EQ(ws.size(), 2u);
  // The break character ends the first part, as late as it fits.
  EXPECT_TRUE(ws[0].back() == '-' || ws[0].back() == ',') << ws[0];
  EXPECT_LE(static_cast<int>(ws[0].size()), cols);
  // Break characters in the repeated text lie 5 or 6 characters apart, so the latest one that fits
  // leaves at most 5 columns unused.
  EXPECT_GT(static_cast<int>(ws[0].size()), cols - 6);
  // Wrapping neither drops nor adds characters; the break character itself stays at the end of the
  // first part.
  EXPECT_EQ(ws[0] + ws[1], words);
}

// Tokens that look alike are one run on the page: highlighting a text
// whose tokens all have the plain look makes the very same file as
// printing it plain.
TEST_F(PrintPdfTest, TokensOfOneLookAddNothingToTheFile) {
  SetText(print, std::vector<std::string>(40, "$total = $price * 3 + $tax - $discount;"));
  TPHPHighlighter php(nullptr);
  print.SetHighlighter(&php);
  print.SetHighlight(false);
  ASSERT_TRUE(print.Print());
  // Size and text are taken before the second print, which writes to the same path.
  const auto plain = std::filesystem::file_size(pdf);
  const std::string plainText = PdfPageText(pdf, 1);
  print.SetHighlight(true);
  ASSERT_TRUE(print.Print());
  EXPECT_EQ(PdfPageText(pdf, 1), plainText);
  EXPECT_EQ(std::filesystem::file_size(pdf), plain);
}

TEST_F(PrintPdfTest, SelectedOnlyMapsTheBlockThroughTabExpansion) {
  print.SetTabWidth(4);
  SetText(print, {"\tfoo\tbar", "x\ty\tz", "ab\tcd", "\tefgh", "12345678"});
  EXPECT_EQ(print.Lines()->Strings(0), "    foo bar");
  print.SetSelectedOnly(true);
  struct Case {
    TBufferCoord b, e;
    TCodeSelectionMode mode;
    std::vector<std::string> expected;
  } cases[] = {
      // Characters 2..4 of "\tfoo\tbar" are "foo".
      {BufferCoord(2, 1), BufferCoord(5, 1), TCodeSelectionMode::smNormal, {"foo"}},
      // From the tab before "bar" to before "y".
      {BufferCoord(5, 1), BufferCoord(3, 2), TCodeSelectionMode::smNormal, {"bar", "x"}},
      // Whole lines.
      {BufferCoord(3, 2), BufferCoord(1, 3), TCodeSelectionMode::smLine, {"x   y   z", "ab  cd"}},
      // Display columns 2..4 of lines 3 to 5 ("ab  cd", "    efgh", "12345678").
      {BufferCoord(3, 3), BufferCoord(6, 5), TCodeSelectionMode::smColumn, {"c", "e", "345"}},
  };
  for (const Case& c : cases) {
    print.SetSelection(true, c.b, c.e, c.mode);
    print.lines.clear();
    ASSERT_TRUE(print.Print());
    // Blanks as the reader of the file guesses them do not count.
    auto squeeze = [](std::string t) {
      t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
      return t;
    };
    std::vector<std::string> got, expected;
    for (auto& l : TextLines(PdfPageText(pdf, 1)))
      if (!Trim(l).empty()) got.push_back(squeeze(l));
    for (auto& l : c.expected) expected.push_back(squeeze(l));
    EXPECT_EQ(got, expected) << c.b.Line << ":" << c.b.Char;
    EXPECT_EQ(print.lines.front().first, c.b.Line);
  }
}

TEST_F(PrintPdfTest, TakesTextAndSelectionFromAnEditor) {
  TCodeEdit ed(nullptr);
  TPHPHighlighter php(nullptr);
  ed.SetHighlighter(&php);
  ed.SetTabWidth(4);
  ed.SetText("<?php\n\techo\t'one';\n\techo 'two';\n?>");
  ed.SetBlockBegin(BufferCoord(2, 2));
  ed.SetBlockEnd(BufferCoord(8, 3));
  ASSERT_TRUE(ed.SelAvail());
  TakeFromEditor(&print, &ed);
  EXPECT_EQ(print.Highlighter(), &php);
  EXPECT_EQ(print.TabWidth(), 4);
  EXPECT_EQ(print.Font()->Name(), ed.Font()->Name());
  ASSERT_EQ(print.Lines()->Count(), 4);
  EXPECT_EQ(print.Lines()->Strings(1), "    echo    'one';");
  print.SetSelectedOnly(true);
  ASSERT_TRUE(print.Print());
  std::vector<std::string> got;
  for (auto& l : TextLines(PdfPageText(pdf, 1)))
    if (!Trim(l).empty()) got.push_back(Trim(l));
  ASSERT_EQ(got.size(), 2u);
  // Compared in two pieces because the number of blanks between the words, four after tab
  // expansion, may be read back differently.
  EXPECT_EQ(got[0].substr(0, 4), "echo");
  EXPECT_TRUE(Contains(got[0], "'one';"));
  EXPECT_EQ(got[1], "echo '");  // characters 2 to 7 of the third line
}

TEST_F(PrintPdfTest, HighlightedPhpFileOnSeveralPages) {
  const char* data = std::getenv("VELLUMAR_TEST_DATA");
  // Has to stop the test here, since building a std::string from a null pointer is undefined.
  ASSERT_NE(data, nullptr);
  TStringList src;
  src.LoadFromFile(std::string(data) + "/print/report.php");
  ASSERT_GT(src.Count(), 200);
  TPHPHighlighter php(nullptr);
  print.SetHighlighter(&php);
  print.SetTabWidth(4);
  print.SetLines(&src);
  print.SetLineNumbers(true);
  print.SetTitle("report.php");
  print.Header()->Add("$TITLE$", nullptr, taLeftJustify, 1);
  print.Header()->Add("Page $PAGENUM$ of $PAGECOUNT$", nullptr, taRightJustify, 1);
  print.Footer()->Add("Printed $DATE$", nullptr, taCenter, 1);
  const int pages = print.PageCount();
  EXPECT_GE(pages, 4);
  ASSERT_TRUE(print.Print());
  EXPECT_EQ(PdfPageCount(pdf), pages);
  int lineSeen = 0;
  for (int p = 1; p <= pages; ++p) {
    std::string text = PdfPageText(pdf, p);
    std::vector<std::string> rows = TextLines(text);
    auto hasNumber = [&](int line) {
      std::string n = std::to_string(line) + ":";
      return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return Trim(r).rfind(n, 0) == 0; });
    };
    EXPECT_TRUE(Contains(text, "report.php")) << p;
    EXPECT_TRUE(Contains(text, "Page " + std::to_string(p) + " of " + std::to_string(pages))) << p;
    EXPECT_TRUE(Contains(text, "Printed " + DateToStr(Now()))) << p;
    // The source lines of the page, with their numbers, in order.
    for (auto& [line, page] : print.lines) {
      if (page != p) continue;
      EXPECT_TRUE(hasNumber(line)) << "line " << line << " page " << p;
      lineSeen = std::max(lineSeen, line);
    }
  }
  // The highest number found equals the number of source lines, so the output reached the end of
  // the file.
  EXPECT_EQ(lineSeen, src.Count());
  EXPECT_TRUE(Contains(PdfPageText(pdf, 1), "1: <?php"));
  EXPECT_TRUE(Contains(PdfPageText(pdf, 1), "class InvoiceReport"));
  // Keywords are bold: the file uses both faces of the monospaced font.
  std::string fonts = RunCommand("pdffonts '" + pdf + "'");
  EXPECT_TRUE(Contains(fonts, "LiberationMono-Bold")) << fonts;
  EXPECT_TRUE(Contains(fonts, "LiberationMono ") || Contains(fonts, "LiberationMono-Regular")) << fonts;
  // Setting VELLUMAR_KEEP_PDF to a path copies the result there for viewing, replacing an earlier
  // copy. Without the variable nothing is copied.
  if (const char* keep = std::getenv("VELLUMAR_KEEP_PDF")) std::filesystem::copy_file(pdf, keep,
                                                                                    std::filesystem::copy_options::overwrite_existing);
}

}  // namespace
