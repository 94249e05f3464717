/*
 * Turns scanner and parser states written by hand as short lists into byte images for the table
 * runtime, and runs a one-line grammar on them. Ranges flattens edges into sorted code ranges,
 * LayOutLex and LayOutYacc pack the states, and two getters build the grammar's images once and
 * share them. C_TinyLexer loads the scanner image; C_TinyParser loads a parser image and notes
 * what it sees in its caller's TinyRecord. State, list and production numbers are plain positions
 * in these lists, so moving an entry means renumbering the edges, pushes and actions that refer to
 * it.
 */
#include "HandMadeTables.h"

#include "translator/runtime/TableBytes.h"

#include <cstring>

namespace tables {

namespace {

constexpr size_t kLexHeader = 36;
constexpr size_t kListHeader = 88;
// LayOutList fills the first 12 bytes of a record (token, push, flags); the other 16 stay zero.
constexpr size_t kRecordSize = 28;
constexpr uint32_t kLexMagic = 0x53534C58;
constexpr uint32_t kYaccMagic = 0x53535943;
constexpr size_t kYaccHeader = 20;

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  const size_t at = out.size();
  out.resize(at + 4);
  // The bytes go in the host's own order; memcpy also spares the offset from having to be aligned.
  std::memcpy(out.data() + at, &value, 4);
}

// Packs one list as header, fixed-size records, an array of offsets, then the transition blocks.
// With 4 states the array starts at 88 + 4 * 28 = 200 and the blocks at 216. All offsets count
// from the start of the list, not of the whole image.
std::vector<uint8_t> LayOutList(const LexList& states) {
  const size_t count = states.size();
  const size_t arrayOffset = kListHeader + count * kRecordSize;
  std::vector<uint8_t> body(arrayOffset + count * 4, 0);
  std::vector<uint8_t> transitions;
  for (size_t s = 0; s < count; ++s) {
    const LexState& state = states[s];
    const uint32_t record[3] = {static_cast<uint32_t>(state.token), state.push, state.flags};
    std::memcpy(body.data() + kListHeader + s * kRecordSize, record, sizeof record);
    // body does not grow inside this loop, so its size is the start of the transition area and the
    // bytes gathered so far give the distance into it. A first state with 4 ranges takes 4 + 4 *
    // 12 = 52 bytes, which puts the second state's block at 268 in a four-state list.
    const uint32_t at = static_cast<uint32_t>(body.size() + transitions.size());
    std::memcpy(body.data() + arrayOffset + s * 4, &at, 4);
    AppendU32(transitions, static_cast<uint32_t>(state.ranges.size()));
    for (const LexRange& r : state.ranges) {
      AppendU32(transitions, r.low);
      AppendU32(transitions, r.high);
      AppendU32(transitions, static_cast<uint32_t>(r.next));
    }
  }
  body.insert(body.end(), transitions.begin(), transitions.end());
  // Written after the transitions are joined on, so that the size covers them; LexListOffset steps
  // from list to list by this second word.
  const uint32_t header[] = {kLexMagic, static_cast<uint32_t>(body.size())};
  std::memcpy(body.data(), header, sizeof header);
  const uint32_t sizes[] = {static_cast<uint32_t>(count), static_cast<uint32_t>(body.size()),
                            static_cast<uint32_t>(arrayOffset), static_cast<uint32_t>(kListHeader)};
  std::memcpy(body.data() + 40, sizes, sizeof sizes);
  return body;
}

// Flags of the scanner states.
constexpr uint32_t kAcc = 0x10, kSkip = 0x40, kPush = 0x20, kPop = 0x08, kAtLineStart = 0x02;

// push is the number of the list to enter and goes with kPush; states without that flag leave it
// 0.
LexState St(int32_t token, uint32_t flags, std::vector<LexRange> ranges, uint32_t push = 0) {
  return LexState{token, push, flags, std::move(ranges)};
}

// The cast to uint8_t keeps a char above 0x7F from being sign-extended into a huge code.
Edge Ch(char c, int32_t next) { return Edge{static_cast<uint8_t>(c), static_cast<uint8_t>(c), next}; }

// A letter in either case.
Edge Up(char c, int32_t next) { return Ch(c, next); }
// Expects a capital: 'G' becomes 'g'.
Edge Low(char c, int32_t next) { return Ch(static_cast<char>(c - 'A' + 'a'), next); }

}  // namespace

