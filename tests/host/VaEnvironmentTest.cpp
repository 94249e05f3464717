// The command-line host's environment: the linked program's extension by
// chip, and the output-file list that the build registers names in.
#include "host/VaEnvironment.h"
#include "host/VaProject.h"

#include "common/CUIniFile.h"
#include "common/ScratchFolder.h"
#include "platform/File.h"
#include "project/ModuleStatInfoMgr.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

TEST(VaEnvironmentTest, AnOtpPartLinksIntoTheChipObjectImage) {
  const struct {
    const char* chip;
    const char* kind;
  } cases[] = {{"K630LP320", ".obj"}, {"K720LP322", ".obj"}, {"K640L330", ".bin"}, {"K630H320", ".bin"}};
  for (const auto& c : cases) {
    ScratchFolder scratch;
    const std::string path = scratch.Write("P.prj", std::string("[Project]\nChipName = ") + c.chip + "\n");
    C_CUIniFile project(path.c_str());
    ASSERT_TRUE(project.Load());
    C_VaEnvironment env(project, scratch.Path(), va::test::BinDir());
    char kind[16] = {};
    env.FolderOfKind(kFolderInternalSource)->GetProgramKindText(kind, sizeof kind);
    EXPECT_STREQ(kind, c.kind) << c.chip;
    char extensions[32] = {};
    env.FolderOfKind(kFolderInternalSource)->GetOutputExtensions(extensions, sizeof extensions);
    EXPECT_STREQ(extensions, c.kind) << c.chip;
  }
}

TEST(VaEnvironmentTest, AFileIsListedOnceWhateverItsCase) {
  ScratchFolder scratch;
  const std::string path = scratch.Write("P.prj", "[Project]\nChipName = K640L330\n");
  C_CUIniFile project(path.c_str());
  ASSERT_TRUE(project.Load());
  C_VaEnvironment env(project, scratch.Path(), va::test::BinDir());
  EXPECT_EQ(env.AddFile("/p/Demo.frm", -1, -1), 1);
  EXPECT_EQ(env.AddFile("/p/DEMO.FRM", -1, -1), 0);
  EXPECT_EQ(env.GetOutputFiles()->GetCount(), 1);
  EXPECT_EQ(env.WithdrawFile("/p/demo.frm", -1, -1), 1);
  EXPECT_EQ(env.GetOutputFiles()->GetCount(), 0);
}

namespace {

void SetSeconds(const std::string& path, int64_t seconds) {
  platform::FileTime time;
  time.seconds = seconds;
  ASSERT_TRUE(platform::SetFileTime(path, time));
}

// The environment of a project "P.prj" in a scratch folder.
class ScratchProject {
 public:
  explicit ScratchProject(const std::string& text = "[Project]\nChipName = K640L330\n")
      : project(scratch.Write("P.prj", text).c_str()) {
    EXPECT_TRUE(project.Load());
    env = std::make_unique<C_VaEnvironment>(project, scratch.Path(), va::test::BinDir());
  }
  const std::string& Folder() const { return scratch.Path(); }
  // Writes the dependency record "P.dep" and reads it; its path.
  std::string LoadRecord(const std::string& text) {
    const std::string path = scratch.Write("P.dep", text);
    S_VaBuildMarks marks;
    EXPECT_EQ(env->LoadDependencyRecord(path, marks), 1);
    return path;
  }

  ScratchFolder scratch;
  C_CUIniFile project;
  std::unique_ptr<C_VaEnvironment> env;
};

// A list the environment hands out, read as the build reads it: the size
// first, then the text into a buffer of that size, whatever the length of
// the paths.
template <typename Ask>
std::vector<std::string> ListOf(Ask ask) {
  const int32_t size = ask(nullptr, 0);
  std::vector<char> text(static_cast<size_t>(size > 2 ? size : 2), '\0');
  const int32_t n = ask(text.data(), size);
  std::vector<std::string> items;
  for (const char* at = text.data(); n > 0 && *at; at += std::strlen(at) + 1) items.push_back(at);
  return items;
}

// The used files that the environment keeps for the source, as its record
// writes them (the build is handed only those that exist).
std::vector<std::string> UsedFiles(ScratchProject& p, const char* source) {
  const std::string path = p.Folder() + "kept.dep";
  EXPECT_EQ(p.env->SaveDependencyRecord(path, S_VaBuildMarks{}, true), 1);
  std::string text;
  EXPECT_TRUE(platform::ReadWholeFile(path, &text));
  VaDependencyMap records;
  S_VaBuildMarks marks;
  EXPECT_TRUE(ParseVaDependencyRecord(text, records, marks));
  std::vector<std::string> items;
  const auto found = records.find(source);
  if (found == records.end()) return items;
  for (const VaSharedPath& file : found->second.usedFiles) items.push_back(*file);
  return items;
}

}  // namespace

