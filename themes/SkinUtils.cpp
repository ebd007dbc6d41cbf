// Colour arithmetic, the themes' drawing routines, image drawing with
// effects, cached gradients and drop shadows.

#include "themes/SkinUtils.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/core/ScopeGuard.h"
#include "platform/gui/Forms.h"
#include "platform/gui/MonoBitmap.h"
#include "platform/gui/SysInfo.h"
#include "platform/gui/WideText.h"
#include "toolbars/BarCommon.h"

namespace {

// State shared by the drawing routines and reached through S(). Startup makes the DC, its bitmap
// and the work images; the gradients and systemGradient can be used without it. nextGradient is
// the slot to be overwritten next, so a full cache drops its oldest entry first.
struct Shared {
  HDC nearestDC = nullptr;  // an 8 x 8 bitmap's context for the nearest colour
  HBITMAP nearestBitmap = nullptr;
  HBITMAP nearestOld = nullptr;
  std::unique_ptr<TDIB32> work1, work2;  // DrawImageListEx
  bool systemGradient = true;
  struct Gradient {
    int n = -1;
    TColor c1 = 0, c2 = 0;
    std::vector<TColor> colors;
  };
  std::array<Gradient, 16> gradients;
  int nextGradient = 0;
  bool started = false;
};

Shared& S() {
  static Shared s;
  return s;
}

Byte R_(TColor c) { return GetRValue(c); }
Byte G_(TColor c) { return GetGValue(c); }
Byte B_(TColor c) { return GetBValue(c); }

// The pixels of an image of any list, cx x cy; false outside the list.
bool ImagePixels(TCustomImageList* list, int index, std::vector<Cardinal>& out) {
  if (!list || index < 0 || index >= list->Count()) return false;
  // The buffer is sized from the image list, so the DIB list behind a skin list has to have the
  // same width and height for the row copies to fit.
  out.assign(static_cast<std::size_t>(list->Width()) * list->Height(), 0);
  if (auto* skin = dynamic_cast<TSkinImageList*>(list)) {
    TDIBList32* d = skin->DIBList();
    if (index >= d->Count()) return false;
    // The strip stacks the images downwards: with a height of 16, image 2 takes rows 32 to 47.
    for (int y = 0; y < d->Height(); ++y)
      std::memcpy(out.data() + static_cast<std::size_t>(y) * d->Width(), d->Strip()->Scanline(index * d->Height() + y),
                  static_cast<std::size_t>(d->Width()) * 4);
    return true;
  }
  return ImageList_GetArgb(list->Handle(), index, out.data());
}

// Paints Color through a mask of w x h bits (set: painted).
void PaintMask(HDC dc, int x, int y, int w, int h, const std::vector<bool>& mask, TColor color) {
  // The rows of a bitmap handed to CreateBitmap are padded to 16 bits: 17 pixels need 4 bytes.
  // Within a byte the leftmost pixel is the highest bit.
  const int stride = ((w + 15) / 16) * 2;
  std::vector<Byte> rows(static_cast<std::size_t>(stride) * h, 0);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx)
      if (mask[static_cast<std::size_t>(yy) * w + xx]) rows[static_cast<std::size_t>(yy) * stride + xx / 8] |= Byte(0x80 >> (xx % 8));
  HBITMAP bmp = CreateBitmap(w, h, 1, 1, rows.data());
  HDC mdc = CreateCompatibleDC(nullptr);
  HBITMAP old = SelectObject(mdc, bmp);
  // A one-bit source takes its colours from the destination DC when copied: clear bits get the
  // text colour, set bits the background colour. Plain black and white let the raster operation
  // tell the two apart, whatever colours the caller had set.
  const COLORREF oldText = SetTextColor(dc, 0x000000);
  const COLORREF oldBk = SetBkColor(dc, 0xFFFFFF);
  HBRUSH brush = SkinUtils::CreateBrushEx(color);
  HBRUSH oldBrush = SelectObject(dc, brush);
  // Set bits come out white: the brush goes there.
  BitBlt(dc, x, y, w, h, mdc, 0, 0, 0xE20746);
  SelectObject(dc, oldBrush);
  SkinUtils::DeleteBrushEx(brush);
  SetTextColor(dc, oldText);
  SetBkColor(dc, oldBk);
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(bmp);
}

}  // namespace

