/*
 * Paints the parts of a document tab bar: gradients, stretched glyphs, close boxes, bar buttons,
 * scroll arrows, dotted frames and turned text. Each routine draws straight into the caller's
 * device context from the state passed in and keeps none between calls. Pens and brushes mostly go
 * through Tools, which puts the caller's objects back when it goes out of scope. Where a caller
 * supplies a glyph it is preferred, and the shape is drawn from single lines otherwise.
 */
#include "tabs/DocTabDraw.h"

#include "platform/gui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace doctabs {

namespace {

// Resolves system colours to real ones and keeps the 24 colour bits.
COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)) & 0xFFFFFF; }

// Rounds half to even, as the class library's Round does.
int RoundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// A pen and a brush selected into a context for the lifetime of the object.
class Tools {
public:
  // Remembers what was selected before, for the destructor. A hollow brush is a stock object, so
  // brush_ stays null and nothing is deleted for it.
  Tools(HDC dc, COLORREF pen, COLORREF brush, bool hollow = false) : dc_(dc) {
    pen_ = CreatePen(PS_SOLID, 1, pen);
    oldPen_ = SelectObject(dc, pen_);
    if (!hollow) {
      brush_ = CreateSolidBrush(brush);
      oldBrush_ = SelectObject(dc, brush_);
    } else {
      oldBrush_ = SelectObject(dc, GetStockBrush(NULL_BRUSH));
    }
  }
  Tools(const Tools&) = delete;
  Tools& operator=(const Tools&) = delete;
  ~Tools() {
    // The old objects go back first, because GDI doesn't delete a pen or brush that is still
    // selected.
    SelectObject(dc_, oldPen_);
    SelectObject(dc_, oldBrush_);
    DeleteObject(pen_);
    if (brush_) DeleteObject(brush_);
  }
  // Changes the colour midway. The new pen is selected before the old one is deleted, and oldPen_
  // still holds the caller's pen.
  void Pen(COLORREF c) {
    HPEN p = CreatePen(PS_SOLID, 1, c);
    SelectObject(dc_, p);
    DeleteObject(pen_);
    pen_ = p;
  }

private:
  HDC dc_;
  HPEN pen_ = nullptr;
  HPEN oldPen_ = nullptr;
  HBRUSH brush_ = nullptr;
  HBRUSH oldBrush_ = nullptr;
};

// LineTo leaves out the end point, so a line from y 2 to 10 paints rows 2 to 9. The position stays
// at the end, and DrawBarButton continues from there.
void Line(HDC dc, int x0, int y0, int x1, int y1) {
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
}

void Line(HDC dc, int x0, int y0, int x1, int y1, bool swap) {
  if (swap) Line(dc, y0, x0, y1, x1);
  else Line(dc, x0, y0, x1, y1);
}

void GlyphAt(HDC dc, const Glyph& g, int x, int y) {
  // Cuts and never scales: a 16 by 16 glyph shows its upper left 12 by 11 pixels.
  int w = std::min(g.width, 12), h = std::min(g.height, 11);
  TransparentBlt(dc, x, y, w, h, g.dc, 0, 0, w, h, g.transparent);
}

// The cross of the bar's close button inside cell r.
void BarCross(HDC dc, const TRect& r, bool bold) {
  Tools t(dc, Ref(cl3DDkShadow), 0, true);
  // Placed from the left and bottom edges alone. Each diagonal is two strokes side by side, and
  // bold adds a third.
  int l = r.Left, a = l + 2, b = r.Bottom;
  Line(dc, a, b - 4, a + 6, b - 10);
  Line(dc, l + 3, b - 3, a + 7, b - 9);
  Line(dc, a, b - 8, l + 8, b - 2);
  Line(dc, l + 3, b - 9, l + 9, b - 3);
  if (bold) {
    Line(dc, a, b - 3, a + 7, b - 10);
    Line(dc, a, b - 9, l + 9, b - 2);
  }
}

}  // namespace

void FillGradient(HDC dc, TColor from, TColor to, int bands, const TRect& r, TGradientDirection dir) {
  if (bands <= 0) return;
  COLORREF a = Ref(from), b = Ref(to);
  int r0 = GetRValue(a), g0 = GetGValue(a), b0 = GetBValue(a);
  int dr = GetRValue(b) - r0, dg = GetGValue(b) - g0, db = GetBValue(b) - b0;
  bool horizontal = dir == gdHorizontal;
  int extent = horizontal ? r.Width() : r.Height();
  // The extra pixel covers the gaps that rounding leaves between bands: 100 pixels in 8 bands
  // start at 0, 12, 25, 38, so a length of 12 would miss a pixel, and 13 doesn't. Later bands
  // paint over the overlap.
  int bandLength = RoundEven(static_cast<double>(extent) / bands) + 1;
  for (int k = 0; k < bands; ++k) {
    // The first band has the start colour exactly, while the last stops one step short of the end
    // colour: from 0 to 255 in 8 bands it reaches 223.
    COLORREF c = static_cast<COLORREF>(
        RGB(static_cast<Byte>(r0 + RoundEven(static_cast<double>(k) * dr / bands)),
            static_cast<Byte>(g0 + RoundEven(static_cast<double>(k) * dg / bands)),
            static_cast<Byte>(b0 + RoundEven(static_cast<double>(k) * db / bands))));
    int begin = RoundEven(static_cast<double>(k) * extent / bands);
    // Rectangle outlines with the pen, so the pen takes the band's colour too.
    Tools t(dc, c, c);
    if (horizontal)
      Rectangle(dc, r.Left + begin, r.Top, r.Left + begin + bandLength, r.Bottom);
    else
      Rectangle(dc, r.Left, r.Top + begin, r.Right, r.Top + begin + bandLength);
  }
}

