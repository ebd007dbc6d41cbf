#pragma once
// Flat owner-drawn menus: ordinary main and popup menus switched to owner
// drawing, every item measured and drawn by one process-wide TFlatMenu (a
// shaded image gutter, a light face, a framed highlight, square or rounded
// check boxes and a thin separator line).

#include <memory>

#include "platform/core/Classes.h"
#include "platform/core/Graphics.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Menus.h"

// Each channel moved Percent hundredths of the way to 255 (halves rounded
// to even); Percent runs 0..255, at 100 and above every channel is 255.
TColor LightenBy(TColor Color, int Percent);

class TFlatMenu : public TObject {
public:
  TFlatMenu();
  ~TFlatMenu() override;

  // The frame colour of highlights and check boxes.
  static constexpr TColor FrameColor = static_cast<TColor>(0xC66931);

  TFont* Font() const { return font_.get(); }
  TColor GutterColor() const { return gutterColor_; }
  TColor MenuColor() const { return menuColor_; }
  TColor SelectedColor() const { return selectedColor_; }
  TColor CheckedColor() const { return checkedColor_; }
  int ItemHeight() const { return itemHeight_; }
  // Never below 18.
  void SetItemHeight(int Value);

  // The glyphs: 0 the check mark, 1 the radio dot (12 x 12, white
  // transparent, black points).
  TBitmap* Glyph(int Index) const { return glyphs_[Index == 1 ? 1 : 0].get(); }

  // The items' handlers.
  void MeasureItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height);
  void DrawItem(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State);

  // The handlers for every item of Menu (switched to owner drawing then),
  // or for Item and every item below it.
  void InstallFlatMenu(TMenu* Menu, TMenuItem* Item);

private:
  void Attach(TMenuItem* Item);
  std::unique_ptr<TFont> font_;
  TColor gutterColor_;
  TColor menuColor_;
  TColor selectedColor_;
  TColor checkedColor_;
  int itemHeight_ = 18;
  std::unique_ptr<TBitmap> glyphs_[2];
};

// The process-wide flat menu, made on first use with the system colours and
// the menu font of that moment.
TFlatMenu* FlatMenu();
// FlatMenu()->InstallFlatMenu(Menu, Item).
void InstallFlatMenu(TMenu* Menu, TMenuItem* Item = nullptr);
