// The default theme probed pixel by pixel with the system colours pinned
// to a table of distinct values; its metric, margin, border and colour
// tables; and its colours read again on the manager's notice 2.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/ImgList.h"
#include "themes/Skin.h"
#include "themes/SkinDefaultTheme.h"
#include "themes/SkinGraphics.h"
#include "themes/SkinUtils.h"

namespace {

// The pinned system colours.
const std::map<int, TColor> kColours = {
    {COLOR_BTNFACE, RGB(192, 192, 192)},   {COLOR_BTNSHADOW, RGB(128, 128, 128)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)}, {COLOR_BTNTEXT, RGB(0, 0, 0)},
    {COLOR_GRAYTEXT, RGB(100, 100, 100)},  {COLOR_3DDKSHADOW, RGB(64, 64, 64)},
    {COLOR_3DLIGHT, RGB(224, 224, 224)},   {COLOR_WINDOW, RGB(250, 250, 240)},
    {COLOR_WINDOWTEXT, RGB(1, 2, 3)},      {COLOR_HIGHLIGHT, RGB(0, 0, 128)},
    {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 0)}, {COLOR_MENU, RGB(210, 210, 210)},
    {COLOR_MENUTEXT, RGB(5, 5, 5)},        {COLOR_WINDOWFRAME, RGB(10, 10, 10)},
    {COLOR_ACTIVECAPTION, RGB(0, 0, 200)}, {COLOR_GRADIENTACTIVECAPTION, RGB(0, 200, 0)},
    {COLOR_INACTIVECAPTION, RGB(90, 90, 90)}, {COLOR_GRADIENTINACTIVECAPTION, RGB(150, 150, 150)},
};
constexpr Cardinal kPaper = 0x00FF00;  // green: untouched (0xRRGGBB)

