/*
 * Converts between a key with its shift state and one 16-bit value, and turns that value into menu
 * text. Packing and unpacking mirror each other for the low byte and the three modifier bits.
 */
#include "platform/core/ShortCuts.h"

#include "platform/core/SysUtils.h"

TShortCut ShortCut(Word Key, TShiftState Shift) {
  // The bits above 0xFF hold the modifiers, so a larger key would read back as Shift, Ctrl or Alt.
  if (Key & 0xFF00) return 0;
  // 0x43 with Ctrl becomes 0x4043.
  TShortCut result = Key;
  if (Shift.Contains(TShiftStateE::ssShift)) result |= scShift;
  if (Shift.Contains(TShiftStateE::ssCtrl)) result |= scCtrl;
  if (Shift.Contains(TShiftStateE::ssAlt)) result |= scAlt;
  return result;
}

void ShortCutToKey(TShortCut ShortCut, Word& Key, TShiftState& Shift) {
  Key = ShortCut & 0xFF;
  Shift = TShiftState{};
  if (ShortCut & scShift) Shift.Include(TShiftStateE::ssShift);
  if (ShortCut & scCtrl) Shift.Include(TShiftStateE::ssCtrl);
  if (ShortCut & scAlt) Shift.Include(TShiftStateE::ssAlt);
}

namespace {

// An empty result means that the key has no name.
AnsiString KeyName(Word key) {
  switch (key) {
    case 0x08: return "BkSp";
    case 0x09: return "Tab";
    case 0x0D: return "Enter";
    case 0x1B: return "Esc";
    case 0x20: return "Space";
    case 0x21: return "PgUp";
    case 0x22: return "PgDn";
    case 0x23: return "End";
    case 0x24: return "Home";
    case 0x25: return "Left";
    case 0x26: return "Up";
    case 0x27: return "Right";
    case 0x28: return "Down";
    case 0x2D: return "Ins";
    case 0x2E: return "Del";
    default: break;
  }
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return AnsiString(1, static_cast<char>(key));
  AnsiString name;
  if (key >= 0x60 && key <= 0x69) {
    name = "Num ";
    name += static_cast<char>('0' + key - 0x60);
  } else if (key >= 0x70 && key <= 0x87) {
    // 0x70 less 0x6F is 1, so F1; 0x87 gives F24.
    name = "F";
    name += IntToStr(key - 0x6F);
  }
  return name;
}

}  // namespace

AnsiString ShortCutToText(TShortCut ShortCut) {
  const AnsiString name = KeyName(ShortCut & 0xFF);
  // Without a key name the modifiers are dropped too, so no bare "Ctrl+" comes out.
  if (name.empty()) return AnsiString();
  AnsiString result;
  if (ShortCut & scShift) result += "Shift+";
  if (ShortCut & scCtrl) result += "Ctrl+";
  if (ShortCut & scAlt) result += "Alt+";
  result += name;
  return result;
}
