#pragma once
// The help-path dialog "Справка": the path of the PHP manual (mode 0) or
// of the HTML reference (mode 1), chosen by hand or with the open dialog
// and saved in the settings at once.

#include "platform/gui/Forms.h"

class TButton;
class TEdit;
class TImage;
class TLabel;
class TOpenDialog;
class TSpeedButton;

// Opens a help file or a link with the desktop's handler for it ("open",
// shown normally); one that could not be opened is reported with its name.
// Answers whether it was opened.
bool OpenHelpTarget(const AnsiString& Target);

class TFHelpDlg : public TForm {
public:
  // Centred on the main form; Mode 0 edits the PHP manual's path, 1 the
  // HTML reference's. The edit starts with the path the settings hold.
  TFHelpDlg(TComponent* AOwner, int Mode);

  TLabel* Label1;  // "Путь:"
  TEdit* Edit;
  TSpeedButton* BtnOpen;
  TImage* Image1;
  TLabel* Label2;  // what the path is for
  TButton* BtnOk;
  TButton* BtnCancel;
  TOpenDialog* OpenDialog1;
  int Mode = 0;

  // The open dialog; a file chosen goes into the edit.
  void BtnOpenClick();
  // The edit's text into the settings' path of the mode, the settings
  // written, and the dialog closed. A settings file that cannot be written
  // is reported and the dialog stays.
  void BtnOkClick();
};
