#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/CodeEditUndoList.h"

namespace {

constexpr auto smNormal = TCodeSelectionMode::smNormal;
using R = TCodeUndoReason;

struct UndoListTest : testing::Test {
  TCodeEditUndoList list;
  int added = 0;
  void SetUp() override {
    list.OnAddedUndo = [this](TObject* Sender) {
      EXPECT_EQ(Sender, &list);
      ++added;
    };
  }
  void Change(R reason = R::crInsert, const char* text = "x") {
    list.AddUndoChange(reason, BufferCoord(1, 1), BufferCoord(2, 1), text, smNormal);
  }
  // Change numbers from the bottom of the list to the top.
  std::vector<int> Numbers() {
    std::vector<std::unique_ptr<TCodeEditUndoItem>> popped;
    while (auto item = list.PopItem()) popped.push_back(std::move(item));
    std::vector<int> numbers;
    for (auto it = popped.rbegin(); it != popped.rend(); ++it) {
      numbers.push_back((*it)->ChangeNumber());
      list.PushItem(std::move(*it));
    }
    return numbers;
  }
};

TEST_F(UndoListTest, RecordsCarryTheirValues) {
  list.AddUndoChange(R::crPaste, BufferCoord(3, 4), BufferCoord(5, 6), "text",
                     TCodeSelectionMode::smColumn);
  TCodeEditUndoItem* top = list.PeekItem();
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->Reason(), R::crPaste);
  EXPECT_EQ(top->SelMode(), TCodeSelectionMode::smColumn);
  EXPECT_EQ(top->StartPos(), BufferCoord(3, 4));
  EXPECT_EQ(top->EndPos(), BufferCoord(5, 6));
  EXPECT_EQ(top->Text(), "text");
  EXPECT_EQ(top->ChangeNumber(), 1);
  EXPECT_EQ(list.LastChangeReason(), R::crPaste);

  TCodeEditUndoItem copy;
  copy.Assign(top);
  EXPECT_EQ(copy.Text(), "text");
  EXPECT_EQ(copy.EndPos(), BufferCoord(5, 6));
  EXPECT_EQ(copy.ChangeNumber(), 1);
  EXPECT_THROW(copy.Assign(&list), EConvertError);
}

TEST_F(UndoListTest, NumberingAndBlocks) {
  Change();
  Change();
  Change();
  list.BeginBlock();
  Change();
  Change();
  list.EndBlock();
  Change();
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 4, 5}));
  EXPECT_EQ(list.NextNumber(), 6);
}

TEST_F(UndoListTest, NestedBlocksShareOneNumberAndReportOnce) {
  Change();
  added = 0;
  list.BeginBlock();
  list.BeginBlock();
  Change();
  list.EndBlock();
  EXPECT_EQ(list.BlockDepth(), 1);
  EXPECT_EQ(list.BlockNumber(), 2);
  Change();
  EXPECT_EQ(added, 2);  // one per push
  list.EndBlock();
  EXPECT_EQ(added, 3);  // and one for the outer block
  EXPECT_EQ(list.BlockNumber(), 0);
  EXPECT_EQ(list.BlockDepth(), 0);
  EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 2}));
  // An empty block uses up a number and reports nothing.
  added = 0;
  list.BeginBlock();
  list.EndBlock();
  EXPECT_EQ(added, 0);
  Change();
  EXPECT_EQ(list.PeekItem()->ChangeNumber(), 4);
  // EndBlock without a block does nothing.
  list.EndBlock();
  EXPECT_EQ(list.NextNumber(), 5);
}

TEST_F(UndoListTest, MaximumDropsTheOldest) {
  list.SetMaxUndoActions(3);
  Change(R::crInsert, "1");
  Change(R::crInsert, "2");
  Change(R::crInsert, "3");
  EXPECT_FALSE(list.Truncated());
  Change(R::crInsert, "4");
  EXPECT_TRUE(list.Truncated());
  EXPECT_EQ(list.ItemCount(), 3);
  EXPECT_EQ(Numbers(), (std::vector<int>{2, 3, 4}));
  list.SetMaxUndoActions(-5);
  EXPECT_EQ(list.MaxUndoActions(), 0);
  EXPECT_EQ(list.ItemCount(), 0);
  added = 0;
  Change();  // dropped at once, still reported
  EXPECT_EQ(list.ItemCount(), 0);
  EXPECT_EQ(added, 1);
  list.Clear();
  EXPECT_FALSE(list.Truncated());
}

