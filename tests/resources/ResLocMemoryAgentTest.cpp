// The memory agents: how each hands out room bank by bank, pads for
// alignment, refuses a piece at the bank limit and saves its state.
#include "resources/locator/ResLocMemoryAgent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using AgentPtr = std::unique_ptr<C_ResLocMemoryAgent>;

// The agent's free room runs from the bank's lowest address up to top, both included, and is used
// from the top down. Internal(3, 0x8FFF) thus starts with 0x8FFF - 0x8000 + 1 = 0x1000 free bytes.
AgentPtr Internal(uint32_t bank, uint32_t top) {
  return std::make_unique<C_ResLocInternalMemoryAgentR720>(bank, top, 0x8000);
}

// start is the next address to hand out, since external ROM fills upward. lastBank:last is the
// last usable address, itself included, and limit is a bank number below which a piece may not
// reach the last byte.
AgentPtr External(uint32_t bank, uint32_t start, uint32_t lastBank = 0x90,
                  uint32_t last = 0xFFFF, uint32_t limit = 192) {
  return std::make_unique<C_ResLocExternalMemoryAgentR720>(bank, start, lastBank, last, limit);
}

// Ends are inclusive, so one byte has equal start and end. The defaulted comparison covers all
// four numbers, which lets a single EXPECT_EQ check a whole range.
struct AgentRange {
  uint32_t sb, sa, eb, ea;
  bool operator==(const AgentRange&) const = default;
};

// Found by argument-dependent lookup when a check fails, because it sits in the namespace of
// AgentRange. Without it gtest would print raw bytes.
std::ostream& operator<<(std::ostream& os, const AgentRange& r) {
  return os << std::hex << r.sb << ":" << r.sa << "-" << r.eb << ":" << r.ea;
}

AgentRange Of(const C_ResLocAddrRange& r) { return {r.startBank, r.startAddress, r.endBank, r.endAddress}; }

// One operation on a fresh agent: its answer, the piece it handed out and
// where the agent stands afterwards (current bank, free bytes in it).
struct AgentCase {
  const char* what;
  std::function<AgentPtr()> make;
  // Take and Allocate differ in parameters and result type, so each case wraps its call and
  // reports a plain uint32_t.
  std::function<uint32_t(C_ResLocMemoryAgent&, C_ResLocAddrRange*)> op;
  uint32_t result;
  AgentRange range;
  uint32_t bank, free;
};

// The cast lets an answer of Take be compared in the same column as one of Allocate, which can
// also be kAgentRefused.
uint32_t DoTake(C_ResLocMemoryAgent& a, uint32_t size, C_ResLocAddrRange* r) {
  return static_cast<uint32_t>(a.Take(size, r));
}

