#include "resources/melody/LargeBlock.h"

#include <sys/mman.h>

namespace {

constexpr size_t kHugePage = size_t{2} << 20;

// Mappings whose length is a multiple of the huge page size start on a huge
// page boundary; other lengths may start anywhere, and then only the huge
// pages that fit whole inside the mapping can be used.
size_t MappedSize(size_t size) { return (size + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateLargeBlock(size_t size) {
  if (size < kHugePage) return ::operator new(size, std::nothrow);
  void* memory = mmap(nullptr, MappedSize(size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  madvise(memory, MappedSize(size), MADV_HUGEPAGE);  // a hint: without huge pages, small ones
  return memory;
}

void FreeLargeBlock(void* memory, size_t size) {
  if (!memory) return;
  if (size < kHugePage) {
    ::operator delete(memory);
  } else {
    munmap(memory, MappedSize(size));
  }
}
