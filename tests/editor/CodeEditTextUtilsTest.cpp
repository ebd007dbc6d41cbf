/*
 * Checks the editor's text helpers against fixed tables and against simple reference calculations:
 * clamping and ordering of positions, tab expansion, conversion between character positions and
 * display columns, and scanning for line ends and delimiters. The tab tests build on one another.
 * Expanders are first compared with literal strings, then column results are compared with
 * expanded lengths, and finally the in-place column functions are compared with a
 * character-by-character walk. Character positions and columns count from 1 throughout, while
 * widths and lengths are plain counts.
 */
#include <gtest/gtest.h>

#include "editor/CodeEditTextUtils.h"
#include "editor/CodeEditTypes.h"

namespace {

TEST(CodeEditTypes, MinMaxAndMinPoint) {
  EXPECT_EQ(MinMax(300, 2, 256), 256);
  EXPECT_EQ(MinMax(0, 2, 256), 2);
  EXPECT_EQ(MinMax(10, 2, 256), 10);
  // First at most ma, then at least mi: an empty range answers mi.
  EXPECT_EQ(MinMax(5, 8, 3), 8);

  // The second coordinate decides first and the first one only breaks ties, so (9, 2) comes before
  // (1, 3).
  EXPECT_EQ(MinPoint(BufferCoord(5, 2), BufferCoord(3, 2)), BufferCoord(3, 2));
  EXPECT_EQ(MinPoint(BufferCoord(1, 3), BufferCoord(9, 2)), BufferCoord(9, 2));
  EXPECT_EQ(MinPoint(BufferCoord(4, 4), BufferCoord(4, 4)), BufferCoord(4, 4));

  int a = 1, b = 2;
  SwapInt(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, 1);
}

// One line and its expected expansion. A tab is filled up to the next tab stop with tab
// characters, not blanks: at width 4 the tab in "a\tb" covers three cells and becomes three tabs.
// Widths 0 and 1 give a single space instead.
struct ExpandCase {
  const char* line;
  int tabWidth;
  std::string expanded;
  bool hasTabs;
};

TEST(TabExpansion, BestExpanderTable) {
  const ExpandCase cases[] = {
      {"a\tb", 4, "a\t\t\tb", true},
      {"a\tb", 1, "a b", true},
      {"a\tb", 0, "a b", true},
      {"a\tb", 2, "a\tb", true},
      {"ab\tc", 2, "ab\t\tc", true},
      {"a\tb", 6, "a\t\t\t\t\tb", true},
      {"abcdef\tx", 6, "abcdef\t\t\t\t\t\tx", true},
      {"\t\t", 3, "\t\t\t\t\t\t", true},
      {"a\t\tb\tcd", 8, "a" + std::string(15, '\t') + "b" + std::string(7, '\t') + "cd", true},
      {"plain", 4, "plain", false},
      {"", 4, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.tabWidth << " line '" << c.line << "'");
    // Starts as the opposite of the expected answer, so an expander that leaves the flag unset
    // fails.
    bool hasTabs = !c.hasTabs;
    EXPECT_EQ(GetBestTabExpander(c.tabWidth)(c.line, c.tabWidth, hasTabs), c.expanded);
    EXPECT_EQ(hasTabs, c.hasTabs);
    EXPECT_EQ(GetBestTabExpanderPlain(c.tabWidth)(c.line, c.tabWidth), c.expanded);
    // The row with width 0 is checked through the expanders only.
    if (c.tabWidth >= 1) {
      EXPECT_EQ(GetExpandedLength(c.line, c.tabWidth), static_cast<int>(c.expanded.size()));
    }
  }
}

TEST(TabExpansion, ChoiceByWidth) {
  // 1 does not count as a power of two here, and 65536 is accepted while 131072 is not. Width 1
  // has its own expander, checked below.
  EXPECT_FALSE(IsPowerOfTwo(1));
  EXPECT_FALSE(IsPowerOfTwo(0));
  EXPECT_FALSE(IsPowerOfTwo(6));
  EXPECT_FALSE(IsPowerOfTwo(131072));
  EXPECT_TRUE(IsPowerOfTwo(2));
  EXPECT_TRUE(IsPowerOfTwo(65536));
  EXPECT_EQ(GetBestTabExpander(1), static_cast<TCodeTabExpander>(&ExpandTabsWidth1));
  EXPECT_EQ(GetBestTabExpander(4), static_cast<TCodeTabExpander>(&ExpandTabsPow2));
  EXPECT_EQ(GetBestTabExpander(6), static_cast<TCodeTabExpander>(&ExpandTabsAny));
}

TEST(TabExpansion, FindFirstTab) {
  // Receives the number of characters before the first tab, or the whole length when there is
  // none.
  int before = -1;
  EXPECT_TRUE(FindFirstTab("ab\tc\t", before));
  EXPECT_EQ(before, 2);
  EXPECT_FALSE(FindFirstTab("abc", before));
  EXPECT_EQ(before, 3);
  EXPECT_FALSE(FindFirstTab("", before));
  EXPECT_EQ(before, 0);
}

// In "\tab" at width 4 the tab covers columns 1 to 4, so character 3 is at column 6. Past the end
// each position adds one column: position 4 is at 7 and position 10 at 13. Positions below 1 give
// column 1.
TEST(TabExpansion, CharIndexToColumnTable) {
  struct Case {
    int index, tabWidth;
    const char* line;
    int column;
  } cases[] = {
      {3, 4, "\tab", 6},   {10, 4, "\tab", 13}, {1, 4, "\tab", 1},  {2, 4, "\tab", 5},
      {0, 4, "\tab", 1},   {-3, 4, "x", 1},     {7, 4, "abc", 7},   {7, 1, "\t\t", 7},
      {3, 4, "ab\tc", 3},  {4, 4, "ab\tc", 5},  {5, 4, "ab\tc", 6}, {4, 6, "a\t\tb", 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " width " << c.tabWidth);
    EXPECT_EQ(CharIndexToColumn(c.index, c.tabWidth, c.line), c.column);
  }
}

// The column of every character agrees with the expanded text: the column of
// the character after position i is the expanded length of the first i chars.
TEST(TabExpansion, ColumnsAgreeWithExpansion) {
  const AnsiString line = "\tif (a)\t{ x\t= 1;\t\t}";
  for (int width : {2, 3, 4, 5, 8}) {
    // Runs one past the last character, to cover the caret position at the line's end.
    for (int i = 1; i <= static_cast<int>(line.size()) + 1; ++i) {
      SCOPED_TRACE(testing::Message() << "width " << width << " index " << i);
      EXPECT_EQ(CharIndexToColumn(i, width, line),
                GetExpandedLength(line.substr(0, static_cast<std::size_t>(i - 1)), width) + 1);
    }
  }
}

// The editor's columns read in place agree with a walk over every
// character, on lines with tabs here and there and positions past the end.
TEST(TabExpansion, DisplayColumnsInPlaceAgreeWithACharacterWalk) {
  const char* lines[] = {"", "abc", "\t", "\tab", "ab\tc\t\td", "x\t\t\t", "\t\txyz"};
  for (const char* text : lines) {
    const std::string_view line(text);
    for (int width : {1, 2, 3, 4, 8}) {
      // Cells taken by character i when w cells precede it. A tab reaches the next multiple of the
      // width, so with width 4 and w = 2 it takes 2; other characters and positions past the end
      // take 1.
      const auto span = [&](std::size_t i, int w) {
        return i < line.size() && line[i] == '\t' ? width - w % width : 1;
      };
      for (int index = -1; index <= static_cast<int>(line.size()) + 3; ++index) {
        int w = 0;
        for (int i = 0; i < index - 1; ++i) w += span(static_cast<std::size_t>(i), w);
        EXPECT_EQ(DisplayColumnOf(line, width, index), w + 1) << text << " w" << width << " i" << index;
      }
      for (int column = -1; column <= 30; ++column) {
        // Counts the characters needed to cover the column, so every column inside a tab answers
        // that tab, and columns below 1 answer 0.
        int i = 0, w = 0;
        while (w < column) w += span(static_cast<std::size_t>(i++), w);
        EXPECT_EQ(CharAtDisplayColumn(line, width, column), i) << text << " w" << width << " c" << column;
      }
    }
  }
}

// Both ends resolve to the first character starting at or after the given column, and the end is
// exclusive. With "\t\txyz" at width 8 the tabs start at columns 1 and 9, so 3..12 gives 2..3,
// just the second tab, and 3..6 gives the empty range 2..2.
TEST(TabExpansion, AColumnBlockHoldsTheCharactersStartingInIt) {
  struct {
    const char* line;
    int width, from, to, first, last;
  } cases[] = {
      {"abcdef", 4, 2, 5, 2, 5},    // plain characters
      {"\t\txyz", 8, 1, 4, 1, 2},  // a tab begun inside reaches past the block
      {"\t\txyz", 8, 3, 12, 2, 3}, // one begun before it stays out
      {"\t\txyz", 8, 3, 6, 2, 2},  // a tab over the whole block: nothing
      {"ab\tc", 4, 4, 9, 4, 8},    // past the end: blanks
      {"", 4, 3, 5, 3, 5},
  };
  for (const auto& c : cases) {
    int first = 0, last = 0;
    ColumnBlockChars(c.line, c.width, c.from, c.to, first, last);
    EXPECT_EQ(first, c.first) << c.line << " " << c.from << ".." << c.to;
    EXPECT_EQ(last, c.last) << c.line << " " << c.from << ".." << c.to;
  }
}

TEST(TextRoutines, GetEndOfLine) {
  // A null pointer comes back as null; otherwise the result points at the first CR, LF or
  // terminating zero.
  EXPECT_EQ(GetEndOfLine(nullptr), nullptr);
  const char text[] = "ab\r\ncd";
  EXPECT_EQ(GetEndOfLine(text), text + 2);
  const char text2[] = "abc";
  EXPECT_EQ(GetEndOfLine(text2), text2 + 3);
  const char text3[] = "\nx";
  EXPECT_EQ(GetEndOfLine(text3), text3);
}

TEST(TextRoutines, ScanForCharInSet) {
  // Results are positions from 1, so 0 can mean both "nothing found" and a start outside the line,
  // such as 0 or 9 for these eight characters.
  const TCodeCharSet delims(" .,");
  const AnsiString line = "ab cd.ef";
  EXPECT_EQ(ScanForCharInSet(line, 1, delims), 3);
  EXPECT_EQ(ScanForCharInSet(line, 4, delims), 6);
  EXPECT_EQ(ScanForCharInSet(line, 7, delims), 0);
  EXPECT_EQ(ScanForCharInSet(line, 0, delims), 0);
  EXPECT_EQ(ScanForCharInSet(line, 9, delims), 0);
  EXPECT_EQ(ReverseScanForCharInSet(line, 8, delims), 6);
  EXPECT_EQ(ReverseScanForCharInSet(line, 5, delims), 3);
  EXPECT_EQ(ReverseScanForCharInSet(line, 2, delims), 0);
  EXPECT_EQ(ReverseScanForCharInSet(line, 9, delims), 0);
  // 1251 has no double-byte characters.
  EXPECT_EQ(ScanForMultiByteChar("\xC0\xE1", 1), 0);
  EXPECT_EQ(ReverseScanForMultiByteChar("\xC0\xE1", 2), 0);
}

// The flags are judged in combination, not bit by bit: 0x40 gives 1 and 0x8 gives 9, but 0x48
// gives 2. Adding 0x8000 to 0x40, 0x50 or 0x80 changes nothing, while 0x8140 gives 0.
TEST(TextRoutines, DoubleByteCharClassTable) {
  struct Case {
    Word flags;
    int cls;
  } cases[] = {
      {0x8, 9},    {0x40, 1},   {0x8040, 1}, {0x48, 2},   {0x440, 2},  {0x50, 3},
      {0x8050, 3}, {0x8140, 0}, {0x80, 4},   {0x8080, 4}, {0x88, 5},   {0x400, 5},
      {0x10, 6},   {0x20, 7},   {0x100, 8},  {0x8000, 0}, {0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << c.flags);
    EXPECT_EQ(DoubleByteCharClass(c.flags), c.cls);
  }
}

}  // namespace
