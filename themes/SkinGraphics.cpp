// 32-bit images, blending, resampling, colour effects, the strip list, the
// PNG picture class and the themed image list.

#include "themes/SkinGraphics.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/MonoBitmap.h"
#include "themes/SkinGraphicsPNG.h"
#include "themes/SkinGraphicsZLIB.h"

namespace {

// The division table, built when first wanted (most programs never
// un-premultiply an image; building it takes every quotient of two bytes).
struct Tables {
  // The row is picked by the opacity and the column by the channel, so the quotient c x 255 / o
  // sits at o * 256 + c.
  std::vector<Byte> division;  // [o][c]
  Tables() : division(256 * 256) {
    // Testing o <= c first also covers o = 0, so there is no division by zero, and it caps at 255
    // what would not fit a byte. For o = 128, c = 64 the quotient is 127.5, which lrint takes to
    // the even 128.
    for (int o = 0; o < 256; ++o)
      for (int c = 0; c < 256; ++c)
        division[o * 256 + c] =
            o <= c ? Byte(255) : static_cast<Byte>(std::lrint(static_cast<double>(c) * 255.0 / o));
  }
};

const Tables& T() {
  // A function-local static is built on the first call, and the language makes that safe when
  // several threads arrive together.
  static const Tables t;
  return t;
}

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
  // Rectangles that do not meet collapse to zero size instead of a negative one. Spans 0..10 and
  // 20..30 first give 20..10, then 20..20, so callers can take widths and run loops without
  // another test.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}
bool EmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

}  // namespace

// c x o / 255 rounded (never a half: 255 is odd), as the alpha byte.
Cardinal OpacityAlpha(Byte Opacity, Byte Alpha) {
  // The result is already shifted into the top byte, ready to be joined with a 24-bit colour.
  // Alpha 255 at opacity 128 gives (32640 + 127) / 255 = 128.
  return static_cast<Cardinal>((static_cast<int>(Alpha) * Opacity + 127) / 255) << 24;
}
Byte DivisionTable(Byte O, Byte C) { return T().division[O * 256 + C]; }

namespace {

// BlendPixel without a branch: at a = 0 the mix gives the target's colour,
// at 255 the source's; only the alpha byte differs between the cases: the
// target's, 255, or 0 for a mix.
inline Cardinal BlendOne(Cardinal s, Cardinal d) {
  const Cardinal a = s >> 24;
  // Stretches 0..255 to 0..256, so that full alpha becomes a weight of exactly 256 and the shift
  // by 8 returns the source unchanged. 127 stays 127, 128 becomes 129.
  const Cardinal a1 = a + (a >> 7);
  // Red and blue are mixed in one multiplication. Each has 16 bits to itself and reaches at most
  // 255 x 256 + 127 = 65407, so blue cannot carry into red. Red 255 of alpha 128 over red 0 gives
  // (255 x 129 + 127) >> 8 = 128.
  const Cardinal rb = (((s & 0xFF00FF) * a1 + (d & 0xFF00FF) * (256 - a1) + 0x7F007F) >> 8) & 0xFF00FF;
  const Cardinal g = (((s & 0xFF00) * a1 + (d & 0xFF00) * (256 - a1) + 0x7F00) >> 8) & 0xFF00;
  const Cardinal top = a == 0 ? (d & 0xFF000000) : a == 255 ? 0xFF000000 : 0;
  return rb | g | top;
}

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Four pixels at once, each channel in 16 bits: c x a' + t x (256 - a')
// + 127 stays below 65536, so the channels of BlendPixel's red-and-blue
// word come out the same one by one.
using TBytes16 = std::uint8_t __attribute__((vector_size(16)));
using TWords8 = std::uint16_t __attribute__((vector_size(16)));
using TPixels4 = std::uint32_t __attribute__((vector_size(16)));

// Two pixels' channels (blue, green, red, alpha each), one to a word.
inline TWords8 Blend2(TWords8 s, TWords8 d) {
  // Copies each pixel's alpha, words 3 and 7, over all four of its channels, so that one vector
  // multiplication weights them alike.
  const TWords8 a = __builtin_shufflevector(s, s, 3, 3, 3, 3, 7, 7, 7, 7);
  const TWords8 a1 = a + (a >> 7);
  // The alpha words are mixed along with the colours; BlendFour masks that result away and sets
  // the alpha byte itself.
  return (s * a1 + d * (256 - a1) + 127) >> 8;
}

