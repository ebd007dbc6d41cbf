// The regular-expression engine against PCRE2 on generated expressions from
// the syntax both share: literals, ".", sets, \d \w \s and their complements,
// \b \B, "^" "$", groups, alternatives, back-references, and
// greedy and lazy quantifiers; with the modifiers i, s and m. Expressions the
// engine refuses (a repeated operand that can match nothing) are skipped.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "highlighters/RegexEngine.h"

namespace {

class TGenerator {
public:
  explicit TGenerator(unsigned seed) : rng_(seed) {}

  std::string Pattern() {
    groups_ = 0;
    return Alternatives(0);
  }

  std::string Subject(bool withCR) {
    static const std::string alphabet = "abAB1 _-\n";
    std::string s;
    const int n = Int(0, 12);
    for (int i = 0; i < n; ++i) {
      if (withCR && Int(0, 12) == 0)
        s += '\r';
      else
        s += alphabet[static_cast<std::size_t>(Int(0, static_cast<int>(alphabet.size()) - 1))];
    }
    return s;
  }

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

private:
  std::string Alternatives(int depth) {
    std::string s = Sequence(depth);
    while (Int(0, 4) == 0) {
      s += '|';
      s += Sequence(depth);
    }
    return s;
  }

  std::string Sequence(int depth) {
    std::string s;
    const int n = Int(1, 3);
    for (int i = 0; i < n; ++i) s += Piece(depth);
    return s;
  }

  std::string Piece(int depth) {
    std::string s = Atom(depth);
    static const char* const quantifiers[] = {"*", "+", "?", "*?", "+?", "??", "{2}",
                                              "{1,}", "{0,2}", "{1,3}?", "{2,}?"};
    // PCRE2 does not repeat assertions.
    const bool assertion = s == "^" || s == "$" || s == "\\b" || s == "\\B";
    if (!assertion && Int(0, 2) == 0) s += quantifiers[Int(0, 10)];
    return s;
  }

  std::string Atom(int depth) {
    // "1" is written \x31 so that it never extends a back-reference.
    static const char* const atoms[] = {"a", "b", "A", "\\x31", " ", "-", "ab", "ba", ".",
                                        "[ab]", "[^a]", "[a-b1]", "[A-]", "\\d", "\\w",
                                        "\\s", "\\W", "\\D", "\\S", "\\b", "\\B", "^", "$",
                                        "\\n", "\\x61"};
    const int k = Int(0, 30);
    if (k >= 25 && depth < 3 && groups_ < 14) {
      ++groups_;
      std::string group(1, '(');
      group += Alternatives(depth + 1);
      group += ')';
      return group;
    }
    // A back-reference to any group opened so far, closed or still open.
    if (k >= 25 && groups_ > 0) return std::string(1, '\\') + std::to_string(Int(1, std::min(groups_, 9)));
    return atoms[k % 25];
  }

