// The tabs' images: each tab shows whether its own document is modified,
// whichever tab is chosen and in whatever order documents are edited and
// saved.

#include <vector>

#include "tests/app/MainFormFixture.h"

namespace {

class TabImageTest : public MainFormTest {
protected:
  std::vector<int> Images() const {
    std::vector<int> v;
    for (int i = 0; i < form->Tab->DocTabs()->Count(); ++i) v.push_back(form->Tab->DocTabs()->Items(i)->ImageIndex());
    return v;
  }
  void Choose(int Tab) {
    form->Tab->SetTabIndex(Tab);
    guitest::RunUntilIdle();
    ASSERT_EQ(form->CurrentIndex(), Tab);
  }
};

constexpr int kModified = 19;
constexpr int kSaved = 30;

TEST_F(TabImageTest, EveryTabShowsItsOwnDocumentsStateWhicheverTabIsChosen) {
  Make();
  for (const char* name : {"a.php", "b.php", "c.php"}) {
    WriteBytes(tmp / "docs/" + name, "<?php\n");
    ASSERT_TRUE(form->OpenDocument(tmp / "docs/" + name));
  }
  EXPECT_EQ(Images(), (std::vector<int>{kSaved, kSaved, kSaved}));
  // Edited one after the other, each chosen by its tab.
  for (int i = 0; i < 3; ++i) {
    Choose(i);
    CurrentEditor->SetFocus();
    guitest::Type(CurrentEditor->Handle(), "x");
    guitest::RunUntilIdle();
    ASSERT_TRUE(CurrentEditor->Modified());
  }
  EXPECT_EQ(Images(), (std::vector<int>{kModified, kModified, kModified}));
  // Saved one after the other: only the saved tab changes.
  Choose(1);
  form->ToolButton3Click(form);
  EXPECT_EQ(Images(), (std::vector<int>{kModified, kSaved, kModified}));
  Choose(0);
  EXPECT_EQ(Images(), (std::vector<int>{kModified, kSaved, kModified}));
  form->ToolButton3Click(form);
  Choose(2);
  EXPECT_EQ(Images(), (std::vector<int>{kSaved, kSaved, kModified}));
}

}  // namespace
