/*
 * Lays out dockable windows in rows on a dock, hosts them in floating frames when they are off it,
 * and runs the mouse loops that drag and resize them. A window changes place through SetParent,
 * which updates the docks' lists and then has the new dock or floating frame arranged. Stored rows
 * and positions are wishes; ArrangeToolbars turns them into effective places and writes them back
 * when a commit was requested. Nested changes are held back by lock counters with pending flags.
 * Free geometry functions describe the docked and floating frames, so that painting, hit testing
 * and client-area calculation share the same numbers.
 */
#include "toolbars/BarDock.h"

#include <algorithm>
#include <climits>

#include "platform/core/Cp1251.h"
#include "platform/core/Filer.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WindowPrint.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarHint.h"
#include "toolbars/BarHook.h"

namespace {

bool IsDestroying(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csDestroying); }
bool IsDesigning(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csDesigning); }
bool IsLoading(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csLoading); }

// Orders by DockRow, then DockPos; equal windows keep their list order.
void SortByRowAndPos(std::vector<TBarCustomDockableWindow*>& List) {
  // Compares the wished places, not the effective ones of the last arrangement. Windows at (row 1,
  // pos 0), (row 0, pos 50) and (row 0, pos 0) come out in the reverse order. Stability matters
  // because the list order is what separates two windows that wish for the same spot.
  std::stable_sort(List.begin(), List.end(), [](TBarCustomDockableWindow* a, TBarCustomDockableWindow* b) {
    if (a->DockRow() != b->DockRow()) return a->DockRow() < b->DockRow();
    return a->DockPos() < b->DockPos();
  });
}

// Paints the non-client area of a WM_NCPAINT (limited to its region).
template <class F>
void PaintNonClient(HWND Wnd, WPARAM Region, F Paint) {
  // GetWindowDC covers the frame as well as the client area, with its origin at the window's
  // corner, so Paint works in window coordinates. Region is the wParam of WM_NCPAINT.
  HDC dc = GetWindowDC(Wnd);
  SelectNCUpdateRgn(Wnd, dc, reinterpret_cast<HRGN>(Region));
  Paint(dc);
  ReleaseDC(Wnd, dc);
}

// One window's place while the dock arranges.
struct WorkPos {
  // Filled from the window's wishes in step 6 of ArrangeToolbars, altered row by row in step 8 and
  // read back in steps 9 and 10. Lengths and positions run along the dock: horizontally on a top
  // or bottom dock, vertically on a side dock.
  TBarCustomDockableWindow* Bar = nullptr;
  int Row = 0;
  int VisRow = -1;  // -1: not shown on this dock
  // Starts as the wished position and ends as the final one, once step 8h has added up gaps and
  // lengths.
  int Pos = 0;
  // Free pixels directly before the window. Gaps are the first thing a row gives up when it is too
  // long.
  int Gap = 0;
  int FullLen = 0;
  // Capped at FullLen, so that CurLen - MinLen, the amount a window can still give up, does not
  // start out negative.
  int MinLen = 0;
  // Starts at FullLen, falls towards MinLen when the row is too long, and may exceed FullLen when
  // a FullSize or Stretch window takes up free space.
  int CurLen = 0;
  // How far the wished start lies inside the windows already laid before this one. It tells steps
  // 8d and 8f how much room those windows should yield.
  int Overlap = 0;
  TBarShrinkMode Mode = bsmNone;
  // Set when step 10 has run ArrangeControls with a new length, so that the window's own Arrange
  // follows once its bounds are set.
  bool Rearranged = false;
  TPoint Base;  // the contents' size
};

}  // namespace

// ---------------------------------------------------------------------------
// TBarDock

TBarDock::TBarDock(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle() += TControlStyle{csAcceptsControls, csMenuEvents};
  ControlStyle() -= TControlStyle{csCaptureMouse, csClickEvents, csOpaque};
  SetColor(clBtnFace);
  SetAlign(alTop);
}

TBarDock::~TBarDock() {
  // The background holds a callback that captures this dock, so the registration has to end before
  // the dock does.
  if (background_) background_->UnregisterChanges(this);
  // The windows forget this dock before the control below takes them out.
  for (TBarCustomDockableWindow* bar : std::vector(dockList_)) bar->DockGone(this);
  // DockGone clears the windows' pointers to the dock without calling back into it. A window
  // destroyed later therefore does not try to leave the lists of a dock that no longer exists.
  for (TBarCustomDockableWindow* bar : std::vector(visibleList_)) bar->DockGone(this);
  // And so do the windows it holds, listed or not.
  for (int i = 0; i < ControlCount(); ++i)
    if (auto* bar = dynamic_cast<TBarCustomDockableWindow*>(Controls(i))) bar->DockGone(this);
  dockList_.clear();
  visibleList_.clear();
}

TBarDockType TBarDock::DockType() const { return Vertical() ? dtLeftRight : dtTopBottom; }

// The orientation decides how each docked window measures its frame and lays out its contents,
// hence the refusal once the dock holds a control. The new alignment is looked up by the numeric
// value of the position, so the table must keep the order of the TBarDockPosition enumeration.
void TBarDock::SetPosition(TBarDockPosition Value) {
  if (Value == position_) return;
  if (ControlCount() > 0)
    throw EInvalidOperation("Cannot change Position of a TBarDock if it already contains controls");
  position_ = Value;
  static constexpr TAlign kAligns[] = {alTop, alBottom, alLeft, alRight};
  SetAlign(kAligns[static_cast<int>(Value)]);
  ArrangeToolbars();
}

// A null parent passes, because dynamic_cast of null yields null. The refusal keeps docks from
// being nested, which CollectDocks relies on when it does not search inside a dock.
void TBarDock::SetParent(TWinControl* AParent) {
  if (dynamic_cast<TBarDock*>(AParent) || dynamic_cast<TBarCustomDockableWindow*>(AParent) ||
      dynamic_cast<TBarFloatingWindowParent*>(AParent))
    throw EInvalidOperation("A TBarDock control cannot be placed inside a tool window or another TBarDock");
  TCustomControl::SetParent(AParent);
}

// One pixel for a line at each side: with blLeft and blRight set the result is 2. WM_NCCALCSIZE
// takes the same pixels off the client area, so the two have to change together.
int TBarDock::ExtraWidth() const {
  return (boundLines_.Contains(blLeft) ? 1 : 0) + (boundLines_.Contains(blRight) ? 1 : 0);
}
int TBarDock::ExtraHeight() const {
  return (boundLines_.Contains(blTop) ? 1 : 0) + (boundLines_.Contains(blBottom) ? 1 : 0);
}

// The frame is recalculated first, because ArrangeToolbars measures the client rectangle that
// results from it.
void TBarDock::SetBoundLines(TBarDockBoundLines Value) {
  if (Value == boundLines_) return;
  boundLines_ = Value;
  RecalcNCArea(this);
  ArrangeToolbars();
  InvalidateAll(this);
}

// The old background is detached completely before the new one is attached. The free notification
// lets Notification clear the pointer when the background is removed; the change registration
// repaints the dock when the background changes, with this dock as the key to unregister by.
void TBarDock::SetBackground(TBarBasicBackground* Value) {
  if (Value == background_) return;
  if (background_) {
    background_->UnregisterChanges(this);
    background_->RemoveFreeNotification(this);
  }
  background_ = Value;
  if (background_) {
    background_->FreeNotification(this);
    background_->RegisterChanges([this](TObject* Sender) { BackgroundChanged(Sender); }, this);
  }
  RepaintBackgrounds();
}

void TBarDock::SetBackgroundOnToolbars(bool Value) {
  if (Value == backgroundOnToolbars_) return;
  backgroundOnToolbars_ = Value;
  RepaintBackgrounds();
}

// The windows docked here gain or lose their drag handles: their frames
// change and the rows are laid out again with the new lengths.
void TBarDock::SetAllowDrag(bool Value) {
  if (Value == allowDrag_) return;
  allowDrag_ = Value;
  // The list may also hold windows that merely have this dock as their last dock and float or sit
  // elsewhere. Their frames do not depend on this setting, so the parent test leaves them alone.
  for (TBarCustomDockableWindow* bar : dockList_)
    if (bar->Parent() == this && bar->HandleAllocated()) RecalcNCArea(bar);
  ArrangeToolbars();
}

void TBarDock::SetFixAlign(bool Value) {
  if (Value == fixAlign_) return;
  fixAlign_ = Value;
  ArrangeToolbars();
}

void TBarDock::SetLimitToOneRow(bool Value) {
  if (Value == limitToOneRow_) return;
  limitToOneRow_ = Value;
  ArrangeToolbars();
}

void TBarDock::BackgroundChanged(TObject*) { RepaintBackgrounds(); }

void TBarDock::DrawBackground(HDC DC, const TRect& DrawRect) {
  if (background_) background_->Draw(DC, DrawRect);
}

bool TBarDock::UsingBackground() { return background_ && background_->UsedAsBackground(); }

// The windows are invalidated along with the dock because they may show the dock's background in
// their client area and frame.
void TBarDock::RepaintBackgrounds() {
  if (!HandleAllocated()) return;
  InvalidateAll(this);
  for (TBarCustomDockableWindow* bar : visibleList_)
    if (bar->HandleAllocated()) InvalidateAll(bar);
}

// Calls nest. While the count is above zero ArrangeToolbars merely notes that it was wanted, and
// the EndUpdate that brings the count back to zero runs one arrangement for all those requests, or
// none if there was no request.
void TBarDock::BeginUpdate() { ++arrangeLock_; }

void TBarDock::EndUpdate() {
  if (arrangeLock_ > 0 && --arrangeLock_ == 0 && arrangePending_) ArrangeToolbars();
}

// The parent test separates windows that are really here from those listed for their remembered
// place. In the designer a hidden window still counts, so that it can be seen and edited.
bool TBarDock::ToolbarVisibleOnDock(TBarCustomDockableWindow* Bar) {
  return Bar->Parent() == this && (Bar->Visible() || IsDesigning(Bar));
}

bool TBarDock::HasVisibleToolbars() {
  return std::any_of(dockList_.begin(), dockList_.end(),
                     [this](TBarCustomDockableWindow* b) { return ToolbarVisibleOnDock(b); });
}

// Works on the effective rows of the last arrangement and on the windows' present bounds. A row
// without visible windows gives 0 and false. One FullSize flag per row is enough because the
// arrangement gives a FullSize window a row to itself.
int TBarDock::RowThickness(int Row, bool& FullSize) {
  FullSize = false;
  int thickness = 0;
  for (TBarCustomDockableWindow* bar : visibleList_) {
    if (bar->EffectiveDockRow() != Row) continue;
    thickness = std::max(thickness, Vertical() ? bar->Width() : bar->Height());
    FullSize = bar->FullSize();
  }
  return thickness;
}

// Returns -1 for an empty list, so that loops running from 0 to the result do nothing and "highest
// + 1" names the first row.
int TBarDock::HighestRow(bool Effective) {
  int highest = -1;
  for (TBarCustomDockableWindow* bar : dockList_)
    highest = std::max(highest, Effective ? bar->EffectiveDockRow() : bar->DockRow());
  return highest;
}

// Adds up row thicknesses until the offset falls inside a row. With rows of 26 and 30 pixels,
// offset 25 gives row 0, offset 26 gives row 1, and offset 56 gives row 2, the new row after the
// last. Without rows the answer is 0.
int TBarDock::RowAtOffset(int Offset) {
  const int highest = HighestRow(true);
  int end = 0;
  bool fullSize;
  for (int row = 0; row <= highest; ++row) {
    end += RowThickness(row, fullSize);
    if (Offset < end) return row;
  }
  return highest + 1;
}

// Being a member is separate from being shown: a floating window stays a member of its last dock
// and so keeps its place in the order. Repeated calls with the same Insert leave the list
// unchanged. The visible list is brought into line at the end, so leaving the dock also takes the
// window out of there.
void TBarDock::SetMembership(bool Insert, TBarCustomDockableWindow* Bar) {
  auto at = std::find(dockList_.begin(), dockList_.end(), Bar);
  if (Insert && at == dockList_.end()) {
    dockList_.push_back(Bar);
    Bar->FreeNotification(this);
  } else if (!Insert && at != dockList_.end()) {
    dockList_.erase(at);
  }
  UpdateVisibleList(Bar, false);
}

// Recomputes whether the window belongs in the visible list and does nothing when that is already
// so; this keeps arrangements and OnInsertRemoveBar to real changes. ForceRemove is for a window
// on its way out whose Parent is still this dock, which the ordinary test would count as present.
void TBarDock::UpdateVisibleList(TBarCustomDockableWindow* Bar, bool ForceRemove) {
  const bool belongs = !ForceRemove && ToolbarVisibleOnDock(Bar) &&
                       std::find(dockList_.begin(), dockList_.end(), Bar) != dockList_.end();
  auto at = std::find(visibleList_.begin(), visibleList_.end(), Bar);
  const bool listed = at != visibleList_.end();
  if (belongs == listed) return;
  if (belongs)
    visibleList_.push_back(Bar);
  else
    visibleList_.erase(at);
  ArrangeToolbars();
  if (OnInsertRemoveBar) OnInsertRemoveBar(this, belongs, Bar);
}

// Makes the places the windows actually got their new wishes. Members that are not shown keep
// their old wishes, since the last arrangement gave them no place.
void TBarDock::CommitEffectivePositions() {
  for (TBarCustomDockableWindow* bar : visibleList_) {
    bar->dockRow_ = bar->effectiveDockRow_;
    bar->dockPos_ = bar->effectiveDockPos_;
  }
}

// The inherited call comes first: as long as csLoading is set, ArrangeToolbars would just mark
// itself as pending.
void TBarDock::Loaded() {
  TCustomControl::Loaded();
  ArrangeToolbars();
}

void TBarDock::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == background_) background_ = nullptr;
  // Every component of the owner hears of one that merely changes owners:
  // a window that stays on the dock stays listed.
  if (auto* bar = dynamic_cast<TBarCustomDockableWindow*>(AComponent); bar && IsDestroying(bar)) {
    std::erase(dockList_, bar);
    std::erase(visibleList_, bar);
  }
}

// Alignment requests from the framework, such as those after a resize, become an arrangement. The
// dock computes the bounds of its windows itself.
void TBarDock::AlignControls(TControl*, TRect&) { ArrangeToolbars(); }

void TBarDock::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without these class styles a size change does not repaint the whole dock, which reduces
  // flicker. The designer keeps them because Paint draws a dotted frame along the edges, and a
  // resize would otherwise leave old parts of it behind.
  if (!IsDesigning(this)) Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TBarDock::Paint() {
  if (!IsDesigning(this)) return;
  TCanvas* c = Canvas();
  c->Pen()->SetStyle(psDot);
  c->Pen()->SetColor(clBtnShadow);
  c->Brush()->SetStyle(bsClear);
  const TRect r = ClientRect();
  c->Rectangle(r.Left, r.Top, r.Right, r.Bottom);
}

