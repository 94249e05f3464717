// Seeded random projects through the 720 locator, the voice-file placement
// of the R640 and R640D locators and the K640H instrument packing: whatever
// the set, no two pieces overlap, every piece lies in one bank and in the
// region given, a resource's pieces add up to its size and a whole one is
// one piece; a set that cannot fit fails with an overflow code and leaves
// nothing outside the region. A failure names its seed.
// For some seeds ld65 lays the same pieces out as segments at their
// addresses: it refuses overlaps and overflows, and its map must show our
// addresses.
#include "resources/locator/ResourceLocatorK640H.h"

#include "common/MessageCapture.h"
#include "common/ScratchFolder.h"
#include "resources/LocatorTestSupport.h"
#include "resources/converter/ResConverterMgr.h"
#include "resources/ObjectTestSupport.h"
#include "support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace {

uint64_t Linear(uint32_t bank, uint32_t address) {
  return bank == 0 ? address : uint64_t{bank} * 0x8000 + (address - 0x8000);
}

// Uniform numbers from one seed.
class Seeded {
 public:
  explicit Seeded(uint32_t seed) : m_random(seed) {}
  uint32_t operator()(uint32_t lo, uint32_t hi) {
    return std::uniform_int_distribution<uint32_t>(lo, hi)(m_random);
  }

 private:
  std::mt19937 m_random;
};

struct Placed {
  uint64_t from, to;
  std::string owner;
};

// Checks the bank layout of each piece and that none overlaps another.
void CheckNoOverlap(std::vector<Placed> placed) {
  std::sort(placed.begin(), placed.end(),
            [](const Placed& a, const Placed& b) { return a.from < b.from; });
  for (size_t i = 1; i < placed.size(); ++i)
    EXPECT_GT(placed[i].from, placed[i - 1].to)
        << placed[i - 1].owner << " overlaps " << placed[i].owner;
}

void CheckInOneBank(const Piece& p) {
  EXPECT_EQ(p.startBank, p.endBank) << p;
  EXPECT_LE(p.startAddress, p.endAddress) << p;
  if (p.startBank == 0) {
    EXPECT_LE(p.endAddress, 0x7FFFu) << p;
  } else {
    EXPECT_GE(p.startAddress, 0x8000u) << p;
    EXPECT_LE(p.endAddress, 0xFFFFu) << p;
  }
}

// A set that was not placed failed for want of room, internal or external.
void ExpectOverflowWhenFailed(bool ok, C_ResourceLocator& locator) {
  if (!ok) {
    EXPECT_TRUE(locator.GetErrorCode() == 2 || locator.GetErrorCode() == 3)
        << locator.GetErrorText();
  }
}

// A resource of a random set.
struct Item {
  std::string key;
  int32_t type;
  uint32_t size, loopSize;  // placed bytes; a voice's loop, 0 without one
  bool external;
  I_PrjStatResUIDInfo* part;
};

// Checks that each piece lies in one bank and within [low, high] (linear
// addresses), and adds it to `placed`; the pieces' bytes and their highest
// address.
struct Extent {
  uint64_t total = 0, high = 0;
};
Extent CheckPieces(const std::vector<Piece>& pieces, uint64_t low, uint64_t high,
                   std::vector<Placed>* placed) {
  Extent extent;
  for (const Piece& p : pieces) {
    CheckInOneBank(p);
    const uint64_t from = Linear(p.startBank, p.startAddress);
    const uint64_t to = Linear(p.endBank, p.endAddress);
    EXPECT_GE(from, low) << p;
    EXPECT_LE(to, high) << p;
    extent.total += to - from + 1;
    extent.high = std::max(extent.high, to);
    placed->push_back({from, to, p.label});
  }
  return extent;
}

