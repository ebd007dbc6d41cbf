// The multi-language highlighter set up for HTML documents as the
// application sets it up: HTML outside, style blocks in CSS, script blocks
// that name the JavaScript language in JavaScript, and PHP blocks in PHP.
// Golden token streams, rescanning any line from its stored range, and
// random documents scanned for a bounded time.
//
// To write the expected stream after a deliberate change, run the tests with
// VELLUMAR_UPDATE_GOLDEN=1 and review the difference of the .tokens file.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterMulti.h"
#include "highlighters/HighlighterPHP.h"
#include "tests/highlighters/ScanHelpers.h"

using namespace scan_test;

namespace {

// The HTML configuration: its scanners and the multi-language highlighter.
struct THtmlEx {
  THtmlEx() {
    multi.SetDefaultHighlighter(&html);
    Add("Css", "<style[^>]*>", "</style>", &css);
    Add("Js", "<script.+language=(\"|')?javascript(\"|')?[^>]*>", "</script>", &js);
    Add("Php", "<\\?(php)?", "\\?>", &php);
  }
  void Add(const char* name, const char* start, const char* end, TCodeCustomHighlighter* hl) {
    TScheme* s = multi.Schemes()->Add();
    s->SetSchemeName(name);
    s->SetCaseSensitive(false);
    s->SetStartExpr(start);
    s->SetEndExpr(end);
    s->SetHighlighter(hl);
    s->MarkerAttri()->SetBackground(clNone);
    s->MarkerAttri()->SetStyle(TFontStyles{});
  }
  // "Owner.Attribute" of the current token.
  std::string Owner(const TCodeHighlighterAttributes* a) const {
    const std::pair<const char*, const TCodeCustomHighlighter*> owners[] = {
        {"Html", &html}, {"Css", &css}, {"Js", &js}, {"Php", &php}};
    for (int i = 0; i < multi.Schemes()->Count(); ++i)
      if (multi.Schemes()->Items(i)->MarkerAttri() == a)
        return "Marker." + multi.Schemes()->Items(i)->SchemeName();
    for (const auto& [name, hl] : owners)
      for (int i = 0; i < hl->GetAttributeCount(); ++i)
        if (hl->GetAttribute(i) == a) return std::string(name) + "." + a->Name();
    return a ? "?" : "-";
  }

  THTMLHighlighter html{nullptr};
  TCssHighlighter css{nullptr};
  TJScriptHighlighter js{nullptr};
  TPHPHighlighter php{nullptr};
  TMultiHighlighter multi{nullptr};
};

std::string Stream(THtmlEx& h, const std::vector<std::string>& lines) {
  std::string out;
  int range = -1;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (range < 0)
      h.multi.ResetRange();
    else
      h.multi.SetRange(range);
    h.multi.SetLine(lines[i], static_cast<int>(i));
    out += std::to_string(i + 1) + ": " + Quote(lines[i]) + "\n";
    while (!h.multi.GetEol()) {
      out += "   " + h.Owner(h.multi.GetTokenAttribute()) + " " + Quote(h.multi.GetToken()) + "\n";
      h.multi.Next();
    }
    range = h.multi.GetRange();
    out += "   -> " + std::to_string(range) + "\n";
  }
  return out;
}

std::string FixturePath() { return DataDir() + "/../highlighters_multi/page.html"; }

TEST(MultiHtml, GoldenTokenStream) {
  const std::vector<std::string> lines = SplitLines(ReadFile(FixturePath()));
  ASSERT_GT(lines.size(), 30u);
  THtmlEx h;
  const std::string actual = Stream(h, lines);
  const std::string goldenPath = FixturePath() + ".tokens";
  if (std::getenv("VELLUMAR_UPDATE_GOLDEN")) {
    std::ofstream(goldenPath, std::ios::binary) << actual;
    GTEST_SKIP() << "wrote " << goldenPath;
  }
  const std::string expected = ReadFile(goldenPath);
  if (expected != actual) {
    const auto e = SplitLines(expected);
    const auto a = SplitLines(actual);
    for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
      const std::string el = i < e.size() ? e[i] : "<end>";
      const std::string al = i < a.size() ? a[i] : "<end>";
      if (el != al) {
        ADD_FAILURE() << "line " << i + 1 << " of the stream:\n  expected: " << el
                      << "\n  actual:   " << al;
        break;
      }
    }
  }
}

