// The framed panel on a form: frame layers and their pixels, grid, caption,
// transparency, growing inwards, the two strips repainted on a resize, the
// children's enabled states, the frame controller and the dock manager.

#include <gtest/gtest.h>

#include "controls/UiPanel.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

// Turns a palette colour such as clBtnFace into the RGB value the system currently uses, since
// captured pixels hold real RGB values and not system colour constants.
COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

class UiPanelTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(40, 40, 400, 300);
    form->SetColor(clBtnFace);
  }
  void TearDown() override {
    // The form owns every panel made with it as owner, so this frees them all. Messages still
    // queued are then drained so that none reach the next test.
    delete form;
    guitest::RunUntilIdle();
  }
  // The form is both owner and parent. White makes any frame, grid or caption pixel stand out from
  // the panel's own surface.
  TUiPanel* MakePanel(int l, int t, int w, int h) {
    auto* p = new TUiPanel(form);
    p->SetParent(form);
    p->SetBounds(l, t, w, h);
    p->SetColor(clWhite);
    return p;
  }
  // Showing the form and running the queue until idle lets pending paints finish before the
  // capture. Coordinates in the result are relative to the control's client area, and a capture is
  // a snapshot, so tests take a new one after each property change.
  guitest::Pixels Shot(TWinControl* c) {
    form->Show();
    guitest::RunUntilIdle();
    return guitest::ClientPixels(c->Handle());
  }
};

TEST_F(UiPanelTest, StatusFrameWithBevelWidthThreeOnTheChosenSides) {
  auto* p = MakePanel(10, 10, 100, 60);
  p->SetBorderOuter(fsStatus);
  p->SetBevelWidth(3);
  p->SetBorderShadow(clNavy);
  p->SetBorderHighlight(clYellow);
  p->SetBorderSides(TSides{sdLeft, sdTop});
  auto px = Shot(p);
  // The three bevel pixels are 0 to 2 on the left and top, both in the shadow colour, so pixel 3
  // is already the panel's surface.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(px.At(i, 30), Ref(clNavy)) << i;
    EXPECT_EQ(px.At(50, i), Ref(clNavy)) << i;
  }
  EXPECT_EQ(px.At(3, 30), Ref(clWhite));
  EXPECT_EQ(px.At(99, 30), Ref(clWhite));  // no right side
  EXPECT_EQ(px.At(50, 59), Ref(clWhite));
  p->SetBorderSides(AllSides);
  px = Shot(p);
  // Right and bottom take the highlight colour. In a panel 100 wide the bevel covers x = 97 to 99,
  // which leaves 96 white.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(px.At(99 - i, 30), Ref(clYellow)) << i;
    EXPECT_EQ(px.At(50, 59 - i), Ref(clYellow)) << i;
  }
  EXPECT_EQ(px.At(96, 30), Ref(clWhite));
}

// The layers add up from the outside in: 2 pixels of raised frame, 3 of band and 1 of flat frame
// make 6. An alClient child in the 120 by 80 panel therefore gets (6, 6, 114, 74).
TEST_F(UiPanelTest, LayersBandAndFlatTintPlaceTheChildren) {
  auto* p = MakePanel(10, 10, 120, 80);
  p->SetBorderOuter(fsRaised);
  p->SetBorderWidth(3);
  p->SetBorderColor(clRed);
  p->SetBorderInner(fsFlat);
  p->SetFlatColor(clBtnShadow);
  auto* child = new TPanel(form);
  child->SetParent(p);
  child->SetAlign(alClient);
  auto px = Shot(p);
  EXPECT_EQ(px.At(0, 40), Ref(cl3DLight));
  EXPECT_EQ(px.At(1, 40), Ref(clBtnHighlight));
  for (int x = 2; x < 5; ++x) EXPECT_EQ(px.At(x, 40), Ref(clRed)) << x;
  // No adjustment has been set yet, so this checks the default, which lightens the flat colour by
  // 30. A negative value darkens it and 0 leaves it as given.
  EXPECT_EQ(px.At(5, 40), Ref(LightenColor(clBtnShadow, 30)));
  EXPECT_EQ(child->BoundsRect(), Rect(6, 6, 114, 74));
  p->SetFlatColorAdjustment(-30);
  px = Shot(p);
  EXPECT_EQ(px.At(5, 40), Ref(DarkenColor(clBtnShadow, 30)));
  p->SetFlatColorAdjustment(0);
  // The bold flat frame is 2 pixels thick instead of 1, so the child moves in by one more pixel on
  // each side.
  p->SetBorderInner(fsFlatBold);
  px = Shot(p);
  EXPECT_EQ(px.At(5, 40), Ref(clBtnShadow));
  EXPECT_EQ(child->BoundsRect(), Rect(7, 7, 113, 73));
}

