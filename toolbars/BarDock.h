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
class TBarFloatingWindowParent;
class TCustomIniFile;

// Saved positions: the storage the position workers read from and write
// to, as callbacks given the window's name, a key and the caller's data.
using TPositionReadIntProc =
    std::function<int(const AnsiString& ToolbarName, const AnsiString& Value, int Default, void* ExtraData)>;
using TPositionReadStringProc = std::function<AnsiString(const AnsiString& ToolbarName, const AnsiString& Value,
                                                         const AnsiString& Default, void* ExtraData)>;
using TPositionWriteIntProc =
    std::function<void(const AnsiString& ToolbarName, const AnsiString& Value, int Data, void* ExtraData)>;
using TPositionWriteStringProc = std::function<void(const AnsiString& ToolbarName, const AnsiString& Value,
                                                    const AnsiString& Data, void* ExtraData)>;

// What a window's own position hooks get: the pair of callbacks of the
// current direction (the other pair is empty) and the caller's data.
struct TPositionHookData {
  TPositionReadIntProc ReadIntProc;
  TPositionReadStringProc ReadStringProc;
  TPositionWriteIntProc WriteIntProc;
  TPositionWriteStringProc WriteStringProc;
  void* ExtraData = nullptr;
};

// The extra data of the INI entry points: the open file and the prefix
// put before each window's name to form its section.
struct TIniReadWriteData {
  TCustomIniFile* IniFile = nullptr;
  AnsiString SectionNamePrefix;
};

// Restores and saves where every named dockable window owned by OwnerComponent
// is. Loading brackets the owner's docks in BeginUpdate/EndUpdate (ended on
// every path); saving raises when a window sits on a draggable dock that has
// no name.
void LoadDockPositions(TComponent* OwnerComponent, const TPositionReadIntProc& ReadIntProc,
                       const TPositionReadStringProc& ReadStringProc, void* ExtraData);
void SaveDockPositions(TComponent* OwnerComponent, const TPositionWriteIntProc& WriteIntProc,
                       const TPositionWriteStringProc& WriteStringProc, void* ExtraData);
void LoadDockPositionsFromIni(TComponent* OwnerComponent, const AnsiString& Filename,
                              const AnsiString& SectionNamePrefix);
void SaveDockPositionsToIni(TComponent* OwnerComponent, const AnsiString& Filename,
                            const AnsiString& SectionNamePrefix);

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
// Whether a dockable window may float, and whether it may change docks.
enum class TBarDockMode { dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks };
using enum TBarDockMode;
// Whom a floating window stays above: its own form or every form.
enum class TBarFloatingMode { fmOnTopOfParentForm, fmOnTopOfAllForms };
using enum TBarFloatingMode;
using TBarDockableTo = Set<TBarDockPosition>;

// Hit codes of the frames of dockable windows: the drag handle or the
// docked frame, a close button, the floating caption.
constexpr int HT_BAR_DRAG = 2000;
constexpr int HT_BAR_CLOSE = 2001;
constexpr int HT_BAR_CAPTION = 2002;

using TBarInsertRemoveEvent = std::function<void(TObject* Sender, bool Inserting, TBarCustomDockableWindow* Bar)>;
using TBarRequestDockEvent = std::function<void(TObject* Sender, TBarCustomDockableWindow* Bar, bool& Accept)>;

// ---------------------------------------------------------------------------
// The geometry a drag and the floating frame work with.

// One row of a dock as a drag finds it: how thick, and whether a FullSize
// window is in it.
struct TBarDragRow {
  int Thickness = 0;
  bool FullSize = false;
};
// The row a dragged window goes to; NewRow asks for a row of its own,
// placed before the windows now in Row.
struct TBarDragRowChoice {
  int Row = 0;
  bool NewRow = false;
  bool operator==(const TBarDragRowChoice&) const = default;
};
// The row chosen from the centre of the dragged rectangle across the dock
// (an offset from the dock's client edge). Empty rows are passed over. The
// first quarter of a row means a new row before it, the middle half the
// row itself, the last quarter goes on to the next row; a row holding a
// FullSize window (or any row, when the dragged window is FullSize) has
// only halves: the first means a new row before it. Past the last row: a
// new row after it.
TBarDragRowChoice BarDragRowAt(const std::vector<TBarDragRow>& Rows, int Centre, bool WindowFullSize);

// Where a floating window's rectangle goes to be inside the work area of
// the monitor nearest to it: right edge first, then bottom, left and top,
// so that a window larger than the area shows its top left corner. With
// OnlyIfFullyOffscreen a rectangle overlapping the work area stays.
TRect BarKeepRectOnScreen(const TRect& R, bool OnlyIfFullyOffscreen);
TRect BarKeepRectInside(const TRect& R, const TRect& WorkArea, bool OnlyIfFullyOffscreen);

