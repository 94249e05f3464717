#include "platform/File.h"
#include "platform/Path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace platform;

TEST(SplitPath, FollowsTheRuntimeSplitter) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"C:\\Work\\Demo\\main.asm", "C:", "\\Work\\Demo\\", "main", ".asm"},
      {"C:/Work/Demo/main.asm", "C:", "/Work/Demo/", "main", ".asm"},
      {"C:\\Work/Mixed\\main.asm", "C:", "\\Work/Mixed\\", "main", ".asm"},
      {"/home/u/proj/Voice.WAV", "", "/home/u/proj/", "Voice", ".WAV"},
      {"..\\lib\\util.inc", "", "..\\lib\\", "util", ".inc"},
      {"../lib/util.inc", "", "../lib/", "util", ".inc"},
      {"..", "", "", ".", "."},
      {"a/..", "", "a/", ".", "."},
      {"Makefile", "", "", "Makefile", ""},
      {"C:Makefile", "C:", "", "Makefile", ""},
      {"C:\\Work\\Demo\\", "C:", "\\Work\\Demo\\", "", ""},
      {"dir.v2\\sub.d/readme", "", "dir.v2\\sub.d/", "readme", ""},
      {"archive.tar.gz", "", "", "archive.tar", ".gz"},
      {".profile", "", "", "", ".profile"},
      {"name.", "", "", "name", "."},
      {"ROM:data\\voice.wav", "", "ROM:data\\", "voice", ".wav"},  // not a drive
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PathParts p = SplitPath(c.path);
    EXPECT_EQ(p.drive, c.drive);
    EXPECT_EQ(p.dir, c.dir);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.ext, c.ext);
    EXPECT_STREQ(PathExtensionOf(c.path), c.ext);
  }
  EXPECT_STREQ(PathExtensionOf(nullptr), "");
}

// Texts equal without regard to case hash alike, whatever their length
// (whole words of eight bytes, a part word, both); the letters' neighbours
// in the code table and bytes above 0x7F are not folded.
TEST(PathText, NoCaseHashAndEqualityFoldAsciiLettersOnly) {
  struct Case {
    std::string a, b;
    bool equal;
  } cases[] = {
      {"", "", true},
      {"a", "A", true},
      {"Main.AS", "main.as", true},                              // 7 bytes
      {"MAIN.ASM", "main.asm", true},                            // 8
      {"/P/Main.asm", "/p/MAIN.ASM", true},                      // 11
      {"/tmp/Proj/Output/S00001.OC", "/tmp/proj/output/s00001.oc", true},
      {"/tmp/proj/output/s00001.oc", "/tmp/proj/output/s00002.oc", false},
      {"/tmp/proj/output/s00001.oc", "/tmp/proj/output/s00001.o", false},
      {"abcdefgh", "abcdefgi", false},
      {"abcdefghX", "ABCDEFGHx", true},
      {"@[`{", "`{@[", false},
      {"@", "`", false},  // 0x40 and 0x60 are not a letter pair
      {"[", "{", false},
      {"Z", "z", true},
      {"\xC9", "\xE9", false},  // above 0x7F: not folded
      {"x\xC9y", "X\xC9Y", true},
  };
  const NoCaseHash hash;
  const NoCaseEqual equal;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " vs " + c.b);
    EXPECT_EQ(equal(c.a, c.b), c.equal);
    EXPECT_EQ(equal(c.b, c.a), c.equal);
    EXPECT_EQ(CompareNoCase(c.a.c_str(), c.b.c_str()) == 0, c.equal);
    if (c.equal) {
      EXPECT_EQ(hash(c.a), hash(c.b));
    }
  }
  // Names that differ in one character hash apart.
  EXPECT_NE(hash("/tmp/proj/S00001.asm"), hash("/tmp/proj/S00002.asm"));
  EXPECT_NE(hash("abcdefgh"), hash(std::string_view("abcdefgh\0", 9)));
}

