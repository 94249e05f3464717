// The generated script tables: the figures and inner consistency of both
// images, the generator's determinism and its complaints, and the scanner
// checked against a classifier made of POSIX regular expressions.
#include "common/ScratchFolder.h"
#include "translator/grammar/ScriptTables.h"
#include "translator/runtime/TableBytes.h"
#include "translator/runtime/TbLex.h"
#include "translator/runtime/TbYaccTable.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>
#include <regex.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

const uint8_t* Lex() { return kScriptLexImage; }
const uint8_t* Yacc() { return kScriptYaccImage; }
// Offsets count bytes from the start of the image, not 32-bit words, so LexU32(4) is the second
// word. Nothing here checks the bounds; callers must stay inside the image.
uint32_t LexU32(size_t at) { return TableU32(Lex() + at); }
uint32_t YaccU32(size_t at) { return TableU32(Yacc() + at); }

// The shape of one scanner list. The byte count is the size the list states in its own header, so
// a test can compare it with the size that follows from the other two counts.
struct ListShape {
  uint32_t states;
  uint32_t ranges;
  uint32_t bytes;
};

// The counts of list `index`, walking the lists from the image header.
ListShape ListAt(size_t index, size_t* offset) {
  // The first list starts at byte 36, behind the image header. Each list gives its size at offset
  // 4, so list 1 is found at 36 + 105388 = 105424.
  size_t at = 36;
  for (size_t i = 0; i < index; ++i) at += LexU32(at + 4);
  *offset = at;
  const uint32_t states = LexU32(at + 40);
  uint32_t ranges = 0;
  // Three reads in a chain: the word at 48 locates the offset array, entry s of that array locates
  // the state's transitions, and their first word is the number of ranges. Both offsets count from
  // the start of the list, not of the image, which is why `at` is added each time.
  for (uint32_t s = 0; s < states; ++s) ranges += LexU32(at + LexU32(at + LexU32(at + 48) + 4 * s));
  return ListShape{states, ranges, LexU32(at + 4)};
}

TEST(ScriptTablesTest, ScannerImageHasItsFigures) {
  ASSERT_EQ(LexU32(0), 4u);
  EXPECT_EQ(LexU32(4), 0x53534C58u);
  EXPECT_EQ(LexU32(8), 0u);
  size_t total = 36;
  // States, ranges and bytes of each list. A state costs 36 bytes: a 28-byte record, a 4-byte
  // offset and a 4-byte range count; a range costs 12. For list 1 that gives 88 + 36 * 4 + 12 * 6
  // = 304.
  const ListShape exact[] = {{398, 7581, 105388}, {4, 6, 304}, {5, 9, 376}, {6, 18, 520}};
  for (size_t list = 0; list < 4; ++list) {
    SCOPED_TRACE(list);
    size_t at = 0;
    const ListShape shape = ListAt(list, &at);
    // Every list is its header, its records, offsets and ranges: no padding.
    EXPECT_EQ(shape.bytes, 88 + 36 * shape.states + 12 * shape.ranges);
    EXPECT_EQ(LexU32(at + 44), shape.bytes);
    EXPECT_EQ(LexU32(at + 52), 88u);
    EXPECT_EQ(shape.states, exact[list].states);
    EXPECT_EQ(shape.ranges, exact[list].ranges);
    EXPECT_EQ(shape.bytes, exact[list].bytes);
    total += shape.bytes;
  }
  // The header and the four lists fill the image exactly: 36 + 105388 + 304 + 376 + 520 = 106624,
  // so no byte follows the last list.
  EXPECT_EQ(total, kScriptLexImageSize);
  EXPECT_EQ(kScriptLexImageSize, 106624u);
}

