// The build object over a copy of the example, with the services and the
// chip groups beside the build library. Lock and unlock: the package is a
// zip that the system's tools accept and whose entries equal the project's
// files; an unlock restores what was deleted and asks before replacing what
// was changed; a package whose entries name other places changes nothing
// there. Then the build's steps around the CueWeave source, the chip
// change and what opening a project hands the project data.
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/InstrumentIndexInfo.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "common/ModuleHandle.h"
#include "platform/Dialog.h"
#include "platform/File.h"
#include "platform/MessageBox.h"
#include "tests/engine/FakeBuildHost.h"

#include "common/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace buildtest;

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class ServicesBesideTheLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // The build object looks for its services beside the build library.
    module = platform::LoadLibrary(va::test::BinDir("B720x.so"));
    ASSERT_NE(module, nullptr) << platform::GetLoadError();
    saved = CUGetModuleHandle();
    CUSetModuleHandle(module);
    fs::copy(va::test::SourceDir("examples/demo"), demo, fs::copy_options::recursive);
    fs::create_directories(demo + "Sub");
    ASSERT_TRUE(platform::WriteWholeFile(demo + "Sub/Main.asm", "; the second Main\n"));
    fs::create_directories(root / "Sounds");
    ASSERT_TRUE(platform::WriteWholeFile(root / "Sounds/Hello.wav", "RIFF"));
    env.Kind(kFolderInternalSource).files = {demo + "Main.asm", demo + "Sub/Main.asm"};
    // A listed file outside the project's folder.
    env.Kind(kFolderInternalResource).files = {demo + "../Sounds/Hello.wav"};
    projectFile.SetFileName((demo + "Demo.prj").c_str());
    ASSERT_TRUE(projectFile.Load());
    build = new C_IDEBuildK640(&env);
    build->Attach(&host, &projectFile);
    ASSERT_EQ(build->OpenProject(&projectFile), 1);
    host.window.lines.clear();
  }
  void TearDown() override {
    if (build) build->Release();
    CUSetModuleHandle(saved);
    if (module) platform::FreeLibrary(module);
  }

  std::string Package() const { return demo + "ZipLocked/Demo.WZP"; }

  // The host's synthesis-library configuration and CueWeave settings, as
  // the project data hands them out.
  I_SynthLibConfigInfoMgr* SynthConfig() {
    void* object = nullptr;
    host.projectData.QueryInterface(kHubSynthLibConfig, &object);
    return static_cast<I_SynthLibConfigInfoMgr*>(object);
  }
  I_CueWeaveInfoMgr2* CueWeaveSettings() {
    void* object = nullptr;
    host.projectData.QueryInterface(kHubCueWeaveInfo, &object);
    return static_cast<I_CueWeaveInfoMgr2*>(object);
  }

  BoxRecorder boxes;
  ScratchFolder root;
  std::string demo = root / "demo/";
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  platform::HMODULE module = nullptr;
  platform::HMODULE saved = nullptr;
};

