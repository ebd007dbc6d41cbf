#pragma once
// Sounds of the desktop's sound scheme.

#include "platform/gui/Windows.h"

enum : DWORD {
  SND_SYNC = 0x0000, SND_ASYNC = 0x0001, SND_NODEFAULT = 0x0002, SND_NOSTOP = 0x0010,
  SND_ALIAS = 0x00010000, SND_FILENAME = 0x00020000,
};

// Plays the sound of a scheme event (SND_ALIAS). This desktop has no sound
// scheme, so no alias names a sound: the call answers false and, with
// SND_NODEFAULT, plays nothing (without it, the default beep).
bool PlaySound(const AnsiString& sound, void* module, DWORD flags);
