// VaCmd as a child process: usage errors exit 2, failures exit 1 with an
// error line, and the example project is opened, run and saved unchanged.
#include "HostTestSupport.h"
#include "common/CUIniFile.h"
#include "outside/ObjReader/ObjReader.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace hosttest;

namespace {

namespace fs = std::filesystem;

// Every file and folder under the folder, as paths relative to it; folders
// end in '/'.
std::set<std::string> TreeOf(const std::string& folder) {
  std::set<std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string relative = fs::relative(entry.path(), folder).string();
    tree.insert(entry.is_directory() ? relative + "/" : relative);
  }
  return tree;
}

bool HasErrorLine(const std::string& text) {
  return text.rfind("Error: ", 0) == 0 || text.find("\nError: ") != std::string::npos ||
         text.find(": Error: ") != std::string::npos;
}

TEST(VaCmdProcessTest, BadUsageExitsTwoWithAHint) {
  ExampleCopy copy;
  const std::string project = "'" + copy.Project() + "'";
  const struct {
    std::string arguments;
    const char* message;
  } cases[] = {
      {"", "VaCmd: no command given"},
      {"link " + project, "VaCmd: unknown command 'link'"},
      {"compile " + project, "VaCmd: compile needs PROJECT and FILE"},
      {"--max-errors 0 build " + project, "--max-errors needs a whole number from 1"},
      {"--answer later build " + project, "--answer takes one of"},
  };
  for (const auto& c : cases) {
    const RunResult run = RunVaCmd(c.arguments, copy.Root());
    EXPECT_EQ(run.exitCode, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Try 'VaCmd --help'."), std::string::npos);
  }
}

// A limit that could never be reached is the project file's fault, not the
// command line's: exit 1, with the key named.
TEST(VaCmdProcessTest, AProjectLimitBelowOneFailsNamingTheKey) {
  const struct {
    const char* from;
    const char* to;
    const char* message;
  } cases[] = {
      {"MaxErrors = 100", "MaxErrors = 0", "Demo.prj: [Project] MaxErrors must be at least 1, not 0"},
      {"MaxWarnings = 100", "MaxWarnings = -2",
       "Demo.prj: [Project] MaxWarnings must be at least 1, not -2"},
  };
  for (const auto& c : cases) {
    ExampleCopy copy;
    std::string text = ReadFile(copy.Project());
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(c.from).size(), c.to);
    ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
    const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 1) << c.to;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(VaCmdProcessTest, HelpAndVersion) {
  ExampleCopy copy;
  RunResult run = RunVaCmd("--help", copy.Root());
  EXPECT_EQ(run.exitCode, 0);
  for (const char* word : {"usage: VaCmd", " build ", " rebuild ", " clean ", " compile ",
                           "--answer", "--save", "\n  --  ", "file(line): text",
                           "file: text", "Exit status"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
  run = RunVaCmd("--version", copy.Root());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.out.rfind("VaCmd ", 0), 0u);
}

TEST(VaCmdProcessTest, AProjectThatCannotBeOpenedFailsWithItsReason) {
  ExampleCopy copy;
  RunResult run = RunVaCmd("build '" + copy.Folder() + "Missing.prj'", copy.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Missing.prj does not exist."), std::string::npos) << run.err;

  ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + "NoChip.prj", "[Project]\nOutputName=X\n"));
  run = RunVaCmd("build '" + copy.Folder() + "NoChip.prj'", copy.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("section [Project] has no ChipName"), std::string::npos) << run.err;
}

TEST(VaCmdProcessTest, BuildOfTheExampleEndsAsItsErrorLinesSay) {
  ExampleCopy copy;
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  // Exit 0 exactly when no error line arrived.
  EXPECT_EQ(run.exitCode == 0, !HasErrorLine(run.err)) << run.err;
  EXPECT_NE(run.exitCode, 2);
  // The whole pipeline runs: the sub-project's pass compiled its
  // instrument table, the resources were placed, the image linked and
  // packed, the request form written and the program information printed.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("Demo.idt: 0 error(s)"), std::string::npos) << run.out;
  // The resource definition: its information generated before the sources
  // and again after them, its VEL level switched back on a chip without
  // VEL (the one warning of the build), the equation that Main.asm plays
  // systematized, and the sources' equations kept for the link.
  EXPECT_NE(run.out.find("Generating resource information ....\nDemo.nres\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(copy.Folder() + "Demo.nres : 0 error(s), 1 warning(s)"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.err, "Warning: Resource (Hello) auto adjusted VEL from \"Level2\" to \"Off\"\n");
  for (const char* converted : {"Sounds/Hello.wav", "Sounds/Kick.wav"}) {
    EXPECT_NE(run.out.find("Process " + copy.Folder() + converted + " ....."), std::string::npos)
        << converted << run.out;
  }
  EXPECT_EQ(run.out.find("unresolved"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Resource locate processing ...."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Demo.bin: Linked"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Packing... OK."), std::string::npos) << run.out;
  EXPECT_TRUE(platform::FileExists(copy.Folder() + "Output/Demo.frm"));
  EXPECT_NE(run.out.find("Program information:"), std::string::npos) << run.out;
  // The external sub-project's instrument table is linked from where its
  // generation wrote it: its public names are in the map.
  const std::string map = ReadFile(copy.Folder() + "Output/Demo.map");
  for (const char* name : {"_IDT_TABLE", "_IDT_COUNT"}) {
    EXPECT_NE(map.find(std::string("  ") + name + " "), std::string::npos) << name << map;
  }
  // No error line on the way: the clock source was generated and assembled
  // (its source kept through the removal of its old outputs), and its
  // object ends with the clock, 6.144 MHz for the example.
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  // The play-by-index switch (MidiFormat = 1) is on: the index file names
  // the definition's equation as written and in upper case, and the
  // internal table, assembled, holds it; no external table, as the project
  // has no external storage.
  EXPECT_EQ(ReadFile(copy.Folder() + "Output/PlayByIndex.ini"),
            "Welcome EQU 0000H\nWELCOME EQU 0000H\n");
  // The sentence list shows the equation by its text.
  EXPECT_NE(ReadFile(copy.Folder() + "Output/Demo_equ.app").find("Welcome:\tDB\t0FFH\t; Hello + Kick\n"),
            std::string::npos)
      << ReadFile(copy.Folder() + "Output/Demo_equ.app");
  C_ObjReader table;
  ASSERT_TRUE(table.ReadFile(copy.Folder() + "Output/PlayByIndexInternal.oc")) << table.Error();
  const int section = table.FindSection("INTERNAL_TABLE");
  ASSERT_GE(section, 0);
  const std::string body(table.Body(static_cast<uint32_t>(section)));
  EXPECT_EQ(body.substr(0, 2), std::string("\x01\0", 2));  // the count word
  EXPECT_FALSE(platform::FileExists(copy.Folder() + "Output/PlayByIndexExternal.asm"));
  // Main.asm names no K630: it stays as it was.
  EXPECT_EQ(ReadFile(copy.Folder() + "Main.asm"), ReadFile(std::string(va::test::SourceDir()) + "examples/demo/Main.asm"));
  std::string object;
  ASSERT_TRUE(platform::ReadWholeFile(copy.Folder() + "Output/SysClk.oc", &object));
  ASSERT_GE(object.size(), 4u);
  const auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(object[object.size() - 4 + i])); };
  EXPECT_EQ(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24, 6144000u);
  // Opening the project set the chip's addresses.
  EXPECT_EQ((run.out + run.err).find("chip address"), std::string::npos) << run.out << run.err;
  // The firmware library's files were made on the way.
  EXPECT_EQ(run.err.find("Generate F/W Lib relation's Files Fail"), std::string::npos) << run.err;
  for (const char* made : {"Configuration.ini", "RamVar.ini", "FPN_SR.asm"}) {
    EXPECT_TRUE(platform::FileExists(copy.Folder() + made)) << made;
  }
  // Not asked to save: the project file is untouched.
  EXPECT_EQ(ReadFile(copy.Project()), copy.ProjectText());
}

// VaCmd runs once, as it was started, in the environment it was given:
// started through the dynamic loader, with no allocator settings of the
// user's, it builds as it does when started directly.
TEST(VaCmdProcessTest, StartedThroughTheDynamicLoaderItBuilds) {
  const std::string loader = "/lib64/ld-linux-x86-64.so.2";
  if (!platform::FileExists(loader)) GTEST_SKIP() << "no " << loader << " on this system";
  ExampleCopy copy;
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root(), "",
                                 "env -u GLIBC_TUNABLES " + loader + " ");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(HasErrorLine(run.err)) << run.err;
  EXPECT_NE(run.out.find("Demo.idt: 0 error(s)"), std::string::npos) << run.out;
}

// The definition's equation with a silence between its sounds: the silence
// (no file) converts into its binary, is placed as silence data and linked,
// and the sentence list shows the whole text. A later build, after a source
// changed, finds the binaries it left and links again.
TEST(VaCmdProcessTest, AnEquationWithASilenceBuilds) {
  ExampleCopy copy;
  const std::string definition = copy.Folder() + "Demo.nres";
  std::string text = ReadFile(definition);
  const std::string equation = "\tHello + Kick\n";
  const size_t at = text.find(equation);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, equation.size(), "\tHello + [20msec] + Kick\n");
  ASSERT_TRUE(platform::WriteWholeFile(definition, text));

  RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Process C:\\{20}.sil ....."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("[Silence data ROM allocation]\nInternal ROM resource location: [0x"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Demo.bin: Linked"), std::string::npos) << run.out;
  EXPECT_EQ(ReadFile(copy.Folder() + "Output/{20}.sil.rbf"), std::string("\x14\0\0\0", 4));
  EXPECT_TRUE(platform::FileExists(copy.Folder() + "Output/{20}.sil.oc"));
  EXPECT_NE(ReadFile(copy.Folder() + "Output/Demo_equ.app")
                .find("Welcome:\tDB\t0FFH\t; Hello + [20msec] + Kick\n"),
            std::string::npos)
      << ReadFile(copy.Folder() + "Output/Demo_equ.app");

  const std::string main = copy.Folder() + "Main.asm";
  ASSERT_TRUE(platform::WriteWholeFile(main, ReadFile(main) + "\n"));
  run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Demo.bin: Linked"), std::string::npos) << run.out;
}

