// Forms, the application object and the screen.

#include "platform/gui/Forms.h"

#include "platform/gui/Menus.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <unistd.h>

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/detail/Layer.h"

// Runs a program's windows: forms make, remake, show and close their window, the application
// object takes messages and shows hints, and the screen object lists the forms and describes the
// displays. HandleMessage takes one message and dispatches it; a form's Dispatch turns it into
// method calls and events. The application has a message-only window of its own for hint timers,
// activation changes and requests to delete a form. Forms enter themselves in Screen's list when
// built, and modal runs, deletion and the search for the active form rely on that list. Initialize
// comes before Run, which loops until the quit message is taken.
TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

THintWindowClass HintWindowClass = &HintWindowMaker<THintWindow>;

namespace {
// Posted by Release to the application window with the form's pointer in LParam; WndProc deletes
// the form when it arrives.
constexpr UINT kReleaseForm = WM_APP + 0x3F00;
// The hint manager's timers on the application window.
constexpr UINT_PTR kHintShowTimer = 0x4801, kHintHideTimer = 0x4802, kHintReshowTimer = 0x4803;
}

// The part before the first bar is for the hint window: "Open|Opens a file" gives "Open". Without
// a bar, the short and the long hint are both the whole text.
AnsiString GetShortHint(const AnsiString& Hint) {
  const size_t bar = Hint.find('|');
  return bar == AnsiString::npos ? Hint : Hint.substr(0, bar);
}

// Only the first bar splits, so "A|B|C" gives "B|C". A text such as "|B" has an empty short hint:
// it fills the status text but shows no hint window.
AnsiString GetLongHint(const AnsiString& Hint) {
  const size_t bar = Hint.find('|');
  return bar == AnsiString::npos ? Hint : Hint.substr(bar + 1);
}

// Climbs from the control itself to the top of its parents, so a form without a parent returns
// itself and a form placed inside another returns the outer one. The answer is null for a null
// control or when the topmost parent is not a form.
TCustomForm* GetParentForm(TControl* c) {
  while (c && c->Parent()) c = c->Parent();
  return dynamic_cast<TCustomForm*>(c);
}

// ---------------------------------------------------------------------------
// TCustomForm

TCustomForm::TCustomForm(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle() = {csAcceptsControls, csCaptureMouse, csClickEvents, csSetCaption, csDoubleClicks};
  SetVisible(false);
  SetColor(clBtnFace);
  SetParentFont(false);
  left_ = 100;
  top_ = 100;
  width_ = 320;
  height_ = 240;
  if (Screen) Screen->forms_.push_back(this);
}

TCustomForm::~TCustomForm() {
  Destroying();
  if (Screen) {
    auto& v = Screen->forms_;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  // Minimize, Restore, MessageBox and IsShortCut all go through the main form's pointer, so it
  // must not outlive the form.
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  // CreateParams turns the border style into window style bits, so a new border needs a new
  // window.
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons v) {
  if (borderIcons_ == v) return;
  borderIcons_ = v;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (formStyle_ == v) return;
  const TFormStyle old = formStyle_;
  formStyle_ = v;
  // On top of the others or not: the window stays as it is, only its
  // place in the z-order changes.
  if (HandleAllocated() && (old == fsNormal || old == fsStayOnTop) && (v == fsNormal || v == fsStayOnTop)) {
    SetWindowPos(handle_, v == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState v) {
  // Stored even when the form is hidden: the window is left alone then, and a maximized state is
  // applied when the form is shown.
  windowState_ = v;
  if (HandleAllocated() && Visible())
    ShowWindow(Handle(), v == wsMaximized ? SW_SHOWMAXIMIZED : v == wsMinimized ? SW_SHOWMINIMIZED : SW_RESTORE);
}

void TCustomForm::SetActiveControl(TWinControl* c) {
  // Remembered even if the control cannot take the focus now; WM_ACTIVATE tries it again when the
  // form next becomes active.
  activeControl_ = c;
  if (c && HandleAllocated() && Active() && c->CanFocus()) c->SetFocus();
}

// The handle is tested first because GetActiveWindow may be null, which would otherwise match a
// form that has no window yet.
bool TCustomForm::Active() const { return handle_ && GetActiveWindow() == handle_; }

// The place comes from one of three sources: the record of the window being replaced, the centring
// that position_ asks for, or else what the base class filled in. In each case left_ and top_ end
// up equal to the place handed to the window.
void TCustomForm::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
  // The base class describes a child control, while a form is a top-level window. Visibility is
  // taken out as well, because the window is shown later, after OnShow or once a remade form has
  // its controls.
  p.Style &= ~(WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE);
  p.Style |= WS_CLIPCHILDREN;
  switch (borderStyle_) {
    case bsNone: p.Style |= WS_POPUP; break;
    case bsSingle: p.Style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX; break;
    case bsSizeable: p.Style |= WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX; break;
    case bsDialog:
      p.Style |= WS_POPUP | WS_CAPTION | WS_SYSMENU;
      p.ExStyle |= WS_EX_DLGMODALFRAME;
      break;
    case bsToolWindow:
    case bsSizeToolWin:
      p.Style |= WS_CAPTION | WS_SYSMENU | (borderStyle_ == bsSizeToolWin ? DWORD(WS_THICKFRAME) : DWORD(0));
      p.ExStyle |= WS_EX_TOOLWINDOW;
      break;
  }
  if (borderStyle_ != bsNone) {
    // The icons only take away what the border style gave: a bsDialog form gets no maximize box
    // even with biMaximize in the set. Without the system menu, both boxes go too.
    if (!borderIcons_.Contains(biSystemMenu)) p.Style &= ~DWORD(WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    if (!borderIcons_.Contains(biMinimize)) p.Style &= ~DWORD(WS_MINIMIZEBOX);
    if (!borderIcons_.Contains(biMaximize)) p.Style &= ~DWORD(WS_MAXIMIZEBOX);
  }
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  // The main form's window becomes the owner of the other forms' windows, but only once it exists.
  // The main form itself, and a form whose window is made earlier, get parentWindow_.
  p.WndParent = (main && main != this && main->HandleAllocated()) ? main->Handle() : parentWindow_;
  // A window made again stays where the old one was (its normal place).
  if (remade_) {
    p.X = left_ = remade_->normal.Left;
    p.Y = top_ = remade_->normal.Top;
    p.Width = width_ = remade_->normal.Width();
    p.Height = height_ = remade_->normal.Height();
    if (remade_->acceptFiles) p.ExStyle |= WS_EX_ACCEPTFILES;
    return;
  }
  // Centring on the main form falls back to the screen when there is no main form or this form is
  // it.
  if (position_ == poScreenCenter || position_ == poDesktopCenter ||
      ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && !(main && main != this))) {
    TRect wa = Screen->WorkAreaRect();
    // Half of the spare room goes on each side: in a work area from 0 to 1920, a form 320 wide
    // starts at (1920 - 320) / 2 = 800.
    p.X = wa.Left + (wa.Width() - width_) / 2;
    p.Y = wa.Top + (wa.Height() - height_) / 2;
  } else if ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && main && main != this) {
    p.X = main->Left() + (main->Width() - width_) / 2;
    p.Y = main->Top() + (main->Height() - height_) / 2;
  }
  left_ = p.X;
  top_ = p.Y;
}

void TCustomForm::CreateWnd() {
  TCustomControl::CreateWnd();
  if (formStyle_ == fsStayOnTop)
    SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | (remade_ ? SWP_NOACTIVATE : 0u));
  if (alphaBlend_) ApplyAlphaBlend();
  if (menu_) menu_->SetWindowHandle(handle_);
  // The windows the old one owned belong to this one now.
  if (remade_)
    for (HWND w : remade_->owned)
      if (IsWindow(w)) SetWindowLongPtr(w, GWL_HWNDPARENT, reinterpret_cast<std::intptr_t>(handle_));
}

