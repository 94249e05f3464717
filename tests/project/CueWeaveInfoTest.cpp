// The CueWeave information manager: its operation chain, its accessors and
// lists, and the section "CueWeaveInfo" with the version stamp and the
// synthesis-library configuration saved beside it.
#include "project/CueWeaveInfoMgr.h"
#include "project/InstrumentIndexInfo.h"

#include "SectionSnapshots.h"
#include "SectionTestSupport.h"
#include "common/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using section_test::Fill;
using section_test::InOrder;
using section_test::RecordingIni;
using section_test::Slot;

constexpr const char* kCueWeaveSection = "CueWeaveInfo";

std::string CueWeaveProject() { return std::string(va::test::FixturesDir()) + "project/TalkingToy.prj"; }

// Every value the manager stores in the section or forwards, as text.
std::string Snapshot(C_CueWeaveInfoMgr& m) {
  // Two managers can be compared with one string comparison, and a mismatch shows its field by
  // label. A value added here must also be added to the literal in AnEmptySectionLoadsTheDefaults,
  // which spells out the whole text.
  std::ostringstream out;
  int32_t left = 0, right = 0;
  m.GetDefaultVolume(&left, &right);
  out << "pins " << m.GetKeyMatrixInputPinNum() << "x" << m.GetKeyMatrixOutputPinNum() << " adc "
      << m.GetADCPinNum() << " mode " << m.GetModePinNum() << " dt " << m.GetDirectTriggerNum()
      << " out " << m.GetOutputPinNum() << " events " << m.GetEventNum() << " ins "
      << m.GetInstrumentNum() << " rate " << m.GetDefaultSampleRate() << " vol " << left << "/"
      << right << " clock " << m.GetSystemClockFrequency() << " speaker "
      << m.GetSpeakerTypeValue() << " jump " << m.GetExtIndirectJumpTableSize() << " flags "
      << m.GetOptionalFunctionFlag() << "\nranges";
  // Indexes here start at 0, while the keys in the file start at 1: range 0 is saved as
  // RandomRange1_LowerBound and RandomRange1_UpperBound.
  for (int32_t i = 0; i < m.GetRandomRangeCount(); ++i) {
    int32_t lower = 0, upper = 0;
    m.GetRandomRange(i, &lower, &upper);
    out << " " << lower << ".." << upper;
  }
  // The label is printed even for an empty list, so the text keeps three "names" lines and an
  // entry that moves to another list shows up as a difference.
  for (I_CUStringList* names :
       {m.GetKeyMatrixNames(), m.GetDirectTriggerNames(), m.GetOutputPinNames()}) {
    out << "\nnames";
    for (int32_t i = 0; i < names->GetCount(); ++i) out << " '" << names->GetAt(i) << "'";
  }
  using Getter = const char* (C_CueWeaveInfoMgr::*)(int32_t, int32_t*);
  // These lists are walked without a count: the getter returns null past the last item, which ends
  // the loop. The member pointers let one loop serve three getters of the same signature.
  for (Getter get : {&C_CueWeaveInfoMgr::GetKeyMatrixDebounceTime,
                     &C_CueWeaveInfoMgr::GetDirectTriggerDebounceTime,
                     &C_CueWeaveInfoMgr::GetADCConversionRate}) {
    out << "\nvalues";
    int32_t value = 0;
    for (int32_t i = 0; const char* name = (m.*get)(i, &value); ++i) {
      out << " '" << name << "'=" << value;
    }
  }
  // The mode pin has a single name and value instead of a list. Its name goes straight to the
  // stream, so it must not be null; an unset one comes back as an empty string.
  int32_t modeValue = 0;
  const char* modeName = m.GetModePinDebounceTime(&modeValue);
  out << "\nmode '" << modeName << "'=" << modeValue << " lib '" << m.GetSynthesisLibrary()
      << "' meter " << m.GetVolumeMeterPinNum() << " led " << m.GetVolumeMeterLEDOnValue()
      << " levels";
  // One level past the pin count is read on purpose, to show that nothing is stored beyond it.
  // With 0 pins the text therefore still holds one level, the "levels 0" of the default snapshot.
  for (int32_t i = 0; i < m.GetVolumeMeterPinNum() + 1; ++i) {
    out << " " << m.GetVolumeMeterVolumeLevel(i);
  }
  out << "\ncall " << m.GetUserFunctionCallLevel() << " timer " << m.GetUserTimerType() << " ram "
      << m.GetCWUsedRamSize() << " stack " << m.GetCWUsedStackSize() << " keypad "
      << m.GetKeyPadDetectDelay() << " scan " << m.GetScanDelayCount() << " user "
      << m.GetUserDefinedPinInfo() << "\nkeys";
  // The pin getters return 0 past the last item, which ends each loop. The same port and pin
  // variables serve the loops further down, which is sound because a value is printed only after a
  // successful call.
  int32_t order = 0, port = 0, pin = 0;
  for (int32_t i = 0; m.GetUserDefinedKeyMatrixInfo(i, &order, &port, &pin); ++i) {
    out << " " << order << ":" << port << "." << pin;
  }
  out << "\noutputs";
  for (int32_t i = 0; m.GetUserDefinedOutputPinInfoEx(i, &order, &port, &pin); ++i) {
    out << " " << order << ":" << port << "." << pin;
  }
  using PinGetter = int (C_CueWeaveInfoMgr::*)(int32_t, int32_t*, int32_t*);
  // Direct trigger, mode and ADC pins have no key order, so their getters share a shorter
  // signature than the key matrix and output pins above.
  for (PinGetter get : {&C_CueWeaveInfoMgr::GetUserDefinedDirectTriggerInfo,
                        &C_CueWeaveInfoMgr::GetUserDefinedModePinInfo,
                        &C_CueWeaveInfoMgr::GetUserDefinedADCPinInfo}) {
    out << "\npins";
    for (int32_t i = 0; (m.*get)(i, &port, &pin); ++i) out << " " << port << "." << pin;
  }
  out << "\nsim " << m.GetEnableSIM() << " cs " << m.GetExtMemoryChipSelectPinNum();
  return out.str();
}

