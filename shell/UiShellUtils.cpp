// Shell utilities.

#include "shell/UiShellUtils.h"


#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "platform/core/Cp1251.h"
#include "platform/gui/SysInfo.h"
#include "shell/UiShellCtrls.h"

// ---------------------------------------------------------------------------
// Errors

EOleSysError::EOleSysError(HRESULT code)
    : Exception(Format("OLE error %.8X", {static_cast<unsigned>(code)})), code_(code) {}

// Only negative codes throw, so a success such as S_FALSE (1) comes back to the caller, who can
// still tell it from S_OK.
HRESULT OleCheck(HRESULT hr) {
  if (FAILED(hr)) throw EOleSysError(hr);
  return hr;
}

// ---------------------------------------------------------------------------
// Memory and identity

IMalloc* ShellMalloc() { return SHGetMalloc(); }
void* ShellMemAlloc(std::size_t Size) { return ShellMalloc()->Alloc(Size); }
// For memory from the shell allocator only; a list made by ConcatIdLists with another Malloc goes
// back through that Malloc.
void ShellMemFree(void* IdList) {
  if (IdList) ShellMalloc()->Free(IdList);
}

namespace {
// The size word at the head of an item, low byte first. It counts its own two bytes, so adding it
// to an item's address gives the next item; zero marks the end of the list.
Word Cb(LPCITEMIDLIST p) { return static_cast<Word>(p[0] | (p[1] << 8)); }
}  // namespace

// Starts at 2 for the terminator and adds the size of each item: items of 20 and 30 bytes give 52.
// The walk trusts the size words, so the list must end in a zero word.
unsigned IdListSize(LPCITEMIDLIST IdList) {
  if (!IdList) return 0;
  unsigned size = 2;
  for (Word cb; (cb = Cb(IdList)) != 0; IdList += cb) size += cb;
  return size;
}

LPITEMIDLIST ConcatIdLists(IMalloc* Malloc, LPCITEMIDLIST First, LPCITEMIDLIST Second) {
  if (!Malloc) Malloc = ShellMalloc();
  // Sizes without the terminators, so that the items of both lists lie back to back and one new
  // terminator closes them: lists of 22 and 32 bytes give 20 + 30 + 2 = 52.
  unsigned a = First ? IdListSize(First) - 2 : 0;
  unsigned b = Second ? IdListSize(Second) - 2 : 0;
  auto* p = static_cast<Byte*>(Malloc->Alloc(a + b + 2));
  if (!p) return nullptr;
  if (a) std::memcpy(p, First, a);
  if (b) std::memcpy(p + a, Second, b);
  p[a + b] = 0;
  p[a + b + 1] = 0;
  return p;
}

LPITEMIDLIST CopyIdList(IMalloc* Malloc, LPCITEMIDLIST IdList) {
  return ConcatIdLists(Malloc, IdList, nullptr);
}

int CompareAbsIdLists(LPCITEMIDLIST A, LPCITEMIDLIST B) {
  if (!A || !B) return !A && !B ? 0 : -1;
  // Null was settled above, so here empty is compared with empty. A null list and an empty one are
  // therefore unequal, although BindToFolder takes both for the desktop.
  bool ea = Cb(A) == 0, eb = Cb(B) == 0;
  if (ea || eb) return ea && eb ? 0 : -1;
  std::shared_ptr<IShellFolder> desktop;
  if (FAILED(GetDesktopFolder(desktop)) || !desktop) return kCompareFailed;
  HRESULT hr = desktop->CompareIDs(0, A, B);
  if (FAILED(hr)) return kCompareFailed;
  // The order sits in the low 16 bits of the result and has to be read as signed: 0xFFFF becomes
  // -1. The range -32768..32767 can't collide with kCompareFailed.
  return static_cast<std::int16_t>(HResultCode(hr));
}

int CompareIdListBytes(LPCITEMIDLIST A, LPCITEMIDLIST B) {
  unsigned sa = IdListSize(A), sb = IdListSize(B);
  unsigned n = std::min(sa, sb);
  for (unsigned i = 0; i < n; ++i)
    if (A[i] != B[i]) return static_cast<int>(A[i]) - static_cast<int>(B[i]);
  // Reached when the shorter list is a prefix of the other, or when one is null. Null has size 0
  // and an empty list size 2, so null sorts before empty with -2.
  return static_cast<int>(sa) - static_cast<int>(sb);
}

