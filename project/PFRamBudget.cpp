// The RAM budget of C_PFPinMapping: the RAM that the CueWeave kernel and
// its features take, the RAM left to the user program, and where the user
// RAM lies in the chip's RAM banks. A missing section manager or chip
// interface counts as 0.
#include "project/ModuleStatInfoMgr.h"
#include "project/PFPinMapping.h"

#include <algorithm>
#include <set>
#include <strings.h>

namespace {

// The bits of "OptionalFunctionFlag" whose functions need one more byte of
// kernel RAM: bits 1, 10, 11, 12 and 13.
constexpr uint32_t kKernelByteOptions = (1u << 1) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13);

// Both ends are inclusive, so the default 0 to -1 is an empty range of size 0. The signed 64-bit
// fields let a computed end fall below the start without wrapping.
struct S_Range {
  C_CUString name;
  int64_t first = 0, last = -1;
  int64_t Size() const { return last - first + 1; }
};

// Reads one of the chip's RAM ranges. A missing list, an index outside it or a null entry answers
// false and leaves the output untouched; a null name becomes empty text.
bool RangeAt(I_ChipInfo* info, int32_t index, S_Range* range) {
  I_ChipRamRangeList* ranges = info ? info->GetRamRanges() : nullptr;
  if (!ranges || index < 0 || index >= ranges->GetCount()) return false;
  I_ChipRamRange* entry = ranges->GetAt(index);
  if (!entry) return false;
  range->name = entry->GetName() ? entry->GetName() : "";
  range->first = entry->GetFirstAddress();
  range->last = entry->GetLastAddress();
  return true;
}

// Fills a bank's outputs; a bank of no bytes answers 0 with 0, 0, 0, -1.
int Bank(const C_CUString& rangeName, int64_t first, int64_t size, int64_t firstIndex,
         C_CUString* name, int32_t* firstAddress, int32_t* lastAddress, int32_t* firstIndexOut,
         int32_t* lastIndexOut) {
  // The size is negative when the reservations exceed the range. Nothing is written then, so the
  // empty values that GetUserRamRange set beforehand stay in the outputs.
  if (size <= 0) return 0;
  if (name) *name = rangeName;
  if (firstAddress) *firstAddress = static_cast<int32_t>(first);
  if (lastAddress) *lastAddress = static_cast<int32_t>(first + size - 1);
  if (firstIndexOut) *firstIndexOut = static_cast<int32_t>(firstIndex);
  // Addresses and indexes are both inclusive and cover the same bytes: first 100, size 50 and
  // firstIndex 30 give addresses 100 to 149 and indexes 30 to 79.
  if (lastIndexOut) *lastIndexOut = static_cast<int32_t>(firstIndex + size - 1);
  return 1;
}

}  // namespace

// ---- Figures of the chip and the sections ----------------------------------------------

int32_t C_PFPinMapping::LibraryRamUsed() const {
  I_ChipLibRecord* record = m_chipInfo ? m_chipInfo->GetLibraryRecord() : nullptr;
  return record ? static_cast<int32_t>(record->GetRamUsed()) : 0;
}

int32_t C_PFPinMapping::LibraryExtraRam() const {
  I_ChipLibRecord* record = m_chipInfo ? m_chipInfo->GetLibraryRecord() : nullptr;
  return record ? static_cast<int32_t>(record->GetExtraRam()) : 0;
}

// The figure belongs to the synthesis library that the CueWeave settings select, looked up in the
// chip's own list; a library the chip does not list counts as 0.
int32_t C_PFPinMapping::SynthesisRamUsed() const {
  if (!m_chipInfo || !m_cueWeave) return 0;
  I_ChipSynthLibInfo* library = m_chipInfo->FindSynthLibrary(m_cueWeave->GetSynthesisLibrary());
  return library ? static_cast<int32_t>(library->GetRamUsed()) : 0;
}

int32_t C_PFPinMapping::FlexpinUsedRam() const { return m_flexpin ? m_flexpin->GetUsedRAMSize() : 0; }
int32_t C_PFPinMapping::FlexpinUsedStack() const {
  return m_flexpin ? m_flexpin->GetUsedStackSize() : 0;
}

