#pragma once
// The drop-down menu windows the layer shows, for tests of menus.

#include <vector>

#include "platform/gui/Windows.h"

namespace guitest {

// The drop-down windows shown, front first.
inline std::vector<HWND> MenuWindows() {
  std::vector<HWND> r;
  EnumWindows(
      [&](HWND h, LPARAM) {
        if (GetClassName(h) == "#32768" && IsWindowVisible(h)) r.push_back(h);
        return true;
      },
      0);
  return r;
}

}  // namespace guitest
