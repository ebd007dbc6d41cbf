#pragma once
// The separator: a thin band, flat in its colour or a two-colour gradient
// that brightens towards its middle or towards one end.

#include "controls/UiCommon.h"

enum class TUiHighlightLocation { hlCenter, hlUpperLeft, hlLowerRight };
using enum TUiHighlightLocation;

class TUiSeparator : public TGraphicControl {
public:
  explicit TUiSeparator(TComponent* AOwner);

  TColor HighlightColor() const { return highlightColor_; }
  void SetHighlightColor(TColor v);
  TUiHighlightLocation HighlightLocation() const { return highlightLocation_; }
  void SetHighlightLocation(TUiHighlightLocation v);
  // Swaps Width and Height, unless the control is being loaded.
  TOrientation Orientation() const { return orientation_; }
  void SetOrientation(TOrientation v);
  bool ShowGradient() const { return showGradient_; }
  void SetShowGradient(bool v);

  // The gradient drawn: a style of PaintGradient and its two colours.
  Byte GradientStyle() const { return style_; }
  TColor FirstColor() const { return first_; }
  TColor SecondColor() const { return second_; }

  void Loaded() override;
  void Dispatch(TMessage& Message) override;

protected:
  void Paint() override;

private:
  void UpdateGradient();
  TColor highlightColor_ = clHighlight;
  TUiHighlightLocation highlightLocation_ = hlCenter;
  TOrientation orientation_ = orHorizontal;
  bool showGradient_ = true;
  Byte style_ = 6;
  TColor first_ = clHighlight;
  TColor second_ = clBtnFace;
};