// Sets the size across the dock while keeping the edge that touches the form's border. A
// right-aligned dock at Left 600 with width 30 that needs 56 moves to Left 574, so its right edge
// stays at 630.
void TBarDock::ChangeSize(int Thickness) {
  if (Vertical()) {
    const int left = Align() == alRight ? Left() + Width() - Thickness : Left();
    SetBounds(left, Top(), Thickness, Height());
  } else {
    const int top = Align() == alBottom ? Top() + Height() - Thickness : Top();
    SetBounds(Left(), top, Width(), Thickness);
  }
}

// Turns the wishes of all member windows into bounds and sets the dock's own thickness. The steps
// depend on their order: rows are settled before lengths, lengths before positions, and positions
// before bounds. Hidden members take part in sorting, so they keep their place in the list, but
// get no row.
void TBarDock::ArrangeToolbars() {
  // 1. Deferred while locked or loading.
  if (arrangeLock_ > 0 || IsLoading(this)) {
    // A requested commit survives the delay, since commitPositions_ is cleared by an arrangement
    // that gets past this point.
    arrangePending_ = true;
    return;
  }
  // SetBounds, ChangeSize and a window's Arrange can all call back here. With the lock held such
  // calls just set the pending flag, which the guard clears, as this pass already covers them. The
  // commit request is also used up, so it applies to a single arrangement.
  ++arrangeLock_;
  ScopeGuard unlock([this] {
    --arrangeLock_;
    arrangePending_ = false;
    commitPositions_ = false;
  });
  const bool vertical = Vertical();

  // 2. Nothing to show: a thin (or no) dock.
  if (!HasVisibleToolbars()) {
    // The designer keeps 9 pixels so that an empty dock can still be seen and clicked. FixAlign
    // keeps one pixel; otherwise the empty dock takes no space.
    ChangeSize(IsDesigning(this) ? 9 : fixAlign_ ? 1 : 0);
    return;
  }

  // 3. The length a row may take.
  const TRect client = ClientRect();
  const int rowLimit = std::max(0, vertical ? client.Height() - ExtraHeight() : client.Width() - ExtraWidth());

  // 4. Windows on their way out leave; one row for all when asked.
  std::erase_if(dockList_, [](TBarCustomDockableWindow* b) { return IsDestroying(b); });
  // Both lists are purged because the code below calls methods of every window in them. A window
  // in its destructor still triggers an arrangement when it leaves the dock.
  std::erase_if(visibleList_, [](TBarCustomDockableWindow* b) { return IsDestroying(b); });
  if (limitToOneRow_)
    for (TBarCustomDockableWindow* bar : dockList_) bar->dockRow_ = 0;

  // 5. Sorted by row and position; the dragged window may keep its index.
  TBarCustomDockableWindow* dragged = nullptr;
  int draggedIndex = -1;
  for (std::size_t i = 0; i < dockList_.size(); ++i)
    if (dockList_[i]->dragMode_) {
      dragged = dockList_[i];
      draggedIndex = static_cast<int>(i);
      break;
    }
  // Sorting a copy leaves dockList_ in its old order until a commit. That old order is what
  // draggedIndex refers to.
  std::vector<TBarCustomDockableWindow*> list = dockList_;
  SortByRowAndPos(list);
  // While a window slides along its own row its position changes constantly, and sorting by it
  // would make it jump over its neighbours. It goes back to its index instead. After the erase the
  // copy is one shorter, so draggedIndex is still a valid place to insert, at most the end.
  if (dragged && dragged->dragSplitting_) {
    std::erase(list, dragged);
    list.insert(list.begin() + draggedIndex, dragged);
  }
  SortByRowAndPos(visibleList_);

  // 6. Work records.
  std::vector<WorkPos> work(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    WorkPos& w = work[i];
    w.Bar = list[i];
    w.Row = list[i]->dockRow_;
    // A negative row counts as the first.
    w.VisRow = ToolbarVisibleOnDock(list[i]) ? std::max(0, list[i]->dockRow_) : -1;
    w.Pos = list[i]->dockPos_;
  }
  auto highestVisRow = [&] {
    int h = -1;
    for (const WorkPos& w : work) h = std::max(h, w.VisRow);
    return h;
  };
  auto countInRow = [&](int row) {
    return std::count_if(work.begin(), work.end(), [row](const WorkPos& w) { return w.VisRow == row; });
  };

  // Empty rows go: the rows in use are numbered 0, 1, 2 ... in order
  // (however far apart they were).
  auto removeEmptyRows = [&] {
    // Collects the distinct rows in use and replaces each row by its index among them. Rows 0, 3,
    // 3 and 7 give the sorted set 0, 3, 7 and become 0, 1, 1 and 2. Hidden windows stay at -1.
    std::vector<int> rows;
    for (const WorkPos& w : work)
      if (w.VisRow >= 0) rows.push_back(w.VisRow);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (WorkPos& w : work)
      if (w.VisRow >= 0)
        w.VisRow = static_cast<int>(std::lower_bound(rows.begin(), rows.end(), w.VisRow) - rows.begin());
  };
  removeEmptyRows();

  // 7. A window wanting a row of its own (while dragged), then a FullSize
  // window, gets its row alone; the others at or after that row move down.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 0 && limitToOneRow_) continue;
    // The upper bound is computed anew for every row, because moving windows down can create rows.
    // If row 1 holds A, B and C and B wants a row alone, B stays in row 1, A and C go to row 2,
    // and the former row 2 becomes row 3. A second FullSize window pushed down this way is dealt
    // with when the loop reaches its new row.
    for (int row = 0; row <= highestVisRow(); ++row) {
      auto alone = std::find_if(work.begin(), work.end(), [&](const WorkPos& w) {
        return w.VisRow == row && (pass == 0 ? w.Bar->dragCanSplit_ : w.Bar->fullSize_);
      });
      if (alone == work.end() || countInRow(row) < 2) continue;
      for (WorkPos& w : work)
        if (&w != &*alone && w.VisRow >= row) ++w.VisRow;
    }
  }
  removeEmptyRows();

  // 8. Each row: wrapping, positions and gaps, shrinking, final places.
  for (int row = 0; row <= highestVisRow(); ++row) {
    std::vector<WorkPos*> r;
    // a. Lengths; a window that no longer fits starts the next row.
    long long total = 0, rowSum = 0;
    // A chevron window counts with its minimum length here, since it can be shrunk to that; other
    // windows count in full. With a limit of 300, a fixed window of 200 and a chevron window of
    // 180 with minimum 40 count 240 and share the row. A further fixed window of 90 makes 330 and
    // starts the next row.
    for (std::size_t i = 0; i < work.size(); ++i) {
      WorkPos& w = work[i];
      if (w.VisRow != row) continue;
      TPoint base, nc;
      w.Bar->GetBaseSize(base);
      w.Base = base;
      w.Bar->GetDockedNCAreaSizeFor(this, nc);
      // The contents' size along the dock plus the frame, before any shrinking or stretching.
      w.FullLen = w.CurLen = vertical ? base.Y + nc.Y : base.X + nc.X;
      w.Mode = w.Bar->GetShrinkMode();
      int minLen = 0;
      w.Bar->GetMinShrinkSize(minLen);
      w.MinLen = std::min(minLen, w.FullLen);
      w.Gap = w.Overlap = 0;
      w.Rearranged = false;
      total += w.Mode == bsmChevron ? w.MinLen : w.FullLen;
      // The first window stays in the row however long it is. This keeps at least one window per
      // row, so pushing the rest down cannot go on forever.
      if (!r.empty() && total > rowLimit && !limitToOneRow_) {
        // Moves this window, the ones after it in the same row, and all later rows down by one.
        // The wrapped windows thus form a new row of their own instead of mixing with the row that
        // followed.
        for (std::size_t j = 0; j < work.size(); ++j)
          if ((j >= i && work[j].VisRow == row) || work[j].VisRow > row) ++work[j].VisRow;
        break;
      }
      rowSum += w.FullLen;
      r.push_back(&w);
    }
    if (r.empty()) continue;

    // b. How far the row is too long.
    const long long overflow = rowSum - rowLimit;

    // c. Wanted positions: gaps where there is room, overlaps where not.
    // Sums run in 64 bits: a position may be anything up to INT_MAX; the
    // gaps it makes are taken away again below.
    long long end = 0, minBefore = 0;
    // Walks the row with end as the place where the windows laid so far finish. After a window of
    // length 100 at 0, one wishing for 130 gets a gap of 30, and one wishing for 60 gets an
    // overlap of 40 and will start at 100 unless someone yields. Gaps are given only when the
    // windows' full lengths fit the row.
    for (std::size_t i = 0; i < r.size(); ++i) {
      WorkPos& w = *r[i];
      long long wanted = w.Pos;
      // A FullSize or Stretch window at the head of the row starts at the edge, as it takes up the
      // free space there anyway.
      if (i == 0 && (w.Bar->fullSize_ || w.Bar->stretch_)) wanted = 0;
      // No window can start before the point its predecessors reach at their minimum lengths, so a
      // smaller wish would count as an overlap that nobody could resolve.
      wanted = std::max(wanted, minBefore);
      if (end > wanted)
        w.Overlap = static_cast<int>(std::min<long long>(end - wanted, INT_MAX));
      else if (overflow <= 0)
        w.Gap = static_cast<int>(std::min<long long>(wanted - end, INT_MAX));
      end += static_cast<long long>(w.Gap) + w.CurLen;
      minBefore += w.MinLen;
    }

    // d. With room to spare, the dragged window reaches its place: the
    // windows before it give up gaps, the one after it takes them.
    if (overflow < 0) {
      // Example: a window with gap 50 and length 100 ends at 150, and the dragged window wishes
      // for 120, an overlap of 30. The first gap drops to 20, so the dragged window starts at 120.
      // The 30 pixels go to the gap of the window after it, which therefore stays where it was.
      for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i]->Bar != dragged || r[i]->Overlap <= 0) continue;
        int need = r[i]->Overlap, taken = 0;
        // Starts at the dragged window itself and goes backwards, so the nearest gaps are used up
        // first.
        for (std::size_t j = i + 1; j-- > 0 && need > 0;) {
          const int give = std::min(need, r[j]->Gap);
          r[j]->Gap -= give;
          need -= give;
          taken += give;
        }
        r[i]->Overlap -= taken;
        if (i + 1 < r.size()) r[i + 1]->Gap += taken;
        break;
      }
    }

    // e. Gaps go from the end while the row is too long.
    auto rowLength = [&] {
      long long n = 0;
      for (WorkPos* w : r) n += static_cast<long long>(w->Gap) + w->CurLen;
      return n;
    };
    // With a limit of 300, gaps of 20 and 50 and lengths of 100 and 150, the row is 320 long. The
    // last gap falls to 30 and the first one is untouched, so windows near the start keep their
    // place longest.
    for (std::size_t i = r.size(); i-- > 0;) {
      const long long excess = rowLength() - rowLimit;
      if (excess <= 0) break;
      r[i]->Gap -= static_cast<int>(std::min<long long>(excess, r[i]->Gap));
    }

    // f. Chevron windows before an overlapping window give up the overlap.
    if (rowLength() > rowLimit) {
      long long left = rowLength() - rowLimit, amount = 0;
      // The overlap still to be resolved is carried along the row in amount, and left caps it at
      // the actual excess. With an excess of 50, a chevron window of 200 with minimum 60 before
      // one overlapping by 30 shrinks to 170. The remaining 20 are left to the next step.
      for (std::size_t i = 0; i < r.size() && left > 0; ++i) {
        amount = std::min(amount + r[i]->Overlap, left);
        for (std::size_t j = i; j-- > 0 && amount > 0;) {
          // The dragged window is a barrier: neither it nor the windows before it shrink for the
          // sake of a window behind it.
          if (r[j]->Bar == dragged) break;
          if (r[j]->Mode != bsmChevron) continue;
          const int give = static_cast<int>(std::min<long long>(amount, r[j]->CurLen - r[j]->MinLen));
          r[j]->CurLen -= give;
          amount -= give;
          left -= give;
        }
      }
    }

    // g. Then any shrinkable window from the end (a wrapping one only when
    // alone in its row).
    for (std::size_t i = r.size(); i-- > 0;) {
      const long long excess = rowLength() - rowLimit;
      if (excess <= 0) break;
      WorkPos& w = *r[i];
      if (w.Mode == bsmNone || (w.Mode == bsmWrap && r.size() > 1)) continue;
      w.CurLen -= static_cast<int>(std::min<long long>(excess, w.CurLen - w.MinLen));
    }

    // h. Final places; FullSize and Stretch windows take up gaps.
    int pos = 0;
    // Example with a limit of 300: a Stretch window of 100 followed by a window with gap 40 and
    // length 80 grows to 140, and the other starts at 140. If the second one stretches as well,
    // being last it grows to 300 - 140 = 160.
    for (std::size_t i = 0; i < r.size(); ++i) {
      WorkPos& w = *r[i];
      if (w.Bar->fullSize_ || w.Bar->stretch_) {
        w.CurLen += w.Gap;
        w.Gap = 0;
      }
      // At least the whole row, even when the contents are shorter.
      if (w.Bar->fullSize_) w.CurLen = std::max(w.CurLen, rowLimit);
      if (w.Bar->stretch_) {
        if (i + 1 < r.size()) {
          w.CurLen += r[i + 1]->Gap;
          r[i + 1]->Gap = 0;
        } else {
          w.CurLen = std::max(w.CurLen, rowLimit - pos);
        }
      }
      w.Pos = pos + w.Gap;
      pos = w.Pos + w.CurLen;
    }
  }

  // 9. Effective places, written back when a drag asked for it.
  for (WorkPos& w : work) {
    if (w.VisRow < 0) continue;
    w.Bar->effectiveDockRow_ = w.VisRow;
    w.Bar->effectiveDockPos_ = w.Pos;
    if (commitPositions_) {
      w.Bar->dockRow_ = w.VisRow;
      w.Bar->dockPos_ = w.Pos;
    }
  }
  // The list takes the sorted order along with the committed positions. The index a dragged window
  // has to keep in the next arrangement then refers to the order now on the screen.
  if (commitPositions_) dockList_ = list;

  // 10. Place the windows row by row.
  int offset = 0;
  const TBarDockType dockType = DockType();
  for (int row = 0; row <= highestVisRow(); ++row) {
    int thickness = 0;
    std::vector<WorkPos*> r;
    for (WorkPos& w : work) {
      if (w.VisRow != row) continue;
      r.push_back(&w);
      // Zero stands for "not shrunk". A window of full length 240 cut to 180 records 180; one
      // stretched to 300 records 0.
      const int shrunk = w.CurLen < w.FullLen ? w.CurLen : 0;
      TPoint size = w.Base;
      // The contents are laid out again just when the shrunk length differs from last time.
      // Windows that cannot shrink skip this, since their layout does not depend on the row.
      if (w.Mode != bsmNone && shrunk != w.Bar->currentSize_) {
        w.Bar->currentSize_ = shrunk;
        size = w.Bar->ArrangeControls(dockType);
        w.Rearranged = true;
      }
      w.Bar->currentSize_ = shrunk;
      int across = vertical ? w.Base.X : w.Base.Y;
      // A shrunk wrapping window is thicker than its base size. The thickness comes from the
      // layout just made, or, when the length did not change, from the window's present bounds
      // less its frame.
      if (w.Mode == bsmWrap && shrunk != 0) {
        TPoint nc;
        w.Bar->GetDockedNCAreaSizeFor(this, nc);
        across = w.Rearranged ? (vertical ? size.X : size.Y)
                              : (vertical ? w.Bar->Width() - nc.X : w.Bar->Height() - nc.Y);
      }
      thickness = std::max(thickness, across);
    }
    // The frame takes 2 pixels on both sides across the dock, the same 4 that
    // GetDockedNCAreaSizeFor starts from. All windows of the row get this common thickness.
    if (!r.empty()) thickness += 4;
    for (WorkPos* w : r) {
      w->Bar->rowThickness_ = thickness;
      // The counter is raised while this window is placed and rearranged, and the guard lowers it
      // even if one of those calls throws.
      ++w->Bar->updatingBounds_;
      ScopeGuard done([w] { --w->Bar->updatingBounds_; });
      if (vertical)
        w->Bar->SetBounds(offset, w->Pos, thickness, w->CurLen);
      else
        w->Bar->SetBounds(w->Pos, offset, w->CurLen, thickness);
      // The window's Arrange asks the dock to arrange again. The lock held here turns that request
      // into a flag that is dropped at the end, so there is no recursion.
      if (w->Rearranged) w->Bar->Arrange();
    }
    offset += thickness;
  }

  // 11. The dock takes the rows' thickness, its aligned edge kept.
  ChangeSize((vertical ? ExtraWidth() : ExtraHeight()) + offset);
}

