/*
 * Splits a line of Perl into coloured tokens. Next marks the token's start and picks a procedure
 * from a 256-entry table by the character at Run; that procedure sets fTokenID and moves Run past
 * the token. Letters, "_" and the prefixes "$", "%" and "@" lead to WordProc, which settles
 * punctuation variables and some uses of "%" and "x" itself and leaves other words to the keyword
 * table. The operator procedures share Longest and Symbol. Nothing is remembered from one line to
 * the next, so a string without its closing quote stops at the line end.
 */
#include "highlighters/HighlighterPerl.h"

#include <initializer_list>
#include <string_view>

#include "highlighters/HighlighterStrings.h"

using keyword_hash::Code;
using keyword_hash::IdentifierTable;

namespace {

using K = TPerlHighlighter;

// The words of the language, matched case-sensitively. A variable name
// includes its leading "$", "%" or "@".
constexpr keyword_hash::TKeyword kKeywords[] = {
    // Reserved words and built-in functions.
    {"abs", K::tkKey}, {"accept", K::tkKey}, {"alarm", K::tkKey}, {"atan2", K::tkKey},
    {"bind", K::tkKey}, {"binmode", K::tkKey}, {"bless", K::tkKey}, {"caller", K::tkKey},
    {"chdir", K::tkKey}, {"chmod", K::tkKey}, {"chomp", K::tkKey}, {"chop", K::tkKey},
    {"chown", K::tkKey}, {"chr", K::tkKey}, {"chroot", K::tkKey}, {"close", K::tkKey},
    {"closedir", K::tkKey}, {"connect", K::tkKey}, {"cos", K::tkKey}, {"crypt", K::tkKey},
    {"dbmclose", K::tkKey}, {"dbmopen", K::tkKey}, {"defined", K::tkKey}, {"delete", K::tkKey},
    {"die", K::tkKey}, {"do", K::tkKey}, {"dump", K::tkKey}, {"each", K::tkKey}, {"else", K::tkKey},
    {"elsif", K::tkKey}, {"endgrent", K::tkKey}, {"endhostent", K::tkKey}, {"endnetent", K::tkKey},
    {"endprotoent", K::tkKey}, {"endpwent", K::tkKey}, {"endservent", K::tkKey}, {"eof", K::tkKey},
    {"eval", K::tkKey}, {"exec", K::tkKey}, {"exists", K::tkKey}, {"exit", K::tkKey},
    {"exp", K::tkKey}, {"fcntl", K::tkKey}, {"fileno", K::tkKey}, {"flock", K::tkKey},
    {"for", K::tkKey}, {"foreach", K::tkKey}, {"fork", K::tkKey}, {"format", K::tkKey},
    {"formline", K::tkKey}, {"getc", K::tkKey}, {"getgrent", K::tkKey}, {"getgrgid", K::tkKey},
    {"getgrnam", K::tkKey}, {"gethostbyaddr", K::tkKey}, {"gethostbyname", K::tkKey},
    {"gethostent", K::tkKey}, {"getlogin", K::tkKey}, {"getnetbyaddr", K::tkKey},
    {"getnetbyname", K::tkKey}, {"getnetent", K::tkKey}, {"getpeername", K::tkKey},
    {"getpgrp", K::tkKey}, {"getppid", K::tkKey}, {"getpriority", K::tkKey},
    {"getprotobyname", K::tkKey}, {"getprotobynumber", K::tkKey}, {"getprotoent", K::tkKey},
    {"getpwent", K::tkKey}, {"getpwnam", K::tkKey}, {"getpwuid", K::tkKey},
    {"getservbyname", K::tkKey}, {"getservbyport", K::tkKey}, {"getservent", K::tkKey},
    {"getsockname", K::tkKey}, {"getsockopt", K::tkKey}, {"glob", K::tkKey}, {"gmtime", K::tkKey},
    {"goto", K::tkKey}, {"grep", K::tkKey}, {"hex", K::tkKey}, {"if", K::tkKey},
    {"import", K::tkKey}, {"index", K::tkKey}, {"int", K::tkKey}, {"ioctl", K::tkKey},
    {"join", K::tkKey}, {"keys", K::tkKey}, {"kill", K::tkKey}, {"last", K::tkKey},
    {"lc", K::tkKey}, {"lcfirst", K::tkKey}, {"length", K::tkKey}, {"link", K::tkKey},
    {"listen", K::tkKey}, {"local", K::tkKey}, {"localtime", K::tkKey}, {"log", K::tkKey},
    {"lstat", K::tkKey}, {"m", K::tkKey}, {"map", K::tkKey}, {"mkdir", K::tkKey},
    {"msgctl", K::tkKey}, {"msgget", K::tkKey}, {"msgrcv", K::tkKey}, {"msgsnd", K::tkKey},
    {"my", K::tkKey}, {"next", K::tkKey}, {"no", K::tkKey}, {"oct", K::tkKey}, {"open", K::tkKey},
    {"opendir", K::tkKey}, {"ord", K::tkKey}, {"pack", K::tkKey}, {"package", K::tkKey},
    {"pipe", K::tkKey}, {"pop", K::tkKey}, {"pos", K::tkKey}, {"print", K::tkKey},
    {"push", K::tkKey}, {"q", K::tkKey}, {"qq", K::tkKey}, {"quotemeta", K::tkKey},
    {"qw", K::tkKey}, {"qx", K::tkKey}, {"rand", K::tkKey}, {"read", K::tkKey},
    {"readdir", K::tkKey}, {"readlink", K::tkKey}, {"recv", K::tkKey}, {"redo", K::tkKey},
    {"ref", K::tkKey}, {"rename", K::tkKey}, {"require", K::tkKey}, {"reset", K::tkKey},
    {"return", K::tkKey}, {"reverse", K::tkKey}, {"rewinddir", K::tkKey}, {"rindex", K::tkKey},
    {"rmdir", K::tkKey}, {"scalar", K::tkKey}, {"seek", K::tkKey}, {"seekdir", K::tkKey},
    {"select", K::tkKey}, {"semctl", K::tkKey}, {"semget", K::tkKey}, {"semop", K::tkKey},
    {"send", K::tkKey}, {"setgrent", K::tkKey}, {"sethostent", K::tkKey}, {"setnetent", K::tkKey},
    {"setpgrp", K::tkKey}, {"setpriority", K::tkKey}, {"setprotoent", K::tkKey},
    {"setpwent", K::tkKey}, {"setservent", K::tkKey}, {"setsockopt", K::tkKey}, {"shift", K::tkKey},
    {"shmctl", K::tkKey}, {"shmget", K::tkKey}, {"shmread", K::tkKey}, {"shmwrite", K::tkKey},
    {"shutdown", K::tkKey}, {"sin", K::tkKey}, {"sleep", K::tkKey}, {"socket", K::tkKey},
    {"socketpair", K::tkKey}, {"sort", K::tkKey}, {"splice", K::tkKey}, {"split", K::tkKey},
    {"sprintf", K::tkKey}, {"sqrt", K::tkKey}, {"srand", K::tkKey}, {"stat", K::tkKey},
    {"study", K::tkKey}, {"sub", K::tkKey}, {"substr", K::tkKey}, {"symlink", K::tkKey},
    {"syscall", K::tkKey}, {"sysread", K::tkKey}, {"system", K::tkKey}, {"syswrite", K::tkKey},
    {"tell", K::tkKey}, {"telldir", K::tkKey}, {"tie", K::tkKey}, {"time", K::tkKey},
    {"times", K::tkKey}, {"tr", K::tkKey}, {"truncate", K::tkKey}, {"uc", K::tkKey},
    {"ucfirst", K::tkKey}, {"umask", K::tkKey}, {"undef", K::tkKey}, {"unless", K::tkKey},
    {"unlink", K::tkKey}, {"unpack", K::tkKey}, {"unshift", K::tkKey}, {"untie", K::tkKey},
    {"use", K::tkKey}, {"utime", K::tkKey}, {"values", K::tkKey}, {"vec", K::tkKey},
    {"wait", K::tkKey}, {"waitpid", K::tkKey}, {"wantarray", K::tkKey}, {"warn", K::tkKey},
    {"while", K::tkKey}, {"write", K::tkKey},
    // Word operators.
    {"and", K::tkOperator}, {"cmp", K::tkOperator}, {"eq", K::tkOperator}, {"ge", K::tkOperator},
    {"gt", K::tkOperator}, {"le", K::tkOperator}, {"lt", K::tkOperator}, {"ne", K::tkOperator},
    {"not", K::tkOperator}, {"or", K::tkOperator}, {"xor", K::tkOperator},
    // Pragma names.
    {"constant", K::tkPragma}, {"diagnostics", K::tkPragma}, {"integer", K::tkPragma},
    {"less", K::tkPragma}, {"locale", K::tkPragma}, {"sigtrap", K::tkPragma},
    {"strict", K::tkPragma}, {"subs", K::tkPragma}, {"vars", K::tkPragma},
    // Named variables.
    {"$ACCUMULATOR", K::tkVariable}, {"$ARG", K::tkVariable}, {"$ARGV", K::tkVariable},
    {"@ARGV", K::tkVariable}, {"$BASETIME", K::tkVariable}, {"$CHILD_ERROR", K::tkVariable},
    {"$DEBUGGING", K::tkVariable}, {"$EFFECTIVE_GROUP_ID", K::tkVariable},
    {"$EFFECTIVE_USER_ID", K::tkVariable}, {"$EGID", K::tkVariable}, {"$ENV", K::tkVariable},
    {"$ERRNO", K::tkVariable}, {"$EUID", K::tkVariable}, {"$EVAL_ERROR", K::tkVariable},
    {"$EXECUTABLE_NAME", K::tkVariable}, {"$FORMAT_FORMFEED", K::tkVariable},
    {"$FORMAT_LINE_BREAK_CHARACTERS", K::tkVariable}, {"$FORMAT_LINES_LEFT", K::tkVariable},
    {"$FORMAT_LINES_PER_PAGE", K::tkVariable}, {"$FORMAT_NAME", K::tkVariable},
    {"$FORMAT_PAGE_NUMBER", K::tkVariable}, {"$FORMAT_TOP_NAME", K::tkVariable},
    {"$GID", K::tkVariable}, {"%INC", K::tkVariable}, {"@INC", K::tkVariable},
    {"$INPLACE_EDIT", K::tkVariable}, {"$INPUT_LINE_NUMBER", K::tkVariable},
    {"$INPUT_RECORD_SEPARATOR", K::tkVariable}, {"$LAST_PAREN_MATCH", K::tkVariable},
    {"$LIST_SEPARATOR", K::tkVariable}, {"$MATCH", K::tkVariable},
    {"$MULTILINE_MATCHING", K::tkVariable}, {"$NR", K::tkVariable}, {"$OFMT", K::tkVariable},
    {"$ORS", K::tkVariable}, {"$OS_ERROR", K::tkVariable}, {"$OUTPUT_AUTOFLUSH", K::tkVariable},
    {"$OUTPUT_FIELD_SEPARATOR", K::tkVariable}, {"$PERL_VERSION", K::tkVariable},
    {"$PERLDB", K::tkVariable}, {"$PID", K::tkVariable}, {"$POSTMATCH", K::tkVariable},
    {"$PREMATCH", K::tkVariable}, {"$PROCESS_ID", K::tkVariable}, {"$PROGRAM_NAME", K::tkVariable},
    {"$REAL_GROUP_ID", K::tkVariable}, {"$REAL_USER_ID", K::tkVariable}, {"$RS", K::tkVariable},
    {"$SIG", K::tkVariable}, {"$SUBSCRIPT_SEPARATOR", K::tkVariable}, {"$SUBSEP", K::tkVariable},
    {"$SYSTEM_FD_MAX", K::tkVariable}, {"$UID", K::tkVariable}, {"$WARNING", K::tkVariable},
};

constexpr const char* kSampleSource =
    "#!/bin/perl\r\n"
    "require \"cgi-lib.pl\";\r\n"
    "use sigtrap;\r\n"
    "do 'envars.pl';\r\n"
    "$_ = $password1;\r\n"
    "sub WriteBack {\r\n"
    "        while ($_ ne \"fred\")    {\r\n"
    "                sleep 5;\r\n"
    "        }\r\n"
    "}";

// The constructor sets this text and IsFilterStored compares with it. Both have to use the same
// constant, or an untouched filter would count as changed.
constexpr const char* kDefaultFilter = "Perl Files (*.pl;*.pm;*.cgi)|*.pl;*.pm;*.cgi";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The characters HashWord runs over. "$", "%" and "@" are among them so that "$ARGV" and "@ARGV"
// are hashed with their prefix and stay two different keywords. NUL is not, which ends the run at
// the end of the line.
constexpr std::array<bool, 256> MakeWordChars() {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           c == '_' || c == '$' || c == '%' || c == '@';
  return t;
}
constexpr std::array<bool, 256> kWordChars = MakeWordChars();

// The characters after "$" that make a two-character punctuation variable.
constexpr std::array<bool, 256> MakePunctuationVars() {
  std::array<bool, 256> t{};
  // Codes 33 to 43 are "!" to "+" and 45 to 64 are "-" to "@", digits included, so "$&" and "$1"
  // are variables. The comma (44) is left out, and so is "^", which WordProc treats separately
  // because a third character can belong to the name.
  for (int c = 33; c <= 43; ++c) t[c] = true;
  for (int c = 45; c <= 64; ++c) t[c] = true;
  for (char c : std::string_view("[\\]_`|~")) t[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr std::array<bool, 256> kPunctuationVars = MakePunctuationVars();

// The comparison stops at the first difference. No operator contains a NUL, so the one at the end
// of the line differs from all of them and nothing behind it is read.
bool LooksAt(const char* p, std::string_view s) {
  for (char c : s)
    if (*p++ != c) return false;
  return true;
}

// The length of the first of ops (longest first) standing at p, else 1.
int Longest(const char* p, std::initializer_list<std::string_view> ops) {
  // The first match wins, so a short operator listed before a longer one that starts with it would
  // hide it: with "&&" first, "&&=" would give 2 instead of 3.
  for (std::string_view op : ops)
    if (LooksAt(p, op)) return static_cast<int>(op.size());
  return 1;
}

// Registers the class while the program's static objects are initialised; the comma operator gives
// the constant its value whatever the call returns.
const bool kRegistered = (RegisterHighlighter(TPerlHighlighter::StaticClass()), true);

}  // namespace

// The order of the characters plays no part in the sum, so different words can share one: "if" is
// 105 + 102 = 207 and "lc" is 108 + 99 = 207. The hash alone therefore cannot identify a keyword.
// len is 0 when p does not stand at a word character.
int TPerlHighlighter::HashWord(const char* p, int& len) {
  int hash = 0;
  const char* q = p;
  while (kWordChars[Code(*q)]) hash += Code(*q++);
  len = static_cast<int>(q - p);
  return hash;
}

// The span views the constant array above, so it stays valid for the whole run.
std::span<const keyword_hash::TKeyword> TPerlHighlighter::KeywordList() { return kKeywords; }

const keyword_hash::TKeywordTable& TPerlHighlighter::Keywords() {
  // Built on the first call and shared by every scanner of this class.
  static const keyword_hash::TKeywordTable table(
      {2168, &TPerlHighlighter::HashWord, keyword_hash::SameBytes, tkIdentifier, tkIdentifier,
       tkIdentifier},
      kKeywords);
  return table;
}

const std::array<TPerlHighlighter::TProc, 256>& TPerlHighlighter::ProcTable() {
  static const std::array<TProc, 256> table = [] {
    std::array<TProc, 256> t;
    // This writes all 256 entries and so has to come first; the steps below replace some of them.
    // The backquote, code 127 and the codes from 128 up keep UnknownProc.
    FillLineEntries(t, &K::UnknownProc);
    FillWordEntries(t, &K::NumberProc, &K::WordProc);
    t['#'] = &K::CommentProc;
    t['"'] = &K::StringProc;
    t['\''] = &K::ApostropheProc;
    for (char c : std::string_view("$%@")) t[Code(c)] = &K::WordProc;
    t['!'] = &K::NotProc;
    t['&'] = &K::AndProc;
    t['*'] = &K::StarProc;
    t['+'] = &K::PlusProc;
    t['-'] = &K::MinusProc;
    t['/'] = &K::SlashProc;
    t[':'] = &K::ColonProc;
    t['<'] = &K::LowerProc;
    t['='] = &K::EqualProc;
    t['>'] = &K::GreaterProc;
    t['^'] = &K::CaretProc;
    t['|'] = &K::OrProc;
    for (char c : std::string_view("(),;?[\\]{}~")) t[Code(c)] = &K::SymbolProc;
    t['.'] = &K::DotProc;
    return t;
  }();
  return table;
}

TPerlHighlighter::TPerlHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, 0, tkSpace, tkSymbol) {
  // Without this call UnknownProc would report tkSymbol, and the attribute for illegal characters
  // would never be used.
  SetUnknownKind(tkUnknown);
  // tkNull stands in no row, so GetTokenAttribute returns null at the end of a line.
  DefineAttributes({
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsItalic}},
      {&fIdentifierAttri, attr_names::Identifier, {tkIdentifier}, arIdentifier},
      {&fInvalidAttri, attr_names::IllegalChar, {tkUnknown}},
      {&fKeyAttri, attr_names::ReservedWord, {tkKey}, arKeyword, {fsBold}},
      {&fNumberAttri, attr_names::Number, {tkNumber}},
      {&fOperatorAttri, attr_names::Operator, {tkOperator}},
      {&fPragmaAttri, attr_names::Pragma, {tkPragma}, arNone, {fsBold}},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace, {}, clWindow},
      {&fStringAttri, attr_names::String, {tkString}, arString},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol}, arSymbol},
      {&fVariableAttri, attr_names::Variable, {tkVariable}, arNone, {fsBold}},
  });
  // These two calls build the shared tables now instead of in the middle of the first scan.
  Keywords();
  ProcTable();
  SetDefaultFilter(kDefaultFilter);
}

