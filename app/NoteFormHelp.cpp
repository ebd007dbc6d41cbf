// The menu "Помощь" and printing: the program's help, the PHP manual and
// the HTML reference through the desktop (their paths asked for the first
// time), the project's links, the print dialog, the printer set-up and the
// About box.

#include <memory>

#include "app/AboutDlg.h"
#include "app/DataRoot.h"
#include "app/HelpDlg.h"
#include "app/NoteForm.h"
#include "app/PrintDlg.h"
#include "controls/UiEdit.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Dialogs.h"

void TNoteForm::N35Click() {
  // The compiled help when there is one; the HTML help the program ships
  // otherwise (a compiled help has no usual viewer here).
  const AnsiString chm = DataFileToRead("Help\\Help.chm");
  OpenHelpTarget(FileExists(chm) ? chm : DataFileToRead("Help\\Help.html"));
}

void TNoteForm::OpenUserHelp(int Mode) {
  if (!Options) return;
  const AnsiString& path = Mode == 0 ? Options->PhpHelp : Options->HtmHelp;
  if (FileExists(path)) {
    OpenHelpTarget(path);
    return;
  }
  std::unique_ptr<TFHelpDlg> dlg(new TFHelpDlg(this, Mode));
  dlg->ShowModal();
}

void TNoteForm::PHP1Click() { OpenUserHelp(0); }

void TNoteForm::HTML1Click() { OpenUserHelp(1); }

void TNoteForm::N88Click() { OpenHelpTarget(kFeedbackAddress); }

void TNoteForm::N90Click() { OpenHelpTarget(kHomePage); }

void TNoteForm::N79Click() {
  if (!HasDocuments()) return;
  std::unique_ptr<TPrintDlg> dlg(new TPrintDlg(this, CurrentEditor));
  // The document's name is the title to begin with.
  if (CurrentPage) {
    dlg->EditHeader->SetText(ExtractFileName(CurrentPage->FileName));
    if (!CurrentPage->Untitled()) dlg->PdfFileName = ChangeFileExt(CurrentPage->FileName, ".pdf");
  }
  dlg->ShowModal();
}

void TNoteForm::N80Click() {
  std::unique_ptr<TPrinterSetupDialog> dlg(new TPrinterSetupDialog(this));
  dlg->Execute();
}

void TNoteForm::N17Click() {
  std::unique_ptr<TAboutDlg> dlg(new TAboutDlg(this));
  dlg->ShowModal();
}