TEST(ScriptTablesTest, ScannerListsAreConsistent) {
  for (size_t list = 0; list < 4; ++list) {
    SCOPED_TRACE(list);
    size_t at = 0;
    const ListShape shape = ListAt(list, &at);
    int eofStates = 0;
    for (uint32_t s = 0; s < shape.states; ++s) {
      const uint8_t* record = Lex() + at + 88 + 28 * s;
      // When bit 0x20 is set in the word at 8, the word at 4 must be below 4, the number of lists
      // in the image. Without the bit that word is not checked.
      if (TableU32(record + 8) & 0x20) {
        EXPECT_LT(TableU32(record + 4), 4u) << "state " << s;
      }
      // -1 is the token that a description gives to its eof rule. Each list must have exactly one
      // state for it, as the count after the loop demands.
      if (TableI32(record) == -1) ++eofStates;
      const size_t transitions = at + LexU32(at + LexU32(at + 48) + 4 * s);
      const uint32_t count = LexU32(transitions);
      for (uint32_t r = 0; r < count; ++r) {
        const size_t range = transitions + 4 + 12 * r;
        EXPECT_LE(LexU32(range), LexU32(range + 4));
        // A range is low, high and target state, 12 bytes in all, so `range - 8` is the high end
        // of the range before. Each low end must lie above it: ranges ascend and never overlap.
        if (r > 0) {
          EXPECT_GT(LexU32(range), LexU32(range - 8)) << "state " << s;
        }
        EXPECT_LT(LexU32(range + 8), shape.states);
        // Ranges stay within 16 bits, except one that starts at 0xFFFFFFFF. As the low end may not
        // exceed the high end, such a range covers that single value.
        EXPECT_TRUE(LexU32(range + 4) <= 0xFFFF || LexU32(range) == 0xFFFFFFFF);
      }
    }
    EXPECT_EQ(eofStates, 1);
  }
  TbLex lexer;
  // The checks above read the bytes directly; this one makes sure that the runtime's own loader
  // accepts the same image.
  EXPECT_TRUE(lexer.LoadTable(Lex(), kScriptLexImageSize));
}

TEST(ScriptTablesTest, ParserImageHasItsFigures) {
  ASSERT_EQ(kScriptYaccImageSize, 7492u);
  EXPECT_EQ(YaccU32(0), 0x53535943u);
  EXPECT_EQ(TableU16(Yacc() + 4), 70u);
  EXPECT_EQ(TableU16(Yacc() + 6), 0u);
  const uint32_t states = YaccU32(8);
  ASSERT_EQ(states, 158u);
  // The two offsets follow from the counts. The state offsets begin at 20 and take 4 * 158 bytes,
  // so the productions start at 652; 70 productions of 8 bytes end at 1212, where the states
  // begin.
  EXPECT_EQ(YaccU32(12), 1212u);
  EXPECT_EQ(YaccU32(16), 652u);
  uint32_t actions = 0;
  uint32_t gotos = 0;
  int accepts = 0;
  for (uint32_t s = 0; s < states; ++s) {
    SCOPED_TRACE(s);
    const uint32_t at = YaccU32(20 + 4 * s);
    // The head of a state must lie inside the image before its counts are read, and the counts
    // must be checked before the entries they announce. ASSERT is needed for both, since going on
    // would read past the end.
    ASSERT_LE(at + 12, kScriptYaccImageSize);
    EXPECT_EQ(YaccU32(at), s == 0 ? 2u : 0u);
    const uint32_t stateGotos = YaccU32(at + 4);
    const uint32_t stateActions = YaccU32(at + 8);
    ASSERT_LE(at + 12 + 8 * (stateGotos + stateActions), kScriptYaccImageSize);
    for (uint32_t i = 0; i < stateActions; ++i) {
      // An action entry is 8 bytes, the action word first and the symbol after it. The high bits
      // choose the action and the low 27 hold its number: 0x40000005 has bit 30 set and shifts to
      // state 5, while bit 29 marks a reduction by the production in the low bits.
      const uint32_t value = YaccU32(at + 12 + 8 * i);
      const int32_t symbol = TableI32(Yacc() + at + 16 + 8 * i);
      EXPECT_EQ(value & (1u << 27), 0u) << "a resolve action";
      if (value & (1u << 30)) {
        EXPECT_LT(value & 0x7FFFFFF, states);
        EXPECT_NE(symbol, -1) << "eof is never shifted";
        if (symbol == -2) {
          EXPECT_EQ(s, 0u);
        }
      } else if (value & (1u << 29)) {
        EXPECT_LT(value & 0x7FFFFFF, 70u);
        // Production 0 is never reduced: the start rule ends in the accept action, which is the
        // bare bit 28, stands on eof and occurs once in the whole table.
        EXPECT_NE(value & 0x7FFFFFF, 0u);
      } else {
        EXPECT_EQ(value, 1u << 28);
        EXPECT_EQ(symbol, -1);
        ++accepts;
      }
    }
    for (uint32_t i = 0; i < stateGotos; ++i) {
      // Gotos are stored behind the actions, although their count comes first in the state's head.
      // They have the same 8-byte layout, target state and then symbol, and the symbols are the
      // six nonterminals.
      EXPECT_LT(YaccU32(at + 12 + 8 * (stateActions + i)), states);
      const uint32_t symbol = YaccU32(at + 16 + 8 * (stateActions + i));
      EXPECT_TRUE(symbol >= 0x4001 && symbol <= 0x4006) << symbol;
    }
    actions += stateActions;
    gotos += stateGotos;
  }
  // With these totals the states account for the rest of the image: 158 heads of 12 bytes and 548
  // entries of 8 bytes make 6280, and 1212 + 6280 = 7492.
  EXPECT_EQ(actions, 537u);
  EXPECT_EQ(gotos, 11u);
  EXPECT_EQ(accepts, 1);
  TbYaccTable table;
  EXPECT_TRUE(table.Load(Yacc(), kScriptYaccImageSize));
}

