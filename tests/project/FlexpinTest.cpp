// The Flexpin pin map: start values, pins and their curves (with the
// refused records), output levels, and the section "FlexpinPinMapInfo"
// (unconverted pins, 16-bit point counts, 64-bit multi-pin values, failed
// writes, round trip over a project file, loading twice).
#include "project/FlexpinPinMapInfo.h"

#include "SectionSnapshots.h"
#include "SectionTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using section_test::Fill;
using section_test::RecordingIni;
using section_test::Slot;
using section_test::Snapshot;
using section_test::Val;

constexpr const char* kFlexpinSection = "FlexpinPinMapInfo";

// The two parts are joined with no separator between them, so FixturesDir() has to end in one.
std::string FlexpinProject() { return std::string(va::test::FixturesDir()) + "project/TalkingToy.prj"; }

// The record only borrows the points: it keeps a pointer into the caller's vector, so the vector
// must stay alive and must not grow until SetPin has copied them. An empty vector gives count 0
// with a null pointer. Convert is 1, without which Save would write nothing of the pin but its
// Convert key.
S_FlexpinCurveRecord Curve(uint8_t yResolution, std::vector<S_FlexpinCtrlPoint>& points) {
  S_FlexpinCurveRecord c{};
  c.Convert = 1;
  c.MapEventIndex = 210;
  c.XResolution = 300;
  c.YResolution = yResolution;
  c.OutputMaxLevel = 9;
  c.AdjustCurveCtrlPointNum = static_cast<uint32_t>(points.size());
  c.AdjustCurveCtrlPoints = points.empty() ? nullptr : points.data();
  return c;
}

// A method added, removed or moved in the interface shifts the numbers of those behind it. The
// table skips some slots, but its neighbours fix them: SetFirmwarePWMFrequency at 9 and
// GetUsedStackSize at 14 leave room for exactly four methods in between.
TEST(FlexpinSlots, OperationsKeepTheirSlotNumbers) {
  using I = I_FlexpinPinMapInfoMgr;
  const std::vector<std::pair<size_t, size_t>> cases = {
      {Slot(&I::Save), 0},
      {Slot(&I::Load), 1},
      {Slot(&I::SetPin), 2},
      {Slot(&I::SetPin8), 3},
      {Slot(&I::GetPin), 4},
      {Slot(&I::GetPin8), 5},
      {Slot(&I::UpdateOutputMaxLevels), 6},
      {Slot(&I::GetFirmwarePWMTimer), 8},
      {Slot(&I::SetFirmwarePWMFrequency), 9},
      {Slot(&I::GetUsedStackSize), 14},
      {Slot(&I::SetMapValueA), 15},
      {Slot(&I::GetMapValueE), 22},
      {Slot(&I::SetPinValue), 23},
      {Slot(&I::GetMapValueB), 26},
      {Slot(&I::SetMapValueF), 27},
      {Slot(&I::GetMapValueH), 32},
      {Slot(&I::SetHWPwmClockSource), 33},
      {Slot(&I::SetProjSubType), 35},
      {Slot(&I::GetProjSubType), 36},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(cases[i].first, cases[i].second) << "case " << i;
  }
}

TEST(Flexpin, NewMapHoldsTheStartValues) {
  C_FlexpinPinMapInfoMgr m;
  uint16_t port = 0;
  uint8_t portPin = 0;
  // Each output pointer may be null when the caller does not want that value; the record itself
  // comes back as the return value.
  const S_FlexpinCurveRecord* c = m.GetPin(31, &port, &portPin, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(port, 0xFFFF);
  EXPECT_EQ(portPin, 0xFF);
  EXPECT_EQ(Val(c->OutputMaxLevel), 1);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPointNum), 0u);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPoints), nullptr);
  EXPECT_EQ(m.GetFirmwarePWMFrequency(), 50);
  EXPECT_EQ(m.GetMapValueB(), 1);
  EXPECT_EQ(m.GetMapValueG(), 1);
  EXPECT_EQ(m.GetMapValueH(), 2);
  EXPECT_EQ(m.GetHWPwmClockSource(), 3);
  EXPECT_STREQ(m.GetFirmwarePWMTimer(), "");
}