void TCustomForm::CreateHandle() {
  TCustomControl::CreateHandle();
  if (!remade_) return;
  // Made again: shown as the old window was, once its controls are there.
  const std::unique_ptr<Remade> r = std::move(remade_);
  // remade_ is already empty here. A handler that remakes the form again while it is being shown
  // stores a fresh record and does not disturb this one.
  if (!r->shown || !handle_) return;
  // SW_SHOWNA shows the window without activating it, so remaking a form in the background does
  // not take the keys from the active one.
  int cmd = r->active ? SW_SHOW : SW_SHOWNA;
  if (r->showCmd == SW_SHOWMAXIMIZED) cmd = SW_SHOWMAXIMIZED;
  else if (r->showCmd == SW_SHOWMINIMIZED) cmd = 7;  // SW_SHOWMINNOACTIVE
  ShowWindow(handle_, cmd);
  // The minimized case is left out, since activating the window would work against showing it
  // without activation.
  if (r->active && cmd != 7) {
    SetActiveWindow(handle_);
    if (activeControl_ && activeControl_->CanFocus()) activeControl_->SetFocus();
  }
}

void TCustomForm::DestroyWnd() {
  // Only a window about to be made again leaves a record. A final destruction skips this, so a
  // later CreateHandle starts from the form's own settings.
  if (handle_ && ControlState().Contains(csRecreating)) {
    auto r = std::make_unique<Remade>();
    WINDOWPLACEMENT wp{};
    GetWindowPlacement(handle_, &wp);
    r->shown = IsWindowVisible(handle_);
    r->active = GetActiveWindow() == handle_;
    r->showCmd = wp.showCmd;
    // The normal rectangle rather than the current one: a maximized form made again still knows
    // the size it returns to.
    r->normal = wp.rcNormalPosition;
    // This flag is read from the window because CreateParams does not otherwise set it; it would
    // be lost with the old handle.
    r->acceptFiles = (GetWindowLong(handle_, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) != 0;
    // The windows this one owns stay (the desktop would take them with it):
    // without an owner until the new window is there.
    const HWND self = handle_;
    EnumWindows(
        [&r, self](HWND w, LPARAM) {
          // The handles are only collected here and their owner is changed in the loop after, so
          // the ownership does not change while the windows are being listed.
          if (GetWindow(w, GW_OWNER) == self) r->owned.push_back(w);
          return true;
        },
        0);
    for (HWND w : r->owned) SetWindowLongPtr(w, GWL_HWNDPARENT, 0);
    remade_ = std::move(r);
  }
  TCustomControl::DestroyWnd();
}

void TCustomForm::SetMenu(TMainMenu* v) {
  if (menu_ == v) return;
  if (menu_) {
    menu_->SetWindowHandle(nullptr);
    menu_->RemoveFreeNotification(this);
  }
  menu_ = v;
  if (v) {
    // If the menu is freed before the form, Notification hears of it and clears menu_.
    v->FreeNotification(this);
    if (HandleAllocated()) v->SetWindowHandle(handle_);
  }
}

void TCustomForm::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == TOperation::opRemove && AComponent == menu_) menu_ = nullptr;
  // No component count is -1, so the next IsShortCut gathers the action lists afresh. A pass over
  // the lists that is running at this moment sees the negative value and stops.
  if (Operation == TOperation::opRemove) actionListsOf_ = -1;
}

