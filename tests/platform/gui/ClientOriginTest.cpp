// Points between a control's client area and the screen: through the
// frames, the caption and the menu bar of the form and the borders of the
// windows in between, checked against where real clicks arrive; the
// context menu at the mouse.

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/TestSupport.h"
#include "tests/platform/gui/MenuWindows.h"

namespace {

using guitest::MenuWindows;

class ClientOriginTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TMainMenu* bar = nullptr;
  TPanel* panel = nullptr;
  TImage* image = nullptr;

  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(90, 70, 420, 320);
    form->SetCaption("Origins");
    bar = new TMainMenu(form);
    auto* file = new TMenuItem(form);
    file->SetCaption("File");
    bar->Items()->Add(file);
    form->SetMenu(bar);
    panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBorderStyle(bsSingle);
    panel->SetBounds(40, 30, 300, 200);
    image = new TImage(form);
    image->SetParent(panel);
    image->SetBounds(25, 15, 100, 80);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  void ShowForm() {
    form->Show();
    guitest::RunUntilIdle();
  }
  // Clicks the screen point through the form's window; the layer finds the
  // window under it and gives the point in that window's client area.
  void ClickAtScreen(TPoint screen, guitest::Button b = guitest::Button::Left) {
    TPoint formOrigin{0, 0};
    ::ClientToScreen(form->Handle(), &formOrigin);
    guitest::Click(form->Handle(), screen.X - formOrigin.X, screen.Y - formOrigin.Y, b);
    guitest::RunUntilIdle();
  }
};

TEST_F(ClientOriginTest, ClientCornerOnTheScreenIsWhereAClickArrivesAtItsCorner) {
  ShowForm();
  // The frames are there: the client areas do not start at the sums of
  // the positions.
  ASSERT_GE(form->ClientOrigin().Y, form->Top() + GetSystemMetrics(SM_CYMENU));
  TPoint panelOrigin{0, 0};
  ::ClientToScreen(panel->Handle(), &panelOrigin);
  ASSERT_NE(panelOrigin.X, form->ClientOrigin().X + panel->Left());

  struct Case {
    const char* name;
    TControl* control;
  };
  for (const Case& c : {Case{"form", form}, Case{"panel", panel}, Case{"image", image}}) {
    SCOPED_TRACE(c.name);
    std::optional<TPoint> at;
    c.control->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int X, int Y) { at = TPoint{X, Y}; };
    const TPoint corner = c.control->ClientToScreen({0, 0});
    EXPECT_EQ(corner, c.control->ClientOrigin());
    ClickAtScreen(corner);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, (TPoint{0, 0}));
    // The inverse, away from the corner too.
    EXPECT_EQ(c.control->ScreenToClient(corner), (TPoint{0, 0}));
    const TPoint inside{corner.X + 7, corner.Y + 5};
    EXPECT_EQ(c.control->ScreenToClient(inside), (TPoint{7, 5}));
    EXPECT_EQ(c.control->ClientToScreen({7, 5}), inside);
    at.reset();
    ClickAtScreen(inside);
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, (TPoint{7, 5}));
    c.control->OnMouseDown = nullptr;
  }
}

TEST_F(ClientOriginTest, AFormWithoutItsWindowYetAnswersWithoutMakingIt) {
  // No window: no frame yet, the client area is all of the form.
  EXPECT_EQ(form->ClientOrigin(), (TPoint{90, 70}));
  EXPECT_EQ(panel->ClientToScreen({1, 2}), (TPoint{131, 102}));
  EXPECT_EQ(image->ScreenToClient({155, 115}), (TPoint{0, 0}));
  EXPECT_FALSE(form->HandleAllocated());
  EXPECT_FALSE(panel->HandleAllocated());
}

TEST_F(ClientOriginTest, ContextMenuOpensAtTheMouseAndAtTheClientCornerFromTheKeyboard) {
  TPopupMenu menu(form);
  auto* item = new TMenuItem(form);
  item->SetCaption("Item");
  menu.Items()->Add(item);
  panel->SetPopupMenu(&menu);
  std::optional<TPoint> told;
  panel->OnContextPopup = [&](TObject*, TPoint p, bool&) { told = p; };
  ShowForm();

  // A right click beside the image: the menu's corner at the mouse, the
  // control told the point in its client area.
  const TPoint mouse = panel->ClientToScreen({200, 120});
  std::optional<TRect> shown;
  auto seeMenu = [&] {
    std::vector<HWND> open = MenuWindows();
    if (open.empty()) return;
    TRect r;
    GetWindowRect(open.front(), &r);
    shown = r;
  };
  TPoint formOrigin{0, 0};
  ::ClientToScreen(form->Handle(), &formOrigin);
  guitest::Click(form->Handle(), mouse.X - formOrigin.X, mouse.Y - formOrigin.Y, guitest::Button::Right);
  guitest::Then(seeMenu);
  guitest::DialogKey(VK_ESCAPE);
  guitest::RunUntilIdle();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->TopLeft(), mouse);
  ASSERT_TRUE(told.has_value());
  EXPECT_EQ(*told, (TPoint{200, 120}));

  // The keyboard's context menu: at the corner of the client area.
  shown.reset();
  panel->SetFocus();
  guitest::RunUntilIdle();
  guitest::Key(panel->Handle(), VK_F10, guitest::Shift);
  guitest::Then(seeMenu);
  guitest::DialogKey(VK_ESCAPE);
  guitest::RunUntilIdle();
  ASSERT_TRUE(shown.has_value());
  TPoint corner{0, 0};
  ::ClientToScreen(panel->Handle(), &corner);
  EXPECT_EQ(shown->TopLeft(), corner);
}

}  // namespace
