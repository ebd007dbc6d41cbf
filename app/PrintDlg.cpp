// The print dialog.

#include "app/PrintDlg.h"

#include <memory>

#include "app/DataRoot.h"
#include "app/Options.h"
#include "controls/UiEdit.h"
#include "controls/UiSpnEdt.h"
#include "editor/control/CodeEdit.h"
#include "editor/print/CodeEditPrint.h"
#include "editor/print/CodeEditPrintEditor.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Printers.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Collects the settings of a print job in a modal form and hands them to a print engine that the
// form owns. The constructor builds the controls, gives the engine its base layout and then loads
// the stored values through FormCreate; FormClose writes them back to the same section.
// BtnPrintClick copies the editor and the controls' values into the engine, makes sure there is
// somewhere to print to, and prints. The dialog closes with mrOk only when printing raised no
// exception.
constexpr const char* kPrint = "Print";

// The literals here are UTF-8 while the controls take AnsiString, so each Cyrillic text has to
// pass through this.
AnsiString PrintU(const char* Utf8) { return Utf8ToAnsi(Utf8); }

// FormCreate and FormClose both take the path from here, so values are read from and written to
// the same place; without Options the general settings file name serves.
AnsiString PrintIniFile() { return Options ? Options->IniFileName() : SettingsFileName(); }

// Owner and Parent are separate because the margin fields sit inside GroupBox1 but belong to the
// dialog; X and Y count from Parent's corner.
template <typename T>
T* PrintPut(TWinControl* Parent, TComponent* Owner, int X, int Y, int W, int H) {
  T* c = new T(Owner);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

void PrintReport(const AnsiString& Text) { Application->MessageBox(Text, "Vellumar 2007", MB_OK | MB_ICONERROR); }

}  // namespace

TPrintDlg::TPrintDlg(TComponent* AOwner, TCustomCodeEdit* Editor) : TForm(AOwner), editor_(Editor) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(PrintU("Печать"));
  SetPosition(TPosition::poMainFormCenter);
  SetClientWidth(330);
  SetClientHeight(274);

  Label1 = PrintPut<TLabel>(this, this, 8, 12, 84, 13);
  Label1->SetCaption(PrintU("Заголовок:"));
  EditHeader = PrintPut<TUiEdit>(this, this, 96, 8, 226, 21);
  Label1->SetFocusControl(EditHeader);
  Label2 = PrintPut<TLabel>(this, this, 8, 40, 84, 13);
  Label2->SetCaption(PrintU("Кол-во копий:"));
  SpinCount = PrintPut<TUiSpinEdit>(this, this, 96, 36, 64, 21);
  SpinCount->SetMin(1);
  SpinCount->SetMax(999);
  SpinCount->SetCheckRange(true);
  SpinCount->SetAllowKeyEdit(true);
  Label2->SetFocusControl(SpinCount);

  auto check = [this](int Y, const char* Caption) {
    auto* c = PrintPut<TCheckBox>(this, this, 8, Y, 220, 17);
    c->SetCaption(PrintU(Caption));
    return c;
  };
  CHighlight = check(68, "Подсветка синтаксиса");
  CColors = check(88, "Использовать цвета");
  CLineNumbers = check(108, "Нумеровать строки");
  CSelected = check(128, "Тоолько выделенное");

  GroupBox1 = PrintPut<TGroupBox>(this, this, 8, 154, 314, 78);
  GroupBox1->SetCaption(PrintU("Отступы"));
  // Places a label and its field as a pair: the field starts 60 to the right of X, and the label
  // sits 4 lower to line up with the field's text. With X = 164 the field spans 224 to 288, inside
  // the group's width of 314.
  auto margin = [this](int X, int Y, const char* Caption) {
    auto* label = PrintPut<TLabel>(GroupBox1, this, X, Y + 4, 56, 13);
    label->SetCaption(PrintU(Caption));
    auto* spin = PrintPut<TUiSpinEdit>(GroupBox1, this, X + 60, Y, 64, 21);
    spin->SetMin(0);
    spin->SetMax(100);
    spin->SetCheckRange(true);
    spin->SetAllowKeyEdit(true);
    label->SetFocusControl(spin);
    return spin;
  };
  SpinLeft = margin(12, 20, "Слева:");
  SpinRight = margin(164, 20, "Справа:");
  SpinTop = margin(12, 48, "Сверху:");
  SpinBottom = margin(164, 48, "Снизу:");

  BtnCancel = PrintPut<TButton>(this, this, 166, 241, 75, 25);
  BtnCancel->SetCaption(PrintU("Отмена"));
  BtnCancel->SetCancel(true);
  BtnCancel->SetModalResult(mrCancel);
  BtnPrint = PrintPut<TButton>(this, this, 247, 241, 75, 25);
  BtnPrint->SetCaption(PrintU("Печать"));
  BtnPrint->SetDefault(true);
  BtnPrint->OnClick = [this](TObject*) { BtnPrintClick(); };

  // The engine's own settings before the dialog's: one copy; margins left,
  // top and bottom 25, right 15, header and footer 15, their text indents
  // 2, their inner margin 0.5 (millimetres), none mirrored. The header
  // carries the title, the footer the page.
  fPrint = new TCodeEditPrint(this);
  fPrint->SetCopies(1);
  TCodeEditPrintMargins* m = fPrint->Margins();
  m->SetUnitSystem(TUnitSystem::usMM);
  // BtnPrintClick replaces these four margins and the copies with the dialog's values; the header,
  // footer and indent settings below stay as set here for every print.
  m->SetLeft(25);
  m->SetRight(15);
  m->SetTop(25);
  m->SetBottom(25);
  m->SetHeader(15);
  m->SetFooter(15);
  m->SetLeftHFTextIndent(2);
  m->SetRightHFTextIndent(2);
  m->SetHFInternalMargin(0.5);
  m->SetMirrorMargins(false);
  fPrint->Header()->Add("$TITLE$", nullptr, taLeftJustify, 1);
  fPrint->Footer()->Add(PrintU("Страница $PAGENUM$ из $PAGECOUNT$"), nullptr, taRightJustify, 1);

  SetActiveControl(EditHeader);
  OnClose = [this](TObject*, TCloseAction&) { FormClose(); };
  // Has to come after all the controls exist, since it writes into them.
  FormCreate();
}

