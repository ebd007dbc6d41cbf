// One step of a splitter drag: the halftone line erased and drawn again on
// the desktop, or (real time) the panes laid out anew, with splitters nested
// three deep inside the lower-right pane so the nested layout is part of
// the cost. And one step of each animation effect's outlines, computed
// (the effect draws 2 x Steps of them per run), and a whole run of the
// scatter-gather effect drawn on the desktop over a shown form, without
// the waits: what the frames cost.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "controls/AnimationEffect.h"
#include "controls/UiSplit.h"
#include "platform/gui/Forms.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

void Start() {
  static bool started = [] {
    Application->Initialize();
    return true;
  }();
  (void)started;
}

void BM_SplitterDragStep(benchmark::State& state) {
  Start();
  const bool realTime = state.range(0) != 0;
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(0, 0, 800, 600);
  auto* outer = new TUiSplitter(&form);
  outer->SetParent(&form);
  outer->SetAlign(alClient);
  outer->SetRealTimeDrag(realTime);
  outer->SetPosition(300);
  TWinControl* holder = outer->LowerRightPane();
  for (int depth = 0; depth < 3; ++depth) {
    auto* nested = new TUiSplitter(&form);
    nested->SetParent(holder);
    nested->SetAlign(alClient);
    nested->SetOrientation(depth % 2 ? orHorizontal : orVertical);
    nested->SetUsePercent(true);
    holder = nested->LowerRightPane();
  }
  form.Show();
  HWND h = outer->Handle();
  SendMessage(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(302, 300));
  int x = 302;
  for (auto _ : state) {
    x = x == 302 ? 340 : 302;
    SendMessage(h, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, 300));
  }
  SendMessage(h, WM_LBUTTONUP, 0, MAKELPARAM(x, 300));
  benchmark::DoNotOptimize(outer->Position());
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SplitterDragStep)->Arg(0)->Arg(1);

void BM_EffectStepOutlines(benchmark::State& state) {
  Start();
  TAnimationEffect effect(nullptr);
  effect.SetSteps(50);
  effect.Prepare(static_cast<TAnimationEffectType>(state.range(0)), Rect(200, 150, 840, 630));
  int step = 0;
  size_t outlines = 0;
  for (auto _ : state) {
    outlines += effect.StepOutlines(step).size();
    step = (step + 1) % 51;
  }
  benchmark::DoNotOptimize(outlines);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EffectStepOutlines)->DenseRange(1, 5);

void BM_EffectRunOnDesktop(benchmark::State& state) {
  Start();
  TForm under(nullptr);
  under.SetBorderStyle(bsNone);
  under.SetColor(clWhite);
  under.SetBounds(0, 0, 1000, 700);
  under.Show();
  TForm box(nullptr);
  box.SetBorderStyle(bsNone);
  box.SetBounds(300, 200, 420, 300);
  TAnimationEffect effect(&box);
  effect.SetEffectType(static_cast<TAnimationEffectType>(state.range(0)));
  effect.SetDelay(0);
  for (auto _ : state)
    effect.Animate(true);
  state.SetItemsProcessed(state.iterations() * (2 * effect.Steps()));
}
BENCHMARK(BM_EffectRunOnDesktop)->Arg(static_cast<int>(TAnimationEffectType::etScatterGather))->Arg(static_cast<int>(TAnimationEffectType::etSpin))->Unit(benchmark::kMillisecond);

} // namespace