TEST_F(ServicesBesideTheLibrary, TheLockPacksAZipOfTheProjectsFilesAndTheUnlockRestoresThem) {
  ASSERT_EQ(build->LockProject(), 1) << ::testing::PrintToString(host.window.Texts());
  ASSERT_TRUE(platform::FileExists(Package()));
  EXPECT_EQ(Shell("unzip -t '" + Package() + "'"), 0);
  EXPECT_EQ(Shell("zipinfo '" + Package() + "'"), 0);
  // Each entry equals its file; the two files named Main.asm are both there.
  const std::string unpacked = root / "unpacked/";
  ASSERT_EQ(Shell("unzip -o -d '" + unpacked + "' '" + Package() + "'"), 0);
  std::vector<std::string> entries = platform::ListDirectory(unpacked);
  int mains = 0;
  for (const std::string& entry : entries) {
    if (entry.rfind("Main", 0) != 0) continue;
    ++mains;
    const bool first = Shell("cmp '" + unpacked + entry + "' '" + demo + "Main.asm'") == 0;
    const bool second = Shell("cmp '" + unpacked + entry + "' '" + demo + "Sub/Main.asm'") == 0;
    EXPECT_NE(first, second) << entry;
  }
  EXPECT_EQ(mains, 2) << ::testing::PrintToString(entries);
  EXPECT_EQ(Shell("cmp '" + unpacked + "Hello.wav' '" + (root / "Sounds/Hello.wav") + "'"), 0);

  // The objects were never built: the lock said so and packed the rest.
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), 3u)
      << ::testing::PrintToString(host.window.Texts(OUTPUT_ERROR));
  host.window.lines.clear();

  // One file deleted, one changed; the user keeps the changed one.
  ASSERT_TRUE(platform::DeleteFile(demo + "Sub/Main.asm"));
  ASSERT_TRUE(platform::SetReadOnly(demo + "Main.asm", false));
  ASSERT_TRUE(platform::WriteWholeFile(demo + "Main.asm", "; changed\n"));
  platform::FileTime later;
  ASSERT_TRUE(platform::GetFileTime(demo + "Main.asm", &later));
  later.seconds += 60;
  ASSERT_TRUE(platform::SetFileTime(demo + "Main.asm", later));
  ASSERT_TRUE(platform::SetReadOnly(demo + "Main.asm", true));
  boxes.boxes.clear();
  platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& box) {
    boxes.boxes.push_back(box.caption + ": " + box.text);
    return platform::IDNO;
  });
  EXPECT_EQ(build->UnlockProject(), 1) << ::testing::PrintToString(boxes.boxes);
  EXPECT_EQ(ScratchFolder::Read(demo + "Sub/Main.asm"), "; the second Main\n");
  EXPECT_EQ(ScratchFolder::Read(demo + "Main.asm"), "; changed\n");
  EXPECT_FALSE(platform::IsReadOnly(demo + "Main.asm"));
  EXPECT_FALSE(platform::IsReadOnly(demo + "Sub/Main.asm"));
  EXPECT_EQ(std::count(boxes.boxes.begin(), boxes.boxes.end(),
                       "Builder: File '" + demo + "Main.asm' exists. Replace it with original file?"),
            1);
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty())
      << ::testing::PrintToString(host.window.Texts(OUTPUT_ERROR));
}

TEST_F(ServicesBesideTheLibrary, EntriesNamingOtherPlacesChangeNothingThere) {
  fs::create_directories(demo + "ZipLocked");
  ASSERT_TRUE(platform::DeleteFile(root / "Sounds/Hello.wav"));
  const std::string stray = root / "stray.txt";
  // A package made by hand: an entry that climbs out of its folder, one
  // whose original path the project does not list, and one it lists.
  const std::string script =
      "import zipfile, sys\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w')\n"
      "def add(name, data, comment):\n"
      "    info = zipfile.ZipInfo(name)\n"
      "    info.comment = comment.encode()\n"
      "    z.writestr(info, data)\n"
      "add('../x', 'climbs', sys.argv[2] + 'x')\n"
      "add('y.txt', 'unlisted', sys.argv[3])\n"
      "add('Hello.wav', 'RIFF', sys.argv[2] + 'demo/../Sounds/Hello.wav')\n"
      "z.close()\n";
  ASSERT_TRUE(platform::WriteWholeFile(root / "make.py", script));
  ASSERT_EQ(Shell("python3 '" + (root / "make.py") + "' '" + Package() + "' '" + root.Path() + "' '" +
                stray + "'"),
            0);
  EXPECT_EQ(build->UnpackLockedProject(1), 1);
  EXPECT_FALSE(platform::PathFileExists(root / "x"));
  EXPECT_FALSE(platform::PathFileExists(demo + "x"));
  EXPECT_FALSE(platform::PathFileExists(stray));
  EXPECT_EQ(ScratchFolder::Read(root / "Sounds/Hello.wav"), "RIFF");
  EXPECT_FALSE(platform::IsReadOnly(root / "Sounds/Hello.wav"));
  EXPECT_EQ(host.window.Texts(OUTPUT_WARNING).size(), 2u)
      << ::testing::PrintToString(host.window.Texts(OUTPUT_WARNING));
}

