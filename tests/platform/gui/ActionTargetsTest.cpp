// Actions that act on the focused control (the standard edit actions on the
// layer's edit), the form's action lists taking shortcuts, and buttons and
// speed buttons following their actions.

#include <gtest/gtest.h>

#include "platform/core/SysUtils.h"
#include "platform/gui/ActnList.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdActns.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TestSupport.h"

namespace {

// Handlers are bound to the address of a Runs that lives in the test body, so no action may
// execute after that body returns. TearDown only deletes the form.
struct Runs {
  int count = 0;
  void Run(TObject*) { ++count; }
};

// A windowed control that records the keys reaching it.
class KeyProbe : public TCustomControl {
public:
  explicit KeyProbe(TComponent* owner) : TCustomControl(owner) { SetTabStop(true); }
  std::vector<Word> keys;

protected:
  // The key is recorded before the base class runs, because Key is passed by reference and the
  // base may change it. Keys that a shortcut takes earlier do not arrive here, so the vector shows
  // what was left for the control.
  void KeyDown(Word& Key, TShiftState Shift) override {
    keys.push_back(Key);
    TCustomControl::KeyDown(Key, Shift);
  }
};

// The form is the owner passed to the action list, the actions and the controls, so deleting it is
// the only cleanup the tests need.
class ActionTargetsTest : public ::testing::Test {
protected:
  TForm* form = nullptr;
  TActionList* list = nullptr;
  static void SetUpTestSuite() { Application->Initialize(); }
  void SetUp() override {
    form = new TForm(nullptr);
    form->SetBounds(80, 80, 360, 220);
    list = new TActionList(form);
  }
  // The loop runs once more after the delete so that messages still queued are handled here and
  // not in the next test.
  void TearDown() override {
    delete form;
    guitest::RunUntilIdle();
  }
  // An action is found by its shortcut only through the list it belongs to, hence SetActionList.
  // Tests that want no shortcut pass key 0.
  template <typename A>
  A* Add(Word key, TShiftState shift = {}) {
    auto* a = new A(form);
    a->SetActionList(list);
    a->SetShortCut(ShortCut(key, shift));
    return a;
  }
  TEdit* NewEdit(int top, const char* text) {
    auto* e = new TEdit(form);
    e->SetParent(form);
    e->SetBounds(10, top, 200, 24);
    e->SetText(text);
    return e;
  }
};

TEST_F(ActionTargetsTest, EditActionsActOnTheFocusedEditThroughItsMessages) {
  auto* selectAll = Add<TEditSelectAll>(VK_F5);
  auto* cut = Add<TEditCut>(VK_F6);
  auto* paste = Add<TEditPaste>(VK_F7);
  auto* undo = Add<TEditUndo>(VK_F8);
  auto* copy = Add<TEditCopy>(VK_F9);
  auto* del = Add<TEditDelete>(VK_F11);
  TEdit* first = NewEdit(10, "alpha beta");
  TEdit* second = NewEdit(50, "gamma");
  form->Show();
  first->SetFocus();
  guitest::RunUntilIdle();
  // Taking the focus may change the selection, so it is emptied explicitly before the first
  // enabled states are read.
  first->SetSelStart(0);
  first->SetSelLength(0);

  // Nothing selected: cut and copy are off, select all is on.
  UpdateActionsAtIdle();
  EXPECT_FALSE(cut->Enabled());
  EXPECT_FALSE(copy->Enabled());
  EXPECT_TRUE(selectAll->Enabled());

  HWND h = first->Handle();
  guitest::Key(h, VK_F5);  // EM_SETSEL 0, -1
  guitest::RunUntilIdle();
  // All ten characters of "alpha beta" are selected, which the cut below depends on.
  EXPECT_EQ(first->SelLength(), 10);
  guitest::Key(h, VK_F6);  // WM_CUT
  guitest::RunUntilIdle();
  EXPECT_EQ(first->Text(), "");
  EXPECT_EQ(Clipboard()->AsText(), "alpha beta");
  // Undo brings back the edit's text but leaves the clipboard alone, so "alpha beta" is still
  // there for the paste into the second edit.
  guitest::Key(h, VK_F8);  // WM_UNDO
  guitest::RunUntilIdle();
  EXPECT_EQ(first->Text(), "alpha beta");

  // The second edit takes the focus: the actions follow it.
  second->SetFocus();
  guitest::RunUntilIdle();
  HWND h2 = second->Handle();
  // With the caret at 0 and nothing selected, the paste goes in front of "gamma" and replaces
  // nothing.
  second->SetSelStart(0);
  second->SetSelLength(0);
  guitest::Key(h2, VK_F7);  // WM_PASTE at the caret
  guitest::RunUntilIdle();
  EXPECT_EQ(second->Text(), "alpha betagamma");
  EXPECT_EQ(first->Text(), "alpha beta");
  second->SetSelStart(0);
  // The first five characters are "alpha", so deleting them leaves " betagamma" with its leading
  // space.
  second->SetSelLength(5);
  guitest::Key(h2, VK_F11);  // WM_CLEAR
  guitest::RunUntilIdle();
  EXPECT_EQ(second->Text(), " betagamma");
  EXPECT_TRUE(paste->Enabled());
  EXPECT_TRUE(undo->Enabled());

  // A read-only edit neither cuts, deletes nor pastes.
  second->SetReadOnly(true);
  // Text is selected so that being read-only is the one reason for cut and delete to be off; copy
  // stays on because it changes nothing.
  second->SetSelStart(0);
  second->SetSelLength(3);
  UpdateActionsAtIdle();
  EXPECT_FALSE(cut->Enabled());
  EXPECT_FALSE(del->Enabled());
  EXPECT_FALSE(paste->Enabled());
  EXPECT_TRUE(copy->Enabled());
  // If the disabled cut still ran, the three selected characters would go and "tagamma" would
  // remain.
  guitest::Key(h2, VK_F6);
  guitest::RunUntilIdle();
  EXPECT_EQ(second->Text(), " betagamma");
}

TEST_F(ActionTargetsTest, WithoutAFocusedEditEditActionsAreOffAndTheirKeysGoOn) {
  auto* selectAll = Add<TEditSelectAll>(VK_F5);
  auto* probe = new KeyProbe(form);
  probe->SetParent(form);
  probe->SetBounds(10, 10, 100, 40);
  // An edit is on the form but without the focus, which shows that the actions look for the
  // focused control and not for just any edit.
  NewEdit(60, "text");
  form->Show();
  probe->SetFocus();
  guitest::RunUntilIdle();
  UpdateActionsAtIdle();
  EXPECT_FALSE(selectAll->Enabled());
  guitest::Key(probe->Handle(), VK_F5);
  guitest::RunUntilIdle();
  // The disabled action does not swallow its key: F5 reaches the probe, and exactly once.
  EXPECT_EQ(probe->keys, (std::vector<Word>{VK_F5}));
}

TEST_F(ActionTargetsTest, TheFormsActionListsTakeShortcutsAfterItsMenu) {
  Runs viaList, viaMenu, viaOther;
  TAction* a = Add<TAction>('B', TShiftState{TShiftStateE::ssCtrl});
  a->SetOnExecute(MakeMethod<&Runs::Run>(&viaList));
  // Ctrl+M belongs to both this action and the menu item below. Separate counters tell which of
  // the two ran.
  TAction* shared = Add<TAction>('M', TShiftState{TShiftStateE::ssCtrl});
  shared->SetOnExecute(MakeMethod<&Runs::Run>(&viaOther));
  TMainMenu bar(form);
  auto* top = new TMenuItem(form);
  top->SetCaption("&File");
  bar.Items()->Add(top);
  auto* item = new TMenuItem(form);
  item->SetCaption("Menu");
  item->SetShortCut(ShortCut('M', TShiftState{TShiftStateE::ssCtrl}));
  item->OnClick = [&](TObject* s) { viaMenu.Run(s); };
  top->Add(item);
  form->SetMenu(&bar);
  TAction* off = Add<TAction>('D', TShiftState{TShiftStateE::ssCtrl});
  Runs never;
  off->SetOnExecute(MakeMethod<&Runs::Run>(&never));
  // The action starts out enabled and is switched off only by its own update handler, so the
  // update has to come before the decision to execute.
  off->OnUpdate = [](TObject* s) { static_cast<TAction*>(s)->SetEnabled(false); };
  auto* probe = new KeyProbe(form);
  probe->SetParent(form);
  probe->SetBounds(10, 10, 100, 40);
  form->Show();
  probe->SetFocus();
  guitest::RunUntilIdle();
  HWND p = probe->Handle();
  guitest::Key(p, 'B', guitest::Ctrl);
  guitest::Key(p, 'M', guitest::Ctrl);
  guitest::Key(p, 'D', guitest::Ctrl);  // disabled: the control has it
  guitest::RunUntilIdle();
  EXPECT_EQ(viaList.count, 1);
  EXPECT_EQ(viaMenu.count, 1);
  EXPECT_EQ(viaOther.count, 0);
  EXPECT_EQ(never.count, 0);
  // Ctrl+B and Ctrl+M were taken by the action and the menu, so only the key of the disabled
  // action gets through.
  EXPECT_EQ(probe->keys, (std::vector<Word>{'D'}));
}

TEST_F(ActionTargetsTest, ButtonsFollowTheirActionsAndClickThem) {
  Runs runs;
  TAction* a = Add<TAction>(0);
  a->SetCaption("&Run");
  a->SetHint("Runs it");
  a->SetOnExecute(MakeMethod<&Runs::Run>(&runs));
  auto* button = new TButton(form);
  button->SetParent(form);
  button->SetBounds(10, 10, 80, 25);
  // The caption and hint were set before the link existed, so SetAction itself must copy them; the
  // changes further down must arrive through the link.
  button->SetAction(a);
  EXPECT_EQ(button->Caption(), "&Run");
  EXPECT_EQ(button->Hint(), "Runs it");
  a->SetCaption("&Stop");
  a->SetEnabled(false);
  EXPECT_EQ(button->Caption(), "&Stop");
  EXPECT_FALSE(button->Enabled());
  // Enabled and visible are both restored because the button has to accept a real click below.
  a->SetEnabled(true);
  a->SetVisible(false);
  EXPECT_FALSE(button->Visible());
  a->SetVisible(true);
  form->Show();
  guitest::RunUntilIdle();
  guitest::Click(button->Handle(), 40, 12);
  guitest::RunUntilIdle();
  EXPECT_EQ(runs.count, 1);

  // A check box shows Checked without clicking; its click toggles an
  // AutoCheck action once.
  TAction* check = Add<TAction>(0);
  check->SetCaption("Wrap");
  check->SetAutoCheck(true);
  Runs checks;
  check->SetOnExecute(MakeMethod<&Runs::Run>(&checks));
  auto* box = new TCheckBox(form);
  box->SetParent(form);
  box->SetBounds(10, 50, 120, 20);
  box->SetAction(check);
  check->SetChecked(true);
  EXPECT_TRUE(box->Checked());
  EXPECT_EQ(checks.count, 0);
  guitest::RunUntilIdle();
  guitest::Click(box->Handle(), 8, 10);
  guitest::RunUntilIdle();
  // The box starts checked. One toggle leaves it unchecked; if the box and the action each
  // toggled, it would end up checked again.
  EXPECT_EQ(checks.count, 1);
  EXPECT_FALSE(check->Checked());
  EXPECT_FALSE(box->Checked());

  // Freeing the action leaves the button with its last values.
  delete a;
  EXPECT_EQ(button->Action(), nullptr);
  EXPECT_EQ(button->Caption(), "&Stop");
  guitest::Click(button->Handle(), 40, 12);
  guitest::RunUntilIdle();
  EXPECT_EQ(runs.count, 1);
}

TEST_F(ActionTargetsTest, SpeedButtonsShowTheirActionsCheckedStateAsDown) {
  TAction* left = Add<TAction>(0);
  TAction* right = Add<TAction>(0);
  Runs runs;
  for (TAction* a : {left, right}) {
    a->SetGroupIndex(3);
    a->SetAutoCheck(true);
    a->SetOnExecute(MakeMethod<&Runs::Run>(&runs));
  }
  // Checked is set before any button is linked, so the first button must take its Down state when
  // SetAction is called.
  left->SetChecked(true);
  TSpeedButton* buttons[2];
  for (int i = 0; i < 2; ++i) {
    buttons[i] = new TSpeedButton(form);
    buttons[i]->SetParent(form);
    buttons[i]->SetBounds(10 + 30 * i, 10, 25, 25);
    buttons[i]->SetAction(i == 0 ? left : right);
  }
  EXPECT_EQ(buttons[0]->GroupIndex(), 3);
  EXPECT_TRUE(buttons[0]->Down());
  EXPECT_FALSE(buttons[1]->Down());
  right->SetEnabled(false);
  EXPECT_FALSE(buttons[1]->Enabled());
  right->SetEnabled(true);
  form->Show();
  guitest::RunUntilIdle();
  // A speed button has no window of its own, so the click goes to the form in form coordinates.
  // The second button starts at x = 10 + 30 * 1 = 40, which puts its middle near (52, 22).
  guitest::Click(form->Handle(), 40 + 12, 10 + 12);
  guitest::RunUntilIdle();
  // The click unchecks the left action through the shared group index, but only the right one
  // executes, so the count is 1.
  EXPECT_EQ(runs.count, 1);
  EXPECT_TRUE(right->Checked());
  EXPECT_FALSE(left->Checked());
  EXPECT_TRUE(buttons[1]->Down());
  EXPECT_FALSE(buttons[0]->Down());
}

}  // namespace
