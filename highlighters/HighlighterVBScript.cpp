/*
 * Splits one line of VBScript into tokens. Next looks up the byte at Run in a 256-entry table and
 * calls the procedure found there, which sets fTokenID and moves Run past the token, while
 * fTokenPos keeps the token's start. Comments, strings and dates stop at the line end even when
 * unclosed, so nothing has to be carried to the next line. The keyword and procedure tables are
 * built once and shared by all instances.
 */
#include "highlighters/HighlighterVBScript.h"

#include "highlighters/HighlighterStrings.h"

using keyword_hash::Code;
using keyword_hash::IdentifierTable;

namespace {

using K = TVBScriptHighlighter;

// The reserved words, matched without regard to case.
constexpr keyword_hash::TKeyword kKeywords[] = {
    {"And", K::tkKey},        {"As", K::tkKey},         {"Boolean", K::tkKey},
    {"ByRef", K::tkKey},      {"Byte", K::tkKey},       {"ByVal", K::tkKey},
    {"Call", K::tkKey},       {"Case", K::tkKey},       {"Class", K::tkKey},
    {"Const", K::tkKey},      {"Currency", K::tkKey},   {"Debug", K::tkKey},
    {"Dim", K::tkKey},        {"Do", K::tkKey},         {"Double", K::tkKey},
    {"Each", K::tkKey},       {"Else", K::tkKey},       {"ElseIf", K::tkKey},
    {"Empty", K::tkKey},      {"End", K::tkKey},        {"EndIf", K::tkKey},
    {"Enum", K::tkKey},       {"Eqv", K::tkKey},        {"Erase", K::tkKey},
    {"Error", K::tkKey},      {"Event", K::tkKey},      {"Exit", K::tkKey},
    {"Explicit", K::tkKey},   {"False", K::tkKey},      {"For", K::tkKey},
    {"Function", K::tkKey},   {"Get", K::tkKey},        {"GoTo", K::tkKey},
    {"If", K::tkKey},         {"Imp", K::tkKey},        {"Implements", K::tkKey},
    {"In", K::tkKey},         {"Integer", K::tkKey},    {"Is", K::tkKey},
    {"Let", K::tkKey},        {"Like", K::tkKey},       {"Long", K::tkKey},
    {"Loop", K::tkKey},       {"LSet", K::tkKey},       {"Me", K::tkKey},
    {"Mod", K::tkKey},        {"New", K::tkKey},        {"Next", K::tkKey},
    {"Not", K::tkKey},        {"Nothing", K::tkKey},    {"Null", K::tkKey},
    {"On", K::tkKey},         {"Option", K::tkKey},     {"Optional", K::tkKey},
    {"Or", K::tkKey},         {"ParamArray", K::tkKey}, {"Preserve", K::tkKey},
    {"Private", K::tkKey},    {"property", K::tkKey},   {"Public", K::tkKey},
    {"RaiseEvent", K::tkKey}, {"Randomize", K::tkKey},  {"ReDim", K::tkKey},
    {"Rem", K::tkKey},        {"Resume", K::tkKey},     {"RSet", K::tkKey},
    {"Select", K::tkKey},     {"Set", K::tkKey},        {"Shared", K::tkKey},
    {"Single", K::tkKey},     {"Static", K::tkKey},     {"Stop", K::tkKey},
    {"Sub", K::tkKey},        {"Then", K::tkKey},       {"To", K::tkKey},
    {"True", K::tkKey},       {"Type", K::tkKey},       {"TypeOf", K::tkKey},
    {"Until", K::tkKey},      {"Variant", K::tkKey},    {"Wend", K::tkKey},
    {"While", K::tkKey},      {"With", K::tkKey},       {"Xor", K::tkKey},
};

// Gives a comment, keywords, identifiers, numbers, a string and symbols to show. The keywords are
// in lower case and still match entries such as "Function", as the lookup ignores case.
constexpr const char* kSampleSource =
    "' Syntax highlighting\r\n"
    "function printNumber()\r\n"
    "  number = 12345\r\n"
    "  document.write(\"The number is \" + number)\r\n"
    "  for i = 0 to 10\r\n"
    "    x = x + 1.0\r\n"
    "  next\r\n"
    "end function";

// IsFilterStored compares against this same constant, so the default and the test cannot drift
// apart.
constexpr const char* kDefaultFilter = "VBScript Files (*.vbs)|*.vbs";


// The comma expression registers the class while the program's static objects are initialised; the
// bool exists only to give that call a place to run.
const bool kRegistered = (RegisterHighlighter(TVBScriptHighlighter::StaticClass()), true);

}  // namespace

