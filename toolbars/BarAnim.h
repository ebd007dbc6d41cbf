#pragma once
// Popup animation: a popup menu fades in (where the desktop shows layered
// windows) or slides in from the side it opens to. The window's picture is
// taken once; a worker thread only measures time and tells the popup, with
// WM_BARANIMSTEP, which step to show next; every step is drawn on the
// popup's own thread. One animation runs per thread at a time.

#include "platform/gui/Windows.h"
#include "toolbars/BarItem.h"

// Stops this thread's running animation, captures the window, shows it
// with nothing (slide) or a faint picture (fade) and starts the worker.
// Fade falls back to slide where layered windows are not shown.
void StartPopupAnimation(HWND Wnd, bool Fade, TBarAnimateDirection Direction);
// WM_BARANIMSTEP of the popup (lParam the animation's number): shows the
// step; when the worker has ended, the whole picture. Messages of an older
// animation, or arriving after it stopped, are ignored.
void ProcessPopupAnimationStep(const TMessage& Message);
// Stops this thread's animation (only that of Wnd when given), waiting for
// the worker, and shows the whole picture (WM_BARANIMEND follows).
void StopPopupAnimation(HWND Wnd = nullptr);
// Whether an animation of the window (any window for null) runs.
bool IsPopupAnimating(HWND Wnd = nullptr);
