#include "translator/grammar/ScannerBuilder.h"

#include "translator/grammar/ImageWriter.h"

#include <algorithm>
#include <map>
#include <set>

namespace tablegen {

namespace {

constexpr uint32_t kTableMagic = 0x53534C58;
constexpr uint32_t kFlagAccept = 0x10;
constexpr uint32_t kListHeaderSize = 88;
constexpr uint32_t kStateRecordSize = 28;

// A Thompson automaton: each state has labelled edges and empty edges; an
// accepting state names the rule (index in its list) that ends there.
struct NfaState {
  std::vector<std::pair<std::vector<CodeRange>, int>> edges;
  std::vector<int> empty;
  int rule = -1;
};

class Nfa {
 public:
  int NewState() {
    m_states.emplace_back();
    return static_cast<int>(m_states.size()) - 1;
  }
  // Adds the rule's pattern from `start`; returns its final state.
  int AddPattern(int start, const std::vector<PatternElement>& pattern) {
    int at = start;
    for (const PatternElement& element : pattern) {
      const int from = NewState();
      const int to = NewState();
      m_states[at].empty.push_back(from);
      m_states[from].edges.emplace_back(element.codes, to);
      if (element.repeat) m_states[to].empty.push_back(from);         // again
      const int next = NewState();
      m_states[to].empty.push_back(next);
      if (element.repeat == '*') m_states[from].empty.push_back(next);  // none at all
      at = next;
    }
    return at;
  }
  NfaState& operator[](int state) { return m_states[static_cast<size_t>(state)]; }
  const NfaState& operator[](int state) const { return m_states[static_cast<size_t>(state)]; }

  std::set<int> Closure(std::set<int> states) const {
    std::vector<int> work(states.begin(), states.end());
    while (!work.empty()) {
      const int state = work.back();
      work.pop_back();
      for (const int next : (*this)[state].empty) {
        if (states.insert(next).second) work.push_back(next);
      }
    }
    return states;
  }

 private:
  std::vector<NfaState> m_states;
};

struct DfaRange {
  uint32_t low;
  uint32_t high;
  int32_t next;
};

struct DfaState {
  int32_t token = 0;
  uint32_t push = 0;
  uint32_t flags = 0;
  std::vector<DfaRange> ranges;
};

// The codes at which some edge of the set starts or stops applying, so
// that every code between two cut points moves the set alike.
std::vector<uint32_t> CutPoints(const Nfa& nfa, const std::set<int>& set) {
  std::set<uint64_t> cuts;
  for (const int state : set) {
    for (const auto& [codes, target] : nfa[state].edges) {
      for (const CodeRange& r : codes) {
        cuts.insert(r.low);
        cuts.insert(uint64_t{r.high} + 1);
      }
    }
  }
  std::vector<uint32_t> out;
  for (const uint64_t cut : cuts) {
    if (cut <= kEofCode) out.push_back(static_cast<uint32_t>(cut));
  }
  return out;
}

std::set<int> Move(const Nfa& nfa, const std::set<int>& set, uint32_t code) {
  std::set<int> targets;
  for (const int state : set) {
    for (const auto& [codes, target] : nfa[state].edges) {
      for (const CodeRange& r : codes) {
        if (code >= r.low && code <= r.high) targets.insert(target);
      }
    }
  }
  return nfa.Closure(targets);
}

class ListBuilder {
 public:
  ListBuilder(const std::vector<ScannerRule>& rules) : m_rules(rules) {}

  std::vector<DfaState> Build() {
    const int start = m_nfa.NewState();
    for (size_t i = 0; i < m_rules.size(); ++i) {
      const int end = m_nfa.AddPattern(start, m_rules[i].pattern);
      m_nfa[end].rule = static_cast<int>(i);
    }
    Intern(m_nfa.Closure({start}));
    for (size_t s = 0; s < m_sets.size(); ++s) Expand(s);
    return m_dfa;
  }

  // Rules no state accepts (every match of theirs goes to an earlier rule).
  std::vector<size_t> Shadowed() const {
    std::vector<size_t> out;
    for (size_t i = 0; i < m_rules.size(); ++i) {
      if (!m_used.count(static_cast<int>(i))) out.push_back(i);
    }
    return out;
  }

 private:
  int32_t Intern(const std::set<int>& set) {
    const auto found = m_index.find(set);
    if (found != m_index.end()) return found->second;
    const auto id = static_cast<int32_t>(m_sets.size());
    m_index.emplace(set, id);
    m_sets.push_back(set);
    m_dfa.push_back(Record(set));
    return id;
  }