namespace SkinUtils {

// Once started, further calls do nothing; NearestMixedColor and DrawImageListEx call it themselves
// on first need. It also empties the gradient cache, so a reference obtained from
// GetGradientColors before the start does not survive it.
void Startup() {
  Shared& s = S();
  if (s.started) return;
  s.nearestDC = CreateCompatibleDC(nullptr);
  s.nearestBitmap = CreateBitmap(8, 8);
  s.nearestOld = SelectObject(s.nearestDC, s.nearestBitmap);
  s.work1 = std::make_unique<TDIB32>();
  s.work2 = std::make_unique<TDIB32>();
  for (auto& g : s.gradients) g = Shared::Gradient();
  s.nextGradient = 0;
  s.started = true;
}

void Shutdown() {
  Shared& s = S();
  if (!s.started) return;
  // The 8 x 8 bitmap has to leave the DC before it can be deleted. Clearing started at the end
  // lets a later Startup build everything again; the systemGradient choice is kept.
  SelectObject(s.nearestDC, s.nearestOld);
  DeleteDC(s.nearestDC);
  DeleteObject(s.nearestBitmap);
  s.nearestDC = nullptr;
  s.nearestBitmap = nullptr;
  s.work1.reset();
  s.work2.reset();
  for (auto& g : s.gradients) g = Shared::Gradient();
  s.started = false;
}

// W is the weight of C1 out of 255, while the sum is divided by 256 and the fraction dropped:
// channels 200 and 100 at W = 128 give (200 * 128 + 100 * 127) >> 8 = 149.
TColor MixColors(TColor C1, TColor C2, int W) {
  VASSERT(W >= 0 && W < 256);
  const TColor a = ColorToRGB(C1), b = ColorToRGB(C2);
  auto mix = [W](int x, int y) { return static_cast<Byte>((x * W + y * (255 - W)) >> 8); };
  return RGB(mix(R_(a), R_(b)), mix(G_(a), G_(b)), mix(B_(a), B_(b)));
}

TColor NearestMixedColor(TColor C1, TColor C2, int W) {
  const TColor m = MixColors(C1, C2, W);
  Startup();
  return static_cast<TColor>(GetNearestColor(S().nearestDC, static_cast<COLORREF>(m)));
}

TColor AddToColor(TColor Color, int Delta) {
  const TColor c = ColorToRGB(Color);
  auto add = [Delta](int x) { return static_cast<Byte>(std::clamp(x + Delta, 0, 255)); };
  return RGB(add(R_(c)), add(G_(c)), add(B_(c)));
}

int GetLuminance(TColor Color) {
  const TColor c = ColorToRGB(Color);
  // The weights add up to 256, so white gives exactly 255 and black 0.
  return (R_(c) * 76 + G_(c) * 150 + B_(c) * 30) >> 8;
}

bool IsDarkColor(TColor Color, int Threshold) {
  const TColor c = ColorToRGB(Color);
  return Threshold * 256 > R_(c) * 76 + G_(c) * 150 + B_(c) * 30;
}

Cardinal ColorToARGB(TColor Color) {
  const TColor c = ColorToRGB(Color);
  return 0xFF000000u | (Cardinal{R_(c)} << 16) | (Cardinal{G_(c)} << 8) | B_(c);
}

HPEN CreatePenEx(TColor Color) {
  if (Color == clNone) return CreatePen(PS_NULL, 1, 0);
  return CreatePen(PS_SOLID, 1, static_cast<COLORREF>(ColorToRGB(Color)));
}

// Three kinds of brush come back: the stock hollow one for clNone, the system's own for a system
// colour, and otherwise a new one. Only the last needs freeing, but DeleteBrushEx takes them all,
// so callers need not know which kind they hold.
HBRUSH CreateBrushEx(TColor Color) {
  if (Color == clNone) return GetStockBrush(HOLLOW_BRUSH);
  if (IsSysColor(Color)) return GetSysColorBrush(Color & 0xFF);
  return CreateSolidBrush(static_cast<COLORREF>(Color));
}

void DeleteBrushEx(HBRUSH Brush) { DeleteObject(Brush); }  // stock brushes stay

bool FillRectEx(HDC DC, const TRect& R, TColor Color) {
  if (Color == clNone) return false;
  HBRUSH b = CreateBrushEx(Color);
  ::FillRect(DC, &R, b);
  DeleteBrushEx(b);
  return true;
}

bool FrameRectEx(HDC DC, TRect& R, TColor Color, bool Shrink) {
  if (Color == clNone) return false;
  HBRUSH b = CreateBrushEx(Color);
  ::FrameRect(DC, &R, b);
  DeleteBrushEx(b);
  if (Shrink) R = Rect(R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1);
  return true;
}

namespace {
// A pen and brush selected for the scope of a drawing.
struct Tools {
  // Members are initialised in the order declared here, so the pen and the brush each exist before
  // they are selected. The destructor selects the old ones back before it deletes the new, since a
  // selected object cannot be deleted.
  HDC dc;
  HPEN pen, oldPen;
  HBRUSH brush, oldBrush;
  Tools(HDC d, TColor outline, TColor fill)
      : dc(d), pen(CreatePenEx(outline)), oldPen(SelectObject(d, pen)), brush(CreateBrushEx(fill)),
        oldBrush(SelectObject(d, brush)) {}
  ~Tools() {
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(pen);
    DeleteBrushEx(brush);
  }
};
}  // namespace

void DrawLineEx(HDC DC, int X1, int Y1, int X2, int Y2, TColor Color) {
  if (Color == clNone) return;
  Tools t(DC, Color, clNone);
  MoveToEx(DC, X1, Y1, nullptr);
  LineTo(DC, X2, Y2);
}

void PolyLineEx(HDC DC, const std::vector<TPoint>& Points, TColor Color) {
  if (Color == clNone || Points.empty()) return;
  Tools t(DC, Color, clNone);
  Polyline(DC, Points.data(), static_cast<int>(Points.size()));
}

void PolygonEx(HDC DC, const std::vector<TPoint>& Points, TColor Outline, TColor Fill) {
  if ((Outline == clNone && Fill == clNone) || Points.empty()) return;
  Tools t(DC, Outline, Fill);
  Polygon(DC, Points.data(), static_cast<int>(Points.size()));
}

void RoundRectEx(HDC DC, const TRect& R, int EllipseWidth, int EllipseHeight, TColor Outline, TColor Fill) {
  if (Outline == clNone && Fill == clNone) return;
  Tools t(DC, Outline, Fill);
  RoundRect(DC, R.Left, R.Top, R.Right, R.Bottom, EllipseWidth, EllipseHeight);
}

void DitherRect(HDC DC, const TRect& R, TColor C1, TColor C2) {
  if (C1 == clNone && C2 == clNone) return;
  if (C1 == clNone || C2 == clNone) {
    // Only the dots of the one colour there is.
    const COLORREF c = static_cast<COLORREF>(ColorToRGB(C1 == clNone ? C2 : C1));
    // The phase puts the dots where the full pattern would have that colour: C1 on even x + y, C2
    // on odd.
    const int phase = C1 == clNone ? 1 : 0;
    for (int y = R.Top; y < R.Bottom; ++y)
      for (int x = R.Left; x < R.Right; ++x)
        if (((x + y) & 1) == phase) SetPixel(DC, x, y, c);
    return;
  }
  // The class library's two-colour pattern: C1 where x + y is even.
  HBRUSH brush = CreatePatternBrush(AllocPatternBitmap(C1, C2)->Handle());
  ::FillRect(DC, &R, brush);
  DeleteObject(brush);
}

void Frame3D(HDC DC, TRect& R, TColor TopLeft, TColor BottomRight, bool Adjust) {
  // Taking one from right and bottom turns them into the last pixel column and row, where the
  // lines run: a rectangle 0,0,10,10 has its edges at 0 and 9. GDI leaves out the end point of a
  // line, so the top right corner belongs to the BottomRight line and the bottom left one to the
  // TopLeft line.
  --R.Right;
  --R.Bottom;
  if (TopLeft != clNone) {
    Tools t(DC, TopLeft, clNone);
    const TPoint pts[3] = {{R.Left, R.Bottom}, {R.Left, R.Top}, {R.Right, R.Top}};
    Polyline(DC, pts, 3);
  }
  if (BottomRight != clNone) {
    Tools t(DC, BottomRight, clNone);
    const TPoint pts[3] = {{R.Right, R.Top}, {R.Right, R.Bottom}, {R.Left, R.Bottom}};
    Polyline(DC, pts, 3);
  }
  if (Adjust) {
    ++R.Left;
    ++R.Top;
  } else {
    --R.Right;
    --R.Bottom;
  }
}

HFONT CreateRotatedFont(HDC DC, UINT Flags) {
  // Bits 24 to 27 of Flags hold the rotation: 1 for 90 degrees, 2 for 270, passed on in tenths of
  // a degree. Another value yields no font. DrawTextW reads the same bits and masks them off
  // before the flags reach the drawing call.
  switch ((Flags >> 24) & 0xF) {
    case 1: return ::CreateRotatedFont(DC, 900);
    case 2: return ::CreateRotatedFont(DC, 2700);
  }
  return nullptr;
}

int DrawTextW(HDC DC, const WideString& Text, TRect& R, UINT Flags, TColor Color) {
  if (Color == clNone || !DC) return 0;
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  const bool setColor = Color != clDefault;
  const COLORREF oldColor = setColor ? SetTextColor(DC, static_cast<COLORREF>(ColorToRGB(Color))) : 0;
  ScopeGuard restore([&] {
    if (setColor) SetTextColor(DC, oldColor);
    SetBkMode(DC, oldMode);
  });
  const UINT rotation = (Flags >> 24) & 0xF;
  if (rotation == 1 || rotation == 2) {
    DrawRotatedText(DC, Text, R, Flags & 0xFFFFFF, rotation == 1 ? 900 : 2700);
    return R.Height();
  }
  return ::DrawTextW(DC, Text.data(), static_cast<int>(Text.size()), &R, Flags & 0xFFFFFF);
}

int GetTextWidthW(HDC DC, const WideString& Text) {
  TSize size;
  GetTextExtentPoint32W(DC, Text.data(), static_cast<int>(Text.size()), &size);
  return size.cx;
}

TSize GetControlSize(TControl* Control) {
  if (!Control) return TSize{};
  if (auto* form = dynamic_cast<TCustomForm*>(Control)) {
    if (form->BorderStyle() == bsSizeable && form->Visible() && form->HandleAllocated() &&
        !form->ComponentState().Contains(TComponentStateE::csDesigning)) {
      TRect r;
      GetWindowRect(form->Handle(), &r);
      return TSize{r.Width(), r.Height()};
    }
  }
  return TSize{Control->Width(), Control->Height()};
}

void DrawGlyph(HDC DC, const TRect& R, const void* Bits, int Width, int Height, TColor Color) {
  if (Color == clNone || Width < 1 || Height < 1) return;
  TMonoGlyph g(Width, Height, Bits);
  g.Draw(DC, R.Left + (R.Width() - Width) / 2, R.Top + (R.Height() - Height) / 2, Color);
}

void DrawMonoImage(HDC DC, int X, int Y, TCustomImageList* Images, int Index, TColor Color) {
  std::vector<Cardinal> px;
  if (Color == clNone || !ImagePixels(Images, Index, px)) return;
  std::vector<bool> mask(px.size());
  for (std::size_t i = 0; i < px.size(); ++i) mask[i] = (px[i] >> 24) >= 128;
  PaintMask(DC, X, Y, Images->Width(), Images->Height(), mask, Color);
}

// Returns N colours from C1 to C2, computed once and kept in one of 16 slots. The reference points
// into a slot that later calls may overwrite, so a caller that goes on to ask for other gradients
// needs a copy, as FillGradient makes. System colours are resolved before the lookup, so a changed
// colour scheme does not find stale entries.
const std::vector<TColor>& GetGradientColors(int N, TColor C1, TColor C2) {
  Shared& s = S();
  C1 = ColorToRGB(C1);
  C2 = ColorToRGB(C2);
  for (auto& g : s.gradients)
    if (g.n == N && g.c1 == C1 && g.c2 == C2) return g.colors;
  auto& g = s.gradients[static_cast<std::size_t>(s.nextGradient)];
  s.nextGradient = (s.nextGradient + 1) % 16;
  g.n = N, g.c1 = C1, g.c2 = C2;
  g.colors.assign(static_cast<std::size_t>(std::max(N, 0)), 0);
  for (int i = 0; i < N; ++i) {
    auto ch = [&](int a, int b) {
      if (N == 1) return static_cast<Byte>((a + b) / 2);
      // Half the divisor is added to round the step: with N = 3 from 0 to 255 the middle one is
      // (255 * 1 + 1) / 2 = 128. N = 1 is handled above because N - 1 would divide by zero.
      return static_cast<Byte>(((b - a) * i + (N - 1) / 2) / (N - 1) + a);
    };
    g.colors[static_cast<std::size_t>(i)] = RGB(ch(R_(C1), R_(C2)), ch(G_(C1), G_(C2)), ch(B_(C1), B_(C2)));
  }
  return g.colors;
}

void SetUseSystemGradient(bool Use) { S().systemGradient = Use; }

void FillGradient(HDC DC, const TRect& R, TColor C1, TColor C2, bool Vertical) {
  if (C1 == clNone || C2 == clNone || R.Right <= R.Left || R.Bottom <= R.Top) return;
  C1 = ColorToRGB(C1);
  C2 = ColorToRGB(C2);
  if (S().systemGradient && IsFunctionPresent("GradientFill")) {
    TRIVERTEX v[2];
    v[0].x = R.Left, v[0].y = R.Top;
    v[0].Red = static_cast<Word>(R_(C1) << 8), v[0].Green = static_cast<Word>(G_(C1) << 8),
    v[0].Blue = static_cast<Word>(B_(C1) << 8);
    v[1].x = R.Right, v[1].y = R.Bottom;
    v[1].Red = static_cast<Word>(R_(C2) << 8), v[1].Green = static_cast<Word>(G_(C2) << 8),
    v[1].Blue = static_cast<Word>(B_(C2) << 8);
    GRADIENT_RECT gr{0, 1};
    GradientFill(DC, v, 2, &gr, 1, Vertical ? GRADIENT_FILL_RECT_V : GRADIENT_FILL_RECT_H);
    return;
  }
  const int n = Vertical ? R.Height() : R.Width();
  const std::vector<TColor> colors = GetGradientColors(n, C1, C2);
  TRect box;
  if (GetClipBox(DC, &box) == ERROR_REGION) return;
  // Only the lines inside the clip box.
  const int from = std::max(0, (Vertical ? box.Top - R.Top : box.Left - R.Left));
  const int to = std::min(n, (Vertical ? box.Bottom - R.Top : box.Right - R.Left));
  for (int i = from; i < to; ++i) {
    const TRect line = Vertical ? Rect(R.Left, R.Top + i, R.Right, R.Top + i + 1)
                                : Rect(R.Left + i, R.Top, R.Left + i + 1, R.Bottom);
    FillRectEx(DC, line, colors[static_cast<std::size_t>(i)]);
  }
}

// ---------------------------------------------------------------------------
// Images

namespace {

bool SkinDraw(TSkinImageList* list, int index, HDC dc, int x, int y, TColorEffects* fx, Byte opacity = 255) {
  TDIBList32* d = list->DIBList();
  if (index < 0 || index >= d->Count() || !dc) return false;
  if (fx) d->DrawWithEffects(index, dc, x, y, fx);
  else d->Strip()->DrawAlpha(dc, x, y, d->ImageRect(index), opacity);
  return true;
}

}  // namespace

bool DrawImage(HDC DC, const TRect& R, TCustomImageList* Images, int Index, bool Threshold) {
  if (auto* skin = dynamic_cast<TSkinImageList*>(Images)) return SkinDraw(skin, Index, DC, R.Left, R.Top, nullptr);
  TImageListDrawParams p;
  p.threshold = Threshold;
  return DrawImageListEx(Images, Index, DC, R.Left, R.Top, 0, 0, p);
}

bool DrawImageFaded(HDC DC, const TRect& R, TCustomImageList* Images, int Index, Byte Opacity) {
  if (auto* skin = dynamic_cast<TSkinImageList*>(Images))
    return SkinDraw(skin, Index, DC, R.Left, R.Top, nullptr, Opacity);
  TImageListDrawParams p;
  p.opacity = Opacity;
  return DrawImageListEx(Images, Index, DC, R.Left, R.Top, 0, 0, p);
}

bool DrawImageTinted(HDC DC, const TRect& R, TCustomImageList* Images, int Index, Byte Amount, TColor Color) {
  if (auto* skin = dynamic_cast<TSkinImageList*>(Images)) {
    TColorEffects fx;
    fx.Add(ceBlend, (ColorToPixel(Color) & 0xFFFFFF) | (static_cast<Cardinal>(255 - Amount) << 24));
    return SkinDraw(skin, Index, DC, R.Left, R.Top, &fx);
  }
  TImageListDrawParams p;
  // Amount is the share the image keeps and the tint gets the rest: 55 gives the colour a strength
  // of 200 out of 255, and 255 leaves the image as it is.
  p.tintAmount = static_cast<Byte>(255 - Amount);
  p.tintColor = Color;
  return DrawImageListEx(Images, Index, DC, R.Left, R.Top, 0, 0, p);
}

bool DrawIconEffect(HDC DC, const TRect& R, TCustomImageList* Images, int Index, int Effect) {
  if (Effect < 0 || Effect > 2) return false;
  if (auto* skin = dynamic_cast<TSkinImageList*>(Images)) {
    TColorEffects fx;
    if (Effect == 0) {
      fx.Add(ceDesaturate, 255);
      fx.Add(ceAlpha, 95);
      fx.Add(ceBlend, 0x2F000000);
    } else {
      fx.Add(ceAlpha, Effect == 1 ? 47 : 95);
      fx.Add(ceBlend, 0xFF000000);
    }
    return SkinDraw(skin, Index, DC, R.Left, R.Top, &fx);
  }
  TImageListDrawParams p;
  // For an ordinary list effects 1 and 2 tint the image fully to black and differ in opacity, 31
  // or 95, which makes a shadow of its shape. Effect 0 is a grey image, slightly darkened and
  // drawn at 95. All three land one pixel right and down, unlike those of a skin list.
  p.opacity = Effect == 1 ? 31 : 95;
  if (Effect == 0) p.desaturation = 255, p.tintAmount = 47;
  else p.tintAmount = 255;
  p.tintColor = clBlack;
  return DrawImageListEx(Images, Index, DC, R.Left + 1, R.Top + 1, 0, 0, p);
}

bool DrawImageSilhouette(HDC DC, const TRect& R, TCustomImageList* Images, int Index, TColor Color) {
  if (auto* skin = dynamic_cast<TSkinImageList*>(Images)) {
    TColorEffects fx;
    fx.Add(ceSilhouette, ColorToPixel(Color) & 0xFFFFFF);
    return SkinDraw(skin, Index, DC, R.Left, R.Top, &fx);
  }
  std::vector<Cardinal> px;
  if (!ImagePixels(Images, Index, px)) return false;
  if (Color == clNone) return true;
  // On white: the dark pixels make the shape.
  std::vector<bool> mask(px.size());
  for (std::size_t i = 0; i < px.size(); ++i) {
    // The image is laid over white first, so transparent pixels count as light. The weights add up
    // to 255, which puts the limit between grey 180 (45900, painted) and grey 181 (46155, left
    // out).
    const Cardinal p = BlendPixel(px[i], 0xFFFFFFFF);
    const Cardinal lum = ((p >> 16) & 0xFF) * 76 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29;
    mask[i] = lum < 46081;
  }
  PaintMask(DC, R.Left, R.Top, Images->Width(), Images->Height(), mask, Color);
  return true;
}

bool DrawImageListEx(TCustomImageList* Images, int Index, HDC DC, int X, int Y, int Width, int Height,
                     const TImageListDrawParams& P) {
  if (!Images || !DC || Index < 0 || Index >= Images->Count()) return false;
  const bool plain = P.opacity == 255 && P.desaturation == 0 && !P.threshold && P.tintAmount == 0;
  const bool sized = Width > 0 || Height > 0;
  const int w = Width > 0 ? Width : Images->Width(), h = Height > 0 ? Height : Images->Height();
  if (plain) return ImageList_DrawEx(Images->Handle(), Index, DC, X, Y, w, h, CLR_NONE, CLR_NONE, sized ? ILD_SCALE : 0);
  Startup();
  Shared& s = S();
  TDIB32& screen = *s.work1;
  TDIB32& image = *s.work2;
  screen.SetSize(w, h, false);
  image.SetSize(w, h, false);
  BitBlt(screen.DC(), 0, 0, w, h, DC, X, Y, SRCCOPY);
  // The image is drawn over the key colour, so a pixel that still has it afterwards counts as not
  // covered and keeps what the screen shows. The key has to fit in 24 bits, because the comparison
  // below drops the top byte. An image pixel of exactly that colour is taken as uncovered too.
  image.Fill(kImageKeyColor);
  ImageList_DrawEx(Images->Handle(), Index, image.DC(), 0, 0, w, h, CLR_NONE, CLR_NONE, sized ? ILD_SCALE : 0);
  const Cardinal tint = ColorToPixel(P.tintColor) & 0xFFFFFF;
  // Adding the top bit stretches 0 to 255 into 0 to 256: 127 stays 127, while 255 becomes 256, at
  // which mix returns b exactly.
  const Cardinal kd = P.desaturation + (P.desaturation >> 7);
  const Cardinal kt = P.tintAmount + (P.tintAmount >> 7);
  const Cardinal ko = P.opacity + (P.opacity >> 7);
  for (int y = 0; y < h; ++y) {
    Cardinal* img = image.Scanline(y);
    Cardinal* scr = screen.Scanline(y);
    for (int x = 0; x < w; ++x) {
      Cardinal p = img[x] & 0xFFFFFF;
      if (p == kImageKeyColor) continue;
      auto mix = [](Cardinal a, Cardinal b, Cardinal k) {  // a towards b by k / 256
        Cardinal out = 0;
        for (int sh = 0; sh <= 16; sh += 8)
          out |= ((((b >> sh) & 0xFF) * k + ((a >> sh) & 0xFF) * (256 - k) + 0x7F) >> 8) << sh;
        return out;
      };
      if (P.desaturation > 0 || P.threshold) {
        // Close to (R + 2G + B) / 4. The shift by 7 yields green doubled with the top bit of blue
        // below it, so white gives (255 + 511 + 255) >> 2 = 255.
        const Cardinal l = (((p >> 16) & 0xFF) + ((p >> 7) & 0x1FF) + (p & 0xFF)) >> 2;
        if (P.threshold) p = l > 253 ? 0x000000 : 0xFFFFFF;
        if (P.desaturation > 0) p = mix(p, l | (l << 8) | (l << 16), kd);
      }
      if (P.tintAmount > 0 && P.tintColor != clNone) p = mix(p, tint, kt);
      // Opacity comes last, so that the screen's pixel is mixed in as it was, neither greyed nor
      // tinted.
      if (P.opacity < 255) p = mix(scr[x] & 0xFFFFFF, p, ko);
      scr[x] = p | 0xFF000000;
    }
  }
  screen.DrawTo(DC, Rect(X, Y, X + w, Y + h));
  return true;
}

}  // namespace SkinUtils

