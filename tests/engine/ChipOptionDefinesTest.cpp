// The chip-option defines: one table over chip, mask bytes, the synthesis
// library's MIDI define, the equation count, the PWM pin map and the
// definition file; then the build object's own gathering of those facts
// into the define text of an assembly.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FakeBuildHost.h"
#include "engine/ChipOptionDefines.h"
#include "engine/IDEBuildK640.h"
#include "common/OutputLine.h"
#include "interfaces/hub/FlexpinCurveRecord.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "support/TestChipService.h"
#include "support/TestPaths.h"

using namespace buildtest;

namespace {

std::string Join(const C_CUStringList& list) {
  std::string text;
  for (int32_t i = 0; i < list.GetCount(); ++i) text += (i ? " " : "") + std::string(list.GetAt(i));
  return text;
}

// Mask bytes: the first four, then the user clock (little-endian) when the
// buffer is 8 bytes long.
std::vector<uint8_t> Mask(uint8_t b0, uint8_t b1, uint8_t b3, int32_t userClock = 0) {
  const uint32_t v = static_cast<uint32_t>(userClock);
  return {b0, b1, 0, b3, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

struct Case {
  const char* name;
  const char* chip;
  std::vector<uint8_t> mask;  // empty: no mask option
  uint32_t maskSize;          // bytes of the mask handed over (the library's size)
  const char* midi;
  int32_t equations;
  bool pwmObject;
  const char* timer;
  bool hardwarePwm;
  const char* definitionFile;
  const char* defines;
  const char* line;  // the one line expected ("" for none)
};

TEST(ChipOptionDefines, FollowChipMaskSynthesisTablesPwmAndDefinitionFile) {
  const Case cases[] = {
      {"K630: pull low, 1M, trim by selector 0, no CFG65 at 4.096 MHz", "K630A100",
       Mask(0x15, 0x00, 0x08), 8, "", 0, false, "", false, "",
       "WDTIMER LVREN PULL_LOW PLR_1M Trim_OSC2", ""},
      {"K630: pull high, 150K, low-voltage reset at 2.0 V", "K630A100", Mask(0x04, 0x40, 0x00), 8,
       "", 0, false, "", false, "", "LVREN PULL_HIGH PHR_150 Trim_OSC2 LVR_20V", ""},
      {"K630: pull high, 1M, selector 2", "K630A100", Mask(0x50, 0x00, 0x00), 8, "", 0, false, "",
       false, "", "PULL_HIGH PHR_1M Trim_OSC0 CFG65_ENABLE", ""},
      {"K640 user clock 7 MHz is nearest OSC1; two batteries above 5 MHz", "K640H330",
       Mask(0xE2, 0x00, 0x00, 7000000), 8, "", 0, false, "", false, "",
       "PHR_150 Trim_OSC1 CFG65_ENABLE", ""},
      {"K640 user clock 4.5 MHz is nearest OSC2", "K640H330", Mask(0xE2, 0x01, 0x00, 4500000), 8,
       "", 0, false, "", false, "", "PHR_150 Trim_OSC2", ""},
      {"K640 user clock 8 MHz is nearest OSC0; three batteries above 6.5 MHz", "K640H330",
       Mask(0xE2, 0x01, 0x00, 8000000), 8, "", 0, false, "", false, "",
       "PHR_150 Trim_OSC0 CFG65_ENABLE", ""},
      {"K720H three batteries at 4.096 MHz", "K720H100", Mask(0x00, 0x01, 0x00), 8, "", 0, false,
       "", false, "", "PHR_150 NT_TRIM_4M", ""},
      {"K720H three batteries at 8.192 MHz", "K720H100", Mask(0x40, 0x01, 0x00), 8, "", 0, false,
       "", false, "", "PHR_150 NT_TRIM_4M CFG65_ENABLE", ""},
      {"K720H crystal", "K720H100", Mask(0x12, 0x00, 0x00), 8, "", 0, false, "", false, "",
       "NT_CRYSTAL", ""},
      {"K720H selector 1", "K720H100", Mask(0x20, 0x00, 0x00), 8, "", 0, false, "", false, "",
       "PHR_150 NT_TRIM_8M CFG65_ENABLE", ""},
      {"low-voltage chip, setting 1", "K640L330", Mask(0x20, 0x01, 0x00), 8, "", 0, false, "",
       false, "", "PHR_150 Trim_OSC1 ONE_BAT CFG65_ENABLE", ""},
      {"low-voltage chip, setting 0", "k720l100", Mask(0x20, 0x00, 0x00), 8, "", 0, false, "",
       false, "", "PHR_150 Trim_OSC1 CFG65_ENABLE", ""},
      {"low-voltage chip, invalid setting", "K630LP320", Mask(0x20, 0x06, 0x00), 8, "", 0, false,
       "", false, "", "PULL_HIGH PHR_150 Trim_OSC1 CFG65_ENABLE",
       "Mask option battery number (6) setting is invalid."},
      {"invalid setting outside the low-voltage group", "K640H330", Mask(0xE2, 0x07, 0x00, 9000000),
       8, "", 0, false, "", false, "", "PHR_150 Trim_OSC0",
       "Mask option battery number (7) setting is invalid."},
      {"K720 invalid setting", "K720H100", Mask(0x40, 0x02, 0x00), 8, "", 0, false, "", false, "",
       "PHR_150 NT_TRIM_4M", "Mask option battery number (2) setting is invalid."},
      {"R720: only watchdog, low-voltage reset, pull and simulator", "R720D100",
       Mask(0xE7, 0x07, 0x0C), 8, "", 0, false, "", false, "", "WDTIMER LVREN PHR_150 VDD_SIM_POWER_OFF",
       ""},
      {"R720 with the 1M resistor", "R720D100", Mask(0x10, 0x00, 0x00), 8, "", 0, false, "", false,
       "", "", ""},
      {"no mask option: the other facts alone", "K640H330", {}, 0, "FOURMIDI", 257, true, "tm1",
       true, "/p/Res/Voice.nres", "FOURMIDI OVER_256_EQU FW_PWM_TIMER_TM1 USED_HWPWM RES_VOICE", ""},
      {"256 equations, no timer name", "R720D100", {}, 0, "TWOMIDI", 256, true, "", true, "",
       "TWOMIDI USED_HWPWM", ""},
      {"no pin map: its defines are left out", "R720D100", {}, 0, "", 0, false, "tm1", true, "", "",
       ""},
      {"a timer name with a blank", "R720D100", {}, 0, "", 0, true, "T 1", false, "", "",
       "The PWM timer name \"T 1\" holds a separator and gives no define."},
      {"a definition file name with a comma", "R720D100", {}, 0, "", 0, false, "", false,
       "/p/a,b.nres", "", "The definition file name \"a,b\" holds a separator and gives no define."},
      {"a 2-byte buffer counts as none", "K630A100", Mask(0x15, 0x00, 0x08), 2, "", 0, false, "",
       false, "", "", ""},
      {"a 4-byte buffer: no user clock, the default stands in", "K640H330", Mask(0xE3, 0x00, 0x00),
       4, "", 0, false, "", false, "", "WDTIMER PHR_150 Trim_OSC1 CFG65_ENABLE", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer is exactly as long as the library says, so that a read
    // past it is the sanitizer's to catch.
    std::unique_ptr<uint8_t[]> buffer;
    ChipOptionFacts facts;
    facts.chipName = c.chip;
    if (!c.mask.empty()) {
      buffer.reset(new uint8_t[c.maskSize]);
      std::memcpy(buffer.get(), c.mask.data(), c.maskSize);
      facts.mask = buffer.get();
      facts.maskSize = c.maskSize;
    }
    facts.synthMidiDefine = c.midi;
    facts.playByIndexCount = c.equations;
    facts.hasPwmObject = c.pwmObject;
    facts.pwmTimer = c.timer;
    facts.hardwarePwm = c.hardwarePwm;
    facts.definitionFile = c.definitionFile;
    C_CUStringList defines;
    defines.Add("OWN");  // the list is appended to, never replaced
    std::vector<std::string> lines;
    AddChipOptionDefines(facts, &defines,
                         [&](int, const std::string& text) { lines.push_back(text); });
    EXPECT_EQ(Join(defines), std::string("OWN") + (*c.defines ? " " : "") + c.defines);
    EXPECT_EQ(lines, *c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{});
  }
}

// The chip configuration's defines come last, after the definition file's;
// one that would split the joined text is left out with a warning.
TEST(ChipOptionDefines, TheChipConfigurationsDefinesComeLastWithoutSeparators) {
  ChipOptionFacts facts;
  facts.chipName = "R720D100";
  facts.definitionFile = "/p/Voice.nres";
  facts.chipConfigDefines = {"FW_FAMILY=\"K640\"", "FW_NAME=\"A B\"", "", "FW_LIST=\"1,2\"",
                             "FW_RAM_SIZE=1024"};
  C_CUStringList defines;
  std::vector<std::string> lines;
  AddChipOptionDefines(facts, &defines, [&](int, const std::string& text) { lines.push_back(text); });
  EXPECT_EQ(Join(defines), "RES_VOICE FW_FAMILY=\"K640\" FW_RAM_SIZE=1024");
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "The chip configuration define \"FW_NAME=\"A B\"\" holds a separator and is left out.",
                       "The chip configuration define \"FW_LIST=\"1,2\"\" holds a separator and is left out."}));
}

TEST(ChipOptionDefines, MidiDefineFromTheLibraryFlags) {
  EXPECT_STREQ(GetSynthMidiDefine(0x4), "FOURMIDI");
  EXPECT_STREQ(GetSynthMidiDefine(0x14), "FOURMIDI");
  EXPECT_STREQ(GetSynthMidiDefine(0x10), "TWOMIDI");
  EXPECT_EQ(GetSynthMidiDefine(0x2), nullptr);
}

// ---- The build object gathers the facts ----------------------------------------

template <typename Face>
Face* HubFace(C_ModuleStatInfoMgr& hub, int32_t id) {
  void* object = nullptr;
  hub.QueryInterface(id, &object);
  return static_cast<Face*>(object);
}

TEST(ChipOptionDefines, BuildObjectHandsThemToEveryAssemblyAfterTheDefineVariables) {
  BoxRecorder boxes;
  // A K630 chip whose synthesis library asks for four MIDI channels; the
  // test mask-option library gives names ending "-FOUR" a 4-byte buffer.
  auto chip = std::make_unique<C_ChipFacts>();
  chip->name = "K630T900";
  chip->interfaces = {3, 4, 7};
  C_SynthLib library;
  library.fileName = "ZSynK630.lib";
  library.flags = 0x4;
  chip->synthLibraries.push_back(&library);
  testsupport::TestChipService::Get().Add(std::move(chip));

  Resolver provider;
  provider.path = va::test::BuildlibsDir("TestMask.so");
  Environment env;
  env.maskProvider = &provider;
  Host host;
  host.project.chip = "K630T900";
  host.project.variant = "FOUR";
  C_CUIniFile projectFile;
  projectFile.SetFileName("/work/demo/Talk.prj");
  auto* build = new C_IDEBuildK640(&env);
  build->Attach(&host, &projectFile);
  ASSERT_EQ(build->GetMaskOption().GetCurrentSize(), 4u);
  uint8_t* mask = build->GetMaskOption().GetBuffer();
  ASSERT_NE(mask, nullptr);
  const uint8_t bytes[4] = {0x17, 0x01, 0x00, 0x08};  // watchdog, LVR, 1M, user clock; pull low
  std::memcpy(mask, bytes, 4);

  C_IDEBuildOptionsK640& options = *build->GetCurrentOptions();
  options.m_defineVariables.Add("DEMO");
  options.m_synthLibFile = "/lib/zsynk630.lib";
  auto* pinMap = HubFace<I_FlexpinPinMapInfoMgr>(host.projectData, kHubFlexpinPinMap);
  ASSERT_NE(pinMap, nullptr);
  pinMap->SetFirmwarePWMTimer("Timer2");
  S_FlexpinCurveRecord converted{};
  converted.Convert = 1;
  pinMap->SetPin8(5, 0, 0, 0, 0, 0, 0, &converted);  // converted, but PWM type 0
  pinMap->SetPin8(9, 0, 0, 1, 0, 0, 0, &converted);  // converted, PWM type 1

  AsmParamBlock block{};
  build->FillAsmParams(&block, C_CUString("/p/main.asm"), C_CUString("/p/main.oc"), 1, 1);
  ASSERT_NE(block.asmContext, nullptr);
  ASSERT_NE(block.asmContext->options, nullptr);
  // The user clock is not in a 4-byte buffer: the default clock decides the
  // trim (OSC1), and three batteries at 6.144 MHz give no CFG65_ENABLE.
  EXPECT_STREQ(block.asmContext->options->defineText,
               "DEMO,WDTIMER,LVREN,PULL_LOW,PLR_1M,Trim_OSC1,FOURMIDI,FW_PWM_TIMER_TIMER2,USED_HWPWM");
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());

  // Without the hardware PWM pin and with the library unknown to the chip.
  pinMap->SetPin8(9, 0, 0, 2, 0, 0, 0, &converted);
  options.m_synthLibFile = "Other.lib";
  delete[] block.searchFolders;
  block = AsmParamBlock{};
  build->FillAsmParams(&block, C_CUString("/p/main.asm"), C_CUString("/p/main.oc"), 1, 1);
  EXPECT_STREQ(block.asmContext->options->defineText,
               "DEMO,WDTIMER,LVREN,PULL_LOW,PLR_1M,Trim_OSC1,FW_PWM_TIMER_TIMER2");
  delete[] block.searchFolders;
  build->Release();
  testsupport::TestChipService::Get().RemoveAdded();
}

}  // namespace
