// The theme registry and its texts, the manager's parameters and notices,
// the nexus's selection and broadcasts, and the switcher.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "platform/core/SysUtils.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinDefaultTheme.h"
#include "themes/SkinSwitcher.h"

namespace {

using Notice = std::tuple<UINT, WPARAM, LPARAM>;

// An object that records the messages it is handed.
struct Recorder : TObject {
  std::vector<Notice> got;
  std::function<void(TMessage&)> hook;
  void Dispatch(TMessage& m) override {
    got.emplace_back(m.Msg, m.WParam, m.LParam);
    if (hook) hook(m);
  }
};

// A second theme: counts its instances and can refuse to be made.
struct TTestTheme : TSkinDefaultTheme {
  static inline int live = 0;
  static inline bool refuse = false;
  explicit TTestTheme(const AnsiString& n) : TSkinDefaultTheme(n) {
    if (refuse) throw Exception("cannot make the theme");
    ++live;
  }
  ~TTestTheme() override { --live; }
};

// Raises with the text, leaving the registry for the test to check.
template <class F>
std::string Raised(F f) {
  try {
    f();
  } catch (const Exception& e) {
    return e.what();
  }
  return "(nothing raised)";
}

class SkinThemesTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    StartSkinThemes();
    StartSkin();
    RegisterTheme("Test", CreateSkinTheme<TTestTheme>);
    TTestTheme::refuse = false;
  }
  void TearDown() override {
    RemoveSkinSysChangeNotification(&rec);
    RemoveThemeNotification(&rec);
    EndSkin();
    EndSkinThemes();
    EXPECT_EQ(TTestTheme::live, 0);
  }
  Recorder rec;
};

TEST_F(SkinThemesTest, RegistryTextsAndCounts) {
  EXPECT_EQ(RegisteredThemeCount(), 3);
  EXPECT_EQ(FindThemeIndex("DEFAULT"), 0);
  EXPECT_EQ(FindThemeIndex("stripes"), 1);
  EXPECT_EQ(FindThemeIndex("test"), 2);
  EXPECT_EQ(FindThemeIndex("Missing"), -1);
  EXPECT_TRUE(IsThemeRegistered("default"));
  EXPECT_EQ(Raised([] { RegisterTheme("default", CreateSkinTheme<TTestTheme>); }),
            "Theme default is already registered");
  EXPECT_EQ(Raised([] { RegisterTheme("", CreateSkinTheme<TTestTheme>); }), "Cannot register theme");
  EXPECT_EQ(Raised([] { RegisterTheme("Other", nullptr); }), "Cannot register theme");
  EXPECT_EQ(Raised([] { AcquireTheme("Missing"); }), "Unknown theme Missing");
  EXPECT_EQ(RegisteredThemeCount(), 3);

  // The nexus holds "Default"; "Test" is made on first use only.
  EXPECT_EQ(ThemeRefCount("Default"), 1);
  EXPECT_EQ(TTestTheme::live, 0);
  TSkinTheme* a = AcquireTheme("TEST");
  TSkinTheme* b = AcquireTheme("test");
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->Name(), "Test");  // the registered spelling
  EXPECT_EQ(TTestTheme::live, 1);
  EXPECT_EQ(ThemeRefCount("Test"), 2);
  ReleaseTheme(a);
  EXPECT_EQ(a, b);  // still held
  ReleaseTheme(b);
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(TTestTheme::live, 0);
  // Released to nothing, the pointer is null, and null is no theme (not
  // the first entry that has no instance).
  EXPECT_EQ(Raised([&] { ReleaseTheme(b); }), "Cannot release theme");
  TSkinTheme* stranger = nullptr;
  {
    TTestTheme loose("Loose");
    stranger = &loose;
    EXPECT_EQ(Raised([&] { ReleaseTheme(stranger); }), "Cannot release theme");
  }
  EXPECT_EQ(ThemeRefCount("Default"), 1);
}

