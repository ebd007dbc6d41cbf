// The main window: from nothing to its first painted showing (beside a bare
// window with one text control, in the same run), and opening a 100 MB PHP
// file into a tab (beside a plain read of the same file), and typing on one
// minified line of 10 MB and of 1 GB opened in a tab.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "bench/AppBench.h"
#include "bench/LongLineBench.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "tabs/DocTabSet.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

// The settings and data of the runs go to a folder of their own, removed at
// exit. The program's folder holds the data the program ships, as after
// installing (without it every start would report the missing data folders
// in the messages panel).
const std::string& Folder() {
  static const std::string dir = [] {
    const std::string d = appbench::SettingsFolder("app");
    std::filesystem::copy(VELLUMAR_DATA_DIR, d + "prog", std::filesystem::copy_options::recursive);
    ForceDirectories(d + "prog/Syntax");
    return d;
  }();
  return dir;
}

using appbench::FreeMainWindow;
using appbench::MakeMainWindow;
using appbench::Start;

// Pages of memory the process touched for the first time (each costs the
// kernel a fault): tells a run on fresh memory from one on memory the
// allocator had at hand.
double MinorFaults() {
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_minflt);
}

void CountFaults(benchmark::State& state, double before) {
  state.counters["faults"] = benchmark::Counter(MinorFaults() - before, benchmark::Counter::kAvgIterations);
}

void BM_BareWindowWithTextControl(benchmark::State& state) {
  Start();
  const double faults = MinorFaults();
  for (auto _ : state) {
    auto* form = new TForm(nullptr);
    form->SetBounds(180, 130, 700, 500);
    auto* memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetAlign(alClient);
    form->Show();
    guitest::RunUntilIdle();
    delete form;
  }
  CountFaults(state, faults);
}
BENCHMARK(BM_BareWindowWithTextControl)->Unit(benchmark::kMillisecond);

void BM_MainWindowFirstPaint(benchmark::State& state) {
  Start();
  Folder();
  const double faults = MinorFaults();
  for (auto _ : state) {
    TNoteForm* form = MakeMainWindow();
    state.PauseTiming();
    FreeMainWindow(form);
    // The tear-down ends here (the widgets of its windows go as messages are
    // taken), not inside the next start.
    guitest::RunUntilIdle();
    state.ResumeTiming();
  }
  CountFaults(state, faults);
}
BENCHMARK(BM_MainWindowFirstPaint)->Unit(benchmark::kMillisecond);

// About 100 MB of PHP.
const AnsiString& BigFile() {
  static const AnsiString name = [] {
    const AnsiString n = Folder() + "big.php";
    appbench::WriteBigPhp(n);
    return n;
  }();
  return name;
}

void BM_PlainRead100MB(benchmark::State& state) {
  const AnsiString& name = BigFile();
  for (auto _ : state) benchmark::DoNotOptimize(ReadFileBytes(name).size());
  state.SetBytesProcessed(state.iterations() * FileSize(name));
}
BENCHMARK(BM_PlainRead100MB)->Unit(benchmark::kMillisecond);

void BM_Open100MBThroughWindow(benchmark::State& state) {
  Start();
  const AnsiString& name = BigFile();
  TNoteForm* form = MakeMainWindow();
  for (auto _ : state) {
    form->OpenDocument(name);
    guitest::RunUntilIdle();
    state.PauseTiming();
    form->Tab->CloseActiveTab();
    guitest::RunUntilIdle();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * FileSize(name));
  // The history of the run stays out of the next one.
  if (form->StoryOn()) form->ToggleStory();
  FreeMainWindow(form);
}
BENCHMARK(BM_Open100MBThroughWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// A file of one minified line of Megabytes MB: a script in a PHP file, or
// plain text.
AnsiString LongLineFile(int Megabytes, bool Php) {
  const AnsiString name = Folder() + "long-" + std::to_string(Megabytes) + (Php ? ".php" : ".txt");
  if (FileExists(name)) return name;
  std::ofstream out(name, std::ios::binary);
  if (Php) out << "<?php ";
  const std::size_t size = static_cast<std::size_t>(Megabytes) << 20;
  for (std::size_t written = 0; written < size; written += longline::kMinified.size()) out << longline::kMinified;
  return name;
}

// Args: the line's size in MB, the caret in the middle (1) or at the end
// (0), a PHP file (1) or plain text (0). A key, Left and Right, each
// dispatched and painted, in the program's own editor.
void BM_KeyOnALongLineThroughWindow(benchmark::State& state) {
  Start();
  const AnsiString name = LongLineFile(static_cast<int>(state.range(0)), state.range(2) != 0);
  TNoteForm* form = MakeMainWindow();
  form->OpenDocument(name);
  guitest::RunUntilIdle();
  longline::TypeOnLine(state, CurrentEditor, state.range(1) != 0);
  // The typed text is not kept.
  CurrentEditor->SetModified(false);
  form->Tab->CloseActiveTab();
  guitest::RunUntilIdle();
  if (form->StoryOn()) form->ToggleStory();
  FreeMainWindow(form);
}
BENCHMARK(BM_KeyOnALongLineThroughWindow)
    ->Args({10, 0, 1})
    ->Args({10, 1, 1})
    ->Args({10, 0, 0})
    ->Args({1024, 0, 0})
    ->Args({1024, 1, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

}  // namespace
