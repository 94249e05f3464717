#include "precode/ChipTable.h"

#include "precode/FakePrecodeEnv.h"
#include "precode/ObjFixture.h"
#include "precode/PrecodeConsole.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace objfixture;

TEST(ChipTable, SpeechIcNamesResolveByGroup) {
  struct Case {
    const char* name;
    bool accepted;
    uint32_t chipId, customCode;
    const char* out;  // printed on the standard output
  } cases[] = {
      {"K630LP320", true, 0x6307320, 0xC3E27166, ""},
      {"k630lp120", true, 0x6307120, 0xC3E27166, ""},
      // The K630LP group matches by its first 9 characters...
      {"K630LP320-EXTRA", true, 0x6307320, 0xC3E27166, ""},
      {"K630LP999", false, 0, 0, ""},
      // ...the K720LP group only by the whole name, refused silently.
      {"K720LP322", true, 0x17207322, 0xC3E27188, ""},
      {"K720LP332", true, 0x17207322, 0xC3E27188, ""},
      {"K720LP322X", false, 0, 0, ""},
      {"K720LP330", false, 0, 0, ""},
      {"K720L330", true, 0x6407330, 0, ""},
      {"K640L201", true, 0x6407201, 0, ""},
      {"K720L040", true, 0x6407040, 0, ""},
      {"K640L040", false, 0, 0, "ERROR: There is no 'K640L040' so far.\n"},
      {"K999", false, 0, 0, "\n\nPlease input Part No. of .OBJ file (x.obj) in .frm file.\n"},
  };
  for (const Case& c : cases) {
    FakePrecodeEnv env;
    C_PrecodeConsole console(env);
    uint32_t id = 0, code = 0;
    EXPECT_EQ(SpeechIcNameToChipId(c.name, "x.obj", console, &id, &code), c.accepted) << c.name;
    if (c.accepted) {
      EXPECT_EQ(id, c.chipId) << c.name;
      EXPECT_EQ(code, c.customCode) << c.name;
    }
    EXPECT_EQ(env.OutText(), c.out) << c.name;
  }
}

TEST(ChipTable, TargetNamesResolveByEqualityOrNineCharacters) {
  struct Case {
    const char* name;
    bool known;
    uint32_t targetId;
  } cases[] = {
      {"K640LP330", true, 0x6407330},  {"K720LP330", true, 0x6407330},
      {"K720LP200", true, 0x6407200},  {"K720LP200X", false, 0},
      {"K720LP080", true, 0x6407080},  {"K630LP320", true, 0x6307320},
      {"K720LP332X", true, 0x6307320}, {"k630lp120z", true, 0x6307120},
      {"K630LP", false, 0},
  };
  for (const Case& c : cases) {
    FakePrecodeEnv env;
    C_PrecodeConsole console(env);
    uint32_t id = 0;
    EXPECT_EQ(OtpIcNameToTargetId(c.name, console, &id), c.known) << c.name;
    if (c.known) EXPECT_EQ(id, c.targetId) << c.name;
    else EXPECT_NE(env.ErrText().find("Unknown OTP IC: "), std::string::npos) << c.name;
  }
}

TEST(ChipTable, RecordsOfThe630Family) {
  const ChipRecord* r = FindChipRecord(0x6307120);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->imageLength, 0x68000u);
  EXPECT_EQ(r->optionBase, 0xFF304120u);
  r = FindChipRecord(0x17207322);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->imageLength, 0xFF800u);
  EXPECT_EQ(r->optionBase, 0xFF204322u);
  // The 640 family's names resolve, but no record selects them.
  EXPECT_EQ(FindChipRecord(0x6407330), nullptr);
  EXPECT_EQ(FindChipRecord(0x16307120), nullptr);
}

