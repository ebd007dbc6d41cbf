// Flat owner-drawn menus: the colour arithmetic, item heights and the
// pixels of open popups and of the menu bar, driven by real keys.

#include <gtest/gtest.h>

#include <algorithm>

#include "controls/FlatMenus.h"
#include "platform/core/ShortCuts.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/Menus.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/WinMenus.h"

namespace {

HWND FrontMenuWindow() {
  HWND found = nullptr;
  EnumWindows(
      [&](HWND h, LPARAM) {
        if (GetClassName(h) == "#32768" && IsWindowVisible(h)) {
          found = h;
          return false;
        }
        return true;
      },
      0);
  return found;
}

// The lowest channel value inside a rectangle (the text colour where a
// glyph covers whole pixels).
int Darkest(const guitest::Pixels& p, const TRect& r) {
  int d = 255;
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x) {
      COLORREF c = p.At(x, y);
      d = std::min({d, int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c))});
    }
  return d;
}

COLORREF Rgb(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

class FlatMenusTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 400, 300);
    form->SetCaption("Flat menus");
    FlatMenu()->SetItemHeight(18);
  }
  void TearDown() override {
    delete form;
    FlatMenu()->SetItemHeight(18);
    guitest::RunUntilIdle();
  }
  TMenuItem* Item(TMenuItem* parent, const char* caption) {
    auto* it = new TMenuItem(form);
    it->SetCaption(caption);
    parent->Add(it);
    return it;
  }
  // The item rectangles of an open popup in its client coordinates and
  // the client's pixels, read while the menu is open.
  struct Shown {
    std::vector<TRect> items;
    guitest::Pixels pixels;
  };
  Shown ShowPopup(TPopupMenu& menu) {
    Shown shown;
    form->Show();
    guitest::RunUntilIdle();
    guitest::Then([&] {
      HWND m = FrontMenuWindow();
      ASSERT_NE(m, nullptr);
      shown.pixels = guitest::ClientPixels(m);
      for (int i = 0; i < GetMenuItemCount(menu.Handle()); ++i) {
        TRect r;
        GetMenuItemRect(nullptr, menu.Handle(), i, &r);
        TPoint a{r.Left, r.Top}, b{r.Right, r.Bottom};
        ScreenToClient(m, &a);
        ScreenToClient(m, &b);
        shown.items.push_back(TRect{a.X, a.Y, b.X, b.Y});
      }
    });
    guitest::DialogKey(VK_ESCAPE);
    menu.Popup(100, 100);
    return shown;
  }
};

TEST_F(FlatMenusTest, LightenByAndTheItemHeightFloor) {
  EXPECT_EQ(LightenBy(RGB(212, 208, 200), 85), RGB(249, 248, 247));
  EXPECT_EQ(LightenBy(RGB(0, 10, 200), 100), RGB(255, 255, 255));
  EXPECT_EQ(LightenBy(static_cast<TColor>(0xEFD3C6), 0), RGB(198, 211, 239));
  // 1 + 254 * 50 / 100 = 128 exactly; 0 + 255 / 2 = 127.5 rounds to even 128;
  // 2 + 253 / 2 = 128.5 rounds to even 128.
  EXPECT_EQ(LightenBy(RGB(1, 0, 2), 50), RGB(128, 128, 128));
  FlatMenu()->SetItemHeight(10);
  EXPECT_EQ(FlatMenu()->ItemHeight(), 18);
  FlatMenu()->SetItemHeight(20);
  EXPECT_EQ(FlatMenu()->ItemHeight(), 20);
  EXPECT_EQ(FlatMenu()->SelectedColor(), RGB(198, 211, 239));
  EXPECT_EQ(FlatMenu()->MenuColor(), LightenBy(clBtnFace, 85));
}

