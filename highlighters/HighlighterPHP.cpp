/*
 * Splits PHP source into tokens for colouring. Next marks the token start in fTokenPos, then
 * either resumes what fRange says is still open or jumps through a 256-entry table on the current
 * character; the chosen method moves Run past the token and sets fTokenID. fRange carries block
 * comments and strings over a line end, and inside a double-quoted string it also switches between
 * plain text and an embedded variable. Words are looked up in a hash table to tell keywords from
 * identifiers. Both tables are static and shared, while the scan position and state belong to the
 * instance.
 */
#include "highlighters/HighlighterPHP.h"

#include "highlighters/HighlighterStrings.h"

using keyword_hash::Code;
using keyword_hash::IdentifierTable;

namespace {

constexpr int kKey = TPHPHighlighter::tkKey;

// The PHP keywords. Where two keywords share a hash value, they are compared
// in the order they stand here.
constexpr keyword_hash::TKeyword kKeywords[] = {
    {"__FILE__", kKey}, {"and", kKey}, {"array", kKey}, {"break", kKey}, {"case", kKey},
    {"cfunction", kKey}, {"const", kKey}, {"continue", kKey}, {"default", kKey},
    {"die", kKey}, {"do", kKey}, {"double", kKey}, {"echo", kKey}, {"elseif", kKey},
    {"empty", kKey}, {"endfor", kKey}, {"endif", kKey}, {"endswitch", kKey},
    {"endwhile", kKey}, {"eval", kKey}, {"exit", kKey}, {"extends", kKey}, {"false", kKey},
    {"float", kKey}, {"class", kKey}, {"for", kKey}, {"foreach", kKey}, {"function", kKey},
    {"global", kKey}, {"highlight_file", kKey}, {"highlight_string", kKey}, {"if", kKey},
    {"include", kKey}, {"int", kKey}, {"integer", kKey}, {"isset", kKey}, {"list", kKey},
    {"new", kKey}, {"object", kKey}, {"old_function", kKey}, {"__LINE__", kKey},
    {"or", kKey}, {"print", kKey}, {"real", kKey}, {"require", kKey}, {"return", kKey},
    {"show_source", kKey}, {"static", kKey}, {"string", kKey}, {"switch", kKey},
    {"true", kKey}, {"unset", kKey}, {"var", kKey}, {"else", kKey}, {"while", kKey},
    {"xor", kKey},
};

constexpr const char* kSampleSource =
    "// Syntax highlighting\r\n"
    "function printNumber()\r\n"
    "{\r\n"
    "  $number = 1234;\r\n"
    "  print \"The number is $number\";\r\n"
    "  for ($i = 0; $i <= $number; $i++)\r\n"
    "  {\r\n"
    "    $x++;\r\n"
    "    $x--;\r\n"
    "    $x += 1.0;\r\n"
    "  }\r\n"
    "}";

constexpr const char* kDefaultFilter = "PHP Files (*.php;*.php3;*.phtml;*.inc)|*.php;*.php3;*.phtml;*.inc";


// The constant exists for its initialiser: the comma expression registers the class during static
// initialisation and then yields true.
const bool kRegistered = (RegisterHighlighter(TPHPHighlighter::StaticClass()), true);

}  // namespace

std::span<const keyword_hash::TKeyword> TPHPHighlighter::KeywordList() { return kKeywords; }

// Built on the first call and shared from then on; the table is made from the same array that
// KeywordList hands out.
const keyword_hash::TKeywordTable& TPHPHighlighter::Keywords() {
  static const keyword_hash::TKeywordTable table(
      {207, keyword_hash::HashIdent, keyword_hash::SameHashValues, tkIdentifier, tkIdentifier,
       tkIdentifier},
      kKeywords);
  return table;
}

const std::array<TPHPHighlighter::TProc, 256>& TPHPHighlighter::ProcTable() {
  static const std::array<TProc, 256> table = [] {
    std::array<TProc, 256> t;
    // The array starts uninitialised, so the general fill comes first and the more specific
    // entries below overwrite it.
    FillLineEntries(t, &TPHPHighlighter::UnknownProc);
    FillWordEntries(t, &TPHPHighlighter::NumberProc, &TPHPHighlighter::IdentProc);
    for (char c : std::string_view("!*%^")) t[Code(c)] = &TPHPHighlighter::SymbolAssignProc;
    t['&'] = &TPHPHighlighter::AndSymbolProc;
    t['+'] = &TPHPHighlighter::PlusProc;
    t['-'] = &TPHPHighlighter::MinusProc;
    t['='] = &TPHPHighlighter::EqualGreaterProc;
    t['>'] = &TPHPHighlighter::EqualGreaterProc;
    t['<'] = &TPHPHighlighter::LowerProc;
    t['|'] = &TPHPHighlighter::OrSymbolProc;
    t['/'] = &TPHPHighlighter::SlashProc;
    t['#'] = &TPHPHighlighter::HashCommentProc;
    for (char c : std::string_view("()[]{},.:;?@~")) t[Code(c)] = &TPHPHighlighter::SymbolProc;
    t['$'] = &TPHPHighlighter::VariableProc;
    t['\''] = &TPHPHighlighter::SingleQuoteProc;
    t['"'] = &TPHPHighlighter::DoubleQuoteProc;
    return t;
  }();
  return table;
}

