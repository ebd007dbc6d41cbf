#pragma once
// The class library's printer over the desktop's print support. A print job
// goes to one of three places:
//  - the system's printer chosen by PrinterIndex (a real print job);
//  - a PDF file, when OutputFileName is set (written the safe way when the
//    job ends; an aborted job leaves the old file alone);
//  - page images, when OutputToImages is set (for previews and tests).
// The printer's device context paints in printer pixels with the GDI model
// of the layer; its canvas measures text with the printer's resolution.
// Coordinates start at the top-left corner of the printable area, as on
// Windows.

#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"

// GetDeviceCaps and its indexes are in platform/gui/Gdi.h.

class EPrinter : public Exception {
public:
  using Exception::Exception;
};

enum class TPrinterOrientation { poPortrait, poLandscape };
using enum TPrinterOrientation;

class TPrinter : public TObject {
public:
  TPrinter();
  ~TPrinter() override;
  TPrinter(const TPrinter&) = delete;
  TPrinter& operator=(const TPrinter&) = delete;

  // Starts a job named Title on page 1. Raises EPrinter "Printing in
  // progress" during a job, and EPrinter when there is nothing to print on
  // or the printer refuses the job.
  void BeginDoc();
  // Finishes the job: the printer gets it, the PDF file is written (raising
  // like WriteFileAtomic when that fails, the old file left whole), the
  // last page image is kept. Outside a job (after Abort, too) it does
  // nothing.
  void EndDoc();
  // Starts a new sheet. Raises EPrinter "Printer is not currently printing"
  // outside a job.
  void NewPage();
  // Cancels the job: the printer drops it, no file is written, no page
  // images are kept. Outside a job it does nothing.
  void Abort();
  // Reads the list of system printers again (during a job, the job's
  // printer is kept).
  void Refresh();

  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  // The canvas on the printer's context; during a job it paints on the
  // current page, outside a job it only measures.
  TCanvas* Canvas();
  // The printer's device context (valid outside a job too, for metrics).
  HDC Handle();

  int Copies() const { return copies_; }
  void SetCopies(int v);
  TPrinterOrientation Orientation() const { return orientation_; }
  void SetOrientation(TPrinterOrientation v);
  // Printable area in printer pixels.
  int PageWidth();
  int PageHeight();
  // The page being printed (1-based), during a job.
  int PageNumber() const { return pageNumber_; }
  // -1 is the system's default printer.
  int PrinterIndex() const { return printerIndex_; }
  void SetPrinterIndex(int v);
  // Names of the system's printers.
  TStrings* Printers();
  const AnsiString& Title() const { return title_; }
  void SetTitle(const AnsiString& v) { title_ = v; }

  // Output to a PDF file instead of the printer; empty prints on the printer.
  const AnsiString& OutputFileName() const { return outputFileName_; }
  void SetOutputFileName(const AnsiString& v);
  // Output into page images instead of the printer or a file.
  bool OutputToImages() const { return outputToImages_; }
  void SetOutputToImages(bool v);
  // True when a job can go somewhere: a system printer exists, or the output
  // is a file or images.
  bool HasOutput();
  // The pages of the last job printed to images.
  int PageImageCount() const { return static_cast<int>(pages_.size()); }
  TBitmap* PageImage(int index) const;

  // Geometry of file and image output (a printer tells its own): paper in
  // millimetres (portrait), the unprintable strip at each edge in
  // millimetres, the resolution in pixels per inch (also asked of a printer).
  // Sizes are kept in whole points (1/72 inch), as PDF pages are. Defaults:
  // A4, 300 pixels per inch, strips of 16, 12, 14 and 12 points (left, top,
  // right, bottom: about 67, 50, 58 and 50 pixels), like a common laser
  // printer.
  void SetPaperSize(double widthMM, double heightMM);
  // The paper of file and image output in millimetres (portrait).
  double PaperWidthMM() const;
  double PaperHeightMM() const;
  void SetUnprintableMargins(double leftMM, double topMM, double rightMM, double bottomMM);
  void SetResolution(int dpi);
  int Resolution();

  // GetDeviceCaps of the printer's context.
  int DeviceCaps(int index);

private:
  void EndJob();
  struct Impl;
  std::unique_ptr<Impl> d_;
  TCanvas* canvas_ = nullptr;
  TStringList* printers_ = nullptr;
  std::vector<std::unique_ptr<TBitmap>> pages_;
  AnsiString title_;
  AnsiString outputFileName_;
  bool outputToImages_ = false;
  bool printing_ = false;
  bool aborted_ = false;
  int copies_ = 1;
  int pageNumber_ = 0;
  int printerIndex_ = -1;
  TPrinterOrientation orientation_ = poPortrait;
};

// The application's printer, created on first use.
TPrinter* Printer();
// Replaces the application's printer; answers the previous one, which the
// caller then owns (null when none had been created).
TPrinter* SetPrinter(TPrinter* NewPrinter);