TEST_F(ServicesBesideTheLibrary, AFileInThePackagesFolderPlaceFailsTheLock) {
  ASSERT_TRUE(platform::WriteWholeFile(demo + "ZipLocked", "not a folder"));
  EXPECT_EQ(build->LockProject(), 0);
  const std::vector<std::string> errors = host.window.Texts(OUTPUT_ERROR);
  EXPECT_EQ(std::count_if(errors.begin(), errors.end(),
                          [](const std::string& line) {
                            return line.find("was not made: its folder") != std::string::npos;
                          }),
            1)
      << ::testing::PrintToString(errors);
  EXPECT_EQ(ScratchFolder::Read(demo + "ZipLocked"), "not a folder");
  EXPECT_FALSE(platform::IsReadOnly(demo + "Main.asm")) << "the lock is undone";
}

// A package holds at most 65,535 entries: a longer list is refused before
// anything is written, and neither a refused nor a failed pack touches the
// package made before.
TEST_F(ServicesBesideTheLibrary, ARefusedOrFailedPackKeepsThePreviousPackage) {
  const std::string package = Package();
  // The one real file, and empty entries (packed as nothing) up to a count.
  const auto pack = [&](int32_t count) {
    C_CUStringList files;
    files.Add((demo + "Main.asm").c_str());
    while (files.GetCount() < count) files.Add("");
    return build->PackLockedProject(&files, package.c_str());
  };
  ASSERT_EQ(pack(65535), 1) << ::testing::PrintToString(host.window.Texts(OUTPUT_ERROR));
  const std::string made = ScratchFolder::Read(package);
  ASSERT_FALSE(made.empty());
  ASSERT_TRUE(platform::WriteWholeFile(demo + "Main.asm", "; changed since the lock\n"));

  struct Row {
    const char* what;
    std::function<void()> arrange;
    int32_t count;
    std::string error;
  };
  const Row rows[] = {
      {"one file too many", [] {}, 65536,
       "Error: The package " + package +
           " was not made: a package holds at most 65535 files, the project has 65536."},
      {"a folder where the new package is made",
       [&] { fs::create_directories(package + ".new/inner"); }, 1,
       "Error: The package " + package + " was not made: it cannot be created."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    row.arrange();
    host.window.lines.clear();
    EXPECT_EQ(pack(row.count), 0);
    EXPECT_EQ(host.window.Texts(OUTPUT_ERROR), std::vector<std::string>{row.error});
    EXPECT_EQ(ScratchFolder::Read(package), made);
  }
  // Once the place is free again the package follows the project.
  fs::remove_all(package + ".new");
  EXPECT_EQ(pack(1), 1);
  EXPECT_NE(ScratchFolder::Read(package), made);
}

TEST_F(ServicesBesideTheLibrary, ARestoreThatCannotWriteSaysSo) {
  fs::create_directories(demo + "Taken.asm/inner");
  boxes.boxes.clear();
  platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest&) { return platform::IDYES; });
  EXPECT_EQ(build->RestoreFile((demo + "Main.asm").c_str(), (demo + "Taken.asm").c_str(), 1), 1);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: The file " + demo + "Taken.asm could not be restored from " +
                                     demo + "Main.asm."});
  EXPECT_TRUE(fs::is_directory(demo + "Taken.asm/inner"));
}

}  // namespace

namespace {

// The build's own steps around the CueWeave source: the settings' refresh
// (step 15) and the kernel copied from its template for assembling (16.1);
// the CT source of a library that is not licensed is left alone (14).
TEST_F(ServicesBesideTheLibrary, TheBuildStepsAroundTheCueWeaveSource) {
  host.project.projectType = 2;
  ASSERT_EQ(build->OpenProject(&projectFile), 1);
  C_BuildObjectPipelineSteps steps(*build);
  void* object = nullptr;
  host.projectData.QueryInterface(kHubCueWeaveInfo2, &object);
  auto* settings = static_cast<I_CueWeaveInfoMgr2*>(object);
  ASSERT_NE(settings, nullptr);
  settings->SetVoltageLevelMask(0x5);
  EXPECT_EQ(steps.RefreshCueWeaveSettings(), kStepDone);
  EXPECT_EQ(settings->GetVoltageLevelMask(), 0u);

  EXPECT_EQ(steps.PrepareLibrarySource(), kStepDone);
  EXPECT_FALSE(platform::PathFileExists(demo + "CTK640.asm"));

  host.window.lines.clear();
  // The kernel is copied; the test folders name no assembler library, so
  // its assembling, the internal folder's like any source's, fails with
  // that line.
  EXPECT_EQ(steps.AssembleCueWeaveSource(), kStepFailed);
  EXPECT_EQ(ScratchFolder::Read(demo + "CWKernel.asm"),
            ScratchFolder::Read(va::test::BinDir("CWFTemplates/K640/CWKernel.asm")));
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{
                "Error: No assembler library for chip [K640L330] in folder [[Internal Asm Folder]]."});
}

