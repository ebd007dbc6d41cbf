/*
 * Cuts C and C++ source into tokens for an editor, line by line, and gives them the kinds that
 * select their colours. SetLine takes a line and Next yields one token: it looks at fRange, the
 * state carried between tokens and lines, and either resumes an open comment, directive or string
 * or calls the routine ProcTable holds for the byte at Run. The routine sets fTokenID, moves Run
 * to the token's end and changes fRange when something opens or closes. GetTokenKind then lays the
 * assembler kind over the raw one. The last methods take the colours from another IDE's registry
 * settings.
 */
#include "highlighters/HighlighterCpp.h"

#include <memory>
#include <utility>
#include <vector>

#include "editor/CodeEditHighlighterStorage.h"
#include "highlighters/HighlighterStrings.h"
#include "platform/core/Registry.h"

using keyword_hash::Code;
using keyword_hash::IdentifierTable;

namespace {

using K = TCppHighlighter;

// The kind of "asm", "_asm" and "__asm" in the keyword table: a keyword that
// also opens an assembler part.
constexpr int kAsmKey = 100;

// The keywords, matched exactly.
constexpr keyword_hash::TKeyword kKeywords[] = {
    {"__asm", kAsmKey}, {"__automated", K::tkKey}, {"__cdecl", K::tkKey}, {"__classid", K::tkKey},
    {"__closure", K::tkKey}, {"__declspec", K::tkKey}, {"__dispid", K::tkKey},
    {"__except", K::tkKey}, {"__export", K::tkKey}, {"__fastcall", K::tkKey},
    {"__finally", K::tkKey}, {"__import", K::tkKey}, {"__int16", K::tkKey}, {"__int32", K::tkKey},
    {"__int64", K::tkKey}, {"__int8", K::tkKey}, {"__pascal", K::tkKey}, {"__property", K::tkKey},
    {"__published", K::tkKey}, {"__rtti", K::tkKey}, {"__stdcall", K::tkKey},
    {"__thread", K::tkKey}, {"__try", K::tkKey}, {"_asm", kAsmKey}, {"_cdecl", K::tkKey},
    {"_export", K::tkKey}, {"_fastcall", K::tkKey}, {"_import", K::tkKey}, {"_pascal", K::tkKey},
    {"_stdcall", K::tkKey}, {"asm", kAsmKey}, {"auto", K::tkKey}, {"bool", K::tkKey},
    {"break", K::tkKey}, {"case", K::tkKey}, {"catch", K::tkKey}, {"cdecl", K::tkKey},
    {"char", K::tkKey}, {"class", K::tkKey}, {"const", K::tkKey}, {"const_cast", K::tkKey},
    {"continue", K::tkKey}, {"default", K::tkKey}, {"delete", K::tkKey}, {"do", K::tkKey},
    {"double", K::tkKey}, {"dynamic_cast", K::tkKey}, {"else", K::tkKey}, {"enum", K::tkKey},
    {"explicit", K::tkKey}, {"extern", K::tkKey}, {"false", K::tkKey}, {"float", K::tkKey},
    {"for", K::tkKey}, {"friend", K::tkKey}, {"goto", K::tkKey}, {"if", K::tkKey},
    {"inline", K::tkKey}, {"int", K::tkKey}, {"interface", K::tkKey}, {"long", K::tkKey},
    {"mutable", K::tkKey}, {"namespace", K::tkKey}, {"new", K::tkKey}, {"operator", K::tkKey},
    {"pascal", K::tkKey}, {"private", K::tkKey}, {"protected", K::tkKey}, {"public", K::tkKey},
    {"register", K::tkKey}, {"reinterpret_cast", K::tkKey}, {"return", K::tkKey},
    {"short", K::tkKey}, {"signed", K::tkKey}, {"sizeof", K::tkKey}, {"static", K::tkKey},
    {"static_cast", K::tkKey}, {"struct", K::tkKey}, {"switch", K::tkKey}, {"template", K::tkKey},
    {"this", K::tkKey}, {"throw", K::tkKey}, {"true", K::tkKey}, {"try", K::tkKey},
    {"typedef", K::tkKey}, {"typeid", K::tkKey}, {"typename", K::tkKey}, {"union", K::tkKey},
    {"unsigned", K::tkKey}, {"using", K::tkKey}, {"virtual", K::tkKey}, {"void", K::tkKey},
    {"volatile", K::tkKey}, {"wchar_t", K::tkKey}, {"while", K::tkKey},
};

// The operators, longest first where one begins another.
constexpr std::string_view kOperators[] = {
    "<<=", ">>=", "...", "!=", "%=", "&&", "&=", "*=", "++", "+=", "--", "-=", "->", "::",
    "<<",  "<=",  "==",  ">>", ">=", "^=", "|=", "||", "!",   "%",  "&",  "(",  ")",
    "*",   "+",   ",",   "-",  ".",  ":",  ";",  "<",  "=",  ">",  "?",  "[",  "]",  "^",
    "{",   "}",   "|",   "~",  "/",
};

// Shows the less common kinds too: 0xff is hexadecimal, 023 octal, 1.0 floating and @ illegal.
// "ASM" in capitals is not a keyword, since the match is exact, so inside the block it shows as
// assembler.
constexpr const char* kSampleSource =
    "// Syntax Highlighting\r\n"
    "void __fastcall TForm1::Button1Click(TObject *Sender)\r\n"
    "{\r\n"
    "  int number = 123456;\r\n"
    "  char c = 'a';\r\n"
    "  Caption = \"The number is \" + IntToStr(i);\r\n"
    "  for (int i = 0; i <= number; i++)\r\n"
    "  {\r\n"
    "    x -= 0xff;\r\n"
    "    x -= 023;\r\n"
    "    x += 1.0;\r\n"
    "    x += @; /* illegal character */\r\n"
    "  }\r\n"
    "  #ifdef USE_ASM\r\n"
    "    asm\r\n"
    "    {\r\n"
    "      ASM MOV AX, 0x1234\r\n"
    "      ASM MOV i, AX\r\n"
    "    }\r\n"
    "  #endif\r\n"
    "}";

// IsFilterStored compares against this same text, so the constructor and that test must go on
// sharing it.
constexpr const char* kDefaultFilter = "C/C++ Files (*.c;*.cpp;*.h;*.hpp)|*.c;*.cpp;*.h;*.hpp";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) {
  return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}
