#pragma once
// The splitter: two panes side by side or stacked with a bar between that
// the user drags (a halftone line on the screen, or the panes following the
// mouse), an optional hot spot on the bar that closes one pane with a click
// and opens it again with the next, limits in pixels or percent, and a pane
// that keeps its extent when the splitter is resized. The size panel: an
// aligned panel with such a bar on its inner edge that resizes the panel.

#include <functional>
#include <memory>

#include "controls/UiPanel.h"
#include "platform/core/Classes.h"

enum class TFixedPane { fpUpperLeft, fpLowerRight };
enum class TSplitterStyle { ssStandard, ssGroove, ssBump };
enum class THotSpotDirection { hsdMin, hsdMax, hsdBoth };
enum class TSelectedPane { spUpperLeft, spLowerRight };

// AllowChange enters true; a handler clearing it keeps the bar where it is.
using TPositionChangingEvent = std::function<void(TObject* Sender, int NewPos, bool& AllowChange)>;
// A control docked into a pane (DockDrop) or taken out of it (UnDock; the
// handler may refuse by clearing Allow).
using TPaneGetSiteInfoEvent =
    std::function<void(TObject* Sender, TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock)>;
using TPaneDockOverEvent = std::function<void(TObject* Sender, TControl* Client, int X, int Y, bool& Accept)>;
using TPaneDockDropEvent = std::function<void(TObject* Sender, TControl* Client)>;
using TPaneUnDockEvent = std::function<void(TObject* Sender, TControl* Client, bool& Allow)>;

class TUiSplitter;

// The halftone pattern of drag lines: 8 x 8, white with every pixel whose
// x + y is odd black. Drawn with PATINVERT twice at one place it leaves
// nothing.
class THalftoneBrush {
public:
  THalftoneBrush();
  ~THalftoneBrush();
  THalftoneBrush(const THalftoneBrush&) = delete;
  THalftoneBrush& operator=(const THalftoneBrush&) = delete;
  HBITMAP Pattern() const { return pattern_; }
  // Inverts a screen rectangle through the pattern.
  void InvertOnScreen(const TRect& ScreenRect) const;

private:
  HBITMAP pattern_ = nullptr;
  HBRUSH brush_ = nullptr;
};

// The four splitter cursors, pictures of our own registered by name once.
HCURSOR SplitterCursor(const char* Name);

class TUiSplitterPane : public TUiCustomPanel {
public:
  explicit TUiSplitterPane(TComponent* AOwner);
  TUiSplitter* Splitter() const { return splitter_; }
  void SetSplitter(TUiSplitter* v) { splitter_ = v; }
  // Shows or hides the pane, then lays the splitter out again.
  void SetPaneVisible(bool v);

  TPaneGetSiteInfoEvent OnGetSiteInfo;
  TPaneDockOverEvent OnDockOver;
  TPaneDockDropEvent OnDockDrop;
  TPaneUnDockEvent OnUnDock;

  void Dispatch(TMessage& Message) override;
  void GetSiteInfo(TControl* Client, TRect& InfluenceRect, TPoint MousePos, bool& CanDock) override;
  void DockOver(TControl* Client, int X, int Y, bool& Accept) override;
  void DockDropped(TControl* Client) override;
  bool UnDocking(TControl* Client) override;
  void Paint() override;

private:
  TUiSplitter* splitter_ = nullptr;
};

