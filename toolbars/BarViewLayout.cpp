// The layout of a view: which viewers show and where. Separators that
// would stand alone are hidden, the lowest-priority items go behind the
// chevron when a toolbar is too short, lines wrap, items are aligned in
// their lines, tall popups scroll, and the controls of control items move
// with their viewers.

#include <algorithm>
#include <climits>
#include <memory>

#include "platform/core/ScopeGuard.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

namespace {

// Works out a rectangle and visibility flags for each viewer of a view, stores them in the viewers
// and repaints the window when they changed. RunLayout gathers its results in one scratch record
// per viewer, in coordinates where items run left to right; a vertical view is transposed and
// mirrored only after lines and chevron are placed. DoUpdatePositions runs it with MoveControls
// set, then sizes the view and paints. With MoveControls false no viewer is recreated, no control
// moves and the chevron item's enabled state stays, but viewer bounds and flags, TotalSize,
// ScrollOffset and the scroll arrow flags are still written.
constexpr int kLineBreakBand = 6;
constexpr int kMinEmptyWidth = 23;
constexpr int kMinEmptyHeight = 22;

// For a vertical view w holds the item's height and h its width. A record with clipped set is not
// shown but keeps its rectangle, while one with offEdge set went behind the chevron and ends with
// empty bounds.
struct Record {
  TRect r;  // in flow coordinates until the end: Left/Right along the flow
  int w = 0, h = 0;  // size along and across the flow
  bool show = false;
  bool offEdge = false;
  bool lineSep = false;
  bool clipped = false;
  bool sameWidth = false;
};

bool IsSeparator(TBarItemViewer* v) { return v->Item()->ItemStyle().Contains(isSeparator); }

}  // namespace

