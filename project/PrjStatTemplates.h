// What every kind of build statistic and every statistics list shares.
//
// C_PrjStatInfoBase<I, kFaceId, M> is one statistic with two faces: the
// main part M (I_PrjStatResUIDInfo, or I_PrjStatResUIDInfoEx for the kinds
// whose own face lacks the source-reference getters) and the kind's
// interface I, which the lists hand out. QueryInterface converts between
// them: kFaceId gives the face, 3 the main part. A statistic keeps seven
// values and a text for its users, its source references (sorted, no pair
// twice), its address ranges (owned) and a pointer to the project's
// source-file list (not owned, may be null), with which it registers as it
// gains references to new files and from which it detaches as it loses
// its last reference to a file.
//
// C_PrjStatInfoListBase<IL, T, TI> owns statistics of class T, hands them
// out as TI and keeps them ascending by T's sort key; it finds them by T's
// find key (by binary search when the two keys are the same text), and
// drops a statistic when its last source reference goes. The statistics
// sit in the shared storage of PrjStatSortedSeq.h, so that a sorted
// insertion, a look-up and a removal each take logarithmic time however
// long the list grows. A kind found by its sort key (whose key never
// changes) is also looked up by hash while its list is in order: the list
// counts its neighbours that stand out of order as entries come and go,
// and while there are none the first statistic of each key in list order,
// which the binary search would find, is kept by key. A list that a caller
// put out of order is searched by halving as before, and indexed afresh
// once it is in order again.
//
// A kind's class T provides: a constructor (key, source-file list);
// SortKeyText() and FindKeyText(); kFindBySortKey, true when the list
// order is also the order of the find key.
#pragma once
#include "common/CUList.h"
#include "common/CUString.h"
#include "common/SrcFileLineList.h"
#include "interfaces/hub/PrjStat.h"
#include "platform/Path.h"
#include "project/PrjStatAddrRange.h"
#include "project/PrjStatKeyIndex.h"
#include "project/PrjStatSortedSeq.h"
#include "project/PrjStatSrcFileInfo.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string_view>

template <typename I, int32_t kFaceId, typename M = I_PrjStatResUIDInfo>
class C_PrjStatInfoBase : public M, public C_CUItem, public I {
 public:
  explicit C_PrjStatInfoBase(C_PrjStatSrcFileInfoList* srcFiles) : m_srcFiles(srcFiles) {}
  // The copy that a list's Clone makes: the values, the source references,
  // copies of the ranges and the source-file list pointer; the text starts
  // empty, the id is 0 and the copy is registered with no source file.
  C_PrjStatInfoBase(const C_PrjStatInfoBase& other);
  C_PrjStatInfoBase& operator=(const C_PrjStatInfoBase&) = delete;
  virtual ~C_PrjStatInfoBase() = default;

  // Both faces.
  int32_t QueryInterface(int32_t id, void** out);

  // The main part.
  int32_t GetValue6() { return m_value6; }
  int32_t SetValue6(int32_t value) { return m_value6 = value; }
  int32_t GetValue1() { return m_value1; }
  int32_t SetValue1(int32_t value) { return m_value1 = value; }
  int32_t GetValue2() { return m_value2; }
  int32_t SetValue2(int32_t value) { return m_value2 = value; }
  int32_t GetValue3() { return m_value3; }
  int32_t SetValue3(int32_t value) { return m_value3 = value; }
  int32_t GetValue4() { return m_value4; }
  int32_t SetValue4(int32_t value) { return m_value4 = value; }
  int32_t GetValue5() { return m_value5; }
  int32_t SetValue5(int32_t value) { return m_value5 = value; }
  void ClearAddrRanges() { m_ranges.RemoveAll(); }
  int32_t CreateAddrRange(const char* name, uint32_t startBank, uint32_t startAddress,
                          uint32_t endBank, uint32_t endAddress);
  I_CUList<I_PrjStatAddrRange>* GetAddrRangeList() { return &m_ranges; }
  const char* GetText() { return m_text.GetText(); }
  void SetText(const char* text) { m_text = text; }