// The page-0 split switch and the user page-0 size: run-time values of the
// synthesis-library configuration that the build engine sets.
bool C_PFPinMapping::Page0SplitOn() const { return m_synth && m_synth->GetExtraValue4() != 0; }
int32_t C_PFPinMapping::UserPage0Size() const { return m_synth ? m_synth->GetExtraValue5() : 0; }

bool C_PFPinMapping::IsPagedFamily() const {
  static const char* const kPrefixes[] = {"R640D", "R640C", "R640J", "K640", "K720L", "K630"};
  for (const char* prefix : kPrefixes) {
    if (NameStartsWith(prefix)) return true;
  }
  return false;
}

// The callers here ask this only after IsPagedFamily has answered true, so a new prefix must match
// there as well to have an effect on the banks.
bool C_PFPinMapping::IsPagedLayout() const {
  return NameStartsWith("R640C000") || NameStartsWith("K640H000") || IsK640H();
}

// ---- CueWeave RAM -------------------------------------------------------------------------

int32_t C_PFPinMapping::GetKernelRam() const {
  if (!m_loaded) return 0;
  // A chip outside the listed families takes its kernel figure whole from the chip data; the
  // additions below do not apply to it.
  if (!IsListedFamily()) return m_chipInfo ? static_cast<int32_t>(m_chipInfo->GetKernelRam()) : 0;
  int32_t ram = 5;
  if (NameStartsWith("K720H") || NameStartsWith("K720J")) ram = 7;
  static const char* const kEight[] = {"K720H000", "K720H250", "K720H340", "K720J250",
                                       "K720J340", "K720H200", "K720J200"};
  // Runs after the general K720H and K720J rule and overrides it: K720H250 ends at 8, while a
  // K720H name outside this list stays at 7.
  for (const char* prefix : kEight) {
    if (NameStartsWith(prefix)) ram = 8;
  }
  I_CueWeaveInfoMgr2* cw = m_cueWeave;
  if (!cw) return ram;
  // The extra byte is added once, however many of these option bits are set and whether or not a
  // volume meter is used too.
  if ((static_cast<uint32_t>(cw->GetOptionalFunctionFlag()) & kKernelByteOptions) != 0 ||
      cw->GetVolumeMeterPinNum() != 0) {
    ram += 1;
  }
  // A key matrix counts only with both input and output pins; a direct trigger or a mode pin is
  // enough alone. With a base of 5, one option bit and one mode pin, a chip other than K630 comes
  // to 5 + 1 + 2 = 8.
  bool inputs = (cw->GetKeyMatrixInputPinNum() > 0 && cw->GetKeyMatrixOutputPinNum() > 0) ||
                cw->GetDirectTriggerNum() > 0 || cw->GetModePinNum() > 0;
  if (inputs) ram += NameStartsWith("K630") ? 3 : 2;
  return ram;
}

// RAM for scanning direct triggers and mode pins: a figure by port or from the chip data, plus the
// shares for such pins that lie in the key matrix's pin groups. Without triggers and mode pins it
// is 0, even when a key matrix exists.
int32_t C_PFPinMapping::InputScanRam() const {
  I_CueWeaveInfoMgr2* cw = m_cueWeave;
  if (!cw || (cw->GetDirectTriggerNum() <= 0 && cw->GetModePinNum() <= 0)) return 0;
  int32_t ram = 0;
  if (IsListedFamily() || IsR390P()) {
    // A set, so that a port counts once however many pins use it. Triggers on BP0, BP0 and BP2
    // with a mode pin on BP2 make two ports, hence 6 bytes. A port name outside the table adds
    // nothing.
    std::set<int> ports;
    auto note = [&ports](C_CUString port) {
      static const char* const kScanPorts[] = {"BP0", "BP1", "BP2", "IP0", "BP3"};
      port.TrimLeft(" \t\n");
      port.TrimRight(" \t\n");
      for (int i = 0; i < 5; ++i) {
        if (strcasecmp(port.c_str(), kScanPorts[i]) == 0) ports.insert(i);
      }
    };
    C_CUString port;
    for (int32_t i = 0; i < cw->GetDirectTriggerNum(); ++i) {
      if (GetDirectTriggerPin(i, &port, nullptr)) note(port);
    }
    for (int32_t i = 0; i < cw->GetModePinNum(); ++i) {
      if (GetModePin(i, &port, nullptr)) note(port);
    }
    ram = 3 * static_cast<int32_t>(ports.size());
  } else if (m_chipInfo) {
    ram = static_cast<int32_t>(m_chipInfo->GetInputScanRam());
  }
  // Stops at the first direct-trigger or mode pin found in the groups, so each of the two port
  // figures below is added at most once.
  auto holdsInputPin = [this](const C_PinGroups& groups) {
    for (const S_PinGroupFacts& group : groups) {
      for (int32_t k = 0; k < group.Count(); ++k) {
        if (StateIn(group.PinAt(k), kPinDirectTrigger | kPinMode)) return true;
      }
    }
    return false;
  };
  if (m_chipInfo && holdsInputPin(m_keyInputGroups)) ram += m_chipInfo->GetKeyInputPortRam();
  if (m_chipInfo && holdsInputPin(m_keyOutputGroups)) ram += m_chipInfo->GetKeyOutputPortRam();
  return ram;
}

