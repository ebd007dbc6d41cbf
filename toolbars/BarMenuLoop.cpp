// The menu loop: the modal handler that holds the mouse, and the loop that
// reads the thread's messages itself while menus are open, routing input
// to the viewers of the open views.


#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "toolbars/BarAcc.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarItem.h"

namespace {

constexpr UINT WM_KEYF1 = 0x004D;
constexpr UINT WM_SYSTIMER = 0x0118;
constexpr UINT WM_SYSDEADCHAR = 0x0107;

void NotifyMenuEvent(DWORD Event, HWND Wnd) { CallNotifyWinEvent(Event, Wnd, OBJID_CLIENT, CHILDID_SELF); }

}  // namespace

// ---------------------------------------------------------------------------
// TBarModalHandler

TBarModalHandler::TBarModalHandler(HWND Wnd, TBarView* RootView) {
  // A window passed in stays the caller's. One allocated here is marked by createdWnd_, and the
  // destructor frees only that one.
  if (Wnd) {
    wnd_ = Wnd;
  } else {
    // A window of its own that ends the loop when the system cancels modes.
    wnd_ = AllocateHWnd([this, RootView](TMessage& m) {
      if (m.Msg == WM_CANCELMODE && RootView) {
        RootView->EndModal();
        for (TBarView* v = RootView->OpenViewerView; v; v = v->OpenViewerView)
          if (v->Window()) v->Window()->SetVisible(false);
      }
      // wnd_ receives its handle only when AllocateHWnd returns, so the test skips default
      // handling for a message that arrives earlier.
      if (wnd_) m.Result = DefWindowProc(wnd_, m.Msg, m.WParam, m.LParam);
    });
    createdWnd_ = true;
  }
  SetCapture(wnd_);
  SetCursor(LoadCursor(IDC_ARROW));
  NotifyMenuEvent(EVENT_SYSTEM_MENUSTART, wnd_);
  accStarted_ = true;
}

TBarModalHandler::~TBarModalHandler() {
  // The capture may have passed to another window by now, and that one must keep it.
  if (GetCapture() == wnd_) ReleaseCapture();
  // Sent while wnd_ still exists, because the event names that window; it pairs with the start
  // event of the constructor.
  if (accStarted_) NotifyMenuEvent(EVENT_SYSTEM_MENUEND, wnd_);
  if (createdWnd_) DeallocateHWnd(wnd_);
}

// ---------------------------------------------------------------------------
// The loop

namespace {

// One menu loop of a root view.
class MenuLoop {
public:
  MenuLoop(TBarView* root, TBarModalOptions options, HWND captureWnd)
      : root_(root), options_(options), captureWnd_(captureWnd) {}

  void Run(TBarItemViewer* keyboardViewer);

private:
  TBarView* Deepest() const {
    TBarView* v = root_;
    while (v->OpenViewerView) v = v->OpenViewerView;
    return v;
  }
  // Compares addresses without touching the view asked about, so it may be called with a pointer
  // to a view that has closed meanwhile.
  bool InChain(TBarView* view) const {
    for (TBarView* v = root_; v; v = v->OpenViewerView)
      if (v == view) return true;
    return false;
  }
  // The view of the chain whose window is under the point.
  TBarView* ViewAt(TPoint p) const {
    TWinControl* c = FindControl(WindowFromPoint(p));
    for (TBarView* v = root_; v; v = v->OpenViewerView)
      if (c && v->Window() == c) return v;
    return nullptr;
  }
  bool AnyCaptured() const {
    for (TBarView* v = root_; v; v = v->OpenViewerView)
      if (v->Captured) return true;
    return false;
  }
  // The right button counts only when the loop was started with bmoRightButton.
  bool ButtonHeld() const {
    return GetKeyState(VK_LBUTTON) < 0 || (options_.Contains(bmoRightButton) && GetKeyState(VK_RBUTTON) < 0);
  }
  // The loop lives only while its window holds the mouse, the active window is the one noted in
  // Run, and the root has not been told to end. Run asks again after each step that can change one
  // of these.
  bool MayContinue() const {
    return GetCapture() == captureWnd_ && GetActiveWindow() == active_ && !root_->IsModalEnding();
  }
  void UpdateAllSelections(TPoint p, bool allowNew);
  TBarItemViewer* CapturedViewer() const;
  void UpdateCursor();
  TPoint InViewer(TBarItemViewer* v, TPoint screen) const { return v->ScreenToClient(screen); }
  // True when the press must end the loop (and stay queued).
  bool PressEndsLoop(const MSG& m);
  void Handle(MSG& m);

