// Colour arithmetic, frame painters, the shared drawing routines, fonts,
// monitors and the readers of older stored properties.

#include "controls/UiCommon.h"

#include <cmath>
#include <cstdio>

#include "platform/core/Filer.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gui/Monitors.h"

namespace {

// The table is indexed by the numeric value of TFrameStyle, in both directions, so its order has
// to follow the enumeration. A style added there needs a name here and a larger bound in the loop
// of IdentToFrameStyle.
const char* const kFrameStyleNames[] = {"fsNone",       "fsFlat",   "fsGroove",   "fsBump",
                                        "fsLowered",    "fsButtonDown", "fsRaised", "fsButtonUp",
                                        "fsStatus",     "fsPopup",  "fsFlatBold"};
// Indexed by the numeric value of TSide; SidesToString and StringToSides both count over these
// four entries.
const char* const kSideNames[] = {"sdLeft", "sdTop", "sdRight", "sdBottom"};

// Round to the nearest integer, halves to even, into a byte.
Byte RoundByte(double v) {
  // nearbyint follows the current rounding mode, which is half to even unless something changes
  // it: 2.5 gives 2 and 3.5 gives 4. The clamps come before the cast because converting an
  // out-of-range double to a byte is undefined.
  double r = std::nearbyint(v);
  if (r < 0) r = 0;
  if (r > 255) r = 255;
  return static_cast<Byte>(r);
}

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

int Clamp255(int amount) { return amount < 0 ? 0 : (amount > 255 ? 255 : amount); }

}  // namespace

AnsiString FrameStyleToIdent(TFrameStyle s) { return kFrameStyleNames[static_cast<int>(s)]; }

bool IdentToFrameStyle(const AnsiString& ident, TFrameStyle& s) {
  // The bound is the number of entries in kFrameStyleNames. When no name matches, s is left as the
  // caller set it and only the result tells of the failure.
  for (int i = 0; i < 11; ++i)
    if (SameText(ident, kFrameStyleNames[i])) {
      s = static_cast<TFrameStyle>(i);
      return true;
    }
  return false;
}

AnsiString SidesToString(TSides s) {
  AnsiString out = "[";
  for (int i = 0; i < 4; ++i)
    if (s.Contains(static_cast<TSide>(i))) {
      // The text holds more than the opening bracket only once a name has been written, so the
      // first name gets no comma. An empty set gives "[]", and names come out in enumeration order
      // whatever order they were included in.
      if (out.size() > 1) out += ",";
      out += kSideNames[i];
    }
  return out + "]";
}

// Splits on brackets, commas and spaces and includes each name it knows. Unknown names are passed
// over, a repeated name changes nothing, and empty text gives the empty set.
TSides StringToSides(const AnsiString& text) {
  TSides s;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == '[' || text[i] == ']' || text[i] == ',' || text[i] == ' ')) ++i;
    // After the separators are skipped, the next character belongs to a name, so each pass moves i
    // forward and the loop ends. The closing bracket of "[sdLeft]" leads to one last pass with an
    // empty name, which the check below ignores.
    size_t start = i;
    while (i < text.size() && text[i] != ',' && text[i] != ']' && text[i] != ' ') ++i;
    AnsiString name = text.substr(start, i - start);
    for (int k = 0; k < 4; ++k)
      if (!name.empty() && SameText(name, kSideNames[k])) s.Include(static_cast<TSide>(k));
  }
  return s;
}

// ---------------------------------------------------------------------------
// Colours

