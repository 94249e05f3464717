// Memory for large tables that are filled once: the events of a melody's
// tracks, their lists of event pointers, the display records and action
// events (a million of each for a long file), and the bodies of an object
// file's sections. Filling fresh memory costs a page fault per page, and
// faults are dear: a block of 512 KiB or more is mapped on its own, in
// whole huge pages, and asks for huge pages, so that it is filled at one
// fault per 2 MiB instead of one per 4 KiB. Clearing a huge page costs less
// than faulting in a quarter of it by small pages. Smaller blocks come from
// the heap.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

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

// One large block that several tables take their room from, one after the
// other. The tracks of a melody are read one after the other, and their
// lists of event pointers, each a fraction of a huge page, share the
// block's huge pages instead of filling one each. Room taken is given back
// with the block only, when the last table that took room from it is gone.
class C_SharedBlock {
 public:
  explicit C_SharedBlock(size_t size);
  C_SharedBlock(const C_SharedBlock&) = delete;
  C_SharedBlock& operator=(const C_SharedBlock&) = delete;
  ~C_SharedBlock() { FreeLargeBlock(m_memory, m_size); }

  // `size` bytes aligned for any object; null when the block is full.
  void* Take(size_t size);
  bool Holds(const void* memory) const {
    auto* p = static_cast<const unsigned char*>(memory);
    return m_memory && p >= m_memory && p < m_memory + m_size;
  }

 private:
  unsigned char* m_memory;
  size_t m_size;
  size_t m_used = 0;
};

// A standard allocator over large blocks that takes its room from a shared
// block while the block has room; without one it is S_LargeBlockAllocator.
// It goes with its vector on a move, so that memory is always given back
// to where it came from.
template <typename T>
struct S_SharedBlockAllocator {
  using value_type = T;
  using propagate_on_container_copy_assignment = std::true_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;

  S_SharedBlockAllocator() = default;
  explicit S_SharedBlockAllocator(std::shared_ptr<C_SharedBlock> shared) : block(std::move(shared)) {}
  template <typename U>
  S_SharedBlockAllocator(const S_SharedBlockAllocator<U>& other) : block(other.block) {}

  T* allocate(size_t count) {
    if (count > static_cast<size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
    void* memory = block ? block->Take(count * sizeof(T)) : nullptr;
    if (!memory) memory = AllocateLargeBlock(count * sizeof(T));
    if (!memory) throw std::bad_alloc();
    return static_cast<T*>(memory);
  }
  void deallocate(T* memory, size_t count) {
    if (block && block->Holds(memory)) return;  // given back with the block
    FreeLargeBlock(memory, count * sizeof(T));
  }

  template <typename U>
  bool operator==(const S_SharedBlockAllocator<U>& other) const {
    return block == other.block;
  }

  std::shared_ptr<C_SharedBlock> block;
};
