#pragma once
// 32-bit images with a real alpha channel for the themed toolbars: TDIB32
// (a top-down ARGB bitmap with its own memory context), integer alpha
// blending, resampling, numbered colour effects, TDIBList32 (the images of
// a list as one vertical strip), TMonoGlyph, the PNG picture class and the
// themed image list that stores its strip as one PNG.
//
// A pixel is one 32-bit word: alpha in bits 24-31, red 16-23, green 8-15,
// blue 0-7. Alpha 0 is transparent, 255 opaque.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Filer.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/ImgList.h"

// "Invalid parameters" and "Invalid image dimensions".
class EDIB32Error : public Exception {
public:
  using Exception::Exception;
};
inline constexpr int SInvalidDIBParameters = 0xFE83;
inline constexpr int SInvalidDIBDimensions = 0xFE84;

// A colour as a pixel: red and blue swapped into place, the high byte kept;
// clNone becomes 0xFFFFFFFF and clDefault 0xFF000000. System colours are
// resolved first.
Cardinal ColorToPixel(TColor Color);

// Blends a pixel over another: a = 0 keeps the target, 255 copies the
// source, anything else mixes with a' = a + (a shr 7), red and blue in one
// multiplication; a mixed result has alpha 0.
inline Cardinal BlendPixel(Cardinal Src, Cardinal Dst) {
  const Cardinal a = Src >> 24;
  if (a == 0) return Dst;
  if (a == 255) return Src;
  const Cardinal a1 = a + (a >> 7);
  const Cardinal rb = (((Src & 0xFF00FF) * a1 + (Dst & 0xFF00FF) * (256 - a1) + 0x7F007F) >> 8) & 0xFF00FF;
  const Cardinal g = (((Src & 0xFF00) * a1 + (Dst & 0xFF00) * (256 - a1) + 0x7F00) >> 8) & 0xFF00;
  return rb | g;
}

// BlendPixel over a row: Dst[i] = BlendPixel(Src[i], Dst[i]) for each i,
// four pixels at a time and without a branch per pixel.
void BlendRow(const Cardinal* Src, Cardinal* Dst, int Count);

// BlendPixel remembering its last source, target and result, so that runs
// of equal pixels are blended once.
struct TBlendCache {
  Cardinal src = 0, dst = 0, result = 0;
  bool valid = false;
  Cardinal Blend(Cardinal Src, Cardinal Dst) {
    if (!valid || Src != src || Dst != dst) {
      src = Src, dst = Dst, result = BlendPixel(Src, Dst), valid = true;
    }
    return result;
  }
};

// The opacity table: for opacity o and alpha c, round(c x o / 255) in bits
// 24-31. The division table: 255 where o <= c, else round(c x 255 / o).
Cardinal OpacityAlpha(Byte Opacity, Byte Alpha);
Byte DivisionTable(Byte O, Byte C);

class TColorEffects;

class TDIB32 : public TObject {
public:
  TDIB32() = default;
  TDIB32(int AWidth, int AHeight) { SetSize(AWidth, AHeight, false); }
  ~TDIB32() override;
  TDIB32(const TDIB32&) = delete;
  TDIB32& operator=(const TDIB32&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return bits_ == nullptr; }
  // Width x Height pixels, top row first; null when empty.
  Cardinal* Bits() const { return bits_; }
  Cardinal* Scanline(int Y) const { return bits_ + static_cast<std::size_t>(Y) * width_; }
  // The memory context the image is selected into (null when empty).
  HDC DC() const { return dc_; }
  // Where drawing and resampling go; the whole image after every resize.
  const TRect& ClipRect() const { return clip_; }
  void SetClipRect(const TRect& R) { clip_ = R; }

  // Negative sizes become 0; a change of size makes a new image (both sides
  // >= 1), with KeepContent the old pixels at its top-left.
  void SetSize(int AWidth, int AHeight, bool KeepContent);
  void Assign(const TDIB32* Other);
  // Takes over the other's image, leaving it empty.
  void TakeOver(TDIB32* Other);
  // A new TDIB32 owning the current image; this one is left empty.
  std::unique_ptr<TDIB32> Detach();
  void Fill(Cardinal Color);
  void FillRect(const TRect& R, Cardinal Color);