// ---------------------------------------------------------------------------
// Desktop, binding, parsing, special folders

HRESULT GetDesktopFolder(std::shared_ptr<IShellFolder>& Folder) { return SHGetDesktopFolder(&Folder); }

HRESULT BindToFolder(LPCITEMIDLIST AbsIdList, std::shared_ptr<IShellFolder>& Folder) {
  // Cleared first, so that a caller who gets a failure from GetDesktopFolder doesn't go on with
  // the folder of an earlier call.
  Folder.reset();
  std::shared_ptr<IShellFolder> desktop;
  HRESULT hr = GetDesktopFolder(desktop);
  if (FAILED(hr)) return hr;
  // The desktop is the root that absolute lists start from, so with no items to follow there is
  // nothing to bind and the desktop object itself is handed over.
  if (!AbsIdList || Cb(AbsIdList) == 0) {
    Folder = std::move(desktop);
    return hr;
  }
  return desktop->BindToObject(AbsIdList, &Folder);
}

HRESULT PathToIdList(const AnsiString& Path, LPITEMIDLIST& IdList) {
  IdList = nullptr;
  std::shared_ptr<IShellFolder> desktop;
  HRESULT hr = GetDesktopFolder(desktop);
  if (FAILED(hr)) return hr;
  ULONG eaten = 0;
  return desktop->ParseDisplayName(Path, &eaten, &IdList, nullptr);
}

AnsiString IdListToPath(LPCITEMIDLIST IdList) {
  static const Byte kEmpty[2] = {0, 0};
  AnsiString path;
  return SHGetPathFromIDList(IdList ? IdList : kEmpty, path) ? path : AnsiString();
}

HRESULT SpecialFolderIdList(HWND Owner, int CSIDL, LPITEMIDLIST& IdList) {
  IdList = nullptr;
  return SHGetSpecialFolderLocation(Owner, CSIDL & 0x7F, &IdList);
}

AnsiString SpecialFolderPath(HWND Owner, int CSIDL) {
  LPITEMIDLIST list = nullptr;
  if (FAILED(SHGetSpecialFolderLocation(Owner, CSIDL & 0xFF, &list))) return {};
  AnsiString path = IdListToPath(list);
  ShellMemFree(list);
  return path;
}

// Asks for each special folder in turn and compares its place with the list. Folders that can't be
// located are passed over, and a failed comparison counts as different because kCompareFailed
// isn't 0. When two ids share one place the lower id wins.
Byte IdListToCSIDL(LPCITEMIDLIST AbsIdList) {
  for (int id = 0; id < 50; ++id) {
    LPITEMIDLIST list = nullptr;
    if (FAILED(SpecialFolderIdList(nullptr, id, list))) continue;
    int r = CompareAbsIdLists(list, AbsIdList);
    // Each candidate list is freed before the result is looked at, so neither the early return nor
    // the next round leaks it.
    ShellMemFree(list);
    if (r == 0) return static_cast<Byte>(id);
  }
  return 50;
}

// ---------------------------------------------------------------------------
// Names and icons

SHGDNF DisplayNameFlags(TUiDisplayNameKind Kind) {
  switch (Kind) {
    case TUiDisplayNameKind::dnkInFolder: return SHGDN_INFOLDER;
    case TUiDisplayNameKind::dnkForParsing: return SHGDN_FORPARSING;
    case TUiDisplayNameKind::dnkForEditing: return SHGDN_INFOLDER | SHGDN_FOREDITING;
    default: return SHGDN_NORMAL;
  }
}

AnsiString StrRetToString(LPCITEMIDLIST Item, const STRRET& StrRet) {
  switch (StrRet.uType) {
    case STRRET_WSTR: return WideToAnsi(StrRet.pOleStr);
    case STRRET_OFFSET: {
      if (!Item) return {};
      // The text lies inside the item's own bytes.
      unsigned size = Cb(Item);
      // The offset must fall inside the item, and the scan for the closing zero stops at the
      // item's end: offset 14 in an item of 20 bytes reads at most 6 characters, even when no zero
      // follows.
      if (StrRet.uOffset >= size) return {};
      const char* s = reinterpret_cast<const char*>(Item) + StrRet.uOffset;
      return AnsiString(s, strnlen(s, size - StrRet.uOffset));
    }
    case STRRET_CSTR: return StrRet.cStr;
    default: return {};
  }
}

