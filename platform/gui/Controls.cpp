// TControl, TWinControl, TCustomControl, TGraphicControl and the drag
// manager.

#include "platform/gui/Controls.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/CommCtrl.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Menus.h"
#include "platform/gui/detail/CursorRecord.h"

namespace {

// Maps each window handle to the control that owns it. The map is allocated on first use and never
// deleted, so a control destroyed while the program exits still finds it. Entries come from
// MainWndProc and CreateWindowHandle, and go at WM_NCDESTROY or in the TWinControl destructor.
std::unordered_map<HWND, TWinControl*>& Handles() {
  static auto* m = new std::unordered_map<HWND, TWinControl*>;
  return *m;
}
// Holds the canvases that took a device context with GetDC and have not released it. CreateHandle
// adds a canvas, FreeHandle takes it out, and FreeDeviceContexts walks the set.
std::unordered_set<TControlCanvas*>& OpenCanvases() {
  static auto* s = new std::unordered_set<TControlCanvas*>;
  return *s;
}
// Holds every control from its constructor to the end of its destructor. Code that keeps a control
// pointer across event handlers (the capture and the drag manager) looks the pointer up here
// before using it.
std::unordered_set<TControl*>& LiveControls() {
  static auto* s = new std::unordered_set<TControl*>;
  return *s;
}
// Set only while a windowless control has the mouse: the window system then knows only its
// parent's window, and this tells which child is meant. For a windowed control it stays null,
// since GetCapture is enough to find it.
TControl* g_captureControl = nullptr;
// The character of the last key taken as a dialog key: the WM_CHAR that
// translating it posts is dropped.
char g_dialogKeyChar = 0;
// A key taken as a menu key (or by the form with Alt): the character that
// translating it posts is dropped.
bool g_menuKeyTaken = false;
// Counts the MainWndProc calls now on the stack. Device contexts are given back only when it
// returns to zero.
int g_messageDepth = 0;

// The menu-key check before a key reaches its control: the popup menus of
// the control and its parents, the form's shortcuts, then the application
// (CM_APPKEYDOWN, which its main-window hooks see first).
bool IsMenuKey(TWinControl* control, TMessage& m) {
  for (TControl* c = control; c; c = c->Parent())
    if (TPopupMenu* p = c->PopupMenu(); p && p->IsShortCut(m)) return true;
  if (TCustomForm* form = GetParentForm(control); form && form->IsShortCut(m)) return true;
  return Application && SendMessage(Application->Handle(), CM_APPKEYDOWN, m.WParam, m.LParam) != 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Free functions

TShiftState KeysToShiftState(WPARAM keys) {
  TShiftState s;
  if (keys & MK_SHIFT) s += TShiftStateE::ssShift;
  if (keys & MK_CONTROL) s += TShiftStateE::ssCtrl;
  if (keys & MK_LBUTTON) s += TShiftStateE::ssLeft;
  if (keys & MK_RBUTTON) s += TShiftStateE::ssRight;
  if (keys & MK_MBUTTON) s += TShiftStateE::ssMiddle;
  // The MK_ flags of a mouse message have no bit for Alt, so Alt is read from the keyboard state;
  // a negative GetKeyState result means the key is down.
  if (GetKeyState(VK_MENU) < 0) s += TShiftStateE::ssAlt;
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s += TShiftStateE::ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s += TShiftStateE::ssCtrl;
  // Bit 29 of a key message's lParam is its context code, set while Alt is held. Shift and Ctrl
  // are not in lParam and come from the keyboard state.
  if (keyData & (1L << 29)) s += TShiftStateE::ssAlt;
  return s;
}

TShiftState GetShiftState() {
  TShiftState s;
  if (GetKeyState(VK_SHIFT) < 0) s += TShiftStateE::ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s += TShiftStateE::ssCtrl;
  if (GetKeyState(VK_MENU) < 0) s += TShiftStateE::ssAlt;
  if (GetKeyState(VK_LBUTTON) < 0) s += TShiftStateE::ssLeft;
  if (GetKeyState(VK_RBUTTON) < 0) s += TShiftStateE::ssRight;
  if (GetKeyState(VK_MBUTTON) < 0) s += TShiftStateE::ssMiddle;
  return s;
}

HCURSOR CursorHandle(TCursor c) {
  // A handle found by ScreenCursor wins over the built-in shape of the same number. Otherwise
  // crNone gives null, which SetCursor takes as no cursor at all, and a number not listed below
  // gives the arrow.
  if (HCURSOR set = layer::ScreenCursor(c)) return set;
  switch (c) {
    case crNone: return nullptr;
    case crCross: return LoadCursor(IDC_CROSS);
    case crIBeam: return LoadCursor(IDC_IBEAM);
    case crSizeNESW: return LoadCursor(IDC_SIZENESW);
    case crSizeNS: return LoadCursor(IDC_SIZENS);
    case crSizeNWSE: return LoadCursor(IDC_SIZENWSE);
    case crSizeWE: return LoadCursor(IDC_SIZEWE);
    case crUpArrow: return LoadCursor(IDC_UPARROW);
    case crHourGlass: return LoadCursor(IDC_WAIT);
    case crDrag: return LoadCursor(IDC_DRAG);
    case crNoDrop: return LoadCursor(IDC_NODROP);
    case crHSplit: return LoadCursor(IDC_HSPLIT);
    case crVSplit: return LoadCursor(IDC_VSPLIT);
    case crMultiDrag: return LoadCursor(IDC_MULTIDRAG);
    case crSQLWait: return LoadCursor(IDC_SQLWAIT);
    case crNo: return LoadCursor(IDC_NO);
    case crAppStart: return LoadCursor(IDC_APPSTARTING);
    case crHelp: return LoadCursor(IDC_HELP);
    case crHandPoint: return LoadCursor(IDC_HAND);
    case crSizeAll: return LoadCursor(IDC_SIZEALL);
    default: return LoadCursor(IDC_ARROW);
  }
}

// Matches the exact handle only and returns null for a window that no control owns. A caller that
// wants the nearest control around a window climbs the parents itself, as FindVCLWindow does.
TWinControl* FindControl(HWND handle) {
  auto it = Handles().find(handle);
  return it == Handles().end() ? nullptr : it->second;
}

// The window system decides who has the capture; the remembered windowless control only refines
// its answer. When no window of this thread has it, the remembered control is dropped as stale.
TControl* GetCaptureControl() {
  HWND c = GetCapture();
  if (!c) {
    g_captureControl = nullptr;
    return nullptr;
  }
  // The look-up in LiveControls must come first, because the pointer may be to a control already
  // freed. HandleAllocated comes before Handle, which would otherwise create a window just to
  // compare it.
  if (g_captureControl && LiveControls().count(g_captureControl) && g_captureControl->Parent() &&
      g_captureControl->Parent()->HandleAllocated() && g_captureControl->Parent()->Handle() == c)
    return g_captureControl;
  return FindControl(c);
}

void SetCaptureControl(TControl* control) {
  g_captureControl = nullptr;
  if (!control) {
    ReleaseCapture();
    return;
  }
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    SetCapture(w->Handle());
    return;
  }
  // A windowless control captures through its parent's window, and g_captureControl records that
  // the messages are meant for the child. Without a parent there is no window to capture with and
  // nothing happens.
  if (control->Parent()) {
    SetCapture(control->Parent()->Handle());
    g_captureControl = control;
  }
}

// Climbs from the window under the point to the first one that belongs to a control, so a point
// over an inner window of a compound control still finds that control. Returns null over a window
// with no control among its ancestors.
TWinControl* FindVCLWindow(TPoint pt) {
  HWND h = WindowFromPoint(pt);
  while (h) {
    if (TWinControl* c = FindControl(h)) return c;
    h = GetParent(h);
  }
  return nullptr;
}

void FreeDeviceContexts() {
  // Works on a copy because FreeHandle erases the canvas from the set being walked. A canvas with
  // a lock count is in use, for example in a paint, and keeps its context.
  std::vector<TControlCanvas*> v(OpenCanvases().begin(), OpenCanvases().end());
  for (TControlCanvas* c : v)
    if (c->LockCount() == 0) c->FreeHandle();
}

// ---------------------------------------------------------------------------
// TControlCanvas

TControlCanvas::~TControlCanvas() { FreeHandle(); }

void TControlCanvas::FreeHandle() {
  // Only a context taken by CreateHandle is released here. One lent through SetHandle during a
  // paint leaves ownDC_ null, so it stays with whoever lent it.
  if (!ownDC_) return;
  HDC dc = ownDC_;
  ownDC_ = nullptr;
  SetHandle(nullptr);
  ReleaseDC(ownWnd_, dc);
  OpenCanvases().erase(this);
}

// Takes a context on the control's own window, or on the parent's window for a windowless control.
// Handle creates a missing window on the way. With no parent, or when GetDC fails, the canvas is
// left without a handle.
void TControlCanvas::CreateHandle() {
  if (ownDC_) return;
  HWND wnd = nullptr;
  TPoint org{0, 0};
  if (auto* w = dynamic_cast<TWinControl*>(control_)) {
    wnd = w->Handle();
  } else if (control_->Parent()) {
    wnd = control_->Parent()->Handle();
    org = {control_->Left(), control_->Top()};
  }
  if (!wnd) return;
  HDC dc = GetDC(wnd);
  if (!dc) return;
  // A windowless control draws in its parent's context, so the origin moves to its corner and
  // drawing is clipped to its size. The origin is set first because the clip rectangle is in the
  // moved coordinates: a 50x30 control at (10, 20) clips to (0, 0, 50, 30), which is x 10 to 59
  // and y 20 to 49 of the parent.
  if (org.X || org.Y || !dynamic_cast<TWinControl*>(control_)) {
    SetViewportOrgEx(dc, org.X, org.Y, nullptr);
    IntersectClipRect(dc, 0, 0, control_->Width(), control_->Height());
  }
  ownDC_ = dc;
  ownWnd_ = wnd;
  OpenCanvases().insert(this);
  SetHandle(dc);
}

// ---------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner)
    : TComponent(AOwner), font_(std::make_unique<TFont>()), constraints_(std::make_unique<TSizeConstraints>(this)) {
  // Messages from Perform and MainWndProc go through this function object, so replacing it hooks
  // the control's messages. By default it passes them to WndProc, looked up when the message
  // comes, so that a derived class's version is used.
  WindowProc = [this](TMessage& m) { WndProc(m); };
  LiveControls().insert(this);
  // A change made to the font directly ends the following of the parent's font. ParentFontChanged
  // raises fromParent_ while it copies, so that its own change does not count as such.
  font_->OnChange = [this](TObject*) {
    if (!fromParent_) parentFont_ = false;
    FontChanged();
  };
}

TControl::~TControl() {
  // The order matters: a drag this control started is cancelled while the control is still in
  // LiveControls, so Finish still reports the end of the drag to it. It leaves its parent next and
  // the live set last.
  Destroying();
  if (g_captureControl == this) g_captureControl = nullptr;
  if (DragSourceControl() == this) EndDrag(false);
  SetParent(nullptr);
  LiveControls().erase(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (parent_ == AParent) return;
  if (AParent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  // The new parent may refuse with an exception, so it is asked before the control leaves the old
  // one; a refused move changes nothing.
  if (AParent) AParent->ValidateInsert(this);
  if (parent_) parent_->RemoveControl(this);
  if (AParent) AParent->InsertControl(this);
}

void TControl::CheckNewSize(int& AWidth, int& AHeight) {
  if (AWidth == width_ && AHeight == height_) return;
  int w = AWidth, h = AHeight;
  // CanResize gets copies and may alter them. If it agrees, the altered size is taken; if it
  // refuses, the present size is put back, so a SetBounds that also moves the control still moves
  // it. An unchanged size is not asked about.
  if (CanResize(w, h)) {
    AWidth = w;
    AHeight = h;
  } else {
    AWidth = width_;
    AHeight = height_;
  }
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  CheckNewSize(AWidth, AHeight);
  // The constraints come after CanResize, so a size it proposed is limited as well. Negative sizes
  // then become 0, and the comparison below sees the final values: a request the limits turn back
  // into the present bounds does nothing.
  constraints_->Apply(AWidth, AHeight);
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  // The old rectangle is invalidated before the fields change and the new one after, since the
  // parent paints this control and must repaint both the place left and the place taken.
  InvalidateControl(visible_, controlStyle_.Contains(csOpaque));
  bool resized = AWidth != width_ || AHeight != height_;
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  InvalidateControl(visible_, false);
  // If the parent is itself placing controls, its aligning_ count turns this request into nothing,
  // so SetBounds can be called from AlignControls without recursion.
  RequestAlign();
  if (resized) Resize();
}

TRect TControl::ClientRect() { return Rect(0, 0, width_, height_); }

// The difference between outer and client size is kept. With a width of 200 and a client width of
// 184, asking for a client width of 100 sets the width to 200 - 184 + 100 = 116.
void TControl::SetClientWidth(int v) { SetWidth(width_ - ClientWidth() + v); }
void TControl::SetClientHeight(int v) { SetHeight(height_ - ClientHeight() + v); }

// A control with a window asks the window system, which knows the frames,
// the caption and the menu bar of every window on the way; one without a
// window of its own stands at its offset in its parent's client area. A
// window not made yet is placed the same way (a form without a window has
// no frame yet, and its client area is all of it).
TPoint TControl::ClientOrigin() {
  auto* self = dynamic_cast<TWinControl*>(this);
  if (self && self->HandleAllocated()) {
    TPoint p{0, 0};
    ::ClientToScreen(self->Handle(), &p);
    return p;
  }
  // Works up the parents until one has a window or there is no parent left. A control at (10, 20)
  // in a parent whose client area starts at (100, 50) on the screen has its origin at (110, 70).
  if (parent_) return parent_->ClientToScreen({left_, top_});
  TPoint p{left_, top_};
  if (self && self->ParentWindow()) ::ClientToScreen(self->ParentWindow(), &p);
  return p;
}

TPoint TControl::ClientToScreen(const TPoint& p) {
  TPoint o = ClientOrigin();
  return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(const TPoint& p) {
  TPoint o = ClientOrigin();
  return {p.X - o.X, p.Y - o.Y};
}

void TControl::SetAlign(TAlign v) {
  if (align_ == v) return;
  align_ = v;
  // Aligned where it stands among the others (a control given an
  // alignment as it is made stays after those made before it).
  if (parent_) parent_->Realign();
}

void TControl::SetVisible(bool v) {
  if (visible_ == v) return;
  // Called while visible_ still has its old value, so an override can compare. The later
  // RequestAlign is needed for hiding too: AlignControls skips hidden controls, and the others
  // then take the room.
  VisibleChanging();
  visible_ = v;
  Perform(CM_VISIBLECHANGED, v ? 1 : 0);
  RequestAlign();
}

void TControl::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor v) {
  if (color_ != v) {
    color_ = v;
    parentColor_ = false;
    ColorChanged();
  } else {
    // Setting a colour explicitly ends the following of the parent even when the value is the one
    // already shown; only the repaint and the message are spared.
    parentColor_ = false;
  }
}

// Turning this on takes over the parent's colour at once, or on insertion if there is no parent
// yet. Turning it off keeps the colour the control has now.
void TControl::SetParentColor(bool v) {
  if (parentColor_ == v) return;
  parentColor_ = v;
  if (v && parent_) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  TColor c = parent_->Color();
  if (c != color_) {
    color_ = c;
    ColorChanged();
  }
}

void TControl::SetBiDiMode(TBiDiMode v) {
  parentBiDiMode_ = false;
  if (biDiMode_ == v) return;
  biDiMode_ = v;
  BiDiModeChanged();
}

void TControl::SetParentBiDiMode(bool v) {
  if (parentBiDiMode_ == v) return;
  parentBiDiMode_ = v;
  if (v && parent_) ParentBiDiModeChanged();
}

void TControl::ParentBiDiModeChanged() {
  if (!parentBiDiMode_ || !parent_ || parent_->BiDiMode() == biDiMode_) return;
  biDiMode_ = parent_->BiDiMode();
  BiDiModeChanged();
}

// Goes through a copy of the child list, since a handler may add or remove controls. Children that
// do not follow the parent ignore the message in ParentBiDiModeChanged.
void TControl::BiDiModeChanged() {
  // The children that follow first, so that the control places them by
  // their new order.
  if (isWin_)
    for (TControl* c : std::vector<TControl*>(static_cast<TWinControl*>(this)->controls_))
      c->Perform(CM_PARENTBIDIMODECHANGED);
  Perform(CM_BIDIMODECHANGED);
  Invalidate();
}

unsigned TControl::DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? UINT{DT_RTLREADING} : UINT{0}; }

void TControl::SetParentFont(bool v) {
  if (parentFont_ == v) return;
  parentFont_ = v;
  if (v && parent_) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  // Assign fires the font's OnChange, which would clear parentFont_ as if the user had changed the
  // font. The flag marks the copy as coming from the parent.
  fromParent_ = true;
  font_->Assign(parent_->Font());
  fromParent_ = false;
  parentFont_ = true;
}

void TControl::FontChanged() {
  Perform(CM_FONTCHANGED);
  Invalidate();
}

void TControl::ColorChanged() {
  Perform(CM_COLORCHANGED);
  Invalidate();
}

void TControl::SetCursor(TCursor v) {
  if (cursor_ == v) return;
  cursor_ = v;
  Perform(CM_CURSORCHANGED);
  // Show the new shape at once when the mouse is over the control. Where
  // the mouse is, is asked only then: on X it is a round trip to the
  // display, and a control being made has no window yet.
  TWinControl* win = isWin_ ? static_cast<TWinControl*>(this) : parent_;
  // While a window has the mouse captured the shape is left as it is.
  if (!win || !win->HandleAllocated() || GetCapture()) return;
  TPoint p;
  GetCursorPos(&p);
  if (WindowFromPoint(p) == win->Handle()) {
    // Sends the message a mouse move over the client area would cause, so the choice of cursor
    // runs through SetCursorFromMessage and keeps its order of precedence.
    SendMessage(win->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(win->Handle()),
                MAKELPARAM(static_cast<int>(HTCLIENT), static_cast<int>(WM_MOUSEMOVE)));
  }
}

void TControl::SetShowHint(bool v) {
  showHint_ = v;
  parentShowHint_ = false;
}

void TControl::SetParentShowHint(bool v) {
  parentShowHint_ = v;
  if (v && parent_) showHint_ = parent_->ShowHint();
}

void TControl::SetPopupMenu(TPopupMenu* v) {
  if (popupMenu_ == v) return;
  // Notification clears popupMenu_ when the menu is destroyed. The old menu must forget this
  // control first, and the new one must know of it, or the pointer would outlive the menu.
  if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
  popupMenu_ = v;
  if (v) v->FreeNotification(this);
}

TBasicAction* TControl::Action() const { return actionLink_ ? actionLink_->Action() : nullptr; }

// Null drops the link and leaves the caption, hint and states as the action last set them.
// Otherwise one link is made through CreateActionLink and reused for later actions, and
// ActionChange copies the action's present values at once.
void TControl::SetAction(TBasicAction* v) {
  if (!v) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = CreateActionLink();
  actionLink_->SetAction(v);
  ActionChange(v);
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink() {
  return std::make_unique<TControlActionLink>(this);
}

// Copies the properties of a TCustomAction; another kind of action leaves the control as it is.
// SetCaption and its fellows in TControlActionLink differ in that they first ask whether the
// property is still linked.
void TControl::ActionChange(TBasicAction* Sender) {
  auto* a = dynamic_cast<TCustomAction*>(Sender);
  if (!a) return;
  SetCaption(a->Caption());
  SetEnabled(a->Enabled());
  SetHint(a->Hint());
  SetVisible(a->Visible());
}

// False means the action does not apply to this control, so the caller can offer it elsewhere.
// UpdateAction follows the same rule.
bool TControl::ExecuteAction(TBasicAction* Action) {
  if (!Action || !Action->HandlesTarget(this)) return false;
  Action->ExecuteTarget(this);
  return true;
}

bool TControl::UpdateAction(TBasicAction* Action) {
  if (!Action || !Action->HandlesTarget(this)) return false;
  Action->UpdateTarget(this);
  return true;
}

void TControlActionLink::SetCaption(const AnsiString& Value) {
  if (IsCaptionLinked()) control_->SetCaption(Value);
}
void TControlActionLink::SetEnabled(bool Value) {
  if (IsEnabledLinked()) control_->SetEnabled(Value);
}
void TControlActionLink::SetHint(const AnsiString& Value) {
  if (IsHintLinked()) control_->SetHint(Value);
}
void TControlActionLink::SetVisible(bool Value) {
  if (IsVisibleLinked()) control_->SetVisible(Value);
}

void TControl::SetText(const AnsiString& v) {
  if (text_ == v) return;
  // Stored before the message goes out, because the CM_TEXTCHANGED handler of a windowed control
  // reads text_ to set the window's text.
  text_ = v;
  Perform(CM_TEXTCHANGED);
}

// Calls the message handler directly and returns its result, with no queue and no window. That is
// how windowless controls, and controls whose window is not made yet, receive messages.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage m{Msg, WParam, LParam, 0};
  if (WindowProc) WindowProc(m);
  else WndProc(m);
  return m.Result;
}

// ---------------------------------------------------------------------------
// TSizeConstraints

void TSizeConstraints::SetMinWidth(int v) {
  if (v == minWidth_) return;
  minWidth_ = std::max(v, 0);
  // The limit set last wins: with a maximum of 100, a minimum of 150 raises the maximum to 150,
  // and SetMaxWidth lowers the minimum in the same way. A maximum of 0 stands for no limit and is
  // left alone.
  if (maxWidth_ > 0 && maxWidth_ < minWidth_) maxWidth_ = minWidth_;
  Changed();
}
void TSizeConstraints::SetMinHeight(int v) {
  if (v == minHeight_) return;
  minHeight_ = std::max(v, 0);
  if (maxHeight_ > 0 && maxHeight_ < minHeight_) maxHeight_ = minHeight_;
  Changed();
}
void TSizeConstraints::SetMaxWidth(int v) {
  if (v == maxWidth_) return;
  maxWidth_ = std::max(v, 0);
  if (maxWidth_ > 0 && minWidth_ > maxWidth_) minWidth_ = maxWidth_;
  Changed();
}
void TSizeConstraints::SetMaxHeight(int v) {
  if (v == maxHeight_) return;
  maxHeight_ = std::max(v, 0);
  if (maxHeight_ > 0 && minHeight_ > maxHeight_) minHeight_ = maxHeight_;
  Changed();
}

// A maximum of 0 does not limit. With a minimum of 50 and a maximum of 200, 300 becomes 200 and 20
// becomes 50. The setters keep the minimum from exceeding a set maximum, so the two steps do not
// fight.
void TSizeConstraints::Apply(int& w, int& h) const {
  if (maxWidth_ > 0) w = std::min(w, maxWidth_);
  if (maxHeight_ > 0) h = std::min(h, maxHeight_);
  w = std::max(w, minWidth_);
  h = std::max(h, minHeight_);
}

void TSizeConstraints::Changed() {
  // Asks for the bounds the control already has: SetBounds applies the new limits and returns
  // without effect if they still fit.
  control_->SetBounds(control_->Left(), control_->Top(), control_->Width(), control_->Height());
  // A top-level window tells the desktop its new limits.
  auto* w = dynamic_cast<TWinControl*>(control_);
  if (w && w->HandleAllocated() && !(GetWindowLong(w->Handle(), GWL_STYLE) & WS_CHILD))
    SetWindowPos(w->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  (void)IsOpaque;
  // Only for windowless controls, which are part of their parent's picture; TWinControl overrides
  // Invalidate for its own window. The background under the rectangle is erased unless the control
  // paints all of it (csOpaque).
  if (isWin_ || !IsVisible || !parent_ || !parent_->HandleAllocated()) return;
  TRect r = BoundsRect();
  InvalidateRect(parent_->Handle(), &r, !IsOpaque);
}

void TControl::Invalidate() { InvalidateControl(visible_, controlStyle_.Contains(csOpaque)); }

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  if (!visible_ || !parent_ || !parent_->HandleAllocated()) return;
  Invalidate();
  parent_->Update();
}

void TControl::BringToFront() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  // The end of the list is the front: PaintControls draws it last and ControlAtPos, walking
  // backwards, finds it first. SendToBack puts the control at the beginning for the opposite
  // effect.
  v.push_back(this);
  if (isWin_ && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowPos(static_cast<TWinControl*>(this)->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Invalidate();
}

void TControl::SendToBack() {
  if (!parent_) return;
  auto& v = parent_->controls_;
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  v.insert(v.begin(), this);
  if (isWin_ && static_cast<TWinControl*>(this)->HandleAllocated())
    SetWindowPos(static_cast<TWinControl*>(this)->Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  Invalidate();
}

bool TControl::MouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool v) {
  // Releasing is thereby done only by the control that has the capture; a call with false from
  // another one leaves the capture where it is.
  if (MouseCapture() == v) return;
  SetCaptureControl(v ? this : nullptr);
}

void TControl::RequestAlign() {
  // A control without an alignment takes no room from the others, so moving or hiding it asks for
  // no new layout.
  if (parent_ && align_ != alNone) parent_->AlignControl(this);
}

void TControl::Click() {
  // The handler or the action may free the control: nothing of it is used
  // afterwards.
  if (OnClick) {
    // Calls a copy of the handler, so the function object being run is not destroyed along with
    // the control. An action runs only when there is no OnClick.
    TNotifyEvent handler = OnClick;
    handler(this);
  } else if (actionLink_ && actionLink_->Action()) {
    actionLink_->Execute(this);
  }
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::DragOver(TObject* Source, int X, int Y, TDragState State, bool& Accept) {
  // Having a handler counts as accepting: Accept starts true when OnDragOver is set and the
  // handler may turn it false. Without a handler the control refuses.
  Accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TControl::DragDrop(TObject* Source, int X, int Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}

void TControl::DoEndDrag(TObject* Target, int X, int Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}

void TControl::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

void TControl::DoMouseDown(TMessage& m, TMouseButton button, TShiftState extra) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  TShiftState s = KeysToShiftState(m.WParam) + extra;
  MouseDown(button, s, m.XPos(), m.YPos());
}

void TControl::DoMouseUp(TMessage& m, TMouseButton button) {
  if (controlStyle_.Contains(csNoStdEvents)) return;
  MouseUp(button, KeysToShiftState(m.WParam), m.XPos(), m.YPos());
}

void TControl::WndProc(TMessage& m) {
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST) {
    if (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) {
      // A press on a control with automatic dragging begins a pending drag and is not dispatched,
      // so MouseDown does not run for it. The drag itself starts once the mouse has moved far
      // enough; see DragManagerMouse.
      if (dragMode_ == dmAutomatic && !IsDragging()) {
        BeginDrag(false);
        controlState_ += csLButtonDown;
        return;
      }
      controlState_ += csLButtonDown;
    } else if (m.Msg == WM_LBUTTONUP) {
      controlState_ -= csLButtonDown;
    }
  }
  Dispatch(m);
}

void TControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
      // With the capture, the release reaches this control even when the mouse has left it.
      // csClicked remembers that the press began here, which WM_LBUTTONUP needs to tell a click.
      if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
      if (controlStyle_.Contains(csClickEvents)) controlState_ += csClicked;
      DoMouseDown(m, TMouseButton::mbLeft, {});
      return;
    case WM_LBUTTONDBLCLK:
      if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(true);
      // csClicked is not set on a double click, so the release that follows it does not cause a
      // second Click. MouseDown still runs, with ssDouble added to the shift state.
      if (controlStyle_.Contains(csDoubleClicks)) DblClick();
      DoMouseDown(m, TMouseButton::mbLeft, {TShiftStateE::ssDouble});
      return;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      DoMouseDown(m, TMouseButton::mbRight, m.Msg == WM_RBUTTONDBLCLK ? TShiftState{TShiftStateE::ssDouble} : TShiftState{});
      return;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      DoMouseDown(m, TMouseButton::mbMiddle, m.Msg == WM_MBUTTONDBLCLK ? TShiftState{TShiftStateE::ssDouble} : TShiftState{});
      return;
    case WM_LBUTTONUP: {
      // The capture goes and csClicked is cleared before Click, so the handler does not run with
      // the mouse still held.
      if (controlStyle_.Contains(csCaptureMouse)) SetMouseCapture(false);
      if (controlState_.Contains(csClicked)) {
        controlState_ -= csClicked;
        // A press dragged off the control is no click. With a client width of 75, a release at x =
        // 80 only causes MouseUp.
        if (PtInRect(ClientRect(), {m.XPos(), m.YPos()})) Click();
      }
      DoMouseUp(m, TMouseButton::mbLeft);
      return;
    }
    case WM_RBUTTONUP:
      DoMouseUp(m, TMouseButton::mbRight);
      // The default window procedure turns WM_RBUTTONUP into WM_CONTEXTMENU, so the message must
      // go on for the popup menu to appear.
      DefaultHandler(m);
      return;
    case WM_MBUTTONUP: DoMouseUp(m, TMouseButton::mbMiddle); return;
    case WM_MOUSEMOVE:
      if (!controlStyle_.Contains(csNoStdEvents)) MouseMove(KeysToShiftState(m.WParam), m.XPos(), m.YPos());
      return;
    case WM_CONTEXTMENU: {
      TPoint pt{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      bool handled = false;
      if (OnContextPopup) {
        // The position (-1, -1) means the menu was asked for from the keyboard. It is handed to
        // the handler unconverted so that it can tell, and the menu itself then opens at the
        // control's top left corner.
        TPoint cp = pt.X == -1 && pt.Y == -1 ? TPoint{-1, -1} : ScreenToClient(pt);
        OnContextPopup(this, cp, handled);
      }
      if (handled) {
        m.Result = 1;
        return;
      }
      if (popupMenu_ && popupMenu_->AutoPopup()) {
        if (pt.X == -1 && pt.Y == -1) pt = ClientToScreen({0, 0});
        popupMenu_->SetPopupComponent(this);
        popupMenu_->Popup(pt.X, pt.Y);
        m.Result = 1;
        return;
      }
      DefaultHandler(m);
      return;
    }
    case WM_CANCELMODE:
      if (MouseCapture()) SetMouseCapture(false);
      DefaultHandler(m);
      return;
    // visible_ already holds the new value, so a plain Invalidate would do nothing for a control
    // just hidden; that is why true is passed for the visibility.
    case CM_VISIBLECHANGED:
      // A control without a window of its own is drawn by its parent: its
      // rectangle there is painted again, showing it or what lies under it.
      InvalidateControl(true, visible_ && controlStyle_.Contains(csOpaque));
      return;
    case CM_PARENTFONTCHANGED: ParentFontChanged(); return;
    case CM_PARENTCOLORCHANGED: ParentColorChanged(); return;
    case CM_PARENTBIDIMODECHANGED: ParentBiDiModeChanged(); return;
    case CM_HITTEST: m.Result = HTCLIENT; return;
  }
  DefaultHandler(m);
}

void TControl::DefaultHandler(TMessage& m) {
  if (m.Msg == WM_GETTEXT) {
    // WParam is the buffer size with the terminator. For the text "Hello" and a size of 4, n is 3,
    // the buffer receives "Hel" and a zero, and the result is 3. A size of 0 copies nothing and
    // returns 0.
    size_t n = std::min<size_t>(text_.size(), m.WParam ? m.WParam - 1 : 0);
    if (m.LParam && m.WParam) {
      std::copy_n(text_.data(), n, reinterpret_cast<char*>(m.LParam));
      reinterpret_cast<char*>(m.LParam)[n] = '\0';
    }
    m.Result = static_cast<LRESULT>(n);
  } else if (m.Msg == WM_GETTEXTLENGTH) {
    m.Result = static_cast<LRESULT>(text_.size());
  } else if (m.Msg == WM_SETTEXT) {
    text_ = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
    m.Result = 1;
  }
}

// ---------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner), brush_(std::make_unique<TBrush>()) {
  // Lets code in TControl recognise a windowed control and use static_cast. It is set only after
  // the TControl constructor has run, so during that one the control counts as windowless.
  isWin_ = true;
  brush_->SetColor(Color());
}

TWinControl::~TWinControl() {
  Destroying();
  // Leave the parent while this is still a whole windowed control.
  if (parent_) parent_->RemoveControl(this);
  if (handle_) {
    // The window goes with its children; no message reaches this half-gone
    // object or the controls of the child windows any more, but each window's
    // own class procedure still sees its WM_DESTROY and WM_NCDESTROY and lets
    // go of what it keeps for the window.
    HWND h = handle_;
    // Walks the window and all windows below it. Each control found loses its handle, and its
    // window gets back the class procedure or the default one, before DestroyWindow sends its
    // messages.
    std::function<void(HWND)> detach = [&](HWND w) {
      if (TWinControl* c = FindControl(w)) {
        c->handle_ = nullptr;
        SetWindowProc(w, c->classProc_ ? c->classProc_ : ::WindowProc(DefWindowProc));
      }
      Handles().erase(w);
      for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) detach(c);
    };
    detach(h);
    handle_ = nullptr;
    DestroyWindow(h);
  }
  // Child controls are freed with their parent.
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    // Taken out first, so the child's destructor finds no parent to leave and the list shrinks
    // with each turn. Children are deleted because of their parent, whoever their owner is.
    RemoveControl(c);
    delete c;
  }
  if (mouseControl_) mouseControl_ = nullptr;
}

