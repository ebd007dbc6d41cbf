#pragma once
// Private to platform/gui and platform/gui/print: the system's printers.
// They live in a module of their own (kPrintModuleName) that links Qt's
// print support, loaded when the printers are first asked for, so that a
// program that never prints never maps that library and the printing
// system's.

#include <QRect>
#include <QString>
#include <QStringList>

class QPaintDevice;

namespace layer {

// One system printer, printing natively at its high resolution.
class SystemPrinter {
public:
  virtual ~SystemPrinter() = default;
  // What a job paints on.
  virtual QPaintDevice* Device() = 0;
  virtual int Resolution() const = 0;
  virtual void SetResolution(int dpi) = 0;
  virtual void SetLandscape(bool landscape) = 0;
  // The sheet and its printable area, in device pixels.
  virtual QRect PaperRect() const = 0;
  virtual QRect PageRect() const = 0;
  virtual void SetDocName(const QString& name) = 0;
  virtual void SetCopyCount(int copies) = 0;
  virtual void NewPage() = 0;
  virtual void Abort() = 0;
};

// What the module offers.
struct PrintModuleApi {
  int version;
  // The names of the system's printers.
  QStringList (*printerNames)();
  // The printer named (the default one for an empty name; the one named
  // `fallback` where that is not there).
  SystemPrinter* (*open)(const QString& name, const QString& fallback);
};

constexpr char kPrintModuleName[] = "libvellumar-print.so";
constexpr char kPrintModuleEntry[] = "vellumar_print_module";
constexpr int kPrintModuleVersion = 1;
// The module's entry: its services, or null when it was built for another
// version of this interface.
extern "C" {
using PrintModuleEntry = const PrintModuleApi* (*)(int version);
}

// The module's services, loaded with the first call; null where it cannot
// be loaded (the program then knows no system printer), with the reason in
// *why.
const PrintModuleApi* PrintModule(QString* why = nullptr);

}  // namespace layer
