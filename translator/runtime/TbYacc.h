// The table-driven LR parser.
//
// Parse pulls lexemes from a TbLex, keeps a stack of elements (state,
// symbol, lexeme, semantic value) and calls Reduce for every production it
// reduces; the reduce action reads the right-hand side through
// ElementFromProduction. Accept is taken on the eof look-ahead; eof is
// never shifted. Errors go to OnError, which here gives up; C_Yacc
// recovers with the %error token.
//
// A damaged table cannot make it loop: the reductions between two shifts,
// and the stack they grow, are bounded (a table whose reductions never
// shift fails with 0102e), and
// an error that comes back at the same look-ahead before any token was
// shifted drops that look-ahead before recovering again.
#pragma once

#include "translator/runtime/TbException.h"
#include "translator/runtime/TbLex.h"
#include "translator/runtime/TbLifo.h"
#include "translator/runtime/TbRef.h"
#include "translator/runtime/TbSetArray.h"
#include "translator/runtime/TbYaccTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TbYaccStackElement : public TbRefCount, public TbExceptionPresent {
 public:
  TbYaccStackElement() = default;

  uint32_t State() const { return m_state; }
  // The token or nonterminal the element stands for (%error: -2).
  int32_t Symbol() const { return m_symbol; }
  // The shifted lexeme; null for a nonterminal, %error and eof.
  TbLexLexeme* Lexeme() const { return m_lexeme.Get(); }
  intptr_t Value() const { return m_value; }

  void Set(uint32_t state, int32_t symbol, TbLexLexeme* lexeme, intptr_t value) {
    m_state = state;
    m_symbol = symbol;
    m_lexeme = TbRef<TbLexLexeme>(lexeme);
    m_value = value;
  }

 private:
  uint32_t m_state = 0;
  int32_t m_symbol = 0;
  TbRef<TbLexLexeme> m_lexeme;
  intptr_t m_value = 0;
};

// Look-ahead lexemes read but not yet taken, first in first out. Holds one
// reference to each (an eof entry has none). Room for 32 at the start.
class TbYaccLexemeCache {
 public:
  static constexpr size_t kInitialRoom = 32;
  struct Entry {
    int32_t token;
    TbLexLexeme* lexeme;
  };

  TbYaccLexemeCache() { m_entries.reserve(kInitialRoom); }
  ~TbYaccLexemeCache() { Clear(); }
  TbYaccLexemeCache(const TbYaccLexemeCache&) = delete;
  TbYaccLexemeCache& operator=(const TbYaccLexemeCache&) = delete;

  // Takes over the caller's reference.
  void Push(int32_t token, TbLexLexeme* lexeme) { m_entries.push_back(Entry{token, lexeme}); }
  bool Empty() const { return m_head == m_entries.size(); }
  size_t Count() const { return m_entries.size() - m_head; }
  const Entry& Front() const { return m_entries[m_head]; }
  void PopFront();
  void Clear();

 private:
  std::vector<Entry> m_entries;
  size_t m_head = 0;
};

class TbYacc : public TbExceptionPresent {
 public:
  static constexpr int32_t kEofToken = -1;
  static constexpr int32_t kErrorToken = -2;
  static constexpr uint32_t kNoAction = 0xFFFFFFFF;

  TbYacc() = default;
  virtual ~TbYacc();

  // Called when the parse accepts.
  virtual void Accept();
  // A new stack element with one reference (owned by the stack).
  virtual TbYaccStackElement* NewStackElement();
  // Sees every element shifted.
  virtual void OnShift(TbYaccStackElement& element);
  // No action for the look-ahead: 0 when the parse can go on, 1 to give up.
  virtual int OnError();
  // The reduce action of a production, before its elements are popped.
  virtual void Reduce(uint32_t production);

  // Not owned.
  void SetTable(const TbYaccTable* table) { m_table = table; }
  void SetLex(TbLex* lex) { m_lex = lex; }
  const TbYaccTable* Table() const { return m_table; }
  TbLex* Lex() const { return m_lex; }

  // 0 accepted, 1 failed.
  int Parse();
  // The first action of the state for the token, in table order;
  // kNoAction when it has none.
  uint32_t LookupAction(uint32_t state, int32_t token) const;
  // The goto of the state on a nonterminal; -1 (and 0107e) when none.
  int64_t Goto(uint32_t state, uint32_t symbol);
  // Element `index` (from 0) of the right-hand side being reduced.
  TbYaccStackElement* ElementFromProduction(long index);
  // Error recovery with %error: 0 recovered, 1 not (the error raised).
  int RecoverError();
  // Drops the stack and the look-aheads; the next Parse starts afresh.
  void Reset();

  size_t StackDepth() const { return m_stack.Count(); }
  // Sets the semantic value of the nonterminal being reduced.
  void SetReductionValue(intptr_t value) { m_reductionValue = value; }

 private:
  bool PushElement(uint32_t state, int32_t symbol, TbLexLexeme* lexeme, intptr_t value);
  void PopElement();
  uint32_t TopState();
  bool NextLexeme();
  bool Advance();
  int32_t LookAhead() const { return m_lookAheads.Front().token; }
  void RestartReductionCount();
  bool ShiftTo(uint32_t state);
  bool ReduceBy(uint32_t production);
  bool FindErrorShift(size_t* keep, uint32_t* errorState);

  const TbYaccTable* m_table = nullptr;
  TbLex* m_lex = nullptr;
  TbLifo<TbYaccStackElement*> m_stack;
  TbYaccLexemeCache m_lookAheads;
  TbSetArray m_recoverySet;
  bool m_sawEof = false;
  // Reductions since the last shift, and their bound.
  size_t m_reductions = 0;
  size_t m_reductionLimit = 0;
  size_t m_depthLimit = 0;
  // The right-hand side being reduced.
  uint32_t m_reduceLength = 0;
  intptr_t m_reductionValue = 0;
  // Recovery: whether a token was shifted since the last %error shift.
  bool m_recovered = false;
  bool m_shiftedSinceRecovery = false;
};
