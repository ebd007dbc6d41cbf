/*
 * Splits one line of XML into tokens, with fRange as the state of the machine. Next sends text,
 * comments, CDATA, processing instructions and DOCTYPE to their own procedures; inside a tag
 * CharProc first handles blanks, line ends, "<" and ">", and RangeProc deals with the rest. Each
 * procedure sets fTokenID, moves Run and chooses the range for what follows. The tag <a b="c">
 * passes through rsElementName, rsAttributeName, rsEquals, rsQuoteValue and rsAttributeName again,
 * and ends in rsText.
 */
#include "highlighters/HighlighterXML.h"

#include <cstring>
#include <string_view>

#include "highlighters/HighlighterStrings.h"
#include "highlighters/KeywordHash.h"

using keyword_hash::Code;

namespace {

constexpr const char* kSampleSource =
    "<?xml version=\"1.0\"?>\r\n"
    "<!DOCTYPE root [\r\n"
    "  ]>\r\n"
    "<!-- Comment -->\r\n"
    "<root version=\"&test;\">\r\n"
    "  <![CDATA[ **CDATA section** ]]>\r\n"
    "</root>";

constexpr const char* kDefaultFilter =
    "XML Files (*.xml;*.xsd;*.xsl;*.xslt;*.dtd)|*.xml;*.xsd;*.xsl;*.xslt;*.dtd";


// "-", ".", "0"-"9", ":", "A"-"Z", "_" and "a"-"z"; on a double-byte code
// page also its double-byte characters (SkipName).
constexpr std::array<bool, 256> MakeNameChars() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '-' || c == '.' || c == ':' || c == '_';
  return t;
}
// Computed at compile time, so the scan only indexes it.
constexpr std::array<bool, 256> kNameChars = MakeNameChars();

// True when the characters at p are s; stops at the line's NUL.
bool LooksAt(const char* p, std::string_view s) {
  // Case counts: "<!doctype" does not match "DOCTYPE" and is read as an ordinary tag opening.
  for (char c : s)
    if (*p++ != c) return false;
  return true;
}

// Passes the name characters at p[run]; a double-byte character counts as
// one, and the step never passes the end of the line.
int SkipName(const char* p, int run) {
  // The second byte of a double-byte character may look like an ASCII character; CharStep passes
  // both bytes together, so it is never tested on its own.
  const keyword_hash::TCharFlags& lead = keyword_hash::SystemLeadBytes();
  for (;;) {
    const Byte c = Code(p[run]);
    if (kNameChars[c]) ++run;
    else if (lead[c]) run += keyword_hash::CharStep(p, run, lead);
    else return run;
  }
}

// Registers the class during static initialisation; the value itself is of no interest.
const bool kRegistered = (RegisterHighlighter(TXMLHighlighter::StaticClass()), true);

}  // namespace

// Scanning starts in rsText, so a document begins as text until its first "<".
TXMLHighlighter::TXMLHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, rsText, tkSpace, tkSymbol) {
  // Several kinds may share an attribute. The five entity kinds look alike on screen but remain
  // separate kinds, one for each place an entity can stand in.
  DefineAttributes({
      {&fElementAttri, attr_names::ElementName, {tkElementName}, arKeyword, {fsBold}, 0x000080},
      {&fTextAttri, attr_names::Text, {tkText}, arNone, {fsBold}, 0x000000},
      {&fSpaceAttri, attr_names::Whitespace, {tkSpace}, arWhitespace},
      {&fEntityRefAttri, attr_names::EntityReference,
       {tkAposValueEntity, tkQuoteValueEntity, tkTextEntity, tkNsAposValueEntity,
        tkNsQuoteValueEntity},
       arNone, {fsBold}, 0xFF0000},
      {&fProcessingInstructionAttri, attr_names::ProcessingInstruction, {tkProcInstr}, arNone, {},
       0xFF0000},
      {&fCDATAAttri, attr_names::CDATASection, {tkCData}, arNone, {fsItalic}, 0x008080},
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsBold, fsItalic}, 0x808080,
       0xC0C0C0},
      {&fDocTypeAttri, attr_names::DocTypeSection, {tkDocType}, arNone, {fsItalic}, 0xFF0000},
      {&fAttributeAttri, attr_names::AttributeName, {tkAttributeName}, arIdentifier, {}, 0x000080},
      {&fNamespaceAttributeAttri, attr_names::NamespaceAttributeName, {tkNsAttributeName}, arNone,
       {}, 0x0000FF},
      {&fAttributeValueAttri, attr_names::AttributeValue, {tkAposValue, tkQuoteValue}, arNone,
       {fsBold}, 0x800000},
      {&fNamespaceAttributeValueAttri, attr_names::NamespaceAttributeValue,
       {tkNsAposValue, tkNsQuoteValue}, arNone, {fsBold}, 0x0000FF},
      {&fSymbolAttri, attr_names::Symbol, {tkEquals, tkNsEquals, tkSymbol}, arSymbol, {}, 0xFF0000},
  });
  SetDefaultFilter(kDefaultFilter);
}

