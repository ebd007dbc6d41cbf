/*
 * Checks how the word-wrap plug-in splits lines into rows, converts between buffer and display
 * positions, and updates its rows after edits. The plug-in reads text, window width and tab width
 * from a fake editor through the owner interface, and changing the fake's fields tells it nothing.
 * A test therefore fills the fields before it builds the plug-in, and after a later change calls
 * DisplayChanged or the Lines method that matches the edit. Fixed examples pin down the rules; two
 * random tests with constant seeds check properties over many other texts.
 */
#include "editor/CodeEditWordWrap.h"

#include <gtest/gtest.h>

#include <random>

#include "editor/CodeEditTextUtils.h"
#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"

namespace {

// An editor reduced to what the plug-in asks of it.
class FakeEditor : public ICodeWordWrapOwner {
public:
  int CharsInWindow() const override { return width; }
  int LinesCount() const override { return static_cast<int>(lines.size()); }
  // Wrapping works on cells, not characters, so tabs are widened here first. The expander demands
  // the hasTabs flag, which has no use in these tests. at() throws on a bad index instead of
  // reading outside the vector.
  AnsiString ExpandedLine(int Index) const override {
    bool hasTabs = false;
    return GetBestTabExpander(tabWidth)(lines.at(static_cast<size_t>(Index)), tabWidth, hasTabs);
  }
  TCodeCharSet IdentChars() const override {
    TCodeCharSet s("_0123456789");
    // The counter is an int because a char could never reach 256 and the loop would not end.
    for (int c = 0; c < 256; ++c)
      if (cp1251::IsAlpha(static_cast<char>(c))) s.Include(static_cast<char>(c));
    return s;
  }
  int TabWidth() const override { return tabWidth; }