void TCustomForm::SetAlphaBlend(bool v) {
  if (alphaBlend_ == v) return;
  alphaBlend_ = v;
  if (HandleAllocated()) ApplyAlphaBlend();
}

void TCustomForm::SetAlphaBlendValue(Byte v) {
  if (alphaBlendValue_ == v) return;
  alphaBlendValue_ = v;
  if (HandleAllocated() && alphaBlend_) ApplyAlphaBlend();
}

void TCustomForm::ApplyAlphaBlend() {
  const DWORD ex = static_cast<DWORD>(GetWindowLong(handle_, GWL_EXSTYLE));
  if (alphaBlend_) {
    // The opacity applies only to a layered window, so the style bit goes in before the value is
    // set.
    SetWindowLong(handle_, GWL_EXSTYLE, static_cast<LONG>(ex | WS_EX_LAYERED));
    SetLayeredWindowAttributes(handle_, 0, alphaBlendValue_, LWA_ALPHA);
  } else {
    SetWindowLong(handle_, GWL_EXSTYLE, static_cast<LONG>(ex & ~DWORD(WS_EX_LAYERED)));
  }
}

// Offers the key to OnShortCut, then to the menu, then to the action lists, and stops at the first
// that handles it. The lists are cached along with the component count they were gathered at; a
// different count means that they are gathered again.
bool TCustomForm::IsShortCut(TMessage& Message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(Message, handled);
  if (!handled && menu_) handled = menu_->IsShortCut(Message);
  // Then the action lists the form owns, in their order.
  if (actionListsOf_ != ComponentCount()) {
    actionLists_.clear();
    for (int i = 0; i < ComponentCount(); ++i)
      if (auto* list = dynamic_cast<TCustomActionList*>(Components(i))) actionLists_.push_back(list);
    actionListsOf_ = ComponentCount();
  }
  for (std::size_t i = 0; !handled && i < actionLists_.size(); ++i) {
    handled = actionLists_[i]->IsShortCut(Message);
    // A list that freed components leaves the others unasked (they may be gone).
    if (actionListsOf_ < 0) break;
  }
  return handled;
}

void TCustomForm::Paint() {
  if (OnPaint) OnPaint(this);
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::Activate() {
  if (OnActivate) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate) OnDeactivate(this);
}

void TCustomForm::Show() {
  SetVisible(true);
  // This part also serves a form that is visible already: Show then brings it to the front and
  // makes it active.
  if (HandleAllocated()) {
    BringWindowToTop(handle_);
    SetActiveWindow(handle_);
  }
}

void TCustomForm::FocusChanged(TWinControl* c) {
  // The form's own focus is not recorded, so the control used last stays remembered and gets the
  // focus at the next activation.
  if (c != this) activeControl_ = c;
}

