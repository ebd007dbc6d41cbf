// 32-bit bitmaps whose pixels the caller owns, copies of pixel memory to a
// context, alpha blending and gradient fills.

#include <QImage>
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gui/detail/Layer.h"

using namespace layer;

namespace {

// Only what this layer makes: 32 bits per pixel, uncompressed, rows top
// row first.
bool TopDown32(const BITMAPINFO* info) {
  // The tests run in this order because the header is read only after the null check. A negative
  // height marks rows stored from the top down, and INT_MIN is refused because the callers negate
  // the height and its negation does not fit an int.
  if (!info) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  return h.biSize >= sizeof(BITMAPINFOHEADER) && h.biBitCount == 32 && h.biCompression == BI_RGB &&
         h.biWidth > 0 && h.biHeight < 0 && h.biHeight != INT_MIN;
}

// Zero means no override: ScreenBitsPerPixel then answers 32. Negative values given to the setter
// become zero too, so they take an override away.
int ScreenBitsOverride = 0;

}  // namespace

namespace layer {
int ScreenBitsPerPixel() { return ScreenBitsOverride > 0 ? ScreenBitsOverride : 32; }
void SetScreenBitsPerPixel(int bits) { ScreenBitsOverride = std::max(bits, 0); }
}  // namespace layer

// The bitmap owns the pixel array, and its QImage is only a view over the same memory. What the
// caller writes through the returned pointer is therefore in the image at once, with no copy to
// bring up to date, and the pointer must not be used once the array is gone.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, void* section, DWORD) {
  // Cleared before the checks, so that a caller finds null in it after each of the failures below.
  if (bits) *bits = nullptr;
  if (!TopDown32(info) || usage != DIB_RGB_COLORS || section) return nullptr;
  const qint64 w = info->bmiHeader.biWidth;
  const qint64 h = -static_cast<qint64>(info->bmiHeader.biHeight);
  // Larger pictures than a QImage can address are refused.
  if (w * 4 > INT_MAX || w * h > INT_MAX / 4) return nullptr;
  EnsureQt();
  auto* b = new HBITMAP__;
  // The trailing () zeroes the pixels, so a new bitmap starts black. The nothrow form answers null
  // for a picture too large for memory, and that is turned into a null handle. A 100 x 50 picture
  // takes 5000 words, at 400 bytes a row.
  b->bits.reset(new (std::nothrow) std::uint32_t[static_cast<std::size_t>(w * h)]());
  if (!b->bits) {
    delete b;
    return nullptr;
  }
  b->image = QImage(reinterpret_cast<uchar*>(b->bits.get()), static_cast<int>(w), static_cast<int>(h),
                    static_cast<qsizetype>(w * 4), QImage::Format_RGB32);
  if (bits) *bits = b->bits.get();
  return b;
}

// The source rectangle is first made positive and cut out into an image of its own; StretchImage
// then does the scaling, the mirroring and the raster operation. Answers the number of source
// rows, or 0 on failure.
int StretchDIBits(HDC dc, int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc, int wSrc, int hSrc,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (!dc || !bits || !TopDown32(info) || usage != DIB_RGB_COLORS || wDest == 0 || hDest == 0 || wSrc == 0 ||
      hSrc == 0)
    return 0;
  const int w = info->bmiHeader.biWidth;
  const int h = -info->bmiHeader.biHeight;
  const QImage all(static_cast<const uchar*>(bits), w, h, static_cast<qsizetype>(w) * 4, QImage::Format_RGB32);
  // A negative extent runs back from the start pixel, which is included: xSrc 9 with wSrc -10
  // gives left 9 - 10 + 1 = 0 and width 10.
  const QRect sr(wSrc < 0 ? xSrc + wSrc + 1 : xSrc, hSrc < 0 ? ySrc + hSrc + 1 : ySrc, std::abs(wSrc),
                 std::abs(hSrc));
  // What lies outside the pixels is black, as BitBlt leaves it.
  QImage part(sr.size(), QImage::Format_RGB32);
  part.fill(0);
  // When the two rectangles do not meet, the result is an empty QRect whose bottom lies above its
  // top, so the copy loop does not run and the part stays black.
  const QRect inside = sr.intersected(all.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    std::memcpy(part.scanLine(y - sr.top()) + (inside.left() - sr.left()) * 4, all.constScanLine(y) + inside.left() * 4,
                static_cast<std::size_t>(inside.width()) * 4);
  // Each axis is mirrored only when the signs of its two extents differ; two negative extents
  // cancel out.
  if (!StretchImage(dc, xDest, yDest, wDest, hDest, part, (wDest < 0) != (wSrc < 0), (hDest < 0) != (hSrc < 0), rop))
    return 0;
  return std::abs(hSrc);
}

bool AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION blend) {
  if (!dst || !src || w <= 0 || h <= 0 || sw <= 0 || sh <= 0 || blend.BlendOp != AC_SRC_OVER) return false;
  // Both sides are read into images, blended there and written back in one go, so the target is
  // left as it was when either read fails.
  QImage part = ContextPixels(src, QRect(sx, sy, sw, sh));
  if (part.isNull()) return false;
  if (part.size() != QSize(w, h)) part = part.scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  part = part.convertToFormat(QImage::Format_RGB32);
  QImage under = ContextPixels(dst, QRect(x, y, w, h)).convertToFormat(QImage::Format_RGB32);
  if (under.isNull()) return false;
  const std::uint32_t k = blend.SourceConstantAlpha;
  const bool perPixel = blend.AlphaFormat & AC_SRC_ALPHA;
  for (int yy = 0; yy < h; ++yy) {
    auto* s = reinterpret_cast<const std::uint32_t*>(part.constScanLine(yy));
    auto* d = reinterpret_cast<std::uint32_t*>(under.scanLine(yy));
    for (int xx = 0; xx < w; ++xx) {
      const std::uint32_t sp = s[xx], dp = d[xx];
      // The source's share of each channel in 1/255 x 1/255 and the
      // destination's.
      const std::uint32_t srcAlpha = perPixel ? (sp >> 24) * k : 255 * 255;
      std::uint32_t out = 0;
      for (int shift = 0; shift <= 16; shift += 8) {
        const std::uint32_t sc = (sp >> shift) & 0xFF, dc = (dp >> shift) & 0xFF;
        // With per-pixel alpha the source channels are taken as already multiplied by their alpha,
        // so they are scaled by k alone. Half the divisor is added to round. With a constant alpha
        // of 128, source 200 over 100 gives (200*128 + 100*127 + 127) / 255 = 150.
        const std::uint32_t v = perPixel ? (sc * k * 255 + dc * (255 * 255 - srcAlpha) + 255 * 255 / 2) / (255 * 255)
                                         : (sc * k + dc * (255 - k) + 127) / 255;
        // A channel larger than its own alpha could pass 255 and spill into the neighbouring
        // channel, hence the cap.
        out |= std::min<std::uint32_t>(v, 255) << shift;
      }
      d[xx] = out | 0xFF000000u;
    }
  }
  return PutContextPixels(dst, x, y, under);
}

