// The link step through a recording linker library: what the block carries
// (the link list in order, the mode's fields, the budgets, the project
// type), when the library is not called, and every refused or failed link;
// then the build's steps around the link: the output names, the internal
// code choice, the report, the module names and the outputs handed back
// after a failed build.
#include "BuildObjectState.h"
#include "FakeBuildHost.h"
#include "TestToolLibraries.h"

#include "engine/BuildObjectSteps.h"
#include "engine/IDEBuildK640.h"
#include "interfaces/hub/SynthLibConfig.h"
#include "interfaces/tools/LinkParamBlock.h"
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace buildtest;

namespace {

namespace fs = std::filesystem;

const char kLinkFailed[] = "Error: Linking failed !!";

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(linker.Ready()) << platform::GetLoadError();
    ASSERT_TRUE(assembler.Ready()) << platform::GetLoadError();
    root = (fs::temp_directory_path() / ("link-" + std::to_string(::getpid()))).string() + "/";
    fs::remove_all(root);
    fs::create_directories(root + "out");
    linker.setScript(0, 0);
    assembler.setScript(1, 0, 0, 0);
    tools.path = assembler.path;
    linkerTools.path = linker.path;
    Folder& internal = env.Kind(kFolderInternalSource);
    internal.files = {root + "src/main.asm"};
    internal.linked = 1;
    internal.resolver = &tools;
    internal.linkerResolver = &linkerTools;
    host.project.intermediate = root + "obj/";
    build = new C_IDEBuildK640(&env);
    projectFile.SetFileName((root + "Talk.prj").c_str());
    build->Attach(&host, &projectFile);
    // The library's own ini lies in a folder of the test's.
    build->SetLibraryPath((root + "lib/B720x.so").c_str());
    build->GetCurrentOptions()->m_upLinkedFileName = (root + "out/Talk").c_str();
    host.window.counter = build;
    host.window.lines.clear();
    boxes.boxes.clear();
  }
  void TearDown() override {
    if (build) build->Release();
    fs::remove_all(root);
  }
  std::string Write(const std::string& name, const std::string& text = "x") {
    const std::string file = root + name;
    fs::create_directories(fs::path(file).parent_path());
    EXPECT_TRUE(platform::WriteWholeFile(file, text));
    return file;
  }
  int32_t Link(const std::string& linked, int32_t* relinked, I_CUStringList* fileList = nullptr,
               LinkParamBlock* block = nullptr) {
    WriteSourcesAndObjects();
    C_CUStringList none;
    return build->LinkProject(0, C_CUString(linked.c_str()), relinked, 0,
                              fileList ? fileList : &none, block);
  }
  // The sources of the two linked folders, each with its object beside it
  // (newer than any linked output that a test has not written).
  void WriteSourcesAndObjects() {
    for (int32_t kind : {kFolderInternalSource, kFolderExternalSource}) {
      for (const std::string& file : env.Kind(kind).files) {
        const std::string ext = fs::path(file).extension().string();
        if (strcasecmp(ext.c_str(), ".asm") != 0 && strcasecmp(ext.c_str(), ".cws") != 0) continue;
        if (!fs::exists(file)) Write(file.substr(root.size()));
        const std::string object = fs::path(file).replace_extension(".oc").string();
        if (!fs::exists(object)) Write(object.substr(root.size()));
      }
    }
  }
  // Counts a line as the linker's own lines are counted.
  void Count(int kind) { SendOutputLine(&host.window, kind, "counted", nullptr, 0); }
  std::vector<std::string> Lines(int kind = 0) const { return host.window.Texts(kind); }

  TestLink linker;
  TestAsm assembler;
  Resolver tools;
  Resolver linkerTools;
  std::string root;
  BoxRecorder boxes;
  Environment env;
  Host host;
  C_CUIniFile projectFile;
  C_IDEBuildK640* build = nullptr;
};