TEST_F(UndoListTest, TheMaximumCountsStepsAndKeepsOrDropsABlockWhole) {
  // A block of many records (a replace-all) is one step; the oldest steps
  // leave whole, never a part of a block.
  list.SetMaxUndoActions(2);
  Change(R::crInsert, "a");
  {
    auto block = list.Block();
    for (int i = 0; i < 500; ++i) {
      Change(R::crDelete, "old");
      Change(R::crInsert, "new");
    }
  }
  EXPECT_EQ(list.ItemCount(), 1001);
  EXPECT_EQ(list.StepCount(), 2);
  EXPECT_FALSE(list.Truncated());
  Change(R::crInsert, "b");  // the first step leaves
  EXPECT_TRUE(list.Truncated());
  EXPECT_EQ(list.ItemCount(), 1001);
  Change(R::crInsert, "c");  // the block leaves whole
  EXPECT_EQ(Numbers(), (std::vector<int>{3, 4}));
  EXPECT_EQ(list.StepCount(), 2);
  // Popping a whole step and pushing it back counts it once.
  auto top = list.PopItem();
  EXPECT_EQ(list.StepCount(), 1);
  list.PushItem(std::move(top));
  EXPECT_EQ(list.StepCount(), 2);
  // A copy holds the same steps.
  TCodeEditUndoList copy;
  copy.Assign(&list);
  EXPECT_EQ(copy.StepCount(), 2);
  list.Clear();
  EXPECT_EQ(list.StepCount(), 0);
}

