// Hostile expressions and subjects for a bounded time: compiling either
// succeeds or raises a compile error, searching either answers or raises a
// matching error, and every reported span lies inside the subject.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>
#include <string>

#include "highlighters/RegexEngine.h"

namespace {

TEST(RegexEngineFuzz, HostileExpressionsAndSubjects) {
  static const std::string patternAlphabet = "^$.[]()|?+*\\{}-,0123456789abdswxAZ#iIgmsrX: \t\n";
  static const std::string subjectAlphabet = "ab01 _-\r\n{}";
  // An empty expression raises 1003, which is absent here because every pattern has at least one
  // character.
  static const std::set<int> compileCodes = {102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                             112, 113, 114, 115, 116, 119, 122, 124, 125, 127};
  // The fixed seed repeats the same sequence on every run; the deadline only decides how far it
  // gets.
  std::mt19937 rng(424242);
  auto pick = [&](const std::string& s) {
    return s[std::uniform_int_distribution<std::size_t>(0, s.size() - 1)(rng)];
  };
  auto number = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  int compiled = 0;
  int refused = 0;
  for (int round = 0; round < 200000 && std::chrono::steady_clock::now() < deadline; ++round) {
    std::string pattern;
    const int length = number(1, 18);
    // About one character in ten is an arbitrary non-zero byte; subjects below may also contain
    // zero bytes.
    for (int i = 0; i < length; ++i)
      pattern += number(0, 9) == 0 ? static_cast<char>(number(1, 255)) : pick(patternAlphabet);
    SCOPED_TRACE("pattern \"" + pattern + "\"");
    TRegexEngine re;
    // Six bits, so 0 to 63 covers every combination of the modifiers.
    re.SetModifierBits(number(0, 63));
    re.SetExpression(pattern);
    try {
      re.CompileExpression();
      ++compiled;
    } catch (const ERegexError& e) {
      ASSERT_TRUE(compileCodes.count(e.ErrorCode)) << e.Message();
      ASSERT_GE(e.CompilerErrorPos, 0);
      // The position may equal the length: "(ab" fails at 3, just past its last character.
      ASSERT_LE(e.CompilerErrorPos, static_cast<int>(pattern.size()));
      ++refused;
      continue;
    }
    for (int k = 0; k < 4; ++k) {
      std::string subject;
      const int n = number(0, 10);
      for (int i = 0; i < n; ++i)
        subject += number(0, 7) == 0 ? static_cast<char>(number(0, 255)) : pick(subjectAlphabet);
      try {
        // A search that gives up with an error code also returns false, and passes here as no
        // match.
        if (!re.Exec(subject)) {
          ASSERT_EQ(re.MatchStart(0), -1);
          continue;
        }
      } catch (const ERegexError& e) {
        ASSERT_EQ(e.ErrorCode, 1014) << e.Message();
        continue;
      }
      for (int g = 0; g < TRegexEngine::NSUBEXP; ++g) {
        const int start = re.MatchStart(g);
        const int len = re.MatchLength(g);
        // An unset group has length -1 too, which would fail the length check below.
        if (start == -1) continue;
        ASSERT_GE(start, 1);
        ASSERT_GE(len, 0);
        // Starts are 1-based: an empty match at the end of a 4-character subject has start 5 and
        // length 0, giving 4.
        ASSERT_LE(start + len - 1, static_cast<int>(subject.size())) << "slot " << g;
      }
      // The loop skips unset slots, so the whole match needs its own check.
      ASSERT_GE(re.MatchStart(0), 1);
    }
  }
  EXPECT_GT(compiled, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