// Creates the window, and those of the parents, if there is none. Code that only wants to know
// whether a window exists must use HandleAllocated instead.
HWND TWinControl::Handle() {
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_) return;
  // A child window needs its parent's window first. The parent's CreateHandle also creates its
  // visible children, so this control may have its window already when CreateHandle is reached,
  // which then returns at once.
  if (parent_) parent_->HandleNeeded();
  CreateHandle();
}

void TWinControl::CreateHandle() {
  if (handle_) return;
  CreateWnd();
  // The list is copied, since creating a child can run code that changes it. A hidden child gets
  // its window later, when CM_VISIBLECHANGED shows it. Realign follows because the client area is
  // known only now.
  for (TControl* c : std::vector<TControl*>(controls_))
    if (c->isWin_ && c->Visible()) static_cast<TWinControl*>(c)->HandleNeeded();
  Realign();
}

// Takes the windows away from the inside out and keeps the controls, so that HandleNeeded can
// build them again from the same fields.
void TWinControl::DestroyHandle() {
  if (!handle_) return;
  for (TControl* c : controls_)
    if (c->isWin_) static_cast<TWinControl*>(c)->DestroyHandle();
  DestroyWnd();
}

// Run anew for each window, so caption, bounds and states are those of the moment. Overrides call
// this first and then change what they need. Asking for the parent's Handle creates the parent's
// window if it is missing.
void TWinControl::CreateParams(TCreateParams& p) {
  p = TCreateParams{};
  p.Caption = text_;
  p.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (ControlStyle().Contains(csAcceptsControls)) p.Style |= WS_CLIPCHILDREN;
  if (!Enabled()) p.Style |= WS_DISABLED;
  if (Visible()) p.Style |= WS_VISIBLE;
  p.X = left_;
  p.Y = top_;
  p.Width = width_;
  p.Height = height_;
  if (parent_) p.WndParent = parent_->Handle();
  else p.WndParent = parentWindow_;
  p.WindowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  p.WindowClass.hCursor = LoadCursor(IDC_ARROW);
  p.WinClassName = ClassName();
  // The reading order, for the windows that place their parts by it.
  if (UseRightToLeftReading()) p.ExStyle |= WS_EX_RTLREADING;
  if (UseRightToLeftScrollBar()) p.ExStyle |= WS_EX_LEFTSCROLLBAR;
  if (UseRightToLeftAlignment()) p.ExStyle |= WS_EX_RIGHT;
}