  TBarView* root_;
  TBarModalOptions options_;
  HWND captureWnd_;
  // Stays null until Run has done its opening steps, so MayContinue has no meaning before then.
  HWND active_ = nullptr;
  // In screen coordinates; InViewer converts it for a viewer.
  TPoint lastPos_;
  // Carries the answer of a viewer's MouseDown to its MouseUp, and is cleared at each new press.
  bool mouseDownOnMenu_ = false;
};

void MenuLoop::UpdateAllSelections(TPoint p, bool allowNew) {
  // A view holding the mouse keeps it.
  for (TBarView* v = root_; v; v = v->OpenViewerView)
    if (v->Captured) {
      v->UpdateSelection(&p, allowNew);
      return;
    }
  std::vector<TBarView*> chain;
  for (TBarView* v = root_; v; v = v->OpenViewerView) chain.push_back(v);
  // Deepest view first, so that a popup settles its selection before the view that opened it. The
  // chain is copied beforehand because an update can shorten it.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // A view may close while the ones below it update.
    if (!InChain(*it)) continue;
    (*it)->UpdateSelection(&p, allowNew);
  }
}

// A view holding the mouse comes first, then the one with the mouse over its selection, each
// searched from the root down. Null means that no viewer should get the mouse event.
TBarItemViewer* MenuLoop::CapturedViewer() const {
  for (TBarView* v = root_; v; v = v->OpenViewerView)
    if (v->Captured && v->Selected()) return v->Selected();
  for (TBarView* v = root_; v; v = v->OpenViewerView)
    if (v->MouseOverSelected && v->Selected()) return v->Selected();
  return nullptr;
}

void MenuLoop::UpdateCursor() {
  UpdateAllSelections(lastPos_, true);
  TBarView* deepest = Deepest();
  TBarItemViewer* sel = deepest->Selected();
  // Hints wait while a button is held. The window is painted first, then the hint code gets a
  // mouse move built from lastPos_ in client coordinates, because this loop does not dispatch the
  // real one.
  if (sel && (deepest->Style.Contains(vsAlwaysShowHints) || sel->Item()->EffectiveOptions().Contains(boShowHint)) &&
      !ButtonHeld()) {
    if (TWinControl* w = deepest->Window()) {
      w->Update();
      if (Application) {
        const TPoint c = w->ScreenToClient(lastPos_);
        TMessage mm{WM_MOUSEMOVE, 0, MAKELPARAM(c.X, c.Y), 0};
        Application->HintMouseMessage(w, mm);
      }
    }
  } else if (Application) {
    Application->CancelHint();
  }
  HCURSOR cursor = nullptr;
  if (sel) {
    const TPoint p = InViewer(sel, lastPos_);
    sel->GetCursor(p.X, p.Y, cursor);
  }
  // GetCursor may leave the handle null, as the base viewer does, and then the arrow is shown.
  SetCursor(cursor ? cursor : LoadCursor(IDC_ARROW));
}

