#pragma once
// The folder-selection form: a shell tree with "Create Folder" and "Delete"
// tool buttons, OK and Cancel, and a status bar showing the selected
// folder's path shortened to fit.

#include <functional>

#include "controls/UiButton.h"
#include "controls/UiPanel.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/StdCtrls.h"
#include "shell/UiShellTree.h"

class TCanvas;

enum class TUiSelectFolderDialogOption {
  sfdoCreateDeleteButtons, sfdoContextMenus, sfdoReadOnly, sfdoIncludeNonFolders, sfdoOleDrag, sfdoOleDrop,
  sfdoCreateFolderIcon, sfdoDeleteFolderIcon, sfdoVirtualFolders, sfdoShowHidden
};
using TUiSelectFolderDialogOptions = Set<TUiSelectFolderDialogOption>;
// Context menus, both button images and hidden folders.
constexpr TUiSelectFolderDialogOptions::Mask SelectFolderDialogDefaultOptions = 0x2C2;

// A new selection in the form's tree: its absolute id list.
using TUiFolderBrowseSelChangeEvent = std::function<void(TObject* Sender, LPCITEMIDLIST NewSel)>;

// One step of shortening a path's folder part ("/" and ".../" marks).
AnsiString ShortenDirPart(const AnsiString& Dir);
// The path shortened until it fits MaxWidth pixels in the canvas's font:
// folders from the front give way to ".../"; then only the name is left.
AnsiString MinimizePath(const AnsiString& Path, TCanvas* Canvas, int MaxWidth);

class TUiSelectFolderForm : public TForm {
public:
  explicit TUiSelectFolderForm(TComponent* AOwner);
  ~TUiSelectFolderForm() override;

  TUiSelectFolderDialogOptions Options() const { return options_; }
  // The buttons' visibility and images and the tree's options.
  virtual void SetOptions(TUiSelectFolderDialogOptions Value);

  TImageList* ImageList1 = nullptr;
  TUiToolButton* BtnNewFolder = nullptr;
  TUiToolButton* BtnDeleteFolder = nullptr;
  TUiShellTree* ShellTree = nullptr;
  TPanel* ButtonPanel = nullptr;
  TButton* OkBtn = nullptr;
  TButton* CancelBtn = nullptr;
  TUiStatusBar* UiStatusBar1 = nullptr;

  TUiFolderBrowseSelChangeEvent OnSelChange;
  // After the tree is filled on show; when the form hides.
  TNotifyEvent OnFormShow;
  TNotifyEvent OnFormClose;

  void FormCreate(TObject* Sender);
  void FormResize(TObject* Sender);
  void ShellTreeChange(TObject* Sender, TTreeNode* Node);
  void CreateBtnClick(TObject* Sender);
  void DeleteBtnClick(TObject* Sender);

protected:
  void CreateWnd() override;
  void DoShow() override;
  void DoHide() override;

private:
  void ShowPath(TTreeNode* Node);
  TUiSelectFolderDialogOptions options_;
};