void TWinControl::CreateWnd() {
  TCreateParams p;
  CreateParams(p);
  if ((p.Style & WS_CHILD) && !p.WndParent)
    throw EInvalidOperation(Format("Control '%s' has no parent window", {Name()}));
  WNDCLASS existing;
  // A window class is registered by the first control of that class name; later ones reuse it, and
  // their own WindowClass settings have no effect.
  if (!GetClassInfo(p.WinClassName, existing)) {
    p.WindowClass.lpszClassName = p.WinClassName;
    RegisterClass(p.WindowClass);
  }
  CreateWindowHandle(p);
  if (!handle_) throw EOSError(Format("Error creating window of '%s'", {Name()}));
}

void TWinControl::CreateWindowHandle(const TCreateParams& p) {
  HWND h = CreateWindowWithProc(p.ExStyle, p.WinClassName, p.Caption, p.Style, p.X, p.Y, p.Width, p.Height,
                                p.WndParent, nullptr, p.Param,
                                [this](HWND w, UINT m, WPARAM wp, LPARAM lp) { return MainWndProc(w, m, wp, lp); });
  // Messages sent during creation usually make MainWndProc record the handle already; this covers
  // a window that got none.
  if (h) {
    handle_ = h;
    Handles()[h] = this;
  }
}

