// The build's generated outputs around the resources and the link: the
// instrument table (IDT) source and object, the default instrument file,
// the ICE I/O map, the check-list document and the NRPN table, the last
// three through the pipeline's steps 25 and 26.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BuildObjectState.h"
#include "FakeBuildHost.h"
#include "TestToolLibraries.h"
#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "engine/BuildResourceMgr.h"
#include "common/OutputLine.h"
#include "interfaces/hub/PrjStat.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/IdtforgeApi.h"
#include "interfaces/tools/AssetvaultApi.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/File.h"
#include "support/TestPaths.h"

using namespace buildtest;

namespace {

// A failed read gives the text "<missing>" rather than an empty string, so a comparison tells a
// file that was never written from one written empty, and the failure message names the
// difference.
std::string ReadFile(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : std::string("<missing>");
}

// Each test gets its own temporary folder, a fresh host and a build object attached to them. The
// build object works on env, host and projectFile through pointers, so TearDown releases it while
// these members still exist; they go only when the fixture itself is destroyed.
class GeneratedOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(assembler.Ready()) << platform::GetLoadError();
    // mkdtemp replaces the six X characters in place, which is why it gets the string's own buffer
    // and why pattern holds the real folder name afterwards. root is set only after it succeeded,
    // so an empty root tells TearDown that there is no folder to remove.
    std::string pattern = platform::GetTempPath() + "gentestXXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern + "/";
    out = root + "out/";
    platform::CreateDirectories(out);
    host.outputFolder = out;
    // The first value is the result the scripted assembler gives back: 1 lets an assembly succeed,
    // and the table test sets it to 0 to make one fail.
    assembler.setScript(1, 0, 0, 0);
    resolver.path = assembler.path;
    // Every folder kind resolves to the same assembler, so calls() counts an assembly whichever
    // kind the build object takes its tool from.
    for (int32_t kind = 0; kind < kFolderKindCount; ++kind) env.Kind(kind).resolver = &resolver;
    build = new C_IDEBuildK640(&env);
    // The generated names derive from this path: Demo.prj in root leads to root + "Demo_%IDT%.oc".
    // It has to be set before Attach hands the project file to the build object.
    projectFile.SetFileName((root + "Demo.prj").c_str());
    build->Attach(&host, &projectFile);
    // The outside libraries lie in the output folder of the build tree.
    build->SetLibraryPath(va::test::BinDir("B720x.so"));
    // Lines shown while attaching are dropped here, so a test may demand an empty window and mean
    // its own calls only.
    host.window.lines.clear();
  }
  // Google Test runs TearDown even when an ASSERT in SetUp failed, so build may still be null and
  // root still empty. The error_code overload keeps a failing removal from throwing out of the
  // fixture.
  void TearDown() override {
    if (build) build->Release();
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
  std::vector<std::string> Errors() const { return host.window.Texts(OUTPUT_ERROR); }

  BoxRecorder boxes;
  TestAsm assembler;
  Resolver resolver;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  std::string root, out;
};

// ---- The instrument table --------------------------------------------------------

TEST_F(GeneratedOutputsTest, IdtObjectPathFollowsTheExternalRomAndTheSubProject) {
  // The path starts with a text so that the test sees it emptied: a result of 0 must not leave an
  // old name behind for the caller to use.
  C_CUString path("stale");
  EXPECT_EQ(build->GetIdtObjectPath(path), 0);  // no external-ROM program
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(build->GenerateIdtTable(), 0);
  EXPECT_EQ(assembler.calls(), 0);
  EXPECT_TRUE(host.window.lines.empty());

  SetExternalRom(*build, 1);
  EXPECT_EQ(build->GetIdtObjectPath(path), 1);
  // The name is the project file's path without its extension, followed by the fixed ending.
  EXPECT_EQ(path, root + "Demo_%IDT%.oc");
  // A sub-project folder with a current entry: the object lies in its folder.
  Folder& subProject = env.Kind(kFolderExternalSubProject);
  subProject.hasCurrentEntry = 1;
  subProject.currentEntry = root + "Sub/Part.asm";
  EXPECT_EQ(build->GetIdtObjectPath(path), 1);
  // Only the folder of the current entry is taken. Neither Demo nor Part goes into the name, so it
  // begins with the underscore of the ending.
  EXPECT_EQ(path, root + "Sub/_%IDT%.oc");
}

