/*
 * Checks the option word built from a mask option, the 0xFF-filled row that carries it and the
 * text listing printed from it. The first test reads the word and row straight from the object.
 * The listing tests go through a fixture that builds the option first, since the listing is
 * checked against that build, then prints into a scratch file and reads it back.
 */
#include "precode/MaskOption630.h"

#include "precode/FakePrecodeEnv.h"
#include "precode/ObjFixture.h"
#include "precode/OutputFile.h"
#include "precode/PrecodeConsole.h"

#include <gtest/gtest.h>

using namespace objfixture;

TEST(MaskOption630, BuildsTheOptionWordFromTheMaskOption) {
  struct Case {
    const char* what;
    // Mask bits 5-6 pick the clock and land inverted in word bits 22-23: 0x20 turns 3 into 2 (0xFC
    // becomes 0xBC), 0x40 gives 0 (0x3C). Both bits set gives 3 again, the same as none.
    uint32_t mask;
    bool ide;
    uint32_t word;
  } cases[] = {
      {"all clear", 0, false, 0x3FFCE467},
      {"IDE keeps bit 16", 0, true, 0x3FFDE467},
      {"6.144 MHz", 0x20, false, 0x3FBCE467},
      {"8.192 MHz", 0x40, false, 0x3F3CE467},
      {"clock 3 is 4.096 MHz", 0x60, false, 0x3FFCE467},
      {"every setting", 0x31000255, false, 0xCF3EE567},
      {"bits the word ignores", 0x00FF0000, false, 0x3FFCE467},
  };
  for (const Case& c : cases) {
    FakePrecodeEnv env;
    C_PrecodeConsole console(env);
    C_MaskOption630 option;
    option.BuildMaskOption630(c.mask, c.ide, 0xFF304120, "x.obj", console);
    EXPECT_EQ(option.Word(), c.word) << c.what << std::hex << " got 0x" << option.Word();
    // The row: all 0xFF, the word at 9-12, the option base at 25-28.
    Bytes row(option.Row(), option.Row() + kOptionRowSize), expected(kOptionRowSize, 0xFF);
    // Put32 stores the low byte first, so 0x3FFCE467 must lie in the row as 67 E4 FC 3F.
    Put32(expected, 9, c.word);
    Put32(expected, 25, 0xFF304120);
    EXPECT_EQ(row, expected) << c.what;
  }
}

class MaskListingTest : public ::testing::Test {
 protected:
  // Builds from the mask with the IDE flag off, then lists the given word; a word of 0 stands for
  // the one just built.
  std::string List(uint32_t mask, uint32_t word, bool* ok) {
    C_MaskOption630 option;
    option.BuildMaskOption630(mask, false, 0xFF304120, "x.obj", console);
    C_OutputFile out;
    EXPECT_TRUE(out.Create(dir / "x.p"));
    *ok = option.PrintMaskOption630(word ? word : option.Word(), out, console);
    EXPECT_TRUE(out.Close());
    return ReadBytes(dir / "x.p");
  }

  ScratchDir dir;
  FakePrecodeEnv env;
  // Declared after env because it is constructed from it, and members are initialised in
  // declaration order.
  C_PrecodeConsole console{env};
};

TEST_F(MaskListingTest, ListsEverySettingOfTheWord) {
  bool ok = false;
  EXPECT_EQ(List(0, 0, &ok),
            "0      LOCK Mode Enable/Disable: Enable\r\n"
            "1      Oscillation Mode Trim/Crystal: Trim\r\n"
            "3      System Clock Selection 4.096MHz/6.144MHz/8.192MHz: 4.096MHz\r\n"
            "0      Watch Dog Timer Enable/Disable: Disable\r\n"
            "1      Port Input Pull High: 110K Ohm\r\n"
            "0      Low Voltage Reset Enable/Disable: Disable\r\n"
            "0      Battery Num 1/2: 2\r\n"
            "0      Booster Voltage 4.2V/3.3V: 4.2V\r\n"
            "1      Hardware Voltage Detect Enable/Disable: Enable\r\n"
            "1      Booster Re-active Counter Enable/Disable: Enable\r\n"
            "1      (Noise Shaping With Compensation)\r\n");
  EXPECT_TRUE(ok);
  EXPECT_EQ(env.ErrText(), "");
}

TEST_F(MaskListingTest, PullHighAskedAs330KIsListedAs110KWithANote) {
  bool ok = false;
  std::string text = List(0x31000255, 0, &ok);
  EXPECT_TRUE(ok);
  EXPECT_NE(text.find("0      System Clock Selection 4.096MHz/6.144MHz/8.192MHz: 8.192MHz\r\n"), std::string::npos);
  EXPECT_NE(text.find("1      Port Input Pull High: 110K Ohm\r\n"), std::string::npos);
  // The built word is 0xCF3EE567; its top four bits, 1100, give these two ones and two zeros.
  EXPECT_NE(text.find("1      Battery Num 1/2: 1\r\n1      Booster Voltage 4.2V/3.3V: 3.3V\r\n"
                      "0      Hardware Voltage Detect Enable/Disable: Disable\r\n"
                      "0      Booster Re-active Counter Enable/Disable: Disable\r\n"),
            std::string::npos) << text;
  EXPECT_EQ(env.ErrText(),
            "2023/06/27: Based on \"C3E271(K630LP320)_Design_Target_Spec_V1.1.doc\", \n"
            "PULL 330K has been changed to 110K.\n");
}

TEST_F(MaskListingTest, RefusesWordsThatAreNoOptionWordOrDisagreeWithTheBuild) {
  // Starts true so that the first false has to come from the listing call.
  bool ok = true;
  // The IDE's word (bit 16) and words with a wrong low byte give no listing.
  for (uint32_t word : {0x3FFDE467u, 0x3FFCE468u, 0x3FFC0067u}) {
    EXPECT_EQ(List(0, word, &ok), "") << std::hex << word;
    EXPECT_FALSE(ok);
  }
  // A battery count other than the built one ends the listing after line 8.
  std::string text = List(0, 0x7FFCE467, &ok);
  // 0x7FFCE467 differs from the built 0x3FFCE467 in bit 30 alone.
  EXPECT_FALSE(ok);
  EXPECT_NE(text.find("Booster Voltage"), std::string::npos);
  EXPECT_EQ(text.find("Hardware Voltage"), std::string::npos);
  // Searched for rather than compared whole, as env gathers the error text of all four listings in
  // this test.
  EXPECT_NE(env.ErrText().find("Battery ot Booster Voltage is not matched."), std::string::npos);
}
