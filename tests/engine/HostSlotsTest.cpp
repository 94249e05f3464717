// The small host slots of the build object: the chip-family tests, the
// project-file version test, the project files check (32), the external
// sub-project folders (33, 34, 37), the K720H query (59), the tool-message
// handling (60) with its linear matcher, and the chip body flag of an open.
#include "FakeBuildHost.h"

#include "engine/ChipFamily.h"
#include "engine/IDEBuildK640.h"
#include "engine/ToolMessage.h"
#include "common/ScratchFolder.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/FirmwareServices.h"
#include "interfaces/outside/VaResMgr.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

TEST(ChipFamilyTest, NamesFallIntoTheirFamilies) {
  // The name's start alone does not decide. K720L330 counts to the 640 family despite its 720,
  // while K720H100 and K720J1 are 720-bank chips that also pass the family-code test. Of the R720L
  // chips, L150 belongs to the 720-bank family but L100 and L121 do not. Lower-case names are
  // judged like upper-case ones, and R840 and the empty name fall into no family.
  const struct {
    const char* chip;
    bool familyCode, bank720, family640;
  } cases[] = {
      {"R640", false, false, true},      {"k720l330", true, false, true},
      {"K640L330", true, false, true},   {"K630H320", true, false, true},
      {"R720L150", false, true, false},  {"R720L100", false, false, false},
      {"r720l121", false, false, false}, {"R720D", false, true, false},
      {"K720H100", true, true, false},   {"K720J1", true, true, false},
      {"R840", false, false, false},     {"", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    EXPECT_EQ(IsFamilyCodeChip(c.chip), c.familyCode);
    EXPECT_EQ(Is720BankChip(c.chip), c.bank720);
    EXPECT_EQ(Is640FamilyChip(c.chip), c.family640);
  }
  EXPECT_FALSE(IsFamilyCodeChip(nullptr));
}

// An unknown chip and a null name both answer false, so callers need no check of their own before
// asking.
TEST(ChipFamilyTest, TheK630BodyComesFromTheChipProperties) {
  EXPECT_TRUE(HasK630Body("K630H320"));
  EXPECT_FALSE(HasK630Body("K640L330"));
  EXPECT_FALSE(HasK630Body("NoSuchChip"));
  EXPECT_FALSE(HasK630Body(nullptr));
}

TEST(ChipFamilyTest, ChipSettingsOfTheResourceManager) {
  C_ModuleStatInfoMgr hub;
  void* object = nullptr;
  hub.QueryInterface(kHubSynthLibConfig, &object);
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(object);
  ASSERT_NE(config, nullptr);
  // nscSupported follows the chip family alone: R720D keeps its 1 in the last row, where there is
  // no configuration. The MIDI answer needs the configuration too. K640L330 with polyphony 4 and 2
  // MIDI files gets 1, while K720L330 with 4 and 0 gets 0.
  const struct {
    const char* chip;
    bool withConfig;
    uint16_t polyphony;
    int32_t multiMidi;
    int32_t externalRom;
    int32_t bank720, midi;
  } cases[] = {
      // The 720-bank family needs polyphony only.
      {"R720D", true, 4, 0, 1, 1, 1},
      {"K720H100", true, 0, 3, 0, 1, 0},
      // The 640 family needs both.
      {"K640L330", true, 4, 2, 0, 0, 1},
      {"K720L330", true, 4, 0, 0, 0, 0},
      {"R640", true, 0, 2, 1, 0, 0},
      // A small R720L chip belongs to neither: never.
      {"R720L100", true, 4, 2, 0, 0, 0},
      // Without the configuration: never.
      {"R720D", false, 4, 2, 0, 1, 0},
  };
  const char* path = "/work/demo/Talk.prj";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chip);
    config->SetPolyphonyNum(c.polyphony);
    config->SetMultiMidiNums(c.multiMidi);
    VaChipSettings settings{};
    // These values tell apart what the call leaves alone and what it resets: the counts 7 and 9
    // must still stand afterwards, whereas the 5 must become 0.
    settings.warningCount = 7;
    settings.errorCount = 9;
    settings.velSupported = 5;
    FillChipSettings(&settings, c.chip, c.withConfig ? config : nullptr, c.externalRom, path);
    EXPECT_EQ(settings.nscSupported, c.bank720);
    EXPECT_EQ(settings.midiPolyphony, c.midi);
    EXPECT_EQ(settings.externalStorage, c.externalRom);
    EXPECT_EQ(settings.constant, 0xFF0101u);
    EXPECT_EQ(settings.projectPath, path);
    EXPECT_EQ(settings.velSupported, 0);
    // The service's own counters stay.
    EXPECT_EQ(settings.warningCount, 7);
    EXPECT_EQ(settings.errorCount, 9);
  }
  FillChipSettings(nullptr, "R720D", config, 0, path);  // no record: nothing to fill
}

