// The shell locator and the details adapter.

#include "shell/UiShellCtrls.h"

#include <cstring>

#include "platform/core/Filer.h"
#include "shell/UiShellUtils.h"

// ---------------------------------------------------------------------------
// TUiShellLocator

TUiShellLocator::~TUiShellLocator() { FreeList(); }

// Leaves kind_ alone, so callers set it themselves. The null pointer also makes IdList() look a
// special folder up afresh on its next call.
void TUiShellLocator::FreeList() {
  ShellMemFree(idList_);
  idList_ = nullptr;
}

// For a special folder the list is looked up here and kept until FreeList(). A failed lookup is
// not remembered, so each later call tries again.
LPCITEMIDLIST TUiShellLocator::IdList() {
  if (kind_ == 1 && !idList_) {
    LPITEMIDLIST list = nullptr;
    // A special folder that cannot be found answers null, the desktop.
    if (SUCCEEDED(SpecialFolderIdList(nullptr, csidl_, list))) idList_ = list;
  }
  return kind_ <= 1 ? idList_ : nullptr;
}

void TUiShellLocator::SetIdList(LPCITEMIDLIST Value) {
  // Going from a special folder to an id list counts as a change whatever the lists hold; only
  // between two id lists are the places compared.
  bool changed = kind_ == 1;
  kind_ = 0;
  // Copied before the old list goes: Value may be the list held.
  LPITEMIDLIST copy = IdListSize(Value) > 2 ? CopyIdList(nullptr, Value) : nullptr;
  if (idList_) {
    if (!changed) {
      int r = CompareAbsIdLists(idList_, Value);
      // A comparison that fails tells nothing: the bytes decide.
      changed = r == kCompareFailed ? CompareIdListBytes(idList_, copy) != 0 : r != 0;
    }
    // The old list may go only now: the comparison above reads it, and Value may point into it.
    FreeList();
  } else {
    changed = changed || IdListSize(Value) > 2;
  }
  idList_ = copy;
  if (changed) Changed();
}

// The kept list is dropped even when the number stays the same, so setting it again forces a fresh
// lookup without calling OnChange.
void TUiShellLocator::SetCSIDL(Byte Value) {
  FreeList();
  bool changed = !(kind_ == 1 && csidl_ == Value);
  kind_ = 1;
  csidl_ = Value;
  if (changed) Changed();
}

AnsiString TUiShellLocator::PathName() { return IdListToPath(IdList()); }

bool TUiShellLocator::IsEqual(TUiShellLocator* Other) {
  if (!Other || Other->kind_ != kind_) return false;
  if (Other == this) return true;
  // Special folders are compared by number alone, so neither locator has to look its list up.
  if (kind_ == 1) return Other->csidl_ == csidl_;
  return CompareAbsIdLists(idList_, Other->idList_) == 0;
}