// The instrument index table lives in the project: a normal build keeps
// what earlier translations registered (sources that are up to date are not
// translated again), a rebuild-all starts it empty, since every source
// registers its indexes anew.
TEST_F(ServicesBesideTheLibrary, ARebuildAllStartsTheInstrumentIndexesAfresh) {
  void* object = nullptr;
  ASSERT_TRUE(host.projectData.QueryInterface(kHubInstrumentIndexInfo, &object));
  auto* indexes = static_cast<I_InstrumentIndexInfo*>(object);
  C_BuildObjectPipelineSteps steps(*build);
  for (const int32_t rebuildAll : {0, 1}) {
    ASSERT_EQ(indexes->SetIndex(3, "a.ins", 0), 1);
    ASSERT_EQ(indexes->SetIndex(200, "b.ins", 0), 1);
    int32_t rebuild = rebuildAll;
    EXPECT_EQ(steps.PrepareBuild(&rebuild), kStepDone);
    EXPECT_EQ(indexes->IsIndexUsed(3), rebuildAll ? 0 : 1) << rebuildAll;
    EXPECT_EQ(indexes->IsIndexUsed(200), rebuildAll ? 0 : 1) << rebuildAll;
  }
}

}  // namespace

namespace {

// The main window's record of the chip-change notices.
class MainWindow : public platform::Window {
 public:
  platform::LRESULT WindowProc(platform::UINT msg, platform::WPARAM wParam, platform::LPARAM) override {
    if (msg == platform::WM_USER + 104) notices.push_back(static_cast<int>(wParam));
    return 0;
  }
  std::vector<int> notices;
};

// A chip of the same body keeps the project; any other chip, or the same
// chip in another case, is told to the main window only when it is not
// related.
TEST_F(ServicesBesideTheLibrary, AChangeToAnUnrelatedChipIsToldToTheMainWindow) {
  MainWindow main;
  platform::SetMainWindow(&main);
  EXPECT_EQ(build->ChangeChip("K640L330", "k640l330"), 1);
  EXPECT_EQ(build->ChangeChip("K640L330", "K720L330"), 1);
  EXPECT_TRUE(main.notices.empty());
  EXPECT_EQ(build->ChangeChip("K640L330", "R720D"), 1);
  EXPECT_EQ(main.notices, std::vector<int>{6});
  platform::SetMainWindow(nullptr);
}

}  // namespace

namespace {

// What opening and creating a project hand the project data: the chip's
// entry for the options' synthesis library (its flags as the capability,
// its sub-project flag showing the IDT folder), and for a new project the
// library file's name with the CueWeave settings' starting flags.
TEST_F(ServicesBesideTheLibrary, TheSynthesisLibraryEntryReachesTheProjectData) {
  I_SynthLibConfigInfoMgr* config = SynthConfig();
  I_CueWeaveInfoMgr2* settings = CueWeaveSettings();
  ASSERT_TRUE(config && settings);
  EXPECT_EQ(config->GetCapability(), 0x6);  // the chip table's flags of ZSynK640x.lib
  EXPECT_EQ(env.Kind(kFolderExternalSubProject).enabled, 1);

  config->SetISCueWeave(1);
  EXPECT_EQ(build->NewProject(&projectFile), 1);
  EXPECT_EQ(settings->GetOptionalFunctionFlag(), 32);
  EXPECT_STREQ(settings->GetSynthesisLibrary(), "ZSynK640x.lib");
  EXPECT_EQ(config->GetISCueWeave(), 0);
  EXPECT_EQ(std::string(build->GetCurrentOptions()->m_synthLibFile), va::test::BinDir("Lib/K640/ZSynK640x.lib"));
}

}  // namespace

