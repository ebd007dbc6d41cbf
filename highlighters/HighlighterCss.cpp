/*
 * Cuts style-sheet lines into coloured tokens, one for each call of Next(). The state in fRange
 * picks the path: comment states go to CommentScan(), selector text to SelectorScan(), and the
 * rest through a table holding one handler per character value. A handler sets fTokenID, moves Run
 * past the token and, at punctuation, changes fRange, which is how a colon makes the following
 * word a value. A comment state records what it interrupted, so a comment can span lines and then
 * return there. The constructor hashes the property names that IdentProc() later looks words up
 * in.
 */
#include "highlighters/HighlighterCss.h"

#include "highlighters/HighlighterStrings.h"

using keyword_hash::Code;

namespace {

// The property names; every word of the text counts.
constexpr std::string_view kPropertyNames =
    "azimuth, background, background-attachment, background-color, background-image, "
    "background-position, background-repeat, border, border-collapse, border-color, "
    "border-spacing, border-style, border-top, border-right, border-bottom, border-left, "
    "border-top-color, border-right-color, border-bottom-color, border-left-color, "
    "border-top-style, border-right-style, border-bottom-style, border-left-style, "
    "border-top-width, border-right-width, border-bottom-width, border-left-width, "
    "border-width, bottom, caption-side, clear, clip, color, content, counter-increment, "
    "counter-reset, cue, cue-after, cue-before, cursor, direction, display, elevation, "
    "empty-cells, float, font, font-family, font-size, font-size-adjust, font-stretch, "
    "font-style, font-variant, font-weight, height, left, letter-spacing, line-height, "
    "list-style, list-style-image, list-style-position, list-style-type, margin, margin-top, "
    "margin-right, margin-bottom, margin-left, marker-offset, marks, max-height, max-width, "
    "min-height, min-width, orphans, outline, outline-color, outline-style, outline-width, "
    "overflow, padding, padding-top, padding-right, padding-bottom, padding-left, page, "
    "page-break-after, page-break-before, page-break-inside, pause, pause-after, "
    "pause-before, pitch, pitch-range, play-during, position, quotes, richness, right, size, "
    "speak, speak-header, speak-numeral, speak-punctuation, speech-rate, stress, "
    "table-layout, text-align, text-decoration, text-indent, text-shadow, text-transform, "
    "top, unicode-bidi, vertical-align, visibility, voice-family, volume, white-space, "
    "widows, width, word-spacing, z-index";

// made-up-property is absent from kPropertyNames, so the sample also shows the colour of an
// unknown property.
constexpr const char* kSampleSource =
    "/* Syntax Highlighting */\r\n"
    "body { font-family: Tahoma, Verdana, Arial, Helvetica, sans-serif; font-size: 8pt }\r\n"
    "H1 { font-size: 18pt; color: #000099; made-up-property: 1 }";

constexpr const char* kDefaultFilter = "Cascading Stylesheets (*.css)|*.css";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The comma expression runs the registration as a side effect of initialising this constant,
// before any instance is needed.
const bool kRegistered = (RegisterHighlighter(TCssHighlighter::StaticClass()), true);

}  // namespace

std::string_view TCssHighlighter::PropertyNames() { return kPropertyNames; }

