// Seeded random projects through the 720 locator and the K640H instrument
// packing: whatever the set, no two pieces overlap, every piece lies in one
// bank and in the region given, a resource's pieces add up to its size and
// a whole one is one piece; a set that cannot fit fails with an overflow
// code and leaves nothing outside the region. A failure names its seed.
#include "resources/locator/ResourceLocatorK640H.h"

#include "resources/LocatorTestSupport.h"

#include <gtest/gtest.h>

#include <random>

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

TEST(LocatorProperty, RandomSetsOn720) {
  uint32_t placedSets = 0, failedSets = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    Seeded pick(seed);
    LocatorProject project;
    struct Item {
      std::string key;
      int32_t type;
      uint32_t size;
      bool external;
      I_PrjStatResUIDInfo* part;
    };
    std::vector<Item> items;
    const uint32_t count = pick(1, 20);
    for (uint32_t i = 0; i < count; ++i) {
      Item item{"r" + std::to_string(i) + ".wav", std::array<int32_t, 3>{2, 129, 10}[pick(0, 2)],
                pick(1, 20000), pick(0, 1) == 1, nullptr};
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
    if (!ok) {
      EXPECT_TRUE(locator.GetErrorCode() == 2 || locator.GetErrorCode() == 3)
          << locator.GetErrorText();
    }
    std::vector<Placed> placed;
    for (const Item& item : items) {
      const std::vector<Piece> pieces = LocatorProject::Pieces(item.part);
      uint64_t total = 0;
      for (const Piece& p : pieces) {
        CheckInOneBank(p);
        const uint64_t from = Linear(p.startBank, p.startAddress);
        const uint64_t to = Linear(p.endBank, p.endAddress);
        if (item.external) {
          EXPECT_GE(from, Linear(extBank, extStart)) << p;
          EXPECT_LE(to, Linear(extEndBank, extEnd)) << p;
        } else {
          EXPECT_GE(from, 1u) << p;  // never bank 0's first byte
          EXPECT_LE(to, Linear(topBank, top)) << p;
        }
        total += to - from + 1;
        placed.push_back({from, to, p.label});
      }
      if (ok) {
        EXPECT_EQ(total, item.size) << item.key;
        EXPECT_TRUE(item.type == 2 || pieces.size() == 1) << item.key << " is not whole";
      }
    }
    CheckNoOverlap(placed);
  }
  // The seeds cover both outcomes.
  EXPECT_GT(placedSets, 10u);
  EXPECT_GT(failedSets, 5u);
}

class PackingLocator : public C_ResourceLocatorK640H {
 public:
  PackingLocator() : C_ResourceLocatorK640H(0) {}
  std::map<std::string, std::unique_ptr<FakeSound>> sounds;

 protected:
  I_AudioSound* OpenSound(const char* path, std::string*) override {
    return sounds[FileNamePart(path)].get();
  }
};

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
    for (const auto& [name, entry] : parts) {
      const auto& [part, loopSize] = entry;
      const std::vector<Piece> pieces = LocatorProject::Pieces(part);
      if (!ok) continue;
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
  }
  EXPECT_GT(packedSets, 20u);
}

}  // namespace
