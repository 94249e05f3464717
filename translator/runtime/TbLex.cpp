/*
 * Splits a consumer's characters into lexemes by running automata that are read in place from a
 * binary image. LoadTable checks sizes, ranges and state numbers first; StateField and NextState
 * rely on that and check nothing themselves. Next then works in rounds: LongestMatch walks the
 * list on top of the list stack, pulling characters through CharAt, the consumer is moved behind
 * the match, the state's flags change the stack, and Produce builds the lexeme unless the rule is
 * ignored. Failures go through Raise or arrive as a pending error taken over from the consumer or
 * the lexeme.
 */
#include "translator/runtime/TbLex.h"

#include "translator/runtime/TableBytes.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace {

// LoadTable reads three words of this header: the list count, the magic and the keyword table
// count. The first list starts right behind it.
constexpr size_t kLexHeaderSize = 36;
constexpr size_t kListHeaderSize = 88;
constexpr size_t kStateRecordSize = 28;
constexpr size_t kRangeSize = 12;
constexpr uint32_t kListMagicOld = 1;
constexpr size_t kInvalidTextMax = 32;

}  // namespace

void TbLex::InvalidToken(long line, long offset, const char* text) {
  Raise(105, "TbLex0105e: Invalid token, Line %ld, Offset %ld, %s", line, offset, text);
}

const char* TbLex::TokenName(int32_t) const { return "TbLexTokenNotFound"; }

TbLexLexeme* TbLex::MakeLexeme(int32_t token, long line, long offset) {
  // The nothrow form turns a failed allocation into null, so that RaiseOutOfStorage can throw or
  // keep it as the mode asks.
  auto* lexeme = new (std::nothrow) TbLexLexeme(token, line, offset);
  if (!lexeme) RaiseOutOfStorage();
  return lexeme;
}

void TbLex::CompleteLexeme(TbLexLexeme&, unsigned) {}

bool TbLex::LoadTableResource(platform::HMODULE module, const char* name, const char* type) {
  const void* data = nullptr;
  size_t size = 0;
  // The type goes before the name here, the reverse of this method's own parameters.
  if (!platform::FindResource(module, type, name, &data, &size)) {
    m_lists.clear();
    Raise(108, "TbLex0108e: Resource not found, %s", name);
    return false;
  }
  return LoadTable(data, size);
}

// The lists keep pointers into the image instead of copies, so the image must outlive its use by
// this scanner.
bool TbLex::LoadTable(const void* image, size_t size) {
  // Dropped first and set again only after every check has passed, so a failed load leaves no
  // table, not even the previous one.
  m_lists.clear();
  const auto* bytes = static_cast<const uint8_t*>(image);
  const auto fail = [&](const char* why) {
    Raise(104, "TbLex0104e: Invalid table, %s", why);
    return false;
  };
  if (!bytes || size < kLexHeaderSize) return fail("header cut short");
  const uint32_t listCount = TableU32(bytes);
  const uint32_t magic = TableU32(bytes + 4);
  if (magic != kTableMagic && magic != 0) return fail("bad magic");
  if (listCount == 0) return fail("no expression lists");

  std::vector<List> lists;
  size_t offset = kLexHeaderSize;
  for (uint32_t i = 0; i < listCount; ++i) {
    List list{};
    size_t listSize = 0;
    if (!ValidateList(bytes + offset, size - offset, listCount, i, &list, &listSize)) return false;
    lists.push_back(list);
    // ValidateList accepts no list larger than the room left, so the offset cannot pass the
    // image's end and size - offset cannot wrap.
    offset += listSize;
  }
  if (!LoadKeywordTables(TableU32(bytes + 8))) return false;
  m_lists = std::move(lists);
  m_listStack.assign(1, 0);
  return true;
}

