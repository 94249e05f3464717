// All three sections of a real project file through the disk: loaded from
// the project file, saved into a new project file, written, read back and
// loaded again, every value equal; and the defaults of a project file that
// holds none of the sections.
#include "project/FlexpinPinMapInfo.h"
#include "project/IROptions.h"
#include "project/SynthLibConfig.h"

#include "SectionSnapshots.h"
#include "common/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using section_test::Snapshot;

struct S_Sections {
  C_SynthLibConfigInfoMgr synth;
  C_VaIROptionsExInfoMgr ir;
  C_FlexpinPinMapInfoMgr flexpin;

  bool Load(I_CUIniFile* ini) {
    ir.Load(ini);
    return synth.Load(ini) == 1 && flexpin.Load(ini) == 1;
  }
  bool Save(I_CUIniFile* ini) {
    ir.Save(ini);
    return synth.Save(ini) == 1 && flexpin.Save(ini) == 1;
  }
};

TEST(ProjectSections, EverySectionSurvivesAFileRoundTrip) {
  C_CUIniFile project((std::string(va::test::FixturesDir()) + "project/TalkingToy.prj").c_str());
  ASSERT_TRUE(project.Load());
  S_Sections original;
  ASSERT_TRUE(original.Load(&project));
  // Every section of the file differs from its defaults, so that a load
  // that reads nothing cannot pass as a round trip of defaults.
  C_CUIniFile bare;
  S_Sections defaults;
  ASSERT_TRUE(defaults.Load(&bare));
  EXPECT_NE(Snapshot(original.synth), Snapshot(defaults.synth));
  EXPECT_NE(Snapshot(original.ir), Snapshot(defaults.ir));
  EXPECT_NE(Snapshot(original.flexpin), Snapshot(defaults.flexpin));

  ScratchFolder dir;
  const std::string path = dir / "Saved.prj";
  {
    C_CUIniFile out(path.c_str());
    ASSERT_TRUE(original.Save(&out));
    ASSERT_TRUE(out.Save());
  }
  C_CUIniFile in(path.c_str());
  ASSERT_TRUE(in.Load());
  S_Sections back;
  ASSERT_TRUE(back.Load(&in));
  EXPECT_EQ(Snapshot(back.synth), Snapshot(original.synth));
  EXPECT_EQ(Snapshot(back.ir), Snapshot(original.ir));
  EXPECT_EQ(Snapshot(back.flexpin), Snapshot(original.flexpin));
  EXPECT_EQ(back.synth.GetSpeechDBAdjustmentValue(), -3.25);
}

TEST(ProjectSections, AFileWithoutTheSectionsGivesTheLoadDefaults) {
  ScratchFolder dir;
  C_CUIniFile ini(dir.Write("Bare.prj", "[Project]\nName=Bare\n").c_str());
  ASSERT_TRUE(ini.Load());
  S_Sections loaded;
  ASSERT_TRUE(loaded.Load(&ini));
  EXPECT_EQ(loaded.ir.GetIRTransceiverFlag0() + loaded.ir.GetIRTransceiverFlag1(), 2);
  EXPECT_EQ(loaded.synth.GetMixPlaySpeechMidi(), 0);
  EXPECT_EQ(loaded.synth.GetTouchKeyThreshold(0, 0), -1);
  EXPECT_STREQ(loaded.synth.GetSPIROMSelectPin(), "");
  EXPECT_EQ(loaded.flexpin.GetHWPwmClockSource(), 3);
  EXPECT_EQ(loaded.flexpin.GetFirmwarePWMFrequency(), 50);
  uint16_t port = 1;
  loaded.flexpin.GetPin(0, &port, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(port, 0);
  EXPECT_EQ(ini.FindSection("SynthLibConfigInfo"), -1) << "loading writes nothing";
}

}  // namespace
