#pragma once
// Monochrome bitmaps from bit rows, as pattern brushes and masks use them.
// Bits of 1 are white and bits of 0 black; a pattern brush made of such a
// bitmap paints its 0 bits in the context's text colour and its 1 bits in
// the background colour.

#include "platform/gui/Gdi.h"

// A bitmap of planes 1 and bitsPerPixel 1 from rows of bits, the leftmost
// pixel in the highest bit, each row padded to a multiple of 16 bits. Other
// formats are refused (null).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
// Whether a bitmap is monochrome.
bool IsMonochromeBitmap(HBITMAP bitmap);