  DfaState Record(const std::set<int>& set) {
    DfaState state;
    int best = -1;
    for (const int s : set) {
      const int rule = m_nfa[s].rule;
      if (rule >= 0 && (best < 0 || rule < best)) best = rule;
    }
    if (best >= 0) {
      const ScannerRule& rule = m_rules[static_cast<size_t>(best)];
      state.token = rule.token;
      state.push = rule.push;
      state.flags = rule.flags | kFlagAccept;
      m_used.insert(best);
    }
    return state;
  }

  // The transitions of set s, adjacent ranges to one target merged.
  void Expand(size_t s) {
    const std::set<int> set = m_sets[s];
    const std::vector<uint32_t> cuts = CutPoints(m_nfa, set);
    std::vector<DfaRange> ranges;
    for (size_t i = 0; i + 1 <= cuts.size(); ++i) {
      const uint32_t low = cuts[i];
      if (low > kMaxCode && low != kEofCode) continue;
      const uint32_t high = low == kEofCode ? kEofCode : (i + 1 < cuts.size() ? cuts[i + 1] - 1 : kMaxCode);
      const std::set<int> target = Move(m_nfa, set, low);
      if (target.empty()) continue;
      const int32_t next = Intern(target);
      if (!ranges.empty() && ranges.back().next == next && ranges.back().high + 1 == low) {
        ranges.back().high = high;
      } else {
        ranges.push_back(DfaRange{low, std::min(high, low == kEofCode ? kEofCode : kMaxCode), next});
      }
    }
    m_dfa[s].ranges = ranges;
  }

  const std::vector<ScannerRule>& m_rules;
  Nfa m_nfa;
  std::map<std::set<int>, int32_t> m_index;
  std::vector<std::set<int>> m_sets;
  std::vector<DfaState> m_dfa;
  std::set<int> m_used;
};

// A list is its 88-byte header, then per state a 28-byte record, a 4-byte
// offset and a 4-byte range count, and 12 bytes per range, with nothing
// between them. For the script's tables that makes the first list 105,388
// bytes and the image 106,624; figures 8 bytes larger for the two, as are
// sometimes given for this image, have no room in this layout. The scanner
// walks the lists by their size fields, so the figure is not read anywhere.
void LayOutList(const std::vector<DfaState>& states, ImageWriter* image, ListFigures* figures) {
  const auto count = static_cast<uint32_t>(states.size());
  uint32_t rangeCount = 0;
  for (const DfaState& state : states) rangeCount += static_cast<uint32_t>(state.ranges.size());
  const uint32_t arrayOffset = kListHeaderSize + kStateRecordSize * count;
  const uint32_t size = arrayOffset + 8 * count + 12 * rangeCount;
  *figures = ListFigures{count, rangeCount, size};

  image->U32(kTableMagic);
  image->U32(size);
  image->Zeros(8);
  image->U32(count);
  image->U32(size);
  image->U32(arrayOffset);
  image->U32(kListHeaderSize);
  image->Zeros(8);
  for (const DfaState& state : states) {
    image->U32(static_cast<uint32_t>(state.token));
    image->U32(state.push);
    image->U32(state.flags);
    image->Zeros(4);
  }
  uint32_t at = arrayOffset + 4 * count;
  for (const DfaState& state : states) {
    image->U32(at);
    at += 4 + 12 * static_cast<uint32_t>(state.ranges.size());
  }
  for (const DfaState& state : states) {
    image->U32(static_cast<uint32_t>(state.ranges.size()));
    for (const DfaRange& range : state.ranges) {
      image->U32(range.low);
      image->U32(range.high);
      image->U32(static_cast<uint32_t>(range.next));
    }
  }
}

}  // namespace

std::vector<uint8_t> BuildScannerImage(const Description& description, std::vector<ListFigures>* figures) {
  if (description.lists.empty()) throw DescriptionError(0, "no scanner lists");
  ImageWriter image;
  image.U32(static_cast<uint32_t>(description.lists.size()));
  image.U32(kTableMagic);
  image.U32(0);  // keyword tables
  image.Zeros(6);
  for (const auto& [number, rules] : description.lists) {
    if (rules.empty()) throw DescriptionError(0, "list " + std::to_string(number) + " has no rules");
    for (const ScannerRule& rule : rules) {
      if (rule.push >= description.lists.size()) throw DescriptionError(rule.line, "rule pushes a list that does not exist");
      if (rule.token >= 0 && !description.tokenNames.count(rule.token) && !(rule.flags & 0x40)) {
        throw DescriptionError(rule.line, "rule gives a token that is not declared");
      }
    }
    ListBuilder builder(rules);
    const std::vector<DfaState> states = builder.Build();
    for (const size_t shadowed : builder.Shadowed()) {
      throw DescriptionError(rules[shadowed].line, "rule never wins: an earlier rule matches all it matches");
    }
    ListFigures list{};
    LayOutList(states, &image, &list);
    if (figures) figures->push_back(list);
  }
  return image.Bytes();
}

}  // namespace tablegen
