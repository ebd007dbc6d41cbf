// Bounded randomized tests of every scanner: malformed input (unterminated
// strings, comments, tags and values, NUL bytes, bytes 128-255, line-end
// characters inside a line, lines of a megabyte, any stored range) must never
// hang, read outside the line or break the token stream; and scanning from a
// stored range must agree with scanning from the top for random texts too.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterPHP.h"
#include "tests/highlighters/ScanHelpers.h"

using namespace scan_test;

namespace {

struct TFuzzTarget {
  std::string Language;
  std::string Alphabet;                 // characters that matter to the language
  std::set<int> Ranges;                 // every range the scanner produces
  int InitialRange;                     // the range after ResetRange
  std::vector<std::string> Openers;     // constructs left open by a long line
};

const std::vector<TFuzzTarget>& Targets() {
  static const std::vector<TFuzzTarget> targets = {
      {"php", "$'\"\\/*#{}[]-><=&|+!%^.:;?@~0x9eL_aZ`",
       {0, 1, 2, 3, 4},
       0,
       {"'", "\"", "/*", "\"{$a", "\"${", "\"$a['", "\"$a[b", "#", "//", "$", "0x", "\"\\"}},
      {"html", "<>=&#;!-/'\"xX9aZHh1 \t",
       {0, 1, 2, 3, 4, 6, 7, 8},
       4,
       {"<", "<!--", "<a b='", "<a b=\"", "<a b=", "<a b", "&#", "&#x", "&", "<!-- -"}},
      {"css", "{}:;,/*#.\"'-9aZ \t!",
       {0, 2, 3, 4, 5, 10, 12, 13},
       3,
       {"a { b: ", "/*", "a { /*", "\"", "#", "a { b", ".", "a{b:c;/*"}},
      {"js", "/*'\"\\.0xXaF9_$@#-+&|%=<>!",
       {0, 1},
       0,
       {"'", "\"", "/*", "//", "\"\"\"", "0x", "...", "\"\\"}},
  };
  return targets;
}

std::string RandomLine(std::mt19937& rng, const std::string& alphabet, int maxLength) {
  std::uniform_int_distribution<int> length(0, maxLength);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<std::size_t> fromAlphabet(0, alphabet.size() - 1);
  std::string s;
  const int n = length(rng);
  for (int i = 0; i < n; ++i) {
    const int p = pick(rng);
    if (p < 6) s += alphabet[fromAlphabet(rng)];
    else if (p < 8) s += static_cast<char>(byte(rng));
    else if (p < 9) s += static_cast<char>(128 + byte(rng) % 128);
    else s += " ";
  }
  return s;
}

// Scans a line without keeping its tokens: the tokens must follow each other
// inside the line and the scan must end within a bounded number of tokens.
// Answers the range at the end of the line.
int CheckLine(TCodeCustomHighlighter& hl, const std::string& line, int range) {
  hl.SetRange(range);
  hl.SetLine(line, 0);
  const long end = static_cast<long>(std::strlen(line.c_str()));
  const long limit = 4 * end + 8;
  long expected = 0;
  long tokens = 0;
  while (!hl.GetEol()) {
    const long pos = hl.GetTokenPos();
    if (pos != expected) {
      ADD_FAILURE() << "token at " << pos << ", expected at " << expected;
      break;
    }
    hl.Next();
    expected = hl.GetEol() ? pos : hl.GetTokenPos();
    if (++tokens > limit || expected > end) {
      ADD_FAILURE() << "scan runs past the end of a line of " << end;
      break;
    }
  }
  EXPECT_EQ(hl.GetTokenPos(), end);
  return hl.GetRange();
}

class ScannerFuzz : public ::testing::TestWithParam<int> {
protected:
  const TFuzzTarget& Target() const { return Targets()[static_cast<std::size_t>(GetParam())]; }
  const TLanguage& Lang() const { return Language(Target().Language); }
};

}  // namespace

