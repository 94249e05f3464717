/*
 * Keeps the values ascending and free of duplicates, so that both insertion and lookup can use
 * binary search.
 */
#include "translator/runtime/TbSetArray.h"

#include <algorithm>

TbSetArray::TbSetArray(size_t growth) : m_growth(growth) { m_values.reserve(kInitialRoom); }

bool TbSetArray::Insert(uint32_t value) {
  const auto at = std::lower_bound(m_values.begin(), m_values.end(), value);
  // Tested before the room, so a full set still accepts a value it holds.
  if (at != m_values.end() && *at == value) return true;
  if (m_values.size() == m_values.capacity()) {
    if (m_growth == 0) {
      Raise(1, "TbSetArray0001e: Set full");
      return false;
    }
    // Growing invalidates the iterator, so the place is carried over as an index.
    const size_t index = static_cast<size_t>(at - m_values.begin());
    m_values.reserve(m_values.capacity() + m_growth);
    m_values.insert(m_values.begin() + static_cast<long>(index), value);
    return true;
  }
  m_values.insert(at, value);
  return true;
}

bool TbSetArray::Contains(uint32_t value) const {
  return std::binary_search(m_values.begin(), m_values.end(), value);
}
