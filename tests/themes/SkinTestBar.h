#pragma once
// The form the themed items' tests put their items on: a themed toolbar on
// a dock, the theme layer started with a theme (a test theme registered
// under its name first), menus shown without animation; all of it freed
// and the layer ended after each test.

#include <gtest/gtest.h>

#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"
#include "themes/Skin.h"
#include "themes/SkinThemes.h"
#include "toolbars/BarToolbar.h"

class SkinTestBar : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  // The layer with the theme and the form with its dock and toolbar; the
  // test's own items go on before Show.
  void Start(const AnsiString& Theme, TSkinThemeClass Class = nullptr) {
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, nullptr, 0);
    StartSkinThemes();
    StartSkin();
    if (Class && !IsThemeRegistered(Theme)) RegisterTheme(Theme, Class);
    SelectThemeByName(Theme);
    form = new TForm(nullptr);
    form->SetBorderStyle(TFormBorderStyle::bsNone);
    form->SetBounds(100, 100, 700, 400);
    dock = new TBarDock(form);
    dock->SetPosition(dpTop);
    dock->SetParent(form);
    bar = new TSkinToolbar(form);
  }
  // Docks the toolbar and shows the form.
  void Show() {
    bar->SetParent(dock);
    form->Show();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
    EndSkin();
    EndSkinThemes();
    SystemParametersInfo(SPI_SETMENUANIMATION, 0, reinterpret_cast<void*>(1), 0);
  }
  TForm* form = nullptr;
  TBarDock* dock = nullptr;
  TSkinToolbar* bar = nullptr;
};
