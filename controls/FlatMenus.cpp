// Flat owner-drawn menus.

#include "controls/FlatMenus.h"

#include <algorithm>
#include <cmath>

#include "platform/core/ShortCuts.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ImgList.h"
#include "themes/SkinUtils.h"

namespace {

// Measures and paints menu items through two handlers of one shared object, which Attach sets
// while it walks the item tree. MeasureItem and DrawItem work from the same font, item height and
// image list, so a change to a margin or gutter in one has to be matched in the other. Drawing
// runs back to front: background, check box, image, then the separator line or the text. The
// handlers keep a plain pointer to their TFlatMenu, so it must outlive the items that carry them.
struct GlyphPoint {
  int x, y;
};

constexpr GlyphPoint kCheckPoints[] = {
    {2, 6}, {3, 7}, {4, 8}, {5, 9}, {6, 8}, {7, 7}, {3, 6}, {4, 7}, {5, 8},
    {6, 7}, {7, 6}, {8, 5}, {9, 4}, {10, 3}, {11, 2}, {3, 5}, {4, 6}, {5, 7},
};
constexpr GlyphPoint kRadioPoints[] = {
    {3, 5}, {3, 6}, {4, 7}, {5, 8}, {6, 8}, {7, 7}, {8, 6}, {8, 5}, {7, 4}, {6, 3}, {5, 3}, {4, 4},
    {4, 5}, {4, 6}, {5, 7}, {6, 7}, {7, 6}, {7, 5}, {6, 4}, {5, 4}, {5, 5}, {5, 6}, {6, 6}, {6, 5},
};

// N is deduced from the array, so points can be added or dropped without another edit. White is
// both the background and the transparent colour, which leaves just the black points visible over
// the check box.
template <size_t N>
std::unique_ptr<TBitmap> MakeGlyph(const GlyphPoint (&points)[N]) {
  auto bmp = std::make_unique<TBitmap>();
  bmp->SetSize(12, 12);
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, 12, 12});
  for (const GlyphPoint& p : points) c->SetPixels(p.x, p.y, clBlack);
  bmp->SetTransparentColor(clWhite);
  bmp->SetTransparent(true);
  return bmp;
}

// The root item has no parent, so an item directly below it is on the first level. That also holds
// for popup menus, which the cast to TMainMenu rules out.
bool IsTopLevel(TMenuItem* item) {
  TMenuItem* parent = item->Parent();
  return parent && !parent->Parent() && dynamic_cast<TMainMenu*>(item->GetParentMenu()) != nullptr;
}

// Joined without a gap, because the result is measured and not drawn; the fixed pixels MeasureItem
// adds have to cover the space between the two.
AnsiString TextWithShortCut(TMenuItem* item) {
  AnsiString text = item->Caption();
  if (item->ShortCut() != 0) text += ShortCutToText(item->ShortCut());
  return text;
}

std::unique_ptr<TFlatMenu>& FlatMenuInstance() {
  static std::unique_ptr<TFlatMenu> instance;
  return instance;
}

}  // namespace

// System colours are resolved first, as their constants do not hold the channels. At 85 percent a
// channel of 200 becomes 200 + 55 * 0.85 = 246.75, stored as 247.
TColor LightenBy(TColor Color, int Percent) {
  TColor rgb = ColorToRGB(Color);
  auto lighten = [Percent](Byte c) {
    double v = std::nearbyint(c + (255 - c) * Percent / 100.0);  // the default mode rounds halves to even
    // Above 100 percent the sum overshoots: 200 at 200 percent gives 310. The clamp must come
    // before the cast, since casting a double outside the Byte range is undefined.
    return static_cast<Byte>(std::clamp(v, 0.0, 255.0));
  };
  return RGB(lighten(GetRValue(rgb)), lighten(GetGValue(rgb)), lighten(GetBValue(rgb)));
}

