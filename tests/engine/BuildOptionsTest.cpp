// The build options: reading the four sections of a project file with
// their defaults, writing them back (and stopping at a refused write), the
// copy that the option pages edit, the records for the assembler and the
// linker, and a long user command source path that survives a round trip.
#include "engine/IDEBuildOptionsK640.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Loads an options object from small ini texts in a scratch folder, changes its fields, saves it
// and compares what a second object reads back. Two kinds of saving are involved: the options
// write their keys into an ini object, and that object then writes the file. The tests of the copy
// and of the two records need no ini and work on the objects alone. Options are held in a smart
// pointer that ends them through Release instead of delete, also when an ASSERT leaves a test
// early.
struct OptionsDeleter {
  void operator()(C_IDEBuildOptionsK640* options) const { options->Release(); }
};
using Options = std::unique_ptr<C_IDEBuildOptionsK640, OptionsDeleter>;

Options MakeOptions() { return Options(new C_IDEBuildOptionsK640); }

// Copies the list into a vector so that one comparison checks the order, the texts and the count
// together.
std::vector<std::string> Texts(const C_CUStringList& list) {
  std::vector<std::string> out;
  for (int32_t i = 0; i < list.GetCount(); ++i) out.push_back(list.GetAt(i));
  return out;
}

// An ini file that refuses to write one key.
class RefusingIni : public C_CUIniFile {
 public:
  // Only the key is compared, not the section, so a key name that occurs in several sections is
  // refused in each of them.
  explicit RefusingIni(std::string key) : refused(std::move(key)) {}
  int SetString(const char* section, const char* key, const char* value, int create,
                int relative, int flag) override {
    // Returning 0 before the base class is reached leaves the refused value out of the ini, while
    // other keys are stored as usual.
    if (refused == key) return 0;
    return C_CUIniFile::SetString(section, key, value, create, relative, flag);
  }
  int SetInt(const char* section, const char* key, int32_t value, int create) override {
    if (refused == key) return 0;
    return C_CUIniFile::SetInt(section, key, value, create);
  }
  std::string refused;
};

class BuildOptionsTest : public ::testing::Test {
 protected:
  // A project file "Talk.prj" with the given text, read into an ini object.
  std::unique_ptr<C_CUIniFile> Project(const std::string& text) {
    // The text has to be on disk before Load. The name "Talk.prj" matters too, because the tests
    // expect "Talk" as the default output name.
    auto ini = std::make_unique<C_CUIniFile>(folder.Write("Talk.prj", text).c_str());
    // EXPECT is used because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(ini->Load());
    return ini;
  }

  ScratchFolder folder;
};

TEST_F(BuildOptionsTest, MissingKeysLoadTheirDefaultsAndTheProjectName) {
  auto ini = Project("[Project]\n");
  Options options = MakeOptions();
  // Set before Load because it is the fallback for both clocks: with no clock keys in the file,
  // 8000000 turns up in m_systemClock and m_secondSystemClock.
  options->m_defaultSystemClock = 8000000;
  // Starts at 0 so that the 1 expected below must come from Load and not from the state of a new
  // object.
  options->m_spListFile = 0;
  ASSERT_EQ(options->Load(ini.get()), 1);
  EXPECT_EQ(options->m_melodyFileName, "Talk");
  EXPECT_EQ(options->m_upLinkedFileName, "Talk");
  EXPECT_EQ(options->m_spLinkedFileName, "");
  EXPECT_EQ(options->m_upListFile, 1);
  EXPECT_EQ(options->m_spListFile, 1);
  EXPECT_EQ(options->m_libraryVersion, 0x10000);
  EXPECT_EQ(options->m_systemClock, 8000000);
  EXPECT_EQ(options->m_secondSystemClock, 8000000);
  EXPECT_EQ(options->m_playBackFreq, 12544);
  EXPECT_EQ(options->m_useSynthLib, 1);
  EXPECT_EQ(options->m_toneMelody, 1);
  EXPECT_EQ(options->m_pitchUpperBound, 91);
  EXPECT_EQ(options->m_pitchLowerBound, 36);
  EXPECT_EQ(options->m_userCmdMaxIndexNo, -1);
  EXPECT_EQ(options->m_reloadCWFKernelFromTemplate, 1);
  EXPECT_EQ(options->m_synthLibFile, "");
  EXPECT_EQ(options->m_userCmdSrcFile, "");
}

