// Text rules of the application over one long line of 400 KB, each in the
// shape that costs it most: the name of the call before the caret for the
// parameter hint (a name that fills the line up to its "("), and the plain
// form of the file list a later start hands over (paths each followed by
// ";"). Each costs time in proportion to the line.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/AppUtils.h"
#include "app/ParamHints.h"

namespace {

constexpr std::size_t kSize = 400 * 1024;

void BM_HintNameBeforeCaret400KB(benchmark::State& state) {
  const AnsiString line = AnsiString(kSize, 'f') + "(";
  std::size_t length = 0;
  for (auto _ : state) {
    const AnsiString name = HintNameBeforeCaret(line, static_cast<int>(line.size()) + 1);
    length = name.size();
    benchmark::DoNotOptimize(name.data());
  }
  state.counters["name"] = static_cast<double>(length);
}
BENCHMARK(BM_HintNameBeforeCaret400KB)->Unit(benchmark::kMillisecond);

void BM_HandOverPlainForm400KB(benchmark::State& state) {
  AnsiString text;
  while (text.size() < kSize) text += "a.php;";
  std::size_t paths = 0;
  for (auto _ : state) {
    const std::vector<AnsiString> list = HandOverPaths(text);
    paths = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.counters["paths"] = static_cast<double>(paths);
}
BENCHMARK(BM_HandOverPlainForm400KB)->Unit(benchmark::kMillisecond);

}  // namespace