THLS ColorToHLS(TColor c) {
  // A system colour is an index rather than channel values, so it has to be resolved before the
  // channels are taken out.
  TColor rgb = ColorToRGB(c);
  double r = GetRValue(rgb) / 255.0, g = GetGValue(rgb) / 255.0, b = GetBValue(rgb) / 255.0;
  double mx = std::max({r, g, b}), mn = std::min({r, g, b});
  double h = 0, s = 0, l = (mx + mn) / 2;
  // Greys skip this block and keep hue and saturation 0, which also keeps delta from being a zero
  // divisor. Pure red has mx 1 and mn 0, so l is 0.5, s is 1 / (2 - 1 - 0) = 1, and the result is
  // H 0, S 240, L 120.
  if (mx != mn) {
    double delta = mx - mn;
    s = l < 0.5 ? delta / (mx + mn) : delta / (2 - mx - mn);
    // The largest channel picks the third of the colour circle (red around 0, green around 2, blue
    // around 4) and the other two give the offset within it, from -1 to 1.
    if (r == mx) h = (g - b) / delta;
    else if (g == mx) h = 2 + (b - r) / delta;
    else h = 4 + (r - g) / delta;
    h /= 6;
    // Only reds that lean towards blue come out negative; adding a full turn brings them to the
    // top end of the scale.
    if (h < 0) h += 1;
  }
  return THLS{RoundByte(h * 240), RoundByte(s * 240), RoundByte(l * 240)};
}

TColor HLSToColor(Byte H, Byte S, Byte L) {
  // The hue goes by 239, so the hue of a colour read back is a little off.
  double h = H / 239.0, s = S / 240.0, l = L / 240.0;
  // m2 is the largest channel value and m1 below is the smallest; the remaining channel lies
  // between them, as rise or fall. A lightness of 0 makes m2 zero and returns black at once.
  double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
  if (m2 <= 0) return RGB(0, 0, 0);
  double m1 = 2 * l - m2;
  double f = h * 6;
  // Pure blue is stored as hue 160: 160 / 239 * 6 is about 4.017, so sextant 4 with frac 0.017,
  // and red rises to 4. Blue therefore comes back as RGB(4, 0, 255).
  int sextant = static_cast<int>(f);
  double frac = f - sextant;
  double rise = m1 + (m2 - m1) * frac, fall = m2 - (m2 - m1) * frac;
  double r, g, b;
  switch (sextant) {
    case 1: r = fall, g = m2, b = m1; break;
    case 2: r = m1, g = m2, b = rise; break;
    case 3: r = m1, g = fall, b = m2; break;
    case 4: r = rise, g = m1, b = m2; break;
    case 5: r = m2, g = m1, b = fall; break;
    // Takes sextant 0 and also 6, which hues from 239 up reach, so the top of the hue scale joins
    // red again.
    default: r = m2, g = rise, b = m1; break;
  }
  // A lightness above 240 makes l greater than 1, and then m1 and m2 are at least 1 too; capping
  // each channel at 1 turns such a colour white.
  auto channel = [](double v) { return RoundByte(std::min(v, 1.0) * 255); };
  return RGB(channel(r), channel(g), channel(b));
}

TColor DarkenColor(TColor c, int amount) {
  THLS v = ColorToHLS(c);
  // The subtraction is done in int, so it can go below zero and be caught by max; in a byte it
  // would wrap round to a light colour. A negative amount counts as 0.
  v.L = static_cast<Byte>(std::max(v.L - Clamp255(amount), 0));
  return HLSToColor(v);
}

TColor LightenColor(TColor c, int amount) {
  THLS v = ColorToHLS(c);
  // Above 240 the channels saturate at white.
  v.L = static_cast<Byte>(std::min(v.L + Clamp255(amount), 255));
  return HLSToColor(v);
}

TColor AdjustColor(TColor c, int amount) {
  // The range test comes before the negation, so even the smallest int is never negated.
  if (amount < 0) return DarkenColor(c, amount < -255 ? 255 : -amount);
  if (amount == 0) return c;
  return LightenColor(c, amount > 255 ? 255 : amount);
}

bool SimilarColors(TColor a, TColor b) {
  // Saturation is left out of the comparison. The bytes are promoted to int before subtracting, so
  // the differences can be negative and abs is needed.
  THLS x = ColorToHLS(a), y = ColorToHLS(b);
  return std::abs(x.H - y.H) < 20 && std::abs(x.L - y.L) < 60;
}

