// The parser on the tiny grammar: reductions in order with their elements,
// a deep stack, %error recovery, failures that end one string and not the
// next, bad tables, and the stack and set containers.
#include "HandMadeTables.h"
#include "common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace tables;

// Drives a table-driven parser over a tiny grammar and compares the reductions it reports with
// lists written out by hand. ParserTest::Parse clears the record, runs one string and returns what
// the parser wrote into that record; UseStates first swaps in a parser built from altered states.
// After each such parse the lexeme and stack element pools must have all their blocks back,
// whether the string was accepted or not. The remaining tests use the base parser without the
// fixture's help, load damaged or misplaced tables, and push the stack and set containers to their
// limits.
void ExpectPoolsBalanced(const char* where) {
  EXPECT_EQ(C_LexLexeme::Pool().FreeBlocks(), C_LexLexeme::Pool().TotalBlocks()) << where;
  EXPECT_EQ(C_YaccStackElement::Pool().FreeBlocks(), C_YaccStackElement::Pool().TotalBlocks()) << where;
}

std::vector<std::string> Reductions(std::initializer_list<const char*> list) { return {list.begin(), list.end()}; }

// A reduction is written as its production number with the texts of its elements between bars. An
// element without text, such as a nonterminal, leaves its place empty, so "P12(B|)" has two
// elements.
class ParserTest : public ::testing::Test {
 protected:
  // The parser member is still alive here, so balanced pools also mean that it holds no block
  // between strings.
  void TearDown() override { ExpectPoolsBalanced("after the test"); }
  // Parses with the grammar (or a changed copy of its states) and returns
  // the reductions; `accepted` tells ParseString's result.
  std::vector<std::string> Parse(const std::string& line, bool* accepted = nullptr,
                                 std::string* error = nullptr) {
    // The record is cleared in place because the parser keeps working with its address.
    record = TinyRecord{};
    // The length is passed along, so a NUL inside the line does not end it.
    const bool result = parser->ParseString(line.data(), line.size());
    if (accepted) *accepted = result;
    if (error) *error = parser->Pending() ? parser->Pending()->Message() : "";
    ExpectPoolsBalanced(line.c_str());
    return record.reductions;
  }
  void UseStates(const std::function<void(std::vector<YaccState>&)>& change) {
    // The change is made on a copy, so the grammar's own states stay as they are for the other
    // tests.
    std::vector<YaccState> states = GrammarYaccStates();
    change(states);
    image = LayOutYacc(GrammarProductions(), states);
    parser = std::make_unique<C_TinyParser>(&record, image);
    // Altered tables must still pass the checks at load; otherwise a test would meet a load error
    // and not the parse error it is after. A failed ASSERT leaves only this helper, not the test
    // that called it.
    ASSERT_TRUE(parser->Table()->Loaded());
  }

  // The parser is given the addresses of members declared before it. Members are destroyed in
  // reverse order, so the parser goes first and the record outlives it.
  TinyRecord record;
  std::vector<uint8_t> image;
  std::unique_ptr<C_TinyParser> parser = std::make_unique<C_TinyParser>(&record);
};

TEST_F(ParserTest, ReductionsComeInOrderWithTheirElements) {
  struct Case {
    std::string line;
    std::vector<std::string> reductions;
  };
  // In "A B" the word list is right recursive: nothing is reduced until the line end shows that
  // the list is over. Then the empty P13 comes first, P12 takes B, and P11 takes A last.
  const Case cases[] = {
      {"LBL: GO x ; c\n", Reductions({"P7(LBL:)", "P8(GO |x )", "P14(;| c)", "P3(||)", "P17(\n)", "P1(|)"})},
      {"A B\n", Reductions({"P13()", "P12(B|)", "P11(A|)", "P16()", "P4(|)", "P17(\n)", "P1(|)"})},
      {"note_on\r", Reductions({"P9(note_on)", "P16()", "P4(|)", "P18(\r)", "P1(|)"})},
      {"note_on;\n", Reductions({"P9(note_on)", "P15(;)", "P4(|)", "P17(\n)", "P1(|)"})},
      {"\"a b\"\n", Reductions({"P10(\"|a b|\")", "P16()", "P4(|)", "P17(\n)", "P1(|)"})},
      {"\n", Reductions({"P16()", "P5()", "P17(\n)", "P1(|)"})},
  };
  for (const Case& c : cases) {
    bool accepted = false;
    EXPECT_EQ(Parse(c.line, &accepted), c.reductions) << c.line;
    EXPECT_TRUE(accepted) << c.line;
    EXPECT_EQ(record.accepts, 1) << c.line;
  }
}

