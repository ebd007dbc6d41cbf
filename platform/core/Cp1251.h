#pragma once
// Code page 1251: the one table-driven module for character classes, case and
// conversion to and from Unicode. Every other unit uses these routines.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/core/Types.h"

namespace cp1251 {

// Unicode code point of a 1251 byte; 0x98, the one byte the page leaves
// undefined, maps to U+FFFD.
char32_t ToUnicode(unsigned char c);
// The 1251 byte for a code point; false when the page cannot hold it.
bool FromUnicode(char32_t cp, unsigned char& out);

char ToUpper(char c);
char ToLower(char c);
// ToLower over a run of bytes, in place.
void ToLower(char* Text, std::size_t Length);
bool IsUpper(char c);
bool IsLower(char c);
bool IsAlpha(char c);        // Latin and Cyrillic letters, Ё/ё and the other letters of the page
bool IsDigit(char c);        // 0-9
bool IsAlphaNumeric(char c);
bool IsSpace(char c);        // blank, tab, CR, LF, FF, VT

// Character-type-3 flags for a byte, as the locale reports them:
// 0x40 half-width (every ASCII character), 0x8000 letter, 0x8 symbol or
// punctuation.
Word CType3(char c);

// Compare by the locale's case-insensitive order (letters before their
// case-variants are folded; Cyrillic after Latin).
int CompareText(std::string_view a, std::string_view b);
int CompareStr(std::string_view a, std::string_view b);
// A key of a text made once for many comparisons: two keys compare as bytes
// (std::string::compare) the way CompareText compares their texts, equal
// exactly where CompareText answers 0. No byte of a key is 0, so a 0 may end
// a key inside a longer one.
std::string TextSortKey(std::string_view s);

}  // namespace cp1251

// 1251 <-> UTF-8 / UTF-16. A character 1251 cannot hold becomes "?".
std::string AnsiToUtf8(std::string_view s);
AnsiString Utf8ToAnsi(std::string_view utf8);
WideString AnsiToWide(std::string_view s);
AnsiString WideToAnsi(std::u16string_view w);

// File names keep a character 1251 cannot hold as an escape: the byte 0x98
// (which the page leaves undefined) and six upper-case hexadecimal digits of
// the code point. ReadNameEscape reads one at s[i]; a raw byte of a name that
// was not UTF-8 is the code point 0x10FF00 + byte.
bool ReadNameEscape(std::string_view s, size_t i, char32_t& cp);
bool HasNameEscape(std::string_view s);
// AnsiToWide for text shown to a person: an escape becomes the character it
// stands for (a raw byte becomes U+FFFD), everything else as AnsiToWide.
WideString NameToWide(std::string_view s);
// Its inverse for text a person typed: a character 1251 cannot hold becomes
// its escape (a lone surrogate that of U+FFFD), everything else as WideToAnsi.
AnsiString WideToName(std::u16string_view w);
// UTF-8 <-> UTF-16. A malformed sequence, a surrogate or a code point past
// U+10FFFF read from UTF-8 becomes U+FFFD; so does a lone surrogate written.
WideString Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::u16string_view w);

// The one helper that turns the UTF-8 literals of our sources into 1251:
//   "Безымянный"_a
AnsiString operator""_a(const char* utf8, std::size_t len);