// Checks one list against the room left in the image: header, sizes, every
// state record and every range with its next state. On failure raises
// 0104e with the reason and returns false.
bool TbLex::ValidateList(const uint8_t* list, size_t room, uint32_t listCount, uint32_t index, List* out,
                        size_t* size) {
  char reason[96];
  const auto fail = [&](const char* why, uint32_t state) {
    std::snprintf(reason, sizeof reason, "%s (list %u, state %u)", why, static_cast<unsigned>(index),
                  static_cast<unsigned>(state));
    Raise(104, "TbLex0104e: Invalid table, %s", reason);
    return false;
  };
  if (room < kListHeaderSize) return fail("list header out of the image", 0);
  const uint32_t magic = TableU32(list);
  const uint64_t listSize = TableU32(list + 4);
  if (magic != kTableMagic && magic != kListMagicOld) return fail("bad list magic", 0);
  // The list's size is stored twice, and both copies must agree.
  if (listSize < kListHeaderSize || listSize > room || TableU32(list + 44) != listSize) {
    return fail("list size out of the image", 0);
  }
  const uint32_t states = TableU32(list + 40);
  const uint64_t arrayOffset = TableU32(list + 48);
  const uint64_t recordsOffset = TableU32(list + 52);
  if (states == 0) return fail("list without states", 0);
  // The sum is made in 64 bits: 0x40000000 states times 28 is 7 * 2^32, which would wrap to 0 in
  // 32 bits and pass.
  if (recordsOffset + uint64_t{states} * kStateRecordSize > listSize) return fail("state records out of the list", 0);
  if (arrayOffset + uint64_t{states} * 4 > listSize) return fail("state offsets out of the list", 0);

  for (uint32_t s = 0; s < states; ++s) {
    const uint8_t* record = list + recordsOffset + s * kStateRecordSize;
    // The push index is checked against the whole image's list count, so a list may push one that
    // comes after it.
    if ((TableU32(record + 8) & kFlagPush) && TableU32(record + 4) >= listCount) {
      return fail("push list does not exist", s);
    }
    const uint64_t at = TableU32(list + arrayOffset + uint64_t{s} * 4);
    if (at + 4 > listSize) return fail("transitions out of the list", s);
    const uint64_t count = TableU32(list + at);
    if (at + 4 + count * kRangeSize > listSize) return fail("transitions out of the list", s);
    for (uint64_t r = 0; r < count; ++r) {
      const uint8_t* range = list + at + 4 + r * kRangeSize;
      const uint32_t low = TableU32(range);
      const uint32_t high = TableU32(range + 4);
      const int32_t next = TableI32(range + 8);
      // Each range must start above the end of the one before: after 65 to 90, a range from 90 is
      // refused and one from 91 passes. The binary search in NextState depends on this.
      if (low > high || (r > 0 && low <= TableU32(range - kRangeSize + 4))) return fail("ranges not ascending", s);
      // A next state of -1 is allowed and stops the walk just as a code outside all ranges does.
      if (next < -1 || next >= static_cast<int64_t>(states)) return fail("next state does not exist", s);
    }
  }
  *out = List{list, states, static_cast<uint32_t>(recordsOffset), static_cast<uint32_t>(arrayOffset)};
  *size = listSize;
  return true;
}

bool TbLex::LoadKeywordTables(uint32_t count) {
  if (count == 0) return true;
  Raise(104, "TbLex0104e: Invalid table, %s", "keyword tables are not supported");
  return false;
}

long TbLex::KeywordLookup(const char*) const { return -1; }

// No table with keywords can be loaded, so every index is invalid.
const char* TbLex::Keyword(long index) {
  Raise(110, "TbLex0110e: Invalid keyword index, %ld", index);
  return nullptr;
}

// Starts a new scan with the loaded table: the stack returns to list 0 and the end mark is
// cleared, without which Next would go on returning null.
void TbLex::SetConsumer(TbLexConsumer* consumer) {
  m_consumer = consumer;
  m_listStack.assign(1, 0);
  m_ended = false;
}

bool TbLex::PushList(long index) {
  if (index < 0 || static_cast<size_t>(index) >= m_lists.size()) {
    Raise(106, "TbLex0106e: Invalid expression list index, %ld", index);
    return false;
  }
  m_listStack.push_back(index);
  return true;
}

