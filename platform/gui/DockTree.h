#pragma once
// Docking by code: a dock site's manager lays the controls docked into it
// out side by side, one zone each, and paints a grabber beside each one.
// Dragging controls into a site with the mouse is not offered.

#include <vector>

#include "platform/gui/Controls.h"

class TDockTree : public TObject {
public:
  explicit TDockTree(TWinControl* DockSite);
  ~TDockTree() override;
  TDockTree(const TDockTree&) = delete;
  TDockTree& operator=(const TDockTree&) = delete;

  TWinControl* DockSite() const { return site_; }
  // Docks (or undocks) a control of the site; the zones are laid out anew.
  void InsertControl(TControl* Control);
  void RemoveControl(TControl* Control);
  int ZoneCount() const { return static_cast<int>(zones_.size()); }
  TControl* ZoneControl(int Index) const { return zones_.at(static_cast<size_t>(Index)); }
  // A zone's rectangle in the site's client area, grabber included.
  TRect ZoneRect(int Index);
  // The part of the site's client area the zones share.
  virtual TRect DockArea();
  // Lays the docked controls out over the site's client area: side by side
  // in a site aligned to the top or bottom, else one above the other.
  void ResetBounds();
  // Paints every zone's grabber on the site.
  virtual void PaintSite(HDC DC);
  // The place of a docked control inside its zone (the default takes a
  // 12-pixel grabber off the left or the top).
  virtual void AdjustDockRect(TControl* Control, TRect& ARect);
  // The grabber of a zone; the default draws two raised bars.
  virtual void PaintDockFrame(TCanvas* Canvas, TControl* Control, const TRect& ARect);

protected:
  bool GrabbersOnLeft() const;
  int GrabberSize() const { return grabberSize_; }
  void SetGrabberSize(int v) { grabberSize_ = v; }

private:
  TWinControl* site_;
  std::vector<TControl*> zones_;
  int grabberSize_ = 12;
};

// A windowed control that takes docked controls.
class IDockSite {
public:
  virtual ~IDockSite() = default;
  // Null when the site lays out its docked controls itself.
  virtual TDockTree* DockManager() = 0;
  // Asked first whether the site takes the control at all; InfluenceRect
  // (screen) starts as the site's window rectangle, MousePos is the screen
  // point the control docks at, CanDock starts true.
  virtual void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) {
    (void)Client;
    (void)InfluenceRect;
    (void)MousePos;
    (void)CanDock;
  }
  // Then whether it accepts the control at that point (client
  // coordinates of the site); Accept starts true.
  virtual void DockOver(TControl* Client, int X, int Y, bool& Accept) {
    (void)Client;
    (void)X;
    (void)Y;
    (void)Accept;
  }
  // Told after a control was docked into the site by code.
  virtual void DockDropped(TControl* Client) { (void)Client; }
  // Asked before a docked control is taken out; false keeps it docked.
  virtual bool UnDocking(TControl* Client) {
    (void)Client;
    return true;
  }
};

// Docks the control into the site by code: it becomes the site's child and,
// when the site has a dock manager, gets a zone. The site is asked first
// (GetSiteInfo, then DockOver at the centre of its influence rectangle).
// False when Site is no dock site, it refuses the control, or the site
// holding the control refuses to let it go.
bool ManualDock(TControl* Control, TWinControl* Site);
// Takes a docked control out of its site's zones (it stays the child);
// false when the site refused to let it go.
bool UndockControl(TControl* Control);
