// The "Stripes" theme probed pixel by pixel with the system colours pinned
// to a table of distinct values: stripes lined up on the dock's grid,
// buttons and framed buttons by state, check boxes, the size grip, the
// scroll-arrow corners, the patterned fill; its tables; the shared glyphs
// and pattern living as long as an instance.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/Canvas.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ImgList.h"
#include "themes/Skin.h"
#include "themes/SkinDefaultTheme.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinStripesTheme.h"
#include "themes/SkinUtils.h"

namespace {

const std::map<int, TColor> kColours = {
    {COLOR_BTNFACE, RGB(192, 192, 192)},   {COLOR_BTNSHADOW, RGB(128, 128, 128)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_BTNTEXT, RGB(0, 0, 0)},
    {COLOR_GRAYTEXT, RGB(100, 100, 100)},  {COLOR_3DDKSHADOW, RGB(64, 64, 64)},
    {COLOR_3DLIGHT, RGB(224, 224, 224)},   {COLOR_WINDOW, RGB(250, 250, 240)},
    {COLOR_WINDOWTEXT, RGB(1, 2, 3)},      {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 0)}, {COLOR_MENU, RGB(210, 210, 210)},
    {COLOR_MENUTEXT, RGB(5, 5, 5)},        {COLOR_WINDOWFRAME, RGB(10, 10, 10)},
};
constexpr Cardinal kPaper = 0x00FF00;  // green: untouched (0xRRGGBB)

Cardinal ToRgb(TColor c) {
  c = ColorToRGB(c);
  return (static_cast<Cardinal>(c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
Cardinal Rgb(int index) { return ToRgb(kColours.at(index)); }
Cardinal Grey(int v) { return static_cast<Cardinal>(v * 0x010101); }

class StripesThemeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    for (auto& [i, c] : kColours) {
      saved[i] = GetSysColor(i);
      SetSysColor(i, c);
    }
    StartSkinThemes();
    StartSkin();
    SelectThemeByName("Stripes");
    theme = dynamic_cast<TSkinStripesTheme*>(CurrentTheme);
    ASSERT_NE(theme, nullptr);
    dib.Fill(0xFF000000 | kPaper);
  }
  void TearDown() override {
    SkinState.LowColorDisplay = false;
    EndSkin();
    EndSkinThemes();
    for (auto& [i, c] : saved) SetSysColor(i, c);
  }
  HDC dc() { return dib.DC(); }
  Cardinal At(int x, int y) const { return dib.Scanline(y)[x] & 0xFFFFFF; }
  void Clear() { dib.Fill(0xFF000000 | kPaper); }
  std::map<int, TColor> saved;
  TSkinStripesTheme* theme = nullptr;
  TDIB32 dib{48, 48};
};

TEST_F(StripesThemeTest, MetricsBordersAndColours) {
  const std::map<int, int> metrics = {{10, 12}, {20, 8}, {21, 3}, {32, 1}, {33, 2}, {34, 2}, {36, 1}, {62, 1},
                                      {37, 2},  {60, 2}, {61, 2}, {65, 14}, {66, 0}, {35, -1}, {99, -1}};
  for (auto& [i, v] : metrics) EXPECT_EQ(theme->GetIntegerMetrics(i), v) << i;
  for (int i : {4, 5, 1}) EXPECT_FALSE(theme->GetBooleanMetrics(i)) << i;
  for (int i : {6, 7}) EXPECT_TRUE(theme->GetBooleanMetrics(i)) << i;
  EXPECT_EQ(theme->GetPopupShadowType(), 3);
  TSkinMargins m;
  theme->GetMargins(2, m);
  EXPECT_EQ(m, (TSkinMargins{0, 0, 2, 2}));

  const std::map<TSkinViewType, TPoint> borders = {
      {svtToolbar, {2, 2}},
      {svtPanel, {2, 2}},
      {svtToolbar | svtFloating, {GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)}},
      {svtPopup, {3, 3}},
      {svtListPopup, {2, 2}},
      {svtStatusBar, {0, 0}},
      {svtDock, {0, 0}}};
  for (auto& [v, b] : borders) {
    TPoint p;
    theme->GetViewBorder(v, p);
    EXPECT_EQ(p.X, b.X) << std::hex << v;
    EXPECT_EQ(p.Y, b.Y) << std::hex << v;
  }
  SetSkinSysParam(1, 1);  // menus not flat
  EXPECT_EQ(theme->GetViewColor(svtPanel), theme->StripesPanelColor());
  EXPECT_EQ(theme->StripesPanelColor(), SkinUtils::NearestMixedColor(clBtnFace, clWindow, 64));
  EXPECT_EQ(theme->GetViewColor(svtListPopup), clWindow);
  EXPECT_EQ(theme->GetViewColor(svtDock), clBtnFace);
  EXPECT_EQ(theme->GetViewColor(svtPopup), SkinState.MenuColor);
  EXPECT_EQ(theme->DisabledTextColor(), SkinUtils::MixColors(clBtnShadow, clBtnFace, 210));
}

