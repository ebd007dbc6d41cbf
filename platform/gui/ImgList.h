#pragma once
// Image lists: equal-sized images with transparency, drawn enabled or
// greyed, telling registered links about every change.

#include <memory>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/gui/Canvas.h"

class TCustomImageList;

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
  TColor BkColor() const { return bkColor_; }
  void SetBkColor(TColor c) { bkColor_ = c; }

  void RegisterChanges(TChangeLink* Value);
  void UnRegisterChanges(TChangeLink* Value);
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  TNotifyEvent OnChange;

protected:
  virtual void Change();

private:
  struct Store;
  std::unique_ptr<Store> store_;
  int width_ = 16;
  int height_ = 16;
  TColor bkColor_ = clNone;
  int updateCount_ = 0;
  bool changed_ = false;
  std::vector<TChangeLink*> links_;
};

class TImageList : public TCustomImageList {
public:
  using TCustomImageList::TCustomImageList;
};
