#include "engine/ProjectFileList.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

char FoldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// FNV-1a over the case-folded bytes.
uint32_t FoldedHash(std::string_view text) {
  uint32_t hash = 2166136261u;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(FoldCase(c));
    hash *= 16777619u;
  }
  return hash;
}

bool FoldedEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// The entries in order, each once in its first spelling: a later entry
// equal to an earlier one but for case adds nothing, so the one case-blind
// set answers both "already listed" and the final de-duplication. A new
// entry goes straight into the output list, which keeps its texts in place;
// the set is an open-addressed table of entry numbers with their hashes,
// eight bytes a slot and up to three quarters full, so that a large
// project's table stays small. A repeat costs one hash and, only when the
// hashes match, one comparison with the listed text.
class C_EntryList {
 public:
  explicit C_EntryList(C_CUStringList& list) : m_list(list) {}

  size_t Count() const { return m_count; }
  // Sizes the table for this many entries, so that it need not grow again
  // while they come in.
  void Reserve(size_t entries) {
    if (!Fits(entries, m_slots.size())) Rehash(entries);
  }
  void Add(const char* text) {
    const std::string_view entry = text ? text : "";
    Reserve(m_count + 1);
    Insert(entry, FoldedHash(entry));
  }
  // The texts in order. The table is sized for them all first; each text's
  // slot is fetched a few texts ahead of its turn, so that in a table larger
  // than the caches the look-ups overlap instead of waiting one by one.
  void AddAll(const std::vector<std::string>& texts) {
    Reserve(m_count + texts.size());
    constexpr size_t kAhead = 8;
    uint32_t hashes[kAhead];
    const size_t mask = m_slots.size() - 1;
    for (size_t i = 0; i < texts.size() + kAhead; ++i) {
      if (i >= kAhead) Insert(texts[i - kAhead].c_str(), hashes[i % kAhead]);
      if (i < texts.size()) {
        hashes[i % kAhead] = FoldedHash(texts[i].c_str());
        __builtin_prefetch(&m_slots[hashes[i % kAhead] & mask]);
      }
    }
  }

 private:
  struct S_Slot {
    uint32_t hash = 0;
    uint32_t number = 0;  // list index + 1; 0: free
  };

  static bool Fits(size_t entries, size_t slots) { return entries * 4 <= slots * 3; }
  // Lists the entry unless the table holds it already; the table has room.
  void Insert(std::string_view entry, uint32_t hash) {
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    for (; m_slots[at].number != 0; at = (at + 1) & mask) {
      const S_Slot& slot = m_slots[at];
      if (slot.hash == hash && FoldedEqual(m_list.GetAt(static_cast<int32_t>(slot.number - 1)), entry)) {
        return;
      }
    }
    m_list.Add(entry.data());
    m_slots[at] = {hash, static_cast<uint32_t>(++m_count)};
  }
  // A table of a power of two slots (at least 64) that fits this many
  // entries, holding every entry again.
  void Rehash(size_t entries) {
    size_t size = 64;
    while (!Fits(entries, size)) size *= 2;
    std::vector<S_Slot> slots(size);
    const size_t mask = size - 1;
    for (const S_Slot& slot : m_slots) {
      if (slot.number == 0) continue;
      size_t at = slot.hash & mask;
      while (slots[at].number != 0) at = (at + 1) & mask;
      slots[at] = slot;
    }
    m_slots.swap(slots);
  }

  C_CUStringList& m_list;
  size_t m_count = 0;
  std::vector<S_Slot> m_slots;
};

void Append(const std::function<void(std::vector<std::string>&)>& step, C_EntryList& entries) {
  if (!step) return;
  std::vector<std::string> files;
  step(files);
  entries.AddAll(files);
}

}  // namespace

void CollectProjectFiles(const ProjectFileSource& source, C_CUStringList& list) {
  list.RemoveAll();
  C_EntryList entries(list);
  std::vector<std::string> sources;
  if (source.folderFiles) source.folderFiles(0, sources);
  entries.AddAll(sources);
  if (source.projectMode == 2) {
    Append(source.cueWeaveFiles, entries);
  } else {
    // Each source's object, then what it includes that is not listed yet.
    // Once an eighth of the sources is done, the table is sized for the
    // rest at the rate seen so far, so that a large project's table is
    // built about once instead of doubling its way up.
    const size_t listedSources = entries.Count();
    const size_t sample = std::max<size_t>(sources.size() / 8, 1);
    std::vector<std::string> files;
    for (size_t i = 0; i < sources.size(); ++i) {
      if (i == sample) {
        const size_t perSample = entries.Count() - listedSources;
        entries.Reserve(entries.Count() + perSample * (sources.size() - i) / sample);
      }
      const char* file = sources[i].c_str();
      files.clear();
      if (source.objectOf) files.emplace_back(source.objectOf(file));
      if (source.includesOf) source.includesOf(file, files);
      entries.AddAll(files);  // an include listed already adds nothing
    }
  }
  for (int32_t kind : {1, 3}) {
    if (!source.folderFiles) break;
    std::vector<std::string> files;
    source.folderFiles(kind, files);
    entries.AddAll(files);
  }
  Append(source.resourceFiles, entries);
  Append(source.equationObjects, entries);
  Append(source.clockObject, entries);
  if (source.synthesisLibrary) entries.Add(source.synthesisLibrary().GetText());
  Append(source.linkLibraries, entries);
  if (source.fixedCodeCopy) {
    const C_CUString fixedCopy = source.fixedCodeCopy();
    if (!fixedCopy.empty()) entries.Add(fixedCopy.GetText());
  }
}