TEST_F(StripesThemeTest, TextColourRules) {
  struct Case {
    TSkinViewType view;
    int options;
    bool enabled;
    Byte hover;
    TColor expected;
  };
  const Case cases[] = {
      {svtPopup, 0, false, 1, clBtnShadow},  // disabled, selected
      {svtPopup, 0, false, 0, theme->DisabledTextColor()},
      {svtToolbar, sioToolbarStyle, true, 2, clBtnText},
      {svtMenuBar, sioToolbarStyle | sioAppActive, true, 2, clHighlightText},
      {svtMenuBar, sioToolbarStyle, true, 0, clGrayText},
      {svtMenuBar, sioToolbarStyle | sioAppActive, true, 0, clMenuText},
      {svtPopup, 0, true, 2, clHighlightText},
      {svtPopup, 0, true, 0, clMenuText},
  };
  for (const Case& c : cases) {
    TSkinItemInfo i;
    i.ViewType = c.view;
    i.ItemOptions = c.options;
    i.Enabled = c.enabled;
    i.HoverKind = c.hover;
    EXPECT_EQ(theme->GetItemTextColor(i), c.expected) << std::hex << c.view << " " << c.options;
  }
}

TEST_F(StripesThemeTest, StripesFollowTheDockTopAtAnOddOffset) {
  // A toolbar 7 pixels below the dock's top: the dock's rectangle in the
  // toolbar's coordinates starts at -7, so pairs start at rows 3, 8, 13 ...
  const TRect outer{0, -7, 48, 60};
  const TRect client{0, 0, 48, 48};
  theme->PaintBackgnd(dc(), outer, client, TRect{0, 0, 48, 48}, clDefault, svtToolbar);
  for (int y = 0; y < 48; ++y) {
    const int phase = (y + 7) % 5;
    const Cardinal expected = phase == 0 ? Grey(176) : phase == 1 ? Grey(208) : Grey(192);
    EXPECT_EQ(At(10, y), expected) << y;
    EXPECT_EQ(At(47, y), expected) << y;
  }
  // Painting only a clip below keeps the same grid and nothing outside it.
  Clear();
  theme->PaintBackgnd(dc(), outer, client, TRect{5, 21, 20, 30}, clDefault, svtToolbar);
  EXPECT_EQ(At(10, 20), kPaper);
  EXPECT_EQ(At(4, 23), kPaper);
  EXPECT_EQ(At(10, 23), Grey(176));  // (23 + 7) % 5 == 0
  EXPECT_EQ(At(10, 24), Grey(208));
  EXPECT_EQ(At(10, 29), Grey(208));
  EXPECT_EQ(At(10, 30), kPaper);

  // Plain fills: a menu bar, an opaque-item toolbar, a low-colour display.
  for (TSkinViewType v : {TSkinViewType(svtMenuBar), TSkinViewType(svtToolbar | svtOpaque)}) {
    Clear();
    theme->PaintBackgnd(dc(), outer, client, client, clDefault, v);
    for (int y : {3, 4, 8, 9}) EXPECT_EQ(At(10, y), Grey(192)) << std::hex << v << " " << y;
  }
  Clear();
  SkinState.LowColorDisplay = true;
  theme->PaintBackgnd(dc(), outer, client, client, clDefault, svtToolbar);
  for (int y : {3, 4, 8, 9}) EXPECT_EQ(At(10, y), Grey(192)) << y;
  SkinState.LowColorDisplay = false;
  // clNone paints nothing.
  Clear();
  theme->PaintBackgnd(dc(), outer, client, client, clNone, svtToolbar);
  EXPECT_EQ(At(10, 10), kPaper);
  // A dark colour gets a brighter light line: L = 0 gives k = 10.
  Clear();
  theme->PaintBackgnd(dc(), TRect{}, client, client, clBlack, svtToolbar);
  EXPECT_EQ(At(3, 0), Grey(0));
  EXPECT_EQ(At(3, 1), Grey(26));
  EXPECT_EQ(At(3, 5), Grey(0));
}

