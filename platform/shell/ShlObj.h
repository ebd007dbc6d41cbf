#pragma once
// The shell namespace of the platform layer: item-identifier lists, shell
// folders with their attributes, names, comparison and details, and the
// special folders, over the Linux file system.
//
// An id list is a run of items, each a 16-bit little-endian byte count `cb`
// (counting its own two bytes) and `cb - 2` bytes of data, ended by a `cb`
// of 0. A null or empty list is the Desktop. An item's data begins with a
// type byte:
//   'V' + one byte     a virtual folder (1 Computer, 2 Network)
//   'R' + path bytes   a rooted location: an absolute path (the documents or
//                      home folder under Desktop, mount roots under Computer
//                      and Network)
//   'F' + name bytes   one path component as it is on disk (raw bytes)
// An 'F' directly under Desktop is an entry of the desktop folder.
//
// Folders are shared objects (std::shared_ptr); asking a folder for another
// interface is a dynamic_pointer_cast. Every name that crosses this header is
// in the layer's 1251 form (FromNativePath), so a name that is not UTF-8
// survives a trip through the namespace byte for byte.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/OleDragDrop.h"
#include "platform/gui/Windows.h"

using SFGAOF = std::uint32_t;
using SHCONTF = DWORD;
using SHGDNF = DWORD;
using SHCOLSTATEF = DWORD;
using LPITEMIDLIST = Byte*;
using LPCITEMIDLIST = const Byte*;

// ---------------------------------------------------------------------------
// Result codes (the common ones and HRESULT come with the drag and drop
// declarations)

constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_NAME = 123;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_DIRECTORY = 267;
constexpr DWORD ERROR_CANT_RESOLVE_FILENAME = 1921;

constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}
constexpr unsigned HRESULT_CODE(HRESULT hr) { return static_cast<unsigned>(hr) & 0xFFFFu; }
// A successful result carrying a signed 16-bit number (CompareIDs).
constexpr HRESULT ResultFromShort(int n) {
  return static_cast<HRESULT>(static_cast<std::uint16_t>(static_cast<std::int16_t>(n)));
}
// The result for an errno value of a failed file-system call.
HRESULT HResultFromErrno(int error);

// ---------------------------------------------------------------------------
// Constants the callers test

// Attributes (GetAttributesOf).
constexpr SFGAOF SFGAO_CANCOPY = 0x1;
constexpr SFGAOF SFGAO_CANMOVE = 0x2;
constexpr SFGAOF SFGAO_CANLINK = 0x4;
constexpr SFGAOF SFGAO_CANRENAME = 0x10;
constexpr SFGAOF SFGAO_CANDELETE = 0x20;
constexpr SFGAOF SFGAO_HASPROPSHEET = 0x40;
constexpr SFGAOF SFGAO_DROPTARGET = 0x100;
constexpr SFGAOF SFGAO_CAPABILITYMASK = 0x177;
constexpr SFGAOF SFGAO_LINK = 0x10000;
constexpr SFGAOF SFGAO_SHARE = 0x20000;
constexpr SFGAOF SFGAO_READONLY = 0x40000;
constexpr SFGAOF SFGAO_HIDDEN = 0x80000;
constexpr SFGAOF SFGAO_VALIDATE = 0x1000000;
constexpr SFGAOF SFGAO_REMOVABLE = 0x2000000;
constexpr SFGAOF SFGAO_FILESYSANCESTOR = 0x10000000;
constexpr SFGAOF SFGAO_FOLDER = 0x20000000;
constexpr SFGAOF SFGAO_FILESYSTEM = 0x40000000;
constexpr SFGAOF SFGAO_HASSUBFOLDER = 0x80000000;

// Enumeration (EnumObjects).
constexpr SHCONTF SHCONTF_FOLDERS = 0x20;
constexpr SHCONTF SHCONTF_NONFOLDERS = 0x40;
constexpr SHCONTF SHCONTF_INCLUDEHIDDEN = 0x80;

// Display names (GetDisplayNameOf).
constexpr SHGDNF SHGDN_NORMAL = 0;
constexpr SHGDNF SHGDN_INFOLDER = 0x1;
constexpr SHGDNF SHGDN_FOREDITING = 0x1000;
constexpr SHGDNF SHGDN_FORADDRESSBAR = 0x4000;
constexpr SHGDNF SHGDN_FORPARSING = 0x8000;

