// The synthesis-library configuration: start values, the accessors and
// their range checks, the stop-mode copy and compare, and the section
// "SynthLibConfigInfo" (key order, failed writes, load defaults, bounded
// counts, round trips over a real project file, loading twice).
#include "project/SynthLibConfig.h"

#include "SectionSnapshots.h"
#include "SectionTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using section_test::Fill;
using section_test::InOrder;
using section_test::KeyValues;
using section_test::RecordingIni;
using section_test::Slot;
using section_test::Snapshot;

// Has to match the section name that Save and Load use; otherwise the pairs put in by Fill go
// unseen and the lookups after Save find nothing.
constexpr const char* kSynthLibSection = "SynthLibConfigInfo";

// A configuration loaded from a section made of the pairs.
void LoadPairs(C_SynthLibConfigInfoMgr& config, const KeyValues& pairs) {
  // The ini object ends with this helper, so whatever a test reads afterwards has to come from the
  // configuration itself.
  C_CUIniFile ini;
  Fill(ini, kSynthLibSection, pairs);
  // ASSERT_EQ leaves just this function, which is why the helper returns void; the calling test
  // goes on with its own checks after a failure here.
  ASSERT_EQ(config.Load(&ini), 1);
}

// Collects the formats of one channel in list order. The getter gives null for a channel out of
// range, and the loop condition turns that into an empty result, so a caller can't tell a refused
// channel from an empty list.
std::vector<int32_t> SpeechFormats(I_SynthLibConfigInfoMgr& c, uint16_t channel) {
  std::vector<int32_t> values;
  auto* list = c.GetSpeechFormatList(channel);
  for (int32_t i = 0; list && i < list->GetCount(); ++i) {
    E_ResType t{};
    list->GetAt(i, &t);
    values.push_back(t);
  }
  return values;
}

// The relative path is appended directly, so FixturesDir() has to end with a separator.
std::string SynthLibProject() { return std::string(va::test::FixturesDir()) + "project/TalkingToy.prj"; }

// ---- Interface and start values ---------------------------------------------

TEST(SynthLibConfigSlots, OperationsKeepTheirSlotNumbers) {
  using I = I_SynthLibConfigInfoMgr;
  // Pairs of the slot found and the slot expected. Code that calls through the table depends on
  // these positions, so a virtual method inserted in the middle breaks it: one placed just before
  // GetMidiFormat would move that method from 41 to 42 and shift every later entry of this list as
  // well. New methods therefore belong at the end of the interface.
  const std::vector<std::pair<size_t, size_t>> cases = {
      {Slot(&I::Save), 0},
      {Slot(&I::Load), 1},
      {Slot(&I::SetChannelNum), 2},
      {Slot(&I::GetSpeechFormatList), 6},
      {Slot(&I::GetNeedReduceSpeechVolume), 10},
      {Slot(&I::SetPolyphonyNum), 11},
      {Slot(&I::GetMelodyFormatList), 15},
      {Slot(&I::GetEnableSIM), 21},
      {Slot(&I::GetSIMType), 23},
      {Slot(&I::SetLibUsedRAM), 26},
      {Slot(&I::GetCapability), 31},
      {Slot(&I::SetToneMelodyNums), 32},
      {Slot(&I::GetMidiFormat), 41},
      {Slot(&I::GetDefaultWaveTable), 45},
      {Slot(&I::SetLevelVelocity), 46},
      {Slot(&I::GetMidiChannelNum), 49},
      {Slot(&I::GetEnablePLAYE), 63},
      {Slot(&I::SetExtraValue1), 64},
      {Slot(&I::GetMultiChannelControl), 77},
      {Slot(&I::GetLouderSpeechEnable), 81},
      {Slot(&I::SetExtraValue2), 82},
      {Slot(&I::SetExtraValue3), 84},
      {Slot(&I::GetExtraList1), 86},
      {Slot(&I::ClearExtraList3), 91},
      {Slot(&I::SetLCDSize), 98},
      {Slot(&I::SetUseSpecialLCDLib), 100},
      {Slot(&I::GetUseLCDKeyScan), 102},
      {Slot(&I::SetUseLCDKeyScan), 103},
      {Slot(&I::SetLCDKeyScanType), 104},
      {Slot(&I::GetDynamicChannel), 106},
      {Slot(&I::SetDynamicChannel), 107},
      {Slot(&I::GetFWLibUsedNonPage0RamSize), 111},
      {Slot(&I::GetExtraValue4), 113},
      {Slot(&I::GetFWLibUsePage0Ram), 116},
      {Slot(&I::SetFWLibUsePage0Ram), 117},
      {Slot(&I::GetEnable64MBitSPI), 119},
      {Slot(&I::SetMidiFixCHPolyphonyNum), 122},
      {Slot(&I::GetCH10FixedToMidi1), 129},
      {Slot(&I::SetSPIROMSelectPin), 130},
      {Slot(&I::GetSIMChip), 137},
      {Slot(&I::GetSupportGPIO_SPI), 145},
      {Slot(&I::GetTouchKeyCount), 146},
      {Slot(&I::GetTouchKeyMode), 152},
      {Slot(&I::GetEnableSpeechDBAdjustment), 160},
      {Slot(&I::SetSpeechDBAdjustmentValue), 161},
      {Slot(&I::GetPlayByIndexEnable), 164},
      {Slot(&I::GetStopModeEntryCount), 165},
      {Slot(&I::SetStopModeEntryCount), 166},
      {Slot(&I::GetStopModeBPPortPin), 167},
      {Slot(&I::GetStopModeBPMode), 169},
      {Slot(&I::SetStopModeBPWkEn), 176},
      {Slot(&I::GetStopModePath), 177},
      {Slot(&I::GetLFFC_Enable), 179},
      {Slot(&I::SetLFFC_Enable), 180},
      {Slot(&I::SetLFFC_LightOffTh), 184},
      {Slot(&I::GetLFFCEventCount), 185},
      {Slot(&I::SetLFFCEvent), 188},
      {Slot(&I::SetSPIFlashBlockProtectionEnable), 189},
      {Slot(&I::GetSPIFlashBlockProtection), 192},
  };
  // Both sides are bare numbers, so the case index is printed to find the method in the list.
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
  }
}

