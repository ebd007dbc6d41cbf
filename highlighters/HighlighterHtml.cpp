/*
 * Cuts HTML lines into coloured tokens, with fRange telling Next() whether it stands in text, a
 * comment, a tag, a value or just before an entity. "<" opens a tag, whose first word NameProc()
 * looks up in a shared table of tag names; later words are attribute names, and "=" makes the next
 * one a value. ">" returns to text. Entities take two calls: TextScan() stops in front of one and
 * notes its index in fAndCode, then AmpersandProc() consumes it. Comments and quoted values keep
 * their state across line ends.
 */
#include "highlighters/HighlighterHtml.h"

#include <cstring>
#include <string>
#include <vector>

#include "highlighters/HighlighterStrings.h"

using keyword_hash::Code;

namespace {

// Tag names with an opening form. Letters match in any case.
constexpr std::string_view kOpeningTags[] = {
    "!DOCTYPE", "A", "ABBR", "ACRONYM", "ADDRESS", "APPLET", "AREA", "B", "BASE", "BASEFONT",
    "BDO", "BGSOUND", "BIG", "BLINK", "BLOCKQUOTE", "BODY", "BR", "BUTTON", "CAPTION", "CENTER",
    "CITE", "CODE", "COL", "COLGROUP", "COMMENT", "DD", "DEL", "DFN", "DIR", "DIV", "DL", "DT",
    "EM", "EMBED", "FIELDSET", "FONT", "FORM", "FRAME", "FRAMESET", "H1", "H2", "H3", "H4", "H5",
    "H6", "HEAD", "HR", "HTML", "I", "IFRAME", "ILAYER", "IMG", "INPUT", "INS", "ISINDEX", "KBD",
    "KEYGEN", "LABEL", "LAYER", "LEGend", "LI", "LINK", "LISTING", "MAP", "MARQUEE", "MENU",
    "META", "MULTICOL", "NEXTID", "NOBR", "NOEMBED", "NOFRAMES", "NOLAYER", "NOSCRIPT", "object",
    "OL", "OPTGROUP", "OPTION", "P", "PARAM", "PLAINTEXT", "PRE", "Q", "S", "SAMP", "SCRIPT",
    "SELECT", "SERVER", "SMALL", "SPACER", "SPAN", "STRIKE", "STRONG", "STYLE", "SUB", "SUP",
    "TABLE", "TBODY", "TD", "TEXTAREA", "TFOOT", "TH", "THEAD", "TITLE", "TR", "TT", "U", "UL",
    "var", "WBR", "XMP",
};

// Tag names that have no closing form; every other name is also known with a
// leading "/".
constexpr std::string_view kNoClosingForm[] = {
    "!DOCTYPE", "AREA", "BASE", "BASEFONT", "BGSOUND", "BR", "COL", "FRAME", "HR", "IMG",
    "INPUT", "ISINDEX", "KEYGEN", "LINK", "META", "NEXTID", "PARAM", "PLAINTEXT", "SPACER",
    "WBR",
};

// Character entities, tried in this order, case-sensitively.
constexpr std::string_view kEntities[] = {
    "&Alpha;", "&Beta;", "&Gamma;", "&Delta;", "&Epsilon;", "&Zeta;", "&Eta;", "&Theta;",
    "&Iota;", "&Kappa;", "&Lambda;", "&Mu;", "&Nu;", "&Xi;", "&Omicron;", "&Pi;", "&Rho;",
    "&Sigma;", "&Tau;", "&Upsilon;", "&Phi;", "&Chi;", "&Psi;", "&Omega;", "&alpha;", "&beta;",
    "&gamma;", "&delta;", "&epsilon;", "&zeta;", "&eta;", "&theta;", "&iota;", "&kappa;",
    "&lambda;", "&mu;", "&nu;", "&xi;", "&omicron;", "&pi;", "&rho;", "&sigmaf;", "&sigma;",
    "&tau;", "&upsilon;", "&phi;", "&chi;", "&psi;", "&omega;", "&thetasym;", "&upsih;", "&piv;",
    "&bull;", "&hellip;", "&prime;", "&Prime;", "&oline;", "&frasl;", "&weierp;", "&image;",
    "&real;", "&trade;", "&alefsym;", "&larr;", "&uarr;", "&rarr;", "&darr;", "&harr;",
    "&crarr;", "&lArr;", "&uArr;", "&rArr;", "&dArr;", "&hArr;", "&forall;", "&part;", "&exist;",
    "&empty;", "&nabla;", "&isin;", "&notin;", "&ni;", "&prod;", "&sum;", "&minus;", "&lowast;",
    "&radic;", "&prop;", "&infin;", "&ang;", "&and;", "&or;", "&cap;", "&cup;", "&int;",
    "&there4;", "&sim;", "&cong;", "&asymp;", "&ne;", "&equiv;", "&le;", "&ge;", "&sub;",
    "&sup;", "&nsub;", "&sube;", "&supe;", "&oplus;", "&otimes;", "&perp;", "&sdot;", "&lceil;",
    "&rceil;", "&lfloor;", "&rfloor;", "&lang;", "&rang;", "&loz;", "&spades;", "&clubs;",
    "&hearts;", "&diams;", "&lsquo;", "&rsquo;", "&sbquo;", "&ldquo;", "&rdquo;", "&bdquo;",
    "&dagger;", "&Dagger;", "&permil;", "&lsaquo;", "&rsaquo;", "&quot;", "&amp;", "&lt;",
    "&gt;", "&ndash;", "&mdash;", "&nbsp;", "&thinsp;", "&ensp;", "&emsp;", "&iexcl;", "&cent;",
    "&pound;", "&curren;", "&yen;", "&brvbar;", "&brkbar;", "&sect;", "&uml;", "&die;", "&copy;",
    "&ordf;", "&laquo;", "&not;", "&shy;", "&reg;", "&macr;", "&hibar;", "&deg;", "&plusmn;",
    "&sup2;", "&sup3;", "&acute;", "&micro;", "&para;", "&middot;", "&cedil;", "&sup1;",
    "&ordm;", "&raquo;", "&frac14;", "&frac12;", "&frac34;", "&iquest;", "&Agrave;", "&Aacute;",
    "&Acirc;", "&Atilde;", "&Auml;", "&Aring;", "&AElig;", "&Ccedil;", "&Egrave;", "&Eacute;",
    "&Ecirc;", "&Euml;", "&Igrave;", "&Iacute;", "&Icirc;", "&Iuml;", "&ETH;", "&Ntilde;",
    "&Ograve;", "&Oacute;", "&Ocirc;", "&Otilde;", "&Ouml;", "&times;", "&Oslash;", "&Ugrave;",
    "&Uacute;", "&Ucirc;", "&Uuml;", "&Yacute;", "&THORN;", "&szlig;", "&agrave;", "&aacute;",
    "&acirc;", "&atilde;", "&auml;", "&aring;", "&aelig;", "&ccedil;", "&egrave;", "&eacute;",
    "&ecirc;", "&euml;", "&igrave;", "&iacute;", "&icirc;", "&iuml;", "&eth;", "&ntilde;",
    "&ograve;", "&oacute;", "&ocirc;", "&otilde;", "&ouml;", "&divide;", "&oslash;", "&ugrave;",
    "&uacute;", "&ucirc;", "&uuml;", "&yacute;", "&thorn;", "&yuml;", "&euro;", "&OElig;",
    "&oelig;", "&scaron;", "&Scaron;", "&fnof;", "&circ;",
};

// The sample covers a quoted value that runs over two lines, an unknown tag and a character
// entity.
constexpr const char* kSampleSource =
    "<!-- Syntax highlighting -->\r\n"
    "\r\n"
    "<html>\r\n"
    "<body bgcolor=\"red\">\r\n"
    "  <form name=\"frmLogin\" action=\"doSomething.asp\">\r\n"
    "    <input name=\"user\" value='any\r\n"
    "      value'>\r\n"
    "  </form>\r\n"
    "  <invalid>Sample HTML code &copy; 2001</invalid>\r\n"
    "</body>\r\n"
    "</html>";

constexpr const char* kDefaultFilter = "HTML Documents (*.htm;*.html)|*.htm;*.html";

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) {
  return IsDecimal(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Builds the list once: the opening names, then "/" forms for those that have one. "A" gives "A"
// and "/A", while "BR" gives only "BR".
const std::vector<keyword_hash::TKeyword>& TagKeywords() {
  static const std::vector<keyword_hash::TKeyword> list = [] {
    // Static because the keywords refer to the text of these strings, which must live as long as
    // the list does.
    static std::vector<std::string> closing;
    for (std::string_view name : kOpeningTags) {
      bool hasClosing = true;
      // This comparison is case-sensitive, unlike tag lookup, so a name has to be spelled
      // identically in both arrays to lose its closing form.
      for (std::string_view none : kNoClosingForm)
        if (none == name) hasClosing = false;
      if (hasClosing) closing.push_back("/" + std::string(name));
    }
    std::vector<keyword_hash::TKeyword> all;
    for (std::string_view name : kOpeningTags) all.push_back({name, THTMLHighlighter::tkKey});
    // The entries are taken only after closing is complete. Adding to that vector could move its
    // strings and leave earlier references dangling.
    for (const std::string& name : closing) all.push_back({name, THTMLHighlighter::tkKey});
    return all;
  }();
  return list;
}

const bool kRegistered = (RegisterHighlighter(THTMLHighlighter::StaticClass()), true);

}  // namespace

std::span<const keyword_hash::TKeyword> THTMLHighlighter::KeywordList() { return TagKeywords(); }

std::span<const std::string_view> THTMLHighlighter::Entities() { return kEntities; }

// The hash and comparison functions work as a pair: names that compare equal must also hash alike,
// or the lookup would miss them.
const keyword_hash::TKeywordTable& THTMLHighlighter::Keywords() {
  static const keyword_hash::TKeywordTable table(
      {251, keyword_hash::HashTagName, keyword_hash::SameTagHashValues, tkUndefKey, tkUndefKey,
       tkIdentifier},
      TagKeywords());
  return table;
}

const std::array<THTMLHighlighter::TProc, 256>& THTMLHighlighter::ProcTable() {
  static const std::array<TProc, 256> table = [] {
    std::array<TProc, 256> t;
    FillLineEntries(t, &THTMLHighlighter::NameProc, /*TabApart=*/true);
    t['<'] = &THTMLHighlighter::BraceOpenProc;
    t['>'] = &THTMLHighlighter::BraceCloseProc;
    t['='] = &THTMLHighlighter::EqualProc;
    // Both quotes share a handler that treats them as delimiters only where a value may start or
    // is already open.
    t['\''] = &THTMLHighlighter::QuotedValueProc;
    t['"'] = &THTMLHighlighter::QuotedValueProc;
    t['&'] = &THTMLHighlighter::AmpersandProc;
    return t;
  }();
  return table;
}

THTMLHighlighter::THTMLHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, rsText, tkSpace, tkSymbol) {
  DefineAttributes({
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment},
      {&fIdentifierAttri, attr_names::Identifier, {tkIdentifier}, arIdentifier, {fsBold}},
      {&fKeyAttri, attr_names::ReservedWord, {tkKey}, arKeyword, {fsBold}, 0x00FF0080},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol}, arSymbol, {fsBold}},
      {&fTextAttri, attr_names::Text, {tkText}},
      {&fUndefKeyAttri, attr_names::UnknownWord, {tkUndefKey}, arNone, {fsBold}, clRed},
      {&fValueAttri, attr_names::Value, {tkValue}, arNone, {}, 0x00FF8000},
      {&fAndAttri, attr_names::EscapeAmpersand, {tkAmpersand}, arNone, {fsBold}, clLime},
  });
  // These two calls build the shared tables during construction rather than in the middle of
  // scanning the first line.
  Keywords();
  ProcTable();
  SetDefaultFilter(kDefaultFilter);
  fAndCode = -1;
}

