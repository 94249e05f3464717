/*
 * Checks a list of plain values that is read through a cursor or by index. Reads return 1 or 0 and
 * deliver the value and its id through pointers, so the tests also look at what a refused read
 * leaves untouched. Adding numbers the entries from 1, and emptying the list restarts both the
 * numbers and the cursor.
 */
#include "common/CUElementList.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rewinds first, so the result does not depend on earlier reads. It leaves the cursor on the last
// entry, which the walking test relies on.
std::vector<int> Values(I_CUElementList<int>& list) {
  std::vector<int> out;
  int value = 0;
  list.ResetToHead();
  while (list.GetNext(&value)) out.push_back(value);
  return out;
}

TEST(CUElementListTest, FreshListReadsNothingAndWritesNothing) {
  C_CUElementList<int> list;
  // 77 is a marker that a refused read must not overwrite.
  int value = 77;
  uint32_t id = 77;
  EXPECT_EQ(list.GetNext(&value, &id), 0);
  EXPECT_EQ(list.GetPrev(&value, &id), 0);
  list.ResetToHead();
  EXPECT_EQ(list.GetNext(&value, &id), 0);
  EXPECT_EQ(list.ResetToTail(), 0);
  EXPECT_EQ(list.GetPrev(&value, &id), 0);
  EXPECT_EQ(value, 77);
  EXPECT_EQ(id, 77u);
}

TEST(CUElementListTest, AddGivesIdsAndWalksBothWays) {
  C_CUElementList<int> list;
  uint32_t id = 0;
  EXPECT_EQ(list.Add(10, &id), 1);
  EXPECT_EQ(id, 1u);
  list.Add(20);
  list.Add(30, &id);
  EXPECT_EQ(id, 3u);
  EXPECT_EQ(Values(list), (std::vector<int>{10, 20, 30}));

  int value = 0;
  EXPECT_EQ(list.GetNext(&value), 0);  // past the end
  // The refused step past the end left the cursor on 30, so one step back gives 20.
  EXPECT_EQ(list.GetPrev(&value, &id), 1);
  EXPECT_EQ(value, 20);
  EXPECT_EQ(id, 2u);

  EXPECT_EQ(list.ResetToTail(), 3);
  EXPECT_EQ(list.GetPrev(&value), 1);
  EXPECT_EQ(value, 30);
}

TEST(CUElementListTest, GetAtBoundsAndNullValue) {
  C_CUElementList<int> list;
  list.Add(5);
  list.Add(6);
  int value = -1;
  uint32_t id = 0;
  EXPECT_EQ(list.GetAt(-1, &value), 0);
  EXPECT_EQ(list.GetAt(2, &value), 0);
  EXPECT_EQ(value, -1);
  EXPECT_EQ(list.GetAt(1, &value, &id), 1);
  EXPECT_EQ(value, 6);
  EXPECT_EQ(id, 2u);
  EXPECT_EQ(list.GetAt(0, nullptr, &id), 0);
  list.ResetToHead();
  EXPECT_EQ(list.GetNext(nullptr), 0);
  EXPECT_EQ(list.GetNext(&value), 1);
  EXPECT_EQ(value, 5) << "a refused read must not move the cursor";
}

TEST(CUElementListTest, RemoveAllResetsCursorAndIds) {
  C_CUElementList<int> list;
  for (int i = 0; i < 5; ++i) list.Add(i);
  list.ResetToTail();
  list.RemoveAll();
  int value = 99;
  EXPECT_EQ(list.GetPrev(&value), 0);
  EXPECT_EQ(list.GetNext(&value), 0);

  uint32_t id = 0;
  list.Add(7, &id);
  EXPECT_EQ(id, 1u);
  list.Add(8);
  // Adding does not move the cursor. It still stands before the first entry, so there is nothing
  // behind it.
  EXPECT_EQ(list.GetPrev(&value), 0);
  EXPECT_EQ(value, 99);
  EXPECT_EQ(list.GetNext(&value), 1);
  EXPECT_EQ(value, 7);
}

TEST(CUElementListTest, AddListAppendsWithOwnIds) {
  C_CUElementList<int> a;
  C_CUElementList<int> b;
  a.Add(1);
  b.Add(2);
  b.Add(3);
  EXPECT_EQ(a.AddList(&b), 2);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 3}));
  uint32_t id = 0;
  int value = 0;
  a.GetAt(2, &value, &id);
  // The value had id 2 in b and is numbered anew here.
  EXPECT_EQ(id, 3u);
  EXPECT_EQ(a.AddList(nullptr), 0);
  EXPECT_EQ(a.GetCount(), 3);
}

// The number of entries to copy must be settled before the first is added, or the list would grow
// ahead of the loop.
TEST(CUElementListTest, AddingAListToItselfCopiesItOnce) {
  C_CUElementList<int> a;
  a.Add(1);
  a.Add(2);
  EXPECT_EQ(a.AddList(&a), 2);
  EXPECT_EQ(Values(a), (std::vector<int>{1, 2, 1, 2}));
}

TEST(CUElementListTest, HoldsPointers) {
  int x = 0;
  int y = 0;
  C_CUElementList<int*> list;
  list.Add(&x);
  list.Add(&y);
  int* p = nullptr;
  ASSERT_EQ(list.GetAt(1, &p), 1);
  EXPECT_EQ(p, &y);
}

}  // namespace
