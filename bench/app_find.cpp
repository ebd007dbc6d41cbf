// The find dialog's "Найти все" over a folder of 2,000 source files of
// about 50 KB each (about 100 MB), with and without case, beside
// `grep -F -c` (and `grep -F -c -i`) over the same files in the same run.
// The dialog's loop lets the window work once per file: the pumps counter
// is the number of times it did.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/FindReplaceDlg.h"
#include "app/NoteForm.h"
#include "bench/AppBench.h"
#include "controls/UiBorder.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/TestSupport.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

constexpr int kFiles = 2000;
constexpr std::size_t kFileSize = 50 * 1024;

// The folder of the runs: settings, and the files searched (made once).
const std::string& Folder() {
  static const std::string dir = [] {
    const std::string& d = appbench::SettingsFolder("find");
    ForceDirectories(d + "src");
    // PHP-like source: functions, strings and comments, a match now and then.
    const char* lines[] = {
        "<?php\r\n",
        "// Reads the configuration and answers the value of a key.\r\n",
        "function config_value($name, $default = null) {\r\n",
        "  global $settings;\r\n",
        "  if (!isset($settings[$name])) return $default;\r\n",
        "  return $settings[$name]; // Needle in the haystack\r\n",
        "}\r\n",
        "echo htmlspecialchars(config_value('title', 'Untitled page'));\r\n",
        "$rows = array_map(function ($r) { return trim($r); }, $lines);\r\n",
    };
    for (int f = 0; f < kFiles; ++f) {
      std::string body;
      for (std::size_t i = 0; body.size() < kFileSize; ++i) body += lines[(i * 7 + f) % 9];
      std::ofstream(d + "src/file" + std::to_string(f) + ".php", std::ios::binary) << body;
    }
    return d;
  }();
  return dir;
}

struct Window {
  Window() {
    Folder();
    appbench::Start();
    form = appbench::MakeMainWindow();
    form->N7Click(form);
    CurrentEditor->SetText("needle");
    form->ToolButton12Click();
    guitest::RunUntilIdle();
    dlg = form->FindReplaceDlg;
    dlg->cbxDocument->SetItemIndex(1);
    dlg->cbxDocumentSelect();
    dlg->eDir->SetText(Folder() + "src");
    dlg->E_Find->SetText("needle");
  }
  ~Window() { appbench::FreeMainWindow(form); }
  TNoteForm* form;
  TFindReplaceDlg* dlg;
};

Window& TheWindow() {
  // Per thread, so that it goes at the end of the run before the per-thread
  // state of the window system it uses (ours included).
  thread_local Window w;
  return w;
}

void FindAll(benchmark::State& state, bool matchCase) {
  Window& w = TheWindow();
  w.dlg->cbxRegister->SetChecked(matchCase);
  int pumps = 0;
  for (auto _ : state) {
    // Another sender than the button: the result without its message box.
    w.dlg->BtnFindAllClick(nullptr);
    pumps = w.dlg->Files->Count();
  }
  state.counters["matches"] = w.dlg->lvFind->Items()->Count();
  state.counters["pumps"] = pumps;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

void BM_FindAllFolderMatchCase(benchmark::State& state) { FindAll(state, true); }
void BM_FindAllFolderAnyCase(benchmark::State& state) { FindAll(state, false); }

void Grep(benchmark::State& state, const char* flags) {
  const std::string cmd = std::string("grep ") + flags + " needle " + Folder() + "src/* > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) == -1) state.SkipWithError("grep did not run");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kFiles * static_cast<int64_t>(kFileSize));
}

void BM_GrepFixedCount(benchmark::State& state) { Grep(state, "-F -c"); }
void BM_GrepFixedCountAnyCase(benchmark::State& state) { Grep(state, "-F -c -i"); }

BENCHMARK(BM_GrepFixedCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllFolderMatchCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrepFixedCountAnyCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindAllFolderAnyCase)->Unit(benchmark::kMillisecond);

}  // namespace