std::span<const keyword_hash::TKeyword> TVBScriptHighlighter::KeywordList() { return kKeywords; }

// The local static is built on the first call and then reused, so the word list is hashed once for
// all scanners.
const keyword_hash::TKeywordTable& TVBScriptHighlighter::Keywords() {
  static const keyword_hash::TKeywordTable table(
      {134, keyword_hash::HashIdent, keyword_hash::SameHashValues, tkIdentifier, tkIdentifier,
       tkIdentifier},
      kKeywords);
  return table;
}

// Every byte value has an entry, so Next can call through the table without a check. The order of
// the assignments matters, as later ones overwrite earlier ones.
const std::array<TVBScriptHighlighter::TProc, 256>& TVBScriptHighlighter::ProcTable() {
  static const std::array<TProc, 256> table = [] {
    std::array<TProc, 256> t;
    // Whatever is not assigned below, such as "!" or a byte above 127, stays with UnknownProc and
    // is shown as an identifier.
    t.fill(&K::UnknownProc);
    // This range also covers LF and CR, so their own entries must be set after it.
    for (int c = 1; c <= 32; ++c) t[c] = &K::SpaceProc;
    t[0] = &K::NullProc;
    t['\n'] = &K::LFProc;
    t['\r'] = &K::CRProc;
    t['\''] = &K::ApostropheProc;
    t['"'] = &K::StringProc;
    t['#'] = &K::DateProc;
    for (int c = '0'; c <= '9'; ++c) t[c] = &K::NumberProc;
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = &K::IdentProc;
    for (int c = 'a'; c <= 'z'; ++c) t[c] = &K::IdentProc;
    t['_'] = &K::IdentProc;
    t['<'] = &K::LowerProc;
    t['>'] = &K::GreaterProc;
    // Code turns the character into a table index. A leading "." is a symbol, so ".5" is read as
    // "." and then the number "5".
    for (char c : std::string_view("&()*+,-./:;=^{}")) t[Code(c)] = &K::SymbolProc;
    return t;
  }();
  return table;
}

// The 0 passed to the base class is the range, which stays 0 for this scanner.
TVBScriptHighlighter::TVBScriptHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, 0, tkSpace, tkSymbol) {
  // Each row hands over the address of a field together with the kinds that use the attribute. The
  // number attribute names no default role.
  DefineAttributes({
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsItalic}},
      {&fIdentifierAttri, attr_names::Identifier, {tkIdentifier, tkUnknown}, arIdentifier},
      {&fKeyAttri, attr_names::ReservedWord, {tkKey}, arKeyword, {fsBold}},
      {&fNumberAttri, attr_names::Number, {tkNumber}},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace},
      {&fStringAttri, attr_names::String, {tkString}, arString},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol}, arSymbol},
  });
  // Both tables are built here, at construction, so that the first line scanned does not bear the
  // cost.
  Keywords();
  ProcTable();
  SetDefaultFilter(kDefaultFilter);
}

TCodeCharSet TVBScriptHighlighter::GetIdentChars() const { return WordCharsWithCyrillic(); }

AnsiString TVBScriptHighlighter::GetSampleSource() const { return kSampleSource; }

