// The tab bar in a real window: its painted pixels in both styles and all
// four positions, and real mouse input (selecting, the close boxes and the
// bar's button, the scroller, hover and drag rearranging).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/TestSupport.h"
#include "tabs/DocTabSet.h"

namespace {

constexpr TColor kBack = 0xE0E0E0;
constexpr TColor kBorder = 0x808080;
constexpr TColor kSelected = RGB(255, 255, 200);
constexpr TColor kUnselected = clWhite;

COLORREF C(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)) & 0xFFFFFF; }

class DocTabBar : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TDocTabSet* bar = nullptr;
  std::vector<std::string> log;

  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(40, 40, 420, 320);
    form->SetBorderStyle(bsNone);
    bar = new TDocTabSet(form);
    bar->SetParent(form);
    bar->SetBounds(0, 0, 400, 24);
    bar->SetBackgroundColor(kBack);
    bar->SetSelectedColor(kSelected);
    bar->SetUnselectedColor(kUnselected);
    bar->OnChange = [this](TObject*, int NewTab, bool&) { log.push_back("change " + std::to_string(NewTab)); };
    bar->OnClick = [this](TObject*) { log.push_back("click"); };
    bar->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("mousedown"); };
    bar->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { log.push_back("mouseup"); };
    bar->OnCanClose = [this](TObject*, int i, bool&) { log.push_back("canclose " + std::to_string(i)); };
    bar->OnTabClose = [this](TObject*, int i) { log.push_back("tabclose " + std::to_string(i)); };
    bar->OnTabMoved = [this](TObject*, int f, int t) {
      log.push_back("moved " + std::to_string(f) + " " + std::to_string(t));
    };
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  void AddTabs(std::initializer_list<const char*> captions) {
    for (const char* c : captions) bar->DocTabs()->Add()->SetCaption(c);
  }
  void Show() {
    form->Show();
    guitest::RunUntilIdle();
    log.clear();
  }
  void Repaint() {
    bar->Invalidate();
    guitest::RunUntilIdle();
  }
  HWND H() { return bar->Handle(); }
  guitest::Pixels Px() { return guitest::ClientPixels(H()); }
  TRect TabR(int slot) { return doctabs::TabRect(bar->TabPosition(), bar->Slots().at(static_cast<size_t>(slot)), 20); }
  // Width of a text in the bar's font, measured on our own.
  int TextWidth(const AnsiString& s) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT old = SelectObject(dc, CachedFontHandle(LogFontOfFont(*bar->Font())));
    TSize size;
    GetTextExtentPoint32(dc, s.data(), static_cast<int>(s.size()), &size);
    SelectObject(dc, old);
    DeleteDC(dc);
    return size.cx;
  }
  // The bounding box of pixels inside r of none of the given colours.
  TRect Ink(const guitest::Pixels& px, const TRect& r, std::initializer_list<COLORREF> plain) {
    TRect box{100000, 100000, -1, -1};
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x) {
        COLORREF c = px.At(x, y);
        if (std::find(plain.begin(), plain.end(), c) != plain.end()) continue;
        box.Left = std::min(box.Left, x);
        box.Top = std::min(box.Top, y);
        box.Right = std::max(box.Right, x + 1);
        box.Bottom = std::max(box.Bottom, y + 1);
      }
    return box;
  }
};

TEST_F(DocTabBar, SlotsFollowTheMeasuredCaptions) {
  AddTabs({"index.php", "style.css", "Main"});
  bar->DocTabs()->Items(1)->SetShowClose(true);
  Show();
  ASSERT_EQ(bar->VisibleTabs(), 3);
  const auto& s = bar->Slots();
  // Length: text width of the padded caption + right margin + left margin - 4.
  EXPECT_EQ(s[0].start, 14);
  EXPECT_EQ(s[0].length, TextWidth("index.php") + 0 + 2 - 4);
  EXPECT_EQ(s[1].start, s[0].start + s[0].length + 9);
  EXPECT_EQ(s[1].length, TextWidth("style.css      ") - 2);
  EXPECT_EQ(s[2].start, s[1].start + s[1].length + 9);
  // A negative start margin starts the first tab at 1.
  bar->SetStartMargin(-8);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->Slots()[0].start, 1);
  // Only whole tabs are drawn: narrow the bar until the last one goes.
  int need = s[2].start + s[2].length + 9;  // end of the third tab
  bar->SetWidth(need + 5 + 24 - 1);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->VisibleTabs(), 2);
  bar->SetWidth(need + 5 + 24);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->VisibleTabs(), 3);
}

