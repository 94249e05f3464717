// The play-by-index files: the index file and both table sources compared
// byte for byte with their golden files, the channel flags of equations
// read through the Stockroom stand-in, the >256 flag, the switch and the
// external file without entries; every table source is assembled by the
// assembler stand-in and its object read back. The include line of a K630
// main source keeps the file's line ends and leaves other files alone.
#include "engine/PlayByIndexFiles.h"
#include "interfaces/outside/VaResMgr.h"
#include "outside/Asm720x/AsmAssembler.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(va::test::FixturesDir()) + "playbyindex/" + name; }

std::string ReadPlayFile(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : "<missing " + path + ">";
}

class PlayByIndex : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = (fs::temp_directory_path() / ("pbi-" + std::to_string(::getpid()))).string() + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  C_PlayByIndexFiles Files(int32_t mode = 0) {
    return C_PlayByIndexFiles(dir, mode, [this](const std::string& text) { problems.push_back(text); });
  }

  // Assembles a table source and reads its object back.
  void Assemble(const std::string& source, C_ObjReader& object) {
    C_AsmAssembler assembler;
    const std::string path = dir + "table.oc";
    const bool ok = assembler.Assemble(source) && assembler.WriteObject(path);
    for (const AsmDiagnostic& e : assembler.Errors()) ADD_FAILURE() << e.file << "(" << e.line << "): " << e.text;
    ASSERT_TRUE(ok);
    ASSERT_TRUE(object.ReadFile(path)) << object.Error();
  }

  std::string dir;
  std::vector<std::string> problems;
};

// Names of the object's symbols with a section index of 0 (undefined): the
// externals.
std::set<std::string> Externals(const C_ObjReader& object) {
  std::set<std::string> names;
  for (size_t i = 1; i < object.Symbols().size(); ++i) {
    if (object.Symbols()[i].sectionIndex == 0) names.insert(object.Symbols()[i].name);
  }
  return names;
}

const PlayByIndexEntries kMixed = {{{"Hello", 0x01}, {"BEACH", 0x11}}, {{"Wave", 0x08}}};

