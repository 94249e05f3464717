// The locator of the K640H family. Ordinary resources are placed as in
// the 720 family, with types 129, 25 and 26 kept whole. The instrument
// group (filter 0x4000000) is packed into internal ROM in pass 1: largest
// instrument first, first fit over the free blocks left behind, else at
// the cursor; every loop 64-byte aligned within one 16 KB page and clear of
// the page ends the chip cannot use, no instrument across a bank pair (an
// odd bank with the even bank below it).
#pragma once
#include "resources/locator/ResourceLocatorR640.h"

#include <vector>

constexpr uint32_t kInstrumentFilter = 0x4000000;
constexpr uint32_t kMaxInstrumentSize = 65536;

class C_ResourceLocatorK640H : public C_ResourceLocatorR640D {
 public:
  explicit C_ResourceLocatorK640H(uint32_t ownerWindow) : C_ResourceLocatorR640D(ownerWindow) {}

  uint32_t GetLoopAlignBits() override { return 6; }
  uint32_t GetLoopPageSize() override { return 16384; }
  bool IsPageFree() override { return false; }
  bool PrepareLoopBanks(uint32_t head, uint32_t loopSize, C_ResLocMemoryAgent* agent) override;

  // One instrument of the packing; addresses are linear (bank 0 at
  // 0x0000-0x7FFF, bank b >= 1 at b * 0x8000 onwards), so that a bank pair
  // is one run of 64 KB.
  struct Instrument {
    I_PrjStatResInfo* resource = nullptr;
    I_PrjStatResUIDInfo* part = nullptr;
    uint32_t loopSize = 0, headSize = 0, totalSize = 0;
    uint32_t start = 0, loopStart = 0, end = 0;
  };

 protected:
  bool MaySplit(uint32_t type) const override;
  int Place(C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external, uint32_t pass,
            uint32_t filter) override;

 private:
  struct FreeBlock {
    uint32_t start, end;  // linear, inclusive
  };
  // The free blocks in the order they were given up, with a tree of the
  // largest size below each node, so that the first block of at least a
  // size is found without walking every smaller one. A block used up
  // stays in its place with size 0.
  class FreeBlocks {
   public:
    size_t Count() const { return m_blocks.size(); }
    const FreeBlock& At(size_t i) const { return m_blocks[i]; }
    void Add(FreeBlock block);
    // Lowers the block's end; an end below its start uses the block up.
    void SetEnd(size_t i, int64_t end);
    // The first block at or after `from` holding at least `size` bytes;
    // Count() when none does.
    size_t FindFirst(uint32_t size, size_t from) const;

   private:
    static uint32_t SizeOf(const FreeBlock& b) { return b.end >= b.start ? b.end - b.start + 1 : 0; }
    void Update(size_t i);
    size_t Find(size_t node, size_t low, size_t high, uint32_t size, size_t from) const;
    std::vector<FreeBlock> m_blocks;
    std::vector<uint32_t> m_tree;  // 2 * capacity entries, leaves from capacity
    size_t m_capacity = 0;
  };
  int PackInstruments(uint32_t pass, C_ResLocMemoryAgent* internal);
  bool Measure(Instrument* entry);
  bool FitInBlocks(Instrument* entry, FreeBlocks* blocks);
  bool PlaceAtCursor(Instrument* entry, uint32_t* bank, uint32_t* cursor, FreeBlocks* blocks);
  int RecordInstrument(const Instrument& entry, uint32_t* counter);
};

// Linear address of (bank, address) and back.
uint32_t LinearAddress(uint32_t bank, uint32_t address);
void BankAddress(uint32_t linear, uint32_t* bank, uint32_t* address);
// The loop position rule: the loop start for a loop of `loopSize` bytes
// whose last byte may be at most `highest` (linear); `cap`, when not 0, is
// a further highest last byte applied before the page test. Negative when
// no start exists.
int64_t LoopStart(uint32_t highest, uint32_t loopSize, uint32_t cap = 0);
