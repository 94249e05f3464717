// Source references: order without regard to case and by line, no pair
// twice (sorted and appended), removal, copies, cursor, and the binary
// steps' bounds.
#include "common/SrcFileLineList.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, uint32_t>>;

Pairs Contents(C_SrcFileLineList& list) {
  Pairs out;
  list.ResetToHead();
  while (I_SrcFileLine* pair = list.GetNext()) out.emplace_back(pair->GetFileName(), pair->GetLineNo());
  return out;
}

std::vector<uint32_t> Ids(C_SrcFileLineList& list) {
  std::vector<uint32_t> ids;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    ids.push_back(static_cast<C_SrcFileLine*>(list.GetAt(i))->GetUniqueID());
  }
  return ids;
}

// A pair keeps its file name exactly, short or long (a path of any
// length, the null name as empty text), and a copy keeps a name of its
// own that outlives the pair it was copied from; a list finds, orders and
// removes pairs of long and short names alike.
TEST(SrcFileLine, KeepsItsNameWhateverItsLength) {
  std::vector<std::string> names = {""};
  for (size_t length : {1u, 15u, 16u, 94u, 95u, 96u, 97u, 255u, 4096u}) {
    std::string name;
    for (size_t i = 0; i < length; ++i) name += static_cast<char>('a' + (i * 7 + length) % 26);
    names.push_back(name);
  }
  for (const std::string& name : names) {
    auto* pair = new C_SrcFileLine(name.c_str(), 12);
    auto* copy = new C_SrcFileLine(*pair);
    EXPECT_EQ(std::string(pair->GetFileName()), name) << name.size();
    EXPECT_NE(copy->GetFileName(), pair->GetFileName()) << name.size();
    delete pair;
    EXPECT_EQ(std::string(copy->GetFileName()), name) << name.size();
    EXPECT_EQ(copy->GetLineNo(), 12u);
    delete copy;
  }
  EXPECT_STREQ(C_SrcFileLine(nullptr, 1).GetFileName(), "");

  C_SrcFileLineList list;
  const std::string longName = "/" + std::string(200, 'q') + "/Main.asm";
  std::string upper = longName;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ASSERT_EQ(list.AddLine(longName.c_str(), 3, 1), 1);
  ASSERT_EQ(list.AddLine("/b.asm", 1, 1), 1);
  ASSERT_EQ(list.AddLine(upper.c_str(), 3, 1), 1);  // the same pair in other case
  EXPECT_EQ(Contents(list), (Pairs{{"/b.asm", 1}, {longName, 3}}));
  EXPECT_TRUE(list.HasFile(upper.c_str()));
  EXPECT_EQ(list.RemoveLine(upper.c_str(), 3), 1);
  EXPECT_EQ(Contents(list), (Pairs{{"/b.asm", 1}}));
}

TEST(SrcFileLine, CompareByNameWithoutCaseThenByUnsignedLine) {
  struct Case {
    const char* nameA;
    uint32_t lineA;
    const char* nameB;
    uint32_t lineB;
    int expected;  // sign
  };
  const Case cases[] = {
      {"a.asm", 9, "B.asm", 1, -1},
      {"MAIN.asm", 5, "main.ASM", 5, 0},
      {"main.asm", 4, "MAIN.asm", 5, -1},
      {"main.asm", 0xFFFFFFFFu, "main.asm", 1, 1},  // line -1 sorts last
  };
  for (const Case& c : cases) {
    int got = C_SrcFileLine::Compare(C_SrcFileLine(c.nameA, c.lineA), C_SrcFileLine(c.nameB, c.lineB));
    EXPECT_EQ((got > 0) - (got < 0), c.expected) << c.nameA << " " << c.lineA;
  }
}

TEST(SrcFileLineList, SortedAddsOrderByNameThenLineAndRefuseRepeats) {
  C_SrcFileLineList list;
  EXPECT_EQ(list.AddLine("Main.asm", 10, 1), 1);
  EXPECT_EQ(list.AddLine("main.ASM", 5, 1), 1);
  EXPECT_EQ(list.AddLine("b.asm", 7, 1), 1);
  EXPECT_EQ(Contents(list), (Pairs{{"b.asm", 7}, {"main.ASM", 5}, {"Main.asm", 10}}));

  EXPECT_EQ(list.AddLine("MAIN.asm", 5, 1), 1);
  EXPECT_EQ(list.AddLine("MAIN.asm", 5, 0), 1);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.AddLine(nullptr, 5, 1), 0);
  EXPECT_EQ(list.GetCount(), 3);
}

