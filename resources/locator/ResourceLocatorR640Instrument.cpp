// The instrument placements of the 640-family locators.
#include "resources/locator/ResourceLocatorR640.h"

#include "resources/instrument/InsInfoAgent.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr uint32_t kLocInstrTypeInstrument = 10;
constexpr uint32_t kLocInstrTypeVoice = 25;
constexpr int32_t kPagedFormat = 2;

}  // namespace

// The answers object is owned here until the placement is over; the placement methods borrow the
// raw pointer and must not keep it.
int C_ResourceLocatorR640::PlaceInstrumentFile(I_PrjStatResUIDInfo* part,
                                               C_ResLocMemoryAgent* agent, const char* label,
                                               const char* path, uint32_t type) {
  std::unique_ptr<I_ResLocInstrumentInfo> info(OpenInstrumentInfo(path, type));
  if (!info) return 0;
  const std::string chip = info->GetChipName();
  // Only the first four characters count, in either case: "r640d" passes, "R720" is refused.
  if (strncasecmp(chip.c_str(), "R640", 4) != 0) {
    return SetErrorDetail(kLocErrorSoundFile,
                          "'%.900s' is an instrument file of another chip (%.40s)!!", path,
                          chip.c_str());
  }
  if (info->GetFormat() == kPagedFormat || type == kLocInstrTypeVoice)
    return PlacePagedInstrument(part, agent, label, path, type, info.get());
  return PlaceSectionedInstrument(part, agent, label, info.get());
}

int C_ResourceLocatorR640::PlaceSectionedInstrument(I_PrjStatResUIDInfo* part,
                                                    C_ResLocMemoryAgent* agent,
                                                    const char* label,
                                                    I_ResLocInstrumentInfo* info) {
  C_ResLocAddrRangeList list;
  if (RecordsFreely(part)) part->ClearAddrRanges();
  const bool reverse = agent->GetDirection() == 0;
  uint32_t counter = 0;
  const int32_t sections = info->GetSectionCount();
  for (int32_t i = 0; i < sections; ++i) {
    const int32_t sectionClass = info->GetSectionClass(i);
    bool placed = true;
    if (info->IsPlainClass(sectionClass)) {
      int32_t first = 0, count = 0;
      info->GetPlainItems(i, &first, &count);
      for (int32_t j = first; placed && j < first + count; ++j)
        placed = AllocateAddressRanges(info->GetItemSize(j), false, agent, &list) != 0;
    } else if (info->IsSampleClass(sectionClass)) {
      placed = PlaceSampleSection(i, agent, &list, info);
    }
    // A failed allocation may leave the general code 4, which becomes the overflow code belonging
    // to this agent; other codes stay as they were set.
    if (!placed) {
      if (GetErrorCode() == 4) SetError(OverflowCode(agent));
      return 0;
    }
    // Each section is recorded before the next is placed. Ranges left in the list would be
    // recorded again with the next section, so it is emptied, while the counter runs on.
    if (!RecordAddressRanges(part, &list, label, &counter, reverse)) return 0;
    list.RemoveAll();
  }
  return SetError(0);
}

// The loop part of each sample starts on a multiple of the modulus and the
// part before the loop ends right before it.
bool C_ResourceLocatorR640::PlaceSampleSection(int32_t section, C_ResLocMemoryAgent* agent,
                                               C_ResLocAddrRangeList* list,
                                               I_ResLocInstrumentInfo* info) {
  if (info->GetSectionKind(section) != 3) return true;
  const bool align = info->GetFileKind() != 3;
  int32_t first = 0, count = 0;
  info->GetSampledItems(section, &first, &count);
  for (int32_t j = first; j < first + count; ++j) {
    if (info->IsItemSkipped(j) != 0) continue;
    const uint32_t total = info->GetFullSampleSize(j);
    // Capping the head keeps total - head from wrapping: a head of 300 in a sample of 200 becomes
    // 200 and leaves a loop part of 0.
    const uint32_t head = std::min(info->GetHeadSize(j), total);
    const bool computed = info->GetSampleFormatFlag(j) == 2;
    const uint32_t modulus = computed ? info->GetModulus(j) : 256;
    bool ok;
    // A sample with the fixed modulus of 256 is placed in two pieces in the order the agent moves,
    // so that the head lies below the loop in both directions. Upward the head's size is the
    // offset to align: a head of 100 starts at remainder 156, which puts the loop on a multiple of
    // 256.
    if (!computed && align) {
      if (agent->GetDirection() == 1) {
        // Without a head the loop part itself carries the alignment.
        ok = head ? AllocateAddressRanges(head, true, agent, list, true, modulus, head) &&
                        AllocateAddressRanges(total - head, true, agent, list)
                  : AllocateAddressRanges(total, true, agent, list, true, modulus, 0);
      } else {
        ok = AllocateAddressRanges(total - head, true, agent, list, true, modulus, 0) &&
             AllocateAddressRanges(head, true, agent, list);
      }
    } else {
      ok = AllocateAddressRanges(total, true, agent, list, align, modulus, head);
    }
    if (!ok) return false;
  }
  return true;
}

