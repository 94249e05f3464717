// The build object's assembling: one file (copies, refusals, used files,
// the build statistics record), the parameter block's context and search
// folders, the generated resource sources, a folder's sources with its
// up-to-date check, the definition passes, compiling one file for the host
// and the resource and equation name lists.
#include <gtest/gtest.h>

#include <cstdint>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "BuildObjectState.h"
#include "FakeBuildHost.h"
#include "TestToolLibraries.h"
#include "engine/IDEBuildK640.h"
#include "engine/SystemClock.h"
#include "common/MsgBoxEx.h"
#include "interfaces/outside/VaResMgr.h"
#include "interfaces/tools/AsmParamBlock.h"
#include "platform/File.h"
#include "platform/Profile.h"
#include "support/TestPaths.h"

using namespace buildtest;

// The build object's assembling members, for the tests.
namespace {

using FolderResMgr = ResMgr;

// A folder of its own under the temporary folder, removed with its files.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = platform::GetTempPath() + "asmtestXXXXXX";
    char* made = mkdtemp(pattern.data());
    path = made ? std::string(made) + "/" : std::string();
  }
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Writes a file (and its folder); returns its path.
  std::string Write(const std::string& name, const std::string& text = "x\n") const {
    const std::string file = path + name;
    platform::CreateDirectories(C_CUFilePath(file.c_str()).GetFolder().GetText());
    std::ofstream(file) << text;
    return file;
  }
  // Sets a file's last-write time, seconds from now.
  static void Stamp(const std::string& file, int64_t secondsFromNow) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    platform::FileTime time;
    time.seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count() + secondsFromNow;
    platform::SetFileTime(file, time);
  }

  std::string path;
};

class AssembleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(assembler.Ready()) << platform::GetLoadError();
    ASSERT_FALSE(temp.path.empty());
    assembler.setScript(1, 0, 0, 0);
    resolver.path = assembler.path;
    for (int32_t kind = 0; kind < kFolderKindCount; ++kind) env.Kind(kind).resolver = &resolver;
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((temp.path + "Talk.prj").c_str());
    build->Attach(&host, &projectFile);
    // No settings file of the library's own unless a test writes one.
    build->SetLibraryPath((temp.path + "lib/B720x.so").c_str());
    savedResourceManager = build->GetResourceList();
    host.window.counter = build;
    host.window.lines.clear();
    boxes.boxes.clear();
  }
  void TearDown() override {
    if (!build) return;
    build->ExchangeResourceManager(savedResourceManager);
    build->Release();
  }
  // Assembles one file through slot 81 with a block of its own.
  int32_t Assemble(const std::string& source, const std::string& output, int32_t announce = 1,
                   int32_t kind = 0) {
    block = AsmParamBlock{};
    I_Build3* slots = build;
    return slots->AssembleFile(&env.Kind(kind), &block, C_CUString(source.c_str()),
                               C_CUString(output.c_str()), announce);
  }
  // One folder's sources, as a build's step assembles them.
  int32_t AssembleFolder(int32_t all, int32_t* hadFiles, I_BuildFolder* folder, uint32_t bits) {
    return build->AssembleFolder(all, hadFiles, folder, 0, bits, 0);
  }
  // The generated resource sources into the two output folders.
  int32_t AssembleResourceSources(I_CUStringList* internal, I_CUStringList* external) {
    return build->AssembleResourceSources("/out/", "/out/ext/", internal, external);
  }
  // The error lines of one up-to-date check of the first folder kind.
  std::vector<std::string> FolderCheckErrors() {
    host.window.lines.clear();
    C_CUStringList out;
    build->IsFolderUpToDate(1, &env.Kind(0), &out);
    return host.window.Texts(OUTPUT_ERROR);
  }
  uint32_t StateFlags() { return Pipeline(*build).GetStateFlags(); }
  void SetStateFlags(uint32_t flags) { Pipeline(*build).SetStateFlags(flags); }
  void CountErrors(int n) {
    tagOutputLine line{};
    line.kind = OUTPUT_ERROR;
    for (int i = 0; i < n; ++i) build->CountMessage(&line);
  }

  BoxRecorder boxes;
  TestAsm assembler;
  TempFolder temp;
  Resolver resolver;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  I_VaResMgr* savedResourceManager = nullptr;
  AsmParamBlock block{};
};

std::vector<std::string> Items(const C_CUStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.emplace_back(list.GetAt(i));
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
  std::sort(texts.begin(), texts.end());
  return texts;
}

// ---- One file ---------------------------------------------------------------------

TEST_F(AssembleTest, OwnPathIsRefusedAndTheSameNameElsewhereIsCopied) {
  const std::string source = temp.Write("src/main.asm", "lda #1\n");
  // Differing only in case is still the same path.
  std::string upper = source;
  upper.replace(upper.size() - 8, 8, "MAIN.ASM");
  EXPECT_EQ(Assemble(source, upper), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: Input file '" + upper +
                                     "' and output file has the same path name"});
  EXPECT_EQ(std::string(block.objectPath), upper);

  host.window.lines.clear();
  const std::string copy = temp.path + "out/main.asm";
  platform::CreateDirectories(temp.path + "out");
  EXPECT_EQ(Assemble(source, copy), 1);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(copy, &bytes));
  EXPECT_EQ(bytes, "lda #1\n");
  EXPECT_EQ(std::string(block.objectPath), copy);
  EXPECT_TRUE(host.window.lines.empty());
  EXPECT_EQ(assembler.calls(), 0);  // nothing was loaded for either

  // A copy that cannot be made is an error, not a success.
  EXPECT_EQ(Assemble(temp.path + "src/gone.asm", temp.path + "out/gone.asm"), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), 1u);
}

TEST_F(AssembleTest, SilencesAreLeftOutOfTheUsedFiles) {
  assembler.setUsed("/s/x.sil,/s/_midi_sil_01.mid;/s/_MIDI_SIL.wav,,/s/tune.mid, /s/Y.SIL");
  ASSERT_EQ(Assemble("/p/a.asm", "/p/a.oc"), 1);
  ASSERT_EQ(env.results.size(), 1u);
  EXPECT_EQ(env.results[0].source, "/p/a.asm");
  EXPECT_EQ(env.results[0].includes, "INC/A.INC");
  EXPECT_EQ(env.results[0].used, "/s/_MIDI_SIL.wav,/s/tune.mid");

  assembler.setUsed("/s/only.sil");
  ASSERT_EQ(Assemble("/p/b.asm", "/p/b.oc"), 1);
  EXPECT_EQ(env.results[1].used, "");

  struct Case {
    const char* used;    // as the assembler lists them
    const char* handed;  // as the host is given them
  };
  const std::vector<Case> cases = {
      {"", ""},
      {" \t, ;\n", ""},
      {"\t/s/a.wav \n;b", "/s/a.wav,b"},
      {"/s/a.wav,", "/s/a.wav"},
      {";;/s/a b.wav;;", "/s/a b.wav"},
      // Only a silence's own extension makes one.
      {"/s/x.sil.wav,/s/_MIDI_SIL.mid.wav,/s/sil,/s/.si", "/s/x.sil.wav,/s/_MIDI_SIL.mid.wav,/s/sil,/s/.si"},
      {"/s/_Midi_Sil9.MID , /s/Z.Sil\t", ""},
      {"a,/s/melody.MID", "a,/s/melody.MID"},
  };
  for (const Case& c : cases) {
    env.results.clear();
    assembler.setUsed(c.used);
    ASSERT_EQ(Assemble("/p/c.asm", "/p/c.oc"), 1) << c.used;
    ASSERT_EQ(env.results.size(), 1u) << c.used;
    EXPECT_EQ(env.results[0].used, c.handed) << c.used;
  }
}

