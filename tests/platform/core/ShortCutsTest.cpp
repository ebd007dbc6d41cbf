/*
 * Checks shortcuts packed into one number: the key in the low byte, with 0x2000 for Shift, 0x4000
 * for Ctrl and 0x8000 for Alt. Each table row is packed, turned into text and unpacked again.
 */
#include <gtest/gtest.h>

#include "platform/core/ShortCuts.h"

namespace {

using S = TShiftStateE;

TEST(ShortCuts, PackingTable) {
  struct Case {
    Word key;
    TShiftState shift;
    TShortCut packed;
    const char* text;
  } cases[] = {
      {'C', {S::ssCtrl}, 0x4043, "Ctrl+C"},
      {0x2D, {S::ssShift}, 0x202D, "Shift+Ins"},
      {0x08, {S::ssAlt}, 0x8008, "Alt+BkSp"},
      {0x08, {S::ssShift, S::ssAlt}, 0xA008, "Shift+Alt+BkSp"},
      {'0', {S::ssShift, S::ssCtrl}, 0x6030, "Shift+Ctrl+0"},
      {0x21, {}, 0x0021, "PgUp"},
      {0x22, {S::ssCtrl, S::ssAlt, S::ssShift}, 0xE022, "Shift+Ctrl+Alt+PgDn"},
      {0x70, {}, 0x0070, "F1"},
      {0x87, {}, 0x0087, "F24"},
      {0x2E, {S::ssShift}, 0x202E, "Shift+Del"},
      {0x0D, {}, 0x000D, "Enter"},
      {0x61, {}, 0x0061, "Num 1"},
      {0xFF, {}, 0x00FF, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ShortCut(c.key, c.shift), c.packed);
    // The text names Shift, Ctrl and Alt in this order, however the set was written. A key without
    // a name gives an empty text.
    EXPECT_EQ(ShortCutToText(c.packed), c.text);
    Word key = 0;
    TShiftState shift;
    ShortCutToKey(c.packed, key, shift);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(shift, c.shift);
  }
}

TEST(ShortCuts, MouseButtonsAndWideKeysDoNotPack) {
  EXPECT_EQ(ShortCut('A', {S::ssCtrl, S::ssLeft, S::ssDouble}), 0x4041);
  // 0x100 does not fit the low byte, so the result is 0, without the Ctrl bit.
  EXPECT_EQ(ShortCut(0x100, {S::ssCtrl}), 0);
  EXPECT_EQ(ShortCutToText(0), "");
}

}  // namespace
