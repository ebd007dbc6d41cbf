/*
 * Compares the VBScript scanner's output with literal strings, one line at a time. Each expected
 * string lists the tokens as bracketed text followed by the kind, then the range left at the end
 * of the line. The scanner carries nothing between lines, so the cases are independent and that
 * range is 0 throughout. The last test drives a highlighter object directly for its attributes,
 * filter, identifier characters and sample.
 */
#include <gtest/gtest.h>

#include "highlighters/HighlighterVBScript.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Vb() { return Language("vbscript"); }

struct Case {
  const char* line;
  const char* expected;
};

}  // namespace

TEST(VBScriptHighlighter, Tokens) {
  // Keywords match in any letter case and the token keeps the source spelling. "<=" is one Symbol,
  // but "=<" splits into "=" and "<". An unclosed quote or "#" takes the rest of the line as a
  // String.
  const Case cases[] = {
      {"end function", "[end]Key [ ]Space [function]Key -> 0"},
      {"END FUNCTION", "[END]Key [ ]Space [FUNCTION]Key -> 0"},
      {"eNd FuNcTiOn", "[eNd]Key [ ]Space [FuNcTiOn]Key -> 0"},
      {"  for i = 0 to 10",
       "[  ]Space [for]Key [ ]Space [i]Identifier [ ]Space [=]Symbol [ ]Space [0]Number [ ]Space "
       "[to]Key [ ]Space [10]Number -> 0"},
      {"<> <= >= =< <", "[<>]Symbol [ ]Space [<=]Symbol [ ]Space [>=]Symbol [ ]Space [=]Symbol "
                        "[<]Symbol [ ]Space [<]Symbol -> 0"},
      {"d = #1/2/2003# #open", "[d]Identifier [ ]Space [=]Symbol [ ]Space [#1/2/2003#]String "
                               "[ ]Space [#open]String -> 0"},
      {"x = \"it's\" ' note \"q\"",
       "[x]Identifier [ ]Space [=]Symbol [ ]Space [\"it's\"]String [ ]Space "
       "[' note \"q\"]Comment -> 0"},
      // A doubled quote closes the string and opens the next one; three
      // quotes open one.
      {"\"a\"\"b\"", "[\"a\"]String [\"b\"]String -> 0"},
      {"\"\"\"a\" \"\"", "[\"\"\"a\"]String [ ]Space [\"\"]String -> 0"},
      {"\"open", "[\"open]String -> 0"},
      {"Rem not a comment", "[Rem]Key [ ]Space [not]Key [ ]Space [a]Identifier [ ]Space "
                            "[comment]Identifier -> 0"},
      {"x1 _y 1.5E3e 2", "[x1]Identifier [ ]Space [_y]Identifier [ ]Space [1.5E3e]Number [ ]Space "
                         "[2]Number -> 0"},
      {"a!$\\|\x7F\xC0", "[a]Identifier [!]Identifier [$]Identifier [\\]Identifier "
                         "[|]Identifier [\x7F]Identifier [\xC0]Identifier -> 0"},
      {"\t \x01x", "[\t \x01]Space [x]Identifier -> 0"},
      {"a\rb\r\nc\n",
       "[a]Identifier [\r]Space [b]Identifier [\r\n]Space [c]Identifier [\n]Space -> 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Vb(), c.line), c.expected) << c.line;
}

// The 7 given to SetRange is dropped, and a scan started from range 5 still ends in 0.
TEST(VBScriptHighlighter, KeepsNoStateBetweenLines) {
  TVBScriptHighlighter hl(nullptr);
  hl.SetRange(7);
  EXPECT_EQ(hl.GetRange(), 0);
  EXPECT_EQ(BriefScan(Vb(), "x", 5), "[x]Identifier -> 0");
}

TEST(VBScriptHighlighter, Properties) {
  TVBScriptHighlighter hl(nullptr);
  EXPECT_EQ(TVBScriptHighlighter::GetLanguageName(), "MS VBScript");
  EXPECT_EQ(hl.DefaultFilter(), "VBScript Files (*.vbs)|*.vbs");
  EXPECT_FALSE(hl.IsFilterStored());
  hl.SetDefaultFilter("x|*.x");
  EXPECT_TRUE(hl.IsFilterStored());
  EXPECT_EQ(hl.GetAttributeCount(), 7);
  EXPECT_EQ(hl.CommentAttri()->Name(), "Comment");
  EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(hl.KeyAttri()->Name(), "Reserved Word");
  EXPECT_EQ(hl.KeyAttri()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(hl.KeyAttri()->StyleDefault(), TFontStyles{fsBold});
  // Indexes 0 to 5 follow a fixed order; the number attribute has no index here, and 6 answers
  // null.
  EXPECT_EQ(hl.GetDefaultAttribute(0), hl.CommentAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(1), hl.IdentifierAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(2), hl.KeyAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(3), hl.StringAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(4), hl.SpaceAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(5), hl.SymbolAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(6), nullptr);
  const TCodeCharSet ident = hl.GetIdentChars();
  // In Latin-1, 0xC0 is a letter while 0xD7 and 0xF7 are the multiplication and division signs.
  // "$" is no identifier character either, though the scanner gives it the Identifier kind.
  EXPECT_TRUE(ident.Contains('_'));
  EXPECT_TRUE(ident.Contains('\xC0'));
  EXPECT_FALSE(ident.Contains('\xD7'));
  EXPECT_FALSE(ident.Contains('\xF7'));
  EXPECT_FALSE(ident.Contains('$'));
  EXPECT_EQ(hl.GetSampleSource().substr(0, 23), "' Syntax highlighting\r\n");
  // The attribute of a token follows its kind; a character without a
  // procedure of its own is styled as an identifier.
  const AnsiString line1 = "1 !";
  // SetLine already stands on the first token, so "1" is read before any Next; two calls pass the
  // blank and reach "!".
  hl.SetLine(line1, 0);
  EXPECT_EQ(hl.GetTokenAttribute(), hl.NumberAttri());
  hl.Next();
  hl.Next();
  EXPECT_EQ(hl.GetTokenAttribute(), hl.IdentifierAttri());
  hl.Next();
  EXPECT_TRUE(hl.GetEol());
  EXPECT_EQ(hl.GetTokenAttribute(), nullptr);
}
