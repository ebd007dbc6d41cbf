// The main window's templates: the submenu of new documents from
// templates, loading a template into an editor, and saving a document as a
// new template.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "app/AppUtils.h"
#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/DocPage.h"
#include "app/NoteForm.h"
#include "app/TemplatesDlg.h"
#include "controls/FlatMenus.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/Classes.h"
#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/shell/ShellAPI.h"
#include "shell/UiShellUtils.h"

AnsiString TemplatePath;
TTemplatesDlg* TemplatesDlg = nullptr;

namespace {

// The main window's list of the templates' file icons (on the button
// face), made on first use.
TImageList* FileImageList(TNoteForm* Form) {
  if (auto* list = dynamic_cast<TImageList*>(Form->FindComponent("FileImageList"))) return list;
  auto* list = new TImageList(Form);
  list->SetName("FileImageList");
  list->SetSize(16, 16);
  list->SetBkColor(clBtnFace);
  return list;
}

// The small icon of a file's type added to the list: its index, or -1 when
// the file has none.
int AddFileIcon(TNoteForm* Form, const AnsiString& Path) {
  AnsiString path = Path;
  std::replace(path.begin(), path.end(), '\\', '/');
  LPITEMIDLIST idList = nullptr;
  if (PathToIdList(path, idList) != S_OK) return -1;
  const int icon = GetIconIndex(idList, SHGFI_SMALLICON);
  ShellMemFree(idList);
  HIMAGELIST system = SystemImageList(TUiIconSize::isSmall);
  int w = 0, h = 0;
  if (!ImageList_GetIconSize(system, &w, &h) || w <= 0 || h <= 0) return -1;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
  if (!ImageList_GetArgb(system, icon, pixels.data())) return -1;
  return ImageList_AddArgb(FileImageList(Form)->Handle(), w, h, pixels.data());
}

// The item of a template: its caption and the click that makes a new
// document of it by the item's place in the submenu; its file's icon comes
// with TemplateIcons.
TMenuItem* TemplateItem(TNoteForm* Form, const AnsiString& Caption) {
  auto* item = new TMenuItem(Form);
  item->SetCaption(Caption);
  item->OnClick = [Form, item](TObject*) { Form->NewPage(item->MenuIndex()); };
  return item;
}

}  // namespace

AnsiString TemplatesFolder() { return ProgramDataDir() + "Templates/"; }

std::vector<AnsiString> TemplateFileNames() {
  // The program's templates and those the user made where the program's
  // folder cannot be written, by name; the user's copy of a name wins. "*"
  // takes every name, as "*.*" does on Windows; hidden files are left out.
  std::vector<AnsiString> names = ListVisibleFiles(TemplatesFolder(), "*");
  for (const AnsiString& n : ListVisibleFiles(UserDataDir() + "Templates/", "*"))
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  std::sort(names.begin(), names.end(), [](const AnsiString& a, const AnsiString& b) {
    return AnsiCompareText(a, b) < 0;
  });
  return names;
}

AnsiString TemplateCaption(const AnsiString& FileName) { return FileName.substr(0, FileName.find('.')); }

void TNoteForm::BuildTemplatesMenu() {
  TemplateFiles = std::make_unique<TStringList>();
  TemplatesMenu->SetSubMenuImages(FileImageList(this));
  // The files' icons are looked up when the submenu first opens.
  TemplatesMenu->OnClick = [this](TObject*) { TemplateIcons(); };
  // The bar is measured and repainted once for all the items, not per item.
  TemplatesMenu->BeginUpdate();
  ScopeGuard endUpdate([this] { TemplatesMenu->EndUpdate(); });
  for (const AnsiString& name : TemplateFileNames()) {
    TemplateFiles->Insert(0, DataFileToRead("Templates\\" + name));
    TemplatesMenu->Insert(0, TemplateItem(this, TemplateCaption(name)));
  }
  InstallFlatMenu(MainMenu1, TemplatesMenu);
}

