/*
 * Checks the PHP scanner one line at a time, with a range passed in and the resulting tokens and
 * range compared as text. Most rows concern double-quoted strings, where variables are separate
 * tokens and the text around them goes on as string. Comments and both kinds of string can stay
 * open across lines, which the start ranges of later rows pick up. The other tests cover a
 * restored variable range, the scanner's properties and the attribute of each token.
 */
#include <gtest/gtest.h>

#include "highlighters/HighlighterPHP.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Php() { return Language("php"); }

// The expected text ends with the final range: 0 is plain code, 1 and 2 an open single-quoted or
// double-quoted string, 3 an open comment.
struct Case {
  const char* line;
  int range;
  const char* expected;
};

}  // namespace

TEST(PhpHighlighter, Tokens) {
  // In a double-quoted string, a variable in braces runs to the matching brace, so "{$a{$b}}" is
  // one token. An index joins the variable only if it is literal and closed; with "$a[$i]" the
  // bracket falls back to string text. If the brace never closes, the variable takes the rest of
  // the line and the string stays open. A line that begins inside a string with a variable first
  // yields an empty String token. Numbers take a minus sign, so "1-2" is a single number.
  const Case cases[] = {
      {"ECHO Echo echo echo1", 0, "[ECHO]Key [ ]Space [Echo]Key [ ]Space [echo]Key [ ]Space [echo1]Identifier -> 0"},
      {"$ x", 0, "[$]Variable [ ]Space [x]Identifier -> 0"},
      {"0x1F 1e-5 1-2", 0, "[0x1F]Number [ ]Space [1e-5]Number [ ]Space [1-2]Number -> 0"},
      {"1.5g", 0, "[1.5]Number [g]Identifier -> 0"},
      {"1..5", 0, "[1]Number [.]Symbol [.]Symbol [5]Number -> 0"},
      {"\xC0\xE1\xD7\xF7", 0, "[\xC0]Unknown [\xE1]Unknown [\xD7]Unknown [\xF7]Unknown -> 0"},
      {"\"a $b c\"", 0, "[\"a ]String [$b]Variable [ c\"]String -> 0"},
      {"\"\\$b\"", 0, "[\"\\$b\"]String -> 0"},
      {"\"{$a['x']}\"", 0, "[\"]String [{$a['x']}]Variable [\"]String -> 0"},
      {"\"${a}\"", 0, "[\"]String [${a}]Variable [\"]String -> 0"},
      {"\"{$a{$b}}x\"", 0, "[\"]String [{$a{$b}}]Variable [x\"]String -> 0"},
      {"\"$a[$i]\"", 0, "[\"]String [$a]Variable [[]String [$i]Variable []\"]String -> 0"},
      {"\"$o->p->q[0]\"", 0, "[\"]String [$o->p->q[0]]Variable [\"]String -> 0"},
      {"\"$a['k' x\"", 0, "[\"]String [$a]Variable [['k' x\"]String -> 0"},
      {"\"${a\"", 0, "[\"]String [${a\"]Variable -> 2"},
      {"'it\\'s'", 0, "['it\\'s']String -> 0"},
      {"\"\\\\\" x", 0, "[\"\\\\\"]String [ ]Space [x]Identifier -> 0"},
      {"'a\\\\\\'b'", 0, "['a\\\\\\'b']String -> 0"},
      {"/* a", 0, "[/* a]Comment -> 3"},
      {"'a", 0, "['a]String -> 1"},
      {"\"a", 0, "[\"a]String -> 2"},
      {"", 3, "-> 3"},
      {"", 1, "-> 1"},
      {"b */ c", 3, "[b */]Comment [ ]Space [c]Identifier -> 0"},
      {"x' y", 1, "[x']String [ ]Space [y]Identifier -> 0"},
      {"$v x\"", 2, "[]String [$v]Variable [ x\"]String -> 0"},
      {"# c /*", 0, "[# c /*]Comment -> 0"},
      {"// c /*", 0, "[// c /*]Comment -> 0"},
      {"<<= << <= < |= || | -> -- -=", 0,
       "[<<=]Symbol [ ]Space [<<]Symbol [ ]Space [<=]Symbol [ ]Space [<]Symbol [ ]Space [|=]Symbol "
       "[ ]Space [||]Symbol [ ]Space [|]Symbol [ ]Space [->]Symbol [ ]Space [--]Symbol [ ]Space "
       "[-=]Symbol -> 0"},
      // A range above 4 scans as plain code.
      {"x", 9, "[x]Identifier -> 0"},
      {"'a", 200, "['a]String -> 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Php(), c.line, c.range), c.expected) << c.line;
}

// A variable range restored at a line that holds no variable start takes no
// step past the end of the line.
TEST(PhpHighlighter, VariableRangeAtAnyCharacterStaysInsideTheLine) {
  // Even an empty line gives one token here, empty and of kind Variable, and the range falls back
  // to the double-quoted string.
  EXPECT_EQ(BriefScan(Php(), "", TPHPHighlighter::rsVariable), "[]Variable -> 2");
  EXPECT_EQ(BriefScan(Php(), "$", TPHPHighlighter::rsVariable), "[$]Variable -> 2");
  EXPECT_EQ(BriefScan(Php(), "${", TPHPHighlighter::rsVariable), "[${]Variable -> 2");
  EXPECT_EQ(BriefScan(Php(), "{", TPHPHighlighter::rsVariable), "[{]Variable -> 2");
}

TEST(PhpHighlighter, Properties) {
  TPHPHighlighter hl(nullptr);
  EXPECT_EQ(TPHPHighlighter::GetLanguageName(), "PHP");
  EXPECT_EQ(hl.DefaultFilter(), "PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc");
  EXPECT_FALSE(hl.IsFilterStored());
  hl.SetDefaultFilter("PHP|*.php");
  // Setting a filter other than the built-in one is what marks it as stored, so the default has to
  // be checked before this point.
  EXPECT_TRUE(hl.IsFilterStored());

  // Attributes in name order, with the styles the language gives them.
  std::vector<std::string> names;
  for (int i = 0; i < hl.GetAttributeCount(); ++i) names.push_back(hl.GetAttribute(i)->Name());
  EXPECT_EQ(names, (std::vector<std::string>{"Comment", "Identifier", "Number", "Reserved Word",
                                             "Space", "String", "Symbol", "Variable"}));
  EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(hl.KeyAttri()->StyleDefault(), TFontStyles{fsBold});
  for (int i = 0; i < hl.GetAttributeCount(); ++i) {
    EXPECT_EQ(hl.GetAttribute(i)->Foreground(), clNone);
    EXPECT_EQ(hl.GetAttribute(i)->Background(), clNone);
  }

  EXPECT_EQ(hl.GetDefaultAttribute(0), hl.CommentAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(1), hl.IdentifierAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(2), hl.KeyAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(3), hl.StringAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(4), hl.SpaceAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(5), hl.SymbolAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(6), nullptr);

  const TCodeCharSet ident = hl.GetIdentChars();
  for (int c = 0; c < 256; ++c) {
    const bool expected = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' ||
                          (c >= 'a' && c <= 'z') || (c >= 192 && c != 215 && c != 247);
    // The cast makes codes above 127 negative where char is signed, so the set has to treat them
    // as bytes. From 192 up every code is a word character except 215 and 247.
    EXPECT_EQ(ident.Contains(static_cast<char>(c)), expected) << c;
  }

  const std::string sample = hl.GetSampleSource();
  // The first line is 22 characters plus CR and LF, 24 in all.
  EXPECT_EQ(sample.substr(0, 24), "// Syntax highlighting\r\n");
  EXPECT_EQ(SplitLines(sample).size(), 12u);
  EXPECT_EQ(sample.back(), '}');

  EXPECT_GE(RegisteredHighlighters().IndexOfClass(TPHPHighlighter::StaticClass()), 0);
}

TEST(PhpHighlighter, TokenAttributes) {
  TPHPHighlighter hl(nullptr);
  hl.ResetRange();
  const std::string line = "$a = 'x'; // c";
  hl.SetLine(line, 0);
  std::vector<TCodeHighlighterAttributes*> attrs;
  // The first token is current right after SetLine, so the attribute is read before Next; the
  // other order would lose the "$a".
  for (; !hl.GetEol(); hl.Next()) attrs.push_back(hl.GetTokenAttribute());
  EXPECT_EQ(attrs, (std::vector<TCodeHighlighterAttributes*>{
                       hl.VariableAttri(), hl.SpaceAttri(), hl.SymbolAttri(), hl.SpaceAttri(),
                       hl.StringAttri(), hl.SymbolAttri(), hl.SpaceAttri(), hl.CommentAttri()}));
  EXPECT_EQ(hl.GetTokenAttribute(), nullptr);  // the end of the line
  const std::string unknown = "\xC0";
  hl.SetLine(unknown, 1);
  // Unknown characters have no attribute of their own and are shown with that of identifiers.
  EXPECT_EQ(hl.GetTokenAttribute(), hl.IdentifierAttri());
}
