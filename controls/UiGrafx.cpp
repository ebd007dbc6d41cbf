// Gradients on 16.16 fixed-point ramps, spread by copying; bitmap drawing;
// trapezoid geometry; the parent's image behind a transparent control.

#include "controls/UiGrafx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"

namespace {

// Extra steps a band must last after the colour changed.
int SkipCount(int colorCount, int over) {
  // The result is one less than the shortest band, because callers count it down from the first
  // step and switch colour only below zero. A count of 1 gives 0, so every step may switch; 8
  // gives 7, a band of at least 8 steps; 64 with over 255 gives 255 / 64 + 1 = 4, so 3. Zero or
  // negative counts also end at 0.
  int n = colorCount;
  if (n > 8) n = over / n + 1;
  return std::max(n - 1, 0);
}

// One channel of both colours as a fixed-point ramp.
struct Ramp {
  std::int32_t acc[3];
  std::int32_t inc[3];
  Ramp(TColor from, TColor to, int steps) {
    Byte f[3] = {GetRValue(from), GetGValue(from), GetBValue(from)};
    Byte t[3] = {GetRValue(to), GetGValue(to), GetBValue(to)};
    for (int i = 0; i < 3; ++i) {
      acc[i] = static_cast<std::int32_t>(f[i]) << 16;
      // Integer division truncates toward zero, so a channel stops at or slightly short of its
      // target and cannot leave 0..255 within the given steps. From 0 to 255 in 10 steps the
      // increment is 1671168, which is 25.5 per step. Zero steps give a flat ramp instead of a
      // division by zero.
      inc[i] = steps > 0 ? ((static_cast<std::int32_t>(t[i]) << 16) - acc[i]) / steps : 0;
    }
  }
  void Step() {
    for (int i = 0; i < 3; ++i) acc[i] += inc[i];
  }
  COLORREF Colour() const {
    return static_cast<COLORREF>(
        RGB(static_cast<Byte>((acc[0] >> 16) & 0xFF), static_cast<Byte>((acc[1] >> 16) & 0xFF),
            static_cast<Byte>((acc[2] >> 16) & 0xFF)));
  }
};

void Fill(HDC dc, const TRect& r, COLORREF c) {
  // An empty rectangle returns before a brush is made. The band painters rely on this, since they
  // pass rectangles of no width or height.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void FillPolygon(HDC dc, const TPoint* pts, int n, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  HBRUSH old = SelectObject(dc, b);
  // The null pen keeps Polygon from outlining the shape, so neighbouring bands meet without a
  // border line between them.
  HPEN oldPen = SelectObject(dc, GetStockPen(NULL_PEN));
  Polygon(dc, pts, n);
  SelectObject(dc, oldPen);
  // The brush has to be selected out of the DC before DeleteObject, because GDI does not delete an
  // object that is still selected.
  SelectObject(dc, old);
  DeleteObject(b);
}

// One run of a linear strip: positions start down to stop (1-based), the
// first colour at start.
void LinearRun(HDC dc, bool vertical, int start, int stop, int skip, TColor from, TColor to) {
  // A run whose start lies below its stop has no positions and draws nothing. Otherwise the ramp
  // is stepped one time fewer than steps, so the last position falls one increment short of the
  // end colour: 0 to 255 over 256 positions ends at 254.
  int steps = start - stop + 1;
  if (steps <= 0) return;
  Ramp ramp(from, to, steps);
  auto band = [&](int lo, int hi, COLORREF c) {  // positions lo..hi
    // Position p is the pixel p - 1, so lo..hi becomes the half-open range lo - 1 to hi. The strip
    // is 8 pixels thick, and the caller copies it across the rest.
    TRect r = vertical ? Rect(0, lo - 1, 8, hi) : Rect(lo - 1, 0, hi, 8);
    Fill(dc, r, c);
  };
  int bandStart = start;
  COLORREF colour = ramp.Colour();
  int counter = skip;
  for (int pos = start - 1; pos >= stop; --pos) {
    ramp.Step();
    --counter;
    COLORREF c = ramp.Colour();
    // A change of colour that comes too early is passed over, not queued. The ramp keeps moving,
    // and the next band takes whatever colour it has reached once the counter is below zero.
    if (c != colour && counter < 0) {
      band(pos + 1, bandStart, colour);
      bandStart = pos;
      colour = c;
      counter = skip;
    }
  }
  // The loop paints a band only when the next one begins, so the one still open at the end is
  // painted here.
  band(stop, bandStart, colour);
}

}  // namespace

