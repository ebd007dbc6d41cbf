/*
 * Maps the characters of a line to the columns they take on screen and back, expands tabs, and
 * searches lines for characters. Expansion runs through a function chosen once by tab width. The
 * column routines carry a 0-based count of columns already taken and add 1 on return; the 64-bit
 * walkers jump from tab to tab, and their int wrappers saturate the result. A walk resumed in
 * mid-line needs the true column of its starting character, because tab stops are measured from
 * the start of the line. No state is kept between calls.
 */
#include "editor/CodeEditTextUtils.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

// Column after a tab that starts at column Col (0-based).
inline int NextTabStopPow2(int Col, int TabWidth) { return (Col + TabWidth) & ~(TabWidth - 1); }
// With width 4, column 5 gives 5 + 4 - 1 = 8, and column 8, already on a stop, gives 12: a tab
// covers at least one column. TabWidth must not be 0.
inline int NextTabStopAny(int Col, int TabWidth) { return Col + TabWidth - Col % TabWidth; }

// Measures first, then fills a string of the final size. For "a", tab, "b" at width 4 the part
// through the tab measures 4, the tail adds 1, and the result is "a", three tabs, "b".
template <int (*NextStop)(int, int)>
AnsiString ExpandTabsWide(const AnsiString& Line, int TabWidth, bool& HasTabs) {
  const char* first = static_cast<const char*>(std::memchr(Line.data(), '\t', Line.size()));
  if (!first) {
    HasTabs = false;
    return Line;
  }
  HasTabs = true;
  const int n = static_cast<int>(Line.size());
  // The search needs no lower bound, since a tab is known to exist.
  int lastTab = n - 1;
  while (Line[lastTab] != '\t') --lastTab;
  // The expanded length: the part up to and including the last tab, then
  // the rest of the line unchanged.
  int col = static_cast<int>(first - Line.data());
  for (int i = col; i <= lastTab; ++i) col = Line[i] == '\t' ? NextStop(col, TabWidth) : col + 1;
  // Filling with tabs up front means the loop below only has to skip over the columns a tab
  // covers.
  AnsiString result(static_cast<std::size_t>(col + (n - 1 - lastTab)), '\t');
  int out = 0;
  for (int i = 0; i <= lastTab; ++i) {
    if (Line[i] == '\t') {
      out = NextStop(out, TabWidth);  // the tab characters are already in place
    } else {
      result[out++] = Line[i];
    }
  }
  // After the last tab nothing changes width, so the tail is copied in one piece; out now equals
  // col.
  std::memcpy(result.data() + out, Line.data() + lastTab + 1, static_cast<std::size_t>(n - 1 - lastTab));
  return result;
}

}  // namespace

AnsiString ExpandTabsWidth1(const AnsiString& Line, int, bool& HasTabs) {
  HasTabs = Line.find('\t') != AnsiString::npos;
  if (!HasTabs) return Line;
  AnsiString result = Line;
  for (char& c : result)
    if (c == '\t') c = ' ';
  return result;
}

// The mask in NextTabStopPow2 finds the stop only when TabWidth is a power of two;
// GetBestTabExpander checks that before choosing this one.
AnsiString ExpandTabsPow2(const AnsiString& Line, int TabWidth, bool& HasTabs) {
  return ExpandTabsWide<NextTabStopPow2>(Line, TabWidth, HasTabs);
}

AnsiString ExpandTabsAny(const AnsiString& Line, int TabWidth, bool& HasTabs) {
  return ExpandTabsWide<NextTabStopAny>(Line, TabWidth, HasTabs);
}

AnsiString ExpandTabsWidth1(const AnsiString& Line, int TabWidth) {
  bool hasTabs;
  return ExpandTabsWidth1(Line, TabWidth, hasTabs);
}

AnsiString ExpandTabsPow2(const AnsiString& Line, int TabWidth) {
  bool hasTabs;
  return ExpandTabsPow2(Line, TabWidth, hasTabs);
}

AnsiString ExpandTabsAny(const AnsiString& Line, int TabWidth) {
  bool hasTabs;
  return ExpandTabsAny(Line, TabWidth, hasTabs);
}

