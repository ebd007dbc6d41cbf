/*
 * Cuts a line of script into tokens, one for each call of Next, by jumping through a 256-entry
 * table indexed by the character at Run. Each procedure set here marks its token in fTokenID and
 * moves Run just past it, so the token is the text from fTokenPos to Run. The only state these
 * methods carry to the next line is fRange: it is rsComment while a block comment is open, and
 * Next then goes to CommentScan before the table. Both the keyword table and the jump table are
 * built once, on first use, and shared by every instance.
 */
#include "highlighters/HighlighterJScript.h"

#include "highlighters/HighlighterStrings.h"

using keyword_hash::Code;
using keyword_hash::IdentifierTable;

namespace {

// The kinds travel as int through the keyword list and the lookup, and IdentProc narrows the
// result to Byte. Spelling decides the kind: "boolean" is a reserved word, "Boolean" a name of the
// object model, and "onclick", unlike "onClick", is not listed and stays an identifier.
constexpr int kKey = TJScriptHighlighter::tkKey;
constexpr int kEvent = TJScriptHighlighter::tkEvent;
constexpr int kNonReserved = TJScriptHighlighter::tkNonReservedKey;

// The keywords; matched byte for byte, so case matters.
constexpr keyword_hash::TKeyword kKeywords[] = {
    // Reserved words
    {"abstract", kKey}, {"boolean", kKey}, {"break", kKey}, {"byte", kKey}, {"callee", kKey},
    {"case", kKey}, {"catch", kKey}, {"char", kKey}, {"class", kKey}, {"const", kKey},
    {"constructor", kKey}, {"continue", kKey}, {"debugger", kKey}, {"default", kKey},
    {"delete", kKey}, {"do", kKey}, {"double", kKey}, {"else", kKey}, {"enum", kKey},
    {"export", kKey}, {"extends", kKey}, {"false", kKey}, {"final", kKey}, {"finally", kKey},
    {"float", kKey}, {"for", kKey}, {"function", kKey}, {"goto", kKey}, {"if", kKey},
    {"implements", kKey}, {"import", kKey}, {"in", kKey}, {"instanceof", kKey}, {"int", kKey},
    {"interface", kKey}, {"long", kKey}, {"NaN", kKey}, {"native", kKey}, {"new", kKey},
    {"null", kKey}, {"package", kKey}, {"private", kKey}, {"protected", kKey},
    {"prototype", kKey}, {"public", kKey}, {"return", kKey}, {"short", kKey}, {"start", kKey},
    {"static", kKey}, {"super", kKey}, {"switch", kKey}, {"synchronized", kKey}, {"this", kKey},
    {"throw", kKey}, {"throws", kKey}, {"transient", kKey}, {"true", kKey}, {"try", kKey},
    {"typeof", kKey}, {"var", kKey}, {"void", kKey}, {"while", kKey}, {"with", kKey},
    // Event names
    {"onAbort", kEvent}, {"onBlur", kEvent}, {"onChange", kEvent}, {"onClick", kEvent},
    {"onDblClick", kEvent}, {"onError", kEvent}, {"onFocus", kEvent}, {"onKeyDown", kEvent},
    {"onKeyPress", kEvent}, {"onKeyUp", kEvent}, {"onLoad", kEvent}, {"onMouseDown", kEvent},
    {"onMouseMove", kEvent}, {"onMouseOut", kEvent}, {"onMouseOver", kEvent},
    {"onMouseUp", kEvent}, {"onReset", kEvent}, {"onSelect", kEvent}, {"onSubmit", kEvent},
    {"onUnload", kEvent},
    // Names of the object model and the built-in objects
    {"abs", kNonReserved}, {"acos", kNonReserved}, {"action", kNonReserved},
    {"alert", kNonReserved}, {"align", kNonReserved}, {"alinkColor", kNonReserved},
    {"All", kNonReserved}, {"all", kNonReserved}, {"Anchor", kNonReserved},
    {"anchor", kNonReserved}, {"anchors", kNonReserved}, {"appCodeName", kNonReserved},
    {"Applet", kNonReserved}, {"applets", kNonReserved}, {"appName", kNonReserved},
    {"appVersion", kNonReserved}, {"Area", kNonReserved}, {"Arguments", kNonReserved},
    {"arguments", kNonReserved}, {"Array", kNonReserved}, {"asin", kNonReserved},
    {"atan", kNonReserved}, {"atan2", kNonReserved}, {"back", kNonReserved},
    {"background", kNonReserved}, {"bgColor", kNonReserved}, {"big", kNonReserved},
    {"blink", kNonReserved}, {"blur", kNonReserved}, {"body", kNonReserved},
    {"bold", kNonReserved}, {"Boolean", kNonReserved}, {"border", kNonReserved},
    {"bottom", kNonReserved}, {"Button", kNonReserved}, {"call", kNonReserved},
    {"caller", kNonReserved}, {"captureEvents", kNonReserved}, {"ceil", kNonReserved},
    {"charAt", kNonReserved}, {"charCodeAt", kNonReserved}, {"Checkbox", kNonReserved},
    {"checked", kNonReserved}, {"clear", kNonReserved}, {"clearInterval", kNonReserved},
    {"clearTimeout", kNonReserved}, {"click", kNonReserved}, {"close", kNonReserved},
    {"closed", kNonReserved}, {"color", kNonReserved}, {"complete", kNonReserved},
    {"concat", kNonReserved}, {"confirm", kNonReserved}, {"cookie", kNonReserved},
    {"cos", kNonReserved}, {"current", kNonReserved}, {"Date", kNonReserved},
    {"defaultChecked", kNonReserved}, {"defaultSelected", kNonReserved},
    {"defaultStatus", kNonReserved}, {"defaultValue", kNonReserved},
    {"description", kNonReserved}, {"display", kNonReserved}, {"document", kNonReserved},
    {"domain", kNonReserved}, {"E", kNonReserved}, {"elements", kNonReserved},
    {"Embed", kNonReserved}, {"embeds", kNonReserved}, {"enabledPlugin", kNonReserved},
    {"encoding", kNonReserved}, {"escape", kNonReserved}, {"eval", kNonReserved},
    {"event", kNonReserved}, {"exp", kNonReserved}, {"fgColor", kNonReserved},
    {"filename", kNonReserved}, {"FileUpload", kNonReserved}, {"find", kNonReserved},
    {"fixed", kNonReserved}, {"Float", kNonReserved}, {"floor", kNonReserved},
    {"focus", kNonReserved}, {"fontcolor", kNonReserved}, {"fontsize", kNonReserved},
    {"Form", kNonReserved}, {"form", kNonReserved}, {"forms", kNonReserved},
    {"forward", kNonReserved}, {"Frame", kNonReserved}, {"frames", kNonReserved},
    {"fromCharCode", kNonReserved}, {"Function", kNonReserved}, {"getDate", kNonReserved},
    {"getDay", kNonReserved}, {"getElementById", kNonReserved}, {"getFullYear", kNonReserved},
    {"getHours", kNonReserved}, {"getMilliseconds", kNonReserved}, {"getMinutes", kNonReserved},
    {"getMonth", kNonReserved}, {"getSeconds", kNonReserved}, {"getTime", kNonReserved},
    {"getTimezoneOffset", kNonReserved}, {"getUTCDate", kNonReserved},
    {"getUTCDay", kNonReserved}, {"getUTCFullYear", kNonReserved}, {"getUTCHours", kNonReserved},
    {"getUTCMilliseconds", kNonReserved}, {"getUTCMinutes", kNonReserved},
    {"getUTCMonth", kNonReserved}, {"getUTCSeconds", kNonReserved}, {"getYear", kNonReserved},
    {"Global", kNonReserved}, {"go", kNonReserved}, {"handleEvent", kNonReserved},
    {"hash", kNonReserved}, {"height", kNonReserved}, {"Hidden", kNonReserved},
    {"History", kNonReserved}, {"history", kNonReserved}, {"home", kNonReserved},
    {"host", kNonReserved}, {"hostname", kNonReserved}, {"href", kNonReserved},
    {"hspace", kNonReserved}, {"Image", kNonReserved}, {"images", kNonReserved},
    {"index", kNonReserved}, {"indexOf", kNonReserved}, {"Infinity", kNonReserved},
    {"innerHeight", kNonReserved}, {"innerWidth", kNonReserved}, {"input", kNonReserved},
    {"isFinite", kNonReserved}, {"isNaN", kNonReserved}, {"italics", kNonReserved},
    {"java", kNonReserved}, {"javaEnabled", kNonReserved}, {"join", kNonReserved},
    {"lastIndexOf", kNonReserved}, {"lastModified", kNonReserved}, {"Layer", kNonReserved},
    {"layers", kNonReserved}, {"left", kNonReserved}, {"length", kNonReserved},
    {"Link", kNonReserved}, {"link", kNonReserved}, {"linkColor", kNonReserved},
    {"links", kNonReserved}, {"LN10", kNonReserved}, {"LN2", kNonReserved},
    {"Location", kNonReserved}, {"location", kNonReserved}, {"locationbar", kNonReserved},
    {"log", kNonReserved}, {"LOG10E", kNonReserved}, {"LOG2E", kNonReserved},
    {"logon", kNonReserved}, {"lowsrc", kNonReserved}, {"match", kNonReserved},
    {"Math", kNonReserved}, {"max", kNonReserved}, {"MAX_VALUE", kNonReserved},
    {"menubar", kNonReserved}, {"method", kNonReserved}, {"MimeType", kNonReserved},
    {"mimeTypes", kNonReserved}, {"min", kNonReserved}, {"MIN_VALUE", kNonReserved},
    {"moveBy", kNonReserved}, {"moveTo", kNonReserved}, {"name", kNonReserved},
    {"Navigator", kNonReserved}, {"navigator", kNonReserved},
    {"NEGATIVE_INFINITY", kNonReserved}, {"netscape", kNonReserved}, {"next", kNonReserved},
    {"Null", kNonReserved}, {"Number", kNonReserved}, {"Object", kNonReserved},
    {"open", kNonReserved}, {"opener", kNonReserved}, {"Option", kNonReserved},
    {"options", kNonReserved}, {"outerHeight", kNonReserved}, {"outerWidth", kNonReserved},
    {"Packages", kNonReserved}, {"pageX", kNonReserved}, {"pageXOffset", kNonReserved},
    {"pageY", kNonReserved}, {"pageYOffset", kNonReserved}, {"parent", kNonReserved},
    {"parse", kNonReserved}, {"parseFloat", kNonReserved}, {"parseInt", kNonReserved},
    {"Password", kNonReserved}, {"pathname", kNonReserved}, {"personalbar", kNonReserved},
    {"PI", kNonReserved}, {"platform", kNonReserved}, {"Plugin", kNonReserved},
    {"plugins", kNonReserved}, {"port", kNonReserved}, {"POSITIVE_INFINITY", kNonReserved},
    {"pow", kNonReserved}, {"previous", kNonReserved}, {"print", kNonReserved},
    {"prompt", kNonReserved}, {"protocol", kNonReserved}, {"Radio", kNonReserved},
    {"random", kNonReserved}, {"referrer", kNonReserved}, {"refresh", kNonReserved},
    {"RegExp", kNonReserved}, {"releaseEvents", kNonReserved}, {"reload", kNonReserved},
    {"replace", kNonReserved}, {"Reset", kNonReserved}, {"reset", kNonReserved},
    {"resizeBy", kNonReserved}, {"resizeTo", kNonReserved}, {"reverse", kNonReserved},
    {"right", kNonReserved}, {"round", kNonReserved}, {"routeEvent", kNonReserved},
    {"screen", kNonReserved}, {"scroll", kNonReserved}, {"scrollbars", kNonReserved},
    {"scrollBy", kNonReserved}, {"scrollTo", kNonReserved}, {"search", kNonReserved},
    {"Select", kNonReserved}, {"select", kNonReserved}, {"selected", kNonReserved},
    {"selectedIndex", kNonReserved}, {"self", kNonReserved}, {"setDate", kNonReserved},
    {"setFullYear", kNonReserved}, {"setHours", kNonReserved}, {"setInterval", kNonReserved},
    {"setMilliseconds", kNonReserved}, {"setMinutes", kNonReserved}, {"setMonth", kNonReserved},
    {"setSeconds", kNonReserved}, {"setTime", kNonReserved}, {"setTimeout", kNonReserved},
    {"setUTCDate", kNonReserved}, {"setUTCFullYear", kNonReserved},
    {"setUTCHours", kNonReserved}, {"setUTCMilliseconds", kNonReserved},
    {"setUTCMinutes", kNonReserved}, {"setUTCMonth", kNonReserved},
    {"setUTCSeconds", kNonReserved}, {"setYear", kNonReserved}, {"sin", kNonReserved},
    {"slice", kNonReserved}, {"small", kNonReserved}, {"sort", kNonReserved},
    {"split", kNonReserved}, {"sqrt", kNonReserved}, {"SQRT1_2", kNonReserved},
    {"SQRT2", kNonReserved}, {"src", kNonReserved}, {"status", kNonReserved},
    {"statusbar", kNonReserved}, {"stop", kNonReserved}, {"strike", kNonReserved},
    {"String", kNonReserved}, {"style", kNonReserved}, {"sub", kNonReserved},
    {"Submit", kNonReserved}, {"submit", kNonReserved}, {"substr", kNonReserved},
    {"substring", kNonReserved}, {"suffixes", kNonReserved}, {"sup", kNonReserved},
    {"tags", kNonReserved}, {"taint", kNonReserved}, {"taintEnabled", kNonReserved},
    {"tan", kNonReserved}, {"target", kNonReserved}, {"Text", kNonReserved},
    {"text", kNonReserved}, {"Textarea", kNonReserved}, {"title", kNonReserved},
    {"toGMTString", kNonReserved}, {"toLocaleString", kNonReserved},
    {"toLowerCase", kNonReserved}, {"toolbar", kNonReserved}, {"top", kNonReserved},
    {"toSource", kNonReserved}, {"toString", kNonReserved}, {"toUpperCase", kNonReserved},
    {"toUTCString", kNonReserved}, {"type", kNonReserved}, {"Undefined", kNonReserved},
    {"undefined", kNonReserved}, {"unescape", kNonReserved}, {"untaint", kNonReserved},
    {"unwatch", kNonReserved}, {"URL", kNonReserved}, {"userAgent", kNonReserved},
    {"UTC", kNonReserved}, {"value", kNonReserved}, {"valueOf", kNonReserved},
    {"visibility", kNonReserved}, {"vlinkColor", kNonReserved}, {"vspace", kNonReserved},
    {"watch", kNonReserved}, {"width", kNonReserved}, {"Window", kNonReserved},
    {"window", kNonReserved}, {"write", kNonReserved}, {"writeln", kNonReserved},
    {"zIndex", kNonReserved},
};

// One string with CR LF line ends. It touches the comment, keyword, string, number and operator
// rules, and its lone "@" has no entry of its own in ProcTable, so it ends up in UnknownProc.
constexpr const char* kSampleSource =
    "// Syntax highlighting\r\n"
    "function printNumber()\r\n"
    "{\r\n"
    "  var number = 1234;\r\n"
    "  var x;\r\n"
    "  document.write(\"The number is \" + number);\r\n"
    "  for (var i = 0; i <= number; i++)\r\n"
    "  {\r\n"
    "    x++;\r\n"
    "    x--;\r\n"
    "    x += 1.0;\r\n"
    "  }\r\n"
    "  i += @; // illegal character\r\n"
    "}\r\n"
    "body.onLoad = printNumber;";

// Serves twice: the constructor sets it, and IsFilterStored compares with it, so a filter that was
// never changed counts as not stored.
constexpr const char* kDefaultFilter = "Javascript Files (*.js)|*.js";

// Compares with the ASCII ranges directly, so bytes above 127, which are negative where char is
// signed, simply fail the test; isdigit and isxdigit are undefined for such values.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexLetter(char c) { return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// The registration is a side effect of initializing this constant, so it happens while the program
// starts up, without a call from anywhere else. The comma operator drops the call's result and
// yields true.
const bool kRegistered = (RegisterHighlighter(TJScriptHighlighter::StaticClass()), true);

}  // namespace

