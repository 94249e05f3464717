// The IR options: start values, the section "VaIROptionsEx" (defaults, key
// order, round trip over a project file) and the code name tables.
#include "project/IROptions.h"

#include "SectionTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using section_test::Fill;
using section_test::RecordingIni;
using section_test::Slot;

constexpr const char* kIROptionsSection = "VaIROptionsEx";

// Lays the record out as integers in field order, so that whole records can be compared and
// printed. The copy takes the size of the record, which must be exactly 17 fields of 4 bytes, or
// 68 bytes. A larger record would run past the vector, so the 17 here has to change with it.
std::vector<int32_t> Values(const S_VaIROptionsEx& o) {
  std::vector<int32_t> v(17);
  std::memcpy(v.data(), &o, sizeof o);
  return v;
}

std::vector<int32_t> Values(I_VaIROptionsExInfoMgr& m) {
  S_VaIROptionsEx o{};
  m.GetOptions(&o);
  return Values(o);
}

TEST(IROptionsSlots, OperationsKeepTheirSlotNumbers) {
  using I = I_VaIROptionsExInfoMgr;
  // SetOptions is overloaded, and the casts choose which one is meant: the reference form sits in
  // slot 0, the pointer form in slot 4.
  EXPECT_EQ(Slot(static_cast<void (I::*)(const S_VaIROptionsEx&)>(&I::SetOptions)), 0u);
  EXPECT_EQ(Slot(&I::Load), 1u);
  EXPECT_EQ(Slot(&I::Save), 2u);
  EXPECT_EQ(Slot(&I::GetOptions), 3u);
  EXPECT_EQ(Slot(static_cast<void (I::*)(const S_VaIROptionsEx*)>(&I::SetOptions)), 4u);
  EXPECT_EQ(Slot(&I::GetIRTransceiverFlag1), 6u);
  EXPECT_EQ(Slot(&I::GetProtocolSDS), 10u);
  EXPECT_EQ(Slot(&I::GetModulation), 14u);
  EXPECT_EQ(Slot(&I::GetBitFormatTailer), 18u);
}

