#pragma once
// Raster routines of the control library: the gradient painter (ten shapes
// on 16.16 fixed-point colour ramps, spread by copying the drawn part onto
// itself), a transparent stretched bitmap draw, a vertical flip, tiling, the
// meter's trapezoid geometry and a routine that paints a control's parent
// behind it. None keeps state between calls.

#include <array>

#include "controls/UiCommon.h"

// Gradient styles: 0 and 1 diagonal, 2 vertical, 3 vertical from the
// middle, 4 box with a horizontal centre line, 5 horizontal, 6 horizontal
// from the middle, 7 box with a vertical centre line, 8 box converging to a
// point, 9 box around a centre rectangle. ColorCount sets the band width:
// 1 a band at every change of colour, 8 bands at least 8 steps wide, above
// 8 about 256 / ColorCount steps.
void PaintGradient(TCanvas* Canvas, const TRect& Rect, int Style, int ColorCount, TColor FirstColor,
                   TColor SecondColor);

// The parts it is made of, on a device context with a null pen and a solid
// brush. One 8-pixel strip of a linear ramp: vertical when HorzSplit is 0
// (a split below 0 is one way, a split from 1 mirrors at that place),
// otherwise horizontal with VertSplit ignored.
void FillLinearStrip(HDC DC, int HorzSplit, int VertSplit, int ColorCount, TColor FirstColor, TColor SecondColor,
                     int Extent);
// The top-left quarter of a box ramp, FirstColor in the centre.
void FillBoxQuadrant(HDC DC, int Width, int Height, int ColorCount, TColor FirstColor, TColor SecondColor,
                     int VertInset, int HorzInset);
// A diagonal ramp, one polygon per band; a negative width walks from the
// bottom-right corner.
void FillGradientRamp(HDC DC, int Width, int Height, int ColorCount, TColor FirstColor, TColor SecondColor);
// Fills TotalWidth x TotalHeight at (X, Y) by copying the filled block at
// (X, Y) onto itself, doubling it each time.
void ReplicateByDoubling(HDC DC, int X, int Y, int BlockHeight, int BlockWidth, int TotalHeight, int TotalWidth,
                         DWORD Rop);
// Completes the other three quarters from the top-left one by mirroring.
void MirrorQuadrant(HDC DC, int X, int Y, DWORD Rop, int Width, int Height);

// Stretches Source of the bitmap over Dest with TransparentColor left out.
void DrawTransparentStretched(TCanvas* Canvas, TBitmap* Bitmap, const TRect& Dest, TColor TransparentColor,
                              const TRect& Source);
void FlipBitmapVertically(TBitmap* Bitmap);
// Covers Rect with copies of the bitmap (an empty bitmap draws nothing).
void TileBitmap(TCanvas* Canvas, TBitmap* Bitmap, const TRect& Rect);

// Meter trapezoids: four points, top-left, top-right, bottom-right,
// bottom-left.
enum class TTrapDirect { tdLargeToSmall, tdSmallToLarge };
using enum TTrapDirect;
enum class TTrapShape { tsLeft, tsCenter, tsRight };
using enum TTrapShape;
using TTrapezoid = std::array<TPoint, 4>;

// Width nested 3-D outlines along the trapezoid.
void DrawTrapezoidBevel(TCanvas* Canvas, const TTrapezoid& Trap, bool Sunken, int Width);
// The meter's trapezoid in Rect: the short side Size long, narrowing toward
// Direction with tdLargeToSmall.
TTrapezoid TrapezoidPoints(const TRect& Rect, int Size, TTrapDirect TrapDirect, TDirection Direction,
                           TTrapShape Shape);
// Cuts the slanted sides at Rect's top and bottom (orVertical: an up or
// down meter) or left and right (orHorizontal). False, and Trap unchanged,
// for a trapezoid without height (width) to cut.
bool ClipTrapezoid(TTrapezoid& Trap, const TRect& Rect, TOrientation Orientation);
void InflateTrapezoid(TTrapezoid& Trap, int Amount);

// Paints the control's parent into DC at the control's place (for a
// transparent control); with AlsoUpdate a parent that is not a custom
// control or form is repainted as well.
void PaintParentBackground(TControl* Control, HDC DC, bool AlsoUpdate);
