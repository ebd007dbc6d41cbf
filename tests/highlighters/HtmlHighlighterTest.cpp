/*
 * Feeds single lines to the HTML scanner from a chosen start range and compares tokens, token
 * kinds and the range left behind with one compact string. The table rows cover tags, quoted
 * values, comments and entities, and several start in the range that an earlier row ended in, as
 * consecutive lines of a document would. Two further tests deal with entities alone: each known
 * one in turn, and one found on a line that is then abandoned. The last test checks names,
 * colours, styles and the sample of a fresh scanner.
 */
#include <gtest/gtest.h>

#include "highlighters/HighlighterHtml.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Html() { return Language("html"); }

// One scan: the text, the range it starts in, and the expected result. The result shows each token
// in brackets followed by its kind, then the range at the end of the line, so "p>" from range 2
// gives "[p]Key [>]Symbol -> 4". An empty line has no tokens and shows just its range, as "-> 7".
struct Case {
  const char* line;
  int range;
  const char* expected;
};

}  // namespace

TEST(HtmlHighlighter, Tokens) {
  // Tag names ignore case, entities do not: "&COPY;" stays text. A numeric reference counts only
  // with its semicolon, so "x&#169 y" is text throughout. The 26-letter tag is an Identifier and
  // not an UndefKey because its hash, 351, lies outside the tag table of 251 slots. Open
  // constructs are rows in pairs: "<input value='any" ends in 7, and "  value'>" starts there,
  // closes the value and the tag and returns to 4.
  const Case cases[] = {
      {"<TABLE><table></Table>", 4,
       "[<]Symbol [TABLE]Key [>]Symbol [<]Symbol [table]Key [>]Symbol [<]Symbol [/Table]Key "
       "[>]Symbol -> 4"},
      {"<invalid>", 4, "[<]Symbol [invalid]UndefKey [>]Symbol -> 4"},
      {"<abcdefghijklmnopqrstuvwxyz>", 4,
       "[<]Symbol [abcdefghijklmnopqrstuvwxyz]Identifier [>]Symbol -> 4"},
      {"<H1><H7>", 4, "[<]Symbol [H1]Key [>]Symbol [<]Symbol [H7]UndefKey [>]Symbol -> 4"},
      {"<br></br>", 4, "[<]Symbol [br]Key [>]Symbol [<]Symbol [/br]UndefKey [>]Symbol -> 4"},
      {"a &copy; b", 4, "[a ]Text [&copy;]Ampersand [ b]Text -> 4"},
      {"&COPY; &copy", 4, "[&COPY; &copy]Text -> 4"},
      {"x&#169;y", 4, "[x]Text [&#169;]Ampersand [y]Text -> 4"},
      {"x&#xA9;y", 4, "[x]Text [&#xA9;]Ampersand [y]Text -> 4"},
      {"x&#169 y", 4, "[x&#169]Text [ y]Text -> 4"},
      {"<input value='any", 4,
       "[<]Symbol [input]Key [ ]Space [value]Identifier [=]Symbol ['any]Value -> 7"},
      {"  value'>", 7, "[  value']Value [>]Symbol -> 4"},
      {"", 7, "-> 7"},
      {"<a title=\"x", 4, "[<]Symbol [a]Key [ ]Space [title]Identifier [=]Symbol [\"x]Value -> 8"},
      {"y\" z>", 8, "[y\"]Value [ ]Space [z]Identifier [>]Symbol -> 4"},
      {"<!-- a", 4, "[<!--]Comment [ a]Comment -> 1"},
      {"b -->c", 1, "[b -->]Comment [c]Text -> 4"},
      {"", 1, "-> 1"},
      {"<!-->x", 4, "[<!--]Comment [>]Comment [x]Text -> 4"},
      {"-->", 1, "[-->]Comment -> 4"},
      {">", 1, "[>]Comment -> 1"},
      {"<a href=", 4, "[<]Symbol [a]Key [ ]Space [href]Identifier [=]Symbol -> 6"},
      {"x.html>t", 6, "[x.html]Value [>]Symbol [t]Text -> 4"},
      {"<", 4, "[<]Symbol -> 2"},
      {"p>", 2, "[p]Key [>]Symbol -> 4"},
      {"<&", 4, "[<]Symbol [&]Text -> 4"},
      {"<1>", 4, "[<]Symbol [1]UndefKey [>]Symbol -> 4"},
      {" \t x", 3, "[ ]Space [\t ]Space [x]Identifier -> 3"},
      {"\xC0\xFF <", 4, "[\xC0\xFF ]Text [<]Symbol -> 2"},
      // A restored entity range whose entity is not there takes the "&" as text.
      {"&x", 0, "[&]Text [x]Text -> 4"},
      {"x", 0, "[x]Identifier -> 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Html(), c.line, c.range), c.expected) << c.line;
}

// Every entity of the table is one token in text, and cut short it is text.
TEST(HtmlHighlighter, EveryEntity) {
  for (std::string_view e : THTMLHighlighter::Entities()) {
    // (Built by appending: GCC 12 at -O3 sees a bound past any object in an
    // inlined literal + string.)
    const std::string line = std::string("a").append(e).append("b");
    EXPECT_EQ(BriefScan(Html(), line), std::string("[a]Text [").append(e).append("]Ampersand [b]Text -> 4"));
    // Dropping the last character removes the semicolon, so "&copy;" becomes "&copy" and must come
    // out whole as a single text token.
    const std::string cut(e.substr(0, e.size() - 1));
    EXPECT_EQ(BriefScan(Html(), cut), "[" + cut + "]Text -> 4");
  }
}

// An entity found on one line is never taken for the next one.
TEST(HtmlHighlighter, EntityBelongsToItsLine) {
  THTMLHighlighter hl(nullptr);
  const std::string first = "a&copy;";
  hl.ResetRange();
  hl.SetLine(first, 0);
  // SetLine has already read the first token, "a", and that token stopped at the "&", so the range
  // now announces the entity that Next would read.
  EXPECT_EQ(hl.GetRange(), THTMLHighlighter::rsAmpersand);
  const std::string second = "&x";
  // Next is not called for the first line and the range is not reset, so the scanner arrives here
  // still expecting an entity. Had it kept the length of "&copy;" too, it would step beyond the
  // two characters of "&x".
  hl.SetLine(second, 1);  // the entity range of the first line, not its entity
  std::vector<std::string> tokens;
  for (; !hl.GetEol(); hl.Next()) tokens.push_back(hl.GetToken());
  EXPECT_EQ(tokens, (std::vector<std::string>{"&", "x"}));
}

TEST(HtmlHighlighter, Properties) {
  THTMLHighlighter hl(nullptr);
  EXPECT_EQ(THTMLHighlighter::GetLanguageName(), "HTML");
  EXPECT_EQ(hl.DefaultFilter(), "HTML Documents (*.htm;*.html)|*.htm;*.html");
  // False as long as the filter is the built-in one; setting another makes it true, as the PHP
  // test shows.
  EXPECT_FALSE(hl.IsFilterStored());
  // A new scanner is in text range even before ResetRange is called.
  EXPECT_EQ(hl.GetRange(), THTMLHighlighter::rsText);

  struct Attr {
    TCodeHighlighterAttributes* attr;
    const char* name;
    TFontStyles style;
    TColor foreground;
  };
  const Attr attrs[] = {
      {hl.CommentAttri(), "Comment", {}, clNone},
      {hl.IdentifierAttri(), "Identifier", {fsBold}, clNone},
      {hl.KeyAttri(), "Reserved Word", {fsBold}, 0x00FF0080},
      {hl.SpaceAttri(), "Space", {}, clNone},
      {hl.SymbolAttri(), "Symbol", {fsBold}, clNone},
      {hl.TextAttri(), "Text", {}, clNone},
      {hl.UndefKeyAttri(), "Unknown Word", {fsBold}, clRed},
      {hl.ValueAttri(), "Value", {}, 0x00FF8000},
      {hl.AndAttri(), "Escape Ampersand", {fsBold}, clLime},
  };
  EXPECT_EQ(hl.GetAttributeCount(), 9);
  for (const Attr& a : attrs) {
    EXPECT_EQ(a.attr->Name(), a.name);
    EXPECT_EQ(a.attr->Style(), a.style) << a.name;
    EXPECT_EQ(a.attr->Foreground(), a.foreground) << a.name;
    // The default must equal the current colour, or a fresh scanner would look as if its user had
    // changed it.
    EXPECT_EQ(a.attr->ForegroundDefault(), a.foreground) << a.name;
    EXPECT_EQ(a.attr->Background(), clNone) << a.name;
  }
  // The index selects a general role: comment, identifier, keyword, string, space, symbol. HTML
  // has no string attribute, so 3 gives null, as does 6, which is past the last role. Callers must
  // be ready for null.
  EXPECT_EQ(hl.GetDefaultAttribute(0), hl.CommentAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(1), hl.IdentifierAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(2), hl.KeyAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(3), nullptr);
  EXPECT_EQ(hl.GetDefaultAttribute(4), hl.SpaceAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(5), hl.SymbolAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(6), nullptr);
  // Letters from 0xC0 up belong to words, but 0xD7 lies among them and is excluded.
  EXPECT_TRUE(hl.GetIdentChars().Contains('\xC0'));
  EXPECT_FALSE(hl.GetIdentChars().Contains('\xD7'));
  EXPECT_EQ(SplitLines(hl.GetSampleSource()).size(), 11u);
  EXPECT_GE(RegisteredHighlighters().IndexOfClass(THTMLHighlighter::StaticClass()), 0);
}
