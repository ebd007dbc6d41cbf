// Image lists as ARGB images.

#include "platform/gui/ImgList.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/core/SysUtils.h"
#include "platform/gui/detail/Layer.h"

// Keeps equal-sized ARGB images in a store behind a handle and draws them plain, greyed,
// half-transparent, tinted, scaled or with an overlay image on top. The free functions work on the
// bare store; the list class wraps one store, cuts bitmaps into store images and reads and writes
// them as a stream. The list holds its own copy of the store's size, so code that changes the size
// sets both, and the row copies rely on stored images having exactly that size. List methods that
// alter the images end in Change, which notifies the registered links and then the list's own
// handler, or waits for the outermost EndUpdate.
struct HIMAGELIST__ {
  int cx = 16;
  int cy = 16;
  std::vector<QImage> images;  // ARGB32, cx x cy
  int overlays[16] = {};       // overlay n (1..15) -> image index + 1
};

// Sizes below 1 become 1, so later divisions by the image width never divide by zero.
HIMAGELIST ImageList_Create(int cx, int cy) {
  auto* h = new HIMAGELIST__;
  h->cx = std::max(cx, 1);
  h->cy = std::max(cy, 1);
  return h;
}

bool ImageList_Destroy(HIMAGELIST himl) {
  if (!himl) return false;
  delete himl;
  return true;
}

int ImageList_GetImageCount(HIMAGELIST himl) { return himl ? static_cast<int>(himl->images.size()) : 0; }

// The caller's rows must be packed without padding: row y starts at word y * width. The store
// keeps its own copy, so the caller may reuse the buffer afterwards.
int ImageList_AddArgb(HIMAGELIST himl, int width, int height, const std::uint32_t* pixels) {
  if (!himl || !pixels || width <= 0 || height <= 0) return -1;
  QImage img(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    std::memcpy(img.scanLine(y), pixels + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
  // Smooth scaling may hand back another pixel format, so the result is converted again; other
  // code reads the stored rows directly as ARGB32 words.
  if (width != himl->cx || height != himl->cy)
    img = img.scaled(himl->cx, himl->cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
              .convertToFormat(QImage::Format_ARGB32);
  himl->images.push_back(img);
  return static_cast<int>(himl->images.size()) - 1;
}

bool ImageList_SetOverlayImage(HIMAGELIST himl, int iImage, int iOverlay) {
  if (!himl || iOverlay < 1 || iOverlay > 15 || iImage < 0 ||
      iImage >= static_cast<int>(himl->images.size()))
    return false;
  // Kept as index plus one, so that the zero of a new store means no overlay: image 4 is kept as
  // 5.
  himl->overlays[iOverlay] = iImage + 1;
  return true;
}

namespace {

// Works on its by-value copy; QImage detaches on the first write, so the stored image keeps its
// colours.
QImage Greyed(QImage img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = img.pixel(x, y);
      // Fully clear pixels stay clear; the others come out opaque, even those that were only
      // partly so.
      if (qAlpha(c) == 0) continue;
      // Squeezes the grey into the upper half of the range: black becomes 128 and white 128 + 127
      // = 255, so a disabled image looks washed out.
      int g = 128 + qGray(c) / 2;
      img.setPixel(x, y, qRgba(g, g, g, 255));
    }
  return img;
}

// Only the alpha is halved (255 becomes 127); the colours may stay as they are because ARGB32 is
// not premultiplied.
QImage HalfOpaque(QImage img) {
  img = img.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x) row[x] = qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), qAlpha(row[x]) / 2);
  }
  return img;
}

// Each pixel half its own colour and half `tint`; transparency is kept, so
// what stands behind the image still shows through its clear pixels.
QImage Tinted(QImage img, COLORREF tint) {
  img = img.convertToFormat(QImage::Format_ARGB32);
  const auto c = static_cast<TColor>(tint);
  const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  for (int y = 0; y < img.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < img.width(); ++x)
      row[x] = qRgba((qRed(row[x]) + r) / 2, (qGreen(row[x]) + g) / 2, (qBlue(row[x]) + b) / 2, qAlpha(row[x]));
  }
  return img;
}

