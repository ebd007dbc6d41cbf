// TPrinter over the system's printers (a module loaded with the first
// look at them), QPdfWriter (PDF files) and page images, and GetDeviceCaps.

#include "platform/gui/Printers.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <utility>

#include "platform/core/Cp1251.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/ProgramModules.h"
#include "platform/gui/detail/SystemPrinter.h"

namespace {

QString Q(const AnsiString& s) { return QString::fromStdU16String(AnsiToWide(s)); }

// The canvas of a printer: its handle is the printer's context.
class TPrinterCanvas : public TCanvas {
public:
  explicit TPrinterCanvas(TPrinter* p) : printer_(p) {}

protected:
  void CreateHandle() override { SetHandle(printer_->Handle()); }

private:
  TPrinter* printer_;
};

// Unprintable strips of file and image output, in points (left, top, right,
// bottom): those of a common laser printer. Page layouts of PDF files count
// in whole points, so every strip is a whole number of points.
constexpr double kDefaultStripsPt[4] = {16, 12, 14, 12};
constexpr double kMMPerPoint = 25.4 / 72;

}  // namespace

struct TPrinter::Impl {
  HDC info = nullptr;       // the information context: measures outside a job
  HDC job = nullptr;        // the device context of the job running
  HBITMAP page = nullptr;   // the page image during a job to images
  QSizeF paperMM{210, 297};
  QMarginsF stripsMM{kDefaultStripsPt[0] * kMMPerPoint, kDefaultStripsPt[1] * kMMPerPoint,
                     kDefaultStripsPt[2] * kMMPerPoint, kDefaultStripsPt[3] * kMMPerPoint};
  int resolution = 300;
  bool resolutionSet = false;
  std::unique_ptr<layer::SystemPrinter> printer;  // the system printer in use
  int printerFor = -2;                // the index the printer was made for
  std::unique_ptr<QBuffer> buffer;
  std::unique_ptr<QPdfWriter> pdf;
  QPaintDevice* device = nullptr;  // during a job to a printer or a file

  // The system printer for the index, created on demand; null without one.
  layer::SystemPrinter* System(int index, TStrings* names) {
    if (names->Count() == 0) return nullptr;
    if (!printer || printerFor != index) {
      const layer::PrintModuleApi* module = layer::PrintModule();
      if (!module) return nullptr;
      printer.reset(module->open(index < 0 ? QString() : Q(names->Strings(index)), Q(names->Strings(0))));
      if (resolutionSet) printer->SetResolution(resolution);
      printerFor = index;
    }
    return printer.get();
  }

  struct Geometry {
    int dpi = 300;
    QRect full;   // the sheet, from (0, 0)
    QRect paint;  // the printable area within the sheet
  };
};

TPrinter::TPrinter() : d_(std::make_unique<Impl>()) {
  layer::EnsureQt();
  d_->info = layer::CreateDeviceDC(nullptr, QRect(0, 0, 1, 1), [this](int i) { return DeviceCaps(i); });
  printers_ = new TStringList;
  Refresh();
}

TPrinter::~TPrinter() {
  if (printing_) Abort();
  delete canvas_;
  delete printers_;
  DeleteDC(d_->info);
}

void TPrinter::Refresh() {
  printers_->Clear();
  if (const layer::PrintModuleApi* module = layer::PrintModule())
    for (const QString& name : module->printerNames()) printers_->Add(WideToAnsi(name.toStdU16String()));
  if (printerIndex_ >= printers_->Count()) printerIndex_ = -1;
  // The printer of a running job stays until the job ends.
  if (printing_) return;
  d_->printer.reset();
  d_->printerFor = -2;
}

TStrings* TPrinter::Printers() { return printers_; }

void TPrinter::SetPrinterIndex(int v) {
  if (printing_) throw EPrinter("Printing in progress");
  if (v < -1 || v >= printers_->Count()) throw EPrinter("Printer selected is not valid");
  printerIndex_ = v;
}

bool TPrinter::HasOutput() { return outputToImages_ || !outputFileName_.empty() || printers_->Count() > 0; }

void TPrinter::SetCopies(int v) {
  if (printing_) throw EPrinter("Printing in progress");
  copies_ = std::max(1, v);
}

void TPrinter::SetOrientation(TPrinterOrientation v) {
  if (printing_) throw EPrinter("Printing in progress");
  orientation_ = v;
}

void TPrinter::SetOutputFileName(const AnsiString& v) {
  if (printing_) throw EPrinter("Printing in progress");
  outputFileName_ = v;
}

void TPrinter::SetOutputToImages(bool v) {
  if (printing_) throw EPrinter("Printing in progress");
  outputToImages_ = v;
}

void TPrinter::SetPaperSize(double w, double h) {
  if (printing_) throw EPrinter("Printing in progress");
  if (w > 0 && h > 0) d_->paperMM = QSizeF(w, h);
}