// The cross-check can fail: ld65 refuses two pieces that overlap and a
// piece past its bank's end, and links two that touch.
TEST(LocatorProperty, Ld65RefusesWhatTheLocatorMustNotDo) {
  if (!HaveCc65()) GTEST_SKIP() << "ca65 or ld65 missing";
  struct Case {
    const char* what;
    std::vector<Piece> pieces;
    bool links;
  };
  const Case cases[] = {
      {"touching", {{"a", 1, 0x8000, 1, 0x80FF}, {"b", 1, 0x8100, 1, 0x81FF}}, true},
      {"overlapping", {{"a", 1, 0x8000, 1, 0x80FF}, {"b", 1, 0x80FF, 1, 0x81FF}}, false},
      {"past the bank", {{"a", 0, 0x7F00, 0, 0x80FF}}, false},
  };
  for (const Case& c : cases) {
    std::vector<Piece> pieces = c.pieces;
    SegmentMap found;
    std::string output;
    EXPECT_EQ(LinkWithLd65(&pieces, &found, &output) == 0, c.links) << c.what << "\n" << output;
  }
}

TEST(LocatorProperty, RandomSetsOn720) {
  uint32_t placedSets = 0, failedSets = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Seeded pick(seed);
    LocatorProject project;
    std::vector<Item> items;
    const uint32_t count = pick(1, 20);
    for (uint32_t i = 0; i < count; ++i) {
      Item item{"r" + std::to_string(i) + ".wav", std::array<int32_t, 3>{2, 129, 10}[pick(0, 2)],
                pick(1, 20000), 0, pick(0, 1) == 1, nullptr};
      item.part = project.Resource(item.key.c_str(), item.type, static_cast<int32_t>(item.size),
                                   item.external ? 1 : 0, static_cast<int32_t>(pick(0, 1)));
      items.push_back(item);
    }
    const uint32_t topBank = pick(0, 8), top = topBank == 0 ? pick(0x100, 0x7FFF) : 0xFFFF;
    const uint32_t extBank = 0x80, extStart = pick(0x8000, 0xF000);
    const uint32_t extEndBank = 0x80 + pick(0, 10), extEnd = pick(0x8100, 0xFFFF);
    C_ResourceLocatorR720 locator(0);
    const bool ok =
        locator.Locate(&project.hub, topBank, top, extBank, extStart, extEndBank, extEnd, 0, 0);
    ++(ok ? placedSets : failedSets);
    ExpectOverflowWhenFailed(ok, locator);
    std::vector<Placed> placed;
    std::vector<Piece> all;
    for (const Item& item : items) {
      const std::vector<Piece> pieces = LocatorProject::Pieces(item.part);
      all.insert(all.end(), pieces.begin(), pieces.end());
      // Internal pieces never take bank 0's first byte.
      const uint64_t total =
          (item.external ? CheckPieces(pieces, Linear(extBank, extStart), Linear(extEndBank, extEnd), &placed)
                         : CheckPieces(pieces, 1, Linear(topBank, top), &placed))
              .total;
      if (ok) {
        EXPECT_EQ(total, item.size) << item.key;
        EXPECT_TRUE(item.type == 2 || pieces.size() == 1) << item.key << " is not whole";
      }
    }
    CheckNoOverlap(placed);
    if (ok && seed % 6 == 0) CrossCheckWithLd65(all);
  }
  // The seeds cover both outcomes.
  EXPECT_GT(placedSets, 10u);
  EXPECT_GT(failedSets, 5u);
}