// Adds "-" and ".", which the scan also accepts inside names.
TCodeCharSet TXMLHighlighter::GetIdentChars() const {
  TCodeCharSet s = WordCharsWithCyrillic();
  s.Include('-').Include('.');
  return s;
}

AnsiString TXMLHighlighter::GetSampleSource() const { return kSampleSource; }

bool TXMLHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TXMLHighlighter::GetLanguageName() { return language_names::XML; }

void TXMLHighlighter::Next() {
  fTokenPos = Run;
  // A stored range outside the known values reads as text.
  if (fRange > rsDocTypeBrackets) fRange = rsText;
  // The ranges listed here take blanks and ">" as part of their content, so they must not go
  // through CharProc first. The tag ranges are left to the default.
  switch (fRange) {
    case rsCData: CDataProc(); break;
    case rsComment: CommentProc(); break;
    case rsProcInstr: ProcInstrProc(); break;
    case rsText: TextProc(); break;
    case rsDocType: DocTypeProc(); break;
    case rsDocTypeBrackets: DocTypeBracketsProc(); break;
    default: CharProc();
  }
}

void TXMLHighlighter::CharProc() {
  const char c = fLine[Run];
  switch (c) {
    // Run is not moved, so the end of the line is reported again on each further call.
    case '\0': fTokenID = tkNull; return;
    case '\r':
      fTokenID = tkSpace;
      ++Run;
      if (fLine[Run] == '\n') ++Run;
      return;
    case '\n':
      fTokenID = tkSpace;
      ++Run;
      return;
    case '<': TagOpenProc(); return;
    // Ends the tag from whichever tag range is current; what follows is text.
    case '>':
      fTokenID = tkSymbol;
      ++Run;
      fRange = rsText;
      return;
    default:
      // Blanks leave fRange alone, so any number of them may stand between the parts of a tag.
      if (Code(c) <= 32) SpaceTabApartProc();
      else RangeProc();
  }
}

void TXMLHighlighter::TagOpenProc() {
  ++Run;
  // The slash joins the "<": "</root>" gives the symbol "</" and then the element name "root".
  if (fLine[Run] == '/') ++Run;
  switch (fLine[Run]) {
    case '!':
      if (LooksAt(fLine + Run + 1, "--")) {
        fTokenID = tkSymbol;
        fRange = rsComment;
        // Run is on "!", so 3 passes "!--" and the token is "<!--".
        Run += 3;
      } else if (LooksAt(fLine + Run + 1, "DOCTYPE")) {
        // The token ends before the last letter, which opens the next one.
        fTokenID = tkDocType;
        fRange = rsDocType;
        Run += 7;
      } else if (LooksAt(fLine + Run + 1, "[CDATA[")) {
        fTokenID = tkCData;
        fRange = rsCData;
        // From "!" this passes "![CDATA" and leaves the last "[" to CDataProc, which gives it the
        // same kind.
        Run += 7;
      } else {
        // Other declarations, such as "<!ELEMENT", give the symbol "<!" and are then read like a
        // tag.
        fTokenID = tkSymbol;
        fRange = rsElementName;
        ++Run;
      }
      break;
    case '?':
      fTokenID = tkProcInstr;
      fRange = rsProcInstr;
      ++Run;
      break;
    default:
      fTokenID = tkSymbol;
      fRange = rsElementName;
  }
}

