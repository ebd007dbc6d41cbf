#pragma once
// The progress bar: a percentage shown as a solid bar with the percent
// written over it (inverting where the bar covers it) or as LED segments,
// inside a configurable border; horizontal or vertical by its shape.

#include "controls/UiCommon.h"

using TProgressChangeEvent = std::function<void(TObject* Sender, Word Percent)>;

class TUiCustomProgressBar : public TGraphicControl {
public:
  explicit TUiCustomProgressBar(TComponent* AOwner);

  TColor BackColor() const { return backColor_; }
  void SetBackColor(TColor v);
  // Also the font colour.
  TColor BarColor() const { return barColor_; }
  void SetBarColor(TColor v);
  TBarStyle BarStyle() const { return barStyle_; }
  void SetBarStyle(TBarStyle v);
  int BevelWidth() const { return bevelWidth_; }
  void SetBevelWidth(int v);
  TColor BorderColor() const { return borderColor_; }
  void SetBorderColor(TColor v);
  TFrameStyle BorderInner() const { return borderInner_; }
  void SetBorderInner(TFrameStyle v);
  TFrameStyle BorderOuter() const { return borderOuter_; }
  void SetBorderOuter(TFrameStyle v);
  int BorderWidth() const { return borderWidth_; }
  void SetBorderWidth(int v);
  TColor FlatColor() const { return flatColor_; }
  void SetFlatColor(TColor v);
  int FlatColorAdjustment() const { return flatColorAdjustment_; }
  void SetFlatColorAdjustment(int v);
  Byte InteriorOffset() const { return interiorOffset_; }
  void SetInteriorOffset(Byte v);
  int NumSegments() const { return numSegments_; }
  void SetNumSegments(int v);
  // Set from the shape: horizontal while the height is at most the width.
  TOrientation Orientation() const { return orientation_; }
  void SetOrientation(TOrientation v);
  // Clamped to TotalParts; sets Percent while TotalParts is not 0.
  unsigned PartsComplete() const { return partsComplete_; }
  void SetPartsComplete(unsigned v);
  // Resets PartsComplete and Percent.
  unsigned TotalParts() const { return totalParts_; }
  void SetTotalParts(unsigned v);
  // 100 and above show a full bar.
  Word Percent() const { return percent_; }
  void SetPercent(Word v);
  bool ShowPercent() const { return showPercent_; }
  void SetShowPercent(bool v);
  bool ThemeAware() const { return themeAware_; }
  void SetThemeAware(bool v);

  TProgressChangeEvent OnChange;

  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

protected:
  void Paint() override;

private:
  template <typename T>
  void Store(T& field, T v) {
    if (field == v) return;
    field = v;
    Repaint();
  }
  TColor backColor_ = clWhite;
  TColor barColor_ = clHighlight;
  TBarStyle barStyle_ = bsTraditional;
  int bevelWidth_ = 1;
  TColor borderColor_ = clBtnFace;
  TFrameStyle borderInner_ = fsNone;
  TFrameStyle borderOuter_ = fsLowered;
  int borderWidth_ = 0;
  TColor flatColor_ = clBtnShadow;
  int flatColorAdjustment_ = 30;
  Byte interiorOffset_ = 0;
  int numSegments_ = 20;
  TOrientation orientation_ = orHorizontal;
  unsigned partsComplete_ = 0;
  Word percent_ = 0;
  bool showPercent_ = true;
  bool themeAware_ = true;
  unsigned totalParts_ = 0;
};

class TUiProgressBar : public TUiCustomProgressBar {
public:
  using TUiCustomProgressBar::TUiCustomProgressBar;
};
