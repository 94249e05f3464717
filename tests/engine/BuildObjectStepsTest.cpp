// The build object's own steps of the pipeline and of the project
// lifecycle, through the host interface: the CueWeave source rule, the
// system include conflicts and the user's answer, and a new project.
#include "FakeBuildHost.h"
#include "TestToolLibraries.h"

#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "common/CUIniFile.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

namespace fs = std::filesystem;

// Beside the test build object lie no firmware-library services: the
// firmware step fails, the build goes on and stops at the output folders
// that the test host does not name.
const std::vector<std::string> kFirmwareLines = {"Error: Generate F/W Lib relation's Files Fail",
                                                 "Error: Cannot create the folder ''."};
const char kCueWeaveBox[] = "Builder: In Cue-Weave, [Internal Asm Folder] must have only one *.cwf file.";

class BuildObjectSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("steps-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "project");
    fs::create_directories(root / "system");
    host.paths.system = {(root / "system").string() + "/"};
    projectFile.SetFileName((root / "project" / "Talk.prj").string().c_str());
  }
  void TearDown() override {
    if (build) build->Release();
    fs::remove_all(root);
  }
  void Attach() {
    build = new C_IDEBuildK640(&env);
    build->Attach(&host, &projectFile);
    ASSERT_EQ(build->OpenProject(&projectFile), 1);
    host.window.lines.clear();
    boxes.boxes.clear();
  }
  std::vector<std::string> Lines(int kind) { return host.window.Texts(kind); }

  fs::path root;
  BoxRecorder boxes;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
};

// A CueWeave project is built from exactly one ".cwf" source; otherwise the
// box is shown and nothing else happens.
TEST_F(BuildObjectSteps, ACueWeaveProjectNeedsExactlyOneScript) {
  host.project.projectType = 2;
  Attach();
  const struct {
    std::vector<std::string> files;
    bool starts;
  } cases[] = {
      {{}, false},
      {{"/p/a.cwf", "/p/b.CWF"}, false},
      {{"/p/main.asm"}, false},
      {{"/p/a.CWF", "/p/main.asm"}, true},
  };
  for (const auto& c : cases) {
    env.Kind(kFolderInternalSource).files = c.files;
    boxes.boxes.clear();
    host.window.lines.clear();
    EXPECT_EQ(build->Build(0, nullptr), 0);
    if (c.starts) {
      EXPECT_EQ(std::count(boxes.boxes.begin(), boxes.boxes.end(), kCueWeaveBox), 0) << c.files.size();
      EXPECT_EQ(Lines(OUTPUT_ERROR), kFirmwareLines);
    } else {
      EXPECT_EQ(boxes.boxes, std::vector<std::string>{kCueWeaveBox}) << c.files.size();
      EXPECT_TRUE(host.window.lines.empty());
    }
  }
}

// A system include file that the project shadows is reported; the user's
// No cancels the build, Yes goes on and the warning stays.
TEST_F(BuildObjectSteps, ShadowedSystemIncludesAskTheUser) {
  ASSERT_TRUE(platform::WriteWholeFile((root / "system" / "chip.inc").string(), "; system\n"));
  ASSERT_TRUE(platform::WriteWholeFile((root / "system" / "only.inc").string(), "; system\n"));
  ASSERT_TRUE(platform::WriteWholeFile((root / "project" / "chip.inc").string(), "; own\n"));
  Attach();
  const std::string warning = "Warning: Duplicated Filename " + (root / "project" / "chip.inc").string() +
                              " conflict with " + (root / "system" / "chip.inc").string();

  // The box's default button is No.
  EXPECT_EQ(build->Build(0, nullptr), 0);
  EXPECT_EQ(Lines(OUTPUT_WARNING), std::vector<std::string>{warning});
  EXPECT_EQ(Lines(OUTPUT_ERROR), std::vector<std::string>{"Error: Build process canceled by user."});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].rfind("System Include Files Conflict: Please refer the warning message.", 0), 0u);

  host.window.lines.clear();
  platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest&) { return platform::IDYES; });
  EXPECT_EQ(build->Build(0, nullptr), 0);
  EXPECT_EQ(Lines(OUTPUT_WARNING), std::vector<std::string>{warning});
  EXPECT_EQ(Lines(OUTPUT_ERROR), kFirmwareLines);
}

// A new project is prepared (never refused) with its resource companion;
// the steps of later work each say once that they are not available, as
// warnings, never as errors.
TEST_F(BuildObjectSteps, ANewProjectIsPreparedAndNamesTheStepsItSkips) {
  build = new C_IDEBuildK640(&env);
  build->Attach(&host, &projectFile);
  EXPECT_EQ(build->NewProject(&projectFile), 1);
  EXPECT_TRUE(Lines(OUTPUT_ERROR).empty());
  const std::vector<std::string> warnings = Lines(OUTPUT_WARNING);
  EXPECT_NE(build->GetResourceCompanion(), nullptr);
  EXPECT_EQ(std::find_if(warnings.begin(), warnings.end(),
                         [](const std::string& line) {
                           return line.find("resource-locate processor") != std::string::npos;
                         }),
            warnings.end());
  // The keyword document is written for CueWeave projects only, silently.
  EXPECT_EQ(std::find_if(warnings.begin(), warnings.end(),
                         [](const std::string& line) { return line.find("keyword") != std::string::npos; }),
            warnings.end());
  // The folder set-up follows the chip table: K640L330's synthesis library
  // asks for the external sub-project.
  EXPECT_EQ(env.Kind(kFolderExternalSubProject).enabled, 1);
}

