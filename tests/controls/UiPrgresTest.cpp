// The progress bar: parts to percent, orientation from the shape, the bar
// and LED drawing inside the border.

#include <gtest/gtest.h>

#include <vector>

#include "controls/UiPrgres.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

COLORREF Ref(TColor c) { return static_cast<COLORREF>(ColorToRGB(c)); }

class UiProgressBarTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TUiProgressBar* bar = nullptr;
  std::vector<int> changes;
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetBounds(20, 20, 300, 300);
    bar = new TUiProgressBar(form);
    bar->SetParent(form);
    bar->SetLeft(10);
    bar->SetTop(10);
    bar->OnChange = [this](TObject*, Word p) { changes.push_back(p); };
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  guitest::Pixels Shot() {
    form->Show();
    guitest::RunUntilIdle();
    return guitest::ClientPixels(form->Handle());
  }
};

TEST_F(UiProgressBarTest, PartsToPercent) {
  EXPECT_EQ(bar->Width(), 200);
  EXPECT_EQ(bar->Height(), 24);
  // No total: the parts are kept (clamped to 0), the percent untouched.
  bar->SetPercent(10);
  bar->SetPartsComplete(5);
  EXPECT_EQ(bar->PartsComplete(), 0u);
  EXPECT_EQ(bar->Percent(), 10);
  bar->SetTotalParts(3);
  EXPECT_EQ(bar->Percent(), 0);
  bar->SetPartsComplete(1);
  EXPECT_EQ(bar->Percent(), 33);
  bar->SetPartsComplete(2);
  EXPECT_EQ(bar->Percent(), 67);
  bar->SetPartsComplete(9);
  EXPECT_EQ(bar->PartsComplete(), 3u);
  EXPECT_EQ(bar->Percent(), 100);
  EXPECT_EQ(changes, (std::vector<int>{10, 0, 33, 67, 100}));
  bar->SetTotalParts(0);
  EXPECT_EQ(bar->PartsComplete(), 0u);
  EXPECT_EQ(bar->Percent(), 0);
}

TEST_F(UiProgressBarTest, OrientationFollowsTheShape) {
  EXPECT_EQ(bar->Orientation(), orHorizontal);
  bar->SetBounds(10, 10, 24, 200);
  EXPECT_EQ(bar->Orientation(), orVertical);
  bar->SetBounds(10, 10, 30, 30);
  EXPECT_EQ(bar->Orientation(), orHorizontal);
}

TEST_F(UiProgressBarTest, TraditionalBarInsideTheBorderAndLeds) {
  bar->SetShowPercent(false);
  bar->SetBarColor(clNavy);
  bar->SetPercent(50);
  auto px = Shot();
  // fsLowered (2) then 3 more: the bar from x 5 to 5 + 95 of 190.
  EXPECT_EQ(px.At(10 + 0, 20), Ref(clBtnShadow));
  EXPECT_EQ(px.At(10 + 4, 20), Ref(clWhite));
  EXPECT_EQ(px.At(10 + 5, 20), Ref(clNavy));
  EXPECT_EQ(px.At(10 + 99, 20), Ref(clNavy));
  EXPECT_EQ(px.At(10 + 100, 20), Ref(clWhite));
  // Above 100: the whole bar.
  bar->SetPercent(250);
  px = Shot();
  EXPECT_EQ(px.At(10 + 194, 20), Ref(clNavy));
  // LED: 20 segments over 194 pixels (inset 2 + 1) of 9 each, one more
  // fitting, and a margin of 2.
  bar->SetBarStyle(bsLED);
  bar->SetPercent(50);
  px = Shot();
  int left = 10 + 3 + (194 - 21 * 9) / 2;
  EXPECT_EQ(px.At(left + 4, 20), Ref(clNavy));
  EXPECT_EQ(px.At(left, 20), Ref(clWhite));
  EXPECT_EQ(px.At(left + 20 * 9 + 4, 20), Ref(clWhite));
  // Vertical: the bar grows upwards.
  bar->SetBarStyle(bsTraditional);
  bar->SetBounds(10, 40, 24, 200);
  px = Shot();
  EXPECT_EQ(px.At(10 + 12, 40 + 194), Ref(clNavy));
  EXPECT_EQ(px.At(10 + 12, 40 + 6), Ref(clWhite));
  // Tiny: nothing to fill, no fault.
  bar->SetBounds(10, 40, 4, 3);
  Shot();
}

}  // namespace
