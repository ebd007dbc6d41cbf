/*
 * Splits Pascal source into tokens and can take over colours that another IDE stored in the
 * registry. Next resumes an open comment or directive according to fRange, or else calls the
 * method its table holds for the current character. fRange also remembers assembler blocks,
 * property declarations and exports clauses, which decide whether some words are keywords and how
 * tokens are reported. IdentProc opens these states, "end" or a semicolon closes them, and
 * EffectiveKind applies the assembler state when the token kind is asked for. The dialect version
 * and the package flag further limit the keyword set.
 */
#include "highlighters/HighlighterPas.h"

#include <memory>
#include <utility>
#include <vector>

#include "editor/CodeEditHighlighterStorage.h"
#include "highlighters/HighlighterStrings.h"
#include "platform/core/Registry.h"

using keyword_hash::Code;
using keyword_hash::HashValueTable;
using keyword_hash::IdentifierTable;

namespace {

using K = TPasHighlighter;

// Kinds in the keyword table beyond tkKey: keywords that change the range,
// and keywords that count only under a condition.
enum : int {
  // These values must differ from tkKey, because IdentProc tells them apart in one switch. They
  // are never stored in fTokenID: each ends up as tkKey or tkIdentifier.
  kAsmKey = 100,   // opens an assembler block
  kEndKey,         // ends any block
  kPropertyKey,    // opens a property declaration
  kExportsKey,     // opens an exports clause
  kV2,             // dialect version 2 and later
  kV3,
  kV4,
  kV6,
  kV8,
  kPackage,        // package sources
  kInProperty,     // inside a property declaration
  kInPropertyV3,   // the same, dialect version 3 and later
  kInPropertyV4,   // the same, dialect version 4 and later
  kInPropertyOrExports,
  kInExports,
};

// The keywords, matched without regard to case.
constexpr keyword_hash::TKeyword kKeywords[] = {
    // Always keywords.
    {"Absolute", K::tkKey}, {"Abstract", K::tkKey}, {"And", K::tkKey}, {"Array", K::tkKey},
    {"As", K::tkKey}, {"Asm", kAsmKey}, {"Assembler", K::tkKey}, {"Begin", K::tkKey},
    {"Case", K::tkKey}, {"Class", K::tkKey}, {"Const", K::tkKey}, {"Constructor", K::tkKey},
    {"Default", K::tkKey}, {"Destructor", K::tkKey}, {"Div", K::tkKey}, {"Do", K::tkKey},
    {"Downto", K::tkKey}, {"Dynamic", K::tkKey}, {"Else", K::tkKey}, {"End", kEndKey},
    {"Except", K::tkKey}, {"Export", K::tkKey}, {"Exports", kExportsKey}, {"External", K::tkKey},
    {"Far", K::tkKey}, {"File", K::tkKey}, {"Finally", K::tkKey}, {"For", K::tkKey},
    {"Forward", K::tkKey}, {"Function", K::tkKey}, {"Goto", K::tkKey}, {"If", K::tkKey},
    {"Implementation", K::tkKey}, {"In", K::tkKey}, {"Inherited", K::tkKey},
    {"Initialization", K::tkKey}, {"Inline", K::tkKey}, {"Interface", K::tkKey},
    {"Is", K::tkKey}, {"Label", K::tkKey}, {"Library", K::tkKey}, {"Message", K::tkKey},
    {"Mod", K::tkKey}, {"Near", K::tkKey}, {"Nil", K::tkKey}, {"Not", K::tkKey},
    {"Object", K::tkKey}, {"Of", K::tkKey}, {"on", K::tkKey}, {"Or", K::tkKey},
    {"Out", K::tkKey}, {"Override", K::tkKey}, {"Packed", K::tkKey}, {"Pascal", K::tkKey},
    {"Private", K::tkKey}, {"Procedure", K::tkKey}, {"Program", K::tkKey},
    {"Property", kPropertyKey}, {"Protected", K::tkKey}, {"Public", K::tkKey},
    {"Published", K::tkKey}, {"Raise", K::tkKey}, {"Record", K::tkKey}, {"Register", K::tkKey},
    {"Repeat", K::tkKey}, {"Set", K::tkKey}, {"Shl", K::tkKey}, {"Shr", K::tkKey},
    {"String", K::tkKey}, {"Then", K::tkKey}, {"To", K::tkKey}, {"Try", K::tkKey},
    {"Type", K::tkKey}, {"Unit", K::tkKey}, {"Until", K::tkKey}, {"Uses", K::tkKey},
    {"Var", K::tkKey}, {"Virtual", K::tkKey}, {"While", K::tkKey}, {"With", K::tkKey},
    {"Xor", K::tkKey},
    // Keywords under conditions.
    {"Cdecl", kV2}, {"Stdcall", kV2}, {"Finalization", kV2},
    {"Safecall", kV3}, {"Dispid", kV3}, {"Threadvar", kV3}, {"Automated", kV3},
    {"Dispinterface", kV3}, {"Resourcestring", kV3}, {"Stringresource", kV3},
    {"overload", kV4}, {"Reintroduce", kV4},
    {"deprecated", kV6}, {"platform", kV6},
    {"Final", kV8}, {"Sealed", kV8}, {"Helper", kV8}, {"Operator", kV8},
    {"package", kPackage}, {"contains", kPackage}, {"requires", kPackage},
    {"Read", kInProperty}, {"Write", kInProperty}, {"Stored", kInProperty},
    {"Nodefault", kInProperty},
    {"Readonly", kInPropertyV3}, {"Writeonly", kInPropertyV3},
    {"Implements", kInPropertyV4},
    {"Index", kInPropertyOrExports},
    {"name", kInExports},
};

constexpr const char* kSampleSource =
    "{ Syntax highlighting }\r\n"
    "procedure TForm1.Button1Click(Sender: TObject);\r\n"
    "var\r\n"
    "  Number, I, X: Integer;\r\n"
    "begin\r\n"
    "  Number := 123456;\r\n"
    "  Caption := 'The Number is' + #32 + IntToStr(Number);\r\n"
    "  for I := 0 to Number do\r\n"
    "  begin\r\n"
    "    Inc(X);\r\n"
    "    Dec(X);\r\n"
    "    X := X + 1.0;\r\n"
    "    X := X - $5E;\r\n"
    "  end;\r\n"
    "  {$R+}\r\n"
    "  asm\r\n"
    "    mov AX, 1234H\r\n"
    "    mov Number, AX\r\n"
    "  end;\r\n"
    "  {$R-}\r\n"
    "end;";

constexpr const char* kDefaultFilter =
    "Pascal Files (*.pas;*.pp;*.dpr;*.dpk;*.inc)|*.pas;*.pp;*.dpr;*.dpk;*.inc";

// Explicit ASCII ranges, so the result does not depend on the locale and negative char values can
// be passed, which the <cctype> functions do not allow.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

const bool kRegistered = (RegisterHighlighter(TPasHighlighter::StaticClass()), true);

}  // namespace

