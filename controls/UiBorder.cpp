// The border control and the level meter.

#include "controls/UiBorder.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/ScopeGuard.h"

// ---------------------------------------------------------------------------
// TUiBorder

TUiBorder::TUiBorder(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetCaption("");
  SetBounds(Left(), Top(), 50, 50);
}

// Makes one setter per property: an equal value returns early, so only a real change triggers the
// redraw named in the last argument. No layout needs updating, because ClientRect works the insets
// out anew on each call.
#define UI_BORDER_SETTER(Name, Type, field, action) \
  void TUiBorder::Set##Name(Type v) {               \
    if (v == field) return;                         \
    field = v;                                      \
    action();                                       \
  }

UI_BORDER_SETTER(BevelWidth, int, bevelWidth_, Repaint)
UI_BORDER_SETTER(BorderWidth, int, borderWidth_, Repaint)
UI_BORDER_SETTER(BorderColor, TColor, borderColor_, Repaint)
UI_BORDER_SETTER(BorderHighlight, TColor, borderHighlight_, Repaint)
UI_BORDER_SETTER(BorderShadow, TColor, borderShadow_, Repaint)
UI_BORDER_SETTER(BorderInner, TFrameStyle, borderInner_, Repaint)
UI_BORDER_SETTER(BorderOuter, TFrameStyle, borderOuter_, Repaint)
UI_BORDER_SETTER(BorderSides, TSides, borderSides_, Repaint)
UI_BORDER_SETTER(FlatColor, TColor, flatColor_, Invalidate)
UI_BORDER_SETTER(FlatColorAdjustment, int, flatColorAdjustment_, Invalidate)
#undef UI_BORDER_SETTER


void TUiBorder::AdjustClientRect(TRect& R) {
  // The middle border comes off all four sides whatever borderSides_ holds, just as PaintBorders
  // draws it with AllSides; the bevel layers count on the chosen sides alone. The order differs
  // from the painting order, which does not matter as the insets simply add up.
  InflateRect(R, -borderWidth_, -borderWidth_);
  for (TFrameStyle s : {borderOuter_, borderInner_}) {
    int n = FrameLayerWidth(s, bevelWidth_, 0);
    if (borderSides_.Contains(sdLeft)) R.Left += n;
    if (borderSides_.Contains(sdTop)) R.Top += n;
    if (borderSides_.Contains(sdRight)) R.Right -= n;
    if (borderSides_.Contains(sdBottom)) R.Bottom -= n;
  }
}

// Nothing is clamped, so wide borders on a small control give an empty or reversed rectangle.
// Callers have to test for that, as TUiMeter::Paint does.
TRect TUiBorder::ClientRect() {
  TRect r = Rect(0, 0, Width(), Height());
  AdjustClientRect(r);
  return r;
}

// Returns the rectangle left inside the layer, which PaintBorders uses as the frame of the next
// step.
TRect TUiBorder::DrawLayer(const TRect& R, TFrameStyle Style) {
  TFrameLayerColors colours{borderHighlight_, borderShadow_, flatColor_, flatColorAdjustment_, bevelWidth_};
  return DrawFrameLayer(Canvas(), R, Style, borderSides_, colours, false);
}

// Works inward: outer layer, middle border, inner layer, each inside what the one before left. The
// widths used here must agree with AdjustClientRect, or the contents would overlap the frame or
// leave a gap.
void TUiBorder::PaintBorders() {
  Canvas()->Pen()->SetStyle(psSolid);
  Canvas()->Pen()->SetWidth(1);
  TRect r = DrawLayer(Rect(0, 0, Width(), Height()), borderOuter_);
  if (borderWidth_ != 0) r = DrawSidesRepeated(Canvas(), r, borderColor_, borderColor_, borderWidth_, AllSides);
  DrawLayer(r, borderInner_);
}

void TUiBorder::Paint() { PaintBorders(); }

// The base class handles the message first, so the mouse events run after the control's own
// reaction.
void TUiBorder::Dispatch(TMessage& m) {
  TGraphicControl::Dispatch(m);
  if (m.Msg == CM_MOUSEENTER && OnMouseEnter) OnMouseEnter(this);
  else if (m.Msg == CM_MOUSELEAVE && OnMouseLeave) OnMouseLeave(this);
}

// ---------------------------------------------------------------------------
// TUiMeter

