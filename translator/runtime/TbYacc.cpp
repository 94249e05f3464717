#include "translator/runtime/TbYacc.h"

#include <new>

void TbYaccLexemeCache::PopFront() {
  if (Empty()) return;
  TbLexLexeme* lexeme = m_entries[m_head++].lexeme;
  if (Empty()) {
    m_entries.clear();  // keeps the room
    m_head = 0;
  }
  if (lexeme) lexeme->Release();
}

void TbYaccLexemeCache::Clear() {
  while (!Empty()) PopFront();
}

TbYacc::~TbYacc() { Reset(); }

void TbYacc::Accept() {}

TbYaccStackElement* TbYacc::NewStackElement() {
  auto* element = new (std::nothrow) TbYaccStackElement();
  if (!element) RaiseOutOfStorage();
  return element;
}

void TbYacc::OnShift(TbYaccStackElement&) {}

int TbYacc::OnError() { return 1; }

void TbYacc::Reduce(uint32_t) {}

void TbYacc::Reset() {
  while (m_stack.Count()) PopElement();
  m_lookAheads.Clear();
  m_sawEof = false;
  m_reductions = 0;
  m_reduceLength = 0;
  m_recovered = false;
  m_shiftedSinceRecovery = false;
}

bool TbYacc::PushElement(uint32_t state, int32_t symbol, TbLexLexeme* lexeme, intptr_t value) {
  TbRef<TbYaccStackElement> element = TbRef<TbYaccStackElement>::Adopt(NewStackElement());
  if (!element) return false;
  element->Set(state, symbol, lexeme, value);
  if (!m_stack.Push(element.Get())) {
    AdoptPending(m_stack);
    return false;
  }
  element.Detach();  // the stack holds the reference now
  return true;
}

void TbYacc::PopElement() { m_stack.Pop()->Release(); }

uint32_t TbYacc::TopState() { return m_stack.Top()->State(); }

// Reads the next look-ahead; the end of the input becomes eof (-1), and
// reading again after eof is an error.
bool TbYacc::NextLexeme() {
  if (m_sawEof) {
    Raise(103, "TbYacc0103e: Attempted read past eof");
    return false;
  }
  TbLexLexeme* lexeme = m_lex->Next();
  if (!lexeme) {
    if (AdoptPending(*m_lex)) return false;
    m_sawEof = true;
    m_lookAheads.Push(kEofToken, nullptr);
    return true;
  }
  m_lookAheads.Push(lexeme->Token(), lexeme);
  return true;
}

bool TbYacc::Advance() {
  m_lookAheads.PopFront();
  return !m_lookAheads.Empty() || NextLexeme();
}

uint32_t TbYacc::LookupAction(uint32_t state, int32_t token) const {
  const uint32_t count = m_table->ActionCount(state);
  for (uint32_t i = 0; i < count; ++i) {
    const TbYaccTable::Pair pair = m_table->Action(state, i);
    if (pair.symbol == token) return pair.value;
  }
  return kNoAction;
}

int64_t TbYacc::Goto(uint32_t state, uint32_t symbol) {
  const uint32_t count = m_table->GotoCount(state);
  for (uint32_t i = 0; i < count; ++i) {
    const TbYaccTable::Pair pair = m_table->Goto(state, i);
    if (static_cast<uint32_t>(pair.symbol) == symbol) return pair.value;
  }
  Raise(107, "TbYacc0107e: Invalid goto on %ld", static_cast<long>(symbol));
  return -1;
}

TbYaccStackElement* TbYacc::ElementFromProduction(long index) {
  if (index < 0 || index >= static_cast<long>(m_reduceLength)) {
    Raise(108, "TbYacc0108e: Invalid index on elementFromProduction, %ld", index);
    return nullptr;
  }
  return m_stack.At(m_stack.Count() - m_reduceLength + static_cast<size_t>(index));
}

// Between two shifts a correct table reduces at most the stack and chains
// of empty and unit productions, and grows the stack by fewer empty
// nonterminals than it has states and productions.
void TbYacc::RestartReductionCount() {
  const size_t states = m_table->StateCount();
  const size_t productions = m_table->ProductionCount();
  m_reductions = 0;
  m_reductionLimit = m_stack.Count() + states * (productions + 1);
  m_depthLimit = m_stack.Count() + states + productions;
}

bool TbYacc::ShiftTo(uint32_t state) {
  const TbYaccLexemeCache::Entry& lookAhead = m_lookAheads.Front();
  if (!PushElement(state, lookAhead.token, lookAhead.lexeme, 0)) return false;
  OnShift(*m_stack.Top());
  m_shiftedSinceRecovery = true;
  RestartReductionCount();
  return Advance();
}