class TestCodeTest : public ::testing::Test {
 protected:
  // Loads the text as a test-code file; the console text is kept in err.
  bool Load(const std::string& text) {
    WriteBytes(dir / "K630LP320.TST", text);
    FakePrecodeEnv env;
    C_PrecodeConsole console(env);
    bool ok = code.LoadTestCode(dir / "K630LP320.TST", console);
    err = env.ErrText();
    return ok;
  }
  std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      lines.push_back(text.substr(pos, nl + 1 - pos));
      pos = nl + 1;
    }
    return lines;
  }
  std::string Join(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
  }

  ScratchDir dir;
  C_TestCode code;
  Bytes bytes = TestCodeBytes();
  std::string err;
};

TEST_F(TestCodeTest, LoadsSixteenWordsALineAfterTheirPrefix) {
  for (const char* eol : {"\r\n", "\n"}) {
    ASSERT_TRUE(Load(TestCodeText(bytes, eol))) << err;
    EXPECT_EQ(Bytes(code.Bytes(), code.Bytes() + kTestCodeSize), bytes);
  }
}

TEST_F(TestCodeTest, SkipsBlankLinesShortLinesAndPlaceholderWords) {
  std::vector<std::string> lines = Lines(TestCodeText(bytes));
  lines.insert(lines.begin() + 5, "\r\n");
  // Too short for the prefix: holds no words (and nothing past it is read).
  lines.insert(lines.begin() + 9, "12\r\n");
  lines.insert(lines.begin() + 9, "0123\n");
  // "xx" stores nothing but counts as one of the line's 16 words: the
  // word it pushes out goes on a line of its own.
  const std::string full = lines[20];
  lines[20] = full.substr(0, 8) + "xx " + full.substr(8, 15 * 3 - 1) + "\r\n";
  lines.insert(lines.begin() + 21, full.substr(0, 8) + full.substr(8 + 15 * 3));
  ASSERT_TRUE(Load(Join(lines))) << err;
  EXPECT_EQ(Bytes(code.Bytes(), code.Bytes() + kTestCodeSize), bytes);
}

TEST_F(TestCodeTest, ReadsNoSeventeenthWordOnALine) {
  std::vector<std::string> lines = Lines(TestCodeText(bytes, "\n"));
  lines[3].insert(lines[3].size() - 1, " 5A");
  ASSERT_TRUE(Load(Join(lines))) << err;
  EXPECT_EQ(Bytes(code.Bytes(), code.Bytes() + kTestCodeSize), bytes);
}