void TWinControl::DestroyWnd() {
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  if (!handle_) return;
  // Marks the time in which DestroyWindow sends its last messages. WM_NCDESTROY comes back through
  // MainWndProc, which removes the handle from the map.
  controlState_ += csDestroyingHandle;
  HWND h = handle_;
  DestroyWindow(h);
  controlState_ -= csDestroyingHandle;
  handle_ = nullptr;
}

// Rebuilds the window so that changed creation parameters take effect. Without a window nothing is
// needed: the next creation reads them anyway.
void TWinControl::RecreateWnd() {
  if (!handle_) return;
  // The control that had the focus, this one or one inside it, has it back.
  TWinControl* focused = nullptr;
  // The focus may be in a window that no control owns, so the search climbs from it until a
  // control is found, and goes no higher than this window.
  if (HWND f = GetFocus(); f && (f == handle_ || IsChild(handle_, f)))
    for (HWND w = f; w && !focused; w = w == handle_ ? nullptr : ::GetParent(w)) focused = FindControl(w);
  // When one recreation runs within another, the inner one leaves the flag for the outer one to
  // clear.
  const bool wasRecreating = controlState_.Contains(csRecreating);
  controlState_ += csRecreating;
  try {
    DestroyHandle();
    HandleNeeded();
  } catch (...) {
    if (!wasRecreating) controlState_ -= csRecreating;
    throw;
  }
  if (!wasRecreating) controlState_ -= csRecreating;
  bool inside = false;
  for (TWinControl* c = focused; c && !inside; c = c->Parent()) inside = c == this;
  if (inside && focused->CanFocus()) focused->SetFocus();
}

LRESULT TWinControl::MainWndProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  // The first messages arrive before the creating call has returned the handle. Recording it here
  // lets their handlers use Handle without starting a second creation.
  if (!handle_) {
    handle_ = h;
    Handles()[h] = this;
  }
  TMessage m{msg, w, l, 0};
  ++g_messageDepth;
  try {
    if (WindowProc) WindowProc(m);
    else WndProc(m);
  } catch (...) {
    // Ends the exception here, so that it does not travel through the window system's code that
    // called this procedure.
    if (Application) Application->HandleException(this);
  }
  // The last message a window receives, so the handle is forgotten only after its handlers have
  // run.
  if (msg == WM_NCDESTROY) {
    Handles().erase(h);
    if (handle_ == h) handle_ = nullptr;
  }
  // Contexts are freed at the end of the outermost message only. An inner message ending would
  // otherwise take the context from a handler that is still drawing further up the stack.
  if (--g_messageDepth == 0) FreeDeviceContexts();
  return m.Result;
}

void TWinControl::InsertControl(TControl* c) {
  if (!c || c->parent_ == this) return;
  ValidateInsert(c);
  // A new child goes to the front. parent_ must be set before the calls below, which read the
  // parent's font, colour and reading direction.
  controls_.push_back(c);
  c->parent_ = this;
  c->ParentFontChanged();
  c->ParentColorChanged();
  c->ParentBiDiModeChanged();
  if (c->parentShowHint_) c->showHint_ = ShowHint();
  if (c->isWin_) {
    auto* w = static_cast<TWinControl*>(c);
    // Into the tab order where it asked to be, else last.
    size_t at = tabList_.size();
    // Without a parent, tabOrder_ holds the place asked for, and -1 stands for no wish. In a list
    // of 5, a wish of 2 gives index 2 and a wish of 9 gives the end. Afterwards the position in
    // the list counts and the wish is cleared.
    if (w->tabOrder_ >= 0) at = std::min(at, static_cast<size_t>(w->tabOrder_));
    tabList_.insert(tabList_.begin() + static_cast<std::ptrdiff_t>(at), w);
    w->tabOrder_ = -1;
    if (w->handle_) {
      // An existing window is moved under the new parent's window. If the parent has none, the
      // child's window is destroyed and made again along with the parent's.
      if (handle_) ::SetParent(w->handle_, handle_);
      else w->DestroyHandle();
    } else if (handle_ && c->Visible()) {
      w->HandleNeeded();
    }
  } else {
    c->Invalidate();
  }
  Realign();
  // Focused before it had a form: the form focuses it when it can.
  if (c->isWin_ && static_cast<TWinControl*>(c)->focusPending_)
    if (TCustomForm* form = GetParentForm(this)) {
      static_cast<TWinControl*>(c)->focusPending_ = false;
      form->SetActiveControl(static_cast<TWinControl*>(c));
    }
}

