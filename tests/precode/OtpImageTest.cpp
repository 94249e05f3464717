/*
 * Checks the OTP image on its way to hex text and back, and the checksum files made for finished
 * outputs. SetUp writes one good image; each image test then damages or reformats the hex text and
 * passes it to ReadBack, which keeps two outcomes apart. Text that is not 1048576 valid byte words
 * already fails in reading, while well-formed text with a wrong value is read and fails in
 * VerifyImage630. The checksum tests need no image, just small files in a scratch folder.
 */
#include "precode/OtpImage630.h"

#include "precode/ChipTable.h"
#include "precode/FakePrecodeEnv.h"
#include "precode/MaskOption630.h"
#include "precode/ObjFixture.h"
#include "precode/ObjImage.h"
#include "precode/OutputFile.h"
#include "precode/PrecodeConsole.h"

#include <gtest/gtest.h>

using namespace objfixture;

// Writes the image of a fixture OBJ into x.bin, x.hex and x.NoLock, then
// lets a test change the .hex before it is read back and verified.
class OtpImageTest : public ::testing::Test {
 protected:
  // The image member is constructed over an OBJ, test code and mask option that are still empty,
  // so all three have to be filled here before WriteImage630 runs. The ASSERTs stop at the first
  // failing step, since each later one builds on it.
  void SetUp() override {
    obj = MakeObj(ObjSpec());
    WriteBytes(dir / "x.obj", obj);
    WriteBytes(dir / "K630LP320.TST", TestCodeText(code));
    ASSERT_TRUE(objImage.OpenObjFile(dir / "x.obj", "x.obj", console, false));
    ASSERT_TRUE(testCode.LoadTestCode(dir / "K630LP320.TST", console));
    option.BuildMaskOption630(0, false, 0xFF304120, "x.obj", console);
    image.SetNames("x.obj", "K630LP320.TST", "K630LP120");
    C_OutputFile bin, noLock;
    ASSERT_TRUE(bin.Create(dir / "x.bin") && hex.Create(dir / "x.hex") && noLock.Create(dir / "x.NoLock"));
    ASSERT_TRUE(image.WriteImage630(bin, &hex, &noLock));
    ASSERT_TRUE(bin.Close() && hex.Close() && noLock.Close());
    text = ReadBytes(dir / "x.hex");
  }

  // Rewrites the .hex with the text, then reads it back and verifies.
  bool ReadBack(const std::string& changed, bool* verified) {
    C_OutputFile again;
    EXPECT_TRUE(again.Create(dir / "x.hex"));
    // The output is neither closed nor committed before ReadHexFile gets it, so the reader has to
    // cope with text that is still pending.
    again.Write(changed);
    // Verification runs only after a successful read; when reading fails, verified becomes false
    // without a call to VerifyImage630.
    bool read = image.ReadHexFile(again);
    *verified = read && image.VerifyImage630();
    return read;
  }
  // Position of image byte i in the .hex text.
  static size_t At(size_t i) { return i * 3 + i / 16; }

  ScratchDir dir;
  FakePrecodeEnv env;
  C_PrecodeConsole console{env};
  Bytes obj, code = TestCodeBytes();
  C_ObjImage objImage;
  C_TestCode testCode;
  C_MaskOption630 option;
  C_OtpImage630 image{objImage, testCode, option, false, console};
  C_OutputFile hex;
  std::string text;
};

TEST_F(OtpImageTest, TheWrittenHexReadsBackAndVerifies) {
  bool verified = false;
  ASSERT_TRUE(ReadBack(text, &verified)) << env.ErrText();
  EXPECT_TRUE(verified) << env.ErrText();
  const std::string bin = ReadBytes(dir / "x.bin");
  // Compared with == inside EXPECT_TRUE, so that a mismatch does not print two images of a
  // megabyte each.
  EXPECT_TRUE(std::string(image.ReadBack().begin(), image.ReadBack().end()) == bin);
  // Lines may end in LF only: the CR is no part of a word.
  std::string lf;
  for (char c : text)
    if (c != '\r') lf += c;
  EXPECT_TRUE(ReadBack(lf, &verified));
  EXPECT_TRUE(verified);
}

