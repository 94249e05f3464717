/*
 * Exercises the Windows-style INI calls against a real file on disk. The fixture gives each test a
 * fresh folder holding one sample file, so a test may rewrite or damage it without affecting the
 * next. Reading tests go through a helper that also checks the returned length; writing tests
 * compare the whole file byte for byte, which shows that untouched lines survive as well as that
 * the new value arrived. The sample text is shared and constant, and many expected values depend
 * on its duplicate names and odd spacing.
 */
#include "platform/File.h"
#include "platform/Profile.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using namespace platform;

// A CRLF file with quotes, blanks, a comment, duplicate sections and keys.
const char kIni[] =
    "; chip settings\r\n"
    "[Chip]\r\n"
    "Name = K640L330 \r\n"
    "Body=\"  quoted text  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"half'\r\n"
    "Count= 42xyz\r\n"
    "Negative=-5\r\n"
    "Empty=\r\n"
    "name=second wins never\r\n"
    "NoEquals\r\n"
    "\r\n"
    "[ Paths ]\r\n"
    "Out=C:\\Work\\Out\r\n"
    "[chip]\r\n"
    "Extra=only in the duplicate\r\n";

class ProfileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The temporary name comes with a file already at it, so that file has to be removed before a
    // folder can take the name.
    dir = GetTempFileName("", "va-ini-");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(unlink(dir.c_str()), 0);
    ASSERT_TRUE(CreateDirectory(dir));
    // The mixed-case name matters: a later look-up asks for PROJECT.INI and must still reach this
    // file.
    file = dir + "/Project.ini";
    ASSERT_TRUE(WriteWholeFile(file, kIni));
  }
  void TearDown() override {
    // Removes the folder with whatever a test added to it, such as new.ini.
    std::string command = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  // Suits single values only: a name list holds inner NULs, so its count would not equal strlen.
  // The checks here and in Contents are EXPECT because a gtest ASSERT returns void and cannot
  // stand in a function returning a string.
  std::string Get(const char* section, const char* key, const char* def = "dflt") {
    char buf[256];
    DWORD n = GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
    EXPECT_EQ(n, std::strlen(buf));
    return buf;
  }
  std::string Contents() {
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(file, &bytes));
    return bytes;
  }

  std::string dir, file;
};

TEST_F(ProfileTest, ReadsValuesWithWindowsRules) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"Chip", "Name", "K640L330"},            // trimmed, CR dropped
      {"CHIP", "name", "K640L330"},            // no case; the first key wins
      {"chip", "Body", "  quoted text  "},     // one pair of quotes removed
      {"Chip", "Single", "x"},
      {"Chip", "Mixed", "\"half'"},            // quotes that do not match stay
      {"Chip", "Empty", ""},
      {"Chip", "NoEquals", "dflt"},            // not a key
      {"Chip", "Extra", "dflt"},               // the first section wins
      {"Paths", "out", "C:\\Work\\Out"},       // section name trimmed
      {"Chip", "Missing", "dflt"},
      {"Missing", "Name", "dflt"},
      {"Chip", "; chip settings", "dflt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.section << "/" << c.key);
    EXPECT_EQ(Get(c.section, c.key), c.value);
    EXPECT_EQ(GetProfileText(c.section, c.key, "dflt", file), c.value);
  }
  // The default is trimmed at its end just as a stored value is, and a null default reads as empty
  // text.
  EXPECT_EQ(Get("Chip", "Missing", "trailing  "), "trailing");
  EXPECT_EQ(Get("Chip", "Missing", nullptr), "");
  EXPECT_EQ(GetProfileText("Chip", "Name", "dflt", dir + "/none.ini"), "dflt");
  EXPECT_EQ(GetProfileText("chip", "name", "dflt", dir + "/PROJECT.INI"), "K640L330");
}

TEST_F(ProfileTest, ReadsIntegers) {
  const char* f = file.c_str();
  EXPECT_EQ(GetPrivateProfileInt("Chip", "Count", 7, f), 42u);   // stops at the first non-digit
  // The result is unsigned, so -5 comes back wrapped around, as the cast does.
  EXPECT_EQ(GetPrivateProfileInt("Chip", "Negative", 7, f), static_cast<UINT>(-5));
  EXPECT_EQ(GetPrivateProfileInt("Chip", "Name", 7, f), 0u);     // present, not a number
  EXPECT_EQ(GetPrivateProfileInt("Chip", "Missing", 7, f), 7u);
  EXPECT_EQ(GetPrivateProfileInt("Chip", "Count", -1, (dir + "/none.ini").c_str()), static_cast<UINT>(-1));
}

