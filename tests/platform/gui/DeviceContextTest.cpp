// Device contexts on a paint device (what the printer paints through): the
// page rectangle, no pixel reads, no bitmaps, explicit end, capabilities,
// and the information context that only measures.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>

#include "platform/gui/Gdi.h"
#include "platform/gui/detail/Layer.h"

namespace {

// Draws through contexts from layer::CreateDeviceDC over an image, a PDF writer or no device at
// all, and checks the pixels, bytes or return values that result. The fixture lays one context
// over a page set inside a white image, so a misplaced or unclipped stroke shows up in the margin.
// Its tests end the painting with layer::EndDeviceDC before they look at the image. The last test
// meets the same limits through TPrinter, whose Handle changes when a job begins and changes back
// when it ends.
constexpr QRgb kWhite = 0xFFFFFFFF;

class DeviceContext : public ::testing::Test {
protected:
  // The context is given this image's address, so the image has to outlive it; TearDown deletes
  // the context before the members are destroyed.
  QImage image;
  HDC dc = nullptr;
  void SetUp() override {
    layer::EnsureQt();
    image = QImage(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Logical (x, y) lands on image (x + 20, y + 10), so the page covers columns 20 to 119 and
    // rows 10 to 59. The function answers with the negated index for everything but LOGPIXELSX,
    // which shows that the index asked for reached it.
    dc = layer::CreateDeviceDC(&image, QRect(20, 10, 100, 50), [](int i) { return i == LOGPIXELSX ? 600 : -i; });
    ASSERT_NE(dc, nullptr);
  }
  void TearDown() override { DeleteDC(dc); }
  // Pixels of a colour inside a rectangle of the image (ends the painting).
  int Count(const QRect& r, QRgb c) {
    int n = 0;
    // QRect's bottom and right are inclusive, hence <=: a rectangle at 20 with width 10 ends at
    // 29.
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x) n += image.pixel(x, y) == c;
    return n;
  }
};

TEST_F(DeviceContext, PaintsOnThePageOfTheDeviceAndNowhereElse) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // Overshoots the page on every side, so only clipping can leave the image's other 15000 pixels
  // white.
  TRect all = Rect(-50, -50, 500, 500);
  FillRect(dc, &all, red);
  HBRUSH black = GetStockBrush(BLACK_BRUSH);
  TRect corner = Rect(0, 0, 10, 10);
  FillRect(dc, &corner, black);
  // COLORREF holds red in its lowest byte and QRgb holds blue there, so this blue is 0x00FF0000
  // here and 0xFF0000FF when read from the image.
  EXPECT_EQ(SetPixel(dc, 99, 49, RGB(0, 0, 255)), static_cast<COLORREF>(RGB(0, 0, 255)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 255, 0));
  TextOut(dc, 40, 20, "Text", 4);
  ASSERT_TRUE(layer::EndDeviceDC(dc));
  EXPECT_EQ(Count(QRect(20, 10, 10, 10), 0xFF000000), 100);                   // logical (0, 0) is the page's corner
  EXPECT_EQ(image.pixel(119, 59), 0xFF0000FF);                                // the last pixel of the page
  EXPECT_EQ(Count(QRect(0, 0, 200, 100), kWhite), 200 * 100 - 100 * 50);       // nothing outside the page
  int text = 0;  // green ink (smoothed) over the red
  // The text starts at logical (40, 20), which is image (60, 30). Requiring low red as well as
  // high green leaves out the red ground.
  for (int y = 30; y < 50; ++y)
    for (int x = 60; x < 100; ++x) text += qGreen(image.pixel(x, y)) > 128 && qRed(image.pixel(x, y)) < 128;
  EXPECT_GT(text, 10);
  DeleteObject(red);
}

