// A sorted set of unsigned values (token ids, eof and %error as their
// unsigned bit patterns). It starts with room for 64 and grows by its step;
// with a step of 0 a full set refuses ("TbSetArray0001e: Set full").
#pragma once

#include "translator/runtime/TbException.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class TbSetArray : public TbExceptionPresent {
 public:
  static constexpr size_t kInitialRoom = 64;
  static constexpr size_t kGrowth = 64;

  explicit TbSetArray(size_t growth = kGrowth);

  // Adds the value (once); false when the set is full.
  bool Insert(uint32_t value);
  bool Contains(uint32_t value) const;
  void Clear() { m_values.clear(); }
  size_t Count() const { return m_values.size(); }
  uint32_t At(size_t index) const { return m_values[index]; }

 private:
  std::vector<uint32_t> m_values;
  size_t m_growth;
};