TEST(SrcFileLineList, ManySortedAddsStayInOrder) {
  C_SrcFileLineList list;
  // A scrambled sequence over a few files and lines, each pair twice.
  for (int round = 0; round < 2; ++round) {
    for (uint32_t i = 0; i < 60; ++i) {
      uint32_t k = (i * 37) % 60;
      std::string name = k % 3 == 0 ? "a.asm" : (k % 3 == 1 ? "B.asm" : "c.asm");
      ASSERT_EQ(list.AddLine(name.c_str(), k, 1), 1);
    }
  }
  ASSERT_EQ(list.GetCount(), 60);
  for (int32_t i = 1; i < list.GetCount(); ++i) {
    auto* prev = static_cast<C_SrcFileLine*>(list.GetAt(i - 1));
    auto* cur = static_cast<C_SrcFileLine*>(list.GetAt(i));
    EXPECT_LT(C_SrcFileLine::Compare(*prev, *cur), 0) << i;
  }
  EXPECT_TRUE(list.HasFile("b.ASM"));
  EXPECT_FALSE(list.HasFile("d.asm"));
}

TEST(SrcFileLineList, AppendsKeepTheirOrderAndStillRefuseRepeats) {
  C_SrcFileLineList list;
  list.AddLine("z.asm", 3, 0);
  list.AddLine("a.asm", 9, 0);
  list.AddLine("m.asm", 1, 0);
  // Already there, though the list is out of order.
  EXPECT_EQ(list.AddLine("Z.ASM", 3, 1), 1);
  EXPECT_EQ(list.GetCount(), 3);
  // A sorted insertion into an unordered list does not reorder the others.
  list.AddLine("b.asm", 1, 1);
  EXPECT_EQ(Contents(list), (Pairs{{"b.asm", 1}, {"z.asm", 3}, {"a.asm", 9}, {"m.asm", 1}}));
  EXPECT_TRUE(list.HasFile("M.asm"));
  EXPECT_EQ(list.RemoveLine("a.ASM", 9), 1);
  EXPECT_EQ(Contents(list), (Pairs{{"b.asm", 1}, {"z.asm", 3}, {"m.asm", 1}}));
}

TEST(SrcFileLineList, RemoveLineTakesOnlyAnExactPair) {
  C_SrcFileLineList list;
  list.AddLine("a.asm", 1, 1);
  list.AddLine("a.asm", 2, 1);
  EXPECT_EQ(list.RemoveLine("a.asm", 3), 0);
  EXPECT_EQ(list.RemoveLine(nullptr, 1), 0);
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.RemoveLine("A.ASM", 1), 1);
  EXPECT_EQ(Contents(list), (Pairs{{"a.asm", 2}}));
  // The released id is handed out again.
  list.AddLine("b.asm", 1, 1);
  EXPECT_EQ(Ids(list), (std::vector<uint32_t>{2, 1}));
}

TEST(SrcFileLineList, RemoveFileDropsEveryPairOfTheFile) {
  C_SrcFileLineList list;
  list.AddLine("a.asm", 1, 1);
  list.AddLine("b.asm", 1, 1);
  list.AddLine("A.asm", 7, 1);
  EXPECT_EQ(list.RemoveFile("a.ASM"), 2);
  EXPECT_EQ(Contents(list), (Pairs{{"b.asm", 1}}));
  EXPECT_EQ(list.RemoveFile("a.asm"), 0);
}

TEST(SrcFileLineList, CopyHasThePairsInOrderWithItsOwnIds) {
  C_SrcFileLineList list;
  list.AddLine("c.asm", 1, 1);
  list.AddLine("a.asm", 1, 1);
  list.AddLine("b.asm", 1, 1);
  list.RemoveLine("a.asm", 1);  // leaves ids 1 and 3
  C_SrcFileLineList copy(list);
  EXPECT_EQ(Contents(copy), Contents(list));
  EXPECT_EQ(Ids(copy), (std::vector<uint32_t>{1, 2}));
  // The copy is independent of the original.
  list.RemoveLine("c.asm", 1);
  EXPECT_EQ(copy.GetCount(), 2);
}