TEST_F(GeneratedOutputsTest, IdtTableIsWrittenByTheGeneratorAndAssembled) {
  SetExternalRom(*build, 1);
  // 0x102 is 258, and its low byte is 2, so the generator's first line below shows "3, 2" for
  // divisor and divider.
  build->SetPlaybackClock(3, 0x102);  // handed on as a byte
  Lifecycle(*build).UserConfigurationPath() = "/cfg/User_Configuration.ini";
  host.project.chip = host.project.variant = "K640L330";
  EXPECT_EQ(build->GenerateIdtTable(), 1);
  const std::string source = root + "Demo_%IDT%_xxx.asm";
  const std::string text = ReadFile(source);
  // rfind with position 0 finds the text only at the very start, so this is a "begins with" test.
  // The generator echoes its arguments in the first line, which lets the whole call be checked:
  // chip, clock in Hz, source path, divisor, divider and user configuration.
  EXPECT_EQ(text.rfind("; Idtforge GenerateIDTableAsmFile(\"K640L330\", 6144000, \"" + source +
                           "\", 3, 2, \"/cfg/User_Configuration.ini\")\n",
                       0),
            0u)
      << text;
  // The project holds no instruments, yet the table must still close with its end flag.
  EXPECT_NE(text.find("\tDL\tFFFFFFFFH\t;End flag\n"), std::string::npos);
  ASSERT_EQ(assembler.calls(), 1);
  EXPECT_STREQ(assembler.lastBlock()->sourcePath, source.c_str());
  EXPECT_STREQ(assembler.lastBlock()->objectPath, (root + "Demo_%IDT%.oc").c_str());
  EXPECT_TRUE(Errors().empty());

  // A failing assembly fails the step without a line of its own here.
  assembler.setScript(0, 0, 0, 0);
  EXPECT_EQ(build->GenerateIdtTable(), 0);
}

// The generated table through the real assembler: the object holds the
// clock (4 bytes, low byte first), divisor, divider, the empty count and
// the end flag, and publishes the table and its count.
TEST_F(GeneratedOutputsTest, IdtTableSourceAssemblesIntoItsObject) {
  Resolver realAssembler;
  realAssembler.path = va::test::BinDir("Asm720x.so");
  // Only the internal-source kind gets the real assembler; the other kinds keep the scripted one.
  // Its zero calls below prove that the table is assembled with the tool of the internal-source
  // folder.
  env.Kind(kFolderInternalSource).resolver = &realAssembler;
  SetExternalRom(*build, 1);
  // 0x81 has its top bit set, so the expected byte 81 also shows that the divider passes through
  // source and object as an unsigned byte.
  build->SetPlaybackClock(3, 0x81);
  Lifecycle(*build).UserConfigurationPath() = "/cfg/User_Configuration.ini";
  host.project.chip = host.project.variant = "K640L330";
  ASSERT_EQ(build->GenerateIdtTable(), 1) << ReadFile(root + "Demo_%IDT%_xxx.asm");
  EXPECT_EQ(assembler.calls(), 0);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(host.window.Texts(OUTPUT_WARNING), std::vector<std::string>{});

  C_ObjReader object;
  ASSERT_TRUE(object.ReadFile(root + "Demo_%IDT%.oc")) << object.Error();
  // The body is compared as 4 clock bytes, divisor, divider, count and 4 bytes of end flag, 11 in
  // all. The expected string needs its length spelled out because it begins with a zero byte,
  // where a plain C string would end.
  const int code = object.FindSection("CODE");
  ASSERT_GE(code, 0);
  // 6144000 Hz = 005DC000H.
  EXPECT_EQ(object.Body(static_cast<uint32_t>(code)),
            std::string("\x00\xC0\x5D\x00\x03\x81\x00\xFF\xFF\xFF\xFF", 11));
  // The starting values occur in no expected row, so an entry that was never filled cannot pass by
  // chance.
  struct Found {
    uint32_t value = UINT32_MAX;
    int binding = -1;
    uint16_t section = 0;
  };
  std::map<std::string, Found> symbols;
  for (const C_ObjReader::Symbol& symbol : object.Symbols()) {
    // Symbols without a name are left out because they would all fall on the same empty key of the
    // map.
    if (symbol.name.empty()) continue;
    symbols[symbol.name] = {symbol.value, symbol.Binding(), symbol.sectionIndex};
  }
  // The values are offsets into CODE that follow from the field sizes: the clock fills 0 to 3,
  // divisor 4, divider 5, count 6, and the entries start at 7. Only the count and the table are
  // global, so other objects can link to them; the first three stay local.
  const struct {
    const char* name;
    uint32_t value;
    int global;
  } expected[] = {
      {"_IDT_CLOCK", 0, 0}, {"_IDT_DIVISOR", 4, 0}, {"_IDT_DIVIDER", 5, 0},
      {"_IDT_COUNT", 6, 1}, {"_IDT_TABLE", 7, 1},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    // This has to stop the test before the lookups below, since operator[] would add an empty
    // entry for a missing name.
    ASSERT_EQ(symbols.count(e.name), 1u);
    EXPECT_EQ(symbols[e.name].value, e.value);
    EXPECT_EQ(symbols[e.name].binding, e.global);
    EXPECT_EQ(symbols[e.name].section, static_cast<uint16_t>(code));
  }
}

