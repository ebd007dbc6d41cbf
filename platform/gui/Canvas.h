#pragma once
// The class library's canvas and bitmap over the GDI model of the layer:
// TCanvas draws with the core TFont, TBrush and TPen data through a device
// context; TBitmap is a 32-bit image with a canvas of its own.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Gdi.h"

class TBitmap;

// Raster operations of CopyMode.
using TCopyMode = DWORD;
constexpr TCopyMode cmSrcCopy = SRCCOPY;
constexpr TCopyMode cmSrcPaint = SRCPAINT;
constexpr TCopyMode cmSrcAnd = SRCAND;
constexpr TCopyMode cmSrcInvert = SRCINVERT;
constexpr TCopyMode cmNotSrcCopy = NOTSRCCOPY;
constexpr TCopyMode cmDstInvert = DSTINVERT;
constexpr TCopyMode cmPatCopy = PATCOPY;
constexpr TCopyMode cmBlackness = BLACKNESS;
constexpr TCopyMode cmWhiteness = WHITENESS;

// The logical font of a font's data (face, height, weight, style, charset,
// pitch), as the canvas creates it.
LOGFONT LogFontOfFont(const TFont& font);
// A font handle for a logical font, shared by everyone asking for the same
// description and kept for the life of the process.
HFONT CachedFontHandle(const LOGFONT& lf);

class TCanvas : public TPersistent {
public:
  TCanvas();
  ~TCanvas() override;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // The device context with the canvas's objects selected; a canvas without
  // one creates it (CreateHandle).
  HDC Handle();
  void SetHandle(HDC dc);
  bool HandleAllocated() const { return dc_ != nullptr; }

  TFont* Font() const { return font_; }
  void SetFont(TFont* v) { font_->Assign(v); }
  TBrush* Brush() const { return brush_; }
  void SetBrush(TBrush* v) { brush_->Assign(v); }
  TPen* Pen() const { return pen_; }
  void SetPen(TPen* v) { pen_->Assign(v); }
  TPoint PenPos();
  void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
  TCopyMode CopyMode() const { return copyMode_; }
  void SetCopyMode(TCopyMode v) { copyMode_ = v; }
  // ETO_* flags used by TextOut and TextRect.
  int TextFlags() const { return textFlags_; }
  void SetTextFlags(int v) { textFlags_ = v; }
  // The clip box of the context.
  TRect ClipRect();