// Paints the edges one after another onto an array of all 16-bit codes, then reads off runs with
// the same target. {0, 0xFFFF, 1} followed by '\n' to 2 gives 0-9 to 1, 10 to 2 and 11-0xFFFF to
// 1. The result is ascending and free of overlaps, with the end code last.
std::vector<LexRange> Ranges(const std::vector<Edge>& edges) {
  std::vector<int32_t> next(0x10000, -1);
  int32_t atEnd = -1;
  for (const Edge& e : edges) {
    // kEnd lies outside the array, so its target is kept apart.
    if (e.low == kEnd) {
      atEnd = e.next;
      continue;
    }
    // A target of -1 takes codes away again, which is how the text states stop before their
    // delimiters. The second bound clips an edge that reaches past 0xFFFF.
    for (uint32_t c = e.low; c <= e.high && c < 0x10000; ++c) next[c] = e.next;
  }
  std::vector<LexRange> ranges;
  for (uint32_t c = 0; c < 0x10000;) {
    uint32_t end = c;
    while (end + 1 < 0x10000 && next[end + 1] == next[c]) ++end;
    // Codes without a target yield no range, so they leave gaps.
    if (next[c] >= 0) ranges.push_back(LexRange{c, end, next[c]});
    c = end + 1;
  }
  if (atEnd >= 0) ranges.push_back(LexRange{kEnd, kEnd, atEnd});
  return ranges;
}

std::vector<uint8_t> LayOutLex(const std::vector<LexList>& lists) {
  std::vector<uint8_t> image;
  AppendU32(image, static_cast<uint32_t>(lists.size()));
  AppendU32(image, kLexMagic);
  image.resize(kLexHeader, 0);
  for (const LexList& list : lists) {
    const std::vector<uint8_t> body = LayOutList(list);
    image.insert(image.end(), body.begin(), body.end());
  }
  return image;
}

// Walks the lists by their stored sizes, since the image has no directory of them. List 0 is at
// 36; a number equal to the list count gives the end of the image, and a larger one would read
// beyond it.
size_t LexListOffset(const std::vector<uint8_t>& image, size_t list) {
  size_t offset = kLexHeader;
  for (size_t i = 0; i < list; ++i) offset += GetU32(image, offset + 4);
  return offset;
}

// Order in the image: header, state offsets, productions, states. For the tiny grammar's 27 states
// and 19 productions, the productions start at 20 + 27 * 4 = 128 and the first state at 128 + 19 *
// 8 = 280.
std::vector<uint8_t> LayOutYacc(const std::vector<Production>& productions, const std::vector<YaccState>& states) {
  std::vector<uint8_t> image;
  const size_t productionOffset = kYaccHeader + states.size() * 4;
  const size_t firstState = productionOffset + productions.size() * 8;
  AppendU32(image, kYaccMagic);
  const uint16_t counts[2] = {static_cast<uint16_t>(productions.size()), 0};
  image.resize(8);
  std::memcpy(image.data() + 4, counts, sizeof counts);
  AppendU32(image, static_cast<uint32_t>(states.size()));
  AppendU32(image, static_cast<uint32_t>(firstState));
  AppendU32(image, static_cast<uint32_t>(productionOffset));
  // Makes room for both tables first, because PutU32 overwrites in place and never grows the
  // image.
  image.resize(firstState, 0);
  for (size_t p = 0; p < productions.size(); ++p) {
    PutU32(image, productionOffset + p * 8, productions[p].length);
    PutU32(image, productionOffset + p * 8 + 4, productions[p].lhs);
  }
  for (size_t s = 0; s < states.size(); ++s) {
    // The offset has to be taken before the state's own bytes are appended.
    PutU32(image, kYaccHeader + s * 4, static_cast<uint32_t>(image.size()));
    const YaccState& state = states[s];
    AppendU32(image, state.flags);
    // The goto count comes before the action count, although the action pairs are written before
    // the goto pairs.
    AppendU32(image, static_cast<uint32_t>(state.gotos.size()));
    AppendU32(image, static_cast<uint32_t>(state.actions.size()));
    for (const auto* pairs : {&state.actions, &state.gotos}) {
      for (const YaccPair& pair : *pairs) {
        AppendU32(image, pair.value);
        AppendU32(image, static_cast<uint32_t>(pair.symbol));
      }
    }
  }
  return image;
}

