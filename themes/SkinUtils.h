#pragma once
// Colour arithmetic and the small drawing routines every theme uses, image
// drawing with effects, a cached two-colour gradient, and the drop shadows
// of popup menus. Colours may be system colours; clNone draws nothing in
// every routine that takes a colour.

#include <memory>
#include <vector>

#include "platform/core/Graphics.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ImgList.h"
#include "themes/SkinGraphics.h"

namespace SkinUtils {

// The unit's shared objects: made by Startup, freed by Shutdown (both may
// be called more than once; Shutdown without Startup does nothing).
void Startup();
void Shutdown();

// Per channel (c1 x w + c2 x (255 - w)) shr 8; w >= 256 is a programming
// error (an assertion).
TColor MixColors(TColor C1, TColor C2, int W);
// MixColors, then the nearest colour the screen shows.
TColor NearestMixedColor(TColor C1, TColor C2, int W);
TColor AddToColor(TColor Color, int Delta);
int GetLuminance(TColor Color);
bool IsDarkColor(TColor Color, int Threshold);
Cardinal ColorToARGB(TColor Color);

// clNone: a null pen / a hollow brush; system colours: the system's; the
// caller deletes what it gets (system brushes are never deleted).
HPEN CreatePenEx(TColor Color);
HBRUSH CreateBrushEx(TColor Color);
void DeleteBrushEx(HBRUSH Brush);

bool FillRectEx(HDC DC, const TRect& R, TColor Color);
// With Shrink, R moves 1 inwards on every side afterwards.
bool FrameRectEx(HDC DC, TRect& R, TColor Color, bool Shrink);
void DrawLineEx(HDC DC, int X1, int Y1, int X2, int Y2, TColor Color);
void PolyLineEx(HDC DC, const std::vector<TPoint>& Points, TColor Color);
void PolygonEx(HDC DC, const std::vector<TPoint>& Points, TColor Outline, TColor Fill);
void RoundRectEx(HDC DC, const TRect& R, int EllipseWidth, int EllipseHeight, TColor Outline, TColor Fill);
// The two-colour pattern of alternate pixels.
void DitherRect(HDC DC, const TRect& R, TColor C1, TColor C2);
// Right and bottom move in by 1; the left and top lines in TopLeft, the
// right and bottom ones in BottomRight; Adjust moves left and top in by 1,
// else right and bottom by 1 more.
void Frame3D(HDC DC, TRect& R, TColor TopLeft, TColor BottomRight, bool Adjust);

// Flag bits 24-27: 1 turns the text by 90 degrees (upward), 2 by 270
// (downward).
constexpr UINT DT_ROTATE_90 = 0x01000000;
constexpr UINT DT_ROTATE_270 = 0x02000000;
// Wide text in transparent mode; a colour of clDefault keeps the
// context's text colour.
int DrawTextW(HDC DC, const WideString& Text, TRect& R, UINT Flags, TColor Color);
// The context's font turned by the flags' rotation; null for none.
HFONT CreateRotatedFont(HDC DC, UINT Flags);
int GetTextWidthW(HDC DC, const WideString& Text);
TSize GetControlSize(TControl* Control);
// A 1-bit glyph centred in R.
void DrawGlyph(HDC DC, const TRect& R, const void* Bits, int Width, int Height, TColor Color);
// The image's shape painted in one colour.
void DrawMonoImage(HDC DC, int X, int Y, TCustomImageList* Images, int Index, TColor Color);

// Cached: channel i of n = ((c2 - c1) x i + (n - 1) div 2) div (n - 1) + c1.
const std::vector<TColor>& GetGradientColors(int N, TColor C1, TColor C2);
// Direction: true for top to bottom (vertical), false for left to right.
void FillGradient(HDC DC, const TRect& R, TColor C1, TColor C2, bool Vertical);
// Whether the system gradient fill is used (a test may switch it off).
void SetUseSystemGradient(bool Use);

// Image drawing: a TSkinImageList through its strip with colour effects,
// any other list through DrawImageListEx. False for an index outside the
// list.
bool DrawImage(HDC DC, const TRect& R, TCustomImageList* Images, int Index, bool Threshold = false);
bool DrawImageFaded(HDC DC, const TRect& R, TCustomImageList* Images, int Index, Byte Opacity);
bool DrawImageTinted(HDC DC, const TRect& R, TCustomImageList* Images, int Index, Byte Amount, TColor Color);
// 0 disabled, 1 light shadow, 2 dark shadow.
bool DrawIconEffect(HDC DC, const TRect& R, TCustomImageList* Images, int Index, int Effect);
bool DrawImageSilhouette(HDC DC, const TRect& R, TCustomImageList* Images, int Index, TColor Color);

struct TImageListDrawParams {
  Byte opacity = 255;
  Byte desaturation = 0;
  bool threshold = false;
  Byte tintAmount = 0;
  TColor tintColor = clNone;
};
// The key colour of the work image.
constexpr Cardinal kImageKeyColor = 0x203241;
bool DrawImageListEx(TCustomImageList* Images, int Index, HDC DC, int X, int Y, int Width, int Height,
                     const TImageListDrawParams& Params);

}  // namespace SkinUtils

