#pragma once
// Keys and their names as the desktop's keyboard reports them: virtual keys
// to scan codes and characters, and the names of keys (the English names of
// the US keyboard, as Windows gives them).

#include "platform/gui/Windows.h"

enum : UINT {
  MAPVK_VK_TO_VSC = 0,   // the key's scan code (without the extended-key bit)
  MAPVK_VSC_TO_VK = 1,   // the virtual key of a scan code
  MAPVK_VK_TO_CHAR = 2,  // the character the key types unshifted; 0 for none
};
// 0 where the key has no answer of the asked kind.
UINT MapVirtualKey(UINT code, UINT mapType);

// The name of a key from key-message data: bits 16-23 hold the scan code,
// bit 24 marks an extended key. The name goes into buffer (at most size - 1
// characters and a terminating 0); answers its length, 0 for an unknown key.
int GetKeyNameText(LONG lParam, char16_t* buffer, int size);