bool IsLetterOrUnderscore(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
// Only says which characters may occur somewhere in a number; NumberProc decides by position
// whether one really belongs.
bool IsNumberChar(char c) {
  return c != '\0' && std::string_view("+-.0123456789ABCDEFLUXabcdeflux").find(c) !=
                          std::string_view::npos;
}

// Stops at the first difference. No operator holds a zero byte, so the comparison cannot run past
// the zero that ends the line.
bool LooksAt(const char* p, std::string_view s) {
  for (char c : s)
    if (*p++ != c) return false;
  return true;
}

// Registers the class during static initialisation. The comma expression yields true, so that the
// call can stand as the initialiser of a constant.
const bool kRegistered = (RegisterHighlighter(TCppHighlighter::StaticClass()), true);

}  // namespace

// Sums the letter values and returns in len the length of the whole word, with the digits and
// underscores that add nothing to the sum. "int" gives 10 + 15 + 21 = 46, and so do "__int8" and
// "__int16", so the hash alone cannot tell keywords apart and the table needs SameBytes as well.
int TCppHighlighter::HashIdent(const char* p, int& len) {
  int hash = 0;
  const char* q = p;
  for (; IdentifierTable[Code(*q)]; ++q) {
    const char c = *q;
    if (c >= 'A' && c <= 'Z') hash += c - 64;
    else if (c >= 'a' && c <= 'z') hash += c - 95;
  }
  len = static_cast<int>(q - p);
  return hash;
}

std::span<const keyword_hash::TKeyword> TCppHighlighter::KeywordList() { return kKeywords; }

const keyword_hash::TKeywordTable& TCppHighlighter::Keywords() {
  // Built on the first call and shared by all instances. Its kinds are token kinds except kAsmKey,
  // which IdentProc must translate.
  static const keyword_hash::TKeywordTable table(
      {207, &TCppHighlighter::HashIdent, keyword_hash::SameBytes, tkIdentifier, tkIdentifier,
       tkIdentifier},
      kKeywords);
  return table;
}

std::span<const std::string_view> TCppHighlighter::OperatorTexts() { return kOperators; }

