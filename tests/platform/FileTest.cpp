#include "platform/File.h"
#include "platform/Path.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

// Each test works in a fresh temporary folder, removed afterwards with
// everything in it.
class FileTest : public ::testing::Test {
protected:
  void SetUp() override {
    dir = GetTempFileName("", "va-file-");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(unlink(dir.c_str()), 0);
    ASSERT_TRUE(CreateDirectory(dir));
    dir += "/";
  }
  void TearDown() override {
    SetFileFaults(nullptr);
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Read(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(dir + name, &bytes)) << name;
    return bytes;
  }
  std::vector<std::string> Entries() { return ListDirectory(dir); }

  std::string dir;
};

TEST_F(FileTest, FoldersAndFilesExistAsTheirKind) {
  ASSERT_TRUE(CreateDirectories(dir + "a/b/c"));
  EXPECT_TRUE(CreateDirectory(dir + "a"));  // already there
  ASSERT_TRUE(WriteWholeFile(dir + "a/f.txt", "abc"));
  EXPECT_TRUE(IsDirectory(dir + "A/B"));
  EXPECT_TRUE(PathFileExists(dir + "a\\B\\c"));
  EXPECT_FALSE(FileExists(dir + "a/b"));
  EXPECT_TRUE(FileExists(dir + "A/F.TXT"));
  EXPECT_FALSE(DeleteFile(dir + "a/b/c"));      // a folder is not a file
  EXPECT_FALSE(RemoveDirectory(dir + "a/b"));   // not empty
  EXPECT_TRUE(RemoveDirectory(dir + "a/B/C"));
  EXPECT_TRUE(DeleteFile(dir + "a/F.txt"));
  EXPECT_FALSE(PathFileExists(dir + "a/f.txt"));
  uint64_t size = 1;
  EXPECT_FALSE(GetFileSize(dir + "a/f.txt", &size));
  EXPECT_FALSE(CreateDirectory(dir + "missing/x"));
}

// Every query tries the path as given first and falls back to a case-blind
// lookup only when that fails: names in another case than on disk, in any
// component, are still found, with the right file's details; a name in the
// exact case wins over another file whose name differs only in case.
TEST_F(FileTest, QueriesFindNamesInAnotherCase) {
  ASSERT_TRUE(CreateDirectories(dir + "Snd/Deep"));
  ASSERT_TRUE(WriteWholeFile(dir + "Snd/Deep/Voice.WAV", "12345"));
  // Two names differing only in case: written directly, as a write through
  // this layer would reach the existing one.
  for (const char* name : {"Snd/k.txt", "Snd/K.txt"}) {
    FILE* f = std::fopen((dir + name).c_str(), "wb");
    ASSERT_NE(f, nullptr) << name;
    std::fputs(name[4] == 'k' ? "1" : "22", f);
    std::fclose(f);
  }
  // A link that leads nowhere beside a file whose name differs only in
  // case: the path names the link, which is no file.
  ASSERT_EQ(symlink("nowhere", (dir + "Snd/gone.wav").c_str()), 0);
  FILE* other = std::fopen((dir + "Snd/GONE.WAV").c_str(), "wb");
  ASSERT_NE(other, nullptr);
  std::fputs("333", other);
  std::fclose(other);
  ASSERT_TRUE(SetFileTime(dir + "Snd/Deep/Voice.WAV", FileTime{1500000000, 0}));
  ASSERT_TRUE(SetReadOnly(dir + "Snd/Deep/Voice.WAV", true));
  struct Case {
    std::string path;
    bool file;
    bool folder;
    uint64_t size;  // for a file
  };
  const Case cases[] = {
      {"Snd/Deep/Voice.WAV", true, false, 5},   // as on disk
      {"snd/Deep/Voice.WAV", true, false, 5},   // first folder in another case
      {"Snd/DEEP/Voice.WAV", true, false, 5},   // inner folder
      {"Snd/Deep/voice.wav", true, false, 5},   // the name only
      {"SND\\deep\\VOICE.wav", true, false, 5},  // every component, backslashes
      {"snd/deep", false, true, 0},
      {"SND/", false, true, 0},
      {"Snd/k.txt", true, false, 1},            // exact case: the lower-case file
      {"Snd/K.txt", true, false, 2},            // exact case: the upper-case file
      {"snd/K.txt", true, false, 2},            // folder resolved, name exact
      {"Snd/Deep/Voice.wa", false, false, 0},   // no such file in any case
      {"Snd/Voice.WAV", false, false, 0},       // not in that folder
      {"Snd/Deep/Voice.WAV/x", false, false, 0},  // a file is no folder
      {"Snd/gone.wav", false, false, 0},        // the link, not GONE.WAV
      {"Snd/Gone.wav", true, false, 3},         // no exact name: GONE.WAV
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string path = dir + c.path;
    EXPECT_EQ(PathFileExists(path), c.file || c.folder);
    EXPECT_EQ(FileExists(path), c.file);
    EXPECT_EQ(IsDirectory(path), c.folder);
    uint64_t size = 0;
    EXPECT_EQ(GetFileSize(path, &size), c.file || c.folder);
    if (c.file) {
      EXPECT_EQ(size, c.size);
    }
    FileTime time{};
    EXPECT_EQ(GetFileTime(path, &time), c.file || c.folder);
    if (c.file && c.size == 5) {
      EXPECT_EQ(time.seconds, 1500000000);
      EXPECT_TRUE(IsReadOnly(path));
    }
  }
  ASSERT_TRUE(SetReadOnly(dir + "snd/deep/voice.wav", false));
  EXPECT_FALSE(IsReadOnly(dir + "SND/DEEP/VOICE.WAV"));
}

TEST_F(FileTest, CopyKeepsBytesAndLastWriteTime) {
  ASSERT_TRUE(WriteWholeFile(dir + "src.bin", std::string("\0\x01\x02line\r\n", 9)));
  ASSERT_TRUE(SetFileTime(dir + "src.bin", FileTime{1000000000, 123456789}));
  ASSERT_TRUE(CopyFile(dir + "SRC.BIN", dir + "copy.bin", false));
  EXPECT_EQ(Read("copy.bin"), std::string("\0\x01\x02line\r\n", 9));
  FileTime time;
  ASSERT_TRUE(GetFileTime(dir + "copy.bin", &time));
  EXPECT_EQ(time.seconds, 1000000000);
  EXPECT_EQ(time.nanoseconds, 123456789);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"copy.bin", "src.bin"}));  // no temp left
}

TEST_F(FileTest, CopyRefusesOrReplacesAnExistingTarget) {
  ASSERT_TRUE(WriteWholeFile(dir + "src.txt", "new"));
  ASSERT_TRUE(WriteWholeFile(dir + "dst.txt", "old"));
  EXPECT_FALSE(CopyFile(dir + "src.txt", dir + "DST.txt", true));
  EXPECT_EQ(Read("dst.txt"), "old");
  EXPECT_TRUE(CopyFile(dir + "src.txt", dir + "DST.txt", false));
  EXPECT_EQ(Read("dst.txt"), "new");  // the existing file of another case is replaced
  EXPECT_FALSE(CopyFile(dir + "none.txt", dir + "x.txt", false));
  EXPECT_FALSE(PathFileExists(dir + "x.txt"));
}

