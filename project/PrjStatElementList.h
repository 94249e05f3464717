// An element list that the statistics keep in order themselves: the id list
// of a resource statistic (ascending ids) and the lists of statistics that
// a source file refers to (ascending keys). Besides the element list's own
// operations it inserts before an index, takes an element out, and finds a
// value.
//
// The elements sit in the statistics lists' shared storage, which inserts
// and takes out at any index in logarithmic time (a source file may refer
// to thousands of statistics); a short list that is never long, such as
// the id list, may keep a vector instead.
#pragma once
#include "common/CUElementList.h"
#include "project/PrjStatSortedSeq.h"

#include <cstddef>
#include <cstdint>

template <typename T, typename Storage = C_PrjStatSeq<S_CUElement<T>>>
class C_PrjStatElementList : public C_CUElementList<T, Storage> {
 public:
  // The value read straight from the array; index in [0, count).
  const T& ValueAt(int32_t index) const { return this->m_elements[static_cast<size_t>(index)].value; }

  // Index of the first element equal to the value, or -1.
  int32_t IndexOf(const T& value) const {
    int32_t index = 0;
    for (const auto& element : this->m_elements) {
      if (element.value == value) return index;
      ++index;
    }
    return -1;
  }

  // Places the value before the element at index with a new id; index
  // equal to the count appends. The cursor stays on the same element.
  // 1, or 0 for an index outside [0, count].
  int InsertAt(int32_t index, const T& value) {
    m_placedInOrderOnly = false;
    return Place(index, value);
  }
  // Appends the value with a new id (and every value of a list added,
  // through this).
  int Add(const T& value, uint32_t* id = nullptr) override {
    m_placedInOrderOnly = false;
    return Base::Add(value, id);
  }
  void RemoveAll() {
    Base::RemoveAll();
    m_placedInOrderOnly = true;
  }

  // InsertAt for an owner that keeps the list ascending by a key of its
  // values and gives the index that order asks for.
  int PlaceInOrder(int32_t index, const T& value) { return Place(index, value); }
  // Whether every value came in through PlaceInOrder since the list was
  // made or emptied: the list is then in its owner's order for certain
  // (taking values out keeps that order), and holds no value twice when
  // the owner places a value only when it is not there.
  bool PlacedInOrderOnly() const { return m_placedInOrderOnly; }
  // Where the owner last placed or took out a value: a guess for its next
  // place, which any change may have moved (always in [0, count]).
  int32_t LastPlace() const { return m_lastPlace < this->GetCount() ? m_lastPlace : this->GetCount(); }
  void NoteLastPlace(int32_t index) { m_lastPlace = index; }

  // Takes the element at index out and gives its id back. As in the object
  // lists, the cursor keeps its index, or goes to the tail when it is no
  // longer below the count. 1, or 0 for an index outside [0, count).
  int RemoveAt(int32_t index) {
    if (index < 0 || index >= this->GetCount()) return 0;
    this->m_ids.Release(this->m_elements[static_cast<size_t>(index)].id);
    this->m_elements.erase(this->m_elements.begin() + index);
    if (this->m_cursor >= this->GetCount()) this->ResetToTail();
    return 1;
  }

 private:
  using Base = C_CUElementList<T, Storage>;

  int Place(int32_t index, const T& value) {
    if (index < 0 || index > this->GetCount()) return 0;
    uint32_t id = this->m_ids.Allocate();
    this->m_elements.insert(this->m_elements.begin() + index, {id, value});
    if (index <= this->m_cursor) ++this->m_cursor;
    return 1;
  }

  bool m_placedInOrderOnly = true;
  int32_t m_lastPlace = 0;
};