// What a build's sound checks made of each sound is kept for the next build
// in another process; a sound changed since is read again there, even with
// its size kept and its time in the past.
TEST(VaCmdProcessTest, ASoundChangedSinceTheLastBuildIsReadAgainByTheNext) {
  ExampleCopy copy;
  const std::string hello = copy.Folder() + "Sounds/Hello.wav";
  const auto setAge = [](const std::string& path, int64_t secondsAgo) {
    const int64_t now = static_cast<int64_t>(time(nullptr));
    return platform::SetFileTime(path, platform::FileTime{now - secondsAgo, 0});
  };
  // Sounds written long enough ago for their facts to be kept.
  for (const char* sound : {"Hello.wav", "Kick.wav"}) {
    ASSERT_TRUE(setAge(copy.Folder() + "Sounds/" + sound, 3600)) << sound;
  }
  RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ASSERT_NE(ReadFile(copy.Folder() + "Output/Demo.facts").find(hello + "\t"), std::string::npos);

  std::string bytes = ReadFile(hello);
  ASSERT_EQ(bytes.compare(0, 4, "RIFF"), 0);
  bytes.replace(0, 4, "XXXX");
  ASSERT_TRUE(platform::WriteWholeFile(hello, bytes));
  ASSERT_TRUE(setAge(hello, 1800));  // another time, long past
  run = RunVaCmd("rebuild '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Get speech information fail. " + hello + ": not a RIFF/WAVE file"),
            std::string::npos)
      << run.err;
}

