/*
 * Checks the XML scanner, whose constructs can stay open across lines, so the range left by one
 * line is the starting point of the next. The table test gives each line a starting range and
 * compares tokens, kinds and the closing range in one string. The later tests cover the reset to
 * text, the ranges through a multi-line sample, and the highlighter's own properties. The final
 * loop steps through one tag token by token to tie kinds to attributes.
 */
#include <gtest/gtest.h>

#include "highlighters/HighlighterXML.h"
#include "tests/highlighters/Languages.h"

using namespace scan_test;

namespace {

const TLanguage& Xml() { return Language("xml"); }

// The range field is the state the line starts in, and the number after the arrow in the expected
// string is the state it leaves.
struct Case {
  const char* line;
  int range;
  const char* expected;
};

}  // namespace

TEST(XMLHighlighter, Tokens) {
  // Most cases start in range 11, which closed tags and plain text also end in. Open constructs
  // leave other values: 4 for a comment, 3 for CDATA, 8 for a processing instruction, 18 for a
  // DOCTYPE with an open bracket. A DOCTYPE that closes ends in 2, not 11. An unknown range such
  // as 200 is scanned as text. Empty brackets are real zero-length tokens: a value that begins
  // with an entity first yields an empty value token, and another empty one follows if the quote
  // comes right after the entity.
  const Case cases[] = {
      {"<root version=\"&test;\">", 11,
       "[<]Symbol [root]ElementName [ ]Space [version]AttributeName [=\"]Equals []QuoteValue "
       "[&test;]QuoteValueEntity []QuoteValue [\"]Symbol [>]Symbol -> 11"},
      // The DOCTYPE keyword is cut before its last letter.
      {"<!DOCTYPE root [", 11, "[<!DOCTYP]DocType [E root []DocType -> 18"},
      {"  ]>", 18, "[  ]]DocType [>]DocType -> 2"},
      {"<!DOCTYPE a [<!ENTITY b 'c'>]>", 11,
       "[<!DOCTYP]DocType [E a [<!ENTITY b 'c'>]]DocType [>]DocType -> 2"},
      {"<!-- Comment -->", 2, "[<!--]Symbol [ Comment ]Comment [-->]Symbol -> 11"},
      {"<!-- open", 11, "[<!--]Symbol [ open]Comment -> 4"},
      {"still -- open", 4, "[still -- open]Comment -> 4"},
      {"", 4, "-> 4"},
      {"end -->x", 4, "[end ]Comment [-->]Symbol [x]Text -> 11"},
      {"  <![CDATA[ **CDATA section** ]]>", 11,
       "[  ]Text [<![CDATA]CData [[ **CDATA section** ]]>]CData -> 11"},
      {"<![CDATA[ a", 11, "[<![CDATA]CData [[ a]CData -> 3"},
      {"b ] > ]]> c", 3, "[b ] > ]]>]CData [ c]Text -> 11"},
      {"<?xml version=\"1.0\"?>", 11, "[<?]ProcInstr [xml version=\"1.0\"?>]ProcInstr -> 11"},
      {"<?pi", 11, "[<?]ProcInstr [pi]ProcInstr -> 8"},
      {"a > b ?>", 8, "[a > b ?>]ProcInstr -> 11"},
      // Namespace declarations have their own kinds.
      {"<a xmlns=\"u&amp;v\" p:xmlns='w&x;' xmlnsz=1>", 11,
       "[<]Symbol [a]ElementName [ ]Space [xmlns]NsAttributeName [=\"]NsEquals [u]NsQuoteValue "
       "[&amp;]NsQuoteValueEntity [v]NsQuoteValue [\"]Symbol [ ]Space [p:xmlns]NsAttributeName "
       "[=']NsEquals [w]NsAposValue [&x;]NsAposValueEntity []NsAposValue [']Symbol [ ]Space "
       "[xmlnsz]NsAttributeName [=1>]NsEquals -> 14"},
      {"<b c='d&e;f'>", 11,
       "[<]Symbol [b]ElementName [ ]Space [c]AttributeName [=']Equals [d]AposValue "
       "[&e;]AposValueEntity [f]AposValue [']Symbol [>]Symbol -> 11"},
      // An empty-element tag.
      {"<br/>", 11, "[<]Symbol [br]ElementName []AttributeName [/]Symbol [>]Symbol -> 11"},
      {"</a>", 11, "[</]Symbol [a]ElementName [>]Symbol -> 11"},
      {"<!x>", 11, "[<!]Symbol [x]ElementName [>]Symbol -> 11"},
      // Blanks, line ends, "<" and ">" are scanned before any range: a value
      // that starts with a blank or "<".
      {"<p q=\" x\" r=\"<y\">", 11,
       "[<]Symbol [p]ElementName [ ]Space [q]AttributeName [=\"]Equals [ ]Space [x]QuoteValue "
       "[\"]Symbol [ ]Space [r]AttributeName [=\"]Equals [<]Symbol [y]ElementName [\"]Symbol "
       "[>]Symbol -> 11"},
      {"a &amp; b&c d", 11, "[a ]Text [&amp;]TextEntity [ b]Text [&c]TextEntity [ d]Text -> 11"},
      {"&", 11, "[]Text [&]TextEntity -> 11"},
      // An entity reference runs to ";" or to a blank, quotes included.
      {"<b c='&x' d>", 11,
       "[<]Symbol [b]ElementName [ ]Space [c]AttributeName [=']Equals []AposValue "
       "[&x']AposValueEntity [ ]Space [d>]AposValue -> 0"},
      {"\tx\t\t y", 11, "[\t]Space [x]Text [\t]Space [\t ]Space [y]Text -> 11"},
      {"open \"value", 9, "[open ]QuoteValue [\"]Symbol [value]AttributeName -> 7"},
      {"x", 200, "[x]Text -> 11"},
  };
  // One string comparison covers boundaries, kinds and closing range together; the streamed line
  // tells which case failed.
  for (const Case& c : cases) EXPECT_EQ(BriefScan(Xml(), c.line, c.range), c.expected) << c.line;
}