// Special folders.
constexpr int CSIDL_DESKTOP = 0;
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_DRIVES = 17;
constexpr int CSIDL_NETWORK = 18;

// Column states and formats (details).
constexpr SHCOLSTATEF SHCOLSTATE_TYPE_STR = 0x1;
constexpr SHCOLSTATEF SHCOLSTATE_TYPE_INT = 0x2;
constexpr SHCOLSTATEF SHCOLSTATE_TYPE_DATE = 0x3;
constexpr SHCOLSTATEF SHCOLSTATE_ONBYDEFAULT = 0x10;
// LVCFMT_LEFT and LVCFMT_RIGHT: the list view's column formats.

// ---------------------------------------------------------------------------
// Names and details

constexpr UINT STRRET_WSTR = 0;
constexpr UINT STRRET_OFFSET = 1;
constexpr UINT STRRET_CSTR = 2;

// A returned name: a wide string, an offset of 1251 text inside the item, or
// 1251 text of its own. This layer answers STRRET_CSTR.
struct STRRET {
  UINT uType = STRRET_CSTR;
  WideString pOleStr;
  UINT uOffset = 0;
  AnsiString cStr;
};

struct SHELLDETAILS {
  int fmt = LVCFMT_LEFT;
  int cxChar = 0;
  STRRET str;
};

// ---------------------------------------------------------------------------
// Memory: the shell allocator. Id lists handed out by this layer come from it.

class IMalloc {
public:
  virtual ~IMalloc() = default;
  virtual void* Alloc(std::size_t cb) = 0;
  virtual void Free(void* p) = 0;
};
// The process's shell allocator (never freed).
IMalloc* SHGetMalloc();
void* CoTaskMemAlloc(std::size_t cb);
void CoTaskMemFree(void* p);

// ---------------------------------------------------------------------------
// Interfaces

class IEnumIDList {
public:
  virtual ~IEnumIDList() = default;
  // Up to celt relative id lists (the caller frees each with CoTaskMemFree);
  // S_FALSE when fewer than asked were left.
  virtual HRESULT Next(ULONG celt, LPITEMIDLIST* rgelt, ULONG* pceltFetched) = 0;
  virtual HRESULT Skip(ULONG celt) = 0;
  virtual HRESULT Reset() = 0;
};

class IShellDetails;

// ---------------------------------------------------------------------------
// Context menus of items

// QueryContextMenu flags.
constexpr UINT CMF_NORMAL = 0x0;
constexpr UINT CMF_DEFAULTONLY = 0x1;
constexpr UINT CMF_VERBSONLY = 0x2;
constexpr UINT CMF_EXPLORE = 0x4;
constexpr UINT CMF_NOVERBS = 0x8;
constexpr UINT CMF_CANRENAME = 0x10;
// GetCommandString kinds.
constexpr UINT GCS_VERBA = 0x0;
constexpr UINT GCS_HELPTEXTA = 0x1;
constexpr UINT GCS_VALIDATEA = 0x2;
// InvokeCommand: no box is shown (conflicts are skipped, nothing is
// deleted for good).
constexpr DWORD CMIC_MASK_FLAG_NO_UI = 0x400;

struct CMINVOKECOMMANDINFO {
  DWORD cbSize = 36;
  DWORD fMask = 0;
  HWND hwnd = nullptr;
  // The command: a verb ("open", "copy" ...) when not empty, else the
  // offset from the menu's first id.
  AnsiString lpVerb;
  UINT verbOffset = 0;
  AnsiString lpParameters;
  AnsiString lpDirectory;
  int nShow = 1;  // SW_SHOWNORMAL
  DWORD dwHotKey = 0;
};

class IContextMenu {
public:
  virtual ~IContextMenu() = default;
  // Inserts the commands at indexMenu (ids from idCmdFirst, none past
  // idCmdLast); the result's code is the largest offset used plus one.
  virtual HRESULT QueryContextMenu(HMENU hmenu, UINT indexMenu, UINT idCmdFirst, UINT idCmdLast, UINT uFlags) = 0;
  virtual HRESULT InvokeCommand(const CMINVOKECOMMANDINFO* pici) = 0;
  // The verb (GCS_VERBA) or the help text (GCS_HELPTEXTA) of an offset;
  // GCS_VALIDATEA answers S_OK for an offset that is a command.
  virtual HRESULT GetCommandString(UINT_PTR idCmd, UINT uType, AnsiString* pszName) = 0;
};

