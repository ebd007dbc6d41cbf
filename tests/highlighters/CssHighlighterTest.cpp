/*
 * Checks the CSS scanner line by line: a line and the range stored before it go in, and the tokens
 * and the range at the end are compared with a written form. The range is the state carried from
 * line to line, so much of the file is about comments, which must remember in it what they
 * interrupted. The last test pins down the names, default colours and lookups that the scanner
 * offers its users.
 */
#include <gtest/gtest.h>

#include "highlighters/HighlighterCss.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Css() { return Language("css"); }

// The range is the one the line starts from; the expected text lists each token as [text]Kind and
// ends with the range after the line.
struct Case {
  const char* line;
  int range;
  const char* expected;
};

}  // namespace

TEST(CssHighlighter, Tokens) {
  // Range 3 reads selectors and 2 the inside of a block: "a / b {" starts at 3 and its brace
  // leaves 2, while the closing brace of the first row goes back to 3. Property names match in any
  // case, so FONT-SIZE is known and Colr is not. An empty line keeps its range, and an unclosed
  // string ends with its line, leaving 2 as it was.
  const Case cases[] = {
      {"H1 { font-size: 18pt; color: #000099; made-up-property: 1 }", 3,
       "[H1 ]Key [{]Symbol [ ]Space [font-size]Property [:]Symbol [ ]Space [18]Number [pt]Value "
       "[;]Symbol [ ]Space [color]Property [:]Symbol [ ]Space [#000099]Color [;]Symbol [ ]Space "
       "[made-up-property]UndefProperty [:]Symbol [ ]Space [1]Number [ ]Space [}]Symbol -> 3"},
      {"font-family: Tahoma, Verdana, sans-serif", 2,
       "[font-family]Property [:]Symbol [ ]Space [Tahoma]Value [,]Symbol [ ]Space [Verdana]Value "
       "[,]Symbol [ ]Space [sans-serif]Value -> 2"},
      {"FONT-SIZE:1;Colr:2", 2,
       "[FONT-SIZE]Property [:]Symbol [1]Number [;]Symbol [Colr]UndefProperty [:]Symbol [2]Number "
       "-> 5"},
      {"1..2 .5. 3", 5, "[1]Number [..2]Number [ ]Space [.5.]Number [ ]Space [3]Number -> 5"},
      {"", 0, "-> 0"},
      {"", 13, "-> 13"},
      {"a / b {", 3, "[a ]Key [/]Symbol [ b ]Key [{]Symbol -> 2"},
      {"a } b", 3, "[a } b]Key -> 3"},
      {"\"s x", 2, "[\"s x]String -> 2"},
      {"\xC0\xFF: v\xE0l", 2, "[\xC0\xFF]UndefProperty [:]Symbol [ ]Space [v\xE0l]Value -> 2"},
      {"/*", 3, "[/*]Comment -> 0"},
      {"/* c */x", 2, "[/* c */]Comment [x]UndefProperty -> 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Css(), c.line, c.range), c.expected) << c.line;
}

// A comment that opens inside a block keeps the state it interrupted in the
// range of its lines, so it returns there at "*/" however the lines are
// rescanned.
TEST(CssHighlighter, CommentReturnsToTheStateItInterrupted) {
  struct Opened {
    const char* line;
    int rangeAtEnd;
    const char* afterClose;
  };
  const Opened cases[] = {
      {"a { /* x", TCssHighlighter::rsBlockComment, "[*/]Comment [ ]Space [p]UndefProperty -> 2"},
      {"a { b: c; /* x", TCssHighlighter::rsAfterSemicolonComment,
       "[*/]Comment [ ]Space [p]UndefProperty -> 4"},
      {"a { b: /* x", TCssHighlighter::rsValueComment, "[*/]Comment [ ]Space [p]Value -> 2"},
      {"a { } /* x", TCssHighlighter::rsComment, "[*/]Comment [ p]Key -> 3"},
  };
  for (const Opened& c : cases) {
    SCOPED_TRACE(c.line);
    TCssHighlighter hl(nullptr);
    // -1 scans the line as the first of a text, with no stored range before it.
    const TLineScan first = ScanLine(hl, c.line, -1);
    EXPECT_EQ(first.Range, c.rangeAtEnd);
    EXPECT_LE(first.Range, 15);
    // Whatever this scanner did in between, the stored range decides.
    for (const char* other : {"z { /* y", "z { q: /* y", "/* y"}) ScanLine(hl, other, -1);
    // The same "p" shows which state came back: an undefined property inside a block, a value
    // after "b:", part of a selector after "}".
    EXPECT_EQ(Brief(Css(), ScanLine(hl, "*/ p", first.Range)), c.afterClose);
    EXPECT_EQ(Brief(Css(), ScanLine(hl, "still", first.Range)),
              "[still]Comment -> " + std::to_string(c.rangeAtEnd));
  }
}

TEST(CssHighlighter, CommentRanges) {
  EXPECT_EQ(TCssHighlighter::CommentRangeFor(TCssHighlighter::rsSelector), TCssHighlighter::rsComment);
  // Tries every value a Byte can hold. The counter is an int because a Byte would wrap from 255 to
  // 0 and never end the loop.
  for (int r = 0; r < 256; ++r) {
    const Byte range = static_cast<Byte>(r);
    if (TCssHighlighter::IsCommentRange(range)) {
      // Leaving a comment and entering it again must give the same range, so no two comment ranges
      // may share a state to return to.
      EXPECT_EQ(TCssHighlighter::CommentRangeFor(TCssHighlighter::RangeAfterComment(range)), range);
      continue;
    }
    // Holds for values that are no state of the scanner as well: each must still lead to a comment
    // range.
    const Byte comment = TCssHighlighter::CommentRangeFor(range);
    EXPECT_TRUE(TCssHighlighter::IsCommentRange(comment));
    EXPECT_LE(comment, 15);
  }
}

TEST(CssHighlighter, Properties) {
  TCssHighlighter hl(nullptr);
  EXPECT_EQ(TCssHighlighter::GetLanguageName(), "Cascading Style Sheet");
  EXPECT_EQ(hl.DefaultFilter(), "Cascading Stylesheets (*.css)|*.css");
  EXPECT_FALSE(hl.IsFilterStored());
  EXPECT_EQ(hl.GetRange(), TCssHighlighter::rsSelector);
  // Moves the range off its starting value first, so that the reset has something to undo.
  hl.SetRange(0);
  hl.ResetRange();
  EXPECT_EQ(hl.GetRange(), TCssHighlighter::rsSelector);

  struct Attr {
    TCodeHighlighterAttributes* attr;
    const char* name;
    TFontStyles style;
    TColor foreground;
  };
  const Attr attrs[] = {
      {hl.CommentAttri(), "Comment", {}, clNone},
      {hl.PropertyAttri(), "Property", {fsBold}, clNone},
      {hl.KeyAttri(), "Reserved Word", {fsBold}, 0x00FF0080},
      {hl.UndefPropertyAttri(), "Undefined Property", {fsBold}, 0x00FF0080},
      {hl.SpaceAttri(), "Space", {}, clNone},
      {hl.ColorAttri(), "Color Value", {}, clNone},
      {hl.NumberAttri(), "Number", {}, clNone},
      {hl.StringAttri(), "String", {}, clNone},
      {hl.SymbolAttri(), "Symbol", {}, clNone},
      {hl.TextAttri(), "Text", {}, clNone},
      {hl.ValueAttri(), "Value", {}, 0x00FF8000},
  };
  // Matches the rows of the table above; an attribute added to the scanner fails here until it
  // gets a row.
  EXPECT_EQ(hl.GetAttributeCount(), 11);
  for (const Attr& a : attrs) {
    EXPECT_EQ(a.attr->Name(), a.name);
    EXPECT_EQ(a.attr->Style(), a.style) << a.name;
    EXPECT_EQ(a.attr->Foreground(), a.foreground) << a.name;
    EXPECT_EQ(a.attr->Background(), clNone) << a.name;
  }
  EXPECT_EQ(hl.GetDefaultAttribute(0), hl.CommentAttri());
  // Some indexes have no default attribute, so callers must be ready for nullptr.
  EXPECT_EQ(hl.GetDefaultAttribute(1), nullptr);
  EXPECT_EQ(hl.GetDefaultAttribute(2), hl.KeyAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(3), hl.StringAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(4), hl.SpaceAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(5), nullptr);

  const TCodeCharSet ident = hl.GetIdentChars();
  // The hyphen has to count, or a name such as font-size would fall into two words.
  EXPECT_TRUE(ident.Contains('-'));
  EXPECT_TRUE(ident.Contains('_'));
  EXPECT_TRUE(ident.Contains('7'));
  // Bytes above 127 are not identifier characters here, although the scanner does join them into
  // one token, as the \xC0\xFF row of the Tokens test shows.
  EXPECT_FALSE(ident.Contains('\xC0'));
  EXPECT_FALSE(ident.Contains('.'));
  EXPECT_EQ(SplitLines(hl.GetSampleSource()).size(), 3u);
  // An index of 0 or more means that the class is in the shared list of highlighters.
  EXPECT_GE(RegisteredHighlighters().IndexOfClass(TCssHighlighter::StaticClass()), 0);
}
