// The scanner on the tiny grammar's tables: lexemes of whole strings, the
// list stack, line-start marks, bad tables and the input sources.
#include "HandMadeTables.h"
#include "common/ScratchFolder.h"
#include "translator/runtime/Lex.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

using namespace tables;

// Feeds strings and files to the table-driven scanner and compares the lexemes that come out,
// together with their lines and offsets. The helpers attach an input, call Next until it returns
// null, copy each lexeme into a plain record and release it, so that results can be compared after
// the lexemes are gone. Other tests call Next themselves to watch the list stack, the storage of
// long texts or the pending errors between two lexemes. A further group damages a copy of a good
// table image and expects the load to refuse it.
struct Scanned {
  int32_t token;
  std::string text;
  long line;
  long offset;
  bool operator==(const Scanned&) const = default;
};

// The test library uses this to print both sides of a failed comparison in readable form.
std::ostream& operator<<(std::ostream& out, const Scanned& s) {
  return out << "{" << s.token << ", \"" << s.text << "\", " << s.line << ", " << s.offset << "}";
}

// Every lexeme of the consumer's input, releasing each.
std::vector<Scanned> ScanAll(TbLex& lexer, TbLexConsumer& input) {
  // The scanner keeps a pointer to the input, so the input has to live until it is detached below.
  lexer.SetConsumer(&input);
  std::vector<Scanned> out;
  while (TbLexLexeme* lexeme = lexer.Next()) {
    // Built from pointer and length, so NUL bytes inside a lexeme are kept. The copy has to be
    // made before the release, which may give the lexeme's memory back.
    out.push_back({lexeme->Token(), std::string(lexeme->Text(), lexeme->Length()), lexeme->Line(), lexeme->Offset()});
    lexeme->Release();
  }
  // Detaches the input, because the lexer outlives it.
  lexer.SetConsumer(nullptr);
  return out;
}

std::vector<Scanned> ScanText(TbLex& lexer, const std::string& text, int mode = TbLexConsumer::kModeBinary) {
  // Passing the size lets a text contain NUL bytes; without it the text would end at the first
  // one.
  TbLexStringConsumer input(text.data(), text.size(), mode);
  return ScanAll(lexer, input);
}

class ScannerTest : public ::testing::Test {
 protected:
  C_TinyLexer lexer;
};