TEST_F(AssembleTest, TheRunRenewsTheSourcesStatistics) {
  host.projectData.AddResInfo("/snd/old.wav", "/p/a.asm", 3);
  host.projectData.AddResInfo("/snd/kept.wav", "/p/other.asm", 4);
  ASSERT_EQ(Assemble("/p/a.asm", "/p/a.oc"), 1);
  EXPECT_EQ(host.projectData.FindResInfo("/snd/old.wav"), nullptr);
  EXPECT_NE(host.projectData.FindResInfo("/snd/kept.wav"), nullptr);
}

TEST_F(AssembleTest, TheBuildStatisticsRecordIsAppliedWhereADefinitionWasMet) {
  env.Kind(0).files = {"/p/table.asm", "/p/main.asm"};
  struct Case {
    const char* current;  // the project data's UserCmd file before the run
    const char* source;
    bool replaced;
  };
  const Case cases[] = {
      {"", "/p/x/ext.asm", true},                  // nothing known yet
      {"/p/elsewhere.asm", "/p/x/ext.asm", true},  // known outside the internal folder
      {"/p/table.asm", "/p/x/ext.asm", false},     // the internal folder's definition stays
      {"/p/table.asm", "/p/table.asm", true},      // the same file updates its own place
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.current) + " <- " + c.source);
    host.projectData.SetUserCmdIndexInfo(c.current, 7, 2);
    host.projectData.SetInstrumentSrcIndexInfo("/p/ins.asm", 9, 4);
    assembler.setLines(12, 5, 0, 0);
    ASSERT_EQ(Assemble(c.source, std::string(c.source) + ".oc"), 1);
    I_SrcEventIndexInfo* userCmd = host.projectData.GetUserCmdIndexInfo();
    EXPECT_EQ(std::string(userCmd->GetSrcFile()), c.replaced ? c.source : c.current);
    EXPECT_EQ(userCmd->GetSrcLineNo(), c.replaced ? 12 : 7);
    // Five entries met: indexes 0 to 4.
    EXPECT_EQ(userCmd->GetMaxIndexNo(), c.replaced ? 4 : 2);
    // No instrument table was met in the run: that place stays.
    EXPECT_STREQ(host.projectData.GetInstrumentSrcIndexInfo()->GetSrcFile(), "/p/ins.asm");
    EXPECT_EQ(host.projectData.GetInstrumentSrcIndexInfo()->GetSrcLineNo(), 9);
  }
  // A later run that meets no table leaves the places alone.
  assembler.setLines(0, 0, 0, 0);
  ASSERT_EQ(Assemble("/p/y.asm", "/p/y.oc"), 1);
  EXPECT_STREQ(host.projectData.GetUserCmdIndexInfo()->GetSrcFile(), "/p/table.asm");
  EXPECT_EQ(build->GetBuildStatistics().userCmd.line, 0);
}

TEST_F(AssembleTest, ErrorMaximumAndTheLinesAfterEveryFile) {
  host.project.maxErrors = 5;
  struct Case {
    int newErrors;
    int32_t expected;
  };
  for (const Case& c : {Case{1, 1}, Case{2, 0}}) {
    SCOPED_TRACE(c.newErrors);
    build->ClearCountsAndFlags();
    CountErrors(3);
    host.window.lines.clear();
    assembler.setScript(1, 0, c.newErrors, 0);
    EXPECT_EQ(Assemble("/p/a.asm", "/p/a.oc", 0), c.expected);
  }
  // Without the report flag only the empty line follows the file.
  build->ClearCountsAndFlags();
  host.window.lines.clear();
  assembler.setScript(1, 0, 0, 0);
  EXPECT_EQ(Assemble("/p/a.asm", "/p/a.oc", 0), 1);
  EXPECT_EQ(host.window.Texts(), std::vector<std::string>{""});
}

TEST_F(AssembleTest, ASilentFailureOfTheEntryFailsTheFileWithALine) {
  assembler.setScript(0, 0, 0, 0);
  EXPECT_EQ(Assemble("/p/a.asm", "/p/a.oc"), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{
                "Error: a.asm was not assembled: the assembler library failed without a message."});
  // A library that did report its errors gets no second line.
  host.window.lines.clear();
  build->ClearCountsAndFlags();
  assembler.setScript(0, 0, 1, 0);
  EXPECT_EQ(Assemble("/p/a.asm", "/p/a.oc"), 1);  // one error is below the maximum
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"/p/a.asm: Error: scripted error"});
}

// ---- The parameter block ------------------------------------------------------------

TEST_F(AssembleTest, OneContextCarriesTheOptionsRecordAndTheStatisticsRecord) {
  env.Kind(kFolderExternalSource).files = {"/p/ext/e.asm"};
  build->GetCurrentOptions()->m_defineVariables.Add("DEMO");
  build->GetCurrentOptions()->m_systemClock = 6144000;
  struct Case {
    const char* source;
    int32_t subProject;
    uint32_t folderFlags;
  };
  const Case cases[] = {
      {"/p/main.asm", 0, 0},
      {"/p/ext/e.asm", 0, kAsmFolderExternalSource},
      {"/p/ext/e.asm", 1, kAsmFolderExternalSource | kAsmFolderExternalSubProject}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    SetExternalSubProject(*build, c.subProject);
    AsmParamBlock filled{};
    build->FillAsmParams(&filled, C_CUString(c.source), C_CUString("/p/out.oc"), 10, 20);
    ASSERT_EQ(filled.asmContext, &build->GetAsmContext());
    const AsmContext& context = *filled.asmContext;
    EXPECT_EQ(context.tableCounts, &build->GetBuildStatistics());
    ASSERT_NE(context.options, nullptr);
    EXPECT_EQ(context.options->folderFlags, c.folderFlags);
    EXPECT_STREQ(context.options->defineText, "DEMO");
    EXPECT_EQ(context.options->systemClock, 6144000u);
    EXPECT_EQ(context.options->projectData, &host.projectData);
    EXPECT_EQ(context.options->cueWeaveFlag, 0u);
    delete[] filled.searchFolders;
  }
}