// What decides whether a floating window shows.
struct TBarFloatingShowState {
  bool WindowVisible = true;
  TBarFloatingMode Mode = fmOnTopOfParentForm;
  // The owning form's window, for fmOnTopOfParentForm: visible, and it or
  // a window above it minimised.
  bool FormVisible = true;
  bool FormMinimised = false;
  bool HideWhenInactive = true;
  // The thread has an active window.
  bool ActiveWindowPresent = true;
};
bool BarFloatingShouldShow(const TBarFloatingShowState& State);

// A floating parent's frame in window coordinates: the border on each
// side, the small caption below the top border (height 0 without one).
struct TBarFloatingFrame {
  TSize WindowSize;
  TSize Border;
  int CaptionHeight = 0;
  bool CloseButton = true;
  bool Resizable = true;
};
TRect BarFloatingClientRect(const TBarFloatingFrame& Frame);
TRect BarFloatingCaptionRect(const TBarFloatingFrame& Frame);
// The close button: a square at the right end of the caption, 2 pixels in.
TRect BarFloatingCloseButtonRect(const TBarFloatingFrame& Frame);
// HTCLIENT inside; over the caption HT_BAR_CLOSE on the close button (when
// there is one), HT_BAR_CAPTION elsewhere; over the border the sizing
// codes (corners reach a caption's height along each edge) when
// resizable, HTBORDER when not; HTNOWHERE outside the window.
int BarFloatingHitTest(const TBarFloatingFrame& Frame, TPoint P);

// A docked window's frame in window coordinates: its client size, its
// dock's direction, the drag handle's size (0 when the dock does not let
// windows be dragged) and whether the close button shows.
struct TBarDockedFrame {
  TSize ClientSize;
  bool Vertical = false;
  int HandleSize = 6;
  bool CloseButton = false;
};
TRect BarDockedClientRect(const TBarDockedFrame& Frame);
// A square of the handle size less 3: at (3, 2) on a horizontal dock, at
// (client width + 2 - size, 3) on a vertical one.
TRect BarDockedCloseButtonRect(const TBarDockedFrame& Frame);
// HTCLIENT inside; HT_BAR_CLOSE on the close button; HT_BAR_DRAG on the
// rest of the frame; HTNOWHERE outside the window.
int BarDockedHitTest(const TBarDockedFrame& Frame, TPoint P);

// The cross of a close button, 8 by 8, centred in the rectangle (one pixel
// lower and to the right while pushed), in the button text colour.
void DrawCloseGlyph(HDC DC, const TRect& ButtonRect, bool Pushed);
// An 8-pixel-wide monochrome glyph (one byte a row, the high bit leftmost)
// at X, Y in a brush.
void DrawGlyphRows(HDC DC, int X, int Y, const unsigned char* Rows, int RowCount, HBRUSH Brush);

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
  void SetAllowDrag(bool Value);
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

  // For docks that lay their windows out their own way: whether arranging
  // is held off (an arrange asked for meanwhile is marked pending), the
  // dock's two lists, its new thickness (the aligned edge kept) and the
  // width and height its bound lines take.
  bool ArrangeLocked() const { return arrangeLock_ > 0; }
  void SetArrangePending(bool Value) { arrangePending_ = Value; }
  std::vector<TBarCustomDockableWindow*>& DockListRef() { return dockList_; }
  std::vector<TBarCustomDockableWindow*>& VisibleListRef() { return visibleList_; }
  void ChangeSize(int Thickness);
  int ExtraWidth() const;
  int ExtraHeight() const;

