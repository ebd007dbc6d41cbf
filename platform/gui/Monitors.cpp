#include "platform/gui/Monitors.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>

#include "platform/gui/detail/Layer.h"

namespace {

// A monitor handle is its place in the desktop's list of screens plus one.
HMONITOR Handle(int index) { return reinterpret_cast<HMONITOR>(static_cast<std::intptr_t>(index) + 1); }

std::vector<TRect> Screens() {
  layer::EnsureQt();
  std::vector<TRect> r;
  for (QScreen* s : QGuiApplication::screens()) {
    QRect g = s->geometry();
    r.push_back(Bounds(g.x(), g.y(), g.width(), g.height()));
  }
  return r;
}

int PrimaryIndex() {
  auto screens = QGuiApplication::screens();
  auto it = std::find(screens.begin(), screens.end(), QGuiApplication::primaryScreen());
  return it == screens.end() ? 0 : static_cast<int>(it - screens.begin());
}

long long Distance(const TRect& m, const TRect& r) {
  long long dx = std::max({m.Left - r.Right, 0, r.Left - m.Right});
  long long dy = std::max({m.Top - r.Bottom, 0, r.Top - m.Bottom});
  return dx * dx + dy * dy;
}

HMONITOR Fallback(const std::vector<TRect>& screens, const TRect& r, DWORD flags) {
  if (screens.empty() || flags == MONITOR_DEFAULTTONULL) return nullptr;
  if (flags == MONITOR_DEFAULTTOPRIMARY) return Handle(PrimaryIndex());
  int best = 0;
  long long bestDist = LLONG_MAX;
  for (size_t i = 0; i < screens.size(); ++i) {
    long long d = Distance(screens[i], r);
    if (d < bestDist) {
      bestDist = d;
      best = static_cast<int>(i);
    }
  }
  return Handle(best);
}

}  // namespace

HMONITOR MonitorFromRect(const TRect* rect, DWORD flags) {
  if (!rect) return nullptr;
  std::vector<TRect> screens = Screens();
  int best = -1;
  long long bestArea = 0;
  for (size_t i = 0; i < screens.size(); ++i) {
    TRect common;
    if (!IntersectRect(common, screens[i], *rect)) continue;
    long long area = static_cast<long long>(common.Width()) * common.Height();
    if (area > bestArea) {
      bestArea = area;
      best = static_cast<int>(i);
    }
  }
  return best >= 0 ? Handle(best) : Fallback(screens, *rect, flags);
}

HMONITOR MonitorFromPoint(TPoint pt, DWORD flags) {
  const TRect r = Rect(pt.X, pt.Y, pt.X + 1, pt.Y + 1);
  return MonitorFromRect(&r, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  TRect r;
  if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : Fallback(Screens(), r, flags);
  if (IsRectEmpty(r)) r = Rect(r.Left, r.Top, r.Left + 1, r.Top + 1);
  return MonitorFromRect(&r, flags);
}

bool GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  layer::EnsureQt();
  const auto index = reinterpret_cast<std::intptr_t>(monitor) - 1;
  auto screens = QGuiApplication::screens();
  if (!info || index < 0 || index >= screens.size()) return false;
  QScreen* s = screens[static_cast<int>(index)];
  QRect g = s->geometry(), a = s->availableGeometry();
  info->rcMonitor = Bounds(g.x(), g.y(), g.width(), g.height());
  info->rcWork = Bounds(a.x(), a.y(), a.width(), a.height());
  info->dwFlags = s == QGuiApplication::primaryScreen() ? DWORD{MONITORINFOF_PRIMARY} : DWORD{0};
  return true;
}
