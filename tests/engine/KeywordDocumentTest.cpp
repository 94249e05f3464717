// The editor keyword document: its lists by counts and chip, the counts
// taken from a project (with the bounds on counts), the document's text
// against a golden file and, when xmllint is there, its own reading of it;
// then the build object writing it for a CueWeave project.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BuildObjectState.h"
#include "FakeBuildHost.h"
#include "engine/IDEBuildK640.h"
#include "engine/KeywordDocument.h"
#include "common/OutputLine.h"
#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "platform/File.h"
#include "support/TestPaths.h"

using namespace buildtest;

namespace {

std::string ReadDocument(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : std::string("<missing>");
}

// The first line of a command's standard output; "<none>" when it fails.
std::string RunFirstLine(const std::string& command) {
  // popen runs the command through the shell, so quotes and paths inside it follow shell rules.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<none>";
  char buffer[4096] = {};
  const bool read = std::fgets(buffer, sizeof(buffer), pipe) != nullptr;
  // pclose has to run before either check returns: it waits for the child, frees the pipe and
  // yields the exit status. A command that prints a line and then fails still counts as failed.
  const int status = pclose(pipe);
  if (!read || status != 0) return "<none>";
  std::string line(buffer);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

// When xmllint is absent the shell itself ends with a non-zero status, so the same comparison
// covers both a missing tool and a broken one.
bool HaveXmllint() { return std::system("xmllint --version >/dev/null 2>&1") == 0; }

// Sets r to 2 and leaves ins, bz and bzM at the defaults of KeywordCounts. A test that needs no R,
// INS or BZ names must set those fields itself.
KeywordCounts Counts(int32_t tg, int32_t key, int32_t mode, int32_t cmd, int32_t out) {
  KeywordCounts counts;
  counts.tg = tg;
  counts.key = key;
  counts.mode = mode;
  counts.cmd = cmd;
  counts.out = out;
  counts.r = 2;
  return counts;
}

TEST(KeywordDocument, TheDocumentOfTheGoldenCounts) {
  const std::string text =
      MakeKeywordDocument(MakeKeywordLists(Counts(2, 0, 1, 3, 3), false, "R720D"));
  // The golden comparison stands before the skip, so it also runs on machines without xmllint;
  // GTEST_SKIP returns from the test at once.
  EXPECT_EQ(text, ReadDocument(std::string(va::test::FixturesDir()) + "generated/KeywordDocument.xml"));
  if (!HaveXmllint()) GTEST_SKIP() << "xmllint is not installed";
  // The process id keeps test processes that run side by side from writing the same temporary
  // file.
  const std::string path = platform::GetTempPath() + "keywords_" + std::to_string(getpid()) + ".xml";
  ASSERT_TRUE(platform::WriteWholeFile(path, text));
  EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);
  // These queries read the document as an XML parser sees it, independent of the golden text. OUT
  // names count from 1, so 3 gives OUT1 to OUT3, while R names count from 0, so 2 gives R0 and R1.
  EXPECT_EQ(RunFirstLine("xmllint --xpath 'count(//Words)' " + path), "4");
  EXPECT_EQ(RunFirstLine("xmllint --xpath 'string(/Language/@lang)' " + path), "vaasm");
  EXPECT_EQ(RunFirstLine("xmllint --xpath 'string(//Words[@StyleIndex=10])' " + path), "OUT1 OUT2 OUT3");
  EXPECT_EQ(RunFirstLine("xmllint --xpath 'string(//Words[@StyleIndex=8])' " + path), "R0 R1");
  EXPECT_EQ(RunFirstLine("xmllint --xpath 'string(//Words[4]/@StyleIndex)' " + path), "8");
  std::remove(path.c_str());
}

TEST(KeywordDocument, ListsFollowTheCountsTheChipAndTheExternalRom) {
  const KeywordLists golden = MakeKeywordLists(Counts(2, 0, 1, 3, 3), false, "R720D");
  // Each TG number yields seven names, so tg = 2 gives fourteen. The key count of 0 leaves no KEY
  // names between TG2 and MODE1, and cmd = 3 runs from CMD0 to CMD2.
  EXPECT_EQ(golden.a,
            "TG1R TG1F TG1_H TG1_L TG1_HIGH TG1_LOW TG1 TG2R TG2F TG2_H TG2_L TG2_HIGH TG2_LOW TG2 "
            "MODE1 BZ1 NONBZ1 BZ_M NONBZ_M CMD0 CMD1 CMD2");
  // The @ list keeps just the four level names of each TG, without the R, F and bare forms. MODE1
  // gets the same four here, although the first list holds it as a single bare name.
  EXPECT_EQ(golden.b,
            "@TG1_H @TG1_L @TG1_HIGH @TG1_LOW @TG2_H @TG2_L @TG2_HIGH @TG2_LOW "
            "@MODE1_H @MODE1_L @MODE1_HIGH @MODE1_LOW @BZ1 @NONBZ1 @BZ_M @NONBZ_M");

  // With everything but key and ins at zero, the lists show the chip and external ROM effects
  // alone. The r that Counts set to 2 must be cleared as well, or the fourth list would not be
  // empty.
  KeywordCounts counts = Counts(0, 1, 0, 0, 0);
  counts.ins = 2;
  counts.bz = 0;
  counts.bzM = 0;
  counts.r = 0;
  // ins stays 2 in all three rows, yet the external ROM row expects no INS names. The last row
  // writes its chip in lower case and still gets the DRUM names after INS1.
  const struct {
    const char* chip;
    bool externalRom;
    const char* a;
  } cases[] = {
      {"R720D", false, "KEY1R KEY1F KEY1_H KEY1_L KEY1_HIGH KEY1_LOW KEY1 INS0 INS1"},
      {"K640L330", true, "KEY1R KEY1F KEY1_H KEY1_L KEY1_HIGH KEY1_LOW KEY1"},
      {"k720l100", false, "KEY1R KEY1F KEY1_H KEY1_L KEY1_HIGH KEY1_LOW KEY1 INS0 INS1 DRUM00"},
  };
  for (const auto& c : cases) {
    const KeywordLists lists = MakeKeywordLists(counts, c.externalRom, c.chip);
    // Compares just the start of the list, because the DRUM row spells out no more than the first
    // of its DRUM names. The two lines below make sure the other rows have none at all.
    EXPECT_EQ(lists.a.substr(0, std::string(c.a).size()), c.a) << c.chip;
    const bool drums = lists.a.find("DRUM") != std::string::npos;
    EXPECT_EQ(drums, std::string(c.a).find("DRUM") != std::string::npos) << c.chip;
    if (drums) {
      // "DRUM126 DRUM127" is 7 + 1 + 7 = 15 characters, so this pins the end of the list. The
      // first name is padded to two digits, DRUM00, while the last ones take three.
      EXPECT_EQ(lists.a.substr(lists.a.size() - 15), "DRUM126 DRUM127");
    }
    EXPECT_EQ(lists.b, "@KEY1_H @KEY1_L @KEY1_HIGH @KEY1_LOW");
    EXPECT_EQ(lists.c, "");
    EXPECT_EQ(lists.d, "");
  }
}

// CueWeave settings for the counts, over the project data's object 3.
class CountsWorld {
 public:
  CountsWorld() {
    void* object = nullptr;
    // The interface comes back through a void pointer, so the cast below is right only for the id
    // asked for here. If none is handed out, settings stays null and the test stops at its first
    // assertion.
    hub.QueryInterface(kHubCueWeaveInfo, &object);
    settings = static_cast<I_CueWeaveInfoMgr2*>(object);
  }
  C_ModuleStatInfoMgr hub;
  I_CueWeaveInfoMgr2* settings = nullptr;
};

TEST(KeywordDocument, CountsAreBoundedAndTheProductTakenIn64Bits) {
  CountsWorld world;
  ASSERT_NE(world.settings, nullptr);
  I_CueWeaveInfoMgr2& s = *world.settings;
  s.SetDirectTriggerNum(2);
  // The key count is the product of both pin numbers: 100000 * 100000 = 10000000000, which does
  // not fit in 32 bits. The message checked below must show the full figure, not a wrapped one.
  s.SetKeyMatrixInputPinNum(100000);
  s.SetKeyMatrixOutputPinNum(100000);
  s.SetOutputPinNum(-5);
  s.SetVolumeMeterPinNum(3);
  s.SetModePinNum(70000);
  s.SetEventNum(-1);
  // 65535 is the bound itself and is still accepted. A count above it becomes 0 instead of being
  // cut to 65535.
  s.SetInstrumentNum(65535);
  std::vector<std::string> lines;
  const KeywordCounts counts = ReadKeywordCounts(
      &s, -40, nullptr, [&](int, const std::string& text) { lines.push_back(text); });
  EXPECT_EQ(counts.tg, 2);
  EXPECT_EQ(counts.key, 0);
  EXPECT_EQ(counts.out, 0);  // -5 + 3 is negative
  EXPECT_EQ(counts.mode, 0);
  EXPECT_EQ(counts.cmd, 0);
  EXPECT_EQ(counts.ins, 65535);
  EXPECT_EQ(counts.r, 0);
  EXPECT_EQ(counts.bz, 1);  // no synthesis-library entry
  EXPECT_EQ(counts.bzM, 1);
  // Comparing the whole vector also shows that the negative counts, -2 for OUT, -1 for CMD and -40
  // for R, become 0 without a message.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "The keyword count KEY (10000000000) is above 65535; its names are left out.",
                       "The keyword count MODE (70000) is above 65535; its names are left out."}));
}

