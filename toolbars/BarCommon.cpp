/*
 * Supplies free helper functions for toolbars and menus: system settings, message-queue draining,
 * monitor rectangles, window printing, inverted frames, text with '&' accelerators, and small
 * lists. They keep no state between calls except the menu delay read from the registry, which
 * GetMenuShowDelay stores once per process. Printing starts in HandleWMPrint, which prepares the
 * device context and sends WM_PRINTCLIENT; HandleWMPrintClient can answer that message for a
 * control. Drawing helpers put the device context back as they found it, whereas SelectNCUpdateRgn
 * changes its clip on purpose. Functions that return a region, font or brush leave the caller to
 * delete it.
 */
#include "toolbars/BarCommon.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/core/Cp1251.h"
#include "platform/core/Registry.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/MonoBitmap.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/WideText.h"
#include "platform/gui/WindowPrint.h"

// ---------------------------------------------------------------------------
// System settings

int ReadMenuShowDelayFromRegistry() {
  TRegistry reg(KEY_QUERY_VALUE);
  reg.SetRootKey(HKEY_CURRENT_USER);
  // The two fallbacks differ: a missing key or value gives 400, while a value that is there but
  // unusable gives 0. So "250" yields 250, and "abc", "-5" or a non-string type yields 0.
  if (!reg.OpenKeyReadOnly("Control Panel\\Desktop")) return 400;
  if (!reg.ValueExists("MenuShowDelay")) return 400;
  if (reg.GetDataType("MenuShowDelay") != rdString) return 0;
  // The value is read into 32 bytes, as the system keeps it.
  if (reg.GetDataSize("MenuShowDelay") > 32) return 0;
  int value = 0;
  return TryStrToInt(reg.ReadString("MenuShowDelay"), value) ? std::max(value, 0) : 0;
}

int GetMenuShowDelay() {
  static std::atomic<bool> cached{false};
  static std::atomic<int> fromRegistry{0};
  int delay = 400;
  if (Win32MajorVersion >= 4) {
    UINT value = 0;
    if (SystemParametersInfo(SPI_GETMENUSHOWDELAY, 0, &value, 0)) {
      delay = static_cast<int>(value);
    } else {
      if (!cached.load()) {
        // The value is stored before the flag, so a thread that sees the flag set also finds the
        // value ready. Two threads may both get here at first; that only repeats the registry
        // read.
        fromRegistry.store(ReadMenuShowDelayFromRegistry());
        cached.store(true);
      }
      delay = fromRegistry.load();
    }
  }
  // A system value too large for int turns negative in the cast above and ends up as 0 here.
  return std::max(delay, 0);
}

bool IsWindowsXP() {
  return Win32Platform == VER_PLATFORM_WIN32_NT &&
         (Win32MajorVersion > 5 || (Win32MajorVersion == 5 && Win32MinorVersion >= 1));
}

bool AreFlatMenusEnabled() {
  BOOL value = 0;
  return IsWindowsXP() && SystemParametersInfo(SPI_GETFLATMENU, 0, &value, 0) && value != 0;
}

bool AreKeyboardCuesEnabled() {
  if (Win32MajorVersion < 5) return true;
  BOOL value = 0;
  // A failed query counts as cues shown, so that underlines are not lost; AreFlatMenusEnabled
  // takes the opposite default and treats failure as off.
  return !SystemParametersInfo(SPI_GETKEYBOARDCUES, 0, &value, 0) || value != 0;
}

bool NeedToPlaySound(const AnsiString& EventName) {
  if (Win32Platform != VER_PLATFORM_WIN32_NT || Win32MajorVersion < 5) return true;
  TRegistry reg(KEY_QUERY_VALUE);
  reg.SetRootKey(HKEY_CURRENT_USER);
  // A missing key means no sound is assigned to the event, so the answer is false; systems before
  // NT 5 answered true above without looking.
  if (!reg.OpenKeyReadOnly("AppEvents\\Schemes\\Apps\\.Default\\" + EventName + "\\.Current"))
    return false;
  // The default value is read as wide text into four characters: whatever
  // its type, its first character decides, and a value too long for them
  // counts as set.
  TRegDataInfo info;
  if (!reg.GetDataInfo("", info)) return false;
  switch (info.RegData) {
    case rdString:
    case rdExpandString: return !reg.ReadString("").empty();
    // The low 16 bits are the first wide character: 0x00000041 counts as set, 0x00010000 as empty.
    case rdInteger: return (static_cast<Cardinal>(reg.ReadInteger("")) & 0xFFFFu) != 0;
    case rdBinary: {
      // Four wide characters take 8 bytes; the check also keeps the read below within its buffer.
      if (info.DataSize > 8) return true;
      Byte data[8] = {};
      const int size = reg.ReadBinaryData("", data, sizeof data);
      return size > 0 && (data[0] | data[1]) != 0;
    }
    default: return false;
  }
}