// Shared by the plain draw, the list's DoDraw and the unscaled case of ImageList_DrawEx. The blend
// colour counts only with ILD_BLEND50, and its default of CLR_NONE selects the ghosted look.
// Greying comes before blending, so a disabled image is tinted from its grey version.
bool DrawStored(HIMAGELIST himl, int i, HDC dc, int x, int y, unsigned style, bool enabled,
                COLORREF blend = CLR_NONE) {
  if (!himl || !dc || i < 0 || i >= static_cast<int>(himl->images.size())) return false;
  const QImage& img = himl->images[static_cast<size_t>(i)];
  if (style & ILD_BLEND50) {
    if (blend == CLR_NONE) layer::DrawArgbImage(dc, x, y, HalfOpaque(enabled ? img : Greyed(img)));
    else {
      COLORREF tint = blend == CLR_DEFAULT ? static_cast<COLORREF>(GetSysColor(COLOR_HIGHLIGHT)) : blend;
      layer::DrawArgbImage(dc, x, y, Tinted(enabled ? img : Greyed(img), tint));
    }
  } else layer::DrawArgbImage(dc, x, y, enabled ? img : Greyed(img));
  // Bits 8 to 11 give 0 to 15, which always fits the table; 0 names no overlay. For example, style
  // 0x300 reads entry 3, and an entry of 5 there draws image 4. The overlay is greyed with a
  // disabled image but never blended.
  unsigned overlay = (style & ILD_OVERLAYMASK) >> 8;
  int over = overlay ? himl->overlays[overlay] - 1 : -1;
  if (over >= 0 && over < static_cast<int>(himl->images.size())) {
    const QImage& o = himl->images[static_cast<size_t>(over)];
    layer::DrawArgbImage(dc, x, y, enabled ? o : Greyed(o));
  }
  return true;
}

}  // namespace

bool ImageList_Draw(HIMAGELIST himl, int i, HDC dc, int x, int y, unsigned fStyle) {
  return DrawStored(himl, i, dc, x, y, fStyle, true);
}

// Takes one of three paths: the image's own size goes through DrawStored, another size without
// ILD_SCALE cuts the image, and with ILD_SCALE the image and its overlay are both resized.
bool ImageList_DrawEx(HIMAGELIST himl, int i, HDC dc, int x, int y, int dx, int dy, COLORREF rgbBk, COLORREF rgbFg,
                      unsigned fStyle) {
  if (!himl || !dc || i < 0 || i >= static_cast<int>(himl->images.size())) return false;
  // Zero or negative extents fall back to the store's size, each direction on its own.
  const int w = dx > 0 ? dx : himl->cx;
  const int h = dy > 0 ? dy : himl->cy;
  // The fill covers the requested rectangle, not just the image: a 16-wide image asked for at 24
  // gets a background 24 wide.
  if (rgbBk != CLR_NONE && rgbBk != CLR_DEFAULT && !(fStyle & ILD_TRANSPARENT)) {
    HBRUSH b = CreateSolidBrush(rgbBk);
    TRect r = Rect(x, y, x + w, y + h);
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  if (!(fStyle & ILD_SCALE) || (w == himl->cx && h == himl->cy)) {
    if (w == himl->cx && h == himl->cy) return DrawStored(himl, i, dc, x, y, fStyle, true, rgbFg);
    // Without scaling the image is cut to the size asked for.
    const QImage& img = himl->images[static_cast<size_t>(i)];
    // The smaller of both sizes is copied, so a request larger than the image does not enlarge it.
    layer::DrawArgbImage(dc, x, y, img.copy(0, 0, std::min(w, himl->cx), std::min(h, himl->cy)));
    return true;
  }
  auto scaled = [&](const QImage& img) {
    return img.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
  };
  layer::DrawArgbImage(dc, x, y, scaled(himl->images[static_cast<size_t>(i)]));
  const unsigned overlay = (fStyle & ILD_OVERLAYMASK) >> 8;
  const int over = overlay ? himl->overlays[overlay] - 1 : -1;
  if (over >= 0 && over < static_cast<int>(himl->images.size()))
    layer::DrawArgbImage(dc, x, y, scaled(himl->images[static_cast<size_t>(over)]));
  return true;
}

bool ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  if (!himl) return false;
  if (cx) *cx = himl->cx;
  if (cy) *cy = himl->cy;
  return true;
}

// The buffer must have room for cx * cy words; rows are written one after another without padding.
bool ImageList_GetArgb(HIMAGELIST himl, int i, std::uint32_t* pixels) {
  if (!himl || !pixels || i < 0 || i >= static_cast<int>(himl->images.size())) return false;
  const QImage& img = himl->images[static_cast<size_t>(i)];
  for (int y = 0; y < himl->cy; ++y)
    std::memcpy(pixels + static_cast<size_t>(y) * himl->cx, img.constScanLine(y), static_cast<size_t>(himl->cx) * 4);
  return true;
}

