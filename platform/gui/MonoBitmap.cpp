/*
 * Builds one-bit images from packed rows of bits and recognises such images by their Qt format.
 */
#include "platform/gui/MonoBitmap.h"

#include "platform/gui/detail/Layer.h"

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (planes != 1 || bitsPerPixel != 1 || width <= 0 || height <= 0) return nullptr;
  layer::EnsureQt();
  auto* b = new HBITMAP__;
  // Index 0 is black and 1 white; a pattern brush recolours them.
  b->image = QImage(width, height, QImage::Format_MonoLSB);
  b->image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  // A new QImage has uninitialised pixels; this makes the bitmap black when bits is null.
  b->image.fill(0);
  if (bits) {
    // A width of 17 gives (17 + 15) / 16 * 2 = 4 bytes.
    const int stride = (width + 15) / 16 * 2;  // bytes a row, padded to 16 bits
    const auto* p = static_cast<const unsigned char*>(bits);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (p[y * stride + x / 8] & (0x80 >> (x % 8))) b->image.setPixel(x, y, 1);
  }
  return b;
}

bool IsMonochromeBitmap(HBITMAP bitmap) {
  return bitmap && (bitmap->image.format() == QImage::Format_MonoLSB ||
                    bitmap->image.format() == QImage::Format_Mono);
}