// Each equation has a line in the index file in its stored spelling, and a
// second one in upper case when that differs; the file still assembles.
TEST_F(PlayByIndex, MixedCaseNamesGetAnUpperCaseLineTooAndTheTablesMatchTheirGoldenFiles) {
  PlayByIndexOutputs out;
  ASSERT_TRUE(Files().Write(kMixed, true, false, &out));
  EXPECT_EQ(ReadPlayFile(out.indexPath), ReadPlayFile(Fixture("Mixed.ini")));
  C_ObjReader index;
  Assemble(out.indexPath, index);
  EXPECT_EQ(ReadPlayFile(out.internalTablePath), ReadPlayFile(Fixture("MixedInternal.asm")));
  EXPECT_EQ(ReadPlayFile(out.externalTablePath), ReadPlayFile(Fixture("MixedExternal.asm")));
  EXPECT_EQ(out.externalTableSize, 5);
  EXPECT_FALSE(out.over256);
  EXPECT_TRUE(problems.empty());

  // The internal table: the count word, four address bytes and one flags
  // byte an equation, each address byte a relocation against its external.
  C_ObjReader internal;
  Assemble(out.internalTablePath, internal);
  const int section = internal.FindSection("INTERNAL_TABLE");
  ASSERT_GE(section, 0);
  EXPECT_EQ(internal.Body(static_cast<uint32_t>(section)).size(), 2u + 2 * 5);
  EXPECT_EQ(internal.Body(static_cast<uint32_t>(section)).substr(0, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(internal.Body(static_cast<uint32_t>(section)).substr(10), "\x01\x11");
  EXPECT_EQ(Externals(internal), (std::set<std::string>{"HELLO", "BEACH"}));
  EXPECT_EQ(internal.Relocations().size(), 8u);

  C_ObjReader external;
  Assemble(out.externalTablePath, external);
  const int ext = external.FindSection("EXTERNAL_TABLE");
  ASSERT_GE(ext, 0);
  EXPECT_EQ(external.Body(static_cast<uint32_t>(ext)).size(), 5u);
  EXPECT_EQ(Externals(external), (std::set<std::string>{"WAVE"}));
  EXPECT_EQ(external.Relocations().size(), 4u);
}

TEST_F(PlayByIndex, OneEquationGivesOneExternalAndFourRelocations) {
  PlayByIndexOutputs out;
  ASSERT_TRUE(Files().Write({{{"BEACH", 0x11}}, {}}, true, false, &out));
  EXPECT_EQ(ReadPlayFile(out.indexPath), "BEACH EQU 0000H\n");
  EXPECT_TRUE(out.externalTablePath.empty());
  EXPECT_FALSE(platform::FileExists(dir + kPlayByIndexExternalName));
  C_ObjReader object;
  Assemble(out.internalTablePath, object);
  EXPECT_EQ(Externals(object), (std::set<std::string>{"BEACH"}));
  ASSERT_EQ(object.Relocations().size(), 4u);
  // .LOW., .HIGH., .HIGH8. and .SEGHIGH. patch one byte each, in order.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(object.Relocations()[i].offset, 2 + i);
    EXPECT_EQ(object.Relocations()[i].FieldBytes(), 1u);
  }
}

TEST_F(PlayByIndex, AnExternalFileWithoutEntriesWhenTheProjectHasExternalStorage) {
  PlayByIndexOutputs out;
  ASSERT_TRUE(Files().Write({{{"A", 1}}, {}}, true, true, &out));
  EXPECT_EQ(ReadPlayFile(out.externalTablePath), ReadPlayFile(Fixture("EmptyExternal.asm")));
  EXPECT_EQ(out.externalTableSize, 0);
  C_ObjReader object;
  Assemble(out.externalTablePath, object);
  const int section = object.FindSection("EXTERNAL_TABLE");
  ASSERT_GE(section, 0);
  EXPECT_TRUE(object.Body(static_cast<uint32_t>(section)).empty());
  EXPECT_TRUE(object.Relocations().empty());
}

TEST_F(PlayByIndex, SwitchedOffOnlyAnEmptyIndexFileIsWrittenAndOldTablesGo) {
  // Sources and objects of an earlier build, one of them read-only.
  for (const char* name : {"PlayByIndexInternal.asm", "PlayByIndexInternal.oc", "old_PlayByIndexExternal.asm"}) {
    ASSERT_TRUE(platform::WriteWholeFile(dir + name, "old"));
  }
  ASSERT_TRUE(platform::SetReadOnly(dir + "PlayByIndexInternal.oc", true));
  ASSERT_TRUE(platform::WriteWholeFile(dir + "playbyindexinternal.keep", "other case stays"));
  PlayByIndexOutputs out;
  ASSERT_TRUE(Files().Write({}, false, true, &out));
  EXPECT_EQ(ReadPlayFile(dir + kPlayByIndexIniName), "");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"PlayByIndex.ini", "playbyindexinternal.keep"}));
  EXPECT_TRUE(out.internalTablePath.empty());
  EXPECT_EQ(out.externalTableSize, 0);
}

TEST_F(PlayByIndex, MoreThan256EquationsSetTheFlag) {
  const struct {
    size_t internal, external;
    bool over;
  } cases[] = {{200, 57, true}, {200, 56, false}, {256, 0, false}, {0, 257, true}};
  for (const auto& c : cases) {
    PlayByIndexEntries entries;
    for (size_t i = 0; i < c.internal; ++i) entries.internal.push_back({"I" + std::to_string(i), 1});
    for (size_t i = 0; i < c.external; ++i) entries.external.push_back({"E" + std::to_string(i), 2});
    PlayByIndexOutputs out;
    ASSERT_TRUE(Files().Write(entries, true, false, &out));
    EXPECT_EQ(out.over256, c.over) << c.internal << "+" << c.external;
    EXPECT_EQ(out.externalTableSize, static_cast<int32_t>(5 * c.external));
    // The last number of the index: internal ones first, then external.
    const std::string index = ReadPlayFile(out.indexPath);
    char last[32];
    std::snprintf(last, sizeof last, " EQU %.4zXH\n", c.internal + c.external - 1);
    EXPECT_EQ(index.substr(index.size() - std::strlen(last)), last);
  }
}

