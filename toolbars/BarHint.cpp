/*
 * Hints arrive as UTF-8 and are decoded both for measuring and for painting, with the same
 * wrapping flags, so that the painted lines break where the measured ones did. Two flags
 * coordinate the hint window's messages: one keeps a text change from overriding the activation
 * rectangle, the other blocks resizing by the inherited text handling. The free functions below
 * search forms and windows, refresh frames and run a modal mouse loop for pressed buttons; they
 * keep no state between calls.
 */
#include "toolbars/BarHint.h"

#include "platform/core/Cp1251.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Messages.h"
#include "toolbars/BarCommon.h"
#include "toolbars/BarDock.h"

// ---------------------------------------------------------------------------
// TBarHintWindow

TBarHintWindow::TBarHintWindow(TComponent* AOwner) : THintWindow(AOwner) {}

TRect TBarHintWindow::CalcHintRect(int MaxWidth, const AnsiString& AHint) {
  const WideString text = Utf8ToWide(AHint);
  TRect r = Rect(0, 0, MaxWidth, 0);
  // Measuring uses the font selected into the canvas, so it is set before the call. DT_CALCRECT
  // then fits r to the text without drawing: text of 80 by 13 pixels gives a rectangle of 86 by
  // 15.
  Canvas()->Font()->Assign(Font());
  DrawTextWide(Canvas()->Handle(), text, -1, r,
               DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK | DrawTextBiDiModeFlagsReadingOnly());
  r.Right += 6;
  r.Bottom += 2;
  return r;
}

// A text change arriving during the inherited call leaves the bounds alone, so the caller's
// rectangle, with its wrapped height, stands.
void TBarHintWindow::ActivateHint(TRect Rect, const AnsiString& AHint) {
  activating_ = true;
  ScopeGuard done([this] { activating_ = false; });
  THintWindow::ActivateHint(Rect, AHint);
}

bool TBarHintWindow::CanResize(int& NewWidth, int& NewHeight) {
  return !textChanging_ && THintWindow::CanResize(NewWidth, NewHeight);
}

void TBarHintWindow::Dispatch(TMessage& Message) {
  if (Message.Msg != CM_TEXTCHANGED) {
    THintWindow::Dispatch(Message);
    return;
  }
  {
    // The flag is down again when this block ends, before SetBounds below; otherwise CanResize
    // would refuse that call as well.
    textChanging_ = true;
    ScopeGuard done([this] { textChanging_ = false; });
    THintWindow::Dispatch(Message);
  }
  if (activating_) return;
  Canvas()->Font()->Assign(Font());
  // Measured as one line, without wrapping: 80 by 13 pixels become 86 by 17.
  const TSize size = GetTextExtentW(Canvas()->Handle(), Utf8ToWide(Caption()));
  SetBounds(Left(), Top(), size.cx + 6, size.cy + 4);
}

void TBarHintWindow::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  r.Left += 2;
  r.Top += 2;
  Canvas()->Font()->Assign(Font());
  Canvas()->Font()->SetColor(Screen->HintFont()->Color());
  Canvas()->Brush()->SetStyle(bsClear);
  DrawTextWide(Canvas()->Handle(), Utf8ToWide(Caption()), -1, r,
               DT_NOPREFIX | DT_WORDBREAK | DrawTextBiDiModeFlagsReadingOnly());
}

// ---------------------------------------------------------------------------
// Window routines

int GetSmallCaptionHeight() { return GetSystemMetrics(SM_CYSMCAPTION); }

TCustomForm* GetMDIParentOf(TCustomForm* Form) {
  if (!Form || Form->FormStyle() != fsMDIChild) return Form;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f == Form || f->FormStyle() != fsMDIForm) continue;
    // An MDI child lives inside its parent form.
    for (TWinControl* p = Form->Parent(); p; p = p->Parent())
      if (p == f) return f;
  }
  return Form;
}

TCustomForm* GetToolWindowParentForm(TControl* Control) {
  TCustomForm* form = nullptr;
  // Starts at the control itself and goes on to the top, so the last form met wins.
  for (TControl* c = Control; c; c = c->Parent())
    if (auto* f = dynamic_cast<TCustomForm*>(c)) form = f;
  if (auto* floating = dynamic_cast<TBarFloatingWindowParent*>(form)) return floating->ParentForm();
  return form;
}

TCustomForm* ValidToolWindowParentForm(TControl* Control) {
  TCustomForm* form = GetToolWindowParentForm(Control);
  if (!form) throw EInvalidOperation(Format("Control '%s' has no parent window", {Control->Name()}));
  return form;
}

HWND FindTopLevelWindowToActivate(HWND Wnd) {
  const HWND app = Application->Handle();
  HWND found = nullptr, foundTopmost = nullptr;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [&](HWND h, LPARAM) {
        if (h == Wnd || h == app || !IsWindowVisible(h) || !IsWindowEnabled(h)) return true;
        // Returning true goes on with the enumeration, false ends it: a topmost window is kept as
        // a fallback while a later ordinary one can still win.
        if (GetWindowLong(h, GWL_EXSTYLE) & WS_EX_TOPMOST) {
          if (!foundTopmost) foundTopmost = h;
          return true;
        }
        found = h;
        return false;
      },
      0);
  return found ? found : foundTopmost;
}

bool IsAncestorWindow(HWND Parent, HWND Child) {
  // A null Child gives false, even for a null Parent.
  for (HWND h = Child; h; h = GetParent(h))
    if (h == Parent) return true;
  return false;
}

void RecalcNCArea(TWinControl* Control) {
  if (Control->HandleAllocated())
    SetWindowPos(Control->Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void InvalidateAll(TWinControl* Control) {
  if (Control->HandleAllocated())
    RedrawWindow(Control->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN | RDW_FRAME);
}

bool TrackButton(HWND Wnd, const TRect& ButtonRect, const TBarTrackButtonStateProc& StateProc) {
  auto inside = [&](TPoint screen) {
    TRect wr;
    GetWindowRect(Wnd, &wr);
    return PtInRect(ButtonRect, TPoint{screen.X - wr.Left, screen.Y - wr.Top});
  };
  TPoint cursor;
  GetCursorPos(&cursor);
  StateProc(inside(cursor));
  SetCapture(Wnd);
  bool click = false;
  {
    // Runs on every way out of the loop, exceptions included. Capture that has passed to another
    // window is left there.
    ScopeGuard release([&] {
      if (GetCapture() == Wnd) ReleaseCapture();
      StateProc(false);
    });
    MSG msg;
    while (GetCapture() == Wnd) {
      const BOOL got = GetMessage(&msg, nullptr, 0, 0);
      if (got == -1) break;
      if (got == 0) {
        // GetMessage has taken WM_QUIT off the queue; posting it again lets the outer message loop
        // end too.
        PostQuitMessage(static_cast<int>(msg.wParam));
        break;
      }
      if (msg.message == WM_MOUSEMOVE) {
        StateProc(inside(msg.pt));
      } else if (msg.message == WM_LBUTTONUP) {
        click = inside(msg.pt);
        break;
      } else if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK) {
        break;
      } else if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP ||
                 (msg.message >= WM_RBUTTONDOWN && msg.message <= WM_MBUTTONDBLCLK)) {
        // swallowed
      } else {
        // Paint, timer and other messages are still dispatched, so the thread's windows go on
        // working while the button is held.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      }
    }
  }
  return click;
}
