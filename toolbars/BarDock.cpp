#include "toolbars/BarDock.h"

#include <algorithm>
#include <climits>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Messages.h"
#include "platform/gui/WindowPrint.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarHint.h"

namespace {

bool IsDestroying(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csDestroying); }
bool IsDesigning(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csDesigning); }
bool IsLoading(const TComponent* C) { return C->ComponentState().Contains(TComponentStateE::csLoading); }

// Orders by DockRow, then DockPos; equal windows keep their list order.
void SortByRowAndPos(std::vector<TBarCustomDockableWindow*>& List) {
  std::stable_sort(List.begin(), List.end(), [](TBarCustomDockableWindow* a, TBarCustomDockableWindow* b) {
    if (a->DockRow() != b->DockRow()) return a->DockRow() < b->DockRow();
    return a->DockPos() < b->DockPos();
  });
}

// One window's place while the dock arranges.
struct WorkPos {
  TBarCustomDockableWindow* Bar = nullptr;
  int Row = 0;
  int VisRow = -1;  // -1: not shown on this dock
  int Pos = 0;
  int Gap = 0;
  int FullLen = 0;
  int MinLen = 0;
  int CurLen = 0;
  int Overlap = 0;
  TBarShrinkMode Mode = bsmNone;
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
  if (background_) background_->UnregisterChanges(this);
  // The windows forget this dock before the control below takes them out.
  for (TBarCustomDockableWindow* bar : std::vector(dockList_)) bar->DockGone(this);
  for (TBarCustomDockableWindow* bar : std::vector(visibleList_)) bar->DockGone(this);
  dockList_.clear();
  visibleList_.clear();
}

TBarDockType TBarDock::DockType() const { return Vertical() ? dtLeftRight : dtTopBottom; }

void TBarDock::SetPosition(TBarDockPosition Value) {
  if (Value == position_) return;
  if (ControlCount() > 0)
    throw EInvalidOperation("Cannot change Position of a TBarDock if it already contains controls");
  position_ = Value;
  static constexpr TAlign kAligns[] = {alTop, alBottom, alLeft, alRight};
  SetAlign(kAligns[static_cast<int>(Value)]);
  ArrangeToolbars();
}

void TBarDock::SetParent(TWinControl* AParent) {
  if (dynamic_cast<TBarDock*>(AParent) || dynamic_cast<TBarCustomDockableWindow*>(AParent) ||
      dynamic_cast<TBarFloatingWindowParent*>(AParent))
    throw EInvalidOperation("A TBarDock control cannot be placed inside a tool window or another TBarDock");
  TCustomControl::SetParent(AParent);
}

int TBarDock::ExtraWidth() const {
  return (boundLines_.Contains(blLeft) ? 1 : 0) + (boundLines_.Contains(blRight) ? 1 : 0);
}
int TBarDock::ExtraHeight() const {
  return (boundLines_.Contains(blTop) ? 1 : 0) + (boundLines_.Contains(blBottom) ? 1 : 0);
}

void TBarDock::SetBoundLines(TBarDockBoundLines Value) {
  if (Value == boundLines_) return;
  boundLines_ = Value;
  RecalcNCArea(this);
  ArrangeToolbars();
  InvalidateAll(this);
}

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

void TBarDock::RepaintBackgrounds() {
  if (!HandleAllocated()) return;
  InvalidateAll(this);
  for (TBarCustomDockableWindow* bar : visibleList_)
    if (bar->HandleAllocated()) InvalidateAll(bar);
}

void TBarDock::BeginUpdate() { ++arrangeLock_; }

void TBarDock::EndUpdate() {
  if (arrangeLock_ > 0 && --arrangeLock_ == 0 && arrangePending_) ArrangeToolbars();
}

bool TBarDock::ToolbarVisibleOnDock(TBarCustomDockableWindow* Bar) {
  return Bar->Parent() == this && (Bar->Visible() || IsDesigning(Bar));
}

