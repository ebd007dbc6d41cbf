// The dock tree of a site docked into by code.

#include "platform/gui/DockTree.h"

#include <algorithm>

#include "platform/gui/ExtCtrls.h"

TDockTree::TDockTree(TWinControl* DockSite) : site_(DockSite) {}

TDockTree::~TDockTree() = default;

void TDockTree::InsertControl(TControl* Control) {
  // A control already docked is ignored, so each one has a single zone.
  if (!Control || std::find(zones_.begin(), zones_.end(), Control) != zones_.end()) return;
  zones_.push_back(Control);
  ResetBounds();
}

void TDockTree::RemoveControl(TControl* Control) {
  auto it = std::find(zones_.begin(), zones_.end(), Control);
  if (it == zones_.end()) return;
  zones_.erase(it);
  ResetBounds();
  // The remaining zones grow over the freed place, so the grabbers painted on the site itself have
  // to be drawn again.
  site_->Invalidate();
}

bool TDockTree::GrabbersOnLeft() const { return site_->Align() == alTop || site_->Align() == alBottom; }

TRect TDockTree::DockArea() { return site_->ClientRect(); }

TRect TDockTree::ZoneRect(int Index) {
  TRect r = DockArea();
  int n = ZoneCount();
  if (n == 0 || Index < 0 || Index >= n) return TRect{};
  if (GrabbersOnLeft()) {
    // The remainder of the division goes to the last zone: a width of 100 for three zones gives
    // 33, 33 and 34.
    int w = r.Width() / n;
    int left = r.Left + Index * w;
    return Rect(left, r.Top, Index == n - 1 ? r.Right : left + w, r.Bottom);
  }
  int h = r.Height() / n;
  int top = r.Top + Index * h;
  return Rect(r.Left, top, r.Right, Index == n - 1 ? r.Bottom : top + h);
}

void TDockTree::ResetBounds() {
  for (int i = 0; i < ZoneCount(); ++i) {
    TRect r = ZoneRect(i);
    AdjustDockRect(zones_[static_cast<size_t>(i)], r);
    // A zone smaller than the grabber would turn inside out: 10 pixels less a 12-pixel grabber
    // gives Left 12 and Right 10, which becomes width 0.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    zones_[static_cast<size_t>(i)]->SetBoundsRect(r);
  }
}

void TDockTree::AdjustDockRect(TControl* Control, TRect& ARect) {
  (void)Control;
  if (GrabbersOnLeft()) ARect.Left += grabberSize_;
  else ARect.Top += grabberSize_;
}

void TDockTree::PaintSite(HDC DC) {
  TCanvas canvas;
  canvas.SetHandle(DC);
  for (int i = 0; i < ZoneCount(); ++i) {
    TControl* c = zones_[static_cast<size_t>(i)];
    // A hidden control keeps its zone but shows no grabber.
    if (c->Visible()) PaintDockFrame(&canvas, c, ZoneRect(i));
  }
  canvas.SetHandle(nullptr);
}

void TDockTree::PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect) {
  (void)Control;
  // Two raised bars along the grabber strip.
  for (int bar = 0; bar < 2; ++bar) {
    // Each bar is 3 pixels thick, at 2 to 5 and 6 to 9 of the strip.
    TRect r = GrabbersOnLeft() ? Rect(ARect.Left + 2 + bar * 4, ARect.Top + 2, ARect.Left + 5 + bar * 4, ARect.Bottom - 2)
                               : Rect(ARect.Left + 2, ARect.Top + 2 + bar * 4, ARect.Right - 2, ARect.Top + 5 + bar * 4);
    Frame3D(Canvas, r, clBtnHighlight, clBtnShadow, 1);
  }
}

bool ManualDock(TControl* Control, TWinControl* Site) {
  auto* site = dynamic_cast<IDockSite*>(Site);
  if (!Control || !site) return false;
  // The site's window rectangle on the screen; the control docks at its
  // centre.
  TRect influence = Site->BoundsRect();
  if (TWinControl* parent = Site->Parent()) {
    // A child's bounds are in its parent's client coordinates and are moved to the screen's here.
    const TPoint o = parent->ClientToScreen(TPoint{0, 0});
    OffsetRect(influence, o.X, o.Y);
  }
  // Fixed before GetSiteInfo runs, so a rectangle changed there does not move the docking point.
  const TPoint at{(influence.Left + influence.Right) / 2, (influence.Top + influence.Bottom) / 2};
  bool canDock = true;
  site->GetSiteInfo(Control, influence, at, canDock);
  if (!canDock) return false;
  bool accept = true;
  const TPoint client = Site->ScreenToClient(at);
  site->DockOver(Control, client.X, client.Y, accept);
  if (!accept) return false;
  if (Control->Parent() != Site) {
    // The old site must release the control before the parent changes; afterwards UndockControl
    // would ask the new site, and the old tree would keep a zone for a control that has left.
    if (!UndockControl(Control)) return false;
    Control->SetParent(Site);
  }
  if (TDockTree* tree = site->DockManager()) tree->InsertControl(Control);
  Site->Invalidate();
  // Told last, when the parent and the zone are already in place.
  site->DockDropped(Control);
  return true;
}

bool UndockControl(TControl* Control) {
  // A control without a parent is docked nowhere, so there is nobody to ask.
  if (!Control || !Control->Parent()) return true;
  if (auto* site = dynamic_cast<IDockSite*>(Control->Parent())) {
    if (!site->UnDocking(Control)) return false;
    if (TDockTree* tree = site->DockManager()) tree->RemoveControl(Control);
  }
  return true;
}
