/*
 * Checks the JavaScript scanner line by line, with the tokens and the final range written as one
 * string. Two tables drive it: a general one, and one for quotes that follow runs of backslashes.
 * Only an open block comment is carried to the next line here; an unclosed string ends with its
 * line. A last test reads the scanner's attributes and defaults and then steps through a line by
 * hand.
 */
#include <gtest/gtest.h>

#include "highlighters/HighlighterJScript.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Js() { return Language("js"); }

// The expected string lists the tokens with their kinds and then the final range: 0 for plain
// code, 1 inside a block comment.
struct Case {
  const char* line;
  int range;
  const char* expected;
};

}  // namespace

TEST(JScriptHighlighter, Tokens) {
  // Case decides the kind: "onLoad" is an event, "onload" a plain identifier. Numbers are digits
  // or complete hex only, so "0xg" splits into "0" and "xg", and "1e5" into "1" and "e5". Three
  // dots form one symbol while two dots form two. Three quotes in a row open one string that runs
  // to the next quote, which is why "'''a'b'" gives "'''a'", "b" and a last string made of a lone
  // quote.
  const Case cases[] = {
      {"onLoad onload NaN Math", 0,
       "[onLoad]Event [ ]Space [onload]Identifier [ ]Space [NaN]Key [ ]Space [Math]NonReservedKey -> 0"},
      {"0x1F 0xg 12x3 1e5", 0,
       "[0x1F]Number [ ]Space [0]Number [xg]Identifier [ ]Space [12]Number [x3]Identifier [ ]Space "
       "[1]Number [e5]Identifier -> 0"},
      {"1f 0x1fe", 0, "[1]Number [f]Identifier [ ]Space [0x1fe]Number -> 0"},
      {"a...b 1..2 1...2", 0,
       "[a]Identifier [...]Symbol [b]Identifier [ ]Space [1]Number [.]Symbol [.]Symbol [2]Number "
       "[ ]Space [1]Number [...]Symbol [2]Number -> 0"},
      {"  i += @; // illegal character", 0,
       "[  ]Space [i]Identifier [ ]Space [+=]Symbol [ ]Space [@]Unknown [;]Symbol [ ]Space "
       "[// illegal character]Comment -> 0"},
      {"'a\\'b' x", 0, "['a\\'b']String [ ]Space [x]Identifier -> 0"},
      {"\"open", 0, "[\"open]String -> 0"},
      {"/* a", 0, "[/* a]Comment -> 1"},
      {"", 1, "-> 1"},
      {"b */ c", 1, "[b */]Comment [ ]Space [c]Identifier -> 0"},
      {"'''a'b'", 0, "['''a']String [b]Identifier [']String -> 0"},
      {"\t \t", 0, "[\t \t]Space -> 0"},
      {"\xC0\xFF", 0, "[\xC0]Unknown [\xFF]Unknown -> 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Js(), c.line, c.range), c.expected) << c.line;
}

// A string closes at a quote unless an odd run of backslashes stands before
// it, so a string that ends in an escaped backslash closes.
TEST(JScriptHighlighter, EscapedQuotesCountBackslashes) {
  // The C++ literals double each backslash. The first row is really "a\\" + b: two backslashes, an
  // even run, so the quote closes the string. The second has three before its first inner quote,
  // which is therefore escaped, and the quote after it closes.
  const Case cases[] = {
      {"\"a\\\\\" + b", 0, "[\"a\\\\\"]String [ ]Space [+]Symbol [ ]Space [b]Identifier -> 0"},
      {"\"a\\\\\\\"\" b", 0, "[\"a\\\\\\\"\"]String [ ]Space [b]Identifier -> 0"},
      {"'\\\\' + '\\\\\\\\'", 0, "['\\\\']String [ ]Space [+]Symbol [ ]Space ['\\\\\\\\']String -> 0"},
      {"\"\\\"\" x", 0, "[\"\\\"\"]String [ ]Space [x]Identifier -> 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Js(), c.line, c.range), c.expected) << c.line;
}

TEST(JScriptHighlighter, Properties) {
  TJScriptHighlighter hl(nullptr);
  EXPECT_EQ(TJScriptHighlighter::GetLanguageName(), "JavaScript");
  EXPECT_EQ(hl.DefaultFilter(), "Javascript Files (*.js)|*.js");
  EXPECT_FALSE(hl.IsFilterStored());
  std::vector<std::string> names;
  // The attributes come out in name order, not in the order of the token kinds. There is no
  // attribute named for unknown characters.
  for (int i = 0; i < hl.GetAttributeCount(); ++i) names.push_back(hl.GetAttribute(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Comment", "Event", "Identifier", "Non-reserved Keyword",
                                             "Number", "Reserved Word", "Space", "String", "Symbol"}));
  EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(hl.EventAttri()->Style(), TFontStyles{});
  EXPECT_EQ(hl.GetDefaultAttribute(0), hl.CommentAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(1), hl.IdentifierAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(2), hl.KeyAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(3), hl.StringAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(4), hl.SpaceAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(5), hl.SymbolAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(6), nullptr);
  // 0xFF counts as a word character here although the scanner itself returns that byte as Unknown;
  // the two sets are not the same.
  EXPECT_TRUE(hl.GetIdentChars().Contains('\xFF'));
  EXPECT_FALSE(hl.GetIdentChars().Contains('\xF7'));
  EXPECT_EQ(SplitLines(hl.GetSampleSource()).size(), 15u);

  const std::string line = "onClick = x; /* c */";
  hl.ResetRange();
  // SetLine makes "onClick" the current token at once, so its attribute can be read without a call
  // to Next.
  hl.SetLine(line, 0);
  EXPECT_EQ(hl.GetTokenAttribute(), hl.EventAttri());
  hl.NextToEol();
  // NextToEol passes over the remaining tokens, the comment included, and at the end of a line
  // there is no token and so no attribute.
  EXPECT_EQ(hl.GetTokenAttribute(), nullptr);
  EXPECT_GE(RegisteredHighlighters().IndexOfClass(TJScriptHighlighter::StaticClass()), 0);
}