int32_t C_PFPinMapping::KeyScanRam(int32_t keyScanPorts) const {
  I_CueWeaveInfoMgr2* cw = m_cueWeave;
  if (!cw || !m_chipInfo) return 0;
  // Only a matrix with neither inputs nor outputs costs nothing; one with inputs alone still pays
  // the base figure, since the terms per output are then 0.
  if (cw->GetKeyMatrixInputPinNum() <= 0 && cw->GetKeyMatrixOutputPinNum() <= 0) return 0;
  int32_t outputs = cw->GetKeyMatrixOutputPinNum();
  int32_t base = static_cast<int32_t>(m_chipInfo->GetKeyScanBaseRam());
  int32_t perOutput = static_cast<int32_t>(m_chipInfo->GetKeyScanRamPerOutput());
  // With a user-defined pin map, -1 stands for the port count of that map. The sum is the same as
  // in the last return, base + (perOutput - 1 + ports) * outputs, so both must change together.
  if (m_userDefined) {
    int32_t ports = keyScanPorts == -1 ? m_userMap.GetKeyScanPortCount() : keyScanPorts;
    return base + (perOutput - 1) * outputs + outputs * ports;
  }
  // Without a user map, -1 works out as one port. With base 4, perOutput 3 and 8 outputs that is 4
  // + 3 * 8 = 28; two ports give 4 + (3 - 1 + 2) * 8 = 36.
  if (keyScanPorts == -1) return base + perOutput * outputs;
  return base + (perOutput - 1 + keyScanPorts) * outputs;
}

// Sums the enabled functions of kind 1, which count as CueWeave RAM and so shift where the user
// RAM starts in BankRange. Those of kind 2 are summed by GetOptionalFunctionRam.
int32_t C_PFPinMapping::OptionalKind1Ram() const {
  if (!m_chipInfo || !m_cueWeave) return 0;
  I_ChipOptionalFunctionList* items = m_chipInfo->GetOptionalFunctions();
  uint32_t flags = static_cast<uint32_t>(m_cueWeave->GetOptionalFunctionFlag());
  bool irChip = NameStartsWith("K720H") || NameStartsWith("K720J");
  int32_t ram = 0;
  for (int32_t i = 0; items && i < items->GetCount(); ++i) {
    I_ChipOptionalFunction* item = items->GetAt(i);
    if (!item || item->GetKind() != 1 || (item->GetMaskBit() & flags) == 0) continue;
    const char* name = item->GetName();
    // On K720H and K720J the "IR" entry's own size is ignored. Transceiver flag 1 is tested first
    // and gives 7 bytes even if flag 0 is set too; flag 0 alone gives 5, and neither gives none.
    if (irChip && name && std::string(name) == "IR") {
      I_VaIROptionsExInfoMgr* ir = m_cueWeave->GetIROptions();
      if (ir && ir->GetIRTransceiverFlag1()) {
        ram += 7;
      } else if (ir && ir->GetIRTransceiverFlag0()) {
        ram += 5;
      }
      continue;
    }
    ram += static_cast<int32_t>(item->GetRamSize());
  }
  return ram;
}

