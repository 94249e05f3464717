// The build base: counting the lines that the host hands back against the
// project's budgets, compiling one file through a recording assembler
// library (the parameter block, the search folders, the result lists, the
// count lines), stopping a running tool, and refusing texts that do not fit
// a block's fields.
#include "FakeBuildHost.h"
#include "TestToolLibraries.h"

#include "engine/IDEBuildK640.h"
#include "interfaces/tools/AsmParamBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

// Each test gets one C_IDEBuildK640 wired to fakes: the resolver hands out the recording library's
// path for kind 0, and the window passes the lines it receives back to the build through its
// counter. A test that sets the counter to null cuts that loop and calls CountMessage directly.
class BuildBaseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(assembler.Ready()) << platform::GetLoadError();
    // The script is the library's answer, then the number of warnings, then the number of errors;
    // a non-zero last value makes the run send the line "stop-me". The default is a run that
    // succeeds without a message.
    assembler.setScript(1, 0, 0, 0);
    resolver.path = assembler.path;
    env.Kind(0).resolver = &resolver;
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName("/work/demo/Talk.prj");
    build->Attach(&host, &projectFile);
    host.window.counter = build;
    // Several tests compare the complete list of lines, so whatever was sent during the setup must
    // be gone first.
    host.window.lines.clear();
  }
  void TearDown() override {
    // gtest runs TearDown even when the ASSERT in SetUp has failed, and in that case the build was
    // not created yet and is still null.
    if (build) build->Release();
  }
  // Everything but the kind is zeroed, so the counting tests depend on the kind alone.
  tagOutputLine LineOfKind(int kind) {
    tagOutputLine line{};
    line.kind = kind;
    return line;
  }

  BoxRecorder boxes;
  TestAsm assembler;
  Resolver resolver;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  // Held by reference count and given back with Release in TearDown, which runs before the fakes
  // above are destroyed; the build can therefore still reach its host and environment while it
  // goes.
  C_IDEBuildK640* build = nullptr;
};

// ---- Counting -----------------------------------------------------------

TEST_F(BuildBaseTest, WarningLimitSendsItsLineAddsOneErrorAndSilencesTheCounter) {
  host.window.counter = nullptr;  // the test hands the lines over itself
  host.project.maxWarnings = 3;
  tagOutputLine warning = LineOfKind(OUTPUT_WARNING);
  EXPECT_EQ(build->CountMessage(&warning), 1);
  EXPECT_EQ(build->CountMessage(&warning), 1);
  // The limit is reached by the third warning itself, not by the one after it: with a maximum of 3
  // the answers are 1, 1, 0.
  EXPECT_EQ(build->CountMessage(&warning), 0);
  EXPECT_EQ(build->GetWarningCount(), 3);
  // The limit line is an error line. With the window's counter off nothing hands it back, so this
  // one error was added by CountMessage itself.
  EXPECT_EQ(build->GetErrorCount(), 1);
  EXPECT_EQ(host.window.Texts(), std::vector<std::string>{
                                     "Error: Too Many Warning(s). (Exceed 3 Warning(s))"});
  // Every later line, of any kind, is dropped.
  tagOutputLine error = LineOfKind(OUTPUT_ERROR);
  tagOutputLine info = LineOfKind(OUTPUT_INFO);
  EXPECT_EQ(build->CountMessage(&error), 0);
  EXPECT_EQ(build->CountMessage(&info), 0);
  EXPECT_EQ(build->GetErrorCount(), 1);
}