// Without images: heights follow ItemHeight, the separator is 5 pixels;
// checked items show the glyphs in a framed box, the gutter and face
// colours, grey disabled text and the shortcut right-aligned.
TEST_F(FlatMenusTest, AnImagelessPopupIsMeasuredAndDrawnFlat) {
  FlatMenu()->SetItemHeight(20);
  TPopupMenu menu(form);
  TMenuItem* check = Item(menu.Items(), "Check");
  TMenuItem* radio = Item(menu.Items(), "Radio");
  Item(menu.Items(), "-");
  TMenuItem* off = Item(menu.Items(), "Disabled");
  check->SetChecked(true);
  radio->SetRadioItem(true);
  radio->SetGroupIndex(3);
  radio->SetChecked(true);
  off->SetEnabled(false);
  off->SetShortCut(ShortCut('S', TShiftState{TShiftStateE::ssCtrl}));
  InstallFlatMenu(&menu);
  EXPECT_TRUE(menu.OwnerDraw());
  Shown s = ShowPopup(menu);
  ASSERT_EQ(s.items.size(), 4u);
  EXPECT_EQ(s.items[0].Height(), 20);
  EXPECT_EQ(s.items[1].Height(), 20);
  EXPECT_EQ(s.items[2].Height(), 5);
  EXPECT_EQ(s.items[3].Height(), 20);

  const COLORREF frame = Rgb(TFlatMenu::FrameColor), checked = Rgb(FlatMenu()->CheckedColor());
  for (int i : {0, 1}) {
    const TRect& r = s.items[i];
    int G = r.Height() + 4;
    int cx = (r.Left + G - 1) / 2, cy = (r.Top + r.Bottom) / 2;
    SCOPED_TRACE(i);
    // The 16 x 16 box: framed, filled in the check colour.
    EXPECT_EQ(s.pixels.At(cx - 8, cy), frame);
    EXPECT_EQ(s.pixels.At(cx + 7, cy - 8), frame);
    EXPECT_EQ(s.pixels.At(cx - 7, cy - 7), checked);
    // The glyph: black at its points, the box showing through elsewhere.
    int gx = (r.Left + G - 1 - 12) / 2, gy = (r.Top + r.Bottom - 12) / 2;
    if (i == 0) {
      EXPECT_EQ(s.pixels.At(gx + 2, gy + 6), RGB(0, 0, 0));
      EXPECT_EQ(s.pixels.At(gx + 11, gy + 2), RGB(0, 0, 0));
      EXPECT_EQ(s.pixels.At(gx + 2, gy + 2), checked);
    } else {
      EXPECT_EQ(s.pixels.At(gx + 5, gy + 5), RGB(0, 0, 0));
      EXPECT_EQ(s.pixels.At(gx + 3, gy + 5), RGB(0, 0, 0));
      EXPECT_EQ(s.pixels.At(gx + 11, gy + 2), checked);
    }
  }
  // The separator: a line in clBtnShadow past the gutter.
  const TRect& sep = s.items[2];
  int sepG = std::max(20, 0) + 4;
  EXPECT_EQ(s.pixels.At(sepG + 10, sep.Top + 2), Rgb(clBtnShadow));
  EXPECT_EQ(s.pixels.At(1, sep.Top + 2), Rgb(FlatMenu()->GutterColor()));
  // The disabled item: gutter, face, grey text and the shortcut ending 5
  // pixels before the right edge.
  const TRect& d = s.items[3];
  int G = d.Height() + 4;
  EXPECT_EQ(s.pixels.At(d.Left + 1, d.Top + 1), Rgb(FlatMenu()->GutterColor()));
  EXPECT_EQ(s.pixels.At(G + 1, d.Top + 1), Rgb(FlatMenu()->MenuColor()));
  // Grey ink (smoothed edges may stay a little lighter), not black.
  EXPECT_NEAR(Darkest(s.pixels, TRect{G + 5, d.Top, G + 60, d.Bottom}), 128, 8);
  EXPECT_EQ(s.pixels.CountNot(TRect{d.Right - 5, d.Top, d.Right, d.Bottom}, Rgb(FlatMenu()->MenuColor())), 0);
  EXPECT_NEAR(Darkest(s.pixels, TRect{d.Right - 40, d.Top, d.Right - 5, d.Bottom}), 128, 8);
}