// Draws the two halves of the glyph at its ends and stretches two pixels from its centre between
// them. A glyph 9 wide over a length of 20 gives 4 + 11 + 5. When the length is below the glyph's
// size, the middle is left out and the halves meet, so the full glyph is drawn.
void DrawThreeSliced(HDC dc, const Glyph& bm, int x, int y, int length, bool vertical) {
  if (bm.Empty()) return;
  int size = vertical ? bm.height : bm.width;
  int half = size / 2;
  int middle = length - size;
  if (!vertical) {
    int h = bm.height;
    TransparentBlt(dc, x, y, half, h, bm.dc, 0, 0, half, h, bm.transparent);
    if (middle > 0) TransparentBlt(dc, x + half, y, middle, h, bm.dc, half, 0, 2, h, bm.transparent);
    int rest = size - half;
    TransparentBlt(dc, x + half + std::max(middle, 0), y, rest, h, bm.dc, half, 0, rest, h, bm.transparent);
  } else {
    int w = bm.width;
    TransparentBlt(dc, x, y, w, half, bm.dc, 0, 0, w, half, bm.transparent);
    if (middle > 0) TransparentBlt(dc, x, y + half, w, middle, bm.dc, 0, half, w, 2, bm.transparent);
    int rest = size - half;
    TransparentBlt(dc, x, y + half + std::max(middle, 0), w, rest, bm.dc, 0, half, w, rest, bm.transparent);
  }
}

void DrawCloseBox(HDC dc, TDocTabPosition pos, TPoint o, TCloseBoxState state, const Glyph& glyph) {
  // On the left side the box is measured upwards from the origin, elsewhere downwards. Both frames
  // are 12 by 11, the largest size GlyphAt draws.
  TRect frame = (pos == pLeft) ? Rect(o.X + 2, o.Y - 13, o.X + 14, o.Y - 2)
                               : Rect(o.X + 2, o.Y + 2, o.X + 14, o.Y + 13);
  if (!glyph.Empty()) {
    GlyphAt(dc, glyph, o.X + 2, frame.Top);
    return;
  }
  COLORREF border = state == TCloseBoxState::Normal ? 0x808080 : 0x000000;
  COLORREF fill = state == TCloseBoxState::Pressed ? 0xC0C0C0 : 0xFFFFFF;
  COLORREF cross = state == TCloseBoxState::Hot ? 0x808080 : 0x000000;
  Tools t(dc, border, fill);
  Rectangle(dc, frame.Left, frame.Top, frame.Right, frame.Bottom);
  // Changed only after the frame is drawn, as border and cross can differ: a hot box has a black
  // border and a grey cross.
  t.Pen(cross);
  int x = o.X, y = o.Y;
  if (pos == pLeft) {
    Line(dc, x + 5, y - 10, x + 11, y - 5);
    Line(dc, x + 6, y - 10, x + 10, y - 5);
    Line(dc, x + 5, y - 6, x + 11, y - 11);
    Line(dc, x + 6, y - 6, x + 10, y - 11);
  } else {
    Line(dc, x + 5, y + 9, x + 11, y + 4);
    Line(dc, x + 6, y + 9, x + 10, y + 4);
    Line(dc, x + 5, y + 5, x + 11, y + 10);
    Line(dc, x + 6, y + 5, x + 10, y + 10);
  }
}

void DrawBarButton(HDC dc, TDocTabPosition pos, int width, int height, bool pressed, bool bold,
                   TColor background, const Glyph& glyph, const Glyph& greyGlyph) {
  bool side = IsSide(pos);
  TRect cross = side ? Rect(4, height - 11, 15, height - 1) : Rect(width - 14, 1, width, 15);
  if (pressed) {
    TRect r = side ? Rect(3, height - 13, 15, height - 1) : Rect(width - 15, 3, width - 3, 15);
    Tools t(dc, 0x000000, 0, true);
    Line(dc, r.Left, r.Bottom - 1, r.Left, r.Top);
    LineTo(dc, r.Right, r.Top);
    t.Pen(0xFFFFFF);
    Line(dc, r.Left, r.Bottom, r.Right, r.Bottom);
    LineTo(dc, r.Right, r.Top);
    bold = true;
  } else {
    // Paints over the edges of the pressed state with the background. At width 100 those lie in
    // columns 85 and 97 and rows 3 and 15, which is just what this outline covers.
    TRect f = side ? Rect(3, height - 13, 16, height) : Rect(width - 15, 3, width - 2, 16);
    Tools t(dc, Ref(background), 0, true);
    Rectangle(dc, f.Left, f.Top, f.Right, f.Bottom);
  }
  const Glyph& g = bold ? glyph : greyGlyph;
  // The main glyph decides between glyphs and lines. With it present but the grey one empty, an
  // idle button shows no cross.
  if (!glyph.Empty()) {
    if (!g.Empty()) GlyphAt(dc, g, cross.Left, cross.Top);
    return;
  }
  BarCross(dc, cross, bold);
}