// Leaves the list's links first, so that a later Change does not call a destroyed link.
TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

TCustomImageList::TCustomImageList(TComponent* AOwner)
    : TComponent(AOwner), store_(ImageList_Create(16, 16)) {}

TCustomImageList::~TCustomImageList() {
  // Links can outlive the list; with their sender cleared, their destructors do not call back into
  // it.
  for (TChangeLink* l : links_) l->sender_ = nullptr;
  FreeStore();
}

// Leaves only a store that was handed in while ShareImages is set. The flag is read at this
// moment, so it must have its intended value before the store is replaced or the list is
// destroyed.
void TCustomImageList::FreeStore() {
  // A store the list made itself is always its own to free.
  if (ownStore_ || !shareImages_) ImageList_Destroy(store_);
  store_ = nullptr;
}

// Setting the same store again returns early; otherwise FreeStore could delete the very store
// about to be kept.
void TCustomImageList::SetHandle(HIMAGELIST Value) {
  if (Value == store_) return;
  FreeStore();
  // A list always has a store to draw from.
  ownStore_ = !Value;
  // A null handle gives a new empty store of the size the list had until now.
  store_ = Value ? Value : ImageList_Create(width_, height_);
  width_ = store_->cx;
  height_ = store_->cy;
  Change();
}

int TCustomImageList::Count() const { return static_cast<int>(store_->images.size()); }

// The size is clamped before it is compared, so asking for 0 on a list 1 pixel wide and of
// unchanged height keeps the images.
void TCustomImageList::SetSize(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w == width_ && h == height_) return;
  width_ = store_->cx = w;
  height_ = store_->cy = h;
  store_->images.clear();
  // Marks are image numbers, so they go together with the images they name.
  for (int& o : store_->overlays) o = 0;
  Change();
}

namespace {

QImage PixelsOf(TBitmap* b) {
  HDC dc = b->Canvas()->Handle();
  (void)dc;
  QImage& img = b->Handle()->image;
  layer::ReleasePainters(&img);
  // A deep copy limited to the bitmap's size, so the result does not change when the bitmap is
  // drawn on later.
  return img.copy(0, 0, b->Width(), b->Height());
}

// Splits a picture into list-sized images with alpha from a keep-test.
template <typename Keep>
std::vector<QImage> Split(const QImage& picture, int w, int h, Keep keep) {
  // Read by rows: in these two formats a row holds what pixel() answers.
  const QImage src = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                         ? picture
                         : picture.convertToFormat(QImage::Format_ARGB32);
  std::vector<QImage> out;
  const int srcWidth = src.width(), rows = std::min(h, src.height());
  // Only whole parts count, but there is at least one: with w = 16, a picture 50 wide gives 3
  // parts and its last 2 columns are dropped, while one 10 wide gives a single part.
  int n = std::max(1, srcWidth / w);
  for (int i = 0; i < n; ++i) {
    QImage part(w, h, QImage::Format_ARGB32);
    // Pixels the picture does not cover, or that the keep-test refuses, stay transparent.
    part.fill(Qt::transparent);
    const int columns = std::min(w, srcWidth - i * w);
    for (int y = 0; y < rows; ++y) {
      const auto* from = reinterpret_cast<const QRgb*>(src.constScanLine(y));
      auto* to = reinterpret_cast<QRgb*>(part.scanLine(y));
      for (int x = 0; x < columns; ++x) {
        QRgb c = from[i * w + x];
        // Kept pixels become opaque whatever alpha the picture had; the keep-test gets coordinates
        // in the whole picture, not in the part.
        if (keep(i * w + x, y, c)) to[x] = c | 0xFF000000u;
      }
    }
    out.push_back(part);
  }
  return out;
}

}  // namespace

// A mask pixel darker than mid-grey (below 128) keeps the image pixel, and so does any position
// outside the mask. Returns -1 without a notice when there is no picture.
int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->Empty()) return -1;
  QImage src = PixelsOf(Image);
  QImage mask = Mask && !Mask->Empty() ? PixelsOf(Mask) : QImage();
  auto parts = Split(src, width_, height_, [&](int x, int y, QRgb) {
    if (mask.isNull() || x >= mask.width() || y >= mask.height()) return true;
    return qGray(mask.pixel(x, y)) < 128;
  });
  // Taken before the parts are appended, so it is the index of the first new image.
  int first = Count();
  for (auto& p : parts) store_->images.push_back(p);
  Change();
  return first;
}