// The translator takes its clock from the record: on a chip whose clock is
// the setting, a setting outside 1000000..12000000 reaches it as the chip's
// default clock, never raw.
TEST_F(AssembleTest, TheRecordsClockIsTheSettingWithinItsRangeElseTheDefault) {
  host.project.chip = "R720D";
  const uint32_t fallback =
      static_cast<uint32_t>(GetDefaultSystemClock(host.project.GetChipName()));
  const struct {
    int32_t setting;
    uint32_t expected;
  } cases[] = {{1000000, 1000000u},   {8000000, 8000000u}, {12000000, 12000000u},
               {999999, fallback},    {12000001, fallback}, {0, fallback},
               {-8000000, fallback},  {INT32_MAX, fallback}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    build->GetCurrentOptions()->m_systemClock = c.setting;
    AsmParamBlock filled{};
    build->FillAsmParams(&filled, C_CUString("/p/main.asm"), C_CUString("/p/out.oc"), 10, 20);
    ASSERT_NE(filled.asmContext, nullptr);
    ASSERT_NE(filled.asmContext->options, nullptr);
    EXPECT_EQ(filled.asmContext->options->systemClock, c.expected);
    delete[] filled.searchFolders;
  }
}

// On chips whose clock is a mask option the record takes the mask option's
// clock, as the clock source and the packing step do, whatever
// "SysClockFreq" says: the tempo and the sample-rate checks agree with the
// clock the program runs at.
TEST_F(AssembleTest, TheRecordsClockIsTheBuildsSystemClockOnMaskClockChips) {
  Resolver maskLibrary;
  maskLibrary.path = va::test::BuildlibsDir("TestMask.so");
  const struct {
    const char* chip;
    bool mask;  // the mask option has its buffer
    uint8_t selector;
    int32_t userClock;
    uint32_t expected;
  } cases[] = {{"K640L330", false, 0, 0, 6144000u},      {"K640L330", true, 0x10, 0, 4096000u},
               {"K640L330", true, 0x40, 0, 8192000u},    {"K720L330", true, 0x20, 0, 6144000u},
               {"K630LP320", true, 0xE0, 7000000, 7000000u}, {"K640L330", true, 0xE0, 500000, 6144000u},
               {"R720D", true, 0x40, 0, 8000000u}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.chip) + " selector " + std::to_string(c.selector));
    host.project.chip = c.chip;
    C_MaskOption& mask = build->GetMaskOption();
    mask.SetProvider(c.mask ? &maskLibrary : nullptr);
    mask.SetChip(c.chip, 1);
    if (c.mask) {
      ASSERT_GE(mask.GetCurrentSize(), 8u);
      uint8_t* buffer = mask.GetBuffer();
      buffer[0] = c.selector;
      std::memcpy(buffer + 4, &c.userClock, 4);
    }
    build->GetCurrentOptions()->m_systemClock = 8000000;
    AsmParamBlock filled{};
    build->FillAsmParams(&filled, C_CUString("/p/main.asm"), C_CUString("/p/out.oc"), 10, 20);
    ASSERT_NE(filled.asmContext, nullptr);
    ASSERT_NE(filled.asmContext->options, nullptr);
    EXPECT_EQ(filled.asmContext->options->systemClock, c.expected);
    EXPECT_EQ(filled.asmContext->options->systemClock, static_cast<uint32_t>(build->GetSystemClock()));
    delete[] filled.searchFolders;
  }
}

TEST_F(AssembleTest, CueWeaveFlagNeedsExternalRecordsOrAnActiveSubProjectFile) {
  I_PrjStatResInfo* sound = host.projectData.AddResInfo("/snd/a.wav", "/p/main.asm", 1);
  struct Case {
    int32_t mode;
    int32_t memory;
    int32_t flags;
    bool subProjectFile;
    uint32_t expected;
  };
  const Case cases[] = {{2, 1, 1, false, 1},
                        {2, 1, 0, false, 0},
                        {2, 0, 1, false, 0},
                        {0, 1, 1, false, 0},
                        {2, 0, 0, true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + std::to_string(c.memory) + std::to_string(c.flags));
    Lifecycle(*build).SetProjectMode(c.mode);
    void* object = nullptr;
    ASSERT_TRUE(sound->QueryInterface(3, &object));
    static_cast<I_PrjStatResUIDInfo*>(object)->SetMemory(c.memory);
    static_cast<I_PrjStatResUIDInfo*>(object)->SetFlagsWord(c.flags);
    env.Kind(kFolderExternalSource).subFolders.clear();
    if (c.subProjectFile)
      env.Kind(kFolderExternalSource).subFolders.push_back({"Song1", {"/p/s.asm"}, {}});
    AsmParamBlock filled{};
    build->FillAsmParams(&filled, C_CUString("/p/main.asm"), C_CUString("/p/main.oc"), 1, 1);
    EXPECT_EQ(filled.asmContext->options->cueWeaveFlag, c.expected);
    delete[] filled.searchFolders;
  }
}

TEST_F(AssembleTest, NoSourceLinesFromTheSettingsFileOrAnInstrumentTableOutput) {
  struct Case {
    const char* settings;  // null: no settings file
    const char* output;
    bool flag;
  };
  const Case cases[] = {{nullptr, "/p/a.oc", false},
                        {"[Assembler]\nWithoutSourceLine = 1\n", "/p/a.oc", true},
                        {"[Assembler]\nWithoutSourceLine = 2\n", "/p/a.oc", false},
                        {nullptr, "/p/a_%IDT%.oc", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output);
    std::remove((temp.path + "lib/BK640x.ini").c_str());
    if (c.settings) temp.Write("lib/BK640x.ini", c.settings);
    AsmParamBlock filled{};
    build->FillAsmParams(&filled, C_CUString("/p/a.asm"), C_CUString(c.output), 1, 1);
    EXPECT_EQ(filled.hostFlags, 0x40u | (c.flag ? kAsmFlagNoSourceLines : 0u));
    delete[] filled.searchFolders;
  }
}

TEST_F(AssembleTest, SearchFoldersSkipEmptyEntriesAndTakeTheResourceManagersFolders) {
  host.project.includeFolders = {"/proj/inc/", "", "/proj/two/"};
  const std::string common = "/p/," + temp.path + ",/proj/inc/,/proj/two/,/proj/more/,/sys/inc/";
  FolderResMgr manager;
  struct Case {
    bool withManager;
    int32_t definitionFolder;
    std::string expected;
  };
  const Case cases[] = {{false, 0, common},
                        {true, 0, common + ",/snd/a/,/snd/b/"},
                        {true, 1, "/snd/a/,/snd/b/," + common}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    build->ExchangeResourceManager(c.withManager ? &manager : nullptr);
    manager.usesDefinitionFolder = c.definitionFolder;
    C_CUStringList folders;
    if (c.withManager) {
      folders.Add("/snd/a/");
      folders.Add("");
      folders.Add("/snd/b/");
    }
    build->SetResourceManagerFolders(folders);
    AsmParamBlock filled{};
    build->FillAsmParams(&filled, C_CUString("/p/a.asm"), C_CUString("/p/a.oc"), 1, 1);
    // An empty entry would end the list for a reader that stops at it.
    ASSERT_NE(filled.searchFolders, nullptr);
    EXPECT_EQ(std::string(filled.searchFolders), c.expected);
    EXPECT_EQ(filled.asmContext->options->resourceManager, c.withManager ? &manager : nullptr);
    delete[] filled.searchFolders;
  }
}