// Tokens of one line as "Owner.Attribute[text]" joined by blanks.
std::string Tokens(THtmlEx& h, const std::string& line, int range = -1) {
  if (range < 0)
    h.multi.ResetRange();
  else
    h.multi.SetRange(range);
  h.multi.SetLine(line, 0);
  std::string out;
  while (!h.multi.GetEol()) {
    out += h.Owner(h.multi.GetTokenAttribute()) + "[" + h.multi.GetToken() + "] ";
    h.multi.Next();
  }
  return out;
}

TEST(MultiHtml, BlocksGoToTheirScanners) {
  THtmlEx h;
  EXPECT_EQ(Tokens(h, "<?php echo 1; ?>x"),
            "Marker.Php[<?php] Php.Space[ ] Php.Reserved Word[echo] Php.Space[ ] Php.Number[1] "
            "Php.Symbol[;] Php.Space[ ] Marker.Php[?>] Html.Text[x] ");
  // With or without quotes around the language; without a language it stays HTML.
  EXPECT_NE(Tokens(h, "<script language=\"javascript\">var a;</script>").find("Js.Reserved Word[var]"),
            std::string::npos);
  EXPECT_NE(Tokens(h, "<SCRIPT LANGUAGE=JavaScript>var a;</SCRIPT>").find("Js.Reserved Word[var]"),
            std::string::npos);
  EXPECT_EQ(Tokens(h, "<script>var a;</script>").find("Js."), std::string::npos);
  EXPECT_NE(Tokens(h, "<style>p { color: red }</style>").find("Css.Property[color]"),
            std::string::npos);
}

TEST(MultiHtml, RescanFromAnyLineGivesTheSameTokens) {
  const std::vector<std::string> lines = SplitLines(ReadFile(FixturePath()));
  THtmlEx top;
  std::vector<TLineScan> scans = ScanText(top.multi, lines);
  std::mt19937 rng(3);
  std::vector<std::size_t> order(lines.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int pass = 0; pass < 2; ++pass) {
    std::shuffle(order.begin(), order.end(), rng);
    for (std::size_t i : order) {
      const int range = i == 0 ? -1 : scans[i - 1].Range;
      EXPECT_EQ(ScanLine(top.multi, lines[i], range, static_cast<int>(i)), scans[i])
          << "line " << i + 1 << " rescanned by the same highlighter";
      THtmlEx fresh;
      EXPECT_EQ(ScanLine(fresh.multi, lines[i], range, static_cast<int>(i)), scans[i])
          << "line " << i + 1 << " rescanned by a new highlighter";
    }
  }
}

// Random documents made of the pieces that open and close blocks, scanned for
// a bounded time: no hang, no crash, tokens that tile each line, and every
// line rescanned from its stored range by a new highlighter agrees.
TEST(MultiHtml, RandomDocumentsForABoundedTime) {
  const std::vector<std::string> pieces = {
      "<?php", "<?", "?>", "<style>", "</style>", "<STYLE type=x>", "<script language=javascript>",
      "<script language='JavaScript'>", "</script>", "<!--", "-->", "/*", "*/", "\"", "'", "<",
      ">", "=", " ", "a", "{", "}", ":", ";", "$x", "//", "#", "&amp;", "\t", "\xE0\xFF", "x*",
      std::string(1, '\0')};
  std::mt19937 rng(11);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int documents = 0;
  while (std::chrono::steady_clock::now() < deadline && documents < 400) {
    ++documents;
    std::vector<std::string> lines(std::uniform_int_distribution<int>(1, 8)(rng));
    for (std::string& line : lines) {
      const int n = std::uniform_int_distribution<int>(0, 14)(rng);
      for (int i = 0; i < n; ++i)
        line += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
    }
    THtmlEx h;
    const std::vector<TLineScan> scans = ScanText(h.multi, lines);
    for (std::size_t i = 1; i < lines.size(); ++i) {
      THtmlEx fresh;
      ASSERT_EQ(ScanLine(fresh.multi, lines[i], scans[i - 1].Range, static_cast<int>(i)), scans[i])
          << "line " << i + 1 << ": " << Quote(lines[i]);
    }
  }
  EXPECT_GT(documents, 10);
}

// A minified line with many blocks and a very long one without markers.
TEST(MultiHtml, LongLines) {
  std::string line;
  for (int i = 0; i < 2000; ++i) line += "<b>t</b><?php echo $i; ?><style>p{color:red}</style>";
  THtmlEx h;
  const TLineScan scan = ScanLine(h.multi, line, -1);
  EXPECT_GT(scan.Tokens.size(), 20000u);
  EXPECT_EQ(scan.Range & 7, 0);  // outside every block
  const std::string plain(200000, 'a');
  EXPECT_EQ(ScanLine(h.multi, plain, -1).Tokens.size(), 1u);
}

}  // namespace
