// The statistics lists' shared storage at sizes where it has several
// levels: random insertions and erasures against a vector, copies, and the
// lists built on it holding thousands of statistics with equal keys,
// removed in a scrambled order.
#include "platform/Path.h"
#include "project/PrjStatResInfo.h"
#include "project/PrjStatSectionInfo.h"
#include "project/PrjStatSortedSeq.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace prjstat_seq_test {

// Every way of reading the sequence agrees with the vector: by index
// forwards and backwards, by range-for, from begin() + index, front and
// back.
template <typename Seq>
void ExpectSame(const Seq& seq, const std::vector<int>& model) {
  ASSERT_EQ(seq.size(), model.size());
  ASSERT_EQ(seq.empty(), model.empty());
  for (size_t i = 0; i < model.size(); ++i) ASSERT_EQ(seq[i], model[i]) << "index " << i;
  for (size_t i = model.size(); i-- > 0;) ASSERT_EQ(seq[i], model[i]) << "index " << i;
  std::vector<int> walked;
  for (int value : seq) walked.push_back(value);
  ASSERT_EQ(walked, model);
  if (model.empty()) return;
  EXPECT_EQ(seq.front(), model.front());
  EXPECT_EQ(seq.back(), model.back());
  const size_t middle = model.size() / 2;
  auto it = seq.begin() + static_cast<std::ptrdiff_t>(middle);
  for (size_t i = middle; i < model.size(); ++i, ++it) ASSERT_EQ(*it, model[i]);
  EXPECT_TRUE(it == seq.end());
}

// Grows to many values (leaves and inner nodes split, the root grows),
// mixes insertions and erasures, then shrinks to nothing (nodes merge and
// even out, the root gives way), at random indices and in bursts at one
// index. Small nodes make a tree of many levels from a few thousand values;
// the lists' own node sizes take the same walk with more values.
template <typename Seq>
void RandomWalkMatchesAVector(int scale) {
  std::mt19937 random(4321);
  Seq seq;
  std::vector<int> model;
  int next = 0;
  auto insertAt = [&](size_t index) {
    seq.insert(seq.begin() + static_cast<std::ptrdiff_t>(index), next);
    model.insert(model.begin() + static_cast<std::ptrdiff_t>(index), next);
    ++next;
  };
  auto eraseAt = [&](size_t index) {
    seq.erase(seq.begin() + static_cast<std::ptrdiff_t>(index));
    model.erase(model.begin() + static_cast<std::ptrdiff_t>(index));
  };
  auto any = [&](size_t bound) { return static_cast<size_t>(random() % bound); };

  for (int i = 0; i < 4 * scale; ++i) {
    insertAt(any(model.size() + 1));
    if (i % 997 == 0) ExpectSame(seq, model);
  }
  // Appends and front insertions fill the outer leaves only.
  for (int i = 0; i < scale / 3; ++i) {
    seq.push_back(next);
    model.push_back(next++);
    insertAt(0);
  }
  ExpectSame(seq, model);
  for (int i = 0; i < 4 * scale; ++i) {
    if (random() % 2) {
      insertAt(any(model.size() + 1));
    } else {
      eraseAt(any(model.size()));
    }
  }
  ExpectSame(seq, model);
  // Bursts at one index: a run of full leaves beside a run of nearly empty
  // ones, so that nodes even out from either side.
  for (int round = 0; round < 400; ++round) {
    const size_t at = any(model.size() + 1);
    const int burst = 1 + static_cast<int>(any(static_cast<size_t>(scale) / 30));
    for (int i = 0; i < burst; ++i) insertAt(at);
    const size_t from = any(model.size());
    for (int i = 0; i < burst && from < model.size(); ++i) eraseAt(from < model.size() ? from : 0);
    if (round % 97 == 0) ExpectSame(seq, model);
  }
  ExpectSame(seq, model);
  // Erasing a long run from the front, then at random, down to nothing.
  for (int i = 0; i < 2 * scale; ++i) eraseAt(0);
  ExpectSame(seq, model);
  while (!model.empty()) {
    eraseAt(any(model.size()));
    if (model.size() % 797 == 0) ExpectSame(seq, model);
  }
  ExpectSame(seq, model);
  // An emptied sequence grows again.
  for (int i = 0; i < 200; ++i) insertAt(any(model.size() + 1));
  ExpectSame(seq, model);
}