TCodeCharSet THTMLHighlighter::GetIdentChars() const { return WordCharsWithCyrillic(); }

AnsiString THTMLHighlighter::GetSampleSource() const { return kSampleSource; }

bool THTMLHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString THTMLHighlighter::GetLanguageName() { return language_names::HTML; }

void THTMLHighlighter::SetLine(const AnsiString& NewValue, int LineNumber) {
  // An entity found by the text scan belongs to the line it was found in.
  fAndCode = -1;
  // The inherited call comes after the reset, so any scanning it starts cannot see an entity index
  // from the previous line.
  TCodeScanHighlighter::SetLine(NewValue, LineNumber);
}

void THTMLHighlighter::RunProc() { (this->*ProcTable()[Code(fLine[Run])])(); }

// rsAmpersand has no case of its own: Run then stands on "&", and the table leads to
// AmpersandProc().
void THTMLHighlighter::Next() {
  fTokenPos = Run;
  switch (fRange) {
    case rsComment: CommentScan(); break;
    case rsText: TextScan(); break;
    case rsQuoteValue:
    case rsDoubleQuoteValue:
      // On a line end QuotedValueProc() would return without moving Run, so the table handles it
      // and the quote state lasts into the next line.
      if (IsLineEnd(fLine[Run])) RunProc();
      else QuotedValueProc();
      break;
    default: RunProc();
  }
}