// A press inside an open popup of the chain never ends the loop. On the root's own client area it
// goes on too, but a left press must also hit a selected item that takes clicks. Any other press
// ends the loop, and since Run has only peeked at it, it then reaches its target window as usual.
bool MenuLoop::PressEndsLoop(const MSG& m) {
  TWinControl* c = FindControl(WindowFromPoint(m.pt));
  if (auto* popup = dynamic_cast<TBarPopupWindow*>(c); popup && InChain(popup->View())) return false;
  const bool client = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
                      m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK;
  TWinControl* own = root_->Window();
  if (root_->IsPopup() || !client || c != own || !own) return true;
  const TPoint p = own->ScreenToClient(m.pt);
  if (!PtInRect(own->ClientRect(), p)) return true;
  if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONDBLCLK) {
    // The selection may still belong to an earlier mouse position, so it is brought to the point
    // of the press before it is judged.
    UpdateAllSelections(m.pt, true);
    TBarItemViewer* sel = root_->Selected();
    if (!sel || !root_->MouseOverSelected || sel->Item()->ItemStyle().Contains(isClicksTransparent)) return true;
  }
  return false;
}

void MenuLoop::Handle(MSG& m) {
  const UINT msg = m.message;
  if (msg == WM_TIMER) {
    // Four consecutive timer numbers belong to the bar views and go straight to the popup's view;
    // the others are dispatched normally.
    if (m.wParam >= kBarViewTimerBase && m.wParam <= kBarViewTimerBase + 3)
      if (auto* popup = dynamic_cast<TBarPopupWindow*>(FindControl(m.hwnd)); popup && popup->View()) {
        popup->View()->TimerAction(static_cast<TBarViewTimerID>(m.wParam - kBarViewTimerBase));
        return;
      }
    DispatchMessage(&m);
    return;
  }
  if (msg == WM_KEYF1 || msg == WM_CONTEXTMENU || msg == WM_SYSTIMER) return;
  if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
    if (Application) Application->CancelHint();
    Word key = static_cast<Word>(m.wParam);
    // While a button is held the mouse owns the menu, and F1 is the one key let through.
    if (ButtonHeld() && key != VK_F1) return;
    TBarView* deepest = Deepest();
    const TShiftState shift = KeyDataToShiftState(m.lParam);
    if (TBarItemViewer* sel = deepest->Selected()) sel->KeyDown(key, shift);
    // The viewer's handler may have used the key, setting it to 0, or closed its own view, so both
    // are checked before the view gets its turn.
    if (key != 0 && InChain(deepest)) deepest->KeyDown(key, shift);
    if (root_->IsModalEnding()) return;
    // Translation posts the character message that the accelerator search below works on, so a key
    // already used must not get here.
    if (key != 0) TranslateMessage(&m);
    return;
  }
  if (msg == WM_CHAR || msg == WM_SYSCHAR) {
    if (ButtonHeld()) return;
    TBarView* deepest = Deepest();
    const char16_t ch = KeyCharToWideChar(static_cast<Word>(m.wParam));
    bool only = false;
    // A letter shared by several items only moves the selection; the item runs at once when
    // NextAccel reports through only that the match is unique.
    if (TBarItemViewer* found = deepest->NextAccel(ch, only)) {
      deepest->SetSelected(found);
      deepest->ScrollSelectedIntoView();
      if (only) deepest->ExecuteSelected(true);
    } else if ((ch == u' ' || ch == u'-') && deepest == root_ && !root_->IsPopup() && GetActiveWindow()) {
      root_->EndModalWithSystemMenu(GetActiveWindow(), static_cast<char>(ch));
    } else {
      MessageBeep(0);
    }
    return;
  }
  if (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) return;
  if (msg == WM_MOUSEMOVE) {
    // Windows can send a move without any movement, for instance when a popup appears under a
    // resting mouse. Skipping those keeps them from undoing a selection made by keyboard.
    if (m.pt != lastPos_) {
      lastPos_ = m.pt;
      UpdateCursor();
      if (TBarItemViewer* v = CapturedViewer()) {
        const TPoint p = InViewer(v, m.pt);
        v->MouseMove(p.X, p.Y);
      }
    }
    return;
  }
  const bool right = options_.Contains(bmoRightButton);
  if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK || (right && msg == WM_RBUTTONDOWN)) {
    if (Application) Application->CancelHint();
    mouseDownOnMenu_ = false;
    // A new press makes the next release a real one, so the pass granted to the first release is
    // withdrawn.
    root_->State -= vsIgnoreFirstMouseUp;
    UpdateAllSelections(m.pt, true);
    if (TBarItemViewer* v = CapturedViewer()) {
      const TPoint p = InViewer(v, m.pt);
      TShiftState shift = KeysToShiftState(m.wParam);
      if (msg == WM_LBUTTONDBLCLK) shift += TShiftStateE::ssDouble;
      v->MouseDown(shift, p.X, p.Y, mouseDownOnMenu_);
    }
    lastPos_ = m.pt;
    return;
  }
  if (msg == WM_LBUTTONUP || (right && msg == WM_RBUTTONUP)) {
    // Passing false here keeps a release from being treated like a press or a move, which pass
    // true.
    UpdateAllSelections(m.pt, false);
    if (TBarItemViewer* v = CapturedViewer()) {
      const TPoint p = InViewer(v, m.pt);
      v->MouseUp(p.X, p.Y, mouseDownOnMenu_);
      return;
    }
    TBarView* over = ViewAt(m.pt);
    // A release over a popup but on no item, such as its border, leaves the menu open; so does one
    // over a root that is not a toolbar. Elsewhere it ends the loop, unless this is the first
    // release and vsIgnoreFirstMouseUp is set.
    if (over && (over != root_ || !root_->IsToolbar())) return;
    if (root_->State.Contains(vsIgnoreFirstMouseUp))
      root_->State -= vsIgnoreFirstMouseUp;
    else
      root_->EndModal();
    return;
  }
  if (msg == WM_MOUSEWHEEL) {
    if (TBarItemViewer* v = CapturedViewer()) {
      const TPoint p = InViewer(v, m.pt);
      v->MouseWheel(GET_WHEEL_DELTA_WPARAM(m.wParam), p.X, p.Y);
    }
    return;
  }
  // Mouse messages not handled above are dropped, so windows outside the menu do not react while
  // it is open. What remains, painting for example, is dispatched.
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK)) return;
  DispatchMessage(&m);
}

