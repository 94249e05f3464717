/*
 * Builds the binary parse tables for the productions of a description. MakeGrammar resolves names
 * to numbers and computes FIRST sets, Automaton builds the LR(0) states and then spreads
 * look-aheads through them until nothing changes, giving LALR(1) tables, and MakeTables turns the
 * states into actions and gotos. LayOut writes these as one little-endian image. The steps must
 * run in this order, as each relies on the finished result of the one before. Grammar faults and
 * conflicts end the build with a DescriptionError.
 */
#include "translator/grammar/ParserBuilder.h"

#include "translator/grammar/ImageWriter.h"

#include <algorithm>
#include <map>
#include <set>

namespace tablegen {

namespace {

constexpr uint32_t kMagic = 0x53535943;
constexpr int32_t kEof = -1;
constexpr int32_t kError = -2;
// An action word holds one of these bits, with the target state or production number below it: a
// shift to state 5 is 0x40000005 and a reduction by production 7 is 0x20000007.
constexpr uint32_t kShift = 1u << 30;
constexpr uint32_t kReduce = 1u << 29;
constexpr uint32_t kAccept = 1u << 28;
constexpr uint32_t kErrorShiftFlag = 2;
constexpr int32_t kStartSymbol = 0;

// Symbols: tokens by id (eof -1, %error -2), nonterminals by their table id
// (start 0), told apart by the set they are in.
struct Grammar {
  struct Rule {
    int line;
    int32_t lhs;
    std::vector<int32_t> rhs;
  };
  std::vector<Rule> rules;
  std::set<int32_t> nonterminals;
  std::map<int32_t, std::set<int32_t>> first;  // nonterminal -> FIRST
  // Nonterminals that can derive the empty text.
  std::set<int32_t> nullable;

  bool IsNonterminal(int32_t symbol) const { return nonterminals.count(symbol) != 0; }
};

// The three fixed names are tested first and so take precedence over declared symbols. The line
// serves only the error message.
int32_t SymbolOf(const Description& d, const std::string& name, int line) {
  if (name == "eof") return kEof;
  if (name == "%error") return kError;
  if (name == "start") return kStartSymbol;
  const auto nt = d.nonterminals.find(name);
  if (nt != d.nonterminals.end()) return static_cast<int32_t>(nt->second);
  const auto token = d.tokenIds.find(name);
  if (token != d.tokenIds.end()) return token->second;
  throw DescriptionError(line, "unknown symbol '" + name + "'");
}

// Repeats over all rules until a full pass adds nothing, because a FIRST set may depend on one
// that is filled later. For A -> B c with B nullable, FIRST(A) takes in FIRST(B) and then c; if B
// is not nullable, the scan stops at B.
void ComputeFirst(Grammar* g) {
  for (bool changed = true; changed;) {
    changed = false;
    for (const Grammar::Rule& rule : g->rules) {
      std::set<int32_t>& first = g->first[rule.lhs];
      bool allNullable = true;
      for (const int32_t symbol : rule.rhs) {
        const size_t before = first.size();
        if (g->IsNonterminal(symbol)) {
          first.insert(g->first[symbol].begin(), g->first[symbol].end());
        } else {
          first.insert(symbol);
        }
        changed |= first.size() != before;
        if (!g->IsNonterminal(symbol) || !g->nullable.count(symbol)) {
          allNullable = false;
          break;
        }
      }
      // Reached with allNullable still true for an empty right side too, which is how the first
      // nullable symbols are found.
      if (allNullable && g->nullable.insert(rule.lhs).second) changed = true;
    }
  }
}

Grammar MakeGrammar(const Description& d) {
  if (d.productions.empty()) throw DescriptionError(0, "no productions");
  Grammar g;
  g.nonterminals.insert(kStartSymbol);
  for (const auto& [name, id] : d.nonterminals) g.nonterminals.insert(static_cast<int32_t>(id));
  std::set<int32_t> defined;
  for (const Production& p : d.productions) {
    Grammar::Rule rule{p.line, SymbolOf(d, p.lhs, p.line), {}};
    if (!g.IsNonterminal(rule.lhs)) throw DescriptionError(p.line, "left side '" + p.lhs + "' is not a nonterminal");
    for (const std::string& name : p.rhs) rule.rhs.push_back(SymbolOf(d, name, p.line));
    defined.insert(rule.lhs);
    g.rules.push_back(rule);
  }
  // The fixed shape of production 0 is relied on later: MakeTables accepts at rule 0, dot 1, where
  // eof comes next.
  const Grammar::Rule& start = g.rules[0];
  if (start.lhs != kStartSymbol || start.rhs.size() != 2 || start.rhs[1] != kEof ||
      !g.IsNonterminal(start.rhs[0])) {
    throw DescriptionError(start.line, "production 0 must be 'start -> X eof'");
  }
  for (size_t i = 1; i < g.rules.size(); ++i) {
    const Grammar::Rule& rule = g.rules[i];
    if (rule.lhs == kStartSymbol) throw DescriptionError(rule.line, "only production 0 may have start on its left");
    for (const int32_t symbol : rule.rhs) {
      if (symbol == kEof || symbol == kStartSymbol) throw DescriptionError(rule.line, "eof and start belong to production 0 only");
      // Without a production the symbol could never be completed, and FirstAfter could find no
      // FIRST set for it.
      if (g.IsNonterminal(symbol) && !defined.count(symbol)) {
        throw DescriptionError(rule.line, "a nonterminal on the right side has no production");
      }
    }
  }
  ComputeFirst(&g);
  return g;
}

// A position in a production: dot counts the right-side symbols already passed. The ordering
// serves as the key order of ItemSet.
struct Item {
  uint32_t rule;
  uint32_t dot;
  bool operator<(const Item& o) const { return rule != o.rule ? rule < o.rule : dot < o.dot; }
  bool operator==(const Item& o) const { return rule == o.rule && dot == o.dot; }
};

using ItemSet = std::map<Item, std::set<int32_t>>;  // item -> look-aheads

// The state machine of the grammar. It keeps only the kernel of each state and recomputes closures
// on demand. Build must run before the accessors are used, and the grammar must outlive the
// object.
class Automaton {
 public:
  explicit Automaton(const Grammar& g) : m_g(g) {}

