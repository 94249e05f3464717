// Library loading with its failure boxes, the system version text and the
// time value.
#include "common/CULoadDll.h"
#include "common/CUTime.h"
#include "platform/Module.h"

#include "common/MessageCapture.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
  // Comparing from position 0 is fine for a text shorter than the prefix: the range is clamped and
  // the result is simply unequal.
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TEST(LoadDllTest, MissingLibraryIsSilentWithoutTheFlag) {
  ScriptedBoxes boxes;
  EXPECT_EQ(CULoadDll(va::test::BinDir("NoSuchLib.dll"), "Builder", nullptr, 0), nullptr);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(LoadDllTest, MissingLibraryShowsOneBoxWithCodeAndReason) {
  ScriptedBoxes boxes;
  RecordingWindow owner;
  const std::string path = va::test::BinDir("NoSuchLib.dll");
  EXPECT_EQ(CULoadDll(path.c_str(), "Builder", &owner, 1), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  const platform::MessageBoxRequest& box = boxes.boxes[0];
  EXPECT_EQ(box.caption, "Builder");
  EXPECT_EQ(box.owner, &owner);
  // The mask strips icon and other style bits, leaving the button set to compare.
  EXPECT_EQ(box.type & platform::MB_TYPEMASK, platform::MB_OK);
  EXPECT_TRUE(StartsWith(box.text, "Load '" + path + "' failed !\r\nError Code 126: ")) << box.text;
  // The wording of the reason depends on the platform, so the test asks just for some text after
  // the code.
  EXPECT_GT(box.text.size(), ("Load '" + path + "' failed !\r\nError Code 126: ").size());
}

TEST(LoadDllTest, DefaultCaptions) {
  ScriptedBoxes boxes;
  CULoadDll(va::test::BinDir("NoSuchLib.dll"), nullptr, nullptr, 1);
  // This library does load, so the second box can come from the failed lookup alone. Each function
  // has its own default for a null caption.
  platform::HMODULE module = CULoadDll(va::test::BinDir("Sonilib.dll"), nullptr, nullptr, 1);
  ASSERT_NE(module, nullptr);
  CUGetDllProc(module, "NoSuchEntry", nullptr, nullptr, 1);
  // Freed before the fatal assertion, which would otherwise return early and leave the module
  // loaded.
  platform::FreeLibrary(module);
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[0].caption, "Load Dll Library");
  EXPECT_EQ(boxes.boxes[1].caption, "Get Procedure Address");
}

TEST(LoadDllTest, LookupFindsEntriesAndExplainsMissingOnes) {
  ScriptedBoxes boxes;
  // A Windows-style name of another case still finds Sonilib.so.
  platform::HMODULE module = CULoadDll(va::test::BinDir("SONILIB.DLL"), "Audio Service Loader", nullptr, 1);
  ASSERT_NE(module, nullptr);
  EXPECT_NE(CUGetDllProc(module, "CreateAudioServiceInstance", "Audio Service Loader", nullptr, 1),
            nullptr);
  EXPECT_EQ(CUGetDllProc(module, "GetMidiInfo", "Audio Service Loader", nullptr, 0), nullptr);
  EXPECT_TRUE(boxes.boxes.empty());

  // The same failing lookup as above, now with the flag set: the flag alone decides whether a box
  // appears.
  EXPECT_EQ(CUGetDllProc(module, "GetMidiInfo", "Audio Service Loader", nullptr, 1), nullptr);
  ASSERT_EQ(boxes.boxes.size(), 1u);
  // The message names the file that was really loaded, not the SONILIB.DLL that was asked for, so
  // the expected path is taken from the module while it is still loaded.
  const std::string expected = "Get 'GetMidiInfo()' address from '" +
                               platform::GetModuleFileName(module) +
                               "' failed !\r\nError Code 127: ";
  EXPECT_TRUE(StartsWith(boxes.boxes[0].text, expected)) << boxes.boxes[0].text;
  EXPECT_EQ(boxes.boxes[0].caption, "Audio Service Loader");
  platform::FreeLibrary(module);
}

TEST(LoadDllTest, NullModuleGivesNullWithoutABox) {
  ScriptedBoxes boxes;
  // Even with the flag set no box appears, so a failed load followed by a lookup reports one
  // failure, not two.
  EXPECT_EQ(CUGetDllProc(nullptr, "CreateInstance", "Fmtcatalog Reader", nullptr, 1), nullptr);
  EXPECT_TRUE(boxes.boxes.empty());
}

TEST(LoadDllTest, OsVersionAnswersTheNtLineWithTheKernelRelease) {
  uint32_t id = 99, major = 0, minor = 0;
  // A null text buffer is skipped despite the size of 100, and the numbers are still filled in.
  EXPECT_EQ(GetOSVersionText(&id, nullptr, 100, &major, &minor), 1);
  EXPECT_EQ(id, OS_PLATFORM_NT);
  int kMajor = 0, kMinor = 0, kBuild = 0;
  ASSERT_TRUE(platform::GetSystemVersion(&kMajor, &kMinor, &kBuild));
  EXPECT_EQ(major, static_cast<uint32_t>(kMajor));
  EXPECT_EQ(minor, static_cast<uint32_t>(kMinor));

  char text[256];
  ASSERT_EQ(GetOSVersionText(nullptr, text, sizeof(text), nullptr, nullptr), 1);
  // The closing blank makes the minor number match in full: "5.1 " is not found in "5.15 ".
  std::string version = "version " + std::to_string(kMajor) + "." + std::to_string(kMinor) + " ";
  EXPECT_NE(std::string(text).find(version), std::string::npos) << text;
  EXPECT_EQ(std::string(text).back(), '\n');
}

TEST(LoadDllTest, OsVersionTextIsCutToTheBufferAndSizeZeroWritesNothing) {
  char full[256];
  ASSERT_EQ(GetOSVersionText(nullptr, full, sizeof(full), nullptr, nullptr), 1);
  char small[6];
  // Filled without a terminator, so the comparison below holds only if the call ends the cut text
  // itself: five characters plus the zero fill the six bytes.
  std::memset(small, '#', sizeof(small));
  ASSERT_EQ(GetOSVersionText(nullptr, small, sizeof(small), nullptr, nullptr), 1);
  EXPECT_EQ(std::string(small), std::string(full).substr(0, 5));
  char untouched[2] = {'#', '#'};
  // With size 0 there is no room even for a terminator, so the first byte must stay as it was.
  ASSERT_EQ(GetOSVersionText(nullptr, untouched, 0, nullptr, nullptr), 1);
  EXPECT_EQ(untouched[0], '#');
}

TEST(CUTimeTest, NewValueIsAllZero) {
  C_CUTime time;
  EXPECT_EQ(time.GetYear(), 0);
  EXPECT_EQ(time.GetMilliseconds(), 0);
  EXPECT_EQ(*time.GetText(), "0000/00/00 AM 00:00");
}

TEST(CUTimeTest, TextUsesATwelveHourDial) {
  struct Case {
    uint16_t hour, minute;
    const char* text;
  };
  // Midnight is shown as 00, not 12, while noon stays 12 and later hours lose 12, so 13:45 becomes
  // PM 01:45.
  const Case cases[] = {{0, 5, "2024/03/07 AM 00:05"},
                        {11, 59, "2024/03/07 AM 11:59"},
                        {12, 30, "2024/03/07 PM 12:30"},
                        {13, 45, "2024/03/07 PM 01:45"},
                        {23, 0, "2024/03/07 PM 11:00"}};
  for (const Case& c : cases) {
    C_CUTime time;
    // The fields run year, month, day of week, day, then the time: 3 is March, 4 is Thursday and 7
    // the day of the month.
    time.SetRaw({2024, 3, 4, 7, c.hour, c.minute, 9, 250});
    EXPECT_EQ(*time.GetText(), c.text);
    EXPECT_EQ(time.GetDayOfWeek(), 4);
    EXPECT_EQ(time.GetSecond(), 9);
    EXPECT_EQ(time.GetMilliseconds(), 250);
  }
}

TEST(CUTimeTest, SecondsSince1970AreConvertedAsUtc) {
  C_CUTime time;
  // 2024-03-07 13:45:30 UTC, a Thursday.
  ASSERT_TRUE(time.SetFromTime64(1709819130));
  EXPECT_EQ(*time.GetText(), "2024/03/07 PM 01:45");
  EXPECT_EQ(time.GetDayOfWeek(), 4);
  EXPECT_EQ(time.GetSecond(), 30);
  EXPECT_EQ(time.GetMilliseconds(), 0);
}

TEST(CUTimeTest, UnrepresentableTimesLeaveTheValueUnchanged) {
  C_CUTime time;
  // Sets a known value first, so that a failed conversion which wrote even part of its result
  // would show below.
  ASSERT_TRUE(time.SetFromTime64(0));
  EXPECT_EQ(*time.GetText(), "1970/01/01 AM 00:00");
  // 100-ns ticks passed by mistake: far beyond any 16-bit year.
  EXPECT_FALSE(time.SetFromTime64(int64_t{1} << 62));
  EXPECT_FALSE(time.SetFromTime64(int64_t{133000000000000000}));
  EXPECT_EQ(time.GetYear(), 1970);
  EXPECT_EQ(*time.GetText(), "1970/01/01 AM 00:00");
}
