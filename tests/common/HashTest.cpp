// Hash tables and symbol tables: bucket sizing, growth with chain splits,
// walks, both policies (build library and script translator), and the two
// string hashes.
#include "common/StLHashT.h"
#include "common/SymbolTab.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A record whose hash the test chooses, so that chains and buckets are
// under control. Equal keys compare equal; the tag tells records apart.
struct Rec {
  uint32_t hash;
  int key;
  int tag;
};

template <class Policy>
class TestTable : public C_StLHashT<Policy> {
public:
  using Base = C_StLHashT<Policy>;
  explicit TestTable(size_t size, uint16_t lf = 2, typename Base::RecordDestructor d = nullptr)
      : Base(size, lf, d) {}

protected:
  uint32_t Hash(const void* r) const override { return static_cast<const Rec*>(r)->hash; }
  int Compare(const void* r, const void* k) const override {
    return static_cast<const Rec*>(r)->key == static_cast<const Rec*>(k)->key;
  }
};

template <class Table>
std::vector<int> WalkTags(Table& t) {
  std::vector<int> tags;
  for (void* r = t.GetFirst(); r; r = t.GetNext()) tags.push_back(static_cast<Rec*>(r)->tag);
  return tags;
}

template <class Policy>
class HashPolicyTest : public ::testing::Test {};
using Policies = ::testing::Types<StLHashBuildPolicy, StLHashTranslatorPolicy>;
TYPED_TEST_SUITE(HashPolicyTest, Policies);

TYPED_TEST(HashPolicyTest, BucketCountIsPowerOfTwoBetweenTwoAndRequest) {
  const std::vector<std::pair<size_t, size_t>> cases = {
      {0, 2}, {1, 2}, {2, 2}, {3, 4}, {1000, 1024}, {1024, 1024}, {1025, 2048}};
  for (auto [size, buckets] : cases) {
    TestTable<TypeParam> t(size);
    EXPECT_EQ(t.GetBucketCount(), buckets) << "size " << size;
    EXPECT_EQ(t.GetThreshold(), buckets * 2) << "size " << size;
  }
}

TYPED_TEST(HashPolicyTest, GrowsWhenCountExceedsThresholdAndKeepsTheRecord) {
  TestTable<TypeParam> t(1000);
  std::vector<Rec> recs;
  for (int i = 0; i < 2051; ++i) recs.push_back({uint32_t(i * 2654435761u), i, i});
  for (int i = 0; i < 2049; ++i) ASSERT_NE(t.Insert(&recs[i]), 0);
  EXPECT_EQ(t.GetBucketCount(), 1024u);
  // The count (2049) now exceeds the threshold (2048): this insert grows the
  // table and must still store its own record.
  ASSERT_EQ(t.Insert(&recs[2049]), TypeParam::kStored);
  EXPECT_EQ(t.GetBucketCount(), 2048u);
  EXPECT_EQ(t.GetThreshold(), 4096u);
  ASSERT_EQ(t.Insert(&recs[2050]), TypeParam::kStored);
  EXPECT_EQ(t.GetCount(), 2051u);
  for (const Rec& r : recs) {
    Rec probe{r.hash, r.key, -1};
    EXPECT_EQ(t.Find(&probe), &r) << r.key;
  }
}

TYPED_TEST(HashPolicyTest, WalkVisitsEveryKeyOnceAcrossSeveralGrowths) {
  TestTable<TypeParam> t(1, 1);
  std::vector<Rec> recs;
  for (int i = 0; i < 5000; ++i) recs.push_back({HashStringLookup2(std::to_string(i).c_str()), i, i});
  for (Rec& r : recs) ASSERT_EQ(t.Insert(&r), TypeParam::kStored);
  EXPECT_GE(t.GetBucketCount(), 4096u);
  std::vector<int> seen = WalkTags(t);
  std::map<int, int> times;
  for (int tag : seen) ++times[tag];
  EXPECT_EQ(seen.size(), recs.size());
  EXPECT_EQ(times.size(), recs.size());
  // Rising bucket order.
  for (size_t i = 1; i < seen.size(); ++i) {
    EXPECT_LE(recs[seen[i - 1]].hash & (t.GetBucketCount() - 1),
              recs[seen[i]].hash & (t.GetBucketCount() - 1));
  }
}

TYPED_TEST(HashPolicyTest, EmptyTableWalkAndFind) {
  TestTable<TypeParam> t(8);
  EXPECT_EQ(t.GetFirst(), nullptr);
  EXPECT_EQ(t.GetNext(), nullptr);
  Rec probe{1, 1, 0};
  EXPECT_EQ(t.Find(&probe), nullptr);
}