// Each value range is paired with an entity range: ValueProc switches to it at "&", and EntityProc
// switches back.
void TXMLHighlighter::RangeProc() {
  switch (fRange) {
    case rsElementName: ElementNameProc(); break;
    case rsAttributeName: AttributeNameProc(); break;
    case rsEquals: EqualsProc(false); break;
    case rsNsEquals: EqualsProc(true); break;
    case rsQuoteValue: ValueProc('"', tkQuoteValue, rsQuoteValueEntity); break;
    case rsNsQuoteValue: ValueProc('"', tkNsQuoteValue, rsNsQuoteValueEntity); break;
    case rsAposValue: ValueProc('\'', tkAposValue, rsAposValueEntity); break;
    case rsNsAposValue: ValueProc('\'', tkNsAposValue, rsNsAposValueEntity); break;
    case rsQuoteValueEntity: EntityProc(tkQuoteValueEntity, rsQuoteValue); break;
    case rsNsQuoteValueEntity: EntityProc(tkNsQuoteValueEntity, rsNsQuoteValue); break;
    case rsAposValueEntity: EntityProc(tkAposValueEntity, rsAposValue); break;
    case rsNsAposValueEntity: EntityProc(tkNsAposValueEntity, rsNsAposValue); break;
    case rsTextEntity: EntityProc(tkTextEntity, rsText); break;
    default: TextProc();
  }
}

void TXMLHighlighter::ElementNameProc() {
  fTokenID = tkElementName;
  if (fLine[Run] == '/') ++Run;
  Run = SkipName(fLine, Run);
  // Set even when no name character was passed, so the next call goes to another procedure and the
  // scan moves on.
  fRange = rsAttributeName;
}

void TXMLHighlighter::AttributeNameProc() {
  // This is the closing quote that ValueProc left standing. The range stays, as another attribute
  // may follow.
  if (fLine[Run] == '"' || fLine[Run] == '\'') {
    fTokenID = tkSymbol;
    ++Run;
    return;
  }
  Run = SkipName(fLine, Run);
  // Must come after SkipName, because the token reaches only as far as Run. "xmlns" may stand
  // anywhere in the name, so both "xmlns" and "xmlns:xs" count.
  if (TokenView().find("xmlns") != std::string_view::npos) {
    fTokenID = tkNsAttributeName;
    fRange = rsNsEquals;
  } else {
    fTokenID = tkAttributeName;
    fRange = rsEquals;
  }
}

// Passes everything up to and including the opening quote, so in a = "b" the token is the equals
// sign, the blank and the quote. If the line ends first, the range stays and the search goes on in
// the next line.
void TXMLHighlighter::EqualsProc(bool ns) {
  fTokenID = ns ? tkNsEquals : tkEquals;
  while (!IsLineEnd(fLine[Run])) {
    switch (fLine[Run++]) {
      // Handles the end of an empty element: in "<br/>" the "/" becomes a symbol here, and
      // CharProc then takes the ">".
      case '/':
        fTokenID = tkSymbol;
        fRange = rsElementName;
        return;
      case '"': fRange = ns ? rsNsQuoteValue : rsQuoteValue; return;
      case '\'': fRange = ns ? rsNsAposValue : rsAposValue; return;
      default: break;
    }
  }
}