TEST_F(GeneratedOutputsTest, RefusedOrMissingGeneratorFailsWithItsLineOrBox) {
  SetExternalRom(*build, 1);
  // The chip name is empty: the generator refuses and writes nothing.
  host.project.chip = host.project.variant = "";
  // The generator's refusal stops the step before the assembler: one error line with the source
  // path, no file and no assembler call.
  EXPECT_EQ(build->GenerateIdtTable(), 0);
  const std::string source = root + "Demo_%IDT%_xxx.asm";
  EXPECT_EQ(Errors(), std::vector<std::string>{"Error: Can't generate IDTable " + source + " file"});
  EXPECT_FALSE(platform::FileExists(source));
  EXPECT_EQ(assembler.calls(), 0);

  // No generator beside the library: the box, then the same line. (The
  // companion also misses its resource service there: those boxes come
  // first, at its construction.)
  C_BuildResourceMgr processor(nullptr, &host.project, nullptr, nullptr, nullptr, nullptr,
                               (root + "nolib/").c_str());
  // The count is taken after the construction, whose own boxes would otherwise be charged to the
  // call. The same holds for the second companion below.
  size_t before = boxes.boxes.size();
  EXPECT_EQ(processor.GenerateIDTableAsm(source.c_str(), 6144000, 1, 2, ""), 0);
  ASSERT_EQ(boxes.boxes.size(), before + 1);
  // The box names the library with its .dll ending, although the file put in place further down
  // for the loader ends in .so.
  EXPECT_EQ(boxes.boxes[before], "Assembler Wrapper: Load '" + root + "nolib/Idtforge.dll' failed !!");
  // A library without the export: the other box.
  ASSERT_TRUE(platform::CopyFile(va::test::BuildlibsDir("TestMask.so"), root + "Idtforge.so", false));
  C_BuildResourceMgr noExport(nullptr, &host.project, nullptr, nullptr, nullptr, nullptr,
                              root.c_str());
  before = boxes.boxes.size();
  EXPECT_EQ(noExport.GenerateIDTableAsm(source.c_str(), 6144000, 1, 2, ""), 0);
  ASSERT_EQ(boxes.boxes.size(), before + 1);
  EXPECT_EQ(boxes.boxes[before], "Idtforge: Get process address of 'GenerateIDTable' failed !!");
}

