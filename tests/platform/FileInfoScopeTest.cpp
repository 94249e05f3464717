// The file information that a scope remembers: read once within the scope,
// read again once it ends, and forgotten at once when this process changes
// files through the platform or shows a message box. Changes "from outside"
// are made with plain system calls, as another process would make them.
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace platform;

constexpr int64_t kOld = 1600000000;
constexpr int64_t kNew = 1600000500;

// Plain system calls: the platform does not see these changes happen.
void TouchFromOutside(const std::string& path, int64_t seconds) {
  struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}
void CreateFromOutside(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  close(fd);
}
void RemoveFromOutside(const std::string& path) { ASSERT_EQ(unlink(path.c_str()), 0) << path; }

int64_t SecondsOf(const std::string& path) {
  FileTime time;
  return GetFileTime(path, &time) ? time.seconds : -1;
}

class FileInfoScopeTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = GetTempFileName("", "va-info-");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(unlink(dir.c_str()), 0);
    ASSERT_TRUE(CreateDirectory(dir));
    dir += "/";
    file = dir + "a.asm";
    ASSERT_TRUE(WriteWholeFile(file, "abc"));
    ASSERT_TRUE(SetFileTime(file, FileTime{kOld, 0}));
  }
  void TearDown() override {
    SetMessageBoxAnswerer(nullptr);
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }

  std::string dir, file;
};

TEST_F(FileInfoScopeTest, WithoutAScopeEveryQueryReadsTheDisk) {
  EXPECT_EQ(SecondsOf(file), kOld);
  TouchFromOutside(file, kNew);
  EXPECT_EQ(SecondsOf(file), kNew);
}

TEST_F(FileInfoScopeTest, AChangedTimeIsSeenOnceTheScopeEnds) {
  {
    FileInfoScope scope;
    EXPECT_EQ(SecondsOf(file), kOld);
    TouchFromOutside(file, kNew);
    EXPECT_EQ(SecondsOf(file), kOld);  // the scope's own reading
  }
  EXPECT_EQ(SecondsOf(file), kNew);
  FileInfoScope next;
  EXPECT_EQ(SecondsOf(file), kNew);
}

TEST_F(FileInfoScopeTest, AFileMadeOrRemovedBetweenTwoScopesIsSeen) {
  const std::string other = dir + "b.inc";
  {
    FileInfoScope scope;
    EXPECT_FALSE(FileExists(other));
  }
  CreateFromOutside(other);
  {
    FileInfoScope scope;
    EXPECT_TRUE(FileExists(other));
    EXPECT_TRUE(PathFileExists(other));
  }
  RemoveFromOutside(other);
  FileInfoScope scope;
  EXPECT_FALSE(FileExists(other));
  EXPECT_FALSE(PathFileExists(other));
}

TEST_F(FileInfoScopeTest, OnlyTheOutermostScopeForgets) {
  FileInfoScope outer;
  EXPECT_EQ(SecondsOf(file), kOld);
  TouchFromOutside(file, kNew);
  {
    FileInfoScope inner;
    EXPECT_EQ(SecondsOf(file), kOld);
  }
  EXPECT_EQ(SecondsOf(file), kOld);
}