// Only letters enter the hash. A digit or underscore right after them adds one to the length:
// "End1" hashes like "End" but reports 4 characters instead of 3, which keeps it from having the
// length of that keyword.
int TPasHighlighter::HashIdent(const char* p, int& len) {
  int hash = 0;
  const char* q = p;
  while (IsLetter(*q)) hash += HashValueTable[Code(*q++)];
  len = static_cast<int>(q - p);
  if (IsDigit(*q) || *q == '_') ++len;
  return hash;
}

std::span<const keyword_hash::TKeyword> TPasHighlighter::KeywordList() { return kKeywords; }

const keyword_hash::TKeywordTable& TPasHighlighter::Keywords() {
  static const keyword_hash::TKeywordTable table(
      {192, &TPasHighlighter::HashIdent, keyword_hash::SameHashValues, tkIdentifier,
       tkIdentifier, tkIdentifier},
      kKeywords);
  return table;
}

// Used for both listing the versions and building the key to read, so the two look under the same
// registry branch.
AnsiString TPasHighlighter::IdeProductPath() { return "Outside IDE\\Pascal IDE"; }

const std::array<TPasHighlighter::TProc, 256>& TPasHighlighter::ProcTable() {
  static const std::array<TProc, 256> table = [] {
    std::array<TProc, 256> t;
    // Punctuation below 128 is a one-character symbol unless named below.
    FillLineEntries(t, static_cast<TProc>(&K::SymbolProc));
    // The counter is an int because an unsigned char could never exceed 255 and the loop would not
    // end.
    for (int c = 127; c <= 255; ++c) t[c] = &K::UnknownProc;
    t['|'] = &K::UnknownProc;
    // Has to follow the loop above, which would otherwise overwrite any word characters set from
    // 127 upwards.
    FillWordEntries(t, &K::NumberProc, &K::IdentProc);
    t['\''] = &K::StringProc;
    t['#'] = &K::CharCodeProc;
    t['$'] = &K::HexProc;
    t['{'] = &K::BraceOpenProc;
    t['('] = &K::RoundOpenProc;
    t['/'] = &K::SlashProc;
    t[':'] = &K::ColonOrGreaterProc;
    t['>'] = &K::ColonOrGreaterProc;
    t['<'] = &K::LowerProc;
    t['.'] = &K::PointProc;
    t['@'] = &K::AtProc;
    t[';'] = &K::SemicolonProc;
    return t;
  }();
  return table;
}

