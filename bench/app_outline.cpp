// The code outline of a 10 MB PHP document: the scan alone, and the side
// panel's outline command (the scan and the tree of its entries).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CodeOutline.h"
#include "app/DataModule.h"
#include "app/DataRoot.h"
#include "app/NoteForm.h"
#include "app/SidePanel.h"
#include "bench/AppBench.h"
#include "controls/UiTreeVw.h"
#include "editor/control/CodeEdit.h"
#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

constexpr std::size_t kSize = 10 * 1024 * 1024;

// PHP-like source: functions, variables, includes, classes and comments.
const std::string& Source() {
  static const std::string text = [] {
    const char* lines[] = {
        "<?php\r\n",
        "include('lib/config.php');\r\n",
        "/* Reads the configuration and answers the value of a key. */\r\n",
        "function config_value($name, $default = null) {\r\n",
        "  global $settings; # the table\r\n",
        "  if (!isset($settings[$name])) return $default;\r\n",
        "  return $settings[$name]; // $not_a_variable\r\n",
        "}\r\n",
        "class Page {\r\n",
        "  function Title() { return $this->title; }\r\n",
        "}\r\n",
    };
    std::string s;
    for (std::size_t i = 0; s.size() < kSize; ++i) s += lines[i % 11];
    return s;
  }();
  return text;
}

struct Window {
  Window() {
    appbench::SettingsFolder("outline");
    appbench::Start();
    form = appbench::MakeMainWindow();
    form->N7Click(form);
    CurrentEditor->SetText(Source());
    guitest::RunUntilIdle();
  }
  ~Window() { appbench::FreeMainWindow(form); }
  TNoteForm* form;
};

void BM_OutlineScan10MB(benchmark::State& state) {
  TCodeOutline outline;
  const std::string& source = Source();
  for (auto _ : state) outline.Build(source);
  state.counters["entries"] = static_cast<double>(outline.Includes.size() + outline.Functions.size() +
                                                  outline.Variables.size() + outline.Classes.size());
  state.counters["comments"] = static_cast<double>(outline.Comments.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_OutlineScan10MB)->Unit(benchmark::kMillisecond);

// A file of 1 MB of "$" signs, and one of "$a" pairs: the names and the
// entries kept, against the file's size.
void BM_OutlineDollarSigns1MB(benchmark::State& state) {
  const std::string source(1u << 20, '$');
  std::string pairs;
  while (pairs.size() < (1u << 20)) pairs += "$a";
  const std::string& text = state.range(0) ? pairs : source;
  TCodeOutline outline;
  for (auto _ : state) outline.Build(text);
  std::size_t names = 0;
  // Each entry, with its name's own memory when the name does not fit in it.
  for (const TOutlineEntry& e : outline.Variables)
    names += sizeof e + (e.Name.capacity() > 15 ? e.Name.capacity() + 1 : 0);
  state.counters["variables"] = static_cast<double>(outline.Variables.size());
  state.counters["kept_per_byte"] = static_cast<double>(names) / static_cast<double>(text.size());
}
BENCHMARK(BM_OutlineDollarSigns1MB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_OutlineCommand10MB(benchmark::State& state) {
  // Per thread, so that it goes at the end of the run before the per-thread
  // state of the window system it uses (ours included).
  thread_local Window w;
  for (auto _ : state) {
    w.form->SkinItem3Click();
    guitest::RunUntilIdle();
  }
  state.counters["nodes"] = w.form->FL_Panel->tvCode->Items()->Count();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSize));
}
BENCHMARK(BM_OutlineCommand10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