bool TBarDock::HasVisibleToolbars() {
  return std::any_of(dockList_.begin(), dockList_.end(),
                     [this](TBarCustomDockableWindow* b) { return ToolbarVisibleOnDock(b); });
}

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

int TBarDock::HighestRow(bool Effective) {
  int highest = -1;
  for (TBarCustomDockableWindow* bar : dockList_)
    highest = std::max(highest, Effective ? bar->EffectiveDockRow() : bar->DockRow());
  return highest;
}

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

void TBarDock::CommitEffectivePositions() {
  for (TBarCustomDockableWindow* bar : visibleList_) {
    bar->dockRow_ = bar->effectiveDockRow_;
    bar->dockPos_ = bar->effectiveDockPos_;
  }
}

void TBarDock::Loaded() {
  TCustomControl::Loaded();
  ArrangeToolbars();
}

void TBarDock::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == background_) background_ = nullptr;
  if (auto* bar = dynamic_cast<TBarCustomDockableWindow*>(AComponent)) {
    std::erase(dockList_, bar);
    std::erase(visibleList_, bar);
  }
}

void TBarDock::AlignControls(TControl*, TRect&) { ArrangeToolbars(); }

void TBarDock::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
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

void TBarDock::ChangeSize(int Thickness) {
  if (Vertical()) {
    const int left = Align() == alRight ? Left() + Width() - Thickness : Left();
    SetBounds(left, Top(), Thickness, Height());
  } else {
    const int top = Align() == alBottom ? Top() + Height() - Thickness : Top();
    SetBounds(Left(), top, Width(), Thickness);
  }
}