size_t YaccStateOffset(const std::vector<uint8_t>& image, size_t state) {
  return GetU32(image, kYaccHeader + state * 4);
}

uint32_t GetU32(const std::vector<uint8_t>& image, size_t offset) { return TableU32(image.data() + offset); }

// The four bytes at offset must already exist in the image.
void PutU32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  std::memcpy(image.data() + offset, &value, 4);
}

// ---- The tiny grammar's scanner ---------------------------------------

std::vector<LexList> GrammarLexLists() {
  using namespace tok;
  // List 0, main. States: 0 start, 1 blanks, 2 LF, 3 CR, 4 '"', 5 word,
  // 6 ';', 7 "G", 8 "GO", 9 "GO" and a blank, 10 "N", 11 "NO", 12 "NOT",
  // 13 "NOTE", 14 "NOTE_", 15 "NOTE_O", 16 "NOTE_ON", 17 label, 18 end.
  // Word characters ('.', digits, letters) go on in a word, ':' makes a
  // label; `more` overrides them.
  const std::vector<Edge> word = {Ch('.', 5), {'0', '9', 5}, {'A', 'Z', 5}, {'a', 'z', 5}};
  // `more` goes in last because later edges win in Ranges: after "G", 'O' leads to 8 instead of 5.
  // '_' is not among the word edges, so it can start a word but not continue one.
  const auto wordAnd = [&](const std::vector<Edge>& more) {
    std::vector<Edge> edges = word;
    edges.push_back(Ch(':', 17));
    edges.insert(edges.end(), more.begin(), more.end());
    return Ranges(edges);
  };
  // Each entry's position is its state number. States 14 and 15 lack kAcc, so "NOTE_" and "NOTE_O"
  // are no lexemes by themselves.
  LexList main = {
      St(0, 0, Ranges({Ch('.', 5), {'0', '9', 5}, {'A', 'Z', 5}, {'a', 'z', 5}, Ch('_', 5), Up('G', 7),
                       Low('G', 7), Up('N', 10), Low('N', 10), Ch(' ', 1), Ch('\t', 1), Ch('\n', 2), Ch('\r', 3),
                       Ch('"', 4), Ch(';', 6), Edge{kEnd, kEnd, 18}})),
      St(kBlank, kAcc | kSkip, Ranges({Ch(' ', 1), Ch('\t', 1)})),
      St(kLf, kAcc, {}),
      St(kCr, kAcc, {}),
      St(kQuote, kAcc | kPush, {}, 2),
      St(kToken, kAcc, wordAnd({})),
      St(kSemi, kAcc | kPush, {}, 1),
      St(kToken, kAcc, wordAnd({Up('O', 8), Low('O', 8)})),
      St(kToken, kAcc, wordAnd({Ch(' ', 9), Ch('\t', 9)})),
      St(kGo, kAcc | kPush, {}, 3),
      St(kToken, kAcc, wordAnd({Up('O', 11), Low('O', 11)})),
      St(kToken, kAcc, wordAnd({Up('T', 12), Low('T', 12)})),
      St(kToken, kAcc, wordAnd({Up('E', 13), Low('E', 13)})),
      St(kToken, kAcc, wordAnd({Ch('_', 14)})),
      St(0, 0, Ranges({Up('O', 15), Low('O', 15)})),
      St(0, 0, Ranges({Up('N', 16), Low('N', 16)})),
      St(kNoteOn, kAcc, {}),
      St(kLabel, kAcc | kAtLineStart, {}),
      St(kEof, kAcc, {}),
  };
  // List 1, comment: 0 start, 1 text, 2 LF (pops), 3 end.
  LexList comment = {
      St(0, 0, Ranges({{0, 0xFFFF, 1}, Ch('\n', 2), Edge{kEnd, kEnd, 3}})),
      St(kComment, kAcc, Ranges({{0, 0xFFFF, 1}, Ch('\n', -1)})),
      St(kLf, kAcc | kPop, {}),
      St(kEof, kAcc, {}),
  };
  // List 2, string: 0 start, 1 text, 2 '"' (pops), 3 LF (pops), 4 end.
  LexList string = {
      St(0, 0, Ranges({{0, 0xFFFF, 1}, Ch('"', 2), Ch('\n', 3), Edge{kEnd, kEnd, 4}})),
      St(kString, kAcc, Ranges({{0, 0xFFFF, 1}, Ch('"', -1), Ch('\n', -1)})),
      St(kQuote, kAcc | kPop, {}),
      St(kLf, kAcc | kPop, {}),
      St(kEof, kAcc, {}),
  };
  // List 3, keyword operand: 0 start, 1 text, 2 ';' (pops, then pushes
  // the comment list), 3 LF (pops), 4 end.
  LexList operand = {
      St(0, 0, Ranges({{0, 0xFFFF, 1}, Ch(';', 2), Ch('\n', 3), Edge{kEnd, kEnd, 4}})),
      St(kOperand, kAcc, Ranges({{0, 0xFFFF, 1}, Ch(';', -1), Ch('\n', -1)})),
      St(kSemi, kAcc | kPop | kPush, {}, 1),
      St(kLf, kAcc | kPop, {}),
      St(kEof, kAcc, {}),
  };
  // The push values 1, 2 and 3 in the states above are positions in this result.
  return {main, comment, string, operand};
}

