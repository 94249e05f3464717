// VaCmd's options command on a copy of the example: the pages' controls are
// printed, a user's edit is applied and saved (and says what it asks of the
// next build), and a refused edit leaves the project file byte for byte.
#include "HostTestSupport.h"

#include "host/VaSession.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace hosttest;

namespace {

class OptionsCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    out = std::tmpfile();
    err = std::tmpfile();
  }
  void TearDown() override {
    std::fclose(out);
    std::fclose(err);
  }
  int Run(std::vector<std::string> settings) {
    S_VaCmdLine options;
    options.command = E_VaCommand::kOptions;
    options.project = copy.Project();
    options.settings = std::move(settings);
    return RunVaCmd(options, va::test::BinDir(), out, err);
  }
  // The copy's chip becomes another one (name and variant).
  void SetChip(const std::string& chip) {
    std::string text = ReadFile(copy.Project());
    for (const char* key : {"ChipName = ", "ChipVariant = "}) {
      const size_t at = text.find(key);
      ASSERT_NE(at, std::string::npos);
      const size_t end = text.find('\n', at);
      text.replace(at, end - at, key + chip);
    }
    ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  }
  static std::string Text(FILE* stream) { return StreamText(stream); }

  ExampleCopy copy;
  FILE* out = nullptr;
  FILE* err = nullptr;
};

TEST_F(OptionsCommand, WithoutSettingsPrintsThePagesAndChangesNothing) {
  const std::string before = ReadFile(copy.Project());
  ASSERT_EQ(Run({}), kVaExitOk) << Text(err);
  const std::string printed = Text(out);
  EXPECT_NE(printed.find("[Assembler] dialog 171\n  Assembler:1074 edit \"DEMO_BOARD\"\n"),
            std::string::npos)
      << printed;
  EXPECT_NE(printed.find("  General:6051 check \"External Program Before Resource\" check=0 hidden"),
            std::string::npos);
  // The example's chip (K640L330) sets its clock on no page.
  EXPECT_EQ(printed.find("[SysClk]"), std::string::npos);
  EXPECT_EQ(ReadFile(copy.Project()), before);
  EXPECT_EQ(Text(err).find("chip body flag"), std::string::npos);
}

TEST_F(OptionsCommand, AnEditIsAppliedSavedAndNamesWhatTheBuildRedoes) {
  ASSERT_EQ(Run({"Assembler:1074=NEWDEF"}), kVaExitOk) << Text(err);
  EXPECT_NE(ReadFile(copy.Project()).find("DefineVariables1 = NEWDEF\n"), std::string::npos);
  EXPECT_NE(Text(out).find("Options applied: the sources are reassembled."), std::string::npos);
  ASSERT_EQ(Run({"linker:1072=0"}), kVaExitOk) << Text(err);
  EXPECT_NE(Text(out).find("Options applied: the program is relinked."), std::string::npos);
}

TEST_F(OptionsCommand, TheClockPageOfAnotherChip) {
  SetChip("R720D");
  ASSERT_EQ(Run({"SysClk:9005=6000"}), kVaExitOk) << Text(err);
  EXPECT_NE(ReadFile(copy.Project()).find("SysClockFreq = 6000000\n"), std::string::npos);
  // Out of range: clamped on leaving the field.
  ASSERT_EQ(Run({"SysClk:9005=20000"}), kVaExitOk) << Text(err);
  EXPECT_NE(ReadFile(copy.Project()).find("SysClockFreq = 12000000\n"), std::string::npos);
}

TEST_F(OptionsCommand, RefusedEditsLeaveTheProjectByteForByte) {
  SetChip("R720D");
  const std::string before = ReadFile(copy.Project());
  const std::vector<std::vector<std::string>> refused = {
      {"Assembler:1075=0"},          // disabled
      {"General:6051=1"},            // hidden
      {"Nope:1=2"},                  // no such tab
      {"Assembler:9999=x"},          // no such control
      {"Linker:1011=a.b"},           // the page puts its name back
      {"General:6015=12a"},          // digits only
      {"Builder:10002=2"},           // a check box takes 0 or 1
      {"Assembler:1074"},            // no value
      {"Assembler:1074=OK", "SysClk:9005=abc"},  // a later refusal undoes the whole run
  };
  for (const auto& settings : refused) {
    SCOPED_TRACE(settings.back());
    EXPECT_EQ(Run(settings), kVaExitFailed);
    EXPECT_EQ(ReadFile(copy.Project()), before);
  }
  EXPECT_NE(Text(err).find("Error: --set Assembler:1075=0: control 1075 is disabled; the project "
                           "is left as it was."),
            std::string::npos);
}

TEST_F(OptionsCommand, ALockedProjectRefusesTheClock) {
  SetChip("R720D");
  std::string text = ReadFile(copy.Project());
  const size_t at = text.find("Locked = 0");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "Locked = 1");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  const std::string before = ReadFile(copy.Project());
  EXPECT_EQ(Run({"SysClk:9005=6000"}), kVaExitFailed);
  EXPECT_EQ(ReadFile(copy.Project()), before);
  EXPECT_NE(Text(err).find("control 9005 is read-only"), std::string::npos) << Text(err);
}

}  // namespace

namespace {

class MaskOptionCommand : public OptionsCommand {
 protected:
  int RunMask(const std::string& hex) {
    S_VaCmdLine options;
    options.command = E_VaCommand::kMaskOption;
    options.project = copy.Project();
    options.maskHex = hex;
    return RunVaCmd(options, va::test::BinDir(), out, err);
  }
};

TEST_F(MaskOptionCommand, HexIsCheckedAndStored) {
  const std::string before = ReadFile(copy.Project());
  EXPECT_NE(before.find("[MaskOption]\nOption = 3001000200000000\n"), std::string::npos);
  // No HEX: the dialog is cancelled and nothing is saved.
  ASSERT_EQ(RunMask(""), kVaExitOk) << Text(err);
  EXPECT_EQ(ReadFile(copy.Project()), before);
  const char* refused[] = {"12", "3001000200FF0000", "30010002000000GG", "300100020000000000"};
  for (const char* hex : refused) {
    SCOPED_TRACE(hex);
    EXPECT_EQ(RunMask(hex), kVaExitFailed);
    EXPECT_EQ(ReadFile(copy.Project()), before);
  }
  ASSERT_EQ(RunMask("3001000200000001"), kVaExitOk) << Text(err);
  EXPECT_NE(ReadFile(copy.Project()).find("Option = 3001000200000001\n"), std::string::npos);
}

// Without HEX the command prints the option in effect, the stored one
// after a HEX was set.
TEST_F(MaskOptionCommand, WithoutHexPrintsTheOptionInEffect) {
  ASSERT_EQ(RunMask(""), kVaExitOk) << Text(err);
  EXPECT_EQ(Text(out), "Mask option of K640L330: 3001000200000000\n");
  ASSERT_EQ(RunMask("3001000200000001"), kVaExitOk) << Text(err);
  ASSERT_EQ(RunMask(""), kVaExitOk) << Text(err);
  EXPECT_NE(Text(out).find("Mask option of K640L330: 3001000200000001\n"), std::string::npos)
      << Text(out);
}

TEST_F(MaskOptionCommand, ALockedProjectOnlyShowsIt) {
  std::string text = ReadFile(copy.Project());
  const size_t at = text.find("Locked = 0");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "Locked = 1");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  EXPECT_EQ(RunMask("3001000200000001"), kVaExitFailed);
  EXPECT_EQ(ReadFile(copy.Project()), text);
  EXPECT_NE(Text(err).find("can only be shown"), std::string::npos);
}

}  // namespace