int TCustomImageList::AddMasked(TBitmap* Image, TColor MaskColor) {
  if (!Image || Image->Empty()) return -1;
  QImage src = PixelsOf(Image);
  QRgb key = MaskColor == clDefault ? src.pixel(0, src.height() - 1)
                                    : layer::ToQColor(static_cast<COLORREF>(ColorToRGB(MaskColor))).rgb();
  // Only the colour bits are compared, so a difference in alpha does not stop a pixel from
  // matching the mask colour.
  auto parts = Split(src, width_, height_, [&](int, int, QRgb c) { return (c & 0xFFFFFF) != (key & 0xFFFFFF); });
  int first = Count();
  for (auto& p : parts) store_->images.push_back(p);
  Change();
  return first;
}

// Raises on a bad index, but leaves the image alone when the new picture is null or empty.
void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
  // A scratch list of the same size reuses the splitting and masking of Add; of a picture wide
  // enough for several parts only the first is used.
  TCustomImageList tmp(nullptr);
  tmp.SetSize(width_, height_);
  tmp.Add(Image, Mask);
  if (tmp.Count() == 0) return;
  store_->images[static_cast<size_t>(Index)] = tmp.store_->images[0];
  Change();
}

// Marks hold index plus one: deleting image 2 clears a mark of 3 and turns a mark of 5 into 4,
// which still names the same picture.
void TCustomImageList::Delete(int Index) {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
  store_->images.erase(store_->images.begin() + Index);
  // Overlay marks follow the images that move down; a deleted one is gone.
  for (int& o : store_->overlays)
    if (o == Index + 1) o = 0;
    else if (o > Index + 1) --o;
  Change();
}

void TCustomImageList::Clear() {
  if (store_->images.empty()) return;
  store_->images.clear();
  for (int& o : store_->overlays) o = 0;
  Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  if (!Canvas) return;
  Draw(Canvas->Handle(), X, Y, Index, Enabled);
}

// Ends in the virtual DoDraw, so a derived class that overrides it also handles the canvas
// overload, DrawOverlay and GetBitmap.
void TCustomImageList::Draw(HDC DC, int X, int Y, int Index, bool Enabled) {
  if (Index < 0 || Index >= Count()) return;
  DoDraw(Index, DC, X, Y, ILD_NORMAL, Enabled);
}

void TCustomImageList::DoDraw(int Index, HDC DC, int X, int Y, unsigned Style, bool Enabled) {
  DrawStored(store_, Index, DC, X, Y, Style, Enabled);
}

// A source of another class is passed to the base class. Links, handlers and the ShareImages
// setting of this list stay as they are.
void TCustomImageList::Assign(TPersistent* Source) {
  if (!Source) {
    Clear();
    return;
  }
  auto* other = dynamic_cast<TCustomImageList*>(Source);
  if (!other) {
    TComponent::Assign(Source);
    return;
  }
  if (other == this) return;
  width_ = store_->cx = other->width_;
  height_ = store_->cy = other->height_;
  // The pixels go into this list's own store; QImage shares them until one side writes, so changes
  // to one list do not show in the other.
  store_->images = other->store_->images;
  std::copy(std::begin(other->store_->overlays), std::end(other->store_->overlays), std::begin(store_->overlays));
  allocBy_ = other->allocBy_;
  bkColor_ = other->bkColor_;
  Change();
}

void TCustomImageList::DefineProperties(TFiler* Filer) {
  // The last argument marks the property as present only when there are images, so an empty list
  // has nothing to store.
  Filer->DefineBinaryProperty(
      "Bitmap", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, Count() > 0);
}

namespace {

// Built from shifts, so the byte order does not depend on the machine: 0x11223344 is written as 44
// 33 22 11.
void PutLE32(TStream& s, std::uint32_t v) {
  const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  s.WriteBuffer(b, 4);
}

std::uint32_t GetLE32(TStream& s) {
  Byte b[4];
  s.ReadBuffer(b, 4);
  return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
}

}  // namespace

