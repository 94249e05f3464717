// Registers the common library's and the build engine's numbered texts for
// the test executable, as the build library's load-time initialiser does for
// its own module.
#include "build/BuildStrings.h"
#include "common/ModuleHandle.h"

#include <gtest/gtest.h>

namespace {

void ModuleAnchor() {}

class BuildEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::HMODULE self = platform::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleAnchor));
    CUInitModule(self);
    RegisterBuildStrings(self);
  }
  void TearDown() override { CUExitModule(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new BuildEnvironment);

}  // namespace
