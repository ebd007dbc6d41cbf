// Image lists as ARGB images.

#include "platform/gui/ImgList.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/core/SysUtils.h"
#include "platform/gui/detail/Layer.h"

struct HIMAGELIST__ {
  int cx = 16;
  int cy = 16;
  std::vector<QImage> images;  // ARGB32, cx x cy
  int overlays[16] = {};       // overlay n (1..15) -> image index + 1
};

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

int ImageList_AddArgb(HIMAGELIST himl, int width, int height, const std::uint32_t* pixels) {
  if (!himl || !pixels || width <= 0 || height <= 0) return -1;
  QImage img(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    std::memcpy(img.scanLine(y), pixels + static_cast<size_t>(y) * width, static_cast<size_t>(width) * 4);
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
  himl->overlays[iOverlay] = iImage + 1;
  return true;
}

namespace {

QImage Greyed(QImage img) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QRgb c = img.pixel(x, y);
      if (qAlpha(c) == 0) continue;
      int g = 128 + qGray(c) / 2;
      img.setPixel(x, y, qRgba(g, g, g, 255));
    }
  return img;
}

bool DrawStored(HIMAGELIST himl, int i, HDC dc, int x, int y, unsigned style, bool enabled) {
  if (!himl || !dc || i < 0 || i >= static_cast<int>(himl->images.size())) return false;
  const QImage& img = himl->images[static_cast<size_t>(i)];
  layer::DrawArgbImage(dc, x, y, enabled ? img : Greyed(img));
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

TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

TCustomImageList::TCustomImageList(TComponent* AOwner)
    : TComponent(AOwner), store_(ImageList_Create(16, 16)) {}

TCustomImageList::~TCustomImageList() {
  for (TChangeLink* l : links_) l->sender_ = nullptr;
  FreeStore();
}

void TCustomImageList::FreeStore() {
  // A store the list made itself is always its own to free.
  if (ownStore_ || !shareImages_) ImageList_Destroy(store_);
  store_ = nullptr;
}

void TCustomImageList::SetHandle(HIMAGELIST Value) {
  if (Value == store_) return;
  FreeStore();
  // A list always has a store to draw from.
  ownStore_ = !Value;
  store_ = Value ? Value : ImageList_Create(width_, height_);
  width_ = store_->cx;
  height_ = store_->cy;
  Change();
}

int TCustomImageList::Count() const { return static_cast<int>(store_->images.size()); }

void TCustomImageList::SetSize(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w == width_ && h == height_) return;
  width_ = store_->cx = w;
  height_ = store_->cy = h;
  store_->images.clear();
  for (int& o : store_->overlays) o = 0;
  Change();
}

namespace {

QImage PixelsOf(TBitmap* b) {
  HDC dc = b->Canvas()->Handle();
  (void)dc;
  QImage& img = b->Handle()->image;
  layer::ReleasePainters(&img);
  return img.copy(0, 0, b->Width(), b->Height());
}

// Splits a picture into list-sized images with alpha from a keep-test.
template <typename Keep>
std::vector<QImage> Split(const QImage& src, int w, int h, Keep keep) {
  std::vector<QImage> out;
  int n = std::max(1, src.width() / w);
  for (int i = 0; i < n; ++i) {
    QImage part(w, h, QImage::Format_ARGB32);
    part.fill(Qt::transparent);
    for (int y = 0; y < std::min(h, src.height()); ++y)
      for (int x = 0; x < w && i * w + x < src.width(); ++x) {
        QRgb c = src.pixel(i * w + x, y);
        if (keep(i * w + x, y, c)) part.setPixel(x, y, c | 0xFF000000u);
      }
    out.push_back(part);
  }
  return out;
}

}  // namespace

int TCustomImageList::Add(TBitmap* Image, TBitmap* Mask) {
  if (!Image || Image->Empty()) return -1;
  QImage src = PixelsOf(Image);
  QImage mask = Mask && !Mask->Empty() ? PixelsOf(Mask) : QImage();
  auto parts = Split(src, width_, height_, [&](int x, int y, QRgb) {
    if (mask.isNull() || x >= mask.width() || y >= mask.height()) return true;
    return qGray(mask.pixel(x, y)) < 128;
  });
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
  auto parts = Split(src, width_, height_, [&](int, int, QRgb c) { return (c & 0xFFFFFF) != (key & 0xFFFFFF); });
  int first = Count();
  for (auto& p : parts) store_->images.push_back(p);
  Change();
  return first;
}

void TCustomImageList::Replace(int Index, TBitmap* Image, TBitmap* Mask) {
  if (Index < 0 || Index >= Count()) throw EInvalidOperation("Invalid ImageList Index");
  TCustomImageList tmp(nullptr);
  tmp.SetSize(width_, height_);
  tmp.Add(Image, Mask);
  if (tmp.Count() == 0) return;
  store_->images[static_cast<size_t>(Index)] = tmp.store_->images[0];
  Change();
}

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

void TCustomImageList::Draw(HDC DC, int X, int Y, int Index, bool Enabled) {
  DrawStored(store_, Index, DC, X, Y, ILD_NORMAL, Enabled);
}

bool TCustomImageList::Overlay(int ImageIndex, int Overlay) {
  if (Overlay < 0 || Overlay > 14) return false;
  if (!ImageList_SetOverlayImage(store_, ImageIndex, Overlay + 1)) return false;
  Change();
  return true;
}

void TCustomImageList::DrawOverlay(TCanvas* Canvas, int X, int Y, int ImageIndex, int Overlay,
                                   bool Enabled) {
  if (!Canvas || Overlay < 0 || Overlay > 14) return;
  DrawStored(store_, ImageIndex, Canvas->Handle(), X, Y,
             INDEXTOOVERLAYMASK(static_cast<unsigned>(Overlay) + 1), Enabled);
}

void TCustomImageList::GetBitmap(int Index, TBitmap* Image) {
  if (!Image || Index < 0 || Index >= Count()) return;
  Image->SetSize(width_, height_);
  Image->Canvas()->Brush()->SetColor(bkColor_ == clNone ? clWhite : bkColor_);
  Image->Canvas()->FillRect(Rect(0, 0, width_, height_));
  Draw(Image->Canvas(), 0, 0, Index);
}

void TCustomImageList::RegisterChanges(TChangeLink* Value) {
  if (!Value || std::find(links_.begin(), links_.end(), Value) != links_.end()) return;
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
  if (updateCount_ > 0 && --updateCount_ == 0 && changed_) Change();
}

void TCustomImageList::Change() {
  if (updateCount_ > 0) {
    changed_ = true;
    return;
  }
  changed_ = false;
  for (TChangeLink* l : std::vector<TChangeLink*>(links_))
    if (l->OnChange) l->OnChange(this);
  if (OnChange) OnChange(this);
}