// A larger power of two answers false and so gets ExpandTabsAny, which finds the same stops by
// division.
bool IsPowerOfTwo(int TabWidth) {
  for (int n = 2; n <= 65536; n *= 2)
    if (n == TabWidth) return true;
  return false;
}

TCodeTabExpander GetBestTabExpander(int TabWidth) {
  // The name is overloaded; the type in the cast selects the form with HasTabs. Widths of 0 and
  // below also end here, which keeps them away from the division in NextTabStopAny.
  if (TabWidth < 2) return static_cast<TCodeTabExpander>(&ExpandTabsWidth1);
  if (IsPowerOfTwo(TabWidth)) return static_cast<TCodeTabExpander>(&ExpandTabsPow2);
  return static_cast<TCodeTabExpander>(&ExpandTabsAny);
}

TCodeTabExpanderPlain GetBestTabExpanderPlain(int TabWidth) {
  if (TabWidth < 2) return static_cast<TCodeTabExpanderPlain>(&ExpandTabsWidth1);
  if (IsPowerOfTwo(TabWidth)) return static_cast<TCodeTabExpanderPlain>(&ExpandTabsPow2);
  return static_cast<TCodeTabExpanderPlain>(&ExpandTabsAny);
}

bool FindFirstTab(const AnsiString& Line, int& CharsBefore) {
  const auto pos = Line.find('\t');
  if (pos == AnsiString::npos) {
    CharsBefore = static_cast<int>(Line.size());
    return false;
  }
  CharsBefore = static_cast<int>(pos);
  return true;
}

int GetExpandedLength(const AnsiString& Line, int TabWidth) {
  // Guards the remainder in NextTabStopAny against a zero width.
  if (TabWidth < 1) TabWidth = 1;
  int col = 0;
  for (char c : Line) col = c == '\t' ? NextTabStopAny(col, TabWidth) : col + 1;
  return col;
}

int CharIndexToColumn(int Index, int TabWidth, const AnsiString& Line) {
  if (Index < 2) return 1;
  int before = 0;
  if (TabWidth < 2 || !FindFirstTab(Line, before)) return Index;
  // Characters up to and including the first tab start at the column equal to their index.
  if (Index <= before + 1) return Index;
  int column = before;
  // Counts the characters from the first tab up to the one before Index. For "ab", tab, "c" at
  // width 4 and Index 4, this is 1: the tab moves column from 2 to 4 and the answer is 5.
  int remaining = Index - (before + 1);
  for (std::size_t i = static_cast<std::size_t>(before); i < Line.size(); ++i) {
    column = Line[i] == '\t' ? NextTabStopAny(column, TabWidth) : column + 1;
    if (--remaining == 0) return column + 1;
  }
  // The line ran out first, so what remains counts one column each.
  return column + remaining + 1;
}

int DisplayColumnOf(std::string_view Line, int TabWidth, int Index) {
  // The walk stops at the line's end, so Index is split: the part inside the line is walked and
  // the excess added after. The sum is formed in 64 bits before it is saturated.
  const int inLine = std::min(std::max(Index, 1), static_cast<int>(Line.size()) + 1);
  return SaturatedColumn(DisplayColumnFrom64(Line, TabWidth, 1, 1, inLine) + std::max(Index, 1) - inLine);
}

int DisplayColumnFrom(std::string_view Line, int TabWidth, int From, int FromColumn, int Index) {
  return SaturatedColumn(DisplayColumnFrom64(Line, TabWidth, From, FromColumn, Index));
}

Int64 DisplayColumnFrom64(std::string_view Line, int TabWidth, int From, Int64 FromColumn, int Index) {
  const Int64 width = std::max(TabWidth, 1);
  // The number of characters before Index, capped at the line's length. If From is already at or
  // past it, the loop does not run and FromColumn comes back.
  const std::size_t stop = std::min(static_cast<std::size_t>(std::max(Index - 1, 0)), Line.size());
  Int64 column = FromColumn - 1;
  for (std::size_t at = static_cast<std::size_t>(std::max(From - 1, 0)); at < stop;) {
    const void* tab = std::memchr(Line.data() + at, '\t', stop - at);
    if (!tab) {
      column += static_cast<Int64>(stop - at);
      break;
    }
    const std::size_t t = static_cast<std::size_t>(static_cast<const char*>(tab) - Line.data());
    column += static_cast<Int64>(t - at);
    column += width - column % width;
    at = t + 1;
  }
  return column + 1;
}

