// The templates dialog and the new-template dialog.

#include "app/TemplatesDlg.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "app/Options.h"
#include "controls/ToolPanel.h"
#include "editor/CodeEditGutter.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdCtrls.h"

namespace {

// Shows the templates of the main window's submenu in a tree, edits the selected one and writes it
// back, and creates new empty template files through a second dialog. Selecting a node first runs
// TreeView1Changing, which offers to save the old template, then TreeView1Change, which loads the
// new one. SETest's tag is 1 while there are unsaved changes, and loading_ keeps text set by the
// program from raising it. A node's absolute index also serves as the index into the main window's
// template list and menu, so additions and removals must keep all three in step.
AnsiString TemplU(const char* Utf8) { return Utf8ToAnsi(Utf8); }

// Parent is passed both as the constructor's owner and as the window parent, so callers keep the
// pointer without deleting it.
template <typename T>
T* TemplPut(TWinControl* Parent, int X, int Y, int W, int H) {
  T* c = new T(Parent);
  c->SetParent(Parent);
  c->SetBounds(X, Y, W, H);
  return c;
}

// Callers compare the answer with IDYES, so any other result counts as a refusal.
int TemplAsk(const char* Utf8) {
  return Application->MessageBox(TemplU(Utf8), "Vellumar 2007", MB_YESNO | MB_ICONQUESTION);
}

// The folder new templates go into: the program's when it can be written,
// else the user's.
AnsiString NewTemplatesFolder() {
  return ProgramDirWritable() ? TemplatesFolder() : UserDataDir() + "Templates/";
}

}  // namespace

// The name is appended to a folder path, so it has to be one plain component: "a/b" would lead
// into another folder, ".." names a folder, and a zero byte would cut the path short at c_str(). A
// name such as "page.html" passes.
AnsiString TemplateNameFault(const AnsiString& Name) {
  if (Name.empty() || Name == "." || Name == ".." || Name.find_first_of("/\\") != AnsiString::npos ||
      Name.find('\0') != AnsiString::npos)
    return TemplU("Недопустимое имя шаблона: имя не может быть пустым, \".\" или \"..\" и не может содержать \"/\" или \"\\\".\t");
  return {};
}

// ---------------------------------------------------------------------------
// Templates dialog