void TWinControl::RemoveControl(TControl* c) {
  auto it = std::find(controls_.begin(), controls_.end(), c);
  if (it == controls_.end()) return;
  // Must come before parent_ is cleared, since the rectangle to repaint is in the parent's window.
  if (!c->isWin_) c->Invalidate();
  if (c->isWin_) {
    auto* w = static_cast<TWinControl*>(c);
    tabList_.erase(std::remove(tabList_.begin(), tabList_.end(), w), tabList_.end());
    // The form forgets a control that leaves it as its active control.
    if (TCustomForm* form = GetParentForm(this)) {
      // Climbs from the active control, because that may be deep inside the control being removed.
      // It is done while the parents are still linked, or the climb would miss it.
      for (TWinControl* a = form->ActiveControl(); a; a = a->Parent())
        if (a == w) {
          form->SetActiveControl(nullptr);
          break;
        }
    }
  }
  controls_.erase(it);
  c->parent_ = nullptr;
  if (mouseControl_ == c) mouseControl_ = nullptr;
  // With csKeepHandle set, the window outlives the removal; otherwise it goes together with the
  // windows of its children.
  if (c->isWin_ && !c->controlState_.Contains(csKeepHandle)) static_cast<TWinControl*>(c)->DestroyHandle();
  Realign();
}

TControl* TWinControl::ControlAtPos(const TPoint& pos, bool AllowDisabled, bool AllowWinControls) {
  // Searches from the front, so of two overlapping controls the one on top is found. Hidden
  // controls, and disabled ones unless allowed, are passed over and what lies under them can be
  // found. Right and bottom edges are outside: left 10 and width 50 cover x 10 to 59.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (c->isWin_ && !AllowWinControls) continue;
    if (!c->Visible() || (!c->Enabled() && !AllowDisabled)) continue;
    if (PtInRect(c->BoundsRect(), pos)) return c;
  }
  return nullptr;
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

// One hidden or disabled parent anywhere above is enough to refuse.
bool TWinControl::CanFocus() {
  for (TControl* c = this; c; c = c->Parent())
    if (!c->Visible() || !c->Enabled()) return false;
  return true;
}

void TWinControl::SetFocus() {
  TCustomForm* form = GetParentForm(this);
  // A form focusing itself has no other form to tell, so it skips the steps below that go through
  // one.
  if (form == this) form = nullptr;
  if (!form && !parentWindow_ && parent_ == nullptr && !handle_) {
    // No form yet: the one it is put on focuses it.
    focusPending_ = true;
    return;
  }
  if (form && !form->Showing()) {
    // The form focuses it when it shows.
    form->SetActiveControl(this);
    return;
  }
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  // The form's control from now on: its activation gives the focus here,
  // also when the form cannot take it now (under a modal window).
  if (form) form->FocusChanged(this);
  ::SetFocus(Handle());
}

// With a parent, the answer is the position in the parent's tab list, which has no gaps; without
// one, it is the wish kept for the insertion.
int TWinControl::TabOrder() const {
  if (!parent_) return tabOrder_;
  const auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TWinControl::SetTabOrder(int v) {
  if (!parent_) {
    tabOrder_ = std::max(v, 0);
    return;
  }
  auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  list.erase(it);
  // The limit is taken after the erase, so the end is a valid place. Moving A to 2 in A, B, C, D
  // leaves B, C, D and then gives B, C, A, D.
  size_t at = static_cast<size_t>(std::clamp(v, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), this);
}

// Lists each control directly followed by those inside it. A panel holding two edits and then a
// button gives panel, edit, edit, button, which is the order Tab goes through.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* w : tabList_) {
    list.push_back(w);
    w->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* cur, bool forward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  size_t n = list.size();
  auto it = std::find(list.begin(), list.end(), cur);
  // Without a current control, forward starts at the first, back at the last.
  size_t start = it != list.end() ? static_cast<size_t>(it - list.begin()) : (forward ? n - 1 : 0);
  for (size_t step = 1; step <= n; ++step) {
    // Goes around the list with wrapping. With 4 controls and no current one, forward starts from
    // 3 and tries (3 + 1) % 4 = 0 first; backward starts from 0 and tries (0 + 4 - 1) % 4 = 3.
    size_t i = forward ? (start + step) % n : (start + n - step) % n;
    TWinControl* w = list[i];
    if (w == cur) break;
    if (checkTabStop && !w->TabStop()) continue;
    if (checkParent && w->Parent() != this) continue;
    if (w->CanFocus()) return w;
  }
  return nullptr;
}

bool TWinControl::SelectNext(TWinControl* cur, bool forward, bool checkTabStop) {
  // With checkTabStop the whole tree is searched, as Tab needs; without it only the direct
  // children are, as the arrow keys need.
  TWinControl* next = FindNextControl(cur, forward, checkTabStop, !checkTabStop);
  if (!next) return false;
  next->SetFocus();
  return true;
}

void TWinControl::SelectFirst() {
  // Prefers a tab stop at any depth, and otherwise takes a direct child that can have the focus,
  // tab stop or not.
  TWinControl* first = FindNextControl(nullptr, true, true, false);
  if (!first) first = FindNextControl(nullptr, true, false, true);
  if (first) first->SetFocus();
}

// Returns true if the form took the key, and false if the key is an ordinary one, the control
// wants it, or nobody used it; the caller then goes on with KeyDown.
bool TWinControl::DialogKey(TMessage& m) {
  Word key = static_cast<Word>(m.WParam);
  LRESULT mask = 0;
  switch (key) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: return false;
  }
  // A control that asks for all keys keeps these too.
  if (Perform(CM_WANTSPECIALKEY, key, m.LParam) != 0) return false;
  if (Perform(WM_GETDLGCODE) & (mask | DLGC_WANTALLKEYS)) return false;
  TCustomForm* form = GetParentForm(this);
  if (!form || form->Perform(CM_DIALOGKEY, key, m.LParam) == 0) return false;
  // Translating the key also posts a WM_CHAR, which Dispatch drops when it matches this character.
  // Keys other than these leave 0, and then nothing is dropped.
  g_dialogKeyChar = key == VK_TAB ? '\t' : key == VK_RETURN ? '\r' : key == VK_ESCAPE ? '\x1b' : 0;
  return true;
}

bool TWinControl::DialogNavigation(Word key, TShiftState shift) {
  if (shift.Contains(TShiftStateE::ssAlt) || shift.Contains(TShiftStateE::ssCtrl)) return false;
  TWinControl* cur = FindControl(GetFocus());
  bool inside = false;
  for (TWinControl* c = cur; c; c = c->Parent())
    if (c == this) inside = true;
  // The focused control counts only if it is inside this one. When the focus is elsewhere or on
  // this control itself, a form falls back on its active control.
  if (!inside || cur == this) cur = nullptr;
  if (!cur)
    if (auto* form = dynamic_cast<TCustomForm*>(this)) cur = form->ActiveControl();
  switch (key) {
    case VK_TAB: return SelectNext(cur, !shift.Contains(TShiftStateE::ssShift), true);
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      // The arrows move among the controls of one container.
      if (cur && cur->Parent())
        return cur->Parent()->SelectNext(cur, key == VK_RIGHT || key == VK_DOWN, false);
      return false;
  }
  return false;
}

// True only if the window and all its parent windows are visible, unlike Visible, which is the
// control's own flag.
bool TWinControl::Showing() const { return handle_ && IsWindowVisible(handle_); }

TRect TWinControl::ClientRect() {
  if (!handle_) return TControl::ClientRect();
  TRect r;
  GetClientRect(handle_, &r);
  return r;
}

void TWinControl::EnableAlign() {
  // Each call undoes one disabling, and only the last brings the layout up to date with a single
  // Realign. A surplus call leaves the count at 0 rather than below it.
  if (--alignDisabled_ <= 0) {
    alignDisabled_ = 0;
    Realign();
  }
}

void TWinControl::Realign() { AlignControl(nullptr); }

void TWinControl::AlignControl(TControl* AControl) {
  // Placing a control calls its SetBounds, which asks for alignment again; aligning_ stops that
  // from coming back in here.
  if (alignDisabled_ > 0 || aligning_ > 0) return;
  TRect r = ClientRect();
  // Lets the control keep part of its client area free of aligned children.
  AdjustClientRect(r);
  ++aligning_;
  AlignControls(AControl, r);
  --aligning_;
}

namespace {
// Whether c1 stands further toward the side of alignment a than c2 (its
// top, its bottom edge, its left, its right edge).
bool FurtherToward(TAlign a, TControl* c1, TControl* c2) {
  switch (a) {
    case alTop: return c1->Top() < c2->Top();
    case alBottom: return c1->Top() + c1->Height() > c2->Top() + c2->Height();
    case alLeft: return c1->Left() < c2->Left();
    case alRight: return c1->Left() + c1->Width() > c2->Left() + c2->Width();
    default: return false;
  }
}
}  // namespace