TEST_F(ScannerTest, StringsGiveTheirLexemes) {
  using namespace tok;
  struct Case {
    std::string text;
    std::vector<Scanned> expected;
  };
  const Case cases[] = {
      // A keyword takes its blank; without one it is a token.
      {"GO x\n", {{kGo, "GO ", 1, 0}, {kOperand, "x", 1, 3}, {kLf, "\n", 1, 4}}},
      {"go\tA", {{kGo, "go\t", 1, 0}, {kOperand, "A", 1, 3}}},
      {"GO\n", {{kToken, "GO", 1, 0}, {kLf, "\n", 1, 2}}},
      {"GOX", {{kToken, "GOX", 1, 0}}},
      // A keyword without a blank, in any case.
      {"NOTE_ON", {{kNoteOn, "NOTE_ON", 1, 0}}},
      {"nOtE_oN;", {{kNoteOn, "nOtE_oN", 1, 0}, {kSemi, ";", 1, 7}}},
      // A keyword prefix that goes wrong backtracks to the token before it.
      {"NOTE_X", {{kToken, "NOTE", 1, 0}, {kToken, "_X", 1, 4}}},
      {"NOTE_O", {{kToken, "NOTE", 1, 0}, {kToken, "_O", 1, 4}}},
      // Blanks are skipped; lines and offsets follow LF.
      {"  A \t B  ", {{kToken, "A", 1, 2}, {kToken, "B", 1, 6}}},
      {"A ; c d\nB", {{kToken, "A", 1, 0}, {kSemi, ";", 1, 2}, {kComment, " c d", 1, 3}, {kLf, "\n", 1, 7},
                      {kToken, "B", 2, 0}}},
      // The operand list: ';' pops it and pushes the comment list.
      {"GO a ;b\nC", {{kGo, "GO ", 1, 0}, {kOperand, "a ", 1, 3}, {kSemi, ";", 1, 5}, {kComment, "b", 1, 6},
                      {kLf, "\n", 1, 7}, {kToken, "C", 2, 0}}},
      {"GO  a\nC", {{kGo, "GO ", 1, 0}, {kOperand, " a", 1, 3}, {kLf, "\n", 1, 5}, {kToken, "C", 2, 0}}},
      // The string list, closed and unterminated.
      {"\"s; t\" X", {{kQuote, "\"", 1, 0}, {kString, "s; t", 1, 1}, {kQuote, "\"", 1, 5}, {kToken, "X", 1, 7}}},
      {"\"open", {{kQuote, "\"", 1, 0}, {kString, "open", 1, 1}}},
      {"\"open\nX", {{kQuote, "\"", 1, 0}, {kString, "open", 1, 1}, {kLf, "\n", 1, 5}, {kToken, "X", 2, 0}}},
      // CR alone, NUL and bytes of 0x80 and above are characters.
      {"A\rB", {{kToken, "A", 1, 0}, {kCr, "\r", 1, 1}, {kToken, "B", 1, 2}}},
      {std::string(";\0\xff\r", 4), {{kSemi, ";", 1, 0}, {kComment, std::string("\0\xff\r", 3), 1, 1}}},
      {"LBL: X:", {{kLabel, "LBL:", 1, 0}, {kLabel, "X:", 1, 5}}},
      {"", {}},
      {" \t ", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanText(lexer, c.text), c.expected) << c.text;
}

TEST_F(ScannerTest, TheEndOfInputGivesNullOnceAndAfter) {
  TbLexStringConsumer input("A", 0);
  lexer.SetConsumer(&input);
  // Next hands its reference to the caller. Adopt takes it over without adding another, so the
  // lexeme is released once, when the holder goes.
  TbRef<TbLexLexeme> first = TbRef<TbLexLexeme>::Adopt(lexer.Next());
  ASSERT_TRUE(first);
  EXPECT_EQ(lexer.Next(), nullptr);
  EXPECT_EQ(lexer.Next(), nullptr);
  // The two null results at the end are not counted.
  EXPECT_EQ(lexer.LexemeCount(), 1u);
}

TEST_F(ScannerTest, ListStackFollowsPushesAndPops) {
  TbLexStringConsumer input("GO a;b\nX", 0);
  lexer.SetConsumer(&input);
  // GO pushes list 3 for its operand. The semicolon pops it and pushes list 1 for the comment, so
  // the depth stays at 2, and the LF pops back to list 0.
  const long expectedList[] = {3, 3, 1, 1, 0, 0};  // after GO, operand, ';', comment, LF, X
  const size_t expectedDepth[] = {2, 2, 2, 2, 1, 1};
  for (size_t i = 0; i < 6; ++i) {
    TbRef<TbLexLexeme> lexeme = TbRef<TbLexLexeme>::Adopt(lexer.Next());
    ASSERT_TRUE(lexeme) << i;
    EXPECT_EQ(lexer.CurrentList(), expectedList[i]) << i;
    EXPECT_EQ(lexer.ListDepth(), expectedDepth[i]) << i;
  }
  lexer.SetConsumer(nullptr);
  EXPECT_EQ(lexer.CurrentList(), 0);
}

TEST_F(ScannerTest, LineStartMatchesAwayFromOffsetZeroAreMarked) {
  ScanText(lexer, "LBL: A X: ; c:\nY:");
  // LBL: (offset 0), A, X: (offset 7), ';', comment, LF, Y: (line 2, offset 0)
  const std::vector<unsigned> expected = {0, 0, TbLex::kMarkAwayFromLineStart, 0, 0, 0, 0};
  EXPECT_EQ(lexer.marks, expected);
}

// Rebuilds each line from its lexemes and the blanks between them.
TEST_F(ScannerTest, LexemesAndSkippedBlanksRebuildEachString) {
  std::vector<std::string> corpus = SampleLines();
  // Adds leading, doubled and trailing blanks, a quoted text and a CR before the LF to the sample
  // lines.
  corpus.push_back("  GO \t a ; b \n  X  \"q\" \r\n");
  for (const std::string& text : corpus) {
    std::vector<Scanned> lexemes;
    try {
      lexemes = ScanText(lexer, text);
    } catch (const TbException&) {
      // The scan stopped at the bad token, so the lexemes before it are lost and there is nothing
      // to rebuild from.
      continue;  // lines with invalid tokens do not rebuild
    }
    std::vector<size_t> lineStart = {0, 0};
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n') lineStart.push_back(i + 1);
    }
    std::string rebuilt;
    for (const Scanned& s : lexemes) {
      const size_t at = lineStart[static_cast<size_t>(s.line)] + static_cast<size_t>(s.offset);
      // Lexemes have to come in order and without overlap. It also keeps the subtraction below
      // from wrapping, as both values are unsigned.
      ASSERT_GE(at, rebuilt.size()) << text;
      const std::string gap = text.substr(rebuilt.size(), at - rebuilt.size());
      // The scanner may skip blanks and tabs between lexemes, but nothing else.
      EXPECT_EQ(gap.find_first_not_of(" \t"), std::string::npos) << text;
      rebuilt += gap + s.text;
    }
    // What follows the last lexeme, again blanks at most.
    const std::string tail = text.substr(rebuilt.size());
    EXPECT_EQ(tail.find_first_not_of(" \t"), std::string::npos) << text;
    EXPECT_EQ(rebuilt + tail, text);
  }
}