void FillLinearStrip(HDC DC, int HorzSplit, int VertSplit, int ColorCount, TColor FirstColor, TColor SecondColor,
                     int Extent) {
  bool vertical = HorzSplit == 0;
  int split = vertical ? VertSplit : HorzSplit;
  int skip = SkipCount(ColorCount, 255);
  // Positions are 1-based, hence split + 1. With Extent 100 and split 50 the first run goes from
  // 51 down to 1 and the second from 100 down to 52, so the first colour lies in the middle. A
  // negative split makes one run with the first colour at the far edge.
  int start = split < 0 ? Extent : std::min(split + 1, Extent);
  LinearRun(DC, vertical, start, 1, skip, FirstColor, SecondColor);
  // The other way from the far edge, so the first colour meets itself.
  if (split >= 1) LinearRun(DC, vertical, Extent, split + 2, skip, SecondColor, FirstColor);
}

void FillBoxQuadrant(HDC DC, int Width, int Height, int ColorCount, TColor FirstColor, TColor SecondColor,
                     int VertInset, int HorzInset) {
  if (Width <= 0 || Height <= 0) return;
  // The quarter includes the middle line of an odd size: width 9 gives hw 4 and cx 5, and width 10
  // gives the same. MirrorQuadrant counts its half width the same way, so the two must change
  // together.
  int hw = (Width - 1) >> 1, hh = (Height - 1) >> 1;
  int cx = hw + 1, cy = hh + 1;
  // An inset shortens the distance the box corner travels, which leaves a wider area of the first
  // colour around the centre. Clamping at 0 covers sizes smaller than their inset.
  hw = std::max(hw - HorzInset, 0);
  hh = std::max(hh - VertInset, 0);
  // The longer side sets the number of steps, so neither corner coordinate moves by a full pixel
  // per step and both reach the edge together.
  int steps = std::max(hw, hh) + 1;
  int skip = SkipCount(ColorCount, 256);
  Ramp ramp(FirstColor, SecondColor, steps);
  std::int32_t x = hw << 16, y = hh << 16;
  std::int32_t dx = (hw << 16) / steps, dy = (hh << 16) / steps;
  int px = cx, py = cy;  // the corner of what is filled so far
  COLORREF colour = ramp.Colour();
  int counter = skip;
  auto band = [&](int nx, int ny, COLORREF c) {
    // Each band is an L around what is already filled: a strip above it out to the centre column,
    // then a strip to its left. For the first band px and py are still the centre, so the upper
    // strip covers the whole area and the left one is empty.
    Fill(DC, Rect(nx, ny, cx, py), c);
    Fill(DC, Rect(nx, py, px, cy), c);
    px = nx;
    py = ny;
  };
  for (int k = 1; k <= steps; ++k) {
    ramp.Step();
    x -= dx;
    y -= dy;
    --counter;
    bool last = k == steps;
    // The last step is set to 0 outright, because the truncated dx and dy can leave the corner
    // short of the edge.
    int nx = last ? 0 : std::max(x >> 16, 0);
    int ny = last ? 0 : std::max(y >> 16, 0);
    COLORREF c = ramp.Colour();
    if (c != colour && counter < 0) {
      band(nx, ny, colour);
      colour = c;
      counter = skip;
    }
    // If the colour also changed on this step, the band above has already reached the edge and
    // this call fills nothing.
    if (last) band(0, 0, colour);
  }
}