// A view of the constant array above: it stays valid for the whole run and nothing has to be
// freed.
std::span<const keyword_hash::TKeyword> TJScriptHighlighter::KeywordList() { return kKeywords; }

// Built on the first call, by one thread even if several arrive together, and only read after
// that. Besides the kinds in kKeywords the table is given nothing but tkIdentifier, so a word that
// is not listed comes out as an ordinary identifier.
const keyword_hash::TKeywordTable& TJScriptHighlighter::Keywords() {
  static const keyword_hash::TKeywordTable table(
      {253, keyword_hash::HashIdent, keyword_hash::SameBytes, tkIdentifier, tkIdentifier,
       tkIdentifier},
      kKeywords);
  return table;
}

const std::array<TJScriptHighlighter::TProc, 256>& TJScriptHighlighter::ProcTable() {
  static const std::array<TProc, 256> table = [] {
    std::array<TProc, 256> t;
    // The order matters, because a later assignment replaces an earlier one. The two helpers lay
    // down the general entries, and the single characters after them take priority; a new operator
    // therefore needs its entry below these calls.
    FillLineEntries(t, &TJScriptHighlighter::UnknownProc);
    FillWordEntries(t, &TJScriptHighlighter::NumberProc, &TJScriptHighlighter::IdentProc);
    for (char c : std::string_view("!(),:;<=>?[]{}~")) t[Code(c)] = &TJScriptHighlighter::SymbolProc;
    // From here on each character can begin a token longer than itself, so each gets a procedure
    // that looks ahead.
    t['%'] = &TJScriptHighlighter::SymbolAssignProc;
    t['*'] = &TJScriptHighlighter::SymbolAssignProc;
    t['&'] = &TJScriptHighlighter::AndSymbolProc;
    t['+'] = &TJScriptHighlighter::PlusProc;
    t['-'] = &TJScriptHighlighter::MinusProc;
    t['|'] = &TJScriptHighlighter::OrSymbolProc;
    t['.'] = &TJScriptHighlighter::DotProc;
    t['/'] = &TJScriptHighlighter::SlashProc;
    t['"'] = &TJScriptHighlighter::StringProc;
    t['\''] = &TJScriptHighlighter::StringProc;
    return t;
  }();
  return table;
}