int C_ResourceLocatorR640::PlacePagedInstrument(I_PrjStatResUIDInfo* part,
                                                C_ResLocMemoryAgent* agent, const char* label,
                                                const char* path, uint32_t type,
                                                I_ResLocInstrumentInfo* info) {
  C_ResLocAddrRangeList list;
  uint32_t counter = 0, loopTotal = 0;
  const bool reverse = agent->GetDirection() == 0;
  if (RecordsFreely(part)) part->ClearAddrRanges();
  // Two plain items can be placed, each with its own switch: z0 governs a0, z1 governs a1. With a0
  // = 5, a1 = 9, z0 = 0 and z1 = 1, only item 5 is placed.
  const int32_t a0 = info->GetSpecialItem(0), a1 = info->GetSpecialItem(1);
  const int32_t z0 = info->IsItemSkipped(0), z1 = info->IsItemSkipped(1);
  const int32_t sections = info->GetSectionCount();
  for (int32_t i = 0; i < sections; ++i) {
    const int32_t sectionClass = info->GetSectionClass(i);
    if (type == kLocInstrTypeInstrument && info->IsPlainClass(sectionClass)) {
      int32_t first = 0, count = 0;
      info->GetPlainItems(i, &first, &count);
      bool placed = false;
      for (int32_t j = first; j < first + count; ++j) {
        if (!((z0 == 0 && j == a0) || (z1 == 0 && j == a1))) continue;
        if (!AllocateAddressRanges(info->GetItemSize(j), false, agent, &list)) return 0;
        placed = true;
      }
      if (!placed) continue;
    } else if (info->IsSampleClass(sectionClass)) {
      int32_t first = 0, count = 0;
      info->GetSampledItems(i, &first, &count);
      for (int32_t j = first; j < first + count; ++j) {
        if (info->IsItemSkipped(j) != 0) continue;
        uint32_t loops = 0;
        if (!PlaceSampledItem(j, agent, &list, path, info, &loops)) return 0;
        // The count is summed for the loop table and also moves the section index. An item with
        // two loops in section 4 leaves i at 6, so the for statement goes on with section 7.
        loopTotal += loops;
        // The item's loop sections have been placed with it.
        i += static_cast<int32_t>(loops);
      }
    } else {
      continue;
    }
    if (!RecordAddressRanges(part, &list, label, &counter, reverse)) return 0;
    list.RemoveAll();
  }
  if (type == kLocInstrTypeInstrument && loopTotal > 0) {
    // The loop table: one entry for every loop of the instrument.
    if (!AllocateAddressRanges(m_loopEntrySize * loopTotal, false, agent, &list)) return 0;
    if (!RecordAddressRanges(part, &list, label, &counter, reverse)) return 0;
  }
  return SetError(0);
}

