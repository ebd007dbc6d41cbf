#pragma once
// Shared helpers of the printing tests: a printer of their own, a scratch
// folder, and the text of PDF pages as the poppler tools read it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/Printers.h"

namespace printtest {

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchDir {
public:
  ScratchDir();
  ~ScratchDir();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// Installs its own printer as the application's printer for a test.
class PrinterFixture : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;
  // Page images at a low resolution (quick to inspect).
  void UseImages(int dpi = 100);
  // A PDF file at 300 pixels per inch.
  void UsePdf(const std::string& file, int dpi = 300);
  TPrinter* printer = nullptr;

private:
  TPrinter* previous_ = nullptr;
};

// Runs a command and answers its standard output; exit status in *status.
std::string RunCommand(const std::string& command, int* status = nullptr);
bool HavePopplerTools();
// Number of pages of a PDF file (pdfinfo).
int PdfPageCount(const std::string& file);
// Text of one page (pdftotext -layout), 1-based.
std::string PdfPageText(const std::string& file, int page);

// A word on a PDF page with its box in points (pdftotext -bbox).
struct PdfWord {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
std::vector<PdfWord> PdfWords(const std::string& file, int page);

// Pixels of a page image: counts of non-white pixels in a rectangle, and
// the bounding box of non-white pixels (empty when none).
int InkCount(TBitmap* page, const TRect& r);
TRect InkBox(TBitmap* page, const TRect& r);

}  // namespace printtest