TEST(ScriptTablesTest, ProductionsAreAsDescribed) {
  struct Case {
    uint32_t production;
    uint32_t length;
    uint32_t lhs;
  };
  // Production number, count of symbols on the right, and left side. Production 15 sits at 652 + 8
  // * 15 = 772 and has length 4: keyword, operand, comma, operand. Production 67 has length 0, so
  // it matches without consuming a token.
  const Case cases[] = {{0, 2, 0},       {1, 2, 0x4003},  {2, 1, 0x4003},  {3, 3, 0x4001},  {7, 2, 0x4001},
                        {10, 1, 0x4004}, {15, 4, 0x4005}, {22, 4, 0x4005}, {33, 1, 0x4005}, {40, 2, 0x4005},
                        {64, 6, 0x4005}, {65, 2, 0x4006}, {67, 0, 0x4006}, {69, 1, 0x4002}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.production);
    EXPECT_EQ(YaccU32(652 + 8 * c.production), c.length);
    EXPECT_EQ(YaccU32(656 + 8 * c.production), c.lhs);
  }
}

TEST(ScriptTablesTest, TokenNamesAscend) {
  ASSERT_GT(kScriptTokenNameCount, 60u);
  // The comparison is strict, so it rules out duplicate ids as well as wrong order.
  for (size_t i = 1; i < kScriptTokenNameCount; ++i) EXPECT_LT(kScriptTokenNames[i - 1].id, kScriptTokenNames[i].id);
}

// ---- The generator --------------------------------------------------------

const std::string kGenerator = std::string(va::test::BinDir()) + "ScriptTableGen";
// Both paths are built by plain joining, so BinDir and SourceDir have to end in a slash.
const std::string kDescription = std::string(va::test::SourceDir()) + "translator/grammar/Script.tables";

// Reads in binary so that comparisons see the exact bytes. A file that cannot be opened yields an
// empty string and no error, so callers must not take equal results alone as proof that files
// exist.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct RunResult {
  int status;
  std::string errors;
};

// std::system returns only a status, so the generator's error output goes to a file and is read
// back from there. The quotes let paths contain blanks, but not a single quote. Callers only tell
// a zero status from a nonzero one.
RunResult Generate(const std::string& description, const std::string& output, const std::string& errors) {
  const std::string command = "'" + kGenerator + "' '" + description + "' '" + output + "' 2>'" + errors + "'";
  const int status = std::system(command.c_str());
  return RunResult{status, ReadAll(errors)};
}

TEST(ScriptTableGenTest, TwoRunsWriteTheSameBytes) {
  ScratchFolder folder;
  const std::string first = folder.Path() + "/a.cpp";
  const std::string second = folder.Path() + "/b.cpp";
  ASSERT_EQ(Generate(kDescription, first, folder.Path() + "/err").status, 0);
  ASSERT_EQ(Generate(kDescription, second, folder.Path() + "/err").status, 0);
  const std::string a = ReadAll(first);
  // Two missing or empty outputs would compare equal; the size check makes the comparison below
  // mean something.
  EXPECT_GT(a.size(), 100000u);
  EXPECT_EQ(a, ReadAll(second));
  EXPECT_EQ(std::system(("cmp -s '" + first + "' '" + second + "'").c_str()), 0);
}