  std::mt19937 rng_;
  int groups_ = 0;
};

struct TPcre {
  pcre2_code* Code = nullptr;
  pcre2_match_data* Data = nullptr;
  ~TPcre() {
    if (Data) pcre2_match_data_free(Data);
    if (Code) pcre2_code_free(Code);
  }
};

TEST(RegexEngineDiff, AgreesWithPcre2OnTheCommonSyntax) {
  TGenerator gen(20261212);
  std::unique_ptr<pcre2_compile_context, void (*)(pcre2_compile_context*)> contextOwner(
      pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
  pcre2_compile_context* context = contextOwner.get();
  pcre2_set_newline(context, PCRE2_NEWLINE_LF);
  int compared = 0;
  int skipped = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string pattern = gen.Pattern();
    const bool caseless = gen.Int(0, 3) == 0;
    const bool dotAll = gen.Int(0, 3) != 0;
    const bool multiLine = gen.Int(0, 3) == 0;
    SCOPED_TRACE(std::string("pattern \"") + pattern + "\" i=" + std::to_string(caseless) +
                 " s=" + std::to_string(dotAll) + " m=" + std::to_string(multiLine));

    TRegexEngine re;
    re.SetModifierI(caseless);
    re.SetModifierS(dotAll);
    re.SetModifierM(multiLine);
    re.SetExpression(pattern);
    try {
      re.CompileExpression();
    } catch (const ERegexError& e) {
      // Only a repeated operand that can match nothing is refused here.
      ASSERT_TRUE(e.ErrorCode == 106) << e.Message();
      ++skipped;
      continue;
    }

    // PCRE2's start-of-match shortcuts misjudge a group that refers to itself
    // ("(b|\\1?)a" on "a"); they are turned off.
    uint32_t options = PCRE2_DOLLAR_ENDONLY | PCRE2_NO_START_OPTIMIZE;
    if (caseless) options |= PCRE2_CASELESS;
    if (dotAll) options |= PCRE2_DOTALL;
    if (multiLine) options |= PCRE2_MULTILINE | PCRE2_ALT_CIRCUMFLEX;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    TPcre pcre;
    pcre.Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              options, &errorCode, &errorOffset, context);
    ASSERT_NE(pcre.Code, nullptr) << "PCRE2 refused it: " << errorCode;
    pcre.Data = pcre2_match_data_create_from_pattern(pcre.Code, nullptr);

    for (int k = 0; k < 8; ++k) {
      // CR appears only where neither side treats it as a line end ("." with
      // s, no m): the engine takes CR and LF as line breaks and CR LF as one.
      const std::string subject = gen.Subject(dotAll && !multiLine);
      std::string shown;
      for (char c : subject) shown += c == '\r' ? "\\r" : c == '\n' ? "\\n" : std::string(1, c);
      SCOPED_TRACE("subject \"" + shown + "\"");
      const int rc = pcre2_match(pcre.Code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                                 subject.size(), 0, 0, pcre.Data, nullptr);
      ASSERT_TRUE(rc > 0 || rc == PCRE2_ERROR_NOMATCH) << "PCRE2 failed: " << rc;
      const bool matched = re.Exec(subject);
      ASSERT_EQ(re.LastError(), 0);
      ASSERT_EQ(matched, rc > 0);
      ++compared;
      if (!matched) continue;
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(pcre.Data);
      const uint32_t pairs = pcre2_get_ovector_count(pcre.Data);
      for (int g = 0; g < TRegexEngine::NSUBEXP; ++g) {
        int start = -1;
        int length = -1;
        if (g < rc && static_cast<uint32_t>(g) < pairs && ovector[2 * g] != PCRE2_UNSET) {
          start = static_cast<int>(ovector[2 * g]) + 1;
          length = static_cast<int>(ovector[2 * g + 1] - ovector[2 * g]);
        }
        ASSERT_EQ(re.MatchStart(g), start) << "slot " << g;
        ASSERT_EQ(re.MatchLength(g), length) << "slot " << g;
      }
    }
  }
  // Most generated expressions are compared, not skipped.
  EXPECT_GT(compared, 8 * 2000);
  EXPECT_LT(skipped, 2000);
}

