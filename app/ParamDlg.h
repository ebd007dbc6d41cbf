#pragma once
// "Редактирование Элемента": one auto-correct pair, the word and its
// correction, edited for a row of the settings dialog's correction list.

#include "platform/gui/Forms.h"

class TButton;
class TEdit;
class TLabel;
class TListItem;

class TParamDlg : public TForm {
public:
  // Row: the correction row OK writes into (its caption and first
  // sub-item); the edits start with its values.
  TParamDlg(TComponent* AOwner, TListItem* Row);

  TLabel* Label1;  // "Оригинал:"
  TLabel* Label2;  // "Исправление:"
  TEdit* Edit1;
  TEdit* Edit2;
  TButton* Button1;  // "OK"
  TButton* Button2;  // "Отмена"

  // Writes the edits into the row and closes with the OK result; a text
  // holding the separator "=" is refused (the pair could not be read back
  // as it was typed).
  void Button1Click();

private:
  TListItem* row_;
};
