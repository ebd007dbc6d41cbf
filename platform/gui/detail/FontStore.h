#pragma once
// Private to platform/gui: what measuring fonts found, kept by the key of
// the Qt font each was drawn with (MeasureFont, Gdi.cpp).

#include <QString>
#include <memory>
#include <unordered_map>

namespace layer {

struct FontMeasures;

// A font keeps its own measures when the store forgets them.
using MeasuredFontStore = std::unordered_map<QString, std::shared_ptr<FontMeasures>>;
MeasuredFontStore& MeasuredFonts();

}  // namespace layer