// The published settings of one pane.
class TUiPaneData : public TPersistent {
public:
  explicit TUiPaneData(TUiSplitterPane* Pane) : pane_(Pane) {}
  TUiSplitterPane* Pane() const { return pane_; }
  TColor BorderColor() const { return pane_->BorderColor(); }
  void SetBorderColor(TColor v) { pane_->SetBorderColor(v); }
  TFrameStyle BorderInner() const { return pane_->BorderInner(); }
  void SetBorderInner(TFrameStyle v) { pane_->SetBorderInner(v); }
  TFrameStyle BorderOuter() const { return pane_->BorderOuter(); }
  void SetBorderOuter(TFrameStyle v) { pane_->SetBorderOuter(v); }
  int BorderWidth() const { return pane_->BorderWidth(); }
  void SetBorderWidth(int v) { pane_->SetBorderWidth(v); }
  TColor Color() const { return pane_->Color(); }
  void SetColor(TColor v) { pane_->SetColor(v); }
  TColor FlatColor() const { return pane_->FlatColor(); }
  void SetFlatColor(TColor v) { pane_->SetFlatColor(v); }
  bool DockSite() const { return pane_->DockSite(); }
  void SetDockSite(bool v) { pane_->SetDockSite(v); }
  bool ShowDockClientCaptions() const { return pane_->ShowDockClientCaptions(); }
  void SetShowDockClientCaptions(bool v) { pane_->SetShowDockClientCaptions(v); }
  bool Visible() const { return pane_->Visible(); }
  void SetVisible(bool v) { pane_->SetPaneVisible(v); }
  void Assign(const TUiPaneData& Source);
  void DefineProperties(TFiler* Filer) override;

private:
  TUiSplitterPane* pane_;
};

class TUiSplitter : public TUiCustomPanel {
public:
  explicit TUiSplitter(TComponent* AOwner);
  ~TUiSplitter() override;

  static constexpr int kClosedToMax = 2147483647;

  TOrientation Orientation() const { return orientation_; }
  virtual void SetOrientation(TOrientation v);
  int Position() const { return position_; }
  virtual void SetPosition(int v);
  virtual void SetPositionAndRestore(int v);
  int Percent() const { return percent_; }
  virtual void SetPercent(int v);
  int PercentMin() const { return percentMin_; }
  virtual void SetPercentMin(int v);
  int PercentMax() const { return percentMax_; }
  virtual void SetPercentMax(int v);
  int MarginMin() const { return marginMin_; }
  virtual void SetMarginMin(int v);
  int MarginMax() const { return marginMax_; }
  virtual void SetMarginMax(int v);
  bool UsePercent() const { return usePercent_; }
  virtual void SetUsePercent(bool v);
  TFixedPane FixedPane() const { return fixedPane_; }
  virtual void SetFixedPane(TFixedPane v);
  TSplitterStyle SplitterStyle() const { return splitterStyle_; }
  virtual void SetSplitterStyle(TSplitterStyle v);
  Word SplitterWidth() const { return splitterWidth_; }
  virtual void SetSplitterWidth(Word v);
  bool LockBar() const { return lockBar_; }
  void SetLockBar(bool v) { lockBar_ = v; }
  bool RealTimeDrag() const { return realTimeDrag_; }
  void SetRealTimeDrag(bool v) { realTimeDrag_ = v; }
  bool HotSpotVisible() const { return hotSpotVisible_; }
  virtual void SetHotSpotVisible(bool v);
  TColor HotSpotHighlight() const { return hotSpotHighlight_; }
  virtual void SetHotSpotHighlight(TColor v);
  bool HotSpotIgnoreMargins() const { return hotSpotIgnoreMargins_; }
  void SetHotSpotIgnoreMargins(bool v) { hotSpotIgnoreMargins_ = v; }
  THotSpotDirection HotSpotDirection() const { return hotSpotDirection_; }
  virtual void SetHotSpotDirection(THotSpotDirection v);
  int HotSpotSizePercent() const { return hotSpotSizePercent_; }
  virtual void SetHotSpotSizePercent(int v);
  TSelectedPane SelectedPane() const { return selectedPane_; }
  virtual void SetSelectedPane(TSelectedPane v) { selectedPane_ = v; }
  bool HotSpotClosed() const { return hotSpotClosed_; }
  bool HotSpotClosedToMin() const { return hotSpotClosedToMin_; }
  bool HotSpotClosedToMax() const { return hotSpotClosedToMax_; }
  int HotSpotPosition() const { return hotSpotPosition_; }

  // Index 1: the upper-left pane, 2: the lower-right one.
  virtual TUiPaneData* GetPaneData(int Index) const;
  virtual void SetPaneData(int Index, const TUiPaneData& Value);
  TUiPaneData* UpperLeft() const { return GetPaneData(1); }
  TUiPaneData* LowerRight() const { return GetPaneData(2); }
  TUiSplitterPane* UpperLeftPane() const { return pane1_; }
  TUiSplitterPane* LowerRightPane() const { return pane2_; }

