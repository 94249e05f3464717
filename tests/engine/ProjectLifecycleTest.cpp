// The project lifecycle over a scripted build object: OpenProject's three
// failures, each with its line, the version-stamp
// decision, the pre-code mask-option adjustment, SaveProject's keys and the
// lock with its library copy and archive.
#include "engine/IDEBuildOptionsK640.h"
#include "engine/MaskOption.h"
#include "engine/ProjectLifecycle.h"
#include "common/CUIniFile.h"
#include "common/CUStringList.h"
#include "common/OutputLine.h"
#include "platform/File.h"
#include "tests/engine/FakeBuildHost.h"
#include "tests/engine/VersionStamp.h"

#include "common/ScratchFolder.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The options object is given up through its own Release method, so the unique_ptr in
// ScriptedLifecycle needs this deleter in place of a plain delete.
struct LifecycleOptionsDeleter {
  void operator()(C_IDEBuildOptionsK640* options) const { options->Release(); }
};


// An ASSERT macro returns from the function it stands in, so it needs a void function. Keeping it
// here lets the ScriptedLifecycle constructor and PackLockArchive, which returns a number, write
// files too. A failed write marks the test as failed, but the caller runs on.
void WriteBytes(const std::string& path, const std::string& bytes) {
  ASSERT_TRUE(platform::WriteWholeFile(path, bytes)) << path;
}
// An unreadable file gives "<missing>" and not an empty string, so a comparison can tell an absent
// file from an empty one.
std::string ReadBytes(const std::string& path) {
  std::string bytes;
  return platform::ReadWholeFile(path, &bytes) ? bytes : "<missing>";
}

using buildtest::EncodeStamp;

// Supplies the project type and locked state, and records what the lifecycle does to the project.
// Every SelectSubProject call is appended, so a test can check the order of the selections and
// that the active one is restored.
class LifecycleProject : public buildtest::Project {
 public:
  int32_t GetProjectType() override { return projectType; }
  int32_t GetLockedState(int32_t, int32_t) override { return locked; }
  void SelectSubProject(int32_t index) override { selected.push_back(index); }
  void SetArchivePath(const char* path) override { archive = path ? path : "<null>"; }

  int32_t projectType = 0;
  int32_t locked = 0;
  std::vector<int32_t> selected;
  std::string archive = "<none>";
};

class LockFolder : public buildtest::Folder {
 public:
  using Folder::Folder;
  void SetLocked(int32_t value) override { locked = value; }
  // Starts at -1, outside the 0 and 1 the tests expect, so that -1 after a run means SetLocked was
  // never called on this folder.
  int32_t locked = -1;
};

// The steps of the lifecycle that a test double leaves out: each answers 0
// and is named in `absent`.
class C_AbsentLifecycleSteps : public I_ProjectLifecycleSteps {
 public:
  int32_t SetDefaultClock() override { return Absent("The default system clock"); }
  int32_t RemoveUnsupportedFiles() override { return Absent("The extension check"); }
  int32_t ReadBuildConfiguration(I_BuildSettingsStore*) override {
    return Absent("The build configuration");
  }
  int32_t SetLibraryFilePaths(I_CUStringList*) override {
    return Absent("Handing over the library file paths");
  }
  int32_t SetChipAddresses() override { return Absent("Setting the chip addresses"); }
  int32_t CopyCueWeaveTemplates() override { return Absent("Copying the CueWeave templates"); }
  int32_t RemakeResourceLocateProcessor() override {
    return Absent("The resource-locate processor");
  }
  int32_t ApplySynthesisLibraryEntry() override {
    return Absent("The synthesis library entry");
  }
  int32_t LoadLockedPackageService() override {
    return Absent("The locked package service");
  }
  int32_t ReadLibraryVersion(uint32_t*) override { return Absent("The library's version stamp"); }
  int32_t UpgradeCueWeaveSettings() override { return Absent("The CueWeave settings upgrade"); }
  int32_t RegenerateCueWeaveKernel() override { return Absent("Regenerating the CueWeave kernel files"); }
  int32_t SetupProjectFolders() override { return Absent("Setting up the project folders"); }
  int32_t WriteKeywordDocument() override { return Absent("The editor keyword document"); }
  int32_t ReadUserConfiguration() override { return Absent("The user configuration"); }
  int32_t SetupDefinitionFiles() override { return Absent("Setting up the definition files"); }
  int32_t HandChipSettings() override { return Absent("Handing the chip settings to the resource manager"); }
  int32_t PostRefreshNotice() override { return Absent("The refresh notice"); }
  int32_t ApplyChipBodyFlag() override { return Absent("The chip body flag"); }
  int32_t HandLibraryFileToCueWeave(const char*) override {
    return Absent("Handing the library file to the CueWeave settings");
  }
  int32_t ApplyLibraryDefaults() override { return Absent("The library defaults"); }
  int32_t PublishProjectInfo(int32_t) override {
    return Absent("Publishing the project information");
  }
  int32_t OpenChipServices(const char*) override {
    return Absent("The synthesis and CueWeave builder services");
  }
  int32_t CopyNewProjectTemplates() override {
    return Absent("Copying the new project's templates");
  }
  int32_t SetSynthesisMode(int32_t) override {
    return Absent("Handing the project mode to the synthesis-library configuration");
  }
  int32_t CollectSubProjectFiles(I_CUStringList*) override {
    return Absent("The sub-project file list");
  }
  int32_t PackLockArchive(I_CUStringList*, const char*) override {
    return Absent("Packing the lock archive");
  }

