// The help-path dialog.

#include "app/HelpDlg.h"

#include "app/Options.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/StdCtrls.h"
#include "platform/shell/ShellAPI.h"

namespace {

// Literals here are UTF-8, while captions and messages take AnsiString, so non-ASCII text has to
// pass through this conversion.
AnsiString HelpU(const char* Utf8) { return Utf8ToAnsi(Utf8); }

// Parent doubles as the owner, so a control made here is owned by the window it is shown on.
template <typename T>
T* HelpPut(TWinControl* Parent, int X, int Y, int W, int H) {
  T* c = new T(Parent);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// Our own picture: a book with a question mark on its cover.
void DrawHelpPicture(TBitmap* Bmp) {
  Bmp->SetSize(32, 32);
  TCanvas* c = Bmp->Canvas();
  c->Brush()->SetColor(clBtnFace);
  c->FillRect(TRect{0, 0, 32, 32});
  c->Pen()->SetColor(RGB(0x20, 0x30, 0x70));
  c->Brush()->SetColor(RGB(0x30, 0x60, 0xC0));
  c->Rectangle(6, 2, 27, 29);
  c->Brush()->SetColor(clWhite);
  // Drawn after the cover so that the white page edge overlaps it: the cover fills rows 2 to 28,
  // this strip rows 26 to 30.
  c->Rectangle(8, 26, 27, 31);
  // A clear brush keeps the text output from painting a white box behind the question mark.
  c->Brush()->SetStyle(TBrushStyle::bsClear);
  c->Font()->SetName("Arial");
  c->Font()->SetHeight(-18);
  c->Font()->SetStyle({TFontStyle::fsBold});
  c->Font()->SetColor(clWhite);
  c->TextOut(12, 3, "?");
}

}  // namespace

// Failure is reported to the user here, so a caller needs the result only to decide what to do
// next. ShellExecute signals success with a value above 32; 32 and below are error codes.
bool OpenHelpTarget(const AnsiString& Target) {
  HWND owner = Application->MainForm() ? Application->MainForm()->Handle() : nullptr;
  if (ShellExecute(owner, "open", Target.c_str(), nullptr, nullptr, SW_SHOWNORMAL) > 32) return true;
  Application->MessageBox(HelpU("Не удалось открыть \"") + Target + "\".", "Vellumar 2007", MB_OK | MB_ICONERROR);
  return false;
}

// Mode selects the setting being edited, both here and in BtnOkClick: 0 is PhpHelp, any other
// value HtmHelp.
TFHelpDlg::TFHelpDlg(TComponent* AOwner, int AMode) : TForm(AOwner), Mode(AMode) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(HelpU("Справка"));
  SetPosition(TPosition::poMainFormCenter);
  SetClientWidth(360);
  SetClientHeight(128);

  Image1 = HelpPut<TImage>(this, 8, 8, 32, 32);
  DrawHelpPicture(Image1->Picture()->Bitmap());
  Label2 = HelpPut<TLabel>(this, 48, 10, 304, 30);
  Label2->SetCaption(HelpU("Укажите путь к справке, которая должна \rотображатся при выборе данного пункта меню "));

  Label1 = HelpPut<TLabel>(this, 8, 60, 36, 13);
  Label1->SetCaption(HelpU("Путь:"));
  Edit = HelpPut<TEdit>(this, 48, 56, 276, 21);
  Label1->SetFocusControl(Edit);
  if (Options) Edit->SetText(Mode == 0 ? Options->PhpHelp : Options->HtmHelp);
  BtnOpen = HelpPut<TSpeedButton>(this, 328, 56, 23, 21);
  BtnOpen->SetCaption("...");
  BtnOpen->OnClick = [this](TObject*) { BtnOpenClick(); };

  BtnOk = HelpPut<TButton>(this, 196, 94, 75, 25);
  BtnOk->SetCaption("OK");
  BtnOk->SetDefault(true);
  // OK gets no modal result of its own, because BtnOkClick must be able to keep the dialog open
  // when saving fails.
  BtnOk->OnClick = [this](TObject*) { BtnOkClick(); };
  BtnCancel = HelpPut<TButton>(this, 277, 94, 75, 25);
  BtnCancel->SetCaption(HelpU("Отмена"));
  BtnCancel->SetCancel(true);
  BtnCancel->SetModalResult(mrCancel);

  OpenDialog1 = new TOpenDialog(this);
  OpenDialog1->SetFilter(HelpU("Файлы справок (*.chm;*.hlp)|*.chm;*.hlp|Все файлы (*.*)|*.*"));
  OpenDialog1->SetOptionsEx({TOpenOptionEx::ofExNoPlacesBar});
  SetActiveControl(Edit);
}

void TFHelpDlg::BtnOpenClick() {
  // The chooser starts from the path already typed, without surrounding spaces; cancelling it
  // leaves the field as it was.
  OpenDialog1->SetFileName(Trim(Edit->Text()));
  if (OpenDialog1->Execute()) Edit->SetText(OpenDialog1->FileName());
}

void TFHelpDlg::BtnOkClick() {
  if (Options) {
    // A reference, so the assignment below changes the live option, while before keeps a copy for
    // undoing it.
    AnsiString& path = Mode == 0 ? Options->PhpHelp : Options->HtmHelp;
    const AnsiString before = path;
    path = Edit->Text();
    try {
      Options->SaveOptions();
    } catch (const Exception& e) {
      // Puts the old path back, so the running program does not use a setting that failed to save.
      // Returning without a modal result leaves the typed text up for another try.
      path = before;
      Application->MessageBox(e.Message(), "Vellumar 2007", MB_OK | MB_ICONERROR);
      return;
    }
  }
  // Also reached when Options is null; the dialog then closes with mrOk and nothing is stored.
  SetModalResult(mrOk);
}