TEST(Flexpin, SetPinCopiesTheRecordAndItsPoints) {
  C_FlexpinPinMapInfoMgr m;
  // 4000000000 is above the largest signed 32-bit number, so an X that passed through a signed or
  // narrower field would come back different.
  std::vector<S_FlexpinCtrlPoint> points = {{0, 0}, {4000000000u, 200}};
  const S_FlexpinCurveRecord in = Curve(16, points);
  // The multi-pin value has its highest and its lowest bit set: GetPin must return all 64 bits,
  // while GetPin8 gives the low byte, which is 1.
  ASSERT_EQ(m.SetPin(7, 3, 2, 1, 1, 0, 0x8000000000000001ull, &in), 1);
  points[1].Y = 1;  // the map holds its own copy
  uint64_t multi = 0;
  uint8_t low = 0, pwm = 0;
  const S_FlexpinCurveRecord* c = m.GetPin(7, nullptr, nullptr, &pwm, nullptr, nullptr, &multi);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(multi, 0x8000000000000001ull);
  EXPECT_EQ(pwm, 1);
  EXPECT_EQ(Val(c->OutputMaxLevel), 9);
  ASSERT_EQ(Val(c->AdjustCurveCtrlPointNum), 2u);
  EXPECT_NE(Val(c->AdjustCurveCtrlPoints), points.data());
  EXPECT_EQ(Val(c->AdjustCurveCtrlPoints[1].X), 4000000000u);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPoints[1].Y), 200);
  EXPECT_EQ(m.GetPin8(7, nullptr, nullptr, nullptr, nullptr, nullptr, &low), c);
  EXPECT_EQ(low, 1);

  ASSERT_EQ(m.SetPin8(8, 1, 1, 0, 0, 0, 0xAB, &in), 1);
  // multi still holds 0x8000000000000001 from pin 7, so reading exactly 0xAB shows that the upper
  // bytes are written as zero and not left over.
  m.GetPin(8, nullptr, nullptr, nullptr, nullptr, nullptr, &multi);
  EXPECT_EQ(multi, 0xABu);

  // The pin's own record handed back: its points are copied before the old
  // ones are freed.
  ASSERT_EQ(m.SetPin(7, 3, 2, 1, 1, 0, 5, c), 1);
  c = m.GetPin(7, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPoints[1].X), 4000000000u);

  // The records lie one after another.
  const S_FlexpinCurveRecord* all = m.UpdateOutputMaxLevels();
  // Callers index the returned pointer by pin number, so each record must sit at the very address
  // GetPin gives for that pin.
  for (int32_t pin = 0; pin < kFlexpinPinCount; ++pin) {
    EXPECT_EQ(&all[pin], m.GetPin(pin, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));
  }
}