  // The panel's frame setters lay the panes out again.
  void SetBorderInner(TFrameStyle v) override;
  void SetBorderOuter(TFrameStyle v) override;
  void SetBorderSides(TSides v) override;
  void SetBorderWidth(int v);

  void RestoreHotSpot();
  void ToggleHotSpot();
  virtual void ResetHotSpot();
  virtual void UpdatePanes();
  // Whether a pane is being shown through ShowControl.
  void ShowControl(TControl* AControl);

  // The bar and the hot spot in client coordinates.
  TRect BarRect() const { return barRect_; }
  TRect HotSpotRect() const { return hotSpotRect_; }
  // The largest Position the splitter can show (size less the bar and the
  // frame on both sides, at least 0).
  int PositionLimit() const;
  bool Dragging() const { return dragging_; }

  TNotifyEvent OnChange;
  TPositionChangingEvent OnChanging;
  TNotifyEvent OnHotSpotClick;
  TPaneGetSiteInfoEvent OnULGetSiteInfo, OnLRGetSiteInfo;
  TPaneDockOverEvent OnULDockOver, OnLRDockOver;
  TPaneDockDropEvent OnULDockDrop, OnLRDockDrop;
  TPaneUnDockEvent OnULUnDock, OnLRUnDock;

  TRect ClientRect() override;
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;
  void Dispatch(TMessage& Message) override;

  virtual void StoreFixedExtent();
  virtual int GetFrameWidth();
  virtual void DrawDragBar(int Pos);
  virtual void CalcHotSpotRect();
  virtual void DrawHotSpot(bool Highlighted, TPoint MousePoint);
  virtual void DrawSplitterBar();
  virtual void AdjustPosition(int& Pos);
  virtual void StoreRestoreExtent(int Pos);

protected:
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void AdjustClientRect(TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  virtual bool DoChanging(int NewPos);
  virtual void DoChange();
  virtual void DoHotSpotClick();

private:
  int Size() const;
  int Usable() const;
  int PercentToPosition(int Percent) const;
  void Resized();
  void CloseHotSpot(bool ToMinimum);
  void UpdateHotSpotHover(bool AllowBothHalves);
  void SetPositionUnchecked(int v);

  TOrientation orientation_ = orHorizontal;
  int position_ = 100;
  int percent_ = 50;
  int percentMin_ = 0, percentMax_ = 100;
  int marginMin_ = 0, marginMax_ = 0;
  bool usePercent_ = false;
  TFixedPane fixedPane_ = TFixedPane::fpUpperLeft;
  TSplitterStyle splitterStyle_ = TSplitterStyle::ssStandard;
  Word splitterWidth_ = 4;
  bool lockBar_ = false;
  bool realTimeDrag_ = false;
  bool hotSpotVisible_ = false;
  TColor hotSpotHighlight_ = clWindow;
  bool hotSpotIgnoreMargins_ = true;
  THotSpotDirection hotSpotDirection_ = THotSpotDirection::hsdMin;
  int hotSpotSizePercent_ = 40;
  TSelectedPane selectedPane_ = TSelectedPane::spUpperLeft;

  TRect barRect_{};
  TRect hotSpotRect_{};
  TUiSplitterPane* pane1_ = nullptr;
  TUiSplitterPane* pane2_ = nullptr;
  std::unique_ptr<TUiPaneData> data1_, data2_;
  std::unique_ptr<TStringList> names1_, names2_;
  bool hotSpotClosed_ = false, hotSpotClosedToMin_ = false, hotSpotClosedToMax_ = false;
  int hotSpotPosition_ = 0;
  bool hotSpotPressed_ = false;
  bool mouseOutsideHotSpot_ = true;
  bool dragging_ = false;
  int dragStartPos_ = 0;
  int dragOffset_ = 0;
  int lastDrawn_ = 0;
  int fixedExtent_ = 0;
  int restoreExtent_ = 0;
  bool inResize_ = false;
  THalftoneBrush halftone_;
  HCURSOR cursorHorz_ = nullptr, cursorHorzHot_ = nullptr, cursorVert_ = nullptr, cursorVertHot_ = nullptr;
};

// The aligned panel with a size bar on its inner edge.
class TUiCustomSizePanel : public TUiCustomPanel {
public:
  explicit TUiCustomSizePanel(TComponent* AOwner);
  ~TUiCustomSizePanel() override;

