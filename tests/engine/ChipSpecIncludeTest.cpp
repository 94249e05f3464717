// The chip definition include: the golden output for a chip with a
// parent, the cache by chip and output, a missing configuration, and an
// output that cannot be written (a folder in its place).
#include "engine/ChipSpecInclude.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The chip's ISA entry names its parent section in brackets, so CHIP1 takes B_HEX from BODY_X,
// while its own SHARED = 2 must win over the parent's 1. BODY_X in turn names a section that does
// not exist, spelled with a lower-case key, and the lookup has to end there. EMPTY has no value
// and Z_ONLY belongs to another chip, so neither may turn up in the results.
const char* const kConfig =
    "[BODY_X]\nB_HEX = 0x1F\nSHARED = 1\nisa = [NOTHING]\n"
    "[CHIP1]\nISA = [BODY_X]\nA_DEC = 300\nC_BIN = 101b\nD_TEXT = K640\nE_H = 10h\n"
    "PCT%s = 7\nEMPTY =\nSHARED = 2\n"
    "[OTHER]\nZ_ONLY = 5\n";

// Copies the list into a vector so that a comparison checks count, order and text at once.
std::vector<std::string> Lines(C_CUStringList& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.GetCount(); ++i) lines.push_back(list.GetAt(i));
  return lines;
}

// The chip is asked for as "chip1" although the section is [CHIP1], so this also shows that the
// section is found whatever the case.
TEST(ChipSpecIncludeTest, GoldenOutputAndCallerLines) {
  ScratchFolder scratch;
  const std::string config = scratch.Write("ChipFWConfig.cfg", kConfig);
  std::filesystem::create_directories(scratch.Path() + "p");
  const std::string project = scratch.Write("p/Demo.prj", "[Project]\n");
  C_ChipSpecInclude include;
  C_CUStringList out;
  C_CUString error;
  ASSERT_EQ(include.GenerateFrom(config.c_str(), &out, project.c_str(), "chip1", &error), 1)
      << error.GetText();
  const std::string pad = std::string(40, ' ');
  // Pads a name with blanks to 40 columns. A name longer than 40 characters would make substr
  // throw.
  auto key = [&](const std::string& name) { return name + pad.substr(name.size()); };
  // Numbers come out in hexadecimal whatever their notation in the configuration: 300 is 12CH,
  // 101b is 5H and 10h stays 10H. Text is quoted, the names are in sorted order with the parent's
  // among them, and the percent sign in PCT%s must come through literally.
  EXPECT_EQ(ScratchFolder::Read(scratch.Path() + "p/ChipSpecDefine.ini"),
            key("A_DEC") + " EQU 12CH\n" + key("B_HEX") + " EQU 1FH\n" + key("C_BIN") +
                " EQU 5H\n" + key("D_TEXT") + " EQU \"K640\"\n" + key("E_H") + " EQU 10H\n" +
                key("PCT%s") + " EQU 7H\n" + key("SHARED") + " EQU 2H\n");
  // The caller's lines hold the same entries in the same order but in decimal, so 0x1F reads 31
  // and 10h reads 16.
  EXPECT_EQ(Lines(out), (std::vector<std::string>{"A_DEC=300", "B_HEX=31", "C_BIN=5",
                                                 "D_TEXT=\"K640\"", "E_H=16", "PCT%s=7",
                                                 "SHARED=2"}));
}

TEST(ChipSpecIncludeTest, TheCacheAnswersForTheSameChipAndOutputOnly) {
  ScratchFolder scratch;
  const std::string config = scratch.Write("ChipFWConfig.cfg", kConfig);
  for (const char* folder : {"a", "b"}) std::filesystem::create_directories(scratch.Path() + folder);
  const std::string first = scratch.Write("a/A.prj", "");
  const std::string second = scratch.Write("b/B.prj", "");
  C_ChipSpecInclude include;
  C_CUStringList out;
  ASSERT_EQ(include.GenerateFrom(config.c_str(), &out, first.c_str(), "CHIP1", nullptr), 1);
  const std::string output = scratch.Path() + "a/ChipSpecDefine.ini";
  // With the include deleted, a second run that generated it again would leave a new file behind,
  // which is how the test tells a cached answer from a fresh one.
  ASSERT_TRUE(std::filesystem::remove(output));
  // Same chip (other case), same output: the cache, no file.
  C_CUStringList again;
  ASSERT_EQ(include.GenerateFrom(config.c_str(), &again, first.c_str(), "Chip1", nullptr), 1);
  // The cached answer still has to fill the caller's list, not just report success.
  EXPECT_EQ(Lines(again), Lines(out));
  EXPECT_FALSE(std::filesystem::exists(output));
  // Another project of the same chip gets its own include.
  ASSERT_EQ(include.GenerateFrom(config.c_str(), nullptr, second.c_str(), "CHIP1", nullptr), 1);
  EXPECT_TRUE(std::filesystem::exists(scratch.Path() + "b/ChipSpecDefine.ini"));
}

TEST(ChipSpecIncludeTest, MissingConfigurationAndUnwritableOutput) {
  ScratchFolder scratch;
  const std::string project = scratch.Write("Demo.prj", "");
  C_ChipSpecInclude include;
  C_CUStringList out;
  C_CUString error;
  // A missing configuration counts as success with nothing to define: the result is 1, with no
  // lines and no include.
  EXPECT_EQ(include.GenerateFrom((scratch.Path() + "none.cfg").c_str(), &out, project.c_str(),
                                 "CHIP1", &error), 1);
  EXPECT_EQ(out.GetCount(), 0);
  EXPECT_FALSE(std::filesystem::exists(scratch.Path() + "ChipSpecDefine.ini"));

  // A folder where the include belongs: an error, nothing cached.
  const std::string config = scratch.Write("ChipFWConfig.cfg", kConfig);
  std::filesystem::create_directories(scratch.Path() + "ChipSpecDefine.ini");
  EXPECT_EQ(include.GenerateFrom(config.c_str(), &out, project.c_str(), "CHIP1", &error), 0);
  EXPECT_EQ(std::string(error.GetText()),
            "Cannot write " + scratch.Path() +
                "ChipSpecDefine.ini: a folder stands where the file goes; the old one is kept.");
  // A failed write hands the caller no lines either, although the configuration itself could be
  // read.
  EXPECT_EQ(out.GetCount(), 0);
  std::filesystem::remove(scratch.Path() + "ChipSpecDefine.ini");
  // The same object, chip and output succeed once the folder is gone, so the failure was not
  // remembered. The seven lines are CHIP1's five own entries with a usable value besides SHARED,
  // then SHARED and the inherited B_HEX, each once.
  EXPECT_EQ(include.GenerateFrom(config.c_str(), &out, project.c_str(), "CHIP1", &error), 1);
  EXPECT_EQ(out.GetCount(), 7);
}

}  // namespace
