// The program information of the build object (slots 67 and 70, pipeline
// step 27) and the resource usage estimate (slot 68), on the chip K640L330
// of the chip table (ROM 100000H, program start 100H).
#include "BuildObjectState.h"
#include "FakeBuildHost.h"

#include "engine/BuildObjectSteps.h"
#include "engine/BuildResourceMgr.h"
#include "engine/IDEBuildK640.h"
#include "common/ScratchFolder.h"
#include "interfaces/hub/FlexpinPinMapInfo.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

constexpr int32_t kTotal = 0x100000 - 0x100;

// A resource entry with what the sums read.
class Entry : public I_VaResEntry {
 public:
  Entry(std::string p, int32_t k, int32_t loc, int32_t s, bool used) : path(std::move(p)), kind(k), location(loc), size(s), used(used) {}
  int32_t GetKind() override { return kind; }
  int32_t GetId() override { return 1; }
  const char* GetPath() override { return path.c_str(); }
  void SetLocation(int32_t value) override { location = value; }
  int32_t GetLocation() override { return location; }
  int32_t GetStorageIndex() override { return 0; }
  void SetStorageIndex(int32_t) override {}
  int32_t TestState(int32_t) override { return 0; }
  void SetState(int32_t, int32_t) override {}
  int32_t GetFileKind() override { return 0; }
  void SetFileKind(int32_t) override {}
  void SetFileTime(int64_t) override {}
  int64_t GetFileTime() override { return 0; }
  int32_t GetProperty(int32_t which) override { return properties[which]; }
  void SetProperty(int32_t which, int32_t value) override { properties[which] = value; }
  int32_t IsUsed() override { return used ? 1 : 0; }
  void SetSize(int32_t value) override { size = value; }
  int32_t IsUsedBy(int32_t) override { return 0; }
  void SetNewFlag(int32_t) override {}
  int32_t GetDetail() override { return 16000; }
  int32_t GetSize() override { return size; }

  std::string path;
  int32_t kind, location, size;
  bool used;
  int32_t properties[3] = {1, 7, 3};
};

class Entries : public I_VaResList {
 public:
  int32_t GetCount() override { return static_cast<int32_t>(list.size()); }
  I_VaResEntry* Find(const char*) override {
    ADD_FAILURE() << "a walk of the list for one name";
    return nullptr;
  }
  I_VaResEntry* Create(const char*) override { return nullptr; }
  int32_t DeleteById(int32_t) override { return 0; }
  void SetExtensions(int32_t, I_CUStringList*) override {}
  I_VaResEntry* GetNext() override { return cursor < list.size() ? list[cursor++].get() : nullptr; }
  void ResetToHead() override { cursor = 0; }
  Entry* Add(const std::string& path, int32_t kind, int32_t location, int32_t size, bool used = true) {
    list.push_back(std::make_unique<Entry>(path, kind, location, size, used));
    return list.back().get();
  }
  std::vector<std::unique_ptr<Entry>> list;
  size_t cursor = 0;
};

// The resource manager of the sums: its list, its chip settings and the
// shares it is told.
class SumResMgr : public ResMgr {
 public:
  I_VaResList* GetResourceList() override { return &entries; }
  void SetInternalRomShare(int32_t percent) override { shares.push_back(percent); }
  VaChipSettings* GetChipSettings() override { return &settings; }
  Entries entries;
  VaChipSettings settings = {};
  std::vector<int32_t> shares;
};

// Converts by writing `size` bytes at the target; records where.
class SizeConverters : public I_ResourceFileConverters {
 public:
  explicit SizeConverters(std::vector<std::string>* targets, size_t size) : m_targets(targets), m_size(size) {}
  bool ConvertFile(const char*, platform::HWND, I_ModuleStatInfoMgr*, const char*, const char* target,
                   int32_t) override {
    m_targets->push_back(target);
    return platform::WriteWholeFile(target, std::string(m_size, 'r'));
  }
  bool AssembleBinary(const char*, platform::HWND, I_PrjStatResInfo*, const char*, const char*,
                      bool) override {
    return false;
  }

 private:
  std::vector<std::string>* m_targets;
  size_t m_size;
};

class ProgramInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    projectPath = scratch.Write("Talk.prj", "[Project]\n");
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName(projectPath.c_str());
    build->Attach(&host, &projectFile);
    saved = build->ExchangeResourceManager(&manager);
    build->SetResourceConverterFactory(
        [this] { return std::make_unique<SizeConverters>(&converted, convertedSize); });
  }
  void TearDown() override {
    build->ExchangeResourceManager(saved);
    build->Release();
  }
  const tagProgramInfo& Last() {
    static const tagProgramInfo none = {};
    return host.window.programInfos.empty() ? none : host.window.programInfos.back();
  }
  template <typename T>
  T* HubObject(I_ModuleStatInfoMgr& hub, int32_t id) {
    void* object = nullptr;
    hub.QueryInterface(id, &object);
    return static_cast<T*>(object);
  }

  ScratchFolder scratch;
  std::string projectPath;
  BoxRecorder boxes;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  // The ROM figures kept for the project file (internal, external).
  int32_t UsedRom(int index) {
    int32_t used[2] = {0, 0};
    static_cast<I_LifecycleBuildObject&>(*build).GetUsedRom(&used[0], &used[1]);
    return used[index];
  }
  I_VaResMgr* saved = nullptr;
  SumResMgr manager;
  std::vector<std::string> converted;
  size_t convertedSize = 300;
};

TEST_F(ProgramInfoTest, RefreshNowSetsTheStaleMarkAndSendsOneRecord) {
  build->RefreshProgramInfoNow(1);
  ASSERT_EQ(host.window.programInfos.size(), 1u);
  EXPECT_STREQ(Last().cells[0].text, "*0.0%");
  EXPECT_STREQ(Last().cells[6].text, std::to_string(kTotal).c_str());
  EXPECT_EQ(Last().cellCount, 27);
  build->RefreshProgramInfoNow(0);
  EXPECT_STREQ(Last().cells[0].text, "0.0%");
  build->RefreshProgramInfo();
  EXPECT_EQ(host.window.programInfos.size(), 3u);
  EXPECT_TRUE(host.window.lines.empty());
}

// Services that record what the refresh forwards them.
class ForwardCueWeave : public I_CueWeaveBuilder {
 public:
  explicit ForwardCueWeave(std::vector<std::string>& calls) : m_calls(calls) {}
  void Release() override {}
  int32_t Open(platform::HWND, const char*) override { return 1; }
  int32_t GenerateModules(int32_t, int32_t, char*, uint32_t, const char*) override { return 0; }
  int32_t MakeProjectFile(I_ModuleStatInfoMgr*, const char*, const char*, int32_t) override { return 0; }
  void Close() override {}
  int32_t Forward(int32_t, char* text, uint32_t size) override {
    m_calls.push_back("cw " + std::string(text) + " " + std::to_string(size));
    std::snprintf(text, size, "from the builder");
    return 1;
  }
  int32_t OpenPage(int32_t) override { return 1; }
  int32_t SetRefreshCallback(PFN_ServiceRefresh, const char*, const char*) override { return 1; }
  int32_t HandleToolMessage(char*, const char*, uint32_t) override { return 2; }

 private:
  std::vector<std::string>& m_calls;
};

class ForwardFlexpin : public I_FlexpinService {
 public:
  explicit ForwardFlexpin(std::vector<std::string>& calls) : m_calls(calls) {}
  void Release() override {}
  int32_t Open(platform::HWND, const char*) override { return 1; }
  int32_t WritePinMapSource(int32_t, I_ModuleStatInfoMgr*, uint32_t, const char*) override { return 0; }
  void Close() override {}
  int32_t Forward(int32_t, char* second, char* text, uint32_t size) override {
    m_calls.push_back("fp [" + std::string(second) + "] " + text + " " + std::to_string(size));
    return 1;
  }
  int32_t OpenPage(int32_t) override { return 1; }
  int32_t HandleToolMessage(char*, const char*, uint32_t) override { return 2; }
  int32_t EndToolMessage(int32_t) override { return 1; }

 private:
  std::vector<std::string>& m_calls;
};

