/*
 * Paints a colour gradient as adjacent solid bands, working out each band's edges and colour and
 * passing both to the caller's fill routine.
 */
#include "editor/CodeEditGradient.h"

#include "editor/CodeEditTypes.h"

void GradientFill(const TCodeFillRect& FillRect, TColor FromColor, TColor ToColor, bool Horizontal,
                  const TRect& Rect, int Steps) {
  Steps = MinMax(Steps, 2, 256);
  const TColor from = ColorToRGB(FromColor);
  const TColor to = ColorToRGB(ToColor);
  const int r0 = GetRValue(from), g0 = GetGValue(from), b0 = GetBValue(from);
  const int dr = GetRValue(to) - r0, dg = GetGValue(to) - g0, db = GetBValue(to) - b0;
  const int extent = Horizontal ? Rect.Width() : Rect.Height();
  for (int i = 0; i < Steps; ++i) {
    // Both edges come from the same rounded formula, so band i ends exactly where band i + 1
    // starts. An extent of 10 in 4 steps gives edges 0, 3, 5, 8, 10.
    const int a = MulDiv(i, extent, Steps);
    const int b = MulDiv(i + 1, extent, Steps);
    const TRect band = Horizontal ? TRect{Rect.Left + a, Rect.Top, Rect.Left + b, Rect.Bottom}
                                  : TRect{Rect.Left, Rect.Top + a, Rect.Right, Rect.Top + b};
    if (IsRectEmpty(band)) continue;
    const auto channel = [&](int start, int diff) {
      return static_cast<Byte>((start + MulDiv(i, diff, Steps - 1)) & 0xFF);
    };
    FillRect(band, RGB(channel(r0, dr), channel(g0, dg), channel(b0, db)));
  }
}
