// The Objmorph stand-in through its export: it splits an external image
// into bank files that hold the image, and refuses bad input with its
// reason and without writing anything.
#include "interfaces/outside/ExtObjConverter.h"
#include "platform/File.h"
#include "platform/Module.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Gives each test a temporary folder, a converter made by the export of Objmorph.so and a zeroed
// split record. Tests change single fields of the record, split an image file and check the
// result, the reason text and the part files.
class ObjmorphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = platform::GetTempPath() + "va_objmorph_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern + "/";
    library = platform::LoadLibrary((std::string(va::test::BinDir()) + "Objmorph.so").c_str());
    ASSERT_NE(library, nullptr) << platform::GetLoadError();
    create = platform::GetProc<CreateExtObjInstanceFn>(library, "CreateExtObjInstance");
    ASSERT_NE(create, nullptr);
    void* object = nullptr;
    ASSERT_NE(create(0, &object), 0);
    // The export hands the object over as void*, so this cast relies on it having stored an
    // I_ExtObjConverter pointer.
    converter = static_cast<I_ExtObjConverter*>(object);
    memset(&record, 0, sizeof record);
  }
  void TearDown() override {
    // The converter's code lives in the library, so it must be released before the library is
    // freed.
    if (converter) converter->Release();
    if (library) platform::FreeLibrary(library);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  int32_t Split(const std::string& image) {
    // Both buffers are cleared before each call, so a text left by an earlier split can't satisfy
    // a check.
    memset(reason, 0, sizeof reason);
    memset(names, 0, sizeof names);
    return converter->Split(image.c_str(), &record, reason, names);
  }

  std::string dir;
  platform::HMODULE library = nullptr;
  CreateExtObjInstanceFn create = nullptr;
  I_ExtObjConverter* converter = nullptr;
  ExtSplitRecord record;
  char reason[kExtSplitTextSize];
  char names[kExtSplitTextSize];
};

TEST_F(ObjmorphTest, OnlyKindZeroMakesAConverter) {
  // Starts as a non-null dummy, so the check below proves that a refusal sets the pointer to null.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(create(1, &object), 0);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(create(0, nullptr), 0);
}

TEST_F(ObjmorphTest, SplitsTheImageIntoPaddedPartFiles) {
  std::string image((1u << 20) + 100, '\0');
  // Multiplying by 7 runs through all 256 byte values before repeating, so a part shifted by a few
  // bytes would not compare equal.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7);
  const std::string path = dir + "Demo_ext.bin";
  ASSERT_TRUE(platform::WriteWholeFile(path, image));
  record.enableSim = 1;
  // The image is 100 bytes over 1048576, the limit without this flag, so the split would be
  // refused if it were off.
  record.enable64MBitSpi = 1;
  strcpy(record.simChip, "SIM64M");
  ASSERT_EQ(Split(path), 1) << reason;
  const std::string first = dir + "Demo_ext_E00.bin";
  const std::string second = dir + "Demo_ext_E01.bin";
  EXPECT_EQ(std::string(names), first + "," + second);
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(first, &bytes));
  EXPECT_EQ(bytes, image.substr(0, 1u << 20));
  ASSERT_TRUE(platform::ReadWholeFile(second, &bytes));
  // The second part holds the remaining 100 bytes and 156 bytes of FF, which fill it up to 256.
  EXPECT_EQ(bytes, image.substr(1u << 20) + std::string(256 - 100, '\xFF'));
}

TEST_F(ObjmorphTest, BadInputGivesZeroWithTheReasonAndWritesNothing) {
  const std::string empty = dir + "empty.bin";
  const std::string big = dir + "big.bin";
  const std::string good = dir + "good.bin";
  ASSERT_TRUE(platform::WriteWholeFile(empty, ""));
  ASSERT_TRUE(platform::WriteWholeFile(big, std::string((1u << 20) + 1, 'x')));
  ASSERT_TRUE(platform::WriteWholeFile(good, "abc"));
  // These three calls bypass the helper, which can't pass a null image, record or reason buffer.
  EXPECT_EQ(converter->Split(nullptr, &record, reason, names), 0);
  EXPECT_STREQ(reason, "no external image or no split record given");
  EXPECT_EQ(converter->Split(good.c_str(), nullptr, reason, names), 0);
  EXPECT_EQ(converter->Split(good.c_str(), &record, nullptr, names), 0);

  EXPECT_EQ(Split(dir + "gone.bin"), 0);
  EXPECT_EQ(std::string(reason), "cannot read " + dir + "gone.bin");
  EXPECT_EQ(Split(empty), 0);
  EXPECT_EQ(std::string(reason), empty + " is empty");
  EXPECT_EQ(Split(big), 0);
  EXPECT_EQ(std::string(reason),
            "the external image of 1048577 bytes does not fit the SIM chip's 1048576 bytes");
  record.enable64MBitSpi = 1;  // the larger chip takes it
  EXPECT_EQ(Split(big), 1) << reason;
  // Back to the smaller chip, so that each later refusal comes from the one field changed for it.
  record.enable64MBitSpi = 0;

  // Leaves the name without a terminator. It is refused although enableSim is still 0, so the
  // length is checked even when SIM is off.
  memset(record.simChip, 'S', sizeof record.simChip);
  EXPECT_EQ(Split(good), 0);
  EXPECT_STREQ(reason, "SIM chip name is longer than 15 characters");
  memset(record.simChip, 0, sizeof record.simChip);
  record.enableSim = 1;
  EXPECT_EQ(Split(good), 0);
  EXPECT_STREQ(reason, "SIM is enabled but names no chip");
  record.enableSim = 0;
  record.reserved[10] = 1;
  EXPECT_EQ(Split(good), 0);
  EXPECT_STREQ(reason, "the record's reserved bytes are not zero");
  EXPECT_STREQ(names, "");
  // Only the refused images are checked; big.bin was split successfully once, so its parts may
  // exist.
  EXPECT_FALSE(platform::FileExists(dir + "good_E00.bin"));
  EXPECT_FALSE(platform::FileExists(dir + "empty_E00.bin"));
}

}  // namespace
