// The virtual-table slot of a virtual member function, for tests that pin
// the slot numbers of interfaces that cross library boundaries.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// Under the Itanium C++ ABI a pointer to a virtual member holds 1 + the
// slot's byte offset in the virtual table.
template <typename M>
size_t VtableSlot(M member) {
  struct Rep {
    uintptr_t ptr;
    ptrdiff_t adj;
  } rep;
  static_assert(sizeof(M) == sizeof(Rep));
  std::memcpy(&rep, &member, sizeof rep);
  EXPECT_EQ(rep.ptr & 1, 1u) << "not a virtual function";
  return (rep.ptr - 1) / sizeof(void*);
}
