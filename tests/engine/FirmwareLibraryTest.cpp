// The firmware-library step over the real stand-ins, loaded by the real
// loader from the output folder: what it writes, which library each chip
// gets, and that every service obtained is released and every library
// freed, on the good path and on each failure.
#include "engine/FirmwareLibrary.h"
#include "common/PartfactsLoader.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "platform/Window.h"
#include "project/ModuleStatInfoMgr.h"
#include "project/PFPinMapping.h"
#include "tests/engine/FakeBuildHost.h"

#include "common/ScratchFolder.h"
#include "support/TestPaths.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kServiceLibraries[] = {"ZSynK640x.dll",   "Ramplan640H.dll",
                                             "FlexpinUtil.dll", "PFWizardK640x.dll",
                                             "Ramplan.dll"};

TEST(FirmwareLibrary, TheRamVariableLibraryOfEachChip) {
  const std::map<std::string, std::string> rows = {
      {"K720L330", "Ramplan640H.dll"}, {"K640L330", "Ramplan640H.dll"},
      {"k630H320", "Ramplan640H.dll"}, {"K720H000", "RamplanK720H.dll"},
      {"R640A", "Ramplan640D.dll"},    {"R720D", "Ramplan.dll"},
      {"Q999", "Ramplan.dll"}};
  for (const auto& [chip, library] : rows) EXPECT_STREQ(RamplanLibraryFor(chip.c_str()), library.c_str()) << chip;
}

// The notices the step sends its owner window.
class NoticeWindow : public platform::Window {
 public:
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM) override {
    if (msg == platform::WM_PROJECT_FILES_CHANGED && wParam == platform::kProjectFilesChangedNotice) {
      ++notices;
    }
    return 0;
  }
  int notices = 0;
};

// Whether a library of the output folder is mapped now.
bool IsMapped(const char* name) {
  void* handle = dlopen((std::string(va::test::BinDir()) + name).c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

class FirmwareStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.Write("Demo.prj", "[Project]\n");
    for (const char* library : kServiceLibraries) before[library] = platform::GetLoadCounts(library);
  }

  FirmwareStepContext Context(const char* chip = "K640L330", const char* chipText = "K640L330-A") {
    FirmwareStepContext context;
    context.libraryFolder = va::test::BinDir();
    context.libraryPath = va::test::BinDir("B720x.so");
    context.chipName = chip;
    context.chipText = chipText;
    context.projectPath = (folder / "Demo.prj").c_str();
    context.modeCode = 1;
    context.systemClock = 6144000;
    context.owner = &window;
    context.hub = &hub;
    void* object = nullptr;
    hub.QueryInterface(kHubSynthLibConfig, &object);
    context.synthConfig = static_cast<I_SynthLibConfigInfoMgr*>(object);
    object = nullptr;
    hub.QueryInterface(kHubCueWeaveInfo, &object);
    context.cueWeave = static_cast<I_CueWeaveInfoMgr2*>(object);
    context.internalSource = &sources;
    context.synthLibFile = &synthLibFile;
    context.pendingFile = &pendingFile;
    context.page0UserRamSize = [] { return 32; };
    context.setUpFolders = [this] { ++folderSetUps; };
    context.sendLine = [this](int, const char* text) { lines.push_back(text); };
    return context;
  }

  // Every library this test loaded was freed as often, and the one-step
  // libraries are unmapped again.
  void ExpectEverythingReleased() {
    for (const char* library : kServiceLibraries) {
      const platform::LoadCounts now = platform::GetLoadCounts(library);
      EXPECT_EQ(now.loads - before[library].loads, now.frees - before[library].frees) << library;
    }
    for (const char* library : {"Ramplan640H.so", "FlexpinUtil.so", "Ramplan.so"}) {
      EXPECT_FALSE(IsMapped(library)) << library;
    }
  }
  int Loads(const char* library) {
    return platform::GetLoadCounts(library).loads - before[library].loads;
  }

  buildtest::BoxRecorder boxes;
  ScratchFolder folder;
  C_ModuleStatInfoMgr hub;
  NoticeWindow window;
  buildtest::Folder sources{"Internal Asm Folder"};
  C_CUString synthLibFile = "old.lib";
  C_CUString pendingFile;
  int folderSetUps = 0;
  std::vector<std::string> lines;
  std::map<std::string, platform::LoadCounts> before;
};