  void Build() {
    // The first item starts without look-aheads, since the end of input is an ordinary symbol of
    // production 0. With start -> X eof and X -> a, the states are 0 at the start, 1 after a, 2
    // after X and 3 after eof.
    m_kernels.push_back({{Item{0, 0}, {}}});
    // The vector grows inside the loop, so the bound is read afresh and states are reached by
    // index.
    for (size_t s = 0; s < m_kernels.size(); ++s) MakeTransitions(s);
    for (bool changed = true; changed;) {
      changed = false;
      for (size_t s = 0; s < m_kernels.size(); ++s) changed |= Propagate(s);
    }
  }

  size_t StateCount() const { return m_kernels.size(); }
  ItemSet Closure(size_t state) const { return Closed(m_kernels[state]); }
  const std::map<int32_t, uint32_t>& Transitions(size_t state) const { return m_transitions[state]; }
  // At the end of a production this gives 0, which is also the number of start, so callers have to
  // ask AtEnd as well.
  int32_t NextSymbol(const Item& item) const {
    const auto& rhs = m_g.rules[item.rule].rhs;
    return item.dot < rhs.size() ? rhs[item.dot] : 0;
  }
  bool AtEnd(const Item& item) const { return item.dot >= m_g.rules[item.rule].rhs.size(); }

 private:
  // The LR(1) closure: items B -> . gamma with FIRST(beta a) for each
  // A -> alpha . B beta [a].
  ItemSet Closed(const ItemSet& kernel) const {
    ItemSet set = kernel;
    for (bool changed = true; changed;) {
      changed = false;
      // Each pass walks a copy; items and look-aheads added during it are taken up by the next
      // pass.
      const ItemSet snapshot = set;
      for (const auto& [item, lookAheads] : snapshot) {
        if (AtEnd(item) || !m_g.IsNonterminal(NextSymbol(item))) continue;
        const std::set<int32_t> follow = FirstAfter(item, lookAheads);
        for (uint32_t r = 0; r < m_g.rules.size(); ++r) {
          if (m_g.rules[r].lhs != NextSymbol(item)) continue;
          const auto [target, added] = set.try_emplace(Item{r, 0});
          const size_t before = target->second.size();
          target->second.insert(follow.begin(), follow.end());
          // A new item counts as a change even when it brings no look-aheads. That happens while
          // the states are being made, when the kernels still have empty sets.
          changed |= added || target->second.size() != before;
        }
      }
    }
    return set;
  }

