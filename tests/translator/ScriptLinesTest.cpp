// Lines of the script language through the generated tables and the real
// scanner and parser runtimes: what the actions of each production tell
// the translator and what they write.
#include "ScriptFixture.h"
#include "common/MessageCapture.h"
#include "translator/AppLexClass.h"
#include "translator/AppParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// What one line leaves behind, gathered from two moments: kind and comment as the parse left them,
// the operands and the written text after the statement's turn. A label adds 0x100 to the kind, so
// "LOOP: MIDICHANNEL 5" has kind 0x104, which is 0x100 plus the 4 of MIDICHANNEL.
struct Parsed {
  int kind;
  std::string operand;
  std::string second;
  std::string comment;
  std::string written;
  bool operator==(const Parsed&) const = default;
};

// GoogleTest finds this operator through the namespace of Parsed and uses it to print both sides
// of a failed EXPECT_EQ; without it the message would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Parsed& p) {
  return out << "{" << p.kind << ", \"" << p.operand << "\", \"" << p.second << "\", \"" << p.comment << "\", \""
             << p.written << "\"}";
}

// The recorder and parser are members, not locals of Parse, so that a test can question the driver
// after the call. Each Parse replaces both, and nothing recorded for one line is seen by the next.
class ScriptLinesTest : public ::testing::Test {
 protected:
  // Parses one line with a fresh recorder and parser.
  Parsed Parse(const std::string& line) {
    recorder = std::make_unique<C_LineRecorder>();
    parser = C_AppParser::Create(recorder.get(), ScriptModule());
    EXPECT_NE(parser, nullptr);
    // EXPECT_NE reports but goes on, and ASSERT_NE cannot be used in a function that returns a
    // value, so this return keeps a null parser from being used below.
    if (!parser) return {};
    parser->ParseLine(*recorder, line.c_str());
    // Kind and comment are taken before ReadOperands runs a statement over the recorder. The
    // operands cannot be read yet: the recorder gets them only when DispatchStatement is called.
    const Parsed parsed{recorder->GetKind(), "", "", recorder->GetComment(), ""};
    // The statement's turn writes a label that the parse held for it.
    recorder->ReadOperands();
    return Parsed{parsed.kind, recorder->operand, recorder->second, parsed.comment, recorder->written};
  }

  // Declared ahead of the parser because Create is handed a bare pointer to it: members are
  // destroyed in reverse order, so at the end of a test the parser goes first.
  std::unique_ptr<C_LineRecorder> recorder;
  std::unique_ptr<C_AppParser> parser;
};