private:
  void BackgroundChanged(TObject* Sender);
  void DrawBoundLines(HDC DC);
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

  bool ActivateParent() const { return activateParent_; }
  void SetActivateParent(bool Value) { activateParent_ = Value; }
  bool AutoResize() const { return autoResize_; }
  void SetAutoResize(bool Value);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle Value);
  // The wide caption; the control's text carries it as UTF-8.
  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& Value);
  bool CloseButton() const { return closeButton_; }
  void SetCloseButton(bool Value);
  TBarDock* DefaultDock() const { return defaultDock_; }
  void SetDefaultDock(TBarDock* Value);
  bool DblClickUndock() const { return dblClickUndock_; }
  void SetDblClickUndock(bool Value) { dblClickUndock_ = Value; }
  TBarDockableTo DockableTo() const { return dockableTo_; }
  void SetDockableTo(TBarDockableTo Value) { dockableTo_ = Value; }
  TBarDockMode DockMode() const { return dockMode_; }
  void SetDockMode(TBarDockMode Value) { dockMode_ = Value; }
  TBarFloatingMode FloatingMode() const { return floatingMode_; }
  void SetFloatingMode(TBarFloatingMode Value);
  bool HideWhenInactive() const { return hideWhenInactive_; }
  void SetHideWhenInactive(bool Value);
  bool Resizable() const { return resizable_; }
  void SetResizable(bool Value);
  bool ShowCaption() const { return showCaption_; }
  void SetShowCaption(bool Value);
  bool SmoothDrag() const { return smoothDrag_; }
  void SetSmoothDrag(bool Value) { smoothDrag_ = Value; }
  // The floating parent's screen position ("FloatLeft", "FloatTop").
  TPoint FloatingPosition() const { return floatingPosition_; }
  void SetFloatingPosition(TPoint Value);
  TBarFloatingWindowParent* FloatingParent() const { return floatingParent_; }
  // Whether the window was stored by a running program (read back from a
  // stream as "SavedAtRunTime").
  bool SavedAtRunTime() const { return savedAtRunTime_; }

  // The window's own keys of its saved position: written after the common
  // keys, read before the window is docked or floated, and read again after
  // it is placed.
  virtual void WritePositionData(const TPositionHookData& Data) { (void)Data; }
  virtual void ReadPositionData(const TPositionHookData& Data) { (void)Data; }
  virtual void ReadSavedAtRunTimePosition(const TPositionHookData& Data) { (void)Data; }

  using TDockChangingEvent = std::function<void(TObject* Sender, bool Floating, TBarDock* DockingTo)>;
  TNotifyEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDockChanged;
  TDockChangingEvent OnDockChanging;
  TDockChangingEvent OnDockChangingHidden;
  TNotifyEvent OnMove;
  TNotifyEvent OnRecreated;
  TNotifyEvent OnRecreating;
  TNotifyEvent OnVisibleChanged;

  // To float (within the owning form's floating parent) or back onto the
  // owning form. Raises "Control '%s' has no parent window" without a form.
  void MakeFloating(bool Value);
  // Moves the floating parent inside the work area of its monitor.
  void KeepOnScreen(bool OnlyIfFullyOffscreen);
  bool CanDrag();
  virtual bool CanDockTo(TBarDock* Dock);
  // Further forms whose docks take the window while it is dragged, besides
  // its own form's. A form that is freed leaves the list.
  void AddDockForm(TCustomForm* Form);
  void RemoveDockForm(TCustomForm* Form);
  const std::vector<TCustomForm*>& DockForms() const { return dockForms_; }
  // The double-click action: a docked window floats (when it may), a
  // floating one docks to LastDock or DefaultDock; without either nothing
  // happens.
  void DoubleClick();
  // Asks OnCloseQuery, hides the window and fires OnClose.
  void Close();
  // The floating parent's border: the fixed or the sizing frame.
  virtual void GetFloatingBorderSize(TPoint& Size);
  // The docked close button in window coordinates.
  virtual TRect GetDockedCloseButtonRect(bool LeftRight);
  virtual void GetMinMaxSize(TPoint& AMinClientSize, TPoint& AMaxClientSize);
  virtual void SizeChanging(int AWidth, int AHeight) {
    (void)AWidth;
    (void)AHeight;
  }
  // Whether a press at a client point lands on something of the window's
  // own (a child control) rather than on its body, which drags it.
  virtual bool ControlExistsAtPos(TPoint P);
  // The four steps of resizing a floating window by an edge: begin (the
  // edge), the client size for a cursor position (true when the hook chose
  // one, which then stands), applying a size, the end.
  virtual void ResizeBegin(int Edge) { (void)Edge; }
  virtual bool ResizeTrack(int Edge, TPoint Cursor, TSize& ClientSize) {
    (void)Edge;
    (void)Cursor;
    (void)ClientSize;
    return false;
  }
  virtual void ResizeTrackAccept(TSize ClientSize) { (void)ClientSize; }
  virtual void ResizeEnd() {}
  // Whether the floating window should show now (its form, activation).
  bool ShouldBeVisible();
  // Shows or hides the floating parent as ShouldBeVisible says.
  void UpdateFloatingVisibility();
  // The modal loops of a drag (from a press at a screen point) and of
  // sizing a floating window by one of its edges (HTLEFT..HTBOTTOMRIGHT).
  void BeginDragLoop(TPoint ScreenPoint);
  void BeginSizing(int Edge);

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
  // For docks that place their windows themselves: the place an arrange
  // found (row, offset along it, row thickness); and whether the dock is
  // setting the window's bounds now (sizes set so are not the user's).
  void SetEffectivePlace(int Row, int Pos, int RowThickness) {
    effectiveDockRow_ = Row;
    effectiveDockPos_ = Pos;
    rowThickness_ = RowThickness;
  }
  bool UpdatingBounds() const { return updatingBounds_ > 0; }

  void BeginUpdate();
  void EndUpdate();
  // Lays the contents out again and resizes (or lets the dock re-arrange).
  void Arrange();

  // The docked non-client size: a 2-pixel border round the window and the
  // drag handle when the dock lets windows be dragged; (0, 0) when not
  // docked.
  virtual void GetDockedNCAreaSize(TPoint& Size);
  // The same for a given dock, docked or not yet.
  virtual void GetDockedNCAreaSizeFor(TBarDock* Dock, TPoint& Size);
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
  void DefineProperties(TFiler* Filer) override;
  // Forgets the length the dock shrank the window to, so that the next
  // arrange measures the whole contents.
  void ClearCurrentSize() { currentSize_ = 0; }
  // The form MakeFloating puts the window in (the framework's own).
  virtual TBarFloatingWindowParent* CreateFloatingWindowParent();
  // The docked frame on a window context, also while the close button is
  // tracked; and the close button's states it shows.
  virtual void DrawDockedNCArea(HDC DC);
  bool DockedCloseHot() const { return closeHot_; }
  bool DockedClosePushed() const { return closePushed_; }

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

  bool activateParent_ = true;
  bool autoResize_ = true;
  TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSingle;
  WideString caption_;
  bool closeButton_ = true;
  TBarDock* defaultDock_ = nullptr;
  bool dblClickUndock_ = true;
  TBarDockableTo dockableTo_{dpTop, dpBottom, dpLeft, dpRight};
  TBarDockMode dockMode_ = dmCanFloat;
  TBarFloatingMode floatingMode_ = fmOnTopOfParentForm;
  bool hideWhenInactive_ = true;
  bool resizable_ = true;
  bool showCaption_ = true;
  bool smoothDrag_ = true;
  TPoint floatingPosition_{0, 0};
  TBarFloatingWindowParent* floatingParent_ = nullptr;
  int moveSuppressed_ = 0;
  int hiddenWhileChanging_ = 0;
  bool closeHot_ = false;
  bool closePushed_ = false;
  bool savedAtRunTime_ = false;
  std::vector<TCustomForm*> dockForms_;

  TBarDockedFrame DockedFrame();
  // The dock's background over R (window coordinates), R lying at Offset
  // within the dock.
  void DrawDockBackground(HDC DC, const TRect& R, TPoint Offset);
  void TrackDockedCloseButton();
  // The docked close button under the pointer or not; redraws the frame.
  void SetDockedCloseHot(bool Value);
};

