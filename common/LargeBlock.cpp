#include "common/LargeBlock.h"

#include "platform/System.h"

#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = platform::kHugePageBytes;
// Blocks from this size on are mapped; smaller ones come from the heap.
constexpr size_t kMappedFrom = kHugePage / 4;

// A mapping whose length is a multiple of the huge page size starts on a
// huge page boundary; another may start anywhere, and then only the huge
// pages that fit whole inside it can be used.
size_t MappedSize(size_t size) { return (size + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateLargeBlock(size_t size) {
  if (size < kMappedFrom) return ::operator new(size, std::nothrow);
  const size_t mapped = MappedSize(size);
  void* memory = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  platform::AdviseHugePages(memory, mapped);  // a hint: without huge pages, small ones
  return memory;
}

void FreeLargeBlock(void* memory, size_t size) {
  if (!memory) return;
  if (size < kMappedFrom) {
    ::operator delete(memory);
  } else {
    munmap(memory, MappedSize(size));
  }
}

C_SharedBlock::C_SharedBlock(size_t size)
    : m_memory(static_cast<unsigned char*>(AllocateLargeBlock(size))), m_size(m_memory ? size : 0) {}

void* C_SharedBlock::Take(size_t size) {
  constexpr size_t align = alignof(std::max_align_t);
  const size_t start = (m_used + align - 1) / align * align;
  if (start > m_size || size > m_size - start) return nullptr;
  m_used = start + size;
  return m_memory + start;
}
