// The main window: from nothing to its first painted showing (beside a bare
// window with one text control, in the same run), and opening a 100 MB PHP
// file into a tab (beside a plain read of the same file).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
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

// The settings and data of the runs go to a folder of their own.
// Removed at exit. The path is kept in storage of its own: an exit handler
// registered while a function-local static is being made runs after that
// static is gone.
char g_folder[64];

const std::string& Folder() {
  static const std::string dir = [] {
    const std::string d = "/tmp/vellumar-bench-app-" + std::to_string(::getpid()) + "/";
    std::snprintf(g_folder, sizeof g_folder, "%s", d.c_str());
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(g_folder, ec);
    });
    ForceDirectories(d + "prog");
    SetDataRootsForTesting(d + "prog/", d + "user/", d + "config/", true);
    TIniFile(SettingsFileName()).WriteBool("Options", "NewDocument", false);
    return d;
  }();
  return dir;
}

void Start() {
  static bool started = false;
  if (!started) {
    Application->Initialize();
    SetCommandLine(0, nullptr);
    started = true;
  }
}

// The data module and the main window as the entry makes them, shown and
// painted.
TNoteForm* MakeMainWindow() {
  Data = new TData(nullptr);
  Data->AfterConstruction();
  auto* form = new TNoteForm(nullptr);
  form->AfterConstruction();
  form->Show();
  guitest::RunUntilIdle();
  return form;
}

void FreeMainWindow(TNoteForm* form) {
  form->FormClose();
  delete form;
  delete Data;
  Data = nullptr;
}

void BM_BareWindowWithTextControl(benchmark::State& state) {
  Start();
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
}
BENCHMARK(BM_BareWindowWithTextControl)->Unit(benchmark::kMillisecond);

void BM_MainWindowFirstPaint(benchmark::State& state) {
  Start();
  Folder();
  for (auto _ : state) {
    TNoteForm* form = MakeMainWindow();
    state.PauseTiming();
    FreeMainWindow(form);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MainWindowFirstPaint)->Unit(benchmark::kMillisecond);

// About 100 MB of PHP.
const AnsiString& BigFile() {
  static const AnsiString name = [] {
    const AnsiString n = Folder() + "big.php";
    std::ofstream out(n, std::ios::binary);
    const std::string chunk =
        "<?php\r\nfunction row_$i($items) { return array_sum($items) * 3.5; } // comment\r\n"
        "echo '<td>' . htmlspecialchars($value) . '</td>';\r\n?>\r\n";
    for (std::size_t written = 0; written < 100u * 1024 * 1024; written += chunk.size()) out << chunk;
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

}  // namespace
