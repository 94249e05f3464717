/*
 * Hands out equal-sized blocks from chunks and keeps the free ones on a last-in, first-out list
 * that runs through the slots themselves. Allocate takes the head slot, calling Grow when the list
 * is empty, and Free puts a slot back at the head. The free and total counts change along with the
 * list, and their equality is what lets Free give the chunks back. Poisoning, compiled in for
 * AddressSanitizer builds, has to be lifted before a slot's link is read and set again after it is
 * written.
 */
#include "translator/runtime/BlockPool.h"

#include "translator/runtime/TbException.h"

#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define VA_POOL_POISONING 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VA_POOL_POISONING 1
#endif
#endif
#ifdef VA_POOL_POISONING
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Rounds up to a multiple of the slot alignment: with an alignment of 16, 20 becomes (20 + 15) /
// 16 * 16 = 32.
size_t RoundUpToSlot(size_t size) {
  return (size + C_BlockPool::kSlotAlign - 1) / C_BlockPool::kSlotAlign * C_BlockPool::kSlotAlign;
}

}  // namespace

C_BlockPool::C_BlockPool(size_t blockSize, size_t blocksPerChunk, bool guard, bool releaseWhenAllFree)
    : m_blockSize(blockSize),
      m_blocksPerChunk(blocksPerChunk ? blocksPerChunk : 1),
      m_guard(guard ? 1 : 0),
      m_releaseWhenAllFree(releaseWhenAllFree ? 1 : 0) {
  // A free slot holds the link to the next one in its first word.
  m_slotSize = RoundUpToSlot(blockSize < sizeof(void*) ? sizeof(void*) : blockSize);
  // A leading guard of exactly one alignment unit keeps the block behind it aligned.
  if (m_guard) m_slotSize += 2 * kGuardSize;
}

C_BlockPool::~C_BlockPool() { ReleaseChunks(); }

void C_BlockPool::Poison([[maybe_unused]] void* at, [[maybe_unused]] size_t size) {
#ifdef VA_POOL_POISONING
  ASAN_POISON_MEMORY_REGION(at, size);
#endif
}

void C_BlockPool::Unpoison([[maybe_unused]] void* at, [[maybe_unused]] size_t size) {
#ifdef VA_POOL_POISONING
  ASAN_UNPOISON_MEMORY_REGION(at, size);
#endif
}

bool C_BlockPool::Grow() {
  const size_t chunkBytes = m_slotSize * m_blocksPerChunk;
  auto* chunk = static_cast<unsigned char*>(::operator new(chunkBytes, std::nothrow));
  if (!chunk) return false;
  // Both heap requests come before any member changes, so a refusal here leaves the pool as it
  // was.
  auto** chunks = static_cast<void**>(::operator new((m_chunkCount + 1) * sizeof(void*), std::nothrow));
  if (!chunks) {
    ::operator delete(chunk);
    return false;
  }
  if (m_chunkCount) std::memcpy(chunks, m_chunks, m_chunkCount * sizeof(void*));
  ::operator delete(m_chunks);
  m_chunks = chunks;
  m_chunks[m_chunkCount++] = chunk;

  // Thread the new slots in front of the free list, the first slot first.
  for (size_t i = m_blocksPerChunk; i-- > 0;) {
    unsigned char* slot = chunk + i * m_slotSize;
    std::memcpy(slot, &m_freeHead, sizeof(void*));
    m_freeHead = slot;
    Poison(slot, m_slotSize);
  }
  m_totalBlocks += m_blocksPerChunk;
  m_freeBlocks += m_blocksPerChunk;
  return true;
}

void* C_BlockPool::Allocate() {
  if (!m_freeHead && !Grow()) return nullptr;
  auto* slot = static_cast<unsigned char*>(m_freeHead);
  Unpoison(slot, m_slotSize);
  std::memcpy(&m_freeHead, slot, sizeof(void*));
  --m_freeBlocks;
  if (!m_guard) return slot;
  std::memset(slot, kGuardByte, kGuardSize);
  // The rear guard follows the rounded size: a 20-byte block rounded to 32 has 12 unguarded bytes
  // before it.
  std::memset(slot + m_slotSize - kGuardSize, kGuardByte, kGuardSize);
  return slot + kGuardSize;
}

bool C_BlockPool::CheckGuard(const void* block) const {
  if (!m_guard) return true;
  const auto* slot = static_cast<const unsigned char*>(block) - kGuardSize;
  for (size_t i = 0; i < kGuardSize; ++i) {
    if (slot[i] != kGuardByte || slot[m_slotSize - kGuardSize + i] != kGuardByte) return false;
  }
  return true;
}

bool C_BlockPool::Free(void* block) {
  if (!block) return true;
  // A refused slot is not counted as free either, so while it is missing the two counts differ and
  // the chunks stay until the destructor.
  if (!CheckGuard(block)) return false;
  auto* slot = static_cast<unsigned char*>(block) - (m_guard ? kGuardSize : 0);
  std::memcpy(slot, &m_freeHead, sizeof(void*));
  m_freeHead = slot;
  Poison(slot, m_slotSize);
  ++m_freeBlocks;
  if (m_releaseWhenAllFree && m_freeBlocks == m_totalBlocks) ReleaseChunks();
  return true;
}

void C_BlockPool::ReleaseChunks() {
  for (size_t i = 0; i < m_chunkCount; ++i) {
    // The heap will reuse this memory, so no poison may stay on it.
    Unpoison(m_chunks[i], m_slotSize * m_blocksPerChunk);
    ::operator delete(m_chunks[i]);
  }
  ::operator delete(m_chunks);
  m_chunks = nullptr;
  m_chunkCount = 0;
  m_freeHead = nullptr;
  m_totalBlocks = 0;
  m_freeBlocks = 0;
}

void* AllocatePooled(C_BlockPool& pool, size_t size, size_t blockSize) {
  if (size > blockSize) return ::operator new(size);
  void* block = pool.Allocate();
  if (!block) throw TbExceptionOutOfStorage();
  return block;
}

void FreePooled(C_BlockPool& pool, void* block, size_t size, size_t blockSize) {
  // The size must be the one AllocatePooled got, since it decides between heap and pool in both
  // places.
  if (size > blockSize) {
    ::operator delete(block);
    return;
  }
  pool.Free(block);
}
