#pragma once
// The templates dialog "Редактор шаблонов" (lists, edits, adds and deletes
// templates and marks the default one) and the new-template dialog
// "Новый шаблон".

#include <vector>

#include "platform/gui/Forms.h"

class TButton;
class TCheckBox;
class TCodeEdit;
class TEdit;
class TLabel;
class TNoteForm;
class TSpeedButton;
class TToolPanel;
class TTreeNode;
class TTreeView;

// The folder of the program's templates, with a trailing delimiter.
AnsiString TemplatesFolder();
// The names of the template files, in listing order.
std::vector<AnsiString> TemplateFileNames();
// A template item's caption: its file name up to the first ".".
AnsiString TemplateCaption(const AnsiString& FileName);
// Why a typed template name cannot be used; empty when it can.
AnsiString TemplateNameFault(const AnsiString& Name);

class TTemplatesDlg : public TForm {
public:
  explicit TTemplatesDlg(TNoteForm* AOwner);

  TSpeedButton* BtnAdd;
  TSpeedButton* BtnDel;
  TSpeedButton* BtnApply;
  TToolPanel* ToolPanel2;
  TTreeView* TreeView1;
  TLabel* Label1;  // "Файл:"
  TLabel* Label2;  // "Содержание:"
  TEdit* Edit1;
  TCodeEdit* SETest;
  TCheckBox* cbxDefault;
  TButton* BtnOk;
  TButton* BtnCancel;

  // True while the shown template has changes not saved (SETest's tag).
  bool Dirty() const;
  void TreeView1Changing(bool& AllowChange);
  void TreeView1Change(TTreeNode* Node);
  void OkClick();
  void BtnApplyClick();
  void BtnDelClick();
  void BtnAddClick();
  // Writes the shown template and the default mark; answers whether the
  // file was written.
  bool SaveTemplate();
  void ApplyDefault();

private:
  TNoteForm* main_;
  bool loading_ = false;
};

class TNewTempDlg : public TForm {
public:
  explicit TNewTempDlg(TNoteForm* AOwner);

  TLabel* Label1;  // "Имя:"
  TEdit* EditName;
  TButton* BtnOk;
  TButton* BtnCancel;

  void OkClick();

private:
  TNoteForm* main_;
};

extern AnsiString TemplatePath;
extern TTemplatesDlg* TemplatesDlg;