TEST_F(PlayByIndex, AFileThatCannotBeWrittenFailsTheStepAndKeepsNoHalfTable) {
  // A folder in the index file's place.
  fs::create_directories(dir + "PlayByIndex.ini/x");
  PlayByIndexOutputs out;
  EXPECT_FALSE(Files().Write(kMixed, true, false, &out));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(dir + "PlayByIndex.ini"), std::string::npos) << problems[0];
  EXPECT_FALSE(platform::FileExists(dir + kPlayByIndexInternalName));
  // Modes other than 0 and 2 have no index file, so the step fails.
  problems.clear();
  EXPECT_FALSE(Files(1).Write(kMixed, true, false, &out));
  EXPECT_EQ(problems.size(), 1u);
}

TEST_F(PlayByIndex, CleaningRemovesTheModesIndexFile) {
  const struct {
    int32_t mode;
    bool iniGone, incGone;
  } cases[] = {{0, true, false}, {2, false, true}, {1, false, false}};
  for (const auto& c : cases) {
    ASSERT_TRUE(platform::WriteWholeFile(dir + kPlayByIndexIniName, "x"));
    ASSERT_TRUE(platform::WriteWholeFile(dir + kPlayByIndexIncName, "x"));
    Files(c.mode).Clean();
    EXPECT_EQ(!platform::FileExists(dir + kPlayByIndexIniName), c.iniGone) << c.mode;
    EXPECT_EQ(!platform::FileExists(dir + kPlayByIndexIncName), c.incGone) << c.mode;
  }
}

TEST(PlayByIndexFlags, EachItemAddsItsChannelBit) {
  const struct {
    int32_t kind, format, channel;
    uint8_t flag;
  } cases[] = {
      {3, 0, -1, 0x10}, {2, 1, 0, 0x01}, {2, 1, 1, 0x01}, {2, 1, 2, 0x02}, {2, 45, 1, 0x04},
      {2, 45, 2, 0x08}, {2, 1, 3, 0x00}, {2, 1, -1, 0x00}, {1, 0, 1, 0x00}, {4, 0, 1, 0x00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlayByIndexItemFlag(c.kind, c.format, c.channel), c.flag) << c.kind << "/" << c.format << "/" << c.channel;
  }
}

// The equations of a definition read through the Stockroom stand-in.
TEST_F(PlayByIndex, EquationsComeFromTheResourceManagerInItsOrder) {
  platform::HMODULE library = platform::LoadLibrary((std::string(va::test::BinDir()) + "Stockroom.so").c_str());
  ASSERT_NE(library, nullptr) << platform::GetLoadError();
  auto create = platform::GetProc<CreateVaResMgrFn>(library, "CreateVaResMgr");
  void* object = nullptr;
  ASSERT_TRUE(create && create(&object) == 1);
  I_VaResMgr* manager = static_cast<I_VaResMgr*>(object);
  ASSERT_TRUE(platform::WriteWholeFile(dir + "Demo.nres",
                                       "NRES\t1\n"
                                       "RES\tHello.wav\t2\t0\t0\t0\t0\t0\n"
                                       "RES\tSong.mid\t3\t0\t0\t0\t0\t0\n"
                                       "RES\tEvo.wav\t2\t1\t0\t0\t0\t0\n"
                                       "EQU\tHello\t1\t0\t1\tHello<CH1>\n"
                                       "EQU\tBEACH\t1\t0\t1\tHello<1> + 2*Song + [100msec]\n"
                                       "EQU\tWave\t1\t1\t1\tEvo<2>\n"
                                       "EQU\tLost\t1\t1\t1\tNobody<1>\n"));
  ASSERT_EQ(manager->Open((dir + "Demo.nres").c_str()), 1);
  // The EVO format is the file kind of the resource.
  manager->GetResourceList()->Find((dir + "Evo.wav").c_str())->SetFileKind(kPlayByIndexEvoFormat);
  const PlayByIndexEntries entries = CollectPlayByIndexEntries(*manager);
  manager->Release();
  platform::FreeLibrary(library);
  ASSERT_EQ(entries.internal.size(), 2u);
  ASSERT_EQ(entries.external.size(), 2u);
  EXPECT_EQ(entries.internal[0].name, "Hello");
  EXPECT_EQ(entries.internal[0].flags, 0x01);
  EXPECT_EQ(entries.internal[1].name, "BEACH");
  EXPECT_EQ(entries.internal[1].flags, 0x11);
  EXPECT_EQ(entries.external[0].flags, 0x08);
  EXPECT_EQ(entries.external[1].flags, 0x00);  // no such resource
}