// On the page, as on the screen, an underline runs under its own run (a
// printed page keeps its corner away from the device's origin).
TEST_F(DeviceContext, AnUnderlineRunsUnderItsOwnRunOnThePage) {
  LOGFONT lf;
  lf.lfHeight = -17;
  lf.lfUnderline = 1;
  std::strncpy(lf.lfFaceName, "Courier New", LF_FACESIZE - 1);
  HFONT f = CreateFontIndirect(&lf);
  SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  const int cells[4] = {9, 9, 9, 9};
  ExtTextOut(dc, 40, 10, 0, nullptr, "    ", 4, cells);  // blanks: every pixel is the line
  ASSERT_TRUE(layer::EndDeviceDC(dc));
  std::vector<int> inked, expected;
  for (int x = 0; x < image.width(); ++x)
    if (Count(QRect(x, 0, 1, image.height()), kWhite) != image.height()) inked.push_back(x);
  // Page left 20 plus text position 40 gives column 60; four cells of 9 make 36 columns, so the
  // line must ink exactly 60 to 95.
  for (int x = 20 + 40; x < 20 + 40 + 36; ++x) expected.push_back(x);
  EXPECT_EQ(inked, expected);
  SelectObject(dc, GetStockFont(SYSTEM_FONT));
  DeleteObject(f);
}

TEST_F(DeviceContext, PixelsCannotBeReadNorABitmapSelected) {
  TRect r = Rect(0, 0, 5, 5);
  FillRect(dc, &r, GetStockBrush(BLACK_BRUSH));
  EXPECT_EQ(GetPixel(dc, 1, 1), CLR_INVALID);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(10, 10);
  HBITMAP old = SelectObject(mem, bmp);
  // Copying from the device would mean reading its pixels, so it is refused; the opposite
  // direction only writes.
  EXPECT_FALSE(BitBlt(mem, 0, 0, 5, 5, dc, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(dc, 30, 30, 5, 5, mem, 0, 0, SRCCOPY));  // copies onto the device work
  // A bitmap can be in one context at a time, so it leaves the memory context first; the null
  // below is then the device context's own refusal.
  SelectObject(mem, old);
  EXPECT_EQ(SelectObject(dc, bmp), nullptr);
  // Still painting on the device.
  TRect r2 = Rect(10, 0, 15, 5);
  FillRect(dc, &r2, GetStockBrush(BLACK_BRUSH));
  layer::EndDeviceDC(dc);
  EXPECT_EQ(image.pixel(32, 12), 0xFF000000);
  EXPECT_EQ(image.pixel(52, 42), kWhite);  // the bitmap's white, copied
  DeleteDC(mem);
  DeleteObject(bmp);
}

TEST_F(DeviceContext, CapabilitiesComeFromTheContextsAnswer) {
  EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 600);
  EXPECT_EQ(GetDeviceCaps(dc, HORZRES), -HORZRES);
  HDC mem = CreateCompatibleDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(mem, LOGPIXELSX), 96);
  // A memory context has no device painting to end, so the answer is false.
  EXPECT_FALSE(layer::EndDeviceDC(mem));
  DeleteDC(mem);
}

TEST_F(DeviceContext, AfterItsEndNothingIsDrawn) {
  EXPECT_TRUE(layer::EndDeviceDC(dc));
  TRect r = Rect(0, 0, 100, 50);
  // The handle stays valid until TearDown deletes it, so these late calls are legal but must leave
  // no mark.
  FillRect(dc, &r, GetStockBrush(BLACK_BRUSH));
  TextOut(dc, 0, 0, "Late", 4);
  EXPECT_EQ(Count(QRect(0, 0, 200, 100), kWhite), 200 * 100);
  EXPECT_TRUE(layer::EndDeviceDC(dc));  // twice is harmless
}