// Draws top and left in the shadow colour and bottom and right in the highlight colour. After the
// top, left and bottom lines the rectangle shrinks by a pixel, so the next line does not run over
// the corner just drawn. An empty dock at run time draws no lines.
void TBarDock::DrawBoundLines(HDC DC) {
  if (boundLines_.Empty() || (!IsDesigning(this) && !HasVisibleToolbars())) return;
  TRect r;
  GetWindowRect(Handle(), &r);
  OffsetRect(r, -r.Left, -r.Top);
  HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HPEN highlight = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
  HPEN old = SelectObject(DC, shadow);
  if (boundLines_.Contains(blTop)) {
    MoveToEx(DC, r.Left, r.Top, nullptr);
    LineTo(DC, r.Right, r.Top);
    ++r.Top;
  }
  if (boundLines_.Contains(blLeft)) {
    MoveToEx(DC, r.Left, r.Top, nullptr);
    LineTo(DC, r.Left, r.Bottom);
    ++r.Left;
  }
  SelectObject(DC, highlight);
  if (boundLines_.Contains(blBottom)) {
    MoveToEx(DC, r.Left, r.Bottom - 1, nullptr);
    LineTo(DC, r.Right, r.Bottom - 1);
    --r.Bottom;
  }
  if (boundLines_.Contains(blRight)) {
    MoveToEx(DC, r.Right - 1, r.Top, nullptr);
    LineTo(DC, r.Right - 1, r.Bottom);
  }
  // The old pen goes back before the deletions, as a pen that is still selected into a context
  // must not be deleted.
  SelectObject(DC, old);
  DeleteObject(shadow);
  DeleteObject(highlight);
}

void TBarDock::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case CM_DIALOGKEY:
    case CM_DIALOGCHAR:
    case WM_SYSCOMMAND:
      // Offered to the floating menu bars of the dock first.
      for (TBarCustomDockableWindow* bar : std::vector(dockList_)) {
        // Only enabled, showing, floating windows that take menu keys are asked; docked ones are
        // children of the dock and are reached in the ordinary way. The list is copied because a
        // handler may dock, float or destroy windows. The first non-zero answer ends the round.
        if (!bar->Floating() || !bar->Showing() || !bar->Enabled() || !bar->ControlStyle().Contains(csMenuEvents))
          continue;
        if (LRESULT r = bar->Perform(Message.Msg, Message.WParam, Message.LParam)) {
          Message.Result = r;
          return;
        }
      }
      if (Message.Msg != WM_SYSCOMMAND) TCustomControl::Dispatch(Message);
      return;
    case CM_SYSCOLORCHANGE:
      TCustomControl::Dispatch(Message);
      if (background_) background_->SysColorChanged();
      return;
    case WM_NCCALCSIZE: {
      TCustomControl::Dispatch(Message);
      if (!Message.LParam) return;
      // The rectangle comes first in the structure behind lParam for both forms of the message, so
      // wParam need not be looked at. The two max calls at the end keep the rectangle from turning
      // inside out when the dock has less room than its lines need.
      TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
      if (boundLines_.Contains(blTop)) ++r.Top;
      if (boundLines_.Contains(blBottom)) --r.Bottom;
      if (boundLines_.Contains(blLeft)) ++r.Left;
      if (boundLines_.Contains(blRight)) --r.Right;
      r.Right = std::max(r.Right, r.Left);
      r.Bottom = std::max(r.Bottom, r.Top);
      return;
    }
    case WM_NCPAINT: {
      TCustomControl::Dispatch(Message);
      PaintNonClient(Handle(), Message.WParam, [this](HDC dc) { DrawBoundLines(dc); });
      return;
    }
    case WM_PRINT:
      Message.Result = HandleWMPrint(
          Handle(), Message, [this](HWND, HDC DC, void*) { DrawBoundLines(DC); }, nullptr);
      return;
    case WM_PRINTCLIENT: HandleWMPrintClient(this, Message); return;
    case WM_ERASEBKGND: {
      if (!UsingBackground()) break;
      // In the parent's coordinates, so that neighbouring docks continue
      // one pattern.
      HDC dc = reinterpret_cast<HDC>(Message.WParam);
      const TRect client = ClientRect();
      TPoint off = ClientOrigin();
      if (Parent()) {
        const TPoint parentOrigin = Parent()->ClientOrigin();
        off = TPoint{off.X - parentOrigin.X, off.Y - parentOrigin.Y};
      }
      // The origin moves back by the dock's offset in its parent and the rectangle moves forward
      // by the same amount. The same pixels are painted, but the background sees the parent's
      // coordinates. For a dock at (0, 26), its corner is painted as the point (0, 26). Clipping
      // happens before the shift, in the dock's own coordinates.
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, client.Left, client.Top, client.Right, client.Bottom);
      OffsetViewportOrgEx(dc, -off.X, -off.Y, nullptr);
      TRect r = client;
      OffsetRect(r, off.X, off.Y);
      DrawBackground(dc, r);
      RestoreDC(dc, saved);
      Message.Result = 1;
      return;
    }
    // The background pattern depends on where the dock lies in its parent, so after a move the
    // pixels carried along no longer match.
    case WM_MOVE:
      TCustomControl::Dispatch(Message);
      if (UsingBackground()) RepaintBackgrounds();
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

// ---------------------------------------------------------------------------
// TBarCustomDockableWindow

namespace {

// The floating dockable windows of the thread, whose visibility follows
// activation and their forms.
thread_local std::vector<TBarCustomDockableWindow*> g_floatingBars;

// Compares pointers without following them, so it can be asked about a window that has been
// destroyed in the meantime.
bool StillFloating(TBarCustomDockableWindow* Bar) {
  return std::find(g_floatingBars.begin(), g_floatingBars.end(), Bar) != g_floatingBars.end();
}

// Gives null for no form, for a form being destroyed and for one without a handle, so callers need
// a single test. The handle is never created just by asking.
HWND FormWindow(TCustomForm* Form) {
  if (!Form || IsDestroying(Form)) return nullptr;
  TCustomForm* f = GetMDIParentOf(Form);
  return f && f->HandleAllocated() ? f->Handle() : nullptr;
}

void FloatingHookProc(TBarHookProcCode Code, HWND Wnd, WPARAM, LPARAM LParam) {
  // Updating one window can run handlers that dock or destroy others and change the shared list.
  // The loops run over this copy and ask StillFloating before touching an entry.
  const std::vector<TBarCustomDockableWindow*> bars = g_floatingBars;
  switch (Code) {
    case hpSendActivate:
    case hpSendActivateApp:
      for (TBarCustomDockableWindow* bar : bars)
        if (StillFloating(bar)) bar->UpdateFloatingVisibility();
      break;
    case hpSendWindowPosChanged: {
      const auto* pos = reinterpret_cast<const WINDOWPOS*>(LParam);
      // Plain moves and resizes of a form do not affect whether its floating windows show, so the
      // frequent case ends here.
      if (!pos || !(pos->flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED))) break;
      for (TBarCustomDockableWindow* bar : bars) {
        if (!StillFloating(bar) || bar->FloatingMode() != fmOnTopOfParentForm || !bar->FloatingParent()) continue;
        HWND form = FormWindow(bar->FloatingParent()->ParentForm());
        if (form && IsAncestorWindow(Wnd, form)) bar->UpdateFloatingVisibility();
      }
      break;
    }
    case hpPreDestroy:
      // A floating parent outlives its owner window for a moment: the
      // application window owns it meanwhile.
      for (TBarCustomDockableWindow* bar : bars) {
        TBarFloatingWindowParent* fp = StillFloating(bar) ? bar->FloatingParent() : nullptr;
        // Windows destroys owned windows together with their owner. Handing the ownership to the
        // application window before the owner goes keeps the floating frame and the window in it
        // alive.
        if (fp && fp->HandleAllocated() && GetWindow(fp->Handle(), GW_OWNER) == Wnd)
          SetWindowLongPtr(fp->Handle(), GWL_HWNDPARENT, reinterpret_cast<std::intptr_t>(Application->Handle()));
      }
      break;
    default: break;
  }
}

}  // namespace

TBarCustomDockableWindow::TBarCustomDockableWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle() += TControlStyle{csAcceptsControls, csClickEvents, csSetCaption, csDoubleClicks};
  ControlStyle() -= TControlStyle{csCaptureMouse, csOpaque};
  SetColor(clBtnFace);
  // In the designer no hook is installed, so floating windows there do not follow activation.
  if (!IsDesigning(this))
    AddThreadHookProc(this, FloatingHookProc,
                      TBarHookProcCodes{hpSendActivate, hpSendActivateApp, hpSendWindowPosChanged, hpPreDestroy});
}

TBarCustomDockableWindow::~TBarCustomDockableWindow() {
  // Out of every dock's lists before the control below goes; an arrange
  // that this starts passes over the window.
  Destroying();
  // The hook and the shared list go first, so that window messages caused by the rest of the
  // destruction no longer reach this window through them.
  RemoveThreadHookProc(this, FloatingHookProc);
  std::erase(g_floatingBars, this);
  // The member is cleared before the frame is detached and deleted, so that code running meanwhile
  // finds no floating parent. The window leaves the frame by the inherited SetParent, which avoids
  // the docking events and list handling of its own version, and it must be out before the frame
  // is deleted.
  if (floatingParent_) {
    TBarFloatingWindowParent* fp = floatingParent_;
    floatingParent_ = nullptr;
    fp->SetDockableWindow(nullptr);
    fp->SetParentForm(nullptr);
    if (Parent() == fp) TCustomControl::SetParent(nullptr);
    delete fp;
  }
  // Removal is forced because Parent is still the dock at this point. The window then leaves the
  // member list as well.
  if (currentDock_) {
    currentDock_->UpdateVisibleList(this, true);
    currentDock_->SetMembership(false, this);
  }
  if (lastDock_ && lastDock_ != currentDock_) lastDock_->SetMembership(false, this);
  currentDock_ = lastDock_ = nullptr;
  docked_ = floating_ = false;
}

// Called by a dock that is being destroyed. It clears pointers and nothing else, since calling
// back into the dock's lists would be wrong at that stage.
void TBarCustomDockableWindow::DockGone(TBarDock* Dock) {
  if (currentDock_ == Dock) {
    currentDock_ = nullptr;
    docked_ = false;
  }
  if (lastDock_ == Dock) lastDock_ = nullptr;
}

// The close button needs 14 pixels and overrides the style, so even dhNone has a handle area of
// that size when the button is on. BarDockedCloseButtonRect derives the button's 11 pixels from
// it.
int TBarCustomDockableWindow::DragHandleSize() const {
  if (closeButtonWhenDocked_) return 14;
  switch (dragHandleStyle_) {
    case dhDouble: return 9;
    case dhNone: return 0;
    default: return 6;
  }
}

// Two pixels of border on either side make 4, and the handle adds its length along the dock. With
// a double handle on a top dock the frame takes 13 pixels in width and 4 in height. A dock that
// does not allow dragging leaves out the handle.
void TBarCustomDockableWindow::GetDockedNCAreaSizeFor(TBarDock* Dock, TPoint& Size) {
  Size = TPoint{4, 4};
  if (!Dock->AllowsDrag()) return;
  if (Dock->DockType() == dtLeftRight)
    Size.Y += DragHandleSize();
  else
    Size.X += DragHandleSize();
}

// Zero when not docked: a floating window has no frame of its own, since the floating parent draws
// it. Arrange relies on that to size the window to its contents.
void TBarCustomDockableWindow::GetDockedNCAreaSize(TPoint& Size) {
  if (!docked_ || !currentDock_) {
    Size = TPoint{0, 0};
    return;
  }
  GetDockedNCAreaSizeFor(currentDock_, Size);
}

TBarDockType TBarCustomDockableWindow::DockTypeNow() const {
  if (docked_ && currentDock_) return currentDock_->DockType();
  return floating_ ? dtFloating : dtNotDocked;
}

// Stores a wish. A docked window may be placed in another row at once, because empty rows are
// closed up; DockRow still returns the wish unless the arrangement commits. When not docked, the
// value waits for the next docking.
void TBarCustomDockableWindow::SetDockRow(int Value) {
  if (Value == dockRow_) return;
  dockRow_ = Value;
  if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
}

void TBarCustomDockableWindow::SetDockPos(int Value) {
  if (Value == dockPos_) return;
  dockPos_ = Value;
  if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
}

void TBarCustomDockableWindow::SetFullSize(bool Value) {
  if (Value == fullSize_) return;
  fullSize_ = Value;
  if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
}

void TBarCustomDockableWindow::SetStretch(bool Value) {
  if (Value == stretch_) return;
  stretch_ = Value;
  if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
}

void TBarCustomDockableWindow::SetDragHandleStyle(TBarDragHandleStyle Value) {
  if (Value == dragHandleStyle_) return;
  dragHandleStyle_ = Value;
  if (docked_) RecalcNCArea(this);
}

void TBarCustomDockableWindow::SetCloseButtonWhenDocked(bool Value) {
  if (Value == closeButtonWhenDocked_) return;
  closeButtonWhenDocked_ = Value;
  if (docked_) RecalcNCArea(this);
}

// Sets the three marks that ArrangeToolbars reads: dragMode_ names the dragged window,
// dragSplitting_ makes it keep its index in the list, and dragCanSplit_ gives it a row of its own.
void TBarCustomDockableWindow::SetDragFlags(bool Dragging, bool KeepOrder, bool OwnRow) {
  dragMode_ = Dragging;
  dragSplitting_ = KeepOrder;
  dragCanSplit_ = OwnRow;
}