TCodeCharSet TPerlHighlighter::GetIdentChars() const {
  TCodeCharSet s = WordCharsWithCyrillic();
  s.Include('$').Include('%').Include('@');
  return s;
}

AnsiString TPerlHighlighter::GetSampleSource() const { return kSampleSource; }

bool TPerlHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TPerlHighlighter::GetLanguageName() { return language_names::Perl; }

void TPerlHighlighter::Next() {
  // Each procedure but NullProc has to move Run by at least one character, or a caller looping
  // until GetEol would never finish. NullProc stays on the NUL, so a further call reports the end
  // again.
  fTokenPos = Run;
  (this->*ProcTable()[Code(fLine[Run])])();
}

// Moves Run without looking at the text, so the caller must already have matched n characters;
// otherwise Run could pass the NUL.
void TPerlHighlighter::Symbol(int n) {
  fTokenID = tkSymbol;
  Run += n;
}

void TPerlHighlighter::CommentProc() {
  fTokenID = tkComment;
  while (!IsLineEnd(fLine[Run])) ++Run;
}

void TPerlHighlighter::StringProc() {
  fTokenID = tkString;
  // Three quotes in a row count together as the opening, so """ab" is one token of six characters,
  // while "" stays an empty string of two. The third character is read only when the second is a
  // quote, which keeps the test within the line.
  if (fLine[Run + 1] == '"' && fLine[Run + 2] == '"') Run += 2;
  ++Run;
  const int content = Run;
  while (!IsLineEnd(fLine[Run])) {
    const char c = fLine[Run];
    // Stepping over both characters keeps the quote from closing the string: "a\"b" is one token
    // of six characters. A backslash that IsEscaped reports as escaped itself does not protect the
    // quote after it.
    if (c == '\\' && fLine[Run + 1] == '"' && !keyword_hash::IsEscaped(fLine, Run, content)) {
      Run += 2;  // an escaped quote
      continue;
    }
    ++Run;
    if (c == '"') return;
  }
}

