// Painting cost of the document tab bar: a full repaint of a bar holding 50
// tabs (as many drawn as fit), along the top in both styles with gradients
// and close boxes, and down the left side with turned captions.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "tabs/DocTabSet.h"

namespace {

struct Fixture {
  TForm* form;
  TDocTabSet* bar;

  Fixture(TDocTabStyle style, TDocTabPosition pos) {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 1280, 1024);
    bar = new TDocTabSet(form);
    bar->SetParent(form);
    bar->SetTabStyle(style);
    bar->SetTabPosition(pos);
    if (doctabs::IsSide(pos)) bar->SetBounds(0, 0, 24, 1000);
    else bar->SetBounds(0, 0, 1280, 24);
    bar->SetSelectedColorTo(RGB(0xDD, 0xE6, 0xF4));
    bar->SetUnSelectedColorTo(RGB(0xE8, 0xE8, 0xE0));
    for (int i = 0; i < 50; ++i) {
      TTabCollectionItem* tab = bar->DocTabs()->Add();
      tab->SetCaption("document" + std::to_string(i) + ".php");
      tab->SetShowClose(true);
      tab->SetTabColorTo(RGB(0xE8, 0xE8, 0xE0));
    }
    bar->SetTabIndex(3);
    form->Show();
    guitest::RunUntilIdle();
  }
  ~Fixture() { delete form; }
};

void Repaint(benchmark::State& state, TDocTabStyle style, TDocTabPosition pos) {
  Fixture f(style, pos);
  for (auto _ : state) {
    f.bar->Invalidate();
    UpdateWindow(f.bar->Handle());
  }
  state.counters["tabs_drawn"] = f.bar->VisibleTabs();
}

void BM_TopClassic(benchmark::State& state) { Repaint(state, tsClassic, pTop); }
void BM_TopDotNet(benchmark::State& state) { Repaint(state, tsDotNet, pTop); }
void BM_LeftClassic(benchmark::State& state) { Repaint(state, tsClassic, pLeft); }
BENCHMARK(BM_TopClassic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TopDotNet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LeftClassic)->Unit(benchmark::kMicrosecond);

}  // namespace
