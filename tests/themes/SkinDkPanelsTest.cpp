// Dockable panels and the multi dock: the sharing of a dock's length, the
// split and docked-resize loops under real mouse input, the frame's hit
// codes and cursors, saved sizes and the theme's colours and frames.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "platform/core/IniFiles.h"
#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/Windows.h"
#include "themes/Skin.h"
#include "themes/SkinDefaultTheme.h"
#include "themes/SkinDkPanels.h"
#include "toolbars/BarCommon.h"

namespace {

std::vector<TSkinSplitSize> Limits(std::vector<int> sizes, int min, int max, int length) {
  std::vector<TSkinSplitSize> r;
  for (int s : sizes) r.push_back(SkinBoundSplitSize(s, min, max, length));
  return r;
}

TEST(SkinDkPanelSizes, ArrangeSharesTheDocksLength) {
  struct Case {
    std::vector<int> sizes;
    int min, max, length;
    std::vector<int> expected;
  } cases[] = {
      {{100, 100, 100}, 50, 0, 240, {80, 80, 80}},       // shrinks evenly
      {{100, 100, 100}, 50, 0, 300, {100, 100, 100}},    // fits already
      {{100, 100, 100}, 50, 0, 100, {50, 50, 50}},       // mins overflow: kept
      {{100, 100, 100}, 50, 120, 400, {120, 120, 120}},  // maxes too short
      {{0, 0, 0}, 10, 0, 100, {33, 34, 33}},             // rounding carried along
      {{60, 100, 100}, 50, 0, 240, {53, 94, 93}},        // rounding carried along
      {{60, 100, 100}, 50, 0, 200, {50, 75, 75}},        // one stops at its min, the rest share on
      {{-5, 0}, 1, 0, 7, {4, 3}},                        // below the min; max 0: the length
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SkinSpreadSizes(Limits(c.sizes, c.min, c.max, c.length), c.length), c.expected)
        << "length " << c.length;
  }
  // A panel whose max lies below its min may take the whole length.
  EXPECT_EQ(SkinBoundSplitSize(500, 40, 20, 300).Max, 300);
  EXPECT_EQ(SkinBoundSplitSize(500, 40, 20, 10).Max, 40);
  // Sums near the integer limit do not overflow.
  EXPECT_EQ(SkinSpreadSizes(Limits({INT_MAX, INT_MAX}, 10, 0, 100), 100), (std::vector<int>{50, 50}));
}

TEST(SkinDkPanelSizes, SplitEdgeMovesWithinTheLimitsKeepingTheSum) {
  struct Case {
    int split, d;
    std::vector<int> expected;
  } cases[] = {
      {0, 80, {180, 50, 70}},   {0, 200, {200, 50, 50}}, {0, -80, {50, 150, 100}},
      {1, 30, {100, 130, 70}},  {1, -200, {50, 50, 200}}, {0, 0, {100, 100, 100}},
      {2, 10, {100, 100, 100}},  // no panel after the last
  };
  const auto start = Limits({100, 100, 100}, 50, 300, 300);
  for (const Case& c : cases) {
    const std::vector<int> got = SkinSplitSizes(start, c.split, c.d);
    EXPECT_EQ(got, c.expected) << c.split << " by " << c.d;
    EXPECT_EQ(got[0] + got[1] + got[2], 300);
  }
}

// Floating frames of 9 pixels: a theme switch changes the frame round a
// floating panel.
class WideFrameTheme : public TSkinDefaultTheme {
public:
  using TSkinDefaultTheme::TSkinDefaultTheme;
  void GetViewBorder(TSkinViewType ViewType, TPoint& Border) override {
    if (ViewGroup(ViewType) == 0x400 && (ViewType & svtFloating)) Border = {9, 9};
    else TSkinDefaultTheme::GetViewBorder(ViewType, Border);
  }
};

class SkinDkPanelsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    StartSkinThemes();
    StartSkin();
    if (!IsThemeRegistered("WideFrame")) RegisterTheme("WideFrame", CreateSkinTheme<WideFrameTheme>);
    SelectThemeByName("Stripes");
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 600, 420);
    top = new TSkinDock(form);
    top->SetName("TopDock");
    top->SetFixAlign(true);
    top->SetParent(form);
    multi = new TSkinMultiDock(form);
    multi->SetName("LeftMulti");
    multi->SetPosition(dpLeft);
    multi->SetFixAlign(true);
    multi->SetParent(form);
    multi->BeginUpdate();  // the panels arranged together, in DockPos order
    for (int i = 0; i < 3; ++i) {
      auto* p = new TSkinDockablePanel(form);
      p->SetName("Panel" + IntToStr(i + 1));
      p->SetCaption(u"Panel " + std::u16string(1, char16_t(u'1' + i)));
      p->SetDockPos(i * 100);
      p->SetParent(multi);
      panels.push_back(p);
    }
    multi->EndUpdate();
    topPanel = new TSkinDockablePanel(form);
    topPanel->SetName("TopPanel");
    topPanel->SetCaption(u"Messages");
    topPanel->SetDockedHeight(60);
    topPanel->SetParent(top);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    EndSkin();
    EndSkinThemes();
  }

  // The multi dock's length set to L, then each panel's limits along it
  // (window sizes) and split height.
  void Shape(int length, int min, int max, int split) {
    form->SetHeight(form->Height() + length - multi->InnerLength());
    guitest::RunUntilIdle();
    ASSERT_EQ(multi->InnerLength(), length);
    multi->BeginUpdate();
    for (TSkinDockablePanel* p : panels) {
      TPoint nc;
      p->GetDockedNCAreaSize(nc);
      p->SetMinClientHeight(min - nc.Y);
      p->SetMaxClientHeight(max ? max - nc.Y : 0);
      p->SetSplitHeight(split);
    }
    multi->EndUpdate();
    guitest::RunUntilIdle();
  }
  std::vector<int> Heights() {
    std::vector<int> r;
    for (TSkinDockablePanel* p : panels) r.push_back(p->Height());
    return r;
  }
  // A window point of a panel as a point of its client area.
  static TPoint ClientPoint(TWinControl* w, TPoint p) {
    TRect wr;
    GetWindowRect(w->Handle(), &wr);
    TPoint origin{0, 0};
    ::ClientToScreen(w->Handle(), &origin);
    return TPoint{p.X + wr.Left - origin.X, p.Y + wr.Top - origin.Y};
  }
  TPoint FormPoint(TWinControl* w, TPoint windowPoint) {
    TRect wr;
    GetWindowRect(w->Handle(), &wr);
    return form->ScreenToClient(TPoint{wr.Left + windowPoint.X, wr.Top + windowPoint.Y});
  }
  int HitAt(TWinControl* w, TPoint windowPoint) {
    TRect wr;
    GetWindowRect(w->Handle(), &wr);
    return static_cast<int>(
        SendMessage(w->Handle(), WM_NCHITTEST, 0, MAKELPARAM(wr.Left + windowPoint.X, wr.Top + windowPoint.Y)));
  }

  // Real input inside a loop: a timer on the form moves the pointer along
  // the path (form client points, left button down), runs Middle once the
  // moves are delivered, then ends the loop the given way.
  enum class End { Release, Escape, None };
  void Input(std::vector<TPoint> path, End end = End::Release, std::function<void()> middle = nullptr) {
    pending = std::move(path);
    ending = end;
    mid = std::move(middle);
    SetTimer(form->Handle(), 79, 1, [this](HWND h, UINT, UINT_PTR id, DWORD) {
      KillTimer(h, id);
      for (TPoint p : pending) guitest::MouseMove(h, p.X, p.Y, guitest::None, true);
      const TPoint last = pending.back();
      const End e = ending;
      guitest::Then([this, h, last, e] {
        if (mid) mid();
        if (e == End::Escape) guitest::Key(h, VK_ESCAPE);
        guitest::MouseUp(h, last.X, last.Y);
      });
    });
  }
  // A press on a window point of a panel's frame; the loop it starts runs.
  void Press(TWinControl* w, TPoint windowPoint) {
    const TPoint c = ClientPoint(w, windowPoint);
    guitest::MouseDown(w->Handle(), c.X, c.Y);
    guitest::RunUntilIdle();
  }

  TForm* form = nullptr;
  TSkinDock* top = nullptr;
  TSkinMultiDock* multi = nullptr;
  std::vector<TSkinDockablePanel*> panels;
  TSkinDockablePanel* topPanel = nullptr;
  std::vector<TPoint> pending;
  End ending = End::Release;
  std::function<void()> mid;
};