bool IsActiveWindowPresent() { return GetActiveWindow() != nullptr; }

int GetInputLocaleCodePage() { return 1251; }

char16_t KeyCharToWideChar(Word Ch) {
  // Codes from 256 up are already wide characters. Lower ones are single ANSI bytes and need
  // converting, since bytes from 128 up generally differ from their Unicode numbers.
  if (Ch >= 256) return static_cast<char16_t>(Ch);
  return AnsiToWide(AnsiString(1, static_cast<char>(Ch)))[0];
}

// ---------------------------------------------------------------------------
// Message-queue routines

void ProcessPaintMessages() {
  MSG msg;
  // Peeking first keeps GetMessage from blocking when no paint is due. A WM_PAINT stays pending
  // until its window validates the update region, so a window procedure that leaves it invalid
  // would keep this loop running.
  while (PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE)) {
    const BOOL got = GetMessage(&msg, nullptr, WM_PAINT, WM_PAINT);
    if (got == -1) break;
    if (got == 0) {
      // WM_QUIT passes through the message filter. It is posted again so that the outer message
      // loop still gets it and ends.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    DispatchMessage(&msg);
  }
}

void RemoveMessages(UINT First, UINT Last) {
  MSG msg;
  while (PeekMessage(&msg, nullptr, First, Last, PM_REMOVE)) {
    // PeekMessage returns WM_QUIT whatever the range asked for. Once it is posted again the loop
    // has to stop, or the next peek would take it out once more, without end.
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
  }
}

// ---------------------------------------------------------------------------
// Monitors

bool UsingMultipleMonitors() { return GetSystemMetrics(SM_CMONITORS) > 1; }

TRect GetRectOfPrimaryMonitor(bool WorkArea) {
  TRect r;
  if (WorkArea && SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0)) return r;
  return Rect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

namespace {

TRect RectOfMonitor(HMONITOR m, bool WorkArea) {
  MONITORINFO info;
  // A null monitor or a failed query falls back to the primary monitor, so callers get a usable
  // rectangle.
  if (!m || !GetMonitorInfo(m, &info)) return GetRectOfPrimaryMonitor(WorkArea);
  return WorkArea ? info.rcWork : info.rcMonitor;
}

}  // namespace

TRect GetRectOfMonitorContainingRect(const TRect& R, bool WorkArea) {
  if (!UsingMultipleMonitors()) return GetRectOfPrimaryMonitor(WorkArea);
  return RectOfMonitor(MonitorFromRect(&R, MONITOR_DEFAULTTONEAREST), WorkArea);
}

TRect GetRectOfMonitorContainingPoint(TPoint P, bool WorkArea) {
  if (!UsingMultipleMonitors()) return GetRectOfPrimaryMonitor(WorkArea);
  return RectOfMonitor(MonitorFromPoint(P, MONITOR_DEFAULTTONEAREST), WorkArea);
}

// ---------------------------------------------------------------------------
// Mouse tracking

bool CallTrackMouseEvent(HWND Wnd, DWORD Flags) {
  TRACKMOUSEEVENT tme;
  tme.dwFlags = Flags;
  tme.hwndTrack = Wnd;
  tme.dwHoverTime = 0;
  return TrackMouseEvent(&tme);
}

// ---------------------------------------------------------------------------
// Window painting