// The refresh forwards to the builder, and in a CueWeave project to the
// pin-map utility as well, before the record goes out.
TEST_F(ProgramInfoTest, TheRefreshForwardsToTheServicesOfTheProject) {
  const struct {
    int32_t mode;
    std::vector<std::string> calls;
  } cases[] = {{0, {"cw Synthesis 1024"}},
               {2, {"cw Synthesis 1024", "fp [] from the builder 1024"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::string> calls;
    ForwardCueWeave cueWeave(calls);
    ForwardFlexpin flexpin(calls);
    build->HoldServices(&cueWeave, &flexpin);
    Lifecycle(*build).SetProjectMode(c.mode);
    host.window.programInfos.clear();
    build->RefreshProgramInfo();
    build->ReleaseHeldServices();
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(host.window.programInfos.size(), 1u);
  }
}

// The RAM left: the chip's RAM less the stack, the Flexpin RAM and the
// synthesis library's RAM of the build's own settings copies.
TEST_F(ProgramInfoTest, TheRamFigureTakesOffTheSettingsRam) {
  build->RefreshProgramInfoNow(0);
  const std::string before = Last().cells[2].text;
  ASSERT_EQ(before.rfind("R0 ~ R", 0), 0u) << before;
  const int32_t ram = std::stoi(before.substr(6)) + 1;
  auto* synth = HubObject<I_SynthLibConfigInfoMgr>(build->GetInfoHub(), kHubSynthLibConfig);
  auto* pins = HubObject<I_FlexpinPinMapInfoMgr>(build->GetInfoHub(), kHubFlexpinPinMap);
  ASSERT_TRUE(synth && pins);
  synth->SetStackUsedRAM(3);
  synth->SetLibUsedRAM(4, 5);
  pins->SetUsedRAMSize(6);
  build->RefreshProgramInfoNow(0);
  EXPECT_EQ(Last().cells[2].text, "R0 ~ R" + std::to_string(ram - 18 - 1));
  // More taken than there is: the shortage in red.
  synth->SetStackUsedRAM(static_cast<uint16_t>(ram));
  build->RefreshProgramInfoNow(0);
  EXPECT_EQ(Last().cells[2].text, std::to_string(-15));
  EXPECT_EQ(Last().cells[2].textColour, kInfoColourAlarm);
}

// An unknown chip has no program ROM size: no record, no division, no line.
TEST_F(ProgramInfoTest, AnUnknownChipSendsNoRecord) {
  host.project.chip = "NOSUCH99";
  build->RefreshProgramInfoNow(1);
  build->EstimateResourceUsage(nullptr);
  EXPECT_TRUE(host.window.programInfos.empty());
  EXPECT_TRUE(manager.shares.empty());
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());
}

// The external-ROM row follows the host's synthesis-library setting.
TEST_F(ProgramInfoTest, TheExternalRowFollowsTheHostsSetting) {
  auto* hostSynth = HubObject<I_SynthLibConfigInfoMgr>(host.projectData, kHubSynthLibConfig);
  ASSERT_NE(hostSynth, nullptr);
  hostSynth->SetSupportGPIO_SPI(1);
  build->RefreshProgramInfoNow(0);
  EXPECT_EQ(Last().cellCount, 30);
  EXPECT_EQ(Last().rowCount, 8);
  hostSynth->SetSupportGPIO_SPI(2);
  build->RefreshProgramInfoNow(0);
  EXPECT_EQ(Last().cellCount, 27);
}

// Step 27: the stale mark from the build's result, the map's figures
// (which win over the project file's), and after a good build the
// resources' sizes, sums and share.
TEST_F(ProgramInfoTest, TheEndOfABuildReadsTheMapAndSumsTheResources) {
  scratch.Write("Talk.prj", "[ProgramInfo]\nUsedROM = 5000\nExtUsedROM = 3000\n");
  build->RefreshProgramInfoNow(0);
  EXPECT_STREQ(Last().cells[9].text, "5000");  // from the project file while the figure is 0

  env.Kind(kFolderInternalSource).linked = 1;
  build->GetCurrentOptions()->m_upLinkedFileName = (scratch.Path() + "Talk").c_str();
  C_BuildObjectPipelineSteps steps(*build);
  const std::string output = steps.GetInternalOutput();
  ASSERT_FALSE(output.empty());
  scratch.Write(C_CUFilePath(output.c_str()).GetName().GetText() + std::string(".map"),
                "External End Address = 818000H\nTotal size of used memory in internal ROM ( 40000 bytes)\n");
  // Two resources of the build with their converted sizes; a third entry
  // that the build did not convert keeps its size.
  for (const auto& [key, size] : std::map<std::string, int32_t>{{"/snd/a.wav", 1000}, {"/snd/b.wav", 500}}) {
    I_PrjStatResInfo* info = host.projectData.AddResInfo(key.c_str(), nullptr, 0);
    ASSERT_NE(info, nullptr);
    MainPartOf(info)->SetConvertedSize(size);
  }
  Entry* a = manager.entries.Add("/SND/A.WAV", 2, 0, 0);
  Entry* b = manager.entries.Add("/snd/b.wav", 2, 1, 0);
  manager.entries.Add("/snd/c.wav", 2, 0, 250);

  EXPECT_EQ(steps.WriteProgramInformation(1), kStepDone);  // a failed build: figures only
  EXPECT_STREQ(Last().cells[0].text, "*3.8%");
  EXPECT_STREQ(Last().cells[9].text, "40000");
  EXPECT_EQ(a->size, 0);

  EXPECT_EQ(steps.WriteProgramInformation(0), kStepDone);
  EXPECT_EQ(a->size, 1000);
  EXPECT_EQ(b->size, 500);
  EXPECT_EQ(build->GetResourceTotal(0), 1250);
  EXPECT_EQ(build->GetResourceTotal(1), 500);
  EXPECT_EQ(build->GetProgramUsed(0), 40000 - 1250);
  EXPECT_EQ(build->GetProgramUsed(1), 0x8000 - 500);
  EXPECT_EQ(manager.shares, std::vector<int32_t>{1250 * 100 / kTotal});
  EXPECT_STREQ(Last().cells[0].text, "3.8%");
  EXPECT_STREQ(Last().cells[20].text, "1250(0.1%)");
}

// A tool message that the services let through is followed by the report
// alone: the services are not asked to look at the settings again.
TEST_F(ProgramInfoTest, AToolMessageWritesTheReportWithoutForwardingToTheServices) {
  std::vector<std::string> calls;
  ForwardCueWeave cueWeave(calls);
  ForwardFlexpin flexpin(calls);
  build->HoldServices(&cueWeave, &flexpin);
  Lifecycle(*build).SetProjectMode(2);
  char buffer[1024] = "keep";
  EXPECT_EQ(build->OnToolMessage(5, buffer, "a Error: b"), 1);
  build->ReleaseHeldServices();
  EXPECT_EQ(calls, std::vector<std::string>{});
  EXPECT_STREQ(buffer, "keep");
  EXPECT_EQ(host.window.programInfos.size(), 1u);
}

// Applying the options makes the report and the resources' ROM share again
// only when the report is stale (the chip changed).
TEST_F(ProgramInfoTest, ApplyingTheOptionsRefreshesOnlyAStaleReport) {
  manager.entries.Add("/snd/c.wav", 2, 0, 250);
  build->ApplyOptions(&host.project);  // takes the chip name
  build->RefreshProgramInfoNow(0);
  const struct {
    const char* chip;
    size_t reports, shares;
  } cases[] = {{"K640L330", 0, 0}, {"k640l330", 0, 0}, {"K640H330", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    host.project.chip = host.project.variant = c.chip;
    host.window.programInfos.clear();
    manager.shares.clear();
    build->ApplyOptions(&host.project);
    EXPECT_EQ(host.window.programInfos.size(), c.reports);
    EXPECT_EQ(manager.shares.size(), c.shares);
  }
}

// A resource the build placed that the manager does not list (a sound a
// source names through the include folders) still counts, where the build
// placed it; one the manager lists counts once, through its entry.
TEST_F(ProgramInfoTest, ResourcesTheManagerDoesNotListCountWhereTheyWerePlaced) {
  env.Kind(kFolderInternalSource).linked = 1;
  build->GetCurrentOptions()->m_upLinkedFileName = (scratch.Path() + "Talk").c_str();
  C_BuildObjectPipelineSteps steps(*build);
  const struct {
    const char* key;
    int32_t flags, memory, size;
  } records[] = {
      {"/snd/listed.wav", kResFlagAssemble, 0, 1000},    // counts through its entry
      {"/snd/hello.wav", kResFlagAssemble, 0, 1604},     // no entry: internal
      {"/snd/far.wav", kResFlagAssemble, 1, 700},        // no entry: external
      {"/snd/unplaced.wav", 0, 0, 999},                  // not taken into the build
  };
  for (const auto& r : records) {
    I_PrjStatResUIDInfo* part = MainPartOf(host.projectData.AddResInfo(r.key, nullptr, 0));
    ASSERT_NE(part, nullptr);
    part->SetFlagsWord(r.flags);
    part->SetMemory(r.memory);
    part->SetConvertedSize(r.size);
  }
  Entry* listed = manager.entries.Add("/snd/listed.wav", 2, 0, 0);
  EXPECT_EQ(steps.WriteProgramInformation(0), kStepDone);
  EXPECT_EQ(listed->size, 1000);
  EXPECT_EQ(build->GetResourceTotal(0), 1000 + 1604);
  EXPECT_EQ(build->GetResourceTotal(1), 700);
}

// The estimate: the named resources converted in a folder of its own, the
// sums over the manager's list, the hub's records gone, the figures stale.
TEST_F(ProgramInfoTest, TheEstimateConvertsAsideAndLeavesTheOutputFolderAlone) {
  // What a build left in the output folder, under the names an estimate
  // would give its binaries.
  host.outputFolder = scratch.Path() + "out/";
  platform::CreateDirectories(host.outputFolder);
  const std::string source = scratch.Write("a.wav", "RIFF");
  const std::string rbf = scratch.Write("out/a.wav.rbf", "build's binary");
  const std::string object = scratch.Write("out/a.wav.oc", "build's object");
  platform::FileTime rbfTime, objectTime;
  ASSERT_TRUE(platform::GetFileTime(rbf, &rbfTime) && platform::GetFileTime(object, &objectTime));
  build->GetInfoHub().AddResInfo("/earlier/record.wav", nullptr, 0);

  Entry* a = manager.entries.Add(source, 2, 0, 0);
  manager.entries.Add("/snd/ext.wav", 3, 1, 4096);         // counts, external
  manager.entries.Add("/snd/kind4.wav", 4, 0, 9999);       // kind 4: never counted
  manager.entries.Add("/snd/unused.wav", 2, 0, 7777, false);  // neither flag: not counted
  manager.settings.nscSupported = 1;
  C_CUStringList names;
  names.Add(source.c_str());
  build->EstimateResourceUsage(&names);

  ASSERT_EQ(converted.size(), 1u);
  EXPECT_EQ(converted[0].rfind(host.outputFolder, 0), std::string::npos) << converted[0];
  EXPECT_FALSE(platform::PathFileExists(C_CUFilePath(converted[0].c_str()).GetFolder().GetText()));
  EXPECT_EQ(ScratchFolder::Read(rbf), "build's binary");
  EXPECT_EQ(ScratchFolder::Read(object), "build's object");
  platform::FileTime rbfAfter, objectAfter;
  ASSERT_TRUE(platform::GetFileTime(rbf, &rbfAfter) && platform::GetFileTime(object, &objectAfter));
  EXPECT_EQ(rbfAfter.seconds, rbfTime.seconds);
  EXPECT_EQ(rbfAfter.nanoseconds, rbfTime.nanoseconds);
  EXPECT_EQ(objectAfter.nanoseconds, objectTime.nanoseconds);

  EXPECT_EQ(a->size, 300);
  EXPECT_EQ(build->GetResourceTotal(0), 300);
  EXPECT_EQ(build->GetResourceTotal(1), 4096);
  EXPECT_EQ(manager.shares, std::vector<int32_t>{0});
  EXPECT_EQ(build->GetInfoHub().GetResInfoList()->GetCount(), 0);
  EXPECT_EQ(build->GetProgramInfoStale(), 1);
  EXPECT_EQ(UsedRom(0), 300);
  EXPECT_EQ(UsedRom(1), 4096);
  EXPECT_STREQ(Last().cells[9].text, "300");
  EXPECT_EQ(Last().cells[0].text[0], '*');
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());
}

TEST_F(ProgramInfoTest, AnEmptyEstimateStillSumsAndReports) {
  manager.entries.Add("/snd/a.wav", 2, 0, 120);
  build->GetInfoHub().AddResInfo("/earlier/record.wav", nullptr, 0);
  C_CUStringList none;
  build->EstimateResourceUsage(&none);
  EXPECT_TRUE(converted.empty());
  EXPECT_EQ(build->GetResourceTotal(0), 120);
  EXPECT_EQ(build->GetInfoHub().GetResInfoList()->GetCount(), 0);
  ASSERT_EQ(host.window.programInfos.size(), 1u);
  EXPECT_STREQ(Last().cells[20].text, "120(0.0%)");
  EXPECT_EQ(Last().cells[0].text[0], '*');
}

// A voice's record takes its entry's sound properties, less those the
// chip lacks.
TEST_F(ProgramInfoTest, TheEstimateClearsSoundPropertiesTheChipLacks) {
  const std::string source = scratch.Write("v.wav", "RIFF");
  manager.entries.Add(source, 2, 0, 0);
  std::vector<ResSettingsRecord> seen;
  build->SetResourceConverterFactory([&] {
    struct Peek : SizeConverters {
      Peek(std::vector<std::string>* t, std::vector<ResSettingsRecord>* s) : SizeConverters(t, 10), seen(s) {}
      bool ConvertFile(const char* chip, platform::HWND owner, I_ModuleStatInfoMgr* hub, const char* source,
                       const char* target, int32_t type) override {
        seen->push_back(*hub->FindResInfo(source)->GetSettingsRecord());
        return SizeConverters::ConvertFile(chip, owner, hub, source, target, type);
      }
      std::vector<ResSettingsRecord>* seen;
    };
    return std::make_unique<Peek>(&converted, &seen);
  });
  const struct {
    int32_t nsc, vel;
    int32_t nscSwitch, nscLevel, velLevel;
  } cases[] = {{1, 1, 1, 7, 3}, {0, 1, 0, 0, 3}, {1, 0, 1, 7, 0}};
  for (const auto& c : cases) {
    manager.settings.nscSupported = c.nsc;
    manager.settings.velSupported = c.vel;
    C_CUStringList names;
    names.Add(source.c_str());
    build->EstimateResourceUsage(&names);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().NscSwitch, c.nscSwitch);
    EXPECT_EQ(seen.back().NscLevel, c.nscLevel);
    EXPECT_EQ(seen.back().VelLevel, c.velLevel);
  }
}

