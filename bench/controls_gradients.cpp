// Cost of the control library's gradients per pixel: each of the ten shapes
// painted over 1920 x 1080 and over 480 x 270 into a bitmap. The strips and
// quarters are spread by copying, so the time per pixel should stay about
// the same at both sizes (the counter "ns/px" shows it).

#include <benchmark/benchmark.h>

#include "controls/ToolPanel.h"
#include "controls/UiGrafx.h"
#include "platform/gui/Forms.h"

namespace {

void Start() {
  static bool started = [] {
    Application->Initialize();
    return true;
  }();
  (void)started;
}

void Gradient(benchmark::State& state) {
  Start();
  int style = static_cast<int>(state.range(0));
  int w = static_cast<int>(state.range(1)), h = static_cast<int>(state.range(2));
  TBitmap target;
  target.SetSize(w, h);
  for (auto _ : state) {
    PaintGradient(target.Canvas(), Rect(0, 0, w, h), style, 1, RGB(0x20, 0x40, 0xA0), RGB(0xF0, 0xE0, 0xC0));
    benchmark::DoNotOptimize(target.Canvas()->Pixels(w / 2, h / 2));
  }
  double pixels = static_cast<double>(w) * h;
  state.counters["ns/px"] =
      benchmark::Counter(pixels * static_cast<double>(state.iterations()) / 1e9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void GradientArgs(benchmark::internal::Benchmark* b) {
  for (int style = 0; style <= 9; ++style) {
    b->Args({style, 1920, 1080});
    b->Args({style, 480, 270});
  }
}

BENCHMARK(Gradient)->Apply(GradientArgs)->Unit(benchmark::kMillisecond);

// The header panel's line-by-line gradient over a wide bar.
void HeaderGradient(benchmark::State& state) {
  Start();
  int w = static_cast<int>(state.range(0));
  TBitmap target;
  target.SetSize(w, 25);
  for (auto _ : state) DrawGradient(target.Canvas()->Handle(), Rect(0, 0, w, 25), clBtnFace, true, clWindow);
}

BENCHMARK(HeaderGradient)->Arg(480)->Arg(1920)->Unit(benchmark::kMicrosecond);

}  // namespace