// Each change that this process makes through the platform within a scope
// is seen by the next query of the same scope.
TEST_F(FileInfoScopeTest, ChangesMadeThroughThePlatformAreSeenAtOnce) {
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> change;
    std::function<bool(const std::string& path)> seen;
  };
  const Case cases[] = {
      {"time set", [](const std::string& p) { SetFileTime(p, FileTime{kNew, 0}); },
       [](const std::string& p) { return SecondsOf(p) == kNew; }},
      {"deleted", [](const std::string& p) { DeleteFile(p); },
       [](const std::string& p) { return !FileExists(p); }},
      // Kept in place with the time of now (the inode stays).
      {"written again with the same bytes",
       [](const std::string& p) {
         struct stat before {};
         stat(p.c_str(), &before);
         if (WriteWholeFile(p, "abc")) {
           struct stat after {};
           stat(p.c_str(), &after);
           EXPECT_EQ(after.st_ino, before.st_ino);
         }
       },
       [](const std::string& p) { return SecondsOf(p) > kNew; }},
      {"written again", [](const std::string& p) { WriteWholeFile(p, "longer text"); },
       [](const std::string& p) {
         uint64_t size = 0;
         return GetFileSize(p, &size) && size == 11;
       }},
      {"appended",
       [](const std::string& p) {
         OutFile out;
         out.Open(p, true);
         out.Write("defg");
         out.Close();
       },
       [](const std::string& p) {
         uint64_t size = 0;
         return GetFileSize(p, &size) && size == 7;
       }},
      {"moved away", [](const std::string& p) { MoveFile(p, p + ".old"); },
       [](const std::string& p) { return !PathFileExists(p) && FileExists(p + ".old"); }},
      {"made read-only", [](const std::string& p) { SetReadOnly(p, true); },
       [](const std::string& p) { return IsReadOnly(p); }},
      {"replaced by a folder",
       [](const std::string& p) {
         DeleteFile(p);
         CreateDirectory(p);
       },
       [](const std::string& p) { return IsDirectory(p) && !FileExists(p); }},
      {"changed outside, then forgotten",
       [](const std::string& p) {
         TouchFromOutside(p, kNew);
         ForgetFileInfo();
       },
       [](const std::string& p) { return SecondsOf(p) == kNew; }},
      {"changed outside while a box was up",
       [](const std::string& p) {
         SetMessageBoxAnswerer([p](const MessageBoxRequest&) {
           TouchFromOutside(p, kNew);
           return IDOK;
         });
         MessageBox(nullptr, "text", "caption", MB_OK);
       },
       [](const std::string& p) { return SecondsOf(p) == kNew; }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir + "case" + std::to_string(n++) + ".asm";
    ASSERT_TRUE(WriteWholeFile(path, "abc"));
    ASSERT_TRUE(SetFileTime(path, FileTime{kOld, 0}));
    FileInfoScope scope;
    // Every query the case asks, read once before the change.
    EXPECT_EQ(SecondsOf(path), kOld);
    uint64_t size = 0;
    EXPECT_TRUE(GetFileSize(path, &size));
    EXPECT_FALSE(IsReadOnly(path));
    EXPECT_FALSE(IsDirectory(path));
    EXPECT_FALSE(PathFileExists(path + ".old"));
    c.change(path);
    EXPECT_TRUE(c.seen(path));
  }
}

uint64_t SizeOf(const std::string& path) {
  uint64_t size = 0;
  return GetFileSize(path, &size) ? size : ~uint64_t{0};
}

// A change this process makes to one file keeps what the scope read of
// every other file: the inputs of a build stay read once while it writes
// its outputs. (The change from outside shows which answer came from
// memory.)
TEST_F(FileInfoScopeTest, AChangeToOneFileKeepsWhatWasReadOfOthers) {
  FileInfoScope scope;
  EXPECT_EQ(SecondsOf(file), kOld);
  TouchFromOutside(file, kNew);
  ASSERT_TRUE(WriteWholeFile(dir + "a.out", "output"));
  ASSERT_TRUE(DeleteFile(dir + "a.out"));
  EXPECT_EQ(SecondsOf(file), kOld);
  // The file itself written, under another spelling of its name.
  ASSERT_TRUE(WriteWholeFile(dir + "A.ASM", "abcdef"));
  EXPECT_EQ(SizeOf(file), 6u);
}

// A file written by other means and forgotten by its path is read again;
// what was read of every other file stays, and so does the scope's number.
TEST_F(FileInfoScopeTest, AFileForgottenByItsPathIsReadAgainAndTheOthersAreKept) {
  const std::string other = dir + "b.oc";
  ASSERT_TRUE(WriteWholeFile(other, "xyz"));
  ASSERT_TRUE(SetFileTime(other, FileTime{kOld, 0}));
  FileInfoScope scope;
  EXPECT_EQ(SecondsOf(file), kOld);
  EXPECT_EQ(SecondsOf(other), kOld);
  const uint64_t number = FileInfoScopeNumber();
  TouchFromOutside(file, kNew);
  TouchFromOutside(other, kNew);
  // Another spelling of the same file.
  ForgetFileInfo(dir + "A.ASM");
  EXPECT_EQ(SecondsOf(file), kNew);
  EXPECT_EQ(SecondsOf(other), kOld);
  EXPECT_EQ(FileInfoScopeNumber(), number);
}

