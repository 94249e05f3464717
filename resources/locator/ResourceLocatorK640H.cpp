#include "resources/locator/ResourceLocatorK640H.h"

#include "common/ResFileTypes.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>

namespace {

constexpr uint32_t kPageMask = 0x3FFF;
constexpr int32_t kTypeVoice = 25;
constexpr int32_t kTypeVoiceAlt = 26;

// The two offset rules: the chip cannot use a loop starting in the last
// 128 bytes of a page, nor one starting 128 bytes before its end.
int64_t AvoidPageEnds(int64_t start) {
  if ((start & kPageMask) >= 0x3FC0) start -= 128;
  if ((start & kPageMask) == 0x3F80) start -= 64;
  return start;
}

bool CrossesPage(int64_t start, uint32_t size) {
  return (start >> 14) != ((start + size - 1) >> 14);
}

// A type-26 record is measured as type 25; it keeps its type and its
// changed flag.
class TypeAsVoice {
 public:
  explicit TypeAsVoice(I_PrjStatResInfo* resource) : m_resource(resource) {
    if (m_resource->GetIndex() != kTypeVoiceAlt) {
      m_resource = nullptr;
      return;
    }
    m_changed = m_resource->GetChanged();
    m_resource->SetIndex(kTypeVoice);
  }
  ~TypeAsVoice() {
    if (!m_resource) return;
    m_resource->SetIndex(kTypeVoiceAlt);
    m_resource->SetChanged(m_changed);
  }

 private:
  I_PrjStatResInfo* m_resource;
  int32_t m_changed = 0;
};

}  // namespace

uint32_t LinearAddress(uint32_t bank, uint32_t address) {
  return bank == 0 ? address : bank * 0x8000 + (address - 0x8000);
}

void BankAddress(uint32_t linear, uint32_t* bank, uint32_t* address) {
  *bank = linear >> 15;
  *address = *bank == 0 ? linear : 0x8000 + (linear & 0x7FFF);
}

int64_t LoopStart(uint32_t highest, uint32_t loopSize, uint32_t cap) {
  int64_t start = (int64_t{highest} - loopSize + 1) & ~int64_t{63};
  start = AvoidPageEnds(start);
  if (cap && start + loopSize - 1 > cap) start -= 64;
  while (start >= 0 && CrossesPage(start, loopSize)) start = AvoidPageEnds(start - 64);
  return start;
}

bool C_ResourceLocatorK640H::PrepareLoopBanks(uint32_t, uint32_t loopSize,
                                              C_ResLocMemoryAgent* agent) {
  return PrepareLoopBanksInGroups(loopSize, agent, 64);
}

bool C_ResourceLocatorK640H::MaySplit(uint32_t type) const {
  return type != 129 && type != kTypeVoice && type != kTypeVoiceAlt;
}

int C_ResourceLocatorK640H::Place(C_ResLocMemoryAgent* internal, C_ResLocMemoryAgent* external,
                                  uint32_t pass, uint32_t filter) {
  if (filter == kInstrumentFilter) return PackInstruments(pass, internal);
  return C_ResourceLocatorR640D::Place(internal, external, pass, filter);
}

bool C_ResourceLocatorK640H::Measure(Instrument* entry) {
  TypeAsVoice asVoice(entry->resource);
  VoiceShape shape;
  if (!MeasureVoice(entry->part, entry->resource->GetKey(), &shape)) return false;
  entry->headSize = shape.head;
  entry->loopSize = shape.loopSize;
  entry->totalSize = shape.head + shape.loopSize;
  if (uint64_t{shape.head} + shape.loopSize > kMaxInstrumentSize) {
    SetError(8, entry->resource->GetKey(), static_cast<int32_t>(kMaxInstrumentSize));
    return false;
  }
  return true;
}

// First fit: the first block large enough where the entry fits. Without a
// loop the entry takes the block's top; with one, the loop position rule
// decides and the bytes above the loop are given up. The block keeps what
// lies below the entry.
bool C_ResourceLocatorK640H::FitInBlocks(Instrument* entry, FreeBlocks* blocks) {
  for (size_t i = blocks->FindFirst(entry->totalSize, 0); i < blocks->Count();
       i = blocks->FindFirst(entry->totalSize, i + 1)) {
    const FreeBlock& block = blocks->At(i);
    int64_t start;
    if (entry->loopSize == 0) {
      start = int64_t{block.end} - entry->totalSize + 1;
      entry->end = block.end;
    } else {
      const int64_t loop = LoopStart(block.end, entry->loopSize);
      start = loop - entry->headSize;
      if (loop < 0 || start < block.start) continue;
      entry->loopStart = static_cast<uint32_t>(loop);
      entry->end = static_cast<uint32_t>(loop) + entry->loopSize - 1;
    }
    entry->start = static_cast<uint32_t>(start);
    blocks->SetEnd(i, int64_t{entry->start} - 1);
    return true;
  }
  return false;
}

