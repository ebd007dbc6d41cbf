// Text rules of the application over one long line of 400 KB, each in the
// shape that costs it most: the name of the call before the caret for the
// parameter hint (a name that fills the line up to its "("), and the plain
// form of the file list a later start hands over (paths each followed by
// ";"). Each costs time in proportion to the line. Then the editor's caret
// on a line of 64 MB, without and with tabs: End and Home pressed in turn,
// each a key event dispatched and painted.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <cstdlib>

#include "app/AppUtils.h"
#include "app/ParamHints.h"
#include "editor/control/CodeEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

constexpr std::size_t kSize = 400 * 1024;

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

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

// An editor holding one line of 64 MB: letters only, or letters with a tab
// after every ninth. Kept until the process ends, like the layer's statics.
TCodeEdit* LongLineEditor(bool Tabs) {
  static TCodeEdit* editors[2] = {};
  TCodeEdit*& ed = editors[Tabs ? 1 : 0];
  if (ed) return ed;
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 900, 600);
  ed = new TCodeEdit(form);
  ed->SetParent(form);
  ed->SetBounds(0, 0, 880, 580);
  AnsiString line;
  line.reserve(64u << 20);
  while (line.size() < (64u << 20)) line += Tabs ? "abcdefghi\t" : "abcdefghij";
  ed->SetText(line);
  form->Show();
  ::SetFocus(ed->Handle());
  guitest::RunUntilIdle();
  return ed;
}

void BM_EndAndHomeOnA64MBLine(benchmark::State& state) {
  TCodeEdit* ed = LongLineEditor(state.range(0) != 0);
  for (auto _ : state) {
    guitest::Key(ed->Handle(), VK_END);
    guitest::RunUntilIdle();
    guitest::Key(ed->Handle(), VK_HOME);
    guitest::RunUntilIdle();
  }
  state.counters["ms_per_key"] = benchmark::Counter(static_cast<double>(state.iterations() * 2) / 1000.0,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EndAndHomeOnA64MBLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
