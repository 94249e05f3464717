// Output folders and derived file names: the external folder's name, the
// external object and equation names with and without an active
// sub-folder, the external definition file, and the intermediate sources.
#include "engine/OutputNames.h"

#include "FakeBuildHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A folder with sub-folders, each holding its own file list.
class SubFolders : public buildtest::Folder {
 public:
  explicit SubFolders(const char* name) : Folder(name) {}

  // Names and lists grow together, so one index serves both. Each list is allocated on its own
  // because GetSubFolderFiles hands out raw pointers, which must stay valid when the vector grows.
  void Add(const char* name, std::vector<std::string> files) {
    names.push_back(name);
    auto list = std::make_unique<C_CUStringList>();
    for (const std::string& file : files) list->Add(file.c_str());
    lists.push_back(std::move(list));
  }
  int32_t GetSelectedSubFolder() override { return selected; }
  const char* GetSubFolderName(int32_t index) override {
    return index >= 0 && index < Count() ? names[static_cast<size_t>(index)].c_str() : nullptr;
  }
  int32_t GetSubFolderCount() override { return Count(); }
  I_CUStringList* GetSubFolderFiles(int32_t index) override {
    return index >= 0 && index < Count() ? lists[static_cast<size_t>(index)].get() : nullptr;
  }

  // Not checked against the number of sub-folders, so that a test can set a stale index; -1 means
  // none is selected.
  int32_t selected = -1;

 private:
  int32_t Count() const { return static_cast<int32_t>(names.size()); }
  std::vector<std::string> names;
  std::vector<std::unique_ptr<C_CUStringList>> lists;
};

// Answers "/out/" for the main folder and "/out/<name>/" for a sub-folder,
// and records what it was asked.
class FolderHost : public I_OutputFolderHost {
 public:
  int32_t GetOutputFolder(char* buffer, const char* subFolderName) override {
    // Recorded before the answer is decided, so refused questions are listed too. A null name
    // stands for the main folder.
    asked.push_back(subFolderName ? subFolderName : "<main>");
    if (!answer) return 0;
    std::string folder = subFolderName ? "/out/" + std::string(subFolderName) + "/" : "/out/";
    // strncpy fills the rest with NULs, so the short folder names used here are terminated.
    std::strncpy(buffer, folder.c_str(), kOutputFolderBufferSize - 1);
    return 1;
  }
  std::vector<std::string> asked;
  int32_t answer = 1;
};

class OutputNamesTest : public ::testing::Test {
 protected:
  // Makes a new object on each call, holding the addresses of the fixture's members. It therefore
  // sees whatever the test has set in them by then.
  C_OutputNames Names() {
    return C_OutputNames(&host, &project, "/work/Songs/Demo.vprj", &internal, &external,
                         &definitions);
  }

  FolderHost host;
  buildtest::Project project;  // intermediate folder "/tmp/"
  buildtest::Folder internal{"[Internal Asm Folder]"};
  SubFolders external{"External"};
  SubFolders definitions{"ExtDefinitions"};
};

struct S_ExternalCase {
  const char* label;
  bool subFolders;
  int32_t selected;
  const char* folderName;
  const char* outputFolder;
  const char* objectName;
  const char* equationBase;
};

TEST_F(OutputNamesTest, ExternalNamesFollowTheActiveSubFolder) {
  const S_ExternalCase cases[] = {
      {"no sub-folders", false, -1, "External", "/out/External/",
       "/out/External/mainExternal.asm", "/out/External/Demo_External_equ"},
      {"no sub-folders, stale selection", false, 0, "External", "/out/External/",
       "/out/External/mainExternal.asm", "/out/External/Demo_External_equ"},
      {"active Song1", true, 0, "Song1", "/out/Song1/", "/out/Song1/main_Song1.asm",
       "/out/Song1/Demo_Song1_equ"},
      {"active Song2", true, 1, "Song2", "/out/Song2/", "/out/Song2/main_Song2.asm",
       "/out/Song2/Demo_Song2_equ"},
      {"sub-folders, none selected", true, -1, "External", "/out/External/",
       "/out/External/mainExternal.asm", "/out/External/Demo_External_equ"},
  };
  // A selection counts only if it points to an existing sub-folder; otherwise the external
  // folder's own name is used, as in the row with the stale index.
  for (const S_ExternalCase& c : cases) {
    SCOPED_TRACE(c.label);
    SubFolders folder("External");
    if (c.subFolders) {
      folder.Add("Song1", {});
      folder.Add("Song2", {});
    }
    folder.selected = c.selected;
    C_OutputNames names(&host, &project, "/work/Songs/Demo.vprj", &internal, &folder, nullptr);
    C_CUString text;
    names.GetExternalFolderName(text);
    EXPECT_EQ(text, c.folderName);
    EXPECT_EQ(names.GetExternalOutputFolder(text), 1);
    EXPECT_EQ(text, c.outputFolder);
    // The folder part of the source path is dropped and its extension kept. Note the difference in
    // the joined name: an active sub-folder is added with an underscore, "main_Song1", but the
    // folder itself without one, "mainExternal". The equation base has the underscore in both
    // cases.
    names.GetExternalObjectName("/work/Songs/src/main.asm", text);
    EXPECT_EQ(text, c.objectName);
    names.GetExternalEquationBase(text);
    EXPECT_EQ(text, c.equationBase);
  }
}

