#pragma once
// Memory for the pixels of window images, taken from the system's large
// pages where it has them. A window's first image is fresh memory, and
// every fresh page costs a fault on its first write: on a virtual machine
// that is far dearer than the write (a 700x500 window's 1.4 MB in small
// pages takes milliseconds, in one large page a fraction of one). Images
// are laid side by side in one reserved range, so a few windows share a
// large page instead of each rounding its own up.

#include <cstddef>

namespace layer {

// At least `bytes` of memory aligned to a page, or null when the range is
// full or the system gives none (the caller then takes it elsewhere).
unsigned char* TakePixelMemory(std::size_t bytes);
// Whether `data` was taken with TakePixelMemory.
bool IsPixelMemory(const unsigned char* data);
// Gives back what TakePixelMemory gave for the same `bytes`; large pages
// wholly free again go back to the system.
void GivePixelMemory(unsigned char* data, std::size_t bytes);

}  // namespace layer