// The base class is told which kinds and which starting range this language uses, since the enums
// declared here are unknown to it.
TJScriptHighlighter::TJScriptHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, rsNone, tkSpace, tkSymbol) {
  SetUnknownKind(tkUnknown);
  SetResumableWithinLine();
  // Ties each kind to the attribute that draws it. tkUnknown shares the identifier attribute, so
  // an illegal character looks like a plain name; tkNull has no entry, as the end of a line has no
  // text to draw.
  DefineAttributes({
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsItalic}},
      {&fIdentifierAttri, attr_names::Identifier, {tkIdentifier, tkUnknown}, arIdentifier},
      {&fKeyAttri, attr_names::ReservedWord, {tkKey}, arKeyword, {fsBold}},
      {&fNonReservedKeyAttri, attr_names::NonReservedKeyword, {tkNonReservedKey}},
      {&fEventAttri, attr_names::Event, {tkEvent}},
      {&fNumberAttri, attr_names::Number, {tkNumber}},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace},
      {&fStringAttri, attr_names::String, {tkString}, arString},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol}, arSymbol},
  });
  // These two calls are made only for their side effect: the tables exist before the first line is
  // scanned.
  Keywords();
  ProcTable();
  SetDefaultFilter(kDefaultFilter);
}

TCodeCharSet TJScriptHighlighter::GetIdentChars() const { return WordCharsWithCyrillic(); }