  // Filled in call order with the texts given to Absent. The OpenProject test searches for one of
  // them by its exact wording, so a changed text must be changed there as well.
  std::vector<std::string> absent;

 protected:
  // Being protected, the destructor keeps outside code from deleting a double through a pointer to
  // this class.
  ~C_AbsentLifecycleSteps() = default;
  // A step this double leaves out: named in `absent`, and 0.
  int32_t Absent(const char* step) {
    absent.push_back(step);
    return 0;
  }
};

// The build object's side: members, the base and the steps a test needs.
class ScriptedLifecycle : public C_AbsentLifecycleSteps {
 public:
  // The folder's path must end in a separator, because file names are appended to it directly here
  // and in the tests. The ini has to be on disk before a lifecycle runs, since the chip's library
  // group is looked up in it.
  explicit ScriptedLifecycle(const ScratchFolder& folder) : projectFolder(folder.Path()) {
    // This library's own ini beside its (pretended) file.
    libraryPath = projectFolder + "B720x.so";
    // Group1 names the section first and then the chips it serves: K640L330, R720D and K630LP320
    // all lead to LIB_K640. A chip outside this list, such as K720H000, has no group and makes
    // OpenProject fail.
    WriteBytes(projectFolder + "B720x.ini",
          "[Library Files]\nGroup1 = LIB_K640, K640L330, R720D, K630LP320\n"
          "[LIB_K640]\nFilePath = Lib/K640/\nFile1 = ZSynK640x.lib\n");
  }

