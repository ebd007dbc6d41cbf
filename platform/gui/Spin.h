#pragma once
// The spin edit: a number in an edit with up and down arrows at its right.

#include "platform/gui/StdCtrls.h"

// Two arrow buttons one above the other; a press of the upper one calls
// OnUpClick, of the lower one OnDownClick.
class TSpinButton : public TCustomControl {
public:
  explicit TSpinButton(TComponent* AOwner);
  TNotifyEvent OnUpClick;
  TNotifyEvent OnDownClick;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
  int pressed_ = 0;  // 1 the upper, 2 the lower button held
};

// An edit of whole numbers: digits and a sign only; the Up and Down keys,
// the arrows and the wheel step Value by Increment. With MinValue and
// MaxValue apart, Value stays within them and a text out of range is
// brought back when the focus leaves.
class TSpinEdit : public TCustomEdit {
public:
  explicit TSpinEdit(TComponent* AOwner);

  int Value();
  void SetValue(int v);
  int MinValue() const { return minValue_; }
  void SetMinValue(int v) { minValue_ = v; }
  int MaxValue() const { return maxValue_; }
  void SetMaxValue(int v) { maxValue_ = v; }
  int Increment() const { return increment_; }
  void SetIncrement(int v) { increment_ = v; }
  TSpinButton* Button() const { return button_; }

protected:
  void CreateWnd() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void KeyPress(char& Key) override;
  bool DoMouseWheel(TShiftState Shift, int WheelDelta, TPoint MousePos) override;
  void DoExit() override;
  void Resize() override;
  // The value within MinValue and MaxValue (when they differ).
  int CheckValue(int v) const;
  virtual void UpClick();
  virtual void DownClick();

private:
  void PlaceButton();
  TSpinButton* button_;
  int minValue_ = 0;
  int maxValue_ = 0;
  int increment_ = 1;
};