  // Indexed from 0, as are the Lines notifications; buffer lines and display rows count from 1.
  std::vector<AnsiString> lines;
  int width = 40;
  int tabWidth = 4;
};

// Lists the length of each row in order. Rows are numbered from 1, and an inactive plug-in has
// none, which gives an empty vector.
std::vector<int> Rows(const TCodeWordWrapPlugin& p) {
  std::vector<int> out;
  for (int r = 1; r <= p.RowCount(); ++r) out.push_back(p.GetRowLength(r));
  return out;
}

std::vector<int> RowsOf(int width, const std::vector<AnsiString>& lines, int tabWidth = 4) {
  FakeEditor e;
  e.width = width;
  e.tabWidth = tabWidth;
  e.lines = lines;
  // The text and both widths must be in place by now, since no later change is reported here.
  TCodeWordWrapPlugin p(&e);
  return Rows(p);
}

AnsiString Repeat(const AnsiString& s, int n) {
  AnsiString out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(CodeWordWrap, NeedsAnOwner) {
  try {
    TCodeWordWrapPlugin p(nullptr);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "TCodeWordWrapPlugin must be owned by TCustomCodeEdit");
  }
}

// At width 40 a break character counts only from column 27 on. A comma at column 31 ends its row
// there, but a full stop at column 21 is passed over: the row is cut at 40 and 21 cells remain. In
// the tab case the first tab fills only columns 251 and 252, the other four take 16 cells, and the
// line has 278 cells: 252 and 26.
TEST(CodeWordWrap, BreakingRules) {
  struct {
    const char* what;
    int width;
    std::vector<AnsiString> lines;
    std::vector<int> rows;
    // Used by the cases that end with their rows; only the last case sets its own.
    int tabWidth = 4;
  } cases[] = {
      {"no break characters: hard cuts", 40, {AnsiString(100, 'a')}, {40, 40, 20}},
      {"words end rows after a blank past the minimum", 40, {Repeat("abcdef ", 15)}, {35, 35, 35}},
      {"a blank run at the cut stays on its row", 40,
       {AnsiString(40, 'a') + "   " + AnsiString(10, 'b')}, {43, 10}},
      {"a break character before the minimum is not used", 40,
       {AnsiString(20, 'a') + "." + AnsiString(40, 'b')}, {40, 21}},
      {"punctuation ends a row", 40, {AnsiString(30, 'a') + "," + AnsiString(30, 'b')}, {31, 30}},
      {"Cyrillic letters are word characters", 10, {"жжжжжжжжжaa"_a}, {10, 1}},
      {"a line ending at the cut has no empty row", 40, {AnsiString(80, 'a')}, {40, 40}},
      {"empty lines have one empty row", 40, {"", "", ""}, {0, 0, 0}},
      {"short line", 40, {"abc"}, {3}},
      {"width 256 wraps at 255", 256, {AnsiString(600, 'a')}, {255, 255, 90}},
      {"width 300 wraps at 255", 300, {AnsiString(600, 'a')}, {255, 255, 90}},
      // 250 letters, then tabs from column 250: the blank run passes 255 and
      // the cut steps back out of the tab run that starts at 252.
      {"rows of 255 keep out of a tab's run", 255,
       {AnsiString(250, 'a') + "\t\t\t\t\t" + AnsiString(10, 'b')}, {252, 26}},
      {"a tab wider than a row", 255, {"\t\tx"}, {255, 255, 3}, 256},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RowsOf(c.width, c.lines, c.tabWidth), c.rows) << c.what;
}

TEST(CodeWordWrap, RowWidths) {
  // The expected minimum is the maximum less a third of it, rounded down, and at least 1: 40 - 13
  // = 27 and 255 - 85 = 170. Widths above 255 count as 255.
  struct {
    int width, max, min;
  } cases[] = {{40, 40, 27}, {1, 1, 1}, {2, 2, 2}, {255, 255, 170}, {256, 255, 170}, {300, 255, 170}, {0, 0, 1}};
  for (const auto& c : cases) {
    FakeEditor e;
    e.width = c.width;
    TCodeWordWrapPlugin p(&e);
    EXPECT_EQ(p.MaxRowWidth(), c.max) << c.width;
    EXPECT_EQ(p.MinRowWidth(), c.min) << c.width;
  }
}

TEST(CodeWordWrap, Conversions) {
  FakeEditor e;
  e.lines = {AnsiString(50, 'a'), AnsiString(10, 'b')};
  TCodeWordWrapPlugin p(&e);
  ASSERT_EQ(Rows(p), (std::vector<int>{40, 10, 10}));
  struct {
    TBufferCoord buffer;
    TDisplayCoord display;
  } toDisplay[] = {
      {{45, 1}, {5, 2}}, {{60, 1}, {20, 2}}, {{1, 2}, {1, 3}}, {{40, 1}, {40, 1}},
      {{41, 1}, {1, 2}}, {{1, 1}, {1, 1}},   {{12, 2}, {12, 3}},
      {{7, 5}, {7, 6}},  // past the covered lines: one row per line
  };
  for (const auto& c : toDisplay)
    EXPECT_EQ(p.BufferToDisplayPos(c.buffer), c.display) << c.buffer.Char << "," << c.buffer.Line;
  // Columns are limited to one past the maximum row width, here 41, even on a short last row.
  // Column 35 of row 2 gives 40 + 35 = 75, while column 60 gives 40 + 41 = 81.
  struct {
    TDisplayCoord display;
    TBufferCoord buffer;
  } toBuffer[] = {
      {{5, 2}, {45, 1}}, {{45, 1}, {41, 1}}, {{35, 2}, {75, 1}}, {{60, 2}, {81, 1}},
      {{3, 3}, {3, 2}},  {{99, 3}, {41, 2}}, {{4, 9}, {4, 8}},
  };
  for (const auto& c : toBuffer)
    EXPECT_EQ(p.DisplayToBufferPos(c.display), c.buffer) << c.display.Column << "," << c.display.Row;
  // Positions count from 1, so a zero character or row breaks the precondition and must raise.
  EXPECT_THROW(p.BufferToDisplayPos({0, 1}), EAssertionFailed);
  EXPECT_THROW(p.DisplayToBufferPos({1, 0}), EAssertionFailed);
}

TEST(CodeWordWrap, RowLengthOutsideRaises) {
  FakeEditor e;
  e.lines = {"abc"};
  TCodeWordWrapPlugin p(&e);
  EXPECT_EQ(p.GetRowLength(1), 3);
  // The message must carry the row number as the caller passed it, not an index counted from 0.
  for (int row : {0, 2, -1}) {
    try {
      p.GetRowLength(row);
      FAIL() << row;
    } catch (const EListError& ex) {
      EXPECT_EQ(ex.Message(), Format("List index out of bounds (%d)", {row}));
    }
  }
}

TEST(CodeWordWrap, InactiveWhenTooNarrow) {
  FakeEditor e;
  e.width = 0;
  e.lines = {"abc", "def"};
  TCodeWordWrapPlugin p(&e);
  // With no width there are no rows: edits report no change and positions pass through
  // unconverted.
  EXPECT_EQ(p.RowCount(), 0);
  EXPECT_EQ(p.LinesInserted(0, 1), 0);
  EXPECT_EQ(p.LinesPutted(0, 1), 0);
  EXPECT_EQ(p.LinesDeleted(0, 1), 0);
  EXPECT_EQ(p.BufferToDisplayPos({5, 2}), DisplayCoord(5, 2));
  EXPECT_EQ(p.DisplayToBufferPos({5, 2}), BufferCoord(5, 2));
  // Widening the window switches wrapping on.
  e.width = 2;
  p.DisplayChanged();
  EXPECT_EQ(Rows(p), (std::vector<int>{2, 1, 2, 1}));
}

TEST(CodeWordWrap, DisplayChangedResetsOnlyForANewWidth) {
  FakeEditor e;
  e.width = 300;
  e.lines = {AnsiString(300, 'a')};
  TCodeWordWrapPlugin p(&e);
  EXPECT_EQ(Rows(p), (std::vector<int>{255, 45}));
  // Lines changed behind the plug-in's back show whether it rebuilt.
  e.lines = {"a"};
  e.width = 301;  // still 255 cells
  p.DisplayChanged();
  // Still the two rows of the old text, so the unchanged maximum of 255 caused no rebuild.
  EXPECT_EQ(p.RowCount(), 2);
  e.width = 20;
  p.DisplayChanged();
  EXPECT_EQ(Rows(p), std::vector<int>{1});
}

TEST(CodeWordWrap, IncrementalReturnsRowChanges) {
  FakeEditor e;
  e.lines = {"short", AnsiString(90, 'x')};
  TCodeWordWrapPlugin p(&e);
  ASSERT_EQ(p.RowCount(), 4);
  // The text changes first and is reported afterwards, because the plug-in reads the new lines
  // from the editor. The 45 letters need two rows and the empty line one, hence 3.
  e.lines.insert(e.lines.begin() + 1, {AnsiString(45, 'y'), ""});
  EXPECT_EQ(p.LinesInserted(1, 2), 3);
  EXPECT_EQ(Rows(p), (std::vector<int>{5, 40, 5, 0, 40, 40, 10}));
  e.lines[0] = AnsiString(81, 'z');
  // The result is the difference in rows: 81 cells take three rows where "short" took one.
  EXPECT_EQ(p.LinesPutted(0, 1), 2);
  e.lines[0] = "z";
  EXPECT_EQ(p.LinesPutted(0, 1), -2);
  e.lines.erase(e.lines.begin() + 1, e.lines.begin() + 3);
  // Deletion returns the number of rows removed as a positive value, unlike LinesPutted, which
  // returns a signed change.
  EXPECT_EQ(p.LinesDeleted(1, 2), 3);
  EXPECT_EQ(Rows(p), (std::vector<int>{1, 40, 40, 10}));
  EXPECT_EQ(p.LineCount(), 2);
}

// Property: after any series of edits reported line by line, the rows equal
// those of a plug-in built from scratch over the same text.
TEST(CodeWordWrap, IncrementalEqualsRebuild) {
  std::mt19937 rng(1212);
  const AnsiString alphabet = "aaaaabbbcd  \t.,(_1" + "жЯ"_a;
  auto randomLine = [&] {
    AnsiString s;
    // About a quarter of the lines may run to 399 characters, long enough to wrap even at 255.
    const int n = static_cast<int>(rng() % 4 == 0 ? rng() % 400 : rng() % 90);
    for (int i = 0; i < n; ++i) s += alphabet[rng() % alphabet.size()];
    return s;
  };
  for (int round = 0; round < 60; ++round) {
    FakeEditor e;
    const int widths[] = {1, 2, 7, 40, 80, 255, 300};
    e.width = widths[rng() % std::size(widths)];
    e.tabWidth = 1 + static_cast<int>(rng() % 9);
    for (int i = static_cast<int>(rng() % 5); i > 0; --i) e.lines.push_back(randomLine());
    TCodeWordWrapPlugin p(&e);
    for (int step = 0; step < 60; ++step) {
      const int n = static_cast<int>(e.lines.size());
      const int before = p.RowCount();
      int delta = 0;
      switch (rng() % 3) {
        case 0: {
          const int at = static_cast<int>(rng() % (n + 1));
          const int count = 1 + static_cast<int>(rng() % 3);
          // Inserting each line at the same index pushes the earlier ones down, so the new block
          // still fills at to at + count - 1.
          for (int k = 0; k < count; ++k) e.lines.insert(e.lines.begin() + at, randomLine());
          delta = p.LinesInserted(at, count);
          break;
        }
        case 1: {
          // An empty text has nothing to delete, and n is the divisor below. The continue goes on
          // to the next step and skips the checks too.
          if (n == 0) continue;
          const int at = static_cast<int>(rng() % n);
          // Keeps the range inside the text: with n = 5 and at = 3, count is 1 or 2.
          const int count = 1 + static_cast<int>(rng() % std::min(3, n - at));
          e.lines.erase(e.lines.begin() + at, e.lines.begin() + at + count);
          // Negated so that delta is a signed change in all three branches.
          delta = -p.LinesDeleted(at, count);
          break;
        }
        default: {
          if (n == 0) continue;
          const int at = static_cast<int>(rng() % n);
          const int count = 1 + static_cast<int>(rng() % std::min(3, n - at));
          for (int k = 0; k < count; ++k) e.lines[static_cast<size_t>(at + k)] = randomLine();
          delta = p.LinesPutted(at, count);
          break;
        }
      }
      TCodeWordWrapPlugin fresh(&e);
      ASSERT_EQ(Rows(p), Rows(fresh)) << "round " << round << " step " << step;
      ASSERT_EQ(p.RowCount() - before, delta) << "round " << round << " step " << step;
      // Runs one line past the text, to compare the rule for uncovered lines as well.
      for (int line = 1; line <= static_cast<int>(e.lines.size()) + 1; ++line) {
        const TBufferCoord b{1 + static_cast<int>(rng() % 500), line};
        ASSERT_EQ(p.BufferToDisplayPos(b), fresh.BufferToDisplayPos(b));
      }
      for (int row = 1; row <= p.RowCount() + 1; ++row) {
        const TDisplayCoord d{1 + static_cast<int>(rng() % 300), row};
        ASSERT_EQ(p.DisplayToBufferPos(d), fresh.DisplayToBufferPos(d));
      }
    }
  }
}

// Every line's rows add up to its expanded length, and no row is empty
// (except the one row of an empty line) or longer than 255 cells.
TEST(CodeWordWrap, RowsCoverEachLine) {
  std::mt19937 rng(77);
  const AnsiString alphabet = "ab \t.;" + "ё"_a;
  for (int round = 0; round < 200; ++round) {
    FakeEditor e;
    e.width = 1 + static_cast<int>(rng() % 300);
    // Tabs may be wider than a whole row, so some rows must be cut inside a tab's blanks.
    e.tabWidth = 1 + static_cast<int>(rng() % 300);
    AnsiString s;
    for (int i = static_cast<int>(rng() % 700); i > 0; --i) s += alphabet[rng() % alphabet.size()];
    e.lines = {s};
    TCodeWordWrapPlugin p(&e);
    const auto rows = Rows(p);
    int sum = 0;
    for (int r : rows) {
      sum += r;
      // The bound is 255 and not the window width, because a run of blanks at the cut may carry a
      // row past that width.
      EXPECT_LE(r, 255);
      if (rows.size() > 1) {
        EXPECT_GT(r, 0);
      }
    }
    // Compared with the expanded text, since a tab counts as several cells. A lost or repeated
    // cell at a cut would change the sum.
    EXPECT_EQ(sum, static_cast<int>(e.ExpandedLine(0).size())) << round;
  }
}

}  // namespace
