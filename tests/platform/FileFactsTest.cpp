// The process-wide memory of what readers made of files: answered while the
// file's information is the same, dropped at any change, never kept for a
// file written too recently to tell its next write apart.
#include "platform/FileFacts.h"
#include "platform/File.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace platform;

FileInfo OldFile() {
  FileInfo info;
  info.isRegular = true;
  info.size = 60;
  info.lastWrite = FileTime{1600000000, 250};
  info.device = 2049;
  info.inode = 77;
  return info;
}

class FileFactsTest : public ::testing::Test {
protected:
  void SetUp() override { ForgetFileFacts(); }
  void TearDown() override { ForgetFileFacts(); }
};

TEST_F(FileFactsTest, KeptFactsAreAnsweredWhileTheFileIsTheSame) {
  KeepFileFacts("speech", "/s/a.wav", OldFile(), std::string("\x40\x1f\0\0", 4));
  std::string facts;
  for (int ask = 0; ask < 3; ++ask) {
    ASSERT_TRUE(RecallFileFacts("speech", "/s/a.wav", OldFile(), &facts)) << ask;
    EXPECT_EQ(facts, std::string("\x40\x1f\0\0", 4));
  }
  // Topic and path both name the entry.
  EXPECT_FALSE(RecallFileFacts("midi", "/s/a.wav", OldFile(), &facts));
  EXPECT_FALSE(RecallFileFacts("speech", "/s/A.wav", OldFile(), &facts));
  // Kept again: the new facts replace the old.
  KeepFileFacts("speech", "/s/a.wav", OldFile(), "new");
  ASSERT_TRUE(RecallFileFacts("speech", "/s/a.wav", OldFile(), &facts));
  EXPECT_EQ(facts, "new");
  ForgetFileFacts();
  EXPECT_FALSE(RecallFileFacts("speech", "/s/a.wav", OldFile(), &facts));
}

TEST_F(FileFactsTest, AnyChangeOfTheFileDropsWhatWasKept) {
  const std::vector<std::pair<const char*, std::function<void(FileInfo&)>>> changes = {
      {"size", [](FileInfo& info) { ++info.size; }},
      {"seconds", [](FileInfo& info) { ++info.lastWrite.seconds; }},
      {"nanoseconds", [](FileInfo& info) { ++info.lastWrite.nanoseconds; }},
      {"device", [](FileInfo& info) { ++info.device; }},
      {"inode", [](FileInfo& info) { ++info.inode; }},
      {"no longer a regular file", [](FileInfo& info) { info.isRegular = false; }},
  };
  for (const auto& [what, change] : changes) {
    KeepFileFacts("speech", "/s/a.wav", OldFile(), "8000");
    FileInfo changed = OldFile();
    change(changed);
    std::string facts = "untouched";
    EXPECT_FALSE(RecallFileFacts("speech", "/s/a.wav", changed, &facts)) << what;
    EXPECT_EQ(facts, "untouched") << what;
    // Dropped: even the old information finds nothing now.
    EXPECT_FALSE(RecallFileFacts("speech", "/s/a.wav", OldFile(), &facts)) << what;
  }
}

TEST_F(FileFactsTest, ARecentlyWrittenOrNonRegularFileIsNotKept) {
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  struct Case {
    const char* what;
    int64_t secondsAgo;
    bool regular;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"written now", 0, true, false},
      {"written a second ago", 1, true, false},
      {"written in the future", -30, true, false},
      {"written a minute ago", 60, true, true},
      {"a folder", 60, false, false},
  };
  for (const Case& c : cases) {
    ForgetFileFacts();
    FileInfo info = OldFile();
    info.lastWrite = FileTime{now - c.secondsAgo, 0};
    info.isRegular = c.regular;
    KeepFileFacts("speech", "/s/a.wav", info, "8000");
    EXPECT_EQ(RecallFileFacts("speech", "/s/a.wav", info, nullptr), c.kept) << c.what;
  }
}

// Facts written by one build and read by the next: what the next build
// takes is exactly what the file's own information still confirms, under
// the stamp it was written with; a file that cannot be trusted gives none.
class KeptFactsFileTest : public FileFactsTest {
protected:
  void SetUp() override {
    FileFactsTest::SetUp();
    // A folder of this test's own: ctest runs the tests of this fixture
    // as processes side by side.
    ASSERT_FALSE(scratch.Path().empty());
    folder = scratch.Path();
    path = folder + "Demo.facts";
  }
  // Keeps two files' facts in a fresh round and saves them.
  void SaveTwo() {
    ASSERT_FALSE(LoadFileFacts(path, "stamp 1"));
    KeepFileFacts("speech", "/s/a.wav", OldFile(), std::string("\x40\x1f\0\t\n", 5));
    FileInfo other = OldFile();
    other.inode = 78;
    KeepFileFacts("midi", "/s/b mid.mid", other, "480");
    ASSERT_TRUE(SaveFileFacts(path, "stamp 1"));
    ForgetFileFacts();
  }
  ScratchFolder scratch;
  std::string folder, path;
};

