#pragma once
// The desktop's monitors: which monitor holds a point, a rectangle or a
// window, and its rectangles.

#include <vector>

#include "platform/gui/Windows.h"

struct HMONITOR__;
using HMONITOR = HMONITOR__*;

enum : DWORD { MONITOR_DEFAULTTONULL = 0, MONITOR_DEFAULTTOPRIMARY = 1, MONITOR_DEFAULTTONEAREST = 2 };
enum : DWORD { MONITORINFOF_PRIMARY = 1 };

struct MONITORINFO {
  TRect rcMonitor;  // the whole monitor, in virtual-screen coordinates
  TRect rcWork;     // the part not taken by panels and docks
  DWORD dwFlags = 0;
};

// The monitor that contains the point; else, by the flags, none, the
// primary monitor or the nearest one.
HMONITOR MonitorFromPoint(TPoint pt, DWORD flags);
// The monitor sharing the largest area with the rectangle; else as above.
HMONITOR MonitorFromRect(const TRect* rect, DWORD flags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
// False for a monitor that is gone.
bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);
// The monitors in the desktop's order (the layer's own enumeration).
int MonitorCount();
HMONITOR MonitorByIndex(int index);
