// 32-bit images: blending and its fast paths against a plain per-pixel
// blend, the tables, resampling, row copies, colour effects, the strip
// list, alpha recovery, the PNG picture class and the themed image list's
// stored strip.

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/core/Filer.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ImgList.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinGraphicsPNG.h"

namespace {

// The plain blend, one channel at a time.
Cardinal PlainBlend(Cardinal s, Cardinal d) {
  const Cardinal a = s >> 24;
  if (a == 0) return d;
  if (a == 255) return s;
  // Stretches the alpha from 0..255 to weights of 0..256: 127 stays 127, 128 becomes 129. The two
  // weights add up to 256, so the shift by 8 bits is the division.
  const Cardinal k = a + (a >> 7);
  Cardinal out = 0;
  // Blue, green and red in turn. White over black with alpha 0x80: 255 * 129 + 127 = 33022,
  // shifted by 8 gives 128. The alpha byte of a mixed pixel is left 0, and the functions compared
  // with this one must do the same.
  for (int sh = 0; sh <= 16; sh += 8)
    out |= ((((s >> sh) & 0xFF) * k + ((d >> sh) & 0xFF) * (256 - k) + 127) >> 8) << sh;
  return out;
}

std::vector<Cardinal> Noise(std::size_t n, unsigned seed, bool runs = true) {
  // A fixed seed gives the same pixels in each run, so a failure can be repeated.
  std::mt19937 rng(seed);
  std::vector<Cardinal> v(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Runs of equal pixels exercise the reuse of the last result.
    v[i] = (runs && i > 0 && rng() % 3 == 0) ? v[i - 1] : static_cast<Cardinal>(rng());
    // About a fifth of the pixels becomes fully transparent and a fifth of the rest opaque. These
    // are the two cases in which a blend can return early, and random alphas alone would seldom
    // hit them.
    if (rng() % 5 == 0) v[i] &= 0x00FFFFFF;                  // transparent
    else if (rng() % 5 == 0) v[i] |= 0xFF000000;             // opaque
  }
  return v;
}

// The vector must not hold more pixels than the image. Rows of 32-bit pixels have no padding, so
// one copy fills all of them.
void FillFrom(TDIB32& d, const std::vector<Cardinal>& v) { std::memcpy(d.Bits(), v.data(), v.size() * 4); }

TEST(SkinGraphicsTest, BlendPixelMatchesThePlainBlend) {
  EXPECT_EQ(BlendPixel(0x00123456, 0xFFABCDEF), 0xFFABCDEFu);  // a = 0 keeps the target
  EXPECT_EQ(BlendPixel(0xFF123456, 0x00ABCDEF), 0xFF123456u);  // a = 255 copies
  const auto s = Noise(20000, 1), d = Noise(20000, 2);
  // Kept for the whole loop, because its use lies in remembering the last pair. The runs of equal
  // pixels make it answer from memory, and a result kept too long would show as a difference.
  TBlendCache cache;
  for (std::size_t i = 0; i < s.size(); ++i) {
    ASSERT_EQ(BlendPixel(s[i], d[i]), PlainBlend(s[i], d[i])) << std::hex << s[i] << " over " << d[i];
    ASSERT_EQ(cache.Blend(s[i], d[i]), PlainBlend(s[i], d[i]));
  }
}

// The row blend against the pixel blend, every bit of the result: each
// source alpha over targets of every alpha, at lengths and offsets that
// leave rows and tails of any size.
TEST(SkinGraphicsTest, BlendRowMatchesBlendPixel) {
  std::mt19937 rng(7);
  std::vector<Cardinal> src, dst;
  // Eight random pairs for each alpha, 2048 in all, so no source alpha is left to chance.
  for (Cardinal a = 0; a < 256; ++a)
    for (int k = 0; k < 8; ++k) {
      src.push_back((a << 24) | (rng() & 0xFFFFFF));
      dst.push_back(static_cast<Cardinal>(rng()));
    }
  // Extremes of the channels: 0 and 255 under and over.
  for (Cardinal a : {1u, 127u, 128u, 254u})
    for (Cardinal s : {0x000000u, 0xFFFFFFu})
      for (Cardinal d : {0x00000000u, 0xFFFFFFFFu}) {
        // 127 and 128 lie on the two sides of the step in the weights, 1 and 254 next to the early
        // returns for 0 and 255.
        src.push_back((a << 24) | s);
        dst.push_back(d);
      }
  // The longest count is the size less 3, so with offset 3 the row ends exactly at the end of the
  // buffers: 3 + 2061 = 2064 pixels.
  for (int offset : {0, 1, 3})
    for (int count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, static_cast<int>(src.size()) - 3}) {
      std::vector<Cardinal> out(dst);
      BlendRow(src.data() + offset, out.data() + offset, count);
      // The whole buffer is compared, not just the row, so a write before the offset or beyond the
      // count is caught as well.
      for (int i = 0; i < static_cast<int>(out.size()); ++i) {
        const auto k = static_cast<std::size_t>(i);
        const Cardinal expected =
            i >= offset && i < offset + count ? BlendPixel(src[k], dst[k]) : dst[k];
        ASSERT_EQ(out[k], expected) << std::hex << src[k] << " over " << dst[k] << " at " << std::dec << i
                                    << ", offset " << offset << ", count " << count;
      }
    }
}

