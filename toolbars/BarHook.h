#pragma once
// Per-thread window-message hooks shared by the framework's windows: at
// most one hook of each kind per thread, installed on first need and
// removed with its last client. Dockable windows watch activation, moves
// and destruction of every window of their thread; menu-bar toolbars watch
// every retrieved message.

#include "platform/core/Classes.h"
#include "platform/gui/Windows.h"

// What a client is told about, in this order.
enum class TBarHookProcCode {
  hpSendActivate,          // WM_ACTIVATE sent to a window of the thread
  hpSendActivateApp,       // WM_ACTIVATEAPP
  hpSendWindowPosChanged,  // WM_WINDOWPOSCHANGED
  hpPreDestroy,            // a window is about to be destroyed
  hpGetMessage,            // every message retrieved (wParam the remove flag, lParam the MSG*)
};
using enum TBarHookProcCode;
using TBarHookProcCodes = Set<TBarHookProcCode>;

// (code, window, wParam, lParam) as the table above says; window is null
// for hpGetMessage.
using TBarHookProc = void (*)(TBarHookProcCode Code, HWND Wnd, WPARAM WParam, LPARAM LParam);

// Registers Proc for Owner with the codes asked for. The same procedure
// registered by several owners is one client with several users; an owner
// registering again only adds hook kinds it did not yet hold. Registering
// with no codes installs nothing.
void AddThreadHookProc(TObject* Owner, TBarHookProc Proc, TBarHookProcCodes Codes);
// Drops Owner from Proc's users; the hooks only it still needed go. Removing
// an owner that never registered changes nothing. Safe from inside a
// client's callback, for any client.
void RemoveThreadHookProc(TObject* Owner, TBarHookProc Proc);

// The three hook kinds, as the reference counts number them.
enum class TBarHookKind { hkCallWndProc, hkCBT, hkGetMessage };
using enum TBarHookKind;
// Whether the calling thread has the hook of this kind installed now.
bool ThreadHookInstalled(TBarHookKind Kind);