void FillGradientRamp(HDC DC, int Width, int Height, int ColorCount, TColor FirstColor, TColor SecondColor) {
  int w = std::abs(Width), h = Height;
  if (w <= 0 || h <= 0) return;
  int len = static_cast<int>(std::sqrt(double(w) * w + double(h) * h)) + 1;
  int half = len / 2;
  if (half <= 0) return;
  bool mirrored = Width < 0;
  // Both passes share this one ramp, so the colour runs on across the diagonal. For a positive
  // width it starts with the second colour at the bottom-left corner and ends near the first at
  // the top right.
  Ramp ramp(mirrored ? FirstColor : SecondColor, mirrored ? SecondColor : FirstColor, len);
  int skip = SkipCount(ColorCount, 255);
  // The 64-bit products keep large sizes from overflowing when multiplied by k. A 300 by 400 area
  // has len 501 and half 250, so each pass takes 250 steps.
  std::int64_t dx = (std::int64_t(w) << 16) / half, dy = (std::int64_t(h) << 16) / half;
  // Edge k of a pass: a line across the walk; in the first pass from the
  // bottom edge to the left edge, in the second from the right edge to the
  // top edge (mirrored for a negative width).
  auto edge = [&](int pass, int k, TPoint& a, TPoint& b) {
    // The end of a pass is pinned to the exact corner. The first pass ends and the second begins
    // on the same diagonal, so truncation must not leave a gap there.
    int ex = k >= half ? w : static_cast<int>((dx * k) >> 16);
    int ey = k >= half ? h : static_cast<int>((dy * k) >> 16);
    if (pass == 0) {
      a = {ex, h};
      b = {0, h - ey};
    } else {
      a = {w, h - ey};
      b = {ex, 0};
    }
    if (mirrored) {
      a.X = w - a.X;
      b.X = w - b.X;
    }
  };
  for (int pass = 0; pass < 2; ++pass) {
    COLORREF colour = ramp.Colour();
    int counter = skip;
    int bandStart = 0;
    auto draw = [&](int from, int to, COLORREF c) {
      if (to <= from) return;
      TPoint a0, b0, a1, b1;
      edge(pass, from, a0, b0);
      edge(pass, to, a1, b1);
      // The points go along one edge and back along the other. Listing both points of each edge in
      // the same order would make the polygon cross itself.
      TPoint pts[4] = {a0, a1, b1, b0};
      FillPolygon(DC, pts, 4, c);
    };
    for (int k = 1; k <= half; ++k) {
      ramp.Step();
      --counter;
      COLORREF c = ramp.Colour();
      if (c != colour && counter < 0) {
        draw(bandStart, k, colour);
        bandStart = k;
        colour = c;
        counter = skip;
      }
    }
    // Each pass closes its own band at the diagonal, since one polygon cannot follow the edges of
    // both passes. The next pass starts with the ramp's current colour and a fresh counter.
    draw(bandStart, half, colour);
  }
}

void ReplicateByDoubling(HDC DC, int X, int Y, int BlockHeight, int BlockWidth, int TotalHeight, int TotalWidth,
                         DWORD Rop) {
  int fw = std::max(BlockWidth, 0), fh = std::max(BlockHeight, 0);
  // An empty block could not grow, and the loop below would not end. Note that the height
  // parameters come before the widths.
  if (fw <= 0 || fh <= 0) return;
  bool vertical = TotalHeight > fh;
  while (fw < TotalWidth || fh < TotalHeight) {
    if (vertical && fh < TotalHeight) {
      // Copying no more than is filled keeps source and destination apart, and the second limit
      // stops at the total. A block of 8 grows to 100 as 16, 32, 64, 100. Directions alternate
      // while both still have room.
      int n = std::min(fh, TotalHeight - fh);
      BitBlt(DC, X, Y + fh, fw, n, DC, X, Y, Rop);
      fh += n;
      vertical = fw >= TotalWidth;
    } else if (fw < TotalWidth) {
      int n = std::min(fw, TotalWidth - fw);
      BitBlt(DC, X + fw, Y, n, fh, DC, X, Y, Rop);
      fw += n;
      vertical = fh < TotalHeight;
    } else {
      vertical = true;
    }
  }
}

void MirrorQuadrant(HDC DC, int X, int Y, DWORD Rop, int Width, int Height) {
  int w = Width, h = Height;
  if (w <= 0 || h <= 0) return;
  int halfW = w / 2 + (w & 1);
  // A negative height makes StretchBlt mirror, writing upward from the bottom row. With height 9,
  // rows 0 to 3 land on 8 to 5 and the middle row 4 stays. This must come first, because the next
  // copy takes the left half at full height and so fills both right quarters.
  if (h / 2 > 0) StretchBlt(DC, X, Y + h - 1, halfW + 1, -(h / 2), DC, X, Y, halfW + 1, h / 2, Rop);
  if (w / 2 > 0) StretchBlt(DC, X + w - 1, Y, -halfW, h, DC, X, Y, halfW, h, Rop);
}

