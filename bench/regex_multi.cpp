// The regular-expression engine on the marker expressions of the HTML set-up,
// and the multi-language highlighter scanning a large HTML document with
// style, script and PHP blocks, beside the plain HTML scanner on the same
// bytes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/HtmlSetUp.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterMulti.h"
#include "highlighters/RegexEngine.h"

namespace {

using htmlbench::kScriptStart;
using htmlbench::THtmlSetUp;

// About 4 MB of HTML: text, tags, style, script and PHP blocks, some on one
// line, some over several.
const std::vector<std::string>& Document() {
  static const std::vector<std::string> lines = [] {
    const std::vector<std::string> page = {
        "<html><head><title>Shop <?php echo $title; ?></title>",
        "<style type=\"text/css\">",
        "body { color: #333333; margin: 0 auto; font-family: Arial, sans-serif }",
        "td.price { text-align: right; padding: 2px 4px }",
        "</style>",
        "<script language=\"javascript\">",
        "function total(a, b) { return a * b + 0.5; } // rounding",
        "var items = [1, 2, 3]; if (items.length > 2) { alert('many'); }",
        "</script>",
        "</head><body>",
        "<table class=\"list\" width=\"100%\" cellpadding=\"2\">",
        "<?php foreach ($rows as $row) { ?>",
        "  <tr><td class=\"name\"><?php echo htmlspecialchars($row['name']); ?></td>",
        "  <td class=\"price\"><?= number_format($row['price'], 2) ?></td></tr>",
        "<?php } ?>",
        "</table>",
        "<p>Plain text with &amp; entities and <b>bold</b> words, nothing embedded here.</p>",
        "<!-- a comment that says <?php nothing ?> -->",
        "<?php",
        "  /* totals */ $sum = 0; foreach ($rows as $r) { $sum += $r['price']; }",
        "  echo \"<p>Total: $sum</p>\";",
        "?>",
        "</body></html>",
    };
    std::vector<std::string> out;
    std::size_t bytes = 0;
    while (bytes < 4u * 1024 * 1024)
      for (const std::string& l : page) {
        out.push_back(l);
        bytes += l.size() + 2;
      }
    return out;
  }();
  return lines;
}

std::int64_t DocumentBytes() {
  std::int64_t n = 0;
  for (const std::string& l : Document()) n += static_cast<std::int64_t>(l.size());
  return n;
}

void ScanAll(TCodeCustomHighlighter& hl, benchmark::State& state) {
  const std::vector<std::string>& lines = Document();
  std::int64_t tokens = 0;
  for (auto _ : state) {
    hl.ResetRange();
    TCodeEditRange range = hl.GetRange();
    for (std::size_t i = 0; i < lines.size(); ++i) {
      hl.SetRange(range);
      hl.SetLine(lines[i], static_cast<int>(i));
      while (!hl.GetEol()) {
        benchmark::DoNotOptimize(hl.GetTokenAttribute());
        ++tokens;
        hl.Next();
      }
      range = hl.GetRange();
    }
  }
  state.SetBytesProcessed(state.iterations() * DocumentBytes());
  state.counters["tokens/iter"] = static_cast<double>(tokens) / static_cast<double>(state.iterations());
}

void BM_HtmlPlainScan(benchmark::State& state) {
  THTMLHighlighter html(nullptr);
  ScanAll(html, state);
}
BENCHMARK(BM_HtmlPlainScan)->Unit(benchmark::kMillisecond);

void BM_HtmlMultiScan(benchmark::State& state) {
  THtmlSetUp setUp;
  ScanAll(setUp.multi, state);
}
BENCHMARK(BM_HtmlMultiScan)->Unit(benchmark::kMillisecond);

// A minified page: one line of about a megabyte with thousands of PHP blocks.
void BM_MinifiedLine(benchmark::State& state) {
  THtmlSetUp setUp;
  TMultiHighlighter& multi = setUp.multi;
  std::string line;
  while (line.size() < 1024 * 1024)
    line += "<td class=\"n\"><?php echo $row['name']; ?></td><td><?= $row['price'] ?></td>";
  for (auto _ : state) {
    multi.ResetRange();
    multi.SetLine(line, 0);
    while (!multi.GetEol()) multi.Next();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}
BENCHMARK(BM_MinifiedLine)->Unit(benchmark::kMillisecond);

// The same with no schemes: the cost of passing every token through.
void BM_HtmlMultiNoSchemes(benchmark::State& state) {
  THTMLHighlighter html(nullptr);
  TMultiHighlighter multi(nullptr);
  multi.SetDefaultHighlighter(&html);
  ScanAll(multi, state);
}
BENCHMARK(BM_HtmlMultiNoSchemes)->Unit(benchmark::kMillisecond);

// One expression over every line of the document.
void SearchAll(const char* expression, bool caseless, benchmark::State& state) {
  TRegexEngine re;
  re.SetModifierI(caseless);
  re.SetExpression(expression);
  const std::vector<std::string>& lines = Document();
  std::int64_t found = 0;
  for (auto _ : state)
    for (const std::string& l : lines) found += re.Exec(l) ? 1 : 0;
  state.SetBytesProcessed(state.iterations() * DocumentBytes());
  state.counters["matches/iter"] = static_cast<double>(found) / static_cast<double>(state.iterations());
}

void BM_RegexPhpStart(benchmark::State& state) { SearchAll("<\\?(php)?", true, state); }
BENCHMARK(BM_RegexPhpStart)->Unit(benchmark::kMillisecond);

void BM_RegexStyleStart(benchmark::State& state) { SearchAll("<style[^>]*>", true, state); }
BENCHMARK(BM_RegexStyleStart)->Unit(benchmark::kMillisecond);

void BM_RegexScriptStart(benchmark::State& state) { SearchAll(kScriptStart, true, state); }
BENCHMARK(BM_RegexScriptStart)->Unit(benchmark::kMillisecond);

// A literal found only through the must-string shortcut, and a search that
// backtracks through groups on every line.
void BM_RegexMustString(benchmark::State& state) { SearchAll(".*number_format", false, state); }
BENCHMARK(BM_RegexMustString)->Unit(benchmark::kMillisecond);

void BM_RegexGroups(benchmark::State& state) {
  SearchAll("(\\w+)=(\"[^\"]*\"|'[^']*')", false, state);
}
BENCHMARK(BM_RegexGroups)->Unit(benchmark::kMillisecond);

// Lines full of start markers that never close ("<style" or "<script" with
// no ">"), of the given length in kilobytes, through the multi-language
// highlighter's set-up: the marker search must stay linear in the line.
void OpenersLine(const char* opener, benchmark::State& state) {
  THtmlSetUp setUp;
  TMultiHighlighter& multi = setUp.multi;
  std::string line;
  while (line.size() < static_cast<std::size_t>(state.range(0)) * 1024) line += opener;
  for (auto _ : state) {
    multi.ResetRange();
    multi.SetLine(line, 0);
    while (!multi.GetEol()) multi.Next();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(line.size()));
}

void BM_StyleOpenersLine(benchmark::State& state) { OpenersLine("<style ", state); }
BENCHMARK(BM_StyleOpenersLine)->Arg(16)->Arg(64)->Arg(600)->Unit(benchmark::kMillisecond);

void BM_ScriptOpenersLine(benchmark::State& state) { OpenersLine("<script language=x ", state); }
BENCHMARK(BM_ScriptOpenersLine)->Arg(16)->Arg(64)->Arg(600)->Unit(benchmark::kMillisecond);

// Nested quantifiers over a subject of the given length that cannot match
// (a "y" first, so the search cannot skip it): without a bound the
// backtracking doubles with every character or two.
void NestedQuantifiers(const char* expression, benchmark::State& state) {
  TRegexEngine re;
  re.SetExpression(expression);
  const std::string subject = "y" + std::string(static_cast<std::size_t>(state.range(0)), 'x');
  for (auto _ : state) benchmark::DoNotOptimize(re.Exec(subject));
  state.counters["error"] = re.LastError();
}

void BM_RegexNestedPlus(benchmark::State& state) { NestedQuantifiers("(x+x+)+y", state); }
BENCHMARK(BM_RegexNestedPlus)->Arg(16)->Arg(20)->Arg(24)->Arg(30)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RegexNestedAlternatives(benchmark::State& state) { NestedQuantifiers("(x|xx)+y", state); }
BENCHMARK(BM_RegexNestedAlternatives)->Arg(16)->Arg(24)->Arg(30)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
