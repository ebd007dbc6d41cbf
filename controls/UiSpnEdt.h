#pragma once
// Spin buttons: two repeating control buttons, up and down (or right and
// left). And the spin edit: a framed edit with spin buttons inside its
// right edge; the buttons, the arrow and page keys and the wheel step its
// value between Min and Max, shown with a fixed number of decimals.

#include "controls/UiButton.h"
#include "controls/UiEdit.h"

enum class TSpinDirection { sdUpDown, sdLeftRight };
enum class TSpinButtonType { sbUp, sbDown };
using TSpinChangingEvent = std::function<void(TObject* Sender, bool& AllowChange)>;
using TSpinButtonEvent = std::function<void(TObject* Sender, TSpinButtonType Button)>;

class TUiSpinButtons : public TWinControl {
public:
  explicit TUiSpinButtons(TComponent* AOwner);
  ~TUiSpinButtons() override;

  TSpinDirection Direction() const { return direction_; }
  void SetDirection(TSpinDirection v);
  TOrientation Orientation() const { return orientation_; }
  void SetOrientation(TOrientation v);
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  void SetButtonsColor(TColor v);
  void SetEnabled(bool v) override;
  // Focused before a button is pressed.
  TWinControl* FocusControl() const { return focusControl_; }
  void SetFocusControl(TWinControl* v);
  // An empty glyph shows the arrow of the direction.
  TBitmap* GlyphUpRight() const { return upButton_->Glyph(); }
  void SetGlyphUpRight(TBitmap* v);
  TBitmap* GlyphDownLeft() const { return downButton_->Glyph(); }
  void SetGlyphDownLeft(TBitmap* v);
  int NumGlyphsUpRight() const { return upButton_->NumGlyphs(); }
  void SetNumGlyphsUpRight(int v) { upButton_->SetNumGlyphs(v); }
  int NumGlyphsDownLeft() const { return downButton_->NumGlyphs(); }
  void SetNumGlyphsDownLeft(int v) { downButton_->SetNumGlyphs(v); }
  TUiControlButton* UpRightButton() const { return upButton_; }
  TUiControlButton* DownLeftButton() const { return downButton_; }

  TNotifyEvent OnUpRightClick;
  TNotifyEvent OnDownLeftClick;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  void Loaded() override;
  void Dispatch(TMessage& Message) override;
  // Moves the focus before a press; false when it did not arrive.
  bool FocusBeforePress();

protected:
  void KeyDown(Word& Key, TShiftState Shift) override;

private:
  void LayoutButtons();
  void UpdateStyles();
  TSpinDirection direction_ = TSpinDirection::sdUpDown;
  TOrientation orientation_ = orVertical;
  bool flat_ = false;
  TWinControl* focusControl_ = nullptr;
  TUiControlButton* upButton_ = nullptr;
  TUiControlButton* downButton_ = nullptr;
  bool customUp_ = false;
  bool customDown_ = false;
};

class TUiSpinEdit : public TUiCustomEdit {
public:
  explicit TUiSpinEdit(TComponent* AOwner);
  ~TUiSpinEdit() override;

  bool AllowBlank() const { return allowBlank_; }
  void SetAllowBlank(bool v) { allowBlank_ = v; }
  long double BlankValue() const { return blankValue_; }
  void SetBlankValue(long double v) { blankValue_ = v; }
  bool AllowKeyEdit() const { return allowKeyEdit_; }
  void SetAllowKeyEdit(bool v) { allowKeyEdit_ = v; }
  int ButtonWidth() const { return buttonWidth_; }
  virtual void SetButtonWidth(int v);
  bool CheckRange() const { return checkRange_; }
  virtual void SetCheckRange(bool v);
  // Digits after the separator, 0 to 18.
  Byte Decimals() const { return decimals_; }
  virtual void SetDecimals(int v);
  bool IntegersOnly() const { return integersOnly_; }
  virtual void SetIntegersOnly(bool v);
  long double Increment() const { return increment_; }
  void SetIncrement(long double v) { increment_ = v; }
  long double PageSize() const { return pageSize_; }
  void SetPageSize(long double v) { pageSize_ = v; }
  long double Min() const { return min_; }
  virtual void SetMin(long double v);
  long double Max() const { return max_; }
  virtual void SetMax(long double v);
  long double Value() { return GetValue(); }
  int IntValue() { return GetIntValue(); }
  void SetIntValue(int v) { SetValue(v); }
  TColor FlatButtonColor() const { return flatButtonColor_; }
  void SetFlatButtonColor(TColor v);
  void SetFlatButtons(bool v) override;
  void SetFrameStyle(TFrameStyle v) override;
  TSpinDirection Direction() const { return buttons_->Direction(); }
  void SetDirection(TSpinDirection v) { buttons_->SetDirection(v); }
  TOrientation Orientation() const { return buttons_->Orientation(); }
  void SetOrientation(TOrientation v);
  TUiSpinButtons* Buttons() const { return buttons_; }

  // Stored in form files only where they differ from 1, 10, 0 and 100.
  bool IncrementStored() const { return increment_ != 1; }
  bool PageSizeStored() const { return pageSize_ != 10; }
  bool MinStored() const { return min_ != 0; }
  bool MaxStored() const { return max_ != 100; }

  TSpinChangingEvent OnChanging;
  TSpinButtonEvent OnButtonClick;

  virtual void UpdateButtonPosition();
  virtual void UpdateMargins();
  virtual bool IsValidChar(char Key);
  virtual void UpClick();
  virtual void DownClick();
  virtual void IncValue(long double Amount);
  virtual void DecValue(long double Amount);
  virtual int GetIntValue();
  // The text as a number within the range; text that is no number reads
  // as Min (with a beep), empty text as BlankValue with AllowBlank, else
  // as Min.
  virtual long double GetValue();
  virtual long double CheckValue(long double v);
  virtual void SetValue(long double v);

  void Loaded() override;
  void DefineProperties(TFiler* Filer) override;
  void Dispatch(TMessage& Message) override;

protected:
  void CreateWnd() override;
  void UpdateFrame(bool ViaMouse, bool InFrame) override;
  TRect GetEditRect() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void DoEnter() override;
  void DoExit() override;
  void FontChanged() override;
  void Resize() override;

private:
  void Step(long double Amount, TSpinButtonType Button);
  bool allowBlank_ = false;
  long double blankValue_ = 0;
  bool allowKeyEdit_ = false;
  int buttonWidth_ = 17;
  bool checkRange_ = false;
  Byte decimals_ = 0;
  bool integersOnly_ = true;
  long double increment_ = 1;
  long double pageSize_ = 10;
  long double min_ = 0;
  long double max_ = 100;
  TColor flatButtonColor_ = clBtnFace;
  TUiSpinButtons* buttons_ = nullptr;
};