// ---- Generated resource sources ----------------------------------------------------

TEST_F(AssembleTest, ResourceSourcesRunThroughTheInternalFoldersLibrary) {
  C_CUStringList sources;
  sources.Add("/gen/res1.asm");
  sources.Add("/gen/res2.asm");
  SetStateFlags(0);
  EXPECT_EQ(build->AssembleWithDll(&sources, "/out/", "Song1", 2), 1);
  EXPECT_EQ(assembler.calls(), 2);
  EXPECT_STREQ(assembler.lastBlock()->sourcePath, "/gen/res2.asm");
  EXPECT_STREQ(assembler.lastBlock()->objectPath, "/out/res2.oc");
  EXPECT_EQ(host.removed, (std::vector<std::string>{"/out/res1.oc#5", "/out/res2.oc#5"}));
  EXPECT_EQ(StateFlags(), 2u);
  EXPECT_EQ(build->GetRunningLibrary(), nullptr);
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());

  C_CUStringList none;
  EXPECT_EQ(build->AssembleWithDll(&none, "/out/", "", 1), 1);
  EXPECT_EQ(assembler.calls(), 2);
}

TEST_F(AssembleTest, ResourceSourcesThatCannotBeAssembledFailWithALine) {
  const std::string longName = "/gen/" + std::string(260, 'r') + ".asm";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* source;
    std::string firstError;  // the start of the one error line
    int calls;
  };
  const Case cases[] = {
      {"silent zero", [&] { assembler.setScript(0, 0, 0, 0); }, "/gen/res1.asm",
       "Error: res1.asm was not assembled: the assembler library failed without a message.", 1},
      {"outputs not removed", [&] { host.removeAnswer = -1; }, "/gen/res1.asm",
       "Error: res1.asm was not assembled: its earlier outputs could not be removed.", 0},
      {"no library", [&] { resolver.path = temp.path + "Missing.so"; }, "/gen/res1.asm",
       "Error: The assembler library could not be loaded", 0},
      {"no entry", [&] { resolver.path = va::test::BuildlibsDir("TestMask.so"); }, "/gen/res1.asm",
       "Error: The assembler library [", 0},
      {"path too long", [] {}, longName.c_str(), "Error: Source path is longer than 254 characters: [/gen/rrr", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    assembler.setScript(1, 0, 0, 0);
    host.removeAnswer = 1;
    resolver.path = assembler.path;
    build->ClearCountsAndFlags();
    host.window.lines.clear();
    c.arrange();
    C_CUStringList sources;
    sources.Add(c.source);
    sources.Add("/gen/never.asm");  // the list stops at the first failure
    SetStateFlags(0);
    EXPECT_EQ(build->AssembleWithDll(&sources, "/out/", "", 1), 0);
    const std::vector<std::string> errors = host.window.Texts(OUTPUT_ERROR);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind(c.firstError, 0), 0u) << errors[0];
    EXPECT_EQ(assembler.calls(), c.calls);
    EXPECT_EQ(StateFlags(), 0u);
    EXPECT_EQ(build->GetRunningLibrary(), nullptr);
  }
  // With an error counted already nothing runs.
  assembler.setScript(1, 0, 0, 0);
  resolver.path = assembler.path;
  C_CUStringList sources;
  sources.Add("/gen/res1.asm");
  EXPECT_EQ(build->AssembleWithDll(&sources, "/out/", "", 1), 0);
  EXPECT_EQ(assembler.calls(), 0);
}

TEST_F(AssembleTest, ResourceSourcesWaitForTheSentenceList) {
  C_CUStringList empty, internal;
  EXPECT_EQ(AssembleResourceSources(&empty, &empty), 1);
  EXPECT_TRUE(host.window.lines.empty());
  internal.Add("/gen/res1.asm");
  // Without equations a project has nothing to generate: the sources are
  // assembled at once.
  EXPECT_EQ(AssembleResourceSources(&internal, &empty), 1);
  EXPECT_TRUE(host.window.Texts(OUTPUT_ERROR).empty());
  EXPECT_EQ(assembler.calls(), 1);
  // A CueWeave project asks the generator even without equations; it is
  // not beside the build library: its box, the line, nothing assembled.
  Lifecycle(*build).SetProjectMode(2);
  boxes.boxes.clear();
  EXPECT_EQ(AssembleResourceSources(&internal, &empty), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: Generate sentence list for /gen/res1.asm failed!!"});
  ASSERT_FALSE(boxes.boxes.empty());
  EXPECT_EQ(boxes.boxes.back(),
            "Assembler Wrapper: Load '" + temp.path + "lib/GSen640x.dll' failed !!");
  EXPECT_EQ(assembler.calls(), 1);
}

// ---- A folder's sources -------------------------------------------------------------

TEST_F(AssembleTest, AFolderAssemblesItsOutOfDateSourcesUnderItsHeading) {
  const std::string a = temp.Write("src/a.asm");
  const std::string b = temp.Write("src/b.asm");
  const std::string c = temp.Write("tpl/c.asm");
  env.Kind(0).files = {a, b, temp.path + "src/notes.txt"};
  env.Kind(kFolderExternalSource).files = {b};
  env.Kind(kFolderTemplate).files = {c};
  struct Case {
    int32_t kind;
    const char* heading;
    uint32_t bits;
    int calls;
  };
  const Case cases[] = {
      {0, "Assembling internal folder files ....", 1, 2},
      {kFolderExternalSource, "Assembling external External folder files ....", 2, 1},
      {kFolderTemplate, "Assembling Templates ...", 4, 1}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(cs.heading);
    assembler.setScript(1, 0, 0, 0);
    host.window.lines.clear();
    SetStateFlags(0);
    int32_t hadFiles = -1;
    EXPECT_EQ(AssembleFolder(0, &hadFiles, &env.Kind(cs.kind), cs.bits), 1);
    EXPECT_EQ(hadFiles, 1);
    ASSERT_FALSE(host.window.lines.empty());
    EXPECT_EQ(host.window.lines[0].text, cs.heading);
    EXPECT_EQ(assembler.calls(), cs.calls);
    EXPECT_EQ(StateFlags(), cs.bits);
  }
  // Nothing out of date: no heading, no run, and the folder had no files.
  env.outOfDate = 0;
  host.window.lines.clear();
  assembler.setScript(1, 0, 0, 0);
  int32_t hadFiles = -1;
  EXPECT_EQ(AssembleFolder(0, &hadFiles, &env.Kind(0), 1), 1);
  EXPECT_EQ(hadFiles, 0);
  EXPECT_TRUE(host.window.lines.empty());
  // Everything with "all" set.
  EXPECT_EQ(AssembleFolder(1, &hadFiles, &env.Kind(0), 1), 1);
  EXPECT_EQ(assembler.calls(), 2);
}

// A source for which the host gives no output path is not run at all, and
// nothing else (the project file least of all) takes the output's place.
TEST_F(AssembleTest, ASourceWithoutAnOutputPathIsNotAssembled) {
  const std::string project = temp.Write("Talk.prj");
  const std::string a = temp.Write("src/a.asm");
  env.Kind(0).files = {a};
  host.refuseOutputPaths = true;
  int32_t hadFiles = -1;
  SetStateFlags(0);
  EXPECT_EQ(AssembleFolder(1, &hadFiles, &env.Kind(0), 1), 0);
  EXPECT_EQ(assembler.calls(), 0);
  EXPECT_EQ(StateFlags(), 0u);
  EXPECT_TRUE(platform::FileExists(project));
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{a + ": Error: The host gave no output path; the file is not "
                                         "assembled."});
}