// A manager with its own configuration, pointed at a library folder.
struct S_Manager {
  // The default folder holds the shipped configuration from which Save takes the version stamp.
  // Tests that need another stamp, or none, pass their own folder.
  explicit S_Manager(const std::string& folder = va::test::BinDir()) : mgr(&config) {
    mgr.SetLibraryFolder(folder.c_str());
  }
  // Must stay declared before mgr, which receives its address: members are built in this order and
  // destroyed in reverse, so the configuration outlives the manager that points to it.
  C_SynthLibConfigInfoMgr config;
  C_CueWeaveInfoMgr mgr;
};

// Builds a list in the order given. The manager's setters take pointers, so callers keep the
// result in a named variable and pass its address.
template <typename T>
C_CUElementList<T> List(std::initializer_list<T> values) {
  C_CUElementList<T> list;
  for (T v : values) list.Add(v);
  return list;
}

// ---- The operation chain --------------------------------------------------

TEST(CueWeaveInfo, SlotsFollowTheChain) {
  // A slot is a method's position in the interface's virtual table. Callers built against the
  // interface call by position, so inserting, removing or moving a method shifts those behind it
  // and breaks them.
  struct S_Slot {
    size_t actual, expected;
  };
  // A sample of positions is enough, because a change between two rows moves the later one.
  // I_CueWeaveInfoMgr ends at 61 and I_CueWeaveInfoMgr2 goes on at 62 in the same chain, while
  // I_KeyEntryMapAction starts its own at 0.
  const S_Slot slots[] = {
      {Slot(&I_CueWeaveInfoMgr::GetKeyMatrixInputPinNum), 0},
      {Slot(&I_CueWeaveInfoMgr::GetKeyMatrixOutputPinNum), 1},
      {Slot(&I_CueWeaveInfoMgr::GetDirectTriggerNum), 4},
      {Slot(&I_CueWeaveInfoMgr::GetOutputPinNum), 6},
      {Slot(&I_CueWeaveInfoMgr::GetRandomRangeCount), 8},
      {Slot(&I_CueWeaveInfoMgr::AddRandomRange), 11},
      {Slot(&I_CueWeaveInfoMgr::GetEventNum), 12},
      {Slot(&I_CueWeaveInfoMgr::GetInstrumentNum), 14},
      {Slot(&I_CueWeaveInfoMgr::SetDefaultVolume), 19},
      {Slot(&I_CueWeaveInfoMgr::GetKeyMatrixNames), 20},
      {Slot(&I_CueWeaveInfoMgr::GetSynthesisLibrary), 26},
      {Slot(&I_CueWeaveInfoMgr::SetSynthesisLibrary), 27},
      {Slot(&I_CueWeaveInfoMgr::SetDirectTriggerDebounceTimes), 31},
      {Slot(&I_CueWeaveInfoMgr::GetSystemClockFrequency), 32},
      {Slot(&I_CueWeaveInfoMgr::SetSystemClockFrequency), 33},
      {Slot(&I_CueWeaveInfoMgr::SetExtraValue1), 34},
      {Slot(&I_CueWeaveInfoMgr::SetExtraValue2), 36},
      {Slot(&I_CueWeaveInfoMgr::GetSpeakerTypeValue), 38},
      {Slot(&I_CueWeaveInfoMgr::GetModePinNum), 41},
      {Slot(&I_CueWeaveInfoMgr::SetModePinDebounceTime), 43},
      {Slot(&I_CueWeaveInfoMgr::SetOptionalFunctionFlag), 46},
      {Slot(&I_CueWeaveInfoMgr::GetADCPinNum), 49},
      {Slot(&I_CueWeaveInfoMgr::Save), 50},
      {Slot(&I_CueWeaveInfoMgr::Load), 51},
      {Slot(&I_CueWeaveInfoMgr::GetVolumeMeterPinNum), 54},
      {Slot(&I_CueWeaveInfoMgr::GetEnableSIM), 61},
      {Slot(&I_CueWeaveInfoMgr2::SetUserTimerType), 62},
      {Slot(&I_CueWeaveInfoMgr2::GetUserFunctionCallLevel), 71},
      {Slot(&I_CueWeaveInfoMgr2::GetUserDefinedPinInfo), 73},
      {Slot(&I_CueWeaveInfoMgr2::SetUserDefinedKeyMatrixInfo), 74},
      {Slot(&I_CueWeaveInfoMgr2::SetUserDefinedDirectTriggerInfo), 76},
      {Slot(&I_CueWeaveInfoMgr2::GetUserDefinedADCPinInfo), 83},
      {Slot(&I_CueWeaveInfoMgr2::SetExtMemoryChipSelectPinNum), 84},
      {Slot(&I_CueWeaveInfoMgr2::GetUserDefinedOutputPinInfoEx), 87},
      {Slot(&I_CueWeaveInfoMgr2::GetKeyEntryMapActions), 88},
      {Slot(&I_CueWeaveInfoMgr2::AddKeyEntryMapAction), 90},
      {Slot(&I_CueWeaveInfoMgr2::GetIROptions), 91},
      {Slot(&I_CueWeaveInfoMgr2::GetKeyPadDetectDelay), 92},
      {Slot(&I_CueWeaveInfoMgr2::SetScanDelayCount), 95},
      {Slot(&I_CueWeaveInfoMgr2::GetNextVoltageLevel), 96},
      {Slot(&I_CueWeaveInfoMgr2::ClearVoltageLevelMask), 100},
      // The destructor takes slots 101 and 102; the pin-use pair follows.
      {Slot(&I_CueWeaveInfoMgr2::SetPinUseCount), 103},
      {Slot(&I_CueWeaveInfoMgr2::GetPinUseCount), 104},
      {Slot(&I_KeyEntryMapAction::GetKeyEntry), 0},
      {Slot(&I_KeyEntryMapAction::SetAction), 3},
  };
  // The row number is reported because the table holds no method names; row 0 is
  // GetKeyMatrixInputPinNum.
  for (size_t i = 0; i < std::size(slots); ++i) {
    EXPECT_EQ(slots[i].actual, slots[i].expected) << "row " << i;
  }
}