// Docking is a change of parent, and SetParent updates currentDock_ and the flags. Null puts the
// window on its form, neither docked nor floating. While loading the call is ignored.
void TBarCustomDockableWindow::SetCurrentDock(TBarDock* Value) {
  if (IsLoading(this)) return;
  if (Value)
    SetParent(Value);
  else
    SetParent(GetToolWindowParentForm(this));
}

void TBarCustomDockableWindow::SetLastDock(TBarDock* Value) {
  // While docked with UseLastDock on, the last dock can only be the present one, whatever value is
  // passed in.
  if (useLastDock_ && docked_ && currentDock_) Value = currentDock_;
  if (Value == lastDock_) return;
  if (lastDock_) {
    // The old last dock forgets the window unless the window is still its child, in which case it
    // has to stay listed there.
    if (lastDock_ != Parent()) lastDock_->SetMembership(false, this);
    lastDock_->RemoveFreeNotification(this);
  }
  lastDock_ = Value;
  if (Value) {
    useLastDock_ = true;
    Value->FreeNotification(this);
    // Membership without being a child is what holds the place of a floating window on the dock it
    // will return to.
    Value->SetMembership(true, this);
  }
}

void TBarCustomDockableWindow::SetUseLastDock(bool Value) {
  if (Value == useLastDock_) return;
  useLastDock_ = Value;
  // When switched off, the last dock is cleared and its listing ends unless the window is docked
  // there. When switched on, the present dock, or none, becomes the last one.
  SetLastDock(Value ? currentDock_ : nullptr);
}

// Same scheme as in the dock: nested calls are counted, and the last EndUpdate makes up for one
// missed Arrange.
void TBarCustomDockableWindow::BeginUpdate() { ++arrangeLock_; }

void TBarCustomDockableWindow::EndUpdate() {
  if (arrangeLock_ > 0 && --arrangeLock_ == 0 && arrangePending_) {
    arrangePending_ = false;
    Arrange();
  }
}

// Lays out the contents and then the bounds. On a dock the dock decides the bounds, since they
// depend on the whole row; elsewhere the window takes the size of its contents. Without a parent,
// under a lock or while loading, the request is kept for later.
void TBarCustomDockableWindow::Arrange() {
  if (arrangeLock_ > 0 || IsLoading(this) || !Parent()) {
    arrangePending_ = true;
    return;
  }
  ++arrangeLock_;
  ScopeGuard unlock([this] { --arrangeLock_; });
  const TPoint size = ArrangeControls(DockTypeNow());
  if (docked_ && currentDock_) {
    currentDock_->ArrangeToolbars();
    return;
  }
  TPoint nc;
  GetDockedNCAreaSize(nc);
  SetBounds(Left(), Top(), size.X + nc.X, size.Y + nc.Y);
  if (floating_ && floatingParent_ && Parent() == floatingParent_) {
    // The floating parent wraps the window in its frame.
    const TBarFloatingFrame frame = floatingParent_->Frame();
    // WindowSize less the client size is what the frame takes, and the window's new size is added
    // to that. A frame of 206 by 126 with a client of 200 by 100 around a window that is now 150
    // by 80 becomes 156 by 106.
    const TRect client = BarFloatingClientRect(frame);
    floatingParent_->SetBounds(floatingParent_->Left(), floatingParent_->Top(),
                               frame.WindowSize.cx - client.Width() + Width(),
                               frame.WindowSize.cy - client.Height() + Height());
  }
}

// Every change between dock, floating frame and form passes through here. The order is: ask the
// new parent, announce the change, lock both docks, leave the old dock, move, enter the new dock,
// arrange once, unlock, and report. Events are left out when the window is being destroyed, and
// with a null parent the closing ones are too.
void TBarCustomDockableWindow::SetParent(TWinControl* AParent) {
  auto* newFloating = dynamic_cast<TBarFloatingWindowParent*>(AParent);
  auto joinFloatingList = [this, newFloating] {
    if (newFloating) {
      if (!StillFloating(this)) g_floatingBars.push_back(this);
    } else {
      std::erase(g_floatingBars, this);
    }
  };
  // A parent refusing the window refuses it before anything changes.
  if (AParent && AParent != Parent()) AParent->ValidateInsert(this);
  // Nothing moves, but the flags and the floating list are derived afresh from the type of the
  // parent.
  if (AParent == Parent()) {
    currentDock_ = dynamic_cast<TBarDock*>(AParent);
    docked_ = currentDock_ != nullptr;
    floating_ = newFloating != nullptr;
    joinFloatingList();
    return;
  }
  const bool destroying = IsDestroying(this);
  TBarDock* oldDock = currentDock_;
  auto* newDock = dynamic_cast<TBarDock*>(AParent);
  if (!destroying) {
    if (OnDockChanging) OnDockChanging(this, newFloating != nullptr, newDock);
    if (OnRecreating) OnRecreating(this);
  }
  // The two counters keep UpdateFloatingVisibility and the OnMove of WM_MOVE quiet during the
  // move. The docks and the window are locked too, so that the intermediate states are not laid
  // out.
  ++hiddenWhileChanging_;
  ++moveSuppressed_;
  if (oldDock) oldDock->BeginUpdate();
  if (newDock) newDock->BeginUpdate();
  ++arrangeLock_;
  bool ownLock = true;
  bool released = false;
  // Undoes the counters and locks exactly once, either in the normal course below or through the
  // guard when something throws. ownLock tells whether the window's own lock is still held, as it
  // is given back earlier than the rest.
  auto release = [&] {
    if (released) return;
    released = true;
    if (ownLock) --arrangeLock_;
    if (newDock) newDock->EndUpdate();
    if (oldDock && oldDock != newDock) oldDock->EndUpdate();
    --moveSuppressed_;
    --hiddenWhileChanging_;
  };
  ScopeGuard releaseOnError(release);
  if (!destroying && OnDockChangingHidden) OnDockChangingHidden(this, newFloating != nullptr, newDock);
  // A shrunk length belongs to the row the window is leaving, so it starts at full size in the new
  // place.
  currentSize_ = 0;
  // Leaving a dock: its list keeps the window only as its last dock.
  if (oldDock) {
    if (!(useLastDock_ && lastDock_ == oldDock)) oldDock->SetMembership(false, this);
    // This runs while Parent is still the old dock, so the removal has to be forced.
    oldDock->UpdateVisibleList(this, true);
  }
  {
    // The window goes over with its handle rather than being made again.
    ControlState() += csKeepHandle;
    ScopeGuard keep([this] { ControlState() -= csKeepHandle; });
    TCustomControl::SetParent(AParent);
  }
  // The handle was kept through the change of parent, so with no new parent it would be left over
  // and is destroyed here.
  if (!AParent && HandleAllocated()) DestroyHandle();
  if (HandleAllocated()) RecalcNCArea(this);
  currentDock_ = newDock;
  docked_ = newDock != nullptr;
  floating_ = newFloating != nullptr;
  // Marks the window as not placed yet; the next arrangement that shows it on a dock fills in the
  // real row.
  effectiveDockRow_ = -1;
  // A floating parent left behind is kept hidden for the next float.
  if (floatingParent_ && floatingParent_ != AParent && floatingParent_->HandleAllocated())
    floatingParent_->SetShouldShow(false);
  // Entering one.
  if (newDock) {
    if (useLastDock_) {
      SetLastDock(newDock);
      // SetLastDock returns early when the window comes back to the dock it already remembers, and
      // then it does not touch the visible list. This call covers that case.
      newDock->UpdateVisibleList(this, false);
    } else {
      newDock->SetMembership(true, this);
    }
  }
  joinFloatingList();
  if (newFloating) newFloating->SetBounds(floatingPosition_.X, floatingPosition_.Y, newFloating->Width(), newFloating->Height());
  // An Arrange follows directly, so an earlier request is no longer needed. The window's own lock
  // has to come off first or that Arrange would be postponed. The docks are still locked and do
  // their layout in release.
  arrangePending_ = false;
  --arrangeLock_;
  ownLock = false;
  if (!destroying && AParent) Arrange();
  release();
  // Has to follow release, because it does nothing while hiddenWhileChanging_ is above zero.
  UpdateFloatingVisibility();
  if (destroying) return;
  if (AParent && OnMove) OnMove(this);
  if (AParent) {
    if (OnRecreated) OnRecreated(this);
    if (OnDockChanged) OnDockChanged(this);
  }
}

void TBarCustomDockableWindow::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove) {
    // A dock that only changes owners still holds or lists the window:
    // forgetting it here would leave the window in its list after the
    // window had moved on.
    if (auto* dock = dynamic_cast<TBarDock*>(AComponent); dock && IsDestroying(dock)) {
      if (dock == currentDock_ || dock == lastDock_) DockGone(dock);
    }
    if (AComponent == defaultDock_) defaultDock_ = nullptr;
    std::erase(dockForms_, AComponent);
    // Three cases. A frame not in use is deleted. One that floats above all forms carries on
    // without a form. Otherwise the window leaves the frame and is left without a parent.
    if (floatingParent_ && AComponent == floatingParent_->ParentForm()) {
      // The form that owns the floating parent goes.
      if (Parent() != floatingParent_) {
        TBarFloatingWindowParent* fp = floatingParent_;
        floatingParent_ = nullptr;
        delete fp;
      } else if (floatingMode_ == fmOnTopOfAllForms) {
        floatingParent_->SetParentForm(nullptr);
      } else {
        SetParent(nullptr);
      }
    }
  }
}

void TBarCustomDockableWindow::Loaded() {
  TCustomControl::Loaded();
  // A floating window stored at design time holds its position in the
  // form's coordinates.
  if (floating_ && floatingParent_ && !savedAtRunTime_ && !IsDesigning(this)) {
    // Stored as (20, 30) with the form's client area at (100, 80) on the screen, the window goes
    // to (120, 110). It is then moved onto the screen if any part sticks out.
    if (TCustomForm* form = floatingParent_->ParentForm(); form && form->HandleAllocated()) {
      SetFloatingPosition(form->ClientToScreen(floatingPosition_));
      KeepOnScreen(false);
    }
  }
  Arrange();
}

void TBarCustomDockableWindow::DefineProperties(TFiler* Filer) {
  TCustomControl::DefineProperties(Filer);
  // The flag is written at run time and left out by the designer. Its absence is therefore what
  // tells Loaded that the position is in the form's coordinates.
  Filer->DefineProperty(
      "SavedAtRunTime", [this](TReader& r) { savedAtRunTime_ = r.ReadBoolean(); },
      [](TWriter& w) { w.WriteBoolean(true); }, !IsDesigning(this));
  Filer->DefineProperty(
      "Caption", [this](TReader& r) { SetCaption(r.ReadWideString()); },
      [this](TWriter& w) { w.WriteWideString(caption_); }, !caption_.empty());
}

// Describes the frame once for painting, hit testing and the client area. On a dock without
// dragging the handle is 0, and the close button, which sits in the handle area, goes with it.
TBarDockedFrame TBarCustomDockableWindow::DockedFrame() {
  TBarDockedFrame f;
  f.ClientSize = TSize{ClientWidth(), ClientHeight()};
  f.Vertical = currentDock_ && currentDock_->DockType() == dtLeftRight;
  f.HandleSize = currentDock_ && currentDock_->AllowsDrag() ? DragHandleSize() : 0;
  f.CloseButton = closeButtonWhenDocked_ && f.HandleSize > 0;
  return f;
}

namespace {

// The cross of close buttons, 8 by 8, rows from the top.
constexpr unsigned char kCloseGlyph[8] = {0x00, 0xCC, 0x78, 0x30, 0x78, 0xCC, 0x00, 0x00};

}  // namespace

// Centres the 8-pixel glyph in the button and moves it one pixel right and down while pressed. In
// a button 12 pixels wide it starts 2 pixels in.
void DrawCloseGlyph(HDC DC, const TRect& ButtonRect, bool Pushed) {
  const int x0 = ButtonRect.Left + (ButtonRect.Width() - 8) / 2 + (Pushed ? 1 : 0);
  const int y0 = ButtonRect.Top + (ButtonRect.Height() - 8) / 2 + (Pushed ? 1 : 0);
  DrawGlyphRows(DC, x0, y0, kCloseGlyph, 8, GetSysColorBrush(COLOR_BTNTEXT));
}

// A row is one byte with the highest bit at the left. Set bits are filled with the brush one pixel
// at a time; clear bits leave what was there.
void DrawGlyphRows(HDC DC, int X, int Y, const unsigned char* Rows, int RowCount, HBRUSH Brush) {
  for (int y = 0; y < RowCount; ++y)
    for (int x = 0; x < 8; ++x)
      if (Rows[y] & (0x80 >> x)) {
        TRect px = Rect(X + x, Y + y, X + x + 1, Y + y + 1);
        FillRect(DC, &px, Brush);
      }
}

// Offset is the place of the context's origin on the dock. Shifting the origin back and the
// rectangle forward by it makes the dock's pattern run on through the window without a seam. The
// caller must have checked that there is a current dock.
void TBarCustomDockableWindow::DrawDockBackground(HDC DC, const TRect& R, TPoint Offset) {
  const int saved = SaveDC(DC);
  OffsetViewportOrgEx(DC, -Offset.X, -Offset.Y, nullptr);
  TRect r = R;
  OffsetRect(r, Offset.X, Offset.Y);
  currentDock_->DrawBackground(DC, r);
  RestoreDC(DC, saved);
}

