// The system's printers are reached through a module of the program's own,
// loaded with the first look at them: a process that never prints never
// maps Qt's print support and the printing system's libraries.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>
#include <fstream>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/gui/Printers.h"
#include "platform/gui/detail/SystemPrinter.h"

namespace {

bool Mapped(const std::string& name) {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

// In a process of its own: another test may have printed already.
TEST(PrinterModuleTest, QtsPrintSupportIsMappedWithTheFirstLookAtThePrinters) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const bool before = Mapped("libQt6PrintSupport") || Mapped(layer::kPrintModuleName);
        TPrinter printer;
        QString why;
        const layer::PrintModuleApi* module = layer::PrintModule(&why);
        const bool after = Mapped("libQt6PrintSupport") && Mapped(layer::kPrintModuleName);
        // The printers listed are the system's, as the module sees them.
        bool same = module && printer.Printers()->Count() == module->printerNames().size();
        for (int i = 0; same && i < printer.Printers()->Count(); ++i)
          same = printer.Printers()->Strings(i) == WideToAnsi(module->printerNames().at(i).toStdU16String());
        ::_exit(before ? 1 : !module ? 2 : !after ? 3 : !same ? 4 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