// Does what BlendOne does, for four neighbouring pixels. Both inputs are loaded in full before the
// store, and memcpy is used because the rows need not start on a 16-byte boundary.
void BlendFour(const Cardinal* Src, Cardinal* Dst) {
  TBytes16 s, d;
  std::memcpy(&s, Src, 16);
  std::memcpy(&d, Dst, 16);
  const TBytes16 z = {};
  // Pairing each byte with a zero byte after it makes a 16-bit word only where the low byte comes
  // first, hence the byte order test around this code.
  const auto low = [&](TBytes16 v) {
    return reinterpret_cast<TWords8>(
        __builtin_shufflevector(v, z, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
  };
  const auto high = [&](TBytes16 v) {
    return reinterpret_cast<TWords8>(
        __builtin_shufflevector(v, z, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
  };
  const TBytes16 lo = reinterpret_cast<TBytes16>(Blend2(low(s), low(d)));
  const TBytes16 hi = reinterpret_cast<TBytes16>(Blend2(high(s), high(d)));
  // Each mixed word is at most 255, so its low byte, the even positions, holds the whole result.
  const TPixels4 mixed = reinterpret_cast<TPixels4>(
      __builtin_shufflevector(lo, hi, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30));
  const TPixels4 sp = reinterpret_cast<TPixels4>(s), dp = reinterpret_cast<TPixels4>(d);
  const TPixels4 a = sp >> 24;
  // A vector comparison yields all ones or all zeros per pixel. These masks replace BlendOne's
  // conditions: the target's alpha where the source is clear, 255 where it is opaque, and 0 for
  // the rest.
  const TPixels4 clear = reinterpret_cast<TPixels4>(a == 0), opaque = reinterpret_cast<TPixels4>(a == 255);
  const TPixels4 out = (mixed & 0xFFFFFF) | (dp & 0xFF000000 & clear) | (0xFF000000 & opaque);
  std::memcpy(Dst, &out, 16);
}
#endif

}  // namespace

// Blends straight (not premultiplied) source pixels over the target in place. A count of 7 takes
// one group of four and three single pixels; both ways round alike, so the split does not show.
// Pixels that were truly mixed end with alpha 0, so the result is meant for a screen-like target
// and not for another alpha blend.
void BlendRow(const Cardinal* Src, Cardinal* Dst, int Count) {
  int i = 0;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  for (; i + 4 <= Count; i += 4) BlendFour(Src + i, Dst + i);
#endif
  for (; i < Count; ++i) Dst[i] = BlendOne(Src[i], Dst[i]);
}

// A TColor keeps red in its low byte while a pixel keeps blue there, so the two are swapped:
// 0x0000FF becomes 0xFF0000. The two special colours are answered before ColorToRGB and come out
// opaque; for others the top byte passes through, and callers that need a bare colour mask it off.
Cardinal ColorToPixel(TColor Color) {
  if (Color == clNone) return 0xFFFFFFFF;
  if (Color == clDefault) return 0xFF000000;
  const auto c = static_cast<Cardinal>(ColorToRGB(Color));
  return (c & 0xFF000000) | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

void DIB32Error() { throw EDIB32Error("Invalid parameters"); }

// ---------------------------------------------------------------------------
// TDIB32

TDIB32::~TDIB32() { FreeImage(); }

void TDIB32::FreeImage() {
  if (dc_) {
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back in first.
    SelectObject(dc_, oldBitmap_);
    DeleteDC(dc_);
  }
  if (bitmap_) DeleteObject(bitmap_);
  // Everything is reset, so a second call does nothing. The pixels belong to the bitmap and went
  // with it, which is why bits_ is dropped and not freed.
  dc_ = nullptr;
  bitmap_ = nullptr;
  oldBitmap_ = nullptr;
  bits_ = nullptr;
  width_ = height_ = 0;
  clip_ = TRect();
}

void TDIB32::SetSize(int AWidth, int AHeight, bool KeepContent) {
  AWidth = std::max(AWidth, 0);
  AHeight = std::max(AHeight, 0);
  // An unchanged size returns before anything is touched: the pixels and the clip stay, even when
  // KeepContent is false.
  if (AWidth == width_ && AHeight == height_) return;
  // Keeps the byte count within an int. The test comes before FreeImage, so a refused size leaves
  // the present image as it was.
  if (AWidth > 0 && AHeight > 0 && static_cast<Int64>(AWidth) * AHeight > INT_MAX / 4)
    throw EDIB32Error("Invalid image dimensions");
  std::vector<Cardinal> old;
  const int oldW = width_, oldH = height_;
  // The old pixels must be copied out now, because FreeImage releases the memory bits_ points
  // into.
  if (KeepContent && bits_) old.assign(bits_, bits_ + static_cast<std::size_t>(oldW) * oldH);
  FreeImage();
  if (AWidth >= 1 && AHeight >= 1) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = AWidth;
    // A negative height asks for rows stored top down, so row 0 comes first in memory and the
    // image can be walked as one run of pixels.
    bi.bmiHeader.biHeight = -AHeight;
    bi.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    ScopeGuard release([&] { ReleaseDC(nullptr, screen); });
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bmp) throw EOSError("Not enough memory for an image of " + IntToStr(AWidth) + " x " + IntToStr(AHeight));
    HDC dc = CreateCompatibleDC(screen);
    if (!dc) {
      // The members are not set yet, so nothing else would release this bitmap. They are filled in
      // below once both handles exist; a failure in this block leaves the object as an empty
      // image.
      DeleteObject(bmp);
      throw EOSError("Cannot create a memory device context");
    }
    bitmap_ = bmp;
    dc_ = dc;
    oldBitmap_ = SelectObject(dc_, bitmap_);
    bits_ = static_cast<Cardinal*>(bits);
    width_ = AWidth;
    height_ = AHeight;
  }
  // A new size resets the clip to the whole image. When either side was zero, both are zero here:
  // a request for 0 x 5 ends as 0 x 0.
  clip_ = Rect(0, 0, width_, height_);
  if (!old.empty() && bits_) {
    // Keeps the top left part that both sizes share. Rows are copied one by one, since old and new
    // rows differ in length when the width changes.
    const int w = std::min(oldW, width_), h = std::min(oldH, height_);
    for (int y = 0; y < h; ++y)
      std::memcpy(Scanline(y), old.data() + static_cast<std::size_t>(y) * oldW, static_cast<std::size_t>(w) * 4);
  }
}

// Makes an independent copy of the pixels; a null source empties the image and assigning an image
// to itself throws. The other image's clip is not taken over.
void TDIB32::Assign(const TDIB32* Other) {
  if (Other == this) DIB32Error();
  if (!Other) {
    SetSize(0, 0, false);
    return;
  }
  SetSize(Other->width_, Other->height_, false);
  if (bits_) std::memcpy(bits_, Other->bits_, static_cast<std::size_t>(width_) * height_ * 4);
}

void TDIB32::TakeOver(TDIB32* Other) {
  if (!Other || Other == this) DIB32Error();
  // Freeing first means the swaps hand Other nothing but nulls and zeros, so it ends as a valid
  // empty image. No pixels are copied, and each handle has one owner at the end.
  FreeImage();
  std::swap(bitmap_, Other->bitmap_);
  std::swap(oldBitmap_, Other->oldBitmap_);
  std::swap(dc_, Other->dc_);
  std::swap(bits_, Other->bits_);
  std::swap(width_, Other->width_);
  std::swap(height_, Other->height_);
  clip_ = Rect(0, 0, width_, height_);
  Other->clip_ = TRect();
}

// The caller owns the returned image; this object stays usable but is empty afterwards.
std::unique_ptr<TDIB32> TDIB32::Detach() {
  auto d = std::make_unique<TDIB32>();
  d->TakeOver(this);
  return d;
}

void TDIB32::Fill(Cardinal Color) {
  // Rows of 32-bit pixels have no padding, so the image is one run. The clip is not applied here,
  // nor in FillRect, which trims to the image bounds alone.
  if (bits_) std::fill_n(bits_, static_cast<std::size_t>(width_) * height_, Color);
}

void TDIB32::FillRect(const TRect& R, Cardinal Color) {
  const TRect r = Intersect(R, Rect(0, 0, width_, height_));
  for (int y = r.Top; y < r.Bottom; ++y) std::fill(Scanline(y) + r.Left, Scanline(y) + r.Right, Color);
}

namespace {
BITMAPINFO InfoOf(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = w;
  // Negative to match the top-down rows SetSize creates; with a positive height the picture would
  // be drawn upside down.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biBitCount = 32;
  return bi;
}
}  // namespace

void TDIB32::DrawTo(HDC DC, const TRect& R) { StretchPart(DC, R, Rect(0, 0, width_, height_)); }

void TDIB32::DrawPart(HDC DC, int X, int Y, const TRect& Source) {
  StretchPart(DC, Rect(X, Y, X + Source.Width(), Y + Source.Height()), Source);
}

// A plain copy scaled by GDI: the alpha bytes have no say, so clear pixels are drawn in their
// colour too. DrawAlpha is the way to blend.
void TDIB32::StretchPart(HDC DC, const TRect& Target, const TRect& Source) {
  if (!bits_ || !DC) return;
  const BITMAPINFO bi = InfoOf(width_, height_);
  StretchDIBits(DC, Target.Left, Target.Top, Target.Width(), Target.Height(), Source.Left, Source.Top,
                Source.Width(), Source.Height(), bits_, &bi, DIB_RGB_COLORS, SRCCOPY);
}

// Copies raw pixels, alpha included, or exchanges the two areas when bit 0 of Mode is set. The
// areas are trimmed to the image bounds, not to the clips.
void TDIB32::CopyTo(TDIB32* Target, int X, int Y, const TRect& Source, int Mode) {
  if (!Target) DIB32Error();
  if (!bits_ || !Target->bits_) return;
  TRect s = Intersect(Source, Rect(0, 0, width_, height_));
  // What trimming takes off the source's left or top must move the target as well. With
  // Source.Left = -2 and X = 0 the source starts at 0 and X becomes 2; below, trimming the target
  // moves the source in the same way.
  X += s.Left - Source.Left;
  Y += s.Top - Source.Top;
  const TRect t = Intersect(Rect(X, Y, X + s.Width(), Y + s.Height()), Rect(0, 0, Target->width_, Target->height_));
  s.Left += t.Left - X;
  s.Top += t.Top - Y;
  const int w = t.Width(), h = t.Height();
  if (w <= 0 || h <= 0) return;
  const bool exchange = Mode & 1;
  std::vector<Cardinal> temp(exchange ? static_cast<std::size_t>(w) : 0);
  // Within one image a copy downwards takes the rows bottom up, so that no
  // row is overwritten before it is copied.
  const bool upwards = Target == this && t.Top > s.Top;
  for (int i = 0; i < h; ++i) {
    const int k = upwards ? h - 1 - i : i;
    // memmove is needed because both rows may be the same one when an image is copied sideways
    // within itself.
    Cardinal* from = Scanline(s.Top + k) + s.Left;
    Cardinal* to = Target->Scanline(t.Top + k) + t.Left;
    if (exchange) {
      std::memcpy(temp.data(), to, static_cast<std::size_t>(w) * 4);
      std::memmove(to, from, static_cast<std::size_t>(w) * 4);
      std::memmove(from, temp.data(), static_cast<std::size_t>(w) * 4);
    } else {
      std::memmove(to, from, static_cast<std::size_t>(w) * 4);
    }
  }
}

// ---------------------------------------------------------------------------
// Resampling

namespace {

// One source pixel and its share of a target pixel. In the enlarging tables the neighbour at index
// + 1 implicitly gets 256 - weight; in the lists from Contributions each tap stands for itself and
// a pixel's weights add up to 256.
struct Tap {
  int index;
  int weight;  // 1/256
};

// Halves go to the even neighbour under the default rounding mode: 2.5 gives 2, 3.5 gives 4.
int RoundEven(float v) { return static_cast<int>(std::nearbyintf(v)); }

// One entry per target pixel: (source index, weight of that index; the
// next index takes the rest).
std::vector<Tap> EnlargeTable(int from, int to, int tStart, int sStart, int sEnd, float inverse, bool smooth) {
  // from and to are the clipped range while tStart is the unclipped origin, so clipping leaves out
  // entries without shifting the sampling of those that remain.
  std::vector<Tap> table;
  table.reserve(static_cast<std::size_t>(std::max(to - from, 0)));
  for (int x = from; x < to; ++x) {
    // Maps the centre of the target pixel into the source. Enlarging 2 pixels to 4 gives -0.25,
    // 0.25, 0.75 and 1.25 for the four targets; smooth entries are then index 0 with weight 256, 0
    // with 192, 0 with 64, and 1 with 256.
    const float p = (static_cast<float>(x - tStart) + 0.5f) * inverse + static_cast<float>(sStart) - 0.5f;
    const int s = smooth ? static_cast<int>(std::floor(p)) : RoundEven(p);
    // Positions beyond either edge take the edge pixel with the full weight. Thus a weight below
    // 256 guarantees that index + 1 lies inside the source, which StretchTo relies on when it
    // reads the neighbour.
    if (s < sStart) table.push_back({sStart, 256});
    else if (s >= sEnd - 1) table.push_back({sEnd - 1, 256});
    else table.push_back({s, smooth ? 256 - RoundEven((p - std::floor(p)) * 256.0f) : 256});
  }
  return table;
}

// Contributions to each target pixel of one axis, in 1/256.
std::vector<std::vector<Tap>> Contributions(int tLen, int sStart, int sLen, float ratio, float inverse) {
  std::vector<std::vector<Tap>> out(static_cast<std::size_t>(tLen));
  const int sEnd = sStart + sLen;
  for (int i = 0; i < tLen; ++i) {
    auto& taps = out[static_cast<std::size_t>(i)];
    // One axis can grow, or keep its size, while the other shrinks, so both ways of sampling are
    // needed here.
    if (tLen >= sLen) {
      // Bilinear between the two nearest source pixels.
      const float pos = (static_cast<float>(i) + 0.5f) * inverse + static_cast<float>(sStart) - 0.5f;
      if (pos < static_cast<float>(sStart)) {
        taps.push_back({sStart, 256});
        continue;
      }
      const int s = static_cast<int>(std::floor(pos));
      if (s >= sEnd - 1) {
        taps.push_back({sEnd - 1, 256});
        continue;
      }
      // f is the share of the right-hand neighbour; s is below the last source pixel here, so s +
      // 1 exists.
      const int f = RoundEven((pos - std::floor(pos)) * 256.0f);
      taps.push_back({s, 256 - f});
      taps.push_back({s + 1, f});
      continue;
    }
    // A box: every source pixel the target pixel covers, by its coverage.
    const float start = static_cast<float>(i) * inverse, end = static_cast<float>(i + 1) * inverse;
    const int first = std::max(0, static_cast<int>(std::floor(start)));
    const int last = std::min(sLen, static_cast<int>(std::ceil(end)));
    float exact = 0;
    int given = 0;
    for (int j = first; j < last; ++j) {
      const float cover = std::min(end, static_cast<float>(j + 1)) - std::max(start, static_cast<float>(j));
      if (cover <= 0) continue;
      // exact is the running sum before rounding and given what has been handed out. For the span
      // 0..1.5 at ratio 2/3, exact goes 170.67, 256, so the weights are 171 and 85, with no loss
      // to rounding.
      exact += 256.0f * ratio * cover;
      const int w = RoundEven(exact) - given;  // the rounding error goes on to the next tap
      given += w;
      taps.push_back({sStart + j, w});
    }
    if (taps.empty()) {
      // If float rounding leaves no covered pixel, the source pixel at the middle of the span
      // stands in, so no target pixel is left without a source.
      const int middle = std::clamp(static_cast<int>(std::floor((start + end) / 2)), 0, sLen - 1);
      taps.push_back({sStart + middle, 256});
    } else {
      // Whatever is still missing from 256, or too much, goes to the middle tap. Without this a
      // flat area could change its brightness slightly.
      taps[taps.size() / 2].weight += 256 - given;
    }
  }
  return out;
}

inline int Ch(Cardinal p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

// Without blending the row replaces the target, alpha included; with it the row's own alpha
// decides how much of the target shows through.
void StoreRow(Cardinal* target, const Cardinal* row, int count, bool blend) {
  if (!blend) {
    std::memcpy(target, row, static_cast<std::size_t>(count) * 4);
    return;
  }
  BlendRow(row, target, count);
}

}  // namespace

void TDIB32::StretchTo(TDIB32* Target, const TRect& T, const TRect& S, unsigned Flags) {
  if (!Target || Target == this) DIB32Error();
  if (!bits_ || !Target->bits_) return;
  // The source rectangle must lie wholly inside this image's clip; otherwise nothing is drawn, as
  // it is not trimmed. The target rectangle is trimmed below to the target's clip.
  if (EmptyRect(S) || S.Left < clip_.Left || S.Top < clip_.Top || S.Right > clip_.Right || S.Bottom > clip_.Bottom)
    return;
  if (T.Width() < 1 || T.Height() < 1) return;
  const bool blend = (Flags & 0xFF) == 1;
  // This bit chooses between nearest and bilinear sampling when no axis shrinks. Once an axis
  // shrinks, the code further down averages whatever the bit says.
  const bool smooth = Flags & 0x100;
  const float xr = static_cast<float>(T.Width()) / static_cast<float>(S.Width());
  const float yr = static_cast<float>(T.Height()) / static_cast<float>(S.Height());
  const float ixr = 1.0f / xr, iyr = 1.0f / yr;
  const TRect C = Intersect(T, Target->clip_);
  if (EmptyRect(C)) return;
  const int w = C.Width();
  std::vector<Cardinal> row(static_cast<std::size_t>(w));

  if (T.Width() == S.Width() && T.Height() == S.Height()) {
    // The same size: a copy (or a blend) of the part inside the clip.
    for (int y = C.Top; y < C.Bottom; ++y) {
      // The source start is moved by as much as the clip cut off the target's left and top.
      const Cardinal* from = Scanline(S.Top + (y - T.Top)) + S.Left + (C.Left - T.Left);
      StoreRow(Target->Scanline(y) + C.Left, from, w, blend);
    }
    return;
  }

  if (xr >= 1.0f && yr >= 1.0f) {
    // No axis shrinks: a table per axis, nearest or bilinear.
    std::vector<Tap> cols, rows;
    // An axis that keeps its size gets a table of full weights, so the loops below need no special
    // case for it.
    if (xr != 1.0f) cols = EnlargeTable(C.Left, C.Right, T.Left, S.Left, S.Right, ixr, smooth);
    else
      for (int x = C.Left; x < C.Right; ++x) cols.push_back({S.Left + (x - T.Left), 256});
    if (yr != 1.0f) rows = EnlargeTable(C.Top, C.Bottom, T.Top, S.Top, S.Bottom, iyr, smooth);
    else
      for (int y = C.Top; y < C.Bottom; ++y) rows.push_back({S.Top + (y - T.Top), 256});
    // Vertical sums of the row pair, per channel, for the source columns
    // the target row uses.
    const int c0 = cols.front().index;
    const int c1 = std::min(cols.back().index + 1, S.Right - 1);
    std::vector<std::array<int, 4>> sums(static_cast<std::size_t>(c1 - c0 + 1));
    for (int yi = 0; yi < C.Height(); ++yi) {
      // A weight of 256 means the row falls on one source row; any other weight also needs the row
      // below.
      const Tap ry = rows[static_cast<std::size_t>(yi)];
      const Cardinal* r0 = Scanline(ry.index);
      if (!smooth) {
        for (int xi = 0; xi < w; ++xi) row[static_cast<std::size_t>(xi)] = r0[cols[static_cast<std::size_t>(xi)].index];
      } else if (ry.weight == 256) {
        // One source row: no vertical pass.
        for (int xi = 0; xi < w; ++xi) {
          const Tap cx = cols[static_cast<std::size_t>(xi)];
          if (cx.weight == 256) {
            row[static_cast<std::size_t>(xi)] = r0[cx.index];
            continue;
          }
          // Weights add up to 256, so a channel stays within its byte. Values 0 and 200 with
          // weight 192 give (200 x 64 + 127) >> 8 = 50. Alpha is interpolated like the colours.
          const Cardinal p0 = r0[cx.index], p1 = r0[cx.index + 1];
          Cardinal out = 0;
          for (int sh = 0; sh <= 24; sh += 8)
            out |= static_cast<Cardinal>((Ch(p0, sh) * cx.weight + Ch(p1, sh) * (256 - cx.weight) + 127) >> 8) << sh;
          row[static_cast<std::size_t>(xi)] = out;
        }
      } else {
        const Cardinal* r1 = Scanline(ry.index + 1);
        // The vertical mix is worked out once per source column, since several target columns
        // share it when the picture grows. The sums stay in 1/256 to avoid rounding twice.
        for (int c = c0; c <= c1; ++c)
          for (int k = 0; k < 4; ++k)
            sums[static_cast<std::size_t>(c - c0)][static_cast<std::size_t>(k)] =
                Ch(r0[c], k * 8) * ry.weight + Ch(r1[c], k * 8) * (256 - ry.weight);
        for (int xi = 0; xi < w; ++xi) {
          const Tap cx = cols[static_cast<std::size_t>(xi)];
          const auto& s0 = sums[static_cast<std::size_t>(cx.index - c0)];
          Cardinal out = 0;
          if (cx.weight == 256) {
            for (int k = 0; k < 4; ++k) out |= static_cast<Cardinal>((s0[static_cast<std::size_t>(k)] + 127) >> 8) << (k * 8);
          } else {
            // Both passes have now multiplied by 256, hence the shift by 16; the case above, with
            // a single column, has one factor and shifts by 8. The largest sum, about 255 x 65536,
            // fits an int.
            const auto& s1 = sums[static_cast<std::size_t>(cx.index + 1 - c0)];
            for (int k = 0; k < 4; ++k)
              out |= static_cast<Cardinal>((s0[static_cast<std::size_t>(k)] * cx.weight +
                                            s1[static_cast<std::size_t>(k)] * (256 - cx.weight) + 0x7F00) >> 16)
                     << (k * 8);
          }
          row[static_cast<std::size_t>(xi)] = out;
        }
      }
      StoreRow(Target->Scanline(C.Top + yi) + C.Left, row.data(), w, blend);
    }
    return;
  }

  // An axis shrinks: contributions per target pixel, vertical pass, then
  // horizontal.
  const auto colTaps = Contributions(T.Width(), S.Left, S.Width(), xr, ixr);
  const auto rowTaps = Contributions(T.Height(), S.Top, S.Height(), yr, iyr);
  std::vector<std::array<int, 4>> colSums(static_cast<std::size_t>(S.Width()));
  for (int y = C.Top; y < C.Bottom; ++y) {
    const auto& ry = rowTaps[static_cast<std::size_t>(y - T.Top)];
    // Each source column is first reduced to one sum per channel for this target row; the
    // horizontal pass then combines those sums without reading the image again.
    for (int c = 0; c < S.Width(); ++c) {
      std::array<int, 4> sum{};
      for (const Tap& t : ry) {
        const Cardinal p = Scanline(t.index)[S.Left + c];
        for (int k = 0; k < 4; ++k) sum[static_cast<std::size_t>(k)] += Ch(p, k * 8) * t.weight;
      }
      colSums[static_cast<std::size_t>(c)] = sum;
    }
    for (int x = C.Left; x < C.Right; ++x) {
      std::array<Int64, 4> sum{};
      for (const Tap& t : colTaps[static_cast<std::size_t>(x - T.Left)])
        for (int k = 0; k < 4; ++k)
          sum[static_cast<std::size_t>(k)] += static_cast<Int64>(colSums[static_cast<std::size_t>(t.index - S.Left)][static_cast<std::size_t>(k)]) * t.weight;
      // The sums carry both factors of 256. They are clamped because a channel outside 0..255
      // would spill into its neighbours when the bytes are joined.
      Cardinal out = 0;
      for (int k = 0; k < 4; ++k)
        out |= static_cast<Cardinal>(std::clamp<Int64>((sum[static_cast<std::size_t>(k)] + 0x7F00) >> 16, 0, 255)) << (k * 8);
      row[static_cast<std::size_t>(x - C.Left)] = out;
    }
    StoreRow(Target->Scanline(y) + C.Left, row.data(), w, blend);
  }
}

// ---------------------------------------------------------------------------
// Drawing with alpha

template <typename RowBlend>
void TDIB32::BlendOnto(HDC DC, int X, int Y, const TRect& Source, RowBlend Blend) {
  // The common path of the alpha drawings: trims the source to the image and the target to the
  // clip box, copies the target's pixels to a temporary image, lets Blend change them row by row
  // and copies them back.
  if (!bits_ || !DC) return;
  const TRect s = Intersect(Source, Rect(0, 0, width_, height_));
  X += s.Left - Source.Left;
  Y += s.Top - Source.Top;
  TRect box;
  if (GetClipBox(DC, &box) == ERROR_REGION) return;
  const TRect area = Intersect(Rect(X, Y, X + s.Width(), Y + s.Height()), box);
  const int w = area.Width(), h = area.Height();
  if (w <= 0 || h <= 0) return;
  // The source start follows whatever the clip box took off the left and top, so the visible part
  // shows the same pixels as an unclipped drawing.
  const int sx = s.Left + (area.Left - X), sy = s.Top + (area.Top - Y);
  // The target is read and written in bands of rows: one read and one write
  // for an icon, a few for a large picture, each band of a bounded size.
  constexpr int kBandPixels = 256 * 256;
  // A 32 x 32 icon fits one band. At 1000 x 500 a band has 65 rows, which makes eight bands, the
  // last with 45. The lower bound of 1 covers rows wider than 65536 pixels, where the quotient is
  // 0.
  const int band = std::clamp(kBandPixels / w, 1, h);
  TDIB32 temp(w, band);
  for (int y = 0; y < h; y += band) {
    const int rows = std::min(band, h - y);
    BitBlt(temp.dc_, 0, 0, w, rows, DC, area.Left, area.Top + y, SRCCOPY);
    for (int r = 0; r < rows; ++r) Blend(Scanline(sy + y + r) + sx, temp.Scanline(r), w);
    BitBlt(DC, area.Left, area.Top + y, w, rows, temp.dc_, 0, 0, SRCCOPY);
  }
}

// Opacity scales each pixel's own alpha, so clear pixels stay clear at any value. At 0 nothing
// would change and the target is not even read; at 255 the row is blended without the extra copy.
void TDIB32::DrawAlpha(HDC DC, int X, int Y, const TRect& Source, Byte Opacity) {
  if (Opacity == 0) return;
  if (Opacity == 255) {
    BlendOnto(DC, X, Y, Source, [](const Cardinal* src, Cardinal* dst, int n) { BlendRow(src, dst, n); });
    return;
  }
  // The row's alphas scaled by the opacity first, then blended as a row.
  std::vector<Cardinal> scaled;
  // The buffer lives outside the lambda, so it is allocated for the first row and reused for the
  // others.
  BlendOnto(DC, X, Y, Source, [Opacity, &scaled](const Cardinal* src, Cardinal* dst, int n) {
    scaled.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      scaled[static_cast<std::size_t>(i)] =
          (src[i] & 0xFFFFFF) | OpacityAlpha(Opacity, static_cast<Byte>(src[i] >> 24));
    BlendRow(scaled.data(), dst, n);
  });
}

void TDIB32::DrawWithEffects(HDC DC, int X, int Y, TColorEffects* Effects, const TRect& Source) {
  if (!Effects) {
    DrawAlpha(DC, X, Y, Source, 255);
    return;
  }
  // The effects change the source pixel, alpha included, before it is blended; the target's own
  // colours are left out of them.
  BlendOnto(DC, X, Y, Source,
            [Effects](const Cardinal* src, Cardinal* dst, int n) { Effects->ApplyRow(src, dst, n); });
}

void TDIB32::Draw(HDC DC, const TRect& Target, unsigned Flags, const TRect& Source) {
  if (!bits_ || !DC || !RectVisible(DC, &Target)) return;
  // Flags use the same bits as StretchTo: 1 in the low byte asks for alpha blending, 0x100 for
  // smooth resampling. At equal sizes no resampling takes place and 0x100 has no effect.
  const bool alpha = (Flags & 0xFF) == 1;
  if (Target.Width() == Source.Width() && Target.Height() == Source.Height()) {
    if (alpha) DrawAlpha(DC, Target.Left, Target.Top, Source, 255);
    else DrawPart(DC, Target.Left, Target.Top, Source);
    return;
  }
  if (!alpha && !(Flags & 0x100)) {
    StretchPart(DC, Target, Source);
    return;
  }
  // Only the visible part is resampled, into a temporary image.
  TRect box;
  if (GetClipBox(DC, &box) == ERROR_REGION) return;
  const TRect v = Intersect(Target, box);
  if (EmptyRect(v)) return;
  TDIB32 temp(v.Width(), v.Height());
  // The full target rectangle in the temporary image's coordinates; it may start below zero.
  // Passing it whole lets StretchTo clip it, so the visible pixels are sampled as if all of it had
  // been drawn.
  const TRect t = Rect(Target.Left - v.Left, Target.Top - v.Top, Target.Right - v.Left, Target.Bottom - v.Top);
  // The blend bits are masked off so the temporary image receives the resampled pixels with their
  // alpha. Blending here as well would leave alpha 0 in mixed pixels, and they would vanish in the
  // DrawAlpha below.
  StretchTo(&temp, t, Source, Flags & 0xF00);
  if (alpha) temp.DrawAlpha(DC, v.Left, v.Top, Rect(0, 0, v.Width(), v.Height()), 255);
  else temp.DrawPart(DC, v.Left, v.Top, Rect(0, 0, v.Width(), v.Height()));
}

void TDIB32::CopyFromImageList(HIMAGELIST List, int Index, bool WithAlpha, int AWidth, int AHeight, int X, int Y) {
  if (!List || !bits_) return;
  int cx = 0, cy = 0;
  if (!ImageList_GetIconSize(List, &cx, &cy)) return;
  // A size below 1 stands for the list's own image size; any other size has the image list scale
  // the drawing.
  if (AWidth < 1) AWidth = cx;
  if (AHeight < 1) AHeight = cy;
  const TRect area = Intersect(Rect(X, Y, X + AWidth, Y + AHeight), Rect(0, 0, width_, height_));
  if (EmptyRect(area)) return;
  const unsigned style = (AWidth != cx || AHeight != cy) ? ILD_SCALE : ILD_NORMAL;
  if (!WithAlpha) {
    // Draws over what the image already holds and recovers no alpha.
    ImageList_DrawEx(List, Index, dc_, X, Y, AWidth, AHeight, CLR_NONE, CLR_NONE, style);
    return;
  }
  // An image whose pixels are all either opaque or clear (a masked glyph)
  // comes out as those drawings would leave it, read straight from the
  // list: opaque pixels as they are, clear ones as mid grey of no alpha.
  if (style == ILD_NORMAL) {
    std::vector<std::uint32_t> argb(static_cast<std::size_t>(cx) * cy);
    if (ImageList_GetArgb(List, Index, argb.data()) &&
        std::all_of(argb.begin(), argb.end(), [](std::uint32_t p) { return p >> 24 == 0 || p >> 24 == 0xFF; })) {
      for (int y = area.Top; y < area.Bottom; ++y) {
        Cardinal* k = Scanline(y);
        // area may start right of X or below Y after trimming, so the reading starts at the
        // matching place inside the image.
        const std::uint32_t* s = argb.data() + static_cast<std::size_t>(y - Y) * cx + (area.Left - X);
        for (int x = area.Left; x < area.Right; ++x, ++s) k[x] = *s >> 24 ? *s : 0x7F7F7F;
      }
      return;
    }
  }
  // Drawn on black here and on white in a temporary image: what differs
  // tells the alpha.
  FillRect(area, 0xFF000000);
  ImageList_DrawEx(List, Index, dc_, X, Y, AWidth, AHeight, CLR_NONE, CLR_NONE, style);
  TDIB32 white(AWidth, AHeight);
  white.Fill(0xFFFFFFFF);
  // This drawing starts at 0, 0, not at X, Y, hence the subtraction when its rows and pixels are
  // read below.
  ImageList_DrawEx(List, Index, white.dc_, 0, 0, AWidth, AHeight, CLR_NONE, CLR_NONE, style);
  for (int y = area.Top; y < area.Bottom; ++y) {
    Cardinal* k = Scanline(y);
    const Cardinal* w = white.Scanline(y - Y);
    for (int x = area.Left; x < area.Right; ++x) {
      const Cardinal kp = k[x], wp = w[x - X];
      // A pixel that looks the same on black and on white lets nothing through, so it is opaque
      // and its colour needs no correction.
      if (kp == wp) {
        k[x] = kp | 0xFF000000;
        continue;
      }
      // One step of rounding can make this 256 (or below 0).
      const int a = std::clamp(static_cast<int>(kp & 0xFF) + 255 - static_cast<int>(wp & 0xFF), 0, 255);
      if (a == 0) {
        k[x] = 0x7F7F7F;
        continue;
      }
      const Byte ab = static_cast<Byte>(a);
      // The colours drawn on black are already multiplied by the alpha. The table undoes that: for
      // alpha 128 a channel of 100 becomes 199.
      k[x] = (static_cast<Cardinal>(ab) << 24) | (static_cast<Cardinal>(DivisionTable(ab, static_cast<Byte>(kp >> 16))) << 16) |
             (static_cast<Cardinal>(DivisionTable(ab, static_cast<Byte>(kp >> 8))) << 8) |
             DivisionTable(ab, static_cast<Byte>(kp));
    }
  }
}

// ---------------------------------------------------------------------------
// PNG

void LoadDIB32FromPNG(TStream& Stream, TDIB32* DIB) {
  if (!DIB) DIB32Error();
  TPNGReader reader;
  // The picture is read completely before DIB is resized, so an exception from the reader leaves
  // DIB as it was.
  reader.ReadPng(Stream);
  DIB->SetSize(reader.Width(), reader.Height(), false);
  if (!DIB->Empty())
    std::memcpy(DIB->Bits(), reader.Pixels(), static_cast<std::size_t>(reader.Width()) * reader.Height() * 4);
}

void SaveDIB32ToPNG(TStream& Stream, TDIB32* DIB) {
  if (!DIB) DIB32Error();
  // An image without pixels is refused before anything is written to the stream.
  if (DIB->Empty()) throw EStreamError("Invalid image dimensions");
  TPNGWriter writer(DIB->Width(), DIB->Height(), DIB->Bits(), DIB->Width());
  writer.WriteImage(Stream);
}

// ---------------------------------------------------------------------------
// Colour effects

namespace {

// Weights red, green and blue about 1 : 2 : 1. The shift by 7 gives twice the green plus the top
// bit of blue. White comes to 1021 >> 2 = 255, pure green to 127, pure blue to 64.
inline Cardinal Lum(Cardinal p) { return (((p >> 16) & 0xFF) + ((p >> 7) & 0x1FF) + (p & 0xFF)) >> 2; }

// Each colour channel mixed towards another value by w / 256.
inline Cardinal MixTowards(Cardinal p, Cardinal toRGB, Cardinal w) {
  // w runs from 0 to 256, where 256 gives the other colour exactly. The alpha is kept.
  Cardinal out = p & 0xFF000000;
  for (int sh = 0; sh <= 16; sh += 8) {
    const Cardinal c = (p >> sh) & 0xFF, t = (toRGB >> sh) & 0xFF;
    out |= ((t * w + c * (256 - w) + 0x7F) >> 8) << sh;
  }
  return out;
}

Cardinal EffectInvert(Cardinal p, Cardinal) { return p ^ 0xFFFFFF; }

Cardinal EffectDesaturate(Cardinal p, Cardinal param) {
  const Cardinal l = Lum(p);
  const Cardinal grey = l | (l << 8) | (l << 16);
  if (param >= 255) return (p & 0xFF000000) | grey;
  // Turns 0..255 into the 0..256 that MixTowards expects. The same step is used wherever the
  // effects take a strength.
  return MixTowards(p, grey, param + (param >> 7));
}

Cardinal EffectMultiply(Cardinal p, Cardinal param) {
  Cardinal out = p & 0xFF000000;
  for (int sh = 0; sh <= 16; sh += 8) {
    const Cardinal c = (p >> sh) & 0xFF, pc = (param >> sh) & 0xFF;
    // Raising the pixel's channel to 256 lets a white pixel take the parameter's colour exactly,
    // while black stays black. 128 times 128 gives (129 x 128 + 127) >> 8 = 64.
    out |= (((c + (c >> 7)) * pc + 0x7F) >> 8) << sh;
  }
  // The parameter's top byte is the strength: below 255 the product is mixed back with the
  // original pixel.
  const Cardinal pa = param >> 24;
  if (pa < 255) out = MixTowards(p, out, pa + (pa >> 7));
  return out;
}

Cardinal EffectAdd(Cardinal p, Cardinal param) {
  const Cardinal pa = param >> 24;
  if (pa == 0) return p;
  const Cardinal k = pa + (pa >> 7);
  Cardinal out = p & 0xFF000000;
  for (int sh = 0; sh <= 16; sh += 8) {
    // The addition is scaled by the parameter's top byte: a channel of 255 at strength 32 adds 31.
    // The sum stops at 255, so bright pixels do not wrap round to dark.
    Cardinal add = (param >> sh) & 0xFF;
    if (pa < 255) add = (add * k) >> 8;
    out |= std::min<Cardinal>(((p >> sh) & 0xFF) + add, 255) << sh;
  }
  return out;
}

Cardinal EffectAlpha(Cardinal p, Cardinal param) {
  // Scales the pixel's alpha by the parameter and leaves the colour alone: alpha 255 with
  // parameter 128 gives 128.
  const Cardinal a = ((p >> 24) * (param + (param >> 7)) + 127) >> 8;
  return (p & 0xFFFFFF) | (std::min<Cardinal>(a, 255) << 24);
}

Cardinal EffectBlend(Cardinal p, Cardinal param) {
  const Cardinal pa = param >> 24;
  return MixTowards(p, param & 0xFFFFFF, pa + (pa >> 7));
}

Cardinal EffectSilhouette(Cardinal p, Cardinal param) {
  // Keeps the shape and replaces the colour by the parameter's. Dark pixels keep their alpha,
  // those brighter than 192 fade out and white vanishes: brightness 224 gives 32 x a / 64, half
  // the alpha.
  Cardinal a = p >> 24;
  if (a == 0) return p;
  const Cardinal l = Lum(p);
  if (l >= 255) a = 0;
  else if (l > 192) a = ((256 - l) * a) >> 6;
  return (std::min<Cardinal>(a, 255) << 24) | (param & 0xFFFFFF);
}

// Pairs effect numbers with their functions. The built-in ones are entered in the constructor, so
// they are present before the first lookup; the lock guards entries and is taken by both functions
// that use it.
struct EffectRegistry {
  std::mutex lock;
  std::vector<std::pair<int, TColorEffectProc>> entries;
  EffectRegistry() {
    entries = {{ceInvert, EffectInvert}, {ceDesaturate, EffectDesaturate}, {ceMultiply, EffectMultiply},
               {ceAdd, EffectAdd},       {ceAlpha, EffectAlpha},           {ceBlend, EffectBlend},
               {ceSilhouette, EffectSilhouette}};
  }
};

EffectRegistry& Effects() {
  // Created on first use, so registrations made during static initialisation of other units find
  // it ready.
  static EffectRegistry r;
  return r;
}

}  // namespace

void RegisterColorEffect(int Number, TColorEffectProc Proc) {
  auto& r = Effects();
  std::lock_guard<std::mutex> g(r.lock);
  // A number can be taken once, the built-in ones included. The existing entry stays when the
  // exception is thrown.
  for (auto& e : r.entries)
    if (e.first == Number) throw Exception(Format("color effect %d already registered", {Number}));
  r.entries.emplace_back(Number, Proc);
}

TColorEffectProc FindColorEffect(int Number) {
  auto& r = Effects();
  std::lock_guard<std::mutex> g(r.lock);
  for (auto& e : r.entries)
    if (e.first == Number) return e.second;
  return nullptr;
}

// The function is looked up here and stored with its parameter, so drawing takes no lock. An
// unknown number returns false and leaves the chain as it was.
bool TColorEffects::Add(int Number, Cardinal Param) {
  TColorEffectProc p = FindColorEffect(Number);
  if (!p) return false;
  chain_.push_back({Number, Param, p});
  return true;
}

Cardinal TColorEffects::Apply(Cardinal Pixel) const {
  // Each effect receives the result of the one before, so the order of the Add calls matters. An
  // empty chain returns the pixel unchanged.
  for (const Entry& e : chain_) Pixel = e.proc(Pixel, e.param);
  return Pixel;
}

void TColorEffects::ApplyRow(const Cardinal* Source, Cardinal* Target, int Count) const {
  Cardinal lastSrc = 0, lastDst = 0, lastOut = 0;
  // Runs of equal pixels over an equal background reuse the last result. The flag is needed
  // because the first pair may itself be 0 and 0, the starting values, without having been worked
  // out.
  bool have = false;
  for (int i = 0; i < Count; ++i) {
    const Cardinal s = Source[i], d = Target[i];
    if (!have || s != lastSrc || d != lastDst) {
      lastSrc = s, lastDst = d, have = true;
      lastOut = BlendPixel(Apply(s), d);
    }
    Target[i] = lastOut;
  }
}

// ---------------------------------------------------------------------------
// TDIBList32

int DIBListGrowthStep(int AWidth, int AHeight, int AAllocBy) {
  // Both sides must be at least 1, as bytes is used as a divisor; TDIBList32::SetSize checks this
  // before calling.
  const Int64 bytes = static_cast<Int64>(AWidth) * AHeight * 4;
  if (AAllocBy > 0) {
    // A requested step that would add more than 1 MB is cut down. At 256 x 256 an image takes
    // 262144 bytes, so a step of 8 becomes 1048575 / 262144 + 1 = 4.
    if (AAllocBy * bytes >= 0x100001) return static_cast<int>(std::max<Int64>(1, 0xFFFFF / bytes + 1));
    return AAllocBy;
  }
  // Without a requested step growth is by about 16 KB: 16 images of 16 x 16, four of 32 x 32, and
  // one at a time for large ones.
  return static_cast<int>(std::max<Int64>(1, 16383 / bytes + 1));
}

TDIBList32::TDIBList32(int AWidth, int AHeight, int AAllocBy) : strip_(std::make_unique<TDIB32>()) {
  SetSize(AWidth, AHeight, AAllocBy);
}

TDIBList32::~TDIBList32() = default;

void TDIBList32::SetSize(int AWidth, int AHeight, int AAllocBy) {
  if (AWidth < 1 || AHeight < 1 || static_cast<Int64>(AWidth) * AHeight > INT_MAX / 4) DIB32Error();
  // Setting the size empties the list, even when the size is the same, because the strip's layout
  // depends on it.
  Clear();
  width_ = AWidth;
  height_ = AHeight;
  allocBy_ = DIBListGrowthStep(AWidth, AHeight, AAllocBy);
}

void TDIBList32::Clear() {
  strip_->SetSize(0, 0, false);
  count_ = capacity_ = 0;
  values_.clear();
  // Overlay entries hold the image index plus one, so 0 means that no overlay is set.
  for (int& o : overlays_) o = 0;
}

TRect TDIBList32::ImageRect(int Index) const {
  const TRect& c = strip_->ClipRect();
  // Images lie one below another in a single strip as wide as one image. The index is not checked
  // here.
  return Rect(c.Left, c.Top + Index * height_, c.Right, c.Top + (Index + 1) * height_);
}

void TDIBList32::Grow(int NewCapacity) {
  if (static_cast<Int64>(NewCapacity) * height_ * width_ > INT_MAX / 4) DIB32Error();
  // The strip gets new memory, so row pointers taken from it earlier are no longer valid. The
  // content is kept, as the images are stored from the top.
  strip_->SetSize(width_, NewCapacity * height_, true);
  capacity_ = NewCapacity;
  ++stripCreations_;
}

void TDIBList32::Insert(int Index, int N) {
  if (N <= 0) return;
  if (Index < 0 || Index > count_) DIB32Error();
  // Grows in steps to save copying: from an empty list, one image with a step of 16 makes room for
  // 16.
  if (count_ + N > capacity_) Grow(count_ + N + allocBy_ - 1);
  if (Index < count_)
    strip_->CopyTo(strip_.get(), 0, (Index + N) * height_, Rect(0, Index * height_, width_, count_ * height_));
  // The new slots still hold moved images or leftovers of deleted ones, so they are cleared to
  // transparent.
  strip_->FillRect(Rect(0, Index * height_, width_, (Index + N) * height_), 0);
  values_.insert(values_.begin() + Index, static_cast<std::size_t>(N), 0);
  // Overlay entries are one higher than the index, so o > Index covers the images from Index on,
  // which have just moved down by N. Image 2 is stored as 3 and follows an insertion at 2.
  for (int& o : overlays_)
    if (o > Index) o += N;
  count_ += N;
}

void TDIBList32::Delete(int Index) {
  if (Index < 0 || Index >= count_) DIB32Error();
  // The images below move up by one. The strip keeps its capacity and the last slot its old
  // pixels; Insert clears that slot when it is used again.
  strip_->CopyTo(strip_.get(), 0, Index * height_, Rect(0, (Index + 1) * height_, width_, count_ * height_));
  --count_;
  values_.erase(values_.begin() + Index);
  // An overlay that pointed at the deleted image is switched off; those behind it follow their
  // image up.
  for (int& o : overlays_)
    if (o == Index + 1) o = 0;
    else if (o > Index + 1) --o;
}

int TDIBList32::Reserve(int Index, bool Replace) {
  // Replacing needs an existing slot and returns -1 without one, which both callers turn into an
  // error. When inserting, an index out of range means the end of the list.
  if (Replace) return Index >= 0 && Index < count_ ? Index : -1;
  if (Index < 0 || Index > count_) Index = count_;
  Insert(Index, 1);
  return Index;
}

int TDIBList32::AddFromDIB(TDIB32* Source, const TRect& SourceRect, bool Replace, int Index) {
  // The strip itself may not be the source, since Reserve can give it new memory or move its
  // images before the copy is made.
  if (!Source || Source == strip_.get() || SourceRect.Width() != width_ || SourceRect.Height() != height_)
    DIB32Error();
  const int slot = Reserve(Index, Replace);
  if (slot < 0) DIB32Error();
  Source->CopyTo(strip_.get(), 0, slot * height_, SourceRect);
  return slot;
}

// Images of another size are scaled to the cell, and their alpha is worked out by
// CopyFromImageList.
int TDIBList32::AddFromBitmap(HIMAGELIST List, int ImageIndex, int Slot, bool Replace) {
  if (!List) DIB32Error();
  const int slot = Reserve(Slot, Replace);
  if (slot < 0) DIB32Error();
  strip_->CopyFromImageList(List, ImageIndex, true, width_, height_, 0, slot * height_);
  return slot;
}

void TDIBList32::Assign(const TDIBList32* Other) {
  if (!Other || Other == this) DIB32Error();
  width_ = Other->width_;
  height_ = Other->height_;
  allocBy_ = Other->allocBy_;
  strip_->Assign(Other->strip_.get());
  count_ = Other->count_;
  // The strip is copied with its spare rows, so the capacity has to be copied with it; a smaller
  // figure would be harmless but a larger one would let Insert write past the strip.
  capacity_ = Other->capacity_;
  values_ = Other->values_;
  std::copy(std::begin(Other->overlays_), std::end(Other->overlays_), std::begin(overlays_));
}

bool TDIBList32::Equal(const TDIBList32* Other) const {
  if (!Other) return false;
  if (Other->count_ != count_ || Other->width_ != width_ || Other->height_ != height_) return false;
  if (count_ == 0) return true;
  // Compares the rows in use as one block. Spare rows, values and overlays are left out, so lists
  // that differ in these alone count as equal.
  return std::memcmp(strip_->Bits(), Other->strip_->Bits(), static_cast<std::size_t>(width_) * height_ * count_ * 4) == 0;
}

Cardinal TDIBList32::Value(int Index) const {
  return Index >= 0 && Index < count_ ? values_[static_cast<std::size_t>(Index)] : 0;
}

void TDIBList32::SetValue(int Index, Cardinal V) {
  if (Index < 0 || Index >= count_) DIB32Error();
  values_[static_cast<std::size_t>(Index)] = V;
}

bool TDIBList32::SetOverlay(int Index, int Overlay) {
  // Number 0 is refused because Draw reads an overlay number of 0 in the style as none.
  if (Overlay < 1 || Overlay > 15 || Index < 0 || Index >= count_) return false;
  overlays_[Overlay] = Index + 1;
  return true;
}

bool TDIBList32::Draw(int Index, HDC DC, unsigned Style, TColor BlendColor, TColor BkColor, int AWidth, int AHeight,
                      int X, int Y) {
  if (Index < 0 || Index >= count_ || !DC) return false;
  // Sizes of zero or less, or beyond the cell, mean the whole cell. Smaller ones crop to the top
  // left part; nothing is scaled.
  if (AWidth <= 0 || AWidth > width_) AWidth = width_;
  if (AHeight <= 0 || AHeight > height_) AHeight = height_;
  if (BkColor != clNone && BkColor != clDefault && !(Style & dlsTransparent)) {
    HBRUSH b = CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(BkColor)));
    TRect r = Rect(X, Y, X + AWidth, Y + AHeight);
    ::FillRect(DC, &r, b);
    DeleteObject(b);
  }
  if (BlendColor == clDefault) BlendColor = clHighlight;
  const TRect src = Rect(0, Index * height_, AWidth, Index * height_ + AHeight);
  // The transparent bit only concerns the background.
  const unsigned kind = Style & 0xE;
  if (kind == dlsBlend25 || kind == dlsBlend50) {
    if (BlendColor != clNone) {
      // The blend works by tinting: a multiplication by the colour at strength 32 or 96 of 256,
      // then an addition at 32. The pixel's alpha is kept, so edges stay smooth.
      const Cardinal c = ColorToPixel(BlendColor) & 0xFFFFFF;
      TColorEffects fx;
      fx.Add(ceMultiply, c | (kind == dlsBlend25 ? 0x20000000u : 0x60000000u));
      fx.Add(ceAdd, c | 0x20000000u);
      strip_->DrawWithEffects(DC, X, Y, &fx, src);
    } else {
      // With no colour to blend towards, the image is drawn at about a quarter or half of its
      // opacity, so the background shows through.
      strip_->DrawAlpha(DC, X, Y, src, kind == dlsBlend25 ? 64 : 128);
    }
  } else {
    strip_->DrawAlpha(DC, X, Y, src, 255);
  }
  // Bits 8 to 11 of the style choose the overlay. It is drawn last and at full opacity, so a
  // blended image still carries a clear overlay.
  const int overlay = static_cast<int>((Style >> 8) & 0xF);
  if (overlay >= 1 && overlays_[overlay] > 0 && overlays_[overlay] <= count_) {
    const int o = overlays_[overlay] - 1;
    strip_->DrawAlpha(DC, X, Y, Rect(0, o * height_, AWidth, o * height_ + AHeight), 255);
  }
  return true;
}

bool TDIBList32::DrawWithEffects(int Index, HDC DC, int X, int Y, TColorEffects* Effects) {
  if (Index < 0 || Index >= count_ || !DC) return false;
  strip_->DrawWithEffects(DC, X, Y, Effects, ImageRect(Index));
  return true;
}

bool TDIBList32::DrawDisabled(int Index, HDC DC, int X, int Y) {
  if (Index < 0 || Index >= count_ || !DC) return false;
  // Builds an embossed look: the image's darker parts become a mask, which is drawn once in the
  // highlight colour and once in the shadow colour.
  TDIB32 mask(width_, height_);  // starts transparent
  for (int y = 0; y < height_; ++y) {
    const Cardinal* s = strip_->Scanline(Index * height_ + y);
    Cardinal* m = mask.Scanline(y);
    for (int x = 0; x < width_; ++x) {
      const Cardinal p = s[x], a = p >> 24;
      // Faint pixels are left out, which also makes a >> 6 below at least 1.
      if (a < 64) continue;
      const Cardinal l = (((p >> 16) & 0xFF) + 2 * ((p >> 8) & 0xFF) + (p & 0xFF) + 2) >> 2;
      // Dark pixels keep their alpha, and brightness from 129 to 191 fades out: alpha 255 at
      // brightness 160 gives 3 x 32 = 96. Brighter pixels stay clear. The largest product, 3 x 63
      // = 189, fits the alpha byte.
      if (l <= 128) m[x] = a << 24;
      else if (l < 192) m[x] = (((a >> 6) * (192 - l)) << 24) & 0xFF000000;
    }
  }
  const TRect all = Rect(0, 0, width_, height_);
  // Replaces the colour and keeps the alpha, so one mask serves both drawings.
  auto colour = [&](TColor c) {
    const Cardinal rgb = ColorToPixel(c) & 0xFFFFFF;
    for (int y = 0; y < height_; ++y) {
      Cardinal* m = mask.Scanline(y);
      for (int x = 0; x < width_; ++x) m[x] = (m[x] & 0xFF000000) | rgb;
    }
  };
  // The highlight goes first, one pixel right and down, so that the shadow drawn over it leaves
  // just its edge visible.
  colour(clBtnHighlight);
  mask.DrawAlpha(DC, X + 1, Y + 1, all, 255);
  colour(clBtnShadow);
  mask.DrawAlpha(DC, X, Y, all, 255);
  return true;
}

// ---------------------------------------------------------------------------
// TMonoGlyph

TMonoGlyph::TMonoGlyph(int AWidth, int AHeight, const void* Bits) : width_(AWidth), height_(AHeight) {
  // One plane of one bit per pixel; Windows expects each row of Bits to fill whole 16-bit words.
  bitmap_ = CreateBitmap(AWidth, AHeight, 1, 1, Bits);
  if (!bitmap_) DIB32Error();
  dc_ = CreateCompatibleDC(nullptr);
  old_ = SelectObject(dc_, bitmap_);
}

TMonoGlyph::~TMonoGlyph() {
  // The bitmap stays selected for the object's lifetime, so it must be taken out of the device
  // context before it can be deleted.
  SelectObject(dc_, old_);
  DeleteDC(dc_);
  DeleteObject(bitmap_);
}

void TMonoGlyph::Draw(HDC DC, int X, int Y, TColor Color) {
  if (Color == clNone || !DC) return;
  // When a one-bit source is copied to a colour target, GDI gives clear bits the text colour and
  // set bits the background colour. White and black make the raster operation below keep the
  // target at clear bits.
  const COLORREF oldText = SetTextColor(DC, 0xFFFFFF);
  const COLORREF oldBk = SetBkColor(DC, 0x000000);
  // System colour brushes belong to Windows, so just the brush made by CreateSolidBrush is deleted
  // below, after it has been deselected.
  HBRUSH brush = IsSysColor(Color) ? GetSysColorBrush(Color & 0xFF)
                                   : CreateSolidBrush(static_cast<COLORREF>(ColorToRGB(Color)));
  HBRUSH oldBrush = SelectObject(DC, brush);
  // The brush goes where the glyph's bits are set (they come out black).
  BitBlt(DC, X, Y, width_, height_, dc_, 0, 0, 0xB8074A);
  SelectObject(DC, oldBrush);
  if (!IsSysColor(Color)) DeleteObject(brush);
  SetTextColor(DC, oldText);
  SetBkColor(DC, oldBk);
}

// ---------------------------------------------------------------------------
// TPNGBitmap

TPNGBitmap::TPNGBitmap() = default;
TPNGBitmap::~TPNGBitmap() = default;

void TPNGBitmap::Changed() {
  if (OnChange) OnChange(this);
}

void TPNGBitmap::Assign(TPersistent* Source) {
  if (!Source) {
    dib_.reset();
    Changed();
    return;
  }
  if (auto* png = dynamic_cast<TPNGBitmap*>(Source)) {
    // Assigning a picture to itself changes nothing, so no notification is sent.
    if (png == this) return;
    if (!png->dib_) dib_.reset();
    else {
      if (!dib_) dib_ = std::make_unique<TDIB32>();
      dib_->Assign(png->dib_.get());
    }
    Changed();
    return;
  }
  // The bitmap is copied into a separate image before dib_ is replaced. An empty result is stored
  // as null, as SetSize and LoadFromStream also do.
  if (auto* bmp = dynamic_cast<TBitmap*>(Source)) {
    auto d = std::make_unique<TDIB32>(bmp->Width(), bmp->Height());
    if (!d->Empty()) BitBlt(d->DC(), 0, 0, bmp->Width(), bmp->Height(), bmp->Canvas()->Handle(), 0, 0, SRCCOPY);
    dib_ = d->Empty() ? nullptr : std::move(d);
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

void TPNGBitmap::Draw(TCanvas* ACanvas, const TRect& R) {
  if (!dib_ || !ACanvas) return;
  // 0x101 asks for alpha blending and smooth resampling, so the picture is scaled to fill R.
  dib_->Draw(ACanvas->Handle(), R, 0x101, Rect(0, 0, dib_->Width(), dib_->Height()));
}

void TPNGBitmap::SetSize(int w, int h) {
  if (w == Width() && h == Height()) return;
  if (!dib_) dib_ = std::make_unique<TDIB32>();
  // The part common to both sizes is kept. A size without pixels drops the image altogether.
  dib_->SetSize(w, h, true);
  if (dib_->Empty()) dib_.reset();
  Changed();
}

void TPNGBitmap::LoadFromStream(TStream& Stream) {
  // Loading into a new image means a failed load leaves the current picture in place and sends no
  // notification.
  auto d = std::make_unique<TDIB32>();
  LoadDIB32FromPNG(Stream, d.get());
  dib_ = d->Empty() ? nullptr : std::move(d);
  Changed();
}

void TPNGBitmap::SaveToStream(TStream& Stream) {
  // Without a picture an empty image is passed on, so that saving fails with the same error as for
  // any image without pixels.
  TDIB32 empty;
  SaveDIB32ToPNG(Stream, dib_ ? dib_.get() : &empty);
}

void TPNGBitmap::LoadFromFile(const AnsiString& FileName) {
  TFileStream f(FileName, fmOpenRead);
  LoadFromStream(f);
}

void TPNGBitmap::SaveToFile(const AnsiString& FileName) {
  TFileStream f(FileName, fmCreate);
  SaveToStream(f);
  // Reached only when the picture was written in full; an exception from SaveToStream skips it.
  f.Commit();
}

void RegisterPNGBitmap() {
  TPicture::RegisterFileFormat("png", "Portable network graphic images",
                               [] { return std::unique_ptr<TGraphic>(std::make_unique<TPNGBitmap>()); });
}

void UnregisterPNGBitmap() { TPicture::UnregisterFileFormat("png"); }

// ---------------------------------------------------------------------------
// TSkinImageList

namespace {

void PutLE32(TStream& s, Cardinal v) {
  // The low byte goes first on any machine, which is the order ReadPngDIB puts the count together
  // in.
  const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  s.WriteBuffer(b, 4);
}

}  // namespace

// Two lists are kept side by side: the strip holds the pixels that are drawn, the platform list
// has an image for each so that its count matches.
TSkinImageList::TSkinImageList(TComponent* AOwner)
    : TCustomImageList(AOwner), dibList_(std::make_unique<TDIBList32>(Width(), Height(), AllocBy())) {}

TSkinImageList::~TSkinImageList() { destroying_ = true; }

void TSkinImageList::Change() {
  // A new cell size empties the strip. updating_ holds this back while a method below fills both
  // lists itself, and destroying_ while the object is going away.
  if (!updating_ && !destroying_ && (Width() != dibList_->Width() || Height() != dibList_->Height()))
    dibList_->SetSize(Width(), Height(), std::max(1, AllocBy()));
  TCustomImageList::Change();
}

void TSkinImageList::AddPlatformImages(int N) {
  // One fully transparent image, added N times. The platform images are placeholders, since DoDraw
  // takes the pixels from the strip.
  std::vector<std::uint32_t> none(static_cast<std::size_t>(Width()) * Height(), 0);
  // A counter rather than a flag, because callers may have raised it already; the guard lowers it
  // again when an exception passes through. Change below still runs with it raised, so the strip
  // is left alone.
  ++updating_;
  ScopeGuard done([&] { --updating_; });
  for (int i = 0; i < N; ++i) ImageList_AddArgb(Handle(), Width(), Height(), none.data());
  Change();
}

void TSkinImageList::DoDraw(int Index, HDC DC, int X, int Y, unsigned Style, bool Enabled) {
  if (Index < 0 || Index >= dibList_->Count()) return;
  // No blend colour is passed, so the blend styles lower the opacity instead of tinting. Disabled
  // images ignore the style.
  if (Enabled) dibList_->Draw(Index, DC, Style, clNone, BkColor(), 0, 0, X, Y);
  else dibList_->DrawDisabled(Index, DC, X, Y);
}

void TSkinImageList::Assign(TPersistent* Source) {
  ++updating_;
  ScopeGuard done([&] { --updating_; });
  if (!Source) {
    Clear();
    dibList_->Clear();
    return;
  }
  // Tested before the general image list, which this class also is; the other order would lose the
  // original strip and rebuild it from the platform images.
  if (auto* skin = dynamic_cast<TSkinImageList*>(Source)) {
    if (skin == this) return;
    BeginUpdate();
    // This guard ends before the one declared above it, so EndUpdate still runs with updating_
    // raised and cannot make Change empty the strip.
    ScopeGuard end([&] { EndUpdate(); });
    SetSize(skin->Width(), skin->Height());
    Clear();
    dibList_->Assign(skin->dibList_.get());
    AddPlatformImages(dibList_->Count());
    return;
  }
  if (auto* list = dynamic_cast<TCustomImageList*>(Source)) {
    TCustomImageList::Assign(list);
    dibList_->SetSize(Width(), Height(), std::max(1, AllocBy()));
    // Room for all at once: the strip is made once, not once a growth step.
    dibList_->Insert(0, Count());
    // The slots exist already, so each image replaces an empty one; its pixels are read from the
    // platform list.
    for (int i = 0; i < Count(); ++i) dibList_->AddFromBitmap(Handle(), i, i, true);
    return;
  }
  TCustomImageList::Assign(Source);
}

void TSkinImageList::ReadLeft(TReader& R) { designLeft_ = static_cast<int>(R.ReadInteger()); }
void TSkinImageList::ReadTop(TReader& R) { designTop_ = static_cast<int>(R.ReadInteger()); }

void TSkinImageList::DefineProperties(TFiler* Filer) {
  auto* ancestor = dynamic_cast<TSkinImageList*>(Filer->Ancestor());
  // A position is stored when it differs from the ancestor's or, without such an ancestor, from
  // zero.
  const bool storeLeft = ancestor ? ancestor->designLeft_ != designLeft_ : designLeft_ != 0;
  const bool storeTop = ancestor ? ancestor->designTop_ != designTop_ : designTop_ != 0;
  Filer->DefineProperty(
      "Left", [this](TReader& r) { ReadLeft(r); }, [this](TWriter& w) { w.WriteInteger(designLeft_); }, storeLeft);
  Filer->DefineProperty(
      "Top", [this](TReader& r) { ReadTop(r); }, [this](TWriter& w) { w.WriteInteger(designTop_); }, storeTop);
  // Can be read but is not written: images are stored as PngDIB alone.
  Filer->DefineBinaryProperty("Bitmap", [this](TStream& s) { ReadData(s); }, nullptr, false);
  bool storePng;
  if (!Filer->Ancestor()) storePng = dibList_->Count() > 0;
  else storePng = !ancestor || !ancestor->dibList_->Equal(dibList_.get());
  Filer->DefineBinaryProperty(
      "PngDIB", [this](TStream& s) { ReadPngDIB(s); }, [this](TStream& s) { WritePngDIB(s); }, storePng);
}

void TSkinImageList::ReadData(TStream& Stream) {
  // Bitmap and PngDIB may both be present. Whichever is read first supplies the images and the
  // other is passed over, so they are not loaded twice.
  if (loaded_) return;
  loaded_ = true;
  ++updating_;
  ScopeGuard done([&] { --updating_; });
  TCustomImageList::ReadData(Stream);
  dibList_->SetSize(Width(), Height(), std::max(1, AllocBy()));
  // The strip was emptied just above, so index i is its end each time and the images are appended
  // in order.
  for (int i = 0; i < Count(); ++i) dibList_->AddFromBitmap(Handle(), i, i, false);
}

void TSkinImageList::ReadPngDIB(TStream& Stream) {
  if (loaded_) return;
  // Set before the data is examined, so a strip that fails to load still counts as the one that
  // was read.
  loaded_ = true;
  Byte b[4];
  if (Stream.Read(b, 4) != 4) return;
  // The layout is a four-byte count, low byte first, followed by one PNG with all images one below
  // another: three images of height 16 need exactly 48 rows.
  const Cardinal count = Cardinal{b[0]} | (Cardinal{b[1]} << 8) | (Cardinal{b[2]} << 16) | (Cardinal{b[3]} << 24);
  if (count == 0) return;
  TDIB32 strip;
  try {
    LoadDIB32FromPNG(Stream, &strip);
  } catch (const EStreamError&) {
    return;  // a short or damaged strip loads no images
  } catch (const EZlibError&) {
    return;
  } catch (const EDIB32Error&) {
    return;
  }
  // Compared in 64 bits: a huge count must not wrap into a match.
  if (strip.Empty() || strip.Width() != Width() ||
      static_cast<Int64>(strip.Height()) != static_cast<Int64>(Height()) * count ||
      count > static_cast<Cardinal>(strip.Height() / Height()))
    return;
  // The count is at most the strip's rows divided by the cell height here, so it fits an int.
  const int n = static_cast<int>(count);
  ++updating_;
  ScopeGuard done([&] { --updating_; });
  const int first = dibList_->Count();
  // The slots must be made before the copy, since Insert may give the strip new memory. Images
  // already in the list keep their places, as these go to the end.
  dibList_->Insert(first, n);
  strip.CopyTo(dibList_->Strip(), 0, first * Height(), Rect(0, 0, Width(), n * Height()));
  // Brings the platform list up to the strip's count; without it the two lists would disagree on
  // how many images there are.
  AddPlatformImages(n);
}

void TSkinImageList::WritePngDIB(TStream& Stream) {
  const int n = dibList_->Count();
  PutLE32(Stream, static_cast<Cardinal>(n));
  // An empty list is stored as the count alone; ReadPngDIB stops at a zero count and looks for no
  // picture.
  if (n == 0) return;
  // Height() * n takes in the rows in use and leaves out the strip's spare capacity.
  TPNGWriter writer(Width(), Height() * n, dibList_->Strip()->Bits(), Width());
  writer.WriteImage(Stream);
}