void TbLex::PopList() {
  // The bottom entry stays, because Next reads the top of the stack without asking whether there
  // is one.
  if (m_listStack.size() > 1) m_listStack.pop_back();
}

// Field 0 is the token, 1 the list to push and 2 the flags. Field 2 of state 3 lies 3 * 28 + 2 * 4
// = 92 bytes into the records.
uint32_t TbLex::StateField(const List& list, uint32_t state, int field) const {
  return TableU32(list.base + list.recordsOffset + state * kStateRecordSize + field * 4);
}

// The range that holds the code decides; the ranges of a state ascend and
// do not overlap (checked at load), so a binary search finds it.
int32_t TbLex::NextState(const List& list, uint32_t state, uint32_t code) const {
  const uint8_t* transitions = list.base + TableU32(list.base + list.arrayOffset + state * 4);
  const uint8_t* ranges = transitions + 4;
  size_t low = 0;
  size_t high = TableU32(transitions);
  while (low < high) {  // the first range whose low bound exceeds the code
    const size_t mid = (low + high) / 2;
    if (TableU32(ranges + mid * kRangeSize) <= code) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  // Here low counts the ranges that start at or below the code, so the last of them is the only
  // candidate. With ranges 48 to 57 and 65 to 90, code 60 gives low = 1, and 60 > 57 means no
  // transition.
  if (low == 0) return -1;
  const uint8_t* range = ranges + (low - 1) * kRangeSize;
  return code <= TableU32(range + 4) ? TableI32(range + 8) : -1;
}

bool TbLex::AdoptConsumerError() { return AdoptPending(*m_consumer); }

// The character at an index from the lexeme start, refilling the buffer as
// needed; the end of input reads as kEndOfInput. False on a read failure
// kept as pending.
bool TbLex::CharAt(size_t index, uint32_t* code) {
  for (;;) {
    // Worked out anew on each pass, so the index still holds if a refill changes the lexeme's
    // place in the buffer.
    const size_t at = m_consumer->LexemeStart() + index;
    if (at < m_consumer->Limit()) {
      *code = m_consumer->Buffer()[at];
      return true;
    }
    if (m_consumer->EndOfInput()) {
      *code = TbLexConsumer::kEndOfInput;
      return true;
    }
    // Nothing was read although the end is not reported: this is a failure if the consumer has a
    // pending error, and otherwise counts as the end of input.
    if (m_consumer->Refill() == 0 && !m_consumer->EndOfInput()) {
      if (AdoptConsumerError()) return false;
      *code = TbLexConsumer::kEndOfInput;
      return true;
    }
  }
}

// Walks the automaton as far as it goes and remembers the last accepting
// state with the line and offset after it. `scanned` counts the characters
// looked at, the one that stopped the walk included.
bool TbLex::LongestMatch(const List& list, Match* best, size_t* scanned) {
  *best = Match{};
  uint32_t state = 0;
  size_t length = 0;
  long line = m_consumer->Line();
  long offset = m_consumer->Offset();
  for (;;) {
    uint32_t code = 0;
    if (!CharAt(length, &code)) return false;
    // The end of input is looked up like a character, so a rule can match it, but it adds nothing
    // to the length or position.
    const bool end = code == TbLexConsumer::kEndOfInput;
    const int32_t next = NextState(list, state, code);
    if (next < 0) {
      *scanned = length + (end ? 0 : 1);
      return true;
    }
    state = static_cast<uint32_t>(next);
    if (!end) {
      ++length;
      if (code == '\n') {
        ++line;
        offset = 0;
      } else {
        ++offset;
      }
    }
    // A later accepting state replaces an earlier one, so the longest match wins. If "1" and "1.5"
    // are accepted but "1." is not, the text "1.x" gives length 1 with 3 characters scanned.
    if (StateField(list, state, 2) & kFlagAccept) *best = Match{next, length, line, offset};
    // Without this stop, a state that moves to itself on the end of input would keep the walk
    // going forever.
    if (end) {
      *scanned = length;
      return true;
    }
  }
}

void TbLex::ReportInvalid(size_t scanned) {
  char text[kInvalidTextMax + 1];
  const size_t count = scanned < kInvalidTextMax ? scanned : kInvalidTextMax;
  const uint16_t* chars = m_consumer->Buffer() + m_consumer->LexemeStart();
  // Zero and codes from 0x100 up do not fit the narrow message text and show as a question mark.
  for (size_t i = 0; i < count; ++i) text[i] = chars[i] && chars[i] < 0x100 ? static_cast<char>(chars[i]) : '?';
  text[count] = '\0';
  InvalidToken(m_consumer->Line(), m_consumer->Offset(), text);
}

// Null means the end of input as well as a failure; with throwing off, Pending() tells them apart.
TbLexLexeme* TbLex::Next() {
  if (!HasTable() || !m_consumer) {
    Raise(107, "TbLex0107e: Table or consumer missing, required");
    return nullptr;
  }
  while (!m_ended) {
    m_consumer->BeginLexeme();
    // Taken before MoveTo, since the lexeme carries the position of its first character.
    const long line = m_consumer->Line();
    const long offset = m_consumer->Offset();
    const List& list = m_lists[static_cast<size_t>(m_listStack.back())];
    size_t scanned = 0;
    Match match;
    if (!LongestMatch(list, &match, &scanned)) return nullptr;
    if (match.state < 0) {
      if (scanned == 0) break;  // nothing left: the end of the line
      ReportInvalid(scanned);
      return nullptr;
    }
    const uint32_t state = static_cast<uint32_t>(match.state);
    // Characters the walk read beyond the last accepting state are not consumed; the next round
    // scans them again.
    m_consumer->MoveTo(m_consumer->LexemeStart() + match.length, match.line, match.offset);
    const int32_t token = static_cast<int32_t>(StateField(list, state, 0));
    // An empty match would not advance the consumer, so it ends the scan just as the end token
    // does.
    if (match.length == 0 || token == kEofToken) break;
    const uint32_t flags = StateField(list, state, 2);
    const long push = static_cast<long>(StateField(list, state, 1));
    // The pop comes before the push, so a rule with both flags replaces the current list: a stack
    // of 0, 2 that pushes 1 becomes 0, 1.
    if (flags & kFlagPop) PopList();
    if ((flags & kFlagPush) && !PushList(push)) return nullptr;
    // An ignored match has already made its stack changes, so the next round may use another list.
    if (flags & kFlagIgnore) continue;
    return Produce(list, match, line, offset);
  }
  m_ended = true;
  return nullptr;
}

TbLexLexeme* TbLex::Produce(const List& list, const Match& match, long line, long offset) {
  const uint32_t state = static_cast<uint32_t>(match.state);
  // The reference holds the lexeme through the steps that can fail, and Detach hands it to the
  // caller at the end.
  TbRef<TbLexLexeme> lexeme =
      TbRef<TbLexLexeme>::Adopt(MakeLexeme(static_cast<int32_t>(StateField(list, state, 0)), line, offset));
  if (!lexeme) return nullptr;
  // Next has already moved the consumer, so this needs LexemeStart to stay at the match's first
  // character until BeginLexeme.
  if (!lexeme->SetText(m_consumer->Buffer() + m_consumer->LexemeStart(), match.length,
                       m_consumer->Mode() == TbLexConsumer::kModeWide)) {
    // The error has to be taken over before the failed lexeme is let go.
    AdoptPending(*lexeme);
    return nullptr;
  }
  // A line-start rule that matched elsewhere in the line still gives a lexeme; the mark leaves the
  // decision to CompleteLexeme, which does nothing in this class.
  const bool awayFromLineStart = (StateField(list, state, 2) & kFlagLineStart) && offset != 0;
  CompleteLexeme(*lexeme, awayFromLineStart ? kMarkAwayFromLineStart : 0);
  ++m_lexemeCount;
  return lexeme.Detach();
}