// The loops are fitted against the next page boundary: as many as fit go
// right against it, and the rest, at most one page, lies beyond it. When
// the rest is larger the agent skips to the boundary and tries once more;
// a second skip could not gain anything.
bool C_ResourceLocatorR640::PlaceSampledItem(int32_t item, C_ResLocMemoryAgent* agent,
                                             C_ResLocAddrRangeList* list, const char* path,
                                             I_ResLocInstrumentInfo* info, uint32_t* loops) {
  const uint32_t align = 1u << GetLoopAlignBits();
  const uint32_t mask = ~(align - 1);
  const uint32_t page = GetLoopPageSize();
  const bool upward = agent->GetDirection() == 1;
  const uint32_t n = info->GetLoopCount(item);
  *loops = n;
  std::vector<uint32_t> sizes(n), rounded(n);
  uint64_t sum = 0;
  for (uint32_t k = 0; k < n; ++k) {
    sizes[k] = info->GetLoopSize(item, k);
    AdjustLoopSize(&sizes[k]);
    rounded[k] = (sizes[k] + align - 1) & mask;
    // The unrounded size is tested as well, because rounding up a size close to 2^32 would wrap to
    // a small number and pass the first test.
    if (rounded[k] > page || sizes[k] > page) {
      SetError(7, path, static_cast<int32_t>(page));
      return false;
    }
    sum += rounded[k];
  }
  const uint32_t head = info->GetHeadSize(item);
  for (int attempt = 0; n > 0; ++attempt) {
    uint32_t room = agent->GetFreeInBank();
    if (upward) room = room >= head ? (room - head) & mask : 0;
    // Going down with 30000 bytes free and pages of 16384, the boundary is 13616 bytes away.
    // Upward the head has been taken off first, because it is placed before the loops.
    if (room > page) room -= page;
    uint64_t fitted = 0;
    uint32_t taken = 0;
    for (; taken < n; ++taken) {
      // Counting follows the order of placement, which going down begins with the last loop. For
      // loops of 8192, 4096 and 2048 and a room of 13616, the last two fit with 6144; the first
      // would make 14336 and ends the count.
      const uint32_t k = upward ? taken : n - 1 - taken;
      if (fitted + rounded[k] > room) break;
      fitted += rounded[k];
    }
    if (sum - fitted <= page) {
      // The skipped bytes make the fitted loops end exactly at the boundary: 13616 - 6144 = 7472
      // are given up, leaving 22528, which is one page plus the two loops. If all loops fit, no
      // skip is needed.
      if (taken < n) agent->Take(room - static_cast<uint32_t>(fitted), nullptr);
      break;
    }
    if (attempt == 1) {
      SetError(4);
      return false;
    }
    // Giving up the room brings a downward agent to the boundary: 30000 - 13616 leaves 16384, so
    // the second try has a whole page to fill.
    agent->Take(room, nullptr);
  }
  // From here on free is a running count that is not read again, even after the group rule has
  // moved the agent. Only its remainder modulo align is used: the group rule keeps that remainder,
  // and a subtraction that wraps does not change it, as align is a power of two.
  uint32_t free = agent->GetFreeInBank();
  if (!upward) {
    if (n > 0 && !PrepareLoopBanks(head, sizes[0], agent)) {
      SetErrorDetail(kLocErrorLoopBanks,
                     "The loops of '%.900s' cannot be kept within their bank group!!", path);
      return false;
    }
    // Going down, the last loop is placed first and the head last, so addresses rise from the head
    // through the loops in order. With 1000 free, a loop of 100 and an align of 64, the pad is 900
    // % 64 = 4, and the loop starts at 896.
    for (uint32_t k = n; k-- > 0;) {
      const uint32_t pad = (free - sizes[k]) % align;
      if (pad && agent->Take(pad, nullptr)) free -= pad;
      if (!AllocateAddressRanges(sizes[k], true, agent, list)) return false;
      free -= sizes[k];
    }
    return AllocateAddressRanges(head, true, agent, list) != 0;
  }
  // Going up, the pad goes before the head, so that the head ends where the first loop may start
  // and no gap parts them. With 1000 free and a head of 100, a pad of 4 leaves 896, a multiple of
  // 64.
  uint32_t pad = (free - head) % align;
  if (pad && agent->Take(pad, nullptr)) free -= pad;
  if (!AllocateAddressRanges(head, true, agent, list)) return false;
  free -= head;
  for (uint32_t k = 0; k < n; ++k) {
    // Later loops are padded from the end of the one before: a loop of 100 placed at 896 free
    // leaves 796, and a pad of 28 brings that to 768.
    pad = free % align;
    if (pad && agent->Take(pad, nullptr)) free -= pad;
    if (!AllocateAddressRanges(sizes[k], true, agent, list)) return false;
    free -= sizes[k];
  }
  return true;
}

