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
  EXPECT_EQ(AllocateN(ids, 3), (std::vector<uint32_t>{3, 4, 5}));
}

TEST(UniqueIDGeneratorTest, AnIdHandedOutAgainCanBeReleasedAgain) {
  C_UniqueIDGenerator ids;
  AllocateN(ids, 1000);
  for (uint32_t id = 1000; id >= 1; --id) ids.Release(id);
  for (uint32_t id = 1; id <= 1000; ++id) ids.Release(id);  // all waiting already
  EXPECT_EQ(AllocateN(ids, 2), (std::vector<uint32_t>{1, 2}));
  ids.Release(2);
  ids.Release(2);
  EXPECT_EQ(AllocateN(ids, 2), (std::vector<uint32_t>{2, 3}));
}

TEST(UniqueIDGeneratorTest, ResetForgetsReleasedIds) {
  C_UniqueIDGenerator ids;
  AllocateN(ids, 5);
  ids.Release(2);
  ids.Reset();
  EXPECT_EQ(AllocateN(ids, 2), (std::vector<uint32_t>{1, 2}));
}

}  // namespace