TEST_F(FirmwareStepTest, TheStepWritesTheFirmwareLibrarysFiles) {
  EXPECT_EQ(C_FirmwareLibraryStep(Context()).Run(), 1) << ::testing::PrintToString(lines);
  for (const char* made : {"Configuration.ini", "RamVar.ini", "SynthRes.inc", "FPN_SR.asm"}) {
    EXPECT_TRUE(platform::FileExists(folder / made)) << made;
  }
  // The library the service names, in the folder of the chip's default.
  EXPECT_EQ(std::string(synthLibFile), va::test::BinDir("Lib/K640/ZSynK640x.lib"));
  EXPECT_EQ(std::string(pendingFile), folder / "FPN_SR.asm");
  EXPECT_EQ(folderSetUps, 1);
  EXPECT_EQ(window.notices, 2);  // the synthesis and the Flexpin parts
  EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front();
  ExpectEverythingReleased();
}

TEST_F(FirmwareStepTest, OnlyAProgramRunsTheSynthesisButFlexpinRunsAlways) {
  FirmwareStepContext context = Context();
  context.modeCode = 2;
  EXPECT_EQ(C_FirmwareLibraryStep(context).Run(), 1);
  EXPECT_EQ(Loads("ZSynK640x.dll"), 0);
  EXPECT_FALSE(platform::FileExists(folder / "Configuration.ini"));
  EXPECT_TRUE(platform::FileExists(folder / "FPN_SR.asm"));
  ExpectEverythingReleased();
}

TEST_F(FirmwareStepTest, ALockedProjectIsLeftAsItIs) {
  FirmwareStepContext context = Context();
  context.locked = 1;
  const std::vector<std::string> files = folder.List();
  EXPECT_EQ(C_FirmwareLibraryStep(context).Run(), 1);
  EXPECT_EQ(folder.List(), files);
  for (const char* library : kServiceLibraries) EXPECT_EQ(Loads(library), 0) << library;
}

TEST_F(FirmwareStepTest, EachFailureReleasesWhatItObtained) {
  struct Row {
    const char* what;
    std::function<void(FirmwareStepContext&)> change;
  };
  const Row rows[] = {
      {"no library", [this](FirmwareStepContext& c) { c.libraryFolder = folder.Path().c_str(); }},
      {"a chip the services refuse", [](FirmwareStepContext& c) { c.chipText = "Q999"; }},
      // The chip's group names a configuration ini that is not shipped.
      {"no configuration ini", [](FirmwareStepContext& c) {
         c.chipName = "K720S100";
         c.chipText = "K720S100";
       }},
  };
  for (const Row& row : rows) {
    FirmwareStepContext context = Context();
    row.change(context);
    EXPECT_EQ(C_FirmwareLibraryStep(context).Run(), 0) << row.what;
    EXPECT_FALSE(platform::FileExists(folder / "RamVar.ini")) << row.what;
    EXPECT_EQ(folderSetUps, 0) << row.what;
    ExpectEverythingReleased();
  }
  // The one library that could not be loaded said so in its box.
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes[0].rfind("R720x Builder: Load '", 0), 0u) << boxes.boxes[0];
}

