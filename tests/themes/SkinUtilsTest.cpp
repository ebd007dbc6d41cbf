// Colour arithmetic, the themes' drawing routines probed pixel by pixel,
// gradients, image drawing with effects, shadow ramps and the geometry of
// shadows around one or two rectangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/TestSupport.h"
#include "themes/SkinUtils.h"

using namespace SkinUtils;

namespace {

// A white 40 x 40 drawing surface.
struct Surface {
  // TDIB32 is a member, so its device context and pixels live just as long as the Surface, and
  // each test starts from an untouched one.
  TDIB32 dib{40, 40};
  Surface() { dib.Fill(0xFFFFFFFF); }
  HDC dc() const { return dib.DC(); }
  // Pixels are stored as 0xAARRGGBB and the alpha is masked off. Results therefore read 0xRRGGBB,
  // while colour constants such as clRed are 0xBBGGRR: red shows up here as 0xFF0000, not as
  // 0x0000FF.
  Cardinal At(int x, int y) const { return dib.Scanline(y)[x] & 0xFFFFFF; }
  // Counts the pixels of colour c in r, with Right and Bottom exclusive. There is no bounds check,
  // so r must lie within the 40 x 40 surface, and c must carry no alpha bits or nothing will
  // match.
  int Ink(const TRect& r, Cardinal c) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) n += At(x, y) == c;
    return n;
  }
};


TEST(SkinUtilsTest, ColourArithmetic) {
  EXPECT_EQ(MixColors(clWhite, clBlack, 128), 0x7F7F7F);
  // Even the end weights lose one to the division by 256: 255 x 255 div 256 = 254. A weight of 255
  // is thus not quite the pure first colour, nor 0 the pure second.
  EXPECT_EQ(MixColors(clRed, clBlue, 255), RGB(254, 0, 0));
  EXPECT_EQ(MixColors(clRed, clBlue, 0), RGB(0, 0, 254));
  EXPECT_THROW(MixColors(clRed, clBlue, 256), EAssertionFailed);
  // Each channel is clamped by itself: 250 + 10 stops at 255, and in the next check 10 - 20 stops
  // at 0 instead of wrapping into a neighbouring channel.
  EXPECT_EQ(AddToColor(RGB(10, 250, 128), 10), RGB(20, 255, 138));
  EXPECT_EQ(AddToColor(RGB(10, 250, 128), -20), RGB(0, 230, 108));
  EXPECT_EQ(GetLuminance(clWhite), 255);
  EXPECT_EQ(GetLuminance(RGB(100, 0, 0)), 29);  // 7600 shr 8
  // The comparison is strict: a luminance of 29 is dark below a limit of 30 but not below 29.
  EXPECT_TRUE(IsDarkColor(RGB(100, 0, 0), 30));
  EXPECT_FALSE(IsDarkColor(RGB(100, 0, 0), 29));
  // The conversion swaps the red and blue bytes and sets the alpha to opaque.
  EXPECT_EQ(ColorToARGB(clRed), 0xFFFF0000u);
  EXPECT_EQ(NearestMixedColor(clWhite, clBlack, 128), 0x7F7F7F);
  // At this depth the exact mix 0x7F7F7F gives way to the near grey 0x808080. The depth is state
  // outside the test, hence the second call at the end.
  guitest::SetScreenBitsPerPixel(4);
  EXPECT_EQ(NearestMixedColor(clWhite, clBlack, 128), 0x808080);
  guitest::SetScreenBitsPerPixel(0);
}