Cardinal Rgb(int index) {
  const TColor c = kColours.at(index);
  return (static_cast<Cardinal>(c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

class DefaultThemeTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    for (auto& [i, c] : kColours) {
      saved[i] = GetSysColor(i);
      SetSysColor(i, c);
    }
    StartSkinThemes();
    StartSkin();
    theme = static_cast<TSkinDefaultTheme*>(CurrentTheme);
    dib.Fill(0xFF000000 | kPaper);
  }
  void TearDown() override {
    EndSkin();
    EndSkinThemes();
    for (auto& [i, c] : saved) SetSysColor(i, c);
  }
  HDC dc() { return dib.DC(); }
  Cardinal At(int x, int y) const { return dib.Scanline(y)[x] & 0xFFFFFF; }
  std::map<int, TColor> saved;
  TSkinDefaultTheme* theme = nullptr;
  TDIB32 dib{48, 48};
};

TEST_F(DefaultThemeTest, MetricsMarginsBordersAndViewColours) {
  const std::map<int, int> metrics = {{10, 11}, {20, 8}, {21, 3}, {32, 1}, {62, 1}, {33, 2}, {34, 2}, {36, 2},
                                      {60, 2},  {61, 2}, {35, -1}, {37, 4}, {50, 6}, {65, 13}, {66, 0}, {99, -1}};
  for (auto& [i, v] : metrics) EXPECT_EQ(theme->GetIntegerMetrics(i), v) << i;
  EXPECT_FALSE(theme->GetBooleanMetrics(5));
  EXPECT_FALSE(theme->GetBooleanMetrics(7));
  EXPECT_EQ(theme->GetPopupShadowType(), 1);

  TSkinMargins m;
  theme->GetMargins(1, m);
  EXPECT_EQ(m, (TSkinMargins{2, 2, 2, 2}));
  theme->GetMargins(2, m);
  EXPECT_EQ(m, (TSkinMargins{0, 0, 2, 2}));
  theme->GetMargins(3, m);
  EXPECT_EQ(m, (TSkinMargins{1, 3, 1, 1}));
  theme->GetMargins(4, m);
  EXPECT_EQ(m, TSkinMargins{});
  theme->GetViewMargins(svtToolbar | svtFloating, m);
  EXPECT_EQ(m, (TSkinMargins{4, 4, 2, 1}));
  theme->GetViewMargins(svtPanel | svtFloating, m);
  EXPECT_EQ(m, TSkinMargins{});

  TPoint b;
  theme->GetViewBorder(svtToolbar, b);
  EXPECT_EQ(b, (TPoint{2, 2}));
  theme->GetViewBorder(svtToolbar | svtFloating, b);
  EXPECT_EQ(b, (TPoint{GetSystemMetrics(SM_CXDLGFRAME), GetSystemMetrics(SM_CYDLGFRAME)}));
  theme->GetViewBorder(svtPanel | svtFloating | svtResizable, b);
  EXPECT_EQ(b, (TPoint{GetSystemMetrics(SM_CXFRAME), GetSystemMetrics(SM_CYFRAME)}));
  theme->GetViewBorder(svtPopup, b);
  EXPECT_EQ(b, (TPoint{3, 3}));
  theme->GetViewBorder(svtListPopup, b);
  EXPECT_EQ(b, (TPoint{1, 1}));
  theme->GetViewBorder(svtDock, b);
  EXPECT_EQ(b, (TPoint{0, 0}));

  SetSkinSysParam(1, 1);  // menus not flat: the toolbar colours
  const std::map<TSkinViewType, TColor> views = {
      {svtToolbar, clBtnFace},        {svtPopup, clBtnFace},          {svtListPopup, clWindow},
      {svtToolBoxPopup, clBtnFace},   {svtChevronPopup, clBtnFace},   {0x205, clBtnFace},
      {svtStatusBar, clBtnFace},      {svtToolbarColored, clBtnFace}, {svtDock, clBtnFace},
      {svtPanel, theme->PanelColor()}, {0x700, clBtnFace}};
  for (auto& [v, c] : views) EXPECT_EQ(theme->GetViewColor(v), c) << std::hex << v;
  SetSkinSysParam(1, 0);
  EXPECT_EQ(theme->GetViewColor(svtPopup), clMenu);
  EXPECT_EQ(theme->PanelColor(), SkinUtils::MixColors(clBtnFace, clWindow, 64));
}

TEST_F(DefaultThemeTest, TextColourRules) {
  struct Case {
    TSkinViewType view;
    int options;
    bool enabled;
    Byte hover;
    bool flat;
    TColor expected;
  };
  const Case cases[] = {
      {svtPopup, 0, false, 1, true, clGrayText},                                  // disabled, selected
      {svtToolbar, sioToolbarStyle, true, 2, true, clBtnText},                    // toolbar button
      {svtMenuBar, sioToolbarStyle, true, 0, false, clGrayText},                  // inactive menu bar
      {svtMenuBar, sioToolbarStyle | sioAppActive, true, 2, false, clBtnText},    // active menu bar
      {svtMenuBar, sioToolbarStyle, true, 0, true, clGrayText},                   // flat, inactive
      {svtMenuBar, sioToolbarStyle | sioAppActive, true, 2, true, clHighlightText},
      {svtPopup, 0, true, 2, true, clHighlightText},
      {svtPopup, 0, true, 0, true, clMenuText},
  };
  for (const Case& c : cases) {
    SetSkinSysParam(1, c.flat ? 0 : 1);
    TSkinItemInfo i;
    i.ViewType = c.view;
    i.ItemOptions = c.options;
    i.Enabled = c.enabled;
    i.HoverKind = c.hover;
    EXPECT_EQ(theme->GetItemTextColor(i), c.expected) << std::hex << c.view << " " << c.options;
  }
  TSkinItemInfo hot;
  hot.ViewType = svtPopup;
  hot.HoverKind = 2;
  EXPECT_EQ(theme->GetItemColor(hot), clHighlight);
  EXPECT_EQ(theme->GetItemImageBackground(hot), clBtnFace);
  hot.ViewType = svtChevronPopup;
  hot.HoverKind = 0;
  EXPECT_EQ(theme->GetItemImageBackground(hot), clBtnFace);
}

TEST_F(DefaultThemeTest, PopupCheckAndRadioMarks) {
  TSkinItemInfo i;
  i.ViewType = svtPopup;
  theme->PaintItemPart(dc(), TRect{0, 0, 16, 16}, i);  // centre (8, 8)
  EXPECT_EQ(At(5, 8), Rgb(COLOR_BTNTEXT));   // (cx - 3, cy)
  EXPECT_EQ(At(7, 10), Rgb(COLOR_BTNTEXT));  // (cx - 1, cy + 2)
  EXPECT_EQ(At(11, 6), Rgb(COLOR_BTNTEXT));  // (cx + 3, cy - 2)
  EXPECT_EQ(At(7, 11), Rgb(COLOR_BTNTEXT));  // (cx - 1, cy + 3)
  EXPECT_EQ(At(4, 8), Rgb(COLOR_BTNHIGHLIGHT));  // the outline (cx - 4, cy)
  EXPECT_EQ(At(7, 12), Rgb(COLOR_BTNHIGHLIGHT)); // (cx - 1, cy + 4)
  EXPECT_EQ(At(12, 7), Rgb(COLOR_BTNHIGHLIGHT)); // (cx + 4, cy - 1)
  EXPECT_EQ(At(12, 5), kPaper);                  // (cx + 4, cy - 3) is its end

  // Disabled and checked: grey, without the outline.
  i.Enabled = false;
  i.Selected = true;
  theme->PaintItemPart(dc(), TRect{20, 0, 36, 16}, i);
  EXPECT_EQ(At(27, 10), Rgb(COLOR_GRAYTEXT));
  EXPECT_EQ(At(24, 8), kPaper);
  EXPECT_EQ(At(27, 12), kPaper);

  // A radio item: the dot and its ring.
  i.Enabled = true;
  i.ItemOptions = sioRadio;
  theme->PaintItemPart(dc(), TRect{0, 20, 16, 36}, i);  // centre (8, 28)
  EXPECT_EQ(At(8, 28), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(6, 28), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(8, 25), Rgb(COLOR_BTNHIGHLIGHT));  // the ring's top
  EXPECT_EQ(At(5, 28), Rgb(COLOR_BTNHIGHLIGHT));  // its left
}

TEST_F(DefaultThemeTest, ChevronGlyphs) {
  TSkinItemInfo i;
  i.ViewType = svtToolbar;
  i.ItemOptions = sioToolbarStyle;
  theme->PaintChevron(dc(), TRect{0, 0, 16, 20}, i);
  // 8 x 5 at ((16 - 8) / 2, 4): rows 0xCC, 0x66, 0x33.
  EXPECT_EQ(At(4, 4), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(5, 4), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(6, 4), kPaper);
  EXPECT_EQ(At(8, 4), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(5, 5), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(4, 5), kPaper);
  EXPECT_EQ(At(6, 6), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(11, 6), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(12, 6), kPaper);
  EXPECT_EQ(At(4, 8), Rgb(COLOR_BTNTEXT));
  // Vertical: 5 x 8, 9 pixels from the right.
  i.IsVertical = true;
  theme->PaintChevron(dc(), TRect{20, 0, 40, 16}, i);
  EXPECT_EQ(At(31, 4), Rgb(COLOR_BTNTEXT));  // row 0 0x88 at x = 40 - 9
  EXPECT_EQ(At(35, 4), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(32, 4), kPaper);
  EXPECT_EQ(At(33, 6), Rgb(COLOR_BTNTEXT));  // row 2 0x70
  // Disabled: embossed.
  i.IsVertical = false;
  i.Enabled = false;
  theme->PaintChevron(dc(), TRect{0, 24, 16, 44}, i);
  EXPECT_EQ(At(4, 28), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(5, 33), Rgb(COLOR_BTNHIGHLIGHT));  // row 4 (4, 32) moved one down and right
  EXPECT_EQ(At(4, 33), kPaper);
}

TEST_F(DefaultThemeTest, SeparatorInsets) {
  TSkinItemInfo i;
  i.ViewType = svtPopup;
  // A popup's horizontal line: inset 12 at both ends, etched at the middle.
  theme->PaintSeparator(dc(), TRect{0, 0, 40, 8}, i, false, true);
  EXPECT_EQ(At(11, 3), kPaper);
  EXPECT_EQ(At(12, 3), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(27, 3), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(28, 3), kPaper);
  EXPECT_EQ(At(12, 4), Rgb(COLOR_BTNHIGHLIGHT));
  // A toolbar's vertical line: no inset, or 1 with the line-break indent.
  i.ViewType = svtToolbar;
  i.ItemOptions = sioToolbarStyle;
  theme->PaintSeparator(dc(), TRect{0, 10, 6, 30}, i, false, false);
  EXPECT_EQ(At(2, 10), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(3, 29), Rgb(COLOR_BTNHIGHLIGHT));
  theme->PaintSeparator(dc(), TRect{10, 10, 16, 30}, i, true, false);
  EXPECT_EQ(At(12, 10), kPaper);
  EXPECT_EQ(At(12, 11), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(12, 28), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(12, 29), kPaper);
  // A popup's vertical line with the indent: 4.
  i.ViewType = svtPopup;
  i.ItemOptions = 0;
  theme->PaintSeparator(dc(), TRect{20, 10, 26, 30}, i, true, false);
  EXPECT_EQ(At(22, 13), kPaper);
  EXPECT_EQ(At(22, 14), Rgb(COLOR_BTNSHADOW));
  // A blank separator draws nothing.
  i.Enabled = false;
  theme->PaintSeparator(dc(), TRect{30, 10, 36, 30}, i, false, false);
  EXPECT_EQ(At(32, 20), kPaper);
}

TEST_F(DefaultThemeTest, DockedToolbarGripAndCloseButton) {
  TSkinToolbarInfo t;
  t.ViewType = svtToolbar;
  t.AllowDrag = true;
  t.BorderSize = {2, 2};
  t.ClientWidth = 20;
  t.ClientHeight = 20;
  t.DragHandleStyle = TBarDragHandleStyle::dhDouble;
  theme->PaintToolbarNCArea(dc(), TRect{0, 0, 33, 24}, t);
  // Two raised bars of 3 at x = 2 + 2 and 2 + 2 + 3, down the client height.
  EXPECT_EQ(At(4, 10), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(5, 10), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(6, 10), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(7, 10), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(9, 10), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(10, 10), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(4, 2), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(5, 21), Rgb(COLOR_BTNSHADOW));   // a bar's bottom line
  EXPECT_EQ(At(4, 21), Rgb(COLOR_BTNHIGHLIGHT));  // its bottom-left pixel
  EXPECT_EQ(At(5, 22), Rgb(COLOR_BTNFACE));

  // One bar at offset 5 beside a close button; the button trimmed by 2 at
  // its bottom and right, the cross centred, hot: a raised edge.
  dib.Fill(0xFF000000 | kPaper);
  t.DragHandleStyle = TBarDragHandleStyle::dhSingle;
  t.CloseButtonState = 1 | 2;
  theme->PaintToolbarNCArea(dc(), TRect{0, 0, 38, 24}, t);
  // The button: (2, 2, 15, 15) trimmed to (2, 2, 13, 13).
  EXPECT_EQ(At(2, 2), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(12, 12), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(13, 13), Rgb(COLOR_BTNFACE));
  // The 7 x 7 cross at (4, 4): row 1 0xCC, row 3 0x30.
  EXPECT_EQ(At(4, 5), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(5, 5), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(6, 5), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(8, 5), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(6, 7), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(4, 4), Rgb(COLOR_BTNFACE));
  // The bar: x = 2 + 5, below the button.
  EXPECT_EQ(At(7, 16), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(9, 16), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(7, 14), Rgb(COLOR_BTNFACE));
}

TEST_F(DefaultThemeTest, CheckBoxesFlatAndRaised) {
  // Quiet and checked: flat, a shadow frame, the window colour, the glyph.
  theme->PaintCheckMark(dc(), TRect{0, 0, 13, 13}, 1, 0x01, 0);
  EXPECT_EQ(At(1, 1), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(2, 2), Rgb(COLOR_WINDOW));
  // Inside (2, 2, 11, 11): x = 5, y = 7; corners (3, 7), (5, 9), (9, 5), (9, 3).
  EXPECT_EQ(At(3, 7), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(5, 9), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(9, 3), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(3, 4), Rgb(COLOR_WINDOW));
  // Hot: the system's 3-D check box.
  theme->PaintCheckMark(dc(), TRect{20, 0, 33, 13}, 1, 0x01 | 0x08, 0);
  EXPECT_EQ(At(20, 0), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(21, 1), Rgb(COLOR_3DDKSHADOW));
  // Disabled: flat with the face inside and a grey glyph.
  theme->PaintCheckMark(dc(), TRect{0, 20, 13, 33}, 1, 0x01 | 0x04 | 0x08, 0);
  EXPECT_EQ(At(1, 21), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(3, 24), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(5, 29), Rgb(COLOR_GRAYTEXT));
  // Mixed: dithered inside, the glyph in the shadow colour.
  theme->PaintCheckMark(dc(), TRect{20, 20, 33, 33}, 1, 0x02, 0);
  EXPECT_EQ(At(25, 29), Rgb(COLOR_BTNSHADOW));
  // A disabled checked radio button keeps its dot in the text colour.
  theme->PaintCheckMark(dc(), TRect{34, 0, 47, 13}, 2, 0x01 | 0x04, 0);
  EXPECT_EQ(At(40, 6), Rgb(COLOR_BTNTEXT));
  EXPECT_EQ(At(36, 6), Rgb(COLOR_BTNSHADOW));  // the ring, moved right by 1
  EXPECT_EQ(At(37, 6), Rgb(COLOR_BTNFACE));
  // Other kinds draw nothing.
  theme->PaintCheckMark(dc(), TRect{34, 20, 47, 33}, 3, 0x01, 0);
  EXPECT_EQ(At(40, 26), kPaper);
}

TEST_F(DefaultThemeTest, SizeGripGroupsBySize) {
  theme->PaintFramedPartByIndex(dc(), TRect{0, 0, 16, 16}, 3);
  // Three groups of four: face, shadow, shadow, highlight.
  EXPECT_EQ(At(14, 14), Rgb(COLOR_BTNFACE));       // n = 0
  EXPECT_EQ(At(13, 14), Rgb(COLOR_BTNSHADOW));     // n = 1
  EXPECT_EQ(At(14, 12), Rgb(COLOR_BTNSHADOW));     // n = 2 ends at (15, 11)
  EXPECT_EQ(At(11, 14), Rgb(COLOR_BTNHIGHLIGHT));  // n = 3
  EXPECT_EQ(At(14, 11), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(3, 14), Rgb(COLOR_BTNHIGHLIGHT));   // n = 11
  EXPECT_EQ(At(2, 14), kPaper);
  // The polyline from (right - 13, bottom - 1) to (right - 1, bottom - 14).
  EXPECT_EQ(At(3, 15), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(2, 15), kPaper);
  EXPECT_EQ(At(15, 15), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(15, 3), Rgb(COLOR_BTNFACE));
  EXPECT_EQ(At(15, 2), kPaper);
  // 8 x 8: six lines of shadow and highlight.
  theme->PaintFramedPartByIndex(dc(), TRect{20, 0, 28, 8}, 3);
  EXPECT_EQ(At(26, 6), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(25, 6), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(21, 6), Rgb(COLOR_BTNHIGHLIGHT));  // n = 5
  EXPECT_EQ(At(20, 6), kPaper);
  EXPECT_EQ(At(21, 7), Rgb(COLOR_BTNFACE));  // the polyline from (right - 7)
  EXPECT_EQ(At(20, 7), kPaper);
  // Panes: a 3-D frame, narrowed by 2 for an ordinary one.
  theme->PaintFramedPartByIndex(dc(), TRect{0, 20, 20, 30}, 1);
  EXPECT_EQ(At(0, 20), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(17, 29), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(18, 25), kPaper);
  theme->PaintFramedPartByIndex(dc(), TRect{0, 32, 20, 42}, 9);
  EXPECT_EQ(At(5, 35), kPaper);
}

TEST_F(DefaultThemeTest, ButtonsAndPopupFrames) {
  TSkinItemInfo i;
  i.ViewType = svtToolbar;
  i.ItemOptions = sioToolbarStyle;
  i.HoverKind = 2;
  // Hot: a raised thin edge; under flat menus over the face colour.
  theme->PaintButton(dc(), TRect{0, 0, 10, 10}, i);
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(9, 9), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(5, 5), Rgb(COLOR_BTNFACE));
  SetSkinSysParam(1, 1);
  theme->PaintButton(dc(), TRect{0, 36, 10, 46}, i);
  EXPECT_EQ(At(0, 36), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(5, 41), kPaper);
  // Checked and quiet: a sunken thin edge and the dither inside.
  i.HoverKind = 0;
  i.Selected = true;
  theme->PaintButton(dc(), TRect{12, 0, 22, 10}, i);
  EXPECT_EQ(At(12, 0), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(21, 9), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_NE(At(13, 1), At(14, 1));
  // Quiet and not checked: nothing.
  i.Selected = false;
  theme->PaintButton(dc(), TRect{24, 0, 34, 10}, i);
  EXPECT_EQ(At(24, 0), kPaper);

  // A popup menu's frame without flat menus: raised edge, then the menu colour.
  theme->PaintPopupNCArea(dc(), TRect{0, 12, 20, 32}, TSkinPopupInfo{nullptr, svtPopup});
  EXPECT_EQ(At(0, 12), Rgb(COLOR_3DLIGHT));
  EXPECT_EQ(At(1, 13), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(2, 14), Rgb(COLOR_BTNFACE));  // the menu colour is the toolbar's
  // The list popup: a window frame.
  theme->PaintPopupNCArea(dc(), TRect{24, 12, 44, 32}, TSkinPopupInfo{nullptr, svtListPopup});
  EXPECT_EQ(At(24, 12), Rgb(COLOR_WINDOWFRAME));
  EXPECT_EQ(At(25, 13), Rgb(COLOR_WINDOW));
}

TEST_F(DefaultThemeTest, FloatingBorderCaption) {
  TSkinWindowInfo w;
  w.ShowCaption = true;
  w.Active = true;
  w.FloatingBorderSize = {3, 3};
  w.CloseButtonState = 1;
  theme->PaintFloatingBorder(dc(), TRect{0, 0, 48, 40}, w);
  const int capH = GetSystemMetrics(SM_CYSMCAPTION) - 1;
  // The system shades its captions: the caption colour at the left.
  EXPECT_EQ(At(3, 5), Rgb(COLOR_ACTIVECAPTION));
  EXPECT_EQ(At(3, 3 + capH), Rgb(COLOR_GRADIENTACTIVECAPTION));  // the line below
  // The raised frame round it all.
  EXPECT_EQ(At(0, 20), Rgb(COLOR_3DLIGHT));
  EXPECT_EQ(At(47, 20), Rgb(COLOR_3DDKSHADOW));
  // The close button at the caption's right end.
  const int right = 48 - 3 - 2 - 1;
  EXPECT_EQ(At(right, 3 + capH / 2), Rgb(COLOR_3DDKSHADOW));
}

TEST_F(DefaultThemeTest, ImagesByMenuStyleAndState) {
  TImageList images(nullptr);
  std::vector<Cardinal> red(16 * 16, 0xFFFF0000);
  ImageList_AddArgb(images.Handle(), 16, 16, red.data());
  const Cardinal kRed = 0xFF0000;
  TSkinItemInfo i;
  i.ViewType = svtPopup;
  // Raised menus: the list's own drawing, moved (1, 1) when checked.
  SetSkinSysParam(1, 1);
  theme->PaintImage(dc(), TRect{0, 0, 16, 16}, i, &images, 0);
  EXPECT_EQ(At(0, 0), kRed);
  i.Selected = true;
  theme->PaintImage(dc(), TRect{20, 0, 36, 16}, i, &images, 0);
  EXPECT_EQ(At(20, 0), kPaper);
  EXPECT_EQ(At(21, 1), kRed);
  // Flat menus: a quiet image is tinted towards the window colour, a hot
  // one drawn as it is, a disabled one by the disabled effect.
  SetSkinSysParam(1, 0);
  i.Selected = false;
  theme->PaintImage(dc(), TRect{0, 20, 16, 36}, i, &images, 0);
  EXPECT_NE(At(8, 28), kRed);
  EXPECT_NE(At(8, 28), kPaper);
  i.HoverKind = 2;
  theme->PaintImage(dc(), TRect{20, 20, 36, 36}, i, &images, 0);
  EXPECT_EQ(At(28, 28), kRed);
  i.Enabled = false;
  i.HoverKind = 0;
  theme->PaintImage(dc(), TRect{40, 20, 48, 36}, i, &images, 0);
  EXPECT_NE(At(44, 28), kRed);
  // A toolbar's image without visual styles: the list's drawing.
  i = TSkinItemInfo{};
  i.ViewType = svtToolbar;
  i.ItemOptions = sioToolbarStyle;
  theme->PaintImage(dc(), TRect{0, 40, 16, 48}, i, &images, 0);
  EXPECT_EQ(At(0, 40), kRed);
}

TEST_F(DefaultThemeTest, PopupItemImageColumn) {
  // A checked popup item: the image column drawn as a pressed button.
  SetSkinSysParam(1, 1);
  TSkinItemInfo i;
  i.ViewType = svtPopup;
  i.Selected = true;
  i.PopupMargin = 20;
  theme->PaintCheck(dc(), TRect{0, 0, 46, 20}, i);
  EXPECT_EQ(At(0, 0), Rgb(COLOR_BTNSHADOW));
  EXPECT_EQ(At(19, 19), Rgb(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(At(30, 10), kPaper);
  // Hot with a sub-menu: the highlight and the arrow in the highlight's
  // text colour, two thirds of the check width from the right.
  i.Selected = false;
  i.HoverKind = 2;
  i.ItemOptions = sioHasSubmenu;
  theme->PaintCheck(dc(), TRect{0, 24, 46, 44}, i);
  EXPECT_EQ(At(30, 26), Rgb(COLOR_HIGHLIGHT));
  const int x = 46 - GetSystemMetrics(SM_CXMENUCHECK) * 2 / 3;
  EXPECT_EQ(At(x, 34), Rgb(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(At(x + 2, 34), Rgb(COLOR_HIGHLIGHTTEXT));
  EXPECT_EQ(At(x + 3, 34), Rgb(COLOR_HIGHLIGHT));
}

TEST_F(DefaultThemeTest, ColoursFollowTheSystemAfterNotice2) {
  const TColor before = theme->PanelColor();
  SetSysColor(COLOR_BTNFACE, RGB(100, 150, 200));
  EXPECT_EQ(theme->PanelColor(), before);
  SetSkinSysParam(1, 2);  // a re-read: notices 1, 2, 3
  EXPECT_EQ(theme->PanelColor(), SkinUtils::MixColors(RGB(100, 150, 200), clWindow, 64));
  EXPECT_NE(theme->PanelColor(), before);
}

}  // namespace

namespace {
// Counts the drop-down arrows it is asked for.
class ArrowCounting : public TSkinDefaultTheme {
public:
  using TSkinDefaultTheme::TSkinDefaultTheme;
  int arrows = 0;
  void PaintDropDownArrow(HDC DC, const TRect& R, const TSkinItemInfo& I) override {
    ++arrows;
    TSkinDefaultTheme::PaintDropDownArrow(DC, R, I);
  }
};
}  // namespace

TEST_F(DefaultThemeTest, AFramedDropDownButtonsArrowIsTheThemesDropDownArrow) {
  ArrowCounting probe("Probe");
  TSkinItemInfo item;
  item.ViewType = svtToolbar;
  item.ItemOptions = sioToolbarStyle;
  item.Enabled = true;
  TSkinButtonInfo button;
  button.ButtonType = 1;
  for (int state : {0, 0x01, 0x02, 0x04}) {
    button.ButtonState = state;
    probe.arrows = 0;
    probe.PaintFramedButtonPart(dc(), TRect{0, 0, 14, 20}, item, button);
    EXPECT_EQ(probe.arrows, 1) << state;
  }
  // The arrow stands in the button, in the text colour of menus or buttons.
  button.ButtonState = 0;
  dib.Fill(0xFF000000 | kPaper);
  probe.PaintFramedButtonPart(dc(), TRect{0, 0, 14, 20}, item, button);
  int ink = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 3; x < 14; ++x) ink += At(x, y) == Rgb(COLOR_BTNTEXT) || At(x, y) == Rgb(COLOR_MENUTEXT);
  EXPECT_GE(ink, 4);
}
