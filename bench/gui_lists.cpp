// The cost of scrolling a page and repainting in a list box and in a combo
// box's dropped list of 100 and of 100,000 items: Page Down and Page Up as
// real keys, each dispatched through the loop and painted. Only the rows in
// view are painted and an item is reached by its index, so both sizes
// should cost about the same (the work grows with the rows shown).

#include <benchmark/benchmark.h>

#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrlsComboBox.h"
#include "platform/gui/StdCtrlsListBox.h"
#include "platform/gui/TestSupport.h"

#include "bench/GuiBenchSupport.h"

namespace {

struct Fixture {
  TForm* form;
  TListBox* list;
  TComboBox* combo;

  explicit Fixture(int n) {
    Application->Initialize();
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 640, 480);
    list = new TListBox(form);
    list->SetParent(form);
    list->SetBounds(10, 10, 300, 400);
    combo = new TComboBox(form);
    combo->SetParent(form);
    combo->SetBounds(330, 10, 250, 21);
    combo->SetStyle(csDropDownList);
    combo->SetDropDownCount(24);
    for (TStrings* items : {list->Items(), combo->Items()}) {
      items->BeginUpdate();
      for (int i = 0; i < n; ++i) items->Add(Format("Item %6d of the list", {i}));
      items->EndUpdate();
    }
    form->Show();
    // Both start in the middle.
    list->SetItemIndex(n / 2);
    combo->SetItemIndex(n / 2);
    guitest::RunUntilIdle();
  }
  ~Fixture() { delete form; }
};

Fixture& Get(int n) { return guibench::Kept<Fixture>(n); }

using guibench::PageDownAndUp;

void BM_ListBoxPageDownAndUp(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  f.list->SetFocus();
  guitest::RunUntilIdle();
  PageDownAndUp(state, f.list->Handle());
}
BENCHMARK(BM_ListBoxPageDownAndUp)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_ComboBoxDroppedPageDownAndUp(benchmark::State& state) {
  Fixture& f = Get(static_cast<int>(state.range(0)));
  f.combo->SetFocus();
  f.combo->SetDroppedDown(true);
  guitest::RunUntilIdle();
  PageDownAndUp(state, f.combo->Handle());
  f.combo->SetDroppedDown(false);
  guitest::RunUntilIdle();
}
BENCHMARK(BM_ComboBoxDroppedPageDownAndUp)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