// The stamp's check field makes the low byte of the four fields' sum 0;
// each version field is stored as its complement.
std::string Stamp(uint32_t major, uint32_t minor, uint32_t build) {
  // Version 2.79.0 gives the bytes FD, 86 and FF. Their sum is 282H with the low byte 82H, so the
  // check byte is 100H - 82H = 7EH and the stamp reads "FD,86,FF,7E". The last mask matters when
  // the low byte of the sum is already 0, since 100H has to become 0.
  const uint32_t a = ~major, b = ~minor, c = ~build;
  const uint32_t check = (0x100 - ((a + b + c) & 0xFF)) & 0xFF;
  char text[80];
  snprintf(text, sizeof text, "%X,%X,%X,%X", a & 0xFF, b & 0xFF, c & 0xFF, check);
  return text;
}

TEST(ChipFamilyTest, ProjectVersionTestByFamily) {
  ScratchFolder scratch;
  const std::string v279 =
      scratch.Write("a.prj", "[Project]\nSDSVersion = " + Stamp(2, 0x79, 0) + "\n");
  const std::string v280 =
      scratch.Write("b.prj", "[Project]\nSDSVersion = " + Stamp(2, 0x80, 0) + "\n");
  const std::string v180 =
      scratch.Write("c.prj", "[Project]\nSDSVersion = " + Stamp(1, 0x80, 0) + "\n");
  const std::string none = scratch.Write("d.prj", "[Project]\n");
  // The 720-bank chips refuse 2.79 and 1.80 and accept 2.80. The 640 family takes even 1.80 but
  // refuses a project without a stamp. R840 is in neither family and passes without one.
  const struct {
    const std::string* path;
    const char* chip;
    bool supported;
  } cases[] = {
      {&v279, "R720L150", false}, {&v279, "K640L330", true}, {&v280, "R720D", true},
      {&v180, "R720D", false},    {&v180, "K630H320", true}, {&none, "K640L330", false},
      {&none, "R840", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(*c.path + " " + c.chip);
    EXPECT_EQ(IsProjectVersionSupported(c.path->c_str(), c.chip), c.supported);
  }
  // A project file that does not exist passes, even for a chip whose family asks for a recent
  // version.
  EXPECT_TRUE(IsProjectVersionSupported((scratch.Path() + "missing.prj").c_str(), "R720D"));
}

// ---- The linear matcher against the regular expression it replaces ------

std::string ByRegex(const std::string& line, bool* matched) {
  // The pattern wants at least one character on both sides of " Error:", all on one line, because
  // the dot matches neither a line feed nor a carriage return. The first group is lazy and ends at
  // the first " Error:" that has text behind it, so "a Error: one Error: two" gives "a".
  std::smatch match;
  *matched = std::regex_search(line, match, std::regex("(.+?) Error:.+"));
  return *matched ? match[1].str() : std::string();
}

TEST(ToolMessageMatcherTest, FindsWhatTheRegularExpressionFinds) {
  // Among the edge cases, "x Error:" has nothing behind the colon and fails, while "x Error: "
  // passes on its single blank. In "ab Error:\n c Error: d" the first line fails in the same way,
  // so the group is " c" from the second. "q  Error: x" keeps one of its two blanks in the group.
  const std::vector<std::string> lines = {
      "main.asm(12) Error: undefined label",
      "a Error: one Error: two",
      " Error: no text in front",
      "x Error:",
      "x Error: ",
      "first line\nsrc.asm(3) Error: later line",
      "no match here",
      "a\r Error: b",
      "ab Error:\n c Error: d",
      "  lead Error:x",
      "",
      "Error: x",
      "q  Error: x",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    bool expected = false;
    const std::string group = ByRegex(line, &expected);
    size_t start = 0, length = 0;
    ASSERT_EQ(FindErrorReference(line.c_str(), line.size(), &start, &length), expected);
    // start and length are compared only on a match; for the other lines just the answer counts.
    if (expected) {
      EXPECT_EQ(line.substr(start, length), group);
    }
  }
}

TEST(ToolMessageMatcherTest, AMegabyteLineIsNoProblem) {
  // The first search goes over a million characters without finding the mark. The regular
  // expression is not run beside it here, since a recursive matcher can use up the stack on a line
  // this long.
  std::string line(1 << 20, 'a');
  size_t start = 0, length = 0;
  EXPECT_FALSE(FindErrorReference(line.c_str(), line.size(), &start, &length));
  line += " Error: x";
  ASSERT_TRUE(FindErrorReference(line.c_str(), line.size(), &start, &length));
  // The reference runs from the start of the line up to the blank before "Error:", which makes it
  // exactly the 2^20 letters.
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(length, size_t{1} << 20);
}

// ---- HandleToolMessage: services x answers x mode x code ----------------

struct Calls {
  // Both services and the owner write into this one list, so it shows the order of calls across
  // all three and not just their number.
  std::vector<std::string> list;
};

// Only HandleToolMessage matters to these tests; the other overrides are there to make the class
// complete. The fake never writes to the buffer it is given, so text found there afterwards was
// put in by the function under test.
class FakeCueWeave : public I_CueWeaveBuilder {
 public:
  explicit FakeCueWeave(Calls& calls, int32_t answer) : m_calls(calls), m_answer(answer) {}
  void Release() override {}
  int32_t Open(platform::HWND, const char*) override { return 1; }
  int32_t GenerateModules(int32_t, int32_t, char*, uint32_t, const char*) override { return 0; }
  int32_t MakeProjectFile(I_ModuleStatInfoMgr*, const char*, const char*, int32_t) override { return 0; }
  void Close() override { m_calls.list.push_back("cw close"); }
  int32_t Forward(int32_t, char*, uint32_t) override { return 1; }
  int32_t OpenPage(int32_t) override { return 1; }
  int32_t SetRefreshCallback(PFN_ServiceRefresh, const char*, const char*) override { return 1; }
  // The buffer size goes into the record, which is how the rows below can demand that the service
  // is told 1024.
  int32_t HandleToolMessage(char*, const char*, uint32_t size) override {
    m_calls.list.push_back("cw 8 " + std::to_string(size));
    return m_answer;
  }

 private:
  Calls& m_calls;
  int32_t m_answer;
};

// The counterpart for the pin service. It records the closing call with its value as well, since
// that call follows only some of the answers.
class FakeFlexpin : public I_FlexpinService {
 public:
  explicit FakeFlexpin(Calls& calls, int32_t answer) : m_calls(calls), m_answer(answer) {}
  void Release() override {}
  int32_t Open(platform::HWND, const char*) override { return 1; }
  int32_t WritePinMapSource(int32_t, I_ModuleStatInfoMgr*, uint32_t, const char*) override { return 0; }
  void Close() override {}
  int32_t Forward(int32_t, char*, char*, uint32_t) override { return 1; }
  int32_t OpenPage(int32_t) override { return 1; }
  int32_t HandleToolMessage(char*, const char*, uint32_t) override {
    m_calls.list.push_back("fp 9");
    return m_answer;
  }
  int32_t EndToolMessage(int32_t value) override {
    m_calls.list.push_back("fp 16 " + std::to_string(value));
    return 1;
  }

 private:
  Calls& m_calls;
  int32_t m_answer;
};

// Stands in for the build object: the function under test reports back through these two calls and
// needs no attached project.
class RecordingOwner : public I_ToolMessageOwner {
 public:
  explicit RecordingOwner(Calls& calls) : m_calls(calls) {}
  void RefreshProjectInformation() override { m_calls.list.push_back("refresh"); }
  void WriteUsageReport() override { m_calls.list.push_back("report"); }

 private:
  Calls& m_calls;
};

TEST(ToolMessageHandlingTest, ServicesAnswersModeAndCode) {
  const char* line = "src.asm(4) Error: bad";
  // CueWeave is asked first, and its 0 ends the handling: the reference goes to the buffer and
  // nothing else is called. Flexpin is asked only in mode 2, and its 0 also gives 0 but leaves the
  // buffer empty. Otherwise the result is 1 and the usage report is written. The project
  // information is refreshed before it for the codes 0 and 1, but not for 2 and 3.
  const struct {
    int cueWeave;  // -1: none; else its answer
    int flexpin;   // -1: none; else its answer
    int32_t mode, code;
    int32_t result;
    const char* buffer;
    std::vector<std::string> calls;
  } cases[] = {
      {-1, -1, 0, 0, 1, "", {"refresh", "report"}},
      {-1, -1, 0, 2, 1, "", {"report"}},
      {0, -1, 0, 0, 0, "src.asm(4)", {"cw 8 1024"}},
      {0, 1, 2, 1, 0, "src.asm(4)", {"cw 8 1024"}},
      {1, -1, 0, 1, 1, "", {"cw 8 1024", "refresh", "report"}},
      {1, 1, 2, 0, 1, "", {"cw 8 1024", "fp 9", "fp 16 0", "refresh", "report"}},
      {1, 0, 2, 0, 0, "", {"cw 8 1024", "fp 9"}},
      {1, 5, 2, 3, 1, "", {"cw 8 1024", "fp 9", "report"}},
      // Outside a CueWeave project the Flexpin utility is not asked.
      {1, 0, 0, 0, 1, "", {"cw 8 1024", "refresh", "report"}},
      {-1, 1, 2, 1, 1, "", {"fp 9", "fp 16 0", "refresh", "report"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.cueWeave << "/" << c.flexpin << " mode " << c.mode
                                      << " code " << c.code);
    Calls calls;
    FakeCueWeave cueWeave(calls, c.cueWeave);
    FakeFlexpin flexpin(calls, c.flexpin);
    RecordingOwner owner(calls);
    ToolMessageServices services;
    // A null pointer means that the service is not there. The fakes are built in every row, but
    // one with the answer -1 is never handed over.
    services.cueWeave = c.cueWeave < 0 ? nullptr : &cueWeave;
    services.flexpin = c.flexpin < 0 ? nullptr : &flexpin;
    services.projectMode = c.mode;
    char buffer[kToolMessageBufferSize] = "";
    EXPECT_EQ(HandleToolMessage(services, owner, c.code, buffer, line), c.result);
    EXPECT_STREQ(buffer, c.buffer);
    EXPECT_EQ(calls.list, c.calls);
  }
}

TEST(ToolMessageHandlingTest, ALongReferenceIsCutToTheBufferAndNullsAreRefused) {
  Calls calls;
  FakeCueWeave cueWeave(calls, 0);
  RecordingOwner owner(calls);
  ToolMessageServices services;
  services.cueWeave = &cueWeave;
  // The reference of 5000 letters is longer than the whole buffer, which holds 1024 bytes.
  const std::string line = std::string(5000, 'f') + " Error: x";
  // The 16 extra bytes behind the buffer proper are filled with '#', so a write beyond its end
  // would show.
  std::vector<char> buffer(kToolMessageBufferSize + 16, '#');
  EXPECT_EQ(HandleToolMessage(services, owner, 0, buffer.data(), line.c_str()), 0);
  // One byte is kept for the closing zero, so 1023 letters remain and the byte behind the buffer
  // still holds its '#'.
  EXPECT_EQ(std::string(buffer.data()), std::string(kToolMessageBufferSize - 1, 'f'));
  EXPECT_EQ(buffer[kToolMessageBufferSize], '#');
  EXPECT_EQ(HandleToolMessage(services, owner, 0, nullptr, "a Error: b"), 0);
  EXPECT_EQ(HandleToolMessage(services, owner, 0, buffer.data(), nullptr), 0);
}

// ---- The slots on an attached build object -------------------------------

class HostSlots : public ::testing::Test {
 protected:
  // The build object is created anew for each test and keeps to the members below, so TearDown
  // releases it before they are destroyed.
  void SetUp() override {
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName("/work/demo/Talk.prj");
    build->Attach(&host, &projectFile);
  }
  void TearDown() override { build->Release(); }
  std::vector<std::string> Errors() { return host.window.Texts(OUTPUT_ERROR); }

  BoxRecorder boxes;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
};

TEST_F(HostSlots, ToolMessageWithoutServicesRefreshesThroughTheirPlaces) {
  // Without services nobody writes a reference, even though the line contains one, so the caller's
  // text has to stay.
  char buffer[kToolMessageBufferSize] = "keep";
  EXPECT_EQ(build->OnToolMessage(5, buffer, "a Error: b"), 1);
  EXPECT_STREQ(buffer, "keep");
  // Code 5 asks no project-information refresh; the program information
  // is reported again.
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  // The single program information is the usage report that the build object writes when it acts
  // as the owner itself.
  EXPECT_EQ(host.window.programInfos.size(), 1u);
}

TEST_F(HostSlots, CheckProjectFilesWritesTheFileListAndShrinksIt) {
  ScratchFolder scratch;
  // The file starts with five entries and the environment offers three output files, so the test
  // sees both the replacing of File1 to File3 and the dropping of the rest.
  const std::string path = scratch.Write(
      "Talk.prj", "[Project]\nFile1 = a\nFile2 = b\nFile3 = c\nFile4 = d\nFile5 = e\n");
  C_CUIniFile ini(path.c_str());
  ASSERT_TRUE(ini.Load());
  env.outputFiles.Add((scratch.Path() + "src/one.asm").c_str());
  env.outputFiles.Add((scratch.Path() + "two.asm").c_str());
  env.outputFiles.Add((scratch.Path() + "three.asm").c_str());
  env.giveOutputFiles = true;
  EXPECT_EQ(build->CheckProjectFiles(&ini), 1);
  I_CUStringList* files = ini.GetStringList("Project", "File", 0, 0);
  ASSERT_EQ(files->GetCount(), 3);
  // Stored with the path flag: relative first.
  EXPECT_STREQ(ini.GetString("Project", "File1", 0, 0),
               ("src/one.asm," + scratch.Path() + "src/one.asm").c_str());
  // Saving shows that the surplus entries are gone from the file on disk as well and not just from
  // the list in memory.
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ScratchFolder::Read(path).find("File4"), std::string::npos);
  EXPECT_EQ(build->CheckProjectFiles(nullptr), 0);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(HostSlots, SubProjectSlotsMoveTheExternalFolders) {
  // Each file name tells where it came from: "2-5" is the file of the second sub-folder in the
  // folder of kind 5.
  for (int32_t kind : {kFolderExternalSource, kFolderExternalDefinition, kFolderExternalCompanion}) {
    env.Kind(kind).subFolders.push_back({"One", {"1-" + std::to_string(kind)}, {}});
    env.Kind(kind).subFolders.push_back({"Two", {"2-" + std::to_string(kind)}, {}});
  }
  ScratchFolder scratch;
  // The folder does not exist yet. Choosing the sub-project has to create it, as checked below.
  host.outputFolder = scratch.Path() + "out/Two/";
  EXPECT_EQ(build->SetActiveSubProject("Two", 0, 1), 1);
  for (int32_t kind : {kFolderExternalSource, kFolderExternalDefinition, kFolderExternalCompanion}) {
    // "Two" is the second sub-folder, hence index 1. All three kinds must move together, or
    // sources, definitions and companions would come from different sub-projects.
    EXPECT_EQ(env.Kind(kind).selected, 1);
    EXPECT_EQ(env.Kind(kind).moduleEntries, std::vector<std::string>{"Two"});
  }
  EXPECT_EQ(host.state.rebuild, 1);
  EXPECT_TRUE(DirectoryExists((scratch.Path() + "out/Two").c_str()));

  // The kind-5 folder chose sub-project 0: the other two follow it.
  env.Kind(kFolderExternalDefinition).selected = 0;
  // The call takes the choice already made in the named folder and carries it to the other two
  // kinds. The folder it started from gets no new module entry and still lists only "Two".
  EXPECT_EQ(build->SelectFolderType("One", kFolderExternalDefinition), 1);
  EXPECT_EQ(env.Kind(kFolderExternalSource).selected, 0);
  EXPECT_EQ(env.Kind(kFolderExternalCompanion).selected, 0);
  EXPECT_EQ(env.Kind(kFolderExternalDefinition).moduleEntries, std::vector<std::string>{"Two"});

  // Kinds outside the three are refused and change nothing.
  for (int32_t kind : {0, 3, 7, 9, -1}) EXPECT_EQ(build->SelectFolderType("X", kind), 0);
  // The two entries are "Two" from the first call and "One" from the accepted selection; the
  // refused kinds have added none.
  EXPECT_EQ(env.Kind(kFolderExternalSource).moduleEntries.size(), 2u);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(HostSlots, FindFileTakesTheCompanionChosenByTheSelector) {
  for (int32_t kind : {kFolderExternalSource, kFolderExternalDefinition, kFolderExternalCompanion}) {
    env.Kind(kind).subFolders.push_back({"One", {"1-" + std::to_string(kind)}, {}});
    env.Kind(kind).subFolders.push_back({"Two", {"2-" + std::to_string(kind)}, {}});
  }
  // The digit behind the dash shows which kind was searched. For External the selector 0 leads to
  // kind 5, 1 to kind 6 and 2 to kind 4. ExtLocate goes to 5 with 0 and to 6 with 1, and
  // ExtDefinitions to 6 with 0 and to 5 with 3. Folder and sub-folder names match in either letter
  // case, and an unknown name gives 0 with an empty list.
  const struct {
    const char* folder;
    const char* sub;
    int32_t selector;
    int32_t found;
    std::vector<std::string> files;
  } cases[] = {
      {"external", "two", 0, 1, {"2-5"}}, {"External", "Two", 1, 1, {"2-6"}},
      {"External", "One", 2, 1, {"1-4"}}, {"ExtLocate", "One", 0, 1, {"1-5"}},
      {"ExtLocate", "One", 1, 1, {"1-6"}}, {"ExtDefinitions", "Two", 0, 1, {"2-6"}},
      {"ExtDefinitions", "Two", 3, 1, {"2-5"}}, {"External", "Three", 0, 0, {}},
      {"Nowhere", "One", 0, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.sub + " " + std::to_string(c.selector));
    C_CUStringList result;
    EXPECT_EQ(build->FindFile(c.folder, c.sub, c.selector, &result), c.found);
    std::vector<std::string> files;
    for (int i = 0; i < result.GetCount(); ++i) files.push_back(result.GetAt(i));
    EXPECT_EQ(files, c.files);
  }
}

TEST_F(HostSlots, TheK720HQueryHandsTheValueToTheCueWeaveSettings) {
  void* object = nullptr;
  host.projectData.QueryInterface(kHubCueWeaveInfo2, &object);
  auto* cueWeave = static_cast<I_CueWeaveInfoMgr2*>(object);
  ASSERT_NE(cueWeave, nullptr);
  cueWeave->SetEventNum(0);
  // The value 7 arrives only when both conditions hold: a K720H or K720J chip, in either letter
  // case, and project type 2. The query itself returns 1 in every row, so its result does not tell
  // whether the value was handed on.
  const struct {
    const char* chip;
    int32_t type;
    int32_t events;
  } cases[] = {{"K720H100", 2, 7}, {"k720j2", 2, 7}, {"K720H100", 0, 0}, {"K640L330", 2, 0}};
  for (const auto& c : cases) {
    host.project.chip = c.chip;
    host.project.projectType = c.type;
    // Without this the 7 of an earlier row would still be there and the rows that expect 0 would
    // fail.
    cueWeave->SetEventNum(0);
    EXPECT_EQ(build->QueryK720HChip(7, 0, 0, 0), 1);
    EXPECT_EQ(cueWeave->GetEventNum(), c.events) << c.chip;
  }
}

TEST(ChipBodyFlag, AnOpenOfAK630BodyChipPutsTheExternalProgramFirst) {
  // Each chip gets its own host and build object, so the flag of the first cannot carry over to
  // the second.
  for (const char* chip : {"K630H320", "K640L330"}) {
    SCOPED_TRACE(chip);
    BoxRecorder boxes;
    Environment env;
    Host host;
    host.project.chip = chip;
    host.project.variant = chip;
    C_CUIniFile projectFile;
    projectFile.SetFileName("/work/demo/Talk.prj");
    auto* build = new C_IDEBuildK640(&env);
    build->Attach(&host, &projectFile);
    build->OpenProject(&projectFile);
    // The option follows the K630 body of the chip: 1 for K630H320 and 0 for K640L330, the same
    // answers that HasK630Body gives for these two names.
    EXPECT_EQ(build->GetCurrentOptions()->m_extProgramBeforeRes,
              std::string(chip) == "K630H320" ? 1 : 0);
    // Other error lines are allowed during this open; only one that speaks of the chip body flag
    // fails the test.
    for (const std::string& line : host.window.Texts(OUTPUT_ERROR)) {
      EXPECT_EQ(line.find("chip body flag"), std::string::npos) << line;
    }
    // Released inside the loop, while the host and the environment of this round still exist.
    build->Release();
  }
}

}  // namespace