// Calls the generator through its exported entry, without the build object, so that its argument
// checks and its table entries are tested on their own.
TEST(IdtforgeStandIn, ChecksItsArguments) {
  platform::HMODULE module = platform::LoadLibrary(va::test::BinDir("Idtforge.dll"));
  ASSERT_NE(module, nullptr) << platform::GetLoadError();
  auto entry = platform::GetProc<GenerateIDTableAsmFileFn>(module, kIdtforgeEntry);
  ASSERT_NE(entry, nullptr);
  // The process id keeps test processes that run side by side from writing and removing each
  // other's file.
  const std::string path = platform::GetTempPath() + "idtforge_" + std::to_string(getpid()) + ".asm";
  // The first row holds the accepted ends 0 and 255 for divisor and divider, and each later row
  // breaks one argument. Divisor 256 and divider -1 leave the byte range, and the clocks 999999
  // and 12000001 are refused. An empty user configuration passes where a null one does not.
  const struct {
    const char* chip;
    int32_t clock;
    const char* path;
    int32_t divisor, divider;
    const char* user;
    int32_t written;
  } cases[] = {
      {"K640L330", 6144000, path.c_str(), 0, 255, "", 1},
      {"", 6144000, path.c_str(), 1, 2, "", 0},
      {nullptr, 6144000, path.c_str(), 1, 2, "", 0},
      {"K640L330", 999999, path.c_str(), 1, 2, "", 0},
      {"K640L330", 12000001, path.c_str(), 1, 2, "", 0},
      {"K640L330", 6144000, "", 1, 2, "", 0},
      {"K640L330", 6144000, path.c_str(), 256, 2, "", 0},
      {"K640L330", 6144000, path.c_str(), 1, -1, "", 0},
      {"K640L330", 6144000, path.c_str(), 1, 2, nullptr, 0},
  };
  for (const auto& c : cases) {
    // The file of the accepted first row has to go, or the refused rows would find it and seem to
    // have written one.
    std::remove(path.c_str());
    EXPECT_EQ(entry(c.chip, c.clock, c.path, nullptr, nullptr, c.divisor, c.divider, c.user),
              c.written);
    EXPECT_EQ(platform::FileExists(path), c.written != 0);
  }
  // The entries of an instrument set, instruments first.
  class HeldSet : public I_AssetvaultInstrumentSet {
   public:
    const char* GetName() override { return "set"; }
    int32_t GetInstrumentCount() override { return 1; }
    int32_t GetDrumCount() override { return 1; }
    // Sample paths share one index range in which drums follow the 128 instruments: drum 36 is
    // asked for as 128 + 36 = 164. HasDrum takes the plain 36 instead.
    const char* GetSamplePaths(int32_t index) override {
      return index == 3 ? "/s/a.wav,/s/b.wav" : index == 128 + 36 ? "/s/kick.wav" : nullptr;
    }
    int32_t HasInstrument(int32_t index) override { return index == 3; }
    int32_t HasDrum(int32_t index) override { return index == 36; }
    int32_t AddInstrument(I_IdtInstrument*) override { return 0; }
    int32_t AddDrum(I_IdtInstrument*) override { return 0; }
  } held;
  ASSERT_EQ(entry("K640L330", 6144000, path.c_str(), nullptr, &held, 1, 2, ""), 1);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  // Each entry is a pair of bytes, kind and index: 0, 3 for instrument 3 and 1, 36 for drum 36.
  // The drum's index is written without the 128, and the count of 2 covers both kinds.
  EXPECT_NE(text.find("_IDT_COUNT:\tDB\t2\n_IDT_TABLE:\n\tDB\t0, 3\t; /s/a.wav,/s/b.wav\n"
                      "\tDB\t1, 36\t; /s/kick.wav\n\tDL\tFFFFFFFFH"),
            std::string::npos)
      << text;
  std::remove(path.c_str());
  platform::FreeLibrary(module);
}

TEST_F(GeneratedOutputsTest, DefaultInstrumentFileBySizeClass) {
  void* object = nullptr;
  ASSERT_TRUE(host.projectData.QueryInterface(kHubSynthLibConfig, &object));
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(object);
  // The default files are looked for beside the library, so its path moves into the test's own
  // folder, where only the middle file is laid down.
  build->SetLibraryPath((root + "B720x.so").c_str());
  const std::string middle = root + "DefaultIDTFiles/Middle/Varnelo_Middle.idt";
  platform::CreateDirectories(root + "DefaultIDTFiles/Middle");
  ASSERT_TRUE(platform::WriteWholeFile(middle, "idt"));
  const struct {
    int32_t sizeClass;
    int32_t result;
    std::string file;
  } cases[] = {{2, 1, middle}, {1, 0, middle}, {3, 0, middle}, {0, 0, middle}, {4, 0, middle}};
  // The order of the rows matters. Size class 2 succeeds first and sets the companion's file; the
  // classes 1, 3, 0 and 4 then return 0 and must leave that file name as it was.
  for (const auto& c : cases) {
    config->SetDefaultWaveTable(c.sizeClass);
    EXPECT_EQ(build->UseDefaultIdtFile(), c.result) << c.sizeClass;
    EXPECT_EQ(std::string(build->ResourceCompanion().GetInstrumentTableFile()), c.file) << c.sizeClass;
  }
  EXPECT_TRUE(host.window.lines.empty());
}

// ---- Steps 25 and 26: ICE map, map file, check-list document ---------------------

