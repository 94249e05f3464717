// Whether a build is needed, which objects join the link, and cleaning, on
// real files in a temporary folder with the recording host: each question
// of CheckUpToDate in turn, the dependency check's time rules, the clean's
// removals (locked or not, failures), the names that carry the definition
// file, and the file events.
#include "BuildObjectState.h"
#include "FakeBuildHost.h"

#include "engine/IDEBuildK640.h"
#include "support/TestPaths.h"
#include "engine/IDEBuildOptionsK640.h"
#include "interfaces/outside/VaResMgr.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace buildtest;

namespace {

std::string ReadText(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : std::string();
}

class Temp {
 public:
  Temp() {
    std::string pattern = platform::GetTempPath() + "uptodateXXXXXX";
    const char* made = mkdtemp(pattern.data());
    path = made ? std::string(made) + "/" : std::string();
  }
  ~Temp() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  Temp(const Temp&) = delete;
  Temp& operator=(const Temp&) = delete;

  // Writes the file stamped `age` seconds before a fixed base time.
  std::string Write(const std::string& name, int64_t age) const {
    const std::string file = path + name;
    std::ofstream(file) << "x\n";
    Stamp(file, age);
    return file;
  }
  static void Stamp(const std::string& file, int64_t age) {
    platform::FileTime time;
    time.seconds = kBase - age;
    platform::SetFileTime(file, time);
  }
  static constexpr int64_t kBase = 1700000000;
  std::string path;
};

class UpToDateTest : public ::testing::Test {
 public:  // the table cases arrange the fixture through a reference
  void SetUp() override {
    ASSERT_FALSE(temp.path.empty());
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((temp.path + "Talk.prj").c_str());
    build->Attach(&host, &projectFile);
    savedManager = build->ExchangeResourceManager(nullptr);
    SetExternalRom(*build, 0);
    build->GetCurrentOptions()->m_upLinkedFileName = (temp.path + "Talk").c_str();
    // An up-to-date project: a source, its object, the linked output and
    // its report.
    source = temp.Write("main.asm", 300);
    object = temp.Write("main.oc", 200);
    linked = temp.Write("Talk.bin", 100);
    temp.Write("Talk.rpt", 100);
    env.Kind(0).files = {source};
    env.Kind(0).linked = 1;
    env.outOfDate = 0;
    host.window.lines.clear();
  }
  void TearDown() override {
    build->ExchangeResourceManager(savedManager);
    build->Release();
  }

