// Whether two files hold the same bytes: lengths 0 to 7 (whole 4-byte
// groups and the 1 to 3 bytes after them), a difference in the last byte,
// a copy with another last-write time, a missing file.
#include "engine/IDEBuildK640.h"

#include "platform/File.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class FileCompare : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("filecompare-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // Writes the bytes with the given last-write time (seconds).
  std::string Write(const char* name, const std::string& bytes, int64_t seconds) {
    const std::string path = (root / name).string();
    EXPECT_TRUE(platform::WriteWholeFile(path, bytes));
    platform::FileTime time;
    time.seconds = seconds;
    EXPECT_TRUE(platform::SetFileTime(path, time));
    return path;
  }

  fs::path root;
};

TEST_F(FileCompare, ContentsAndTimes) {
  const std::string base = "\x01\x02\x03\x04\x05\x06\x07";
  struct Case {
    std::string a, b;
    int64_t timeA, timeB;
    int32_t equal, same;
  };
  std::vector<Case> cases;
  for (size_t length = 0; length <= base.size(); ++length) {
    const std::string bytes = base.substr(0, length);
    // Equal bytes, equal times.
    cases.push_back({bytes, bytes, 1000, 1000, 1, 1});
    // Equal bytes, another time: the contents decide.
    cases.push_back({bytes, bytes, 1000, 2000, 1, 1});
    if (length == 0) continue;
    // Only the last byte differs.
    std::string other = bytes;
    other.back() = static_cast<char>(other.back() ^ 0x80);
    cases.push_back({bytes, other, 1000, 2000, 0, 0});
    // Equal times stand for equal files without reading them.
    cases.push_back({bytes, other, 1000, 1000, 0, 1});
    // One byte more.
    cases.push_back({bytes, bytes + "x", 1000, 2000, 0, 0});
  }
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(index++) + ", length " + std::to_string(c.a.size()));
    const std::string a = Write("a.bin", c.a, c.timeA);
    const std::string b = Write("b.bin", c.b, c.timeB);
    EXPECT_EQ(C_IDEBuildK640::FilesEqual(a.c_str(), b.c_str()), c.equal);
    EXPECT_EQ(C_IDEBuildK640::FilesSame(a.c_str(), b.c_str()), c.same);
  }
}

// Files longer than one read of the comparison: a difference in the first
// byte, the last byte of a read, the first byte of the next and the last
// byte of the file is found; equal files are equal.
TEST_F(FileCompare, LongFilesAcrossReads) {
  const size_t length = 3 * 64 * 1024 + 5;
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  const std::string a = Write("a.bin", bytes, 1000);
  EXPECT_EQ(C_IDEBuildK640::FilesEqual(a.c_str(), Write("b.bin", bytes, 2000).c_str()), 1);
  for (size_t at : {size_t{0}, size_t{64 * 1024 - 1}, size_t{64 * 1024}, length - 1}) {
    std::string other = bytes;
    other[at] = static_cast<char>(other[at] ^ 1);
    EXPECT_EQ(C_IDEBuildK640::FilesEqual(a.c_str(), Write("b.bin", other, 2000).c_str()), 0) << at;
  }
}

TEST_F(FileCompare, MissingFile) {
  const std::string a = Write("a.bin", "", 1000);
  const std::string missing = (root / "missing.bin").string();
  for (const auto& [first, second] : {std::pair{a, missing}, std::pair{missing, a}}) {
    EXPECT_EQ(C_IDEBuildK640::FilesEqual(first.c_str(), second.c_str()), 0);
    EXPECT_EQ(C_IDEBuildK640::FilesSame(first.c_str(), second.c_str()), 0);
  }
  EXPECT_EQ(C_IDEBuildK640::FilesEqual(missing.c_str(), missing.c_str()), 0);
  // A folder is no file.
  EXPECT_EQ(C_IDEBuildK640::FilesEqual(root.string().c_str(), root.string().c_str()), 0);
}

}  // namespace
