// The gradient header panel and its gradient routine.

#include "controls/ToolPanel.h"

// Paints a header band as a run of one-pixel solid fills, then the outline, caption and picture
// over it, so the order in Paint decides what lies on top. DrawGradient puts its first colour at
// the right or bottom, which is why Paint passes colorTo_ first and Color() last. The property
// setters, the picture's OnChange and FontChanged ask for a new painting through Invalidate.
void DrawGradient(HDC DC, const TRect& R, TColor FromColor, bool Horizontal, TColor ToColor) {
  if (R.Width() <= 0 || R.Height() <= 0) return;
  TColor from = ColorToRGB(FromColor), to = ColorToRGB(ToColor);
  int n = (Horizontal ? R.Width() : R.Height()) - 1;
  auto fill = [DC](const TRect& r, TColor c) {
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(c));
    FillRect(DC, &r, b);
    DeleteObject(b);
  };
  // n is the divisor in channel, so a span of one pixel, where n is 0, has to leave before the
  // loop.
  if (n <= 0) {
    fill(R, from);
    return;
  }
  auto channel = [n](int f, int t, int i) { return static_cast<Byte>(f + (t - f) * i / n); };
  // Line i counted from the right (bottom) edge: FromColor there, ToColor at
  // the other edge.
  for (int i = 0; i <= n; ++i) {
    TColor c = RGB(channel(GetRValue(from), GetRValue(to), i), channel(GetGValue(from), GetGValue(to), i),
                   channel(GetBValue(from), GetBValue(to), i));
    if (Horizontal) fill(Rect(R.Right - 1 - i, R.Top, R.Right - i, R.Bottom), c);
    else fill(Rect(R.Left, R.Bottom - 1 - i, R.Right, R.Bottom - i), c);
  }
}

TToolPanel::TToolPanel(TComponent* AOwner) : TGraphicControl(AOwner), picture_(std::make_unique<TPicture>()) {
  picture_->OnChange = [this](TObject*) { Invalidate(); };
  ControlStyle().Include(csReplicatable);
  SetParentColor(false);
  SetColor(clWindow);
  TFontStyles st = Font()->Style();
  st.Include(fsBold);
  Font()->SetStyle(st);
  SetBounds(Left(), Top(), 300, 150);
  Canvas()->Brush()->SetStyle(bsClear);
  Canvas()->SetFont(Font());
}

TToolPanel::~TToolPanel() = default;

void TToolPanel::SetGradient(TGradStyle v) {
  if (v == gradient_) return;
  gradient_ = v;
  Invalidate();
}

void TToolPanel::SetBolderColor(TColor v) {
  if (v == bolderColor_) return;
  bolderColor_ = v;
  Invalidate();
}

void TToolPanel::SetColorTo(TColor v) {
  if (v == colorTo_) return;
  colorTo_ = v;
  Invalidate();
}

void TToolPanel::FontChanged() {
  TGraphicControl::FontChanged();
  Canvas()->SetFont(Font());
  Invalidate();
}

void TToolPanel::Paint() {
  TCanvas* c = Canvas();
  TRect band = Rect(0, 0, Width(), BandHeight);
  DrawGradient(c->Handle(), band, colorTo_, gradient_ == gsHorizontal, Color());
  // A clear brush keeps Rectangle and TextOut from covering the gradient.
  c->Brush()->SetStyle(bsClear);
  if (bolderColor_ != clNone) {
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(bolderColor_);
    c->Rectangle(band);
  }
  c->SetFont(Font());
  // A picture 16 wide spans 6 to 22 and puts the caption at 27.
  c->TextOut(picture_->Width() + 11, 6, Caption());
  if (TGraphic* g = picture_->Graphic(); g && !g->Empty()) g->Draw(c, Bounds(6, 3, g->Width(), g->Height()));
}
