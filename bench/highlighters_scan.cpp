// Scanning speed of the language scanners over large real inputs, most of
// them from Debian packages (scripts/bench installs them):
//   PHP     every *.php file under /usr/share/php    (php-getid3, php-phpseclib3, php-htmlpurifier)
//   HTML    the largest *.html file under /usr/share/doc
//   XML     /usr/share/mime/packages/*.xml          (shared-mime-info)
//   INI     /usr/lib/php/*/php.ini-*                 (php-cli)
//   Perl    *.pm under /usr/share/perl               (perl)
//   C++     the standard library's headers under /usr/include/c++ (g++)
//   Pascal  *.pp and *.pas under /usr/share/fpcsrc   (fpc-source)
// Debian ships no VBScript, so its input is generated. Each corpus is cut at
// 8 MB; when one is missing, a generated text of the language stands in, and
// the label names the input. Two loops per language:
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
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/HtmlSetUp.h"
#include "highlighters/HighlighterCpp.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterIni.h"
#include "highlighters/HighlighterPHP.h"
#include "highlighters/HighlighterPas.h"
#include "highlighters/HighlighterPerl.h"
#include "highlighters/HighlighterVBScript.h"
#include "highlighters/HighlighterXML.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxCorpus = 8u << 20;
constexpr std::size_t kMinCorpus = 64u << 10;

struct TCorpus {
  std::string Label;
  std::vector<std::string> Lines;
  std::size_t Bytes = 0;
};

