// Runtime errors (formatting, cut, pending mode), the block pool and the
// reference count.
#include "translator/runtime/BlockPool.h"
#include "translator/runtime/TbException.h"
#include "translator/runtime/TbLexLexeme.h"
#include "translator/runtime/TbRef.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Checks the runtime pieces on their own: errors that are either thrown or kept pending, a pool of
// fixed-size blocks that grows chunk by chunk, and the reference count. They meet in the lexeme,
// which takes its memory from a shared pool and gives it back on its last Release. The pool tests
// follow the chunk and free-block counts through allocation and freeing, with and without guards
// and chunk release. One of them is built only under the address sanitizer, which this macro
// records.
#define VA_TEST_ASAN 1
#endif

namespace {

// The using declarations make both raise calls public here, so that the tests can call them from
// outside.
class Raiser : public TbExceptionPresent {
 public:
  using TbExceptionPresent::Raise;
  using TbExceptionPresent::RaiseOutOfStorage;
};

TbException Caught(Raiser& raiser, int32_t code, const std::string& text) {
  try {
    // The text goes in as an argument and not as the format, so a percent sign in it would not be
    // read as a conversion.
    raiser.Raise(code, "%s", text.c_str());
  } catch (const TbException& e) {
    return e;
  }
  // ADD_FAILURE records the failure and goes on, which a function with a return value needs; the
  // empty exception below just satisfies the return type.
  ADD_FAILURE() << "nothing thrown";
  return TbException(0, "");
}

TEST(TbExceptionTest, MessagesAreFormattedInto512BytesAndCutTo127) {
  struct Case {
    size_t length;
    std::string expected;
  };
  // Two limits act in turn. Formatting has 512 bytes with the terminator, so 511 characters still
  // fit and are then cut to 127, while 512 do not fit and the whole text is replaced by the fixed
  // message.
  const Case cases[] = {
      {10, std::string(10, 'm')},
      {127, std::string(127, 'm')},
      {128, std::string(127, 'm')},
      {511, std::string(127, 'm')},
      {512, "TbException0002e: sprintf msg too long"},
      {4000, "TbException0002e: sprintf msg too long"},
  };
  Raiser raiser;
  for (const Case& c : cases) {
    const TbException e = Caught(raiser, 104, std::string(c.length, 'm'));
    // The code given by the caller survives even when its text was replaced.
    EXPECT_EQ(e.Code(), 104) << c.length;
    EXPECT_EQ(std::string(e.Message()), c.expected) << c.length;
    EXPECT_STREQ(e.what(), e.Message());
  }
}

TEST(TbExceptionTest, NumberedMessageCarriesItsArguments) {
  // The L suffixes matter: variable arguments are not converted, so %ld has to be given a long.
  const TbException e = MakeTbException(105, "TbLex0105e: Invalid token, Line %ld, Offset %ld, %s", 3L, 14L, "_");
  EXPECT_STREQ(e.Message(), "TbLex0105e: Invalid token, Line 3, Offset 14, _");
}

TEST(TbExceptionTest, PendingModeKeepsTheErrorInsteadOfThrowing) {
  Raiser raiser;
  // From here on Raise returns to its caller, which has to look at Pending to learn of the error.
  raiser.SetThrowing(false);
  EXPECT_NO_THROW(raiser.Raise(109, "TbYacc0109e: setTable missing, required"));
  ASSERT_NE(raiser.Pending(), nullptr);
  EXPECT_EQ(raiser.Pending()->Code(), 109);
  EXPECT_STREQ(raiser.Pending()->Message(), "TbYacc0109e: setTable missing, required");

  Raiser other;
  // Adopting moves the error: the receiver holds it afterwards and the giver has none.
  EXPECT_TRUE(other.AdoptPending(raiser));
  EXPECT_EQ(raiser.Pending(), nullptr);
  ASSERT_NE(other.Pending(), nullptr);
  EXPECT_EQ(other.Pending()->Code(), 109);
  // With nothing pending there is nothing to adopt, hence false.
  EXPECT_FALSE(raiser.AdoptPending(raiser));

  raiser.RaiseOutOfStorage();
  ASSERT_NE(raiser.Pending(), nullptr);
  EXPECT_EQ(raiser.Pending()->Code(), -1);
  // The pending error keeps its own class; stored as a plain TbException it would fail this cast.
  EXPECT_NE(dynamic_cast<const TbExceptionOutOfStorage*>(raiser.Pending()), nullptr);
  raiser.ClearPending();
  EXPECT_EQ(raiser.Pending(), nullptr);
}

TEST(TbExceptionTest, OutOfStorageIsThrownAsItsOwnKind) {
  Raiser raiser;
  try {
    raiser.RaiseOutOfStorage();
    FAIL() << "nothing thrown";
  } catch (const TbExceptionOutOfStorage& e) {
    EXPECT_EQ(e.Code(), -1);
    EXPECT_STREQ(e.Message(), "TbException0001e: Out of storage");
  }
}

// ---- Block pool ---------------------------------------------------------

TEST(BlockPoolTest, TheNinthLexemeMakesASecondChunk) {
  // Same block size and chunk size as the lexemes' own pool, but a separate object, so the counts
  // start from zero.
  C_BlockPool pool(sizeof(C_LexLexeme), C_LexLexeme::kBlocksPerChunk);
  std::vector<void*> blocks;
  for (int i = 0; i < 8; ++i) blocks.push_back(pool.Allocate());
  EXPECT_EQ(pool.ChunkCount(), 1u);
  EXPECT_EQ(pool.FreeBlocks(), 0u);
  blocks.push_back(pool.Allocate());
  EXPECT_EQ(pool.ChunkCount(), 2u);
  EXPECT_EQ(pool.TotalBlocks(), 16u);
  // Two chunks of 8 make 16 blocks, of which 9 are out.
  EXPECT_EQ(pool.FreeBlocks(), 7u);
  for (void* block : blocks) {
    ASSERT_NE(block, nullptr);
    // Blocks must suit any ordinary type, as memory from the heap would.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
    EXPECT_TRUE(pool.Free(block));
  }
  EXPECT_EQ(pool.FreeBlocks(), pool.TotalBlocks());
  EXPECT_EQ(pool.ChunkCount(), 2u);  // kept: release-when-all-free is off
}

TEST(BlockPoolTest, BlocksAreDistinctAndAFreedBlockIsHandedOutNext) {
  // With 16 blocks to a chunk, 20 allocations reach into a second chunk, so neighbours within a
  // chunk and blocks of different chunks are both compared.
  C_BlockPool pool(36, 16);
  std::vector<void*> blocks;
  for (int i = 0; i < 20; ++i) blocks.push_back(pool.Allocate());
  for (size_t i = 0; i < blocks.size(); ++i) {
    for (size_t j = i + 1; j < blocks.size(); ++j) {
      const auto a = reinterpret_cast<uintptr_t>(blocks[i]);
      const auto b = reinterpret_cast<uintptr_t>(blocks[j]);
      // The smaller address is taken from the larger because the values are unsigned and the
      // difference would otherwise wrap. A distance below the slot size would mean overlapping
      // blocks.
      EXPECT_GE(a > b ? a - b : b - a, pool.SlotSize());
    }
  }
  ASSERT_TRUE(pool.Free(blocks[5]));
  // The free list works last in, first out. The block is held again afterwards, so the loop below
  // frees each one exactly once.
  EXPECT_EQ(pool.Allocate(), blocks[5]);
  for (void* block : blocks) pool.Free(block);
}

TEST(BlockPoolTest, SlotsHoldTheLinkAndKeepHeapAlignment) {
  // A free slot stores the link to the next free one, so even a one-byte block takes at least the
  // size of a pointer.
  const C_BlockPool tiny(1, 4);
  EXPECT_GE(tiny.SlotSize(), sizeof(void*));
  EXPECT_EQ(tiny.SlotSize() % alignof(std::max_align_t), 0u);
  const C_BlockPool guarded(36, 4, true);
  // One guard lies before the block and one after it.
  EXPECT_EQ(guarded.SlotSize(), C_BlockPool(36, 4).SlotSize() + 2 * C_BlockPool::kGuardSize);
}

TEST(BlockPoolTest, ADamagedGuardIsRefused) {
  C_BlockPool pool(40, 4, true);
  // The rear guard starts after the rounded block and not after the 40 bytes asked for, so its
  // position is worked out from the slot size.
  const size_t blockRoom = pool.SlotSize() - 2 * C_BlockPool::kGuardSize;
  struct Case {
    const char* name;
    // Signed, since the front guard lies at negative offsets.
    long damageAt;  // from the block start
  };
  const Case cases[] = {{"guard before", -1}, {"guard after", static_cast<long>(blockRoom)}};
  for (const Case& c : cases) {
    auto* block = static_cast<unsigned char*>(pool.Allocate());
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(pool.CheckGuard(block)) << c.name;
    const size_t freeBefore = pool.FreeBlocks();
    block[c.damageAt] = 0;
    EXPECT_FALSE(pool.CheckGuard(block)) << c.name;
    // A refused block stays allocated: the free count does not move and the block can still be
    // freed later.
    EXPECT_FALSE(pool.Free(block)) << c.name;
    EXPECT_EQ(pool.FreeBlocks(), freeBefore) << c.name;
    // Mending the guard lets the block go back, so the next case starts from a pool with all
    // blocks free.
    block[c.damageAt] = C_BlockPool::kGuardByte;
    EXPECT_TRUE(pool.Free(block)) << c.name;
  }
  EXPECT_EQ(pool.FreeBlocks(), pool.TotalBlocks());
}

TEST(BlockPoolTest, ReleasesEveryChunkWhenAllBlocksAreFree) {
  C_BlockPool pool(64, 2, false, true);
  // With two blocks to a chunk, a and b share the first chunk and c opens the second.
  void* a = pool.Allocate();
  void* b = pool.Allocate();
  void* c = pool.Allocate();
  EXPECT_EQ(pool.ChunkCount(), 2u);
  pool.Free(a);
  pool.Free(c);
  // The second chunk is wholly free once c is back, yet it stays: release waits until no block of
  // the pool is in use.
  EXPECT_EQ(pool.ChunkCount(), 2u);
  pool.Free(b);
  EXPECT_EQ(pool.ChunkCount(), 0u);
  EXPECT_EQ(pool.TotalBlocks(), 0u);
  EXPECT_EQ(pool.FreeBlocks(), 0u);
  EXPECT_NE(pool.Allocate(), nullptr);  // grows again
  EXPECT_EQ(pool.ChunkCount(), 1u);
}

#ifdef VA_TEST_ASAN
TEST(BlockPoolTest, FreeSlotsArePoisonedInTheSanitizerBuild) {
  C_BlockPool pool(48, 4);
  void* block = pool.Allocate();
  EXPECT_FALSE(__asan_address_is_poisoned(block));
  pool.Free(block);
  EXPECT_TRUE(__asan_address_is_poisoned(block));
  // Byte 40 lies well past the link at the start of the slot, so the poison has to cover the
  // block's body too.
  EXPECT_TRUE(__asan_address_is_poisoned(static_cast<char*>(block) + 40));
}
#endif

TEST(BlockPoolTest, PooledLexemesComeFromTheLexemePool) {
  C_BlockPool& pool = C_LexLexeme::Pool();
  // Other tests in the same process may have used this shared pool, so the test compares
  // differences and not absolute counts.
  const size_t freeBefore = pool.FreeBlocks();
  const size_t totalBefore = pool.TotalBlocks();
  auto* lexeme = new C_LexLexeme(51, 1, 0);
  // Blocks in use are total minus free. This also holds when the allocation adds a chunk: from 0 -
  // 0 to 8 - 7 is still one more.
  EXPECT_EQ(pool.TotalBlocks() - pool.FreeBlocks(), totalBefore - freeBefore + 1);
  lexeme->Release();
  EXPECT_EQ(pool.TotalBlocks() - pool.FreeBlocks(), totalBefore - freeBefore);
}

// ---- Reference count ------------------------------------------------------

class Counted : public TbRefCount {
 public:
  explicit Counted(int* destroyed) : m_destroyed(destroyed) {}

 protected:
  // Counts instead of deleting, because the object under test lives on the stack.
  void OnLastRelease() override { ++*m_destroyed; }

 private:
  int* m_destroyed;
};

TEST(TbRefTest, TheLastReleaseDestroysAndOneMoreIsAnError) {
  int destroyed = 0;
  Counted counted(&destroyed);
  {
    TbRef<Counted> held(&counted);  // adds a second reference
    TbRef<Counted> copy = held;
    EXPECT_EQ(counted.RefCount(), 3);
  }
  // Both holders gave up their reference at the closing brace; the one left is the count the
  // object was born with.
  EXPECT_EQ(counted.RefCount(), 1);
  EXPECT_EQ(counted.Release(), 0);
  EXPECT_EQ(destroyed, 1);
  try {
    counted.Release();
    FAIL() << "nothing thrown";
  } catch (const TbException& e) {
    EXPECT_STREQ(e.Message(), "TbRef0001e: Reference count less than zero");
  }
  // The release too many raises its error without running OnLastRelease a second time.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