// A copy over a file that already holds the same bytes and last-write time
// leaves that file alone (its inode stays); a target that differs in its
// bytes or its time, even with the same size, is replaced.
TEST_F(FileTest, CopyOverAnEqualTargetLeavesItAlone) {
  auto inode = [this](const char* name) {
    struct stat st {};
    return stat((dir + name).c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const FileTime time{1000000000, 5};
  ASSERT_TRUE(WriteWholeFile(dir + "src.txt", "same"));
  ASSERT_TRUE(SetFileTime(dir + "src.txt", time));
  const struct {
    const char* name;
    const char* bytes;
    FileTime time;
    bool kept;
  } cases[] = {
      {"equal", "same", time, true},
      {"other bytes", "diff", time, false},
      // The same bytes at another time: the target is kept as a build
      // output of the same bytes is, and takes the source's time.
      {"other time", "same", FileTime{1000000000, 6}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteWholeFile(dir + "dst.txt", c.bytes));
    ASSERT_TRUE(SetFileTime(dir + "dst.txt", c.time));
    const auto before = inode("dst.txt");
    ASSERT_TRUE(CopyFile(dir + "src.txt", dir + "dst.txt", false));
    EXPECT_EQ(inode("dst.txt") == before, c.kept);
    EXPECT_EQ(Read("dst.txt"), "same");
    FileTime copied;
    ASSERT_TRUE(GetFileTime(dir + "dst.txt", &copied));
    EXPECT_EQ(copied.nanoseconds, 5);
  }
}

TEST_F(FileTest, FailedCopyLeavesTheTargetAsItWas) {
  ASSERT_TRUE(WriteWholeFile(dir + "src.txt", "new contents"));
  ASSERT_TRUE(WriteWholeFile(dir + "dst.txt", "old"));
  FileFaults faults;
  faults.failWriteAfterBytes = 4;
  faults.pathContains = "dst.txt";
  SetFileFaults(&faults);
  EXPECT_FALSE(CopyFile(dir + "src.txt", dir + "dst.txt", false));
  SetFileFaults(nullptr);
  EXPECT_EQ(Read("dst.txt"), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"dst.txt", "src.txt"}));
}

