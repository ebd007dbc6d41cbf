/*
 * Checks that a guard runs its step once when its block is left, by reaching the end, by return or
 * by an exception, unless Dismiss was called before. The steps count or record through captured
 * references, so the results are read after the block has ended.
 */
#include "platform/core/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

TEST(ScopeGuard, RunsOnEveryWayOut) {
  int runs = 0;
  { ScopeGuard g([&] { ++runs; }); }
  EXPECT_EQ(runs, 1);

  auto early = [&](bool leave) {
    ScopeGuard g([&] { ++runs; });
    if (leave) return 1;
    return 2;
  };
  early(true);
  early(false);
  EXPECT_EQ(runs, 3);

  EXPECT_THROW(
      {
        ScopeGuard g([&] { ++runs; });
        throw std::runtime_error("x");
      },
      std::runtime_error);
  EXPECT_EQ(runs, 4);
}

TEST(ScopeGuard, DismissedStepDoesNotRun) {
  int runs = 0;
  {
    ScopeGuard g([&] { ++runs; });
    g.Dismiss();
  }
  EXPECT_EQ(runs, 0);

  // The commit-or-undo shape: undone only when the work fails.
  auto work = [&](bool fail) {
    ScopeGuard undo([&] { ++runs; });
    if (fail) throw std::runtime_error("x");
    undo.Dismiss();
  };
  work(false);
  EXPECT_EQ(runs, 0);
  EXPECT_THROW(work(true), std::runtime_error);
  EXPECT_EQ(runs, 1);
}

TEST(ScopeGuard, StepExceptionOnNormalPathReachesCaller) {
  // Destructors are noexcept by default. The guard's has to allow exceptions, or this throw would
  // end the program.
  EXPECT_THROW({ ScopeGuard g([] { throw std::logic_error("step"); }); }, std::logic_error);
}

TEST(ScopeGuard, ExceptionInFlightWinsOverStepException) {
  std::string seen;
  try {
    ScopeGuard g([] { throw std::logic_error("step"); });
    throw std::runtime_error("work");
  } catch (const std::exception& e) {
    seen = e.what();
  }
  EXPECT_EQ(seen, "work");
}

TEST(ScopeGuard, GuardsReleaseInReverseOrder) {
  std::string order;
  {
    ScopeGuard a([&] { order += 'a'; });
    // Made last, so it is destroyed first.
    ScopeGuard b([&] { order += 'b'; });
  }
  EXPECT_EQ(order, "ba");
}

}  // namespace
