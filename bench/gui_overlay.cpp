// XOR drawing over the desktop: one step of an outline drag (the outline
// erased at its old place and drawn at the new one, the overlay following)
// for outlines of growing size on the same screen. The cost follows the
// outline, not the screen.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "platform/gui/Gdi.h"
#include "platform/gui/Windows.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

void Outline(HDC dc, int x, int y, int w, int h) {
  PatBlt(dc, x, y, w, 3, PATINVERT);
  PatBlt(dc, x, y + h - 3, w, 3, PATINVERT);
  PatBlt(dc, x, y + 3, 3, h - 6, PATINVERT);
  PatBlt(dc, x + w - 3, y + 3, 3, h - 6, PATINVERT);
}

void BM_OverlayOutlineStep(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  HDC dc = GetDCEx(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  HBRUSH b = CreateSolidBrush(RGB(255, 255, 255));
  SelectObject(dc, b);
  int x = 10;
  Outline(dc, x, 10, size, size);
  for (auto _ : state) {
    Outline(dc, x, 10, size, size);
    x = x == 10 ? 12 : 10;
    Outline(dc, x, 10, size, size);
  }
  Outline(dc, x, 10, size, size);
  ReleaseDC(GetDesktopWindow(), dc);
  DeleteObject(b);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OverlayOutlineStep)->Arg(50)->Arg(150)->Arg(450);

}  // namespace