// Adds up the kernel, the user-function call levels, input scanning, key scanning, the random
// ranges and the kind 1 functions. GetFreeRamSize and BankRange both build on this sum, so a term
// added here changes the free size and the bank addresses alike.
int32_t C_PFPinMapping::GetCueWeaveRam(int32_t keyScanPorts) const {
  if (!m_loaded) return 0;
  int32_t ram = GetKernelRam();
  if (m_cueWeave) {
    int32_t level = m_cueWeave->GetUserFunctionCallLevel();
    // Three bytes for each call level and one more for having any: level 2 takes 7 bytes, level 0
    // takes none.
    if (level != 0) ram += 3 * level + 1;
  }
  ram += InputScanRam();
  ram += KeyScanRam(keyScanPorts);
  if (m_cueWeave && m_chipInfo) {
    ram += m_cueWeave->GetRandomRangeCount() * static_cast<int32_t>(m_chipInfo->GetRandomRangeRam());
  }
  return ram + OptionalKind1Ram();
}

// Kind 2 functions stay out of GetCueWeaveRam. They lower the free RAM in GetFreeRamSize but do
// not move the start address that BankRange computes.
int32_t C_PFPinMapping::GetOptionalFunctionRam() const {
  if (!m_loaded || !m_chipInfo || !m_cueWeave) return 0;
  I_ChipOptionalFunctionList* items = m_chipInfo->GetOptionalFunctions();
  uint32_t flags = static_cast<uint32_t>(m_cueWeave->GetOptionalFunctionFlag());
  int32_t ram = 0;
  for (int32_t i = 0; items && i < items->GetCount(); ++i) {
    I_ChipOptionalFunction* item = items->GetAt(i);
    if (item && item->GetKind() == 2 && (item->GetMaskBit() & flags) != 0) {
      ram += static_cast<int32_t>(item->GetRamSize());
    }
  }
  return ram;
}

// What is left of the chip's RAM after the library, CueWeave, synthesis and optional functions,
// and after the Flexpin RAM and stack when asked. It is not clamped, so an overfull chip gives a
// negative number.
int32_t C_PFPinMapping::GetFreeRamSize(int32_t keyScanPorts, int withFlexpin) const {
  if (!m_loaded) return 0;
  int32_t end = static_cast<int32_t>(m_chipInfo->GetRamSize());
  int32_t used = LibraryRamUsed() + GetCueWeaveRam(keyScanPorts) + SynthesisRamUsed() +
                 GetOptionalFunctionRam() + LibraryExtraRam();
  int32_t free = end - used;
  if (withFlexpin) free -= FlexpinUsedRam() + FlexpinUsedStack();
  return free;
}

// ---- User RAM banks -------------------------------------------------------------------------

int32_t C_PFPinMapping::GetRamBankCount() const {
  if (!m_loaded) return 0;
  if (IsPagedFamily()) {
    if (IsPagedLayout()) return 2;
    // Here the user page-0 size decides on the second bank, whereas GetUserRamRange chooses the
    // split by Page0SplitOn; the two settings have to agree for the count to fit the ranges.
    return UserPage0Size() < 1 ? 1 : 2;
  }
  I_ChipRamRangeList* ranges = m_chipInfo->GetRamRanges();
  return ranges ? ranges->GetCount() : 0;
}

int32_t C_PFPinMapping::GetFirmwareRamMark() const {
  if (!m_loaded) return 0;
  if (IsPagedFamily()) {
    // In the paged layout only the library RAM outside page 0 enters the mark, on top of a fixed
    // 512. The other paged chips use the whole library RAM, plus the user page-0 size while the
    // split is on.
    if (IsPagedLayout()) return (m_synth ? m_synth->GetFWLibUsedNonPage0RamSize() : 0) + 512;
    return LibraryRamUsed() + (Page0SplitOn() ? UserPage0Size() : 0);
  }
  return LibraryRamUsed();
}

