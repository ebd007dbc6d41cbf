#pragma once
// The standard controls of the class library, drawn by the layer in the
// classic look: labels, push buttons, check boxes, radio buttons and group
// boxes. Each is a control of the layer (windowed ones have a window of
// their class name), painted through its canvas, driven by its messages.

#include "platform/core/Alignment.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Controls.h"

enum class TTextLayout { tlTop, tlCenter, tlBottom };
using enum TTextLayout;

// True when the caption marks the character of a key with "&" ("&&" is a
// plain "&"); letters compare without regard to case.
bool IsAccel(Word Key, const AnsiString& Caption);

// True when the control and every parent are visible and enabled.
bool IsReachable(const TControl* Control);

// Draws a caption with DrawText in the canvas's font; a disabled caption is
// etched: a light copy one pixel down and right, then the shadow colour.
void DrawCaption(TCanvas* Canvas, TRect Rect, const AnsiString& Text, UINT Flags, bool Enabled);

// ---------------------------------------------------------------------------
// A windowless text. "&" underlines the next character and Alt with it (or
// the character alone where the focused control does not take characters)
// focuses FocusControl.
class TCustomLabel : public TGraphicControl {
public:
  explicit TCustomLabel(TComponent* AOwner);

  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool Transparent() const { return !ControlStyle().Contains(csOpaque); }
  void SetTransparent(bool v);
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool v);

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

  void Dispatch(TMessage& Message) override;

protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;
  // Draws (or with DT_CALCRECT measures) the caption in Rect.
  virtual void DoDrawText(TRect& Rect, UINT Flags);
  // The text the label shows.
  virtual AnsiString GetLabelText() { return Caption(); }
  // With AutoSize, takes the size of the text (the right edge stays for a
  // right-aligned label).
  virtual void AdjustBounds();
  void FontChanged() override;
  // The DrawText flags of the alignment, word wrap and "&" settings.
  UINT TextFlags() const;

private:
  TWinControl* focusControl_ = nullptr;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool wordWrap_ = false;
  bool autoSize_ = true;
  bool showAccelChar_ = true;
  bool mouseInside_ = false;
};

class TLabel : public TCustomLabel {
public:
  using TCustomLabel::TCustomLabel;
};

// ---------------------------------------------------------------------------
// The base of the buttons: a windowed control that paints itself, shows a
// pressed look while the mouse or Space holds it, and clicks on release.
class TButtonControl : public TCustomControl {
public:
  explicit TButtonControl(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;

protected:
  friend class TButtonActionLink;
  // The checked state an action's Checked shows (check and radio boxes);
  // set from the action without a click.
  virtual bool ButtonChecked() const { return false; }
  virtual void SetButtonChecked(bool Value) { (void)Value; }
  bool ClicksDisabled() const { return clicksDisabled_; }
  std::unique_ptr<TControlActionLink> CreateActionLink() override;
  void ActionChange(TBasicAction* Sender) override;
  bool Pressed() const { return pressed_; }
  // True while the mouse button or Space is held on the control.
  bool Holding() const { return mouseHeld_ || spaceHeld_; }
  void SetPressed(bool v);
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyUp(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseMove(TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  // The click of a release on the control or of Space.
  virtual void ButtonClick() { Click(); }
  void DoEnter() override;
  void DoExit() override;

private:
  bool pressed_ = false;
  bool mouseHeld_ = false;
  bool spaceHeld_ = false;
  bool clicksDisabled_ = false;
};

// A button's link to its action: Checked follows too.
class TButtonActionLink : public TControlActionLink {
public:
  explicit TButtonActionLink(TButtonControl* AClient) : TControlActionLink(AClient), button_(AClient) {}
  void SetChecked(bool Value) override;

private:
  TButtonControl* button_;
};

// A push button. Enter clicks the form's Default button (or the focused
// button), Escape its Cancel button; a ModalResult ends the form's
// ShowModal with that answer.
class TButton : public TButtonControl {
public:
  explicit TButton(TComponent* AOwner);

  bool Default() const { return default_; }
  void SetDefault(bool v);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool v) { cancel_ = v; }
  int ModalResult() const { return modalResult_; }
  void SetModalResult(int v) { modalResult_ = v; }
  // True while Enter clicks this button: it is focused, or it is the
  // Default button and no other button has the focus.
  bool Active() const;

  void Click() override;
  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  void DoEnter() override;
  void DoExit() override;

private:
  bool default_ = false;
  bool cancel_ = false;
  int modalResult_ = 0;
};

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
using enum TCheckBoxState;

// A check box with its caption beside it (Alignment taRightJustify: the box
// left, the text right). A click or Space cycles unchecked, checked and,
// with AllowGrayed, grayed; every change of State clicks.
class TCustomCheckBox : public TButtonControl {
public:
  explicit TCustomCheckBox(TComponent* AOwner);

  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState v);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool v) { allowGrayed_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);

  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  void ButtonClick() override { Toggle(); }
  virtual void Toggle();
  bool ButtonChecked() const override { return Checked(); }
  void SetButtonChecked(bool Value) override { SetChecked(Value); }

private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  TAlignment alignment_ = taRightJustify;
};