// The OTP example has no external ROM: its build makes no instrument table
// (which is not a failure), links and packs the program, and the pre-code
// converter cuts the OTP file to the part's 1 MiB less its 2 KiB tail.
TEST(VaCmdProcessTest, TheOtpExampleBuildsItsOtpFiles) {
  ExampleCopy demo;  // the scratch folder, with the demo the OTP example shares
  fs::copy(fs::path(va::test::SourceDir("examples/otpdemo")), fs::path(demo.Root()) / "otpdemo",
           fs::copy_options::recursive);
  const std::string folder = demo.Root() + "otpdemo/";
  const RunResult run = RunVaCmd("build '" + folder + "OtpDemo.prj'", demo.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Packing... OK."), std::string::npos) << run.out;
  for (const char* made : {"OtpDemo.obj", "OtpDemo.frm"}) {
    EXPECT_TRUE(platform::FileExists(folder + "Output/" + made)) << made;
  }
  EXPECT_EQ(fs::file_size(folder + "Output/OtpDemo.bin"), 0x100000u - 0x800u);
}

// The CueWeave example builds end to end: its CueWeave sources are made,
// the internal locate file starts as a copy of the project's locate
// template (the template folder's current entry), and the program links
// and packs; a second build has nothing to do.
TEST(VaCmdProcessTest, BuildOfTheCueWeaveExampleMakesItsCueWeaveSources) {
  ExampleCopy copy("cuedemo");
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string locate = ReadFile(copy.Folder() + "Output/Demo_%Internal%.loc");
  const std::string templateText = ReadFile(copy.Folder() + "Demo.loc");
  EXPECT_EQ(locate.compare(0, templateText.size(), templateText), 0) << locate;
  EXPECT_NE(locate.find("LOCATE  :  INT_JP_TABLE_SECTION   AFTER CODE\n"), std::string::npos)
      << locate;
  EXPECT_NE(run.out.find("Demo.bin: Linked"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Packing... OK."), std::string::npos) << run.out;
  EXPECT_NE(RunVaCmd("build '" + copy.Project() + "'", copy.Root()).out.find("Demo: up to date."),
            std::string::npos);
  // A CueWeave project gets the index file too; its switch is off.
  EXPECT_TRUE(platform::FileExists(copy.Folder() + "Output/PlayByIndex.ini"));
  EXPECT_FALSE(platform::FileExists(copy.Folder() + "Output/PlayByIndexInternal.asm"));
  EXPECT_EQ(run.err.find("Generate F/W Lib relation's Files Fail"), std::string::npos) << run.err;
  for (const char* made : {"Configuration.ini", "RamVar.ini", "FPN_SR.cwx", "CWText.txt",
                           "CWTable.h", "CWParam.h"}) {
    EXPECT_TRUE(platform::FileExists(copy.Folder() + made)) << made;
  }
  EXPECT_EQ(ReadFile(copy.Project()), copy.ProjectText());
  // The example's key matrix and output pin find their places on the chip.
  EXPECT_EQ(run.err.find("pin of the project finds a place"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("cannot be mapped"), std::string::npos) << run.err;
  // The project's own CueWeave source is never replaced by its template.
  EXPECT_EQ(ReadFile(copy.Folder() + "Demo.cwf"),
            ReadFile(va::test::SourceDir("examples/cuedemo/Demo.cwf")));
}

TEST(VaCmdProcessTest, PinsWithoutAPlaceOnTheChipAreSaid) {
  ExampleCopy copy("cuedemo");
  std::string text = copy.ProjectText();
  const std::string inputs = "KeyMatrixInputPinNum = 2\n";
  const size_t at = text.find(inputs);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, inputs.size(), "KeyMatrixInputPinNum = 40\n");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_NE(run.err.find("Warning: Not every key-matrix input pin of the project finds a place "
                         "on chip R720D."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("Generate F/W Lib relation's Files Fail"), std::string::npos) << run.err;
}

// VaCmd publishes the project's information once it is open, so a build
// keeps the record of the opened files: saved, the project names its
// CueWeave source as the one opened file.
TEST(VaCmdProcessTest, ASavedCueWeaveBuildRecordsItsSourceAsTheOpenedFile) {
  ExampleCopy copy("cuedemo");
  const RunResult run = RunVaCmd("--save build '" + copy.Project() + "'", copy.Root());
  EXPECT_NE(run.exitCode, 2) << run.err;
  C_CUIniFile project(copy.Project().c_str());
  ASSERT_TRUE(project.Load());
  I_CUStringList* opened = project.GetStringList("OpenedFiles", "File", 0, 0);
  ASSERT_EQ(opened->GetCount(), 1) << ReadFile(copy.Project());
  EXPECT_EQ(std::string(opened->GetAt(0)), copy.Folder() + "Demo.cwf");
}

TEST(VaCmdProcessTest, SavingAnUnchangedProjectKeepsEveryByte) {
  ExampleCopy copy;
  const RunResult run = RunVaCmd("-q --save clean '" + copy.Project() + "'", copy.Root());
  EXPECT_NE(run.exitCode, 2) << run.err;
  EXPECT_EQ(run.out, "");  // quiet: no information lines
  EXPECT_EQ(ReadFile(copy.Project()), copy.ProjectText());
}

TEST(VaCmdProcessTest, CompileTakesOnlyFilesOfTheProject) {
  ExampleCopy copy;
  ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + "Stray.asm", "\tRTS\n"));
  RunResult run = RunVaCmd("compile '" + copy.Project() + "' '" + copy.Folder() + "Stray.asm'",
                           copy.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Stray.asm is not a file of the project's folders."), std::string::npos)
      << run.err;

  run = RunVaCmd("compile '" + copy.Project() + "' '" + copy.Folder() + "Main.asm'", copy.Root());
  EXPECT_EQ(run.exitCode == 0, !HasErrorLine(run.err)) << run.err;
  EXPECT_NE(run.exitCode, 2);
}

// With an external sub-folder, compiling puts every output where the
// host's folders say: the main output folder, and the sub-folder's output
// folder inside it; never a sub-folder inside the sub-folder's own.
TEST(VaCmdProcessTest, OutputsOfAProjectWithAnExternalSubFolderLandInTheirFolders) {
  ExampleCopy copy;
  ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + "Song.asm", "\tRTS\n"));
  ASSERT_TRUE(platform::WriteWholeFile(
      copy.Project(), ReadFile(copy.Project()) +
                          "\n[External Asm Folder]\nUserSubFolder1 = Song1\n"
                          "\n[External Asm Folder - Song1]\nFile1 = Song.asm\n"));
  std::set<std::string> expected = TreeOf(copy.Folder());
  for (const char* source : {"Main.asm", "Song.asm"}) {
    const RunResult run =
        RunVaCmd("compile '" + copy.Project() + "' '" + copy.Folder() + source + "'", copy.Root());
    EXPECT_NE(run.exitCode, 2) << run.err;
    EXPECT_EQ(run.err.find("is not a file of the project's folders"), std::string::npos) << run.err;
  }
  // The translations lie beside their sources, the object files in the two
  // output folders, the dependency record for the next process in the main
  // one; the project's lock file beside the project file.
  expected.insert({"Main.asm.APP", "Song.asm.APP", "Output/", "Output/Main.oc", "Output/Song1/",
                   "Output/Song1/Song.oc", "Output/Demo.dep", "Demo.prj.lock"});
  EXPECT_EQ(TreeOf(copy.Folder()), expected);
}

// A source listed with ".." is found by every spelling that names it: the
// absolute path, one with ".." or another case, and a relative one from
// the project's folder or from another folder where it exists.
TEST(VaCmdProcessTest, ASourceListedWithDotDotIsCompiledByEverySpelling) {
  ExampleCopy copy;
  ASSERT_TRUE(platform::CreateDirectories(copy.Root() + "shared"));
  ASSERT_TRUE(platform::WriteWholeFile(copy.Root() + "shared/Lib.asm", "\tRTS\n"));
  std::string text = ReadFile(copy.Project());
  const size_t at = text.find("File1 = Main.asm\n");
  ASSERT_NE(at, std::string::npos);
  text.insert(at + 17, "File3 = ../shared/Lib.asm\n");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));

  const struct {
    std::string source, from;
  } cases[] = {
      {copy.Root() + "shared/Lib.asm", ""},
      {copy.Folder() + "../shared/Lib.asm", ""},
      {copy.Folder() + "../SHARED/lib.ASM", ""},
      {"../shared/Lib.asm", copy.Folder()},
      {"./../shared/Lib.asm", copy.Folder()},
      {"shared/Lib.asm", copy.Root()},
  };
  for (const auto& c : cases) {
    platform::DeleteFile(copy.Root() + "shared/Lib.asm.APP");
    const RunResult run =
        RunVaCmd("compile '" + copy.Project() + "' '" + c.source + "'", copy.Root(), c.from);
    EXPECT_EQ(run.err.find("is not a file of the project's folders"), std::string::npos)
        << c.source << "\n" << run.err;
    EXPECT_NE(run.out.find("Lib.asm - "), std::string::npos) << c.source << "\n" << run.out;
    // It was translated: the translation lies beside it.
    EXPECT_TRUE(platform::FileExists(copy.Root() + "shared/Lib.asm.APP")) << c.source;
  }
}