TEST(PathText, CompareNoCaseFoldsAsciiOnlyAndComparesUnsignedBytes) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Main.ASM", "main.asm", 0},
      {"abc", "ABD", -1},
      {"abc", "ab", 1},
      {"", "", 0},
      {"_x", "ax", -1},   // '_' (0x5F) sorts before letters folded to lower case
      {"\xE9", "\xC9", 1},  // bytes above 0x7F are not folded, and are unsigned
      {"\xE9", "z", 1},
      {nullptr, "", 0},
      {nullptr, "a", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.a ? c.a : "(null)") << " vs " << c.b);
    int r = CompareNoCase(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
  }
  EXPECT_EQ(CompareNoCaseN("VOICE01.wav", "voice02.wav", 6), 0);
  EXPECT_LT(CompareNoCaseN("VOICE01.wav", "voice02.wav", 7), 0);
}

// The case-blind compare skips the bytes both texts share before it folds:
// its order is that of the plain folding walk wherever the texts first
// differ (within or past the first eight bytes, in case or in kind) and
// whatever their lengths.
TEST(PathText, CompareNoCaseSkipsTheSharedPrefixWithoutChangingTheOrder) {
  const char* const keys[] = {
      "",          "a",          "A",          "_",          "ab",        "aB_",
      "aBc",       "/p/snd/",    "/P/SND/",    "/p/snd/a",   "/p/snd/A",  "/p/snd/_",
      "/p/snd/ab", "/p/snd/Ab",  "/p/snd/a_b", "/p/snd/aab", "/p/SND/S0000001.wav",
      "/p/snd/s0000001.wav",     "/p/snd/s0000001.wav2",     "/p/snd/s0000010.wav",
      "/p/snd/s0000001.WAV",     "/p/snd/s000000\xC3\xA9.wav",
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const char* a : keys) {
    for (const char* b : keys) {
      EXPECT_EQ(sign(CompareNoCase(a, b)), sign(CompareNoCaseN(a, b, static_cast<size_t>(-1))))
          << '"' << a << "\" against \"" << b << '"';
    }
  }
  EXPECT_EQ(CompareNoCase(nullptr, ""), 0);
  EXPECT_LT(CompareNoCase(nullptr, "a"), 0);
  EXPECT_GT(CompareNoCase("a", nullptr), 0);
}

TEST(PathText, SameTextAndNativeForm) {
  EXPECT_TRUE(SamePathText("C:\\Work\\A.asm", "c:/work/a.ASM"));
  EXPECT_FALSE(SamePathText("C:\\Work\\A.asm", "C:\\Work\\A.as"));
  EXPECT_FALSE(SamePathText("a_b", "a/b"));

  struct Case {
    const char* path;
    const char* native;
    bool absolute;
  } cases[] = {
      {"C:\\Work\\main.asm", "/Work/main.asm", true},
      {"d:/x", "/x", true},
      {"C:rel\\x", "rel/x", false},
      {"..\\lib\\x.inc", "../lib/x.inc", false},
      {"/home/u", "/home/u", true},
      {"ROM:data\\v.wav", "ROM:data/v.wav", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ToNativePath(c.path), c.native);
    EXPECT_EQ(PathIsAbsolute(c.path), c.absolute);
  }
}

TEST(PathText, JoinSplitAndRename) {
  EXPECT_EQ(PathAppend("/a/b", "c.txt"), "/a/b/c.txt");
  EXPECT_EQ(PathAppend("/a/b/", "/c.txt"), "/a/b/c.txt");
  EXPECT_EQ(PathAppend("C:\\a\\", "c.txt"), "C:\\a\\c.txt");
  EXPECT_EQ(PathAppend("", "c.txt"), "c.txt");

  EXPECT_EQ(PathFolder("C:\\Work\\main.asm"), "C:\\Work\\");
  EXPECT_EQ(PathFolder("main.asm"), "");
  EXPECT_EQ(PathFileName("C:\\Work/main.asm"), "main.asm");
  EXPECT_EQ(PathFileName("/a/b/"), "");

  EXPECT_EQ(PathRenameExtension("C:\\Work\\B720x.dll", ".ini"), "C:\\Work\\B720x.ini");
  EXPECT_EQ(PathRenameExtension("dir.v2/readme", ".txt"), "dir.v2/readme.txt");
  EXPECT_EQ(PathRenameExtension("a.tar.gz", ""), "a.tar");
}