TEST(LocatorProperty, RandomInstrumentPackingsOnK640H) {
  uint32_t packedSets = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Seeded pick(seed);
    LocatorProject project;
    PackingLocator locator;
    std::map<std::string, std::pair<I_PrjStatResUIDInfo*, uint32_t>> parts;  // part, loop size
    const uint32_t count = pick(1, 15);
    for (uint32_t i = 0; i < count; ++i) {
      const std::string name = "i" + std::to_string(i) + ".wav";
      const bool looped = pick(0, 3) != 0;
      const uint32_t head = pick(0, 30000), loop = pick(1, 16383);
      const uint32_t size = looped ? head + loop + pick(0, 100) : pick(1, 40000);
      std::vector<std::pair<uint32_t, uint32_t>> loops;
      if (looped) loops.emplace_back(head, head + loop - 1);
      locator.sounds[name] = std::make_unique<FakeSound>(size, loops);
      parts[name] = {project.Resource(name.c_str(), 38, 1, 0, 1), looped ? loop + 1 : 0};
    }
    const uint32_t topBank = pick(3, 15);
    const bool ok = locator.Locate(&project.hub, topBank, 0xFFFF, 0x80, 0x8000, 0x90, 0xFFFF,
                                   kInstrumentFilter, 0);
    packedSets += ok;
    if (!ok) {
      EXPECT_EQ(locator.GetErrorCode(), 2u) << locator.GetErrorText();
    }
    std::vector<Placed> placed;
    std::vector<Piece> all;
    for (const auto& [name, entry] : parts) {
      const auto& [part, loopSize] = entry;
      const std::vector<Piece> pieces = LocatorProject::Pieces(part);
      if (!ok) continue;
      all.insert(all.end(), pieces.begin(), pieces.end());
      ASSERT_FALSE(pieces.empty()) << name;
      uint64_t low = UINT64_MAX, high = 0;
      for (const Piece& p : pieces) {
        CheckInOneBank(p);
        const uint64_t from = Linear(p.startBank, p.startAddress);
        const uint64_t to = Linear(p.endBank, p.endAddress);
        low = std::min(low, from);
        high = std::max(high, to);
        EXPECT_LE(to, Linear(topBank, 0xFFFF)) << p;
        placed.push_back({from, to, p.label});
      }
      EXPECT_EQ(low / 0x10000, high / 0x10000) << name << " crosses a bank pair";
      if (loopSize) {
        const Piece& loop = pieces.back();
        const uint64_t from = Linear(loop.startBank, loop.startAddress);
        const uint64_t to = Linear(loop.endBank, loop.endAddress);
        EXPECT_EQ(to - from + 1, loopSize) << loop;
        EXPECT_EQ(from % 64, 0u) << loop;
        EXPECT_EQ(from >> 14, to >> 14) << loop << " crosses a page";
        EXPECT_LT(from & 0x3FFF, 0x3F80u) << loop;
      }
    }
    CheckNoOverlap(placed);
    if (ok && seed % 6 == 0) CrossCheckWithLd65(all);
  }
  EXPECT_GT(packedSets, 20u);
}