  // Shared by every kind's face (and by the extended main part).
  int32_t GetSrcFileCount() { return m_srcFiles ? m_srcFiles->GetCount() : 0; }
  uint32_t GetId() { return m_uniqueId; }
  int32_t SetValue7(int32_t value) { return m_value7 = value; }
  int32_t GetValue7() { return m_value7; }
  C_SrcFileLineList* GetSourceRefs() { return &m_sourceRefs; }
  int32_t AddSourceRef(const char* file, uint32_t line);
  int32_t RemoveSourceRef(const char* file, uint32_t line);
  int32_t RemoveAllSourceRefs();

  bool HasSourceRefs() const { return m_sourceRefs.GetCount() > 0; }
  C_PrjStatSrcFileInfoList* GetSrcFileList() const { return m_srcFiles; }
  I* Face() { return this; }

 private:
  // Keeps the statistics between processes, ranges and their ids with them.
  friend class C_HubSnapshot;

  // The values and the source references first: the walks over a whole
  // list read them, and they share the statistic's first cache lines.
  int32_t m_value1 = 0;
  int32_t m_value2 = 1;
  int32_t m_value3 = 0;
  int32_t m_value4 = 0;
  int32_t m_value5 = 0;
  int32_t m_value6 = 0;
  int32_t m_value7 = 0;
  C_SrcFileLineList m_sourceRefs;
  C_CUString m_text;
  C_PrjStatAddrRangeList m_ranges;
  C_PrjStatSrcFileInfoList* m_srcFiles;
};

template <typename I, int32_t kFaceId, typename M>
C_PrjStatInfoBase<I, kFaceId, M>::C_PrjStatInfoBase(const C_PrjStatInfoBase& other)
    : M(),
      C_CUItem(),
      I(),
      m_value1(other.m_value1),
      m_value2(other.m_value2),
      m_value3(other.m_value3),
      m_value4(other.m_value4),
      m_value5(other.m_value5),
      m_value6(other.m_value6),
      m_value7(other.m_value7),
      m_sourceRefs(other.m_sourceRefs),
      m_srcFiles(other.m_srcFiles) {
  for (int32_t i = 0; i < other.m_ranges.GetCount(); ++i) {
    auto* copy = new (std::nothrow)
        C_PrjStatAddrRange(*static_cast<const C_PrjStatAddrRange*>(other.m_ranges.GetAt(i)));
    if (copy) m_ranges.Add(copy);
  }
}

template <typename I, int32_t kFaceId, typename M>
int32_t C_PrjStatInfoBase<I, kFaceId, M>::QueryInterface(int32_t id, void** out) {
  if (!out) return 0;
  if (id == kFaceId) {
    *out = static_cast<I*>(this);
    return 1;
  }
  if (id == kPrjStatMainPartId) {
    *out = static_cast<I_PrjStatResUIDInfo*>(this);
    return 1;
  }
  *out = nullptr;
  return 0;
}

template <typename I, int32_t kFaceId, typename M>
int32_t C_PrjStatInfoBase<I, kFaceId, M>::CreateAddrRange(const char* name, uint32_t startBank,
                                                          uint32_t startAddress, uint32_t endBank,
                                                          uint32_t endAddress) {
  auto* range = new (std::nothrow)
      C_PrjStatAddrRange(name, startBank, startAddress, endBank, endAddress);
  if (!range) return 0;
  m_ranges.Add(range);
  return 1;
}

template <typename I, int32_t kFaceId, typename M>
int32_t C_PrjStatInfoBase<I, kFaceId, M>::AddSourceRef(const char* file, uint32_t line) {
  if (!file) return 0;
  int added = m_sourceRefs.AddLine(file, line, 1);
  if (!m_srcFiles) return added;
  return m_srcFiles->AddStat(file, Face());
}

template <typename I, int32_t kFaceId, typename M>
int32_t C_PrjStatInfoBase<I, kFaceId, M>::RemoveSourceRef(const char* file, uint32_t line) {
  if (!m_sourceRefs.RemoveLine(file, line)) return 0;
  if (m_sourceRefs.HasFile(file)) return 1;
  // A free-standing statistic has no source files to detach from; the pair
  // is gone, which is what the caller asked for.
  if (!m_srcFiles) return 1;
  return m_srcFiles->DetachStat(file, Face());
}

