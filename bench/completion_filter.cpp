// Filtering a completion list of 5,000 items as a user types a name, one
// keystroke at a time (the popup's filter and scroll bar), with the lists
// the application uses: formatted display lines matched on their insert
// texts, and the costlier case of matching the display lines themselves.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "editor/completion/CodeCompletionProposal.h"

namespace {

struct Lists {
  TStringList full, lite;
  Lists() {
    const char* stems[] = {"array_", "str", "mb_", "preg_", "date_", "file_", "is_", "json_", "curl_", "ctype_"};
    for (int i = 0; i < 5000; ++i) {
      AnsiString name = AnsiString(stems[i % 10]) + "fn" + IntToStr(i);
      full.Add("\\image{0}\\style{+B}" + name + "\\style{-B}\\column{}\\color{clGray}(string $value, int $flags = 0): bool");
      lite.Add(name);
    }
  }
};

void Typing(benchmark::State& state, TCodeCompletionOptions options) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static Lists lists;
  TCodeBaseCompletionProposal proposal(nullptr);
  proposal.SetOptions(options);
  proposal.InsertList()->Assign(&lists.lite);
  proposal.SetItemList(&lists.full);
  TCodeBaseCompletionProposalForm* form = proposal.Form();
  form->SetNbLinesInWindow(12);
  const AnsiString typed = "str_fn12";
  std::size_t keystrokes = 0;
  for (auto _ : state) {
    for (std::size_t n = 0; n <= typed.size(); ++n) {
      form->SetCurrentString(typed.substr(0, n));
      ++keystrokes;
    }
    benchmark::DoNotOptimize(form->AssignedList()->Count());
  }
  state.counters["per_keystroke"] =
      benchmark::Counter(static_cast<double>(keystrokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FilterInsertList(benchmark::State& state) {
  Typing(state, {scoLimitToMatchedText, scoUseInsertList, scoUsePrettyText});
}
void BM_FilterFormattedLines(benchmark::State& state) {
  Typing(state, {scoLimitToMatchedText, scoUsePrettyText});
}
void BM_FilterFormattedLinesLocale(benchmark::State& state) {
  Typing(state, {scoLimitToMatchedText, scoUsePrettyText, scoAnsiStrings});
}

}  // namespace

BENCHMARK(BM_FilterInsertList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterFormattedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterFormattedLinesLocale)->Unit(benchmark::kMillisecond);
