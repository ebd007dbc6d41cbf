#include "editor/CodeEditSearch.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

namespace {

using enum TCodeSearchOption;

std::vector<int> Find(TCodeEditSearch& s, const AnsiString& pattern, std::string_view text,
                      TCodeSearchOptions options = {}) {
  s.SetOptions(options);
  s.SetPattern(pattern);
  const int n = s.FindAll(text);
  std::vector<int> out;
  for (int i = 0; i < n; ++i) out.push_back(s.GetResult(i));
  EXPECT_EQ(n, s.GetResultCount());
  return out;
}

// The plain left-to-right scan the engine must agree with: matches do not
// overlap, whole words need delimiters (not a letter, digit or "_") around them.
std::vector<int> NaiveFind(const AnsiString& pattern, std::string_view text, bool matchCase,
                           bool wholeWord) {
  auto fold = [&](char c) { return matchCase ? c : cp1251::ToLower(c); };
  auto delim = [](char c) { return !(cp1251::IsAlphaNumeric(c) || c == '_'); };
  std::vector<int> out;
  const size_t m = pattern.size();
  size_t i = 0;
  while (i + m <= text.size()) {
    bool ok = true;
    for (size_t k = 0; k < m && ok; ++k) ok = fold(text[i + k]) == fold(pattern[k]);
    if (ok && wholeWord) {
      if (i > 0 && !delim(text[i - 1])) ok = false;
      if (i + m < text.size() && !delim(text[i + m])) ok = false;
    }
    if (ok) {
      out.push_back(static_cast<int>(i + 1));
      i += m;
    } else {
      ++i;
    }
  }
  return out;
}

struct Case {
  const char* name;
  AnsiString pattern;
  AnsiString text;
  TCodeSearchOptions options;
  std::vector<int> expected;
};

TEST(CodeEditSearch, Cases) {
  const std::vector<Case> cases = {
      {"two matches", "ab", "xabyab", {}, {2, 5}},
      {"no overlap", "aa", "aaaa", {}, {1, 3}},
      {"no overlap odd", "aa", "aaaaa", {}, {1, 3}},
      {"case ignored", "Abc", "aBC", {}, {1}},
      {"case matters", "Abc", "aBC", {soMatchCase}, {}},
      {"case matters hit", "Abc", "xAbcAbc", {soMatchCase}, {2, 5}},
      {"whole word", "cat", "cat concat cat_x cat.", {soWholeWord}, {1, 18}},
      {"whole word at end", "cat", "a cat", {soWholeWord}, {3}},
      {"whole word glued at end", "cat", "acat", {soWholeWord}, {}},
      {"whole word digit", "x", "x1 1x x", {soWholeWord}, {7}},
      {"whole rejected then overlap", "aba", "ababa aba", {soWholeWord}, {7}},
      {"text shorter", "abcd", "abc", {}, {}},
      {"empty text", "a", "", {}, {}},
      {"exact text", "abc", "abc", {}, {1}},
      {"single char", "a", "banana", {}, {2, 4, 6}},
      {"Cyrillic ignores case", "Привет"_a, "мир ПРИВЕТ привет"_a, {}, {5, 12}},
      {"Cyrillic with case", "Привет"_a, "мир ПРИВЕТ Привет"_a, {soMatchCase}, {12}},
      {"Cyrillic letters are word characters", "дом"_a, "дома дом"_a, {soWholeWord}, {6}},
      {"yo folds", "ё"_a, "ЁёЕ"_a, {}, {1, 2}},
      {"NUL is text", std::string("a\0b", 3), std::string("xa\0ba\0b", 7), {}, {2, 5}},
      {"NUL is a delimiter", "ab", std::string("ab\0ab", 5), {soWholeWord}, {1, 4}},
      {"other options ignored", "a", "A", {soBackwards, soReplaceAll, soPrompt}, {1}},
  };
  TCodeEditSearch s(nullptr);
  for (const Case& c : cases) {
    EXPECT_EQ(Find(s, c.pattern, c.text, c.options), c.expected) << c.name;
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(s.GetLength(static_cast<int>(i)), static_cast<int>(c.pattern.size())) << c.name;
  }
}

TEST(CodeEditSearch, EmptyPatternRaisesAtSearch) {
  TCodeEditSearch s(nullptr);
  s.SetPattern("");  // setting it is fine
  try {
    s.FindAll("abc");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Pattern is empty");
  }
  // A pattern once set and then emptied raises as well.
  s.SetPattern("a");
  EXPECT_EQ(s.FindAll("a"), 1);
  s.SetPattern("");
  EXPECT_THROW(s.FindAll("a"), Exception);
}

TEST(CodeEditSearch, ResultsOutsideTheListAndReplace) {
  TCodeEditSearch s(nullptr);
  s.SetPattern("b");
  EXPECT_EQ(s.FindAll("abab"), 2);
  EXPECT_EQ(s.Results(1), 4);
  EXPECT_EQ(s.GetResult(-1), 0);
  EXPECT_EQ(s.GetResult(2), 0);
  EXPECT_EQ(s.Lengths(99), 1);
  EXPECT_EQ(s.Count(), 2);
  // A new search empties the list first.
  EXPECT_EQ(s.FindAll("xyz"), 0);
  EXPECT_EQ(s.ResultCount(), 0);
  EXPECT_EQ(s.Replace("b", "zz"), "zz");
  // Setting the pattern (even the same one) restarts the count.
  s.SetPattern("b");
  EXPECT_EQ(s.Count(), 0);
}

// The shift table must follow a change of the case setting made between
// searches with the same pattern.
TEST(CodeEditSearch, CaseChangeRebuildsTables) {
  TCodeEditSearch s(nullptr);
  s.SetPattern("aB");
  EXPECT_EQ(s.FindAll("ab AB aB"), 3);
  s.SetOptions({soMatchCase});
  EXPECT_EQ(s.FindAll("ab AB aB"), 1);
  EXPECT_EQ(s.Results(0), 7);
  s.SetOptions({});
  EXPECT_EQ(s.FindAll("ab AB aB"), 3);
}

// Property: over random texts with Cyrillic letters and NUL bytes the engine
// finds exactly what the naive scan finds, for every combination of options.
TEST(CodeEditSearch, AgreesWithNaiveScan) {
  const std::string alphabet = std::string("aAbB_ 1.\0", 9) + "жЖяЯёЁ"_a;
  std::mt19937 rng(20261212);
  auto pick = [&](size_t n) {
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  TCodeEditSearch s(nullptr);
  int compared = 0, hits = 0;
  for (int round = 0; round < 20000; ++round) {
    // Small alphabets per round make matches frequent.
    const std::string text = pick(rng() % 40);
    std::string pattern;
    if (!text.empty() && rng() % 2) {
      const size_t at = rng() % text.size();
      pattern = text.substr(at, 1 + rng() % 5);
    } else {
      pattern = pick(1 + rng() % 4);
    }
    for (int opt = 0; opt < 4; ++opt) {
      TCodeSearchOptions o;
      if (opt & 1) o += soMatchCase;
      if (opt & 2) o += soWholeWord;
      const auto expected = NaiveFind(pattern, text, opt & 1, opt & 2);
      const auto got = Find(s, pattern, text, o);
      ASSERT_EQ(got, expected) << "round " << round << " options " << opt;
      ++compared;
      hits += static_cast<int>(got.size());
    }
  }
  EXPECT_GT(hits, compared / 2);  // the data did exercise matching
}

}  // namespace