TEST(PathText, NormalizeRemovesDotStepsAndRepeatedSeparators) {
  struct Case {
    const char* path;
    const char* normal;
  } cases[] = {
      {"/a/./b//c/../d", "/a/b/d"},
      {"C:\\Work\\..\\Demo\\.\\x.asm", "C:/Demo/x.asm"},
      {"../../x", "../../x"},
      {"a/../../x", "../x"},
      {"/../x", "/x"},
      {"a/b/", "a/b/"},
      {"a/..", "."},
      {"/", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(NormalizePath(c.path), c.normal);
  }
}

// A new empty folder in the temporary folder (no trailing separator), or
// "" when none can be made.
std::string FreshFolder(const char* prefix) {
  std::string folder = GetTempFileName("", prefix);
  if (folder.empty() || unlink(folder.c_str()) != 0 || !CreateDirectory(folder)) return std::string();
  return folder;
}

// A small tree in a fresh temporary folder: Proj/Src/Main.ASM and
// Proj/src.bak, for resolving paths typed in another case.
class ResolvePathCaseTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = FreshFolder("va-path-");
    ASSERT_FALSE(root.empty());
    ASSERT_TRUE(CreateDirectories(root + "/Proj/Src"));
    ASSERT_TRUE(WriteWholeFile(root + "/Proj/Src/Main.ASM", "x"));
    ASSERT_TRUE(WriteWholeFile(root + "/Proj/src.bak", "x"));
  }
  void TearDown() override {
    DeleteFile(root + "/Proj/Src/Main.ASM");
    DeleteFile(root + "/Proj/src.bak");
    RemoveDirectory(root + "/Proj/Src");
    RemoveDirectory(root + "/Proj");
    RemoveDirectory(root);
  }
  std::string root;
};

TEST_F(ResolvePathCaseTest, MatchesEachComponentWithoutCase) {
  struct Case {
    std::string path;
    std::string resolved;
  } cases[] = {
      {root + "/Proj/Src/Main.ASM", root + "/Proj/Src/Main.ASM"},    // exact
      {root + "/PROJ/src/main.asm", root + "/Proj/Src/Main.ASM"},
      {"C:" + root + "\\proj\\SRC\\MAIN.asm", root + "/Proj/Src/Main.ASM"},
      {root + "/proj/SRC.BAK", root + "/Proj/src.bak"},
      {root + "/proj/src/", root + "/Proj/Src/"},
      {root + "/proj/src/../SRC.bak", root + "/Proj/Src/../src.bak"},
      {root + "/proj/src/New.asm", root + "/Proj/Src/New.asm"},      // new file
      {root + "/Proj/Src/MAIN.asm", root + "/Proj/Src/Main.ASM"},    // only the name differs
      {root + "/Proj/Src/New.asm", root + "/Proj/Src/New.asm"},
      {root + "/Proj/Src/main.asm/x", root + "/Proj/Src/Main.ASM/x"},  // below a file
      {root + "/proj/NewDir/sub/x.asm", root + "/Proj/NewDir/sub/x.asm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ResolvePathCase(c.path), c.resolved);
  }
}

TEST_F(ResolvePathCaseTest, ResolvesRelativePathsAgainstTheCurrentFolder) {
  std::string saved = GetCurrentDirectory();
  ASSERT_EQ(chdir(root.c_str()), 0);
  std::string resolved = ResolvePathCase("proj\\src\\main.asm");
  ASSERT_EQ(chdir(saved.c_str()), 0);
  EXPECT_EQ(resolved, "Proj/Src/Main.ASM");
}

// Made without the platform library, as another program would.
bool Touch(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  return fd >= 0 && close(fd) == 0;
}

// The names of a folder are remembered between look-ups; every look-up must
// still see what was made, renamed or removed since, at once (no waiting
// for a folder time to change), whether by plain system calls of this
// process or by another process.
class ResolveChangingFolderTest : public ::testing::Test {
protected:
  void SetUp() override {
    root = FreshFolder("va-names-");
    ASSERT_FALSE(root.empty());
    root += "/";
  }
  void TearDown() override {
    ASSERT_EQ(std::system(("rm -rf '" + root + "'").c_str()), 0);
  }
  std::string root;
};

TEST_F(ResolveChangingFolderTest, SeesEachChangeAtOnce) {
  ASSERT_EQ(mkdir((root + "Away").c_str(), 0755), 0);
  enum Action { kNone, kMake, kRename, kRemove, kMoveAway, kMakeFolder, kRemoveFolder };
  struct Step {
    Action action;
    const char* name;
    const char* to;
    const char* lookup;
    const char* resolved;
  } steps[] = {
      {kNone, "", "", "Notes.TXT", "Notes.TXT"},
      {kMake, "NOTES.txt", "", "notes.txt", "NOTES.txt"},
      {kRename, "NOTES.txt", "Notes.Txt", "notes.txt", "Notes.Txt"},
      {kMake, "notes.TXT", "", "NOTES.TXT", "Notes.Txt"},  // the first in byte order
      {kRemove, "Notes.Txt", "", "NOTES.TXT", "notes.TXT"},
      {kMoveAway, "notes.TXT", "", "NOTES.TXT", "NOTES.TXT"},
      // Three names of one spelling, each removed by its exact name.
      {kMake, "NOTES.Txt", "", "notes.txt", "NOTES.Txt"},
      {kMake, "Notes.TXT", "", "notes.txt", "NOTES.Txt"},
      {kMake, "nOtes.txt", "", "notes.txt", "NOTES.Txt"},
      {kRemove, "Notes.TXT", "", "notes.txt", "NOTES.Txt"},
      {kRemove, "NOTES.Txt", "", "notes.txt", "nOtes.txt"},
      {kRemove, "nOtes.txt", "", "notes.txt", "notes.txt"},
      {kMakeFolder, "Sub", "", "SUB/new.asm", "Sub/new.asm"},
      {kRemoveFolder, "Sub", "", "SUB/new.asm", "SUB/new.asm"},
      {kMakeFolder, "Sub", "", "SUB/new.asm", "Sub/new.asm"},  // made again at the same path
      {kMake, "Sub/NEW.asm", "", "SUB/new.asm", "Sub/NEW.asm"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.lookup) + " after a change of " + s.name);
    const std::string path = root + s.name;
    switch (s.action) {
      case kNone: break;
      case kMake: ASSERT_TRUE(Touch(path)); break;
      case kRename: ASSERT_EQ(rename(path.c_str(), (root + s.to).c_str()), 0); break;
      case kRemove: ASSERT_EQ(unlink(path.c_str()), 0); break;
      case kMoveAway: ASSERT_EQ(rename(path.c_str(), (root + "Away/moved").c_str()), 0); break;
      case kMakeFolder: ASSERT_EQ(mkdir(path.c_str(), 0755), 0); break;
      case kRemoveFolder: ASSERT_EQ(rmdir(path.c_str()), 0); break;
    }
    EXPECT_EQ(ResolvePathCase(root + s.lookup), root + s.resolved);
  }
}