// The small tool-window form a floating dockable window lives in: it draws
// its own border, small caption and close button, and passes the
// caption's actions (drag, size, double click, close, context menu) back
// to the dockable window.
class TBarFloatingWindowParent : public TCustomForm {
public:
  explicit TBarFloatingWindowParent(TComponent* AOwner);
  TCustomForm* ParentForm() const { return parentForm_; }
  void SetParentForm(TCustomForm* Value) { parentForm_ = Value; }
  TBarCustomDockableWindow* DockableWindow() const { return dockableWindow_; }
  void SetDockableWindow(TBarCustomDockableWindow* Value) { dockableWindow_ = Value; }
  const WideString& Caption() const { return caption_; }
  void SetCaption(const WideString& Value);
  // The frame as the hit test and the painting see it now.
  TBarFloatingFrame Frame();
  // Whether the dockable window wants the form shown (the visibility
  // rules); the form shows only while Visible too.
  bool ShouldShow() const { return shouldShow_; }
  void SetShouldShow(bool Value);

  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void AlignControls(TControl* AControl, TRect& Rect) override;
  // The three parts of the frame's painting.
  virtual void DrawBorders(HDC DC, const TRect& WindowRect);
  virtual void DrawCaption(HDC DC, const TRect& CaptionRect, bool Active);
  virtual void DrawCloseButton(HDC DC, const TRect& ButtonRect, bool Pushed);
  // The close button is held down.
  bool ClosePushed() const { return closePushed_; }

private:
  void DrawNCArea(HDC DC, bool Active);
  void RedrawNCArea();

  TCustomForm* parentForm_ = nullptr;
  TBarCustomDockableWindow* dockableWindow_ = nullptr;
  WideString caption_;
  bool shouldShow_ = true;
  bool closePushed_ = false;
};

