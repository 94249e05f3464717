// The build object and its options: Attach makes the current and the
// edited options named after the project, OpenProject and SaveProject read
// and write them through the project file (unchanged options write the file
// back byte for byte), and options changed through the build are saved.
// The same runs through the real build library.
#include "FakeBuildHost.h"

#include "engine/IDEBuildK640.h"
#include "common/ScratchFolder.h"
#include "interfaces/outside/VaResMgr.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <string>

using namespace buildtest;

namespace {

// A project file holding every key the options write, each in the form in
// which they write it (paths as "relative,absolute").
std::string ProjectText(const std::string& folder) {
  // The synthesis library that the options name is there, so that the
  // library check of an open keeps it.
  std::filesystem::create_directories(folder + "lib");
  platform::WriteWholeFile(folder + "lib/Synth.lic", "lib");
  return "[Project]\nVersion = 2.1\nMelodyFileName = Tune\nLibraryVersion = 65537\n"
         "[UPLinker]\nLinkedFileName = Speech\nIsMapFile = 1\nIsListFile = 1\n"
         "LibraryName1 = Voice.lib\nLibraryName2 = Keys.lib\n"
         "[SPLinker]\nLinkedFileName = Sub\nIsMapFile = 0\nIsListFile = 1\n"
         "[BuildOption]\nMapFileWithRefTable = 1\nListFileWithRefTable = 0\n"
         "UseSynthlibFile = 1\nDefineVariables1 = DEMO\nSynthlibFile = lib/Synth.lic," +
         folder + "lib/Synth.lic\nSysClockFreq = 8000000\nSecondSysClockFreq = 4000000\n"
         "PlayBackFreq = 12544\nUserCmdSrcFile = cmd/User.inc," + folder +
         "cmd/User.inc\nUserCmdSrcLineNo = 3\nUserCmdMaxIndexNo = 4\nExtShiftByteSize = 1\n"
         "IntShiftByteSize = 2\nExtProgramBeforeRes = 0\nBuildWithCWFKernelDisclosure = 0\n"
         "ReloadCWFKernelFromTemplate = 1\nPitchUpperBound = 88\n"
         "[Chip]\nName = K640L330\n";
}

// The file as the ini writer lays it out when nothing is changed.
std::string Normalised(const std::string& path) {
  C_CUIniFile ini(path.c_str());
  EXPECT_TRUE(ini.Load());
  EXPECT_TRUE(ini.Save());
  return ScratchFolder::Read(path);
}

// What SaveProject adds to a project that has not been built yet.
const std::string kProgramInfo = "[ProgramInfo]\nExtUsedROM = 0\nUsedROM = 0\n\n";

class BuildOptionsThroughTheBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    path = scratch.Write("Talk.prj", ProjectText(scratch.Path()));
    original = Normalised(path);
    // The host's project names the linked output as the file does.
    host.project.outputName = "Speech";
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName(path.c_str());
    build->Attach(&host, &projectFile);
    store.SetFileName(path.c_str());
    ASSERT_TRUE(store.Load());
  }
  void TearDown() override {
    if (build) build->Release();
  }

  BoxRecorder boxes;
  ScratchFolder scratch;
  std::string path;
  std::string original;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_CUIniFile store;
  C_IDEBuildK640* build = nullptr;
};

TEST_F(BuildOptionsThroughTheBuild, AttachMakesBothOptionsNamedAfterTheProject) {
  C_IDEBuildOptionsK640* current = build->GetCurrentOptions();
  ASSERT_NE(current, nullptr);
  ASSERT_NE(build->GetEditedOptions(), nullptr);
  EXPECT_NE(static_cast<void*>(current), static_cast<void*>(build->GetEditedOptions()));
  EXPECT_EQ(build->GetOptions(), current);
  EXPECT_EQ(current->m_upLinkedFileName, "Talk");
  EXPECT_EQ(current->m_melodyFileName, "Talk");

  // A second Attach starts with fresh options (the first ones are freed).
  current->m_upLinkedFileName = "Changed";
  build->Attach(&host, &projectFile);
  EXPECT_EQ(build->GetCurrentOptions()->m_upLinkedFileName, "Talk");
}