namespace {

// The locators' questions answered by the instrument-information agent,
// which this object owns: one agent per instrument file.
class C_AgentInstrumentInfo final : public I_ResLocInstrumentInfo {
 public:
  // The interface is asked of m_agent, because the parameter is empty once moved from. This relies
  // on m_agent being declared before m_info, since members are initialized in the order of
  // declaration.
  explicit C_AgentInstrumentInfo(std::unique_ptr<C_InsInfoAgent> agent)
      : m_agent(std::move(agent)), m_info(m_agent->GetInterface()) {}

  int32_t GetFormat() override { return static_cast<int32_t>(m_agent->GetFormat()); }
  std::string GetChipName() override { return m_agent->GetChipName(); }
  int32_t GetSectionCount() override { return m_info->GetSectionCount(); }
  // The class is the return value of the section query, while the kind comes back through an
  // argument; the two are separate numbers and are tested separately.
  int32_t GetSectionClass(int32_t section) override {
    char name[256] = {};
    int32_t kind = 0, size = 0;
    return m_info->GetSectionInfo(section, name, &kind, &size);
  }
  bool IsPlainClass(int32_t sectionClass) override { return m_info->IsPlainClass(sectionClass); }
  bool IsSampleClass(int32_t sectionClass) override {
    return m_info->IsSampleClass(sectionClass);
  }
  void GetPlainItems(int32_t section, int32_t* first, int32_t* count) override {
    m_info->GetPlainItems(section, first, count);
  }
  void GetSampledItems(int32_t section, int32_t* first, int32_t* count) override {
    int32_t r = 0, s = 0, t = 0, u = 0;
    m_info->GetSampledItems(section, first, count, &r, &s, &t, &u);
  }
  int32_t GetSpecialItem(int32_t which) override { return m_info->GetSpecialItem(which); }
  int32_t IsItemSkipped(int32_t item) override { return m_agent->IsItemAbsent(item); }
  // A plain item's size (forwarded slot 20).
  uint32_t GetItemSize(int32_t item) override { return Unsigned(m_agent->GetItemDataSize(item)); }
  uint32_t GetLoopCount(int32_t item) override { return Unsigned(m_agent->GetLoopCount(item)); }
  uint32_t GetLoopSize(int32_t item, uint32_t loop) override {
    return Unsigned(m_agent->GetLoopSize(item, static_cast<int32_t>(loop)));
  }
  // The head size comes from the agent's GetItemSize, whereas this object's own GetItemSize asks
  // for GetItemDataSize; the two are not interchangeable.
  uint32_t GetHeadSize(int32_t item) override { return Unsigned(m_agent->GetItemSize(item)); }
  int32_t GetSectionKind(int32_t section) override {
    char name[256] = {};
    int32_t kind = 0, size = 0;
    m_info->GetSectionInfo(section, name, &kind, &size);
    return kind;
  }
  int32_t GetFileKind() override { return static_cast<int32_t>(m_agent->GetFileKind()); }
  uint32_t GetFullSampleSize(int32_t item) override { return m_info->GetFullSampleSize(item); }
  int32_t GetSampleFormatFlag(int32_t item) override { return m_info->GetSampleFormatFlag(item); }
  uint32_t GetModulus(int32_t item) override { return m_info->GetModulus(item); }

 private:
  // A negative answer is no size at all.
  static uint32_t Unsigned(int32_t value) { return value < 0 ? 0 : static_cast<uint32_t>(value); }

  std::unique_ptr<C_InsInfoAgent> m_agent;
  I_InsInfo* m_info;
};

}  // namespace

I_ResLocInstrumentInfo* C_ResourceLocatorR640::OpenInstrumentInfo(const char* path,
                                                                  uint32_t type) {
  // The locator's owner window is a host value, not a window of this
  // process: the agent's error boxes go without an owner.
  auto agent = std::make_unique<C_InsInfoAgent>(nullptr, path, type);
  if (!agent->Open()) {
    SetErrorDetail(kLocErrorInstrumentFile, "Cannot read the instrument file '%.900s'!!", path);
    return nullptr;
  }
  return new C_AgentInstrumentInfo(std::move(agent));
}
