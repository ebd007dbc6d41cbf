#pragma once
// A caption panel whose top 25 pixels are a two-colour gradient band with an
// optional outline, a bold caption and a small picture; and the gradient
// routine the application also paints its own bars with.

#include <memory>

#include "platform/gui/Canvas.h"
#include "platform/gui/Controls.h"

enum class TGradStyle { gsVertical, gsHorizontal };
using enum TGradStyle;

// Fills Rect from FromColor at the right (Horizontal) or bottom edge to
// ToColor at the left or top edge, one line at a time. A rectangle one
// pixel across in that direction is filled with FromColor.
void DrawGradient(HDC DC, const TRect& Rect, TColor FromColor, bool Horizontal, TColor ToColor);

class TToolPanel : public TGraphicControl {
public:
  explicit TToolPanel(TComponent* AOwner);
  ~TToolPanel() override;

  TGradStyle Gradient() const { return gradient_; }
  void SetGradient(TGradStyle v);
  // The band's outline; clNone draws none.
  TColor BolderColor() const { return bolderColor_; }
  void SetBolderColor(TColor v);
  // The band runs from Color (top or left) to ColorTo.
  TColor ColorTo() const { return colorTo_; }
  void SetColorTo(TColor v);
  TPicture* Picture() const { return picture_.get(); }
  void SetPicture(TPicture* v) { picture_->Assign(v); }

  // The height of the band.
  static constexpr int BandHeight = 25;

protected:
  void Paint() override;
  void FontChanged() override;

private:
  TGradStyle gradient_ = gsVertical;
  TColor bolderColor_ = clBtnShadow;
  TColor colorTo_ = clBtnFace;
  std::unique_ptr<TPicture> picture_;
};
