// Reading logical lines: line ends, whole long lines, continuation lines
// and the line numbers that messages carry.
#include "TranslatorFixture.h"

namespace {

using LineReadingTest = TranslatorTest;

TEST_F(LineReadingTest, CrlfScriptTranslatesLikeLfScript) {
  const std::string lf =
      "ifdef NOPE\nLOOP: STMT a\nendif\nSTMT b \\\n c\nplain\nERROR late\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

  const std::string fromLf = TranslateText(lf);
  const Lines lfMessages = Messages();
  window.lines.clear();
  const std::string fromCrlf = TranslateText(crlf);

  EXPECT_EQ(fromLf,
            "ifdef NOPE\nLOOP:\nendif\n\tSTMT\tb  c\n;reserve continue line space\nplain\n");
  EXPECT_EQ(fromCrlf, fromLf);
  EXPECT_EQ(Messages(), lfMessages);
  EXPECT_EQ(lfMessages, Lines{"3 main.cw(7) Error: (7)late"});
}

TEST_F(LineReadingTest, LongLinesAreReadWhole) {
  const std::string longLine(5000, 'x');
  EXPECT_EQ(TranslateText(longLine + "\nERROR after\n"), longLine + "\n");
  EXPECT_EQ(Messages(), Lines{"3 main.cw(2) Error: (2)after"});
}

// The parser stops at a NUL byte: the rest of the line would be lost and
// the next line run on. The line is refused with an error, and counted.
TEST_F(LineReadingTest, ALineWithANulIsAnErrorAndIsNotWritten) {
  const std::string nul(1, '\0');
  EXPECT_EQ(TranslateText("STMT a" + nul + "junk\nSTMT b\nx \\\n y" + nul + "\nSTMT c\n"),
            "\tSTMT\tb\n\tSTMT\tc\n");
  EXPECT_EQ(Messages(), (Lines{"3 main.cw(1) Error: (1)NUL character in source line!",
                               "3 main.cw(4) Error: (4)NUL character in source line!"}));
  EXPECT_EQ(result, 0);
  EXPECT_EQ(app.GetErrorBudget(), 98);
}

// A CR before anything but an LF is no line end: read as text it would
// turn a whole file of such lines into one. The logical line that holds
// one is refused with an error on the physical line of the CR, and the
// translation fails; the lines around it translate.
TEST_F(LineReadingTest, ALoneCrIsAnErrorOnItsLine) {
  const struct {
    std::string script;
    std::string output;
    Lines messages;
  } cases[] = {
      {"STMT a\rSTMT b\rSTMT c\r", "", {"3 main.cw(1) Error: (1)CR without LF: lines must end in LF or CRLF"}},
      {"STMT a\r\nSTMT b ; note\rSTMT c\nSTMT d\r\r\nSTMT e\n", "\tSTMT\ta\n\tSTMT\te\n",
       {"3 main.cw(2) Error: (2)CR without LF: lines must end in LF or CRLF",
        "3 main.cw(3) Error: (3)CR without LF: lines must end in LF or CRLF"}},
      // In a continuation line: the error names the CR's line, and the
      // lines after it count on.
      {"STMT a\\\n b\rc\\\n d\nERROR four\n", "",
       {"3 main.cw(2) Error: (2)CR without LF: lines must end in LF or CRLF", "3 main.cw(4) Error: (4)four"}},
      // Two such lines in one continued line: the first is named.
      {"STMT a\\\n b\rc\\\n d\re\nERROR four\n", "",
       {"3 main.cw(2) Error: (2)CR without LF: lines must end in LF or CRLF", "3 main.cw(4) Error: (4)four"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    window.lines.clear();
    EXPECT_EQ(TranslateText(c.script), c.output);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(result, 0);
  }
}

TEST_F(LineReadingTest, ContinuationLinesJoinAndKeepOneOutputLinePerSourceLine) {
  EXPECT_EQ(TranslateText("STMT a\\\n b\\\n c\nERROR four\n"),
            "\tSTMT\ta b c\n;reserve continue line space\n;reserve continue line space\n");
  EXPECT_EQ(Messages(), Lines{"3 main.cw(4) Error: (4)four"});
}

TEST_F(LineReadingTest, ShortLineAfterContinuationIsReadAsItsOwnLine) {
  // The empty line ends the joining and is neither lost nor left uncounted.
  EXPECT_EQ(TranslateText("STMT a\\\n\nERROR three\n"), "\tSTMT\ta\\\n\n");
  EXPECT_EQ(Messages(), Lines{"3 main.cw(3) Error: (3)three"});
}

TEST_F(LineReadingTest, BackslashJoinsUnlessItStandsInAComment) {
  struct Case {
    const char* script;
    const char* output;
  } const cases[] = {
      {"x ; note \\\nERROR two\n", "x ; note \\\n"},
      {"db \"a;b\\\n c\"\nERROR three\n", "db \"a;b c\"\n;reserve continue line space\n"},
      {"\"a;b\\\n c\"\nERROR three\n", "\"a;b c\"\n;reserve continue line space\n"},
      {"db \"a\" ; b\\\nERROR two\n", "db \"a\" ; b\\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    window.lines.clear();
    EXPECT_EQ(TranslateText(c.script), c.output);
    ASSERT_EQ(window.lines.size(), 1u);
    EXPECT_EQ(window.lines[0].line, std::string(c.output).find("reserve") == std::string::npos ? 2 : 3);
  }
}

TEST_F(LineReadingTest, LastLineWithoutLineEndGetsOne) {
  EXPECT_EQ(TranslateText("first\nlast"), "first\nlast\n");
  EXPECT_EQ(TranslateText("ends in cr\r"), "ends in cr\n");
  EXPECT_EQ(TranslateText(""), "");
}

TEST_F(LineReadingTest, LineNumbersCanBeFrozenAndSetBySourceDirectives) {
  TranslateText(".C_START f,100\nERROR a\nERROR b\n.C_END f,200\nERROR c\n");
  EXPECT_EQ(Messages(), (Lines{"3 main.cw(100) Error: (100)a", "3 main.cw(100) Error: (100)b",
                               "3 main.cw(201) Error: (201)c"}));
}

}  // namespace
