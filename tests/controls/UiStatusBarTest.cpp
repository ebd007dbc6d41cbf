// The status bar: the grip (drawn, pressed, its cursor, absent on dialogs
// and maximised forms), simple mode, AutoStyle, proportional panes.

#include <gtest/gtest.h>

#include <vector>

#include "controls/UiPanel.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

class UiStatusBarTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TUiStatusBar* bar = nullptr;
  std::vector<WPARAM> sysCommands;
  bool passSysCommands = false;  // on to the layer, which sizes the form
  TWndMethod oldProc;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 400, 200);
    form->SetBorderStyle(bsSizeable);
    oldProc = form->WindowProc;
    form->WindowProc = [this](TMessage& m) {
      if (m.Msg == WM_SYSCOMMAND && (m.WParam & 0xFFF0) == 0xF000) {
        sysCommands.push_back(m.WParam);
        if (!passSysCommands) return;
      }
      oldProc(m);
    };
    bar = new TUiStatusBar(form);
    bar->SetParent(form);
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  TLabel* Pane(int width) {
    auto* p = new TLabel(form);
    p->SetParent(bar);
    p->SetWidth(width);
    p->SetAlign(alLeft);
    return p;
  }
  guitest::Pixels Shot() {
    form->Show();
    guitest::RunUntilIdle();
    return guitest::ClientPixels(bar->Handle());
  }
};

TEST_F(UiStatusBarTest, LooksAndPlacesItsPanes) {
  EXPECT_EQ(bar->Align(), alBottom);
  EXPECT_EQ(bar->Height(), 19);
  EXPECT_TRUE(bar->AutoStyle());
  EXPECT_EQ(bar->BorderOuter(), fsNone);
  form->Show();
  auto* pane = Pane(100);
  guitest::RunUntilIdle();
  // The panes are aligned from one pixel left of the bar, one down.
  EXPECT_EQ(pane->Left(), -1);
  EXPECT_EQ(pane->Top(), 1);
  EXPECT_EQ(pane->Height(), 19);
  bar->SetBorderOuter(fsLowered);
  EXPECT_FALSE(bar->AutoStyle());
}