TUiMeter::TUiMeter(TComponent* AOwner) : TUiBorder(AOwner), bitmap_(std::make_unique<TBitmap>()) {
  // Changes made directly to the bitmap reach the screen through this handler, without a call to
  // SetBitmap.
  bitmap_->OnChange = [this](TObject*) { Repaint(); };
  SetBorderOuter(fsStatus);
  SetBounds(Left(), Top(), 150, 30);
  SetColor(clWindow);
  SetParentColor(true);
  SetParentFont(true);
}

TUiMeter::~TUiMeter() = default;

// Moving either limit leaves value_ alone, even when it ends up outside the range; GetPercent and
// LitSegments clamp their results for that reason.
void TUiMeter::SetMin(int v) { Store(min_, v); }
void TUiMeter::SetMax(int v) { Store(max_, v); }

// With min_ above max_ this order of tests ends at max_ for every v, where std::clamp would be
// undefined.
void TUiMeter::SetValue(int v) {
  if (v < min_) v = min_;
  if (v > max_) v = max_;
  Store(value_, v);
}

void TUiMeter::SetDirection(TDirection v) { Store(direction_, v); }
void TUiMeter::SetMeterType(TUiMeterType v) { Store(meterType_, v); }
void TUiMeter::SetMeterShape(TUiMeterShape v) { Store(meterShape_, v); }
void TUiMeter::SetBarColor(TColor v) { Store(barColor_, v); }
void TUiMeter::SetBackColor(TColor v) { Store(backColor_, v); }
void TUiMeter::SetBrushStyle(TBrushStyle v) { Store(brushStyle_, v); }
void TUiMeter::SetShowPercent(bool v) { Store(showPercent_, v); }
void TUiMeter::SetSegSpacing(Byte v) { Store(segSpacing_, v); }
void TUiMeter::SetSegOffColor(TColor v) { Store(segOffColor_, v); }
void TUiMeter::SetTrapezoidDir(TTrapDirect v) { Store(trapezoidDir_, v); }
void TUiMeter::SetTrapezoidShape(TTrapShape v) { Store(trapezoidShape_, v); }
void TUiMeter::SetTrapezoidMin(int v) { Store(trapezoidMin_, v); }

// Null empties the bitmap, and DrawBar then goes back to filling with the bar colour and brush.
void TUiMeter::SetBitmap(TBitmap* v) {
  if (v) bitmap_->Assign(v);
  else bitmap_->SetSize(0, 0);
  Repaint();
}

// Index counts from 1. An Index of 0 turns into a huge size_t, which at() rejects by throwing.
TPositiveByte TUiMeter::GetSegCount(int Index) const { return segCounts_.at(static_cast<size_t>(Index - 1)); }

// Raising 0 to 1 keeps each count set here positive, and with it the total that DrawLeds divides
// by.
void TUiMeter::SetSegCount(int Index, TPositiveByte v) {
  if (v < 1) v = 1;
  Store(segCounts_.at(static_cast<size_t>(Index - 1)), v);
}

TColor TUiMeter::GetSegColor(int Index) const { return segColors_.at(static_cast<size_t>(Index - 1)); }

void TUiMeter::SetSegColor(int Index, TColor v) { Store(segColors_.at(static_cast<size_t>(Index - 1)), v); }

int TUiMeter::GetPercent() const {
  // An empty or reversed range has no percentage; a value left outside it
  // by a later Min or Max counts as the nearest end.
  if (max_ <= min_) return 0;
  // Widened to 64 bits because the difference of two ints, or its product with 100, can overflow
  // an int. The division drops the fraction: 2 in a range of 0 to 3 gives 66.
  long long p = (static_cast<long long>(value_) - min_) * 100 / (static_cast<long long>(max_) - min_);
  return static_cast<int>(std::clamp<long long>(p, 0, 100));
}

// Rounds down, so the last segment lights only once the value reaches max_: with 10 segments over
// 0 to 100, a value of 99 lights 9.
int TUiMeter::LitSegments() const {
  int n = segCounts_[0] + segCounts_[1] + segCounts_[2];
  if (max_ <= min_) return 0;
  long long lit = n * (static_cast<long long>(value_) - min_) / (static_cast<long long>(max_) - min_);
  return static_cast<int>(std::clamp<long long>(lit, 0, n));
}