AnsiString TJScriptHighlighter::GetSampleSource() const { return kSampleSource; }

bool TJScriptHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TJScriptHighlighter::GetLanguageName() { return language_names::JScript; }

// Chooses by the character at Run and leaves Run where it is. The NUL that ends the line is an
// index like any other, so the end of a line needs no test here.
void TJScriptHighlighter::RunProc() { (this->*ProcTable()[Code(fLine[Run])])(); }

void TJScriptHighlighter::Next() {
  // Taken before the dispatch, since the procedures move Run. The comment state is asked first, or
  // the later lines of a block comment would be scanned as code.
  fTokenPos = Run;
  if (fRange == rsComment) CommentScan();
  else RunProc();
}

// Takes "%" or "*" together with a following "=": "x *= 2" gives "*=", "x * 2" gives "*". No
// length check is needed for the lookahead, because the last character is followed by the line's
// NUL.
void TJScriptHighlighter::SymbolAssignProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '=') ++Run;
}

// Gives "&", "&&" or "&=". Two characters are the limit, so "&&&" is split from the left into "&&"
// and "&".
void TJScriptHighlighter::AndSymbolProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '&' || fLine[Run] == '=') ++Run;
}

// The longer form wins: "a+++b" gives "++" and then "+". A sign is not part of a number, so "+1"
// is a symbol followed by a number.
void TJScriptHighlighter::PlusProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '+' || fLine[Run] == '=') ++Run;
}