// The memory access check: Memguard runs for programs whose project asks
// for it; its 0 refuses the output; the register check follows only in
// project mode 0 and only when the output was not refused.
TEST_F(BuildObjectSteps, TheMemoryCheckRunsWhenAskedAndItsRefusalCounts) {
  const std::string path = va::test::BuildlibsDir("Memguard.so");
  platform::HMODULE library = platform::LoadLibrary(path.c_str());
  ASSERT_NE(library, nullptr) << platform::GetLoadError();
  auto setAnswer = platform::GetProc<void (*)(int32_t)>(library, "TestMemguardSetAnswer");
  auto guardCalls = platform::GetProc<int32_t (*)()>(library, "TestMemguardGuardCalls");
  auto registerCalls = platform::GetProc<int32_t (*)()>(library, "TestMemguardRegisterCalls");
  ASSERT_TRUE(setAnswer && guardCalls && registerCalls);

  const struct {
    int32_t modeCode, asked, projectType, answer;
    int32_t result, guards, registers;
  } cases[] = {
      {1, 1, 0, 1, 1, 1, 1},  // checked and kept, registers checked too
      {1, 1, 0, 0, 0, 1, 0},  // refused: no register check
      {1, 1, 2, 1, 1, 1, 0},  // a CueWeave project: no register check
      {1, 0, 0, 0, 1, 0, 0},  // not asked for
      {2, 1, 0, 0, 1, 0, 0},  // not a program
  };
  for (const auto& c : cases) {
    host.project.modeCode = c.modeCode;
    host.project.memoryCheck = c.asked;
    host.project.projectType = c.projectType;
    if (build) build->Release();
    build = nullptr;
    Attach();
    C_BuildObjectPipelineSteps steps(*build, path.c_str());
    setAnswer(c.answer);
    EXPECT_EQ(steps.RunMemoryCheck("/out/demo.bin"), c.result) << c.answer << c.asked;
    EXPECT_EQ(guardCalls(), c.guards);
    EXPECT_EQ(registerCalls(), c.registers);
    EXPECT_TRUE(Lines(OUTPUT_ERROR).empty());
  }

  // A check that is asked for but cannot load is an optional service that
  // is missing: a warning, and the output is kept, unchecked; no error is
  // counted that would fail the build.
  host.project.memoryCheck = 1;
  host.project.modeCode = 1;
  C_BuildObjectPipelineSteps steps(*build, "/nowhere/Memguard.so");
  EXPECT_EQ(steps.RunMemoryCheck("/out/demo.bin"), 1);
  EXPECT_TRUE(Lines(OUTPUT_ERROR).empty());
  ASSERT_EQ(Lines(OUTPUT_WARNING).size(), 1u);
  EXPECT_EQ(Lines(OUTPUT_WARNING)[0].rfind(
                "Warning: The memory access check cannot run, the output is not checked: ", 0),
            0u);
  platform::FreeLibrary(library);
}

// The error pass and the source folders through the build object's own
// passes: no definition file is nothing to do, one is compiled (which waits
// for the resource steps); a folder that gives no output name ends the
// build with "No file(s)", one with a source is assembled unless the
// project is locked.
TEST_F(BuildObjectSteps, TheErrorPassAndTheSourceFoldersUseTheBuildObjectsPasses) {
  TestAsm assembler;
  ASSERT_TRUE(assembler.Ready()) << platform::GetLoadError();
  assembler.setScript(1, 0, 0, 0);
  Resolver resolver;
  resolver.path = assembler.path;
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) env.Kind(kind).resolver = &resolver;
  Attach();
  C_BuildObjectPipelineSteps steps(*build);

  // (the lines are not counted yet: the failing pass must not stop the
  // folder below)
  EXPECT_EQ(steps.RunInternalErrorPass(), kStepDone);
  env.Kind(kFolderInternalResource).files = {(root / "project" / "Talk.nres").string()};
  EXPECT_EQ(steps.RunInternalErrorPass(), kStepFailed);
  EXPECT_EQ(Lines(OUTPUT_ERROR).size(), 1u);
  env.Kind(kFolderInternalResource).files.clear();

  host.window.lines.clear();
  host.window.counter = build;
  EXPECT_EQ(steps.AssembleInternalSources(1), kStepNoFiles);
  EXPECT_EQ(Lines(OUTPUT_INFO), std::vector<std::string>{"No file(s) in '" +
                                                         env.Kind(kFolderInternalSource).name +
                                                         "' folder."});

  const std::string source = (root / "project" / "Main.asm").string();
  ASSERT_TRUE(platform::WriteWholeFile(source, "\tRTS\n"));
  env.Kind(kFolderInternalSource).files = {source};
  host.window.lines.clear();
  EXPECT_EQ(steps.AssembleInternalSources(1), kStepDone);
  EXPECT_EQ(assembler.calls(), 1);
  EXPECT_EQ(build->GetStateValue() & 1u, 1u);  // the internal folder's bit
}

}  // namespace
