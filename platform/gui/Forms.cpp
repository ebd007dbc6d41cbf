// Forms, the application object and the screen.

#include "platform/gui/Forms.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <unistd.h>

#include "platform/core/Cp1251.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/ActnList.h"

TApplication* Application = new TApplication(nullptr);
TScreen* Screen = new TScreen(nullptr);

namespace {
constexpr UINT kReleaseForm = WM_APP + 0x3F00;
}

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
  if (Application && Application->MainForm() == this) Application->SetMainForm(nullptr);
}

void TCustomForm::SetBorderStyle(TFormBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle v) {
  if (formStyle_ == v) return;
  formStyle_ = v;
  RecreateWnd();
}

void TCustomForm::SetWindowState(TWindowState v) {
  windowState_ = v;
  if (HandleAllocated() && Visible())
    ShowWindow(Handle(), v == wsMaximized ? SW_SHOWMAXIMIZED : v == wsMinimized ? SW_SHOWMINIMIZED : SW_RESTORE);
}

void TCustomForm::SetActiveControl(TWinControl* c) {
  activeControl_ = c;
  if (c && HandleAllocated() && Active() && c->CanFocus()) c->SetFocus();
}

bool TCustomForm::Active() const { return handle_ && GetActiveWindow() == handle_; }

void TCustomForm::CreateParams(TCreateParams& p) {
  TCustomControl::CreateParams(p);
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
  TCustomForm* main = Application ? Application->MainForm() : nullptr;
  p.WndParent = (main && main != this && main->HandleAllocated()) ? main->Handle() : parentWindow_;
  if (position_ == poScreenCenter || position_ == poDesktopCenter ||
      ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && !(main && main != this))) {
    TRect wa = Screen->WorkAreaRect();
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
  if (formStyle_ == fsStayOnTop) SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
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
  if (HandleAllocated()) {
    BringWindowToTop(handle_);
    SetActiveWindow(handle_);
  }
}

void TCustomForm::FocusChanged(TWinControl* c) {
  if (c != this) activeControl_ = c;
}

TModalResult TCustomForm::ShowModal() {
  if (Visible() || !Enabled() || modal_)
    throw EInvalidOperation("Cannot make a visible window modal");
  if (GetCapture()) ReleaseCapture();
  modal_ = true;
  // Every other form waits.
  std::vector<HWND> disabled;
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TCustomForm* f = Screen->Forms(i);
    if (f != this && f->HandleAllocated() && IsWindowEnabled(f->handle_)) {
      EnableWindow(f->handle_, false);
      disabled.push_back(f->handle_);
    }
  }
  modalResult_ = mrNone;
  bool quit = false;
  try {
    Show();
    while (modalResult_ == mrNone) {
      Application->HandleMessage();
      if (Application->Terminated()) {
        quit = true;
        modalResult_ = mrCancel;
        break;
      }
      if (modalResult_ != mrNone) {
        // Closing may be refused.
        TCloseAction action = caHide;
        if (!CloseQuery()) action = caNone;
        else if (OnClose) OnClose(this, action);
        if (action == caNone) modalResult_ = mrNone;
      }
    }
  } catch (...) {
    for (HWND h : disabled) EnableWindow(h, true);
    modal_ = false;
    Hide();
    throw;
  }
  for (HWND h : disabled) EnableWindow(h, true);
  modal_ = false;
  Hide();
  if (quit) PostQuitMessage(0);
  return modalResult_;
}

bool TCustomForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TCustomForm::Close() {
  if (modal_) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  bool isMain = Application && Application->MainForm() == this;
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

void TCustomForm::Release() {
  PostMessage(Application->Handle(), kReleaseForm, 0, reinterpret_cast<LPARAM>(this));
}

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_CLOSE: Close(); return;
    case CM_VISIBLECHANGED:
      if (Visible()) {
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
        Activate();
        if (activeControl_ && activeControl_->HandleAllocated() && activeControl_->CanFocus()) {
          ::SetFocus(activeControl_->Handle());
          return;
        }
      } else {
        Deactivate();
      }
      break;
    case WM_SIZE:
      if (m.WParam == SIZE_MAXIMIZED) windowState_ = wsMaximized;
      else if (m.WParam == SIZE_MINIMIZED) windowState_ = wsMinimized;
      else windowState_ = wsNormal;
      break;
  }
  TCustomControl::Dispatch(m);
}

// ---------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  if (handle_) DestroyWindow(handle_);
}