void PaintGradient(TCanvas* Canvas, const TRect& R, int Style, int ColorCount, TColor FirstColor,
                   TColor SecondColor) {
  int w = R.Width(), h = R.Height();
  if (w <= 0 || h <= 0) return;
  // System colours are resolved first, because the ramps split the values into red, green and blue
  // bytes.
  TColor c1 = ColorToRGB(FirstColor), c2 = ColorToRGB(SecondColor);
  TBitmap bmp;
  bmp.SetSize(w, h);
  TCanvas* bc = bmp.Canvas();
  bc->Pen()->SetWidth(1);
  bc->Pen()->SetStyle(psClear);
  bc->Pen()->SetMode(pmCopy);
  bc->Brush()->SetStyle(bsSolid);
  HDC dc = bc->Handle();
  switch (Style) {
    case 0:
    case 1:
      if (c1 == c2) Fill(dc, Rect(0, 0, w, h), static_cast<COLORREF>(c1));
      else FillGradientRamp(dc, Style == 0 ? w : -w, h, ColorCount, c1, c2);
      break;
    case 2:
    case 3:
      // HorzSplit 0 selects the vertical strip. Only 8 columns are painted, and the doubling then
      // copies them over the full width, so the cost of the ramp does not grow with the width.
      FillLinearStrip(dc, 0, Style == 2 ? -1 : h / 2, ColorCount, c1, c2, h);
      ReplicateByDoubling(dc, 0, 0, h, std::min(8, w), h, w, SRCCOPY);
      break;
    case 5:
    case 6:
      // A split of 0 would read as the vertical mode: one pixel wide has no
      // middle, and runs one way like style 5.
      FillLinearStrip(dc, Style == 5 || w / 2 == 0 ? -1 : w / 2, 0, ColorCount, c1, c2, w);
      ReplicateByDoubling(dc, 0, 0, std::min(8, h), w, h, w, SRCCOPY);
      break;
    case 4:
    case 7:
    case 8:
    case 9: {
      // The insets are a quarter of the size, taken off each half. Insetting one axis stretches
      // the centre into a line along it, both axes give a rectangle, and none gives a point.
      int vi = (Style == 7 || Style == 9) ? h >> 2 : 0;
      int hi = (Style == 4 || Style == 9) ? w >> 2 : 0;
      FillBoxQuadrant(dc, w, h, ColorCount, c1, c2, vi, hi);
      MirrorQuadrant(dc, 0, 0, SRCCOPY, w, h);
      break;
    }
    default: break;
  }
  // The canvas receives the finished picture in one draw, so the copying steps do not show on it.
  Canvas->Draw(R.Left, R.Top, &bmp);
}

// ---------------------------------------------------------------------------
// Bitmaps

void DrawTransparentStretched(TCanvas* Canvas, TBitmap* Bitmap, const TRect& Dest, TColor TransparentColor,
                              const TRect& Source) {
  int w = Dest.Width(), h = Dest.Height();
  if (!Bitmap || Bitmap->Empty() || w <= 0 || h <= 0 || Source.Width() <= 0 || Source.Height() <= 0) return;
  TBitmap stretched;
  stretched.SetSize(w, h);
  // Scaling goes into a bitmap of the destination's size first, so TransparentBlt then copies one
  // to one and compares the already scaled pixels with the transparent colour.
  StretchBlt(stretched.Canvas()->Handle(), 0, 0, w, h, Bitmap->Canvas()->Handle(), Source.Left, Source.Top,
             Source.Width(), Source.Height(), SRCCOPY);
  TransparentBlt(Canvas->Handle(), Dest.Left, Dest.Top, w, h, stretched.Canvas()->Handle(), 0, 0, w, h,
                 static_cast<COLORREF>(ColorToRGB(TransparentColor)));
}

void FlipBitmapVertically(TBitmap* Bitmap) {
  if (!Bitmap || Bitmap->Empty()) return;
  int w = Bitmap->Width(), h = Bitmap->Height();
  TBitmap flipped;
  flipped.SetSize(w, h);
  HDC src = Bitmap->Canvas()->Handle(), dst = flipped.Canvas()->Handle();
  // Row y goes to h - 1 - y in a second bitmap. Within one bitmap the upper rows would overwrite
  // lower ones not yet read.
  for (int y = 0; y < h; ++y) BitBlt(dst, 0, h - 1 - y, w, 1, src, 0, y, SRCCOPY);
  Bitmap->Assign(&flipped);
}

