#include <gtest/gtest.h>

#include "platform/gui/ActnList.h"
#include "platform/gui/Forms.h"
#include "platform/gui/TestSupport.h"

namespace {

// A client that shows an action's caption and enabled state and records
// what its link told it.
class Shown : public TObject {
public:
  AnsiString caption;
  bool enabled = true;
  int changes = 0;
  TNotifyMethod onClick;
};

class ClientLink : public TActionLink {
public:
  explicit ClientLink(Shown* c) : TActionLink(c), c_(c) {
    OnChange = [this](TObject*) { ++c_->changes; };
  }
  bool IsCaptionLinked() override {
    return TActionLink::IsCaptionLinked() && c_->caption == CustomAction()->Caption();
  }
  void SetCaption(const AnsiString& v) override {
    if (IsCaptionLinked()) c_->caption = v;
  }
  void SetEnabled(bool v) override {
    if (IsEnabledLinked()) c_->enabled = v;
  }
  void SetOnExecute(TNotifyMethod v) override { c_->onClick = v; }

private:
  Shown* c_;
};

struct Counter {
  int runs = 0;
  void Run(TObject*) { ++runs; }
};

}  // namespace

TEST(ActnListTest, LinksFollowTheActionWhileTheirValuesAreLinked) {
  TActionList list(nullptr);
  auto* a = new TAction(&list);
  a->SetActionList(&list);
  a->SetCaption("Open");
  Shown c;
  c.caption = "Open";
  ClientLink link(&c);
  link.SetAction(a);
  EXPECT_EQ(a->ClientCount(), 1);

  a->SetCaption("Open file");
  EXPECT_EQ(c.caption, "Open file");
  a->SetEnabled(false);
  EXPECT_FALSE(c.enabled);
  EXPECT_EQ(c.changes, 2);

  // A client whose caption went its own way is no longer linked for it.
  c.caption = "Mine";
  a->SetCaption("Other");
  EXPECT_EQ(c.caption, "Mine");

  Counter counter;
  a->SetOnExecute(MakeMethod<&Counter::Run>(&counter));
  EXPECT_EQ(c.onClick, a->OnExecute());

  // Freeing the action leaves the link empty.
  delete a;
  EXPECT_EQ(link.Action(), nullptr);
  EXPECT_EQ(list.ActionCount(), 0);
}

TEST(ActnListTest, ExecuteUpdatesTogglesAndRunsTheHandler) {
  TActionList list(nullptr);
  auto* a = new TAction(&list);
  auto* b = new TAction(&list);
  a->SetActionList(&list);
  b->SetActionList(&list);
  Counter counter;
  for (TAction* x : {a, b}) {
    x->SetOnExecute(MakeMethod<&Counter::Run>(&counter));
    x->SetAutoCheck(true);
    x->SetGroupIndex(3);
  }
  EXPECT_TRUE(a->Execute());
  EXPECT_TRUE(a->Checked());
  EXPECT_TRUE(b->Execute());
  EXPECT_TRUE(b->Checked());
  EXPECT_FALSE(a->Checked());  // one checked action per group
  EXPECT_TRUE(b->Execute());
  EXPECT_TRUE(b->Checked());  // a checked action of a group stays checked
  EXPECT_EQ(counter.runs, 3);

  // The list's handler comes first and may take the execution.
  list.OnExecute = [](TBasicAction*, bool& handled) { handled = true; };
  EXPECT_TRUE(a->Execute());
  EXPECT_EQ(counter.runs, 3);

  // A disabled action does nothing.
  list.OnExecute = nullptr;
  b->SetEnabled(false);
  list.OnUpdate = [](TBasicAction*, bool& handled) { handled = true; };
  EXPECT_FALSE(b->Execute());
  EXPECT_EQ(counter.runs, 3);
}

TEST(ActnListTest, IdleUpdatesEveryActionAndDisablesThoseWithoutAHandler) {
  TActionList list(nullptr);
  auto* a = new TAction(&list);
  auto* orphan = new TAction(&list);
  a->SetActionList(&list);
  orphan->SetActionList(&list);
  Counter counter;
  a->SetOnExecute(MakeMethod<&Counter::Run>(&counter));
  int updates = 0;
  a->OnUpdate = [&](TObject*) { ++updates; };

  guitest::RunUntilIdle();
  Application->OnIdle = [](TObject*, bool& done) { done = false; };
  Application->HandleMessage();
  Application->OnIdle = nullptr;
  EXPECT_GE(updates, 1);
  EXPECT_TRUE(a->Enabled());
  EXPECT_FALSE(orphan->Enabled());

  // An update handler that frees an action of its list is survived.
  a->OnUpdate = [&](TObject*) { delete orphan; orphan = nullptr; };
  UpdateActionsAtIdle();
  EXPECT_EQ(orphan, nullptr);
  EXPECT_EQ(list.ActionCount(), 1);
}
