#pragma once
// The shell tree: the folders of the shell's namespace below a base folder,
// each level filled when first expanded, with the selected folder handed to
// a linked list, the shell's verbs on keys, renaming, drag and drop, and
// refreshing after changes of the file system and of the drives. Also the
// records the tree (and a combo box) hang on their items.

#include <functional>
#include <memory>
#include <vector>

#include "controls/UiTreeVw.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/ImgList.h"
#include "shell/UiShellChangeThread.h"
#include "shell/UiShellCtrls.h"
#include "shell/UiShellDataObjects.h"
#include "shell/UiShellUtils.h"

class TUiCustomShellTree;

// What a tree node holds: its list relative to its parent (the whole
// absolute list at the top level), the absolute list and its folders made on
// first use.
class TUiShellTreeData : public TObject {
public:
  explicit TUiShellTreeData(TUiCustomShellTree* Tree) : tree_(Tree) {}
  ~TUiShellTreeData() override;
  TUiShellTreeData(const TUiShellTreeData&) = delete;
  TUiShellTreeData& operator=(const TUiShellTreeData&) = delete;

  // With a parent the list is relative to it; without one it is absolute.
  void Init(TUiShellTreeData* Parent, LPCITEMIDLIST IdList);
  TUiCustomShellTree* Tree() const { return tree_; }
  TUiShellTreeData* Parent() const { return parent_; }
  LPCITEMIDLIST RelIdList() const { return relIdList_; }
  LPCITEMIDLIST AbsIdList();
  std::shared_ptr<IShellFolder> ParentShellFolder();
  std::shared_ptr<IShellFolder> ShellFolder();
  void SetShellFolder(std::shared_ptr<IShellFolder> Folder) { shellFolder_ = std::move(Folder); }
  AnsiString GetPathName();
  bool CanRename();
  // The folder's drop target (a new object with one reference), or null
  // when the item is no file-system folder.
  IDropTarget* GetDropTarget(HWND Wnd);
  // After a rename: the new relative list, the absolute one made anew.
  void SetRelIdList(LPCITEMIDLIST IdList);
  void Reset();

private:
  TUiCustomShellTree* tree_;
  TUiShellTreeData* parent_ = nullptr;
  LPITEMIDLIST relIdList_ = nullptr;
  LPITEMIDLIST absIdList_ = nullptr;
  std::shared_ptr<IShellFolder> shellFolder_;
  std::shared_ptr<IShellFolder> parentFolder_;
};

// A combo box item's record; no combo box uses it here.
class TUiShellComboData : public TObject {
public:
  ~TUiShellComboData() override;
  std::shared_ptr<IShellFolder> Folder;
  LPITEMIDLIST IdLists[3] = {nullptr, nullptr, nullptr};
  std::shared_ptr<IShellFolder> ParentFolder;
};

enum class TUiShellTreeOption {
  stoAutoFill, stoVirtualFolders, stoDesignInteractive, stoDefaultKeyHandling, stoContextMenus,
  stoDynamicRefresh, stoIncludeNonFolders, stoOleDrag, stoOleDrop, stoShowHidden
};
using TUiShellTreeOptions = Set<TUiShellTreeOption>;
constexpr TUiShellTreeOptions::Mask ShellTreeDefaultOptions = 0x3BB;

using TUiShAddItemEvent = std::function<void(TObject* Sender, IShellFolder* ParentFolder, LPCITEMIDLIST ParentAbsIdList,
                                             LPCITEMIDLIST RelIdList, SFGAOF Attributes, bool& AllowAdd)>;
using TUiShTreeDeleteItemEvent = std::function<void(TObject* Sender, TUiShellTreeData* Data)>;
using TUiShTreeInsertItemEvent = std::function<void(TObject* Sender, TTreeNode* Node)>;

// What the tree asks of the list linked to it.
class IUiShellTreeLink {
public:
  virtual ~IUiShellTreeLink() = default;
  // The tree's selected folder (null: the desktop).
  virtual void TreeFolderSelected(LPCITEMIDLIST AbsIdList) = 0;
  // The list shows no folders while linked: the tree opens the last node
  // of a selected path.
  virtual bool HideFoldersWhenLinkedToTree() const = 0;
  // The tree took the list (the list learns which tree drives it).
  virtual void TreeLinked(TUiCustomShellTree* Tree) = 0;
  // The tree lets go of the list.
  virtual void TreeUnlinked() = 0;
};

constexpr UINT WM_SHELLLISTLOADED = WM_USER + 103;

class TUiCustomShellTree : public TUiCustomTreeView {
public:
  explicit TUiCustomShellTree(TComponent* AOwner);
  ~TUiCustomShellTree() override;

  TUiShellLocator* BaseFolder() const { return baseFolder_.get(); }
  void SetBaseFolder(TUiShellLocator* Value);
  TUiShellLocator* SelectedFolder() const { return selectedFolder_.get(); }
  void SetSelectedFolder(TUiShellLocator* Value);
  TUiShellTreeOptions Options() const { return options_; }
  void SetOptions(TUiShellTreeOptions Value);
  IUiShellTreeLink* ShellList() const { return shellList_; }
  void SetShellList(IUiShellTreeLink* Value);
  AnsiString SelectedPathName();

  void Refresh();
  void FillTree();
  void SelectIdList(LPCITEMIDLIST IdList);
  void InvokeVerb(TTreeNode* Node, const AnsiString& Verb);
  bool CreateNewFolder();

