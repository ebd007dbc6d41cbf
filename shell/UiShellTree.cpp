// The shell tree and its node records.

#include "shell/UiShellTree.h"

#include <algorithm>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WinMenus.h"
#include "platform/shell/Dbt.h"
#include "platform/shell/ShellDropTarget.h"

namespace {

// Shows a branch of the shell's namespace as a tree and keeps it in step with the disk, the drives
// and a linked list view. Each shell node carries a record with its id list relative to its
// parent, from which the absolute list and the bound folder are worked out on demand. Nodes are
// filled from the folder's enumerator when they are opened, and refreshed by comparing a new
// enumeration with the children present. A selection travels through Change, a short timer and
// HandToList to the linked list, while selectLock_ keeps the tree's own updates from coming back
// as new selections. Work that would disturb a menu, a drag or a label edit is noted in pending
// flags and done when that ends.
constexpr int kSettleTag = 1;
// The settle and refresh jobs share changeTimer_, so the timer's tag is what tells TimerFired
// which one is due.
constexpr int kRefreshTag = 2;

// The last single id of a list (a copy), the whole list when it has none.
LPITEMIDLIST LastId(LPCITEMIDLIST IdList) {
  // A size of 2 is the terminator alone, so such a list has no id to take. With three ids, Count()
  // is 3 and Item(2), the last, is copied.
  if (!IdList || IdListSize(IdList) <= 2) return CopyIdList(nullptr, IdList);
  TUiIdListArray a(IdList);
  return CopyIdList(nullptr, a.Item(a.Count() - 1));
}

// Sort callback for CustomSort: the node pointers arrive as A and B, the parent's folder as the
// third argument. Nodes that cannot be compared count as equal.
int CALLBACK_Compare(LPARAM A, LPARAM B, LPARAM Folder) {
  auto* a = static_cast<TUiShellTreeData*>(reinterpret_cast<TTreeNode*>(A)->Data());
  auto* b = static_cast<TUiShellTreeData*>(reinterpret_cast<TTreeNode*>(B)->Data());
  auto* f = reinterpret_cast<IShellFolder*>(Folder);
  if (!a || !b || !f) return 0;
  const HRESULT hr = f->CompareIDs(0, a->RelIdList(), b->RelIdList());
  // CompareIDs puts a signed 16-bit order in the low word of the result, so the sign has to be
  // restored: a code of 0xFFFF becomes -1, where a plain widening would give 65535 and reverse the
  // order.
  return SUCCEEDED(hr) ? static_cast<std::int16_t>(HRESULT_CODE(hr)) : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Node records

TUiShellTreeData::~TUiShellTreeData() {
  ShellMemFree(relIdList_);
  ShellMemFree(absIdList_);
}

// Under a parent just the relative list is stored, and the absolute one is left to AbsIdList.
// Without a parent the given list is absolute: it is kept whole, and its last id becomes the
// relative list. Both are copies, so the caller keeps its own list.
void TUiShellTreeData::Init(TUiShellTreeData* Parent, LPCITEMIDLIST IdList) {
  parent_ = Parent;
  ShellMemFree(relIdList_);
  ShellMemFree(absIdList_);
  absIdList_ = nullptr;
  if (Parent) {
    relIdList_ = CopyIdList(nullptr, IdList);
  } else {
    relIdList_ = LastId(IdList);
    absIdList_ = CopyIdList(nullptr, IdList);
  }
}

// Builds the absolute list on first use by joining the parent's list, itself built the same way up
// the tree, with the relative one. The record owns the result: the pointer dies when Init,
// SetRelIdList or Reset runs, so copy it to keep it longer.
LPCITEMIDLIST TUiShellTreeData::AbsIdList() {
  if (!absIdList_)
    absIdList_ = parent_ ? ConcatIdLists(nullptr, parent_->AbsIdList(), relIdList_) : CopyIdList(nullptr, relIdList_);
  return absIdList_;
}

// The folder in which relIdList_ has a meaning. A child shares its parent record's folder; the top
// record has none to ask and binds anew on each call, by splitting its absolute list.
std::shared_ptr<IShellFolder> TUiShellTreeData::ParentShellFolder() {
  if (parent_) return parent_->ShellFolder();
  parentFolder_.reset();
  LPITEMIDLIST parentList = nullptr, item = nullptr;
  if (SUCCEEDED(SplitAbsIdList(AbsIdList(), parentFolder_, parentList, item))) {
    ShellMemFree(parentList);
    ShellMemFree(item);
  }
  return parentFolder_;
}

// Binds one level below the parent's folder and keeps the result. A failed bind leaves null and is
// tried again at the next call, so callers have to check; failing to get the desktop throws
// instead.
std::shared_ptr<IShellFolder> TUiShellTreeData::ShellFolder() {
  if (shellFolder_) return shellFolder_;
  LPCITEMIDLIST abs = AbsIdList();
  // An empty list stands for the desktop, which has no parent folder to bind through.
  if (!abs || IdListSize(abs) <= 2) {
    OleCheck(GetDesktopFolder(shellFolder_));
    return shellFolder_;
  }
  if (auto parent = ParentShellFolder()) {
    std::shared_ptr<IShellFolder> f;
    if (SUCCEEDED(parent->BindToObject(relIdList_, &f))) shellFolder_ = f;
  }
  return shellFolder_;
}

AnsiString TUiShellTreeData::GetPathName() { return IdListToPath(AbsIdList()); }

bool TUiShellTreeData::CanRename() {
  LPCITEMIDLIST abs = AbsIdList();
  // Neither the desktop nor the top node can be renamed, whatever the folder would answer.
  if (!abs || IdListSize(abs) <= 2 || !parent_) return false;
  auto folder = ParentShellFolder();
  if (!folder) return false;
  // GetAttributesOf takes the bits asked about in this variable and gives back those the item has,
  // so it must be set before the call.
  SFGAOF a = 0x40000177;
  LPCITEMIDLIST items[] = {relIdList_};
  return SUCCEEDED(folder->GetAttributesOf(1, items, &a)) && (a & SFGAO_CANRENAME);
}

// Null for a node without a path or whose directory does not exist. Each call makes a new target,
// which the caller has to release.
IDropTarget* TUiShellTreeData::GetDropTarget(HWND Wnd) {
  const AnsiString path = GetPathName();
  if (path.empty() || !DirectoryExists(path)) return nullptr;
  return shellops::CreateFolderDropTarget(Wnd, ToNativePath(path));
}

// Gives the record a new identity after a rename. The old list is freed before the new one is
// copied, so IdList must not be the record's own. The bound folder is dropped as well, since it
// was reached by the old id.
void TUiShellTreeData::SetRelIdList(LPCITEMIDLIST IdList) {
  ShellMemFree(relIdList_);
  ShellMemFree(absIdList_);
  absIdList_ = nullptr;
  shellFolder_.reset();
  relIdList_ = CopyIdList(nullptr, IdList);
  AbsIdList();
}

// Forgets what was derived from the ancestors' ids while keeping the relative list. Edit calls it
// on the nodes below a renamed one, whose absolute lists still contain the old id.
void TUiShellTreeData::Reset() {
  ShellMemFree(absIdList_);
  absIdList_ = nullptr;
  if (parent_) shellFolder_.reset();
}

TUiShellComboData::~TUiShellComboData() {
  // The record owns its id lists, so they are freed with it.
  for (auto& l : IdLists) ShellMemFree(l);
}

// ---------------------------------------------------------------------------
// The tree

TUiCustomShellTree::TUiCustomShellTree(TComponent* AOwner) : TUiCustomTreeView(AOwner) {
  InitShellControls();
  // Renamed in place: the label is the folder's name, escapes and all.
  SetHoldsNames(true);
  changeTimer_ = std::make_unique<TTimer>(nullptr);
  changeTimer_->SetEnabled(false);
  changeTimer_->OnTimer = [this](TObject* s) { TimerFired(s); };
  scrollTimer_ = std::make_unique<TTimer>(nullptr);
  scrollTimer_->SetEnabled(false);
  // During a drag this runs ten times a second, so that edge scrolling and opening on hover go on
  // while the mouse is still.
  scrollTimer_->SetInterval(100);
  scrollTimer_->OnTimer = [this](TObject*) {
    if (dragData_) DragScrollAndExpand(lastDragPt_);
  };
  baseFolder_ = std::make_unique<TUiShellLocator>();
  baseFolder_->OnChange = [this](TObject* s) { BaseFolderChanged(s); };
  selectedFolder_ = std::make_unique<TUiShellLocator>();
  selectedFolder_->OnChange = [this](TObject* s) { SelectedFolderChanged(s); };
  SetShowRoot(false);
  images_ = std::make_unique<TImageList>(nullptr);
  // The handle is the system's image list, which other windows use too. Sharing keeps it from
  // being destroyed with this object.
  images_->SetShareImages(true);
  images_->SetHandle(SystemImageList(TUiIconSize::isSmall));
  SetImages(images_.get());
  // Paired with Unregister in the destructor; a registration left behind would call into a
  // destroyed tree.
  DeviceChangeHandler()->Register(MakeMethod<&TUiCustomShellTree::DeviceChange>(this));
  SetHeight(150);
  SetWidth(150);
}

TUiCustomShellTree::~TUiCustomShellTree() {
  // Outside callers are cut off first: no device message, drop or folder change should reach a
  // tree that is half taken down.
  DeviceChangeHandler()->Unregister(MakeMethod<&TUiCustomShellTree::DeviceChange>(this));
  DragLeave();
  RegisterTarget(false);
  changeThread_.reset();
  changeTimer_.reset();
  scrollTimer_.reset();
  // Raised for good: clearing the nodes can move the selection, and Change without the lock would
  // use changeTimer_, which is already gone.
  ++selectLock_;
  // With the window or without it (gone with the form's before this): the
  // nodes' records are freed here, where they are known.
  Items()->Clear();
  // The view lets go of the image list before the member that owns it is destroyed.
  SetImages(nullptr);
}

void TUiCustomShellTree::SetBaseFolder(TUiShellLocator* Value) {
  if (loading_ || !Value) return;
  baseFolder_->Assign(Value);
}

void TUiCustomShellTree::SetSelectedFolder(TUiShellLocator* Value) {
  // While loading, under the lock or for null the value is not taken; a linked list is then told
  // the folder already held.
  if (!loading_ && selectLock_ <= 0 && Value) selectedFolder_->Assign(Value);
  else if (shellList_) shellList_->TreeFolderSelected(selectedFolder_->IdList());
}

void TUiCustomShellTree::SetOptions(TUiShellTreeOptions Value) {
  const TUiShellTreeOptions old = options_;
  options_ = Value;
  // Without a window the options are just stored; CreateParams and CreateWnd read them when it is
  // made. With one, the parts that changed are applied below.
  if (!HandleAllocated()) return;
  if (old.Contains(TUiShellTreeOption::stoOleDrop) != Value.Contains(TUiShellTreeOption::stoOleDrop))
    RegisterTarget(Value.Contains(TUiShellTreeOption::stoOleDrop));
  // The style bit works the other way round from the option: it is set when dragging is off.
  SetWindowStyleBit(Handle(), TVS_DISABLEDRAGDROP, !Value.Contains(TUiShellTreeOption::stoOleDrag));
  if (old.Contains(TUiShellTreeOption::stoDynamicRefresh) != Value.Contains(TUiShellTreeOption::stoDynamicRefresh)) {
    if (Value.Contains(TUiShellTreeOption::stoDynamicRefresh)) WatchExpanded();
    else if (changeThread_) {
      changeThread_->RemoveAll();
      watched_.clear();
    }
  }
  // These three options decide which items an enumeration yields, so the nodes have to be built
  // anew. A tree not yet filled is left alone, as its first fill will read the new options.
  if (old.Contains(TUiShellTreeOption::stoShowHidden) != Value.Contains(TUiShellTreeOption::stoShowHidden) ||
      old.Contains(TUiShellTreeOption::stoIncludeNonFolders) != Value.Contains(TUiShellTreeOption::stoIncludeNonFolders) ||
      old.Contains(TUiShellTreeOption::stoVirtualFolders) != Value.Contains(TUiShellTreeOption::stoVirtualFolders))
    if (Items()->Count() > 0) FillTree();
}

void TUiCustomShellTree::SetShellList(IUiShellTreeLink* Value) {
  // The former partner is released before the new one is stored. TreeLinked may call back into
  // this tree, which is why shellList_ is tested again after it.
  if (shellList_ && shellList_ != Value) shellList_->TreeUnlinked();
  shellList_ = Value;
  if (!shellList_) return;
  shellList_->TreeLinked(this);
  // The list may have let go of the tree meanwhile (another tree took it).
  if (shellList_ == Value) shellList_->TreeFolderSelected(selectedFolder_->IdList());
}

AnsiString TUiCustomShellTree::SelectedPathName() {
  TUiShellTreeData* d = DataOf(Selected());
  return d ? d->GetPathName() : AnsiString();
}

void TUiCustomShellTree::Loaded() {
  if (options_.Contains(TUiShellTreeOption::stoAutoFill)) {
    if (Items()->Count() == 0) FillTree();
    if (shellList_) shellList_->TreeFolderSelected(selectedFolder_->IdList());
  }
  // CanExpand and BaseFolderChanged do nothing while loading_ is up, so the fill above is done
  // before it is raised. The guard lowers it even if the inherited call throws.
  loading_ = true;
  ScopeGuard done([this] { loading_ = false; });
  TUiCustomTreeView::Loaded();
}

void TUiCustomShellTree::CreateParams(TCreateParams& Params) {
  TUiCustomTreeView::CreateParams(Params);
  if (options_.Contains(TUiShellTreeOption::stoOleDrag)) Params.Style &= ~static_cast<DWORD>(TVS_DISABLEDRAGDROP);
  else Params.Style |= TVS_DISABLEDRAGDROP;
}

void TUiCustomShellTree::CreateWnd() {
  TUiCustomTreeView::CreateWnd();
  windowDestroying_ = false;
  if (options_.Contains(TUiShellTreeOption::stoOleDrop)) RegisterTarget(true);
  if (!loading_) {
    // The fill is posted rather than run here, so it happens after the window's creation is over.
    // The handler checks again that the tree is still empty.
    if (options_.Contains(TUiShellTreeOption::stoAutoFill) && Items()->Count() == 0)
      PostMessage(Handle(), WM_SHELLLISTLOADED, 0, 0);
    if (shellList_) shellList_->TreeFolderSelected(selectedFolder_->IdList());
  }
}

void TUiCustomShellTree::DestroyWnd() {
  // Set before anything is taken down, so that a WatchExpanded called on the way does not start
  // the thread again for a dying window.
  windowDestroying_ = true;
  RegisterTarget(false);
  // The thread was made for this window's handle and has to end before the handle does;
  // WatchExpanded makes a new one for the next window.
  changeThread_.reset();
  watched_.clear();
  TUiCustomTreeView::DestroyWnd();
}

void TUiCustomShellTree::RegisterTarget(bool On) {
  // The old registration is dropped first in both cases, so a repeated call leaves one target and
  // not two.
  dropTarget_.Set(nullptr, nullptr);
  if (On && HandleAllocated()) dropTarget_.Set(Handle(), new TUiForwardingDropTarget<TUiCustomShellTree>(this));
}

void TUiCustomShellTree::GetImageIndex(TTreeNode* Node) {
  // Icons are looked up when a node is first drawn, not during the fill, as each lookup asks the
  // shell. Once an index above 0 is stored, it is not asked for again.
  if (TUiShellTreeData* d = DataOf(Node); d && Node->ImageIndex() <= 0)
    Node->SetImageIndex(GetIconIndex(d->AbsIdList(), SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
  TUiCustomTreeView::GetImageIndex(Node);
}

void TUiCustomShellTree::GetSelectedIndex(TTreeNode* Node) {
  if (TUiShellTreeData* d = DataOf(Node); d && Node->SelectedIndex() <= 0)
    Node->SetSelectedIndex(
        GetIconIndex(d->AbsIdList(), SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON));
  TUiCustomTreeView::GetSelectedIndex(Node);
}

// Also true during a drag, since StartDrag raises inContextMenu_. Refresh and FillTree then just
// note that they are due; EditEnded, ShellContextMenu and StartDrag take that up afterwards.
bool TUiCustomShellTree::Busy() const { return inContextMenu_ || IsEditing(); }

SHCONTF TUiCustomShellTree::FillFlags() const {
  SHCONTF f = SHCONTF_FOLDERS;
  if (options_.Contains(TUiShellTreeOption::stoShowHidden)) f |= SHCONTF_INCLUDEHIDDEN;
  if (options_.Contains(TUiShellTreeOption::stoIncludeNonFolders)) f |= SHCONTF_NONFOLDERS;
  return f;
}

void TUiCustomShellTree::DoFillStart() {
  if (OnFillStart) OnFillStart(this);
}

void TUiCustomShellTree::DoFillComplete() {
  if (OnFillComplete) OnFillComplete(this);
}

void TUiCustomShellTree::DoInsertItem(TTreeNode* Node) {
  // Noted before the handler runs: SelectIdList reads it to get the node AddItem made, and Delete
  // clears it if the handler removes that node.
  lastInsertedNode_ = Node;
  if (OnInsertItem) OnInsertItem(this, Node);
}

bool TUiCustomShellTree::DoAddItem(IShellFolder* Folder, LPCITEMIDLIST ParentAbsIdList, LPCITEMIDLIST RelIdList,
                                   SFGAOF Attributes) {
  bool allow = true;
  if (OnAddItem) OnAddItem(this, Folder, ParentAbsIdList, RelIdList, Attributes, allow);
  return allow;
}

void TUiCustomShellTree::FillTree() {
  // Two flags are left, so that the later Refresh does a full fill and not a mere comparison.
  if (Busy()) {
    refreshPending_ = true;
    fillTreePending_ = true;
    return;
  }
  fillTreePending_ = false;
  TUiWaitCursor wait;
  {
    // Under the lock the loss of the selection is not passed on. selectedFolder_ keeps its list,
    // from which the selection is restored below.
    ++selectLock_;
    ScopeGuard unlock([this] { --selectLock_; });
    SetSelected(nullptr);
    Items()->Clear();
  }
  std::shared_ptr<IShellFolder> root;
  // Throws when the base folder cannot be bound; the tree is empty by then.
  OleCheck(BindToFolder(baseFolder_->IdList(), root));
  FillNode(root, nullptr);
  if (!selectedFolder_->IdList()) {
    if (TTreeNode* first = Items()->GetFirstNode()) {
      {
        ++selectLock_;
        ScopeGuard unlock([this] { --selectLock_; });
        SetSelected(first);
        // Also before the window exists, when nothing can be selected yet:
        // the first node is the selected folder, and the list shows it.
        if (TUiShellTreeData* d = DataOf(first)) selectedFolder_->SetIdList(d->AbsIdList());
      }
      if (shellList_) shellList_->TreeFolderSelected(selectedFolder_->IdList());
      fillPending_ = false;
    }
  } else {
    SelectIdList(selectedFolder_->IdList());
  }
  // A job still waiting on the timer is done now instead of later against the new nodes.
  if (changeTimer_->Enabled()) TimerFired(changeTimer_.get());
  WatchExpanded();
}

// Adds the folder's items below ParentNode, or first makes the top node for the base folder when
// that is null. The guards see to it that OnFillComplete follows each OnFillStart, also on an
// early return or an exception.
void TUiCustomShellTree::FillNode(const std::shared_ptr<IShellFolder>& Folder, TTreeNode* ParentNode) {
  DoFillStart();
  ScopeGuard complete([this] { DoFillComplete(); });
  if (!Folder) return;
  LPITEMIDLIST parentAbs = nullptr;
  ScopeGuard freeList([&] { ShellMemFree(parentAbs); });
  if (!ParentNode) {
    LPCITEMIDLIST base = baseFolder_->IdList();
    auto* data = new TUiShellTreeData(this);
    LPITEMIDLIST empty = CopyIdList(nullptr, nullptr);
    data->Init(nullptr, base ? base : empty);
    ShellMemFree(empty);
    // The folder is bound already, so the top record is given it and need not bind again.
    data->SetShellFolder(Folder);
    AnsiString name;
    if (base && IdListSize(base) > 2) name = AbsIdListDisplayName(base);
    else name = GetDisplayNameOf(nullptr, nullptr, TUiDisplayNameKind::dnkInFolder);
    ParentNode = Items()->AddChildObject(nullptr, name, data);
    ParentNode->SetHasChildren(true);
    DoInsertItem(ParentNode);
  }
  // A copy, so that the list handed to AddItem and its handlers stays valid throughout the loop.
  parentAbs = CopyIdList(nullptr, DataOf(ParentNode)->AbsIdList());
  std::unique_ptr<IEnumIDList> en;
  if (FAILED(Folder->EnumObjects(FillFlags(), &en)) || !en) return;  // keeps its button
  Items()->BeginUpdate();
  ScopeGuard endUpdate([this] { Items()->EndUpdate(); });
  HRESULT hr = S_OK;
  for (;;) {
    LPITEMIDLIST item = nullptr;
    ULONG got = 0;
    hr = en->Next(1, &item, &got);
    if (hr != S_OK || got != 1) break;
    ScopeGuard freeItem([&] { ShellMemFree(item); });
    OleCheck(AddItem(Folder.get(), parentAbs, item, ParentNode));
  }
  // S_FALSE is the enumerator's regular end. After any other result an empty node proves nothing,
  // so it keeps its button and can be opened again.
  if (ParentNode->Count() == 0 && hr == S_FALSE) ParentNode->SetHasChildren(false);
  // E_FAIL is let pass, with the items read so far kept; other failures throw.
  if (FAILED(hr) && hr != E_FAIL) OleCheck(hr);
  SortChildren(ParentNode);
  if (!ParentNode->Parent() && !ParentNode->Expanded()) ParentNode->SetExpanded(true);
}

bool TUiCustomShellTree::ShowsChildren(SFGAOF Attributes) const {
  // A folder holding just files has SFGAO_FOLDER without SFGAO_HASSUBFOLDER: it gets a button when
  // files are shown and none when they are not.
  if (options_.Contains(TUiShellTreeOption::stoIncludeNonFolders))
    return (Attributes & (SFGAO_HASSUBFOLDER | SFGAO_FOLDER)) != 0;
  return (Attributes & SFGAO_HASSUBFOLDER) && (Attributes & SFGAO_FOLDER);
}

// Asks the folder again whether a closed, unfilled node without a button should have one. Nodes
// that are open, filled or already have a button are left as they are, and so is the top node.
void TUiCustomShellTree::ChildrenFlagAnew(TTreeNode* Node) {
  TUiShellTreeData* d = DataOf(Node);
  if (!d || !Node->Parent() || Node->Expanded() || Node->Count() > 0 || Node->HasChildren()) return;
  std::shared_ptr<IShellFolder> parent = d->ParentShellFolder();
  if (!parent) return;
  SFGAOF a = SFGAO_HASSUBFOLDER | SFGAO_FOLDER;
  LPCITEMIDLIST items[] = {d->RelIdList()};
  if (SUCCEEDED(parent->GetAttributesOf(1, items, &a))) Node->SetHasChildren(ShowsChildren(a));
}

// Makes a node for one item. S_OK does not mean that a node was added: the virtual-folder option
// or an OnAddItem handler may have turned the item down, so a caller that needs the node checks
// lastInsertedNode_.
HRESULT TUiCustomShellTree::AddItem(IShellFolder* Folder, LPCITEMIDLIST ParentAbsIdList, LPCITEMIDLIST RelIdList,
                                    TTreeNode* ParentNode) {
  SFGAOF a = 0xF20B0000;
  LPCITEMIDLIST items[] = {RelIdList};
  const HRESULT hr = Folder->GetAttributesOf(1, items, &a);
  if (FAILED(hr)) return hr;
  if (!options_.Contains(TUiShellTreeOption::stoVirtualFolders) && !(a & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
    return S_OK;
  if (!DoAddItem(Folder, ParentAbsIdList, RelIdList, a)) return S_OK;
  // The record belongs to the node from here on and is freed in Delete.
  auto* data = new TUiShellTreeData(this);
  data->Init(DataOf(ParentNode), RelIdList);
  TTreeNode* node =
      Items()->AddChildObject(ParentNode, GetDisplayNameOf(Folder, RelIdList, TUiDisplayNameKind::dnkInFolder), data);
  node->SetHasChildren(ShowsChildren(a));
  // A node shows one overlay, so an item that is both shared and a link is marked as shared.
  if (a & SFGAO_SHARE) node->SetOverlayIndex(0);
  else if (a & SFGAO_LINK) node->SetOverlayIndex(1);
  if (a & SFGAO_HIDDEN) node->SetCut(true);
  DoInsertItem(node);
  return S_OK;
}

void TUiCustomShellTree::SortChildren(TTreeNode* Node) {
  // Null sorts the children of the top nodes and of the nodes right below them; deeper levels are
  // not visited.
  if (!Node) {
    for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->getNextSibling()) {
      SortChildren(n);
      for (TTreeNode* c = n->GetFirstChild(); c; c = c->getNextSibling()) SortChildren(c);
    }
    return;
  }
  TUiShellTreeData* d = DataOf(Node);
  if (!d || Node->Count() < 2) return;
  // This reference keeps the folder alive during the sort, as the callback gets a bare pointer.
  std::shared_ptr<IShellFolder> folder = d->ShellFolder();
  if (!folder) return;
  Node->CustomSort(&CALLBACK_Compare, reinterpret_cast<LPARAM>(folder.get()), false);
}

bool TUiCustomShellTree::CanExpand(TTreeNode* Node) {
  if (loading_) return false;
  const bool ok = TUiCustomTreeView::CanExpand(Node);
  // The children are put in before the node opens, and just when the inherited check, with the
  // owner's say in it, has allowed it.
  if (ok) ExpandFill(Node);
  return ok;
}

void TUiCustomShellTree::ExpandFill(TTreeNode* Node) {
  TUiShellTreeData* d = DataOf(Node);
  // A node with children counts as filled; later changes reach it through RefreshNode.
  if (!d || !Node->HasChildren() || Node->Count() > 0) return;
  TUiWaitCursor wait;
  FillNode(d->ShellFolder(), Node);
  WatchExpanded();
}

void TUiCustomShellTree::Collapse(TTreeNode* Node) {
  TUiCustomTreeView::Collapse(Node);
  WatchExpanded();
}

// Walks down from the top node to IdList, opening nodes on the way and adding those missing, then
// selects the deepest one reached. If a step fails it beeps and stays at the last node found.
void TUiCustomShellTree::SelectIdList(LPCITEMIDLIST IdList) {
  if (selectLock_ > 0) return;
  // Marks the coming change as deliberate, so that Change hands it to the list at once and does
  // not wait for the timer.
  fillPending_ = true;
  ScopeGuard done([this] { fillPending_ = false; });
  TTreeNode* first = Items()->GetFirstNode();
  if (!first) return;
  TUiIdListArray base(baseFolder_->IdList());
  TUiIdListArray target(IdList);
  Items()->BeginUpdate();
  TTreeNode* node = first;
  {
    ScopeGuard endUpdate([this] { Items()->EndUpdate(); });
    if (target.Count() > base.Count()) {
      first->Expand(false);
      // The target is taken to start with the base's ids; just the counts are compared. With a
      // base of 1 id and a target of 4, i runs over 1, 2 and 3, one level down each time.
      for (int i = base.Count(); i < target.Count(); ++i) {
        TUiShellTreeData* d = DataOf(node);
        std::shared_ptr<IShellFolder> folder = d ? d->ShellFolder() : nullptr;
        if (!folder) {
          MessageBeep(0xFFFFFFFF);
          break;
        }
        LPCITEMIDLIST id = target.Item(i);
        TTreeNode* found = nullptr;
        for (TTreeNode* c = node->GetFirstChild(); c && !found; c = c->getNextSibling())
          if (TUiShellTreeData* cd = DataOf(c); cd && HRESULT_CODE(folder->CompareIDs(0, cd->RelIdList(), id)) == 0)
            found = c;
        if (!found) {
          // Cleared first, so that a node left from an earlier insertion is not mistaken for this
          // one when AddItem adds nothing.
          lastInsertedNode_ = nullptr;
          if (FAILED(AddItem(folder.get(), d->AbsIdList(), id, node)) || !lastInsertedNode_) {
            MessageBeep(0xFFFFFFFF);
            break;
          }
          found = lastInsertedNode_;
        }
        node = found;
        const bool last = i == target.Count() - 1;
        // The target node itself is opened just when the linked list leaves folders out, as its
        // subfolders would otherwise be seen nowhere.
        if (!last || (shellList_ && shellList_->HideFoldersWhenLinkedToTree())) node->Expand(false);
      }
    } else {
      first->Expand(false);
    }
    SetSelected(node);
  }
  if (Selected()) Selected()->MakeVisible();
}

void TUiCustomShellTree::HandToList(TTreeNode* Node) {
  TUiShellTreeData* d = DataOf(Node);
  if (!d) return;
  // Setting selectedFolder_ can call SelectedFolderChanged and so SelectIdList, which returns at
  // once under the lock. Without it the selection would be made a second time.
  ++selectLock_;
  ScopeGuard unlock([this] { --selectLock_; });
  selectedFolder_->SetIdList(d->AbsIdList());
  if (shellList_) shellList_->TreeFolderSelected(d->AbsIdList());
}

void TUiCustomShellTree::Change(TTreeNode* Node) {
  // A change made by the tree itself is recorded in selectedFolder_, but neither the owner's
  // handler nor the list hears of it.
  if (selectLock_ > 0 || loading_) {
    if (TUiShellTreeData* d = DataOf(Node)) {
      ++selectLock_;
      ScopeGuard unlock([this] { --selectLock_; });
      selectedFolder_->SetIdList(d->AbsIdList());
    }
    return;
  }
  TUiCustomTreeView::Change(Node);
  if (!DataOf(Node)) return;
  if (!fillPending_ && shellList_) {
    // Switching the timer off and on restarts the 500 ms, so running through nodes with the arrow
    // keys fills the list once, for the node where the selection rests.
    changeTimer_->SetEnabled(false);
    changeTimer_->SetTag(kSettleTag);
    changeTimer_->SetInterval(500);
    changeTimer_->SetEnabled(true);
    return;
  }
  HandToList(Node);
  fillPending_ = false;
}

void TUiCustomShellTree::TimerFired(TObject*) {
  // Stopped and untagged before the work, which may itself start the timer again.
  changeTimer_->SetEnabled(false);
  const intptr_t tag = changeTimer_->Tag();
  changeTimer_->SetTag(0);
  if (tag == kSettleTag) {
    if (Selected()) HandToList(Selected());
  } else if (tag == kRefreshTag) {
    Refresh();
  }
}

void TUiCustomShellTree::BaseFolderChanged(TObject*) {
  if (loading_) return;
  // The old selection need not lie under the new base; with none, FillTree selects the top node.
  selectedFolder_->Clear();
  if (options_.Contains(TUiShellTreeOption::stoAutoFill)) {
    fillPending_ = true;
    FillTree();
  }
}

void TUiCustomShellTree::SelectedFolderChanged(TObject*) {
  // With no nodes yet there is nothing to select, and FillTree takes up the folder later.
  if (Items()->Count() > 0) SelectIdList(selectedFolder_->IdList());
}

void TUiCustomShellTree::FolderChanged() {
  // Swallows one message, the echo of a rename or new folder made by the tree itself.
  if (ignoreNextChange_) {
    ignoreNextChange_ = false;
    return;
  }
  if (inContextMenu_) return;
  changeTimer_->SetEnabled(false);
  changeTimer_->SetTag(kRefreshTag);
  // Each message restarts the wait, so a burst of changes ends in one refresh: 400 ms after the
  // last one with the focus here, 2000 ms without.
  changeTimer_->SetInterval(Focused() ? 400 : 2000);
  changeTimer_->SetEnabled(true);
}

// Brings the filled nodes up to date in place, so that open nodes stay open. When busy it just
// leaves refreshPending_; when a full fill is owed or the tree is empty, it fills instead.
void TUiCustomShellTree::Refresh() {
  if (Busy()) {
    refreshPending_ = true;
    return;
  }
  refreshPending_ = false;
  if (fillTreePending_ || Items()->Count() == 0) {
    FillTree();
    return;
  }
  TUiWaitCursor wait;
  // The folder selected before: the selection taken up from a folder that
  // went takes the list along (the lock below keeps it from being told).
  LPITEMIDLIST before = selectedFolder_->IdList() ? CopyIdList(nullptr, selectedFolder_->IdList()) : nullptr;
  ScopeGuard freeBefore([&] { ShellMemFree(before); });
  Items()->BeginUpdate();
  ++selectLock_;
  {
    ScopeGuard done([this] {
      --selectLock_;
      Items()->EndUpdate();
    });
    RefreshNode(Items()->GetFirstNode());
  }
  if (TUiShellTreeData* d = DataOf(Selected())) {
    // RefreshNode moves the selection up when its node goes, and under the lock the list did not
    // hear of it. A folder equal to the former one is not handed over again.
    if (!before || CompareAbsIdLists(d->AbsIdList(), before) != 0) HandToList(Selected());
  }
  WatchExpanded();
}

// Handles Node and its following siblings, then goes down into their children. Nodes closed and
// never filled are skipped, as opening them enumerates anew.
void TUiCustomShellTree::RefreshNode(TTreeNode* Node) {
  for (; Node; Node = Node->getNextSibling()) {
    TUiShellTreeData* d = DataOf(Node);
    if (d && (Node->Expanded() || Node->Count() > 0)) {
      std::shared_ptr<IShellFolder> folder = d->ShellFolder();
      std::unique_ptr<IEnumIDList> en;
      if (folder && SUCCEEDED(folder->EnumObjects(FillFlags(), &en)) && en) {
        std::vector<std::pair<LPCITEMIDLIST, void*>> have;
        for (TTreeNode* c = Node->GetFirstChild(); c; c = c->getNextSibling())
          if (TUiShellTreeData* cd = DataOf(c)) have.emplace_back(cd->RelIdList(), c);
        std::vector<LPITEMIDLIST> now, added;
        std::vector<void*> gone;
        LPITEMIDLIST item = nullptr;
        ULONG got = 0;
        while (en->Next(1, &item, &got) == S_OK && got == 1) now.push_back(item);
        DiffFolderItems(folder, have, now, gone, added);
        // The added lists are freed here, after AddItem has copied them into the records.
        ScopeGuard freeAdded([&] {
          for (LPITEMIDLIST l : added) ShellMemFree(l);
        });
        for (void* g : gone) {
          auto* node = static_cast<TTreeNode*>(g);
          // The selection moves up before the deletion, also when it lies deeper inside the
          // vanished node, so that the view does not pick a successor itself.
          if (TTreeNode* sel = Selected(); sel && (sel == node || sel->HasAsParent(node))) SetSelected(Node);
          node->Delete();
        }
        for (LPITEMIDLIST l : added) AddItem(folder.get(), d->AbsIdList(), l, Node);
        if (!added.empty()) SortChildren(Node);
        if (Node->Count() == 0 && added.empty() && !gone.empty()) Node->SetHasChildren(false);
        if (!added.empty()) Node->SetHasChildren(true);
      } else if (folder && !en && Node->Parent()) {
        // The folder is gone: its node goes, the selection to its parent.
        const AnsiString path = d->GetPathName();
        if (!path.empty() && !DirectoryExists(path)) {
          // Both neighbours are read before the deletion, as Node cannot be asked afterwards. For
          // the same reason the loop is left and the remaining siblings are handled by a new call.
          TTreeNode* next = Node->getNextSibling();
          TTreeNode* parent = Node->Parent();
          if (TTreeNode* sel = Selected(); sel && (sel == Node || sel->HasAsParent(Node))) SetSelected(parent);
          Node->Delete();
          Node = next;
          if (!Node) return;
          RefreshNode(Node);
          return;
        }
      }
    }
    if (Node->Count() > 0) RefreshNode(Node->GetFirstChild());
  }
}

// Rebuilds the set of watched directories from the nodes open now. It has to run after whatever
// opens, closes, adds or removes nodes, or changes in newly opened folders go unnoticed.
void TUiCustomShellTree::WatchExpanded() {
  watched_.clear();
  if (!options_.Contains(TUiShellTreeOption::stoDynamicRefresh) || !HandleAllocated() || windowDestroying_) {
    if (changeThread_) changeThread_->RemoveAll();
    return;
  }
  if (!changeThread_) changeThread_ = std::make_unique<TChangeHandlerThread>(Handle(), WM_SHELLFOLDERCHANGED);
  changeThread_->RemoveAll();
  // File names matter just when files are shown; otherwise each saved file would cause a refresh
  // with nothing to show.
  DWORD filter = FILE_NOTIFY_CHANGE_DIR_NAME;
  if (options_.Contains(TUiShellTreeOption::stoIncludeNonFolders)) filter |= FILE_NOTIFY_CHANGE_FILE_NAME;
  for (TTreeNode* n = Items()->GetFirstNode(); n; n = n->GetNext()) {
    TUiShellTreeData* d = DataOf(n);
    if (!d || !n->Expanded() || (n->Parent() && !n->Parent()->Expanded())) continue;
    const AnsiString path = d->GetPathName();
    int slot = 0;
    if (!path.empty() && changeThread_->AddWatch(path, filter, slot)) watched_.push_back(path);
  }
}

void TUiCustomShellTree::InvokeVerb(TTreeNode* Node, const AnsiString& Verb) {
  TUiShellTreeData* d = DataOf(Node);
  // The top node has no parent record, and no verb is run on it.
  if (!d || !d->Parent()) return;
  std::shared_ptr<IShellFolder> folder = d->ParentShellFolder();
  if (!folder) return;
  std::shared_ptr<IContextMenu> menu;
  LPCITEMIDLIST items[] = {d->RelIdList()};
  OleCheck(folder->GetUIObjectOf(GetParentFormHandle(this), 1, items, &menu));
  ::InvokeVerb(GetParentFormHandle(this), menu.get(), Verb);
  Refresh();
}

void TUiCustomShellTree::KeyDown(Word& Key, TShiftState Shift) {
  TUiCustomTreeView::KeyDown(Key, Shift);
  if (Key == 0 || IsEditing() || !options_.Contains(TUiShellTreeOption::stoDefaultKeyHandling)) return;
  TShortCut sc = ShortCut(Key, Shift);
  const TUiShellControlDefKeyRec* keys = ShellControlDefKeys();
  // Shift+Del deletes as Del does.
  if (Key == VK_DELETE) sc = ShortCut(Key, Shift - TShiftStateE::ssShift);
  int row = -1;
  // The row found is the key's place in the shared table, and the cases below rely on that table's
  // order. Changing one means changing the other.
  for (int i = 0; i < ShellControlDefKeyCount; ++i)
    if (keys[i].ShortCut == sc) row = i;
  TTreeNode* node = Selected();
  switch (row) {
    case 1: InvokeVerb(node, "delete"); Refresh(); break;
    case 2: InvokeVerb(node, "copy"); break;
    case 3: InvokeVerb(node, "cut"); break;
    case 4: InvokeVerb(node, "paste"); Refresh(); break;
    case 5: Refresh(); break;
    case 6: if (node) node->EditText(); break;
    // Keys not handled here keep their value, while a handled one is set to 0 so that nothing acts
    // on it again.
    default: return;
  }
  Key = 0;
}

bool TUiCustomShellTree::CanEdit(TTreeNode* Node) {
  TUiShellTreeData* d = DataOf(Node);
  if (d && !d->CanRename()) return false;
  return TUiCustomTreeView::CanEdit(Node);
}

// Carries a finished label edit over to the shell, then takes the new id list and name from the
// folder, not from the typed text.
void TUiCustomShellTree::Edit(const TVITEM& Item) {
  TTreeNode* node = Items()->GetNode(Item.hItem);
  TUiShellTreeData* d = DataOf(node);
  ScopeGuard ended([this] { EditEnded(); });
  // A null text means the edit was cancelled.
  if (!d || !Item.pszText) {
    TUiCustomTreeView::Edit(Item);
    return;
  }
  AnsiString name = Item.pszText;
  if (OnEdited) OnEdited(this, node, name);
  std::shared_ptr<IShellFolder> folder = d->ParentShellFolder();
  if (!folder) return;
  TUiWaitCursor wait;
  // The rename will come back as a change message, which FolderChanged is to skip. On failure the
  // flag is lowered again, or it would swallow a real change.
  ignoreNextChange_ = true;
  ++selectLock_;
  ScopeGuard unlock([this] { --selectLock_; });
  LPITEMIDLIST newList = nullptr;
  // The name goes whole: the folder refuses what it cannot take.
  const HRESULT hr = folder->SetNameOf(GetParentFormHandle(this), d->RelIdList(), name, SHGDN_INFOLDER, &newList);
  if (FAILED(hr)) {
    ignoreNextChange_ = false;
    return;
  }
  ScopeGuard freeList([&] { ShellMemFree(newList); });
  if (!newList) {
    node->SetText(GetDisplayNameOf(folder.get(), d->RelIdList(), TUiDisplayNameKind::dnkInFolder));
  } else {
    // The nodes below still have the old id inside their absolute lists and folders reached
    // through it. They drop both here and build them anew from the new list when next asked.
    for (TTreeNode* n = node->GetNext(); n && n->HasAsParent(node); n = n->GetNext())
      if (TUiShellTreeData* nd = DataOf(n)) nd->Reset();
    d->SetRelIdList(newList);
    node->SetText(GetDisplayNameOf(folder.get(), newList, TUiDisplayNameKind::dnkInFolder));
    if (node == Selected()) {
      selectedFolder_->SetIdList(d->AbsIdList());
      if (shellList_) shellList_->TreeFolderSelected(d->AbsIdList());
    }
  }
  if (node->Parent()) SortChildren(node->Parent());
}

void TUiCustomShellTree::EditEnded() {
  // Posted because the edit may still count as running here, and Refresh would put itself off
  // again.
  if (refreshPending_) PostMessage(Handle(), WM_SHELLLISTLOADED, 1, 0);
}

// The one place where a node's record is freed. The handler sees it still whole, and pointers kept
// to this node are cleared before it goes.
void TUiCustomShellTree::Delete(TTreeNode* Node) {
  TUiShellTreeData* d = DataOf(Node);
  if (d && OnDeleteItem) OnDeleteItem(this, d);
  if (Node == targetNode_) SetTarget(nullptr);
  if (Node == dragNode_) dragNode_ = nullptr;
  if (Node == lastInsertedNode_) lastInsertedNode_ = nullptr;
  Node->SetData(nullptr);
  delete d;
  TUiCustomTreeView::Delete(Node);
}

bool TUiCustomShellTree::CreateNewFolder() {
  TUiShellTreeData* d = DataOf(Selected());
  if (!d) return false;
  AnsiString name;
  ignoreNextChange_ = true;
  if (!::CreateNewFolder(d->GetPathName(), name)) {
    ignoreNextChange_ = false;
    return false;
  }
  // Gives the shell time to list the new folder before the refresh looks for it: 2100 ms on the
  // desktop, 1000 ms elsewhere.
  WaitCursorSleep(IdListSize(selectedFolder_->IdList()) <= 2 ? 2100 : 1000);
  Refresh();
  TTreeNode* sel = Selected();
  if (!sel) return true;
  // A folder that had no subfolders was never filled, and a node without
  // children does not open: it has one now.
  if (sel->Count() == 0) sel->SetHasChildren(true);
  sel->Expand(false);
  for (TTreeNode* c = sel->GetFirstChild(); c; c = c->getNextSibling())
    if (c->Text() == name) {
      c->EditText();
      break;
    }
  return true;
}

void TUiCustomShellTree::DeviceChange(TMessage& Message) {
  if (Message.WParam != DBT_DEVICEARRIVAL && Message.WParam != DBT_DEVICEREMOVECOMPLETE) return;
  // The drives are checked before the refresh, so that it works with their new state.
  ValidateDrives();
  Refresh();
}

// ---------------------------------------------------------------------------
// The shell menu

void TUiCustomShellTree::NodeContextMenu(TTreeNode* Node, TPoint& Pos, TPopupMenu*& Menu) {
  TUiCustomTreeView::NodeContextMenu(Node, Pos, Menu);
  if (!Node || !options_.Contains(TUiShellTreeOption::stoContextMenus) || Designing()) return;
  // With Menu null no popup is shown beside the shell's menu.
  Menu = nullptr;
  ShellContextMenu(Node, Pos);
}

void TUiCustomShellTree::ShellContextMenu(TTreeNode* Node, TPoint ClientPt) {
  TUiShellTreeData* d = DataOf(Node);
  // One menu (or drag) at a time.
  if (!d || inContextMenu_ || !HandleAllocated()) return;
  LPCITEMIDLIST abs = d->AbsIdList();
  if (!abs || IdListSize(abs) <= 2) return;
  std::shared_ptr<IShellFolder> folder = d->ParentShellFolder();
  if (!folder) return;
  // The top node is never renamed: its menu does not offer it.
  const UINT flags = ReadOnly() || !d->Parent() ? CMF_EXPLORE : CMF_EXPLORE | CMF_CANRENAME;
  std::shared_ptr<IContextMenu> contextMenu;
  const TUiShellMenuChoice choice =
      ShowShellContextMenu(Handle(), GetParentFormHandle(this), folder.get(), {d->RelIdList()}, flags,
                           ClientToScreen(ClientPt), inContextMenu_, currentContextMenu_, contextMenu);
  // The node may have gone while the menu was up (a refresh cannot run
  // then, but the owner's handlers can).
  bool nodeAlive = false;
  // Compares pointers without looking into Node, which may already be freed.
  for (TTreeNode* n = Items()->GetFirstNode(); n && !nodeAlive; n = n->GetNext()) nodeAlive = n == Node;
  switch (choice.Kind) {
    case TUiShellMenuChoice::TKind::None: break;
    case TUiShellMenuChoice::TKind::Own:
      if (nodeAlive) DoOwnMenuItem(Node, static_cast<int>(choice.Index));
      break;
    case TUiShellMenuChoice::TKind::Rename:
      if (nodeAlive) Node->EditText();
      break;
    case TUiShellMenuChoice::TKind::Command:
      ::InvokeVerb(GetParentFormHandle(this), contextMenu.get(), choice.Index);
      Refresh();
      break;
  }
  // Does a refresh put off while the menu was up, unless a rename has just opened the editor;
  // EditEnded sees to it then.
  if (refreshPending_ && !Busy()) Refresh();
}

void TUiCustomShellTree::DoOwnMenuItem(TTreeNode* Node, int Index) {
  // No menu here adds items of its own; a subclass that does gets the node
  // and the item here.
  (void)Node;
  (void)Index;
}

bool TUiCustomShellTree::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TUiCustomTreeView::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  return HandleAllocated() && WheelScroll(Handle(), WheelDelta);
}

void TUiCustomShellTree::WndProc(TMessage& Message) {
  // An open shell menu draws and fills its submenus through messages to this window, so they are
  // offered to it first.
  if (HandleShellMenuMessage(Message, currentContextMenu_.get(), this, OnPopupHint)) return;
  switch (Message.Msg) {
    case WM_SHELLFOLDERCHANGED:
      FolderChanged();
      return;
    case WM_NCDESTROY:
      // The registration goes with the window, whoever destroys it.
      ++selectLock_;
      {
        ScopeGuard unlock([this] { --selectLock_; });
        RegisterTarget(false);
        changeThread_.reset();
      }
      break;
    case CM_WANTSPECIALKEY:
      // While a label is edited every key goes to the editor.
      if (IsEditing()) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_SHELLLISTLOADED:
      // WParam 1 asks for the refresh put off during an edit; otherwise it is the first fill,
      // posted by CreateWnd.
      if (Message.WParam == 1) {
        if (refreshPending_ && !Busy()) Refresh();
      } else if (Items()->Count() == 0) {
        FillTree();
      }
      return;
    default: break;
  }
  TUiCustomTreeView::WndProc(Message);
}

// ---------------------------------------------------------------------------
// Drag and drop

IDropSource* TUiCustomShellTree::CreateDropSource(TMouseButton Button) { return new TDropSource(Button); }

void TUiCustomShellTree::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
  // A selection following a click goes to the list at once, without the delay meant for the
  // keyboard.
  if (hdr && hdr->code == NM_CLICK) fillPending_ = true;
  if (hdr && (hdr->code == TVN_BEGINDRAG || hdr->code == TVN_BEGINRDRAG) &&
      options_.Contains(TUiShellTreeOption::stoOleDrag)) {
    auto* nm = reinterpret_cast<NMTREEVIEW*>(Message.LParam);
    StartDrag(Items()->GetNode(nm->itemNew.hItem),
              hdr->code == TVN_BEGINRDRAG ? TMouseButton::mbRight : TMouseButton::mbLeft);
    return;
  }
  TUiCustomTreeView::CNNotify(Message);
}

void TUiCustomShellTree::StartDrag(TTreeNode* Node, TMouseButton Button) {
  dragNode_ = Node;
  if (!Node) return;
  SetDropTarget(Node);
  TUiShellTreeData* d = DataOf(Node);
  // The top node cannot be dragged: without a parent record there is no folder to name it in.
  if (!d || !d->Parent()) {
    SetDropTarget(nullptr);
    dragNode_ = nullptr;
    return;
  }
  // DoDragDrop runs its own message loop. The flag makes the tree busy meanwhile, so that no
  // refresh deletes the dragged node and no menu opens.
  inContextMenu_ = true;
  LPCITEMIDLIST items[] = {d->RelIdList()};
  IDataObject* data =
      TUiShellDataObject::Create(d->Parent()->AbsIdList(), {d->RelIdList()}, {d->GetPathName()});
  IDropSource* source = CreateDropSource(Button);
  DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  if (auto folder = d->ParentShellFolder()) {
    SFGAOF a = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
    // The shell's attribute bits for copy, move and link have the same values as the drop effects,
    // 1, 2 and 4. An item that can be copied and linked gives 5, and 5 & 7 leaves 5.
    if (SUCCEEDED(folder->GetAttributesOf(1, items, &a))) allowed = a & allowed;
  }
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT hr = DoDragDrop(data, source, allowed, &effect);
  source->Release();
  data->Release();
  inContextMenu_ = false;
  if (dragNode_) SetDropTarget(nullptr);
  dragNode_ = nullptr;
  // A drop may have moved the item away, so the tree looks again; so it does when a refresh was
  // put off during the drag.
  if (hr == DRAGDROP_S_DROP || refreshPending_) Refresh();
}

void TUiCustomShellTree::SetTarget(TTreeNode* Node) {
  if (Node == targetNode_) return;
  // The former target gets its DragLeave before it is released, to match the enter made in
  // NodeTarget.
  if (nodeTarget_) {
    nodeTarget_->DragLeave();
    nodeTarget_->Release();
    nodeTarget_ = nullptr;
  }
  targetNode_ = Node;
  SetDropTarget(Node);
}

IDropTarget* TUiCustomShellTree::NodeTarget(TTreeNode* Node) {
  SetTarget(Node);
  // Every shell node that is a folder on disk takes drops, the top node (the
  // base folder itself) too.
  TUiShellTreeData* d = DataOf(Node);
  if (!d) return nullptr;
  // Made once per node and kept while the pointer stays on it. The pointer returned is the tree's
  // own: SetTarget releases it, not the caller.
  if (!nodeTarget_) nodeTarget_ = EnterShellTarget(d->GetDropTarget(Handle()), dragData_, dragKeys_);
  return nodeTarget_;
}

HRESULT TUiCustomShellTree::DragEnter(IDataObject* DataObj, DWORD KeyState, TPoint Pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  HoldDragData(dragData_, DataObj);
  dragKeys_ = KeyState;
  hoverTime_ = ShellTickCount();
  hoverPt_ = ScreenToClient(Pt);
  lastDragPt_ = hoverPt_;
  lastScroll_ = 0;
  scrollTimer_->SetEnabled(true);
  IDropTarget* t = NodeTarget(GetNodeAt(hoverPt_.X, hoverPt_.Y));
  *Effect = t ? OverShellTarget(t, KeyState, Pt, *Effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TUiCustomShellTree::DragOver(DWORD KeyState, TPoint Pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  // Effect brings in the effects the source allows and takes out the chosen one, so it is read
  // before it is overwritten.
  const DWORD allowed = *Effect;
  TPoint c = ScreenToClient(Pt);
  lastDragPt_ = c;
  // Scrolling or opening can put another node under the pointer, so it comes before the node is
  // looked up.
  DragScrollAndExpand(c);
  *Effect = OverShellTarget(NodeTarget(GetNodeAt(c.X, c.Y)), KeyState, Pt, allowed);
  return S_OK;
}

HRESULT TUiCustomShellTree::DragLeave() {
  // The destructor and Drop call this too, so it has to work with no drag under way.
  if (scrollTimer_) scrollTimer_->SetEnabled(false);
  SetTarget(nullptr);
  HoldDragData(dragData_, nullptr);
  return S_OK;
}

HRESULT TUiCustomShellTree::Drop(IDataObject* DataObj, DWORD KeyState, TPoint Pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  const DWORD allowed = *Effect;
  *Effect = DROPEFFECT_NONE;
  TPoint c = ScreenToClient(Pt);
  TTreeNode* node = GetNodeAt(c.X, c.Y);
  TUiShellTreeData* d = DataOf(node);
  // The drop gets a target of its own, released below; the one kept for hovering is left and
  // released by DragLeave.
  IDropTarget* t = d ? d->GetDropTarget(Handle()) : nullptr;
  // The buttons held when the drag came in count at the drop, which comes
  // once they are let go.
  const DWORD keys = KeyState | (dragKeys_ & (MK_LBUTTON | MK_RBUTTON));
  if (t) {
    *Effect = DropOnShellTarget(t, DataObj, keys, Pt, allowed);
    t->Release();
    // A closed node that had nothing below it may have a subfolder now;
    // the refresh looks only into opened ones.
    if (*Effect != DROPEFFECT_NONE) ChildrenFlagAnew(node);
  }
  DragLeave();
  // For a drag begun in this tree StartDrag still has the busy flag up, so this is just noted and
  // StartDrag does it at the end.
  Refresh();
  return S_OK;
}

void TUiCustomShellTree::DragScrollAndExpand(TPoint ClientPt) {
  const DWORD now = ShellTickCount();
  // After a scroll another node may lie under the pointer, so the hover time starts again.
  if (DragEdgeScroll(Handle(), ClientRect(), ClientPt, lastScroll_)) hoverTime_ = now;
  const int w = static_cast<int>(ShellHoverWidth());
  const int h = static_cast<int>(ShellHoverHeight());
  const bool resting = ClientPt.X >= hoverPt_.X - w / 2 && ClientPt.X <= hoverPt_.X + w &&
                       ClientPt.Y >= hoverPt_.Y - h / 2 && ClientPt.Y <= hoverPt_.Y + h;
  // Leaving the small box round the resting point starts a new rest at the present one.
  if (!resting) {
    hoverPt_ = ClientPt;
    hoverTime_ = now;
    return;
  }
  if (now - hoverTime_ < ShellHoverTime()) return;
  TTreeNode* node = GetNodeAt(hoverPt_.X, hoverPt_.Y);
  if (node && node->HasChildren() && !node->Expanded()) {
    ++hoverExpandLock_;
    ScopeGuard unlock([this] { --hoverExpandLock_; });
    node->Expand(false);
  }
  // Restarted whether or not a node opened, so the next attempt waits for the full hover time.
  hoverTime_ = now;
}
