// Scanner and parser table images in the TBLEX and TBYACC layouts, laid out
// from short state lists written by hand, and the tiny grammar that the
// runtime tests (and the parser-runtime fuzz target) run on.
//
// The tiny grammar reads one line like the script language does:
//   line      -> content line_end | %error
//   content   -> label statement comment_part | statement comment_part
//              | comment_part | %error comment_part
//   label     -> LABEL1                         ("name:" at line start)
//   statement -> GO OPERAND                     ("GO" and a blank, then the
//                                                rest up to ';' or LF)
//              | NOTE_ON                        (keyword, any case, no blank)
//              | '"' STRING '"'
//              | TOKEN words
//   words     -> TOKEN words | (empty)          (right-recursive)
//   comment_part -> ';' COMMENT | ';' | (empty)
//   line_end  -> LF | CR
// Scanner lists: 0 main, 1 comment (up to LF), 2 string (up to '"' or LF),
// 3 keyword operand (up to ';', which pops and pushes list 1, or LF).
#pragma once

#include "translator/runtime/Lex.h"
#include "translator/runtime/Yacc.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tables {

// ---- Layout -----------------------------------------------------------

constexpr uint32_t kEnd = 0xFFFFFFFF;  // the end-of-input code

struct LexRange {
  uint32_t low;
  uint32_t high;
  int32_t next;
};
struct LexState {
  int32_t token;
  uint32_t push;
  uint32_t flags;
  std::vector<LexRange> ranges;
};
using LexList = std::vector<LexState>;

// Ranges of a state from edges written in any order; a later edge takes
// the codes it shares with an earlier one. Codes up to 0xFFFF, and kEnd.
struct Edge {
  uint32_t low;
  uint32_t high;
  int32_t next;
};
std::vector<LexRange> Ranges(const std::vector<Edge>& edges);

std::vector<uint8_t> LayOutLex(const std::vector<LexList>& lists);
// Offset of an expression list in a TBLEX image.
size_t LexListOffset(const std::vector<uint8_t>& image, size_t list);

struct YaccPair {
  uint32_t value;
  int32_t symbol;
};
struct YaccState {
  uint32_t flags;
  std::vector<YaccPair> actions;
  std::vector<YaccPair> gotos;
};
struct Production {
  uint32_t length;
  uint32_t lhs;
};
std::vector<uint8_t> LayOutYacc(const std::vector<Production>& productions, const std::vector<YaccState>& states);
// Offset of a state in a TBYACC image.
size_t YaccStateOffset(const std::vector<uint8_t>& image, size_t state);

constexpr uint32_t Shift(uint32_t state) { return 0x40000000u | state; }
constexpr uint32_t Reduce(uint32_t production) { return 0x20000000u | production; }
constexpr uint32_t kAccept = 0x10000000u;
constexpr uint32_t Resolve(uint32_t entry) { return 0x08000000u | entry; }

uint32_t GetU32(const std::vector<uint8_t>& image, size_t offset);
void PutU32(std::vector<uint8_t>& image, size_t offset, uint32_t value);

// ---- The tiny grammar -------------------------------------------------

namespace tok {
constexpr int32_t kToken = 51, kBlank = 54, kLabel = 55, kQuote = 58, kSemi = 59, kLf = 60, kCr = 61,
                  kGo = 62, kNoteOn = 109, kComment = 110, kString = 111, kOperand = 113, kEof = -1,
                  kError = -2;
}
namespace nt {
constexpr int32_t kContent = 0x4001, kLineEnd = 0x4002, kLine = 0x4003, kLabel = 0x4004,
                  kStatement = 0x4005, kCommentPart = 0x4006, kWords = 0x4007;
}
// Production numbers, in table order.
namespace prod {
enum : uint32_t {
  kStart, kLine, kLineError, kContentLabel, kContentStatement, kContentComment, kContentError, kLabel1,
  kStatementGo, kStatementNoteOn, kStatementString, kStatementWords, kWordsMore, kWordsEnd, kCommentText,
  kCommentSemi, kCommentNone, kLineEndLf, kLineEndCr, kProductionCount
};
}  // namespace prod

std::vector<LexList> GrammarLexLists();
std::vector<Production> GrammarProductions();
std::vector<YaccState> GrammarYaccStates();
// The state that the %error shift of the start state enters.
constexpr uint32_t kErrorState = 24;

const std::vector<uint8_t>& GrammarLexImage();
const std::vector<uint8_t>& GrammarYaccImage();

// The message of the runtime error that the action throws, or
// "<nothing thrown>".
template <typename Fn>
std::string ThrownMessage(Fn&& action) {
  try {
    action();
  } catch (const TbException& e) {
    return e.Message();
  }
  return "<nothing thrown>";
}

// A module handle of its own for resource tests: unregistering its
// resources leaves the test executable's own (its string table) alone.
platform::HMODULE TableTestModule();

// The grammar's keywords and sample lines (fuzz dictionary and seeds).
std::vector<std::string> GrammarKeywords();
std::vector<std::string> SampleLines();

// The lexer of the tiny grammar: token names, and the marks that
// CompleteLexeme saw, one per lexeme.
class C_TinyLexer : public C_LexEx {
 public:
  C_TinyLexer();
  const char* TokenName(int32_t token) const override;
  void CompleteLexeme(TbLexLexeme& lexeme, unsigned marks) override;
  std::vector<unsigned> marks;
};

// What the tiny parser saw: each reduction as "P<n>(<texts>)", the lexeme
// texts of its right-hand side joined with '|' (empty for nonterminals and
// %error), and the values the list reductions counted.
struct TinyRecord {
  bool record = true;  // off: the reductions are walked but not kept
  std::vector<std::string> reductions;
  std::vector<intptr_t> statementValues;
  size_t deepestStack = 0;
  int accepts = 0;
  int errors = 0;  // calls of OnError
  long askPastEnd = 0;  // when set, each reduce asks for one element too many
};

// The tiny grammar's parser over a TBYACC image (by default the grammar's;
// the image must outlive the parser). Statement -> TOKEN words sets its
// value to the number of tokens.
class C_TinyParser : public C_YaccEx<C_TinyLexer, TinyRecord> {
 public:
  explicit C_TinyParser(TinyRecord* record, const std::vector<uint8_t>& image = GrammarYaccImage());
  void Accept() override;
  void OnShift(TbYaccStackElement& element) override;
  int OnError() override;
  void Reduce(uint32_t production) override;

 private:
  TbYaccTable m_table;
};

}  // namespace tables