AnsiString TCppHighlighter::IdeProductPath() { return "Outside IDE\\C++ IDE"; }

// Maps the first byte of a token to its scanner. Later assignments replace earlier ones, so the
// general fills come first. An operator that starts with a new character needs an entry here as
// well as in kOperators, or SymbolProc is not reached for it.
const std::array<TCppHighlighter::TProc, 256>& TCppHighlighter::ProcTable() {
  static const std::array<TProc, 256> table = [] {
    std::array<TProc, 256> t;
    FillLineEntries(t, &K::UnknownProc);
    t[0] = &K::NullProc;  // its own: the line end also ends an asm statement
    FillWordEntries(t, &K::NumberProc, &K::IdentProc);
    t['"'] = &K::StringProc;
    t['\''] = &K::CharProc;
    t['#'] = &K::DirectiveProc;
    t['/'] = &K::SlashProc;
    t['@'] = &K::AtProc;
    for (char c : std::string_view("!%&()*+,-.:;<=>?[]^{}|~")) t[Code(c)] = &K::SymbolProc;
    return t;
  }();
  return table;
}

TCppHighlighter::TCppHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, rsUnknown, tkSpace, tkSymbol) {
  SetUnknownKind(tkUnknown);
  // Creates the attributes and ties each to the token kinds it colours. The attribute pointers
  // have no initial value in the class, so nothing may use them before this call.
  DefineAttributes({
      {&fAsmAttri, attr_names::Assembler, {tkAsm}},
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsItalic}},
      {&fIdentifierAttri, attr_names::Identifier, {tkIdentifier}, arIdentifier},
      {&fInvalidAttri, attr_names::IllegalChar, {tkUnknown}},
      {&fKeyAttri, attr_names::ReservedWord, {tkKey}, arKeyword, {fsBold}},
      {&fNumberAttri, attr_names::Number, {tkNumber}},
      {&fCharAttri, attr_names::Character, {tkChar}},
      {&fFloatAttri, attr_names::Float, {tkFloat}},
      {&fHexAttri, attr_names::Hexadecimal, {tkHex}},
      {&fOctalAttri, attr_names::Octal, {tkOctal}},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace, {}, clWindow},
      {&fStringAttri, attr_names::String, {tkString}, arString},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol}, arSymbol},
      {&fDirecAttri, attr_names::Preprocessor, {tkDirective}},
  });
  // The results are dropped on purpose: these two calls build the shared tables now instead of
  // during the first scan.
  Keywords();
  ProcTable();
  fAsmStart = false;
  SetDefaultFilter(kDefaultFilter);
}

TCodeCharSet TCppHighlighter::GetIdentChars() const { return WordCharsWithCyrillic(); }

AnsiString TCppHighlighter::GetSampleSource() const { return kSampleSource; }

// The filter needs storing only when it differs from the one the constructor sets.
bool TCppHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TCppHighlighter::GetLanguageName() { return language_names::Cpp; }

TCodeHighlighterCapabilities TCppHighlighter::GetCapabilities() {
  TCodeHighlighterCapabilities caps = TCodeCustomHighlighter::GetCapabilities();
  // Announces that EnumUserSettings and UseUserSettings are implemented here.
  caps += TCodeHighlighterCapability::hcUserSettings;
  return caps;
}

// Judges by the range as the token left it. The "}" that closes a block has already set rsUnknown
// and so stays a symbol, while a "mov" before it becomes tkAsm. fTokenID keeps the raw kind, which
// Next still tests.
Byte TCppHighlighter::EffectiveKind() const {
  if ((fRange == rsAsm || fRange == rsAsmBlock) && !fAsmStart && fTokenID != tkComment &&
      fTokenID != tkNull && fTokenID != tkSpace)
    return tkAsm;
  return fTokenID;
}

int TCppHighlighter::GetTokenKind() const { return EffectiveKind(); }

void TCppHighlighter::SetLine(const AnsiString& NewValue, int LineNumber) {
  // Both flags speak of one line only. Left set, fAsmStatement would end an assembler part at the
  // wrong line end, and fDirectiveCommentHere would make CommentScan misjudge where a comment
  // began.
  fAsmStatement = false;
  fDirectiveCommentHere = false;
  TCodeScanHighlighter::SetLine(NewValue, LineNumber);
}