// Whatever spelling the query and the change give the file (case,
// separators, a drive, a linked folder), the change is seen.
TEST_F(FileInfoScopeTest, AChangeIsSeenUnderEverySpellingOfThePath) {
  ASSERT_TRUE(CreateDirectory(dir + "Real"));
  ASSERT_EQ(symlink((dir + "Real").c_str(), (dir + "linked").c_str()), 0);
  std::string windows = dir;
  for (char& c : windows)
    if (c == '/') c = '\\';
  struct Case {
    const char* asked;    // relative to the folder, or a whole path
    const char* written;  // relative to the folder
  };
  const Case cases[] = {
      {"Real/s.wav", "Real/s.wav"},
      {"real/S.WAV", "Real/s.wav"},
      {"Real/s.wav", "REAL/S.Wav"},
      {"linked/s.wav", "Real/s.wav"},
      {"Real/s.wav", "linked/s.wav"},
      {"LINKED\\s.wav", "Real/s.wav"},
      {"windows", "Real/s.wav"},
      {"drive", "Real/s.wav"},
      {"Real/./s.wav", "Real/s.wav"},
      {"Real/../Real/s.wav", "Real/s.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.asked) + " / " + c.written);
    ASSERT_TRUE(WriteWholeFile(dir + "Real/s.wav", "ab"));
    const std::string asked = std::string(c.asked) == "windows" ? windows + "Real\\S.wav"
                              : std::string(c.asked) == "drive" ? "C:" + windows + "real\\s.WAV"
                                                                : dir + c.asked;
    FileInfoScope scope;
    EXPECT_EQ(SizeOf(asked), 2u);
    ASSERT_TRUE(WriteWholeFile(dir + c.written, "abcde"));
    EXPECT_EQ(SizeOf(asked), 5u);
  }
}

// A file known by more than one name: a change under one name is seen
// under the others, whichever name the change or the query gives.
TEST_F(FileInfoScopeTest, AChangeIsSeenUnderEveryNameOfTheFile) {
  const std::string real = dir + "s.wav", alias = dir + "alias.wav", second = dir + "second.wav";
  struct Case {
    const char* what;
    std::string asked;
    std::function<void()> change;
    uint64_t size;
    bool secondName = false;  // the file has a second hard link, "second.wav"
  };
  // Appends "cde" to the file through the path given.
  auto appendTo = [](const std::string& path) {
    return [path] {
      OutFile out;
      ASSERT_TRUE(out.Open(path, true));
      ASSERT_TRUE(out.Write("cde"));
      ASSERT_TRUE(out.Close());
    };
  };
  const Case cases[] = {
      {"written by name, asked through a link", alias,
       [&] { ASSERT_TRUE(WriteWholeFile(real, "abcde")); }, 5},
      {"appended through a link, asked by name", real,
       appendTo(alias), 5},
      {"new time through a link, asked by name", real,
       [&] { ASSERT_TRUE(SetFileTime(alias, FileTime{kNew, 0})); }, 2},
      {"appended under a second hard link", second,
       appendTo(real), 5, true},
      {"a user's file written through a link, asked by name", real,
       [&] { ASSERT_TRUE(WriteWholeFile(alias, "abcde", WriteKind::kUserFile)); }, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    unlink(alias.c_str());
    unlink(second.c_str());
    ASSERT_TRUE(WriteWholeFile(real, "ab"));
    ASSERT_TRUE(SetFileTime(real, FileTime{kOld, 0}));
    ASSERT_EQ(symlink(real.c_str(), alias.c_str()), 0);
    if (c.secondName) {
      ASSERT_EQ(link(real.c_str(), second.c_str()), 0);
    }
    FileInfoScope scope;
    EXPECT_EQ(SizeOf(c.asked), 2u);
    EXPECT_EQ(SecondsOf(c.asked), kOld);
    c.change();
    EXPECT_EQ(SizeOf(c.asked), c.size);
    if (c.size == 2) {
      EXPECT_EQ(SecondsOf(c.asked), kNew);
    }
  }
}

// Folders: a folder made, removed or renamed changes what the paths in it
// name, and a folder's own information changes with its entries.
TEST_F(FileInfoScopeTest, FolderChangesAreSeen) {
  ASSERT_TRUE(CreateDirectory(dir + "one"));
  ASSERT_TRUE(CreateDirectory(dir + "two"));
  ASSERT_TRUE(WriteWholeFile(dir + "one/x.wav", "a"));
  ASSERT_TRUE(WriteWholeFile(dir + "two/x.wav", "abc"));
  ASSERT_TRUE(SetFileTime(dir + "two", FileTime{kOld, 0}));
  FileInfoScope scope;
  EXPECT_EQ(SizeOf(dir + "one/x.wav"), 1u);
  EXPECT_EQ(SecondsOf(dir + "two"), kOld);
  ASSERT_TRUE(WriteWholeFile(dir + "two/y.wav", "new entry"));
  EXPECT_NE(SecondsOf(dir + "two"), kOld);
  ASSERT_TRUE(MoveFile(dir + "one", dir + "three"));
  ASSERT_TRUE(MoveFile(dir + "two", dir + "one"));
  EXPECT_EQ(SizeOf(dir + "one/x.wav"), 3u);
  EXPECT_FALSE(PathFileExists(dir + "two/x.wav"));
  ASSERT_TRUE(DeleteFile(dir + "one/x.wav"));
  ASSERT_TRUE(DeleteFile(dir + "one/y.wav"));
  EXPECT_FALSE(PathFileExists(dir + "one/x.wav"));
  ASSERT_TRUE(RemoveDirectory(dir + "one"));
  EXPECT_FALSE(IsDirectory(dir + "one"));
}

// Changes made by another thread are seen by this thread's scope, and a
// run of changes longer than the kept record of them forgets everything,
// the file read before it among them.
TEST_F(FileInfoScopeTest, ChangesOfOtherThreadsAndLongRunsOfChangesAreSeen) {
  FileInfoScope scope;
  EXPECT_EQ(SizeOf(file), 3u);
  std::thread writer([&] { ASSERT_TRUE(WriteWholeFile(file, "abcd")); });
  writer.join();
  EXPECT_EQ(SizeOf(file), 4u);
  std::thread many([&] {
    ASSERT_TRUE(WriteWholeFile(file, "abcde"));
    for (int i = 0; i < 5000; ++i) {
      OutFile out;
      ASSERT_TRUE(out.Open(dir + "n" + std::to_string(i)));
      ASSERT_TRUE(out.Close());
    }
  });
  many.join();
  EXPECT_EQ(SizeOf(file), 5u);
}

TEST_F(FileInfoScopeTest, OtherThreadsReadTheDisk) {
  FileInfoScope scope;
  EXPECT_EQ(SecondsOf(file), kOld);
  TouchFromOutside(file, kNew);
  int64_t seenThere = 0;
  std::thread other([&] { seenThere = SecondsOf(file); });
  other.join();
  EXPECT_EQ(seenThere, kNew);
}

TEST_F(FileInfoScopeTest, NamesInAnotherCaseAndMissingNamesAnswerAsWithoutAScope) {
  ASSERT_TRUE(CreateDirectory(dir + "Src"));
  ASSERT_TRUE(WriteWholeFile(dir + "Src/Main.ASM", "abcd"));
  FileInfoScope scope;
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    FileInfo info;
    ASSERT_TRUE(GetFileInfo(dir + "SRC\\main.asm", &info));
    EXPECT_TRUE(info.isRegular);
    EXPECT_EQ(info.size, 4u);
    EXPECT_TRUE(IsDirectory(dir + "src"));
    EXPECT_FALSE(GetFileInfo(dir + "src/none.asm", &info));
    EXPECT_FALSE(GetFileInfo("", &info));
  }
}

// A scope states files by their names within the folders it holds open.
// Files spread over more folders than it holds, asked in turn, each answer
// their own size; paths that are no file in a folder answer as without a
// scope; and the held folders are closed when the scope ends.
TEST_F(FileInfoScopeTest, FilesOverManyFoldersAnswerTheirOwnInformation) {
  auto openDescriptors = [] {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
    return count;
  };
  const int before = openDescriptors();
  {
    FileInfoScope scope;
    for (int k = 0; k < 7; ++k) {
      const std::string folder = dir + "f" + std::to_string(k);
      ASSERT_TRUE(CreateDirectory(folder));
      ASSERT_TRUE(WriteWholeFile(folder + "/x.bin", std::string(static_cast<size_t>(k + 1), 'x')));
    }
    for (int round = 0; round < 3; ++round) {
      for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        const std::string folder = dir + "f" + std::to_string(k);
        uint64_t size = 0;
        ASSERT_TRUE(GetFileSize(folder + "/x.bin", &size));
        EXPECT_EQ(size, static_cast<uint64_t>(k + 1));
        EXPECT_TRUE(IsDirectory(folder + "/"));
        EXPECT_TRUE(IsDirectory(folder + "/."));
        EXPECT_FALSE(PathFileExists(folder + "/x.bin/y"));
        EXPECT_FALSE(PathFileExists(folder + "-missing/x.bin"));
      }
    }
    EXPECT_GT(openDescriptors(), before);
  }
  EXPECT_EQ(openDescriptors(), before);
}

