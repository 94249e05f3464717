// The build pipeline over scripted steps: the order of the steps, the end at
// the first step that fails, stop requests, and what the end of a build
// does with its outputs (copies, the memory check, the summary).
#include "engine/BuildPipeline.h"
#include "common/OutputLine.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder of its own for each test, removed afterwards.

void Write(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(platform::WriteWholeFile(path, bytes)) << path;
}
std::string Read(const std::string& path) {
  std::string bytes;
  return platform::ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

// Steps that record their calls and answer kStepDone unless told otherwise.
// Lines are recorded and counted like the host does.
class ScriptedSteps : public I_BuildPipelineSteps {
 public:
  explicit ScriptedSteps(const ScratchFolder& folder)
      : projectFolder(folder.Path() + "project/"),
        intermediate(folder.Path() + "obj/"),
        linked(folder / "demo.bin"),
        object(folder / "demo.otp"),
        internal(folder / "obj/demo.hex"),
        image(folder / "obj/demo.img"),
        fixed(folder / "demo.Fix") {
    fs::create_directories(projectFolder);
    fs::create_directories(intermediate);
  }

  // ---- State -----------------------------------------------------------
  int32_t GetProjectMode() override { return projectMode; }
  int32_t GetProjectType() override { return projectMode; }
  int32_t IsProjectLocked() override { return 0; }
  int32_t IsResourceInfoOnly() override { return resourceInfoOnly; }
  int32_t IsCancelled() override { return cancelled; }
  int32_t GetErrorCount() override { return errors; }
  int32_t GetWarningCount() override { return warnings; }
  int32_t GetWarningLimit() override { return warningLimit; }
  void ResetCounters() override {
    calls.push_back("ResetCounters");
    errors = warnings = cancelled = 0;
  }
  void ClearLimitReached() override {}
  uint32_t GetStateFlags() override { return stateFlags; }
  void SetStateFlags(uint32_t flags) override { stateFlags = flags; }
  int32_t EnvironmentReportsOutputs() override { return reportsOutputs; }
  const char* GetProjectFolder() override { return projectFolder.c_str(); }
  const char* GetIntermediateFolder() override { return intermediate.c_str(); }
  const char* GetLinkedOutput() override { return linked.c_str(); }
  const char* GetObjectOutput() override { return object.c_str(); }
  const char* GetInternalOutput() override { return internal.c_str(); }
  const char* GetInternalCodeImage() override { return image.c_str(); }
  const char* GetFixedCodeCopy() override { return fixed.c_str(); }
  void SendLine(int kind, const char* text) override {
    lines.push_back(Prefix(kind) + text);
    if (kind == OUTPUT_ERROR) ++errors;
    if (kind == OUTPUT_WARNING) ++warnings;
    // The host's stop request, arriving with a given line.
    if (!stopOnLine.empty() && stopOnLine == text) cancelled = 1;
  }
  int ShowBox(const char* caption, const char*, uint32_t) override {
    boxes.push_back(caption);
    return boxAnswer;
  }

  // ---- Steps -----------------------------------------------------------
#define SCRIPTED_STEP(Name, Params, Args)                                          \
  int32_t Name Params override {                                                   \
    return Call(#Name);                                                            \
  }
  SCRIPTED_STEP(CheckCueWeaveSource, (), ())
  SCRIPTED_STEP(WithdrawReportOutputs, (), ())
  SCRIPTED_STEP(PrepareFirmwareLibraryData, (), ())
  SCRIPTED_STEP(PrepareOutputFolders, (), ())
  SCRIPTED_STEP(GenerateClockAndTemplates, (int32_t), ())
  SCRIPTED_STEP(GeneratePlayByIndexTables, (), ())
  SCRIPTED_STEP(AssemblePlayByIndexSources, (), ())
  SCRIPTED_STEP(GenerateMainInclude, (), ())
  SCRIPTED_STEP(TakeOutputNames, (), ())
  SCRIPTED_STEP(RunInternalErrorPass, (), ())
  SCRIPTED_STEP(RunExternalErrorPass, (), ())
  SCRIPTED_STEP(RunSubProjectPass, (), ())
  SCRIPTED_STEP(WriteReservedRanges, (), ())
  SCRIPTED_STEP(PrepareLibrarySource, (), ())
  SCRIPTED_STEP(RefreshCueWeaveSettings, (), ())
  SCRIPTED_STEP(AssembleCueWeaveSource, (), ())
  SCRIPTED_STEP(AssembleInternalSources, (int32_t), ())
  SCRIPTED_STEP(AssembleExternalSources, (int32_t), ())
  SCRIPTED_STEP(GenerateResourceInformation, (), ())
  SCRIPTED_STEP(CheckReplacedSizes, (), ())
  SCRIPTED_STEP(LocateResources, (), ())
  SCRIPTED_STEP(ConvertResources, (), ())
  SCRIPTED_STEP(HandModuleNames, (), ())
  SCRIPTED_STEP(CheckEventIndex, (), ())
  SCRIPTED_STEP(WriteBuildReport, (), ())
  SCRIPTED_STEP(HandOutputTextsToHost, (), ())
  SCRIPTED_STEP(FinishBuildState, (), ())
  SCRIPTED_STEP(WriteOutputFiles, (), ())
#undef SCRIPTED_STEP

  int32_t ScanSystemIncludes(int32_t* conflict) override {
    *conflict = includeConflict;
    return Call("ScanSystemIncludes");
  }
  int32_t PrepareBuild(int32_t*) override { return Call("PrepareBuild"); }
  int32_t GetRomUseFigures(RomUseFigures* figures) override {
    *figures = rom;
    return Call("GetRomUseFigures");
  }
  // The link writes the internal output and its code image.
  int32_t Link(int32_t, int32_t* newImage) override {
    const int32_t result = Call("Link");
    if (result == kStepDone) {
      Write(internal, "NEW-CODE");
      Write(image, "IMAGE");
      *newImage = 1;
    }
    return result;
  }
  int32_t ChooseInternalCode(InternalCodeChoice* choice) override {
    *choice = codeChoice;
    return Call("ChooseInternalCode");
  }
  // The pack writes the linked and the object outputs unless told not to.
  int32_t Pack(const char* a, const char*, const char* c, const char* d,
               PackOptionRecord**) override {
    packArguments.push_back(c ? c : "<none>");
    const int32_t result = Call("Pack");
    if (result == kStepDone && packWrites) {
      if (c) Write(c, Read(a));
      Write(d, "OTP");
    }
    return result;
  }
  int32_t RunMemoryCheck(const char*) override { return Call("RunMemoryCheck"); }
  int32_t WriteProgramInformation(int32_t failed) override {
    buildFailed = failed;
    return Call("WriteProgramInformation");
  }

  int32_t Call(const char* name) {
    calls.push_back(name);
    auto it = results.find(name);
    if (it == results.end()) return kStepDone;
    if (it->second == kStepFailed && !failLine.empty()) SendLine(OUTPUT_ERROR, failLine.c_str());
    return it->second;
  }
  static std::string Prefix(int kind) {
    return kind == OUTPUT_ERROR ? "E:" : kind == OUTPUT_WARNING ? "W:" : "I:";
  }
  bool Called(const std::string& name) const {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }
  bool HasLine(const std::string& line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  std::string projectFolder, intermediate, linked, object, internal, image, fixed;
  int32_t projectMode = 0, resourceInfoOnly = 0, cancelled = 0, errors = 0, warnings = 0;
  int32_t warningLimit = 100, reportsOutputs = 1, includeConflict = 0, buildFailed = -1;
  int boxAnswer = platform::IDYES;
  bool packWrites = true;
  uint32_t stateFlags = 0;
  InternalCodeChoice codeChoice = InternalCodeChoice::NewCode;
  RomUseFigures rom;
  std::string stopOnLine, failLine;
  std::map<std::string, int32_t> results;
  std::vector<std::string> calls, lines, boxes, packArguments;
};

class BuildPipelineTest : public ::testing::Test {
 protected:
  int32_t Run() { return C_BuildPipeline(steps).Run(0, nullptr); }
  ScratchFolder folder;
  ScriptedSteps steps{folder};
};

TEST_F(BuildPipelineTest, AGoodBuildRunsEveryStepInOrderAndDeliversItsOutputs) {
  ASSERT_EQ(Run(), 1);
  const std::vector<std::string> expected = {
      "ScanSystemIncludes", "PrepareFirmwareLibraryData", "WithdrawReportOutputs", "PrepareBuild",
      "ResetCounters", "PrepareOutputFolders", "GenerateClockAndTemplates",
      "GeneratePlayByIndexTables", "AssemblePlayByIndexSources", "GenerateMainInclude",
      "TakeOutputNames", "RunInternalErrorPass", "RunExternalErrorPass", "RunSubProjectPass",
      "WriteReservedRanges", "PrepareLibrarySource", "RefreshCueWeaveSettings",
      "AssembleInternalSources", "AssembleExternalSources", "GenerateResourceInformation",
      "CheckReplacedSizes", "LocateResources", "ConvertResources", "HandModuleNames",
      "CheckEventIndex", "Link", "WriteBuildReport", "ChooseInternalCode", "Pack",
      "RunMemoryCheck", "FinishBuildState", "WriteOutputFiles", "WriteProgramInformation"};
  EXPECT_EQ(steps.calls, expected);
  EXPECT_EQ(Read(steps.linked), "NEW-CODE");
  // A pack with the new code keeps it as the fixed code.
  EXPECT_EQ(Read(steps.fixed), "NEW-CODE");
  EXPECT_EQ(steps.stateFlags, 3u);
  EXPECT_TRUE(steps.HasLine("I:demo.bin - 0 error(s), 0 warning(s)"));
  EXPECT_TRUE(steps.HasLine("I:demo.otp - 0 error(s), 0 warning(s)"));
  EXPECT_EQ(steps.buildFailed, 0);
}

TEST_F(BuildPipelineTest, FailuresBeforeTheResourcesEndTheBuildWithThePipelinesLines) {
  const struct {
    const char* step;
    const char* line;  // the pipeline's own line, or "" for none
    int32_t result;
    const char* lastCall;
  } cases[] = {
      {"GeneratePlayByIndexTables", "E:Failed to generate PlayByIndex related files", 0,
       "GeneratePlayByIndexTables"},
      {"GenerateMainInclude", "E:Failed to create PlayByIndex related code", 0, "GenerateMainInclude"},
      {"RunExternalErrorPass", "", 0, "RunExternalErrorPass"},
      // A folder that gives no output name ends the build with 1.
      {"AssembleInternalSources", "", 1, "AssembleInternalSources"},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    ScriptedSteps s(scratch);
    s.results[c.step] = std::string(c.step) == "AssembleInternalSources" ? kStepNoFiles : kStepFailed;
    EXPECT_EQ(C_BuildPipeline(s).Run(0, nullptr), c.result) << c.step;
    EXPECT_EQ(s.calls.back(), c.lastCall);
    if (*c.line) {
      EXPECT_EQ(s.lines.back(), c.line);
    }
    EXPECT_FALSE(s.Called("Link"));
  }
}

// The firmware library's data failing is reported, and the build goes on
// with fresh counts (its line does not fail the build).
TEST_F(BuildPipelineTest, TheFirmwareLibraryLineDoesNotFailTheBuild) {
  steps.results["PrepareFirmwareLibraryData"] = kStepFailed;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(steps.lines.front(), "E:Generate F/W Lib relation's Files Fail");
  EXPECT_FALSE(steps.Called("WithdrawReportOutputs"));
}

TEST_F(BuildPipelineTest, BoxesBeforeTheBuild) {
  // A CueWeave project without exactly one ".cwf" source never starts.
  steps.projectMode = 2;
  steps.results["CheckCueWeaveSource"] = kStepFailed;
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(steps.boxes, std::vector<std::string>{"Builder"});
  EXPECT_EQ(steps.calls, std::vector<std::string>{"CheckCueWeaveSource"});

  // Include conflicts: No cancels, Yes goes on.
  for (int answer : {platform::IDNO, platform::IDYES}) {
    ScratchFolder scratch;
    ScriptedSteps s(scratch);
    s.includeConflict = 1;
    s.boxAnswer = answer;
    EXPECT_EQ(C_BuildPipeline(s).Run(0, nullptr), answer == platform::IDYES ? 1 : 0);
    EXPECT_EQ(s.boxes, std::vector<std::string>{"System Include Files Conflict"});
    EXPECT_EQ(s.HasLine("E:Build process canceled by user."), answer == platform::IDNO);
  }
}

// A stop request that arrives with a line ends the build at the next stop
// check; nothing after it runs.
TEST_F(BuildPipelineTest, AStopRequestEndsTheBuildAtTheNextCheck) {
  // The library-source step sends the line that the host answers with Stop.
  struct Sender : ScriptedSteps {
    using ScriptedSteps::ScriptedSteps;
    int32_t PrepareLibrarySource() override {
      SendLine(OUTPUT_INFO, "library source written");
      return ScriptedSteps::PrepareLibrarySource();
    }
  } sender(folder);
  sender.stopOnLine = "library source written";
  EXPECT_EQ(C_BuildPipeline(sender).Run(0, nullptr), 0);
  EXPECT_EQ(sender.calls.back(), "PrepareLibrarySource");
  EXPECT_FALSE(sender.Called("RefreshCueWeaveSettings"));

  // A stop during the pack: the pipeline's own line, no summary.
  struct PackStop : ScriptedSteps {
    using ScriptedSteps::ScriptedSteps;
    int32_t Pack(const char* a, const char* b, const char* c, const char* d,
                 PackOptionRecord** e) override {
      SendLine(OUTPUT_INFO, "packing");
      return ScriptedSteps::Pack(a, b, c, d, e);
    }
  } packStop(folder);
  packStop.stopOnLine = "packing";
  EXPECT_EQ(C_BuildPipeline(packStop).Run(0, nullptr), 0);
  EXPECT_EQ(packStop.lines.back(), "E:Build process canceled by user.");
  EXPECT_FALSE(packStop.Called("RunMemoryCheck"));
}

TEST_F(BuildPipelineTest, AWarningCountAtTheLimitEndsTheBuildAtTheNextCheck) {
  struct Warner : ScriptedSteps {
    using ScriptedSteps::ScriptedSteps;
    int32_t TakeOutputNames() override {
      SendLine(OUTPUT_WARNING, "w1");
      SendLine(OUTPUT_WARNING, "w2");
      return ScriptedSteps::TakeOutputNames();
    }
  } warner(folder);
  warner.warningLimit = 2;
  EXPECT_EQ(C_BuildPipeline(warner).Run(0, nullptr), 0);
  EXPECT_EQ(warner.calls.back(), "RunInternalErrorPass");
}

// Memguard refusing the output: the output goes, and the build has failed.
TEST_F(BuildPipelineTest, AMemoryCheckThatRefusesTheOutputFailsTheBuild) {
  steps.results["RunMemoryCheck"] = kStepFailed;
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(platform::FileExists(steps.linked));
  EXPECT_TRUE(steps.HasLine("E:" + steps.linked +
                            ": refused by the memory access check; the output is removed."));
  EXPECT_EQ(steps.buildFailed, 1);
  EXPECT_EQ(steps.stateFlags & 3u, 0u);
}

// An error line from the post-link checks (a memory check that reports but
// does not refuse) is counted: the build fails, although the check kept the
// output.
TEST_F(BuildPipelineTest, AnErrorCountedByTheMemoryCheckFailsTheBuild) {
  struct Reporter : ScriptedSteps {
    using ScriptedSteps::ScriptedSteps;
    int32_t RunMemoryCheck(const char* output) override {
      SendLine(OUTPUT_ERROR, "check failed");
      return ScriptedSteps::RunMemoryCheck(output);
    }
  } reporter(folder);
  EXPECT_EQ(C_BuildPipeline(reporter).Run(0, nullptr), 0);
  EXPECT_EQ(Read(reporter.linked), "NEW-CODE");
  EXPECT_TRUE(reporter.HasLine("I:demo.bin - 1 error(s), 0 warning(s)"));
  EXPECT_EQ(reporter.buildFailed, 1);
}

// A pack that answers success but writes nothing: the build fails at the
// missing output.
TEST_F(BuildPipelineTest, AMissingLinkedOutputFailsTheBuild) {
  steps.packWrites = false;
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(steps.HasLine("E:demo.bin: can't be generated!"));
  EXPECT_FALSE(steps.Called("RunMemoryCheck"));
  EXPECT_EQ(steps.buildFailed, 1);
}

// Without a pack the outputs are copies; a copy that cannot be written is
// reported and fails the build, and the old file is kept.
TEST_F(BuildPipelineTest, ACopyThatCannotBeWrittenFailsTheBuildAndKeepsTheOldFile) {
  steps.reportsOutputs = 0;
  fs::create_directories(steps.object);  // a folder in the object output's place
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(fs::is_directory(steps.object));
  EXPECT_EQ(Read(steps.linked), "NEW-CODE");
  EXPECT_TRUE(steps.HasLine("E:Cannot copy " + steps.image + " to " + steps.object +
                            ": a folder stands where the file goes; the old file is kept."));
  EXPECT_EQ(steps.buildFailed, 1);
}

// The ".Fix" copy is replaced only by a complete new copy.
TEST_F(BuildPipelineTest, TheFixedCodeCopyIsKeptWhenItsReplacementCannotBeWritten) {
  Write(steps.fixed, "OLD-FIX");
  platform::FileFaults faults;
  faults.failRename = true;
  faults.pathContains = "demo.Fix";
  platform::SetFileFaults(&faults);
  const int32_t result = Run();
  platform::SetFileFaults(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Read(steps.fixed), "OLD-FIX");
  EXPECT_EQ(Read(steps.linked), "NEW-CODE");
}

// With the fixed code chosen the pack gets no packed output name, and the
// ".Fix" copy stays.
TEST_F(BuildPipelineTest, TheFixedCodeIsPackedWithoutANewOutput) {
  Write(steps.fixed, "OLD-FIX");
  Write(steps.linked, "OLD-FIX");
  steps.codeChoice = InternalCodeChoice::FixedCode;
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(steps.packArguments, std::vector<std::string>{"<none>"});
  EXPECT_EQ(Read(steps.fixed), "OLD-FIX");
  EXPECT_EQ(Read(steps.linked), "OLD-FIX");
}

// "symalias.ini" moves into the intermediate folder of a CueWeave project;
// when it cannot be written there, the project-folder file stays.
TEST_F(BuildPipelineTest, TheSymbolAliasFileMovesOnlyAfterAGoodCopy) {
  steps.projectMode = 2;
  const std::string source = steps.projectFolder + "symalias.ini";
  const std::string target = steps.intermediate + "symalias.ini";
  Write(source, "[Alias]\n");
  Write(target, "old");
  EXPECT_EQ(Run(), 1);
  EXPECT_FALSE(platform::FileExists(source));
  EXPECT_EQ(Read(target), "[Alias]\n");

  ScratchFolder scratch;
  ScriptedSteps blocked(scratch);
  blocked.projectMode = 2;
  Write(blocked.projectFolder + "symalias.ini", "[Alias]\n");
  fs::create_directories(blocked.intermediate + "symalias.ini");
  EXPECT_EQ(C_BuildPipeline(blocked).Run(0, nullptr), 0);
  EXPECT_EQ(Read(blocked.projectFolder + "symalias.ini"), "[Alias]\n");
  // The failed resource step becomes the build status: no locate, no link.
  EXPECT_FALSE(blocked.Called("LocateResources"));
  EXPECT_FALSE(blocked.Called("Link"));
  EXPECT_TRUE(blocked.Called("WriteProgramInformation"));
}

// A failed locate reports both ROM figures as errors and goes on without a
// link; a resource-information run ends before the resources.
TEST_F(BuildPipelineTest, AFailedLocateReportsTheRomUseAndSkipsTheLink) {
  steps.results["LocateResources"] = kStepFailed;
  steps.rom = {1000, 800, 1, 300, 500};
  EXPECT_EQ(Run(), 0);
  EXPECT_TRUE(steps.HasLine("E:All Internal used ROM size: 1000 bytes. Over:200 bytes"));
  EXPECT_TRUE(steps.HasLine("E:All external used ROM size: 300 bytes. The rest 200 byte for programs."));
  EXPECT_FALSE(steps.Called("Link"));
  // The summary still follows, after the missing output's line.
  EXPECT_TRUE(steps.HasLine("E:demo.bin: can't be generated!"));
  EXPECT_TRUE(steps.HasLine("I:demo.bin - 3 error(s), 0 warning(s)"));
  EXPECT_TRUE(steps.Called("HandOutputTextsToHost"));

  ScratchFolder scratch;
  ScriptedSteps info(scratch);
  info.resourceInfoOnly = 1;
  EXPECT_EQ(C_BuildPipeline(info).Run(0, nullptr), 1);
  EXPECT_EQ(info.calls.back(), "CheckReplacedSizes");
}

// The system include scan: the project folder is asked first; only
// without a file there are the include folders tried, the first with a
// different file wins, and one path spelt two ways is no conflict.
TEST(SystemIncludeScan, ReportsEachShadowedSystemFileOnce) {
  ScratchFolder folder;
  const std::string sys = folder.Path() + "sys";
  const std::string project = folder.Path() + "proj";
  const std::string incA = folder.Path() + "incA";
  const std::string incB = folder.Path() + "incB";
  for (const std::string& f : {sys, project, incA, incB}) fs::create_directories(f);
  for (const char* name : {"a.inc", "b.inc", "c.inc", "d.inc"}) Write(sys + "/" + name, "x");
  fs::create_directories(sys + "/sub.inc");  // a folder is no file
  Write(project + "/a.inc", "own");           // the project shadows a.inc
  Write(incA + "/a.inc", "ignored");          // ... so the include folders are not asked
  Write(incB + "/b.inc", "inc");              // an include folder shadows b.inc
  Write(project + "/sub.inc", "x");
  std::vector<std::string> warnings;
  const bool conflict = ScanSystemIncludeConflicts(
      {sys}, project + "/", {sys + "//", incA, incB},  // the system folder itself, spelt twice
      [&](const std::string& text) { warnings.push_back(text); });
  EXPECT_TRUE(conflict);
  EXPECT_EQ(warnings, (std::vector<std::string>{
                          "Duplicated Filename " + project + "/a.inc conflict with " + sys + "/a.inc",
                          "Duplicated Filename " + incB + "/b.inc conflict with " + sys + "/b.inc"}));

  warnings.clear();
  EXPECT_FALSE(ScanSystemIncludeConflicts({sys}, sys, {}, [&](const std::string& text) {
    warnings.push_back(text);
  }));
  EXPECT_TRUE(warnings.empty());
}

}  // namespace
