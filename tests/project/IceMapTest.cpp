// The in-circuit emulator's I/O map file: the generator chosen by the chip
// name, RAM offsets turned into addresses, and whole files compared with a
// golden file.
#include "platform/File.h"
#include "project/PinMappingTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <typeinfo>

using namespace pin_test;

namespace {

std::string ReadIceMap(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(IceMap, TheGeneratorFollowsTheChipName) {
  struct S_Case {
    const char* chip;
    const std::type_info& type;
  } cases[] = {{"r720d", typeid(C_PFPinMapFileGeneratorR720L)},
               {"K630H320", typeid(C_PFPinMapFileGeneratorR720L)},
               {"R640D100", typeid(C_PFPinMapFileGeneratorR720L)},
               {"R720S", typeid(C_PFPinMapFileGeneratorR720)},
               {"R720B", typeid(C_PFPinMapFileGeneratorR720B)},
               {"R720A", typeid(C_PFPinMapFileGeneratorR720B)},
               {"R640A", typeid(C_PFPinMapFileGeneratorR640)},
               {"R390P100", typeid(C_PFPinMapFileGeneratorR390P)},
               {"R210A", typeid(C_PFPinMapFileGenerator)}};
  for (const S_Case& c : cases) {
    PinWorld world;
    ASSERT_EQ(world.Load(c.chip), 1) << c.chip;
    auto generator = world.mapping.MakeGenerator();
    EXPECT_EQ(typeid(*generator), c.type) << c.chip;
  }
}

TEST(IceMap, RamOffsetsBecomeAddressesAcrossTheRanges) {
  auto chip = MakeChip("X", 4);
  chip->ramRanges.Add(new C_RamRange("A", 0x20, 0x2F));
  chip->ramRanges.Add(new C_RamRange("B", 0x80, 0xFF));
  EXPECT_EQ(RamOffsetToAddress(chip.get(), 0), 0x20);
  EXPECT_EQ(RamOffsetToAddress(chip.get(), 15), 0x2F);
  EXPECT_EQ(RamOffsetToAddress(chip.get(), 16), 0x80);
  EXPECT_EQ(RamOffsetToAddress(chip.get(), 143), 0xFF);
  EXPECT_EQ(RamOffsetToAddress(chip.get(), 144), -1);
  EXPECT_EQ(RamOffsetToAddress(chip.get(), 200), -1);
  EXPECT_EQ(RamOffsetToAddress(chip.get(), -1), -1);
}

// An R720D project with a 2 x 2 key matrix, two triggers and a mode pin on
// IP0, one output, call level 1 and a random range (see the golden file).
TEST(IceMap, AnR720DFileMatchesTheGoldenFile) {
  PinWorld world;
  world.Ask({.mode = 1, .triggers = 2, .keyInputs = 2, .keyOutputs = 2, .outputs = 1});
  world.cw->SetUserFunctionCallLevel(1);
  world.cw->AddRandomRange(0, 3);
  world.flexpin->SetUsedRAMSize(1500);
  ASSERT_EQ(world.Load("R720D"), 1);
  std::string path = world.folder / "ICEIOMap.ini";
  ASSERT_EQ(world.mapping.CreateGenerator(path.c_str()), 1);
  EXPECT_EQ(ReadIceMap(path), ReadIceMap(std::string(va::test::FixturesDir()) + "project/ICEIOMap_R720D.ini"));
}

TEST(IceMap, TriggerFlagsOnlyForThePortsInUse) {
  PinWorld world;
  world.Ask({.triggers = 2});
  world.cw->SetUserDefinedPinInfo(1);
  C_CUElementList<int32_t> ports, pins;  // BP1.2 and IP0.3 of the shipped I/O map
  ports.Add(1);
  pins.Add(2);
  ports.Add(3);
  pins.Add(3);
  world.cw->SetUserDefinedDirectTriggerInfo(&ports, &pins);
  ASSERT_EQ(world.Load("R720D"), 1);
  std::string path = world.folder / "ICEIOMap.ini";
  ASSERT_EQ(world.mapping.CreateGenerator(path.c_str()), 1);
  // Offset c = library 0x40 + kernel 7 = 71: BP1 at c+1, c+2, IP0 at c+4,
  // c+5, in PAGE0 from 0x80.
  std::string text = ReadIceMap(path);
  EXPECT_NE(text.find("TRG1=0x11, 2\nTRG2=0x0C, 3\n\n"
                      "TG1F_EN=0xC8, 2\nTG1R_EN=0xC9, 2\nTG2F_EN=0xCB, 3\nTG2R_EN=0xCC, 3\n"),
            std::string::npos)
      << text;
}

TEST(IceMap, TheBaseGeneratorWritesNoEnableLines) {
  PinWorld world;
  world.Ask({.triggers = 1, .outputs = 1});
  ASSERT_EQ(world.Load("R210A"), 1);
  std::string path = world.folder / "ICEIOMap.ini";
  ASSERT_EQ(world.mapping.CreateGenerator(path.c_str()), 1);
  std::string text = ReadIceMap(path);
  EXPECT_EQ(text.rfind("[IO Mapping]\nTRG1=0x0C, 0\nOUT1=0x11, 0\n\nR0=0x", 0), 0u) << text;
  EXPECT_EQ(text.find("_EN"), std::string::npos);
}

// A flag whose offset lies beyond the chip's RAM is written as 0xFFFFFFFF,
// and the map replaces the previous build's; a path that cannot be written
// fails.
TEST(IceMap, AFlagBeyondTheRamIsWrittenAsAllOnesAndReplacesThePreviousFile) {
  PinWorld world;
  auto chip = MakeChip("R720DX", 8);
  AddGroup(chip->inputGroups, "BP0", 0, 3, 0, 3, 1);
  chip->ram.ramSize = 0x100;
  chip->ramRanges.Add(new C_RamRange("R", 0x80, 0x83));
  world.service.Add(std::move(chip));
  world.Ask({.triggers = 1});
  ASSERT_EQ(world.Load("R720DX"), 1);
  std::string path = world.folder / "ICEIOMap.ini";
  std::ofstream(path) << "previous\n";
  EXPECT_EQ(world.mapping.CreateGenerator(path.c_str()), 1);
  const std::string text = ReadIceMap(path);
  EXPECT_EQ(text.rfind("[IO Mapping]\n", 0), 0u) << text;
  EXPECT_NE(text.find("\n\nTG1F_EN=0xFFFFFFFF, "), std::string::npos) << text;
  EXPECT_NE(text.find("\nTG1R_EN=0xFFFFFFFF, "), std::string::npos) << text;
  std::string missingFolder = world.folder / "no/such/ICEIOMap.ini";
  EXPECT_EQ(world.mapping.CreateGenerator(missingFolder.c_str()), 0);
}

// The file goes where the caller names it, else to the pin-map file the
// model was made on; with neither there is nothing to write.
TEST(IceMap, TheFileGoesToTheGivenPathElseToThePinMapFileOfTheModel) {
  struct S_Case {
    const char* made;    // the pin-map file of the constructor, or null
    const char* called;  // the path handed to CreateGenerator, or null
    int result;
    const char* written;  // the one file written, or null
  } cases[] = {
      {"Made.ini", nullptr, 1, "Made.ini"},
      {"Made.ini", "", 1, "Made.ini"},
      {"Made.ini", "Called.ini", 1, "Called.ini"},
      {nullptr, "Called.ini", 1, "Called.ini"},
      {nullptr, nullptr, 0, nullptr},
      {"", "", 0, nullptr},
  };
  for (const S_Case& c : cases) {
    PinWorld world;
    world.Ask({.triggers = 1, .outputs = 1});
    // Names become paths in the world's folder; an empty name stays empty.
    const std::string made = c.made && *c.made ? world.folder / c.made : std::string();
    const std::string called = c.called && *c.called ? world.folder / c.called : std::string();
    C_PFPinMappingR720 mapping(c.made ? made.c_str() : nullptr);
    mapping.SetChipService(&world.service);
    mapping.SetLibraryFolder(world.folder.Path().c_str());
    EXPECT_EQ(mapping.CreateGenerator(called.c_str()), 0) << "written before a load";
    ASSERT_EQ(mapping.Load("R210A", &world.hub), 1);
    SCOPED_TRACE(std::string(c.made ? c.made : "(none)") + " / " + (c.called ? c.called : "(none)"));
    EXPECT_EQ(mapping.CreateGenerator(c.called ? called.c_str() : nullptr), c.result);
    for (const char* name : {"Made.ini", "Called.ini"}) {
      const bool expected = c.written && std::string(c.written) == name;
      EXPECT_EQ(platform::FileExists(world.folder / name), expected) << name;
    }
  }
}

TEST(IceMap, AnUnloadedModelCountsNoAssignedPins) {
  PinWorld world;
  world.Ask({.triggers = 2, .outputs = 1});
  EXPECT_EQ(world.mapping.CountAssignedPins(), 0);
  ASSERT_EQ(world.Load("R210A"), 1);
  EXPECT_EQ(world.mapping.CountAssignedPins(), 3);
  EXPECT_EQ(world.Load("Q999"), 0);
  EXPECT_EQ(world.mapping.CountAssignedPins(), 0);
}

}  // namespace
