// 32-bit bitmaps with caller-owned pixels, copies of pixel memory, the
// ternary raster operations, monochrome sources, alpha blending, gradients
// and the screen's colour depth.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/MonoBitmap.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/TestSupport.h"

namespace {

BITMAPINFO TopDown(int w, int h) {
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biBitCount = 32;
  return bi;
}

// A memory context with a DIB section selected.
struct Dib {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = nullptr;
  std::uint32_t* px = nullptr;
  int w, h;
  Dib(int w_, int h_) : w(w_), h(h_) {
    BITMAPINFO bi = TopDown(w, h);
    void* bits = nullptr;
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    px = static_cast<std::uint32_t*>(bits);
    SelectObject(dc, bmp);
  }
  ~Dib() {
    DeleteDC(dc);
    DeleteObject(bmp);
  }
  std::uint32_t& At(int x, int y) { return px[y * w + x]; }
};

TEST(DibSectionTest, PixelsAreSharedBetweenMemoryAndDrawing) {
  Dib d(8, 4);
  ASSERT_NE(d.px, nullptr);
  EXPECT_EQ(d.At(7, 3), 0u);  // a new section is all zero
  HBRUSH red = CreateSolidBrush(0x0000FF);
  TRect r = Rect(1, 1, 3, 2);
  FillRect(d.dc, &r, red);
  DeleteObject(red);
  EXPECT_EQ(d.At(1, 1), 0xFFFF0000u);  // red in bits 16-23, drawn opaque
  EXPECT_EQ(d.At(3, 1), 0u);           // the right edge is left out
  d.At(5, 2) = 0x80123456u;            // written by the caller, seen by the context
  EXPECT_EQ(GetPixel(d.dc, 5, 2), 0x563412u);
}

TEST(DibSectionTest, OnlyTopDownThirtyTwoBitSectionsAreMade) {
  BITMAPINFO bottomUp = TopDown(4, 4);
  bottomUp.bmiHeader.biHeight = 4;
  BITMAPINFO sixteen = TopDown(4, 4);
  sixteen.bmiHeader.biBitCount = 16;
  BITMAPINFO huge = TopDown(1 << 20, 1 << 20);
  for (BITMAPINFO* bi : {&bottomUp, &sixteen, &huge}) {
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, bi, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(bits, nullptr);
  }
}

TEST(DibSectionTest, StretchDIBitsCopiesAndStretchesPixelMemory) {
  const std::uint32_t src[4] = {0xFF0000FFu, 0x00FF0000u, 0xFF00FF00u, 0xFFFFFFFFu};  // 2 x 2
  BITMAPINFO bi = TopDown(2, 2);
  Dib d(6, 4);
  EXPECT_EQ(StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 2, 2, src, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(d.At(0, 0) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(d.At(1, 0) & 0xFFFFFF, 0xFF0000u);  // colour copied whatever its alpha
  EXPECT_EQ(d.At(0, 1) & 0xFFFFFF, 0x00FF00u);
  // Doubled: each source pixel covers a 2 x 2 block.
  EXPECT_EQ(StretchDIBits(d.dc, 2, 0, 4, 4, 0, 0, 2, 2, src, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(d.At(3, 1) & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(d.At(4, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(d.At(5, 3) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(StretchDIBits(d.dc, 0, 0, 2, 2, 0, 0, 2, 2, nullptr, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
}

// A 4 x 1 glyph with bits 1 at x = 0 and 2.
HBITMAP Glyph() {
  static const Byte rows[2] = {0xA0, 0x00};
  return CreateBitmap(4, 1, 1, 1, rows);
}

TEST(DibSectionTest, MonochromeSourcesTakeTheTargetsTextAndBackgroundColours) {
  Dib d(4, 1);
  HDC mono = CreateCompatibleDC(nullptr);
  HBITMAP g = Glyph();
  SelectObject(mono, g);
  SetTextColor(d.dc, 0x0000FF);  // 0 bits
  SetBkColor(d.dc, 0x00FF00);    // 1 bits
  BitBlt(d.dc, 0, 0, 4, 1, mono, 0, 0, SRCCOPY);
  EXPECT_EQ(d.At(0, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(d.At(1, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(d.At(2, 0) & 0xFFFFFF, 0x00FF00u);
  DeleteDC(mono);
  DeleteObject(g);
}

TEST(DibSectionTest, TernaryRasterOperationsPaintTheBrushThroughAMask) {
  struct Case {
    DWORD rop;
    COLORREF text, bk;  // how the glyph's bits come out before the operation
    bool brushOnSetBits;
  };
  // 0xB8074A paints the brush where the source is black, 0xE20746 where it
  // is white; the glyph's set bits come out black with a black background
  // colour and white with a white one.
  const Case cases[] = {{0xB8074A, 0xFFFFFF, 0x000000, true},
                        {0xE20746, 0x000000, 0xFFFFFF, true},
                        {0xB8074A, 0x000000, 0xFFFFFF, false}};
  for (const Case& c : cases) {
    Dib d(4, 1);
    for (int x = 0; x < 4; ++x) d.At(x, 0) = 0xFF808080u;
    HDC mono = CreateCompatibleDC(nullptr);
    HBITMAP g = Glyph();
    SelectObject(mono, g);
    SetTextColor(d.dc, c.text);
    SetBkColor(d.dc, c.bk);
    HBRUSH blue = CreateSolidBrush(0xFF0000);
    HBRUSH old = SelectObject(d.dc, blue);
    EXPECT_TRUE(BitBlt(d.dc, 0, 0, 4, 1, mono, 0, 0, c.rop));
    SelectObject(d.dc, old);
    DeleteObject(blue);
    const std::uint32_t painted = 0x0000FF, kept = 0x808080;
    EXPECT_EQ(d.At(0, 0) & 0xFFFFFF, c.brushOnSetBits ? painted : kept) << std::hex << c.rop;
    EXPECT_EQ(d.At(1, 0) & 0xFFFFFF, c.brushOnSetBits ? kept : painted) << std::hex << c.rop;
    EXPECT_EQ(d.At(2, 0) & 0xFFFFFF, c.brushOnSetBits ? painted : kept) << std::hex << c.rop;
    DeleteDC(mono);
    DeleteObject(g);
  }
}

TEST(DibSectionTest, AlphaBlendWithConstantAndPerPixelAlpha) {
  Dib src(2, 1), dst(2, 1);
  src.At(0, 0) = 0xFFFF0000u;  // opaque red
  src.At(1, 0) = 0x80800000u;  // half red, premultiplied
  dst.At(0, 0) = dst.At(1, 0) = 0xFF0000FFu;
  BLENDFUNCTION constant{AC_SRC_OVER, 0, 128, 0};
  EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, constant));
  EXPECT_EQ(dst.At(0, 0) & 0xFFFFFF, 0x80007Fu);
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(AlphaBlend(dst.dc, 1, 0, 1, 1, src.dc, 1, 0, 1, 1, perPixel));
  EXPECT_EQ(dst.At(1, 0) & 0xFFFFFF, 0x80007Fu);  // 0x80 red + blue x (1 - 128/255)
  BLENDFUNCTION bad{1, 0, 255, 0};
  EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, 1, 1, bad));
  EXPECT_TRUE(IsFunctionPresent("AlphaBlend"));
  EXPECT_TRUE(IsFunctionPresent("GradientFill"));
}

TEST(DibSectionTest, GradientFillRunsFromTheFirstVertexToTheSecond) {
  Dib d(5, 5);
  TRIVERTEX v[2];
  v[0].x = 0, v[0].y = 0, v[0].Red = 0xFF00;
  v[1].x = 4, v[1].y = 2, v[1].Blue = 0xFF00;
  GRADIENT_RECT r{0, 1};
  EXPECT_TRUE(GradientFill(d.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_H));
  EXPECT_EQ(d.At(0, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(d.At(0, 1) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(d.At(2, 0) & 0xFFFFFF, 0x7F007Fu);
  EXPECT_EQ(d.At(4, 0), 0u);  // the right edge is left out
  v[1].x = 2, v[1].y = 5;
  EXPECT_TRUE(GradientFill(d.dc, v, 2, &r, 1, GRADIENT_FILL_RECT_V));
  EXPECT_EQ(d.At(1, 0) & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(d.At(1, 4) & 0xFFFFFF, 0x3300CCu);
  EXPECT_FALSE(GradientFill(d.dc, v, 2, &r, 1, GRADIENT_FILL_TRIANGLE));
}

TEST(DibSectionTest, ScreenDepthAndNearestColour) {
  HDC dc = GetDC(nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES), 32);
  EXPECT_EQ(GetNearestColor(dc, 0x123456), 0x123456u);
  guitest::SetScreenBitsPerPixel(4);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 4);
  EXPECT_EQ(GetNearestColor(dc, 0x7F7F7F), 0x808080u);
  EXPECT_EQ(GetNearestColor(dc, 0xF0F0F0), 0xFFFFFFu);
  guitest::SetScreenBitsPerPixel(0);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  ReleaseDC(nullptr, dc);
}

TEST(DibSectionTest, TwoColourPatternBitmapIsSharedPerPair) {
  TBitmap* p = AllocPatternBitmap(clRed, clBlue);
  EXPECT_EQ(p, AllocPatternBitmap(clRed, clBlue));
  EXPECT_NE(p, AllocPatternBitmap(clBlue, clRed));
  EXPECT_EQ(p->Width(), 8);
  EXPECT_EQ(p->Canvas()->Pixels(0, 0), clRed);
  EXPECT_EQ(p->Canvas()->Pixels(1, 0), clBlue);
  EXPECT_EQ(p->Canvas()->Pixels(7, 7), clRed);
}

}  // namespace