TEST_F(StripesThemeTest, FramedDropDownButtonByState) {
  TSkinItemInfo item;
  item.ViewType = svtToolbar;
  item.ItemOptions = sioToolbarStyle;
  const TRect r{10, 10, 24, 30};  // R = (11, 10, 24, 30) inset by 2: (13, 12, 22, 28)
  // Quiet on an ordinary toolbar: only the separating line and the arrow.
  theme->PaintFramedButtonPart(dc(), r, item, TSkinButtonInfo{1, 0});
  const Cardinal line = ToRgb(theme->DisabledTextColor());
  EXPECT_EQ(At(12, 15), line);
  EXPECT_EQ(At(14, 13), kPaper);
  EXPECT_EQ(At(20, 26), kPaper);
  // The arrow, one pixel lower: centre (17, 20) + (0, 1).
  EXPECT_EQ(At(17, 22), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(15, 20), Rgb(COLOR_BTNTEXT));
  // On an opaque-item toolbar the quiet button is filled with the face.
  Clear();
  item.ViewType = svtToolbar | svtOpaque;
  theme->PaintFramedButtonPart(dc(), r, item, TSkinButtonInfo{1, 0});
  EXPECT_EQ(At(14, 13), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(12, 15), line);
  // Disabled: neither fill nor line, the arrow in the disabled colour.
  Clear();
  item.Enabled = false;
  theme->PaintFramedButtonPart(dc(), r, item, TSkinButtonInfo{1, 1});
  EXPECT_EQ(At(14, 13), kPaper);
  EXPECT_EQ(At(12, 15), kPaper);
  EXPECT_EQ(At(17, 22), line);
  // Pressed: R inset by 1, dithered highlight and the mix.
  Clear();
  item.Enabled = true;
  item.ViewType = svtToolbar;
  theme->PaintFramedButtonPart(dc(), r, item, TSkinButtonInfo{1, 4});
  const Cardinal mix = ToRgb(SkinUtils::MixColors(clBtnHighlight, clBtnFace, 126));
  const Cardinal a = At(12, 11), b = At(13, 11);
  EXPECT_TRUE((a == mix && b == Grey(255)) || (a == Grey(255) && b == mix)) << std::hex << a << " " << b;
  EXPECT_EQ(At(11, 15), line);
  // Spin pair, quiet: R = (13, 12, 22, 28), middle lines at rows 19 and 20.
  Clear();
  theme->PaintFramedButtonPart(dc(), r, item, TSkinButtonInfo{2, 0});
  EXPECT_EQ(At(15, 19), line);
  EXPECT_EQ(At(15, 20), line);
  EXPECT_EQ(At(15, 18), kPaper);
  // Up triangle: x = 17, y = (36 + 28) / 4 = 16, apex (17, 15).
  EXPECT_EQ(At(17, 15), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(15, 17), Rgb(COLOR_BTNTEXT));
}