TEST_F(ScriptLinesTest, EveryProductionLeavesItsStatement) {
  struct Case {
    const char* line;
    Parsed expected;
  };
  // The second field serves two purposes: it holds a label as typed, colon included if there was
  // one, or the second operand, as the "2" of "SETBLOCK 1,2". NOTE_ON 1,2,3 leaves 2 and 3, so its
  // first number is in neither field. A label alone is written with its line end, while a label
  // before a statement is written as "LOOP:" only, since the recorder's DispatchStatement writes
  // nothing after it.
  const Case cases[] = {
      // Labels, comments, empty lines (P4, P6, P8-10, P65-67).
      {"LOOP:\n", {0x100, "", "LOOP:", "", "LOOP:\n"}},
      {"LOOP: ;c\n", {0x100, "", "LOOP:", ";c", "LOOP:\n"}},
      {"LOOP\n", {0x100, "", "LOOP", "", "LOOP\n"}},
      {";only a comment\n", {0, "", "", ";only a comment", ";only a comment\n"}},
      {"  ;\n", {0, "", "", ";", ";\n"}},
      {"\n", {0, "", "", "", "\n"}},
      {"LOOP: MIDICHANNEL 5 ;x\n", {0x104, "5", "LOOP:", ";x", "LOOP:"}},
      {"LOOP MIDICHANNEL 5\n", {0x104, "5", "LOOP", "", "LOOP"}},
      {"\tabc: MIDICHANNEL 5\n", {0x104, "5", "abc:", "", "abc:"}},
      {"a-b: TEMPO 3\n", {0x107, "3", "a-b:", "", "a-b:"}},
      // One operand (P11-14, P18-21, P31, P48-51, P53, P57).
      {"MIDICHANNEL 5\n", {4, "5", "", "", ""}},
      {"midichannel\t5\n", {4, "5", "", "", ""}},
      {"SPEECHCHANNEL 1\n", {5, "1", "", "", ""}},
      {"SAMPLERATE 8000\n", {9, "8000", "", "", ""}},
      {"NOISE_SHAPING_ON 16000\n", {21, "16000", "", "", ""}},
      {"SET_SPEAKER_OUTPUT_TYPE_TO PWM\n", {42, "PWM", "", "", ""}},
      {"TEMPO 3\n", {7, "3", "", "", ""}},
      {"CHIP K640L330\n", {8, "K640L330", "", "", ""}},
      {"INCLUDE lib/x.inc\n", {3, "lib/x.inc", "", "", ""}},
      {"SET_TEMPO 120 ; fast\n", {10, "120", "", "; fast", ""}},
      {"SETDRAWMODE 1\n", {32, "1", "", "", ""}},
      {"SETDISPLAYPAGE 2\n", {34, "2", "", "", ""}},
      {"SETDRAWPAGE 3\n", {33, "3", "", "", ""}},
      {"DRAWCAST c1\n", {35, "c1", "", "", ""}},
      {"DRAWMIRROR m\n", {41, "m", "", "", ""}},
      {"DRAWFRAME f\n", {38, "f", "", "", ""}},
      // Two operands (P15-17, P41-47, P55, P59) and NOTE_ON (P64).
      {"EN_PORT_PWM_TM0 0FH,2\n", {22, "0FH", "2", "", ""}},
      {"EN_PORT_PWM_TM1 1 , 2\n", {23, "1", "2", "", ""}},
      {"EN_PORT_PWM_TMG 1,2\n", {24, "1", "2", "", ""}},
      {"SETDRAWCURSOR 1,2\n", {25, "1", "2", "", ""}},
      {"MOVEDRAWCURSOR 1,2\n", {26, "1", "2", "", ""}},
      {"MOVEDRAWSCREEN 1,2\n", {30, "1", "2", "", ""}},
      {"SCROLLDRAWSCREEN 1,2\n", {31, "1", "2", "", ""}},
      {"SETBLOCK 1,2\n", {27, "1", "2", "", ""}},
      {"CLRBLOCK 1,2\n", {28, "1", "2", "", ""}},
      {"INVBLOCK 1,2\n", {29, "1", "2", "", ""}},
      {"DRAWCAST 1,2\n", {36, "1", "2", "", ""}},
      {"DRAWFRAME 1,2\n", {39, "1", "2", "", ""}},
      {"NOTE_ON 1,2,3\n", {43, "2", "3", "", ""}},
      // Quoted operands, trimmed (P22, P32, P52, P54, P58).
      {"INCLUDE \" a b.inc \"\n", {3, "a b.inc", "", "", ""}},
      {"DEFINS \"\tpiano.ins \"\n", {11, "piano.ins", "", "", ""}},
      {"DRAWCAST \" s \"\n", {35, "s", "", "", ""}},
      {"DRAWMIRROR \"m \"\n", {41, "m", "", "", ""}},
      {"DRAWFRAME \" f\"\n", {38, "f", "", "", ""}},
      // The keyword-operand list (P23-30, P56, P60): blanks kept, or trimmed.
      {"PLAY  Hello ;c\n", {2, " Hello ", "", ";c", ""}},
      {"PLAY x;y\n", {2, "x", "", ";y", ""}},
      {"play\tA B\n", {2, "A B", "", "", ""}},
      {"PLAYE x\n", {14, "x", "", "", ""}},
      {"PLAYTAILON x\n", {15, "x", "", "", ""}},
      {"PLAYTAILOFF x\n", {16, "x", "", "", ""}},
      {"PLAYETAILON x\n", {17, "x", "", "", ""}},
      {"PLAYETAILOFF x\n", {18, "x", "", "", ""}},
      {"PLAY_SPI Play8_EXT_SPI\n", {19, "Play8_EXT_SPI", "", "", ""}},
      {"PLAY_NAND x\n", {20, "x", "", "", ""}},
      {"DEFCST  a, b \n", {37, "a, b", "", "", ""}},
      {"DEFFRM\tf \n", {40, "f", "", "", ""}},
      // Table heads (P33-35) and the draw-screen keywords (P61-63).
      {"COMMAND_ADDR_TABLE:\n", {6, "", "", "", ""}},
      {"INSTRUMENT_LIST_TABLE:\n", {12, "", "", "", ""}},
      {"INSTRUMENT_LIST_TABLE_LOW:\n", {13, "", "", "", ""}},
      {"setDrawScreen ;c\n", {0, "", "", ";c", "\tSETDRAWSCREEN\t\n"}},
      {"CLRDRAWSCREEN\n", {0, "", "", "", "\tCLRDRAWSCREEN\t\n"}},
      {"LOOP: INVDRAWSCREEN\n", {0x100, "", "LOOP:", "", "LOOP:\tINVDRAWSCREEN\t\n"}},
      // A CR line end (P69).
      {"MIDICHANNEL 5\r", {4, "5", "", "", ""}},
      // Copied unchanged (P2, P7): nothing written, even a label met first.
      {"\tJSR NOTE_ON\n", {1, "", "", "", ""}},
      {"\tjsr setdrawscreen\n", {1, "", "", "", ""}},
      {"LOOP: EN_PORT_PWM_TM0 5 MIDICHANNEL 3\n", {1, "", "LOOP:", "", ""}},
      {"LOOP: EN_PORT_PWM_TM0 5\n", {1, "5", "LOOP:", "", ""}},
      {"SETTEMPO 120\n", {1, "", "", "", ""}},
      {"SETTEMPO\n", {1, "", "", "", ""}},
      {"SETTEMPO:\n", {0x100, "", "SETTEMPO:", "", "SETTEMPO:\n"}},
      {"PLAYX y\n", {1, "", "", "", ""}},
      {"\tLDA #$10 ; load\n", {1, "", "", ";  load", ""}},
      {"\t.byte \"text\"\n", {1, "", "", "", ""}},
      {"\t.byte \"open\n", {1, "", "", "", ""}},
      {"\tLDA \x80\xff\n", {1, "", "", "", ""}},
      {"INCLUDE \"\"\n", {1, "", "", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Parsed got = Parse(c.line);
    // Kind and written text are checked for every row, so a copied line must still write nothing
    // even when a label came first. The operand and comment columns of the kind 1 rows are not
    // compared.
    EXPECT_EQ(got.kind, c.expected.kind);
    EXPECT_EQ(got.written, c.expected.written);
    if (c.expected.kind != 1) {  // a copied line's fields are whatever the actions left
      EXPECT_EQ(got, c.expected);
    }
  }
}

// The driver always hands over the line end; without one the parse ends in
// %error before eof (production 2): the line is copied and nothing the
// actions left is written, silently, and the same parser goes on.
TEST_F(ScriptLinesTest, ALineWithoutItsEndIsCopied) {
  // Unlike Parse, this test gives the recorder a parameter block, so that any message has a window
  // to arrive in. The block is shared by all three lines, and one check after the loop covers
  // them.
  RecordedBlock recorded;
  for (const char* line : {"LOOP: MIDICHANNEL 5", "LOOP:", ""}) {
    SCOPED_TRACE(line);
    recorder = std::make_unique<C_LineRecorder>();
    recorder->Init(&recorded.block, nullptr);
    parser = C_AppParser::Create(recorder.get(), ScriptModule());
    ASSERT_NE(parser, nullptr);
    parser->ParseLine(*recorder, line);
    EXPECT_EQ(recorder->GetKind(), kKindCopy);
    EXPECT_EQ(recorder->written, "");
    // The first line left the copy kind behind; it is cleared here so that the second parse starts
    // without a statement.
    recorder->SetKind(kKindNone);
    parser->ParseLine(*recorder, "LOOP:\n");
    // The written text was not emptied between the two parses, so this also shows that the label
    // of the failed line is dropped and not written late: otherwise the result would be
    // "LOOP:LOOP:\n".
    EXPECT_EQ(recorder->written, "LOOP:\n");
  }
  EXPECT_TRUE(recorded.window.lines.empty());
}

// Directives produce no text of their own; their effect is read from the driver, and the line
// itself keeps the copy kind. Of the two numbers after .C_START and .C_END, the second becomes the
// line number.
TEST_F(ScriptLinesTest, DirectivesSetTheDriversState) {
  Parse(".FILENAME other.cw\n");
  EXPECT_EQ(recorder->GetKind(), 1);
  EXPECT_EQ(std::string(recorder->GetMessageFileName()), "other.cw");
  Parse(".FILENAME \"a b.cw\"\n");
  EXPECT_EQ(std::string(recorder->GetMessageFileName()), "a b.cw");
  Parse(".C_START 1,20\n");
  EXPECT_EQ(recorder->GetKind(), 1);
  EXPECT_EQ(recorder->GetLineNumber(), 20);
  // 99999999999 does not fit in 32 bits; the expected result is the largest int32 value,
  // 2147483647, not a wrapped number.
  Parse(".C_END 1,99999999999\n");
  EXPECT_EQ(recorder->GetLineNumber(), INT32_MAX);
  Parse("EXT_PROGRAM: SECTION\n");
  EXPECT_EQ(recorder->GetKind(), 1);
  EXPECT_EQ(recorder->extPrograms, 1);
}

TEST(ScriptLexClassTest, TokenNamesAndRecasting) {
  C_AppLexClass lexer;
  EXPECT_STREQ(lexer.TokenName(51), "token");
  EXPECT_STREQ(lexer.TokenName(81), "SETTEMPO");
  EXPECT_STREQ(lexer.TokenName(113), "tokeninkeyword");
  // 112 and 114 are the neighbours of the named 113, and 54 is the blanks token. An id without a
  // name yields this fixed text, not a null pointer.
  for (const int32_t other : {0, 54, 112, 114, -1, -2}) EXPECT_STREQ(lexer.TokenName(other), "TbLexTokenNotFound");

  struct Case {
    int32_t token;
    unsigned marks;
    int32_t expected;
  };
  // Away from the line start a plain word (57) becomes the general token 51, and a word with a
  // colon (55) becomes 56. Without the mark both stay as scanned, and a keyword such as 62 stays
  // the same even with it.
  const Case cases[] = {{57, TbLex::kMarkAwayFromLineStart, 51}, {55, TbLex::kMarkAwayFromLineStart, 56},
                        {57, 0, 57},                             {55, 0, 55},
                        {62, TbLex::kMarkAwayFromLineStart, 62}};
  for (const Case& c : cases) {
    // CompleteLexeme changes the token in place, so the result is read from the same lexeme, which
    // is then given up through Release and not delete.
    TbLexLexeme* lexeme = new TbLexLexeme(c.token, 1, 3);
    lexer.CompleteLexeme(*lexeme, c.marks);
    EXPECT_EQ(lexeme->Token(), c.expected);
    lexeme->Release();
  }
}

// The address of a static variable serves as a handle that no other object shares. No resource is
// registered under it, unlike the one from ScriptModule, so the table lookup has nothing to find.
TEST(ScriptParserTest, MissingTablesGiveNoParser) {
  static char other;
  EXPECT_EQ(C_AppParser::Create(nullptr, reinterpret_cast<platform::HMODULE>(&other)), nullptr);
}

}  // namespace