// ---- The tiny grammar's parser ----------------------------------------

std::vector<Production> GrammarProductions() {
  using namespace nt;
  // Reduce actions carry the position in this list, so it must keep the order of the prod enum. A
  // length of 0 marks an empty right-hand side.
  return {
      {2, 0},          {2, kLine},      {1, kLine},         {3, kContent},     {2, kContent},
      {1, kContent},   {2, kContent},   {1, kLabel},        {2, kStatement},   {1, kStatement},
      {3, kStatement}, {2, kStatement}, {2, kWords},        {0, kWords},       {2, kCommentPart},
      {1, kCommentPart}, {0, kCommentPart}, {1, kLineEnd},  {1, kLineEnd},
  };
}

// For "A B" and LF, state 0 shifts to 12, then 18. LF reduces kWordsEnd (goto 23), kWordsMore
// (back to 12, goto 19) and kStatementWords (back to 0, goto 4). kCommentNone leads to 15 and
// kContentStatement to 2, where LF is shifted. At eof kLineEndLf and kLine reduce, and state 1
// accepts.
std::vector<YaccState> GrammarYaccStates() {
  using namespace tok;
  using namespace prod;
  // These three tokens are what can follow a complete statement; once the comment part is read,
  // only the line ends remain.
  const auto onEnds = [](uint32_t action) {  // ';', LF and CR
    return std::vector<YaccPair>{{action, kSemi}, {action, kLf}, {action, kCr}};
  };
  const auto onLineEnd = [](uint32_t action) { return std::vector<YaccPair>{{action, kLf}, {action, kCr}}; };
  // State 3 has just these shifts, so a label needs a statement after it.
  const std::vector<YaccPair> statementShifts = {{Shift(9), kGo}, {Shift(10), kNoteOn}, {Shift(11), kQuote},
                                                 {Shift(12), kToken}};
  std::vector<YaccState> s(27);
  // 0: the start; the one state with the %error shift.
  s[0] = {2,
          {{Shift(24), kError}, {Shift(26), kLabel}, {Shift(9), kGo}, {Shift(10), kNoteOn}, {Shift(11), kQuote},
           {Shift(12), kToken}, {Shift(14), kSemi}, {Reduce(kCommentNone), kLf}, {Reduce(kCommentNone), kCr}},
          {{1, nt::kLine}, {2, nt::kContent}, {3, nt::kLabel}, {4, nt::kStatement}, {5, nt::kCommentPart}}};
  s[1] = {0, {{kAccept, kEof}}, {}};  // start -> line . eof (eof is never shifted)
  s[2] = {0, {{Shift(6), kLf}, {Shift(7), kCr}}, {{8, nt::kLineEnd}}};
  s[3] = {0, statementShifts, {{13, nt::kStatement}}};
  s[4] = {0, {{Shift(14), kSemi}, {Reduce(kCommentNone), kLf}, {Reduce(kCommentNone), kCr}},
          {{15, nt::kCommentPart}}};
  s[5] = {0, onLineEnd(Reduce(kContentComment)), {}};
  s[6] = {0, {{Reduce(kLineEndLf), kEof}}, {}};
  s[7] = {0, {{Reduce(kLineEndCr), kEof}}, {}};
  s[8] = {0, {{Reduce(kLine), kEof}}, {}};
  s[9] = {0, {{Shift(16), kOperand}}, {}};
  s[10] = {0, onEnds(Reduce(kStatementNoteOn)), {}};
  s[11] = {0, {{Shift(17), kString}}, {}};
  s[12] = {0, {{Shift(18), kToken}, {Reduce(kWordsEnd), kSemi}, {Reduce(kWordsEnd), kLf}, {Reduce(kWordsEnd), kCr}},
           {{19, nt::kWords}}};
  s[13] = {0, {{Shift(14), kSemi}, {Reduce(kCommentNone), kLf}, {Reduce(kCommentNone), kCr}},
           {{20, nt::kCommentPart}}};
  s[14] = {0, {{Shift(21), kComment}, {Reduce(kCommentSemi), kLf}, {Reduce(kCommentSemi), kCr}}, {}};
  s[15] = {0, onLineEnd(Reduce(kContentStatement)), {}};
  s[16] = {0, onEnds(Reduce(kStatementGo)), {}};
  s[17] = {0, {{Shift(22), kQuote}}, {}};
  // Same actions as state 12, but the goto differs: 23 reduces kWordsMore, while 19 closes the
  // whole statement.
  s[18] = {0, {{Shift(18), kToken}, {Reduce(kWordsEnd), kSemi}, {Reduce(kWordsEnd), kLf}, {Reduce(kWordsEnd), kCr}},
           {{23, nt::kWords}}};
  s[19] = {0, onEnds(Reduce(kStatementWords)), {}};
  s[20] = {0, onLineEnd(Reduce(kContentLabel)), {}};
  s[21] = {0, onLineEnd(Reduce(kCommentText)), {}};
  s[22] = {0, onEnds(Reduce(kStatementString)), {}};
  s[23] = {0, onEnds(Reduce(kWordsMore)), {}};
  // 24: after %error; acts on ';', LF, CR and eof only.
  s[24] = {0,
           {{Shift(14), kSemi}, {Reduce(kLineError), kEof}, {Reduce(kCommentNone), kLf}, {Reduce(kCommentNone), kCr}},
           {{25, nt::kCommentPart}}};
  s[25] = {0, onLineEnd(Reduce(kContentError)), {}};
  s[26] = {0,
           {{Reduce(kLabel1), kGo}, {Reduce(kLabel1), kNoteOn}, {Reduce(kLabel1), kQuote}, {Reduce(kLabel1), kToken}},
           {}};
  return s;
}

