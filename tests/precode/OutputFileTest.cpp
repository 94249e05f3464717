#include "precode/OutputFile.h"

#include "precode/ObjFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

using namespace objfixture;

TEST(OutputFile, TheNameKeepsTheEarlierFileUntilTheCommit) {
  ScratchDir dir;
  WriteBytes(dir / "x.bin", std::string("old"));
  C_OutputFile out;
  ASSERT_TRUE(out.Create(dir / "x.bin"));
  ASSERT_TRUE(out.Write("new"));
  ASSERT_TRUE(out.Finish());
  EXPECT_EQ(ReadBytes(dir / "x.bin"), "old");
  EXPECT_EQ(ReadBytes(out.ReadPath()), "new");
  ASSERT_TRUE(out.Commit());
  EXPECT_EQ(ReadBytes(dir / "x.bin"), "new");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"x.bin"});

  // Discarded (or never committed): the earlier file stays, nothing else.
  {
    C_OutputFile dropped;
    ASSERT_TRUE(dropped.Create(dir / "x.bin"));
    dropped.Write("cut");
  }
  EXPECT_EQ(ReadBytes(dir / "x.bin"), "new");
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"x.bin"});
}

// An output made again with the same bytes keeps the earlier file (no
// rename over it), with the time of now; other bytes replace it.
TEST(OutputFile, TheSameBytesKeepTheEarlierFileWithANewTime) {
  for (const bool same : {true, false}) {
    ScratchDir dir;
    const std::string target = dir / "x.bin";
    WriteBytes(target, std::string("bytes"));
    struct timespec old[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, target.c_str(), old, 0), 0);
    struct stat before {}, after {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);
    C_OutputFile out;
    ASSERT_TRUE(out.Create(target));
    ASSERT_TRUE(out.Write(same ? "bytes" : "other") && out.Commit());
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino == before.st_ino, same) << same;
    EXPECT_GT(after.st_mtim.tv_sec, 1000000000) << same;
    EXPECT_EQ(ReadBytes(target), same ? "bytes" : "other");
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"x.bin"});
  }
}

TEST(OutputFile, WritesTargetsOfEveryKind) {
  struct Case {
    const char* what;
    std::string name;
  } cases[] = {
      {"a plain name", "out.hex"},
      // The temporary name must not grow with the target's.
      {"a name of 250 characters", std::string(246, 'n') + ".bin"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    C_OutputFile out;
    ASSERT_TRUE(out.Create(dir / c.name)) << c.what;
    ASSERT_TRUE(out.Write("bytes") && out.Close()) << c.what;
    EXPECT_EQ(ReadBytes(dir / c.name), "bytes") << c.what;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{c.name}) << c.what;
  }
}

// An output is made again by every run: a symbolic link in its place is
// replaced by the new file, and the file it names, here or elsewhere, is
// never written, whether or not it exists.
TEST(OutputFile, ALinkInTheTargetsPlaceIsReplacedNotWrittenThrough) {
  struct Case {
    const char* what;
    bool absolute;
    const char* named;
  } cases[] = {
      {"absolute link to a file elsewhere", true, "real.bin"},
      {"relative link to a file elsewhere", false, "real.bin"},
      {"link to a file that does not exist", true, "none.bin"},
  };
  for (const Case& c : cases) {
    ScratchDir dir, elsewhere;
    WriteBytes(elsewhere / "real.bin", std::string("old"));
    const std::string folder = std::filesystem::path(elsewhere.Path()).parent_path().filename();
    const std::string to = c.absolute ? elsewhere / c.named : "../" + folder + "/" + c.named;
    ASSERT_EQ(symlink(to.c_str(), (dir / "x.bin").c_str()), 0) << c.what;
    C_OutputFile out;
    ASSERT_TRUE(out.Create(dir / "x.bin")) << c.what;
    ASSERT_TRUE(out.Write("new") && out.Close()) << c.what;
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "x.bin")) << c.what;
    EXPECT_EQ(ReadBytes(dir / "x.bin"), "new") << c.what;
    EXPECT_EQ(ReadBytes(elsewhere / "real.bin"), "old") << c.what;
    EXPECT_EQ(FolderEntries(elsewhere.Path()), std::vector<std::string>{"real.bin"}) << c.what;
    EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"x.bin"}) << c.what;
  }
}

TEST(OutputFile, AFolderInTheTargetsPlaceIsRefused) {
  ScratchDir dir;
  BlockWithFolder(dir / "x.bin");
  C_OutputFile out;
  errno = 0;
  EXPECT_FALSE(out.Create(dir / "x.bin"));
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(FolderEntries(dir.Path()), std::vector<std::string>{"x.bin"});
}

TEST(OutputFile, ATemporaryOfAWriterThatIsGoneIsRemovedOnTheNextWrite) {
  ScratchDir dir;
  // A temporary of this target left by a process that has ended, one of a
  // live process (this one's parent), and a file of another name.
  C_OutputFile probe;
  ASSERT_TRUE(probe.Create(dir / "x.bin"));
  const std::string mine = probe.ReadPath();
  probe.Discard();
  const std::string stem = mine.substr(0, mine.rfind('-') + 1);
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string stale = stem + std::to_string(gone) + ".tmp";
  const std::string live = stem + std::to_string(getppid()) + ".tmp";
  WriteBytes(stale, std::string("cut"));
  WriteBytes(live, std::string("busy"));
  WriteBytes(dir / "other.tmp", std::string("x"));

  C_OutputFile out;
  ASSERT_TRUE(out.Create(dir / "x.bin"));
  ASSERT_TRUE(out.Write("bytes") && out.Close());
  EXPECT_FALSE(Exists(stale));
  EXPECT_TRUE(Exists(live));
  EXPECT_TRUE(Exists(dir / "other.tmp"));
}
