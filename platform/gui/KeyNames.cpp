/*
 * Answers questions about keys from one constant table: virtual key to scan code, scan code to
 * virtual key, virtual key to character, and key-message data to a printable name. MapVirtualKey
 * and GetKeyNameText both walk the table from the top and take the first row that fits, so the
 * order of rows decides which one wins where a scan code occurs twice. A changed row therefore
 * alters the mappings and the names together. No call leaves state behind, so calls may come in
 * any order.
 */
#include "platform/gui/KeyNames.h"

#include <algorithm>
#include <array>

namespace {

// One key of the US keyboard: its virtual key, scan code (0x100 marks an
// extended key), unshifted character and name.
struct KeyRow {
  // 0 marks a row that serves only GetKeyNameText; searches by or for a virtual key pass over it.
  Word vk;
  // Kept with the 0x100 mark, which is what tells Home (0x147) from the keypad's 7 (0x47).
  Word scan;
  // 0 where the key has no character; letters stand in upper case.
  char16_t ch;
  // Null makes GetKeyNameText use ch as the name; if ch is 0 too, the row gives no name.
  const char16_t* name;
};

// Keys whose name is their character carry a null name.
constexpr KeyRow kKeys[] = {
    {VK_ESCAPE, 0x01, 0x1B, u"Esc"},
    {'1', 0x02, u'1', nullptr}, {'2', 0x03, u'2', nullptr}, {'3', 0x04, u'3', nullptr},
    {'4', 0x05, u'4', nullptr}, {'5', 0x06, u'5', nullptr}, {'6', 0x07, u'6', nullptr},
    {'7', 0x08, u'7', nullptr}, {'8', 0x09, u'8', nullptr}, {'9', 0x0A, u'9', nullptr},
    {'0', 0x0B, u'0', nullptr},
    {VK_OEM_MINUS, 0x0C, u'-', nullptr}, {VK_OEM_PLUS, 0x0D, u'=', nullptr},
    {VK_BACK, 0x0E, 0x08, u"Backspace"}, {VK_TAB, 0x0F, 0x09, u"Tab"},
    {'Q', 0x10, u'Q', nullptr}, {'W', 0x11, u'W', nullptr}, {'E', 0x12, u'E', nullptr},
    {'R', 0x13, u'R', nullptr}, {'T', 0x14, u'T', nullptr}, {'Y', 0x15, u'Y', nullptr},
    {'U', 0x16, u'U', nullptr}, {'I', 0x17, u'I', nullptr}, {'O', 0x18, u'O', nullptr},
    {'P', 0x19, u'P', nullptr}, {VK_OEM_4, 0x1A, u'[', nullptr}, {VK_OEM_6, 0x1B, u']', nullptr},
    {VK_RETURN, 0x1C, 0x0D, u"Enter"}, {VK_CONTROL, 0x1D, 0, u"Ctrl"},
    {'A', 0x1E, u'A', nullptr}, {'S', 0x1F, u'S', nullptr}, {'D', 0x20, u'D', nullptr},
    {'F', 0x21, u'F', nullptr}, {'G', 0x22, u'G', nullptr}, {'H', 0x23, u'H', nullptr},
    {'J', 0x24, u'J', nullptr}, {'K', 0x25, u'K', nullptr}, {'L', 0x26, u'L', nullptr},
    {VK_OEM_1, 0x27, u';', nullptr}, {VK_OEM_7, 0x28, u'\'', nullptr},
    {VK_OEM_3, 0x29, u'`', nullptr}, {VK_SHIFT, 0x2A, 0, u"Shift"},
    {VK_OEM_5, 0x2B, u'\\', nullptr},
    {'Z', 0x2C, u'Z', nullptr}, {'X', 0x2D, u'X', nullptr}, {'C', 0x2E, u'C', nullptr},
    {'V', 0x2F, u'V', nullptr}, {'B', 0x30, u'B', nullptr}, {'N', 0x31, u'N', nullptr},
    {'M', 0x32, u'M', nullptr}, {VK_OEM_COMMA, 0x33, u',', nullptr},
    {VK_OEM_PERIOD, 0x34, u'.', nullptr}, {VK_OEM_2, 0x35, u'/', nullptr},
    {VK_RSHIFT, 0x36, 0, u"Right Shift"}, {VK_MULTIPLY, 0x37, u'*', u"Num *"},
    {VK_MENU, 0x38, 0, u"Alt"}, {VK_SPACE, 0x39, u' ', u"Space"},
    {VK_CAPITAL, 0x3A, 0, u"Caps Lock"},
    {VK_F1, 0x3B, 0, u"F1"}, {VK_F2, 0x3C, 0, u"F2"}, {VK_F3, 0x3D, 0, u"F3"},
    {VK_F4, 0x3E, 0, u"F4"}, {VK_F5, 0x3F, 0, u"F5"}, {VK_F6, 0x40, 0, u"F6"},
    {VK_F7, 0x41, 0, u"F7"}, {VK_F8, 0x42, 0, u"F8"}, {VK_F9, 0x43, 0, u"F9"},
    {VK_F10, 0x44, 0, u"F10"},
    // The scan code 0x45 is Pause; with the extended bit it is Num Lock.
    {VK_PAUSE, 0x45, 0, u"Pause"}, {VK_NUMLOCK, 0x145, 0, u"Num Lock"},
    {VK_SCROLL, 0x46, 0, u"Scroll Lock"},
    {VK_NUMPAD0 + 7, 0x47, u'7', u"Num 7"}, {VK_NUMPAD0 + 8, 0x48, u'8', u"Num 8"},
    {VK_NUMPAD0 + 9, 0x49, u'9', u"Num 9"}, {VK_SUBTRACT, 0x4A, u'-', u"Num -"},
    {VK_NUMPAD0 + 4, 0x4B, u'4', u"Num 4"}, {VK_NUMPAD0 + 5, 0x4C, u'5', u"Num 5"},
    {VK_NUMPAD0 + 6, 0x4D, u'6', u"Num 6"}, {VK_ADD, 0x4E, u'+', u"Num +"},
    {VK_NUMPAD0 + 1, 0x4F, u'1', u"Num 1"}, {VK_NUMPAD0 + 2, 0x50, u'2', u"Num 2"},
    {VK_NUMPAD0 + 3, 0x51, u'3', u"Num 3"}, {VK_NUMPAD0, 0x52, u'0', u"Num 0"},
    {VK_DECIMAL, 0x53, u'.', u"Num Del"}, {VK_SNAPSHOT, 0x54, 0, u"Sys Req"},
    {VK_OEM_102, 0x56, u'\\', nullptr}, {VK_F11, 0x57, 0, u"F11"}, {VK_F12, 0x58, 0, u"F12"},
    {VK_F12 + 1, 0x64, 0, u"F13"}, {VK_F12 + 2, 0x65, 0, u"F14"}, {VK_F12 + 3, 0x66, 0, u"F15"},
    {VK_F12 + 4, 0x67, 0, u"F16"}, {VK_F12 + 5, 0x68, 0, u"F17"}, {VK_F12 + 6, 0x69, 0, u"F18"},
    {VK_F12 + 7, 0x6A, 0, u"F19"}, {VK_F12 + 8, 0x6B, 0, u"F20"}, {VK_F12 + 9, 0x6C, 0, u"F21"},
    {VK_F12 + 10, 0x6D, 0, u"F22"}, {VK_F12 + 11, 0x6E, 0, u"F23"}, {VK_F24, 0x76, 0, u"F24"},
    // Extended keys. Their virtual keys map to the scan code without the
    // extended bit, so that Home answers the scan code of the keypad's 7.
    {VK_RCONTROL, 0x11D, 0, u"Right Ctrl"}, {VK_DIVIDE, 0x135, u'/', u"Num /"},
    {VK_RMENU, 0x138, 0, u"Right Alt"},
    {VK_HOME, 0x147, 0, u"Home"}, {VK_UP, 0x148, 0, u"Up"}, {VK_PRIOR, 0x149, 0, u"Page Up"},
    {VK_LEFT, 0x14B, 0, u"Left"}, {VK_RIGHT, 0x14D, 0, u"Right"}, {VK_END, 0x14F, 0, u"End"},
    {VK_DOWN, 0x150, 0, u"Down"}, {VK_NEXT, 0x151, 0, u"Page Down"},
    {VK_INSERT, 0x152, 0, u"Insert"}, {VK_DELETE, 0x153, 0, u"Delete"},
    {VK_LWIN, 0x15B, 0, u"Left Windows"}, {VK_RWIN, 0x15C, 0, u"Right Windows"},
    {VK_APPS, 0x15D, 0, u"Application"},
    // Names of scan codes without a key row of their own.
    {0, 0x11C, 0, u"Num Enter"}, {0, 0x137, 0, u"Prnt Scrn"},
    // Left and right variants of the modifiers share the scan codes.
    {VK_LSHIFT, 0x2A, 0, nullptr}, {VK_LCONTROL, 0x1D, 0, nullptr}, {VK_LMENU, 0x38, 0, nullptr},
};

// Finds the first row of a virtual key, else null. The test for 0 keeps a vk of 0 from matching
// the rows that exist only for their names.
const KeyRow* ByVk(UINT vk) {
  for (const KeyRow& k : kKeys)
    if (k.vk != 0 && k.vk == vk) return &k;
  return nullptr;
}

}  // namespace

