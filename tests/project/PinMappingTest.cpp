// The pin model: loading a chip, the port table of the I/O map file, the
// user-defined pin map and the answers of a model that is not loaded.
#include "common/PartfactsLoader.h"
#include "project/PinMappingTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

using namespace pin_test;

namespace {

// Calls the getter passed as a member pointer and folds its result into one value: the port
// position, or -100 when the getter refuses the index. Port and bit start at -1, so a getter that
// succeeds without writing them cannot pass for position 0, bit 0.
int32_t UserList(I_CueWeaveInfoMgr2* cw, int (I_CueWeaveInfoMgr2::*get)(int32_t, int32_t*, int32_t*),
                 int32_t index, int32_t* bit) {
  int32_t port = -1;
  *bit = -1;
  if (!(cw->*get)(index, &port, bit)) return -100;
  return port;
}

TEST(PinMapping, PortCodesKeepThePositionOfEveryPort) {
  PinWorld world;
  // The addresses come in three notations: 0x10 is 16, 14h is 20 and 8 is decimal. PC lies below
  // PA on purpose, which makes its offset negative.
  world.WriteIOMap("[Register Mapping]\nIOPort=PA, PB,PC\nPA=0x10\nPB=14h\nPC=8\n");
  auto chip = MakeChip("XCHIP", 8);
  AddGroup(chip->inputGroups, "PC", 0, 3, 4, 7, 1);
  world.service.Add(std::move(chip));
  world.Ask({.triggers = 2});
  ASSERT_EQ(world.Load("XCHIP"), 1);

  const C_IoPortTable& ports = world.mapping.GetPortTable();
  ASSERT_EQ(ports.size(), 3u);
  EXPECT_EQ(ports.at("PA").code, 0u);
  // A code is the position times 65536 plus the distance from 16, PA's address: for PB 1 x 65536 +
  // (20 - 16) = 65540, for PC 2 x 65536 + (8 - 16) = 131064.
  EXPECT_EQ(ports.at("PB").code, 65540u);
  EXPECT_EQ(ports.at("PC").code, 131064u);  // 2 x 65536 - 8: its upper half says 1
  // Shifting PC's code right by 16 gives 1, which is PB's position, so the position has to be read
  // from this field and not from the code.
  EXPECT_EQ(ports.at("PC").position, 2);
  EXPECT_EQ(world.mapping.HasIOMap(), 1);

  // PC's pins go into the project as position 2 and come back named PC.
  int32_t bit = 0;
  EXPECT_EQ(UserList(world.cw, &I_CueWeaveInfoMgr2::GetUserDefinedDirectTriggerInfo, 0, &bit), 2);
  EXPECT_EQ(bit, 0);
  EXPECT_EQ(UserList(world.cw, &I_CueWeaveInfoMgr2::GetUserDefinedDirectTriggerInfo, 1, &bit), 2);
  EXPECT_EQ(bit, 1);
  // The first load left its placed pins in the hub. With the user-defined map switched on, the
  // second load has to take them from there and turn position 2 back into a name.
  world.cw->SetUserDefinedPinInfo(1);
  ASSERT_EQ(world.Load("xchip"), 1);
  C_CUString port;
  EXPECT_EQ(world.mapping.GetDirectTriggerPin(1, &port, &bit), 1);
  EXPECT_STREQ(port.c_str(), "PC");
}

TEST(PinMapping, ThePortNamedTwiceKeepsItsLastPosition) {
  PinWorld world;
  world.WriteIOMap("[Register Mapping]\nIOPort=PA,PB,PA,,PD\nPA=0x10\nPB=0x11\nPD=0x12\n");
  world.service.Add(MakeChip("XCHIP", 8));
  ASSERT_EQ(world.Load("XCHIP"), 1);
  // The fields count from 0 and a repeat overwrites the earlier position: PA is seen at 0 and
  // again at 2.
  EXPECT_EQ(world.mapping.GetPortPosition("PA"), 2);
  EXPECT_EQ(world.mapping.GetPortPosition("PB"), 1);
  EXPECT_EQ(world.mapping.GetPortPosition("PD"), -1);  // the list ends at its empty field
  // Three fields stand before the empty one, and the repeated PA counts among them.
  EXPECT_EQ(world.mapping.GetPortNames()->GetCount(), 3);
}

TEST(PinMapping, TheK640HChipsReadTheirOwnIOMapFile) {
  struct S_Case {
    uint32_t id;
    // The rows bracket the comparison of the id. A difference in the low twelve bits or the top
    // four still selects the special file, while a change in bit 12 (0x06407000) or bit 16
    // (0x06416000) falls back to the general one.
    const char* file;
  } cases[] = {{0x06406000, "K640H001_IOMap.ini"}, {0x06406FFF, "K640H001_IOMap.ini"},
               {0xF6406000, "K640H001_IOMap.ini"}, {0x06407000, "IOMap.ini"},
               {0x06416000, "IOMap.ini"},          {0x00000000, "IOMap.ini"}};
  for (const S_Case& c : cases) {
    auto chip = MakeChip("X", 4, c.id);
    C_ChipItem item(chip.get());
    EXPECT_STREQ(C_PFPinMapping::IOMapFileName(&item), c.file) << std::hex << c.id;
  }
  EXPECT_STREQ(C_PFPinMapping::IOMapFileName(nullptr), "IOMap.ini");

  PinWorld world;
  ASSERT_EQ(world.Load("K640H330"), 1);
  EXPECT_NE(std::string(world.mapping.GetIOMapPath()).find("K640H001_IOMap.ini"), std::string::npos);
  EXPECT_EQ(world.mapping.GetPortPosition("IP0"), 3);
}

// The build's way: the Partfacts library through the loader, and the I/O
// map file shipped beside the libraries.
TEST(PinMapping, LoadsThroughThePartfactsLibraryAndTheShippedIOMap) {
  ASSERT_EQ(C_PartfactsLoader().LoadFrom(nullptr, va::test::BinDir()), 1);
  C_ModuleStatInfoMgr hub;
  // Unlike the mapping in PinWorld, this one is given no chip service, so the loader must have
  // succeeded before Load can find any chip facts.
  C_PFPinMapping mapping;
  mapping.SetLibraryFolder(va::test::BinDir());
  ASSERT_EQ(mapping.Load("K640H330", &hub), 1);
  EXPECT_EQ(mapping.HasIOMap(), 1);
  EXPECT_EQ(std::string(mapping.GetIOMapPath()), std::string(va::test::BinDir()) + "K640H001_IOMap.ini");
  EXPECT_EQ(mapping.GetPortNames()->GetCount(), 5);
  EXPECT_EQ(mapping.GetPinCount(), 32);
  // The same mapping is loaded again, so the path must follow the new chip and not stay at the
  // first one's file.
  ASSERT_EQ(mapping.Load("R720D", &hub), 1);
  EXPECT_EQ(std::string(mapping.GetIOMapPath()), std::string(va::test::BinDir()) + "IOMap.ini");
  EXPECT_EQ(mapping.GetPortPosition("BP3"), 4);
}

TEST(PinMapping, TheChipNameIsHeldTrimmedAndUpperCased) {
  PinWorld world;
  ASSERT_EQ(world.Load(" \tr720d\n "), 1);
  EXPECT_STREQ(world.mapping.GetChipName(), "R720D");
  EXPECT_EQ(world.mapping.GetPinCount(), 32);
  EXPECT_EQ(world.mapping.GetKeyEntry(4, nullptr), 5);  // no user-defined map
}

TEST(PinMapping, AChipWithoutPinDataIsAClearErrorAndTheModelAnswersNothing) {
  struct S_Case {
    const char* chip;
    const char* error;
  } cases[] = {{"NOSUCHCHIP", "Unknown chip NOSUCHCHIP"}, {"R290A", "Chip R290A has no pin data"}};
  for (const S_Case& c : cases) {
    PinWorld world;
    world.Ask({.triggers = 1, .keyInputs = 2, .keyOutputs = 2});
    // A good load comes first so that there are real answers to lose. The failed load after it
    // must clear them.
    ASSERT_EQ(world.Load("R720D"), 1);
    EXPECT_EQ(world.Load(c.chip), 0);
    EXPECT_NE(std::string(world.mapping.GetErrorText()).find(c.error), std::string::npos)
        << world.mapping.GetErrorText();

    // A caller that does not check the result gets zeros and empty texts.
    C_CUString port = "stale";
    // The values set beforehand are neither zero nor empty, which proves that the refused queries
    // write their outputs.
    int32_t bit = 7, order = 7;
    EXPECT_EQ(world.mapping.GetDirectTriggerPin(0, &port, &bit), 0);
    EXPECT_TRUE(port.empty());
    EXPECT_EQ(bit, 0);
    EXPECT_EQ(world.mapping.GetKeyPins(0, &order, &port, &port, &bit, &bit), 0);
    EXPECT_EQ(order, 0);
    EXPECT_EQ(world.mapping.GetKeyEntry(4, nullptr), 0);
    EXPECT_EQ(world.mapping.GetKeyScanPortCount(), 0);
    EXPECT_EQ(world.mapping.GetPinCount(), 0);
    EXPECT_TRUE(world.mapping.GetPortTable().empty());
    EXPECT_EQ(world.mapping.GetReservedPinNames()->GetCount(), 0);
    EXPECT_EQ(world.mapping.GetCueWeaveRam(-1), 0);
    EXPECT_EQ(world.mapping.GetFreeRamSize(-1, 1), 0);
    EXPECT_EQ(world.mapping.GetRamBankCount(), 0);
    uint32_t kind = 9;
    EXPECT_EQ(world.mapping.GetAssignResult(&kind), 0);
    EXPECT_EQ(kind, 0u);
    std::string ice = world.folder / "ICEIOMap.ini";
    EXPECT_EQ(world.mapping.CreateGenerator(ice.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(ice));
  }
}

TEST(PinMapping, AMissingIOMapFileGivesAnEmptyPortTableAndPositionZero) {
  PinWorld world;
  // This has to happen before Load, because the PinWorld constructor has already copied the
  // shipped file into the folder.
  std::filesystem::remove(world.folder / "IOMap.ini");
  world.Ask({.triggers = 1});
  // A missing map file is no error: the load succeeds and only the port table stays empty.
  ASSERT_EQ(world.Load("R720D"), 1);
  EXPECT_EQ(world.mapping.HasIOMap(), 0);
  EXPECT_TRUE(world.mapping.GetPortTable().empty());
  int32_t bit = 0;
  EXPECT_EQ(UserList(world.cw, &I_CueWeaveInfoMgr2::GetUserDefinedDirectTriggerInfo, 0, &bit), 0);
  EXPECT_EQ(bit, 0);  // IP0.0
}

// ---- The user-defined pin map ----------------------------------------------------------

class UserPinMap : public ::testing::Test {
 protected:
  // PA gets position 0 and PB position 1. The chip has no pin groups, so the pins the tests read
  // come from the user-defined lists. Load is left to each test, since requests and keys must be
  // set before it.
  void SetUp() override {
    world.WriteIOMap("[Register Mapping]\nIOPort=PA,PB\nPA=0x10\nPB=0x14\n");
    world.service.Add(MakeChip("XCHIP", 8));
    world.cw->SetUserDefinedPinInfo(1);
  }
  // The three vectors run in parallel, one element per key. Ports and pins must be at least as
  // long as orders, whose size drives the loop.
  void SetKeys(std::vector<int32_t> orders, std::vector<int32_t> ports, std::vector<int32_t> pins) {
    C_CUElementList<int32_t> o, p, b;
    for (size_t i = 0; i < orders.size(); ++i) {
      o.Add(orders[i]);
      p.Add(ports[i]);
      b.Add(pins[i]);
    }
    world.cw->SetUserDefinedKeyMatrixInfo(&o, &p, &b);
  }
  PinWorld world;
};

TEST_F(UserPinMap, PortLabelsComeFromThePortPositions) {
  ASSERT_EQ(world.Load("XCHIP"), 1);
  C_CWUserDefPinMapping map;
  ASSERT_EQ(map.Init(world.cw, world.mapping.GetChipItem(), &world.mapping.GetPortTable(), "XCHIP"), 1);
  C_CUString text = "kept";
  EXPECT_EQ(map.FormatPortLabel(1, 3, text), 1);
  EXPECT_STREQ(text.c_str(), "PB.3");
  // A negative bit asks for the port name alone, without the dot and number.
  EXPECT_EQ(map.FormatPortLabel(1, -1, text), 1);
  EXPECT_STREQ(text.c_str(), "PB");
  text = "kept";
  // Only positions 0 and 1 exist here. An unknown position returns 0 and leaves the caller's text
  // as it was.
  EXPECT_EQ(map.FormatPortLabel(2, 0, text), 0);
  EXPECT_STREQ(text.c_str(), "kept");
}

TEST_F(UserPinMap, TheKeyScanOrderSortsEachOutputLineAndIsBuiltOnce) {
  // Two inputs on two output lines make four keys, indexes 0 to 3, with two keys to a line.
  world.Ask({.keyInputs = 2, .keyOutputs = 2});
  // Line 0: (input port 1, bit 2, order 7) and (input port 0, bit 5, order
  // 3); line 1 is missing from the user list and counts as zeros.
  SetKeys({7, 3}, {1, 0}, {2, 5});
  // The second load must give the same answers, so the order is neither appended to nor sorted a
  // second time.
  for (int load = 0; load < 2; ++load) {
    ASSERT_EQ(world.Load("XCHIP"), 1);
    uint32_t code = 0;
    EXPECT_EQ(world.mapping.GetKeyEntry(0, &code), 3);
    EXPECT_EQ(code, 5u);  // bit 5 on port 0
    EXPECT_EQ(world.mapping.GetKeyEntry(1, &code), 7);
    // The input port sits in the upper 16 bits and its bit in the lower ones: port 1, bit 2 gives
    // 65538.
    EXPECT_EQ(code, 2u | (1u << 16));
    EXPECT_EQ(world.mapping.GetKeyEntry(2, &code), 0);
    EXPECT_EQ(code, 0u);
    code = 99;
    EXPECT_EQ(world.mapping.GetKeyEntry(4, &code), 0);  // beyond the order
    EXPECT_EQ(code, 0u);
  }
}

TEST_F(UserPinMap, KeyPinsAndTheKeyScanPortCount) {
  world.Ask({.keyInputs = 3, .keyOutputs = 1});
  // Each value packs two halves, input below and output above. Port 0x10001 is output port 1 and
  // input port 1; pin 0x40002 is output bit 4 and input bit 2.
  SetKeys({1, 2, 3}, {0x10000, 0x10000, 0x10001}, {0x40000, 0x40001, 0x40002});
  ASSERT_EQ(world.Load("XCHIP"), 1);
  EXPECT_EQ(world.mapping.GetKeyScanPortCount(), 2);
  int32_t order = 0, inBit = 0, outBit = 0;
  C_CUString in, out;
  EXPECT_EQ(world.mapping.GetKeyPins(2, &order, &in, &out, &inBit, &outBit), 1);
  EXPECT_EQ(order, 3);
  EXPECT_STREQ(in.c_str(), "PB");
  EXPECT_STREQ(out.c_str(), "PB");
  EXPECT_EQ(inBit, 2);
  EXPECT_EQ(outBit, 4);
  // Three inputs on one output line make keys 0 to 2, so index 3 is refused and the outputs are
  // cleared.
  EXPECT_EQ(world.mapping.GetKeyPins(3, &order, &in, &out, &inBit, &outBit), 0);
  EXPECT_TRUE(in.empty());
  EXPECT_EQ(order, 0);
}

}  // namespace
