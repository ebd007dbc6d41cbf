#pragma once
// The class library's controls over the window machinery of the layer:
// TControl, TWinControl (one window record per control), TCustomControl and
// TGraphicControl with canvases, message dispatch to the handlers and the
// virtual methods components override, alignment, fonts and colours
// inherited from the parent, cursors, capture, focus and dragging.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Cursors.h"
#include "platform/core/Graphics.h"
#include "platform/core/Message.h"
#include "platform/core/ShortCuts.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Windows.h"

class TWinControl;
class TControl;
class TPopupMenu;
class TDragObject;
class TControlActionLink;

struct TCreateParams {
  AnsiString Caption;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  HWND WndParent = nullptr;
  void* Param = nullptr;
  WNDCLASS WindowClass;
  AnsiString WinClassName;
};

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
using enum TAlign;

enum class TControlStyleE {
  csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption,
  csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
  csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents, csNeedsBorderPaint,
  csParentBackground
};
using enum TControlStyleE;
using TControlStyle = Set<TControlStyleE>;

enum class TControlStateE {
  csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
  csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking,
  // Set while a windowed control changes parents: it keeps its window,
  // which the new parent takes over when it has one.
  csKeepHandle,
  // Set while RecreateWnd destroys the window and makes it again.
  csRecreating
};
using enum TControlStateE;
using TControlState = Set<TControlStateE>;

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
using enum TFormBorderStyle;
// The border of a control: bsNone or bsSingle.
using TBorderStyle = TFormBorderStyle;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
using enum TScrollStyle;
enum class TScrollBarKind { sbHorizontal, sbVertical };
using enum TScrollBarKind;

enum class TDragState { dsDragEnter, dsDragLeave, dsDragMove };
using enum TDragState;
enum class TDragMode { dmManual, dmAutomatic };
using enum TDragMode;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender, TDragObject*& DragObject)>;
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;

// Shift states from message data: the MK_* flags of a mouse message, the
// key data of a key message, and the keyboard state of the last message.
TShiftState KeysToShiftState(WPARAM keys);
TShiftState KeyDataToShiftState(LPARAM keyData);
TShiftState GetShiftState();

// The window cursor of a class library cursor identifier.
HCURSOR CursorHandle(TCursor cursor);

// The control whose window a handle is; null for other windows.
TWinControl* FindControl(HWND handle);
// The capture control (a graphic control capturing through its parent, or
// the control of the capture window).
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// The windowed control under a screen point.
TWinControl* FindVCLWindow(TPoint screenPt);
// Frees the device contexts control canvases took outside painting.
void FreeDeviceContexts();

// ---------------------------------------------------------------------------
// A canvas on a control: the paint context while painting, else a context of
// the control's window (a graphic control draws on its parent's).
class TControlCanvas : public TCanvas {
public:
  explicit TControlCanvas(TControl* control) : control_(control) {}
  ~TControlCanvas() override;
  TControl* Control() const { return control_; }
  void FreeHandle();

protected:
  void CreateHandle() override;

private:
  TControl* control_;
  HDC ownDC_ = nullptr;
  HWND ownWnd_ = nullptr;
};

// The method every message of a control passes through (TControl::WindowProc).
using TWndMethod = std::function<void(TMessage& Message)>;

// A hidden utility window whose every message goes to `method` (which
// answers through Message.Result and leaves the rest to DefWindowProc
// itself). It hears the desktop-wide notices (WM_ACTIVATEAPP,
// WM_SYSCOLORCHANGE, WM_SETTINGCHANGE, WM_DISPLAYCHANGE, WM_THEMECHANGED).
// DeallocateHWnd destroys it; a stale handle is passed over.
HWND AllocateHWnd(TWndMethod method);
void DeallocateHWnd(HWND wnd);

// Limits of a control's size; 0 is no limit. A change applies at once.
class TSizeConstraints : public TPersistent {
public:
  explicit TSizeConstraints(TControl* control) : control_(control) {}
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int v);
  int MinHeight() const { return minHeight_; }
  void SetMinHeight(int v);
  int MaxWidth() const { return maxWidth_; }
  void SetMaxWidth(int v);
  int MaxHeight() const { return maxHeight_; }
  void SetMaxHeight(int v);
  // A width and height within the limits.
  void Apply(int& Width, int& Height) const;

private:
  void Changed();
  TControl* control_;
  int minWidth_ = 0, minHeight_ = 0, maxWidth_ = 0, maxHeight_ = 0;
};

// ---------------------------------------------------------------------------
// The reading order of a control's text: left to right; right to left with
// the control's parts mirrored (alignment and scroll bar); right to left
// with the scroll bar on the left but the alignment kept; or the text alone
// read right to left.
enum class TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
using enum TBiDiMode;