void TPrintDlg::FormCreate() {
  std::unique_ptr<TMemIniFile> ini = ReadSettingsFile(PrintIniFile());
  // On a fresh file these defaults, not the engine's margins from the constructor, are what
  // prints, because the click passes on the fields' values.
  SpinLeft->SetIntValue(ini->ReadInteger(kPrint, "Left", 5));
  SpinRight->SetIntValue(ini->ReadInteger(kPrint, "Right", 5));
  SpinTop->SetIntValue(ini->ReadInteger(kPrint, "Top", 15));
  SpinBottom->SetIntValue(ini->ReadInteger(kPrint, "Bottom", 15));
  SpinCount->SetIntValue(ini->ReadInteger(kPrint, "Count", 1));
  CHighlight->SetChecked(ini->ReadBool(kPrint, "cHighlight", true));
  CColors->SetChecked(ini->ReadBool(kPrint, "cColors", true));
  CSelected->SetChecked(ini->ReadBool(kPrint, "cSelected", true));
  CLineNumbers->SetChecked(ini->ReadBool(kPrint, "cLineNumbers", true));
}

// The title in EditHeader is not stored. An exception is caught and shown here, so a failed write
// does not stop the dialog from closing.
void TPrintDlg::FormClose() {
  try {
    // Read and written whole: one safe write for the section.
    TMemIniFile ini(PrintIniFile());
    ini.WriteInteger(kPrint, "Left", SpinLeft->IntValue());
    ini.WriteInteger(kPrint, "Right", SpinRight->IntValue());
    ini.WriteInteger(kPrint, "Top", SpinTop->IntValue());
    ini.WriteInteger(kPrint, "Bottom", SpinBottom->IntValue());
    ini.WriteInteger(kPrint, "Count", SpinCount->IntValue());
    ini.WriteBool(kPrint, "cHighlight", CHighlight->Checked());
    ini.WriteBool(kPrint, "cColors", CColors->Checked());
    ini.WriteBool(kPrint, "cSelected", CSelected->Checked());
    ini.WriteBool(kPrint, "cLineNumbers", CLineNumbers->Checked());
    // The writes above change only the copy in memory; this call puts them on disk.
    ini.UpdateFile();
  } catch (const Exception& e) {
    PrintReport(e.Message());
  }
}

void TPrintDlg::BtnPrintClick() {
  if (!editor_) return;
  // Comes before the choices below, so that those have the last word in the engine, and before
  // SelAvail is asked about the selection.
  TakeFromEditor(fPrint, editor_);
  fPrint->SetHighlight(CHighlight->Checked());
  fPrint->SetColors(CColors->Checked());
  fPrint->SetLineNumbers(CLineNumbers->Checked());
  fPrint->SetTitle(EditHeader->Text());
  fPrint->SetCopies(SpinCount->IntValue());
  // The engine prints nothing for "only the selection" without one: the
  // whole document prints then.
  fPrint->SetSelectedOnly(CSelected->Checked() && fPrint->SelAvail());
  TCodeEditPrintMargins* m = fPrint->Margins();
  m->SetLeft(static_cast<double>(SpinLeft->IntValue()));
  m->SetRight(static_cast<double>(SpinRight->IntValue()));
  m->SetTop(static_cast<double>(SpinTop->IntValue()));
  m->SetBottom(static_cast<double>(SpinBottom->IntValue()));

  // No printer to print on and no file chosen in the printer set-up: the
  // user names a PDF file for this job.
  TPrinter* printer = Printer();
  printer->Refresh();
  // Remembers that the output file was named here, so that only such a name is cleared afterwards
  // and one chosen in the printer set-up stays.
  bool askedFile = false;
  if (!printer->HasOutput()) {
    TSaveDialog save(nullptr);
    save.SetTitle(PrintU("Печать в файл PDF"));
    save.SetFilter(PrintU("Файлы PDF (*.pdf)|*.pdf|Все файлы (*.*)|*.*"));
    save.SetDefaultExt("pdf");
    save.SetFileName(PdfFileName);
    save.SetOptions({TOpenOption::ofOverwritePrompt, TOpenOption::ofPathMustExist, TOpenOption::ofEnableSizing});
    // Nothing has been set on the printer yet, so a cancel needs no undoing; the next click fills
    // the engine again.
    if (!save.Execute()) return;
    printer->SetOutputFileName(save.FileName());
    askedFile = true;
  }
  // Runs on the failure return as well as on success. Without it the name would stay on the shared
  // printer, and a later job could go to this file without asking.
  ScopeGuard forget([&] {
    if (askedFile) printer->SetOutputFileName("");
  });
  try {
    fPrint->Print();
  } catch (const Exception& e) {
    PrintReport(PrintU("Не удалось напечатать документ.\n") + e.Message());
    // Leaves the modal result unset, so the dialog stays open with its values for another try.
    return;
  }
  SetModalResult(mrOk);
}