namespace {

// A CueWeave project holds the Flexpin utility beside the CueWeave
// builder: its page opens (an opened project loads it for the page), the
// close of slot 62 reaches it, and a project of another kind lets it go.
TEST_F(ServicesBesideTheLibrary, ACueWeaveProjectHoldsTheFlexpinUtility) {
  const auto pageLines = [this] {
    std::vector<std::string> lines;
    for (const std::string& line : host.window.Texts()) {
      if (line.find("I/O Settings page of") != std::string::npos) lines.push_back(line);
    }
    return lines;
  };
  host.project.projectType = 2;
  // An opened project's page loads the services it needs.
  ASSERT_EQ(build->OpenProject(&projectFile), 1);
  host.window.lines.clear();
  EXPECT_EQ(build->OpenServicePage("I/O Settings"), 1);
  EXPECT_EQ(pageLines().size(), 1u) << ::testing::PrintToString(host.window.Texts());
  ASSERT_EQ(build->NewProject(&projectFile), 1);
  const int32_t held = build->GetHeldServiceCount();
  host.window.lines.clear();
  EXPECT_EQ(build->OpenServicePage("I/O Settings"), 1);
  EXPECT_EQ(pageLines().size(), 1u) << ::testing::PrintToString(host.window.Texts());
  build->ForwardToServices(7);
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty())
      << ::testing::PrintToString(host.window.Texts(OUTPUT_ERROR));
  // Closed, the utility has no chip to show a page for.
  build->CloseServices();
  host.window.lines.clear();
  EXPECT_EQ(build->OpenServicePage("I/O Settings"), 0);
  EXPECT_TRUE(pageLines().empty());

  host.project.projectType = 0;
  ASSERT_EQ(build->NewProject(&projectFile), 1);
  EXPECT_LT(build->GetHeldServiceCount(), held);
  host.window.lines.clear();
  EXPECT_EQ(build->OpenServicePage("I/O Settings"), 0);
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());
}

// The library modules (slot 47): the synthesis service's, then in a
// CueWeave project the CueWeave builder's, each named for the project's
// libraries, joined with commas; a result that does not fit the caller's
// buffer is an error line with the size it needs, never an overrun.
TEST_F(ServicesBesideTheLibrary, TheLibraryModulesOfBothServicesJoinInTheCallersBuffer) {
  const std::string longName(2990, 'L');
  const struct {
    int32_t projectType;
    std::vector<std::string> libraries;
    int32_t bufferSize;
    int32_t result;
    std::string modules;
    std::string error;  // the error line when the names do not fit
  } cases[] = {
      {0, {"Lib/Speech.lib", " Tones.LIB"}, 260, 1, "ZSynCore,Speech,Tones", ""},
      {0, {}, 260, 1, "ZSynCore", ""},
      {2, {"Speech.lib"}, 260, 1, "ZSynCore,Speech,CWKernel,Speech_CW", ""},
      // The service's own buffer is the caller's size: it refuses.
      {0, {"Speech.lib"}, 9, 0, "", "Error: ZSynK640x: the module names need 16 bytes"},
      // Two answers of about 3,000 characters each: each fits the buffer
      // on its own, the two together do not.
      {2, {longName + ".lib"}, 4096, 0, "",
       "Error: The library modules need a buffer of 6003 bytes; it holds 4096."},
      {2, {longName + ".lib"}, 8192, 1, "ZSynCore," + longName + ",CWKernel," + longName + "_CW", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bufferSize);
    host.project.projectType = c.projectType;
    ASSERT_EQ(build->OpenProject(&projectFile), 1);
    C_CUStringList& libraries = build->GetCurrentOptions()->m_upLibraryNames;
    libraries.RemoveAll();
    for (const std::string& name : c.libraries) libraries.Add(name.c_str());
    host.window.lines.clear();
    std::vector<char> buffer(static_cast<size_t>(c.bufferSize), 'x');
    EXPECT_EQ(build->GetLibraryModules(0, 0, buffer.data(), c.bufferSize), c.result);
    EXPECT_EQ(std::string(buffer.data()), c.modules);
    EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
              c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
  }
}