TEST_F(SkinDkPanelsTest, DefaultsAndSetterBounds) {
  TSkinDockablePanel p(nullptr);
  EXPECT_EQ(p.Width(), 128);
  EXPECT_EQ(p.Height(), 128);
  EXPECT_EQ(p.MinClientWidth(), 32);
  EXPECT_EQ(p.DockedWidth(), 128);
  EXPECT_EQ(p.FloatingWidth(), 0);
  EXPECT_EQ(p.DockPos(), -1);
  EXPECT_TRUE(p.FullSize());
  EXPECT_TRUE(p.CloseButtonWhenDocked());
  EXPECT_FALSE(p.DblClickUndock());
  EXPECT_TRUE(p.ShowCaptionWhenDocked());
  EXPECT_EQ(p.SupportedDocks(), (TDockKinds{TDockKind::dkStandard, TDockKind::dkMultiDock}));
  EXPECT_EQ(p.Color(), CurrentTheme->GetViewColor(p.ViewType()));
  p.SetMinClientWidth(3);
  EXPECT_EQ(p.MinClientWidth(), 8);
  p.SetDockedWidth(2);
  EXPECT_EQ(p.DockedWidth(), 8);
  p.SetSplitHeight(-4);
  EXPECT_EQ(p.SplitHeight(), 0);
  p.SetFloatingWidth(-1);
  EXPECT_EQ(p.FloatingWidth(), 8);  // not docked: at least the minimum
  p.SetColor(clRed);
  EXPECT_FALSE(p.UseThemeColor());

  // Only panels go into a multi dock.
  TButton button(nullptr);
  try {
    button.SetParent(multi);
    FAIL() << "inserted";
  } catch (const EInvalidOperation& e) {
    EXPECT_STREQ(e.what(), "Cannot insert TButton into TSkinMultiDock");
  }
  EXPECT_EQ(button.Parent(), nullptr);
  // Supported docks.
  panels[0]->SetSupportedDocks(TDockKinds{TDockKind::dkStandard});
  EXPECT_FALSE(panels[0]->CanDockTo(multi));
  EXPECT_TRUE(panels[0]->CanDockTo(top));
}