void MenuLoop::Run(TBarItemViewer* keyboardViewer) {
  root_->ClearDoneAction();
  root_->ValidatePositions();
  root_->CaptureWnd = captureWnd_;
  lastPos_ = GetMessagePos();
  ScopeGuard end([&] {
    root_->Captured = false;
    root_->CaptureWnd = nullptr;
    if (Application) Application->SetHint("");
    // Characters translated from the last keys may still be queued; left there, they would reach
    // the focused window once the menu is gone.
    RemoveMessages(WM_CHAR, WM_DEADCHAR);
    RemoveMessages(WM_SYSCHAR, WM_SYSDEADCHAR);
    RemoveMessages(WM_KEYF1, WM_KEYF1);
  });
  // The press that started the loop was consumed before it, so it is replayed to the selected
  // viewer.
  if (options_.Contains(bmoMouseDown) && root_->Selected()) {
    TBarItemViewer* v = root_->Selected();
    const TPoint p = InViewer(v, lastPos_);
    v->MouseDown({}, p.X, p.Y, mouseDownOnMenu_);
  }
  if (options_.Contains(bmoKeyboard)) {
    // The viewer passed in counts only if it belongs to the root view; otherwise the first
    // selectable one is taken, which may be null.
    TBarItemViewer* v = keyboardViewer && root_->IndexOf(keyboardViewer) >= 0 ? keyboardViewer
                                                                             : root_->FirstSelectable();
    root_->UpdateAccelVisibility(true);
    root_->SetSelected(v, false);
    root_->ScrollSelectedIntoView();
    if (v && options_.Contains(bmoExecute)) {
      const TBarItemStyle style = v->Item()->ItemStyle();
      if (v->Item()->Enabled() && style.Contains(isSubmenu) && !style.Contains(isSplitButton)) {
        // A toolbar stays in menu mode: its neighbours open by keyboard too.
        if (root_->IsToolbar()) root_->State += vsDropDownMenus;
        root_->OpenChildPopup(true);
      } else {
        root_->ExecuteSelected(true);
      }
    }
  }
  // Noted only after the opening steps, so the comparison in MayContinue starts from the window
  // that is active once they are done.
  active_ = GetActiveWindow();
  while (MayContinue()) {
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      WaitMessage();
      continue;
    }
    // A quit ends the loop and stays queued for the program's loop.
    if (m.message == WM_QUIT) break;
    const bool press = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN ||
                       m.message == WM_LBUTTONDBLCLK || m.message == WM_RBUTTONDBLCLK ||
                       m.message == WM_NCLBUTTONDOWN || m.message == WM_NCRBUTTONDOWN ||
                       m.message == WM_NCLBUTTONDBLCLK || m.message == WM_NCRBUTTONDBLCLK ||
                       m.message == WM_MBUTTONDOWN || m.message == WM_NCMBUTTONDOWN;
    if (press && PressEndsLoop(m)) break;
    if (!MayContinue()) break;
    // The same message, now taken (the press by its number, so that a
    // message queued meanwhile cannot slip in front).
    if (!PeekMessage(&m, nullptr, press ? m.message : 0, press ? m.message : 0, PM_REMOVE | PM_NOYIELD)) continue;
    // The filtered PeekMessage can return WM_QUIT whatever the range asked for, and it has now
    // been removed, so it is posted again with its exit code.
    if (m.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    const bool held = AnyCaptured();
    Handle(m);
    if (!MayContinue()) break;
    // A viewer that was held down and is let go: the selections follow
    // where the mouse is now, not where it was last seen moving.
    if (held && !AnyCaptured()) {
      GetCursorPos(&lastPos_);
      UpdateCursor();
    }
    // The long hint of the deepest selection for the status line.
    if (Application) {
      TBarItemViewer* sel = Deepest()->Selected();
      Application->SetHint(sel ? WideToAnsi(GetLongHintW(sel->Item()->Hint())) : AnsiString());
    }
  }
}

}  // namespace