TEST(Flexpin, RefusedPinsAndRecordsChangeNothing) {
  C_FlexpinPinMapInfoMgr m;
  std::vector<S_FlexpinCtrlPoint> points = {{1, 1}};
  S_FlexpinCurveRecord in = Curve(8, points);
  // Pin 0 is filled with ones and the refused calls below pass twos, so a call that stored
  // something before refusing would show in the snapshot.
  m.SetPin(0, 1, 1, 1, 1, 1, 1, &in);
  const std::string before = Snapshot(m);

  S_FlexpinCurveRecord noPoints = in;
  noPoints.AdjustCurveCtrlPointNum = 3;
  noPoints.AdjustCurveCtrlPoints = nullptr;
  // The array really has 70000 entries, so the refusal comes from the count alone, which does not
  // fit the 16 bits a loaded count is cut to, and not from missing points.
  std::vector<S_FlexpinCtrlPoint> many(70000);
  S_FlexpinCurveRecord tooMany = in;
  tooMany.AdjustCurveCtrlPointNum = 70000;
  tooMany.AdjustCurveCtrlPoints = many.data();
  uint16_t port = 77;
  // The calls run while this table is being initialised, before the checks below. By the time the
  // second snapshot is taken every one of them has had its chance to change the map.
  struct Case {
    const char* what;
    bool refused;
  } cases[] = {
      {"pin 32", m.SetPin(32, 2, 2, 2, 2, 2, 2, &in) == 0},
      {"pin -1", m.SetPin8(-1, 2, 2, 2, 2, 2, 2, &in) == 0},
      {"null record", m.SetPin(0, 2, 2, 2, 2, 2, 2, nullptr) == 0},
      {"points missing", m.SetPin(0, 2, 2, 2, 2, 2, 2, &noPoints) == 0},
      {"more points than a file holds", m.SetPin(0, 2, 2, 2, 2, 2, 2, &tooMany) == 0},
      {"get pin 32", m.GetPin(32, &port, nullptr, nullptr, nullptr, nullptr, nullptr) == nullptr},
      {"get8 pin 32", m.GetPin8(32, &port, nullptr, nullptr, nullptr, nullptr, nullptr) == nullptr},
      {"pin value 32", m.GetPinValue(32) == 0},
  };
  m.SetPinValue(32, 5);
  m.SetPinValue(-1, 5);
  for (const Case& k : cases) EXPECT_TRUE(k.refused) << k.what;
  EXPECT_EQ(port, 77) << "outputs untouched";
  EXPECT_EQ(Snapshot(m), before);
}

// Type 2 pins share one level, the highest YResolution among them: 16 and 64 give 64 for both
// pins. Type 1 gives 255 and type 0 gives 1, and their resolutions of 90 and 200 do not raise the
// shared 64. Type 3 keeps the 9 that came with the record.
TEST(Flexpin, OutputMaxLevelsFollowThePWMType) {
  C_FlexpinPinMapInfoMgr m;
  std::vector<S_FlexpinCtrlPoint> none;
  struct {
    int32_t pin;
    uint8_t pwm;
    uint8_t y;
    uint8_t expected;
  } cases[] = {{0, 2, 16, 64}, {1, 2, 64, 64}, {2, 1, 90, 255}, {3, 0, 200, 1}, {4, 3, 40, 9}};
  for (const auto& k : cases) {
    const S_FlexpinCurveRecord in = Curve(k.y, none);
    m.SetPin(k.pin, 0, 0, k.pwm, 0, 0, 0, &in);
  }
  const S_FlexpinCurveRecord* all = m.UpdateOutputMaxLevels();
  for (const auto& k : cases) EXPECT_EQ(Val(all[k.pin].OutputMaxLevel), k.expected) << k.pin;
  EXPECT_EQ(Val(all[5].OutputMaxLevel), 1) << "an untouched pin has type 0";

  // The pin is type 2 first and then set again as type 1. The result of 255 shows that the levels
  // follow the types held at the time of the call.
  C_FlexpinPinMapInfoMgr noType2;
  const S_FlexpinCurveRecord in = Curve(50, none);
  noType2.SetPin(0, 0, 0, 2, 0, 0, 0, &in);
  noType2.SetPin(0, 0, 0, 1, 0, 0, 0, &in);
  EXPECT_EQ(Val(noType2.UpdateOutputMaxLevels()[0].OutputMaxLevel), 255);
}

// ---- Section -----------------------------------------------------------------