TEST_F(UiPanelTest, GridDotsLinesAndNoneAtSpacingZero) {
  auto* p = MakePanel(10, 10, 60, 40);
  p->SetBorderOuter(fsNone);
  p->SetShowGrid(true);
  p->SetGridColor(clBlue);
  auto px = Shot(p);
  // Dots at (-1 + 8i, -1 + 8j).
  EXPECT_EQ(px.At(7, 7), Ref(clBlue));
  EXPECT_EQ(px.At(15, 31), Ref(clBlue));
  EXPECT_EQ(px.At(8, 7), Ref(clWhite));
  // Visible columns are x = 7, 15, ... 55, seven in a width of 60, and rows are y = 7, 15, ... 39,
  // five in a height of 40. The first dot position, -1, lies outside the panel.
  EXPECT_EQ(px.Count(Rect(0, 0, 60, 40), Ref(clBlue)), 7 * 5);
  // Style 2 draws unbroken lines, so column 7 is blue at both the first and the last row.
  p->SetGridStyle(2);
  px = Shot(p);
  EXPECT_EQ(px.At(7, 0), Ref(clBlue));
  EXPECT_EQ(px.At(7, 39), Ref(clBlue));
  EXPECT_EQ(px.At(0, 15), Ref(clBlue));
  // Style 1 skips pixels along the line: in column 7, row 1 is set and row 2 is not.
  p->SetGridStyle(1);
  px = Shot(p);
  EXPECT_EQ(px.At(7, 1), Ref(clBlue));
  EXPECT_EQ(px.At(7, 2), Ref(clWhite));
  // No columns: no dots, no vertical lines; the caption is still drawn.
  p->SetGridStyle(0);
  p->SetGridXSize(0);
  p->SetCaption("Grid");
  px = Shot(p);
  EXPECT_EQ(px.Count(Rect(0, 0, 60, 40), Ref(clBlue)), 0);
  EXPECT_GT(px.CountNot(Rect(0, 0, 60, 40), Ref(clWhite)), 10);
}

