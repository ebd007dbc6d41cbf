#pragma once
// Keyboard and mouse vocabulary shared by the non-visual classes and the
// GUI layer: shift states, mouse buttons, cursor identifiers and the class
// library's 16-bit shortcut packing.

#include <cstdint>

#include "platform/core/Cursors.h"
#include "platform/core/Types.h"

// Shift keys and mouse buttons held during an input event. As a byte, the
// low three bits are Shift 1, Alt 2, Ctrl 4.
enum class TShiftStateE { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateE>;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// A screen cursor: 0 the control's default, negative values the stock
// shapes of the class library (TCursor and the cr* identifiers).

// A key and its shift state in 16 bits: the virtual key in the low byte,
// Shift 0x2000, Ctrl 0x4000, Alt 0x8000.
using TShortCut = Word;
inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// Packs a key and the Shift, Ctrl and Alt parts of a shift state (mouse
// buttons are ignored). A key above 0xFF does not fit and gives 0.
TShortCut ShortCut(Word Key, TShiftState Shift);
// Unpacks a shortcut into its key and shift state.
void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift);
// The text of a shortcut as menus show it: "Shift+", "Ctrl+", "Alt+" in this
// order before the key's name ("Ctrl+C", "Shift+Ins", "Alt+BkSp"); the empty
// string for 0 and for keys without a name.
AnsiString ShortCutToText(TShortCut ShortCut);