TPasHighlighter::TPasHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, rsUnknown, tkSpace, tkSymbol) {
  SetUnknownKind(tkUnknown);
  DefineAttributes({
      {&fAsmAttri, attr_names::Assembler, {tkAsm}},
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsItalic}},
      {&fDirectiveAttri, attr_names::Preprocessor, {tkDirective}, arNone, {fsItalic}},
      {&fIdentifierAttri, attr_names::Identifier, {tkIdentifier}, arIdentifier},
      {&fKeyAttri, attr_names::ReservedWord, {tkKey}, arKeyword, {fsBold}},
      {&fNumberAttri, attr_names::Number, {tkNumber}},
      {&fFloatAttri, attr_names::Float, {tkFloat}},
      {&fHexAttri, attr_names::Hexadecimal, {tkHex}},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace},
      {&fStringAttri, attr_names::String, {tkString}, arString},
      {&fCharAttri, attr_names::Character, {tkChar}},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol, tkUnknown}, arSymbol},
  });
  // Called for their side effect: the shared tables are built here and later scans just read them.
  Keywords();
  ProcTable();
  fAsmStart = false;
  SetDefaultFilter(kDefaultFilter);
}

// Keeps the rule that package sources need at least dvVersion3: going below it clears the flag.
// The field is written directly rather than through SetPackageSource, so listeners get one
// notification, and none if the version is unchanged.
void TPasHighlighter::SetDialectVersion(TDialectVersion Value) {
  if (Value == fDialectVersion) return;
  fDialectVersion = Value;
  if (fDialectVersion < dvVersion3) fPackageSource = false;
  HighlightChanged(this);
}

// The other half of that rule: switching package sources on under dvVersion2 raises the version to
// dvVersion3. Switching them off again leaves the raised version in place.
void TPasHighlighter::SetPackageSource(bool Value) {
  if (Value == fPackageSource) return;
  fPackageSource = Value;
  if (fPackageSource && fDialectVersion < dvVersion3) fDialectVersion = dvVersion3;
  HighlightChanged(this);
}

TCodeCharSet TPasHighlighter::GetIdentChars() const { return WordCharsWithCyrillic(); }

AnsiString TPasHighlighter::GetSampleSource() const { return kSampleSource; }

bool TPasHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TPasHighlighter::GetLanguageName() { return language_names::Pascal; }