void FreeStrRet(STRRET& StrRet) {
  if (StrRet.uType == STRRET_WSTR) StrRet.pOleStr.clear();
}

AnsiString GetDisplayNameOf(IShellFolder* Folder, LPCITEMIDLIST RelIdList, TUiDisplayNameKind Kind) {
  return GetDisplayNameOfEx(Folder, RelIdList, DisplayNameFlags(Kind));
}

// Splits the list into its last item and the parent before it, binds the parent from the desktop
// and asks it for the name. A list of one item or none has the desktop as its parent and goes
// there directly.
AnsiString AbsIdListDisplayName(LPCITEMIDLIST AbsIdList) {
  TUiIdListArray items(AbsIdList);
  if (items.Count() <= 1) return GetDisplayNameOf(nullptr, AbsIdList, TUiDisplayNameKind::dnkInFolder);
  // The copy is needed because the array keeps only one result: the Head call below frees what
  // Item returned.
  LPITEMIDLIST last = CopyIdList(nullptr, items.Item(items.Count() - 1));
  // Frees the copy on every way out, including the exceptions that OleCheck raises.
  std::unique_ptr<Byte, void (*)(Byte*)> freeLast(last, [](Byte* p) { ShellMemFree(p); });
  std::shared_ptr<IShellFolder> desktop, parent;
  OleCheck(GetDesktopFolder(desktop));
  OleCheck(desktop->BindToObject(items.Head(1), &parent));
  return GetDisplayNameOf(parent.get(), last, TUiDisplayNameKind::dnkInFolder);
}

int GetIconIndex(LPCITEMIDLIST IdList, UINT Flags) {
  static const Byte kEmpty[2] = {0, 0};
  SHFILEINFO info;
  // SHGFI_PIDL makes the first argument an id list instead of a path, which is why null is
  // replaced by an empty list.
  SHGetFileInfo(IdList ? IdList : kEmpty, 0, &info, Flags | SHGFI_SYSICONINDEX | SHGFI_PIDL);
  return info.iIcon;
}

HIMAGELIST SystemImageList(TUiIconSize Size) {
  // The layer's lists carry their overlay images from the start.
  static const Byte kEmpty[2] = {0, 0};
  SHFILEINFO info;
  UINT flag = Size == TUiIconSize::isSmall ? SHGFI_SMALLICON : SHGFI_LARGEICON;
  return reinterpret_cast<HIMAGELIST>(SHGetFileInfo(kEmpty, 0, &info, SHGFI_SYSICONINDEX | SHGFI_PIDL | flag));
}

// ---------------------------------------------------------------------------
// Strings and versions

AnsiString EnsureTrailingChar(const AnsiString& S, char Ch) {
  // An empty string stays empty, so an absent path doesn't turn into a lone separator.
  if (S.empty() || S.back() == Ch) return S;
  return S + Ch;
}

void AppendMbcsChar(int& Index, const AnsiString& Source, AnsiString& Dest) {
  // An index outside the text appends nothing but still moves on, so a loop driven by it keeps
  // advancing.
  if (Index >= 1 && Index <= static_cast<int>(Source.size())) Dest += Source[static_cast<size_t>(Index - 1)];
  ++Index;
}

bool IsWinNT() { return Win32Platform == VER_PLATFORM_WIN32_NT; }

bool GetFileVersion(const AnsiString&, std::uint32_t (&Version)[2]) {
  Version[0] = Version[1] = 0;
  return false;
}