TEST_F(FileInfoScopeTest, AScopeNumberNamesOneStateOfTheFilesWithinOneOutermostScope) {
  EXPECT_EQ(FileInfoScopeNumber(), 0u);
  uint64_t first = 0;
  {
    FileInfoScope scope;
    first = FileInfoScopeNumber();
    EXPECT_NE(first, 0u);
    {
      FileInfoScope inner;
      EXPECT_EQ(FileInfoScopeNumber(), first);
    }
    // A change the scope follows by the file's name keeps the number.
    ASSERT_TRUE(WriteWholeFile(file, "abcd"));
    EXPECT_EQ(SecondsOf(file) > 0, true);
    EXPECT_EQ(FileInfoScopeNumber(), first);
    // Forgetting everything starts a new number.
    ForgetFileInfo();
    const uint64_t forgotten = FileInfoScopeNumber();
    EXPECT_NE(forgotten, first);
    EXPECT_NE(forgotten, 0u);
    EXPECT_TRUE(CreateDirectory(dir + "sub"));
    EXPECT_NE(FileInfoScopeNumber(), forgotten);
  }
  EXPECT_EQ(FileInfoScopeNumber(), 0u);
  FileInfoScope next;
  EXPECT_NE(FileInfoScopeNumber(), first);
  EXPECT_NE(FileInfoScopeNumber(), 0u);
}

}  // namespace

