// Text rules of the application over one long line of 400 KB, each in the
// shape that costs it most: the name of the call before the caret for the
// parameter hint (a name that fills the line up to its "("), and the plain
// form of the file list a later start hands over (paths each followed by
// ";"). Each costs time in proportion to the line. Then the editor's caret
// on a line of 64 MB, without and with tabs: End and Home pressed in turn,
// each a key event dispatched and painted. Then typing on a minified line of
// 10 MB and of 1 GB, at its end and in its middle, without a highlighter and
// with the PHP one: a key, Left and Right, each dispatched and painted, with
// the time a key takes and the heap the keys keep.

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include <cstdlib>

#include "app/AppUtils.h"
#include "app/ParamHints.h"
#include "bench/LongLineBench.h"
#include "editor/control/CodeEdit.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/gui/Clipbrd.h"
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

// A script on one line, as a minifier leaves it.
AnsiString MinifiedLine(std::size_t Size) {
  AnsiString line;
  line.reserve(Size + longline::kMinified.size());
  while (line.size() < Size) line += longline::kMinified;
  line.resize(Size);
  return line;
}

// An editor holding one minified line of Megabytes MB, with the PHP
// highlighter or none; one at a time, kept until the process ends (the
// next size or highlighter takes its place).
TCodeEdit* MinifiedLineEditor(int Megabytes, bool Php) {
  static TForm* form = nullptr;
  static TCodeEdit* ed = nullptr;
  static int made = -1;
  const int key = Megabytes * 2 + (Php ? 1 : 0);
  if (ed && made == key) return ed;
  delete form;
  form = new TForm(nullptr);
  form->SetBounds(0, 0, 900, 600);
  ed = new TCodeEdit(form);
  ed->SetParent(form);
  ed->SetBounds(0, 0, 880, 580);
  if (Php) ed->SetHighlighter(new TPHPHighlighter(form));
  ed->SetText(MinifiedLine(static_cast<std::size_t>(Megabytes) << 20));
  form->Show();
  ::SetFocus(ed->Handle());
  guitest::RunUntilIdle();
  made = key;
  return ed;
}

// Args: the line's size in MB, the caret in the middle (1) or at the end
// (0), the PHP highlighter (1) or none (0).
void BM_KeyOnALongLine(benchmark::State& state) {
  TCodeEdit* ed = MinifiedLineEditor(static_cast<int>(state.range(0)), state.range(2) != 0);
  longline::TypeOnLine(state, ed, state.range(1) != 0);
}
BENCHMARK(BM_KeyOnALongLine)
    ->Args({10, 0, 0})
    ->Args({10, 1, 0})
    ->Args({10, 0, 1})
    ->Args({10, 1, 1})
    ->Args({1024, 0, 0})
    ->Args({1024, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The process's resident memory in bytes: now, or its highest mark since
// ResetPeak.
double ResidentBytes(bool Peak) {
  std::ifstream status("/proc/self/status");
  const std::string key = Peak ? "VmHWM:" : "VmRSS:";
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) * 1024;
  return 0;
}
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Ctrl+A and Ctrl+C on one line of 256 MB: the memory the copy reached
// above what the process held before it, as a multiple of the text.
void BM_CopyA256MBLine(benchmark::State& state) {
  const std::size_t size = std::size_t{256} << 20;
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 900, 600);
  auto* ed = new TCodeEdit(form);
  ed->SetParent(form);
  ed->SetBounds(0, 0, 880, 580);
  ed->SetText(MinifiedLine(size));
  form->Show();
  ::SetFocus(ed->Handle());
  guitest::RunUntilIdle();
  double peak = 0;
  for (auto _ : state) {
    guitest::Key(ed->Handle(), 'A', guitest::Ctrl);
    guitest::RunUntilIdle();
    Clipboard()->Clear();
    malloc_trim(0);
    ResetPeak();
    const double before = ResidentBytes(false);
    guitest::Key(ed->Handle(), 'C', guitest::Ctrl);
    guitest::RunUntilIdle();
    peak = std::max(peak, ResidentBytes(true) - before);
  }
  state.counters["peak_MB"] = peak / (1 << 20);
  state.counters["peak_per_byte"] = peak / static_cast<double>(size);
  Clipboard()->Clear();
  delete form;
}
BENCHMARK(BM_CopyA256MBLine)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