// ---- The section ----------------------------------------------------------

TEST(CueWeaveInfo, EverySectionOfARealProjectSurvivesAFileRoundTrip) {
  // The path is project file, first manager, new file, second manager, and then both managers are
  // compared. The IR options and the instrument index go through their own Load and Save calls
  // beside the manager's.
  C_CUIniFile project(CueWeaveProject().c_str());
  ASSERT_TRUE(project.Load());
  S_Manager original;
  ASSERT_EQ(original.mgr.Load(&project), 1);
  original.mgr.GetIROptions()->Load(&project);
  C_InstrumentIndexInfo instruments;
  ASSERT_EQ(instruments.Load(&project), 1);
  // A few values checked by hand, so that a load that reads nothing cannot
  // pass as a round trip of defaults.
  EXPECT_EQ(original.mgr.GetKeyMatrixNames()->GetCount(), 6);
  EXPECT_EQ(original.mgr.GetVolumeMeterVolumeLevel(2), 16384u);
  EXPECT_EQ(original.config.GetChannelNum(), 2);
  EXPECT_EQ(original.mgr.GetIROptions()->GetTimerSelection(), IR_TIMER_TMG1);
  // 255 is the last index that the comparison loop below visits, so this also shows that the far
  // end of the table is really filled.
  EXPECT_STREQ(instruments.GetFileAt(255, nullptr), "Instruments\\Flute.ins");

  ScratchFolder dir;
  const std::string path = dir / "Saved.prj";
  {
    // The three Save calls fill the ini object in memory, and out.Save() then writes the file. The
    // block ends the writer's life before the same path is opened for reading.
    C_CUIniFile out(path.c_str());
    ASSERT_EQ(original.mgr.Save(&out), 1);
    original.mgr.GetIROptions()->Save(&out);
    ASSERT_EQ(instruments.Save(&out), 1);
    ASSERT_TRUE(out.Save());
  }
  C_CUIniFile in(path.c_str());
  ASSERT_TRUE(in.Load());
  S_Manager back;
  ASSERT_EQ(back.mgr.Load(&in), 1);
  back.mgr.GetIROptions()->Load(&in);
  C_InstrumentIndexInfo instrumentsBack;
  ASSERT_EQ(instrumentsBack.Load(&in), 1);

  EXPECT_EQ(Snapshot(back.mgr), Snapshot(original.mgr));
  EXPECT_EQ(section_test::Snapshot(back.config), section_test::Snapshot(original.config));
  EXPECT_EQ(section_test::Snapshot(*back.mgr.GetIROptions()),
            section_test::Snapshot(*original.mgr.GetIROptions()));
  // An index without a file gives null, from which a std::string must not be built. The "-" stands
  // in for it and keeps a missing entry distinct from an empty name.
  for (uint32_t index = 0; index < 256; ++index) {
    const char* a = instruments.GetFileAt(index, nullptr);
    const char* b = instrumentsBack.GetFileAt(index, nullptr);
    EXPECT_EQ(std::string(a ? a : "-"), std::string(b ? b : "-")) << index;
  }
  // The project carries the IDE's stamp from the shipped configuration.
  EXPECT_STREQ(in.GetString("Project", "SDSVersion", 0, 0), "FC,FE,FF,07");
}