// Shows the form and takes messages in a loop of its own until modalResult_ is set and the closing
// is not refused. The form must start hidden, enabled and not modal already.
TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || modal_)
    throw EInvalidOperation("Cannot make a visible window modal");
  // A control holding the mouse belongs to a form that is about to be disabled; it would go on
  // receiving the mouse instead of this form.
  if (GetCapture()) ReleaseCapture();
  modal_ = true;
  // Every other form waits. A form that stays on top of the others (a
  // tool window that opened this one) would hide it: this one stays on top
  // too while it runs.
  std::vector<HWND> disabled;
  bool aboveTopMost = false;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f != this && f->HandleAllocated() && IsWindowVisible(f->handle_) &&
        (GetWindowLong(f->handle_, GWL_EXSTYLE) & WS_EX_TOPMOST))
      aboveTopMost = true;
    // Only windows that are enabled now are disabled and recorded. With one modal form opened from
    // another, the inner one gives back just the outer one, and the forms below stay disabled
    // until that ends too.
    if (f != this && f->HandleAllocated() && IsWindowEnabled(f->handle_)) {
      EnableWindow(f->handle_, false);
      disabled.push_back(f->handle_);
    }
  }
  // A form that stays on top by its own style needs no raising here, and must not be lowered at
  // the end.
  aboveTopMost = aboveTopMost && formStyle_ != fsStayOnTop;
  modalResult_ = mrNone;
  bool quit = false;
  // Read before Show moves both to this form; ReactivateAfterModal needs them at the end.
  const HWND active = GetActiveWindow(), focus = GetFocus();
  // The form shows the normal cursor while it runs, whatever the screen's
  // cursor was (an hour-glass of the caller); that one comes back after.
  const TCursor savedCursor = Screen->Cursor();
  Screen->SetCursor(crDefault);
  {
    // However the loop ends, the other forms come back and this one goes.
    ScopeGuard endModal([&] {
      // The other windows are enabled before this one hides, so that the activation has a window
      // to go to.
      for (HWND h : disabled) EnableWindow(h, true);
      modal_ = false;
      Hide();
      if (aboveTopMost && handle_) SetWindowPos(handle_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      Screen->SetCursor(savedCursor);
    });
    if (aboveTopMost) {
      // The window is made ahead of Show, so that it is already above the topmost forms when it
      // first appears.
      HandleNeeded();
      SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    Show();
    while (modalResult_ == mrNone) {
      // Exceptions from handlers are passed to HandleException inside this call, so one failing
      // handler does not normally end the modal run.
      Application->HandleMessage();
      if (Application->Terminated()) {
        quit = true;
        modalResult_ = mrCancel;
        break;
      }
      if (modalResult_ != mrNone) {
        // Closing may be refused.
        TCloseAction action = caHide;
        // OnClose is asked only if CloseQuery agrees. A refusal by either sets the result back to
        // mrNone and the loop goes on; other actions all end the run, and the form is just hidden.
        if (!CloseQuery()) action = caNone;
        else if (OnClose) OnClose(this, action);
        if (action == caNone) modalResult_ = mrNone;
      }
    }
  }
  // The window that was active is active again, with its focus.
  layer::ReactivateAfterModal(active, focus);
  // The modal loop has taken the quit message out of the queue, so it is posted again for the loop
  // that called.
  if (quit) PostQuitMessage(0);
  return modalResult_;
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

// Asks whether the form may close, then carries out the action that OnClose leaves. A modal form
// only gets its result set here: ShowModal's loop asks the questions itself, so they are not asked
// twice.
void TCustomForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  bool isMain = Application && Application->MainForm() == this;
  // The defaults differ: closing the main form ends the program, while another form is just
  // hidden. OnClose may change either.
  TCloseAction action = isMain ? caFree : caHide;
  if (OnClose) OnClose(this, action);
  switch (action) {
    case caNone: return;
    case caHide: Hide(); return;
    case caMinimize: SetWindowState(wsMinimized); return;
    case caFree:
      if (isMain) Application->Terminate();
      else Release();
      return;
  }
}

// The deletion is posted, not done at once, so that an event handler of this form can call it and
// still return into a living object.
void TCustomForm::Release() {
  PostMessage(Application->Handle(), kReleaseForm, 0, reinterpret_cast<LPARAM>(this));
}

namespace {
// Searches depth first, trying a control before the controls inside it. The first nonzero answer
// ends the search and sets the result to 1.
bool MenuEvent(TWinControl* c, TMessage& m) {
  for (int i = 0; i < c->ControlCount(); ++i) {
    TControl* k = c->Controls(i);
    if (k->ControlStyle().Contains(csMenuEvents) && k->Perform(m.Msg, m.WParam, m.LParam) != 0) {
      m.Result = 1;
      return true;
    }
    if (auto* w = dynamic_cast<TWinControl*>(k); w && MenuEvent(w, m)) return true;
  }
  return false;
}

// Goes through the whole tree, each control before those inside it, and ignores their answers.
void WinIniChanged(TWinControl* c, const TMessage& m) {
  for (int i = 0; i < c->ControlCount(); ++i) {
    TControl* k = c->Controls(i);
    k->Perform(CM_WININICHANGE, m.WParam, m.LParam);
    if (auto* w = dynamic_cast<TWinControl*>(k)) WinIniChanged(w, m);
  }
}
}  // namespace

// A case that returns has dealt with the message completely; one that breaks lets the base class
// handle it as well.
void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_COMMAND:
    case WM_INITMENUPOPUP:
    case WM_MENUCHAR:
    case WM_MEASUREITEM:
    case WM_DRAWITEM:
      // The messages of the form's menu bar.
      if (menu_ && menu_->DispatchMenuMessage(m)) return;
      break;
    case WM_CLOSE: Close(); return;
    case CM_VISIBLECHANGED:
      if (Visible()) {
        // The order matters: OnShow finds a window that exists but is not on the screen yet, so
        // what it changes is in place when the form appears.
        HandleNeeded();
        DoShow();
        ShowWindow(handle_, windowState_ == wsMaximized ? SW_SHOWMAXIMIZED : SW_SHOW);
      } else {
        DoHide();
        if (handle_) ShowWindow(handle_, SW_HIDE);
      }
      return;
    case WM_ACTIVATE:
      if (LOWORD(m.WParam) != WA_INACTIVE) {
        // The event runs first, so a control that OnActivate makes the active one is the one that
        // gets the focus below.
        Activate();
        if (activeControl_ && activeControl_->HandleAllocated() && activeControl_->CanFocus()) {
          ::SetFocus(activeControl_->Handle());
          return;
        }
      } else {
        Deactivate();
      }
      break;
    case WM_SYSCOMMAND:
      // The keyboard's way into a menu goes to the controls that handle
      // menu events (a menu bar among them) before the default handling.
      if ((m.WParam & 0xFFF0) == SC_KEYMENU && m.LParam != ' ' && m.LParam != '-' && !IsIconic(handle_) &&
          !GetCapture() && MenuEvent(this, m))
        return;
      break;
    case WM_SETTINGCHANGE:
      // Every control of the form hears that the desktop's settings changed.
      WinIniChanged(this, m);
      break;
    case WM_SIZE:
      // A hidden form keeps the state it is to be shown in (its window is
      // sized while it is made).
      if (m.WParam == SIZE_MAXIMIZED) windowState_ = wsMaximized;
      else if (m.WParam == SIZE_MINIMIZED) windowState_ = wsMinimized;
      else if (handle_ && IsWindowVisible(handle_)) windowState_ = wsNormal;
      break;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

// The hook and the window procedure both hold this object's pointer, so they are removed before it
// goes.
TApplication::~TApplication() {
  if (hintHook_) UnhookWindowsHookEx(hintHook_);
  if (handle_) DestroyWindow(handle_);
  handle_ = nullptr;
}

void TApplication::Initialize() {
  InitWindowSystem();
  Handle();  // hears WM_ACTIVATEAPP from now on
  // This does nothing while Qt is not running, so it has to come after InitWindowSystem.
  layer::ListFontsBeside();
  // A new start: a run that ended before (a test's) leaves no Terminated.
  terminated_ = false;
}

// Makes the message-only window at the first call and installs the mouse hook with it. Code that
// must not create the window tests handle_ instead.
HWND TApplication::Handle() {
  if (!handle_) {
    WNDCLASS wc;
    wc.lpszClassName = "TApplication";
    RegisterClass(wc);
    handle_ = CreateWindowWithProc(0, "TApplication", title_, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                   [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                     TMessage msg{m, w, l, 0};
                                     WndProc(msg);
                                     // WndProc marks a message it leaves alone by turning it into
                                     // WM_NULL. The default procedure then gets the original
                                     // values, not the changed copy.
                                     if (msg.Msg == WM_NULL) return DefWindowProc(h, m, w, l);
                                     return msg.Result;
                                   });
    // The hint manager sees the mouse move over the controls, whatever
    // loop takes the messages.
    hintHook_ = SetWindowsHookEx(
        WH_GETMESSAGE,
        [this](int code, WPARAM w, LPARAM l) {
          // A message may be looked at before it is removed from the queue; counting only the
          // removal handles each one once.
          if (code == HC_ACTION && w == PM_REMOVE && l) HintHookMessage(*reinterpret_cast<const MSG*>(l));
          return CallNextHookEx(hintHook_, code, w, l);
        },
        nullptr, GetCurrentThreadId());
  }
  return handle_;
}

void TApplication::HintHookMessage(const MSG& msg) {
  // Wheel messages are left out because their position is in screen coordinates, while the code
  // below takes it as relative to the window.
  if (msg.message < WM_MOUSEFIRST || msg.message > WM_MOUSELAST || msg.message == WM_MOUSEWHEEL ||
      msg.message == WM_MOUSEHWHEEL)
    return;
  TWinControl* c = FindControl(msg.hwnd);
  if (!c) {
    // The pointer is over a window that belongs to no control, so the hint of the last control
    // ends.
    if (msg.message == WM_MOUSEMOVE && hintControl_) CancelHint();
    return;
  }
  TControl* target = c;
  TPoint pt{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
  if (TControl* g = c->ControlAtPos(pt, false)) {
    target = g;
    // The position is made relative to the inner control: (50, 20) in the window, over a control
    // at (40, 10), becomes (10, 10).
    pt = {pt.X - g->Left(), pt.Y - g->Top()};
  }
  TMessage m{msg.message, msg.wParam, MAKELPARAM(pt.X, pt.Y), 0};
  HintMouseMessage(target, m);
}

void TApplication::WndProc(TMessage& m) {
  // The main-window hooks see every message first, newest last as they
  // were added; the first that answers true handles it.
  for (size_t i = 0; i < windowHooks_.size(); ++i) {
    // A copy is called because the hook may add or remove hooks, itself included, while it runs.
    auto hook = windowHooks_[i].second;
    if (hook(m)) return;
  }
  switch (m.Msg) {
    case kReleaseForm: {
      auto* f = reinterpret_cast<TCustomForm*>(m.LParam);
      // The pointer is only compared with the listed forms until one matches. A form deleted since
      // the message was posted, or released twice, is thus not found and nothing happens.
      for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i) == f) {
          delete f;
          break;
        }
      return;
    }
    case WM_ACTIVATEAPP:
      if (m.WParam) {
        if (OnActivate) OnActivate(this);
      } else {
        CancelHint();
        if (OnDeactivate) OnDeactivate(this);
      }
      return;
    case WM_CLOSE:
      // The application's window stays: closing it is closing the main
      // form, which may refuse.
      if (mainForm_) mainForm_->Close();
      return;
    case CM_APPKEYDOWN:
      m.Result = IsShortCut(m) ? 1 : 0;
      return;
    case WM_TIMER:
      if (m.WParam == kHintShowTimer || m.WParam == kHintHideTimer || m.WParam == kHintReshowTimer) {
        HintTimerFired(m.WParam);
        return;
      }
      break;
  }
  m.Msg = WM_NULL;  // left to the default procedure
}

