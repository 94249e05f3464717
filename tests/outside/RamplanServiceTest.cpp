// The RAM-variable service stand-ins: one source built as four libraries,
// each opened from the output folder.
#include "ServiceLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Reading stops at the first gap in the numbering: there is no Var4, so Var5 is ignored. That
// leaves 4 + 0x10 = 20 bytes (0x14) of ordinary RAM and one byte for page 0, the figures the tests
// below expect.
constexpr const char* kGoodConfiguration =
    "[RamVariables]\n"
    "Var1 = BUF, 4\n"
    "Var2 = Flag, 1, page0   ; a comment\n"
    "Var3 = TABLE, 0x10\n"
    "Var5 = IGNORED, 1\n";

class RamplanServiceTest : public ::testing::Test {
 protected:
  // Runs while the library member is still mapped. A service left unreleased shows as a positive
  // count and a library that failed to load as -1, so either fails the test.
  void TearDown() override { EXPECT_EQ(library.Live(), 0); }

  // Plans with the library's service: stack 6 bytes, page-0 user RAM as
  // given. The figures of operations 9 and 10 go to `page0` and `other`.
  uint16_t Plan(const std::string& configuration, const char* chip, bool page0User = true) {
    I_RamplanService* service = library.Create<I_RamplanService>();
    // No test expects 0xFFFF, so a service that could not be created cannot pass for a refused
    // plan, which returns 0.
    if (!service) return 0xFFFF;
    service->SetStackRam(6);
    service->SetPage0UserRam(page0User ? 1 : 0);
    uint16_t bytes = service->PlanRamVariables(configuration.c_str(), ramVar.c_str(), 0, chip);
    page0 = service->GetPage0RamUsed();
    other = service->GetNonPage0RamUsed();
    service->Release();
    return bytes;
  }

  ServiceLibrary library{"Ramplan640H"};
  TempFolder folder;
  std::string ramVar = folder / "RamVar.ini";
  int32_t page0 = -1, other = -1;
};

TEST_F(RamplanServiceTest, EveryBuildLaysOutTheVariablesOfItsChip) {
  struct Case {
    const char* library;
    const char* chip;
  } cases[] = {
      {"Ramplan640D", "R640A"},
      {"Ramplan640H", "K640L330-A"},
      {"RamplanK720H", "K720H000"},
      {"Ramplan", "R720D"},
  };
  std::string configuration = folder.Write("Configuration.ini", kGoodConfiguration);
  for (const Case& c : cases) {
    ServiceLibrary build(c.library);
    ASSERT_TRUE(build.Loaded()) << c.library;
    I_RamplanService* service = build.Create<I_RamplanService>();
    service->SetStackRam(6);
    service->SetPage0UserRam(1);
    EXPECT_EQ(service->PlanRamVariables(configuration.c_str(), ramVar.c_str(), 0, c.chip), 0x14)
        << c.library;
    EXPECT_EQ(service->GetPage0RamUsed(), 1);
    // The stack counts as ordinary RAM here, 20 + 6 = 26, while the return value covers the 20
    // bytes of variables alone.
    EXPECT_EQ(service->GetNonPage0RamUsed(), 0x14 + 6);
    service->Release();
    EXPECT_EQ(build.Live(), 0);
    // The header names the chip without its suffix: K640L330-A becomes K640L330. With no dash,
    // find gives npos and substr keeps the whole name.
    std::string chip = std::string(c.chip).substr(0, std::string(c.chip).find('-'));
    EXPECT_EQ(ReadText(ramVar),
              "; RAM variables of the firmware library for chip " + chip + " (" + c.library +
                  ")\n"
                  "[RamVar]\nBUF=0x0200\nFlag=0x0080\nTABLE=0x0204\n"
                  "[RamUse]\nPage0Bytes=1\nRamBytes=20\nStackBytes=6\n");
  }
}

TEST_F(RamplanServiceTest, WithoutPage0UserRamPage0VariablesGoToRam) {
  std::string configuration = folder.Write("Configuration.ini", kGoodConfiguration);
  // Flag takes its place in list order at 0x0204, after the four bytes of BUF, and pushes TABLE to
  // 0x0205. The total is 4 + 1 + 16 = 21, or 0x15.
  EXPECT_EQ(Plan(configuration, "K640L330", false), 0x15);
  EXPECT_EQ(page0, 0);
  EXPECT_EQ(other, 0x15 + 6);
  EXPECT_NE(ReadText(ramVar).find("BUF=0x0200\nFlag=0x0204\nTABLE=0x0205\n"), std::string::npos);
}

TEST_F(RamplanServiceTest, OnlyPage0VariablesLeaveNothingBeforeTheUserRam) {
  std::string configuration = folder.Write("Configuration.ini", "[RamVariables]\nVar1=P,2,PAGE0\n");
  // Page-0 bytes are not in the return value, so this good plan returns 0 just as a refused one
  // does. The figure of 2 and the written address tell them apart.
  EXPECT_EQ(Plan(configuration, "K640L330"), 0);
  EXPECT_EQ(page0, 2);
  EXPECT_NE(ReadText(ramVar).find("P=0x0080\n"), std::string::npos);
}

