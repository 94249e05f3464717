// The "SDSVersion" stamp: valid stamps decode to the complements of their
// first three fields; every rejected stamp leaves the caller's values.
#include "project/SDSVersion.h"

#include "common/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

constexpr uint32_t kPreset = 0xA5A5A5A5u;

struct S_StampCase {
  const char* stamp;  // null: no key at all
  bool valid;
  uint32_t first, second, third;
};

void PrintTo(const S_StampCase& c, std::ostream* os) { *os << (c.stamp ? c.stamp : "<no key>"); }

class SDSVersionTest : public ::testing::TestWithParam<S_StampCase> {};

TEST_P(SDSVersionTest, DecodesOrRejectsTheStamp) {
  const S_StampCase& c = GetParam();
  ScratchFolder dir;
  std::string text = "[IDESystem]\nOther=1\n";
  if (c.stamp) text += std::string("SDSVersion=") + c.stamp + "\n";
  const std::string path = dir.Write("Loom.cfg", text);

  uint32_t first = kPreset, second = kPreset, third = kPreset;
  EXPECT_EQ(ReadSDSVersion(path.c_str(), "IDESystem", "SDSVersion", &first, &second, &third),
            c.valid);
  if (c.valid) {
    EXPECT_EQ(first, c.first);
    EXPECT_EQ(second, c.second);
    EXPECT_EQ(third, c.third);
  } else {
    EXPECT_EQ(first, kPreset);
    EXPECT_EQ(second, kPreset);
    EXPECT_EQ(third, kPreset);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Stamps, SDSVersionTest,
    ::testing::Values(
        // 0x01 + 0x02 + 0x03 + 0xFA ends in 0x00.
        S_StampCase{"01,02,03,FA", true, 0xFE, 0xFD, 0xFC},
        S_StampCase{"01;02;03;FA", true, 0xFE, 0xFD, 0xFC},
        S_StampCase{" 01 , 02 ,03, FA ", true, 0xFE, 0xFD, 0xFC},
        // Lower-case digits within the first 40 characters are accepted.
        S_StampCase{"fc,fe,ff,07", true, 3, 1, 0},
        // Four-digit fields keep their width: FFFF FFFC -> 0x0003.
        S_StampCase{"FFFC,FFFE,FFFF,0007", true, 3, 1, 0},
        // Further fields are ignored.
        S_StampCase{"01,02,03,FA,ZZ", true, 0xFE, 0xFD, 0xFC},
        // 0xFFFFFFF1 + ... + 0xFFFFFFF4 ends in CA: a bad check sum.
        S_StampCase{"1,2,3,4", false, 0, 0, 0},
        S_StampCase{"01,02,03,FB", false, 0, 0, 0},
        S_StampCase{"0G,02,03,FA", false, 0, 0, 0},
        S_StampCase{"01,02,03", false, 0, 0, 0},
        S_StampCase{"01,,03,FA", false, 0, 0, 0},
        S_StampCase{"01,02,-3,FA", false, 0, 0, 0},
        S_StampCase{"", false, 0, 0, 0},
        S_StampCase{nullptr, false, 0, 0, 0}));

TEST(SDSVersion, LowerCaseBeyondTheFirstFortyCharactersIsRejected) {
  ScratchFolder dir;
  // Leading zeros push the second field's letter to character 42.
  const std::string padded = std::string(38, '0') + "01,0a,03,F2";
  const std::string upper = std::string(38, '0') + "01,0A,03,F2";
  const std::string path =
      dir.Write("Loom.cfg", "[IDESystem]\nLower=" + padded + "\nUpper=" + upper + "\n");
  uint32_t first = 0, second = 0, third = 0;
  EXPECT_TRUE(ReadSDSVersion(path.c_str(), "IDESystem", "Upper", &first, &second, &third));
  EXPECT_FALSE(ReadSDSVersion(path.c_str(), "IDESystem", "Lower", &first, &second, &third));
}

TEST(SDSVersion, AMissingFileIsRejected) {
  ScratchFolder dir;
  uint32_t first = kPreset;
  EXPECT_FALSE(ReadSDSVersion((dir / "Missing.cfg").c_str(), "IDESystem", "SDSVersion", &first,
                              nullptr, nullptr));
  EXPECT_EQ(first, kPreset);
  EXPECT_FALSE(ReadSDSVersion(nullptr, "IDESystem", "SDSVersion", &first, nullptr, nullptr));
}

TEST(SDSVersion, TheShippedConfigurationCarriesAValidStamp) {
  const std::string path = std::string(va::test::BinDir()) + "Loom.cfg";
  uint32_t first = 0, second = 0, third = 0;
  ASSERT_TRUE(ReadSDSVersion(path.c_str(), "IDESystem", "SDSVersion", &first, &second, &third));
  EXPECT_EQ(first, 3u);
  EXPECT_EQ(second, 1u);
  EXPECT_EQ(third, 0u);
  EXPECT_EQ(ReadSDSVersionText(path.c_str(), "IDESystem", "SDSVersion"), "FC,FE,FF,07");
}

}  // namespace