// Reaching a limit must also be undone by the next compile: the first case ends with the limit
// reached, and the second one gets the answer 1 again.
TEST_F(BuildBaseTest, ErrorLimitAndLimitsThatAreNeverReached) {
  host.window.counter = nullptr;
  struct Case {
    int32_t maxErrors;
    int lines;
    int32_t lastAnswer;
    bool limitLine;
  };
  // With a maximum of 2 the second error reaches the limit and is answered with 0. Two errors out
  // of 5 stay below it. A maximum of 0 means no limit, so even the fourth error is answered with
  // 1.
  const Case cases[] = {{2, 2, 0, true}, {5, 2, 1, false}, {0, 4, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxErrors);
    host.project.maxErrors = c.maxErrors;
    host.window.lines.clear();
    build->CompileFile("no such folder", "x.asm");  // resets the counts
    // The failed compile reports the unknown folder as an error line. It is removed here, and with
    // the counter off it was not counted either.
    host.window.lines.clear();
    tagOutputLine error = LineOfKind(OUTPUT_ERROR);
    // Starts at a value CountMessage is not expected to give, so a case that sent no line would
    // fail.
    int32_t answer = -1;
    for (int i = 0; i < c.lines; ++i) answer = build->CountMessage(&error);
    EXPECT_EQ(answer, c.lastAnswer);
    EXPECT_EQ(build->IsLimitReached(), c.limitLine ? 1 : 0);
    EXPECT_EQ(host.window.Has("Error: Too Many Error(s). (Exceed 2 Error(s))"), c.limitLine);
  }
  // The last case left the limit unreached, so a line that is neither an error nor a warning gets
  // the answer 1. A null line is refused with 0.
  tagOutputLine plain = LineOfKind(6);
  EXPECT_EQ(build->CountMessage(&plain), 1);
  EXPECT_EQ(build->CountMessage(nullptr), 0);
}

// ---- Compiling one file -----------------------------------------------------

TEST_F(BuildBaseTest, CompileFillsTheBlockAndReportsTheFile) {
  env.Kind(0).generated = {".app"};
  // The folder name is matched without regard to case: other tests pass "[Internal Asm Folder]"
  // and also succeed. The "Assembling" line repeats the caller's spelling.
  ASSERT_EQ(build->CompileFile("[internal asm folder]", "/work/demo/src/main.asm"), 1);
  ASSERT_EQ(assembler.calls(), 1);

  const AsmParamBlock& block = *assembler.lastBlock();
  EXPECT_EQ(block.hwndOwner, &host.window);
  EXPECT_STREQ(block.chipName, "K640L330");
  EXPECT_STREQ(block.projectPath, "/work/demo/Talk.prj");
  EXPECT_STREQ(block.sourcePath, "/work/demo/src/main.asm");
  // Derived from the source path by replacing its extension, so the object lands beside the
  // source.
  EXPECT_STREQ(block.objectPath, "/work/demo/src/main.oc");
  EXPECT_EQ(block.errorBudget, 100);
  EXPECT_EQ(block.warningBudget, 100);
  EXPECT_EQ(block.hostFlags, 0x40u);
  EXPECT_EQ(block.projectValue, 3u);
  // The block points at the build's own context, not at a copy, so what the library changes there
  // stays with the build.
  EXPECT_EQ(block.asmContext, &build->GetAsmContext());
  // The order decides which of two equally named includes is found: the source's folder, then the
  // project's, then the configured ones. The text is read through the recorder because the block's
  // own pointer is no longer valid after the run.
  EXPECT_STREQ(assembler.lastFolders(), "/work/demo/src/,/work/demo/,/proj/inc/,/proj/more/,/sys/inc/");
  // The block's search text is freed after the run, the library released.
  EXPECT_EQ(build->GetRunningLibrary(), nullptr);

  // The full output is compared in order, so a missing blank line or a moved count line fails here
  // as well.
  EXPECT_EQ(host.window.Texts(), (std::vector<std::string>{
                                     "Assembling [internal asm folder] ...", "", "main.asm",
                                     "main.asm - 0 error(s), 0 warning(s)", "",
                                     "/work/demo/src/main.asm: 0 error(s), 0 warning(s)", "",
                                     "main.asm - 0 error(s), 0 warning(s)"}));
  ASSERT_EQ(env.results.size(), 1u);
  EXPECT_EQ(env.results[0].source, "/work/demo/src/main.asm");
  EXPECT_EQ(env.results[0].includes, "INC/A.INC");
  EXPECT_EQ(env.results[0].used, "snd/a.wav");
  // Earlier generated files of the source were removed first.
  EXPECT_EQ(host.removed, std::vector<std::string>{"/work/demo/src/main.asm#5"});
}

TEST_F(BuildBaseTest, CountLineCarriesTheGrowthOfOneFile) {
  // One error does not fail the file: the library answers 1 and the error budget is far from used
  // up, so CompileFile answers 1 too. The counts arrive through the window's counter.
  assembler.setScript(1, 2, 1, 0);
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", "/p/a.asm"), 1);
  EXPECT_TRUE(host.window.Has("a.asm - 1 error(s), 2 warning(s)"));
  EXPECT_EQ(build->GetErrorCount(), 1);
  EXPECT_EQ(build->GetWarningCount(), 2);
}