// Cases with a result of 0 or kAgentRefused expect an all-zero range, that is, the untouched
// default, and a cursor that has not moved. A change that fills the range before it is sure of
// success shows up here.
TEST(MemoryAgent, EdgeCases) {
  const AgentCase cases[] = {
      {"internal bank 2 takes a whole bank and steps down", [] { return Internal(2, 0xFFFF); },
       [](auto& a, auto* r) { return DoTake(a, 0x8000, r); }, 1, {2, 0x8000, 2, 0xFFFF}, 1,
       0x8000},
      {"internal bank 0 never hands out its first byte",
       [] { return Internal(0, 0xFF); }, [](auto& a, auto* r) { return DoTake(a, 0x100, r); },
       0, {0, 0, 0, 0}, 0, 0x100},
      {"internal bank 0 hands out all but the first byte",
       [] { return Internal(0, 0xFF); }, [](auto& a, auto* r) { return DoTake(a, 0xFF, r); },
       1, {0, 1, 0, 0xFF}, 0, 1},
      {"external bank 0 fills and moves to bank 1", [] { return External(0, 0); },
       [](auto& a, auto* r) { return DoTake(a, 0x8000, r); }, 1, {0, 0, 0, 0x7FFF}, 1, 0x8000},
      {"a no-split piece moves whole to the next lower bank",
       [] { return Internal(3, 0x8FFF); },
       [](auto& a, auto* r) {
         // 99 is a result no case expects, so a wrong count in taken fails the case. Bank 3 has
         // 0x1000 bytes left, too few for 0x5000, so the piece goes to 0x10000 - 0x5000 = 0xB000
         // in bank 2 and leaves 0x3000 there.
         uint32_t taken = 0;
         uint32_t result = a.Allocate(0x5000, false, &taken, r, false, 0, 0);
         return taken == 0x5000 ? result : 99;
       },
       1, {2, 0xB000, 2, 0xFFFF}, 2, 0x3000},
      {"a split piece takes what the bank holds",
       [] { return Internal(3, 0x8FFF); },
       [](auto& a, auto* r) {
         // Only 0x1000 of the 0x5000 bytes are handed out, and taken tells the caller so; the
         // other 0x4000 need another call. The bank is then used up, so the cursor already stands
         // in bank 2 with 0x8000 free.
         uint32_t taken = 0;
         uint32_t result = a.Allocate(0x5000, true, &taken, r, false, 0, 0);
         return taken == 0x1000 ? result : 99;
       },
       1, {3, 0x8000, 3, 0x8FFF}, 2, 0x8000},
      {"below the limit a piece may end before the limit bank",
       [] { return External(191, 0xF000, 0x200); },
       [](auto& a, auto* r) {
         // 0xF000 + 0xFFF - 1 = 0xFFFE, one byte short of the bank's end, so the piece is accepted
         // and one byte stays free.
         uint32_t taken = 0;
         return a.Allocate(0xFFF, false, &taken, r, false, 0, 0);
       },
       1, {191, 0xF000, 191, 0xFFFE}, 191, 1},
      {"a piece ending on the last byte below the limit is refused",
       [] { return External(191, 0xF000, 0x200); },
       [](auto& a, auto* r) {
         // One byte more than the case above: the piece would end at 0xFFFF, right below bank 192.
         // The refusal has its own code, and the 0x1000 free bytes remain.
         uint32_t taken = 0;
         return a.Allocate(0x1000, false, &taken, r, false, 0, 0);
       },
       kAgentRefused, {0, 0, 0, 0}, 191, 0x1000},
      {"a larger piece that may split is refused in bank 191",
       [] { return External(191, 0xF000, 0x200); },
       [](auto& a, auto* r) {
         // The first part of a split would fill bank 191 to 0xFFFF, which is the same forbidden
         // end, so permission to split does not help.
         uint32_t taken = 0;
         return a.Allocate(0x3000, true, &taken, r, false, 0, 0);
       },
       kAgentRefused, {0, 0, 0, 0}, 191, 0x1000},
      {"a larger piece that may not split goes whole from bank 192",
       [] { return External(191, 0xF000, 0x200); },
       [](auto& a, auto* r) {
         // Without a split the 0x1000 bytes left in bank 191 are passed over. The piece starts at
         // 192:0x8000, ends at 0x8000 + 0x2FFF = 0xAFFF and leaves 0x5000.
         uint32_t taken = 0;
         return a.Allocate(0x3000, false, &taken, r, false, 0, 0);
       },
       1, {192, 0x8000, 192, 0xAFFF}, 192, 0x5000},
      {"a cursor past external ROM's last address leaves no room",
       [] { return External(0x80, 0xA001, 0x80, 0x9FFF); },
       [](auto& a, auto* r) {
         // The cursor lies two bytes past the last address. In unsigned arithmetic 0x9FFF - 0xA001
         // + 1 would wrap to 0xFFFFFFFF, so the agent has to report 0 free bytes instead.
         uint32_t taken = 0;
         return a.Allocate(16, true, &taken, r, false, 0, 0);
       },
       0, {0, 0, 0, 0}, 0x80, 0},
      {"a piece may not pass external ROM's last address",
       [] { return External(0x80, 0x9000, 0x80, 0x9FFF); },
       [](auto& a, auto* r) { return DoTake(a, 0x1001, r); }, 0, {0, 0, 0, 0}, 0x80, 0x1000},
      {"an internal top outside its bank gives no room", [] { return Internal(2, 0x10005); },
       [](auto& a, auto* r) { return DoTake(a, 1, r); }, 0, {0, 0, 0, 0}, 2, 0},
  };
  // Agent and range are made anew for each case, so cases can be added or reordered freely. The
  // operation has to run before the bank and free-byte checks, which look at its aftermath.
  for (const AgentCase& c : cases) {
    SCOPED_TRACE(c.what);
    AgentPtr agent = c.make();
    C_ResLocAddrRange range;
    EXPECT_EQ(c.op(*agent, &range), c.result);
    EXPECT_EQ(Of(range), c.range);
    EXPECT_EQ(agent->GetCurrentBank(), c.bank);
    EXPECT_EQ(agent->GetFreeInBank(), c.free);
  }
}