void TUiShellLocator::Assign(TPersistent* Source) {
  if (!Source) {
    if (idList_) {
      FreeList();
      kind_ = 0;
      Changed();
    }
    return;
  }
  if (auto* src = dynamic_cast<TUiShellLocator*>(Source)) {
    // This also catches assigning a locator to itself, where FreeList() would destroy the list
    // before it could be copied.
    if (IsEqual(src)) return;
    FreeList();
    kind_ = src->kind_;
    // For a special folder only the number is taken over; this locator finds its own list on the
    // next IdList().
    if (kind_ == 1) csidl_ = src->csidl_;
    else if (src->idList_) idList_ = CopyIdList(nullptr, src->idList_);
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

void TUiShellLocator::Changed() {
  if (OnChange) OnChange(this);
}

void TUiShellLocator::DefineProperties(TFiler* Filer) {
  TPersistent::DefineProperties(Filer);
  // The last argument tells whether there is anything to store: a locator in its initial state,
  // kind 0 without a list, has no data to write.
  Filer->DefineBinaryProperty(
      "Pidl", [this](TStream& s) { ReadPidl(s); }, [this](TStream& s) { WritePidl(s); },
      idList_ != nullptr || kind_ == 1);
}

namespace {

// Whether the bytes hold exactly one chain of items ending in its
// terminator at the last two bytes.
bool WellFormed(const Byte* p, std::uint32_t size) {
  // pos never passes size, since each step is checked against the bytes left, so size - pos cannot
  // wrap. Example: the bytes 04 00 AA BB 00 00 (size 6) give an item of 4, then the terminator at
  // pos 4, and 4 + 2 == 6 is true. With two more bytes behind them the answer is false.
  std::uint32_t pos = 0;
  for (;;) {
    if (size - pos < 2) return false;
    Word cb = static_cast<Word>(p[pos] | (p[pos + 1] << 8));
    if (cb == 0) return pos + 2 == size;
    // An item's size counts its own two size bytes, so a value below 3 carries no data. The upper
    // bound keeps two bytes free for the next size or the terminator.
    if (cb < 3 || cb > size - pos - 2) return false;
    pos += cb;
  }
}

}  // namespace

// Reads what WritePidl() writes: a kind byte, then either one byte for the special folder or a
// four-byte length and the list. Any kind but 0 is taken as a special folder. OnChange is not
// called.
void TUiShellLocator::ReadPidl(TStream& Stream) {
  Byte kind;
  Stream.ReadBuffer(&kind, 1);
  if (kind != 0) {
    Byte csidl;
    Stream.ReadBuffer(&csidl, 1);
    // A list kept for another place would be shown for this one.
    FreeList();
    kind_ = 1;
    csidl_ = csidl;
    return;
  }
  FreeList();
  kind_ = 0;
  std::uint32_t length = 0;
  Stream.ReadBuffer(&length, 4);
  if (length == 0) {
    kind_ = 1;
    csidl_ = 0;
    return;
  }
  // The length and the chain are checked against the stream: a bad record
  // raises the read error and leaves the desktop.
  Int64 left = Stream.Size() - Stream.Position();
  // Checked before the allocation, so a damaged length cannot ask for more memory than the stream
  // could fill.
  if (length > left) throw EReadError("Stream read error");
  auto* p = static_cast<Byte*>(ShellMemAlloc(length));
  if (!p) throw EReadError("Stream read error");
  // Frees the block if the read or the check below throws; release() hands it to idList_ only once
  // the chain has proved whole.
  std::unique_ptr<Byte, void (*)(Byte*)> guard(p, [](Byte* q) { ShellMemFree(q); });
  Stream.ReadBuffer(p, static_cast<int>(length));
  if (!WellFormed(p, length)) throw EReadError("Invalid property value");
  idList_ = guard.release();
}

void TUiShellLocator::WritePidl(TStream& Stream) {
  Stream.WriteBuffer(&kind_, 1);
  if (kind_ == 0) {
    std::uint32_t length = IdListSize(idList_);
    Stream.WriteBuffer(&length, 4);
    if (idList_) Stream.WriteBuffer(idList_, static_cast<int>(length));
  } else {
    // Only the number is stored, never the list kept for it, so the place is looked up again after
    // loading.
    Stream.WriteBuffer(&csidl_, 1);
  }
}

// ---------------------------------------------------------------------------
// Details

std::shared_ptr<IShellDetails> GetShellDetails(const std::shared_ptr<IShellFolder>& Folder) {
  if (!Folder) return nullptr;
  std::shared_ptr<IShellDetails> details;
  if (auto folder2 = std::dynamic_pointer_cast<IShellFolder2>(Folder)) {
    SHELLDETAILS header;
    // Asking for the heading of column 0 (no item) tests whether the folder really answers for
    // details before the adapter is chosen. If it fails, the folder's own IShellDetails is tried,
    // then its view object.
    if (SUCCEEDED(folder2->GetDetailsOf(nullptr, 0, &header)))
      return std::make_shared<TShellFolder2ToShellDetailsAdapter>(folder2);
    if ((details = std::dynamic_pointer_cast<IShellDetails>(Folder))) return details;
  }
  if (SUCCEEDED(Folder->CreateViewObject(nullptr, &details))) return details;
  return nullptr;
}

HRESULT TShellFolder2ToShellDetailsAdapter::GetDetailsOf(LPCITEMIDLIST pidl, UINT iColumn,
                                                         SHELLDETAILS* pDetails) {
  SHCOLSTATEF state = 0;
  HRESULT hr = folder2_->GetDefaultColumnState(iColumn, &state);
  // Column numbers are not closed up: if column 3 is hidden, column 4 is still asked for as 4.
  // When the state itself cannot be read, the column is passed on to the folder.
  if (SUCCEEDED(hr) && !(state & SHCOLSTATE_ONBYDEFAULT)) return E_INVALIDARG;
  return folder2_->GetDetailsOf(pidl, iColumn, pDetails);
}

HRESULT TShellFolder2ToShellDetailsAdapter::ColumnClick(UINT) { return E_NOTIMPL; }