class TControl : public TComponent {
public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* AParent);

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  // Asked by SetBounds before the size changes: a control may adjust the
  // new size or refuse it (false keeps the old size; a move still moves).
  virtual bool CanResize(int& NewWidth, int& NewHeight) {
    (void)NewWidth;
    (void)NewHeight;
    return true;
  }
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect ClientRect();
  int ClientWidth() { return ClientRect().Width(); }
  int ClientHeight() { return ClientRect().Height(); }
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  TPoint ClientOrigin();
  TPoint ClientToScreen(const TPoint& p);
  TPoint ScreenToClient(const TPoint& p);

  TAlign Align() const { return align_; }
  void SetAlign(TAlign v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool v);
  TColor Color() const { return color_; }
  void SetColor(TColor v);
  bool ParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont* Font() const { return font_.get(); }
  void SetFont(TFont* v) { font_->Assign(v); }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  // The reading order; a control whose ParentBiDiMode is set (the default)
  // follows its parent's. Setting BiDiMode clears ParentBiDiMode.
  TBiDiMode BiDiMode() const { return biDiMode_; }
  void SetBiDiMode(TBiDiMode v);
  bool ParentBiDiMode() const { return parentBiDiMode_; }
  void SetParentBiDiMode(bool v);
  // The text is read right to left (every mode but bdLeftToRight).
  bool UseRightToLeftReading() const { return biDiMode_ != bdLeftToRight; }
  // The control's parts are mirrored (bdRightToLeft).
  bool UseRightToLeftAlignment() const { return biDiMode_ == bdRightToLeft; }
  // The scroll bar (and what stands in its place) is on the left.
  bool UseRightToLeftScrollBar() const {
    return biDiMode_ == bdRightToLeft || biDiMode_ == bdRightToLeftNoAlign;
  }
  // DT_RTLREADING when the text is read right to left, else 0.
  unsigned DrawTextBiDiModeFlagsReadingOnly() const;
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor v) { dragCursor_ = v; }
  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode v) { dragMode_ = v; }
  AnsiString Caption() const { return GetText(); }
  void SetCaption(const AnsiString& v) { SetText(v); }
  AnsiString Hint() const { return hint_; }
  void SetHint(const AnsiString& v) { hint_ = v; }
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  bool ParentShowHint() const { return parentShowHint_; }
  void SetParentShowHint(bool v);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* v);
  // The action the control follows (its caption, enabled state, hint and
  // visibility; buttons more); a click without an OnClick runs it.
  TBasicAction* Action() const;
  void SetAction(TBasicAction* v);
  // The control as the target of an action that acts on one (the standard
  // edit actions): true when the action took the control.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);

  TControlStyle& ControlStyle() { return controlStyle_; }
  const TControlStyle& ControlStyle() const { return controlStyle_; }
  TControlState& ControlState() { return controlState_; }

  TSizeConstraints* Constraints() const { return constraints_.get(); }

  // Every message of the control passes through WindowProc, which is WndProc
  // until someone replaces it (keeping the old one to call on).
  TWndMethod WindowProc;
  // Sends a message to the control through WindowProc.
  LRESULT Perform(UINT Msg, WPARAM WParam = 0, LPARAM LParam = 0);
  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void Refresh() { Repaint(); }
  void BringToFront();
  void SendToBack();
  bool MouseCapture();
  void SetMouseCapture(bool v);

  // Dragging with the drag manager.
  void BeginDrag(bool Immediate, int Threshold = -1);
  bool Dragging() const;
  void EndDrag(bool Drop);

  virtual void WndProc(TMessage& Message);
  // The message handlers of the class; what they leave goes to DefaultHandler.
  void Dispatch(TMessage& Message) override;
  virtual void DefaultHandler(TMessage& Message);

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;
  TNotifyEvent OnResize;
  TContextPopupEvent OnContextPopup;

  // The drag manager calls these.
  virtual void DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept);
  virtual void DragDrop(TObject* Source, int X, int Y);
  virtual void DoEndDrag(TObject* Target, int X, int Y);
  virtual void DoStartDrag(TDragObject*& DragObject);

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  // The size SetBounds goes on with: the new one as CanResize leaves it, or
  // the old one when it refuses.
  void CheckNewSize(int& AWidth, int& AHeight);
  virtual AnsiString GetText() const { return text_; }
  virtual void SetText(const AnsiString& v);
  virtual void Click();
  virtual void DblClick();
  virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void MouseMove(TShiftState Shift, int X, int Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void Resize();
  virtual void VisibleChanging() {}
  // A change of font or colour, after the control applied it.
  virtual void FontChanged();
  virtual void ColorChanged();
  // Tells the parent that this control's alignment needs redoing. A
  // control that moved, was sized or shown comes first among the controls
  // of its alignment that stand as far toward that side as it does.
  void RequestAlign();
  void InvalidateControl(bool IsVisible, bool IsOpaque);
  bool IsWinControl() const { return isWin_; }
  // The link to Action; a control with more to follow makes its own.
  TControlActionLink* ActionLink() const { return actionLink_.get(); }
  virtual std::unique_ptr<TControlActionLink> CreateActionLink();
  // Copies the action's values into the control (on linking and on change).
  virtual void ActionChange(TBasicAction* Sender);

  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  std::unique_ptr<TFont> font_;
  AnsiString text_;
  bool isWin_ = false;

private:
  friend class TWinControl;
  void DoMouseDown(TMessage& m, TMouseButton button, TShiftState extra);
  void DoMouseUp(TMessage& m, TMouseButton button);
  void ParentFontChanged();
  void ParentColorChanged();
  void ParentBiDiModeChanged();
  void BiDiModeChanged();
  TAlign align_ = alNone;
  bool visible_ = true;
  bool enabled_ = true;
  TColor color_ = clWindow;
  bool parentColor_ = true;
  bool parentFont_ = true;
  TBiDiMode biDiMode_ = bdLeftToRight;
  bool parentBiDiMode_ = true;
  bool fromParent_ = false;
  TCursor cursor_ = crDefault;
  TCursor dragCursor_ = crDrag;
  TDragMode dragMode_ = dmManual;
  AnsiString hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TPopupMenu* popupMenu_ = nullptr;
  TControlStyle controlStyle_{csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  TControlState controlState_;
  std::unique_ptr<TSizeConstraints> constraints_;
  std::unique_ptr<TControlActionLink> actionLink_;
};

// The link of a control to its action: caption, enabled state, hint and
// visibility follow the action while it is a TCustomAction.
class TControlActionLink : public TActionLink {
public:
  explicit TControlActionLink(TControl* AClient) : TActionLink(AClient), control_(AClient) {}
  void SetCaption(const AnsiString& Value) override;
  void SetEnabled(bool Value) override;
  void SetHint(const AnsiString& Value) override;
  void SetVisible(bool Value) override;

protected:
  TControl* control_;
};

// ---------------------------------------------------------------------------
class TWinControl : public TControl {
public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  // The window; created (with the parent's) when first asked for.
  HWND Handle();
  bool HandleAllocated() const { return handle_ != nullptr; }
  void HandleNeeded();
  // The window a parentless control lives in (a form's owner window).
  HWND ParentWindow() const { return parentWindow_; }
  void SetParentWindow(HWND h) { parentWindow_ = h; }
  void RecreateWnd();

  int ControlCount() const { return static_cast<int>(controls_.size()); }
  TControl* Controls(int Index) const { return controls_.at(static_cast<size_t>(Index)); }
  void InsertControl(TControl* AControl);
  void RemoveControl(TControl* AControl);
  // Asked before a control joins this one's children: raising keeps it out.
  virtual void ValidateInsert(TControl* AControl) { (void)AControl; }
  // The child control at a client point (graphic controls too).
  TControl* ControlAtPos(const TPoint& Pos, bool AllowDisabled, bool AllowWinControls = false);

  // True while the control's window (or a part of it) has the focus.
  virtual bool Focused() const;
  // True for a control that sees the keys of the controls inside it before
  // they do (a form with KeyPreview).
  virtual bool PreviewsKeys() const { return false; }
  virtual bool CanFocus();
  virtual void SetFocus();
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool v) { tabStop_ = v; }
  // The place among the parent's windowed children that Tab visits them in;
  // a value out of range is clamped (-1 without a parent).
  int TabOrder() const;
  void SetTabOrder(int v);
  // The windowed controls inside this one in tab order, each followed by
  // those inside it. A container that orders its children otherwise (a
  // toolbar, by its items) lists them its own way.
  virtual void GetTabOrderList(std::vector<TWinControl*>& List);
  // The control after (or before) CurControl in that list that can take
  // the focus: only tab stops with CheckTabStop, only children of this
  // control with CheckParent; it wraps round. Null when there is none.
  TWinControl* FindNextControl(TWinControl* CurControl, bool GoForward, bool CheckTabStop, bool CheckParent);
  // Focuses that control; false when there was none.
  bool SelectNext(TWinControl* CurControl, bool GoForward, bool CheckTabStop);
  void SelectFirst();
  bool Showing() const;
  TBrush* Brush() const { return brush_.get(); }
  TRect ClientRect() override;
  void Realign();
  // Aligns the children again, AControl (null: none) first among its
  // alignment's controls of the same position.
  void AlignControl(TControl* AControl);
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Invalidate() override;
  void Update() override;
  void Repaint() override;
  void PaintTo(HDC DC, int X, int Y);
  // Painting through an off-screen image. Every window of the layer paints
  // into a retained image that the screen only copies, so nothing flickers
  // either way; the flag is kept for the controls that set or read it.
  bool DoubleBuffered() const { return doubleBuffered_; }
  void SetDoubleBuffered(bool v) { doubleBuffered_ = v; }

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  TMouseWheelEvent OnMouseWheel;

  void WndProc(TMessage& Message) override;
  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void CreateWindowHandle(const TCreateParams& Params);
  virtual void DestroyWnd();
  virtual void DestroyWindowHandle();
  virtual void CreateHandle();
  virtual void DestroyHandle();
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  virtual void DoEnter();
  virtual void DoExit();
  virtual bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos);
  virtual void PaintWindow(HDC DC);
  // Paints the graphic children over the given context.
  void PaintControls(HDC DC, TControl* First);
  virtual void AlignControls(TControl* AControl, TRect& Rect);
  virtual void AdjustClientRect(TRect& Rect) { (void)Rect; }
  void FontChanged() override;
  void ColorChanged() override;
  void UpdateBounds();

  HWND handle_ = nullptr;
  HWND parentWindow_ = nullptr;
  // The procedure of the window's own class, which DefaultHandler ends in
  // (none: DefWindowProc). When the control goes before its window, the
  // window is handed back to it, so the window's own code still sees it go.
  ::WindowProc classProc_;