// Every way of writing leaves the reason of its failure for the caller's
// message: a full disk (the injected write fault is one), a failed close or
// rename, a folder where the file goes.
TEST_F(FileTest, AFailedWriteLeavesItsReason) {
  ASSERT_TRUE(WriteWholeFile(dir + "src.txt", "new contents"));
  ASSERT_TRUE(CreateDirectory(dir + "folder.txt"));
  struct Case {
    const char* what;
    FileFaults faults;
    std::function<bool(const std::string&)> write;
    const char* target;
    std::string reason;
  };
  FileFaults full, close, none;
  full.failWriteAfterBytes = 4;
  close.failClose = true;
  auto whole = [](const std::string& path) { return WriteWholeFile(path, "new contents"); };
  auto copy = [this](const std::string& path) { return CopyFile(dir + "src.txt", path, false); };
  auto atomic = [](const std::string& path) {
    AtomicFile out;
    return out.Open(path) && out.Write(std::string("new contents")) && out.Commit();
  };
  const Case cases[] = {
      {"a whole file on a full disk", full, whole, "dst.txt", "No space left on device"},
      {"a copy on a full disk", full, copy, "dst.txt", "No space left on device"},
      {"an atomic file on a full disk", full, atomic, "dst.txt", "No space left on device"},
      {"a close that fails", close, whole, "dst.txt", "Input/output error"},
      {"a folder in the file's place", none, whole, "folder.txt", "a folder stands where the file goes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileFaults faults = c.faults;
    faults.pathContains = c.target;
    SetFileFaults(&faults);
    const bool written = c.write(dir + c.target);
    SetFileFaults(nullptr);
    EXPECT_FALSE(written);
    EXPECT_EQ(WriteFailureReason(dir + c.target), c.reason);
  }
  // A step that may fail for a reason of its own names only what a write
  // alone gives.
  EXPECT_EQ(WriteOnlyFailureReason(dir + "dst.txt", ENOSPC), "No space left on device");
  EXPECT_EQ(WriteOnlyFailureReason(dir + "folder.txt", 0), "a folder stands where the file goes");
  EXPECT_EQ(WriteOnlyFailureReason(dir + "dst.txt", ENOENT), "");
}

TEST_F(FileTest, MoveReplacesTheTarget) {
  ASSERT_TRUE(WriteWholeFile(dir + "a.txt", "a"));
  ASSERT_TRUE(WriteWholeFile(dir + "b.txt", "b"));
  EXPECT_TRUE(MoveFile(dir + "A.TXT", dir + "b.txt"));
  EXPECT_EQ(Read("b.txt"), "a");
  EXPECT_FALSE(PathFileExists(dir + "a.txt"));
  EXPECT_FALSE(MoveFile(dir + "a.txt", dir + "c.txt"));
}

// A rename takes names typed in another case than the files on disk: the
// source is found, an existing target of another case is replaced (no second
// file beside it), and a missing target keeps the name as given.
TEST_F(FileTest, RenameReplaceResolvesTheCaseOfBothNames) {
  struct Case {
    const char* from;
    const char* to;
    bool renamed;
    std::vector<std::string> after;  // the folder's entries, sub/'s as "sub/x"
  } cases[] = {
      {"HELLO.WAV.rbf", "hello.wav.rbf.old", true, {"hello.wav.rbf.old", "sub", "sub/data.txt"}},
      {"hello.wav.rbf", "Hello.wav.rbf.new", true, {"Hello.wav.rbf.new", "sub", "sub/data.txt"}},
      {"SUB/Data.TXT", "hello.wav.rbf", true, {"hello.wav.rbf", "sub"}},
      {"hello.wav.rbf", "SUB/DATA.txt", true, {"sub", "sub/data.txt"}},
      {"Sub\\data.txt", "sub/Moved.txt", true, {"hello.wav.rbf", "sub", "sub/Moved.txt"}},
      {"none.rbf", "hello.wav.rbf", false, {"hello.wav.rbf", "sub", "sub/data.txt"}},
      {"hello.wav.rbf", "nowhere/x.rbf", false, {"hello.wav.rbf", "sub", "sub/data.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    ASSERT_EQ(std::system(("rm -rf '" + dir + "'*").c_str()), 0);
    ASSERT_TRUE(CreateDirectory(dir + "sub"));
    ASSERT_TRUE(WriteWholeFile(dir + "hello.wav.rbf", "rbf"));
    ASSERT_TRUE(WriteWholeFile(dir + "sub/data.txt", "data"));
    EXPECT_EQ(RenameReplace(dir + c.from, dir + c.to), c.renamed);
    std::vector<std::string> entries = Entries();
    for (const std::string& name : ListDirectory(dir + "sub")) entries.push_back("sub/" + name);
    EXPECT_EQ(entries, c.after);
  }
  // The bytes move with the name, whichever case the caller typed.
  ASSERT_TRUE(WriteWholeFile(dir + "new.bin", "fresh"));
  EXPECT_TRUE(RenameReplace(dir + "NEW.BIN", dir + "HELLO.WAV.RBF"));
  EXPECT_EQ(Read("hello.wav.rbf"), "fresh");
}

TEST_F(FileTest, ReadOnlyIsTheWriteBit) {
  ASSERT_TRUE(WriteWholeFile(dir + "f.txt", "x"));
  EXPECT_FALSE(IsReadOnly(dir + "f.txt"));
  EXPECT_TRUE(SetReadOnly(dir + "F.txt", true));
  EXPECT_TRUE(IsReadOnly(dir + "f.txt"));
  struct stat st;
  ASSERT_EQ(stat((dir + "f.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0222, 0u);
  EXPECT_TRUE(SetReadOnly(dir + "f.txt", false));
  EXPECT_FALSE(IsReadOnly(dir + "f.txt"));
  EXPECT_FALSE(SetReadOnly(dir + "none.txt", true));
}

TEST_F(FileTest, ListingIsSortedWithoutCaseAndFiltered) {
  for (const char* name : {"b.asm", "A.ASM", "_x.asm", "c.inc", "Readme"})
    ASSERT_TRUE(WriteWholeFile(dir + name, "x"));
  ASSERT_TRUE(CreateDirectory(dir + "Sub.asm"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"_x.asm", "A.ASM", "b.asm", "c.inc", "Readme", "Sub.asm"}));
  EXPECT_EQ(ListDirectory(dir, "*.asm", ListKind::Files),
            (std::vector<std::string>{"_x.asm", "A.ASM", "b.asm"}));
  EXPECT_EQ(ListDirectory(dir, "*.ASM", ListKind::Folders), (std::vector<std::string>{"Sub.asm"}));
  EXPECT_EQ(ListDirectory(dir, "?.*", ListKind::Files),
            (std::vector<std::string>{"A.ASM", "b.asm", "c.inc"}));
  EXPECT_EQ(ListDirectory(dir, "*.*", ListKind::Files).size(), 5u);  // "Readme" too
  EXPECT_TRUE(ListDirectory(dir + "none").empty());
}

// A file is read whole whatever its size says: empty, larger than any
// read buffer, or a file whose size is unknown until read (/proc). A
// folder or a missing file is no file, and the bytes asked for stay as
// they were.
TEST_F(FileTest, ReadWholeFileReadsEveryByte) {
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 131 + i / 977);
  ASSERT_TRUE(WriteWholeFile(dir + "big.bin", big));
  ASSERT_TRUE(WriteWholeFile(dir + "empty.bin", ""));
  EXPECT_EQ(Read("big.bin"), big);
  EXPECT_EQ(Read("BIG.BIN"), big);
  // Past the size from which the room is asked for in huge pages, and not
  // a whole number of them.
  std::string huge((size_t{5} << 20) + 3, '\0');
  for (size_t i = 0; i < huge.size(); ++i) huge[i] = static_cast<char>(i * 7 + i / 4093);
  ASSERT_TRUE(WriteWholeFile(dir + "huge.bin", huge));
  EXPECT_TRUE(Read("huge.bin") == huge);
  std::string bytes = "kept";
  EXPECT_TRUE(ReadWholeFile(dir + "empty.bin", &bytes));
  EXPECT_EQ(bytes, "");
  std::string status;
  ASSERT_TRUE(ReadWholeFile("/proc/self/status", &status));
  EXPECT_NE(status.find("Pid:"), std::string::npos);
  for (const std::string& bad : {dir + "missing.bin", dir}) {
    SCOPED_TRACE(bad);
    bytes = "kept";
    EXPECT_FALSE(ReadWholeFile(bad, &bytes));
    EXPECT_EQ(bytes, "kept");
  }
}

// An input is read only as a regular file: a FIFO (whose opening would wait
// for a writer), a device (which never ends) or a folder in its place is
// refused at once by every reader, with the kind named; the regular file
// beside them is read as usual.
TEST_F(FileTest, InputsAreReadOnlyAsRegularFiles) {
  ASSERT_EQ(mkfifo((dir + "fifo.mid").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir + "zero.idt").c_str()), 0);
  ASSERT_TRUE(CreateDirectory(dir + "folder.loc"));
  ASSERT_TRUE(WriteWholeFile(dir + "plain.asm", "text"));
  struct Case {
    const char* name;
    const char* problem;  // "" for a file that is read
  } cases[] = {
      {"fifo.mid", "not a regular file (a FIFO)"},
      {"ZERO.IDT", "not a regular file (a character device)"},
      {"folder.loc", "not a regular file (a folder)"},
      {"plain.asm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool readable = *c.problem == '\0';
    std::string bytes = "kept", problem;
    EXPECT_EQ(ReadWholeFile(dir + c.name, &bytes, &problem), readable);
    EXPECT_EQ(problem, c.problem);
    EXPECT_EQ(bytes, readable ? "text" : "kept");
    uint64_t size = 99;
    problem.clear();
    const int fd = OpenInputFile(dir + c.name, &size, &problem);
    EXPECT_EQ(fd >= 0, readable);
    EXPECT_EQ(problem, c.problem);
    if (fd >= 0) {
      EXPECT_EQ(size, 4u);
      close(fd);
    }
    problem.clear();
    std::FILE* stream = OpenInputStream(dir + c.name, &problem);
    EXPECT_EQ(stream != nullptr, readable);
    EXPECT_EQ(problem, c.problem);
    if (stream) std::fclose(stream);
  }
}

// A stream over an input ends where the file ended when it was opened,
// however much is appended meanwhile, and seeks within that size.
TEST_F(FileTest, AnInputStreamEndsAtTheSizeItsFileHadWhenOpened) {
  ASSERT_TRUE(WriteWholeFile(dir + "growing.txt", "0123456789"));
  std::FILE* stream = OpenInputStream(dir + "growing.txt");
  ASSERT_NE(stream, nullptr);
  {
    OutFile more;
    ASSERT_TRUE(more.Open(dir + "growing.txt", true));
    ASSERT_TRUE(more.Write(std::string(100000, 'x')));
    ASSERT_TRUE(more.Close());
  }
  char buffer[200000];
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), 10u);
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  ASSERT_EQ(std::fseek(stream, -3, SEEK_END), 0);
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  std::fclose(stream);
}

TEST(Wildcard, MatchesWithoutCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*", "anything", true},   {"*.wav", "VOICE.WAV", true}, {"*.wav", "voice.wave", false},
      {"v?ice*", "Voice01", true}, {"v?ice", "vice", false},    {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},  {"*.*", "Makefile", true},   {"", "", true},
      {"", "x", false},           {"**x", "x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pattern << " ~ " << c.name);
    EXPECT_EQ(WildcardMatch(c.pattern, c.name), c.match);
  }
  EXPECT_FALSE(WildcardMatch(nullptr, "x"));
}

TEST_F(FileTest, TempFolderHonoursTmpdirAndTempNamesAreUnique) {
  const char* old = std::getenv("TMPDIR");
  std::string saved = old ? old : "";
  setenv("TMPDIR", dir.substr(0, dir.size() - 1).c_str(), 1);
  EXPECT_EQ(GetTempPath(), dir);
  std::string a = GetTempFileName("", "va");
  std::string b = GetTempFileName(dir, "va");
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(a.rfind(dir + "va", 0), 0u) << a;
  EXPECT_NE(a, b);
  EXPECT_TRUE(FileExists(a));
  EXPECT_TRUE(FileExists(b));
  EXPECT_EQ(GetTempFileName(dir + "none/", "va"), "");
}

// The user's own folder of the temporary folder: made 0700 when missing;
// the user's own folder of another mode is given 0700 (its files stay);
// a link or a file of the user's own in its place gives way to the folder
// (the link's target untouched); another user's entry is refused, never
// changed. (Tests run as root, so another user's entries can be made.)
TEST_F(FileTest, ThePrivateTempFolderIsTheUsersOwnOrNone) {
  const std::string own = dir + "va-" + std::to_string(geteuid());
  const uid_t other = geteuid() == 65534 ? 65533 : 65534;
  ASSERT_TRUE(CreateDirectory(dir + "elsewhere"));
  ASSERT_TRUE(WriteWholeFile(dir + "elsewhere/kept.txt", "kept"));
  struct Case {
    const char* what;
    std::function<void()> prepare;
    bool refused;
  } cases[] = {
      {"missing", [] {}, false},
      {"own folder, open to all",
       [&] {
         ASSERT_EQ(mkdir(own.c_str(), 0777), 0);
         ASSERT_EQ(chmod(own.c_str(), 0777), 0);
         ASSERT_TRUE(WriteWholeFile(own + "/aa.label", "x"));
       },
       false},
      {"own link to another folder",
       [&] { ASSERT_EQ(symlink((dir + "elsewhere").c_str(), own.c_str()), 0); }, false},
      {"own dangling link", [&] { ASSERT_EQ(symlink("none", own.c_str()), 0); }, false},
      {"own file", [&] { ASSERT_TRUE(WriteWholeFile(own, "a file")); }, false},
      {"another user's folder",
       [&] {
         ASSERT_EQ(mkdir(own.c_str(), 0700), 0);
         ASSERT_EQ(chown(own.c_str(), other, other), 0);
       },
       true},
      {"another user's link",
       [&] {
         ASSERT_EQ(symlink((dir + "elsewhere").c_str(), own.c_str()), 0);
         ASSERT_EQ(lchown(own.c_str(), other, other), 0);
       },
       true},
  };
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old ? old : "";
  setenv("TMPDIR", dir.c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    struct stat before {};
    lstat(own.c_str(), &before);
    const std::string folder = GetPrivateTempFolder();
    struct stat after {};
    ASSERT_EQ(lstat(own.c_str(), &after), 0);
    if (c.refused) {
      EXPECT_EQ(folder, "");
      EXPECT_EQ(after.st_mode, before.st_mode);  // left as it was
      EXPECT_EQ(after.st_uid, other);
    } else {
      EXPECT_EQ(folder, own + "/");
      EXPECT_TRUE(S_ISDIR(after.st_mode));
      EXPECT_EQ(after.st_mode & 07777, 0700u);
      EXPECT_EQ(after.st_uid, geteuid());
    }
    EXPECT_EQ(ListDirectory(dir + "elsewhere"), std::vector<std::string>{"kept.txt"});
    ASSERT_EQ(std::system(("rm -rf '" + own + "'").c_str()), 0);
  }
  if (old)
    setenv("TMPDIR", saved.c_str(), 1);
  else
    unsetenv("TMPDIR");
}

TEST_F(FileTest, OutFileWritesAndAppends) {
  OutFile out;
  ASSERT_TRUE(out.Open(dir + "log.txt"));
  EXPECT_TRUE(out.Printf("%s %d\n", "line", 1));
  EXPECT_TRUE(out.Close());
  ASSERT_TRUE(out.Open(dir + "LOG.txt", true));  // appends to the same file
  EXPECT_TRUE(out.Write(std::string("line 2\n")));
  EXPECT_TRUE(out.Close());
  EXPECT_EQ(Read("log.txt"), "line 1\nline 2\n");
  EXPECT_FALSE(out.Open(dir + "none/log.txt"));
  EXPECT_FALSE(out.Write("x", 1));
}

// Each injected fault makes the write fail and keeps the previous file.
TEST_F(FileTest, AtomicFileNeverDamagesTheTarget) {
  struct Case {
    const char* what;
    FileFaults faults;
  } cases[] = {
      {"write past 3 bytes", {3, false, false, ""}},
      {"close", {-1, true, false, ""}},
      {"rename", {-1, false, true, ""}},
      {"write, for this file only", {0, false, false, "target.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteWholeFile(dir + "target.txt", "good"));
    SetFileFaults(&c.faults);
    AtomicFile out;
    bool opened = out.Open(dir + "target.txt");
    bool wrote = out.Write(std::string("replacement"));
    bool committed = out.Commit();
    SetFileFaults(nullptr);
    EXPECT_TRUE(opened);
    EXPECT_FALSE(wrote && committed);
    EXPECT_EQ(Read("target.txt"), "good");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"target.txt"}));
  }
}

// Only a user's file is forced to the disk: with forcing made to fail, its
// write or rename fails and the target keeps its bytes, while a build
// output, never forced, is written as usual.
TEST_F(FileTest, OnlyAUsersFileIsForcedToTheDisk) {
  const struct {
    const char* what;
    WriteKind kind;
    bool renamed;  // through RenameReplace, else WriteWholeFile
    bool written;
  } cases[] = {
      {"a user's file written", WriteKind::kUserFile, false, false},
      {"a user's file renamed into place", WriteKind::kUserFile, true, false},
      {"a build output written", WriteKind::kBuildOutput, false, true},
      {"a build output renamed into place", WriteKind::kBuildOutput, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteWholeFile(dir + "target.txt", "good"));
    ASSERT_TRUE(!c.renamed || WriteWholeFile(dir + "new.txt", "replacement"));
    FileFaults faults;
    faults.failSync = true;
    SetFileFaults(&faults);
    const bool done = c.renamed ? RenameReplace(dir + "new.txt", dir + "target.txt", c.kind)
                                : WriteWholeFile(dir + "target.txt", "replacement", c.kind);
    SetFileFaults(nullptr);
    EXPECT_EQ(done, c.written);
    EXPECT_EQ(Read("target.txt"), c.written ? "replacement" : "good");
    DeleteFile(dir + "new.txt");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"target.txt"}));
  }
}