TEST_F(StripesThemeTest, CheckBoxesAndRadios) {
  // Disabled and checked: an unfilled shadow square, the mark in the face.
  theme->PaintCheckMark(dc(), TRect{0, 0, 15, 15}, 1, 0x01 | 0x04, 0);
  EXPECT_EQ(At(1, 1), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(13, 13), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(0, 0), kPaper);
  EXPECT_EQ(At(3, 3), kPaper);  // inside: not painted
  // The mark: x = 6, y = 8: (4, 8) .. (6, 10) .. (10, 6).
  EXPECT_EQ(At(6, 10), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(10, 5), Rgb(COLOR_BTNFACE));
  // Quiet and checked: a shadow outline, the mark in the button text.
  Clear();
  theme->PaintCheckMark(dc(), TRect{0, 0, 15, 15}, 1, 0x01, 0);
  EXPECT_EQ(At(1, 7), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(6, 10), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(3, 3), kPaper);
  // Hot: a text-coloured outline round the face dither.
  Clear();
  theme->PaintCheckMark(dc(), TRect{0, 0, 15, 15}, 1, 0x08, 0);
  EXPECT_EQ(At(1, 7), Rgb(COLOR_BTNTEXT));
  const Cardinal hotMix = ToRgb(SkinUtils::MixColors(clBtnHighlight, clBtnFace, 192));
  EXPECT_TRUE((At(3, 3) == Rgb(COLOR_BTNFACE) && At(4, 3) == hotMix) ||
              (At(3, 3) == hotMix && At(4, 3) == Rgb(COLOR_BTNFACE)));
  // A checked radio: the dot in the text colour.
  Clear();
  theme->PaintCheckMark(dc(), TRect{20, 0, 35, 15}, 2, 0x01, 0);
  EXPECT_EQ(At(27, 7), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(27, 1), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(21, 1), kPaper);
  // Other kinds draw nothing.
  Clear();
  theme->PaintCheckMark(dc(), TRect{0, 0, 15, 15}, 3, 0x01, 0);
  EXPECT_EQ(At(1, 1), kPaper);
}

TEST_F(StripesThemeTest, SizeGripLinesAndStatusParts) {
  const Cardinal light = ToRgb(SkinUtils::NearestMixedColor(clBtnFace, clBtnHighlight, 64));
  const Cardinal dark = ToRgb(SkinUtils::NearestMixedColor(clBtnFace, clBtnShadow, 64));
  // 16 x 16: lines at n = 2, 4 ... 12, dark and light in turn; each starts
  // at (right - 2 - n, bottom - 2).
  theme->PaintFramedPartByIndex(dc(), TRect{0, 0, 16, 16}, 3);
  for (int n = 0; n <= 13; ++n) {
    Cardinal expected = kPaper;
    if (n >= 2 && n <= 12 && n % 2 == 0) expected = (n / 2) % 2 == 1 ? dark : light;
    EXPECT_EQ(At(14 - n, 14), expected) << n;
  }
  EXPECT_EQ(At(15, 15), kPaper);  // no closing polyline
  // 8 x 8: six lines at n = 2 to 7.
  theme->PaintFramedPartByIndex(dc(), TRect{20, 0, 28, 8}, 3);
  for (int n = 0; n <= 8; ++n) {
    Cardinal expected = kPaper;
    if (n >= 2 && n <= 7) expected = n % 2 == 0 ? dark : light;
    EXPECT_EQ(At(26 - n, 6), expected) << n;
  }
  // 12 x 12: dark, light, one left out.
  Clear();
  theme->PaintFramedPartByIndex(dc(), TRect{0, 0, 12, 12}, 3);
  const std::vector<Cardinal> twelve = {kPaper, kPaper, dark, light, kPaper, dark, light, kPaper, dark, light};
  for (int n = 0; n < static_cast<int>(twelve.size()); ++n) EXPECT_EQ(At(10 - n, 10), twelve[n]) << n;

  // Background: a face fill with a line at top + 2; panes: a line at the
  // right from top + 4 to bottom - 3.
  Clear();
  theme->PaintFramedPartByIndex(dc(), TRect{0, 20, 30, 40}, 0);
  EXPECT_EQ(At(5, 20), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(5, 22), ToRgb(SkinUtils::NearestMixedColor(clBtnShadow, clBtnFace, 96)));
  Clear();
  theme->PaintFramedPartByIndex(dc(), TRect{0, 20, 30, 40}, 1);
  EXPECT_EQ(At(27, 24), ToRgb(theme->DisabledTextColor()));
  EXPECT_EQ(At(27, 36), ToRgb(theme->DisabledTextColor()));
  EXPECT_EQ(At(27, 23), kPaper);
  EXPECT_EQ(At(27, 37), kPaper);
}