TEST_F(OutputNamesTest, InternalNamesComeFromTheMainOutputFolder) {
  C_OutputNames names = Names();
  C_CUString text;
  EXPECT_EQ(names.GetInternalOutputFolder(text), 1);
  EXPECT_EQ(text, "/out/");
  names.GetInternalEquationBase(text);
  EXPECT_EQ(text, "/out/Demo_equ");
  // The equation base asks the host again instead of keeping the first answer, so a changed output
  // folder is picked up by the next call.
  EXPECT_EQ(host.asked, (std::vector<std::string>{"<main>", "<main>"}));
  EXPECT_EQ(names.GetProjectBaseName(), "Demo");
}

TEST_F(OutputNamesTest, AHostWithoutAnOutputFolderGivesNone) {
  host.answer = 0;
  C_OutputNames names = Names();
  // On failure the text is emptied, not left as it was, so a caller that ignores the result cannot
  // go on with an old folder.
  C_CUString text = "stale";
  EXPECT_EQ(names.GetInternalOutputFolder(text), 0);
  EXPECT_EQ(text, "");
  EXPECT_EQ(names.GetExternalOutputFolder(text), 0);
  EXPECT_EQ(text, "");
  C_OutputNames hostless(nullptr, &project, "/p/Demo.vprj", &internal, nullptr, nullptr);
  EXPECT_EQ(hostless.GetInternalOutputFolder(text), 0);
}

// A host that fills the whole buffer without a terminator.
class OverlongHost : public I_OutputFolderHost {
 public:
  int32_t GetOutputFolder(char* buffer, const char*) override {
    // Overwrites the caller's last byte as well, so a terminator set there before the call would
    // be lost.
    std::memset(buffer, 'x', kOutputFolderBufferSize);
    return 1;
  }
};

TEST_F(OutputNamesTest, AnUnterminatedAnswerIsCutAtTheBuffer) {
  OverlongHost overlong;
  C_OutputNames names(&overlong, &project, "/p/Demo.vprj", &internal, nullptr, nullptr);
  C_CUString text;
  EXPECT_EQ(names.GetInternalOutputFolder(text), 1);
  // The last byte is given up for the NUL, which leaves one character less than the buffer size.
  EXPECT_EQ(text.size(), I_OutputFolderHost::kOutputFolderBufferSize - 1);
}

TEST_F(OutputNamesTest, ActiveSubFolderIndexAndFiles) {
  external.Add("Song1", {"a.asm", "b.asm"});
  external.Add("Song2", {"c.asm"});
  // Starts at 7 so that the -1 below must have been written by the call; a failure does not leave
  // the old index in place.
  int32_t index = 7;
  EXPECT_EQ(C_OutputNames::GetActiveSubFolderIndex(&external, index), 0);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(C_OutputNames::GetActiveSubFolderIndex(nullptr, index), 0);
  EXPECT_EQ(C_OutputNames::GetActiveSubFolderIndex(&internal, index), 0);  // no sub-folders

  C_CUStringList files;
  // The files are appended: this entry stays first, and the list goes from one to three once Song1
  // is active.
  files.Add("kept");
  C_OutputNames::GetActiveSubProjectFiles(&external, &files);  // none selected
  EXPECT_EQ(files.GetCount(), 1);

  external.selected = 0;
  EXPECT_EQ(C_OutputNames::GetActiveSubFolderIndex(&external, index), 1);
  EXPECT_EQ(index, 0);
  C_OutputNames::GetActiveSubProjectFiles(&external, &files);
  ASSERT_EQ(files.GetCount(), 3);
  EXPECT_STREQ(files.GetAt(1), "a.asm");
  EXPECT_STREQ(files.GetAt(2), "b.asm");

  // With two sub-folders the valid indexes are 0 and 1, so 2 must be refused just like -1.
  external.selected = 2;  // past the last sub-folder
  EXPECT_EQ(C_OutputNames::GetActiveSubFolderIndex(&external, index), 0);
  EXPECT_EQ(index, -1);
}