TFlatMenu::TFlatMenu()
    : font_(std::make_unique<TFont>()),
      gutterColor_(clBtnFace),
      menuColor_(LightenBy(clBtnFace, 85)),
      selectedColor_(LightenBy(static_cast<TColor>(0xEFD3C6), 0)),
      checkedColor_(LightenBy(clHighlight, 75)) {
  // Without a Screen the font keeps the defaults of TFont.
  if (Screen) font_->Assign(Screen->MenuFont());
  glyphs_[0] = MakeGlyph(kCheckPoints);
  glyphs_[1] = MakeGlyph(kRadioPoints);
}

TFlatMenu::~TFlatMenu() = default;

// The floor leaves room for the 16 pixel check box that DrawItem centres in the row.
void TFlatMenu::SetItemHeight(int Value) { itemHeight_ = std::max(18, Value); }

// The results go out through Width and Height, which stay as passed in when Sender is no menu item
// or there is no canvas.
void TFlatMenu::MeasureItem(TObject* Sender, TCanvas* ACanvas, int& Width, int& Height) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !ACanvas) return;
  ACanvas->SetFont(font_.get());
  TCustomImageList* img = item->GetImageList();
  int th = ACanvas->TextHeight("W");
  AnsiString text = TextWithShortCut(item);
  if (img) {
    if (!item->IsLine()) {
      // With images 16 wide the extra is 24 + 15 = 39. DrawItem starts the caption at 16 + 9 + 5 =
      // 30 and ends the shortcut 5 before the right edge, so 4 pixels remain between them.
      int w = img->Width() >= 8 ? img->Width() + 8 : 16;
      Width = ACanvas->TextWidth(text) + w + 15;
      Height = std::max(std::max(th, img->Height()) + 4, itemHeight_);
    } else {
      // A separator is 5 high when an ordinary row would be under 21, else 11; Width is left
      // untouched here.
      Height = std::max(itemHeight_, img->Height()) < 21 ? 5 : 11;
    }
    return;
  }
  Height = std::max(th, itemHeight_);
  if (item->IsLine()) Height = Height < 21 ? 5 : 11;
  Width = ACanvas->TextWidth(text) + 35;
}

