// Panels (bevels, border, caption, client area) and speed buttons (groups,
// flat hot look, glyphs), with real clicks and their pixels.

#include <gtest/gtest.h>

#include "platform/gui/Buttons.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

// Checks panels and speed buttons on a live form by the pixels they paint, their bounds and their
// state. Each test gets a new borderless form, and Speed puts 30 by 30 buttons on it at a chosen
// left edge. Shot runs until idle before it copies a window's client pixels, so pending painting
// is in the picture, and Sys turns symbolic colours into the COLORREF values those pixels hold.
COLORREF Sys(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

class PanelsAndSpeedButtonsTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(50, 50, 400, 300);
    form->SetBorderStyle(bsNone);
    form->SetColor(clBtnFace);
  }
  void TearDown() override {
    // The form owns the panels and buttons, so deleting it frees them too; what that leaves
    // pending is run before the next test.
    delete form;
    guitest::RunUntilIdle();
  }
  guitest::Pixels Shot(TWinControl* c) {
    guitest::RunUntilIdle();
    return guitest::ClientPixels(c->Handle());
  }
  TSpeedButton* Speed(int left, int group) {
    auto* b = new TSpeedButton(form);
    b->SetParent(form);
    b->SetBounds(left, 10, 30, 30);
    b->SetGroupIndex(group);
    return b;
  }
};

struct BevelCase {
  TBevelCut outer, inner;
  int bevelWidth, borderWidth;
  // Colours of the pixels on the diagonal from the corner, outermost first.
  std::vector<TColor> diagonal;
  TColor farCorner;  // the bottom-right pixel
  // Each bevel but bvNone takes bevelWidth, and the border lies between them: raised and lowered
  // of width 1 with border 2 give 1 + 2 + 1 = 4. bvSpace takes its width without a visible edge.
  int clientInset;
};

TEST_F(PanelsAndSpeedButtonsTest, PanelBevelsAndBorderInTheirColoursAroundTheClientArea) {
  const BevelCase cases[] = {
      {bvRaised, bvNone, 1, 0, {clBtnHighlight, clBtnFace}, clBtnShadow, 1},
      {bvLowered, bvNone, 1, 0, {clBtnShadow, clBtnFace}, clBtnHighlight, 1},
      {bvRaised, bvLowered, 1, 2, {clBtnHighlight, clBtnFace, clBtnFace, clBtnShadow, clBtnFace}, clBtnShadow, 4},
      {bvLowered, bvNone, 2, 0, {clBtnShadow, clBtnShadow, clBtnFace}, clBtnHighlight, 2},
      {bvNone, bvNone, 1, 0, {clBtnFace}, clBtnFace, 0},
      {bvSpace, bvRaised, 1, 0, {clBtnFace, clBtnHighlight, clBtnFace}, clBtnFace, 2},
  };
  for (const BevelCase& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.outer) << "/" << int(c.inner) << " " << c.bevelWidth << " "
                                    << c.borderWidth);
    auto* p = new TPanel(form);
    p->SetParent(form);
    p->SetBounds(10, 10, 100, 60);
    p->SetBevelOuter(c.outer);
    p->SetBevelInner(c.inner);
    p->SetBevelWidth(c.bevelWidth);
    p->SetBorderWidth(c.borderWidth);
    // With no bevel and alClient, the child fills what the panel leaves it, so its bounds measure
    // the client area.
    auto* child = new TPanel(form);
    child->SetParent(p);
    child->SetAlign(alClient);
    child->SetBevelOuter(bvNone);
    form->Show();
    auto px = Shot(p);
    // Samples (0, 5), (1, 6) and so on, one pixel further in from the left edge each time;
    // starting 5 down keeps clear of the corner, where edges meet.
    for (size_t i = 0; i < c.diagonal.size(); ++i)
      EXPECT_EQ(px.At(static_cast<int>(i), static_cast<int>(i) + 5), Sys(c.diagonal[i])) << "line " << i;
    EXPECT_EQ(px.At(99, 59), Sys(c.farCorner));
    EXPECT_EQ(child->BoundsRect(), Rect(c.clientInset, c.clientInset, 100 - c.clientInset, 60 - c.clientInset));
    // The next case uses the same rectangle, so this panel has to go first.
    delete p;
  }
}

TEST_F(PanelsAndSpeedButtonsTest, PanelCaptionIsAlignedOnTheMiddleLine) {
  auto* p = new TPanel(form);
  p->SetParent(form);
  p->SetBounds(10, 10, 200, 40);
  p->SetCaption("Caption");
  form->Show();
  // Takes a new shot at each call, so a changed alignment is seen. Bevel pixels would count as
  // well, which is why the rectangles stay 2 pixels off the panel's edges.
  auto dark = [&](TRect r) {
    auto px = Shot(p);
    return px.CountNot(r, Sys(clBtnFace));
  };
  EXPECT_GT(dark(Rect(70, 10, 130, 30)), 10);  // centred
  EXPECT_EQ(dark(Rect(2, 2, 60, 38)), 0);
  p->SetAlignment(taLeftJustify);
  EXPECT_GT(dark(Rect(2, 10, 60, 30)), 10);
  EXPECT_EQ(dark(Rect(100, 2, 198, 38)), 0);
  EXPECT_EQ(dark(Rect(2, 2, 198, 8)), 0);  // vertically centred
}