// The menu messages the shell's menus take (nothing to draw here: the
// menus hold plain string items).
class IContextMenu2 : public IContextMenu {
public:
  virtual HRESULT HandleMenuMsg(UINT uMsg, WPARAM wParam, LPARAM lParam) = 0;
};

class IShellFolder {
public:
  virtual ~IShellFolder() = default;
  // A display name (a path for the desktop, a relative name for a file-system
  // folder) to a new id list relative to this folder. pchEaten and
  // pdwAttributes may be null; *pdwAttributes asks for attributes.
  virtual HRESULT ParseDisplayName(const AnsiString& name, ULONG* pchEaten, LPITEMIDLIST* ppidl,
                                   ULONG* pdwAttributes) = 0;
  virtual HRESULT EnumObjects(SHCONTF flags, std::unique_ptr<IEnumIDList>* ppenum) = 0;
  // The folder a relative id list names.
  virtual HRESULT BindToObject(LPCITEMIDLIST pidl, std::shared_ptr<IShellFolder>* ppv) = 0;
  // Low 16 bits of the result: negative, 0 or positive as a sorts before,
  // equals or after b; lParam's low 16 bits name the column.
  virtual HRESULT CompareIDs(LPARAM lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) = 0;
  // The places of Count items of this folder in the order CompareIDs with
  // lParam gives: Ranks[i] is below Ranks[j] where item i sorts before item
  // j, and the same where the two compare equal or cannot be compared.
  // Sorting many items by their places asks the folder about each item once
  // instead of once for every comparison.
  virtual HRESULT RankIDs(LPARAM lParam, UINT Count, const LPCITEMIDLIST* Items, int* Ranks);
  virtual HRESULT CreateViewObject(HWND owner, std::shared_ptr<IShellDetails>* ppv) = 0;
  // *rgfInOut holds the attributes asked for and receives those that hold for
  // every item.
  virtual HRESULT GetAttributesOf(UINT cidl, const LPCITEMIDLIST* apidl, SFGAOF* rgfInOut) = 0;
  virtual HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, SHGDNF flags, STRRET* pName) = 0;
  // The context menu of items of this folder (relative lists).
  virtual HRESULT GetUIObjectOf(HWND owner, UINT cidl, const LPCITEMIDLIST* apidl,
                                std::shared_ptr<IContextMenu>* ppv) {
    (void)owner, (void)cidl, (void)apidl;
    if (ppv) ppv->reset();
    return E_NOTIMPL;
  }
  // Renames an item (the name in 1251, one component); *ppidlOut, when
  // given, receives the item's new relative list. An empty name, ".",
  // "..", one holding "/" or "\", one over 255 bytes or a taken one is
  // refused; with an owner window the reason is shown in a box.
  virtual HRESULT SetNameOf(HWND owner, LPCITEMIDLIST pidl, const AnsiString& name, SHGDNF flags,
                            LPITEMIDLIST* ppidlOut) {
    (void)owner, (void)pidl, (void)name, (void)flags;
    if (ppidlOut) *ppidlOut = nullptr;
    return E_NOTIMPL;
  }
};

class IShellFolder2 : public IShellFolder {
public:
  virtual HRESULT GetDefaultColumnState(UINT iColumn, SHCOLSTATEF* pcsFlags) = 0;
  // A null pidl asks for the column's header.
  virtual HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT iColumn, SHELLDETAILS* psd) = 0;
};

class IShellDetails {
public:
  virtual ~IShellDetails() = default;
  virtual HRESULT GetDetailsOf(LPCITEMIDLIST pidl, UINT iColumn, SHELLDETAILS* pDetails) = 0;
  virtual HRESULT ColumnClick(UINT iColumn) = 0;
};

// ---------------------------------------------------------------------------
// Entry points

HRESULT SHGetDesktopFolder(std::shared_ptr<IShellFolder>* ppshf);
// The id list of a special folder: 0 Desktop, 5 the documents folder (the
// home folder when there is none), 16 the desktop folder, 17 Computer,
// 18 Network; other ids fail with E_INVALIDARG.
HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* ppidl);
// The file-system path of an absolute id list (null: the desktop folder);
// false and an empty path when it has none.
bool SHGetPathFromIDList(LPCITEMIDLIST pidl, AnsiString& path);