TEST(SkinUtilsTest, NoneDrawsNothing) {
  Surface s;
  TRect r = Rect(2, 2, 10, 10);
  EXPECT_FALSE(FillRectEx(s.dc(), r, clNone));
  EXPECT_FALSE(FrameRectEx(s.dc(), r, clNone, true));
  // The frame call takes r by reference and shrinks it only when it has drawn, so r is still whole
  // here. The same call in red below moves every side in by one.
  EXPECT_EQ(r.Left, 2);
  DrawLineEx(s.dc(), 0, 0, 20, 20, clNone);
  PolygonEx(s.dc(), {{0, 0}, {20, 0}, {0, 20}}, clNone, clNone);
  RoundRectEx(s.dc(), r, 3, 3, clNone, clNone);
  DitherRect(s.dc(), r, clNone, clNone);
  EXPECT_EQ(s.Ink(Rect(0, 0, 40, 40), 0xFFFFFF), 1600);
  EXPECT_TRUE(FrameRectEx(s.dc(), r, clRed, true));
  EXPECT_EQ(r.Left, 3);
  EXPECT_EQ(r.Bottom, 9);
  EXPECT_EQ(s.At(2, 2), 0xFF0000u);
  EXPECT_EQ(s.At(3, 3), 0xFFFFFFu);
  // An outline of none with a fill: the fill alone.
  PolygonEx(s.dc(), {{20, 20}, {30, 20}, {30, 30}, {20, 30}}, clNone, clBlue);
  EXPECT_EQ(s.At(25, 25), 0x0000FFu);
}

TEST(SkinUtilsTest, DitherAndFrame3D) {
  Surface s;
  // The first colour goes where x + y is even, the second where it is odd. Column 4 is already
  // outside, as Right is exclusive.
  DitherRect(s.dc(), Rect(0, 0, 4, 2), clRed, clBlue);
  EXPECT_EQ(s.At(0, 0), 0xFF0000u);
  EXPECT_EQ(s.At(1, 0), 0x0000FFu);
  EXPECT_EQ(s.At(0, 1), 0x0000FFu);
  EXPECT_EQ(s.At(4, 0), 0xFFFFFFu);
  DitherRect(s.dc(), Rect(0, 4, 4, 6), clNone, clBlue);  // the blue dots only
  EXPECT_EQ(s.At(0, 4), 0xFFFFFFu);
  EXPECT_EQ(s.At(1, 4), 0x0000FFu);

  TRect r = Rect(10, 10, 15, 14);
  Frame3D(s.dc(), r, clRed, clBlue, true);
  EXPECT_EQ(s.At(10, 13), 0xFF0000u);  // bottom-left corner: first colour
  EXPECT_EQ(s.At(10, 10), 0xFF0000u);
  EXPECT_EQ(s.At(13, 10), 0xFF0000u);
  EXPECT_EQ(s.At(14, 10), 0x0000FFu);  // top-right corner: second colour
  EXPECT_EQ(s.At(14, 13), 0x0000FFu);
  EXPECT_EQ(s.At(11, 13), 0x0000FFu);
  EXPECT_EQ(s.At(12, 12), 0xFFFFFFu);
  EXPECT_EQ(r.Left, 11);
  EXPECT_EQ(r.Top, 11);
  EXPECT_EQ(r.Right, 14);
  EXPECT_EQ(r.Bottom, 13);
  // Without the last flag the top-left corner stays and the right and bottom sides move in by two:
  // 25 to 23 and 24 to 22. The remaining size is the same 3 x 2 as above, only its place differs.
  TRect q = Rect(20, 20, 25, 24);
  Frame3D(s.dc(), q, clRed, clBlue, false);
  EXPECT_EQ(q.Left, 20);
  EXPECT_EQ(q.Right, 23);
  EXPECT_EQ(q.Bottom, 22);
}