// The block of a program's link: the link list in its order, then the
// folders' objects, then the caller's files by name; the two outputs; the
// output's folder searched first; the mode's fields; both outputs wrapped.
TEST_F(LinkTest, AProgramLinksEveryObjectInOrder) {
  Write("lib/B720x.ini",
        "[FixedCode Files]\nFilePath = Fixed\\\nFile1 = F1.oc\nFile2 = F2.oc\n"
        "[Library Files]\nGroup1 = LIB_T, K640L330\n"
        "[LIB_T]\nFilePath = Lib\\\nCTFile = CT.asm\n");
  // The chip's reserved range, made into its object by the build's step
  // (the assembler stand-in writes no object: the test puts it there).
  fs::create_directories(root + "obj");
  ASSERT_EQ(C_BuildObjectPipelineSteps(*build).WriteReservedRanges(), kStepDone);
  const std::string reserved = root + "obj/ReservedAddrRange.oc";
  if (!fs::exists(reserved)) Write("obj/ReservedAddrRange.oc");
  host.window.lines.clear();
  build->TakePlayByIndexTables(0, 0, (root + "obj/PlayByIndexInternal.asm").c_str(),
                               (root + "obj/PlayByIndexExternal.asm").c_str());
  Write("obj/PlayByIndexInternal.oc");
  Write("obj/PlayByIndexExternal.oc");
  Write("lib/Lib/CT.oc");
  C_IDEBuildOptionsK640* options = build->GetCurrentOptions();
  options->m_useSynthLib = 1;
  options->m_synthLibFile = (root + "lib/Lib/Null_Lib.lic").c_str();
  options->m_upMapFile = 1;
  void* config = nullptr;
  host.projectData.QueryInterface(kHubSynthLibConfig, &config);
  ASSERT_NE(config, nullptr);
  static_cast<I_SynthLibConfigInfoMgr*>(config)->SetTouchKeyIndex(0, 1, 1, 2);
  env.Kind(kFolderInternalSource).files = {root + "src/main.asm", root + "src/defs.inc",
                                           root + "src/b.asm"};
  env.Kind(kFolderExternalSource).files = {root + "ext/e.asm"};
  env.Kind(kFolderExternalSource).linked = 1;
  host.project.libraryFolders = {root + "plib/"};
  host.paths.library = {root + "tlib/"};
  C_CUStringList fileList;
  fileList.Add("/x/y/extra");
  fileList.Add("/x/y/more.obj");

  int32_t relinked = 0;
  EXPECT_EQ(Link(root + "out/Talk.bin", &relinked, &fileList), 1);
  EXPECT_EQ(relinked, 1);
  ASSERT_EQ(linker.calls(), 1);
  EXPECT_STREQ(linker.entry(), "RunLink");
  const std::vector<std::string> objects = {
      root + "lib/Fixed/F1.oc", root + "lib/Fixed/F2.oc", reserved,
      root + "obj/PlayByIndexInternal.oc", root + "obj/PlayByIndexExternal.oc",
      root + "lib/Lib/Null_Lib.oc", root + "lib/Lib/CT.oc", root + "lib/Lib/TouchpadsLib.oc",
      root + "src/main.oc", root + "src/b.oc", root + "ext/e.oc", "extra.oc", "more.obj"};
  std::string joined;
  for (const std::string& object : objects) joined += (joined.empty() ? "" : "|") + object;
  EXPECT_EQ(std::string(linker.objects()), joined);
  const LinkParamBlock& block = *linker.block();
  EXPECT_EQ(block.objectFileCount, objects.size());
  EXPECT_EQ(std::string(linker.outputs()), root + "out/Talk.bin|TalkExternal.bin");
  EXPECT_EQ(std::string(linker.folders()),
            root + "out/," + root + "," + root + "plib/," + root + "tlib/");
  EXPECT_STREQ(block.chipName, "K640L330");
  EXPECT_EQ(block.mapOrListFlag, 1u);
  EXPECT_EQ(block.activeSubProject, 3u);
  EXPECT_EQ(block.libraryVersion, 0u);
  EXPECT_EQ(linker.projectData(), static_cast<const void*>(&host.projectData));
  EXPECT_EQ(assembler.headTails(), 2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"Linking [Internal Asm Folder] ...", ""}));
}

