// The RAM budget of the script features: the CueWeave RAM, the free RAM
// and the user RAM banks, for known configurations of the shipped chips.
//
// The shipped chips' RAM: end of RAM 0x800, ranges PAGE0 0x80-0xFF and RAM
// 0x200-0x7FF (the Flexpin location 0x700 lies in RAM), library RAM 0x40
// with 0x10 extra; optional functions IR (bit 0, 5 bytes, kind 1), VOLUME
// (bit 1, 2 bytes, kind 2), TIMER (bit 10, 3 bytes, kind 1); key scan 4
// plus 2 per output; 3 bytes per random range.
#include "project/PinMappingTestSupport.h"

#include <gtest/gtest.h>

using namespace pin_test;

namespace {

TEST(RamBudget, AKnownConfiguration) {
  PinWorld world;
  world.Ask({.mode = 1, .triggers = 2, .keyInputs = 2, .keyOutputs = 2});
  world.cw->SetUserFunctionCallLevel(2);
  world.cw->SetOptionalFunctionFlag(0x0002 | 0x0400);
  world.cw->AddRandomRange(1, 9);
  world.cw->SetSynthesisLibrary("ZSynR720.lib");
  ASSERT_EQ(world.Load("R720D"), 1);
  // Kernel 5 + 1 (bit 10) + 2 (keys and triggers) = 8; call level 3 x 2 + 1
  // = 7; input scan 3 (IP0 only); key scan 4 + 2 x 2 = 8; random range 3;
  // TIMER 3.
  EXPECT_EQ(world.mapping.GetKernelRam(), 8);
  EXPECT_EQ(world.mapping.GetCueWeaveRam(-1), 32);
  EXPECT_EQ(world.mapping.GetCueWeaveRam(3), 36);  // key scan 4 + (2 - 1 + 3) x 2
  EXPECT_EQ(world.mapping.GetOptionalFunctionRam(), 2);
  // 0x800 - (0x40 library + 32 + 0x30 synthesis + 2 + 0x10 extra).
  EXPECT_EQ(world.mapping.GetFreeRamSize(-1, 0), 1886);
  world.flexpin->SetUsedRAMSize(10);
  world.flexpin->SetUsedStackSize(4);
  EXPECT_EQ(world.mapping.GetFreeRamSize(-1, 0), 1886);
  EXPECT_EQ(world.mapping.GetFreeRamSize(-1, 1), 1872);
  world.cw->SetUserFunctionCallLevel(0);
  EXPECT_EQ(world.mapping.GetCueWeaveRam(-1), 25);
}

TEST(RamBudget, KernelRamByChip) {
  struct S_Case {
    const char* chip;
    int32_t kernel;
  } cases[] = {{"R720D", 5}, {"K720H250", 8}, {"K720H000", 8}, {"K720S100", 5}, {"R720S", 6}, {"R840A", 6}};
  for (const S_Case& c : cases) {
    PinWorld world;
    ASSERT_EQ(world.Load(c.chip), 1);
    EXPECT_EQ(world.mapping.GetKernelRam(), c.kernel) << c.chip;  // R720S and R840A: the chip's figure
  }
  PinWorld k630;
  k630.Ask({.triggers = 1});
  ASSERT_EQ(k630.Load("K630H320"), 1);
  EXPECT_EQ(k630.mapping.GetKernelRam(), 5 + 3);
}

TEST(RamBudget, TheIRFunctionOfTheK720JChipsCountsByTheTransceiver) {
  struct S_Case {
    int32_t transceiver;
    int32_t ram;
  } cases[] = {{3, 8 + 7}, {2, 8 + 7}, {1, 8 + 5}, {0, 8}};
  for (const S_Case& c : cases) {
    PinWorld world;
    world.cw->SetOptionalFunctionFlag(0x0001);
    S_VaIROptionsEx options{};
    world.cw->GetIROptions()->GetOptions(&options);
    options.IRTransceiver = c.transceiver;
    world.cw->GetIROptions()->SetOptions(&options);
    ASSERT_EQ(world.Load("K720J250"), 1);
    EXPECT_EQ(world.mapping.GetCueWeaveRam(-1), c.ram) << c.transceiver;
  }
  PinWorld other;  // elsewhere IR counts its own 5 bytes
  other.cw->SetOptionalFunctionFlag(0x0001);
  ASSERT_EQ(other.Load("R720D"), 1);
  EXPECT_EQ(other.mapping.GetCueWeaveRam(-1), 5 + 5);
}

TEST(RamBudget, InputScanRamCountsThePortsOfTriggersAndModePins) {
  PinWorld world;
  world.WriteIOMap("[Register Mapping]\nIOPort=BP0,BP1,BP2,IP0\nBP0=1\nBP1=2\nBP2=3\nIP0=4\n");
  world.Ask({.mode = 1, .triggers = 2});
  ASSERT_EQ(world.Load("R720D"), 1);
  // Two triggers on BP1 and a mode pin on IP0, from the user's pin map.
  C_CUElementList<int32_t> ports, pins;
  ports.Add(1);
  ports.Add(1);
  pins.Add(0);
  pins.Add(1);
  world.cw->SetUserDefinedDirectTriggerInfo(&ports, &pins);
  C_CUElementList<int32_t> modePort, modePin;
  modePort.Add(3);
  modePin.Add(0);
  world.cw->SetUserDefinedModePinInfo(&modePort, &modePin);
  world.cw->SetUserDefinedPinInfo(1);
  ASSERT_EQ(world.Load("R720D"), 1);
  EXPECT_EQ(world.mapping.GetCueWeaveRam(-1), 7 + 6);  // kernel 5 + 2, input scan 2 x 3
}

TEST(RamBudget, PagedLayoutStartsBankOneAtZeroWhenPageZeroIsFull) {
  struct S_Case {
    uint16_t stack;
    int bank0;
    int32_t first0, last0, lastIndex0, firstIndex1;
  } cases[] = {{0x10, 1, 0xA0, 0xEF, 79, 80}, {0x60, 0, 0, 0, -1, 0}, {0x70, 0, 0, 0, -1, 0}};
  for (const S_Case& c : cases) {
    PinWorld world;
    world.synth->SetStackUsedRAM(c.stack);
    world.synth->SetFWLibUsedPage0RamSize(0x20);
    world.synth->SetFWLibUsedNonPage0RamSize(0x10);
    world.flexpin->SetUsedRAMSize(8);
    world.cw->SetCWUsedRamSize(16);
    ASSERT_EQ(world.Load("K640H000"), 1);
    EXPECT_EQ(world.mapping.GetRamBankCount(), 2);
    EXPECT_EQ(world.mapping.GetFirmwareRamMark(), 0x10 + 512);
    C_CUString name;
    int32_t first = 9, last = 9, firstIndex = 9, lastIndex = 9;
    EXPECT_EQ(world.mapping.GetUserRamRange(0, &name, &first, &last, &firstIndex, &lastIndex), c.bank0);
    EXPECT_EQ(first, c.first0);
    EXPECT_EQ(last, c.last0);
    EXPECT_EQ(firstIndex, 0);
    EXPECT_EQ(lastIndex, c.lastIndex0);
    ASSERT_EQ(world.mapping.GetUserRamRange(1, &name, &first, &last, &firstIndex, &lastIndex), 1);
    EXPECT_STREQ(name.c_str(), "RAM");
    EXPECT_EQ(first, 0x200 + 8 + 16 + 0x10);
    EXPECT_EQ(last, 0x7FF);
    EXPECT_EQ(firstIndex, c.firstIndex1);
    EXPECT_EQ(lastIndex, c.firstIndex1 + (0x7FF - first));
    EXPECT_EQ(world.mapping.GetUserRamRange(2, &name, &first, &last, &firstIndex, &lastIndex), 0);
    EXPECT_EQ(lastIndex, -1);
  }
}

TEST(RamBudget, BankLayoutPlacesTheLibraryRamOnce) {
  PinWorld world;
  ASSERT_EQ(world.Load("R720D"), 1);
  // Library 0x40 + CueWeave 5 = 69 bytes at the start of PAGE0; free RAM
  // 0x800 - (0x40 + 5 + 0x10) = 1963.
  EXPECT_EQ(world.mapping.GetRamBankCount(), 2);
  int32_t first = 0, last = 0, firstIndex = 0, lastIndex = 0;
  ASSERT_EQ(world.mapping.GetUserRamRange(0, nullptr, &first, &last, &firstIndex, &lastIndex), 1);
  EXPECT_EQ(first, 0x80 + 69);
  EXPECT_EQ(last, 0xFF);
  EXPECT_EQ(firstIndex, 0);
  EXPECT_EQ(lastIndex, 58);
  // RAM less the extra RAM (the Flexpin location lies in it): starts at its
  // first address, the library being placed already.
  ASSERT_EQ(world.mapping.GetUserRamRange(1, nullptr, &first, &last, &firstIndex, &lastIndex), 1);
  EXPECT_EQ(first, 0x200);
  EXPECT_EQ(last, 0x200 + 1520 - 1);
  EXPECT_EQ(firstIndex, 59);
  EXPECT_EQ(lastIndex, 59 + 1520 - 1);
  EXPECT_EQ(world.mapping.GetFirmwareRamMark(), 0x40);
}

TEST(RamBudget, SplitAndSingleLayouts) {
  PinWorld split;
  split.synth->SetExtraValue4(1);
  split.synth->SetExtraValue5(16);
  split.synth->SetFWLibUsedPage0RamSize(4);
  ASSERT_EQ(split.Load("K640L330"), 1);
  EXPECT_EQ(split.mapping.GetRamBankCount(), 2);
  EXPECT_EQ(split.mapping.GetFirmwareRamMark(), 0x40 + 16);
  int32_t first = 0, last = 0, firstIndex = 0, lastIndex = 0;
  ASSERT_EQ(split.mapping.GetUserRamRange(0, nullptr, &first, &last, &firstIndex, &lastIndex), 1);
  EXPECT_EQ(first, 0x84);
  EXPECT_EQ(lastIndex, 15);
  ASSERT_EQ(split.mapping.GetUserRamRange(1, nullptr, &first, &last, &firstIndex, &lastIndex), 1);
  EXPECT_EQ(first, 0x84 + 16);
  EXPECT_EQ(firstIndex, 16);
  EXPECT_EQ(lastIndex, 16 + 128 - (16 + 4) - 1);

  PinWorld single;
  single.synth->SetLibUsedRAM(8, 0);
  single.synth->SetStackUsedRAM(16);
  ASSERT_EQ(single.Load("R390P100"), 1);
  ASSERT_EQ(single.mapping.GetUserRamRange(0, nullptr, &first, &last, &firstIndex, &lastIndex), 1);
  EXPECT_EQ(first, 0x88);
  EXPECT_EQ(lastIndex, 128 - 8 - 16 - 1);
  EXPECT_EQ(single.mapping.GetUserRamRange(1, nullptr, &first, &last, &firstIndex, &lastIndex), 0);
}

}  // namespace