TEST_F(OutputNamesTest, TheExternalDefinitionFileIsTheOnlyFileOfTheMatchingSubProject) {
  external.Add("Song1", {});
  external.Add("Song2", {});
  external.Add("Song3", {});
  // The index selected in the external folder is used to look up the definitions; their own
  // selection stays at -1 throughout. With only two sub-folders here, the third external one has
  // no counterpart.
  definitions.Add("Song1", {"/d/Song1.nres"});
  definitions.Add("Song2", {"/d/Song2.nres", "/d/Extra.nres"});
  struct {
    int32_t selected;
    int found;
    const char* file;
  } const cases[] = {
      {0, 1, "/d/Song1.nres"},
      {1, 0, "stale"},   // two files
      {2, 0, "stale"},   // no sub-project at that index
      {-1, 0, "stale"},  // no active sub-folder
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    external.selected = c.selected;
    // Unlike the output folders, this text keeps its old content when no file is found.
    C_CUString file = "stale";
    EXPECT_EQ(Names().GetExternalDefinitionFile(file), c.found);
    EXPECT_EQ(file, c.file);
  }
  // Without sub-folders in the external folder there is none.
  SubFolders flat("External");
  C_OutputNames names(&host, &project, "/p/Demo.vprj", &internal, &flat, &definitions);
  C_CUString file;
  EXPECT_EQ(names.GetExternalDefinitionFile(file), 0);
  C_OutputNames noDefinitions(&host, &project, "/p/Demo.vprj", &internal, &external, nullptr);
  // Selects a valid sub-folder, so the absent definitions folder is what makes the next call fail.
  external.selected = 0;
  EXPECT_EQ(noDefinitions.GetExternalDefinitionFile(file), 0);
}

TEST_F(OutputNamesTest, GeneratedSourcesLieInTheIntermediateFolder) {
  C_OutputNames names = Names();
  C_CUString text;
  // The second argument picks the file: 1 gives the generated source and 0 the object made from
  // it, both in the project's intermediate folder.
  names.GetSysClkName(text, 1);
  EXPECT_EQ(text, "/tmp/SysClk.asm.app");
  names.GetSysClkName(text, 0);
  EXPECT_EQ(text, "/tmp/SysClk.oc");
  names.GetPlayIndexName(text, 1);
  EXPECT_EQ(text, "/tmp/NV_PlayIndex.asm.app");
  names.GetPlayIndexName(text, 0);
  EXPECT_EQ(text, "/tmp/NV_PlayIndex.oc");
}

TEST(UsesSynthesisLibrary, NeedsTheFlagAndAFile) {
  EXPECT_EQ(C_OutputNames::UsesSynthesisLibrary(1, "/lib/ZSyn.lib"), 1);
  EXPECT_EQ(C_OutputNames::UsesSynthesisLibrary(1, ""), 0);
  EXPECT_EQ(C_OutputNames::UsesSynthesisLibrary(1, nullptr), 0);
  EXPECT_EQ(C_OutputNames::UsesSynthesisLibrary(0, "/lib/ZSyn.lib"), 0);
}

}  // namespace

TEST(JoinDefinitionName, WorksOnTheFileNamePartAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* path;
    const char* definition;
    // Null keeps the extension of `path`; otherwise this one replaces it, dot included.
    const char* extension;
    // Counts bytes including the NUL. If the joined name does not fit, the answer is 0 and the
    // result is left untouched, not cut short.
    size_t capacity;
    int answer;
    const char* result;
  };
  // The folder comes from the path, while the definition gives just its bare name: "/p/main.asm"
  // with "/res/songs.nres" and ".oc" becomes "/p/main_songs.oc".
  const Case cases[] = {
      {"main.asm", "songs.nres", nullptr, 260, 1, "main_songs.asm"},
      {"/p/main.asm", "/res/songs.nres", ".oc", 260, 1, "/p/main_songs.oc"},
      // A "." in a folder is no extension; a name without one is appended to.
      {"/p.v2/out", "songs.nres", nullptr, 260, 1, "/p.v2/out_songs"},
      // The same name, case ignored, takes nothing; nor does an empty one.
      {"/p/Songs.asm", "songs.nres", nullptr, 260, 1, "/p/Songs.asm"},
      {"/p/Songs.asm", "songs.nres", ".oc", 260, 1, "/p/Songs.oc"},
      {"/p/main.asm", "", nullptr, 260, 1, "/p/main.asm"},
      // "main_songs.asm" and its NUL need 15 bytes.
      {"main.asm", "songs.nres", nullptr, 15, 1, "main_songs.asm"},
      {"main.asm", "songs.nres", nullptr, 14, 0, "untouched"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.definition);
    C_CUString result = "untouched";
    EXPECT_EQ(C_OutputNames::JoinDefinitionName(c.path, c.definition, c.extension, c.capacity,
                                                result),
              c.answer);
    EXPECT_EQ(result, c.result);
  }
}
