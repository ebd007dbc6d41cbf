/*
 * Holds the one table from which the scanner tests take their languages. Each entry joins a
 * factory for the scanner with what the helpers need to judge and provoke it: kind names, ranges,
 * characters for random texts and constructs that a line may leave open. The table is built on the
 * first request and kept until the program ends, so the references handed out stay valid. Lookup
 * by name walks the same table.
 */
#include "tests/highlighters/Languages.h"

#include <stdexcept>

#include "highlighters/HighlighterCpp.h"
#include "highlighters/HighlighterCss.h"
#include "highlighters/HighlighterHtml.h"
#include "highlighters/HighlighterIni.h"
#include "highlighters/HighlighterJScript.h"
#include "highlighters/HighlighterPHP.h"
#include "highlighters/HighlighterPas.h"
#include "highlighters/HighlighterPerl.h"
#include "highlighters/HighlighterVBScript.h"
#include "highlighters/HighlighterXML.h"

namespace scan_test {

namespace {

// Returns a function that creates a scanner of type T, so a table entry costs no scanner until a
// test asks for one, and each call gives a new one with no state from earlier scans. The caller
// owns the result and deletes it through the base class, which therefore needs a virtual
// destructor.
template <class T>
std::function<std::unique_ptr<TCodeCustomHighlighter>()> Factory() {
  return [] { return std::unique_ptr<TCodeCustomHighlighter>(new T(nullptr)); };
}

}  // namespace

const std::vector<TLanguage>& Languages() {
  static const std::vector<TLanguage> langs = {
      {"php", ".php", Factory<TPHPHighlighter>(),
       {"Comment", "Identifier", "Key", "Null", "Number", "Space", "String", "Symbol", "Unknown",
        "Variable"},
       TPHPHighlighter::tkNull,
       {},
       {0, 1, 2, 3, 4},
       "$'\"\\/*#{}[]-><=&|+!%^.:;?@~0x9eL_aZ`",
       {"'", "\"", "/*", "\"{$a", "\"${", "\"$a['", "\"$a[b", "#", "//", "$", "0x", "\"\\"}},
      {"html", ".html", Factory<THTMLHighlighter>(),
       {"Ampersand", "Comment", "Identifier", "Key", "Null", "Space", "Symbol", "Text", "UndefKey",
        "Value"},
       THTMLHighlighter::tkNull,
       {},
       {0, 1, 2, 3, 4, 6, 7, 8},
       "<>=&#;!-/'\"xX9aZHh1 \t",
       {"<", "<!--", "<a b='", "<a b=\"", "<a b=", "<a b", "&#", "&#x", "&", "<!-- -"}},
      {"css", ".css", Factory<TCssHighlighter>(),
       {"Comment", "Property", "Key", "Null", "Space", "String", "Symbol", "Text", "UndefProperty",
        "Value", "Color", "Number"},
       TCssHighlighter::tkNull,
       {TCssHighlighter::tkText},
       {0, 2, 3, 4, 5, 10, 12, 13},
       "{}:;,/*#.\"'-9aZ \t!",
       {"a { b: ", "/*", "a { /*", "\"", "#", "a { b", ".", "a{b:c;/*"}},
      {"js", ".js", Factory<TJScriptHighlighter>(),
       {"Comment", "Identifier", "Key", "Null", "Number", "Space", "String", "Symbol", "Unknown",
        "NonReservedKey", "Event"},
       TJScriptHighlighter::tkNull,
       {},
       {0, 1},
       "/*'\"\\.0xXaF9_$@#-+&|%=<>!",
       {"'", "\"", "/*", "//", "\"\"\"", "0x", "...", "\"\\"}},
      {"vbscript", ".vbs", Factory<TVBScriptHighlighter>(),
       {"Comment", "Identifier", "Key", "Null", "Number", "Space", "String", "Symbol", "Unknown"},
       TVBScriptHighlighter::tkNull,
       {TVBScriptHighlighter::tkUnknown},
       {0},
       "'\"#<>=&()*+,-./:;^{}!$%?@[\\]`|~0eE9aZ_ \t",
       {"\"", "#", "'", "\"\"\""}},
      {"xml", ".xml", Factory<TXMLHighlighter>(),
       {"AposValue", "AposValueEntity", "AttributeName", "CData", "Comment", "ElementName",
        "TextEntity", "Equals", "Null", "ProcInstr", "QuoteValue", "QuoteValueEntity", "Space",
        "Symbol", "Text", "NsAposValue", "NsAposValueEntity", "NsAttributeName", "NsEquals",
        "NsQuoteValue", "NsQuoteValueEntity", "DocType"},
       TXMLHighlighter::tkNull,
       {},
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18},
       "<>/!?-[]&;=\"' \txmlns:DOCTYPECDATA]a9.",
       {"<", "<a", "<a b", "<a b=\"", "<a b='", "<a xmlns=\"", "<a xmlns='", "<!--", "<![CDATA[",
        "<?", "<!DOCTYPE", "<!DOCTYPE [", "&", "<a b=\"&"}},
      {"ini", ".ini", Factory<TIniHighlighter>(),
       {"Comment", "Text", "Section", "Key", "Null", "Number", "Space", "String", "Symbol"},
       TIniHighlighter::tkNull,
       {},
       {0},
       ";[]=\"'09.eEa \t\xC0",
       {"[", "\"", "'", ";"}},
      {"perl", ".pl", Factory<TPerlHighlighter>(),
       {"Comment", "Identifier", "Key", "Null", "Number", "Operator", "Pragma", "Space", "String",
        "Symbol", "Unknown", "Variable"},
       TPerlHighlighter::tkNull,
       {},
       {0},
       "#\"'\\$%@^x!&*+-/:<=>|(),;?[]{}~.09eEaZ_`",
       {"\"", "'", "#", "\"\\", "$^", "%", "x"}},
      {"cpp", ".cpp", Factory<TCppHighlighter>(),
       {"Asm", "Comment", "Directive", "Identifier", "Key", "Null", "Number", "Space", "String",
        "Symbol", "Unknown", "Char", "Float", "Hex", "Octal"},
       TCppHighlighter::tkNull,
       {},
       {0, 1, 2, 3, 4, 5, 7, 10, 11},
       "/*#\"'\\{}@$.0x9eEfFlLuU+-_aZ asm\t",
       {"/*", "#define x \\", "\"a\\", "#if /*", "asm", "asm {", "asm /*", "asm { /*", "'", "0x"}},
      {"pas", ".pas", Factory<TPasHighlighter>(),
       {"Asm", "Comment", "Identifier", "Key", "Null", "Number", "Space", "String", "Symbol",
        "Unknown", "Float", "Hex", "Directive", "Char"},
       TPasHighlighter::tkNull,
       {},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       "{}$()*/'#:=<>.@;|09eE+-aZ_ asmend",
       {"{", "{$", "(*", "asm", "asm {", "asm (*", "asm {$", "property", "exports", "'"}},
  };
  return langs;
}

// Compares names exactly, so "html" is found and "HTML" is not. An unknown name throws, which
// makes the calling test fail with that name in the message instead of going on with a wrong
// scanner.
const TLanguage& Language(const std::string& name) {
  for (const TLanguage& l : Languages())
    if (l.Name == name) return l;
  throw std::runtime_error("no language " + name);
}

}  // namespace scan_test