UINT MapVirtualKey(UINT code, UINT mapType) {
  switch (mapType) {
    case MAPVK_VK_TO_VSC: {
      const KeyRow* k = ByVk(code);
      // The mask drops the extended mark: VK_HOME is stored as 0x147 and answers 0x47, the same as
      // VK_NUMPAD0 + 7.
      return k ? (k->scan & 0xFF) : 0;
    }
    // The whole code is compared, extended mark included, so 0x47 gives VK_NUMPAD0 + 7 and 0x147
    // gives VK_HOME. For 0x2A the VK_SHIFT row stands before VK_LSHIFT and wins; moving the
    // left-hand variants up would change the answer.
    case MAPVK_VSC_TO_VK:
      for (const KeyRow& k : kKeys)
        if (k.vk != 0 && k.scan == code) return k.vk;
      return 0;
    case MAPVK_VK_TO_CHAR: {
      const KeyRow* k = ByVk(code);
      return k ? k->ch : 0;
    }
  }
  return 0;
}

int GetKeyNameText(LONG lParam, char16_t* buffer, int size) {
  // Without room for even the terminating 0, nothing is written.
  if (!buffer || size <= 0) return 0;
  // Rebuilds the table's form of the scan code: 0x01470001 gives 0x147 (Home), while 0x00470001
  // gives 0x47 (Num 7). The masks also discard the repeat count and the state bits.
  const Word scan = static_cast<Word>(((lParam >> 16) & 0xFF) | ((lParam >> 24) & 1 ? 0x100 : 0));
  std::u16string name;
  for (const KeyRow& k : kKeys) {
    // A row with neither name nor character cannot answer, so the search goes on past it.
    if (k.scan != scan || (!k.name && k.ch == 0)) continue;
    name = k.name ? std::u16string(k.name) : std::u16string(1, k.ch);
    break;
  }
  // A long name is cut to leave room for the terminator: "Backspace" with size 4 becomes "Bac" and
  // answers 3. An unknown key leaves name empty, so the buffer gets just the 0.
  const int n = std::min(static_cast<int>(name.size()), size - 1);
  std::copy_n(name.begin(), n, buffer);
  buffer[n] = 0;
  return n;
}