void THTMLHighlighter::BraceOpenProc() {
  ++Run;
  // The tests run left to right and stop at the first mismatch, so they do not read beyond the end
  // of the line. "<!DOCTYPE" fails at the first "-" and is scanned as a tag whose name begins with
  // "!".
  if (fLine[Run] == '!' && fLine[Run + 1] == '-' && fLine[Run + 2] == '-') {
    // The token is only "<!--"; the comment text follows on the next call, through CommentScan().
    Run += 3;
    fRange = rsComment;
    fTokenID = tkComment;
  } else {
    fRange = rsBraceOpen;
    fTokenID = tkSymbol;
  }
}

void THTMLHighlighter::BraceCloseProc() {
  fRange = rsText;
  fTokenID = tkSymbol;
  ++Run;
}

void THTMLHighlighter::EqualProc() {
  fRange = rsValue;
  fTokenID = tkSymbol;
  ++Run;
}

// Gives a word its meaning from the state: a tag name right after "<", an unquoted value after
// "=", otherwise an attribute name.
void THTMLHighlighter::NameProc() {
  switch (fRange) {
    case rsBraceOpen: {
      // A character that cannot start a name gives an empty token; the
      // change of state still moves the scan on.
      fRange = rsParam;
      // In "<body bgcolor" the lookup matches "body", gives tkKey and moves Run by 4. An unlisted
      // name such as "invalid" gets tkUndefKey.
      const auto r = Keywords().Lookup(fLine + Run);
      fTokenID = static_cast<Byte>(r.Kind);
      Run += r.Length;
      break;
    }
    case rsValue:
      // One value per "=": the word after it is an attribute name again.
      fRange = rsParam;
      fTokenID = tkValue;
      ++Run;
      while (Code(fLine[Run]) >= 33 && fLine[Run] != '>') ++Run;
      break;
    // The first character is taken unconditionally, so a stray quote or "&" in a tag still moves
    // the scan on.
    default:
      fTokenID = tkIdentifier;
      ++Run;
      for (;;) {
        const char c = fLine[Run];
        if (Code(c) < 33 || c == '"' || c == '=' || c == '>') break;
        ++Run;
      }
  }
}

