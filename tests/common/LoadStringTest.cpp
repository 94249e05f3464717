/*
 * Checks that C_CUString loads numbered texts through the recorded module handle, and that the
 * table of common texts holds non-empty entries with strictly rising ids.
 */
#include "common/CUString.h"
#include "common/CommonStrings.h"
#include "common/ModuleHandle.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Puts the recorded handle back after a test that clears it.
class LoadStringTest : public ::testing::Test {
 protected:
  void TearDown() override { CUSetModuleHandle(m_saved); }
  // Read when the fixture is constructed, before the test body can clear the handle.
  platform::HMODULE m_saved = CUGetModuleHandle();
};

TEST_F(LoadStringTest, LoadsTheCommonTexts) {
  ASSERT_NE(CUGetModuleHandle(), nullptr);
  C_CUString s;
  EXPECT_EQ(s.LoadString(IDS_CU_ERROR), 1);
  EXPECT_EQ(s, "Error: ");
  EXPECT_EQ(s.LoadString(IDS_CU_WARNING), 1);
  EXPECT_EQ(s, "Warning: ");
  EXPECT_EQ(s.LoadString(IDS_CU_FILE_MISSING), 1);
  EXPECT_EQ(s, "File [%s] does not exist.");
}

TEST_F(LoadStringTest, MissingNumberGivesEmptyTextAndZero) {
  C_CUString s("before");
  EXPECT_EQ(s.LoadString(39999), 0);
  EXPECT_EQ(s, "");
}

TEST_F(LoadStringTest, UnrecordedHandleLeavesTheStringUnchanged) {
  CUSetModuleHandle(nullptr);
  C_CUString s("before");
  // Unlike a missing number, which empties the string, a null handle returns before the old text
  // is touched.
  EXPECT_EQ(s.LoadString(IDS_CU_ERROR), 0);
  EXPECT_EQ(s, "before");
}

TEST(CommonStringsTest, TableIsSortedWithoutDuplicates) {
  ASSERT_GT(kCommonStringCount, 0u);
  for (size_t i = 0; i < kCommonStringCount; ++i) {
    ASSERT_NE(kCommonStrings[i].text, nullptr);
    EXPECT_GT(std::strlen(kCommonStrings[i].text), 0u) << kCommonStrings[i].id;
    if (i > 0) {
      // Strictly less, so equal neighbours fail as well.
      EXPECT_LT(kCommonStrings[i - 1].id, kCommonStrings[i].id) << "row " << i;
    }
  }
}

}  // namespace
