// The reserved-address-range source: usable ranges numbered in their own
// order, the size padded to two hex digits, the file gone when no range is
// usable; the source assembled by the assembler stand-in gives one section
// of each range's size.
#include "engine/ReservedAddrRanges.h"
#include "outside/Asm720x/AsmAssembler.h"
#include "outside/ObjReader/ObjReader.h"
#include "platform/File.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The marker for an unreadable file carries its path, so two missing files of different paths
// still compare unequal and the golden-file check cannot pass on them.
std::string ReadRanges(const std::string& path) {
  std::string text;
  return platform::ReadWholeFile(path, &text) ? text : "<missing " + path + ">";
}

class ReservedRanges : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side apart, and the trailing slash is
    // needed because the tests append file names directly.
    dir = (fs::temp_directory_path() / ("rar-" + std::to_string(::getpid()))).string() + "/";
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string dir;
};

// Three usable ranges around unusable ones: sections 1 and 2 for the first
// and the third entry, a 10-byte block with its blank (" AH").
TEST_F(ReservedRanges, UsableRangesAreNumberedAndMatchTheGoldenFile) {
  const std::string path = dir + kReservedAddrRangeSource;
  // The first range holds 0x209 - 0x200 + 1 = 10 addresses and the third 0x100. The others are
  // skipped for an end before the start, a negative start and a negative end.
  const std::vector<ReservedAddrRange> ranges = {
      {0x0200, 0x0209}, {0x0300, 0x02FF}, {0x9000, 0x90FF}, {-1, 0x10}, {0x10, -5}};
  ASSERT_TRUE(WriteReservedAddrRangeFile(path, ranges));
  EXPECT_EQ(ReadRanges(path), ReadRanges(std::string(va::test::FixturesDir()) + "reserved/ReservedRanges.asm"));

  C_AsmAssembler assembler;
  const bool ok = assembler.Assemble(path) && assembler.WriteObject(dir + "r.oc");
  // Reports each assembler message before the assertion below ends the test, which would otherwise
  // hide the reason.
  for (const AsmDiagnostic& e : assembler.Errors()) ADD_FAILURE() << e.file << "(" << e.line << "): " << e.text;
  ASSERT_TRUE(ok);
  C_ObjReader object;
  ASSERT_TRUE(object.ReadFile(dir + "r.oc")) << object.Error();
  const struct {
    const char* section;
    size_t size;
  } sections[] = {{"SECTION_ReservedAddrRange1", 10}, {"SECTION_ReservedAddrRange2", 0x100}};
  for (const auto& s : sections) {
    const int index = object.FindSection(s.section);
    ASSERT_GE(index, 0) << s.section;
    EXPECT_EQ(object.Sections()[static_cast<size_t>(index)].size, s.size) << s.section;
  }
  // The third entry of the list must take number 2, so a section 3 would mean that skipped ranges
  // were counted.
  EXPECT_LT(object.FindSection("SECTION_ReservedAddrRange3"), 0);
}

TEST_F(ReservedRanges, WithoutAUsableRangeThereIsNoFile) {
  const std::string path = dir + kReservedAddrRangeSource;
  // An old file has to exist first: the call must delete it and still return success.
  ASSERT_TRUE(platform::WriteWholeFile(path, "an old source"));
  ASSERT_TRUE(WriteReservedAddrRangeFile(path, {{5, 4}, {-3, 7}}));
  EXPECT_FALSE(platform::FileExists(path));
  EXPECT_EQ(FormatReservedAddrRanges({}), "");
}

TEST_F(ReservedRanges, SizesAreComputedWithoutOverflow) {
  // The range 0..INT32_MAX holds 2^31 = 80000000H addresses, one more than an int32_t can hold. A
  // size of 1 is padded with a blank to " 1H", while 0x100..0x10F gives 10H without one.
  const struct {
    ReservedAddrRange range;
    bool usable;
    const char* sizeText;
  } cases[] = {
      {{0, INT32_MAX}, true, "DS 80000000H"},
      {{0x100, 0x100}, true, "DS  1H"},
      {{0x100, 0x10F}, true, "DS 10H"},
      {{INT32_MAX, 0}, false, nullptr},
      {{INT32_MIN, INT32_MAX}, false, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsUsableReservedRange(c.range), c.usable) << c.range.start << ".." << c.range.end;
    const std::string text = FormatReservedAddrRanges({c.range});
    if (c.sizeText) {
      EXPECT_NE(text.find(c.sizeText), std::string::npos) << text;
    } else {
      EXPECT_EQ(text, "");
    }
  }
}

TEST_F(ReservedRanges, AFailedWriteKeepsTheOldFile) {
  const std::string path = dir + kReservedAddrRangeSource;
  ASSERT_TRUE(platform::WriteWholeFile(path, "old"));
  platform::FileFaults faults;
  faults.failRename = true;
  platform::SetFileFaults(&faults);
  const bool written = WriteReservedAddrRangeFile(path, {{0, 1}});
  // The faults object is a local, so it is unhooked before the checks run and before it goes out
  // of scope.
  platform::SetFileFaults(nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadRanges(path), "old");
}

}  // namespace