TEST(PrjStatSeq, RandomInsertionsAndErasuresMatchAVector) {
  RandomWalkMatchesAVector<C_PrjStatSeq<int, 8, 8>>(3000);
  RandomWalkMatchesAVector<C_PrjStatSeq<int, 8, 16>>(3000);
  RandomWalkMatchesAVector<C_PrjStatSeq<int>>(10000);
}

TEST(PrjStatSeq, CopiesAreDeepAndMovesLeaveTheSourceEmpty) {
  C_PrjStatSeq<int> seq;
  std::vector<int> model;
  for (int i = 0; i < 5000; ++i) {
    seq.push_back(i);
    model.push_back(i);
  }
  C_PrjStatSeq<int> copy(seq);
  copy[10] = -1;
  copy.erase(copy.begin());
  ExpectSame(seq, model);

  C_PrjStatSeq<int> assigned;
  assigned.push_back(99);
  assigned = seq;
  ExpectSame(assigned, model);

  C_PrjStatSeq<int> moved(std::move(assigned));
  ExpectSame(moved, model);
  EXPECT_TRUE(assigned.empty());  // NOLINT(bugprone-use-after-move): a move empties
  assigned = std::move(moved);
  ExpectSame(assigned, model);
  assigned.clear();
  ExpectSame(assigned, {});
}

std::vector<std::string> Keys(I_CUList<I_PrjStatSectionInfo>& list) {
  std::vector<std::string> keys;
  list.ResetToHead();
  while (I_PrjStatSectionInfo* stat = list.GetNext()) keys.push_back(stat->GetName());
  return keys;
}

// Thousands of sections, each name also inserted again in upper case:
// the list stays ascending without regard to case with the newer of two
// equal names first, each name finds its newer statistic, and removals in
// a scrambled order leave the others in their order.
TEST(PrjStatSeqLists, LongListsKeepEqualKeysNewestFirstThroughRemovals) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatSectionInfoList sections("Section Info", &files);
  const int count = 3000;
  auto nameOf = [](int k) { return "sec" + std::to_string(k); };
  auto upperOf = [](int k) { return "SEC" + std::to_string(k); };
  for (int i = 0; i < count; ++i) {
    ASSERT_NE(sections.FindOrAdd(nameOf((i * 1237) % count).c_str(), nullptr, 0), nullptr);
  }
  for (int i = 0; i < count; ++i) {
    const int k = (i * 2113) % count;
    ASSERT_EQ(sections.Insert(new C_PrjStatSectionInfo(upperOf(k).c_str(), &files)), 1);
  }
  std::vector<std::string> expected;
  for (int k = 0; k < count; ++k) expected.push_back(nameOf(k));
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> withUpper;
  for (const std::string& name : expected) {
    withUpper.push_back("SEC" + name.substr(3));
    withUpper.push_back(name);
  }
  ASSERT_EQ(Keys(sections), withUpper);
  for (int k = 0; k < count; k += 7) {
    C_PrjStatSectionInfo* found = sections.FindByKey(nameOf(k).c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(std::string(found->GetName()), upperOf(k));
  }

  // Remove takes the statistic that the key finds, the upper-case one
  // first: names divisible by 3 lose it, even names lose both.
  std::vector<std::string> left;
  for (const std::string& name : expected) {
    const int k = std::stoi(name.substr(3));
    if (k % 3 != 0 && k % 2 != 0) left.push_back("SEC" + name.substr(3));
    if (k % 2 != 0) left.push_back(name);
  }
  for (int i = 0; i < count; ++i) {
    const int k = (i * 1999) % count;
    if (k % 3 == 0) {
      ASSERT_EQ(sections.Remove(nameOf(k).c_str()), 1) << k;
    }
  }
  for (int i = 0; i < count; ++i) {
    const int k = (i * 1999) % count;
    if (k % 2 != 0) continue;
    ASSERT_EQ(std::string(sections.FindByKey(nameOf(k).c_str())->GetName()),
              k % 3 == 0 ? nameOf(k) : upperOf(k));
    ASSERT_EQ(sections.Remove(nameOf(k).c_str()), 1) << k;
    if (k % 3 != 0) {
      ASSERT_EQ(sections.Remove(nameOf(k).c_str()), 1) << k;
    }
    EXPECT_EQ(sections.FindByKey(nameOf(k).c_str()), nullptr);
  }
  EXPECT_EQ(Keys(sections), left);
  EXPECT_EQ(sections.GetCount(), static_cast<int32_t>(left.size()));
}