int CharAtDisplayColumn(std::string_view Line, int TabWidth, Int64 Column) {
  if (Column < 1) return 0;
  Int64 start = 0;
  return CharAtDisplayColumnFrom(Line, TabWidth, 1, 1, Column, start);
}

int CharAtDisplayColumnFrom(std::string_view Line, int TabWidth, int From, Int64 FromColumn, Int64 Column, Int64& Start) {
  const Int64 width = std::max(TabWidth, 1);
  // Holds for any character one column wide; the tab branch below overwrites it.
  Start = Column;
  Int64 column = FromColumn - 1;  // the columns taken by the characters before `at`
  for (std::size_t at = static_cast<std::size_t>(std::max(From - 1, 0)); at < Line.size();) {
    const void* tab = std::memchr(Line.data() + at, '\t', Line.size() - at);
    const std::size_t stop =
        tab ? static_cast<std::size_t>(static_cast<const char*>(tab) - Line.data()) : Line.size();
    const auto plain = static_cast<Int64>(stop - at);
    // Column falls in the run of plain characters before the next tab, where characters and
    // columns advance together.
    if (Column <= column + plain) return static_cast<int>(static_cast<Int64>(at) + Column - column);
    column += plain;
    if (!tab) break;
    const Int64 next = column + width - column % width;
    // Any column the tab covers answers with the tab itself. In "ab", tab, "c" at width 4, column
    // 4 gives character 3 with Start 3.
    if (Column <= next) {
      Start = column + 1;
      return static_cast<int>(stop) + 1;
    }
    column = next;
    at = stop + 1;
  }
  // Past the end one column each, as far as a character can be counted.
  return static_cast<int>(std::clamp<Int64>(static_cast<Int64>(Line.size()) + Column - column,
                                            static_cast<Int64>(Line.size()) + 1, INT_MAX));
}

// Before must be the real column count ahead of First, or the tabs expand to the wrong stops. A
// tab that begins before To is written whole, so the text can run past To: a leading tab at width
// 4 with To 2 yields four tab characters.
AnsiString ExpandColumnsFrom(std::string_view Line, int TabWidth, int First, Int64 Before, Int64 To) {
  Int64 column = Before;  // a tab near the largest int reaches past it
  AnsiString out;
  for (std::size_t i = static_cast<std::size_t>(std::max(First - 1, 0)); i < Line.size() && column < To; ++i) {
    if (Line[i] != '\t') {
      out += Line[i];
      ++column;
    } else if (TabWidth < 2) {
      out += ' ';
      ++column;
    } else {
      const Int64 next = column + TabWidth - column % TabWidth;
      out.append(static_cast<std::size_t>(next - column), '\t');
      column = next;
    }
  }
  return out;
}

void ColumnBlockChars(std::string_view Line, int TabWidth, int From, int To, int& First, int& Last) {
  // The first character starting at or after a column: the one holding it,
  // or the next when that one is a tab begun before it.
  auto startingFrom = [&](int Column) {
    // Keeps CharAtDisplayColumn from answering 0, which would make c - 1 an invalid index below.
    Column = std::max(Column, 1);
    int c = CharAtDisplayColumn(Line, TabWidth, Column);
    // In "ab", tab, "c" at width 4, column 4 lies inside the tab begun at column 3, so the answer
    // moves on to character 4.
    if (c <= static_cast<int>(Line.size()) && Line[static_cast<std::size_t>(c - 1)] == '\t' &&
        DisplayColumnOf(Line, TabWidth, c) < Column)
      ++c;
    return c;
  };
  First = startingFrom(From);
  // A block whose To is not right of From comes out empty, never negative.
  Last = std::max(First, startingFrom(To));
}

// The text must end in NUL, as there is no length to stop at.
const char* GetEndOfLine(const char* P) {
  if (!P) return P;
  while (*P != '\0' && *P != '\r' && *P != '\n') ++P;
  return P;
}

bool IsLeadByte(char) { return false; }