TEST(SkinGraphicsTest, OpacityAndDivisionTables) {
  // The result already stands in the top byte, ready to be joined to a colour. With one argument
  // at 255 the other comes out unchanged.
  EXPECT_EQ(OpacityAlpha(255, 200), 200u << 24);
  EXPECT_EQ(OpacityAlpha(0, 200), 0u);
  EXPECT_EQ(OpacityAlpha(128, 255), 128u << 24);
  EXPECT_EQ(OpacityAlpha(64, 100), 25u << 24);  // 25.09...
  EXPECT_EQ(DivisionTable(100, 100), 255);
  // The first argument divides and the result is capped: 255 * 200 / 100 = 510 becomes 255, and
  // below 255 * 17 / 255 = 17.
  EXPECT_EQ(DivisionTable(100, 200), 255);
  EXPECT_EQ(DivisionTable(200, 100), 128);  // 127.5 rounds to even
  EXPECT_EQ(DivisionTable(255, 17), 17);
  EXPECT_EQ(ColorToPixel(clNone), 0xFFFFFFFFu);
  EXPECT_EQ(ColorToPixel(clDefault), 0xFF000000u);
  // A colour value has red in its lowest byte, a pixel has it third, so red and blue change
  // places.
  EXPECT_EQ(ColorToPixel(RGB(1, 2, 3)), 0x010203u);
}

TEST(SkinGraphicsTest, BadArgumentsAndSizes) {
  TDIB32 a(4, 4), empty;
  // Runs the call and compares the message of the exception. A call that throws nothing is
  // reported too, as the line after it is then reached.
  auto expectMessage = [](auto f, const char* text) {
    try {
      f();
      ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), text);
    }
  };
  expectMessage([&] { a.Assign(&a); }, "Invalid parameters");
  expectMessage([&] { a.TakeOver(nullptr); }, "Invalid parameters");
  expectMessage([&] { a.StretchTo(nullptr, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), 0); }, "Invalid parameters");
  expectMessage([&] { a.CopyTo(nullptr, 0, 0, Rect(0, 0, 1, 1)); }, "Invalid parameters");
  TMemoryStream m;
  expectMessage([&] { SaveDIB32ToPNG(m, &empty); }, "Invalid image dimensions");
  // A byte count beyond what can be addressed is refused before anything
  // is allocated, and the image stays as it was.
  expectMessage([&] { a.SetSize(0x10000, 0x10000, true); }, "Invalid image dimensions");
  EXPECT_EQ(a.Width(), 4);
  // A negative size is no error but empties the image, which then has no device context either.
  a.SetSize(-3, 5, false);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(a.DC(), nullptr);
}

TEST(SkinGraphicsTest, SizeKeepsContentAndTakeOverMovesIt) {
  TDIB32 a(3, 2);
  a.Fill(0xFF112233);
  // The last pixel of the old size. It stays in its place only if the rows are copied one by one,
  // because the rows become longer, from 3 to 5 pixels.
  a.Scanline(1)[2] = 0xFF445566;
  a.SetSize(5, 4, true);
  EXPECT_EQ(a.Scanline(1)[2], 0xFF445566u);
  // The area gained by the larger size is cleared to 0 and not left as it was allocated.
  EXPECT_EQ(a.Scanline(3)[4], 0u);
  EXPECT_EQ(a.ClipRect().Right, 5);
  TDIB32 b;
  // The pixels change owner: a is empty afterwards and b has the content. Detach then does the
  // same with b and hands the image out.
  b.TakeOver(&a);
  EXPECT_TRUE(a.Empty());
  EXPECT_EQ(b.Scanline(0)[0], 0xFF112233u);
  auto c = b.Detach();
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(c->Width(), 5);
}

TEST(SkinGraphicsTest, EnlargingARowNearestAndSmoothed) {
  struct Case {
    unsigned flags;
    Byte expect[4];
  };
  // Flag 0x100 smooths. Target pixel 1 has its centre at 1.5 / 2 = 0.75 of the source, a quarter
  // of the way between the two pixel centres: 255 / 4 rounds to 64. Pixel 2 gives 191. The outer
  // pixels lie beyond the centres and keep the edge values.
  const Case cases[] = {{0, {0, 0, 255, 255}}, {0x100, {0, 64, 191, 255}}};
  for (const Case& c : cases) {
    TDIB32 s(2, 1);
    s.Scanline(0)[0] = 0x00000000;
    s.Scanline(0)[1] = 0xFFFFFFFF;
    TDIB32 t(4, 1);
    s.StretchTo(&t, Rect(0, 0, 4, 1), Rect(0, 0, 2, 1), c.flags);
    for (int x = 0; x < 4; ++x) {
      const Cardinal p = t.Scanline(0)[x];
      const Cardinal e = c.expect[x];
      EXPECT_EQ(p, e << 24 | e << 16 | e << 8 | e) << "flags " << c.flags << " x " << x;
    }
  }
}

