// The check list box: the check toggled by a click on its box and by Space,
// the text clicked selecting only, grayed states, the states following the
// items, and the boxes' pixels.

#include <gtest/gtest.h>

#include "platform/gui/CheckLst.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Gdi.h"
#include "platform/gui/TestSupport.h"

namespace {

// Each test starts with four unchecked items, php, html, css and js at indexes 0 to 3, in a shown
// and focused box.
class CheckListBoxTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TCheckListBox* box = nullptr;
  int clickChecks = 0, clicks = 0;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 300, 240);
    form->SetBorderStyle(bsNone);
    box = new TCheckListBox(form);
    box->SetParent(form);
    box->SetBounds(10, 10, 200, 180);
    for (const char* s : {"php", "html", "css", "js"}) box->Items()->Add(s);
    box->OnClickCheck = [this](TObject*) { ++clickChecks; };
    box->OnClick = [this](TObject*) { ++clicks; };
    form->Show();
    box->SetFocus();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  void ClickAt(TPoint p) {
    guitest::Click(box->Handle(), p.X, p.Y);
    guitest::RunUntilIdle();
  }
  // The point comes from CheckRect, so the clicks follow the box wherever the control places it.
  TPoint BoxCentre(int i) {
    TRect r = box->CheckRect(i);
    return {r.Left + r.Width() / 2, r.Top + r.Height() / 2};
  }
  // The offset of 60 pixels must lie beyond the check box, otherwise the click would toggle
  // instead of select.
  TPoint TextPoint(int i) {
    TRect r = box->ItemRect(i);
    return {r.Left + 60, r.Top + r.Height() / 2};
  }
};

TEST_F(CheckListBoxTest, AClickOnTheBoxTogglesAndOnTheTextSelects) {
  ClickAt(TextPoint(1));
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_FALSE(box->Checked(1));
  EXPECT_EQ(clickChecks, 0);
  ClickAt(BoxCentre(2));
  EXPECT_TRUE(box->Checked(2));
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(clickChecks, 1);
  ClickAt(BoxCentre(2));
  EXPECT_FALSE(box->Checked(2));
  EXPECT_EQ(clickChecks, 2);
  // Space toggles the focused item.
  guitest::Key(box->Handle(), VK_UP);
  // Up moves the selection from item 2 to item 1 without toggling, so the count rises from 2 to 3
  // through Space alone.
  guitest::Char(box->Handle(), ' ');
  guitest::RunUntilIdle();
  EXPECT_TRUE(box->Checked(1));
  EXPECT_EQ(box->ItemIndex(), 1);
  EXPECT_EQ(clickChecks, 3);
}

TEST_F(CheckListBoxTest, GrayedComesBetweenCheckedAndUncheckedWhenAllowed) {
  box->SetAllowGrayed(true);
  std::vector<TCheckBoxState> seen;
  // Three clicks go once round the cycle and end where the item began, at unchecked.
  for (int k = 0; k < 3; ++k) {
    ClickAt(BoxCentre(0));
    seen.push_back(box->State(0));
  }
  EXPECT_EQ(seen, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}));
  // With four items the valid indexes are 0 to 3, so 4 is the first one past the end. Reading and
  // setting both throw.
  EXPECT_THROW(box->State(4), EListError);
  EXPECT_THROW(box->SetChecked(-1, true), EListError);
}

TEST_F(CheckListBoxTest, StatesFollowTheItemsAndOutliveANewWindow) {
  box->SetChecked(1, true);
  box->SetState(3, cbGrayed);
  // Inserting at 0 moves every item down by one: the checked html goes from 1 to 2 and the grayed
  // js from 3 to 4.
  box->Items()->Insert(0, "xml");
  EXPECT_TRUE(box->Checked(2));
  EXPECT_EQ(box->State(4), cbGrayed);
  // This deletes html together with its check. The unchecked css takes index 2 and js moves back
  // to 3, still grayed.
  box->Items()->Delete(2);
  EXPECT_FALSE(box->Checked(2));
  EXPECT_EQ(box->State(3), cbGrayed);
  box->SetSorted(true);  // a new window, the items sorted
  EXPECT_EQ(box->Items()->Text(), AnsiString("css\r\njs\r\nphp\r\nxml\r\n"));
  // Sorting moves js from index 3 to 1, and its grayed state has to move with it while the window
  // is replaced.
  EXPECT_EQ(box->State(1), cbGrayed);
  EXPECT_FALSE(box->Checked(0));
  box->Items()->Clear();
  box->Items()->Add("a");
  EXPECT_FALSE(box->Checked(0));
}

TEST_F(CheckListBoxTest, PaintsTheBoxesWithTheirChecks) {
  box->SetChecked(1, true);
  guitest::RunUntilIdle();
  // The pixels are read after the loop has gone idle, so the repaint caused by SetChecked is
  // already done.
  auto px = guitest::ClientPixels(box->Handle());
  const COLORREF text = static_cast<COLORREF>(ColorToRGB(clWindowText));
  const COLORREF win = static_cast<COLORREF>(ColorToRGB(clWindow));
  TRect unchecked = box->CheckRect(0), checked = box->CheckRect(1);
  // Both are framed boxes; only the checked one has a mark inside.
  EXPECT_NE(px.At(unchecked.Left, unchecked.Top + 6), win);
  // The rectangle is drawn in by 3 pixels on each side to keep the frame out of the count, leaving
  // only the mark.
  EXPECT_EQ(px.Count(TRect(unchecked.Left + 3, unchecked.Top + 3, unchecked.Right - 3, unchecked.Bottom - 3), text), 0);
  EXPECT_GT(px.Count(TRect(checked.Left + 3, checked.Top + 3, checked.Right - 3, checked.Bottom - 3), text), 6);
  // The item's text stands right of the box.
  TRect r = box->ItemRect(0);
  // The strip runs from just past the box to 60 pixels from the item's left, the same offset
  // TextPoint clicks at.
  EXPECT_GT(px.CountNot(TRect(checked.Right + 2, r.Top, r.Left + 60, r.Bottom), win), 3);
  EXPECT_GE(r.Height(), unchecked.Height());
}

}  // namespace