// Walks the format once, copying plain characters and acting on the one after each percent sign. A
// lone percent sign at the very end is copied as it is.
AnsiString FormatStrPos(const AnsiString& Format, const std::vector<AnsiString>& Args) {
  if (Format.empty()) return {};
  if (Args.size() > 50) throw Exception("FormatStrPos: Too many substitution strings");
  AnsiString out;
  const std::size_t n = Format.size();
  for (std::size_t i = 0; i < n; ++i) {
    char c = Format[i];
    if (c != '%' || i + 1 == n) {
      out += c;
      continue;
    }
    char d = Format[++i];
    if (d >= '1' && d <= '9') {
      std::size_t index = static_cast<std::size_t>(d - '0');
      // At most two digits are taken, so "%12" is argument 12 and "%123" is argument 12 followed
      // by a plain "3". "%1" directly before a digit can't be written without something between
      // them.
      if (i + 1 < n && Format[i + 1] >= '0' && Format[i + 1] <= '9') index = index * 10 + static_cast<std::size_t>(Format[++i] - '0');
      // A printf-style "!s!" after the number only says how to show it.
      if (i + 1 < n && Format[i + 1] == '!') {
        // The search starts after the opening mark, and the index moves to the closing one, so
        // "%1!s!x" gives the argument and then "x". Without a closing mark the "!" is left as
        // ordinary text.
        std::size_t close = Format.find('!', i + 2);
        if (close != AnsiString::npos) i = close;
      }
      // One missing argument empties the whole result, including the text already built.
      if (index > Args.size()) return {};
      out += Args[index - 1];
    } else if (d == '0') {
      break;
    } else if (d == 'n') {
      out += "\r\n";
    } else if (d == 'r') {
      out += '\r';
    } else if (d == 't') {
      out += '\t';
    } else if (d == 'b') {
      out += ' ';
    } else {
      out += d;  // "%%", "%.", "%!" and the rest stand for the character
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Links

namespace {

TDateTime ToDateTime(time_t t) {
  struct tm lt;
  localtime_r(&t, &lt);
  // The tm fields count years from 1900 and months from 0, so 124 and 0 mean January 2024. The
  // result is local time in whole seconds.
  return EncodeDate(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday) + EncodeTime(lt.tm_hour, lt.tm_min, lt.tm_sec, 0);
}

}  // namespace

// Works in two stages: the link is read and its target checked first, and only then is Info
// filled. A failure therefore leaves the caller's Info as it was.
HRESULT ReadShortcutInfo(const AnsiString& FileName, TUiShortcutInfo& Info, bool GetIdList) {
  std::string link = ToNativePath(FileName);
  struct stat st;
  // lstat looks at the link itself; stat would follow it, and the link test below could never
  // succeed.
  if (::lstat(link.c_str(), &st) != 0) return HResultFromErrno(errno);
  if (!S_ISLNK(st.st_mode)) return E_FAIL;
  // The target, however long.
  std::string target(256, '\0');
  for (;;) {
    ssize_t len = ::readlink(link.c_str(), target.data(), target.size());
    if (len < 0) return HResultFromErrno(errno);
    // readlink cuts a long target without an error and adds no closing zero. Only a length below
    // the buffer size proves that the target is whole; one of exactly 256 bytes goes round again
    // with 512.
    if (static_cast<std::size_t>(len) < target.size()) {
      target.resize(static_cast<std::size_t>(len));
      break;
    }
    target.resize(target.size() * 2);
  }
  // A relative target counts from the link's own directory: "../b" in the link "/home/u/a" becomes
  // "/home/u/../b". The dots aren't folded away.
  if (target.empty() || target[0] != '/') {
    auto slash = link.rfind('/');
    std::string dir = slash == std::string::npos ? "." : link.substr(0, slash + 1);
    if (dir == ".") {
      // Needed when the link name has no directory part. getcwd allocates the buffer here, so it
      // is released with free, which also accepts the null of a failed call.
      char* cwd = ::getcwd(nullptr, 0);
      dir = cwd ? std::string(cwd) + "/" : std::string("./");
      std::free(cwd);
    }
    target = dir + target;
  }
  // What the target is; a link that dangles or loops fails here.
  struct stat ts;
  if (::stat(link.c_str(), &ts) != 0) return HResultFromErrno(errno);
  Info.Path = FromNativePath(target);
  Info.Description.clear();
  Info.Arguments.clear();
  Info.IconLocation.clear();
  Info.IconIndex = 0;
  Info.WorkingDirectory.clear();
  Info.ShowCmd = 1;  // SW_SHOWNORMAL
  Info.HotKey = 0;
  Info.FindData = TUiFindData{};
  DWORD attrs = 0;
  if (S_ISDIR(ts.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
  // access follows the link, so this tells whether the target can be written. The hidden flag
  // below likewise comes from the target's name, not the link's.
  if (::access(link.c_str(), W_OK) != 0) attrs |= FILE_ATTRIBUTE_READONLY;
  auto slash = target.rfind('/');
  // A target that ends in a slash has an empty last part, hence the test before its first
  // character is read.
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (!base.empty() && base[0] == '.') attrs |= FILE_ATTRIBUTE_HIDDEN;
  // FILE_ATTRIBUTE_NORMAL stands only when no other flag is set: a read-only directory gives 0x11,
  // a plain writable file 0x80.
  Info.FindData.dwFileAttributes = attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
  Info.FindData.nFileSize = S_ISDIR(ts.st_mode) ? 0 : ts.st_size;
  Info.FindData.ftLastWriteTime = ToDateTime(ts.st_mtim.tv_sec);
  Info.FindData.cFileName = FromNativePath(base);
  Info.ValidFields = 63;
  // Overwritten without being freed, so a caller who reuses Info must release the earlier list
  // first.
  Info.IdList = nullptr;
  // The result isn't checked: the read still succeeds when no id list can be made for the path.
  if (GetIdList) PathToIdList(Info.Path, Info.IdList);
  return S_OK;
}

// ---------------------------------------------------------------------------
// Drives

namespace {
// A count and not a flag, so that suppressions nest: after two disables, validation resumes with
// the second enable. Each DisableDriveValidation needs its own EnableDriveValidation.
int& ValidationSuppressed() {
  static int count = 0;
  return count;
}
}  // namespace

void ValidateDrives() {
  if (ValidationSuppressed() != 0) return;
  LPITEMIDLIST drives = nullptr;
  OleCheck(SpecialFolderIdList(nullptr, CSIDL_DRIVES, drives));
  std::unique_ptr<Byte, void (*)(Byte*)> freeDrives(drives, [](Byte* p) { ShellMemFree(p); });
  std::shared_ptr<IShellFolder> folder;
  OleCheck(BindToFolder(drives, folder));
  SFGAOF attrs = SFGAO_VALIDATE;
  // No items are passed: with a count of zero the validate flag applies to the folder itself.
  // Failures before this call raise EOleSysError, while the outcome of the call is ignored.
  folder->GetAttributesOf(0, nullptr, &attrs);
}

void DisableDriveValidation() { ++ValidationSuppressed(); }
void EnableDriveValidation() { --ValidationSuppressed(); }

// ---------------------------------------------------------------------------
// TUiIdListArray

TUiIdListArray::TUiIdListArray(LPCITEMIDLIST IdList) : list_(IdList) {
  // Stores pointers into the caller's list, not copies, so that list must stay alive and unchanged
  // as long as the array is used.
  for (LPCITEMIDLIST p = IdList; p && Cb(p) != 0; p += Cb(p)) items_.push_back(p);
}

TUiIdListArray::~TUiIdListArray() { ShellMemFree(result_); }

// Keeps the rule of one live result: the old one is freed before the new one is stored, so
// pointers from earlier Item or Head calls die here.
void TUiIdListArray::SetResult(LPITEMIDLIST p) {
  ShellMemFree(result_);
  result_ = p;
}

LPCITEMIDLIST TUiIdListArray::Item(int Index) {
  SetResult(nullptr);
  if (!list_ || Index < 0) return nullptr;
  // An empty list stands for the desktop and is treated as having one item, itself empty, at index
  // 0. Count still reports 0.
  if (Count() == 0) {
    if (Index != 0) return nullptr;
    SetResult(CopyIdList(nullptr, nullptr));
    return result_;
  }
  if (Index >= Count()) return nullptr;
  LPCITEMIDLIST item = items_[static_cast<size_t>(Index)];
  Word cb = Cb(item);
  // The item lacks a terminator of its own inside the list, so the copy gets two more bytes to
  // become a complete one-item list.
  auto* p = static_cast<Byte*>(ShellMemAlloc(cb + 2u));
  if (!p) return nullptr;
  std::memcpy(p, item, cb);
  p[cb] = p[cb + 1] = 0;
  SetResult(p);
  return result_;
}

// Gives the list without its last DropCount items: for sizes 20, 30 and 40, dropping one keeps 50
// bytes and adds the terminator, 52 in all. Dropping more than there are gives an empty list.
LPCITEMIDLIST TUiIdListArray::Head(int DropCount) {
  SetResult(nullptr);
  int keep = std::max(0, Count() - DropCount);
  unsigned bytes = 0;
  for (int i = 0; i < keep && i < Count(); ++i) bytes += Cb(items_[static_cast<size_t>(i)]);
  auto* p = static_cast<Byte*>(ShellMemAlloc(bytes + 2));
  if (!p) return nullptr;
  // One copy is enough because the items lie back to back from the start of the list.
  if (bytes) std::memcpy(p, list_, bytes);
  p[bytes] = p[bytes + 1] = 0;
  SetResult(p);
  return result_;
}

// ---------------------------------------------------------------------------
// TUiPidlList

TUiPidlList::~TUiPidlList() { Clear(); }

void TUiPidlList::CheckIndex(int Index) const {
  if (Index < 0 || Index >= Count()) throw EListError(Format("List index out of bounds (%d)", {Index}));
}

void TUiPidlList::SetCapacity(int Value) {
  if (Value < Count()) throw EListError(Format("List capacity out of bounds (%d)", {Value}));
  // Only ever grows the storage; a smaller value that still holds the items has no effect.
  items_.reserve(static_cast<size_t>(Value));
}

LPCITEMIDLIST TUiPidlList::IdLists(int Index) const {
  CheckIndex(Index);
  return items_[static_cast<size_t>(Index)].idList;
}

TObject* TUiPidlList::Objects(int Index) const {
  CheckIndex(Index);
  return items_[static_cast<size_t>(Index)].object;
}

int TUiPidlList::Compare(LPCITEMIDLIST A, LPCITEMIDLIST B) const {
  if (folder_) {
    HRESULT hr = folder_->CompareIDs(0, A, B);
    // A comparison the folder cannot make falls back to the bytes.
    if (SUCCEEDED(hr)) return static_cast<std::int16_t>(HResultCode(hr));
  }
  return CompareIdListBytes(A, B);
}

// Unsorted lists take the item at the end, without looking for duplicates. Sorted ones take it
// where Find puts it.
int TUiPidlList::AddObject(LPITEMIDLIST IdList, TObject* Obj) {
  int index = Count();
  if (sorted_) {
    if (Find(IdList, index)) {
      // The list doesn't take over IdList when it ignores the duplicate or raises, so in both
      // cases it remains the caller's to free.
      if (duplicates_ == TDuplicates::dupIgnore) return index;
      if (duplicates_ == TDuplicates::dupError) throw Exception("TUiPidlList: Duplicate PIDL");
    }
  }
  items_.insert(items_.begin() + index, Entry{IdList, Obj});
  return index;
}

// Searches by Compare with the stored item first, so it relies on the items being in that order.
// AddObject and IndexOf call it only while the list is sorted.
bool TUiPidlList::Find(LPCITEMIDLIST IdList, int& Index) const {
  return FindSorted(
      Count(), duplicates_, [&](int i) { return Compare(items_[static_cast<size_t>(i)].idList, IdList); }, Index);
}

int TUiPidlList::IndexOf(LPCITEMIDLIST IdList) const {
  if (sorted_) {
    int index;
    return Find(IdList, index) ? index : -1;
  }
  for (int i = 0; i < Count(); ++i)
    if (Compare(items_[static_cast<size_t>(i)].idList, IdList) == 0) return i;
  return -1;
}

void TUiPidlList::Delete(int Index) {
  CheckIndex(Index);
  // Freed before the entry is erased, while its pointer can still be reached. The attached object
  // is never freed by the list.
  if (malloc_) malloc_->Free(items_[static_cast<size_t>(Index)].idList);
  items_.erase(items_.begin() + Index);
}

void TUiPidlList::Clear() {
  if (malloc_)
    for (Entry& e : items_) malloc_->Free(e.idList);
  items_.clear();
}

void TUiPidlList::SetSorted(bool Value) {
  if (Value == sorted_) return;
  // Sorts once on switching on, and entries that compare equal keep their order. Switching off
  // leaves the items where they are.
  if (Value)
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const Entry& a, const Entry& b) { return Compare(a.idList, b.idList) < 0; });
  sorted_ = Value;
}