TEST(FlexpinSection, UnconvertedPinSavesItsConvertKeyAlone) {
  C_FlexpinPinMapInfoMgr m;
  C_CUIniFile ini;
  Fill(ini, kFlexpinSection, {{"Pin3_OutPortIndex", "5"}});
  ASSERT_EQ(m.Save(&ini), 1);
  EXPECT_EQ(ini.GetInt(kFlexpinSection, "Pin3_Convert", -1), 0);
  EXPECT_EQ(ini.GetInt(kFlexpinSection, "Pin3_OutPortIndex", -1), 5) << "left as it was";
  // The default of -1 stands for a key that is not there.
  EXPECT_EQ(ini.GetInt(kFlexpinSection, "Pin4_OutPortIndex", -1), -1);
  EXPECT_EQ(ini.GetInt(kFlexpinSection, "HWPwmClockSource", -1), 3);

  uint16_t port = 0;
  C_FlexpinPinMapInfoMgr fresh;
  fresh.GetPin(4, &port, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(port, 0xFFFF);
  // Load reads a pin's keys even when its Convert is 0, and it overwrites start values. An
  // unconverted pin therefore does not survive a save and load unchanged: pin 4 goes from port
  // 0xFFFF to 0.
  ASSERT_EQ(fresh.Load(&ini), 1);
  fresh.GetPin(4, &port, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(port, 0) << "an absent key loads as 0";
  fresh.GetPin(3, &port, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(port, 5) << "every pin's keys are read";
}

TEST(FlexpinSection, LoadTruncatesToTheFieldWidths) {
  C_CUIniFile ini;
  // Worked values: 70000 - 65536 = 4464 points, so the last index is 4463. Y keeps 8 bits, 513 - 2
  // * 256 = 1; the port keeps 16, 65537 - 65536 = 1; a count of -1 becomes 65535. Digits before
  // junk still count, so "12junk" is 12.
  Fill(ini, kFlexpinSection,
       {{"Pin0_Convert", "1"}, {"Pin0_AdjustCurveCtrlPointNum", "70000"},
        {"Pin0_AdjustCurveCtrlPoint4463_X", "-1"}, {"Pin0_AdjustCurveCtrlPoint4463_Y", "513"},
        {"Pin0_OutPortIndex", "65537"}, {"Pin0_OutPinMultiPinValue", "-2"},
        {"Pin1_OutPinMultiPinValue", "12junk"}, {"UsedRAMSize", "70000"},
        {"Pin1_AdjustCurveCtrlPointNum", "-1"}});
  C_FlexpinPinMapInfoMgr m;
  ASSERT_EQ(m.Load(&ini), 1);
  uint16_t port = 0;
  uint64_t multi = 0;
  const S_FlexpinCurveRecord* c = m.GetPin(0, &port, nullptr, nullptr, nullptr, nullptr, &multi);
  // This has to stop the test on failure, because the next lines index point 4463.
  ASSERT_EQ(Val(c->AdjustCurveCtrlPointNum), 4464u) << "the low 16 bits of 70,000";
  EXPECT_EQ(Val(c->AdjustCurveCtrlPoints[4463].X), 0xFFFFFFFFu);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPoints[4463].Y), 1);
  EXPECT_EQ(port, 1);
  EXPECT_EQ(multi, 0xFFFFFFFFFFFFFFFEull);
  c = m.GetPin(1, nullptr, nullptr, nullptr, nullptr, nullptr, &multi);
  EXPECT_EQ(multi, 12u);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPointNum), 65535u);
  EXPECT_EQ(m.GetUsedRAMSize(), 4464);
}

TEST(FlexpinSection, MultiPinValueWithTopBitSetIsANegativeNumber) {
  C_FlexpinPinMapInfoMgr m;
  std::vector<S_FlexpinCtrlPoint> none;
  const S_FlexpinCurveRecord in = Curve(1, none);
  m.SetPin(2, 0, 0, 0, 0, 0, 0x8000000000000005ull, &in);
  C_CUIniFile ini;
  m.Save(&ini);
  // The bits are written as a signed 64-bit number: -2^63 + 5 is -9223372036854775803. Load must
  // turn the negative text back into the same bits.
  EXPECT_STREQ(ini.GetString(kFlexpinSection, "Pin2_OutPinMultiPinValue", 0, 0), "-9223372036854775803");
  C_FlexpinPinMapInfoMgr back;
  back.Load(&ini);
  uint64_t multi = 0;
  back.GetPin(2, nullptr, nullptr, nullptr, nullptr, nullptr, &multi);
  EXPECT_EQ(multi, 0x8000000000000005ull);
}