TEST_F(DocTabBar, ScrollerHidesUnderAutoWhenAllFit) {
  AddTabs({"a", "b"});
  bar->SetShowScroller(ssAuto);
  Show();
  EXPECT_FALSE(bar->Scroller()->Visible());
  for (int i = 0; i < 20; ++i) bar->DocTabs()->Add();
  guitest::RunUntilIdle();
  EXPECT_TRUE(bar->Scroller()->Visible());
  EXPECT_EQ(bar->Scroller()->Max(), bar->Tabs()->Count() - bar->VisibleTabs());
  EXPECT_EQ(bar->Scroller()->Left(), 400 - 23 - 2);
}

TEST_F(DocTabBar, ClassicTopPixels) {
  AddTabs({"First", "Second", "Third"});
  bar->SetSelectedColor(clWhite);
  bar->SetSelectedColorTo(RGB(0, 0, 255));
  bar->SetUnselectedColor(RGB(200, 255, 200));
  bar->DocTabs()->Items(1)->SetTabColor(RGB(200, 255, 200));
  bar->DocTabs()->Items(2)->SetTabColor(RGB(200, 255, 200));
  Show();
  auto px = Px();
  TRect r0 = TabR(0), r1 = TabR(1);
  // Outline in the border colour, neighbours sharing one pixel.
  EXPECT_EQ(px.At(r0.Left, 5), C(kBorder));
  EXPECT_EQ(px.At(r0.Left + 3, 0), C(kBorder));
  EXPECT_EQ(px.At(r0.Right - 1, 5), C(kBorder));
  EXPECT_EQ(r1.Left, r0.Right - 1);
  // The base line runs the whole length at y = E - 1.
  EXPECT_EQ(px.At(2, 19), C(kBorder));
  EXPECT_EQ(px.At(360, 19), C(kBorder));
  EXPECT_EQ(px.At(2, 18), C(kBack));
  // Gradient of the selected tab: 16 bands over 19 rows, white to blue.
  EXPECT_EQ(px.At(r0.Right - 2, 1), static_cast<COLORREF>(RGB(239, 239, 255)));
  EXPECT_EQ(px.At(r0.Right - 2, 17), static_cast<COLORREF>(RGB(32, 32, 255)));
  EXPECT_EQ(px.At(r0.Right - 2, 18), static_cast<COLORREF>(RGB(16, 16, 255)));
  EXPECT_EQ(px.At(r0.Right - 2, 19), C(kBorder));
  // A flat unselected tab.
  EXPECT_EQ(px.At(r1.Right - 2, 10), static_cast<COLORREF>(RGB(200, 255, 200)));
  // Captions are drawn: ink inside the second tab, from its text origin.
  TRect ink = Ink(px, Rect(r1.Left + 1, 1, r1.Right - 1, 19), {static_cast<COLORREF>(RGB(200, 255, 200))});
  EXPECT_GT(ink.Width(), 20);
  EXPECT_GE(ink.Left, r1.Left + 2);
  EXPECT_GE(ink.Top, 2);
}

