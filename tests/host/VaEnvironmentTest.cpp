// The command-line host's environment: the linked program's extension by
// chip, and the output-file list that the build registers names in.
#include "host/VaEnvironment.h"

#include "common/CUIniFile.h"
#include "common/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

TEST(VaEnvironmentTest, AnOtpPartLinksIntoTheChipObjectImage) {
  const struct {
    const char* chip;
    const char* kind;
  } cases[] = {{"K630LP320", ".obj"}, {"K720LP322", ".obj"}, {"K640L330", ".bin"}, {"K630H320", ".bin"}};
  for (const auto& c : cases) {
    ScratchFolder scratch;
    const std::string path = scratch.Write("P.prj", std::string("[Project]\nChipName = ") + c.chip + "\n");
    C_CUIniFile project(path.c_str());
    ASSERT_TRUE(project.Load());
    C_VaEnvironment env(project, scratch.Path(), va::test::BinDir());
    char kind[16] = {};
    env.FolderOfKind(kFolderInternalSource)->GetProgramKindText(kind, sizeof kind);
    EXPECT_STREQ(kind, c.kind) << c.chip;
    char extensions[32] = {};
    env.FolderOfKind(kFolderInternalSource)->GetOutputExtensions(extensions, sizeof extensions);
    EXPECT_STREQ(extensions, c.kind) << c.chip;
  }
}

TEST(VaEnvironmentTest, AFileIsListedOnceWhateverItsCase) {
  ScratchFolder scratch;
  const std::string path = scratch.Write("P.prj", "[Project]\nChipName = K640L330\n");
  C_CUIniFile project(path.c_str());
  ASSERT_TRUE(project.Load());
  C_VaEnvironment env(project, scratch.Path(), va::test::BinDir());
  EXPECT_EQ(env.AddFile("/p/Demo.frm", -1, -1), 1);
  EXPECT_EQ(env.AddFile("/p/DEMO.FRM", -1, -1), 0);
  EXPECT_EQ(env.GetOutputFiles()->GetCount(), 1);
  EXPECT_EQ(env.WithdrawFile("/p/demo.frm", -1, -1), 1);
  EXPECT_EQ(env.GetOutputFiles()->GetCount(), 0);
}
