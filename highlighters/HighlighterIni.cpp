/*
 * Cuts INI lines into coloured tokens, judging each one by its first character and by whether it
 * stands in the first column. Comments, sections and keys are recognised only in that column;
 * after it come symbols, strings, numbers and text. No method here reads or changes a range state,
 * so every line is scanned independently of the others.
 */
#include "highlighters/HighlighterIni.h"

#include "highlighters/HighlighterStrings.h"
#include "highlighters/KeywordHash.h"
#include "platform/core/Cp1251.h"

using keyword_hash::Code;

namespace {

constexpr const char* kSampleSource =
    "; Syntax highlighting\r\n"
    "[Section]\r\n"
    "Key=value\r\n"
    "String=\"Arial\"\r\n"
    "Number=123456";

constexpr const char* kDefaultFilter = "INI Files (*.ini)|*.ini";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Letters of the code page, Cyrillic included.
bool IsLetter(char c) { return cp1251::IsAlpha(c); }

// Registers the class while this constant is being initialised.
const bool kRegistered = (RegisterHighlighter(TIniHighlighter::StaticClass()), true);

}  // namespace

TIniHighlighter::TIniHighlighter(TComponent* AOwner)
    : TCodeScanHighlighter(AOwner, tkNull, 0, tkSpace, tkSymbol) {
  DefineAttributes({
      {&fCommentAttri, attr_names::Comment, {tkComment}, arComment, {fsItalic}, clGreen},
      {&fTextAttri, attr_names::Text, {tkText}},
      {&fSectionAttri, attr_names::Section, {tkSection}, arNone, {fsBold}},
      {&fKeyAttri, attr_names::Key, {tkKey}, arKeyword},
      {&fNumberAttri, attr_names::Number, {tkNumber}},
      {&fSpaceAttri, attr_names::Space, {tkSpace}, arWhitespace},
      {&fStringAttri, attr_names::String, {tkString}, arString},
      {&fSymbolAttri, attr_names::Symbol, {tkSymbol}, arSymbol},
  });
  SetDefaultFilter(kDefaultFilter);
}

TCodeCharSet TIniHighlighter::GetIdentChars() const { return WordCharsWithCyrillic(); }

AnsiString TIniHighlighter::GetSampleSource() const { return kSampleSource; }

bool TIniHighlighter::IsFilterStored() const { return DefaultFilter() != kDefaultFilter; }

AnsiString TIniHighlighter::GetLanguageName() { return language_names::INI; }

void TIniHighlighter::Next() {
  fTokenPos = Run;
  const char c = fLine[Run];
  const bool firstColumn = Run == 0;
  switch (c) {
    // Run stays on the terminator, so further calls keep returning tkNull.
    case '\0': fTokenID = tkNull; return;
    case '\n':
      fTokenID = tkSpace;
      ++Run;
      return;
    case '\r':
      fTokenID = tkSpace;
      ++Run;
      // A CR LF pair makes one token.
      if (fLine[Run] == '\n') ++Run;
      return;
    case ';':
    case '[':
      if (!firstColumn) {  // one character of text
        fTokenID = tkText;
        ++Run;
      } else if (c == ';') {
        CommentProc();
      } else {
        SectionProc();
      }
      return;
    case '=':
      fTokenID = tkSymbol;
      ++Run;
      return;
    case '"':
    case '\'': StringProc(); return;
    default: break;
  }
  // Blanks are tested before the column, so an indented " Key=1" gives a space and then text, not
  // a key.
  if (Code(c) <= 32) SpaceProc();
  else if (firstColumn) KeyProc();
  else if (IsDigit(c)) NumberProc();
  else TextProc();
}

void TIniHighlighter::CommentProc() {
  fTokenID = tkComment;
  while (!IsLineEnd(fLine[Run])) ++Run;
}

// The "]" belongs to the token; without one the section runs to the line end.
void TIniHighlighter::SectionProc() {
  fTokenID = tkSection;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run++] == ']') return;
  }
}

// Takes everything before "=", inner spaces included. Next() has already handled "=" and line
// ends, so the key has at least one character.
void TIniHighlighter::KeyProc() {
  fTokenID = tkKey;
  while (!IsLineEnd(fLine[Run]) && fLine[Run] != '=') ++Run;
}

void TIniHighlighter::StringProc() {
  fTokenID = tkString;
  const char quote = fLine[Run];
  // Three equal quotes in a row are taken together as the opening, while "" alone is an empty
  // string of two characters. The third is read only if the second matched, which keeps the read
  // within the line.
  if (fLine[Run + 1] == quote && fLine[Run + 2] == quote) Run += 2;
  ++Run;
  while (!IsLineEnd(fLine[Run])) {
    if (fLine[Run++] == quote) return;
  }
}

// "1.5e3" is one number. In "12px" the loop stops at "p", a letter, and the whole word becomes
// text. A leading sign does not come here: "-5" is text.
void TIniHighlighter::NumberProc() {
  fTokenID = tkNumber;
  ++Run;
  for (;;) {
    const char c = fLine[Run];
    if (!(IsDigit(c) || c == '.' || c == 'E' || c == 'e')) break;
    ++Run;
  }
  // Digits run into a word: the whole is text.
  if (IsLetter(fLine[Run])) {
    fTokenID = tkText;
    while (IsLetter(fLine[Run]) || IsDigit(fLine[Run])) ++Run;
  }
}

void TIniHighlighter::TextProc() {
  fTokenID = tkText;
  // The first character is taken whatever it is, so punctuation also moves the scan on: "a.b"
  // after the first column gives "a" and ".b".
  ++Run;
  while (IsLetter(fLine[Run]) || IsDigit(fLine[Run])) ++Run;
}