  // The tokens that can follow the symbol after the dot. The item's own look-aheads are added only
  // if everything behind that symbol can be empty: in start -> . X eof the result for X is just
  // eof.
  std::set<int32_t> FirstAfter(const Item& item, const std::set<int32_t>& lookAheads) const {
    std::set<int32_t> out;
    const auto& rhs = m_g.rules[item.rule].rhs;
    for (size_t i = item.dot + 1; i < rhs.size(); ++i) {
      if (!m_g.IsNonterminal(rhs[i])) {
        out.insert(rhs[i]);
        return out;
      }
      const auto& first = m_g.first.at(rhs[i]);
      out.insert(first.begin(), first.end());
      if (!m_g.nullable.count(rhs[i])) return out;
    }
    out.insert(lookAheads.begin(), lookAheads.end());
    return out;
  }

  // The LR(0) successors of a state, found in symbol order. The state
  // after eof is made as well (it holds no pair: eof is never shifted).
  void MakeTransitions(size_t state) {
    // Ordered by symbol, which makes state numbers repeatable; %error (-2) and eof (-1) come
    // first.
    std::map<int32_t, ItemSet> next;
    for (const auto& [item, lookAheads] : Closed(m_kernels[state])) {
      if (AtEnd(item)) continue;
      // Only creates the item. Its look-ahead set stays empty until Propagate fills it.
      next[NextSymbol(item)][Item{item.rule, item.dot + 1}];
    }
    m_transitions.resize(m_kernels.size());
    for (auto& [symbol, kernel] : next) {
      size_t target = 0;
      while (target < m_kernels.size() && !SameCore(m_kernels[target], kernel)) ++target;
      if (target == m_kernels.size()) m_kernels.push_back(kernel);
      m_transitions.resize(m_kernels.size());
      m_transitions[state][symbol] = static_cast<uint32_t>(target);
    }
  }

  // Compares items and ignores look-aheads. States that differ only in look-aheads are therefore
  // one state, which keeps the table small but can bring reduce/reduce conflicts that full LR(1)
  // would not have.
  static bool SameCore(const ItemSet& a, const ItemSet& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](const auto& x, const auto& y) { return x.first == y.first; });
  }

  // Passes the look-aheads of each closure item on to the same item, one dot further, in the
  // successor state. The result tells Build whether another round is needed; the sets only grow,
  // so the rounds come to an end.
  bool Propagate(size_t state) {
    bool changed = false;
    for (const auto& [item, lookAheads] : Closed(m_kernels[state])) {
      if (AtEnd(item) || NextSymbol(item) == kEof) continue;
      // The lookup cannot fail: the closure's items do not depend on look-aheads, so
      // MakeTransitions has recorded each symbol met here.
      const uint32_t target = m_transitions[state].at(NextSymbol(item));
      std::set<int32_t>& into = m_kernels[target][Item{item.rule, item.dot + 1}];
      const size_t before = into.size();
      into.insert(lookAheads.begin(), lookAheads.end());
      changed |= into.size() != before;
    }
    return changed;
  }

  const Grammar& m_g;
  std::vector<ItemSet> m_kernels;
  std::vector<std::map<int32_t, uint32_t>> m_transitions;
};

// Both maps are sorted by signed symbol number, and LayOut writes the pairs in that order.
struct StateTable {
  uint32_t flags = 0;
  std::map<int32_t, std::pair<uint32_t, int>> actions;  // token -> (value, line of the production)
  std::map<int32_t, uint32_t> gotos;                    // nonterminal -> state
};

std::string TokenText(const Description& d, int32_t token) {
  if (token == kEof) return "eof";
  if (token == kError) return "%error";
  const auto name = d.tokenNames.find(token);
  return name == d.tokenNames.end() ? std::to_string(token) : name->second;
}

void AddAction(const Description& d, StateTable* table, int32_t token, uint32_t value, int line, size_t state) {
  const auto [at, added] = table->actions.emplace(token, std::make_pair(value, line));
  // Several items may shift the same token to the same state, so an equal value is no conflict.
  if (added || at->second.first == value) return;
  const bool shiftReduce = (at->second.first & kShift) || (value & kShift);
  throw DescriptionError(line, std::string(shiftReduce ? "shift/reduce" : "reduce/reduce") + " conflict in state " +
                                   std::to_string(state) + " on '" + TokenText(d, token) +
                                   "' with the production at line " + std::to_string(at->second.second));
}