// Keys taken in key order (a list made again or emptied from its first key
// to its last) are placed and found with a guess next to the last place;
// every order of steps must still place each statistic before the first
// that is not below it (a newer equal key first) and find and remove the
// first of its key, as a walk over the list would.
TEST(PrjStatSeqLists, KeysTakenInKeyOrderArePlacedAndFoundAsInAnyOrder) {
  const int count = 40;
  auto keyOf = [](int k) { return "sec" + std::to_string(100 + k); };
  auto twinOf = [](int k) { return "SEC" + std::to_string(100 + k); };
  struct Step {
    enum { kFindOrAdd, kInsert, kRemove } kind;
    std::string key;
  };
  auto ascending = [&](auto kind, auto name) {
    std::vector<Step> steps;
    for (int k = 0; k < count; ++k) steps.push_back({kind, name(k)});
    return steps;
  };
  auto descending = [&](auto kind, auto name) {
    std::vector<Step> steps = ascending(kind, name);
    std::reverse(steps.begin(), steps.end());
    return steps;
  };
  auto join = [](std::vector<std::vector<Step>> parts) {
    std::vector<Step> steps;
    for (auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
    return steps;
  };
  std::vector<Step> pairsInOrder;  // each key, then its twin right after it
  for (int k = 0; k < count; ++k) {
    pairsInOrder.push_back({Step::kFindOrAdd, keyOf(k)});
    pairsInOrder.push_back({Step::kInsert, twinOf(k)});
  }
  std::vector<Step> skipping;  // every third key, then the rest in order
  for (int start : {0, 1, 2}) {
    for (int k = start; k < count; k += 3) skipping.push_back({Step::kFindOrAdd, keyOf(k)});
  }
  const struct {
    const char* what;
    std::vector<Step> steps;
  } cases[] = {
      {"ascending adds, ascending removals",
       join({ascending(Step::kFindOrAdd, keyOf), ascending(Step::kRemove, keyOf)})},
      {"descending adds, descending removals",
       join({descending(Step::kFindOrAdd, keyOf), descending(Step::kRemove, keyOf)})},
      {"twins inserted in order after their keys, removed twice in order",
       join({ascending(Step::kFindOrAdd, keyOf), ascending(Step::kInsert, twinOf),
             ascending(Step::kRemove, keyOf), descending(Step::kRemove, twinOf)})},
      {"each key with its twin, then adds of keys already there",
       join({pairsInOrder, ascending(Step::kFindOrAdd, twinOf), descending(Step::kRemove, keyOf)})},
      {"keys in strides, twins in order, removals in strides",
       join({skipping, ascending(Step::kInsert, twinOf), ascending(Step::kRemove, twinOf),
             skipping})},
  };
  for (const auto& c : cases) {
    C_PrjStatSrcFileInfoList files;
    C_PrjStatSectionInfoList sections("Section Info", &files);
    // The model: names in list order.
    std::vector<std::string> model;
    auto lowerBound = [&model](const std::string& key) {
      size_t at = 0;
      while (at < model.size() && platform::CompareNoCase(model[at].c_str(), key.c_str()) < 0) ++at;
      return at;
    };
    auto equalAt = [&model](size_t at, const std::string& key) {
      return at < model.size() && platform::CompareNoCase(model[at].c_str(), key.c_str()) == 0;
    };
    size_t stepNo = 0;
    for (const Step& step : c.steps) {
      const size_t at = lowerBound(step.key);
      const std::string where =
          std::string(c.what) + ", step " + std::to_string(stepNo++) + " " + step.key;
      switch (step.kind) {
        case Step::kFindOrAdd: {
          I_PrjStatSectionInfo* stat = sections.FindOrAdd(step.key.c_str(), nullptr, 0);
          ASSERT_NE(stat, nullptr) << where;
          if (!equalAt(at, step.key)) {
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), step.key);
          }
          EXPECT_EQ(std::string(stat->GetName()), model[at]) << where;
          break;
        }
        case Step::kInsert:
          ASSERT_EQ(sections.Insert(new C_PrjStatSectionInfo(step.key.c_str(), &files)), 1) << where;
          model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), step.key);
          break;
        case Step::kRemove:
          ASSERT_EQ(sections.Remove(step.key.c_str()), equalAt(at, step.key) ? 1 : 0) << where;
          if (equalAt(at, step.key)) model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
          break;
      }
      ASSERT_EQ(Keys(sections), model) << where;
    }
  }
}