TEST(SkinUtilsTest, TurnedTextRunsUpOrDown) {
  struct Case {
    UINT rotation;
    bool fromTop;
  };
  for (const Case& c : {Case{DT_ROTATE_270, true}, Case{DT_ROTATE_90, false}}) {
    TDIB32 dib(30, 120);
    dib.Fill(0xFFFFFFFF);
    HFONT font = CreateFontIndirect([] {
      // Static, because the lambda returns its address and CreateFontIndirect reads it after the
      // lambda has ended. This also zeroes the fields not set here.
      static LOGFONT lf;
      lf.lfHeight = -12;
      std::strcpy(lf.lfFaceName, "Arial");
      return &lf;
    }());
    HFONT old = SelectObject(dib.DC(), font);
    TRect r = Rect(5, 5, 25, 115);
    SkinUtils::DrawTextW(dib.DC(), u"Wide", r, c.rotation | DT_SINGLELINE, clRed);
    // The font has to be out of the context before it is deleted; GDI does not free an object that
    // is still selected.
    SelectObject(dib.DC(), old);
    DeleteObject(font);
    // The extremes start inverted, so bottom is still -1 if no pixel differs from white. The
    // assertion after the loop relies on that.
    int top = 1000, bottom = -1, left = 1000, right = -1;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 30; ++x)
        if ((dib.Scanline(y)[x] & 0xFFFFFF) != 0xFFFFFF) {
          top = std::min(top, y), bottom = std::max(bottom, y);
          left = std::min(left, x), right = std::max(right, x);
        }
    ASSERT_GE(bottom, 0) << "nothing drawn";
    EXPECT_GE(left, 5);
    EXPECT_LT(right, 25);
    EXPECT_GT(bottom - top, right - left);  // longer than wide: turned
    if (c.fromTop) EXPECT_LT(top, 12);
    else EXPECT_GT(bottom, 105);
    // The text colour of the context is back.
    EXPECT_EQ(GetTextColor(dib.DC()), 0u);
  }
  TDIB32 dib(4, 4);
  EXPECT_EQ(SkinUtils::CreateRotatedFont(dib.DC(), 0), nullptr);
  EXPECT_EQ(SkinUtils::CreateRotatedFont(dib.DC(), 0x03000000), nullptr);
  HFONT up = SkinUtils::CreateRotatedFont(dib.DC(), DT_ROTATE_90);
  LOGFONT lf;
  GetObject(up, &lf);
  // Escapement is in tenths of a degree, so 900 is a quarter turn anticlockwise, with text running
  // upwards.
  EXPECT_EQ(lf.lfEscapement, 900);
  DeleteObject(up);
}

TEST(SkinUtilsTest, GlyphsAndMonochromeImages) {
  Surface s;
  // Each row is padded to two bytes, with the leftmost pixel in the highest bit: 0xC0 sets both
  // pixels of the first row, 0x40 only the right one of the second.
  static const Byte bits[4] = {0xC0, 0, 0x40, 0};  // 2 x 2: three bits set
  // Centring leaves (7 - 2) div 2 = 2 pixels to the left and above.
  DrawGlyph(s.dc(), Rect(0, 0, 7, 7), bits, 2, 2, clRed);  // centred at (2, 2)
  EXPECT_EQ(s.At(2, 2), 0xFF0000u);
  EXPECT_EQ(s.At(3, 2), 0xFF0000u);
  EXPECT_EQ(s.At(2, 3), 0xFFFFFFu);
  EXPECT_EQ(s.At(3, 3), 0xFF0000u);
  EXPECT_EQ(s.Ink(Rect(0, 0, 7, 7), 0xFF0000), 3);

  TImageList list(nullptr);
  list.SetSize(2, 1);
  const std::uint32_t px[2] = {0xFF123456, 0x00000000};
  ImageList_AddArgb(list.Handle(), 2, 1, px);
  DrawMonoImage(s.dc(), 10, 10, &list, 0, clBlue);
  EXPECT_EQ(s.At(10, 10), 0x0000FFu);
  EXPECT_EQ(s.At(11, 10), 0xFFFFFFu);
}

