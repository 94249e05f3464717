/*
 * Checks how ids are handed out, released and handed out again. Each test allocates a run from a
 * fresh generator through AllocateN, releases some ids and compares the next allocations, whose
 * order shows which ids wait and where the counter stands. Waiting ids go first, the last released
 * on top; the counter supplies the rest.
 */
#include "common/UniqueIDGenerator.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> AllocateN(C_UniqueIDGenerator& ids, int n) {
  std::vector<uint32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(ids.Allocate());
  return out;
}

TEST(UniqueIDGeneratorTest, FreshGeneratorCountsFromOne) {
  C_UniqueIDGenerator ids;
  EXPECT_EQ(AllocateN(ids, 3), (std::vector<uint32_t>{1, 2, 3}));
}

TEST(UniqueIDGeneratorTest, ReleasedIdsComeBackLastInFirstOut) {
  C_UniqueIDGenerator ids;
  AllocateN(ids, 3);
  ids.Release(2);
  ids.Release(3);
  EXPECT_EQ(AllocateN(ids, 3), (std::vector<uint32_t>{3, 2, 4}));
}

TEST(UniqueIDGeneratorTest, IgnoresIdsNotHandedOutAndRepeats) {
  C_UniqueIDGenerator ids;
  AllocateN(ids, 3);  // next id is 4
  ids.Release(9);
  ids.Release(4);
  ids.Release(3);
  ids.Release(3);
  // 0 means "not in a list" and must never be handed out.
  ids.Release(0);
  // The second release of 3 adds nothing, and 4 was not out yet, so 4 comes once, from the
  // counter.
  EXPECT_EQ(AllocateN(ids, 3), (std::vector<uint32_t>{3, 4, 5}));
}

TEST(UniqueIDGeneratorTest, AnIdHandedOutAgainCanBeReleasedAgain) {
  C_UniqueIDGenerator ids;
  AllocateN(ids, 1000);
  for (uint32_t id = 1000; id >= 1; --id) ids.Release(id);
  // The first pass left 1 on top; stacking these repeats would put 1000 there.
  for (uint32_t id = 1; id <= 1000; ++id) ids.Release(id);  // all waiting already
  EXPECT_EQ(AllocateN(ids, 2), (std::vector<uint32_t>{1, 2}));
  ids.Release(2);
  ids.Release(2);
  // After one 2 comes 3, still waiting from the first pass.
  EXPECT_EQ(AllocateN(ids, 2), (std::vector<uint32_t>{2, 3}));
}

TEST(UniqueIDGeneratorTest, AGroupReleasedTogetherComesBackSmallestFirst) {
  C_UniqueIDGenerator ids;
  AllocateN(ids, 6);
  ids.Release(1);  // waits below the group, untouched by it
  const size_t before = ids.WaitingCount();
  for (uint32_t id : {3u, 5u, 4u}) ids.Release(id);
  EXPECT_EQ(ids.WaitingCount() - before, 3u);
  ids.HandOutSmallestFirst(ids.WaitingCount() - before);
  // Unordered, the group would come back as 4, 5, 3. The older 1 follows it, then the counter
  // gives 7.
  EXPECT_EQ(AllocateN(ids, 5), (std::vector<uint32_t>{3, 4, 5, 1, 7}));
  // More than waits orders all that waits; nothing waiting is no change.
  ids.Release(6);
  ids.Release(2);
  ids.HandOutSmallestFirst(10);
  EXPECT_EQ(AllocateN(ids, 3), (std::vector<uint32_t>{2, 6, 8}));
  ids.HandOutSmallestFirst(3);
  EXPECT_EQ(ids.Allocate(), 9u);
}

TEST(UniqueIDGeneratorTest, ResetForgetsReleasedIds) {
  C_UniqueIDGenerator ids;
  AllocateN(ids, 5);
  ids.Release(2);
  ids.Reset();
  EXPECT_EQ(AllocateN(ids, 2), (std::vector<uint32_t>{1, 2}));
}

}  // namespace
