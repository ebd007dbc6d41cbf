// The snippet entry dialog.

#include "app/SymbolsDlg.h"

#include "app/SnippetLibrary.h"
#include "platform/core/Cp1251.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/StdCtrls.h"

// Builds a fixed-size modal form in code and lets it close with mrOk only after its input passes
// the checks. The constructor makes the controls and wires OK to OkClick, while Cancel carries its
// own modal result and skips the checks. Nothing is stored here: after mrOk the accepted values
// are still in the two edits.
TSymbolsDlg::TSymbolsDlg(TComponent* AOwner, TMode Mode, bool Group) : TForm(AOwner), mode_(Mode), group_(Group) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(Utf8ToAnsi("Редактирование Элемента"));
  SetPosition(TPosition::poMainFormCenter);
  SetClientWidth(345);
  SetClientHeight(110);

  Label1 = new TLabel(this);
  Label1->SetParent(this);
  Label1->SetCaption(Utf8ToAnsi("Имя:"));
  Label1->SetBounds(12, 16, 50, 13);
  EditName = new TEdit(this);
  EditName->SetParent(this);
  EditName->SetBounds(64, 12, 269, 21);

  Label2 = new TLabel(this);
  Label2->SetParent(this);
  Label2->SetCaption(Utf8ToAnsi("Текст:"));
  Label2->SetBounds(12, 46, 50, 13);
  EditText = new TEdit(this);
  EditText->SetParent(this);
  EditText->SetBounds(64, 42, 269, 21);
  if (group_) {
    EditText->SetEnabled(false);
    EditText->SetColor(clBtnFace);
  }

  OkButton = new TButton(this);
  OkButton->SetParent(this);
  OkButton->SetCaption("OK");
  OkButton->SetDefault(true);
  OkButton->SetBounds(176, 76, 75, 25);
  // OK gets no modal result of its own, since that would close the form before OkClick could
  // refuse the input.
  OkButton->OnClick = [this](TObject*) { OkClick(); };

  CancelButton = new TButton(this);
  CancelButton->SetParent(this);
  CancelButton->SetCaption(Utf8ToAnsi("Отмена"));
  CancelButton->SetCancel(true);
  CancelButton->SetModalResult(mrCancel);
  CancelButton->SetBounds(258, 76, 75, 25);

  OnShow = [this](TObject*) { SetActiveControl(EditName); };
}

void TSymbolsDlg::OkClick() {
  if (!TSnippetLibrary::ValidName(EditName->Text())) {
    MessageDlg(Utf8ToAnsi("Имя не может быть пустым и не может содержать знак \"=\"."), mtWarning, {mbOK}, 0);
    EditName->SetFocus();
    return;
  }
  // Tested after the name, so two faulty fields give one message at a time. A group passes with
  // its disabled edit empty.
  if (!group_ && EditText->Text().empty()) {
    MessageDlg(Utf8ToAnsi("Введите текст элемента."), mtWarning, {mbOK}, 0);
    EditText->SetFocus();
    return;
  }
  SetModalResult(mrOk);
}