TEST_F(SkinThemesTest, SystemParametersAndTheirNotices) {
  AddSkinSysChangeNotification(&rec);
  EXPECT_EQ(GetSkinSysParam(3), -1);
  EXPECT_EQ(GetSkinSysParam(1), 0);
  EXPECT_EQ(GetSkinSysParam(2), 0);
  // Visual styles do not exist here: whatever the switch says.
  EXPECT_FALSE(SkinState.UseVisualStyles);
  for (HTHEME h : SkinState.ThemeData) EXPECT_EQ(h, nullptr);

  SetSkinSysParam(2, 5);
  EXPECT_EQ(GetSkinSysParam(2), 2);
  EXPECT_FALSE(SkinState.UseVisualStyles);
  EXPECT_EQ(rec.got, (std::vector<Notice>{{SKM_THEMECREATED, 1, 0}, {SKM_THEMECREATED, 2, 0}, {SKM_THEMECREATED, 3, 0}}));
  rec.got.clear();
  SetSkinSysParam(2, 7);  // still off: nothing changes
  SetSkinSysParam(1, 0);  // the same style
  SetSkinSysParam(9, 1);  // no such parameter
  EXPECT_TRUE(rec.got.empty());
  SetSkinSysParam(2, 0);
  EXPECT_EQ(GetSkinSysParam(2), 0);
  EXPECT_EQ(rec.got.size(), 3u);
}

TEST_F(SkinThemesTest, MenuColoursFollowTheFlatMenuStyle) {
  // The layer's desktop draws its menus flat.
  BOOL flat = 0;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETFLATMENU, 0, &flat, 0));
  ASSERT_TRUE(flat);
  struct Row {
    int style;
    bool useFlat;
    TColor menu, menuText;
  };
  const Row rows[] = {
      {1, false, clBtnFace, clBtnText},
      {2, true, clMenu, clMenuText},
      {0, true, clMenu, clMenuText},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.style);
    SetSkinSysParam(1, r.style);
    EXPECT_EQ(SkinState.UseFlatMenus, r.useFlat);
    EXPECT_EQ(SkinState.MenuColor, r.menu);
    EXPECT_EQ(SkinState.MenuTextColor, r.menuText);
  }
  EXPECT_EQ(SkinState.ToolbarColor, clBtnFace);
  EXPECT_EQ(SkinState.HotLightColor, clHotLight);
}

TEST_F(SkinThemesTest, LowColourAndWhiteFacesAreReadAgain) {
  const TColor face = GetSysColor(COLOR_BTNFACE);
  guitest::SetScreenBitsPerPixel(8);
  SetSkinSysParam(1, 2);
  EXPECT_TRUE(SkinState.LowColorDisplay);
  EXPECT_TRUE(SkinState.UseSimpleColors);
  guitest::SetScreenBitsPerPixel(0);
  SetSysColor(COLOR_BTNFACE, 0xFFFFFF);
  SetSkinSysParam(1, 0);
  EXPECT_FALSE(SkinState.LowColorDisplay);
  EXPECT_TRUE(SkinState.BtnFaceIsWhite);
  EXPECT_TRUE(SkinState.UseSimpleColors);
  SetSysColor(COLOR_BTNFACE, face);
  SetSkinSysParam(1, 1);
  EXPECT_FALSE(SkinState.UseSimpleColors);
}

TEST_F(SkinThemesTest, ActivationReachesThemesAndControls) {
  AddSkinSysChangeNotification(&rec);
  Recorder control;
  AddThemeNotification(&control);
  SetActiveWindow(nullptr);
  rec.got.clear();
  control.got.clear();
  TForm* form = new TForm(nullptr);
  form->SetBounds(10, 10, 120, 80);
  form->Show();
  guitest::RunUntilIdle();
  SetActiveWindow(form->Handle());
  SetActiveWindow(nullptr);
  EXPECT_EQ(rec.got, (std::vector<Notice>{{SKM_THEMECREATED, 4, 0}, {SKM_THEMECREATED, 5, 0}}));
  EXPECT_EQ(control.got, (std::vector<Notice>{{SKM_THEMECHANGE, 4, 0}, {SKM_THEMECHANGE, 5, 0}}));
  RemoveThemeNotification(&control);
  delete form;
}

