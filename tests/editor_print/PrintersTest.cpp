// The layer's printer: geometry of file and image output, PDF jobs written
// the safe way, aborted jobs, and the printer's canvas.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Printers.h"
#include "tests/editor_print/PrintTestSupport.h"

using namespace printtest;

namespace {

// Reads in binary mode, so the comparison sees the exact bytes.
std::string Slurp(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrinterTest : public PrinterFixture {};

TEST_F(PrinterTest, FileOutputGeometryFollowsPaperStripsAndResolution) {
  printer->SetOutputToImages(true);
  // Default: A4 at 300 pixels per inch with a laser printer's strips.
  printer->SetResolution(300);
  EXPECT_EQ(printer->DeviceCaps(LOGPIXELSX), 300);
  EXPECT_EQ(printer->DeviceCaps(LOGPIXELSY), 300);
  // A4 is 210 x 297 mm: 210 / 25.4 * 300 is 2480.3 and 297 / 25.4 * 300 is 3507.9, hence the
  // tolerance of one pixel.
  EXPECT_NEAR(printer->DeviceCaps(PHYSICALWIDTH), 2480, 1);
  EXPECT_NEAR(printer->DeviceCaps(PHYSICALHEIGHT), 3508, 1);
  // The left strip is 16 pt, and 16 * 300 / 72 rounds to 67 pixels.
  EXPECT_NEAR(printer->DeviceCaps(PHYSICALOFFSETX), 67, 1);
  EXPECT_NEAR(printer->DeviceCaps(PHYSICALOFFSETY), 50, 1);
  // No capability is read for the right and bottom strips; they are what the sheet leaves after
  // the printable area and the left or top offset.
  int right = printer->DeviceCaps(PHYSICALWIDTH) - printer->PageWidth() - printer->DeviceCaps(PHYSICALOFFSETX);
  int bottom = printer->DeviceCaps(PHYSICALHEIGHT) - printer->PageHeight() - printer->DeviceCaps(PHYSICALOFFSETY);
  EXPECT_NEAR(right, 58, 1);
  EXPECT_NEAR(bottom, 50, 1);
  EXPECT_EQ(GetDeviceCaps(printer->Handle(), LOGPIXELSY), 300);

  // A 10 x 5 inch sheet at 144 dpi (2 pixels a point) with strips of 10,
  // 20, 30 and 40 points (left, top, right, bottom).
  const double pt = 25.4 / 72;
  // Paper sizes are in millimetres: 254 mm is 10 inches, so 1440 pixels at 144 dpi.
  printer->SetPaperSize(254, 127);
  printer->SetUnprintableMargins(10 * pt, 20 * pt, 30 * pt, 40 * pt);
  printer->SetResolution(144);
  EXPECT_EQ(printer->DeviceCaps(PHYSICALWIDTH), 1440);
  EXPECT_EQ(printer->DeviceCaps(PHYSICALHEIGHT), 720);
  EXPECT_EQ(printer->DeviceCaps(PHYSICALOFFSETX), 20);
  EXPECT_EQ(printer->DeviceCaps(PHYSICALOFFSETY), 40);
  // The strips cost two pixels a point: 10 and 30 pt across take 20 and 60, 20 and 40 pt down take
  // 40 and 80.
  EXPECT_EQ(printer->PageWidth(), 1440 - 20 - 60);
  EXPECT_EQ(printer->PageHeight(), 720 - 40 - 80);
  // Landscape swaps the sides of a custom sheet too, even one that was already wider than high.
  printer->SetOrientation(poLandscape);
  EXPECT_EQ(printer->DeviceCaps(PHYSICALWIDTH), 720);
  EXPECT_EQ(printer->DeviceCaps(PHYSICALHEIGHT), 1440);
}

TEST(DeviceCaps, OtherContextsAnswerTheScreenAndTheirSize) {
  TBitmap bmp;
  bmp.SetSize(200, 100);
  HDC dc = bmp.Canvas()->Handle();
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 96);
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 200);
  EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 100);
  EXPECT_EQ(GetDeviceCaps(dc, PHYSICALOFFSETX), 0);
  // An unknown index and a null context both answer 0 instead of failing.
  EXPECT_EQ(GetDeviceCaps(dc, 9999), 0);
  EXPECT_EQ(GetDeviceCaps(nullptr, LOGPIXELSX), 0);
}

TEST_F(PrinterTest, CanvasMeasuresAtThePrinterResolutionKeepingPointSizes) {
  UseImages(300);
  TCanvas* c = printer->Canvas();
  c->Font()->SetName("Courier New");
  c->Font()->SetSize(10);
  EXPECT_EQ(c->Font()->PixelsPerInch(), 300);
  // 10 * 300 / 72 is 41.7, rounded to 42; the negative sign marks a character height, as in
  // Windows fonts.
  EXPECT_EQ(c->Font()->Height(), -42);  // 10 pt at 300 dpi
  TFont screen;
  screen.SetName("Courier New");
  screen.SetSize(12);
  // Assign must carry the point size over and work out the pixels again for the printer: 12 * 300
  // / 72 is 50, whatever height the source font had on its own device.
  c->Font()->Assign(&screen);
  EXPECT_EQ(c->Font()->Size(), 12);
  EXPECT_EQ(c->Font()->Height(), -50);
  // Liberation Mono advances 0.6 em.
  EXPECT_NEAR(c->TextWidth("WWWWWWWWWW"), 300, 10);
}

