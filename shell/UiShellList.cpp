// The shell list and its item records.

#include "shell/UiShellList.h"

#include <algorithm>
#include <sys/stat.h>

#include "platform/core/Registry.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Forms.h"
#include "platform/shell/Dbt.h"
#include "platform/shell/ShellDropTarget.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WinMenus.h"

namespace {

// Lives on the stack of SortItems and travels as a number, so it has to outlast the CustomSort
// call. Column counts from 1; a negative one means descending.
struct TSortContext {
  IShellFolder* Folder;
  int Column;
};

int CALLBACK_CompareItems(LPARAM A, LPARAM B, LPARAM Context) {
  auto* a = static_cast<TUiShellListData*>(reinterpret_cast<TListItem*>(A)->Data());
  auto* b = static_cast<TUiShellListData*>(reinterpret_cast<TListItem*>(B)->Data());
  auto* c = reinterpret_cast<const TSortContext*>(Context);
  // An item without a record compares as equal to everything, as does every pair when there is no
  // folder to ask.
  if (!a || !b || !c->Folder) return 0;
  const HRESULT hr = c->Folder->CompareIDs(std::abs(c->Column) - 1, a->RelIdList(), b->RelIdList());
  // CompareIDs returns its order in the low 16 bits of the result. The cast restores the sign:
  // 0xFFFF becomes -1 instead of 65535. A failed comparison counts as equal.
  const int r = SUCCEEDED(hr) ? static_cast<std::int16_t>(HRESULT_CODE(hr)) : 0;
  return c->Column < 0 ? -r : r;
}

// By the places the folder gave the items (descending for a negative
// context).
int CALLBACK_ComparePlaces(LPARAM A, LPARAM B, LPARAM Descending) {
  auto* a = static_cast<TUiShellListData*>(reinterpret_cast<TListItem*>(A)->Data());
  auto* b = static_cast<TUiShellListData*>(reinterpret_cast<TListItem*>(B)->Data());
  if (!a || !b) return 0;
  // Gives -1, 0 or 1 by comparing, not by subtracting, so large places cannot overflow.
  const int r = a->SortPlace() < b->SortPlace() ? -1 : a->SortPlace() > b->SortPlace();
  return Descending ? -r : r;
}

// The widths of the last column set that keeps them, shared by all lists.
std::vector<int>& SharedColumnWidths() {
  static std::vector<int> widths;
  return widths;
}

// The "DirectoryCols" bytes last read (nothing read yet: not valid).
struct TDirectoryColsCache {
  // Kept apart from Bytes because a missing value also reads as empty: an empty answer that
  // follows an empty answer then counts as unchanged.
  bool Valid = false;
  std::string Bytes;
};

TDirectoryColsCache& DirectoryColsCache() {
  static TDirectoryColsCache cache;
  return cache;
}

// The value as stored (empty when missing, unreadable or over 22 bytes).
std::string ReadDirectoryCols() {
  // Trouble with the registry costs only the stored widths; SetUpColumns then stays with its
  // built-in ones.
  try {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer")) return {};
    const int size = reg.GetDataSize("DirectoryCols");
    // The size is checked against the buffer before the read, so a longer value is refused whole
    // instead of being cut.
    if (size <= 0 || size > 22 || reg.GetDataType("DirectoryCols") != TRegDataType::rdBinary) return {};
    char buf[22] = {};
    const int got = reg.ReadBinaryData("DirectoryCols", buf, sizeof buf);
    return std::string(buf, static_cast<size_t>(std::max(0, got)));
  } catch (const Exception&) {
    return {};
  }
}

// The file-name part of a path.
AnsiString NamePart(const AnsiString& Path) {
  const size_t slash = Path.find_last_of('/');
  return slash == AnsiString::npos ? Path : Path.substr(slash + 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Item records

TUiShellListData::~TUiShellListData() {
  ShellMemFree(relIdList_);
  ShellMemFree(absIdList_);
}

// Takes ownership of IdList and frees the one held before, so the list already held must not be
// passed in again. Everything cached was derived from the old ids and is dropped with them.
void TUiShellListData::SetRelIdList(LPITEMIDLIST IdList) {
  ShellMemFree(relIdList_);
  relIdList_ = IdList;
  Reset();
}

// Forgets what was worked out from the ids. The detail texts may stay in place: with the flag
// cleared, LoadDetails writes them anew before GetColumnText returns them.
void TUiShellListData::Reset() {
  ShellMemFree(absIdList_);
  absIdList_ = nullptr;
  displayName_.clear();
  detailsLoaded_ = false;
}

LPCITEMIDLIST TUiShellListData::AbsIdList() {
  // Built on first use from the list's current folder and kept. The record owns it, so callers
  // must not free it, and it ends with Reset, SetRelIdList or the record. A record must therefore
  // not be carried over to another folder.
  if (!absIdList_) absIdList_ = ConcatIdLists(nullptr, list_->FolderIdList(), relIdList_);
  return absIdList_;
}

AnsiString TUiShellListData::GetPathName() { return IdListToPath(AbsIdList()); }

AnsiString TUiShellListData::GetDisplayName() {
  // An empty name counts as not yet known and is asked for again on the next call.
  if (displayName_.empty() && list_->FolderShellFolder())
    displayName_ = GetDisplayNameOf(list_->FolderShellFolder().get(), relIdList_, TUiDisplayNameKind::dnkInFolder);
  return displayName_;
}

SFGAOF TUiShellListData::Attributes(SFGAOF Mask) {
  auto folder = list_->FolderShellFolder();
  if (!folder) return 0;
  // A removable drive is not asked whether it is read-only: that would
  // touch the medium.
  if ((Mask & SFGAO_READONLY) != 0) {
    // GetAttributesOf takes the bits asked for and leaves those that apply. This first call asks
    // only about "removable"; if it is, the read-only bit leaves the mask, and the caller sees the
    // item as not read-only.
    SFGAOF r = SFGAO_REMOVABLE;
    LPCITEMIDLIST items[] = {relIdList_};
    if (SUCCEEDED(folder->GetAttributesOf(1, items, &r)) && (r & SFGAO_REMOVABLE)) Mask &= ~SFGAO_READONLY;
  }
  SFGAOF a = Mask;
  LPCITEMIDLIST items[] = {relIdList_};
  // A failure (the item is gone) answers nothing, not the mask asked.
  if (FAILED(folder->GetAttributesOf(1, items, &a))) return 0;
  return a;
}

bool TUiShellListData::CanRename() { return (Attributes(0x40000177) & SFGAO_CANRENAME) != 0; }

bool TUiShellListData::IsLink() {
  const AnsiString path = GetPathName();
  if (path.empty()) return false;
  struct stat st {};
  // lstat looks at the link itself, where stat would follow it and describe the target. An item
  // that cannot be looked at is no link.
  return ::lstat(ToNativePath(path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

void TUiShellListData::LoadDetails() {
  if (detailsLoaded_) return;
  // Set before the call, so the details are fetched once for each Reset, even if the fetch brings
  // nothing.
  detailsLoaded_ = true;
  GetItemDetails(AbsIdList(), Attributes(SFGAO_FILESYSTEM | SFGAO_FOLDER), sizeText_, modifiedText_, typeText_);
}

AnsiString TUiShellListData::GetColumnText(int Column) {
  // Column 0 is the item's caption, its name: no text of its own.
  if (Column == 0) return {};
  // A folder with its own details names its own columns. Otherwise the numbers below must match
  // the fixed table in SetUpColumns: size, type, modified.
  if (auto details = list_->ShellDetails()) {
    SHELLDETAILS sd;
    if (FAILED(details->GetDetailsOf(relIdList_, static_cast<UINT>(Column), &sd))) return {};
    AnsiString s = StrRetToString(relIdList_, sd.str);
    // The returned string may own memory, so it is released once its text has been copied.
    FreeStrRet(sd.str);
    return s;
  }
  LoadDetails();
  switch (Column) {
    case 1: return sizeText_;
    case 2: return typeText_;
    case 3: return modifiedText_;
    default: return {};
  }
}

// ---------------------------------------------------------------------------
// The list

namespace {
// The usual growth step for item storage. Refresh replaces it for the time of its insertions and
// then puts it back.
constexpr int kShellListAllocBy = 256;
}  // namespace

TUiCustomShellList::TUiCustomShellList(TComponent* AOwner) : TUiCustomListView(AOwner) {
  InitShellControls();
  // Renamed in place: the caption is the file's name, escapes and all.
  SetHoldsNames(true);
  SetFillLastColumn(false);
  SetAutoArrange(true);
  SetAllocBy(kShellListAllocBy);
  folder_ = std::make_unique<TUiShellLocator>();
  // The one way in for a new folder: whoever changes the locator, the list follows through
  // FolderLocatorChanged.
  folder_->OnChange = [this](TObject* s) { FolderLocatorChanged(s); };
  changeTimer_ = std::make_unique<TTimer>(nullptr);
  changeTimer_->SetEnabled(false);
  changeTimer_->OnTimer = [this](TObject* s) { TimerFired(s); };
  scrollTimer_ = std::make_unique<TTimer>(nullptr);
  scrollTimer_->SetEnabled(false);
  scrollTimer_->SetInterval(100);
  // Scrolling goes on while the mouse rests at an edge and no DragOver comes, using the last point
  // seen.
  scrollTimer_->OnTimer = [this](TObject*) {
    if (dragData_) DragScroll(lastDragPt_);
  };
  smallImages_ = std::make_unique<TImageList>(nullptr);
  // The handles set below are the system's image lists. Sharing keeps them from being destroyed
  // along with these wrappers.
  smallImages_->SetShareImages(true);
  smallImages_->SetHandle(SystemImageList(TUiIconSize::isSmall));
  largeImages_ = std::make_unique<TImageList>(nullptr);
  largeImages_->SetShareImages(true);
  largeImages_->SetHandle(SystemImageList(TUiIconSize::isLarge));
  SetSmallImages(smallImages_.get());
  SetLargeImages(largeImages_.get());
  // The relay lives to the end of the process and holds a pointer to this list, so the destructor
  // has to unregister the same method.
  DeviceChangeHandler()->Register(MakeMethod<&TUiCustomShellList::DeviceChange>(this));
}

TUiCustomShellList::~TUiCustomShellList() {
  DeviceChangeHandler()->Unregister(MakeMethod<&TUiCustomShellList::DeviceChange>(this));
  if (shellTree_) {
    TUiCustomShellTree* t = shellTree_;
    // Cleared before the tree is told, so a call back from it finds no link left to undo.
    shellTree_ = nullptr;
    if (t->ShellList() == this) t->SetShellList(nullptr);
  }
  DragLeave();
  RegisterTarget(false);
  // The thread reports to this list's window and the timers call this object, so they stop before
  // the items go.
  changeThread_.reset();
  changeTimer_.reset();
  scrollTimer_.reset();
  // Raised and not lowered again: a late folder change must not start a fill in a list that is
  // being destroyed.
  ++selectLock_;
  // The base class frees the items without asking this class: the records
  // go here.
  for (int i = 0; i < Items()->Count(); ++i) {
    TListItem* item = Items()->Item(i);
    delete DataOf(item);
    item->SetData(nullptr);
  }
  // The image lists are members and go right after this body, before the base class does; it must
  // not keep pointers to them.
  SetSmallImages(nullptr);
  SetLargeImages(nullptr);
  ShellMemFree(folderIdList_);
}

void TUiCustomShellList::SetFolder(TUiShellLocator* Value) {
  if (Value) folder_->Assign(Value);
}

void TUiCustomShellList::SetOptions(TUiShellListOptions Value) {
  const TUiShellListOptions old = options_;
  options_ = Value;
  // While loading or without a window the options are only stored. CreateWnd and the next fill act
  // on them.
  if (loading_ || !HandleAllocated()) return;
  if (old.Contains(TUiShellListOption::sloOleDrop) != Value.Contains(TUiShellListOption::sloOleDrop))
    RegisterTarget(Value.Contains(TUiShellListOption::sloOleDrop));
  // Switching off keeps the thread and drops only its watches; switching on again reuses it.
  // Options not compared in this method are read at the moment they matter.
  if (old.Contains(TUiShellListOption::sloDynamicRefresh) != Value.Contains(TUiShellListOption::sloDynamicRefresh)) {
    if (Value.Contains(TUiShellListOption::sloDynamicRefresh)) WatchFolder();
    else if (changeThread_) {
      changeThread_->RemoveAll();
      watched_.clear();
    }
  }
  if (old.Contains(TUiShellListOption::sloShowHidden) != Value.Contains(TUiShellListOption::sloShowHidden) ||
      old.Contains(TUiShellListOption::sloHideFoldersWhenLinkedToTree) !=
          Value.Contains(TUiShellListOption::sloHideFoldersWhenLinkedToTree))
    Refresh();
}

void TUiCustomShellList::SetFileFilter(const AnsiString& Value) {
  const AnsiString old = fileFilter_;
  fileFilter_ = Value;
  if (Value != old) {
    if (!filterMasks_) filterMasks_ = std::make_unique<TStringList>();
    filterMasks_->Clear();
    size_t start = 0;
    // Splits at semicolons and skips empty pieces: "*.txt;;*.doc" gives two masks. The last piece
    // ends at the string's size, which puts start one past it and ends the loop.
    while (start <= Value.size()) {
      const size_t end = std::min(Value.find(';', start), Value.size());
      const AnsiString piece = Value.substr(start, end - start);
      if (!piece.empty()) filterMasks_->Add(piece);
      start = end + 1;
    }
    if (!loading_ && options_.Contains(TUiShellListOption::sloAutoFill)) FillList();
  } else if (old.empty()) {
    filterMasks_.reset();
  }
}

void TUiCustomShellList::SetShellTree(TUiCustomShellTree* Value) {
  if (Value == shellTree_) return;
  if (Value) {
    // The tree links both ways (TreeLinked) and shows the list its folder.
    Value->SetShellList(this);
    return;
  }
  // The own pointer goes first, as in the destructor, so that the two sides do not keep unlinking
  // each other.
  TUiCustomShellTree* old = shellTree_;
  shellTree_ = nullptr;
  if (old->ShellList() == this) old->SetShellList(nullptr);
  old->RemoveFreeNotification(this);
}

void TUiCustomShellList::Notification(TComponent* AComponent, TOperation Operation) {
  TUiCustomListView::Notification(AComponent, Operation);
  // The tree is being destroyed; without this the list would go on using a dead pointer.
  if (Operation == TOperation::opRemove && AComponent == shellTree_) shellTree_ = nullptr;
}

TUiShellListData* TUiCustomShellList::GetSelectedItem() { return DataOf(Selected()); }

TUiShellListData* TUiCustomShellList::GetItemData(int Index) { return DataOf(Items()->Item(Index)); }

void TUiCustomShellList::Loaded() {
  // While this is set, option and filter changes are stored without a fill, and selections handed
  // over by the tree are ignored.
  loading_ = true;
  {
    ScopeGuard done([this] { loading_ = false; });
    TUiCustomListView::Loaded();
  }
  // The fill is posted, not called, so it runs from the message loop after loading has finished.
  // CreateWnd may post the same message; WndProc fills only if the list is still empty.
  if (options_.Contains(TUiShellListOption::sloAutoFill) && Items()->Count() == 0 && HandleAllocated())
    PostMessage(Handle(), WM_SHELLLISTLOADED, 0, 0);
}

void TUiCustomShellList::CreateWnd() {
  TUiCustomListView::CreateWnd();
  if (options_.Contains(TUiShellListOption::sloOleDrop)) RegisterTarget(true);
  if (!loading_ && options_.Contains(TUiShellListOption::sloAutoFill) && Items()->Count() == 0)
    PostMessage(Handle(), WM_SHELLLISTLOADED, 0, 0);
}

void TUiCustomShellList::DestroyWnd() {
  // The widths must be saved while the columns still exist, and the drop target and the watching
  // thread must let go of the window before it is destroyed.
  SaveColumnWidths();
  DragLeave();
  RegisterTarget(false);
  changeThread_.reset();
  watched_.clear();
  {
    // Clearing changes the selection; the lock keeps any folder change this sets off from
    // refilling a window that is on its way out.
    ++selectLock_;
    ScopeGuard unlock([this] { --selectLock_; });
    Items()->Clear();
  }
  TUiCustomListView::DestroyWnd();
}

void TUiCustomShellList::SelectAll() {
  Items()->BeginUpdate();
  ScopeGuard done([this] { Items()->EndUpdate(); });
  for (int i = 0; i < Items()->Count(); ++i) Items()->Item(i)->SetSelected(true);
}

// StartDrag sets inContextMenu_ as well, so a running drag counts as busy. A refill at such a time
// would free records whose ids the menu, the drag or the editor still uses.
bool TUiCustomShellList::Busy() const { return inContextMenu_ || IsEditing(); }

// Used by both the full fill and the refresh: if the two asked for different kinds, the refresh
// would take the difference for new or vanished items.
SHCONTF TUiCustomShellList::FillFlags() const {
  SHCONTF f = SHCONTF_FOLDERS | SHCONTF_NONFOLDERS;
  if (options_.Contains(TUiShellListOption::sloShowHidden)) f |= SHCONTF_INCLUDEHIDDEN;
  return f;
}

void TUiCustomShellList::DoFillStart() {
  if (OnFillStart) OnFillStart(this);
}

void TUiCustomShellList::DoFillComplete() {
  if (OnFillComplete) OnFillComplete(this);
}

void TUiCustomShellList::DoFolderChanged() {
  if (OnFolderChanged) OnFolderChanged(this);
}

bool TUiCustomShellList::DoDblClickOpen() {
  bool handled = false;
  if (OnDblClickOpen) OnDblClickOpen(this, handled);
  return handled;
}

// ---------------------------------------------------------------------------
// Filling

void TUiCustomShellList::FolderLocatorChanged(TObject*) {
  // selectLock_ is a counter, so nested holders work. At 0 the list moves the tree and fills
  // itself; a change that arrives while it is raised leaves both to whoever holds the lock, and
  // only the event below is sent.
  if (selectLock_ <= 0) {
    ++selectLock_;
    ScopeGuard unlock([this] { --selectLock_; });
    if (shellTree_) shellTree_->SelectIdList(folder_->IdList());
    FillList();
  }
  DoFolderChanged();
}

// Reads the folder from scratch: old items out, bind, columns, new items, sort, focus, watch.
// Refresh is the lighter way, which keeps the items still present. A failure to open a folder that
// still exists is raised to the caller with the list already emptied.
void TUiCustomShellList::FillList() {
  if (!HandleAllocated()) return;
  if (Busy()) {
    // The folder may have changed: the later refresh must fill anew.
    refreshPending_ = true;
    fullFillPending_ = true;
    return;
  }
  // Both notes are cleared before the work, so a request that arrives during the fill is not lost.
  fullFillPending_ = false;
  refreshPending_ = false;
  {
    TUiWaitCursor wait;
    {
      ++selectLock_;
      ScopeGuard unlock([this] { --selectLock_; });
      SetSelected(nullptr);
      Items()->BeginUpdate();
      ScopeGuard endUpdate([this] { Items()->EndUpdate(); });
      // The old items go before the new folder is bound: their records build absolute ids from
      // folderIdList_, which FillItems replaces.
      Items()->Clear();
    }
    std::shared_ptr<IShellFolder> folder;
    const HRESULT hr = BindToFolder(folder_->IdList(), folder);
    if (FAILED(hr) || !folder) {
      // The folder is gone: its nearest existing ancestor is shown.
      const AnsiString path = folder_->PathName();
      if (!path.empty() && !DirectoryExists(path)) {
        // This sets the locator to a folder that exists and fills the list for it, so this run has
        // nothing more to do.
        GoToExistingAncestor();
        return;
      }
      // Also covers a bind that reports success but gives no folder; that is raised as E_FAIL.
      OleCheck(FAILED(hr) ? hr : E_FAIL);
    }
    PrepareFilter();
    ScopeGuard freeFilter([this] { FreeFilter(); });
    // FillItems sets this when it could add the items already sorted, which spares the sort below.
    filledInOrder_ = false;
    FillItems(folder, folder_->IdList());
  }
  if (!filledInOrder_) SortItems();
  // Focus without selection: the keyboard has a place to start from, but nothing is chosen.
  if (Items()->Count() > 0) Items()->Item(0)->SetFocused(true);
  if (ViewStyle() == TViewStyle::vsIcon || ViewStyle() == TViewStyle::vsSmallIcon) {
    SendMessage(Handle(), WM_VSCROLL, SB_TOP, 0);
    SendMessage(Handle(), WM_HSCROLL, SB_TOP, 0);
  }
  // Comes last because the watch is set on folderIdList_, which FillItems has just replaced.
  if (options_.Contains(TUiShellListOption::sloDynamicRefresh)) WatchFolder();
}

void TUiCustomShellList::FillItems(const std::shared_ptr<IShellFolder>& Folder, LPCITEMIDLIST IdList) {
  Items()->BeginUpdate();
  ScopeGuard endUpdate([this] { Items()->EndUpdate(); });
  DoFillStart();
  // One folder's state stays together: on a failure the list shows the new
  // folder with no items, never old ids against a new folder.
  ShellMemFree(folderIdList_);
  // A copy of its own, since the ids passed in belong to the locator and change with it.
  folderIdList_ = CopyIdList(nullptr, IdList);
  folderShellFolder_ = Folder;
  shellDetails_ = GetShellDetails(Folder);
  std::vector<TUiShellListData*> records;
  // Deletes the records still in the vector, however the function is left. An entry is nulled or
  // removed as soon as its record is handed on, so none is deleted twice.
  ScopeGuard freeRecords([&] {
    for (TUiShellListData* r : records) delete r;
  });
  try {
    SetUpColumns();
    std::unique_ptr<IEnumIDList> en;
    if (FAILED(Folder->EnumObjects(FillFlags(), &en)) || !en) {
      const AnsiString path = IdListToPath(IdList);
      // Posted, not called: going to another folder from here would start a fill inside this one.
      if (!path.empty() && !DirectoryExists(path)) PostMessage(Handle(), WM_SHELLLISTLOADED, 2, 0);
      return;
    }
    HRESULT hr = S_OK;
    for (;;) {
      LPITEMIDLIST item = nullptr;
      ULONG got = 0;
      hr = en->Next(1, &item, &got);
      if (hr != S_OK || got != 1) break;
      auto* r = new TUiShellListData(this);
      r->SetRelIdList(item);
      records.push_back(r);
    }
    // S_FALSE and these two codes count as a normal end of the enumeration, and the items read so
    // far are used. Any other failure is raised.
    if (FAILED(hr) && hr != E_FAIL && hr != static_cast<HRESULT>(0x80070103)) OleCheck(hr);
    // Offered in the order the folder gave them; the refused go at once.
    struct TAccepted {
      int Place;
      TUiShellListData* Record;
      SFGAOF Attributes;
    };
    std::vector<TAccepted> accepted;
    accepted.reserve(records.size());
    for (size_t i = 0; i < records.size(); ++i) {
      SFGAOF a = 0;
      // The attributes found here are kept beside the record, so AddRecord does not have to ask
      // the folder again.
      if (ShouldAddItem(records[i]->RelIdList(), a)) {
        accepted.push_back({0, records[i], a});
      } else {
        delete records[i];
      }
      records[i] = nullptr;
    }
    records.clear();
    for (const TAccepted& t : accepted) records.push_back(t.Record);
    // Added in the order the list sorts them into (stable, as the sort is),
    // so the sort after the fill has nothing to do. The places sort beside
    // their records: no record is read again for it.
    if (AskPlaces(records)) {
      // Negated places sort descending while equal ones keep the folder's order, which reversing
      // an ascending result would not do. Places 1, 3, 3 become -1, -3, -3: the two threes come
      // first, in their old order.
      for (TAccepted& t : accepted) t.Place = sortColumn_ < 0 ? -t.Record->SortPlace() : t.Record->SortPlace();
      std::stable_sort(accepted.begin(), accepted.end(),
                       [](const TAccepted& a, const TAccepted& b) { return a.Place < b.Place; });
      // Brings the records into the same order as accepted, since the loop below takes each record
      // and its attributes by one index.
      for (size_t i = 0; i < accepted.size(); ++i) records[i] = accepted[i].Record;
      filledInOrder_ = true;
    }
    for (size_t i = 0; i < records.size(); ++i) {
      TUiShellListData* r = records[i];
      // AddRecord owns the record from the call on, even when it throws, so it must leave this
      // vector first.
      records[i] = nullptr;
      AddRecord(r, accepted[i].Attributes);
    }
  } catch (...) {
    // No half-filled list is left behind. The new folder's ids stay set, and the exception goes on
    // to the caller.
    ++selectLock_;
    ScopeGuard unlock([this] { --selectLock_; });
    Items()->Clear();
    throw;
  }
  // Not reached when the enumeration could not start or an exception was raised, so OnFillStart is
  // not always followed by this event.
  DoFillComplete();
}

bool TUiCustomShellList::ShouldAddItem(LPCITEMIDLIST RelIdList, SFGAOF& Attributes) {
  Attributes = 0x720B0000;
  LPCITEMIDLIST items[] = {RelIdList};
  // On entry Attributes holds the bits asked about, on return those the item has. InsertItem later
  // reads the share, link and hidden bits from the same answer. An item the folder cannot describe
  // is left out.
  if (FAILED(folderShellFolder_->GetAttributesOf(1, items, &Attributes))) return false;
  if (!options_.Contains(TUiShellListOption::sloNonFilesystemAncestors) &&
      !(Attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)))
    return false;
  // Only folders on disk are hidden for the tree's sake; a folder outside the file system stays in
  // the list.
  if (options_.Contains(TUiShellListOption::sloHideFoldersWhenLinkedToTree) && shellTree_ &&
      (Attributes & SFGAO_FILESYSTEM) && (Attributes & SFGAO_FOLDER))
    return false;
  return DoAddItem(folderShellFolder_.get(), RelIdList, Attributes);
}

bool TUiCustomShellList::DoAddItem(IShellFolder* Folder, LPCITEMIDLIST RelIdList, SFGAOF Attributes) {
  bool allow = true;
  // filterMatches_ serves only as a sign that a filter is active: PrepareFilter creates it, and
  // nothing is put into it. Folders pass so that they can still be entered.
  if (filterMatches_ && !(Attributes & SFGAO_FOLDER)) {
    // The parsing name is used because the displayed one may lack the extension that the masks
    // test.
    const AnsiString name = NamePart(GetDisplayNameOf(Folder, RelIdList, TUiDisplayNameKind::dnkForParsing));
    allow = MatchesFilter(name, Attributes);
  }
  // Called after the filter, so the handler starts from the filter's verdict.
  if (OnAddItem) OnAddItem(this, Folder, folderIdList_, RelIdList, Attributes, allow);
  return allow;
}

// Items()->Add() has no room for a record, so it is left in pendingData_ for InsertItem, which
// runs inside that call. Ownership passes to this method at once.
void TUiCustomShellList::AddRecord(TUiShellListData* Data, SFGAOF Attributes) {
  pendingData_ = Data;
  pendingAttributes_ = Attributes;
  // Stands outside the try block, so the catch below still sees pendingData_ and can tell whether
  // InsertItem took the record. If it did, the item has it and nothing is deleted here.
  ScopeGuard clear([this] { pendingData_ = nullptr; });
  try {
    Items()->Add();
  } catch (...) {
    if (pendingData_) delete pendingData_;
    throw;
  }
}

void TUiCustomShellList::InsertItem(TListItem* Item) {
  if (pendingData_) {
    Item->SetData(pendingData_);
    pendingData_ = nullptr;
    // An item shows one overlay, so a shared link is marked as shared.
    if (pendingAttributes_ & SFGAO_SHARE) Item->SetOverlayIndex(0);
    else if (pendingAttributes_ & SFGAO_LINK) Item->SetOverlayIndex(1);
    if (pendingAttributes_ & SFGAO_HIDDEN) Item->SetCut(true);
    // One text for each column after the name. Without details from the folder these are the three
    // fixed ones: size, type and modified.
    const int subs = shellDetails_ ? std::max(0, Columns()->Count() - 1) : 3;
    // The window learns of the empty texts once, not once for each.
    Item->SubItems()->BeginUpdate();
    ScopeGuard subsDone([Item] { Item->SubItems()->EndUpdate(); });
    Item->SubItems()->SetCapacityValue(subs);
    // Left empty on purpose: CNNotify reads an empty text as "ask the record", so details are
    // worked out only for rows that are drawn.
    for (int i = 0; i < subs; ++i) Item->SubItems()->Add("");
  }
  TUiCustomListView::InsertItem(Item);
}

void TUiCustomShellList::PrepareFilter() {
  // Null means no filter, and DoAddItem then accepts everything. That is also the result for a
  // folder without a path and for any list of masks with a catch-all in it, such as "*.txt;*".
  filterMatches_.reset();
  const AnsiString path = folder_->PathName();
  if (path.empty() || fileFilter_.empty() || fileFilter_ == "*" || fileFilter_ == "*.*" || !filterMasks_) return;
  filterMatches_ = std::make_unique<std::vector<AnsiString>>();
  for (int i = 0; i < filterMasks_->Count(); ++i) {
    if (filterMasks_->Strings(i) == "*" || filterMasks_->Strings(i) == "*.*") {
      filterMatches_.reset();
      return;
    }
  }
}

bool TUiCustomShellList::MatchesFilter(const AnsiString& Name, SFGAOF Attributes) {
  if (Attributes & SFGAO_FOLDER) return true;
  if (!filterMasks_) return true;
  // Each item's own name is matched: no second pass over the folder.
  for (int i = 0; i < filterMasks_->Count(); ++i)
    if (MatchesMask(Name, filterMasks_->Strings(i))) return true;
  return false;
}

void TUiCustomShellList::FreeFilter() { filterMatches_.reset(); }

// ---------------------------------------------------------------------------
// Columns and sorting

TUiCustomShellList::TColumnMemory TUiCustomShellList::ColumnMemory() {
  return {SharedColumnWidths(), DirectoryColsCache().Valid, DirectoryColsCache().Bytes};
}

// Replaces what all lists share. Columns already on screen keep their widths until the next
// SetUpColumns.
void TUiCustomShellList::SetColumnMemory(const TColumnMemory& Memory) {
  SharedColumnWidths() = Memory.Widths;
  DirectoryColsCache() = {Memory.StoredRead, Memory.Stored};
}

void TUiCustomShellList::SaveColumnWidths() {
  // Only columns marked as file details are remembered, so the different columns of a place
  // without a path do not overwrite these widths.
  if (!detailColumns_ || Columns()->Count() == 0) return;
  auto& w = SharedColumnWidths();
  w.clear();
  for (int i = 0; i < Columns()->Count(); ++i) w.push_back(Columns()->Item(i)->Width());
}

void TUiCustomShellList::SetUpColumns() {
  // Has to come before the columns are cleared, or widths the user has just dragged would be lost.
  SaveColumnWidths();
  Columns()->Clear();
  const auto& saved = SharedColumnWidths();
  if (!shellDetails_) {
    struct {
      const char* caption;
      int width;
      TAlignment align;
    } const fixed[] = {{"Name", 200, taLeftJustify},
                       {"Size", 60, taRightJustify},
                       {"Type", 100, taLeftJustify},
                       {"Modified", 120, taLeftJustify}};
    for (const auto& f : fixed) {
      TListColumn* c = Columns()->Add();
      c->SetCaption(f.caption);
      c->SetWidth(f.width);
      c->SetAlignment(f.align);
    }
    // The stored widths, unless the user's last widths are kept and the
    // stored value has not changed since it was read.
    const std::string cols = ReadDirectoryCols();
    TDirectoryColsCache& cache = DirectoryColsCache();
    // Compared before the cache takes the new bytes. If the stored value has changed since the
    // last fill it wins over the remembered widths; if not, the remembered ones win.
    const bool unchanged = cache.Valid && cache.Bytes == cols;
    cache.Valid = true;
    cache.Bytes = cols;
    if (unchanged && !saved.empty()) {
      for (size_t i = 0; i < saved.size() && static_cast<int>(i) < Columns()->Count(); ++i)
        Columns()->Item(static_cast<int>(i))->SetWidth(saved[i]);
    } else {
      // Two bytes for each width, low byte first: 0xC8 0x00 is 200. An odd byte at the end is
      // ignored, and at most the four fixed columns are set.
      for (int i = 0; i < 4 && static_cast<size_t>(2 * i + 1) < cols.size(); ++i) {
        // Through unsigned char, since a plain char may be signed and 0xC8 would then give a
        // negative width.
        const auto lo = static_cast<unsigned char>(cols[2 * static_cast<size_t>(i)]);
        const auto hi = static_cast<unsigned char>(cols[2 * static_cast<size_t>(i) + 1]);
        Columns()->Item(i)->SetWidth(lo | (hi << 8));
      }
    }
    detailColumns_ = true;
  } else {
    for (UINT i = 0;; ++i) {
      SHELLDETAILS sd;
      // Asked without an item, the folder describes the column itself. The first failure marks the
      // end of the columns.
      if (FAILED(shellDetails_->GetDetailsOf(nullptr, i, &sd))) break;
      TListColumn* c = Columns()->Add();
      c->SetCaption(StrRetToString(nullptr, sd.str));
      FreeStrRet(sd.str);
      c->SetAlignment(sd.fmt == LVCFMT_RIGHT ? taRightJustify : sd.fmt == LVCFMT_CENTER ? taCenter : taLeftJustify);
      // The folder gives the width in characters; seven pixels are taken for each, so 20
      // characters make 140.
      c->SetWidth(sd.cxChar * 7);
    }
    detailColumns_ = !IdListToPath(folderIdList_).empty();
    if (detailColumns_)
      for (size_t i = 0; i < saved.size() && static_cast<int>(i) < Columns()->Count(); ++i)
        Columns()->Item(static_cast<int>(i))->SetWidth(saved[i]);
  }
  // A folder may have fewer columns than the last one. The mark then goes to the first column,
  // while sortColumn_ keeps the choice. A sortColumn_ of 0 gives -1, no marked column.
  const int col = std::abs(sortColumn_) > Columns()->Count() ? 1 : std::abs(sortColumn_);
  SetHeaderSortColumn(col - 1);
  SetHeaderSortDescending(sortColumn_ < 0);
}

// sortColumn_ counts from 1, is negative for descending, and is 0 for plain order by caption.
void TUiCustomShellList::SortItems() {
  if (sortColumn_ == 0) {
    AlphaSort();
    return;
  }
  // The folder places every item once; the list then sorts by the places,
  // in the same order as comparing the items pair by pair.
  std::vector<TUiShellListData*> records;
  records.reserve(static_cast<size_t>(Items()->Count()));
  for (int i = 0; i < Items()->Count(); ++i)
    if (TUiShellListData* d = DataOf(Items()->Item(i))) records.push_back(d);
  if (AskPlaces(records)) {
    CustomSort(&CALLBACK_ComparePlaces, sortColumn_ < 0 ? 1 : 0);
    return;
  }
  // The way for a folder that cannot rank its items: it is asked again for each pair.
  TSortContext c{folderShellFolder_.get(), sortColumn_};
  CustomSort(&CALLBACK_CompareItems, reinterpret_cast<LPARAM>(&c));
}

// All or nothing: places are written to the records only when the whole ranking succeeded. On
// false the records are untouched and the caller has to order them another way. Records must hold
// no null entries.
bool TUiCustomShellList::AskPlaces(const std::vector<TUiShellListData*>& Records) {
  if (sortColumn_ == 0 || !folderShellFolder_) return false;
  std::vector<LPCITEMIDLIST> ids;
  ids.reserve(Records.size());
  for (TUiShellListData* r : Records) ids.push_back(r->RelIdList());
  std::vector<int> places(ids.size());
  if (FAILED(folderShellFolder_->RankIDs(std::abs(sortColumn_) - 1, static_cast<UINT>(ids.size()), ids.data(),
                                         places.data())))
    return false;
  for (size_t i = 0; i < Records.size(); ++i) Records[i]->SetSortPlace(places[i]);
  return true;
}

void TUiCustomShellList::ColumnClick(TListColumn* Column) {
  const int before = HeaderSortColumn();
  const bool beforeDesc = HeaderSortDescending();
  if (OnColumnClick) OnColumnClick(this, Column);
  // A handler that has changed the header's sort marks has taken over the sorting, so nothing more
  // is done.
  if (!Column || HeaderSortColumn() != before || HeaderSortDescending() != beforeDesc) return;
  const int n = Column->Index() + 1;
  // A second click on the same column turns the order round: 3 becomes -3, then 3 again. Another
  // column starts ascending.
  sortColumn_ = std::abs(sortColumn_) == n ? -sortColumn_ : n;
  SetHeaderSortColumn(n - 1);
  SetHeaderSortDescending(sortColumn_ < 0);
  SortItems();
}

// ---------------------------------------------------------------------------
// Texts and icons on request

void TUiCustomShellList::CNNotify(TMessage& Message) {
  auto* hdr = reinterpret_cast<NMHDR*>(Message.LParam);
  if (hdr && (hdr->code == LVN_BEGINDRAG || hdr->code == LVN_BEGINRDRAG) &&
      options_.Contains(TUiShellListOption::sloOleDrag)) {
    // The shell's drag replaces the control's own, so the notification does not reach the base
    // class. StartDrag comes back only after the drop or the cancel.
    SetDragStarted(true);
    StartDrag(hdr->code == LVN_BEGINRDRAG ? TMouseButton::mbRight : TMouseButton::mbLeft);
    return;
  }
  if (hdr && hdr->code == LVN_GETDISPINFO) {
    auto* di = reinterpret_cast<NMLVDISPINFO*>(Message.LParam);
    auto* item = reinterpret_cast<TListItem*>(di->item.lParam);
    TUiShellListData* d = DataOf(item);
    // Without a record the base class answers, at the end of the method.
    if (d) {
      if (di->item.mask & LVIF_TEXT) {
        AnsiString s;
        const int sub = di->item.iSubItem;
        if (sub == 0) {
          // The name is stored as the caption on the first request; later requests read it from
          // there.
          if (item->Caption().empty()) item->SetCaption(d->GetDisplayName());
          s = item->Caption();
        } else if (sub <= item->SubItems()->Count()) {
          s = item->SubItems()->Strings(sub - 1);
          // A text set in the item wins. One from the record is passed on without being stored in
          // the item, so it is asked for again at the next request.
          if (s.empty()) s = d->GetColumnText(sub);
        }
        if (di->item.pszText && di->item.cchTextMax > 0) {
          // Leaves room for the closing zero: a buffer of 260 takes at most 259 characters.
          const size_t n = std::min(s.size(), static_cast<size_t>(di->item.cchTextMax - 1));
          std::copy_n(s.data(), n, di->item.pszText);
          di->item.pszText[n] = '\0';
        }
      }
      if ((di->item.mask & LVIF_IMAGE) && di->item.iSubItem == 0) {
        if (OnGetImageIndex) OnGetImageIndex(this, item);
        // An index of 1 or more, set by the handler or earlier, is used as it is. Anything lower
        // leaves the choice to the system's icon for the item.
        di->item.iImage = item->ImageIndex() >= 1
                              ? item->ImageIndex()
                              : GetIconIndex(d->AbsIdList(), SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON);
      }
      Message.Result = 0;
      return;
    }
  }
  TUiCustomListView::CNNotify(Message);
}

// ---------------------------------------------------------------------------
// Navigation

std::vector<LPCITEMIDLIST> TUiCustomShellList::SelectedRelIdLists() {
  // The pointers belong to the records and hold only while the items do. They must not be freed,
  // or used after a fill.
  std::vector<LPCITEMIDLIST> v;
  for (int i = 0; i < Items()->Count(); ++i) {
    TListItem* it = Items()->Item(i);
    if (it->Selected())
      if (TUiShellListData* d = DataOf(it)) v.push_back(d->RelIdList());
  }
  return v;
}

void TUiCustomShellList::EnterFolder(LPCITEMIDLIST AbsIdList) {
  // The ids often belong to a record of this list, as in OpenSelected, and clearing the items
  // below deletes that record.
  LPITEMIDLIST copy = CopyIdList(nullptr, AbsIdList);
  ScopeGuard freeCopy([&] { ShellMemFree(copy); });
  {
    ++selectLock_;
    ScopeGuard unlock([this] { --selectLock_; });
    Items()->Clear();
  }
  if (shellTree_) {
    shellTree_->SelectIdList(copy);
    // The tree hands the folder back at once when it selected it.
    if (CompareAbsIdLists(folderIdList_, copy) == 0 && Items()->Count() > 0) return;
  }
  folder_->SetIdList(copy);
}

void TUiCustomShellList::OpenSelected() {
  if (options_.Contains(TUiShellListOption::sloDontChangeFolder)) return;
  std::vector<LPCITEMIDLIST> sel = SelectedRelIdLists();
  if (sel.empty() || !folderShellFolder_) return;
  // A single folder, or a link to one, is entered in this list. Anything else, several folders
  // included, goes to the handler and then to the shell's default command.
  if (sel.size() == 1) {
    TUiShellListData* d = GetSelectedItem();
    if (!d) return;
    const SFGAOF a = d->Attributes(SFGAO_FOLDER | SFGAO_LINK | SFGAO_FILESYSTEM);
    if (a & SFGAO_FOLDER) {
      EnterFolder(d->AbsIdList());
      return;
    }
    if (d->IsLink()) {
      TUiShortcutInfo info;
      info.ResolveMode = 1;
      if (SUCCEEDED(ReadShortcutInfo(d->GetPathName(), info, false)) &&
          (info.FindData.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        LPITEMIDLIST target = nullptr;
        if (SUCCEEDED(PathToIdList(info.Path, target))) {
          ScopeGuard freeTarget([&] { ShellMemFree(target); });
          EnterFolder(target);
          return;
        }
      }
    }
  }
  // A handler that reports the opening as done keeps the shell from starting the item a second
  // time.
  if (DoDblClickOpen()) return;
  std::shared_ptr<IContextMenu> menu;
  OleCheck(folderShellFolder_->GetUIObjectOf(GetParentFormHandle(this), static_cast<UINT>(sel.size()), sel.data(),
                                             &menu));
  if (!menu) return;
  // The menu's default command, for one item or several.
  const int offset = DefaultCommandOffset(menu.get());
  if (offset < 0) return;
  ::InvokeVerb(GetParentFormHandle(this), menu.get(), static_cast<UINT>(offset));
  if (FolderOnNetwork()) Refresh();
}

void TUiCustomShellList::GoUp() {
  if (options_.Contains(TUiShellListOption::sloDontChangeFolder)) return;
  if (shellTree_) {
    TTreeNode* sel = shellTree_->Selected();
    // At the top of the tree, or with nothing selected there, the list finds the parent from its
    // own ids.
    if (sel && sel->Parent()) {
      shellTree_->SetSelected(sel->Parent());
      // The tree settles before it hands over; go now.
      shellTree_->ChangeTimer()->SetEnabled(false);
      if (auto* d = static_cast<TUiShellTreeData*>(sel->Parent()->Data())) folder_->SetIdList(d->AbsIdList());
      return;
    }
  }
  LPCITEMIDLIST cur = folder_->IdList();
  // Two bytes are just the end mark of an id list: this is the root, and nothing lies above it.
  if (!cur || IdListSize(cur) <= 2) return;
  TUiIdListArray a(cur);
  // The list without its last id, which is the parent folder.
  LPITEMIDLIST up = CopyIdList(nullptr, a.Head(1));
  ScopeGuard freeUp([&] { ShellMemFree(up); });
  folder_->SetIdList(up);
}

bool TUiCustomShellList::FolderOnNetwork() {
  const AnsiString path = IdListToPath(folderIdList_);
  if (path.empty()) return false;
  return GetDriveType(ToNativePath(path)) == DRIVE_REMOTE;
}

void TUiCustomShellList::DblClick() {
  TUiCustomListView::DblClick();
  if (Selected()) OpenSelected();
}

void TUiCustomShellList::KeyPress(char& Key) {
  // The base class and its handlers come first. A key they set to 0 matches nothing below, and a
  // key used here is set to 0 so that it goes no further.
  TUiCustomListView::KeyPress(Key);
  if (!options_.Contains(TUiShellListOption::sloDefaultKeyHandling) || IsEditing()) return;
  if (Key == '\b') {
    Key = 0;
    GoUp();
  } else if (Key == '\r') {
    Key = 0;
    OpenSelected();
  }
}

void TUiCustomShellList::InvokeVerbOnSelection(const AnsiString& Verb) {
  std::vector<LPCITEMIDLIST> sel = SelectedRelIdLists();
  if (sel.empty() || !folderShellFolder_) return;
  std::shared_ptr<IContextMenu> menu;
  // One menu for the whole selection, so the verb runs once for all items together.
  OleCheck(folderShellFolder_->GetUIObjectOf(GetParentFormHandle(this), static_cast<UINT>(sel.size()), sel.data(),
                                             &menu));
  if (menu) ::InvokeVerb(GetParentFormHandle(this), menu.get(), Verb);
}

void TUiCustomShellList::KeyDown(Word& Key, TShiftState Shift) {
  TUiCustomListView::KeyDown(Key, Shift);
  if (Key == 0 || IsEditing() || !options_.Contains(TUiShellListOption::sloDefaultKeyHandling)) return;
  TShortCut sc = ShortCut(Key, Shift);
  // Delete is looked up without Shift, so Shift+Delete finds the same row as Delete.
  if (Key == VK_DELETE) sc = ShortCut(Key, Shift - TShiftStateE::ssShift);
  const TUiShellControlDefKeyRec* keys = ShellControlDefKeys();
  int row = -1;
  for (int i = 0; i < ShellControlDefKeyCount; ++i)
    if (keys[i].ShortCut == sc) row = i;
  // The cases are positions in the key table, so the two must be kept in the same order. If a
  // shortcut stands there twice, the later row wins.
  switch (row) {
    case 0: SelectAll(); break;
    case 1: InvokeVerbOnSelection("delete"); Refresh(); break;
    case 2: InvokeVerbOnSelection("copy"); if (FolderOnNetwork()) Refresh(); break;
    case 3: InvokeVerbOnSelection("cut"); if (FolderOnNetwork()) Refresh(); break;
    case 4: {
      // Paste goes through the folder's own menu; the root (the desktop)
      // is its folder on disk.
      std::shared_ptr<IContextMenu> menu;
      if (SUCCEEDED(GetUIObjectOfAbsIdList(folderIdList_, menu)) && menu)
        ::InvokeVerb(GetParentFormHandle(this), menu.get(), AnsiString("paste"));
      Refresh();
      break;
    }
    // A full fill, unlike the Refresh of the other keys: columns and sort order are made anew as
    // well.
    case 5: FillList(); break;
    case 6:
      if (TListItem* f = ItemFocused()) f->EditCaption();
      break;
    // A key without a row, or one past the known rows, keeps its value for others to handle.
    default: return;
  }
  Key = 0;
}

// ---------------------------------------------------------------------------
// Renaming and deleting

bool TUiCustomShellList::CanEdit(TListItem* Item) {
  TUiShellListData* d = DataOf(Item);
  // The folder has the first say; only an item it allows to be renamed reaches the base class.
  if (!d || !d->CanRename()) return false;
  return TUiCustomListView::CanEdit(Item);
}

void TUiCustomShellList::Edit(const LVITEM& Item) {
  // Runs on each way out, a cancelled edit included, so a refresh held back by the editor is
  // picked up.
  ScopeGuard ended([this] { EditEnded(); });
  TListItem* item = Item.iItem >= 0 && Item.iItem < Items()->Count() ? Items()->Item(Item.iItem) : nullptr;
  TUiShellListData* d = DataOf(item);
  // A null text means the edit was cancelled; the base class finishes it.
  if (!d || !Item.pszText) {
    TUiCustomListView::Edit(Item);
    return;
  }
  AnsiString name = Item.pszText;
  if (OnEdited) OnEdited(this, item, name);
  if (!folderShellFolder_) return;
  TUiWaitCursor wait;
  // Set before the rename because the watch will report this list's own change, which needs no
  // refresh. A failed rename brings no such report, so the flag is taken back below; left set, it
  // would swallow a real change.
  ignoreNextChange_ = true;
  LPITEMIDLIST newList = nullptr;
  // The name goes whole: the folder refuses what it cannot take.
  const HRESULT hr =
      folderShellFolder_->SetNameOf(GetParentFormHandle(this), d->RelIdList(), name, SHGDN_INFOLDER, &newList);
  if (FAILED(hr)) {
    ignoreNextChange_ = false;
    return;
  }
  if (!newList) {
    // Renamed without new ids from the folder: the record keeps its old ids but forgets the cached
    // name and path.
    d->Reset();
    item->SetCaption(d->GetDisplayName());
  } else {
    d->SetRelIdList(newList);
    // The caption is the name the folder reports, which may differ from what was typed.
    item->SetCaption(d->GetDisplayName());
  }
}

void TUiCustomShellList::EditEnded() {
  // Posted because the editor may still count as open here, and Refresh would only put itself off
  // again. WndProc checks once more when the message arrives.
  if (refreshPending_ && HandleAllocated()) PostMessage(Handle(), WM_SHELLLISTLOADED, 1, 0);
}

void TUiCustomShellList::Delete(TListItem* Item) {
  TUiShellListData* d = DataOf(Item);
  // The handler still gets a live record. After it the item loses its pointer before the record is
  // deleted, so the base class cannot come upon a freed one.
  if (d && OnDeleteItem) OnDeleteItem(this, d);
  Item->SetData(nullptr);
  delete d;
  TUiCustomListView::Delete(Item);
}

// ---------------------------------------------------------------------------
// The shell menu

void TUiCustomShellList::ItemContextMenu(TListItem* Item, TPoint& Pos, TPopupMenu*& Menu) {
  TUiCustomListView::ItemContextMenu(Item, Pos, Menu);
  if (!options_.Contains(TUiShellListOption::sloContextMenus) || Designing() || inContextMenu_) return;
  if (SelectedRelIdLists().empty()) return;
  // Emptied so that the control's own popup does not follow the shell's menu. With nothing
  // selected the method has already returned, and that popup stays.
  Menu = nullptr;
  ShellContextMenu(Pos);
}

void TUiCustomShellList::ShellContextMenu(TPoint ClientPt) {
  std::vector<LPCITEMIDLIST> sel = SelectedRelIdLists();
  if (sel.empty() || !folderShellFolder_ || inContextMenu_ || !HandleAllocated()) return;
  UINT flags = CMF_EXPLORE;
  TUiShellListData* focused = DataOf(ItemFocused());
  // The rename command is offered only for a focused item that has a path, in a list that is not
  // read-only.
  if (focused && !focused->GetPathName().empty() && !ReadOnly()) flags |= CMF_CANRENAME;
  // The folder is kept for the menu's time: a refresh cannot run meanwhile,
  // but the owner's handlers can.
  std::shared_ptr<IShellFolder> folder = folderShellFolder_;
  std::shared_ptr<IContextMenu> contextMenu;
  const TUiShellMenuChoice choice =
      ShowShellContextMenu(Handle(), GetParentFormHandle(this), folder.get(), sel, flags,
                           ClientToScreen(ClientPt), inContextMenu_, currentContextMenu_, contextMenu);
  switch (choice.Kind) {
    case TUiShellMenuChoice::TKind::None: break;
    case TUiShellMenuChoice::TKind::Own: DoOwnMenuItem(static_cast<int>(choice.Index)); break;
    case TUiShellMenuChoice::TKind::Rename:
      if (TListItem* f = ItemFocused()) f->EditCaption();
      break;
    case TUiShellMenuChoice::TKind::Command:
      ::InvokeVerb(GetParentFormHandle(this), contextMenu.get(), choice.Index);
      if (FolderOnNetwork()) Refresh();
      break;
  }
  // What changed while the menu was up.
  if (refreshPending_ && !Busy()) Refresh();
}

void TUiCustomShellList::DoOwnMenuItem(int Index) {
  // No menu here adds items of its own; a subclass that does gets the item
  // here, with SelectionDataObject() for the selection.
  (void)Index;
}

bool TUiCustomShellList::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  if (TUiCustomListView::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  return HandleAllocated() && WheelScroll(Handle(), WheelDelta);
}

// ---------------------------------------------------------------------------
// Drag and drop

IDropSource* TUiCustomShellList::CreateDropSource(TMouseButton Button) { return new TDropSource(Button); }

TUiShellDataObject* TUiCustomShellList::SelectionDataObject() {
  std::vector<LPCITEMIDLIST> lists;
  std::vector<AnsiString> paths;
  for (int i = 0; i < Items()->Count(); ++i) {
    TListItem* it = Items()->Item(i);
    if (!it->Selected()) continue;
    if (TUiShellListData* d = DataOf(it)) {
      lists.push_back(d->RelIdList());
      paths.push_back(d->GetPathName());
    }
  }
  // Ids and paths go in step, one of each for every selected item. The caller gets a reference and
  // has to release it, as StartDrag does.
  return TUiShellDataObject::Create(folderIdList_, lists, paths);
}

void TUiCustomShellList::StartDrag(TMouseButton Button) {
  std::vector<LPCITEMIDLIST> sel = SelectedRelIdLists();
  if (sel.empty() || !folderShellFolder_ || inContextMenu_) return;
  // Marks the drag as busy time: refreshes are put off, so the records behind the ids in sel stay
  // alive.
  inContextMenu_ = true;
  DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  SFGAOF a = SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANLINK;
  // Works because the copy, move and link bits have the same values in both sets. If the folder
  // cannot answer, all three effects stay allowed.
  if (SUCCEEDED(folderShellFolder_->GetAttributesOf(static_cast<UINT>(sel.size()), sel.data(), &a))) allowed &= a;
  IDataObject* data = SelectionDataObject();
  IDropSource* source = CreateDropSource(Button);
  DWORD effect = DROPEFFECT_NONE;
  HRESULT hr = E_FAIL;
  {
    // The mark must be gone before the Refresh below, which would otherwise only note itself and
    // return.
    ScopeGuard release([&] {
      source->Release();
      data->Release();
      inContextMenu_ = false;
    });
    hr = DoDragDrop(data, source, allowed, &effect);
  }
  if (hr == DRAGDROP_S_DROP || refreshPending_) Refresh();
}

void TUiCustomShellList::RegisterTarget(bool On) {
  // The old registration is taken back first in either case, so a repeated call does not register
  // the window twice.
  dropTarget_.Set(nullptr, nullptr);
  if (On && HandleAllocated()) dropTarget_.Set(Handle(), new TUiForwardingDropTarget<TUiCustomShellList>(this));
}

void TUiCustomShellList::SetTargetItem(TListItem* Item, bool Background) {
  // Nothing to do while the same place stays the target. Without a live itemTarget_ it goes on,
  // unless there is no target at all.
  if (Item == targetItem_ && Background == targetBackground_ && (itemTarget_ || (!Item && !Background))) return;
  if (itemTarget_) {
    // The old target saw the drag enter, so it must see it leave before it is released.
    itemTarget_->DragLeave();
    itemTarget_->Release();
    itemTarget_ = nullptr;
  }
  if (targetItem_) targetItem_->SetDropTarget(false);
  targetItem_ = Item;
  targetBackground_ = Background;
  if (targetItem_) targetItem_->SetDropTarget(true);
}

// Item comes back set only when a folder item itself takes the drop; it is null for the shown
// folder. An empty path means nothing can be dropped here.
AnsiString TUiCustomShellList::TargetPathAt(TPoint ClientPt, TListItem*& Item) {
  Item = GetItemAt(ClientPt.X, ClientPt.Y);
  // A folder item takes the drop; anywhere else the shown folder does.
  if (TUiShellListData* d = DataOf(Item); d && (d->Attributes(SFGAO_FOLDER) & SFGAO_FOLDER)) {
    const AnsiString path = d->GetPathName();
    if (!path.empty() && DirectoryExists(path)) return path;
  }
  Item = nullptr;
  const AnsiString path = IdListToPath(folderIdList_);
  return !path.empty() && DirectoryExists(path) ? path : AnsiString();
}

IDropTarget* TUiCustomShellList::TargetAt(TPoint ClientPt) {
  TListItem* item = nullptr;
  const AnsiString path = TargetPathAt(ClientPt, item);
  // No item stands for the background, which is why the two flags are compared. The same target is
  // used while the mouse stays over one place, so it is entered once.
  if (item == targetItem_ && !item == targetBackground_ && itemTarget_) return itemTarget_;
  SetTargetItem(item, !item);
  if (path.empty()) return nullptr;
  itemTarget_ = EnterShellTarget(shellops::CreateFolderDropTarget(Handle(), ToNativePath(path)), dragData_, dragKeys_);
  return itemTarget_;
}

HRESULT TUiCustomShellList::DragEnter(IDataObject* DataObj, DWORD KeyState, TPoint Pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  HoldDragData(dragData_, DataObj);
  // Kept for Drop, where the mouse button is already up and missing from the key state.
  dragKeys_ = KeyState;
  lastScroll_ = 0;
  if (scrollTimer_) scrollTimer_->SetEnabled(true);
  return DragOver(KeyState, Pt, Effect);
}

HRESULT TUiCustomShellList::DragOver(DWORD KeyState, TPoint Pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  // Effect carries the allowed effects in and the chosen one out, so the first is saved before the
  // second is written.
  const DWORD allowed = *Effect;
  const TPoint c = ScreenToClient(Pt);
  lastDragPt_ = c;
  // Scrolls before the target is looked up, so the item found is the one now under the mouse.
  DragScroll(c);
  *Effect = OverShellTarget(TargetAt(c), KeyState, Pt, allowed);
  return S_OK;
}

HRESULT TUiCustomShellList::DragLeave() {
  if (scrollTimer_) scrollTimer_->SetEnabled(false);
  // Also reached without a drag, from the destructor and DestroyWnd; the fields are then already
  // empty.
  SetTargetItem(nullptr, false);
  HoldDragData(dragData_, nullptr);
  return S_OK;
}

HRESULT TUiCustomShellList::Drop(IDataObject* DataObj, DWORD KeyState, TPoint Pt, DWORD* Effect) {
  if (!Effect) return E_INVALIDARG;
  const DWORD allowed = *Effect;
  *Effect = DROPEFFECT_NONE;
  const TPoint c = ScreenToClient(Pt);
  // A target of its own for the drop, entered afresh.
  TListItem* item = nullptr;
  // Looked up before the hover target is let go, so the drop goes to the place under the mouse at
  // this moment.
  const AnsiString path = TargetPathAt(c, item);
  SetTargetItem(nullptr, false);
  IDropTarget* t = path.empty() ? nullptr : shellops::CreateFolderDropTarget(Handle(), ToNativePath(path));
  // Puts back the button held when the drag came in, so the target can tell a right-button drop
  // from a left one.
  const DWORD keys = KeyState | (dragKeys_ & (MK_LBUTTON | MK_RBUTTON));
  if (t) {
    *Effect = DropOnShellTarget(t, DataObj, keys, Pt, allowed);
    t->Release();
  }
  DragLeave();
  Refresh();
  return S_OK;
}

void TUiCustomShellList::DragScroll(TPoint ClientPt) {
  // The list does not scroll sideways on a drag: one leaving it across its
  // edge would shift every name; only the list view, whose lines run
  // sideways, scrolls by its columns.
  if (HandleAllocated())
    DragEdgeScroll(Handle(), ClientRect(), ClientPt, lastScroll_, ViewStyle() == TViewStyle::vsList);
}

// ---------------------------------------------------------------------------
// Refreshing

void TUiCustomShellList::Refresh() {
  // Compares the folder with the items shown and changes only the difference, so selection, scroll
  // position and columns stay for the rest. Where no comparison is possible it becomes a full
  // fill: no items, no folder, another folder, or a fill that was put off.
  if (!HandleAllocated()) return;
  if (Busy()) {
    refreshPending_ = true;
    return;
  }
  if (fullFillPending_ || Items()->Count() == 0 || !folderShellFolder_ ||
      CompareAbsIdLists(folderIdList_, folder_->IdList()) != 0) {
    FillList();
    return;
  }
  refreshPending_ = false;
  TUiWaitCursor wait;
  std::unique_ptr<IEnumIDList> en;
  if (FAILED(folderShellFolder_->EnumObjects(FillFlags(), &en)) || !en) {
    const AnsiString path = IdListToPath(folderIdList_);
    if (!path.empty() && !DirectoryExists(path)) GoToExistingAncestor();
    return;
  }
  DoFillStart();
  PrepareFilter();
  ScopeGuard freeFilter([this] { FreeFilter(); });
  // Each id list is paired with its item, so the comparison can name the vanished ones as items to
  // delete.
  std::vector<std::pair<LPCITEMIDLIST, void*>> have;
  have.reserve(static_cast<size_t>(Items()->Count()));
  for (int i = 0; i < Items()->Count(); ++i)
    if (TUiShellListData* d = DataOf(Items()->Item(i))) have.emplace_back(d->RelIdList(), Items()->Item(i));
  std::vector<LPITEMIDLIST> now, added;
  std::vector<void*> gone;
  LPITEMIDLIST item = nullptr;
  ULONG got = 0;
  while (en->Next(1, &item, &got) == S_OK && got == 1) now.push_back(item);
  DiffFolderItems(folderShellFolder_, have, now, gone, added);
  // Frees the ids that were not used: those refused below, and all that are left if something
  // throws.
  ScopeGuard freeAdded([&] {
    for (LPITEMIDLIST l : added) ShellMemFree(l);
  });
  {
    Items()->BeginUpdate();
    ++selectLock_;
    // Room for the new items at once, then the usual step again.
    SetAllocBy(static_cast<int>(added.size()));
    ScopeGuard done([this] {
      SetAllocBy(kShellListAllocBy);
      --selectLock_;
      Items()->EndUpdate();
    });
    for (void* g : gone) delete static_cast<TListItem*>(g);
    // New items go at the end, unsorted.
    for (LPITEMIDLIST& l : added) {
      SFGAOF a = 0;
      // The filter, the options and OnAddItem apply here as in a full fill. An item refused there
      // is not in the list, so it is offered again at each refresh.
      if (!ShouldAddItem(l, a)) continue;
      auto* r = new TUiShellListData(this);
      r->SetRelIdList(l);
      // The record owns the ids now; nulling the entry keeps the guard above from freeing them
      // too.
      l = nullptr;
      AddRecord(r, a);
    }
  }
  DoFillComplete();
}

void TUiCustomShellList::GoToExistingAncestor() {
  LPITEMIDLIST cur = CopyIdList(nullptr, folder_->IdList());
  ScopeGuard freeCur([&] { ShellMemFree(cur); });
  // Climbs one folder at a time and stops at the first that exists. If "/a/b/c" is shown and
  // "/a/b" has been removed, the result is "/a". The root's two bytes end the climb.
  while (cur && IdListSize(cur) > 2) {
    TUiIdListArray a(cur);
    LPITEMIDLIST up = CopyIdList(nullptr, a.Head(1));
    ShellMemFree(cur);
    cur = up;
    const AnsiString path = IdListToPath(cur);
    // A place without a path cannot be tested on disk and is taken as existing.
    if (path.empty() || DirectoryExists(path)) break;
  }
  // The tree drops its vanished nodes first, before the new folder is selected in it.
  if (shellTree_) shellTree_->Refresh();
  folder_->SetIdList(cur);
  // Under a lock the locator's change fills nothing.
  if (selectLock_ > 0 || CompareAbsIdLists(folderIdList_, cur) != 0) FillList();
}

void TUiCustomShellList::WatchFolder() {
  // The folder has just been read, so a refresh still waiting from before is no longer needed.
  changeTimer_->SetEnabled(false);
  watched_.clear();
  if (!HandleAllocated()) return;
  if (!changeThread_) changeThread_ = std::make_unique<TChangeHandlerThread>(Handle(), WM_SHELLFOLDERCHANGED);
  else changeThread_->RemoveAll();
  const AnsiString path = IdListToPath(folderIdList_);
  int slot = 0;
  // Only names are watched: creating, deleting and renaming are reported, while a change of size
  // or date is not. watched_ stays empty when no watch could be set.
  if (!path.empty() &&
      changeThread_->AddWatch(path, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME, slot, 0))
    watched_ = path;
}

void TUiCustomShellList::FolderChangeMessage() {
  // Passes over one message, the echo of the rename made in Edit.
  if (ignoreNextChange_) {
    ignoreNextChange_ = false;
    return;
  }
  if (inContextMenu_) return;
  // Stopping and starting makes the wait begin anew, so a burst of changes ends in one refresh. A
  // focused list waits 400 milliseconds, any other 2000.
  changeTimer_->SetEnabled(false);
  changeTimer_->SetInterval(Focused() ? 400 : 2000);
  changeTimer_->SetEnabled(true);
}

void TUiCustomShellList::TimerFired(TObject*) {
  changeTimer_->SetEnabled(false);
  if (shellTree_ && shellTree_->ChangeTimer()->Enabled()) {
    // The tree has a change of its own waiting. It is handled first, under the lock, so that the
    // refresh below already works with the folder the tree settles on.
    ++selectLock_;
    ScopeGuard unlock([this] { --selectLock_; });
    shellTree_->ChangeTimer()->OnTimer(shellTree_->ChangeTimer());
  }
  Refresh();
}

void TUiCustomShellList::DeviceChange(TMessage& Message) {
  // Other device messages do not change the set of drives. The list itself is filled again only
  // when it shows the drives folder.
  if (Message.WParam != DBT_DEVICEARRIVAL && Message.WParam != DBT_DEVICEREMOVECOMPLETE) return;
  ValidateDrives();
  if (IdListToCSIDL(folder_->IdList()) == CSIDL_DRIVES) FillList();
}

// ---------------------------------------------------------------------------
// The tree link

void TUiCustomShellList::TreeFolderSelected(LPCITEMIDLIST AbsIdList) {
  if (loading_) return;
  // Ends the round trip: when the list has moved the tree and the tree hands the same folder back,
  // there is nothing left to do.
  if (CompareAbsIdLists(folder_->IdList(), AbsIdList) == 0 && Items()->Count() > 0) return;
  // Under the lock the locator's change neither moves the tree again nor fills; the one fill
  // follows once the lock is down.
  ++selectLock_;
  {
    ScopeGuard unlock([this] { --selectLock_; });
    folder_->SetIdList(AbsIdList);
  }
  FillList();
}

bool TUiCustomShellList::HideFoldersWhenLinkedToTree() const {
  return options_.Contains(TUiShellListOption::sloHideFoldersWhenLinkedToTree);
}

void TUiCustomShellList::TreeLinked(TUiCustomShellTree* Tree) {
  if (Tree == shellTree_) return;
  // Another tree that drove the list lets go of it.
  TUiCustomShellTree* old = shellTree_;
  // Cleared before the old tree is told, so its answer cannot unlink the new tree set below.
  shellTree_ = nullptr;
  if (old) {
    if (old->ShellList() == this) old->SetShellList(nullptr);
    old->RemoveFreeNotification(this);
  }
  shellTree_ = Tree;
  if (!Tree) return;
  // Asks to be told when the tree is destroyed; Notification then clears the pointer.
  Tree->FreeNotification(this);
  // Folders the tree shows may have to leave the list.
  if (HandleAllocated() && HideFoldersWhenLinkedToTree()) FillList();
}

void TUiCustomShellList::TreeUnlinked() {
  // The tree has already let go, so it is not called to unlink again; only the destruction notice
  // is cancelled.
  if (shellTree_) shellTree_->RemoveFreeNotification(this);
  shellTree_ = nullptr;
}

void TUiCustomShellList::WndProc(TMessage& Message) {
  // While a shell menu is up its messages must reach it before the list, since the menu may draw
  // its own items and fill its submenus.
  if (HandleShellMenuMessage(Message, currentContextMenu_.get(), this, OnPopupHint)) return;
  switch (Message.Msg) {
    case WM_SHELLFOLDERCHANGED:
      FolderChangeMessage();
      return;
    case WM_SHELLLISTLOADED:
      // The posted kinds are 1 for a refresh put off by an edit, 2 for a folder that vanished, and
      // 0 for the first fill. Conditions are tested again here, as things may have changed since
      // the message was posted.
      if (Message.WParam == 1) {
        if (refreshPending_ && !Busy()) Refresh();
      } else if (Message.WParam == 2) {
        GoToExistingAncestor();
      } else if (Items()->Count() == 0) {
        FillList();
      }
      return;
    case 1031:  // CWM_GETISHELLBROWSER: there is no browser to answer with
      Message.Result = 0;
      return;
    case WM_DESTROY:
      // The registration goes with the window, whoever destroys it.
      SaveColumnWidths();
      changeThread_.reset();
      RegisterTarget(false);
      break;
    case CM_WANTSPECIALKEY:
      // While a caption is edited every key; Enter on a folder opens it.
      if (IsEditing()) {
        Message.Result = 1;
        return;
      }
      if (Message.WParam == VK_RETURN) {
        // On a folder Enter is claimed for the list. On anything else the form keeps it, for
        // instance for its default button.
        if (TUiShellListData* d = GetSelectedItem(); d && (d->Attributes(SFGAO_FOLDER) & SFGAO_FOLDER)) {
          Message.Result = 1;
          return;
        }
      }
      break;
    default: break;
  }
  TUiCustomListView::WndProc(Message);
}