std::string Golden(const std::string& name) {
  // A fixture that cannot be read comes back as "<missing>", so the comparison fails with that
  // word as the expected text.
  return ReadFile(std::string(va::test::FixturesDir()) + "generated/" + name);
}

TEST_F(GeneratedOutputsTest, FinishingWritesTheIceMapOfACueWeaveProjectAndClearsTheMarks) {
  C_BuildObjectPipelineSteps steps(*build);
  C_CUString folder;
  // Mode 2 writes the map, and mode 0 skips it without a word. An unknown chip gives an
  // information line, not an error, and the step still reports done, so a map that cannot be made
  // does not stop the build.
  const struct {
    const char* chip;
    int32_t mode;
    bool written;
    const char* line;
  } cases[] = {
      {"R720D", 2, true, ""},
      {"R720D", 0, false, ""},
      {"NOSUCHCHIP", 2, false, "Can't generate ICE mapping file "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " " + std::to_string(c.mode));
    host.project.chip = host.project.variant = c.chip;
    Lifecycle(*build).SetProjectMode(c.mode);
    // The mark is set again for every row because the step clears it each time, with or without a
    // map.
    host.state.rebuild = 1;
    host.window.lines.clear();
    std::filesystem::remove(out + "ICEIOMap.ini");
    EXPECT_EQ(steps.FinishBuildState(), kStepDone);
    EXPECT_EQ(platform::FileExists(out + "ICEIOMap.ini"), c.written);
    EXPECT_EQ(host.state.rebuild, 0);
    const std::vector<std::string> info = host.window.Texts(OUTPUT_INFO);
    if (*c.line) {
      EXPECT_EQ(info, std::vector<std::string>{c.line + out + "ICEIOMap.ini"});
    } else {
      EXPECT_TRUE(host.window.lines.empty());
    }
  }
}

TEST_F(GeneratedOutputsTest, OutputFilesHandTheMapFileAndCopyTheCheckList) {
  C_BuildObjectPipelineSteps steps(*build);
  build->SetLibraryPath((root + "lib/B720x.so").c_str());
  platform::CreateDirectories(root + "lib");
  ASSERT_TRUE(platform::WriteWholeFile(root + "lib/CheckList_R720D.Doc", "check\n"));
  env.Kind(kFolderInternalSource).linked = 1;
  build->GetCurrentOptions()->m_upLinkedFileName = (out + "bin/Demo").c_str();
  platform::CreateDirectories(out + "bin");
  const std::string internal = steps.GetInternalOutput();
  ASSERT_FALSE(internal.empty());
  // The check-list copy and the map file are looked for beside the linked program, here out/bin,
  // and not directly in the output folder. The map file takes the program's name with the ending
  // .map.
  const std::string outputFolder = C_CUFilePath(internal.c_str()).GetFolder();
  const std::string copy = outputFolder + "CheckList_R720D.Doc";
  const std::string mapFile = C_CUFilePath(internal.c_str()).GetPathWithoutExt() + ".map";
  // The two results do not depend on each other. The map file is handed on only when the option is
  // 1 and the file exists, as in the first and last rows; the copy depends on whether a document
  // for the chip lies beside the library.
  const struct {
    const char* chip;
    int32_t mapOption;
    bool mapExists;
    bool copied;
    bool handed;
  } cases[] = {
      {"r720d", 1, true, true, true},    // lower case finds the R720D document
      {"R720S", 1, false, false, false}, // another variant: the bare folder, no copy
      {"R720D", 0, true, true, false},   // the map file is not asked for
      {"R720C", 1, true, false, true},   // the R720C document is not shipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    host.project.chip = host.project.variant = c.chip;
    build->GetCurrentOptions()->m_upMapFile = c.mapOption;
    // The copy and map file of the row before are removed, so that what is found afterwards comes
    // from this row's call.
    std::filesystem::remove(copy);
    std::filesystem::remove(mapFile);
    if (c.mapExists) {
      ASSERT_TRUE(platform::WriteWholeFile(mapFile, "map"));
    }
    env.added.clear();
    EXPECT_EQ(steps.WriteOutputFiles(), kStepDone);
    EXPECT_EQ(platform::FileExists(copy), c.copied);
    if (c.copied) {
      EXPECT_EQ(ReadFile(copy), "check\n");
    }
    EXPECT_EQ(env.added, c.handed ? std::vector<std::string>{mapFile} : std::vector<std::string>{});
    EXPECT_FALSE(platform::FileExists(out + "NRPNTable.asm"));  // not asked for at step 4
  }
  // A read-only old copy is replaced.
  host.project.chip = host.project.variant = "R720D";
  ASSERT_TRUE(platform::WriteWholeFile(copy, "old"));
  platform::SetReadOnly(copy, true);
  EXPECT_EQ(steps.WriteOutputFiles(), kStepDone);
  EXPECT_EQ(ReadFile(copy), "check\n");
  EXPECT_TRUE(Errors().empty());
}