TEST(IROptions, NewManagerAndEmptySectionDifferOnlyInTheTransceiver) {
  C_VaIROptionsExInfoMgr fresh;
  // In field order. The four values of -1 are the timer selection, the parity method, the carrier
  // timer selection and the protocol implementation; the rest start at 0.
  const std::vector<int32_t> start = {0, -1, 0, -1, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
  EXPECT_EQ(Values(fresh), start);
  EXPECT_EQ(fresh.GetIRTransceiverFlag0() + fresh.GetIRTransceiverFlag1(), 0);

  C_VaIROptionsExInfoMgr loaded;
  S_VaIROptionsEx junk;
  // Fills each field with junk first, so a field that Load skips for want of a key would show.
  // Loading an empty section must write all 17.
  std::memset(&junk, 0x5A, sizeof junk);
  loaded.SetOptions(&junk);
  C_CUIniFile ini;
  loaded.Load(&ini);
  std::vector<int32_t> expected = start;
  // Position 4 is the transceiver field. Its default when loading is 3, both low bits set, which
  // is why both flags read 1 afterwards; a new manager has 0 there.
  expected[4] = 3;
  EXPECT_EQ(Values(loaded), expected);
  EXPECT_EQ(loaded.GetIRTransceiverFlag0(), 1);
  EXPECT_EQ(loaded.GetIRTransceiverFlag1(), 1);
}

TEST(IROptions, RecordIsCopiedWholeThroughEitherEntry) {
  S_VaIROptionsEx in{};
  // Each field holds 100 plus its position, so a getter that reads a neighbouring field returns a
  // visibly wrong number.
  for (int i = 0; i < 17; ++i) reinterpret_cast<int32_t*>(&in)[i] = 100 + i;
  C_VaIROptionsExInfoMgr a, b;
  a.SetOptions(&in);
  b.SetOptions(in);
  EXPECT_EQ(Values(a), Values(in));
  EXPECT_EQ(Values(b), Values(in));
  EXPECT_EQ(a.GetDataBit(), 100);
  EXPECT_EQ(a.GetTimerSelection(), 101);
  EXPECT_EQ(a.GetCarrierFreq(), 102);
  EXPECT_EQ(a.GetParityMethod(), 103);
  EXPECT_EQ(a.GetCarrierTimerSelection(), 105);
  EXPECT_EQ(a.GetModulation(), 106);
  EXPECT_EQ(a.GetProtocolSDS(), 115);
  EXPECT_EQ(a.GetProtocolImplementation(), 116);
  int32_t carry = 0, noCarry = 0;
  a.GetBitFormatHead(&carry, &noCarry);
  // Packs the pair into one number to check value and order together: 107 and 108 give 107108,
  // while swapped they would give 108107.
  EXPECT_EQ(carry * 1000 + noCarry, 107108);
  a.GetBitFormatData0(&carry, &noCarry);
  EXPECT_EQ(carry * 1000 + noCarry, 109110);
  a.GetBitFormatData1(&carry, &noCarry);
  EXPECT_EQ(carry * 1000 + noCarry, 111112);
  a.GetBitFormatTailer(&carry, &noCarry);
  EXPECT_EQ(carry * 1000 + noCarry, 113114);
  // IRTransceiver 104 = 0b1101000: both flags clear.
  EXPECT_EQ(a.GetIRTransceiverFlag0() + a.GetIRTransceiverFlag1(), 0);
  a.SetOptions(static_cast<const S_VaIROptionsEx*>(nullptr));
  EXPECT_EQ(Values(a), Values(in)) << "a null record changes nothing";
}

TEST(IROptionsSection, SaveWritesSeventeenKeysInOrder) {
  C_VaIROptionsExInfoMgr m;
  RecordingIni ini;
  m.Save(&ini);
  const std::vector<std::string> keys = {
      "IRTransceiver",         "DataBit",
      "TimerSelection",        "CarrierFreq",
      "ParityMethod",          "Protocol_SDS",
      "Protocol_Implementation", "CarrierTimerSelection",
      "Modulation",            "BitFormatHeadNsCarry",
      "BitFormatHeadNsNonCarry", "BitFormatData0NsCarry",
      "BitFormatData0NsNonCarry", "BitFormatData1NsCarry",
      "BitFormatData1NsNonCarry", "BitFormatTailerNsCarry",
      "BitFormatTailerNsNonCarry"};
  EXPECT_EQ(ini.Written(), keys);
  // The default passed is 0, so a missing key could not pass for the saved -1.
  EXPECT_EQ(ini.Inner().GetInt(kIROptionsSection, "Protocol_Implementation", 0), -1);

  // The failure is set on the fourth key, yet all 17 are attempted. This differs from the hub's
  // index information, which stops at the first failed write.
  RecordingIni failing("CarrierFreq");
  m.Save(&failing);
  EXPECT_EQ(failing.Written(), keys) << "a failed write does not stop the others";
  m.Save(nullptr);
  m.Load(nullptr);
}

TEST(IROptionsSection, ProjectFileRoundTrips) {
  C_CUIniFile project((std::string(va::test::FixturesDir()) + "project/TalkingToy.prj").c_str());
  ASSERT_TRUE(project.Load());
  C_VaIROptionsExInfoMgr m;
  m.Load(&project);
  // The timers are stored as codes: 65537 is 0x10001, eTIMER_TMG1 in the name table below, and
  // 131074 is 0x20002, eTIMER_FXF15. The transceiver value 1 has only bit 0 set, hence flag 0 on
  // and flag 1 off.
  EXPECT_EQ(Values(m), (std::vector<int32_t>{32, 65537, 38000, 1, 1, 131074, 2, 9000, 4500, 560,
                                             560, 560, 1690, 560, 0, 2, 1}));
  EXPECT_EQ(m.GetIRTransceiverFlag0(), 1);
  EXPECT_EQ(m.GetIRTransceiverFlag1(), 0);

  C_CUIniFile saved;
  m.Save(&saved);
  C_VaIROptionsExInfoMgr back;
  back.Load(&saved);
  EXPECT_EQ(Values(back), Values(m));
  back.Load(&saved);
  EXPECT_EQ(Values(back), Values(m)) << "loading twice";

  C_CUIniFile partial;
  Fill(partial, kIROptionsSection, {{"DataBit", "16"}, {"Modulation", "1"}});
  // The manager still holds the project's values here, so absent keys must be reset and not left
  // alone: the carrier frequency goes from 38000 to 0 and the transceiver from 1 to 3.
  back.Load(&partial);
  EXPECT_EQ(Values(back), (std::vector<int32_t>{16, -1, 0, -1, 3, -1, 1, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, -1}))
      << "every absent key gives its default";
}

TEST(IROptionsNames, NamesParseWithoutRegardToCase) {
  struct Case {
    int (*parse)(const char*, int32_t*);
    const char* text;
    int result;
    int32_t code;
  } cases[] = {
      {ParseIRTimerName, "eTIMER_TM0", 1, 0},
      {ParseIRTimerName, "eTIMER_TM1", 1, 1},
      {ParseIRTimerName, "eTIMER_TMG0", 1, 0x10000},
      {ParseIRTimerName, "etimer_tmg1", 1, 65537},
      {ParseIRTimerName, "ETIMER_FXF10", 1, 0x20000},
      {ParseIRTimerName, "eTIMER_FXF13", 1, 0x20001},
      {ParseIRTimerName, "eTIMER_FXF15", 1, 0x20002},
      {ParseIRTimerName, "eTIMER_TM2", 0, -7},
      {ParseIRTimerName, "eTIMER_TM0 ", 0, -7},
      {ParseIRTimerName, "", 0, -7},
      {ParseIRModulationName, "eIR_MODULATION_LOW", 1, 1},
      {ParseIRModulationName, "eir_modulation_high", 1, 2},
      {ParseIRModulationName, "eTIMER_TM0", 0, -7},
      {ParseIRParityName, "eIR_PARITY_NONE", 1, 1},
      {ParseIRParityName, "eIR_PARITY_DATARESERVED", 1, 0},
      {ParseIRParityName, "EIR_PARITY_EVENCHECK", 1, 2},
      {ParseIRParityName, "eIR_PARITY_ODDCHECK", 1, 3},
      {ParseIRParityName, "eIR_MODULATION_LOW", 0, -7},
  };
  for (const Case& k : cases) {
    // A value that no table contains, so the refused cases can show that the caller's code is left
    // untouched. The whole text has to match: one trailing blank is enough for a refusal, and each
    // parser knows only its own names.
    int32_t code = -7;
    EXPECT_EQ(k.parse(k.text, &code), k.result) << k.text;
    EXPECT_EQ(code, k.code) << k.text;
  }
  int32_t code = -7;
  EXPECT_EQ(ParseIRTimerName(nullptr, &code), 0);
  EXPECT_EQ(ParseIRParityName("eIR_PARITY_NONE", nullptr), 0);
}

}  // namespace
