/*
 * Checks the Perl highlighter by scanning single lines and comparing the tokens, written as
 * bracketed text plus kind and a final range, with expected strings. The sample source and a table
 * of edge cases cover the scanner, and a last test covers names, styles, identifier characters and
 * the word hash. The expected results all end in range 0, so unlike a scanner with multi-line
 * comments, no case here hands open state to a following line.
 */
#include <gtest/gtest.h>

#include "highlighters/HighlighterPerl.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Perl() { return Language("perl"); }

// Has no start range, so BriefScan is called with its default.
struct Case {
  const char* line;
  const char* expected;
};

}  // namespace

TEST(PerlHighlighter, SampleSource) {
  TPerlHighlighter hl(nullptr);
  const auto lines = SplitLines(hl.GetSampleSource());
  // A fatal check, because the fixed indexes below would read past the end of a shorter sample.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(Brief(Perl(), ScanLine(hl, lines[0], 0)), "[#!/bin/perl]Comment -> 0");
  EXPECT_EQ(Brief(Perl(), ScanLine(hl, lines[2], 0)),
            "[use]Key [ ]Space [sigtrap]Pragma [;]Symbol -> 0");
  // Only particular names count as variables: "$_" is a Variable, while the user's own
  // "$password1" is an Identifier.
  EXPECT_EQ(Brief(Perl(), ScanLine(hl, lines[4], 0)),
            "[$_]Variable [ ]Space [=]Symbol [ ]Space [$password1]Identifier [;]Symbol -> 0");
  EXPECT_EQ(Brief(Perl(), ScanLine(hl, lines[6], 0)),
            "[        ]Space [while]Key [ ]Space [(]Symbol [$_]Variable [ ]Space [ne]Operator "
            "[ ]Space [\"fred\"]String [)]Symbol [    ]Space [{]Symbol -> 0");
  EXPECT_EQ(Brief(Perl(), ScanLine(hl, lines[7], 0)),
            "[                ]Space [sleep]Key [ ]Space [5]Number [;]Symbol -> 0");
}

// Word lookup is case-sensitive, so "print" is a key but "Print" is not, and "$ARGV" is a Variable
// but "$argv" is not.
TEST(PerlHighlighter, Tokens) {
  // In double quotes a backslash protects the next character, so what matters is whether the run
  // before a quote is even or odd: two backslashes let the quote close the string, three keep it
  // open. Single quotes ignore this, and 'a\' ends at its second quote. An unclosed string runs to
  // the end of the line. Special variables take a single digit, so "$12" splits into "$1" and the
  // number 2. "$^W" is one token, but "$^Q" breaks into three. "x=" is one operator only when the
  // two characters touch.
  const Case cases[] = {
      {"$ARGV @ARGV %INC $argv @argv", "[$ARGV]Variable [ ]Space [@ARGV]Variable [ ]Space "
                                       "[%INC]Variable [ ]Space [$argv]Identifier [ ]Space "
                                       "[@argv]Identifier -> 0"},
      {"<=> **= ... .. .= .x;", "[<=>]Symbol [ ]Space [**=]Symbol [ ]Space [...]Symbol [ ]Space "
                                "[..]Symbol [ ]Space [.=]Symbol [ ]Space [.]Symbol [x]Identifier "
                                "[;]Symbol -> 0"},
      {"x =", "[x]Identifier [ ]Space [=]Symbol -> 0"},
      {"x= x", "[x=]Symbol [ ]Space [x]Symbol -> 0"},
      {"%= % %h", "[%=]Symbol [ ]Space [%]Identifier [ ]Space [%h]Identifier -> 0"},
      {"%", "[%]Symbol -> 0"},
      {"\"open \\\" string", "[\"open \\\" string]String -> 0"},
      {"\"a\\\\\" b", "[\"a\\\\\"]String [ ]Space [b]Identifier -> 0"},
      {"\"a\\\\\\\"b\"", "[\"a\\\\\\\"b\"]String -> 0"},
      {"'a\\' b'", "['a\\']String [ ]Space [b]Identifier [']String -> 0"},
      {"\"\"\"x\" \"\"", "[\"\"\"x\"]String [ ]Space [\"\"]String -> 0"},
      // "-" belongs to a number only as the sign of an exponent.
      {"1e-5 10-5 0x1F 1_000 1..2", "[1e-5]Number [ ]Space [10]Number [-]Symbol [5]Number "
                                    "[ ]Space [0x1F]Number [ ]Space [1_000]Number [ ]Space "
                                    "[1]Number [..]Symbol [2]Number -> 0"},
      {"12abc 1.5E-3", "[12abc]Number [ ]Space [1.5E-3]Number -> 0"},
      // A "." is a number only before a digit; elsewhere it is the operator.
      {".5 $a . $b $c.$d", "[.5]Number [ ]Space [$a]Identifier [ ]Space [.]Symbol [ ]Space "
                           "[$b]Identifier [ ]Space [$c]Identifier [.]Symbol [$d]Identifier -> 0"},
      {"$1 $12 $$ $& $^W $^Q $^ $,", "[$1]Variable [ ]Space [$1]Variable [2]Number [ ]Space "
                                     "[$$]Variable [ ]Space [$&]Variable [ ]Space [$^W]Variable "
                                     "[ ]Space [$]Identifier [^]Symbol [Q]Identifier [ ]Space "
                                     "[$]Identifier [^]Symbol [ ]Space [$]Identifier [,]Symbol "
                                     "-> 0"},
      {"$^", "[$^]Variable -> 0"},
      {"and cmp eq ge gt le lt ne not or xor", "[and]Operator [ ]Space [cmp]Operator [ ]Space "
                                               "[eq]Operator [ ]Space [ge]Operator [ ]Space "
                                               "[gt]Operator [ ]Space [le]Operator [ ]Space "
                                               "[lt]Operator [ ]Space [ne]Operator [ ]Space "
                                               "[not]Operator [ ]Space [or]Operator [ ]Space "
                                               "[xor]Operator -> 0"},
      {"print Print PRINT",
       "[print]Key [ ]Space [Print]Identifier [ ]Space [PRINT]Identifier -> 0"},
      {"use strict; use vars", "[use]Key [ ]Space [strict]Pragma [;]Symbol [ ]Space [use]Key "
                               "[ ]Space [vars]Pragma -> 0"},
      {"` \x7F \xFF", "[`]Unknown [ ]Space [\x7F]Unknown [ ]Space [\xFF]Unknown -> 0"},
      {"# comment \"x", "[# comment \"x]Comment -> 0"},
  };
  // The failing source line is printed, since the expected text alone does not show how escapes
  // were meant.
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Perl(), c.line), c.expected) << c.line;
}

