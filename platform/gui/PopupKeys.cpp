#include "platform/gui/PopupKeys.h"

#include <memory>
#include <vector>

namespace {

struct Route {
  HWND popup = nullptr;
  HWND source = nullptr;
  WindowProc previous;
  int passChars = 0;  // characters queued before the route began
};

std::vector<std::shared_ptr<Route>>& Routes() {
  static std::vector<std::shared_ptr<Route>> routes;
  return routes;
}

std::shared_ptr<Route> FindByPopup(HWND popup) {
  for (auto& r : Routes())
    if (r->popup == popup) return r;
  return nullptr;
}

std::shared_ptr<Route> FindBySource(HWND source) {
  for (auto& r : Routes())
    if (r->source == source) return r;
  return nullptr;
}

// The window procedure put in front of the source's own.
struct Router {
  std::shared_ptr<Route> route;
  LRESULT operator()(HWND h, UINT msg, WPARAM w, LPARAM l) const;
};

// While routes exist, a hook hears of every window going away: a route
// ends with either of its windows (whatever procedure the window has by
// then), so that none is left to windows made later in their place.
HHOOK& DestroyHook() {
  static HHOOK hook = nullptr;
  return hook;
}

void Unroute(const std::shared_ptr<Route>& r);

LRESULT WindowGoing(int code, WPARAM w, LPARAM l) {
  const HHOOK self = DestroyHook();
  if (code == HCBT_DESTROYWND) {
    HWND going = reinterpret_cast<HWND>(w);
    for (auto& r : std::vector<std::shared_ptr<Route>>(Routes())) {
      if (r->source == going) {
        HWND popup = r->popup;
        Unroute(r);
        if (IsWindow(popup)) SendMessage(popup, CM_POPUPCLOSE, WM_DESTROY, 0);
      } else if (r->popup == going) {
        Unroute(r);
      }
    }
  }
  return CallNextHookEx(self, code, w, l);
}

void Unroute(const std::shared_ptr<Route>& r) {
  auto& routes = Routes();
  for (auto it = routes.begin(); it != routes.end(); ++it)
    if (*it == r) {
      routes.erase(it);
      break;
    }
  if (routes.empty() && DestroyHook()) {
    UnhookWindowsHookEx(DestroyHook());
    DestroyHook() = nullptr;
  }
  // Our procedure is taken out only when it is still the window's; a
  // procedure put in front of ours later stays and calls through us.
  if (IsWindow(r->source)) {
    const WindowProc& cur = GetWindowProc(r->source);
    const Router* mine = cur.target<Router>();
    if (mine && mine->route == r) SetWindowProc(r->source, r->previous);
  }
  r->popup = nullptr;
}

bool IsMouseDown(UINT msg) {
  switch (msg) {
    case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN: case WM_NCRBUTTONDOWN: case WM_NCMBUTTONDOWN:
      return true;
    default:
      return false;
  }
}

LRESULT Router::operator()(HWND h, UINT msg, WPARAM w, LPARAM l) const {
  std::shared_ptr<Route> r = route;  // the route may end while we run
  WindowProc previous = r->previous;
  HWND popup = r->popup;
  if (popup && IsWindow(popup)) {
    if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) {
      if ((msg == WM_CHAR || msg == WM_SYSCHAR) && r->passChars > 0) {
        --r->passChars;
      } else {
        return SendMessage(popup, msg, w, l);
      }
    } else if ((msg == WM_KILLFOCUS && reinterpret_cast<HWND>(w) != popup) || IsMouseDown(msg) ||
               msg == WM_DESTROY) {
      Unroute(r);
      SendMessage(popup, CM_POPUPCLOSE, msg, 0);
    }
  }
  return CallWindowProc(previous, h, msg, w, l);
}

}  // namespace

bool PopupTakeKeys(HWND Popup, HWND Source) {
  if (!IsWindow(Popup) || !IsWindow(Source) || Popup == Source) return false;
  if (auto r = FindByPopup(Popup)) {
    if (r->source == Source) return true;
    Unroute(r);
  }
  if (auto other = FindBySource(Source)) Unroute(other);
  auto r = std::make_shared<Route>();
  r->popup = Popup;
  r->source = Source;
  MSG m;
  r->passChars = PeekMessage(&m, Source, WM_CHAR, WM_CHAR, PM_NOREMOVE) ? 1 : 0;
  r->previous = GetWindowProc(Source);
  Routes().push_back(r);
  if (!DestroyHook()) DestroyHook() = SetWindowsHookEx(WH_CBT, WindowGoing, nullptr, GetCurrentThreadId());
  SetWindowProc(Source, Router{r});
  return true;
}

void PopupReleaseKeys(HWND Popup) {
  if (auto r = FindByPopup(Popup)) Unroute(r);
}

HWND PopupKeysSource(HWND Popup) {
  auto r = FindByPopup(Popup);
  return r ? r->source : nullptr;
}

HWND PopupTakingKeys(HWND Source) {
  auto r = FindBySource(Source);
  return r ? r->popup : nullptr;
}