TEST_F(SkinDkPanelsTest, MultiDockSharesItsLengthAndOneThickness) {
  Shape(240, 50, 0, 100);
  EXPECT_EQ(Heights(), (std::vector<int>{80, 80, 80}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(panels[i]->Top(), 80 * i);
    EXPECT_EQ(panels[i]->DockPos(), 80 * i);
    EXPECT_EQ(panels[i]->Width(), panels[0]->Width());
  }
  TPoint nc;
  panels[0]->GetDockedNCAreaSize(nc);
  EXPECT_EQ(panels[0]->Width(), 128 + nc.X);
  EXPECT_EQ(multi->Width(), panels[0]->Width());
  // Mins overflowing the dock are kept.
  Shape(120, 50, 0, 100);
  EXPECT_EQ(Heights(), (std::vector<int>{50, 50, 50}));
  // Order by DockPos.
  panels[2]->SetDockPos(-10);
  guitest::RunUntilIdle();
  EXPECT_EQ(multi->Toolbars(0), panels[2]);
  EXPECT_EQ(panels[2]->Top(), 0);
}

TEST_F(SkinDkPanelsTest, HitCodesAndCursorsOfTheDockedFrame) {
  Shape(300, 50, 300, 100);
  const int h = GetSystemMetrics(SM_CYSMCAPTION);
  TSkinDockablePanel* mid = panels[1];
  const int w = mid->Width(), ht = mid->Height();
  struct Case {
    TWinControl* panel;
    TPoint at;
    int code;
    int cursor;
  } cases[] = {
      {mid, {w / 2, 0}, HT_DP_SPLIT_TOP, IDC_SIZENS},
      {mid, {w / 2, ht - 1}, HT_DP_SPLIT_BOTTOM, IDC_SIZENS},
      {mid, {w - 1, ht / 2}, HTRIGHT, IDC_SIZEWE},
      {mid, {w - 2, ht / 2}, HTRIGHT, IDC_SIZEWE},
      {mid, {10, 2 + h / 2}, HT_BAR_DRAG, IDC_ARROW},
      {mid, {w - 3 - (h - 1) / 2, 2 + (h - 1) / 2}, HT_BAR_CLOSE, IDC_ARROW},
      {mid, {w / 2, ht / 2}, HTCLIENT, 0},
      {panels[0], {w / 2, 0}, HTBORDER, 0},  // no neighbour above the first
      {panels[2], {w / 2, ht - 1}, HTBORDER, 0},
      {topPanel, {topPanel->Width() / 2, topPanel->Height() - 1}, HTBOTTOM, IDC_SIZENS},
      {topPanel, {2 + h / 2, 20}, HT_BAR_DRAG, IDC_ARROW},  // caption along the left in a top dock
      {topPanel, {2 + (h - 1) / 2, topPanel->Height() - 4}, HT_BAR_CLOSE, IDC_ARROW},
  };
  for (const Case& c : cases) {
    const int code = HitAt(c.panel, c.at);
    EXPECT_EQ(code, c.code) << c.panel->Name() << " " << c.at.X << "," << c.at.Y;
    if (!c.cursor) continue;
    SendMessage(c.panel->Handle(), WM_SETCURSOR, reinterpret_cast<WPARAM>(c.panel->Handle()),
                MAKELPARAM(code, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor(), LoadCursor(c.cursor)) << c.at.X << "," << c.at.Y;
  }
  // Not resizable: the far edge is no sizing edge.
  mid->SetResizable(false);
  EXPECT_NE(HitAt(mid, {w - 1, ht / 2}), HTRIGHT);
}

TEST_F(SkinDkPanelsTest, SplitDragsMoveTheEdgeLiveAndInBarMode) {
  Shape(300, 50, 300, 100);
  ASSERT_EQ(Heights(), (std::vector<int>{100, 100, 100}));
  const int w = panels[0]->Width();
  auto dragEdge = [&](int d, End end, std::function<void()> middle = nullptr) {
    const TPoint at{w / 2, panels[0]->Height() - 1};
    const TPoint f = FormPoint(panels[0], at);
    Input({TPoint{f.X, f.Y + d / 2}, TPoint{f.X, f.Y + d}}, end, std::move(middle));
    Press(panels[0], at);
    EXPECT_EQ(GetCapture(), nullptr);
  };
  auto reset = [&] { Shape(300, 50, 300, 100); };

  dragEdge(80, End::Release);
  EXPECT_EQ(Heights(), (std::vector<int>{180, 50, 70}));
  EXPECT_EQ(panels[0]->SplitHeight(), 180);
  reset();
  // Escape ends it with the sizes reached.
  dragEdge(200, End::Escape);
  EXPECT_EQ(Heights(), (std::vector<int>{200, 50, 50}));
  reset();
  // Live: the panels follow during the drag.
  std::vector<int> during;
  dragEdge(-80, End::Release, [&] { during = Heights(); });
  EXPECT_EQ(during, (std::vector<int>{50, 150, 100}));
  EXPECT_EQ(Heights(), (std::vector<int>{50, 150, 100}));

  // Bar mode: nothing moves until the release; the bar shows on screen.
  reset();
  panels[2]->SetSmoothDockedResize(false);
  const TPoint edge = FormPoint(panels[0], {0, panels[0]->Height() + 40});
  const TPoint s = form->ClientToScreen(edge);
  const TRect barRect{s.X, s.Y - 1, s.X + w, s.Y + 1};
  const guitest::Pixels before = guitest::ScreenPixels(barRect);
  int changed = 0;
  dragEdge(40, End::Release, [&] {
    during = Heights();
    const guitest::Pixels now = guitest::ScreenPixels(barRect);
    for (std::size_t i = 0; i < now.rgb.size(); ++i) changed += now.rgb[i] != before.rgb[i];
  });
  EXPECT_EQ(during, (std::vector<int>{100, 100, 100}));
  EXPECT_GT(changed, w / 2);  // the halftone bar inverts every other pixel
  EXPECT_EQ(Heights(), (std::vector<int>{140, 60, 100}));
  // The bar is gone again.
  const guitest::Pixels after = guitest::ScreenPixels(barRect);
  int left = 0;
  for (std::size_t i = 0; i < after.rgb.size(); ++i) left += after.rgb[i] != before.rgb[i];
  EXPECT_LT(left, w / 2);

  // Capture lost: the loop ends with what it reached.
  reset();
  panels[2]->SetSmoothDockedResize(true);
  dragEdge(30, End::None, [] { ReleaseCapture(); });
  EXPECT_EQ(Heights(), (std::vector<int>{130, 70, 100}));

  // A quit met in the loop ends it and stays queued.
  reset();
  dragEdge(20, End::None, [] { PostQuitMessage(7); });
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(Heights(), (std::vector<int>{120, 80, 100}));
}

TEST_F(SkinDkPanelsTest, SplitPressStartsNoLoopWhenTheRowCannotMove) {
  Shape(120, 50, 0, 100);  // mins overflow the dock
  const std::vector<int> before = Heights();
  const TPoint at{panels[0]->Width() / 2, panels[0]->Height() - 1};
  ASSERT_EQ(HitAt(panels[0], at), HT_DP_SPLIT_BOTTOM);
  Press(panels[0], at);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Heights(), before);
  guitest::MouseUp(panels[0]->Handle(), 0, 0);
  guitest::RunUntilIdle();
}

TEST_F(SkinDkPanelsTest, DockedResizeAcrossTheDock) {
  // A standard top dock: the bottom edge sets DockedHeight live.
  const int startHeight = topPanel->Height();
  TPoint nc;
  topPanel->GetDockedNCAreaSize(nc);
  std::vector<std::pair<TSkinResizingStage, int>> stages;
  topPanel->OnDockedResizing = [&](TObject*, bool vertical, int& size, TSkinResizingStage stage, bool& allow) {
    EXPECT_TRUE(vertical);
    stages.emplace_back(stage, size);
    if (size > startHeight + 50) allow = false;  // refused beyond 50 more
  };
  auto drag = [&](int d, End end, std::function<void()> middle = nullptr) {
    const TPoint at{topPanel->Width() / 2, topPanel->Height() - 1};
    const TPoint f = FormPoint(topPanel, at);
    Input({TPoint{f.X, f.Y + d / 4}, TPoint{f.X, f.Y + d / 2}, TPoint{f.X, f.Y + 3 * d / 4}, TPoint{f.X, f.Y + d}},
          end, std::move(middle));
    Press(topPanel, at);
    EXPECT_EQ(GetCapture(), nullptr);
  };
  int during = 0;
  drag(30, End::Release, [&] { during = topPanel->Height(); });
  EXPECT_EQ(during, startHeight + 30);
  EXPECT_EQ(topPanel->Height(), startHeight + 30);
  EXPECT_EQ(topPanel->DockedHeight(), startHeight + 30 - nc.Y);
  EXPECT_EQ(top->Height(), topPanel->Height());
  ASSERT_GE(stages.size(), 3u);
  EXPECT_EQ(stages.front().first, TSkinResizingStage::rsBeginResizing);
  EXPECT_EQ(stages.back().first, TSkinResizingStage::rsEndResizing);

  // Refused beyond the handler's limit: the last size it took stays.
  drag(40, End::Escape);
  EXPECT_EQ(topPanel->Height(), startHeight + 50);

  // Bar mode: applied on release; the minimum client height holds.
  topPanel->SetSmoothDockedResize(false);
  topPanel->OnDockedResizing = nullptr;
  const int h0 = topPanel->Height();
  drag(-500, End::Release, [&] { during = topPanel->Height(); });
  EXPECT_EQ(during, h0);
  EXPECT_EQ(topPanel->DockedHeight(), topPanel->MinClientHeight());

  // In the multi dock the right edge gives every panel the new thickness.
  Shape(300, 50, 300, 100);
  const int w0 = panels[1]->Width();
  const TPoint at{w0 - 1, panels[1]->Height() / 2};
  const TPoint f = FormPoint(panels[1], at);
  Input({TPoint{f.X + 20, f.Y}, TPoint{f.X + 40, f.Y}});
  Press(panels[1], at);
  for (TSkinDockablePanel* p : panels) EXPECT_EQ(p->Width(), w0 + 40);
  EXPECT_EQ(multi->Width(), w0 + 40);
  EXPECT_EQ(Heights(), (std::vector<int>{100, 100, 100}));
}

TEST_F(SkinDkPanelsTest, AToolbarDraggedOverTheMultiDockIsNotTakenInAndTheDragGoesOn) {
  auto* bar = new TSkinToolbar(form);
  bar->SetName("Bar");
  auto* item = new TSkinItem(form);
  item->SetCaption(u"Item");
  bar->Items()->Add(item);
  bar->SetDockRow(1);
  bar->SetParent(top);
  guitest::RunUntilIdle();
  ASSERT_FALSE(bar->Floating());
  const TPoint grip{4, bar->Height() / 2};
  const TPoint from = FormPoint(bar, grip);
  const TPoint over = FormPoint(multi, TPoint{multi->Width() / 2, multi->Height() / 2});
  // Over the multi dock (where the drag once stopped on the refusal) and on
  // to the top dock's free end.
  const TPoint back = FormPoint(top, TPoint{top->Width() - 60, top->Height() / 2});
  Input({TPoint{from.X + 10, from.Y + 10}, TPoint{over.X, over.Y - 10}, over, TPoint{over.X + 5, over.Y + 5}, back});
  Press(bar, grip);
  EXPECT_EQ(bar->Parent(), top);
  EXPECT_FALSE(bar->Floating());
  for (TSkinDockablePanel* p : panels) EXPECT_EQ(p->Parent(), multi);
  // Let go over the multi dock, it floats there.
  const TPoint again = FormPoint(bar, grip);
  Input({TPoint{again.X + 10, again.Y + 10}, over, TPoint{over.X + 5, over.Y + 5}});
  Press(bar, grip);
  EXPECT_NE(bar->Parent(), multi);
  EXPECT_TRUE(bar->Floating());
}

TEST_F(SkinDkPanelsTest, EachPanelKeepsItsOwnDockedWidthBesideAWiderOne) {
  TPoint nc;
  panels[0]->GetDockedNCAreaSize(nc);
  const int widths[] = {60, 150, 60};
  for (int i = 0; i < 3; ++i) panels[i]->SetDockedWidth(widths[i]);
  guitest::RunUntilIdle();
  // The widest sets the dock's thickness; the others keep their own.
  EXPECT_EQ(multi->Width(), 150 + nc.X);
  EXPECT_EQ(panels[0]->Width(), 150 + nc.X);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panels[i]->DockedWidth(), widths[i]) << i;
  const std::string path = std::string(::testing::TempDir()) + "skin-dk-widths.ini";
  std::remove(path.c_str());
  SaveDockPositionsToIni(form, path.c_str(), "");
  {
    TIniFile ini(path.c_str());
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(ini.ReadInteger(("Panel" + IntToStr(i + 1)).c_str(), "DPDockedWidth", 0), widths[i]) << i;
  }
  // The wide one leaves: the dock narrows to the others' own width.
  panels[1]->Hide();
  guitest::RunUntilIdle();
  EXPECT_EQ(multi->Width(), 60 + nc.X);
  EXPECT_EQ(panels[0]->Width(), 60 + nc.X);
  // Read back as the next start reads it: the same widths.
  panels[1]->Show();
  for (TSkinDockablePanel* p : panels) p->SetDockedWidth(100);
  LoadDockPositionsFromIni(form, path.c_str(), "");
  guitest::RunUntilIdle();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panels[i]->DockedWidth(), widths[i]) << i;
  EXPECT_EQ(multi->Width(), 150 + nc.X);
  std::remove(path.c_str());
}