TEST(SkinUtilsTest, GradientColoursAndFills) {
  // Colour i of n is rounded: (255 x i + 2) div 4 gives 64 for i = 1 and 128 for i = 2. The result
  // is held by reference so that the later check can compare addresses.
  const auto& five = GetGradientColors(5, RGB(0, 0, 0), RGB(255, 100, 0));
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(GetRValue(five[1]), 64);  // (255 + 2) div 4
  EXPECT_EQ(GetRValue(five[2]), 128);
  EXPECT_EQ(GetGValue(five[3]), 75);
  EXPECT_EQ(five[4], RGB(255, 100, 0));
  EXPECT_EQ(&GetGradientColors(5, RGB(0, 0, 0), RGB(255, 100, 0)), &five);  // cached
  // A single colour has no steps to divide by; it is the middle of both ends, rounded down: 255,
  // 101 and 3 give 127, 50 and 1.
  EXPECT_EQ(GetGradientColors(1, RGB(0, 0, 0), RGB(255, 101, 3))[0], RGB(127, 50, 1));
  for (bool system : {true, false}) {
    SetUseSystemGradient(system);
    Surface s;
    // The clip cuts the fill, which spans rows 10 to 19, after row 14. Row 16 thus lies inside the
    // filled rectangle and must still stay white, with either way of drawing.
    IntersectClipRect(s.dc(), 0, 0, 40, 15);
    FillGradient(s.dc(), Rect(0, 10, 40, 20), clRed, clBlue, true);
    EXPECT_EQ(s.At(5, 10), 0xFF0000u) << system;
    EXPECT_EQ(s.At(5, 9), 0xFFFFFFu);
    EXPECT_EQ(s.At(5, 16), 0xFFFFFFu);  // outside the clip
    const Cardinal mid = s.At(5, 14);
    EXPECT_GT(mid & 0xFF, 0u);
    EXPECT_GT(mid >> 16, 0u);
  }
  // The loop ends with the setting off, and it would stay so for later tests.
  SetUseSystemGradient(true);
}

// Makes a list with one 2 x 2 image whose bottom-right pixel is fully transparent. The caller owns
// the list.
TImageList* OneImage(std::uint32_t colour) {
  auto* list = new TImageList(nullptr);
  list->SetSize(2, 2);
  const std::uint32_t px[4] = {colour, colour, colour, 0};
  ImageList_AddArgb(list->Handle(), 2, 2, px);
  return list;
}

TEST(SkinUtilsTest, ImageListDrawingWithParameters) {
  std::unique_ptr<TImageList> list(OneImage(0xFF204060));
  Surface s;
  TImageListDrawParams threshold;
  threshold.threshold = true;
  EXPECT_TRUE(DrawImageListEx(list.get(), 0, s.dc(), 0, 0, 0, 0, threshold));
  EXPECT_EQ(s.At(0, 0), 0xFFFFFFu);  // not white enough for black: white
  EXPECT_EQ(s.At(1, 1), 0xFFFFFFu);  // the key: the screen stays
  s.dib.Fill(0xFF000000);
  TImageListDrawParams half;
  half.opacity = 128;
  DrawImageListEx(list.get(), 0, s.dc(), 0, 0, 0, 0, half);
  EXPECT_EQ(s.At(0, 0), 0x102030u);  // halfway to black
  EXPECT_EQ(s.At(1, 1), 0x000000u);
  TImageListDrawParams tint;
  // Full tint replaces the image's colour completely, giving 0xFF rather than the 254 that
  // MixColors yields at 255.
  tint.tintAmount = 255;
  tint.tintColor = clRed;
  DrawImageListEx(list.get(), 0, s.dc(), 4, 0, 0, 0, tint);
  EXPECT_EQ(s.At(4, 0), 0xFF0000u);
  EXPECT_FALSE(DrawImageListEx(list.get(), 1, s.dc(), 0, 0, 0, 0, tint));
  EXPECT_FALSE(DrawImage(s.dc(), Rect(0, 0, 2, 2), list.get(), 5));
  // Effects on another list are drawn one pixel right and below.
  s.dib.Fill(0xFFFFFFFF);
  EXPECT_TRUE(DrawIconEffect(s.dc(), Rect(10, 10, 12, 12), list.get(), 0, 2));
  EXPECT_EQ(s.At(10, 10), 0xFFFFFFu);
  EXPECT_NE(s.At(11, 11), 0xFFFFFFu);
}

