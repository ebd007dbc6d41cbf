// The editor on a form with buttons: it keeps Enter, Tab and the arrows it
// asks for, and lets the form have the keys it does not ask for.

#include <gtest/gtest.h>

#include "platform/gui/StdCtrls.h"
#include "tests/editor_gui/EditorGuiSupport.h"

namespace {

struct Dialog {
  EditorWindow w{20, 5};
  TButton* ok;
  TCheckBox* other;
  int okClicks = 0;
  Dialog() {
    ok = new TButton(w.form);
    ok->SetParent(w.form);
    ok->SetBounds(300, 10, 75, 25);
    ok->SetDefault(true);
    ok->OnClick = [this](TObject*) { ++okClicks; };
    other = new TCheckBox(w.form);
    other->SetParent(w.form);
    other->SetBounds(300, 50, 100, 17);
    w.ed->Lines()->SetText("abc\r\ndef");
    w.ed->SetFocus();
    guitest::RunUntilIdle();
  }
  void Key(Word vk, unsigned mods = guitest::None) {
    guitest::Key(w.form->Handle(), vk, mods);
    guitest::RunUntilIdle();
  }
};

TEST(EditorInDialog, TheEditorKeepsEnterTabAndArrowsItAsksFor) {
  Dialog d;
  d.w.ed->SetWantReturns(true);
  d.w.ed->SetWantTabs(true);
  d.Key(VK_DOWN);
  EXPECT_EQ(d.w.ed->CaretY(), 2);
  d.Key(VK_RETURN);
  EXPECT_EQ(d.w.ed->Lines()->Count(), 3);
  EXPECT_EQ(d.okClicks, 0);
  d.Key(VK_TAB);
  EXPECT_TRUE(d.w.ed->Focused());
  EXPECT_NE(d.w.ed->Lines()->Strings(2).find_first_of("\t "), AnsiString::npos);
  // From a control that does not ask for Enter, it reaches the default
  // button.
  d.other->SetFocus();
  d.Key(VK_RETURN);
  EXPECT_EQ(d.okClicks, 1);
}

TEST(EditorInDialog, WithoutWantReturnsAndWantTabsTheFormTakesThem) {
  Dialog d;
  d.w.ed->SetWantReturns(false);
  d.w.ed->SetWantTabs(false);
  d.Key(VK_DOWN);  // arrows stay with the editor
  EXPECT_EQ(d.w.ed->CaretY(), 2);
  d.Key(VK_RETURN);
  EXPECT_EQ(d.okClicks, 1);
  EXPECT_EQ(d.w.ed->Lines()->Count(), 2);
  d.Key(VK_TAB);
  EXPECT_FALSE(d.w.ed->Focused());
  EXPECT_EQ(d.w.ed->Lines()->Strings(0), "abc");
}

}  // namespace