// A forked child shares its parent's open descriptors: the names it looks
// up and the files it makes must neither mislead it nor hide them from the
// parent.
TEST_F(ResolveChangingFolderTest, ChildAndParentEachSeeTheOthersFiles) {
  ASSERT_EQ(ResolvePathCase(root + "kid.txt"), root + "kid.txt");
  pid_t child = fork();
  if (child == 0) {
    bool ok = ResolvePathCase(root + "KID.TXT") == root + "KID.TXT" && Touch(root + "Kid.txt") &&
              ResolvePathCase(root + "kid.txt") == root + "Kid.txt";
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ResolvePathCase(root + "KID.TXT"), root + "Kid.txt");
  ASSERT_TRUE(Touch(root + "Parent.txt"));
  EXPECT_EQ(ResolvePathCase(root + "parent.TXT"), root + "Parent.txt");
}

// A path that comes to name another folder finds that folder's names:
// the folder renamed away and a new one made in its place, or another
// current folder.
TEST_F(ResolveChangingFolderTest, APathNamingAnotherFolderFindsItsNames) {
  ASSERT_EQ(mkdir((root + "Box").c_str(), 0755), 0);
  ASSERT_TRUE(Touch(root + "Box/a.txt"));
  EXPECT_EQ(ResolvePathCase(root + "box/A.TXT"), root + "Box/a.txt");
  ASSERT_EQ(rename((root + "Box").c_str(), (root + "Old").c_str()), 0);
  ASSERT_EQ(mkdir((root + "Box").c_str(), 0755), 0);
  ASSERT_TRUE(Touch(root + "Box/B.txt"));
  EXPECT_EQ(ResolvePathCase(root + "box/b.txt"), root + "Box/B.txt");
  EXPECT_EQ(ResolvePathCase(root + "box/A.TXT"), root + "Box/A.TXT");

  ASSERT_TRUE(Touch(root + "Old/FILE.txt"));
  std::string saved = GetCurrentDirectory();
  ASSERT_EQ(chdir((root + "Box").c_str()), 0);
  std::string inBox = ResolvePathCase("file.txt");
  ASSERT_EQ(chdir((root + "Old").c_str()), 0);
  std::string inOld = ResolvePathCase("file.txt");
  ASSERT_EQ(chdir(saved.c_str()), 0);
  EXPECT_EQ(inBox, "file.txt");
  EXPECT_EQ(inOld, "FILE.txt");
}

