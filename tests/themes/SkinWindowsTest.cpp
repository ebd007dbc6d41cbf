// Themed windows: what a toolbar shows of its dock behind it by the
// theme's rules, a dock showing its parent's background, the toolbar
// view's margins from the theme, and the floating form of a themed toolbar
// (its border through the theme, the close button lit under the pointer,
// moves put flush with the work area's edge).

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Cp1251.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/TestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinDefaultTheme.h"
#include "themes/SkinStripesTheme.h"
#include "themes/SkinUtils.h"
#include "toolbars/BarToolbar.h"

namespace {

// Stripes with floating margins of its own and a record of the last
// floating border it was asked to paint.
TSkinWindowInfo g_lastBorder;
TSkinToolbarInfo g_lastToolbar;
int g_borderCalls = 0;
class MarginTheme : public TSkinStripesTheme {
public:
  using TSkinStripesTheme::TSkinStripesTheme;
  void GetViewMargins(TSkinViewType ViewType, TSkinMargins& Margins) override {
    if (ViewType & svtFloating) Margins = {7, 9, 3, 5};
    else Margins = {1, 2, 0, 0};
  }
  void PaintToolbarNCArea(HDC DC, const TRect& R, const TSkinToolbarInfo& T) override {
    g_lastToolbar = T;
    TSkinStripesTheme::PaintToolbarNCArea(DC, R, T);
  }
  // Own shadows that leave out the toolbar item a popup drops from.
  int GetPopupShadowType() override { return 2; }
  void PaintFloatingBorder(HDC DC, const TRect& R, const TSkinWindowInfo& W) override {
    g_lastBorder = W;
    ++g_borderCalls;
    TSkinStripesTheme::PaintFloatingBorder(DC, R, W);
  }
};

// Stripes joining its popups to their items.
class JoinedTheme : public TSkinStripesTheme {
public:
  using TSkinStripesTheme::TSkinStripesTheme;
  bool GetBooleanMetrics(int Index) override { return Index == 1 || TSkinStripesTheme::GetBooleanMetrics(Index); }
};

class SkinWindowsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    guitest::SetMonitors({{TRect{0, 0, 1000, 800}, TRect{0, 0, 1000, 760}, true}});
    StartSkinThemes();
    StartSkin();
    if (!IsThemeRegistered("Stripes")) RegisterTheme("Stripes", CreateSkinTheme<TSkinStripesTheme>);
    if (!IsThemeRegistered("Margins")) RegisterTheme("Margins", CreateSkinTheme<MarginTheme>);
    if (!IsThemeRegistered("Joined")) RegisterTheme("Joined", CreateSkinTheme<JoinedTheme>);
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 600, 300);
    form->SetColor(clGreen);
    dock = new TSkinDock(form);
    dock->SetPosition(dpTop);
    dock->SetParent(form);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    EndSkin();
    EndSkinThemes();
    guitest::ResetMonitors();
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  }
  TSkinToolbar* Bar(TWinControl* parent) {
    auto* bar = new TSkinToolbar(form);
    auto* item = new TSkinItem(form);
    item->SetCaption(u"Item");
    bar->Items()->Add(item);
    bar->SetParent(parent);
    guitest::RunUntilIdle();
    return bar;
  }
  // A sub-menu item with one item on the toolbar, its popup shown without
  // animation; answers where the item is.
  TRect AddMenu(TSkinToolbar* bar, const char16_t* subCaption) {
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
    auto* menu = new TSkinSubmenuItem(form);
    menu->SetCaption(u"File");
    bar->Items()->Add(menu);
    auto* sub = new TSkinItem(form);
    sub->SetCaption(subCaption);
    menu->Add(sub);
    guitest::RunUntilIdle();
    return bar->View()->Find(menu)->BoundsRect;
  }
  // A pixel of the toolbar right of its items.
  static COLORREF Behind(TSkinToolbar* bar) {
    RedrawWindow(bar->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    guitest::RunUntilIdle();
    const guitest::Pixels px = guitest::ClientPixels(bar->Handle());
    return px.At(px.width - 5, px.height / 2);
  }
  TForm* form = nullptr;
  TSkinDock* dock = nullptr;
};