TEST_F(BuildOptionsTest, OnlyVersionOnePointZeroNamesTheOutputAfterTheProject) {
  struct Case {
    const char* versionLine;
    const char* expected;
  };
  // The version is matched as text, not as a number: "1.00" keeps the stored name although it
  // equals 1.0 in value. A missing version line behaves like "1.0".
  const Case cases[] = {
      {"", "Talk"},
      {"Version = 1.0\n", "Talk"},
      {"Version = 1.00\n", "Stored"},
      {"Version = 1.1\n", "Stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.versionLine);
    auto ini = Project(std::string("[Project]\n") + c.versionLine +
                       "[UPLinker]\nLinkedFileName = Stored\nIsListFile = 0\n"
                       "[SPLinker]\nIsListFile = 0\n");
    Options options = MakeOptions();
    options->Load(ini.get());
    EXPECT_EQ(options->m_upLinkedFileName, c.expected);
    // The list file switches are on whatever the file says.
    EXPECT_EQ(options->m_upListFile, 1);
    EXPECT_EQ(options->m_spListFile, 1);
  }
}

TEST_F(BuildOptionsTest, ChangedOptionsSaveAndLoadBack) {
  // Version 2.0 is needed for the round trip. With 1.0 or no version, the load would put "Talk" in
  // place of the saved "Out".
  auto ini = Project(
      "[Project]\nVersion = 2.0\nMelodyFileName = Tune\n"
      "[BuildOption]\nPitchUpperBound = 80\nToneMelodyChecked = 0\n");
  Options options = MakeOptions();
  ASSERT_EQ(options->Load(ini.get()), 1);
  options->m_upLinkedFileName = "Out";
  options->m_upMapFile = 1;
  options->m_upLibraryNames.Add("A.lib");
  options->m_upLibraryNames.Add("B.lib");
  options->m_spLibraryNames.Add("S.lib");
  options->m_libraryVersion = 0x20003;
  options->m_mapWithRefTable = 1;
  options->m_useSynthLib = 0;
  options->m_synthLibFile = folder / "lib/Synth.lic";
  options->m_defineVariables.Add("DEBUG");
  options->m_defineVariables.Add("LEVEL=2");
  options->m_systemClock = 6000000;
  options->m_secondSystemClock = 3000000;
  options->m_playBackFreq = 16000;
  options->m_userCmdSrcLineNo = 12;
  options->m_userCmdMaxIndexNo = 7;
  options->m_intShiftByteSize = 256;
  options->m_extShiftByteSize = 4096;
  options->m_extProgramBeforeRes = 1;
  options->m_buildWithCWFKernelDisclosure = 1;
  options->m_reloadCWFKernelFromTemplate = 0;
  // Read but never written: the file keeps what it held.
  options->m_pitchUpperBound = 60;
  options->m_toneMelody = 1;
  // This fills only the ini object; the ini's own Save on the next line puts the values on disk,
  // and the reread depends on both.
  ASSERT_EQ(options->Save(ini.get()), 1);
  ASSERT_TRUE(ini->Save());

  // A fresh ini object makes the values come from the file and not from the memory of the first
  // one.
  C_CUIniFile reread((folder / "Talk.prj").c_str());
  ASSERT_TRUE(reread.Load());
  Options loaded = MakeOptions();
  ASSERT_EQ(loaded->Load(&reread), 1);
  EXPECT_EQ(loaded->m_melodyFileName, "Tune");
  EXPECT_EQ(loaded->m_upLinkedFileName, "Out");
  EXPECT_EQ(loaded->m_upMapFile, 1);
  EXPECT_EQ(Texts(loaded->m_upLibraryNames), (std::vector<std::string>{"A.lib", "B.lib"}));
  EXPECT_EQ(Texts(loaded->m_spLibraryNames), std::vector<std::string>{"S.lib"});
  EXPECT_EQ(loaded->m_libraryVersion, 0x20003);
  EXPECT_EQ(loaded->m_mapWithRefTable, 1);
  EXPECT_EQ(loaded->m_useSynthLib, 0);
  EXPECT_EQ(loaded->m_synthLibFile, folder / "lib/Synth.lic");
  // An empty path stays empty; it does not come back as the project folder.
  EXPECT_EQ(loaded->m_userCmdSrcFile, "");
  EXPECT_EQ(Texts(loaded->m_defineVariables), (std::vector<std::string>{"DEBUG", "LEVEL=2"}));
  EXPECT_EQ(loaded->m_systemClock, 6000000);
  EXPECT_EQ(loaded->m_secondSystemClock, 3000000);
  EXPECT_EQ(loaded->m_playBackFreq, 16000);
  EXPECT_EQ(loaded->m_userCmdSrcLineNo, 12);
  EXPECT_EQ(loaded->m_userCmdMaxIndexNo, 7);
  EXPECT_EQ(loaded->m_intShiftByteSize, 256);
  EXPECT_EQ(loaded->m_extShiftByteSize, 4096);
  EXPECT_EQ(loaded->m_extProgramBeforeRes, 1);
  EXPECT_EQ(loaded->m_buildWithCWFKernelDisclosure, 1);
  EXPECT_EQ(loaded->m_reloadCWFKernelFromTemplate, 0);
  // The object held 60 and 1 when it was saved, so 80 and 0 can only be the lines of the starting
  // text.
  EXPECT_EQ(loaded->m_pitchUpperBound, 80);
  EXPECT_EQ(loaded->m_toneMelody, 0);
  // "Version" is the file's own; the options never write it.
  EXPECT_STREQ(reread.GetString("Project", "Version", 0, 0), "2.0");

  // A shorter list leaves no stale numbered key behind.
  loaded->m_upLibraryNames.RemoveAll();
  loaded->m_upLibraryNames.Add("Only.lib");
  // Saved into the ini object and loaded from that same object, without a file in between. A
  // leftover second key would show up as "B.lib" after "Only.lib".
  ASSERT_EQ(loaded->Save(&reread), 1);
  Options again = MakeOptions();
  again->Load(&reread);
  EXPECT_EQ(Texts(again->m_upLibraryNames), std::vector<std::string>{"Only.lib"});
}

// A user command source path longer than a fixed 260-byte field is kept
// whole, so the save writes back the path that was read.
TEST_F(BuildOptionsTest, UserCommandSourcePathOf300CharactersRoundTrips) {
  // The fill makes the total exactly 300: a folder path of 40 characters gets 300 - 40 - 4 = 256
  // letters, then the 4 of ".inc". The folder path may have at most 296 characters, since the
  // unsigned subtraction would wrap beyond that. The path is only text here; no such file is
  // created.
  const std::string longPath = folder.Path() + std::string(300 - folder.Path().size() - 4, 'u') + ".inc";
  ASSERT_EQ(longPath.size(), 300u);
  auto ini = Project("[Project]\n");
  // Planted straight in the ini object, since the starting text has no BuildOption section.
  ASSERT_EQ(ini->SetString("BuildOption", "UserCmdSrcFile", longPath.c_str(), 1, 1, 1), 1);

  Options options = MakeOptions();
  ASSERT_EQ(options->Load(ini.get()), 1);
  EXPECT_EQ(options->m_userCmdSrcFile, longPath);
  // Saving what was just loaded sends the path through both directions, so a cut in either one
  // would shorten the final result.
  ASSERT_EQ(options->Save(ini.get()), 1);
  ASSERT_TRUE(ini->Save());

  C_CUIniFile reread((folder / "Talk.prj").c_str());
  ASSERT_TRUE(reread.Load());
  Options loaded = MakeOptions();
  loaded->Load(&reread);
  EXPECT_EQ(loaded->m_userCmdSrcFile, longPath);
}

TEST_F(BuildOptionsTest, SaveStopsAtTheFirstRefusedWriteExceptExtProgramBeforeRes) {
  struct Case {
    const char* refused;
    int32_t result;
    const char* laterKey;  // a key written after the refused one
    bool laterWritten;
  };
  // Each row pairs a refused key with one that Save writes later. Refusing PlayBackFreq gives 0
  // and leaves UserCmdSrcLineNo unwritten; refusing ExtProgramBeforeRes still gives 1, and the
  // later key is there.
  const Case cases[] = {
      {"ExtProgramBeforeRes", 1, "ReloadCWFKernelFromTemplate", true},
      {"PlayBackFreq", 0, "UserCmdSrcLineNo", false},
      {"LinkedFileName", 0, "MapFileWithRefTable", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    RefusingIni ini(c.refused);
    // The ini is never loaded, so a key found afterwards was put there by this Save.
    ini.SetFileName((folder / "Refuse.prj").c_str());
    Options options = MakeOptions();
    EXPECT_EQ(options->Save(&ini), c.result);
    // The default passed is null, so a null result means that the key was not written.
    EXPECT_EQ(ini.GetString("BuildOption", c.laterKey, 0, 0) != nullptr, c.laterWritten);
  }
}

TEST_F(BuildOptionsTest, CopyLeavesTheUserCommandAndPerAssemblyFieldsAlone) {
  Options source = MakeOptions();
  // One call sets several names: the copy is checked for "Song" as both the melody name and the SP
  // linked name.
  source->SetFileNames("Song");
  source->m_upLibraryNames.Add("A.lib");
  source->m_defineVariables.Add("X");
  source->m_extraDefines.Add("ONCE");
  source->m_systemClock = 4000000;
  source->m_defaultSystemClock = 1;
  source->m_userCmdSrcFile = "/p/cmd.inc";
  source->m_userCmdSrcLineNo = 5;
  source->m_userCmdMaxIndexNo = 9;

  Options target = MakeOptions();
  // The target starts with an entry of its own to show that the copy replaces lists and does not
  // append to them.
  target->m_upLibraryNames.Add("Old.lib");
  target->m_userCmdSrcFile = "/p/mine.inc";
  *target = *source;
  EXPECT_EQ(target->m_melodyFileName, "Song");
  EXPECT_EQ(target->m_spLinkedFileName, "Song");
  EXPECT_EQ(Texts(target->m_upLibraryNames), std::vector<std::string>{"A.lib"});
  EXPECT_EQ(Texts(target->m_defineVariables), std::vector<std::string>{"X"});
  EXPECT_EQ(target->m_systemClock, 4000000);
  EXPECT_EQ(target->m_userCmdSrcFile, "/p/mine.inc");
  // 0 and -1 are what the new target held before the copy; the source's 5 and 9 must not arrive.
  EXPECT_EQ(target->m_userCmdSrcLineNo, 0);
  EXPECT_EQ(target->m_userCmdMaxIndexNo, -1);
  EXPECT_EQ(target->m_defaultSystemClock, 0);
  EXPECT_EQ(target->m_extraDefines.GetCount(), 0);
}

TEST_F(BuildOptionsTest, AssemblerRecordJoinsTheDefinesAnewOnEveryCall) {
  Options options = MakeOptions();
  options->m_pitchUpperBound = 90;
  options->m_pitchLowerBound = 30;
  options->m_secondSystemClock = 2000000;
  options->m_listWithRefTable = 1;

  // The record's system clock is the argument, not m_systemClock, while the second clock comes
  // from the options' own field.
  AsmOptionsRecord* record = options->GetAsmOptionsRecord(8000000);
  ASSERT_NE(record, nullptr);
  // Without defines the text is a null pointer, not an empty string, so a reader of the record has
  // to test for it.
  EXPECT_EQ(record->defineText, nullptr);
  EXPECT_EQ(record->upListFile, 1u);
  EXPECT_EQ(record->listWithRefTable, 1u);
  EXPECT_EQ(record->pitchUpperBound, 90u);
  EXPECT_EQ(record->pitchLowerBound, 30u);
  EXPECT_EQ(record->systemClock, 8000000u);
  EXPECT_EQ(record->secondSystemClock, 2000000u);

  options->m_defineVariables.Add("A");
  options->m_defineVariables.Add("B");
  options->m_extraDefines.Add("C");
  // Any non-null pointer will do, as it is never followed. The next call clears the field, so a
  // caller has to set it again after each call.
  record->projectData = reinterpret_cast<I_ModuleStatInfoMgr*>(record);  // the caller's field
  // The same record is refilled and returned, so the earlier pointer now shows the new values and
  // the old ones are lost.
  ASSERT_EQ(options->GetAsmOptionsRecord(6000000), record);
  ASSERT_NE(record->defineText, nullptr);
  EXPECT_STREQ(record->defineText, "A,B,C");
  EXPECT_EQ(record->projectData, nullptr);
  // The call empties the extra defines after joining them behind the lasting ones, so "C" counts
  // for a single assembly.
  EXPECT_EQ(options->m_extraDefines.GetCount(), 0);

  // The extra define of the last call is gone.
  ASSERT_EQ(options->GetAsmOptionsRecord(6000000), record);
  EXPECT_STREQ(record->defineText, "A,B");
}

TEST_F(BuildOptionsTest, LinkerRecordCarriesTheTwoSwitches) {
  Options options = MakeOptions();
  options->m_mapWithRefTable = 1;
  options->m_useSynthLib = 0;
  LinkOptionsRecord* record = options->GetLinkOptionsRecord();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->mapWithRefTable, 1u);
  EXPECT_EQ(record->useSynthLib, 0u);
  options->m_useSynthLib = 1;
  // The linker record is reused as well: the pointer from the first call reads 1 once the second
  // call has refilled it.
  EXPECT_EQ(options->GetLinkOptionsRecord(), record);
  EXPECT_EQ(record->useSynthLib, 1u);
}

}  // namespace