const std::vector<uint8_t>& GrammarLexImage() {
  // Built on the first call and kept until the program ends, so pointers into it stay good for
  // every lexer.
  static const std::vector<uint8_t> image = LayOutLex(GrammarLexLists());
  return image;
}

const std::vector<uint8_t>& GrammarYaccImage() {
  static const std::vector<uint8_t> image = LayOutYacc(GrammarProductions(), GrammarYaccStates());
  return image;
}

platform::HMODULE TableTestModule() {
  // The address of a static is non-null, the same on each call and shared with no other object. It
  // serves as an identity only; no loaded module lies behind it.
  static char anchor;
  return reinterpret_cast<platform::HMODULE>(&anchor);
}

std::vector<std::string> GrammarKeywords() { return {"GO ", "go\t", "NOTE_ON", "note_on", "LBL:", ";", "\""}; }

// Some lines are meant to meet a state without a fitting action: in "A NOTE_ON" state 12 has none
// for the keyword, and the unterminated string brings LF where state 17 wants a quote. ',' has no
// edge in the main list. In "go\tX\r" the CR becomes operand text, since list 3 stops only at ';'
// and LF.
std::vector<std::string> SampleLines() {
  return {
      "\n",
      "A B C\n",
      "LBL: GO  x ; note\n",
      "GO a;b\n",
      "NOTE_ON ; c\n",
      "\"text\"\n",
      "\"unterminated\n",
      "A NOTE_ON\n",
      "go\tX\r",
      "; only a comment\n",
      "NOTE_X _Y\n",
      "A,B\n",
  };
}