namespace {

bool Vertical(TDirection d) { return d == dirUp || d == dirDown; }

// The part of r that `amount` pixels from the edge opposite the direction
// cover.
TRect FromStart(const TRect& r, TDirection d, int from, int amount) {
  // `from` is the distance skipped at the starting edge and `amount` the length covered after it.
  // For dirLeft in a rectangle from 0 to 100, from 10 and amount 20 give 70 to 90.
  switch (d) {
    case dirRight: return Rect(r.Left + from, r.Top, r.Left + from + amount, r.Bottom);
    case dirLeft: return Rect(r.Right - from - amount, r.Top, r.Right - from, r.Bottom);
    case dirUp: return Rect(r.Left, r.Bottom - from - amount, r.Right, r.Bottom - from);
    case dirDown: return Rect(r.Left, r.Top + from, r.Right, r.Top + from + amount);
  }
  return r;
}

void DrawPolygon(TCanvas* c, const TTrapezoid& t) { c->Polygon({t[0], t[1], t[2], t[3]}); }

}  // namespace

// The inside is composed in an off-screen bitmap and copied in one step at the end, so half-drawn
// stages do not show. Rectangular meters paint their borders straight on the canvas first, and the
// bitmap then covers just the area within; trapezoidal ones use the whole control and draw their
// own bevel.
void TUiMeter::Paint() {
  if (Width() < 4 || Height() < 4) return;
  bool trapezoidal = meterShape_ == msTrapezoidal;
  TRect area;
  if (trapezoidal) {
    area = Rect(0, 0, Width(), Height());
  } else {
    PaintBorders();
    area = ClientRect();
  }
  int w = area.Width(), h = area.Height();
  if (w <= 0 || h <= 0) return;
  TBitmap bmp;
  bmp.SetSize(w, h);
  TCanvas* c = bmp.Canvas();
  c->SetFont(Font());
  c->Brush()->SetStyle(bsSolid);
  // For a trapezoid this colour stays visible in the corners outside the shape; backColor_ is
  // filled into the shape itself further down.
  c->Brush()->SetColor(trapezoidal ? clBtnFace : backColor_);
  c->FillRect(Rect(0, 0, w, h));
  TRect work = Rect(0, 0, w, h);
  TTrapezoid trap{};
  if (trapezoidal) {
    trap = TrapezoidPoints(work, trapezoidMin_, trapezoidDir_, direction_, trapezoidShape_);
    if (BorderOuter() == fsLowered || BorderOuter() == fsRaised) {
      if (backColor_ != clBtnFace) {
        c->Pen()->SetStyle(psClear);
        c->Brush()->SetColor(backColor_);
        DrawPolygon(c, trap);
        c->Pen()->SetStyle(psSolid);
      }
      DrawTrapezoidBevel(c, trap, true, BevelWidth());
      // The shape is worked out again from the shrunken rectangle, so that the bar or segments
      // stay inside the bevel just drawn.
      InflateRect(work, -BevelWidth(), -BevelWidth());
      trap = TrapezoidPoints(work, trapezoidMin_, trapezoidDir_, direction_, trapezoidShape_);
    }
  }
  // The bevel may have used up the whole area, which leaves nothing to fill.
  if (work.Width() > 0 && work.Height() > 0) {
    if (meterType_ == mtLED) DrawLeds(c, work, trapezoidal ? &trap : nullptr);
    else DrawBar(c, work, trapezoidal ? &trap : nullptr);
  }
  Canvas()->Draw(area.Left, area.Top, &bmp);
}