TEST_F(KeptFactsFileTest, TheNextProcessTakesTheFactsOfUnchangedFilesUnderItsStamp) {
  SaveTwo();
  ASSERT_TRUE(LoadFileFacts(path, "stamp 1"));
  std::string facts;
  ASSERT_TRUE(RecallFileFacts("speech", "/s/a.wav", OldFile(), &facts));
  EXPECT_EQ(facts, std::string("\x40\x1f\0\t\n", 5));
  FileInfo other = OldFile();
  other.inode = 78;
  ASSERT_TRUE(RecallFileFacts("midi", "/s/b mid.mid", other, &facts));
  EXPECT_EQ(facts, "480");
  // A file changed since is read again, whichever part of it changed.
  struct Case {
    const char* what;
    std::function<void(FileInfo&)> change;
  };
  const std::vector<Case> changes = {
      {"size", [](FileInfo& f) { f.size += 1; }},
      {"seconds", [](FileInfo& f) { f.lastWrite.seconds += 1; }},
      {"nanoseconds", [](FileInfo& f) { f.lastWrite.nanoseconds += 1; }},
      {"device", [](FileInfo& f) { f.device += 1; }},
      {"inode", [](FileInfo& f) { f.inode += 1; }},
  };
  for (const Case& c : changes) {
    ForgetFileFacts();
    ASSERT_TRUE(LoadFileFacts(path, "stamp 1")) << c.what;
    FileInfo changed = OldFile();
    c.change(changed);
    EXPECT_FALSE(RecallFileFacts("speech", "/s/a.wav", changed, nullptr)) << c.what;
  }
}

TEST_F(KeptFactsFileTest, AFileOfAnotherStampOrDamagedGivesNothing) {
  SaveTwo();
  std::string text;
  ASSERT_TRUE(ReadWholeFile(path, &text));
  const size_t firstEntry = text.find("speech");
  ASSERT_NE(firstEntry, std::string::npos);
  struct Case {
    const char* what;
    std::string text;
    std::string stamp;
  };
  const std::vector<Case> cases = {
      {"another stamp", text, "stamp 2"},
      {"another head", "file facts 9" + text.substr(text.find('\n')), "stamp 1"},
      {"cut short", text.substr(0, text.size() - 3), "stamp 1"},
      {"a number spoilt", std::string(text).replace(text.find("\t60\t"), 4, "\t6x\t"), "stamp 1"},
      {"odd hex", std::string(text).insert(text.find('\n', firstEntry), "0"), "stamp 1"},
      {"a field too many", std::string(text).insert(text.find('\n', firstEntry), "\tmore"), "stamp 1"},
      {"empty", "", "stamp 1"},
  };
  for (const Case& c : cases) {
    ForgetFileFacts();
    ASSERT_TRUE(WriteWholeFile(path, c.text)) << c.what;
    EXPECT_FALSE(LoadFileFacts(path, c.stamp)) << c.what;
    EXPECT_FALSE(RecallFileFacts("speech", "/s/a.wav", OldFile(), nullptr)) << c.what;
  }
  ForgetFileFacts();
  EXPECT_FALSE(LoadFileFacts(folder + "missing.facts", "stamp 1"));
}

TEST_F(KeptFactsFileTest, ARoundWritesWhatItUsedOnlyWhenItKeptSomething) {
  SaveTwo();
  // Nothing new kept: the file stays as it is, even when it used less.
  ASSERT_TRUE(LoadFileFacts(path, "stamp 1"));
  ASSERT_TRUE(RecallFileFacts("speech", "/s/a.wav", OldFile(), nullptr));
  std::string before, after;
  ASSERT_TRUE(ReadWholeFile(path, &before));
  ASSERT_TRUE(SaveFileFacts(path, "stamp 1"));
  ASSERT_TRUE(ReadWholeFile(path, &after));
  EXPECT_EQ(after, before);
  // A keep writes the facts of this round: the recalled and the kept, not
  // those only loaded.
  FileInfo third = OldFile();
  third.inode = 79;
  KeepFileFacts("speech", "/s/c.wav", third, "11025");
  ASSERT_TRUE(SaveFileFacts(path, "stamp 1"));
  ForgetFileFacts();
  ASSERT_TRUE(LoadFileFacts(path, "stamp 1"));
  EXPECT_TRUE(RecallFileFacts("speech", "/s/a.wav", OldFile(), nullptr));
  EXPECT_TRUE(RecallFileFacts("speech", "/s/c.wav", third, nullptr));
  FileInfo other = OldFile();
  other.inode = 78;
  EXPECT_FALSE(RecallFileFacts("midi", "/s/b mid.mid", other, nullptr));
  // A path that a line cannot hold is not written.
  KeepFileFacts("speech", "/s/tab\there.wav", OldFile(), "8000");
  ASSERT_TRUE(SaveFileFacts(path, "stamp 1"));
  ForgetFileFacts();
  ASSERT_TRUE(LoadFileFacts(path, "stamp 1"));
  EXPECT_FALSE(RecallFileFacts("speech", "/s/tab\there.wav", OldFile(), nullptr));
  EXPECT_TRUE(RecallFileFacts("speech", "/s/a.wav", OldFile(), nullptr));
}

}  // namespace