double TPrinter::PaperWidthMM() const { return d_->paperMM.width(); }
double TPrinter::PaperHeightMM() const { return d_->paperMM.height(); }

void TPrinter::SetUnprintableMargins(double l, double t, double r, double b) {
  if (printing_) throw EPrinter("Printing in progress");
  d_->stripsMM = QMarginsF(std::max(0.0, l), std::max(0.0, t), std::max(0.0, r), std::max(0.0, b));
}

void TPrinter::SetResolution(int dpi) {
  if (printing_) throw EPrinter("Printing in progress");
  if (dpi < 1) return;
  d_->resolution = dpi;
  d_->resolutionSet = true;
  if (d_->printer) d_->printer->SetResolution(dpi);
}

namespace {

QPageLayout FileLayout(const QSizeF& paperMM, const QMarginsF& stripsMM, TPrinterOrientation o) {
  QPageSize size(paperMM, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
  QPageLayout l(size, QPageLayout::Portrait, stripsMM, QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0));
  if (o == poLandscape) l.setOrientation(QPageLayout::Landscape);
  return l;
}

}  // namespace


int TPrinter::Resolution() {
  if (!outputToImages_ && outputFileName_.empty()) {
    if (layer::SystemPrinter* q = d_->System(printerIndex_, printers_))
      return q->Resolution();
  }
  return d_->resolution;
}

int TPrinter::DeviceCaps(int index) {
  Impl::Geometry g;
  layer::SystemPrinter* q = nullptr;
  if (!outputToImages_ && outputFileName_.empty())
    q = d_->System(printerIndex_, printers_);
  if (q) {
    q->SetLandscape(orientation_ == poLandscape);
    g.dpi = q->Resolution();
    g.full = q->PaperRect();
    g.paint = q->PageRect();
  } else {
    QPageLayout l = FileLayout(d_->paperMM, d_->stripsMM, orientation_);
    g.dpi = d_->resolution;
    g.full = l.fullRectPixels(g.dpi);
    g.paint = l.paintRectPixels(g.dpi);
  }
  switch (index) {
    case HORZRES: return g.paint.width();
    case VERTRES: return g.paint.height();
    case HORZSIZE: return static_cast<int>(g.paint.width() * 25.4 / g.dpi + 0.5);
    case VERTSIZE: return static_cast<int>(g.paint.height() * 25.4 / g.dpi + 0.5);
    case LOGPIXELSX:
    case LOGPIXELSY: return g.dpi;
    case PHYSICALWIDTH: return g.full.width();
    case PHYSICALHEIGHT: return g.full.height();
    case PHYSICALOFFSETX: return g.paint.left() - g.full.left();
    case PHYSICALOFFSETY: return g.paint.top() - g.full.top();
  }
  return 0;
}

int TPrinter::PageWidth() { return DeviceCaps(HORZRES); }
int TPrinter::PageHeight() { return DeviceCaps(VERTRES); }

HDC TPrinter::Handle() { return d_->job ? d_->job : d_->info; }

TCanvas* TPrinter::Canvas() {
  if (!canvas_) {
    canvas_ = new TPrinterCanvas(this);
    canvas_->SetHandle(Handle());
  }
  // The canvas's fonts keep their point sizes at the printer's resolution.
  int dpi = Resolution();
  TFont* f = canvas_->Font();
  if (f->PixelsPerInch() != dpi) {
    int size = f->Size();
    f->SetPixelsPerInch(dpi);
    f->SetSize(size);
  }
  return canvas_;
}

TBitmap* TPrinter::PageImage(int index) const {
  if (index < 0 || index >= PageImageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)].get();
}

void TPrinter::BeginDoc() {
  if (printing_) throw EPrinter("Printing in progress");
  if (!HasOutput()) throw EPrinter("There is no default printer currently selected");
  Canvas();  // the canvas at the printer's resolution
  int w = PageWidth(), h = PageHeight();
  aborted_ = false;
  if (outputToImages_) {
    pages_.clear();
    d_->page = CreateBitmap(std::max(1, w), std::max(1, h));
    d_->device = &d_->page->image;
  } else if (!outputFileName_.empty()) {
    d_->buffer = std::make_unique<QBuffer>();
    d_->buffer->open(QIODevice::WriteOnly);
    d_->pdf = std::make_unique<QPdfWriter>(d_->buffer.get());
    d_->pdf->setResolution(d_->resolution);
    d_->pdf->setPageLayout(FileLayout(d_->paperMM, d_->stripsMM, orientation_));
    d_->pdf->setTitle(Q(title_));
    d_->pdf->setCreator(QStringLiteral("Vellumar"));
    d_->device = d_->pdf.get();
  } else {
    layer::SystemPrinter* q = d_->System(printerIndex_, printers_);
    if (!q) throw EPrinter("There is no default printer currently selected");
    q->SetDocName(Q(title_));
    q->SetCopyCount(copies_);
    q->SetLandscape(orientation_ == poLandscape);
    d_->device = q->Device();
  }
  d_->job = layer::CreateDeviceDC(d_->device, QRect(0, 0, w, h), [this](int i) { return DeviceCaps(i); });
  if (!d_->job) {
    d_->device = nullptr;
    d_->pdf.reset();
    d_->buffer.reset();
    if (d_->page) DeleteObject(d_->page);
    d_->page = nullptr;
    throw EPrinter("Printer cannot start the print job");
  }
  canvas_->SetHandle(d_->job);
  canvas_->Refresh();
  printing_ = true;
  pageNumber_ = 1;
}