TEST_F(DocTabBar, DotNetTopPixels) {
  AddTabs({"One", "Two", "Three", "Four"});
  bar->SetTabStyle(tsDotNet);
  bar->SetTabIndex(1);
  Show();
  auto px = Px();
  TRect r0 = TabR(0), r1 = TabR(1), r2 = TabR(2), r3 = TabR(3);
  // Base line at y = E, before the first tab and after the last.
  EXPECT_EQ(px.At(2, 20), C(kBorder));
  EXPECT_EQ(px.At(r3.Right + 3, 20), C(kBorder));
  EXPECT_EQ(px.At(2, 19), C(kBack));
  // Unselected tabs close the row with their own bottom line; the selected
  // one is open to the editor below (its fill reaches row E).
  EXPECT_EQ(px.At(r0.Left + 3, 20), C(kBorder));
  EXPECT_EQ(px.At(r1.Left + 5, 20), C(kSelected));
  EXPECT_EQ(px.At(r1.Left, 10), C(kBorder));
  EXPECT_EQ(px.At(r1.Left + 5, 0), C(kBorder));
  EXPECT_EQ(px.At(r1.Right - 2, 10), C(kBorder));
  // Double separators in the selected colour, except on the tab before the
  // selected one.
  EXPECT_EQ(px.At(r2.Right - 2, 10), C(kSelected));
  EXPECT_EQ(px.At(r2.Right - 3, 10), C(kSelected));
  EXPECT_EQ(px.At(r2.Right - 4, 10), C(kUnselected));
  EXPECT_EQ(px.At(r0.Right - 2, 10), C(kUnselected));
}

struct PositionCase {
  const char* name;
  TDocTabPosition pos;
  TDocTabStyle style;
  TPoint baseLine;  // a pixel of the base line, before the first tab
};

void PrintTo(const PositionCase& c, std::ostream* os) { *os << c.name; }

class DocTabPositions : public DocTabBar, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(DocTabPositions, BaseLineAndCaptions) {
  const PositionCase& c = GetParam();
  bool side = doctabs::IsSide(c.pos);
  bar->SetTabPosition(c.pos);
  bar->SetTabStyle(c.style);
  if (side) bar->SetBounds(0, 0, 24, 300);
  AddTabs({"Caption", "Other"});
  Show();
  auto px = Px();
  EXPECT_EQ(px.At(c.baseLine.X, c.baseLine.Y), C(kBorder));
  // The caption of the selected tab: upright on top and bottom, turned on
  // the sides (its ink is taller than wide).
  TRect r = TabR(0);
  TRect ink = Ink(px, Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1), {C(kSelected), C(kBorder)});
  ASSERT_GT(ink.Right, ink.Left);
  if (side) {
    EXPECT_GT(ink.Height(), 2 * ink.Width());
  } else {
    EXPECT_GT(ink.Width(), 2 * ink.Height());
  }
  // On the left the text reads upwards from the bottom of the tab, on the
  // right downwards from its top.
  if (c.pos == pLeft) {
    EXPECT_GT(ink.Bottom, r.Bottom - 12);
  }
  if (c.pos == pRight) {
    EXPECT_LT(ink.Top, r.Top + 12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    All, DocTabPositions,
    ::testing::Values(PositionCase{"TopClassic", pTop, tsClassic, {3, 19}},
                      PositionCase{"BottomClassic", pBottom, tsClassic, {3, 0}},
                      PositionCase{"LeftClassic", pLeft, tsClassic, {19, 3}},
                      PositionCase{"RightClassic", pRight, tsClassic, {0, 3}},
                      PositionCase{"TopDotNet", pTop, tsDotNet, {3, 20}},
                      PositionCase{"BottomDotNet", pBottom, tsDotNet, {3, 0}},
                      PositionCase{"LeftDotNet", pLeft, tsDotNet, {20, 3}},
                      PositionCase{"RightDotNet", pRight, tsDotNet, {0, 3}}),
    [](const ::testing::TestParamInfo<PositionCase>& i) { return std::string(i.param.name); });

TEST_F(DocTabBar, ClickSelectsWithSlopAndReportsInOrder) {
  AddTabs({"Alpha", "Beta", "Gamma"});
  Show();
  const auto s = bar->Slots();
  // 3 pixels before the second tab in the upper half of the row ...
  guitest::Click(H(), s[1].start - 3, 4);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 1);
  EXPECT_EQ(log, (std::vector<std::string>{"mousedown", "change 1", "click", "mouseup"}));
  // ... 4 only in the lower half.
  guitest::Click(H(), s[2].start - 4, 4);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 1);
  guitest::Click(H(), s[2].start - 4, 15);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 2);
  // Past the end of the last tab.
  guitest::Click(H(), s[2].start + s[2].length + 4, 15);
  guitest::Click(H(), s[0].start + 2, 15);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 0);
  // Below the tab row nothing is selected.
  guitest::Click(H(), s[1].start + 5, 22);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->TabIndex(), 0);
}