LRESULT HandleWMPrint(HWND Wnd, TMessage& Message, const TWMPrintNCPaintProc& NCPainter,
                      void* AppData) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  const LPARAM flags = Message.LParam;
  // A hidden window is reported as handled with nothing drawn, but only when the sender asked for
  // the visibility check.
  if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(Wnd)) return Message.Result = 1;
  TSavedDC saved(dc);
  if ((flags & PRF_NONCLIENT) && NCPainter) {
    // A separate save, so that clipping or origin changes made by the frame painter do not reach
    // the client part.
    TSavedDC nc(dc);
    NCPainter(Wnd, dc, AppData);
  }
  TRect window;
  GetWindowRect(Wnd, &window);
  TPoint origin{0, 0};
  ClientToScreen(Wnd, &origin);
  // Distance from the window's corner to its client area: a window at (100, 100) whose client area
  // starts at (103, 122) gives 3 and 22.
  const int dx = origin.X - window.Left, dy = origin.Y - window.Top;
  if (flags & PRF_CLIENT) {
    TSavedDC client(dc);
    // The origin moves only when the frame is printed too; for the client area alone, the caller's
    // origin already is the client corner. The clip is set after the move, in client coordinates,
    // and keeps client painting off the frame.
    if (flags & PRF_NONCLIENT) {
      OffsetViewportOrgEx(dc, dx, dy, nullptr);
      TRect cr;
      GetClientRect(Wnd, &cr);
      IntersectClipRect(dc, 0, 0, cr.Right, cr.Bottom);
    }
    if (flags & PRF_ERASEBKGND) SendMessage(Wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    SendMessage(Wnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), flags);
  }
  // Comes after the client block has ended, so the children are printed with the caller's origin
  // and clip rather than the shifted ones.
  PrintChildAndOwnedWindows(Wnd, dc, flags);
  return Message.Result = 1;
}

void HandleWMPrintClient(TWinControl* Control, TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  TSavedDC saved(dc);
  TPoint org;
  // The caller's origin, possibly shifted by HandleWMPrint, is passed on as the position to paint
  // at.
  GetViewportOrgEx(dc, &org);
  Control->PaintTo(dc, org.X, org.Y);
  Message.Result = 1;
}

void SelectNCUpdateRgn(HWND Wnd, HDC DC, HRGN Rgn) {
  const auto value = reinterpret_cast<std::uintptr_t>(Rgn);
  // A null region or the value 1, which WM_NCPAINT uses for the whole frame, is no real region
  // handle, so the clip is left alone.
  if (value == 0 || value == 1) return;
  TRect r;
  GetWindowRect(Wnd, &r);
  // If the region cannot be selected, the whole window rectangle is used instead, in screen
  // coordinates like the region, so the shift below suits both.
  if (SelectClipRgn(DC, Rgn) == ERROR_REGION) {
    HRGN whole = CreateRectRgnIndirect(&r);
    SelectClipRgn(DC, whole);
    DeleteObject(whole);
  }
  HRGN clip = CreateRectRgn(0, 0, 0, 0);
  // A result of 1 means a clip is set. It is moved from screen to window coordinates: for a window
  // at (200, 150), the point (210, 160) becomes (10, 10). SelectClipRgn copies the region, so the
  // temporary one can be deleted.
  if (GetClipRgn(DC, clip) == 1) {
    OffsetRgn(clip, -r.Left, -r.Top);
    SelectClipRgn(DC, clip);
  }
  DeleteObject(clip);
}

HRGN CreateNullRegion() { return CreateRectRgn(0, 0, 0, 0); }

namespace {

// The frame of a rectangle as a region: the rectangle without its inside.
HRGN FrameRegion(const TRect& r, TSize size) {
  HRGN outer = CreateRectRgnIndirect(&r);
  TRect in = r;
  InflateRect(in, -size.cx, -size.cy);
  // When the frame is thicker than half the rectangle, deflating turns the inside out;
  // intersecting makes it empty, and the whole rectangle becomes frame. A 100 by 50 rectangle with
  // size 3 has the inside (3, 3, 97, 47).
  IntersectRect(in, in, r);
  HRGN inner = CreateRectRgnIndirect(&in);
  CombineRgn(outer, outer, inner, RGN_DIFF);
  DeleteObject(inner);
  return outer;
}

void InvertRegion(HDC dc, HRGN rgn, HBRUSH brush) {
  TSavedDC saved(dc);
  ExtSelectClipRgn(dc, rgn, RGN_AND);
  TRect box;
  GetClipBox(dc, &box);
  SelectObject(dc, brush);
  // PATINVERT is an XOR with the brush, so painting the same region with the same brush again
  // restores the original pixels. DrawInvertRect relies on this to erase.
  PatBlt(dc, box.Left, box.Top, box.Width(), box.Height(), PATINVERT);
}

}  // namespace