TEST(SkinGraphicsTest, OneRowSourceRepeatsWithoutReadingOutside) {
  // The row between two rows that must never show.
  TDIB32 s(3, 3);
  // The rows above and below are pure red, while the middle row has blue alone. A trace of red in
  // the result therefore means that a neighbouring row was read.
  s.Fill(0xFFFF0000);
  s.Scanline(1)[0] = 0xFF000010, s.Scanline(1)[1] = 0xFF000020, s.Scanline(1)[2] = 0xFF000030;
  TDIB32 t(7, 5);
  // The source is one row high, so smoothing has no second row to mix with and all target rows
  // must be equal.
  s.StretchTo(&t, Rect(0, 0, 7, 5), Rect(0, 1, 3, 2), 0x100);
  for (int y = 1; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(t.Scanline(y)[x], t.Scanline(0)[x]);
  // The mask keeps alpha and red: opaque and without any red. The blue values depend on the
  // smoothing across and are not checked.
  for (int x = 0; x < 7; ++x) EXPECT_EQ(t.Scanline(0)[x] & 0xFFFF0000, 0xFF000000u) << x;
}

TEST(SkinGraphicsTest, SameSizeCopiesOrBlends) {
  TDIB32 s(2, 2), t(3, 3);
  s.Fill(0x80FF0000);
  t.Fill(0xFF0000FF);
  s.StretchTo(&t, Rect(1, 1, 3, 3), Rect(0, 0, 2, 2), 0);
  // Flag 0 copies the pixel with its alpha, without mixing, while flag 1 below blends it over the
  // target.
  EXPECT_EQ(t.Scanline(1)[1], 0x80FF0000u);
  EXPECT_EQ(t.Scanline(0)[0], 0xFF0000FFu);
  // Filled again, so the blend has the opaque blue below it and not the pixels copied before.
  t.Fill(0xFF0000FF);
  s.StretchTo(&t, Rect(1, 1, 3, 3), Rect(0, 0, 2, 2), 1);
  EXPECT_EQ(t.Scanline(2)[2], PlainBlend(0x80FF0000, 0xFF0000FF));
}

TEST(SkinGraphicsTest, ClippedTargetGetsThePixelsOfTheWholeRectangle) {
  // No runs here: equal neighbours could hide a sample taken one pixel beside the right one.
  const auto noise = Noise(5 * 3, 7, false);
  struct Case {
    TRect source, target;
    unsigned flags;
  };
  const Case cases[] = {
      {Rect(0, 0, 5, 3), Rect(-3, -2, 17, 10), 0x100},  // both axes enlarge
      {Rect(0, 0, 5, 3), Rect(-3, 1, 17, 4), 0x100},    // height ratio exactly 1
      {Rect(0, 0, 5, 3), Rect(-1, -2, 4, 10), 0x100},   // width shrinks
      {Rect(1, 0, 4, 3), Rect(-3, -2, 17, 10), 0},      // nearest
  };
  for (const Case& c : cases) {
    TDIB32 s(5, 3);
    FillFrom(s, noise);
    // The whole rectangle into a large image, then the same into a small
    // one whose clip rectangle cuts it.
    const int shiftX = 10, shiftY = 10;
    // The shift by 10 brings the negative corners inside: -3 and -2 become 7 and 8, and the far
    // corner 17, 10 becomes 27, 20, so nothing is cut in the large image.
    TDIB32 whole(40, 30);
    s.StretchTo(&whole, Rect(c.target.Left + shiftX, c.target.Top + shiftY, c.target.Right + shiftX,
                             c.target.Bottom + shiftY),
                c.source, c.flags);
    TDIB32 part(12, 8);
    part.Fill(0x12345678);
    // The clip rectangle is smaller than the image, so both the limit of the drawing and the
    // untouched pixels between clip and edge can be checked.
    part.SetClipRect(Rect(0, 0, 10, 6));
    s.StretchTo(&part, c.target, c.source, c.flags);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool inside = x < 10 && y < 6 && x >= c.target.Left && x < c.target.Right && y >= c.target.Top &&
                            y < c.target.Bottom;
        // A clipped drawing must take its samples as if the whole rectangle were drawn. If it were
        // scaled to the visible part instead, the pixels would differ from those of the large
        // image.
        const Cardinal expected = inside ? whole.Scanline(y + shiftY)[x + shiftX] : 0x12345678u;
        ASSERT_EQ(part.Scanline(y)[x], expected) << "case " << (&c - cases) << " at " << x << "," << y;
      }
  }
}