void TPerlHighlighter::ApostropheProc() {
  fTokenID = tkString;
  ++Run;
  while (!IsLineEnd(fLine[Run])) {
    // Run moves before the result is used, so the closing quote belongs to the token.
    if (fLine[Run++] == '\'') return;
  }
}

void TPerlHighlighter::WordProc() {
  const char next = fLine[Run + 1];
  switch (fLine[Run]) {
    case '$':
      // In "$_ = $password1" the first variable ends here after two characters; the second goes on
      // to GeneralWord, because "p" is not in the table.
      if (kPunctuationVars[Code(next)]) {
        fTokenID = tkVariable;
        Run += 2;
        return;
      }
      // "$^W" is a token of three characters, and "$^" at the end of a line one of two. Before
      // another character, "$" goes to GeneralWord, where HashWord stops at the "^".
      if (next == '^') {
        const char c = fLine[Run + 2];
        if (c != '\0' && std::string_view("ADFILPTWX").find(c) != std::string_view::npos) {
          fTokenID = tkVariable;
          Run += 3;
          return;
        }
        if (IsLineEnd(c)) {
          fTokenID = tkVariable;
          Run += 2;
          return;
        }
      }
      break;
    case '%':
    case 'x':
      // Applies only when the token begins with "%" or "x". In "$x=1" it begins with "$", so "$x"
      // goes to GeneralWord and "=" becomes a symbol of its own.
      if (IsLineEnd(next)) return Symbol(1);
      if (next == '=') return Symbol(2);
      break;
    default: break;
  }
  GeneralWord();
}