// Each side takes its strip from r and leaves the rest to the next. In a 300x200 area, a top
// control 30 high gets (0, 0, 300, 30), a left one 50 wide gets x 0 to 50 below it, and the client
// control gets the remaining 250x170.
void TWinControl::AlignControls(TControl* AControl, TRect& r) {
  static const TAlign order[] = {alTop, alBottom, alLeft, alRight, alClient};
  std::vector<TControl*> list;
  for (TAlign a : order) {
    // The controls of one side in the order of their positions, the one
    // furthest toward that side first: the control that asked (moved, sized
    // or shown) before those standing as far, the others in creation order.
    list.clear();
    // Placed in the list first, so the control that asked wins a tie: the insertion below moves
    // another one ahead only if that is strictly further toward the side.
    if (AControl && AControl->Parent() == this && AControl->Align() == a && AControl->Visible())
      list.push_back(AControl);
    for (TControl* c : controls_) {
      if (c == AControl || c->Align() != a || !c->Visible()) continue;
      size_t j = 0;
      while (j < list.size() && !FurtherToward(a, c, list[j])) ++j;
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), c);
    }
    for (TControl* c : list) {
      // Gone while the others were placed.
      if (std::find(controls_.begin(), controls_.end(), c) == controls_.end()) continue;
      int w = c->Width(), h = c->Height();
      switch (a) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), h);
          r.Top += h;
          break;
        case alBottom:
          // For the bottom and the right the rectangle shrinks first, and its new edge is the
          // control's position: a bottom of 200 and a height of 25 put the control at 175.
          r.Bottom -= h;
          c->SetBounds(r.Left, r.Bottom, r.Width(), h);
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, w, r.Height());
          r.Left += w;
          break;
        case alRight:
          r.Right -= w;
          c->SetBounds(r.Right, r.Top, w, r.Height());
          break;
        // Does not shrink the rectangle, so several alClient controls get the same area and the
        // front one covers the others.
        case alClient: c->SetBounds(r.Left, r.Top, r.Width(), r.Height()); break;
        default: break;
      }
    }
  }
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  CheckNewSize(AWidth, AHeight);
  Constraints()->Apply(AWidth, AHeight);
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  if (ALeft == left_ && ATop == top_ && AWidth == width_ && AHeight == height_) return;
  bool resized = AWidth != width_ || AHeight != height_;
  left_ = ALeft;
  top_ = ATop;
  width_ = AWidth;
  height_ = AHeight;
  // With a window, WM_SIZE comes back through Dispatch and does the Realign and Resize there.
  // Without one no message comes, so they are done here.
  if (handle_) {
    SetWindowPos(handle_, nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  } else if (resized) {
    Realign();
    Resize();
  }
  RequestAlign();
}

void TWinControl::UpdateBounds() {
  if (!handle_) return;
  TRect r;
  GetWindowRect(handle_, &r);
  HWND p = GetParent(handle_);
  // A child's position is kept in its parent's client coordinates, a top-level window's in screen
  // ones. A child at (310, 220) on the screen in a parent whose client area starts at (300, 200)
  // gets (10, 20); the size is unaffected.
  if (p && (GetWindowLong(handle_, GWL_STYLE) & WS_CHILD)) {
    TPoint tl = r.TopLeft();
    ::ScreenToClient(p, &tl);
    OffsetRect(r, tl.X - r.Left, tl.Y - r.Top);
  }
  left_ = r.Left;
  top_ = r.Top;
  width_ = r.Width();
  height_ = r.Height();
}

void TWinControl::Invalidate() {
  if (handle_) InvalidateRect(handle_, nullptr, !ControlStyle().Contains(csOpaque));
}

void TWinControl::Update() {
  if (handle_) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

// Draws this control and its windowless children at (X, Y) of another context, whose origin and
// clipping are restored afterwards. PaintControls skips windowed children, so they are not in the
// picture.
void TWinControl::PaintTo(HDC DC, int X, int Y) {
  int saved = SaveDC(DC);
  SetViewportOrgEx(DC, X, Y, nullptr);
  IntersectClipRect(DC, 0, 0, width_, height_);
  PaintWindow(DC);
  PaintControls(DC, nullptr);
  RestoreDC(DC, saved);
}

void TWinControl::FontChanged() {
  TControl::FontChanged();
  // The children hear of it after the control itself, through a copy of the list; those that do
  // not follow the parent's font ignore it.
  for (TControl* c : std::vector<TControl*>(controls_)) c->Perform(CM_PARENTFONTCHANGED);
}

void TWinControl::ColorChanged() {
  // Must precede the repaint, because WM_ERASEBKGND fills with this brush.
  brush_->SetColor(Color());
  TControl::ColorChanged();
  for (TControl* c : std::vector<TControl*>(controls_)) c->Perform(CM_PARENTCOLORCHANGED);
}

// Key is passed by reference: a handler may replace it, or set it to 0 to stop all further
// handling in Dispatch. KeyPress and KeyUp work alike.
void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}
void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

bool TWinControl::DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  return handled;
}

// Passes the context on as the WParam of a WM_PAINT to the default handling. TCustomControl
// overrides this to call Paint.
void TWinControl::PaintWindow(HDC DC) {
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(DC), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintControls(HDC DC, TControl* First) {
  bool started = First == nullptr;
  for (TControl* c : controls_) {
    if (!started) {
      started = c == First;
      if (!started) continue;
    }
    if (c->isWin_ || !c->Visible()) continue;
    TRect r = c->BoundsRect();
    // Tested before the origin moves, since the rectangle is in this window's coordinates.
    if (!RectVisible(DC, &r)) continue;
    int saved = SaveDC(DC);
    // Shifts the origin relative to the present one, so that it also holds when PaintTo has
    // already moved it. The child can then draw from (0, 0).
    OffsetViewportOrgEx(DC, c->Left(), c->Top(), nullptr);
    IntersectClipRect(DC, 0, 0, c->Width(), c->Height());
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
    RestoreDC(DC, saved);
  }
}

void TWinControl::PaintHandler() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  if (!dc) return;
  // Ends the paint even if a Paint handler throws.
  ScopeGuard endPaint([&] { EndPaint(handle_, &ps); });
  PaintWindow(dc);
  PaintControls(dc, nullptr);
}

// Mouse messages over a graphic child (or to the capture control) go to it.
bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* target = nullptr;
  TControl* cap = GetCaptureControl();
  // A windowless child with the capture gets the message wherever the mouse is. Otherwise the
  // control under the point does, unless the capture is with some other control.
  if (cap && cap->Parent() == this && !cap->isWin_) target = cap;
  else if (!cap || cap == this) target = ControlAtPos({m.XPos(), m.YPos()}, false);
  if (m.Msg == WM_MOUSEMOVE) {
    TControl* over = target && !target->isWin_ ? target : nullptr;
    if (over != mouseControl_) {
      TControl* left = mouseControl_;
      // Updated before the two messages go out, so that a mouse move handled within them does not
      // report the same change again.
      mouseControl_ = over;
      if (left) left->Perform(CM_MOUSELEAVE);
      if (over) over->Perform(CM_MOUSEENTER);
    }
  }
  if (!target || target->isWin_) return false;
  TMessage t = m;
  // The child expects its own coordinates: (30, 25) in the window is (20, 5) for a child at (10,
  // 20). They can be negative for a child that has the capture.
  t.LParam = MAKELPARAM(m.XPos() - target->Left(), m.YPos() - target->Top());
  target->Perform(t.Msg, t.WParam, t.LParam);
  m.Result = t.Result;
  // The right button let go over a windowless control is still this
  // window's: its default asks for the context menu, which goes on to the
  // control under the point.
  if (m.Msg == WM_RBUTTONUP && handle_) DefaultHandler(m);
  return true;
}

void TWinControl::WndProc(TMessage& m) {
  // Wheel messages are left out because their position is in screen coordinates. For the others a
  // running drag comes first, then a windowless child, then this control.
  if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL && m.Msg != WM_MOUSEHWHEEL) {
    if (DragManagerMouse(this, m)) return;
    if (IsControlMouseMsg(m)) return;
  }
  if ((m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN || m.Msg == WM_KEYUP || m.Msg == WM_SYSKEYUP) &&
      DragManagerKey(static_cast<Word>(m.WParam), m.Msg == WM_KEYDOWN || m.Msg == WM_SYSKEYDOWN))
    return;
  TControl::WndProc(m);
}

