#pragma once
// Enumerations and event types of the document tab bar, shared by the bar,
// its drawing routines and its geometry.

#include <functional>

#include "platform/core/Types.h"

enum class TDocTabStyle { tsClassic, tsDotNet };
using enum TDocTabStyle;

enum class TDocTabPosition { pLeft, pRight, pTop, pBottom };
using enum TDocTabPosition;

enum class TCloseButtonPos { cbTabs, cbTabSet };
using enum TCloseButtonPos;

enum class TShowScroller { ssAuto, ssAlways };
using enum TShowScroller;

enum class TGradientDirection { gdVertical, gdHorizontal };
using enum TGradientDirection;

enum class TScrollPosition { spHorizontal, spVertical };
using enum TScrollPosition;

// Before the selection changes; NewTab is a collection index.
using TTabChangeEvent = std::function<void(TObject* Sender, int NewTab, bool& AllowChange)>;
// Before the selected tab closes; TabIndex is a collection index.
using TCanCloseEvent = std::function<void(TObject* Sender, int TabIndex, bool& CanClose)>;
// After the selection has moved away from a closing tab; a collection index.
using TTabCloseEvent = std::function<void(TObject* Sender, int TabIndex)>;
// After a drag moved a tab; display positions.
using TTabMovedEvent = std::function<void(TObject* Sender, int FromPos, int ToPos)>;
// Whenever a tab is measured; Index is a display position.
using TMeasureTabEvent = std::function<void(TObject* Sender, int Index, int& TabWidth)>;

namespace doctabs {

// True for the two positions whose tabs run down the side of the bar.
constexpr bool IsSide(TDocTabPosition p) { return p == pLeft || p == pRight; }

}  // namespace doctabs