// Checks what the constructor sets, which is not the same as what Load gives for absent keys. The
// velocities are i * 127 / 15 in whole numbers: entry 2 is 254 / 15 = 16 and entry 15 is 127.
// After loading an empty section they are 0 instead, and the touch-key thresholds are -1 instead
// of 0.
TEST(SynthLibConfig, NewObjectHoldsTheStartValues) {
  C_SynthLibConfigInfoMgr c;
  const int32_t velocities[] = {0, 8, 16, 25, 33, 42, 50, 59, 67, 76, 84, 93, 101, 110, 118, 127};
  for (int32_t i = 0; i < kLevelVelocityCount; ++i) EXPECT_EQ(c.GetLevelVelocity(i), velocities[i]);
  for (int32_t i = 0; i < kMidiChannelNumCount; ++i) EXPECT_EQ(c.GetMidiChannelNum(i), 4);
  int32_t width = 0, height = 0;
  c.GetLCDSize(&width, &height);
  EXPECT_EQ(width, 64);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(c.GetLCDLIBTYPE(), -1);
  EXPECT_EQ(c.GetLCDCOMSEG(), -1);
  EXPECT_STREQ(c.GetSPIROMSelectPin(), "BP0.0");
  EXPECT_STREQ(c.GetSPIFlashSelectPin(), "BP0.1");
  EXPECT_STREQ(c.GetSIMChip(), "");
  EXPECT_EQ(c.GetSwitchBankFlag(), 192);
  EXPECT_EQ(c.GetLFFC_LightOnTh(), 252);
  EXPECT_EQ(c.GetLFFC_LightOffTh(), 3);
  EXPECT_EQ(c.GetEVOPWMLevelAdjustmentDuty(), 1);
  EXPECT_EQ(c.GetLouderSpeechEnable(), 1);
  EXPECT_EQ(c.GetFWLibUsePage0Ram(), 1);
  EXPECT_EQ(c.GetMixPlaySpeechMidi(), 1);
  EXPECT_EQ(c.GetTouchKeyCount(), 0);
  for (int32_t key = 0; key < kTouchKeyCount; ++key) {
    int32_t port = 0, pin = 0;
    // The result tells whether the key is in use, not whether the outputs were filled. A new key
    // has pin -1, so the call returns 0, yet port and pin change from 0 to -1.
    EXPECT_EQ(c.GetTouchKeyIndex(key, 0, &port, &pin), 0);
    EXPECT_EQ(port, -1);
    EXPECT_EQ(pin, -1);
    EXPECT_EQ(c.GetTouchKeyThreshold(key, 15), 0);
  }
  for (int32_t mode = 0; mode < kTouchKeyModeCount; ++mode) {
    int32_t port = 0, pin = 0;
    // Unlike GetTouchKeyIndex, this getter returns 1 for a valid mode even when port and pin are
    // -1, so its result says just that the index was in range.
    EXPECT_EQ(c.GetTouchKeyMode(mode, &port, &pin), 1);
    EXPECT_EQ(port, -1);
    EXPECT_EQ(pin, -1);
  }
  EXPECT_EQ(c.GetStopModeEntryCount(), 0);
  EXPECT_EQ(c.GetLFFCEventCount(), 0);
  EXPECT_EQ(c.GetChannelNum(), 0);
  EXPECT_EQ(c.GetSpeechFormatList(31)->GetCount(), 0);
}

// ---- Accessors ---------------------------------------------------------------

TEST(SynthLibConfig, FormatListsAppendAndClearPerChannel) {
  // The channel count is still 0 here, yet formats can be added to channels 3 and 31: the lists
  // exist for each of the 32 channels regardless of the count. The channel 2 check shows that a
  // neighbouring list is not touched.
  C_SynthLibConfigInfoMgr c;
  EXPECT_EQ(c.AddSpeechFormat(3, E_ResType{5}), 1);
  EXPECT_EQ(c.AddSpeechFormat(3, E_ResType{2}), 1);
  EXPECT_EQ(c.AddMelodyFormat(31, E_InstrumentType{7}), 1);
  EXPECT_EQ(SpeechFormats(c, 3), (std::vector<int32_t>{5, 2}));
  EXPECT_EQ(SpeechFormats(c, 2), std::vector<int32_t>{});
  EXPECT_EQ(c.GetMelodyFormatList(31)->GetCount(), 1);
  uint32_t id = 0;
  E_ResType t{};
  EXPECT_EQ(c.ClearSpeechFormats(3), 1);
  // Channel 3 has already taken two formats, so without a restart the new entry would not get id 1
  // again. The third argument of GetAt returns that id.
  c.AddSpeechFormat(3, E_ResType{9});
  ASSERT_EQ(c.GetSpeechFormatList(3)->GetAt(0, &t, &id), 1);
  EXPECT_EQ(t, 9);
  EXPECT_EQ(id, 1u) << "clearing restarts the ids";
}

TEST(SynthLibConfig, TouchKeysCheckKeyGroupAndMode) {
  C_SynthLibConfigInfoMgr c;
  // The setter takes key, threshold, group, while the getter takes key, group. Key 23 and group 15
  // are the last valid indexes; the refused calls below step one past each of them and one below
  // zero.
  EXPECT_EQ(c.SetTouchKeyThreshold(23, 77, 15), 1);
  EXPECT_EQ(c.GetTouchKeyThreshold(23, 15), 77);
  EXPECT_EQ(c.SetTouchKeyThreshold(24, 5, 0), 0);
  EXPECT_EQ(c.SetTouchKeyThreshold(0, 5, 16), 0);
  EXPECT_EQ(c.SetTouchKeyThreshold(-1, 5, 0), 0);
  // A refused read gives -1, because 0 is the threshold a new object holds. After Load, -1 is also
  // the value of an absent key, so it does not by itself prove a bad index.
  EXPECT_EQ(c.GetTouchKeyThreshold(24, 0), -1);
  EXPECT_EQ(c.GetTouchKeyThreshold(0, 16), -1);
  EXPECT_EQ(c.GetTouchKeyThreshold(0, -1), -1);

  EXPECT_EQ(c.SetTouchKeyIndex(2, 7, 1, 4), 1) << "the set number is not used";
  // Storing pin -1 succeeds but marks the key as not in use. Key 2 with pin 4 counts and key 3
  // does not, so the count below is 1.
  EXPECT_EQ(c.SetTouchKeyIndex(3, 0, 1, -1), 1);
  EXPECT_EQ(c.SetTouchKeyIndex(24, 0, 1, 1), 0);
  EXPECT_EQ(c.GetTouchKeyCount(), 1);
  int32_t port = 99, pin = 99;
  EXPECT_EQ(c.GetTouchKeyIndex(3, 0, &port, &pin), 0) << "pin -1: filled, but not in use";
  EXPECT_EQ(port, 1);
  EXPECT_EQ(pin, -1);
  // Both variables are set back to a value the object doesn't hold, so that an output written by
  // the refused call would show.
  port = pin = 99;
  EXPECT_EQ(c.GetTouchKeyIndex(-1, 0, &port, &pin), 0);
  EXPECT_EQ(port, 99) << "outputs untouched for a key out of range";
  EXPECT_EQ(c.SetTouchKeyMode(4, 1, 1), 0);
  EXPECT_EQ(c.GetTouchKeyMode(4, &port, &pin), 0);
  EXPECT_EQ(c.SetTouchKeyMode(3, 2, 5), 1);
  EXPECT_EQ(c.GetTouchKeyMode(3, &port, &pin), 1);
  // Packs two single-digit results into one check: port 2 and pin 5 give 2 * 10 + 5 = 25.
  EXPECT_EQ(port * 10 + pin, 25);
}