TEST_F(OtpImageTest, AChangedByteFailsTheVerification) {
  for (size_t index : {size_t(5), size_t(140), size_t(165), size_t(171), size_t(180), size_t(0x50000),
                       size_t(0x70000), size_t(0xFF900), size_t(0xFFFFB)}) {
    std::string changed = text;
    char& digit = changed[At(index) + 1];
    // The new digit always differs from the old one and is still hexadecimal, so reading succeeds
    // and only the verification can fail.
    digit = digit == '0' ? '1' : '0';
    bool verified = true;
    EXPECT_TRUE(ReadBack(changed, &verified)) << index;
    EXPECT_FALSE(verified) << std::hex << index;
  }
  EXPECT_NE(env.ErrText().find("\nx.obj Transfer to HEX verify fail \n"), std::string::npos);
}

TEST_F(OtpImageTest, AnXWordReadsAsFF) {
  // Image byte 0x80000 lies in the 0xFF fill; byte 0 is test code.
  std::string changed = text;
  changed.replace(At(0x80000), 2, "xx");
  bool verified = false;
  ASSERT_TRUE(ReadBack(changed, &verified));
  EXPECT_TRUE(verified);
  changed = text;
  // Were the first code byte 0xFF, "XX" would leave the image unchanged and the check below would
  // prove nothing.
  ASSERT_NE(code[0], 0xFF);
  changed.replace(At(0), 2, "XX");
  ASSERT_TRUE(ReadBack(changed, &verified));
  EXPECT_FALSE(verified);
}

TEST_F(OtpImageTest, ADamagedOrShortHexIsRefusedOnReading) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  std::string bad = text;
  bad.replace(At(0x1234), 2, "0g");
  std::string wide = text;
  // Three characters replace two, so all later text moves by one; the word itself has to be
  // refused.
  wide.replace(At(0x1234), 2, "100");
  // 49 characters are one full line, which leaves 1048576 - 16 = 1048560 bytes.
  std::string shortText = text.substr(0, text.size() - 49);
  const Case cases[] = {
      {"non-hex word", bad, "\"0g\" is not a hexadecimal byte."},
      {"word over a byte", wide, "\"100\" is not a hexadecimal byte."},
      {"a line short", shortText, "x.hex holds 1048560 bytes, not 1048576.\n"},
      {"empty", "", "holds 0 bytes"},
  };
  for (const Case& c : cases) {
    bool verified = true;
    EXPECT_FALSE(ReadBack(c.text, &verified)) << c.what;
    EXPECT_NE(env.ErrText().find(c.message), std::string::npos) << c.what;
  }
}

TEST(ChecksumFiles, NamesFollowTheMode) {
  struct Case {
    const char* path;
    // Mode 1 replaces the extension; mode 2 also keeps it in the name, so out.hex and out.bin get
    // different checksum files. A dot in a folder name is not taken for an extension.
    int mode;
    const char* name;
  } cases[] = {
      {"d/out.hex", 1, "d/out.chk"},  {"d/out.hex", 2, "d/out_hex.chk"},
      {"d/out.bin", 2, "d/out_bin.chk"}, {"d.x/out", 1, "d.x/out.chk"},
      {"out", 2, "out.chk"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChecksumFileName(c.path, c.mode), c.name) << c.path;
}

TEST(ChecksumFiles, SumEveryByteAsUnsigned) {
  ScratchDir dir;
  FakePrecodeEnv env;
  C_PrecodeConsole console(env);
  // 0xFF + 0xFF + 0x01 = 0x1FF; with signed bytes the sum would be -1 - 1 + 1 = -1.
  WriteBytes(dir / "a.bin", std::string("\xFF\xFF\x01", 3));
  ASSERT_TRUE(WriteChecksumFile(dir / "a.bin", 2, dir.Path(), console));
  EXPECT_EQ(ReadBytes(dir / "a_bin.chk"), "0x1FF");
  ASSERT_TRUE(WriteChecksumFile(dir / "a.bin", 0, dir.Path(), console));
  EXPECT_EQ(env.OutText(), "0x1FF");
  EXPECT_FALSE(WriteChecksumFile(dir / "none.bin", 1, dir.Path(), console));
  EXPECT_NE(env.ErrText().find("Failed to open file \"" + dir / "none.bin" + "\" for reading (" +
                               dir.Path() + ").\n"), std::string::npos);
  // A folder under the checksum file's name makes opening it for writing fail.
  BlockWithFolder(dir / "a.chk");
  EXPECT_FALSE(WriteChecksumFile(dir / "a.bin", 1, dir.Path(), console));
  EXPECT_NE(env.ErrText().find("Failed to open file \"" + dir / "a.chk" + "\" for writing.\n"),
            std::string::npos);
}