void TPerlHighlighter::GeneralWord() {
  // The lookup settles the kind. The loop below may lengthen the token by further identifier
  // characters, but the kind is not looked up again.
  const auto r = Keywords().Lookup(fLine + Run);
  fTokenID = static_cast<Byte>(r.Kind);
  Run += r.Length;
  while (IdentifierTable[Code(fLine[Run])]) ++Run;
}

// ProcTable calls each operator procedure for the character its operators begin with, so when none
// of them matches, the length of 1 covers just that character.
void TPerlHighlighter::NotProc() { Symbol(Longest(fLine + Run, {"!=", "!~"})); }
void TPerlHighlighter::AndProc() { Symbol(Longest(fLine + Run, {"&&=", "&&", "&="})); }
void TPerlHighlighter::StarProc() { Symbol(Longest(fLine + Run, {"**=", "**", "*="})); }
void TPerlHighlighter::PlusProc() { Symbol(Longest(fLine + Run, {"++", "+="})); }
void TPerlHighlighter::MinusProc() { Symbol(Longest(fLine + Run, {"--", "-=", "->"})); }
void TPerlHighlighter::SlashProc() { Symbol(Longest(fLine + Run, {"/="})); }
void TPerlHighlighter::ColonProc() { Symbol(Longest(fLine + Run, {"::"})); }
void TPerlHighlighter::LowerProc() {
  // "<=>" has to stand before "<=", or it would be split into "<=" and ">".
  Symbol(Longest(fLine + Run, {"<<=", "<<", "<=>", "<="}));
}
void TPerlHighlighter::EqualProc() { Symbol(Longest(fLine + Run, {"==", "=>", "=~"})); }
void TPerlHighlighter::GreaterProc() { Symbol(Longest(fLine + Run, {">>=", ">>", ">="})); }
void TPerlHighlighter::CaretProc() { Symbol(Longest(fLine + Run, {"^="})); }
void TPerlHighlighter::OrProc() { Symbol(Longest(fLine + Run, {"||=", "||", "|="})); }