TEST(ScriptTableGenTest, FaultsOfTheDescriptionNameTheirLine) {
  const std::string base =
      "token 51 token\ntoken 60 \"\\n\"\n"
      "list 0\nrule 51 = [a-z]+\nrule 60 = \"\\n\"\nrule -1 = eof\n"
      "nonterminal line 0x4001\n"
      "production 0 start -> line eof\n";
  struct Case {
    const char* name;
    std::string text;
    std::string expected;  // after "PATH:"
  };
  const Case cases[] = {
      {"reduce/reduce", base + "production 1 line -> token\nproduction 2 line -> token\n",
       "10: error: reduce/reduce conflict in state"},
      {"shift/reduce", base + "production 1 line -> token\nproduction 2 line -> token token\nproduction 3 line -> line token\n",
       "9: error: shift/reduce conflict"},
      {"unknown symbol", base + "production 1 line -> tokn\n", "9: error: unknown symbol 'tokn'"},
      {"out of order", base + "production 2 line -> token\n", "9: error: productions must be numbered"},
      {"bad statement", base + "prodution 1 line -> token\n", "9: error: unknown statement 'prodution'"},
      {"bad class", "list 0\nrule 51 = [a-z\n", "2: error: unterminated character class"},
      {"shadowed rule", "token 51 token\nlist 0\nrule 51 = [a-z]+\nrule 51 = \"ab\"\n",
       "4: error: rule never wins"},
      {"missing list", "token 51 token\nlist 0\nrule 51 push 3 = \"a\"\nproduction 0 start -> x eof\n",
       "3: error: rule pushes a list that does not exist"},
  };
  ScratchFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string description = folder.Path() + "/bad.tables";
    std::ofstream(description) << c.text;
    const std::string output = folder.Path() + "/out.cpp";
    // The temporary stream closes at the end of the statement, so the old content is on disk
    // before the generator starts.
    std::ofstream(output) << "kept";
    const RunResult result = Generate(description, output, folder.Path() + "/err");
    EXPECT_NE(result.status, 0);
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test: the generator may add detail after the expected words.
    EXPECT_EQ(result.errors.rfind(description + ":" + c.expected, 0), 0u) << result.errors;
    EXPECT_EQ(ReadAll(output), "kept");  // a failed run leaves the old output
  }
}

// ---- The scanner against a classifier of POSIX regular expressions ------

struct OracleRule {
  int32_t token;
  // A POSIX extended expression, so a literal dot has to be escaped, as in the .FILENAME keyword.
  std::string regex;
  bool anyCase;
};

// The main list's forms in priority order (earlier wins at equal length),
// written from the token table: a keyword "followed by a blank or tab"
// takes that character.
std::vector<OracleRule> MainListRules() {
  struct Keyword {
    int32_t token;
    const char* text;
    // True if the keyword needs a blank or tab behind it and takes that character into its own
    // length. "PLAY x" is token 62 with length 5, while "PLAY\n" is not a keyword and falls to the
    // plain word, 57.
    bool blank;
  };
  const Keyword keywords[] = {
      {62, "PLAY", true},          {63, "PLAYE", true},          {64, "PLAYTAILON", true},
      {65, "PLAYTAILOFF", true},   {66, "PLAYETAILON", true},    {67, "PLAYETAILOFF", true},
      {68, "PLAY_SPI", true},      {69, "PLAY_NAND", true},      {70, "MIDICHANNEL", true},
      {71, "SPEECHCHANNEL", true}, {72, "SAMPLERATE", true},     {73, "NOISE_SHAPING_ON", true},
      {74, "EN_PORT_PWM_TM0", true}, {75, "EN_PORT_PWM_TM1", true}, {76, "EN_PORT_PWM_TMG", true},
      {77, "SET_SPEAKER_OUTPUT_TYPE_TO", false}, {78, "TEMPO", true}, {79, "INCLUDE", true},
      {80, "CHIP", true},          {81, "SET_TEMPO", true},      {82, "DEFINS", true},
      {83, "COMMAND_ADDR_TABLE:", false}, {84, "INSTRUMENT_LIST_TABLE:", false},
      {85, "INSTRUMENT_LIST_TABLE_LOW:", false}, {86, "\\.FILENAME", false}, {87, "\\.C_START", false},
      {88, "\\.C_END", false},     {89, "EXT_PROGRAM:", false},  {90, "SECTION", false},
      {91, "SETDRAWCURSOR", false}, {92, "MOVEDRAWCURSOR", false}, {93, "SETDRAWMODE", false},
      {94, "DRAWCAST", false},     {95, "DEFCST", false},        {96, "DEFFRM", false},
      {97, "SETDRAWSCREEN", false}, {98, "CLRDRAWSCREEN", false}, {99, "INVDRAWSCREEN", false},
      {100, "SETBLOCK", false},    {101, "CLRBLOCK", false},     {102, "INVBLOCK", false},
      {103, "MOVEDRAWSCREEN", false}, {104, "SCROLLDRAWSCREEN", false}, {105, "SETDISPLAYPAGE", false},
      {106, "SETDRAWPAGE", false}, {107, "DRAWFRAME", false},    {108, "DRAWMIRROR", false},
      {109, "NOTE_ON", false},     {51, "SETTEMPO", false},
  };
  std::vector<OracleRule> rules;
  // Keywords go in before the general forms because order decides a tie. SETTEMPO matches both its
  // keyword entry (51) and the plain word (57) with 8 characters, and the keyword wins;
  // "SETTEMPO:" is longer as a label and becomes 55.
  for (const Keyword& k : keywords) rules.push_back({k.token, std::string(k.text) + (k.blank ? "[ \t]" : ""), true});
  // The order matters here too. "LOOP:" fits 55 and 56 equally and takes the first, while "a-b:"
  // fits only 56. "a:b" becomes 51, since that form takes all three characters and the label forms
  // stop after two.
  const std::pair<int32_t, const char*> forms[] = {
      {55, "[A-Za-z0-9._]+:"}, {57, "[A-Za-z0-9._]+"}, {56, "[^\t\n\r\",; ]+:"}, {52, ":"}, {53, ","},
      {58, "\""},              {59, ";"},              {60, "\n"},              {61, "\r"}, {54, "[ \t]+"},
      {51, "[^\t\n\r\",; ]+"}};
  for (const auto& [token, regex] : forms) rules.push_back({token, regex, false});
  return rules;
}