  // State a test (and the owner) may read.
  bool InContextMenu() const { return inContextMenu_; }
  bool RefreshPending() const { return refreshPending_; }
  bool IgnoreNextChange() const { return ignoreNextChange_; }
  TTimer* ChangeTimer() const { return changeTimer_.get(); }
  TChangeHandlerThread* ChangeThread() const { return changeThread_.get(); }
  // The shell menu being shown (null otherwise).
  IContextMenu* CurrentContextMenu() const { return currentContextMenu_.get(); }
  // The folders watched now (expanded shell nodes).
  std::vector<AnsiString> WatchedPaths() const { return watched_; }

  TUiShAddItemEvent OnAddItem;
  TUiShTreeDeleteItemEvent OnDeleteItem;
  TUiShTreeInsertItemEvent OnInsertItem;
  TUiShPopupHintEvent OnPopupHint;
  TNotifyEvent OnFillComplete;
  TNotifyEvent OnFillStart;

  // The drop target's calls (points on the screen).
  virtual HRESULT DragEnter(IDataObject* DataObj, DWORD KeyState, TPoint Pt, DWORD* Effect);
  virtual HRESULT DragOver(DWORD KeyState, TPoint Pt, DWORD* Effect);
  virtual HRESULT DragLeave();
  virtual HRESULT Drop(IDataObject* DataObj, DWORD KeyState, TPoint Pt, DWORD* Effect);
  virtual void DeviceChange(TMessage& Message);

  // The framed tree's menu hook: after OnNodeContextMenu, the shell's menu
  // of the node in place of any other.
  void NodeContextMenu(TTreeNode* Node, TPoint& Pos, TPopupMenu*& Menu) override;

protected:
  void Loaded() override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void GetImageIndex(TTreeNode* Node) override;
  void GetSelectedIndex(TTreeNode* Node) override;
  bool CanExpand(TTreeNode* Node) override;
  void Collapse(TTreeNode* Node) override;
  bool CanEdit(TTreeNode* Node) override;
  void Change(TTreeNode* Node) override;
  void Delete(TTreeNode* Node) override;
  void Edit(const TVITEM& Item) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void WndProc(TMessage& Message) override;
  void CNNotify(TMessage& Message) override;

  // The shell's menu of a node at a client point, its choice carried out.
  virtual void ShellContextMenu(TTreeNode* Node, TPoint ClientPt);
  // An item of the menu's own (below id 1000), from 0.
  virtual void DoOwnMenuItem(TTreeNode* Node, int Index);
  virtual IDropSource* CreateDropSource(TMouseButton Button);
  virtual void DragScrollAndExpand(TPoint ClientPt);
  virtual HRESULT AddItem(IShellFolder* Folder, LPCITEMIDLIST ParentAbsIdList, LPCITEMIDLIST RelIdList,
                          TTreeNode* ParentNode);
  virtual bool DoAddItem(IShellFolder* Folder, LPCITEMIDLIST ParentAbsIdList, LPCITEMIDLIST RelIdList,
                         SFGAOF Attributes);
  virtual void FillNode(const std::shared_ptr<IShellFolder>& Folder, TTreeNode* ParentNode);
  void DoInsertItem(TTreeNode* Node);
  void DoFillStart();
  void DoFillComplete();

private:
  friend class TUiShellTreeData;
  static TUiShellTreeData* DataOf(TTreeNode* Node) { return Node ? static_cast<TUiShellTreeData*>(Node->Data()) : nullptr; }
  SHCONTF FillFlags() const;
  // Whether a node of these attributes shows a button.
  bool ShowsChildren(SFGAOF Attributes) const;
  // A closed node without children asks its folder again whether it has any.
  void ChildrenFlagAnew(TTreeNode* Node);
  void SortChildren(TTreeNode* Node);
  void ExpandFill(TTreeNode* Node);
  void RefreshNode(TTreeNode* Node);
  void BaseFolderChanged(TObject* Sender);
  void SelectedFolderChanged(TObject* Sender);
  void TimerFired(TObject* Sender);
  void FolderChanged();
  void HandToList(TTreeNode* Node);
  void WatchExpanded();
  void StartDrag(TTreeNode* Node, TMouseButton Button);
  void EditEnded();
  bool Busy() const;
  void SetTarget(TTreeNode* Node);
  IDropTarget* NodeTarget(TTreeNode* Node);
  void RegisterTarget(bool On);

  std::unique_ptr<TUiShellLocator> baseFolder_;
  std::unique_ptr<TUiShellLocator> selectedFolder_;
  std::unique_ptr<TTimer> changeTimer_;
  std::unique_ptr<TTimer> scrollTimer_;
  std::unique_ptr<TImageList> images_;
  std::unique_ptr<TChangeHandlerThread> changeThread_;
  std::vector<AnsiString> watched_;
  IUiShellTreeLink* shellList_ = nullptr;
  std::shared_ptr<IContextMenu> currentContextMenu_;
  TUiShellTreeOptions options_ = TUiShellTreeOptions::FromMask(ShellTreeDefaultOptions);
  bool fillPending_ = false;
  int selectLock_ = 0;
  int hoverExpandLock_ = 0;
  bool loading_ = false;
  bool ignoreNextChange_ = false;
  bool inContextMenu_ = false;
  bool refreshPending_ = false;
  bool fillTreePending_ = false;
  bool windowDestroying_ = false;
  TTreeNode* lastInsertedNode_ = nullptr;
  // Drag state.
  TTreeNode* dragNode_ = nullptr;
  TUiControlDropTarget dropTarget_;
  IDataObject* dragData_ = nullptr;
  DWORD dragKeys_ = 0;
  TTreeNode* targetNode_ = nullptr;
  IDropTarget* nodeTarget_ = nullptr;
  DWORD lastScroll_ = 0;
  TPoint hoverPt_;
  TPoint lastDragPt_;
  DWORD hoverTime_ = 0;
};

class TUiShellTree : public TUiCustomShellTree {
public:
  using TUiCustomShellTree::TUiCustomShellTree;
};
