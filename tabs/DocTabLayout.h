#pragma once
// Geometry of the document tab bar: which tabs fit, which tab comes first
// when the selected one must be in view, where the close boxes and the bar's
// close button lie, and what a point or a drop refers to. Pure arithmetic,
// so the bar and its tests share one definition of every rectangle.

#include <functional>
#include <vector>

#include "platform/core/Types.h"
#include "tabs/DocTabTypes.h"

namespace doctabs {

// A tab as drawn: its start along the bar and its measured length. The tab
// takes length + 9 along the bar; its rectangle is length + 10 long, so
// neighbours share one pixel. A clipped slot is a first tab longer than the
// whole span, drawn cut off at the span's end.
struct Slot {
  int start = 0;
  int length = 0;
  bool clipped = false;
  constexpr bool operator==(const Slot&) const = default;
};

// Length of the tab at a display position.
using TabLength = std::function<int(int position)>;

// Records the tabs from `first` on that fit whole between spanStart and
// spanEnd. When not even the first of them fits, it is recorded alone as a
// clipped slot, so that a tab longer than the span is still drawn.
std::vector<Slot> FitSlots(int first, int count, int spanStart, int spanEnd,
                           const TabLength& length);

// The number of tabs that fit whole from position 0 between spanStart and
// spanEnd.
int CountFitting(int count, int spanStart, int spanEnd, const TabLength& length);

// The first index that brings `selected` into view. `visible` is the number
// of tabs drawn from `first`; `room` is where the span ends. A selected tab
// beyond the last drawn one becomes the last that fits, and never falls
// outside the view even when it alone is longer than the span.
int ScrollIntoView(int selected, int first, int visible, int spanStart, int room,
                   const TabLength& length);

// The slot under a coordinate along the bar, with `before` pixels of slop
// in front of a tab and `after` pixels past its length; the earlier slot
// wins; -1 when none.
int SlotAt(const std::vector<Slot>& slots, int along, int before, int after);

// The rectangle of a slot: across the bar it spans the tab row (extent E).
TRect TabRect(TDocTabPosition pos, const Slot& slot, int extent);

// Origin of a tab's close box (the x, y of its drawing rules); `lower` is the
// offset of a lowered box, `leftExtra` what a left-side tab adds below.
TPoint CloseBoxOrigin(TDocTabPosition pos, const TRect& tab, int leftMargin, int topMargin,
                      int lower, int leftExtra);
// The box drawn from an origin.
TRect CloseBoxFrame(TDocTabPosition pos, TPoint origin);
// The rectangle that takes the mouse for a tab's close box (never lowered).
TRect CloseBoxHitRect(TDocTabPosition pos, const TRect& tab, int leftMargin, int topMargin);

// The bar's own close button, for a bar of the given client size.
TRect BarButtonHitRect(TDocTabPosition pos, int width, int height);
// The frame wiped around the button when it is drawn normal.
TRect BarButtonFrameRect(TDocTabPosition pos, int width, int height);
// The cell in which its cross is drawn.
TRect BarButtonCrossRect(TDocTabPosition pos, int width, int height);

// Where a tab dragged from display position `from` and dropped at `along`
// over the tab at `target` goes: past the middle of the target's slot means
// after it, before the middle means before it.
int DropPosition(int target, int from, int along, const Slot& targetSlot);

}  // namespace doctabs