void TBarDock::ArrangeToolbars() {
  // 1. Deferred while locked or loading.
  if (arrangeLock_ > 0 || IsLoading(this)) {
    arrangePending_ = true;
    return;
  }
  ++arrangeLock_;
  ScopeGuard unlock([this] {
    --arrangeLock_;
    arrangePending_ = false;
    commitPositions_ = false;
  });
  const bool vertical = Vertical();

  // 2. Nothing to show: a thin (or no) dock.
  if (!HasVisibleToolbars()) {
    ChangeSize(IsDesigning(this) ? 9 : fixAlign_ ? 1 : 0);
    return;
  }

  // 3. The length a row may take.
  const TRect client = ClientRect();
  const int rowLimit = std::max(0, vertical ? client.Height() - ExtraHeight() : client.Width() - ExtraWidth());

  // 4. Windows on their way out leave; one row for all when asked.
  std::erase_if(dockList_, [](TBarCustomDockableWindow* b) { return IsDestroying(b); });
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
  std::vector<TBarCustomDockableWindow*> list = dockList_;
  SortByRowAndPos(list);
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
    for (std::size_t i = 0; i < work.size(); ++i) {
      WorkPos& w = work[i];
      if (w.VisRow != row) continue;
      TPoint base, nc;
      w.Bar->GetBaseSize(base);
      w.Base = base;
      w.Bar->GetDockedNCAreaSizeFor(this, nc);
      w.FullLen = w.CurLen = vertical ? base.Y + nc.Y : base.X + nc.X;
      w.Mode = w.Bar->GetShrinkMode();
      int minLen = 0;
      w.Bar->GetMinShrinkSize(minLen);
      w.MinLen = std::min(minLen, w.FullLen);
      w.Gap = w.Overlap = 0;
      w.Rearranged = false;
      total += w.Mode == bsmChevron ? w.MinLen : w.FullLen;
      if (!r.empty() && total > rowLimit && !limitToOneRow_) {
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
    for (std::size_t i = 0; i < r.size(); ++i) {
      WorkPos& w = *r[i];
      long long wanted = w.Pos;
      if (i == 0 && (w.Bar->fullSize_ || w.Bar->stretch_)) wanted = 0;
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
      for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i]->Bar != dragged || r[i]->Overlap <= 0) continue;
        int need = r[i]->Overlap, taken = 0;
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
    for (std::size_t i = r.size(); i-- > 0;) {
      const long long excess = rowLength() - rowLimit;
      if (excess <= 0) break;
      r[i]->Gap -= static_cast<int>(std::min<long long>(excess, r[i]->Gap));
    }

    // f. Chevron windows before an overlapping window give up the overlap.
    if (rowLength() > rowLimit) {
      long long left = rowLength() - rowLimit, amount = 0;
      for (std::size_t i = 0; i < r.size() && left > 0; ++i) {
        amount = std::min(amount + r[i]->Overlap, left);
        for (std::size_t j = i; j-- > 0 && amount > 0;) {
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
    for (std::size_t i = 0; i < r.size(); ++i) {
      WorkPos& w = *r[i];
      if (w.Bar->fullSize_ || w.Bar->stretch_) {
        w.CurLen += w.Gap;
        w.Gap = 0;
      }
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
      const int shrunk = w.CurLen < w.FullLen ? w.CurLen : 0;
      TPoint size = w.Base;
      if (w.Mode != bsmNone && shrunk != w.Bar->currentSize_) {
        w.Bar->currentSize_ = shrunk;
        size = w.Bar->ArrangeControls(dockType);
        w.Rearranged = true;
      }
      w.Bar->currentSize_ = shrunk;
      int across = vertical ? w.Base.X : w.Base.Y;
      if (w.Mode == bsmWrap && shrunk != 0) {
        TPoint nc;
        w.Bar->GetDockedNCAreaSizeFor(this, nc);
        across = w.Rearranged ? (vertical ? size.X : size.Y)
                              : (vertical ? w.Bar->Width() - nc.X : w.Bar->Height() - nc.Y);
      }
      thickness = std::max(thickness, across);
    }
    if (!r.empty()) thickness += 4;
    for (WorkPos* w : r) {
      w->Bar->rowThickness_ = thickness;
      ++w->Bar->updatingBounds_;
      ScopeGuard done([w] { --w->Bar->updatingBounds_; });
      if (vertical)
        w->Bar->SetBounds(offset, w->Pos, thickness, w->CurLen);
      else
        w->Bar->SetBounds(w->Pos, offset, w->CurLen, thickness);
      if (w->Rearranged) w->Bar->Arrange();
    }
    offset += thickness;
  }

  // 11. The dock takes the rows' thickness, its aligned edge kept.
  ChangeSize((vertical ? ExtraWidth() : ExtraHeight()) + offset);
}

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
      HDC dc = GetWindowDC(Handle());
      SelectNCUpdateRgn(Handle(), dc, reinterpret_cast<HRGN>(Message.WParam));
      DrawBoundLines(dc);
      ReleaseDC(Handle(), dc);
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

TBarCustomDockableWindow::TBarCustomDockableWindow(TComponent* AOwner) : TCustomControl(AOwner) {}

TBarCustomDockableWindow::~TBarCustomDockableWindow() {
  // Out of every dock's lists before the control below goes; an arrange
  // that this starts passes over the window.
  Destroying();
  if (currentDock_) {
    currentDock_->UpdateVisibleList(this, true);
    currentDock_->SetMembership(false, this);
  }
  if (lastDock_ && lastDock_ != currentDock_) lastDock_->SetMembership(false, this);
  currentDock_ = lastDock_ = nullptr;
  docked_ = floating_ = false;
}

void TBarCustomDockableWindow::DockGone(TBarDock* Dock) {
  if (currentDock_ == Dock) {
    currentDock_ = nullptr;
    docked_ = false;
  }
  if (lastDock_ == Dock) lastDock_ = nullptr;
}

int TBarCustomDockableWindow::DragHandleSize() const {
  if (closeButtonWhenDocked_) return 14;
  switch (dragHandleStyle_) {
    case dhDouble: return 9;
    case dhNone: return 0;
    default: return 6;
  }
}

void TBarCustomDockableWindow::GetDockedNCAreaSizeFor(TBarDock* Dock, TPoint& Size) {
  Size = TPoint{4, 4};
  if (!Dock->AllowsDrag()) return;
  if (Dock->DockType() == dtLeftRight)
    Size.Y += DragHandleSize();
  else
    Size.X += DragHandleSize();
}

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

void TBarCustomDockableWindow::SetDragFlags(bool Dragging, bool KeepOrder, bool OwnRow) {
  dragMode_ = Dragging;
  dragSplitting_ = KeepOrder;
  dragCanSplit_ = OwnRow;
}

void TBarCustomDockableWindow::SetCurrentDock(TBarDock* Value) {
  if (IsLoading(this)) return;
  if (Value)
    SetParent(Value);
  else
    SetParent(GetToolWindowParentForm(this));
}

void TBarCustomDockableWindow::SetLastDock(TBarDock* Value) {
  if (useLastDock_ && docked_ && currentDock_) Value = currentDock_;
  if (Value == lastDock_) return;
  if (lastDock_) {
    if (lastDock_ != Parent()) lastDock_->SetMembership(false, this);
    lastDock_->RemoveFreeNotification(this);
  }
  lastDock_ = Value;
  if (Value) {
    useLastDock_ = true;
    Value->FreeNotification(this);
    Value->SetMembership(true, this);
  }
}

void TBarCustomDockableWindow::SetUseLastDock(bool Value) {
  if (Value == useLastDock_) return;
  useLastDock_ = Value;
  SetLastDock(Value ? currentDock_ : nullptr);
}

void TBarCustomDockableWindow::BeginUpdate() { ++arrangeLock_; }

void TBarCustomDockableWindow::EndUpdate() {
  if (arrangeLock_ > 0 && --arrangeLock_ == 0 && arrangePending_) {
    arrangePending_ = false;
    Arrange();
  }
}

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
}

void TBarCustomDockableWindow::SetParent(TWinControl* AParent) {
  if (AParent == Parent()) {
    currentDock_ = dynamic_cast<TBarDock*>(AParent);
    docked_ = currentDock_ != nullptr;
    floating_ = dynamic_cast<TBarFloatingWindowParent*>(AParent) != nullptr;
    return;
  }
  TBarDock* oldDock = currentDock_;
  auto* newDock = dynamic_cast<TBarDock*>(AParent);
  if (oldDock) oldDock->BeginUpdate();
  if (newDock) newDock->BeginUpdate();
  ++arrangeLock_;
  ScopeGuard release([&] {
    if (newDock) newDock->EndUpdate();
    if (oldDock && oldDock != newDock) oldDock->EndUpdate();
  });
  currentSize_ = 0;
  // Leaving a dock: its list keeps the window only as its last dock.
  if (oldDock) {
    if (!(useLastDock_ && lastDock_ == oldDock)) oldDock->SetMembership(false, this);
    oldDock->UpdateVisibleList(this, true);
  }
  TCustomControl::SetParent(AParent);
  currentDock_ = newDock;
  docked_ = newDock != nullptr;
  floating_ = dynamic_cast<TBarFloatingWindowParent*>(AParent) != nullptr;
  effectiveDockRow_ = -1;
  // Entering one.
  if (newDock) {
    if (useLastDock_) {
      SetLastDock(newDock);
      newDock->UpdateVisibleList(this, false);
    } else {
      newDock->SetMembership(true, this);
    }
  }
  --arrangeLock_;
  arrangePending_ = false;
  if (!IsDestroying(this) && AParent) Arrange();
}

void TBarCustomDockableWindow::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove) {
    if (AComponent == currentDock_) DockGone(currentDock_);
    if (AComponent == lastDock_) lastDock_ = nullptr;
  }
}

void TBarCustomDockableWindow::Loaded() {
  TCustomControl::Loaded();
  Arrange();
}

void TBarCustomDockableWindow::Dispatch(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (Message.Msg == CM_VISIBLECHANGED && currentDock_) currentDock_->UpdateVisibleList(this, false);
}

// ---------------------------------------------------------------------------

TBarFloatingWindowParent::TBarFloatingWindowParent(TComponent* AOwner) : TCustomForm(AOwner) {}
