// Printer geometry and page margins: units, rounding, mirroring, the
// line-number column and the text area kept inside the printable area.

#include <gtest/gtest.h>

#include "editor/print/CodeEditPrintMargins.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Printers.h"
#include "tests/editor_print/PrintTestSupport.h"

using namespace printtest;

namespace {

// A margin set in one unit and read in another must come out converted, while switching the unit
// leaves the stored length alone. So 500 thousandths of an inch reads back as 12.7 once the unit
// is usMM.
TEST(PrintMarginsUnits, ConvertOnEveryReadAndWrite) {
  struct Case {
    TUnitSystem unit;
    double value;
    double mm;
  } cases[] = {
      {usMM, 12.5, 12.5},
      {usCM, 2.5, 25},
      {usInch, 1, 25.4},
      {muThousandthsOfInches, 1000, 25.4},
      {muThousandthsOfInches, 500, 12.7},
  };
  for (const Case& c : cases) {
    TCodeEditPrintMargins m;
    m.SetUnitSystem(c.unit);
    m.SetLeft(c.value);
    m.SetUnitSystem(usMM);  // changing the unit converts nothing
    EXPECT_DOUBLE_EQ(m.Left(), c.mm) << static_cast<int>(c.unit);
    m.SetUnitSystem(c.unit);
    EXPECT_DOUBLE_EQ(m.Left(), c.value);
  }
  // Neither side is millimetres here, so the value passes through both conversions: 1 inch is 25.4
  // mm, read as 2.54 cm.
  TCodeEditPrintMargins m;
  m.SetUnitSystem(usInch);
  m.SetLeft(1);
  m.SetUnitSystem(usCM);
  EXPECT_DOUBLE_EQ(m.Left(), 2.54);
}

TEST(PrintMarginsUnits, DefaultsAndAssign) {
  TCodeEditPrintMargins m;
  EXPECT_EQ(m.Left(), 25);
  EXPECT_EQ(m.Right(), 15);
  EXPECT_EQ(m.Top(), 25);
  EXPECT_EQ(m.Bottom(), 25);
  EXPECT_EQ(m.Header(), 15);
  EXPECT_EQ(m.Footer(), 15);
  EXPECT_EQ(m.LeftHFTextIndent(), 2);
  EXPECT_EQ(m.RightHFTextIndent(), 2);
  EXPECT_EQ(m.HFInternalMargin(), 0.5);
  EXPECT_EQ(m.Gutter(), 0);
  EXPECT_FALSE(m.MirrorMargins());
  EXPECT_EQ(m.UnitSystem(), usMM);

  TCodeEditPrintMargins src;
  src.SetLeft(1);
  src.SetRight(2);
  src.SetTop(3);
  src.SetBottom(4);
  src.SetHeader(5);
  src.SetFooter(6);
  src.SetLeftHFTextIndent(7);
  src.SetRightHFTextIndent(8);
  src.SetHFInternalMargin(9);
  src.SetGutter(10);
  src.SetMirrorMargins(true);
  // The unit changes after the ten values were set in the default millimetres, so they still mean
  // 1 to 10 mm. An Assign that read centimetres and wrote them as millimetres would turn the left
  // margin into 0.1.
  src.SetUnitSystem(usCM);
  m.Assign(&src);
  EXPECT_EQ(m.UnitSystem(), usCM);
  EXPECT_TRUE(m.MirrorMargins());
  m.SetUnitSystem(usMM);
  // The order follows the setters above, so element i must equal i + 1. Two fields swapped in
  // Assign would show up as two wrong numbers.
  const double got[] = {m.Left(), m.Right(), m.Top(), m.Bottom(), m.Header(),
                        m.Footer(), m.LeftHFTextIndent(), m.RightHFTextIndent(), m.HFInternalMargin(), m.Gutter()};
  for (int i = 0; i < 10; ++i) EXPECT_DOUBLE_EQ(got[i], i + 1);
}

class PrinterInfoTest : public PrinterFixture {};

TEST_F(PrinterInfoTest, WithoutAPrinterTheA4DefaultsHold) {
  // With a real printer its own geometry would replace the defaults, and the fixed numbers below
  // would not apply.
  if (printer->Printers()->Count() > 0) GTEST_SKIP() << "this system has a printer";
  TCodeEditPrinterInfo info;
  EXPECT_FALSE(info.Updated());
  EXPECT_EQ(info.PhysicalWidth(), 2481);  // reading updates
  EXPECT_TRUE(info.Updated());
  EXPECT_EQ(info.PhysicalHeight(), 3507);
  // The printable width and the two side strips add up to the sheet: 2358 + 65 + 58 = 2481.
  // Vertically, 3407 + 50 + 50 = 3507.
  EXPECT_EQ(info.PrintableWidth(), 2358);
  EXPECT_EQ(info.PrintableHeight(), 3407);
  EXPECT_EQ(info.LeftGutter(), 65);
  EXPECT_EQ(info.RightGutter(), 58);
  EXPECT_EQ(info.TopGutter(), 50);
  EXPECT_EQ(info.BottomGutter(), 50);
  EXPECT_EQ(info.XPixPrInch(), 300);
  EXPECT_EQ(info.YPixPrInch(), 300);
  EXPECT_FLOAT_EQ(info.XPixPrmm(), 300 / 25.4f);
  // 25 mm = 295.28 px, less the 65 px strip.
  EXPECT_EQ(info.PixFromLeft(25), 230);
  EXPECT_EQ(info.PixFromRight(15), 119);   // 177.17 - 58
  EXPECT_EQ(info.PixFromTop(25), 245);     // 295.28 - 50
  EXPECT_EQ(info.PixFromBottom(10), 68);   // 118.11 - 50
}

TEST_F(PrinterInfoTest, ReadsThePrinterAndRoundsTiesToEven) {
  // 254 dpi: exactly 10 pixels a millimetre.
  UseImages(254);
  TCodeEditPrinterInfo info;
  info.UpdatePrinter();
  EXPECT_EQ(info.XPixPrInch(), 254);
  EXPECT_EQ(info.PhysicalWidth(), printer->DeviceCaps(PHYSICALWIDTH));
  EXPECT_EQ(info.PrintableWidth(), printer->PageWidth());
  EXPECT_EQ(info.LeftGutter(), printer->DeviceCaps(PHYSICALOFFSETX));
  EXPECT_EQ(info.TopGutter(), printer->DeviceCaps(PHYSICALOFFSETY));
  EXPECT_EQ(info.RightGutter(), info.PhysicalWidth() - info.PrintableWidth() - info.LeftGutter());
  EXPECT_EQ(info.BottomGutter(), info.PhysicalHeight() - info.PrintableHeight() - info.TopGutter());
  // The left strip in millimetres at 10 pixels each. Adding it to the argument cancels the strip
  // that PixFromLeft takes off, leaving just the rounding of the extra part to be seen.
  const double g = info.LeftGutter() / 10.0;
  struct Case {
    double extraMM;
    // Ties go to the even neighbour: 0.25 mm is 2.5 px and gives 2, 0.75 mm is 7.5 px and gives 8,
    // 1.25 mm is 12.5 px and gives 12. The values 0.24 and 0.26 sit on either side of a tie and
    // round normally.
    int px;
  } cases[] = {{0.25, 2}, {0.75, 8}, {1.25, 12}, {1.5, 15}, {0.24, 2}, {0.26, 3}};
  for (const Case& c : cases) EXPECT_EQ(info.PixFromLeft(g + c.extraMM), c.px) << c.extraMM;
}

class MarginsPageTest : public PrinterFixture {
protected:
  // The base class comes first because it provides the printer. The geometry is read after
  // UseImages, so that it reflects 254 dpi, where a millimetre is 10 pixels.
  void SetUp() override {
    PrinterFixture::SetUp();
    UseImages(254);
    info.UpdatePrinter();
    canvas = printer->Canvas();
    canvas->Font()->SetName("Courier New");
    canvas->Font()->SetSize(10);
  }
  TCodeEditPrinterInfo info;
  TCanvas* canvas = nullptr;
};

TEST_F(MarginsPageTest, MirroredPagesPutTheGutterInside) {
  TCodeEditPrintMargins m;
  m.SetGutter(10);
  m.SetMirrorMargins(true);
  const int w = info.PrintableWidth();
  // With the default margins of 25 and 15 mm and a gutter of 10, odd pages have 35 mm on the left
  // and 15 on the right. Page 2 swaps them, so the gutter stays on the binding side; page 3 shows
  // that the swap is undone again.
  for (int page : {1, 2, 3}) {
    m.InitPage(canvas, page, &info, false, false, 0);
    if (page == 2) {
      EXPECT_EQ(m.TextLeft(), info.PixFromLeft(15));
      EXPECT_EQ(m.TextRight(), w - info.PixFromRight(35));
    } else {
      EXPECT_EQ(m.TextLeft(), info.PixFromLeft(35)) << page;
      EXPECT_EQ(m.TextRight(), w - info.PixFromRight(15)) << page;
    }
    // Gutter, indents and internal margin are plain lengths, so no unprintable strip is taken off:
    // 10 mm is 100 px, 2 mm is 20 px and 0.5 mm is 5 px.
    EXPECT_EQ(m.GutterPixels(), 100);
    EXPECT_EQ(m.HFTextLeft(), m.TextLeft() + 20);
    EXPECT_EQ(m.HFTextRight(), m.TextRight() - 20);
    EXPECT_EQ(m.HFInternalMarginPixels(), 5);
  }
  m.SetMirrorMargins(false);
  m.InitPage(canvas, 2, &info, false, false, 0);
  EXPECT_EQ(m.TextLeft(), info.PixFromLeft(35));
}

TEST_F(MarginsPageTest, VerticalPositions) {
  TCodeEditPrintMargins m;
  m.InitPage(canvas, 1, &info, false, false, 0);
  const int h = info.PrintableHeight();
  // Positions count from the top of the printable area, while margins count from the sheet's edge.
  // The 25 mm margin is therefore 250 px less the strip, and the bottom values are measured back
  // from the printable height.
  EXPECT_EQ(m.TextTop(), 250 - info.TopGutter());
  EXPECT_EQ(m.TextBottom(), h - (250 - info.BottomGutter()));
  EXPECT_EQ(m.HeaderLine(), 150 - info.TopGutter());
  EXPECT_EQ(m.FooterLine(), h - (150 - info.BottomGutter()));
}

TEST_F(MarginsPageTest, LineNumberColumnSitsInsideTheTextArea) {
  TCodeEditPrintMargins m;
  m.InitPage(canvas, 1, &info, false, false, 1234);
  const int plain = m.TextLeft();
  // The last argument is the highest line number, which sets the column's width. The column moves
  // the text to the right unless the numbers go in the margin.
  m.InitPage(canvas, 1, &info, true, false, 1234);
  EXPECT_EQ(m.TextLeft(), plain + canvas->TextWidth("1234: "));
  // A font that measured nothing would make the comparison above hold without any column.
  EXPECT_GT(canvas->TextWidth("1234: "), 0);
  m.InitPage(canvas, 1, &info, true, true, 1234);  // in the margin
  EXPECT_EQ(m.TextLeft(), plain);
}

TEST_F(MarginsPageTest, MarginsInsideTheUnprintableStripAreClampedToThePrintableArea) {
  TCodeEditPrintMargins m;
  // 1 mm is 10 px, well inside strips of 12 to 16 points (42 to 56 px).
  m.SetLeft(1);
  m.SetRight(1);
  m.SetTop(1);
  m.SetBottom(1);
  m.SetHeader(1);
  m.SetFooter(1);
  // Preconditions: the margins must really fall inside the strips, or the clamping below would not
  // be exercised.
  ASSERT_LT(info.PixFromLeft(1), 0);
  ASSERT_LT(info.PixFromTop(1), 0);
  m.InitPage(canvas, 1, &info, false, false, 0);
  // With a 42 px strip the left margin would land at 10 - 42 = -32, and the right edge 32 px
  // beyond the printable width. Both are pulled back to the area's edges.
  EXPECT_EQ(m.TextLeft(), 0);
  EXPECT_EQ(m.TextRight(), info.PrintableWidth());
  EXPECT_EQ(m.TextTop(), 0);
  EXPECT_EQ(m.TextBottom(), info.PrintableHeight());
  EXPECT_EQ(m.HeaderLine(), 0);
  EXPECT_EQ(m.FooterLine(), info.PrintableHeight());
  // The line-number column then starts at the printable area's edge.
  m.InitPage(canvas, 1, &info, true, false, 99);
  EXPECT_EQ(m.TextLeft(), canvas->TextWidth("99: "));
}

}  // namespace