// Both thresholds accept 0 to 255. A value outside is refused and the earlier one stays; it is not
// cut to the nearest limit, so 256 leaves the start value 252 in place. The limits themselves, 255
// and 0, are accepted.
TEST(SynthLibConfig, LFFCThresholdsRefuseOutOfRangeValues) {
  C_SynthLibConfigInfoMgr c;
  EXPECT_EQ(c.SetLFFC_LightOnTh(256), 0);
  EXPECT_EQ(c.GetLFFC_LightOnTh(), 252);
  EXPECT_EQ(c.SetLFFC_LightOnTh(255), 1);
  EXPECT_EQ(c.GetLFFC_LightOnTh(), 255);
  EXPECT_EQ(c.SetLFFC_LightOffTh(-1), 0);
  EXPECT_EQ(c.GetLFFC_LightOffTh(), 3);
  EXPECT_EQ(c.SetLFFC_LightOffTh(0), 1);
  EXPECT_EQ(c.GetLFFC_LightOffTh(), 0);
}

TEST(SynthLibConfig, LFFCEventBreakpointCountIsLimitedTo32) {
  C_SynthLibConfigInfoMgr c;
  ASSERT_EQ(c.SetLFFCEventCount(2), 1);
  std::vector<int32_t> many(40);
  // Numbered values make the cut visible: slot 31 has to hold 1031, the thirty-second value, and
  // the last eight are dropped. An oversized count is shortened and still returns 1, unlike an
  // out-of-range threshold, which is refused.
  for (int32_t i = 0; i < 40; ++i) many[i] = 1000 + i;
  EXPECT_EQ(c.SetLFFCEvent(1, 4, 5, 40, many.data()), 1);
  int32_t mainIndex = 0, subIndex = 0, count = 0;
  const int32_t* bps = nullptr;
  ASSERT_EQ(c.GetLFFCEvent(1, &mainIndex, &subIndex, &count, &bps), 1);
  EXPECT_EQ(mainIndex, 4);
  EXPECT_EQ(subIndex, 5);
  EXPECT_EQ(count, 32);
  EXPECT_EQ(bps[31], 1031);

  // A shorter set leaves no stale breakpoints behind the new count.
  const int32_t two[] = {7, 8};
  EXPECT_EQ(c.SetLFFCEvent(1, 4, 5, 2, two), 1);
  // A null output pointer means that the caller doesn't want that value. The breakpoint pointer is
  // fetched again after the set, not reused from the earlier read.
  c.GetLFFCEvent(1, nullptr, nullptr, &count, &bps);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(bps[1], 8);
  // This slot held 1002 after the 40-value set, so the zero shows that the shorter set clears the
  // slots behind its count.
  EXPECT_EQ(bps[2], 0);

  EXPECT_EQ(c.SetLFFCEvent(0, 1, 1, -4, two), 1) << "a negative count stores 0";
  c.GetLFFCEvent(0, nullptr, nullptr, &count, nullptr);
  EXPECT_EQ(count, 0);
  // A positive count with a null array is refused before any field is stored, so the main index is
  // still 1 from the call above and not 9. With a count of 0 the same null is accepted, because
  // there is nothing to read.
  EXPECT_EQ(c.SetLFFCEvent(0, 9, 9, 3, nullptr), 0) << "no breakpoints to copy";
  c.GetLFFCEvent(0, &mainIndex, nullptr, nullptr, nullptr);
  EXPECT_EQ(mainIndex, 1) << "a refused set changes nothing";
  EXPECT_EQ(c.SetLFFCEvent(0, 9, 9, 0, nullptr), 1) << "nothing to copy, nothing missing";
}

TEST(SynthLibConfig, StopModeResizeKeepsLeadingEntriesOfBothPaths) {
  C_SynthLibConfigInfoMgr c;
  ASSERT_EQ(c.SetStopModeEntryCount(3), 1);
  for (int32_t path = 0; path < 2; ++path) {
    for (int32_t e = 0; e < 3; ++e) {
      // Starting at -1 makes an output that was not filled show up in the combined check.
      int32_t port = -1, pin = -1;
      EXPECT_EQ(c.GetStopModeBPPortPin(path, e, &port, &pin), 1);
      // The values are joined with a bitwise or, so a single non-zero one makes the result
      // non-zero.
      EXPECT_EQ(port | pin | c.GetStopModeBPMode(path, e) | c.GetStopModeBPWkEn(path, e), 0);
    }
  }
  // Marks entry 0 on both paths and entry 2 on path 1. The first two have to survive the shrink to
  // one entry, the third must not, which shows that both paths are resized and keep their own
  // data.
  c.SetStopModeBPPortPin(0, 0, 1, 2);
  c.SetStopModeBPLevel(1, 0, 3);
  c.SetStopModeBPType(1, 2, 4);
  ASSERT_EQ(c.SetStopModeEntryCount(1), 1);
  EXPECT_EQ(c.GetStopModeEntryCount(), 1);
  int32_t port = 0, pin = 0;
  c.GetStopModeBPPortPin(0, 0, &port, &pin);
  EXPECT_EQ(port * 10 + pin, 12);
  EXPECT_EQ(c.GetStopModeBPLevel(1, 0), 3);
  // Entry 2 now lies outside the count, and the getter answers 0 for a refused index. That alone
  // doesn't prove the stored 4 is gone, so the list is grown back to three entries and read again
  // below.
  EXPECT_EQ(c.GetStopModeBPType(1, 2), 0) << "dropped entry";
  ASSERT_EQ(c.SetStopModeEntryCount(3), 1);
  EXPECT_EQ(c.GetStopModeBPType(1, 2), 0) << "a re-added entry is zero";
}