// With the intermediate folder the project's own, an output of a source
// may be named like the project file or like another source. Such a file
// is neither deleted as an earlier output nor written over: the build
// refuses the output with a line naming both, and the file stays whole.
TEST(VaCmdProcessTest, AnOutputNamedLikeAFileOfTheProjectLeavesThatFileWhole) {
  const struct {
    const char* project;  // the project file's name
    const char* source;   // a second listed source, or null
  } cases[] = {
      {"Main.lst", nullptr},      // a companion whose earlier copy is deleted
      {"main.OC", nullptr},       // the object file, in another case
      {"Main.app", nullptr},
      {"Main.asm.APP", nullptr},  // the translation beside the source
      {"main.asm.app", nullptr},
  };
  for (const auto& c : cases) {
    ExampleCopy copy;
    std::string text = ReadFile(copy.Project());
    const size_t at = text.find("IntermediateFolder = Output\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 27, "IntermediateFolder = .\n");
    std::string kept = copy.Folder() + c.project;
    if (c.source) {
      text.replace(text.find("File1 = Main.asm\n"), 17,
                   "File1 = Main.asm\nFile3 = " + std::string(c.source) + "\n");
      kept = copy.Folder() + c.source;
      ASSERT_TRUE(platform::WriteWholeFile(kept, "; a source\n"));
    }
    ASSERT_TRUE(platform::DeleteFile(copy.Project()));
    ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + c.project, text));
    const std::string before = ReadFile(kept);

    const RunResult run = RunVaCmd(
        "compile '" + copy.Folder() + c.project + "' '" + copy.Folder() + "Main.asm'", copy.Root());
    EXPECT_EQ(run.exitCode, 1) << c.project;
    EXPECT_NE(run.err.find("Error: An output may not replace a file of the project: "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find(" would replace " + kept + "."), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(kept), before) << c.project;
  }
}

