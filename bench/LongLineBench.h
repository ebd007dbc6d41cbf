// What the benchmarks of typing on a long line share: a minified script,
// and keys typed on a line of an editor with the heap they keep.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>

#include "editor/control/CodeEdit.h"
#include "platform/gui/TestSupport.h"

namespace longline {

// A piece of a script as a minifier leaves it, repeated to fill a line.
inline const std::string kMinified =
    "function f(a,b){var c=a+b*2;if(c>10){return \"x\"+c}else{return c/3}};var s='<p>'+f(1,2)+'</p>';";

// The bytes the heap has handed out and not taken back.
inline double HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// A key, Left and Right, each dispatched and painted, on line 1 of Editor
// in its middle (Middle) or at its end. The time is a key's (with its Left
// and Right); the counter tells the heap kept per key besides the typed
// byte.
inline void TypeOnLine(benchmark::State& state, TCustomCodeEdit* Editor, bool Middle) {
  const int size = Editor->Lines()->StringLength(0);
  Editor->SetCaretXY(BufferCoord(Middle ? size / 2 : size + 1, 1));
  guitest::RunUntilIdle();
  auto keys = [Editor] {
    guitest::Char(Editor->Handle(), 'x');
    guitest::RunUntilIdle();
    guitest::Key(Editor->Handle(), VK_LEFT);
    guitest::RunUntilIdle();
    guitest::Key(Editor->Handle(), VK_RIGHT);
    guitest::RunUntilIdle();
  };
  // A first key gives the line its room to grow, once, and the moves after
  // it make what a move makes once.
  keys();
  const double heap = HeapInUse();
  for (auto _ : state) keys();
  state.counters["kept_per_key"] = (HeapInUse() - heap) / static_cast<double>(state.iterations()) - 1;
}

}  // namespace longline
