// Memory for the large tables of a melody: the events of its tracks, their
// lists of event pointers and the display records, a million of each for a
// long file. Filling fresh memory costs a page fault per page, and faults
// are dear: a block of 512 KiB or more is mapped on its own, in whole huge
// pages, and asks for huge pages, so that it is filled at one fault per
// 2 MiB instead of one per 4 KiB. Clearing a huge page costs less than
// faulting in a quarter of it by small pages. Smaller blocks come from the
// heap.
#pragma once

#include <cstddef>
#include <new>

// A block of `size` bytes aligned for any object; null when there is no
// memory. Freed with FreeLargeBlock and the same size.
void* AllocateLargeBlock(size_t size);
void FreeLargeBlock(void* memory, size_t size);

// A standard allocator over those blocks, for the vector of a large table.
template <typename T>
struct S_LargeBlockAllocator {
  using value_type = T;
  S_LargeBlockAllocator() = default;
  template <typename U>
  S_LargeBlockAllocator(const S_LargeBlockAllocator<U>&) {}

  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* memory = AllocateLargeBlock(count * sizeof(T));
    if (!memory) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t count) { FreeLargeBlock(memory, count * sizeof(T)); }

  template <typename U>
  bool operator==(const S_LargeBlockAllocator<U>&) const {
    return true;
  }
};
