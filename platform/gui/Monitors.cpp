/*
 * Finds the monitor that a point, rectangle or window belongs to by comparing rectangles with a
 * table of monitors. The table is built afresh from Qt's screens for each query, unless
 * SetMonitorTable has put another in its place. Points and windows become rectangles and go
 * through MonitorFromRect, and where nothing overlaps, Fallback decides by the caller's flags. A
 * handle holds just a table index, so it keeps its meaning only while the order of the screens
 * stays the same.
 */
#include "platform/gui/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <optional>

#include "platform/gui/detail/Layer.h"

namespace {

struct MonitorRec {
  TRect monitor;
  TRect work;
  bool primary = false;
};

// Test support's table, in place of the desktop's screens when set.
std::optional<std::vector<MonitorRec>>& Override() {
  static std::optional<std::vector<MonitorRec>> table;
  return table;
}

// A monitor handle is its place in the table plus one.
HMONITOR Handle(int index) { return reinterpret_cast<HMONITOR>(static_cast<std::intptr_t>(index) + 1); }

std::vector<MonitorRec> Table() {
  if (Override()) return *Override();
  layer::EnsureQt();
  std::vector<MonitorRec> r;
  for (QScreen* s : QGuiApplication::screens()) {
    QRect g = s->geometry(), a = s->availableGeometry();
    r.push_back({Bounds(g.x(), g.y(), g.width(), g.height()), Bounds(a.x(), a.y(), a.width(), a.height()),
                 s == QGuiApplication::primaryScreen()});
  }
  return r;
}

int PrimaryIndex(const std::vector<MonitorRec>& t) {
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i].primary) return static_cast<int>(i);
  return 0;
}

// Squared gap between two rectangles; an axis on which they overlap or touch adds nothing. For a
// monitor spanning 0 to 1920 and a rectangle from 2000 to 2100 on the same rows, dx is 2000 - 1920
// = 80 and the result 6400.
long long Distance(const TRect& m, const TRect& r) {
  long long dx = std::max({m.Left - r.Right, 0, r.Left - m.Right});
  long long dy = std::max({m.Top - r.Bottom, 0, r.Top - m.Bottom});
  return dx * dx + dy * dy;
}

HMONITOR Fallback(const std::vector<MonitorRec>& t, const TRect& r, DWORD flags) {
  if (t.empty() || flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return Handle(PrimaryIndex(t));
  int best = 0;
  long long bestDist = LLONG_MAX;
  for (size_t i = 0; i < t.size(); ++i) {
    long long d = Distance(t[i].monitor, r);
    // Strictly less, so of two equally near monitors the earlier in the table wins.
    if (d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
    }
  }
  return Handle(best);
}

}  // namespace

namespace layer {
void SetMonitorTable(const std::vector<MONITORINFO>* table) {
  if (!table) {
    Override().reset();
    return;
  }
  std::vector<MonitorRec> t;
  for (const MONITORINFO& m : *table) t.push_back({m.rcMonitor, m.rcWork, (m.dwFlags & MONITORINFOF_PRIMARY) != 0});
  Override() = t;
}
}  // namespace layer

int MonitorCount() { return static_cast<int>(Table().size()); }

HMONITOR MonitorByIndex(int index) {
  return index >= 0 && index < MonitorCount() ? Handle(index) : nullptr;
}

HMONITOR MonitorFromRect(const TRect* rect, DWORD flags) {
  if (!rect) return nullptr;
  const std::vector<MonitorRec> t = Table();
  int best = -1;
  long long bestArea = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    TRect common;
    if (!IntersectRect(common, t[i].monitor, *rect)) continue;
    long long area = static_cast<long long>(common.Width()) * common.Height();
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  return best >= 0 ? Handle(best) : Fallback(t, *rect, flags);
}

HMONITOR MonitorFromPoint(TPoint pt, DWORD flags) {
  // One pixel wide and high, since an empty rectangle would intersect no monitor.
  const TRect r = Rect(pt.X, pt.Y, pt.X + 1, pt.Y + 1);
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  TRect r;
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : Fallback(Table(), r, flags);
  // A window without area still has a position, so it is looked up by its top-left pixel.
  if (IsRectEmpty(r)) r = Rect(r.Left, r.Top, r.Left + 1, r.Top + 1);
  return MonitorFromRect(&r, flags);
}

bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  const auto index = reinterpret_cast<std::intptr_t>(monitor) - 1;
  const std::vector<MonitorRec> t = Table();
  // A null handle gives index -1 and is refused here, as is a handle whose index lies past the end
  // of a table that has since shrunk.
  if (!info || index < 0 || index >= static_cast<std::intptr_t>(t.size())) return false;
  const MonitorRec& m = t[static_cast<size_t>(index)];
  info->rcMonitor = m.monitor;
  info->rcWork = m.work;
  info->dwFlags = m.primary ? DWORD{MONITORINFOF_PRIMARY} : DWORD{0};
  return true;
}