TEST(SrcFileLineList, CursorStaysOnItsPairWhenOneGoesInBefore) {
  C_SrcFileLineList list;
  list.AddLine("b.asm", 1, 1);
  list.AddLine("d.asm", 1, 1);
  list.ResetToHead();
  list.GetNext();
  list.GetNext();  // on d.asm
  list.AddLine("a.asm", 1, 1);
  list.AddLine("c.asm", 1, 1);
  I_SrcFileLine* prev = list.GetPrev();
  ASSERT_NE(prev, nullptr);
  EXPECT_STREQ(prev->GetFileName(), "c.asm");
}

// A sorted add finds a pair and its place with one search while only
// sorted adds made the list; each step must give what a walk over the list
// gives: the pair refused when an equal one (any case) is there, else
// placed before the first pair that does not compare below it.
TEST(SrcFileLineList, SortedAddsPlaceAsAWalkOverTheListWould) {
  C_SrcFileLineList list;
  Pairs expected;
  const std::pair<const char*, uint32_t> steps[] = {
      {"m.asm", 5},  {"m.asm", 9},   {"M.ASM", 5},  {"b.asm", 1},  {"z.asm", 0},
      {"m.asm", 7},  {"def.nres", C_SrcFileLineList::kNoLine},     {"Z.asm", 0},
      {"m.asm", 10}, {"b.ASM", 0},   {"zz.asm", 3}, {"a.asm", 2},  {"M.asm", 10},
      {"DEF.nres", C_SrcFileLineList::kNoLine},     {"m.asm", 6},  {"b.asm", 1}};
  for (const auto& [name, line] : steps) {
    const C_SrcFileLine pair(name, line);
    size_t at = 0;
    bool there = false;
    for (; at < expected.size(); ++at) {
      const int order = C_SrcFileLine::Compare(C_SrcFileLine(expected[at].first.c_str(), expected[at].second), pair);
      there = order == 0;
      if (order >= 0) break;
    }
    if (!there) expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(at), {name, line});
    ASSERT_EQ(list.AddLine(name, line, 1), 1) << name << " " << line;
    ASSERT_EQ(Contents(list), expected) << "after " << name << " " << line;
  }
  EXPECT_TRUE(list.HasLinedPair());
}

// A list with a pair that the caller placed itself out of order is no
// longer taken to be in order: a sorted add there places as the halving
// steps always did, not at the end for a pair above the last one.
TEST(SrcFileLineList, SortedAddAfterACallerPlacedAPairSearchesAsBefore) {
  struct Case {
    const char* what;
    void (*place)(C_SrcFileLineList&);
    Pairs expected;
  };
  const Case cases[] = {
      {"InsertAt",
       [](C_SrcFileLineList& l) {
         l.InsertAt(0, new C_SrcFileLine("z.asm", 1));
         l.InsertAt(0, new C_SrcFileLine("y.asm", 1));
         l.Add(new C_SrcFileLine("a.asm", 1));
       },
       {{"m.asm", 1}, {"y.asm", 1}, {"z.asm", 1}, {"a.asm", 1}}},
      {"InsertBetween",
       [](C_SrcFileLineList& l) {
         l.AddLine("c.asm", 1, 1);
         l.AddLine("x.asm", 1, 1);
         l.AddLine("z.asm", 1, 1);
         C_SrcFileLine* odd = new C_SrcFileLine("a.asm", 2);
         l.InsertBetween(odd, 1, 2);  // between x.asm and z.asm
       },
       {{"c.asm", 1}, {"m.asm", 1}, {"x.asm", 1}, {"a.asm", 2}, {"z.asm", 1}}},
  };
  for (const Case& c : cases) {
    C_SrcFileLineList list;
    c.place(list);
    ASSERT_EQ(list.AddLine("m.asm", 1, 1), 1) << c.what;
    EXPECT_EQ(Contents(list), c.expected) << c.what;
  }
}