// ---------------------------------------------------------------------------
// Shadows

namespace {

// The alpha of a corner pixel dx, dy from the corner touching the
// straight part.
Cardinal CornerAlpha(int dx, int dy, int s) {
  // With s = 4 the pixel 0,0 gets alpha 255, 1,0 gets 255 - 64 = 191, 2,2 gets 63 and 3,3 nothing.
  // Along one axis the alpha falls by 256 / s per pixel, the same slope as the straight part, so
  // the corner joins it without a step.
  const int v = ((std::max(dx, dy) + dx + dy) * 128) / s;
  return v < 255 ? static_cast<Cardinal>(255 - v) << 24 : 0;
}

}  // namespace

namespace {

// The pattern along a strip: `along` pixels long, `across` thick, with the
// ramp across it and corners at either end; (a, c) is a pixel's place
// along and across.
template <typename Put>
void FillStrip(int along, int across, int corners, Put put) {
  // Value 1 in corners fades the first end, 2 the last; each corner is as long as the strip is
  // thick.
  int first = (corners & 1) ? across : 0, last = (corners & 2) ? across : 0;
  if (first + last > along) {
    // A strip too short for both corners shares its length between them: 10 long and 6 thick
    // leaves 5 for each. A single corner takes the whole length instead.
    if (first && last) first = last = along / 2;
    else if (first) first = along;
    else last = along;
  }
  for (int c = 0; c < across; ++c) {
    // At a thickness of 4 the alphas across are 255, 191, 127 and 63. The colour bytes stay 0, so
    // the shadow is black.
    const Cardinal straight = static_cast<Cardinal>(255 - (c * 256) / across) << 24;
    for (int a = 0; a < along; ++a) {
      // The distance counts away from the straight part and is 0 right beside it. The scale stays
      // at the strip's thickness even for a corner cut short, so the slope does not change.
      if (a < first) put(a, c, CornerAlpha(first - 1 - a, c, std::max(first, across)));
      else if (a >= along - last) put(a, c, CornerAlpha(a - (along - last), c, std::max(last, across)));
      else put(a, c, straight);
    }
  }
}

}  // namespace