TTemplatesDlg::TTemplatesDlg(TNoteForm* AOwner) : TForm(AOwner), main_(AOwner) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(TemplU("Редактор шаблонов"));
  SetPosition(TPosition::poMainFormCenter);
  SetShowHint(true);
  SetClientWidth(520);
  SetClientHeight(400);

  ToolPanel2 = TemplPut<TToolPanel>(this, 0, 0, 520, 24);
  ToolPanel2->SetCaption(TemplU("Редактор шаблонов"));
  BtnAdd = TemplPut<TSpeedButton>(this, 8, 30, 24, 22);
  BtnAdd->SetFlat(true);
  BtnAdd->SetCaption("+");
  BtnAdd->SetHint(TemplU("Новый шаблон"));
  BtnAdd->OnClick = [this](TObject*) { BtnAddClick(); };
  BtnDel = TemplPut<TSpeedButton>(this, 34, 30, 24, 22);
  BtnDel->SetFlat(true);
  BtnDel->SetCaption("-");
  BtnDel->SetHint(TemplU("Удалить шаблон"));
  BtnDel->OnClick = [this](TObject*) { BtnDelClick(); };
  BtnApply = TemplPut<TSpeedButton>(this, 60, 30, 24, 22);
  BtnApply->SetFlat(true);
  BtnApply->SetCaption("v");
  BtnApply->SetHint(TemplU("Сохранить изменения"));
  BtnApply->OnClick = [this](TObject*) { BtnApplyClick(); };

  TreeView1 = TemplPut<TTreeView>(this, 8, 56, 160, 300);
  TreeView1->SetReadOnly(true);
  TreeView1->SetRowSelect(true);
  TreeView1->SetShowLines(false);
  TreeView1->SetShowRoot(false);
  // Keeps the selected template marked in the tree while the focus is in the editor.
  TreeView1->SetHideSelection(false);
  Label1 = TemplPut<TLabel>(this, 176, 58, 80, 13);
  Label1->SetCaption(TemplU("Файл:"));
  Edit1 = TemplPut<TEdit>(this, 176, 74, 336, 21);
  Label2 = TemplPut<TLabel>(this, 176, 100, 80, 13);
  Label2->SetCaption(TemplU("Содержание:"));
  SETest = TemplPut<TCodeEdit>(this, 176, 116, 336, 216);
  SETest->Gutter()->SetVisible(false);
  SETest->SetOptions(TCodeEditorOptions{TCodeEditorOption::eoAutoIndent, TCodeEditorOption::eoDragDropEditing,
                                        TCodeEditorOption::eoGroupUndo, TCodeEditorOption::eoSmartTabDelete,
                                        TCodeEditorOption::eoSmartTabs, TCodeEditorOption::eoTabsToSpaces,
                                        TCodeEditorOption::eoTrimTrailingSpaces});
  // Loading a template changes the text too; without the loading_ test every selection would look
  // like an unsaved edit.
  SETest->OnChange = [this](TObject*) {
    if (!loading_) SETest->SetTag(1);
  };
  cbxDefault = TemplPut<TCheckBox>(this, 176, 338, 200, 17);
  cbxDefault->SetCaption(TemplU("Сделать по умолчанию"));
  // The default mark is written by SaveTemplate, so a click on the box has to count as a change or
  // OK would skip the save.
  cbxDefault->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { SETest->SetTag(1); };
  BtnOk = TemplPut<TButton>(this, 356, 366, 75, 25);
  BtnOk->SetCaption("OK");
  BtnOk->OnClick = [this](TObject*) { OkClick(); };
  BtnCancel = TemplPut<TButton>(this, 437, 366, 75, 25);
  BtnCancel->SetCaption(TemplU("Отмена"));
  BtnCancel->SetCancel(true);
  BtnCancel->SetModalResult(mrCancel);

  // One node per template item of the submenu (all but its last two), with
  // the item's icon.
  TMenuItem* menu = main_->TemplatesMenu;
  main_->TemplateIcons();
  TreeView1->SetImages(menu->SubMenuImages());
  // With 5 menu items this adds nodes 0, 1 and 2; with two items or fewer it adds none. Starting
  // at 0 and skipping nothing keeps node and menu indexes equal.
  for (int i = 0; i + 2 < menu->Count(); ++i) {
    AnsiString caption = menu->Items(i)->Caption();
    // Drops the first accelerator mark, which a tree would show as text: "&Page" becomes "Page".
    if (const auto amp = caption.find('&'); amp != AnsiString::npos) caption.erase(amp, 1);
    TTreeNode* node = TreeView1->Items()->Add(nullptr, caption);
    node->SetImageIndex(menu->Items(i)->ImageIndex());
    node->SetSelectedIndex(menu->Items(i)->ImageIndex());
  }
  // Attached after the tree is filled, so adding the nodes above cannot run the handlers.
  TreeView1->OnChanging = [this](TObject*, TTreeNode*, bool& Allow) { TreeView1Changing(Allow); };
  TreeView1->OnChange = [this](TObject*, TTreeNode* Node) { TreeView1Change(Node); };
  OnShow = [this](TObject*) {
    if (TreeView1->CanFocus()) TreeView1->SetFocus();
  };
}

bool TTemplatesDlg::Dirty() const { return SETest->Tag() == 1; }

void TTemplatesDlg::TreeView1Changing(bool&) {
  if (!Dirty()) return;
  // The old node is still selected at this point, so SaveTemplate writes the template being left.
  // Answering No drops its edits, as the tag is cleared below.
  if (TemplAsk("Шаблон был изменен сохранить изменения ?\t") == IDYES) SaveTemplate();
  SETest->SetTag(0);
}