TEST_F(DocTabBar, CloseBoxStatesAndCloseOnRelease) {
  AddTabs({"first.php", "second.php", "third.php"});
  for (int i = 0; i < 3; ++i) bar->DocTabs()->Items(i)->SetShowClose(true);
  bar->SetFreeOnClose(true);
  bar->SetTabIndex(1);
  Show();
  TRect r = TabR(1);
  // The selected tab's box is lowered by LowerSelected: (L + 4, 6) .. (L + 16, 17).
  int L = r.Left;
  auto px = Px();
  EXPECT_EQ(px.At(L + 4, 6), C(0x808080)) << "normal: grey border";
  EXPECT_EQ(px.At(L + 5, 7), C(clWhite));
  EXPECT_EQ(px.At(L + 7, 13), C(clBlack)) << "black cross";
  // An unselected tab's box is not lowered.
  TRect r0 = TabR(0);
  EXPECT_EQ(px.At(r0.Left + 4, 4), C(0x808080));
  // Hot while the mouse is over the hit rectangle (L + 4, 4) .. (L + 16, 15).
  guitest::MouseMove(H(), L + 10, 10);
  guitest::RunUntilIdle();
  px = Px();
  EXPECT_EQ(px.At(L + 4, 6), C(clBlack)) << "hot: black border";
  EXPECT_EQ(px.At(L + 7, 13), C(0x808080)) << "grey cross";
  guitest::MouseMove(H(), L + 40, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(Px().At(L + 4, 6), C(0x808080));
  // Pressed, released outside: nothing closes.
  guitest::MouseMove(H(), L + 10, 10);
  guitest::MouseDown(H(), L + 10, 10);
  guitest::RunUntilIdle();
  px = Px();
  EXPECT_EQ(px.At(L + 5, 7), C(clSilver)) << "pressed: silver fill";
  EXPECT_EQ(px.At(L + 4, 6), C(clBlack));
  guitest::MouseMove(H(), L + 40, 10, guitest::None, true);
  guitest::MouseUp(H(), L + 40, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->DocTabs()->Count(), 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "tabclose 1"), 0);
  // Pressed elsewhere, released inside: it closes.
  log.clear();
  guitest::MouseDown(H(), L + 40, 10);
  guitest::MouseMove(H(), L + 10, 10, guitest::None, true);
  guitest::MouseUp(H(), L + 10, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->DocTabs()->Count(), 2);
  EXPECT_EQ(log, (std::vector<std::string>{"mousedown", "mouseup", "canclose 1", "change 0", "click", "tabclose 1"}));
  // A press on an unselected tab's box selects that tab; the release closes it.
  log.clear();
  TRect r1 = TabR(1);
  guitest::Click(H(), r1.Left + 10, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->DocTabs()->Count(), 1);
  EXPECT_EQ(bar->Tabs()->Strings(0), "first.php      ");
}

TEST_F(DocTabBar, BarCloseButton) {
  AddTabs({"a", "b"});
  bar->SetCloseButtonAt(cbTabSet);
  bar->DocTabs()->Items(0)->SetShowClose(true);
  Show();
  const int W = 400;
  COLORREF dk = C(cl3DDkShadow);
  auto px = Px();
  EXPECT_EQ(px.At(W - 12, 12), dk) << "bold cross: the selected tab can close";
  guitest::MouseDown(H(), W - 9, 9);
  guitest::RunUntilIdle();
  px = Px();
  EXPECT_EQ(px.At(W - 15, 3), C(clBlack)) << "pressed: sunken frame";
  EXPECT_EQ(px.At(W - 3, 15), C(clWhite));
  guitest::MouseMove(H(), W - 60, 9, guitest::None, true);
  guitest::RunUntilIdle();
  EXPECT_EQ(Px().At(W - 15, 3), C(kBack)) << "left: drawn normal again";
  guitest::MouseUp(H(), W - 60, 9);
  EXPECT_EQ(bar->Tabs()->Count(), 2);
  guitest::Click(H(), W - 9, 9);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->Tabs()->Count(), 1);
  // The remaining tab has no close button: a plain cross.
  EXPECT_EQ(Px().At(W - 12, 12), C(kBack));
}