void TileBitmap(TCanvas* Canvas, TBitmap* Bitmap, const TRect& R) {
  if (!Bitmap) return;
  int bw = Bitmap->Width(), bh = Bitmap->Height();
  // A zero size would keep the loops below from advancing.
  if (bw <= 0 || bh <= 0) return;
  for (int y = R.Top; y < R.Bottom; y += bh)
    for (int x = R.Left; x < R.Right; x += bw) {
      // Tiles start at the rectangle's top-left corner and are cropped, not scaled, at the right
      // and bottom. A 16-pixel bitmap over 50 pixels gives three whole tiles and one 2 pixels
      // wide.
      int w = std::min(bw, R.Right - x), h = std::min(bh, R.Bottom - y);
      Canvas->CopyRect(Rect(x, y, x + w, y + h), Bitmap->Canvas(), Rect(0, 0, w, h));
    }
}

// ---------------------------------------------------------------------------
// Trapezoids

void DrawTrapezoidBevel(TCanvas* Canvas, const TTrapezoid& T, bool Sunken, int Width) {
  TPen saved;
  saved.Assign(Canvas->Pen());
  // The caller's pen is copied and put back on every way out, so the width, style and colour set
  // here do not leak.
  ScopeGuard restore([&] { Canvas->Pen()->Assign(&saved); });
  Canvas->Pen()->SetWidth(1);
  Canvas->Pen()->SetStyle(psSolid);
  for (int i = 0; i < Width; ++i) {
    Canvas->Pen()->SetColor(Sunken ? clBtnHighlight : clBtnShadow);
    // Right and bottom coordinates are exclusive, hence the extra - 1. Each pass moves one pixel
    // further in.
    TPoint start{T[1].X - i - 1, T[1].Y + i};
    Canvas->MoveTo(start.X, start.Y);
    Canvas->LineTo(T[2].X - i - 1, T[2].Y - i - 1);
    Canvas->LineTo(T[3].X + i, T[3].Y - i - 1);
    Canvas->Pen()->SetColor(Sunken ? clBtnShadow : clBtnHighlight);
    // The line continues from the bottom-left point where the previous one ended. The colour
    // change between them leaves the drawing position alone, so the four lines must stay in this
    // order.
    Canvas->LineTo(T[0].X + i, T[0].Y + i);
    Canvas->LineTo(start.X, start.Y);
  }
}

TTrapezoid TrapezoidPoints(const TRect& R, int Size, TTrapDirect TrapDirect, TDirection Direction,
                           TTrapShape Shape) {
  TTrapezoid t;
  auto offset = [Shape](int extent, int shortSide) {
    switch (Shape) {
      case tsLeft: return 0;
      case tsCenter: return (extent - shortSide) / 2;
      case tsRight: return extent - shortSide;
    }
    return 0;
  };
  if (Direction == dirUp || Direction == dirDown) {
    int width = R.Width();
    // Clamping keeps the short side within the rectangle. For width 100 and Size 40 the offset is
    // 0, 30 or 60 for left, centre and right. In the horizontal case the same offset counts from
    // the top, so tsLeft means top and tsRight bottom.
    int s = std::min(width, Size);
    int off = offset(width, s);
    bool shortTop = (TrapDirect == tdLargeToSmall && Direction == dirUp) ||
                    (TrapDirect == tdSmallToLarge && Direction == dirDown);
    if (shortTop) {
      // The corner order stays top-left, top-right, bottom-right, bottom-left whichever side is
      // short; the bevel, clipping and inflating code index by it.
      t = {TPoint{R.Left + off, R.Top}, TPoint{R.Left + off + s, R.Top}, TPoint{R.Right, R.Bottom},
           TPoint{R.Left, R.Bottom}};
    } else {
      t = {TPoint{R.Left, R.Top}, TPoint{R.Right, R.Top}, TPoint{R.Left + off + s, R.Bottom},
           TPoint{R.Left + off, R.Bottom}};
    }
  } else {
    int height = R.Height();
    int s = std::min(height, Size);
    int off = offset(height, s);
    bool shortRight = (TrapDirect == tdLargeToSmall && Direction == dirRight) ||
                      (TrapDirect == tdSmallToLarge && Direction == dirLeft);
    if (shortRight) {
      t = {TPoint{R.Left, R.Top}, TPoint{R.Right, R.Top + off}, TPoint{R.Right, R.Top + off + s},
           TPoint{R.Left, R.Bottom}};
    } else {
      t = {TPoint{R.Left, R.Top + off}, TPoint{R.Right, R.Top}, TPoint{R.Right, R.Bottom},
           TPoint{R.Left, R.Top + off + s}};
    }
  }
  return t;
}