// A source whose object is current still counts as out of date while a
// hub is set that lacks the statistics the record says it fed; without a
// hub (the up-to-date check) only the file times count.
TEST(VaEnvironmentTest, ASourceThatFedTheHubIsOutOfDateForAHubWithoutItsStatistics) {
  const struct {
    const char* noted;      // the record's statistics line, or null
    const char* hubHolds;   // the file the hub has statistics of, or null
    bool hubSet;
    int32_t expected;
  } cases[] = {
      {"a.asm", nullptr, true, 1},    // fed the hub, a fresh hub lacks it
      {"a.asm", "A.ASM", true, 0},    // the hub holds it, whatever the case
      {"a.asm", nullptr, false, 0},   // the check without a hub: times only
      {nullptr, nullptr, true, 0},    // never fed the hub
      {"a.inc", "a.asm", true, 1},    // an include fed it: the source's own do not count
      {"a.inc", "a.inc", true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.noted ? c.noted : "-") + " " + (c.hubHolds ? c.hubHolds : "-") +
                 (c.hubSet ? " hub" : ""));
    ScratchProject p;
    const std::string folder = p.Folder();
    const std::string source = p.scratch.Write("a.asm", "\tNOP\n");
    p.scratch.Write("a.inc", "");
    const std::string object = p.scratch.Write("a.oc", "object");
    SetSeconds(source, 1600000000);
    SetSeconds(folder + "a.inc", 1600000000);
    SetSeconds(object, 1600000100);
    std::string record = "VaCmd dependency record 2\nsource\t" + source + "\ninclude\t" + folder +
                         "a.inc\n";
    if (c.noted) record += "statistics\t" + folder + c.noted + "\n";
    p.LoadRecord(record + "end\n");
    C_ModuleStatInfoMgr hub;
    if (c.hubHolds) {
      ASSERT_NE(hub.AddResInfo("/s/Hello.wav", (folder + c.hubHolds).c_str(), 3), nullptr);
    }
    p.env->SetHubCheck(c.hubSet ? &hub : nullptr);
    EXPECT_EQ(p.env->IsOutputOutOfDate(source.c_str(), object.c_str()), c.expected);
  }
}

// After a good build the notes are what the hub holds; after a failed one
// (or a compile) nothing noted is dropped, so that a source the failed
// build never reached is still translated again.
TEST(VaEnvironmentTest, TheHubsStatisticsAreNotedExactlyOnlyAfterAGoodBuild) {
  ScratchProject p;
  const std::string folder = p.Folder();
  const std::string recordPath = p.LoadRecord(
      "VaCmd dependency record 2\nsource\t" + folder + "a.asm\nstatistics\t" + folder +
      "a.asm\nsource\t" + folder + "b.asm\ninclude\t" + folder + "b.inc\nend\n");
  C_VaEnvironment& env = *p.env;
  const S_VaBuildMarks marks;
  C_ModuleStatInfoMgr hub;
  ASSERT_NE(hub.AddResInfo("/s/Kick.wav", (folder + "B.INC").c_str(), 2), nullptr);
  std::string text;
  env.NoteHubStatistics(hub, false);
  ASSERT_EQ(env.SaveDependencyRecord(recordPath, marks, false), 1);
  ASSERT_TRUE(platform::ReadWholeFile(recordPath, &text));
  // Both notes: a.asm's kept, b.inc's (the include's own path) added.
  EXPECT_NE(text.find("statistics\t" + folder + "a.asm\n"), std::string::npos) << text;
  EXPECT_NE(text.find("include\t" + folder + "b.inc\nstatistics\t" + folder + "b.inc\n"),
            std::string::npos)
      << text;
  env.NoteHubStatistics(hub, true);
  ASSERT_EQ(env.SaveDependencyRecord(recordPath, marks, false), 1);
  ASSERT_TRUE(platform::ReadWholeFile(recordPath, &text));
  EXPECT_EQ(text.find("statistics\t" + folder + "a.asm\n"), std::string::npos) << text;
  EXPECT_NE(text.find("statistics\t" + folder + "b.inc\n"), std::string::npos) << text;
}

