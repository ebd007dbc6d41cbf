#pragma once
// The shell list: the items of one folder of the shell's namespace in a
// framed list view, with the system icons, report columns, a file-name
// filter, sorting by column, opening folders and files, the shell's verbs on
// keys, renaming, and refreshing after changes of the file system and of the
// drives. It follows a linked shell tree.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/UiListVw.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "shell/UiShellChangeThread.h"
#include "shell/UiShellCtrls.h"
#include "shell/UiShellDataObjects.h"
#include "shell/UiShellTree.h"
#include "shell/UiShellUtils.h"

class TUiCustomShellList;

// What a list item holds: its list relative to the list's folder, the
// absolute list, its name and file details, read when first asked.
class TUiShellListData : public TObject {
public:
  explicit TUiShellListData(TUiCustomShellList* List) : list_(List) {}
  ~TUiShellListData() override;
  TUiShellListData(const TUiShellListData&) = delete;
  TUiShellListData& operator=(const TUiShellListData&) = delete;

  TUiCustomShellList* List() const { return list_; }
  LPCITEMIDLIST RelIdList() const { return relIdList_; }
  // Takes the list over (the old one is freed) and forgets what was read.
  void SetRelIdList(LPITEMIDLIST IdList);
  void Reset();
  LPCITEMIDLIST AbsIdList();
  AnsiString GetPathName();
  AnsiString GetDisplayName();
  // The attributes of the mask; 0 when the item cannot be asked (gone).
  SFGAOF Attributes(SFGAOF Mask);
  bool CanRename();
  // The item is a symbolic link.
  bool IsLink();
  // The text of report column Column (1-based, after the name).
  AnsiString GetColumnText(int Column);
  // The item's place in the folder's order when the list was last sorted
  // by a column.
  int SortPlace() const { return sortPlace_; }
  void SetSortPlace(int Value) { sortPlace_ = Value; }

private:
  void LoadDetails();
  TUiCustomShellList* list_;
  LPITEMIDLIST absIdList_ = nullptr;
  LPITEMIDLIST relIdList_ = nullptr;
  AnsiString displayName_;
  bool detailsLoaded_ = false;
  int sortPlace_ = 0;
  AnsiString sizeText_, typeText_, modifiedText_;
};

enum class TUiShellListOption {
  sloAutoFill, sloNonFilesystemAncestors, sloDesignInteractive, sloDefaultKeyHandling, sloContextMenus,
  sloDontChangeFolder, sloDontGoBelowBase, sloDynamicRefresh, sloHideFoldersWhenLinkedToTree, sloOleDrag,
  sloOleDrop, sloFolderContextMenu, sloShowHidden
};
using TUiShellListOptions = Set<TUiShellListOption>;
constexpr TUiShellListOptions::Mask ShellListDefaultOptions = 0x1E9B;

using TUiShListDeleteItemEvent = std::function<void(TObject* Sender, TUiShellListData* Data)>;
using TUiShDblClickOpenEvent = std::function<void(TObject* Sender, bool& Handled)>;

class TUiCustomShellList : public TUiCustomListView, public IUiShellTreeLink {
public:
  explicit TUiCustomShellList(TComponent* AOwner);
  ~TUiCustomShellList() override;

  TUiShellLocator* Folder() const { return folder_.get(); }
  void SetFolder(TUiShellLocator* Value);
  TUiShellListOptions Options() const { return options_; }
  void SetOptions(TUiShellListOptions Value);
  AnsiString FileFilter() const { return fileFilter_; }
  void SetFileFilter(const AnsiString& Value);
  TUiCustomShellTree* ShellTree() const { return shellTree_; }
  // Links a tree (both ways); null unlinks.
  void SetShellTree(TUiCustomShellTree* Value);
  // 1-based column, negative for descending.
  int SortColumn() const { return sortColumn_; }

  TUiShellListData* GetSelectedItem();
  TUiShellListData* GetItemData(int Index);
  std::shared_ptr<IShellFolder> FolderShellFolder() const { return folderShellFolder_; }
  LPCITEMIDLIST FolderIdList() const { return folderIdList_; }
  std::shared_ptr<IShellDetails> ShellDetails() const { return shellDetails_; }

  void FillList();
  void Refresh();
  void OpenSelected();
  void GoUp();
  void InvokeVerbOnSelection(const AnsiString& Verb);
  void SelectAll();

  // State a test (and the owner) may read.
  bool InContextMenu() const { return inContextMenu_; }
  bool RefreshPending() const { return refreshPending_; }
  bool IgnoreNextChange() const { return ignoreNextChange_; }
  TTimer* ChangeTimer() const { return changeTimer_.get(); }
  TChangeHandlerThread* ChangeThread() const { return changeThread_.get(); }
  AnsiString WatchedPath() const { return watched_; }
  // The shell menu being shown (null otherwise).
  IContextMenu* CurrentContextMenu() const { return currentContextMenu_.get(); }

  // What every list shares of its columns: the widths last kept, and the
  // stored widths ("DirectoryCols") as last read. Taken and given back whole
  // by a test, which starts from none and leaves them as it found them.
  struct TColumnMemory {
    std::vector<int> Widths;
    bool StoredRead = false;
    std::string Stored;
  };
  static TColumnMemory ColumnMemory();
  static void SetColumnMemory(const TColumnMemory& Memory);

  TUiShAddItemEvent OnAddItem;
  TUiShListDeleteItemEvent OnDeleteItem;
  TUiShDblClickOpenEvent OnDblClickOpen;
  TNotifyEvent OnFillComplete;
  TNotifyEvent OnFillStart;
  TNotifyEvent OnFolderChanged;
  TUiShPopupHintEvent OnPopupHint;

  virtual void DeviceChange(TMessage& Message);