// A mask-option update that fails while the modules are asked for makes
// the answer 0 and leaves the caller's buffer as the last service wrote it,
// not the joined list.
class ServicesWithMaskOptions : public ServicesBesideTheLibrary {
 protected:
  void SetUp() override {
    provider.path = va::test::BinDir("MaskOption.so");
    env.maskProvider = &provider;
    ServicesBesideTheLibrary::SetUp();
  }
  void TearDown() override {
    platform::SetDialogRunner({});
    ServicesBesideTheLibrary::TearDown();
  }
  Resolver provider;
};

TEST_F(ServicesWithMaskOptions, AFailedMaskUpdateLeavesTheBufferAsTheServicesLeftIt) {
  host.project.projectType = 2;
  ASSERT_EQ(build->OpenProject(&projectFile), 1);
  C_CUStringList& libraries = build->GetCurrentOptions()->m_upLibraryNames;
  libraries.RemoveAll();
  libraries.Add("Speech.lib");
  char buffer[260];
  ASSERT_EQ(build->GetLibraryModules(0, 0, buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "ZSynCore,Speech,CWKernel,Speech_CW");

  build->PublishProjectInfo(1);  // a mask-option update is pending
  platform::SetDialogRunner([](platform::Dialog&) { return platform::IDCANCEL; });
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(build->GetLibraryModules(0, 0, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "CWKernel,Speech_CW");
}

// The services call the build back after each module list they give: the
// program information goes to the host window again. The synthesis
// service has the callback before its first list; the CueWeave builder
// gets it after its own, so it calls back from the second ask on.
TEST_F(ServicesBesideTheLibrary, TheServicesCallBackAfterTheirModuleListsAndTheInformationIsShown) {
  const struct {
    int32_t projectType;
    size_t firstAsk, secondAsk;  // program-information records each ask sends
  } cases[] = {{0, 1, 1}, {2, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.projectType);
    host.project.projectType = c.projectType;
    ASSERT_EQ(build->NewProject(&projectFile), 1);
    host.window.programInfos.clear();
    char buffer[260];
    ASSERT_EQ(build->GetLibraryModules(0, 0, buffer, sizeof buffer), 1)
        << ::testing::PrintToString(host.window.Texts());
    EXPECT_EQ(host.window.programInfos.size(), c.firstAsk);
    host.window.programInfos.clear();
    ASSERT_EQ(build->GetLibraryModules(0, 0, buffer, sizeof buffer), 1);
    EXPECT_EQ(host.window.programInfos.size(), c.secondAsk);
  }
  // A build object that is no longer the current one is not refreshed.
  build->Release();
  build = nullptr;
  host.window.programInfos.clear();
  EXPECT_EQ(C_IDEBuildK640::OnCueWeaveRefresh(), 1);
  EXPECT_TRUE(host.window.programInfos.empty());
}

// Publishing the project information hands the host's synthesis settings
// the page-0 user RAM of the user configuration, with what of it is left
// for RAM variables beside the firmware library's page-0 RAM, and the
// project data the system clock.
TEST_F(ServicesBesideTheLibrary, PublishingHandsThePageZeroRamAndTheClockToTheHost) {
  I_SynthLibConfigInfoMgr* config = SynthConfig();
  I_CueWeaveInfoMgr2* settings = CueWeaveSettings();
  ASSERT_TRUE(config && settings);
  const struct {
    const char* page0;
    int32_t libraryPage0;
    int32_t flag, size;
  } cases[] = {{"1", 0, 1, 32}, {"0", 0, 0, 0}, {"1", 240, 1, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page0) + " " + std::to_string(c.libraryPage0));
    config->SetFWLibUsedPage0RamSize(c.libraryPage0);
    ASSERT_TRUE(platform::WriteWholeFile(
        demo + "User_Configuration.ini",
        std::string("[UserConfigFile]\nVersion = FD,FF,FF,05\n[Page0UserRamConfig]\nPAGE0_USER_RAM = ") +
            c.page0 + "\nCWF_PAGE0_USER_RAM_SIZE = 32\n"));
    config->SetExtraValue4(-1);
    config->SetExtraValue5(-1);
    settings->SetSystemClockFrequency(0);
    EXPECT_EQ(build->PublishProjectInfo(0), 1);
    EXPECT_EQ(config->GetExtraValue4(), c.flag);
    EXPECT_EQ(config->GetExtraValue5(), c.size);
    // A K640 chip's clock is its mask option's; without one, the default.
    EXPECT_EQ(settings->GetSystemClockFrequency(), 6144000);
    EXPECT_EQ(host.projectData.GetFlag2(), 6144000);
  }
}

// The record of the opened files: once the host has published its project
// information, the firmware-library step of a CueWeave project makes the
// project's CueWeave source from its template when there is none, lists it
// in the internal folder and records it alone as the opened file. A source
// that exists is never replaced; without the published information
// nothing is recorded.
TEST_F(ServicesBesideTheLibrary, TheFirmwareStepRecordsTheOpenedCueWeaveSource) {
  host.project.projectType = 2;
  ASSERT_EQ(build->OpenProject(&projectFile), 1);
  const std::string source = demo + "Demo.cwf";
  auto opened = [&]() {
    std::vector<std::string> files;
    I_CUStringList* list = projectFile.GetStringList("OpenedFiles", "File", 0, 0);
    for (int32_t i = 0; i < list->GetCount(); ++i) files.emplace_back(list->GetAt(i));
    return files;
  };

  build->RunFirmwareLibraryStep();
  EXPECT_FALSE(platform::FileExists(source));
  EXPECT_TRUE(opened().empty());

  projectFile.SetString("OpenedFiles", "File1", "old1", 1, 0, 1);
  projectFile.SetString("OpenedFiles", "File2", "old2", 1, 0, 1);
  ASSERT_EQ(build->PublishProjectInfo(0), 1);
  build->RunFirmwareLibraryStep();
  const std::string made = ScratchFolder::Read(source);
  EXPECT_NE(made.find("K640L330"), std::string::npos) << made;
  EXPECT_EQ(opened(), std::vector<std::string>{source});
  const auto& files = env.Kind(kFolderInternalSource).files;
  EXPECT_EQ(std::count(files.begin(), files.end(), source), 1);

  ASSERT_TRUE(platform::WriteWholeFile(source, "; the user's own program\n"));
  build->RunFirmwareLibraryStep();
  EXPECT_EQ(ScratchFolder::Read(source), "; the user's own program\n");
  EXPECT_EQ(opened(), std::vector<std::string>{source});
}

}  // namespace