void TBarCustomDockableWindow::DrawDockedNCArea(HDC DC) {
  if (!docked_ || !currentDock_) return;
  const TBarDockedFrame f = DockedFrame();
  const TRect client = BarDockedClientRect(f);
  const TRect window = Rect(0, 0, client.Right + 2, client.Bottom + 2);
  const int saved = SaveDC(DC);
  // With the client area clipped out, the fills below cannot overwrite the contents.
  ExcludeClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
  HBRUSH brush = CreateSolidBrush(ColorToRGB(Color()));
  const bool background = currentDock_->UsingBackground() && currentDock_->BackgroundOnToolbars();
  TRect r = window;
  if (borderStyle_ == TFormBorderStyle::bsSingle)
    DrawEdge(DC, &r, BDR_RAISEDINNER, BF_RECT);
  else
    FrameRect(DC, &r, brush);
  // DrawEdge and FrameRect above painted the outer of the two border pixels. The inner one and the
  // handle follow, or the dock's background in place of both.
  InflateRect(r, -1, -1);
  if (background) {
    DrawDockBackground(DC, window, TPoint{Left(), Top()});
  } else {
    FrameRect(DC, &r, brush);
    // The handle area.
    TRect handle = f.Vertical ? Rect(2, 2, window.Right - 2, 2 + f.HandleSize) : Rect(2, 2, 2 + f.HandleSize, window.Bottom - 2);
    FillRect(DC, &handle, brush);
  }
  if (f.HandleSize > 0 && dragHandleStyle_ != dhNone) {
    // Works out the grips, which are 3 pixels wide. A single one starts at 3 and double ones at 4
    // and 7; with a close button they start at 5, or at 3 and 6, to sit in the wider handle. On a
    // side dock with client width 100 the grip runs from 1 to 103, or to 91 with the close button,
    // exactly where the button begins.
    const int across = f.Vertical ? f.ClientSize.cx + 2 : f.ClientSize.cy + 2;
    int start = (dragHandleStyle_ == dhSingle ? 1 : 2) + 2;
    if (closeButtonWhenDocked_) start = dragHandleStyle_ == dhSingle ? 5 : 3;
    int length = across;
    int from = 1;
    if (f.CloseButton) {
      if (f.Vertical) length -= f.HandleSize - 2;
      else from += f.HandleSize - 2;
    }
    for (int i = 0; i < (dragHandleStyle_ == dhDouble ? 2 : 1); ++i) {
      const int at = start + i * 3;
      TRect grip = f.Vertical ? Rect(from, at, from + length - (from - 1), at + 3) : Rect(at, from, at + 3, from + length - (from - 1));
      if (!f.Vertical && f.CloseButton) grip = Rect(at, 2 + f.HandleSize - 2, at + 3, across);
      DrawEdge(DC, &grip, BDR_RAISEDINNER, BF_RECT);
      TRect corner = Rect(grip.Left, grip.Top, grip.Left + 1, grip.Top + 1);
      FillRect(DC, &corner, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
    }
  }
  if (f.CloseButton) {
    // Sunken while pressed, raised under the mouse and flat otherwise. The glyph gets an 8 by 8
    // square, 2 pixels in from the button's corner.
    TRect button = BarDockedCloseButtonRect(f);
    if (closePushed_)
      DrawEdge(DC, &button, BDR_SUNKENOUTER, BF_RECT);
    else if (closeHot_)
      DrawEdge(DC, &button, BDR_RAISEDINNER, BF_RECT);
    DrawCloseGlyph(DC, Rect(button.Left + 2, button.Top + 2, button.Left + 10, button.Top + 10), closePushed_);
  }
  DeleteObject(brush);
  RestoreDC(DC, saved);
}

void TBarCustomDockableWindow::SetDockedCloseHot(bool Value) {
  // WM_NCMOUSEMOVE calls this for every movement, so the frame is repainted just when the state
  // changes.
  if (Value == closeHot_) return;
  closeHot_ = Value;
  if (HandleAllocated()) RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

bool TBarCustomDockableWindow::ControlExistsAtPos(TPoint P) { return ControlAtPos(P, false, true) != nullptr; }

void TBarCustomDockableWindow::TrackDockedCloseButton() {
  const TRect button = BarDockedCloseButtonRect(DockedFrame());
  HDC dc = GetWindowDC(Handle());
  ScopeGuard releaseDC([&] { ReleaseDC(Handle(), dc); });
  // TrackButton follows the mouse and reports each change of the pressed state, which is drawn at
  // once on the held context. The button is drawn released before Close runs.
  const bool clicked = TrackButton(Handle(), button, [&](bool pushed) {
    closePushed_ = pushed;
    DrawDockedNCArea(dc);
  });
  closePushed_ = false;
  DrawDockedNCArea(dc);
  if (clicked) Close();
}

void TBarCustomDockableWindow::Dispatch(TMessage& Message) {
  // When false, the frame messages below fall through to the inherited handling, since a window
  // that is not docked has no frame of its own.
  const bool dockedFrame = docked_ && currentDock_;
  switch (Message.Msg) {
    case WM_NCCALCSIZE:
      if (!dockedFrame || !Message.LParam) break;
      {
        TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
        TPoint nc;
        GetDockedNCAreaSize(nc);
        const TBarDockedFrame f = DockedFrame();
        // Must leave the same client area as BarDockedClientRect describes. On a top dock with a
        // double handle the left side loses 2 + 9 = 11 pixels and the other sides lose 2. The max
        // calls cover a window smaller than its frame.
        r.Left += 2 + (f.Vertical ? 0 : f.HandleSize);
        r.Top += 2 + (f.Vertical ? f.HandleSize : 0);
        r.Right -= 2;
        r.Bottom -= 2;
        r.Right = std::max(r.Right, r.Left);
        r.Bottom = std::max(r.Bottom, r.Top);
        Message.Result = 0;
      }
      return;
    case WM_NCHITTEST:
      if (!dockedFrame) break;
      {
        TRect wr;
        GetWindowRect(Handle(), &wr);
        // The coordinates are taken as signed 16-bit values, because monitors to the left of or
        // above the primary one have negative positions. Subtracting the window's corner gives the
        // window coordinates that the hit test expects.
        const TPoint p{static_cast<short>(LOWORD(Message.LParam)) - wr.Left, static_cast<short>(HIWORD(Message.LParam)) - wr.Top};
        Message.Result = BarDockedHitTest(DockedFrame(), p);
      }
      return;
    case WM_NCPAINT:
      if (!dockedFrame) break;
      PaintNonClient(Handle(), Message.WParam, [this](HDC dc) { DrawDockedNCArea(dc); });
      return;
    case WM_PRINT:
      if (!dockedFrame) break;
      Message.Result = HandleWMPrint(
          Handle(), Message, [this](HWND, HDC DC, void*) { DrawDockedNCArea(DC); }, nullptr);
      return;
    case WM_PRINTCLIENT: HandleWMPrintClient(this, Message); return;
    case WM_NCLBUTTONDOWN:
      if (Message.WParam == static_cast<WPARAM>(HT_BAR_DRAG) && CanDrag()) {
        BeginDragLoop(TPoint{static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))});
        return;
      }
      if (Message.WParam == static_cast<WPARAM>(HT_BAR_CLOSE)) {
        TrackDockedCloseButton();
        return;
      }
      break;
    case WM_NCLBUTTONDBLCLK:
      if (Message.WParam == static_cast<WPARAM>(HT_BAR_DRAG)) {
        DoubleClick();
        return;
      }
      break;
    case WM_NCMOUSEMOVE:
      if (dockedFrame && DockedFrame().CloseButton) {
        // Leave tracking ends after one notification, so it is asked for again on each move.
        // Without it the button would stay highlighted when the mouse leaves through the frame.
        CallTrackMouseEvent(Handle(), TME_LEAVE | TME_NONCLIENT);
        SetDockedCloseHot(Message.WParam == static_cast<WPARAM>(HT_BAR_CLOSE));
      }
      break;
    case WM_NCMOUSELEAVE:
    case CM_MOUSELEAVE:
      SetDockedCloseHot(false);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const TPoint p{static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))};
      // An empty spot of the client area works like the handle, while a press on a child control
      // is left to the control.
      if (ControlExistsAtPos(p) || !CanDrag()) break;
      if (Message.Msg == WM_LBUTTONDBLCLK) {
        DoubleClick();
        return;
      }
      // The drag loop works in screen coordinates, which the non-client messages carry already but
      // this one does not.
      TPoint screen = p;
      ::ClientToScreen(Handle(), &screen);
      BeginDragLoop(screen);
      return;
    }
    case WM_SETCURSOR:
      if (dockedFrame && LOWORD(Message.LParam) == HT_BAR_DRAG && dragHandleStyle_ != dhNone) {
        TPoint cursor;
        GetCursorPos(&cursor);
        TRect wr;
        GetWindowRect(Handle(), &wr);
        const bool vertical = currentDock_->DockType() == dtLeftRight;
        const int along = vertical ? cursor.Y - wr.Top : cursor.X - wr.Left;
        // The whole docked frame answers HT_BAR_DRAG, so the distance along the dock is checked to
        // show the move cursor near the handle alone.
        if (along < DragHandleSize()) {
          ::SetCursor(LoadCursor(IDC_SIZEALL));
          Message.Result = 1;
          return;
        }
      }
      break;
    case WM_ERASEBKGND:
      if (dockedFrame && currentDock_->UsingBackground() && currentDock_->BackgroundOnToolbars()) {
        // The offset is the window's place on the dock plus the start of the client area inside
        // the window, so that the contents and the frame show one continuous background.
        const TRect frame = BarDockedClientRect(DockedFrame());
        DrawDockBackground(reinterpret_cast<HDC>(Message.WParam), ClientRect(),
                           TPoint{Left() + frame.Left, Top() + frame.Top});
        Message.Result = 1;
        return;
      }
      break;
    case WM_MOVE:
      TCustomControl::Dispatch(Message);
      // OnMove is reported for moves on the dock. During a change of parent it is held back, and
      // SetParent reports it once at the end.
      if (moveSuppressed_ == 0 && !IsLoading(this) && docked_ && OnMove) OnMove(this);
      return;
    case WM_CONTEXTMENU:
      TCustomControl::Dispatch(Message);
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
  // Comes after the inherited handling, so that the lists and the floating frame see the new
  // visibility. The event is last and finds the layout already updated.
  if (Message.Msg == CM_VISIBLECHANGED) {
    if (currentDock_) currentDock_->UpdateVisibleList(this, false);
    if (floating_) UpdateFloatingVisibility();
    if (OnVisibleChanged) OnVisibleChanged(this);
  }
}

// ---------------------------------------------------------------------------
// The drag loop

namespace {

// A picture of the dock taken when the drag starts: its screen rectangle and row thicknesses. With
// smooth dragging the docks change under the mouse, and measuring them live would make the target
// jump back and forth.
struct DragCandidate {
  TBarDock* Dock = nullptr;
  TRect Screen;
  std::vector<TBarDragRow> Rows;
};

// Searches all levels of child controls but does not look inside a dock, which cannot contain
// another one.
void CollectDocks(TWinControl* Parent, std::vector<TBarDock*>& Docks) {
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    auto* w = dynamic_cast<TWinControl*>(Parent->Controls(i));
    if (!w) continue;
    if (auto* d = dynamic_cast<TBarDock*>(w)) Docks.push_back(d);
    else CollectDocks(w, Docks);
  }
}

}  // namespace