// A source whose object has a sound's object's name ("Hello.wav.asm" and
// "Sounds/Hello.wav" both make "Hello.wav.oc") fails the build with a line
// naming both, instead of the sound's object replacing the source's.
TEST(VaCmdProcessTest, ASourceAndASoundWhoseObjectsShareANameFailTheBuild) {
  ExampleCopy copy;
  std::string text = ReadFile(copy.Project());
  const size_t at = text.find("File2 = Tables.asm\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 19, "File2 = Hello.wav.asm\n");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  fs::rename(copy.Folder() + "Tables.asm", copy.Folder() + "Hello.wav.asm");
  const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // An output line's text is cut at 255 characters: the line is compared
  // as far as a long temporary folder lets all of it show.
  const std::string line = "Error: " + copy.Folder() + "Hello.wav.asm and " + copy.Folder() +
                           "Sounds/Hello.wav would both write " + copy.Folder() +
                           "Output/Hello.wav.oc.";
  EXPECT_NE(run.err.find(line.substr(0, 200)), std::string::npos) << run.err;
}

// A source named like an object the build generates from a source of its
// own would replace that object, or be replaced by it, and the link would
// lose the one or the other's code: the build fails before any source is
// assembled, naming the source, the generated source and the object.
TEST(VaCmdProcessTest, ASourceNamedLikeAGeneratedObjectFailsTheBuild) {
  const struct {
    const char* source;
    const char* generated;  // after the project's folder
  } cases[] = {
      {"SysClk.asm", "Output/SysClk.asm.app"},
      {"PlayByIndexInternal.asm", "Output/PlayByIndexInternal.asm"},
      {"Demo_equ.asm", "Output/Demo_equ.app"},
      {"_%IDT%.asm", "Output/_%IDT%_xxx.asm"},
      {"ReservedAddrRange.asm", "Output/ReservedAddrRange.asm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    ExampleCopy copy;
    std::string text = ReadFile(copy.Project());
    text.replace(text.find("File1 = Main.asm\n"), 17,
                 "File1 = Main.asm\nFile3 = " + std::string(c.source) + "\n");
    ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
    ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + c.source,
                                         "\tCHIP\tK640\n\tPUBLIC\tUserLabel\nUserLabel:\n\tRTS\n"));
    const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string object = C_CUFilePath(c.source).GetName().GetText() + std::string(".oc");
    const std::string line = "Error: " + copy.Folder() + c.source + " and " + copy.Folder() +
                             c.generated + " would both write " + copy.Folder() + "Output/" +
                             object + ".";
    EXPECT_NE(run.err.find(line.substr(0, 200)), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("Assembling internal folder files"), std::string::npos) << run.out;
  }
}