void TCppHighlighter::Next() {
  // Cleared for every token, so that only the token that opens an assembler part, and only an
  // operator token, can set them again.
  fAsmStart = false;
  FExtTokenID = 0;
  fTokenPos = Run;
  switch (fRange) {
    case rsAnsiC:
    case rsAnsiCAsm:
    case rsAnsiCAsmBlock:
    case rsDirectiveComment: CommentContinuation(); break;
    case rsMultiLineDirective: DirectiveContinuation(); break;
    case rsMultiLineString: StringContinuation(); break;
    // Dispatches like the default case but keeps fRange, since the assembler part goes on until
    // NullProc or SymbolProc ends it.
    case rsAsm:
    case rsAsmBlock: (this->*ProcTable()[Code(fLine[Run])])(); break;
    default:
      fRange = rsUnknown;
      (this->*ProcTable()[Code(fLine[Run])])();
  }
  // After the keyword, anything but a block, a comment or blanks is an
  // assembler statement, which runs to the end of its line.
  if (fRange == rsAsm && !fAsmStart && fTokenID != tkSpace && fTokenID != tkComment &&
      fTokenID != tkNull)
    fAsmStatement = true;
}

// An "asm" alone on its line leaves fAsmStatement false, so the range survives and a "{" on the
// next line can still open the block. After "asm mov ax, 1" the flag is true and the next line is
// plain code again.
void TCppHighlighter::NullProc() {
  fTokenID = tkNull;
  if (fRange == rsAsm && fAsmStatement) fRange = rsUnknown;
}

// Looks the whole word up once. kAsmKey is no token kind and must not reach fTokenID, so it is
// turned into tkKey plus a change of range.
void TCppHighlighter::IdentProc() {
  const auto r = Keywords().Lookup(fLine + Run);
  if (r.Kind == kAsmKey) {
    fTokenID = tkKey;
    // Inside an assembler block the keyword does not end the block.
    if (fRange != rsAsmBlock) fRange = rsAsm;
    // Keeps the keyword itself coloured as a keyword, also when it stands inside a block.
    fAsmStart = true;
  } else {
    fTokenID = static_cast<Byte>(r.Kind);
  }
  // The loop below takes any identifier characters the found length left out, so the token always
  // ends where the word ends.
  Run += r.Length;
  while (IdentifierTable[Code(fLine[Run])]) ++Run;
}