bool TbYacc::ReduceBy(uint32_t production) {
  const uint32_t length = m_table->ProductionLength(production);
  if (++m_reductions > m_reductionLimit || length >= m_stack.Count()) {
    Raise(102, "TbYacc0102e: Parse failed, invalid table");
    return false;
  }
  m_reduceLength = length;
  m_reductionValue = 0;
  Reduce(production);
  m_reduceLength = 0;
  if (Pending()) return false;
  for (uint32_t i = 0; i < length; ++i) PopElement();
  if (m_stack.Count() >= m_depthLimit) {
    Raise(102, "TbYacc0102e: Parse failed, invalid table");
    return false;
  }
  const uint32_t lhs = m_table->ProductionLhs(production);
  const int64_t next = Goto(TopState(), lhs);
  if (next < 0) return false;
  return PushElement(static_cast<uint32_t>(next), static_cast<int32_t>(lhs), nullptr, m_reductionValue);
}

int TbYacc::Parse() {
  if (!m_table || !m_table->Loaded()) {
    Raise(109, "TbYacc0109e: setTable missing, required");
    return 1;
  }
  if (!m_lex) {
    Raise(110, "TbYacc0110e: setLex missing, required");
    return 1;
  }
  Reset();
  ClearPending();
  if (!PushElement(0, 0, nullptr, 0) || !NextLexeme()) return 1;
  RestartReductionCount();
  for (;;) {
    const uint32_t action = LookupAction(TopState(), LookAhead());
    bool goesOn = true;
    if (action == kNoAction) {
      goesOn = OnError() == 0 && !Pending();
    } else if (action & TbYaccTable::kShift) {
      goesOn = ShiftTo(action & TbYaccTable::kTargetMask);
    } else if (action & TbYaccTable::kReduce) {
      goesOn = ReduceBy(action & TbYaccTable::kTargetMask);
    } else if (action & TbYaccTable::kAccept) {
      Accept();
      return 0;
    } else {
      // Resolve entries are not part of the tables this parser reads.
      Raise(102, "TbYacc0102e: Parse failed, invalid table");
      goesOn = false;
    }
    if (!goesOn) return 1;
  }
}

// The state nearest the top that shifts %error, and the stack depth that
// keeps it.
bool TbYacc::FindErrorShift(size_t* keep, uint32_t* errorState) {
  for (size_t i = m_stack.Count(); i-- > 0;) {
    const uint32_t action = LookupAction(m_stack.At(i)->State(), kErrorToken);
    if (action != kNoAction && (action & TbYaccTable::kShift)) {
      *keep = i + 1;
      *errorState = action & TbYaccTable::kTargetMask;
      return true;
    }
  }
  return false;
}

// Recovery: find the state that the %error shift will enter; skip
// look-aheads until one that state can act on; pop to the state that
// shifts %error and shift it. The set comes from the state entered, not
// from every state on the stack: a token that only a deeper state can take
// (a keyword the start state acts on) would otherwise stop the skipping,
// fail again in the state entered and recover the same way for ever.
int TbYacc::RecoverError() {
  if (!m_table || !m_lex || m_stack.Count() == 0 || m_lookAheads.Empty()) {
    Raise(105, "TbYacc0105e: Error token failed, no valid token");
    return 1;
  }
  size_t keep = 0;
  uint32_t errorState = 0;
  if (!FindErrorShift(&keep, &errorState)) {
    Raise(105, "TbYacc0105e: Error token failed, no valid token");
    return 1;
  }
  m_recoverySet.Clear();
  const uint32_t count = m_table->ActionCount(errorState);
  for (uint32_t i = 0; i < count; ++i) {
    if (!m_recoverySet.Insert(static_cast<uint32_t>(m_table->Action(errorState, i).symbol))) {
      AdoptPending(m_recoverySet);
      return 1;
    }
  }
  // The same look-ahead failed again before anything was shifted: it
  // cannot be taken after %error either.
  bool dropLookAhead = m_recovered && !m_shiftedSinceRecovery;
  while (dropLookAhead || !m_recoverySet.Contains(static_cast<uint32_t>(LookAhead()))) {
    if (LookAhead() == kEofToken) {
      Raise(106, "TbYacc0106e: Error token failed, eof");
      return 1;
    }
    if (!Advance()) return 1;
    dropLookAhead = false;
  }
  while (m_stack.Count() > keep) PopElement();
  if (!PushElement(errorState, kErrorToken, nullptr, 0)) return 1;
  m_recovered = true;
  m_shiftedSinceRecovery = false;
  RestartReductionCount();
  return 0;
}