// A commit that keeps the new file's information answers the scope's next
// query of the target from what the open file told: the same as a reading
// of the disk gives (the rename changes neither times, size nor identity),
// without a look at the disk (a change from outside afterwards is not seen
// until the scope ends). Over a target that is missing, a file, a link
// (a build output replaces the link; the file it named stays as it was),
// and a file of the same bytes (kept, with the time of now).
TEST_F(FileInfoScopeTest, ACommitThatKeepsTheInformationAnswersWhatTheDiskWould) {
  // Another thread holds no scope: it reads the disk.
  const auto onDisk = [](const std::string& path) {
    FileInfo info;
    bool found = false;
    std::thread([&] { found = GetFileInfo(path, &info); }).join();
    EXPECT_TRUE(found) << path;
    return info;
  };
  const auto same = [](const FileInfo& a, const FileInfo& b) {
    return a.isRegular == b.isRegular && a.isDirectory == b.isDirectory && a.mode == b.mode &&
           a.size == b.size && a.lastWrite.seconds == b.lastWrite.seconds &&
           a.lastWrite.nanoseconds == b.lastWrite.nanoseconds &&
           a.creation.seconds == b.creation.seconds &&
           a.creation.nanoseconds == b.creation.nanoseconds && a.device == b.device &&
           a.inode == b.inode;
  };
  enum class Before { kMissing, kFile, kLink, kSameBytes };
  const std::string bytes = std::string(100000, 'x') + "tail";
  for (const Before before : {Before::kMissing, Before::kFile, Before::kLink, Before::kSameBytes}) {
    SCOPED_TRACE(static_cast<int>(before));
    const std::string target = dir + "obj" + std::to_string(static_cast<int>(before)) + ".oc";
    if (before == Before::kFile) {
      ASSERT_TRUE(WriteWholeFile(target, "old bytes"));
    }
    if (before == Before::kSameBytes) {
      ASSERT_TRUE(WriteWholeFile(target, bytes));
      ASSERT_TRUE(SetFileTime(target, FileTime{kOld, 0}));
    }
    if (before == Before::kLink) {
      ASSERT_EQ(symlink(file.c_str(), target.c_str()), 0);
    }
    FileInfoScope scope;
    FileInfo old;
    EXPECT_EQ(GetFileInfo(target, &old), before != Before::kMissing);
    AtomicFile out;
    ASSERT_TRUE(out.Open(target));
    // More than one buffer, then bytes still held at the commit.
    ASSERT_TRUE(out.Write(std::string(100000, 'x')));
    ASSERT_TRUE(out.Write("tail"));
    ASSERT_TRUE(out.CommitKeepingInfo());
    const FileInfo written = onDisk(target);
    TouchFromOutside(target, kNew);
    FileInfo kept;
    ASSERT_TRUE(GetFileInfo(target, &kept));
    EXPECT_TRUE(kept.isRegular);
    EXPECT_EQ(kept.size, 100004u);
    EXPECT_TRUE(same(kept, written));
    EXPECT_EQ(onDisk(target).lastWrite.seconds, kNew);
    if (before == Before::kSameBytes) {
      // The file kept, with the time of now in memory as on the disk.
      EXPECT_EQ(kept.inode, old.inode);
      EXPECT_GT(kept.lastWrite.seconds, kNew);
    }
    if (before == Before::kLink) {
      EXPECT_EQ(SecondsOf(file), kOld);
      EXPECT_NE(kept.inode, onDisk(file).inode);
    }
  }
  // Without a scope nothing is kept: the next query reads the disk.
  AtomicFile out;
  ASSERT_TRUE(out.Open(file));
  ASSERT_TRUE(out.Write("new"));
  ASSERT_TRUE(out.CommitKeepingInfo());
  TouchFromOutside(file, kNew);
  EXPECT_EQ(SecondsOf(file), kNew);
}