// Random sets of voice files (one loop or none) among plain and whole
// resources, on the two voice-file layouts of the 640 family: besides the
// rules every locator keeps, a voice's loop is its top bytes, aligned (64 or
// 8 bytes) and within one page (16 KB, or 128 KB: one group of four banks,
// where a loop may go on in the next bank); only the head and the loop are
// placed.
template <typename L>
void RandomVoiceSets(uint32_t align, uint32_t pageBits, uint32_t loopExtra) {
  uint32_t placedSets = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Seeded pick(seed);
    LocatorProject project;
    FakeVoiceLocator<L> locator;
    std::vector<Item> items;
    const uint32_t count = pick(1, 12);
    for (uint32_t i = 0; i < count; ++i) {
      Item item{"v" + std::to_string(i) + ".wav", std::array<int32_t, 3>{10, 2, 129}[pick(0, 2)],
                pick(1, 20000), 0, pick(0, 1) == 1, nullptr};
      if (item.type == 10) {
        const uint32_t head = pick(0, 12000), loop = pick(0, 1) ? pick(1, 4000) : 0;
        const uint32_t data = head + loop + pick(0, 500);
        std::vector<std::pair<uint32_t, uint32_t>> loops;
        if (loop) loops.emplace_back(head, head + loop - 1);
        if (data == 0) continue;
        locator.sounds[item.key] = std::make_unique<FakeSound>(data, loops);
        item.loopSize = loop ? loop + loopExtra : 0;
        item.size = loop ? head + item.loopSize : data;
      }
      item.part = project.Resource(item.key.c_str(), item.type, static_cast<int32_t>(item.size),
                                   item.external ? 1 : 0);
      items.push_back(item);
    }
    const uint32_t topBank = pick(1, 7);
    const uint32_t extEndBank = 0x80 + pick(0, 3);
    const bool ok = locator.Locate(&project.hub, topBank, 0xFFFF, 0x80, 0x8000, extEndBank, 0xFFFF,
                                   0, 0);
    placedSets += ok;
    ExpectOverflowWhenFailed(ok, locator);
    std::vector<Placed> placed;
    std::vector<Piece> all;
    for (const Item& item : items) {
      SCOPED_TRACE(item.key);
      const std::vector<Piece> pieces = LocatorProject::Pieces(item.part);
      all.insert(all.end(), pieces.begin(), pieces.end());
      const auto [total, high] =
          item.external ? CheckPieces(pieces, Linear(0x80, 0x8000), Linear(extEndBank, 0xFFFF), &placed)
                        : CheckPieces(pieces, 1, Linear(topBank, 0xFFFF), &placed);
      if (!ok) continue;
      EXPECT_EQ(total, item.size);
      EXPECT_TRUE(item.type != 129 || pieces.size() == 1) << "not whole";
      if (item.loopSize) {
        const uint64_t loopFrom = high - item.loopSize + 1;
        // The loop's pieces: one starts where the loop does, and those from
        // there up hold the loop's bytes (one piece, or one per bank of a
        // page that spans banks).
        bool starts = false;
        uint64_t loopBytes = 0;
        for (const Piece& p : pieces) {
          const uint64_t from = Linear(p.startBank, p.startAddress);
          starts = starts || from == loopFrom;
          if (from >= loopFrom) loopBytes += Linear(p.endBank, p.endAddress) - from + 1;
        }
        EXPECT_TRUE(starts && loopBytes == item.loopSize)
            << "the loop is not the top of the voice: " << testing::PrintToString(pieces);
        EXPECT_EQ(loopFrom % align, 0u);
        EXPECT_EQ(loopFrom >> pageBits, high >> pageBits) << "the loop crosses a page";
      }
    }
    CheckNoOverlap(placed);
    if (ok && seed % 6 == 0) CrossCheckWithLd65(all);
  }
  EXPECT_GT(placedSets, 20u);
}

TEST(LocatorProperty, RandomVoiceSetsOnR640) {
  RandomVoiceSets<C_ResourceLocatorR640>(64, 14, 0);
}

TEST(LocatorProperty, RandomVoiceSetsOnR640D) {
  RandomVoiceSets<C_ResourceLocatorR640D>(8, 17, 1);
}

}  // namespace

// ---- The fixture sets ------------------------------------------------------------

namespace {

std::string LocateFixture(const std::string& name) {
  return std::string(va::test::FixturesDir()) + "locate/" + name;
}

}  // namespace