template <typename I, int32_t kFaceId, typename M>
int32_t C_PrjStatInfoBase<I, kFaceId, M>::RemoveAllSourceRefs() {
  if (m_srcFiles) {
    for (int32_t i = 0; i < m_sourceRefs.GetCount(); ++i) {
      if (!m_srcFiles->DetachStat(m_sourceRefs.GetAt(i)->GetFileName(), Face())) return 0;
    }
  }
  m_sourceRefs.RemoveAll();
  return 1;
}

// The first value of a list's change count (C_PrjStatInfoListBase::
// GetChangeCount): each list starts its count in a range of its own, so
// that no two lists of a process, one destroyed and one made after it at
// the same address included, ever show the same count.
inline uint64_t PrjStatFirstChangeCount() {
  static std::atomic<uint64_t> lists{0};
  return (lists.fetch_add(1, std::memory_order_relaxed) + 1) << 32;
}

template <typename IL, typename T, typename TI>
class C_PrjStatInfoListBase
    : public C_CUCustomList<IL, T, TI, 1, std::allocator<T*>, C_PrjStatSeq<T*>> {
  using Entries = C_CUCustomList<IL, T, TI, 1, std::allocator<T*>, C_PrjStatSeq<T*>>;

 public:
  C_PrjStatInfoListBase(const char* name, C_PrjStatSrcFileInfoList* srcFiles)
      : m_srcFiles(srcFiles), m_name(name), m_changes(PrjStatFirstChangeCount()) {}

  const char* GetListName() const { return m_name.GetText(); }
  C_PrjStatSrcFileInfoList* GetSrcFileList() const { return m_srcFiles; }

  TI* FindOrAdd(const char* key, const char* file, uint32_t line);
  int32_t Remove(const char* key);
  int32_t RemoveSourceRef(const char* key, const char* file, uint32_t line);
  int32_t Insert(T* stat);
  int32_t InsertBetween(T* stat, int32_t low, int32_t high);

  // The first statistic in list order whose find key equals the key; null
  // for a null key or when there is none.
  T* FindByKey(const char* key) const;
  // Removes and destroys, from the last to the first, every statistic that
  // has no source reference left (the hub's source-file removal); returns
  // how many went.
  int32_t RemoveUnreferenced();

  // A count that moves on with every change of the list's members or
  // their order: while it stays, every look-up answers as before.
  uint64_t GetChangeCount() const { return m_changes; }

  // The list's own ways in and out, which keep the look-up by hash up to
  // date; they hide the plain list's.
  uint32_t Add(T* stat);
  int InsertAt(int32_t index, T* stat);
  T* RemoveAt(int32_t index);
  void RemoveAll();

 protected:
  // Index of the first statistic whose sort key is not below the text.
  int32_t LowerBoundBySortKey(const char* text) const;
  // The same for a list in order (no neighbours out of order): the index
  // of the last statistic found or placed, and the one after it, are tried
  // first, so that keys taken in key order (a list made again, or emptied,
  // from the first key to the last) are placed and found with a compare or
  // two instead of a search.
  int32_t LowerBoundInOrder(const char* text) const;
  int32_t IndexOfKey(const char* key) const;
  // Takes the statistic at index out (its id given back) and destroys it.
  void DestroyAt(int32_t index) { delete this->RemoveAt(index); }
  // Appends a copy of every statistic of this list to the other list, in
  // order (for Clone).
  template <typename L>
  L* CloneInto(L* copy) const;

  C_PrjStatSrcFileInfoList* m_srcFiles;
  C_CUString m_name;
  // Goes up with every statistic that comes into the list or leaves it
  // (every insertion and removal passes the four ways above), and with
  // whatever a kind counts besides (GetChangeCount).
  uint64_t m_changes;

 private:
  using KeyIndex = C_PrjStatKeyIndex<T>;

  const char* SortKeyAt(int32_t index) const {
    return this->m_entries[static_cast<size_t>(index)]->SortKeyText();
  }
  // Whether the entries at a and b (a before b) stand out of order.
  bool OutOfOrder(int32_t a, int32_t b) const {
    return platform::CompareNoCase(SortKeyAt(a), SortKeyAt(b)) > 0;
  }
  // After an entry came in at index, before one goes from index.
  void NoteEntered(int32_t index);
  void NoteLeaving(int32_t index);
  // The first statistic of the key, from the hash; for a list in order.
  T* FirstOfKey(const char* key) const;

  // Whether index (in [0, count]) is the lower bound of the text in a
  // list in order: the entry before it is below the text, its own not.
  bool IsLowerBound(int32_t index, const char* text) const {
    return (index == 0 || platform::CompareNoCase(SortKeyAt(index - 1), text) < 0) &&
           (index == this->GetCount() || platform::CompareNoCase(SortKeyAt(index), text) >= 0);
  }

  // Neighbours out of order, for the kinds found by sort key.
  int32_t m_outOfOrder = 0;
  // The index LowerBoundInOrder gave last (a guess for the next one: any
  // change may have moved it).
  mutable int32_t m_lastBound = 0;
  // Key -> the first statistic of that key in list order; the keys are
  // views of the statistics' own keys. Left empty and marked stale while
  // the list is out of order.
  mutable KeyIndex m_byKey;
  mutable bool m_byKeyStale = false;
};