// A pair a caller placed out of order (Add, InsertAt, InsertBetween) is
// still found: a sorted add of it adds no second one, RemoveLine and
// HasFile find it; once it is gone, the list finds its pairs as before.
TEST(SrcFileLineList, APairACallerPlacedOutOfOrderIsStillFound) {
  struct Case {
    const char* what;
    void (*place)(C_SrcFileLineList&);
    const char* odd;
    uint32_t line;
  };
  const Case cases[] = {
      {"Add", [](C_SrcFileLineList& l) { l.Add(new C_SrcFileLine("b.asm", 1)); }, "b.asm", 1},
      {"InsertAt", [](C_SrcFileLineList& l) { l.InsertAt(0, new C_SrcFileLine("z.asm", 1)); },
       "z.asm", 1},
      {"InsertBetween",
       [](C_SrcFileLineList& l) { l.InsertBetween(new C_SrcFileLine("a.asm", 2), 1, 2); }, "a.asm",
       2},
  };
  for (const Case& c : cases) {
    C_SrcFileLineList list;
    for (const char* name : {"c.asm", "m.asm", "x.asm"}) list.AddLine(name, 1, 1);
    c.place(list);
    ASSERT_EQ(list.GetCount(), 4) << c.what;
    EXPECT_EQ(list.AddLine(c.odd, c.line, 1), 1) << c.what;
    EXPECT_EQ(list.GetCount(), 4) << c.what;
    EXPECT_TRUE(list.HasFile(c.odd)) << c.what;
    EXPECT_EQ(list.RemoveLine(c.odd, c.line), 1) << c.what;
    EXPECT_EQ(Contents(list), (Pairs{{"c.asm", 1}, {"m.asm", 1}, {"x.asm", 1}})) << c.what;
    EXPECT_EQ(list.AddLine("d.asm", 1, 1), 1) << c.what;
    EXPECT_EQ(list.AddLine("D.ASM", 1, 1), 1) << c.what;
    EXPECT_EQ(Contents(list), (Pairs{{"c.asm", 1}, {"d.asm", 1}, {"m.asm", 1}, {"x.asm", 1}}))
        << c.what;
  }
}

TEST(SrcFileLineList, BinaryStepRefusesBoundsOutsideTheList) {
  C_SrcFileLineList list;
  list.AddLine("a.asm", 1, 1);
  list.AddLine("c.asm", 1, 1);
  C_SrcFileLine pair("b.asm", 1);
  EXPECT_EQ(list.InsertBetween(&pair, 0, 2), 0);
  EXPECT_EQ(list.InsertBetween(&pair, -1, 1), 0);
  EXPECT_EQ(list.InsertBetween(&pair, 1, 1), 0);
  EXPECT_EQ(list.InsertSorted(nullptr), 0);
  EXPECT_EQ(list.GetCount(), 2);
}

}  // namespace

// The count of pairs with a line follows every way in and out of the list,
// the base list's own included.
TEST(SrcFileLineList, KnowsWhetherAPairHasALine) {
  constexpr uint32_t kNoLine = C_SrcFileLineList::kNoLine;
  C_SrcFileLineList list;
  EXPECT_FALSE(list.HasLinedPair());
  list.AddLine("def.nres", kNoLine, 1);
  EXPECT_FALSE(list.HasLinedPair());
  list.AddLine("a.asm", 4, 1);  // sorted in ahead of the unlined pair
  list.AddLine("a.asm", 4, 1);  // a repeat counts once
  EXPECT_TRUE(list.HasLinedPair());
  C_SrcFileLineList copy(list);
  EXPECT_TRUE(copy.HasLinedPair());
  EXPECT_EQ(list.RemoveLine("A.asm", 4), 1);
  EXPECT_FALSE(list.HasLinedPair());
  EXPECT_TRUE(copy.HasLinedPair());
  // Appended, inserted, taken out and emptied through the list's own calls.
  list.AddLine("z.asm", 9, 0);
  list.AddLine("b.asm", 2, 0);
  EXPECT_EQ(list.RemoveFile("z.asm"), 1);
  EXPECT_TRUE(list.HasLinedPair());
  delete list.RemoveAt(1);
  EXPECT_FALSE(list.HasLinedPair());
  list.InsertAt(0, new C_SrcFileLine("c.asm", 0));  // line 0 is a line
  EXPECT_TRUE(list.HasLinedPair());
  list.RemoveAll();
  EXPECT_FALSE(list.HasLinedPair());
  EXPECT_EQ(copy.RemoveFile("a.asm"), 1);
  EXPECT_FALSE(copy.HasLinedPair());
}