void TBarView::EnterModalLoop(TBarModalOptions Options, TBarItemViewer* KeyboardViewer) {
  // A view already in its loop ignores a second call, and one without a window has nothing to hold
  // the mouse with.
  if (State.Contains(vsModal)) return;
  if (!window_) return;
  TBarDoneAction done;
  {
    // Whatever happens inside (a handler that raises), the loop's state,
    // its popups and the mouse are given back, in this order: the loop's
    // state, the mouse, the underlines and the selection.
    ScopeGuard reset([&] {
      UpdateAccelVisibility(false);
      SetSelected(nullptr);
    });
    // Declared between the two guards and so destroyed between them: leave runs first, then the
    // mouse is released, then reset runs.
    TBarModalHandler handler(window_->Handle(), this);
    // Of the earlier state only vsShowAccels survives into the loop.
    State = (State * TBarViewState{vsShowAccels}) + vsModal;
    ClearDoneAction();
    if (selected_) NotifyViewerFocus(selected_);
    ScopeGuard leave([&] {
      State -= vsModal;
      StopAllTimers();
      CloseChildPopups();
      TPoint p;
      GetCursorPos(&p);
      UpdateSelection(&p, false);
    });
    MenuLoop loop(this, Options, handler.Wnd());
    loop.Run(KeyboardViewer);
    // Copied out and cleared while the loop's objects still exist, because the action itself must
    // wait until they are gone.
    done = doneAction_;
    ClearDoneAction();
  }
  // Runs with vsModal cleared and the mouse released, so the action may open a dialog or enter a
  // menu loop of its own. An exception inside the block skips it.
  ExecuteDoneAction(done);
}