TYPED_TEST(HashPolicyTest, WalkReachesBucketsPastSixteenBits) {
  TestTable<TypeParam> t(size_t(1) << 17);
  Rec low{5, 1, 1}, high{100000, 2, 2}, top{(1u << 17) - 1, 3, 3};
  t.Insert(&high);
  t.Insert(&top);
  t.Insert(&low);
  EXPECT_EQ(WalkTags(t), (std::vector<int>{1, 2, 3}));
}

TYPED_TEST(HashPolicyTest, DestructorFreesEveryRecordItHolds) {
  static int freed;
  freed = 0;
  {
    TestTable<TypeParam> t(2, 1, [](void* r) {
      ++freed;
      delete static_cast<Rec*>(r);
    });
    for (int i = 0; i < 50; ++i) t.Insert(new Rec{uint32_t(i), i, i});
  }
  EXPECT_EQ(freed, 50);
}

TEST(HashBuildPolicy, EqualKeysAreBothStoredAndNewestIsFoundAndWalkedFirst) {
  TestTable<StLHashBuildPolicy> t(4);
  Rec first{7, 42, 1}, second{7, 42, 2}, other{1, 9, 3}, sameBucket{7 + 4, 10, 4};
  EXPECT_EQ(t.Insert(&first), 1);
  EXPECT_EQ(t.Insert(&second), 1);
  EXPECT_EQ(t.Insert(&other), 1);
  EXPECT_EQ(t.Insert(&sameBucket), 1);
  EXPECT_EQ(t.GetCount(), 4u);
  Rec probe{7, 42, 0};
  EXPECT_EQ(t.Find(&probe), &second);
  // Bucket 1, then bucket 3 newest first.
  EXPECT_EQ(WalkTags(t), (std::vector<int>{3, 4, 2, 1}));
}

TEST(HashTranslatorPolicy, EqualKeyIsRefusedAndChainsKeepInsertionOrder) {
  TestTable<StLHashTranslatorPolicy> t(4);
  Rec first{7, 42, 1}, second{7, 42, 2}, other{1, 9, 3}, sameBucket{7 + 4, 10, 4};
  EXPECT_EQ(t.Insert(&first), 2);
  EXPECT_EQ(t.Insert(&second), 1);
  EXPECT_EQ(t.GetCount(), 1u);
  EXPECT_EQ(t.Insert(&other), 2);
  EXPECT_EQ(t.Insert(&sameBucket), 2);
  Rec probe{7, 42, 0};
  EXPECT_EQ(t.Find(&probe), &first);
  EXPECT_EQ(WalkTags(t), (std::vector<int>{3, 1, 4}));
}

TEST(HashTranslatorPolicy, DuplicateOfARecordThatMovedDuringGrowthIsRefused) {
  // Threshold of a 2-bucket table with load factor 1 is 2; the fourth insert
  // grows the table, and the duplicate check must run on the grown chains.
  TestTable<StLHashTranslatorPolicy> t(2, 1);
  Rec a{0, 1, 1}, b{1, 2, 2}, c{2, 3, 3}, again{2, 3, 4};
  t.Insert(&a);
  t.Insert(&b);
  t.Insert(&c);
  EXPECT_EQ(t.Insert(&again), 1);
  EXPECT_EQ(t.GetBucketCount(), 4u);
  EXPECT_EQ(t.GetCount(), 3u);
}

TEST(HashGrowth, SplitKeepsTheOrderOfMovedAndStayingRecords) {
  TestTable<StLHashTranslatorPolicy> t(2, 1);
  // All in bucket 0 of 2; after growth to 4, hashes 2 and 6 move to bucket 2.
  Rec r0{0, 0, 0}, r2{2, 2, 2}, r4{4, 4, 4}, r6{6, 6, 6};
  for (Rec* r : {&r0, &r2, &r4}) t.Insert(r);
  t.Insert(&r6);  // grows first
  EXPECT_EQ(t.GetBucketCount(), 4u);
  EXPECT_EQ(WalkTags(t), (std::vector<int>{0, 4, 2, 6}));
}

// Reference hashes written from the published descriptions, independent of
// the library: PJW over signed bytes, and lookup2 over unsigned bytes as
// published (the library's differs only for bytes from 0x80 up).
uint32_t ReferencePJW(const std::string& s) {
  uint32_t h = 0;
  for (char ch : s) {
    h = (h << 4) + uint32_t(int32_t(int8_t(ch)));
    if (uint32_t g = h & 0xF0000000u) h = (h ^ (g >> 24)) & ~g;
  }
  return h;
}