// An input that is no regular file (a FIFO that no one writes, a link to a
// device that never ends) fails the build with an error line that names
// it, at once, instead of holding the build or passing for a missing file.
TEST(VaCmdProcessTest, AnInputThatIsNoRegularFileFailsTheBuildNamingIt) {
  const struct {
    const char* file;
    bool fifo;           // else a link to /dev/zero
    const char* reason;  // after the path, where the build says why
  } cases[] = {
      {"Sounds/Tune.mid", true, ": not a regular file (a FIFO)"},
      {"Sounds/Tune.mid", false, ": not a regular file (a character device)"},
      {"Demo.idt", true, ": Error: the file is a FIFO, not a regular file;"},
      {"Demo.idt", false, ": Error: the file is a character device, not a regular file;"},
      {"Demo.loc", true, ": Error: the file is a FIFO, not a regular file;"},
      {"Steps.inc", false, ""},  // the translator's line names the include
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.fifo ? " FIFO" : " /dev/zero"));
    ExampleCopy copy;
    const std::string path = copy.Folder() + c.file;
    ASSERT_EQ(std::remove(path.c_str()), 0);
    ASSERT_EQ(c.fifo ? mkfifo(path.c_str(), 0644) : symlink("/dev/zero", path.c_str()), 0);
    const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // Some error line names the file.
    const std::string name = C_CUFilePath(c.file).GetFileName().GetText();
    bool named = false;
    std::istringstream lines(run.err);
    for (std::string line; std::getline(lines, line);) {
      named = named || (line.find("Error") != std::string::npos && line.find(name) != std::string::npos);
    }
    EXPECT_TRUE(named) << run.err;
    if (*c.reason) {
      EXPECT_NE(run.err.find(path + c.reason), std::string::npos) << run.err;
    }
  }
}

// A folder where an output goes is said as such: a sound's object or binary
// fails the build with the folder named, the LED flash cache (only a cache)
// is a warning and the build goes on.
TEST(VaCmdProcessTest, AFolderWhereAnOutputGoesIsSaid) {
  const struct {
    const char* output;  // in Output/
    int exitCode;
    const char* line;  // after "Output/<output>: "
  } cases[] = {
      {"Hello.wav.oc", 1, "a folder stands where the file goes."},
      {"Hello.wav.rbf", 1, "a folder stands where the file goes."},
      {"LFFC.cache", 0,
       "the LED flash check's cache cannot be written (a folder stands where the file goes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    ExampleCopy copy;
    const std::string folder = copy.Folder() + "Output/" + c.output;
    ASSERT_TRUE(platform::CreateDirectories(folder));
    const RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(folder + ": " + c.line), std::string::npos) << run.err;
  }
}