// The current entry (slot 30 with -1) of a folder that holds one file, the
// locate template or the instrument table, is that file; an index names
// the file at it.
TEST(VaEnvironmentTest, AFoldersCurrentEntryIsItsFirstFile) {
  ScratchProject p("[Project]\nChipName = K640L330\n[Template Folder]\nFile1 = P.loc\nFile2 = Q.loc\n");
  C_VaFolder* templates = p.env->FolderOfKind(kFolderTemplate);
  C_VaFolder* empty = p.env->FolderOfKind(kFolderExternalSubProject);
  const struct {
    C_VaFolder* folder;
    int32_t index;
    const char* expected;  // null: no entry
  } cases[] = {
      {templates, -1, "P.loc"}, {templates, 0, "P.loc"}, {templates, 1, "Q.loc"},
      {templates, 2, nullptr},  {templates, -2, nullptr}, {empty, -1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    const char* entry = c.folder->GetCurrentEntry(c.index, 0);
    if (!c.expected) {
      EXPECT_EQ(entry, nullptr);
    } else {
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(std::string(entry), p.Folder() + c.expected);
    }
  }
  EXPECT_EQ(templates->HasCurrentEntry(), 1);
  EXPECT_EQ(empty->HasCurrentEntry(), 0);
}

// A folder finds its own text of a file however the path names it, and
// keeps finding the right text as its lists change between questions: a
// removal and an addition that leave the count as it was, a file added to
// a sub-folder's list through the list handed out, a new sub-folder.
// Slot 31 answers only for the folder's own list.
TEST(VaEnvironmentTest, AFolderFindsItsFilesAsItsListsChange) {
  ScratchProject p("[Project]\nChipName = K640L330\n"
                   "[Internal Asm Folder]\nFile1 = A.asm\nFile2 = sub/B.asm\nFile3 = ./a.ASM\n"
                   "UserSubFolder1 = Extra\n"
                   "[Internal Asm Folder - Extra]\nFile1 = S.asm\n");
  C_VaFolder* folder = p.env->FolderOfKind(kFolderInternalSource);
  const std::string dir = p.Folder();
  for (const char* name : {"A.asm", "sub/B.asm", "C.asm", "S.asm", "T.asm", "U.asm"}) p.scratch.Write(name, "\n");
  auto listed = [&](const std::string& path) {
    const char* text = folder->ListedPathOf(path);
    return text ? std::string(text) : std::string("-");
  };
  const struct {
    std::string asked;
    std::string expected;  // "-": not listed
  } before[] = {
      {dir + "A.asm", dir + "A.asm"},             // the first listing of a path wins
      {dir + "sub/../a.asm", dir + "A.asm"},      // ".." and case do not matter
      {dir + "SUB/b.asm", dir + "sub/B.asm"},
      {dir + "S.asm", dir + "S.asm"},             // a sub-folder's file
      {dir + "C.asm", "-"},
  };
  for (const auto& c : before) EXPECT_EQ(listed(c.asked), c.expected) << c.asked;
  EXPECT_EQ(folder->ContainsFile((dir + "a.asm").c_str()), 1);
  EXPECT_EQ(folder->ContainsFile((dir + "S.asm").c_str()), 0);

  // The same count of files, another file.
  ASSERT_EQ(folder->RemoveFile("sub/B.asm", -1), 1);
  ASSERT_EQ(folder->AddFile("C.asm", -1), 1);
  EXPECT_EQ(listed(dir + "sub/B.asm"), "-");
  EXPECT_EQ(listed(dir + "c.asm"), dir + "C.asm");
  EXPECT_EQ(folder->ContainsFile((dir + "C.asm").c_str()), 1);
  // Through the list handed out, and in a sub-folder made later.
  folder->GetSubFolderFiles(0)->Add((dir + "T.asm").c_str());
  EXPECT_EQ(listed(dir + "T.asm"), dir + "T.asm");
  ASSERT_EQ(folder->AddSubFolder("Later"), 1);
  folder->GetSubFolderFiles(1)->Add((dir + "U.asm").c_str());
  EXPECT_EQ(listed(dir + "U.asm"), dir + "U.asm");
  ASSERT_EQ(folder->RemoveSubFolder(0), 1);
  EXPECT_EQ(listed(dir + "S.asm"), "-");
  EXPECT_EQ(listed(dir + "U.asm"), dir + "U.asm");
}

// The record answers for a source named in another case than it was
// recorded in, and the output is out of date when the source or any
// include or data file it names is newer, or gone (a renamed or removed
// file: the record no longer fits, and the build is not handed the path).
TEST(VaEnvironmentTest, TheRecordAnswersWhateverTheCaseAndEachNewerInputCounts) {
  const struct {
    const char* what;
    const char* asked;          // the source as the build names it
    int64_t source, include, data, output;  // seconds; 0: the file is not there
    int32_t expected;
  } cases[] = {
      {"all older", "a.asm", 100, 100, 100, 200, 0},
      {"asked in another case", "A.ASM", 100, 100, 100, 200, 0},
      {"source newer", "A.asm", 300, 100, 100, 200, 1},
      {"include newer", "a.ASM", 100, 300, 100, 200, 1},
      {"data file newer", "a.asm", 100, 100, 300, 200, 1},
      {"include gone", "a.asm", 100, 0, 100, 200, 1},
      {"data file gone", "a.asm", 100, 100, 0, 200, 1},
      {"no output", "a.asm", 100, 100, 100, 0, 1},
      {"not recorded", "b.asm", 100, 100, 100, 200, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchProject p;
    const std::string folder = p.Folder();
    p.LoadRecord("VaCmd dependency record 2\nsource\t" + folder + "a.asm\ninclude\t" + folder +
                 "a.inc\nused\t" + folder + "a.wav\nend\n");
    const std::pair<const char*, int64_t> files[] = {
        {"a.asm", c.source}, {"b.asm", c.source}, {"a.inc", c.include},
        {"a.wav", c.data},   {"a.oc", c.output}};
    for (const auto& [name, seconds] : files) {
      if (seconds == 0) continue;
      SetSeconds(p.scratch.Write(name, "x"), 1600000000 + seconds);
    }
    const std::string source = folder + c.asked;
    const std::string output = folder + "a.oc";
    EXPECT_EQ(p.env->IsOutputOutOfDate(source.c_str(), output.c_str()), c.expected);
    if (std::string(c.asked) == "b.asm") continue;
    EXPECT_EQ(p.env->GetIncludedFiles(source.c_str(), nullptr, 0),
              c.include ? static_cast<int32_t>(folder.size() + 7) : 0);
    using Paths = std::vector<std::string>;
    EXPECT_EQ(ListOf([&](char* buffer, int32_t size) {
                return p.env->GetIncludedFiles(source.c_str(), buffer, size);
              }),
              c.include ? Paths{folder + "a.inc"} : Paths{});
    EXPECT_EQ(ListOf([&](char* buffer, int32_t size) {
                return p.env->GetDataDependencies(source.c_str(), buffer, size);
              }),
              c.data ? Paths{folder + "a.wav"} : Paths{});
  }
}

// The record is written in the order of its sources without regard to
// case, however they were recorded.
TEST(VaEnvironmentTest, TheRecordIsWrittenInTheOrderOfItsSources) {
  ScratchProject p;
  const std::string recordPath = p.LoadRecord("VaCmd dependency record 2\nend\n");
  for (const char* source : {"/p/c.asm", "/p/B.asm", "/p/a.asm", "/p/b.ASM"}) {
    p.env->TakeAsmResults(source, "", "");
  }
  ASSERT_EQ(p.env->SaveDependencyRecord(recordPath, S_VaBuildMarks{}, false), 1);
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(recordPath, &text));
  // The later spelling of one source replaces the earlier one.
  EXPECT_EQ(text,
            "VaCmd dependency record 5\nsource\t/p/a.asm\nsource\t/p/b.ASM\nsource\t/p/c.asm\nend\n");
}

// The assembler library hands its dependency paths upper-cased: each is
// kept with the names the disk gives its folders and file, whichever folder
// of the build it is in, and a folder made or a file renamed between runs
// of one build is found as it now is.
TEST(VaEnvironmentTest, DependencyPathsTakeTheNamesOnDisk) {
  ScratchProject p;
  ASSERT_TRUE(platform::CreateDirectories(p.Folder() + "Gen/Sub"));
  p.scratch.Write("Gen/Kick.wav", "x");
  p.scratch.Write("Gen/snare.Wav", "x");
  p.scratch.Write("Gen/Sub/Hat.wav", "x");
  auto upper = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string gen = p.Folder() + "Gen/";
  p.env->TakeAsmResults("/p/a.asm", "",
                        (upper(gen + "kick.wav") + "," + upper(gen + "SNARE.WAV") + "," +
                         upper(gen + "sub/hat.wav") + "," + upper(gen + "Gone.wav") + "," +
                         upper(p.Folder() + "New/x.wav"))
                            .c_str());
  EXPECT_EQ(UsedFiles(p, "/p/a.asm"),
            (std::vector<std::string>{gen + "Kick.wav", gen + "snare.Wav", gen + "Sub/Hat.wav",
                                      gen + "GONE.WAV", p.Folder() + "NEW/X.WAV"}));

  ASSERT_TRUE(platform::CreateDirectories(p.Folder() + "new"));
  p.scratch.Write("new/X.wav", "x");
  p.scratch.Write("Gen/gone.wav", "x");
  p.env->TakeAsmResults("/p/b.asm", "",
                        (upper(gen + "GONE.WAV") + "," + upper(p.Folder() + "New/x.wav")).c_str());
  EXPECT_EQ(UsedFiles(p, "/p/b.asm"),
            (std::vector<std::string>{gen + "gone.wav", p.Folder() + "new/X.wav"}));
}

// One list handed for many sources gives the same paths each time; a list
// that named a file not there yet is resolved again when it comes back,
// and the next build resolves every list afresh.
TEST(VaEnvironmentTest, AListHandedAgainIsResolvedAsTheFirstTimeWhileItsFilesAreKnown) {
  ScratchProject p;
  p.scratch.Write("Kick.wav", "x");
  const std::string dir = p.Folder();
  const std::string known = dir + "KICK.WAV", later = dir + "LATER.WAV";
  const std::string list = known + "," + later;
  p.env->TakeAsmResults("/p/a.asm", "", list.c_str());
  EXPECT_EQ(UsedFiles(p, "/p/a.asm"), (std::vector<std::string>{dir + "Kick.wav", later}));

  p.scratch.Write("Later.wav", "x");
  p.env->TakeAsmResults("/p/b.asm", "", list.c_str());
  EXPECT_EQ(UsedFiles(p, "/p/b.asm"), (std::vector<std::string>{dir + "Kick.wav", dir + "Later.wav"}));

  // Known now: the same list for another source, after the disk changed
  // the name's case, still gives what this build met.
  ASSERT_EQ(std::rename((dir + "Later.wav").c_str(), (dir + "later.WAV").c_str()), 0);
  p.env->TakeAsmResults("/p/c.asm", "", list.c_str());
  EXPECT_EQ(UsedFiles(p, "/p/c.asm"), (std::vector<std::string>{dir + "Kick.wav", dir + "Later.wav"}));

  // A new build forgets what the last one met.
  p.env->SetHubCheck(nullptr);
  p.env->TakeAsmResults("/p/d.asm", "", list.c_str());
  EXPECT_EQ(UsedFiles(p, "/p/d.asm"), (std::vector<std::string>{dir + "Kick.wav", dir + "later.WAV"}));
}

// A folder of many used files is listed once; each path still resolves as
// the disk resolves it on its own: a name held in two cases (the exact one
// when handed exactly), a file made after the listing, one removed after
// it (kept as handed, not a file), and names in another case.
TEST(VaEnvironmentTest, UsedFilesOfAListedFolderResolveAsEachPathAlone) {
  ScratchProject p;
  const std::string dir = p.Folder();
  std::string many;
  std::vector<std::string> manyResolved;
  for (int i = 10; i < 40; ++i) {
    const std::string name = "S" + std::to_string(i) + ".wav";
    p.scratch.Write(name, "x");
    many += (many.empty() ? "" : ",") + dir + "S" + std::to_string(i) + ".WAV";
    manyResolved.push_back(dir + name);
  }
  p.scratch.Write("Twin.wav", "x");
  p.scratch.Write("TWIN.wav", "x");
  p.scratch.Write("Gone.wav", "x");
  p.env->TakeAsmResults("/p/a.asm", "", many.c_str());
  EXPECT_EQ(UsedFiles(p, "/p/a.asm"), manyResolved);

  ASSERT_EQ(std::remove((dir + "Gone.wav").c_str()), 0);
  p.scratch.Write("Late.wav", "x");
  const struct {
    std::string handed;
    std::string resolved;
  } cases[] = {
      {dir + "Twin.wav", dir + "Twin.wav"},
      {dir + "TWIN.WAV", dir + "TWIN.wav"},
      {dir + "twin.wav", dir + "TWIN.wav"},
      {dir + "LATE.WAV", dir + "Late.wav"},
      {dir + "GONE.WAV", dir + "GONE.WAV"},
      {dir + "NEVER.WAV", dir + "NEVER.WAV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handed);
    // What the disk gives for the path alone, as the test's own check.
    ASSERT_EQ(platform::ResolvePathCase(c.handed), c.resolved);
    p.env->TakeAsmResults("/p/b.asm", "", c.handed.c_str());
    EXPECT_EQ(UsedFiles(p, "/p/b.asm"), std::vector<std::string>{c.resolved});
  }
  // The file removed after the listing is no known file: made again in
  // another case, it is found as it now is.
  p.scratch.Write("gONE.wav", "x");
  ASSERT_EQ(platform::ResolvePathCase(dir + "GONE.WAV"), dir + "gONE.wav");
  p.env->TakeAsmResults("/p/c.asm", "", (dir + "GONE.WAV").c_str());
  EXPECT_EQ(UsedFiles(p, "/p/c.asm"), std::vector<std::string>{dir + "gONE.wav"});
}

// The assembler library's lists: fields split at commas and semicolons,
// the blanks around each dropped, empty and blank fields left out; a path
// met again (here with other blanks) is the same path.
TEST(VaEnvironmentTest, DependencyListsSplitAtCommasAndSemicolonsWithoutBlanks) {
  ScratchProject p;
  p.scratch.Write("a.wav", "x");
  p.scratch.Write("b.wav", "x");
  const std::string a = p.Folder() + "a.wav", b = p.Folder() + "b.wav", c = p.Folder() + "c d.wav";
  struct Case {
    std::string list;
    std::vector<std::string> fields;
  } cases[] = {
      {a, {a}},
      {" " + a + " ;" + b + ",, \t ,\n" + c + "\t", {a, b, c}},
      {",;" + b + ";" + a + ";", {b, a}},
      {"\t" + a + "\n", {a}},
      {" \t\n", {}},
      {"", {}},
  };
  for (const Case& t : cases) {
    p.env->TakeAsmResults("/p/c.asm", "", t.list.c_str());
    EXPECT_EQ(UsedFiles(p, "/p/c.asm"), t.fields) << "list: " << t.list;
  }
}

// A path resolved through kept folders is the canonical path resolved in
// full, whatever links, cases, steps and missing names lie on the way, the
// first time a folder is met and every later time.
TEST(VaEnvironmentTest, APathResolvedThroughAKeptFolderIsItsCanonicalPath) {
  ScratchFolder scratch;
  const std::string dir = scratch.Path();
  ASSERT_TRUE(platform::CreateDirectory(dir + "real"));
  scratch.Write("real/a.asm", "\n");
  ASSERT_EQ(::symlink((dir + "real").c_str(), (dir + "linked").c_str()), 0);
  ASSERT_EQ(::symlink((dir + "real/a.asm").c_str(), (dir + "real/link.asm").c_str()), 0);
  char real[PATH_MAX];
  ASSERT_NE(::realpath((dir + "real").c_str(), real), nullptr);
  const std::string realA = std::string(real) + "/a.asm";
  const struct {
    std::string path;
    std::string expected;  // "": only equal to the full resolution
  } cases[] = {
      {dir + "real/a.asm", realA},
      {dir + "linked/a.asm", realA},       // through a linked folder
      {dir + "real/link.asm", realA},      // a link itself
      {dir + "linked/link.asm", realA},
      {dir + "linked/../real/a.asm", realA},
      {dir + "real/A.ASM", realA},         // another case
      {dir + "linked/missing.asm", std::string(real) + "/missing.asm"},
      {dir + "missing/a.asm", ""},
      {dir + "real/..", ""},
  };
  VaFolderPaths folders;
  for (int round = 0; round < 2; ++round) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.path);
      const std::string resolved = VaCanonicalPath(c.path, folders);
      EXPECT_EQ(resolved, VaCanonicalPath(c.path));
      if (!c.expected.empty()) {
        EXPECT_EQ(resolved, c.expected);
      }
    }
  }
}
