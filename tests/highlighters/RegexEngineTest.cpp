// The regular-expression engine: matching, modifiers, every compile error
// with its position, the errors raised while matching, and inputs that must
// neither crash nor overflow the stack.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "highlighters/RegexEngine.h"
#include "platform/core/Cp1251.h"

namespace {

// Applies a modifier string such as "i", "-s" or "m-g" to the engine.
void ApplyModifiers(TRegexEngine& re, const std::string& mods) {
  int bits = re.ModifierBits();
  ASSERT_TRUE(TRegexEngine::ParseModifiersStr(mods, bits)) << mods;
  re.SetModifierBits(bits);
}

const char* const kUnset = nullptr;

struct MatchCase {
  std::string Pattern;
  std::string Subject;
  std::string Modifiers;
  int Start;   // 1-based; -1: no match
  int Length;
  std::vector<const char*> Groups;  // text of groups 1.., kUnset for no match
};

std::vector<MatchCase> MatchCases() {
  return {
      // The marker expressions the HTML set-up uses.
      {"<\\?(php)?", "<?", "", 1, 2, {kUnset}},
      {"<\\?(php)?", "x<?php echo", "", 2, 5, {"php"}},
      {"<style[^>]*>", "a<STYLE type=x>b", "i", 2, 14, {}},
      {"<style[^>]*>", "a<STYLE type=x>b", "", -1, 0, {}},
      {"</style>", "x</Style>", "i", 2, 8, {}},
      {"<script.+language=(\"|')?javascript(\"|')?[^>]*>",
       "<script type=1 language='javascript'>", "i", 1, 37, {"'", "'"}},
      // Braces, greedy and lazy; "{" that is no quantifier is literal.
      {"a{2,3}", "aaaa", "", 1, 3, {}},
      {"a{2,3}?", "aaaa", "", 1, 2, {}},
      {"a{,3}", "xa{,3}", "", 2, 5, {}},
      {"x{a}", "x{a}", "", 1, 4, {}},
      {"a{2}", "aaa", "", 1, 2, {}},
      {"a{2,}", "aaaaa", "", 1, 5, {}},
      {"a{0}b", "ab", "", 2, 1, {}},
      {"(ab){2,}", "ababab", "", 1, 6, {"ab"}},
      {"(ab){1,2}?", "abab", "", 1, 2, {"ab"}},
      {"(ab){0,1}?c", "abc", "", 1, 3, {"ab"}},
      // Complex operands, greedy and lazy.
      {"(ab)*", "abab", "", 1, 4, {"ab"}},
      {"(ab)*?", "abab", "", 1, 0, {kUnset}},
      {"(ab)+?", "abab", "", 1, 2, {"ab"}},
      {"(a|b)+c", "ababc", "", 1, 5, {"b"}},
      {"((a)+?b){2}", "abaab", "", 1, 5, {"aab", "a"}},
      {"(ab)??c", "abc", "", 1, 3, {"ab"}},
      {"(a|ab)(c|bcd)(d*)", "abcd", "", 1, 4, {"a", "bcd", ""}},
      // Simple repeats, with the character that follows checked first.
      {"a*ab", "aaab", "", 1, 4, {}},
      {"a+?b", "aaab", "", 1, 4, {}},
      {"x*", "abc", "", 1, 0, {}},
      {".*", "", "", 1, 0, {}},
      {"a??b", "ab", "", 1, 2, {}},
      {"\\d+\\D", "12a", "", 1, 3, {}},
      {"\\w+", "  foo_1 ", "", 3, 5, {}},
      {"\\s+", "a \t b", "", 2, 3, {}},
      {"\\W", "ab!", "", 3, 1, {}},
      {"\\S+", " ab ", "", 2, 2, {}},
      // Escapes.
      {"\\x41", "zA", "", 2, 1, {}},
      {"\\x{41}", "A", "", 1, 1, {}},
      {"\\x{0041}", "A", "", 1, 1, {}},
      {"\\t\\n\\r\\f\\a\\e", "\t\n\r\f\a\x1B", "", 1, 6, {}},
      {"a\\.b", "axb a.b", "", 5, 3, {}},
      {"\\Aab", "ab", "", 1, 2, {}},
      {"ab\\Z", "abab", "", 3, 2, {}},
      {"\\bfoo\\b", "afoo foo.", "", 6, 3, {}},
      {"\\Bo", "foo", "", 2, 1, {}},
      // Sets.
      {"[]a]+", "x]a]", "", 2, 3, {}},
      {"[^]a]", "]ab", "", 3, 1, {}},
      {"[a-]+", "x-a-", "", 2, 3, {}},
      {"[\\d-z]+", "x1-z", "", 2, 3, {}},
      {"[\\x41-\\x43]+", "ABCD", "", 1, 3, {}},
      {"[a-c]+", "ABC", "i", 1, 3, {}},
      {"[^a]", "Ab", "i", 2, 1, {}},
      {"[\\w.]+", "a.b c", "", 1, 3, {}},
      {"[^ab]", "ab", "", -1, 0, {}},
      // Alternatives and groups.
      {"a|ab", "ab", "", 1, 1, {}},
      {"(a)|b", "b", "", 1, 1, {kUnset}},
      {"a||b", "b", "", 1, 0, {}},
      {"(a|)b", "b", "", 1, 1, {""}},
      // Back-references.
      {"(a+)b\\1", "aabaa", "", 1, 5, {"aa"}},
      {"(a)\\1", "aA", "i", 1, 2, {"a"}},
      {"(a)\\1", "aA", "", -1, 0, {}},
      {"\\1(a)", "aa", "", -1, 0, {}},
      {"(a*)x\\1*y", "aaxaaaay", "", 1, 8, {"aa"}},
      // Modifiers and their scope.
      {"(?i)abc", "xABC", "", 2, 3, {}},
      {"abc", "ABC", "i", 1, 3, {}},
      {"a(?i)b|c", "C", "", 1, 1, {}},
      {"(a(?i)b)c", "aBC", "", -1, 0, {}},
      {"(a(?i)b)c", "aBc", "", 1, 3, {"aB"}},
      {"(?i-i)a", "A", "", -1, 0, {}},
      {"(?#comment)ab", "ab", "", 1, 2, {}},
      {"a.c", "a\nc", "", 1, 3, {}},
      {"a.c", "a\nc", "-s", -1, 0, {}},
      {"a.c", "a\rc", "-s", -1, 0, {}},
      {"a+", "aaa", "-g", 1, 1, {}},
      {"a+?", "aaa", "-g", 1, 1, {}},
      {"a*", "aaa", "-g", 1, 0, {}},
      {"(ab)+", "abab", "-g", 1, 2, {"ab"}},
      {"a b # comment\nc", "abc", "x", 1, 3, {}},
      {"a\\ b", "a b", "x", 1, 3, {}},
      // Lines: "^" and "$" are the input's ends unless modifier m.
      {"^b", "a\nb", "", -1, 0, {}},
      {"^b", "a\nb", "m", 3, 1, {}},
      {"a$", "a\n", "", -1, 0, {}},
      {"a$", "ba", "", 2, 1, {}},
      {"a$", "a\r\nb", "m", 1, 1, {}},
      {"^$", "a\r\n\r\nb", "m", 4, 0, {}},
      {"^\\n", "\r\n", "m", -1, 0, {}},
      {"\\r$", "\r\n", "m", -1, 0, {}},
      {"^.", "\rb", "m-s", 2, 1, {}},
      {"(?m)x$", "x\ny", "", 1, 1, {}},
      // The must-string shortcut never rejects a valid match.
      {"(?i).*abc", "xABC", "", 1, 4, {}},
      {".*(abc)?x", "x", "", 1, 1, {kUnset}},
      {"x*(ab|cd)e", "cde", "", 1, 3, {"cd"}},
      {"x*a(bc)?d", "ad", "", 1, 2, {kUnset}},
      // A prefix is looked for up to the last place it fits, in either case.
      {"<\\?(php)?", "<<a<?", "i", 4, 2, {kUnset}},
      {"<\\?(php)?", "<<a<?PHP", "i", 4, 5, {"PHP"}},
      {"<st", "<s<<<S<st", "", 7, 3, {}},
      {"<st", "<s<<<S<sT", "i", 7, 3, {}},
      {"<st", "<S<s", "i", -1, 0, {}},
  };
}

TEST(RegexEngine, MatchTable) {
  for (const MatchCase& c : MatchCases()) {
    SCOPED_TRACE("pattern \"" + c.Pattern + "\" subject \"" + c.Subject + "\" modifiers \"" +
                 c.Modifiers + "\"");
    TRegexEngine re;
    ApplyModifiers(re, c.Modifiers);
    re.SetExpression(c.Pattern);
    const bool matched = re.Exec(c.Subject);
    ASSERT_EQ(matched, c.Start >= 0);
    if (!matched) {
      EXPECT_EQ(re.MatchStart(0), -1);
      continue;
    }
    EXPECT_EQ(re.MatchStart(0), c.Start);
    EXPECT_EQ(re.MatchLength(0), c.Length);
    for (std::size_t g = 0; g < c.Groups.size(); ++g) {
      const int n = static_cast<int>(g) + 1;
      if (c.Groups[g] == kUnset) {
        EXPECT_EQ(re.MatchStart(n), -1) << "group " << n;
        EXPECT_EQ(re.MatchLength(n), -1) << "group " << n;
      } else {
        EXPECT_EQ(re.Match(n), c.Groups[g]) << "group " << n;
      }
    }
  }
}

TEST(RegexEngine, CyrillicCaseAndRanges) {
  TRegexEngine re;
  re.SetExpression("привет"_a);
  EXPECT_FALSE(re.Exec("ПРИВЕТ"_a));
  re.SetModifierI(true);
  ASSERT_TRUE(re.Exec("ну ПРИВЕТ"_a));
  EXPECT_EQ(re.MatchStart(0), 4);

  // ё and Ё lie outside the alphabetical runs of the page; modifier r adds them.
  TRegexEngine r;
  r.SetExpression("[а-я]+"_a);
  ASSERT_TRUE(r.Exec("ёж"_a));
  EXPECT_EQ(r.Match(0), "ёж"_a);
  r.SetModifierR(false);
  ASSERT_TRUE(r.Exec("ёж"_a));
  EXPECT_EQ(r.Match(0), "ж"_a);
  r.SetModifierR(true);
  r.SetExpression("[А-Я]+"_a);
  ASSERT_TRUE(r.Exec("xЁЖ"_a));
  EXPECT_EQ(r.Match(0), "ЁЖ"_a);
  // "а-Я" runs backwards in the page: both alphabets with r, an error without.
  r.SetExpression("[а-Я]+"_a);
  ASSERT_TRUE(r.Exec("xЁжЯ"_a));
  EXPECT_EQ(r.Match(0), "ЁжЯ"_a);
  r.SetModifierR(false);
  try {
    r.CompileExpression();
    FAIL() << "no error";
  } catch (const ERegexError& e) {
    EXPECT_EQ(e.ErrorCode, 109);
  }
  // Case-insensitive sets take the other case of Cyrillic members too.
  TRegexEngine s;
  s.SetModifierI(true);
  s.SetExpression("[б-г]+"_a);
  ASSERT_TRUE(s.Exec("аБвГд"_a));
  EXPECT_EQ(s.Match(0), "БвГ"_a);
  s.SetExpression("(ё)\\1"_a);
  EXPECT_TRUE(s.Exec("ёЁ"_a));
}

struct ErrorCase {
  std::string Pattern;
  int Code;
  int Position;
};

TEST(RegexEngine, CompileErrorTable) {
  std::string fifteenGroups;
  for (int i = 0; i < 15; ++i) fifteenGroups += "(a)";
  const std::vector<ErrorCase> cases = {
      {fifteenGroups, 102, 43},
      {"(ab", 103, 3},
      {"a(b|c", 103, 5},
      {"ab)", 104, 2},
      {"(a*)*", 106, 4},
      {"(a|)+", 106, 4},
      {"\\b{2}", 106, 2},
      {"(?i)*", 106, 4},
      {"a**", 107, 2},
      {"a*+", 107, 2},
      {"a{2}{3}", 107, 4},
      {"a??+", 107, 3},
      {"\\xG1", 108, 2},
      {"\\x4G", 108, 3},
      {"\\x{4G}", 108, 4},
      {"[z-a]", 109, 3},
      {"[a\\", 110, 3},
      {"[a-\\", 110, 4},
      {"\\x", 111, 2},
      {"\\x4", 111, 3},
      {"\\x{41", 111, 5},
      {"\\x{}", 111, 3},
      {"\\x{100}", 112, 6},
      {"[abc", 113, 4},
      {"[]", 113, 2},
      {"[^", 113, 2},
      {"*a", 115, 0},
      {"a|+b", 115, 2},
      {"(?", 127, 2},
      {"ab\\", 116, 3},
      {"a]", 119, 1},
      {"a}", 119, 1},
      {"a{123456789}", 122, 2},
      {"a{1,123456789}", 122, 4},
      {"a{3,2}", 124, 4},
      {"(?#abc", 125, 6},
      {"(?q)", 127, 2},
      {"(?i", 127, 2},
      {"(?:a)", 127, 2},
      {"(?=a)", 127, 2},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE("pattern \"" + c.Pattern + "\"");
    TRegexEngine re;
    re.SetExpression(c.Pattern);
    try {
      re.CompileExpression();
      ADD_FAILURE() << "compiled";
    } catch (const ERegexError& e) {
      EXPECT_EQ(e.ErrorCode, c.Code);
      EXPECT_EQ(e.CompilerErrorPos, c.Position);
      EXPECT_EQ(re.ErrorPosition(), c.Position);
      EXPECT_EQ(re.LastError(), c.Code);
      EXPECT_EQ(e.Message(),
                TRegexEngine::ErrorMsg(c.Code) + " (pos " + std::to_string(c.Position) + ")");
    }
    // A failed compile leaves no program but keeps the text.
    EXPECT_FALSE(re.IsCompiled());
    EXPECT_EQ(re.Expression(), c.Pattern);
  }
}

TEST(RegexEngine, FourteenGroupsAreTheLimit) {
  std::string pattern;
  std::string subject;
  for (int i = 0; i < 14; ++i) {
    pattern += "(.)";
    subject += static_cast<char>('a' + i);
  }
  TRegexEngine re;
  re.SetExpression(pattern);
  ASSERT_TRUE(re.Exec(subject));
  EXPECT_EQ(re.Match(14), "n");
  EXPECT_EQ(re.MatchStart(15), -1);
  EXPECT_EQ(re.MatchStart(-1), -1);
}

TEST(RegexEngine, MessagesOfEveryCode) {
  EXPECT_EQ(TRegexEngine::ErrorMsg(0), "No errors");
  EXPECT_EQ(TRegexEngine::ErrorMsg(109), "TRegexEngine(comp): Invalid [] Range");
  EXPECT_EQ(TRegexEngine::ErrorMsg(103), TRegexEngine::ErrorMsg(104));
  EXPECT_EQ(TRegexEngine::ErrorMsg(110), "TRegexEngine(comp): Parse Atom Trailing \\");
  EXPECT_EQ(TRegexEngine::ErrorMsg(111), "TRegexEngine(comp): No Hex Code After \\x");
  EXPECT_NE(TRegexEngine::ErrorMsg(126).find("'*?', '+?', '?\?' for complex"), std::string::npos);
  EXPECT_EQ(TRegexEngine::ErrorMsg(128),
            "TRegexEngine(comp): LinePairedSeparator must countain two different chars or no "
            "chars at all");
  EXPECT_EQ(TRegexEngine::ErrorMsg(1014), "TRegexEngine(exec): Loop Stack Exceeded");
  EXPECT_EQ(TRegexEngine::ErrorMsg(1015), "TRegexEngine(exec): Loop Without LoopEntry !");
  EXPECT_EQ(TRegexEngine::ErrorMsg(2000), "TRegexEngine(misc): Bad p-code imported");
  EXPECT_EQ(TRegexEngine::ErrorMsg(1013), "Unknown error");
  EXPECT_EQ(TRegexEngine::ErrorMsg(12345), "Unknown error");
  for (int code : {100, 101, 105, 114, 126, 1000, 1001, 1002, 1004, 1007, 1008, 1011})
    EXPECT_NE(TRegexEngine::ErrorMsg(code), "Unknown error") << code;
}

template <class F>
int ErrorCodeOf(F&& f) {
  try {
    f();
  } catch (const ERegexError& e) {
    return e.ErrorCode;
  }
  return 0;
}

TEST(RegexEngine, ErrorsWhileMatching) {
  // Eleven nested complex loops exceed the loop stack; ten do not.
  auto nested = [](int depth) {
    std::string s = "a";
    for (int i = 0; i < depth; ++i) s = "(" + s + ")+?";
    return s;
  };
  TRegexEngine re;
  re.SetExpression(nested(10));
  EXPECT_TRUE(re.Exec("aa"));
  re.SetExpression(nested(11));
  EXPECT_EQ(ErrorCodeOf([&] { re.Exec("aa"); }), 1014);
  EXPECT_EQ(re.LastError(), 1014);
  // Loops one after another do not add up.
  std::string sequence;
  for (int i = 0; i < 12; ++i) sequence += "(a)+?";
  re.SetExpression(sequence);
  EXPECT_TRUE(re.Exec(std::string(12, 'a')));

  TRegexEngine empty;
  EXPECT_EQ(ErrorCodeOf([&] { empty.Exec("x"); }), 1003);
  EXPECT_EQ(ErrorCodeOf([&] { empty.CompileExpression(); }), 1003);

  TRegexEngine noInput;
  noInput.SetExpression("a");
  EXPECT_EQ(ErrorCodeOf([&] { noInput.ExecPos(1); }), 1005);
  EXPECT_EQ(noInput.MatchStart(0), -1);
  ASSERT_TRUE(noInput.Exec("bab"));
  EXPECT_EQ(ErrorCodeOf([&] { noInput.ExecPos(0); }), 1006);
  EXPECT_FALSE(noInput.ExecPos(5));
  EXPECT_TRUE(noInput.ExecPos(2));
  EXPECT_FALSE(noInput.ExecPos(3));
  EXPECT_FALSE(noInput.ExecPos(4));

  try {
    TRegexEngine m;
    m.SetModifier(7, true);
    FAIL() << "no error";
  } catch (const ERegexError& e) {
    EXPECT_EQ(e.ErrorCode, 1013);
    EXPECT_EQ(e.Message(), "Unknown error");
  }
  TRegexEngine m;
  EXPECT_EQ(ErrorCodeOf([&] { (void)m.Modifier(0); }), 1013);

  TRegexEngine p;
  EXPECT_EQ(ErrorCodeOf([&] { p.SetLinePairedSeparator("aa"); }), 128);
  EXPECT_EQ(ErrorCodeOf([&] { p.SetLinePairedSeparator("abc"); }), 128);
  EXPECT_EQ(ErrorCodeOf([&] { p.SetLinePairedSeparator("a"); }), 128);
  EXPECT_EQ(p.LinePairedSeparator(), "\r\n");
  EXPECT_EQ(ErrorCodeOf([&] { p.SetLinePairedSeparator(""); }), 0);
  EXPECT_EQ(ErrorCodeOf([&] { p.SetLinePairedSeparator("ab"); }), 0);
}

TEST(RegexEngine, SearchFromAnOffset) {
  TRegexEngine re;
  re.SetExpression("ab");
  ASSERT_TRUE(re.Exec("abab"));
  EXPECT_EQ(re.MatchStart(0), 1);
  ASSERT_TRUE(re.ExecPos(2));
  EXPECT_EQ(re.MatchStart(0), 3);
  // "^" is the input's start, not the offset's.
  re.SetExpression("^a");
  ASSERT_TRUE(re.Exec("aa"));
  EXPECT_FALSE(re.ExecPos(2));
  EXPECT_EQ(re.MatchStart(0), -1);
  // The end of the input can be matched from the offset just past it.
  re.SetExpression("$");
  ASSERT_TRUE(re.Exec("aa"));
  EXPECT_EQ(re.MatchStart(0), 3);
  EXPECT_TRUE(re.ExecPos(3));
}

// Searching part of a caller's text in place: the part is the whole input.
TEST(RegexEngine, SearchInPlace) {
  const std::string line = "ab<?php x ?>cd";
  TRegexEngine re;
  re.SetExpression("^\\?>|\\bx");
  ASSERT_TRUE(re.ExecBuffer(line.data() + 8, 6));  // "x ?>cd"
  EXPECT_EQ(re.MatchStart(0), 1);
  EXPECT_EQ(re.Match(0), "x");
  ASSERT_TRUE(re.ExecBuffer(line.data() + 10, 4));  // "?>cd"
  EXPECT_EQ(re.Match(0), "?>");
  // The character after the part is not part of it.
  re.SetExpression("d$");
  EXPECT_FALSE(re.ExecBuffer(line.data(), 13));
  EXPECT_TRUE(re.ExecBuffer(line.data(), 14));
  re.SetExpression("c.*");
  ASSERT_TRUE(re.ExecBuffer(line.data(), 13));
  EXPECT_EQ(re.Match(0), "c");
  EXPECT_FALSE(re.ExecPos(14));

  EXPECT_TRUE(re.LooksBehind() == false);
  for (const char* e : {"^a", "\\Aa", "a\\b", "\\Ba", "(?m)a$"}) {
    re.SetExpression(e);
    re.CompileExpression();
    EXPECT_TRUE(re.LooksBehind()) << e;
  }
  re.SetExpression("a$|b\\Z");
  re.CompileExpression();
  EXPECT_FALSE(re.LooksBehind());
}

TEST(RegexEngine, ModifiersAndProperties) {
  TRegexEngine re;
  EXPECT_FALSE(re.Modifier(1));
  EXPECT_TRUE(re.Modifier(2));
  EXPECT_TRUE(re.Modifier(3));
  EXPECT_TRUE(re.Modifier(4));
  EXPECT_FALSE(re.Modifier(5));
  EXPECT_FALSE(re.Modifier(6));
  EXPECT_EQ(re.WhitespaceChars(), std::string(" \t\n\r\f"));
  EXPECT_EQ(re.LineBreakChars(), "\r\n");

  // A change of the modifiers recompiles.
  re.SetExpression("abc");
  EXPECT_FALSE(re.Exec("ABC"));
  re.SetModifier(1, true);
  EXPECT_TRUE(re.Exec("ABC"));

  // An invalid expression raises only when compiled; the text stays.
  re.SetExpression("[");
  EXPECT_EQ(re.Expression(), "[");
  EXPECT_EQ(ErrorCodeOf([&] { re.Exec("x"); }), 113);
  EXPECT_FALSE(re.IsCompiled());

  // Word characters decide \w and \b.
  TRegexEngine w;
  w.SetWordCharList("ab");
  w.SetExpression("\\w+\\b");
  ASSERT_TRUE(w.Exec("cabc"));
  EXPECT_EQ(w.Match(0), "ab");
  // Without line separators "^" stays the input's start even with m.
  TRegexEngine l;
  l.SetModifierM(true);
  l.SetLineBreakChars("");
  l.SetLinePairedSeparator("");
  l.SetExpression("^b");
  EXPECT_FALSE(l.Exec("a\nb"));
  l.SetLineBreakChars("|");
  EXPECT_TRUE(l.Exec("a|b"));

  int bits = 0;
  EXPECT_TRUE(TRegexEngine::ParseModifiersStr("iR-sG", bits));
  EXPECT_EQ(bits, TRegexEngine::MaskModI | TRegexEngine::MaskModR);
  EXPECT_FALSE(TRegexEngine::ParseModifiersStr("q", bits));
  EXPECT_EQ(bits, TRegexEngine::MaskModI | TRegexEngine::MaskModR);
}

TEST(RegexEngine, Shortcuts) {
  TRegexEngine re;
  re.SetExpression("abc");
  re.CompileExpression();
  EXPECT_EQ(re.FirstChar(), 'a');
  EXPECT_FALSE(re.Anchored());
  re.SetExpression("^abc");
  re.CompileExpression();
  EXPECT_TRUE(re.Anchored());
  re.SetExpression("a|b");
  re.CompileExpression();
  EXPECT_EQ(re.FirstChar(), -1);
  EXPECT_TRUE(re.FirstCharSet().test('a'));
  EXPECT_TRUE(re.FirstCharSet().test('b'));
  EXPECT_FALSE(re.FirstCharSet().test('c'));
  re.SetExpression("x*abc");
  re.CompileExpression();
  EXPECT_EQ(re.MustString(), "abc");
  // Only case-sensitive literals of the top-level chain qualify.
  re.SetExpression("(?i)x*abc");
  re.CompileExpression();
  EXPECT_EQ(re.MustString(), "");
  re.SetExpression("x*(abcdef)?d");
  re.CompileExpression();
  EXPECT_EQ(re.MustString(), "d");
  re.SetExpression("x*a(bc)?d");
  re.CompileExpression();
  EXPECT_EQ(re.MustString(), "d");
  // With modifier m the end of a line is a possible first position.
  re.SetExpression("(?m)$");
  re.CompileExpression();
  EXPECT_TRUE(re.FirstCharSet().test('\r'));
  EXPECT_TRUE(re.FirstCharSet().test('\n'));
}

// A minified line: the matcher keeps its backtrack stack on the heap.
TEST(RegexEngine, LongSubjectsDoNotExhaustTheStack) {
  std::string subject;
  for (int i = 0; i < 150000; ++i) subject += "ab";
  subject += "c";
  TRegexEngine re;
  re.SetExpression("(a|b)*c");
  ASSERT_TRUE(re.Exec(subject));
  EXPECT_EQ(re.MatchLength(0), static_cast<int>(subject.size()));
  EXPECT_EQ(re.Match(1), "b");

  re.SetExpression("(ab)*?c");
  ASSERT_TRUE(re.Exec(subject));
  EXPECT_EQ(re.MatchLength(0), static_cast<int>(subject.size()));
  re.SetExpression("(ab){2,}c");
  ASSERT_TRUE(re.Exec(subject));
  EXPECT_EQ(re.MatchStart(0), 1);

  subject.back() = 'x';
  re.SetExpression("(a|b)*x$");
  ASSERT_TRUE(re.Exec(subject));
  EXPECT_EQ(re.MatchStart(0), 1);
}

// A pass through a loop that consumes nothing (a back-reference to an empty
// group) ends the loop instead of repeating forever.
TEST(RegexEngine, EmptyPassesEndALoop) {
  TRegexEngine re;
  re.SetExpression("()(\\1|\\1)*x");
  ASSERT_TRUE(re.Exec("zx"));
  EXPECT_EQ(re.MatchStart(0), 2);
  re.SetExpression("()(\\1){2,5}?x");
  ASSERT_TRUE(re.Exec("zx"));
  EXPECT_EQ(re.MatchStart(0), 2);
  re.SetExpression("(a*)(\\1)*b");
  ASSERT_TRUE(re.Exec("b"));
  re.SetExpression("(a*)(\\1)+b");
  ASSERT_TRUE(re.Exec("aab"));
  EXPECT_EQ(re.Match(0), "aab");
  EXPECT_EQ(re.Match(1), "a");
  re.SetExpression("(a*)\\1*b");
  ASSERT_TRUE(re.Exec("b"));
}

// A search whose backtrack stack outgrows its bound ends as a failed match
// with an error code; nothing is raised and the engine stays usable.
TEST(RegexEngine, RunawayBacktrackingEndsWithAnError) {
  std::string pattern = "a";
  for (int i = 0; i < 13; ++i) pattern = "(" + pattern + "|b)";
  pattern = "(" + pattern + ")*x";
  TRegexEngine re;
  re.SetExpression(pattern);
  EXPECT_FALSE(re.Exec(std::string(60000, 'a') + "x"));
  EXPECT_EQ(re.LastError(), TRegexEngine::reeRunawaySearch);
  EXPECT_EQ(re.MatchStart(0), -1);
  // Shorter subjects are fine, and so is the engine afterwards.
  EXPECT_TRUE(re.Exec(std::string(1000, 'a') + "x"));
  EXPECT_EQ(re.LastError(), 0);
}

// Searches that backtrack without end give up after their step budget with
// the runaway error (the engine stays usable); those whose outcome from a
// point depends on the position alone, as marker expressions do, are
// searched in time linear in the subject, however many starts fail.
TEST(RegexEngine, SearchesStayWithinTheirStepBudget) {
  std::string xs = "y";
  xs.append(40, 'x');
  for (const char* runaway : {"(x+x+){2,}y", "(x+)+\\1y"}) {
    SCOPED_TRACE(runaway);
    TRegexEngine re;
    re.SetExpression(runaway);
    EXPECT_FALSE(re.Exec(xs));
    EXPECT_EQ(re.LastError(), TRegexEngine::reeRunawaySearch);
    EXPECT_EQ(re.MatchStart(0), -1);
    EXPECT_LE(re.LastSearchSteps(),
              TRegexEngine::StepBudgetBase + TRegexEngine::StepBudgetPerChar * 42 + 1);
    EXPECT_TRUE(re.Exec("xxxxy"));
    EXPECT_EQ(re.LastError(), 0);
    EXPECT_EQ(re.MatchStart(0), 1);
  }
  EXPECT_EQ(TRegexEngine::ErrorMsg(TRegexEngine::reeRunawaySearch),
            "TRegexEngine(exec): Runaway Search");

  struct Case {
    const char* Expression;
    bool Caseless;
    std::string Subject;
    const char* Tail;  // makes the subject match, from Start
    int Start;
    long long StepsPerChar = 40;
  };
  auto repeated = [](std::string head, const std::string& unit, std::size_t size) {
    while (head.size() < size) head += unit;
    return head;
  };
  const std::size_t n = 200000;
  const Case cases[] = {
      {"(x+x+)+y", false, repeated("y", "x", n), "y", 2},
      // Every place after the first try is known to fail: each start
      // costs a few steps, the first one a few more per character.
      {"(x|xx)+y", false, repeated("y", "x", n), "y", 2, 80},
      {"x*x*x*y", true, repeated("", "x", n), "Y", 1},
      {"<style[^>]*>", true, repeated("", "<style ", n), ">", 1},
      {"<script.+language=(\"|')?javascript(\"|')?[^>]*>", true,
       repeated("", "<script language=x ", n), "<SCRIPT language='javascript'>", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expression);
    TRegexEngine re;
    re.SetModifierI(c.Caseless);
    re.SetExpression(c.Expression);
    EXPECT_FALSE(re.Exec(c.Subject));
    EXPECT_EQ(re.LastError(), 0);
    EXPECT_LT(re.LastSearchSteps(), c.StepsPerChar * static_cast<long long>(c.Subject.size()));
    ASSERT_TRUE(re.Exec(c.Subject + c.Tail));
    EXPECT_EQ(re.MatchStart(0), c.Start);
    EXPECT_EQ(re.MatchStart(0) - 1 + re.MatchLength(0),
              static_cast<int>(c.Subject.size() + std::strlen(c.Tail)));
  }
}

// Nested alternatives and repeats over a subject they cannot match try every
// way of splitting it, a number that grows exponentially with its length.
// Each place (a point of the expression at a position of the subject) from
// which the rest has failed is remembered, so the search takes steps
// polynomial in the length, ends without an error, and answers as before.
TEST(RegexEngine, NestedAlternativesCostPolynomialSteps) {
  struct Case {
    const char* Expression;
    std::string (*Subject)(int Size);
  };
  const Case cases[] = {
      {"(x|xx)+y",
       [](int n) {
         std::string s = "y";
         return s.append(static_cast<std::size_t>(n), 'x');
       }},
      {"(a|a)*\\d", [](int n) { return std::string(static_cast<std::size_t>(n), 'a'); }},
      {"((a|ab|b)+|ba)*[cd]", [](int n) { return std::string(static_cast<std::size_t>(n), 'a') + "bab"; }},
      {"((x|xx)(y|x)?)+[z]", [](int n) { return std::string(static_cast<std::size_t>(n), 'x') + "y"; }},
      {"^(\\w+\\s?)*$", [](int n) { return std::string(static_cast<std::size_t>(n), 'w') + "!"; }},
      {"(a|b|ab)*(c|abc)", [](int n) { return std::string(static_cast<std::size_t>(n) / 2, 'a') + "ba"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Expression);
    TRegexEngine re;
    re.SetExpression(c.Expression);
    long long steps[3] = {};
    const int sizes[3] = {40, 80, 160};
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(re.Exec(c.Subject(sizes[i])));
      EXPECT_EQ(re.LastError(), 0) << "length " << sizes[i];
      steps[i] = re.LastSearchSteps();
    }
    // Twice the length, at most eight times the steps: no worse than cubic.
    EXPECT_LE(steps[2], 8 * steps[1]);
    EXPECT_LE(steps[1], 8 * steps[0]);
  }
}

}  // namespace
