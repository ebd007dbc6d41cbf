// The standard edit actions carried out by the editor control: what each
// does to the text and the clipboard, and when each is enabled.

#include <gtest/gtest.h>

#include "EditorGuiSupport.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Menus.h"
#include "platform/gui/StdActns.h"

namespace {

struct Actions {
  TEditCut cut{nullptr};
  TEditCopy copy{nullptr};
  TEditPaste paste{nullptr};
  TEditDelete del{nullptr};
  TEditUndo undo{nullptr};
  TEditSelectAll selectAll{nullptr};
  TAction other{nullptr};
};

TEST(EditActions, EachDoesItsCommandAndOthersAreLeftAlone) {
  EditorWindow w;
  Actions a;
  Clipboard()->Clear();
  w.ed->SetText("one two three");
  w.ed->SetBlockBegin(BufferCoord(5, 1));
  w.ed->SetBlockEnd(BufferCoord(8, 1));
  EXPECT_TRUE(w.ed->ExecuteAction(&a.copy));
  EXPECT_EQ(Clipboard()->AsText(), AnsiString("two"));
  EXPECT_TRUE(w.ed->ExecuteAction(&a.cut));
  EXPECT_EQ(w.ed->Text(), AnsiString("one  three"));
  EXPECT_TRUE(w.ed->ExecuteAction(&a.paste));
  EXPECT_EQ(w.ed->Text(), AnsiString("one two three"));
  EXPECT_TRUE(w.ed->ExecuteAction(&a.undo));
  EXPECT_EQ(w.ed->Text(), AnsiString("one  three"));
  EXPECT_TRUE(w.ed->ExecuteAction(&a.selectAll));
  EXPECT_EQ(w.ed->SelText(), AnsiString("one  three"));
  EXPECT_TRUE(w.ed->ExecuteAction(&a.del));
  EXPECT_EQ(w.ed->Text(), AnsiString(""));
  // Delete without a selection deletes nothing; other actions are not ours.
  w.ed->SetText("abc");
  w.ed->SetCaretXY(BufferCoord(2, 1));
  EXPECT_TRUE(w.ed->ExecuteAction(&a.del));
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
  EXPECT_FALSE(w.ed->ExecuteAction(&a.other));
  EXPECT_FALSE(w.ed->ExecuteAction(nullptr));
  // A read-only text keeps its selection against Delete as against Cut.
  w.ed->SelectAll();
  w.ed->SetReadOnly(true);
  EXPECT_TRUE(w.ed->ExecuteAction(&a.del));
  EXPECT_TRUE(w.ed->ExecuteAction(&a.cut));
  EXPECT_EQ(w.ed->Text(), AnsiString("abc"));
}

TEST(EditActions, EnabledByWhatTheFocusedEditorCanDo) {
  EditorWindow w;
  Actions a;
  Clipboard()->Clear();
  w.ed->SetText("abc");
  // Without the focus the editor leaves the actions alone.
  EXPECT_FALSE(w.ed->UpdateAction(&a.copy));
  ::SetFocus(w.ed->Handle());
  guitest::RunUntilIdle();
  ASSERT_TRUE(w.ed->Focused());
  struct Expect {
    TEditAction* action;
    bool enabled;
  };
  auto check = [&](std::initializer_list<Expect> expected) {
    for (const Expect& e : expected) {
      e.action->SetEnabled(!e.enabled);
      EXPECT_TRUE(w.ed->UpdateAction(e.action));
      EXPECT_EQ(e.action->Enabled(), e.enabled) << e.action->ClassName();
    }
  };
  check({{&a.cut, false}, {&a.copy, false}, {&a.del, false}, {&a.paste, false}, {&a.undo, false},
         {&a.selectAll, true}});
  w.ed->SelectAll();
  Clipboard()->SetAsText("x");
  check({{&a.cut, true}, {&a.copy, true}, {&a.del, true}, {&a.paste, true}});
  w.ed->ExecuteAction(&a.del);
  check({{&a.undo, true}, {&a.cut, false}});
  // Read-only: copying stays, nothing that changes the text.
  w.ed->SetText("abc");
  w.ed->SelectAll();
  w.ed->SetReadOnly(true);
  check({{&a.copy, true}, {&a.cut, false}, {&a.del, false}, {&a.paste, false}});
  EXPECT_FALSE(w.ed->UpdateAction(&a.other));
}

}  // namespace

namespace {

// Through a menu item of the form's bar and the form's action list, the
// actions reach the focused editor and leave an unfocused one alone.
TEST(EditActions, MenuItemsAndShortcutsReachTheFocusedEditor) {
  EditorWindow w;
  auto* list = new TActionList(w.form);
  auto* selectAll = new TEditSelectAll(w.form);
  selectAll->SetActionList(list);
  selectAll->SetShortCut(ShortCut('A', TShiftState{TShiftStateE::ssCtrl, TShiftStateE::ssShift}));
  auto* copy = new TEditCopy(w.form);
  copy->SetActionList(list);
  TPopupMenu menu(w.form);
  auto* item = new TMenuItem(w.form);
  item->SetAction(copy);
  menu.Items()->Add(item);
  Clipboard()->Clear();
  w.ed->SetText("alpha\nbeta");
  ::SetFocus(w.ed->Handle());
  guitest::RunUntilIdle();
  UpdateActionsAtIdle();
  EXPECT_FALSE(copy->Enabled());  // nothing selected
  EXPECT_FALSE(item->Enabled());
  guitest::Key(w.ed->Handle(), 'A', guitest::Ctrl | guitest::Shift);
  guitest::RunUntilIdle();
  EXPECT_EQ(w.ed->SelText(), AnsiString("alpha\r\nbeta"));
  UpdateActionsAtIdle();
  EXPECT_TRUE(item->Enabled());
  guitest::DialogKey(VK_DOWN);
  guitest::DialogKey(VK_RETURN);
  menu.Popup(50, 50);
  guitest::RunUntilIdle();
  EXPECT_EQ(Clipboard()->AsText(), AnsiString("alpha\nbeta"));  // the desktop's line breaks
  // Without the focus: off, and the editor is not touched.
  ::SetFocus(nullptr);
  guitest::RunUntilIdle();
  UpdateActionsAtIdle();
  EXPECT_FALSE(selectAll->Enabled());
  w.ed->SetCaretXY(BufferCoord(1, 1));
  EXPECT_FALSE(selectAll->Execute());
  EXPECT_EQ(w.ed->SelText(), AnsiString(""));
}

}  // namespace