TEST_F(ScannerTest, LongLexemesLeaveTheLexemeForTheHeap) {
  struct Case {
    size_t length;
    bool inlineText;
  };
  // 2046 and 2047 are the two sides of the limit: a text is stored with two terminators, so 2046
  // characters take 2048 bytes and one more moves the text to the heap.
  const Case cases[] = {{1, true}, {2046, true}, {2047, false}, {1 << 20, false}};
  for (const Case& c : cases) {
    // Here the long text is the comment between the semicolon and the LF; below, a single word of
    // the same length is examined as a lexeme.
    const std::vector<Scanned> lexemes = ScanText(lexer, ";" + std::string(c.length, 'c') + "\n");
    ASSERT_EQ(lexemes.size(), 3u);
    EXPECT_EQ(lexemes[1].text.size(), c.length);
    TbLexStringConsumer input(std::string(c.length, 'A').c_str(), 0);
    lexer.SetConsumer(&input);
    TbRef<TbLexLexeme> word = TbRef<TbLexLexeme>::Adopt(lexer.Next());
    ASSERT_TRUE(word);
    EXPECT_EQ(word->Length(), c.length);
    EXPECT_EQ(word->TextInline(), c.inlineText) << c.length;
    EXPECT_EQ(word->Text()[c.length], '\0');
    // Two terminators follow the text, inline or on the heap.
    EXPECT_EQ(word->Text()[c.length + 1], '\0');
  }
}

TEST_F(ScannerTest, ScannerErrors) {
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"A ,B", "TbLex0105e: Invalid token, Line 1, Offset 2, ,"},
      {"A\n \x80", "TbLex0105e: Invalid token, Line 2, Offset 1, \x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ThrownMessage([&] { ScanText(lexer, c.text); }), c.message);
  }
  // Next needs both a table and an input. This lexer has a table but no input, the one below has
  // an input but no table, and both give the same error.
  C_TinyLexer noConsumer;
  EXPECT_EQ(ThrownMessage([&] { noConsumer.Next(); }), "TbLex0107e: Table or consumer missing, required");
  C_Lex noTable;
  TbLexStringConsumer input("A", 0);
  noTable.SetConsumer(&input);
  EXPECT_EQ(ThrownMessage([&] { noTable.Next(); }), "TbLex0107e: Table or consumer missing, required");
  // The tables hold four lists, numbered 0 to 3, so 4 is the first index out of range.
  EXPECT_EQ(ThrownMessage([&] { lexer.PushList(4); }), "TbLex0106e: Invalid expression list index, 4");
  EXPECT_EQ(ThrownMessage([&] { lexer.Keyword(0); }), "TbLex0110e: Invalid keyword index, 0");
  // Looking up a name that is not found is no error and gives -1, unlike asking for a keyword by a
  // bad index.
  EXPECT_EQ(lexer.KeywordLookup("GO"), -1);
  EXPECT_STREQ(lexer.TokenName(tok::kGo), "GO");
  // An unknown token gives a fixed text and not null, so the result can go straight into a
  // message.
  EXPECT_STREQ(lexer.TokenName(12345), "TbLexTokenNotFound");
}