template <typename IL, typename T, typename TI>
uint32_t C_PrjStatInfoListBase<IL, T, TI>::Add(T* stat) {
  const int32_t index = this->GetCount();
  uint32_t id = Entries::Add(stat);
  if (id) {
    ++m_changes;
    NoteEntered(index);
  }
  return id;
}

template <typename IL, typename T, typename TI>
int C_PrjStatInfoListBase<IL, T, TI>::InsertAt(int32_t index, T* stat) {
  int inserted = Entries::InsertAt(index, stat);
  if (inserted) {
    ++m_changes;
    NoteEntered(index);
  }
  return inserted;
}

template <typename IL, typename T, typename TI>
T* C_PrjStatInfoListBase<IL, T, TI>::RemoveAt(int32_t index) {
  if (index >= 0 && index < this->GetCount()) {
    ++m_changes;
    NoteLeaving(index);
  }
  return Entries::RemoveAt(index);
}

template <typename IL, typename T, typename TI>
void C_PrjStatInfoListBase<IL, T, TI>::RemoveAll() {
  Entries::RemoveAll();
  ++m_changes;
  m_byKey.Clear();
  m_outOfOrder = 0;
  m_byKeyStale = false;
}

template <typename IL, typename T, typename TI>
void C_PrjStatInfoListBase<IL, T, TI>::NoteEntered(int32_t index) {
  if constexpr (T::kFindBySortKey) {
    const int32_t count = this->GetCount();
    const bool hasPrev = index > 0;
    const bool hasNext = index + 1 < count;
    // The pair that the entry came between, and the two it makes.
    if (hasPrev && hasNext && OutOfOrder(index - 1, index + 1)) --m_outOfOrder;
    if (hasPrev && OutOfOrder(index - 1, index)) ++m_outOfOrder;
    if (hasNext && OutOfOrder(index, index + 1)) ++m_outOfOrder;
    if (m_byKeyStale) return;
    if (m_outOfOrder > 0) {
      m_byKey.Clear();
      m_byKeyStale = true;
      return;
    }
    // In order, an entry of a key stands first among its equals unless the
    // one before it has the same key.
    if (hasPrev && platform::CompareNoCase(SortKeyAt(index - 1), SortKeyAt(index)) == 0) return;
    T* stat = this->m_entries[static_cast<size_t>(index)];
    m_byKey.Put(std::string_view(stat->SortKeyText()), stat);
  }
}

