// The VBScript, XML, INI, Perl, C++ and Pascal scanners together: golden
// token streams of the fixtures, which between them reach every token kind
// and every range; the rescan property the editor relies on after edits
// (scanning a line from the range stored for the line before it gives the
// same tokens as scanning from the top); bounded random input that must
// never hang, crash or break the token stream; and the keyword tables.
//
// To write the expected streams after a deliberate change, run the tests with
// VELLUMAR_UPDATE_GOLDEN=1 and review the difference of the .tokens files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "highlighters/HighlighterCpp.h"
#include "highlighters/HighlighterIni.h"
#include "highlighters/HighlighterPas.h"
#include "highlighters/HighlighterPerl.h"
#include "highlighters/HighlighterVBScript.h"
#include "highlighters/HighlighterXML.h"
#include "tests/highlighters/Languages2.h"

using namespace scan_test;

namespace {

struct TFixture {
  const TLanguage2* Lang;
  std::string Path;
  std::vector<std::string> Lines;
};

// The fixture files of every language, then each language's sample source.
std::vector<TFixture> Fixtures(bool withSamples) {
  std::vector<TFixture> out;
  for (const TLanguage2& lang : Languages2()) {
    const std::filesystem::path dir = DataDir() + "/" + lang.Lang.Name;
    std::vector<std::string> paths;
    if (std::filesystem::is_directory(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == lang.Lang.Extension) paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& p : paths) out.push_back({&lang, p, SplitLines(ReadFile(p))});
    if (withSamples) {
      auto hl = lang.Lang.Create();
      out.push_back({&lang, lang.Lang.Name + " sample source", SplitLines(hl->GetSampleSource())});
    }
  }
  return out;
}

std::string FirstDifference(const std::string& expected, const std::string& actual) {
  const auto e = SplitLines(expected);
  const auto a = SplitLines(actual);
  for (std::size_t i = 0; i < std::max(e.size(), a.size()); ++i) {
    const std::string el = i < e.size() ? e[i] : "<end>";
    const std::string al = i < a.size() ? a[i] : "<end>";
    if (el != al)
      return "line " + std::to_string(i + 1) + " of the stream:\n  expected: " + el +
             "\n  actual:   " + al;
  }
  return "";
}

// Scans a line without keeping its tokens: the tokens must follow each other
// inside the line and the scan must end within a bounded number of tokens.
// Records the kinds and the ranges after each token; answers the range at
// the end of the line.
int CheckLine(TCodeCustomHighlighter& hl, const std::string& line, int range,
              std::set<int>* kinds = nullptr, std::set<int>* ranges = nullptr) {
  if (range < 0) hl.ResetRange();
  else hl.SetRange(range);
  hl.SetLine(line, 0);
  const long end = static_cast<long>(std::strlen(line.c_str()));
  const long limit = 4 * end + 8;
  long expected = 0;
  long tokens = 0;
  while (!hl.GetEol()) {
    const long pos = hl.GetTokenPos();
    const long len = static_cast<long>(hl.GetToken().size());
    if (pos != expected || pos + len > end) {
      ADD_FAILURE() << "token at " << pos << " of length " << len << ", expected at " << expected
                    << " in a line of " << end;
      break;
    }
    expected = pos + len;
    if (kinds) kinds->insert(hl.GetTokenKind());
    if (ranges) ranges->insert(hl.GetRange());
    if (++tokens > limit) {
      ADD_FAILURE() << "no end of line after " << limit << " tokens";
      break;
    }
    hl.Next();
  }
  if (hl.GetEol() && hl.GetTokenPos() != end)
    ADD_FAILURE() << "end of line at " << hl.GetTokenPos() << " of " << end;
  return hl.GetRange();
}

std::string RandomLine(std::mt19937& rng, const TLanguage2& lang, int maxLength) {
  std::uniform_int_distribution<int> length(0, maxLength);
  std::uniform_int_distribution<int> pick(0, 19);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> fromAlphabet(0, lang.Alphabet.size() - 1);
  std::uniform_int_distribution<std::size_t> fromOpeners(0, lang.Openers.size() - 1);
  std::string s;
  const int n = length(rng);
  while (static_cast<int>(s.size()) < n) {
    const int p = pick(rng);
    if (p < 12) s += lang.Alphabet[fromAlphabet(rng)];
    else if (p < 14) s += lang.Openers[fromOpeners(rng)];
    else if (p < 16) s += static_cast<char>(byte(rng));
    else if (p < 17) s += static_cast<char>(128 + byte(rng) % 128);
    else if (p < 18) s += "\r\n"[byte(rng) % 2];
    else s += " ";
  }
  return s;
}

}  // namespace