  // Copies without blending.
  void DrawTo(HDC DC, const TRect& R);
  void DrawPart(HDC DC, int X, int Y, const TRect& Source);
  void StretchPart(HDC DC, const TRect& Target, const TRect& Source);
  // Copies rows into Target at (X, Y), clipped to both images; Mode bit 0
  // exchanges them. Within one image the rows go in the safe order.
  void CopyTo(TDIB32* Target, int X, int Y, const TRect& Source, int Mode = 0);
  // Resampled copy of Source into Target's rectangle; flag 0x01 blends,
  // 0x100 smooths.
  void StretchTo(TDIB32* Target, const TRect& TargetRect, const TRect& Source, unsigned Flags);
  // Blends Source onto the context at (X, Y) at an opacity.
  void DrawAlpha(HDC DC, int X, int Y, const TRect& Source, Byte Opacity = 255);
  void DrawWithEffects(HDC DC, int X, int Y, TColorEffects* Effects, const TRect& Source);
  // Low byte of Flags 1: with alpha; 0x100: smoothed when the sizes differ.
  void Draw(HDC DC, const TRect& Target, unsigned Flags, const TRect& Source);
  // One image of a platform image list drawn into the image at (X, Y);
  // with alpha its alpha is recovered from drawings on black and white.
  void CopyFromImageList(HIMAGELIST List, int Index, bool WithAlpha, int AWidth, int AHeight, int X, int Y);

private:
  void FreeImage();
  // Reads, blends and writes back a target area (the shared part of
  // DrawAlpha and DrawWithEffects).
  template <typename RowBlend>
  void BlendOnto(HDC DC, int X, int Y, const TRect& Source, RowBlend Blend);

  HBITMAP bitmap_ = nullptr;
  HBITMAP oldBitmap_ = nullptr;
  HDC dc_ = nullptr;
  Cardinal* bits_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  TRect clip_;
};

// Raises EDIB32Error "Invalid parameters".
[[noreturn]] void DIB32Error();

// Reads one PNG into the DIB; writing raises EStreamError "Invalid image
// dimensions" for an empty DIB.
void LoadDIB32FromPNG(TStream& Stream, TDIB32* DIB);
void SaveDIB32ToPNG(TStream& Stream, TDIB32* DIB);

// ---------------------------------------------------------------------------
// Colour effects

using TColorEffectProc = Cardinal (*)(Cardinal Pixel, Cardinal Param);
// Raises "color effect %d already registered" for a number taken.
void RegisterColorEffect(int Number, TColorEffectProc Proc);
TColorEffectProc FindColorEffect(int Number);

// The numbered effects registered at start-up.
enum : int {
  ceInvert = 1, ceDesaturate = 2, ceMultiply = 3, ceAdd = 4, ceAlpha = 5, ceBlend = 6, ceSilhouette = 7,
};

class TColorEffects : public TObject {
public:
  // False for a number nobody registered.
  bool Add(int Number, Cardinal Param);
  void Clear() { chain_.clear(); }
  int Count() const { return static_cast<int>(chain_.size()); }
  Cardinal Apply(Cardinal Pixel) const;
  // Each source pixel through the chain, blended over the target pixel (a
  // result of alpha 0 keeps it, 255 replaces it); a pixel equal to the one
  // before over an equal target reuses the last result.
  void ApplyRow(const Cardinal* Source, Cardinal* Target, int Count) const;

private:
  struct Entry {
    int number;
    Cardinal param;
    TColorEffectProc proc;
  };
  std::vector<Entry> chain_;
};

// ---------------------------------------------------------------------------
// The images of a list as one vertical strip

// Draw styles of TDIBList32::Draw besides the transparent bit.
enum : unsigned { dlsNormal = 0, dlsTransparent = 1, dlsBlend25 = 2, dlsBlend50 = 4 };

class TDIBList32 : public TObject {
public:
  TDIBList32(int AWidth, int AHeight, int AAllocBy);
  ~TDIBList32() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return count_; }
  int Capacity() const { return capacity_; }
  int AllocBy() const { return allocBy_; }
  TDIB32* Strip() const { return strip_.get(); }
  // How often the strip was made anew (for the growth rule's benchmark).
  int StripCreations() const { return stripCreations_; }
  // Image i's rectangle in the strip.
  TRect ImageRect(int Index) const;

  // Empties the list and sets the image size and growth step.
  void SetSize(int AWidth, int AHeight, int AAllocBy);
  void Clear();
  // Makes room for N images at Index (images from Index on move down).
  void Insert(int Index, int N);
  void Delete(int Index);
  // Without Replace: a new slot at Index (at the end when out of range);
  // with it: Index when in range, else -1.
  int Reserve(int Index, bool Replace);
  // Copies a rectangle of one image's size into a slot (see Reserve).
  int AddFromDIB(TDIB32* Source, const TRect& SourceRect, bool Replace, int Index);
  int AddFromBitmap(HIMAGELIST List, int ImageIndex, int Slot, bool Replace);
  void Assign(const TDIBList32* Other);
  bool Equal(const TDIBList32* Other) const;

  Cardinal Value(int Index) const;
  void SetValue(int Index, Cardinal V);
  // Overlay n (1..15) shows image Index.
  bool SetOverlay(int Index, int Overlay);

  // The overlay image (1..15) is named in bits 8-11 of Style, as image
  // lists pass it. False, and nothing drawn, for an index outside the list.
  bool Draw(int Index, HDC DC, unsigned Style, TColor BlendColor, TColor BkColor, int AWidth, int AHeight, int X,
            int Y);
  bool DrawWithEffects(int Index, HDC DC, int X, int Y, TColorEffects* Effects);
  // The embossed look of a disabled image.
  bool DrawDisabled(int Index, HDC DC, int X, int Y);