// ---- The build object writes it --------------------------------------------------

class KeywordWorld {
 public:
  KeywordWorld() {
    std::string pattern = platform::GetTempPath() + "kwtestXXXXXX";
    // mkdtemp replaces the X characters in place, hence the writable data(). If it fails, root
    // stays empty, which the destructor takes as nothing to remove.
    if (mkdtemp(pattern.data())) root = pattern + "/";
    host.project.chip = host.project.variant = "R720D";
    host.project.projectType = 2;
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((root + "Cue.prj").c_str());
    build->Attach(&host, &projectFile);
    Lifecycle(*build).SetProjectMode(2);
    build->SetLibraryPath((root + "lib/B720x.so").c_str());
    platform::CreateDirectories(root + "lib");
    // Both sections must name a keyword file for R720D before the document is written; the last
    // test drops the second one to show it.
    platform::WriteWholeFile(root + "lib/Loom.cfg",
                             "[R720_CWProgramInternal]\nKeyWordIni1=CWKeywords.ini, R720D\n"
                             "[R720_uCProgramInternal]\nKeyWordIni1=uCKeywords.ini, R720D\n");
    void* object = nullptr;
    host.projectData.QueryInterface(kHubCueWeaveInfo, &object);
    auto* settings = static_cast<I_CueWeaveInfoMgr2*>(object);
    settings->SetDirectTriggerNum(2);
    settings->SetModePinNum(1);
    settings->SetEventNum(3);
    settings->SetOutputPinNum(3);
    // Setting up may already have produced output lines or notices. Clearing them lets the tests
    // compare exact lists of what their own calls cause.
    host.window.lines.clear();
    host.window.notices.clear();
  }
  ~KeywordWorld() {
    // The build object was given the addresses of env, host and projectFile, so it is released
    // here, before those members are destroyed.
    build->Release();
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!root.empty()) std::filesystem::remove_all(root, ignored);
  }
  // A copy would release the same build object and delete the same folder a second time.
  KeywordWorld(const KeywordWorld&) = delete;
  KeywordWorld& operator=(const KeywordWorld&) = delete;

  BoxRecorder boxes;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  std::string root;
};

