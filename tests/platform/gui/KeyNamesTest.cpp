/*
 * Checks how virtual keys, scan codes and characters map to one another, the English key names,
 * and the platform version reported. For a name, a virtual key goes through MapVirtualKey to a
 * scan code, which is put in an lParam the way a key message carries it and handed to
 * GetKeyNameText. Names that depend on the extended bit are asked for with an lParam built by
 * hand.
 */
#include <gtest/gtest.h>

#include "platform/gui/KeyNames.h"
#include "platform/gui/SysInfo.h"

namespace {

std::u16string Name(LONG lParam, int size = 256) {
  // Filled with # so that the zero found at n proves a terminator was written. The size must be at
  // least 1.
  std::u16string buf(static_cast<size_t>(size), u'#');
  int n = GetKeyNameText(lParam, buf.data(), size);
  EXPECT_EQ(buf[static_cast<size_t>(n)], 0);
  return buf.substr(0, static_cast<size_t>(n));
}

// The scan code sits in lParam from bit 16 up.
std::u16string NameOfVk(Word vk) { return Name(static_cast<LONG>(MapVirtualKey(vk, MAPVK_VK_TO_VSC) << 16)); }

}  // namespace

TEST(KeyNamesTest, VirtualKeysMapToScanCodesAndCharacters) {
  struct Case {
    Word vk;
    UINT scan;
    UINT ch;
  } cases[] = {
      {'A', 0x1E, 'A'},          {'0', 0x0B, '0'},         {VK_NUMPAD0 + 7, 0x47, '7'},
      {VK_OEM_MINUS, 0x0C, '-'}, {VK_BACK, 0x0E, 0x08},    {VK_F5, 0x3F, 0},
      {VK_HOME, 0x47, 0},        {VK_DELETE, 0x53, 0},     {VK_DIVIDE, 0x35, '/'},
      {VK_LSHIFT, 0x2A, 0},      {0xFF, 0, 0},
  };
  for (const Case& c : cases) {
    // A key without a mapping, such as 0xFF, gives 0.
    EXPECT_EQ(MapVirtualKey(c.vk, MAPVK_VK_TO_VSC), c.scan) << c.vk;
    EXPECT_EQ(MapVirtualKey(c.vk, MAPVK_VK_TO_CHAR), c.ch) << c.vk;
  }
  EXPECT_EQ(MapVirtualKey(0x1E, MAPVK_VSC_TO_VK), 'A');
}

TEST(KeyNamesTest, KeyNamesAreTheEnglishNames) {
  EXPECT_EQ(NameOfVk(VK_F5), u"F5");
  EXPECT_EQ(NameOfVk(VK_F12), u"F12");
  EXPECT_EQ(NameOfVk('Q'), u"Q");
  EXPECT_EQ(NameOfVk(VK_OEM_4), u"[");
  EXPECT_EQ(NameOfVk(VK_BACK), u"Backspace");
  EXPECT_EQ(NameOfVk(VK_ESCAPE), u"Esc");
  EXPECT_EQ(NameOfVk(VK_ADD), u"Num +");
  // Extended keys map without their extended bit: Home names the keypad's 7.
  EXPECT_EQ(NameOfVk(VK_HOME), u"Num 7");
  EXPECT_EQ(Name((0x47 << 16) | (1 << 24)), u"Home");
  EXPECT_EQ(Name((0x53 << 16) | (1 << 24)), u"Delete");
  EXPECT_EQ(Name((0x1D << 16) | (1 << 24)), u"Right Ctrl");
  EXPECT_EQ(Name(0x7F << 16), u"");
  // A short buffer keeps what fits and the terminator.
  EXPECT_EQ(Name(0x0E << 16, 5), u"Back");
}

TEST(KeyNamesTest, ThePlatformIsNtFivePointOne) {
  EXPECT_EQ(Win32Platform, VER_PLATFORM_WIN32_NT);
  // The low byte is the major version and the next one the minor.
  EXPECT_EQ(GetVersion() & 0xFF, 5u);
  EXPECT_EQ((GetVersion() >> 8) & 0xFF, 1u);
  EXPECT_EQ(GetVersion() & 0x80000000u, 0u);
}