bool GradientFill(HDC dc, const TRIVERTEX* v, ULONG nVertices, const void* mesh, ULONG nMesh, ULONG mode) {
  if (!dc || !v || !mesh || (mode != GRADIENT_FILL_RECT_H && mode != GRADIENT_FILL_RECT_V)) return false;
  const auto* rects = static_cast<const GRADIENT_RECT*>(mesh);
  for (ULONG i = 0; i < nMesh; ++i) {
    // Indices are checked as each rectangle is reached, so a bad one ends the call with the
    // rectangles before it already painted.
    if (rects[i].UpperLeft >= nVertices || rects[i].LowerRight >= nVertices) return false;
    const TRIVERTEX& a = v[rects[i].UpperLeft];
    const TRIVERTEX& b = v[rects[i].LowerRight];
    // The right and bottom edges are exclusive while QRect takes inclusive corners: x from 10 to
    // 20 covers pixels 10 to 19.
    const QRect r = QRect(QPoint(std::min(a.x, b.x), std::min(a.y, b.y)), QPoint(std::max(a.x, b.x) - 1, std::max(a.y, b.y) - 1));
    if (r.isEmpty()) continue;
    // Colours run from the first vertex's at the leading edge towards the
    // second's; channel values are 16-bit, shown by their high byte.
    const bool horz = mode == GRADIENT_FILL_RECT_H;
    const int n = horz ? r.width() : r.height();
    const bool reversed = horz ? a.x > b.x : a.y > b.y;
    const TRIVERTEX& from = reversed ? b : a;
    const TRIVERTEX& to = reversed ? a : b;
    QImage img(r.size(), QImage::Format_RGB32);
    for (int k = 0; k < n; ++k) {
      auto channel = [&](Word c1, Word c2) {
        // Computed in 64 bits and signed, as the second value may be the smaller. Dividing by n
        // means the end colour itself is not reached: 0 to 0xFF00 over 4 pixels shows 0, 63, 127,
        // 191.
        const qint64 c = c1 + (static_cast<qint64>(c2) - c1) * k / n;
        return static_cast<std::uint32_t>(c >> 8) & 0xFF;
      };
      const std::uint32_t px = 0xFF000000u | (channel(from.Red, to.Red) << 16) | (channel(from.Green, to.Green) << 8) |
                               channel(from.Blue, to.Blue);
      if (horz)
        for (int y = 0; y < r.height(); ++y) reinterpret_cast<std::uint32_t*>(img.scanLine(y))[k] = px;
      else
        std::fill_n(reinterpret_cast<std::uint32_t*>(img.scanLine(k)), r.width(), px);
    }
    if (!PutContextPixels(dc, r.left(), r.top(), img)) return false;
  }
  return true;
}

COLORREF GetNearestColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  color &= 0xFFFFFF;
  if (ScreenBitsPerPixel() >= 15) return color;
  // The 16 colours of a low-colour screen.
  static const COLORREF standard[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                        0x808000, 0xC0C0C0, 0x808080, 0x0000FF, 0x00FF00, 0x00FFFF,
                                        0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
  COLORREF best = standard[0];
  long bestDist = LONG_MAX;
  for (COLORREF c : standard) {
    long dist = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
      const long d = static_cast<long>((c >> shift) & 0xFF) - static_cast<long>((color >> shift) & 0xFF);
      dist += d * d;
    }
    // The strict comparison lets the earlier entry win a tie: 0x000040 is equally far from
    // 0x000000 and 0x000080 and becomes black.
    if (dist < bestDist) bestDist = dist, best = c;
  }
  return best;
}
