#pragma once
// The framed edit: a single-line edit drawing the control library's frame
// over its border, its colour following focus and enabling, a hot frame
// under the mouse, Enter moving on like Tab on request, and a drop-down
// button in its border. And the numeric edit: typed keys filtered to a
// number, the text read as a value and written in a display format, the
// value brought within a range when the focus leaves.

#include "controls/UiFramedControl.h"
#include "platform/core/Alignment.h"
#include "platform/gui/StdCtrls.h"

using TUiEditValidateErrorEvent = std::function<void(TObject* Sender, AnsiString& Message)>;

class TUiCustomEdit : public TUiFramedControl<TCustomMaskEdit> {
  using Base = TUiFramedControl<TCustomMaskEdit>;

public:
  explicit TUiCustomEdit(TComponent* AOwner);
  ~TUiCustomEdit() override;

  // Turning the frame on gives the edit the sunken border it is drawn over.
  void SetFrameVisible(bool v) override;
  void PushFlatButtonColor(TColor v) override { SetButtonHotColor(v); }
  void PushFlatButtons(bool v) override { SetFlatButtons(v); }
  using Base::MouseInControl;

  // taLeftJustify or taRightJustify.
  TAlignment Alignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment v);
  bool TabOnEnter() const { return tabOnEnter_; }
  void SetTabOnEnter(bool v) { tabOnEnter_ = v; }
  // The drop-down button in the border at the right.
  bool ButtonVisible() const { return buttonVisible_; }
  virtual void SetButtonVisible(bool v);
  bool FlatButtons() const { return flatButtons_; }
  virtual void SetFlatButtons(bool v);
  TColor ButtonHotColor() const { return buttonHotColor_; }
  void SetButtonHotColor(TColor v);
  // 0 normal, 2 pressed.
  Byte ButtonState() const { return buttonState_; }
  virtual void SetButtonState(Byte v);

  // The button's rectangle in window coordinates.
  TRect ButtonRect();
  // Presses the button: both events in turn while it shows pressed.
  void PressButton();

  TNotifyEvent OnButtonDown;
  TNotifyEvent OnButtonUp;
  // A failed validation: a message left in it is raised as the error.
  TUiEditValidateErrorEvent OnValidateError;

protected:
  void UpdateFrame(bool ViaMouse, bool InFrame) override;
  void CreateParams(TCreateParams& Params) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  void WndProc(TMessage& Message) override;
  void ValidateError() override;
  virtual void DrawButton(TCanvas* Canvas, const TRect& R);
  // The edit's text area in client coordinates.
  virtual TRect GetEditRect();
  bool ButtonHot() const { return mouseOverButton_; }

private:
  void PaintButton();
  bool InButton(TPoint WindowPoint);
  TAlignment alignment_ = taLeftJustify;
  bool tabOnEnter_ = false;
  bool buttonVisible_ = false;
  bool mouseOverButton_ = false;
  bool flatButtons_ = false;
  Byte buttonState_ = 0;
  bool pressing_ = false;
  TColor buttonHotColor_ = clBtnFace;
};

class TUiEdit : public TUiCustomEdit {
public:
  explicit TUiEdit(TComponent* AOwner);
  // The text as the edit holds it.
  AnsiString GetText() const override { return TUiCustomEdit::GetText(); }
};

class TUiNumericEdit : public TUiEdit {
public:
  explicit TUiNumericEdit(TComponent* AOwner);

  bool AllowBlank() const { return allowBlank_; }
  void SetAllowBlank(bool v) { allowBlank_ = v; }
  long double BlankValue() const { return blankValue_; }
  void SetBlankValue(long double v) { blankValue_ = v; }
  bool CheckRange() const { return checkRange_; }
  void SetCheckRange(bool v) { checkRange_ = v; }
  bool IntegersOnly() const { return integersOnly_; }
  virtual void SetIntegersOnly(bool v);
  long double Min() const { return min_; }
  virtual void SetMin(long double v);
  long double Max() const { return max_; }
  virtual void SetMax(long double v);
  const AnsiString& DisplayFormat() const { return displayFormat_; }
  virtual void SetDisplayFormat(const AnsiString& v);
  long double Value() { return GetValue(); }
  // The value rounded, within the 32-bit range.
  int IntValue() { return GetIntValue(); }
  void SetIntValue(int v) { SetValue(v); }

  virtual bool IsValidChar(char Key);
  virtual AnsiString FormatValue(long double v);
  // Digits and the decimal separator in order; "-" or "(" anywhere make it
  // negative; text without a number reads as 0 (with a beep when it does
  // not convert).
  virtual long double TextToValue();
  virtual int GetIntValue();
  virtual long double GetValue();
  // Within Min and Max when they differ or CheckRange is set; stored.
  virtual long double CheckValue(long double v);
  virtual void SetValue(long double v);

  void Dispatch(TMessage& Message) override;

protected:
  void KeyPress(char& Key) override;
  void DoEnter() override;
  void DoExit() override;

private:
  bool allowBlank_ = false;
  long double blankValue_ = 0;
  bool checkRange_ = false;
  bool integersOnly_ = true;
  long double min_ = 0;
  long double max_ = 0;
  AnsiString displayFormat_ = ",0;(,0)";
  long double value_ = 0;
};