std::vector<StateTable> MakeTables(const Description& d, const Grammar& g, const Automaton& automaton) {
  std::vector<StateTable> tables(automaton.StateCount());
  for (size_t s = 0; s < tables.size(); ++s) {
    StateTable& table = tables[s];
    const ItemSet closure = automaton.Closure(s);
    // With the shifts entered first, a shift/reduce conflict is reported at the reduction's line
    // and names the shifting production as the other one.
    for (const auto& [item, lookAheads] : closure) {  // shifts first, then reductions
      const int32_t symbol = automaton.NextSymbol(item);
      if (automaton.AtEnd(item) || g.IsNonterminal(symbol) || symbol == kEof) continue;
      AddAction(d, &table, symbol, kShift | automaton.Transitions(s).at(symbol), g.rules[item.rule].line, s);
      if (symbol == kError) table.flags |= kErrorShiftFlag;
    }
    for (const auto& [item, lookAheads] : closure) {
      const int line = g.rules[item.rule].line;
      // Accepting is recorded as an action on eof instead of a shift. In the four-state example
      // state 2 accepts, and state 3 stays empty because its finished item has no look-aheads.
      if (item.rule == 0 && item.dot == 1) {
        AddAction(d, &table, kEof, kAccept, line, s);
      } else if (automaton.AtEnd(item)) {
        for (const int32_t token : lookAheads) AddAction(d, &table, token, kReduce | item.rule, line, s);
      }
    }
    for (const auto& [symbol, target] : automaton.Transitions(s)) {
      if (g.IsNonterminal(symbol)) table.gotos[symbol] = target;
    }
  }
  return tables;
}

// Writes a 20-byte header, the state offsets, the productions and then the state records. For 4
// states and 2 productions, the productions start at 20 + 16 = 36 and the first state at 36 + 16 =
// 52. The figures pointer must not be null.
std::vector<uint8_t> LayOut(const Grammar& g, const std::vector<StateTable>& tables, ParserFigures* figures) {
  const auto stateCount = static_cast<uint32_t>(tables.size());
  const uint32_t productionOffset = 20 + 4 * stateCount;
  const uint32_t firstState = productionOffset + 8 * static_cast<uint32_t>(g.rules.size());
  ImageWriter image;
  image.U32(kMagic);
  image.U16(static_cast<uint16_t>(g.rules.size()));
  image.U16(0);
  image.U32(stateCount);
  image.U32(firstState);
  image.U32(productionOffset);
  uint32_t at = firstState;
  *figures = ParserFigures{stateCount, 0, 0, 0};
  for (const StateTable& table : tables) {
    image.U32(at);
    // Must match the record written below: three words, then two per pair. A state with one action
    // and one goto takes 12 + 16 = 28 bytes, so after offset 52 the next one starts at 80.
    at += 12 + 8 * static_cast<uint32_t>(table.actions.size() + table.gotos.size());
    figures->actions += static_cast<uint32_t>(table.actions.size());
    figures->gotos += static_cast<uint32_t>(table.gotos.size());
  }
  for (const Grammar::Rule& rule : g.rules) {
    image.U32(static_cast<uint32_t>(rule.rhs.size()));
    image.U32(static_cast<uint32_t>(rule.lhs));
  }
  for (const StateTable& table : tables) {
    image.U32(table.flags);
    // The goto count comes before the action count, but the action pairs are written before the
    // goto pairs.
    image.U32(static_cast<uint32_t>(table.gotos.size()));
    image.U32(static_cast<uint32_t>(table.actions.size()));
    for (const auto& [token, action] : table.actions) {
      image.U32(action.first);
      image.U32(static_cast<uint32_t>(token));
    }
    for (const auto& [symbol, target] : table.gotos) {
      image.U32(target);
      image.U32(static_cast<uint32_t>(symbol));
    }
  }
  figures->bytes = image.Size();
  return image.Bytes();
}

}  // namespace

std::vector<uint8_t> BuildParserImage(const Description& description, ParserFigures* figures) {
  const Grammar grammar = MakeGrammar(description);
  Automaton automaton(grammar);
  automaton.Build();
  const std::vector<StateTable> tables = MakeTables(description, grammar, automaton);
  // Starts at 1 because production 0 ends in an accept and has no reduce action. The check catches
  // productions that cannot be reached from the start symbol.
  for (size_t r = 1; r < grammar.rules.size(); ++r) {
    bool reduced = false;
    for (const StateTable& table : tables) {
      for (const auto& [token, action] : table.actions) reduced |= action.first == (kReduce | r);
    }
    if (!reduced) throw DescriptionError(grammar.rules[r].line, "production is never reduced");
  }
  return LayOut(grammar, tables, figures);
}

}  // namespace tablegen