// With a 16-pixel image list: separators of 5 pixels at height 18 and of
// 11 at 24; a checked radio item gets a rounded box behind its image, a
// checked plain one a square box.
TEST_F(FlatMenusTest, ImageItemsGetBoxesAndSeparatorsFollowTheHeight) {
  TImageList images(form);
  images.SetSize(16, 16);
  TBitmap bmp;
  bmp.SetSize(16, 16);
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect(TRect{0, 0, 16, 16});
  images.Add(&bmp, nullptr);
  TPopupMenu menu(form);
  menu.SetImages(&images);
  TMenuItem* radio = Item(menu.Items(), "Radio");
  Item(menu.Items(), "-");
  TMenuItem* square = Item(menu.Items(), "Square");
  radio->SetRadioItem(true);
  radio->SetChecked(true);
  radio->SetImageIndex(0);
  square->SetChecked(true);
  square->SetImageIndex(0);
  InstallFlatMenu(&menu);
  Shown s = ShowPopup(menu);
  ASSERT_EQ(s.items.size(), 3u);
  EXPECT_EQ(s.items[0].Height(), 20);  // the image's 16 + 4
  EXPECT_EQ(s.items[1].Height(), 5);
  const COLORREF frame = Rgb(TFlatMenu::FrameColor);
  const TRect& r = s.items[0];
  const TRect& q = s.items[2];
  EXPECT_NE(s.pixels.At(r.Left + 2, r.Top), frame);  // rounded corner
  EXPECT_EQ(s.pixels.At(r.Left + 2, (r.Top + r.Bottom) / 2), frame);
  EXPECT_EQ(s.pixels.At(q.Left + 2, q.Top), frame);  // square corner
  EXPECT_EQ(s.pixels.At(q.Left + 3, q.Top + 1), Rgb(FlatMenu()->CheckedColor()));
  EXPECT_EQ(s.pixels.At(r.Left + 4 + 8, (r.Top + r.Bottom) / 2), Rgb(clRed));  // the image on top

  FlatMenu()->SetItemHeight(24);
  Shown t = ShowPopup(menu);
  ASSERT_EQ(t.items.size(), 3u);
  EXPECT_EQ(t.items[0].Height(), 24);
  EXPECT_EQ(t.items[1].Height(), 11);
}

// The bar's items keep the system's measuring and are drawn with centred
// text and no gutter: clBtnFace at rest, framed while selected.
TEST_F(FlatMenusTest, BarItemsAreCentredAndFramedWhenHot) {
  TMainMenu bar(form);
  TMenuItem* file = Item(bar.Items(), "&File");
  Item(file, "&New");
  Item(bar.Items(), "&View");
  InstallFlatMenu(&bar);
  EXPECT_FALSE(static_cast<bool>(file->OnMeasureItem));
  EXPECT_TRUE(static_cast<bool>(file->OnAdvancedDrawItem));
  EXPECT_TRUE(static_cast<bool>(file->Items(0)->OnMeasureItem));
  form->SetMenu(&bar);
  form->Show();
  guitest::RunUntilIdle();
  HWND h = form->Handle();
  TRect wr, ir;
  GetWindowRect(h, &wr);
  GetMenuItemRect(h, bar.Handle(), 0, &ir);
  ir = TRect{ir.Left - wr.Left, ir.Top - wr.Top, ir.Right - wr.Left, ir.Bottom - wr.Top};
  guitest::Pixels rest = guitest::WindowPixels(h), hot;
  guitest::Key(h, VK_F10);
  guitest::Then([&] { hot = guitest::WindowPixels(h); });
  guitest::DialogKey(VK_ESCAPE);
  guitest::RunUntilIdle();

  const COLORREF face = Rgb(clBtnFace);
  EXPECT_EQ(rest.At(ir.Left + 1, ir.Top + 1), face);
  // Centred: the ink's margins to both sides differ by at most a pixel.
  int first = -1, last = -1;
  for (int x = ir.Left; x < ir.Right; ++x)
    if (rest.CountNot(TRect{x, ir.Top, x + 1, ir.Bottom}, face) > 0) {
      if (first < 0) first = x;
      last = x;
    }
  ASSERT_GE(first, 0);
  EXPECT_LE(std::abs((first - ir.Left) - (ir.Right - 1 - last)), 1);
  EXPECT_EQ(hot.At(ir.Left, ir.Top), Rgb(TFlatMenu::FrameColor));
  EXPECT_EQ(hot.At(ir.Left + 1, ir.Top + 1), Rgb(FlatMenu()->SelectedColor()));
}

// An item added at run time gets the handlers through its root item.
TEST_F(FlatMenusTest, RunTimeItemsAreStyledThroughTheirRoot) {
  TPopupMenu menu(form);
  TMenuItem* root = Item(menu.Items(), "Root");
  TMenuItem* leaf = Item(root, "Leaf");
  EXPECT_FALSE(static_cast<bool>(leaf->OnAdvancedDrawItem));
  InstallFlatMenu(nullptr, root);
  EXPECT_TRUE(static_cast<bool>(root->OnMeasureItem));
  EXPECT_TRUE(static_cast<bool>(leaf->OnAdvancedDrawItem));
  EXPECT_TRUE(static_cast<bool>(leaf->OnMeasureItem));
}

}  // namespace
