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

}  // namespace