// The returned number is what UnhookMainWindow needs. Numbers go up and are not given out again
// after a removal.
int TApplication::HookMainWindow(TWindowHook Hook) {
  windowHooks_.emplace_back(++nextHookId_, std::move(Hook));
  return nextHookId_;
}

void TApplication::UnhookMainWindow(int HookId) {
  std::erase_if(windowHooks_, [&](const auto& h) { return h.first == HookId; });
}

bool TApplication::IsShortCut(TMessage& Message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(Message, handled);
  if (handled) return true;
  // A disabled main form is not asked, so its shortcuts rest while a modal form runs above it.
  return mainForm_ && mainForm_->HandleAllocated() && IsWindowEnabled(mainForm_->Handle()) &&
         mainForm_->IsShortCut(Message);
}

void TApplication::Minimize() {
  if (mainForm_ && mainForm_->HandleAllocated()) ShowWindow(mainForm_->Handle(), SW_MINIMIZE);
}

void TApplication::Restore() {
  // Only a minimized window is restored; the same command would shrink a maximized one.
  if (mainForm_ && mainForm_->HandleAllocated() && IsIconic(mainForm_->Handle()))
    ShowWindow(mainForm_->Handle(), SW_RESTORE);
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != TOperation::opRemove) return;
  if (AComponent == hintControl_) {
    // The timer for showing the hint may still be running; when it fires it finds no control and
    // returns.
    hintControl_ = nullptr;
    HideHint();
  }
  if (AComponent == hintWindow_) {
    hintWindow_ = nullptr;
    hintShown_ = false;
  }
}