void TApplication::Initialize() {
  InitWindowSystem();
  // A new start: a run that ended before (a test's) leaves no Terminated.
  terminated_ = false;
}

HWND TApplication::Handle() {
  if (!handle_) {
    WNDCLASS wc;
    wc.lpszClassName = "TApplication";
    RegisterClass(wc);
    handle_ = CreateWindowWithProc(0, "TApplication", title_, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                   [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                                     if (m == kReleaseForm) {
                                       auto* f = reinterpret_cast<TCustomForm*>(l);
                                       for (int i = 0; i < Screen->FormCount(); ++i)
                                         if (Screen->Forms(i) == f) {
                                           delete f;
                                           break;
                                         }
                                       return 0;
                                     }
                                     return DefWindowProc(h, m, w, l);
                                   });
  }
  return handle_;
}

AnsiString TApplication::ExeName() const {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return {};
  return FromNativePath(std::string(buf, static_cast<size_t>(n)));
}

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
  if (done && !terminated_) WaitMessage();
}

void TApplication::HandleMessage() {
  MSG m;
  try {
    if (!ProcessMessage(m)) Idle(m);
  } catch (...) {
    HandleException(this);
  }
}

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

void TApplication::Terminate() { PostQuitMessage(0); }

void TApplication::HandleException(TObject* Sender) {
  try {
    throw;
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    if (OnException) OnException(Sender, e);
    else ShowException(e);
  } catch (...) {
    Exception e("Unknown exception");
    if (OnException) OnException(Sender, e);
    else ShowException(e);
  }
}

void TApplication::ShowException(const std::exception& E) {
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
  HWND owner = GetActiveWindow();
  if (!owner && mainForm_ && mainForm_->HandleAllocated()) owner = mainForm_->Handle();
  return ::MessageBox(owner, Text, Caption, Flags);
}

// ---------------------------------------------------------------------------
// TScreen

TScreen::TScreen(TComponent* AOwner) : TComponent(AOwner) {}

TScreen::~TScreen() { delete fonts_; }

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
  QRect r = s ? s->virtualGeometry() : QRect(0, 0, 1024, 768);
  return Bounds(r.x(), r.y(), r.width(), r.height());
}

TRect TScreen::WorkAreaRect() const {
  TRect r;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

int TScreen::MonitorCount() const { return GetSystemMetrics(SM_CMONITORS); }

TMonitor TScreen::Monitors(int index) const {
  InitWindowSystem();
  auto screens = QGuiApplication::screens();
  if (index < 0 || index >= screens.size()) throw EListError(Format("List index out of bounds (%d)", {index}));
  QScreen* s = screens[index];
  TMonitor m;
  m.MonitorNum = index;
  m.Primary = s == QGuiApplication::primaryScreen();
  QRect g = s->geometry(), a = s->availableGeometry();
  m.BoundsRect = Bounds(g.x(), g.y(), g.width(), g.height());
  m.WorkareaRect = Bounds(a.x(), a.y(), a.width(), a.height());
  return m;
}

TMonitor TScreen::MonitorFromPoint(TPoint p) const {
  int best = 0;
  long long bestDist = LLONG_MAX;
  for (int i = 0; i < MonitorCount(); ++i) {
    TMonitor m = Monitors(i);
    if (PtInRect(m.BoundsRect, p)) return m;
    long long dx = std::max({m.BoundsRect.Left - p.X, 0, p.X - m.BoundsRect.Right});
    long long dy = std::max({m.BoundsRect.Top - p.Y, 0, p.Y - m.BoundsRect.Bottom});
    if (dx * dx + dy * dy < bestDist) {
      bestDist = dx * dx + dy * dy;
      best = i;
    }
  }
  return Monitors(best);
}

TStrings* TScreen::Fonts() {
  if (!fonts_) {
    InitWindowSystem();
    fonts_ = new TStringList;
    fonts_->SetSorted(true);
    fonts_->SetDuplicates(TDuplicates::dupIgnore);
    for (const QString& f : QFontDatabase::families()) fonts_->Add(WideToAnsi(f.toStdU16String()));
  }
  return fonts_;
}

TCustomForm* TScreen::ActiveForm() const {
  HWND a = GetActiveWindow();
  for (TCustomForm* f : forms_)
    if (f->HandleAllocated() && f->Handle() == a) return f;
  return nullptr;
}

TWinControl* TScreen::ActiveControl() const { return FindControl(GetFocus()); }