TEST(SkinGraphicsTest, ShrinkingKeepsAUniformColourAndAverages) {
  TDIB32 s(7, 5), t(3, 2);
  // Four different channel values and a ratio that is not whole, 7 to 3. The weights of each
  // target pixel must add up exactly, or the colour would drift by a level.
  s.Fill(0xC8649632);
  s.StretchTo(&t, Rect(0, 0, 3, 2), Rect(0, 0, 7, 5), 0);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(t.Scanline(y)[x], 0xC8649632u);
  TDIB32 row(4, 1), half(2, 1);
  // Two black and two white pixels shrunk to two: each target pixel is the average of one pair, so
  // no grey may appear at the border.
  row.Scanline(0)[0] = row.Scanline(0)[1] = 0xFF000000;
  row.Scanline(0)[2] = row.Scanline(0)[3] = 0xFFFFFFFF;
  row.StretchTo(&half, Rect(0, 0, 2, 1), Rect(0, 0, 4, 1), 0);
  EXPECT_EQ(half.Scanline(0)[0], 0xFF000000u);
  EXPECT_EQ(half.Scanline(0)[1], 0xFFFFFFFFu);
  // Nothing happens for a source outside the image or an empty target.
  half.Fill(1);
  row.StretchTo(&half, Rect(0, 0, 2, 1), Rect(1, 0, 5, 1), 0);
  row.StretchTo(&half, Rect(0, 0, 0, 1), Rect(0, 0, 4, 1), 0);
  EXPECT_EQ(half.Scanline(0)[0], 1u);
}

TEST(SkinGraphicsTest, CopyToClipsExchangesAndIsSafeWithinOneImage) {
  TDIB32 a(4, 4), b(3, 3);
  // Each pixel holds its own index, so a copied value tells where it came from: 5 is column 1 of
  // row 1.
  for (int i = 0; i < 16; ++i) a.Bits()[i] = static_cast<Cardinal>(i);
  b.Fill(99);
  a.CopyTo(&b, 1, 1, Rect(0, 0, 4, 4));  // clipped to b
  EXPECT_EQ(b.Scanline(1)[1], 0u);
  EXPECT_EQ(b.Scanline(2)[2], 5u);
  EXPECT_EQ(b.Scanline(0)[0], 99u);
  // The last argument 1 exchanges the two areas: b gets the 0 and a gets the 99 that was in b.
  a.CopyTo(&b, 0, 0, Rect(0, 0, 1, 1), 1);  // exchange
  EXPECT_EQ(b.Scanline(0)[0], 0u);
  EXPECT_EQ(a.Scanline(0)[0], 99u);
  // Moving rows and columns down and to the right within one image.
  TDIB32 c(4, 4);
  for (int i = 0; i < 16; ++i) c.Bits()[i] = static_cast<Cardinal>(i);
  // Source and target overlap. Copied from the top down, row 0 would overwrite row 1 before that
  // is read, so the order has to follow the direction of the move. The pixel at 3,3 must get 2 * 4
  // + 2 = 10.
  c.CopyTo(&c, 1, 1, Rect(0, 0, 3, 3));
  for (int y = 1; y < 4; ++y)
    for (int x = 1; x < 4; ++x) EXPECT_EQ(c.Scanline(y)[x], static_cast<Cardinal>((y - 1) * 4 + x - 1));
}

// A memory context with a DIB to draw on.
struct Screen {
  TDIB32 dib;
  explicit Screen(const std::vector<Cardinal>& px, int w, int h) : dib(w, h) {
    FillFrom(dib, px);
  }
};

TEST(SkinGraphicsTest, DrawAlphaSmallAndLargeAreasMatchThePlainBlend) {
  for (int size : {20, 64, 65, 130}) {
    for (Byte opacity : {Byte(255), Byte(100)}) {
      const auto src = Noise(static_cast<std::size_t>(size) * size, 3 + size);
      const auto back = Noise(static_cast<std::size_t>(size + 10) * (size + 10), 4 + size);
      TDIB32 image(size, size);
      FillFrom(image, src);
      Screen screen(back, size + 10, size + 10);
      // A clip region that cuts the area: outside it nothing changes.
      IntersectClipRect(screen.dib.DC(), 0, 0, size + 2, size + 10);
      image.DrawAlpha(screen.dib.DC(), 3, 4, Rect(0, 0, size, size), opacity);
      for (int y = 0; y < size + 10; ++y)
        for (int x = 0; x < size + 10; ++x) {
          const Cardinal under = back[static_cast<std::size_t>(y) * (size + 10) + x];
          Cardinal expected = under;
          if (x >= 3 && x < 3 + size && y >= 4 && y < 4 + size && x < size + 2) {
            Cardinal s = src[static_cast<std::size_t>(y - 4) * size + (x - 3)];
            // The opacity scales the pixel's own alpha through the same table as the drawing, and
            // the blend then works with the scaled one.
            if (opacity < 255) s = (s & 0xFFFFFF) | OpacityAlpha(opacity, static_cast<Byte>(s >> 24));
            expected = PlainBlend(s, under | 0xFF000000);
          }
          // The top byte is masked out, since a drawing on a device context is judged by its
          // colour alone.
          ASSERT_EQ(screen.dib.Scanline(y)[x] & 0xFFFFFF, expected & 0xFFFFFF)
              << "size " << size << " opacity " << int(opacity) << " at " << x << "," << y;
        }
    }
  }
}