// Returns whether some viewer's bounds, Show or LineSep changed; Size receives the outer size,
// margins included. Records and viewers are matched by index, so the viewer count must stay the
// same throughout. Steps 11 and 12 stand before 9 and 10 because they need flow coordinates, while
// scrolling and control placement need the final ones.
bool TBarView::RunLayout(bool MoveControls, TPoint& Size) {
  const int n = ViewerCount();
  const bool vertical = orientation_ == bvoVertical;
  TBarCustomItem* chevronItem = GetChevronItem();
  std::vector<Record> rec(static_cast<size_t>(n));
  auto at = [&](int i) -> Record& { return rec[static_cast<size_t>(i)]; };
  auto viewer = [&](int i) { return viewers_[static_cast<size_t>(i)]; };
  int chevronIndex = -1;

  // 1. Which viewers show; separators that would stand alone do not.
  auto hideLoneSeparators = [&](int& flowTotal, bool subtract) {
    // Starting with true makes a leading separator count as a repeated one. With the backward pass
    // below, "| A | | B |" becomes "A | B".
    bool prevSep = true;
    for (int i = 0; i < n; ++i) {
      Record& r = at(i);
      if (!r.show) continue;
      if (IsSeparator(viewer(i)) && prevSep) {
        r.show = false;
        if (subtract) flowTotal -= r.w;
        continue;
      }
      prevSep = IsSeparator(viewer(i));
    }
    for (int i = n - 1; i >= 0; --i) {
      Record& r = at(i);
      if (!r.show) continue;
      if (!IsSeparator(viewer(i))) break;
      r.show = false;
      if (subtract) flowTotal -= r.w;
    }
  };
  for (int i = 0; i < n; ++i) {
    TBarItemViewer* v = viewer(i);
    TBarCustomItem* item = v->Item();
    if (chevronItem && item == chevronItem) {
      // The chevron's record stays hidden until step 12, so its width never enters the flow total.
      chevronIndex = i;
      continue;
    }
    auto* controlItem = dynamic_cast<TBarControlItem*>(item);
    if (ChevronParentView) {
      if (controlItem) continue;
      // This view lists what the parent view pushed behind its chevron. Indexes differ by the
      // parent's leading viewers: with a LeadingCount of 1, item 2 here is viewer 3 there. OffEdge
      // is written by the parent's own layout, so that has to run first. Separators pass and are
      // thinned out afterwards.
      const int pi = i + ChevronParentView->LeadingCount();
      const bool hiddenThere = pi < ChevronParentView->ViewerCount() && ChevronParentView->Viewers(pi)->OffEdge;
      if (!hiddenThere && !IsSeparator(v)) continue;
    }
    bool show;
    if (controlItem) {
      TControl* c = controlItem->Control();
      show = c && window_ && c->Parent() == window_ &&
             (c->Visible() || c->ComponentState().Contains(TComponentStateE::csDesigning));
    } else if (item->ItemStyle().Contains(isEmbeddedGroup)) {
      show = customizing_;
    } else {
      show = item->Visible();
    }
    at(i).show = show;
  }
  int unused = 0;
  hideLoneSeparators(unused, false);

  // 2. Sizes.
  HDC screen = CreateCompatibleDC(nullptr);
  TCanvas canvas;
  canvas.SetHandle(screen);
  // Declared after the canvas, so it runs first on scope exit: the canvas lets go of the DC before
  // the DC is deleted, even if measuring throws.
  ScopeGuard freeDC([&] {
    canvas.SetHandle(nullptr);
    DeleteDC(screen);
  });
  if (TFont* f = GetFont()) canvas.SetFont(f);
  int sameWidth = 0;
  TPoint total{0, 0};
  for (int i = 0; i < n; ++i) {
    Record& r = at(i);
    if (!r.show && i != chevronIndex) continue;
    TBarItemViewer* v = viewer(i);
    TBarCustomItem* item = v->Item();
    std::unique_ptr<TBarItemViewer> temporary;
    if (item->NeedToRecreateViewer(v)) {
      // Only a run that moves controls may replace the viewer in the list, after which it must be
      // fetched again by index. Otherwise a temporary viewer does the measuring and dies at the
      // end of this pass.
      if (MoveControls) {
        RecreateItemViewers(item);
        v = viewer(i);
      } else {
        temporary.reset(item->GetViewerClass()->Create(this, item, v->GroupLevel()));
        v = temporary.get();
      }
    }
    int w = 0, h = 0;
    if (auto* ci = dynamic_cast<TBarControlItem*>(item); ci && ci->Control()) {
      w = ci->Control()->Width();
      h = ci->Control()->Height();
    } else {
      const TFontStyles style = canvas.Font()->Style();
      // Default items are measured in bold, since bold text is wider; the guard puts the style
      // back before the next item is measured.
      const bool bold = item->EffectiveOptions().Contains(boDefault);
      if (bold) canvas.Font()->SetStyle(style + fsBold);
      ScopeGuard restore([&] {
        if (bold) canvas.Font()->SetStyle(style);
      });
      v->CalcSize(&canvas, w, h);
    }
    if (v->UsesSameWidth()) {
      r.sameWidth = true;
      sameWidth = std::max(sameWidth, w);
    }
    r.w = vertical ? h : w;  // along the flow
    r.h = vertical ? w : h;  // across it
  }
  // Viewers of this kind all get the widest width among them: 40 and 55 both become 55. In a
  // vertical view the width lies across the flow, hence h.
  for (int i = 0; i < n; ++i)
    if (at(i).sameWidth) (vertical ? at(i).h : at(i).w) = sameWidth;
  auto flowTotal = [&] {
    int t = 0;
    for (int i = 0; i < n; ++i)
      if (at(i).show) t += at(i).w;
    return t;
  };
  int flow = flowTotal();
  for (int i = 0; i < n; ++i)
    if (at(i).show) {
      total.X += vertical ? at(i).h : at(i).w;
      total.Y += vertical ? at(i).w : at(i).h;
    }
  // Sums of widths and of heights over the shown items, in screen axes for either orientation,
  // without margins and before anything goes behind the chevron.
  TotalSize = total;

  // 3. The chevron: the lowest priorities go behind it.
  const bool chevronNeeded = chevronIndex >= 0 && ChevronOffset > 0 && flow > ChevronOffset;
  bool chevronEnabled = false;
  if (chevronNeeded) {
    // Once a chevron is needed, the items must also leave room for it. With an offset of 100, a
    // chevron of 12 and four items of 30, the flow of 120 must drop to 88: hiding one item leaves
    // 90, so a second one goes and 60 remain.
    const int limit = ChevronOffset - ChevronSize;
    auto shownNonSeparators = [&] {
      int c = 0;
      for (int i = 0; i < n; ++i)
        if (at(i).show && !IsSeparator(viewer(i))) ++c;
      return c;
    };
    // Where the chevron has room, it stands within the limit whatever it
    // takes: on a toolbar cut shorter than its one item left, that item
    // goes behind it too. Without room even for the chevron, one item stays.
    const int keep = ChevronOffset >= ChevronSize ? 0 : 1;
    while (flow > limit && shownNonSeparators() > keep) {
      int last = -1;
      for (int i = n - 1; i >= 0; --i)
        if (at(i).show) {
          last = i;
          break;
        }
      if (last >= 0 && IsSeparator(viewer(last))) {
        at(last).show = false;
        flow -= at(last).w;
        continue;
      }
      int victim = -1;
      if (usePriorityList_) {
        // The list is read from its back, so its last entry is hidden first. Entries without a
        // viewer here or already hidden are passed over.
        for (auto it = priority_.rbegin(); it != priority_.rend() && victim < 0; ++it) {
          const int i = IndexOf(*it);
          if (i >= 0 && at(i).show && !IsSeparator(*it)) victim = i;
        }
      }
      // Without a usable priority entry, the shown item nearest the end of the flow is taken.
      for (int i = n - 1; i >= 0 && victim < 0; --i)
        if (at(i).show && !IsSeparator(viewer(i))) victim = i;
      if (victim < 0) break;
      at(victim).show = false;
      at(victim).offEdge = true;
      flow -= at(victim).w;
      // A view opened for the chevron skips control items, so if only those were hidden it would
      // have nothing to list and the chevron stays disabled.
      if (!dynamic_cast<TBarControlItem*>(viewer(victim)->Item())) chevronEnabled = true;
      // Hiding an item can strand the separator beside it. Its width must leave the flow too, or
      // the loop would hide more items than needed.
      hideLoneSeparators(flow, true);
    }
  }

  // 4. The cross size of the view.
  hideLoneSeparators(flow, true);
  // This serves the chevron's rectangle only; the lines below track their own thickness in
  // lineCross.
  int cross = 0;
  for (int i = 0; i < n; ++i)
    if (at(i).show) cross = std::max(cross, at(i).h);
  // With every item behind the chevron, the view keeps their thickness.
  if (chevronNeeded && cross == 0)
    for (int i = 0; i < n; ++i)
      if (at(i).offEdge) cross = std::max(cross, at(i).h);

  // 5. Margins and the wrap length (in flow coordinates).
  TRect margins;
  GetMargins(orientation_, margins);
  const int marginStart = vertical ? margins.Top : margins.Left;
  const int marginCrossStart = vertical ? margins.Left : margins.Top;
  const int marginEnd = vertical ? margins.Bottom : margins.Right;
  const int marginCrossEnd = vertical ? margins.Right : margins.Bottom;
  // Zero means no wrapping, so a positive WrapOffset is kept at 1 or more even when the margin is
  // larger.
  const int wrapLength = WrapOffset > 0 ? std::max(1, WrapOffset - marginEnd) : 0;

  // 6 and 7. Lines.
  int x = marginStart, y = marginCrossStart;
  int lineCross = 0;
  int lineFirst = -1;  // first record of the current line
  int bottom = marginCrossStart;  // everything placed so far, across the flow
  bool wrapped = false;
  std::vector<int> lineMembers;
  // Settles the current line across the flow and applies right alignment. It reads y and
  // lineCross, so callers must run it before they advance or reset those.
  auto finishLine = [&] {
    if (lineMembers.empty()) return;
    for (int i : lineMembers) {
      Record& r = at(i);
      TBarItemViewer* v = viewer(i);
      const bool full = IsSeparator(v) || v->Item()->ItemStyle().Contains(isStretch);
      if (isToolbar_ && !r.lineSep) {
        if (full) {
          r.r.Top = y;
          r.r.Bottom = y + lineCross;
        } else {
          // Centred in the line: with y 3, a line of 22 and an item of 16, the item spans 6 to 22.
          r.r.Top = y + (lineCross - r.h) / 2;
          r.r.Bottom = r.r.Top + r.h;
        }
      }
    }
    // Right-aligned items and what follows them go to the end of the line.
    int lineRight = 0;
    for (int i : lineMembers) lineRight = std::max(lineRight, static_cast<int>(at(i).r.Right));
    // The line's end is the wrap length or the length of all items in one row, whichever is less.
    // With a wrap length of 200, a flow of 320 and a line ending at 150, the shift is 50. A
    // toolbar that fits in one line gets no shift.
    const int end = std::min(wrapLength > 0 ? wrapLength : INT_MAX, flow + marginStart);
    for (size_t k = 0; k < lineMembers.size(); ++k) {
      if (!viewer(lineMembers[k])->Item()->ItemStyle().Contains(isRightAlign)) continue;
      const int shift = end - lineRight;
      if (shift > 0)
        for (size_t j = k; j < lineMembers.size(); ++j) OffsetRect(at(lineMembers[j]).r, shift, 0);
      // The first right-aligned item has already taken everything after it along, so later ones
      // must not shift again.
      break;
    }
    bottom = std::max(bottom, y + lineCross);
    lineMembers.clear();
  };
  auto newLine = [&](int gap) {
    finishLine();
    y += lineCross + gap;
    x = marginStart;
    lineCross = 0;
    lineFirst = -1;
  };
  for (int i = 0; i < n; ++i) {
    Record& r = at(i);
    if (!r.show) continue;
    TBarItemViewer* v = viewer(i);
    const bool toolbarSize = v->IsToolbarSize();
    if (!isToolbar_ && !toolbarSize) {
      // A menu item: a line of its own below everything placed so far.
      finishLine();
      // Read after finishLine, which may just have raised bottom to the end of the line above.
      y = bottom;
      r.r = Rect(marginStart, y, marginStart + r.w, y + r.h);
      y += r.h;
      bottom = y;
      x = marginStart;
      lineCross = 0;
      lineFirst = -1;
      continue;
    }
    if (!isToolbar_ && lineFirst < 0) y = bottom;
    // The first item of a line never wraps, so one wider than the wrap length is still placed
    // instead of leaving an empty line.
    if (wrapLength > 0 && lineFirst >= 0) {
      if (IsSeparator(v)) {
        // After the first wrap, each separator met within a line starts a new one unless its style
        // forbids that. Otherwise the group behind it decides: at x 60, a separator of 6 and items
        // of 30 and 40 reach 136, so a wrap length of 120 breaks here and keeps the group
        // together.
        bool lineBreak = wrapped && !v->Item()->ItemStyle().Contains(isNoLineBreak);
        if (!lineBreak) {
          // Do the viewers up to the next separator fit after it?
          int run = x + r.w;
          for (int j = i + 1; j < n; ++j) {
            if (!at(j).show) continue;
            if (IsSeparator(viewer(j))) break;
            run += at(j).w;
          }
          lineBreak = run > wrapLength;
        }
        if (lineBreak) {
          finishLine();
          r.lineSep = true;
          // The separator becomes a band below the finished line. It is not added to lineMembers,
          // so the alignment in finishLine leaves it alone.
          r.r = Rect(marginStart, y + lineCross, marginStart + r.w, y + lineCross + kLineBreakBand);
          y += lineCross + kLineBreakBand;
          bottom = std::max(bottom, y);
          x = marginStart;
          lineCross = 0;
          lineFirst = -1;
          wrapped = true;
          continue;
        }
      } else if (x + r.w > wrapLength) {
        newLine(0);
        wrapped = true;
      }
    }
    // The top is provisional on a toolbar, as the line's thickness is known only when finishLine
    // runs.
    r.r = Rect(x, y, x + r.w, y + r.h);
    x += r.w;
    lineCross = std::max(lineCross, r.h);
    if (lineFirst < 0) lineFirst = i;
    lineMembers.push_back(i);
  }
  finishLine();

  // 8. The extent, menus' full-width items, vertical mirroring.
  int extentFlow = 0, extentCross = 0;
  for (int i = 0; i < n; ++i)
    if (at(i).show) {
      extentFlow = std::max(extentFlow, static_cast<int>(at(i).r.Right));
      extentCross = std::max(extentCross, static_cast<int>(at(i).r.Bottom));
    }
  if (!isToolbar_)
    for (int i = 0; i < n; ++i)
      if (at(i).show && !viewer(i)->IsToolbarSize()) at(i).r.Right = extentFlow;
  // 11. Line breaks of toolbars stretch across the view.
  if (isToolbar_)
    for (int i = 0; i < n; ++i)
      if (at(i).show && at(i).lineSep) {
        at(i).r.Left = 0;
        at(i).r.Right = extentFlow + marginEnd;
      }
  // 12. The chevron at the end of the flow, across the whole view.
  if (chevronIndex >= 0) {
    Record& c = at(chevronIndex);
    c.show = chevronNeeded;
    if (chevronNeeded) {
      // Normally the chevron ends at ChevronOffset, for example 88 to 100 with a size of 12. Items
      // that reach further push it along, so it never overlaps them.
      const int start = std::max(extentFlow, ChevronOffset - ChevronSize);
      c.r = Rect(start, marginCrossStart, std::max(start, ChevronOffset), std::max(extentCross, cross));
      extentFlow = std::max(extentFlow, static_cast<int>(c.r.Right));
      extentCross = std::max(extentCross, static_cast<int>(c.r.Bottom));
    }
    if (MoveControls && chevronNeeded) chevronItem->SetEnabled(chevronEnabled);
  }
  int width = extentFlow + marginEnd, height = extentCross + marginCrossEnd;
  if (vertical) {
    // The width must be the final one before mirroring, which puts the first line at the right
    // edge. At width 50, an item at 10 to 40 along and 3 to 25 across ends up with Left 25, Right
    // 47, Top 10 and Bottom 40.
    std::swap(width, height);
    for (Record& r : rec) {
      r.r = Rect(r.r.Top, r.r.Left, r.r.Bottom, r.r.Right);
      // Mirrored across the width.
      r.r = Rect(width - r.r.Right, r.r.Top, width - r.r.Left, r.r.Bottom);
    }
  }

  // 9. Popup scrolling.
  ShowUpArrow = ShowDownArrow = false;
  if (MaxHeight >= 1 && MaxHeight < height) {
    // With a height of 500 and a MaxHeight of 300, the offset stays within 0 to 200; at 0 there is
    // no up arrow, at 200 no down arrow.
    ScrollOffset = std::clamp(ScrollOffset, 0, height - MaxHeight);
    ShowUpArrow = ScrollOffset > 0;
    ShowDownArrow = ScrollOffset < height - MaxHeight;
    const int top = ShowUpArrow ? kPopupScrollArrowSize : 0;
    const int limit = ShowDownArrow ? MaxHeight - kPopupScrollArrowSize : MaxHeight;
    for (Record& r : rec) {
      OffsetRect(r.r, 0, -ScrollOffset);
      // An item that would be cut by an arrow or by the edge is hidden whole, not drawn in part.
      if (r.show && (r.r.Top < top || r.r.Bottom > limit)) {
        r.show = false;
        r.clipped = true;
      }
    }
    height = MaxHeight;
  } else {
    // Drops an old offset, so a popup that fits again does not start scrolled later.
    ScrollOffset = 0;
  }

  // 10. Controls of control items.
  if (MoveControls && window_)
    for (int i = 0; i < n; ++i) {
      auto* ci = dynamic_cast<TBarControlItem*>(viewer(i)->Item());
      if (!ci || !ci->Control() || ci->Control()->Parent() != window_) continue;
      TControl* c = ci->Control();
      if (!at(i).show) {
        // The control is parked just outside the client area instead of being made invisible,
        // because step 1 reads Visible and would then leave the item out of later layouts. Its
        // size is kept because step 2 measures it.
        c->SetBounds(window_->ClientWidth(), window_->ClientHeight(), c->Width(), c->Height());
      } else if (c->BoundsRect() != at(i).r) {
        c->SetBoundsRect(at(i).r);
      }
    }

  // 13. The records go to the viewers.
  bool changed = false;
  for (int i = 0; i < n; ++i) {
    TBarItemViewer* v = viewer(i);
    const Record& r = at(i);
    const TRect bounds = r.show || r.clipped ? r.r : TRect{};
    // Compared before the assignments below overwrite the previous layout.
    if (v->BoundsRect != bounds || v->Show != r.show || v->LineSep != r.lineSep) changed = true;
    v->BoundsRect = bounds;
    v->Show = r.show;
    v->OffEdge = r.offEdge;
    v->Clipped = r.clipped;
    v->LineSep = r.lineSep;
  }

  // 14. An empty view still has a size.
  if (width == 0 || height == 0) {
    // Both sides are raised when either is zero: 0 by 30 becomes 23 by 30.
    width = std::max(width, kMinEmptyWidth);
    height = std::max(height, kMinEmptyHeight);
  }
  Size = TPoint{width, height};
  return changed;
}