void TWinControl::SetCursorFromMessage(TMessage& m) {
  // The screen's cursor goes before that of the control under the mouse, which goes before this
  // one's. When the choice comes out as crDefault the window system decides.
  TCursor cur = Screen ? Screen->Cursor() : TCursor(crDefault);
  if (cur == crDefault) {
    TPoint p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    TControl* c = ControlAtPos(p, false);
    cur = c ? c->Cursor() : Cursor();
  }
  if (cur == crDefault) {
    DefaultHandler(m);
    return;
  }
  ::SetCursor(CursorHandle(cur));
  m.Result = 1;
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_CONTEXTMENU: {
      // A click in this window over a windowless child: the child's menu
      // first, else this one's.
      TPoint pt{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      // A request from the keyboard, at (-1, -1), has no point to look under and stays with this
      // window, as does one that came up from a child window.
      if (reinterpret_cast<HWND>(m.WParam) == handle_ && (pt.X != -1 || pt.Y != -1))
        if (TControl* c = ControlAtPos(ScreenToClient(pt), false); c && !c->isWin_) {
          m.Result = c->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
          if (m.Result) return;
        }
      break;
    }
    case WM_PAINT:
      // A WParam is a context lent by the caller, as PaintControls and PaintTo use, and must not
      // go through BeginPaint. Without it, this is the window system's own paint request.
      if (m.WParam) {
        PaintWindow(reinterpret_cast<HDC>(m.WParam));
        PaintControls(reinterpret_cast<HDC>(m.WParam), nullptr);
      } else {
        PaintHandler();
      }
      return;
    case WM_ERASEBKGND: {
      if (!ControlStyle().Contains(csOpaque)) {
        TRect r;
        GetClientRect(handle_, &r);
        HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(brush_->Color())));
        FillRect(reinterpret_cast<HDC>(m.WParam), &r, b);
        DeleteObject(b);
      }
      // Reported as erased for opaque controls too, so the window system does not fill an area
      // that they paint entirely.
      m.Result = 1;
      return;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      // A new key press clears what is left of the last one, so that a character which never came
      // does not make a later one disappear.
      g_dialogKeyChar = 0;
      g_menuKeyTaken = false;
      // Menu keys first, then dialog keys (with Alt: every key) go to the
      // form before the control's own handling; the character of a key
      // taken so goes nowhere.
      if (IsMenuKey(this, m) ||
          (m.Msg == WM_SYSKEYDOWN && GetParentForm(this) &&
           GetParentForm(this)->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0)) {
        g_menuKeyTaken = true;
        m.Result = 0;
        return;
      }
      if (m.Msg == WM_KEYDOWN && DialogKey(m)) {
        m.Result = 0;
        return;
      }
      Word key = static_cast<Word>(m.WParam);
      TShiftState shift = KeyDataToShiftState(m.LParam);
      // A form with KeyPreview sees its controls' keys first.
      TWinControl* form = GetParentForm(this);
      if (form && form != this && form->PreviewsKeys()) form->KeyDown(key, shift);
      // The form's handler shares the key variable and may have set it to 0, in which case the
      // control does not see the key.
      if (key != 0) KeyDown(key, shift);
      if (key == 0) return;
      // The default handling gets the key the handlers left, which may be a replacement.
      m.WParam = key;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      Word key = static_cast<Word>(m.WParam);
      TShiftState shift = KeyDataToShiftState(m.LParam);
      TWinControl* form = GetParentForm(this);
      if (form && form != this && form->PreviewsKeys()) form->KeyUp(key, shift);
      if (key != 0) KeyUp(key, shift);
      if (key == 0) return;
      m.WParam = key;
      break;
    }
    case WM_CHAR: {
      if (g_menuKeyTaken) {
        g_menuKeyTaken = false;
        return;
      }
      char ch = static_cast<char>(m.WParam);
      // The character of a key the form took as a dialog key.
      if (g_dialogKeyChar && ch == g_dialogKeyChar) {
        g_dialogKeyChar = 0;
        return;
      }
      TWinControl* form = GetParentForm(this);
      // A character the control does not take as text is first offered to
      // the form's controls, so that an "&" accelerator can take it.
      if (form && !(Perform(WM_GETDLGCODE) & DLGC_WANTCHARS) &&
          form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) {
        m.Result = 0;
        return;
      }
      if (form && form != this && form->PreviewsKeys()) form->KeyPress(ch);
      if (ch != 0) KeyPress(ch);
      if (ch == 0) return;
      // The cast keeps characters above 127 positive: 0xE9 in a signed char would otherwise be
      // extended to a large value with all upper bits set.
      m.WParam = static_cast<unsigned char>(ch);
      break;
    }
    case WM_SYSCHAR:
      if (g_menuKeyTaken) {
        g_menuKeyTaken = false;
        return;
      }
      // Alt+character: an accelerator of one of the form's controls.
      if (static_cast<char>(m.WParam) != ' ') {
        if (TWinControl* form = GetParentForm(this)) {
          if (form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) {
            m.Result = 0;
            return;
          }
        }
      }
      break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORLISTBOX:
    case WM_COMMAND:
      // A child's notification (or colour question) goes back to the child's control.
      if (m.LParam) {
        TWinControl* child = FindControl(reinterpret_cast<HWND>(m.LParam));
        if (child && child != this) {
          // The offset CN_BASE lets the child tell a message returned by its parent from one sent
          // to itself.
          m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
          return;
        }
      }
      break;
    case WM_NOTIFY:
      // A common control's notification goes back to the control that sent it.
      if (m.LParam) {
        // Each WM_NOTIFY structure begins with an NMHDR, so the sender can be read without knowing
        // the kind of notification.
        TWinControl* child = FindControl(reinterpret_cast<const NMHDR*>(m.LParam)->hwndFrom);
        if (child && child != this) {
          m.Result = child->Perform(CN_NOTIFY, m.WParam, m.LParam);
          return;
        }
      }
      break;
    case WM_DRAWITEM:
    case WM_DELETEITEM:
    case WM_MEASUREITEM: {
      // A child's owner-drawn item goes back to the child's control: found
      // by its window, or (measuring) by its identifier.
      HWND item = nullptr;
      if (m.Msg == WM_DRAWITEM && m.LParam) item = reinterpret_cast<DRAWITEMSTRUCT*>(m.LParam)->hwndItem;
      if (m.Msg == WM_DELETEITEM && m.LParam) item = reinterpret_cast<DELETEITEMSTRUCT*>(m.LParam)->hwndItem;
      if (m.Msg == WM_MEASUREITEM && m.LParam) {
        // MEASUREITEMSTRUCT carries no window, only an identifier, which is compared with those of
        // the child windows. An identifier of 0 is not looked up.
        auto id = static_cast<std::intptr_t>(reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam)->CtlID);
        for (int i = 0; id && i < ControlCount() && !item; ++i)
          if (auto* w = dynamic_cast<TWinControl*>(Controls(i)); w && w->HandleAllocated() &&
                                                                static_cast<std::intptr_t>(GetWindowLongPtr(w->Handle(), GWLP_ID)) == id)
            item = w->Handle();
      }
      TWinControl* child = item ? FindControl(item) : nullptr;
      if (child && child != this) {
        m.Result = child->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
        return;
      }
      break;
    }
    case CM_DIALOGKEY: {
      // A parentless control (a form) moves the focus itself; then the
      // children are asked in turn (buttons take Enter and Escape).
      Word key = static_cast<Word>(m.WParam);
      if (!parent_ && DialogNavigation(key, KeyDataToShiftState(m.LParam))) {
        m.Result = 1;
        return;
      }
      // Windowed children handle the message in this same way, so it reaches controls at every
      // depth until one returns a result other than 0.
      for (TControl* c : std::vector<TControl*>(controls_)) {
        if (c->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) {
          m.Result = 1;
          return;
        }
      }
      m.Result = 0;
      return;
    }
    case CM_DIALOGCHAR:
      // Offered to the children in turn until one takes it.
      for (TControl* c : std::vector<TControl*>(controls_)) {
        if (c->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) {
          m.Result = 1;
          return;
        }
      }
      m.Result = 0;
      return;
    case WM_SYSCOLORCHANGE:
      // The window system sends its message to top-level windows only; the CM_ form carries it
      // down to all children, windowless ones included.
      Perform(CM_SYSCOLORCHANGE);
      break;
    case CM_SYSCOLORCHANGE:
      for (TControl* c : std::vector<TControl*>(controls_)) c->Perform(CM_SYSCOLORCHANGE);
      return;
    case CM_MOUSELEAVE:
      // The window is left: so is the graphic child the pointer was over.
      if (TControl* c = mouseControl_) {
        mouseControl_ = nullptr;
        c->Perform(CM_MOUSELEAVE);
      }
      return;
    case WM_SETFOCUS:
      // The form learns of its new active control before OnEnter runs.
      if (auto* form = GetParentForm(this)) form->FocusChanged(this);
      DoEnter();
      break;
    case WM_KILLFOCUS: DoExit(); break;
    case WM_SIZE:
    case WM_MOVE: {
      bool wasSize = m.Msg == WM_SIZE;
      // The fields are taken from the real window first, so the layout and the OnResize handler
      // work with the size it actually has, whether the user or SetBounds changed it.
      UpdateBounds();
      DefaultHandler(m);
      if (wasSize) {
        Realign();
        Resize();
      }
      return;
    }
    case WM_GETMINMAXINFO:
      // The window is sized by the user and the desktop within its
      // constraints too.
      DefaultHandler(m);
      if (auto* mm = reinterpret_cast<MINMAXINFO*>(m.LParam)) {
        // Narrows the limits the default handling has filled in. A default minimum of 112 and a
        // MinWidth of 200 give 200; a constraint of 0 leaves the default.
        const TSizeConstraints& c = *Constraints();
        if (c.MinWidth() > 0) mm->ptMinTrackSize.X = std::max(mm->ptMinTrackSize.X, c.MinWidth());
        if (c.MinHeight() > 0) mm->ptMinTrackSize.Y = std::max(mm->ptMinTrackSize.Y, c.MinHeight());
        if (c.MaxWidth() > 0) mm->ptMaxTrackSize.X = std::min(mm->ptMaxTrackSize.X, c.MaxWidth());
        if (c.MaxHeight() > 0) mm->ptMaxTrackSize.Y = std::min(mm->ptMaxTrackSize.Y, c.MaxHeight());
      }
      return;
    case WM_SETCURSOR:
      // Borders and caption keep their system cursors, and a message passed up from a child window
      // is not answered with this window's cursor.
      if (LOWORD(static_cast<std::uintptr_t>(m.LParam)) == HTCLIENT && reinterpret_cast<HWND>(m.WParam) == handle_) {
        SetCursorFromMessage(m);
        return;
      }
      break;
    case WM_MOUSEWHEEL: {
      TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
      if (DoMouseWheel(KeysToShiftState(LOWORD(m.WParam)), GET_WHEEL_DELTA_WPARAM(m.WParam), p)) {
        m.Result = 1;
        return;
      }
      break;
    }
    case WM_CAPTURECHANGED:
      // LParam is the window that gets the capture. If it is another one, the windowless child has
      // lost the mouse; if it is this same window, the child keeps it.
      if (g_captureControl && g_captureControl->Parent() == this &&
          reinterpret_cast<HWND>(m.LParam) != handle_)
        g_captureControl = nullptr;
      break;
    case CM_VISIBLECHANGED:
      // Shown without activation, so making a control visible does not take the focus. A control
      // that was hidden when its parent's window was made gets its own window here.
      if (handle_) ShowWindow(handle_, Visible() ? SW_SHOWNOACTIVATE : SW_HIDE);
      else if (Visible() && parent_ && parent_->HandleAllocated()) HandleNeeded();
      return;
    case CM_ENABLEDCHANGED:
      if (handle_) EnableWindow(handle_, Enabled());
      return;
    case CM_TEXTCHANGED:
      if (handle_) ::SetWindowText(handle_, text_);
      return;
    case WM_SETTEXT:
      // Keeps text_ in step when the window's text is set directly; the message then goes on to
      // the default handling, which changes the window.
      text_ = m.LParam ? reinterpret_cast<const char*>(m.LParam) : "";
      break;
  }
  TControl::Dispatch(m);
}

void TWinControl::DefaultHandler(TMessage& m) {
  if (!handle_) {
    TControl::DefaultHandler(m);
    return;
  }
  // The text is answered from text_, not from the window. Everything else goes to the default
  // window procedure, whose result becomes the message's.
  if (m.Msg == WM_GETTEXT || m.Msg == WM_GETTEXTLENGTH) {
    TControl::DefaultHandler(m);
    return;
  }
  m.Result = DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
}

// ---------------------------------------------------------------------------
// TCustomControl, TGraphicControl