const keyword_hash::TCharFlags& TCssHighlighter::IdentifierChars() {
  static const keyword_hash::TCharFlags chars = [] {
    keyword_hash::TCharFlags t{};
    t['-'] = true;
    t['_'] = true;
    for (int c = '0'; c <= '9'; ++c) t[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = true;
    return t;
  }();
  return chars;
}

// A comment opened in a value turns 5 into 13, and RangeAfterComment() turns 13 back into 5.
// SlashProc() never passes a comment state, because a "/" inside a comment is consumed by
// CommentScan().
Byte TCssHighlighter::CommentRangeFor(Byte ARange) {
  switch (ARange) {
    case rsSelector: return rsComment;
    case rsAfterSemicolon: return rsAfterSemicolonComment;
    case rsValue: return rsValueComment;
    default: return rsBlockComment;  // every other state scans as inside a block
  }
}

bool TCssHighlighter::IsCommentRange(Byte ARange) {
  return ARange == rsComment || ARange == rsBlockComment || ARange == rsAfterSemicolonComment ||
         ARange == rsValueComment;
}

// ARange must be a comment state. rsComment needs its own case: it is 0, and 0 - 8 stored in a
// Byte would be 248.
Byte TCssHighlighter::RangeAfterComment(Byte ARange) {
  return ARange == rsComment ? static_cast<Byte>(rsSelector) : static_cast<Byte>(ARange - 8);
}

const std::array<TCssHighlighter::TProc, 256>& TCssHighlighter::ProcTable() {
  static const std::array<TProc, 256> table = [] {
    std::array<TProc, 256> t;
    // The general fill comes first, so that the assignments below override it for their own
    // characters.
    FillLineEntries(t, &TCssHighlighter::IdentProc, /*TabApart=*/true);
    t['"'] = &TCssHighlighter::StringProc;
    t['#'] = &TCssHighlighter::ColorProc;
    t[','] = &TCssHighlighter::ValueSymbolProc;
    t[':'] = &TCssHighlighter::ValueSymbolProc;
    t[';'] = &TCssHighlighter::SemicolonProc;
    t['{'] = &TCssHighlighter::BraceOpenProc;
    t['}'] = &TCssHighlighter::BraceCloseProc;
    t['.'] = &TCssHighlighter::NumberProc;
    for (int c = '0'; c <= '9'; ++c) t[c] = &TCssHighlighter::NumberProc;
    t['/'] = &TCssHighlighter::SlashProc;
    return t;
  }();
  return table;
}

TCssHighlighter::TCssHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, rsSelector, tkSpace, tkSymbol) {
  DefineAttributes({
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment},
      {&fPropertyAttri, attr_names::Property, {tkProperty}, arNone, {fsBold}},
      {&fKeyAttri, attr_names::ReservedWord, {tkKey}, arKeyword, {fsBold}, 0x00FF0080},
      {&fUndefPropertyAttri, attr_names::UndefinedProperty, {tkUndefProperty}, arNone, {fsBold},
       0x00FF0080},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace},
      {&fColorAttri, attr_names::ColorValue, {tkColor}},
      {&fNumberAttri, attr_names::Number, {tkNumber}},
      {&fStringAttri, attr_names::String, {tkString}, arString},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol}},
      {&fTextAttri, attr_names::Text, {tkText}},
      {&fValueAttri, attr_names::Value, {tkValue}, arNone, {}, 0x00FF8000},
  });
  ProcTable();
  // Each listed name is stored with kind tkProperty under its HashCssIdent() value. IdentKind()
  // must use the same hash function, or no name would be found.
  keyword_hash::ForEachKeyword(tkProperty, kPropertyNames, IdentifierChars(),
                               [this](const AnsiString& AKeyword, int AKind) {
                                 int len = 0;
                                 const int hash = keyword_hash::HashCssIdent(AKeyword.c_str(), len);
                                 fKeywords.Set(hash, new keyword_hash::TCodeHashEntry(AKeyword, AKind));
                               });
  SetDefaultFilter(kDefaultFilter);
}

TCodeCharSet TCssHighlighter::GetIdentChars() const {
  TCodeCharSet s;
  // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
  // not end.
  for (int c = 0; c < 256; ++c)
    if (IdentifierChars()[c]) s.Include(static_cast<char>(c));
  return s;
}

AnsiString TCssHighlighter::GetSampleSource() const { return kSampleSource; }

bool TCssHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TCssHighlighter::GetLanguageName() { return language_names::Css; }

// Code() gives an unsigned index, so characters above 127 do not index below the table.
void TCssHighlighter::RunProc() { (this->*ProcTable()[Code(fLine[Run])])(); }

void TCssHighlighter::Next() {
  fTokenPos = Run;
  if (IsCommentRange(fRange)) CommentScan();
  else if (fRange == rsSelector) SelectorScan();
  else RunProc();
}

// Ends after the closing quote or at the line end. fRange is left alone, so an unclosed string
// does not carry over to the next line.
void TCssHighlighter::StringProc() {
  fTokenID = tkString;
  ++Run;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run++] == '"') break;
  }
}

// Takes "#" and however many hex digits follow: "#000099" is one token of seven characters, and a
// lone "#" is a token too.
void TCssHighlighter::ColorProc() {
  fTokenID = tkColor;
  ++Run;
  for (;;) {
    const char c = fLine[Run];
    if (!IsDigit(c) && !(c >= 'A' && c <= 'F') && !(c >= 'a' && c <= 'f')) break;
    ++Run;
  }
}