void TFlatMenu::DrawItem(TObject* Sender, TCanvas* ACanvas, const TRect& ARect, TOwnerDrawState State) {
  auto* item = dynamic_cast<TMenuItem*>(Sender);
  if (!item || !ACanvas) return;
  int L = ARect.Left, T = ARect.Top, R = ARect.Right, B = ARect.Bottom;
  bool topLevel = IsTopLevel(item);
  ACanvas->SetFont(font_.get());
  TCustomImageList* img = item->GetImageList();
  int th = ACanvas->TextHeight("W");

  // 1. The gutter's right edge (menu item rectangles start at x 0).
  int G;
  // A separator row is just 5 or 11 high, so its gutter is taken from the height of an ordinary
  // row. Using its own height would break the gutter's edge between the rows.
  if (img)
    G = img->Width() + 9;
  else if (item->IsLine())
    G = std::max(th, itemHeight_) + 4;
  else
    G = (B - T) + 4;

  // 2. The background.
  ACanvas->Pen()->SetColor(FrameColor);
  ACanvas->Pen()->SetStyle(psSolid);
  ACanvas->Pen()->SetWidth(1);
  ACanvas->Brush()->SetStyle(bsSolid);
  if (State.Contains(odSelected) || (topLevel && State.Contains(odHotLight))) {
    ACanvas->Brush()->SetColor(selectedColor_);
    ACanvas->Rectangle(L, T, R, B);
  } else if (topLevel) {
    ACanvas->Brush()->SetColor(clBtnFace);
    ACanvas->FillRect(ARect);
  } else {
    ACanvas->Brush()->SetColor(gutterColor_);
    ACanvas->FillRect(TRect{L, T, G, B});
    ACanvas->Brush()->SetColor(menuColor_);
    ACanvas->FillRect(TRect{G, T, R, B});
  }

  // 3. The check box.
  if (item->Checked()) {
    ACanvas->Brush()->SetColor(checkedColor_);
    if (img && item->ImageIndex() >= 0) {
      // A corner size of 0 makes RoundRect draw square corners, so one call serves both radio and
      // check items.
      int r = item->RadioItem() ? 6 : 0;
      ACanvas->RoundRect(L + 2, T, G - 3, B, r, r);
    } else {
      // Centred in the gutter: with L = 0 and G = 22, cx is 10 and the box runs from 2 to 18.
      int cx = (L + G - 1) / 2;
      int cy = (T + B) / 2;
      ACanvas->Rectangle(cx - 8, cy - 8, cx + 8, cy + 8);
      TBitmap* glyph = Glyph(item->RadioItem() ? 1 : 0);
      ACanvas->Draw((L + G - 1 - glyph->Width()) / 2, (T + B - glyph->Height()) / 2, glyph);
    }
  }

  // 4. The image.
  if (img && item->ImageIndex() >= 0 && !topLevel) {
    if (item->Enabled())
      img->Draw(ACanvas, L + 4, (T + B - img->Height()) / 2, item->ImageIndex(), true);
    else
      SkinUtils::DrawIconEffect(ACanvas->Handle(), TRect{L + 4, T, L + 4 + 16, T + 16}, img, item->ImageIndex(), 0);
  }

  // 5. Text attributes.
  TFontStyles style = ACanvas->Font()->Style();
  if (State.Contains(odDefault))
    style = style + TFontStyles{fsBold};
  ACanvas->Font()->SetStyle(style);
  ACanvas->Font()->SetColor(State.Contains(odDisabled) ? static_cast<TColor>(0x808080) : static_cast<TColor>(0));
  ACanvas->Brush()->SetStyle(bsClear);

  // 6. Past the gutter.
  if (!topLevel) L += G + 5;

  if (item->IsLine()) {
    // 7. The separator line.
    int y = T + (B - T) / 2;
    ACanvas->Pen()->SetColor(clBtnShadow);
    ACanvas->MoveTo(L, y);
    ACanvas->LineTo(R, y);
    return;
  }
  // 8. The caption, and the shortcut right-aligned 5 pixels in.
  constexpr UINT flags = DT_VCENTER | DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;
  TRect r{L, T, R, B};
  AnsiString caption = item->Caption();
  DrawText(ACanvas->Handle(), caption.c_str(), static_cast<int>(caption.size()), &r,
           flags | (topLevel ? DT_CENTER : DT_LEFT));
  if (item->ShortCut() != 0) {
    AnsiString sc = ShortCutToText(item->ShortCut());
    TRect rs{L, T, R - 5, B};
    DrawText(ACanvas->Handle(), sc.c_str(), static_cast<int>(sc.size()), &rs, flags | DT_RIGHT);
  }
}

void TFlatMenu::Attach(TMenuItem* Item) {
  Item->OnAdvancedDrawItem = [this](TObject* s, TCanvas* c, const TRect& r, TOwnerDrawState st) {
    DrawItem(s, c, r, st);
  };
  // Items on the menu bar are not measured here, as MeasureItem allows for a gutter that DrawItem
  // does not give them.
  if (!IsTopLevel(Item))
    Item->OnMeasureItem = [this](TObject* s, TCanvas* c, int& w, int& h) { MeasureItem(s, c, w, h); };
  for (int i = 0; i < Item->Count(); ++i) Attach(Item->Items(i));
}

// Menu wins when both are given, and nothing happens when both are null. The walk covers the items
// present now; ones added later need another call. With just an Item, the owner-draw setting of
// its menu is not touched.
void TFlatMenu::InstallFlatMenu(TMenu* Menu, TMenuItem* Item) {
  if (Menu) {
    TMenuItem* root = Menu->Items();
    for (int i = 0; i < root->Count(); ++i) Attach(root->Items(i));
    Menu->SetOwnerDraw(true);
  } else if (Item) {
    Attach(Item);
  }
}

TFlatMenu* FlatMenu() {
  auto& instance = FlatMenuInstance();
  if (!instance) instance = std::make_unique<TFlatMenu>();
  return instance.get();
}

void InstallFlatMenu(TMenu* Menu, TMenuItem* Item) { FlatMenu()->InstallFlatMenu(Menu, Item); }
