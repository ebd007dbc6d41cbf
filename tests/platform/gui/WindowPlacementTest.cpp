// Where a form stands: its normal rectangle kept while it is maximised,
// minimised or hidden, the size kinds of WM_SIZE that give the form its
// state, and the normal cursor while a modal form runs.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"
#include "platform/gui/Windows.h"

namespace {

class WindowPlacement : public ::testing::Test {
protected:
  static void SetUpTestSuite() { Application->Initialize(); }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  // Runs the loop until the condition holds (the desktop sizes a window a
  // moment after it is asked; at most two seconds).
  template <typename F>
  static void WaitFor(F condition) {
    for (int i = 0; i < 200 && !condition(); ++i) guitest::RunFor(10);
  }
  TForm* form = nullptr;
};

TEST_F(WindowPlacement, TheNormalRectangleOutlastsMaximisingAndMinimising) {
  form = new TForm(nullptr);
  form->SetBounds(60, 50, 420, 310);
  form->Show();
  guitest::RunUntilIdle();
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(wp.rcNormalPosition, Bounds(60, 50, 420, 310));

  // Maximised by the form's state: WM_SIZE says so, the normal rectangle stays.
  form->SetWindowState(wsMaximized);
  WaitFor([&] { return form->Width() > 420; });
  EXPECT_TRUE(IsZoomed(form->Handle()));
  EXPECT_GT(form->Height(), 310);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition.Width(), 420);
  EXPECT_EQ(wp.rcNormalPosition.Height(), 310);

  // Minimised from there, then hidden: still the same normal rectangle.
  ShowWindow(form->Handle(), SW_MINIMIZE);
  guitest::RunUntilIdle();
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMINIMIZED));
  EXPECT_EQ(wp.rcNormalPosition.Width(), 420);
  ShowWindow(form->Handle(), SW_SHOWMAXIMIZED);
  WaitFor([&] { return form->Width() > 420; });
  EXPECT_FALSE(IsIconic(form->Handle()));

  // Back to normal: the old size again, and the state follows.
  form->SetWindowState(wsNormal);
  WaitFor([&] { return form->Width() == 420; });
  EXPECT_FALSE(IsZoomed(form->Handle()));
  EXPECT_EQ(form->Width(), 420);
  EXPECT_EQ(form->Height(), 310);
  EXPECT_EQ(form->WindowState(), wsNormal);

  // A normal window's new size is its normal one; hidden it stays.
  form->SetBounds(70, 60, 500, 400);
  form->Hide();
  guitest::RunUntilIdle();
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_HIDE));
  EXPECT_EQ(wp.rcNormalPosition, Bounds(70, 60, 500, 400));
  EXPECT_FALSE(GetWindowPlacement(nullptr, &wp));
}

TEST_F(WindowPlacement, AHiddenFormKeepsTheStateItIsToBeShownIn) {
  form = new TForm(nullptr);
  form->SetBounds(60, 50, 300, 200);
  form->SetWindowState(wsMaximized);
  form->HandleNeeded();
  form->SetWidth(320);  // sized while hidden
  EXPECT_EQ(form->WindowState(), wsMaximized);
  form->Show();
  WaitFor([&] { return form->Width() > 320; });
  EXPECT_TRUE(IsZoomed(form->Handle()));
  WINDOWPLACEMENT wp;
  ASSERT_TRUE(GetWindowPlacement(form->Handle(), &wp));
  EXPECT_EQ(wp.rcNormalPosition.Width(), 320);
}

TEST_F(WindowPlacement, AModalFormShowsTheNormalCursorAndGivesTheOldOneBack) {
  form = new TForm(nullptr);
  form->SetBounds(60, 50, 300, 200);
  auto* ok = new TButton(form);
  ok->SetParent(form);
  ok->SetBounds(10, 10, 75, 23);
  ok->SetModalResult(mrOk);
  std::vector<TCursor> seen;
  Screen->SetCursor(crHourGlass);
  guitest::Then([&] {
    seen.push_back(Screen->Cursor());
    guitest::Click(ok->Handle(), 5, 5);
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(seen, std::vector<TCursor>{crDefault});
  EXPECT_EQ(Screen->Cursor(), crHourGlass);

  Screen->SetCursor(crDefault);
}

TEST_F(WindowPlacement, AModalFormComesAboveAFormThatStaysOnTop) {
  auto* tool = new TForm(nullptr);
  tool->SetFormStyle(fsStayOnTop);
  tool->SetBounds(100, 100, 300, 200);
  tool->Show();
  form = new TForm(nullptr);
  form->SetBounds(120, 120, 200, 150);
  bool topMost = false;
  HWND under = nullptr;
  guitest::Then([&] {
    topMost = (GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    under = WindowFromPoint({200, 180});
    form->SetModalResult(mrCancel);
  });
  form->ShowModal();
  EXPECT_TRUE(topMost);
  EXPECT_EQ(under, form->Handle());
  EXPECT_EQ(GetWindowLong(form->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_NE(GetWindowLong(tool->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  delete tool;
}

}  // namespace