  void BrushCopy(const TRect& Dest, TBitmap* Bitmap, const TRect& Source, TColor Color);
  void CopyRect(const TRect& Dest, TCanvas* Canvas, const TRect& Source);
  void Draw(int X, int Y, TBitmap* Graphic);
  void StretchDraw(const TRect& Rect, TBitmap* Graphic);
  void DrawFocusRect(const TRect& Rect);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Ellipse(const TRect& R) { Ellipse(R.Left, R.Top, R.Right, R.Bottom); }
  void FillRect(const TRect& Rect);
  void FrameRect(const TRect& Rect);
  void LineTo(int X, int Y);
  void MoveTo(int X, int Y);
  void Polygon(const std::vector<TPoint>& Points);
  void Polyline(const std::vector<TPoint>& Points);
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const TRect& R) { Rectangle(R.Left, R.Top, R.Right, R.Bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
  void TextOut(int X, int Y, const AnsiString& Text);
  void TextRect(const TRect& Rect, int X, int Y, const AnsiString& Text);
  TSize TextExtent(const AnsiString& Text);
  int TextWidth(const AnsiString& Text) { return TextExtent(Text).cx; }
  int TextHeight(const AnsiString& Text) { return TextExtent(Text).cy; }
  TColor Pixels(int X, int Y);
  void SetPixels(int X, int Y, TColor Value);

  void Lock() { ++lockCount_; }
  void Unlock() { --lockCount_; }
  int LockCount() const { return lockCount_; }
  // Deselects the objects, so that they are selected afresh when needed.
  void Refresh();

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

protected:
  virtual void CreateHandle() {}
  virtual void Changed();
  virtual void Changing();
  enum : unsigned { HandleValid = 1, FontValid = 2, PenValid = 4, BrushValid = 8 };
  // Makes sure the handle exists and the given objects are selected into it.
  void RequiredState(unsigned state);
  void DeselectHandles();
  HDC dc_ = nullptr;

private:
  void CreateFont();
  void CreatePen();
  void CreateBrush();
  TFont* font_;
  TBrush* brush_;
  TPen* pen_;
  unsigned state_ = 0;
  HBRUSH brushHandle_ = nullptr;
  HPEN penHandle_ = nullptr;
  TCopyMode copyMode_ = cmSrcCopy;
  int textFlags_ = 0;
  int lockCount_ = 0;
};

enum class TTransparentMode { tmAuto, tmFixed };
using enum TTransparentMode;

// A picture that cannot be read or written, or of a kind nobody knows.
class EInvalidGraphic : public Exception {
public:
  using Exception::Exception;
};

// A picture of some format: a bitmap, or a kind registered with TPicture.
class TGraphic : public TPersistent {
public:
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetSize(int w, int h) = 0;
  bool Empty() const { return Width() == 0 || Height() == 0; }
  virtual bool Transparent() const = 0;
  virtual void SetTransparent(bool v) = 0;
  // Reading fails with an exception and leaves the picture as it was.
  virtual void LoadFromFile(const AnsiString& FileName) = 0;
  virtual void SaveToFile(const AnsiString& FileName) = 0;
  // Draws the picture scaled into Rect.
  virtual void Draw(TCanvas* ACanvas, const TRect& Rect) = 0;
  // An empty picture of the same kind.
  virtual std::unique_ptr<TGraphic> NewLike() const = 0;

  TNotifyEvent OnChange;
};

// A 32-bit device-independent image with its own canvas.
class TBitmap : public TGraphic {
public:
  TBitmap();
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int Width() const override;
  int Height() const override;
  void SetWidth(int v) { SetSize(v, Height()); }
  void SetHeight(int v) { SetSize(Width(), v); }
  // Keeps the pixels that still fit; new ones are white.
  void SetSize(int w, int h) override;
  TCanvas* Canvas();
  HBITMAP Handle();

  bool Transparent() const override { return transparent_; }
  void SetTransparent(bool v) override;
  // With tmAuto (or clDefault), the colour of the bottom-left pixel.
  TColor TransparentColor();
  void SetTransparentColor(TColor c);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode m) { transparentMode_ = m; }

  // Copies another bitmap's pixels and transparency.
  void Assign(TPersistent* Source) override;
  // Writes and reads a 24-bit Windows bitmap file, the safe way.
  void SaveToFile(const AnsiString& FileName) override;
  void LoadFromFile(const AnsiString& FileName) override;
  void Draw(TCanvas* ACanvas, const TRect& Rect) override;
  std::unique_ptr<TGraphic> NewLike() const override { return std::make_unique<TBitmap>(); }

private:
  void Changed();
  HBITMAP bmp_ = nullptr;
  int w_ = 0, h_ = 0;
  TCanvas* canvas_ = nullptr;
  bool transparent_ = false;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
};

// The shared 8 x 8 pattern of two colours (BkColor where x + y is even,
// FgColor where it is odd), one per pair of colours for the life of the
// process; its owner frees it, never the caller.
TBitmap* AllocPatternBitmap(TColor BkColor, TColor FgColor);

using TGraphicMaker = std::function<std::unique_ptr<TGraphic>()>;

// Holds one picture of any registered kind; files are read by the kind
// registered for their extension ("bmp" from the start).
class TPicture : public TPersistent {
public:
  TPicture();
  ~TPicture() override;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // Null while empty.
  TGraphic* Graphic() const { return graphic_.get(); }
  // A copy of v (null empties the picture).
  void SetGraphic(TGraphic* v);
  // The picture as a bitmap: a picture of another kind is replaced by an
  // empty bitmap.
  TBitmap* Bitmap();
  int Width() const { return graphic_ ? graphic_->Width() : 0; }
  int Height() const { return graphic_ ? graphic_->Height() : 0; }

  // An unknown extension or an unreadable file raises EInvalidGraphic (or
  // the file error) and keeps the picture as it was.
  void LoadFromFile(const AnsiString& FileName);
  void SaveToFile(const AnsiString& FileName);
  void Assign(TPersistent* Source) override;

  // Registers the maker of a kind for files with an extension ("png", no
  // dot; case does not matter).
  static void RegisterFileFormat(const AnsiString& Extension, const AnsiString& Description, TGraphicMaker Maker);
  static void UnregisterFileFormat(const AnsiString& Extension);
  // The description a kind was registered with (empty for none).
  static AnsiString FileFormatDescription(const AnsiString& Extension);

  TNotifyEvent OnChange;

private:
  void Changed();
  void Take(std::unique_ptr<TGraphic> g);
  std::unique_ptr<TGraphic> graphic_;
};
