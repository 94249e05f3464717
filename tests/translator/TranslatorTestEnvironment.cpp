// Registers the common library's numbered texts for the test executable, as
// P720X's load-time initialiser does for its own module, so that output
// lines carry their "Error: " and "Warning: " prefixes.
#include "common/ModuleHandle.h"

#include <gtest/gtest.h>

namespace {

void ModuleAnchor() {}

class TranslatorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    CUInitModule(platform::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleAnchor)));
  }
  void TearDown() override { CUExitModule(); }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new TranslatorEnvironment);

}  // namespace