// Runs its own message loop until the button is released or the drag is cancelled. With SmoothDrag
// each step really docks or floats the window; otherwise an outline is drawn and the move is made
// at the end. The start state is saved first so that a cancelled drag can restore it.
void TBarCustomDockableWindow::BeginDragLoop(TPoint ScreenPoint) {
  if (!CanDrag() || !HandleAllocated()) return;
  TCustomForm* form = ValidToolWindowParentForm(this);

  // 1. The docks the window may go to, with their rows.
  std::vector<TBarDock*> docks;
  if (dockMode_ == dmCannotFloatOrChangeDocks) {
    if (docked_ && currentDock_) docks.push_back(currentDock_);
  } else {
    // The window's own form and the further dock forms, in the screen's
    // order of forms.
    std::vector<TCustomForm*> forms;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TCustomForm* f = Screen->Forms(i);
      if (f == form || std::find(dockForms_.begin(), dockForms_.end(), f) != dockForms_.end()) forms.push_back(f);
    }
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.insert(forms.begin(), form);
    for (TCustomForm* f : forms) CollectDocks(f, docks);
  }
  std::vector<DragCandidate> candidates;
  for (TBarDock* d : docks) {
    // Docks that cannot be seen are no targets.
    if (!d->HandleAllocated() || !d->Showing()) continue;
    // A dock that would refuse the window (one that holds only panels) is
    // no target: the drag passes over it.
    if (d != currentDock_) {
      try {
        d->ValidateInsert(this);
      } catch (const Exception&) {
        continue;
      }
    }
    DragCandidate c;
    c.Dock = d;
    GetWindowRect(d->Handle(), &c.Screen);
    for (int row = 0; row <= d->HighestRow(true); ++row) {
      bool full = false;
      const int t = d->RowThickness(row, full);
      c.Rows.push_back({t, full});
    }
    candidates.push_back(std::move(c));
  }
  TBarDock* const startDock = docked_ ? currentDock_ : nullptr;
  const int startRow = effectiveDockRow_, startDockRow = dockRow_, startDockPos = dockPos_;
  const TPoint startFloat = floatingPosition_;
  TRect startFrame;
  GetWindowRect(floating_ && floatingParent_ ? floatingParent_->Handle() : Handle(), &startFrame);
  // The grip point relative to the window's corner. It is later scaled to the size the window
  // would have at the target: gripped at 50 of a width of 200, a form 120 wide is held at 30, so
  // the pointer stays over the window.
  const TPoint grab{ScreenPoint.X - startFrame.Left, ScreenPoint.Y - startFrame.Top};
  TPoint base;
  GetBaseSize(base);
  auto dockedSize = [&](TBarDock* d) {
    TPoint nc;
    GetDockedNCAreaSizeFor(d, nc);
    return TSize{base.X + nc.X, base.Y + nc.Y};
  };
  TPoint border;
  GetFloatingBorderSize(border);
  const TSize floatingSize = floating_ && floatingParent_
                                 ? TSize{floatingParent_->Width(), floatingParent_->Height()}
                                 : TSize{base.X + 2 * border.X,
                                         base.Y + 2 * border.Y + (showCaption_ ? GetSmallCaptionHeight() : 0)};
  // At least 1 in both directions, because these are divisors in the scaling.
  const TSize startSize{std::max(1, startFrame.Width()), std::max(1, startFrame.Height())};

  // 2. The loop's state; the flags are cleared whatever the outcome.
  SetDragFlags(true, false, false);
  bool keepOrder = false;
  ScopeGuard clearFlags([this] { SetDragFlags(false, false, false); });
  // Waiting paint messages are handled before the outline appears. The outline works by inverting
  // pixels, and anything painted beneath it in the meantime would leave traces when it is inverted
  // back.
  ProcessPaintMessages();
  HWND const wnd = Handle();
  SetCapture(wnd);
  HDC screenDC = nullptr;
  bool locked = false;
  TRect outline;
  TSize outlineSize{0, 0};
  bool outlineShown = false;
  // Erases the old outline and draws the new one in a single pass; a null rectangle just erases.
  // Without a screen context, that is with SmoothDrag, it does nothing.
  auto drawOutline = [&](const TRect* r, TSize size) {
    if (!screenDC) return;
    DrawHalftoneInvertRect(screenDC, r, outlineShown ? &outline : nullptr, size, outlineSize);
    outlineShown = r != nullptr;
    if (r) outline = *r;
    outlineSize = size;
  };
  // Runs on every way out. The outline has to be erased while the context exists and the screen is
  // still locked, so the unlocking comes after both.
  ScopeGuard cleanUp([&] {
    if (GetCapture() == wnd) ReleaseCapture();
    if (screenDC) {
      if (outlineShown) drawOutline(nullptr, TSize{0, 0});
      ReleaseDC(GetDesktopWindow(), screenDC);
    }
    if (locked) LockWindowUpdate(nullptr);
    ::SetCursor(LoadCursor(IDC_ARROW));
  });
  if (!smoothDrag_) {
    // Locking the desktop keeps other windows from drawing under the outline. DCX_LOCKWINDOWUPDATE
    // gives a context that may draw in spite of the lock.
    locked = LockWindowUpdate(GetDesktopWindow());
    screenDC = GetDCEx(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  }

  // Where the window would go: a dock with row and position, or floating
  // at a screen point; the outline's rectangle.
  TBarDock* target = startDock;
  bool targetFloating = floating_;
  TPoint floatAt = startFloat;
  bool noDock = false;

  auto moveStep = [&](TPoint p) {
    TBarDock* found = nullptr;
    TRect dragged;
    // Once the window is sliding in its row, the dock it started on stays the target wherever the
    // pointer goes.
    if (keepOrder) {
      found = startDock;
    } else if (!noDock && !(GetKeyState(VK_CONTROL) < 0)) {
      for (const DragCandidate& c : candidates) {
        const TSize ds = dockedSize(c.Dock);
        const TRect r = Bounds(p.X - MulDiv(grab.X, ds.cx, startSize.cx), p.Y - MulDiv(grab.Y, ds.cy, startSize.cy), ds.cx, ds.cy);
        TRect inflated = r, common;
        InflateRect(inflated, 3, 3);
        if (!IntersectRect(common, inflated, c.Screen)) continue;
        // The reach around a dock is at least 25 pixels and grows when the docked shape is longer
        // than the floating one. Docked at 300 by 30 and floating at 150 by 80 gives 25 * 300 /
        // 150 = 50. The window's rectangle must also touch the dock, with 3 pixels of tolerance.
        const int margin = MulDiv(25, std::max(ds.cx, ds.cy), std::max({floatingSize.cx, floatingSize.cy, 1}));
        TRect near = c.Screen;
        InflateRect(near, std::max(margin, 25), std::max(margin, 25));
        if (p.X < near.Left || p.X >= near.Right || p.Y < near.Top || p.Y >= near.Bottom) continue;
        // The dock the drag began on is exempt from these limits, so a window can go back there.
        // OnRequestDock has the last word, and the first dock that passes everything wins.
        if (c.Dock != startDock && (dockMode_ == dmCannotFloatOrChangeDocks || !CanDockTo(c.Dock))) continue;
        bool accept = true;
        if (c.Dock->OnRequestDock) c.Dock->OnRequestDock(c.Dock, this, accept);
        if (!accept) continue;
        found = c.Dock;
        break;
      }
    }
    if (found) {
      const DragCandidate* c = nullptr;
      for (const DragCandidate& k : candidates)
        if (k.Dock == found) c = &k;
      const TSize ds = dockedSize(found);
      dragged = Bounds(p.X - MulDiv(grab.X, ds.cx, startSize.cx), p.Y - MulDiv(grab.Y, ds.cy, startSize.cy), ds.cx, ds.cy);
      const TPoint origin = found->ClientOrigin();
      const bool vertical = found->DockType() == dtLeftRight;
      // The row is chosen by the middle of the window across the dock, the position by its leading
      // edge along it.
      const int centre = vertical ? dragged.Left - origin.X + ds.cx / 2 : dragged.Top - origin.Y + ds.cy / 2;
      const int along = vertical ? dragged.Top - origin.Y : dragged.Left - origin.X;
      TBarDragRowChoice choice = c ? BarDragRowAt(c->Rows, centre, fullSize_) : TBarDragRowChoice{0, true};
      if (keepOrder) choice = TBarDragRowChoice{std::max(startRow, 0), false};
      // After 10 pixels of movement along the dock, still in the starting row, the window locks to
      // that row for the rest of the drag. It then pushes along its neighbours without changing
      // the order.
      if (!keepOrder && found == startDock && !choice.NewRow && choice.Row == startRow) {
        const int moved = vertical ? p.Y - ScreenPoint.Y : p.X - ScreenPoint.X;
        if (std::abs(moved) >= 10) {
          keepOrder = true;
          ::SetCursor(LoadCursor(vertical ? IDC_SIZENS : IDC_SIZEWE));
        }
      }
      SetDragFlags(true, keepOrder, choice.NewRow);
      target = found;
      targetFloating = false;
      if (smoothDrag_) {
        dockRow_ = choice.Row;
        dockPos_ = along;
        // The committed positions make the result of this step the starting point for the next
        // one, so windows that have been pushed stay where they were pushed.
        found->SetCommitPositions(true);
        if (Parent() != found) SetParent(found);
        else found->ArrangeToolbars();
      } else {
        // Without SmoothDrag just the wish is stored and the outline moved. The dock is arranged
        // after the button is released, and a cancelled drag restores the two numbers.
        dockRow_ = choice.Row;
        dockPos_ = along;
        drawOutline(&dragged, TSize{1, 1});
      }
      if (!keepOrder) ::SetCursor(LoadCursor(IDC_ARROW));
      return;
    }
    // 6. Floating, where allowed.
    target = nullptr;
    // Where floating is not allowed there is no target, and releasing the button here leaves the
    // window where it is.
    if (dockMode_ != dmCanFloat) {
      targetFloating = false;
      ::SetCursor(LoadCursor(IDC_NO));
      drawOutline(nullptr, TSize{0, 0});
      return;
    }
    ::SetCursor(LoadCursor(IDC_ARROW));
    const TRect work = GetRectOfMonitorContainingPoint(p, true);
    // Holds the pointer inside the work area, where Right and Bottom are already outside. The max
    // calls keep the upper limit from falling below the lower one, which std::clamp requires.
    p.X = std::clamp(p.X, work.Left, std::max(work.Left, work.Right - 1));
    p.Y = std::clamp(p.Y, work.Top, std::max(work.Top, work.Bottom - 1));
    floatAt = TPoint{p.X - MulDiv(grab.X, floatingSize.cx, startSize.cx), p.Y - MulDiv(grab.Y, floatingSize.cy, startSize.cy)};
    targetFloating = true;
    if (smoothDrag_) {
      if (!floating_) {
        // The position is set before floating, because SetParent puts the frame at
        // floatingPosition_. The window thus does not appear at its old floating place first.
        floatingPosition_ = floatAt;
        MakeFloating(true);
      }
      SetFloatingPosition(floatAt);
    } else {
      const TRect r = Bounds(floatAt.X, floatAt.Y, floatingSize.cx, floatingSize.cy);
      drawOutline(&r, TSize{border.X, border.Y});
    }
  };

  // Moving the window between parents may cost it the capture (its old
  // parent hides); it takes it back.
  auto step = [&](TPoint p) {
    moveStep(p);
    if (GetCapture() == nullptr && IsWindow(wnd)) SetCapture(wnd);
  };

  // 3. The loop.
  bool accept = false;
  TPoint last = ScreenPoint;
  MSG msg;
  for (;;) {
    // Lost to nobody (the window's old parent hid): taken back; lost to
    // another window: the drag ends.
    if (GetCapture() == nullptr && IsWindow(wnd)) SetCapture(wnd);
    if (GetCapture() != wnd) break;
    const int got = GetMessage(&msg, nullptr, 0, 0);
    if (got == -1) break;
    if (got == 0) {
      // The quit message is posted again so that the application's main loop receives it too.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP) {
      accept = true;
      break;
    }
    // A second press of the left button cancels the drag, as Escape does. Messages of the right
    // and middle buttons are swallowed, and so are other keys.
    if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) break;
    if (msg.message >= WM_RBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK) continue;
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) {
      if (msg.wParam == VK_CONTROL) {
        // Holding Ctrl keeps the window from docking. The step is repeated at the present cursor
        // position, so the effect shows without moving the mouse.
        noDock = msg.message == WM_KEYDOWN;
        TPoint p;
        GetCursorPos(&p);
        step(p);
        continue;
      }
      if (msg.wParam == VK_ESCAPE) break;
      continue;
    }
    if (msg.message == WM_MOUSEMOVE) {
      const TPoint p = GetMessagePos();
      // Windows can send mouse moves without any movement; those are passed over to save an
      // arrangement.
      if (p.X != last.X || p.Y != last.Y) {
        last = p;
        step(p);
      }
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (GetCapture() == wnd) ReleaseCapture();

  // 8. The end: a cancelled drag puts the window back; an accepted one
  // without SmoothDrag goes where the outline was. The drag's own-row and
  // keep-order wishes end here.
  SetDragFlags(false, false, false);
  if (!accept) {
    if (smoothDrag_) {
      // With SmoothDrag the window may have moved already, so the stored row and position come
      // back first and then the old dock or the old floating place.
      dockRow_ = startDockRow;
      dockPos_ = startDockPos;
      if (startDock) {
        if (Parent() != startDock) SetParent(startDock);
        else startDock->ArrangeToolbars();
      } else {
        if (!floating_) MakeFloating(true);
        SetFloatingPosition(startFloat);
      }
    } else {
      dockRow_ = startDockRow;
      dockPos_ = startDockPos;
    }
    return;
  }
  if (!smoothDrag_) {
    // The commit is requested before the window moves, as the change of parent may already run the
    // arrangement that uses it.
    if (target) {
      target->SetCommitPositions(true);
      if (Parent() != target) SetParent(target);
      else target->ArrangeToolbars();
    } else if (targetFloating) {
      if (!floating_) {
        floatingPosition_ = floatAt;
        MakeFloating(true);
      }
      SetFloatingPosition(floatAt);
    }
  }
  // One more arrangement with the drag marks cleared, so that the window is laid out under the
  // same rules as the others.
  if (docked_ && currentDock_) currentDock_->ArrangeToolbars();
  // Pulls a floating window back just when it lies completely off the work area; one that partly
  // sticks out stays as it was dropped.
  if (floating_) KeepOnScreen(true);
}