// Only steps that change the text count toward the maximum: a caret move
// between keystrokes (a group break), a caret or selection record and a
// paste's brackets are no steps of their own, and leave with the step they
// belong to.
TEST_F(UndoListTest, TheMaximumCountsOnlyStepsThatChangeTheText) {
  struct Case {
    const char* name;
    std::vector<R> before, after;  // recorded around each change
  };
  const Case cases[] = {
      {"group break", {}, {R::crGroupBreak}},
      {"caret", {R::crCaret}, {}},
      {"selection", {R::crSelection}, {}},
      {"brackets", {R::crPasteBegin}, {R::crPasteEnd}},
      {"all", {R::crPasteBegin, R::crSelection, R::crCaret}, {R::crPasteEnd, R::crGroupBreak}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TCodeEditUndoList l;
    l.SetMaxUndoActions(3);
    for (int i = 0; i < 5; ++i) {
      for (R r : c.before) l.AddUndoChange(r, {}, {}, "", smNormal);
      l.AddUndoChange(R::crInsert, {}, {}, AnsiString(1, static_cast<char>('a' + i)), smNormal);
      for (R r : c.after) l.AddUndoChange(r, {}, {}, "", smNormal);
      EXPECT_EQ(l.StepCount(), std::min(i + 1, 3));
    }
    // The three newest changes stay, each with its records.
    EXPECT_EQ(l.ItemCount(), 3 * static_cast<int>(1 + c.before.size() + c.after.size()));
    EXPECT_TRUE(l.Truncated());
    std::string kept;
    while (auto item = l.PopItem())
      if (TCodeEditUndoList::ChangesText(item->Reason())) kept.insert(0, item->Text());
    EXPECT_EQ(kept, "cde");
    EXPECT_EQ(l.StepCount(), 0);
  }
}

// The count follows records popped and pushed in any order, and the
// unmodified mark on a record that changes nothing moves to the bottom when
// the step below it leaves.
TEST_F(UndoListTest, TheStepCountFollowsPopsAndTheMarkOnABreak) {
  list.SetMaxUndoActions(2);
  Change(R::crDelete);
  {
    auto block = list.Block();
    Change(R::crDelete);
    Change(R::crInsert);
  }
  list.AddGroupBreak();
  list.MarkUnmodified(true);  // saved: the break is on top
  EXPECT_EQ(list.StepCount(), 2);
  std::vector<std::unique_ptr<TCodeEditUndoItem>> popped;
  while (auto item = list.PopItem()) {
    popped.push_back(std::move(item));
    EXPECT_GE(list.StepCount(), 0);
  }
  EXPECT_EQ(list.StepCount(), 0);
  for (auto it = popped.rbegin(); it != popped.rend(); ++it) list.PushItem(std::move(*it));
  EXPECT_EQ(list.StepCount(), 2);
  EXPECT_TRUE(list.IsUnmodified());
  Change();  // the oldest step leaves
  EXPECT_EQ(list.StepCount(), 2);
  EXPECT_EQ(list.ItemCount(), 4);
  // The block leaves with the break that closed it; the saved state is now
  // the bottom of the list, one undo away.
  list.SetMaxUndoActions(1);
  EXPECT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(list.StepCount(), 1);
  auto top = list.PopItem();
  EXPECT_TRUE(list.IsUnmodified());
  list.PushItem(std::move(top));
  Change();  // the step above it leaves, and the saved state with it
  EXPECT_EQ(list.ItemCount(), 1);
  EXPECT_EQ(list.StepCount(), 1);
  list.PopItem();
  EXPECT_FALSE(list.IsUnmodified());
}

TEST_F(UndoListTest, GroupBreaks) {
  EXPECT_EQ(list.LastChangeReason(), R::crNothing);
  EXPECT_EQ(list.PeekItem(), nullptr);
  EXPECT_EQ(list.PopItem(), nullptr);
  Change();
  added = 0;
  list.AddGroupBreak();
  list.AddGroupBreak();
  EXPECT_EQ(list.ItemCount(), 2);
  EXPECT_EQ(list.LastChangeReason(), R::crGroupBreak);
  EXPECT_EQ(added, 0);  // breaks are not reported
  EXPECT_EQ(list.PeekItem()->ChangeNumber(), 2);  // a break takes its own number
  Change();
  EXPECT_EQ(list.PeekItem()->ChangeNumber(), 3);
  list.Lock();
  list.AddGroupBreak();
  EXPECT_EQ(list.ItemCount(), 3);
  list.Unlock();
  // A pushed break item is not reported either.
  auto item = std::make_unique<TCodeEditUndoItem>();
  item->SetReason(R::crGroupBreak);
  list.PushItem(std::move(item));
  list.PushItem(nullptr);
  EXPECT_EQ(list.ItemCount(), 4);
  EXPECT_EQ(added, 1);
}

TEST_F(UndoListTest, LockingRecordsNothing) {
  list.Lock();
  EXPECT_EQ(list.LockCount(), 1);
  Change();
  EXPECT_FALSE(list.CanUndo());
  EXPECT_EQ(list.NextNumber(), 1);
  list.Unlock();
  list.Unlock();
  EXPECT_EQ(list.LockCount(), 0);
  Change();
  EXPECT_TRUE(list.CanUndo());
}

TEST_F(UndoListTest, UnmodifiedMark) {
  EXPECT_TRUE(list.IsUnmodified());  // a new list
  list.MarkUnmodified(true);
  EXPECT_EQ(list.UnmodifiedNumber(), 0);
  Change();
  EXPECT_FALSE(list.IsUnmodified());
  auto popped = list.PopItem();
  EXPECT_TRUE(list.IsUnmodified());
  list.PushItem(std::move(popped));
  list.MarkUnmodified(true);
  EXPECT_EQ(list.UnmodifiedNumber(), 1);
  EXPECT_TRUE(list.IsUnmodified());
  Change();
  // False forgets the mark only when it describes the present top.
  list.MarkUnmodified(false);
  EXPECT_EQ(list.UnmodifiedNumber(), 1);
  list.PopItem();
  list.MarkUnmodified(false);
  EXPECT_EQ(list.UnmodifiedNumber(), -1);
  EXPECT_FALSE(list.IsUnmodified());
  list.Clear();
  EXPECT_FALSE(list.IsUnmodified());
  list.MarkUnmodified(true);
  list.MarkUnmodified(false);
  EXPECT_EQ(list.UnmodifiedNumber(), -1);
}

// Emptying the list keeps whether the present text is the saved one: saved,
// cleared, changed and undone reads unmodified again; changed and cleared
// stays modified.
TEST_F(UndoListTest, ClearingKeepsWhetherThePresentTextIsSaved) {
  for (bool saved : {true, false}) {
    SCOPED_TRACE(saved);
    TCodeEditUndoList l;
    l.AddUndoChange(R::crInsert, BufferCoord(1, 1), BufferCoord(2, 1), "", smNormal);
    l.MarkUnmodified(true);
    if (!saved) l.AddUndoChange(R::crInsert, BufferCoord(2, 1), BufferCoord(3, 1), "", smNormal);
    l.Clear();
    EXPECT_EQ(l.IsUnmodified(), saved);
    l.AddUndoChange(R::crInsert, BufferCoord(1, 1), BufferCoord(2, 1), "", smNormal);
    EXPECT_FALSE(l.IsUnmodified());
    l.PopItem();
    EXPECT_EQ(l.IsUnmodified(), saved);
  }
}

TEST_F(UndoListTest, AssignCopiesRecordsAndCountersButNotTheMark) {
  Change(R::crDelete, "gone");
  list.BeginBlock();
  Change();
  list.Lock();
  list.SetMaxUndoActions(7);
  list.SetInsideRedo(true);
  TCodeEditUndoList copy;
  copy.AddUndoChange(R::crInsert, {}, {}, "old", smNormal);
  copy.MarkUnmodified(true);
  copy.Assign(&list);
  EXPECT_EQ(copy.ItemCount(), 2);
  EXPECT_EQ(copy.PeekItem()->ChangeNumber(), 2);
  EXPECT_NE(copy.PeekItem(), list.PeekItem());
  EXPECT_EQ(copy.BlockNumber(), 2);
  EXPECT_EQ(copy.BlockDepth(), 1);
  EXPECT_EQ(copy.LockCount(), 1);
  EXPECT_EQ(copy.MaxUndoActions(), 7);
  EXPECT_EQ(copy.NextNumber(), 2);
  EXPECT_TRUE(copy.InsideRedo());
  EXPECT_EQ(copy.UnmodifiedNumber(), 1);
  copy.PopItem();
  EXPECT_EQ(copy.PopItem()->Text(), "gone");
  TCodeEditUndoItem item;
  EXPECT_THROW(copy.Assign(&item), EConvertError);
}

}  // namespace