TEST(FlexpinSection, SaveStopsAtTheFirstFailedWrite) {
  C_FlexpinPinMapInfoMgr m;
  std::vector<S_FlexpinCtrlPoint> points = {{1, 2}, {3, 4}};
  const S_FlexpinCurveRecord in = Curve(8, points);
  // Pin 1 is the only converted pin, and its two points let a failure fall between them. Pin 0
  // writes just its Convert key, so the next key after it is already Pin1_Convert.
  m.SetPin(1, 0, 0, 0, 0, 0, 0, &in);
  // Each pair is a key whose write fails and a key that comes later in Save's order. Changing the
  // order in which Save writes means changing these pairs.
  struct {
    const char* failKey;
    const char* notWritten;
  } cases[] = {
      {"Pin0_Convert", "Pin1_Convert"},
      {"Pin1_OutPinMultiPinValue", "Pin1_MapEventIndex"},
      {"Pin1_AdjustCurveCtrlPoint0_Y", "Pin1_AdjustCurveCtrlPoint1_X"},
      {"FirmwarePWMTimer", "FirmwarePWMFrequency"},
      {"ProjSubType", "HWPwmClockSource"},
  };
  for (const auto& k : cases) {
    RecordingIni ini(k.failKey);
    EXPECT_EQ(m.Save(&ini), 0) << k.failKey;
    EXPECT_FALSE(ini.WasWritten(k.notWritten)) << k.failKey;
  }
  // No later key is named for this one, so only the result can show that its failure is noticed.
  RecordingIni last("HWPwmClockSource");
  EXPECT_EQ(m.Save(&last), 0);
  EXPECT_EQ(m.Save(nullptr), 0);
  EXPECT_EQ(m.Load(nullptr), 0);
}

TEST(FlexpinSection, ProjectFileRoundTripsAndLoadsTwiceAlike) {
  C_CUIniFile project(FlexpinProject().c_str());
  ASSERT_TRUE(project.Load());
  C_FlexpinPinMapInfoMgr m;
  ASSERT_EQ(m.Load(&project), 1);
  uint8_t pwm = 0;
  uint64_t multi = 0;
  const S_FlexpinCurveRecord* c = m.GetPin(1, nullptr, nullptr, &pwm, nullptr, nullptr, &multi);
  EXPECT_EQ(pwm, 2);
  EXPECT_EQ(multi, 0x8000000000000001ull);
  EXPECT_EQ(Val(c->MapEventIndex), 209);
  ASSERT_EQ(Val(c->AdjustCurveCtrlPointNum), 2u);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPoints[1].X), 200u);
  EXPECT_STREQ(m.GetFirmwarePWMTimer(), "TMG1");
  EXPECT_EQ(m.GetHWPwmClockSource(), 1);
  // UpdateOutputMaxLevels writes into the map's own records, so m is changed from here on. The
  // maps compared with it below make the same call before their snapshots.
  EXPECT_EQ(Val(m.UpdateOutputMaxLevels()[0].OutputMaxLevel), 64);

  C_FlexpinPinMapInfoMgr twice;
  // The second load runs over a map that is already filled and must replace its points, not add to
  // them.
  twice.Load(&project);
  twice.Load(&project);
  twice.UpdateOutputMaxLevels();
  EXPECT_EQ(Snapshot(twice), Snapshot(m));

  C_CUIniFile saved;
  ASSERT_EQ(m.Save(&saved), 1);
  C_FlexpinPinMapInfoMgr back;
  back.Load(&saved);
  back.UpdateOutputMaxLevels();
  EXPECT_EQ(Snapshot(back), Snapshot(m));

  // Loading a map whose pins have fewer points replaces the old points.
  C_CUIniFile fewer;
  // This is the section's only key. Pin 0 gets one point although no X or Y is given, and pin 1,
  // which had two points from the project, has no count key, so its count is 0 and its pointer
  // must become null.
  Fill(fewer, kFlexpinSection, {{"Pin0_AdjustCurveCtrlPointNum", "1"}});
  back.Load(&fewer);
  c = back.GetPin(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPointNum), 1u);
  c = back.GetPin(1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(Val(c->AdjustCurveCtrlPoints), nullptr);
}

}  // namespace