// A list that a caller put out of order still finds the first entry of a
// key in list order: an entry placed ahead of the others is found, and
// asked for again it is not added a second time. Once the list is in
// order again every key is found, the newer of two equal keys first.
TEST(PrjStatSeqLists, AListOutOfOrderFindsTheFirstOfAKeyInListOrder) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatSectionInfoList sections("Section Info", &files);
  for (const char* name : {"a", "b", "c", "d"}) ASSERT_NE(sections.FindOrAdd(name, nullptr, 0), nullptr);
  C_PrjStatSectionInfo* c = sections.FindByKey("C");
  ASSERT_NE(c, nullptr);
  auto* z = new C_PrjStatSectionInfo("z", &files);
  ASSERT_EQ(sections.InsertAt(0, z), 1);
  EXPECT_EQ(sections.FindByKey("Z"), z);
  EXPECT_EQ(sections.FindByKey("c"), c);
  EXPECT_EQ(sections.FindOrAdd("z", nullptr, 0), z);
  EXPECT_EQ(sections.GetCount(), 5);
  // An entry appended in order does not end the disorder.
  ASSERT_NE(sections.Add(new C_PrjStatSectionInfo("zz", &files)), 0u);
  EXPECT_EQ(sections.FindByKey("zz"), sections.GetAt(5));
  EXPECT_EQ(sections.FindByKey("z"), z);
  delete sections.RemoveAt(5);

  delete sections.RemoveAt(0);
  EXPECT_EQ(Keys(sections), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(sections.FindByKey("z"), nullptr);
  for (const char* name : {"a", "b", "c", "d"}) {
    C_PrjStatSectionInfo* found = sections.FindByKey(name);
    ASSERT_NE(found, nullptr) << name;
    EXPECT_STREQ(found->GetName(), name);
  }
  auto* upper = new C_PrjStatSectionInfo("C", &files);
  ASSERT_EQ(sections.Insert(upper), 1);
  EXPECT_EQ(sections.FindByKey("c"), upper);
  EXPECT_EQ(sections.Remove("c"), 1);
  EXPECT_EQ(sections.FindByKey("c"), c);
  EXPECT_EQ(sections.FindByKey("e"), nullptr);
}