// Steps 25 and 26 in pipeline order for a CueWeave R720D project whose
// synthesis configuration asked for the NRPN table at step 4.
TEST_F(GeneratedOutputsTest, TheLastStepsOfACueWeaveBuild) {
  host.project.chip = host.project.variant = "R720D";
  Lifecycle(*build).SetProjectMode(2);
  build->SetNrpnTableWanted(1);
  build->SetLibraryPath((root + "lib/B720x.so").c_str());
  platform::CreateDirectories(root + "lib");
  ASSERT_TRUE(platform::CopyFile(va::test::BinDir("CheckList_R720D.Doc"), root + "lib/CheckList_R720D.Doc", false));
  env.Kind(kFolderInternalSource).linked = 1;
  // The linked program lies directly in the output folder here, so the check list is expected
  // there as well.
  build->GetCurrentOptions()->m_upLinkedFileName = (out + "Demo").c_str();
  C_BuildObjectPipelineSteps steps(*build);
  EXPECT_EQ(steps.FinishBuildState(), kStepDone);
  EXPECT_EQ(steps.WriteOutputFiles(), kStepDone);
  EXPECT_TRUE(platform::FileExists(out + "ICEIOMap.ini"));
  EXPECT_EQ(ReadFile(out + "CheckList_R720D.Doc"), ReadFile(va::test::BinDir("CheckList_R720D.Doc")));
  // The project has no resources that give a table, so the file holds the header alone.
  EXPECT_EQ(ReadFile(out + "NRPNTable.asm"), Golden("NrpnHeaderOnly.asm"));
  EXPECT_TRUE(host.window.lines.empty());
}

// ---- Step 26: the NRPN table ------------------------------------------------------

// A kind-9 resource whose linked symbol starts at (bank, address).
void AddNrpnResource(C_ModuleStatInfoMgr& data, const std::string& path, const char* symbol,
                     uint32_t bank, uint32_t address, int32_t flags = 2) {
  I_PrjStatResInfo* item = data.AddResInfo(path.c_str(), "/p/main.asm", 1);
  ASSERT_NE(item, nullptr);
  item->SetIndex(9);
  void* object = nullptr;
  // Interface 3 gives the side of the same item that keeps the flags and the symbol ranges.
  ASSERT_TRUE(item->QueryInterface(3, &object));
  auto* main = static_cast<I_PrjStatResUIDInfo*>(object);
  main->SetFlagsWord(flags);
  // Another symbol comes first, so the right range is found only by its name and not by its
  // position.
  main->RecordRange("_OTHER_", 0, 0, 0, 0);
  main->RecordRange(symbol, bank, address, bank, address + 0x100);
}

// Builds the bytes of a filter file: each offset as 4 bytes, low byte first, so 0x6000 becomes 00
// 60 00 00. extra appends bytes of 7F that do not make up a whole offset.
std::string Offsets(std::initializer_list<uint32_t> offsets, size_t extra = 0) {
  std::string bytes;
  for (uint32_t v : offsets) {
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((v >> shift) & 0xFF);
  }
  return bytes + std::string(extra, '\x7F');
}

TEST_F(GeneratedOutputsTest, NrpnTableWithoutResourcesIsItsHeader) {
  build->SetNrpnTableWanted(1);
  C_BuildObjectPipelineSteps steps(*build);
  EXPECT_EQ(steps.WriteOutputFiles(), kStepDone);
  EXPECT_EQ(ReadFile(out + "NRPNTable.asm"), Golden("NrpnHeaderOnly.asm"));
}

