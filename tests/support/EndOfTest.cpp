// Every test of a GUI test program leaves the queue and the window system
// as it found them, so that the tests pass in any order and in one process
// as well as in shards.

#include <gtest/gtest.h>

#include "platform/gui/TestSupport.h"

namespace {

class EndOfTestListener : public ::testing::EmptyTestEventListener {
public:
  void OnTestEnd(const ::testing::TestInfo&) override { guitest::EndOfTest(); }
};

[[maybe_unused]] const bool g_listening = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new EndOfTestListener);
  return true;
}();

}  // namespace