template <typename IL, typename T, typename TI>
void C_PrjStatInfoListBase<IL, T, TI>::NoteLeaving(int32_t index) {
  if constexpr (T::kFindBySortKey) {
    const int32_t count = this->GetCount();
    const bool hasPrev = index > 0;
    const bool hasNext = index + 1 < count;
    if (hasPrev && OutOfOrder(index - 1, index)) --m_outOfOrder;
    if (hasNext && OutOfOrder(index, index + 1)) --m_outOfOrder;
    if (hasPrev && hasNext && OutOfOrder(index - 1, index + 1)) ++m_outOfOrder;
    if (m_byKeyStale) return;
    // In order, the first of a key that goes hands over to the next entry
    // when that has the same key.
    T* stat = this->m_entries[static_cast<size_t>(index)];
    if (!m_byKey.EraseIfGives(std::string_view(stat->SortKeyText()), stat)) return;
    if (hasNext && platform::CompareNoCase(SortKeyAt(index + 1), stat->SortKeyText()) == 0) {
      T* next = this->m_entries[static_cast<size_t>(index + 1)];
      m_byKey.Put(std::string_view(next->SortKeyText()), next);
    }
  }
}

template <typename IL, typename T, typename TI>
T* C_PrjStatInfoListBase<IL, T, TI>::FirstOfKey(const char* key) const {
  if (m_byKeyStale) {
    // Back in order after a caller disturbed it: index every key afresh.
    m_byKey.Clear();
    for (int32_t i = 0; i < this->GetCount(); ++i) {
      if (i > 0 && platform::CompareNoCase(SortKeyAt(i - 1), SortKeyAt(i)) == 0) continue;
      T* stat = this->m_entries[static_cast<size_t>(i)];
      m_byKey.Put(std::string_view(stat->SortKeyText()), stat);
    }
    m_byKeyStale = false;
  }
  return m_byKey.Find(std::string_view(key));
}

template <typename IL, typename T, typename TI>
int32_t C_PrjStatInfoListBase<IL, T, TI>::LowerBoundBySortKey(const char* text) const {
  return PrjStatLowerBound(text, this->GetCount(), [this](int32_t i) {
    return this->m_entries[static_cast<size_t>(i)]->SortKeyText();
  });
}

template <typename IL, typename T, typename TI>
int32_t C_PrjStatInfoListBase<IL, T, TI>::LowerBoundInOrder(const char* text) const {
  const int32_t count = this->GetCount();
  for (int32_t guess : {m_lastBound, m_lastBound + 1}) {
    if (guess >= 0 && guess <= count && IsLowerBound(guess, text)) return m_lastBound = guess;
  }
  return m_lastBound = LowerBoundBySortKey(text);
}