// The buffer is sized from the list's width and height while the store fills it by its own, which
// is why the two must agree.
void TCustomImageList::WriteData(TStream& Stream) {
  PutLE32(Stream, static_cast<std::uint32_t>(width_));
  PutLE32(Stream, static_cast<std::uint32_t>(height_));
  PutLE32(Stream, static_cast<std::uint32_t>(Count()));
  std::vector<std::uint32_t> px(static_cast<size_t>(width_) * height_);
  for (int i = 0; i < Count(); ++i) {
    ImageList_GetArgb(store_, i, px.data());
    for (std::uint32_t v : px) PutLE32(Stream, v);
  }
}

void TCustomImageList::ReadData(TStream& Stream) {
  const std::uint32_t w = GetLE32(Stream), h = GetLE32(Stream), n = GetLE32(Stream);
  // The pixels must be there before anything is allocated for them.
  const Int64 left = Stream.Size() - Stream.Position();
  const Int64 imageBytes = Int64{w} * h * 4;
  // The size tests come first, so the division never sees zero. A 16 x 16 image takes 1024 bytes,
  // so with 3000 bytes left a count of 2 passes and 3 is refused.
  if (w < 1 || h < 1 || w > 0x4000 || h > 0x4000 || imageBytes > left || (n > 0 && Int64{n} > left / imageBytes))
    throw EReadError("Invalid image list data");
  // Images gather in a local vector, and the members change only after the last read, so a read
  // that throws midway leaves the list untouched.
  std::vector<QImage> images;
  images.reserve(n);
  std::vector<std::uint32_t> px(static_cast<size_t>(w) * h);
  for (std::uint32_t i = 0; i < n; ++i) {
    // With both sides at most 0x4000, one image is at most 2^30 bytes, which fits the int passed
    // here.
    Stream.ReadBuffer(px.data(), static_cast<int>(px.size() * 4));
    QImage img(static_cast<int>(w), static_cast<int>(h), QImage::Format_ARGB32);
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const auto* b = reinterpret_cast<const Byte*>(&px[y * w + x]);
        reinterpret_cast<QRgb*>(img.scanLine(static_cast<int>(y)))[x] =
            std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
      }
    images.push_back(img);
  }
  width_ = store_->cx = static_cast<int>(w);
  height_ = store_->cy = static_cast<int>(h);
  store_->images = std::move(images);
  for (int& o : store_->overlays) o = 0;
  Change();
}

// Shifts the list's 0-based overlay numbers to the store's 1 to 15, where 0 means none.
bool TCustomImageList::Overlay(int ImageIndex, int Overlay) {
  if (Overlay < 0 || Overlay > 14) return false;
  if (!ImageList_SetOverlayImage(store_, ImageIndex, Overlay + 1)) return false;
  Change();
  return true;
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, int Overlay,
                                   bool Enabled) {
  if (!Canvas || Overlay < 0 || Overlay > 14 || ImageIndex < 0 || ImageIndex >= Count()) return;
  // Overlay 0 becomes style 0x100, which DrawStored reads back as entry 1.
  DoDraw(ImageIndex, Canvas->Handle(), X, Y, INDEXTOOVERLAYMASK(static_cast<unsigned>(Overlay) + 1), Enabled);
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= Count()) return;
  Image->SetSize(width_, height_);
  // The background is painted first because the image's clear pixels let it show through.
  Image->Canvas()->Brush()->SetColor(bkColor_ == clNone ? clWhite : bkColor_);
  Image->Canvas()->FillRect(Rect(0, 0, width_, height_));
  Draw(Image->Canvas(), 0, 0, Index);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value || std::find(links_.begin(), links_.end(), Value) != links_.end()) return;
  // A link has one sender at a time, so registering it here takes it away from its former list.
  if (Value->sender_) Value->sender_->UnRegisterChanges(Value);
  Value->sender_ = this;
  links_.push_back(Value);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* Value) {
  auto it = std::find(links_.begin(), links_.end(), Value);
  if (it == links_.end()) return;
  (*it)->sender_ = nullptr;
  links_.erase(it);
}

void TCustomImageList::EndUpdate() {
  // Calls nest: only the one that brings the count to zero notifies, and only if something changed
  // meanwhile. A surplus call does nothing.
  if (updateCount_ > 0 && --updateCount_ == 0 && changed_) Change();
}

void TCustomImageList::Change() {
  if (updateCount_ > 0) {
    changed_ = true;
    return;
  }
  changed_ = false;
  // Walks a copy, because a handler may register or unregister links and so alter the vector
  // during the loop.
  for (TChangeLink* l : std::vector<TChangeLink*>(links_))
    if (l->OnChange) l->OnChange(this);
  if (OnChange) OnChange(this);
}