TEST_F(PrinterTest, ImageOutputKeepsOnePictureAPage) {
  UseImages(50);
  printer->BeginDoc();
  EXPECT_TRUE(printer->Printing());
  EXPECT_EQ(printer->PageNumber(), 1);
  printer->Canvas()->Brush()->SetColor(clBlack);
  printer->Canvas()->FillRect(Rect(10, 10, 20, 20));
  printer->NewPage();
  EXPECT_EQ(printer->PageNumber(), 2);
  printer->EndDoc();
  EXPECT_FALSE(printer->Printing());
  // Stops the test here on a wrong count, because the lines below use the page pictures without
  // checking them.
  ASSERT_EQ(printer->PageImageCount(), 2);
  TBitmap* p1 = printer->PageImage(0);
  // A page picture covers the printable area only, not the whole sheet, so its pixel (0, 0) is the
  // canvas origin.
  EXPECT_EQ(p1->Width(), printer->PageWidth());
  EXPECT_EQ(p1->Height(), printer->PageHeight());
  // The rectangle's right and bottom are exclusive: 10 to 20 both ways is 10 * 10 = 100 pixels.
  // The second page must be blank, so nothing carries over from the first.
  EXPECT_EQ(InkCount(p1, Rect(0, 0, 40, 40)), 100);
  EXPECT_EQ(InkCount(printer->PageImage(1), Rect(0, 0, 40, 40)), 0);
}

TEST_F(PrinterTest, PdfJobWritesTheFileWhenItEnds) {
  if (!HavePopplerTools()) GTEST_SKIP() << "poppler-utils missing";
  ScratchDir dir;
  std::string pdf = dir.File("out.pdf");
  UsePdf(pdf);
  printer->SetTitle("Job title");
  printer->BeginDoc();
  EXPECT_FALSE(std::filesystem::exists(pdf));  // nothing before the job ends
  TCanvas* c = printer->Canvas();
  c->Font()->SetName("Arial");
  c->Font()->SetSize(12);
  c->TextOut(100, 100, "First page");
  printer->NewPage();
  // Draws through the pointer fetched before NewPage, so the printer's canvas has to stay the same
  // object for the whole job.
  c->TextOut(100, 100, "Second page");
  printer->EndDoc();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  EXPECT_EQ(PdfPageCount(pdf), 2);
  EXPECT_NE(PdfPageText(pdf, 1).find("First page"), std::string::npos);
  EXPECT_NE(PdfPageText(pdf, 2).find("Second page"), std::string::npos);
  EXPECT_NE(RunCommand("pdfinfo '" + pdf + "'").find("Job title"), std::string::npos);
  // Printer pixels start at the printable area: 100 px at 300 dpi right of
  // the 16 pt strip is 16 + 24 = 40 pt from the sheet's left edge.
  std::vector<PdfWord> words = PdfWords(pdf, 1);
  // Guards words[0] below, which would be undefined on an empty list.
  ASSERT_FALSE(words.empty());
  EXPECT_NEAR(words[0].xMin, 40, 1.0);
}

TEST_F(PrinterTest, AbortedJobLeavesTheOldFileAndEndingItDoesNothing) {
  ScratchDir dir;
  std::string pdf = dir.File("keep.pdf");
  { std::ofstream(pdf) << "old contents"; }
  UsePdf(pdf);
  printer->BeginDoc();
  printer->Canvas()->TextOut(10, 10, "lost");
  printer->Abort();
  EXPECT_TRUE(printer->Aborted());
  EXPECT_FALSE(printer->Printing());
  printer->EndDoc();  // after an abort: nothing
  printer->Abort();
  // Checked after the late EndDoc and the second Abort, so neither of them may touch the file
  // either.
  EXPECT_EQ(Slurp(pdf), "old contents");
  // The next job works and replaces the file.
  printer->BeginDoc();
  // BeginDoc clears the aborted state; it lasts only until the next job starts.
  EXPECT_FALSE(printer->Aborted());
  printer->EndDoc();
  // Searching backwards from position 0 can match only at the very start, so this tests for a
  // leading PDF signature.
  EXPECT_EQ(Slurp(pdf).rfind("%PDF", 0), 0u);
}

TEST_F(PrinterTest, MisuseIsReported) {
  UseImages(50);
  EXPECT_THROW(printer->NewPage(), EPrinter);
  printer->BeginDoc();
  EXPECT_THROW(printer->BeginDoc(), EPrinter);
  // The output file is fixed once a job has begun.
  EXPECT_THROW(printer->SetOutputFileName("x.pdf"), EPrinter);
  printer->EndDoc();
  printer->SetOutputToImages(false);
  printer->SetOutputFileName("");
  // Where a printer is installed, BeginDoc could find an output after all, so these checks run
  // only with an empty printer list.
  if (printer->Printers()->Count() == 0) {
    EXPECT_FALSE(printer->HasOutput());
    EXPECT_THROW(printer->BeginDoc(), EPrinter);
    // A BeginDoc that throws must not leave a job open.
    EXPECT_FALSE(printer->Printing());
  }
}

TEST_F(PrinterTest, PdfThatCannotBeWrittenIsReported) {
  ScratchDir dir;
  UsePdf(dir.File("no/such/folder/out.pdf"));
  // Succeeds despite the missing folder, since the file is written when the job ends; the failure
  // therefore surfaces in EndDoc.
  printer->BeginDoc();
  EXPECT_THROW(printer->EndDoc(), Exception);
  // The job counts as over even though EndDoc threw, so the printer is not stuck in it.
  EXPECT_FALSE(printer->Printing());
}

}  // namespace
