// The project file list: its order, each file once in its first spelling,
// a shared include after the first source's object, and the ".Fix" copy
// last before the repeats go.
#include "engine/ProjectFileList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Texts(const C_CUStringList& list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < list.GetCount(); ++i) texts.emplace_back(list.GetAt(i));
  return texts;
}

void Fill(std::vector<std::string>& list, const std::vector<std::string>& texts) {
  list.insert(list.end(), texts.begin(), texts.end());
}

// A project of two sources that share an include, with a resource folder,
// a template, a resource binary, an equation object and the clock object.
struct ProjectOfTwoSources {
  ProjectOfTwoSources() {
    source.folderFiles = [this](int32_t kind, std::vector<std::string>& files) { Fill(files, folders[kind]); };
    source.objectOf = [](const char* file) {
      return C_CUString(C_CUFilePath(file).GetPathWithoutExt() + ".oc");
    };
    source.includesOf = [this](const char* file, std::vector<std::string>& files) {
      Fill(files, includes[file]);
    };
    source.resourceFiles = [](std::vector<std::string>& files) { files.push_back("/p/Output/Hello.bin"); };
    source.equationObjects = [](std::vector<std::string>& files) { files.push_back("/p/Output/Demo_equ.oc"); };
    source.clockObject = [](std::vector<std::string>& files) { files.push_back("/p/Output/SysClk.oc"); };
    source.synthesisLibrary = [this]() { return C_CUString(synthesisLibrary.c_str()); };
    source.linkLibraries = [](std::vector<std::string>& files) { files.push_back("/p/lib/Keys.lib"); };
    source.fixedCodeCopy = [this]() { return C_CUString(fixedCopy.c_str()); };
  }

  ProjectFileSource source;
  std::map<int32_t, std::vector<std::string>> folders = {
      {0, {"/p/Main.asm", "/p/Song.asm"}}, {1, {"/p/Demo.nres"}}, {3, {"/p/Demo.loc"}}};
  std::map<std::string, std::vector<std::string>> includes = {
      {"/p/Main.asm", {"/p/Shared.inc", "/p/Main.inc"}},
      {"/p/Song.asm", {"/p/SHARED.INC", "/p/Song.inc"}}};
  std::string synthesisLibrary = "/lib/ZSynK640x.lib";
  std::string fixedCopy = "/p/Output/Demo.Fix";
};

TEST(ProjectFileList, SourcesObjectsAndIncludesInOrderEachOnce) {
  ProjectOfTwoSources project;
  C_CUStringList list;
  list.Add("stale");
  CollectProjectFiles(project.source, list);
  const std::vector<std::string> expected = {
      "/p/Main.asm",        "/p/Song.asm",         "/p/Main.oc",         "/p/Shared.inc",
      "/p/Main.inc",        "/p/Song.oc",          "/p/Song.inc",        "/p/Demo.nres",
      "/p/Demo.loc",        "/p/Output/Hello.bin", "/p/Output/Demo_equ.oc", "/p/Output/SysClk.oc",
      "/lib/ZSynK640x.lib", "/p/lib/Keys.lib",     "/p/Output/Demo.Fix"};
  EXPECT_EQ(Texts(list), expected);
}

TEST(ProjectFileList, TheFixCopyComesLastAndARepeatKeepsItsFirstSpelling) {
  ProjectOfTwoSources project;
  // The frozen copy spelled like a source in another case: the source's
  // spelling stays, in the source's place.
  project.fixedCopy = "/P/MAIN.ASM";
  project.synthesisLibrary = "";  // an empty option is still an entry
  C_CUStringList list;
  CollectProjectFiles(project.source, list);
  const std::vector<std::string> texts = Texts(list);
  EXPECT_EQ(texts.front(), "/p/Main.asm");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "/P/MAIN.ASM"), 0);
  EXPECT_EQ(texts.back(), "/p/lib/Keys.lib");
  EXPECT_EQ(std::count(texts.begin(), texts.end(), ""), 1);
}