TEST(MemoryAgent, SkipToNextRegionMovesToTheLimit) {
  AgentPtr agent = External(191, 0xF000, 0x200);
  // The jump gives up the 0x1000 bytes left in bank 191; the next byte handed out is the first of
  // bank 192.
  agent->SkipToNextRegion();
  C_ResLocAddrRange range;
  ASSERT_EQ(agent->Take(1, &range), 1);
  EXPECT_EQ(Of(range), (AgentRange{192, 0x8000, 192, 0x8000}));
  agent->SkipToNextRegion();  // from the limit on it stays
  EXPECT_EQ(agent->GetCurrentBank(), 192u);
}

// Bank 1 has 0x100 bytes left, so the piece would have to go to bank 0. That bank keeps its first
// byte back and can give at most 0x7FFF, and no bank lies below it.
TEST(MemoryAgent, InternalNoSplitBelowBankZeroOverflows) {
  AgentPtr agent = Internal(1, 0x80FF);
  uint32_t taken = 0;
  C_ResLocAddrRange range;
  EXPECT_EQ(agent->Allocate(0x8000, false, &taken, &range, false, 0, 0), 0u);
}

// Worked example for modulus 256, size 100, offset 0: downward the highest start is 0xF123 - 99 =
// 0xF0C0, rounded down to 0xF000; upward 0x8123 is rounded up to 0x8200. With offset 1 it is start
// + 1 that must be a multiple.
TEST(MemoryAgent, AlignPlacesTheNextPieceOnTheModulus) {
  for (uint32_t modulus : {8u, 64u, 256u}) {
    for (uint32_t size : {1u, 100u, 300u}) {
      // Size 1 with offset 1 is the boundary: an offset equal to the size is still accepted.
      for (uint32_t offset : {0u, 1u}) {
        SCOPED_TRACE(testing::Message() << "modulus " << modulus << " size " << size
                                        << " offset " << offset);
        AgentPtr down = Internal(3, 0xF123);
        uint32_t taken = 0;
        C_ResLocAddrRange range;
        ASSERT_EQ(down->Allocate(size, false, &taken, &range, true, modulus, offset), 1u);
        EXPECT_EQ((range.startAddress + offset) % modulus, 0u);
        EXPECT_EQ(range.endAddress - range.startAddress + 1, size);
        EXPECT_LE(range.endAddress, 0xF123u);
        EXPECT_GT(range.endAddress + modulus, 0xF123u);  // no more padding than one modulus

        AgentPtr up = External(0x80, 0x8123);
        ASSERT_EQ(up->Allocate(size, false, &taken, &range, true, modulus, offset), 1u);
        EXPECT_EQ((range.startAddress + offset) % modulus, 0u);
        EXPECT_GE(range.startAddress, 0x8123u);
        EXPECT_LT(range.startAddress, 0x8123u + modulus);
      }
    }
  }
}