private:
  friend class TControl;
  LRESULT MainWndProc(HWND h, UINT msg, WPARAM w, LPARAM l);
  void PaintHandler();
  bool IsControlMouseMsg(TMessage& m);
  void SetCursorFromMessage(TMessage& m);
  std::vector<TControl*> controls_;
  std::unique_ptr<TBrush> brush_;
  bool tabStop_ = false;
  int tabOrder_ = -1;  // asked for before the control had a parent
  bool focusPending_ = false;  // focused before it had a form
  std::vector<TWinControl*> tabList_;
  // A dialog key (Tab, arrows, Enter, Escape) the control does not claim
  // goes to its form as CM_DIALOGKEY; true when someone took it.
  bool DialogKey(TMessage& Message);
  // The form's own share: Tab and the arrows move the focus.
  bool DialogNavigation(Word Key, TShiftState Shift);
  int alignDisabled_ = 0;
  int aligning_ = 0;
  TControl* mouseControl_ = nullptr;
  bool doubleBuffered_ = false;
};

// A windowed control that paints itself on its canvas.
class TCustomControl : public TWinControl {
public:
  explicit TCustomControl(TComponent* AOwner);
  ~TCustomControl() override;
  TCanvas* Canvas() const { return canvas_.get(); }

protected:
  virtual void Paint() {}
  void PaintWindow(HDC DC) override;

private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// A hint: a frameless popup that stays on top and never takes activation.
class THintWindow : public TCustomControl {
public:
  explicit THintWindow(TComponent* AOwner);
  // The size the text needs within a width (left top at 0, 0).
  virtual TRect CalcHintRect(int MaxWidth, const AnsiString& AHint);
  // Shows the hint over a screen rectangle.
  virtual void ActivateHint(TRect Rect, const AnsiString& AHint);
  void ReleaseHandle();

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;
};

// A control without a window, painted by its parent.
class TGraphicControl : public TControl {
public:
  explicit TGraphicControl(TComponent* AOwner);
  ~TGraphicControl() override;
  TCanvas* Canvas() const { return canvas_.get(); }

  void Dispatch(TMessage& Message) override;

protected:
  virtual void Paint() {}

private:
  std::unique_ptr<TControlCanvas> canvas_;
};

// ---------------------------------------------------------------------------
// The drag manager: one drag at a time, carrying the source control (or a
// drag object) to the control under the mouse.
class TDragObject : public TObject {
public:
  // The object the target sees as Source: the control for a control drag.
  virtual TObject* SourceObject() { return this; }
  TControl* DragTarget() const { return target_; }
  TPoint DragPos() const { return pos_; }

private:
  friend struct DragManager;
  TControl* target_ = nullptr;
  TPoint pos_;
};

class TDragControlObject : public TDragObject {
public:
  explicit TDragControlObject(TControl* control) : control_(control) {}
  TControl* Control() const { return control_; }
  TObject* SourceObject() override { return control_; }

private:
  TControl* control_;
};

// The control being dragged; null when no drag runs.
TControl* DragSourceControl();
bool IsDragging();
// The drag manager's share of a windowed control's mouse messages; true
// when it took the message.
bool DragManagerMouse(TWinControl* control, TMessage& m);
// Its share of keys: Escape cancels, Ctrl and Shift ask the target again.
bool DragManagerKey(Word key, bool down);