TEST_F(ProfileTest, ValuesAreCutToTheBuffer) {
  char buf[5];
  std::memset(buf, 'x', sizeof buf);
  // Five bytes hold four characters and the NUL, so K640L330 becomes K640 and the count is 4. With
  // one byte only the NUL fits.
  EXPECT_EQ(GetPrivateProfileString("Chip", "Name", "", buf, 5, file.c_str()), 4u);
  EXPECT_STREQ(buf, "K640");
  EXPECT_EQ(GetPrivateProfileString("Chip", "Name", "", buf, 1, file.c_str()), 0u);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(GetPrivateProfileString("Chip", "Name", "", buf, 0, file.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileString("Chip", "Name", "", nullptr, 5, file.c_str()), 0u);
}

TEST_F(ProfileTest, NullSectionOrKeyListsNamesAsDoubleNulList) {
  char buf[64];
  DWORD n = GetPrivateProfileString(nullptr, nullptr, "", buf, sizeof buf, file.c_str());
  const char sections[] = "Chip\0Paths\0chip\0";  // the literal adds the final NUL
  // The count leaves out the last NUL, hence n + 1: 5 + 6 + 5 bytes of names give 16, and the
  // closing NUL makes 17. Both spellings of the duplicate section are listed.
  EXPECT_EQ(std::string(buf, n + 1), std::string(sections, sizeof sections));
  n = GetPrivateProfileString("chip", nullptr, "", buf, sizeof buf, file.c_str());
  // Only the first matching section is listed, so Extra is absent, while its repeated key appears
  // twice and the line without an equals sign is left out.
  const char keys[] = "Name\0Body\0Single\0Mixed\0Count\0Negative\0Empty\0name\0";
  EXPECT_EQ(std::string(buf, n + 1), std::string(keys, sizeof keys));
  n = GetPrivateProfileString("Missing", nullptr, "", buf, sizeof buf, file.c_str());
  EXPECT_EQ(n, 0u);
  // The buffer still held the key names, so the second NUL must have been written by this call.
  EXPECT_EQ(std::string(buf, 2), std::string("\0\0", 2));

  // Cut as Windows cuts: the last name is cut and two NULs end the buffer.
  std::memset(buf, 'x', sizeof buf);
  // Eight bytes less two NULs leave six: "Chip", its NUL and the "P" of Paths.
  n = GetPrivateProfileString(nullptr, nullptr, "", buf, 8, file.c_str());
  EXPECT_EQ(n, 6u);
  EXPECT_EQ(std::string(buf, 8), std::string("Chip\0P\0\0", 8));
}

TEST_F(ProfileTest, WritesReplaceAddAndKeepTheRestOfTheFile) {
  const char* f = file.c_str();
  // The whole line is rewritten, losing the blanks around the equals sign; the later duplicate key
  // stays. Added lines take the file's CRLF ends.
  ASSERT_TRUE(WritePrivateProfileString("CHIP", "NAME", "R720D", f));   // replaced in place
  ASSERT_TRUE(WritePrivateProfileString("Paths", "Lib", "lib", f));     // added to the section
  ASSERT_TRUE(WritePrivateProfileString("New", "Key", "v 1", f));       // new section at the end
  const std::string expected =
      "; chip settings\r\n"
      "[Chip]\r\n"
      "Name=R720D\r\n"
      "Body=\"  quoted text  \"\r\n"
      "Single='x'\r\n"
      "Mixed=\"half'\r\n"
      "Count= 42xyz\r\n"
      "Negative=-5\r\n"
      "Empty=\r\n"
      "name=second wins never\r\n"
      "NoEquals\r\n"
      "\r\n"
      "[ Paths ]\r\n"
      "Out=C:\\Work\\Out\r\n"
      "Lib=lib\r\n"
      "[chip]\r\n"
      "Extra=only in the duplicate\r\n"
      "[New]\r\n"
      "Key=v 1\r\n";
  EXPECT_EQ(Contents(), expected);
  EXPECT_EQ(Get("New", "key"), "v 1");
}

TEST_F(ProfileTest, NullValueDeletesTheKeyAndNullKeyTheSection) {
  const char* f = file.c_str();
  ASSERT_TRUE(WritePrivateProfileString("Chip", "name", nullptr, f));  // both "Name" lines go
  // Had only the first line gone, this would read "second wins never".
  EXPECT_EQ(Get("Chip", "Name"), "dflt");
  EXPECT_EQ(Get("Chip", "Body"), "  quoted text  ");
  ASSERT_TRUE(WritePrivateProfileString("chip", nullptr, nullptr, f));  // every [Chip] goes
  // The blank line before [ Paths ] belonged to the deleted section and goes with it; the comment
  // above the first section stays.
  EXPECT_EQ(Contents(), "; chip settings\r\n[ Paths ]\r\nOut=C:\\Work\\Out\r\n");
  EXPECT_TRUE(WritePrivateProfileString("Gone", "Key", nullptr, f));  // nothing to do
  EXPECT_FALSE(WritePrivateProfileString(nullptr, "Key", "v", f));
}

TEST_F(ProfileTest, WritingCreatesAMissingFileWithLfLines) {
  std::string created = dir + "/new.ini";
  ASSERT_TRUE(WritePrivateProfileString("S", "A", "1", created.c_str()));
  ASSERT_TRUE(WritePrivateProfileString("S", "B", "2", created.c_str()));
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(created, &bytes));
  EXPECT_EQ(bytes, "[S]\nA=1\nB=2\n");
  EXPECT_TRUE(WritePrivateProfileString("S", "A", nullptr, (dir + "/other.ini").c_str()));
  EXPECT_FALSE(FileExists(dir + "/other.ini"));  // deleting from nothing writes nothing
  EXPECT_FALSE(WritePrivateProfileString("S", "A", "1", (dir + "/none/x.ini").c_str()));
}

TEST_F(ProfileTest, AFailedWriteKeepsTheOldFile) {
  FileFaults faults;
  faults.failRename = true;
  SetFileFaults(&faults);
  bool written = WritePrivateProfileString("Chip", "Name", "R720D", file.c_str());
  // Cleared before any check, since the faults object is a local and the reads below should run
  // without it.
  SetFileFaults(nullptr);
  EXPECT_FALSE(written);
  EXPECT_EQ(Contents(), kIni);
  // One entry means that the failed write left no temporary file beside the original.
  EXPECT_EQ(ListDirectory(dir).size(), 1u);
}

TEST_F(ProfileTest, AnUnterminatedLastLineGetsItsLineEndBeforeAnAddition) {
  // Without the added line end the new key would run on as "A=1B=2".
  ASSERT_TRUE(WriteWholeFile(file, "[S]\nA=1"));
  ASSERT_TRUE(WritePrivateProfileString("S", "B", "2", file.c_str()));
  EXPECT_EQ(Contents(), "[S]\nA=1\nB=2\n");
}

}  // namespace
