// Registers the common library's numbered texts for the test executable,
// as the deliverables' load-time initialisers do for their own modules.
#include "common/ModuleHandle.h"

#include <gtest/gtest.h>

namespace {

void ModuleAnchor() {}

class CommonEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleAnchor)));
  }
  void TearDown() override { CUExitModule(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new CommonEnvironment);

}  // namespace