void TUiMeter::DrawBar(TCanvas* c, TRect work, const TTrapezoid* trap) {
  int extent = Vertical(direction_) ? work.Height() : work.Width();
  // The length follows the whole percentage, not the raw value: an extent of 150 at 33 percent
  // fills 150 * 33 / 100 = 49 pixels.
  TRect filled = FromStart(work, direction_, 0, extent * GetPercent() / 100);
  TOrientation orient = Vertical(direction_) ? orVertical : orHorizontal;
  TTrapezoid cut{};
  bool haveCut = false;
  // The clipping works on a copy, as *trap is the full shape. haveCut stays false when no part of
  // it lies in the filled length, and the drawing steps below then skip the trapezoid.
  if (trap && value_ > min_ && filled.Width() > 0 && filled.Height() > 0) {
    cut = *trap;
    haveCut = ClipTrapezoid(cut, filled, orient);
  }
  bool empty = filled.Width() <= 0 || filled.Height() <= 0;
  if (!empty && bitmap_->Width() > 0 && bitmap_->Height() > 0) {
    if (trap) {
      if (haveCut) {
        TPoint pts[4] = {cut[0], cut[1], cut[2], cut[3]};
        HRGN rgn = CreatePolygonRgn(pts, 4);
        HDC dc = c->Handle();
        // Tiling covers the rectangle, so the region cuts it to the slanted shape. The device
        // context keeps its own copy of the region, so the handle is still ours to delete;
        // selecting null lifts the clip before the bevel and text are drawn.
        SelectClipRgn(dc, rgn);
        TileBitmap(c, bitmap_.get(), filled);
        SelectClipRgn(c->Handle(), nullptr);
        DeleteObject(rgn);
      }
    } else {
      TileBitmap(c, bitmap_.get(), filled);
    }
  } else if (!empty) {
    c->Brush()->SetColor(barColor_);
    c->Brush()->SetStyle(brushStyle_);
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetColor(barColor_);
    if (trap) {
      if (haveCut) DrawPolygon(c, cut);
    } else if (brushStyle_ == bsSolid) {
      // A solid bar needs no outline. With a patterned brush, Rectangle adds one in the bar
      // colour, so the bar's edge stays visible.
      c->FillRect(filled);
    } else {
      c->Rectangle(filled);
    }
    c->Brush()->SetStyle(bsSolid);
  }
  // The bevel is drawn only where both sides fit with room between them: a width of 3 needs a bar
  // more than 6 pixels long and high.
  if (meterType_ == mtBar3D && !empty && 2 * BevelWidth() < filled.Width() && 2 * BevelWidth() < filled.Height()) {
    if (trap) {
      if (haveCut) DrawTrapezoidBevel(c, cut, false, BevelWidth());
    } else {
      DrawSidesRepeated(c, filled, clBtnHighlight, clBtnShadow, BevelWidth(), AllSides);
    }
  }
  if (showPercent_) {
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", GetPercent());
    c->Brush()->SetStyle(bsClear);
    HDC dc = c->Handle();
    // The text goes straight to the device context, so its background mode and colour are set
    // there. It is centred on the whole work area, not on the filled part, and drawn last to lie
    // over the bar.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, static_cast<COLORREF>(ColorToRGB(Font()->Color())));
    TRect r = work;
    DrawText(dc, text, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    c->Brush()->SetStyle(bsSolid);
  }
}

// Draws all segments, lit or not, from the edge where the meter starts. The spacing also serves as
// a margin around them, taken off the rectangle and the trapezoid alike.
void TUiMeter::DrawLeds(TCanvas* c, TRect work, const TTrapezoid* trap) {
  int n = segCounts_[0] + segCounts_[1] + segCounts_[2];
  int lit = LitSegments();
  int sp = segSpacing_;
  InflateRect(work, -sp, -sp);
  TTrapezoid shape{};
  if (trap) {
    shape = *trap;
    InflateTrapezoid(shape, -sp);
  }
  int extent = Vertical(direction_) ? work.Height() : work.Width();
  int thick = (extent - (n - 2) * sp) / n;
  // When the segments would be thinner than a pixel, nothing is drawn and the background stays.
  if (thick < 1 || work.Width() <= 0 || work.Height() <= 0) return;
  c->Pen()->SetStyle(psSolid);
  c->Pen()->SetWidth(1);
  // The black pen outlines trapezoidal segments; FillRect uses no pen, so rectangular ones have no
  // outline.
  c->Pen()->SetColor(clBlack);
  c->Brush()->SetStyle(bsSolid);
  TOrientation orient = Vertical(direction_) ? orVertical : orHorizontal;
  for (int k = 0; k < n; ++k) {
    // The three counts split the segments into colour zones: counts of 3, 4 and 3 give 0 to 2 the
    // first colour, 3 to 6 the second and 7 to 9 the third.
    TColor colour = k < segCounts_[0]                   ? segColors_[0]
                    : k < segCounts_[0] + segCounts_[1] ? segColors_[1]
                                                        : segColors_[2];
    // Comes after the zone choice, so an unlit segment loses its zone colour.
    if (k >= lit) colour = segOffColor_;
    c->Brush()->SetColor(colour);
    // With a thickness of 8 and a spacing of 2 the step is 10, so segment 2 starts 20 pixels in.
    TRect band = FromStart(work, direction_, k * (thick + sp), thick);
    if (trap) {
      TTrapezoid seg = shape;
      // Each segment is cut from a fresh copy of the shape; one with nothing left is skipped while
      // the rest go on.
      if (!ClipTrapezoid(seg, band, orient)) continue;
      InflateTrapezoid(seg, -1);
      DrawPolygon(c, seg);
    } else {
      InflateRect(band, -1, -1);
      c->FillRect(band);
    }
  }
}