TCodeHighlighterCapabilities TPasHighlighter::GetCapabilities() {
  TCodeHighlighterCapabilities caps = TCodeCustomHighlighter::GetCapabilities();
  // Announces the settings import offered by EnumUserSettings and UseUserSettings.
  caps += TCodeHighlighterCapability::hcUserSettings;
  return caps;
}

// Inside an assembler block, words, numbers and symbols are all reported as tkAsm, whatever the
// scan method found. Comments, directives and spaces keep their own kinds. The word "asm" needs
// fAsmStart, as fRange is already rsAsm when it is reported; "end" has left the block by then and
// stays a keyword.
Byte TPasHighlighter::EffectiveKind() const {
  if (fRange == rsAsm && !fAsmStart && fTokenID != tkComment && fTokenID != tkNull &&
      fTokenID != tkSpace && fTokenID != tkDirective)
    return tkAsm;
  return fTokenID;
}

int TPasHighlighter::GetTokenKind() const { return EffectiveKind(); }

void TPasHighlighter::Next() {
  // Cleared for each token, so the exception for "asm" lasts for that one word.
  fAsmStart = false;
  fTokenPos = Run;
  switch (fRange) {
    case rsAnsi:
    case rsAnsiAsm: AnsiContinuation(); break;
    case rsBor:
    case rsBorAsm:
    case rsDirective:
    case rsDirectiveAsm: BraceContinuation(); break;
    // Unlike the comment ranges, rsAsm, rsProperty and rsExports do not change which method is
    // called, so they pass through here and fRange must not be reset.
    default: (this->*ProcTable()[Code(fLine[Run])])();
  }
}

// Decides by context whether a word is a keyword. In "property X: Integer read FX;" the range is
// rsProperty when "read" arrives, so it becomes tkKey; elsewhere it is an identifier. Likewise
// "overload" is a keyword from dvVersion4 on and an identifier under dvVersion3.
void TPasHighlighter::IdentProc() {
  const auto r = Keywords().Lookup(fLine + Run);
  bool key = false;
  switch (r.Kind) {
    case tkKey: key = true; break;
    case kAsmKey:
      key = true;
      fRange = rsAsm;
      fAsmStart = true;
      break;
    case kEndKey:
      key = true;
      fRange = rsUnknown;
      break;
    case kPropertyKey:
      key = true;
      fRange = rsProperty;
      break;
    case kExportsKey:
      key = true;
      fRange = rsExports;
      break;
    case kV2: key = fDialectVersion >= dvVersion2; break;
    case kV3: key = fDialectVersion >= dvVersion3; break;
    case kV4: key = fDialectVersion >= dvVersion4; break;
    case kV6: key = fDialectVersion >= dvVersion6; break;
    case kV8: key = fDialectVersion >= dvVersion8; break;
    case kPackage: key = fPackageSource; break;
    case kInProperty: key = fRange == rsProperty; break;
    case kInPropertyV3: key = fRange == rsProperty && fDialectVersion >= dvVersion3; break;
    case kInPropertyV4: key = fRange == rsProperty && fDialectVersion >= dvVersion4; break;
    case kInPropertyOrExports: key = fRange == rsProperty || fRange == rsExports; break;
    case kInExports: key = fRange == rsExports; break;
    default: break;
  }
  fTokenID = key ? tkKey : tkIdentifier;
  // The table may match fewer characters than the word has, so the rest of the word is consumed
  // here.
  Run += r.Length;
  while (IdentifierTable[Code(fLine[Run])]) ++Run;
}

// Starts as tkNumber and turns into tkFloat at a dot or an exponent letter. In "1.5E-3" the minus
// follows "E" and is kept, giving one float; in "1-2" it follows a digit, so the number ends after
// "1".
void TPasHighlighter::NumberProc() {
  fTokenID = tkNumber;
  ++Run;
  for (;; ++Run) {
    const char c = fLine[Run];
    if (IsDigit(c)) continue;
    if (c == '.') {
      if (fLine[Run + 1] == '.') return;  // a range "1..10"
      fTokenID = tkFloat;
    } else if (c == 'E' || c == 'e') {
      fTokenID = tkFloat;
    } else if (c == '+' || c == '-') {
      const char prev = fLine[Run - 1];
      if (fTokenID != tkFloat || (prev != 'E' && prev != 'e')) return;
    } else {
      return;
    }
  }
}