void TTemplatesDlg::TreeView1Change(TTreeNode* Node) {
  SETest->SetTag(0);
  if (!Node) return;
  AnsiString name;
  loading_ = true;
  // Fills the editor with the template at the node's index and returns its file name through name.
  main_->InsertTemplate(SETest, Node->AbsoluteIndex(), false, name);
  loading_ = false;
  SETest->SetTag(0);
  Edit1->SetText(name);
  // The box is ticked when the file name equals the stored default exactly, and stays clear when
  // there are no Options.
  cbxDefault->SetChecked(Options && Edit1->Text() == Options->Default);
}

bool TTemplatesDlg::SaveTemplate() {
  // Without a selected node or a path there is nowhere to write, and false tells the callers that
  // nothing was saved.
  if (!TreeView1->Selected() || TemplatePath.empty()) return false;
  try {
    // A template of the program's folder is saved to the user's copy when
    // the program's folder cannot be written.
    const AnsiString path = ProgramDirWritable() ? TemplatePath : DataFileToWrite("Templates\\" + Edit1->Text());
    WriteFileAtomic(path, SETest->Text());
    // After a save to the user's copy, the list entry and TemplatePath move to that copy, so later
    // saves and a deletion act on it.
    if (path != TemplatePath) {
      main_->TemplateFiles->SetStrings(TreeView1->Selected()->AbsoluteIndex(), path);
      TemplatePath = path;
    }
  } catch (const Exception& e) {
    Application->MessageBox(e.Message(), "Vellumar 2007", MB_OK | MB_ICONERROR);
    return false;
  }
  // Reached only once the file is written. A failure to store the mark shows its own message and
  // does not change the result.
  ApplyDefault();
  return true;
}

void TTemplatesDlg::ApplyDefault() {
  if (!Options) return;
  const AnsiString value = cbxDefault->Checked() ? Edit1->Text() : AnsiString();
  // Set in memory before the settings file is written, so the running program has the new value
  // even if the write fails.
  Options->Default = value;
  try {
    TIniFile(Options->IniFileName()).WriteString("Options", "Default", value);
  } catch (const Exception& e) {
    Application->MessageBox(e.Message(), "Vellumar 2007", MB_OK | MB_ICONERROR);
  }
}

void TTemplatesDlg::OkClick() {
  // A failed save keeps the dialog open with the edits still in it; an unchanged template closes
  // without writing.
  if (Dirty() && !SaveTemplate()) return;
  SetModalResult(mrOk);
}

void TTemplatesDlg::BtnApplyClick() {
  // The tag stays 1 after a failed save, so the changes still count as unsaved.
  if (Dirty() && SaveTemplate()) SETest->SetTag(0);
}

void TTemplatesDlg::BtnDelClick() {
  TTreeNode* node = TreeView1->Selected();
  if (!node) return;
  if (TemplAsk("Вы уверенны что хотите удалить данный шаблон ?\t") != IDYES) return;
  const int index = node->AbsoluteIndex();
  const AnsiString path = main_->TemplateFiles->Strings(index);
  // A file already gone is no failure: its entry is still removed. A file that cannot be deleted
  // stops here, before the list, menu or tree change.
  if (FileExists(path) && !DeleteFile(path)) {
    Application->MessageBox(Format(TemplU("Не удалось удалить файл %s: %s"), {path, AnsiString(std::strerror(errno))}),
                            "Vellumar 2007", MB_OK | MB_ICONERROR);
    return;
  }
  // Goes before the node's deletion: if that moves the selection, TreeView1Change looks up an
  // index in the shortened list. After removing 1 of 0 to 2, the old 2 is found at 1.
  main_->RemoveTemplate(index);
  loading_ = true;
  // Cleared so that a selection change caused by the deletion does not offer to save the removed
  // template.
  SETest->SetTag(0);
  delete node;
  loading_ = false;
}

