// The system's printers over Qt's print support, in a module the program
// loads when the printers are first asked for (see
// platform/gui/detail/SystemPrinter.h).

#include <QPageLayout>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/gui/detail/SystemPrinter.h"

namespace {

// Hands the program a table of two functions, one listing the printers and one opening a printer
// by name. The exported entry gives out that table after a version check, and an opened printer
// forwards each call to the QPrinter it holds.
class Printer : public layer::SystemPrinter {
public:
  explicit Printer(const QPrinterInfo& info) : printer_(info, QPrinter::HighResolution) {
    printer_.setOutputFormat(QPrinter::NativeFormat);
  }

  // The pointer is to a member, so it is valid only while this object lives.
  QPaintDevice* Device() override { return &printer_; }
  int Resolution() const override { return printer_.resolution(); }
  void SetResolution(int dpi) override { printer_.setResolution(dpi); }
  void SetLandscape(bool landscape) override {
    printer_.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  }
  // Device pixels depend on the resolution, so rectangles read before SetResolution go stale;
  // toRect rounds to whole pixels.
  QRect PaperRect() const override { return printer_.paperRect(QPrinter::DevicePixel).toRect(); }
  QRect PageRect() const override { return printer_.pageRect(QPrinter::DevicePixel).toRect(); }
  void SetDocName(const QString& name) override { printer_.setDocName(name); }
  void SetCopyCount(int copies) override { printer_.setCopyCount(copies); }
  void NewPage() override { printer_.newPage(); }
  void Abort() override { printer_.abort(); }

private:
  QPrinter printer_;
};

QStringList PrinterNames() { return QPrinterInfo::availablePrinterNames(); }

layer::SystemPrinter* Open(const QString& name, const QString& fallback) {
  QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
  // Also reached when the name was empty and the system has no default printer.
  if (info.isNull()) info = QPrinterInfo::printerInfo(fallback);
  // The caller owns the result.
  return new Printer(info);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const layer::PrintModuleApi* vellumar_print_module(int version) {
  static const layer::PrintModuleApi api{layer::kPrintModuleVersion, &PrinterNames, &Open};
  // With version 1 built in, a caller passing 2 gets null.
  return version == layer::kPrintModuleVersion ? &api : nullptr;
}