// A string never sets fRange: without a closing apostrophe it stops at the line end and the next
// line is scanned afresh.
void TPasHighlighter::StringProc() {
  fTokenID = tkString;
  ++Run;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run] == '\'') {
      // Looks one character ahead to tell a closing apostrophe from a doubled one. In 'it''s' the
      // middle pair is skipped as text and the last apostrophe ends the token.
      if (fLine[Run + 1] != '\'') {
        ++Run;
        return;
      }
      ++Run;  // a doubled apostrophe stays in the string
    }
    ++Run;
  }
}

// Takes decimal and hexadecimal codes alike, such as "#13" and "#$0D". A second "#" ends the
// token, so "#13#10" gives two.
void TPasHighlighter::CharCodeProc() {
  fTokenID = tkChar;
  ++Run;
  while (fLine[Run] == '$' || IsHexDigit(fLine[Run])) ++Run;
}

void TPasHighlighter::HexProc() {
  fTokenID = tkHex;
  ++Run;
  while (IsHexDigit(fLine[Run])) ++Run;
}

// The range must be set before BraceScan, which reads both the token kind and the state to return
// to from it. The Asm variants record that the brace was opened inside an assembler block.
void TPasHighlighter::BraceOpenProc() {
  const bool inAsm = fRange == rsAsm;
  if (fLine[Run + 1] == '$') fRange = inAsm ? rsDirectiveAsm : rsDirective;
  else fRange = inAsm ? rsBorAsm : rsBor;
  BraceScan();
}

// Run still stands on the opening brace for a new comment, or on the first character of a resumed
// line. If no "}" is found the range is left as it is, so the comment or directive goes on in the
// next line.
void TPasHighlighter::BraceScan() {
  fTokenID = fRange == rsDirective || fRange == rsDirectiveAsm ? tkDirective : tkComment;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run++] == '}') {
      fRange = fRange == rsBorAsm || fRange == rsDirectiveAsm ? rsAsm : rsUnknown;
      return;
    }
  }
}

// At a line end BraceScan would return an empty token, so the table's entry for that character is
// called instead and the range stays open.
void TPasHighlighter::BraceContinuation() {
  if (IsLineEnd(fLine[Run])) {
    (this->*ProcTable()[Code(fLine[Run])])();
    return;
  }
  BraceScan();
}

void TPasHighlighter::RoundOpenProc() {
  const char next = fLine[Run + 1];
  if (next == '*') {
    fRange = fRange == rsAsm ? rsAnsiAsm : rsAnsi;
    fTokenID = tkComment;
    // Skipping both characters keeps the star of "(*)" from being read as the start of the closing
    // mark.
    Run += 2;
    if (!IsLineEnd(fLine[Run])) AnsiScan();
    return;
  }
  fTokenID = tkSymbol;
  // "(." is the Pascal spelling of "[" and is taken as one symbol; PointProc does the same for
  // ".)".
  Run += next == '.' ? 2 : 1;
}

void TPasHighlighter::AnsiScan() {
  fTokenID = tkComment;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run] == '*' && fLine[Run + 1] == ')') {
      Run += 2;
      // Closing the comment goes back to rsAsm if it was opened there, so the instructions after
      // it are still reported as assembler.
      fRange = fRange == rsAnsiAsm ? rsAsm : rsUnknown;
      return;
    }
    ++Run;
  }
}

// Works like BraceContinuation: the line end is made a token of its own while the comment range
// stays set.
void TPasHighlighter::AnsiContinuation() {
  if (IsLineEnd(fLine[Run])) {
    (this->*ProcTable()[Code(fLine[Run])])();
    return;
  }
  AnsiScan();
}