  BoxRecorder boxes;
  Temp temp;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
  I_VaResMgr* savedManager = nullptr;
  ResMgr manager;
  std::string source, object, linked;
};

// ---- CheckUpToDate ---------------------------------------------------------------

TEST_F(UpToDateTest, EachQuestionCanAskForABuildAndAllClearAnswersZero) {
  struct Case {
    const char* what;
    std::function<void(UpToDateTest&)> arrange;
    int32_t expected;
  };
  const Case cases[] = {
      {"all clear", [](UpToDateTest&) {}, 0},
      {"reassemble mark", [](UpToDateTest& t) { t.host.state.reassembleMark = 1; }, 1},
      {"relink mark", [](UpToDateTest& t) { t.host.state.relinkMark = 1; }, 1},
      {"stale source", [](UpToDateTest& t) { t.env.outOfDate = 1; }, 1},
      {"object newer than the linked output", [](UpToDateTest& t) { Temp::Stamp(t.object, 50); },
       1},
      {"linked output missing", [](UpToDateTest& t) { platform::DeleteFile(t.linked); }, 1},
      {"template newer than the linked output",
       [](UpToDateTest& t) {
         t.env.Kind(kFolderTemplate).files = {t.temp.Write("Talk.loc", 10)};
       },
       1},
      {"template older",
       [](UpToDateTest& t) {
         t.env.Kind(kFolderTemplate).files = {t.temp.Write("Talk.loc", 400)};
       },
       0},
      {"resource manager reports a change",
       [](UpToDateTest& t) {
         t.manager.changed = 1;
         t.build->ExchangeResourceManager(&t.manager);
       },
       1},
      {"resource manager without change",
       [](UpToDateTest& t) { t.build->ExchangeResourceManager(&t.manager); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpToDateTest& t = *this;
    Temp::Stamp(object, 200);
    if (!platform::FileExists(linked)) temp.Write("Talk.bin", 100);
    host.state.reassembleMark = host.state.relinkMark = 0;
    env.outOfDate = 0;
    env.Kind(kFolderTemplate).files.clear();
    manager.changed = 0;
    build->ExchangeResourceManager(nullptr);
    c.arrange(t);
    EXPECT_EQ(build->CheckUpToDate(), c.expected);
  }
}

// The CueWeave kernel and a licensed library's CT source are assembled
// from the library's templates by every build that takes them: a build is
// needed when the kernel's copy would be replaced (or its template is
// missing), when a template is newer than its object, when an object is
// missing, or when the source the build assembles is out of date.
TEST_F(UpToDateTest, TheKernelAndTheCtSourceAskForABuildWhenTheirStepWouldMakeThemAgain) {
  ASSERT_TRUE(platform::CreateDirectories(temp.path + "lib/Cwf"));
  ASSERT_TRUE(platform::CreateDirectories(temp.path + "lib/Lib"));
  {
    std::ofstream(temp.path + "lib/B720x.ini")
        << "[CWF Template Files]\nGroup1 = CWF_T, K640L330\n"
           "[CWF_T]\nFilePath = Cwf\\\nKernelFile = Kernel.asm\n"
           "[Library Files]\nGroup1 = LIB_T, K640L330\n"
           "[LIB_T]\nFilePath = Lib\\\nCTFile = CT.asm\n";
  }
  build->SetLibraryPath((temp.path + "lib/B720x.so").c_str());
  Lifecycle(*build).SetChipNameCopy("K640L330");  // as opening the project sets it
  const std::string kernelTemplate = temp.path + "lib/Cwf/Kernel.asm";
  const std::string kernel = temp.path + "Kernel.asm";
  const std::string kernelObject = temp.path + "lib/Cwf/Kernel.oc";  // where the host puts it
  const std::string ctTemplate = temp.path + "lib/Lib/CT.asm";
  const std::string ct = temp.path + "CT.asm";
  const std::string ctObject = temp.path + "lib/Lib/CT.oc";
  struct Case {
    const char* what;
    int32_t mode;        // 2: a CueWeave project
    const char* library; // the options' synthesis library
    int32_t reload;
    std::function<void()> arrange;
    int32_t expected;
  };
  const Case cases[] = {
      {"the kernel as its template made it", 2, "", 1, [] {}, 0},
      {"the kernel template missing", 2, "", 1, [&] { platform::DeleteFile(kernelTemplate); }, 1},
      {"the kernel template missing, the project's own kernel kept", 2, "", 0,
       [&] { platform::DeleteFile(kernelTemplate); }, 0},
      {"the kernel copy edited, reloaded", 2, "", 1,
       [&] { std::ofstream(kernel, std::ios::app) << "\tNOP\n"; }, 1},
      {"the kernel the project keeps edited", 2, "", 0, [&] { env.staleSources = {kernel}; }, 1},
      {"the kernel object missing", 2, "", 1, [&] { platform::DeleteFile(kernelObject); }, 1},
      {"no CueWeave project", 0, "", 1, [&] { platform::DeleteFile(kernelObject); }, 0},
      {"the CT source as its template made it", 0, "Synth.lic", 1, [] {}, 0},
      {"the CT template newer than its object", 0, "Synth.lic", 1,
       [&] { Temp::Stamp(ctTemplate, 10); }, 1},
      {"the CT template missing", 0, "Synth.lic", 1, [&] { platform::DeleteFile(ctTemplate); }, 1},
      {"the CT object missing", 0, "Synth.lic", 1, [&] { platform::DeleteFile(ctObject); }, 1},
      {"an ordinary library, the CT object missing", 0, "Synth.lib", 1,
       [&] { platform::DeleteFile(ctObject); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The templates, their copies (with the templates' times, as a copy
    // keeps them) and the objects an earlier build made of them.
    for (const std::string* file : {&kernelTemplate, &kernel, &ctTemplate, &ct}) {
      std::ofstream(*file, std::ios::trunc) << "; source\n";
      Temp::Stamp(*file, 300);
    }
    temp.Write("lib/Cwf/Kernel.oc", 200);
    temp.Write("lib/Lib/CT.oc", 200);
    env.outOfDate = 0;
    env.staleSources.clear();
    Lifecycle(*build).SetProjectMode(c.mode);
    C_IDEBuildOptionsK640* options = build->GetCurrentOptions();
    options->m_useSynthLib = 1;
    options->m_synthLibFile = (temp.path + c.library).c_str();
    options->m_reloadCWFKernelFromTemplate = c.reload;
    c.arrange();
    EXPECT_EQ(build->CheckUpToDate(), c.expected);
  }
}

TEST_F(UpToDateTest, PackedImageCarryingTheDefinitionNameIsComparedWithTheLinkedOutput) {
  // With a definition file active the packed image is Talk_songs.bin
  // beside the linked Talk.bin: a packed image older than the link, or
  // none, needs a build; one as new or newer does not.
  build->ExchangeResourceManager(&manager);
  Lifecycle(*build).ActiveDefinitionFile() = "/d/songs.nres";
  char name[260] = {};
  ASSERT_EQ(build->CheckFileName(name), 1);
  const std::string packed = temp.path + "Talk_songs.bin";
  ASSERT_EQ(std::string(name), packed);
  temp.Write("Talk_songs.rpt", 100);
  struct Case {
    const char* what;
    int64_t packedAge;  // negative: no packed image
    int32_t expected;
  };
  const Case cases[] = {
      {"packed after the link", 50, 0},
      {"packed with the link", 100, 0},
      {"packed before the link", 150, 1},
      {"no packed image", -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::DeleteFile(packed);
    if (c.packedAge >= 0) temp.Write("Talk_songs.bin", c.packedAge);
    EXPECT_EQ(build->CheckUpToDate(), c.expected);
  }
}

TEST_F(UpToDateTest, EachCheckSeesTheFilesAsTheyAreThen) {
  // Another process changes the files between two checks of one build
  // object; the platform does not see it happen.
  auto stampFromOutside = [](const std::string& file, int64_t age) {
    struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(Temp::kBase - age), 0}};
    return utimensat(AT_FDCWD, file.c_str(), times, 0) == 0;
  };
  EXPECT_EQ(build->CheckUpToDate(), 0);
  ASSERT_TRUE(stampFromOutside(object, 50));  // newer than the linked output
  EXPECT_EQ(build->CheckUpToDate(), 1);
  ASSERT_TRUE(stampFromOutside(object, 200));
  EXPECT_EQ(build->CheckUpToDate(), 0);
  ASSERT_EQ(unlink(linked.c_str()), 0);
  EXPECT_EQ(build->CheckUpToDate(), 1);
  std::ofstream(linked) << "x\n";
  ASSERT_TRUE(stampFromOutside(linked, 100));
  EXPECT_EQ(build->CheckUpToDate(), 0);
}

TEST_F(UpToDateTest, ExternalRomStillAsksTheResourceManager) {
  // With external ROM and an external sub-project that holds a file, a
  // changed definition must still ask for a build.
  SetExternalRom(*build, 1);
  Folder& external = env.Kind(kFolderExternalSource);
  external.subFolders.push_back({"Song1", {temp.Write("song.asm", 300)}, {}});
  external.selected = 0;
  build->ExchangeResourceManager(&manager);
  EXPECT_EQ(build->CheckUpToDate(), 0);
  manager.changed = 1;
  EXPECT_EQ(build->CheckUpToDate(), 1);
}

TEST_F(UpToDateTest, MissingSourceIsReportedAndNeverUpToDate) {
  platform::DeleteFile(source);
  platform::DeleteFile(object);
  EXPECT_EQ(build->CheckUpToDate(), 0);  // the check itself finds nothing to build
  EXPECT_TRUE(host.window.Has("Error: File [" + source + "] does not exist."));
}

// ---- CheckDependencies -----------------------------------------------------------

TEST_F(UpToDateTest, DependencyCheckComparesObjectsAndLibrariesWithTheTarget) {
  const std::string library = temp.Write("lib/Speech.lib", 0);
  host.project.libraryFolders = {temp.path + "lib/"};
  std::filesystem::create_directories(temp.path + "lib");
  Temp::Stamp(temp.Write("lib/Speech.lib", 0), 0);
  C_CUStringList libraries;
  libraries.Add("Speech.lib");
  struct Case {
    const char* what;
    int32_t force;
    std::string target;
    I_CUStringList* libraries;
    int32_t expected;
  };
  const Case cases[] = {
      {"older objects", 0, linked, nullptr, 0},
      {"forced", 1, linked, nullptr, 1},
      {"missing target", 0, temp.path + "none.bin", nullptr, 1},
      {"newer library", 0, linked, &libraries, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    C_CUStringList out;
    out.Add(object.c_str());  // already listed: not added again
    EXPECT_EQ(build->C_BuildBase::CheckDependencies(c.force, &env.Kind(0), &out,
                                                    c.target.c_str(), c.libraries),
              c.expected);
    EXPECT_EQ(out.GetCount(), 1);
  }
  // A folder without a linked output has no dependencies.
  env.Kind(0).linked = 0;
  C_CUStringList out;
  EXPECT_EQ(build->C_BuildBase::CheckDependencies(1, &env.Kind(0), &out, linked.c_str(), nullptr),
            0);
}

TEST_F(UpToDateTest, ExternalLocateFileLeadsTheExternalListWhateverItsTime) {
  host.outputFolder = temp.path;
  env.Kind(kFolderExternalSource).linked = 1;
  env.Kind(kFolderExternalSource).files = {temp.Write("ext.asm", 300)};
  temp.Write("ext.oc", 200);
  std::filesystem::create_directories(temp.path + "External");
  temp.Write("External/Talk_%External%.loc", 0);  // newer than the target: no matter
  C_CUStringList out;
  EXPECT_EQ(build->CheckDependencies(0, &env.Kind(kFolderExternalSource), &out, linked.c_str(),
                                     nullptr),
            0);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_STREQ(out.GetAt(0), (temp.path + "External/Talk_%External%.loc").c_str());
  EXPECT_STREQ(out.GetAt(1), (temp.path + "ext.oc").c_str());
}

// ---- Clean -----------------------------------------------------------------------

TEST_F(UpToDateTest, CleanRemovesEveryFolderAndTheLinkedOutput) {
  env.Kind(0).generated = {".oc", ".lst"};
  env.Kind(0).outputExtensions = {".bin"};
  env.Kind(kFolderExternalSource).files = {temp.Write("ext.asm", 300)};
  env.Kind(kFolderExternalSource).generated = {".oc"};
  host.outputFolder = temp.path;
  EXPECT_EQ(build->Clean(0), 1);
  // Each folder's sources and linked output, then the linked program's and
  // the external image's outputs.
  EXPECT_EQ(host.removed,
            (std::vector<std::string>{temp.path + "main#0", temp.path + "Talk#0",
                                      temp.path + "ext#0", temp.path + "Talk#0",
                                      temp.path + "External/TalkExternal#0"}));
  EXPECT_EQ(host.removedExtensions,
            (std::vector<std::string>{".oc.lst", ".bin", ".oc", ".oc.lst.app", ".oc.lst.app"}));
}

// Cleaning reports a missing include or sound the way it reports a missing
// source, with its own kind; it is no error, since a clean needs neither.
TEST_F(UpToDateTest, CleanReportsAMissingIncludeWithItsOwnKind) {
  env.Kind(0).generated = {".oc"};
  const std::string include = temp.path + "Steps.inc";
  const std::string sound = temp.path + "gone.wav";
  env.includedFiles = {include};
  env.dataDependencies = {sound};
  EXPECT_EQ(build->Clean(0), 1);
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR), std::vector<std::string>{});
  EXPECT_EQ(host.window.Texts(6),
            (std::vector<std::string>{"File [" + include + "] does not exist.",
                                      "File [" + sound + "] does not exist."}));
}

TEST_F(UpToDateTest, FailedDeletionGivesMinusOneAndTheOthersStillRun) {
  env.Kind(0).generated = {".oc"};
  env.Kind(kFolderExternalSource).files = {temp.Write("ext.asm", 300)};
  env.Kind(kFolderExternalSource).generated = {".oc"};
  host.removeAnswer = -1;
  EXPECT_EQ(build->Clean(0), -1);
  // Every removal was still asked for.
  EXPECT_EQ(host.removed.size(), 4u);
}

TEST_F(UpToDateTest, LockedProjectKeepsInternalAndClockOutputs) {
  // A chip without external ROM: the locked project still keeps them.
  host.outputFolder = temp.path;
  host.project.intermediate = temp.path;
  env.Kind(0).generated = {".oc"};
  env.Kind(kFolderExternalSource).files = {temp.Write("ext.asm", 300)};
  env.Kind(kFolderExternalSource).generated = {".oc"};
  // The template folder is one of the internal folders a locked project
  // keeps.
  env.Kind(kFolderTemplate).files = {temp.Write("tmpl.asm", 300)};
  env.Kind(kFolderTemplate).generated = {".oc"};
  const std::string clock = temp.Write("SysClk.oc", 10);
  Lifecycle(*build).SetProjectLocked(1);
  EXPECT_EQ(build->Clean(0), 1);
  // Only the external folder's outputs and the external image's go.
  EXPECT_EQ(host.removed, (std::vector<std::string>{temp.path + "ext#0",
                                                    temp.path + "External/TalkExternal#0"}));
  EXPECT_TRUE(platform::FileExists(clock));
  // Unlocked, the clock object goes and its line says so.
  Lifecycle(*build).SetProjectLocked(0);
  host.removed.clear();
  EXPECT_EQ(build->Clean(0), 1);
  EXPECT_NE(std::find(host.removed.begin(), host.removed.end(), temp.path + "tmpl#0"),
            host.removed.end());
  EXPECT_FALSE(platform::FileExists(clock));
  EXPECT_TRUE(host.window.Has("Remove old file [" + clock + "]."));
}

TEST_F(UpToDateTest, ClockObjectThatCannotBeDeletedIsNamedAndFails) {
  host.project.intermediate = temp.path;
  host.outputFolder = temp.path;
  // A folder in the object's place cannot be deleted as a file.
  std::filesystem::create_directories(temp.path + "SysClk.oc");
  std::ofstream(temp.path + "SysClk.oc/keep") << "x\n";
  EXPECT_EQ(build->Clean(0), -1);
  EXPECT_TRUE(host.window.Has(temp.path + "SysClk.oc: Error: Cannot delete the file."));
}

TEST_F(UpToDateTest, SourceThatIsItsOwnOutputIsNeverDeleted) {
  // One ".oc" source, stamped ahead, and the user declines to touch it.
  Folder& folder = env.Kind(0);
  folder.sourceExtensions = {".oc"};
  folder.generated = {".oc", ".lst"};
  folder.linked = 0;
  const std::string own = temp.path + "own.oc";
  std::ofstream(own) << "x\n";
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  platform::FileTime ahead;
  ahead.seconds = std::chrono::duration_cast<std::chrono::seconds>(now).count() + 60;
  platform::SetFileTime(own, ahead);
  folder.files = {own};
  platform::SetMessageBoxAnswerer([](const platform::MessageBoxRequest&) { return platform::IDNO; });
  C_CUStringList out;
  EXPECT_EQ(build->IsFolderUpToDate(1, &folder, &out), 1);
  EXPECT_TRUE(platform::FileExists(own));
  EXPECT_EQ(build->CleanFolderOutputs(0, &folder), 1);
  EXPECT_TRUE(platform::FileExists(own));
  EXPECT_EQ(host.removedExtensions, std::vector<std::string>{".lst"});
}

// ---- Output names and file events -------------------------------------------------

TEST_F(UpToDateTest, OutputNameOfASourceCarriesTheDefinitionName) {
  build->ExchangeResourceManager(&manager);
  Lifecycle(*build).ActiveDefinitionFile() = "/d/songs.nres";
  const std::string dotted = "/p.v2/out";
  // 255 characters: its output with "_songs" would need 261.
  const std::string longName = "/" + std::string(250, 'a') + ".asm";
  const std::string fits = "/" + std::string(248, 'a') + ".asm";  // 259 with "_songs"
  env.Kind(0).files = {source, dotted, longName, fits};
  struct Case {
    std::string source;
    int32_t answer;
    std::string expected;
  };
  const Case cases[] = {
      {source, 1, temp.path + "main_songs.bin"},
      {dotted, 1, "/p.v2/out_songs.bin"},
      {fits, 1, "/" + std::string(248, 'a') + "_songs.bin"},
      {longName, 0, ""},
      {"/elsewhere/x.asm", 1, "/elsewhere/x.bin"},  // not a source of the folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    C_CUString out;
    EXPECT_EQ(build->GetOutputName(&env.Kind(0), out, c.source.c_str()), c.answer);
    EXPECT_EQ(std::string(out.GetText()), c.expected);
  }
  EXPECT_EQ(host.window.Texts(OUTPUT_ERROR).size(), 1u);
}

TEST_F(UpToDateTest, SecondCueWeaveFileIsRemovedWithItsBox) {
  Lifecycle(*build).SetProjectMode(2);
  Folder& folder = env.Kind(0);
  folder.files = {"/p/a.cwf", "/p/b.CWF"};
  build->AddFile("/p/b.CWF", 0, -1, 0);
  EXPECT_EQ(folder.files, std::vector<std::string>{"/p/a.cwf"});
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0], "Builder: /p/b.CWF not support 2nd *.cwf file in Cue-Weave.");
  // Another kind of file stays.
  folder.files.push_back("/p/c.asm");
  build->AddFile("/p/c.asm", 0, -1, 0);
  EXPECT_EQ(folder.files.size(), 2u);
  EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(UpToDateTest, DefinitionFileFollowsItsFolder) {
  Folder& definitions = env.Kind(kFolderInternalResource);
  definitions.files = {"/p/a.nres", "/p/b.nres"};
  build->OnFileChanged("/p/a.nres", kFolderInternalResource, -1, 0);
  EXPECT_STREQ(build->GetNresName(), "/p/a.nres");
  // A saved file of another folder never becomes the definition file.
  EXPECT_EQ(build->OnFileSaved(source.c_str(), 0), 1);
  EXPECT_STREQ(build->GetNresName(), "/p/a.nres");
  EXPECT_EQ(build->OnFileSaved("/p/b.nres", 0), 1);
  EXPECT_STREQ(build->GetNresName(), "/p/b.nres");
  definitions.files.clear();
  build->OnFileChanged("/p/b.nres", kFolderInternalResource, -1, 0);
  EXPECT_STREQ(build->GetNresName(), "");
}

TEST_F(UpToDateTest, SwitchingSubProjectMarksReassemblyOnlyOnChange) {
  Folder& external = env.Kind(kFolderExternalSource);
  external.subFolders.push_back({"Song1", {"/p/s1.asm"}, {}});
  external.subFolders.push_back({"Song2", {"/p/s2.asm"}, {}});
  external.generated = {".oc"};
  Lifecycle(*build).SetActiveSubProjectIndex(-1);
  build->SwitchSubProject(0, 0, 1);
  EXPECT_EQ(host.state.rebuild, 1);
  EXPECT_EQ(external.selected, 1);
  EXPECT_TRUE(host.removed.empty());  // from -1 nothing is removed
  host.state.rebuild = 0;
  build->SwitchSubProject(0, 0, 1);
  EXPECT_EQ(host.state.rebuild, 0);
  build->SwitchSubProject(0, 0, 0);
  EXPECT_EQ(host.state.rebuild, 1);
  EXPECT_EQ(host.removed, std::vector<std::string>{"/p/s2.asm#5"});
}

// ---- The temporary settings file --------------------------------------------------

TEST_F(UpToDateTest, TemporarySettingsGetAFileOfTheirOwn) {
  // A link planted at the old fixed name is never followed.
  const std::string planted = platform::GetTempPath() + "prjsetting.bin";
  const std::string target = temp.path + "victim";
  std::ofstream(target) << "keep\n";
  std::error_code ignored;
  std::filesystem::remove(planted, ignored);
  const bool linked = !symlink(target.c_str(), planted.c_str());

  Resolver options;
  options.path = std::string(va::test::BinDir()) + "Pack720x.dll";
  env.toolResolver = &options;
  Environment otherEnv;
  otherEnv.toolResolver = &options;
  C_IDEBuildK640* other = new C_IDEBuildK640(&otherEnv);
  Host otherHost;
  other->Attach(&otherHost, &projectFile);
  const char* first = nullptr;
  const char* second = nullptr;
  ASSERT_EQ(build->WriteTempSettings(&first), 1);
  ASSERT_EQ(other->WriteTempSettings(&second), 1);
  const std::string firstPath = first;
  EXPECT_NE(firstPath, std::string(second));
  EXPECT_TRUE(platform::FileExists(firstPath));
  EXPECT_TRUE(platform::FileExists(second));
  // The options library wrote them.
  EXPECT_EQ(ReadText(firstPath).rfind("[PackOptions]\nChip=", 0), 0u) << ReadText(firstPath);
  // A new file replaces the build's previous one.
  ASSERT_EQ(build->WriteTempSettings(&first), 1);
  EXPECT_NE(firstPath, std::string(first));
  EXPECT_FALSE(platform::FileExists(firstPath));
  other->Release();  // its file goes with it
  EXPECT_EQ(ReadText(target), "keep\n");
  if (linked) std::filesystem::remove(planted, ignored);
  // Without an options library nothing is written and no path handed out.
  env.toolResolver = nullptr;
  ASSERT_EQ(build->WriteTempSettings(&first), 0);
  EXPECT_EQ(first, nullptr);
}

}  // namespace
