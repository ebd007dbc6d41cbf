// The theme manager hears the desktop: a new palette (the real
// WM_SYSCOLORCHANGE the layer makes of it) brings notices 1, 2, 3 in this
// order to every theme and on to every control, and the default theme's
// colours follow. The test support changes the desktop's palette, as the
// desktop itself would.

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinDefaultTheme.h"
#include "themes/SkinUtils.h"

namespace {

struct Recorder : TObject {
  std::vector<std::tuple<UINT, WPARAM, LPARAM>> got;
  void Dispatch(TMessage& m) override { got.emplace_back(m.Msg, m.WParam, m.LParam); }
};

TEST(SkinDesktopNoticesTest, ANewPaletteIsReadAndAnnounced) {
  Application->Initialize();
  StartSkinThemes();
  StartSkin();
  Recorder theme, control;
  AddSkinSysChangeNotification(&theme);
  AddThemeNotification(&control);
  auto* plain = static_cast<TSkinDefaultTheme*>(CurrentTheme);
  guitest::RunUntilIdle();
  theme.got.clear();
  control.got.clear();

  guitest::SetDesktopButtonFace(RGB(10, 120, 30));
  guitest::RunUntilIdle();
  using N = std::vector<std::tuple<UINT, WPARAM, LPARAM>>;
  EXPECT_EQ(theme.got, (N{{SKM_THEMECREATED, 1, 0}, {SKM_THEMECREATED, 2, 0}, {SKM_THEMECREATED, 3, 0}}));
  EXPECT_EQ(control.got, (N{{SKM_THEMECHANGE, 1, 0}, {SKM_THEMECHANGE, 2, 0}, {SKM_THEMECHANGE, 3, 0}}));
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(10, 120, 30));
  EXPECT_EQ(plain->PanelColor(), SkinUtils::MixColors(RGB(10, 120, 30), clWindow, 64));

  // Nothing new: no notices.
  theme.got.clear();
  guitest::RunUntilIdle();
  EXPECT_TRUE(theme.got.empty());

  guitest::RestoreDesktopPalette();
  guitest::RunUntilIdle();
  RemoveSkinSysChangeNotification(&theme);
  RemoveThemeNotification(&control);
  EndSkin();
  EndSkinThemes();
}

}  // namespace
