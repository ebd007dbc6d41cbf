// Scanning speed of the language scanners over large real inputs.
//
// PHP: every *.php file under /usr/share/php (scripts/bench installs packages
// of PHP sources there); HTML: the largest *.html file under /usr/share/doc.
// When neither is there, a generated text of the same kind stands in; the
// label names the input. Two loops per language:
//   Ranges - what the editor does after an edit: every token of every line,
//            and the range at each line end;
//   Paint  - what drawing a line does on top: the text, kind and attribute
//            of every token.
// The argument is the share of the corpus scanned (1/16, 1/4, all), to show
// that the cost per line does not grow with the size of the file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterPHP.h"

namespace {

struct TCorpus {
  std::string Label;
  std::vector<std::string> Lines;
  std::size_t Bytes = 0;
};

std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void AddLines(TCorpus& c, const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    c.Bytes += line.size() + 1;
    c.Lines.push_back(std::move(line));
    start = end + 1;
  }
}

std::vector<std::filesystem::path> FindFiles(const char* root, const char* ext) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  if (!std::filesystem::is_directory(root, ec)) return files;
  for (auto it = std::filesystem::recursive_directory_iterator(
           root, std::filesystem::directory_options::skip_permission_denied, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && it->path().extension() == ext) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

const TCorpus& PhpCorpus() {
  static const TCorpus corpus = [] {
    TCorpus c;
    const auto files = FindFiles("/usr/share/php", ".php");
    for (const auto& f : files) AddLines(c, ReadAll(f));
    if (c.Bytes >= (1u << 20)) {
      c.Label = "/usr/share/php: " + std::to_string(files.size()) + " files";
      return c;
    }
    // A generated stand-in: functions with comments, strings and arithmetic.
    c = TCorpus{};
    c.Label = "generated PHP";
    std::string text;
    for (int i = 0; text.size() < (4u << 20); ++i) {
      text += "/**\n * Function number " + std::to_string(i) + ".\n */\n";
      text += "function f" + std::to_string(i) + "($a, $b = array('x' => 1))\n{\n";
      text += "    // add the values and return the result\n";
      text += "    $sum = $a + $b['x'] * 0x1F - 1.5;\n";
      text += "    echo \"The sum of $a and {$b['x']} is $sum\\n\";\n";
      text += "    return isset($this->values[$a]) ? $this->values[$a] : 'none';\n}\n\n";
    }
    AddLines(c, text);
    return c;
  }();
  return corpus;
}

const TCorpus& HtmlCorpus() {
  static const TCorpus corpus = [] {
    TCorpus c;
    std::filesystem::path largest;
    std::uintmax_t size = 0;
    std::error_code ec;
    for (const auto& f : FindFiles("/usr/share/doc", ".html")) {
      const auto s = std::filesystem::file_size(f, ec);
      if (!ec && s > size) {
        size = s;
        largest = f;
      }
    }
    if (size >= (1u << 20)) {
      AddLines(c, ReadAll(largest));
      c.Label = largest.string();
      return c;
    }
    c.Label = "generated HTML";
    std::string text = "<!DOCTYPE html>\n<html>\n<head><title>Generated</title></head>\n<body>\n";
    for (int i = 0; text.size() < (4u << 20); ++i) {
      text += "<!-- section " + std::to_string(i) + " -->\n";
      text += "<div class=\"section\" id=\"s" + std::to_string(i) + "\">\n";
      text += "  <h2>Section &sect; " + std::to_string(i) + "</h2>\n";
      text += "  <p>Plain text with an <a href=\"page.html#s" + std::to_string(i) +
              "\">anchor</a>, &lt;markup&gt; &amp; a value: &#169; 2001.</p>\n";
      text += "  <table border=1><tr><td align='left'>cell</td><td>next</td></tr></table>\n</div>\n";
    }
    text += "</body>\n</html>\n";
    AddLines(c, text);
    return c;
  }();
  return corpus;
}

template <class THighlighter, bool Paint>
void Scan(benchmark::State& state, const TCorpus& corpus) {
  THighlighter hl(nullptr);
  const std::size_t lines = corpus.Lines.size() * static_cast<std::size_t>(state.range(0)) / 16;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < lines; ++i) bytes += corpus.Lines[i].size() + 1;
  std::size_t sink = 0;
  for (auto _ : state) {
    hl.ResetRange();
    for (std::size_t i = 0; i < lines; ++i) {
      hl.SetLine(corpus.Lines[i], static_cast<int>(i));
      while (!hl.GetEol()) {
        if constexpr (Paint) {
          const AnsiString token = hl.GetToken();
          sink += token.size() + static_cast<std::size_t>(hl.GetTokenPos()) +
                  static_cast<std::size_t>(hl.GetTokenKind()) +
                  (hl.GetTokenAttribute() != nullptr);
        }
        hl.Next();
      }
      sink += static_cast<std::size_t>(hl.GetRange());
      hl.SetRange(hl.GetRange());
    }
    benchmark::DoNotOptimize(sink);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["ns/line"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate |
                                      benchmark::Counter::kInvert);
  state.SetLabel(corpus.Label);
}

void PhpRanges(benchmark::State& s) { Scan<TPHPHighlighter, false>(s, PhpCorpus()); }
void PhpPaint(benchmark::State& s) { Scan<TPHPHighlighter, true>(s, PhpCorpus()); }
void HtmlRanges(benchmark::State& s) { Scan<THTMLHighlighter, false>(s, HtmlCorpus()); }
void HtmlPaint(benchmark::State& s) { Scan<THTMLHighlighter, true>(s, HtmlCorpus()); }

}  // namespace

BENCHMARK(PhpRanges)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(PhpPaint)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlRanges)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlPaint)->Arg(16)->Unit(benchmark::kMillisecond);
