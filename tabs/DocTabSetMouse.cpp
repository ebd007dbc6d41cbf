// The tab bar's mouse: selecting by click, hover, the close boxes and the
// bar's close button, closing on release, and rearranging by dragging.

#include "tabs/DocTabSet.h"

using namespace doctabs;

// Turns mouse points into slots, the tabs as the last layout placed them, and adds firstIndex_ to
// get places on the bar. Pressing selects a tab and may start a drag, releasing over a close box
// closes the selected tab, and dropping moves it. Pressed and hot buttons are drawn straight onto
// the window until the next full paint shows them normal again. Side bars swap the two axes.
bool TDocTabSet::InTabRow(int X, int Y) const {
  int across = Side() ? X : Y;
  return across <= extent_;
}

int TDocTabSet::HitTest(int X, int Y) const {
  if (Side()) {
    if (X < 0 || X > width_) return -1;
  } else if (Y < 0 || Y > height_) {
    return -1;
  }
  // The slot counts from the first tab in view: with firstIndex_ 2, slot 1 is place 3.
  int s = SlotAt(slots_, Side() ? Y : X, 0, 9);
  return s < 0 ? -1 : firstIndex_ + s;
}

bool TDocTabSet::InSelectedCloseBox(int X, int Y) const {
  int s = SelectedSlot();
  if (s < 0) return false;
  TRect hit = CloseBoxHitRect(tabPosition_, SlotRect(s), tabMargin_->LeftMargin(), tabMargin_->TopMargin());
  return PtInRect(hit, TPoint{X, Y});
}

void TDocTabSet::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || slots_.empty()) return;
  bool selected = false;
  int across = Side() ? X : Y;
  if (across <= extent_) {
    int d = across < extent_ / 2 ? 3 : 4;
    int s = SlotAt(slots_, Side() ? Y : X, d, d);
    if (s >= 0) {
      SetTabIndex(firstIndex_ + s);
      selected = true;
    }
  }
  // Tested after the selection, so it concerns the tab that is selected now.
  if (!Designing() && SelectedHasClose()) {
    if (closeButtonAt_ == cbTabSet) {
      if (PtInRect(BarButtonHitRect(tabPosition_, ClientWidth(), ClientHeight()), TPoint{X, Y})) {
        DrawBarButtonOn(Canvas()->Handle(), true, true);
        barButtonPressed_ = true;
      }
    } else if (InSelectedCloseBox(X, Y)) {
      DrawSelectedCloseBox(TCloseBoxState::Pressed);
      // Pressing the close box must not start a drag.
      selected = false;
    }
  }
  // The drag begins after 6 pixels of movement, so a plain click stays a click.
  if (tabRearrange_ && selected) BeginDrag(false, 6);
}

void TDocTabSet::MouseMove(TShiftState Shift, int X, int Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (!trackingLeave_ && HandleAllocated()) {
    TRACKMOUSEEVENT tme;
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = Handle();
    trackingLeave_ = TrackMouseEvent(&tme);
  }
  if (Designing() || ShownCount() == 0 || !InTabRow(X, Y)) return;
  if (tabBackGround_->Empty()) {
    int h = HitTest(X, Y);
    // Repaints when the pointer reaches another tab, and only if a hover colour is set.
    if (h >= 0 && h != hoverIndex_) {
      hoverIndex_ = h;
      if (tabHoverColor_ != clNone || tabHoverColorTo_ != clNone) Changed();
    }
  }
  if (closeButtonAt_ == cbTabSet) {
    if (barButtonPressed_ &&
        !PtInRect(BarButtonHitRect(tabPosition_, ClientWidth(), ClientHeight()), TPoint{X, Y})) {
      DrawBarButtonOn(Canvas()->Handle(), false, true);
      barButtonPressed_ = false;
    }
  } else if (SelectedHasClose() && SelectedSlot() >= 0) {
    bool inside = InSelectedCloseBox(X, Y);
    // Drawn on crossing the box's edge, not on every move.
    if (closeHot_ && !inside) {
      DrawSelectedCloseBox(TCloseBoxState::Normal);
      closeHot_ = false;
    } else if (!closeHot_ && inside) {
      DrawSelectedCloseBox(TCloseBoxState::Hot);
      closeHot_ = true;
    }
  }
}

void TDocTabSet::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (Button != TMouseButton::mbLeft || Designing() || slots_.empty() || !InTabRow(X, Y)) return;
  if (!SelectedHasClose()) return;
  bool close = closeButtonAt_ == cbTabSet
                   ? PtInRect(BarButtonHitRect(tabPosition_, ClientWidth(), ClientHeight()), TPoint{X, Y})
                   : InSelectedCloseBox(X, Y);
  if (close) CloseActiveTab();
}

void TDocTabSet::MouseLeft() {
  if (tabBackGround_->Empty() && hoverIndex_ != -1) {
    hoverIndex_ = -1;
    Changed();
  }
}

void TDocTabSet::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // A default answer, accepting the bar's own drag over a tab; the handler may overrule it.
  Accept = Source == this && InTabRow(X, Y) && HitTest(X, Y) >= 0;
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TDocTabSet::DragDrop(TObject* Source, int X, int Y) {
  if (Source == this && tabIndex_ >= 0) {
    int i = HitTest(X, Y);
    if (i >= 0 && i != tabIndex_) {
      int old = tabIndex_;
      TTabCollectionItem* item = ItemAt(old);
      i = DropPosition(i, old, Side() ? Y : X, slots_[static_cast<size_t>(i - firstIndex_)]);
      // MoveTo keeps the dragged tab selected, so the SetTabIndex below normally finds nothing to
      // change. A drop that leaves the tab in place raises no OnTabMoved.
      if (item->MoveTo(i)) {
        SetTabIndex(i);
        if (OnTabMoved) OnTabMoved(this, old, i);
      }
    }
  }
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}
