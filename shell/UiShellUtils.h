#pragma once
// Shell utilities: id-list routines, binding and parsing, special folders,
// display names, icon indexes, the sorted id-list list, the splitter of an id
// list, positional message formatting, symbolic-link reading and drive
// validation.

#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Method.h"
#include "shell/UiShellIntf.h"

// ---------------------------------------------------------------------------
// Memory and identity

IMalloc* ShellMalloc();
void* ShellMemAlloc(std::size_t Size);
// Ignored for null.
void ShellMemFree(void* IdList);

// Bytes including the terminator; 0 for null.
unsigned IdListSize(LPCITEMIDLIST IdList);
// A new list of the same items (Malloc null: the shell allocator); a null or
// empty source gives an empty list; null when memory runs out.
LPITEMIDLIST CopyIdList(IMalloc* Malloc, LPCITEMIDLIST IdList);
LPITEMIDLIST ConcatIdLists(IMalloc* Malloc, LPCITEMIDLIST First, LPCITEMIDLIST Second);
// 0 when both are null or both empty, -1 when only one of them is; else the
// desktop's comparison as a signed 16-bit number; 0x7FFFFFFF when the
// comparison fails.
int CompareAbsIdLists(LPCITEMIDLIST A, LPCITEMIDLIST B);
constexpr int kCompareFailed = 0x7FFFFFFF;
inline unsigned HResultCode(HRESULT hr) { return static_cast<unsigned>(hr) & 0xFFFF; }

// ---------------------------------------------------------------------------
// Desktop, binding, parsing, special folders

HRESULT GetDesktopFolder(std::shared_ptr<IShellFolder>& Folder);
// A null or empty list gives the desktop itself.
HRESULT BindToFolder(LPCITEMIDLIST AbsIdList, std::shared_ptr<IShellFolder>& Folder);
// Any length: a path the file system refuses fails.
HRESULT PathToIdList(const AnsiString& Path, LPITEMIDLIST& IdList);
// "" when the item has no file-system path (null: the desktop folder's).
AnsiString IdListToPath(LPCITEMIDLIST IdList);
HRESULT SpecialFolderIdList(HWND Owner, int CSIDL, LPITEMIDLIST& IdList);
AnsiString SpecialFolderPath(HWND Owner, int CSIDL);
// The first special folder 0..50 whose place compares equal; 50 when none.
Byte IdListToCSIDL(LPCITEMIDLIST AbsIdList);

// ---------------------------------------------------------------------------
// Names and icons

enum class TUiDisplayNameKind : Byte { dnkNormal, dnkInFolder, dnkForParsing, dnkForEditing };
enum class TUiIconSize : Byte { isSmall, isLarge };

// The SHGDN flags of a kind: 0, 1, 0x8000, 0x1001.
SHGDNF DisplayNameFlags(TUiDisplayNameKind Kind);
AnsiString StrRetToString(LPCITEMIDLIST Item, const STRRET& StrRet);
void FreeStrRet(STRRET& StrRet);
// Folder null: the desktop. Empty on failure.
AnsiString GetDisplayNameOf(IShellFolder* Folder, LPCITEMIDLIST RelIdList, TUiDisplayNameKind Kind);
// The in-folder name of an absolute list; raises EOleSysError when its
// parent cannot be bound.
AnsiString AbsIdListDisplayName(LPCITEMIDLIST AbsIdList);
int GetIconIndex(LPCITEMIDLIST IdList, UINT Flags);
HIMAGELIST SystemImageList(TUiIconSize Size);

// ---------------------------------------------------------------------------
// Strings and versions

AnsiString EnsureTrailingChar(const AnsiString& S, char Ch);
// Appends the character at the 1-based Index and moves past it (1251 has
// no double-byte characters: one byte).
void AppendMbcsChar(int& Index, const AnsiString& Source, AnsiString& Dest);
// Whether the platform is of the NT family (the layer reports NT 5.1).
bool IsWinNT();
// Files here carry no version resource: always false, Version left as 0.
bool GetFileVersion(const AnsiString& FileName, std::uint32_t (&Version)[2]);
// %1..%99 are the arguments (one pass: substituted text is not read again),
// %0 ends the text, %n is a line break, %% a percent sign. Empty when the
// format names an argument that is not given. More than 50 arguments raise
// "FormatStrPos: Too many substitution strings".
AnsiString FormatStrPos(const AnsiString& Format, const std::vector<AnsiString>& Args);

// ---------------------------------------------------------------------------
// Links

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;

// What a directory search reports of a file.
struct TUiFindData {
  DWORD dwFileAttributes = 0;
  Int64 nFileSize = 0;
  TDateTime ftLastWriteTime = 0;
  AnsiString cFileName;
};