bool IsHighColorDisplay() {
  HDC dc = CreateCompatibleDC(nullptr);
  ScopeGuard release([&] { DeleteDC(dc); });
  // GetDeviceCaps answers -1 for NUMCOLORS when the device has more than 8 bits per pixel. The
  // guard deletes the memory DC after the value has been read.
  return GetDeviceCaps(dc, NUMCOLORS) == -1;
}

// ---------------------------------------------------------------------------
// Frames

TRect DrawSides(TCanvas* Canvas, const TRect& Rect, TColor UpperLeft, TColor LowerRight, TSides Sides) {
  TRect r = Rect;
  TPen* pen = Canvas->Pen();
  pen->SetColor(UpperLeft);
  if (Sides.Contains(sdLeft)) {
    Canvas->MoveTo(r.Left, r.Top);
    // LineTo leaves out its end point, so ending at Bottom paints down to Bottom - 1, the last row
    // inside the rectangle.
    Canvas->LineTo(r.Left, r.Bottom);
  }
  if (Sides.Contains(sdTop)) {
    Canvas->MoveTo(r.Left, r.Top);
    Canvas->LineTo(r.Right, r.Top);
  }
  // The right and bottom lines are drawn last, so where they meet the top and left lines the
  // shared corner pixels take the LowerRight colour.
  pen->SetColor(LowerRight);
  if (Sides.Contains(sdRight)) {
    Canvas->MoveTo(r.Right - 1, r.Top);
    Canvas->LineTo(r.Right - 1, r.Bottom);
  }
  if (Sides.Contains(sdBottom)) {
    Canvas->MoveTo(r.Left, r.Bottom - 1);
    Canvas->LineTo(r.Right, r.Bottom - 1);
  }
  if (Sides.Contains(sdLeft)) ++r.Left;
  if (Sides.Contains(sdTop)) ++r.Top;
  if (Sides.Contains(sdRight)) --r.Right;
  if (Sides.Contains(sdBottom)) --r.Bottom;
  return r;
}

TRect DrawSidesRepeated(TCanvas* Canvas, const TRect& Rect, TColor UpperLeft, TColor LowerRight, int Width,
                        TSides Sides) {
  // DrawSides does not set the width itself, and a wider pen would paint over the neighbouring
  // lines. Each round then draws inside the previous one; a Width of 0 or less draws nothing and
  // returns Rect.
  Canvas->Pen()->SetWidth(1);
  TRect r = Rect;
  for (int i = 0; i < Width; ++i) r = DrawSides(Canvas, r, UpperLeft, LowerRight, Sides);
  return r;
}

