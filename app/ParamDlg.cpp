// The dialog of one auto-correct pair.

#include "app/ParamDlg.h"

#include "app/FormParts.h"

#include "platform/core/Cp1251.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/StdCtrls.h"

// Lays out a small modal form in code, copies a list row's two texts into the edits, and copies
// them back only after OK has checked them. The row is borrowed, so it must stay alive while the
// dialog is open.
TParamDlg::TParamDlg(TComponent* AOwner, TListItem* Row) : TForm(AOwner), row_(Row) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(Utf8ToAnsi("Редактирование Элемента"));
  SetPosition(TPosition::poMainFormCenter);
  SetClientWidth(296);
  SetClientHeight(132);
  Label1 = PutControl<TLabel>(this, this, 8, 8, 120, 13);
  Label1->SetCaption(Utf8ToAnsi("Оригинал:"));
  Edit1 = PutControl<TEdit>(this, this, 8, 24, 280, 21);
  Label2 = PutControl<TLabel>(this, this, 8, 52, 120, 13);
  Label2->SetCaption(Utf8ToAnsi("Исправление:"));
  Edit2 = PutControl<TEdit>(this, this, 8, 68, 280, 21);
  Label1->SetFocusControl(Edit1);
  Label2->SetFocusControl(Edit2);
  Button1 = PutControl<TButton>(this, this, 132, 100, 75, 25);
  Button1->SetCaption("OK");
  Button1->SetDefault(true);
  Button1->OnClick = [this](TObject*) { Button1Click(); };
  Button2 = PutControl<TButton>(this, this, 213, 100, 75, 25);
  Button2->SetCaption(Utf8ToAnsi("Отмена"));
  Button2->SetCancel(true);
  Button2->SetModalResult(mrCancel);
  // With a null row both edits start empty, and OK still checks them and closes but writes
  // nothing.
  if (row_) {
    Edit1->SetText(row_->Caption());
    Edit2->SetText(row_->SubItems()->Count() > 0 ? row_->SubItems()->Strings(0) : AnsiString());
  }
}

void TParamDlg::Button1Click() {
  // Both texts are checked before either is written, so typing "a=b" leaves the row unchanged and
  // the dialog open. Empty texts pass.
  if (Edit1->Text().find('=') != AnsiString::npos || Edit2->Text().find('=') != AnsiString::npos) {
    Application->MessageBox(Utf8ToAnsi("Знак \"=\" разделяет оригинал и исправление и не может входить в них."),
                            "Vellumar 2007", MB_OK | MB_ICONWARNING);
    return;
  }
  if (row_) {
    row_->SetCaption(Edit1->Text());
    // A row without sub-items has no index 0 to replace, so its correction is appended instead.
    if (row_->SubItems()->Count() > 0)
      row_->SubItems()->SetStrings(0, Edit2->Text());
    else
      row_->SubItems()->Add(Edit2->Text());
  }
  SetModalResult(mrOk);
}