// True only when the filter differs from the default, so an unchanged filter need not be saved.
bool TVBScriptHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TVBScriptHighlighter::GetLanguageName() { return language_names::VBScript; }

void TVBScriptHighlighter::Next() {
  // The start must be taken before the procedure moves Run, as the token is the text between the
  // two.
  fTokenPos = Run;
  (this->*ProcTable()[Code(fLine[Run])])();
}

// Run stays on the NUL, so further calls give tkNull again instead of reading past the line.
void TVBScriptHighlighter::NullProc() { fTokenID = tkNull; }

void TVBScriptHighlighter::LFProc() {
  fTokenID = tkSpace;
  ++Run;
}

// CR LF is one token: with CR at 5 and LF at 6, Run ends at 7; a lone CR ends at 6.
void TVBScriptHighlighter::CRProc() {
  fTokenID = tkSpace;
  ++Run;
  if (fLine[Run] == '\n') ++Run;
}

void TVBScriptHighlighter::SpaceProc() {
  fTokenID = tkSpace;
  for (;;) {
    const Byte c = Code(fLine[Run]);
    // The NUL needs its own test because it is below 32 like the blanks; LF and CR stop the run so
    // that they become tokens of their own.
    if (c == 0 || c > 32 || c == '\n' || c == '\r') break;
    ++Run;
  }
}

// Reached only for an apostrophe outside a string, since StringProc passes those inside one.
void TVBScriptHighlighter::ApostropheProc() {
  fTokenID = tkComment;
  while (!IsLineEnd(fLine[Run])) ++Run;
}

void TVBScriptHighlighter::StringProc() {
  fTokenID = tkString;
  // Three quotes in a row are an opening quote and a doubled one, so all three are passed before
  // the search for the closing quote. In """a" Run goes from 0 to 3 and the token ends at 5. For
  // "" the third test fails and the token is the two quotes.
  if (fLine[Run + 1] == '"' && fLine[Run + 2] == '"') Run += 2;
  ++Run;
  while (!IsLineEnd(fLine[Run])) {
    // The closing quote is passed before the test returns, so it belongs to the token. A doubled
    // quote further on ends one string token and starts another: "a""b" gives "a" and "b", both
    // tkString.
    if (fLine[Run++] == '"') return;
  }
}

// Takes the text between two "#" with the string kind; without a second "#" the token runs to the
// line end.
void TVBScriptHighlighter::DateProc() {
  fTokenID = tkString;
  ++Run;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run++] == '#') return;
  }
}

// Passes digits, points and "E" in whatever order they come. A sign is not among them, so "1e-5"
// gives the number "1e", the symbol "-" and the number "5".
void TVBScriptHighlighter::NumberProc() {
  fTokenID = tkNumber;
  ++Run;
  for (;;) {
    const char c = fLine[Run];
    if (!((c >= '0' && c <= '9') || c == '.' || c == 'E' || c == 'e')) break;
    ++Run;
  }
}

// The lookup gives both the kind and the length it covered; the loop after it passes any
// identifier characters that are left, so that a word is never split.
void TVBScriptHighlighter::IdentProc() {
  const auto r = Keywords().Lookup(fLine + Run);
  fTokenID = static_cast<Byte>(r.Kind);
  Run += r.Length;
  while (IdentifierTable[Code(fLine[Run])]) ++Run;
}

// Keeps "<=" and "<>" together as one symbol. Looking at the next character is within bounds, as
// at worst it is the NUL.
void TVBScriptHighlighter::LowerProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '=' || fLine[Run] == '>') ++Run;
}

void TVBScriptHighlighter::GreaterProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '=') ++Run;
}

void TVBScriptHighlighter::SymbolProc() {
  fTokenID = tkSymbol;
  ++Run;
}

// Steps by a whole character, so a double-byte character is not cut in two.
void TVBScriptHighlighter::UnknownProc() {
  fTokenID = tkIdentifier;
  Run += keyword_hash::CharStep(fLine, Run);
}
