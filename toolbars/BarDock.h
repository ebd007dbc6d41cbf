#pragma once
// The dock: the site at one edge of a form that holds dockable windows
// (toolbars, panels) in rows, decides where each goes and how long it is,
// and sizes itself to its rows. Also the part of the dockable window that
// the dock works with, and the floating parent's link to its form.

#include <functional>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/gui/Controls.h"
#include "platform/gui/Forms.h"

class TBarDock;
class TBarCustomDockableWindow;

enum class TBarDockPosition { dpTop, dpBottom, dpLeft, dpRight };
using enum TBarDockPosition;
enum class TBarDockBoundLine { blTop, blBottom, blLeft, blRight };
using enum TBarDockBoundLine;
using TBarDockBoundLines = Set<TBarDockBoundLine>;
// Where a dockable window is: not docked, floating, on a top or bottom
// dock, on a left or right dock.
enum class TBarDockType { dtNotDocked, dtFloating, dtTopBottom, dtLeftRight };
using enum TBarDockType;
// How a docked window gives up length when its row is too short: not at
// all, by wrapping its contents, or by hiding the tail behind a chevron.
enum class TBarShrinkMode { bsmNone, bsmWrap, bsmChevron };
using enum TBarShrinkMode;
enum class TBarDragHandleStyle { dhDouble, dhNone, dhSingle };
using enum TBarDragHandleStyle;

using TBarInsertRemoveEvent = std::function<void(TObject* Sender, bool Inserting, TBarCustomDockableWindow* Bar)>;
using TBarRequestDockEvent = std::function<void(TObject* Sender, TBarCustomDockableWindow* Bar, bool& Accept)>;

// A background painter shared by docks (and the windows on them).
class TBarBasicBackground : public TComponent {
public:
  using TComponent::TComponent;
  virtual void Draw(HDC DC, const TRect& DrawRect) = 0;
  virtual void RegisterChanges(const TNotifyEvent& Proc, TObject* Owner) = 0;
  virtual void SysColorChanged() {}
  virtual void UnregisterChanges(TObject* Owner) = 0;
  virtual bool UsedAsBackground() const = 0;
};

class TBarDock : public TCustomControl {
public:
  explicit TBarDock(TComponent* AOwner);
  ~TBarDock() override;

  TBarDockPosition Position() const { return position_; }
  void SetPosition(TBarDockPosition Value);
  bool AllowDrag() const { return allowDrag_; }
  void SetAllowDrag(bool Value) { allowDrag_ = Value; }
  TBarDockBoundLines BoundLines() const { return boundLines_; }
  void SetBoundLines(TBarDockBoundLines Value);
  TBarBasicBackground* Background() const { return background_; }
  void SetBackground(TBarBasicBackground* Value);
  bool BackgroundOnToolbars() const { return backgroundOnToolbars_; }
  void SetBackgroundOnToolbars(bool Value);
  bool FixAlign() const { return fixAlign_; }
  void SetFixAlign(bool Value);
  bool LimitToOneRow() const { return limitToOneRow_; }
  void SetLimitToOneRow(bool Value);

  TBarInsertRemoveEvent OnInsertRemoveBar;
  TBarRequestDockEvent OnRequestDock;
  TNotifyEvent OnResize;

  void BeginUpdate();
  void EndUpdate();
  // Lays the windows out in rows and sizes the dock to them.
  virtual void ArrangeToolbars();
  virtual bool AllowsDrag() { return allowDrag_; }
  // Lets the background paint a rectangle of DC.
  virtual void DrawBackground(HDC DC, const TRect& DrawRect);
  virtual bool UsingBackground();

  bool HasVisibleToolbars();
  bool ToolbarVisibleOnDock(TBarCustomDockableWindow* Bar);
  // The thickest visible window of the row (across the dock); FullSize
  // gets the FullSize of the row's last window.
  int RowThickness(int Row, bool& FullSize);
  // The largest DockRow (or effective row) of the dock's windows; -1 when
  // there is none.
  int HighestRow(bool Effective);
  // The first row whose accumulated thickness passes Offset.
  int RowAtOffset(int Offset);
  // Adds a window to the dock's list or takes it out.
  void SetMembership(bool Insert, TBarCustomDockableWindow* Bar);
  void UpdateVisibleList(TBarCustomDockableWindow* Bar, bool ForceRemove);
  // Writes every visible window's effective place into its DockRow and
  // DockPos.
  void CommitEffectivePositions();
  int ToolbarCount() const { return static_cast<int>(visibleList_.size()); }
  TBarCustomDockableWindow* Toolbars(int Index) const { return visibleList_.at(static_cast<size_t>(Index)); }
  // Every window that belongs to the dock, in the order of the last arrange.
  const std::vector<TBarCustomDockableWindow*>& DockList() const { return dockList_; }
  void RepaintBackgrounds();
  TBarDockType DockType() const;
  // Set by a drag: the next arrange writes the effective places back.
  void SetCommitPositions(bool Value) { commitPositions_ = Value; }

  void SetParent(TWinControl* AParent) override;
  void Dispatch(TMessage& Message) override;

protected:
  void Loaded() override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

private:
  void BackgroundChanged(TObject* Sender);
  void ChangeSize(int Thickness);
  void DrawBoundLines(HDC DC);
  int ExtraWidth() const;
  int ExtraHeight() const;
  bool Vertical() const { return position_ == dpLeft || position_ == dpRight; }

