// The progress bar.

#include "controls/UiPrgres.h"

#include <cmath>

// Shows a percentage as a bar and draws it in one pass through an off-screen bitmap. Most setters
// go through Store, which drops an equal value and otherwise repaints at once. Progress comes in
// either as a percent or as a count of parts; the count is turned into a percent and handed to
// SetPercent, which fires OnChange before repainting. The orientation follows the shape, because
// SetBounds works it out again on each call.
TUiCustomProgressBar::TUiCustomProgressBar(TComponent* AOwner) : TGraphicControl(AOwner) {
  ControlStyle().Include(csOpaque);
  Font()->SetColor(barColor_);
  SetBounds(Left(), Top(), 200, 24);
}

void TUiCustomProgressBar::SetBackColor(TColor v) { Store(backColor_, v); }

void TUiCustomProgressBar::SetBarColor(TColor v) {
  // The font takes the colour before Store repaints, because Paint copies the font to the bitmap's
  // canvas.
  Font()->SetColor(v);
  Store(barColor_, v);
}

void TUiCustomProgressBar::SetBarStyle(TBarStyle v) { Store(barStyle_, v); }
void TUiCustomProgressBar::SetBevelWidth(int v) { Store(bevelWidth_, v); }
void TUiCustomProgressBar::SetBorderColor(TColor v) { Store(borderColor_, v); }
void TUiCustomProgressBar::SetBorderInner(TFrameStyle v) { Store(borderInner_, v); }
void TUiCustomProgressBar::SetBorderOuter(TFrameStyle v) { Store(borderOuter_, v); }
void TUiCustomProgressBar::SetBorderWidth(int v) { Store(borderWidth_, v); }
void TUiCustomProgressBar::SetFlatColor(TColor v) { Store(flatColor_, v); }
void TUiCustomProgressBar::SetFlatColorAdjustment(int v) { Store(flatColorAdjustment_, v); }
void TUiCustomProgressBar::SetInteriorOffset(Byte v) { Store(interiorOffset_, v); }
void TUiCustomProgressBar::SetNumSegments(int v) { Store(numSegments_, v < 1 ? 1 : v); }
void TUiCustomProgressBar::SetOrientation(TOrientation v) { Store(orientation_, v); }
void TUiCustomProgressBar::SetShowPercent(bool v) { Store(showPercent_, v); }

void TUiCustomProgressBar::SetThemeAware(bool v) {
  if (v == themeAware_) return;
  themeAware_ = v;
  Invalidate();
}

void TUiCustomProgressBar::SetPercent(Word v) {
  if (v == percent_) return;
  percent_ = v;
  if (OnChange) OnChange(this, percent_);
  Repaint();
}

void TUiCustomProgressBar::SetPartsComplete(unsigned v) {
  // While TotalParts is 0 this clamps every value to 0.
  v = std::min(v, totalParts_);
  if (v == partsComplete_) return;
  partsComplete_ = v;
  // Halves round to the even number under the default rounding mode: 1 of 8 parts is 12.5 and
  // gives 12, 3 of 8 is 37.5 and gives 38.
  if (!ComponentState().Contains(TComponentStateE::csLoading) && totalParts_ != 0)
    SetPercent(static_cast<Word>(std::nearbyint(static_cast<double>(partsComplete_) / totalParts_ * 100)));
}

void TUiCustomProgressBar::SetTotalParts(unsigned v) {
  if (v == totalParts_) return;
  totalParts_ = v;
  if (!ComponentState().Contains(TComponentStateE::csLoading)) {
    partsComplete_ = 0;
    SetPercent(0);
  }
}

void TUiCustomProgressBar::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  TGraphicControl::SetBounds(ALeft, ATop, AWidth, AHeight);
  // A square counts as horizontal. An orientation set by hand lasts until the next call of
  // SetBounds.
  SetOrientation(Height() <= Width() ? orHorizontal : orVertical);
}

void TUiCustomProgressBar::Paint() {
  int w = Width(), h = Height();
  if (w <= 0 || h <= 0) return;
  TBitmap bmp;
  bmp.SetSize(w, h);
  TCanvas* c = bmp.Canvas();
  c->SetFont(Font());
  TFrameLayerColors colours{clBtnHighlight, clBtnShadow, flatColor_, flatColorAdjustment_, bevelWidth_};
  TRect r = DrawFrameLayer(c, Rect(0, 0, w, h), borderOuter_, AllSides, colours, true);
  if (borderWidth_ > 0) r = DrawSidesRepeated(c, r, borderColor_, borderColor_, borderWidth_, AllSides);
  r = DrawFrameLayer(c, r, borderInner_, AllSides, colours, true);
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(backColor_);
  c->FillRect(r);
  // With an interior offset of 2 the traditional bar is inset by 5 pixels and the LED bar by 3.
  int inset = interiorOffset_ + (barStyle_ == bsTraditional ? 3 : 1);
  InflateRect(r, -inset, -inset);
  if (r.Width() > 0 && r.Height() > 0) {
    if (barStyle_ == bsLED)
      DrawSegmentedBar(c, r, orientation_ == orVertical, false, percent_, numSegments_, backColor_, barColor_);
    else
      DrawBarPercentText(c, r, orientation_, showPercent_, percent_, backColor_, barColor_);
  }
  Canvas()->Draw(0, 0, &bmp);
}
