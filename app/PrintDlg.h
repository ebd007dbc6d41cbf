#pragma once
// The print dialog "Печать": the title, the number of copies, four choices
// and the four margins of a print of the current document. Its values live
// in the section "Print" of the settings file: read when the dialog is
// made, written whenever it closes (a cancel too).

#include "platform/gui/Forms.h"

class TButton;
class TCheckBox;
class TCodeEditPrint;
class TCustomCodeEdit;
class TGroupBox;
class TLabel;
class TUiEdit;
class TUiSpinEdit;

class TPrintDlg : public TForm {
public:
  // Centred on the main form; prints Editor (the current editor).
  TPrintDlg(TComponent* AOwner, TCustomCodeEdit* Editor);

  TLabel* Label1;
  TUiEdit* EditHeader;
  TLabel* Label2;
  TUiSpinEdit* SpinCount;
  TCheckBox* CHighlight;
  TCheckBox* CColors;
  TCheckBox* CLineNumbers;
  TCheckBox* CSelected;
  TGroupBox* GroupBox1;  // "Отступы"
  TUiSpinEdit* SpinLeft;
  TUiSpinEdit* SpinRight;
  TUiSpinEdit* SpinTop;
  TUiSpinEdit* SpinBottom;
  TButton* BtnCancel;
  TButton* BtnPrint;
  TCodeEditPrint* fPrint;
  // The file offered when the user names a PDF file for the job.
  AnsiString PdfFileName;

  // The section "Print" into the controls (a fresh file: margins 5, 5, 15
  // and 15, one copy, every choice checked).
  void FormCreate();
  // The controls into the section "Print"; a file that cannot be written is
  // reported and the old one stays.
  void FormClose();
  // Prints the editor with the dialog's choices and closes. With "only the
  // selection" and no selection the whole document prints. With no system
  // printer and no file chosen in the printer set-up, the job goes to a
  // PDF file the user names first (a cancel there keeps the dialog open).
  void BtnPrintClick();

private:
  TCustomCodeEdit* editor_;
};