uint32_t ReferenceLookup2(const std::string& s, bool signedBytes) {
  auto byte = [&](size_t i) -> uint32_t {
    return signedBytes ? uint32_t(int32_t(int8_t(s[i]))) : uint32_t(uint8_t(s[i]));
  };
  uint32_t v[3] = {0x9E3779B9u, 0x9E3779B9u, 0x12345678u};
  auto mix = [&v] {
    uint32_t &a = v[0], &b = v[1], &c = v[2];
    const int shifts[9] = {13, 8, 13, 12, 16, 5, 3, 10, 15};
    for (int r = 0; r < 9; r += 3) {
      a = (a - b - c) ^ (c >> shifts[r]);
      b = (b - c - a) ^ (a << shifts[r + 1]);
      c = (c - a - b) ^ (b >> shifts[r + 2]);
    }
  };
  size_t i = 0;
  for (; s.size() - i >= 12; i += 12) {
    for (size_t j = 0; j < 12; ++j) v[j / 4] += byte(i + j) << (8 * (j % 4));
    mix();
  }
  v[2] += uint32_t(s.size());
  for (size_t j = 0; i + j < s.size(); ++j) {
    // Tail bytes 8..10 go to c one byte higher: its lowest byte holds the length.
    v[j / 4] += byte(i + j) << (8 * (j % 4) + (j >= 8 ? 8 : 0));
  }
  mix();
  return v[2];
}

TEST(StringHash, PJWMatchesDefinition) {
  EXPECT_EQ(HashStringPJW(""), 0u);
  EXPECT_EQ(HashStringPJW("A"), 65u);
  EXPECT_EQ(HashStringPJW("AB"), 65u * 16 + 66);
  for (const char* s : {"Rate", "a somewhat longer key text than usual", "\xE9t\xE9", "\x80\xFF"}) {
    EXPECT_EQ(HashStringPJW(s), ReferencePJW(s)) << s;
  }
}

TEST(StringHash, Lookup2MatchesPublishedForAsciiAndDiffersForHighBytes) {
  const std::vector<std::string> ascii = {"", "a", "Rate", "SampleRate1", "SampleRate12",
                                          "twelve bytes and some more!", "List10"};
  for (const std::string& s : ascii) {
    EXPECT_EQ(HashStringLookup2(s.c_str()), ReferenceLookup2(s, false)) << s;
  }
  for (std::string s : {"\xE9t\xE9", "Caf\xE9-Cr\xE8me Br\xFBl\xE9" "e"}) {
    EXPECT_EQ(HashStringLookup2(s.c_str()), ReferenceLookup2(s, true)) << s;
    EXPECT_NE(HashStringLookup2(s.c_str()), ReferenceLookup2(s, false)) << s;
  }
}

struct Sym {
  const char* key;
  int value;
};

TEST(SymbolTab, FindsKeysIgnoringCaseWithinABucketAndUsesThePolicyHash) {
  C_SymbolTab build(16, 2, nullptr);
  C_SymbolTabTr tr(16, 2, nullptr);
  Sym a{"Alpha", 1}, b{"alpha", 2}, c{"Beta", 3};
  build.Insert(&a);
  tr.Insert(&a);
  EXPECT_EQ(build.Insert(&b), 1);  // kept: the build's table stores equal keys
  EXPECT_EQ(tr.Insert(&b), HashStringLookup2("alpha") % 16 == HashStringLookup2("Alpha") % 16 ? 1 : 2);
  build.Insert(&c);
  tr.Insert(&c);
  EXPECT_EQ(build.FindKey("Beta"), &c);
  EXPECT_EQ(tr.FindKey("Beta"), &c);
  EXPECT_EQ(build.FindKey("Gamma"), nullptr);
  EXPECT_EQ(build.FindKey("alpha"), &b);
  // Same-bucket keys of another case are found: "Beta" and "BETA" in PJW.
  if ((HashStringPJW("Beta") & 15) == (HashStringPJW("BETA") & 15)) {
    EXPECT_EQ(build.FindKey("BETA"), &c);
  }
}

TEST(IniSymbolTab, OwnsItsEntriesAndHashesWithLookup2) {
  C_IniSymbolTab t(1000, 2, DeleteIniKeyEntry);
  EXPECT_EQ(t.GetBucketCount(), 1024u);
  for (int i = 0; i < 3000; ++i) {
    std::string k = "Key" + std::to_string(i);
    ASSERT_EQ(t.Insert(NewIniKeyEntry(k.c_str(), std::to_string(i).c_str())), 1);
  }
  for (int i = 0; i < 3000; i += 7) {
    std::string k = "Key" + std::to_string(i);
    auto* e = static_cast<IniKeyEntry*>(t.FindKey(k.c_str()));
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->value, std::to_string(i).c_str());
  }
  IniKeyEntry* nullValue = NewIniKeyEntry("K", nullptr);
  ASSERT_NE(nullValue, nullptr);
  EXPECT_EQ(nullValue->value, nullptr);
  t.Insert(nullValue);
}

}  // namespace
