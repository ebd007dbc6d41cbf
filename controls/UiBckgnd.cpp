// The separator.

#include "controls/UiBckgnd.h"

#include "controls/UiGrafx.h"

// Draws a thin band as a flat fill or a two-colour gradient. UpdateGradient turns the orientation,
// the highlight's place and the two colours into a style number and an ordered colour pair, and
// Paint takes the gradient from those stored results. A change to one of these inputs therefore
// has to run UpdateGradient before Repaint.
TUiSeparator::TUiSeparator(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetBounds(Left(), Top(), 200, 2);
  SetParentColor(false);
  SetColor(clBtnFace);
  UpdateGradient();
}

void TUiSeparator::UpdateGradient() {
  bool horizontal = orientation_ == orHorizontal;
  switch (highlightLocation_) {
    case hlCenter:
      style_ = horizontal ? 6 : 3;
      first_ = highlightColor_;
      second_ = Color();
      break;
    // Both end positions share a style number and differ just in the order of the colours.
    case hlUpperLeft:
      style_ = horizontal ? 5 : 2;
      first_ = Color();
      second_ = highlightColor_;
      break;
    case hlLowerRight:
      style_ = horizontal ? 5 : 2;
      first_ = highlightColor_;
      second_ = Color();
      break;
  }
}

void TUiSeparator::SetHighlightColor(TColor v) {
  if (v == highlightColor_) return;
  highlightColor_ = v;
  UpdateGradient();
  Repaint();
}

void TUiSeparator::SetHighlightLocation(TUiHighlightLocation v) {
  if (v == highlightLocation_) return;
  highlightLocation_ = v;
  UpdateGradient();
  Repaint();
}

void TUiSeparator::SetOrientation(TOrientation v) {
  if (v == orientation_) return;
  orientation_ = v;
  // A 200 x 2 band becomes 2 x 200. During loading the swap is left out, so that it does not
  // disturb the bounds being loaded.
  if (!ComponentState().Contains(TComponentStateE::csLoading)) SetBounds(Left(), Top(), Height(), Width());
  UpdateGradient();
  Repaint();
}

void TUiSeparator::SetShowGradient(bool v) {
  if (v == showGradient_) return;
  showGradient_ = v;
  Repaint();
}

void TUiSeparator::Loaded() {
  TGraphicControl::Loaded();
  UpdateGradient();
}

void TUiSeparator::Dispatch(TMessage& m) {
  if (m.Msg == CM_COLORCHANGED) {
    TGraphicControl::Dispatch(m);
    UpdateGradient();
    Repaint();
    return;
  }
  TGraphicControl::Dispatch(m);
}

void TUiSeparator::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  c->Brush()->SetStyle(bsSolid);
  if (!showGradient_) {
    c->Brush()->SetColor(Color());
    c->FillRect(r);
  } else if (IsHighColorDisplay()) {
    // At least one pixel each way, so the bitmap is never made with a zero size.
    int w = std::max(Width(), 1), h = std::max(Height(), 1);
    TBitmap bmp;
    bmp.SetSize(w, h);
    PaintGradient(bmp.Canvas(), Rect(0, 0, w, h), style_, 1, first_, second_);
    BitBlt(c->Handle(), 0, 0, w, h, bmp.Canvas()->Handle(), 0, 0, SRCCOPY);
  } else {
    // Without high colour the band is flat in first_: the highlight colour, or Color() for
    // hlUpperLeft.
    c->Brush()->SetColor(first_);
    c->FillRect(r);
  }
}