TEST(Highlighters2Golden, TokenStreamsMatchTheExpectedFiles) {
  const bool update = std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr;
  for (const TLanguage2& lang : Languages2()) {
    int count = 0;
    for (const TFixture& f : Fixtures(false))
      if (f.Lang == &lang) ++count;
    EXPECT_GT(count, 0) << "no fixture for " << lang.Lang.Name << " in " << DataDir();
  }
  for (const TFixture& f : Fixtures(false)) {
    SCOPED_TRACE(f.Path);
    auto hl = f.Lang->Lang.Create();
    const std::string actual = FormatGolden(f.Lang->Lang, f.Lines, ScanText(*hl, f.Lines));
    const std::string expectedPath = f.Path + ".tokens";
    if (update) {
      std::ofstream(expectedPath, std::ios::binary) << actual;
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(expectedPath)) << "missing " << expectedPath;
    const std::string expected = ReadFile(expectedPath);
    EXPECT_TRUE(expected == actual) << FirstDifference(expected, actual);
  }
}

// The fixtures of a language reach every token kind it can produce and every
// range it can be in.
TEST(Highlighters2Golden, FixturesReachEveryKindAndRange) {
  for (const TLanguage2& lang : Languages2()) {
    SCOPED_TRACE(lang.Lang.Name);
    std::set<int> kinds, ranges;
    for (const TFixture& f : Fixtures(false)) {
      if (f.Lang != &lang) continue;
      auto hl = lang.Lang.Create();
      int range = -1;
      for (const std::string& line : f.Lines) range = CheckLine(*hl, line, range, &kinds, &ranges);
    }
    for (int k = 0; k < static_cast<int>(lang.Lang.KindNames.size()); ++k) {
      if (k == lang.Lang.NullKind) continue;
      EXPECT_EQ(kinds.count(k) != 0, lang.NeverProduced.count(k) == 0)
          << "kind " << lang.Lang.KindNames[static_cast<std::size_t>(k)];
    }
    EXPECT_EQ(ranges, lang.Ranges);
  }
}

