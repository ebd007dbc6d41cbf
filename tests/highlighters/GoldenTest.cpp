// Golden token streams of every language, and the property the editor relies
// on when it rescans after an edit: scanning a line from the range stored for
// the line before it gives the same tokens as scanning from the top.
//
// To write the expected streams after a deliberate change, run the tests with
// VELLUMAR_UPDATE_GOLDEN=1 and review the difference of the .tokens files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/highlighters/ScanHelpers.h"

using namespace scan_test;

namespace {

struct TFixture {
  const TLanguage* Lang;
  std::string Path;
  std::vector<std::string> Lines;
};

std::vector<TFixture> Fixtures() {
  std::vector<TFixture> out;
  for (const TLanguage& lang : Languages()) {
    const std::filesystem::path dir = DataDir() + "/" + lang.Name;
    std::vector<std::string> paths;
    if (std::filesystem::is_directory(dir))
      for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == lang.Extension) paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    for (const std::string& p : paths) out.push_back({&lang, p, SplitLines(ReadFile(p))});
    // The sample source of the language is a fixture too.
    auto hl = lang.Create();
    std::string sample = hl->GetSampleSource();
    out.push_back({&lang, lang.Name + " sample source", SplitLines(sample)});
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

TEST(HighlighterGolden, EveryLanguageHasFixtures) {
  for (const TLanguage& lang : Languages()) {
    int count = 0;
    for (const TFixture& f : Fixtures())
      if (f.Lang == &lang && f.Path.find(" sample") == std::string::npos) ++count;
    EXPECT_GT(count, 0) << "no fixture for " << lang.Name << " in " << DataDir();
  }
}

TEST(HighlighterGolden, TokenStreamsMatchTheExpectedFiles) {
  const bool update = std::getenv("VELLUMAR_UPDATE_GOLDEN") != nullptr;
  for (const TFixture& f : Fixtures()) {
    if (f.Path.find(" sample") != std::string::npos) continue;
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

// One scanner rescans lines out of order, as the editor does after edits far
// apart, each from the range stored for the line before it; a second, fresh
// scanner does the same. Both must agree with the scan from the top, so no
// state that outlives a line may live outside the range.
TEST(HighlighterGolden, RescanFromStoredRangeGivesTheSameTokens) {
  std::mt19937 rng(12345);
  for (const TFixture& f : Fixtures()) {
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