TEST(CueWeaveInfo, AnEmptySectionLoadsTheDefaults) {
  // One manager is never loaded and the other is dirtied first with a number, a list item and a
  // string. Both must give the same text, so Load has to reset old values and not merely skip
  // missing keys.
  S_Manager fresh;
  S_Manager loaded;
  loaded.mgr.SetKeyMatrixInputPinNum(9);
  loaded.mgr.AddRandomRange(1, 2);
  loaded.mgr.SetSynthesisLibrary("old.lib");
  C_CUIniFile empty;
  ASSERT_EQ(loaded.mgr.Load(&empty), 1);
  // Three defaults are not zero: the LED-on value is 1, the user function call level 2 and the
  // scan delay count 1.
  const std::string defaults =
      "pins 0x0 adc 0 mode 0 dt 0 out 0 events 0 ins 0 rate 0 vol 0/0 clock 0 speaker 0 jump 0 "
      "flags 0\nranges\nnames\nnames\nnames\nvalues\nvalues\nvalues\n"
      "mode ''=0 lib '' meter 0 led 1 levels 0\n"
      "call 2 timer 0 ram 0 stack 0 keypad 0 scan 1 user 0\nkeys\noutputs\npins\npins\npins\n"
      "sim 0 cs 0";
  EXPECT_EQ(Snapshot(loaded.mgr), defaults);
  EXPECT_EQ(Snapshot(fresh.mgr), defaults);
  // Without an ini object Load reports failure, unlike an empty ini, which counts as a successful
  // load of defaults.
  EXPECT_EQ(loaded.mgr.Load(nullptr), 0);
}

TEST(CueWeaveInfo, LoadingTwiceEqualsLoadingOnce) {
  C_CUIniFile project(CueWeaveProject().c_str());
  ASSERT_TRUE(project.Load());
  S_Manager once, twice;
  ASSERT_EQ(once.mgr.Load(&project), 1);
  ASSERT_EQ(twice.mgr.Load(&project), 1);
  ASSERT_EQ(twice.mgr.Load(&project), 1);
  EXPECT_EQ(Snapshot(twice.mgr), Snapshot(once.mgr));
  // The project holds two ranges. A Load that appended to the old list instead of replacing it
  // would leave four here.
  EXPECT_EQ(twice.mgr.GetRandomRangeCount(), 2);
}

// The count is kept as text because it goes into the ini as a file would hold it, including values
// far outside the accepted range.
struct S_CountCase {
  const char* key;
  const char* value;
  int32_t expected;  // items loaded
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// S_CountCase. A failing case is then printed as key=value instead of raw bytes.
void PrintTo(const S_CountCase& c, std::ostream* os) { *os << c.key << "=" << c.value; }

class CueWeaveCountTest : public ::testing::TestWithParam<S_CountCase> {};

// Counts from the file are bounded before they size a loop: negative ones
// load nothing, huge ones stop at 65,535 items (in bounded time).
TEST_P(CueWeaveCountTest, CountsAreBounded) {
  // Just the count key is filled in, with no item keys behind it. The items that Load creates are
  // therefore defaults, and the number of them depends on the count alone.
  const S_CountCase& c = GetParam();
  C_CUIniFile ini;
  Fill(ini, kCueWeaveSection, {{c.key, c.value}});
  S_Manager m;
  // A range left from before makes the negative case meaningful: with a count of -5 the old range
  // must go too, giving 0 and not 1.
  m.mgr.AddRandomRange(5, 6);
  ASSERT_EQ(m.mgr.Load(&ini), 1);
  const std::string key = c.key;
  int32_t count = 0;
  // Each key needs its own way of counting what was loaded. A new key needs a branch here as well,
  // since without one the count stays 0 and a case expecting 0 would prove nothing.
  if (key == "RandomRangeNum") count = m.mgr.GetRandomRangeCount();
  if (key == "VolumeMeterPinNum") {
    // With a count of 0 the check below asks for index -1, and with 65535 for index 65534. Both
    // must read as 0, the first because it is out of range, the second because the file gives no
    // level.
    count = m.mgr.GetVolumeMeterPinNum();
    // One level per pin, none beyond.
    EXPECT_EQ(m.mgr.GetVolumeMeterVolumeLevel(count - 1), 0u);
  }
  // The list is walked to its end to count it. This relies on items without a name in the file
  // still returning a non-null name; 70000 in the file gives 65535 steps.
  if (key == "KeyMatrix_DebounceTimeNum") {
    int32_t value = 0;
    while (m.mgr.GetKeyMatrixDebounceTime(count, &value)) ++count;
  }
  if (key == "UserDefinedADCPinInfoNum") {
    int32_t port = 0, pin = 0;
    while (m.mgr.GetUserDefinedADCPinInfo(count, &port, &pin)) ++count;
  }
  EXPECT_EQ(count, c.expected);
}

// The values cover small negatives, the lowest and highest 32-bit integers and numbers just above
// the limit. The last case shows that an ordinary count of 3 passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Counts, CueWeaveCountTest,
    ::testing::Values(S_CountCase{"RandomRangeNum", "-5", 0},
                      S_CountCase{"RandomRangeNum", "2147483647", 65535},
                      S_CountCase{"VolumeMeterPinNum", "-3", 0},
                      S_CountCase{"VolumeMeterPinNum", "99999", 65535},
                      S_CountCase{"KeyMatrix_DebounceTimeNum", "-1", 0},
                      S_CountCase{"KeyMatrix_DebounceTimeNum", "70000", 65535},
                      S_CountCase{"UserDefinedADCPinInfoNum", "-2147483648", 0},
                      S_CountCase{"UserDefinedADCPinInfoNum", "3", 3}));