TEST_P(ScannerFuzz, RandomLinesFromAnyRange) {
  std::mt19937 rng(1000 + GetParam());
  auto hl = Lang().Create();
  const std::vector<int> valid(Target().Ranges.begin(), Target().Ranges.end());
  std::uniform_int_distribution<std::size_t> pickValid(0, valid.size() - 1);
  std::uniform_int_distribution<int> anyRange(0, 255);
  for (int i = 0; i < 3000; ++i) {
    // A copy of exactly its own size, so reading past the NUL is caught.
    const std::string line(RandomLine(rng, Target().Alphabet, 80));
    const int start = valid[pickValid(rng)];
    const int range = CheckLine(*hl, line, start);
    EXPECT_TRUE(Target().Ranges.count(range)) << "range " << range << " from " << start << " after "
                                              << Quote(line);
    CheckLine(*hl, line, anyRange(rng));
    if (HasFailure()) break;
  }
}

// Every line of up to two characters of the language's alphabet, from every
// range: the ends of constructs right at the end of a line.
TEST_P(ScannerFuzz, ShortLinesFromEveryRange) {
  auto hl = Lang().Create();
  std::string alphabet = Target().Alphabet + "\xE0\x80";
  std::vector<std::string> lines = {""};
  for (char a : alphabet) {
    lines.push_back(std::string(1, a));
    for (char b : alphabet) lines.push_back(std::string{a, b});
  }
  for (const std::string& line : lines)
    for (int range : Target().Ranges) {
      const int end = CheckLine(*hl, line, range);
      EXPECT_TRUE(Target().Ranges.count(end)) << Quote(line) << " from " << range;
    }
}

TEST_P(ScannerFuzz, RandomTextsRescanLikeFromTheTop) {
  std::mt19937 rng(2000 + GetParam());
  auto hl = Lang().Create();
  auto other = Lang().Create();
  std::uniform_int_distribution<int> lineCount(1, 12);
  for (int text = 0; text < 150 && !HasFailure(); ++text) {
    std::vector<std::string> lines;
    for (int n = lineCount(rng); n > 0; --n) {
      std::string line = RandomLine(rng, Target().Alphabet, 40);
      // Lines of the editor hold no NUL and no line break.
      for (char& c : line)
        if (c == '\0' || c == '\n' || c == '\r') c = ' ';
      lines.push_back(line);
    }
    const auto top = ScanText(*hl, lines);
    for (std::size_t i = lines.size(); i-- > 0;) {
      const int range = i == 0 ? -1 : top[i - 1].Range;
      EXPECT_EQ(ScanLine(*other, lines[i], range), top[i]) << "line " << i << " " << Quote(lines[i]);
    }
  }
}

TEST_P(ScannerFuzz, MegabyteLines) {
  auto hl = Lang().Create();
  const std::size_t size = 1 << 20;
  std::mt19937 rng(3000 + GetParam());
  std::vector<std::string> fillers = {std::string(size, 'a'), std::string(size, '\\'),
                                      std::string(size, ' '), std::string(size, '\xE0'),
                                      RandomLine(rng, Target().Alphabet, 0)};
  std::string random;
  random.reserve(size);
  std::uniform_int_distribution<int> byte(1, 255);
  while (random.size() < size) random += static_cast<char>(byte(rng));
  fillers.push_back(random);
  // Each construct left open over a megabyte of one kind of filler, and the
  // random megabyte from every range.
  for (std::size_t i = 0; i < Target().Openers.size(); ++i)
    CheckLine(*hl, Target().Openers[i] + fillers[i % fillers.size()], Target().InitialRange);
  for (int range : Target().Ranges) CheckLine(*hl, random, range);
}

TEST_P(ScannerFuzz, NulEndsTheLine) {
  auto hl = Lang().Create();
  for (const std::string& opener : Target().Openers) {
    std::string line = opener + "x";
    line += '\0';
    line += "more text after the NUL";
    for (int range : Target().Ranges) CheckLine(*hl, line, range);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ScannerFuzz, ::testing::Range(0, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return Targets()[static_cast<std::size_t>(info.param)].Language;
                         });
