// The automatic pin assignment: what one pass places for each chip family,
// the pins the firmware keeps, the family rules (block sizes, shared-pin
// fallback, best fit), what is written into the project, and chip
// descriptions with pins outside the chip.
#include "project/PinMappingTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace pin_test;

namespace {

// The shipped chips share one pin layout (32 pins, blocks of 4): BP0 0-7,
// BP1 8-15, BP2 16-23, IP0 24-27 (preferred for triggers and mode pins),
// BP3 28-31 shared.
struct S_AssignCase {
  const char* chip;
  S_Request request;
  int result;
  uint32_t failedKind;
  const char* pins;
};

TEST(PinAssign, AssignmentTablePerFamily) {
  const S_Request mixed{.adc = 1, .mode = 1, .triggers = 2, .keyInputs = 2, .keyOutputs = 2, .outputs = 1};
  const S_AssignCase cases[] = {
      {"R720D", {}, 1, 0, ""},
      {"R720D", mixed, 1, 0, "A:BP2.0 M:IP0.0 T:IP0.1,IP0.2 KI:BP0.0,BP0.1 KO:BP0.4,BP0.5 O:BP2.4"},
      {"K640S330", mixed, 1, 0, "A:BP2.0 M:IP0.0 T:IP0.1,IP0.2 KI:BP0.0,BP0.1 KO:BP0.4,BP0.5 O:BP2.4"},
      {"R840A", mixed, 1, 0, "A:BP2.0 M:IP0.0 T:IP0.1,IP0.2 KI:BP0.0,BP0.1 KO:BP0.4,BP0.5 O:BP2.4"},
      // Mode pins only on the first pin of a block: IP0 holds one (blocks
      // of 4 on an R720D; the next is a shared pin), two on a K640 (blocks
      // of 2 from pin 24 to 31).
      {"R720D", {.mode = 2}, 1, 0, "M:IP0.0,BP3.0"},
      {"K640S330", {.mode = 2}, 1, 0, "M:IP0.0,IP0.2"},
      // After the preferred IP0 the shared pins come before BP0; an R720D
      // takes them all, a K640 fails with more than 4 triggers left.
      {"R720D", {.triggers = 6}, 1, 0, "T:IP0.0,IP0.1,IP0.2,IP0.3,BP3.0,BP3.1"},
      {"R720D", {.triggers = 9}, 1, 0, "T:IP0.0,IP0.1,IP0.2,IP0.3,BP0.0,BP3.0,BP3.1,BP3.2,BP3.3"},
      {"K640S330", {.triggers = 6}, 1, 0, "T:IP0.0,IP0.1,IP0.2,IP0.3,BP3.0,BP3.1"},
      {"K640S330", {.triggers = 9}, 0, kPinDirectTrigger, "T:IP0.0,IP0.1,IP0.2,IP0.3"},
      // Outputs, then volume-meter pins, in the output groups.
      {"R720D", {.outputs = 2, .volumeMeters = 3}, 1, 0, "O:BP2.4,BP2.5 V:BP2.6,BP2.7,BP1.4"},
      // A key-matrix output never shares a port with a key-matrix input.
      {"R720D", {.keyInputs = 5, .keyOutputs = 1}, 1, 0, "KI:BP0.0,BP0.1,BP0.2,BP0.3,BP1.0 KO:BP0.4"},
      {"R720D", {.adc = 5}, 0, kPinAdc, "A:BP2.0,BP2.1,BP2.2,BP2.3"},
  };
  for (const S_AssignCase& c : cases) {
    PinWorld world;
    world.Ask(c.request);
    ASSERT_EQ(world.Load(c.chip), 1) << c.chip;
    uint32_t kind = 99;
    EXPECT_EQ(world.mapping.GetAssignResult(&kind), c.result) << c.chip << " " << c.pins;
    EXPECT_EQ(kind, c.failedKind) << c.chip << " " << c.pins;
    EXPECT_EQ(Dump(world.mapping, world.cw), c.pins) << c.chip;
  }
}

TEST(PinAssign, NothingAskedMarksTheSharedPinsOnly) {
  PinWorld world;
  ASSERT_EQ(world.Load("R720D"), 1);
  EXPECT_EQ(world.mapping.GetAssignResult(nullptr), 1);
  EXPECT_EQ(States(world.mapping), "28=256 29=256 30=256 31=256");
  EXPECT_EQ(world.mapping.GetSharedMark(28), 1);
  EXPECT_EQ(world.mapping.GetReservedPinNames()->GetCount(), 0);
}

// Synthesis pin groups of the shipped chips: 0 = BP3.0-1 (28-29),
// 1 = BP3.2 (30), 2 = BP3.3 (31), 3 = BP2.4-5 (20-21).
TEST(PinAssign, FirmwarePinsOfTheSynthesisLibrary) {
  struct S_Case {
    const char* chip;
    int32_t sim, simType, chipSelect, stdSpi, options;
    const char* reserved;
  } cases[] = {
      {"R720D", 0, 1, 1, 1, 0, ""},
      {"R720S", 0, 1, 1, 1, 0, ""},
      {"R840A", 0, 1, 1, 0, 0, ""},
      {"R720D", 1, 1, 0, 0, 0, "BP3.0,BP3.1,BP3.3,BP2.4,BP2.5"},
      {"R720D", 1, 0, 5, 0, 0, "BP3.0,BP3.1,BP3.2,BP2.4,BP2.5"},
      {"R720D", 1, 0, 0, 0, 0, "BP3.0,BP3.1,BP2.4,BP2.5"},
      {"R720S", 1, 0, 0, 0, 0, "BP3.0,BP3.1,BP3.2,BP3.3,BP2.4,BP2.5"},
      // R390P: group n under condition n (SIM without chip select, SIM with
      // it, SIM of type 1, standard SPI), later groups whenever any holds.
      {"R390P100", 0, 0, 0, 0, 0, ""},
      {"R390P100", 0, 0, 0, 1, 0, "BP2.4,BP2.5"},
      {"R390P100", 1, 1, 0, 0, 0, "BP3.3"},
      {"R390P100", 0, 0, 0, 0, 0x200, "BP1.0,BP1.1,BP1.2,BP1.3,BP2.6,BP2.7"},
      {"R390P116", 0, 0, 0, 0, 0, "BP3.0,BP3.1,BP3.2,BP3.3"},
  };
  for (const S_Case& c : cases) {
    PinWorld world;
    world.synth->SetEnableSIM(c.sim);
    world.synth->SetSIMType(c.simType);
    world.synth->SetExtMemoryChipSelectPinNum(static_cast<uint16_t>(c.chipSelect));
    world.synth->SetEnableStdSPI(c.stdSpi);
    world.cw->SetOptionalFunctionFlag(c.options);
    ASSERT_EQ(world.Load(c.chip), 1);
    std::string names;
    I_CUStringList* list = world.mapping.GetReservedPinNames();
    for (int32_t i = 0; i < list->GetCount(); ++i) {
      names += (i ? "," : "") + std::string(list->GetAt(i));
    }
    EXPECT_EQ(names, c.reserved) << c.chip << " SIM " << c.sim << " type " << c.simType;
    int32_t reservedPins = 0;
    for (int32_t pin = 0; pin < world.mapping.GetPinCount(); ++pin) {
      reservedPins += world.mapping.GetPinState(pin) == kPinReserved ? 1 : 0;
    }
    EXPECT_EQ(reservedPins, list->GetCount()) << c.chip;
  }
}

TEST(PinAssign, StoragePinsOfTheR840Family) {
  struct S_Case {
    bool settings;
    int32_t reserveGroups, extraPin, code, storageFlag;
    const char* reserved;
    int32_t codeAfter;
  } cases[] = {
      {false, 0, 0, 0, 1, "BP2.0,BP2.1,BP2.2,BP2.3", 0},
      {false, 0, 0, 0, 0, "", 0},
      {true, 0, 0, 0, 1, "", 0},
      // Input group 1 (BP0, bits 0-3): pin 4 x 1 + 2.
      {true, 1, 1, 0x10002, 1, "BP0.2,BP2.0,BP2.1,BP2.2,BP2.3", 0x10002},
      // No input group 9: port 1, bit 3, written back.
      {true, 1, 1, 0x90000, 0, "BP0.3", 65539},
      // A bit outside its group would name another port's pin: none.
      {true, 1, 1, 0x0FFFF, 0, "", 0x0FFFF},
  };
  for (const S_Case& c : cases) {
    PinWorld world;
    FakeStorageSettings settings;
    if (c.settings) {
      settings.values = {{2, c.reserveGroups}, {3, c.extraPin}, {4, c.code}};
      world.hub.SetOuterObject(&settings);
    }
    world.cw->SetExtraValue3(c.storageFlag);
    ASSERT_EQ(world.Load("K840A"), 1);
    std::string names;
    I_CUStringList* list = world.mapping.GetReservedPinNames();
    for (int32_t i = 0; i < list->GetCount(); ++i) names += (i ? "," : "") + std::string(list->GetAt(i));
    EXPECT_EQ(names, c.reserved) << std::hex << c.code;
    if (c.settings) {
      EXPECT_EQ(settings.values[4], c.codeAfter);
    }
    world.hub.SetOuterObject(nullptr);
  }
}

TEST(PinAssign, AdcPinsSkipReservedPins) {
  for (bool reserveOne : {false, true}) {
    PinWorld world;
    auto chip = MakeChip("XCHIP", 8);
    AddGroup(chip->adcGroups, "AD", 0, 1, 0, 1);
    AddGroup(chip->adcGroups, "AD", 2, 3, 2, 3);
    AddGroup(chip->synthPinGroups, "AD", 1, 1, 1, 1);
    world.service.Add(std::move(chip));
    world.synth->SetEnableSIM(reserveOne ? 1 : 0);
    world.Ask({.adc = 3});
    ASSERT_EQ(world.Load("XCHIP"), 1);
    EXPECT_EQ(Dump(world.mapping, world.cw), reserveOne ? "A:AD.0,AD.2,AD.3" : "A:AD.0,AD.1,AD.2");
  }
}

TEST(PinAssign, BlockSizesOfTheK640AndK720Chips) {
  struct S_Case {
    const char* chip;
    uint32_t firstPin, lastPin;
    int32_t modePins;
    const char* pins;
  } cases[] = {
      {"K640X", 24, 31, 4, "M:P.0,P.2,P.4,P.6"},   // blocks of 2
      {"K640X", 16, 23, 2, "M:P.0,P.4"},           // blocks of 4
      {"K720X", 16, 23, 2, "M:P.0,P.4"},           // blocks of 4
      {"K720X", 0, 7, 8, "M:P.0,P.1,P.2,P.3,P.4,P.5,P.6,P.7"},  // blocks of 1
      {"K630X", 0, 7, 8, "M:P.0,P.1,P.2,P.3,P.4,P.5,P.6,P.7"},  // blocks of 1
      {"R720X", 0, 7, 2, "M:P.0,P.4"},             // the chip's input block size
  };
  for (const S_Case& c : cases) {
    PinWorld world;
    auto chip = MakeChip(c.chip, 32);
    AddGroup(chip->inputGroups, "P", 0, 7, c.firstPin, c.lastPin, 1);
    world.service.Add(std::move(chip));
    world.Ask({.mode = c.modePins});
    ASSERT_EQ(world.Load(c.chip), 1);
    EXPECT_EQ(Dump(world.mapping, world.cw), c.pins) << c.chip << " " << c.firstPin;
    EXPECT_EQ(world.mapping.GetAssignResult(nullptr), 1);
  }
}

TEST(PinAssign, AModePinIsOnlyEverTheFirstPinOfItsBlock) {
  PinWorld world;
  auto chip = MakeChip("XCHIP", 8);
  AddGroup(chip->inputGroups, "P", 1, 3, 1, 3, 1);
  world.service.Add(std::move(chip));
  world.Ask({.mode = 1});
  ASSERT_EQ(world.Load("XCHIP"), 1);
  uint32_t kind = 0;
  EXPECT_EQ(world.mapping.GetAssignResult(&kind), 0);
  EXPECT_EQ(kind, kPinMode);
  EXPECT_EQ(States(world.mapping), "");
}

TEST(PinAssign, TriggersMayShareAPortWithKeyInputsButKeyOutputsMayNot) {
  PinWorld world;
  auto chip = MakeChip("XCHIP", 16);
  chip->blockSizes = {8, 8};
  AddGroup(chip->keyInputGroups, "P", 0, 3, 0, 3);
  AddGroup(chip->keyOutputGroups, "P", 4, 7, 4, 7);
  AddGroup(chip->keyOutputGroups, "Q", 0, 3, 8, 11);
  AddGroup(chip->inputGroups, "P", 0, 3, 0, 3);
  world.service.Add(std::move(chip));
  world.Ask({.triggers = 1, .keyInputs = 1, .keyOutputs = 1});
  ASSERT_EQ(world.Load("XCHIP"), 1);
  ASSERT_EQ(world.mapping.AssignPins(0, 1), 1);  // key inputs first
  EXPECT_EQ(Dump(world.mapping, world.cw), "T:P.1 KI:P.0 KO:Q.0");
}

TEST(PinAssign, TheLastTriggerOnASharedPortMovesToTheFirstSharedPin) {
  PinWorld world;
  auto chip = MakeChip("XCHIP", 16);
  AddGroup(chip->inputGroups, "SP", 0, 3, 8, 11);
  AddGroup(chip->inputGroups, "SP", 6, 7, 6, 7);
  AddGroup(chip->sharedPinGroups, "SP", 6, 7, 6, 7);
  world.service.Add(std::move(chip));
  world.Ask({.triggers = 1});
  ASSERT_EQ(world.Load("XCHIP"), 1);
  EXPECT_EQ(States(world.mapping), "6=8 7=256");
  EXPECT_EQ(Dump(world.mapping, world.cw), "T:SP.6");
  // The strict pass neither marks nor uses shared pins.
  ASSERT_EQ(world.mapping.AssignPins(1, 0), 1);
  EXPECT_EQ(States(world.mapping), "8=8");
}

TEST(PinAssign, KeyInputsOfTheR840FamilyTakeTheBestFittingGroups) {
  PinWorld world;
  auto chip = MakeChip("R840X", 16);
  AddGroup(chip->keyInputGroups, "A", 0, 3, 0, 3);
  AddGroup(chip->keyInputGroups, "B", 0, 1, 4, 5);
  AddGroup(chip->keyInputGroups, "C", 0, 2, 8, 10);
  AddGroup(chip->keyOutputGroups, "D", 0, 3, 12, 15);
  AddGroup(chip->keyOutputGroups, "E", 0, 1, 6, 7);
  world.service.Add(std::move(chip));
  // Three inputs fit group C exactly; two outputs fit E exactly.
  world.Ask({.keyInputs = 3, .keyOutputs = 2});
  ASSERT_EQ(world.Load("R840X"), 1);
  EXPECT_EQ(world.mapping.GetAssignResult(nullptr), 1);
  EXPECT_EQ(Dump(world.mapping, world.cw), "KI:C.0,C.1,C.2 KO:E.0,E.1");
}

// The walk starts a combination at every group, also one whose pins the
// ADC pins took: from A the combination A+C fits the three inputs exactly,
// so they go to one port before B+D (the first exact fit from B) is tried.
TEST(PinAssign, KeyInputsOfTheR840FamilyStartAtAGroupWithoutFreePins) {
  PinWorld world;
  auto chip = MakeChip("R840X", 16);
  AddGroup(chip->keyInputGroups, "A", 0, 1, 0, 1);
  AddGroup(chip->keyInputGroups, "B", 0, 1, 4, 5);
  AddGroup(chip->keyInputGroups, "C", 0, 2, 8, 10);
  AddGroup(chip->keyInputGroups, "D", 0, 0, 12, 12);
  AddGroup(chip->adcGroups, "A", 0, 1, 0, 1);
  world.service.Add(std::move(chip));
  world.Ask({.adc = 2, .keyInputs = 3});
  ASSERT_EQ(world.Load("R840X"), 1);
  EXPECT_EQ(world.mapping.GetAssignResult(nullptr), 1);
  EXPECT_EQ(States(world.mapping), "0=32 1=32 8=1 9=1 10=1");
}

// A pass that could not place every pin still writes every entry: the
// pins it placed, and for the others what the query left (no port: port
// position 0).
TEST(PinAssign, StoredListsHoldEveryEntryAfterAPassThatCouldNotPlaceThemAll) {
  PinWorld world;
  world.Ask({.adc = 5, .triggers = 1, .keyInputs = 2, .keyOutputs = 3});
  // Stale lists from an earlier build must go.
  C_CUElementList<int32_t> ports, pins;
  ports.Add(1);
  pins.Add(1);
  world.cw->SetUserDefinedDirectTriggerInfo(&ports, &pins);
  ASSERT_EQ(world.Load("R720D"), 1);
  uint32_t kind = 0;
  EXPECT_EQ(world.mapping.GetAssignResult(&kind), 0);
  EXPECT_EQ(kind, kPinAdc);
  int32_t port = 0, bit = 0;
  EXPECT_EQ(world.cw->GetUserDefinedADCPinInfo(3, &port, &bit), 1);
  EXPECT_EQ(port, 2);  // BP2
  EXPECT_EQ(bit, 3);
  EXPECT_EQ(world.cw->GetUserDefinedADCPinInfo(4, &port, &bit), 1);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(world.cw->GetUserDefinedADCPinInfo(5, &port, &bit), 0);
  EXPECT_EQ(world.cw->GetUserDefinedDirectTriggerInfo(0, &port, &bit), 1);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(world.cw->GetUserDefinedDirectTriggerInfo(1, &port, &bit), 0);
  int32_t keyOrder = 0;
  for (int32_t n = 0; n < 6; ++n) {
    ASSERT_EQ(world.cw->GetUserDefinedKeyMatrixInfo(n, &keyOrder, &port, &bit), 1);
    EXPECT_EQ(keyOrder, n + 1);
  }
  EXPECT_EQ(world.cw->GetUserDefinedKeyMatrixInfo(6, &keyOrder, &port, &bit), 0);

  // A full pass writes every key: 2 inputs x 3 outputs, orders 1 to 6;
  // key 4 uses input 0 (BP0.0) and output 2 (BP0.6).
  world.Ask({.keyInputs = 2, .keyOutputs = 3});
  ASSERT_EQ(world.Load("R720D"), 1);
  int32_t order = 0;
  for (int32_t n = 0; n < 6; ++n) {
    ASSERT_EQ(world.cw->GetUserDefinedKeyMatrixInfo(n, &order, &port, &bit), 1);
    EXPECT_EQ(order, n + 1);
  }
  EXPECT_EQ(world.cw->GetUserDefinedKeyMatrixInfo(4, &order, &port, &bit), 1);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(bit, 6 << 16);
  EXPECT_EQ(world.cw->GetUserDefinedKeyMatrixInfo(6, &order, &port, &bit), 0);
}

// Chip descriptions from outside data: pins beyond the chip, block sizes
// of 0, groups running either way, under any family's rules. Nothing may
// index outside the pin arrays (the sanitizer build checks), and every pin
// a query finds lies on the chip.
TEST(PinAssign, RandomChipDescriptionsStayOnTheChip) {
  std::mt19937 random(20261212);
  const char* families[] = {"R720D1", "K640H330X", "K720L1", "K720H1", "K630H1", "R840Z", "K840Z",
                            "R390P116", "R390P1", "R720S1", "R640X"};
  auto number = [&random](uint32_t below) { return static_cast<uint32_t>(random() % below); };
  for (int round = 0; round < 300; ++round) {
    PinWorld world;
    const char* name = families[round % std::size(families)];
    uint32_t pins = 1 + number(40);
    auto chip = MakeChip(name, pins, number(2) ? 0x06406000 : 1);
    chip->blockSizes = {number(6), number(6)};
    C_PinGroupList* lists[] = {&chip->keyInputGroups, &chip->keyOutputGroups, &chip->adcGroups,
                               &chip->inputGroups,    &chip->outputGroups,    &chip->synthPinGroups,
                               &chip->sharedPinGroups, &chip->storagePinGroups};
    for (C_PinGroupList* list : lists) {
      for (uint32_t g = number(4); g > 0; --g) {
        AddGroup(*list, number(2) ? "BP0" : "IP0", number(300), number(300), number(pins + 40),
                 number(pins + 40), static_cast<int32_t>(number(2)));
      }
    }
    world.service.Add(std::move(chip));
    world.Ask({.adc = static_cast<int32_t>(number(4)), .mode = static_cast<int32_t>(number(4)),
               .triggers = static_cast<int32_t>(number(7)), .keyInputs = static_cast<int32_t>(number(7)),
               .keyOutputs = static_cast<int32_t>(number(7)), .outputs = static_cast<int32_t>(number(6)),
               .volumeMeters = static_cast<int32_t>(number(3))});
    world.synth->SetEnableSIM(static_cast<int32_t>(number(2)));
    world.synth->SetSIMType(static_cast<int32_t>(number(2)));
    world.cw->SetOptionalFunctionFlag(number(2) ? 0x200 : 0);
    world.cw->SetExtraValue3(static_cast<int32_t>(number(2)));
    FakeStorageSettings settings;
    settings.values = {{2, 1}, {3, 1}, {4, static_cast<int32_t>(random())}};
    world.hub.SetOuterObject(&settings);
    ASSERT_EQ(world.Load(name), 1);
    for (int32_t strict = 0; strict < 2; ++strict) {
      world.mapping.AssignPins(strict, 1 - strict);
      for (int32_t n = 0; n < 8; ++n) {
        C_CUString port;
        int32_t bit = 0;
        if (world.mapping.GetDirectTriggerPin(n, &port, &bit)) {
          EXPECT_FALSE(port.empty());
        }
        world.mapping.GetKeyPins(n, nullptr, &port, &port, &bit, &bit);
        world.mapping.GetOutputPin(n, &port, &bit);
        world.mapping.GetAdcPin(n, &port, &bit);
      }
      for (int32_t p = 0; p < world.mapping.GetPinCount(); ++p) {
        uint32_t s = world.mapping.GetPinState(p);
        EXPECT_TRUE(s == 0 || (s & (s - 1)) == 0) << name << " pin " << p << " state " << s;
      }
    }
    world.mapping.StoreAssignment();
    world.hub.SetOuterObject(nullptr);
  }
}

}  // namespace