// Stops before the quote or "&", leaving it to the next call: a&amp;b gives the value "a", the
// entity "&amp;" and the value "b". At a line end the range is kept, so a value may span lines.
void TXMLHighlighter::ValueProc(char quote, Byte kind, Byte entityRange) {
  fTokenID = kind;
  for (;;) {
    const char c = fLine[Run];
    if (IsLineEnd(c)) return;
    if (c == '&') {
      fRange = entityRange;
      return;
    }
    if (c == quote) {
      fRange = rsAttributeName;
      return;
    }
    ++Run;
  }
}

// Starts on the "&" and takes the ";" with it. Without one it stops at the first blank or at the
// line end, and the range goes back either way.
void TXMLHighlighter::EntityProc(Byte kind, Byte backRange) {
  fTokenID = kind;
  while (Code(fLine[Run]) > 32 && fLine[Run] != ';') ++Run;
  if (fLine[Run] == ';') ++Run;
  fRange = backRange;
}

void TXMLHighlighter::CDataProc() {
  if (IsLineEnd(fLine[Run])) return CharProc();
  fTokenID = tkCData;
  while (!IsLineEnd(fLine[Run])) {
    // Looks back at a character already passed, which may belong to the previous token; Run > 0
    // keeps the index from becoming -1 at the start of a line.
    if (fLine[Run] == '>' && Run > 0 && fLine[Run - 1] == ']') {
      ++Run;
      fRange = rsText;
      return;
    }
    ++Run;
  }
}

void TXMLHighlighter::CommentProc() {
  if (IsLineEnd(fLine[Run])) return CharProc();
  // The end mark is a token of its own, so "<!-- x -->" gives "<!--", " x " and "-->".
  if (LooksAt(fLine + Run, "-->")) {
    fTokenID = tkSymbol;
    fRange = rsText;
    Run += 3;
    return;
  }
  fTokenID = tkComment;
  while (!IsLineEnd(fLine[Run]) && !LooksAt(fLine + Run, "-->")) ++Run;
}

void TXMLHighlighter::ProcInstrProc() {
  if (IsLineEnd(fLine[Run])) return CharProc();
  fTokenID = tkProcInstr;
  while (!IsLineEnd(fLine[Run])) {
    // Unlike a comment's end mark, the closing "?>" stays in the token.
    if (fLine[Run] == '>' && Run > 0 && fLine[Run - 1] == '?') {
      ++Run;
      fRange = rsText;
      return;
    }
    ++Run;
  }
}

void TXMLHighlighter::TextProc() {
  const char c = fLine[Run];
  // The limit is below 32, not up to it: a space belongs to the text, while a tab goes to CharProc
  // as a blank. A ">" is plain text here.
  if (Code(c) < 32 || c == '<') return CharProc();
  fTokenID = tkText;
  for (;;) {
    const char d = fLine[Run];
    if (Code(d) < 32 || d == '<') return;
    if (d == '&') {
      fRange = rsTextEntity;
      return;
    }
    ++Run;
  }
}

// For a "[" closed on the same line the token ends after the "]" and the range stays rsDocType. An
// open one is carried over in rsDocTypeBrackets, so a ">" inside the brackets does not end the
// declaration.
void TXMLHighlighter::DocTypeProc() {
  if (IsLineEnd(fLine[Run])) return CharProc();
  fTokenID = tkDocType;
  while (!IsLineEnd(fLine[Run])) {
    const char c = fLine[Run++];
    if (c == '>') {
      fRange = rsAttributeName;
      return;
    }
    if (c == '[') {
      while (!IsLineEnd(fLine[Run])) {
        if (fLine[Run++] == ']') return;
      }
      fRange = rsDocTypeBrackets;
      return;
    }
  }
}

// Takes up a bracket left open on an earlier line. For a line "  ]>" this gives the token "  ]",
// and DocTypeProc then reads the ">".
void TXMLHighlighter::DocTypeBracketsProc() {
  if (IsLineEnd(fLine[Run])) return CharProc();
  fTokenID = tkDocType;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run++] == ']') {
      fRange = rsDocType;
      return;
    }
  }
}