TEST(KeywordDocument, BuildObjectWritesItBesideTheProjectAndTellsTheHost) {
  KeywordWorld world;
  world.build->WriteKeywordXml();
  const std::string keywordPath = world.root + "CWKeywords.ini";
  // The path recorded for each folder kind is that of the .ini named in Loom.cfg, while the
  // document goes to the same base name with .xml.
  for (int32_t kind = 0; kind < kFolderKindCount; ++kind) {
    EXPECT_EQ(world.env.Kind(kind).keywordPath, keywordPath) << kind;
  }
  const std::string text = ReadDocument(world.root + "CWKeywords.xml");
  EXPECT_NE(text.find("<Words StyleIndex=\"10\">OUT1 OUT2 OUT3</Words>"), std::string::npos) << text;
  // TG2 directly followed by MODE1 shows that the key count, never set in this project, adds no
  // names.
  EXPECT_NE(text.find("TG2 MODE1 "), std::string::npos) << text;
  EXPECT_EQ(world.host.window.notices, std::vector<int>{15});
  EXPECT_TRUE(world.host.window.lines.empty());

  // A document that cannot be written: a warning, and the notice all the same.
  std::filesystem::remove(world.root + "CWKeywords.xml");
  // The file from the first call had to go first, since a folder cannot be made over it. The inner
  // x makes the folder non-empty, so a file cannot be put in its place by removing or renaming
  // either.
  platform::CreateDirectories(world.root + "CWKeywords.xml/x");
  world.build->WriteKeywordXml();
  EXPECT_EQ(world.host.window.Texts(OUTPUT_WARNING),
            std::vector<std::string>{"Warning: The editor keyword document " + world.root +
                                     "CWKeywords.xml could not be written: a folder stands "
                                     "where the file goes."});
  EXPECT_EQ(world.host.window.notices, (std::vector<int>{15, 15}));
}