TEST_F(SkinDkPanelsTest, SizesSavedAndReadBackClampedToTheScreen) {
  Shape(300, 50, 300, 100);
  // One panel floats.
  topPanel->MakeFloating(true);
  topPanel->SetFloatingWidth(210);
  topPanel->SetFloatingHeight(140);
  guitest::RunUntilIdle();
  panels[1]->SetDockedWidth(150);
  guitest::RunUntilIdle();
  const std::string path = std::string(::testing::TempDir()) + "skin-dk-panels.ini";
  std::remove(path.c_str());
  SaveDockPositionsToIni(form, path.c_str(), "");
  {
    TIniFile ini(path.c_str());
    EXPECT_EQ(ini.ReadInteger("TopPanel", "DPFloatingWidth", 0), 210);
    EXPECT_EQ(ini.ReadInteger("TopPanel", "DPFloatingHeight", 0), 140);
    EXPECT_EQ(ini.ReadInteger("Panel2", "DPSplitHeight", 0), 100);
    EXPECT_EQ(ini.ReadInteger("Panel2", "DPDockedWidth", 0), 150);
    ini.WriteInteger("Panel1", "DPDockedHeight", INT_MAX);  // damaged
    ini.DeleteKey("Panel3", "DPSplitHeight");               // missing
  }
  topPanel->SetFloatingWidth(90);
  panels[1]->SetSplitHeight(60);
  panels[2]->SetSplitHeight(77);
  LoadDockPositionsFromIni(form, path.c_str(), "");
  guitest::RunUntilIdle();
  EXPECT_EQ(topPanel->FloatingWidth(), 210);
  EXPECT_EQ(topPanel->FloatingHeight(), 140);
  EXPECT_EQ(panels[1]->SplitHeight(), 100);
  EXPECT_EQ(panels[2]->SplitHeight(), 77);
  TRect work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(panels[0]->DockedHeight(), work.Height());
  EXPECT_GE(panels[0]->DockedHeight(), panels[0]->MinClientHeight());
  std::remove(path.c_str());
}

