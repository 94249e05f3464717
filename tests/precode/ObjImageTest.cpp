/*
 * Checks the hex parsers and the opening of OBJ images. The fixture tests describe an image in an
 * ObjSpec, let MakeObj turn it into bytes, write these to a scratch folder and open them through
 * one C_ObjImage. They then look at its getters, or at the console text and beeps gathered by
 * FakePrecodeEnv. Opening refuses a bad layout or chip id but lets a wrong checksum pass;
 * VerifyObjChecksum is the separate step that finds it.
 */
#include "precode/ObjImage.h"

#include "precode/FakePrecodeEnv.h"
#include "precode/ObjFixture.h"
#include "precode/PrecodeConsole.h"

#include <gtest/gtest.h>

using namespace objfixture;

TEST(ParseHex16, ReadsDigitsAndGivesOneForAnyOtherCharacter) {
  struct Case {
    const char* text;
    // One bad character makes the whole result 1, whatever stood before it: "12 " gives 1, not
    // 0x12. A fifth digit wraps at 16 bits, so "10000" gives 0.
    uint16_t value;
  } cases[] = {
      {"", 0},      {"0", 0},        {"ff", 0xFF},  {"FF", 0xFF}, {"aBc", 0xABC},
      {"FFFF", 0xFFFF}, {"10000", 0}, {"1g", 1},    {"zz", 1},    {"12 ", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseHex16(c.text), c.value) << '"' << c.text << '"';
  // A byte word: digits only, value at most 0xFF (no 16-bit wrap).
  uint8_t byte = 0;
  EXPECT_TRUE(ParseHexByte("0ff", &byte));
  EXPECT_EQ(byte, 0xFF);
  // "100ff" is 0x100FF, which a 16-bit parse would wrap to an acceptable 0xFF; it has to fail all
  // the same.
  for (const char* word : {"", "100", "100ff", "g", "1 ", "-1"}) EXPECT_FALSE(ParseHexByte(word, &byte)) << word;
  EXPECT_TRUE(IsHexDigits("0aF"));
  EXPECT_FALSE(IsHexDigits(""));
  EXPECT_FALSE(IsHexDigits("0g"));
}

class ObjImageTest : public ::testing::Test {
 protected:
  // Writes the OBJ and opens it; the console text is kept in err.
  bool Open(const Bytes& obj, bool diagnostic = false) {
    WriteBytes(dir / "t.obj", obj);
    bool ok = image.OpenObjFile(dir / "t.obj", "t.obj", console, diagnostic);
    err = env.ErrText();
    return ok;
  }

  ScratchDir dir;
  FakePrecodeEnv env;
  C_PrecodeConsole console{env};
  C_ObjImage image;
  std::string err;
};

TEST_F(ObjImageTest, KeepsTheHeaderAndTrailerValuesOfAGoodImage) {
  ObjSpec spec;
  spec.customerId = "AB12";
  spec.maskOption = 0x1234567;
  Bytes obj = MakeObj(spec);
  ASSERT_TRUE(Open(obj, true)) << err;
  EXPECT_EQ(image.ChipId(), 0x6307120u);
  EXPECT_EQ(image.SpeechIcName(), "K6307120");
  EXPECT_EQ(image.ImageLength(), 0x68000u);
  EXPECT_EQ(image.BodyOffset(), 256u);
  // The file is 290 bytes longer than its image: 256 before the body and 34 after it.
  EXPECT_EQ(image.FileSize(), 0x68000u + 290);
  EXPECT_EQ(image.CustomerId(), "AB12");
  EXPECT_EQ(image.BodyName(), "K630LP120A");
  EXPECT_EQ(image.CustomCode(), 0xC3E27166u);
  EXPECT_EQ(image.MaskOption(), 0x1234567u);
  EXPECT_EQ(image.ClockValue(), 8192000u);
  EXPECT_EQ(image.ChecksumWord(), ChecksumWord(obj));
  EXPECT_TRUE(image.VerifyObjChecksum());
  // The diagnostic mode names the body and traces the mask option.
  EXPECT_NE(err.find("OBJ is K630LP120A.\n"), std::string::npos) << err;
  ASSERT_FALSE(env.debugTexts.empty());
  EXPECT_EQ(env.debugTexts.back(), "t.obj\t\tMaskOption=0x1234567.\n");
}

TEST_F(ObjImageTest, AcceptsTheMagicTextInAnyCaseAndBlankCustomerId) {
  ObjSpec spec;
  spec.magic = "kf";
  spec.customerId = "        ";
  ASSERT_TRUE(Open(MakeObj(spec))) << err;
  EXPECT_EQ(image.CustomerId(), "");
}

TEST_F(ObjImageTest, ChecksumTestFailsForOneChangedByte) {
  Bytes obj = MakeObj(ObjSpec());
  // File byte 1000 is byte 744 of the body, behind the 256-byte header, so the layout stays valid
  // and the file still opens.
  obj[1000] ^= 1;
  ASSERT_TRUE(Open(obj));
  EXPECT_FALSE(image.VerifyObjChecksum());
}

TEST_F(ObjImageTest, RefusesMalformedImagesWithTheFormatMessage) {
  const std::string format = "\nt.obj FILE Format Not Correct !!\n";
  struct Case {
    const char* what;
    ObjSpec spec;
    // The cut is made after MakeObj. With a length field of 4 the image length is 4 - 30 = -26, in
    // 32 bits 0xFFFFFFE6; adding 290 wraps to 264, the size that case is cut to.
    size_t cutTo;  // 0: whole file
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, auto edit, size_t cutTo = 0) {
    ObjSpec s;
    s.imageLength = 0x1000;
    // The edit runs after the default length is set, so a case can replace it.
    edit(s);
    cases.push_back({what, s, cutTo});
  };
  add("magic text", [](ObjSpec& s) { s.magic = "nf01"; });
  add("header length", [](ObjSpec& s) { s.headerLength = 255; });
  add("one byte too long", [](ObjSpec& s) { s.sizeDelta = 1; });
  add("one byte short", [](ObjSpec& s) { s.sizeDelta = -1; });
  // A length field under 30 wraps a 32-bit image length, and a 264-byte
  // file then matched "length + 290".
  add("length field under 30", [](ObjSpec& s) { s.imageLength = 0; s.lengthField = 4; }, 264);
  add("body past the trailer", [](ObjSpec& s) { s.bodyOffset = 257; });
  // In 32 bits 0xFFFFFF00 + 0x1000 wraps to 0xF00, which would look like a body ending inside the
  // file.
  add("body offset far out", [](ObjSpec& s) { s.bodyOffset = 0xFFFFFF00; });
  add("truncated in the header", [](ObjSpec&) {}, 100);
  add("only a header", [](ObjSpec&) {}, 256);
  for (const Case& c : cases) {
    Bytes obj = MakeObj(c.spec);
    if (c.cutTo) obj.resize(c.cutTo);
    EXPECT_FALSE(Open(obj)) << c.what;
    EXPECT_NE(err.find(format), std::string::npos) << c.what << ": " << err;
    EXPECT_FALSE(image.IsOpen()) << c.what;
  }
  // env lives through the whole loop, so the beeps add up to one for each refused image.
  EXPECT_EQ(env.beeps, static_cast<int>(cases.size()));
}

TEST_F(ObjImageTest, RefusesAChipIdOutsideTheListWithBothMessages) {
  ObjSpec spec;
  spec.chipId = 0x6307121;
  EXPECT_FALSE(Open(MakeObj(spec)));
  EXPECT_NE(err.find("\nSpeech IC K6307121 is not accepted or doesn't match the obj file. (0x215) \n"),
            std::string::npos) << err;
  EXPECT_NE(err.find("FILE Format Not Correct"), std::string::npos);
  EXPECT_EQ(env.beeps, 2);
  // The top four bits are not part of the check.
  spec.chipId = 0x16307120;
  EXPECT_TRUE(Open(MakeObj(spec))) << err;
}

TEST_F(ObjImageTest, AMissingFileIsNamed) {
  EXPECT_FALSE(image.OpenObjFile(dir / "none.obj", "none.obj", console, false));
  EXPECT_EQ(env.ErrText(), "\nnone.obj File Name Not Exists !!\n");
  EXPECT_EQ(env.beeps, 1);
}
