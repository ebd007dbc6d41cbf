#include "platform/gui/MMSystem.h"

bool PlaySound(const AnsiString& sound, void*, DWORD flags) {
  if (sound.empty()) return true;  // stops nothing: no sound is ever playing
  if (!(flags & SND_NODEFAULT)) MessageBeep(0);
  return false;
}
