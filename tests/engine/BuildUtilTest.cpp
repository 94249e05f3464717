// The two held modules: each release frees its module once, the destructor
// frees what is still held, first then second.
#include "engine/BuildUtil.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

namespace {

TEST(BuildUtilTest, EachModuleIsFreedOnce) {
  const char* first = "Propfile.so";
  const char* second = "Midiconv.so";
  const platform::LoadCounts before1 = platform::GetLoadCounts(first);
  const platform::LoadCounts before2 = platform::GetLoadCounts(second);
  {
    C_BuildUtil util;
    util.SetFirstModule(platform::LoadLibrary(va::test::BinDir("Propfile.so")));
    util.SetSecondModule(platform::LoadLibrary(va::test::BinDir("Midiconv.so")));
    ASSERT_NE(util.GetFirstModule(), nullptr);
    ASSERT_NE(util.GetSecondModule(), nullptr);
    util.ReleaseFirstModule();
    EXPECT_EQ(util.GetFirstModule(), nullptr);
    util.ReleaseFirstModule();  // nothing held: nothing freed
    EXPECT_EQ(platform::GetLoadCounts(first).frees, before1.frees + 1);
    EXPECT_EQ(platform::GetLoadCounts(second).frees, before2.frees);
  }
  EXPECT_EQ(platform::GetLoadCounts(first).frees, before1.frees + 1);
  EXPECT_EQ(platform::GetLoadCounts(second).frees, before2.frees + 1);
}

}  // namespace
