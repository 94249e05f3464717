#include "common/CUString.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  const char* path;
  const char* drive;
  const char* dir;
  const char* name;
  const char* ext;
};

TEST(CUFilePathTest, SplitsIntoDriveDirNameExt) {
  const SplitCase cases[] = {
      {"C:\\a\\b.txt", "C:", "\\a\\", "b", ".txt"},
      {"C:/a/b.txt", "C:", "/a/", "b", ".txt"},
      {"C:/a\\b/c.d.e", "C:", "/a\\b/", "c.d", ".e"},
      {"\\work\\src\\main.asm", "", "\\work\\src\\", "main", ".asm"},
      {"/work/src/main.asm", "", "/work/src/", "main", ".asm"},
      {"voice.wav", "", "", "voice", ".wav"},
      {"name", "", "", "name", ""},
      {"dir/", "", "dir/", "", ""},
      {"..\\x.inc", "", "..\\", "x", ".inc"},
      // A device-style prefix before the first colon becomes the drive.
      {"ROM:data\\voice.wav", "ROM:", "data\\", "voice", ".wav"},
      {"ROM:voice.wav", "ROM:", "", "voice", ".wav"},
      {"ROM:", "ROM:", "", "", ""},
      {"R.M:voice", "R.M:", "", "voice", ""},
      {"C:.wav", "C:", "", "", ".wav"},
      // A colon after a separator belongs to the directory.
      {"/tmp/a:b/c.wav", "", "/tmp/a:b/", "c", ".wav"},
      {"data\\a:b.wav", "", "data\\", "a:b", ".wav"},
  };
  for (const SplitCase& c : cases) {
    C_CUFilePath p(c.path);
    EXPECT_EQ(p.GetPath(), c.path);
    EXPECT_EQ(p.GetDrive(), c.drive) << c.path;
    EXPECT_EQ(p.GetDir(), c.dir) << c.path;
    EXPECT_EQ(p.GetName(), c.name) << c.path;
    EXPECT_EQ(p.GetExt(), c.ext) << c.path;
    // The extension alone, without splitting the path into parts.
    EXPECT_STREQ(FilePathExtension(c.path), c.ext) << c.path;
    EXPECT_EQ(std::string(FilePathFileName(c.path)), std::string(c.name) + c.ext) << c.path;
    // The parts always join back to the whole path.
    EXPECT_EQ(p.GetFolder() + p.GetFileName(), c.path);
  }
}

// The file name alone, taken from the path without splitting it, is the
// one the split gives, also for paths whose drive-like prefixes, colons and
// separators the table above does not combine.
TEST(CUFilePathTest, FileNameAloneMatchesTheSplit) {
  const char* const paths[] = {"ROM:C:x.wav", "ROM:C:\\d\\x.wav", "C:ROM:x.wav", "/:abc", "\\:a\\b",
                               "a:", ":x.wav", ":/x.wav", "x", "C:", "C:\\", "d/e/", "..", ".",
                               "a/b:c/d:e.wav", "ROM:/abs/x.y.z", "a\\b/c\\d.e", "C:a:b"};
  for (const char* path : paths) {
    EXPECT_EQ(std::string(FilePathFileName(path)), std::string(C_CUFilePath(path).GetFileName()))
        << path;
  }
  EXPECT_STREQ(FilePathFileName(nullptr), "");
  EXPECT_STREQ(FilePathFileName(""), "");
}

TEST(CUFilePathTest, CombinedParts) {
  C_CUFilePath p("C:\\a\\b.txt");
  EXPECT_EQ(p.GetFolder(), "C:\\a\\");
  EXPECT_EQ(p.GetFileName(), "b.txt");
  EXPECT_EQ(p.GetPathWithoutExt(), "C:\\a\\b");
  EXPECT_EQ(C_CUFilePath("ROM:data\\voice.wav").GetFolder(), "ROM:data\\");
  EXPECT_EQ(C_CUFilePath("voice.wav").GetFolder(), "");
}

TEST(CUFilePathTest, EmptyOrNullPathEmptiesEverything) {
  C_CUFilePath p("C:\\a\\b.txt");
  p.SetPath("");
  EXPECT_EQ(p.GetPath(), "");
  EXPECT_EQ(p.GetDrive(), "");
  EXPECT_EQ(p.GetDir(), "");
  EXPECT_EQ(p.GetName(), "");
  EXPECT_EQ(p.GetExt(), "");

  p.SetPath("ROM:x.wav");
  p.SetPath(nullptr);
  EXPECT_EQ(p.GetPath(), "");
  EXPECT_EQ(p.GetDrive(), "");
  EXPECT_EQ(p.GetName(), "");
  EXPECT_EQ(C_CUFilePath().GetFileName(), "");
  EXPECT_STREQ(FilePathExtension(nullptr), "");
  EXPECT_STREQ(FilePathExtension(""), "");
}

TEST(CUFilePathTest, LongPartsAreKeptWhole) {
  std::string folder(300, 'd');
  std::string name(300, 'n');
  std::string path = "/" + folder + "/" + name + ".wav";
  C_CUFilePath p(path.c_str());
  EXPECT_EQ(p.GetDir(), "/" + folder + "/");
  EXPECT_EQ(p.GetName(), name);
  EXPECT_EQ(p.GetExt(), ".wav");
}

}  // namespace