TEST(ProjectFileList, ACueWeaveProjectListsItsCueWeaveFilesInsteadOfObjects) {
  ProjectOfTwoSources project;
  project.source.projectMode = 2;
  project.folders[0] = {"/p/Demo.cwf"};
  project.source.cueWeaveFiles = [](std::vector<std::string>& files) {
    files.push_back("/p/Demo.cwf");
    files.push_back("/p/CWTable.h");
    files.push_back("/p/CWParam.h");
  };
  C_CUStringList list;
  CollectProjectFiles(project.source, list);
  const std::vector<std::string> texts = Texts(list);
  const std::vector<std::string> head(texts.begin(), texts.begin() + 4);
  EXPECT_EQ(head, (std::vector<std::string>{"/p/Demo.cwf", "/p/CWTable.h", "/p/CWParam.h",
                                            "/p/Demo.nres"}));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "/p/Demo.oc"), 0);
}

// Many sources, so that the set of listed names grows many times over:
// each shared include is listed once, in its first spelling, right after
// the object of the first source that includes it; only ASCII letters
// fold, so names that differ in other bytes stay apart.
TEST(ProjectFileList, ManySourcesKeepEveryFirstSpellingOnce) {
  ProjectOfTwoSources project;
  std::vector<std::string>& sources = project.folders[0];
  sources.clear();
  const int count = 3000;
  for (int i = 0; i < count; ++i) {
    const std::string name = "/p/Src" + std::to_string(i) + ".asm";
    sources.push_back(name);
    const std::string shared = "/p/inc/Shared" + std::to_string(i / 3) + ".inc";
    std::string spelled = shared;
    if (i % 3 == 1) std::transform(spelled.begin(), spelled.end(), spelled.begin(), ::toupper);
    project.includes[name] = {spelled, i % 3 == 2 ? "/p/inc/\xC9t\xE9.inc" : "/p/inc/\xE9t\xE9.inc"};
  }
  C_CUStringList list;
  CollectProjectFiles(project.source, list);
  const std::vector<std::string> texts = Texts(list);
  // Sources, each one's object, 1,000 shared includes, the two accented
  // names, then the eight files of the other steps.
  EXPECT_EQ(texts.size(), static_cast<size_t>(count + count + count / 3 + 2 + 8));
  for (int group = 0; group < count / 3; ++group) {
    const std::string shared = "/p/inc/Shared" + std::to_string(group) + ".inc";
    const auto at = std::find(texts.begin(), texts.end(), shared);
    ASSERT_NE(at, texts.end()) << shared;
    EXPECT_EQ(*(at - 1), "/p/Src" + std::to_string(group * 3) + ".oc");
  }
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "/p/inc/\xE9t\xE9.inc"), 1);
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "/p/inc/\xC9t\xE9.inc"), 1);
}

// The first sources include nothing and the later ones many files each, so
// that the list outgrows what its first sources suggested: every file still
// comes once, in order, and a repeat in capitals, of a file listed early or
// late, adds nothing.
TEST(ProjectFileList, LaterSourcesIncludingFarMoreThanTheFirstKeepEveryFileOnce) {
  ProjectOfTwoSources project;
  std::vector<std::string>& sources = project.folders[0];
  sources.clear();
  project.includes.clear();
  const int count = 400, quiet = 100, perSource = 25;
  for (int i = 0; i < count; ++i) sources.push_back("/p/Src" + std::to_string(i) + ".asm");
  std::vector<std::string> expected = sources;
  for (int i = 0; i < count; ++i) {
    expected.push_back("/p/Src" + std::to_string(i) + ".oc");
    if (i < quiet) continue;
    std::vector<std::string>& own = project.includes[sources[i]];
    for (int k = 0; k < perSource; ++k) {
      own.push_back("/p/inc/I" + std::to_string(i) + "_" + std::to_string(k) + ".inc");
      expected.push_back(own.back());
    }
    // Again in capitals: an object listed long before, the previous
    // source's first include, this source's own object and first include.
    own.push_back("/P/SRC" + std::to_string(i - quiet) + ".OC");
    if (i > quiet) own.push_back("/P/INC/I" + std::to_string(i - 1) + "_0.INC");
    own.push_back("/P/SRC" + std::to_string(i) + ".OC");
    own.push_back("/P/INC/I" + std::to_string(i) + "_0.INC");
  }
  expected.insert(expected.end(), {"/p/Demo.nres", "/p/Demo.loc", "/p/Output/Hello.bin",
                                   "/p/Output/Demo_equ.oc", "/p/Output/SysClk.oc", "/lib/ZSynK640x.lib",
                                   "/p/lib/Keys.lib", "/p/Output/Demo.Fix"});
  C_CUStringList list;
  CollectProjectFiles(project.source, list);
  EXPECT_EQ(Texts(list), expected);
}

}  // namespace
