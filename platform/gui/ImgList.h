#pragma once
// Image lists: equal-sized images with transparency, drawn enabled or
// greyed, telling registered links about every change.

#include <cstdint>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Filer.h"
#include "platform/core/Graphics.h"
#include "platform/gui/Canvas.h"

class TCustomImageList;

// The image store behind an image list. Several lists may show one store
// (the shell's system image lists); see TCustomImageList::SetHandle.
struct HIMAGELIST__;
using HIMAGELIST = HIMAGELIST__*;

// Draw styles: an overlay image (1..15) is named in bits 8..11.
constexpr unsigned ILD_NORMAL = 0;
constexpr unsigned ILD_TRANSPARENT = 1;
// Drawn at half its opacity: the ghosted look of cut or drop-highlighted items.
constexpr unsigned ILD_BLEND50 = 4;
constexpr unsigned ILD_OVERLAYMASK = 0xF00;
constexpr unsigned INDEXTOOVERLAYMASK(unsigned i) { return i << 8; }

// A store of cx x cy images; the creator frees it with ImageList_Destroy.
HIMAGELIST ImageList_Create(int cx, int cy);
bool ImageList_Destroy(HIMAGELIST himl);
int ImageList_GetImageCount(HIMAGELIST himl);
// Adds one image of 32-bit pixels 0xAARRGGBB (not premultiplied), scaled to
// the store's size; answers its index, -1 when it cannot be added.
int ImageList_AddArgb(HIMAGELIST himl, int width, int height, const std::uint32_t* pixels);
// Makes image iImage the overlay image iOverlay (1..15).
bool ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay);
// Draws image i, then the overlay image the style names over it.
bool ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, unsigned fStyle);
// ILD_SCALE: drawn at dx x dy pixels (0: the image's size) instead of cut
// to them. rgbBk: CLR_NONE draws with transparency, another colour fills
// the image's rectangle first (CLR_DEFAULT: the list's background colour,
// none here). rgbFg, with ILD_BLEND50: CLR_NONE ghosts the image (half its
// opacity), another colour mixes each pixel half and half with it
// (CLR_DEFAULT: the highlight colour, the look of a selected item).
constexpr unsigned ILD_SCALE = 0x2000;
constexpr COLORREF CLR_NONE = 0xFFFFFFFF;
constexpr COLORREF CLR_DEFAULT = 0xFF000000;
bool ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF rgbBk,
                      COLORREF rgbFg, unsigned fStyle);
bool ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);
// The pixels of image i (cx x cy words 0xAARRGGBB); false outside the list.
bool ImageList_GetArgb(HIMAGELIST himl, int i, std::uint32_t* pixels);

// A registration for change notices of an image list.
class TChangeLink : public TObject {
public:
  ~TChangeLink() override;
  TCustomImageList* Sender() const { return sender_; }
  TNotifyEvent OnChange;

private:
  friend class TCustomImageList;
  TCustomImageList* sender_ = nullptr;
};

class TCustomImageList : public TComponent {
public:
  explicit TCustomImageList(TComponent* AOwner);
  ~TCustomImageList() override;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Changing the size removes every image.
  void SetWidth(int v) { SetSize(v, height_); }
  void SetHeight(int v) { SetSize(width_, v); }
  void SetSize(int w, int h);
  int Count() const;
  // How many images the store grows by at a time (a hint; 4 at first).
  int AllocBy() const { return allocBy_; }
  void SetAllocBy(int v) { allocBy_ = v; }

  // Adds the image (or, when it is a multiple of Width wide, each Width-wide
  // part of it). In the mask, black keeps a pixel and white leaves it out; no
  // mask keeps every pixel. Answers the index of the first image added.
  int Add(TBitmap* Image, TBitmap* Mask);
  // The same, leaving out the pixels of MaskColor (clDefault: the colour of
  // the image's bottom-left pixel).
  int AddMasked(TBitmap* Image, TColor MaskColor);
  void Replace(int Index, TBitmap* Image, TBitmap* Mask);
  void Delete(int Index);
  void Clear();
  // Draws an image; a disabled one in grey. An index outside the list draws
  // nothing.
  void Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled = true);
  void Draw(HDC DC, int X, int Y, int Index, bool Enabled = true);
  // The image on a background of BkColor (white when none).
  void GetBitmap(int Index, TBitmap* Image);
  // Marks image ImageIndex as overlay image Overlay (0..14), and draws an
  // image with an overlay image over it.
  bool Overlay(int ImageIndex, int Overlay);
  void DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, int Overlay, bool Enabled = true);

  // The store this list shows. SetHandle makes the list show another store
  // (taking its size); the list frees its store when the store is replaced
  // or the list is destroyed, unless ShareImages is set, which leaves the
  // store to whoever made it (a control showing the system image list).
  HIMAGELIST Handle() const { return store_; }
  void SetHandle(HIMAGELIST Value);
  bool ShareImages() const { return shareImages_; }
  void SetShareImages(bool Value) { shareImages_ = Value; }
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor c) { bkColor_ = c; }

  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();
  bool Updating() const { return updateCount_ > 0; }

  // Another list's size and images (null empties this one).
  void Assign(TPersistent* Source) override;
  // The images are stored as the property "Bitmap".
  void DefineProperties(TFiler* Filer) override;

  TNotifyEvent OnChange;

protected:
  virtual void Change();
  // Every drawing of an image comes here.
  virtual void DoDraw(int Index, HDC DC, int X, int Y, unsigned Style, bool Enabled);
  // The stored images: width, height and count as 32-bit little-endian
  // numbers, then the pixels of each image as 0xAARRGGBB words. Reading
  // replaces the images; data that is short or does not add up raises
  // EReadError and leaves the list as it was.
  virtual void ReadData(TStream& Stream);
  virtual void WriteData(TStream& Stream);

private:
  void FreeStore();
  HIMAGELIST store_ = nullptr;
  bool shareImages_ = false;
  bool ownStore_ = true;  // made by this list, not handed to it
  int width_ = 16;
  int height_ = 16;
  int allocBy_ = 4;
  TColor bkColor_ = clNone;
  int updateCount_ = 0;
  bool changed_ = false;
  std::vector<TChangeLink*> links_;
};

class TImageList : public TCustomImageList {
public:
  using TCustomImageList::TCustomImageList;
};