TEST(SkinGraphicsTest, ColourEffects) {
  struct Case {
    int effect;
    Cardinal param, pixel, expected;
  };
  // Worked examples: desaturating counts green twice, so 288 / 4 = 72 = 0x48. Multiplying 0x80 by
  // 0x80 gives 0x40. Adding 0x20 to 0xF0 passes 255 and stops there, while the pixel's alpha is
  // kept.
  const Case cases[] = {
      {ceInvert, 0, 0x80102030, 0x80EFDFCF},
      {ceDesaturate, 255, 0xFF804020, 0xFF484848},  // (128 + 128 + 32) / 4
      {ceDesaturate, 0, 0xFF804020, 0xFF804020},
      {ceMultiply, 0xFF808080, 0xFFFF0080, 0xFF800040},
      {ceAdd, 0xFF202020, 0x40F01000, 0x40FF3020},
      {ceAdd, 0x00FFFFFF, 0x40F01000, 0x40F01000},  // alpha 0 adds nothing
      {ceAlpha, 128, 0xFF112233, 0x80112233},
      {ceBlend, 0xFF0000FF, 0x80FF0000, 0x800000FF},  // opaque colour replaces, alpha kept
      {ceSilhouette, 0x00FF0000, 0xFF000000, 0xFFFF0000},
      {ceSilhouette, 0x00FF0000, 0xFFFFFFFF, 0x00FF0000},  // white vanishes
      {ceSilhouette, 0x00FF0000, 0x00FFFFFF, 0x00FFFFFF},  // transparent stays
  };
  for (const Case& c : cases) {
    // A new object for each case, because effects added to one object are applied one after the
    // other.
    TColorEffects fx;
    ASSERT_TRUE(fx.Add(c.effect, c.param));
    EXPECT_EQ(fx.Apply(c.pixel), c.expected) << "effect " << c.effect << std::hex << " pixel " << c.pixel;
  }
  TColorEffects fx;
  // An unknown effect is refused by the return value, while registering a number already taken
  // raises an error.
  EXPECT_FALSE(fx.Add(99, 0));
  try {
    RegisterColorEffect(3, nullptr);
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "color effect 3 already registered");
  }
}

TEST(SkinGraphicsTest, ApplyRowReusesResultsAndBlends) {
  TColorEffects fx;
  fx.Add(ceDesaturate, 255);
  fx.Add(ceAlpha, 200);
  const auto src = Noise(5000, 11), dst = Noise(5000, 12);
  // A copy of the targets: the row is blended in place, and the untouched values are needed for
  // the comparison.
  std::vector<Cardinal> row = dst;
  fx.ApplyRow(src.data(), row.data(), static_cast<int>(row.size()));
  for (std::size_t i = 0; i < src.size(); ++i) ASSERT_EQ(row[i], PlainBlend(fx.Apply(src[i]), dst[i]));
}

TEST(SkinGraphicsTest, ListGrowthSteps) {
  struct Case {
    int w, h, allocBy, step;
  };
  // The count is limited so that one step stays near 1 MB. An image of 512 x 512 takes 1048576
  // bytes, more than 0xFFFFF, so the division gives 0 and the step is 0 + 1 = 1.
  const Case cases[] = {{16, 16, 4, 4}, {16, 16, 0, 16}, {16, 16, -1, 16}, {512, 512, 10, 1},
                        {100, 100, 30, 27},  // 30 x 40000 bytes passes 1 MB: 0xFFFFF div 40000 + 1
                        {1, 1, 0, 4096}};
  for (const Case& c : cases) EXPECT_EQ(DIBListGrowthStep(c.w, c.h, c.allocBy), c.step) << c.w << " " << c.allocBy;
  EXPECT_THROW(TDIBList32(0, 16, 4), EDIB32Error);
}

// An image of one colour.
struct Solid : TDIB32 {
  Solid(int w, int h, Cardinal c) : TDIB32(w, h) { Fill(c); }
};