TEST_F(ParserTest, ARightRecursiveListTakesTheStackPast64) {
  std::string line;
  // Each word stays on the stack until the last one is read, so 70 words need more than the 64
  // places a stack starts with and force it to grow in the middle of a parse.
  for (int i = 0; i < 70; ++i) line += "T" + std::to_string(i) + " ";
  bool accepted = false;
  const std::vector<std::string> reductions = Parse(line + "\n", &accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(record.deepestStack, 71u);  // state 0, then one element per token
  ASSERT_EQ(record.statementValues.size(), 1u);
  EXPECT_EQ(record.statementValues[0], 70);
  // The total of 75 is P13, 69 times P12 for T69 down to T1, P11 for T0, and then the four that
  // close a line: P16, P4, P17 and P1.
  ASSERT_EQ(reductions.size(), 75u);
  EXPECT_EQ(reductions[0], "P13()");
  EXPECT_EQ(reductions[1], "P12(T69|)");
  EXPECT_EQ(reductions[69], "P12(T1|)");
  EXPECT_EQ(reductions[70], "P11(T0|)");
}

TEST_F(ParserTest, RecoveryReachesTheErrorProductions) {
  struct Case {
    std::string line;
    std::vector<std::string> reductions;
    int errors = 1;
  };
  // Words read before the error never show up in the lists: they leave the stack unreduced when
  // the parser goes back to a state that can shift %error. What follows is reduced as usual, so an
  // end comment still gives P14 in place of the empty P16.
  const Case cases[] = {
      // Skips '"', the string and '"' up to LF, then content -> %error comment_part.
      {"A \"q\"\n", Reductions({"P16()", "P6(|)", "P17(\n)", "P1(|)"})},
      {"A \"q\" ; c\n", Reductions({"P14(;| c)", "P6(|)", "P17(\n)", "P1(|)"})},
      // At eof the error state reduces line -> %error.
      {"A \"q\"", Reductions({"P2()"})},
      // A keyword that the start state acts on, after the error point:
      // skipped, and the recovery ends once.
      {"A NOTE_ON\n", Reductions({"P16()", "P6(|)", "P17(\n)", "P1(|)"})},
      {"A B NOTE_ON NOTE_ON", Reductions({"P2()"})},
      // A second error after the line end: one more recovery, back to the start.
      {"A NOTE_ON\nNOTE_ON", Reductions({"P16()", "P6(|)", "P2()"}), 2},
      // The label waits for its statement, so it is dropped unreduced.
      {"LBL: LBL2: X\n", Reductions({"P16()", "P6(|)", "P17(\n)", "P1(|)"})},
  };
  for (const Case& c : cases) {
    bool accepted = false;
    EXPECT_EQ(Parse(c.line, &accepted), c.reductions) << c.line;
    // A recovered string counts as accepted. Only the error count tells it from a string without
    // mistakes.
    EXPECT_TRUE(accepted) << c.line;
    EXPECT_EQ(record.errors, c.errors) << c.line;
  }
}

TEST_F(ParserTest, NoActionAndNoRecoveryFailsOneStringOnly) {
  // Recovery looks for a state on the stack that shifts %error. Without this action in the start
  // state there is none, so the parse fails at once.
  UseStates([](std::vector<YaccState>& s) { s[0].actions.erase(s[0].actions.begin()); });  // no %error shift
  bool accepted = true;
  std::string error;
  Parse("A \"q\"\n", &accepted, &error);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(error, "TbYacc0105e: Error token failed, no valid token");
  // The same parser, not rebuilt, now reads a good line. All 7 reductions must come and the old
  // message must be gone, so nothing of the failed string carries over.
  EXPECT_EQ(Parse("A B\n", &accepted, &error).size(), 7u);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(error, "");
}

TEST_F(ParserTest, RecoveryThatCannotReachItsTokensFailsAtEof) {
  // With this action gone, the end of input no longer reduces line -> %error, which is how the
  // same string ends as "P2()" in the unchanged grammar. Tokens are skipped until none are left.
  UseStates([](std::vector<YaccState>& s) { s[kErrorState].actions.erase(s[kErrorState].actions.begin() + 1); });
  bool accepted = true;
  std::string error;
  Parse("A \"q\"", &accepted, &error);
  EXPECT_FALSE(accepted);
  EXPECT_EQ(error, "TbYacc0106e: Error token failed, eof");
}

TEST_F(ParserTest, AnErrorAgainAtTheSameLookAheadDropsIt) {
  // content -> %error comment_part reduces on CR only: after the recovery
  // the LF fails again, so it is dropped and the line ends as %error.
  UseStates([](std::vector<YaccState>& s) { s[25].actions.erase(s[25].actions.begin()); });
  bool accepted = false;
  // P16 is the empty comment part reduced at the LF before the second failure. Recovering again
  // with the LF still in place would lead to the same state for ever; dropping it brings the
  // parser to the end of input, where P2 applies.
  EXPECT_EQ(Parse("A \"q\"\n", &accepted), Reductions({"P16()", "P2()"}));
  EXPECT_TRUE(accepted);
}

// These tables are well formed enough to load, so the parser itself has to notice each fault while
// it runs and end with a message, not loop or read outside its stack.
TEST_F(ParserTest, TableFaultsAtParseTime) {
  struct Case {
    const char* what;
    std::function<void(std::vector<YaccState>&)> change;
    std::string line;
    std::string error;
  };
  const Case cases[] = {
      {"a resolve code", [](auto& s) { s[12].actions[0].value = Resolve(0); }, "A B\n",
       "TbYacc0102e: Parse failed, invalid table"},
      {"an action code without a kind", [](auto& s) { s[12].actions[0].value = 5; }, "A B\n",
       "TbYacc0102e: Parse failed, invalid table"},
      {"empty reductions that never shift",
       [](auto& s) {
         // The production is empty, so reducing it removes nothing, and the goto puts state 19 on
         // the stack again with the LF still ahead. The stack would grow by one element each time
         // round.
         s[19].actions = {{Reduce(prod::kWordsEnd), tok::kLf}};
         s[19].gotos = {{19, nt::kWords}};
       },
       "A\n", "TbYacc0102e: Parse failed, invalid table"},
      {"unit reductions that never shift",
       [](auto& s) {
         // This production has one element, so each reduction removes state 19 and the goto added
         // to state 12 puts it back. The stack never gets deeper, so a limit on its depth alone
         // would not end this loop.
         s[19].actions = {{Reduce(prod::kCommentSemi), tok::kLf}};
         s[12].gotos.push_back({19, nt::kCommentPart});
       },
       "A\n", "TbYacc0102e: Parse failed, invalid table"},
      {"a production longer than the stack", [](auto& s) { s[5].actions[0].value = Reduce(prod::kContentLabel); },
       "\n", "TbYacc0102e: Parse failed, invalid table"},
      {"a missing goto", [](auto& s) { s[0].gotos.pop_back(); }, "\n", "TbYacc0107e: Invalid goto on 16390"},
      {"eof shifted", [](auto& s) { s[1].actions = {{Shift(1), tok::kEof}}; }, "\n",
       "TbYacc0103e: Attempted read past eof"},
  };
  for (const Case& c : cases) {
    UseStates(c.change);
    bool accepted = true;
    std::string error;
    Parse(c.line, &accepted, &error);
    // Each case starts with accepted set to true, so a result that was never written would show up
    // here.
    EXPECT_FALSE(accepted) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    record = TinyRecord{};
    EXPECT_FALSE(parser->ParseString("A B\n") && c.error.empty()) << c.what;  // still usable
  }
}

TEST_F(ParserTest, ElementsOutsideTheProductionAreRefused) {
  record.askPastEnd = 1;
  TinyRecord past;
  past.askPastEnd = 1;
  C_TinyParser asking(&past);
  EXPECT_FALSE(asking.ParseString("A\n"));
  ASSERT_NE(asking.Pending(), nullptr);
  // The first reduction of "A" is the empty P13, which has no elements at all, so even index 0
  // lies past its end.
  EXPECT_STREQ(asking.Pending()->Message(), "TbYacc0108e: Invalid index on elementFromProduction, 0");
  ExpectPoolsBalanced("after 0108e");
}

TEST_F(ParserTest, StringsOfAnyBytesAndLengthEndInAResult) {
  // The explicit length in the first string keeps its NUL as data. The others bring bytes above
  // 0x7F, unclosed quotes, words of 2046 and 2047 letters and a comment of a megabyte. Whatever
  // the verdict, no exception may escape, and a refusal must leave a pending message.
  const std::string lines[] = {
      std::string("A\0B\n", 4), "A\rB\n", "\x80\xff\n", ";\x80\xff\n", "\"open", "\"open\n",
      std::string(2046, 'A') + "\n", std::string(2047, 'A') + "\n", ";" + std::string(1 << 20, 'c') + "\n",
      "A ,\n", "GO", "GO ", ":\n", "_\n",
  };
  for (const std::string& line : lines) {
    bool accepted = false;
    EXPECT_NO_THROW(Parse(line, &accepted)) << line.substr(0, 20);
    if (!accepted) {
      EXPECT_NE(parser->Pending(), nullptr) << line.substr(0, 20);
    }
  }
  bool accepted = false;
  Parse(std::string(2047, 'A') + "\n", &accepted);
  EXPECT_TRUE(accepted);
  Parse("A ,\n", &accepted);
  EXPECT_FALSE(accepted);
  // The offset counts from 0: A is at 0, the blank at 1 and the comma at 2.
  EXPECT_STREQ(parser->Pending()->Message(), "TbLex0105e: Invalid token, Line 1, Offset 2, ,");
}

TEST_F(ParserTest, MissingTableOrScannerAndPendingMode) {
  TbYacc bare;
  EXPECT_THROW(bare.Parse(), TbException);
  // From here on errors no longer throw: Parse returns 1 and keeps the message as pending. Zero
  // means success, the opposite sense of ParseString's bool.
  bare.SetThrowing(false);
  EXPECT_EQ(bare.Parse(), 1);
  EXPECT_STREQ(bare.Pending()->Message(), "TbYacc0109e: setTable missing, required");
  TbYaccTable table;
  table.Load(GrammarYaccImage().data(), GrammarYaccImage().size());
  bare.SetTable(&table);
  // The table is checked before the scanner, so the message about the scanner appears only once a
  // table is set.
  EXPECT_EQ(bare.Parse(), 1);
  EXPECT_STREQ(bare.Pending()->Message(), "TbYacc0110e: setLex missing, required");

  // The plain parser gives up at the first error, with heap elements.
  C_TinyLexer lexer;
  bare.SetLex(&lexer);
  TbLexStringConsumer good("A B\n", 0);
  lexer.SetConsumer(&good);
  EXPECT_EQ(bare.Parse(), 0);
  // A parse that succeeds also clears the message left by the failed call before it.
  EXPECT_EQ(bare.Pending(), nullptr);
  TbLexStringConsumer bad("A \"q\"\n", 0);
  lexer.SetConsumer(&bad);
  EXPECT_EQ(bare.Parse(), 1);
  // Reset has to empty the stack even after a parse that broke off in the middle of a line.
  bare.Reset();
  EXPECT_EQ(bare.StackDepth(), 0u);
}

// ---- Tables ---------------------------------------------------------------------

std::string LoadMessage(const std::vector<uint8_t>& image) {
  TbYaccTable table;
  try {
    table.Load(image.data(), image.size());
  } catch (const TbException& e) {
    // A refused image must leave the table unloaded, so that no parser can run on half of it.
    EXPECT_FALSE(table.Loaded());
    return e.Message();
  }
  return "<loaded>";
}

TEST(ParserTableTest, DamagedImagesAreRefusedAtLoad) {
  const std::vector<uint8_t>& good = GrammarYaccImage();
  // Offset 16 of the image holds the place of the production table, and the state offsets follow
  // from 20. Reading the positions from the image makes each change below land on the field it
  // names.
  const size_t productions = GetU32(good, 16);
  const size_t state0 = YaccStateOffset(good, 0);
  const size_t state2 = YaccStateOffset(good, 2);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Limits are tested at the first bad value: with 27 states, 0 to 26 exist, so 27 is refused;
  // with 19 productions, 19 is. Within a state the pairs start at byte 12 and take 8 bytes each,
  // actions before gotos.
  const Case cases[] = {
      {"bad magic", [](auto& i) { PutU32(i, 0, 0x43595300); }},
      {"embedded scanner lists", [](auto& i) { i[6] = 1; }},
      {"no states", [](auto& i) { PutU32(i, 8, 0); }},
      {"state count beyond the image", [](auto& i) { PutU32(i, 8, 0x40000000); }},
      {"productions beyond the image", [](auto& i) { i[4] = 0xFF; i[5] = 0xFF; }},
      {"production table offset beyond the image", [&](auto& i) { PutU32(i, 16, static_cast<uint32_t>(i.size())); }},
      {"left side above the nonterminals", [&](auto& i) { PutU32(i, productions + 8 + 4, 0x8000); }},
      {"left side a token", [&](auto& i) { PutU32(i, productions + 8 + 4, 60); }},
      {"state offset beyond the image", [&](auto& i) { PutU32(i, 20 + 4, static_cast<uint32_t>(i.size() - 4)); }},
      {"goto pairs beyond the image", [&](auto& i) { PutU32(i, state0 + 4, 0x10000000); }},
      {"action pairs beyond the image", [&](auto& i) { PutU32(i, state2 + 8, 0xFFFFFFFF); }},
      {"shift beyond the states", [&](auto& i) { PutU32(i, state0 + 12, Shift(27)); }},
      {"reduce by a missing production", [&](auto& i) { PutU32(i, state0 + 12 + 7 * 8, Reduce(19)); }},
      {"goto beyond the states", [&](auto& i) { PutU32(i, state0 + 12 + 9 * 8, 27); }},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image = good;
    c.damage(image);
    const std::string message = LoadMessage(image);
    EXPECT_EQ(message.rfind("TbYacc0111e: Error reading table, ", 0), 0u) << c.what << ": " << message;
  }
  // Every shorter piece of a good image must be refused, from the empty one to the one that lacks
  // a single byte. The loader therefore has to check each read against the size it was given.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    const std::string message = LoadMessage(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
    EXPECT_EQ(message.rfind("TbYacc0111e: ", 0), 0u) << cut;
  }
  std::vector<uint8_t> oldMagic = good;
  // A first word of 1 is accepted too, so the check on the magic has to allow more than one value.
  PutU32(oldMagic, 0, 1);
  EXPECT_EQ(LoadMessage(oldMagic), "<loaded>");
}