void DrawScrollerCell(HDC dc, TScrollPosition pos, int side, bool enabled, bool pressed,
                      TColor arrowColor) {
  bool v = pos == spVertical;  // vertical shapes are the horizontal ones mirrored on x = y
  Tools t(dc, Ref(arrowColor), 0, true);
  if (side == 0) {
    // These three lines are the arrow's outline, all that a disabled cell shows. The next three
    // fill it when enabled, and the pressed edges are drawn only for an enabled cell.
    Line(dc, 8, 2, 8, 10, v);
    Line(dc, 8, 2, 4, 6, v);
    Line(dc, 8, 10, 3, 5, v);
    if (!enabled) return;
    Line(dc, 7, 4, 7, 9, v);
    Line(dc, 6, 5, 6, 8, v);
    Line(dc, 5, 6, 6, 6, v);
    if (!pressed) return;
    t.Pen(0xFFFFFF);
    Line(dc, 11, 0, 11, 12, v);
    Line(dc, 11, 12, 0, 12, v);
    t.Pen(0x000000);
    Line(dc, 1, 11, 1, 0, v);
    Line(dc, 1, 0, 11, 0, v);
  } else {
    Line(dc, 16, 2, 16, 10, v);
    Line(dc, 16, 2, 20, 6, v);
    Line(dc, 16, 10, 21, 5, v);
    if (!enabled) return;
    Line(dc, 17, 4, 17, 9, v);
    Line(dc, 18, 5, 18, 8, v);
    Line(dc, 19, 6, 20, 6, v);
    if (!pressed) return;
    t.Pen(0xFFFFFF);
    Line(dc, 22, 0, 22, 12, v);
    Line(dc, 22, 12, 11, 12, v);
    t.Pen(0x000000);
    Line(dc, 12, 11, 12, 0, v);
    Line(dc, 12, 0, 22, 0, v);
  }
}

void DrawDottedFrame(HDC dc, const TRect& r) {
  HPEN pen = CreatePen(PS_DOT, 1, 0x000000);
  HPEN oldPen = SelectObject(dc, pen);
  HBRUSH oldBrush = SelectObject(dc, GetStockBrush(NULL_BRUSH));
  // Keeps the gaps between the dots clear; an opaque background would fill them with the
  // background colour.
  int oldMode = SetBkMode(dc, TRANSPARENT);
  Rectangle(dc, r.Left, r.Top, r.Right, r.Bottom);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void QuarterTurnTextOut(HDC dc, int x, int y, const AnsiString& text, bool clockwise) {
  if (text.empty()) return;
  // The current font turned a quarter: the context draws it around (x, y).
  LOGFONT lf;
  if (!GetObject(GetCurrentFont(dc), &lf)) return;
  // Angles are in tenths of a degree, counterclockwise: 900 runs the text upwards, 2700 downwards.
  lf.lfEscapement = lf.lfOrientation = clockwise ? 2700 : 900;
  HFONT oldFont = SelectObject(dc, CachedFontHandle(lf));
  int oldMode = SetBkMode(dc, TRANSPARENT);
  UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
  // Ink stays inside the turned cell of the text.
  TSize size;
  GetTextExtentPoint32(dc, text.data(), static_cast<int>(text.size()), &size);
  // The extent is that of the unturned text, so width and height change places: 40 by 12 at (100,
  // 50) clips to columns 88 to 100 and rows 50 to 90 clockwise, otherwise to columns 100 to 112
  // and rows 10 to 50.
  TRect cell = clockwise ? Rect(x - size.cy, y, x, y + size.cx) : Rect(x, y - size.cx, x + size.cy, y);
  ExtTextOut(dc, x, y, ETO_CLIPPED, &cell, text.data(), static_cast<int>(text.size()), nullptr);
  SetTextAlign(dc, oldAlign);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

COLORREF GreyGlyphPixel(COLORREF c) {
  int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
  // Halves the average and lifts it into the upper half of the range, which gives a pale grey:
  // black becomes 128, pure red 170 (85 / 2 + 128) and white stays 255.
  int v = (RoundEven(sum / 3.0) / 2 + 128) & 0xFF;
  return static_cast<COLORREF>(RGB(static_cast<Byte>(v), static_cast<Byte>(v), static_cast<Byte>(v)));
}

}  // namespace doctabs