// The rows holding something other than the panel colour.
std::pair<int, int> InkRows(const guitest::Pixels& px, int w, int h, COLORREF bg) {
  // Both stay -1 when every row is plain background. Otherwise they are the first and last inked
  // rows, both inclusive.
  int top = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    if (px.CountNot(Rect(0, y, w, y + 1), bg) > 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  return {top, bottom};
}

TEST_F(UiPanelTest, CaptionPlacedInBothDirectionsAndEtchedWhenDisabled) {
  auto* p = MakePanel(10, 10, 200, 100);
  p->SetBorderOuter(fsNone);
  p->SetColor(clBtnFace);
  p->SetCaption("Caption");
  // Colour, face and height are fixed because the limits below depend on the text size. The
  // negative height asks for a character height of 20 pixels rather than a cell height.
  p->Font()->SetColor(clBlack);
  p->Font()->SetName("Arial");
  p->Font()->SetHeight(-20);
  p->SetVerticalAlignment(avTop);
  p->SetAlignment(taLeftJustify);
  auto px = Shot(p);
  auto rows = InkRows(px, 200, 100, Ref(clBtnFace));
  EXPECT_LT(rows.first, 6);
  // Left-justified from R.Left + 1.
  int firstCol = -1;
  for (int x = 0; x < 200 && firstCol < 0; ++x)
    if (px.CountNot(Rect(x, 0, x + 1, 100), Ref(clBtnFace)) > 0) firstCol = x;
  EXPECT_GE(firstCol, 1);
  EXPECT_LE(firstCol, 3);
  p->SetVerticalAlignment(avBottom);
  px = Shot(p);
  rows = InkRows(px, 200, 100, Ref(clBtnFace));
  EXPECT_GT(rows.second, 90);
  EXPECT_LT(rows.second, 100);
  p->SetVerticalAlignment(avCenter);
  px = Shot(p);
  rows = InkRows(px, 200, 100, Ref(clBtnFace));
  EXPECT_NEAR((rows.first + rows.second) / 2, 50, 4);
  EXPECT_GT(px.Count(Rect(0, 0, 200, 100), Ref(clBlack)), 10);
  // Disabled: etched in the highlight and shadow colours, no black.
  p->SetEnabled(false);
  px = Shot(p);
  EXPECT_EQ(px.Count(Rect(0, 0, 200, 100), Ref(clBlack)), 0);
  EXPECT_GT(px.CountNot(Rect(0, 0, 200, 100), Ref(clBtnFace)), 10);
  // The vertical alignment is still avCenter, as it was when rows was taken, so the two results
  // differ only by the etching.
  auto etched = InkRows(px, 200, 100, Ref(clBtnFace));
  EXPECT_EQ(etched.second, rows.second + 1);  // the highlight copy one lower
}

TEST_F(UiPanelTest, ChildrenKeepTheirEnabledStatesAcrossDisabling) {
  auto* p = MakePanel(10, 10, 200, 100);
  auto* a = new TPanel(form);
  a->SetParent(p);
  auto* b = new TPanel(form);
  b->SetParent(p);
  // Disabled on its own before the panel is, so enabling the panel must bring back this state and
  // not simply enable every child.
  b->SetEnabled(false);
  p->SetEnabled(false);
  EXPECT_FALSE(a->Enabled());
  EXPECT_FALSE(b->Enabled());
  // Added while the panel was disabled: enabled with it.
  auto* c = new TPanel(form);
  c->SetParent(p);
  c->SetEnabled(false);
  auto* d = new TPanel(form);
  d->SetParent(p);
  delete d;  // a stored child that went away is forgotten
  p->SetEnabled(true);
  EXPECT_TRUE(a->Enabled());
  EXPECT_FALSE(b->Enabled());
  EXPECT_TRUE(c->Enabled());
}

TEST_F(UiPanelTest, BottomAndRightPanelsGrowInwards) {
  form->Show();
  auto* bottom = MakePanel(0, 0, 100, 60);
  bottom->SetAlign(alBottom);
  auto* right = MakePanel(0, 0, 50, 10);
  right->SetAlign(alRight);
  int clientH = form->ClientHeight(), clientW = form->ClientWidth();
  EXPECT_EQ(bottom->Top() + bottom->Height(), clientH);
  // Changing the height has to move the top as well, because the bottom edge stays on the form's
  // edge: at height 80 the top is clientH - 80. The right panel does the same with its left edge.
  bottom->SetHeight(30);
  EXPECT_EQ(bottom->Height(), 30);
  EXPECT_EQ(bottom->Top() + bottom->Height(), clientH);
  bottom->SetHeight(80);
  EXPECT_EQ(bottom->Top(), clientH - 80);
  right->SetWidth(70);
  EXPECT_EQ(right->Left() + right->Width(), clientW);
  EXPECT_EQ(right->Left(), clientW - 70);
}

TEST_F(UiPanelTest, AResizeRepaintsOnlyTheTwoFrameStrips) {
  auto* p = MakePanel(10, 10, 100, 60);
  p->SetFullRepaint(false);
  // Painting once first leaves no old update region, so what is found after SetBounds comes from
  // the resize alone.
  Shot(p);
  p->SetBounds(10, 10, 140, 80);
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  // The region must be read before messages are processed again, because painting clears it.
  GetUpdateRgn(p->Handle(), rgn, false);
  // The old right and bottom frames (fsRaised: 2 pixels) must be redrawn.
  EXPECT_TRUE(PtInRegion(rgn, 98, 30));
  EXPECT_TRUE(PtInRegion(rgn, 97, 30));
  EXPECT_TRUE(PtInRegion(rgn, 50, 58));
  EXPECT_FALSE(PtInRegion(rgn, 50, 30));
  guitest::RunUntilIdle();
  // With a caption the whole panel.
  p->SetCaption("x");
  guitest::RunUntilIdle();
  p->SetBounds(10, 10, 150, 90);
  GetUpdateRgn(p->Handle(), rgn, false);
  EXPECT_TRUE(PtInRegion(rgn, 50, 30));
  DeleteObject(rgn);
  auto px = Shot(p);
  EXPECT_EQ(px.At(149, 45), Ref(cl3DDkShadow));  // the frame at the new edge
  EXPECT_EQ(px.At(148, 45), Ref(clBtnShadow));
  // At the previous width of 140 the frame covered x = 138 and 139, so white here proves that no
  // trace of it remains.
  EXPECT_EQ(px.At(138, 45), Ref(clWhite));  // the old one painted over
}

TEST_F(UiPanelTest, TransparentShowsTheParentAndFrameControllerApplies) {
  form->SetColor(clYellow);
  auto* p = MakePanel(10, 10, 80, 50);
  p->SetColor(clRed);
  p->SetBorderOuter(fsNone);
  auto* child = new TPanel(form);
  child->SetParent(p);
  child->SetBounds(60, 30, 10, 10);
  auto px = Shot(p);
  EXPECT_EQ(px.At(20, 20), Ref(clRed));
  p->SetTransparent(true);
  px = Shot(p);
  EXPECT_EQ(px.At(20, 20), Ref(clYellow));
  p->SetTransparent(false);
  px = Shot(p);
  EXPECT_EQ(px.At(20, 20), Ref(clRed));

  // A local without an owner: it is destroyed when the test body ends, while the panel lives on
  // until TearDown deletes the form.
  TUiFrameController fc(nullptr);
  fc.SetFrameStyle(fsFlat);
  fc.SetFrameColor(clBlue);
  fc.SetColor(clLime);
  p->SetFrameController(&fc);
  EXPECT_EQ(p->BorderOuter(), fsNone);  // only while the frame is visible
  fc.SetFrameVisible(true);
  EXPECT_EQ(p->BorderOuter(), fsFlat);
  // With an adjustment of 0 the flat frame shows the controller's colour unchanged, which the blue
  // edge pixel below relies on.
  EXPECT_EQ(p->FlatColorAdjustment(), 0);
  EXPECT_EQ(p->BorderHighlight(), LightenColor(clLime, 100));
  px = Shot(p);
  EXPECT_EQ(px.At(0, 20), Ref(clBlue));
  EXPECT_EQ(px.At(20, 20), Ref(clLime));
  fc.SetFrameSides(TSides{sdTop});
  EXPECT_EQ(p->BorderSides(), TSides{sdTop});
}

TEST_F(UiPanelTest, MouseEnterAndLeave) {
  auto* p = MakePanel(10, 10, 80, 50);
  auto* q = MakePanel(150, 10, 80, 50);
  int enters = 0, leaves = 0;
  p->OnMouseEnter = [&](TObject*) { ++enters; };
  p->OnMouseLeave = [&](TObject*) { ++leaves; };
  Shot(p);
  guitest::MouseMove(p->Handle(), 20, 20);
  // A second move inside the same panel must not count as another enter.
  guitest::MouseMove(p->Handle(), 25, 20);
  guitest::RunUntilIdle();
  EXPECT_EQ(enters, 1);
  guitest::MouseMove(q->Handle(), 20, 20);
  guitest::RunUntilIdle();
  EXPECT_EQ(leaves, 1);
}

TEST_F(UiPanelTest, DockManagerGrabbersOnTopOrLeft) {
  auto* site = MakePanel(10, 10, 200, 150);
  site->SetBorderOuter(fsNone);
  EXPECT_EQ(site->DockManager(), nullptr);
  site->SetDockSite(true);
  ASSERT_NE(site->DockManager(), nullptr);
  EXPECT_TRUE(site->DoubleBuffered());
  auto* tools = new TPanel(form);
  tools->SetCaption("Tools");
  ASSERT_TRUE(ManualDock(tools, site));
  EXPECT_EQ(tools->Parent(), site);
  // The grabber takes the top 14 pixels of the site and the docked control fills the rest.
  EXPECT_EQ(tools->BoundsRect(), Rect(0, 14, 200, 150));
  auto px = Shot(site);
  // An unfocused windowed control: the inactive caption colours.
  EXPECT_EQ(px.At(100, 1), Ref(clInactiveCaption));
  EXPECT_GT(px.Count(Rect(0, 0, 150, 14), Ref(clInactiveCaptionText)), 5);   // the caption
  EXPECT_GT(px.Count(Rect(185, 1, 198, 12), Ref(clInactiveCaptionText)), 8);  // the cross
  // A site aligned to the top: the grabber on the left, caption upwards,
  // in the same inactive colours.
  site->SetAlign(alTop);
  // The 14 pixels now come off the left. The width is read from the site because alTop stretches
  // it across the form.
  EXPECT_EQ(tools->BoundsRect(), Rect(14, 0, site->Width(), 150));
  px = Shot(site);
  // If the active and inactive text colours were equal, the zero count below could not tell them
  // apart.
  ASSERT_NE(Ref(clCaptionText), Ref(clInactiveCaptionText));
  EXPECT_EQ(px.At(7, 100), Ref(clInactiveCaption));
  EXPECT_GT(px.Count(Rect(0, 14, 14, 150), Ref(clInactiveCaptionText)), 5);
  EXPECT_EQ(px.Count(Rect(0, 14, 14, 150), Ref(clCaptionText)), 0);
  EXPECT_GT(px.Count(Rect(1, 1, 12, 12), Ref(clInactiveCaptionText)), 8);
  // The site's window procedure is hooked: a command repaints it.
  guitest::RunUntilIdle();
  SendMessage(site->Handle(), WM_COMMAND, 0, 0);
  TRect upd;
  EXPECT_TRUE(GetUpdateRect(site->Handle(), &upd, false));
  // Two zones share the site.
  auto* second = new TPanel(form);
  ManualDock(second, site);
  EXPECT_EQ(site->DockManager()->ZoneCount(), 2);
  // The zones lie side by side, each with its own 14 pixel grabber, hence the 28.
  EXPECT_EQ(tools->Width() + second->Width() + 28, site->Width());
  UndockControl(tools);
  EXPECT_EQ(site->DockManager()->ZoneCount(), 1);
  site->SetDockSite(false);
  EXPECT_EQ(site->DockManager(), nullptr);
  // This test never makes the form a dock site, so docking onto it is refused.
  EXPECT_FALSE(ManualDock(second, form));
}

}  // namespace