namespace {

// A copy of the page image (the job's context cannot be read from).
std::unique_ptr<TBitmap> CopyPage(HBITMAP page) {
  TSize s = GetBitmapSize(page);
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(s.cx, s.cy);
  HDC src = CreateCompatibleDC(nullptr);
  HBITMAP old = SelectObject(src, page);
  BitBlt(bmp->Canvas()->Handle(), 0, 0, s.cx, s.cy, src, 0, 0, SRCCOPY);
  SelectObject(src, old);
  DeleteDC(src);
  return bmp;
}

}  // namespace

void TPrinter::NewPage() {
  if (!printing_) throw EPrinter("Printer is not currently printing");
  if (outputToImages_) {
    TSize s = GetBitmapSize(d_->page);
    pages_.push_back(CopyPage(d_->page));
    PatBlt(d_->job, 0, 0, s.cx, s.cy, WHITENESS);
  } else if (d_->pdf) {
    d_->pdf->newPage();
  } else if (d_->printer) {
    d_->printer->NewPage();
  }
  ++pageNumber_;
  canvas_->Refresh();
}

// The job's context ends (a printer or PDF writer finishes its document);
// the canvas goes back to the information context.
void TPrinter::EndJob() {
  if (canvas_) canvas_->SetHandle(d_->info);
  layer::EndDeviceDC(d_->job);
  DeleteDC(d_->job);
  d_->job = nullptr;
  d_->device = nullptr;
  if (d_->page) DeleteObject(d_->page);
  d_->page = nullptr;
}

void TPrinter::EndDoc() {
  if (!printing_) return;
  printing_ = false;
  canvas_->Refresh();
  if (outputToImages_) pages_.push_back(CopyPage(d_->page));
  EndJob();
  if (d_->pdf) {
    d_->pdf.reset();  // flushes the document into the buffer
    QByteArray bytes = d_->buffer->data();
    d_->buffer.reset();
    WriteFileAtomic(outputFileName_, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  }
}

void TPrinter::Abort() {
  if (!printing_) return;
  printing_ = false;
  aborted_ = true;
  canvas_->Refresh();
  if (outputToImages_) pages_.clear();
  if (d_->printer && d_->device == d_->printer->Device()) d_->printer->Abort();
  EndJob();
  d_->pdf.reset();
  d_->buffer.reset();
}

// ---------------------------------------------------------------------------

namespace {
TPrinter*& ThePrinter() {
  static TPrinter* p = nullptr;
  return p;
}
}  // namespace

TPrinter* Printer() {
  if (!ThePrinter()) ThePrinter() = new TPrinter;
  return ThePrinter();
}

TPrinter* SetPrinter(TPrinter* NewPrinter) {
  TPrinter* old = ThePrinter();
  ThePrinter() = NewPrinter;
  return old;
}

// Where the build made the printers' module and where it is installed (the
// build tells; a program built otherwise looks beside itself alone).
#ifndef VELLUMAR_PRINT_MODULE_BUILT
#define VELLUMAR_PRINT_MODULE_BUILT ""
#define VELLUMAR_PRINT_MODULE_INSTALLED ""
#endif

namespace layer {

const PrintModuleApi* PrintModule(QString* why) {
  // Loaded once, with the first look at the printers.
  static const std::pair<const PrintModuleApi*, QString> loaded = [] {
    const QString name = QLatin1String(kPrintModuleName);
    const LoadedModule m =
        LoadModule(name, kPrintModuleEntry,
                   ModulePlaces(name, QStringLiteral(VELLUMAR_PRINT_MODULE_BUILT),
                                QStringLiteral(VELLUMAR_PRINT_MODULE_INSTALLED)));
    if (!m.entry) return std::pair<const PrintModuleApi*, QString>(nullptr, m.why);
    if (const PrintModuleApi* api = reinterpret_cast<PrintModuleEntry>(m.entry)(kPrintModuleVersion))
      return std::pair<const PrintModuleApi*, QString>(api, QString());
    return std::pair<const PrintModuleApi*, QString>(
        nullptr, QStringLiteral("%1 belongs to another build of the program").arg(name));
  }();
  if (why) *why = loaded.second;
  return loaded.first;
}

}  // namespace layer