// Starts with a guess and corrects the kind as characters come. "1.5e-3" turns floating at the
// dot, and its minus is taken because it follows the "e". Setting stop ends the number before the
// current character and still runs the check after the loop; a return leaves at once with
// tkUnknown.
void TCppHighlighter::NumberProc() {
  const int start = Run;
  const char first = fLine[start];
  // Clearing bit 0x20 folds case: "e" (0x65) becomes "E" (0x45). The character at end itself is
  // not examined.
  auto seenBefore = [&](char upper, int end) {
    for (int i = start; i < end; ++i)
      if ((fLine[i] & ~0x20) == upper) return true;
    return false;
  };
  // A leading dot comes from SymbolProc, which has already seen a digit after it.
  fTokenID = first == '.' ? tkFloat : tkNumber;
  ++Run;
  for (;; ++Run) {
    const char c = fLine[Run];
    if (!IsNumberChar(c)) break;
    const char prev = fLine[Run - 1];
    const char next = fLine[Run + 1];
    bool stop = false;
    switch (c) {
      case '.':
        // Two dots are no decimal point: "1..." gives the number 1 and leaves "..." to SymbolProc.
        if (next == '.') {
          stop = true;
        } else if (fTokenID == tkHex) {
          fTokenID = tkUnknown;
          return;
        } else {
          fTokenID = tkFloat;
        }
        break;
      case '+':
      case '-':
        // A sign belongs to the number only straight after an exponent letter; in "1+2" it ends
        // the number and becomes an operator.
        if (fTokenID != tkFloat || (prev != 'e' && prev != 'E')) {
          stop = true;
        } else if (!IsDigit(next) && next != '+' && next != '-') {
          // An exponent without digits: in "1e+;" the sign is taken in, so "1e+" is one bad token.
          ++Run;
          fTokenID = tkUnknown;
          return;
        }
        break;
      case '8':
      case '9':
        // 8 and 9 are no octal digits, so "08" is bad. Scanning goes on all the same, and in
        // "08.5" the dot makes the kind floating again.
        if (first == '0' && fTokenID != tkHex && fTokenID != tkFloat) fTokenID = tkUnknown;
        break;
      case 'A': case 'B': case 'C': case 'D':
      case 'a': case 'b': case 'c': case 'd':
        // Outside a hexadecimal number these letters are not digits. "12ab" stops at the "a", and
        // the check after the loop turns "12" into a bad token.
        if (fTokenID != tkHex) stop = true;
        break;
      case 'E':
      case 'e':
        if (fTokenID == tkHex) break;
        // An exponent needs a digit before it and a digit or sign after it. A second one, as in
        // "1e5e5", ends the token before it as a bad number.
        if (!IsDigit(prev) || (!IsDigit(next) && next != '+' && next != '-')) {
          stop = true;
        } else if (seenBefore('E', Run)) {
          fTokenID = tkUnknown;
          return;
        } else {
          fTokenID = tkFloat;
        }
        break;
      case 'F':
      case 'f':
        if (fTokenID == tkHex) break;
        if (prev == 'L' || prev == 'l') {
          stop = true;
        } else if (seenBefore('F', Run)) {
          fTokenID = tkUnknown;
          return;
        } else {
          fTokenID = tkFloat;
        }
        break;
      case 'L':
      case 'l':
        // The search leaves out the character just before. In "10LL" the second L therefore finds
        // none, while in "10LLL" the third finds the first and the number is bad.
        if (seenBefore('L', Run - 1)) {  // "LL" is one suffix
          fTokenID = tkUnknown;
          return;
        }
        if (fTokenID == tkFloat && (prev == 'F' || prev == 'f')) stop = true;
        break;
      case 'U':
      case 'u':
        if (fTokenID == tkFloat) {
          stop = true;
        } else if (seenBefore('U', Run)) {
          fTokenID = tkUnknown;
          return;
        }
        break;
      case 'X':
      case 'x':
        // Only an x right after a leading 0 and before a hexadecimal digit starts a hexadecimal
        // number, as in "0x1F". "0x;" falls through to the branch below and becomes the bad token
        // "0x".
        if (Run == start + 1 && first == '0' && IsHexDigit(next)) {
          fTokenID = tkHex;
        } else {
          const char second = fLine[start + 1];
          if (!IdentifierTable[Code(next)] && (second == 'x' || second == 'X')) {
            ++Run;  // the "x" belongs to the bad number
            fTokenID = tkUnknown;
          }
          stop = true;
        }
        break;
      default:  // "0"-"7"
        // The second character decides: "023" is octal, while a lone "0" stays tkNumber. A later
        // dot can still make it floating, as in "01.5".
        if (Run == start + 1 && first == '0') fTokenID = tkOctal;
        break;
    }
    if (stop) break;
  }
  // A number that runs into a word is no number.
  if (IsLetterOrUnderscore(fLine[Run])) fTokenID = tkUnknown;
}

// Steps over the opening quote, which a continued line does not have; that is why
// StringContinuation calls StringScan directly.
void TCppHighlighter::StringProc() {
  ++Run;
  StringScan();
}

// Ends after the closing quote or at the line end. An unclosed string without a trailing backslash
// leaves fRange alone, so the next line does not start inside it.
void TCppHighlighter::StringScan() {
  fTokenID = tkString;
  for (;;) {
    const char c = fLine[Run];
    if (IsLineEnd(c)) return;
    if (c == '\\') {
      const char next = fLine[Run + 1];
      if (IsLineEnd(next)) {  // the string goes on on the next line
        ++Run;
        fRange = rsMultiLineString;
        return;
      }
      // Takes the pair in one step. Otherwise the second backslash of "\\" would seem to escape
      // the quote after it and the string would run on.
      if (next == '"' || next == '\\') {
        Run += 2;
        continue;
      }
    }
    ++Run;
    if (c == '"') return;
  }
}

void TCppHighlighter::StringContinuation() {
  if (IsLineEnd(fLine[Run])) {
    // The end of the line the backslash stands on keeps the string open; an
    // empty line ends it.
    if (Run == 0) fRange = rsUnknown;
    (this->*ProcTable()[Code(fLine[Run])])();
    return;
  }
  // Reset first, because StringScan sets the range again if this line ends in a backslash too.
  fRange = rsUnknown;
  StringScan();
}

