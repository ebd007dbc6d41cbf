// Painting cost of the editor control: a full repaint of an 80x50 window of
// highlighted PHP, scrolling by one line, and one changed line, each on a
// 1,000-line and a 1,000,000-line text. The cost should follow the visible
// rows, not the size of the text.

#include <benchmark/benchmark.h>

#include <memory>

#include "editor/control/CodeEdit.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

const char* const kPhp[] = {
    "<?php",
    "/* A block comment that runs",
    "   over two lines */",
    "function render_row($items, $index = 0) {",
    "    $total = count($items) + 42; // a line comment",
    "    if ($index > $total) { return \"out of range: $index\"; }",
    "    foreach ($items as $key => $value) {",
    "        echo '<td>' . htmlspecialchars($value) . '</td>';",
    "    }",
    "    return array_sum(array_map('intval', $items)) * 3.5;",
    "}",
    "?>",
};

struct Fixture {
  TForm* form;
  TCodeEdit* ed;
  TPHPHighlighter* hl;
  int lines;

  explicit Fixture(int n, bool wrap = false) : lines(n) {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 1200, 1000);
    hl = new TPHPHighlighter(form);
    ed = new TCodeEdit(form);
    ed->SetBorderStyle(bsNone);
    ed->SetScrollBars(ssNone);
    ed->Gutter()->SetShowLineNumbers(true);
    ed->SetParent(form);
    AnsiString text;
    text.reserve(static_cast<std::size_t>(n) * 40);
    for (int i = 0; i < n; ++i) {
      text += kPhp[i % 12];
      text += "\r\n";
    }
    ed->SetHighlighter(hl);
    ed->SetText(text);
    ed->SetBounds(0, 0, ed->GutterWidth() + 2 + 80 * ed->CharWidth(), 50 * ed->LineHeight());
    // Narrower than the longest lines, so that some of them wrap.
    if (wrap) {
      ed->SetBounds(0, 0, ed->GutterWidth() + 2 + 40 * ed->CharWidth(), 50 * ed->LineHeight());
      ed->SetWordWrap(true);
    }
    form->Show();
    guitest::RunUntilIdle();
    ed->SetTopLine(n / 2);
    guitest::RunUntilIdle();
  }
  ~Fixture() { delete form; }

  // The update region's height in rows, then paints it now.
  int Repaint() {
    TRect r{};
    int rows = GetUpdateRect(ed->Handle(), &r, false) ? (r.Bottom - r.Top + ed->LineHeight() - 1) / ed->LineHeight() : 0;
    UpdateWindow(ed->Handle());
    return rows;
  }
};

// The fixtures, made on first use and torn down by main before it returns:
// their editors go while the program's statics (the editors' shared fonts
// among them) are all still there.
std::unique_ptr<Fixture> fixtures[4];

Fixture& Get(int n, bool wrap = false) {
  auto& f = fixtures[(n > 100000 ? 2 : 0) + (wrap ? 1 : 0)];
  if (!f) f = std::make_unique<Fixture>(n, wrap);
  return *f;
}

void BM_FullRepaint(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  int calls = f.ed->TextDrawer()->DrawCalls();
  long long rows = 0;
  for (auto _ : state) {
    f.ed->Invalidate();
    rows += f.Repaint();
  }
  state.counters["rows_painted"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  state.counters["text_calls"] =
      benchmark::Counter(f.ed->TextDrawer()->DrawCalls() - calls, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullRepaint)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same with word wrap in a window 40 columns wide.
void BM_FullRepaintWrapped(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)), true);
  long long rows = 0;
  for (auto _ : state) {
    f.ed->Invalidate();
    rows += f.Repaint();
  }
  state.counters["rows_painted"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
  state.counters["display_rows"] = static_cast<double>(f.ed->DisplayLineCount());
}
BENCHMARK(BM_FullRepaintWrapped)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_ScrollOneLine(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  long long rows = 0;
  int step = 1;
  for (auto _ : state) {
    f.ed->SetTopLine(f.ed->TopLine() + step);
    step = -step;
    rows += f.Repaint();
  }
  state.counters["rows_painted"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ScrollOneLine)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// One line in view changes (its range stays the same), then the window paints.
void BM_ChangeOneLine(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  int line = f.ed->TopLine() + 10;
  // A line of code inside a function, away from the comment lines.
  while ((line - 1) % 12 != 4) ++line;
  long long scanned = f.ed->LinesScanned();
  long long rows = 0;
  int flip = 0;
  for (auto _ : state) {
    f.ed->Lines()->SetStrings(line - 1, flip++ % 2 ? "    $total = count($items) + 42; // a line comment"
                                                   : "    $total = count($items) + 43; // changed");
    rows += f.Repaint();
  }
  state.counters["lines_rescanned"] = benchmark::Counter(
      static_cast<double>(f.ed->LinesScanned() - scanned), benchmark::Counter::kAvgIterations);
  state.counters["rows_painted"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChangeOneLine)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// A change that opens a comment carries on until the ranges agree again
// (here up to the comment's end two lines further).
void BM_ChangeOpensComment(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  int line = f.ed->TopLine() + 10;
  while ((line - 1) % 12 != 0) ++line;  // "<?php"
  long long scanned = f.ed->LinesScanned();
  long long rows = 0;
  int flip = 0;
  for (auto _ : state) {
    f.ed->Lines()->SetStrings(line - 1, flip++ % 2 ? "<?php" : "<?php /* opened");
    rows += f.Repaint();
  }
  state.counters["lines_rescanned"] = benchmark::Counter(
      static_cast<double>(f.ed->LinesScanned() - scanned), benchmark::Counter::kAvgIterations);
  state.counters["rows_painted"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChangeOpensComment)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  for (auto& f : fixtures) f.reset();
  guitest::RunUntilIdle();
  benchmark::Shutdown();
  return 0;
}