TEST_F(ScannerTest, PendingModeReturnsNullAndKeepsTheError) {
  lexer.SetThrowing(false);
  // With throwing off, null can mean the end of the input or an error; Pending tells the two
  // apart.
  EXPECT_EQ(lexer.Next(), nullptr);
  ASSERT_NE(lexer.Pending(), nullptr);
  EXPECT_EQ(lexer.Pending()->Code(), 107);
  // Cleared so that the next check cannot be met by the old error.
  lexer.ClearPending();

  TbLexStringConsumer input("A ,", 0);
  lexer.SetConsumer(&input);
  TbRef<TbLexLexeme> a = TbRef<TbLexLexeme>::Adopt(lexer.Next());
  EXPECT_TRUE(a);
  EXPECT_EQ(lexer.Next(), nullptr);
  ASSERT_NE(lexer.Pending(), nullptr);
  EXPECT_STREQ(lexer.Pending()->Message(), "TbLex0105e: Invalid token, Line 1, Offset 2, ,");

  EXPECT_FALSE(lexer.LoadTable(GrammarLexImage().data(), 10));
  // The invalid-token error was not cleared before this load; the newer one has taken its place.
  EXPECT_EQ(lexer.Pending()->Code(), 104);
  // The lexer scanned with a good table a moment ago: a failed load leaves it with none, not with
  // the old one.
  EXPECT_FALSE(lexer.HasTable());
}

// ---- Table images -----------------------------------------------------------

void ExpectRefused(const std::vector<uint8_t>& image, const char* what) {
  C_Lex lexer;
  const std::string message = ThrownMessage([&] { lexer.LoadTable(image.data(), image.size()); });
  // Compares the start of the message alone, since the detail after the comma depends on the
  // damage.
  EXPECT_EQ(message.rfind("TbLex0104e: Invalid table, ", 0), 0u) << what << ": " << message;
  EXPECT_FALSE(lexer.HasTable()) << what;
}

