// The build object's generated-source steps in pipeline order, through the
// assembler library stand-in: the play-by-index tables and the reserved
// ranges of the example's chip assembled into objects, a K630 main source
// that gains the index include and assembles with it from the include
// folders, and a table that cannot be written.
#include "FakeBuildHost.h"

#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/IDEBuildOptionsK640.h"
#include "common/ScratchFolder.h"  // tests/common
#include "interfaces/hub/SynthLibConfig.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

namespace fs = std::filesystem;

class GeneratedSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    out = scratch / "out/";
    src = scratch / "src/";
    fs::create_directories(out);
    fs::create_directories(src);
    host.outputFolder = out;
    host.project.intermediate = out;
    host.project.includeFolders = {out};
    assembler.path = va::test::BinDir("Asm720x.so");
    Folder& sources = env.Kind(kFolderInternalSource);
    sources.resolver = &assembler;
    sources.linked = 1;
    projectFile.SetFileName((src + "Talk.prj").c_str());
  }
  void TearDown() override {
    if (build) build->Release();
  }
  // The build object for a chip and a main source of that text.
  void Start(const char* chip, const std::string& mainText, int32_t midiFormat) {
    host.project.chip = host.project.variant = chip;
    env.Kind(kFolderInternalSource).files = {src + "main.asm"};
    // The template folders' files as a host names them (a build copies its
    // templates there).
    env.Kind(kFolderExternalSubProject).defaultExtension = ".idt";
    env.Kind(kFolderTemplate).defaultExtension = ".loc";
    ASSERT_TRUE(platform::WriteWholeFile(src + "main.asm", mainText));
    build = new C_IDEBuildK640(&env);
    build->Attach(&host, &projectFile);
    build->GetCurrentOptions()->m_upLinkedFileName = (out + "Talk").c_str();
    void* config = nullptr;
    ASSERT_TRUE(host.projectData.QueryInterface(kHubSynthLibConfig, &config));
    static_cast<I_SynthLibConfigInfoMgr*>(config)->SetMidiFormat(midiFormat);
    host.window.lines.clear();
  }
  static size_t SectionSize(const std::string& object, const char* name) {
    C_ObjReader reader;
    EXPECT_TRUE(reader.ReadFile(object)) << reader.Error();
    const int index = reader.FindSection(name);
    return index < 0 ? SIZE_MAX : reader.Sections()[static_cast<size_t>(index)].size;
  }

  ScratchFolder scratch;
  std::string out, src;
  BoxRecorder boxes;
  Environment env;
  Host host;
  Resolver assembler;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
};

TEST_F(GeneratedSteps, TheExampleChipsTablesAndReservedRangeBecomeObjects) {
  Start("K640L330", "\tCHIP\tK640\nStart:\tRTS\n", 1);
  C_BuildObjectPipelineSteps steps(*build);
  EXPECT_EQ(steps.GeneratePlayByIndexTables(), kStepDone);
  EXPECT_EQ(steps.AssemblePlayByIndexSources(), kStepDone);
  EXPECT_EQ(steps.GenerateMainInclude(), kStepDone);
  EXPECT_EQ(steps.WriteReservedRanges(), kStepDone);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR), std::vector<std::string>{});
  EXPECT_TRUE(boxes.boxes.empty());
  // The count word only: no equations, no external storage.
  EXPECT_EQ(SectionSize(out + "PlayByIndexInternal.oc", "INTERNAL_TABLE"), 2u);
  EXPECT_FALSE(platform::FileExists(out + "PlayByIndexExternal.asm"));
  // K640L330's one usable range of 16 bytes; the unusable one takes no
  // number.
  EXPECT_EQ(SectionSize(out + "ReservedAddrRange.oc", "SECTION_ReservedAddrRange1"), 16u);
  EXPECT_EQ(SectionSize(out + "ReservedAddrRange.oc", "SECTION_ReservedAddrRange2"), SIZE_MAX);
  // Another chip's main source stays as written.
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(src + "main.asm", &text));
  EXPECT_EQ(text, "\tCHIP\tK640\nStart:\tRTS\n");
}