TPHPHighlighter::TPHPHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, rsNone, tkSpace, tkSymbol) {
  SetUnknownKind(tkUnknown);
  SetResumableWithinLine();
  DefineAttributes({
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsItalic}},
      {&fIdentifierAttri, attr_names::Identifier, {tkIdentifier, tkUnknown}, arIdentifier},
      {&fKeyAttri, attr_names::ReservedWord, {tkKey}, arKeyword, {fsBold}},
      {&fNumberAttri, attr_names::Number, {tkNumber}},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace},
      {&fStringAttri, attr_names::String, {tkString}, arString},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol}, arSymbol},
      {&fVariableAttri, attr_names::Variable, {tkVariable}},
  });
  // The results are dropped on purpose: these calls build the static tables now rather than during
  // the first scan.
  Keywords();
  ProcTable();
  SetDefaultFilter(kDefaultFilter);
}

TCodeCharSet TPHPHighlighter::GetIdentChars() const { return WordCharsWithCyrillic(); }

AnsiString TPHPHighlighter::GetSampleSource() const { return kSampleSource; }

bool TPHPHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TPHPHighlighter::GetLanguageName() { return language_names::PHP; }

// A range other than rsNone takes precedence over the current character, so a "/" or "$" in an
// open comment or string does not start a token through the table.
void TPHPHighlighter::Next() {
  fTokenPos = Run;
  switch (fRange) {
    case rsSingleQuoted:
    case rsDoubleQuoted: StringContinuation(); break;
    case rsComment: CommentContinuation(); break;
    case rsVariable: ScanStringVariable(); break;
    default:
      // Also reached for a range value without a case above, which is thereby reset before the
      // table call. The called method may then set a new range.
      fRange = rsNone;
      (this->*ProcTable()[Code(fLine[Run])])();
  }
}

void TPHPHighlighter::SymbolAssignProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '=') ++Run;
}

void TPHPHighlighter::AndSymbolProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '&' || fLine[Run] == '=') ++Run;
}

void TPHPHighlighter::PlusProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '+' || fLine[Run] == '=') ++Run;
}

void TPHPHighlighter::MinusProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '-' || fLine[Run] == '=' || fLine[Run] == '>') ++Run;
}

// Takes two characters at most, so "===" comes out as "==" followed by "=", both symbols.
void TPHPHighlighter::EqualGreaterProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '=' || fLine[Run] == '>') ++Run;
}

// Covers "<", "<=", "<<" and "<<=". The third character is tested only after "<<".
void TPHPHighlighter::LowerProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '<') {
    ++Run;
    if (fLine[Run] == '=') ++Run;
  } else if (fLine[Run] == '=') {
    ++Run;
  }
}

void TPHPHighlighter::OrSymbolProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '=' || fLine[Run] == '|') ++Run;
}

void TPHPHighlighter::SlashProc() {
  switch (fLine[Run + 1]) {
    case '*':
      fRange = rsComment;
      fTokenID = tkComment;
      Run += 2;
      BlockCommentScan();
      break;
    case '/':
      fTokenID = tkComment;
      Run += 2;
      LineCommentScan();
      break;
    case '=':
      fTokenID = tkSymbol;
      Run += 2;
      break;
    default:
      fTokenID = tkSymbol;
      ++Run;
  }
}

// Leaves fRange alone, so a "//" or "#" comment ends with its line.
void TPHPHighlighter::LineCommentScan() {
  while (!AtLineEnd()) ++Run;
}

void TPHPHighlighter::BlockCommentScan() {
  while (!AtLineEnd()) {
    if (fLine[Run] == '*' && fLine[Run + 1] == '/') {
      Run += 2;
      fRange = rsNone;
      return;
    }
    ++Run;
  }
}

void TPHPHighlighter::HashCommentProc() {
  fTokenID = tkComment;
  ++Run;
  LineCommentScan();
}

// At a line end there is no comment text to return, so the table entry for that character makes
// the token. Calling it directly bypasses the reset in Next, and the comment stays open for the
// next line.
void TPHPHighlighter::CommentContinuation() {
  if (AtLineEnd()) {
    (this->*ProcTable()[Code(fLine[Run])])();
    return;
  }
  fTokenID = tkComment;
  BlockCommentScan();
}

void TPHPHighlighter::VariableProc() {
  fTokenID = tkVariable;
  ++Run;
  while (IdentifierTable[Code(fLine[Run])]) ++Run;
}

void TPHPHighlighter::SingleQuoteProc() {
  fRange = rsSingleQuoted;
  ++Run;
  StringContinuation();
}

void TPHPHighlighter::DoubleQuoteProc() {
  fRange = rsDoubleQuoted;
  ++Run;
  StringContinuation();
}