TEST_F(BuildOptionsThroughTheBuild, OpenAndSaveUnchangedWritesTheSameBytes) {
  ASSERT_EQ(build->OpenProject(&store), 1);
  C_IDEBuildOptionsK640* current = build->GetCurrentOptions();
  EXPECT_EQ(current->m_upLinkedFileName, "Speech");
  EXPECT_EQ(current->m_userCmdSrcFile, scratch / "cmd/User.inc");
  EXPECT_EQ(current->m_pitchUpperBound, 88);
  ASSERT_EQ(build->SaveProject(&store), 1);
  ASSERT_TRUE(store.Save());
  // Saving adds only the used-ROM figures of the last build.
  EXPECT_EQ(ScratchFolder::Read(path), original + kProgramInfo);
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());
}

TEST_F(BuildOptionsThroughTheBuild, OptionsChangedThroughTheBuildAreSaved) {
  ASSERT_EQ(build->OpenProject(&store), 1);
  C_IDEBuildOptionsK640* current = build->GetCurrentOptions();
  current->m_playBackFreq = 16000;
  current->m_upLibraryNames.RemoveAll();
  current->m_defineVariables.Add("EXTRA");
  ASSERT_EQ(build->SaveProject(&store), 1);
  ASSERT_TRUE(store.Save());

  C_CUIniFile reread(path.c_str());
  ASSERT_TRUE(reread.Load());
  EXPECT_EQ(reread.GetInt("BuildOption", "PlayBackFreq", 0), 16000);
  EXPECT_EQ(reread.GetString("UPLinker", "LibraryName1", 0, 0), nullptr);
  EXPECT_STREQ(reread.GetString("BuildOption", "DefineVariables2", 0, 0), "EXTRA");
  // Sections that are not the options' own are left as they were.
  EXPECT_STREQ(reread.GetString("Chip", "Name", 0, 0), "K640L330");
  EXPECT_STREQ(reread.GetString("Project", "Version", 0, 0), "2.1");
}

// The internal source folder's linked output is named by the current
// options' output base name; other folders have none.
TEST_F(BuildOptionsThroughTheBuild, InternalOutputNameFollowsTheOutputBaseName) {
  ASSERT_EQ(build->OpenProject(&store), 1);
  env.Kind(kFolderInternalSource).linked = 1;
  env.Kind(kFolderExternalSource).linked = 1;
  C_CUString name;
  EXPECT_EQ(build->GetInternalOutputName(name, &env.Kind(kFolderInternalSource)), "Speech.bin");
  build->GetCurrentOptions()->m_upLinkedFileName = "Other";
  EXPECT_EQ(build->GetInternalOutputName(name, &env.Kind(kFolderInternalSource)), "Other.bin");
  EXPECT_EQ(build->GetInternalOutputName(name, &env.Kind(kFolderExternalSource)), "");
}

// ---- Through the real build library ---------------------------------------

TEST(BuildLibraryOptions, OpensAndSavesAProjectUnchangedAndReleases) {
  BoxRecorder boxes;
  ScratchFolder scratch;
  const std::string path = scratch.Write("Talk.prj", ProjectText(scratch.Path()));
  const std::string original = Normalised(path);

  platform::HMODULE module = platform::LoadLibrary(va::test::BinDir("B720x.so"));
  ASSERT_NE(module, nullptr) << platform::GetLoadError();
  auto create = platform::GetProc<CreateBuildInstanceFn>(module, kCreateBuildInstanceName);
  ASSERT_NE(create, nullptr);
  {
    Environment env;
    Host host;
    C_CUIniFile projectFile;
    projectFile.SetFileName(path.c_str());
    I_Build* build = nullptr;
    ASSERT_EQ(create(&env, &build), 1);
    ASSERT_NE(build, nullptr);
    host.window.counter = build;
    host.project.outputName = "Speech";
    build->Attach(&host, &projectFile);
    C_CUIniFile store(path.c_str());
    ASSERT_TRUE(store.Load());
    EXPECT_EQ(build->OpenProject(&store), 1);
    EXPECT_EQ(build->SaveProject(&store), 1);
    EXPECT_TRUE(store.Save());
    EXPECT_EQ(ScratchFolder::Read(path), original + kProgramInfo);
    EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());

    // The resource manager beside the library was made at construction and
    // given the host's window at Attach: its lines reach the host.
    auto* build2 = static_cast<I_Build2*>(build);
    I_VaResMgr* resources = build2->GetResourceList();
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(resources->Open(""), 0);
    EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
              std::vector<std::string>{"Error: No resource definition file given."});
    build->Release();
  }
  platform::FreeLibrary(module);
}

}  // namespace