struct TUiShortcutInfo {
  AnsiString Path;
  Byte ValidFields = 0;  // 63 after a complete read
  AnsiString Description;
  AnsiString Arguments;
  AnsiString IconLocation;
  int IconIndex = 0;
  AnsiString WorkingDirectory;
  int ShowCmd = 0;
  Word HotKey = 0;
  Byte ResolveMode = 0;  // set by the caller
  LPITEMIDLIST IdList = nullptr;  // owned by the caller
  TUiFindData FindData;
};

// A shortcut here is a symbolic link: its target (made absolute beside the
// link, any length) and what the target is. A link that dangles or loops
// fails; so does a file that is no link.
HRESULT ReadShortcutInfo(const AnsiString& FileName, TUiShortcutInfo& Info, bool GetIdList);

// ---------------------------------------------------------------------------
// Drives

// Makes Computer re-read the mount table, unless validation is suppressed.
void ValidateDrives();
void DisableDriveValidation();
void EnableDriveValidation();

// ---------------------------------------------------------------------------

// A view of one id list (not owned) split into its items. Item and Head
// answer a list the array owns until the next call.
class TUiIdListArray : public TObject {
public:
  explicit TUiIdListArray(LPCITEMIDLIST IdList);
  ~TUiIdListArray() override;
  int Count() const { return static_cast<int>(items_.size()); }
  LPCITEMIDLIST Item(int Index);
  LPCITEMIDLIST Head(int DropCount);

private:
  void SetResult(LPITEMIDLIST p);
  LPCITEMIDLIST list_;
  std::vector<LPCITEMIDLIST> items_;
  LPITEMIDLIST result_ = nullptr;
};

// An ordered list of (id list, object) pairs, sorted like a string list.
class TUiPidlList : public TObject {
public:
  TUiPidlList() = default;
  ~TUiPidlList() override;
  TUiPidlList(const TUiPidlList&) = delete;
  TUiPidlList& operator=(const TUiPidlList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return static_cast<int>(items_.capacity()); }
  void SetCapacity(int Value);
  LPCITEMIDLIST IdLists(int Index) const;
  TObject* Objects(int Index) const;

  int Add(LPITEMIDLIST IdList) { return AddObject(IdList, nullptr); }
  int AddObject(LPITEMIDLIST IdList, TObject* Obj);
  bool Find(LPCITEMIDLIST IdList, int& Index) const;
  int IndexOf(LPCITEMIDLIST IdList) const;
  void Delete(int Index);
  void Clear();

  bool Sorted() const { return sorted_; }
  void SetSorted(bool Value);
  // The folder whose comparison orders the items; without one, the bytes.
  const std::shared_ptr<IShellFolder>& ShellFolder() const { return folder_; }
  void SetShellFolder(std::shared_ptr<IShellFolder> Value) { folder_ = std::move(Value); }
  // When set, the list owns its id lists and frees them through it.
  IMalloc* Malloc() const { return malloc_; }
  void SetMalloc(IMalloc* Value) { malloc_ = Value; }
  TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates Value) { duplicates_ = Value; }

private:
  struct Entry {
    LPITEMIDLIST idList;
    TObject* object;
  };
  int Compare(LPCITEMIDLIST A, LPCITEMIDLIST B) const;
  void CheckIndex(int Index) const;

  std::vector<Entry> items_;
  bool sorted_ = false;
  std::shared_ptr<IShellFolder> folder_;
  IMalloc* malloc_ = nullptr;
  TDuplicates duplicates_ = TDuplicates::dupError;
};

// The bytes of two lists compared over the smaller size, then the sizes.
int CompareIdListBytes(LPCITEMIDLIST A, LPCITEMIDLIST B);

// ---------------------------------------------------------------------------
// The device-change relay: one hidden window that hears WM_DEVICECHANGE
// (from the mount monitor it starts) and posts it again to itself as
// WM_SHELLDEVICECHANGE, which it hands to every registered method from the
// message loop. A method may unregister itself or others while it runs: the
// walk goes over a copy and passes over methods taken out meanwhile.

struct TMessage;
constexpr UINT WM_SHELLDEVICECHANGE = WM_USER + 100;
using TDeviceChangeMethod = TMethod<void(TMessage& Message)>;

class TUiDeviceChangeHandler {
public:
  TUiDeviceChangeHandler();
  ~TUiDeviceChangeHandler();
  TUiDeviceChangeHandler(const TUiDeviceChangeHandler&) = delete;
  TUiDeviceChangeHandler& operator=(const TUiDeviceChangeHandler&) = delete;

  void Register(TDeviceChangeMethod Method);
  // Takes out the first registration of the same method; none: nothing.
  void Unregister(TDeviceChangeMethod Method);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool Value) { enabled_ = Value; }
  HWND Handle() const { return wnd_; }

private:
  void WndProc(TMessage& Message);

  bool enabled_ = true;
  HWND wnd_ = nullptr;
  std::vector<TDeviceChangeMethod> methods_;
  struct Monitor;
  std::unique_ptr<Monitor> monitor_;
};

// The process's relay, made on first use.
TUiDeviceChangeHandler* DeviceChangeHandler();
