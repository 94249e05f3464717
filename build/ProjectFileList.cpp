#include "build/ProjectFileList.h"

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
// set answers both "already listed" and the final de-duplication. The kept
// texts share one buffer and the set is an open-addressed table of their
// numbers, so that an entry costs no allocation of its own and a repeat
// costs one hash and one comparison.
class C_EntryList {
 public:
  void Add(const char* text) {
    const std::string_view entry = text ? text : "";
    if ((m_entries.size() + 1) * 2 > m_slots.size()) Grow();
    const uint32_t hash = FoldedHash(entry);
    const size_t mask = m_slots.size() - 1;
    size_t at = hash & mask;
    for (; m_slots[at].number != 0; at = (at + 1) & mask) {
      const S_Slot& slot = m_slots[at];
      if (slot.hash == hash && FoldedEqual(Text(slot.number - 1), entry)) return;
    }
    m_entries.push_back({m_text.size(), entry.size()});
    m_text.append(entry).push_back('\0');
    m_slots[at] = {hash, static_cast<uint32_t>(m_entries.size())};
  }
  void AddAll(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) Add(text.c_str());
  }

  void WriteTo(C_CUStringList& list) const {
    for (const S_Entry& entry : m_entries) list.Add(m_text.c_str() + entry.start);
  }

 private:
  struct S_Entry {
    size_t start, length;
  };
  struct S_Slot {
    uint32_t hash = 0;
    uint32_t number = 0;  // entry index + 1; 0: free
  };

  std::string_view Text(size_t index) const {
    return std::string_view(m_text.data() + m_entries[index].start, m_entries[index].length);
  }
  // Doubles the table (at least 64 slots) and enters every entry again.
  void Grow() {
    std::vector<S_Slot> slots(std::max<size_t>(64, m_slots.size() * 2));
    const size_t mask = slots.size() - 1;
    for (const S_Slot& slot : m_slots) {
      if (slot.number == 0) continue;
      size_t at = slot.hash & mask;
      while (slots[at].number != 0) at = (at + 1) & mask;
      slots[at] = slot;
    }
    m_slots.swap(slots);
  }

  std::string m_text;  // the kept texts, each ended by a NUL
  std::vector<S_Entry> m_entries;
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
  C_EntryList entries;
  std::vector<std::string> sources;
  if (source.folderFiles) source.folderFiles(0, sources);
  entries.AddAll(sources);
  if (source.projectMode == 2) {
    Append(source.cueWeaveFiles, entries);
  } else {
    // Each source's object, then what it includes that is not listed yet.
    std::vector<std::string> includes;
    for (const std::string& file : sources) {
      if (source.objectOf) entries.Add(source.objectOf(file.c_str()).GetText());
      if (!source.includesOf) continue;
      includes.clear();
      source.includesOf(file.c_str(), includes);
      entries.AddAll(includes);  // an include listed already adds nothing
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
  entries.WriteTo(list);
}
