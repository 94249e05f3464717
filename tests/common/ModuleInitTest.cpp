// The deliverables record their own module handle and register the common
// library's numbered texts when they load, each in its own copy of the
// common library.
#include "common/CommonStrings.h"
#include "common/ModuleHandle.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ModuleInitTest, EachDeliverableRegistersTheCommonTexts) {
  platform::HMODULE ownModule = CUGetModuleHandle();
  for (const char* name : {"B720x.so", "P720X.so"}) {
    platform::HMODULE module = platform::LoadLibrary((std::string(va::test::BinDir()) + name).c_str());
    ASSERT_NE(module, nullptr) << platform::GetLoadError();
    EXPECT_NE(module, ownModule);
    std::string text;
    EXPECT_TRUE(platform::LoadStringText(module, IDS_CU_ERROR, &text)) << name;
    EXPECT_EQ(text, "Error: ") << name;
    EXPECT_TRUE(platform::LoadStringText(module, IDS_CU_WARNING, &text)) << name;
    EXPECT_EQ(text, "Warning: ") << name;
    // Loading a deliverable leaves this copy's handle alone.
    EXPECT_EQ(CUGetModuleHandle(), ownModule);
    // Unloading runs the library's exit hook, which unregisters its texts
    // while the loader frees it.
    EXPECT_TRUE(platform::FreeLibrary(module));
  }
}

}  // namespace