// Under dvVersion1 "//" does not start a comment, and the slashes come out as symbols. Such a
// comment sets no range and ends with its line.
void TPasHighlighter::SlashProc() {
  if (fLine[Run + 1] == '/' && fDialectVersion > dvVersion1) {
    fTokenID = tkComment;
    Run += 2;
    while (!IsLineEnd(fLine[Run])) ++Run;
    return;
  }
  SymbolProc();
}

void TPasHighlighter::ColonOrGreaterProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '=') ++Run;
}

void TPasHighlighter::LowerProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '=' || fLine[Run] == '>') ++Run;
}

// Takes ".." as one symbol, which completes a range like "1..10" after NumberProc has stopped
// before the dots.
void TPasHighlighter::PointProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == ')' || fLine[Run] == '.') ++Run;
}

void TPasHighlighter::AtProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '@') ++Run;
}

// Ends a property declaration or exports clause, so words such as "index" are identifiers again
// after it. An assembler block is not affected and lasts until "end".
void TPasHighlighter::SemicolonProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fRange == rsProperty || fRange == rsExports) fRange = rsUnknown;
}

// --- Colours of the other IDE ------------------------------------------------

void TPasHighlighter::EnumUserSettings(TStrings* Settings) {
  highlighter_storage::EnumIdeSettings(IdeProductPath(), Settings);
}

// VersionIndex refers to the list that EnumUserSettings produces, which is read again on each
// call. An index outside it, or an entry that cannot be loaded, gives false.
bool TPasHighlighter::UseUserSettings(int VersionIndex) {
  TStringList versions;
  EnumUserSettings(&versions);
  if (VersionIndex < 0 || VersionIndex >= versions.Count()) return false;
  const AnsiString version = versions[VersionIndex];
  // Versions starting with 2 or 3 keep the colours in a Highlight key directly below the version
  // and use other entry names; the rest have an Editor key in between.
  const bool oldStyle = !version.empty() && (version[0] == '2' || version[0] == '3');
  const AnsiString key = "\\SOFTWARE\\" + IdeProductPath() + "\\" + version +
                         (oldStyle ? "\\Highlight" : "\\Editor\\Highlight");
  // These constants index both names and read, so their order must match the array below.
  enum { iAssembler, iComment, iIdentifier, iReservedWord, iNumber, iWhitespace, iString, iSymbol };
  const char* const names[] = {"Assembler",  "Comment", "Identifier", "Reserved word",
                               "Number",     "Whitespace", "String",  "Symbol"};
  // All entries are loaded into temporary attributes first. A failure halfway returns before
  // anything is assigned and leaves the current colours as they were; the vector frees the
  // temporaries either way.
  std::vector<std::unique_ptr<TCodeHighlighterAttributes>> read;
  for (const char* name : names) {
    const AnsiString ideName = oldStyle ? highlighter_storage::IdeOldStyleName(name) : name;
    read.push_back(std::make_unique<TCodeHighlighterAttributes>(ideName));
    if (!read.back()->LoadFromIdeRegistry(HKEY_CURRENT_USER, key, ideName, oldStyle)) return false;
  }
  // Eight stored entries serve twelve attributes: directives take the comment colours, floats and
  // hexadecimals those of numbers, and character codes those of strings.
  const std::pair<TCodeHighlighterAttributes*, int> map[] = {
      {fAsmAttri, iAssembler},   {fCommentAttri, iComment}, {fDirectiveAttri, iComment},
      {fIdentifierAttri, iIdentifier}, {fKeyAttri, iReservedWord}, {fNumberAttri, iNumber},
      {fFloatAttri, iNumber},    {fHexAttri, iNumber},      {fSpaceAttri, iWhitespace},
      {fStringAttri, iString},   {fCharAttri, iString},     {fSymbolAttri, iSymbol},
  };
  for (const auto& [attr, from] : map)
    attr->AssignColorAndStyle(read[static_cast<std::size_t>(from)].get());
  return true;
}