template <typename IL, typename T, typename TI>
int32_t C_PrjStatInfoListBase<IL, T, TI>::IndexOfKey(const char* key) const {
  if (!key) return -1;
  if constexpr (T::kFindBySortKey) {
    // A key that the list in order does not hold needs no search.
    if (m_outOfOrder == 0 && !FirstOfKey(key)) return -1;
    // In order, the lower bound is the first of the key. Out of order (a
    // caller placed an entry through InsertBetween) a halving search can
    // miss it, so the walk below finds the first in list order.
    if (m_outOfOrder == 0) {
      const int32_t index = LowerBoundInOrder(key);
      if (index < this->GetCount() &&
          platform::CompareNoCase(this->m_entries[static_cast<size_t>(index)]->FindKeyText(), key) == 0) {
        return index;
      }
      return -1;
    }
  }
  for (size_t i = 0; i < this->m_entries.size(); ++i) {
    if (platform::CompareNoCase(this->m_entries[i]->FindKeyText(), key) == 0) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

template <typename IL, typename T, typename TI>
T* C_PrjStatInfoListBase<IL, T, TI>::FindByKey(const char* key) const {
  if constexpr (T::kFindBySortKey) {
    if (key && m_outOfOrder == 0) return FirstOfKey(key);
  }
  int32_t index = IndexOfKey(key);
  return index < 0 ? nullptr : this->m_entries[static_cast<size_t>(index)];
}

template <typename IL, typename T, typename TI>
TI* C_PrjStatInfoListBase<IL, T, TI>::FindOrAdd(const char* key, const char* file, uint32_t line) {
  if (!key) return nullptr;
  T* stat = FindByKey(key);
  if (!stat) {
    stat = new (std::nothrow) T(key, m_srcFiles);
    if (!stat) return nullptr;
    if (!Insert(stat)) {
      delete stat;
      return nullptr;
    }
  }
  if (file) stat->AddSourceRef(file, line);
  return stat;
}

template <typename IL, typename T, typename TI>
int32_t C_PrjStatInfoListBase<IL, T, TI>::Remove(const char* key) {
  int32_t index = IndexOfKey(key);
  if (index < 0) return 0;
  if (!this->m_entries[static_cast<size_t>(index)]->RemoveAllSourceRefs()) return 0;
  DestroyAt(index);
  return 1;
}

template <typename IL, typename T, typename TI>
int32_t C_PrjStatInfoListBase<IL, T, TI>::RemoveSourceRef(const char* key, const char* file,
                                                          uint32_t line) {
  if (!key || !file) return 0;
  int32_t index = IndexOfKey(key);
  if (index < 0) return 0;
  T* stat = this->m_entries[static_cast<size_t>(index)];
  if (!stat->RemoveSourceRef(file, line)) return 0;
  if (!stat->HasSourceRefs()) DestroyAt(index);
  return 1;
}

template <typename IL, typename T, typename TI>
int32_t C_PrjStatInfoListBase<IL, T, TI>::Insert(T* stat) {
  if (!stat) return 0;
  int32_t count = this->GetCount();
  if (count == 0) return this->Add(stat) != 0;
  const char* key = stat->SortKeyText();
  if (platform::CompareNoCase(key, this->m_entries.front()->SortKeyText()) <= 0) {
    return this->InsertAt(0, stat);
  }
  if (platform::CompareNoCase(key, this->m_entries.back()->SortKeyText()) > 0) {
    return this->Add(stat) != 0;
  }
  if constexpr (T::kFindBySortKey) {
    // In order, the halving between the first and the last entry ends at
    // the lower bound, which is inside (0, count) here: the halving is
    // asked for that step alone.
    if (m_outOfOrder == 0) {
      const int32_t at = LowerBoundInOrder(key);
      return InsertBetween(stat, at - 1, at);
    }
  }
  return InsertBetween(stat, 0, count - 1);
}

template <typename IL, typename T, typename TI>
int32_t C_PrjStatInfoListBase<IL, T, TI>::InsertBetween(T* stat, int32_t low, int32_t high) {
  if (!stat || low < 0 || high >= this->GetCount() || low >= high) return 0;
  int32_t at = PrjStatBisect(stat->SortKeyText(), low, high, [this](int32_t i) {
    return this->m_entries[static_cast<size_t>(i)]->SortKeyText();
  });
  return this->InsertAt(at, stat);
}

template <typename IL, typename T, typename TI>
int32_t C_PrjStatInfoListBase<IL, T, TI>::RemoveUnreferenced() {
  int32_t removed = 0;
  const size_t waiting = this->m_ids.WaitingCount();
  for (int32_t i = this->GetCount() - 1; i >= 0; --i) {
    if (this->m_entries[static_cast<size_t>(i)]->HasSourceRefs()) continue;
    DestroyAt(i);
    ++removed;
  }
  // The statistics of a source that is translated again are made again in
  // the order they were made first: each gets back the id it had, and the
  // names made from the ids (an unnamed equation's) stay what they were.
  this->m_ids.HandOutSmallestFirst(this->m_ids.WaitingCount() - waiting);
  return removed;
}

template <typename IL, typename T, typename TI>
template <typename L>
L* C_PrjStatInfoListBase<IL, T, TI>::CloneInto(L* copy) const {
  if (!copy) return nullptr;
  for (const T* stat : this->m_entries) {
    T* statCopy = new (std::nothrow) T(*stat);
    if (!statCopy) {
      copy->Release();
      return nullptr;
    }
    copy->Add(statCopy);
  }
  return copy;
}