// ---- The include line of main.asm ------------------------------------------------

TEST_F(PlayByIndex, ACrlfK630MainSourceGainsExactlyOneLineWithItsLineEnds) {
  const std::string main = dir + "main.asm";
  fs::copy_file(Fixture("MainCrlf.asm"), main);
  EXPECT_EQ(InsertPlayByIndexInclude(main, [this](const std::string& t) { problems.push_back(t); }), 1);
  EXPECT_EQ(ReadPlayFile(main), ReadPlayFile(Fixture("MainCrlf.expected")));
  // A second run finds the line and writes nothing.
  EXPECT_EQ(InsertPlayByIndexInclude(main, [this](const std::string& t) { problems.push_back(t); }), 1);
  EXPECT_EQ(ReadPlayFile(main), ReadPlayFile(Fixture("MainCrlf.expected")));
  EXPECT_TRUE(problems.empty());
}

TEST_F(PlayByIndex, AMainSourceWithNothingToAddKeepsItsBytesAndTime) {
  const struct {
    const char* text;
  } cases[] = {
      {"\tCHIP\tK640L330\r\nstart:\tRTS\r\n"},          // another chip
      {"\tchip\tk630\nstart:\tRTS\n"},              // the chip line is matched as written
      {"\tCHIP\tK630\n\tinclude \"playbyindex.INI\"\n"},  // already included
  };
  for (const auto& c : cases) {
    const std::string main = dir + "main.asm";
    ASSERT_TRUE(platform::WriteWholeFile(main, c.text));
    platform::FileTime old{};
    old.seconds = 1000000000;  // a time that a rewrite would not keep
    ASSERT_TRUE(platform::SetFileTime(main, old));
    EXPECT_EQ(InsertPlayByIndexInclude(main, [this](const std::string& t) { problems.push_back(t); }), 1);
    EXPECT_EQ(ReadPlayFile(main), c.text);
    platform::FileTime now{};
    ASSERT_TRUE(platform::GetFileTime(main, &now));
    EXPECT_EQ(now.seconds, old.seconds);
  }
  EXPECT_TRUE(problems.empty());
}

TEST_F(PlayByIndex, AnUnreadableOrReadOnlyMainSourceIsAFileProblem) {
  fs::create_directories(dir + "sub/main.asm");
  EXPECT_EQ(InsertPlayByIndexInclude(dir + "sub/main.asm", [this](const std::string& t) { problems.push_back(t); }), 0);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("main.asm"), std::string::npos);
  // A read-only source that needs the line keeps its bytes.
  const std::string main = dir + "main.asm";
  ASSERT_TRUE(platform::WriteWholeFile(main, "\tCHIP\tK630\n"));
  ASSERT_TRUE(platform::SetReadOnly(main, true));
  EXPECT_EQ(InsertPlayByIndexInclude(main, [this](const std::string& t) { problems.push_back(t); }), 0);
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(ReadPlayFile(main), "\tCHIP\tK630\n");
  platform::SetReadOnly(main, false);
}

// A write that fails leaves the source as it was, with no temporary file.
TEST_F(PlayByIndex, AFailedRewriteOfTheMainSourceKeepsIt) {
  const std::string main = dir + "main.asm";
  ASSERT_TRUE(platform::WriteWholeFile(main, "\tCHIP\tK630\nstart:\n"));
  platform::FileFaults faults;
  faults.failWriteAfterBytes = 4;
  platform::SetFileFaults(&faults);
  const int32_t result = InsertPlayByIndexInclude(main, [this](const std::string& t) { problems.push_back(t); });
  platform::SetFileFaults(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(problems.size(), 1u);
  EXPECT_EQ(ReadPlayFile(main), "\tCHIP\tK630\nstart:\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

}  // namespace