TEST(XMLHighlighter, StartsAndResetsInText) {
  TXMLHighlighter hl(nullptr);
  EXPECT_EQ(hl.GetRange(), TXMLHighlighter::rsText);
  // The range is moved away from text first, so the check after ResetRange cannot pass merely
  // because the object is new.
  hl.SetRange(TXMLHighlighter::rsComment);
  hl.ResetRange();
  EXPECT_EQ(hl.GetRange(), TXMLHighlighter::rsText);
  EXPECT_EQ(BriefScan(Xml(), "<a>"), "[<]Symbol [a]ElementName [>]Symbol -> 11");
}

TEST(XMLHighlighter, SampleSourceClosesEveryConstruct) {
  TXMLHighlighter hl(nullptr);
  // The sample's lines are scanned in order by one highlighter. The second line leaves the DOCTYPE
  // open (18), the third closes it (2), and the remaining four each end in 11, so nothing is left
  // open at the end.
  const auto scans = ScanText(hl, SplitLines(hl.GetSampleSource()));
  std::vector<int> ranges;
  for (const TLineScan& s : scans) ranges.push_back(s.Range);
  EXPECT_EQ(ranges, (std::vector<int>{11, 18, 2, 11, 11, 11, 11}));
}

TEST(XMLHighlighter, Properties) {
  TXMLHighlighter hl(nullptr);
  EXPECT_EQ(TXMLHighlighter::GetLanguageName(), "XML");
  EXPECT_EQ(hl.DefaultFilter(),
            "XML Files (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd");
  EXPECT_FALSE(hl.IsFilterStored());
  EXPECT_FALSE(hl.WantBracesParsed());
  // The stored test measures against true, not against the initial value: a new highlighter holds
  // false and reports it as stored, while true reports as not stored.
  EXPECT_TRUE(hl.IsWantBracesParsedStored());
  hl.SetWantBracesParsed(true);
  EXPECT_FALSE(hl.IsWantBracesParsedStored());

  struct Attr {
    TCodeHighlighterAttributes* attr;
    const char* name;
    // TColor keeps blue in the high byte and red in the low one, so 0xFF0000 is blue and 0x0000FF
    // is red.
    TColor fore, back;
    TFontStyles style;
  };
  const Attr attrs[] = {
      {hl.SymbolAttri(), "Symbol", 0xFF0000, clNone, {}},
      {hl.ProcessingInstructionAttri(), "Processing Instruction", 0xFF0000, clNone, {}},
      {hl.DocTypeAttri(), "DOCTYPE Section", 0xFF0000, clNone, {fsItalic}},
      {hl.CommentAttri(), "Comment", 0x808080, 0xC0C0C0, {fsBold, fsItalic}},
      {hl.ElementAttri(), "Element Name", 0x000080, clNone, {fsBold}},
      {hl.AttributeAttri(), "Attribute Name", 0x000080, clNone, {}},
      {hl.NamespaceAttributeAttri(), "Namespace Attribute Name", 0x0000FF, clNone, {}},
      {hl.AttributeValueAttri(), "Attribute Value", 0x800000, clNone, {fsBold}},
      {hl.NamespaceAttributeValueAttri(), "Namespace Attribute Value", 0x0000FF, clNone, {fsBold}},
      {hl.EntityRefAttri(), "Entity Reference", 0xFF0000, clNone, {fsBold}},
      {hl.CDATAAttri(), "CDATA Section", 0x008080, clNone, {fsItalic}},
      {hl.SpaceAttri(), "Whitespace", clNone, clNone, {}},
      {hl.TextAttri(), "Text", 0x000000, clNone, {fsBold}},
  };
  EXPECT_EQ(hl.GetAttributeCount(), 13);
  for (const Attr& a : attrs) {
    EXPECT_EQ(a.attr->Name(), a.name);
    EXPECT_EQ(a.attr->Foreground(), a.fore) << a.name;
    EXPECT_EQ(a.attr->ForegroundDefault(), a.fore) << a.name;
    EXPECT_EQ(a.attr->Background(), a.back) << a.name;
    EXPECT_EQ(a.attr->Style(), a.style) << a.name;
  }
  // The indexes mean the same roles as in the other highlighters: attribute names stand in for
  // identifiers and element names for keywords. There is no string role, so 3 answers null
  // although 4 and 5 are valid; callers cannot take the first null as the end.
  EXPECT_EQ(hl.GetDefaultAttribute(0), hl.CommentAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(1), hl.AttributeAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(2), hl.ElementAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(3), nullptr);
  EXPECT_EQ(hl.GetDefaultAttribute(4), hl.SpaceAttri());
  EXPECT_EQ(hl.GetDefaultAttribute(5), hl.SymbolAttri());
  const TCodeCharSet ident = hl.GetIdentChars();
  EXPECT_TRUE(ident.Contains('-'));
  EXPECT_TRUE(ident.Contains('.'));
  // The colon is excluded here even though the scanner keeps a prefixed name such as "p:xmlns" in
  // one token.
  EXPECT_FALSE(ident.Contains(':'));
  EXPECT_FALSE(ident.Contains('\xD7'));

  // Each kind's attribute.
  hl.ResetRange();
  const AnsiString line1 = "<a b='&c;'>";
  hl.SetLine(line1, 0);
  std::vector<TCodeHighlighterAttributes*> seen;
  // The loop must stop on GetEol, not on an empty token. The 11 characters give ten entries: the
  // value tokens on both sides of "&c;" are empty but still carry the value attribute, and "='" is
  // a single token styled as a symbol.
  while (!hl.GetEol()) {
    seen.push_back(hl.GetTokenAttribute());
    hl.Next();
  }
  EXPECT_EQ(seen, (std::vector<TCodeHighlighterAttributes*>{
                      hl.SymbolAttri(), hl.ElementAttri(), hl.SpaceAttri(), hl.AttributeAttri(),
                      hl.SymbolAttri(), hl.AttributeValueAttri(), hl.EntityRefAttri(),
                      hl.AttributeValueAttri(), hl.SymbolAttri(), hl.SymbolAttri()}));
}