TEST_F(SkinThemesTest, SelectingThemesByName) {
  AddThemeNotification(&rec);
  AddThemeNotification(&rec);  // once only
  TSkinTheme* plain = CurrentTheme;
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(GetCurrentThemeName(), "Default");

  SelectThemeByName("Nonesuch");
  EXPECT_EQ(CurrentTheme, plain);
  EXPECT_TRUE(rec.got.empty());

  SelectThemeByName("test");
  EXPECT_EQ(GetCurrentThemeName(), "Test");
  EXPECT_EQ(rec.got, (std::vector<Notice>{{SKM_THEMECHANGE, 1, 1}, {SKM_THEMECHANGE, 2, 1}, {SKM_THEMECHANGE, 3, 1}}));
  EXPECT_EQ(ThemeRefCount("Default"), 0);
  EXPECT_EQ(TTestTheme::live, 1);

  // The same theme again keeps its one instance and one reference.
  TSkinTheme* current = CurrentTheme;
  SelectThemeByName("Test");
  EXPECT_EQ(CurrentTheme, current);
  EXPECT_EQ(ThemeRefCount("Test"), 1);
  EXPECT_EQ(TTestTheme::live, 1);

  // Back to the plain theme: the other one is freed.
  SelectThemeByName("Default");
  EXPECT_EQ(TTestTheme::live, 0);
  EXPECT_EQ(ThemeRefCount("Test"), 0);

  // A theme that cannot be made leaves the current one in place.
  TTestTheme::refuse = true;
  EXPECT_THROW(SelectThemeByName("Test"), Exception);
  ASSERT_NE(CurrentTheme, nullptr);
  EXPECT_EQ(GetCurrentThemeName(), "Default");
  EXPECT_EQ(ThemeRefCount("Default"), 1);
}

TEST_F(SkinThemesTest, DesktopNoticesGoOnToControlsWithLParamZero) {
  AddThemeNotification(&rec);
  SetSkinSysParam(1, 2);
  EXPECT_EQ(rec.got, (std::vector<Notice>{{SKM_THEMECHANGE, 1, 0}, {SKM_THEMECHANGE, 2, 0}, {SKM_THEMECHANGE, 3, 0}}));
}

TEST_F(SkinThemesTest, ReceiversLeavingOrRaisingDuringABroadcast) {
  Recorder a, b, c, d;
  for (Recorder* r : {&a, &b, &c, &d}) AddThemeNotification(r);
  // a leaves on the first notice and takes c with it; b raises on each.
  a.hook = [&](TMessage& m) {
    if (m.WParam == 1) {
      RemoveThemeNotification(&a);
      RemoveThemeNotification(&c);
    }
  };
  b.hook = [](TMessage& m) { throw std::runtime_error("receiver " + std::to_string(m.WParam)); };
  std::string first;
  try {
    SelectThemeByName("Test");
  } catch (const std::runtime_error& e) {
    first = e.what();
  }
  EXPECT_EQ(first, "receiver 1");
  auto notices = [](const Recorder& r) {
    std::vector<WPARAM> w;
    for (auto& n : r.got) w.push_back(std::get<1>(n));
    return w;
  };
  EXPECT_EQ(notices(a), (std::vector<WPARAM>{1}));
  EXPECT_EQ(notices(b), (std::vector<WPARAM>{1, 2, 3}));
  EXPECT_TRUE(c.got.empty());
  EXPECT_EQ(notices(d), (std::vector<WPARAM>{1, 2, 3}));
  // The switch itself took place.
  EXPECT_EQ(GetCurrentThemeName(), "Test");

  // The same through the manager: every theme and control gets 1, 2, 3.
  for (Recorder* r : {&b, &d}) r->got.clear();
  EXPECT_THROW(SetSkinSysParam(1, 1), std::runtime_error);
  EXPECT_EQ(notices(b), (std::vector<WPARAM>{1, 2, 3}));
  EXPECT_EQ(notices(d), (std::vector<WPARAM>{1, 2, 3}));
  RemoveThemeNotification(&b);
  RemoveThemeNotification(&d);
}

