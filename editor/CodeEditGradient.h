#pragma once
// Gradient fills: a rectangle cut into bands of colours running from one
// colour to another. The bands are handed to a fill routine, so the same
// computation serves every surface (the GUI layer passes its canvas's
// FillRect).

#include <functional>

#include "platform/core/Graphics.h"
#include "platform/core/Types.h"

// Fills Rect with a colour (a plain RGB value).
using TCodeFillRect = std::function<void(const TRect& Rect, TColor Color)>;

// Steps is limited to 2..256. A horizontal gradient cuts the width into
// Steps bands over the full height, a vertical one the height over the full
// width; band i has, per channel, From + MulDiv(i, To - From, Steps - 1), so
// the first band has FromColor and the last ToColor. System colours are
// resolved first. Empty bands are not filled.
void GradientFill(const TCodeFillRect& FillRect, TColor FromColor, TColor ToColor, bool Horizontal,
                  const TRect& Rect, int Steps);
