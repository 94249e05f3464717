// Lists of objects with unique ids.
//
// I_CUList<T> is the interface that crosses library boundaries: entries are
// handed out as T*, walked with a built-in cursor, found by index or id. The
// list is reference-counted; a holder calls Release, never delete.
//
// C_CUCustomList<I,T,TI,owns> implements an interface I (I_CUList<TI> or one
// derived from it) over entries of class T, handed out as TI. When `owns` is
// non-zero the list destroys its entries when it is emptied or destroyed;
// otherwise the entries stay the caller's. The entry pointers are held in a
// vector with the given allocator (a list of a million entries may want its
// own memory), or in another storage that offers the vector operations the
// list uses (size, operator[], push_back, insert and erase at begin() plus
// an index, clear, range-for).
//
// The cursor is an index: -1 before the first entry, the count after the
// last. It starts before the first entry and every RemoveAll puts it back
// there, so walking a fresh or emptied list finds nothing.
#pragma once
#include "common/UniqueIDGenerator.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The base of every list entry and of every list: the entry's unique id,
// 0 until a list adds the entry.
class C_CUItem {
 public:
  uint32_t GetUniqueID() const { return m_uniqueId; }
  void SetUniqueID(uint32_t id) { m_uniqueId = id; }

 protected:
  uint32_t m_uniqueId = 0;
};

// The list interface, in slot order. No destructor slot: a list is released
// through Release.
template <typename T>
class I_CUList {
 public:
  // Number of entries.
  virtual int32_t GetCount() const = 0;
  // Cursor before the first entry.
  virtual void ResetToHead() = 0;
  // Cursor after the last entry; returns the count.
  virtual int32_t ResetToTail() = 0;
  // Moves the cursor forward and returns that entry; null (cursor left as
  // it is) when there is none.
  virtual T* GetNext() = 0;
  // Moves the cursor back and returns that entry, or null.
  virtual T* GetPrev() = 0;
  // Entry at a 0-based index; null when the index is below 0 or not below
  // the count.
  virtual T* GetAt(int32_t index) const = 0;
  // First entry with that unique id, or null.
  virtual T* FindById(uint32_t id) const = 0;
  // Reference count plus one; returns the new count.
  virtual int32_t AddRef() = 0;
  // Reference count minus one; the list destroys itself when the count
  // falls below 1. Returns the new count.
  virtual int32_t Release() = 0;

 protected:
  ~I_CUList() = default;
};

template <typename I, typename T, typename TI, int owns, typename Allocator = std::allocator<T*>,
          typename Storage = std::vector<T*, Allocator>>
class C_CUCustomList : public I, public C_CUItem {
 public:
  C_CUCustomList() = default;
  C_CUCustomList(const C_CUCustomList&) = delete;
  C_CUCustomList& operator=(const C_CUCustomList&) = delete;
  virtual ~C_CUCustomList() { RemoveAll(); }

  int32_t GetCount() const override { return static_cast<int32_t>(m_entries.size()); }
  void ResetToHead() override { m_cursor = -1; }
  int32_t ResetToTail() override {
    m_cursor = GetCount();
    return m_cursor;
  }
  TI* GetNext() override {
    if (m_cursor < -1 || m_cursor >= GetCount() - 1) return nullptr;
    return m_entries[static_cast<size_t>(++m_cursor)];
  }
  TI* GetPrev() override {
    if (m_cursor < 1 || m_cursor > GetCount()) return nullptr;
    return m_entries[static_cast<size_t>(--m_cursor)];
  }
  TI* GetAt(int32_t index) const override {
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_entries[static_cast<size_t>(index)];
  }
  TI* FindById(uint32_t id) const override {
    for (T* entry : m_entries) {
      if (static_cast<const C_CUItem*>(entry)->GetUniqueID() == id) return entry;
    }
    return nullptr;
  }
  int32_t AddRef() override { return ++m_refCount; }
  int32_t Release() override {
    int32_t count = --m_refCount;
    if (count < 1) delete this;
    return count;
  }

  // Appends the entry and gives it a new id, which is returned. A null
  // entry is refused (0). An owning list takes the entry over.
  uint32_t Add(T* entry) {
    if (!entry) return 0;
    uint32_t id = m_ids.Allocate();
    static_cast<C_CUItem*>(entry)->SetUniqueID(id);
    m_entries.push_back(entry);
    return id;
  }

  // Places the entry before the entry at index and gives it a new id.
  // Into an empty list only index 0 is accepted; otherwise the index must
  // lie in [0, count): an entry cannot be inserted after the last one. The
  // cursor stays on the same entry. Returns 1, or 0 (nothing changed) for a
  // refused index or a null entry.
  int InsertAt(int32_t index, T* entry) {
    if (!entry || index < 0) return 0;
    if (m_entries.empty() ? index != 0 : index >= GetCount()) return 0;
    static_cast<C_CUItem*>(entry)->SetUniqueID(m_ids.Allocate());
    m_entries.insert(m_entries.begin() + index, entry);
    if (index <= m_cursor) ++m_cursor;
    return 1;
  }

  // Takes the entry at index out, gives its id back and returns it; the
  // caller owns it then. Null for an index outside [0, count). The cursor
  // keeps its index (so a walk that removes the current entry skips the
  // next one), except that it goes to the tail when it is no longer below
  // the count.
  T* RemoveAt(int32_t index) {
    if (index < 0 || index >= GetCount()) return nullptr;
    T* entry = m_entries[static_cast<size_t>(index)];
    m_entries.erase(m_entries.begin() + index);
    m_ids.Release(static_cast<C_CUItem*>(entry)->GetUniqueID());
    if (m_cursor >= GetCount()) ResetToTail();
    return entry;
  }

  // Empties the list (an owning list destroys its entries), restarts the
  // ids at 1 and puts the cursor before the first entry.
  void RemoveAll() {
    if constexpr (owns != 0) {
      for (T* entry : m_entries) delete entry;
    }
    m_entries.clear();
    m_ids.Reset();
    m_cursor = -1;
  }

 protected:
  int32_t m_refCount = 1;
  int32_t m_ownsEntries = owns;
  Storage m_entries;
  int32_t m_cursor = -1;
  C_UniqueIDGenerator m_ids;
};

template <typename T, typename TI, int owns, typename Allocator = std::allocator<T*>>
class C_CUList : public C_CUCustomList<I_CUList<TI>, T, TI, owns, Allocator> {};