TCustomControl::TCustomControl(TComponent* AOwner)
    : TWinControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(HDC DC) {
  // The canvas first gives back any context of its own, then borrows this one under a lock. The
  // guard detaches it again even if Paint throws, so the canvas does not keep a context that ends
  // with the paint.
  canvas_->FreeHandle();
  canvas_->Lock();
  canvas_->SetHandle(DC);
  ScopeGuard release([this] {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
  });
  Paint();
}

TGraphicControl::TGraphicControl(TComponent* AOwner)
    : TControl(AOwner), canvas_(std::make_unique<TControlCanvas>(this)) {}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& m) {
  // PaintControls sends this message with the context already moved and clipped to the control, so
  // Paint draws from (0, 0).
  if (m.Msg == WM_PAINT && m.WParam) {
    canvas_->FreeHandle();
    canvas_->Lock();
    canvas_->SetHandle(reinterpret_cast<HDC>(m.WParam));
    ScopeGuard release([this] {
      canvas_->SetHandle(nullptr);
      canvas_->Unlock();
    });
    Paint();
    return;
  }
  TControl::Dispatch(m);
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

// ---------------------------------------------------------------------------
// The drag manager

struct DragManager {
  // Set from BeginDrag on, also while the drag is only pending; started tells whether the
  // threshold has been passed. IsDragging looks at source alone, Dragging at both.
  TControl* source = nullptr;
  TDragObject* object = nullptr;
  // True if Start made the drag object, which Finish then deletes. One supplied by OnStartDrag is
  // left to its supplier.
  bool ownObject = false;
  bool started = false;
  TPoint start;
  int threshold = 4;
  // May be freed during the drag, so it is looked up in LiveControls before later use.
  TControl* target = nullptr;
  bool accepted = false;
  HCURSOR oldCursor = nullptr;

  static DragManager& Get() {
    static DragManager d;
    return d;
  }

  // The control under a screen point (graphic children included).
  static TControl* ControlAt(TPoint screen) {
    TWinControl* w = FindVCLWindow(screen);
    if (!w) return nullptr;
    TPoint c = w->ScreenToClient(screen);
    if (TControl* g = w->ControlAtPos(c, false)) return g;
    return w;
  }

  // Asks the target in its own client coordinates whether it would take the drop. No target means
  // no.
  bool Over(TControl* t, TPoint screen, TDragState st) {
    if (!t) return false;
    TPoint c = t->ScreenToClient(screen);
    bool accept = false;
    TObject* src = object ? object->SourceObject() : source;
    t->DragOver(src, c.X, c.Y, st, accept);
    return accept;
  }

  void Move(TPoint screen) {
    TControl* t = ControlAt(screen);
    if (t != target) {
      // The old target hears that the drag leaves before the new one hears that it enters, and its
      // answer is ignored.
      if (target && LiveControls().count(target)) Over(target, screen, dsDragLeave);
      target = t;
      accepted = Over(target, screen, dsDragEnter);
    } else {
      accepted = Over(target, screen, dsDragMove);
    }
    // The handlers called above may end the drag, and Finish then clears object and source; both
    // are therefore tested again here and for the cursor.
    if (object) {
      object->target_ = target;
      object->pos_ = screen;
    }
    ::SetCursor(CursorHandle(accepted && source ? source->DragCursor() : TCursor(crNoDrop)));
  }

  void Start() {
    // Set before the handler runs, so that Dragging is already true inside OnStartDrag.
    started = true;
    TDragObject* obj = nullptr;
    source->DoStartDrag(obj);
    if (obj) {
      object = obj;
      ownObject = false;
    } else {
      object = new TDragControlObject(source);
      ownObject = true;
    }
  }

  void Finish(bool drop, TPoint screen) {
    TControl* src = source;
    TControl* t = target;
    bool acc = accepted;
    TDragObject* obj = object;
    bool own = ownObject;
    bool wasStarted = started;
    // The state is copied and cleared before any handler is called, so that an EndDrag from within
    // one finds no drag and a new drag can begin.
    source = nullptr;
    target = nullptr;
    object = nullptr;
    started = false;
    if (GetCaptureControl() == src) SetCaptureControl(nullptr);
    ::SetCursor(LoadCursor(IDC_ARROW));
    // A drag that never passed its threshold ends without events; only the capture and the cursor
    // are put back.
    if (wasStarted) {
      TObject* srcObj = obj ? obj->SourceObject() : src;
      if (t && LiveControls().count(t)) {
        TPoint c = t->ScreenToClient(screen);
        // The drop happens only if the target accepted at the last move; in any other case it is
        // told that the drag left.
        if (drop && acc) t->DragDrop(srcObj, c.X, c.Y);
        else Over(t, screen, dsDragLeave);
      }
      // The drop handler may have freed the source or the target, so both are looked up again.
      // Without a drop, the source gets a null target and the position (0, 0).
      if (src && LiveControls().count(src)) {
        TPoint c = (t && drop && acc && LiveControls().count(t)) ? t->ScreenToClient(screen) : TPoint{0, 0};
        src->DoEndDrag(drop && acc ? static_cast<TObject*>(t) : nullptr, c.X, c.Y);
      }
    }
    if (own) delete obj;
  }
};

TControl* DragSourceControl() { return DragManager::Get().source; }

bool DragManagerKey(Word key, bool down) {
  auto& d = DragManager::Get();
  // Keys matter only to a drag that has really started; during a pending one they reach the
  // control as usual.
  if (!d.source || !d.started) return false;
  if (key == VK_ESCAPE && down) {
    TControl* src = d.source;
    src->EndDrag(false);
    return true;
  }
  if (key == VK_CONTROL || key == VK_SHIFT) {
    // The target decides again (copy or move) and the cursor follows.
    TPoint p;
    GetCursorPos(&p);
    d.Move(p);
    return true;
  }
  return false;
}
bool IsDragging() { return DragManager::Get().source != nullptr; }

void TControl::BeginDrag(bool Immediate, int Threshold) {
  auto& d = DragManager::Get();
  // There is one drag at a time, and a second request is ignored.
  if (d.source) return;
  d.source = this;
  // A negative threshold stands for the system's own drag distance.
  d.threshold = Threshold < 0 ? GetSystemMetrics(SM_CXDRAG) : Threshold;
  GetCursorPos(&d.start);
  d.target = nullptr;
  d.accepted = false;
  // Needed so that the moves and the release reach the source's window when the mouse is over
  // other windows.
  SetCaptureControl(this);
  if (Immediate) {
    d.Start();
    d.Move(d.start);
  }
}

bool TControl::Dragging() const { return DragManager::Get().source == this && DragManager::Get().started; }

void TControl::EndDrag(bool Drop) {
  auto& d = DragManager::Get();
  // Only the control that began the drag can end it. One still pending is ended too, without
  // events.
  if (d.source != this) return;
  TPoint p;
  GetCursorPos(&p);
  d.Finish(Drop, p);
}

// Returns true if the message belonged to the drag and must go no further; WndProc calls it before
// its own mouse handling.
bool DragManagerMouse(TWinControl* control, TMessage& m) {
  auto& d = DragManager::Get();
  if (!d.source) return false;
  TPoint screen = control->ClientToScreen({m.XPos(), m.YPos()});
  switch (m.Msg) {
    case WM_MOUSEMOVE:
      if (!d.started) {
        // Passing the threshold on one axis is enough. With a threshold of 4 and a start at (100,
        // 100), (103, 102) still waits and (104, 100) starts the drag.
        if (std::abs(screen.X - d.start.X) < d.threshold && std::abs(screen.Y - d.start.Y) < d.threshold)
          return false;
        d.Start();
      }
      d.Move(screen);
      return true;
    case WM_LBUTTONUP:
      if (!d.started) {
        // Released before the threshold: no drag, an ordinary click.
        d.source = nullptr;
        return false;
      }
      d.Finish(true, screen);
      return true;
    // The right button cancels the drag, a pending one included, and the press is kept from the
    // control.
    case WM_RBUTTONDOWN:
      d.Finish(false, screen);
      return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// THintWindow

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  SetColor(clInfoBk);
  // A hint keeps its own font and colours, whatever control it might be placed on.
  SetParentFont(false);
  Font()->SetColor(clInfoText);
  // Paint fills the whole client area, so erasing the background first would only make it flicker.
  ControlStyle().Include(csOpaque);
}

void THintWindow::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // Replaces the child style, so CreateWnd does not demand a parent window. WS_VISIBLE is absent
  // as well: the window stays hidden until ActivateHint shows it, and it does not take the
  // activation.
  p.Style = WS_POPUP | WS_BORDER;
  p.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  p.WndParent = nullptr;
  p.WindowClass.style |= CS_SAVEBITS;
}

// Measures in a memory context, so no window is needed. The text is wrapped at MaxWidth, and room
// for the margins is added: a text of 100x13 gives 106x15.
TRect THintWindow::CalcHintRect(int MaxWidth, const AnsiString& AHint) {
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, CachedFontHandle(LogFontOfFont(*Font())));
  TRect r = Rect(0, 0, MaxWidth, 0);
  DrawText(dc, AHint.data(), static_cast<int>(AHint.size()), &r, DT_CALCRECT | DT_LEFT | DT_WORDBREAK | DT_NOPREFIX);
  DeleteDC(dc);
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

void THintWindow::ActivateHint(TRect R, const AnsiString& AHint) {
  SetCaption(AHint);
  // The fields are written directly, so that a window made by Handle on the next line starts at
  // the right place; an existing one is moved by SetWindowPos.
  left_ = R.Left;
  top_ = R.Top;
  width_ = R.Width();
  height_ = R.Height();
  HWND h = Handle();
  SetWindowPos(h, HWND_TOPMOST, R.Left, R.Top, R.Width(), R.Height(), SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetVisible(true);
  Invalidate();
  // Paints at once instead of waiting for the message queue to run empty.
  Update();
}

// Gives up only the window. The next ActivateHint creates a new one.
void THintWindow::ReleaseHandle() {
  SetVisible(false);
  DestroyHandle();
}

void THintWindow::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  r.Left += 2;
  r.Top += 2;
  Canvas()->Font()->Assign(Font());
  // Clears the brush after the fill, so that the text is drawn without a background of its own.
  Canvas()->Brush()->SetStyle(bsClear);
  AnsiString t = Caption();
  DrawText(Canvas()->Handle(), t.data(), static_cast<int>(t.size()), &r,
           DT_LEFT | DT_NOPREFIX | DT_WORDBREAK | DrawTextBiDiModeFlagsReadingOnly());
}