void TBarView::DoUpdatePositions(TPoint& Size) {
  const bool changed = RunLayout(true, Size);
  const bool designing = ComponentState().Contains(TComponentStateE::csDesigning);
  if (changed && designing) InvalidatePositions();
  validatedPositions_ = true;
  // Without a change, at design time or without a window handle, only the size is applied and
  // nothing is painted here.
  if (!changed || designing || !window_ || !window_->HandleAllocated()) {
    AutoSize(Size.X, Size.Y);
    return;
  }
  HWND wnd = window_->Handle();
  // The whole client is drawn directly below, so a pending paint would only repeat the work. The
  // second call at the end covers what was invalidated in between.
  ValidateRect(wnd, nullptr);
  AutoSize(Size.X, Size.Y);
  // Read after AutoSize, which may have resized the window; the bitmap has to match the new client
  // area.
  const int w = window_->ClientWidth(), h = window_->ClientHeight();
  if (!IsWindowVisible(wnd) || w < 1 || h < 1) return;
  // The whole client through one bitmap, so that nothing flickers.
  HDC windowDC = GetDC(wnd);
  HDC memDC = CreateCompatibleDC(windowDC);
  HBITMAP bitmap = CreateCompatibleBitmap(windowDC, w, h);
  HBITMAP old = SelectObject(memDC, bitmap);
  // The window gets the memory DC in wParam and must draw into it for both messages, as the copy
  // to the screen takes only what is in the bitmap.
  SendMessage(wnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(memDC), 0);
  SendMessage(wnd, WM_PAINT, reinterpret_cast<WPARAM>(memDC), 0);
  BitBlt(windowDC, 0, 0, w, h, memDC, 0, 0, SRCCOPY);
  // GDI cannot delete a bitmap still selected into a DC, so the old one goes back first.
  SelectObject(memDC, old);
  DeleteObject(bitmap);
  DeleteDC(memDC);
  ReleaseDC(wnd, windowDC);
  ValidateRect(wnd, nullptr);
}