void C_ResourceLocatorK640H::FreeBlocks::Add(FreeBlock block) {
  m_blocks.push_back(block);
  if (m_blocks.size() > m_capacity) {
    // Twice the room, the tree built anew from the leaves.
    m_capacity = m_capacity ? m_capacity * 2 : 16;
    m_tree.assign(2 * m_capacity, 0);
    for (size_t i = 0; i < m_blocks.size(); ++i) m_tree[m_capacity + i] = SizeOf(m_blocks[i]);
    for (size_t node = m_capacity - 1; node > 0; --node)
      m_tree[node] = std::max(m_tree[2 * node], m_tree[2 * node + 1]);
    return;
  }
  Update(m_blocks.size() - 1);
}

void C_ResourceLocatorK640H::FreeBlocks::SetEnd(size_t i, int64_t end) {
  FreeBlock& block = m_blocks[i];
  if (end < int64_t{block.start}) {
    block.end = 0;
    block.start = 1;  // size 0
  } else {
    block.end = static_cast<uint32_t>(end);
  }
  Update(i);
}

void C_ResourceLocatorK640H::FreeBlocks::Update(size_t i) {
  size_t node = m_capacity + i;
  m_tree[node] = SizeOf(m_blocks[i]);
  for (node /= 2; node > 0; node /= 2)
    m_tree[node] = std::max(m_tree[2 * node], m_tree[2 * node + 1]);
}

size_t C_ResourceLocatorK640H::FreeBlocks::FindFirst(uint32_t size, size_t from) const {
  if (from >= m_blocks.size()) return m_blocks.size();
  // A used-up block (size 0) never fits, not even an empty entry.
  const size_t found = Find(1, 0, m_capacity - 1, std::max<uint32_t>(size, 1), from);
  return found < m_blocks.size() ? found : m_blocks.size();
}

// The leftmost leaf at or after `from` below `node` (covering low..high)
// whose size is at least `size`; SIZE_MAX when there is none.
size_t C_ResourceLocatorK640H::FreeBlocks::Find(size_t node, size_t low, size_t high,
                                                uint32_t size, size_t from) const {
  if (high < from || m_tree[node] < size) return SIZE_MAX;
  if (low == high) return low;
  const size_t middle = low + (high - low) / 2;
  const size_t left = Find(2 * node, low, middle, size, from);
  return left != SIZE_MAX ? left : Find(2 * node + 1, middle + 1, high, size, from);
}

// Places the entry below the cursor (bank, one past the lowest used
// address), giving rooms up to the free blocks as the cursor moves down
// pair by pair. False (error 2) when no bank is left.
bool C_ResourceLocatorK640H::PlaceAtCursor(Instrument* entry, uint32_t* bank, uint32_t* cursor,
                                           FreeBlocks* blocks) {
  for (;;) {
    uint32_t b = *bank, c = *cursor;
    if (b % 2 == 1 && b != 1 && c == 0x8000) {
      // The odd bank is used up: the even bank below is a room of its own.
      b -= 1;
      c = 0x10000;
    }
    const bool pair = b % 2 == 1;
    // Room: [bottom, highest], linear.
    const uint32_t bottom = pair ? (b - 1) * 0x8000 : LinearAddress(b, b == 0 ? 0 : 0x8000);
    // A pair's run starts at its even bank, so a cursor at the bottom of
    // bank 1 still has all of bank 0 below it; an even bank is empty at
    // its bottom.
    const bool empty = !pair && c == (b == 0 ? 0 : 0x8000);
    const uint32_t highest = LinearAddress(b, c - 1);
    const uint32_t room = empty ? 0 : highest - bottom + 1;
    int64_t start = -1;
    if (room >= entry->totalSize) {
      if (entry->loopSize == 0) {
        uint32_t end = highest;
        if (pair) end = std::min(end, LinearAddress(b, 0xFFFC));
        start = int64_t{end} - entry->totalSize + 1;
        entry->end = end;
      } else {
        const int64_t loop =
            LoopStart(highest, entry->loopSize, pair ? LinearAddress(b, 0xFFFC) : 0);
        if (loop >= 0) {
          start = loop - entry->headSize;
          entry->loopStart = static_cast<uint32_t>(loop);
          entry->end = static_cast<uint32_t>(loop) + entry->loopSize - 1;
        }
      }
    }
    if (start < 0 || start < bottom) {
      // Give the room up and move to the top of the next lower pair.
      if (!empty) blocks->Add({bottom, highest});
      if (b < 2) return SetError(2) != 0;
      *bank = pair ? b - 2 : b - 1;
      *cursor = 0x10000;
      continue;
    }
    entry->start = static_cast<uint32_t>(start);
    if (entry->loopSize && entry->end < highest) {
      uint32_t endBank, endAddress;
      BankAddress(entry->end, &endBank, &endAddress);
      // A loop ending on a bank's last byte leaves no block above it.
      if (endAddress != 0xFFFF && !(b % 2 == 0 && endAddress == 0x7FFF))
        blocks->Add({entry->end + 1, highest});
    }
    BankAddress(entry->start, bank, cursor);
    return true;
  }
}

