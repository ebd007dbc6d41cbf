#include "highlighters/HighlighterXML.h"

#include <cstring>
#include <string_view>

#include "highlighters/HighlighterStrings2.h"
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

bool IsLineEnd(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// "-", ".", "0"-"9", ":", "A"-"Z", "_" and "a"-"z"; on a double-byte code
// page also its double-byte characters (SkipName).
constexpr std::array<bool, 256> MakeNameChars() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '-' || c == '.' || c == ':' || c == '_';
  return t;
}
constexpr std::array<bool, 256> kNameChars = MakeNameChars();

// True when the characters at p are s; stops at the line's NUL.
bool LooksAt(const char* p, std::string_view s) {
  for (char c : s)
    if (*p++ != c) return false;
  return true;
}

// Passes the name characters at p[run]; a double-byte character counts as
// one, and the step never passes the end of the line.
int SkipName(const char* p, int run) {
  const keyword_hash::TCharFlags& lead = keyword_hash::SystemLeadBytes();
  for (;;) {
    const Byte c = Code(p[run]);
    if (kNameChars[c]) ++run;
    else if (lead[c]) run += keyword_hash::CharStep(p, run, lead);
    else return run;
  }
}

const bool kRegistered = (RegisterHighlighter(TXMLHighlighter::StaticClass()), true);

}  // namespace

TXMLHighlighter::TXMLHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, rsText, tkSpace, tkSymbol) {
  auto make = [](const char* name, TColor fore, TColor back, TFontStyles style) {
    auto* a = new TCodeHighlighterAttributes(name);
    a->SetForeground(fore);
    a->SetBackground(back);
    a->SetStyle(style);
    return a;
  };
  fElementAttri = make(attr_names::ElementName, 0x000080, clNone, {fsBold});
  fTextAttri = make(attr_names::Text, 0x000000, clNone, {fsBold});
  fSpaceAttri = make(attr_names::Whitespace, clNone, clNone, {});
  fEntityRefAttri = make(attr_names::EntityReference, 0xFF0000, clNone, {fsBold});
  fProcessingInstructionAttri = make(attr_names::ProcessingInstruction, 0xFF0000, clNone, {});
  fCDATAAttri = make(attr_names::CDATASection, 0x008080, clNone, {fsItalic});
  fCommentAttri = make(attr_names::Comment, 0x808080, 0xC0C0C0, {fsBold, fsItalic});
  fDocTypeAttri = make(attr_names::DocTypeSection, 0xFF0000, clNone, {fsItalic});
  fAttributeAttri = make(attr_names::AttributeName, 0x000080, clNone, {});
  fNamespaceAttributeAttri = make(attr_names::NamespaceAttributeName, 0x0000FF, clNone, {});
  fAttributeValueAttri = make(attr_names::AttributeValue, 0x800000, clNone, {fsBold});
  fNamespaceAttributeValueAttri =
      make(attr_names::NamespaceAttributeValue, 0x0000FF, clNone, {fsBold});
  fSymbolAttri = make(attr_names::Symbol, 0xFF0000, clNone, {});
  for (TCodeHighlighterAttributes* a :
       {fSymbolAttri, fProcessingInstructionAttri, fDocTypeAttri, fCommentAttri, fElementAttri,
        fAttributeAttri, fNamespaceAttributeAttri, fAttributeValueAttri,
        fNamespaceAttributeValueAttri, fEntityRefAttri, fCDATAAttri, fSpaceAttri, fTextAttri})
    AddAttribute(a);
  SetAttributesOnChange([this](TObject* Sender) { HighlightChanged(Sender); });
  fRange = rsText;
  SetDefaultFilter(kDefaultFilter);
  // Default roles: comment, identifier, keyword, string, whitespace, symbol.
  SetDefaultAttributes(fCommentAttri, fAttributeAttri, fElementAttri,
                       nullptr, fSpaceAttri, fSymbolAttri);
  SetKindAttributes({{tkAposValue, fAttributeValueAttri}, {tkQuoteValue, fAttributeValueAttri},
                     {tkAposValueEntity, fEntityRefAttri},
                     {tkQuoteValueEntity, fEntityRefAttri}, {tkTextEntity, fEntityRefAttri},
                     {tkNsAposValueEntity, fEntityRefAttri},
                     {tkNsQuoteValueEntity, fEntityRefAttri},
                     {tkAttributeName, fAttributeAttri}, {tkCData, fCDATAAttri},
                     {tkComment, fCommentAttri}, {tkElementName, fElementAttri},
                     {tkEquals, fSymbolAttri}, {tkNsEquals, fSymbolAttri},
                     {tkSymbol, fSymbolAttri}, {tkProcInstr, fProcessingInstructionAttri},
                     {tkSpace, fSpaceAttri}, {tkText, fTextAttri},
                     {tkNsAposValue, fNamespaceAttributeValueAttri},
                     {tkNsQuoteValue, fNamespaceAttributeValueAttri},
                     {tkNsAttributeName, fNamespaceAttributeAttri}, {tkDocType, fDocTypeAttri}});
}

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
    case '>':
      fTokenID = tkSymbol;
      ++Run;
      fRange = rsText;
      return;
    default:
      if (Code(c) <= 32) SpaceTabApartProc();
      else RangeProc();
  }
}

void TXMLHighlighter::TagOpenProc() {
  ++Run;
  if (fLine[Run] == '/') ++Run;
  switch (fLine[Run]) {
    case '!':
      if (LooksAt(fLine + Run + 1, "--")) {
        fTokenID = tkSymbol;
        fRange = rsComment;
        Run += 3;
      } else if (LooksAt(fLine + Run + 1, "DOCTYPE")) {
        // The token ends before the last letter, which opens the next one.
        fTokenID = tkDocType;
        fRange = rsDocType;
        Run += 7;
      } else if (LooksAt(fLine + Run + 1, "[CDATA[")) {
        fTokenID = tkCData;
        fRange = rsCData;
        Run += 7;
      } else {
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
  fRange = rsAttributeName;
}

void TXMLHighlighter::AttributeNameProc() {
  if (fLine[Run] == '"' || fLine[Run] == '\'') {
    fTokenID = tkSymbol;
    ++Run;
    return;
  }
  Run = SkipName(fLine, Run);
  if (TokenView().find("xmlns") != std::string_view::npos) {
    fTokenID = tkNsAttributeName;
    fRange = rsNsEquals;
  } else {
    fTokenID = tkAttributeName;
    fRange = rsEquals;
  }
}

void TXMLHighlighter::EqualsProc(bool ns) {
  fTokenID = ns ? tkNsEquals : tkEquals;
  while (!IsLineEnd(fLine[Run])) {
    switch (fLine[Run++]) {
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