// The 720 set, converted by the real converter stand-ins and placed from
// bank 2, 0x9000 down: the frame list does not fit bank 2's rest and moves
// whole to bank 1; the voice is split between banks 1 and 0; the extra
// sound lies in external ROM. ld65 agrees.
TEST(LocatorFixtures, Set720ConvertedAndPlaced) {
  ScopedModule module(OutputFolderModule());
  ScratchFolder dir;
  LocatorProject project;
  std::unique_ptr<C_ResConverter> converter(
      C_ResConverterMgr::CreateConverter("R720", nullptr, &project.hub, nullptr, nullptr));
  struct Item {
    const char* name;
    uint32_t kind;
    int32_t memory;
    std::vector<Piece> expected;
  };
  const Item items[] = {
      {"Frames.lfm", 129, 0, {{"_Frames.lfm_RES_@1@_", 1, 0xEC73, 1, 0xFFFF}}},
      {"Voice.wav", 2, 0,
       {{"_Voice.wav_RES_@1@_", 0, 0x773F, 0, 0x7FFF},
        {"_Voice.wav_RES_@2@_", 1, 0x8000, 1, 0xEC72}}},
      {"Extra.wav", 2, 1, {{"_Extra.wav_RES_@1@_", 0x80, 0x8000, 0x80, 0x83EB}}},
  };
  std::vector<I_PrjStatResUIDInfo*> parts;
  for (const Item& item : items) {
    const std::string resource = LocateFixture(std::string("r720/") + item.name);
    project.hub.AddResInfo(resource.c_str(), nullptr, 0);
    ASSERT_TRUE(converter->ConvertEx(resource.c_str(), (dir / "x.rbf").c_str(), nullptr,
                                     item.kind, nullptr, nullptr))
        << item.name;
    void* out = nullptr;
    project.hub.FindResInfo(resource.c_str())->QueryInterface(kPrjStatMainPartId, &out);
    auto* part = static_cast<I_PrjStatResUIDInfo*>(out);
    // The converter gave the binary's size for pass 0; placed in that pass.
    part->SetValue2(0);
    part->SetMemory(item.memory);
    part->SetFlagsWord(2);
    parts.push_back(part);
  }
  C_ResourceLocatorR720 locator(0);
  ASSERT_TRUE(locator.Locate(&project.hub, 2, 0x9000, 0x80, 0x8000, 0x80, 0xFFFF, 0, 0))
      << locator.GetErrorText();
  std::vector<Piece> all;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::vector<Piece> pieces = LocatorProject::Pieces(parts[i]);
    EXPECT_EQ(pieces, items[i].expected) << items[i].name;
    all.insert(all.end(), pieces.begin(), pieces.end());
  }
  CrossCheckWithLd65(all);
}

// The K640H set: looped instruments read by the real audio service, packed
// largest first; each loop is 64-byte aligned within one 16 KB page, no
// instrument crosses a bank pair, and ld65 agrees.
TEST(LocatorFixtures, SetK640HPacked) {
  ScopedModule module(OutputFolderModule());
  LocatorProject project;
  struct Item {
    const char* name;
    uint32_t size, loopSize;  // bytes
  };
  // The head and the loop are placed, not what follows the loop; a loop
  // takes one byte more than its samples.
  const Item items[] = {{"Flute.wav", 2000 + 4001, 4001},
                        {"Organ.wav", 2400 + 6401, 6401},
                        {"Bell.wav", 3001, 3001},
                        {"Pluck.wav", 4400, 0}};
  std::vector<I_PrjStatResUIDInfo*> parts;
  for (const Item& item : items) {
    const std::string resource = LocateFixture(std::string("k640h/") + item.name);
    parts.push_back(project.Resource(resource.c_str(), 25, 1, 0, 1));
  }
  C_ResourceLocatorK640H locator(0);
  ASSERT_TRUE(locator.Locate(&project.hub, 3, 0xFFFF, 0x80, 0x8000, 0x90, 0xFFFF,
                             kInstrumentFilter, 0))
      << locator.GetErrorText();
  std::vector<Piece> all;
  for (size_t i = 0; i < parts.size(); ++i) {
    SCOPED_TRACE(items[i].name);
    const std::vector<Piece> pieces = LocatorProject::Pieces(parts[i]);
    ASSERT_FALSE(pieces.empty());
    uint64_t low = UINT64_MAX, high = 0, total = 0;
    for (const Piece& p : pieces) {
      CheckInOneBank(p);
      low = std::min(low, Linear(p.startBank, p.startAddress));
      high = std::max(high, Linear(p.endBank, p.endAddress));
      total += p.endAddress - p.startAddress + 1;
    }
    EXPECT_EQ(total, items[i].size);
    EXPECT_EQ(low / 0x10000, high / 0x10000) << "crosses a bank pair";
    if (items[i].loopSize) {
      const Piece& loop = pieces.back();
      const uint64_t from = Linear(loop.startBank, loop.startAddress);
      EXPECT_EQ(loop.endAddress - loop.startAddress + 1, items[i].loopSize);
      EXPECT_EQ(from % 64, 0u);
      EXPECT_EQ(from >> 14, Linear(loop.endBank, loop.endAddress) >> 14) << "crosses a page";
    }
    all.insert(all.end(), pieces.begin(), pieces.end());
  }
  CrossCheckWithLd65(all);
}