TEST(SkinUtilsTest, SkinImageListsDrawThroughEffects) {
  TSkinImageList list(nullptr);
  list.SetSize(2, 1);
  TDIB32 img(2, 1);
  img.Scanline(0)[0] = 0xFF000000;
  img.Scanline(0)[1] = 0xFFFFFFFF;
  list.DIBList()->AddFromDIB(&img, Rect(0, 0, 2, 1), false, -1);
  // The same picture goes into both stores, the DIB list and the native image list, so index 0 is
  // valid in each.
  ImageList_AddArgb(list.Handle(), 2, 1, img.Bits());
  Surface s;
  // Green differs from the image and from both effect colours, so an untouched pixel can be told
  // from a painted one.
  s.dib.Fill(0xFF00FF00);
  EXPECT_TRUE(DrawImageSilhouette(s.dc(), Rect(0, 0, 2, 1), &list, 0, clRed));
  EXPECT_EQ(s.At(0, 0), 0xFF0000u);  // dark: the colour
  EXPECT_EQ(s.At(1, 0), 0x00FF00u);  // white: gone
  EXPECT_TRUE(DrawImageTinted(s.dc(), Rect(0, 2, 2, 3), &list, 0, 0, clBlue));
  EXPECT_EQ(s.At(0, 2), 0x0000FFu);
  EXPECT_TRUE(DrawImageFaded(s.dc(), Rect(0, 4, 2, 5), &list, 0, 0));
  EXPECT_EQ(s.At(0, 4), 0x00FF00u);
  EXPECT_FALSE(DrawImage(s.dc(), Rect(0, 0, 2, 1), &list, 1));
}

// Alpha of a pattern pixel.
int A(const TDIB32& d, int x, int y) { return static_cast<int>(d.Scanline(y)[x] >> 24); }

TEST(SkinUtilsTest, ShadowRampsAndCorners) {
  TDIB32 h(20, 4);
  // The last argument is a set of corner bits: 3 asks for both ends, 1 for the first end only, as
  // in the vertical strip below.
  FillHorzShadow(&h, 3);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(A(h, 10, k), 255 - (k * 256) / 4) << k;
  EXPECT_EQ(h.Scanline(0)[10] & 0xFFFFFF, 0u);  // black
  // The corner's column next to the straight part continues the ramp; its
  // far corner fades out.
  EXPECT_EQ(A(h, 3, 2), A(h, 10, 2));
  // Corner values here fit v = (dx + dy + the larger of them) x 128 div 4, counted from the inner,
  // darkest pixel, with alpha 255 - v. At 288 that would be negative, so it stops at 0.
  EXPECT_EQ(A(h, 0, 3), 0);  // v = (3 + 3 + 3) x 128 div 4 = 288
  EXPECT_EQ(A(h, 0, 0), 255 - (3 + 3) * 128 / 4);
  EXPECT_EQ(A(h, 16, 0), 255);  // right corner starts at 16
  EXPECT_EQ(A(h, 19, 0), 255 - 6 * 128 / 4);
  // Narrower than twice its height with both corners: two half corners.
  TDIB32 n(6, 4);
  // Both corners would need 8 columns but there are 6, so each gets 3. The outermost pixel is then
  // only 2 steps from the inner column: 255 - 128 = 127.
  FillHorzShadow(&n, 3);
  EXPECT_EQ(A(n, 2, 0), 255);  // the left corner's inner column
  EXPECT_EQ(A(n, 3, 0), 255);  // the right corner's inner column
  EXPECT_EQ(A(n, 0, 0), 255 - (2 + 2) * 128 / 4);
  EXPECT_EQ(A(n, 5, 0), 255 - (2 + 2) * 128 / 4);
  TDIB32 v(4, 20);
  FillVertShadow(&v, 1);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(A(v, k, 10), 255 - (k * 256) / 4);
  EXPECT_EQ(A(v, 0, 0), 255 - (3 + 3) * 128 / 4);
  EXPECT_EQ(A(v, 0, 19), 255);  // no bottom corner
}

