// The cost of one keystroke in a memo, from the key event to the repainted
// window, with the caret in the middle of a 100-line and of a 20,000-line
// text wrapped at the memo's width. Only the rows in view are painted and
// only the touched line is wrapped again, so both should cost about the same.
// The same without wrap and with a horizontal scroll bar, whose range (the
// widest row) follows the touched rows instead of measuring every row.

#include <benchmark/benchmark.h>

#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

struct Fixture {
  TForm* form;
  TMemo* memo;

  Fixture(int n, bool wrap) {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 640, 480);
    memo = new TMemo(form);
    memo->SetParent(form);
    memo->SetBounds(0, 0, 600, 440);
    memo->SetScrollBars(wrap ? ssVertical : ssBoth);
    memo->SetWordWrap(wrap);
    AnsiString text;
    text.reserve(static_cast<std::size_t>(n) * 60);
    for (int i = 0; i < n; ++i) text += "Line " + IntToStr(i) + " of the memo, with words to wrap at its width\r\n";
    memo->SetText(text);
    form->Show();
    memo->SetFocus();
    HWND h = memo->Handle();
    LRESULT mid = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(n / 2));
    SendMessage(h, EM_SETSEL, static_cast<WPARAM>(mid + 10), mid + 10);
    SendMessage(h, EM_SCROLLCARET);
    guitest::RunUntilIdle();
  }
  ~Fixture() { delete form; }
};

// Kept until the process ends: the windows must not outlive the layer's
// own statics, whose order at exit is not ours to choose.
Fixture& Get(int n, bool wrap) {
  static Fixture* made[2][2] = {};
  Fixture*& f = made[n > 1000 ? 1 : 0][wrap ? 1 : 0];
  if (!f) f = new Fixture(n, wrap);
  return *f;
}

// A character typed and taken back with Backspace: two real keys per
// iteration, each dispatched through the loop and painted.
void TypeAndBackspace(benchmark::State& state, bool wrap) {
  Fixture& f = Get(static_cast<int>(state.range(0)), wrap);
  HWND h = f.memo->Handle();
  for (auto _ : state) {
    guitest::Char(h, 'x');
    guitest::RunUntilIdle();
    guitest::Key(h, VK_BACK);
    guitest::RunUntilIdle();
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
void BM_MemoTypeAndBackspace(benchmark::State& state) { TypeAndBackspace(state, true); }
BENCHMARK(BM_MemoTypeAndBackspace)->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);

void BM_MemoTypeAndBackspaceHorizontalScroll(benchmark::State& state) { TypeAndBackspace(state, false); }
BENCHMARK(BM_MemoTypeAndBackspaceHorizontalScroll)->Arg(100)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