  I_BuildProject* GetProject() override { return &project; }
  // Only the two internal folders exist here. Any other kind answers null, so code under test has
  // to check the pointer before using it.
  I_BuildFolder* GetFolder(int32_t kind) override {
    return kind == kFolderInternalResource ? &resources
           : kind == kFolderInternalSource ? &internal
                                           : nullptr;
  }
  C_IDEBuildOptionsK640* GetCurrentOptions() override { return optionsHolder.get(); }
  C_MaskOption& GetMaskOption() override { return mask; }
  I_VaResMgr* GetResourceManager() override { return nullptr; }
  I_BuildState* GetBuildState() override { return &state; }
  // Answers null once hasSynthConfig is cleared, which is what makes OpenProject fail in the
  // "synth" case.
  void* GetSynthLibConfig() override { return hasSynthConfig ? this : nullptr; }
  const char* GetProjectFolder() override { return projectFolder.c_str(); }
  const char* GetProjectName() override { return "demo"; }
  const char* GetLibraryPath() override { return libraryPath.c_str(); }
  int32_t HasExternalRom() override { return 0; }
  void SetProjectMode(int32_t value) override { mode = value; }
  int32_t GetProjectMode() override { return mode; }
  void SetLocked(int32_t value) override { locked = value; }
  int32_t IsLocked() override { return locked; }
  void SetChipNameCopy(const char* chip) override { chipCopy = chip; }
  void SetActiveSubProject(int32_t) override {}
  C_CUString& ActiveDefinitionFile() override { return activeFile; }
  void SetUsedRom(int32_t a, int32_t b) override { usedRom[0] = a, usedRom[1] = b; }
  void GetUsedRom(int32_t* a, int32_t* b) override { *a = usedRom[0], *b = usedRom[1]; }
  void SetResourceTotals(int32_t, int32_t) override {}
  void SetRestRom(int32_t a, int32_t b) override { rest[0] = a, rest[1] = b; }
  int32_t BaseOpenProject(I_BuildSettingsStore*) override { return baseOpens; }
  int32_t BaseSaveProject(I_BuildSettingsStore*) override {
    calls.push_back("BaseSaveProject");
    return 1;
  }
  int32_t ShowMaskOption(const char* chipText) override {
    calls.push_back(std::string("ShowMaskOption ") + chipText);
    // The adjustment asks the dialog with byte 2 set to 7.
    seenByte2 = mask.GetBuffer() ? mask.GetBuffer()[2] : -1;
    return 1;
  }
  int32_t ApplyMaskOption(int32_t) override {
    calls.push_back("ApplyMaskOption");
    return 1;
  }
  void BindChipConfiguration() override {}
  // Each line is kept with a prefix for its kind: "E:" for an error, "W:" for a warning and "I:"
  // for anything else. The expected texts in the tests include that prefix.
  void SendLine(int kind, const char* text) override {
    lines.push_back((kind == OUTPUT_ERROR ? "E:" : kind == OUTPUT_WARNING ? "W:" : "I:") +
                    std::string(text));
  }
  int32_t ReadLibraryVersion(uint32_t version[3]) override {
    std::copy(libraryVersion, libraryVersion + 3, version);
    return 1;
  }
  int32_t UpgradeCueWeaveSettings() override {
    calls.push_back("UpgradeCueWeaveSettings");
    return 1;
  }
  int32_t RegenerateCueWeaveKernel() override {
    calls.push_back("RegenerateCueWeaveKernel");
    return 1;
  }
  int32_t CollectSubProjectFiles(I_CUStringList* list) override {
    // The list follows the latest selection: index 0 gives the first list, any other index the
    // second. SelectSubProject must have been called before, because back() on an empty vector is
    // undefined.
    for (const std::string& f : subProjectFiles[project.selected.back() == 0 ? 0 : 1]) {
      list->Add(f.c_str());
    }
    return 1;
  }
  int32_t PackLockArchive(I_CUStringList* files, const char* archive) override {
    // The count is taken before the failure switch is looked at, so it is recorded for a failing
    // pack as well.
    packed = files->GetCount();
    if (!packWorks) return 0;
    // The archive goes into a subfolder that the first lock has to create. On a second lock the
    // folder is already there, which create_directories accepts.
    fs::create_directories(fs::path(archive).parent_path());
    WriteBytes(archive, "PK");
    return 1;
  }
  bool Called(const std::string& name) const {
    return std::find(calls.begin(), calls.end(), name) != calls.end();
  }

  std::string projectFolder, libraryPath, chipCopy;
  LifecycleProject project;
  LockFolder internal{"[Internal Asm Folder]"};
  LockFolder resources{"[Internal Resource]"};
  buildtest::State state;
  std::unique_ptr<C_IDEBuildOptionsK640, LifecycleOptionsDeleter> optionsHolder{new C_IDEBuildOptionsK640};
  // Bound to the object in optionsHolder, so it must stay declared after it: members are
  // initialised in the order of their declaration.
  C_IDEBuildOptionsK640& options = *optionsHolder;
  C_MaskOption mask;
  C_CUString activeFile;
  // mode and locked start at -1 so that a 0 found later was really written by the lifecycle.
  // baseOpens is the answer of BaseOpenProject, and setting it to 0 makes the opening fail.
  int32_t mode = -1, locked = -1, baseOpens = 1, usedRom[2] = {0, 0}, rest[2] = {-1, -1};
  int seenByte2 = -1, packed = -1;
  bool hasSynthConfig = true, packWorks = true;
  // Stands for 2.20.1. The middle number is hexadecimal so that its written digits are the
  // version's digits: 0x20, not decimal 20.
  uint32_t libraryVersion[3] = {2, 0x20, 1};
  std::vector<std::string> subProjectFiles[2];
  std::vector<std::string> calls, lines;
};

// A key that holds a value; a deleted key stays listed but has none, and
// saving leaves it out.
bool HasKey(C_CUIniFile& store, const char* section, const char* key) {
  const IniKeyEntry* entry = store.FindKey(store.FindSection(section), key);
  // An entry alone is not enough, since a deleted key still has one; its value must be there too.
  return entry && entry->value;
}

