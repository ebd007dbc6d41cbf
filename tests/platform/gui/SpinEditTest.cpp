// The spin edit: steps by keys, arrows and the wheel, digits only, a text
// out of range brought back when the focus leaves.

#include <gtest/gtest.h>

#include "platform/gui/EditWindow.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Spin.h"
#include "platform/gui/TestSupport.h"

namespace {

class SpinEditTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TSpinEdit* spin = nullptr;
  TEdit* other = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(60, 60, 300, 160);
    form->SetBorderStyle(bsNone);
    spin = new TSpinEdit(form);
    spin->SetParent(form);
    spin->SetBounds(10, 10, 80, 21);
    other = new TEdit(form);
    other->SetParent(form);
    other->SetBounds(10, 50, 80, 21);
    spin->SetMinValue(0);
    spin->SetMaxValue(100);
    spin->SetIncrement(5);
    spin->SetValue(10);
    form->Show();
    spin->SetFocus();
    guitest::RunUntilIdle();
  }
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  void Key(Word vk) {
    guitest::Key(spin->Handle(), vk);
    guitest::RunUntilIdle();
  }
};

TEST_F(SpinEditTest, KeysArrowsAndTheWheelStepWithinTheRange) {
  EXPECT_EQ(spin->Text(), "10");
  Key(VK_UP);
  EXPECT_EQ(spin->Value(), 15);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(spin->Value(), 5);
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(spin->Value(), 0);  // not below MinValue
  guitest::Wheel(spin->Handle(), 10, 8, 120);
  guitest::Wheel(spin->Handle(), 10, 8, 120);
  guitest::RunUntilIdle();
  EXPECT_EQ(spin->Value(), 10);
  guitest::Wheel(spin->Handle(), 10, 8, -120);
  guitest::RunUntilIdle();
  EXPECT_EQ(spin->Value(), 5);
  // The arrows at the right: the upper half steps up, the lower down.
  TSpinButton* b = spin->Button();
  EXPECT_GT(b->Left(), spin->ClientWidth() / 2);
  other->SetFocus();
  guitest::Click(b->Handle(), 5, 2);
  guitest::RunUntilIdle();
  EXPECT_TRUE(spin->Focused());
  guitest::Click(b->Handle(), 5, 2);
  guitest::Click(b->Handle(), 5, b->Height() - 2);
  guitest::RunUntilIdle();
  EXPECT_EQ(spin->Value(), 10);
  spin->SetValue(1000);
  EXPECT_EQ(spin->Value(), 100);
  Key(VK_UP);
  EXPECT_EQ(spin->Value(), 100);
  // The text stops before the arrows.
  LRESULT margins = SendMessage(spin->Handle(), EM_GETMARGINS);
  EXPECT_GE(HIWORD(static_cast<std::uintptr_t>(margins)), b->Width());
}

TEST_F(SpinEditTest, OnlyDigitsAndSignsGoInAndLeavingBringsTheValueIntoRange) {
  spin->SelectAll();
  guitest::Type(spin->Handle(), "2a5b0");
  guitest::RunUntilIdle();
  EXPECT_EQ(spin->Text(), "250");
  guitest::Key(spin->Handle(), VK_TAB);
  guitest::RunUntilIdle();
  EXPECT_TRUE(other->Focused());
  EXPECT_EQ(spin->Text(), "100");
  // An empty text reads as MinValue and is shown so on leaving.
  spin->SetFocus();
  spin->SelectAll();
  Key(VK_BACK);
  EXPECT_EQ(spin->Text(), "");
  EXPECT_EQ(spin->Value(), 0);
  other->SetFocus();
  guitest::RunUntilIdle();
  EXPECT_EQ(spin->Text(), "0");
  // Equal bounds: no range at all.
  spin->SetMaxValue(0);
  spin->SetValue(-7);
  EXPECT_EQ(spin->Value(), -7);
  // MinValue above MaxValue: values end at one of them, nothing breaks.
  spin->SetMinValue(50);
  spin->SetMaxValue(10);
  spin->SetValue(30);
  EXPECT_TRUE(spin->Value() == 50 || spin->Value() == 10);
  spin->SetFocus();
  Key(VK_UP);
  Key(VK_DOWN);
  EXPECT_TRUE(spin->Value() == 50 || spin->Value() == 10);
}

}  // namespace