TEST(SkinGraphicsTest, ListInsertsMovesAndCompares) {
  TDIBList32 list(2, 2, 4);
  for (Cardinal c : {0xFF000001u, 0xFF000002u, 0xFF000003u}) {
    Solid d(2, 2, c);
    list.AddFromDIB(&d, Rect(0, 0, 2, 2), false, -1);
  }
  // A number kept with image 1. After the insertion before it, it must be found at 2, so values
  // move together with their images.
  list.SetValue(1, 42);
  Solid d(2, 2, 0xFF000009);
  EXPECT_EQ(list.AddFromDIB(&d, Rect(0, 0, 2, 2), false, 1), 1);  // images from 1 on move down
  EXPECT_EQ(list.Count(), 4);
  // The strip has the images one below the other, two rows each: image 1 starts at row 2, image 2
  // at row 4.
  EXPECT_EQ(list.Strip()->Scanline(2)[0], 0xFF000009u);
  EXPECT_EQ(list.Strip()->Scanline(4)[1], 0xFF000002u);
  EXPECT_EQ(list.Value(2), 42u);
  EXPECT_EQ(list.Reserve(9, true), -1);
  // The part taken must have exactly the list's image size; one pixel less in width is an error.
  // So is the index 7 below, with four images in the list.
  EXPECT_THROW(list.AddFromDIB(&d, Rect(0, 0, 1, 2), false, -1), EDIB32Error);
  EXPECT_THROW(list.AddFromDIB(&d, Rect(0, 0, 2, 2), true, 7), EDIB32Error);
  TDIBList32 copy(1, 1, 0);
  copy.Assign(&list);
  EXPECT_TRUE(copy.Equal(&list));
  // One changed pixel makes the lists differ, which shows two things: the comparison looks at
  // pixels, and the copy has a strip of its own.
  copy.Strip()->Scanline(0)[0] = 0;
  EXPECT_FALSE(copy.Equal(&list));
  // An index outside the list draws nothing.
  TDIB32 screen(4, 4);
  EXPECT_FALSE(list.Draw(4, screen.DC(), 0, clNone, clNone, 0, 0, 0, 0));
  EXPECT_FALSE(list.Draw(-1, screen.DC(), 0, clNone, clNone, 0, 0, 0, 0));
}

TEST(SkinGraphicsTest, ListDrawStylesAndOverlay) {
  TDIBList32 list(2, 1, 4);
  Solid red(2, 1, 0xFFFF0000), half(2, 1, 0x800000FF);
  half.Scanline(0)[1] = 0;
  list.AddFromDIB(&red, Rect(0, 0, 2, 1), false, -1);
  list.AddFromDIB(&half, Rect(0, 0, 2, 1), false, -1);
  // Image 1 becomes overlay number 1. A style of 0x100 carries that number above the low byte and
  // draws it over image 0.
  list.SetOverlay(1, 1);
  TDIB32 screen(2, 1);
  screen.Fill(0xFF00FF00);
  EXPECT_TRUE(list.Draw(0, screen.DC(), 0x100, clNone, clNone, 0, 0, 0, 0));
  EXPECT_EQ(screen.Scanline(0)[0] & 0xFFFFFF, PlainBlend(0x800000FF, 0xFFFF0000) & 0xFFFFFF);
  // The second pixel of the overlay is fully transparent, so the red of the image shows unchanged.
  EXPECT_EQ(screen.Scanline(0)[1] & 0xFFFFFF, 0xFF0000u);
  // 50 % without a blend colour: opacity 128; a background fills first.
  screen.Fill(0xFF00FF00);
  list.Draw(0, screen.DC(), dlsBlend50, clNone, clBlack, 0, 0, 0, 0);
  // Red at half opacity over the black background. Had the background not been filled first, the
  // green of the screen would be mixed in.
  EXPECT_EQ(screen.Scanline(0)[0] & 0xFFFFFF, PlainBlend(0x80FF0000, 0xFF000000) & 0xFFFFFF);
}