TEST_F(AssembleTest, AFolderGoesOnAfterAFailingFileAndThenStops) {
  const std::string a = temp.Write("src/a.asm");
  const std::string b = temp.Write("src/b.asm");
  env.Kind(0).files = {a, b};
  assembler.setScript(1, 0, 1, 0);
  int32_t hadFiles = -1;
  EXPECT_EQ(AssembleFolder(0, &hadFiles, &env.Kind(0), 1), 0);
  EXPECT_EQ(assembler.calls(), 2);  // every file, then the stop
  EXPECT_EQ(AssembleFolder(0, &hadFiles, &env.Kind(0), 1), 0);
  EXPECT_EQ(assembler.calls(), 2);  // an error counted: nothing more
}

TEST_F(AssembleTest, UpToDateCheckReportsMissingSourcesAndFixesFutureTimes) {
  const std::string now = temp.Write("src/now.asm");
  const std::string soon = temp.Write("src/soon.asm");
  const std::string ahead = temp.Write("src/ahead.asm");
  const std::string output = temp.Write("src/now.oc");
  TempFolder::Stamp(soon, 5);  // whole seconds: at most 5 s ahead
  TempFolder::Stamp(ahead, 7);
  TempFolder::Stamp(output, 60);
  EXPECT_FALSE(C_BuildBase::IsFileTimeInFuture(soon.c_str()));
  EXPECT_TRUE(C_BuildBase::IsFileTimeInFuture(ahead.c_str()));
  EXPECT_FALSE(C_BuildBase::IsFileTimeInFuture((temp.path + "none").c_str()));

  const std::string missing = temp.path + "src/missing.asm";
  env.Kind(0).files = {now, missing, ahead};
  C_CUStringList out;
  EXPECT_EQ(build->IsFolderUpToDate(0, &env.Kind(0), &out), 1);
  EXPECT_EQ(Items(out), (std::vector<std::string>{now, ahead}));
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: File [" + missing + "] does not exist."});
  // The output from the future goes, so that it counts as out of date.
  EXPECT_TRUE(host.window.Has("File time of file " + output +
                              " is over system time. Deleted for normal operation."));
  EXPECT_FALSE(platform::FileExists(output));
  // The source from the future was asked about (the default answer is Yes)
  // and touched.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_NE(boxes.boxes[0].find("File time of source file " + ahead + " is over system time!"),
            std::string::npos);
  EXPECT_FALSE(C_BuildBase::IsFileTimeInFuture(ahead.c_str()));
}

TEST_F(AssembleTest, YesToAllTouchesLaterFutureFilesWithoutAsking) {
  const std::string first = temp.Write("src/first.asm");
  const std::string second = temp.Write("src/second.asm");
  TempFolder::Stamp(first, 60);
  TempFolder::Stamp(second, 60);
  platform::SetMessageBoxAnswerer([this](const platform::MessageBoxRequest& box) {
    boxes.boxes.push_back(box.text);
    return IDYESTOALL;
  });
  EXPECT_EQ(build->CheckSourceFileTime(first.c_str(), OUTPUT_ERROR), 1);
  EXPECT_EQ(build->CheckSourceFileTime(second.c_str(), OUTPUT_ERROR), 1);
  EXPECT_EQ(boxes.boxes.size(), 1u);
  EXPECT_FALSE(C_BuildBase::IsFileTimeInFuture(second.c_str()));
}

TEST_F(AssembleTest, DataDependenciesExceptSilencesAreChecked) {
  const std::string source = temp.Write("src/a.asm");
  env.Kind(0).files = {source};
  env.dataDependencies = {"/snd/x.SIL", "/snd/_MIDI_SIL2.mid", "/snd/_MIDI_SIL2.wav",
                          "/snd/tune.mid"};
  C_CUStringList out;
  build->IsFolderUpToDate(1, &env.Kind(0), &out);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            (std::vector<std::string>{"Error: File [/snd/_MIDI_SIL2.wav] does not exist.",
                                      "Error: File [/snd/tune.mid] does not exist."}));
}

// Many sources play the same sounds, and every check of a build walks every
// source: a sound found there is looked at once a build, a missing one is
// reported for each source by each check, and the next build's check looks
// at every sound again.
TEST_F(AssembleTest, ASoundFoundIsLookedAtOnceABuildAMissingOneEveryTime) {
  env.Kind(0).files = {temp.Write("src/a.asm"), temp.Write("src/b.asm")};
  const std::string gone = temp.Write("snd/gone.wav");
  const std::string missing = temp.path + "snd/missing.wav";
  env.dataDependencies = {temp.Write("snd/kept.wav"), gone, missing};
  auto check = [this] { return FolderCheckErrors(); };
  const std::string missingLine = "Error: File [" + missing + "] does not exist.";
  const std::string goneLine = "Error: File [" + gone + "] does not exist.";
  EXPECT_EQ(check(), (std::vector<std::string>{missingLine, missingLine}));
  ASSERT_TRUE(platform::DeleteFile(gone));
  EXPECT_EQ(check(), (std::vector<std::string>{missingLine, missingLine}));
  build->CheckUpToDate();  // a new build's check
  EXPECT_EQ(check(), (std::vector<std::string>{goneLine, missingLine, goneLine, missingLine}));
}

// A source whose used files were all found is not walked again by the
// build's later checks; once its lists are handed to the host anew (it was
// assembled), its new list is walked.
TEST_F(AssembleTest, ASourceWhoseSoundsWereAllFoundIsWalkedAgainOnlyWithNewLists) {
  const std::string source = temp.Write("src/a.asm");
  env.Kind(0).files = {source};
  env.dataDependencies = {temp.Write("snd/kept.wav")};
  auto check = [this] {
    host.window.lines.clear();
    const int asksBefore = env.dataDependencyAsks;
    C_CUStringList out;
    build->IsFolderUpToDate(1, &env.Kind(0), &out);
    const bool walked = env.dataDependencyAsks != asksBefore;
    return std::make_pair(walked, host.window.Texts(OUTPUT_ERROR));
  };
  const std::vector<std::string> none;
  EXPECT_EQ(check(), std::make_pair(true, none));
  EXPECT_EQ(check(), std::make_pair(false, none));

  const std::string missing = temp.path + "snd/new.wav";
  env.dataDependencies = {missing};
  AsmParamBlock block{};
  std::snprintf(block.sourcePath, sizeof block.sourcePath, "%s", source.c_str());
  block.dependencyList = missing.c_str();
  build->HandAsmResults(&block);
  const std::vector<std::string> missingLine{"Error: File [" + missing + "] does not exist."};
  EXPECT_EQ(check(), std::make_pair(true, missingLine));
  EXPECT_EQ(check(), std::make_pair(true, missingLine));  // a missing file is never taken as seen
  build->CheckUpToDate();  // a new build's check
  env.dataDependencies = {temp.path + "snd/kept.wav"};
  EXPECT_EQ(check(), std::make_pair(true, none));
}

