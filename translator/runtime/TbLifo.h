// A stack of plain values (the parser's stack of element pointers). It
// starts with room for 64 and grows by its growth step; with a step of 0 a
// full stack refuses ("TbLifo0001e: Stack full"). The room is kept when the
// stack is cleared, so that a parser reaches its deepest stack only once.
#pragma once

#include "translator/runtime/TbException.h"

#include <cstddef>
#include <cstring>
#include <type_traits>

template <typename T>
class TbLifo : public TbExceptionPresent {
  static_assert(std::is_trivially_copyable_v<T>, "TbLifo holds plain values");

 public:
  static constexpr size_t kInitialRoom = 64;
  static constexpr size_t kGrowth = 64;

  explicit TbLifo(size_t growth = kGrowth) : m_items(new T[kInitialRoom]), m_room(kInitialRoom), m_growth(growth) {}
  ~TbLifo() { delete[] m_items; }

  bool Push(T item) {
    if (m_count == m_room && !Grow()) return false;
    m_items[m_count++] = item;
    return true;
  }
  T Pop() {
    if (m_count == 0) {
      Raise(4, "TbLifo0004e: Cannot pop empty stack");
      return T{};
    }
    return m_items[--m_count];
  }
  T Top() {
    if (m_count == 0) {
      Raise(2, "TbLifo0002e: No top, stack empty");
      return T{};
    }
    return m_items[m_count - 1];
  }
  // The item at an index counted from the bottom (0).
  T At(size_t index) {
    if (index >= m_count) {
      Raise(3, "TbLifo0003e: Invalid index");
      return T{};
    }
    return m_items[index];
  }
  size_t Count() const { return m_count; }
  size_t Room() const { return m_room; }
  void Clear() { m_count = 0; }

 private:
  bool Grow() {
    if (m_growth == 0) {
      Raise(1, "TbLifo0001e: Stack full");
      return false;
    }
    T* items = new T[m_room + m_growth];
    std::memcpy(static_cast<void*>(items), m_items, m_count * sizeof(T));
    delete[] m_items;
    m_items = items;
    m_room += m_growth;
    return true;
  }

  T* m_items;
  size_t m_room;
  size_t m_growth;
  size_t m_count = 0;
};