int C_PFPinMapping::GetUserRamRange(int32_t bank, C_CUString* rangeName, int32_t* firstAddress,
                                    int32_t* lastAddress, int32_t* firstIndex,
                                    int32_t* lastIndex) const {
  // The outputs are emptied before any check, so each return of 0 below leaves an empty name and
  // the index pair 0 to -1, which holds no bytes.
  if (rangeName) rangeName->Empty();
  if (firstAddress) *firstAddress = 0;
  if (lastAddress) *lastAddress = 0;
  if (firstIndex) *firstIndex = 0;
  if (lastIndex) *lastIndex = -1;
  if (!m_loaded || bank < 0) return 0;
  if (IsPagedFamily()) {
    // The paged layout is tested before the split switch, so on those chips the switch has no
    // influence on the ranges.
    if (IsPagedLayout()) return PagedRange(bank, rangeName, firstAddress, lastAddress, firstIndex, lastIndex);
    if (Page0SplitOn()) return SplitRange(bank, rangeName, firstAddress, lastAddress, firstIndex, lastIndex);
    return BankRange(bank, rangeName, firstAddress, lastAddress, firstIndex, lastIndex);
  }
  if (IsR390P()) return SingleRange(bank, rangeName, firstAddress, lastAddress, firstIndex, lastIndex);
  return BankRange(bank, rangeName, firstAddress, lastAddress, firstIndex, lastIndex);
}

// Page 0 (range 0) holds the stack and the library's page-0 RAM; range 1
// the Flexpin RAM, the CueWeave RAM and the library's other RAM. Both
// ranges end at the end of RAM at the latest. Bank 1's indexes follow bank
// 0's bytes; a bank 0 without room has none, so bank 1 then starts at 0.
int C_PFPinMapping::PagedRange(int32_t bank, C_CUString* name, int32_t* first, int32_t* last,
                               int32_t* firstIndex, int32_t* lastIndex) const {
  int64_t endOfRam = m_chipInfo->GetRamSize();
  S_Range page0, other;
  if (!RangeAt(m_chipInfo, 0, &page0) || bank > 1) return 0;
  page0.last = std::min(page0.last, endOfRam - 1);
  int64_t fwPage0 = m_synth ? m_synth->GetFWLibUsedPage0RamSize() : 0;
  int64_t stack = m_synth ? m_synth->GetStackUsedRAM() : 0;
  // The user part lies after the library's RAM, and the stack keeps the end of the page. For a
  // page of 0 to 255 with 16 library and 64 stack bytes, bank 0 has 176 bytes at 16 to 191, and
  // bank 1's indexes start at 176.
  int64_t size0 = page0.Size() - (stack + fwPage0);
  if (bank == 0) return Bank(page0.name, page0.first + fwPage0, size0, 0, name, first, last, firstIndex, lastIndex);
  if (!RangeAt(m_chipInfo, 1, &other)) return 0;
  other.last = std::min(other.last, endOfRam - 1);
  int64_t used = FlexpinUsedRam() + (m_cueWeave ? m_cueWeave->GetCWUsedRamSize() : 0) +
                 (m_synth ? m_synth->GetFWLibUsedNonPage0RamSize() : 0);
  int64_t start = other.first + used;
  return Bank(other.name, start, other.last - start + 1, std::max<int64_t>(0, size0), name, first,
              last, firstIndex, lastIndex);
}

// One range split by the user page-0 size S: bank 0 holds S bytes after
// the library's page-0 RAM, bank 1 what is left after everything else.
int C_PFPinMapping::SplitRange(int32_t bank, C_CUString* name, int32_t* first, int32_t* last,
                               int32_t* firstIndex, int32_t* lastIndex) const {
  S_Range range;
  // A split needs all three section managers and answers 0 without them; PagedRange counts a
  // missing one as 0 instead.
  if (!m_synth || !m_cueWeave || !m_flexpin || bank > 1 || !RangeAt(m_chipInfo, 0, &range)) return 0;
  range.last = std::min<int64_t>(range.last, int64_t{m_chipInfo->GetRamSize()} - 1);
  int64_t s = std::max<int64_t>(0, UserPage0Size());
  int64_t fwPage0 = m_synth->GetFWLibUsedPage0RamSize();
  int64_t fwOther = m_synth->GetFWLibUsedNonPage0RamSize();
  int64_t flexRam = FlexpinUsedRam(), flexStack = FlexpinUsedStack();
  int64_t cwRam = m_cueWeave->GetCWUsedRamSize();
  if (bank == 0) return Bank(range.name, range.first + fwPage0, s, 0, name, first, last, firstIndex, lastIndex);
  // Take a range of 0 to 1023, page-0 library 16, S 100, Flexpin RAM 20, CueWeave 30, other
  // library 40 and stacks of 24 and 50. Bank 0 is 16 to 115. Bank 1 starts at 206 with 1024 - 280
  // = 744 bytes, ending at 949, and the last 74 bytes remain for the stacks.
  int64_t start = range.first + fwPage0 + flexRam + s + cwRam + fwOther;
  int64_t size = range.Size() -
                 (s + flexStack + flexRam + cwRam + m_synth->GetStackUsedRAM() + fwOther + fwPage0);
  return Bank(range.name, start, size, s, name, first, last, firstIndex, lastIndex);
}