// The refresh rewrites the document only when it copies the host's
// settings: after a publish with nothing pending it does not, with a
// pending copy it does.
TEST(KeywordDocument, RefreshRewritesItOnlyWhenItCopiesTheSettings) {
  KeywordWorld world;
  ASSERT_EQ(world.build->PublishProjectInfo(0), 1);
  // The refresh returns 1 in both halves of the test, so the result does not tell whether settings
  // were copied; the file and the notice do.
  EXPECT_EQ(world.build->RefreshProjectInfo(), 1);
  EXPECT_FALSE(platform::FileExists(world.root + "CWKeywords.xml"));
  EXPECT_TRUE(world.host.window.notices.empty());
  ASSERT_EQ(world.build->PublishProjectInfo(1), 1);
  EXPECT_EQ(world.build->RefreshProjectInfo(), 1);
  EXPECT_TRUE(platform::FileExists(world.root + "CWKeywords.xml"));
  EXPECT_EQ(world.host.window.notices, std::vector<int>{15});
}

TEST(KeywordDocument, NothingOutsideCueWeaveOrWithoutBothKeywordNames) {
  KeywordWorld world;
  // Loom.cfg is still complete here, so the project mode alone accounts for the missing document.
  Lifecycle(*world.build).SetProjectMode(0);
  world.build->WriteKeywordXml();
  EXPECT_FALSE(platform::FileExists(world.root + "CWKeywords.xml"));
  Lifecycle(*world.build).SetProjectMode(2);
  // The mode is back at 2, and now the absent uC section is the sole reason left for writing
  // nothing.
  platform::WriteWholeFile(world.root + "lib/Loom.cfg",
                           "[R720_CWProgramInternal]\nKeyWordIni1=CWKeywords.ini, R720D\n");
  world.build->WriteKeywordXml();
  EXPECT_FALSE(platform::FileExists(world.root + "CWKeywords.xml"));
  // Neither refused call may leave a trace: no notice to the host and no keyword path in the
  // environment.
  EXPECT_TRUE(world.host.window.notices.empty());
  EXPECT_TRUE(world.env.Kind(0).keywordPath.empty());
}

}  // namespace