std::string ReadAll(const fs::path& p) {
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

// The regular files under root that pass the filter, in name order.
std::vector<fs::path> FindFiles(const char* root,
                                const std::function<bool(const fs::path&)>& take) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  const auto options = fs::directory_options::skip_permission_denied |
                       fs::directory_options::follow_directory_symlink;
  for (auto it = fs::recursive_directory_iterator(root, options, ec);
       it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (it->is_regular_file(ec) && take(it->path())) files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

bool HasExtension(const fs::path& p, std::initializer_list<const char*> exts) {
  for (const char* e : exts)
    if (p.extension() == e) return true;
  return false;
}

// Reads the files up to the size limit; falls back to the generated text when
// they hold less than minBytes.
TCorpus Load(const std::string& what, const std::vector<fs::path>& files,
             const std::function<std::string()>& generate, std::size_t minBytes = kMinCorpus) {
  TCorpus c;
  std::size_t used = 0;
  for (const fs::path& f : files) {
    if (c.Bytes >= kMaxCorpus) break;
    AddLines(c, ReadAll(f));
    ++used;
  }
  if (c.Bytes >= minBytes) {
    c.Label = what + ": " + std::to_string(used) + " files";
    return c;
  }
  c = TCorpus{};
  c.Label = "generated " + what;
  AddLines(c, generate());
  return c;
}

std::string Repeat(const std::function<std::string(int)>& block) {
  std::string text;
  for (int i = 0; text.size() < (4u << 20); ++i) text += block(i);
  return text;
}

const TCorpus& PhpCorpus() {
  static const TCorpus c = Load(
      "/usr/share/php",
      FindFiles("/usr/share/php", [](const fs::path& p) { return HasExtension(p, {".php"}); }),
      [] {
        // Functions with comments, strings and arithmetic.
        return Repeat([](int i) {
          const std::string n = std::to_string(i);
          return "/**\n * Function number " + n + ".\n */\n"
                 "function f" + n + "($a, $b = array('x' => 1))\n{\n"
                 "    // add the values and return the result\n"
                 "    $sum = $a + $b['x'] * 0x1F - 1.5;\n"
                 "    echo \"The sum of $a and {$b['x']} is $sum\\n\";\n"
                 "    return isset($this->values[$a]) ? $this->values[$a] : 'none';\n}\n\n";
        });
      },
      1u << 20);
  return c;
}

const TCorpus& HtmlCorpus() {
  static const TCorpus c = [] {
    fs::path largest;
    std::uintmax_t size = 0;
    std::error_code ec;
    for (const fs::path& f :
         FindFiles("/usr/share/doc", [](const fs::path& p) { return HasExtension(p, {".html"}); })) {
      const auto s = fs::file_size(f, ec);
      if (!ec && s > size) {
        size = s;
        largest = f;
      }
    }
    std::vector<fs::path> files;
    if (!largest.empty()) files.push_back(largest);
    return Load(
        largest.empty() ? "HTML" : largest.string(), files,
        [] {
          return "<!DOCTYPE html>\n<html>\n<head><title>Generated</title></head>\n<body>\n" +
                 Repeat([](int i) {
                   const std::string n = std::to_string(i);
                   return "<!-- section " + n + " -->\n"
                          "<div class=\"section\" id=\"s" + n + "\">\n"
                          "  <h2>Section &sect; " + n + "</h2>\n"
                          "  <p>Plain text with an <a href=\"page.html#s" + n +
                          "\">anchor</a>, &lt;markup&gt; &amp; a value: &#169; 2001.</p>\n"
                          "  <table border=1><tr><td align='left'>cell</td><td>next</td></tr>"
                          "</table>\n</div>\n";
                 }) +
                 "</body>\n</html>\n";
        },
        1u << 20);
  }();
  return c;
}

const TCorpus& VBScriptCorpus() {
  static const TCorpus c = Load("VBScript", {}, [] {
    return Repeat([](int i) {
      const std::string n = std::to_string(i);
      return "' Procedure " + n + ": adds the values of a list\n"
             "Function Sum" + n + "(ByVal items, ByRef count)\n"
             "  Dim total, i\n"
             "  total = 0 : count = 0\n"
             "  For i = LBound(items) To UBound(items)\n"
             "    If items(i) <> Empty And items(i) >= 0 Then total = total + items(i) * 1.5E2\n"
             "    count = count + 1\n"
             "  Next\n"
             "  Document.Write \"Sum \" & total & \" of \"\"\" & count & \"\"\" items, \" & "
             "#1/1/2024#\n"
             "  Sum" + n + " = total\n"
             "End Function\n\n";
    });
  });
  return c;
}

const TCorpus& XmlCorpus() {
  static const TCorpus c = Load(
      "/usr/share/mime/packages",
      FindFiles("/usr/share/mime/packages",
                [](const fs::path& p) { return HasExtension(p, {".xml"}); }),
      [] {
        return Repeat([](int i) {
          const std::string n = std::to_string(i);
          return "<record id=\"r" + n + "\" xmlns:x='urn:x'>\n"
                 "  <!-- record " + n + " -->\n"
                 "  <name lang=\"en\">Name &amp; title " + n + "</name>\n"
                 "  <x:value type='int'>" + n + "</x:value>\n"
                 "  <data><![CDATA[ raw <text> " + n + " ]]></data>\n"
                 "</record>\n";
        });
      });
  return c;
}

const TCorpus& IniCorpus() {
  static const TCorpus c = Load(
      "/usr/lib/php php.ini",
      FindFiles("/usr/lib/php",
                [](const fs::path& p) { return p.filename().string().rfind("php.ini-", 0) == 0; }),
      [] {
        return Repeat([](int i) {
          const std::string n = std::to_string(i);
          return "; section " + n + "\n[Section" + n + "]\nname=value " + n +
                 "\nsize=1.5E3\npath=\"C:\\Program Files\\App\"\nflag=On\n\n";
        });
      });
  return c;
}

const TCorpus& PerlCorpus() {
  static const TCorpus c = Load(
      "/usr/share/perl",
      FindFiles("/usr/share/perl",
                [](const fs::path& p) { return HasExtension(p, {".pm", ".pl"}); }),
      [] {
        return Repeat([](int i) {
          const std::string n = std::to_string(i);
          return "# sub " + n + "\nsub f" + n + " {\n    my ($self, %args) = @_;\n"
                 "    return $self->{count} **= 2 if $args{x} ne \"y\" and $#ARGV >= 0;\n"
                 "    print STDERR 'value: ', 1e-5 + 0x1F, \"\\n\";\n}\n\n";
        });
      });
  return c;
}

const TCorpus& CppCorpus() {
  static const TCorpus c = Load(
      "/usr/include/c++", FindFiles("/usr/include/c++", [](const fs::path&) { return true; }), [] {
        return Repeat([](int i) {
          const std::string n = std::to_string(i);
          return "/* function " + n + " */\n#define F" + n + "(a) \\\n  ((a) + 1)\n"
                 "template <typename T> inline T f" + n + "(const T& x) {\n"
                 "  // scaled value\n  return x * 0x1F + 1.5e-3f - 'c' + sizeof(\"text\");\n}\n\n";
        });
      });
  return c;
}

const TCorpus& PasCorpus() {
  static const TCorpus c = Load(
      "/usr/share/fpcsrc",
      FindFiles("/usr/share/fpcsrc",
                [](const fs::path& p) { return HasExtension(p, {".pp", ".pas"}); }),
      [] {
        return Repeat([](int i) {
          const std::string n = std::to_string(i);
          return "{ function " + n + " }\nfunction F" + n + "(const S: string): Integer;\n"
                 "var\n  I: Integer;\nbegin\n  Result := 0; (* count *)\n"
                 "  for I := 1 to Length(S) do\n    if S[I] = #32 then Inc(Result, $1F);\n"
                 "  {$IFDEF DEBUG} Writeln('done'); {$ENDIF}\nend;\n\n";
        });
      });
  return c;
}

template <bool Paint, class THighlighter>
void ScanWith(THighlighter& hl, benchmark::State& state, const TCorpus& corpus) {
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

template <class THighlighter, bool Paint>
void Scan(benchmark::State& state, const TCorpus& corpus) {
  THighlighter hl(nullptr);
  ScanWith<Paint>(hl, state, corpus);
}

// Ranges over 1/16, 1/4 and all of the corpus, Paint over all of it.
#define SCAN_BENCHMARKS(Name, THighlighter, Corpus)                                         \
  void Name##Ranges(benchmark::State& s) { Scan<THighlighter, false>(s, Corpus()); }        \
  void Name##Paint(benchmark::State& s) { Scan<THighlighter, true>(s, Corpus()); }          \
  BENCHMARK(Name##Ranges)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);          \
  BENCHMARK(Name##Paint)->Arg(16)->Unit(benchmark::kMillisecond)

SCAN_BENCHMARKS(Php, TPHPHighlighter, PhpCorpus);
SCAN_BENCHMARKS(Html, THTMLHighlighter, HtmlCorpus);
SCAN_BENCHMARKS(VBScript, TVBScriptHighlighter, VBScriptCorpus);
SCAN_BENCHMARKS(Xml, TXMLHighlighter, XmlCorpus);
SCAN_BENCHMARKS(Ini, TIniHighlighter, IniCorpus);
SCAN_BENCHMARKS(Perl, TPerlHighlighter, PerlCorpus);
SCAN_BENCHMARKS(Cpp, TCppHighlighter, CppCorpus);
SCAN_BENCHMARKS(Pas, TPasHighlighter, PasCorpus);

// The HTML corpus as the program colours an HTML document: through the
// multi-language highlighter, which looks for style, script and PHP blocks
// on every line.
template <bool Paint>
void HtmlDocument(benchmark::State& state) {
  htmlbench::THtmlSetUp setUp;
  ScanWith<Paint>(setUp.multi, state, HtmlCorpus());
}
void HtmlDocumentRanges(benchmark::State& s) { HtmlDocument<false>(s); }
void HtmlDocumentPaint(benchmark::State& s) { HtmlDocument<true>(s); }
BENCHMARK(HtmlDocumentRanges)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(HtmlDocumentPaint)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