// Lines are read whole: what lies past a line's first 259 characters is no
// line of its own. Blanks there are harmless; a word there fails the load.
TEST_F(TestCodeTest, WordsPastALinesFirst259CharactersFailTheLoad) {
  struct Case {
    const char* what;
    size_t line;       // index of the line that grows
    std::string tail;  // put before its line end
    const char* eol;
    bool loads;
  } cases[] = {
      {"300 blanks", 10, std::string(300, ' '), "\r\n", true},
      {"300 blanks and tabs, LF", 10, std::string(150, ' ') + std::string(150, '\t'), "\n", true},
      {"the last line long by blanks", 136, std::string(300, ' '), "\r\n", true},
      // 55 characters of prefix and words, then 202 blanks and a 17th word
      // that ends at character 259: not read.
      {"a 17th word ending at character 259", 10, std::string(202, ' ') + "5A", "\r\n", true},
      {"a 17th word ending at character 260", 10, std::string(203, ' ') + "5A", "\r\n", false},
      {"two words after 250 blanks", 10, std::string(250, ' ') + "5A 5B", "\r\n", false},
      {"a line of 600 characters", 10, std::string(300, ' ') + "5A" + std::string(243, ' '), "\n", false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = Lines(TestCodeText(bytes, c.eol));
    ASSERT_EQ(lines.size(), 137u);
    std::string& line = lines[c.line];
    line.insert(line.size() - std::strlen(c.eol), c.tail);
    EXPECT_EQ(Load(Join(lines)), c.loads) << c.what << ": " << err;
    if (c.loads) {
      EXPECT_EQ(err, "") << c.what;
      EXPECT_EQ(Bytes(code.Bytes(), code.Bytes() + kTestCodeSize), bytes) << c.what;
    } else {
      EXPECT_EQ(err, dir / "K630LP320.TST" + "(11): the line goes on past its 259th character.\n") << c.what;
    }
  }
}

TEST_F(TestCodeTest, RefusesFilesOfTheWrongSizeOrWithBadWords) {
  std::vector<std::string> lines = Lines(TestCodeText(bytes));
  struct Case {
    const char* what;
    std::string text;
    const char* message;  // part of the console text ("" for none)
  };
  std::vector<Case> cases;
  {
    auto l = lines;
    l.back() = l.back().substr(0, l.back().size() - 4) + "\r\n";  // 2191 bytes
    cases.push_back({"2191 bytes", Join(l), ""});
  }
  {
    auto l = lines;
    l.back().resize(l.back().size() - 2);  // last line without its line break
    cases.push_back({"last line unterminated", Join(l), ""});
  }
  {
    auto l = lines;
    l[7] = l[7].substr(0, 8) + "0g" + l[7].substr(10);
    cases.push_back({"non-hex word", Join(l), "\"0g\" is not a hexadecimal byte"});
  }
  {
    auto l = lines;
    l[7] = l[7].substr(0, 8) + "1FF" + l[7].substr(10);
    cases.push_back({"word over a byte", Join(l), "\"1FF\" is not a hexadecimal byte"});
  }
  {
    auto l = lines;
    l.push_back(l.back());
    cases.push_back({"a line after the last byte", Join(l), "more test code than 2192 bytes"});
  }
  cases.push_back({"empty file", "", ""});
  for (const Case& c : cases) {
    EXPECT_FALSE(Load(c.text)) << c.what;
    EXPECT_NE(err.find(c.message), std::string::npos) << c.what << ": " << err;
  }
}

TEST_F(TestCodeTest, WordsPastTheLastByteOnItsLineAreOverflows) {
  // A first line of 8 words moves the end of the code into the middle of
  // the last line, whose other 8 words find no room.
  auto line = [](size_t from, size_t count, const Bytes& b) {
    std::string text = "0000:   ";
    char word[8];
    for (size_t i = from; i < from + count; ++i) {
      std::snprintf(word, sizeof word, "%02X ", b[i % b.size()]);
      text += word;
    }
    return text + "\r\n";
  };
  std::string text = line(0, 8, bytes);
  for (size_t at = 8; at + 16 <= kTestCodeSize; at += 16) text += line(at, 16, bytes);
  text += line(kTestCodeSize - 8, 16, bytes);
  ASSERT_TRUE(Load(text)) << err;
  std::string expected;
  for (int i = 0; i < 8; ++i) expected += "overflow\n";
  EXPECT_EQ(err, expected);
  EXPECT_EQ(Bytes(code.Bytes(), code.Bytes() + kTestCodeSize), bytes);
}

TEST_F(TestCodeTest, AMissingFileIsRefusedAndTheInnerCodeIsAllOnes) {
  FakePrecodeEnv env;
  C_PrecodeConsole console(env);
  EXPECT_FALSE(code.LoadTestCode(dir / "none.TST", console));
  EXPECT_NE(env.ErrText().find("Cannot Open File.\n  -> "), std::string::npos);
  code.UseInnerTestCode();
  EXPECT_EQ(Bytes(code.Bytes(), code.Bytes() + kTestCodeSize), Bytes(kTestCodeSize, 0xFF));
}

TEST_F(TestCodeTest, TheFileIsLookedForInTheWorkingFolderFirst) {
  ScratchDir program;
  WriteBytes(program / "K630LP320.TST", std::string("p"));
  EXPECT_EQ(FindTestCodeFile("K630LP320.TST", dir.Path(), program.Path()), program / "K630LP320.TST");
  WriteBytes(dir / "K630LP320.TST", std::string("w"));
  EXPECT_EQ(FindTestCodeFile("K630LP320.TST", dir.Path(), program.Path()), dir / "K630LP320.TST");
  EXPECT_EQ(FindTestCodeFile("OTHER.TST", dir.Path(), program.Path()), "");
}