TEST(ParserTableTest, TablesFromResourcesAndFiles) {
  const platform::HMODULE module = TableTestModule();
  const std::vector<uint8_t>& image = GrammarYaccImage();
  platform::RegisterResource(module, "TBYACC", "102", image.data(), image.size());
  TbYaccTable table;
  EXPECT_TRUE(table.LoadResource(module, "102", "TBYACC"));
  EXPECT_EQ(table.StateCount(), 27u);
  EXPECT_EQ(table.ProductionCount(), 19u);
  table.SetThrowing(false);
  EXPECT_FALSE(table.LoadResource(module, "101", "TBYACC"));
  EXPECT_STREQ(table.Pending()->Message(), "TbYacc0115e: Resource not found, 101");
  // The registration belongs to the module handle, which outlives this test, so it is taken back
  // here.
  platform::UnregisterModuleResources(module);

  ScratchFolder folder;
  const std::string good = folder.Write("good.tab", std::string(image.begin(), image.end()));
  EXPECT_TRUE(table.LoadFile(good.c_str()));
  EXPECT_EQ(table.StateCount(), 27u);
  // The size limit is 1 MiB, and this file is one byte over it.
  const std::string big = folder.Write("big.tab", std::string((1 << 20) + 1, '\0'));
  EXPECT_FALSE(table.LoadFile(big.c_str()));
  EXPECT_STREQ(table.Pending()->Message(), "TbYacc0112e: Table too big");
  // The good table loaded just before is gone as well: a failed load does not fall back to the
  // earlier contents.
  EXPECT_FALSE(table.Loaded());
  const std::string cut = folder.Write("cut.tab", std::string(image.begin(), image.begin() + 100));
  EXPECT_FALSE(table.LoadFile(cut.c_str()));
  EXPECT_EQ(std::string(table.Pending()->Message()).rfind("TbYacc0111e: Error reading table, ", 0), 0u);
  const std::string missing = folder / "missing.tab";
  EXPECT_FALSE(table.LoadFile(missing.c_str()));
  EXPECT_EQ(std::string(table.Pending()->Message()), "TbYacc0101e: Open file failed, " + missing);
}