// ---------------------------------------------------------------------------
// The hint manager

void TApplication::SetHint(const AnsiString& v) {
  // Mouse moves call this over and over, so OnHint is raised only when the text really changes.
  if (hint_ == v) return;
  hint_ = v;
  if (OnHint) OnHint(this);
}

void TApplication::SetShowHint(bool v) {
  if (showHint_ == v) return;
  showHint_ = v;
  if (!v) CancelHint();
}

namespace {
// The control whose hint shows over a control: it or the nearest parent
// with ShowHint.
TControl* HintControlOf(TControl* c) {
  while (c && !c->ShowHint()) c = c->Parent();
  return c;
}
}  // namespace

// Follows the mouse: a move sets the status text and starts the show timer for the control under
// the pointer, while a button ends the current or waiting hint. Message holds a position relative
// to Control.
void TApplication::HintMouseMessage(TControl* Control, TMessage& Message) {
  if (Message.Msg != WM_MOUSEMOVE) {
    if (Message.Msg >= WM_LBUTTONDOWN && Message.Msg <= WM_MOUSELAST) CancelHint();
    return;
  }
  // The status-bar text follows the mouse.
  TControl* withHint = Control;
  while (withHint && withHint->Hint().empty()) withHint = withHint->Parent();
  // This text comes from the nearest control that has one, whether or not it shows hints; the
  // control for the hint window is looked up separately below.
  SetHint(withHint ? GetLongHint(withHint->Hint()) : AnsiString());

  TControl* c = showHint_ ? HintControlOf(Control) : nullptr;
  if (!c) {
    CancelHint();
    return;
  }
  TPoint pt{Message.XPos(), Message.YPos()};
  if (Control != c) pt = c->ScreenToClient(Control->ClientToScreen(pt));
  // Moves within the same area change nothing, so the pause counts from entering the area, not
  // from the last movement.
  if (c == hintControl_ && PtInRect(hintCursorRect_, pt)) return;
  // A new control (or the pointer left the part the hint was for): the
  // hint shows after the pause, the short one while a hint is up.
  const bool wasShown = hintShown_;
  HideHint();
  if (hintControl_ != c) {
    if (hintControl_) hintControl_->RemoveFreeNotification(this);
    hintControl_ = c;
    c->FreeNotification(this);
  }
  hintCursorRect_ = c->ClientRect();
  KillTimer(Handle(), kHintShowTimer);
  // hintActive_ stays true after a hint has timed out, until CancelHint clears it. Going from
  // control to control therefore keeps using the short pause.
  SetTimer(Handle(), kHintShowTimer, static_cast<UINT>(wasShown || hintActive_ ? hintShortPause_ : hintPause_));
}

// Takes the hint off the screen but keeps its control and hintActive_, so the same area does not
// show it again by itself. CancelHint forgets those too.
void TApplication::HideHint() {
  KillTimer(Handle(), kHintHideTimer);
  KillTimer(Handle(), kHintReshowTimer);
  if (hintShown_ && hintWindow_) hintWindow_->ReleaseHandle();
  hintShown_ = false;
}

void TApplication::CancelHint() {
  // The field is tested instead of calling Handle(), which would create the window just to stop a
  // timer.
  if (handle_) KillTimer(handle_, kHintShowTimer);
  if (handle_) HideHint();
  hintActive_ = false;
  if (hintControl_) {
    hintControl_->RemoveFreeNotification(this);
    hintControl_ = nullptr;
  }
}