TEST(ScannerTableTest, DamagedImagesAreRefusedAtLoad) {
  const std::vector<uint8_t>& good = GrammarLexImage();
  // Places are computed from the good image, so the damage below hits the intended field wherever
  // the lists lie.
  const size_t list0 = LexListOffset(good, 0);
  const size_t list3 = LexListOffset(good, 3);
  const uint32_t list0Size = GetU32(good, list0 + 4);
  const uint32_t list0Array = GetU32(good, list0 + 48);
  // The list holds an array of offsets, one for each state, counted from the list's start. At such
  // a place stands the number of transitions, then twelve bytes for each: low, high and next
  // state. So state0 + 12 is the first next state, and state1 + 16 is the second range's low end.
  const size_t state0 = list0 + GetU32(good, list0 + list0Array);  // transitions of state 0
  const size_t state1 = list0 + GetU32(good, list0 + list0Array + 4);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // The list size is stored twice, at 4 and at 44. Cases about a wrong size change both, so that
  // they are not refused merely because the two differ; that is a case of its own.
  const Case cases[] = {
      {"bad magic", [](auto& i) { PutU32(i, 4, 0x12345678); }},
      {"no lists", [](auto& i) { PutU32(i, 0, 0); }},
      {"more lists than the image holds", [](auto& i) { PutU32(i, 0, 5); }},
      {"a keyword table", [](auto& i) { PutU32(i, 8, 1); }},
      {"bad list magic", [&](auto& i) { PutU32(i, list3, 7); }},
      {"list size beyond the image", [&](auto& i) { PutU32(i, list3 + 4, 0x7FFFFFF0); PutU32(i, list3 + 44, 0x7FFFFFF0); }},
      {"list sizes differ", [&](auto& i) { PutU32(i, list0 + 44, list0Size - 4); }},
      {"list smaller than its header", [&](auto& i) { PutU32(i, list0 + 4, 40); PutU32(i, list0 + 44, 40); }},
      {"no states", [&](auto& i) { PutU32(i, list0 + 40, 0); }},
      {"state count beyond the list", [&](auto& i) { PutU32(i, list0 + 40, 0x10000000); }},
      {"state records beyond the list", [&](auto& i) { PutU32(i, list0 + 52, 0xFFFFFFF0); }},
      {"state offsets beyond the list", [&](auto& i) { PutU32(i, list0 + 48, list0Size - 8); }},
      {"transitions beyond the list", [&](auto& i) { PutU32(i, list0 + list0Array + 8, list0Size); }},
      {"transition count beyond the list", [&](auto& i) { PutU32(i, state0, 0x7FFFFFFF); }},
      {"next state that does not exist", [&](auto& i) { PutU32(i, state0 + 12, 19); }},
      {"next state below -1", [&](auto& i) { PutU32(i, state0 + 12, static_cast<uint32_t>(-2)); }},
      {"range low above high", [&](auto& i) { PutU32(i, state0 + 4, GetU32(i, state0 + 8) + 1); }},
      {"ranges overlap", [&](auto& i) { PutU32(i, state1 + 16, GetU32(i, state1 + 8)); }},
      {"push list that does not exist", [&](auto& i) { PutU32(i, list0 + 88 + 4 * 28 + 4, 4); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps the damage from adding up.
    std::vector<uint8_t> image = good;
    c.damage(image);
    ExpectRefused(image, c.what);
  }
  // Tries each shorter length, starting with an empty image, so the loader has to check the size
  // before it reads any field.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    ExpectRefused(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)), "cut short");
  }
}

TEST(ScannerTableTest, OldMagicsAreAccepted) {
  std::vector<uint8_t> image = GrammarLexImage();
  // Besides the current values, 0 is accepted as the image's magic and 1 as a list's magic.
  PutU32(image, 4, 0);
  PutU32(image, LexListOffset(image, 0), 1);
  C_Lex lexer;
  EXPECT_TRUE(lexer.LoadTable(image.data(), image.size()));
  EXPECT_EQ(lexer.ListCount(), 4u);
}

TEST(ScannerTableTest, TablesLoadFromModuleResources) {
  const platform::HMODULE module = TableTestModule();
  const std::vector<uint8_t>& image = GrammarLexImage();
  // Registers the image under the type and name that the two lexers below ask for: "101" exists,
  // "102" does not.
  platform::RegisterResource(module, "TBLEX", "101", image.data(), image.size());
  C_LexEx fromResource(module, "101", "TBLEX");
  EXPECT_TRUE(fromResource.HasTable());
  C_Lex lexer;
  EXPECT_EQ(ThrownMessage([&] { lexer.LoadTableResource(module, "102", "TBLEX"); }),
            "TbLex0108e: Resource not found, 102");
  // The registration belongs to the module and would outlast the test.
  platform::UnregisterModuleResources(module);
}

// ---- File input -----------------------------------------------------------------

class FileConsumerTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file and scans it. A small buffer size forces refills in the middle of
  // the input.
  std::vector<Scanned> ScanFile(const std::string& bytes, int mode, size_t buffer = 4096) {
    const std::string path = folder.Write("in.txt", bytes);
    TbLexFileConsumer input(path.c_str(), mode, buffer);
    return ScanAll(lexer, input);
  }
  ScratchFolder folder;
  C_TinyLexer lexer;
};

TEST_F(FileConsumerTest, WideInputHonoursBothByteOrderMarks) {
  using namespace tok;
  // The accented letter is one 16-bit unit in the file and two bytes of UTF-8 in the lexeme.
  // Offsets count characters, so the LF after it is at 4 and not at 5.
  const std::vector<Scanned> expected = {{kToken, "A", 1, 0}, {kSemi, ";", 1, 2}, {kComment, "\xC3\xA9", 1, 3},
                                         {kLf, "\n", 1, 4}};
  // Half of the bytes are zero, so the length has to be given; without it the string would end
  // after the first letter.
  const std::string little("A\0 \0;\0\xE9\0\n\0", 10);
  const std::string big("\0A\0 \0;\0\xE9\0\n", 10);
  EXPECT_EQ(ScanFile("\xFF\xFE" + little, TbLexConsumer::kModeWide), expected);
  EXPECT_EQ(ScanFile("\xFE\xFF" + big, TbLexConsumer::kModeWide), expected);
  // Without a mark the input is read as little-endian.
  EXPECT_EQ(ScanFile(little, TbLexConsumer::kModeWide), expected);
  EXPECT_EQ(ScanFile("\xFF\xFE" + little, TbLexConsumer::kModeWide, 3), expected);
}