// The entry's bytes as ranges, one per bank they touch: the head, then the
// loop (an instrument without a loop is one run).
int C_ResourceLocatorK640H::RecordInstrument(const Instrument& entry, uint32_t* counter) {
  const std::string label = std::string(FileNamePart(entry.resource->GetKey())) + "_RES";
  std::vector<std::pair<uint32_t, uint32_t>> runs;
  if (entry.loopSize == 0) {
    runs.emplace_back(entry.start, entry.end);
  } else {
    if (entry.headSize) runs.emplace_back(entry.start, entry.loopStart - 1);
    runs.emplace_back(entry.loopStart, entry.end);
  }
  C_ResLocAddrRangeList list;
  for (auto [from, to] : runs) {
    while (from <= to) {
      const uint32_t bankLast = (from | 0x7FFF) < to ? (from | 0x7FFF) : to;
      auto* range = new (std::nothrow) C_ResLocAddrRange;
      if (!range) return SetError(1);
      BankAddress(from, &range->startBank, &range->startAddress);
      BankAddress(bankLast, &range->endBank, &range->endAddress);
      list.Add(range);
      from = bankLast + 1;
    }
  }
  // Numbers run on from instrument to instrument, from 0.
  for (int32_t k = 0; k < list.GetCount(); ++k, ++*counter) {
    const C_ResLocAddrRange* range = list.GetAt(k);
    if (RecordsFreely(entry.part)) {
      const std::string name = "_" + label + "_@" + std::to_string(*counter) + "@_";
      if (!entry.part->CreateAddrRange(name.c_str(), range->startBank, range->startAddress,
                                       range->endBank, range->endAddress))
        return SetError(1);
      continue;
    }
    I_CUList<I_PrjStatAddrRange>* recorded = entry.part->GetAddrRangeList();
    I_PrjStatAddrRange* old = recorded ? recorded->GetAt(k) : nullptr;
    uint32_t sb = 0, sa = 0, eb = 0, ea = 0;
    if (old) {
      old->GetStart(&sb, &sa);
      old->GetEnd(&eb, &ea);
    }
    if (!old || sb != range->startBank || sa != range->startAddress || eb != range->endBank ||
        ea != range->endAddress)
      return SetError(5);
  }
  return SetError(0);
}

int C_ResourceLocatorK640H::PackInstruments(uint32_t pass, C_ResLocMemoryAgent* internal) {
  std::vector<Instrument> entries;
  I_PrjStatResInfoList* list = m_source->GetResInfoList();
  const int32_t count = list ? list->GetCount() : 0;
  for (int32_t i = 0; i < count; ++i) {
    Instrument entry;
    entry.resource = list->GetAt(i);
    const uint32_t type = static_cast<uint32_t>(entry.resource->GetIndex());
    if ((GetResTypeFlags(type) & kInstrumentFilter) == 0 && type != kInstrumentFilter) continue;
    if (!IsResourceAllowed(entry.resource)) continue;
    void* part = nullptr;
    entry.resource->QueryInterface(kPrjStatMainPartId, &part);
    entry.part = static_cast<I_PrjStatResUIDInfo*>(part);
    if (!entry.part || PlacementPass(entry.part) != pass) continue;
    uint32_t size = 0;
    if (!PartSize(entry.part, pass, entry.resource->GetKey(), &size)) return 0;
    if (size) entries.push_back(entry);
  }
  // Instruments are placed in pass 1 only.
  if (pass == 0) return SetError(0);
  for (Instrument& entry : entries)
    if (!Measure(&entry)) return 0;
  std::stable_sort(entries.begin(), entries.end(), [](const Instrument& a, const Instrument& b) {
    return a.totalSize > b.totalSize;
  });
  uint32_t bank = 0, cursor = 0, keepBank = 0, keepAddress = 0;
  internal->GetRange(&bank, &cursor, &keepBank, &keepAddress);
  FreeBlocks blocks;
  uint32_t counter = 0;
  int64_t lowest = -1;
  for (Instrument& entry : entries) {
    if (!FitInBlocks(&entry, &blocks) && !PlaceAtCursor(&entry, &bank, &cursor, &blocks))
      return 0;
    if (lowest < 0 || entry.start < lowest) lowest = entry.start;
  }
  for (Instrument& entry : entries) {
    // Records outlive regeneration: clear them so that a second Locate
    // does not add every range again.
    if (RecordsFreely(entry.part)) entry.part->ClearAddrRanges();
    if (!RecordInstrument(entry, &counter)) return 0;
  }
  if (lowest >= 0) {
    uint32_t lowBank, lowAddress;
    BankAddress(static_cast<uint32_t>(lowest), &lowBank, &lowAddress);
    internal->SetRange(lowBank, lowAddress, keepBank, keepAddress);
  }
  return SetError(0);
}