TEST_F(BuildBaseTest, ErrorBudgetUsedUpFailsTheFile) {
  host.project.maxErrors = 2;
  // Two errors meet the budget of 2 exactly, which is enough to send the limit line.
  assembler.setScript(0, 0, 2, 0);
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", "/p/a.asm"), 0);
  EXPECT_TRUE(host.window.Has("Error: Too Many Error(s). (Exceed 2 Error(s))"));
}

// A library that fails without an error line must not count as assembled.
TEST_F(BuildBaseTest, SilentLibraryFailureGetsAnErrorLine) {
  assembler.setScript(0, 0, 0, 0);
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", "/p/a.asm"), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{
                "Error: a.asm was not assembled: the assembler library failed without a message."});
  // The added line passes through the window's counter like a line of the library, so the build's
  // total shows the failure too.
  EXPECT_EQ(build->GetErrorCount(), 1);
}

TEST_F(BuildBaseTest, UnknownFolderAndUnsupportedChipAreReported) {
  // The folder is checked before the chip and before the library is run; the message puts the
  // brackets around the name.
  EXPECT_EQ(build->CompileFile("Elsewhere", "/p/a.asm"), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: Folder [Elsewhere] is not a folder of this project."});
  host.window.lines.clear();
  resolver.supported = 0;
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", "/p/a.asm"), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: Chip item [K640L330] is not supported."});
  EXPECT_EQ(assembler.calls(), 0);
}

TEST_F(BuildBaseTest, StopDuringARunReachesTheRunningLibrary) {
  assembler.setScript(1, 0, 0, 1);
  // Stop is called from inside the library's run, while it is sending a line. That is the moment
  // at which the build still holds a running library to pass the stop to.
  host.window.onLine = [this](const tagOutputLine& line) {
    if (std::string(line.text) == "stop-me") build->Stop();
  };
  // The script lets the library answer 1, yet the file fails: a cancel outweighs the library's own
  // answer.
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", "/p/a.asm"), 0);
  EXPECT_EQ(assembler.stops(), 1);
  EXPECT_TRUE(host.window.Has("Error: Compile process canceled by user."));
  // Without a running library a stop only sets the flag.
  build->Stop();
  EXPECT_EQ(assembler.stops(), 1);
  EXPECT_EQ(build->IsCancelled(), 1);
}

// ---- Texts that do not fit --------------------------------------------------

std::string PathOfLength(size_t length) {
  // The prefix takes 3 characters and the extension 4, so a length of 254 gets 247 times 'd'. The
  // length must be at least 7, or the unsigned subtraction wraps.
  std::string path = "/p/";
  path += std::string(length - path.size() - 4, 'd');
  return path + ".asm";
}

TEST_F(BuildBaseTest, SourcePathOf254FitsAnd255IsRefused) {
  const std::string fits = PathOfLength(254);
  ASSERT_EQ(fits.size(), 254u);
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", fits.c_str()), 1);
  EXPECT_EQ(std::string(assembler.lastBlock()->sourcePath), fits);

  host.window.lines.clear();
  const std::string tooLong = PathOfLength(255);
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", tooLong.c_str()), 0);
  EXPECT_EQ(assembler.calls(), 1);  // the library was not run again
  const std::vector<std::string> errors = host.window.Texts(OUTPUT_ERROR);
  ASSERT_EQ(errors.size(), 1u);
  // rfind with position 0 tests only whether the text starts with the prefix, which spares writing
  // out the 255 characters.
  EXPECT_EQ(errors[0].rfind("Error: Source path is longer than 254 characters: [/p/ddd", 0), 0u)
      << errors[0];
}

TEST_F(BuildBaseTest, ChipNameOf19IsRefusedForTheAssembler) {
  host.project.chip = "K640L330ABCDEFGHIJK";  // 19 characters
  // Chip and variant get the same text, so the name is 19 characters long whichever of them is
  // used.
  host.project.variant = host.project.chip;
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", "/p/a.asm"), 0);
  EXPECT_TRUE(host.window.Has("Error: Chip name is longer than 18 characters: [K640L330ABCDEFGHIJK]"));
  EXPECT_EQ(assembler.calls(), 0);
}