TEST_F(FileConsumerTest, TextModeDropsTheCrBeforeLf) {
  using namespace tok;
  const std::string bytes = "A\r\nB\rC\r\n";
  // A CR goes only when an LF follows at once, and it leaves no gap in the offsets: the LF after A
  // is at offset 1. The CR between B and C stays a lexeme.
  const std::vector<Scanned> text = {{kToken, "A", 1, 0}, {kLf, "\n", 1, 1}, {kToken, "B", 2, 0},
                                     {kCr, "\r", 2, 1},   {kToken, "C", 2, 2}, {kLf, "\n", 2, 3}};
  EXPECT_EQ(ScanFile(bytes, TbLexConsumer::kModeText), text);
  EXPECT_EQ(ScanFile(bytes, TbLexConsumer::kModeText, 2), text);  // a CR at a buffer end
  const std::vector<Scanned> binary = ScanFile(bytes, TbLexConsumer::kModeBinary);
  // Binary mode keeps all three CRs: A, CR, LF, B, CR, C, CR, LF.
  ASSERT_EQ(binary.size(), 8u);
  EXPECT_EQ(binary[1], (Scanned{kCr, "\r", 1, 1}));
  // Input from a string has to follow the same rule as input from a file.
  TbLexStringConsumer string(bytes.c_str(), TbLexConsumer::kModeText);
  EXPECT_EQ(ScanAll(lexer, string), text);
}

TEST_F(FileConsumerTest, LexemesSpanBufferRefills) {
  const std::string bytes = "AB CD EF GH IJ KL\n";
  // The 18 bytes need several fills of a 4-byte buffer, and words and blanks fall across the
  // borders.
  EXPECT_EQ(ScanFile(bytes, 0, 4), ScanFile(bytes, 0));
  // Six words and the LF. Without this check two equally wrong scans would pass the comparison
  // above.
  EXPECT_EQ(ScanFile(bytes, 0, 4).size(), 7u);
}

TEST_F(FileConsumerTest, FileErrors) {
  // A lexeme has to fit into the buffer as a whole, and ten letters do not fit into 8.
  EXPECT_EQ(ThrownMessage([&] { ScanFile("ABCDEFGHIJ\n", 0, 8); }), "TbLex0103e: Lexeme too long, 8");
  // The literal is split because a hex escape takes in all hex digits that follow, and A is one.
  // Five bytes cannot be a whole number of 16-bit units.
  const std::string odd = folder.Write("odd.txt", std::string("\xFF\xFE" "A\0B", 5));
  EXPECT_EQ(ThrownMessage([&] { TbLexFileConsumer input(odd.c_str(), TbLexConsumer::kModeWide); }),
            "TbLex0102e: Invalid file length or read error, " + odd + ", 5");
  const std::string missing = folder / "missing.txt";
  // The 2 at the end is the system's error number for a file that does not exist.
  EXPECT_EQ(ThrownMessage([&] { TbLexFileConsumer input(missing.c_str(), 0); }),
            "TbLex0101e: Error opening file, " + missing + ", 2");
  // The last argument turns throwing off, so the constructor finishes and leaves its error
  // pending.
  TbLexFileConsumer pending(missing.c_str(), 0, 16, false);
  ASSERT_NE(pending.Pending(), nullptr);
  EXPECT_EQ(pending.Pending()->Code(), 101);
  // An input that could not be opened counts as ended, so a loop reading from it stops.
  EXPECT_TRUE(pending.EndOfInput());
}

TEST_F(FileConsumerTest, PendingReadErrorsReachTheScanner) {
  const std::string path = folder.Write("long.txt", "ABCDEFGHIJ\n");
  // Throwing is off on both sides: the error arises in the input during a refill, and the scanner
  // has to take it over for its own caller to see it.
  TbLexFileConsumer input(path.c_str(), 0, 8, false);
  lexer.SetThrowing(false);
  lexer.SetConsumer(&input);
  EXPECT_EQ(lexer.Next(), nullptr);
  ASSERT_NE(lexer.Pending(), nullptr);
  EXPECT_STREQ(lexer.Pending()->Message(), "TbLex0103e: Lexeme too long, 8");
  // The input is a local of this test while the lexer belongs to the fixture and lives longer, so
  // the pointer is taken away first.
  lexer.SetConsumer(nullptr);
}

}  // namespace
