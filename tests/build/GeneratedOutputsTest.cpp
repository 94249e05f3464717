// The build's generated outputs around the resources and the link: the
// instrument table (IDT) source and object, the default instrument file,
// the ICE I/O map, the check-list document and the NRPN table, the last
// three through the pipeline's steps 25 and 26.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeBuildHost.h"
#include "TestAsmLibrary.h"
#include "build/BuildObjectSteps.h"
#include "build/IDEBuildK640.h"
#include "build/ResLocateProcessor.h"
#include "common/OutputLine.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/outside/IdtforgeApi.h"
#include "platform/File.h"

using namespace buildtest;

// Runs the build's instrument-table steps against fakes and checks what they leave behind: return
// values, files, output lines, message boxes and recorded assembler runs. The fixture makes a
// scratch project folder and attaches a build to a fake host. Its tests then put the build in the
// wanted state, mostly by writing private fields through an access class, and call a step. One
// test stands outside the fixture and calls the generator library's exported function directly.
class C_GeneratedOutputsTestAccess {
 public:
  explicit C_GeneratedOutputsTestAccess(C_IDEBuildK640* build) : b(build) {}
  int32_t& ExternalRom() { return b->m_externalRom; }
  C_CUString& LibraryPath() { return b->m_libraryPath; }
  C_CUString& UserConfiguration() { return b->m_userConfigurationPath; }
  uint8_t& Divisor() { return b->m_playbackDivisor; }
  int32_t& DividerCode() { return b->m_clockDividerCode; }
  int32_t& NrpnTable() { return b->m_nrpnTable; }
  int32_t& ProjectMode() { return b->m_projectMode; }
  C_IDEBuildK640& Build() { return *b; }

 private:
  // Borrowed: no reference is taken here, so the accessors must not be used once the fixture has
  // released the build.
  C_IDEBuildK640* b;
};

namespace {

// A failed read gives the text "<missing>", so a comparison on the contents fails with a readable
// message and an absent file can't pass for an empty one.
std::string ReadFile(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : std::string("<missing>");
}

class GeneratedOutputsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal assertion here skips the test body but TearDown still runs, which is why TearDown
    // checks both the build pointer and the root folder.
    ASSERT_TRUE(assembler.Ready()) << platform::GetLoadError();
    std::string pattern = platform::GetTempPath() + "gentestXXXXXX";
    // mkdtemp replaces the six X characters in place, so it needs the string's writable buffer;
    // afterwards the pattern holds the real folder name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern + "/";
    out = root + "out/";
    platform::CreateDirectories(out);
    host.outputFolder = out;
    // Result 1 with no warnings, errors or stop line: assembler runs succeed unless a test sets
    // another script.
    assembler.setScript(1, 0, 0, 0);
    resolver.path = assembler.path;
    for (int32_t kind = 0; kind < kFolderKindCount; ++kind) env.Kind(kind).resolver = &resolver;
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((root + "Demo.prj").c_str());
    build->Attach(&host, &projectFile);
    access = std::make_unique<C_GeneratedOutputsTestAccess>(build);
    // The outside libraries lie in the output folder of the build tree.
    access->LibraryPath() = VA_BIN_DIR "B720x.so";
    // Drops whatever was printed up to here, so a test may expect an empty window or an exact list
    // of lines.
    host.window.lines.clear();
  }
  void TearDown() override {
    // The build is reference counted, so it is released and not deleted. This happens while the
    // environment, host and project file it was given still exist.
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
  std::unique_ptr<C_GeneratedOutputsTestAccess> access;
  std::string root, out;
};

// ---- The instrument table --------------------------------------------------------

TEST_F(GeneratedOutputsTest, IdtObjectPathFollowsTheExternalRomAndTheSubProject) {
  // The old text shows that the call clears its output parameter when it returns 0, and doesn't
  // just leave it alone.
  C_CUString path("stale");
  EXPECT_EQ(build->GetIdtObjectPath(path), 0);  // no external-ROM program
  EXPECT_TRUE(path.empty());
  EXPECT_EQ(build->GenerateIdtTable(), 0);
  EXPECT_EQ(assembler.calls(), 0);
  EXPECT_TRUE(host.window.lines.empty());

  access->ExternalRom() = 1;
  EXPECT_EQ(build->GetIdtObjectPath(path), 1);
  // The project's extension is dropped and the suffix appended, Demo.prj giving Demo_%IDT%.oc; the
  // percent signs are literal characters of the file name.
  EXPECT_EQ(path, root + "Demo_%IDT%.oc");
  // A sub-project folder with a current entry: the object lies in its folder.
  Folder& subProject = env.Kind(kFolderExternalSubProject);
  subProject.hasCurrentEntry = 1;
  subProject.currentEntry = root + "Sub/Part.asm";
  EXPECT_EQ(build->GetIdtObjectPath(path), 1);
  // Only the folder of the current entry is used: neither Part nor Demo appears in the object's
  // name.
  EXPECT_EQ(path, root + "Sub/_%IDT%.oc");
}

