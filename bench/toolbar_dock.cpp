// The dock's arrange, which runs at every step of a toolbar drag: 30
// windows of fixed sizes in 6 rows of a 1000-pixel dock, some shrinking
// behind a chevron, one of them being dragged; then the same with 10 and
// 60 windows, so that the cost's growth with the windows shows. And a
// whole drag step through the drag loop with real mouse input: 20 windows
// docked in 4 rows, one of them dragged along and across the rows; the
// time is per mouse move (a frame is 16 ms).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "toolbars/BarDock.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

class FixedBar : public TBarCustomDockableWindow {
public:
  FixedBar(TComponent* Owner, TPoint Base, TBarShrinkMode Mode)
      : TBarCustomDockableWindow(Owner), base_(Base), mode_(Mode) {}
  TPoint ArrangeControls(TBarDockType) override { return base_; }
  void GetBaseSize(TPoint& Size) override { Size = base_; }
  void GetMinShrinkSize(int& MinSize) override { MinSize = mode_ == bsmChevron ? 30 : 0; }
  TBarShrinkMode GetShrinkMode() override { return mode_; }

private:
  TPoint base_;
  TBarShrinkMode mode_;
};

void Arrange(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  TForm form(nullptr);
  form.SetBounds(0, 0, 1000, 600);
  form.SetClientWidth(1000);
  auto* dock = new TBarDock(&form);
  dock->SetParent(&form);
  dock->BeginUpdate();
  std::vector<FixedBar*> bars;
  for (int i = 0; i < count; ++i) {
    auto* bar = new FixedBar(&form, TPoint{120 + 13 * (i % 7), 22}, i % 3 == 0 ? bsmChevron : bsmNone);
    bar->SetDockRow(i % 6);
    bar->SetDockPos(37 * i % 700);
    bar->SetParent(dock);
    bars.push_back(bar);
  }
  bars[count / 2]->SetDragFlags(true, false, false);
  dock->EndUpdate();
  int step = 1;
  for (auto _ : state) {
    // The dragged window moves along its row, as on a drag step.
    dock->BeginUpdate();
    bars[count / 2]->SetDockPos(step++ % 800);
    dock->EndUpdate();
    benchmark::DoNotOptimize(bars[0]->EffectiveDockPos());
  }
  state.counters["windows"] = count;
}
BENCHMARK(Arrange)->Arg(10)->Arg(30)->Arg(60)->Unit(benchmark::kMicrosecond);

void DragStep(benchmark::State& state) {
  constexpr int kWindows = 20;
  constexpr int kSteps = 40;
  Application->Initialize();
  TForm form(nullptr);
  form.SetBorderStyle(TFormBorderStyle::bsNone);
  form.SetBounds(0, 0, 1000, 600);
  auto* dock = new TBarDock(&form);
  dock->SetName("TopDock");
  dock->SetParent(&form);
  auto* left = new TBarDock(&form);
  left->SetName("LeftDock");
  left->SetPosition(dpLeft);
  left->SetFixAlign(true);
  left->SetParent(&form);
  std::vector<FixedBar*> bars;
  for (int i = 0; i < kWindows; ++i) {
    auto* bar = new FixedBar(&form, TPoint{100 + 7 * (i % 5), 20}, bsmNone);
    bar->SetDockRow(i % 4);
    bar->SetDockPos(190 * (i / 4));
    bar->SetParent(dock);
    bars.push_back(bar);
  }
  form.Show();
  guitest::RunUntilIdle();
  FixedBar* dragged = bars[0];
  const HWND formWnd = form.Handle();
  int drag = 0;
  for (auto _ : state) {
    // A press on the window (alternating spots, so never a double click),
    // the moves along row 0 and row 1 of the dock, the release.
    guitest::MouseDown(dragged->Handle(), 10 + 30 * (drag++ % 2), 10);
    for (int i = 0; i < kSteps; ++i)
      guitest::MouseMove(formWnd, 60 + 20 * i, i % 20 < 10 ? 12 : 36, guitest::None, true);
    guitest::MouseUp(formWnd, 60 + 20 * (kSteps - 1), 36);
    guitest::RunUntilIdle();
    benchmark::DoNotOptimize(dragged->EffectiveDockPos());
  }
  if (dragged->CurrentDock() != dock) state.SkipWithError("the window left the dock");
  state.counters["windows"] = kWindows;
  state.counters["per_step"] = benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}
BENCHMARK(DragStep)->Unit(benchmark::kMicrosecond);

}  // namespace
