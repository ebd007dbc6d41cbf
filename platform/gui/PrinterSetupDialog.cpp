// The printer set-up dialog: where the jobs go (a system printer or a PDF
// file), the paper and the orientation, written into the application's
// printer on OK. A dialog of Qt widgets run in our loop.

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "platform/gui/detail/Layer.h"
#include "platform/gui/detail/QtDialog.h"

namespace {

// Builds a modal dialog from the application printer's current state, runs it, and copies the
// choices back only after it was accepted. The last entry of the printer list, whose index equals
// the number of system printers, stands for PDF output; the enabling of the file row, the check on
// OK and the final write all test for that index. The paper list follows the paper table position
// by position, with one extra entry behind it when the printer's size is not in the table.
QString T(const char* utf8) { return QString::fromUtf8(utf8); }
QString NameToQ(const AnsiString& s) { return QString::fromStdU16String(NameToWide(s)); }
AnsiString Text(const char* utf8) { return operator""_a(utf8, std::strlen(utf8)); }

struct Paper {
  const char* name;
  double width, height;  // millimetres, portrait
};
// The order here is the order of the paper list, and Execute uses the chosen list index directly
// as an index into this table.
const Paper kPapers[] = {
    {"A4", 210, 297}, {"A5", 148, 210}, {"A3", 297, 420}, {"Letter", 215.9, 279.4}, {"Legal", 215.9, 355.6},
};

// The entry of the paper list for a size; -1 for a size of its own.
int PaperIndex(double w, double h) {
  // Both sides must be less than 1 mm off: 216 x 279 differs from Letter by 0.1 and 0.4 and gives
  // 3. Sides are not swapped, so 297 x 210 matches nothing and gives -1.
  for (size_t i = 0; i < std::size(kPapers); ++i)
    if (std::abs(kPapers[i].width - w) < 1 && std::abs(kPapers[i].height - h) < 1) return static_cast<int>(i);
  return -1;
}

}  // namespace