void DrawInvertRect(HDC DC, const TRect* NewRect, const TRect* OldRect, HBRUSH NewBrush,
                    HBRUSH OldBrush, TSize NewSize, TSize OldSize) {
  HRGN newRgn = NewRect ? FrameRegion(*NewRect, NewSize) : CreateNullRegion();
  HRGN oldRgn = OldRect ? FrameRegion(*OldRect, OldSize) : CreateNullRegion();
  if (!OldRect) {
    InvertRegion(DC, newRgn, NewBrush);
  } else if (NewBrush == OldBrush) {
    // Only the pixels where the two frames differ are inverted, so the shared part stays put
    // without flicker. With no new rectangle the new region is empty, and the XOR leaves the old
    // frame, which is thereby erased.
    CombineRgn(newRgn, newRgn, oldRgn, RGN_XOR);
    InvertRegion(DC, newRgn, NewBrush);
  } else {
    // With different brushes the overlap cannot be kept: the old frame is undone with its own
    // brush first, then the new one is drawn.
    InvertRegion(DC, oldRgn, OldBrush);
    if (NewRect) InvertRegion(DC, newRgn, NewBrush);
  }
  DeleteObject(newRgn);
  DeleteObject(oldRgn);
}

HBRUSH CreateHalftoneBrush() {
  Word rows[8];
  // Alternating bits shifted by one on every other row make a checkerboard. Each row is a 16-bit
  // word because CreateBitmap wants word-aligned rows.
  for (int i = 0; i < 8; ++i) rows[i] = (i % 2 == 0) ? 0x5555 : 0xAAAA;
  HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH brush = CreatePatternBrush(bitmap);
  DeleteObject(bitmap);
  return brush;
}

void DrawHalftoneInvertRect(HDC DC, const TRect* NewRect, const TRect* OldRect, TSize NewSize,
                            TSize OldSize) {
  HBRUSH brush = CreateHalftoneBrush();
  // Passing one brush for both frames selects the XOR branch. The old frame must have been drawn
  // with this same pattern to vanish.
  DrawInvertRect(DC, NewRect, OldRect, brush, brush, NewSize, OldSize);
  DeleteObject(brush);
}

// ---------------------------------------------------------------------------
// Text

int GetTextHeight(HDC DC) {
  TEXTMETRIC tm;
  GetTextMetricsExceptWidths(DC, &tm);
  return tm.tmHeight;
}

int GetTextWidthA(HDC DC, const AnsiString& S, bool Prefix) {
  AnsiString text = S;
  if (Prefix) {
    text.clear();
    for (size_t i = 0; i < S.size(); ++i) {
      if (S[i] == '&') {
        // An '&' at the very end is dropped and "&&" counts as one '&': "&File" is measured as
        // "File", "A&&B" as "A&B".
        if (i + 1 >= S.size()) break;
        ++i;
      }
      text += S[i];
    }
  }
  TSize size;
  GetTextExtentPoint32(DC, text.data(), static_cast<int>(text.size()), &size);
  return size.cx;
}

TSize GetTextExtentW(HDC DC, const WideString& S) {
  TSize size;
  if (!GetTextExtentPoint32W(DC, S.data(), static_cast<int>(S.size()), &size))
    throw EOSError("The text cannot be measured on this device context");
  return size;
}

int GetTextWidthW(HDC DC, const WideString& S, bool Prefix) {
  return GetTextExtentW(DC, Prefix ? StripAccelCharsW(S) : S).cx;
}

int DrawTextWide(HDC DC, const WideString& S, int Length, TRect& R, UINT Format) {
  // A negative length means the whole string, and a longer one is cut to the string's size.
  const int n = Length < 0 ? static_cast<int>(S.size()) : std::min(Length, static_cast<int>(S.size()));
  return DrawTextW(DC, S.data(), n, &R, Format);
}