// The link takes what this build makes for the chip and the options, and
// nothing else: a reserved-range object of an earlier build for another
// chip is removed by the step and not linked; the CueWeave kernel's and a
// licensed library's CT objects are listed even when missing (the link then
// fails naming them), and no CT object joins an ordinary library's link.
TEST_F(LinkTest, TheLinkListHoldsWhatThisBuildMakesForTheChipAndOptions) {
  Write("lib/B720x.ini",
        "[CWF Template Files]\nGroup1 = CWF_T, K640L330, K720L330\n"
        "[CWF_T]\nFilePath = CWF\\\nKernelFile = CWKernel.asm\n"
        "[Library Files]\nGroup1 = LIB_T, K640L330, K720L330\n"
        "[LIB_T]\nFilePath = Lib\\\nCTFile = CT.asm\n");
  const std::string reserved = root + "obj/ReservedAddrRange.oc";
  // Where the host puts each object (beside its template here).
  const std::string kernel = root + "lib/CWF/CWKernel.oc";
  const std::string ct = root + "lib/Lib/CT.oc";
  const struct {
    const char* what;
    const char* chip;
    int32_t mode;
    const char* library;
    std::vector<std::string> present, absent;
  } rows[] = {
      {"a chip without reserved ranges, after a build for one with them", "K720L330", 0,
       "/sl/Synth.lib", {}, {reserved, kernel, ct}},
      {"a chip with reserved ranges", "K640L330", 0, "/sl/Synth.lib", {reserved}, {kernel, ct}},
      {"a CueWeave project whose kernel object is missing", "K720L330", 2, "/sl/Synth.lib",
       {kernel}, {reserved, ct}},
      {"a licensed library whose CT object is missing", "K720L330", 0, "/sl/Synth.lic", {ct},
       {reserved, kernel}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // What an earlier build for K640L330 left.
    Write("obj/ReservedAddrRange.asm", "\tCHIP\tR6502BASED\n");
    Write("obj/ReservedAddrRange.oc");
    fs::remove(kernel);
    fs::remove(ct);
    host.project.chip = host.project.variant = row.chip;
    Lifecycle(*build).SetProjectMode(row.mode);
    build->GetCurrentOptions()->m_useSynthLib = 1;
    build->GetCurrentOptions()->m_synthLibFile = row.library;
    ASSERT_EQ(C_BuildObjectPipelineSteps(*build).WriteReservedRanges(), kStepDone);
    // The assembler stand-in writes no object: the test puts it there.
    if (!row.present.empty() && row.present[0] == reserved) Write("obj/ReservedAddrRange.oc");
    C_CUStringList list;
    build->BuildLinkList(list);
    for (const std::string& object : row.present) EXPECT_TRUE(IsStringInList(object.c_str(), &list)) << object;
    for (const std::string& object : row.absent) EXPECT_FALSE(IsStringInList(object.c_str(), &list)) << object;
    if (row.present.empty() || row.present[0] != reserved) {
      EXPECT_FALSE(fs::exists(reserved));
      EXPECT_FALSE(fs::exists(root + "obj/ReservedAddrRange.asm"));
    }
  }
}

// The empty synthesis library stands for the object beside it, in any
// letter case; any other library is linked itself.
TEST_F(LinkTest, TheEmptySynthesisLibraryLinksItsObject) {
  const struct {
    const char* library;
    const char* linked;
  } cases[] = {
      {"/sl/Null_Lib.lic", "/sl/Null_Lib.oc"},
      {"/sl/NULL_LIB.LIC", "/sl/NULL_LIB.oc"},
      {"/sl/Synth.lic", "/sl/Synth.lic"},
      {"/sl/Null_Lib.lib", "/sl/Null_Lib.lib"},
  };
  build->GetCurrentOptions()->m_useSynthLib = 1;
  for (const auto& c : cases) {
    build->GetCurrentOptions()->m_synthLibFile = c.library;
    C_CUStringList list;
    build->BuildLinkList(list);
    ASSERT_EQ(list.GetCount(), 1) << c.library;
    EXPECT_STREQ(list.GetAt(0), c.linked);
  }
  build->GetCurrentOptions()->m_useSynthLib = 0;
  C_CUStringList list;
  build->BuildLinkList(list);
  EXPECT_EQ(list.GetCount(), 0);
}

// A library project calls "RunLib" with the list flag and the library
// version; the budgets are what is left of the limits; a CueWeave project
// says so at 0x140; a library is not wrapped.
TEST_F(LinkTest, ALibraryProjectCallsRunLibWithItsVersion) {
  host.project.modeCode = 2;
  host.project.projectType = 2;
  host.project.maxErrors = 10;
  host.project.maxWarnings = 8;
  C_IDEBuildOptionsK640* options = build->GetCurrentOptions();
  options->m_upMapFile = 0;
  options->m_upListFile = 1;
  options->m_libraryVersion = 0x00020003;
  Count(OUTPUT_WARNING);
  int32_t relinked = 0;
  EXPECT_EQ(Link(root + "out/Talk.lib", &relinked), 1);
  ASSERT_EQ(linker.calls(), 1);
  EXPECT_STREQ(linker.entry(), "RunLib");
  const LinkParamBlock& block = *linker.block();
  EXPECT_EQ(block.mapOrListFlag, 1u);
  EXPECT_EQ(block.libraryVersion, 0x00020003u);
  EXPECT_EQ(block.activeSubProject, 0u);
  EXPECT_EQ(block.errorBudget, 10);
  EXPECT_EQ(block.warningBudget, 7);
  EXPECT_EQ(block.projectType, kLinkProjectCueWeave);
  EXPECT_EQ(assembler.headTails(), 0);

  host.project.projectType = 0;
  EXPECT_EQ(Link(root + "out/Talk.lib", &relinked), 1);
  EXPECT_EQ(linker.block()->projectType, 0u);
}

// No folder reports a change: the block is filled, the library is neither
// loaded nor called, no line is sent and the step succeeds.
TEST_F(LinkTest, NothingChangedLinksNothing) {
  env.Kind(kFolderInternalSource).linked = 0;
  linkerTools.path = root + "missing/L720x.dll";
  LinkParamBlock block{};
  int32_t relinked = 1;
  EXPECT_EQ(Link(root + "out/Talk.bin", &relinked, nullptr, &block), 1);
  EXPECT_EQ(relinked, 0);
  EXPECT_EQ(linker.calls(), 0);
  EXPECT_TRUE(host.window.lines.empty());
  // The caller's block was filled, and its texts are freed.
  EXPECT_STREQ(block.chipName, "K640L330");
  EXPECT_EQ(block.warningBudget, 100);
  EXPECT_EQ(block.objectFiles, nullptr);
  EXPECT_EQ(block.outputNames, nullptr);
  EXPECT_EQ(block.libraryFolders, nullptr);
}

// The warning that reaches the project's limit, sent by the linker, fails
// the step although the library answered; so does an error of its own. A
// link that reported an error made no image: nothing under the outputs'
// names (an earlier build's image) gets a head and tail.
TEST_F(LinkTest, ALinkThatReachesALimitFails) {
  host.project.maxWarnings = 3;
  const struct {
    int countedBefore, linkerWarnings, linkerErrors;
    int32_t result;
    int headTails;
  } cases[] = {
      {1, 1, 0, 1, 2},
      {2, 1, 0, 0, 0},
      {0, 0, 1, 0, 0},
  };
  for (const auto& c : cases) {
    build->ClearCountsAndFlags();
    host.window.lines.clear();
    for (int i = 0; i < c.countedBefore; ++i) Count(OUTPUT_WARNING);
    linker.setScript(c.linkerWarnings, c.linkerErrors);
    int32_t relinked = 0;
    const int headTailsBefore = assembler.headTails();
    EXPECT_EQ(Link(root + "out/Talk.bin", &relinked), c.result) << c.countedBefore;
    EXPECT_EQ(host.window.Has(kLinkFailed), c.result == 0);
    EXPECT_EQ(assembler.headTails() - headTailsBefore, c.headTails) << c.countedBefore;
  }
}

// An empty linked file name: the box, no library call, a failed step.
TEST_F(LinkTest, AnEmptyLinkedFileNameIsRefused) {
  int32_t relinked = 0;
  EXPECT_EQ(Link("", &relinked), 0);
  EXPECT_EQ(boxes.boxes, std::vector<std::string>{"Error: : Linked file name is not assigned."});
  EXPECT_EQ(linker.calls(), 0);
  EXPECT_EQ(Lines(OUTPUT_ERROR), std::vector<std::string>{kLinkFailed});
}

// A linker library that does not load, or lacks its entry, is named with
// the reason; the step fails.
TEST_F(LinkTest, AMissingLinkerLibraryIsNamed) {
  const std::string missing = root + "nolib/L720x.dll";
  const struct {
    std::string path;
    std::string line;  // the first error line, or its beginning when a reason follows
    bool reason;
  } cases[] = {
      {missing, "Error: Cannot load the linker library " + missing + ": ", true},
      {assembler.path, "Error: The linker library " + assembler.path + " has no RunLink entry.", false},
  };
  for (const auto& c : cases) {
    linkerTools.path = c.path;
    host.window.lines.clear();
    int32_t relinked = 0;
    EXPECT_EQ(Link(root + "out/Talk.bin", &relinked), 0);
    const std::vector<std::string> errors = Lines(OUTPUT_ERROR);
    ASSERT_EQ(errors.size(), 2u) << c.path;
    EXPECT_EQ(errors[0].rfind(c.line, 0), 0u) << errors[0];
    EXPECT_EQ(errors[0].size() > c.line.size(), c.reason) << errors[0];
    EXPECT_EQ(errors[1], kLinkFailed);
  }
  EXPECT_EQ(linker.calls(), 0);
}

// What the linker would misread is refused before it is called: a chip
// name that does not fit its field, a search folder holding a separator of
// the folder list, a list with an empty name.
TEST_F(LinkTest, ABlockTheLinkerWouldMisreadIsRefused) {
  const struct {
    std::string chip;
    std::vector<std::string> libraryFolders;
    std::string error;
  } cases[] = {
      {"K640L330ABCDEFGHIJKL", {}, "Error: Chip name is longer than 19 characters: [K640L330ABCDEFGHIJKL]"},
      {"K640L330", {"/a,b/"}, "Error: The folder [/a,b/] holds ',' or ';' and cannot be searched by the linker."},
      {"K640L330", {"/a;b/"}, "Error: The folder [/a;b/] holds ',' or ';' and cannot be searched by the linker."},
  };
  for (const auto& c : cases) {
    host.project.chip = c.chip;
    host.project.libraryFolders = c.libraryFolders;
    host.window.lines.clear();
    int32_t relinked = 0;
    EXPECT_EQ(Link(root + "out/Talk.bin", &relinked), 0);
    EXPECT_EQ(Lines(OUTPUT_ERROR), (std::vector<std::string>{c.error, kLinkFailed}));
  }
  host.project.chip = "K640L330";
  host.project.libraryFolders.clear();
  C_CUStringList withEmpty;
  withEmpty.Add("/o/a.oc");
  withEmpty.Add("");
  withEmpty.Add("/o/b.oc");
  LinkParamBlock block{};
  host.window.lines.clear();
  EXPECT_EQ(build->RunLinker(&withEmpty, C_CUString((root + "out/Talk.bin").c_str()), &block,
                             nullptr, 0),
            0);
  EXPECT_EQ(Lines(OUTPUT_ERROR),
            std::vector<std::string>{"Error: The link list holds an empty name: 1 names for 3 files."});
  delete[] block.objectFiles;
  delete[] block.outputNames;
  delete[] block.libraryFolders;
  EXPECT_EQ(linker.calls(), 0);
}

// The base's part of the block: leading entries keep their folders, the
// other files go by name with the default extension when they have none,
// the count counts both; with no extra folders and no tool folders the
// search list is the project folder alone.
TEST_F(LinkTest, TheBaseFillNamesTheFilesAndTheProjectFolder) {
  C_CUStringList leading;
  leading.Add("/lib/a.oc");
  C_CUStringList files;
  for (const char* file : {"/x/noext", "/y/with.obj", "plain"}) files.Add(file);
  LinkParamBlock block{};
  build->C_BuildBase::FillLinkParams(&block, nullptr, &files, &leading, C_CUString("/o/T.bin"),
                                     C_CUString(".oc"));
  C_CUStringList objects;
  MultiStringToStringList(block.objectFiles, &objects);
  ASSERT_EQ(objects.GetCount(), 4);
  EXPECT_STREQ(objects.GetAt(0), "/lib/a.oc");
  EXPECT_STREQ(objects.GetAt(1), "noext.oc");
  EXPECT_STREQ(objects.GetAt(2), "with.obj");
  EXPECT_STREQ(objects.GetAt(3), "plain.oc");
  EXPECT_EQ(block.objectFileCount, 4u);
  EXPECT_STREQ(block.outputNames, "/o/T.bin");
  EXPECT_EQ(block.outputNames[std::strlen("/o/T.bin") + 1], '\0');
  EXPECT_EQ(std::string(block.libraryFolders), root);
  EXPECT_EQ(block.hwndOwner, &host.window);
  delete[] block.objectFiles;
  delete[] block.outputNames;
  delete[] block.libraryFolders;

  // An empty list gives no text and a count of 0; the budgets are passed
  // as they are, also when negative.
  host.project.maxErrors = 0;
  Count(OUTPUT_ERROR);
  LinkParamBlock empty{};
  build->C_BuildBase::FillLinkParams(&empty, nullptr, nullptr, nullptr, C_CUString("/o/T.bin"),
                                     C_CUString(".oc"));
  EXPECT_EQ(empty.objectFiles, nullptr);
  EXPECT_EQ(empty.objectFileCount, 0u);
  EXPECT_EQ(empty.errorBudget, -1);
  delete[] empty.outputNames;
  delete[] empty.libraryFolders;
}

// The base's folder operations read the host's multi-strings into lists.
TEST_F(LinkTest, TheFolderOperationsReadTheHostsLists) {
  host.paths.library = {"/t1/", "/t2/"};
  host.project.libraryFolders = {"/p1/"};
  env.Kind(kFolderInternalSource).outputExtensions = {".bin", ".map"};
  C_CUStringList folders;
  build->AddProjectLibraryFolders(folders);
  build->AddToolLibraryFolders(folders);
  C_CUStringList extensions;
  C_BuildBase::GetFolderOutputExtensions(&env.Kind(kFolderInternalSource), extensions);
  ASSERT_EQ(folders.GetCount(), 3);
  EXPECT_STREQ(folders.GetAt(0), "/p1/");
  EXPECT_STREQ(folders.GetAt(2), "/t2/");
  ASSERT_EQ(extensions.GetCount(), 2);
  EXPECT_STREQ(extensions.GetAt(1), ".map");
}

// A folder with a linked output lists its sources' objects once and asks
// for a link when one is newer than the linked output or that is missing;
// a folder without one asks for nothing.
TEST_F(LinkTest, TheDependencyCheckListsTheFoldersObjects) {
  Folder& internal = env.Kind(kFolderInternalSource);
  internal.files = {root + "src/main.asm", root + "src/notes.txt", root + "src/tune.CWS"};
  WriteSourcesAndObjects();
  C_CUStringList out;
  out.Add((root + "src/MAIN.oc").c_str());
  EXPECT_EQ(build->CheckDependencies(0, &internal, &out, "/o/T.bin", nullptr), 1);
  const std::string linked = Write("out/T.bin");
  platform::FileTime later;
  ASSERT_TRUE(platform::GetFileTime(linked, &later));
  later.seconds += 10;
  platform::SetFileTime(linked, later);
  EXPECT_EQ(build->CheckDependencies(0, &internal, &out, linked.c_str(), nullptr), 0);
  ASSERT_EQ(out.GetCount(), 2);
  EXPECT_EQ(std::string(out.GetAt(1)), root + "src/tune.oc");
  internal.linked = 0;
  EXPECT_EQ(build->CheckDependencies(1, &internal, &out, "/o/T.bin", nullptr), 0);
  EXPECT_EQ(build->CheckDependencies(1, nullptr, &out, "/o/T.bin", nullptr), 0);
  EXPECT_EQ(out.GetCount(), 2);
  EXPECT_TRUE(host.window.lines.empty());
}

// The resource folder's check puts the objects of the resources marked for
// the link in front of what the list held, the last resource first; an
// object already listed (in any case), one of an unmarked resource and one
// that is not there stay out, and any newer than the target asks for a
// link.
TEST_F(LinkTest, TheResourceObjectsLeadTheLinkListLastResourceFirst) {
  host.outputFolder = root + "res/";
  const struct {
    const char* key;
    bool marked;
    bool objectThere;
  } resources[] = {
      {"/snd/a.wav", true, true},  {"/snd/b.wav", true, false}, {"/snd/c.wav", false, true},
      {"/snd/d.wav", true, true},  {"/snd/e.wav", true, true},  {"/snd/f.wav", true, true},
  };
  for (const auto& r : resources) {
    I_PrjStatResInfo* stat = host.projectData.AddResInfo(r.key, "/p/main.asm", 1);
    void* part = nullptr;
    ASSERT_TRUE(stat && stat->QueryInterface(3, &part) && part);
    if (r.marked) static_cast<I_PrjStatResUIDInfo*>(part)->SetFlagsWord(2);
    if (r.objectThere) Write("res/" + fs::path(r.key).filename().string() + ".oc");
  }
  const std::string linked = Write("out/T.bin");
  C_CUStringList out;
  out.Add((root + "src/main.oc").c_str());
  out.Add((root + "RES/E.WAV.OC").c_str());
  Folder& sounds = env.Kind(kFolderInternalResource);
  EXPECT_EQ(build->CheckDependencies(0, &sounds, &out, linked.c_str(), nullptr), 0);
  std::vector<std::string> listed;
  for (int32_t i = 0; i < out.GetCount(); ++i) listed.emplace_back(out.GetAt(i));
  const std::vector<std::string> expected = {root + "res/f.wav.oc", root + "res/d.wav.oc",
                                             root + "res/a.wav.oc", root + "src/main.oc",
                                             root + "RES/E.WAV.OC"};
  EXPECT_EQ(listed, expected);
  // An object newer than the target asks for the link; the list does not
  // take it twice.
  platform::FileTime later;
  ASSERT_TRUE(platform::GetFileTime(linked, &later));
  later.seconds += 10;
  ASSERT_TRUE(platform::SetFileTime(root + "res/d.wav.oc", later));
  EXPECT_EQ(build->CheckDependencies(0, &sounds, &out, linked.c_str(), nullptr), 1);
  EXPECT_EQ(out.GetCount(), 5);
}

// ---- The steps around the link -------------------------------------------------

class LinkStepsTest : public LinkTest {
 protected:
  void SetUp() override {
    LinkTest::SetUp();
    WriteSourcesAndObjects();
    steps = std::make_unique<C_BuildObjectPipelineSteps>(*build);
  }
  std::unique_ptr<C_BuildObjectPipelineSteps> steps;
};

// 20.1: a changed internal code asks the user (Yes keeps the new code, No
// and Cancel the fixed one); a locked project whose code equals the fixed
// copy takes the fixed copy; everything else is the new code, unasked.
TEST_F(LinkStepsTest, TheInternalCodeChoice) {
  const std::string internal = root + "out/Talk.bin";
  const std::string fixed = root + "out/Talk.Fix";
  const std::string image = root + "out/TalkExternal.bin";
  build->SetInternalCodeImage(image.c_str());
  const struct {
    const char* code;
    const char* fixedCode;  // null: no ".Fix" copy
    bool imageExists;
    int32_t locked;
    int answer;
    bool asked;
    InternalCodeChoice choice;
  } cases[] = {
      {"new", "old", true, 0, platform::IDYES, true, InternalCodeChoice::NewCode},
      {"new", "old", true, 0, platform::IDNO, true, InternalCodeChoice::FixedCode},
      {"new", "old", true, 0, platform::IDCANCEL, true, InternalCodeChoice::FixedCode},
      {"same", "same", true, 1, platform::IDYES, false, InternalCodeChoice::FixedCode},
      {"same", "same", true, 0, platform::IDYES, false, InternalCodeChoice::NewCode},
      {"same", "same", false, 1, platform::IDYES, false, InternalCodeChoice::NewCode},
      {"new", nullptr, true, 0, platform::IDNO, false, InternalCodeChoice::NewCode},
      {"new", "old", false, 0, platform::IDNO, false, InternalCodeChoice::NewCode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + "/" + (c.fixedCode ? c.fixedCode : "-"));
    fs::remove(fixed);
    fs::remove(image);
    Write("out/Talk.bin", c.code);
    if (c.fixedCode) Write("out/Talk.Fix", c.fixedCode);
    if (c.imageExists) Write("out/TalkExternal.bin");
    Lifecycle(*build).SetProjectLocked(c.locked);
    const int answer = c.answer;
    boxes.boxes.clear();
    platform::SetMessageBoxAnswerer([&](const platform::MessageBoxRequest& box) {
      boxes.boxes.push_back(box.caption + ": " + box.text);
      return answer;
    });
    InternalCodeChoice choice = InternalCodeChoice::NewCode;
    EXPECT_EQ(steps->ChooseInternalCode(&choice), kStepDone);
    EXPECT_EQ(choice, c.choice);
    EXPECT_EQ(boxes.boxes,
              c.asked ? std::vector<std::string>{"Builder: The internal ROM code has been changed.\n"
                                                 "Do you want to change it ?"}
                      : std::vector<std::string>{});
    // The internal output keeps its bytes: the fixed copy equals it when it
    // is taken.
    std::string kept;
    ASSERT_TRUE(platform::ReadWholeFile(internal, &kept));
    EXPECT_EQ(kept, c.code);
  }
  EXPECT_TRUE(Lines(OUTPUT_ERROR).empty());
}

// 11 and 21: the two output texts are slot 16's and slot 17's names; after
// a failed build both go to the host's delete operation with the linked
// output's extensions and mode 5.
TEST_F(LinkStepsTest, TheOutputTextsAndAFailedBuildsOutputs) {
  EXPECT_EQ(steps->TakeOutputNames(), kStepDone);
  EXPECT_EQ(std::string(steps->GetLinkedOutput()), root + "out/Talk.bin");
  EXPECT_EQ(std::string(steps->GetObjectOutput()), "TalkExternal.bin");
  env.outputExtensions = {".bin", ".map"};
  EXPECT_EQ(steps->HandOutputTextsToHost(), kStepDone);
  EXPECT_EQ(host.removed, (std::vector<std::string>{root + "out/Talk.bin#5", "TalkExternal.bin#5"}));
  EXPECT_EQ(host.removedExtensions, (std::vector<std::string>{".bin.map", ".bin.map"}));
}

// The output that a failed build names goes itself, not only its
// companions: an image the link wrote and the pack never finished must not
// stay under the program's name. A file of another extension stays.
TEST_F(LinkStepsTest, AFailedBuildLeavesNoHalfMadeOutput) {
  EXPECT_EQ(steps->TakeOutputNames(), kStepDone);
  const std::string linked = steps->GetLinkedOutput();
  ASSERT_EQ(linked, root + "out/Talk.bin");
  Write("out/Talk.bin", "linked, not packed");
  Write("out/Talk.Fix", "frozen");
  env.outputExtensions = {".bin", ".map"};
  EXPECT_EQ(steps->HandOutputTextsToHost(), kStepDone);
  EXPECT_FALSE(platform::FileExists(linked));
  EXPECT_TRUE(platform::FileExists(root + "out/Talk.Fix"));
}

// 19: the link step links the internal output with the options' library
// modules by name, and tells whether it made a new image.
TEST_F(LinkStepsTest, TheLinkStepTakesTheLibraryModules) {
  C_IDEBuildOptionsK640* options = build->GetCurrentOptions();
  options->m_upLibraryNames.Add("/any/Speech.lib");
  options->m_upLibraryNames.Add("Tone");
  int32_t newImage = 0;
  EXPECT_EQ(steps->Link(0, &newImage), kStepDone);
  EXPECT_EQ(newImage, 1);
  EXPECT_EQ(std::string(linker.objects()), root + "src/main.oc|Speech.lib|Tone.oc");
  EXPECT_EQ(std::string(linker.outputs()), root + "out/Talk.bin|TalkExternal.bin");

  linkerTools.path = root + "missing/L720x.dll";
  EXPECT_EQ(steps->Link(0, &newImage), kStepFailed);
}

// 19: the report lands beside the linked output and is listed once; the
// module names go to the project data, or the kept one to the folder.
TEST_F(LinkStepsTest, TheReportAndTheModuleNames) {
  steps->TakeOutputNames();
  EXPECT_EQ(steps->WriteBuildReport(), kStepDone);
  const std::string report = root + "out/Talk.rpt";
  EXPECT_TRUE(platform::FileExists(report));
  EXPECT_EQ(env.added, std::vector<std::string>{report});

  host.projectData.SetInstrumentSrcIndexInfo("/p/kept.asm", 4, 2);
  TableCountRecord& statistics = build->GetBuildStatistics();
  std::snprintf(statistics.userCmd.file, sizeof statistics.userCmd.file, "%s", "/p/main.asm");
  statistics.userCmd.line = 12;
  statistics.userCmd.entryCount = 5;
  EXPECT_EQ(steps->HandModuleNames(), kStepDone);
  I_SrcEventIndexInfo* userCmd = host.projectData.GetUserCmdIndexInfo();
  ASSERT_NE(userCmd, nullptr);
  EXPECT_STREQ(userCmd->GetSrcFile(), "/p/main.asm");
  EXPECT_EQ(userCmd->GetSrcLineNo(), 12);
  EXPECT_EQ(userCmd->GetMaxIndexNo(), 4);  // five entries: indexes 0 to 4
  EXPECT_EQ(env.Kind(kFolderInternalSource).moduleEntries, std::vector<std::string>{"/p/kept.asm"});
}

}  // namespace