namespace {

// The etched line of fsGroove and fsBump: A outside on the upper left, B
// inside, with the corner pixels of partial sides.
TRect DrawGroove(TCanvas* Canvas, const TRect& Rect, TColor A, TColor B, TSides Sides) {
  TRect c = Rect;
  bool left = Sides.Contains(sdLeft), top = Sides.Contains(sdTop);
  bool right = Sides.Contains(sdRight), bottom = Sides.Contains(sdBottom);
  // The two frames drawn below are each one pixel smaller than Rect, so they miss its top right
  // and bottom left corners. These writes fill them, and where a neighbouring side is absent they
  // carry the line on to the edge of Rect.
  if (right) Canvas->SetPixels(c.Right - 1, c.Top, B);
  if (top && !right) Canvas->SetPixels(c.Right - 1, c.Top, A);
  if (bottom) Canvas->SetPixels(c.Left, c.Bottom - 1, B);
  if (left && !bottom) Canvas->SetPixels(c.Left, c.Bottom - 1, A);
  if (top && !left) Canvas->SetPixels(c.Left, c.Top + 1, B);
  if (left && !top) Canvas->SetPixels(c.Left + 1, c.Top, B);
  if (bottom && !right) Canvas->SetPixels(c.Right - 1, c.Bottom - 2, A);
  if (right && !bottom) Canvas->SetPixels(c.Right - 2, c.Bottom - 1, A);
  // In a 10 by 10 rectangle at 0, the B frame covers 1 to 9 and the A frame then covers 0 to 8. A
  // goes second so that it wins where the two cross.
  ++c.Left;
  ++c.Top;
  DrawSides(Canvas, c, B, B, Sides);
  OffsetRect(c, -1, -1);
  DrawSides(Canvas, c, A, A, Sides);
  TRect r = Rect;
  // Each chosen side holds one line of A and one of B, hence two pixels.
  if (left) r.Left += 2;
  if (top) r.Top += 2;
  if (right) r.Right -= 2;
  if (bottom) r.Bottom -= 2;
  return r;
}

TRect Rings(TCanvas* Canvas, const TRect& Rect, TSides Sides, TColor outerUL, TColor outerLR, TColor innerUL,
            TColor innerLR) {
  // The second ring is drawn in what the first one left, so a side that is not chosen loses no
  // space to either ring.
  TRect r = DrawSides(Canvas, Rect, outerUL, outerLR, Sides);
  return DrawSides(Canvas, r, innerUL, innerLR, Sides);
}

}  // namespace

TRect DrawStyledBorder(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style, TSides Sides) {
  switch (Style) {
    case fsNone: return Rect;
    case fsFlat: return DrawSides(Canvas, Rect, cl3DDkShadow, cl3DDkShadow, Sides);
    case fsStatus: return DrawSides(Canvas, Rect, clBtnShadow, clBtnHighlight, Sides);
    case fsPopup: return DrawSides(Canvas, Rect, clBtnHighlight, clBtnShadow, Sides);
    case fsFlatBold: return DrawSidesRepeated(Canvas, Rect, clBtnShadow, clBtnShadow, 2, Sides);
    case fsRaised: return Rings(Canvas, Rect, Sides, cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow);
    case fsLowered: return Rings(Canvas, Rect, Sides, clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight);
    case fsButtonUp: return Rings(Canvas, Rect, Sides, clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnShadow);
    case fsButtonDown: return Rings(Canvas, Rect, Sides, clBtnText, clBtnText, clBtnShadow, clBtnShadow);
    case fsGroove: return DrawGroove(Canvas, Rect, clBtnShadow, clBtnHighlight, Sides);
    case fsBump: return DrawGroove(Canvas, Rect, clBtnHighlight, clBtnShadow, Sides);
  }
  // Reached only by a value outside the enumeration; nothing is drawn and no space is taken.
  return Rect;
}

TRect DrawStyledBorderAll(TCanvas* Canvas, const TRect& Rect, TFrameStyle Style) {
  return DrawStyledBorder(Canvas, Rect, Style, AllSides);
}

TRect DrawTintedBorder(TCanvas* Canvas, const TRect& Rect, TColor Color, TFrameStyle Style, TSides Sides) {
  // The amounts are steps on the lightness scale. For RGB(128, 128, 128) the lightness is 120, so
  // D(50) gives 70, which is RGB(74, 74, 74), and L(100) gives 220, which is RGB(234, 234, 234).
  auto D = [Color](int n) { return DarkenColor(Color, n); };
  auto L = [Color](int n) { return LightenColor(Color, n); };
  switch (Style) {
    case fsNone: return Rect;
    case fsFlat: return DrawSides(Canvas, Rect, D(50), D(50), Sides);
    case fsStatus: return DrawSides(Canvas, Rect, D(50), L(100), Sides);
    case fsPopup: return DrawSides(Canvas, Rect, L(100), D(50), Sides);
    case fsFlatBold: return DrawSidesRepeated(Canvas, Rect, D(50), D(50), 2, Sides);
    case fsLowered: return Rings(Canvas, Rect, Sides, D(50), L(100), D(100), L(50));
    case fsRaised: return Rings(Canvas, Rect, Sides, L(50), D(100), L(100), D(50));
    case fsButtonDown: return Rings(Canvas, Rect, Sides, D(100), D(100), D(50), D(50));
    case fsButtonUp: return Rings(Canvas, Rect, Sides, L(100), D(100), L(40), D(50));
    case fsGroove: return DrawGroove(Canvas, Rect, D(50), L(100), Sides);
    case fsBump: return DrawGroove(Canvas, Rect, L(100), D(50), Sides);
  }
  return Rect;
}