// Resizes the floating frame in a message loop of its own. All sizes are computed from the
// starting rectangle and the total mouse distance, so rounding or limits in one step do not add up
// over the next ones.
void TBarCustomDockableWindow::BeginSizing(int Edge) {
  if (!floating_ || !floatingParent_ || !resizable_ || !floatingParent_->HandleAllocated()) return;
  TBarFloatingWindowParent* fp = floatingParent_;
  HWND const wnd = fp->Handle();
  const TRect start = fp->BoundsRect();
  TPoint pressed;
  GetCursorPos(&pressed);
  const TRect clientStart = BarFloatingClientRect(fp->Frame());
  // What the frame takes in width and height. Subtracted from the frame's size it gives the client
  // size, which is what the limits apply to.
  const TSize frameExtra{start.Width() - clientStart.Width(), start.Height() - clientStart.Height()};
  ResizeBegin(Edge);
  // Without SmoothDrag only an outline follows the edge; the window takes
  // its new size when the button is released.
  const bool smooth = smoothDrag_;
  TPoint border;
  GetFloatingBorderSize(border);
  const TSize outlineSize{border.X, border.Y};
  bool locked = false;
  HDC screenDC = nullptr;
  bool outlineShown = false;
  TRect outline;
  auto drawOutline = [&](const TRect* r) {
    if (!screenDC) return;
    DrawHalftoneInvertRect(screenDC, r, outlineShown ? &outline : nullptr, outlineSize, outlineSize);
    outlineShown = r != nullptr;
    if (r) outline = *r;
  };
  if (!smooth) {
    locked = LockWindowUpdate(GetDesktopWindow());
    screenDC = GetDCEx(GetDesktopWindow(), nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
  }
  SetCapture(wnd);
  // ResizeEnd is paired with the ResizeBegin above on every way out, including an exception.
  ScopeGuard release([&] {
    if (GetCapture() == wnd) ReleaseCapture();
    if (screenDC) {
      if (outlineShown) drawOutline(nullptr);
      ReleaseDC(GetDesktopWindow(), screenDC);
    }
    if (locked) LockWindowUpdate(nullptr);
    ResizeEnd();
  });
  struct Sized {
    TRect Frame;
    TSize Client;
  };
  auto compute = [&](TPoint p) {
    int dx = p.X - pressed.X, dy = p.Y - pressed.Y;
    TRect r = start;
    // Moves the edges that the hit code names. With a starting width of 200, 6 pixels of frame and
    // the right edge pulled by 30, the frame becomes 230 wide and the client 224.
    if (Edge == HTLEFT || Edge == HTTOPLEFT || Edge == HTBOTTOMLEFT) r.Left += dx;
    if (Edge == HTRIGHT || Edge == HTTOPRIGHT || Edge == HTBOTTOMRIGHT) r.Right += dx;
    if (Edge == HTTOP || Edge == HTTOPLEFT || Edge == HTTOPRIGHT) r.Top += dy;
    if (Edge == HTBOTTOM || Edge == HTBOTTOMLEFT || Edge == HTBOTTOMRIGHT) r.Bottom += dy;
    int w = std::max(1, r.Width() - frameExtra.cx), h = std::max(1, r.Height() - frameExtra.cy);
    TSize chosen{w, h};
    // A window may choose its own size for the pointer position. If it does not, the minimum and
    // maximum apply, where a maximum of 0 means no limit.
    if (ResizeTrack(Edge, p, chosen)) {
      w = chosen.cx;
      h = chosen.cy;
    } else {
      TPoint mn, mx;
      GetMinMaxSize(mn, mx);
      w = std::max(w, mn.X);
      h = std::max(h, mn.Y);
      if (mx.X > 0) w = std::min(w, mx.X);
      if (mx.Y > 0) h = std::min(h, mx.Y);
    }
    SizeChanging(w, h);
    // Once the size is settled, the edge that is being pulled is computed from the opposite one,
    // which stays fixed. If the left edge asks for more than the client width of 150 allowed, Left
    // becomes Right - 150 less the frame.
    if (Edge == HTLEFT || Edge == HTTOPLEFT || Edge == HTBOTTOMLEFT) r.Left = r.Right - w - frameExtra.cx;
    else r.Right = r.Left + w + frameExtra.cx;
    if (Edge == HTTOP || Edge == HTTOPLEFT || Edge == HTTOPRIGHT) r.Top = r.Bottom - h - frameExtra.cy;
    else r.Bottom = r.Top + h + frameExtra.cy;
    return Sized{r, TSize{w, h}};
  };
  auto apply = [&](const Sized& s) {
    ResizeTrackAccept(s.Client);
    // The locks keep the bounds from triggering an Arrange that would put the window back to its
    // contents' size. The pending request is dropped before the lock is released, for the same
    // reason.
    BeginUpdate();
    ScopeGuard unlock([this] {
      arrangePending_ = false;
      EndUpdate();
    });
    fp->SetBoundsRect(s.Frame);
    SetBounds(0, 0, s.Client.cx, s.Client.cy);
    floatingPosition_ = s.Frame.TopLeft();
  };
  MSG msg;
  bool accept = false;
  bool moved = false;
  Sized last{start, TSize{clientStart.Width(), clientStart.Height()}};
  // The loop also ends when the capture goes to another window, which counts as a cancel.
  while (GetCapture() == wnd) {
    const int got = GetMessage(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    if (msg.message == WM_LBUTTONUP) {
      accept = true;
      break;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) break;
    if (msg.message == WM_MOUSEMOVE) {
      last = compute(GetMessagePos());
      moved = true;
      if (smooth) apply(last);
      else drawOutline(&last.Frame);
      continue;
    }
    if (msg.message >= WM_LBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (smooth) {
    // The original press point gives a distance of zero and therefore the starting size.
    if (!accept) apply(compute(pressed));
  } else {
    // The outline goes before the window takes its place.
    if (outlineShown) drawOutline(nullptr);
    // A click on the edge without any movement changes nothing.
    if (accept && moved) apply(last);
  }
  KeepOnScreen(true);
}


// ---------------------------------------------------------------------------
// Drag and frame geometry

TBarDragRowChoice BarDragRowAt(const std::vector<TBarDragRow>& Rows, int Centre, bool WindowFullSize) {
  // Goes through the rows with start as the running edge. With two plain rows of 40, centre 5
  // gives a new row before row 0, 20 goes into row 0, and 35 and 45 both give a new row between
  // the two. Where the row or the window is FullSize nothing can be shared, so the row's middle
  // divides "before" from "after".
  long long start = 0;
  int last = -1;
  for (std::size_t i = 0; i < Rows.size(); ++i) {
    const int row = static_cast<int>(i);
    const long long t = Rows[i].Thickness;
    // A row without thickness cannot be pointed at and does not count as the last one either.
    if (t <= 0) continue;
    last = row;
    if (Rows[i].FullSize || WindowFullSize) {
      if (Centre < start + t / 2) return {row, true};
    } else {
      if (Centre < start + t / 4) return {row, true};
      if (Centre < start + t - t / 4) return {row, false};
    }
    start += t;
  }
  // Below the last visible row a new one is added. With no rows this is row 0.
  return {last + 1, true};
}

TRect BarKeepRectInside(const TRect& R, const TRect& WorkArea, bool OnlyIfFullyOffscreen) {
  TRect r = R;
  if (OnlyIfFullyOffscreen) {
    TRect common;
    if (IntersectRect(common, r, WorkArea)) return r;
  }
  // Right and bottom come first and left and top last, so a rectangle too large for the area keeps
  // its upper left corner visible. In an area from 0 to 800, a window from 700 to 900 moves to
  // 600; one from -100 to 900 ends up from 0 to 1000.
  if (r.Right > WorkArea.Right) OffsetRect(r, WorkArea.Right - r.Right, 0);
  if (r.Bottom > WorkArea.Bottom) OffsetRect(r, 0, WorkArea.Bottom - r.Bottom);
  if (r.Left < WorkArea.Left) OffsetRect(r, WorkArea.Left - r.Left, 0);
  if (r.Top < WorkArea.Top) OffsetRect(r, 0, WorkArea.Top - r.Top);
  return r;
}

TRect BarKeepRectOnScreen(const TRect& R, bool OnlyIfFullyOffscreen) {
  return BarKeepRectInside(R, GetRectOfMonitorContainingRect(R, true), OnlyIfFullyOffscreen);
}

// The decision alone, without any window calls. A hidden window never shows. The state of the form
// matters just in the mode that ties the window to it. HideWhenInactive adds the condition that
// the application has an active window.
bool BarFloatingShouldShow(const TBarFloatingShowState& State) {
  if (!State.WindowVisible) return false;
  if (State.Mode == fmOnTopOfParentForm && (!State.FormVisible || State.FormMinimised)) return false;
  return !State.HideWhenInactive || State.ActiveWindowPresent;
}

namespace {

bool Inside(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

}  // namespace

TRect BarFloatingClientRect(const TBarFloatingFrame& Frame) {
  // With a border of 3, a caption of 17 and a window of 206 by 123 the result is (3, 20, 203,
  // 120). A window smaller than its frame gives an empty rectangle rather than an inverted one.
  TRect r = Rect(Frame.Border.cx, Frame.Border.cy + Frame.CaptionHeight, Frame.WindowSize.cx - Frame.Border.cx,
                 Frame.WindowSize.cy - Frame.Border.cy);
  r.Right = std::max(r.Right, r.Left);
  r.Bottom = std::max(r.Bottom, r.Top);
  return r;
}

TRect BarFloatingCaptionRect(const TBarFloatingFrame& Frame) {
  TRect r = Rect(Frame.Border.cx, Frame.Border.cy, Frame.WindowSize.cx - Frame.Border.cx,
                 Frame.Border.cy + Frame.CaptionHeight);
  r.Right = std::max(r.Right, r.Left);
  return r;
}

TRect BarFloatingCloseButtonRect(const TBarFloatingFrame& Frame) {
  const TRect caption = BarFloatingCaptionRect(Frame);
  // In the same example the caption is (3, 3, 203, 20) and the button has a side of 12, placed at
  // (189, 5, 201, 17). A caption of 5 pixels or less has no button.
  const int size = std::max(0, Frame.CaptionHeight - 5);
  if (!Frame.CloseButton || size == 0) return Rect(0, 0, 0, 0);
  return Rect(caption.Right - 2 - size, caption.Top + 2, caption.Right - 2, caption.Top + 2 + size);
}

int BarFloatingHitTest(const TBarFloatingFrame& Frame, TPoint P) {
  const TSize& s = Frame.WindowSize;
  if (!Inside(Rect(0, 0, s.cx, s.cy), P)) return HTNOWHERE;
  if (Inside(BarFloatingClientRect(Frame), P)) return HTCLIENT;
  if (Frame.CaptionHeight > 0 && Inside(BarFloatingCaptionRect(Frame), P))
    return Frame.CloseButton && Inside(BarFloatingCloseButtonRect(Frame), P) ? HT_BAR_CLOSE : HT_BAR_CAPTION;
  if (!Frame.Resizable) return HTBORDER;
  // Corners reach along each edge as far as a caption is high.
  const int reach = std::max(Frame.CaptionHeight, GetSystemMetrics(SM_CYSMCAPTION));
  const bool onTop = P.Y < Frame.Border.cy, onBottom = P.Y >= s.cy - Frame.Border.cy;
  const bool onLeft = P.X < Frame.Border.cx, onRight = P.X >= s.cx - Frame.Border.cx;
  // A point on the side border near the top counts as top as well, and one on the top border near
  // the side counts as that side. With a border of 3 and a reach of 17, the point (1, 10) is
  // HTTOPLEFT and (100, 1) is HTTOP. In a window so small that the zones overlap, top wins over
  // bottom and left over right.
  const bool top = onTop || ((onLeft || onRight) && P.Y < reach);
  const bool bottom = !top && (onBottom || ((onLeft || onRight) && P.Y >= s.cy - reach));
  const bool left = onLeft || ((onTop || onBottom) && P.X < reach);
  const bool right = !left && (onRight || ((onTop || onBottom) && P.X >= s.cx - reach));
  if (top) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
  if (bottom) return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  return HTBORDER;
}

// In window coordinates: the client area follows the 2-pixel border and, along the dock, the
// handle. The window's full size is this rectangle's right and bottom plus 2.
TRect BarDockedClientRect(const TBarDockedFrame& Frame) {
  const int left = 2 + (Frame.Vertical ? 0 : Frame.HandleSize);
  const int top = 2 + (Frame.Vertical ? Frame.HandleSize : 0);
  return Bounds(left, top, Frame.ClientSize.cx, Frame.ClientSize.cy);
}

TRect BarDockedCloseButtonRect(const TBarDockedFrame& Frame) {
  // A handle of 14 gives a button of 11. On a top dock it sits at the start of the handle, at (3,
  // 2); on a side dock at the right end, so with a client width of 100 it begins at 91.
  const int size = Frame.HandleSize - 3;
  if (!Frame.CloseButton || size <= 0) return Rect(0, 0, 0, 0);
  if (Frame.Vertical) return Bounds(Frame.ClientSize.cx + 2 - size, 3, size, size);
  return Bounds(3, 2, size, size);
}

// Everything in the frame outside the close button can be used to drag, including the narrow
// border on the far sides.
int BarDockedHitTest(const TBarDockedFrame& Frame, TPoint P) {
  const TRect client = BarDockedClientRect(Frame);
  const int width = client.Right + 2;
  const int height = client.Bottom + 2;
  if (!Inside(Rect(0, 0, width, height), P)) return HTNOWHERE;
  if (Inside(client, P)) return HTCLIENT;
  if (Frame.CloseButton && Inside(BarDockedCloseButtonRect(Frame), P)) return HT_BAR_CLOSE;
  return HT_BAR_DRAG;
}

// ---------------------------------------------------------------------------
// TBarCustomDockableWindow: properties, floating, the double click

void TBarCustomDockableWindow::SetAutoResize(bool Value) {
  if (Value == autoResize_) return;
  autoResize_ = Value;
  if (Value) Arrange();
}

void TBarCustomDockableWindow::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == borderStyle_) return;
  borderStyle_ = Value;
  if (docked_) RecalcNCArea(this);
}

void TBarCustomDockableWindow::SetCaption(const WideString& Value) {
  if (Value == caption_) return;
  caption_ = Value;
  // The inherited caption holds single-byte text, so characters it cannot represent are kept in
  // caption_ alone. The floating frame gets the wide text.
  TCustomControl::SetCaption(WideToAnsi(Value));
  if (floatingParent_) floatingParent_->SetCaption(Value);
}

void TBarCustomDockableWindow::SetCloseButton(bool Value) {
  if (Value == closeButton_) return;
  closeButton_ = Value;
  if (floatingParent_ && floatingParent_->HandleAllocated()) RecalcNCArea(floatingParent_);
}

void TBarCustomDockableWindow::SetDefaultDock(TBarDock* Value) {
  if (Value == defaultDock_) return;
  if (defaultDock_) defaultDock_->RemoveFreeNotification(this);
  defaultDock_ = Value;
  if (Value) Value->FreeNotification(this);
}

void TBarCustomDockableWindow::SetFloatingMode(TBarFloatingMode Value) {
  if (Value == floatingMode_) return;
  floatingMode_ = Value;
  // The mode decides the owner, the topmost state and the visibility of the frame, all of which
  // are brought up to date there.
  if (HandleAllocated()) UpdateFloatingVisibility();
}

void TBarCustomDockableWindow::SetHideWhenInactive(bool Value) {
  if (Value == hideWhenInactive_) return;
  hideWhenInactive_ = Value;
  if (HandleAllocated()) UpdateFloatingVisibility();
}

void TBarCustomDockableWindow::SetResizable(bool Value) {
  if (Value == resizable_) return;
  resizable_ = Value;
  // The frame style changes with it.
  if (floating_ && floatingParent_ && floatingParent_->HandleAllocated()) {
    // Changes the style of the existing window, with the same result that CreateParams gives a new
    // one. The border widths differ between the two styles, so the frame is recalculated and
    // Arrange fits it around the contents again.
    const LONG style = GetWindowLong(floatingParent_->Handle(), GWL_STYLE);
    SetWindowLong(floatingParent_->Handle(), GWL_STYLE, Value ? style | WS_THICKFRAME : style & ~WS_THICKFRAME);
    RecalcNCArea(floatingParent_);
    Arrange();
  }
}

void TBarCustomDockableWindow::SetShowCaption(bool Value) {
  if (Value == showCaption_) return;
  showCaption_ = Value;
  if (floating_ && floatingParent_) {
    RecalcNCArea(floatingParent_);
    Arrange();
  }
}

// Remembered even while docked, as the place for the next time the window floats. The frame is
// moved without changing its size.
void TBarCustomDockableWindow::SetFloatingPosition(TPoint Value) {
  floatingPosition_ = Value;
  if (floating_ && floatingParent_)
    floatingParent_->SetBounds(Value.X, Value.Y, floatingParent_->Width(), floatingParent_->Height());
}

void TBarCustomDockableWindow::GetFloatingBorderSize(TPoint& Size) {
  if (resizable_)
    Size = TPoint{GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)};
  else
    Size = TPoint{GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)};
}

TRect TBarCustomDockableWindow::GetDockedCloseButtonRect(bool LeftRight) {
  // Builds the frame for the orientation asked for and with the button assumed present, whatever
  // the window's present state is.
  TBarDockedFrame frame;
  frame.ClientSize = TSize{ClientWidth(), ClientHeight()};
  frame.Vertical = LeftRight;
  frame.HandleSize = DragHandleSize();
  frame.CloseButton = true;
  return BarDockedCloseButtonRect(frame);
}

void TBarCustomDockableWindow::GetMinMaxSize(TPoint& AMinClientSize, TPoint& AMaxClientSize) {
  // Zero as a maximum means no limit, and zero as a minimum has no effect, so by default the size
  // is free.
  AMinClientSize = TPoint{0, 0};
  AMaxClientSize = TPoint{0, 0};
}

void TBarCustomDockableWindow::AddDockForm(TCustomForm* Form) {
  if (!Form || std::find(dockForms_.begin(), dockForms_.end(), Form) != dockForms_.end()) return;
  dockForms_.push_back(Form);
  // The notification removes the form from the list when it goes, so the drag loop does not search
  // a dead form.
  Form->FreeNotification(this);
}

void TBarCustomDockableWindow::RemoveDockForm(TCustomForm* Form) {
  const auto it = std::find(dockForms_.begin(), dockForms_.end(), Form);
  if (it == dockForms_.end()) return;
  dockForms_.erase(it);
  Form->RemoveFreeNotification(this);
}

bool TBarCustomDockableWindow::CanDockTo(TBarDock* Dock) { return Dock && dockableTo_.Contains(Dock->Position()); }

bool TBarCustomDockableWindow::CanDrag() {
  if (docked_ && currentDock_) return currentDock_->AllowDrag();
  return floating_;
}

void TBarCustomDockableWindow::MakeFloating(bool Value) {
  if (IsDesigning(this)) return;
  TCustomForm* form = ValidToolWindowParentForm(this);
  if (!Value) {
    // The window becomes an ordinary child of its form, on no dock and in no frame.
    SetParent(form);
    return;
  }
  // The frame of an earlier float is used again as long as it belongs to the same form. Otherwise
  // it is deleted, with the pointer cleared first, and a new one is made.
  if (!floatingParent_ || floatingParent_->ParentForm() != form) {
    delete std::exchange(floatingParent_, nullptr);
    TBarFloatingWindowParent* fp = CreateFloatingWindowParent();
    floatingParent_ = fp;
    fp->SetParentForm(form);
    fp->SetDockableWindow(this);
    fp->SetName(Format("NBFloatingWindowParent_%.8x", {static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(fp))}));
    fp->SetCaption(caption_);
    fp->SetBorderStyle(TFormBorderStyle::bsToolWindow);
    // Lets Notification take care of the frame when the form goes away.
    form->FreeNotification(this);
    // The new frame's present size less its client area is what borders and caption need; adding
    // the window's client size gives a frame that fits the contents.
    const TBarFloatingFrame frame = fp->Frame();
    const TRect client = BarFloatingClientRect(frame);
    fp->SetBounds(floatingPosition_.X, floatingPosition_.Y, frame.WindowSize.cx - client.Width() + ClientWidth(),
                  frame.WindowSize.cy - client.Height() + ClientHeight());
    fp->SetShowHint(true);
    fp->SetVisible(true);
  }
  SetParent(floatingParent_);
  SetBounds(0, 0, Width(), Height());
}

TBarFloatingWindowParent* TBarCustomDockableWindow::CreateFloatingWindowParent() {
  return new TBarFloatingWindowParent(nullptr);
}

void TBarCustomDockableWindow::KeepOnScreen(bool OnlyIfFullyOffscreen) {
  if (!floating_ || !floatingParent_) return;
  const TRect r = BarKeepRectOnScreen(floatingParent_->BoundsRect(), OnlyIfFullyOffscreen);
  SetFloatingPosition(r.TopLeft());
}