// Sources that hand the same used-file list have it walked once while its
// files are all found; a list that only begins alike, or holds a missing
// file, is walked for itself, and a new build's check walks every list.
TEST_F(AssembleTest, SourcesThatShareAListOfFoundSoundsHaveItWalkedOnce) {
  const std::string a = temp.Write("src/a.asm"), b = temp.Write("src/b.asm"),
                    c = temp.Write("src/c.asm"), d = temp.Write("src/d.asm");
  env.Kind(0).files = {a, b, c, d};
  const std::string kept = temp.Write("snd/kept.wav"), other = temp.Write("snd/other.wav");
  const std::string missing = temp.path + "snd/missing.wav";
  env.dataDependenciesOf = {{a, {kept, other}}, {b, {kept}}, {c, {kept, other, missing}}, {d, {kept, other}}};
  auto check = [this] { return FolderCheckErrors(); };
  const std::string missingLine = "Error: File [" + missing + "] does not exist.";
  EXPECT_EQ(check(), std::vector<std::string>{missingLine});
  EXPECT_EQ(check(), std::vector<std::string>{missingLine});
  // Found once, the shared files are not looked at again in this build.
  ASSERT_TRUE(platform::DeleteFile(other));
  EXPECT_EQ(check(), std::vector<std::string>{missingLine});
  // A new build's check walks each list again: every source that names the
  // deleted file hears of it.
  build->CheckUpToDate();
  const std::string otherLine = "Error: File [" + other + "] does not exist.";
  EXPECT_EQ(check(), (std::vector<std::string>{otherLine, otherLine, missingLine, otherLine}));
}

// ---- Definition passes --------------------------------------------------------------

TEST_F(AssembleTest, DefinitionPassHasNothingToDoUnlessTheFolderHoldsOneFile) {
  for (const std::vector<std::string>& files :
       {std::vector<std::string>{}, std::vector<std::string>{"/p/a.nres", "/p/b.nres"}}) {
    env.Kind(kFolderInternalResource).files = files;
    int32_t ran = -1;
    EXPECT_EQ(build->RunDefinitionPass(1, &ran), 1);
    EXPECT_EQ(ran, 0);
  }
  EXPECT_TRUE(host.window.lines.empty());
}

TEST_F(AssembleTest, DefinitionPassRunsWhenChangedOrForcedAndSaysWhatIsMissing) {
  const std::string file = temp.Write("res/Talk.nres");
  const std::string output = temp.Write("res/Talk.oc");
  TempFolder::Stamp(file, -100);
  env.Kind(kFolderInternalResource).files = {file};
  // Known to the project data and older than its output: up to date.
  host.projectData.AddResInfo("/snd/a.wav", file.c_str(), 1);
  int32_t ran = -1;
  EXPECT_EQ(build->RunDefinitionPass(0, &ran), 1);
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(host.window.lines.empty());

  // Forced: it runs, and the resource service missing beside the build
  // library fails it honestly.
  EXPECT_EQ(build->RunDefinitionPass(1, &ran), 0);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(host.window.Texts(),
            (std::vector<std::string>{"Talk.nres",
                                      "Error: " + file + ": the resource set cannot be made.", "",
                                      file + ": 1 error(s), 0 warning(s)"}));
  EXPECT_EQ(host.registered, (std::vector<std::string>{file + "#.oc", file + "#.oc"}));

  // Unknown to the project data: it counts as changed.
  host.window.lines.clear();
  host.projectData.RemoveSrcFile(file.c_str());
  EXPECT_EQ(build->RunDefinitionPass(0, &ran), 0);
  EXPECT_EQ(ran, 1);
}

TEST_F(AssembleTest, ResourceInformationTakesThePlaceOfTheDefinitionPass) {
  FolderResMgr manager;
  build->ExchangeResourceManager(&manager);
  Lifecycle(*build).ActiveDefinitionFile() = "/p/Talk.nres";
  int32_t ran = -1;
  // The project data does not know the ".uid" yet: the full generation runs.
  EXPECT_EQ(build->RunDefinitionPass(0, &ran), 1);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(host.window.Texts(), (std::vector<std::string>{"Generating resource information ....",
                                                           "Talk.nres", "",
                                                           "/p/Talk.nres : 0 error(s), 0 warning(s)"}));
}

// The internal pass makes the external definition's outputs stale: the
// active sub-project's definition file is handed to the host's delete with
// its folder's extension, after the outputs of what the pass generated.
TEST_F(AssembleTest, TheInternalDefinitionPassRemovesTheExternalDefinitionsOutputs) {
  const std::string file = temp.Write("res/Talk.nres");
  env.Kind(kFolderInternalResource).files = {file};
  Folder& external = env.Kind(kFolderExternalSource);
  external.subFolders = {{"Song1", {}, {}}, {"Song2", {}, {}}};
  external.selected = 1;
  Folder& definitions = env.Kind(kFolderExternalDefinition);
  definitions.subFolders = {{"Song1", {"/p/e0.nres"}, {}}, {"Song2", {"/p/e1.nres"}, {}}};
  host.removed.clear();
  int32_t ran = -1;
  build->RunDefinitionPass(1, &ran);
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(host.removed, std::vector<std::string>{"/p/e1.nres#5"});
  EXPECT_EQ(host.removedExtensions, std::vector<std::string>{definitions.GetObjectExtension()});

  // Without an external definition file nothing more is removed.
  definitions.subFolders = {{"Song1", {"/p/e0.nres"}, {}}};
  host.removed.clear();
  build->RunDefinitionPass(1, &ran);
  EXPECT_EQ(host.removed, std::vector<std::string>{});
}

// The external pass builds on the internal definition's result: it has
// the definition file translated first only while there is no result, so
// a second external pass does not translate it again.
TEST_F(AssembleTest, TheExternalPassTranslatesTheDefinitionOnlyWithoutItsResult) {
  build->SetLibraryPath(va::test::BinDir("B720x.so"));
  build->RemakeResourceCompanion();
  const std::string file = temp.Write("res/Talk.nres", "NRES\t1\n");
  const std::string externalFile = temp.Write("res/Ext.nres", "NRES\t1\n");
  env.Kind(kFolderInternalResource).files = {file};
  env.Kind(kFolderExternalSource).subFolders = {{"Song1", {}, {}}};
  env.Kind(kFolderExternalSource).selected = 0;
  env.Kind(kFolderExternalDefinition).subFolders = {{"Song1", {externalFile}, {}}};
  auto translated = [this] {
    const std::vector<std::string> texts = host.window.Texts(OUTPUT_INFO);
    return std::count(texts.begin(), texts.end(), std::string("Talk.nres"));
  };
  for (int pass = 1; pass <= 2; ++pass) {
    int32_t ran = -1;
    EXPECT_EQ(build->RunExternalDefinitionPass(1, &ran), 1)
        << ::testing::PrintToString(host.window.Texts());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(translated(), 1) << "after pass " << pass;
  }
}