// Gathers the default settings for a hint, lets the control change or refuse them through
// CM_HINTSHOW, and shows what is left.
void TApplication::ActivateHint(TPoint CursorPos) {
  TControl* c = hintControl_;
  if (!c || !showHint_) return;
  THintInfo info;
  info.HintControl = c;
  info.HintWindowClass = HintWindowClass;
  // Placed below the pointer by five eighths of the cursor's height: 20 pixels for a cursor 32
  // high.
  info.HintPos = {CursorPos.X, CursorPos.Y + GetSystemMetrics(SM_CYCURSOR) * 5 / 8};
  info.HintMaxWidth = Screen->Width();
  info.HintColor = hintColor_;
  info.CursorRect = c->ClientRect();
  info.CursorPos = c->ScreenToClient(CursorPos);
  info.HideTimeout = hintHidePause_;
  info.HintStr = GetShortHint(c->Hint());
  const bool refused = c->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0;
  if (hintControl_ != c) return;  // the control went meanwhile
  // A control may narrow this area to one part of itself. Leaving that part counts as a new place
  // in HintMouseMessage, so another part can show a different hint.
  hintCursorRect_ = info.CursorRect;
  if (refused || info.HintStr.empty()) {
    HideHint();
    return;
  }
  THintWindowClass maker = info.HintWindowClass ? info.HintWindowClass : HintWindowClass;
  // The hint window is reused from one hint to the next, and replaced only when another maker is
  // asked for.
  if (hintWindow_ && hintWindowClass_ != maker) {
    delete hintWindow_;
    hintWindow_ = nullptr;
  }
  if (!hintWindow_) {
    hintWindow_ = maker(this);
    hintWindowClass_ = maker;
    hintWindow_->FreeNotification(this);
  }
  hintWindow_->SetColor(info.HintColor);
  // The hint reads in the order of the control it tells about.
  hintWindow_->SetBiDiMode(c->BiDiMode());
  TRect r = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr);
  OffsetRect(r, info.HintPos.X, info.HintPos.Y);
  hintWindow_->ActivateHint(r, info.HintStr);
  hintShown_ = true;
  hintActive_ = true;
  // With a timeout of zero or less no timer starts, and the hint stays until the mouse or a cancel
  // ends it.
  if (info.HideTimeout > 0) SetTimer(Handle(), kHintHideTimer, static_cast<UINT>(info.HideTimeout));
  // When this one fires, ActivateHint runs again and asks the control afresh, so the text can
  // change while the pointer rests.
  if (info.ReshowTimeout > 0) SetTimer(Handle(), kHintReshowTimer, static_cast<UINT>(info.ReshowTimeout));
}

void TApplication::HintTimerFired(UINT_PTR id) {
  // Window timers repeat until they are stopped; this makes each of the three fire once.
  KillTimer(Handle(), id);
  TPoint p;
  GetCursorPos(&p);
  switch (id) {
    case kHintShowTimer:
    case kHintReshowTimer: {
      // Only while the pointer is still over the control.
      if (!hintControl_) return;
      TPoint c = hintControl_->ScreenToClient(p);
      if (!PtInRect(hintControl_->ClientRect(), c)) {
        CancelHint();
        return;
      }
      ActivateHint(p);
      return;
    }
    case kHintHideTimer: HideHint(); return;
  }
}

AnsiString TApplication::ExeName() const {
  char buf[4096];
  // readlink adds no terminator, so the string is built from the returned length. A failure gives
  // an empty name.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  return FromNativePath(ProgramPathOfLink(std::string(buf, static_cast<size_t>(n))));
}

// Returns true if a message was taken, whoever handled it, and false if the queue was empty. The
// quit message counts as taken: it sets terminated_ and is not dispatched.
bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  if (!handled) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return true;
}

// Runs when the queue is empty. The update of the actions and OnIdle are guarded separately, so an
// exception in the first does not keep the second from running.
void TApplication::Idle(const MSG&) {
  FreeDeviceContexts();
  try {
    UpdateActionsAtIdle();
  } catch (...) {
    HandleException(this);
  }
  bool done = true;
  if (OnIdle) {
    try {
      OnIdle(this, done);
    } catch (...) {
      HandleException(this);
    }
  }
  // Sleeps until a message comes, unless OnIdle set done to false to be called again at once.
  // After the end of the program has been noted there is nothing to wait for.
  if (done && !terminated_) WaitMessage();
}

// Does one step: a single message or, with none waiting, one idle pass that may sleep. Run and
// ShowModal repeat it and test their own end condition between steps.
void TApplication::HandleMessage() {
  MSG m;
  try {
    if (!ProcessMessage(m)) Idle(m);
  } catch (...) {
    HandleException(this);
  }
}

// Empties the queue and returns without an idle pass. Unlike in HandleMessage, exceptions reach
// the caller.
void TApplication::ProcessMessages() {
  MSG m;
  while (ProcessMessage(m)) {
  }
}

void TApplication::Run() {
  InitWindowSystem();
  if (!mainForm_) return;
  if (showMainForm_) mainForm_->Show();
  while (!terminated_) HandleMessage();
}

// Only queues the quit message; terminated_ turns true when ProcessMessage takes it, so the
// calling handler runs to its end first.
void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender) {
  try {
    // Rethrows the exception being handled to sort it by type, so this method may be called only
    // from inside a catch block. An EAbort ends silently.
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    if (OnException) OnException(Sender, e);
    else ShowException(e);
  } catch (...) {
    // Something thrown that is not a std::exception is wrapped, so that OnException always
    // receives one.
    Exception e("Unknown exception");
    if (OnException) OnException(Sender, e);
    else ShowException(e);
  }
}

