// The colour box: its entries per style, the selected colour in and out of
// the list, the custom entry running the colour dialog, swatch pixels.

#include <gtest/gtest.h>

#include <functional>

#include "platform/gui/ColorBox.h"
#include "platform/gui/ComboBox.h"
#include "platform/gui/ListBox.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

using S = TColorBoxStyles;

class ColorBoxTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TColorBox* box = nullptr;
  int selects = 0, changes = 0;
  static void SetUpTestSuite() { Application->Initialize(); }
  void Make(TColorBoxStyle style) {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 400, 300);
    form->SetBorderStyle(bsNone);
    box = new TColorBox(form);
    box->SetParent(form);
    box->SetStyle(style);
    box->SetBounds(10, 10, 160, 22);
    box->OnSelect = [this](TObject*) { ++selects; };
    box->OnChange = [this](TObject*) { ++changes; };
    form->Show();
    box->SetFocus();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  // Drops the list and clicks an entry; `then` scripts what follows the
  // click (answering a dialog it brings up).
  void Choose(int item, const std::function<void()>& then = {}) {
    guitest::Click(box->Handle(), box->Width() - 8, box->Height() / 2);
    guitest::RunUntilIdle();
    ASSERT_TRUE(box->DroppedDown());
    SendMessage(box->ListHandle(), LB_SETTOPINDEX, static_cast<WPARAM>(item), 0);
    TRect r;
    SendMessage(box->ListHandle(), LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
    guitest::Click(box->ListHandle(), r.Left + 30, r.Top + r.Height() / 2);
    if (then) then();
    guitest::RunUntilIdle();
  }
  // Pixels of a colour in the closed box's swatch (its left part).
  int SwatchPixels(TColor c) {
    guitest::Pixels p = guitest::ClientPixels(box->Handle());
    return p.Count(TRect{0, 0, box->Height(), box->Height()}, static_cast<COLORREF>(ColorToRGB(c)));
  }
};

TEST_F(ColorBoxTest, EachStyleOffersItsColoursInTheOrderOfTheColourNames) {
  struct Case {
    TColorBoxStyle style;
    int count;
    std::vector<AnsiString> first;
    AnsiString last;
  };
  const Case cases[] = {
      {{S::cbStandardColors}, 16, {"clBlack", "clMaroon"}, "clWhite"},
      {{S::cbStandardColors, S::cbPrettyNames}, 16, {"Black", "Maroon"}, "White"},
      {{S::cbExtendedColors}, 4, {"clMoneyGreen", "clSkyBlue"}, "clMedGray"},
      {{S::cbStandardColors, S::cbExtendedColors, S::cbSystemColors}, 50, {"clBlack"}, "clWindowText"},
      {{S::cbCustomColor, S::cbStandardColors, S::cbIncludeNone}, 18, {"Custom...", "clBlack"}, "clNone"},
      {{S::cbIncludeNone, S::cbIncludeDefault, S::cbPrettyNames}, 2, {"Default", "None"}, "None"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    TColorBox colors(nullptr);
    colors.SetStyle(c.style);
    ASSERT_EQ(colors.Items()->Count(), c.count);
    for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(colors.ColorNames(static_cast<int>(i)), c.first[i]);
    EXPECT_EQ(colors.ColorNames(c.count - 1), c.last);
  }
  TColorBox colors(nullptr);
  colors.SetStyle({S::cbIncludeNone, S::cbStandardColors});
  EXPECT_EQ(colors.Colors(16), clNone);
  EXPECT_EQ(colors.Colors(16), 0x1FFFFFFF);
  EXPECT_EQ(colors.Colors(9), clRed);
  EXPECT_EQ(colors.Selected(), clBlack);  // a new box shows black
}

TEST_F(ColorBoxTest, ASelectedColourOutsideTheListShowsThroughTheCustomEntry) {
  Make({S::cbCustomColor, S::cbStandardColors, S::cbSystemColors});
  box->SetSelected(clRed);
  EXPECT_EQ(box->ColorNames(box->ItemIndex()), "clRed");
  box->SetSelected(0x123456);
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(box->Selected(), 0x123456);
  EXPECT_EQ(box->Colors(0), 0x123456);
  // A system colour is its own entry, not its value.
  box->SetSelected(clBtnFace);
  EXPECT_EQ(box->ColorNames(box->ItemIndex()), "clBtnFace");
  EXPECT_EQ(box->Selected(), clBtnFace);
  // Changing the style keeps the choice.
  box->SetStyle({S::cbCustomColor, S::cbStandardColors});
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(box->Selected(), clBtnFace);
  EXPECT_EQ(selects + changes, 0);  // setting tells nothing

  // No custom entry and no none entry: nothing is selected, and the colour
  // set is the one read back (a disabled box showing no colour).
  TColorBox plain(nullptr);
  plain.SetStyle({S::cbStandardColors});
  plain.SetSelected(clNone);
  EXPECT_EQ(plain.ItemIndex(), -1);
  EXPECT_EQ(plain.Selected(), clNone);
}

TEST_F(ColorBoxTest, TheCustomEntryRunsTheColourDialogAndKeepsItsAnswer) {
  Make({S::cbCustomColor, S::cbStandardColors, S::cbPrettyNames});
  box->SetSelected(clRed);
  guitest::ShownColorDialog seen;
  Choose(0, [&] { guitest::AnswerColorDialog(0x00A5FF, &seen); });
  EXPECT_EQ(seen.color, clBlack);  // the custom entry's colour so far
  EXPECT_EQ(box->ItemIndex(), 0);
  EXPECT_EQ(box->Selected(), 0x00A5FF);
  EXPECT_EQ(selects, 1);
  EXPECT_GT(SwatchPixels(0x00A5FF), 50);

  // Another colour, then the custom entry cancelled: the other comes back,
  // nothing is told, the custom colour stays.
  Choose(4);  // "Olive"
  EXPECT_EQ(box->Selected(), clOlive);
  EXPECT_EQ(selects, 2);
  Choose(0, [&] { guitest::AnswerColorDialog(clNone, &seen); });
  EXPECT_EQ(seen.color, 0x00A5FF);
  EXPECT_EQ(box->Selected(), clOlive);
  EXPECT_EQ(selects, 2);
  EXPECT_EQ(box->Colors(0), 0x00A5FF);
}

TEST_F(ColorBoxTest, SwatchesShowTheColourAndTheNoneAndDefaultEntriesTheirOwn) {
  Make({S::cbStandardColors, S::cbIncludeNone, S::cbIncludeDefault});
  box->SetSelected(clBlue);
  guitest::RunUntilIdle();
  EXPECT_GT(SwatchPixels(clBlue), 50);
  box->SetNoneColorColor(clLime);
  box->SetDefaultColorColor(clAqua);
  box->SetSelected(clNone);
  guitest::RunUntilIdle();
  EXPECT_EQ(box->Selected(), clNone);
  EXPECT_GT(SwatchPixels(clLime), 50);
  box->SetSelected(clDefault);
  guitest::RunUntilIdle();
  EXPECT_GT(SwatchPixels(clAqua), 50);
  // The swatch is framed in black, the name follows it.
  guitest::Pixels p = guitest::ClientPixels(box->Handle());
  EXPECT_GT(p.Count(TRect{0, 0, box->Height(), box->Height()}, 0x000000), 20);
  EXPECT_GT(p.CountNot(TRect{box->Height(), 0, box->Width() - 20, box->Height()}, ColorToRGB(clWindow)), 20);
}

}  // namespace
