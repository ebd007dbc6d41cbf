/*
 * Works out the geometry of the tab bar from plain numbers and keeps no state between calls.
 * WholeSlots lays tabs end to end using a measuring callback, and both FitSlots and CountFitting
 * build on it, so their idea of a fitting tab agrees. The resulting slots feed hit testing, tab
 * rectangles and drop positions, which rely on the same step of length + 9; the close box
 * functions start from a tab's rectangle.
 */
#include "tabs/DocTabLayout.h"

#include <algorithm>

namespace doctabs {

namespace {

std::vector<Slot> WholeSlots(int first, int count, int spanStart, int spanEnd,
                             const TabLength& length) {
  std::vector<Slot> slots;
  int position = spanStart;
  // With a span of 0 to 100 and lengths of 40, tabs start at 0 and 49; the third would end at 147,
  // so it is dropped and the walk ends.
  for (int p = std::max(first, 0); position < spanEnd && p < count; ++p) {
    int start = position;
    int len = length(p);
    position += len + 9;
    if (position > spanEnd) break;
    slots.push_back({start, len, false});
  }
  return slots;
}

}  // namespace

std::vector<Slot> FitSlots(int first, int count, int spanStart, int spanEnd,
                           const TabLength& length) {
  std::vector<Slot> slots = WholeSlots(first, count, spanStart, spanEnd, length);
  // An empty list can also mean an empty span or no such tab, so both are ruled out before the
  // length is asked for.
  if (slots.empty() && first >= 0 && first < count && spanStart < spanEnd)
    slots.push_back({spanStart, length(first), true});
  return slots;
}

int CountFitting(int count, int spanStart, int spanEnd, const TabLength& length) {
  return static_cast<int>(WholeSlots(0, count, spanStart, spanEnd, length).size());
}

int ScrollIntoView(int selected, int first, int visible, int spanStart, int room,
                   const TabLength& length) {
  // A selection before the first drawn tab becomes the first itself; -1 leaves the view alone.
  if (selected <= first + visible - 1) return (selected >= 0 && selected < first) ? selected : first;
  int i = selected;
  // Walks back from the selected tab, using up room. With selected 5, lengths of 40 and room from
  // 0 to 100, tabs 5 and 4 leave 51 and 2, tab 3 overdraws, and 4 is returned.
  while (room >= spanStart && i >= 0) {
    room -= length(i) + 9;
    if (room >= spanStart) --i;
  }
  // When the selected tab alone is longer than the room, it still comes
  // first (it is drawn clipped) rather than scrolling out of view.
  return std::min(i + 1, selected);
}

int SlotAt(const std::vector<Slot>& slots, int along, int before, int after) {
  for (size_t i = 0; i < slots.size(); ++i) {
    const Slot& s = slots[i];
    if (s.start - before <= along && along <= s.start + s.length + after) return static_cast<int>(i);
  }
  return -1;
}

TRect TabRect(TDocTabPosition pos, const Slot& slot, int extent) {
  if (IsSide(pos)) return Rect(0, slot.start, extent, slot.start + slot.length + 10);
  return Rect(slot.start, 0, slot.start + slot.length + 10, extent);
}

TPoint CloseBoxOrigin(TDocTabPosition pos, const TRect& tab, int leftMargin, int topMargin,
                      int lower, int leftExtra) {
  switch (pos) {
    case pRight: return {tab.Left + leftMargin + 2 - lower, tab.Top + topMargin};
    case pLeft: return {tab.Left + leftMargin + lower, tab.Bottom - topMargin + leftExtra};
    default: return {tab.Left + leftMargin, tab.Top + topMargin + lower};
  }
}

TRect CloseBoxFrame(TDocTabPosition pos, TPoint o) {
  // On the left side the box extends upwards from its origin, which CloseBoxOrigin measures from
  // the tab's bottom.
  if (pos == pLeft) return Rect(o.X + 2, o.Y - 13, o.X + 14, o.Y - 2);
  return Rect(o.X + 2, o.Y + 2, o.X + 14, o.Y + 13);
}

TRect CloseBoxHitRect(TDocTabPosition pos, const TRect& tab, int leftMargin, int topMargin) {
  int x = tab.Left + leftMargin;
  switch (pos) {
    case pRight: return Rect(x + 2, tab.Top + topMargin, x + 14, tab.Top + topMargin + 13);
    case pLeft: return Rect(x + 2, tab.Bottom - topMargin - 13, x + 14, tab.Bottom - topMargin - 2);
    default: return Rect(x + 2, tab.Top + topMargin + 2, x + 14, tab.Top + topMargin + 13);
  }
}

TRect BarButtonHitRect(TDocTabPosition pos, int width, int height) {
  if (IsSide(pos)) return Rect(3, height - 13, 15, height - 1);
  return Rect(width - 15, 3, width - 3, 15);
}

// One pixel wider and taller than the hit rectangle.
TRect BarButtonFrameRect(TDocTabPosition pos, int width, int height) {
  if (IsSide(pos)) return Rect(3, height - 13, 16, height);
  return Rect(width - 15, 3, width - 2, 16);
}

TRect BarButtonCrossRect(TDocTabPosition pos, int width, int height) {
  if (IsSide(pos)) return Rect(4, height - 11, 15, height - 1);
  return Rect(width - 14, 1, width, 15);
}

// The result counts positions with the dragged tab taken out. Dragging 1 onto 3, whose slot starts
// at 100 with length 41, gives a middle of 125: a drop at 125 returns 3, one at 124 returns 2.
int DropPosition(int target, int from, int along, const Slot& targetSlot) {
  int mid = targetSlot.start + (targetSlot.length + 9) / 2;
  if (along >= mid) {
    if (target <= from) ++target;
  } else if (target > from) {
    --target;
  }
  return target;
}

}  // namespace doctabs
