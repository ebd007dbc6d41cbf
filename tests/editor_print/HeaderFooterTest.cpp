// Header and footer blocks: macros, Roman numerals, line numbering, block
// height and what a page shows.

#include <gtest/gtest.h>

#include "editor/print/CodeEditPrintHeaderFooter.h"
#include "editor/print/CodeEditPrintMargins.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Printers.h"
#include "tests/editor_print/PrintTestSupport.h"

using namespace printtest;

namespace {

// Title, date and time are passed in as fixed texts, so no row depends on the clock. Macro names
// match in either case, and a dollar sign that belongs to no known macro stays as text. In
// "$OTHER$PAGENUM$" the second dollar doesn't close a macro but opens the page number, which gives
// "$OTHER4" for page 4. A text of blanks alone comes out empty.
TEST(HeaderFooterMacros, Expansion) {
  struct Case {
    const char* text;
    int page, count;
    bool roman;
    const char* expected;
  } cases[] = {
      {"Page $PAGENUM$ of $pagecount$", 3, 12, false, "Page 3 of 12"},
      {"Page $PAGENUM$ of $pagecount$", 3, 12, true, "Page III of XII"},
      {"$$PAGENUM$", 7, 9, false, "$7"},
      {"Cost: 5$", 1, 1, false, "Cost: 5$"},
      {"$OTHER$ text", 1, 1, false, "$OTHER$ text"},
      {"$OTHER$PAGENUM$", 4, 1, false, "$OTHER4"},
      {"$Title$ - $Date$ $Time$", 1, 1, false, "Report - 24.12.2026 10:20:30"},
      {"[$DATETIME$] [$timedate$]", 1, 1, false, "[24.12.2026 10:20:30] [10:20:30 24.12.2026]"},
      {"$PAGENUM$$PAGECOUNT$", 2, 5, false, "25"},
      {"$", 1, 1, false, "$"},
      {"", 1, 1, false, ""},
      {"   ", 1, 1, false, ""},
      {"$PAGENUM$", 0, 1, true, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandHeaderFooterMacros(c.text, c.page, c.count, c.roman, "Report", "24.12.2026", "10:20:30"),
              c.expected)
        << c.text;
}

// Covers the subtractive pairs, such as 444 as CD, XL and IV. Above 3999 the M is simply repeated,
// and zero or a negative value gives an empty text, which is why page 0 expands to nothing in the
// macro test.
TEST(HeaderFooterMacros, RomanNumerals) {
  struct Case {
    int value;
    const char* roman;
  } cases[] = {{1, "I"},      {3, "III"},   {4, "IV"},    {5, "V"},         {9, "IX"},
               {14, "XIV"},   {40, "XL"},   {49, "XLIX"}, {90, "XC"},       {400, "CD"},
               {444, "CDXLIV"}, {800, "DCCC"}, {1994, "MCMXCIV"}, {3999, "MMMCMXCIX"}, {4000, "MMMM"},
               {0, ""},       {-5, ""}};
  for (const Case& c : cases) EXPECT_EQ(IntToRoman(c.value), c.roman) << c.value;
}

TEST(HeaderFooterItems, AddClearAssign) {
  THeader h;
  EXPECT_EQ(h.Type(), hftHeader);
  EXPECT_EQ(h.FrameTypes(), TFrameTypes{ftLine});
  EXPECT_EQ(h.ShadedColor(), clSilver);
  EXPECT_EQ(h.LineColor(), clBlack);
  EXPECT_EQ(h.DefaultFont()->Name(), "Arial");
  EXPECT_EQ(h.DefaultFont()->Size(), 10);
  TFont bold;
  bold.SetName("Times New Roman");
  bold.SetStyle({fsBold});
  // Add returns the index of the new item, counted from 0.
  EXPECT_EQ(h.Add("a", nullptr, taLeftJustify, 1), 0);
  EXPECT_EQ(h.Add("b", &bold, taCenter, 3), 1);
  EXPECT_EQ(h.Items(0)->Font()->Name(), "Arial");  // a copy of the default
  EXPECT_EQ(h.Items(1)->Font()->Name(), "Times New Roman");
  EXPECT_EQ(h.Items(1)->Index(), 1);

  // The footer starts with an item and settings that differ from the header's, so each check after
  // Assign fails if that value is not taken over.
  TFooter f;
  f.SetRomanNumbers(true);
  f.SetMirrorPosition(true);
  f.SetFrameTypes({ftBox, ftShaded});
  f.Add("old", nullptr, taRightJustify, 1);
  f.Assign(&h);
  // Two, not three: Assign replaces the old item instead of appending to it.
  EXPECT_EQ(f.Count(), 2);
  EXPECT_EQ(f.Items(1)->Text(), "b");
  EXPECT_EQ(f.Items(1)->Alignment(), taCenter);
  EXPECT_EQ(f.Items(1)->LineNumber(), 3);
  EXPECT_EQ(f.Items(1)->Font()->Style(), TFontStyles{fsBold});
  EXPECT_FALSE(f.RomanNumbers());
  EXPECT_FALSE(f.MirrorPosition());
  EXPECT_EQ(f.FrameTypes(), TFrameTypes{ftLine});
  h.Clear();
  EXPECT_EQ(h.Count(), 0);
  EXPECT_EQ(f.Count(), 2);  // its own copies

  h.Add("c", nullptr, taLeftJustify, 1);
  h.SetPixelsPerInch(300);
  EXPECT_EQ(h.Items(0)->Font()->Size(), 10);
  // The point size stays and the pixel height follows the resolution: 10 * 300 / 72 is 41.67,
  // rounded to 42, and negative as is usual for a height without internal leading.
  EXPECT_EQ(h.Items(0)->Font()->Height(), -42);
}

// Sets up the printer, its canvas and the margins that the blocks are placed by. UpdatePrinter has
// to come before InitPage, which is handed the info. The margins are laid out for page 1 and not
// again, so a difference between two printed pages comes from the block itself.
class HeaderFooterPageTest : public PrinterFixture {
protected:
  void SetUp() override {
    PrinterFixture::SetUp();
    UseImages(100);
    info.UpdatePrinter();
    canvas = printer->Canvas();
    margins.InitPage(canvas, 1, &info, false, false, 0);
  }
  TCodeEditPrinterInfo info;
  TCodeEditPrintMargins margins;
  TCanvas* canvas = nullptr;
};

TEST_F(HeaderFooterPageTest, LinesAreNumberedWithoutGapsAndMeasured) {
  THeader h;
  TFont big;
  big.SetName("Arial");
  big.SetSize(20);
  h.Add("seven", nullptr, taLeftJustify, 7);
  h.Add("two", &big, taLeftJustify, 2);
  h.Add("two again", nullptr, taRightJustify, 2);
  h.InitPrint(canvas, 4, &margins, "T");
  ASSERT_EQ(h.LineInfo().size(), 2u);
  // Sorted by line, keeping the order of one line's items.
  EXPECT_EQ(h.Items(0)->Text(), "two");
  EXPECT_EQ(h.Items(1)->Text(), "two again");
  EXPECT_EQ(h.Items(2)->Text(), "seven");
  EXPECT_EQ(h.Items(0)->LineNumber(), 1);
  EXPECT_EQ(h.Items(1)->LineNumber(), 1);
  EXPECT_EQ(h.Items(2)->LineNumber(), 2);
  // Text is measured in the font the canvas holds at that moment, so each height needs its own
  // Assign first.
  canvas->Font()->Assign(&big);
  const int bigH = canvas->TextHeight("W");
  canvas->Font()->Assign(h.DefaultFont());
  const int smallH = canvas->TextHeight("W");
  EXPECT_GT(bigH, smallH);
  // The first line holds a 20 point item and one in the default font; the taller one sets the
  // height.
  EXPECT_EQ(h.LineInfo()[0].LineHeight, bigH);
  EXPECT_EQ(h.LineInfo()[1].LineHeight, smallH);
  EXPECT_GT(h.LineInfo()[0].MaxBaseLine, h.LineInfo()[1].MaxBaseLine);
  // The inner margin counts twice, and the unused line numbers add no height.
  EXPECT_EQ(h.Height(), bigH + smallH + 2 * margins.HFInternalMarginPixels());
  // The date and time texts are fixed when the job starts.
  EXPECT_EQ(h.DateText(), DateToStr(Now()));

  THeader empty;
  empty.InitPrint(canvas, 4, &margins, "T");
  // A block without items reports -1, not 0, so code that adds up heights has to treat it
  // separately.
  EXPECT_EQ(empty.Height(), -1);
}

TEST_F(HeaderFooterPageTest, ItemsAlignedMirroredAndFramed) {
  THeader h;
  TFont f;
  f.SetName("Courier New");
  f.SetSize(12);
  f.SetColor(clBlack);
  h.Add("LEFT", &f, taLeftJustify, 1);
  h.Add("RIGHT", &f, taRightJustify, 1);
  h.Add("$PAGENUM$/$PAGECOUNT$", &f, taCenter, 2);
  h.SetMirrorPosition(true);
  h.SetFrameTypes({ftLine});
  h.InitPrint(canvas, 9, &margins, "T");
  // A header grows upwards: its last line ends above the header line and its top moves with its
  // height.
  const int top = margins.HeaderLine() - h.Height();
  const int line = margins.HeaderLine();
  canvas->Font()->Assign(&f);
  const int wLeft = canvas->TextWidth("LEFT");
  const int wRight = canvas->TextWidth("RIGHT");
  const int lineH = h.LineInfo()[0].LineHeight;

  printer->BeginDoc();
  h.Print(canvas, 1);
  printer->NewPage();
  h.Print(canvas, 2);
  printer->EndDoc();
  ASSERT_EQ(printer->PageImageCount(), 2);

  // Page 1: LEFT starts at the indented left edge, RIGHT ends at the right one.
  TBitmap* p1 = printer->PageImage(0);
  // LEFT and RIGHT share a line, so each half of the page is searched for ink on its own.
  const int midX = (margins.TextLeft() + margins.TextRight()) / 2;
  TRect leftInk = InkBox(p1, Rect(margins.TextLeft(), top, midX, top + lineH));
  TRect rightInk = InkBox(p1, Rect(midX, top, margins.TextRight(), top + lineH));
  // The few pixels of tolerance are for the blank space between a glyph's edge and its ink.
  EXPECT_NEAR(leftInk.Left, margins.HFTextLeft(), 3);
  EXPECT_NEAR(rightInk.Right, margins.HFTextRight(), 3);
  EXPECT_LE(leftInk.Right, margins.HFTextLeft() + wLeft);
  EXPECT_GE(rightInk.Left, margins.HFTextRight() - wRight);
  // The centred page number on the second line.
  TRect centre = InkBox(p1, Rect(margins.TextLeft(), top + lineH, margins.TextRight(), line));
  EXPECT_NEAR((centre.Left + centre.Right) / 2, midX, 6);
  // The frame line along the header line, from text left to text right.
  EXPECT_EQ(InkCount(p1, Rect(margins.TextLeft(), line, margins.TextRight(), line + 1)),
            margins.TextRight() - margins.TextLeft());
  // The row below is empty, so the frame line is one pixel thick.
  EXPECT_EQ(InkCount(p1, Rect(margins.TextLeft(), line + 1, margins.TextRight(), line + 2)), 0);

  // Page 2 (even): left and right swap.
  TBitmap* p2 = printer->PageImage(1);
  leftInk = InkBox(p2, Rect(margins.TextLeft(), top, midX, top + lineH));
  rightInk = InkBox(p2, Rect(midX, top, margins.TextRight(), top + lineH));
  EXPECT_NEAR(leftInk.Left, margins.HFTextLeft(), 3);
  // An ink box can't tell which word it holds, but its width can: in a fixed-pitch font RIGHT
  // takes five cells and LEFT four, so ink wider than all of LEFT must be RIGHT.
  EXPECT_LE(leftInk.Right - leftInk.Left, wRight);
  EXPECT_GT(leftInk.Right - leftInk.Left, wLeft);  // RIGHT is wider than LEFT
  EXPECT_NEAR(rightInk.Right, margins.HFTextRight(), 3);
}

// InitPrint and Print use the caller's canvas with fonts and colours of their own and have to put
// back what they found.
TEST_F(HeaderFooterPageTest, TheCanvasKeepsItsFontPenAndBrush) {
  printer->SetResolution(300);
  canvas = printer->Canvas();
  canvas->Font()->SetName("Courier New");
  // The height is about 10.3 points. Restoring it through a whole size of 10 would give -42, so
  // the check on -43 shows that the exact height survives.
  canvas->Font()->SetHeight(-43);  // not a whole number of points at 300 dpi
  canvas->Pen()->SetColor(clBlue);
  canvas->Brush()->SetColor(clYellow);
  THeader h;
  h.Add("x", nullptr, taLeftJustify, 1);
  // The box and the shading bring pen and brush into play; without a frame the checks on them
  // would show little.
  h.SetFrameTypes({ftBox, ftShaded});
  h.InitPrint(canvas, 1, &margins, "T");
  // Checked before printing too, because measuring the lines already needs the items' fonts.
  EXPECT_EQ(canvas->Font()->Height(), -43);
  printer->BeginDoc();
  h.Print(canvas, 1);
  printer->EndDoc();
  EXPECT_EQ(canvas->Font()->Height(), -43);
  EXPECT_EQ(canvas->Font()->Name(), "Courier New");
  EXPECT_EQ(canvas->Pen()->Color(), clBlue);
  EXPECT_EQ(canvas->Brush()->Color(), clYellow);
  EXPECT_EQ(canvas->Brush()->Style(), bsSolid);
}

TEST_F(HeaderFooterPageTest, ShadedBoxFooterBelowTheFooterLine) {
  TFooter ft;
  ft.Add("x", nullptr, taLeftJustify, 1);
  ft.SetFrameTypes({ftBox, ftShaded});
  ft.SetShadedColor(clSilver);
  ft.InitPrint(canvas, 1, &margins, "T");
  printer->BeginDoc();
  ft.Print(canvas, 1);
  printer->EndDoc();
  TBitmap* p = printer->PageImage(0);
  // A footer grows downwards from its line. y1 is the first row below it, so the bottom edge of
  // the box lies at y1 - 1.
  const int y0 = margins.FooterLine(), y1 = margins.FooterLine() + ft.Height();
  // A shaded inside, a box pen around it.
  EXPECT_EQ(p->Canvas()->Pixels(margins.TextRight() - 5, y0 + ft.Height() / 2) & 0xFFFFFF, clSilver);
  // The mask leaves the three colour bytes and drops the top byte of the pixel value.
  EXPECT_EQ(p->Canvas()->Pixels(margins.TextLeft(), y0 + ft.Height() / 2) & 0xFFFFFF, clBlack);
  EXPECT_EQ(p->Canvas()->Pixels(margins.TextRight() - 5, y1 - 1) & 0xFFFFFF, clBlack);
  // Neither the frame nor the shading may spill over: five rows below and five above stay empty
  // across the whole page width.
  EXPECT_EQ(InkCount(p, Rect(0, y1, p->Width(), y1 + 5)), 0);
  EXPECT_EQ(InkCount(p, Rect(0, y0 - 5, p->Width(), y0)), 0);
}

}  // namespace
