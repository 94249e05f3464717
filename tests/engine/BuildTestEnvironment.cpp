// Registers the common library's and the build engine's numbered texts for
// the test executable, as the build library's load-time initialiser does for
// its own module, and gives the build objects their chip-information
// service (the shipped chip table), as Partfacts beside the build library
// does.
#include "support/TestChipService.h"
#include "engine/BuildStrings.h"
#include "common/ModuleHandle.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

void ModuleAnchor() {}

class BuildEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::HMODULE self = platform::ModuleFromAddress(reinterpret_cast<const void*>(&ModuleAnchor));
    CUInitModule(self);
    RegisterBuildStrings(self);
    testsupport::TestChipService::Get().LoadTable(std::string(va::test::BinDir()) + "Partfacts.cfg");
    C_PartfactsLoader::SetModule(nullptr, &testsupport::TestChipService::Get());
  }
  void TearDown() override {
    C_PartfactsLoader::SetModule(nullptr, nullptr);
    CUExitModule();
  }
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new BuildEnvironment);

}  // namespace
