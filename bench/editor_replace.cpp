// Replace-all of 100,000 matches in a 50,000-line text in the editor
// control, and undoing it: the time of each, the undo records it leaves and
// the memory they hold. Beside them, recording into an undo list that is
// full: the cost of a record must not grow with the limit.

#include <benchmark/benchmark.h>

#include "editor/control/CodeEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

using enum TCodeSearchOption;

constexpr int kLines = 50000;  // two matches a line

struct Fixture {
  TForm* form;
  TCodeEdit* ed;
  TCodeEditSearch* engine;
  AnsiString text;

  Fixture() {
    form = new TForm(nullptr);
    form->SetBounds(0, 0, 1000, 800);
    engine = new TCodeEditSearch(form);
    ed = new TCodeEdit(form);
    ed->SetBorderStyle(bsNone);
    ed->Gutter()->SetShowLineNumbers(true);
    ed->SetParent(form);
    ed->SetSearchEngine(engine);
    ed->SetBounds(0, 0, 900, 700);
    ed->SetMaxUndo(1 << 20);
    text.reserve(static_cast<std::size_t>(kLines) * 40);
    for (int i = 0; i < kLines; ++i) {
      text += "    $total = $total + count($items);\r\n";
    }
    form->Show();
    guitest::RunUntilIdle();
  }
  void Load() {
    ed->SetText(text);
    ed->ClearUndo();
    ed->SetCaretXY(BufferCoord(1, 1));
    guitest::RunUntilIdle();
  }
};

Fixture& Shared() {
  // Kept until the process ends: the windows must not outlive the layer's
  // own statics, whose order at exit is not ours to choose.
  static Fixture* f = new Fixture();
  return *f;
}

void BM_ReplaceAll(benchmark::State& state) {
  Fixture& f = Shared();
  int count = 0;
  int records = 0;
  double undoBytes = 0;
  double heldBytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    f.Load();
    state.ResumeTiming();
    count = f.ed->SearchReplace("$total", "$sum", {soReplaceAll, soEntireScope});
    guitest::RunUntilIdle();
    state.PauseTiming();
    records = f.ed->UndoList()->ItemCount();
    // The memory the records hold: their objects and their texts.
    TCodeEditUndoList copy;
    copy.SetMaxUndoActions(f.ed->UndoList()->MaxUndoActions());
    copy.Assign(f.ed->UndoList());
    undoBytes = 0;
    heldBytes = 0;
    while (auto item = copy.PopItem()) {
      undoBytes += static_cast<double>(sizeof(TCodeEditUndoItem) + item->Text().capacity());
      heldBytes += static_cast<double>(item->HeldBytes());
    }
    state.ResumeTiming();
  }
  if (count != 2 * kLines) state.SkipWithError("wrong number of replacements");
  state.counters["matches"] = count;
  state.counters["undo_records"] = records;
  state.counters["undo_records_MB"] = undoBytes / (1024.0 * 1024.0);
  // What the records keep apart from themselves: the exact edits of the
  // lines and the view states of the step.
  state.counters["undo_held_MB"] = heldBytes / (1024.0 * 1024.0);
}
BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoReplaceAll(benchmark::State& state) {
  Fixture& f = Shared();
  bool restored = true;
  for (auto _ : state) {
    state.PauseTiming();
    f.Load();
    const AnsiString original = f.ed->Text();
    f.ed->SearchReplace("$total", "$sum", {soReplaceAll, soEntireScope});
    guitest::RunUntilIdle();
    state.ResumeTiming();
    f.ed->Undo();
    guitest::RunUntilIdle();
    state.PauseTiming();
    restored = restored && f.ed->Text() == original;
    state.ResumeTiming();
  }
  if (!restored) state.SkipWithError("undo did not restore the text");
}
BENCHMARK(BM_UndoReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// 200,000 single changes recorded into a list that holds at most Arg
// steps; past the limit every record drops the oldest step. The time per
// record is the same for a small and a large limit.
void BM_RecordIntoAFullUndoList(benchmark::State& state) {
  constexpr int kRecords = 200000;
  const int limit = static_cast<int>(state.range(0));
  const AnsiString text = "$sum";
  for (auto _ : state) {
    state.PauseTiming();
    TCodeEditUndoList list;
    list.SetMaxUndoActions(limit);
    for (int i = 0; i < limit; ++i)
      list.AddUndoChange(TCodeUndoReason::crInsert, BufferCoord(1, 1), BufferCoord(5, 1), text,
                         TCodeSelectionMode::smNormal);
    state.ResumeTiming();
    for (int i = 0; i < kRecords; ++i)
      list.AddUndoChange(TCodeUndoReason::crInsert, BufferCoord(1, 1), BufferCoord(5, 1), text,
                         TCodeSelectionMode::smNormal);
    state.PauseTiming();
    if (list.ItemCount() != limit) state.SkipWithError("the list does not hold the limit");
    state.ResumeTiming();
  }
  state.counters["seconds_per_record"] = benchmark::Counter(
      static_cast<double>(kRecords) * static_cast<double>(state.iterations()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RecordIntoAFullUndoList)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
