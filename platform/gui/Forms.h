#pragma once
// Forms, the application object with our own message loop, and the screen.

#include <memory>
#include <type_traits>
#include <vector>

#include "platform/gui/Controls.h"

class TMainMenu;
class TCustomActionList;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using enum TCloseAction;
enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
using enum TFormStyle;
enum class TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
using enum TPosition;
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
using enum TWindowState;
enum class TBorderIcon { biSystemMenu, biMinimize, biMaximize, biHelp };
using enum TBorderIcon;
using TBorderIcons = Set<TBorderIcon>;

using TModalResult = int;
enum : TModalResult { mrNone = 0, mrOk = IDOK, mrCancel = IDCANCEL, mrAbort = IDABORT, mrRetry = IDRETRY,
                      mrIgnore = IDIGNORE, mrYes = IDYES, mrNo = IDNO, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10 };

// A main-window hook of the application: sees each message of the
// application's window first; true handles it.
using TWindowHook = std::function<bool(TMessage& Message)>;
// A key offered as a shortcut (Msg: the key message); Handled takes it.
using TShortCutEvent = std::function<void(TMessage& Msg, bool& Handled)>;

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TCustomForm : public TCustomControl {
public:
  explicit TCustomForm(TComponent* AOwner);
  ~TCustomForm() override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v);
  // The caption's buttons: a system menu (and the close button) only when
  // listed; minimise and maximise besides only when listed too, and only on
  // a single or sizeable border.
  TBorderIcons BorderIcons() const { return borderIcons_; }
  void SetBorderIcons(TBorderIcons v);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle v);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition v) { position_ = v; }
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState v);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  bool PreviewsKeys() const override { return keyPreview_; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult v) { modalResult_ = v; }
  // The control that has (or gets back) the focus inside the form.
  TWinControl* ActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* c);
  bool Active() const;

  // The window drawn with a constant opacity (AlphaBlendValue 0..255).
  bool AlphaBlend() const { return alphaBlend_; }
  void SetAlphaBlend(bool v);
  Byte AlphaBlendValue() const { return alphaBlendValue_; }
  void SetAlphaBlendValue(Byte v);
  // A key the form may take as a shortcut before its control sees it:
  // OnShortCut decides, then the menu, then the form's action lists.
  virtual bool IsShortCut(TMessage& Message);
  TShortCutEvent OnShortCut;
  // The menu bar of the form; its shortcuts are the form's.
  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* v);

  void Show();
  void Hide() { SetVisible(false); }
  // Runs our own modal loop until ModalResult is set; other windows are
  // disabled meanwhile.
  virtual TModalResult ShowModal();
  void Close();
  virtual bool CloseQuery();
  // Frees the form once the current message is done.
  void Release();

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnPaint;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

  // Called by the controls of the form when one of them gains the focus.
  void FocusChanged(TWinControl* c);

  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void CreateHandle() override;
  void DestroyWnd() override;
  void Paint() override;
  virtual void DoShow();
  virtual void DoHide();
  virtual void Activate();
  virtual void Deactivate();
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  TMainMenu* menu_ = nullptr;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TBorderIcons borderIcons_{biSystemMenu, biMinimize, biMaximize};
  TFormStyle formStyle_ = fsNormal;
  TPosition position_ = poDesigned;
  TWindowState windowState_ = wsNormal;
  bool keyPreview_ = false;
  TModalResult modalResult_ = mrNone;
  TWinControl* activeControl_ = nullptr;
  bool modal_ = false;
  bool alphaBlend_ = false;
  Byte alphaBlendValue_ = 255;
  void ApplyAlphaBlend();
  // The action lists the form owns, in their order, found again when a
  // component was added or removed since (asked on every key).
  std::vector<TCustomActionList*> actionLists_;
  int actionListsOf_ = -1;  // the component count they were found for; -1 stale
  // What a window made again (RecreateWnd) takes over from the old one:
  // its place and state on the screen, whether it was shown and active,
  // the windows it owned and what the program set on it (dropped files).
  struct Remade {
    bool shown = false;
    bool active = false;
    UINT showCmd = SW_SHOWNORMAL;
    TRect normal;
    bool acceptFiles = false;
    std::vector<HWND> owned;
  };
  std::unique_ptr<Remade> remade_;
};

class TForm : public TCustomForm {
public:
  using TCustomForm::TCustomForm;
};

