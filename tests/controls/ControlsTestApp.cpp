// Every test of the control library runs inside the application object.

#include <gtest/gtest.h>

#include "platform/gui/Forms.h"

namespace {

class ApplicationEnvironment : public ::testing::Environment {
public:
  void SetUp() override { Application->Initialize(); }
};

[[maybe_unused]] ::testing::Environment* const g_app =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