void FillHorzShadow(TDIB32* DIB, int Corners) {
  if (!DIB || DIB->Empty()) return;
  FillStrip(DIB->Width(), DIB->Height(), Corners, [DIB](int a, int c, Cardinal v) { DIB->Scanline(c)[a] = v; });
}

void FillVertShadow(TDIB32* DIB, int Corners) {
  if (!DIB || DIB->Empty()) return;
  FillStrip(DIB->Height(), DIB->Width(), Corners, [DIB](int a, int c, Cardinal v) { DIB->Scanline(a)[c] = v; });
}

void THorzShadow::FillBuffer(TDIB32* DIB) { FillHorzShadow(DIB, Corners()); }
void TVertShadow::FillBuffer(TDIB32* DIB) { FillVertShadow(DIB, Corners()); }

TShadow::TShadow(const TRect& Bounds, int CornerFlags, bool NoLayering, Byte Opacity)
    : TCustomControl(nullptr), opacity_(Opacity), corners_(CornerFlags) {
  // A layered window comes first, since the system blends it with what lies below. With AlphaBlend
  // alone a copy of the screen is blended in Paint. With neither, or with NoLayering, the shadow
  // is a solid block of clBtnShadow.
  if (NoLayering) mode_ = smNone;
  else if (IsFunctionPresent("UpdateLayeredWindow") && IsFunctionPresent("AlphaBlend")) mode_ = smLayered;
  else if (IsFunctionPresent("AlphaBlend")) mode_ = smScreenCopy;
  else mode_ = smNone;
  SetVisible(false);
  SetColor(clBtnShadow);
  SetBoundsRect(Bounds);
}