TEST(DeviceContextKinds, APdfWriterFinishesItsDocumentWhenTheContextEnds) {
  layer::EnsureQt();
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  {
    QPdfWriter pdf(&buffer);
    pdf.setResolution(300);
    HDC dc = layer::CreateDeviceDC(&pdf, QRect(0, 0, 2000, 3000), {});
    ASSERT_NE(dc, nullptr);
    TextOut(dc, 100, 100, "Page", 4);
    // A PDF's closing marker is written when painting finishes. Looking before and after
    // EndDeviceDC shows that this call completes the document, not DeleteDC or the writer's
    // destructor.
    EXPECT_FALSE(buffer.data().contains("%%EOF"));
    layer::EndDeviceDC(dc);
    EXPECT_TRUE(buffer.data().startsWith("%PDF"));
    EXPECT_TRUE(buffer.data().trimmed().endsWith("%%EOF"));
    DeleteDC(dc);
  }
}

TEST(DeviceContextKinds, AnInformationContextMeasuresAndDrawsNothing) {
  layer::EnsureQt();
  HDC info = layer::CreateDeviceDC(nullptr, QRect(0, 0, 1, 1), [](int) { return 7; });
  ASSERT_NE(info, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  TSize a, b;
  GetTextExtentPoint32(info, "Measure", 7, &a);
  GetTextExtentPoint32(mem, "Measure", 7, &b);
  // With no device to ask, text measures the same as in a memory context with its default font.
  EXPECT_EQ(a.cx, b.cx);
  EXPECT_EQ(a.cy, b.cy);
  EXPECT_GT(a.cx, 0);
  EXPECT_FALSE(TextOut(info, 0, 0, "x", 1));
  TRect r = Rect(0, 0, 1, 1);
  FillRect(info, &r, GetStockBrush(BLACK_BRUSH));
  EXPECT_EQ(GetPixel(info, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetDeviceCaps(info, VERTRES), 7);
  DeleteDC(mem);
  DeleteDC(info);
  // A device that cannot be painted on makes no context.
  QImage null;
  // Unlike a null pointer, which asks for a measuring context, a null image is a device without
  // pixels, so creation fails.
  EXPECT_EQ(layer::CreateDeviceDC(&null, QRect(0, 0, 1, 1), {}), nullptr);
}

}  // namespace

#include "platform/gui/Printers.h"

namespace {

TEST(PrinterContext, AJobPaintsThroughItsOwnDeviceContext) {
  TPrinter printer;
  printer.SetOutputToImages(true);
  printer.SetResolution(72);
  // Kept to compare after EndDoc, when both the printer and its canvas must return to this same
  // handle.
  HDC info = printer.Handle();
  EXPECT_EQ(GetDeviceCaps(info, LOGPIXELSX), 72);
  EXPECT_EQ(GetDeviceCaps(info, HORZRES), printer.PageWidth());
  printer.BeginDoc();
  HDC job = printer.Handle();
  EXPECT_NE(job, info);
  EXPECT_EQ(printer.Canvas()->Handle(), job);
  EXPECT_EQ(GetDeviceCaps(job, LOGPIXELSY), 72);
  printer.Canvas()->Brush()->SetColor(clBlack);
  // Right and bottom are exclusive, so pixels 0 to 3 turn black: (1, 1) is inside, while (5, 5)
  // keeps the page's white.
  printer.Canvas()->FillRect(Rect(0, 0, 4, 4));
  EXPECT_EQ(GetPixel(job, 1, 1), CLR_INVALID);
  HBITMAP bmp = CreateBitmap(4, 4);
  EXPECT_EQ(SelectObject(job, bmp), nullptr);
  DeleteObject(bmp);
  printer.EndDoc();
  EXPECT_EQ(printer.Handle(), info);
  EXPECT_EQ(printer.Canvas()->Handle(), info);
  ASSERT_EQ(printer.PageImageCount(), 1);
  EXPECT_EQ(printer.PageImage(0)->Canvas()->Pixels(1, 1), clBlack);
  EXPECT_EQ(printer.PageImage(0)->Canvas()->Pixels(5, 5), clWhite);
}

}  // namespace