TEST(CueWeaveInfo, SaveWritesTheDocumentedKeys) {
  S_Manager m;
  C_CUStringList names;
  names.Add("Key A");
  auto values = List<int32_t>({15});
  m.mgr.SetKeyMatrixDebounceTimes(&names, &values);
  int32_t modeValue = 30;
  m.mgr.SetModePinDebounceTime("Mode", &modeValue);
  // Three pins but two levels are set, so the saved pin count and the number of level keys differ.
  // The key for the third level must stay absent.
  m.mgr.SetVolumeMeterPinNum(3);
  auto levels = List<uint32_t>({100, 200});
  m.mgr.SetVolumeMeterVolumeLevels(&levels);
  C_CUIniFile ini;
  ASSERT_EQ(m.mgr.Save(&ini), 1);
  struct S_Key {
    const char* key;
    const char* value;  // null: absent
  };
  // Item keys count from 1. The mode pin has a name and a value key but no count key, because it
  // holds a single pair.
  for (const S_Key& k : {S_Key{"KeyMatrix_DebounceTimeNum", "1"},
                         S_Key{"KeyMatrix_DebounceTime1_Name", "Key A"},
                         S_Key{"KeyMatrix_DebounceTime1_Value", "15"},
                         S_Key{"ModePin_DebounceTime_Name", "Mode"},
                         S_Key{"ModePin_DebounceTime_Value", "30"},
                         S_Key{"ModePin_DebounceTimeNum", nullptr},
                         S_Key{"VolumeMeterVolumeLevel1", "100"},
                         S_Key{"VolumeMeterVolumeLevel2", "200"},
                         S_Key{"VolumeMeterVolumeLevel3", nullptr},
                         S_Key{"UserDefinedADCPinInfoNum", "0"}}) {
    // GetString returns null for a key that is not there, which is how absence is told apart from
    // an empty value.
    const char* value = ini.GetString(kCueWeaveSection, k.key, 0, 0);
    if (k.value) {
      EXPECT_STREQ(value, k.value) << k.key;
    } else {
      EXPECT_EQ(value, nullptr) << k.key;
    }
  }
  // Three pins with two levels load back as three levels, the third 0.
  S_Manager back;
  ASSERT_EQ(back.mgr.Load(&ini), 1);
  EXPECT_EQ(back.mgr.GetVolumeMeterVolumeLevel(1), 200u);
  EXPECT_EQ(back.mgr.GetVolumeMeterVolumeLevel(2), 0u);
  // The synthesis-library section follows on the same ini.
  EXPECT_GE(ini.FindSection("SynthLibConfigInfo"), 0);
}