// The three members are built in this order and destroyed in reverse. The steps write their ini
// into the folder while being constructed, and the lifecycle works through the steps, so changes a
// test makes to them later take effect.
class ProjectLifecycleTest : public ::testing::Test {
 protected:
  ScratchFolder folder;
  ScriptedLifecycle steps{folder};
  C_ProjectLifecycle lifecycle{steps};
};

// Opens first with nearly all steps answering 0, which must still give 1, then breaks one
// condition at a time and expects 0 together with an error line.
TEST_F(ProjectLifecycleTest, OpenProjectFailsOnlyForItsThreeReasonsEachWithALine) {
  // Every other step is left out of the double: none fails the opening.
  C_CUIniFile store;
  EXPECT_EQ(lifecycle.OpenProject(&store), 1);
  // Shows that a step answering 0 was really reached, so the success above means its answer was
  // tolerated and not that the step was skipped.
  EXPECT_NE(std::find(steps.absent.begin(), steps.absent.end(), "Setting up the project folders"),
            steps.absent.end());
  // Warnings are allowed on a successful opening, errors and information lines are not. No lines
  // at all would pass too.
  for (const std::string& line : steps.lines) EXPECT_EQ(line.substr(0, 2), "W:") << line;
  EXPECT_EQ(steps.chipCopy, "K640L330");
  EXPECT_EQ(steps.locked, 0);
  EXPECT_EQ(steps.mode, 0);
  EXPECT_EQ(steps.internal.locked, 0);

  // The "group" row has no text because its message holds the scratch folder's path, which is
  // known only inside the loop.
  const struct {
    const char* what;
    const char* line;
  } cases[] = {
      {"base", "E:The project's build settings cannot be opened."},
      {"group", nullptr},
      {"synth", "E:The project data has no synthesis-library configuration."},
  };
  // Each case gets its own folder, steps and lifecycle, so a switch set for one cannot affect the
  // next.
  for (const auto& c : cases) {
    ScratchFolder scratch;
    ScriptedLifecycle s(scratch);
    C_ProjectLifecycle l(s);
    const std::string what = c.what;
    if (what == "base") s.baseOpens = 0;
    if (what == "group") s.project.chip = "K720H000";
    if (what == "synth") s.hasSynthConfig = false;
    EXPECT_EQ(l.OpenProject(&store), 0) << what;
    const std::string expected =
        c.line ? c.line
               : "E:The chip K720H000 has no \"Library Files\" group in " + scratch.Path() + "B720x.ini.";
    // Only the last line is compared, so warnings may come before it. The failing opening must
    // have sent at least one line, or back() has nothing to return.
    EXPECT_EQ(s.lines.back(), expected);
  }
}

// The first number decides before the second: 1.99.9 needs the upgrade although 0x99 is above
// 0x20, and 3.0.0 does not although its second number is 0. Between equal first numbers the limit
// lies at 0x20, which itself needs no upgrade.
TEST_F(ProjectLifecycleTest, TheStampsDigitsAreTheVersionsDigits) {
  const struct {
    uint32_t version[3];
    bool upgrade;
  } cases[] = {
      {{2, 0x19, 0}, true}, {{2, 0x20, 0}, false}, {{1, 0x99, 9}, true}, {{3, 0, 0}, false},
      {{0, 0, 0}, true},  // an unreadable stamp counts as 0.0.0
  };
  for (const auto& c : cases) {
    // On failure the middle number is printed in decimal, so 0x19 appears as 25.
    EXPECT_EQ(C_ProjectLifecycle::NeedsCueWeaveUpgrade(c.version), c.upgrade) << c.version[1];
  }
}

