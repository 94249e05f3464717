// Lists of plain values, each with a unique id.
//
// The cursor follows the rules of the object lists (CUList.h): an index,
// -1 before the first element, the count after the last; it starts before
// the first element and RemoveAll puts it back there.
#pragma once
#include "common/UniqueIDGenerator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// One element of a list: its id and its value.
template <typename T>
struct S_CUElement {
  uint32_t id;
  T value;
};

// The element-list interface, in slot order. No destructor slot.
template <typename T>
class I_CUElementList {
 public:
  virtual int32_t GetCount() const = 0;
  virtual void ResetToHead() = 0;
  // Returns the count.
  virtual int32_t ResetToTail() = 0;
  // Each of the three readers returns 1 and writes the value (and the id,
  // when an id pointer is given), or returns 0 and writes nothing; a null
  // value pointer gives 0.
  virtual int GetNext(T* value, uint32_t* id = nullptr) = 0;
  virtual int GetPrev(T* value, uint32_t* id = nullptr) = 0;
  virtual int GetAt(int32_t index, T* value, uint32_t* id = nullptr) const = 0;
  // Appends the value with a new id (written when the pointer is given);
  // returns 1.
  virtual int Add(const T& value, uint32_t* id = nullptr) = 0;
  // Appends every value of the other list, in order, each with a new id of
  // this list; returns the number of values the other list held. A list
  // added to itself appends one copy of what it held at the call. A null
  // list adds nothing (0).
  virtual int32_t AddList(const I_CUElementList* other) = 0;

 protected:
  ~I_CUElementList() = default;
};

// The elements are held in a vector, or in another storage that offers the
// vector operations the list uses (size, operator[], push_back, insert and
// erase at begin() plus an index, clear).
template <typename T, typename Storage = std::vector<S_CUElement<T>>>
class C_CUElementList : public I_CUElementList<T> {
 public:
  C_CUElementList() = default;
  C_CUElementList(const C_CUElementList&) = default;
  C_CUElementList& operator=(const C_CUElementList&) = default;
  virtual ~C_CUElementList() = default;

  int32_t GetCount() const override { return static_cast<int32_t>(m_elements.size()); }
  void ResetToHead() override { m_cursor = -1; }
  int32_t ResetToTail() override {
    m_cursor = GetCount();
    return m_cursor;
  }
  int GetNext(T* value, uint32_t* id = nullptr) override {
    if (!value || m_cursor < -1 || m_cursor >= GetCount() - 1) return 0;
    return Read(++m_cursor, value, id);
  }
  int GetPrev(T* value, uint32_t* id = nullptr) override {
    if (!value || m_cursor < 1 || m_cursor > GetCount()) return 0;
    return Read(--m_cursor, value, id);
  }
  int GetAt(int32_t index, T* value, uint32_t* id = nullptr) const override {
    if (!value || index < 0 || index >= GetCount()) return 0;
    return Read(index, value, id);
  }
  int Add(const T& value, uint32_t* id = nullptr) override {
    uint32_t newId = m_ids.Allocate();
    m_elements.push_back(S_Element{newId, value});
    if (id) *id = newId;
    return 1;
  }
  int32_t AddList(const I_CUElementList<T>* other) override {
    if (!other) return 0;
    // The count is taken first, so that adding a list to itself ends.
    int32_t count = other->GetCount();
    for (int32_t i = 0; i < count; ++i) {
      T value{};
      if (other->GetAt(i, &value)) Add(value);
    }
    return count;
  }

  // Empties the list, restarts the ids at 1 and puts the cursor before the
  // first element.
  void RemoveAll() {
    m_elements.clear();
    m_ids.Reset();
    m_cursor = -1;
  }

 protected:
  using S_Element = S_CUElement<T>;

  int Read(int32_t index, T* value, uint32_t* id) const {
    const S_Element& element = m_elements[static_cast<size_t>(index)];
    *value = element.value;
    if (id) *id = element.id;
    return 1;
  }

  Storage m_elements;
  int32_t m_cursor = -1;
  C_UniqueIDGenerator m_ids;
};
