// The process-wide memory of what readers made of files: answered while the
// file's information is the same, dropped at any change, never kept for a
// file written too recently to tell its next write apart.
#include "platform/FileFacts.h"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