TRect DrawTintedBorderAll(TCanvas* Canvas, const TRect& Rect, TColor Color, TFrameStyle Style) {
  return DrawTintedBorder(Canvas, Rect, Color, Style, AllSides);
}

void DrawControlFrame(TCanvas* Canvas, int Width, int Height, bool KeepInterior, TSides Sides,
                      TColor FrameColor, TColor ControlColor, TFrameStyle Style) {
  TRect r = Rect(0, 0, Width, Height);
  // Two pixels is the widest any style draws here, so the ring covers an earlier frame on all four
  // sides, even when the new style is thinner or leaves some sides out.
  if (!KeepInterior) DrawSidesRepeated(Canvas, r, ControlColor, ControlColor, 2, AllSides);
  if (Style == fsFlat) DrawSides(Canvas, r, FrameColor, FrameColor, Sides);
  else if (Style == fsFlatBold) DrawSidesRepeated(Canvas, r, FrameColor, FrameColor, 2, Sides);
  else if (ControlColor != clWindow) DrawTintedBorder(Canvas, r, ControlColor, Style, Sides);
  else DrawStyledBorder(Canvas, r, Style, Sides);
}

TRect DrawFrameLayer(TCanvas* Canvas, const TRect& R, TFrameStyle Style, TSides Sides,
                     const TFrameLayerColors& Colors, bool FlatBoldTinted) {
  if (Style == fsFlat || (Style == fsFlatBold && FlatBoldTinted)) {
    // The sign of FlatAdjustment decides between darkening and lightening; with 0 the flat colour
    // is used as it is.
    TColor c = AdjustColor(Colors.Flat, Colors.FlatAdjustment);
    return DrawSidesRepeated(Canvas, R, c, c, Style == fsFlat ? 1 : 2, Sides);
  }
  // fsPopup and fsStatus differ only in which colour goes to the upper left: the highlight looks
  // raised, the shadow looks sunken.
  if (Style == fsPopup) return DrawSidesRepeated(Canvas, R, Colors.Highlight, Colors.Shadow, Colors.BevelWidth, Sides);
  if (Style == fsStatus) return DrawSidesRepeated(Canvas, R, Colors.Shadow, Colors.Highlight, Colors.BevelWidth, Sides);
  return DrawStyledBorder(Canvas, R, Style, Sides);
}

int FrameLayerWidth(TFrameStyle Style, int BevelWidth, int FlatBoldWidth) {
  switch (Style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return BevelWidth;
    case fsFlatBold: return FlatBoldWidth;
    // The remaining styles are made of two rings or two etched lines. This has to agree with what
    // DrawFrameLayer takes off, or contents laid out by this width would not meet the frame.
    default: return 2;
  }
}

// ---------------------------------------------------------------------------
// Other drawing

TRect RectCenteredIn(const TRect& Rect, int Width, int Height) {
  // The division drops the half pixel, so an odd spare pixel goes to the right or bottom: a width
  // of 5 in 10 leaves 2 on the left and 3 on the right. A size larger than Rect sticks out on both
  // sides.
  int x = Rect.Left + (Rect.Width() - Width) / 2;
  int y = Rect.Top + (Rect.Height() - Height) / 2;
  return Bounds(x, y, Width, Height);
}