TEST_F(BuildBaseTest, FillZeroesTheBlockAndRefusesRatherThanCuts) {
  AsmParamBlock block;
  // A pattern other than zero makes any byte that the fill leaves alone visible in the check of
  // the reserved bytes.
  memset(&block, 0xAA, sizeof(block));
  // The source is empty and the object path one character too long, so the single error expected
  // below must come from the object path; an empty source is no error.
  build->FillAsmParams(&block, C_CUString(""), C_CUString(PathOfLength(255).c_str()), 7, 8);
  for (uint8_t byte : block.reserved) ASSERT_EQ(byte, 0);
  EXPECT_STREQ(block.sourcePath, "");
  EXPECT_STREQ(block.objectPath, "");  // refused, not cut
  EXPECT_EQ(block.errorBudget, 7);
  EXPECT_EQ(block.warningBudget, 8);
  // Without a source the project folder leads the search folders.
  EXPECT_STREQ(block.searchFolders, "/work/demo/,/proj/inc/,/proj/more/,/sys/inc/");
  // The fill allocates the search text with new[] and leaves it to the caller. CompileFile frees
  // it itself, but a direct caller has to do it.
  delete[] block.searchFolders;
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), 1u);
}

TEST_F(BuildBaseTest, ToolBlockTakesPathsOf259AndRefuses260) {
  ToolParamBlock block{};
  const std::string fits(259, 'a');
  EXPECT_EQ(build->FillToolParams(&block, fits.c_str(), "/b", 0, 5, 6, 0), 1);
  EXPECT_EQ(std::string(block.pathA), fits);
  EXPECT_STREQ(block.pathB, "/b");
  EXPECT_EQ(block.valueA, 5u);
  EXPECT_EQ(block.valueB, 6u);
  EXPECT_STREQ(block.chipName, "K640L330");
  const std::string tooLong(260, 'a');
  ToolParamBlock refused{};
  EXPECT_EQ(build->FillToolParams(&refused, "/a", tooLong.c_str(), 0, 0, 0, 0), 0);
  // Only the second path is too long, and still the first is not set: both are checked before the
  // block is written.
  EXPECT_EQ(refused.pathA, nullptr);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), 1u);
}

TEST_F(BuildBaseTest, AddHeadTailTakesPathsOf255AndRefuses256) {
  // This call takes the resolver directly and needs no project folder. Its limit is its own: 255
  // characters go into objectPath here, while FillAsmParams refuses that length.
  EXPECT_EQ(build->RunAddHeadTail(&resolver, PathOfLength(255).c_str()), 1);
  EXPECT_EQ(assembler.headTails(), 1);
  EXPECT_EQ(std::string(assembler.lastBlock()->objectPath), PathOfLength(255));
  EXPECT_EQ(build->RunAddHeadTail(&resolver, PathOfLength(256).c_str()), 0);
  // Still 1, so the refusal came before the library was called.
  EXPECT_EQ(assembler.headTails(), 1);
  EXPECT_EQ(build->GetRunningLibrary(), nullptr);
}

// ---- Small base slots -------------------------------------------------------

TEST_F(BuildBaseTest, NameListIsAMultiStringBySize) {
  build->GetNameList().Add("ab");
  build->GetNameList().Add("c");
  // A null buffer asks for the size: "ab" and "c" with their terminators take 3 + 2 bytes, and the
  // closing empty string adds 1.
  EXPECT_EQ(build->GetNameListText(nullptr, 0), 6);
  char buffer[8];
  memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(build->GetNameListText(buffer, sizeof(buffer)), 6);
  // Both strings are built with an explicit length, since a plain comparison would stop at the
  // first zero byte.
  EXPECT_EQ(std::string(buffer, 6), std::string("ab\0c\0\0", 6));
  // Too small: nothing but an empty multi-string, and the size it needs.
  memset(buffer, 'x', sizeof(buffer));
  EXPECT_EQ(build->GetNameListText(buffer, 4), 6);
  EXPECT_EQ(buffer[0], '\0');
}

}  // namespace