TEST_F(ProgramInfoTest, NoEstimateWithoutAResourceManager) {
  build->ExchangeResourceManager(nullptr);
  C_CUStringList names;
  names.Add("/snd/a.wav");
  build->EstimateResourceUsage(&names);
  EXPECT_TRUE(host.window.programInfos.empty());
  EXPECT_TRUE(host.window.lines.empty());
  build->ExchangeResourceManager(&manager);
}

// The services' callback reaches the attached build object.
TEST_F(ProgramInfoTest, TheServicesCallbackRefreshesTheCurrentBuild) {
  EXPECT_EQ(C_IDEBuildK640::OnCueWeaveRefresh(), 1);
  EXPECT_EQ(host.window.programInfos.size(), 1u);
}

}  // namespace

namespace {

// Many names convert in groups, but read as one conversion: one opening
// line, one closing empty line, every size summed.
TEST_F(ProgramInfoTest, ManyNamesReadAsOneConversion) {
  C_CUStringList names;
  for (int i = 0; i < 300; ++i) {
    const std::string source = scratch.Write("s" + std::to_string(i) + ".wav", "RIFF");
    manager.entries.Add(source, 2, 0, 0);
    names.Add(source.c_str());
  }
  build->EstimateResourceUsage(&names);
  EXPECT_EQ(converted.size(), 300u);
  EXPECT_EQ(build->GetResourceTotal(0), 300 * 300);
  EXPECT_EQ(host.window.Texts(), (std::vector<std::string>{"Resource converting...", ""}));
}

}  // namespace
