#pragma once
// Routines the toolbar and menu framework shares: menu settings of the
// system, message-queue routines for modal loops, monitor geometry, mouse
// tracking, WM_PRINT support, drag outlines, turned text for vertical
// toolbars, accelerator and hint strings, list and number helpers and the
// streaming of wide-string properties.

#include <functional>

#include "platform/core/Classes.h"
#include "platform/core/Filer.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Gdi.h"

// ---------------------------------------------------------------------------
// System settings

// Milliseconds before a sub-menu opens: the system's setting, else the
// registry's (read once); never negative.
int GetMenuShowDelay();
// The registry's "MenuShowDelay" under HKEY_CURRENT_USER "Control
// Panel\Desktop", read now: 400 without the key or the value, the number of
// a string value that is one, else 0.
int ReadMenuShowDelayFromRegistry();
bool AreFlatMenusEnabled();
bool AreKeyboardCuesEnabled();
bool IsWindowsXP();
// Whether the sound scheme names a sound for the event ("MenuPopup",
// "MenuCommand"): a non-empty default string value of the key
// "AppEvents\Schemes\Apps\.Default\<event>\.Current".
bool NeedToPlaySound(const AnsiString& EventName);
bool IsActiveWindowPresent();
// The code page of the characters the keyboard delivers: 1251.
int GetInputLocaleCodePage();
// A character code below 256 as the input code page has it; others as they are.
char16_t KeyCharToWideChar(Word Ch);

// ---------------------------------------------------------------------------
// Message-queue routines for modal loops. Neither loses a WM_QUIT.

// Dispatches the paint messages that are due.
void ProcessPaintMessages();
// Removes every queued message in First..Last.
void RemoveMessages(UINT First, UINT Last);

// ---------------------------------------------------------------------------
// Monitors

bool UsingMultipleMonitors();
TRect GetRectOfPrimaryMonitor(bool WorkArea);
TRect GetRectOfMonitorContainingRect(const TRect& R, bool WorkArea);
TRect GetRectOfMonitorContainingPoint(TPoint P, bool WorkArea);

// ---------------------------------------------------------------------------
// Mouse tracking: asks for WM_MOUSELEAVE (TME_* flags); false when refused.
bool CallTrackMouseEvent(HWND Wnd, DWORD Flags);

// ---------------------------------------------------------------------------
// Window painting

// Saves a context's state and restores it on every way out of the scope.
class TSavedDC {
public:
  explicit TSavedDC(HDC DC) : dc_(DC), level_(SaveDC(DC)) {}
  ~TSavedDC() { RestoreDC(dc_, level_); }
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;

private:
  HDC dc_;
  int level_;
};

// Paints a window's non-client area on a context (in window coordinates).
using TWMPrintNCPaintProc = std::function<void(HWND Wnd, HDC DC, void* AppData)>;
// Answers WM_PRINT (wParam the context, lParam the PRF_* flags): the
// non-client area through NCPainter, the client through WM_ERASEBKGND and
// WM_PRINTCLIENT, then the visible child windows (PRF_CHILDREN) and owned
// top-level windows (PRF_OWNED) each at its place. Answers 1.
LRESULT HandleWMPrint(HWND Wnd, TMessage& Message, const TWMPrintNCPaintProc& NCPainter,
                      void* AppData);
// Answers WM_PRINTCLIENT by the control's own painting on the message's context.
void HandleWMPrintClient(TWinControl* Control, TMessage& Message);
// Selects the non-client update region (screen coordinates) of WM_NCPAINT
// as the clip region of a window context; 0 and 1 mean the whole window.
void SelectNCUpdateRgn(HWND Wnd, HDC DC, HRGN Rgn);
HRGN CreateNullRegion();

// Drag outlines by inversion. The frame of a rectangle is the rectangle
// without the rectangle shrunk by the size. With both rectangles and the
// same brush only their symmetric difference is painted: the old outline
// disappears and the new one appears in one pass.
void DrawInvertRect(HDC DC, const TRect* NewRect, const TRect* OldRect, HBRUSH NewBrush,
                    HBRUSH OldBrush, TSize NewSize, TSize OldSize);
// A pattern brush of alternate pixels (rows 0x55, 0xAA).
HBRUSH CreateHalftoneBrush();
void DrawHalftoneInvertRect(HDC DC, const TRect* NewRect, const TRect* OldRect, TSize NewSize,
                            TSize OldSize);

// ---------------------------------------------------------------------------
// Text

int GetTextHeight(HDC DC);
// Widths; with Prefix after removing accelerator marks.
int GetTextWidthA(HDC DC, const AnsiString& S, bool Prefix);
int GetTextWidthW(HDC DC, const WideString& S, bool Prefix);
// Raises EOSError when the context cannot measure.
TSize GetTextExtentW(HDC DC, const WideString& S);
// The first Length characters (all when negative), as DrawTextW does.
int DrawTextWide(HDC DC, const WideString& S, int Length, TRect& R, UINT Format);
// The context's font turned to run downward (escapement 2700) or upward
// (900); "MS Sans Serif" becomes "Arial" of the same height. The caller
// deletes it.
HFONT CreateRotatedFont(HDC DC, int Escapement = 2700);
// Text running downward (or, with escapement 900, upward from the bottom)
// in a rectangle: DT_CENTER centres it along the height, DT_END_ELLIPSIS
// shortens it with "...", the accelerator (unless DT_NOPREFIX) is
// underlined unless DT_HIDEPREFIX, clipped unless DT_NOCLIP.
void DrawRotatedText(HDC DC, WideString S, const TRect& R, UINT Format, int Escapement = 2700);

WideString StripAccelCharsW(const WideString& S);
WideString EscapeAmpersandsW(const WideString& S);
// The character after the last single "&", or 0.
char16_t FindAccelCharW(const WideString& S);
bool HasAccelChar(const AnsiString& S);
// Without one trailing ":" (longer texts only) or "...".
WideString StripTrailingPunctuationW(const WideString& S);
// The part before the first "|" (all without one), the part after it (empty
// without one).
WideString GetShortHintW(const WideString& Hint);
WideString GetLongHintW(const WideString& Hint);

// ---------------------------------------------------------------------------
// Lists and numbers

// Sorts a list in place by a comparison (negative, zero, positive).
void SortList(TList* List, const std::function<int(void*, void*)>& Compare);
// Creates the list on demand and appends (or, AddToFrontOfList, inserts in
// front) unless present; true when added.
bool AddToList(TList*& List, void* Item);
bool AddToFrontOfList(TList*& List, void* Item);
// Removes the item and frees the list when it becomes empty.
void RemoveFromList(TList*& List, void* Item);
// Integer division rounded away from zero when there is a remainder.
int DivRoundUp(int A, int B);

// ---------------------------------------------------------------------------
// Wide-string properties: written as vaWString; read from that or from a
// 1251 string.
void WriteWideStringProperty(TWriter& Writer, const WideString& S);
WideString ReadWideStringProperty(TReader& Reader);
