// A fixed-size block allocator: chunks of equal slots, the free slots
// threaded into an intrusive list (each free slot's first word points to
// the next). Lexemes and parser stack elements come from two such pools,
// so that scanning and parsing a line need no heap allocation of their own
// once the pools have grown to the deepest line seen.
//
// With guard words on, each slot holds a guard word before and after its
// block (the 0x55 pattern); Free refuses a block whose guards are damaged.
// With release-when-all-free on, the chunks go back to the heap as soon as
// every block is free. In the sanitizer build free slots are poisoned, so
// that a use after Free is reported.
#pragma once

#include <cstddef>
#include <cstdint>

class C_BlockPool {
 public:
  // Slots are aligned as the heap aligns, so any object fits in a block.
  static constexpr size_t kSlotAlign = alignof(std::max_align_t);
  static constexpr size_t kGuardSize = kSlotAlign;
  static constexpr uint8_t kGuardByte = 0x55;
  static_assert(kGuardSize >= sizeof(void*) && (kSlotAlign & (kSlotAlign - 1)) == 0);

  C_BlockPool(size_t blockSize, size_t blocksPerChunk, bool guard = false,
              bool releaseWhenAllFree = false);
  ~C_BlockPool();
  C_BlockPool(const C_BlockPool&) = delete;
  C_BlockPool& operator=(const C_BlockPool&) = delete;

  // A block of BlockSize() bytes, or null when the pool cannot grow.
  void* Allocate();
  // Takes a block back; false (and the block is kept out of the pool) when
  // its guard words are damaged. A null block is ignored.
  bool Free(void* block);
  // Adds one chunk; false when the heap refuses.
  bool Grow();
  // With guard words on: both guards of the block hold the pattern.
  bool CheckGuard(const void* block) const;

  size_t BlockSize() const { return m_blockSize; }
  size_t SlotSize() const { return m_slotSize; }
  size_t BlocksPerChunk() const { return m_blocksPerChunk; }
  size_t ChunkCount() const { return m_chunkCount; }
  size_t TotalBlocks() const { return m_totalBlocks; }
  size_t FreeBlocks() const { return m_freeBlocks; }

 private:
  void ReleaseChunks();
  static void Poison(void* at, size_t size);
  static void Unpoison(void* at, size_t size);

  size_t m_blockSize;
  size_t m_slotSize;
  size_t m_blocksPerChunk;
  size_t m_chunkCount = 0;
  void** m_chunks = nullptr;
  void* m_freeHead = nullptr;
  uint8_t m_guard;
  uint8_t m_releaseWhenAllFree;
  size_t m_totalBlocks = 0;
  size_t m_freeBlocks = 0;
};

// Class-level operator new and delete of a pooled class whose blocks are
// blockSize bytes: from the pool (TbExceptionOutOfStorage when it cannot
// grow); a larger derived class takes the heap.
void* AllocatePooled(C_BlockPool& pool, size_t size, size_t blockSize);
void FreePooled(C_BlockPool& pool, void* block, size_t size, size_t blockSize);