TEST_F(DocTabBar, ScrollerArrows) {
  for (int i = 0; i < 14; ++i) bar->DocTabs()->Add();
  bar->SetWidth(260);
  Show();
  TScroller* s = bar->Scroller();
  ASSERT_TRUE(s->Visible());
  ASSERT_LT(bar->VisibleTabs(), 14);
  HWND sh = s->Handle();
  // The decrease arrow is disabled at the start: no capture, no change.
  guitest::MouseDown(sh, 5, 6);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCapture(), nullptr);
  guitest::MouseUp(sh, 5, 6);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->FirstIndex(), 0);
  // Pressed on the increase arrow, released over the other cell: no change.
  guitest::MouseDown(sh, 17, 6);
  guitest::MouseMove(sh, 5, 6, guitest::None, true);
  guitest::MouseUp(sh, 5, 6);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->FirstIndex(), 0);
  // A click on it steps once.
  guitest::Click(sh, 17, 6);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->FirstIndex(), 1);
  EXPECT_EQ(s->Position(), 1);
  EXPECT_EQ(bar->Slots()[0].start, 14);
  auto px = guitest::ClientPixels(sh);
  EXPECT_EQ(px.At(7, 5), C(cl3DDkShadow)) << "the decrease arrow is filled now";
  guitest::Click(sh, 5, 6);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->FirstIndex(), 0);
  // Selecting a tab beyond the last drawn one scrolls it into view.
  bar->SetTabIndex(13);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->FirstIndex() + bar->VisibleTabs() - 1, 13);
  // A bar grown wide enough for every tab starts at the first again.
  bar->SetWidth(1200);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->FirstIndex(), 0);
  EXPECT_EQ(bar->VisibleTabs(), 14);
  // Shrunk, it keeps the selected tab in view.
  bar->SetWidth(300);
  guitest::RunUntilIdle();
  EXPECT_LE(bar->FirstIndex(), 13);
  EXPECT_GE(bar->FirstIndex() + bar->VisibleTabs() - 1, 13);
}

TEST_F(DocTabBar, ALongTabIsDrawnClippedAndKeptInView) {
  AddTabs({"a.php", "b.php"});
  bar->DocTabs()->Add()->SetCaption(std::string(120, 'W'));
  bar->SetWidth(220);
  Show();
  bar->SetTabIndex(2);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->FirstIndex(), 2);
  ASSERT_EQ(bar->VisibleTabs(), 1);
  EXPECT_TRUE(bar->Slots()[0].clipped);
  auto px = Px();
  EXPECT_EQ(px.At(14, 5), C(kBorder));  // its left side
  EXPECT_EQ(px.At(16, 1), C(kSelected));
  // Cut where the span ends, before the scroller.
  int end = 220 - 5 - 24;
  EXPECT_EQ(px.At(end - 1, 1), C(kSelected));
  EXPECT_EQ(px.At(end, 1), C(kBack));
}

TEST_F(DocTabBar, ImagesWidenTheTabAndShiftTheCaption) {
  auto* images = new TImageList(nullptr);
  images->SetSize(10, 8);
  TBitmap red;
  red.SetSize(10, 8);
  red.Canvas()->Brush()->SetColor(clRed);
  red.Canvas()->FillRect(Rect(0, 0, 10, 8));
  images->Add(&red, nullptr);
  AddTabs({"Alpha", "Beta"});
  bar->DocTabs()->Items(1)->SetImageIndex(-1);
  Show();
  int plain = bar->Slots()[0].length;
  bar->SetImages(images);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->Slots()[0].length, plain + 10 + 2) << "the image and the 2 pixels after it";
  EXPECT_EQ(bar->Slots()[1].length, TextWidth("Beta") - 2) << "no image: no room";
  // The selected tab's image at its lowered text origin (L + 2, 4).
  TRect r = TabR(0);
  auto px = Px();
  EXPECT_EQ(px.At(r.Left + 2, 4), C(clRed));
  EXPECT_EQ(px.At(r.Left + 11, 11), C(clRed));
  EXPECT_NE(px.At(r.Left + 12, 4), C(clRed));
  // A freed image list is let go.
  delete images;
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->Images(), nullptr);
  EXPECT_EQ(bar->Slots()[0].length, plain);
}