// Indexes, channels, paths and counts that lie outside the object are
// refused and leave everything as it was (run under ASan to see any stray
// access).
TEST(SynthLibConfig, OutOfRangeArgumentsAreRefused) {
  C_SynthLibConfigInfoMgr c;
  // Two entries and one event make index 2 and event 1 the first ones past the end, so the cases
  // below test the exact limits.
  c.SetStopModeEntryCount(2);
  c.SetLFFCEventCount(1);
  // Taken after the counts are set and before the refused calls, so the comparison at the end
  // catches a change made by one of those calls to a value the snapshot prints.
  const std::string before = Snapshot(c);
  // A valid array, so that a refused event set is due to its index and not to missing breakpoints.
  const int32_t bps[kLFFCMaxBreakpoints] = {};
  int32_t port = 77, pin = 77;
  // The calls run while the array is being filled; the loop afterwards merely checks their
  // results. A case adds up the results of its calls, and the expected total is 0 because both the
  // setters and these getters answer 0 when refused. For the two list getters a null pointer is
  // expected, so the comparison itself gives 0.
  struct Case {
    const char* what;
    int result;
  } cases[] = {
      {"speech channel 32", c.ClearSpeechFormats(32) + c.AddSpeechFormat(32, E_ResType{1})},
      {"melody channel 65535",
       c.ClearMelodyFormats(65535) + c.AddMelodyFormat(65535, E_InstrumentType{1})},
      {"speech list 32", c.GetSpeechFormatList(32) != nullptr},
      {"melody list 40", c.GetMelodyFormatList(40) != nullptr},
      {"level velocity 16", c.SetLevelVelocity(16, 1) + c.GetLevelVelocity(16)},
      {"level velocity -1", c.SetLevelVelocity(-1, 1) + c.GetLevelVelocity(-1)},
      {"midi channel 4", c.SetMidiChannelNum(4, 1) + c.GetMidiChannelNum(4)},
      {"midi channel -1", c.SetMidiChannelNum(-1, 1) + c.GetMidiChannelNum(-1)},
      {"fixed channel 16", c.SetMidiFixCHPolyphonyNum(16, 1) + c.GetMidiFixCHPolyphonyNum(16)},
      {"fixed channel -2", c.SetMidiFixCHPolyphonyNum(-2, 1) + c.GetMidiFixCHPolyphonyNum(-2)},
      {"stop path 2", c.SetStopModePath(2, 1) + c.GetStopModePath(2)},
      {"stop path -1", c.SetStopModePath(-1, 1) + c.GetStopModePath(-1)},
      {"entry on path 2",
       c.SetStopModeBPPortPin(2, 0, 1, 1) + c.GetStopModeBPPortPin(2, 0, &port, &pin) +
           c.SetStopModeBPMode(2, 0, 1) + c.GetStopModeBPMode(2, 0)},
      {"entry 2 of 2",
       c.SetStopModeBPType(0, 2, 1) + c.GetStopModeBPType(0, 2) + c.SetStopModeBPWkEn(1, 2, 1) +
           c.GetStopModeBPWkEn(1, 2)},
      {"entry -1", c.SetStopModeBPLevel(0, -1, 1) + c.GetStopModeBPLevel(0, -1) +
                       c.GetStopModeBPPortPin(0, -1, &port, &pin)},
      {"negative entry count", c.SetStopModeEntryCount(-1)},
      {"entry count 65536", c.SetStopModeEntryCount(65536)},
      {"negative event count", c.SetLFFCEventCount(-5)},
      {"event count 2^31-1", c.SetLFFCEventCount(2147483647)},
      {"event 1 of 1", c.SetLFFCEvent(1, 1, 1, 1, bps) +
                           c.GetLFFCEvent(1, &port, &pin, nullptr, nullptr)},
      {"event -1", c.SetLFFCEvent(-1, 1, 1, 1, bps)},
  };
  for (const Case& k : cases) EXPECT_EQ(k.result, 0) << k.what;
  // Both start at 77, and 77 * 100 + 77 is 7777, so a change to one of them alone breaks the
  // equality.
  EXPECT_EQ(port * 100 + pin, 7777) << "outputs untouched";
  EXPECT_EQ(Snapshot(c), before);
}

// Compare returns 0 for equal and 1 for different, while Copy returns 1 for success, so the two
// results read in opposite ways. Copy takes the source first. Both work on the stop-mode entries
// and path values and leave the rest of the configuration alone.
TEST(SynthLibConfig, CopyAndCompareCoverTheStopModeConfiguration) {
  C_SynthLibConfigInfoMgr a, b;
  a.SetStopModeEntryCount(2);
  a.SetStopModeBPPortPin(0, 1, 3, 4);
  a.SetStopModeBPWkEn(1, 0, 1);
  a.SetStopModePath(0, 5);
  EXPECT_EQ(CompareSynthLibConfig(&a, &b), 1) << "counts differ";
  EXPECT_EQ(CopySynthLibConfig(&a, &b), 1);
  EXPECT_EQ(CompareSynthLibConfig(&a, &b), 0);
  EXPECT_EQ(b.GetStopModeBPWkEn(1, 0), 1);
  EXPECT_EQ(b.GetStopModePath(0), 5);

  b.SetStopModePath(1, 9);
  EXPECT_EQ(CompareSynthLibConfig(&a, &b), 1) << "only path 1's value differs";
  // Puts path 1 back to the value copied from a, so that the level set next is the one remaining
  // difference.
  b.SetStopModePath(1, 0);
  b.SetStopModeBPLevel(1, 1, 2);
  EXPECT_EQ(CompareSynthLibConfig(&a, &b), 1);
  // Changes a field outside the stop-mode part. The copy that follows also replaces the level 2 in
  // b with the 0 of a, which is why the two compare equal again although their channel counts are
  // 5 and 0.
  a.SetChannelNum(5);
  EXPECT_EQ(CopySynthLibConfig(&a, &b), 1);
  EXPECT_EQ(CompareSynthLibConfig(&a, &b), 0) << "other fields are not compared";
  EXPECT_EQ(b.GetChannelNum(), 0) << "nor copied";
  EXPECT_EQ(CopySynthLibConfig(nullptr, &b), 0);
  // A null side counts as different, so a result of 0 implies that both objects were there.
  EXPECT_EQ(CompareSynthLibConfig(&a, nullptr), 1);
}

// ---- Section: Save -----------------------------------------------------------