TShadow::~TShadow() = default;

void TShadow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = WS_POPUP;
  Params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  // UpdateLayeredWindow works only on a window with this style. Like saveBits_, the mode is read
  // as the window is created, so both have to be settled before ShowBehind asks for the handle.
  if (mode_ == smLayered) Params.ExStyle |= WS_EX_LAYERED;
  Params.WndParent = Application ? Application->Handle() : nullptr;
  if (saveBits_) Params.WindowClass.style |= CS_SAVEBITS;
}

void TShadow::UpdateLayered() {
  TDIB32 dib(Width(), Height());
  FillBuffer(&dib);
  HDC screen = GetDC(nullptr);
  const TPoint pos{Left(), Top()};
  const TSize size{Width(), Height()};
  const TPoint zero{0, 0};
  // The pixels hold alpha over black, so they already have the premultiplied form AC_SRC_ALPHA
  // asks for; opacity_ then weakens the whole shadow evenly.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, opacity_, AC_SRC_ALPHA};
  UpdateLayeredWindow(Handle(), screen, &pos, &size, dib.DC(), &zero, 0, &blend, ULW_ALPHA);
  ReleaseDC(nullptr, screen);
}

void TShadow::ShowBehind(HWND After) {
  if (Width() <= 0 || Height() <= 0) return;
  if (mode_ == smScreenCopy) {
    // What the screen shows there before the window covers it.
    screen_ = std::make_unique<TDIB32>(Width(), Height());
    HDC screen = GetDC(nullptr);
    BitBlt(screen_->DC(), 0, 0, Width(), Height(), screen, Left(), Top(), SRCCOPY);
    ReleaseDC(nullptr, screen);
  }
  HandleNeeded();
  if (mode_ == smLayered) UpdateLayered();
  SetWindowPos(Handle(), After ? After : HWND_TOP, 0, 0, 0, 0, 0x653);
  SetVisible(true);
}