HFONT CreateRotatedFont(HDC DC, int Escapement) {
  LOGFONT lf;
  GetObject(GetCurrentFont(DC) ? GetCurrentFont(DC) : GetStockFont(DEFAULT_GUI_FONT), &lf);
  lf.lfEscapement = Escapement;
  lf.lfOrientation = Escapement;
  lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
  AnsiString face(lf.lfFaceName, strnlen(lf.lfFaceName, LF_FACESIZE));
  if (SameText(face, "MS Sans Serif") || SameText(face, "Microsoft Sans Serif")) {
    TEXTMETRIC tm;
    GetTextMetrics(DC, &tm);
    // A positive lfHeight is a cell height, a negative one a character height without internal
    // leading. With a cell of 13 and leading of 2, the replacement gets 13 or -11, so Arial keeps
    // the old size.
    lf.lfHeight = lf.lfHeight > 0 ? tm.tmHeight : tm.tmInternalLeading - tm.tmHeight;
    face = "Arial";
    std::memset(lf.lfFaceName, 0, LF_FACESIZE);
    std::memcpy(lf.lfFaceName, face.data(), face.size());
  }
  // The vertical variant of a face, where the desktop has one.
  if (face.size() < 31 && Screen->Fonts()->IndexOf("@" + face) >= 0) {
    const AnsiString vertical = "@" + face;
    std::memset(lf.lfFaceName, 0, LF_FACESIZE);
    std::memcpy(lf.lfFaceName, vertical.data(), vertical.size());
  }
  return CreateFontIndirect(&lf);
}

void DrawRotatedText(HDC DC, WideString S, const TRect& R, UINT Format, int Escapement) {
  if (S.empty()) return;
  const bool up = Escapement == 900;
  // Angles are in tenths of a degree, counterclockwise. Just 900 runs upward; other values are
  // treated as 2700, downward.
  HFONT font = CreateRotatedFont(DC, up ? 900 : 2700);
  ScopeGuard deleteFont([font] { DeleteObject(font); });
  // Restored before the font is deleted.
  TSavedDC saved(DC);
  SelectObject(DC, font);
  TEXTMETRIC tm;
  GetTextMetrics(DC, &tm);
  // The cell lies right of the reference point running downward, left of
  // it running upward.
  const int x = R.Left + (R.Width() - tm.tmHeight) / 2 + (up ? tm.tmHeight : 0);
  if (!(Format & DT_NOCLIP)) IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  int accel = -1;  // index of the underlined character in S
  if (!(Format & DT_NOPREFIX)) {
    WideString out;
    for (size_t i = 0; i < S.size(); ++i) {
      if (S[i] == u'&') {
        if (i + 1 >= S.size()) break;
        ++i;
        // The index counts characters already stripped of '&': "Save &As" gives 5. If several are
        // marked, the last wins, as in FindAccelCharW.
        if (S[i] != u'&') accel = static_cast<int>(out.size());
      }
      out += S[i];
    }
    S = out;
  }
  auto width = [&](const WideString& t) {
    TSize size;
    GetTextExtentPoint32W(DC, t.data(), static_cast<int>(t.size()), &size);
    return size.cx;
  };
  const int height = R.Height();
  int textWidth = width(S);
  // The text runs along the rectangle's height, so its width is compared with that height. Under 3
  // pixels no dots are added and one character stays.
  if ((Format & DT_END_ELLIPSIS) && S.size() > 1 && textWidth > height) {
    if (height < 3) {
      S.resize(1);
    } else {
      while (S.size() > 1 && width(S + u"...") > height) S.pop_back();
      S += u"...";
    }
    // The accelerator goes when its character was cut.
    if (accel >= static_cast<int>(S.size()) - (height < 3 ? 0 : 3)) accel = -1;
    textWidth = width(S);
  }
  int y = up ? R.Bottom : R.Top;
  // Upward text starts at the lower end. In a rectangle from 0 to 100, text 40 wide starts at 70
  // going up or at 30 going down, covering 30 to 70 either way.
  if (Format & DT_CENTER) y = up ? R.Bottom - (height - textWidth) / 2 : R.Top + (height - textWidth) / 2;
  // With TA_BOTTOM the reference point lies on the bottom edge of the cell, which is its right
  // side for upward text and its left side for downward text; x was computed for that.
  const UINT oldAlign = SetTextAlign(DC, TA_BOTTOM);
  TextOutW(DC, x, y, S.data(), static_cast<int>(S.size()));
  SetTextAlign(DC, oldAlign);
  if (accel >= 0 && !(Format & DT_HIDEPREFIX)) {
    const int dir = up ? -1 : 1;
    const int from = y + dir * width(S.substr(0, static_cast<size_t>(accel)));
    const int to = from + dir * width(S.substr(static_cast<size_t>(accel), 1));
    HPEN pen = CreatePen(PS_SOLID, 1, GetTextColor(DC));
    HPEN old = SelectObject(DC, pen);
    // The baseline lies tmDescent away from the cell's bottom edge, so this puts the line just
    // beneath the letters in either direction.
    const int ux = up ? x - tm.tmDescent + 1 : x + tm.tmDescent - 2;
    MoveToEx(DC, ux, from, nullptr);
    LineTo(DC, ux, to);
    // The old pen goes back first, because a pen still selected into a device context must not be
    // deleted.
    SelectObject(DC, old);
    DeleteObject(pen);
  }
}