void TBarCustomDockableWindow::DoubleClick() {
  // A docked window floats, if that is enabled and allowed, and is then moved fully onto the
  // screen. A floating one goes back to its last dock, or else to the default dock.
  if (docked_) {
    if (!dblClickUndock_ || dockMode_ != dmCanFloat) return;
    MakeFloating(true);
    KeepOnScreen(false);
    return;
  }
  if (!floating_) return;
  if (lastDock_) {
    SetCurrentDock(lastDock_);
  } else if (defaultDock_) {
    // A window with neither dock stays floating rather than become a loose
    // child of the form.
    SetDockRow(0);
    // A negative position sorts before windows at 0, so the window becomes the first of the row.
    // The arrangement then places it at 0 or later.
    SetDockPos(-8);
    SetCurrentDock(defaultDock_);
  }
}

// OnCloseQuery can refuse. Closing merely hides the window, so it can be shown again, and OnClose
// is called after it has been hidden.
void TBarCustomDockableWindow::Close() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  if (!canClose) return;
  Hide();
  if (OnClose) OnClose(this);
}

bool TBarCustomDockableWindow::ShouldBeVisible() {
  TBarFloatingShowState st;
  st.WindowVisible = Visible();
  st.Mode = floatingMode_;
  HWND form = floatingParent_ ? FormWindow(floatingParent_->ParentForm()) : nullptr;
  st.FormVisible = form && IsWindowVisible(form);
  st.FormMinimised = false;
  // Goes up from the form through its parents, as a form inside a minimised window is out of sight
  // as well.
  for (HWND h = form; h; h = GetParent(h))
    if (IsIconic(h)) st.FormMinimised = true;
  st.HideWhenInactive = hideWhenInactive_;
  st.ActiveWindowPresent = IsActiveWindowPresent();
  return BarFloatingShouldShow(st);
}

void TBarCustomDockableWindow::UpdateFloatingVisibility() {
  // A docked window, one whose frame is just being left or entered, and one without a frame have
  // nothing to update.
  if (!floating_ || !floatingParent_ || Parent() != floatingParent_ || hiddenWhileChanging_ > 0) return;
  TBarFloatingWindowParent* fp = floatingParent_;
  if (!fp->HandleAllocated()) return;
  // Windows keeps an owned window above its owner, so owning by the form or by the application
  // window is what makes the two modes differ.
  HWND owner = floatingMode_ == fmOnTopOfParentForm ? FormWindow(fp->ParentForm()) : Application->Handle();
  if (owner && GetWindow(fp->Handle(), GW_OWNER) != owner) {
    // The owner is changed just when it differs, and the frame is then raised without being
    // activated, so that it lies above its new form.
    SetWindowLongPtr(fp->Handle(), GWL_HWNDPARENT, reinterpret_cast<std::intptr_t>(owner));
    if (floatingMode_ == fmOnTopOfParentForm)
      SetWindowPos(fp->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }
  // A frame tied to a form is topmost when the form is. In the other modes it is topmost as long
  // as the window is enabled.
  const bool topmost = floatingMode_ == fmOnTopOfParentForm
                           ? owner && (GetWindowLong(owner, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0
                           : Enabled();
  SetWindowPos(fp->Handle(), topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  fp->SetShouldShow(ShouldBeVisible());
}

// ---------------------------------------------------------------------------
// TBarFloatingWindowParent

TBarFloatingWindowParent::TBarFloatingWindowParent(TComponent* AOwner) : TCustomForm(AOwner) {
  SetBorderStyle(TFormBorderStyle::bsToolWindow);
}

void TBarFloatingWindowParent::CreateParams(TCreateParams& Params) {
  TCustomForm::CreateParams(Params);
  // Its own frame: no system caption.
  Params.Style &= ~(WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  Params.Style |= WS_POPUP;
  if (dockableWindow_ && dockableWindow_->Resizable()) Params.Style |= WS_THICKFRAME;
  Params.ExStyle |= WS_EX_TOOLWINDOW;
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
  if (parentForm_) {
    // With the form's window as owner from the start, the frame stays above it and is minimised
    // along with it.
    HWND owner = FormWindow(parentForm_);
    if (owner) Params.WndParent = owner;
  }
}

// The contained window's bounds are set by Arrange, BeginSizing and MakeFloating, so the
// framework's alignment is switched off.
void TBarFloatingWindowParent::AlignControls(TControl*, TRect&) {}

void TBarFloatingWindowParent::SetCaption(const WideString& Value) {
  caption_ = Value;
  TCustomForm::SetCaption(WideToAnsi(Value));
  RedrawNCArea();
}

void TBarFloatingWindowParent::SetShouldShow(bool Value) {
  // Stored even without a handle; CM_SHOWINGCHANGED applies it later. The frame shows when both
  // this wish and its Visible property allow it, and showing does not take the focus.
  shouldShow_ = Value;
  if (!HandleAllocated()) return;
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0, flags | (Visible() && shouldShow_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Reads the window's present settings at each call, so changes to border or caption take effect
// with the next frame calculation. Without a contained window it falls back to a fixed border with
// caption and close button.
TBarFloatingFrame TBarFloatingWindowParent::Frame() {
  TBarFloatingFrame f;
  f.WindowSize = TSize{Width(), Height()};
  TPoint border{GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)};
  if (dockableWindow_) dockableWindow_->GetFloatingBorderSize(border);
  f.Border = TSize{border.X, border.Y};
  f.CaptionHeight = !dockableWindow_ || dockableWindow_->ShowCaption() ? GetSmallCaptionHeight() : 0;
  f.CloseButton = !dockableWindow_ || dockableWindow_->CloseButton();
  f.Resizable = dockableWindow_ && dockableWindow_->Resizable();
  return f;
}

void TBarFloatingWindowParent::RedrawNCArea() {
  if (HandleAllocated())
    RedrawWindow(Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

void TBarFloatingWindowParent::DrawBorders(HDC DC, const TRect& WindowRect) {
  TRect r = WindowRect;
  FillRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(DC, &r, EDGE_RAISED, BF_RECT);
}

void TBarFloatingWindowParent::DrawCaption(HDC DC, const TRect& CaptionRect, bool Active) {
  TRect r = CaptionRect;
  // The caption fill leaves its lowest pixel row in the face colour, as a line between the caption
  // and the contents.
  r.Bottom = r.Top + std::max(0, GetSmallCaptionHeight() - 1);
  const TColor from = ColorToRGB(Active ? clActiveCaption : clInactiveCaption);
  BOOL gradient = 0;
  SystemParametersInfo(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
  if (gradient) {
    const TColor to = ColorToRGB(Active ? clGradientActiveCaption : clGradientInactiveCaption);
    for (int x = r.Left; x < r.Right; ++x) {
      // Draws the gradient column by column and mixes each colour channel on its own. From 0 to
      // 100 over a span of 100, column 25 gets 25. The span is at least 1, so a caption one pixel
      // wide does not divide by zero.
      const int span = std::max(1, r.Width() - 1), k = x - r.Left;
      auto mix = [&](int shift) {
        const int a = (from >> shift) & 0xFF, b = (to >> shift) & 0xFF;
        return (a + (b - a) * k / span) << shift;
      };
      HBRUSH brush = CreateSolidBrush(static_cast<TColor>(mix(0) | mix(8) | mix(16)));
      TRect column = Rect(x, r.Top, x + 1, r.Bottom);
      FillRect(DC, &column, brush);
      DeleteObject(brush);
    }
  } else {
    HBRUSH brush = CreateSolidBrush(from);
    FillRect(DC, &r, brush);
    DeleteObject(brush);
  }
  TRect text = r;
  text.Left += 2;
  // The text ends 2 pixels before the close button; longer captions are cut with an ellipsis.
  if (dockableWindow_ && dockableWindow_->CloseButton()) text.Right = BarFloatingCloseButtonRect(Frame()).Left - 2;
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ColorToRGB(Active ? clCaptionText : clInactiveCaptionText));
  // The font belongs to the cache, so it is deselected afterwards but not deleted.
  HFONT old = SelectObject(DC, CachedFontHandle(LogFontOfFont(*Screen->HintFont())));
  DrawTextWide(DC, caption_, -1, text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
  SelectObject(DC, old);
}

void TBarFloatingWindowParent::DrawCloseButton(HDC DC, const TRect& ButtonRect, bool Pushed) {
  TRect r = ButtonRect;
  FillRect(DC, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(DC, &r, Pushed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
  DrawCloseGlyph(DC, ButtonRect, Pushed);
}

void TBarFloatingWindowParent::DrawNCArea(HDC DC, bool Active) {
  const TBarFloatingFrame frame = Frame();
  const TRect window = Rect(0, 0, frame.WindowSize.cx, frame.WindowSize.cy);
  const int saved = SaveDC(DC);
  const TRect client = BarFloatingClientRect(frame);
  // DrawBorders fills the whole window rectangle, so the client area is clipped out first to keep
  // the contents from being painted over.
  ExcludeClipRect(DC, client.Left, client.Top, client.Right, client.Bottom);
  DrawBorders(DC, window);
  if (frame.CaptionHeight > 0) {
    DrawCaption(DC, BarFloatingCaptionRect(frame), Active);
    if (frame.CloseButton) DrawCloseButton(DC, BarFloatingCloseButtonRect(frame), closePushed_);
  }
  RestoreDC(DC, saved);
}

void TBarFloatingWindowParent::Dispatch(TMessage& Message) {
  TBarCustomDockableWindow* bar = dockableWindow_;
  switch (Message.Msg) {
    case WM_NCCALCSIZE: {
      if (!Message.LParam) break;
      TRect& r = reinterpret_cast<NCCALCSIZE_PARAMS*>(Message.LParam)->rgrc[0];
      TBarFloatingFrame frame = Frame();
      // The proposed rectangle is used instead of the current size, because during a resize the
      // two differ. It arrives in the coordinates of the window's parent or the screen, hence the
      // shift of the result.
      frame.WindowSize = TSize{r.Width(), r.Height()};
      TRect client = BarFloatingClientRect(frame);
      OffsetRect(client, r.Left, r.Top);
      r = client;
      Message.Result = 0;
      return;
    }
    case WM_NCHITTEST: {
      TRect wr;
      GetWindowRect(Handle(), &wr);
      const TPoint p{static_cast<int>(static_cast<short>(LOWORD(Message.LParam))) - wr.Left,
                     static_cast<int>(static_cast<short>(HIWORD(Message.LParam))) - wr.Top};
      Message.Result = BarFloatingHitTest(Frame(), p);
      return;
    }
    case WM_NCPAINT:
    case WM_NCACTIVATE: {
      // The answer 1 lets the activation change go ahead. The inherited handling is left out,
      // since it would draw the system's own frame over this one.
      if (Message.Msg == WM_NCACTIVATE) Message.Result = 1;
      HDC dc = GetWindowDC(Handle());
      if (Message.Msg == WM_NCPAINT) SelectNCUpdateRgn(Handle(), dc, reinterpret_cast<HRGN>(Message.WParam));
      // The caption also looks active when the form it belongs to is active, so that the form and
      // its floating windows appear as one.
      DrawNCArea(dc, GetActiveWindow() == Handle() || (parentForm_ && GetActiveWindow() == FormWindow(parentForm_)));
      ReleaseDC(Handle(), dc);
      return;
    }
    case WM_PRINT:
      Message.Result = HandleWMPrint(
          Handle(), Message, [this](HWND, HDC DC, void*) { DrawNCArea(DC, true); }, nullptr);
      return;
    case WM_NCLBUTTONDOWN: {
      if (!bar) break;
      const int code = static_cast<int>(Message.WParam);
      if (code == HT_BAR_CLOSE) {
        TRect wr;
        GetWindowRect(Handle(), &wr);
        const TRect button = BarFloatingCloseButtonRect(Frame());
        HDC dc = GetWindowDC(Handle());
        ScopeGuard releaseDC([&] { ReleaseDC(Handle(), dc); });
        const bool clicked = TrackButton(Handle(), button, [&](bool pushed) {
          closePushed_ = pushed;
          DrawCloseButton(dc, button, pushed);
        });
        closePushed_ = false;
        if (clicked) bar->Close();
        return;
      }
      if (code == HT_BAR_CAPTION) {
        bar->BeginDragLoop(TPoint{static_cast<short>(LOWORD(Message.LParam)), static_cast<short>(HIWORD(Message.LParam))});
        return;
      }
      // The hit codes of the edges and corners follow one another from HTLEFT to HTBOTTOMRIGHT, so
      // a range check covers all eight.
      if (code >= HTLEFT && code <= HTBOTTOMRIGHT && bar->Resizable()) {
        bar->BeginSizing(code);
        return;
      }
      break;
    }
    case WM_NCLBUTTONDBLCLK:
      if (bar && Message.WParam == static_cast<WPARAM>(HT_BAR_CAPTION)) {
        bar->DoubleClick();
        return;
      }
      break;
    case WM_NCRBUTTONUP:
      if (bar && bar->HandleAllocated()) {
        // The frame has no menu of its own and passes the request to the window inside. Non-client
        // messages carry screen coordinates, which is what WM_CONTEXTMENU expects.
        SendMessage(bar->Handle(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(bar->Handle()), Message.LParam);
        return;
      }
      break;
    case WM_CLOSE:
      // Alt+F4 on a floating window closes its form.
      if (HWND form = FormWindow(parentForm_)) SendMessage(form, WM_CLOSE, 0, 0);
      return;
    case WM_MOUSEACTIVATE:
      // A click does not take the activation away from the form. The frame is raised by hand,
      // since the activation that would normally do it does not happen.
      Message.Result = MA_NOACTIVATE;
      SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      if (bar && bar->FloatingMode() == fmOnTopOfParentForm && bar->ActivateParent()) {
        if (TCustomForm* f = GetMDIParentOf(parentForm_); f && f->HandleAllocated()) {
          SetActiveWindow(f->Handle());
          SetWindowPos(f->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
          // The form stays below its floating windows.
          SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
      }
      return;
    case WM_ACTIVATE:
      TCustomForm::Dispatch(Message);
      // The form loses the activation to the frame but is told to keep drawing its caption as
      // active, and is told again when the frame becomes inactive.
      if (HWND form = FormWindow(parentForm_))
        SendMessage(form, WM_NCACTIVATE, LOWORD(Message.WParam) != WA_INACTIVE, 0);
      return;
    case WM_MOVE:
      TCustomForm::Dispatch(Message);
      if (bar && bar->OnMove) bar->OnMove(bar);
      return;
    case CM_DIALOGKEY:
      // Escape without Shift, Ctrl or Alt gives the focus back to the form; with one of them held
      // it goes the ordinary way.
      if (Message.WParam == VK_ESCAPE && GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 &&
          GetKeyState(VK_MENU) >= 0 && parentForm_) {
        parentForm_->SetFocus();
        Message.Result = 1;
        return;
      }
      break;
    case CM_TEXTCHANGED:
      TCustomForm::Dispatch(Message);
      RedrawNCArea();
      return;
    case CM_SHOWINGCHANGED:
      if (HandleAllocated()) {
        // Replaces the inherited showing, so that a frame that should stay hidden does not appear
        // and one that shows is not activated.
        SetShouldShow(shouldShow_);
        return;
      }
      break;
    default: break;
  }
  TCustomForm::Dispatch(Message);
}