void TShadow::Paint() {
  HDC dc = Canvas()->Handle();
  const TRect all = Rect(0, 0, Width(), Height());
  if (mode_ == smScreenCopy && screen_) {
    // The saved screen goes down first, so that each paint blends onto the same ground and the
    // shade does not deepen with repeated painting.
    screen_->DrawTo(dc, all);
    TDIB32 dib(Width(), Height());
    FillBuffer(&dib);
    AlphaBlend(dc, 0, 0, Width(), Height(), dib.DC(), 0, 0, Width(), Height(),
               BLENDFUNCTION{AC_SRC_OVER, 0, opacity_, AC_SRC_ALPHA});
    return;
  }
  SkinUtils::FillRectEx(dc, all, Color());
}

int TShadows::EffectiveSize(int Size, bool NoLayering) {
  const bool layering = !NoLayering && (IsFunctionPresent("UpdateLayeredWindow") || IsFunctionPresent("AlphaBlend"));
  // A solid shadow looks heavier than a blended one and gets half the size, rounded down: 5
  // becomes 2.
  return layering ? Size : Size / 2;
}

namespace {

// The parts of a strip that do not fall on R: cut along its length.
void AddCut(std::vector<TShadows::Strip>& out, TShadows::Strip s, const TRect& r) {
  // Where r touches the strip at all, that stretch of its length goes, across the full thickness.
  // A horizontal strip from 4 to 104 with r from 50 to 80 leaves 4 to 50, which keeps the left
  // corner, and 80 to 104, which keeps the right one; the cut ends stay straight. A strip wholly
  // within r's stretch leaves nothing.
  const TRect& b = s.bounds;
  const bool overlaps = b.Left < r.Right && r.Left < b.Right && b.Top < r.Bottom && r.Top < b.Bottom;
  if (b.Right <= b.Left || b.Bottom <= b.Top) return;
  if (!overlaps) {
    out.push_back(s);
    return;
  }
  if (s.vertical) {
    if (r.Top > b.Top) out.push_back({Rect(b.Left, b.Top, b.Right, r.Top), s.corners & 1, true});
    if (r.Bottom < b.Bottom) out.push_back({Rect(b.Left, r.Bottom, b.Right, b.Bottom), s.corners & 2, true});
  } else {
    if (r.Left > b.Left) out.push_back({Rect(b.Left, b.Top, r.Left, b.Bottom), s.corners & 1, false});
    if (r.Right < b.Right) out.push_back({Rect(r.Right, b.Top, b.Right, b.Bottom), s.corners & 2, false});
  }
}

bool EmptyR(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

}  // namespace

std::vector<TShadows::Strip> TShadows::Layout(const TRect& R1, const TRect& R2, int Size) {
  std::vector<Strip> out;
  if (Size <= 0) return out;
  // For a rectangle 0,0,100,50 and Size 4 the right strip is 100,4,104,50 and the bottom one
  // 4,50,104,54. They meet without overlapping, as an overlap would show darker. The bottom strip
  // holds the lower right corner, so the vertical one fades at its top end alone. A rectangle no
  // taller than Size has an empty right strip, which is dropped later.
  auto strips = [Size](const TRect& r) {
    return std::vector<Strip>{{Rect(r.Right, r.Top + Size, r.Right + Size, r.Bottom), 1, true},
                              {Rect(r.Left + Size, r.Bottom, r.Right + Size, r.Bottom + Size), 3, false}};
  };
  const bool e1 = EmptyR(R1), e2 = EmptyR(R2);
  if (e1 && e2) return out;
  if (e1 || e2) {
    for (const Strip& s : strips(e1 ? R2 : R1))
      if (!EmptyR(s.bounds)) out.push_back(s);
    return out;
  }
  // Each rectangle's strips without what falls on the other one.
  for (const Strip& s : strips(R1)) AddCut(out, s, R2);
  for (const Strip& s : strips(R2)) AddCut(out, s, R1);
  return out;
}

TShadows::TShadows(const TRect& R1, const TRect& R2, int Size, Byte Opacity, bool NoLayering) {
  // This has to agree with the test in EffectiveSize, or a solid shadow would be laid out at the
  // full size.
  const bool noLayer = NoLayering || (!IsFunctionPresent("UpdateLayeredWindow") && !IsFunctionPresent("AlphaBlend"));
  for (const Strip& s : Layout(R1, R2, EffectiveSize(Size, NoLayering))) {
    if (s.vertical) shadows_.push_back(std::make_unique<TVertShadow>(s.bounds, s.corners, noLayer, Opacity));
    else shadows_.push_back(std::make_unique<THorzShadow>(s.bounds, s.corners, noLayer, Opacity));
  }
}

TShadows::~TShadows() = default;

void TShadows::SetSaveBits(bool V) {
  for (auto& s : shadows_) s->SetSaveBits(V);
}

void TShadows::Show(HWND After) {
  for (auto& s : shadows_) s->ShowBehind(After);
}