namespace {

// Every assembly's defines end with the chip configuration's, the lines of
// the chip definition include; the include itself is the system-source
// step's to write, not an assembly's.
TEST_F(ServicesBesideTheLibrary, TheChipConfigurationsDefinesEndEveryAssemblysList) {
  AsmParamBlock block{};
  build->FillAsmParams(&block, C_CUString((demo + "Main.asm").c_str()),
                       C_CUString((demo + "Output/Main.oc").c_str()), 1, 1);
  ASSERT_TRUE(block.asmContext && block.asmContext->options && block.asmContext->options->defineText);
  const std::string defines = block.asmContext->options->defineText;
  const std::string chipConfig =
      ",FW_FAMILY=\"K640\",FW_IRQ_MASK=10,FW_PAGE0_RESERVED=32,FW_RAM_SIZE=1024,FW_ROM_BANKS=32,"
      "FW_STACK_TOP=255";
  ASSERT_GE(defines.size(), chipConfig.size());
  EXPECT_EQ(defines.substr(defines.size() - chipConfig.size()), chipConfig) << defines;
  EXPECT_EQ(defines.rfind("DEMO_BOARD,", 0), 0u) << defines;
  EXPECT_FALSE(platform::PathFileExists(demo + "ChipSpecDefine.ini"));
  delete[] block.searchFolders;
}

}  // namespace