TEST(CueWeaveInfo, SavingAShorterPinListRemovesEveryStaleItem) {
  // Both saves go to the same ini object. The first leaves four numbered items, so the second,
  // with two, has to clear items 3 and 4 and not just lower the count.
  C_CUIniFile ini;
  auto ports = List<int32_t>({1, 2, 3, 4});
  auto pins = List<int32_t>({5, 6, 7, 8});
  S_Manager m;
  m.mgr.SetUserDefinedOutputPinInfo(&ports, &pins);
  ASSERT_EQ(m.mgr.Save(&ini), 1);
  // Two ports meet the same four pins, and the shorter list decides: the items are 9/5 and 9/6.
  auto shortPorts = List<int32_t>({9, 9});
  m.mgr.SetUserDefinedOutputPinInfo(&shortPorts, &pins);
  ASSERT_EQ(m.mgr.Save(&ini), 1);

  EXPECT_STREQ(ini.GetString(kCueWeaveSection, "UserDefinedOutputPinInfoNum", 0, 0), "2");
  EXPECT_STREQ(ini.GetString(kCueWeaveSection, "UserDefinedOutputPinInfo2_PinIndex", 0, 0), "6");
  for (const char* key : {"UserDefinedOutputPinInfo3_KeyOrder", "UserDefinedOutputPinInfo3_PortIndex",
                          "UserDefinedOutputPinInfo3_PinIndex", "UserDefinedOutputPinInfo4_PinIndex"}) {
    // In memory a removed key may be missing or empty, and both are accepted. The search in the
    // saved text below is stricter: nothing of item 3 may reach the file.
    const char* value = ini.GetString(kCueWeaveSection, key, 0, 0);
    EXPECT_TRUE(!value || !*value) << key;
  }
  // The file on disk is written only by whoever saves the ini object.
  ScratchFolder dir;
  ini.SetFileName((dir / "Pins.prj").c_str());
  ASSERT_TRUE(ini.Save());
  const std::string text = ScratchFolder::Read(dir / "Pins.prj");
  EXPECT_EQ(text.find("UserDefinedOutputPinInfo3"), std::string::npos);
  EXPECT_NE(text.find("UserDefinedOutputPinInfo2_PortIndex = 9"), std::string::npos);
}

TEST(CueWeaveInfo, SaveStopsAtTheFirstFailedWrite) {
  S_Manager m;
  m.mgr.AddRandomRange(1, 2);
  m.mgr.AddRandomRange(3, 4);
  // This ini records the keys it is asked to write and fails at the named one. The failing key is
  // recorded too, so it appears last in the expected order.
  RecordingIni failing("RandomRange1_UpperBound");
  EXPECT_EQ(m.mgr.Save(&failing), 0);
  EXPECT_TRUE(InOrder(failing.Written(),
                      {"SDSVersion", "KeyMatrixInputPinNum", "OptionalFunctionFlag",
                       "RandomRangeNum", "RandomRange1_LowerBound", "RandomRange1_UpperBound"}));
  EXPECT_FALSE(failing.WasWritten("RandomRange2_LowerBound"));
  // The synthesis-library section is written after the manager's own keys, so a failure among
  // those must leave it uncreated.
  EXPECT_EQ(failing.Inner().FindSection("SynthLibConfigInfo"), -1);

  // The stamp is written before the section. If it fails, not even the first key of the section
  // may be tried.
  RecordingIni stamp("SDSVersion");
  EXPECT_EQ(m.mgr.Save(&stamp), 0);
  EXPECT_FALSE(stamp.WasWritten("KeyMatrixInputPinNum"));
}

// A failed write of these three keys is tolerated: Save goes on to the later pin lists and still
// returns 1. KeyPadDetectDelay, checked after the loop, stands for the ordinary keys, where a
// failure makes Save return 0.
TEST(CueWeaveInfo, TheBuildFiguresMayFailToWrite) {
  for (const char* key : {"UserTimerType", "CWUsedRamSize", "CWUsedStackSize"}) {
    S_Manager m;
    RecordingIni ini(key);
    EXPECT_EQ(m.mgr.Save(&ini), 1) << key;
    EXPECT_TRUE(ini.WasWritten("UserDefinedADCPinInfoNum")) << key;
  }
  S_Manager m;
  RecordingIni ini("KeyPadDetectDelay");
  EXPECT_EQ(m.mgr.Save(&ini), 0);
}

TEST(CueWeaveInfo, TheStampComesFromTheLibraryFolderEvenWhenEmpty) {
  ScratchFolder dir;
  dir.Write("Loom.cfg", "[IDESystem]\nSDSVersion=01,02,03,FA\n");
  S_Manager m(dir.Path());
  C_CUIniFile ini;
  ASSERT_EQ(m.mgr.Save(&ini), 1);
  EXPECT_STREQ(ini.GetString("Project", "SDSVersion", 0, 0), "01,02,03,FA");

  ScratchFolder none;
  S_Manager missing(none.Path());
  // The ini from the first save is reused on purpose. A folder without the configuration file
  // gives an empty stamp, which must replace the old "01,02,03,FA" and still count as success.
  ASSERT_EQ(missing.mgr.Save(&ini), 1);
  EXPECT_STREQ(ini.GetString("Project", "SDSVersion", 0, 0), "");
}

// ---- Accessors ------------------------------------------------------------

