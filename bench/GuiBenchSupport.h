// What the benchmarks of windowed controls share: a fixture made once for
// each size and kept, and a page stepped down and up with real keys.
#pragma once

#include <benchmark/benchmark.h>

#include "platform/gui/TestSupport.h"

namespace guibench {

// The fixture for <n> entries, made on first use: one for a small size and
// one for a large one (over 1,000). Kept until the process ends: the windows
// must not outlive the layer's own statics, whose order at exit is not ours
// to choose.
template <class Fixture>
Fixture& Kept(int n) {
  static Fixture* made[2] = {};
  Fixture*& f = made[n > 1000 ? 1 : 0];
  if (!f) f = new Fixture(n);
  return *f;
}

// Page Down and Page Up sent to <keys>, each dispatched through the loop
// and painted.
inline void PageDownAndUp(benchmark::State& state, HWND keys) {
  for (auto _ : state) {
    guitest::Key(keys, VK_NEXT);
    guitest::RunUntilIdle();
    guitest::Key(keys, VK_PRIOR);
    guitest::RunUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}

}  // namespace guibench
