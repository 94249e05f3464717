// The look-up by key of the statistics lists: key text (without regard to
// case) -> one statistic.
//
// An open-addressed table of slots that hold the key's hash, a view of the
// key (the statistic's own text, which must stay in place while it is in
// the table) and the statistic. A look-up reads its slot and then the key
// it compares, where a node map reads a bucket, a node before the one it
// wants and that node first: a list of tens of thousands of statistics is
// looked up hundreds of thousands of times in a build, and at that size
// each of those reads is a cache miss. Linear probing; a removal moves the
// slots after it back, so that no slot is ever left marked as removed.
#pragma once
#include "platform/Path.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

template <typename T>
class C_PrjStatKeyIndex {
 public:
  // The statistic of the key, or null.
  T* Find(std::string_view key) const {
    if (m_count == 0) return nullptr;
    const size_t at = FindSlot(key, platform::NoCaseHash{}(key));
    return m_slots[at].stat;
  }

  // The key now gives this statistic (and this view of the key), whether
  // it gave another or none.
  void Put(std::string_view key, T* stat) {
    if ((m_count + 1) * 2 > m_slots.size()) Grow();
    const size_t hash = platform::NoCaseHash{}(key);
    S_Slot& slot = m_slots[FindSlot(key, hash)];
    if (!slot.stat) ++m_count;
    slot = S_Slot{hash, key.data(), key.size(), stat};
  }

  // Takes the key out when it gives this statistic; true when it did.
  bool EraseIfGives(std::string_view key, const T* stat) {
    if (m_count == 0) return false;
    size_t at = FindSlot(key, platform::NoCaseHash{}(key));
    if (!m_slots[at].stat || m_slots[at].stat != stat) return false;
    // Each later slot of the run that its home would still reach through
    // the gap moves back into it.
    const size_t mask = m_slots.size() - 1;
    for (size_t next = (at + 1) & mask; m_slots[next].stat; next = (next + 1) & mask) {
      const size_t home = m_slots[next].hash & mask;
      const bool reaches = at <= next ? (home <= at || home > next) : (home <= at && home > next);
      if (reaches) {
        m_slots[at] = m_slots[next];
        at = next;
      }
    }
    m_slots[at] = S_Slot{};
    --m_count;
    return true;
  }

  void Clear() {
    m_slots.clear();
    m_count = 0;
  }

  size_t Size() const { return m_count; }

 private:
  struct S_Slot {
    size_t hash = 0;
    const char* text = nullptr;
    size_t length = 0;
    T* stat = nullptr;  // null: the slot is free
  };

  // The slot that holds the key, or the free slot where it would go.
  size_t FindSlot(std::string_view key, size_t hash) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const S_Slot& slot = m_slots[at];
      if (!slot.stat) return at;
      if (slot.hash == hash &&
          platform::NoCaseEqual{}(std::string_view(slot.text, slot.length), key)) {
        return at;
      }
    }
  }

  void Grow() {
    std::vector<S_Slot> old;
    old.swap(m_slots);
    m_slots.assign(old.empty() ? 16 : old.size() * 2, S_Slot{});
    m_count = 0;
    for (const S_Slot& slot : old) {
      if (!slot.stat) continue;
      m_slots[FindSlot(std::string_view(slot.text, slot.length), slot.hash)] = slot;
      ++m_count;
    }
  }

  std::vector<S_Slot> m_slots;  // a power of two of them, at most half in use
  size_t m_count = 0;
};