// An R720 CueWeave project: stamped 2.19 it is upgraded, 2.20 only gets
// new kernel files, and a stamp equal to the library's changes nothing.
TEST_F(ProjectLifecycleTest, TheVersionStampDecidesTheCueWeaveUpgrade) {
  // The library reports 2.20.1. A stamp of 2.20.0 differs from it but is not below 2.20, so only
  // the kernel files are made anew. A missing stamp ranks below every version and gets both steps.
  const struct {
    const char* stamp;  // "" for no stamp at all
    bool upgrade;
    bool regenerate;
  } cases[] = {
      {"2.19.0", true, true},
      {"2.20.0", false, true},
      {"2.20.1", false, false},
      {"", true, true},
  };
  for (const auto& c : cases) {
    ScratchFolder scratch;
    ScriptedLifecycle s(scratch);
    s.project.chip = "R720D";
    s.project.variant = "R720D";
    s.project.projectType = 2;
    std::string text = "[Project]\n";
    const std::string stamp = c.stamp;
    // An empty stamp matches none of the three conditions, so the file then holds the section
    // header alone.
    if (stamp == "2.19.0") text += "SDSVersion=" + EncodeStamp(2, 0x19, 0) + "\n";
    if (stamp == "2.20.0") text += "SDSVersion=" + EncodeStamp(2, 0x20, 0) + "\n";
    if (stamp == "2.20.1") text += "SDSVersion=" + EncodeStamp(2, 0x20, 1) + "\n";
    WriteBytes(scratch.Path() + "demo.prj", text);
    // The file must be written before the store is built from it. Its name agrees with the "demo"
    // that GetProjectName answers.
    C_CUIniFile store((scratch.Path() + "demo.prj").c_str());
    C_ProjectLifecycle l(s);
    EXPECT_EQ(l.OpenProject(&store), 1) << c.stamp;
    EXPECT_EQ(s.Called("UpgradeCueWeaveSettings"), c.upgrade) << c.stamp;
    EXPECT_EQ(s.Called("RegenerateCueWeaveKernel"), c.regenerate) << c.stamp;
  }
}

// K630LP chips whose options ask for it get the dialog once with byte 2 set
// to 7; a buffer shorter than four bytes is no buffer.
TEST_F(ProjectLifecycleTest, ThePreCodeAdjustmentReadsOnlyABufferOfFourBytes) {
  // Declared outside the loop so that it outlives every mask option that is given its address.
  buildtest::Resolver provider;
  provider.path = va::test::BuildlibsDir("TestMask.so");
  const struct {
    const char* chip;
    bool shown;
  } cases[] = {{"K630LP320", true}, {"K630LP320-SHORT", false}, {"K640L330", false}};
  for (const auto& c : cases) {
    ScratchFolder scratch;
    ScriptedLifecycle s(scratch);
    // The provider is set before the chip, so that it is already in place when the chip's buffer
    // is needed.
    s.mask.SetProvider(&provider);
    s.mask.SetChip(c.chip, 1);
    // Every chip must have a buffer here, including the short one. Otherwise a dialog that is not
    // shown could simply mean that there was no buffer to begin with.
    ASSERT_NE(s.mask.GetBuffer(), nullptr) << c.chip;
    C_CUIniFile store;
    C_ProjectLifecycle l(s);
    l.AdjustPreCodeMaskOption(c.chip, &store);
    // The dialog gets this fixed pair of names and not the chip of the row. For the rows without a
    // dialog, the check for an empty call list below also rules out a call with another text.
    EXPECT_EQ(s.Called(std::string("ShowMaskOption ") + "K630LP320-K640L330"), c.shown) << c.chip;
    if (c.shown) {
      // The 7 lasts only for the dialog: it was seen during the call, and afterwards the byte is
      // 0.
      EXPECT_EQ(s.seenByte2, 7);
      EXPECT_EQ(s.mask.GetBuffer()[2], 0);
      EXPECT_TRUE(s.Called("ApplyMaskOption"));
      EXPECT_TRUE(s.Called("BaseSaveProject"));
    } else {
      EXPECT_TRUE(s.calls.empty()) << c.chip;
    }
  }
}

TEST_F(ProjectLifecycleTest, SaveProjectWritesTheActiveFileOnlyWhenTheFolderHasOne) {
  C_CUIniFile store;
  // An old value is put in first, so the test proves that saving removes the key when the folder
  // has no files, and not merely that it writes none.
  store.SetString("[Internal Resource]", "Active_File", "old.nres", 1, 0, 1);
  steps.SetUsedRom(1200, 34);
  EXPECT_EQ(lifecycle.SaveProject(&store), 1);
  EXPECT_FALSE(HasKey(store, "[Internal Resource]", "Active_File"));
  // The first number of GetUsedRom goes to UsedROM and the second to ExtUsedROM. The default of -1
  // would show a key that was not written.
  EXPECT_EQ(store.GetInt("ProgramInfo", "UsedROM", -1), 1200);
  EXPECT_EQ(store.GetInt("ProgramInfo", "ExtUsedROM", -1), 34);

  // The first of the two files becomes the active one. The store gets its bare name, while
  // ActiveDefinitionFile gets the full path.
  steps.resources.files = {"/p/voice.nres", "/p/music.nres"};
  EXPECT_EQ(lifecycle.SaveProject(&store), 1);
  EXPECT_STREQ(store.GetString("[Internal Resource]", "Active_File", 0, 0), "voice.nres");
  EXPECT_STREQ(steps.activeFile.GetText(), "/p/voice.nres");
}