// One scanner rescans lines out of order, as the editor does after edits far
// apart, each from the range stored for the line before it; a second, fresh
// scanner does the same. Both must agree with the scan from the top, so no
// state that outlives a line may live outside the range.
TEST(Highlighters2Golden, RescanFromStoredRangeGivesTheSameTokens) {
  std::mt19937 rng(4711);
  for (const TFixture& f : Fixtures(true)) {
    SCOPED_TRACE(f.Path);
    auto hl = f.Lang->Lang.Create();
    const std::vector<TLineScan> top = ScanText(*hl, f.Lines);
    std::vector<std::size_t> order(f.Lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    for (int pass = 0; pass < 3; ++pass) {
      for (std::size_t i : order) {
        const int range = i == 0 ? -1 : top[i - 1].Range;
        EXPECT_EQ(ScanLine(*hl, f.Lines[i], range, static_cast<int>(i)), top[i])
            << "line " << i + 1 << " rescanned by the same scanner";
        auto fresh = f.Lang->Lang.Create();
        EXPECT_EQ(ScanLine(*fresh, f.Lines[i], range, static_cast<int>(i)), top[i])
            << "line " << i + 1 << " rescanned by a new scanner";
      }
      std::shuffle(order.begin(), order.end(), rng);
    }
  }
}

// Random lines of the characters that matter to each language, open
// constructs, control characters, bytes 128-255 and line-end characters,
// from any stored range, including values the scanner never produces.
TEST(Highlighters2Fuzz, RandomLinesNeverBreakTheTokenStream) {
  std::mt19937 rng(20261212);
  std::uniform_int_distribution<int> anyRange(0, 255);
  for (const TLanguage2& lang : Languages2()) {
    SCOPED_TRACE(lang.Lang.Name);
    auto hl = lang.Lang.Create();
    std::vector<int> ranges(lang.Ranges.begin(), lang.Ranges.end());
    std::uniform_int_distribution<std::size_t> knownRange(0, ranges.size() - 1);
    for (int i = 0; i < 4000 && !::testing::Test::HasFailure(); ++i) {
      const std::string line = RandomLine(rng, lang, 60);
      const int range = i % 4 == 0 ? anyRange(rng) : ranges[knownRange(rng)];
      const int after = CheckLine(*hl, line, range);
      EXPECT_GE(after, 0);
      EXPECT_LE(after, 255);
    }
  }
}

// Random texts scanned from the top, then each line again from its stored
// range: the rescan property holds for arbitrary input too.
TEST(Highlighters2Fuzz, RandomTextsRescanFromStoredRanges) {
  std::mt19937 rng(1251);
  for (const TLanguage2& lang : Languages2()) {
    SCOPED_TRACE(lang.Lang.Name);
    for (int text = 0; text < 40 && !::testing::Test::HasFailure(); ++text) {
      std::vector<std::string> lines;
      for (int i = 0; i < 25; ++i) {
        std::string line = RandomLine(rng, lang, 40);
        line.erase(std::remove_if(line.begin(), line.end(),
                                  [](char c) { return c == '\0' || c == '\n' || c == '\r'; }),
                   line.end());
        lines.push_back(line);
      }
      auto hl = lang.Lang.Create();
      const std::vector<TLineScan> top = ScanText(*hl, lines);
      for (std::size_t i = lines.size(); i-- > 0;) {
        auto fresh = lang.Lang.Create();
        EXPECT_EQ(ScanLine(*fresh, lines[i], i == 0 ? -1 : top[i - 1].Range), top[i])
            << "line " << Quote(lines[i]) << " after " << (i ? Quote(lines[i - 1]) : "");
      }
    }
  }
}

// A line of a quarter megabyte that opens a construct and never closes it.
TEST(Highlighters2Fuzz, LongOpenLines) {
  for (const TLanguage2& lang : Languages2()) {
    SCOPED_TRACE(lang.Lang.Name);
    auto hl = lang.Lang.Create();
    for (const std::string& opener : lang.Openers) {
      std::string line = opener + std::string(1 << 18, 'a');
      CheckLine(*hl, line, -1);
      line = opener + std::string(1 << 16, '\\');
      CheckLine(*hl, line, -1);
    }
  }
}

// Every keyword hashes into its language's table, the table is exactly as
// large as the largest keyword hash needs, and looking the keyword up finds
// that keyword's own entry (no other word of its bucket shadows it).
TEST(Highlighters2Keywords, EveryKeywordIsFoundInItsTable) {
  struct TTable {
    const char* Name;
    const keyword_hash::TKeywordTable& Table;
    std::span<const keyword_hash::TKeyword> List;
    std::size_t Count;
  };
  const TTable tables[] = {
      {"vbscript", TVBScriptHighlighter::Keywords(), TVBScriptHighlighter::KeywordList(), 84},
      {"perl", TPerlHighlighter::Keywords(), TPerlHighlighter::KeywordList(), 282},
      {"cpp", TCppHighlighter::Keywords(), TCppHighlighter::KeywordList(), 95},
      {"pas", TPasHighlighter::Keywords(), TPasHighlighter::KeywordList(), 111},
  };
  for (const TTable& t : tables) {
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(t.List.size(), t.Count);
    EXPECT_EQ(t.Table.MaxKeywordHash(), t.Table.Size() - 1);
    for (const keyword_hash::TKeyword& k : t.List) {
      const std::string word(k.Word);
      const auto r = t.Table.Lookup(word.c_str());
      EXPECT_LT(r.Hash, t.Table.Size()) << word;
      EXPECT_EQ(r.Length, static_cast<int>(word.size())) << word;
      EXPECT_EQ(r.Kind, k.Kind) << word;
      int same = 0;
      for (const keyword_hash::TKeyword& other : t.Table.Bucket(r.Hash))
        if (other.Word.size() == word.size() && t.Table.Spec().Compare(other.Word, word.c_str()))
          ++same;
      EXPECT_EQ(same, 1) << word << " is in its bucket more than once";
    }
  }
}

// Each scanner's class is registered once its unit is linked in, under its
// language name.
TEST(Highlighters2Classes, AreRegisteredWithTheirLanguageNames) {
  struct TClass {
    TCodeCustomHighlighterClass Class;
    const char* Language;
  };
  const TClass classes[] = {
      {TVBScriptHighlighter::StaticClass(), "MS VBScript"},
      {TXMLHighlighter::StaticClass(), "XML"},
      {TIniHighlighter::StaticClass(), "INI"},
      {TPerlHighlighter::StaticClass(), "Perl"},
      {TCppHighlighter::StaticClass(), "C/C++"},
      {TPasHighlighter::StaticClass(), "Object Pascal"},
  };
  for (const TClass& c : classes) {
    EXPECT_GE(RegisteredHighlighters().IndexOfClass(c.Class), 0) << c.Language;
    EXPECT_EQ(c.Class->GetLanguageName(), c.Language);
    std::unique_ptr<TCodeCustomHighlighter> hl(c.Class->Create(nullptr));
    ASSERT_NE(hl, nullptr);
    EXPECT_EQ(hl->HighlighterClass(), c.Class);
    // Every attribute's defaults are the built-in values.
    for (int i = 0; i < hl->GetAttributeCount(); ++i) {
      const TCodeHighlighterAttributes* a = hl->GetAttribute(i);
      EXPECT_EQ(a->Foreground(), a->ForegroundDefault()) << a->Name();
      EXPECT_EQ(a->Background(), a->BackgroundDefault()) << a->Name();
      EXPECT_EQ(a->Style(), a->StyleDefault()) << a->Name();
    }
  }
}