// The form a control lies on; null when none.
TCustomForm* GetParentForm(TControl* control);

// A frame: a borderless container of controls placed on a form (or on
// another container) like any control; it shares its parent's colour and
// font until given its own.
class TCustomFrame : public TCustomControl {
public:
  explicit TCustomFrame(TComponent* AOwner);
};

class TFrame : public TCustomFrame {
public:
  using TCustomFrame::TCustomFrame;
};

// A data module: a container of non-visual components with no window.
// OnCreate runs once the module is built (TApplication::CreateForm calls
// AfterConstruction); components it owns go with it.
class TDataModule : public TComponent {
public:
  explicit TDataModule(TComponent* AOwner) : TComponent(AOwner) {}
  ~TDataModule() override;
  // Fires OnCreate, once.
  virtual void AfterConstruction();
  TNotifyEvent OnCreate;

private:
  bool created_ = false;
};

// The kind of hint window to show: a maker of a THintWindow or a class
// derived from it (HintWindowMaker<T>).
using THintWindowClass = THintWindow* (*)(TComponent* AOwner);
template <typename T>
THintWindow* HintWindowMaker(TComponent* AOwner) {
  return new T(AOwner);
}
// The class of the application's hint windows; THintWindow by default.
extern THintWindowClass HintWindowClass;

// What a control is asked about its hint (CM_HINTSHOW, lParam a
// THintInfo*): it may change any field; a nonzero answer shows nothing.
struct THintInfo {
  TControl* HintControl = nullptr;
  THintWindowClass HintWindowClass = nullptr;
  TPoint HintPos;        // screen point of the hint's top left corner
  int HintMaxWidth = 0;  // text wider than this wraps
  TColor HintColor = clInfoBk;
  TRect CursorRect;      // client rectangle of the control the hint stays for
  TPoint CursorPos;      // the pointer in the control's client coordinates
  int ReshowTimeout = 0; // nonzero: asked again after this many milliseconds
  int HideTimeout = 0;
  AnsiString HintStr;
  void* HintData = nullptr;
};

// The part of a hint before "|" (shown in hint windows) and after it
// (for the status bar); without "|" both are the whole hint.
AnsiString GetShortHint(const AnsiString& Hint);
AnsiString GetLongHint(const AnsiString& Hint);

using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;
using TMessageEvent = std::function<void(MSG& Msg, bool& Handled)>;

class TApplication : public TComponent {
public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Starts the window system (Qt) of the layer.
  void Initialize();
  // Creates a form (the first one is the main form) or a data module owned
  // by the application.
  template <typename T>
  T* CreateForm() {
    T* f = new T(this);
    if constexpr (std::is_base_of_v<TCustomForm, T>) {
      if (!mainForm_) mainForm_ = f;
    } else if constexpr (std::is_base_of_v<TDataModule, T>) {
      f->AfterConstruction();
    }
    return f;
  }
  TCustomForm* MainForm() const { return mainForm_; }
  void SetMainForm(TCustomForm* f) { mainForm_ = f; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool v) { showMainForm_ = v; }

  // Shows the main form and runs our message loop until WM_QUIT.
  void Run();
  void ProcessMessages();
  void HandleMessage();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Shows the current exception in a message box (or hands it to
  // OnException); the program goes on.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& E);
  int MessageBox(const AnsiString& Text, const AnsiString& Caption, UINT Flags);

  AnsiString Title() const { return title_; }
  void SetTitle(const AnsiString& v) { title_ = v; }
  AnsiString ExeName() const;
  // A hidden window of the application (owner of top-level forms).
  HWND Handle();

  // The application window's procedure: main-window hooks first, then
  // WM_ACTIVATEAPP (OnActivate / OnDeactivate) and CM_APPKEYDOWN.
  void WndProc(TMessage& Message);
  // Answers an id for UnhookMainWindow.
  int HookMainWindow(TWindowHook Hook);
  void UnhookMainWindow(int HookId);
  // A key (CM_APPKEYDOWN: wParam the key, lParam its key data): OnShortCut,
  // then the main form's IsShortCut when it is enabled.
  bool IsShortCut(TMessage& Message);
  // Minimises the main form (its owned windows hide with it) and restores it.
  void Minimize();
  void Restore();

  // Hints: the text of the control under the mouse (OnHint when it changes)
  // and the hint window shown after a pause.
  AnsiString Hint() const { return hint_; }
  void SetHint(const AnsiString& v);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool v);
  TColor HintColor() const { return hintColor_; }
  void SetHintColor(TColor v) { hintColor_ = v; }
  int HintPause() const { return hintPause_; }
  void SetHintPause(int v) { hintPause_ = v; }
  int HintShortPause() const { return hintShortPause_; }
  void SetHintShortPause(int v) { hintShortPause_ = v; }
  int HintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(int v) { hintHidePause_ = v; }
  // A control's mouse message, for the hint manager.
  void HintMouseMessage(TControl* Control, TMessage& Message);
  // Hides the hint and forgets its control.
  void CancelHint();
  // Shows the hint of the control under the mouse at once.
  void ActivateHint(TPoint CursorPos);
  // The hint window on screen; null when none is shown.
  THintWindow* HintWindow() const { return hintShown_ ? hintWindow_ : nullptr; }