void TPerlHighlighter::DotProc() {
  const char next = fLine[Run + 1];
  if (IsDigit(next)) return NumberProc();  // a number such as .5
  // The third character is read only once the second is known to be a dot, so the test cannot pass
  // the NUL.
  if (next == '.') return Symbol(fLine[Run + 2] == '.' ? 3 : 2);
  if (next == '=') return Symbol(2);
  // Concatenation, and "." before a name.
  Symbol(1);
}

void TPerlHighlighter::NumberProc() {
  fTokenID = tkNumber;
  // The first character is taken untested: it is a digit, or the dot DotProc has already checked.
  // This also makes sure that Run - 1 below lies inside the token.
  ++Run;
  for (;;) {
    // Characters are judged one by one, not as a whole number: "0x1F", "1_000" and "1e-5" are one
    // token each, while "5-3" gives "5", "-" and "3".
    const char c = fLine[Run];
    const bool part = IsDigit(c) || c == '.' || c == '-' || c == '_' || c == 'X' || c == 'x' ||
                      (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!part) break;
    // Two dots are the range operator: "1..10" gives "1", then ".." from DotProc, then "10".
    if (c == '.' && fLine[Run + 1] == '.') break;
    // A minus belongs to the number only as the sign of an exponent.
    if (c == '-' && fLine[Run - 1] != 'e' && fLine[Run - 1] != 'E') break;
    ++Run;
  }
}