// Besides "--" and "-=" this joins "->" into one symbol. The first pair that fits is taken, so
// "x-->0" gives "--" and then ">".
void TJScriptHighlighter::MinusProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '-' || fLine[Run] == '=' || fLine[Run] == '>') ++Run;
}

// Like AndSymbolProc for the other bar operators: "||=" becomes "||" and "=".
void TJScriptHighlighter::OrSymbolProc() {
  fTokenID = tkSymbol;
  ++Run;
  if (fLine[Run] == '|' || fLine[Run] == '=') ++Run;
}

// Three dots form one symbol, anything less is taken dot by dot. The third character is read only
// if the second is a dot, which keeps the lookahead from passing the line's NUL. A leading dot
// does not start a number: ".5" is the symbol "." and the number "5".
void TJScriptHighlighter::DotProc() {
  fTokenID = tkSymbol;
  Run += fLine[Run + 1] == '.' && fLine[Run + 2] == '.' ? 3 : 1;
}

// The character after the slash decides between a block comment, a line comment, "/=" and a single
// slash. A regular expression literal has no case here: its first slash is a symbol.
void TJScriptHighlighter::SlashProc() {
  switch (fLine[Run + 1]) {
    case '*':
      fTokenID = tkComment;
      // Set before the search for the end: if the line runs out first, the state simply stays and
      // the next line begins inside the comment.
      fRange = rsComment;
      Run += 2;
      while (!IsLineEnd(fLine[Run])) {
        if (fLine[Run] == '*' && fLine[Run + 1] == '/') {
          Run += 2;
          fRange = rsNone;
          return;
        }
        ++Run;
      }
      break;
    case '/':
      // Takes the rest of the line but leaves fRange alone, which is why this comment ends with
      // its line.
      fTokenID = tkComment;
      Run += 2;
      while (!IsLineEnd(fLine[Run])) ++Run;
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

void TJScriptHighlighter::CommentScan() {
  // At the end of the line there is nothing left for a comment token. The table's entry for the
  // line end runs instead and fRange stays rsComment, which also carries the comment across empty
  // lines.
  if (IsLineEnd(fLine[Run])) {
    RunProc();
    return;
  }
  fTokenID = tkComment;
  while (!IsLineEnd(fLine[Run])) {
    // The second character is looked at only after a star, so the test never reads beyond the NUL.
    if (fLine[Run] == '*' && fLine[Run + 1] == '/') {
      Run += 2;
      fRange = rsNone;
      return;
    }
    ++Run;
  }
}

// Either quote opens a string and only the same one closes it, so "it's" is a single token. fRange
// is not touched: a string left open ends with its line and the next line starts as code.
void TJScriptHighlighter::StringProc() {
  fTokenID = tkString;
  const char quote = fLine[Run];
  Run += fLine[Run + 1] == quote && fLine[Run + 2] == quote ? 3 : 1;
  // The first position after the opening quote, and the limit for counting backslashes backwards.
  // In "a\"b" the middle quote follows one backslash and stays inside; in "a\\" the last quote
  // follows two and closes the string.
  const int content = Run;
  while (!IsLineEnd(fLine[Run])) {
    // A quote closes the string unless an odd run of backslashes escapes it.
    if (fLine[Run] == quote && !keyword_hash::IsEscaped(fLine, Run, content)) {
      ++Run;
      return;
    }
    ++Run;
  }
}

// Takes digits and dots, and hexadecimal letters once a leading "0x" has been seen. "1.0" and
// "0x1F" are single tokens; "12ab" ends after "12", and "1e5" gives the number "1" and the word
// "e5". The first character is taken unchecked, since the table sends only fitting ones here.
void TJScriptHighlighter::NumberProc() {
  fTokenID = tkNumber;
  const int start = Run;
  bool hex = false;
  ++Run;
  for (;;) {
    const char c = fLine[Run];
    if (c == '.') {
      // Two dots in a row end the number before the first of them: "1..5" gives "1", and the dots
      // are left to DotProc.
      if (fLine[Run + 1] == '.') break;
    } else if (c == 'x' || c == 'X') {
      const char n = fLine[Run + 1];
      // The x counts only as the second character, after a 0 and before a hexadecimal digit. In
      // "10x1" it comes third and in "0xg" no digit follows, so both numbers end before the x.
      if (Run != start + 1 || fLine[start] != '0' || !(IsDigit(n) || IsHexLetter(n))) break;
      hex = true;
    } else if (IsHexLetter(c)) {
      if (!hex) break;
    } else if (!IsDigit(c)) {
      break;
    }
    ++Run;
  }
}

// The lookup yields the kind and a length for the word at Run. The loop then adds further
// characters that IdentifierTable counts as part of a word; it can lengthen the token but does not
// change its kind.
void TJScriptHighlighter::IdentProc() {
  const auto r = Keywords().Lookup(fLine + Run);
  fTokenID = static_cast<Byte>(r.Kind);
  Run += r.Length;
  while (IdentifierTable[Code(fLine[Run])]) ++Run;
}