TEST(SynthLibConfigSection, FormatListsEndWithAZeroKey) {
  // Channel 0 has no formats and gets just the closing 0 in key 00. Channel 1 holds 3 and 5, so
  // its 0 goes to key 02. The melody list deliberately contains a 0 in the middle and is written
  // as 3, 0, 5, 0.
  C_SynthLibConfigInfoMgr c;
  c.SetChannelNum(2);
  c.AddSpeechFormat(1, E_ResType{3});
  c.AddSpeechFormat(1, E_ResType{5});
  c.SetPolyphonyNum(1);
  c.AddMelodyFormat(0, E_InstrumentType{3});
  c.AddMelodyFormat(0, E_InstrumentType{0});
  c.AddMelodyFormat(0, E_InstrumentType{5});
  C_CUIniFile ini;
  ASSERT_EQ(c.Save(&ini), 1);
  struct {
    const char* key;
    int32_t value;
  } expected[] = {
      {"Channel00_SpeechFormat00", 0}, {"Channel01_SpeechFormat00", 3},
      {"Channel01_SpeechFormat01", 5}, {"Channel01_SpeechFormat02", 0},
      {"Channel00_MelodyFormat00", 3}, {"Channel00_MelodyFormat01", 0},
      {"Channel00_MelodyFormat02", 5}, {"Channel00_MelodyFormat03", 0},
  };
  // The default -99 tells an absent key from a stored 0, which matters here because 0 is a value
  // that Save writes. The two checks below use it to show that nothing follows the closing 0 and
  // that channel 2, past the count of 2, has no key.
  for (const auto& e : expected) EXPECT_EQ(ini.GetInt(kSynthLibSection, e.key, -99), e.value) << e.key;
  EXPECT_EQ(ini.GetInt(kSynthLibSection, "Channel00_SpeechFormat01", -99), -99);
  EXPECT_EQ(ini.GetInt(kSynthLibSection, "Channel02_SpeechFormat00", -99), -99);

  // Reading stops at the first 0, so the melody list 3, 0, 5 comes back as 3 alone. A format with
  // value 0 therefore does not survive saving, nor does anything stored behind it.
  C_SynthLibConfigInfoMgr back;
  ASSERT_EQ(back.Load(&ini), 1);
  EXPECT_EQ(SpeechFormats(back, 1), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(back.GetMelodyFormatList(0)->GetCount(), 1) << "a 0 in a list ends it";
}

TEST(SynthLibConfigSection, SaveWritesTheKeysInSectionOrder) {
  C_SynthLibConfigInfoMgr c;
  // Counts of one keep the repeated keys few. The channel has no formats, so it adds just its
  // closing 0, and the polyphony count stays 0, so no melody key is written.
  c.SetChannelNum(1);
  c.SetStopModeEntryCount(1);
  c.SetLFFCEventCount(1);
  const int32_t bps[] = {11, 12};
  c.SetLFFCEvent(0, 1, 2, 2, bps);
  RecordingIni ini;
  ASSERT_EQ(c.Save(&ini), 1);
  const std::vector<std::string> order = {
      "ChannelNum", "Channel00_SpeechFormat00", "SpeechPanEnable", "NeedAdjustSpeechVolume",
      "NeedReduceSpeechVolume", "PolyphonyNum", "NeedAdjustMelodyVolume", "OptionFunctionFlag",
      "EVONums", "EVOPWMLevelAdjustmentDuty", "MultiChannelControl", "EnableSIM",
      "EnableStdSPI", "SIMType", "ExtMemoryChipSelectPinNum", "LibUsedRAMBeforeUserRAM",
      "LibUsedRAMAfterUserRAM", "StackUsedRAM", "Capability", "ToneMelodyNums",
      "DefaultWaveTable", "LevelVelocity1", "LevelVelocity16", "MidiChannelNum1",
      "MidiChannelNum4", "CH10FixedToMidi1", "SpeakerTypeValue", "SpeakerSwitch",
      "CH10UsedChannel", "LouderSpeechEnable", "LCDLIBTYPE", "LCDWIDTH", "LCDHIGH",
      "FWLibUsePage0Ram", "Enable64MBitSPI", "MidiFixCHEnable", "MidiFixCH1PolyphonyNum",
      "MidiFixCH16PolyphonyNum", "EnvSharpDecayAmount", "SPIROMSelectPin", "SPIFlashSelectPin",
      "SwitchBankFlag", "SIMChip", "SIMClock", "MixPlaySpeechMidi", "SupportGPIO_SPI",
      "TouchKeyIndexPort0_0", "TouchKeyIndexPin0_0", "TouchKeyIndexPort0_23",
      "TouchKeyIndexPin0_23", "TouchKeyThreshold0", "TouchKeyThreshold23",
      "TouchKeyThreshold1_0", "TouchKeyThreshold15_23", "TouchKeyModePort0", "TouchKeyModePin0",
      "TouchKeyModePin3", "UserDefinedStackSize", "ISCueWeave", "SpeechDBAdjustmentValue",
      "PlayByIndexEnable", "StopModeIOStatusCount", "StopModeBPPort0_0", "StopModeBPPin0_0",
      "StopModeBPMode0_0", "StopModeBPType0_0", "StopModeBPLevel0_0", "StopModeBPWkEn0_0",
      "StopModePath0", "StopModeBPPort1_0", "StopModeBPWkEn1_0", "StopModePath1",
      "LFFC_Enable", "LFFC_LightOnTh", "LFFC_LightOffTh", "LFFC_EventCount",
      "LFFC_Evt0BPCount", "LFFC_Evt0MainIndex", "LFFC_Evt0SubIndex", "LFFC_Evt0BP0",
      "LFFC_Evt0BP1", "SPIFlashBlockProtectionEnable", "SPIFlashBlockProtectionStartAddr",
      "SPIFlashBlockProtectionSize"};
  // InOrder lets other keys lie between the listed ones, so the list names the ends of numbered
  // runs and not every key. The checks on the last key and on the total catch what it skips.
  EXPECT_TRUE(InOrder(ini.Written(), order));
  // The sum below comes to 570 keys. A new single key in Save raises the 74; a new repeated key
  // needs its own term. If it is written last, the name expected here changes too.
  EXPECT_EQ(ini.Written().back(), "SPIFlashBlockProtectionSize");
  // Numbered keys: one format key, 16 velocities, 4 MIDI channels, 16 fixed
  // channels, 24 touch-key ports and pins, 16 groups of 24 thresholds, 4
  // mode ports and pins, 6 keys of one entry in 2 paths, 2 path values, 3
  // event keys and 2 breakpoints; then 74 single keys.
  EXPECT_EQ(ini.Written().size(),
            1u + 16 + 4 + 16 + 24 * 2 + 16 * 24 + 4 * 2 + 6 * 2 + 2 + 3 + 2 + 74);
  EXPECT_FALSE(ini.Inner().FindKey(0, "ExtraValue1")) << "extra values have no key";
}

TEST(SynthLibConfigSection, MidiFixChannelsAreZeroWhileDisabled) {
  C_SynthLibConfigInfoMgr c;
  // The index counts from 0 but the key name from 1, so index 2 is MidiFixCH3PolyphonyNum. Saving
  // while disabled writes 0 to the file and leaves the 6 in the object, which is why the second
  // save can write it.
  c.SetMidiFixCHPolyphonyNum(2, 6);
  C_CUIniFile ini;
  c.Save(&ini);
  EXPECT_EQ(ini.GetInt(kSynthLibSection, "MidiFixCH3PolyphonyNum", -1), 0);
  c.SetMidiFixCHEnable(1);
  c.Save(&ini);
  EXPECT_EQ(ini.GetInt(kSynthLibSection, "MidiFixCH3PolyphonyNum", -1), 6);
  // Turns the flag off in the ini alone and leaves the stored 6 in place. The 0 expected after
  // Load then shows two things: the key was not read, and the 9 set beforehand was cleared.
  ini.SetInt(kSynthLibSection, "MidiFixCHEnable", 0, 1);
  C_SynthLibConfigInfoMgr back;
  back.SetMidiFixCHPolyphonyNum(2, 9);
  back.Load(&ini);
  EXPECT_EQ(back.GetMidiFixCHPolyphonyNum(2), 0) << "not read while disabled";
}

// A failed write of a checked key ends Save; any other failed write lets it
// go on, but Save still reports the loss.
TEST(SynthLibConfigSection, FailedWritesFailSave) {
  struct Case {
    const char* failKey;
    const char* notWritten;  // null: every key written
  } cases[] = {
      {"ChannelNum", "Channel00_SpeechFormat00"},
      {"Channel00_SpeechFormat01", "Channel00_SpeechFormat02"},
      {"Channel00_SpeechFormat02", nullptr},  // the closing 0 is not checked
      {"SpeechPanEnable", "NeedAdjustSpeechVolume"},
      {"Channel01_MelodyFormat00", "Channel01_MelodyFormat01"},
      {"EVONums", "EVOPWMLevelAdjustment"},
      {"Capability", "ToneMelodyNums"},
      {"LevelVelocity3", nullptr},
      {"CH10UsedChannel", "LouderSpeechEnable"},
      {"SIMChip", nullptr},
      {"SpeechDBAdjustmentValue", nullptr},
      {"LFFC_Evt0BP1", nullptr},
  };
  for (const Case& k : cases) {
    // The setup makes sure that the keys named in the table exist. Formats 1 and 2 give channel 0
    // the keys 00, 01 and a closing 02; a polyphony count of 2 brings in channel 1 with a format
    // and its closing 0; two breakpoints give the event a BP1 key.
    C_SynthLibConfigInfoMgr c;
    c.SetChannelNum(1);
    c.AddSpeechFormat(0, E_ResType{1});
    c.AddSpeechFormat(0, E_ResType{2});
    c.SetPolyphonyNum(2);
    c.AddMelodyFormat(1, E_InstrumentType{4});
    c.SetLFFCEventCount(1);
    const int32_t bps[] = {1, 2};
    c.SetLFFCEvent(0, 0, 0, 2, bps);
    // The recorder notes a key before deciding whether to fail it, so the failing key itself
    // counts as written. The test therefore looks at a later key to see whether Save stopped.
    RecordingIni ini(k.failKey);
    EXPECT_EQ(c.Save(&ini), 0) << k.failKey;
    if (k.notWritten) {
      EXPECT_FALSE(ini.WasWritten(k.notWritten)) << k.failKey;
    } else {
      // Reaching the final key shows that Save went on past the failure, although it still
      // returned 0.
      EXPECT_EQ(ini.Written().back(), "SPIFlashBlockProtectionSize") << k.failKey;
    }
  }
  C_SynthLibConfigInfoMgr c;
  EXPECT_EQ(c.Save(nullptr), 0);
  EXPECT_EQ(c.Load(nullptr), 0);
}

// ---- Section: Load -----------------------------------------------------------

TEST(SynthLibConfigSection, EmptySectionGivesTheLoadDefaults) {
  C_SynthLibConfigInfoMgr c;
  // Fields whose absent key keeps what they hold.
  c.SetLFFC_Enable(1);
  c.SetLFFC_LightOnTh(100);
  c.SetLFFC_LightOffTh(7);
  c.SetEVOPWMLevelAdjustmentDuty(9);
  // Fields whose absent key gives a default.
  c.SetChannelNum(3);
  // Stored so that the test can see the list emptied even though the section has no ChannelNum and
  // the loaded count is 0.
  c.AddSpeechFormat(0, E_ResType{1});
  c.SetStopModeEntryCount(2);
  c.SetLFFCEventCount(2);
  c.SetSIMChip("chip");
  c.SetLouderSpeechEnable(0);
  c.SetSpeechDBAdjustmentValue(2.5);
  C_CUIniFile ini;
  // A section that does not exist is no failure: Load returns 1 and falls back on a default or on
  // the value held, depending on the field.
  ASSERT_EQ(c.Load(&ini), 1);

  EXPECT_EQ(c.GetLFFC_Enable(), 1);
  EXPECT_EQ(c.GetLFFC_LightOnTh(), 100);
  EXPECT_EQ(c.GetLFFC_LightOffTh(), 7);
  EXPECT_EQ(c.GetEVOPWMLevelAdjustmentDuty(), 9);
  EXPECT_EQ(c.GetChannelNum(), 0);
  EXPECT_EQ(c.GetSpeechFormatList(0)->GetCount(), 0);
  EXPECT_EQ(c.GetStopModeEntryCount(), 0);
  EXPECT_EQ(c.GetLFFCEventCount(), 0);
  for (int32_t i = 0; i < kLevelVelocityCount; ++i) EXPECT_EQ(c.GetLevelVelocity(i), 0);
  EXPECT_EQ(c.GetMidiChannelNum(3), 4);
  EXPECT_EQ(c.GetMixPlaySpeechMidi(), 0) << "a new object holds 1";
  EXPECT_STREQ(c.GetSPIROMSelectPin(), "");
  EXPECT_STREQ(c.GetSPIFlashSelectPin(), "");
  EXPECT_STREQ(c.GetSIMChip(), "");
  EXPECT_EQ(c.GetTouchKeyThreshold(0, 0), -1) << "a new object holds 0";
  EXPECT_EQ(c.GetTouchKeyThreshold(23, 15), -1);
  EXPECT_EQ(c.GetLouderSpeechEnable(), 1);
  EXPECT_EQ(c.GetLCDLIBTYPE(), -1);
  EXPECT_EQ(c.GetSwitchBankFlag(), 192);
  EXPECT_EQ(c.GetFWLibUsePage0Ram(), 1);
  EXPECT_EQ(c.GetSpeechDBAdjustmentValue(), 0.0);
  int32_t width = 0, height = 0;
  c.GetLCDSize(&width, &height);
  // Width 64 and height 32 in one number: 64 * 1000 + 32 = 64032.
  EXPECT_EQ(width * 1000 + height, 64032);
}

// One row of the load table. After the pairs are loaded, look turns the values of interest into
// text that is compared with expected. It is a plain function pointer, so the lambdas in the table
// must not capture anything.
struct LoadCase {
  const char* what;
  KeyValues pairs;
  std::string (*look)(C_SynthLibConfigInfoMgr&);
  std::string expected;
};

TEST(SynthLibConfigSection, LoadReadsAndBoundsTheValues) {
  // Narrow fields wrap while counts are limited. EVONums 70000 keeps 70000 - 65536 = 4464, and
  // StackUsedRAM 65537 becomes 1, but a ChannelNum of 1000 is cut to 32 because it decides how
  // many lists are read.
  const std::vector<LoadCase> cases = {
      {"EVONums keeps its low 16 bits", {{"EVONums", "70000"}},
       [](C_SynthLibConfigInfoMgr& c) { return std::to_string(c.GetEVONums()); }, "4464"},
      {"SIMType only with EnableSIM", {{"EnableSIM", "0"}, {"SIMType", "3"}},
       [](C_SynthLibConfigInfoMgr& c) { return std::to_string(c.GetSIMType()); }, "0"},
      {"SIMType with EnableSIM", {{"EnableSIM", "1"}, {"SIMType", "3"}},
       [](C_SynthLibConfigInfoMgr& c) { return std::to_string(c.GetSIMType()); }, "3"},
      {"atoi reads leading digits", {{"Capability", "12abc"}, {"SpeakerSwitch", "x5"}},
       [](C_SynthLibConfigInfoMgr& c) {
         return std::to_string(c.GetCapability()) + " " + std::to_string(c.GetSpeakerSwitch());
       },
       "12 0"},
      {"u16 fields truncate", {{"StackUsedRAM", "65537"}, {"LibUsedRAMAfterUserRAM", "-1"}},
       [](C_SynthLibConfigInfoMgr& c) {
         uint16_t before = 0, after = 0;
         c.GetLibUsedRAM(&before, &after);
         return std::to_string(c.GetStackUsedRAM()) + " " + std::to_string(after);
       },
       "1 65535"},
      {"stop-mode entries of path 1 absent", {{"StopModeIOStatusCount", "2"},
                                              {"StopModeBPPort0_1", "6"},
                                              {"StopModePath1", "4"}},
       [](C_SynthLibConfigInfoMgr& c) {
         // The second pair starts at -1, so the 00 in the expected text has to come from the
         // loaded entry. The text reads: two entries, port 6 on path 0, port and pin 0 on path 1,
         // path value 4.
         int32_t port0 = 0, pin0 = 0, port1 = -1, pin1 = -1;
         c.GetStopModeBPPortPin(0, 1, &port0, &pin0);
         c.GetStopModeBPPortPin(1, 1, &port1, &pin1);
         return std::to_string(c.GetStopModeEntryCount()) + " " + std::to_string(port0) + " " +
                std::to_string(port1) + std::to_string(pin1) + " " +
                std::to_string(c.GetStopModePath(1));
       },
       "2 6 00 4"},
      {"breakpoint count 40 reads 32", {{"LFFC_EventCount", "1"}, {"LFFC_Evt0BPCount", "40"},
                                        {"LFFC_Evt0BP0", "5"}, {"LFFC_Evt0BP31", "9"},
                                        {"LFFC_Evt0BP32", "7"}},
       [](C_SynthLibConfigInfoMgr& c) {
         // Slot 31 is the last one, so BP31 is read and BP32 has no place to go. The count is
         // reported as 32, matching what SetLFFCEvent does with too many breakpoints.
         int32_t count = 0;
         const int32_t* bps = nullptr;
         c.GetLFFCEvent(0, nullptr, nullptr, &count, &bps);
         return std::to_string(count) + " " + std::to_string(bps[0]) + " " +
                std::to_string(bps[31]);
       },
       "32 5 9"},
      // Counts from the file are bounded before they size or index anything.
      {"ChannelNum 1000 reaches 32 lists",
       {{"ChannelNum", "1000"}, {"Channel31_SpeechFormat00", "4"},
        {"Channel32_SpeechFormat00", "6"}},
       [](C_SynthLibConfigInfoMgr& c) {
         // With the count cut to 32, channel 31 is the last one read. The key for channel 32 is
         // ignored, as there is no list for it.
         return std::to_string(c.GetChannelNum()) + " " +
                std::to_string(c.GetSpeechFormatList(31)->GetCount());
       },
       "32 1"},
      {"PolyphonyNum 65535 and negative ChannelNum",
       {{"PolyphonyNum", "65535"}, {"ChannelNum", "-3"}, {"Channel31_MelodyFormat00", "2"}},
       [](C_SynthLibConfigInfoMgr& c) {
         // A negative count has to be caught before it is narrowed: -3 in 16 bits is 65533, which
         // would then be limited to 32 and not give the expected 0. The large PolyphonyNum is
         // limited to 32, so the melody list of channel 31 is still read.
         return std::to_string(c.GetPolyphonyNum()) + " " + std::to_string(c.GetChannelNum()) +
                " " + std::to_string(c.GetMelodyFormatList(31)->GetCount());
       },
       "32 0 1"},
      {"negative counts are empty",
       {{"StopModeIOStatusCount", "-5"}, {"LFFC_EventCount", "-1"}},
       [](C_SynthLibConfigInfoMgr& c) {
         return std::to_string(c.GetStopModeEntryCount()) + " " +
                std::to_string(c.GetLFFCEventCount());
       },
       "0 0"},
      {"negative breakpoint count", {{"LFFC_EventCount", "1"}, {"LFFC_Evt0BPCount", "-3"},
                                     {"LFFC_Evt0BP0", "5"}},
       [](C_SynthLibConfigInfoMgr& c) {
         // Starts at 7 so that the 0 has to come from the getter. The breakpoint is 0 as well,
         // since a count of 0 means that the BP0 key is not read.
         int32_t count = 7;
         const int32_t* bps = nullptr;
         c.GetLFFCEvent(0, nullptr, nullptr, &count, &bps);
         return std::to_string(count) + " " + std::to_string(bps[0]);
       },
       "0 0"},
      {"a huge stop-mode count stops at 65,535", {{"StopModeIOStatusCount", "2147483647"}},
       [](C_SynthLibConfigInfoMgr& c) { return std::to_string(c.GetStopModeEntryCount()); },
       "65535"},
      {"thresholds out of range keep their values",
       {{"LFFC_LightOnTh", "300"}, {"LFFC_LightOffTh", "-2"}},
       [](C_SynthLibConfigInfoMgr& c) {
         // Load follows the same 0 to 255 rule as the setters: 300 and -2 are refused, and the
         // start values 252 and 3 stay.
         return std::to_string(c.GetLFFC_LightOnTh()) + " " +
                std::to_string(c.GetLFFC_LightOffTh());
       },
       "252 3"},
  };
  for (const LoadCase& k : cases) {
    // A new object for each row, because some fields keep their earlier value when a key is absent
    // or refused.
    C_SynthLibConfigInfoMgr c;
    LoadPairs(c, k.pairs);
    EXPECT_EQ(k.look(c), k.expected) << k.what;
  }
}

TEST(SynthLibConfigSection, NoSpeechFormatKeyWithoutChannels) {
  C_SynthLibConfigInfoMgr c;
  // The format is stored on channel 0 while the channel count is still 0. Save goes by the count
  // and not by the lists, so not even a closing 0 is written.
  c.AddSpeechFormat(0, E_ResType{1});
  RecordingIni ini;
  c.Save(&ini);
  for (const std::string& key : ini.Written()) {
    EXPECT_EQ(key.find("SpeechFormat"), std::string::npos) << key;
  }
}

// ---- Round trips -------------------------------------------------------------

TEST(SynthLibConfigSection, ProjectFileLoadsWithItsValues) {
  // The constructor takes the file name; the entries are read by the separate Load call below. The
  // expected values belong to this project file and have to change along with it.
  C_CUIniFile ini(SynthLibProject().c_str());
  ASSERT_TRUE(ini.Load());
  C_SynthLibConfigInfoMgr c;
  ASSERT_EQ(c.Load(&ini), 1);
  EXPECT_EQ(c.GetChannelNum(), 2);
  EXPECT_EQ(SpeechFormats(c, 1), (std::vector<int32_t>{3, 5}));
  EXPECT_EQ(c.GetMelodyFormatList(1)->GetCount(), 2);
  EXPECT_EQ(c.GetMelodyFormatList(2)->GetCount(), 0);
  EXPECT_EQ(c.GetSIMType(), 2);
  // 26 differs from the start value 25 of this entry and from the load default 0, so it can have
  // come from nowhere but the file. The 5 in the next check stands out against the default 4 in
  // the same way.
  EXPECT_EQ(c.GetLevelVelocity(3), 26);
  EXPECT_EQ(c.GetMidiChannelNum(3), 5);
  EXPECT_EQ(c.GetMidiFixCHPolyphonyNum(15), 4);
  EXPECT_STREQ(c.GetSPIROMSelectPin(), "BP1.2");
  EXPECT_STREQ(c.GetSIMChip(), "SIM24C02");
  EXPECT_EQ(c.GetTouchKeyCount(), 6);
  EXPECT_EQ(c.GetTouchKeyThreshold(5, 2), 125);
  EXPECT_EQ(c.GetTouchKeyThreshold(5, 3), -1);
  EXPECT_EQ(c.GetSpeechDBAdjustmentValue(), -3.25);
  // Both output pointers may be null; the result 1 then simply confirms that path 1 has an entry
  // 1.
  EXPECT_EQ(c.GetStopModeBPPortPin(1, 1, nullptr, nullptr), 1);
  EXPECT_EQ(c.GetStopModePath(1), 2);
  int32_t count = 0, mainIndex = 0;
  const int32_t* bps = nullptr;
  ASSERT_EQ(c.GetLFFCEvent(0, &mainIndex, nullptr, &count, &bps), 1);
  EXPECT_EQ(mainIndex, 4);
  EXPECT_EQ(count, 3);
  // A breakpoint packs several values into one integer: the output id in the low 16 bits and the
  // level in the 8 bits above. Id 2 with level 128 gives 128 * 65536 + 2 = 8388610, leaving aside
  // the top 8 bits, which are not checked here.
  EXPECT_EQ(bps[1] & 0xFFFF, 2) << "output id";
  EXPECT_EQ((bps[1] >> 16) & 0xFF, 128) << "level";
  int32_t start = 0, size = 0;
  c.GetSPIFlashBlockProtection(&start, &size);
  EXPECT_EQ(start, 65536);
  EXPECT_EQ(size, 4096);
}

TEST(SynthLibConfigSection, SavedSectionsLoadBackEqual) {
  C_CUIniFile project(SynthLibProject().c_str());
  ASSERT_TRUE(project.Load());
  C_SynthLibConfigInfoMgr fromFile;
  fromFile.Load(&project);
  // Left untouched on purpose. Its start values differ in places from the load defaults, so it
  // comes back equal only if Save writes those fields explicitly.
  C_SynthLibConfigInfoMgr fresh;
  C_SynthLibConfigInfoMgr edited;
  edited.SetChannelNum(1);
  edited.AddSpeechFormat(0, E_ResType{4});
  edited.SetStopModeEntryCount(1);
  edited.SetStopModeBPWkEn(1, 0, 1);
  // The empty string differs from the start value BP0.0, so it has to pass through the file as an
  // empty value.
  edited.SetSPIROMSelectPin("");
  edited.SetSpeechDBAdjustmentValue(1.5e-3);
  // Needed for the next line: with the flag off, Save writes 0 for the fixed channels and the 2
  // would be lost.
  edited.SetMidiFixCHEnable(1);
  edited.SetMidiFixCHPolyphonyNum(0, 2);
  // The arguments are key 0, threshold -7, group 0. A negative threshold has to come back
  // unchanged.
  edited.SetTouchKeyThreshold(0, -7, 0);
  struct {
    const char* what;
    C_SynthLibConfigInfoMgr* config;
  } cases[] = {{"project file", &fromFile}, {"new object", &fresh}, {"edited", &edited}};
  for (const auto& k : cases) {
    C_CUIniFile ini;
    ASSERT_EQ(k.config->Save(&ini), 1) << k.what;
    C_SynthLibConfigInfoMgr back;
    back.Load(&ini);
    // The snapshot also prints the extra values, which have no key in the section. They match
    // because the edited object doesn't set them; a case that did would fail here without Save
    // being at fault.
    EXPECT_EQ(Snapshot(back), Snapshot(*k.config)) << k.what;
  }
}

TEST(SynthLibConfigSection, LoadingTwiceEqualsLoadingOnce) {
  C_CUIniFile project(SynthLibProject().c_str());
  ASSERT_TRUE(project.Load());
  C_SynthLibConfigInfoMgr once, twice;
  once.Load(&project);
  twice.Load(&project);
  // Formats are appended to their lists, so Load has to empty them first. Otherwise channel 1
  // would hold 3, 5, 3, 5 after the second call and the snapshots would differ.
  twice.Load(&project);
  EXPECT_EQ(Snapshot(twice), Snapshot(once));

  // A shorter section replaces what the longer one loaded.
  C_CUIniFile shorter;
  // There is no closing 0 here; the absent key Channel00_SpeechFormat01 ends the list just as
  // well.
  Fill(shorter, kSynthLibSection, {{"ChannelNum", "1"}, {"Channel00_SpeechFormat00", "8"}});
  twice.Load(&shorter);
  EXPECT_EQ(SpeechFormats(twice, 0), std::vector<int32_t>{8});
  // Channel 1 held 3 and 5 from the project file, and the new count of 1 no longer reaches it.
  // Load therefore has to clear lists beyond the count it reads. The same goes for the melody
  // list, where the absent PolyphonyNum gives no channels at all.
  EXPECT_EQ(twice.GetSpeechFormatList(1)->GetCount(), 0) << "lists past the count are emptied";
  EXPECT_EQ(twice.GetMelodyFormatList(1)->GetCount(), 0);
}

}  // namespace
