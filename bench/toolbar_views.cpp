// Views of the toolbar framework: the layout and the full paint of a
// toolbar of 40 buttons, and of a popup menu of 300 items held to a
// screen's height (only the items shown are painted).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/core/Cp1251.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"
#include "toolbars/BarItem.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

struct Views {
  TComponent owner{nullptr};
  TBarRootItem* toolbarRoot = new TBarRootItem(&owner);
  TBarRootItem* menuRoot = new TBarRootItem(&owner);
  std::unique_ptr<TBarView> toolbar, menu;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateBitmap(1400, 800);
  TCanvas canvas;

  Views() {
    SelectObject(dc, bmp);
    canvas.SetHandle(dc);
    for (int i = 0; i < 40; ++i) {
      TBarCustomItem* item = i % 8 == 7 ? new TBarSeparatorItem(&owner) : new TBarCustomItem(&owner);
      item->SetCaption(AnsiToWide("&Button " + std::to_string(i)));
      if (i % 5 == 0) item->SetChecked(true);
      toolbarRoot->Add(item);
    }
    for (int i = 0; i < 300; ++i) {
      TBarCustomItem* item = i % 10 == 9 ? new TBarSeparatorItem(&owner) : new TBarCustomItem(&owner);
      item->SetCaption(AnsiToWide("Menu &item " + std::to_string(i)));
      if (i % 3 == 0) item->SetShortCut(static_cast<TShortCut>(scCtrl | ('A' + i % 26)));
      if (i % 7 == 0) item->SetEnabled(false);
      menuRoot->Add(item);
    }
    toolbar = std::make_unique<TBarView>(nullptr, nullptr, toolbarRoot, nullptr, true, false, true);
    menu = std::make_unique<TBarView>(nullptr, nullptr, menuRoot, nullptr, false, false, false);
    menu->MaxHeight = 768;
  }
  ~Views() {
    toolbar.reset();
    menu.reset();
    canvas.SetHandle(nullptr);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
};

Views& TheViews() {
  static Views v;
  return v;
}

void BM_ToolbarLayout40(benchmark::State& state) {
  Views& v = TheViews();
  for (auto _ : state) {
    v.toolbar->InvalidatePositions();
    benchmark::DoNotOptimize(v.toolbar->UpdatePositions());
  }
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_ToolbarLayout40);

void BM_ToolbarPaint40(benchmark::State& state) {
  Views& v = TheViews();
  v.toolbar->ValidatePositions();
  for (auto _ : state) v.toolbar->DrawSubitems(&v.canvas);
  state.SetItemsProcessed(state.iterations() * 40);
}
BENCHMARK(BM_ToolbarPaint40);

void BM_PopupLayout300(benchmark::State& state) {
  Views& v = TheViews();
  for (auto _ : state) {
    v.menu->InvalidatePositions();
    benchmark::DoNotOptimize(v.menu->UpdatePositions());
  }
  state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_PopupLayout300);

// Only the items that fit in the screen's height are painted.
void BM_PopupPaint300(benchmark::State& state) {
  Views& v = TheViews();
  v.menu->ValidatePositions();
  int shown = 0;
  for (int i = 0; i < v.menu->ViewerCount(); ++i) shown += v.menu->Viewers(i)->Show ? 1 : 0;
  for (auto _ : state) v.menu->DrawSubitems(&v.canvas);
  state.counters["shown"] = shown;
  state.SetItemsProcessed(state.iterations() * shown);
}
BENCHMARK(BM_PopupPaint300);

}  // namespace