TRect DrawDottedFocusFrame(TCanvas* Canvas, const TRect& Rect) {
  auto dot = [Canvas](int x, int y) { Canvas->SetPixels(x, y, Canvas->Pixels(x, y) ^ Canvas->Pixels(x, y)); };
  // The dots are set pixel by pixel, so the pen and brush of the canvas stay as they were.
  for (int y = Rect.Top + 1; y < Rect.Bottom; y += 2) {
    dot(Rect.Left, y);
    dot(Rect.Right - 1, y);
  }
  for (int x = Rect.Left + 1; x < Rect.Right; x += 2) {
    dot(x, Rect.Top);
    dot(x, Rect.Bottom - 1);
  }
  TRect r = Rect;
  InflateRect(r, -1, -1);
  return r;
}

namespace {

// Pen cleared and the arrow brush chosen; both restored on leaving.
class ArrowPaint {
public:
  // The old pen style and brush colour are read in the initialisers, before the body changes them.
  // The canvas is only referred to and must outlive this object.
  ArrowPaint(TCanvas* c, bool enabled) : c_(c), style_(c->Pen()->Style()), colour_(c->Brush()->Color()) {
    c_->Pen()->SetStyle(psClear);
    c_->Brush()->SetColor(enabled ? clBlack : clBtnShadow);
  }
  ~ArrowPaint() {
    c_->Pen()->SetStyle(style_);
    c_->Brush()->SetColor(colour_);
  }
  ArrowPaint(const ArrowPaint&) = delete;
  ArrowPaint& operator=(const ArrowPaint&) = delete;

private:
  TCanvas* c_;
  TPenStyle style_;
  TColor colour_;
};

}  // namespace

void DrawComboArrow(TCanvas* Canvas, const TRect& Rect, bool Themed, bool Enabled, bool Pressed) {
  (void)Themed;  // no visual styles here: always the classic shape
  // The object needs a name: an unnamed temporary would put the pen and brush back before the
  // polygon is drawn.
  ArrowPaint paint(Canvas, Enabled);
  int x = (Rect.Left + Rect.Right) / 2;
  int y = (Rect.Top + Rect.Bottom) / 2;
  // In a 16 by 16 rectangle at 0, x is 8 and y goes from 8 to 7 and then to 9, so the tip is at
  // (8, 9) and the base runs along y = 5 from 5 to 12.
  if (Rect.Height() % 2 == 0) --y;
  y += 2;
  if (Pressed) ++x, ++y;
  Canvas->Polygon({{x, y}, {x - 3, y - 4}, {x + 4, y - 4}});
}

void DrawDirectionArrow(TCanvas* Canvas, const TRect& Rect, bool Themed, bool Enabled, bool Pressed,
                        TDirection Direction) {
  (void)Themed;
  ArrowPaint paint(Canvas, Enabled);
  int x = Rect.Left + Rect.Width() / 2;
  int y = Rect.Top + Rect.Height() / 2;
  if (Rect.Height() % 2 == 0) --y;
  // The offset runs along the arrow's own axis, because the shapes below are built from the tip or
  // the base rather than from their middle.
  if (Direction == dirUp || Direction == dirDown) y += 2;
  else x -= 2;
  // A disabled arrow does not move when pressed, whereas DrawComboArrow shifts on Pressed alone.
  if (Enabled && Pressed) ++x, ++y;
  switch (Direction) {
    case dirUp: Canvas->Polygon({{x, y - 5}, {x + 4, y}, {x - 4, y}}); break;
    case dirDown: Canvas->Polygon({{x, y + 1}, {x - 3, y - 3}, {x + 4, y - 3}}); break;
    case dirLeft: Canvas->Polygon({{x, y}, {x + 4, y - 4}, {x + 4, y + 4}}); break;
    case dirRight: Canvas->Polygon({{x + 4, y}, {x, y + 4}, {x, y - 4}}); break;
  }
}