// The longest match at the start of the text; the earlier rule at equal
// length. {token, length}; {0, 0} when nothing matches.
std::pair<int32_t, size_t> Classify(const std::vector<OracleRule>& rules, const std::string& text) {
  std::pair<int32_t, size_t> best{0, 0};
  for (const OracleRule& rule : rules) {
    regex_t compiled;
    // The anchor ties the match to the start of the text, which makes its end offset its length.
    // The parentheses keep the anchor valid for the whole expression.
    const std::string anchored = "^(" + rule.regex + ")";
    const int flags = REG_EXTENDED | (rule.anyCase ? REG_ICASE : 0);
    if (regcomp(&compiled, anchored.c_str(), flags) != 0) {
      ADD_FAILURE() << "bad oracle regex " << rule.regex;
      continue;
    }
    regmatch_t match[1];
    // Strictly longer, so at equal length the earlier rule stays, and an empty match never
    // replaces the initial {0, 0}.
    if (regexec(&compiled, text.c_str(), 1, match, 0) == 0 && static_cast<size_t>(match[0].rm_eo) > best.second) {
      best = {rule.token, static_cast<size_t>(match[0].rm_eo)};
    }
    regfree(&compiled);
  }
  return best;
}

TEST(ScriptTablesTest, ScannerAgreesWithTheClassifier) {
  const std::vector<OracleRule> rules = MainListRules();
  const char* texts[] = {
      "PLAY  Hello ;x\n", "play\tname", "PLAY\n", "PLAYX y", "PlayE a", "PLAYTAILON x", "PLAYTAILOFF\tx",
      "PLAYETAILON x", "PLAYETAILOFF x", "PLAY_SPI x", "Play_Nand x", "MIDICHANNEL 5", "midichannel\t5",
      "MIDICHANNELS 5", "SPEECHCHANNEL 1", "SAMPLERATE 8000", "NOISE_SHAPING_ON 1", "EN_PORT_PWM_TM0 0FH,2",
      "en_port_pwm_tm1 1,2", "EN_PORT_PWM_TMG 1,2", "SET_SPEAKER_OUTPUT_TYPE_TO PWM", "SET_SPEAKER_OUTPUT_TYPE_TOX",
      "TEMPO 1", "INCLUDE \"a\"", "CHIP x", "SET_TEMPO 120", "SETTEMPO 120", "settempo", "SETTEMPO:", "SETTEMPOS", "SET_TEMPO\n", "DEFINS \"i\"",
      "COMMAND_ADDR_TABLE:", "COMMAND_ADDR_TABLE", "INSTRUMENT_LIST_TABLE:", "INSTRUMENT_LIST_TABLE_LOW:",
      ".FILENAME x", ".filename", ".C_START 1,2", ".C_END 1,2", ".C_ENDX", "EXT_PROGRAM:", "ext_program: SECTION",
      "SECTION", "SECTIONS", "SETDRAWCURSOR 1,2", "MOVEDRAWCURSOR", "SETDRAWMODE", "DRAWCAST", "DEFCST x",
      "DEFFRM x", "SETDRAWSCREEN", "CLRDRAWSCREEN", "INVDRAWSCREEN", "SETBLOCK", "CLRBLOCK", "INVBLOCK",
      "MOVEDRAWSCREEN", "SCROLLDRAWSCREEN", "SETDISPLAYPAGE", "SETDRAWPAGE", "DRAWFRAME", "DRAWMIRROR",
      "NOTE_ON", "note_on:", "LOOP:", "LOOP: x", "loop", "a.b_c9:", "a-b:", "a:b", "a:b:", ":", "::", ",", "\"x\"",
      ";c", "\n", "\r\n", " \t x", "LDA #$10", "#$10,X", "($20),Y", "\x80\xff", "DRUM12:", "INS3:",
      "ab\"cd", "a,b", "=", "x;y",
  };
  // One lexer serves every text, although only the first lexeme of each is read. The results
  // therefore also depend on it starting again in the main list after a text such as "PLAY
  // Hello", whose keyword leads into an operand list.
  TbLex lexer;
  ASSERT_TRUE(lexer.LoadTable(Lex(), kScriptLexImageSize));
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const std::pair<int32_t, size_t> expected = Classify(rules, text);
    TbLexStringConsumer input(text, std::strlen(text), TbLexConsumer::kModeBinary);
    lexer.SetConsumer(&input);
    TbLexLexeme* lexeme = lexer.Next();
    ASSERT_NE(lexeme, nullptr);
    // The scanner never returns token 54, so its length is checked indirectly: for " \t x" the
    // classifier finds three blanks, and the first lexeme must start at offset 3.
    if (expected.first == 54) {  // blanks are skipped: the next lexeme starts after them
      EXPECT_EQ(lexeme->Offset(), static_cast<long>(expected.second));
    } else {
      EXPECT_EQ(lexeme->Token(), expected.first);
      EXPECT_EQ(lexeme->Length(), expected.second);
    }
    lexeme->Release();
    // The input lives only for this round of the loop, so the lexer must let go of it before it is
    // destroyed.
    lexer.SetConsumer(nullptr);
  }
}