class TCheckBox : public TCustomCheckBox {
public:
  using TCustomCheckBox::TCustomCheckBox;
};

// A radio button: checking one unchecks the other radio buttons of its
// parent. The arrow keys move to the next or previous radio button of the
// parent and check it; only the checked one is a tab stop.
class TRadioButton : public TButtonControl {
public:
  explicit TRadioButton(TComponent* AOwner);

  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);

  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  void ButtonClick() override { SetChecked(true); }
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool ButtonChecked() const override { return Checked(); }
  void SetButtonChecked(bool Value) override { SetChecked(Value); }

private:
  bool checked_ = false;
  TAlignment alignment_ = taRightJustify;
};

// A frame with a caption round a group of controls; its accelerator
// focuses the first control inside.
class TCustomGroupBox : public TCustomControl {
public:
  explicit TCustomGroupBox(TComponent* AOwner);
  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;
  void AdjustClientRect(TRect& Rect) override;
};

class TGroupBox : public TCustomGroupBox {
public:
  using TCustomGroupBox::TCustomGroupBox;
};

// ---------------------------------------------------------------------------
// The edit controls over the layer's edit window (platform/gui/EditWindow.h):
// what the class leaves of a message goes to the edit's own procedure, so a
// subclass sees every message (WM_PASTE, WM_CUT, keys, WM_NCPAINT) first.

// Not brought into the enclosing scope: the editor's case commands share
// these names.
enum class TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

class TCustomEdit : public TWinControl {
public:
  explicit TCustomEdit(TComponent* AOwner);
  ~TCustomEdit() override;

  AnsiString Text() const { return GetText(); }
  void SetText(const AnsiString& v) override;
  // 0: no limit. A limit below the text's length keeps the text.
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int v);
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  int SelStart();
  void SetSelStart(int v);
  int SelLength();
  void SetSelLength(int v);
  AnsiString SelText();
  void SetSelText(const AnsiString& v);
  void SelectAll();
  void ClearSelection();
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();
  void Undo();
  bool CanUndo();
  void ClearUndo();
  bool Modified();
  void SetModified(bool v);
  // All the text selected when the edit is entered by the keyboard.
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool v) { autoSelect_ = v; }
  // The height follows the font.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle v);
  // With a single border: sunken 3-D (WS_EX_CLIENTEDGE) or a flat line (WS_BORDER).
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool v);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase v);
  bool HideSelection() const { return hideSelection_; }
  void SetHideSelection(bool v);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char v);

  TNotifyEvent OnChange;

  void Dispatch(TMessage& Message) override;
  void DefaultHandler(TMessage& Message) override;

protected:
  AnsiString GetText() const override;
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void DoEnter() override;
  void FontChanged() override;
  void ColorChanged() override;
  // After every change of the text.
  virtual void Change();
  void AdjustHeight();

private:
  int maxLength_ = 0;
  bool readOnly_ = false;
  bool autoSelect_ = true;
  bool autoSize_ = true;
  TBorderStyle borderStyle_ = bsSingle;
  bool ctl3D_ = true;
  TEditCharCase charCase_ = TEditCharCase::ecNormal;
  bool hideSelection_ = true;
  char passwordChar_ = 0;
  HBRUSH brush_ = nullptr;
  // Kept over a re-made window.
  int savedSelStart_ = 0, savedSelEnd_ = 0;
  bool savedModified_ = false;
};

class TEdit : public TCustomEdit {
public:
  using TCustomEdit::TCustomEdit;
};

// Raised when a mask edit's text fails its validation.
class EDBEditError : public Exception {
public:
  using Exception::Exception;
};

// The edit with the validation entry of a masked edit. No mask is set
// anywhere, so nothing fails validation unless a subclass says so; leaving
// the control validates.
class TCustomMaskEdit : public TCustomEdit {
public:
  using TCustomEdit::TCustomEdit;
  // Checks the text; a failure calls ValidateError.
  virtual void ValidateEdit();

protected:
  void DoExit() override;
  // Beeps and raises EDBEditError.
  virtual void ValidateError();
  // False when the text fails; no mask, no failure.
  virtual bool IsValid() { return true; }
};

// A multi-line edit. Lines are the rows it shows (with WordWrap, the
// wrapped ones), joined by CR LF in Text.
class TCustomMemo : public TCustomEdit {
public:
  explicit TCustomMemo(TComponent* AOwner);
  ~TCustomMemo() override;

  TStrings* Lines() const { return lines_.get(); }
  void SetLines(TStrings* v) { lines_->Assign(v); }
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);
  // Enter types a line break (else it goes to the form's default button).
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool v);
  // Tab types a tab character (else it moves the focus).
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool v) { wantTabs_ = v; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment v);

  void Dispatch(TMessage& Message) override;

protected:
  void CreateParams(TCreateParams& Params) override;
  void KeyPress(char& Key) override;

private:
  std::unique_ptr<TStrings> lines_;
  TScrollStyle scrollBars_ = ssNone;
  bool wordWrap_ = true;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  TAlignment alignment_ = taLeftJustify;
};

class TMemo : public TCustomMemo {
public:
  using TCustomMemo::TCustomMemo;
};