bool IsFarEastLocale() { return false; }

namespace {

// Moves a 1-based Start off the second byte of a double-byte character.
int AlignToCharStart(const AnsiString& Line, int Start) {
  // Walks from the start of the line because a byte alone does not tell whether it is the second
  // half of a pair. A Start on a second byte moves forward to the next character, possibly one
  // past the end.
  int i = 1;
  while (i < Start) i += IsLeadByte(Line[static_cast<std::size_t>(i - 1)]) ? 2 : 1;
  return i;
}

}  // namespace

int ScanForCharInSet(const AnsiString& Line, int Start, const TCodeCharSet& Chars) {
  const int len = static_cast<int>(Line.size());
  if (Start < 1 || Start > len) return 0;
  int i = IsFarEastLocale() ? AlignToCharStart(Line, Start) : Start;
  while (i <= len) {
    const char c = Line[static_cast<std::size_t>(i - 1)];
    if (IsLeadByte(c)) {
      i += 2;
      continue;
    }
    if (Chars.Contains(c)) return i;
    ++i;
  }
  return 0;
}

int ReverseScanForCharInSet(const AnsiString& Line, int Start, const TCodeCharSet& Chars) {
  const int len = static_cast<int>(Line.size());
  if (Start < 1 || Start > len) return 0;
  // Pairs can only be recognised going forward, so this branch scans from the line's start and
  // keeps the last match up to Start.
  if (IsFarEastLocale()) {
    int found = 0;
    for (int i = 1; i <= Start;) {
      const char c = Line[static_cast<std::size_t>(i - 1)];
      if (IsLeadByte(c)) {
        i += 2;
        continue;
      }
      if (Chars.Contains(c)) found = i;
      ++i;
    }
    return found;
  }
  for (int i = Start; i >= 1; --i)
    if (Chars.Contains(Line[static_cast<std::size_t>(i - 1)])) return i;
  return 0;
}

int ScanForMultiByteChar(const AnsiString& Line, int Start) {
  const int len = static_cast<int>(Line.size());
  if (!IsFarEastLocale() || Start < 1 || Start > len) return 0;
  // Single steps suffice after aligning: the first lead byte met ends the scan, so no pair is ever
  // stepped over.
  for (int i = AlignToCharStart(Line, Start); i <= len; ++i)
    if (IsLeadByte(Line[static_cast<std::size_t>(i - 1)])) return i;
  return 0;
}

int ReverseScanForMultiByteChar(const AnsiString& Line, int Start) {
  const int len = static_cast<int>(Line.size());
  if (!IsFarEastLocale() || Start < 1 || Start > len) return 0;
  int found = 0;
  for (int i = 1; i <= Start;) {
    if (IsLeadByte(Line[static_cast<std::size_t>(i - 1)])) {
      // When Start is on a second byte, this is the lead byte just before it.
      found = i;
      i += 2;
    } else {
      ++i;
    }
  }
  return found;
}

// The order of the tests decides the class when several flags are set: 0x90 (FullWidth and
// Katakana) gives 6, while adding Symbol makes it 5.
int DoubleByteCharClass(Word Flags) {
  constexpr Word Symbol = 0x8, Lexical = 0x400, HalfWidth = 0x40, Katakana = 0x10,
                 Hiragana = 0x20, FullWidth = 0x80, Ideograph = 0x100, Alpha = 0x8000;
  const bool symbolLike = (Flags & (Symbol | Lexical)) != 0;
  // Must precede the symbolLike tests, which would otherwise put a bare Symbol in class 5.
  if (Flags == Symbol) return 9;
  // Half-width characters are settled entirely here, so one with neither symbol nor Katakana flags
  // gets 0 even if Ideograph is set.
  if (Flags & HalfWidth) {
    if (Flags == HalfWidth || Flags == (Alpha | HalfWidth)) return 1;
    if (symbolLike) return 2;
    if (Flags & Katakana) return 3;
    return 0;
  }
  if (Flags == FullWidth || Flags == (Alpha | FullWidth)) return 4;
  if (symbolLike) return 5;
  if (Flags & Katakana) return 6;
  if (Flags & Hiragana) return 7;
  if (Flags & Ideograph) return 8;
  return 0;
}