// Nested groups of alternatives under greedy "*", "+" and "?" over long
// subjects, where the engine remembers the places from which the rest has
// failed: searched with that memo from the first step and without it, the
// answers (match and every slot) are the same, and PCRE2's.
TEST(RegexEngineDiff, NestedAlternativesAnswerTheSameWithTheMemo) {
  std::mt19937 rng(66);
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  static const char* const atoms[] = {"a", "b", "ab", "ba", "[ab]", ".", "\\w", "a\\b", "\\s", "b$", "^a"};
  static const char* const quantifiers[] = {"", "", "*", "+", "?"};
  int groups = 0;
  std::function<std::string(int)> alternatives = [&](int depth) {
    std::string s;
    const int count = 1 + pick(3);
    for (int i = 0; i < count; ++i) {
      if (i > 0) s += '|';
      const int pieces = 1 + pick(2);
      for (int k = 0; k < pieces; ++k) {
        // PCRE2 does not repeat assertions: the atoms with one take none.
        if (depth < 3 && groups < 14 && pick(2) == 0) {
          ++groups;
          const std::string inner = alternatives(depth + 1);
          s += '(';
          s += inner;
          s += ')';
          s += quantifiers[pick(5)];
        } else {
          const int a = pick(static_cast<int>(std::size(atoms)));
          s += atoms[a];
          if (a < 7) s += quantifiers[pick(5)];
        }
      }
    }
    return s;
  };
  std::unique_ptr<pcre2_compile_context, void (*)(pcre2_compile_context*)> context(
      pcre2_compile_context_create(nullptr), &pcre2_compile_context_free);
  pcre2_set_newline(context.get(), PCRE2_NEWLINE_LF);
  int compared = 0;
  for (int round = 0; round < 600; ++round) {
    groups = 0;
    const std::string pattern = alternatives(0) + (pick(2) ? "c" : "[cd]");
    SCOPED_TRACE("pattern \"" + pattern + "\"");
    TRegexEngine withMemo, without;
    withMemo.SetMemoAfterSteps(0);
    without.SetMemoAfterSteps(std::numeric_limits<long long>::max());
    withMemo.SetExpression(pattern);
    without.SetExpression(pattern);
    try {
      withMemo.CompileExpression();
    } catch (const ERegexError& e) {
      ASSERT_EQ(e.ErrorCode, 106) << e.Message();
      continue;
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    TPcre pcre;
    pcre.Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_DOLLAR_ENDONLY | PCRE2_NO_START_OPTIMIZE | PCRE2_DOTALL, &errorCode,
                              &errorOffset, context.get());
    ASSERT_NE(pcre.Code, nullptr) << "PCRE2 refused it: " << errorCode;
    pcre.Data = pcre2_match_data_create_from_pattern(pcre.Code, nullptr);
    for (int k = 0; k < 3; ++k) {
      std::string subject;
      const int length = 6 + pick(18);
      for (int i = 0; i < length; ++i) subject += "aabab  "[pick(7)];
      if (pick(3) == 0) subject += pick(2) ? "c" : "d";
      SCOPED_TRACE("subject \"" + subject + "\"");
      const bool found = withMemo.Exec(subject);
      ASSERT_EQ(withMemo.LastError(), 0);
      const bool plain = without.Exec(subject);
      const int rc = pcre2_match(pcre.Code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0,
                                 0, pcre.Data, nullptr);
      if (without.LastError() == 0) {
        ASSERT_EQ(found, plain);
        for (int g = 0; g < TRegexEngine::NSUBEXP; ++g) {
          ASSERT_EQ(withMemo.MatchStart(g), without.MatchStart(g)) << "slot " << g;
          ASSERT_EQ(withMemo.MatchLength(g), without.MatchLength(g)) << "slot " << g;
        }
      }
      if (rc == PCRE2_ERROR_MATCHLIMIT) continue;
      ASSERT_TRUE(rc > 0 || rc == PCRE2_ERROR_NOMATCH) << "PCRE2 failed: " << rc;
      ASSERT_EQ(found, rc > 0);
      ++compared;
      if (!found) continue;
      const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(pcre.Data);
      for (int g = 0; g < TRegexEngine::NSUBEXP; ++g) {
        int start = -1;
        int len = -1;
        if (g < rc && ovector[2 * g] != PCRE2_UNSET) {
          start = static_cast<int>(ovector[2 * g]) + 1;
          len = static_cast<int>(ovector[2 * g + 1] - ovector[2 * g]);
        }
        ASSERT_EQ(withMemo.MatchStart(g), start) << "slot " << g;
        ASSERT_EQ(withMemo.MatchLength(g), len) << "slot " << g;
      }
    }
  }
  EXPECT_GT(compared, 600);
}

}  // namespace