// ---------------------------------------------------------------------------
// Drop shadows

// Mode of a shadow window.
enum : int { smNone = 0, smLayered = 1, smScreenCopy = 2 };

// One strip of shadow: a popup window either layered with per-pixel alpha
// or painting an alpha-blended copy of the screen under it.
class TShadow : public TCustomControl {
public:
  TShadow(const TRect& Bounds, int CornerFlags, bool NoLayering, Byte Opacity);
  ~TShadow() override;
  int Mode() const { return mode_; }
  int Corners() const { return corners_; }
  Byte Opacity() const { return opacity_; }
  bool SaveBits() const { return saveBits_; }
  void SetSaveBits(bool V) { saveBits_ = V; }
  // Fills the image (the window's size) with the shadow's alpha pattern.
  virtual void FillBuffer(TDIB32* DIB) = 0;
  // Shows the window just behind After.
  void ShowBehind(HWND After);

protected:
  void CreateParams(TCreateParams& Params) override;
  void Paint() override;

private:
  void UpdateLayered();
  Byte opacity_;
  int corners_;
  int mode_;
  bool saveBits_ = false;
  std::unique_ptr<TDIB32> screen_;  // mode 2: the screen under the window
};

// Below a rectangle: corner bit 0 left, bit 1 right.
class THorzShadow : public TShadow {
public:
  using TShadow::TShadow;
  void FillBuffer(TDIB32* DIB) override;
};
// Right of a rectangle: corner bit 0 top, bit 1 bottom.
class TVertShadow : public TShadow {
public:
  using TShadow::TShadow;
  void FillBuffer(TDIB32* DIB) override;
};

// The patterns themselves (black, alpha in bits 24-31).
void FillHorzShadow(TDIB32* DIB, int Corners);
void FillVertShadow(TDIB32* DIB, int Corners);

// The shadows around one rectangle or the outline of two (a popup and the
// item that opened it).
class TShadows : public TObject {
public:
  struct Strip {
    TRect bounds;
    int corners;
    bool vertical;
  };
  TShadows(const TRect& R1, const TRect& R2, int Size, Byte Opacity, bool NoLayering);
  ~TShadows() override;
  // The strips the rectangles get (without windows).
  static std::vector<Strip> Layout(const TRect& R1, const TRect& R2, int Size);
  // The size after halving without layering.
  static int EffectiveSize(int Size, bool NoLayering);
  void SetSaveBits(bool V);
  void Show(HWND After);
  int Count() const { return static_cast<int>(shadows_.size()); }
  TShadow* Shadow(int I) const { return shadows_[static_cast<std::size_t>(I)].get(); }

private:
  std::vector<std::unique_ptr<TShadow>> shadows_;
};