// The offset 10 lies outside a piece of 5 bytes, and both kinds of agent answer 0. A modulus of 0
// is refused as well, even with an acceptable offset.
TEST(MemoryAgent, AlignRefusesAnOffsetAboveTheSize) {
  EXPECT_EQ(Internal(3, 0xFFFF)->Align(64, 10, 5), 0);
  EXPECT_EQ(External(0x80, 0x8000)->Align(64, 10, 5), 0);
  EXPECT_EQ(External(0x80, 0x8000)->Align(0, 0, 5), 0);
}

TEST(MemoryAgent, SaveAndRestoreRoundTrip) {
  std::vector<AgentPtr> agents;
  agents.push_back(Internal(3, 0xFFFF));
  agents.push_back(External(0x80, 0x8000));
  for (AgentPtr& agent : agents) {
    ASSERT_EQ(agent->Take(0x100, nullptr), 1);
    // The agent makes the record itself because each kind needs its own; the caller owns the
    // result.
    std::unique_ptr<C_ResLocMemoryAgent::C_BackupBankAddrInfo> saved(agent->CreateBackup());
    ASSERT_EQ(agent->SaveState(saved.get()), 1);
    uint32_t before[4], after[4];
    agent->GetRange(&before[0], &before[1], &before[2], &before[3]);
    const uint32_t free = agent->GetFreeInBank();
    // 0x100 + 0x7F00 fills the bank exactly, so the agent moves on and its free count changes from
    // 0x7F00 to a full bank's 0x8000. Restoring therefore has to bring back the bank as well as
    // the address.
    ASSERT_EQ(agent->Take(0x7F00, nullptr), 1);  // uses up the bank
    EXPECT_NE(agent->GetFreeInBank(), free);
    ASSERT_EQ(agent->RestoreState(saved.get()), 1);
    agent->GetRange(&after[0], &after[1], &after[2], &after[3]);
    EXPECT_EQ(std::vector<uint32_t>(before, before + 4), std::vector<uint32_t>(after, after + 4));
    EXPECT_EQ(agent->GetFreeInBank(), free);
    // A saved state of the base kind is not one of this agent's.
    C_ResLocMemoryAgent::C_BackupBankAddrInfo plain;
    EXPECT_EQ(agent->SaveState(&plain), 0);
    EXPECT_EQ(agent->RestoreState(&plain), 0);
  }
}

// A fresh agent reports an empty range by placing the end one below the start: 0x10000 to 0xFFFF
// downward, 0x8000 to 0x7FFF upward. End - start + 1 is then 0. Handing out bytes moves the start
// down internally and the end up externally.
TEST(MemoryAgent, RangesReportWhatWasHandedOut) {
  AgentPtr down = Internal(3, 0xFFFF);
  uint32_t a, b, c, d;
  down->GetRange(&a, &b, &c, &d);
  EXPECT_EQ((AgentRange{a, b, c, d}), (AgentRange{3, 0x10000, 3, 0xFFFF}));
  down->Take(0x10, nullptr);
  down->GetRange(&a, &b, &c, &d);
  EXPECT_EQ((AgentRange{a, b, c, d}), (AgentRange{3, 0xFFF0, 3, 0xFFFF}));
  EXPECT_EQ(down->GetDirection(), 0u);

  AgentPtr up = External(0x80, 0x8000);
  up->GetRange(&a, &b, &c, &d);
  EXPECT_EQ((AgentRange{a, b, c, d}), (AgentRange{0x80, 0x8000, 0x80, 0x7FFF}));
  up->Take(0x10, nullptr);
  up->GetRange(&a, &b, &c, &d);
  EXPECT_EQ((AgentRange{a, b, c, d}), (AgentRange{0x80, 0x8000, 0x80, 0x800F}));
  EXPECT_EQ(up->GetDirection(), 1u);
}

}  // namespace