  TExceptionEvent OnException;
  TIdleEvent OnIdle;
  TMessageEvent OnMessage;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TNotifyEvent OnHint;
  TShortCutEvent OnShortCut;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

private:
  bool ProcessMessage(MSG& msg);
  void Idle(const MSG& msg);
  void HintTimerFired(UINT_PTR id);
  void HideHint();
  std::vector<std::pair<int, TWindowHook>> windowHooks_;
  int nextHookId_ = 0;
  AnsiString hint_;
  bool showHint_ = true;
  TColor hintColor_ = clInfoBk;
  int hintPause_ = 500;
  int hintShortPause_ = 50;
  int hintHidePause_ = 2500;
  // Watches the mouse messages the thread takes from its queue.
  HHOOK hintHook_ = nullptr;
  void HintHookMessage(const MSG& msg);
  TControl* hintControl_ = nullptr;
  TRect hintCursorRect_;
  THintWindow* hintWindow_ = nullptr;
  THintWindowClass hintWindowClass_ = nullptr;
  bool hintShown_ = false;
  // A hint was shown a moment ago: the next one needs only the short pause.
  bool hintActive_ = false;
  TCustomForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  AnsiString title_;
  HWND handle_ = nullptr;
  int exceptionDepth_ = 0;
};

struct TMonitor {
  int MonitorNum = 0;
  bool Primary = false;
  TRect BoundsRect;
  TRect WorkareaRect;
  int Left() const { return BoundsRect.Left; }
  int Top() const { return BoundsRect.Top; }
  int Width() const { return BoundsRect.Width(); }
  int Height() const { return BoundsRect.Height(); }
};

class TScreen : public TComponent {
public:
  explicit TScreen(TComponent* AOwner);
  ~TScreen() override;

  // A cursor other than crDefault overrides every control's cursor.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor v);
  // The cursor of an index: the one set for it, else the stock shape.
  HCURSOR Cursors(TCursor c) const { return CursorHandle(c); }
  // Sets the cursor of an index (null: back to the stock shape); the
  // screen does not own it.
  void SetCursors(TCursor Index, HCURSOR Handle);
  int Width() const;
  int Height() const;
  int PixelsPerInch() const { return ScreenPixelsPerInch; }
  TRect DesktopRect() const;
  TRect WorkAreaRect() const;
  int MonitorCount() const;
  TMonitor Monitors(int index) const;
  TMonitor MonitorFromPoint(TPoint p) const;
  // Installed font families, sorted.
  TStrings* Fonts();
  // The desktop's fonts of menus and of hints (the status font).
  TFont* MenuFont();
  TFont* HintFont();
  int FormCount() const { return static_cast<int>(forms_.size()); }
  TCustomForm* Forms(int i) const { return forms_.at(static_cast<size_t>(i)); }
  TCustomForm* ActiveForm() const;
  TWinControl* ActiveControl() const;

private:
  friend class TCustomForm;
  TCursor cursor_ = crDefault;
  std::unique_ptr<TStringList> fonts_;
  std::unique_ptr<TFont> menuFont_;
  std::unique_ptr<TFont> hintFont_;
  std::vector<TCustomForm*> forms_;
};

extern TApplication* Application;
extern TScreen* Screen;

// Takes a logical font's face, height, weight, italics and charset into a
// font (the desktop's fonts come as logical fonts).
void FontFromLogFont(TFont& f, const LOGFONT& lf);
