// Geometry of the tab bar: fitting, scrolling into view, hit slop and drops.

#include <gtest/gtest.h>

#include <vector>

#include "tabs/DocTabLayout.h"

using namespace doctabs;

namespace {

TabLength Lengths(std::vector<int> v) {
  return [v](int p) { return v.at(static_cast<size_t>(p)); };
}

TEST(DocTabLayout, FitsWholeTabsOnly) {
  // Span 14 .. 100: 14+30+9 = 53, 53+30+9 = 92, the third would end at 131.
  auto len = Lengths({30, 30, 30, 30});
  auto slots = FitSlots(0, 4, 14, 100, len);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0], (Slot{14, 30, false}));
  EXPECT_EQ(slots[1], (Slot{53, 30, false}));
  // Exactly filling the span still fits.
  EXPECT_EQ(FitSlots(0, 4, 14, 92, len).size(), 2u);
  EXPECT_EQ(FitSlots(0, 4, 14, 91, len).size(), 1u);
  // From a later first index.
  slots = FitSlots(2, 4, 14, 100, len);
  ASSERT_EQ(slots.size(), 2u);
  EXPECT_EQ(slots[0].start, 14);
  EXPECT_EQ(CountFitting(4, 14, 100, len), 2);
}

TEST(DocTabLayout, NegativeStartMarginStartsTheFirstTabAtOne) {
  // StartMargin -8 gives a span start of 1.
  auto slots = FitSlots(0, 1, -8 + 9, 200, Lengths({20}));
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0].start, 1);
}

TEST(DocTabLayout, ATabLongerThanTheSpanIsKeptClipped) {
  auto len = Lengths({20, 500, 20});
  auto slots = FitSlots(1, 3, 14, 150, len);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_EQ(slots[0], (Slot{14, 500, true}));
  // Only the first tab can be clipped; later ones that do not fit are left out.
  slots = FitSlots(0, 3, 14, 150, len);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_FALSE(slots[0].clipped);
  // No span at all: nothing.
  EXPECT_TRUE(FitSlots(0, 3, 150, 150, len).empty());
}

TEST(DocTabLayout, ScrollIntoView) {
  auto len = Lengths({30, 30, 30, 30, 30, 30});
  // Already in view: the first index stays.
  EXPECT_EQ(ScrollIntoView(2, 1, 3, 14, 200, len), 1);
  // Before the first drawn: it becomes first.
  EXPECT_EQ(ScrollIntoView(0, 3, 2, 14, 200, len), 0);
  // Beyond the last drawn: the smallest first index from which it fits.
  // room 100: tab 5 leaves 61, tab 4 leaves 22, tab 3 would leave -17.
  EXPECT_EQ(ScrollIntoView(5, 0, 2, 14, 100, len), 4);
}

TEST(DocTabLayout, ScrollingALongTabIntoViewKeepsItFirst) {
  auto len = Lengths({30, 30, 900});
  EXPECT_EQ(ScrollIntoView(2, 0, 2, 14, 200, len), 2);
}

TEST(DocTabLayout, SelectionSlopPrefersTheEarlierTab) {
  // Tabs at 14 (length 30, ends 44) and 53.
  std::vector<Slot> slots{{14, 30, false}, {53, 30, false}};
  struct Case {
    int x, before, after, want;
  } cases[] = {
      {10, 3, 3, -1}, {11, 3, 3, 0}, {10, 4, 4, 0}, {9, 4, 4, -1},  // before the first tab
      {47, 3, 3, 0},  {48, 3, 3, -1}, {48, 4, 4, 0}, {49, 4, 4, 1},  // past the end
      {50, 3, 3, 1},  {86, 3, 3, 1},  {87, 3, 3, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SlotAt(slots, c.x, c.before, c.after), c.want) << "x " << c.x << " slop " << c.before;
  // Hover and drop: start .. start + length + 9; the shared pixel goes to the
  // earlier tab.
  EXPECT_EQ(SlotAt(slots, 53, 0, 9), 0);
  EXPECT_EQ(SlotAt(slots, 54, 0, 9), 1);
  EXPECT_EQ(SlotAt(slots, 13, 0, 9), -1);
}

TEST(DocTabLayout, RectanglesPerPosition) {
  Slot s{14, 30, false};
  EXPECT_EQ(TabRect(pTop, s, 20), Rect(14, 0, 54, 20));
  EXPECT_EQ(TabRect(pLeft, s, 20), Rect(0, 14, 20, 54));
  TRect tab = Rect(14, 0, 54, 20);
  EXPECT_EQ(CloseBoxHitRect(pTop, tab, 2, 2), Rect(18, 4, 30, 15));
  EXPECT_EQ(CloseBoxOrigin(pTop, tab, 2, 2, 1, 0), (TPoint{16, 3}));
  EXPECT_EQ(CloseBoxFrame(pTop, TPoint{16, 3}), Rect(18, 5, 30, 16));
  TRect side = Rect(0, 14, 20, 54);
  EXPECT_EQ(CloseBoxHitRect(pLeft, side, 2, 2), Rect(4, 39, 16, 50));
  EXPECT_EQ(CloseBoxHitRect(pRight, side, 2, 2), Rect(4, 16, 16, 29));
  EXPECT_EQ(CloseBoxOrigin(pLeft, side, 2, 2, 1, 0), (TPoint{3, 52}));
  EXPECT_EQ(CloseBoxOrigin(pRight, side, 2, 2, 1, 0), (TPoint{3, 16}));
  EXPECT_EQ(BarButtonHitRect(pTop, 200, 21), Rect(185, 3, 197, 15));
  EXPECT_EQ(BarButtonHitRect(pLeft, 21, 200), Rect(3, 187, 15, 199));
}

TEST(DocTabLayout, DropBeforeOrAfterTheMiddleOfTheTarget) {
  // Target slot at 53, length 30: middle 53 + 19 = 72.
  Slot target{53, 30, false};
  struct Case {
    int target, from, x, want;
  } cases[] = {
      {2, 1, 72, 2},  // right half of the right neighbour: one place right
      {2, 1, 71, 1},  // left half of the right neighbour: stays
      {2, 3, 71, 2},  // left half of the left neighbour: one place left
      {2, 3, 72, 3},  // right half of the left neighbour: stays
      {2, 0, 60, 1},  // left half of a tab two places right: just before it
      {2, 5, 80, 3},  // right half of a tab far left: just after it
  };
  for (const Case& c : cases)
    EXPECT_EQ(DropPosition(c.target, c.from, c.x, target), c.want)
        << c.target << " from " << c.from << " at " << c.x;
}

}  // namespace
