// The plain-text search engine over 200 000 typical source lines, beside a
// plain case-sensitive find of the same pattern in the same lines; and a
// full word-wrap rebuild of the same lines.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "editor/CodeEditSearch.h"
#include "editor/CodeEditTextUtils.h"
#include "editor/CodeEditWordWrap.h"

namespace {

// Times text searching and word wrapping over one shared set of lines, made once by Lines() on
// first use and read by reference everywhere. Engine sets the options and pattern before its timed
// loop, then sums FindAll over each line, so its three callers differ in the option set alone. For
// wrapping, the plugin gets its text and measures through Owner, so the work done in ExpandedLine
// while WrapLines runs is part of the measured time.
const std::vector<std::string>& Lines() {
  static const std::vector<std::string> lines = [] {
    const char* sample[] = {
        "<?php",
        "function page_rows($db, $page, $perPage = 20)",
        "{",
        "\t$offset = ($page - 1) * $perPage;",
        "\t$sql = \"SELECT id, name, price FROM goods ORDER BY name LIMIT $offset, $perPage\";",
        "\t$result = mysql_query($sql, $db) or die(mysql_error());",
        "\twhile ($row = mysql_fetch_assoc($result)) {",
        "\t\t$rows[] = array_map('htmlspecialchars', $row);",
        "\t}",
        "",
        "    <tr><td><?= $row['name'] ?></td><td align=\"right\"><?= number_format($row['price'], 2) ?></td></tr>",
        "  function toggle(id) { var e = document.getElementById(id); e.style.display = e.style.display == 'none' ? '' : 'none'; }",
    };
    // The fixed seed gives the same sequence of lines in every run, so timings stay comparable.
    std::mt19937 rng(5);
    std::vector<std::string> out;
    for (int i = 0; i < 200000; ++i) out.push_back(sample[rng() % std::size(sample)]);
    return out;
  }();
  return lines;
}

void Engine(benchmark::State& state, TCodeSearchOptions options) {
  TCodeEditSearch s(nullptr);
  s.SetOptions(options);
  // The sample lines hold "row" in lower case alone: `$row['name']` matches when case is ignored,
  // but a case-sensitive search adds up to 0 and times pure scanning.
  s.SetPattern("Row");
  for (auto _ : state) {
    long found = 0;
    for (const std::string& line : Lines()) found += s.FindAll(line);
    benchmark::DoNotOptimize(found);
  }
}

void BM_SearchIgnoreCase(benchmark::State& state) { Engine(state, {}); }
void BM_SearchMatchCase(benchmark::State& state) {
  Engine(state, {TCodeSearchOption::soMatchCase});
}
void BM_SearchWholeWord(benchmark::State& state) {
  Engine(state, {TCodeSearchOption::soWholeWord});
}

// Baseline: the standard library's find, case-sensitive, same lines.
void BM_PlainFind(benchmark::State& state) {
  for (auto _ : state) {
    long found = 0;
    // The search resumes at p + 3, the length of "Row", so matches never overlap.
    for (const std::string& line : Lines())
      for (size_t p = line.find("Row"); p != std::string::npos; p = line.find("Row", p + 3)) ++found;
    benchmark::DoNotOptimize(found);
  }
}

class Owner : public ICodeWordWrapOwner {
public:
  int CharsInWindow() const override { return 80; }
  int LinesCount() const override { return static_cast<int>(Lines().size()); }
  AnsiString ExpandedLine(int Index) const override {
    bool hasTabs = false;
    // The 4 must stay equal to what TabWidth() returns, or the text would be expanded to other
    // columns than the plugin is told. Index has to lie below LinesCount(), as operator[] does not
    // check it.
    return ExpandTabsPow2(Lines()[static_cast<size_t>(Index)], 4, hasTabs);
  }
  TCodeCharSet IdentChars() const override {
    return TCodeCharSet("_0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
  }
  int TabWidth() const override { return 4; }
};

void BM_WordWrapRebuild(benchmark::State& state) {
  Owner owner;
  // The plugin is given the owner's address, so the owner is declared first and destroyed last.
  TCodeWordWrapPlugin p(&owner);
  for (auto _ : state) {
    p.WrapLines();
    benchmark::DoNotOptimize(p.RowCount());
  }
}

}  // namespace

BENCHMARK(BM_SearchIgnoreCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMatchCase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchWholeWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFind)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WordWrapRebuild)->Unit(benchmark::kMillisecond);