TEST_F(SkinWindowsTest, ToolbarShowsTheDockBehindItByTheThemesRules) {
  TSkinToolbar* bar = Bar(dock);
  bar->SetFullSize(true);  // room right of the item
  dock->SetColor(clRed);  // the dock leaves the theme's colour
  EXPECT_FALSE(dock->UseThemeColor());
  guitest::RunUntilIdle();
  const COLORREF red = static_cast<COLORREF>(ColorToRGB(clRed));

  // Default paints no toolbar background of its own (metric 7): the dock
  // shows through a toolbar on the theme's colour ...
  ASSERT_EQ(GetCurrentThemeName(), "Default");
  EXPECT_EQ(Behind(bar), red);
  // ... and a colour of its own covers it.
  bar->SetColor(clBlue);
  EXPECT_EQ(Behind(bar), static_cast<COLORREF>(ColorToRGB(clBlue)));
  bar->SetUseThemeColor(true);

  // Stripes paints its own: the dock stays hidden.
  SelectThemeByName("Stripes");
  guitest::RunUntilIdle();
  EXPECT_NE(Behind(bar), red);

  // A dock showing its parent's background uses a background: the
  // toolbar shows the form's colour even in Stripes, through two levels.
  dock->SetUseParentBackground(true);
  EXPECT_TRUE(dock->UsingBackground());
  const COLORREF green = static_cast<COLORREF>(ColorToRGB(clGreen));
  EXPECT_EQ(Behind(bar), green);
}

TEST_F(SkinWindowsTest, ParentBackgroundWithoutParentOrWindow) {
  TBitmap b;
  b.SetSize(10, 10);
  HDC dc = b.Canvas()->Handle();
  TSkinToolbar loose(nullptr);
  DrawParentBackground(&loose, dc, TRect{0, 0, 10, 10});
  EXPECT_EQ(GetPixel(dc, 5, 5), static_cast<COLORREF>(ColorToRGB(clBtnFace)));

  // A parent that has no window yet leaves the context alone.
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  TRect all{0, 0, 10, 10};
  FillRect(dc, &all, white);
  DeleteObject(white);
  TForm* hidden = new TForm(nullptr);
  auto* child = new TSkinToolbar(hidden);
  child->SetParent(hidden);
  ASSERT_FALSE(hidden->HandleAllocated());
  DrawParentBackground(child, dc, all);
  EXPECT_EQ(GetPixel(dc, 5, 5), 0xFFFFFFu);
  delete hidden;
}

TEST_F(SkinWindowsTest, ToolbarViewMarginsComeFromTheTheme) {
  SelectThemeByName("Margins");
  TSkinToolbar* bar = Bar(dock);
  TRect m{};
  bar->View()->GetMargins(bvoFloating, m);
  EXPECT_EQ(m, (TRect{7, 3, 9, 5}));
  bar->View()->GetMargins(bvoHorizontal, m);
  EXPECT_EQ(m, (TRect{1, 0, 2, 0}));
  // The docked layout starts after the left margin.
  guitest::RunUntilIdle();
  EXPECT_EQ(bar->View()->Viewers(0)->BoundsRect.Left, 1);
}

