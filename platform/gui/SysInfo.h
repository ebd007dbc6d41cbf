#pragma once
// The platform version the layer reports: the NT platform, version 5.1,
// which is what the components' version tests expect of the system.

#include "platform/gui/Windows.h"

enum : int { VER_PLATFORM_WIN32s = 0, VER_PLATFORM_WIN32_WINDOWS = 1, VER_PLATFORM_WIN32_NT = 2 };

inline constexpr int Win32Platform = VER_PLATFORM_WIN32_NT;
inline constexpr int Win32MajorVersion = 5;
inline constexpr int Win32MinorVersion = 1;
inline constexpr int Win32BuildNumber = 2600;

// The major version in the low byte, the minor one in the next byte, the
// build number in the high word (bit 31 clear: the NT platform).
inline constexpr DWORD GetVersion() {
  return static_cast<DWORD>(Win32MajorVersion) | (static_cast<DWORD>(Win32MinorVersion) << 8) |
         (static_cast<DWORD>(Win32BuildNumber) << 16);
}

// Whether the layer performs a function the components bind by name at run
// time (layered windows, monitors ...): true only where it does it for
// real here; the transparency calls only while a compositing manager runs.
bool IsFunctionPresent(const AnsiString& name);