TEST_F(StripesThemeTest, ScrollArrowStaysInside) {
  theme->PaintScrollArrowButton(dc(), TRect{10, 10, 26, 26}, 1, false);
  const Cardinal frame = ToRgb(SkinUtils::NearestMixedColor(clWindow, clBtnShadow, 64));
  for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 10}, {25, 10}, {25, 25}, {10, 25}})
    EXPECT_EQ(At(x, y), Rgb(COLOR_BTNFACE)) << x << "," << y;
  EXPECT_EQ(At(15, 10), frame);
  EXPECT_EQ(At(10, 15), frame);
  for (int i = 9; i <= 26; ++i) {
    EXPECT_EQ(At(i, 9), kPaper);
    EXPECT_EQ(At(i, 26), kPaper);
    EXPECT_EQ(At(9, i), kPaper);
    EXPECT_EQ(At(26, i), kPaper);
  }
  // Up arrow: cx = cy = 18, r = 6, h = 3: apex (18, 15), base row 21.
  EXPECT_EQ(At(18, 16), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(14, 21), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(18, 23), Rgb(COLOR_BTNFACE));
}

TEST_F(StripesThemeTest, PatternFillAndButtons) {
  // The pattern of the face from the trimmed rectangle's corner: (10, 10, 30,
  // 28) inset by 1 is 18 x 16, trimmed to 18 x 14 and centred: top 12.
  theme->PatternFill(dc(), TRect{10, 10, 30, 28}, clBtnFace, 1);
  const Cardinal light = ToRgb(SkinUtils::MixColors(clBtnFace, clBtnHighlight, 32));
  const Cardinal dark = ToRgb(SkinUtils::MixColors(clBtnFace, clBtnShadow, 64));
  EXPECT_EQ(At(11, 12), light);
  EXPECT_EQ(At(12, 13), dark);
  EXPECT_EQ(At(15, 12), light);
  EXPECT_EQ(At(11, 16), light);
  EXPECT_EQ(At(11, 11), Grey(192));  // inside the fill, outside the pattern
  EXPECT_EQ(At(10, 10), Grey(192));

  // A hot toolbar button: the rounded frame cuts its corners by 2.
  Clear();
  TSkinItemInfo item;
  item.ViewType = svtToolbar;
  item.ItemOptions = sioToolbarStyle;
  item.HoverKind = 2;
  theme->PaintButton(dc(), TRect{10, 10, 30, 30}, item);
  const Cardinal frame = ToRgb(SkinUtils::MixColors(clBtnShadow, clBtnFace, 192));
  EXPECT_EQ(At(12, 10), frame);
  EXPECT_EQ(At(11, 10), kPaper);
  EXPECT_EQ(At(29, 12), frame);
  EXPECT_EQ(At(29, 11), kPaper);
  EXPECT_EQ(At(20, 29), frame);
  // A quiet button on an opaque-item toolbar: a light fill and a frame.
  Clear();
  item.HoverKind = 0;
  item.ViewType = svtToolbar | svtOpaque;
  theme->PaintButton(dc(), TRect{10, 10, 30, 30}, item);
  EXPECT_EQ(At(20, 20), ToRgb(SkinUtils::NearestMixedColor(clWindow, clBtnFace, 16)));
  EXPECT_EQ(At(20, 10), ToRgb(SkinUtils::NearestMixedColor(clWindow, clBtnShadow, 64)));
  // A hot menu-bar item: a plain highlight.
  Clear();
  item.ViewType = svtMenuBar;
  item.HoverKind = 2;
  theme->PaintButton(dc(), TRect{10, 10, 30, 30}, item);
  EXPECT_EQ(At(10, 10), Rgb(COLOR_HIGHLIGHT));
  // A hot popup item's background carries the stripes of the highlight.
  Clear();
  item.ViewType = svtPopup;
  item.ItemOptions = 0;
  theme->PaintImageBackground(dc(), TRect{0, 0, 40, 10}, item);
  EXPECT_EQ(At(5, 2), Rgb(COLOR_HIGHLIGHT));
  EXPECT_EQ(At(5, 0), ToRgb(SkinUtils::AddToColor(clHighlight, -16)));
}

