#pragma once
// Text routines of the editor component: tab expansion, conversion between
// character indexes and display columns, and scanning that steps over
// double-byte characters where the system code page has them.

#include <limits>
#include <string_view>

#include "editor/CodeEditTypes.h"
#include "platform/core/Types.h"

// Tab expanders. The expanded text keeps one tab character per column a tab
// covers (the painter draws them as blanks), except for widths below 2 where
// every tab becomes one space. HasTabs tells whether the line held a tab; a
// line without tabs comes back unchanged.
using TCodeTabExpander = AnsiString (*)(const AnsiString& Line, int TabWidth, bool& HasTabs);
// The same without the HasTabs result (used by printing).
using TCodeTabExpanderPlain = AnsiString (*)(const AnsiString& Line, int TabWidth);

AnsiString ExpandTabsWidth1(const AnsiString& Line, int TabWidth, bool& HasTabs);
AnsiString ExpandTabsPow2(const AnsiString& Line, int TabWidth, bool& HasTabs);
AnsiString ExpandTabsAny(const AnsiString& Line, int TabWidth, bool& HasTabs);
AnsiString ExpandTabsWidth1(const AnsiString& Line, int TabWidth);
AnsiString ExpandTabsPow2(const AnsiString& Line, int TabWidth);
AnsiString ExpandTabsAny(const AnsiString& Line, int TabWidth);

// Width below 2 -> ExpandTabsWidth1; a power of two -> ExpandTabsPow2;
// anything else -> ExpandTabsAny.
TCodeTabExpander GetBestTabExpander(int TabWidth);
TCodeTabExpanderPlain GetBestTabExpanderPlain(int TabWidth);

// True for 2, 4, 8, ..., 65536.
bool IsPowerOfTwo(int TabWidth);

// True when the line holds a tab; CharsBefore is the number of characters
// before the first tab, or the whole length when there is none.
bool FindFirstTab(const AnsiString& Line, int& CharsBefore);

// Length of the line with every tab advanced to the next multiple of TabWidth.
int GetExpandedLength(const AnsiString& Line, int TabWidth);

// The 1-based display column of the 1-based character Index; positions
// beyond the end of the line count one column each.
int CharIndexToColumn(int Index, int TabWidth, const AnsiString& Line);

// The same for the editor's own lines, read in place: the characters before
// Index are passed once, from tab to tab, so a line without tabs costs one
// search for a tab (widths below 2 count a tab as one column).
int DisplayColumnOf(std::string_view Line, int TabWidth, int Index);
// The same counted on from a known character (From, at column FromColumn),
// for an Index at or after it and at most one past the line's end.
int DisplayColumnFrom(std::string_view Line, int TabWidth, int From, int FromColumn, int Index);
// The same in 64 bits: a line of tabs passes 2^31 columns long before its
// bytes do. The int forms above answer at most the largest int (a column
// further right is shown as that one).
Int64 DisplayColumnFrom64(std::string_view Line, int TabWidth, int From, Int64 FromColumn, int Index);
inline int SaturatedColumn(Int64 Column) {
  return Column > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(Column);
}
// The 1-based character whose columns hold the 1-based display column
// Column; positions beyond the end of the line count one column each. 0 for
// a column below 1.
int CharAtDisplayColumn(std::string_view Line, int TabWidth, Int64 Column);
// The same looked for from a known character (From, at column FromColumn)
// for a Column at or after FromColumn; Start is the first column of the
// character found.
int CharAtDisplayColumnFrom(std::string_view Line, int TabWidth, int From, Int64 FromColumn, Int64 Column, Int64& Start);
// The expanded text (as the tab expanders make it) of Line from character
// First, which starts after Before columns, up to display column To.
AnsiString ExpandColumnsFrom(std::string_view Line, int TabWidth, int First, Int64 Before, Int64 To);
// The characters of a column block over the display columns From .. To - 1:
// those whose first column lies in it, so a tab belongs to the block when it
// starts inside it. First .. Last - 1, 1-based; positions beyond the end of
// the line stand for the blanks a copy of the block pads the line with.
void ColumnBlockChars(std::string_view Line, int TabWidth, int From, int To, int& First, int& Last);

// The first CR, LF or NUL at or after P; P itself when P is null.
const char* GetEndOfLine(const char* P);

// Double-byte character sets. The system code page here is 1251, which has
// no lead bytes, so the double-byte branches below never trigger; they are
// kept so that the routines state their contract whole.
bool IsLeadByte(char c);
bool IsFarEastLocale();

// 1-based index of the first character at or after Start that is in Chars;
// the second byte of a double-byte character never matches. 0 when none or
// when Start is outside 1..length.
int ScanForCharInSet(const AnsiString& Line, int Start, const TCodeCharSet& Chars);
// The last index at or before Start whose character is in Chars; 0 when none.
int ReverseScanForCharInSet(const AnsiString& Line, int Start, const TCodeCharSet& Chars);
// In a far-east locale, the first (last) lead byte at (before) Start; else 0.
int ScanForMultiByteChar(const AnsiString& Line, int Start);
int ReverseScanForMultiByteChar(const AnsiString& Line, int Start);

// The word class of a double-byte character from its character-type-3 flags;
// two neighbouring characters of different classes make a word boundary.
int DoubleByteCharClass(Word TypeFlags);