TEST(CueWeaveInfo, ValueNameListsPairNamesWithValues) {
  S_Manager m;
  C_CUStringList names;
  for (const char* n : {"a", "b", "c"}) names.Add(n);
  // Three names meet two values, so two pairs are kept and "c" is dropped.
  auto two = List<int32_t>({10, 20});
  m.mgr.SetKeyMatrixDebounceTimes(&names, &two);
  int32_t value = -1;
  EXPECT_STREQ(m.mgr.GetKeyMatrixDebounceTime(1, &value), "b");
  EXPECT_EQ(value, 20);
  // A failed lookup returns null and also sets the value to 0, so the 20 from the call before does
  // not linger.
  EXPECT_EQ(m.mgr.GetKeyMatrixDebounceTime(2, &value), nullptr);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(m.mgr.GetKeyMatrixDebounceTime(-1, &value), nullptr);
  // Without names there are no pairs, even though two values are given.
  m.mgr.SetADCConversionRates(nullptr, &two);
  EXPECT_EQ(m.mgr.GetADCConversionRate(0, &value), nullptr);
}

TEST(CueWeaveInfo, PinInfoListsStopAtTheShortestList) {
  S_Manager m;
  // A single key order limits the three ports and pins to one item. An empty order list, used
  // further down, does not limit them: the items then take key order 0.
  auto orders = List<int32_t>({7});
  auto ports = List<int32_t>({1, 2, 3});
  auto pins = List<int32_t>({4, 5, 6});
  m.mgr.SetUserDefinedKeyMatrixInfo(&orders, &ports, &pins);
  int32_t order = -1, port = -1, pin = -1;
  EXPECT_EQ(m.mgr.GetUserDefinedKeyMatrixInfo(0, &order, &port, &pin), 1);
  EXPECT_EQ(order, 7);
  EXPECT_EQ(m.mgr.GetUserDefinedKeyMatrixInfo(1, &order, &port, &pin), 0);

  C_CUElementList<int32_t> none;
  m.mgr.SetUserDefinedKeyMatrixInfo(&none, &ports, &pins);  // empty key orders: 0
  EXPECT_EQ(m.mgr.GetUserDefinedKeyMatrixInfo(2, &order, &port, &pin), 1);
  EXPECT_EQ(order, 0);
  EXPECT_EQ(port, 3);
  EXPECT_EQ(pin, 6);
  // The variables are set back to -1 to show that a failed pin lookup leaves them untouched,
  // unlike the name and value lists, which write 0.
  order = port = pin = -1;
  EXPECT_EQ(m.mgr.GetUserDefinedKeyMatrixInfo(3, &order, &port, &pin), 0);
  EXPECT_EQ(port, -1);

  auto shortPins = List<int32_t>({9});
  m.mgr.SetUserDefinedModePinInfo(&ports, &shortPins);
  EXPECT_EQ(m.mgr.GetUserDefinedModePinInfo(0, &port, &pin), 1);
  EXPECT_EQ(m.mgr.GetUserDefinedModePinInfo(1, &port, &pin), 0);
  m.mgr.SetUserDefinedModePinInfo(nullptr, &pins);
  EXPECT_EQ(m.mgr.GetUserDefinedModePinInfo(0, &port, &pin), 0);
}

TEST(CueWeaveInfo, NameListsAreReplacedNotAppended) {
  S_Manager m;
  C_CUStringList names;
  names.Add("one");
  names.Add("two");
  m.mgr.SetOutputPinNames(&names);
  // The source is the manager's own list here. Clearing the target before copying would empty
  // both, so the count must still be 2.
  m.mgr.SetOutputPinNames(m.mgr.GetOutputPinNames());  // given back to itself
  EXPECT_EQ(m.mgr.GetOutputPinNames()->GetCount(), 2);
  m.mgr.SetOutputPinNames(nullptr);
  EXPECT_EQ(m.mgr.GetOutputPinNames()->GetCount(), 0);

  // No pin count has been set, yet level 1 reads back: the lookup goes by the stored list and not
  // by the number of pins.
  auto levels = List<uint32_t>({1, 2});
  m.mgr.SetVolumeMeterVolumeLevels(&levels);
  EXPECT_EQ(m.mgr.GetVolumeMeterVolumeLevel(1), 2u);
  C_CUElementList<uint32_t> empty;
  m.mgr.SetVolumeMeterVolumeLevels(&empty);
  EXPECT_EQ(m.mgr.GetVolumeMeterVolumeLevel(0), 0u);
}

TEST(CueWeaveInfo, VoltageLevelsAreListedInTableOrder) {
  S_Manager m;
  // Mask 0x21 has two bits set, so two names are listed. The cursor holds the table position to
  // look at next: 1 after the entry at position 0, 3 after the one at position 2, and 13 once the
  // table is used up.
  m.mgr.SetVoltageLevelMask(0x21);
  uint8_t cursor = 0;
  EXPECT_STREQ(m.mgr.GetNextVoltageLevel(&cursor), "2.2V");
  EXPECT_EQ(cursor, 1);
  EXPECT_STREQ(m.mgr.GetNextVoltageLevel(&cursor), "2.7V");
  EXPECT_EQ(cursor, 3);
  EXPECT_EQ(m.mgr.GetNextVoltageLevel(&cursor), nullptr);
  EXPECT_EQ(cursor, 13);
  EXPECT_EQ(m.mgr.GetNextVoltageLevel(&cursor), nullptr);
  EXPECT_EQ(m.mgr.GetNextVoltageLevel(nullptr), nullptr);

  // The new bits join the old mask: 0x21 | 0x1000 | 0x80 = 0x10A1. Four bits give four names, in
  // the table's order and not sorted by voltage.
  m.mgr.AddVoltageLevels(0x1000 | 0x80);
  EXPECT_EQ(m.mgr.GetVoltageLevelMask(), 0x10A1u);
  std::vector<std::string> listed;
  cursor = 0;
  while (const char* level = m.mgr.GetNextVoltageLevel(&cursor)) listed.push_back(level);
  EXPECT_EQ(listed, (std::vector<std::string>{"2.2V", "2.7V", "2.75V", "1.0V"}));
  m.mgr.ClearVoltageLevelMask();
  cursor = 0;
  EXPECT_EQ(m.mgr.GetNextVoltageLevel(&cursor), nullptr);
}