TEST_F(GeneratedOutputsTest, NrpnTablesFromTheFilterFiles) {
  platform::CreateDirectories(root + "snd");
  const std::string song = root + "snd/Song.mid";
  ASSERT_TRUE(platform::WriteWholeFile(root + "snd/Song__filter__.128", Offsets({0x0010, 0x6000})));
  // 9 bytes: two offsets and a piece that is no offset.
  ASSERT_TRUE(platform::WriteWholeFile(root + "snd/Song__filter__.129", Offsets({0x0001, 0x9000}, 1)));
  // The symbol spells MID where the file says mid, and the table is still expected, so letter case
  // plays no part in the match.
  AddNrpnResource(host.projectData, song, "_Song.MID_RES_@1@_", 0x1, 0x2000);
  // Not kind 9, without the symbol-list flag, without its symbol: nothing.
  host.projectData.AddResInfo((root + "snd/Voice.wav").c_str(), "/p/main.asm", 2);
  AddNrpnResource(host.projectData, root + "snd/Flagless.mid", "_Flagless.mid_RES_@1@_", 1, 0, 1);
  AddNrpnResource(host.projectData, root + "snd/Nameless.mid", "_Other.mid_RES_@1@_", 1, 0);
  // This resource has its filter file, so only the missing flag can keep it out of the table. The
  // file must also survive, because no table was made from it.
  ASSERT_TRUE(platform::WriteWholeFile(root + "snd/Flagless__filter__.128", Offsets({1})));
  build->WriteNrpnTable();
  std::string expected = Golden("NrpnTables.asm");
  EXPECT_EQ(ReadFile(out + "NRPNTable.asm"), expected);
  // The table is in place: its filter files go; the others stay.
  EXPECT_FALSE(platform::FileExists(root + "snd/Song__filter__.128"));
  EXPECT_FALSE(platform::FileExists(root + "snd/Song__filter__.129"));
  EXPECT_TRUE(platform::FileExists(root + "snd/Flagless__filter__.128"));
}

TEST_F(GeneratedOutputsTest, AnUnreadableFilterFileStillEndsItsTable) {
  // A folder in the filter file's place exists but cannot be read.
  platform::CreateDirectories(root + "snd/Song__filter__.128");
  // What is written to an atomic file appears under its name only with Commit, so the text is read
  // after that.
  platform::AtomicFile table;
  ASSERT_TRUE(table.Open(out + "One.asm"));
  EXPECT_TRUE(C_IDEBuildK640::WriteNrpnFilterTable(table, (root + "snd/Song__filter__.128").c_str(),
                                                   0x00012000));
  // There is nothing at all under this name, unlike the folder above, and both calls return true.
  EXPECT_TRUE(C_IDEBuildK640::WriteNrpnFilterTable(table, (root + "snd/Song__filter__.129").c_str(),
                                                   0x00012000));
  ASSERT_TRUE(table.Commit());
  // The label comes from the file name: 128 gives T_NRPN1 and 129 gives T_NRPN2, followed by the
  // song's name. Without offsets a table keeps its start address and end flag.
  EXPECT_EQ(ReadFile(out + "One.asm"),
            "T_NRPN1_Song:\n\tDL 00012000H\t;start address\n\tDL FFFFFFFFH\t;End flag\n"
            "T_NRPN2_Song:\n\tDL 00012000H\t;start address\n\tDL FFFFFFFFH\t;End flag\n");
}

TEST_F(GeneratedOutputsTest, AFailedTableWriteKeepsTheOldTableAndTheFilterFiles) {
  platform::CreateDirectories(root + "snd");
  const std::string filter = root + "snd/Song__filter__.128";
  ASSERT_TRUE(platform::WriteWholeFile(filter, Offsets({0x10})));
  AddNrpnResource(host.projectData, root + "snd/Song.mid", "_SONG.MID_RES_@1@_", 0x1, 0x2000);
  ASSERT_TRUE(platform::WriteWholeFile(out + "NRPNTable.asm", "old"));
  // The size limit set below holds for a whole process, so the failing write runs in a child and
  // leaves the test process free to write.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The header alone is larger than the limit.
    signal(SIGXFSZ, SIG_IGN);
    // With the signal ignored, a write beyond 64 bytes returns an error instead of killing the
    // process, so WriteNrpnTable itself has to deal with the failure.
    const rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    build->WriteNrpnTable();
    // _exit ends the child without the fixture's TearDown, which would remove the folder the
    // parent is about to examine.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The filter files are the only source of the table, so they may go only once the new table is
  // in place. After a failed write both the old table and the filter file remain.
  EXPECT_EQ(ReadFile(out + "NRPNTable.asm"), "old");
  EXPECT_TRUE(platform::FileExists(filter));
}

}  // namespace