TEST_F(SkinWindowsTest, DockedCloseButtonIsPaintedByTheThemeWhileHeld) {
  SelectThemeByName("Margins");
  TSkinToolbar* bar = Bar(dock);
  bar->SetCloseButtonWhenDocked(true);
  guitest::RunUntilIdle();
  EXPECT_EQ(g_lastToolbar.Wnd, bar->Handle());
  EXPECT_EQ(g_lastToolbar.CloseButtonState, 1);
  // The button in client coordinates of the toolbar.
  TRect wr;
  GetWindowRect(bar->Handle(), &wr);
  TPoint origin{0, 0};
  ClientToScreen(bar->Handle(), &origin);
  TRect button = bar->GetDockedCloseButtonRect(false);
  OffsetRect(button, wr.Left - origin.X, wr.Top - origin.Y);
  const int x = (button.Left + button.Right) / 2, y = (button.Top + button.Bottom) / 2;
  int held = 0;
  guitest::MouseDown(bar->Handle(), x, y);
  guitest::Then([&] {
    held = g_lastToolbar.CloseButtonState;
    guitest::MouseUp(bar->Handle(), x + 200, y);  // let go elsewhere: not closed
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(held, 1 | 4);
  EXPECT_EQ(g_lastToolbar.CloseButtonState, 1);
  EXPECT_TRUE(bar->Visible());
}

TEST_F(SkinWindowsTest, FloatingFormIsThemedLightsItsCloseButtonAndSnaps) {
  SelectThemeByName("Margins");
  TSkinToolbar* bar = Bar(dock);
  bar->SetSnapDistance(-3);
  EXPECT_EQ(bar->SnapDistance(), 0);
  bar->SetSnapDistance(8);
  bar->SetFloatingPosition(TPoint{300, 300});
  bar->MakeFloating(true);
  guitest::RunUntilIdle();
  auto* fp = dynamic_cast<TSkinFloatingWindowParent*>(bar->FloatingParent());
  ASSERT_NE(fp, nullptr);
  EXPECT_EQ(fp->SnapDistance(), 8);
  EXPECT_GT(g_borderCalls, 0);
  EXPECT_EQ(g_lastBorder.FloatingWnd, fp->Handle());
  EXPECT_EQ(g_lastBorder.DockedWnd, bar->Handle());
  EXPECT_EQ(g_lastBorder.ViewType & svtFloating, svtFloating);
  EXPECT_EQ(g_lastBorder.CloseButtonState, 1);
  EXPECT_EQ(g_lastBorder.ClientWidth, bar->Width());

  // The pointer over the close button lights it; leaving puts it out.
  const TRect button = GetFloatingCloseButtonRect(fp->Handle(), false);
  TPoint origin{0, 0};
  ClientToScreen(fp->Handle(), &origin);
  TRect wr;
  GetWindowRect(fp->Handle(), &wr);
  const int cx = button.Left + button.Width() / 2 - (origin.X - wr.Left);
  const int cy = button.Top + button.Height() / 2 - (origin.Y - wr.Top);
  g_borderCalls = 0;
  guitest::MouseMove(fp->Handle(), cx, cy);
  guitest::RunUntilIdle();
  EXPECT_TRUE(fp->CloseButtonHot());
  EXPECT_EQ(g_lastBorder.CloseButtonState, 3);
  EXPECT_EQ(g_lastBorder.RedrawParts, 4);
  guitest::MouseMove(fp->Handle(), 5, 5);
  guitest::RunUntilIdle();
  EXPECT_FALSE(fp->CloseButtonHot());
  EXPECT_EQ(g_lastBorder.CloseButtonState, 1);

  // A move to 3 pixels from the work area's right edge lands flush; a
  // resize there does not snap.
  const int w = fp->Width();
  bar->SetFloatingPosition(TPoint{1000 - w - 3, 400});
  EXPECT_EQ(fp->Left(), 1000 - w);
  EXPECT_EQ(fp->Top(), 400);
  fp->SetBounds(1000 - w - 13, 753 - fp->Height(), w + 10, fp->Height());
  EXPECT_EQ(fp->Left(), 1000 - w - 13);
  EXPECT_EQ(fp->Top(), 753 - fp->Height());
  // Nearer than the distance to the bottom of the work area: flush.
  fp->SetBounds(fp->Left(), 755 - fp->Height(), fp->Width(), fp->Height());
  EXPECT_EQ(fp->Top(), 760 - fp->Height());

  // A switch paints the form's frame again, also when its size stays.
  g_borderCalls = 0;
  SelectThemeByName("Margins");
  guitest::RunUntilIdle();
  EXPECT_GT(g_borderCalls, 0);
  EXPECT_EQ(g_lastBorder.RedrawParts, 7);
}

TEST_F(SkinWindowsTest, PopupsAreThemedShadowedAndFollowASwitch) {
  SelectThemeByName("Stripes");
  TSkinToolbar* bar = Bar(dock);
  const TRect r = AddMenu(bar, u"Open");

  TSkinViewType type = 0;
  bool framed = false, shadowed = false, shadowMoved = false, defaultShadowless = false, repainted = false;
  guitest::Click(bar->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  guitest::Then([&] {
    auto* popup = dynamic_cast<TSkinPopupWindow*>(bar->View()->OpenViewerWindow);
    if (!popup) return;
    type = GetWinViewType(popup->Handle());
    UpdateWindow(popup->Handle());  // its first paint may still be due
    // The theme's border: the dark outer line of Stripes.
    const guitest::Pixels px = guitest::WindowPixels(popup->Handle());
    const COLORREF outer = static_cast<COLORREF>(ColorToRGB(SkinUtils::MixColors(clBtnShadow, clBlack, 127)));
    framed = px.At(0, px.height / 2) == outer && px.At(px.width / 2, 0) == outer;
    // Stripes shadows its popups itself, beneath them.
    shadowed = popup->Shadow() && popup->Shadow()->Count() > 0;
    if (shadowed) {
      // Made again where the popup went.
      const int before = popup->Shadow()->Shadow(0)->Left();
      popup->SetBounds(popup->Left() + 20, popup->Top() + 10, popup->Width(), popup->Height());
      shadowMoved = popup->Shadow() && popup->Shadow()->Count() > 0 && popup->Shadow()->Shadow(0)->Left() == before + 20;
    }
    // A switch while it shows: Default asks the system for shadows, and
    // the border is painted again in its look.
    SelectThemeByName("Default");
    defaultShadowless = popup->Shadow() == nullptr;
    const guitest::Pixels after = guitest::WindowPixels(popup->Handle());
    repainted = after.At(0, after.height / 2) != outer;
    guitest::Key(popup->Handle(), VK_ESCAPE);
    guitest::Key(bar->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(type, svtPopup);
  EXPECT_TRUE(framed);
  EXPECT_TRUE(shadowed);
  EXPECT_TRUE(shadowMoved);
  EXPECT_TRUE(defaultShadowless);
  EXPECT_TRUE(repainted);
  EXPECT_EQ(bar->View()->OpenViewerWindow, nullptr);
}

TEST_F(SkinWindowsTest, ShadowTypeTwoLeavesOutTheToolbarItem) {
  SelectThemeByName("Margins");
  TSkinToolbar* bar = Bar(dock);
  const TRect r = AddMenu(bar, u"Open a rather long name");
  TRect item = r;
  const TPoint origin = bar->ClientOrigin();
  OffsetRect(item, origin.X, origin.Y);

  bool matches = false, differs = false;
  guitest::Click(bar->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  guitest::Then([&] {
    auto* popup = dynamic_cast<TSkinPopupWindow*>(bar->View()->OpenViewerWindow);
    if (popup && popup->Shadow()) {
      TRect bounds;
      GetWindowRect(popup->Handle(), &bounds);
      const int size = TShadows::EffectiveSize(4, false);
      const auto strips = TShadows::Layout(bounds, item, size);
      matches = static_cast<int>(strips.size()) == popup->Shadow()->Count();
      for (int i = 0; matches && i < popup->Shadow()->Count(); ++i)
        matches = popup->Shadow()->Shadow(i)->BoundsRect() == strips[static_cast<size_t>(i)].bounds;
      // Not the shadow of the popup alone.
      const auto alone = TShadows::Layout(bounds, TRect{}, size);
      differs = alone.size() != strips.size();
      for (size_t i = 0; !differs && i < alone.size(); ++i) differs = !(alone[i].bounds == strips[i].bounds);
    }
    guitest::Key(bar->Handle(), VK_ESCAPE);
    guitest::Key(bar->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  EXPECT_TRUE(matches);
  EXPECT_TRUE(differs);
}

TEST_F(SkinWindowsTest, APopupGoneBeforeItsNoticeGetsNoShadow) {
  SelectThemeByName("Stripes");
  SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  auto* item = new TSkinSubmenuItem(form);
  auto* sub = new TSkinItem(form);
  sub->SetCaption(u"Sub");
  item->Add(sub);
  // Shown at a point, sliding down: the notice that makes the shadow comes
  // at the end of the animation, after the popup is gone.
  TWinControl* popup = item->CreatePopup(nullptr, nullptr, bpaLeft, TPoint{200, 200}, false, false, false);
  ASSERT_NE(popup, nullptr);
  auto* skin = dynamic_cast<TSkinPopupWindow*>(popup);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->Shadow(), nullptr);
  delete popup;
  guitest::RunFor(300);  // past the animation's end
  delete item;

  // Shown at once, the notice comes with the showing.
  SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
  item = new TSkinSubmenuItem(form);
  sub = new TSkinItem(form);
  sub->SetCaption(u"Sub");
  item->Add(sub);
  popup = item->CreatePopup(nullptr, nullptr, bpaLeft, TPoint{200, 200}, false, false, false);
  ASSERT_NE(popup, nullptr);
  guitest::RunUntilIdle();
  EXPECT_NE(dynamic_cast<TSkinPopupWindow*>(popup)->Shadow(), nullptr);
  delete popup;
  delete item;
}

TEST_F(SkinWindowsTest, TheChevronIsThemedAndHidesTheTail) {
  SelectThemeByName("Stripes");
  auto* bar = new TSkinToolbar(form);
  bar->SetChevronPriorityForNewItems(bcpLowest);
  for (const char16_t* c : {u"One", u"Two", u"Three", u"Four", u"Five", u"Six"}) {
    auto* i = new TSkinItem(form);
    i->SetCaption(c);
    bar->Items()->Add(i);
  }
  bar->SetParent(dock);
  guitest::RunUntilIdle();
  ASSERT_NE(dynamic_cast<TSkinChevronItem*>(bar->ChevronItem()), nullptr);
  ASSERT_NE(dynamic_cast<TSkinToolbarView*>(bar->View()), nullptr);
  form->SetBounds(100, 100, bar->Width() / 2, 300);
  guitest::RunUntilIdle();
  TBarItemViewer* chevron = bar->View()->Find(bar->ChevronItem());
  ASSERT_TRUE(chevron->Show);
  ASSERT_NE(dynamic_cast<TSkinChevronItemViewer*>(chevron), nullptr);
  // The first stays, the last goes.
  EXPECT_TRUE(bar->View()->Find(bar->Items()->GetItem(0))->Show);
  EXPECT_FALSE(bar->View()->Find(bar->Items()->GetItem(5))->Show);
  const TSkinItemInfo quiet = static_cast<TSkinChevronItemViewer*>(chevron)->ItemInfo(false, false);
  EXPECT_EQ(quiet.ViewType, bar->ViewType());
  EXPECT_EQ(quiet.ItemOptions, sioToolbarStyle);
  EXPECT_EQ(quiet.HoverKind, 0);
  const TSkinItemInfo pushed = static_cast<TSkinChevronItemViewer*>(chevron)->ItemInfo(true, true);
  EXPECT_EQ(pushed.HoverKind, 2);
  EXPECT_TRUE(pushed.Pushed);
  EXPECT_TRUE(pushed.IsPopupParent);

  // Its popup is the themed chevron popup.
  const TRect cr = chevron->BoundsRect;
  TSkinViewType type = 0;
  guitest::Click(bar->Handle(), (cr.Left + cr.Right) / 2, (cr.Top + cr.Bottom) / 2);
  guitest::Then([&] {
    if (TWinControl* w = bar->View()->OpenViewerWindow) type = GetWinViewType(w->Handle());
    guitest::Key(bar->Handle(), VK_ESCAPE);
    guitest::Key(bar->Handle(), VK_ESCAPE);
  });
  guitest::RunUntilIdle();
  EXPECT_EQ(type, svtChevronPopup);
}

TEST_F(SkinWindowsTest, AJoiningThemeOverlapsTheItemByOnePixel) {
  // A menu item's and the chevron's popup: their top, and the item's
  // bottom, on the screen.
  auto opened = [&](const char* theme) {
    SelectThemeByName(theme);
    auto* bar = new TSkinToolbar(form);
    for (const char16_t* c : {u"One", u"Two", u"Three", u"Four", u"Five", u"Six"}) {
      auto* i = new TSkinItem(form);
      i->SetCaption(c);
      bar->Items()->Add(i);
    }
    bar->SetParent(dock);
    AddMenu(bar, u"Open");
    bar->Items()->Move(bar->Items()->Count() - 1, 0);
    guitest::RunUntilIdle();
    std::vector<int> gaps;
    auto open = [&](TBarCustomItem* item) {
      TBarItemViewer* v = bar->View()->Find(item);
      TRect r = v->BoundsRect;
      guitest::Click(bar->Handle(), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
      guitest::Then([&, r] {
        if (TWinControl* w = bar->View()->OpenViewerWindow) {
          TPoint bottom{0, r.Bottom};
          ClientToScreen(bar->Handle(), &bottom);
          gaps.push_back(w->Top() - bottom.Y);
        }
        guitest::Key(bar->Handle(), VK_ESCAPE);
        guitest::Key(bar->Handle(), VK_ESCAPE);
      });
      guitest::RunUntilIdle();
    };
    open(bar->Items()->GetItem(0));
    form->SetBounds(100, 100, bar->Width() / 2, 300);
    guitest::RunUntilIdle();
    if (bar->View()->Find(bar->ChevronItem())->Show) open(bar->ChevronItem());
    delete bar;
    form->SetBounds(100, 100, 600, 300);
    guitest::RunUntilIdle();
    return gaps;
  };
  EXPECT_EQ(opened("Stripes"), (std::vector<int>{0, 0}));
  EXPECT_EQ(opened("Joined"), (std::vector<int>{-1, -1}));
}

}  // namespace