void DrawSegmentedBar(TCanvas* Canvas, const TRect& R, bool Vertical, bool Themed, int Percent, int Count,
                      TColor BackColor, TColor BarColor) {
  (void)Themed;  // classic LED drawing: the desktop has no visual styles
  if (R.Width() <= 0 || R.Height() <= 0) return;
  int extent = Vertical ? R.Height() : R.Width();
  if (Count < 1) Count = 1;
  // Keeps the segments of a short bar from becoming too thin to tell apart.
  if (Count > 10 && extent <= 80) Count = 10;
  int size = extent / Count;
  Canvas->Pen()->SetStyle(psClear);
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(BackColor);
  if (size < 1) {
    // Fewer pixels than segments: no segment fits.
    Canvas->FillRect(R);
    Canvas->Pen()->SetStyle(psSolid);
    return;
  }
  // Whole division can leave room for more segments. With an extent of 100 and a Count of 30, size
  // is 3 and 10 pixels remain, so 3 segments are added; the 33 segments use 99 pixels and margin
  // is 0.
  int extra = (extent - Count * size) / size;
  if (extra >= 1) Count += extra;
  int margin = (extent - Count * size) / 2;
  int used = margin + Count * size;
  // The strips before and after the segments are filled here, since the loop below paints only the
  // segments themselves.
  if (Vertical) {
    Canvas->FillRect(Rect(R.Left, R.Top, R.Right, R.Top + margin));
    Canvas->FillRect(Rect(R.Left, R.Top + used, R.Right, R.Bottom));
  } else {
    Canvas->FillRect(Rect(R.Left, R.Top, R.Left + margin, R.Bottom));
    Canvas->FillRect(Rect(R.Left + used, R.Top, R.Right, R.Bottom));
  }
  Canvas->Pen()->SetStyle(psSolid);
  // Outlining each segment in the background colour is what makes the gaps between them.
  Canvas->Pen()->SetColor(BackColor);
  int pct = Percent < 0 ? 0 : (Percent > 100 ? 100 : Percent);
  // Rounded down over the enlarged Count, so the last segment lights only at 100: with 33
  // segments, 99 percent lights 32.
  int lit = pct * Count / 100;
  for (int i = 1; i <= Count; ++i) {
    Canvas->Brush()->SetColor(i <= lit ? BarColor : BackColor);
    if (Vertical) {
      // Segment 1 is the lowest one, so a vertical bar fills upwards.
      int top = R.Top + margin + (Count - i) * size;
      Canvas->Rectangle(R.Left, top, R.Right, top + size);
    } else {
      int left = R.Left + margin + (i - 1) * size;
      Canvas->Rectangle(left, R.Top, left + size, R.Bottom);
    }
  }
}

void DrawBarPercentText(TCanvas* Canvas, const TRect& R, TOrientation Orientation, bool ShowText,
                        Word Percent, TColor BackColor, TColor BarColor) {
  AnsiString text;
  if (ShowText) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%u%%", static_cast<unsigned>(Percent));
    text = buf;
  }
  TRect filled = R;
  // From 100 up the filled part stays the whole rectangle, so a larger Percent cannot push it past
  // the edge, and the rest becomes empty.
  if (Percent < 100) {
    if (Orientation == orHorizontal)
      filled.Right = R.Left + RoundHalfEven(Percent * R.Width() / 100.0);
    else
      filled.Top = R.Bottom - RoundHalfEven(Percent * R.Height() / 100.0);
  }
  TRect rest = R;
  if (Orientation == orHorizontal) rest.Left = filled.Right;
  else rest.Bottom = filled.Top;
  HDC dc = Canvas->Handle();
  // With TA_CENTER the x given to the text calls is the middle of the text, not its left edge. The
  // guard puts the former alignment back on leaving.
  UINT oldAlign = SetTextAlign(dc, TA_CENTER | TA_TOP);
  ScopeGuard restore([&] { SetTextAlign(Canvas->Handle(), oldAlign); });
  // The middle of the rectangle itself, wherever it starts.
  int x = (R.Left + R.Right) / 2;
  int y = R.Top + (R.Height() - Canvas->TextHeight("X")) / 2;
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(BarColor);
  Canvas->Font()->SetColor(BackColor);
  // Both calls place the text at the same point and differ only in rectangle and colours, so a
  // digit crossing the boundary is split exactly there. With empty text they still paint the two
  // parts of the bar.
  Canvas->TextRect(filled, x, y, text);
  Canvas->Brush()->SetColor(BackColor);
  Canvas->Font()->SetColor(BarColor);
  Canvas->TextRect(rest, x, y, text);
}