TEST(CueWeaveInfo, KeyEntryMapActionsAreCopiedAndFound) {
  S_Manager m;
  C_KeyEntryMapAction source;
  source.SetKeyEntry("Key1");
  // A null action is stored as an empty string, so GetAction can be compared as text without a
  // null check.
  source.SetAction(nullptr);
  EXPECT_STREQ(source.GetAction(), "");
  source.SetAction("PlayA");
  EXPECT_EQ(m.mgr.AddKeyEntryMapAction(&source), 1);
  EXPECT_EQ(m.mgr.AddKeyEntryMapAction(&source), 1);  // no duplicate check
  EXPECT_EQ(m.mgr.AddKeyEntryMapAction(nullptr), 0);
  // Changing the source after adding it must not reach the manager, whose entries still say
  // "PlayA".
  source.SetAction("changed");
  I_CUList<I_KeyEntryMapAction>* actions = m.mgr.GetKeyEntryMapActions();
  ASSERT_EQ(actions->GetCount(), 2);
  // The search ignores case and returns the first match, as a pointer to the list's own entry and
  // not a copy.
  I_KeyEntryMapAction* found = m.mgr.FindKeyEntryMapAction("KEY1");
  ASSERT_EQ(found, actions->GetAt(0));
  EXPECT_STREQ(found->GetAction(), "PlayA");
  EXPECT_EQ(m.mgr.FindKeyEntryMapAction("Key2"), nullptr);
  EXPECT_EQ(m.mgr.FindKeyEntryMapAction(nullptr), nullptr);
}

TEST(CueWeaveInfo, ForwardedValuesLiveInTheConfiguration) {
  S_Manager m;
  m.mgr.SetEnableSIM(1);
  // The value uses the top bit of 16, so a getter that treated it as a signed 16-bit number would
  // return a negative one.
  m.mgr.SetExtMemoryChipSelectPinNum(0xBEEF);
  EXPECT_EQ(m.config.GetEnableSIM(), 1);
  EXPECT_EQ(m.config.GetExtMemoryChipSelectPinNum(), 0xBEEF);
  EXPECT_EQ(m.mgr.GetExtMemoryChipSelectPinNum(), 0xBEEF);

  // A manager without a configuration drops forwarded values and reads them back as 0. Loading
  // still succeeds.
  C_CueWeaveInfoMgr alone(nullptr);
  alone.SetEnableSIM(1);
  EXPECT_EQ(alone.GetEnableSIM(), 0);
  C_CUIniFile ini;
  EXPECT_EQ(alone.Load(&ini), 1);
}

TEST(CueWeaveInfo, MemoryOnlyValuesStayOutOfTheSection) {
  S_Manager m;
  m.mgr.SetExtraValue1(3);
  m.mgr.SetExtraValue2(4);
  m.mgr.SetExtraValue3(5);
  m.mgr.SetVoltageLevelMask(0x20);
  EXPECT_EQ(m.mgr.GetPinUseCount(), 0);
  m.mgr.SetPinUseCount(17);
  C_CUIniFile ini;
  ASSERT_EQ(m.mgr.Save(&ini), 1);
  S_Manager back;
  ASSERT_EQ(back.mgr.Load(&ini), 1);
  // The first manager loads its own saved ini again. Load resets the values of the section, but
  // these must survive it, while the second manager, which never had them set, stays at 0.
  ASSERT_EQ(m.mgr.Load(&ini), 1);
  EXPECT_EQ(m.mgr.GetExtraValue1(), 3);
  EXPECT_EQ(m.mgr.GetExtraValue3(), 5);
  EXPECT_EQ(m.mgr.GetPinUseCount(), 17);
  EXPECT_EQ(back.mgr.GetExtraValue2(), 0);
  EXPECT_EQ(back.mgr.GetVoltageLevelMask(), 0u);
  EXPECT_EQ(back.mgr.GetPinUseCount(), 0);
  // The IR options are their own section, saved only on request.
  EXPECT_EQ(ini.FindSection("VaIROptionsEx"), -1);
}

}  // namespace