// Works like StringScan with single quotes, but a backslash at the line end does not carry the
// literal over.
void TCppHighlighter::CharProc() {
  fTokenID = tkChar;
  ++Run;
  for (;;) {
    const char c = fLine[Run];
    if (IsLineEnd(c)) return;
    if (c == '\\' && (fLine[Run + 1] == '\'' || fLine[Run + 1] == '\\')) {
      Run += 2;
      continue;
    }
    ++Run;
    if (c == '\'') return;
  }
}

// A "#" starts a directive only when nothing but blanks or control characters stands before it;
// elsewhere it is a bad token of one character.
void TCppHighlighter::DirectiveProc() {
  for (int i = 0; i < Run; ++i) {
    if (Code(fLine[i]) > 32) {  // not the first thing on the line
      fTokenID = tkUnknown;
      ++Run;
      return;
    }
  }
  DirectiveScan();
}

void TCppHighlighter::DirectiveScan() {
  fTokenID = tkDirective;
  for (;;) {
    const char c = fLine[Run];
    if (IsLineEnd(c)) return;
    const char next = fLine[Run + 1];
    if (c == '/' && (next == '/' || next == '*')) break;
    if (c == '\\' && IsLineEnd(next)) {
      ++Run;
      fRange = rsMultiLineDirective;
      return;
    }
    ++Run;
  }
  // A comment ends the directive's text.
  if (fLine[Run + 1] == '*') {
    fRange = rsDirectiveComment;
    fDirectiveCommentHere = true;
    // Happens when a continued directive resumes right at a comment. Returning here would give an
    // empty token.
    if (Run == fTokenPos) {  // nothing before it: the comment is this token
      fTokenID = tkComment;
      Run += 2;
      CommentScan();
    }
  } else if (Run == fTokenPos) {
    SlashProc();
  }
}

void TCppHighlighter::DirectiveContinuation() {
  if (IsLineEnd(fLine[Run])) {
    // The end of the line the backslash stands on keeps the directive going;
    // an empty line, or the end of a line after a comment, ends it.
    if (Run == 0 || fLine[Run - 1] != '\\') fRange = rsUnknown;
    (this->*ProcTable()[Code(fLine[Run])])();
    return;
  }
  // As with strings, the range is reset first and DirectiveScan sets it again if the directive
  // stays open.
  fRange = rsUnknown;
  DirectiveScan();
}

void TCppHighlighter::SlashProc() {
  const char next = fLine[Run + 1];
  if (next == '/') {
    fTokenID = tkComment;
    Run += 2;
    while (!IsLineEnd(fLine[Run])) ++Run;
    return;
  }
  if (next == '*') {
    fTokenID = tkComment;
    switch (fRange) {
      case rsAsm: fRange = rsAnsiCAsm; break;
      case rsAsmBlock: fRange = rsAnsiCAsmBlock; break;
      case rsDirectiveComment: break;
      default: fRange = rsAnsiC;
    }
    Run += 2;
    CommentScan();
    return;
  }
  SymbolProc();
}

void TCppHighlighter::CommentScan() {
  for (;;) {
    const char c = fLine[Run];
    if (IsLineEnd(c)) break;
    if (c == '*' && fLine[Run + 1] == '/') {
      Run += 2;
      switch (fRange) {
        case rsAnsiCAsm: fRange = rsAsm; break;
        case rsAnsiCAsmBlock: fRange = rsAsmBlock; break;
        case rsDirectiveComment:
          // The directive goes on after a comment on its own line, or after
          // one that ends a later line before more text.
          fRange = fDirectiveCommentHere || !IsLineEnd(fLine[Run]) ? rsMultiLineDirective
                                                                    : rsUnknown;
          break;
        default: fRange = rsUnknown;
      }
      return;
    }
    ++Run;
  }
  if (fRange == rsDirectiveComment && fLine[Run] != '\0') fRange = rsAnsiC;
}

void TCppHighlighter::CommentContinuation() {
  const char c = fLine[Run];
  // A line end inside a comment still needs its own token, so it goes to the table's routine while
  // the comment stays open.
  if (IsLineEnd(c)) {
    if (fRange == rsDirectiveComment && c != '\0') fRange = rsAnsiC;
    (this->*ProcTable()[Code(c)])();
    return;
  }
  fTokenID = tkComment;
  // The opening "/*" of a comment that a directive on this line stopped at.
  if (fRange == rsDirectiveComment && fDirectiveCommentHere && c == '/' &&
      fLine[Run + 1] == '*')
    Run += 2;
  CommentScan();
}