// A project whose path holds a character that the build's file lists or
// records cannot carry stops at once with an error that names it and says
// why, before anything is written.
TEST(VaCmdProcessTest, AProjectPathWithASeparatorOfTheFileListsStopsAtOnce) {
  const struct {
    const char* folder;
    const char* named;
  } cases[] = {{"a,b", "','"}, {"a;b", "';'"}, {"a\nb", "a line end"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    ExampleCopy copy;
    const std::string moved = copy.Root() + c.folder + "/";
    ASSERT_TRUE(platform::CreateDirectories(moved));
    fs::rename(copy.Folder(), moved + "demo");
    const std::string project = moved + "demo/Demo.prj";
    const RunResult run = RunVaCmd("build '" + project + "'", copy.Root());
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(project + ": Error: the project's path holds " + c.named + ": "),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(platform::PathFileExists(moved + "demo/Output/SysClk.asm.app")) << run.out;
  }
}

// The dependency record is outside input: an include it names outside the
// project's folder, by ".." or through a link, or in a folder beside it
// whose name begins with the project folder's, never makes clean delete a
// translation or sweep temporaries there; one inside the project has its
// translation deleted.
TEST(VaCmdProcessTest, CleanDeletesNothingOutsideTheProjectThatTheRecordNames) {
  // A process id that no longer runs: its temporaries are stale.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(ended, &status, 0), ended);
  const std::string staleTemporary = ".0a1b2c3d-" + std::to_string(ended) + "-0.tmp";
  const struct {
    const char* include;  // as the record names it, after the project's folder
    const char* victim = "victim";  // the folder it lies in, beside the project's ("demo")
  } cases[] = {{"../victim/notes.txt"},
               {"link/notes.txt"},
               {"./link/../../victim/notes.txt"},
               {"../demo2/notes.txt", "demo2"}};
  for (const auto& c : cases) {
    ExampleCopy copy;
    const RunResult built = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
    ASSERT_EQ(built.exitCode, 0) << built.err;
    ASSERT_EQ(copy.Folder(), copy.Root() + "demo/");
    const std::string victim = copy.Root() + c.victim + "/";
    ASSERT_TRUE(platform::CreateDirectories(victim));
    ASSERT_EQ(symlink("../victim", (copy.Folder() + "link").c_str()), 0);
    for (const std::string& name : {std::string("notes.txt"), std::string("notes.txt.APP"), staleTemporary}) {
      ASSERT_TRUE(platform::WriteWholeFile(victim + name, "the user's"));
    }
    ASSERT_TRUE(platform::FileExists(copy.Folder() + "Steps.inc.APP"));
    const std::string recordPath = copy.Folder() + "Output/Demo.dep";
    std::string record = ReadFile(recordPath);
    const std::string line = "include\t" + copy.Folder() + "Steps.inc\n";
    const size_t at = record.find(line);
    ASSERT_NE(at, std::string::npos) << record;
    record.insert(at + line.size(), "include\t" + copy.Folder() + c.include + "\n");
    ASSERT_TRUE(platform::WriteWholeFile(recordPath, record));

    const RunResult clean = RunVaCmd("clean '" + copy.Project() + "'", copy.Root());
    EXPECT_EQ(clean.exitCode, 0) << c.include << clean.err;
    EXPECT_EQ(TreeOf(victim), (std::set<std::string>{"notes.txt", "notes.txt.APP", staleTemporary}))
        << c.include;
    EXPECT_FALSE(platform::FileExists(copy.Folder() + "Steps.inc.APP")) << c.include;
  }
}

// A source named like an output cannot stay in the project: its extension
// is not one the folder takes, so opening the project removes it from the
// list with a line that asks for a new name.
TEST(VaCmdProcessTest, ASourceNamedLikeAnOutputIsRemovedWhenTheProjectOpens) {
  ExampleCopy copy;
  std::string text = ReadFile(copy.Project());
  text.replace(text.find("File1 = Main.asm\n"), 17, "File1 = Main.asm\nFile2 = Main.oc\n");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  ASSERT_TRUE(platform::WriteWholeFile(copy.Folder() + "Main.oc", "; a source\n"));
  const RunResult run =
      RunVaCmd("--save clean '" + copy.Project() + "'", copy.Root());
  EXPECT_NE(run.err.find("Error: " + copy.Folder() +
                         "Main.oc : not support extent name. Removed it and please rename it."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ReadFile(copy.Project()).find("Main.oc"), std::string::npos);
}

// A source in the project's list that is a folder: the translator says so,
// and the summary names the source, not an object that was never made.
TEST(VaCmdProcessTest, AFolderGivenAsSourceIsNotAFile) {
  ExampleCopy copy;
  const std::string source = copy.Folder() + "Main.asm";
  ASSERT_EQ(std::remove(source.c_str()), 0);
  ASSERT_TRUE(platform::CreateDirectories(source));
  const RunResult run = RunVaCmd("compile '" + copy.Project() + "' '" + source + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(source + ": Error: is a folder, not a file!"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("(0)"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("Main.oc"), std::string::npos) << run.out;
}

// With a project folder about 240 characters deep the output path is too
// long: every line keeps its reason and its counts whole.
TEST(VaCmdProcessTest, ALongProjectPathNeverCutsAReasonOff) {
  ExampleCopy copy;
  const std::string deep =
      copy.Root() + std::string(100, 'a') + "/" + std::string(246 - copy.Root().size() - 101, 'b');
  ASSERT_EQ(deep.size(), 246u);
  ASSERT_TRUE(platform::CreateDirectories(deep));
  ASSERT_EQ(std::system(("cp -r '" + copy.Folder() + ".' '" + deep + "'").c_str()), 0);
  const RunResult run = RunVaCmd("compile '" + deep + "/Demo.prj' '" + deep + "/Main.asm'",
                                 copy.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(deep + "/Main.asm: Error: The host gave no output path; the file is "
                                "not assembled.\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.out.find(deep + "/Main.asm: 1 error(s), 0 warning(s)\n"), std::string::npos)
      << run.out;
  // The compile's summary is its last line.
  const std::string summary = "\nMain.asm - 1 error(s), 0 warning(s)\n";
  ASSERT_GE(run.out.size(), summary.size());
  EXPECT_EQ(run.out.substr(run.out.size() - summary.size()), summary);
}

// An output name just long enough for the copy's own folder makes the
// output paths one character too long: the host refuses them with error
// lines, and the build that printed them fails, whatever the library
// answered for it.
TEST(VaCmdProcessTest, AnOutputPathTheHostRefusesFailsTheBuild) {
  ExampleCopy copy;
  const std::string intermediate = copy.Folder() + "Output/";
  // The name with ".oc" is 260 characters long with its folder.
  const long room = 259L - static_cast<long>(intermediate.size()) - 2;
  ASSERT_GT(room, 0) << "the temporary folder is too deep for this test";
  std::string text = copy.ProjectText();
  const std::string key = "OutputName = Demo\n";
  const size_t at = text.find(key);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, key.size(), "OutputName = " + std::string(static_cast<size_t>(room), 'N') + "\n");
  ASSERT_TRUE(platform::WriteWholeFile(copy.Project(), text));
  for (const char* command : {"build", "rebuild"}) {
    SCOPED_TRACE(command);
    const RunResult run = RunVaCmd(std::string(command) + " '" + copy.Project() + "'", copy.Root());
    EXPECT_NE(run.err.find("Error: Output path is longer than 259 characters"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  }
}

}  // namespace

// An output of the build that is a symbolic link is replaced by the new
// output, never written through: the files the links name, outside the
// project, stay as they were. The user's own files are written through
// their links, which stay: a project file kept elsewhere and linked into
// the project's folder is saved where it lies.
TEST(VaCmdProcessTest, OutputLinksAreReplacedAndTheUsersLinkedFilesWrittenThrough) {
  ExampleCopy copy;
  ASSERT_TRUE(platform::CreateDirectory(copy.Folder() + "Output"));
  const char* outputs[] = {"Demo.map", "Demo.bin", "Main.oc"};
  for (const char* output : outputs) {
    const std::string victim = copy.Root() + "victim-" + output;
    ASSERT_TRUE(platform::WriteWholeFile(victim, "not the build's\n"));
    ASSERT_EQ(symlink(("../../victim-" + std::string(output)).c_str(),
                      (copy.Folder() + "Output/" + output).c_str()),
              0);
  }
  const std::string kept = copy.Root() + "kept.prj";
  ASSERT_EQ(rename(copy.Project().c_str(), kept.c_str()), 0);
  ASSERT_EQ(symlink("../kept.prj", copy.Project().c_str()), 0);

  RunResult run = RunVaCmd("build '" + copy.Project() + "'", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* output : outputs) {
    SCOPED_TRACE(output);
    // (Compared as a truth: a written-through image would fill the log.)
    EXPECT_TRUE(ReadFile(copy.Root() + "victim-" + output) == "not the build's\n");
    EXPECT_FALSE(fs::is_symlink(copy.Folder() + "Output/" + output));
    EXPECT_TRUE(fs::is_regular_file(copy.Folder() + "Output/" + output));
  }
  EXPECT_NE(ReadFile(copy.Folder() + "Output/Demo.map").find("Start"), std::string::npos);

  run = RunVaCmd("--answer ok mask-option '" + copy.Project() + "' 3101000200000000", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(fs::is_symlink(copy.Project()));
  EXPECT_NE(ReadFile(kept).find("Option = 3101000200000000\n"), std::string::npos) << ReadFile(kept);
}

// Saving the project writes its resource definition back; the definition's
// comments and empty lines are the user's and stay: the example's
// definition, which nothing changed, keeps every byte.
TEST(VaCmdProcessTest, SavingTheProjectKeepsTheDefinitionsComments) {
  ExampleCopy copy;
  const std::string before = ReadFile(copy.Folder() + "Demo.nres");
  ASSERT_NE(before.find("; Demo: the sound resources of the example project"), std::string::npos);
  const RunResult run =
      RunVaCmd("--answer ok mask-option '" + copy.Project() + "' 3101000200000000", copy.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadFile(copy.Project()).find("Option = 3101000200000000\n"), std::string::npos);
  EXPECT_EQ(ReadFile(copy.Folder() + "Demo.nres"), before);
}
