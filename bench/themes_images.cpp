// 32-bit images: alpha drawing and resampling cost per target pixel from
// 16 x 16 to 512 x 512 (it should stay flat), and appending 1,000 icons to
// a strip list (the strip is made anew at most count / step times).

#include <benchmark/benchmark.h>

#include <random>

#include "themes/SkinGraphics.h"

namespace {

void Noise(TDIB32& d, unsigned seed) {
  std::mt19937 rng(seed);
  for (int i = 0; i < d.Width() * d.Height(); ++i) d.Bits()[i] = static_cast<Cardinal>(rng());
}

// An icon-like source drawn with alpha onto a memory context of the same
// size: one read and one write of the target per band of rows.
void DrawAlpha(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TDIB32 src(n, n), screen(n, n);
  Noise(src, 1);
  Noise(screen, 2);
  for (auto _ : state) src.DrawAlpha(screen.DC(), 0, 0, Rect(0, 0, n, n), 255);
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(DrawAlpha)->RangeMultiplier(2)->Range(16, 512)->Unit(benchmark::kMicrosecond);

// The same icons drawn onto a window-sized context (a toolbar's glyphs on
// its window's image): the cost follows the icon, not the target.
void DrawAlphaOntoLarge(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TDIB32 src(n, n), screen(1280, 1024);
  Noise(src, 1);
  Noise(screen, 2);
  for (auto _ : state) src.DrawAlpha(screen.DC(), 100, 100, Rect(0, 0, n, n), 255);
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK(DrawAlphaOntoLarge)->RangeMultiplier(2)->Range(16, 512)->Unit(benchmark::kMicrosecond);

// Enlarging by 1.5 with smoothing, and shrinking to two thirds.
void StretchTo(benchmark::State& state, bool enlarge) {
  const int n = static_cast<int>(state.range(0));
  const int s = enlarge ? n * 2 / 3 : n * 3 / 2;
  TDIB32 src(s, s), target(n, n);
  Noise(src, 3);
  for (auto _ : state) src.StretchTo(&target, Rect(0, 0, n, n), Rect(0, 0, s, s), 0x100);
  state.SetItemsProcessed(state.iterations() * n * n);
}
BENCHMARK_CAPTURE(StretchTo, Enlarge, true)->RangeMultiplier(2)->Range(16, 512)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(StretchTo, Shrink, false)->RangeMultiplier(2)->Range(16, 512)->Unit(benchmark::kMicrosecond);

void AppendIcons(benchmark::State& state) {
  TDIB32 icon(16, 16);
  Noise(icon, 4);
  int creations = 0, step = 0;
  for (auto _ : state) {
    TDIBList32 list(16, 16, static_cast<int>(state.range(0)));
    for (int i = 0; i < 1000; ++i) list.AddFromDIB(&icon, Rect(0, 0, 16, 16), false, -1);
    creations = list.StripCreations();
    step = list.AllocBy();
  }
  state.counters["strips"] = creations;
  state.counters["limit"] = 1000.0 / step + 1;
}
BENCHMARK(AppendIcons)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
