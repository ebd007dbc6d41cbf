#pragma once
// The settings dialog "Настройки": eight pages chosen from a tree (editor,
// syntax colours, tabs, program and file associations, code templates,
// auto-correct, the interpreter, help). The settings object's values go into
// the controls when the dialog is made and back on OK; the highlighters'
// colours are edited in place (every open document shows them at once) and
// given back on Cancel; templates and corrections are written to their
// files as they are edited.

#include <vector>

#include "platform/gui/Forms.h"

class TButton;
class TCheckBox;
class TCheckListBox;
class TCodeCustomHighlighter;
class TCodeEdit;
class TColorBox;
class TComboBox;
class TDocTabSet;
class TEdit;
class TGroupBox;
class TLabel;
class TListBox;
class TListView;
class TNoteForm;
class TOpenDialog;
class TOptions;
class TPanel;
class TSpeedButton;
class TSpinEdit;
class TToolPanel;
class TTreeNode;
class TTreeView;
class TUiURLLabel;

// The four tab colours of the settings onto a tab bar (the hover colour
// also as its border).
void ApplyTabColors(TDocTabSet* Tab, const TOptions& Options);

// An extension as the association list keeps it: lower case with a leading
// "."; empty when Text is empty or holds anything but letters, digits, "_",
// "+" and "-" after that dot.
AnsiString AssociationItem(const AnsiString& Text);
// The key of an extension item (".php") below HKEY_CLASSES_ROOT.
AnsiString AssociationKey(const AnsiString& Item);

class TOptionsDlg : public TForm {
public:
  // Main: the window whose tab bar, auto-complete and auto-correct the
  // dialog edits.
  explicit TOptionsDlg(TNoteForm* Main);
  ~TOptionsDlg() override;

  // Brings page Index (0 to 7) to the front through its tree node.
  void ShowPage(int Index);
  // The page in front (its tree node's index).
  int PageIndex() const;

  // --- the tree and the pages
  TTreeView* TreeView1;
  TPanel* Pages[8];
  TToolPanel* Headers[8];
  TButton* Button1;  // "OK"
  TButton* Button2;  // "Отмена"

  // 0 "Редактор"
  TGroupBox* GroupEditor;
  TCheckBox* CbLine;
  TCheckBox* CbShowLine;
  TCheckBox* CbGradient;
  TCheckBox* cbBracket;
  TSpinEdit* SpinEdit1;
  TSpinEdit* SpinEdit2;
  TColorBox* ColorBox8;
  TColorBox* ColorBox5;
  TColorBox* ColorBox7;
  TColorBox* ColorBox6;
  TColorBox* ColorBox3;
  // 1 "Синтаксис"
  TComboBox* ComboBox1;
  TListBox* LBAttr;
  TColorBox* ColorBox1;
  TColorBox* ColorBox2;
  TGroupBox* GroupAttr;
  TCheckBox* CheckBox1;
  TCheckBox* CheckBox2;
  TCheckBox* CheckBox3;
  TCheckBox* CheckBox4;
  TCodeEdit* SETest;
  // 2 "Вкладки"
  TColorBox* ColorBox9;
  TColorBox* ColorBox11;
  TColorBox* ColorBox10;
  TColorBox* ColorBox12;
  TCheckBox* CheckBox6;
  TDocTabSet* Tab;
  // 3 "Настройки"
  TGroupBox* GroupAssoc;
  TEdit* Edit1;
  TSpeedButton* SButtonAdd;
  TSpeedButton* SButtonDel;
  TCheckListBox* CheckListBox1;
  TGroupBox* GroupStart;
  TCheckBox* CheckBox5;
  TCheckBox* CBAutoSave;
  TSpinEdit* SpinEdit3;
  TCheckBox* CheckBox7;
  // 4 "Заготовки"
  TTreeView* tvComplete;
  TSpeedButton* BtnAdd;
  TSpeedButton* BtnDel;
  TSpeedButton* BtnApply;
  TEdit* Edit2;
  TEdit* Edit4;
  TCodeEdit* seComplete;
  // 5 "Корректировка"
  TListView* lvCorrect;
  TSpeedButton* BtnAddCorrect;
  TSpeedButton* BtnDelCorrect;
  TSpeedButton* BtnEditCorrect;
  // 6 "Отладка"
  TEdit* ePhpPath;
  TButton* BtnPhpPath;
  TUiURLLabel* PhpLink;
  // 7 "Помощь"
  TEdit* EditPhp;
  TEdit* EditHtm;
  TButton* BtnPhpHelp;
  TButton* BtnHtmHelp;
  TUiURLLabel* PhpHelpLink;
  TUiURLLabel* HtmHelpLink;
  TOpenDialog* OpenDialog1;

  // --- the handlers
  void TreeView1Change(TTreeNode* Node);
  void Button1Click();
  // After OK or Cancel: the colours touched and not confirmed go back to
  // what they were when the dialog opened.
  void FormClose();
  void ComboBox1Change();
  void LBAttrClick();
  void StyleBoxClick(int Box);
  void ColorBox1Change();
  void ColorBox2Change();
  void TabColorChange();
  void CheckBox6Click();
  void SButtonAddClick();
  void SButtonDelClick();
  void CheckListBox1Click();
  void tvCompleteChange(TTreeNode* Node);
  void tvCompleteChanging(bool& AllowChange);
  void BtnAddClick();
  void BtnDelClick();
  void BtnApplyClick();
  void BtnAddCorrectClick();
  void BtnDelCorrectClick();
  void BtnEditCorrectClick();
  // Browse buttons: the file chosen goes into Edit.
  void Browse(TEdit* Edit, const AnsiString& Filter);

  // The change marks: colours touched, an association check changed, the
  // shown template edited.
  bool ColorsTouched() const;
  bool AssociationsTouched() const;
  bool TemplateTouched() const;
  // The highlighter of the colour page (null for "(none)").
  TCodeCustomHighlighter* ShownHighlighter() const { return shown_; }
  // The highlighter of an entry of the scheme box (null for 0 and others).
  static TCodeCustomHighlighter* SchemeHighlighter(int Entry);

  // The templates written with the shown template's fields put in at
  // Node's index (none: as they are); reports a failure.
  bool SaveTemplate(TTreeNode* Node);
  // The corrections written; reports a failure.
  bool SaveCorrections();

private:
  void BuildEditorPage();
  void BuildColorPage();
  void BuildTabPage();
  void BuildProgramPage();
  void BuildTemplatePage();
  void BuildCorrectPage();
  void BuildDebugPage();
  void BuildHelpPage();
  void LoadValues();
  void WriteAssociations();
  // Adds an extension to the association list, checked when it is
  // associated.
  void AddAssociationItem(const AnsiString& Item);
  void ShowAttribute(int Index);
  void SetTemplateMark() {
    if (!loading_) templateMark_ = true;
  }

  TNoteForm* main_;
  TCodeCustomHighlighter* shown_ = nullptr;
  TTreeNode* shownNode_ = nullptr;
  bool colorMark_ = false;
  bool assocMark_ = false;
  bool templateMark_ = false;
  bool loading_ = false;
  bool confirmed_ = false;
  // Every attribute of the ten highlighters as the dialog found them:
  // foreground, background and style bits.
  struct Snapshot {
    TColor Foreground;
    TColor Background;
    int Style;
  };
  std::vector<Snapshot> snapshot_;
};

// The dialog while it is shown.
extern TOptionsDlg* OptionsDlg;

// Makes the dialog (kept in OptionsDlg), brings page Page to the front
// (none: the first), shows it modally and frees it; answers its result.
int ShowOptionsDlg(TNoteForm* Main, int Page);