WideString StripAccelCharsW(const WideString& S) {
  WideString out;
  for (size_t i = 0; i < S.size(); ++i) {
    if (S[i] == u'&') {
      if (i + 1 >= S.size()) break;
      ++i;
    }
    out += S[i];
  }
  return out;
}

// The reverse of StripAccelCharsW: "R&D" becomes "R&&D", which strips back to "R&D".
WideString EscapeAmpersandsW(const WideString& S) {
  WideString out;
  for (char16_t c : S) {
    out += c;
    if (c == u'&') out += c;
  }
  return out;
}

// Returns 0 when nothing is marked. The bound skips a trailing '&', pairs are stepped over, and
// the character's case is kept as written.
char16_t FindAccelCharW(const WideString& S) {
  char16_t result = 0;
  for (size_t i = 0; i + 1 < S.size(); ++i) {
    if (S[i] != u'&') continue;
    ++i;
    if (S[i] != u'&') result = S[i];
  }
  return result;
}

bool HasAccelChar(const AnsiString& S) {
  for (size_t i = 0; i + 1 < S.size(); ++i) {
    if (S[i] != '&') continue;
    if (S[i + 1] != '&') return true;
    // Skips the second half of a pair, so "&&x" has no accelerator while "&&&x" has one.
    ++i;
  }
  return false;
}

WideString StripTrailingPunctuationW(const WideString& S) {
  // The size checks keep a text that is nothing but ":" or "..." from becoming empty. One ending
  // at most is removed: "Name:" gives "Name", "Open..." gives "Open".
  if (S.size() > 1 && S.back() == u':') return S.substr(0, S.size() - 1);
  if (S.size() > 3 && S.compare(S.size() - 3, 3, u"...") == 0) return S.substr(0, S.size() - 3);
  return S;
}

WideString GetShortHintW(const WideString& Hint) {
  const size_t bar = Hint.find(u'|');
  return bar == WideString::npos ? Hint : Hint.substr(0, bar);
}

WideString GetLongHintW(const WideString& Hint) {
  const size_t bar = Hint.find(u'|');
  // Without a bar the whole hint is the short one and the long one is empty. The first bar splits:
  // "A|B|C" gives "A" and "B|C".
  return bar == WideString::npos ? WideString() : Hint.substr(bar + 1);
}

// ---------------------------------------------------------------------------
// Lists and numbers

void SortList(TList* List, const std::function<int(void*, void*)>& Compare) {
  if (List && List->Count() > 1) List->Sort(Compare);
}

bool AddToList(TList*& List, void* Item) {
  // The list is created with its first item, so a null pointer stands for an empty list.
  // Duplicates are refused with false.
  if (!List) List = new TList;
  if (List->IndexOf(Item) >= 0) return false;
  List->Add(Item);
  return true;
}

bool AddToFrontOfList(TList*& List, void* Item) {
  if (!List) List = new TList;
  if (List->IndexOf(Item) >= 0) return false;
  List->Insert(0, Item);
  return true;
}

void RemoveFromList(TList*& List, void* Item) {
  if (!List) return;
  List->Remove(Item);
  if (List->Count() == 0) {
    // Deletes the list object, not the items, and clears the caller's pointer. Other copies of
    // that pointer dangle afterwards, so code looping over the list must not go on using it once
    // the last item is removed.
    delete List;
    List = nullptr;
  }
}

int DivRoundUp(int A, int B) {
  const int q = A / B;
  if (A % B == 0) return q;
  // Rounds away from zero: 7 / 2 gives 4, -7 / 2 gives -4. The signs come from A and B because the
  // quotient may be 0, as in -1 / 2, which gives -1. B must not be zero.
  return ((A < 0) != (B < 0)) ? q - 1 : q + 1;
}

// ---------------------------------------------------------------------------
// Wide-string properties

void WriteWideStringProperty(TWriter& Writer, const WideString& S) { Writer.WriteWideString(S); }

WideString ReadWideStringProperty(TReader& Reader) { return Reader.ReadWideString(); }