TEST_F(StripesThemeTest, ImagesWithoutListOrIndexDrawNothing) {
  TCustomImageList images(nullptr);
  images.SetSize(16, 16);
  TBitmap red;
  red.SetSize(16, 16);
  SkinUtils::FillRectEx(red.Canvas()->Handle(), TRect{0, 0, 16, 16}, clRed);
  ASSERT_EQ(images.Add(&red, nullptr), 0);
  TSkinItemInfo item;
  item.ViewType = svtToolbar;
  item.ItemOptions = sioToolbarStyle;
  theme->PaintImage(dc(), TRect{0, 0, 16, 16}, item, nullptr, 0);
  theme->PaintImage(dc(), TRect{0, 0, 16, 16}, item, &images, 1);
  theme->PaintImage(dc(), TRect{0, 0, 16, 16}, item, &images, -1);
  EXPECT_EQ(At(8, 8), kPaper);
  // Quiet: faded at 200 over the paper.
  theme->PaintImage(dc(), TRect{0, 0, 16, 16}, item, &images, 0);
  EXPECT_NE(At(8, 8), kPaper);
  EXPECT_NE(At(8, 8), 0xFF0000u);
  // Pushed: the image itself, one pixel on.
  Clear();
  item.Pushed = true;
  theme->PaintImage(dc(), TRect{0, 0, 16, 16}, item, &images, 0);
  EXPECT_EQ(At(0, 0), kPaper);
  EXPECT_EQ(At(1, 1), 0xFF0000u);
  EXPECT_EQ(At(16, 16), 0xFF0000u);
}

TEST_F(StripesThemeTest, SharedGlyphsLiveWithTheInstances) {
  EXPECT_EQ(TSkinStripesTheme::InstanceCount(), 1);
  ASSERT_NE(TSkinStripesTheme::Glyphs(), nullptr);
  EXPECT_EQ(TSkinStripesTheme::Glyphs()->Count(), 4);
  EXPECT_EQ(TSkinStripesTheme::Glyphs()->Width(), 16);
  // Selecting it again keeps the one instance and reference.
  SelectThemeByName("stripes");
  EXPECT_EQ(CurrentTheme, theme);
  EXPECT_EQ(ThemeRefCount("Stripes"), 1);
  EXPECT_EQ(TSkinStripesTheme::InstanceCount(), 1);

  // The close glyph: a cross in the button text, centred in the button.
  TSkinItemInfo item;
  item.ViewType = svtToolbar;
  item.ItemOptions = sioToolbarStyle;
  theme->PaintCaptionButton(dc(), TRect{0, 0, 20, 20}, 0, item);
  EXPECT_EQ(At(2 + 4, 2 + 4), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(2 + 11, 2 + 4), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(2 + 8, 2 + 4), kPaper);
  // Kinds 1 and 3 have glyphs; kind 2 is the bare button, as a kind
  // without a glyph is.
  auto picture = [&](int kind) {
    Clear();
    theme->PaintCaptionButton(dc(), TRect{0, 0, 20, 20}, kind, item);
    std::vector<Cardinal> v;
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) v.push_back(At(x, y));
    return v;
  };
  const std::vector<Cardinal> bare = picture(7);
  EXPECT_NE(picture(1), bare);
  EXPECT_NE(picture(3), bare);
  EXPECT_EQ(picture(2), bare);

  SelectThemeByName("Default");
  EXPECT_EQ(TSkinStripesTheme::InstanceCount(), 0);
  EXPECT_EQ(TSkinStripesTheme::Glyphs(), nullptr);
}