private:
  void Grow(int NewCapacity);
  int width_ = 0;
  int height_ = 0;
  int count_ = 0;
  int capacity_ = 0;
  int allocBy_ = 1;
  int stripCreations_ = 0;
  std::unique_ptr<TDIB32> strip_;
  std::vector<Cardinal> values_;
  int overlays_[16] = {};  // overlay n -> image index + 1
};

// The growth step of a list of AWidth x AHeight images.
int DIBListGrowthStep(int AWidth, int AHeight, int AAllocBy);

// ---------------------------------------------------------------------------
// A 1-bit glyph from raw bit rows (each row padded to 16 bits), in its own
// memory context.
class TMonoGlyph : public TObject {
public:
  TMonoGlyph(int AWidth, int AHeight, const void* Bits);
  ~TMonoGlyph() override;
  TMonoGlyph(const TMonoGlyph&) = delete;
  TMonoGlyph& operator=(const TMonoGlyph&) = delete;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Paints the colour where the glyph's bits are set (nothing for clNone).
  void Draw(HDC DC, int X, int Y, TColor Color);

private:
  int width_, height_;
  HBITMAP bitmap_ = nullptr;
  HBITMAP old_ = nullptr;
  HDC dc_ = nullptr;
};

// ---------------------------------------------------------------------------
// PNG pictures ("png", "Portable network graphic images")

class TPNGBitmap : public TGraphic {
public:
  TPNGBitmap();
  ~TPNGBitmap() override;

  void Assign(TPersistent* Source) override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  int Width() const override { return dib_ ? dib_->Width() : 0; }
  int Height() const override { return dib_ ? dib_->Height() : 0; }
  void SetSize(int w, int h) override;
  void SetWidth(int v) { SetSize(v, Height()); }
  void SetHeight(int v) { SetSize(Width(), v); }
  bool Transparent() const override { return true; }
  void SetTransparent(bool) override {}
  void LoadFromStream(TStream& Stream);
  void SaveToStream(TStream& Stream);
  void LoadFromFile(const AnsiString& FileName) override;
  void SaveToFile(const AnsiString& FileName) override;
  std::unique_ptr<TGraphic> NewLike() const override { return std::make_unique<TPNGBitmap>(); }
  // Null while empty.
  TDIB32* DIB() const { return dib_.get(); }

private:
  void Changed();
  std::unique_ptr<TDIB32> dib_;
};

// Registers TPNGBitmap with TPicture for "png"; the unit's start-up and
// shutdown.
void RegisterPNGBitmap();
void UnregisterPNGBitmap();

// ---------------------------------------------------------------------------
// The themed image list

class TSkinImageList : public TCustomImageList {
public:
  explicit TSkinImageList(TComponent* AOwner);
  ~TSkinImageList() override;

  TDIBList32* DIBList() const { return dibList_.get(); }
  // The component's design-time position (stored as "Left" and "Top").
  int DesignLeft() const { return designLeft_; }
  int DesignTop() const { return designTop_; }
  void SetDesignPos(int L, int T) { designLeft_ = L, designTop_ = T; }

  void Assign(TPersistent* Source) override;
  void DefineProperties(TFiler* Filer) override;
  // "PngDIB": a 32-bit little-endian count, then (count > 0) one PNG of
  // Width x Height x count. Anything short, corrupt or of another size
  // reads as no images.
  virtual void ReadPngDIB(TStream& Stream);
  virtual void WritePngDIB(TStream& Stream);

protected:
  void Change() override;
  void DoDraw(int Index, HDC DC, int X, int Y, unsigned Style, bool Enabled) override;
  void ReadData(TStream& Stream) override;

private:
  void ReadLeft(TReader& R);
  void ReadTop(TReader& R);
  void AddPlatformImages(int N);
  std::unique_ptr<TDIBList32> dibList_;
  int updating_ = 0;
  bool destroying_ = false;
  bool loaded_ = false;
  int designLeft_ = 0;
  int designTop_ = 0;
};