// ---------------------------------------------------------------------------
// Fonts, monitors

HFONT CreateRotatedFont(TFont* Font, int Angle) { return CreateTurnedFont(Font, Angle * 10); }

HFONT CreateTurnedFont(TFont* Font, int Escapement) {
  LOGFONT lf;
  lf.lfHeight = Font->Height();
  // A width of 0 lets the font mapper choose one that suits the height.
  lf.lfWidth = 0;
  lf.lfEscapement = Escapement;
  lf.lfOrientation = 0;
  TFontStyles st = Font->Style();
  lf.lfWeight = st.Contains(fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = st.Contains(fsItalic) ? 1 : 0;
  lf.lfUnderline = st.Contains(fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = st.Contains(fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = 1;
  lf.lfPitchAndFamily = Font->Pitch() == fpVariable ? VARIABLE_PITCH
                        : Font->Pitch() == fpFixed  ? FIXED_PITCH
                                                    : DEFAULT_PITCH;
  // snprintf cuts a name that is too long for the field and still ends it with a zero.
  std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", Font->Name().c_str());
  return CreateFontIndirect(&lf);
}

namespace {

TEXTMETRIC MetricsOf(TFont* Font) {
  HDC dc = CreateCompatibleDC(nullptr);
  ScopeGuard release([&] { DeleteDC(dc); });
  HFONT old = SelectObject(dc, CachedFontHandle(LogFontOfFont(*Font)));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  // The former font goes back before the guard deletes the DC, so the cached font is no longer
  // selected in it. The cached handle is not deleted here.
  SelectObject(dc, old);
  return tm;
}

}  // namespace

bool FontIsTrueType(TFont* Font) { return (MetricsOf(Font).tmPitchAndFamily & TMPF_TRUETYPE) != 0; }

int FontLineHeight(TFont* Font) { return MetricsOf(Font).tmHeight + 2; }

void NotifyDesignerModified(TControl* Control) { (void)Control; }

// The work area leaves out the taskbar. A window that lies on no monitor gets the nearest one, and
// the coordinates are those of the virtual screen, so they can be negative.
TRect MonitorWorkArea(HWND Window) {
  MONITORINFO mi;
  GetMonitorInfo(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcWork;
}

TRect MonitorBounds(HWND Window) {
  MONITORINFO mi;
  GetMonitorInfo(MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &mi);
  return mi.rcMonitor;
}

int MonitorWidth(HWND Window) { return MonitorBounds(Window).Width(); }

// ---------------------------------------------------------------------------
// Older stored properties

void ReadAndDiscardIdent(TReader& Reader) { Reader.ReadIdent(); }

// The value has to be read even though it is not used, so that the reader stands at the next
// property afterwards.
void ReadAndDiscardInteger(TReader& Reader) { Reader.ReadInteger(); }

// Skips the items without looking at their kind, so the list need not hold only strings. The end
// marker is read as well, or the next property would start on it.
void ReadAndDiscardStrings(TReader& Reader) {
  Reader.ReadListBegin();
  while (!Reader.EndOfList()) Reader.SkipValue();
  Reader.ReadListEnd();
}

bool ReadBooleanValue(TReader& Reader) { return Reader.ReadBoolean(); }
