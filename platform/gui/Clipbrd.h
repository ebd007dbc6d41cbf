#pragma once
// The desktop clipboard with the Windows interface: global memory blocks,
// CF_TEXT as 1251 text (converted to and from the desktop's Unicode; what
// 1251 cannot hold becomes "?"), CF_UNICODETEXT as UTF-16, and registered private formats, carried as
// MIME types of their own between our windows and our processes. Also the
// files dropped on a window.

#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/gui/Windows.h"

// Global memory blocks.
struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;
enum : UINT { GMEM_FIXED = 0x0000, GMEM_MOVEABLE = 0x0002, GMEM_ZEROINIT = 0x0040, GMEM_DDESHARE = 0x2000,
              GHND = 0x0042 };
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL mem);
bool GlobalUnlock(HGLOBAL mem);
size_t GlobalSize(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // answers null on success

enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13, CF_HDROP = 15 };

// Private formats get numbers from 0xC000; the same name gives the same number.
UINT RegisterClipboardFormat(const AnsiString& name);
AnsiString GetClipboardFormatName(UINT format);
bool OpenClipboard(HWND owner);
bool CloseClipboard();
bool EmptyClipboard();
// The clipboard takes the block; it is published when the clipboard closes.
HGLOBAL SetClipboardData(UINT format, HGLOBAL mem);
// A block owned by the clipboard (valid until it closes); null when absent.
HGLOBAL GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);

// The class library's clipboard object.
class TClipboard : public TPersistent {
public:
  void Open();
  void Close();
  void Clear();
  bool HasFormat(UINT format) const { return IsClipboardFormatAvailable(format); }
  AnsiString AsText() const;
  void SetAsText(const AnsiString& text);
  // The text in Unicode (CF_UNICODETEXT), any character.
  WideString AsWideText() const;
  void SetAsWideText(const WideString& text);
  // The bytes of a format (empty when absent) and setting them.
  std::string GetBuffer(UINT format) const;
  void SetBuffer(UINT format, const std::string& bytes);

private:
  int openCount_ = 0;
};
TClipboard* Clipboard();

// Files dropped on a window that accepts them (WM_DROPFILES, wParam HDROP).
struct HDROP__;
using HDROP = HDROP__*;
void DragAcceptFiles(HWND hwnd, bool accept);
// With index 0xFFFFFFFF the number of files; else the length of a name,
// copied into buf (at most size - 1 characters) when buf is given.
UINT DragQueryFile(HDROP drop, UINT index, char* buf, UINT size);
// The whole name of a dropped file, however long.
AnsiString DragQueryFileName(HDROP drop, UINT index);
// The drop point in client coordinates; true when inside the client area.
bool DragQueryPoint(HDROP drop, TPoint* pt);
void DragFinish(HDROP drop);
