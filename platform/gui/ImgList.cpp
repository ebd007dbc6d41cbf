// Image lists as ARGB images.

#include "platform/gui/ImgList.h"

#include <QImage>
#include <QPainter>
#include <algorithm>

#include "platform/core/SysUtils.h"
#include "platform/gui/detail/Layer.h"

struct TCustomImageList::Store {
  std::vector<QImage> images;  // ARGB32, width_ x height_
};

TChangeLink::~TChangeLink() {
  if (sender_) sender_->UnRegisterChanges(this);
}

TCustomImageList::TCustomImageList(TComponent* AOwner) : TComponent(AOwner), store_(new Store) {}

TCustomImageList::~TCustomImageList() {
  for (TChangeLink* l : links_) l->sender_ = nullptr;
}

int TCustomImageList::Count() const { return static_cast<int>(store_->images.size()); }

void TCustomImageList::SetSize(int w, int h) {
  w = std::max(w, 1);
  h = std::max(h, 1);
  if (w == width_ && h == height_) return;
  width_ = w;
  height_ = h;
  store_->images.clear();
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
  Change();
}

void TCustomImageList::Clear() {
  if (store_->images.empty()) return;
  store_->images.clear();
  Change();
}

void TCustomImageList::Draw(TCanvas* Canvas, int X, int Y, int Index, bool Enabled) {
  if (!Canvas) return;
  Draw(Canvas->Handle(), X, Y, Index, Enabled);
}

void TCustomImageList::Draw(HDC DC, int X, int Y, int Index, bool Enabled) {
  if (!DC || Index < 0 || Index >= Count()) return;
  QImage img = store_->images[static_cast<size_t>(Index)];
  if (!Enabled) {
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) {
        QRgb c = img.pixel(x, y);
        if (qAlpha(c) == 0) continue;
        int g = 128 + qGray(c) / 2;
        img.setPixel(x, y, qRgba(g, g, g, 255));
      }
  }
  layer::DrawArgbImage(DC, X, Y, img);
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