void TTemplatesDlg::BtnAddClick() {
  // The result of ShowModal is not needed, because the new-template dialog adds the menu item and
  // the tree node itself.
  std::unique_ptr<TNewTempDlg> dlg(new TNewTempDlg(main_));
  dlg->ShowModal();
}

// ---------------------------------------------------------------------------
// New-template dialog

TNewTempDlg::TNewTempDlg(TNoteForm* AOwner) : TForm(AOwner), main_(AOwner) {
  SetBorderStyle(TFormBorderStyle::bsDialog);
  SetCaption(TemplU("Новый шаблон"));
  SetPosition(TPosition::poOwnerFormCenter);
  SetClientWidth(280);
  SetClientHeight(84);
  SetKeyPreview(true);
  Label1 = TemplPut<TLabel>(this, 12, 16, 40, 13);
  Label1->SetCaption(TemplU("Имя:"));
  EditName = TemplPut<TEdit>(this, 52, 12, 216, 21);
  BtnOk = TemplPut<TButton>(this, 112, 48, 75, 25);
  BtnOk->SetCaption("OK");
  BtnOk->SetDefault(true);
  BtnOk->OnClick = [this](TObject*) { OkClick(); };
  BtnCancel = TemplPut<TButton>(this, 193, 48, 75, 25);
  BtnCancel->SetCaption(TemplU("Отмена"));
  BtnCancel->SetCancel(true);
  BtnCancel->SetModalResult(mrCancel);
  OnShow = [this](TObject*) { SetActiveControl(EditName); };
}

void TNewTempDlg::OkClick() {
  const AnsiString name = EditName->Text();
  if (const AnsiString fault = TemplateNameFault(name); !fault.empty()) {
    Application->MessageBox(fault, "Vellumar 2007", MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // A template of that name, listed or only on disk, in any case of its
  // letters, is never overwritten.
  bool exists = FileExists(TemplatesFolder() + name) || FileExists(UserDataDir() + "Templates/" + name);
  // Compares without regard to case, so "Page.html" is refused when "page.HTML" is listed, even
  // where the file system would hold both.
  for (int i = 0; i < main_->TemplateFiles->Count() && !exists; ++i)
    exists = AnsiSameText(ExtractFileName(main_->TemplateFiles->Strings(i)), name);
  for (const AnsiString& n : TemplateFileNames()) exists = exists || AnsiSameText(n, name);
  if (exists) {
    Application->MessageBox(TemplU("Внимание! шаблон с таким именем уже существует.\t"), "Stelvane",
                            MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const AnsiString folder = NewTemplatesFolder();
  const AnsiString path = folder + name;
  // Made only when new: a file that appeared meanwhile stays as it is.
  std::FILE* f = nullptr;
  // The user's folder may not exist yet. If it cannot be made, f stays null and the same message
  // reports it.
  if (ForceDirectories(folder)) f = std::fopen(ToNativePath(path).c_str(), "wx");
  if (!f) {
    Application->MessageBox(Format(TemplU("Не удалось создать файл %s: %s"), {path, AnsiString(std::strerror(errno))}),
                            "Vellumar 2007", MB_OK | MB_ICONERROR);
    return;
  }
  // Closed at once, which leaves an empty template to be filled in the templates dialog.
  std::fclose(f);
  const int index = main_->AddTemplate(path);
  // The tree is updated only when the templates dialog exists. The node is added last, so its
  // position has to match the index AddTemplate returned.
  if (TemplatesDlg) {
    TTreeNode* node = TemplatesDlg->TreeView1->Items()->Add(nullptr, name);
    node->SetImageIndex(main_->TemplatesMenu->Items(index)->ImageIndex());
    node->SetSelectedIndex(node->ImageIndex());
    // Selecting the node runs the tree's handlers: unsaved edits of the previous template are
    // asked about, then the new one is loaded.
    TemplatesDlg->TreeView1->SetSelected(node);
  }
  // Each failure above returns before this, leaving the dialog open for another name.
  SetModalResult(mrOk);
}