TEST_F(RamplanServiceTest, BadConfigurationsWriteNothing) {
  // Some rows sit just past a limit: 0x600 + 1 bytes of RAM, or 0x81 bytes of page 0. A and a
  // clash, so names are compared without regard to case.
  struct Case {
    const char* what;
    const char* text;  // null: no file
  } cases[] = {
      {"missing file", nullptr},
      {"no section", "[Other]\nVar1=A,1\n"},
      {"numbering starts late", "[RamVariables]\nVar2=A,1\n"},
      {"one field", "[RamVariables]\nVar1=A\n"},
      {"four fields", "[RamVariables]\nVar1=A,1,PAGE0,X\n"},
      {"size 0", "[RamVariables]\nVar1=A,0\n"},
      {"size too big", "[RamVariables]\nVar1=A,70000\n"},
      {"size not a number", "[RamVariables]\nVar1=A,x\n"},
      {"name starts with a digit", "[RamVariables]\nVar1=1A,1\n"},
      {"name with a blank", "[RamVariables]\nVar1=A B,1\n"},
      {"name too long", "[RamVariables]\nVar1=ABCDEFGHIJKLMNOPQRSTUVWXYZ012345,1\n"},
      {"unknown placement", "[RamVariables]\nVar1=A,1,PAGE1\n"},
      {"name twice", "[RamVariables]\nVar1=A,1\nVar2=a,1\n"},
      {"RAM overflow", "[RamVariables]\nVar1=A,0x600\nVar2=B,1\n"},
      {"page-0 overflow", "[RamVariables]\nVar1=A,0x81,PAGE0\n"},
  };
  for (const Case& c : cases) {
    std::string configuration =
        c.text ? folder.Write("Configuration.ini", c.text) : folder / "Absent.ini";
    // This is the file ramVar points to. Its old text must survive, so a configuration has to be
    // accepted before the output is replaced.
    folder.Write("RamVar.ini", "previous");
    EXPECT_EQ(Plan(configuration, "K640L330"), 0) << c.what;
    EXPECT_EQ(ReadText(ramVar), "previous") << c.what;
    EXPECT_EQ(page0, 0) << c.what;
  }
}

TEST_F(RamplanServiceTest, ExactFitIsAccepted) {
  std::string configuration =
      folder.Write("Configuration.ini", "[RamVariables]\nVar1=A,0x5FF\nVar2=B,1\nVar3=P,0x80,PAGE0\n");
  EXPECT_EQ(Plan(configuration, "K640L330"), 0x600);
  // B lands on the last byte, 0x0200 + 0x5FF = 0x07FF, and P fills 0x0080 to 0x00FF. One byte more
  // in either area is refused.
  EXPECT_NE(ReadText(ramVar).find("B=0x07FF\nP=0x0080\n"), std::string::npos);
}

TEST_F(RamplanServiceTest, RefusesUnknownChipsAndMissingPaths) {
  std::string configuration = folder.Write("Configuration.ini", kGoodConfiguration);
  EXPECT_EQ(Plan(configuration, "K999"), 0);
  EXPECT_EQ(Plan(configuration, ""), 0);
  EXPECT_FALSE(platform::FileExists(ramVar));
  I_RamplanService* service = library.Create<I_RamplanService>();
  EXPECT_EQ(service->PlanRamVariables(nullptr, ramVar.c_str(), 0, "K640L330"), 0);
  EXPECT_EQ(service->PlanRamVariables(configuration.c_str(), "", 0, "K640L330"), 0);
  service->Release();
  EXPECT_FALSE(platform::FileExists(ramVar));
}

TEST_F(RamplanServiceTest, FiguresKeepTheLastGoodLayout) {
  std::string good = folder.Write("Configuration.ini", kGoodConfiguration);
  std::string bad = folder.Write("Bad.ini", "[RamVariables]\nVar1=A,0\n");
  I_RamplanService* service = library.Create<I_RamplanService>();
  EXPECT_EQ(service->GetPage0RamUsed(), 0);
  EXPECT_EQ(service->GetNonPage0RamUsed(), 0);
  // Neither setter was called, yet Flag goes to page 0: a new service has page-0 user RAM switched
  // on.
  ASSERT_EQ(service->PlanRamVariables(good.c_str(), ramVar.c_str(), 0, "K640L330"), 0x14);
  // The failed plan leaves the earlier figures in place, so they do not tell whether the last plan
  // succeeded.
  EXPECT_EQ(service->PlanRamVariables(bad.c_str(), ramVar.c_str(), 0, "K640L330"), 0);
  EXPECT_EQ(service->GetPage0RamUsed(), 1);
  // No stack size was set on this service, so nothing is added to the 20 bytes.
  EXPECT_EQ(service->GetNonPage0RamUsed(), 0x14);
  service->Release();
}

}  // namespace