TEST(ScriptTablesTest, OperandListsEndWhereTheyShould) {
  struct Case {
    const char* text;
    std::vector<std::pair<int32_t, std::string>> lexemes;
  };
  // PLAY takes one blank itself and leaves " Hi " with the other, while DEFCST takes none and
  // leaves " a,b". Inside such an operand a comma does not split, inside quotes a semicolon starts
  // no comment, and a line end closes even an open quote. A carriage return before the line end
  // stays in the comment's text.
  const Case cases[] = {
      {"PLAY  Hi ;c\n", {{62, "PLAY "}, {113, " Hi "}, {59, ";"}, {110, "c"}, {60, "\n"}}},
      {"DEFCST a,b\n", {{95, "DEFCST"}, {113, " a,b"}, {60, "\n"}}},
      {"x \"a;b\" ;\n", {{57, "x"}, {58, "\""}, {111, "a;b"}, {58, "\""}, {59, ";"}, {60, "\n"}}},
      {"\"open\n", {{58, "\""}, {111, "open"}, {60, "\n"}}},
      {";only\r\n", {{59, ";"}, {110, "only\r"}, {60, "\n"}}},
  };
  TbLex lexer;
  ASSERT_TRUE(lexer.LoadTable(Lex(), kScriptLexImageSize));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TbLexStringConsumer input(c.text, std::strlen(c.text), TbLexConsumer::kModeBinary);
    lexer.SetConsumer(&input);
    std::vector<std::pair<int32_t, std::string>> got;
    while (TbLexLexeme* lexeme = lexer.Next()) {
      // The text is copied by length into a string before Release, because the lexeme must not be
      // used afterwards. Next returns null at the end of the input, which ends the loop.
      got.emplace_back(lexeme->Token(), std::string(lexeme->Text(), lexeme->Length()));
      lexeme->Release();
    }
    EXPECT_EQ(got, c.lexemes);
    lexer.SetConsumer(nullptr);
  }
}

}  // namespace