void TNoteForm::TemplateIcons() {
  if (templateIcons_ || !TemplateFiles) return;
  templateIcons_ = true;
  for (int i = 0; i < TemplateFiles->Count() && i < TemplatesMenu->Count(); ++i)
    TemplatesMenu->Items(i)->SetImageIndex(AddFileIcon(this, TemplateFiles->Strings(i)));
}

int TNoteForm::AddTemplate(const AnsiString& Path) {
  TemplateFiles->Add(Path);
  TMenuItem* item = TemplateItem(this, FileNameNoExt(Path));
  if (templateIcons_) item->SetImageIndex(AddFileIcon(this, Path));
  TemplatesMenu->Insert(TemplatesMenu->Count() - 2, item);
  InstallFlatMenu(MainMenu1, TemplatesMenu);
  return TemplateFiles->Count() - 1;
}

void TNoteForm::RemoveTemplate(int Index) {
  if (Index < 0 || Index >= TemplateFiles->Count()) return;
  TemplateFiles->Delete(Index);
  delete TemplatesMenu->Items(Index);
}

void TNoteForm::InsertTemplate(TCustomCodeEdit* Editor, int Index, bool NewDocument, AnsiString& Name) {
  if (!TemplateFiles || Index < 0 || Index >= TemplateFiles->Count()) return;
  TemplatePath = TemplateFiles->Strings(Index);
  Name = ExtractFileName(TemplatePath);
  const int syntax = SyntaxOfFile(Name);
  if (Data) Data->SetSyntax(Editor, syntax);
  if (!TemplatesDlg && CurrentPage && CurrentPage->CodeEdit == Editor) CurrentPage->Syntax = static_cast<Byte>(syntax);
  AnsiString text;
  try {
    text = UnifyLineBreaks(ReadFileBytes(TemplatePath, kDataReadLimit), "\r\n");
  } catch (const Exception& e) {
    // A template gone or unreadable leaves an empty editor and says why.
    Editor->ClearAll();
    if (FileExists(TemplatePath)) Report(e.Message());
    return;
  }
  if (!NewDocument) {
    // The file's lines as they are: one that ends with a line break shows a
    // last, empty line, as a file loaded into an editor does, so that
    // saving the editor's text keeps the break.
    if (!text.empty() && text.back() == '\n') text += "\r\n";
    Editor->SetText(text);
    return;
  }
  const auto bar = text.find('|');
  if (bar != AnsiString::npos) text.erase(bar, 1);
  Editor->SetText(text);
  Editor->SetSelStart(bar == AnsiString::npos ? 0 : static_cast<int>(bar));
}

void TNoteForm::NewPage(int Index) {
  N7Click(this);
  AnsiString name;
  InsertTemplate(CurrentEditor, Index, true, name);
}

void TNoteForm::InsertDefaultTemplate() {
  if (!Options || Options->Default.empty() || !HasDocuments()) return;
  for (int i = 0; i < TemplateFiles->Count(); ++i) {
    if (ExtractFileName(TemplateFiles->Strings(i)) != Options->Default) continue;
    if (!FileExists(TemplateFiles->Strings(i))) return;
    AnsiString name;
    InsertTemplate(CurrentEditor, i, true, name);
    return;
  }
}

void TNoteForm::N95Click() {
  std::unique_ptr<TTemplatesDlg> dlg(new TTemplatesDlg(this));
  TemplatesDlg = dlg.get();
  dlg->ShowModal();
  TemplatesDlg = nullptr;
}

void TNoteForm::ItemSaveAsTmpClick() {
  if (!HasDocuments()) return;
  const int before = TemplateFiles->Count();
  std::unique_ptr<TNewTempDlg> dlg(new TNewTempDlg(this));
  dlg->ShowModal();
  if (TemplateFiles->Count() <= before) return;
  const AnsiString path = TemplateFiles->Strings(TemplateFiles->Count() - 1);
  try {
    WriteFileAtomic(path, CurrentEditor->Text());
  } catch (const Exception& e) {
    Report(e.Message());
  }
}
