// Heap allocations of string parsing, counted by this executable's own
// operator new: once the pools and the parser's stack have grown to the
// longest line, a string costs the same allocations whatever its number of
// tokens. The same counting allocator can refuse storage, to force out of
// storage on one string.
#include "common/MessageCapture.h"
#include "translator/AppParser.h"
#include "translator/HandMadeTables.h"
#include "translator/ScriptFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <new>
#include <string>

namespace {

std::atomic<long> g_allocations{0};
std::atomic<bool> g_refuseNothrow{false};  // the pools grow with nothrow new
std::atomic<bool> g_refuseAll{false};

__attribute__((noinline)) void* Allocate(std::size_t size) {
  ++g_allocations;
  return std::malloc(size ? size : 1);
}

// Not inlined, so that the compiler does not pair free with operator new.
__attribute__((noinline)) void Release(void* p) { std::free(p); }

}  // namespace

void* operator new(std::size_t size) {
  if (g_refuseAll) throw std::bad_alloc();
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return g_refuseAll || g_refuseNothrow ? nullptr : Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

namespace {

using namespace tables;

std::string Tokens(int count) {
  std::string line;
  for (int i = 0; i < count; ++i) line += "T" + std::to_string(i) + " ";
  return line + "; done\n";
}

void ExpectPoolsBalanced() {
  EXPECT_EQ(C_LexLexeme::Pool().FreeBlocks(), C_LexLexeme::Pool().TotalBlocks());
  EXPECT_EQ(C_YaccStackElement::Pool().FreeBlocks(), C_YaccStackElement::Pool().TotalBlocks());
}

class ParseAllocationTest : public ::testing::Test {
 protected:
  ParseAllocationTest() { record.record = false; }
  // Heap allocations of one ParseString.
  long Cost(const std::string& line, bool* accepted) {
    parser.GetLexer().marks.clear();
    const long before = g_allocations;
    *accepted = parser.ParseString(line.c_str());
    return g_allocations - before;
  }

  TinyRecord record;
  C_TinyParser parser{&record};
};

TEST_F(ParseAllocationTest, OneAndTwoHundredTokensCostTheSameAfterWarmUp) {
  const std::string one = "A\n";
  const std::string many = Tokens(200);
  bool accepted = false;
  Cost(many, &accepted);  // warm-up: the pools and the stack grow here
  ASSERT_TRUE(accepted);
  const long costOne = Cost(one, &accepted);
  EXPECT_TRUE(accepted);
  const long costMany = Cost(many, &accepted);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(costOne, costMany);
  EXPECT_LE(costOne, 4);  // the string's input and its buffer, nothing per token
  ExpectPoolsBalanced();
}

TEST_F(ParseAllocationTest, OutOfStorageFailsOneStringAndTheNextParses) {
  bool accepted = false;
  Cost(Tokens(50), &accepted);
  ASSERT_TRUE(accepted);
  g_refuseNothrow = true;  // the pools cannot grow past 50 tokens
  accepted = parser.ParseString(Tokens(300).c_str());
  g_refuseNothrow = false;
  EXPECT_FALSE(accepted);
  ASSERT_NE(parser.Pending(), nullptr);
  EXPECT_EQ(parser.Pending()->Code(), TbException::kOutOfStorageCode);
  EXPECT_STREQ(parser.Pending()->Message(), "TbException0001e: Out of storage");
  ExpectPoolsBalanced();
  EXPECT_TRUE(parser.ParseString(Tokens(300).c_str()));
  EXPECT_EQ(parser.Pending(), nullptr);
  ExpectPoolsBalanced();
}

TEST_F(ParseAllocationTest, ARefusedHeapIsCaughtAsOutOfStorage) {
  g_refuseAll = true;
  bool accepted = true;
  EXPECT_NO_THROW(accepted = parser.ParseString("A B\n"));
  g_refuseAll = false;
  EXPECT_FALSE(accepted);
  ExpectPoolsBalanced();
  EXPECT_TRUE(parser.ParseString("A B\n"));
}

}  // namespace

namespace {

// Out of storage inside the script parser (a long operand's text cannot be
// allocated): the label already reduced is not written, the line is copied
// unchanged and the error is reported on it; the next line parses.
TEST(ScriptParseAllocationTest, OutOfStorageCopiesTheLineOnce) {
  RecordedBlock recorded;
  const std::vector<RecordingWindow::Line>& lines = recorded.window.lines;
  C_LineRecorder recorder;
  recorder.Init(&recorded.block, nullptr);
  std::unique_ptr<C_AppParser> parser = C_AppParser::Create(&recorder, ScriptModule());
  ASSERT_NE(parser, nullptr);
  const std::string line = "LOOP: PLAY " + std::string(3000, 'n') + "\n";
  g_refuseNothrow = true;
  parser->ParseLine(recorder, line.c_str());
  g_refuseNothrow = false;
  EXPECT_EQ(recorder.GetKind(), kKindCopy);
  EXPECT_EQ(recorder.written, "");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "TbException0001e: Out of storage");
  ExpectPoolsBalanced();
  recorder.SetKind(kKindNone);
  parser->ParseLine(recorder, line.c_str());
  EXPECT_EQ(recorder.GetKind(), kKindLabelBit | 2);
  recorder.ReadOperands();  // the statement's turn writes the label the parse held
  EXPECT_EQ(recorder.written, "LOOP:");
  ExpectPoolsBalanced();
}

}  // namespace