TEST(PerlHighlighter, Properties) {
  TPerlHighlighter hl(nullptr);
  EXPECT_EQ(TPerlHighlighter::GetLanguageName(), "Perl");
  EXPECT_EQ(hl.DefaultFilter(), "Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi");
  EXPECT_EQ(hl.GetAttributeCount(), 11);
  EXPECT_EQ(hl.InvalidAttri()->Name(), "Illegal Char");
  EXPECT_EQ(hl.OperatorAttri()->Name(), "Operator");
  EXPECT_EQ(hl.PragmaAttri()->Name(), "Pragma");
  EXPECT_EQ(hl.PragmaAttri()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(hl.VariableAttri()->Style(), TFontStyles{fsBold});
  // The hex literal is an unsigned int, so the cast turns it into a TColor for the comparison.
  EXPECT_EQ(hl.SpaceAttri()->Foreground(), static_cast<TColor>(0xFF000005));
  EXPECT_EQ(hl.GetDefaultAttribute(1), hl.IdentifierAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(4), hl.SpaceAttri());
  // The sigils "$", "%" and "@" belong to identifiers, as do high characters such as \xC0 and
  // \xFF. The set is not one solid block up there, because \xF7, which lies between them, is left
  // out.
  const TCodeCharSet ident = hl.GetIdentChars();
  for (char c : std::string("$%@_aZ9\xC0\xFF")) EXPECT_TRUE(ident.Contains(c)) << c;
  EXPECT_FALSE(ident.Contains('\xF7'));
  // The word hash is the sum of the character codes.
  int len = 0;
  // Unlike the Pascal hash, this one counts sigils and digits too: 36 + 97 + 49 = 182 for "$a1".
  // The blank ends the word, so the length is 3.
  EXPECT_EQ(TPerlHighlighter::HashWord("$a1 b", len), '$' + 'a' + '1');
  EXPECT_EQ(len, 3);
  const AnsiString line1 = "` x";
  // The backquote is an Unknown token, and that kind is drawn with the separate invalid-character
  // attribute, not the symbol one.
  hl.SetLine(line1, 0);
  EXPECT_EQ(hl.GetTokenAttribute(), hl.InvalidAttri());
}