void TCppHighlighter::AtProc() {
  fTokenID = tkUnknown;
  ++Run;
}

// Takes the first entry of kOperators that matches, so a longer operator must stand before its own
// beginning: "->" is found before "-". The position found, plus one, is the sub-kind, 13 for "->",
// so reordering the list changes what ExtTokenID reports.
void TCppHighlighter::SymbolProc() {
  const char c = fLine[Run];
  // ".5" is a number, so it goes to NumberProc before any operator is tried and FExtTokenID stays
  // 0.
  if (c == '.' && IsDigit(fLine[Run + 1])) return NumberProc();
  fTokenID = tkSymbol;
  int len = 1;
  for (std::size_t i = 0; i < std::size(kOperators); ++i) {
    if (LooksAt(fLine + Run, kOperators[i])) {
      len = static_cast<int>(kOperators[i].size());
      FExtTokenID = static_cast<Byte>(i + 1);
      break;
    }
  }
  Run += len;
  // The brace opens a block only while the range is still rsAsm. fAsmStart keeps it a symbol
  // instead of assembler.
  if (c == '{' && fRange == rsAsm) {
    fRange = rsAsmBlock;
    fAsmStart = true;
  } else if (c == '}' && fRange == rsAsmBlock) {
    fRange = rsUnknown;
  }
}

// --- Colours of the other IDE ------------------------------------------------

void TCppHighlighter::EnumUserSettings(TStrings* Settings) {
  highlighter_storage::EnumIdeSettings(IdeProductPath(), Settings);
}

bool TCppHighlighter::UseUserSettings(int VersionIndex) {
  // The index counts in the list as EnumUserSettings fills it, so the list is read again here and
  // an index outside it is refused.
  TStringList versions;
  EnumUserSettings(&versions);
  if (VersionIndex < 0 || VersionIndex >= versions.Count()) return false;
  const AnsiString version = versions[VersionIndex];
  // The first character of the version name alone picks the key layout and the attribute names.
  const bool oldStyle = !version.empty() && version[0] == '1';
  const AnsiString key = oldStyle
                             ? "\\SOFTWARE\\" + IdeProductPath() + "\\" + version + "\\Highlight"
                             : "\\Software\\" + IdeProductPath() + "\\" + version +
                                   "\\Editor\\Highlight";
  const std::pair<TCodeHighlighterAttributes*, const char*> map[] = {
      {fAsmAttri, oldStyle ? "Plain text" : "Assembler"},
      {fCommentAttri, "Comment"},
      {fIdentifierAttri, "Identifier"},
      {fInvalidAttri, "Illegal Char"},
      {fKeyAttri, "Reserved word"},
      {fNumberAttri, "Integer"},
      {fFloatAttri, "Float"},
      {fHexAttri, "Hex"},
      {fOctalAttri, "Octal"},
      {fSpaceAttri, "Whitespace"},
      {fStringAttri, "String"},
      {fCharAttri, "Character"},
      {fSymbolAttri, "Symbol"},
      {fDirecAttri, "Preprocessor"},
  };
  // Copies of the colours and styles in the order of map, since the way back pairs the two by
  // index.
  std::vector<std::unique_ptr<TCodeHighlighterAttributes>> saved;
  for (const auto& [attr, name] : map) {
    saved.push_back(std::make_unique<TCodeHighlighterAttributes>(attr->Name()));
    saved.back()->AssignColorAndStyle(attr);
  }
  for (const auto& [attr, name] : map) {
    const AnsiString ideName = oldStyle ? highlighter_storage::IdeOldStyleName(name) : name;
    if (!attr->LoadFromIdeRegistry(HKEY_CURRENT_USER, key, ideName, oldStyle)) {
      // Attributes before the failing one already hold new colours, so all of them are put back
      // and no mixed set remains.
      for (std::size_t i = 0; i < std::size(map); ++i)
        map[i].first->AssignColorAndStyle(saved[i].get());
      return false;
    }
  }
  return true;
}
