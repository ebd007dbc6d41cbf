// Printing a large PHP file with highlighting and line numbers: laying it out
// on pages, and rendering every page into a PDF file (pages per second).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/print/CodeEditPrint.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/core/Classes.h"
#include "platform/gui/Printers.h"

namespace {

// Initialized before main runs, so the platform is chosen before a benchmark builds its first Job.
// The final 0 tells setenv not to overwrite, so a QT_QPA_PLATFORM already in the environment wins.
const bool kHeadless = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

// The largest PHP source under /usr/share/php (scripts/bench installs some),
// else a generated file of the same kind.
struct Source {
  std::string label;
  TStringList lines;
  Source() {
    std::filesystem::path best;
    std::uintmax_t size = 0;
    std::error_code ec;
    // The error code overloads keep a missing or unreadable directory from throwing: the loop ends
    // or never starts, size stays 0 and the generated text is used instead.
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/share/php", std::filesystem::directory_options::skip_permission_denied, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->path().extension() == ".php" && it->is_regular_file(ec) && it->file_size(ec) > size) {
        size = it->file_size(ec);
        best = it->path();
      }
    }
    std::string text;
    // Size is still that of the largest .php file found, so a largest file of 100000 bytes or
    // fewer is passed over too.
    if (size > 100000) {
      std::ifstream in(best, std::ios::binary);
      text.assign(std::istreambuf_iterator<char>(in), {});
      label = best.filename().string();
    } else {
      label = "generated PHP";
      text = "<?php\n";
      // The size is tested only before each function is added, so the text ends a little past
      // 200000 bytes, with whole functions.
      for (int i = 0; text.size() < 200000; ++i) {
        text += "/**\n * Function number " + std::to_string(i) + ".\n */\n";
        text += "function f" + std::to_string(i) + "($a, $b = array('x' => 1))\n{\n";
        text += "\t// add the values and return the result\n";
        text += "\t$sum = $a + $b['x'] * 0x1F - 1.5;\n";
        text += "\techo \"The sum of $a and {$b['x']} is $sum\\n\";\n";
        text += "\treturn isset($this->values[$a]) ? $this->values[$a] : 'none';\n}\n\n";
      }
    }
    lines.SetText(text);
  }
};

// The scan and the read happen once, on the first call. Job's constructor makes that call, which
// keeps the cost outside the timed loops.
const Source& TheSource() {
  static Source s;
  return s;
}

// Sets up one print job, with its own printer installed as the current one for as long as the Job
// lives. Members are destroyed in reverse order, so print goes before the highlighter and the
// printer it was set up with.
struct Job {
  TPrinter printer;
  TPHPHighlighter php{nullptr};
  TCodeEditPrint print{nullptr};
  std::string file;
  TPrinter* previous;
  Job() {
    file = (std::filesystem::temp_directory_path() / "vellumar-bench-print.pdf").string();
    printer.SetOutputFileName(file);
    printer.SetResolution(300);
    previous = SetPrinter(&printer);
    TFont f;
    f.SetName("Courier New");
    f.SetSize(10);
    print.SetFont(&f);
    print.SetHighlighter(&php);
    print.SetTabWidth(4);
    // This list is shared by every Job in the process, so a change made through the pointer would
    // alter the input of later benchmarks.
    print.SetLines(const_cast<TStringList*>(&TheSource().lines));
    print.SetLineNumbers(true);
    print.SetTitle(TheSource().label);
    print.Header()->Add("$TITLE$", nullptr, taLeftJustify, 1);
    print.Header()->Add("Page $PAGENUM$ of $PAGECOUNT$", nullptr, taRightJustify, 1);
  }
  // The previous printer is put back before the printer member is destroyed. The layout benchmark
  // never calls Print, so removal takes an error code and a missing file does not throw here.
  ~Job() {
    SetPrinter(previous);
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }
};

void BM_PrintLayout(benchmark::State& state) {
  Job job;
  int pages = 0;
  for (auto _ : state) pages = job.print.PageCount();
  state.SetLabel(TheSource().label + ", " + std::to_string(TheSource().lines.Count()) + " lines, " +
                 std::to_string(pages) + " pages");
  // Pages holds the count of one pass, hence the product: 40 pages over 10 iterations in 2 seconds
  // gives 400 / 2 = 200 pages/s.
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintLayout)->Unit(benchmark::kMillisecond);

void BM_PrintToPdf(benchmark::State& state) {
  Job job;
  // Counted before the loop, so this call is not part of the measured time.
  int pages = job.print.PageCount();
  for (auto _ : state) {
    if (!job.print.Print()) state.SkipWithError("printing failed");
  }
  // The file size has to be read here, while job is alive, because its destructor deletes the PDF.
  state.SetLabel(TheSource().label + ", " + std::to_string(pages) + " pages, " +
                 std::to_string(std::filesystem::file_size(job.file) / 1024) + " KiB");
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PrintToPdf)->Unit(benchmark::kMillisecond);

// A short document (its first lines, one page and four pages): what a job
// costs besides its pages (the writer, the fonts embedded, the file).
void BM_PrintShortToPdf(benchmark::State& state) {
  Job job;
  TStringList head;
  for (int i = 0; i < std::min<int>(static_cast<int>(state.range(0)), TheSource().lines.Count()); ++i)
    head.Add(TheSource().lines.Strings(i));
  // Replaces the full source set by Job's constructor, and must precede PageCount so that the
  // count is that of the shortened text.
  job.print.SetLines(&head);
  const int pages = job.print.PageCount();
  for (auto _ : state) {
    if (!job.print.Print()) state.SkipWithError("printing failed");
  }
  state.SetLabel(std::to_string(pages) + (pages == 1 ? " page" : " pages"));
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * state.iterations(),
                                                 benchmark::Counter::kIsRate);
}
// The arguments are line counts, not pages; a source with fewer lines is printed whole.
BENCHMARK(BM_PrintShortToPdf)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
