/*
 * Drives a TCodeNotifyEventChain with four logging listeners and compares the log with the calls
 * expected, including runs in which a handler edits the chain, fires it again or throws. A
 * listener writes its name to the shared log first and runs its optional action second, so a call
 * that throws or removes handlers is still on record. The last part binds base-class members
 * through a derived object and checks that such references compare equal and can be called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/CodeEditMethodChain.h"

namespace {

// A subscriber that logs its calls and can act on the chain from inside.
struct Listener {
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> action;

  void Changed(TObject* Sender) {
    // The star records that a non-null sender arrived, so "a*" in an expected log checks both the
    // call and its argument.
    log->push_back(name + (Sender ? "*" : ""));
    if (action) action();
  }
  // A second member with the same signature: binding it to the same object must give a handler
  // that differs from Changed. It runs no action.
  void Other(TObject*) { log->push_back(name + ".other"); }
  TNotifyMethod Handler() { return MakeMethod<&Listener::Changed>(this); }
};

// Kept apart from the fixture so that the table test can build a fresh one for each case. The
// order of members matters: log and sender come before the chain and the listeners that are given
// their addresses.
struct Chain {
  std::vector<std::string> log;
  TObject sender;
  TCodeNotifyEventChain chain{&sender};
  Listener a{"a", &log, {}}, b{"b", &log, {}}, c{"c", &log, {}}, d{"d", &log, {}};
};

struct MethodChainTest : testing::Test, Chain {};

TEST_F(MethodChainTest, HandlerIdentityIsObjectAndMember) {
  EXPECT_EQ(a.Handler(), a.Handler());
  EXPECT_FALSE(a.Handler() == b.Handler());
  EXPECT_FALSE(a.Handler() == (MakeMethod<&Listener::Other>(&a)));
  EXPECT_FALSE(TNotifyMethod());
  EXPECT_TRUE(a.Handler());
}

TEST_F(MethodChainTest, FiresInOrderOfAdditionWithSender) {
  chain.Add(a.Handler());
  chain.Add(b.Handler());
  chain.Add(a.Handler());
  chain.Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"a*", "b*", "a*"}));
}

TEST_F(MethodChainTest, RemoveTakesOutEveryCopy) {
  chain.Add(a.Handler());
  chain.Add(b.Handler());
  chain.Add(a.Handler());
  // One call takes out both entries of a, so the count falls from 3 to 1.
  chain.Remove(a.Handler());
  EXPECT_EQ(chain.Count(), 1);
  chain.Remove(c.Handler());  // not there: nothing happens
  chain.Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"b*"}));
}

TEST_F(MethodChainTest, EmptyHandlerRaises) {
  try {
    chain.Add(TNotifyMethod());
    FAIL();
  } catch (const ECodeMethodChain& e) {
    EXPECT_EQ(e.Message(), "TCodeNotifyEventChain.Entry : the parameter `AEvent' must be specified.");
  }
  try {
    chain.Remove(nullptr);
    FAIL();
  } catch (const ECodeMethodChain& e) {
    EXPECT_EQ(e.Message(), "TCodeNotifyEventChain.Remove: the parameter `AEvent' must be specified.");
  }
}

// Removing handlers while the chain runs: every handler that is still in the
// chain when its turn comes is called exactly once, none is skipped.
TEST_F(MethodChainTest, RemovalDuringRunSkipsAndRepeatsNothing) {
  struct Case {
    const char* what;
    std::function<void(Chain&)> setup;
    std::vector<std::string> expected;
  } cases[] = {
      {"a removes itself",
       [](Chain& t) { t.a.action = [&t] { t.chain.Remove(t.a.Handler()); }; },
       {"a*", "b*", "c*", "d*"}},
      {"b removes a (already called)",
       [](Chain& t) { t.b.action = [&t] { t.chain.Remove(t.a.Handler()); }; },
       {"a*", "b*", "c*", "d*"}},
      {"b removes c (not yet called)",
       [](Chain& t) { t.b.action = [&t] { t.chain.Remove(t.c.Handler()); }; },
       {"a*", "b*", "d*"}},
      {"c removes a and b",
       [](Chain& t) {
         t.c.action = [&t] {
           t.chain.Remove(t.a.Handler());
           t.chain.Remove(t.b.Handler());
         };
       },
       {"a*", "b*", "c*", "d*"}},
      {"a adds a new handler, called in the same run",
       [](Chain& t) {
         t.a.action = [&t] {
           t.a.action = nullptr;
           t.chain.Add(MakeMethod<&Listener::Other>(&t.a));
         };
       },
       {"a*", "b*", "c*", "d*", "a.other"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new chain per case, since the actions and removals of one case would change the next.
    Chain t;
    for (Listener* l : {&t.a, &t.b, &t.c, &t.d}) t.chain.Add(l->Handler());
    c.setup(t);
    t.chain.Fire();
    EXPECT_EQ(t.log, c.expected);
  }
}

TEST_F(MethodChainTest, RemovalInsideNestedRun) {
  chain.Add(a.Handler());
  chain.Add(b.Handler());
  chain.Add(c.Handler());
  bool nested = false;
  // The trace: the outer run calls a and b, b fires the inner run, which calls a, b (removing a)
  // and c, and then the outer run goes on to c. The flag stops b from nesting again.
  b.action = [&] {
    if (nested) {
      chain.Remove(a.Handler());
      return;
    }
    nested = true;
    chain.Fire();  // the inner run removes a; the outer one must still reach c once
  };
  chain.Fire();
  EXPECT_EQ(log, (std::vector<std::string>{"a*", "b*", "a*", "b*", "c*", "c*"}));
}

TEST_F(MethodChainTest, RaisingHandlerWithoutExceptionHandlerStopsTheRun) {
  chain.Add(a.Handler());
  chain.Add(b.Handler());
  chain.Add(c.Handler());
  b.action = [] { throw Exception("boom"); };
  EXPECT_THROW(chain.Fire(), Exception);
  EXPECT_EQ(log, (std::vector<std::string>{"a*", "b*"}));
  // The chain is usable afterwards.
  log.clear();
  b.action = nullptr;
  chain.Fire();
  EXPECT_EQ(log.size(), 3u);
}

TEST_F(MethodChainTest, ExceptionHandlerDecidesWhetherToContinue) {
  chain.Add(a.Handler());
  chain.Add(b.Handler());
  chain.Add(c.Handler());
  a.action = [] { throw Exception("first"); };
  b.action = [] { throw Exception("second"); };
  std::vector<std::string> seen;
  chain.OnException = [&](TObject* Sender, std::exception& E, bool& DoContinue) {
    // The sender given here is the chain itself, not the object that the handlers receive.
    EXPECT_EQ(Sender, &chain);
    seen.push_back(E.what());
    // After the first exception seen holds 1 entry and the run goes on to b; after the second it
    // holds 2, the run stops and c is not called.
    DoContinue = seen.size() < 2;
  };
  EXPECT_NO_THROW(chain.Fire());
  EXPECT_EQ(log, (std::vector<std::string>{"a*", "b*"}));
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second"}));
}

}  // namespace

namespace {

struct Base {
  int calls = 0;
  void Hit(TObject*) { ++calls; }
  int Value(int x) const { return x + 1; }
};
struct Derived : Base {
  int extra = 0;
};

TEST(MethodReference, BaseMembersAndConstMembers) {
  Derived d;
  // A member of the base bound through the derived object names the same
  // handler as one bound through a base pointer.
  TNotifyMethod viaDerived = MakeMethod<&Base::Hit>(&d);
  // Both references must hold the same object address and member, or a handler added through one
  // could not be removed through the other.
  TNotifyMethod viaBase = MakeMethod<&Base::Hit>(static_cast<Base*>(&d));
  EXPECT_EQ(viaDerived, viaBase);
  viaDerived(nullptr);
  EXPECT_EQ(d.calls, 1);
  // The binding also takes a const member with an argument and a result: 41 goes in and 42 comes
  // back.
  auto value = MakeMethod<&Base::Value>(&d);
  EXPECT_EQ(value(41), 42);
}

}  // namespace