TEST_F(DocTabBar, CaptionWithCloseBoxImageAndLeadingBlankKeepsClearOfTheRightEdge) {
  // As the main window sets its tabs up: a 16-pixel image, a close box and a
  // caption starting with a blank.
  bar->SetImages(guitest::SolidImageList(form, clRed));
  for (const char* c : {" a", " b.html"}) {
    TTabCollectionItem* item = bar->DocTabs()->Add();
    item->SetImageIndex(0);
    item->SetCaption(c);
    item->SetShowClose(true);
  }
  bar->SetTabIndex(1);
  Show();
  ASSERT_EQ(bar->VisibleTabs(), 2);
  EXPECT_EQ(bar->Slots()[0].length, TextWidth("a      ") - 2 + 16 + 2 + TextWidth(" "));
  auto px = Px();
  for (int slot = 0; slot < 2; ++slot) {
    TRect r = TabR(slot);
    // The caption's ink ends at least 3 pixels before the tab's right edge.
    TRect ink = Ink(px, Rect(r.Left + 2 + 17 + 16 + 2, r.Top + 3, r.Right - 2, r.Bottom - 3),
                    {C(kSelected), C(kUnselected), C(kBack), C(clWhite)});
    ASSERT_GT(ink.Right, 0) << "slot " << slot;
    EXPECT_LE(ink.Right, r.Right - 4) << "slot " << slot << " tab " << r.Left << ".." << r.Right;
  }
}

// A bitmap of one colour whose bottom-left pixel (the transparent colour) is
// magenta.
void Fill(TBitmap& b, int w, int h, TColor c) {
  b.SetSize(w, h);
  b.Canvas()->Brush()->SetColor(c);
  b.Canvas()->FillRect(Rect(0, 0, w, h));
  b.Canvas()->SetPixels(0, h - 1, clFuchsia);
}

TEST_F(DocTabBar, BackgroundBitmapsReplaceFillsAndOutlines) {
  AddTabs({"One", "Two", "Three"});
  bar->SetTabHoverColor(clRed);
  TBitmap back, selected;
  Fill(back, 20, 20, clBlue);
  Fill(selected, 20, 20, clLime);
  bar->SetTabBackGround(&back);
  bar->SetTabBackGroundSelected(&selected);
  bar->SetTabIndex(1);
  Show();
  TRect r0 = TabR(0), r1 = TabR(1);
  guitest::MouseMove(H(), r0.Left + 5, 10);  // no hover while a background bitmap is set
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->HoverIndex(), -1);
  auto px = Px();
  // Three-sliced over the whole tab, no outline.
  EXPECT_EQ(px.At(r0.Left, 0), C(clBlue));
  EXPECT_EQ(px.At(r0.Right - 2, 10), C(clBlue));
  EXPECT_EQ(px.At(r0.Left, 19), C(kBack)) << "the transparent corner";
  // The selected tab comes last on its own bitmap, one pixel lower.
  EXPECT_EQ(px.At(r1.Left + 1, 0), C(kBack));
  EXPECT_EQ(px.At(r1.Left + 1, 1), C(clLime));
  EXPECT_EQ(px.At(r1.Left, 1), C(clLime)) << "drawn over the shared pixel";
  // No base line.
  EXPECT_EQ(px.At(2, 19), C(kBack));
}

TEST_F(DocTabBar, FocusFrameAndMeasuredLengths) {
  AddTabs({"Focus", "Other"});
  bar->SetShowFocus(true);
  bar->OnMeasureTab = [](TObject*, int, int& w) { w += 20; };
  Show();
  EXPECT_EQ(bar->Slots()[0].length, TextWidth("Focus") - 2 + 20);
  TRect r = TabR(0);
  auto px = Px();
  // Dotted black from (L + 5, T + 3) to (R - 5, B - 3), on the selected tab only.
  int on = px.Count(Rect(r.Left + 5, 3, r.Right - 5, 4), C(clBlack));
  EXPECT_GT(on, 3);
  EXPECT_LT(on, r.Width() - 10);
  EXPECT_EQ(px.At(r.Left + 5, 3), C(clBlack));
  TRect r1 = TabR(1);
  EXPECT_EQ(px.Count(Rect(r1.Left + 5, 3, r1.Right - 5, 4), C(clBlack)), 0);
}

