#pragma once
// Windows of another running process of this program, for the same user.
//
// The process that owns a link (ServeWindows) listens on a local socket in
// the user's runtime folder ("<name>-<uid>.sock", mode 0600; where that path
// is too long for a socket address, a short name made from it in the user's
// private temporary folder); only processes of the same user are answered,
// and a process that uses the link sends nothing to a process of another
// user. Another process
// of the same user that opened the link under the same name (UseWindowLink)
// finds that process's windows by class name and title and sends them
// messages: FindLinkedWindow and FindLinkedWindowEx answer handles that
// stand for the remote windows (FindWindow and FindWindowEx answer them too),
// and SendMessage on such a handle carries the
// message over the socket and waits for the result. Only messages whose
// parameters can cross a process are carried: WM_SETTEXT (the text, any
// bytes, length-prefixed on the socket), WM_CLOSE and WM_NULL; any other
// message answers 0 without reaching the other process.
//
// The using side never starts the window system: a second start of the
// program can hand its work over and end without making a window.

#include "platform/core/Types.h"
#include "platform/gui/Windows.h"

// Starts serving this process's windows under Name; false when the socket
// cannot be made. The caller must hold the instance lock of the same name
// (platform/core/InstanceLock.h), so that a socket left behind by a process
// that died can be replaced safely. Stops serving when called again or at
// StopServingWindows.
bool ServeWindows(const AnsiString& Name);
void StopServingWindows();
// The socket's file for a link name.
AnsiString WindowLinkSocketName(const AnsiString& Name);

// Name made particular to the display this process's windows go to, for a
// lock and a link of one instance per user and display: the Wayland socket
// ($WAYLAND_DISPLAY) unless the window system is set to X, else the X
// display ($DISPLAY, its screen left out: one display, one instance). Name
// alone when neither is set.
AnsiString PerDisplayName(const AnsiString& Name);

// The link that FindWindow, FindWindowEx and SendMessage use for windows
// this process does not have. A process that serves uses no link.
void UseWindowLink(const AnsiString& Name);

// A top-level window of the serving process, as FindWindow finds it there
// (a null name matches any); null when there is none or nobody serves.
// FindWindow asks here when this process has no such window.
HWND FindLinkedWindow(const char* ClassName, const char* WindowName);
// A child of a linked window after ChildAfter (null: from the first child);
// FindWindowEx asks here for the children of a linked window.
HWND FindLinkedWindowEx(HWND Parent, HWND ChildAfter, const char* ClassName, const char* WindowName);
bool IsLinkedWindow(HWND hwnd);
// Used by SendMessage for a linked handle.
LRESULT SendLinkedMessage(HWND hwnd, UINT Msg, WPARAM w, LPARAM l);