  // The framed list's menu hook: after OnItemContextMenu, the shell's menu
  // of the selected items in place of any other.
  void ItemContextMenu(TListItem* Item, TPoint& Pos, TPopupMenu*& Menu) override;

  // The drop target's calls (points on the screen).
  virtual HRESULT DragEnter(IDataObject* DataObj, DWORD KeyState, TPoint Pt, DWORD* Effect);
  virtual HRESULT DragOver(DWORD KeyState, TPoint Pt, DWORD* Effect);
  virtual HRESULT DragLeave();
  virtual HRESULT Drop(IDataObject* DataObj, DWORD KeyState, TPoint Pt, DWORD* Effect);

  // The tree's calls.
  void TreeFolderSelected(LPCITEMIDLIST AbsIdList) override;
  bool HideFoldersWhenLinkedToTree() const override;
  void TreeLinked(TUiCustomShellTree* Tree) override;
  void TreeUnlinked() override;

protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  bool CanEdit(TListItem* Item) override;
  void ColumnClick(TListColumn* Column) override;
  void Delete(TListItem* Item) override;
  void Edit(const LVITEM& Item) override;
  void InsertItem(TListItem* Item) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void DblClick() override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void WndProc(TMessage& Message) override;
  void CNNotify(TMessage& Message) override;

  // The shell's menu of the selected items at a client point, its choice
  // carried out.
  virtual void ShellContextMenu(TPoint ClientPt);
  // An item of the menu's own (below id 1000), from 0.
  virtual void DoOwnMenuItem(int Index);
  virtual IDropSource* CreateDropSource(TMouseButton Button);

  virtual bool DoAddItem(IShellFolder* Folder, LPCITEMIDLIST RelIdList, SFGAOF Attributes);
  virtual void FillItems(const std::shared_ptr<IShellFolder>& Folder, LPCITEMIDLIST IdList);
  virtual void PrepareFilter();
  virtual bool MatchesFilter(const AnsiString& Name, SFGAOF Attributes);
  virtual void FreeFilter();
  virtual bool DoDblClickOpen();
  void DoFillStart();
  void DoFillComplete();
  void DoFolderChanged();
  void WatchFolder();

private:
  static TUiShellListData* DataOf(TListItem* Item) {
    return Item ? static_cast<TUiShellListData*>(Item->Data()) : nullptr;
  }
  SHCONTF FillFlags() const;
  bool Busy() const;
  bool ShouldAddItem(LPCITEMIDLIST RelIdList, SFGAOF& Attributes);
  void AddRecord(TUiShellListData* Data, SFGAOF Attributes);
  void SetUpColumns();
  void SaveColumnWidths();
  void SortItems();
  // Asks the folder for the places of the records in the sort column's
  // order (SortPlace); false when it cannot tell or the list sorts by caption.
  bool AskPlaces(const std::vector<TUiShellListData*>& Records);
  void FolderLocatorChanged(TObject* Sender);
  void EnterFolder(LPCITEMIDLIST AbsIdList);
  void TimerFired(TObject* Sender);
  void FolderChangeMessage();
  void GoToExistingAncestor();
  bool FolderOnNetwork();
  std::vector<LPCITEMIDLIST> SelectedRelIdLists();
  void EditEnded();
  TUiShellDataObject* SelectionDataObject();
  void StartDrag(TMouseButton Button);
  void RegisterTarget(bool On);
  // The target under a client point: the item's own when it has one, else
  // the folder's (the background).
  IDropTarget* TargetAt(TPoint ClientPt);
  // The folder a drop at a client point goes into: the folder item there
  // (Item), or the shown folder (Item null); empty for none.
  AnsiString TargetPathAt(TPoint ClientPt, TListItem*& Item);
  void SetTargetItem(TListItem* Item, bool Background);
  void DragScroll(TPoint ClientPt);

  std::shared_ptr<IShellFolder> folderShellFolder_;
  LPITEMIDLIST folderIdList_ = nullptr;
  std::shared_ptr<IShellDetails> shellDetails_;
  std::unique_ptr<TUiShellLocator> folder_;
  TUiShellListOptions options_ = TUiShellListOptions::FromMask(ShellListDefaultOptions);
  AnsiString fileFilter_;
  std::unique_ptr<std::vector<AnsiString>> filterMatches_;
  std::unique_ptr<TStringList> filterMasks_;
  std::unique_ptr<TTimer> changeTimer_;
  TUiCustomShellTree* shellTree_ = nullptr;
  std::shared_ptr<IContextMenu> currentContextMenu_;
  int sortColumn_ = 1;
  bool filledInOrder_ = false;  // the last fill added the items sorted
  int selectLock_ = 0;
  bool ignoreNextChange_ = false;
  bool inContextMenu_ = false;
  bool refreshPending_ = false;
  bool fullFillPending_ = false;
  bool loading_ = false;
  bool detailColumns_ = false;
  std::unique_ptr<TChangeHandlerThread> changeThread_;
  AnsiString watched_;
  // The record being added, taken by InsertItem.
  TUiShellListData* pendingData_ = nullptr;
  SFGAOF pendingAttributes_ = 0;
  // Drag state.
  TUiControlDropTarget dropTarget_;
  IDataObject* dragData_ = nullptr;
  DWORD dragKeys_ = 0;
  TListItem* targetItem_ = nullptr;
  bool targetBackground_ = false;
  IDropTarget* itemTarget_ = nullptr;
  DWORD lastScroll_ = 0;
  TPoint lastDragPt_;
  std::unique_ptr<TTimer> scrollTimer_;
  std::unique_ptr<TImageList> smallImages_;
  std::unique_ptr<TImageList> largeImages_;
};

class TUiShellList : public TUiCustomShellList {
public:
  using TUiCustomShellList::TUiCustomShellList;
};