bool ClipTrapezoid(TTrapezoid& T, const TRect& R, TOrientation Orientation) {
  // x on the side from p1 to p2 at height y (or y at x, axes exchanged).
  auto at = [](TPoint p1, TPoint p2, int v, bool byY) {
    double a1 = byY ? p1.Y : p1.X, a2 = byY ? p2.Y : p2.X;
    double b1 = byY ? p1.X : p1.Y, b2 = byY ? p2.X : p2.Y;
    // This is linear interpolation, cut to whole pixels. From (30, 0) to (0, 50) at height 10 it
    // gives 0 + 30 / 50 * 40 = 24. A value outside the two points extends the same line.
    return static_cast<int>(b2 - (b2 - b1) / (a2 - a1) * (a2 - v));
  };
  if (Orientation == orVertical) {
    // Equal heights would make the interpolation divide by zero, so this is tested before anything
    // is written.
    if (T[3].Y == T[0].Y || T[2].Y == T[1].Y) return false;
    TTrapezoid c = T;
    c[0] = {at(T[0], T[3], R.Top, true), R.Top};
    c[3] = {at(T[0], T[3], R.Bottom, true), R.Bottom};
    c[1] = {at(T[1], T[2], R.Top, true), R.Top};
    c[2] = {at(T[1], T[2], R.Bottom, true), R.Bottom};
    T = c;
  } else {
    if (T[1].X == T[0].X || T[2].X == T[3].X) return false;
    TTrapezoid c = T;
    c[0] = {R.Left, at(T[0], T[1], R.Left, false)};
    c[1] = {R.Right, at(T[0], T[1], R.Right, false)};
    c[3] = {R.Left, at(T[3], T[2], R.Left, false)};
    c[2] = {R.Right, at(T[3], T[2], R.Right, false)};
    T = c;
  }
  return true;
}

void InflateTrapezoid(TTrapezoid& T, int n) {
  // Every corner moves by n on both axes, outward for a positive n and inward for a negative one.
  T[0].X -= n, T[0].Y -= n;
  T[1].X += n, T[1].Y -= n;
  T[2].X += n, T[2].Y += n;
  T[3].X -= n, T[3].Y += n;
}

// ---------------------------------------------------------------------------

void PaintParentBackground(TControl* Control, HDC DC, bool AlsoUpdate) {
  TWinControl* parent = Control ? Control->Parent() : nullptr;
  if (!parent) return;
  int saved = SaveDC(DC);
  {
    ScopeGuard restore([&] { RestoreDC(DC, saved); });
    // Shifting the origin puts the parent's point (Left, Top) at the control's own origin. The
    // clip rectangle is in logical coordinates, so it has to be set after the shift to cover the
    // parent's client area.
    OffsetViewportOrgEx(DC, -Control->Left(), -Control->Top(), nullptr);
    TRect pc = parent->ClientRect();
    IntersectClipRect(DC, pc.Left, pc.Top, pc.Right, pc.Bottom);
    HWND ph = parent->Handle();
    // The background goes first, since the parent's painting lies over it. Both messages carry the
    // DC in WPARAM, so a parent that honours it draws here and not on its own window.
    SendMessage(ph, WM_ERASEBKGND, reinterpret_cast<WPARAM>(DC), 0);
    SendMessage(ph, WM_PAINT, reinterpret_cast<WPARAM>(DC), 0);
  }
  // This runs after the inner scope has restored the DC, and it redraws the parent's own window,
  // not the caller's DC.
  if (AlsoUpdate && !dynamic_cast<TCustomControl*>(parent) && !dynamic_cast<TCustomForm*>(parent))
    parent->Repaint();
}