TEST_F(FileTest, FaultsLimitedToOnePathLeaveOthersAlone) {
  FileFaults faults;
  faults.failClose = true;
  faults.pathContains = "report";
  SetFileFaults(&faults);
  EXPECT_TRUE(WriteWholeFile(dir + "image.bin", "ok"));
  EXPECT_FALSE(WriteWholeFile(dir + "report.txt", "lost"));
  SetFileFaults(nullptr);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"image.bin"}));
}

TEST_F(FileTest, AtomicFileCommitsOrDiscards) {
  ASSERT_TRUE(WriteWholeFile(dir + "t.txt", "old"));
  ASSERT_EQ(chmod((dir + "t.txt").c_str(), 0640), 0);
  {
    AtomicFile out;
    ASSERT_TRUE(out.Open(dir + "T.TXT"));
    EXPECT_EQ(out.Target(), dir + "t.txt");
    out.Printf("%03d", 7);
    EXPECT_EQ(Entries().size(), 2u);  // the temporary file beside the target
  }  // not committed: discarded
  EXPECT_EQ(Read("t.txt"), "old");
  EXPECT_EQ(Entries(), (std::vector<std::string>{"t.txt"}));

  AtomicFile out;
  ASSERT_TRUE(out.Open(dir + "t.txt"));
  out.Printf("%03d", 7);
  EXPECT_TRUE(out.Commit());
  EXPECT_FALSE(out.Commit());
  EXPECT_EQ(Read("t.txt"), "007");
  struct stat st;
  ASSERT_EQ(stat((dir + "t.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the replaced file's permissions stay
  EXPECT_FALSE(out.Open(dir + "none/t.txt"));
}

// A build output that is a symbolic link is replaced as a link: the new
// file takes the link's place and the file it names is never written,
// wherever it lies, whether or not it exists, and whatever the way of
// writing (a whole file, a copy, a rename over it).
TEST_F(FileTest, ABuildOutputReplacesASymbolicLinkAndNeverWritesThroughIt) {
  ASSERT_TRUE(CreateDirectory(dir + "real"));
  ASSERT_TRUE(WriteWholeFile(dir + "real/data.txt", "old"));
  ASSERT_EQ(chmod((dir + "real/data.txt").c_str(), 0604), 0);
  auto isLink = [&](const std::string& name) {
    struct stat st;
    return lstat((dir + name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  auto makeSource = [&](const std::string& bytes) {
    return WriteWholeFile(dir + "src.txt", bytes);
  };
  struct Case {
    const char* what;
    const char* link;  // the target, made a link to `to`
    std::string to;
    std::function<bool(const std::string& target)> write;
  } cases[] = {
      {"whole file, relative link", "relative.txt", "real/data.txt",
       [&](const std::string& t) { return WriteWholeFile(t, "new"); }},
      {"whole file, absolute link", "absolute.txt", dir + "real/data.txt",
       [&](const std::string& t) { return WriteWholeFile(t, "new"); }},
      {"whole file, link to a link", "chain.txt", "relative2.txt",
       [&](const std::string& t) { return WriteWholeFile(t, "new"); }},
      {"whole file, another case", "Upper.txt", "real/data.txt",
       [&](const std::string& t) { return WriteWholeFile(dir + "UPPER.TXT", "new") && !t.empty(); }},
      {"whole file, dangling link", "dangling.txt", "real/none.txt",
       [&](const std::string& t) { return WriteWholeFile(t, "new"); }},
      {"whole file, loop of links", "loop.txt", "loop.txt",
       [&](const std::string& t) { return WriteWholeFile(t, "new"); }},
      {"copy", "copied.txt", "real/data.txt",
       [&](const std::string& t) { return makeSource("new") && CopyFile(dir + "src.txt", t, false); }},
      {"rename", "renamed.txt", "real/data.txt",
       [&](const std::string& t) { return makeSource("new") && RenameReplace(dir + "src.txt", t); }},
      {"move", "moved.txt", "real/data.txt",
       [&](const std::string& t) { return makeSource("new") && MoveFile(dir + "src.txt", t); }},
  };
  ASSERT_EQ(symlink("real/data.txt", (dir + "relative2.txt").c_str()), 0);
  // A new file's mode: what the process's mask lets through of 0666.
  const mode_t mask = umask(0);
  umask(mask);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(symlink(c.to.c_str(), (dir + c.link).c_str()), 0);
    EXPECT_TRUE(c.write(dir + c.link));
    EXPECT_FALSE(isLink(c.link));
    EXPECT_EQ(Read(c.link), "new");
    EXPECT_EQ(Read("real/data.txt"), "old");
    struct stat st;
    ASSERT_EQ(lstat((dir + c.link).c_str(), &st), 0);
    // The new file takes nothing from the file the link named, nor from
    // the link itself (0777): it is made as any new file is.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    DeleteFile(dir + "src.txt");
  }
  EXPECT_EQ(ListDirectory(dir + "real"), (std::vector<std::string>{"data.txt"}));
  struct stat st;
  ASSERT_EQ(stat((dir + "real/data.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0604u);
  // No temporary is left anywhere.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"absolute.txt", "chain.txt", "copied.txt",
                                                 "dangling.txt", "loop.txt", "moved.txt", "real",
                                                 "relative.txt", "relative2.txt", "renamed.txt",
                                                 "Upper.txt"}));
}

// A user's file written through a symbolic link replaces the file the link
// names, wherever it lies and whether or not it exists; the link stays a
// link, and the named file keeps its permissions. A loop of links is
// refused.
TEST_F(FileTest, AUserFileIsWrittenThroughItsSymbolicLink) {
  ASSERT_TRUE(CreateDirectory(dir + "real"));
  ASSERT_TRUE(WriteWholeFile(dir + "real/data.txt", "old"));
  ASSERT_EQ(symlink("real/data.txt", (dir + "relative.txt").c_str()), 0);
  ASSERT_EQ(symlink((dir + "relative.txt").c_str(), (dir + "chain.txt").c_str()), 0);
  ASSERT_EQ(symlink("real/new.txt", (dir + "dangling.txt").c_str()), 0);
  ASSERT_EQ(symlink("loop.txt", (dir + "loop.txt").c_str()), 0);
  auto isLink = [&](const char* name) {
    struct stat st;
    return lstat((dir + name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  };
  constexpr WriteKind kUser = WriteKind::kUserFile;
  // A rename brings its own file, permissions and all.
  ASSERT_TRUE(WriteWholeFile(dir + "src.txt", "renamed"));
  EXPECT_TRUE(RenameReplace(dir + "src.txt", dir + "relative.txt", kUser));
  EXPECT_EQ(Read("real/data.txt"), "renamed");
  ASSERT_EQ(chmod((dir + "real/data.txt").c_str(), 0640), 0);
  EXPECT_TRUE(WriteWholeFile(dir + "relative.txt", "one", kUser));
  EXPECT_EQ(Read("real/data.txt"), "one");
  EXPECT_TRUE(WriteWholeFile(dir + "CHAIN.txt", "two", kUser));
  EXPECT_EQ(Read("real/data.txt"), "two");
  AtomicFile out;
  ASSERT_TRUE(out.Open(dir + "chain.txt", kUser));
  ASSERT_TRUE(out.Write("three"));
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(Read("real/data.txt"), "three");
  EXPECT_TRUE(WriteWholeFile(dir + "dangling.txt", "four", kUser));
  EXPECT_EQ(Read("real/new.txt"), "four");
  EXPECT_FALSE(WriteWholeFile(dir + "loop.txt", "five", kUser));
  for (const char* link : {"relative.txt", "chain.txt", "dangling.txt", "loop.txt"}) {
    EXPECT_TRUE(isLink(link)) << link;
  }
  struct stat st;
  ASSERT_EQ(stat((dir + "real/data.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);  // the named file's permissions stay
  EXPECT_EQ(Entries(), (std::vector<std::string>{"chain.txt", "dangling.txt", "loop.txt", "real",
                                                 "relative.txt"}));
  EXPECT_EQ(ListDirectory(dir + "real"), (std::vector<std::string>{"data.txt", "new.txt"}));
}

// A build output made again with exactly the bytes of the file in its
// place keeps that file instead of renaming a new one over it, and its
// last-write time moves to now as a write would move it. Whatever a kept
// file would leave otherwise than a rename (other bytes, another size, a
// link, a second name, other permissions than the new file's) is written
// as before. (A user's file of the same bytes keeps its time too: see the
// next test.)
TEST_F(FileTest, ABuildOutputOfTheSameBytesKeepsItsFileWithTheTimeOfNow) {
  const FileTime old{1000000000, 0};
  const std::string large(200000, 'x');  // more than one piece of the comparison
  std::string largeOther = large;
  largeOther.back() = 'y';
  // kPrivate: the file's mode changed by hand.
  enum class Place { kFile, kReadOnly, kPrivate, kSecondName, kLink };
  enum class How { kWhole, kRename };
  const struct {
    const char* what;
    Place place;
    std::string before, bytes;
    How how;
    WriteKind kind;
    bool kept;
  } cases[] = {
      {"same bytes", Place::kFile, "same", "same", How::kWhole, WriteKind::kBuildOutput, true},
      {"same size, other bytes", Place::kFile, "abcd", "abce", How::kWhole,
       WriteKind::kBuildOutput, false},
      {"other size", Place::kFile, "same", "same!", How::kWhole, WriteKind::kBuildOutput, false},
      {"large, same bytes", Place::kFile, large, large, How::kWhole, WriteKind::kBuildOutput, true},
      {"large, last byte other", Place::kFile, large, largeOther, How::kWhole,
       WriteKind::kBuildOutput, false},
      {"empty", Place::kFile, "", "", How::kWhole, WriteKind::kBuildOutput, true},
      {"renamed into place, same bytes", Place::kFile, "same", "same", How::kRename,
       WriteKind::kBuildOutput, true},
      {"renamed into place, other bytes", Place::kFile, "same", "diff", How::kRename,
       WriteKind::kBuildOutput, false},
      {"read-only, same bytes", Place::kReadOnly, "same", "same", How::kWhole,
       WriteKind::kBuildOutput, true},
      {"mode changed, same bytes", Place::kPrivate, "same", "same", How::kWhole,
       WriteKind::kBuildOutput, true},
      // A new file renamed over one of other permissions: the rename gives
      // the new file's.
      {"read-only, renamed into place, same bytes", Place::kReadOnly, "same", "same", How::kRename,
       WriteKind::kBuildOutput, false},
      {"mode changed, renamed into place, same bytes", Place::kPrivate, "same", "same", How::kRename,
       WriteKind::kBuildOutput, false},
      {"a second name, same bytes", Place::kSecondName, "same", "same", How::kWhole,
       WriteKind::kBuildOutput, false},
      {"a link to the same bytes", Place::kLink, "same", "same", How::kWhole,
       WriteKind::kBuildOutput, false},
  };
  const auto lstatOf = [this](const std::string& name) {
    struct stat st {};
    EXPECT_EQ(lstat((dir + name).c_str(), &st), 0) << name;
    return st;
  };
  const auto now = [](clockid_t clock) {
    struct timespec t;
    clock_gettime(clock, &t);
    return t;
  };
  const auto notBefore = [](const struct timespec& a, const struct timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(CreateDirectory(dir + "case"));
    const std::string other = dir + "case/other.oc";
    const std::string target = dir + "case/t.oc";
    const bool onTarget =
        c.place == Place::kFile || c.place == Place::kReadOnly || c.place == Place::kPrivate;
    ASSERT_TRUE(WriteWholeFile(onTarget ? target : other, c.before));
    if (c.place == Place::kSecondName) {
      ASSERT_EQ(link(other.c_str(), target.c_str()), 0);
    }
    if (c.place == Place::kLink) {
      ASSERT_EQ(symlink("other.oc", target.c_str()), 0);
    }
    if (c.place == Place::kReadOnly) {
      ASSERT_TRUE(SetReadOnly(target, true));
    }
    if (c.place == Place::kPrivate) {
      // Other bits than a new file gets (0600, or 0640 under a umask that
      // gives new files 0600).
      const mode_t fresh = lstatOf("case/t.oc").st_mode & 0777;
      ASSERT_EQ(chmod(target.c_str(), fresh == 0600 ? 0640 : 0600), 0);
    }
    ASSERT_TRUE(c.place == Place::kLink || SetFileTime(target, old));
    ASSERT_TRUE(onTarget || SetFileTime(other, old));
    const struct stat before = lstatOf("case/t.oc");
    // A whole write keeps the replaced file's permissions; a rename gives
    // the new file's.
    mode_t mode = before.st_mode & 0777;
    const struct timespec start = now(CLOCK_REALTIME_COARSE);
    if (c.how == How::kWhole) {
      ASSERT_TRUE(WriteWholeFile(target, c.bytes, c.kind));
    } else {
      ASSERT_TRUE(WriteWholeFile(dir + "case/new.oc", c.bytes));
      mode = lstatOf("case/new.oc").st_mode & 0777;
      ASSERT_TRUE(RenameReplace(dir + "case/new.oc", target, c.kind));
    }
    const struct stat after = lstatOf("case/t.oc");
    EXPECT_EQ(after.st_ino == before.st_ino, c.kept);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    EXPECT_EQ(Read("case/t.oc"), c.bytes);
    // Just made, as far as any rule that compares times can tell.
    EXPECT_TRUE(notBefore(after.st_mtim, start));
    EXPECT_TRUE(notBefore(now(CLOCK_REALTIME), after.st_mtim));
    if (c.place != Place::kLink) {
      EXPECT_EQ(after.st_mode & 0777, mode);
    }
    if (!onTarget) {
      // The other name of the file, or the file the link named, is left as it was.
      const struct stat named = lstatOf("case/other.oc");
      EXPECT_NE(named.st_ino, after.st_ino);
      EXPECT_EQ(named.st_mtim.tv_sec, old.seconds);
      EXPECT_EQ(Read("case/other.oc"), c.before);
    }
    // No temporary is left beside it.
    std::vector<std::string> names = ListDirectory(dir + "case");
    std::erase(names, "other.oc");
    EXPECT_EQ(names, std::vector<std::string>{"t.oc"});
    ASSERT_EQ(std::system(("rm -rf '" + dir + "case'").c_str()), 0);
  }
}

// A user's file is replaced only when the save changes it and its
// permission bits let this process write it: the same bytes leave the file
// as it is, time and all (written or renamed into place, through a link
// too); a file that no one may write, or that the process may not, is
// refused with EACCES and stays. (The mode bits decide, not the system's
// answer alone: the super-user may write any file.)
TEST_F(FileTest, AUsersFileIsReplacedOnlyWhenChangedAndWritable) {
  const FileTime old{1000000000, 0};
  enum class How { kWhole, kAtomic, kRename };
  const struct {
    const char* what;
    std::string before, bytes;
    mode_t mode;
    bool viaLink;
    How how;
    bool written;  // true: succeeds with a new file; false with `refused`: fails
    bool refused;
  } cases[] = {
      {"same bytes", "same", "same", 0644, false, How::kWhole, false, false},
      {"same bytes, committed", "same", "same", 0644, false, How::kAtomic, false, false},
      {"same bytes, renamed into place", "same", "same", 0644, false, How::kRename, false, false},
      {"same bytes through a link", "same", "same", 0644, true, How::kWhole, false, false},
      {"same bytes, read-only", "same", "same", 0444, false, How::kWhole, false, false},
      {"other bytes", "same", "diff", 0644, false, How::kWhole, true, false},
      {"other bytes, read-only", "same", "diff", 0444, false, How::kWhole, false, true},
      {"other bytes, read-only, committed", "same", "diff", 0444, false, How::kAtomic, false, true},
      {"other bytes, read-only, renamed", "same", "diff", 0400, false, How::kRename, false, true},
      {"other bytes, read-only through a link", "same", "diff", 0444, true, How::kWhole, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(CreateDirectory(dir + "case"));
    const std::string file = dir + "case/user.ini";
    const std::string named = c.viaLink ? dir + "case/link.ini" : file;
    ASSERT_TRUE(WriteWholeFile(file, c.before));
    if (c.viaLink) {
      ASSERT_EQ(symlink("user.ini", named.c_str()), 0);
    }
    ASSERT_TRUE(SetFileTime(file, old));
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    EXPECT_EQ(IsKeptFromWriting(named), (c.mode & 0200) == 0);
    bool ok = false;
    errno = 0;
    if (c.how == How::kWhole) {
      ok = WriteWholeFile(named, c.bytes, WriteKind::kUserFile);
    } else if (c.how == How::kAtomic) {
      AtomicFile out;
      ok = out.Open(named, WriteKind::kUserFile) && out.Write(c.bytes) && out.Commit();
    } else {
      ASSERT_TRUE(WriteWholeFile(dir + "case/new.tmp", c.bytes));
      ok = RenameReplace(dir + "case/new.tmp", named, WriteKind::kUserFile);
      if (!ok) unlink((dir + "case/new.tmp").c_str());
    }
    const int error = errno;
    EXPECT_EQ(ok, !c.refused);
    if (c.refused) {
      EXPECT_EQ(error, EACCES);
    }
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino != before.st_ino, c.written);
    EXPECT_EQ(after.st_mtim.tv_sec == old.seconds, !c.written);
    chmod(file.c_str(), 0644);
    EXPECT_EQ(Read("case/user.ini"), c.written ? c.bytes : c.before);
    // No temporary is left beside it, and a link stays a link.
    std::vector<std::string> names = ListDirectory(dir + "case");
    const std::vector<std::string> expected =
        c.viaLink ? std::vector<std::string>{"link.ini", "user.ini"} : std::vector<std::string>{"user.ini"};
    EXPECT_EQ(names, expected);
    ASSERT_EQ(std::system(("rm -rf '" + dir + "case'").c_str()), 0);
  }
}

// A commit of the same bytes that fails (an injected rename fault) fails as
// the rename would, and leaves the file and its time as they were; a copy
// of the same bytes keeps the file with the source's time.
TEST_F(FileTest, AKeptBuildOutputFailsAndCopiesAsAWriteWould) {
  const FileTime old{1000000000, 0};
  ASSERT_TRUE(WriteWholeFile(dir + "t.oc", "same"));
  ASSERT_TRUE(SetFileTime(dir + "t.oc", old));
  FileFaults faults;
  faults.failRename = true;
  SetFileFaults(&faults);
  EXPECT_FALSE(WriteWholeFile(dir + "t.oc", "same"));
  SetFileFaults(nullptr);
  FileTime time;
  ASSERT_TRUE(GetFileTime(dir + "t.oc", &time));
  EXPECT_EQ(time.seconds, old.seconds);
  EXPECT_EQ(Entries(), std::vector<std::string>{"t.oc"});

  struct stat before {}, after {};
  ASSERT_EQ(stat((dir + "t.oc").c_str(), &before), 0);
  ASSERT_TRUE(WriteWholeFile(dir + "src.oc", "same"));
  const FileTime copied{1200000000, 7};
  ASSERT_TRUE(SetFileTime(dir + "src.oc", copied));
  ASSERT_TRUE(CopyFile(dir + "src.oc", dir + "t.oc", false));
  ASSERT_EQ(stat((dir + "t.oc").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  ASSERT_TRUE(GetFileTime(dir + "t.oc", &time));
  EXPECT_EQ(time.seconds, copied.seconds);
  EXPECT_EQ(time.nanoseconds, copied.nanoseconds);
}

// A writer of its own temporary file asks for the target to be kept: kept
// only when it holds the same bytes; otherwise nothing changes.
TEST_F(FileTest, KeepUnchangedOutputKeepsOnlyAFileOfTheSameBytes) {
  const FileTime old{1000000000, 0};
  for (const bool same : {true, false}) {
    SCOPED_TRACE(same);
    ASSERT_TRUE(WriteWholeFile(dir + "t.bin", "old bytes"));
    ASSERT_TRUE(SetFileTime(dir + "t.bin", old));
    ASSERT_TRUE(WriteWholeFile(dir + "t.bin.tmp", same ? "old bytes" : "new bytes"));
    EXPECT_EQ(KeepUnchangedOutput(dir + "t.bin.tmp", dir + "t.bin"), same);
    FileTime time;
    ASSERT_TRUE(GetFileTime(dir + "t.bin", &time));
    EXPECT_EQ(time.seconds == old.seconds, !same);
    EXPECT_EQ(FileExists(dir + "t.bin.tmp"), !same);
    EXPECT_EQ(Read("t.bin"), "old bytes");
    DeleteFile(dir + "t.bin.tmp");
  }
  EXPECT_FALSE(KeepUnchangedOutput(dir + "none.tmp", dir + "t.bin"));
}

// The temporary file's name does not grow with the target's, so a name up
// to the file system's limit can be written, replaced and copied to.
TEST_F(FileTest, AtomicWriteOfANameNearTheLengthLimit) {
  for (size_t length : {250u, 255u}) {
    const std::string name = std::string(length - 4, 'n') + ".txt";
    SCOPED_TRACE(length);
    EXPECT_TRUE(WriteWholeFile(dir + name, "first"));
    EXPECT_TRUE(WriteWholeFile(dir + name, "second"));
    EXPECT_EQ(Read(name), "second");
    ASSERT_TRUE(WriteWholeFile(dir + "src.txt", "copied"));
    EXPECT_TRUE(CopyFile(dir + "src.txt", dir + name, false));
    EXPECT_EQ(Read(name), "copied");
    EXPECT_EQ(Entries(), (std::vector<std::string>{name, "src.txt"}));
    ASSERT_TRUE(DeleteFile(dir + name));
  }
}

// A writer killed before its commit leaves its temporary file; the next
// write of the same target removes it, but not one whose writer still runs
// nor one of another target.
TEST_F(FileTest, StaleTemporaryOfAnEndedWriterIsRemovedOnTheNextWrite) {
  ASSERT_TRUE(WriteWholeFile(dir + "t.txt", "old"));
  // Each child opens a write of one target and ends without committing
  // (_exit runs no destructors), as a killed run would.
  auto abandon = [&](const char* name) {
    pid_t child = fork();
    if (child == 0) {
      AtomicFile out;
      _exit(out.Open(dir + name) && out.Write(std::string("part")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name;
  };
  // First a child still writing t.txt: it signals through one pipe that its
  // temporary exists and waits on the other until it may end.
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t running = fork();
  if (running == 0) {
    close(ready[0]);
    close(release[1]);
    AtomicFile out;
    bool opened = out.Open(dir + "t.txt");
    char c = opened ? '1' : '0';
    if (write(ready[1], &c, 1) != 1) _exit(1);
    (void)!read(release[0], &c, 1);
    _exit(0);
  }
  close(ready[1]);
  close(release[0]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(c, '1');
  abandon("t.txt");
  abandon("other.txt");
  EXPECT_EQ(Entries().size(), 4u);  // t.txt and three temporaries

  ASSERT_TRUE(WriteWholeFile(dir + "t.txt", "new"));
  EXPECT_EQ(Entries().size(), 3u);  // the running writer's and other.txt's stay
  close(release[1]);
  int status = 0;
  ASSERT_EQ(waitpid(running, &status, 0), running);
  ASSERT_TRUE(WriteWholeFile(dir + "t.txt", "newer"));
  EXPECT_EQ(Read("t.txt"), "newer");
  EXPECT_EQ(Entries().size(), 2u);
  ASSERT_TRUE(WriteWholeFile(dir + "other.txt", "x"));
  EXPECT_EQ(Entries(), (std::vector<std::string>{"other.txt", "t.txt"}));
}

// A write in a child that ends before its commit, as a killed run would,
// leaving its temporary beside `path`.
void AbandonWrite(const std::string& path) {
  pid_t child = fork();
  if (child == 0) {
    AtomicFile out;
    _exit(out.Open(path) && out.Write(std::string("part")) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << path;
}

// The write that sweeps a target's stale temporaries finds them by the
// name the target has on disk, whatever the case it is written by, and
// whether the target is there yet or not.
TEST_F(FileTest, StaleTemporariesAreFoundByTheTargetsNameOnDisk) {
  struct Case {
    const char* made;  // the target before the writes, if any
    const char* abandoned;
    const char* written;
    std::vector<std::string> after;
  } cases[] = {
      {"Mixed.txt", "Mixed.txt", "MIXED.TXT", {"Mixed.txt"}},
      {"Mixed.txt", "MIXED.TXT", "mixed.txt", {"Mixed.txt"}},
      {nullptr, "new.txt", "new.txt", {"new.txt"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string folder = dir + "c" + std::to_string(n++) + "/";
    SCOPED_TRACE(folder + c.written);
    ASSERT_TRUE(CreateDirectory(folder));
    if (c.made) {
      ASSERT_TRUE(WriteWholeFile(folder + c.made, "old"));
    }
    EXPECT_FALSE(FileExists(folder + "other.txt"));  // the folder's names are remembered
    AbandonWrite(folder + c.abandoned);
    ASSERT_EQ(ListDirectory(folder).size(), c.made ? 2u : 1u);
    ASSERT_TRUE(WriteWholeFile(folder + c.written, "new"));
    EXPECT_EQ(ListDirectory(folder), c.after);
  }
}

// A sweep of a folder removes the temporaries of every target whose writer
// has ended, and nothing else: not one whose writer runs or that this
// process holds open, not a user's file that only looks like one, not a
// folder or a link of that name.
TEST_F(FileTest, SweepingAFolderRemovesOnlyTheTemporariesOfEndedWriters) {
  // A process id that no longer runs: a child that has ended and been
  // waited for.
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(ended, &status, 0), ended);
  const std::string dead = std::to_string(ended);
  const std::string alive = std::to_string(getppid());
  const struct {
    std::string name;
    bool removed;
  } cases[] = {
      {".0a1b2c3d-" + dead + "-0.tmp", true},
      {".ffffffff-" + dead + "-42.tmp", true},
      {".0a1b2c3d-" + std::to_string(getpid()) + "-7.tmp", true},  // this process, not open
      {".0a1b2c3d-" + alive + "-0.tmp", false},                     // a running writer
      {".0A1B2C3D-" + dead + "-0.tmp", false},                      // upper-case hash
      {".0a1b2c3-" + dead + "-0.tmp", false},                       // seven digits
      {".0a1b2c3dd-" + dead + "-0.tmp", false},                     // nine
      {".0a1b2c3g-" + dead + "-0.tmp", false},
      {"0a1b2c3d-" + dead + "-0.tmp", false},                       // no dot
      {".0a1b2c3d-" + dead + ".tmp", false},                        // no counter
      {".0a1b2c3d-" + dead + "-.tmp", false},
      {".0a1b2c3d--0.tmp", false},
      {".0a1b2c3d-+" + dead + "-0.tmp", false},
      {".0a1b2c3d- " + dead + "-0.tmp", false},
      {".0a1b2c3d-0" + dead + "-0.tmp", false},                     // leading zero
      {".0a1b2c3d-0-0.tmp", false},
      {".0a1b2c3d-" + dead + "-01.tmp", false},
      {".0a1b2c3d-" + dead + "-0.tmp~", false},
      {".0a1b2c3d-" + dead + "-0.TMP", false},
      {".0a1b2c3d-" + dead + "-0.tmp.bak", false},
      {".0a1b2c3d-" + dead + "-0x.tmp", false},
      {".0a1b2c3d-99999999999999999999-0.tmp", false},              // no process id
      {".0a1b2c3d-" + dead + "-0.tmp.tmp", false},
      {"keep.txt", false},
  };
  // Made and looked for by their exact names: this layer's calls would
  // take a name in another case for one already there.
  auto exists = [&](const std::string& name) {
    struct stat st;
    return lstat((dir + name).c_str(), &st) == 0;
  };
  for (const auto& c : cases) {
    FILE* f = std::fopen((dir + c.name).c_str(), "wx");
    ASSERT_NE(f, nullptr) << c.name;
    std::fclose(f);
  }
  ASSERT_TRUE(CreateDirectory(dir + ".0a1b2c3d-" + dead + "-1.tmp"));
  ASSERT_EQ(symlink("keep.txt", (dir + ".0a1b2c3d-" + dead + "-2.tmp").c_str()), 0);
  // A write this process has open, into the folder's own sub-folder too.
  AtomicFile open;
  ASSERT_TRUE(open.Open(dir + "written.txt"));
  ASSERT_TRUE(CreateDirectory(dir + "sub"));
  ASSERT_TRUE(WriteWholeFile(dir + "sub/.0a1b2c3d-" + dead + "-0.tmp", "x"));
  const size_t before = Entries().size();

  EXPECT_EQ(RemoveStaleTemporaries(dir), 3);
  for (const auto& c : cases) EXPECT_EQ(exists(c.name), !c.removed) << c.name;
  EXPECT_TRUE(IsDirectory(dir + ".0a1b2c3d-" + dead + "-1.tmp"));
  struct stat link;
  ASSERT_EQ(lstat((dir + ".0a1b2c3d-" + dead + "-2.tmp").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  EXPECT_TRUE(FileExists(dir + "sub/.0a1b2c3d-" + dead + "-0.tmp"));  // not this folder
  EXPECT_EQ(Entries().size(), before - 3);
  ASSERT_TRUE(open.Write(std::string("mine")));
  ASSERT_TRUE(open.Commit());
  EXPECT_EQ(Read("written.txt"), "mine");
  // Any spelling of the folder; an empty or missing one removes nothing.
  ASSERT_TRUE(WriteWholeFile(dir + "Sub/.0a1b2c3d-" + dead + "-3.tmp", "x"));
  EXPECT_EQ(RemoveStaleTemporaries(dir + "SUB"), 2);
  EXPECT_EQ(ListDirectory(dir + "sub"), std::vector<std::string>{});
  EXPECT_EQ(RemoveStaleTemporaries(""), 0);
  EXPECT_EQ(RemoveStaleTemporaries(dir + "missing/"), 0);
}

// A temporary whose writer runs as another user is not this process's to
// judge: kill answers EPERM, not ESRCH, and the temporary stays. The sweep
// runs in a child that is not root (pid 1, the first process, is another
// user's then), in a folder that child may delete in: a temporary of an
// ended writer beside it goes, so the one that stays was kept, not spared.
TEST_F(FileTest, ATemporaryOfAnotherUsersRunningWriterIsNotSwept) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(waitpid(ended, &status, 0), ended);
  const std::string running = ".0a1b2c3d-1-0.tmp";
  const std::string stale = ".0a1b2c3d-" + std::to_string(ended) + "-0.tmp";
  for (const std::string& name : {running, stale}) ASSERT_TRUE(WriteWholeFile(dir + name, "x"));
  // The child deletes in the folder whatever its user.
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
  const pid_t sweeper = fork();
  if (sweeper == 0) {
    if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(100);
    // Without EPERM for pid 1, or without the folder (a temporary folder
    // that only its owner may enter), this test would show nothing.
    if (kill(1, 0) == 0 || errno != EPERM) _exit(101);
    if (access(dir.c_str(), W_OK | X_OK) != 0) _exit(102);
    _exit(RemoveStaleTemporaries(dir));
  }
  ASSERT_EQ(waitpid(sweeper, &status, 0), sweeper);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) >= 100) GTEST_SKIP() << "no other user to sweep as";
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(Entries(), std::vector<std::string>{running});
}

}  // namespace