TEST_F(SkinThemesTest, FrameGeometry) {
  struct HandleCase {
    TBarDragHandleStyle style;
    bool close;
    int size;
  };
  const HandleCase cases[] = {
      {TBarDragHandleStyle::dhDouble, false, 9}, {TBarDragHandleStyle::dhNone, false, 0},
      {TBarDragHandleStyle::dhSingle, false, 6}, {TBarDragHandleStyle::dhDouble, true, 14},
      {TBarDragHandleStyle::dhNone, true, 14},   {TBarDragHandleStyle::dhSingle, true, 14},
  };
  for (const HandleCase& c : cases) EXPECT_EQ(GetDragHandleSize(true, c.style, c.close), c.size);
  EXPECT_EQ(GetDragHandleSize(false, TBarDragHandleStyle::dhDouble, true), 0);
  EXPECT_EQ(GetDockedCloseButtonRect({2, 3}, 100, 14, false), (TRect{2, 3, 15, 16}));
  EXPECT_EQ(GetDockedCloseButtonRect({2, 3}, 20, 14, true), (TRect{9, 3, 22, 16}));
  EXPECT_EQ(CloseButtonOfCaption(TRect{0, 0, 100, 15}), (TRect{85, 0, 100, 15}));
}

TEST_F(SkinThemesTest, Switcher) {
  auto* s = new TSkinSwitcher(nullptr);
  int fired = 0;
  s->OnThemeChange = [&](TObject* sender) {
    EXPECT_EQ(sender, s);
    ++fired;
  };
  EXPECT_EQ(TSkinSwitcher::Count(), 1);
  EXPECT_EQ(s->Theme(), "Default");
  s->SetTheme("Nonesuch");
  EXPECT_EQ(s->Theme(), "Default");
  EXPECT_EQ(fired, 0);
  s->SetTheme("Test");
  EXPECT_EQ(GetCurrentThemeName(), "Test");
  EXPECT_EQ(fired, 3);

  SetSkinSysParam(1, 1);
  EXPECT_EQ(s->FlatMenuStyle(), TFlatMenuStyle::fmsDisable);
  EXPECT_EQ(fired, 6);  // a desktop notice reaches it too
  s->SetFlatMenuStyle(TFlatMenuStyle::fmsEnable);
  EXPECT_EQ(GetSkinSysParam(1), 2);
  s->SetFlatMenuStyle(TFlatMenuStyle::fmsAuto);
  EXPECT_EQ(GetSkinSysParam(1), 0);
  EXPECT_TRUE(s->EnableXPStyles());
  s->SetEnableXPStyles(false);
  EXPECT_EQ(GetSkinSysParam(2), 2);
  EXPECT_FALSE(s->EnableXPStyles());

  // At run time the theme stays when the last switcher goes.
  delete s;
  EXPECT_EQ(TSkinSwitcher::Count(), 0);
  EXPECT_EQ(GetCurrentThemeName(), "Test");
  // In the designer it goes back to the plain theme.
  struct DesignedSwitcher : TSkinSwitcher {
    using TSkinSwitcher::TSkinSwitcher;
    void PlaceInDesigner() { IncludeState(TComponentStateE::csDesigning); }
  };
  auto* d = new DesignedSwitcher(nullptr);
  d->PlaceInDesigner();
  delete d;
  EXPECT_EQ(GetCurrentThemeName(), "Default");
}

}  // namespace