  int SizeBarWidth() const { return sizeBarWidth_; }
  virtual void SetSizeBarWidth(int v);
  TSplitterStyle SizeBarStyle() const { return sizeBarStyle_; }
  virtual void SetSizeBarStyle(TSplitterStyle v);
  bool LockBar() const { return lockBar_; }
  void SetLockBar(bool v) { lockBar_ = v; }
  bool RealTimeDrag() const { return realTimeDrag_; }
  void SetRealTimeDrag(bool v) { realTimeDrag_ = v; }
  int MarginMin() const { return marginMin_; }
  virtual void SetMarginMin(int v);
  int MarginMax() const { return marginMax_; }
  virtual void SetMarginMax(int v);
  bool HotSpotVisible() const { return hotSpotVisible_; }
  virtual void SetHotSpotVisible(bool v);
  TColor HotSpotHighlight() const { return hotSpotHighlight_; }
  virtual void SetHotSpotHighlight(TColor v);
  int HotSpotSizePercent() const { return hotSpotSizePercent_; }
  virtual void SetHotSpotSizePercent(int v);
  bool HotSpotIgnoreMargins() const { return hotSpotIgnoreMargins_; }
  void SetHotSpotIgnoreMargins(bool v) { hotSpotIgnoreMargins_ = v; }
  bool HotSpotClosed() const { return hotSpotClosed_; }
  int HotSpotPosition() const { return hotSpotPosition_; }
  void SetAlign(TAlign v);

  // The bar and its hot spot in the panel's coordinates.
  TRect SizeBarRect() const;
  TRect HotSpotRect() const;
  // The parent's client extent along the panel's axis less the siblings
  // aligned to its edges; raises "No parent specified" without a parent.
  int AvailableExtent() const;
  bool Dragging() const { return dragging_; }

  TNotifyEvent OnHotSpotClick;

  TRect ClientRect() override;
  void SetParent(TWinControl* AParent) override;
  void DefineProperties(TFiler* Filer) override;
  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  std::unique_ptr<TUiPanelDockManager> CreateDockManager() override;

private:
  bool Horizontal() const;   // a bar across the panel (top or bottom aligned)
  bool BarAtFarEdge() const; // top and left aligned: the bar at the far edge
  int PanelExtent() const;
  int ClampSize(int64_t Size) const;
  void ClampMargins();
  void DrawDragLine(int Travel);
  void ApplySize(int Size);
  void DrawHotSpot(bool Highlighted);
  void UpdateHover();

  int sizeBarWidth_ = 4;
  TSplitterStyle sizeBarStyle_ = TSplitterStyle::ssStandard;
  bool lockBar_ = false;
  bool realTimeDrag_ = false;
  int marginMin_ = 0, marginMax_ = 0;
  bool hotSpotVisible_ = false;
  TColor hotSpotHighlight_ = clWindow;
  int hotSpotSizePercent_ = 40;
  bool hotSpotIgnoreMargins_ = false;
  bool hotSpotClosed_ = false;
  int hotSpotPosition_ = 0;
  bool dragging_ = false;
  bool hotSpotPressed_ = false;
  bool hover_ = false;
  int dragStartMouse_ = 0;
  int startSize_ = 0;
  int lastTravel_ = 0;
  bool lineShown_ = false;
  THalftoneBrush halftone_;
};

class TUiSizePanel : public TUiCustomSizePanel {
public:
  using TUiCustomSizePanel::TUiCustomSizePanel;
};

// Keeps docked clients clear of the size bar.
class TUiSizePanelDockManager : public TUiPanelDockManager {
public:
  explicit TUiSizePanelDockManager(TUiCustomSizePanel* Panel) : TUiPanelDockManager(Panel), sizePanel_(Panel) {}
  TUiCustomSizePanel* SizePanel() const { return sizePanel_; }
  TRect DockArea() override;

private:
  TUiCustomSizePanel* sizePanel_;
};