TEST_F(AssembleTest, ExternalDefinitionPassNeedsBothFolders) {
  int32_t ran = -1;
  EXPECT_EQ(build->RunExternalDefinitionPass(1, &ran), 1);  // no external definition file
  env.Kind(kFolderExternalDefinition).files = {"/p/ext.nres"};
  EXPECT_EQ(build->RunExternalDefinitionPass(1, &ran), 1);  // no internal one
  EXPECT_EQ(ran, 0);
  EXPECT_TRUE(host.window.lines.empty());
}

// ---- Compiling one file for the host -----------------------------------------------

TEST_F(AssembleTest, CompileRoutesDefinitionFilesAndRefusesWhatItCannotCompile) {
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", ""), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: No file was given to compile."});

  host.window.lines.clear();
  env.Kind(kFolderExternalDefinition).files = {"/p/ext.nres"};
  EXPECT_EQ(build->CompileFile("ExtDefinitions", "/p/EXT.nres"), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: No UID file in this project."});
  EXPECT_EQ(assembler.calls(), 0);

  // A definition file of the internal resource folder goes to its pass.
  host.window.lines.clear();
  const std::string definition = temp.Write("res/Talk.nres");
  env.Kind(kFolderInternalResource).files = {definition};
  EXPECT_EQ(build->CompileFile("Resources", definition.c_str()), 0);
  EXPECT_TRUE(host.window.Has("Talk.nres"));
  EXPECT_EQ(assembler.calls(), 0);
}

TEST_F(AssembleTest, CompileRefusesAFileOfAnInactiveSubProject) {
  Folder& external = env.Kind(kFolderExternalSource);
  external.subFolders.push_back({"Song1", {"/p/s1/a.asm"}, {}});
  external.subFolders.push_back({"Song2", {"/p/s2/b.asm"}, {}});
  external.selected = 0;
  EXPECT_EQ(build->CompileFile("External", "/p/s2/b.asm"), 0);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR),
            std::vector<std::string>{"Error: /p/s2/b.asm is not in active sub-project file."});
  EXPECT_EQ(assembler.calls(), 0);
  // The active sub-project's file is compiled, under the sub-project's
  // heading of the folder.
  host.window.lines.clear();
  build->ClearCountsAndFlags();
  const std::string a = temp.Write("s1/a.asm");
  external.subFolders[0].files = {a};
  int32_t hadFiles = -1;
  EXPECT_EQ(AssembleFolder(1, &hadFiles, &external, 2), 1);
  EXPECT_TRUE(host.window.Has("Assembling external Song1 folder files ...."));
  EXPECT_EQ(assembler.calls(), 1);
}

// The file's count line comes before the compile's summary, which names the
// object only when the run made it.
TEST_F(AssembleTest, TheCompileSummaryComesLastAndNamesOnlyWhatWasMade) {
  const std::string a = temp.Write("src/a.asm");
  const std::string object = temp.path + "src/a.oc";
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", a.c_str()), 1);
  std::vector<std::string> texts = host.window.Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
            (std::vector<std::string>{a + ": 0 error(s), 0 warning(s)", "",
                                      "a.asm - 0 error(s), 0 warning(s)"}));

  // The library writes the object while it runs (when it sends its line).
  host.window.lines.clear();
  assembler.setScript(1, 1, 0, 0);
  host.window.onLine = [&](const tagOutputLine& line) {
    if (line.kind == OUTPUT_WARNING) platform::WriteWholeFile(object, "object");
  };
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", a.c_str()), 1);
  host.window.onLine = nullptr;
  texts = host.window.Texts();
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
            (std::vector<std::string>{a + ": 0 error(s), 1 warning(s)", "",
                                      "a.oc - 0 error(s), 1 warning(s)"}));
}

TEST_F(AssembleTest, CompileResetsTheStatisticsRecordAndHandsItToTheProjectData) {
  build->GetBuildStatistics().userCmd.line = 99;
  build->GetBuildStatistics().instrument.entryCount = 5;
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", "/p/a.asm"), 1);
  EXPECT_EQ(build->GetBuildStatistics().instrument.entryCount, 0);
  EXPECT_EQ(host.projectData.GetFlag(), reinterpret_cast<intptr_t>(&build->GetBuildStatistics()));
  EXPECT_TRUE(host.window.Has("/p/a.asm: 0 error(s), 0 warning(s)"));

  // Without an output path from the host the file is not run.
  host.refuseOutputPaths = true;
  const int before = assembler.calls();
  EXPECT_EQ(build->CompileFile("[Internal Asm Folder]", "/p/a.asm"), 0);
  EXPECT_EQ(assembler.calls(), before);
  EXPECT_TRUE(host.window.Has("/p/a.asm: Error: The host gave no output path; the file is not assembled."));
}

// ---- Name lists ----------------------------------------------------------------------

// Sets a statistic's memory (0 internal, 1 external) and flags word.
template <typename Stat>
void SetPlace(Stat* stat, int32_t memory, int32_t flags = 0) {
  void* object = nullptr;
  ASSERT_TRUE(stat->QueryInterface(3, &object));
  auto* main = static_cast<I_PrjStatResUIDInfo*>(object);
  main->SetMemory(memory);
  main->SetFlagsWord(flags);
}

template <typename Stat>
int32_t FlagsOf(Stat* stat) {
  void* object = nullptr;
  stat->QueryInterface(3, &object);
  return static_cast<I_PrjStatResUIDInfo*>(object)->GetFlagsWord();
}