TEST(SkinGraphicsTest, DisabledImagesAreEmbossed) {
  TDIBList32 list(2, 1, 1);
  TDIB32 img(2, 1);
  img.Scanline(0)[0] = 0xFF000000;  // dark: drawn
  img.Scanline(0)[1] = 0xFFFFFFFF;  // light: left out
  list.AddFromDIB(&img, Rect(0, 0, 2, 1), false, -1);
  TDIB32 screen(4, 3);
  screen.Fill(0xFF00FF00);
  list.DrawDisabled(0, screen.DC(), 0, 0);
  const Cardinal highlight = ColorToPixel(clBtnHighlight) & 0xFFFFFF, shadow = ColorToPixel(clBtnShadow) & 0xFFFFFF;
  // The dark pixel appears twice: as a shadow in its own place and as a highlight one pixel to the
  // right and below.
  EXPECT_EQ(screen.Scanline(0)[0] & 0xFFFFFF, shadow);
  EXPECT_EQ(screen.Scanline(1)[1] & 0xFFFFFF, highlight);
  // The light pixel of the image would fall here and at column 2 of row 1. Both keep the green of
  // the screen.
  EXPECT_EQ(screen.Scanline(0)[1] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(screen.Scanline(1)[2] & 0xFFFFFF, 0x00FF00u);
}

TEST(SkinGraphicsTest, AlphaIsRecoveredFromDrawingsOnBlackAndWhite) {
  HIMAGELIST il = ImageList_Create(3, 1);
  const std::uint32_t px[3] = {0xFF336699, 0x80FF8000, 0x00FFFFFF};
  ImageList_AddArgb(il, 3, 1, px);
  TDIBList32 list(3, 1, 1);
  list.AddFromBitmap(il, 0, -1, false);
  const Cardinal* got = list.Strip()->Scanline(0);
  EXPECT_EQ(got[0], 0xFF336699u);
  // For a half-transparent pixel the values are worked back from rounded 8-bit results, so they
  // may be off by a level or two. Opaque and clear pixels have to be exact.
  EXPECT_NEAR(static_cast<int>(got[1] >> 24), 0x80, 1);
  EXPECT_NEAR(static_cast<int>((got[1] >> 16) & 0xFF), 0xFF, 2);
  EXPECT_NEAR(static_cast<int>((got[1] >> 8) & 0xFF), 0x80, 2);
  // The colour of a clear pixel cannot be seen in any drawing, so the result is the same grey
  // whatever was stored: white here, 0xFF8000 in the second image.
  EXPECT_EQ(got[2], 0x007F7F7Fu);  // fully transparent
  // An image only opaque and clear comes out the same, and only the part
  // inside the target is written.
  const std::uint32_t masked[3] = {0xFF336699, 0x00FF8000, 0xFF000000};
  ImageList_AddArgb(il, 3, 1, masked);
  list.AddFromBitmap(il, 1, -1, false);
  const Cardinal* second = list.Strip()->Scanline(1);
  EXPECT_EQ(second[0], 0xFF336699u);
  EXPECT_EQ(second[1], 0x007F7F7Fu);
  EXPECT_EQ(second[2], 0xFF000000u);
  TDIB32 target(3, 2);
  target.Fill(0xFF102030);
  // The image is placed at column -1 of row 1: its first pixel falls outside, the second lands at
  // column 0 and the third at column 1. Column 2 and row 0 must keep their fill.
  target.CopyFromImageList(il, 1, true, 0, 0, -1, 1);
  EXPECT_EQ(target.Scanline(1)[0], 0x007F7F7Fu);
  EXPECT_EQ(target.Scanline(1)[1], 0xFF000000u);
  EXPECT_EQ(target.Scanline(1)[2], 0xFF102030u);
  EXPECT_EQ(target.Scanline(0)[0], 0xFF102030u);
  ImageList_Destroy(il);
}

TEST(SkinGraphicsTest, MonoGlyphPaintsItsSetBits) {
  // The highest bit is the leftmost pixel. The second byte is padding, as rows of a monochrome
  // bitmap take whole 16-bit words.
  static const Byte bits[2] = {0x80, 0};
  TMonoGlyph g(2, 1, bits);
  TDIB32 screen(2, 1);
  screen.Fill(0xFFFFFFFF);
  g.Draw(screen.DC(), 0, 0, clRed);
  EXPECT_EQ(screen.Scanline(0)[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(screen.Scanline(0)[1] & 0xFFFFFF, 0xFFFFFFu);
  // Without a colour nothing is painted: the set bit would fall on column 1, which stays white.
  g.Draw(screen.DC(), 1, 0, clNone);
  EXPECT_EQ(screen.Scanline(0)[1] & 0xFFFFFF, 0xFFFFFFu);
}

TEST(SkinGraphicsTest, PngPictureRoundTripAndRegistration) {
  RegisterPNGBitmap();
  EXPECT_EQ(TPicture::FileFormatDescription("png"), "Portable network graphic images");
  TPNGBitmap a;
  a.SetSize(3, 2);
  a.DIB()->Fill(0x80102030);
  TMemoryStream m;
  a.SaveToStream(m);
  m.SetPosition(0);
  TPNGBitmap b;
  b.LoadFromStream(m);
  EXPECT_EQ(b.Width(), 3);
  // Colour and alpha come back exactly, so the half-transparent pixel is stored without its colour
  // being multiplied by the alpha.
  EXPECT_EQ(b.DIB()->Scanline(1)[2], 0x80102030u);
  TBitmap bmp;
  bmp.SetSize(2, 2);
  bmp.Canvas()->SetPixels(1, 1, clRed);
  b.Assign(&bmp);
  // The alpha is left out of the comparison, because the plain bitmap assigned here was given a
  // colour alone.
  EXPECT_EQ(b.DIB()->Scanline(1)[1] & 0xFFFFFF, 0xFF0000u);
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  // The registration is shared by the whole program, so it is taken back and the other tests find
  // the state they expect.
  UnregisterPNGBitmap();
  EXPECT_EQ(TPicture::FileFormatDescription("png"), "");
}

// "PngDIB" data: a count, then a PNG of Width x Height x count.
std::string PngDIB(Cardinal count, int w, int h, Cardinal fill) {
  TMemoryStream m;
  // The count is written with its lowest byte first, whatever the byte order of the machine.
  const Byte b[4] = {Byte(count), Byte(count >> 8), Byte(count >> 16), Byte(count >> 24)};
  m.WriteBuffer(b, 4);
  // With a size of 0 the data consists of the count alone, the form in which an empty list is
  // stored.
  if (w > 0 && h > 0) {
    std::vector<Cardinal> px(static_cast<std::size_t>(w) * h, fill);
    TPNGWriter(w, h, px.data(), w).WriteImage(m);
  }
  m.SetPosition(0);
  std::string s(static_cast<std::size_t>(m.Size()), '\0');
  m.ReadBuffer(s.data(), static_cast<int>(s.size()));
  return s;
}

int LoadedCount(const std::string& data) {
  TSkinImageList list(nullptr);
  TStringStream s(data);
  list.ReadPngDIB(s);
  // Also checked after refused data: the list and its strip must agree on the count, with no
  // half-loaded images in one of them.
  EXPECT_EQ(list.Count(), list.DIBList()->Count());
  return list.Count();
}

TEST(SkinGraphicsTest, PngDIBReadsOnlyAWellFormedStrip) {
  // The list's images are 16 x 16, so three of them need a strip 16 wide and 3 * 16 = 48 high.
  EXPECT_EQ(LoadedCount(PngDIB(3, 16, 48, 0xFF123456)), 3);
  EXPECT_EQ(LoadedCount(PngDIB(3, 16, 47, 0xFF123456)), 0);  // one pixel short
  EXPECT_EQ(LoadedCount(PngDIB(3, 15, 48, 0xFF123456)), 0);
  // 16 x 0x10000001 wraps to 16 in 32 bits: must not pass for one image.
  EXPECT_EQ(LoadedCount(PngDIB(0x10000001, 16, 16, 0xFF123456)), 0);
  EXPECT_EQ(LoadedCount(PngDIB(0, 0, 0, 0)), 0);
  std::string cut = PngDIB(2, 16, 32, 0xFF123456);
  EXPECT_EQ(LoadedCount(cut.substr(0, cut.size() / 2)), 0);  // short
  // One byte is changed and the length stays right, so the fault can be found just from the
  // contents. The shortened piece above was a copy, so this string is still complete.
  cut[40] ^= 0x55;
  EXPECT_EQ(LoadedCount(cut), 0);  // corrupt
  // A single byte is less than the count of four bytes, so the reading has to stop before any
  // picture is looked for.
  EXPECT_EQ(LoadedCount("\x01"), 0);
}

TEST(SkinGraphicsTest, PngDIBRoundTripThroughTheFiler) {
  TSkinImageList list(nullptr);
  {
    TStringStream s(PngDIB(2, 16, 32, 0x80FF0000));
    list.ReadPngDIB(s);
  }
  // Row 20 belongs to the second image, at its row 4. It makes the two images differ, so a strip
  // read back in the wrong order would be noticed.
  list.DIBList()->Strip()->Scanline(20)[3] = 0xFF00FF00;
  list.SetDesignPos(12, 34);
  TMemoryStream m;
  TWriter w(m);
  // Signature first and then the properties; the reader below has to take them in the same order.
  w.WriteSignature();
  w.WriteProperties(&list);
  m.SetPosition(0);
  TSkinImageList back(nullptr);
  TReader r(m);
  r.ReadSignature();
  r.ReadProperties(&back);
  EXPECT_EQ(back.Count(), 2);
  EXPECT_TRUE(back.DIBList()->Equal(list.DIBList()));
  EXPECT_EQ(back.DesignLeft(), 12);
  EXPECT_EQ(back.DesignTop(), 34);
  // The data is read once in a list's life.
  TStringStream again(PngDIB(1, 16, 16, 0xFF000000));
  back.ReadPngDIB(again);
  EXPECT_EQ(back.Count(), 2);
  // An empty list stores a count of 0 alone: 4 bytes.
  TSkinImageList empty(nullptr);
  TMemoryStream e;
  empty.WritePngDIB(e);
  EXPECT_EQ(e.Size(), 4);
}

TEST(SkinGraphicsTest, ImageListDrawsThroughItsStripAndFollowsSizeChanges) {
  TSkinImageList list(nullptr);
  TStringStream s(PngDIB(1, 16, 16, 0xFFFF0000));
  list.ReadPngDIB(s);
  TDIB32 screen(20, 20);
  screen.Fill(0xFFFFFFFF);
  // Drawn at 2,2, the image covers columns and rows 2 to 17: the pixel at 5,5 is red and the one
  // at 1,1 is still white.
  list.Draw(screen.DC(), 2, 2, 0, true);
  EXPECT_EQ(screen.Scanline(5)[5] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(screen.Scanline(1)[1] & 0xFFFFFF, 0xFFFFFFu);
  list.Draw(screen.DC(), 2, 2, 1, true);  // outside the list: nothing
  // The stored images do not fit the new size, so they are dropped, and the strip's list takes the
  // new size along with the image list.
  list.SetSize(24, 24);
  EXPECT_EQ(list.DIBList()->Width(), 24);
  EXPECT_EQ(list.DIBList()->Count(), 0);
  TSkinImageList other(nullptr), copy(nullptr);
  TStringStream s2(PngDIB(2, 16, 32, 0xFF00FF00));
  other.ReadPngDIB(s2);
  // Another size before the assignment, so the check that the width is 16 shows that Assign brings
  // the size over together with the images.
  copy.SetSize(8, 8);
  copy.Assign(&other);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Width(), 16);
  EXPECT_TRUE(copy.DIBList()->Equal(other.DIBList()));
  copy.Assign(nullptr);
  EXPECT_EQ(copy.Count(), 0);
}

}  // namespace
