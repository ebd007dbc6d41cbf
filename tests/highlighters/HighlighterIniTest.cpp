/*
 * Checks the INI highlighter's tokens, attributes and default colours. Each line is scanned on its
 * own from range 0, because this highlighter carries no state between lines: even an unclosed
 * section or string ends with its line.
 */
#include <gtest/gtest.h>

#include "highlighters/HighlighterIni.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Ini() { return Language("ini"); }

// Needs no starting range, unlike a scanner with multi-line constructs; each expected string ends
// in "-> 0".
struct Case {
  const char* line;
  const char* expected;
};

}  // namespace

TEST(IniHighlighter, SampleSource) {
  TIniHighlighter hl(nullptr);
  const auto lines = SplitLines(hl.GetSampleSource());
  std::vector<std::string> briefs;
  // Passing 0 for each line, and not the previous result, is enough because no line depends on
  // another.
  for (const std::string& line : lines) briefs.push_back(Brief(Ini(), ScanLine(hl, line, 0)));
  EXPECT_EQ(briefs, (std::vector<std::string>{
                        "[; Syntax highlighting]Comment -> 0",
                        "[[Section]]Section -> 0",
                        "[Key]Key [=]Symbol [value]Text -> 0",
                        "[String]Key [=]Symbol [\"Arial\"]String -> 0",
                        "[Number]Key [=]Symbol [123456]Number -> 0",
                    }));
}

TEST(IniHighlighter, Tokens) {
  // A key starts in the first column and runs up to the equals sign, blanks and leading digits
  // included, so "1k=2" has the key 1k. In values, 1.5E3 and 1.2.3 are numbers, but a letter that
  // does not fit turns the word into Text, as in 7x or 12ab3; bytes above 127 count as letters.
  // Brackets and semicolons after the equals sign are plain Text, not a section or comment.
  const Case cases[] = {
      // No key on an indented line.
      {"  k=v w", "[  ]Space [k]Text [=]Symbol [v]Text [ ]Space [w]Text -> 0"},
      {"k=[x] ;y", "[k]Key [=]Symbol [[]Text [x]Text []]Text [ ]Space [;]Text [y]Text -> 0"},
      {"k=12ab3 1.5E3 7x 1.2.3", "[k]Key [=]Symbol [12ab3]Text [ ]Space [1.5E3]Number [ ]Space "
                                 "[7x]Text [ ]Space [1.2.3]Number -> 0"},
      {"[open", "[[open]Section -> 0"},
      {"[a]b", "[[a]]Section [b]Text -> 0"},
      {"k=\"open", "[k]Key [=]Symbol [\"open]String -> 0"},
      {"k='a\"b' \"\"\"c\"", "[k]Key [=]Symbol ['a\"b']String [ ]Space [\"\"\"c\"]String -> 0"},
      {"key with blanks =", "[key with blanks ]Key [=]Symbol -> 0"},
      {"1k=2", "[1k]Key [=]Symbol [2]Number -> 0"},
      {"=v", "[=]Symbol [v]Text -> 0"},
      {";", "[;]Comment -> 0"},
      {"k=a-b", "[k]Key [=]Symbol [a]Text [-b]Text -> 0"},
      {"\xCA=\xC7\xED 5\xE0", "[\xCA]Key [=]Symbol [\xC7\xED]Text [ ]Space [5\xE0]Text -> 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Ini(), c.line), c.expected) << c.line;
}

TEST(IniHighlighter, Properties) {
  TIniHighlighter hl(nullptr);
  EXPECT_EQ(TIniHighlighter::GetLanguageName(), "INI");
  EXPECT_EQ(hl.DefaultFilter(), "INI Files (*.ini)|*.ini");
  EXPECT_FALSE(hl.IsFilterStored());
  EXPECT_EQ(hl.GetAttributeCount(), 8);
  EXPECT_EQ(hl.CommentAttri()->Name(), "Comment");
  EXPECT_EQ(hl.CommentAttri()->Foreground(), clGreen);
  EXPECT_EQ(hl.CommentAttri()->ForegroundDefault(), clGreen);
  EXPECT_EQ(hl.CommentAttri()->Style(), TFontStyles{fsItalic});
  EXPECT_EQ(hl.SectionAttri()->Name(), "Section");
  EXPECT_EQ(hl.SectionAttri()->Style(), TFontStyles{fsBold});
  EXPECT_EQ(hl.KeyAttri()->Name(), "Key");
  EXPECT_EQ(hl.TextAttri()->Name(), "Text");
  EXPECT_EQ(hl.GetDefaultAttribute(0), hl.CommentAttri());
  // Index 1 has no counterpart here, so callers must be ready for null between valid indexes.
  EXPECT_EQ(hl.GetDefaultAttribute(1), nullptr);
  EXPECT_EQ(hl.GetDefaultAttribute(2), hl.KeyAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(3), hl.StringAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(4), hl.SpaceAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(5), hl.SymbolAttri());
  // A range set from outside is ignored, so a stored value from elsewhere cannot affect the next
  // line.
  hl.SetRange(3);
  EXPECT_EQ(hl.GetRange(), 0);
}