// ---- The tiny grammar's lexer ------------------------------------------

C_TinyLexer::C_TinyLexer() {
  marks.reserve(4096);
  LoadTable(GrammarLexImage().data(), GrammarLexImage().size());
}

const char* C_TinyLexer::TokenName(int32_t token) const {
  switch (token) {
    case tok::kToken: return "token";
    case tok::kLabel: return "label1";
    case tok::kQuote: return "\"";
    case tok::kSemi: return ";";
    case tok::kLf: return "\n";
    case tok::kCr: return "\r";
    case tok::kGo: return "GO";
    case tok::kNoteOn: return "NOTE_ON";
    case tok::kComment: return "comment";
    case tok::kString: return "String";
    case tok::kOperand: return "tokeninkeyword";
    default: return C_LexEx::TokenName(token);
  }
}

// Marks pile up over the lexer's whole life; nothing here clears them.
void C_TinyLexer::CompleteLexeme(TbLexLexeme&, unsigned mark) { marks.push_back(mark); }

// ---- The tiny grammar's parser -------------------------------------------

C_TinyParser::C_TinyParser(TinyRecord* record, const std::vector<uint8_t>& image)
    : C_YaccEx<C_TinyLexer, TinyRecord>(record) {
  // m_table is constructed after the base class, so it can be loaded and handed over only in this
  // body.
  m_table.Load(image.data(), image.size());
  SetTable(&m_table);
}

void C_TinyParser::Accept() { ++GetOwner()->accepts; }

void C_TinyParser::OnShift(TbYaccStackElement&) {
  if (StackDepth() > GetOwner()->deepestStack) GetOwner()->deepestStack = StackDepth();
}

int C_TinyParser::OnError() {
  // Counts the call, then leaves the recovery and the result to the base class.
  ++GetOwner()->errors;
  return C_YaccEx::OnError();
}

// Joins the texts of the right-hand side and counts words. A nonterminal adds no text but still
// gets its separator, so "A" alone gives "P13()" and then "P11(A|)".
void C_TinyParser::Reduce(uint32_t production) {
  TinyRecord& record = *GetOwner();
  const long length = static_cast<long>(Table()->ProductionLength(production));
  std::string seen;
  for (long i = 0; i < length + record.askPastEnd; ++i) {
    const TbLexLexeme* lexeme = ElementFromProduction(i)->Lexeme();
    // Skipped only after the lookup, so the elements are still walked when recording is off.
    if (!record.record) continue;
    if (i) seen += "|";
    if (lexeme) seen.append(lexeme->Text(), lexeme->Length());
  }
  // Runs with recording off too. For "A B C" the value grows to 1 at C and 2 at B, and the
  // statement gets 3. kWordsEnd sets no value here, so the count rests on that one being 0.
  if (production == prod::kWordsMore || production == prod::kStatementWords) {
    SetReductionValue(ElementFromProduction(1)->Value() + 1);
  }
  if (!record.record) return;
  if (production == prod::kStatementWords) record.statementValues.push_back(ElementFromProduction(1)->Value() + 1);
  record.reductions.push_back("P" + std::to_string(production) + "(" + seen + ")");
}

}  // namespace tables
