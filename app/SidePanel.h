#pragma once
// The side panel's frame: two pages, one in front at a time.
//
// The library page: the snippet libraries "Patterns\*.lbr" in a drop-down
// list, the chosen one's groups and snippets in a tree (a double click or a
// drag onto the editor inserts a snippet), buttons adding, editing and
// deleting entries (written to the file at once), and below it the code
// outline of the current document, shown once it is built.
//
// The browser page: the shell's folders in a tree above the files of the
// chosen folder, a menu of four roots and three views, and eight file
// filters; a double click on a file opens it in a new tab. The shell
// controls are made the first time the page comes to the front.

#include <memory>

#include "app/CodeOutline.h"
#include "platform/gui/Forms.h"

class TImageList;
class TMenuItem;
class TNoteForm;
class TPanel;
class TPopupMenu;
class TSnippetLibrary;
class TToolPanel;
class TTreeNode;
class TUiComboBox;
class TUiCustomTreeView;
class TUiShellList;
class TUiShellTree;
class TUiSizePanel;
class TUiToolButton;
class TUiToolbar;

class TFL_Panel : public TFrame {
public:
  TFL_Panel(TComponent* AOwner, TNoteForm* Form);
  ~TFL_Panel() override;

  // The glyphs of the trees, the tool buttons and the panel's tabs.
  enum TImage {
    imSnippet, imGroupClosed, imGroupOpen, imBrowserTab, imLibraryTab, imAdd, imInclude, imClass, imFunction,
    imVariable, imDelete, imEdit, imBrowse
  };
  TImageList* Images;

  // --- the browser page
  TPanel* LF_Panel1;
  TToolPanel* ToolPanel1;  // "Обзор файлов"
  TUiToolbar* UiToolbar1;
  TUiToolButton* BtnBrowse;  // the drop-down of roots and views
  TPopupMenu* BrowseMenu;
  TMenuItem* RootItems[4];  // "Рабочий стол", "Мои документы", "Диски", "Сеть"
  TMenuItem* ViewItems[3];  // "Список", "Значки", "Таблица"
  TUiComboBox* cbFIlter;
  TUiSizePanel* SizePanel1;  // holds the shell tree
  TUiShellTree* ShellTree = nullptr;
  TUiShellList* ShellList = nullptr;

  // --- the library page
  TPanel* LF_Panel2;
  TToolPanel* ToolPanel2;  // "Инспектор кода"
  TUiToolbar* UiToolbar2;
  TUiToolButton* BtnAdd;
  TUiToolButton* BtnDel;
  TUiToolButton* BtnEdit;
  TUiComboBox* CBFiles;
  TUiCustomTreeView* TVInsert;
  TUiSizePanel* SizePanel2;  // holds the outline, hidden until it is built
  TUiCustomTreeView* tvCode;

  // The open library (its lines and the file they go back to).
  TSnippetLibrary* Library() const { return library_.get(); }
  TCodeOutline Outline;

  // The library names of "Patterns\*.lbr" (up to the first "."), the
  // user's copies and the program's together, and the first one loaded.
  void LoadFiles();
  // Loads the library chosen in CBFiles into the tree.
  void CBFilesChange();
  // The selected snippet at the caret of the current editor.
  void TVInsertDblClick();
  // True while a snippet is dragged out of the tree.
  bool SnippetDragging() const;
  void BtnAdd1Click();
  void BtnEdit1Click();
  void BtnDel1Click();
  // Tab 0: the browser page (its shell controls made first), 1: the
  // library page.
  void ShowPage(int Index);
  void CreateShellTView();
  void UiShellList1DblClickOpen(bool& Handled);
  void Item1Click(int Csidl);
  void Item6Click(int View);  // 0 list, 1 icons, 2 report
  void cbFIlterSelect();
  // The outline of the current document into tvCode (shown).
  void BuildOutline();
  void tvCodeDblClick();

  // The masks of the filter list's entries, in its order.
  static const char* FilterMask(int Index);

private:
  void BuildBrowserPage();
  void BuildLibraryPage();
  // The tree of the library's lines; the node on line Select (if any)
  // selected and shown.
  void FillTree(int Select);
  // The node's line in the library, -1 for none.
  static int NodeLine(const TTreeNode* Node);
  bool IsGroup(const TTreeNode* Node) const;
  // Writes the library to its file; when it cannot, says so and reads the
  // file back (which stays as it was).
  bool SaveLibrary();
  TNoteForm* form_;
  std::unique_ptr<TSnippetLibrary> library_;
  AnsiString libraryName_;
};
