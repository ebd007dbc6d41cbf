#pragma once
// Small bitmaps the editor draws in its gutter: the glyph of wrapped rows
// (a user bitmap or a built-in one, drawn with a transparent mask colour)
// and strips of equally wide built-in images (the bookmark symbols). The
// built-in bitmaps are drawn by this unit and shared between all users of
// the same name.

#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"

// The built-in bitmap of that name, drawn on first use: "CodeEditWrapped"
// (the wrap glyph on a green mask) or "CodeEditInternalImages" (ten bookmark
// symbols side by side). Null for other names. The caller owns it.
HBITMAP CreateCodeEditBitmap(const AnsiString& Name);

class TCodeGlyph : public TPersistent {
public:
  // With a name, the built-in bitmap of that name and MaskColor as its
  // transparent colour; without, no built-in bitmap and clNone.
  TCodeGlyph(const AnsiString& ResourceName, TColor MaskColor);
  ~TCodeGlyph() override;
  TCodeGlyph(const TCodeGlyph&) = delete;
  TCodeGlyph& operator=(const TCodeGlyph&) = delete;

  // Visible, the user glyph (a copy) and its mask colour, then OnChange once.
  void Assign(TPersistent* Source) override;

  // The user glyph when one is set, else the built-in bitmap, at (X, Y):
  // cut to the middle LineHeight rows when taller, centred when lower.
  void Draw(HDC DC, int X, int Y, int LineHeight) const;
  // The width of the bitmap Draw uses; 0 without one.
  int Width() const;

  bool Visible() const { return visible_; }
  void SetVisible(bool Value);
  // The user glyph (owned, initially empty). Setting copies the bitmap.
  TBitmap* Glyph() const { return glyph_; }
  void SetGlyph(TBitmap* Value);
  TColor MaskColor() const { return maskColor_; }
  void SetMaskColor(TColor Value);
  HBITMAP InternalGlyph() const { return internalGlyph_; }
  TColor InternalMaskColor() const { return internalMaskColor_; }

  TNotifyEvent OnChange;

private:
  void Changed();

  bool visible_ = true;
  HBITMAP internalGlyph_ = nullptr;
  TBitmap* glyph_;
  TColor internalMaskColor_ = clNone;
  TColor maskColor_ = clNone;
};

// A strip of Count equally wide images from one built-in bitmap, shared by
// every strip of the same (case-insensitive) name.
class TCodeInternalImage : public TObject {
public:
  TCodeInternalImage(const AnsiString& Name, int Count);
  ~TCodeInternalImage() override;
  TCodeInternalImage(const TCodeInternalImage&) = delete;
  TCodeInternalImage& operator=(const TCodeInternalImage&) = delete;

  // Image Number (0..Count-1) at (X, Y), cut or centred against LineHeight;
  // other numbers draw nothing.
  void Draw(HDC DC, int Number, int X, int Y, int LineHeight) const;

  HBITMAP Bitmap() const { return bitmap_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  int Count() const { return count_; }

private:
  HBITMAP bitmap_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  int count_ = 0;
};

// Users of the shared built-in bitmaps (for tests); 0 once all are freed.
int SharedInternalBitmapCount();

// Fills Rect with Steps (2..256) bands from FromColor to ToColor: across the
// width when Horizontal, else down the height. The first band has FromColor,
// the last ToColor.
void GradientFill(HDC DC, TColor FromColor, TColor ToColor, bool Horizontal, const TRect& Rect,
                  int Steps);

// The same bands across the width, kept as a one-row brush: filling a
// rectangle of rows (the gutter's painted rows on each key) is then one
// fill, not one a band. Made again when colours, steps or width change.
class TCodeGradientBrush {
public:
  TCodeGradientBrush() = default;
  ~TCodeGradientBrush();
  TCodeGradientBrush(const TCodeGradientBrush&) = delete;
  TCodeGradientBrush& operator=(const TCodeGradientBrush&) = delete;
  // Rect's rows filled as GradientFill(DC, FromColor, ToColor, true, Rect,
  // Steps) fills them.
  void Fill(HDC DC, TColor FromColor, TColor ToColor, const TRect& Rect, int Steps);

private:
  HBRUSH brush_ = nullptr;
  TColor from_ = 0;
  TColor to_ = 0;
  int steps_ = 0;
  int width_ = 0;
};