TEST_F(PanelsAndSpeedButtonsTest, SpeedButtonsOfAGroupKeepOneDown) {
  auto* a = Speed(10, 1);
  auto* b = Speed(50, 1);
  auto* other = Speed(90, 2);
  auto* plain = Speed(130, 0);
  int clicks = 0;
  a->OnClick = b->OnClick = plain->OnClick = [&](TObject*) { ++clicks; };
  other->SetDown(true);
  form->Show();
  // Speed buttons have no window of their own, so the click goes to the form; (15, 15) falls on a,
  // which covers 10 to 39.
  guitest::Click(form->Handle(), 15, 15);
  guitest::RunUntilIdle();
  EXPECT_TRUE(a->Down());
  guitest::Click(form->Handle(), 55, 15);
  guitest::RunUntilIdle();
  EXPECT_TRUE(b->Down());
  EXPECT_FALSE(a->Down());
  EXPECT_TRUE(other->Down());  // another group
  guitest::Click(form->Handle(), 55, 15);  // the down one stays down
  guitest::RunUntilIdle();
  EXPECT_TRUE(b->Down());
  b->SetAllowAllUp(true);
  EXPECT_TRUE(a->AllowAllUp());  // the group shares it
  guitest::Click(form->Handle(), 55, 15);
  guitest::RunUntilIdle();
  EXPECT_FALSE(b->Down());
  guitest::Click(form->Handle(), 135, 15);
  guitest::RunUntilIdle();
  EXPECT_FALSE(plain->Down());  // no group: never down
  // One click each for a and plain and three for b, including the one that left it down.
  EXPECT_EQ(clicks, 5);
  // Pressed outside and released outside: no click, no change.
  guitest::MouseDown(form->Handle(), 15, 15);
  // The press was on a, but (300, 200) lies over no button.
  guitest::MouseMove(form->Handle(), 300, 200, guitest::None, true);
  guitest::MouseUp(form->Handle(), 300, 200);
  guitest::RunUntilIdle();
  EXPECT_FALSE(a->Down());
  EXPECT_EQ(clicks, 5);
  // A down button is sunken with the checked pattern; an up one raised.
  auto px = Shot(form);
  // The button at x 90 is other, down since SetDown; the one at x 10 is a, up since b was clicked.
  EXPECT_EQ(px.At(90, 10), Sys(cl3DDkShadow));
  EXPECT_EQ(px.At(10, 10), Sys(clBtnHighlight));
}

TEST_F(PanelsAndSpeedButtonsTest, AFlatSpeedButtonIsRaisedOnlyWhileTheMouseIsOverIt) {
  auto* b = Speed(10, 0);
  b->SetFlat(true);
  form->Show();
  EXPECT_EQ(Shot(form).At(10, 10), Sys(clBtnFace));
  guitest::MouseMove(form->Handle(), 20, 20);
  guitest::RunUntilIdle();
  EXPECT_TRUE(b->MouseInControl());
  EXPECT_EQ(Shot(form).At(10, 10), Sys(clBtnHighlight));
  EXPECT_EQ(Shot(form).At(39, 39), Sys(clBtnShadow));
  guitest::MouseMove(form->Handle(), 200, 200);
  guitest::RunUntilIdle();
  EXPECT_FALSE(b->MouseInControl());
  EXPECT_EQ(Shot(form).At(10, 10), Sys(clBtnFace));
}

TEST_F(PanelsAndSpeedButtonsTest, GlyphsByStateWithTheBottomLeftColourTransparent) {
  // Two 8x8 pictures: up is red, disabled blue; the bottom-left pixel of
  // each is the transparent colour (green).
  TBitmap glyph;
  glyph.SetSize(16, 8);
  TCanvas* c = glyph.Canvas();
  c->Brush()->SetColor(clRed);
  c->FillRect(Rect(0, 0, 8, 8));
  c->Brush()->SetColor(clBlue);
  c->FillRect(Rect(8, 0, 16, 8));
  c->SetPixels(0, 7, clLime);
  c->SetPixels(8, 7, clLime);
  auto* b = Speed(10, 0);
  b->SetGlyph(&glyph);
  b->SetNumGlyphs(2);
  auto* single = Speed(50, 0);
  single->SetGlyph(&glyph);
  single->SetNumGlyphs(2);
  form->Show();
  // The 8x8 picture centred in 30x30: at (11, 11).
  auto px = Shot(form);
  EXPECT_EQ(px.At(10 + 11 + 3, 10 + 11 + 3), Sys(clRed));
  // Bottom-left pixel of the up picture: its green is left out and the face colour shows.
  EXPECT_EQ(px.At(10 + 11, 10 + 11 + 7), Sys(clBtnFace));  // transparent
  b->SetEnabled(false);
  px = Shot(form);
  EXPECT_EQ(px.At(10 + 11 + 3, 10 + 11 + 3), Sys(clBlue));
  // One picture only: the disabled look is etched from it.
  single->SetNumGlyphs(1);
  TBitmap one;
  one.SetSize(8, 8);
  one.Canvas()->Brush()->SetColor(clRed);
  one.Canvas()->FillRect(Rect(0, 0, 8, 8));
  one.Canvas()->SetPixels(0, 7, clLime);
  single->SetGlyph(&one);
  single->SetEnabled(false);
  px = Shot(form);
  EXPECT_EQ(px.At(50 + 11 + 3, 10 + 11 + 3), Sys(clBtnShadow));
  // The picture covers 61 to 68 across and 21 to 28 down, so (69, 29) lies just past its corner:
  // the highlight there belongs to a copy shifted one pixel right and down.
  EXPECT_EQ(px.At(50 + 11 + 8, 10 + 11 + 8), Sys(clBtnHighlight));
  EXPECT_EQ(px.Count(Rect(50, 10, 80, 40), Sys(clRed)), 0);
}

}  // namespace