bool TPrinterSetupDialog::Execute() {
  layer::EnsureQt();
  TPrinter* printer = Printer();
  printer->Refresh();

  QDialog dialog;
  dialog.setWindowTitle(T("Настройка печати"));
  auto* layout = new QVBoxLayout(&dialog);

  auto* where = new QGroupBox(T("Принтер"), &dialog);
  auto* whereForm = new QFormLayout(where);
  auto* printers = new QComboBox(where);
  printers->setObjectName(QStringLiteral("printer"));
  // Counted after Refresh and kept for the whole call, as it is also the index of the PDF entry:
  // with three printers, 0 to 2 are printers and 3 is the file.
  const int systemCount = printer->Printers()->Count();
  for (int i = 0; i < systemCount; ++i)
    printers->addItem(QString::fromStdU16String(AnsiToWide(printer->Printers()->Strings(i))));
  printers->addItem(T("Файл PDF"));
  whereForm->addRow(T("&Имя:"), printers);
  auto* fileRow = new QHBoxLayout;
  auto* file = new QLineEdit(where);
  file->setObjectName(QStringLiteral("file"));
  auto* browse = new QPushButton(T("Обзор..."), where);
  // Otherwise Enter would press this button while it has the focus, instead of OK.
  browse->setAutoDefault(false);
  fileRow->addWidget(file, 1);
  fileRow->addWidget(browse);
  whereForm->addRow(T("Файл:"), fileRow);
  layout->addWidget(where);

  auto* paperBox = new QGroupBox(T("Бумага"), &dialog);
  auto* paperForm = new QFormLayout(paperBox);
  auto* papers = new QComboBox(paperBox);
  papers->setObjectName(QStringLiteral("paper"));
  for (const Paper& p : kPapers) papers->addItem(QString::fromLatin1(p.name));
  paperForm->addRow(T("&Размер:"), papers);
  layout->addWidget(paperBox);

  auto* orientation = new QGroupBox(T("Ориентация"), &dialog);
  auto* orientationRow = new QHBoxLayout(orientation);
  auto* portrait = new QRadioButton(T("&Книжная"), orientation);
  portrait->setObjectName(QStringLiteral("portrait"));
  auto* landscape = new QRadioButton(T("&Альбомная"), orientation);
  landscape->setObjectName(QStringLiteral("landscape"));
  orientationRow->addWidget(portrait);
  orientationRow->addWidget(landscape);
  layout->addWidget(orientation);

  auto* buttons = new QDialogButtonBox(&dialog);
  QPushButton* ok = buttons->addButton(T("OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(T("Отмена"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  layout->addWidget(buttons);

  // What the printer has now. A size of its own stays unless another is
  // chosen.
  const bool toFile = !printer->OutputFileName().empty() || systemCount == 0;
  // Starts on the PDF entry, which is the only one when no system printer exists. A printer index
  // of -1 has no entry of its own, so the first printer is shown for it.
  int index = systemCount;
  if (!toFile) {
    index = printer->PrinterIndex();
    if (index < 0) index = 0;
  }
  printers->setCurrentIndex(index);
  file->setText(NameToQ(printer->OutputFileName()));
  const int paper = PaperIndex(printer->PaperWidthMM(), printer->PaperHeightMM());
  if (paper < 0) papers->addItem(T("Свой размер"));
  papers->setCurrentIndex(paper < 0 ? papers->count() - 1 : paper);
  (printer->Orientation() == TPrinterOrientation::poLandscape ? landscape : portrait)->setChecked(true);

  auto fileShown = [&] {
    const bool pdf = printers->currentIndex() == systemCount;
    file->setEnabled(pdf);
    browse->setEnabled(pdf);
  };
  // Called once by hand because the signal is connected only after the current index was set.
  fileShown();
  QObject::connect(printers, &QComboBox::currentIndexChanged, &dialog, fileShown);
  QObject::connect(browse, &QPushButton::clicked, &dialog, [&] {
    TSaveDialog save(nullptr);
    save.SetFilter(Text("Файлы PDF (*.pdf)|*.pdf|Все файлы (*.*)|*.*"));
    save.SetDefaultExt("pdf");
    save.SetOptions({TOpenOption::ofOverwritePrompt, TOpenOption::ofPathMustExist, TOpenOption::ofEnableSizing});
    save.SetFileName(FromNativePath(file->text().toStdString()));
    if (save.Execute()) file->setText(NameToQ(save.FileName()));
  });
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
    const bool pdf = printers->currentIndex() == systemCount;
    const AnsiString target = FromNativePath(file->text().trimmed().toStdString());
    // Returning without accept() keeps the dialog open. The name is trimmed first, so one made of
    // spaces counts as empty.
    if (pdf && target.empty()) {
      MessageBox(nullptr, Text("Укажите имя файла PDF."), Text("Настройка печати"), MB_OK | MB_ICONWARNING);
      file->setFocus();
      return;
    }
    dialog.accept();
  });

  if (layer::RunQtDialog(dialog) != QDialog::Accepted) return false;

  // A job running keeps its settings: the printer refuses them, and says so.
  try {
    if (printers->currentIndex() == systemCount) {
      printer->SetOutputFileName(FromNativePath(file->text().trimmed().toStdString()));
    } else {
      // The name must be cleared, since TPrinter prefers a file over the system printer whenever a
      // name is set. In either branch this setter comes first and throws during a job, so nothing
      // has been changed by then.
      printer->SetOutputFileName("");
      printer->SetPrinterIndex(printers->currentIndex());
    }
    const int chosen = papers->currentIndex();
    // The extra entry for an own size has index 5, just past the table, so choosing it leaves the
    // printer's paper as it was.
    if (chosen >= 0 && chosen < static_cast<int>(std::size(kPapers)))
      printer->SetPaperSize(kPapers[chosen].width, kPapers[chosen].height);
    // Sizes are passed in portrait form even for landscape, as the printer turns the sheet itself.
    printer->SetOrientation(landscape->isChecked() ? TPrinterOrientation::poLandscape
                                                   : TPrinterOrientation::poPortrait);
  } catch (...) {
    if (Application) Application->HandleException(this);
    return false;
  }
  return true;
}