TEST_F(SkinDkPanelsTest, ThemeColoursFrameAndAFloatingPanelKeepingItsClientSize) {
  // Docked: the client in the theme's panel colour, the caption bar along
  // the top drawn by the theme.
  TSkinDockablePanel* p = panels[0];
  const guitest::Pixels px = guitest::WindowPixels(p->Handle());
  const COLORREF panel = ColorToRGB(CurrentTheme->GetViewColor(svtPanel | svtResizable));
  TRect wr;
  GetWindowRect(p->Handle(), &wr);
  TPoint origin{0, 0};
  ::ClientToScreen(p->Handle(), &origin);
  const int clientTop = origin.Y - wr.Top;
  EXPECT_EQ(clientTop, 2 + GetSystemMetrics(SM_CYSMCAPTION));
  EXPECT_EQ(px.At(p->Width() / 2, clientTop + 10), panel);
  EXPECT_GT(px.CountNot(TRect{2, 2, p->Width() - 2, clientTop}, panel), 0);
  EXPECT_EQ(multi->Color(), CurrentTheme->GetViewColor(svtMultiDock));

  // Floating: a theme with a wider frame keeps the client size and centre.
  p->MakeFloating(true);
  guitest::RunUntilIdle();
  TBarFloatingWindowParent* fp = p->FloatingParent();
  ASSERT_NE(fp, nullptr);
  // The themed floating form, with the panel's snap distance.
  p->SetSnapDistance(12);
  auto* themed = dynamic_cast<TSkinFloatingWindowParent*>(fp);
  ASSERT_NE(themed, nullptr);
  EXPECT_EQ(themed->SnapDistance(), 12);
  const TSize client{p->Width(), p->Height()};
  const TPoint centre{fp->Left() + fp->Width() / 2, fp->Top() + fp->Height() / 2};
  const int width = fp->Width();
  SelectThemeByName("WideFrame");
  guitest::RunUntilIdle();
  EXPECT_EQ((TSize{p->Width(), p->Height()}), client);
  EXPECT_GT(fp->Width(), width);
  EXPECT_NEAR(fp->Left() + fp->Width() / 2, centre.X, 1);
  EXPECT_NEAR(fp->Top() + fp->Height() / 2, centre.Y, 1);
  EXPECT_EQ(p->Color(), CurrentTheme->GetViewColor(p->ViewType()));
}

}  // namespace
