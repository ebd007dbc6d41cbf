// Golden token streams of every language; the fixtures of a language reach
// every token kind it can produce and every range it can be in; and the
// property the editor relies on when it rescans after an edit: scanning a
// line from the range stored for the line before it gives the same tokens as
// scanning from the top.
//
// To write the expected streams after a deliberate change, run the tests with
// VELLUMAR_UPDATE_GOLDEN=1 and review the difference of the .tokens files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

struct TFixture {
  const TLanguage* Lang;
  std::string Path;
  std::vector<std::string> Lines;
};

// The fixture files of every language, then each language's sample source.
std::vector<TFixture> Fixtures(bool withSamples) {
  std::vector<TFixture> out;
  for (const TLanguage& lang : Languages()) {
    const std::filesystem::path dir = DataDir() + "/" + lang.Name;
    std::vector<std::string> paths;
    if (std::filesystem::is_directory(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == lang.Extension) paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& p : paths) out.push_back({&lang, p, SplitLines(ReadFile(p))});
    if (withSamples) {
      auto hl = lang.Create();
      out.push_back({&lang, lang.Name + " sample source", SplitLines(hl->GetSampleSource())});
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

}  // namespace

TEST(HighlighterGolden, TokenStreamsMatchTheExpectedFiles) {
  const bool update = std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr;
  const std::vector<TFixture> fixtures = Fixtures(false);
  for (const TLanguage& lang : Languages())
    EXPECT_TRUE(std::any_of(fixtures.begin(), fixtures.end(),
                            [&](const TFixture& f) { return f.Lang == &lang; }))
        << "no fixture for " << lang.Name << " in " << DataDir();
  for (const TFixture& f : fixtures) {
    SCOPED_TRACE(f.Path);
    auto hl = f.Lang->Create();
    const std::string actual = FormatGolden(*f.Lang, f.Lines, ScanText(*hl, f.Lines));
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
TEST(HighlighterGolden, FixturesReachEveryKindAndRange) {
  const std::vector<TFixture> fixtures = Fixtures(false);
  for (const TLanguage& lang : Languages()) {
    SCOPED_TRACE(lang.Name);
    std::set<int> kinds, ranges;
    for (const TFixture& f : fixtures) {
      if (f.Lang != &lang) continue;
      auto hl = lang.Create();
      int range = -1;
      for (const std::string& line : f.Lines) {
        const TLineScan scan = ScanLine(*hl, line, range);
        for (const TToken& t : scan.Tokens) {
          kinds.insert(t.Kind);
          ranges.insert(t.RangeAfter);
        }
        range = scan.Range;
      }
    }
    for (int k = 0; k < static_cast<int>(lang.KindNames.size()); ++k) {
      if (k == lang.NullKind) continue;
      EXPECT_EQ(kinds.count(k) != 0, lang.NeverProduced.count(k) == 0)
          << "kind " << lang.KindNames[static_cast<std::size_t>(k)];
    }
    EXPECT_EQ(ranges, lang.Ranges);
  }
}

// One scanner rescans lines out of order, as the editor does after edits far
// apart, each from the range stored for the line before it; a second, fresh
// scanner does the same. Both must agree with the scan from the top, so no
// state that outlives a line may live outside the range.
TEST(HighlighterGolden, RescanFromStoredRangeGivesTheSameTokens) {
  std::mt19937 rng(12345);
  for (const TFixture& f : Fixtures(true)) {
    SCOPED_TRACE(f.Path);
    auto hl = f.Lang->Create();
    const std::vector<TLineScan> top = ScanText(*hl, f.Lines);
    std::vector<std::size_t> order(f.Lines.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    for (int pass = 0; pass < 3; ++pass) {
      for (std::size_t i : order) {
        const int range = i == 0 ? -1 : top[i - 1].Range;
        EXPECT_EQ(ScanLine(*hl, f.Lines[i], range, static_cast<int>(i)), top[i])
            << "line " << i + 1 << " rescanned by the same scanner";
        auto fresh = f.Lang->Create();
        EXPECT_EQ(ScanLine(*fresh, f.Lines[i], range, static_cast<int>(i)), top[i])
            << "line " << i + 1 << " rescanned by a new scanner";
      }
      std::shuffle(order.begin(), order.end(), rng);
    }
  }
}