TEST_F(GeneratedSteps, AK630MainSourceIncludesTheIndexFromTheIncludeFolders) {
  Start("K630H320", "\tCHIP\tK630\nStart:\n\tLDA\t#0\n\tRTS\n", 0);
  C_BuildObjectPipelineSteps steps(*build);
  EXPECT_EQ(steps.GeneratePlayByIndexTables(), kStepDone);
  EXPECT_EQ(steps.AssemblePlayByIndexSources(), kStepDone);
  EXPECT_EQ(steps.GenerateMainInclude(), kStepDone);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(src + "main.asm", &text));
  EXPECT_EQ(text, "\tCHIP\tK630\n\tINCLUDE\t\tPlayByIndex.ini\nStart:\n\tLDA\t#0\n\tRTS\n");
  EXPECT_FALSE(platform::FileExists(out + "PlayByIndexInternal.asm"));  // switch off
  // Step 16: the source assembles with its include.
  EXPECT_EQ(steps.AssembleInternalSources(1), kStepDone);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR), std::vector<std::string>{});
  EXPECT_TRUE(platform::FileExists(src + "main.oc"));
  // The translation took the index file from the intermediate folder.
  ASSERT_TRUE(platform::ReadWholeFile(src + "main.asm.APP", &text));
  EXPECT_NE(text.find("\tINCLUDE\t\"" + out + "PlayByIndex.ini.APP\""), std::string::npos) << text;
}

TEST_F(GeneratedSteps, ATableThatCannotBeWrittenShowsItsBoxAndFailsTheStep) {
  Start("K640L330", "\tCHIP\tK640\n", 1);
  fs::create_directories(out + "PlayByIndexInternal.asm/x");
  C_BuildObjectPipelineSteps steps(*build);
  EXPECT_EQ(steps.GeneratePlayByIndexTables(), kStepFailed);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].rfind("Error: The file " + out + "PlayByIndexInternal.asm cannot be written", 0), 0u)
      << boxes.boxes[0];
  // Without main.asm in the internal folder a mode-0 project fails step 9.
  env.Kind(kFolderInternalSource).files = {src + "other.asm"};
  EXPECT_EQ(steps.GenerateMainInclude(), kStepFailed);
}

// The clock source of an earlier build must not be assembled under a new
// clock: with the generator missing (none lies beside the test build
// object) the box names it, the old source and object are gone, and the
// assembling of the missing source is an error line that fails the build.
TEST_F(GeneratedSteps, WithoutItsGeneratorTheOldClockSourceIsNotAssembled) {
  Start("K640L330", "\tCHIP\tK640\n", 0);
  C_IDEBuildOptionsK640* options = build->GetCurrentOptions();
  options->m_useSynthLib = 1;
  options->m_synthLibFile = "ZSynK640x.lib";
  const std::string source = out + "SysClk.asm.app", object = out + "SysClk.oc";
  ASSERT_TRUE(platform::WriteWholeFile(source, "_SYSCLK_HZ:\tDL 8000000\n"));
  ASSERT_TRUE(platform::WriteWholeFile(object, "an old clock object"));
  host.window.counter = build;
  C_BuildObjectPipelineSteps steps(*build);
  steps.ResetCounters();
  steps.GenerateClockAndTemplates(0);
  EXPECT_EQ(boxes.boxes, std::vector<std::string>{"BK640x.dll: Load library 'GClk640H.dll' failed!!"});
  EXPECT_FALSE(platform::FileExists(source));
  EXPECT_FALSE(platform::FileExists(object));
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{source + ": Error: file not found!"});
  // The window hands its lines to the build's counts, so the next stop
  // check ends the build.
  EXPECT_GT(steps.GetErrorCount(), 0);
}

}  // namespace