// Starts a value at its opening quote or continues one from an earlier line. A quote met elsewhere
// in a tag is handed to NameProc().
void THTMLHighlighter::QuotedValueProc() {
  if (fRange == rsValue) {
    fRange = fLine[Run] == '"' ? rsDoubleQuoteValue : rsQuoteValue;
    ++Run;
  } else if (fRange != rsQuoteValue && fRange != rsDoubleQuoteValue) {
    NameProc();
    return;
  }
  // The delimiter comes from the state, not the text, because on a continued line the opening
  // quote is no longer there. For "'any" followed by "value'" on the next line, rsQuoteValue makes
  // the second line look for the apostrophe.
  const char quote = fRange == rsDoubleQuoteValue ? '"' : '\'';
  fTokenID = tkValue;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run++] == quote) {
      fRange = rsParam;
      return;
    }
  }
}

// Without "-->" on this line the state stays rsComment and the next line continues the comment.
void THTMLHighlighter::CommentScan() {
  if (IsLineEnd(fLine[Run])) {
    RunProc();
    return;
  }
  fTokenID = tkComment;
  while (!IsLineEnd(fLine[Run])) {
    // Looks back for the two dashes; Run >= 2 keeps that inside the line. The dashes of the opener
    // count as well, so "<!-->" closes at once.
    if (fLine[Run] == '>' && Run >= 2 && fLine[Run - 1] == '-' && fLine[Run - 2] == '-') {
      ++Run;
      fRange = rsText;
      return;
    }
    ++Run;
  }
}