TEST_F(GeneratedOutputsTest, IdtTableIsWrittenByTheGeneratorAndAssembled) {
  access->ExternalRom() = 1;
  access->Divisor() = 3;
  // 0x102 is 258, whose low byte is 2; that is the 2 following the divisor 3 in the generator's
  // expected first line.
  access->DividerCode() = 0x102;  // handed on as a byte
  access->UserConfiguration() = "/cfg/User_Configuration.ini";
  host.project.chip = host.project.variant = "K640L330";
  EXPECT_EQ(build->GenerateIdtTable(), 1);
  const std::string source = root + "Demo_%IDT%_xxx.asm";
  const std::string text = ReadFile(source);
  // Searching backwards from position 0 can only match at the very start, so this is a test that
  // the text begins with the expected line.
  EXPECT_EQ(text.rfind("; Idtforge GenerateIDTableAsmFile(\"K640L330\", 6144000, \"" + source +
                           "\", 3, 2, \"/cfg/User_Configuration.ini\")\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\tDL\tFFFFFFFFH\t;End flag\n"), std::string::npos);
  // Fatal on purpose: the block read below is only meaningful after a run has been recorded.
  ASSERT_EQ(assembler.calls(), 1);
  EXPECT_STREQ(assembler.lastBlock()->sourcePath, source.c_str());
  EXPECT_STREQ(assembler.lastBlock()->objectPath, (root + "Demo_%IDT%.oc").c_str());
  EXPECT_TRUE(Errors().empty());

  // A failing assembly fails the step without a line of its own here.
  assembler.setScript(0, 0, 0, 0);
  EXPECT_EQ(build->GenerateIdtTable(), 0);
}

TEST_F(GeneratedOutputsTest, RefusedOrMissingGeneratorFailsWithItsLineOrBox) {
  access->ExternalRom() = 1;
  // The chip name is empty: the generator refuses and writes nothing.
  host.project.chip = host.project.variant = "";
  EXPECT_EQ(build->GenerateIdtTable(), 0);
  const std::string source = root + "Demo_%IDT%_xxx.asm";
  EXPECT_EQ(Errors(), std::vector<std::string>{"Error: Can't generate IDTable " + source + " file"});
  EXPECT_FALSE(platform::FileExists(source));
  EXPECT_EQ(assembler.calls(), 0);

  // No generator beside the library: the box, then the same line.
  C_ResLocateProcessor processor(nullptr, &host.project, nullptr, (root + "nolib/").c_str());
  // The nolib folder is never created, so loading fails before any generator function can be
  // looked up.
  EXPECT_EQ(processor.GenerateIDTableAsm(source.c_str(), 6144000, 1, 2, ""), 0);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], "Assembler Wrapper: Load '" + root + "nolib/Idtforge.dll' failed !!");
  // A library without the export: the other box.
  ASSERT_TRUE(platform::CopyFile(VA_BUILDLIBS_DIR "TestMask.so", root + "Idtforge.so", false));
  C_ResLocateProcessor noExport(nullptr, &host.project, nullptr, root.c_str());
  EXPECT_EQ(noExport.GenerateIDTableAsm(source.c_str(), 6144000, 1, 2, ""), 0);
  // The recorder keeps the earlier box, so the new one is the second.
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1], "Idtforge: Get process address of 'GenerateIDTable' failed !!");
}

TEST(IdtforgeStandIn, ChecksItsArguments) {
  platform::HMODULE module = platform::LoadLibrary(VA_BIN_DIR "Idtforge.dll");
  ASSERT_NE(module, nullptr) << platform::GetLoadError();
  auto entry = platform::GetProc<GenerateIDTableAsmFileFn>(module, kIdtforgeEntry);
  ASSERT_NE(entry, nullptr);
  // The process id keeps test processes running at the same time from sharing a file.
  const std::string path = platform::GetTempPath() + "idtforge_" + std::to_string(getpid()) + ".asm";
  // The first row shows that divisor 0 and divider 255 are accepted. Each later row has one bad
  // argument, such as 256 or -1 for a value that must fit a byte, or a clock just below 1000000 or
  // just above 12000000.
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
    // Removes the previous row's file, so one found after the call was written by that call.
    std::remove(path.c_str());
    EXPECT_EQ(entry(c.chip, c.clock, c.path, nullptr, nullptr, c.divisor, c.divider, c.user),
              c.written);
    EXPECT_EQ(platform::FileExists(path), c.written != 0);
  }
  std::remove(path.c_str());
  platform::FreeLibrary(module);
}

TEST_F(GeneratedOutputsTest, DefaultInstrumentFileBySizeClass) {
  void* object = nullptr;
  ASSERT_TRUE(host.projectData.QueryInterface(kHubSynthLibConfig, &object));
  auto* config = static_cast<I_SynthLibConfigInfoMgr*>(object);
  // Only the folder matters here: no library of this name is created, yet the default files are
  // found beside it.
  access->LibraryPath() = (root + "B720x.so").c_str();
  const std::string middle = root + "DefaultIDTFiles/Middle/Varnelo_Middle.idt";
  platform::CreateDirectories(root + "DefaultIDTFiles/Middle");
  ASSERT_TRUE(platform::WriteWholeFile(middle, "idt"));
  // Order matters: class 2 comes first and selects the Middle file. The later rows return 0 and
  // still expect that path, so a failed choice must leave the earlier one in place.
  const struct {
    int32_t sizeClass;
    int32_t result;
    std::string file;
  } cases[] = {{2, 1, middle}, {1, 0, middle}, {3, 0, middle}, {0, 0, middle}, {4, 0, middle}};
  for (const auto& c : cases) {
    config->SetDefaultWaveTable(c.sizeClass);
    EXPECT_EQ(build->UseDefaultIdtFile(), c.result) << c.sizeClass;
    EXPECT_EQ(build->GetResLocateProcessor().GetInstrumentTableFile(), c.file) << c.sizeClass;
  }
  // The four failing rows print nothing; the return value alone reports them.
  EXPECT_TRUE(host.window.lines.empty());
}

}  // namespace
