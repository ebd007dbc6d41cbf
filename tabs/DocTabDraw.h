#pragma once
// Drawing routines of the document tab bar over a device context: band
// gradients, three-sliced bitmaps, the tab close boxes, the bar's close
// button, the scroller's arrows, the focus frame and captions turned a
// quarter for tabs down the side of the bar.

#include "platform/gui/Gdi.h"
#include "tabs/DocTabTypes.h"

namespace doctabs {

// Fills r with `bands` bands running from `from` to `to` in the direction
// given (gdVertical: bands stacked top to bottom).
void FillGradient(HDC dc, TColor from, TColor to, int bands, const TRect& r, TGradientDirection dir);

// A small picture held in a memory context, with its transparent colour.
struct Glyph {
  HDC dc = nullptr;
  int width = 0;
  int height = 0;
  COLORREF transparent = 0;
  bool Empty() const { return !dc || width <= 0 || height <= 0; }
};

// Draws `bitmap` along `length` from (x, y): its first half as it is, the
// two middle columns (rows for a vertical bar) stretched over length - size,
// then its second half. Pixels of the transparent colour are left out.
void DrawThreeSliced(HDC dc, const Glyph& bitmap, int x, int y, int length, bool vertical);

enum class TCloseBoxState { Normal, Hot, Pressed };

// A tab's close box drawn from its origin (see CloseBoxOrigin); with a glyph,
// the glyph replaces the box and its cross.
void DrawCloseBox(HDC dc, TDocTabPosition pos, TPoint origin, TCloseBoxState state,
                  const Glyph& glyph);

// The bar's own close button for a client of width x height. Normal wipes a
// pressed frame in `background`; a bold cross marks a closable tab. With
// glyphs, `glyph` stands for the bold cross and `greyGlyph` for the plain one.
void DrawBarButton(HDC dc, TDocTabPosition pos, int width, int height, bool pressed, bool bold,
                   TColor background, const Glyph& glyph, const Glyph& greyGlyph);

// One cell of the arrow scroller: side 0 decreases, 1 increases. A cell
// whose direction is not possible shows an outlined arrow.
void DrawScrollerCell(HDC dc, TScrollPosition pos, int side, bool enabled, bool pressed,
                      TColor arrowColor);

// A dotted black rectangle outline.
void DrawDottedFrame(HDC dc, const TRect& r);

// Text in the context's current font and text colour, turned a quarter:
// clockwise (reading downwards) from its top-left corner at (x, y), or
// counter-clockwise (reading upwards). The background stays.
void QuarterTurnTextOut(HDC dc, int x, int y, const AnsiString& text, bool clockwise);

// The grey of the bar's derived close glyph for one pixel (0x00BBGGRR in,
// 0x00BBGGRR out): v = round((R + G + B) / 3) div 2 + 128, low 8 bits.
COLORREF GreyGlyphPixel(COLORREF c);

}  // namespace doctabs