// Locking twice: the library copy in the project folder is neither copied
// onto itself nor cut; the files are read-only; the archive is handed over.
TEST_F(ProjectLifecycleTest, LockingTwiceKeepsTheLibraryCopyWhole) {
  // The library starts outside the project folder, so the first lock really copies it. From then
  // on the options name the copy, and in the second round source and destination are the same
  // file.
  const std::string library = folder.Path() + "lib/ZSynK640x.lib";
  fs::create_directories(folder.Path() + "lib");
  WriteBytes(library, std::string(4096, 'L'));
  steps.options.m_synthLibFile = library.c_str();
  const std::string source = folder.Path() + "main.asm";
  WriteBytes(source, "nop\n");
  // main.asm stands in both lists and must be packed once. gone.asm is never written to disk: it
  // brings an error line but does not make the lock fail.
  steps.subProjectFiles[0] = {source, folder.Path() + "gone.asm"};
  steps.subProjectFiles[1] = {source};
  steps.project.activeSubProject = 1;

  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(lifecycle.LockProject(), 1) << round;
    const std::string copy = folder.Path() + "ZSynK640x.lib";
    EXPECT_STREQ(steps.options.m_synthLibFile.GetText(), copy.c_str());
    EXPECT_EQ(ReadBytes(copy), std::string(4096, 'L'));
  }
  // Each lock selects sub-projects 0 and 1 to collect their files and then goes back to the active
  // one, 1. Two rounds therefore give 0, 1, 1 twice.
  EXPECT_EQ(steps.project.selected, (std::vector<int32_t>{0, 1, 1, 0, 1, 1}));
  EXPECT_EQ(steps.packed, 2);  // main.asm once, gone.asm
  EXPECT_TRUE(platform::IsReadOnly(source));
  EXPECT_EQ(steps.lines.back(), "E:" + folder.Path() + "gone.asm file not exist for locking.");
  EXPECT_EQ(steps.project.archive, folder.Path() + "ZipLocked/demo.WZP");
  EXPECT_EQ(steps.locked, 1);
  EXPECT_EQ(steps.internal.locked, 1);
  platform::SetReadOnly(source, false);
}

// A lock whose archive is not written is undone: no archive path, the
// flag cleared, the files writable again, the options' library unchanged.
TEST_F(ProjectLifecycleTest, AFailedPackUndoesTheLock) {
  const std::string library = folder.Path() + "lib/ZSynK640x.lib";
  fs::create_directories(folder.Path() + "lib");
  WriteBytes(library, "LIB");
  steps.options.m_synthLibFile = library.c_str();
  const std::string source = folder.Path() + "main.asm";
  WriteBytes(source, "nop\n");
  steps.subProjectFiles[0] = {source};
  steps.packWorks = false;
  EXPECT_EQ(lifecycle.LockProject(), 0);
  // Still the starting value, so the project was never given an archive path.
  EXPECT_EQ(steps.project.archive, "<none>");
  // The flag started at -1, so 0 means that it was explicitly cleared.
  EXPECT_EQ(steps.locked, 0);
  EXPECT_FALSE(platform::IsReadOnly(source));
  EXPECT_STREQ(steps.options.m_synthLibFile.GetText(), library.c_str());
  // The folder still has its starting value: its lock is not touched unless the archive has been
  // written.
  EXPECT_EQ(steps.internal.locked, -1);
  EXPECT_EQ(steps.lines.back(), "E:The lock archive " + folder.Path() +
                                    "ZipLocked/demo.WZP was not written; the project stays unlocked.");
}

// A library file that cannot be copied is reported and the options keep
// naming the original.
TEST_F(ProjectLifecycleTest, ALibraryCopyThatFailsKeepsTheOriginal) {
  const std::string library = folder.Path() + "lib/ZSynK640x.lib";
  fs::create_directories(folder.Path() + "lib");
  WriteBytes(library, "LIB");
  // A folder under the file's name makes the copy fail whatever rights the test runs with; a
  // read-only file would not stop a privileged user.
  fs::create_directories(folder.Path() + "ZSynK640x.lib");  // a folder in its place
  // An empty result is how a failed copy is told to the caller.
  const C_CUString copy = lifecycle.CopyLibraryInto(library.c_str(), folder.Path().c_str());
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(steps.lines.back(), "E:Cannot copy the library file " + library +
                                    " into the project folder; the project keeps it.");
}

}  // namespace