// ---- Containers ---------------------------------------------------------

TEST(TbLifoTest, GrowsBy64AndReportsMisuse) {
  TbLifo<int> stack;
  EXPECT_EQ(stack.Room(), 64u);
  // Push number 65 makes the room grow from 64 to 128. The values are their own indexes, so 64 is
  // on top and 65 is the first index refused.
  for (int i = 0; i < 65; ++i) stack.Push(i);
  EXPECT_EQ(stack.Room(), 128u);
  EXPECT_EQ(stack.Top(), 64);
  EXPECT_EQ(stack.At(3), 3);
  EXPECT_EQ(ThrownMessage([&] { stack.At(65); }), "TbLifo0003e: Invalid index");
  stack.Clear();
  // Clearing drops the elements but keeps the room already gained.
  EXPECT_EQ(stack.Room(), 128u);
  EXPECT_EQ(ThrownMessage([&] { stack.Top(); }), "TbLifo0002e: No top, stack empty");
  EXPECT_EQ(ThrownMessage([&] { stack.Pop(); }), "TbLifo0004e: Cannot pop empty stack");
  // A growth of 0 fixes the stack at its first 64 places. The refused push changes nothing, so 63
  // is still on top.
  TbLifo<int> fixed(0);
  for (int i = 0; i < 64; ++i) fixed.Push(i);
  EXPECT_EQ(ThrownMessage([&] { fixed.Push(64); }), "TbLifo0001e: Stack full");
  EXPECT_EQ(fixed.Pop(), 63);
}