// Expects Run on the "&" of "&#". It stops at the first character that is not a digit of the
// chosen base, so "&#169;" and "&#xA9;" both leave Run on the ";" for the caller to test.
void THTMLHighlighter::SkipNumericReference() {
  Run += 2;  // "&#"
  if (fLine[Run] == 'x' || fLine[Run] == 'X') {
    ++Run;
    while (IsHex(fLine[Run])) ++Run;
  } else {
    while (IsDecimal(fLine[Run])) ++Run;
  }
}

// Returns plain text up to a "<", a control character or a recognised entity. When the entity
// comes first the text token is empty, but the change to rsAmpersand moves the scan on with the
// next call.
void THTMLHighlighter::TextScan() {
  const Byte first = Code(fLine[Run]);
  if (first < 32 || first == '<') {
    RunProc();
    return;
  }
  fTokenID = tkText;
  for (;;) {
    Byte c;
    while ((c = Code(fLine[Run])) >= 32 && c != '&' && c != '<') ++Run;
    if (c != '&') return;
    if (fLine[Run + 1] == '#') {
      // No named entity is pending, which sends AmpersandProc() to its numeric branch.
      fAndCode = -1;
      const int amp = Run;
      SkipNumericReference();
      if (fLine[Run] == ';') {
        // Goes back to the "&" so that the reference becomes a token of its own. In "a &#169;"
        // this call yields "a " and the next one "&#169;". Without the ";" Run stays after the
        // digits and they remain text.
        Run = amp;
        fRange = rsAmpersand;
      }
      return;
    }
    const char* at = fLine + Run;
    for (std::size_t i = 0; i < std::size(kEntities); ++i) {
      const std::string_view name = kEntities[i];
      // Comparing the second character first avoids most full comparisons. Each name includes its
      // ";", so "&sup;" cannot match the start of "&sup2;".
      if (at[1] == name[1] && std::strncmp(at, name.data(), name.size()) == 0) {
        fAndCode = static_cast<int>(i);
        fRange = rsAmpersand;
        return;
      }
    }
    // No entity matched, so the "&" joins the current text token and the loop goes on, as in "a &
    // b".
    ++Run;  // a plain "&"
  }
}

void THTMLHighlighter::AmpersandProc() {
  switch (fRange) {
    // "&" straight after "<" cannot begin a tag name, so the scan returns to text.
    case rsBraceOpen:
      ++Run;
      fRange = rsText;
      fTokenID = tkText;
      return;
    case rsAmpersand: {
      // The index is checked for range before it is used and the text is compared again, because
      // SetLine() clears fAndCode while fRange may still say rsAmpersand.
      const bool entity = fAndCode >= 0 && fAndCode < static_cast<int>(std::size(kEntities)) &&
                          std::strncmp(fLine + Run, kEntities[fAndCode].data(),
                                       kEntities[fAndCode].size()) == 0;
      if (entity) {
        fTokenID = tkAmpersand;
        Run += static_cast<int>(kEntities[fAndCode].size());
      } else if (fLine[Run + 1] == '#') {
        SkipNumericReference();
        if (fLine[Run] == ';') {
          ++Run;
          fTokenID = tkAmpersand;
        } else {
          fTokenID = tkText;
        }
      } else {
        // A range restored without the entity it announced: the "&" is text.
        ++Run;
        fTokenID = tkText;
      }
      // Both are reset together, so a finished entity cannot influence the next "&".
      fAndCode = -1;
      fRange = rsText;
      return;
    }
    // Inside a tag "&" has no meaning of its own and is scanned as part of a name or an unquoted
    // value.
    default: NameProc();
  }
}