TEST_F(UiStatusBarTest, GripDotsPressAndCursor) {
  auto px = Shot();
  ASSERT_TRUE(bar->GripAllowed());
  int w = bar->Width();
  // r = Width: highlight squares at (r - 4, b - 4) ..., b = 19; the shadow
  // ones a pixel up and left.
  int r = w, b = 19;
  EXPECT_EQ(px.At(r - 4 + 1, b - 4 + 1), Ref(clBtnHighlight));
  EXPECT_EQ(px.At(r - 5, b - 5), Ref(clBtnShadow));
  EXPECT_EQ(px.At(r - 11, b - 3), Ref(clBtnHighlight));
  EXPECT_EQ(px.At(r - 13, b - 5), Ref(clBtnShadow));
  EXPECT_EQ(px.At(r - 13, b - 13), Ref(bar->Color()));  // no seventh dot
  guitest::MouseMove(bar->Handle(), w - 5, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(GetCursor(), CursorHandle(crSizeNWSE));
  guitest::MouseMove(bar->Handle(), 50, 10);
  guitest::RunUntilIdle();
  EXPECT_NE(GetCursor(), CursorHandle(crSizeNWSE));
  guitest::MouseDown(bar->Handle(), w - 5, 10);
  guitest::RunUntilIdle();
  guitest::MouseUp(bar->Handle(), w - 5, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(sysCommands, std::vector<WPARAM>{0xF008});
  EXPECT_EQ(GetCapture(), nullptr);
  guitest::Click(bar->Handle(), 40, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(sysCommands.size(), 1u);
  // A pane reaching the bar's right edge lets the grip work through it.
  auto* last = Pane(60);
  last->SetAlign(alRight);
  int clicks = 0;
  last->OnClick = [&](TObject*) { ++clicks; };
  guitest::RunUntilIdle();
  guitest::Click(bar->Handle(), w - 5, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(sysCommands.size(), 2u);
  EXPECT_EQ(clicks, 0);
  guitest::Click(bar->Handle(), w - 40, 10);
  guitest::RunUntilIdle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sysCommands.size(), 2u);
}

TEST_F(UiStatusBarTest, TheGripStaysThroughPaintsBesideItAndIsDrawnAgainWhereItsPlaceIsPainted) {
  auto px = Shot();
  ASSERT_TRUE(bar->GripAllowed());
  const int r = bar->Width(), b = 19;
  // The grip's pixels covered with something else: a paint beside the grip
  // leaves them as they are, one over them draws the grip again.
  HDC dc = GetDC(bar->Handle());
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  TRect grip = Rect(r - 14, b - 14, r, b);
  FillRect(dc, &grip, red);
  DeleteObject(red);
  ReleaseDC(bar->Handle(), dc);
  struct Case {
    TRect invalid;
    bool gripBack;
  } cases[] = {{Rect(0, 0, 60, 19), false}, {Rect(r - 20, 0, r - 12, 19), true}, {Rect(r - 3, b - 3, r, b), true}};
  for (const Case& c : cases) {
    InvalidateRect(bar->Handle(), &c.invalid, false);
    guitest::RunUntilIdle();
    px = guitest::ClientPixels(bar->Handle());
    EXPECT_EQ(px.At(r - 5, b - 5), c.gripBack ? Ref(clBtnShadow) : COLORREF(RGB(255, 0, 0)))
        << c.invalid.Left << "," << c.invalid.Top;
  }
}

TEST_F(UiStatusBarTest, NoGripOnDialogsOrMaximisedForms) {
  form->SetBorderStyle(bsDialog);
  auto px = Shot();
  EXPECT_FALSE(bar->GripAllowed());
  int w = bar->Width();
  EXPECT_EQ(px.Count(Rect(w - 14, 0, w, 19), Ref(clBtnShadow)), 0);
  guitest::Click(bar->Handle(), w - 5, 10);
  guitest::RunUntilIdle();
  EXPECT_TRUE(sysCommands.empty());
  form->SetBorderStyle(bsSizeable);
  form->SetWindowState(TWindowState::wsMaximized);
  bar->Invalidate();  // checked again at the next paint
  px = Shot();
  // (A desktop without a window manager may leave the form as it was.)
  EXPECT_EQ(bar->GripAllowed(), form->WindowState() != TWindowState::wsMaximized);
  form->SetWindowState(TWindowState::wsNormal);
  bar->Invalidate();
  px = Shot();
  EXPECT_TRUE(bar->GripAllowed());
  bar->SetShowSizeGrip(false);
  px = Shot();
  w = bar->Width();
  EXPECT_EQ(px.Count(Rect(w - 14, 0, w, 19), Ref(clBtnShadow)), 0);
}

TEST_F(UiStatusBarTest, SimpleModeHidesEveryPaneAndBringsThemBack) {
  auto* a = Pane(100);
  auto* b = Pane(80);
  b->SetVisible(false);
  bar->SetSimpleCaption("Ready");
  bar->SetSimpleStatus(true);
  EXPECT_FALSE(a->Visible());
  auto px = Shot();
  // The flat frame leaves its corners open; the caption inside it.
  TColor flat = AdjustColor(clBtnShadow, 30);
  EXPECT_EQ(px.At(0, 5), Ref(flat));
  EXPECT_EQ(px.At(0, 2), Ref(bar->Color()));  // the corner at (0, 2)
  EXPECT_EQ(px.At(1, 2), Ref(flat));
  EXPECT_GT(px.CountNot(Rect(2, 4, 60, 17), Ref(bar->Color())), 10);
  bar->SetSimpleStatus(false);
  EXPECT_TRUE(a->Visible());
  EXPECT_TRUE(b->Visible());  // hidden before, shown too
}

TEST_F(UiStatusBarTest, PanesScaleWithTheBar) {
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 60, 400, 200);
  form->Show();
  bar->SetAutoScalePanes(true);
  auto* p = Pane(100);
  guitest::RunUntilIdle();
  ASSERT_EQ(bar->Width(), 400);
  form->SetWidth(500);
  guitest::RunUntilIdle();
  EXPECT_EQ(p->Width(), 125);
  form->SetWidth(100);
  guitest::RunUntilIdle();
  EXPECT_GE(p->Width(), 0);
}

TEST_F(UiStatusBarTest, PanesWiderThanTheBarScaleToo) {
  form->SetBorderStyle(bsNone);
  form->SetBounds(60, 60, 400, 200);
  form->Show();
  bar->SetAutoScalePanes(true);
  std::vector<TLabel*> panes;
  for (int i = 0; i < 5; ++i) panes.push_back(Pane(100));
  guitest::RunUntilIdle();
  ASSERT_EQ(bar->Width(), 400);
  form->SetWidth(500);
  guitest::RunUntilIdle();
  for (TLabel* p : panes) EXPECT_EQ(p->Width(), 125);
}

TEST_F(UiStatusBarTest, ABarFirstSizedFromNothingKeepsItsPanes) {
  auto* f = new TForm(nullptr);
  f->SetBorderStyle(bsNone);
  f->SetBounds(10, 10, 0, 100);
  auto* sb = new TUiStatusBar(f);
  sb->SetParent(f);
  sb->SetAutoScalePanes(true);
  auto* p = new TLabel(f);
  p->SetParent(sb);
  p->SetWidth(60);
  p->SetAlign(alLeft);
  f->Show();
  guitest::RunUntilIdle();
  f->SetWidth(300);
  guitest::RunUntilIdle();
  EXPECT_EQ(p->Width(), 60);
  delete f;
}

TEST_F(UiStatusBarTest, AGripDragSizesTheForm) {
  // The pointer's later positions are given over a window that stays put
  // behind the form (the form and its bar grow under them).
  TForm pad(nullptr);
  pad.SetBorderStyle(bsNone);
  pad.SetBounds(0, 0, 1000, 700);
  pad.Show();
  Shot();
  passSysCommands = true;
  TRect before;
  GetWindowRect(form->Handle(), &before);
  const int w = bar->Width();
  TPoint press{w - 5, 10};
  ClientToScreen(bar->Handle(), &press);
  TPoint origin{0, 0};
  ClientToScreen(pad.Handle(), &origin);
  guitest::MouseDown(bar->Handle(), w - 5, 10);
  guitest::MouseMove(pad.Handle(), press.X - origin.X + 30, press.Y - origin.Y + 20, guitest::None, true);
  guitest::MouseUp(pad.Handle(), press.X - origin.X + 60, press.Y - origin.Y + 40);
  guitest::RunUntilIdle();
  TRect after;
  GetWindowRect(form->Handle(), &after);
  EXPECT_EQ(sysCommands, std::vector<WPARAM>{0xF008});
  EXPECT_EQ(after.Left, before.Left);
  EXPECT_EQ(after.Top, before.Top);
  EXPECT_EQ(after.Width(), before.Width() + 60);
  EXPECT_EQ(after.Height(), before.Height() + 40);
  EXPECT_EQ(bar->Width(), w + 60);  // the bar follows the form
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