bool Overlaps(const TRect& a, const TRect& b) {
  // Rectangles that merely touch do not overlap: a strip starting at 50 beside a rectangle ending
  // at 50 passes.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

TEST(SkinUtilsTest, ShadowGeometry) {
  // An empty second rectangle means a single caster. The bottom strip runs on to 54, under the
  // right-hand strip, and so owns the shared corner; the right-hand strip ends at 40 and has only
  // its top corner.
  auto one = TShadows::Layout(Rect(10, 10, 50, 40), TRect(), 4);
  ASSERT_EQ(one.size(), 2u);
  EXPECT_TRUE(one[0].vertical);
  EXPECT_EQ(one[0].bounds, Rect(50, 14, 54, 40));
  EXPECT_EQ(one[0].corners, 1);
  EXPECT_EQ(one[1].bounds, Rect(14, 40, 54, 44));
  EXPECT_EQ(one[1].corners, 3);
  struct Case {
    TRect a, b;
  };
  const Case cases[] = {
      {Rect(10, 30, 100, 90), Rect(10, 10, 40, 30)},   // popup below its item
      {Rect(10, 30, 30, 90), Rect(10, 10, 60, 30)},    // item wider than the popup
      {Rect(50, 10, 120, 60), Rect(10, 20, 50, 36)},   // sub-menu right of its item
      {Rect(10, 10, 60, 60), Rect(30, 30, 90, 90)},    // overlapping
  };
  for (const Case& c : cases) {
    auto strips = TShadows::Layout(c.a, c.b, 4);
    EXPECT_LE(strips.size(), 6u);
    EXPECT_GE(strips.size(), 2u);
    for (const auto& s : strips) {
      EXPECT_FALSE(Overlaps(s.bounds, c.a)) << s.bounds.Left << "," << s.bounds.Top;
      EXPECT_FALSE(Overlaps(s.bounds, c.b)) << s.bounds.Left << "," << s.bounds.Top;
    }
  }
  // Halved only without layering: asked for, or with neither function.
  guitest::SetFunctionPresent("UpdateLayeredWindow", false);
  guitest::SetFunctionPresent("AlphaBlend", true);
  EXPECT_EQ(TShadows::EffectiveSize(4, false), 4);
  EXPECT_EQ(TShadows::EffectiveSize(4, true), 2);
  guitest::SetFunctionPresent("AlphaBlend", false);
  EXPECT_EQ(TShadows::EffectiveSize(4, false), 2);
  // The presence overrides are global and would otherwise change how shadows are drawn in later
  // tests.
  guitest::ResetFunctionPresence("AlphaBlend");
  guitest::ResetFunctionPresence("UpdateLayeredWindow");
}

TEST(SkinUtilsTest, ShadowsShowOnTheScreen) {
  // A window to cast the shadows on.
  TForm form(nullptr);
  form.SetBorderStyle(bsNone);
  form.SetBounds(100, 100, 200, 150);
  form.SetColor(clWhite);
  form.Show();
  guitest::RunUntilIdle();
  const TRect popup = Rect(120, 120, 200, 180);
  for (bool layered : {true, false}) {
    // Set before the shadows are constructed, since their mode is already checked before they are
    // shown.
    guitest::SetFunctionPresent("UpdateLayeredWindow", layered);
    {
      // The inner block destroys the shadows before the messages are run again, so the next pass
      // starts on a clean white form.
      TShadows shadows(popup, TRect(), 4, 255, false);
      ASSERT_EQ(shadows.Count(), 2);
      EXPECT_EQ(shadows.Shadow(0)->Mode(), layered ? smLayered : smScreenCopy);
      shadows.Show(nullptr);
      guitest::RunUntilIdle();
      // The capture starts at screen position (100, 100), so that is taken off every coordinate
      // below. The popup ends at x = 200, so its shadow covers columns 200 to 203.
      const guitest::Pixels p = guitest::ScreenPixels(Rect(100, 100, 300, 250));
      // Darkest next to the popup, lighter outwards, white beyond.
      const COLORREF inner = p.At(200 - 100, 150 - 100), outer = p.At(203 - 100, 150 - 100);
      EXPECT_LT(inner & 0xFF, 0x10u) << layered;
      EXPECT_GT(outer & 0xFF, inner & 0xFF) << layered;
      EXPECT_EQ(p.At(205 - 100, 150 - 100), 0xFFFFFFu) << layered;
      // Row 181 is the second of the bottom strip, where the ramp has alpha 191: black over white
      // leaves about 64, well below 0x80.
      EXPECT_LT(p.At(150 - 100, 181 - 100) & 0xFF, 0x80u) << layered;
    }
    guitest::RunUntilIdle();
  }
  guitest::ResetFunctionPresence("UpdateLayeredWindow");
}

}  // namespace
