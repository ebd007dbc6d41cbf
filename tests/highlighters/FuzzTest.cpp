// Bounded randomized tests of every scanner: malformed input (unterminated
// strings, comments, tags and values, open constructs, NUL bytes, bytes
// 128-255, line-end characters inside a line, lines of a megabyte, any stored
// range) must never hang, read outside the line or break the token stream;
// and scanning from a stored range must agree with scanning from the top for
// random texts too.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

// Characters that matter to the language, its open constructs, control
// characters, bytes 128-255, line-end characters and blanks.
std::string RandomLine(std::mt19937& rng, const TLanguage& lang, int maxLength) {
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
    const long len = static_cast<long>(hl.GetToken().size());
    if (pos != expected || pos + len > end) {
      ADD_FAILURE() << "token at " << pos << " of length " << len << ", expected at " << expected
                    << " in a line of " << end;
      break;
    }
    expected = pos + len;
    if (++tokens > limit) {
      ADD_FAILURE() << "no end of line after " << limit << " tokens";
      break;
    }
    hl.Next();
  }
  EXPECT_EQ(hl.GetTokenPos(), end);
  return hl.GetRange();
}

class ScannerFuzz : public ::testing::TestWithParam<int> {
protected:
  const TLanguage& Lang() const { return Languages()[static_cast<std::size_t>(GetParam())]; }
};

}  // namespace

// Random lines from every range the scanner produces end in such a range;
// from any value at all they still end inside the line, in one of the
// scanner's ranges or in the value given, which a scanner that does not know
// it may leave as it is.
TEST_P(ScannerFuzz, RandomLinesFromAnyRange) {
  std::mt19937 rng(1000 + GetParam());
  auto hl = Lang().Create();
  const std::vector<int> valid(Lang().Ranges.begin(), Lang().Ranges.end());
  std::uniform_int_distribution<std::size_t> pickValid(0, valid.size() - 1);
  std::uniform_int_distribution<int> anyRange(0, 255);
  for (int i = 0; i < 3000; ++i) {
    // A copy of exactly its own size, so reading past the NUL is caught.
    const std::string line(RandomLine(rng, Lang(), 80));
    const int start = valid[pickValid(rng)];
    const int range = CheckLine(*hl, line, start);
    EXPECT_TRUE(Lang().Ranges.count(range)) << "range " << range << " from " << start << " after "
                                            << Quote(line);
    const int any = anyRange(rng);
    const int after = CheckLine(*hl, line, any);
    EXPECT_TRUE(Lang().Ranges.count(after) || after == any)
        << "range " << after << " from " << any << " after " << Quote(line);
    if (HasFailure()) break;
  }
}

// Every line of up to two characters of the language's alphabet, from every
// range: the ends of constructs right at the end of a line.
TEST_P(ScannerFuzz, ShortLinesFromEveryRange) {
  auto hl = Lang().Create();
  std::string alphabet = Lang().Alphabet + "\xE0\x80";
  std::vector<std::string> lines = {""};
  for (char a : alphabet) {
    lines.push_back(std::string(1, a));
    for (char b : alphabet) lines.push_back(std::string{a, b});
  }
  for (const std::string& line : lines)
    for (int range : Lang().Ranges) {
      const int end = CheckLine(*hl, line, range);
      EXPECT_TRUE(Lang().Ranges.count(end)) << Quote(line) << " from " << range;
    }
}

// Random texts scanned from the top, then each line again, last to first,
// from its stored range by another scanner.
TEST_P(ScannerFuzz, RandomTextsRescanLikeFromTheTop) {
  std::mt19937 rng(2000 + GetParam());
  auto hl = Lang().Create();
  std::uniform_int_distribution<int> lineCount(1, 25);
  for (int text = 0; text < 150 && !HasFailure(); ++text) {
    std::vector<std::string> lines;
    for (int n = lineCount(rng); n > 0; --n) {
      std::string line = RandomLine(rng, Lang(), 40);
      // Lines of the editor hold no NUL and no line break.
      for (char& c : line)
        if (c == '\0' || c == '\n' || c == '\r') c = ' ';
      lines.push_back(line);
    }
    const auto top = ScanText(*hl, lines);
    auto other = Lang().Create();
    for (std::size_t i = lines.size(); i-- > 0;) {
      const int range = i == 0 ? -1 : top[i - 1].Range;
      EXPECT_EQ(ScanLine(*other, lines[i], range), top[i])
          << "line " << Quote(lines[i]) << " after " << (i ? Quote(lines[i - 1]) : "");
    }
  }
}

TEST_P(ScannerFuzz, MegabyteLines) {
  auto hl = Lang().Create();
  hl->ResetRange();
  const int initialRange = hl->GetRange();
  const std::size_t size = 1 << 20;
  std::mt19937 rng(3000 + GetParam());
  std::vector<std::string> fillers = {std::string(size, 'a'), std::string(size, '\\'),
                                      std::string(size, ' '), std::string(size, '\xE0')};
  std::string random;
  random.reserve(size);
  std::uniform_int_distribution<int> byte(1, 255);
  while (random.size() < size) random += static_cast<char>(byte(rng));
  fillers.push_back(random);
  // Each construct left open over a megabyte of one kind of filler, and the
  // random megabyte from every range.
  for (std::size_t i = 0; i < Lang().Openers.size(); ++i)
    CheckLine(*hl, Lang().Openers[i] + fillers[i % fillers.size()], initialRange);
  for (int range : Lang().Ranges) CheckLine(*hl, random, range);
}

TEST_P(ScannerFuzz, NulEndsTheLine) {
  auto hl = Lang().Create();
  for (const std::string& opener : Lang().Openers) {
    std::string line = opener + "x";
    line += '\0';
    line += "more text after the NUL";
    for (int range : Lang().Ranges) CheckLine(*hl, line, range);
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, ScannerFuzz,
                         ::testing::Range(0, static_cast<int>(Languages().size())),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return Languages()[static_cast<std::size_t>(info.param)].Name;
                         });