void TApplication::ShowException(const std::exception& E) {
  // The message box runs a message loop, in which another handler may fail. That second error is
  // dropped instead of stacking box upon box.
  if (exceptionDepth_ > 0) return;
  ++exceptionDepth_;
  AnsiString msg = E.what();
  if (!msg.empty() && msg.back() > '.') msg += '.';
  try {
    MessageBox(msg, title_, MB_OK | MB_ICONSTOP);
  } catch (...) {
  }
  --exceptionDepth_;
}

int TApplication::MessageBox(const AnsiString& Text, const AnsiString& Caption, UINT Flags) {
  // The box belongs to the active window, such as a running modal form, and to the main form only
  // when none is active.
  HWND owner = GetActiveWindow();
  if (!owner && mainForm_ && mainForm_->HandleAllocated()) owner = mainForm_->Handle();
  return ::MessageBox(owner, Text, Caption, Flags);
}

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() = default;

// Another cursor than the default is set at once. For the default one, the window under the
// pointer is asked to choose, as if the mouse had just moved over it.
void TScreen::SetCursor(TCursor v) {
  if (cursor_ == v) return;
  cursor_ = v;
  if (v != crDefault) {
    ::SetCursor(CursorHandle(v));
    return;
  }
  TPoint p;
  GetCursorPos(&p);
  HWND h = WindowFromPoint(p);
  if (h) SendMessage(h, WM_SETCURSOR, reinterpret_cast<WPARAM>(h), MAKELPARAM(static_cast<int>(HTCLIENT), static_cast<int>(WM_MOUSEMOVE)));
}

int TScreen::Width() const { return GetSystemMetrics(SM_CXSCREEN); }
int TScreen::Height() const { return GetSystemMetrics(SM_CYSCREEN); }

TRect TScreen::DesktopRect() const {
  InitWindowSystem();
  QScreen* s = QGuiApplication::primaryScreen();
  // The virtual geometry spans all monitors of the desktop, so its left or top may be negative.
  // Without a screen, 1024 by 768 is assumed.
  QRect r = s ? s->virtualGeometry() : QRect(0, 0, 1024, 768);
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

TRect TScreen::WorkAreaRect() const {
  TRect r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

int TScreen::MonitorCount() const { return ::MonitorCount(); }

TMonitor TScreen::Monitors(int index) const {
  MONITORINFO mi;
  if (!GetMonitorInfo(MonitorByIndex(index), &mi)) throw EListError(Format("List index out of bounds (%d)", {index}));
  TMonitor m;
  m.MonitorNum = index;
  m.Primary = mi.dwFlags & MONITORINFOF_PRIMARY;
  m.BoundsRect = mi.rcMonitor;
  m.WorkareaRect = mi.rcWork;
  return m;
}

// Looks for the nearest monitor's handle among the numbered ones, and answers the first monitor if
// none matches.
TMonitor TScreen::MonitorFromPoint(TPoint p) const {
  HMONITOR h = ::MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST);
  for (int i = 0; i < MonitorCount(); ++i)
    if (MonitorByIndex(i) == h) return Monitors(i);
  return Monitors(0);
}

TStrings* TScreen::Fonts() {
  if (!fonts_) {
    InitWindowSystem();
    fonts_ = std::make_unique<TStringList>();
    fonts_->SetSorted(true);
    // Duplicates are dropped only in a sorted list, so the sorting has to be on. Names that become
    // equal after conversion then appear once.
    fonts_->SetDuplicates(TDuplicates::dupIgnore);
    layer::FontsRead();
    for (const QString& f : QFontDatabase::families()) fonts_->Add(WideToAnsi(f.toStdU16String()));
  }
  return fonts_.get();
}

void FontFromLogFont(TFont& f, const LOGFONT& lf) {
  f.SetName(lf.lfFaceName);
  f.SetHeight(lf.lfHeight);
  TFontStyles st;
  // Bold starts at weight 700, so a half-bold face of 600 counts as normal.
  if (lf.lfWeight >= FW_BOLD) st += fsBold;
  if (lf.lfItalic) st += fsItalic;
  f.SetStyle(st);
  f.SetCharset(lf.lfCharSet);
}

namespace {
// The pointer to member picks which of the desktop's fonts is copied, so the menu and the hint
// font share this code.
std::unique_ptr<TFont> DesktopFont(LOGFONT NONCLIENTMETRICS::*which) {
  InitWindowSystem();
  auto f = std::make_unique<TFont>();
  NONCLIENTMETRICS m;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(m), &m, 0);
  FontFromLogFont(*f, m.*which);
  return f;
}
}  // namespace

TFont* TScreen::MenuFont() {
  // Made at the first call and kept afterwards. The screen owns the font, so callers must not
  // delete it.
  if (!menuFont_) menuFont_ = DesktopFont(&NONCLIENTMETRICS::lfMenuFont);
  return menuFont_.get();
}

TFont* TScreen::HintFont() {
  if (!hintFont_) hintFont_ = DesktopFont(&NONCLIENTMETRICS::lfStatusFont);
  return hintFont_.get();
}

// Forms without a window are passed over. The answer is null when the active window is not a form,
// a message box for instance.
TCustomForm* TScreen::ActiveForm() const {
  HWND a = GetActiveWindow();
  for (TCustomForm* f : forms_)
    if (f->HandleAllocated() && f->Handle() == a) return f;
  return nullptr;
}

TWinControl* TScreen::ActiveControl() const { return FindControl(GetFocus()); }
