// The cost of one keystroke in the editor control, from the key event to the
// repainted window, with the caret at the end of a 1,000-line and of a
// 1,000,000-line PHP text. The cost should not depend on the text's length.

#include <benchmark/benchmark.h>

#include "editor/control/CodeEdit.h"
#include "highlighters/HighlighterPHP.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

const char* const kPhp[] = {
    "<?php",
    "function render_row($items, $index = 0) {",
    "    $total = count($items) + 42; // a line comment",
    "    foreach ($items as $key => $value) {",
    "        echo '<td>' . htmlspecialchars($value) . '</td>';",
    "    }",
    "    return $total;",
    "}",
};

struct Fixture {
  TForm* form;
  TCodeEdit* ed;
  TPHPHighlighter* hl;

  explicit Fixture(int n) {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 1200, 1000);
    hl = new TPHPHighlighter(form);
    ed = new TCodeEdit(form);
    ed->SetBorderStyle(bsNone);
    ed->Gutter()->SetShowLineNumbers(true);
    ed->SetParent(form);
    AnsiString text;
    text.reserve(static_cast<std::size_t>(n) * 40);
    for (int i = 0; i < n; ++i) {
      text += kPhp[i % 8];
      text += "\r\n";
    }
    ed->SetHighlighter(hl);
    ed->SetText(text);
    ed->SetBounds(0, 0, ed->GutterWidth() + 2 + 80 * ed->CharWidth(), 50 * ed->LineHeight());
    form->Show();
    ::SetFocus(ed->Handle());
    guitest::RunUntilIdle();
    // The caret inside the last function's body, at the end of the text.
    ed->ProcessCommand(ecEditorBottom, 0, nullptr);
    ed->ProcessCommand(ecUp, 0, nullptr);
    ed->ProcessCommand(ecLineEnd, 0, nullptr);
    guitest::RunUntilIdle();
  }
  ~Fixture() { delete form; }
};

// Kept until the process ends: the windows must not outlive the layer's
// own statics, whose order at exit is not ours to choose.
Fixture& Get(int n) {
  static Fixture* small = nullptr;
  static Fixture* large = nullptr;
  Fixture*& f = n > 100000 ? large : small;
  if (!f) f = new Fixture(n);
  return *f;
}

// A character typed and taken back with Backspace: two keys per iteration,
// each a real key event dispatched through the loop and painted.
void BM_TypeAndBackspace(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  HWND h = f.ed->Handle();
  for (auto _ : state) {
    guitest::Char(h, 'x');
    guitest::RunUntilIdle();
    guitest::Key(h, VK_BACK);
    guitest::RunUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["us_per_key"] = benchmark::Counter(
      static_cast<double>(state.iterations() * 2), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TypeAndBackspace)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The same without scrolling past the line ends: the scroll bar's width then
// follows the longest line.
void BM_TypeAndBackspaceNoPastEol(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  TCodeEditorOptions old = f.ed->Options();
  f.ed->SetOptions(old - TCodeEditorOptions{eoScrollPastEol});
  HWND h = f.ed->Handle();
  for (auto _ : state) {
    guitest::Char(h, 'x');
    guitest::RunUntilIdle();
    guitest::Key(h, VK_BACK);
    guitest::RunUntilIdle();
  }
  f.ed->SetOptions(old);
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TypeAndBackspaceNoPastEol)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Enter with auto-indent, then Backspace twice: the first takes the
// indentation back in one step, the second joins the lines again.
void BM_LineBreakAndJoin(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  HWND h = f.ed->Handle();
  AnsiString before = f.ed->LineText();
  int lines = f.ed->Lines()->Count();
  auto keys = [&] {
    guitest::Key(h, VK_RETURN);
    guitest::RunUntilIdle();
    guitest::Key(h, VK_BACK);
    guitest::RunUntilIdle();
    guitest::Key(h, VK_BACK);
    guitest::RunUntilIdle();
  };
  keys();
  if (f.ed->LineText() != before || f.ed->Lines()->Count() != lines) {
    state.SkipWithError("the keys did not restore the text");
    return;
  }
  for (auto _ : state) keys();
  state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_LineBreakAndJoin)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// Caret moves only: a press of Down and of Up.
void BM_CaretUpDown(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  HWND h = f.ed->Handle();
  for (auto _ : state) {
    guitest::Key(h, VK_UP);
    guitest::RunUntilIdle();
    guitest::Key(h, VK_DOWN);
    guitest::RunUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_CaretUpDown)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