// One source file that refers to thousands of resources lists them in key
// order, and lets go of each as it loses its last reference there.
TEST(PrjStatSeqLists, ASourceFileOfThousandsOfResourcesKeepsThemInKeyOrder) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatResInfoList resources("Resource Info", &files);
  const int count = 4000;
  auto keyOf = [](int k) { return "snd\\v" + std::to_string(k) + ".wav"; };
  for (int i = 0; i < count; ++i) {
    const int k = (i * 1531) % count;
    ASSERT_NE(resources.FindOrAdd(keyOf(k).c_str(), "main.asm", static_cast<uint32_t>(k)), nullptr);
  }
  std::vector<std::string> expected;
  for (int k = 0; k < count; ++k) {
    if (k % 4 != 0) expected.push_back(keyOf(k));
  }
  std::sort(expected.begin(), expected.end());
  for (int i = 0; i < count; ++i) {
    const int k = (i * 3037) % count;
    if (k % 4 == 0) {
      ASSERT_EQ(resources.RemoveSourceRef(keyOf(k).c_str(), "main.asm", static_cast<uint32_t>(k)), 1);
    }
  }
  ASSERT_EQ(files.GetCount(), 1);
  I_CUElementList<I_PrjStatResInfo*>* listed = files.GetAt(0)->GetResInfoList();
  std::vector<std::string> keys;
  I_PrjStatResInfo* stat = nullptr;
  listed->ResetToHead();
  while (listed->GetNext(&stat)) keys.push_back(stat->GetKey());
  EXPECT_EQ(keys, expected);
  std::vector<std::string> inList;
  for (int32_t i = 0; i < resources.GetCount(); ++i) inList.push_back(resources.GetAt(i)->GetKey());
  EXPECT_EQ(inList, expected);
}

// The source-file list finds a file by its name without regard to case,
// the first in list order when a caller listed a name twice, and forgets a
// file that goes.
TEST(PrjStatSeqLists, SourceFilesAreFoundByNameFirstInListOrder) {
  C_PrjStatSrcFileInfoList files;
  C_PrjStatResInfoList resources("Resource Info", &files);
  const int count = 2000;
  auto fileOf = [](int k) { return "src\\File" + std::to_string(k) + ".asm"; };
  for (int k = 0; k < count; ++k) {
    ASSERT_NE(resources.FindOrAdd(("v" + std::to_string(k)).c_str(), fileOf(k).c_str(), 1), nullptr);
  }
  ASSERT_EQ(files.GetCount(), count);
  for (int k = 0; k < count; k += 3) {
    std::string upper = "SRC\\FILE" + std::to_string(k) + ".ASM";
    C_PrjStatSrcFileInfo* info = files.FindByFileName(upper.c_str());
    ASSERT_NE(info, nullptr) << k;
    EXPECT_EQ(info, files.GetAt(k));
  }
  // Dropping every other resource drops its file; the others stay found.
  for (int k = 0; k < count; k += 2) {
    ASSERT_EQ(resources.RemoveSourceRef(("v" + std::to_string(k)).c_str(), fileOf(k).c_str(), 1), 1);
  }
  ASSERT_EQ(files.GetCount(), count / 2);
  for (int k = 0; k < count; ++k) {
    C_PrjStatSrcFileInfo* info = files.FindByFileName(fileOf(k).c_str());
    if (k % 2 == 0) {
      EXPECT_EQ(info, nullptr) << k;
    } else {
      ASSERT_NE(info, nullptr) << k;
      EXPECT_EQ(info, files.GetAt(k / 2));
    }
  }

  // A name listed twice: the one ahead in the list is found, then the other
  // once it has gone.
  auto* ahead = new C_PrjStatSrcFileInfo("SRC\\file1.asm");
  C_PrjStatSrcFileInfo* listed = files.FindByFileName(fileOf(1).c_str());
  ASSERT_EQ(files.InsertAt(0, ahead), 1);
  EXPECT_EQ(files.FindByFileName(fileOf(1).c_str()), ahead);
  delete files.RemoveAt(0);
  EXPECT_EQ(files.FindByFileName(fileOf(1).c_str()), listed);
  ASSERT_NE(files.Add(new C_PrjStatSrcFileInfo("src\\FILE3.asm")), 0u);
  EXPECT_EQ(files.FindByFileName(fileOf(3).c_str()), files.GetAt(1));
  delete files.RemoveAt(1);
  EXPECT_EQ(files.FindByFileName(fileOf(3).c_str()), files.GetAt(files.GetCount() - 1));
  EXPECT_EQ(files.FindByFileName(nullptr), nullptr);
  resources.RemoveAll();
  files.RemoveAll();
  EXPECT_EQ(files.FindByFileName(fileOf(3).c_str()), nullptr);
}

}  // namespace prjstat_seq_test