TEST_F(DocTabBar, CloseGlyphStandsInForTheCrosses) {
  AddTabs({"a.php", "b.php"});
  bar->DocTabs()->Items(0)->SetShowClose(true);
  TBitmap glyph;
  Fill(glyph, 12, 11, clRed);
  bar->SetCloseGlyph(&glyph);
  Show();
  // On the (lowered) box of the selected tab: its top-left at (L + 4, 6).
  TRect r = TabR(0);
  auto px = Px();
  EXPECT_EQ(px.At(r.Left + 4, 6), C(clRed));
  EXPECT_EQ(px.At(r.Left + 4, 16), C(kSelected)) << "transparent corner";
  // On the bar's button: the glyph when the selected tab can close, else its
  // grey: (255 + 0 + 0) / 3 = 85, div 2 + 128 = 170.
  bar->SetCloseButtonAt(cbTabSet);
  guitest::RunUntilIdle();
  EXPECT_EQ(Px().At(400 - 14, 1), C(clRed));
  bar->SetTabIndex(1);
  guitest::RunUntilIdle();
  EXPECT_EQ(Px().At(400 - 14, 1), static_cast<COLORREF>(RGB(170, 170, 170)));
}

TEST_F(DocTabBar, HoverColours) {
  AddTabs({"Alpha", "Beta"});
  bar->SetTabHoverColor(RGB(255, 200, 0));
  Show();
  TRect r1 = TabR(1);
  guitest::MouseMove(H(), r1.Left + 5, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->HoverIndex(), 1);
  EXPECT_EQ(Px().At(r1.Right - 2, 10), static_cast<COLORREF>(RGB(255, 200, 0)));
  // Leaving the bar clears it.
  guitest::MouseMove(form->Handle(), 200, 200);
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->HoverIndex(), -1);
  EXPECT_EQ(Px().At(r1.Right - 2, 10), C(kUnselected));
}

TEST_F(DocTabBar, DragRearranging) {
  AddTabs({"A", "B", "C", "D"});
  bar->SetTabRearrange(true);
  Show();
  auto mid = [&](int slot, bool right) {
    const auto& s = bar->Slots()[static_cast<size_t>(slot)];
    int half = (s.length + 9) / 2;
    return TPoint{right ? s.start + half + 2 : s.start + 2, 10};
  };
  auto order = [&] {
    std::string s;
    for (int i = 0; i < bar->Tabs()->Count(); ++i) s += bar->Tabs()->Strings(i);
    return s;
  };
  // B onto the right half of its right neighbour: one place right.
  guitest::Drag(H(), mid(1, false), mid(2, true), 6);
  guitest::RunUntilIdle();
  EXPECT_EQ(order(), "ACBD");
  EXPECT_EQ(bar->TabIndex(), 2);
  EXPECT_NE(std::find(log.begin(), log.end(), "moved 1 2"), log.end());
  // Onto the left half of its left neighbour: one place left.
  log.clear();
  guitest::Drag(H(), mid(2, false), mid(1, false), 6);
  guitest::RunUntilIdle();
  EXPECT_EQ(order(), "ABCD");
  EXPECT_EQ(bar->TabIndex(), 1);
  // Onto the left half of the right neighbour, or onto itself: nothing.
  log.clear();
  guitest::Drag(H(), mid(1, false), mid(2, false), 6);
  guitest::Drag(H(), mid(1, false), mid(0, true), 6);  // the right half of the left neighbour
  guitest::Drag(H(), mid(1, false), TPoint{mid(1, true).X + 3, 12}, 6);
  guitest::RunUntilIdle();
  EXPECT_EQ(order(), "ABCD");
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("moved", 0) == 0; }), 0);
}

}  // namespace