  TBarDockPosition position_ = dpTop;
  bool allowDrag_ = true;
  TBarDockBoundLines boundLines_;
  TBarBasicBackground* background_ = nullptr;
  bool backgroundOnToolbars_ = true;
  bool fixAlign_ = false;
  bool limitToOneRow_ = false;
  int arrangeLock_ = 0;
  bool arrangePending_ = false;
  bool commitPositions_ = false;
  std::vector<TBarCustomDockableWindow*> dockList_;
  std::vector<TBarCustomDockableWindow*> visibleList_;
};

// The half of the dockable window that the dock works with: where it wants
// to be (DockRow, DockPos, FullSize, Stretch), where the last arrange put
// it, and the sizes it reports to the dock.
class TBarCustomDockableWindow : public TCustomControl {
public:
  explicit TBarCustomDockableWindow(TComponent* AOwner);
  ~TBarCustomDockableWindow() override;

  int DockRow() const { return dockRow_; }
  void SetDockRow(int Value);
  int DockPos() const { return dockPos_; }
  void SetDockPos(int Value);
  bool FullSize() const { return fullSize_; }
  void SetFullSize(bool Value);
  bool Stretch() const { return stretch_; }
  void SetStretch(bool Value);
  TBarDragHandleStyle DragHandleStyle() const { return dragHandleStyle_; }
  void SetDragHandleStyle(TBarDragHandleStyle Value);
  bool CloseButtonWhenDocked() const { return closeButtonWhenDocked_; }
  void SetCloseButtonWhenDocked(bool Value);

  TBarDock* CurrentDock() const { return currentDock_; }
  void SetCurrentDock(TBarDock* Value);
  TBarDock* LastDock() const { return lastDock_; }
  void SetLastDock(TBarDock* Value);
  bool UseLastDock() const { return useLastDock_; }
  void SetUseLastDock(bool Value);
  bool Docked() const { return docked_; }
  bool Floating() const { return floating_; }

  // Where the last arrange put the window: its row (-1 when not placed)
  // and its offset along the row.
  int EffectiveDockRow() const { return effectiveDockRow_; }
  int EffectiveDockPos() const { return effectiveDockPos_; }
  // The length the dock shrank the window to; 0 when it has its full length.
  int CurrentSize() const { return currentSize_; }
  // The thickness of the row the window was last placed in.
  int DockedRowThickness() const { return rowThickness_; }
  // The drag flags a drag sets for the dock: being dragged, kept in its
  // place in the row, wanting a row of its own.
  bool DragMode() const { return dragMode_; }
  bool DragSplitting() const { return dragSplitting_; }
  bool DragCanSplit() const { return dragCanSplit_; }
  void SetDragFlags(bool Dragging, bool KeepOrder, bool OwnRow);

  void BeginUpdate();
  void EndUpdate();
  // Lays the contents out again and resizes (or lets the dock re-arrange).
  void Arrange();

  // The docked non-client size: a 2-pixel border round the window and the
  // drag handle when the dock lets windows be dragged; (0, 0) when not
  // docked.
  virtual void GetDockedNCAreaSize(TPoint& Size);
  // The same for a given dock, docked or not yet.
  void GetDockedNCAreaSizeFor(TBarDock* Dock, TPoint& Size);
  // Lays the contents out for a dock type; answers the size they take.
  virtual TPoint ArrangeControls(TBarDockType DockType) = 0;
  // The contents' size without the non-client parts.
  virtual void GetBaseSize(TPoint& Size) = 0;
  virtual void GetMinShrinkSize(int& MinSize) { MinSize = 0; }
  virtual TBarShrinkMode GetShrinkMode() { return bsmNone; }
  // The drag handle's size across the window.
  int DragHandleSize() const;

  void SetParent(TWinControl* AParent) override;
  void Dispatch(TMessage& Message) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Loaded() override;

private:
  friend class TBarDock;
  TBarDockType DockTypeNow() const;
  // The dock is going: forget it without calling it.
  void DockGone(TBarDock* Dock);

  int dockRow_ = 0;
  int dockPos_ = -1;
  bool fullSize_ = false;
  bool stretch_ = false;
  TBarDragHandleStyle dragHandleStyle_ = dhSingle;
  bool closeButtonWhenDocked_ = false;
  TBarDock* currentDock_ = nullptr;
  TBarDock* lastDock_ = nullptr;
  bool useLastDock_ = true;
  bool docked_ = false;
  bool floating_ = false;
  int effectiveDockRow_ = -1;
  int effectiveDockPos_ = 0;
  int currentSize_ = 0;
  int rowThickness_ = 0;
  bool dragMode_ = false;
  bool dragSplitting_ = false;
  bool dragCanSplit_ = false;
  int updatingBounds_ = 0;
  int arrangeLock_ = 0;
  bool arrangePending_ = false;
};

// The small tool-window form a floating dockable window lives in, as far
// as the window routines need it: the form that owns it and its window.
class TBarFloatingWindowParent : public TCustomForm {
public:
  explicit TBarFloatingWindowParent(TComponent* AOwner);
  TCustomForm* ParentForm() const { return parentForm_; }
  void SetParentForm(TCustomForm* Value) { parentForm_ = Value; }
  TBarCustomDockableWindow* DockableWindow() const { return dockableWindow_; }
  void SetDockableWindow(TBarCustomDockableWindow* Value) { dockableWindow_ = Value; }

private:
  TCustomForm* parentForm_ = nullptr;
  TBarCustomDockableWindow* dockableWindow_ = nullptr;
};