// The CueWeave step maps the project's pins on the chip: the pins the
// project asks for land in the CueWeave settings' pin lists, their number
// in the settings' pin-use field, the RAM of the kernel and its features
// (for the key scan's ports) in the settings' CueWeave RAM, and pins that
// find no place are said.
TEST_F(FirmwareStepTest, TheCueWeaveStepMapsTheProjectsPins) {
  ASSERT_EQ(C_PartfactsLoader().LoadFrom(nullptr, va::test::BinDir()), 1);
  // The RAM figures are the chip's (R720D): kernel 5, 2 more for keys or
  // triggers and 1 for VOLUME or TIMER; the calls' 3 x 2 + 1 at the
  // settings' call level 2; the key scan 4 plus 2 per output; the input
  // scan 3 for the port of the triggers; TIMER (bit 10, a kernel feature)
  // 3; VOLUME (bit 1), an optional function, 2 bytes of its own.
  struct Row {
    const char* what;
    int32_t inputs, outputs, triggers;
    bool placed;
    int32_t optionalFunctions;
    int32_t cueWeaveRam;
  };
  const Row rows[] = {{"a small key matrix", 2, 2, 0, true, 0, 5 + 2 + 7 + 4 + 2 * 2},
                      {"a key matrix and triggers", 3, 2, 2, true, 0, 5 + 2 + 7 + 4 + 2 * 2 + 3},
                      {"no pins asked for", 0, 0, 0, true, 0, 5 + 7},
                      {"more keys than pins", 40, 40, 0, false, 0, 5 + 2 + 7 + 4 + 2 * 40},
                      {"VOLUME", 2, 2, 0, true, 0x0002, 5 + 2 + 1 + 7 + 4 + 2 * 2 + 2},
                      {"VOLUME and TIMER", 0, 0, 0, true, 0x0002 | 0x0400, 5 + 1 + 7 + 3 + 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    lines.clear();
    FirmwareStepContext context = Context("R720D", "R720D");
    context.projectMode = 2;
    context.cueWeave->SetUserDefinedPinInfo(0);
    context.cueWeave->SetKeyMatrixInputPinNum(row.inputs);
    context.cueWeave->SetKeyMatrixOutputPinNum(row.outputs);
    context.cueWeave->SetDirectTriggerNum(row.triggers);
    context.cueWeave->SetPinUseCount(-1);
    context.cueWeave->SetCWUsedRamSize(-1);
    context.cueWeave->SetOptionalFunctionFlag(row.optionalFunctions);
    C_FirmwareLibraryStep(context).RunCueWeaveStep();
    C_PFPinMapping mapping;
    ASSERT_EQ(mapping.Load("R720D", context.hub), 1);
    const int32_t cueWeaveRam =
        mapping.GetCueWeaveRam(mapping.GetKeyScanPortCount()) + mapping.GetOptionalFunctionRam();
    EXPECT_GT(cueWeaveRam, 0);
    EXPECT_EQ(context.cueWeave->GetCWUsedRamSize(), cueWeaveRam);
    EXPECT_EQ(context.cueWeave->GetCWUsedRamSize(), row.cueWeaveRam);
    const int32_t asked = row.inputs + row.outputs + row.triggers;
    if (row.placed) {
      EXPECT_EQ(context.cueWeave->GetPinUseCount(), asked);
    } else {
      EXPECT_GT(context.cueWeave->GetPinUseCount(), 0);
      EXPECT_LT(context.cueWeave->GetPinUseCount(), asked);
    }
    if (row.placed) {
      int32_t order = -1, port = -1, pin = -1;
      for (int32_t key = 0; key < row.inputs * row.outputs; ++key) {
        EXPECT_EQ(context.cueWeave->GetUserDefinedKeyMatrixInfo(key, &order, &port, &pin), 1) << key;
      }
      EXPECT_EQ(context.cueWeave->GetUserDefinedKeyMatrixInfo(row.inputs * row.outputs, &order,
                                                              &port, &pin),
                0);
    }
    const bool warned = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line == "Not every key-matrix input pin of the project finds a place on chip R720D." ||
             line == "Not every key-matrix output pin of the project finds a place on chip R720D.";
    });
    EXPECT_EQ(warned, !row.placed) << ::testing::PrintToString(lines);
    ExpectEverythingReleased();
  }
  // A chip the pin mapping does not know leaves no pin-use figure behind.
  FirmwareStepContext context = Context("R720D", "R720D");
  context.projectMode = 2;
  context.chipName = "Q999";
  context.cueWeave->SetPinUseCount(12);
  context.cueWeave->SetCWUsedRamSize(12);
  C_FirmwareLibraryStep(context).RunCueWeaveStep();
  EXPECT_EQ(context.cueWeave->GetPinUseCount(), 0);
  EXPECT_EQ(context.cueWeave->GetCWUsedRamSize(), 0);
}

}  // namespace

