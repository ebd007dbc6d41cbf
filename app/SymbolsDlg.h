#pragma once
// The snippet entry dialog "Редактирование Элемента": a name and a text,
// for a new snippet or group or for one being edited. A group has no text:
// its text edit is disabled and coloured like a button face. OK refuses a
// name that cannot be stored (empty, or holding "=" which would end the
// name when the library is read back) and a snippet without text (which
// would read back as a group), saying why and keeping the dialog open.

#include "platform/gui/Forms.h"

class TButton;
class TEdit;
class TLabel;

class TSymbolsDlg : public TForm {
public:
  enum class TMode { Add, Edit };
  TSymbolsDlg(TComponent* AOwner, TMode Mode, bool Group);

  TLabel* Label1;
  TLabel* Label2;
  TEdit* EditName;
  TEdit* EditText;
  TButton* OkButton;
  TButton* CancelButton;
  TMode Mode() const { return mode_; }
  bool Group() const { return group_; }

  void OkClick();

private:
  TMode mode_;
  bool group_;
};