// The comma matters as much as the colon, because IdentProc() drops back to rsBlock after one
// value. In "font-family: Tahoma, Verdana" the colon makes Tahoma a value and the comma does the
// same for Verdana.
void TCssHighlighter::ValueSymbolProc() {
  fTokenID = tkSymbol;
  ++Run;
  fRange = rsValue;
}

void TCssHighlighter::SemicolonProc() {
  fTokenID = tkSymbol;
  ++Run;
  // Words scan here as they do in rsBlock; the separate state shows in which comment range
  // SlashProc() picks.
  fRange = rsAfterSemicolon;
}

void TCssHighlighter::BraceOpenProc() {
  fTokenID = tkSymbol;
  ++Run;
  fRange = rsBlock;
}

void TCssHighlighter::BraceCloseProc() {
  fTokenID = tkSymbol;
  ++Run;
  fRange = rsSelector;
}

// The state stays as it was, so in "font-size: 8pt }" the "8" is a number, "pt " is still a value,
// and "}" a symbol.
void TCssHighlighter::NumberProc() {
  fTokenID = tkNumber;
  ++Run;
  for (;;) {
    const char c = fLine[Run];
    if (!IsDigit(c) && c != '.') break;
    // Two dots in a row end the number before the first of them: "1..5" gives "1" and then "..5".
    if (c == '.' && fLine[Run + 1] == '.') break;
    ++Run;
  }
}

void TCssHighlighter::SlashProc() {
  if (fLine[Run + 1] != '*') {
    fTokenID = tkSymbol;
    ++Run;
    return;
  }
  fTokenID = tkComment;
  fRange = CommentRangeFor(fRange);
  Run += 2;
  if (!IsLineEnd(fLine[Run])) CommentScan();
}

void TCssHighlighter::CommentScan() {
  // At a line end the table supplies the token and fRange stays a comment state, so the next line
  // goes on as comment.
  if (IsLineEnd(fLine[Run])) {
    RunProc();
    return;
  }
  fTokenID = tkComment;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run] == '*' && fLine[Run + 1] == '/') {
      Run += 2;
      fRange = RangeAfterComment(fRange);
      return;
    }
    ++Run;
  }
}

// Selector text is one token, inner and trailing spaces included: "H1 {" gives "H1 " and then "{".
// Control characters, "/" and "{" go to the table, where "{" leaves the selector state.
void TCssHighlighter::SelectorScan() {
  const Byte first = Code(fLine[Run]);
  if (first < 32 || first == '/' || first == '{') {
    RunProc();
    return;
  }
  fTokenID = tkKey;
  for (;;) {
    const Byte c = Code(fLine[Run]);
    if (c < 32 || c == '/' || c == '{') break;
    ++Run;
  }
}

int TCssHighlighter::IdentKind(const char* p) {
  int len = 0;
  const int hash = keyword_hash::HashCssIdent(p, len);
  for (const keyword_hash::TCodeHashEntry* e = fKeywords.Get(hash); e; e = e->Next()) {
    // Stopping here is right only while the entries sharing a hash are linked in order of growing
    // length.
    if (e->KeywordLength() > len) break;
    // Equal length is required so that "font" cannot match the start of "font-size".
    if (e->KeywordLength() == len && keyword_hash::SameTagHashValues(e->Keyword(), p))
      return e->Kind();
  }
  return tkUndefProperty;
}

void TCssHighlighter::IdentProc() {
  if (fRange == rsValue) {
    fTokenID = tkValue;
    // Only one value follows each ":" or ","; it may contain spaces, since the loop stops just at
    // ",", ";", "}" or the line end.
    fRange = rsBlock;
    for (;;) {
      const char c = fLine[Run];
      if (IsLineEnd(c) || c == ',' || c == ';' || c == '}') break;
      ++Run;
    }
    return;
  }
  // The lookup needs Run still on the first character of the word, so it comes before the scan.
  fTokenID = static_cast<Byte>(IdentKind(fLine + Run));
  ++Run;
  for (;;) {
    const char c = fLine[Run];
    if (Code(c) < '!' || c == '"' || c == ':' || c == ';' || c == '}') break;
    ++Run;
  }
}