// Many changes between two look-ups, made by plain system calls as another
// program would: a name made last and a name removed last are seen, and so
// is the first name made.
void MakeManyThenLookUp(const std::string& folder, size_t nameLength, unsigned long files) {
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  ASSERT_TRUE(Touch(folder + "Gone.txt"));
  ASSERT_EQ(ResolvePathCase(folder + "gone.TXT"), folder + "Gone.txt");
  for (unsigned long i = 0; i < files; ++i) {
    std::string name = std::to_string(i);
    name.insert(0, nameLength - name.size(), 'f');
    ASSERT_TRUE(Touch(folder + name)) << name;
  }
  ASSERT_EQ(unlink((folder + "Gone.txt").c_str()), 0);
  ASSERT_TRUE(Touch(folder + "Late.TXT"));
  EXPECT_EQ(ResolvePathCase(folder + "late.txt"), folder + "Late.TXT");
  EXPECT_EQ(ResolvePathCase(folder + "GONE.txt"), folder + "GONE.txt");
  const std::string first = std::string(nameLength - 1, 'f') + "0";
  EXPECT_EQ(ResolvePathCase(folder + std::string(nameLength - 1, 'F') + "0"), folder + first);
}

// More changes than one read of the change notifications hands over.
TEST_F(ResolveChangingFolderTest, ALongRunOfChangesIsSeenToItsEnd) {
  struct Case {
    const char* folder;
    size_t nameLength;
    unsigned long files;  // each case's notifications fill a few reads
  } cases[] = {
      // The longest names make the largest notifications, which leave the
      // least room at the end of a read.
      {"Longest", 255, 800},
      {"Short", 8, 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    MakeManyThenLookUp(root + c.folder + "/", c.nameLength, c.files);
  }
}

// More changes than the kernel queues: what was remembered is dropped and
// the folder read again.
TEST_F(ResolveChangingFolderTest, ChangesPastTheQueuedLimitAreSeen) {
  unsigned long queueLimit = 0;
  if (FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(f, "%lu", &queueLimit) != 1) queueLimit = 0;
    std::fclose(f);
  }
  if (queueLimit == 0 || queueLimit > 100000) GTEST_SKIP() << "queue limit " << queueLimit;
  MakeManyThenLookUp(root + "Overrun/", 8, queueLimit + 1);
}

// More folders than are remembered at once: each still answers for files
// made after its first look-up, and for files removed after its second.
TEST_F(ResolveChangingFolderTest, ManyFoldersEachStayCurrent) {
  constexpr int kFolders = 150;
  auto folder = [&](int i) { return root + "d" + std::to_string(i) + "/"; };
  for (int i = 0; i < kFolders; ++i) {
    ASSERT_EQ(mkdir(folder(i).c_str(), 0755), 0);
    ASSERT_EQ(ResolvePathCase(folder(i) + "x.txt"), folder(i) + "x.txt");
  }
  for (int i = 0; i < kFolders; ++i) ASSERT_TRUE(Touch(folder(i) + "X.txt"));
  for (int i = kFolders - 1; i >= 0; --i) EXPECT_EQ(ResolvePathCase(folder(i) + "x.txt"), folder(i) + "X.txt");
  for (int i = 0; i < kFolders; ++i) ASSERT_EQ(unlink((folder(i) + "X.txt").c_str()), 0);
  for (int i = 0; i < kFolders; ++i) EXPECT_EQ(ResolvePathCase(folder(i) + "x.txt"), folder(i) + "x.txt");
}

}  // namespace