TEST_F(StripesThemeTest, FloatingCaptionTextCentredAboveTheTwoClosingLines) {
  // The text is centred in the bar less its two closing lines: its ink
  // lies as DrawText lays it in a rectangle of that height.
  const int capH = GetSystemMetrics(SM_CYSMCAPTION);
  auto inkRows = [](TDIB32& d, int top, int bottom, int left, int right) {
    std::pair<int, int> rows{-1, -1};
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const Cardinal c = d.Scanline(y)[x] & 0xFFFFFF;
        if ((c & 0xFF) < 0x50 && ((c >> 8) & 0xFF) < 0x50 && ((c >> 16) & 0xFF) < 0x50) {
          if (rows.first < 0) rows.first = y - top;
          rows.second = y - top;
          break;
        }
      }
    return rows;
  };
  TDIB32 painted{140, 60};
  painted.Fill(0xFF000000 | kPaper);
  TSkinWindowInfo w;
  w.ShowCaption = true;
  w.Caption = "HH";
  w.FloatingBorderSize = {3, 3};
  w.ClientWidth = 134;
  w.ClientHeight = 20;
  theme->PaintFloatingBorder(painted.DC(), TRect{0, 0, 140, 3 + capH + 20 + 3}, w);
  // Inside the border (3 pixels) and the text's own margins (2).
  const auto got = inkRows(painted, 3, 3 + capH - 2, 5, 135);

  TDIB32 reference{140, 60};
  reference.Fill(0xFFFFFFFF);
  HDC dc = reference.DC();
  HFONT old = SelectObject(dc, SkinSmallCaptionFont());
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkMode(dc, TRANSPARENT);
  TRect r{0, 0, 130, capH - 2};
  DrawText(dc, "HH", 2, &r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, old);
  const auto expected = inkRows(reference, 0, capH - 2, 0, 130);
  ASSERT_GE(expected.first, 0);
  EXPECT_EQ(got, expected);
}

TEST_F(StripesThemeTest, SeparatorsAndPopupFrame) {
  TSkinItemInfo item;
  item.ViewType = svtPopup;
  theme->PaintSeparator(dc(), TRect{0, 0, 40, 9}, item, false, true);
  const Cardinal line = ToRgb(theme->DisabledTextColor());
  EXPECT_EQ(At(0, 4), kPaper);
  EXPECT_EQ(At(1, 4), line);
  EXPECT_EQ(At(38, 4), line);
  EXPECT_EQ(At(39, 4), kPaper);
  Clear();
  item.Enabled = false;
  theme->PaintSeparator(dc(), TRect{0, 0, 40, 9}, item, false, true);
  EXPECT_EQ(At(5, 4), kPaper);

  Clear();
  SetSkinSysParam(1, 2);  // flat menus
  theme->PaintPopupNCArea(dc(), TRect{0, 0, 30, 30}, TSkinPopupInfo{nullptr, svtPopup});
  EXPECT_EQ(At(0, 0), ToRgb(SkinUtils::MixColors(clBtnShadow, clBlack, 127)));
  EXPECT_EQ(At(1, 1), ToRgb(SkinState.MenuColor));
}

}  // namespace