TEST(TbSetArrayTest, KeepsValuesSortedOnceAndGrowsBy64) {
  TbSetArray set;
  // Six inserts give five values because 60 comes twice. The order is unsigned, so 0xFFFFFFFF
  // comes last and not before 59.
  for (uint32_t v : {60u, 0xFFFFFFFFu, 59u, 60u, 0xFFFFFFFEu, 61u}) set.Insert(v);
  ASSERT_EQ(set.Count(), 5u);
  EXPECT_EQ(set.At(0), 59u);
  EXPECT_EQ(set.At(4), 0xFFFFFFFFu);
  EXPECT_TRUE(set.Contains(static_cast<uint32_t>(TbYacc::kEofToken)));
  EXPECT_FALSE(set.Contains(62u));
  for (uint32_t v = 100; v < 300; ++v) EXPECT_TRUE(set.Insert(v));
  EXPECT_EQ(set.Count(), 205u);
  TbSetArray fixed(0);
  for (uint32_t v = 0; v < 64; ++v) fixed.Insert(v * 2);
  // The 64 even numbers from 0 to 126 fill the set. Inserting 10 needs no new place and returns
  // true, so true means that the value is in the set, not that it was added; 1 would need a 65th
  // place.
  EXPECT_TRUE(fixed.Insert(10));  // already there
  EXPECT_EQ(ThrownMessage([&] { fixed.Insert(1); }), "TbSetArray0001e: Set full");
}

}  // namespace