namespace {

// The library sources that a build copies from its templates and
// assembles: each through the file step, named and counted like every
// other source, its object in the intermediate folder.
TEST_F(LinkTest, TemplateSourcesAreAssembledThroughTheFileStep) {
  Write("lib/B720x.ini",
        "[Library Files]\nGroup1 = LIB_T, K640L330\n[LIB_T]\nFilePath = Lib\\\nCTFile = CT.asm\n"
        "[CWF Template Files]\nGroup1 = CWF_T, K640L330\n"
        "[CWF_T]\nFilePath = Cwf\\\nKernelFile = Kernel.asm\nTxtFile = Notes.tpl\n");
  Write("lib/Lib/CT.asm", "; ct\n");
  Write("lib/Cwf/Kernel.asm", "; kernel\n");
  Lifecycle(*build).SetChipNameCopy("K640L330");  // as opening the project sets it
  C_IDEBuildOptionsK640* options = build->GetCurrentOptions();
  options->m_useSynthLib = 1;
  options->m_synthLibFile = (root + "lib/Lib/Synth.lic").c_str();
  const struct {
    const char* what;
    int32_t mode;
    int32_t (C_BuildObjectPipelineSteps::*step)();
    std::string source, object, name;
  } cases[] = {
      {"the CT source", 0, &C_BuildObjectPipelineSteps::PrepareLibrarySource, root + "CT.asm",
       root + "obj/CT.oc", "CT.asm"},
      {"the CueWeave kernel", 2, &C_BuildObjectPipelineSteps::AssembleCueWeaveSource,
       root + "Kernel.asm", root + "obj/Kernel.oc", "Kernel.asm"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lifecycle(*build).SetProjectMode(c.mode);
    host.window.lines.clear();
    const int before = assembler.calls();
    C_BuildObjectPipelineSteps steps(*build);
    EXPECT_EQ((steps.*c.step)(), kStepDone);
    EXPECT_EQ(assembler.calls(), before + 1);
    ASSERT_NE(assembler.lastBlock(), nullptr);
    EXPECT_STREQ(assembler.lastBlock()->sourcePath, c.source.c_str());
    EXPECT_STREQ(assembler.lastBlock()->objectPath, c.object.c_str());
    EXPECT_EQ(Lines(), (std::vector<std::string>{c.name, c.name + " - 0 error(s), 0 warning(s)", ""}));
  }
}

// A template that the library's file groups name but the install lacks
// fails its step with an error line that names it, so that no object of an
// earlier build is linked in its place; a kernel the user keeps (reload
// off) is assembled without its template.
TEST_F(LinkTest, AMissingLibraryTemplateFailsItsStepNamingIt) {
  Write("lib/B720x.ini",
        "[Library Files]\nGroup1 = LIB_T, K640L330\n[LIB_T]\nFilePath = Lib\\\nCTFile = CT.asm\n"
        "[CWF Template Files]\nGroup1 = CWF_T, K640L330\n"
        "[CWF_T]\nFilePath = Cwf\\\nKernelFile = Kernel.asm\n");
  Lifecycle(*build).SetChipNameCopy("K640L330");  // as opening the project sets it
  C_IDEBuildOptionsK640* options = build->GetCurrentOptions();
  options->m_useSynthLib = 1;
  options->m_synthLibFile = (root + "lib/Lib/Synth.lic").c_str();
  const struct {
    const char* what;
    int32_t mode;
    int32_t (C_BuildObjectPipelineSteps::*step)();
    int32_t reload;
    const char* projectCopy;  // a file of the project's beside it, or null
    int32_t result;
    std::vector<std::string> errors;
  } cases[] = {
      {"the CT source", 0, &C_BuildObjectPipelineSteps::PrepareLibrarySource, 1, "CT.asm",
       kStepFailed, {"Error: The CT source template " + root + "lib/Lib/CT.asm does not exist."}},
      {"the kernel, reloaded", 2, &C_BuildObjectPipelineSteps::AssembleCueWeaveSource, 1,
       "Kernel.asm", kStepFailed,
       {"Error: The CueWeave kernel template " + root + "lib/Cwf/Kernel.asm does not exist."}},
      {"the kernel, none in the project", 2, &C_BuildObjectPipelineSteps::AssembleCueWeaveSource,
       0, nullptr, kStepFailed,
       {"Error: The CueWeave kernel template " + root + "lib/Cwf/Kernel.asm does not exist."}},
      {"the kernel the user keeps", 2, &C_BuildObjectPipelineSteps::AssembleCueWeaveSource, 0,
       "Kernel.asm", kStepDone, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Lifecycle(*build).SetProjectMode(c.mode);
    options->m_reloadCWFKernelFromTemplate = c.reload;
    fs::remove(root + "Kernel.asm");
    fs::remove(root + "CT.asm");
    if (c.projectCopy) Write(c.projectCopy, "; the project's\n");
    host.window.lines.clear();
    const int before = assembler.calls();
    C_BuildObjectPipelineSteps steps(*build);
    EXPECT_EQ((steps.*c.step)(), c.result);
    EXPECT_EQ(Lines(OUTPUT_ERROR), c.errors);
    EXPECT_EQ(assembler.calls(), before + (c.result == kStepDone ? 1 : 0));
  }
}

// A build reads the CueWeave text template into its name list in every
// project mode, and copies the CueWeave templates as opening a project
// does: a file of that name already there stays unless the user says yes.
TEST_F(LinkTest, TheBuildsPreparationTakesTheCueWeaveTemplatesInEveryMode) {
  Write("lib/B720x.ini",
        "[Template Files]\nGroup1 = ASM_T, K640L330\n[ASM_T]\nFilePath = T\\\nIDTFile = Tpl.idt\n"
        "[CWF Template Files]\nGroup1 = CWF_T, K640L330\n[CWF_T]\nFilePath = Cwf\\\nTxtFile = Notes.tpl\n");
  Write("lib/T/Tpl.idt", "; idt template\n");
  Lifecycle(*build).SetChipNameCopy("K640L330");  // as opening the project sets it
  Folder& idt = env.Kind(kFolderExternalSubProject);
  idt.defaultExtension = ".idt";
  C_BuildObjectPipelineSteps steps(*build);
  int32_t rebuildAll = 0;
  ASSERT_EQ(steps.PrepareBuild(&rebuildAll), kStepDone);
  EXPECT_EQ(build->GetNameList().GetCount(), 1);
  if (build->GetNameList().GetCount() == 1) {
    EXPECT_STREQ(build->GetNameList().GetAt(0), (root + "lib/Cwf/Notes.tpl").c_str());
  }
  ASSERT_EQ(steps.GenerateClockAndTemplates(0), kStepDone);
  EXPECT_EQ(idt.files, std::vector<std::string>{root + "Talk.idt"});
  std::string copied;
  ASSERT_TRUE(platform::ReadWholeFile(root + "Talk.idt", &copied));
  EXPECT_EQ(copied, "; idt template\n");
}

}  // namespace
