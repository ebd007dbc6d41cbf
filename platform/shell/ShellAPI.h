#pragma once
// Icons and names of namespace items: the system image lists (16 and 32
// pixels, shared by the whole process, one index per icon) and
// SHGetFileInfo over id lists.

#include <cstdint>

#include "platform/gui/ImgList.h"
#include "platform/shell/ShlObj.h"

constexpr UINT SHGFI_LARGEICON = 0x0;
constexpr UINT SHGFI_SMALLICON = 0x1;
constexpr UINT SHGFI_OPENICON = 0x2;
constexpr UINT SHGFI_PIDL = 0x8;
constexpr UINT SHGFI_DISPLAYNAME = 0x200;
constexpr UINT SHGFI_TYPENAME = 0x400;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

// The system image lists mark overlay image 1 as "shared" and 2 as "link".
constexpr int SHELL_OVERLAY_SHARED = 1;
constexpr int SHELL_OVERLAY_LINK = 2;

struct SHFILEINFO {
  int iIcon = 0;
  DWORD dwAttributes = 0;
  AnsiString szDisplayName;
  AnsiString szTypeName;  // the MIME type's description (SHGFI_TYPENAME)
};

// For an absolute id list (SHGFI_PIDL is required; null is the Desktop):
// with SHGFI_SYSICONINDEX answers the system image list of the size asked
// (SHGFI_SMALLICON or SHGFI_LARGEICON) and puts the item's index in iIcon,
// the open-folder icon with SHGFI_OPENICON; with SHGFI_DISPLAYNAME puts the
// item's name in szDisplayName. Otherwise answers non-zero on success; 0
// when the list is not well formed.
std::uintptr_t SHGetFileInfo(LPCITEMIDLIST pidl, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT uFlags);


// ---------------------------------------------------------------------------
// Opening a document or a URL with the desktop's opener (xdg-open). The
// target is handed over as one argument, never through a shell, so spaces,
// quotes and shell characters stay part of it. Only the verb "open" (or an
// empty verb) is known. A URL must be http, https, mailto or file; anything
// else is a path, which must exist (a relative one is taken from the
// current folder).

constexpr DWORD SEE_MASK_NOCLOSEPROCESS = 0x40;
constexpr DWORD SEE_MASK_FLAG_DDEWAIT = 0x100;
constexpr DWORD SEE_MASK_FLAG_NO_UI = 0x400;

// Results of ShellExecute at or below 32 are errors.
constexpr std::intptr_t SE_ERR_FNF = 2;
constexpr std::intptr_t SE_ERR_NOASSOC = 31;

struct SHELLEXECUTEINFO {
  DWORD cbSize = sizeof(SHELLEXECUTEINFO);
  DWORD fMask = 0;
  HWND hwnd = nullptr;
  AnsiString lpVerb;
  AnsiString lpFile;
  AnsiString lpParameters;
  AnsiString lpDirectory;
  int nShow = SW_SHOWNORMAL;
  std::intptr_t hInstApp = 0;  // set: above 32 on success, else the error
};

// True when the opener took the target: it ended reporting success, or it
// is still running after a few seconds (it started a program that stays).
bool ShellExecuteEx(SHELLEXECUTEINFO* info);
std::intptr_t ShellExecute(HWND hwnd, const char* verb, const char* file, const char* parameters,
                           const char* directory, int show);