TEST_F(AssembleTest, ResourceListsFollowTheLocationAndTheUsers) {
  env.Kind(kFolderInternalResource).files = {"/p/Talk.nres"};
  I_PrjStatResInfo* a = host.projectData.AddResInfo("/snd/a.wav", "/p/main.asm", 1);
  I_PrjStatResInfo* b = host.projectData.AddResInfo("/snd/b.wav", "/p/main.asm", 2);
  I_PrjStatResInfo* c = host.projectData.AddResInfo("/snd/c.wav", "/p/Talk.nres", 3);
  SetPlace(a, 0);
  SetPlace(b, 1);
  SetPlace(c, 1, 0x10000);

  C_CUStringList internal, external;
  build->ListResources(&internal, &external);  // no external ROM: all internal
  EXPECT_EQ(Items(internal), (std::vector<std::string>{"/snd/a.wav", "/snd/b.wav", "/snd/c.wav"}));
  EXPECT_TRUE(Items(external).empty());

  for (I_PrjStatResInfo* stat : {a, b, c})
    SetPlace(stat, stat == a ? 0 : 1, stat == c ? 0x10000 : 0);
  SetExternalRom(*build, 1);
  internal.RemoveAll();
  build->ListResources(&internal, &external);
  build->ListResources(&internal, &external);  // once only
  EXPECT_EQ(Items(internal), std::vector<std::string>{"/snd/a.wav"});
  // c is used only by the definition file.
  EXPECT_EQ(Items(external), std::vector<std::string>{"/snd/b.wav"});
  EXPECT_EQ(FlagsOf(a) & 2, 2);
  EXPECT_EQ(FlagsOf(b) & 2, 2);
  EXPECT_EQ(FlagsOf(c), 0x10000);

  C_CUStringList all;
  build->ListAllResources(&all);
  EXPECT_EQ(Items(all), std::vector<std::string>{"/snd/a.wav"});
  EXPECT_EQ(FlagsOf(c), 0x10002);
  SetPlace(c, 1, 0x10003);
  build->ClearListedMarks();
  EXPECT_EQ(FlagsOf(a), 0);
  // The mask keeps the low 16 bits only: flag bits above bit 15 go too.
  EXPECT_EQ(FlagsOf(c), 0x1);
}

TEST_F(AssembleTest, EquationListsLeaveOutWhatOnlyTheDefinitionNames) {
  I_PrjStatAudioEquInfo* used = host.projectData.AddAudioEquInfo("EQ_USED", "/p/main.asm", 1);
  I_PrjStatAudioEquInfo* defOnly = host.projectData.AddAudioEquInfo("EQ_DEF", "/p/Talk.nres", 2);
  I_PrjStatAudioEquInfo* extDef = host.projectData.AddAudioEquInfo("EQ_EXTDEF", "/p/Talk.nres", 3);
  I_PrjStatAudioEquInfo* ext = host.projectData.AddAudioEquInfo("EQ_EXT", "/p/main.asm", 4);
  SetPlace(used, 0);
  SetPlace(defOnly, 0);
  SetPlace(extDef, 1);
  SetPlace(ext, 1);
  struct Case {
    int32_t externalRom;
    bool definition;
    std::vector<std::string> internal, external;
  };
  const Case cases[] = {
      {0, false, {"EQ_USED", "EQ_DEF", "EQ_EXTDEF", "EQ_EXT"}, {}},
      {0, true, {"EQ_USED", "EQ_EXT"}, {}},
      {1, false, {"EQ_USED", "EQ_DEF"}, {"EQ_EXTDEF", "EQ_EXT"}},
      {1, true, {"EQ_USED", "EQ_DEF"}, {"EQ_EXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.externalRom) + (c.definition ? " with definition" : ""));
    SetExternalRom(*build, c.externalRom);
    env.Kind(kFolderInternalResource).files.clear();
    if (c.definition) env.Kind(kFolderInternalResource).files = {"/p/Talk.nres"};
    C_CUStringList internal, external;
    build->ListEquations(&internal, &external);
    // The lists follow the project data's order of its statistics.
    EXPECT_EQ(Sorted(Items(internal)), Sorted(c.internal));
    EXPECT_EQ(Sorted(Items(external)), Sorted(c.external));
  }
}

TEST_F(AssembleTest, EquationSourcesAndObjectsAreNamedWhenThereAreEquations) {
  C_CUStringList internal, external, objects;
  build->CollectAppSources(&internal, &external);
  build->CollectEquationObjects(&objects);
  EXPECT_TRUE(Items(internal).empty());
  EXPECT_TRUE(Items(objects).empty());
  // A CueWeave project always has its equation sources.
  Lifecycle(*build).SetProjectMode(2);
  build->CollectAppSources(&internal, &external);
  ASSERT_EQ(internal.GetCount(), 1);
  EXPECT_EQ(C_CUFilePath(internal.GetAt(0)).GetFileName(), "Talk_equ.app");
  ASSERT_EQ(external.GetCount(), 1);
  EXPECT_EQ(C_CUFilePath(external.GetAt(0)).GetFileName(), "Talk_External_equ.app");

  Lifecycle(*build).SetProjectMode(0);
  host.projectData.AddAudioEquInfo("EQ_USED", "/p/main.asm", 1);
  build->CollectEquationObjects(&objects);
  ASSERT_EQ(objects.GetCount(), 1);
  EXPECT_EQ(C_CUFilePath(objects.GetAt(0)).GetFileName(), "Talk_equ.oc");
}

// ---- Output names ------------------------------------------------------------------

TEST_F(AssembleTest, TheLinkedOutputTakesTheDefinitionFilesNameWhenItFits) {
  env.Kind(kFolderInternalSource).linked = 1;
  FolderResMgr resources;
  // "/p.v2/" + name + ".bin" is 519 characters: the longest name that fits.
  const std::string longest = "/p.v2/" + std::string(509, 'n');
  // Fits with the suffix, but its external object name does not.
  const std::string wide = "/p.v2/" + std::string(250, 'w');
  struct Case {
    std::string base;
    const char* definition;
    bool service;
    std::string linked, object;
    int32_t answer;
    size_t errors;
  };
  const std::vector<Case> cases = {
      {"/p.v2/Talk", "/res/songs.nres", true, "/p.v2/Talk_songs.bin", "Talk_songsExternal.bin", 1, 0},
      // The same name (case ignored) takes nothing.
      {"/p.v2/Talk", "TALK.nres", true, "/p.v2/Talk.bin", "TalkExternal.bin", 1, 0},
      // Without the resource-manager service or a definition file the
      // host's name stands.
      {"/p.v2/Talk", "songs.nres", false, "/p.v2/Talk.bin", "TalkExternal.bin", 1, 0},
      {"/p.v2/Talk", "", true, "/p.v2/Talk.bin", "TalkExternal.bin", 1, 0},
      // A name that fits only without the suffix keeps the host's name; its
      // object name does not fit either (slot 17 asks slot 16 again, which
      // sends its line again).
      {longest, "songs.nres", true, longest + ".bin", "", 0, 3},
      {wide, "songs.nres", true, wide + "_songs.bin", "", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base.substr(0, 20) + " " + c.definition);
    build->GetCurrentOptions()->m_upLinkedFileName = c.base.c_str();
    Lifecycle(*build).ActiveDefinitionFile() = c.definition;
    build->ExchangeResourceManager(c.service ? &resources : nullptr);
    host.window.lines.clear();
    char linked[kBuildPathBufferSize];
    std::memset(linked, 'x', sizeof(linked));
    EXPECT_EQ(build->CheckFileName(linked), c.answer);
    EXPECT_EQ(std::string(linked), c.linked);
    char object[kBuildObjectNameSize];
    std::memset(object, 'x', sizeof(object));
    EXPECT_EQ(build->GetObjectFileName(object), object);
    EXPECT_EQ(std::string(object), c.object);
    EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), c.errors);
    for (const std::string& error : host.window.Texts(OUTPUT_ERROR)) {
      EXPECT_EQ(error.rfind("Error: Error:", 0), std::string::npos) << error;
    }
  }
}

}  // namespace