// All user RAM is one bank: library, Flexpin and CueWeave RAM come before it and the stack after
// it. With 40, 10 and 30 bytes in front and a stack of 50 in a range of 0 to 511, the user gets 80
// to 461.
int C_PFPinMapping::SingleRange(int32_t bank, C_CUString* name, int32_t* first, int32_t* last,
                                int32_t* firstIndex, int32_t* lastIndex) const {
  S_Range range;
  if (bank != 0 || !RangeAt(m_chipInfo, 0, &range)) return 0;
  uint16_t before = 0;
  if (m_synth) m_synth->GetLibUsedRAM(&before, nullptr);
  int64_t offset = int64_t{before} + FlexpinUsedRam() + (m_cueWeave ? m_cueWeave->GetCWUsedRamSize() : 0);
  int64_t stack = m_synth ? m_synth->GetStackUsedRAM() : 0;
  return Bank(range.name, range.first + offset, range.Size() - offset - stack, 0, name, first, last,
              firstIndex, lastIndex);
}

// The chip's ranges in order: the library's and the CueWeave RAM come
// first, once (the range that holds the last of it gives its rest to the
// user), and the user RAM never exceeds the free RAM.
int C_PFPinMapping::BankRange(int32_t bank, C_CUString* name, int32_t* first, int32_t* last,
                              int32_t* firstIndex, int32_t* lastIndex) const {
  I_ChipRamRangeList* ranges = m_chipInfo->GetRamRanges();
  int32_t rangeCount = ranges ? ranges->GetCount() : 0;
  if (bank >= rangeCount) return 0;
  const char* flexName = nullptr;
  uint32_t flexAddress = 0;
  bool hasFlex = m_chipInfo->GetFlexpinRamLocation(&flexName, &flexAddress) != 0 && flexName;
  // What still has to be placed ahead of the user RAM. The loop uses it up range by range,
  // starting from range 0 on each call, because a bank's start and index depend on all ranges
  // before it.
  int64_t library = LibraryRamUsed() + GetCueWeaveRam(-1);
  int64_t free = GetFreeRamSize(-1, 1);
  int64_t index = 0;
  for (int32_t r = 0; r <= bank; ++r) {
    S_Range range;
    if (!RangeAt(m_chipInfo, r, &range)) return 0;
    int64_t size = range.Size();
    // The range that contains the Flexpin location gives up the library's extra RAM and the
    // Flexpin stack; the last range gives up the Flexpin RAM. One range can lose both.
    if (hasFlex && range.name == flexName && flexAddress >= range.first && flexAddress <= range.last) {
      size -= LibraryExtraRam() + FlexpinUsedStack();
    }
    if (r == rangeCount - 1) size -= FlexpinUsedRam();
    if (r < bank) {
      // This range is filled completely by the library and CueWeave RAM, so it adds no user
      // indexes and the remainder moves on to the next one.
      if (size < library) {
        library -= size;
        continue;
      }
      int64_t rest = size - library;
      library = 0;  // placed: later ranges start at their first address
      // The earlier banks already use up the free RAM, so the requested bank has nothing left.
      if (free <= rest) return 0;
      index += rest;
      free -= rest;
      continue;
    }
    if (size <= library) return 0;
    // With ranges of 128 and 256 bytes, 150 bytes to place, 200 free and nothing taken off for
    // Flexpin, bank 0 is empty. Bank 1 starts 22 bytes into its range and has min(234, 200) = 200
    // bytes, indexes 0 to 199.
    return Bank(range.name, range.first + library, std::min(size - library, free), index, name, first,
                last, firstIndex, lastIndex);
  }
  return 0;
}