// Handles both the rest of a newly opened string and a resumed one. The test against fTokenPos
// separates them: with a quote just consumed at the end of a line, Run is already past fTokenPos
// and that quote is a string token of its own.
void TPHPHighlighter::StringContinuation() {
  if (AtLineEnd() && Run == fTokenPos) {
    (this->*ProcTable()[Code(fLine[Run])])();
    return;
  }
  fTokenID = tkString;
  const char quote = fRange == rsSingleQuoted ? '\'' : '"';
  for (;;) {
    const char c = fLine[Run];
    if (IsLineEnd(c)) break;
    if (c == quote && !keyword_hash::IsEscaped(fLine, Run)) break;
    // Only double-quoted strings are cut at variables. The text "a $b" with its quotes gives three
    // tokens: the opening quote with "a ", then "$b" through rsVariable, then the closing quote.
    if (quote == '"' && c == '$' &&
        (fLine[Run + 1] == '{' || IdentifierTable[Code(fLine[Run + 1])])) {
      // "{$" starts the variable at the brace. The brace is only taken back
      // when it belongs to this token.
      if (Run > fTokenPos && fLine[Run - 1] == '{') --Run;
      if (!keyword_hash::IsEscaped(fLine, Run)) {
        fRange = rsVariable;
        return;
      }
      // An escaped "{$" is plain text. Run was moved back to the brace, so it must pass the brace
      // here and the "$" below; otherwise the loop would meet the same "$" again and never finish.
      if (fLine[Run] == '{') ++Run;
    }
    ++Run;
  }
  // When the loop stopped at a line end the quote was not found, so fRange stays set and the
  // string goes on in the next line.
  if (fLine[Run] == quote) fRange = rsNone;
  if (fLine[Run] != '\0') ++Run;
}

void TPHPHighlighter::ScanStringVariable() {
  // Set before scanning so that whichever return is taken, the following token continues the
  // string.
  fRange = rsDoubleQuoted;
  fTokenID = tkVariable;
  // The token starts at "{$", "${" or "$"; a stored range can bring us here
  // at any character, so no step passes the end of the line.
  bool braced = false;
  if (fLine[Run] == '{') {
    ++Run;
    if (fLine[Run] != '\0') ++Run;
    braced = true;
  } else if (fLine[Run] != '\0') {
    ++Run;
    if (fLine[Run] == '{') {
      ++Run;
      braced = true;
    }
  }
  if (braced) {
    // Inner braces are counted, so the variable ends at the brace matching the first one. Without
    // a match it ends with the line.
    int depth = 1;
    while (fLine[Run] != '\0') {
      const char c = fLine[Run++];
      if (c == '}') {
        if (--depth == 0) return;
      } else if (c == '{') {
        ++depth;
      }
    }
    return;
  }
  while (IdentifierTable[Code(fLine[Run])]) ++Run;
  // p looks ahead while Run marks the end of the accepted part. For "$a->b" Run moves on after
  // "b"; for "$a[b" the bracket stays open, Run remains after "$a" and the rest becomes string
  // text.
  int p = Run;
  int depth = 0;
  for (;;) {
    const char c = fLine[p];
    if (c == '[' && fLine[p + 1] == '\'') {
      int q = p + 2;
      while (fLine[q] != '\0' && fLine[q] != '\'') ++q;
      // A quoted index counts only when its closing apostrophe is directly followed by "]";
      // otherwise the token ends at the last accepted position.
      if (fLine[q] != '\'' || fLine[q + 1] != ']') return;
      p = q + 2;
      Run = p;
      continue;
    }
    if (c == '[') {
      ++depth;
      ++p;
    } else if (c == '-' && fLine[p + 1] == '>') {
      p += 2;
    } else {
      return;  // also at the end of the line
    }
    if (!IdentifierTable[Code(fLine[p])]) return;
    while (IdentifierTable[Code(fLine[p])]) ++p;
    while (depth > 0 && fLine[p] == ']') {
      ++p;
      --depth;
    }
    if (depth == 0) Run = p;
  }
}

void TPHPHighlighter::NumberProc() {
  fTokenID = tkNumber;
  ++Run;
  for (;;) {
    const char c = fLine[Run];
    const bool part = (c >= '0' && c <= '9') || c == '.' || c == '-' || (c >= 'A' && c <= 'F') ||
                      (c >= 'a' && c <= 'f') || c == 'L' || c == 'l' || c == 'X' || c == 'x';
    // Two dots end the number: of "1..5" only "1" is taken, while "1.5" stays whole.
    if (!part || (c == '.' && fLine[Run + 1] == '.')) break;
    ++Run;
  }
}

void TPHPHighlighter::IdentProc() {
  // Lookup need not cover the whole word; the loop below takes the remaining identifier characters
  // into the same token.
  const auto r = Keywords().Lookup(fLine + Run);
  fTokenID = static_cast<Byte>(r.Kind);
  Run += r.Length;
  while (IdentifierTable[Code(fLine[Run])]) ++Run;
}
