/*
 * Writes a text map of a chip project: the register and bit behind each placed pin, the RAM
 * location of the edge-enable flags, and the address of each user RAM register. WriteFile sets the
 * order: pin lines, then the chip-specific lines, then user RAM, then Commit. Pin placement comes
 * from m_mapping, while the counts of pins and triggers come from the cueWeave interface. The
 * chip-specific steps share one running RAM offset, passed by reference, which each step advances
 * by what it reserves; skipping or reordering a step therefore shifts the flags written after it.
 * The chip variants differ mainly in how they lay out the trigger flag block.
 */
#include "project/PFPinMapFileGenerator.h"

#include "common/CUMsgHandler.h"
#include "common/CUUtil.h"
#include "project/ModuleStatInfoMgr.h"
#include "project/PFPinMapping.h"

#include <algorithm>
#include <strings.h>

// Treats the chip's RAM ranges as one continuous run of bytes, in list order, and maps an offset
// in that run to a real address. With ranges 0x20-0x7F (96 bytes) and 0xA0-0xBF, offset 100 passes
// the first range, leaves 4, and gives 0xA4. Returns -1 for a negative offset, a null chip or an
// offset past the last range.
int64_t RamOffsetToAddress(I_ChipInfo* info, int64_t offset) {
  I_ChipRamRangeList* ranges = info ? info->GetRamRanges() : nullptr;
  if (offset < 0) return -1;
  for (int32_t i = 0; ranges && i < ranges->GetCount(); ++i) {
    I_ChipRamRange* range = ranges->GetAt(i);
    if (!range) continue;
    // Last address is inclusive, hence the + 1. The 64-bit arithmetic keeps the difference from
    // overflowing.
    int64_t size = int64_t{range->GetLastAddress()} - range->GetFirstAddress() + 1;
    if (size <= 0) continue;
    if (offset < size) return range->GetFirstAddress() + offset;
    offset -= size;
  }
  return -1;
}

// ---- The base generator --------------------------------------------------------------------

int C_PFPinMapFileGenerator::WriteChipLines(platform::AtomicFile& /*file*/, I_ChipInfo* /*info*/,
                                            I_CueWeaveInfoMgr2* /*cueWeave*/,
                                            int32_t& /*ramOffset*/) {
  // The base adds no lines and leaves the offset alone; the nonzero result lets WriteFile carry
  // on, since 0 would end it before Commit.
  return 1;
}

// Takes an offset, not an address. One that lies outside the chip's RAM comes back as -1 and is
// printed as 0xFFFFFFFF.
void C_PFPinMapFileGenerator::WriteFlagLine(platform::AtomicFile& file, I_ChipInfo* info,
                                            const char* name, int64_t offset, int32_t bit) {
  const int64_t address = RamOffsetToAddress(info, offset);
  file.Printf("%s=0x%X, %d\n", name, static_cast<uint32_t>(address), bit);
}

// The register of a port: its key in section "Register Mapping" of the
// chip's I/O map file; empty when the file or the key is missing.
C_CUString C_PFPinMapFileGenerator::RegisterOf(const C_CUString& port) const {
  C_CUString text;
  if (!port.empty()) {
    ReadProfileValue(m_mapping->GetIOMapPath(), "Register Mapping", port.c_str(), text, CHECK_NONE,
                     REPORT_SILENT);
  }
  return text;
}

// Every assigned key pin, direct trigger and output pin with its register
// and bit. A pin the mapping has not placed gets no line (its query finds
// nothing), so that no line carries another pin's register.
void C_PFPinMapFileGenerator::WritePinLines(platform::AtomicFile& file, I_ChipInfo* info,
                                            I_CueWeaveInfoMgr2* cueWeave) {
  const char* keyPrefix = info->GetIceKeyPrefix() ? info->GetIceKeyPrefix() : "";
  const char* triggerPrefix = info->GetIceTriggerPrefix() ? info->GetIceTriggerPrefix() : "";
  const char* outputPrefix = info->GetIceOutputPrefix() ? info->GetIceOutputPrefix() : "";
  // Negative counts become 0, and the 64-bit product is capped at kMaxPinMapKeys, so the loop
  // index below stays in range.
  int64_t inputs = std::max(0, cueWeave->GetKeyMatrixInputPinNum());
  int64_t keys = std::min(inputs * std::max(0, cueWeave->GetKeyMatrixOutputPinNum()), kMaxPinMapKeys);
  C_CUString inPort, outPort, port;
  int32_t order = 0, inBit = 0, outBit = 0, bit = 0;
  for (int32_t i = 0; i < keys; ++i) {
    // The number in the line comes from order, which the mapping fills in, not from the loop
    // index.
    if (!m_mapping->GetKeyPins(i, &order, &inPort, &outPort, &inBit, &outBit)) continue;
    file.Printf("%s%d_In=%s, %d\n", keyPrefix, order, RegisterOf(inPort).c_str(), inBit);
    file.Printf("%s%d_Out=%s, %d\n", keyPrefix, order, RegisterOf(outPort).c_str(), outBit);
  }
  for (int32_t i = 0; i < cueWeave->GetDirectTriggerNum(); ++i) {
    if (!m_mapping->GetDirectTriggerPin(i, &port, &bit)) continue;
    // Triggers are indexed from 0 in the mapping but numbered from 1 in the file; output pins
    // below follow the same rule.
    file.Printf("%s%d=%s, %d\n", triggerPrefix, i + 1, RegisterOf(port).c_str(), bit);
  }
  for (int32_t i = 0; i < cueWeave->GetOutputPinNum(); ++i) {
    if (!m_mapping->GetOutputPin(i, &port, &bit)) continue;
    file.Printf("%s%d=%s, %d\n", outputPrefix, i + 1, RegisterOf(port).c_str(), bit);
  }
}

// Register numbers and addresses advance together from the start of each bank's range: first 4,
// lastIndex 6 and address 0x30 give R4=0x30, R5=0x31, R6=0x32. A bank without a valid index range
// is skipped.
void C_PFPinMapFileGenerator::WriteUserRamLines(platform::AtomicFile& file) {
  for (int32_t bank = 0; bank < m_mapping->GetRamBankCount(); ++bank) {
    int32_t address = 0, last = 0, first = 0, lastIndex = -1;
    if (!m_mapping->GetUserRamRange(bank, nullptr, &address, &last, &first, &lastIndex)) continue;
    if (first < 0 || lastIndex < 0 || first > lastIndex) continue;
    for (int32_t r = first; r <= lastIndex; ++r, ++address) {
      file.Printf("R%d=0x%X\n", r, static_cast<uint32_t>(address));
    }
  }
}

int C_PFPinMapFileGenerator::WriteFile(const char* path, I_ChipInfo* info, I_ModuleStatInfoMgr* hub) {
  void* face = nullptr;
  if (!path || !info || !hub || !hub->QueryInterface(kHubCueWeaveInfo, &face) || !face) return 0;
  auto* cueWeave = static_cast<I_CueWeaveInfoMgr2*>(face);
  platform::AtomicFile file;
  if (!file.Open(path)) return 0;
  file.Printf("[IO Mapping]\n");
  WritePinLines(file, info, cueWeave);
  file.Printf("\n");
  // A local running offset: the chip steps advance this copy, and the user RAM lines do not depend
  // on it.
  int32_t ramOffset = m_mapping->GetFirmwareRamMark();
  // A 0 from the chip step returns without reaching Commit.
  if (!WriteChipLines(file, info, cueWeave, ramOffset)) return 0;
  WriteUserRamLines(file);
  return file.Commit() ? 1 : 0;
}

// ---- R720 ------------------------------------------------------------------------------------

void C_PFPinMapFileGeneratorR720::AddKernelRam(I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset) const {
  ramOffset += m_mapping->GetKernelRam();
  int32_t level = cueWeave ? cueWeave->GetUserFunctionCallLevel() : 0;
  // Call levels cost 3 bytes each plus 1 shared byte, so level 2 adds 7; level 0 adds nothing, not
  // even the shared byte.
  if (level != 0) ramOffset += 3 * level + 1;
}

void C_PFPinMapFileGeneratorR720::AddRandomRangeRam(I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                                                    int32_t& ramOffset) {
  // The cost is added once, however many random ranges there are.
  if (cueWeave->GetRandomRangeCount() != 0) ramOffset += static_cast<int32_t>(info->GetRandomRangeVarRam());
}

// Matches each placed trigger's port against the table, ignoring case, and writes one falling and
// one rising line. The pin's bit within its port is also its bit within the flag byte. A trigger
// on a port outside the table gets no line.
void C_PFPinMapFileGeneratorR720::WriteTriggerLines(platform::AtomicFile& file, I_ChipInfo* info,
                                                    I_CueWeaveInfoMgr2* cueWeave,
                                                    const S_TriggerPort* ports, size_t count) {
  C_CUString port, name;
  int32_t bit = 0;
  for (int32_t k = 1; k <= cueWeave->GetDirectTriggerNum(); ++k) {
    if (!m_mapping->GetDirectTriggerPin(k - 1, &port, &bit)) continue;
    for (size_t p = 0; p < count; ++p) {
      if (strcasecmp(port.c_str(), ports[p].name) != 0) continue;
      name.Format("TG%dF_EN", k);
      WriteFlagLine(file, info, name.c_str(), ports[p].fallOffset, bit);
      name.Format("TG%dR_EN", k);
      WriteFlagLine(file, info, name.c_str(), ports[p].riseOffset, bit);
    }
  }
}

// The key matrix's edge-enable flags. They are written as RAM offsets, not
// addresses (the trigger flags get addresses): that is the form the
// emulator has always been given for them.
void C_PFPinMapFileGeneratorR720::WriteKeyEdgeLines(platform::AtomicFile& file,
                                                    I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset) {
  int32_t rows = cueWeave->GetKeyMatrixInputPinNum(), columns = cueWeave->GetKeyMatrixOutputPinNum();
  // A matrix above the limit is left out whole, not cut short, and ramOffset then stays unchanged.
  if (rows <= 0 || columns <= 0 || int64_t{rows} * columns > kMaxPinMapKeys) return;
  // Scan-port bytes for every column, plus 2, come before the flags. With 4 rows, 3 columns, 1
  // scan port and offset 20, the flags start at 25.
  ramOffset += m_mapping->GetKeyScanPortCount() * columns + 2;
  int32_t c = ramOffset;
  for (int32_t j = 0; j < columns; ++j) {
    for (int32_t i = 0; i < rows; ++i) {
      // Keys are indexed column by column. In the example above, column 2 and row 1 read entry 9,
      // with its falling flag at 27 (0x1B), its rising flag at 30 (0x1E), both bit 1, and the
      // offset ends at 31.
      int32_t key = m_mapping->GetKeyEntry(j * rows + i, nullptr);
      file.Printf("Key%dF_EN=0x%X, %d\n", key, static_cast<uint32_t>(c + j), i);
      file.Printf("Key%dR_EN=0x%X, %d\n", key, static_cast<uint32_t>(c + columns + j), i);
    }
  }
  ramOffset += 2 * columns;
}

int C_PFPinMapFileGeneratorR720::WriteChipLines(platform::AtomicFile& file, I_ChipInfo* info,
                                                I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset) {
  // Kernel RAM, trigger flags and key flags must be counted in this order, as each starts where
  // the one before ended.
  AddKernelRam(cueWeave, ramOffset);
  if (!WriteTriggerEdgeLines(file, info, cueWeave, ramOffset)) return 0;
  WriteKeyEdgeLines(file, cueWeave, ramOffset);
  return 1;
}

int C_PFPinMapFileGeneratorR720::WriteTriggerEdgeLines(platform::AtomicFile& file, I_ChipInfo* info,
                                                       I_CueWeaveInfoMgr2* cueWeave,
                                                       int32_t& ramOffset) {
  AddRandomRangeRam(info, cueWeave, ramOffset);
  // Without direct triggers no block is reserved, so whatever follows moves up.
  if (cueWeave->GetDirectTriggerNum() == 0) return 1;
  int64_t c = ramOffset;
  ramOffset += 6;
  // Of the 6 bytes, the first two are only reserved, then come two falling and two rising. From
  // offset 16, BP1 has falling 19 and rising 21, and the next free offset is 22.
  const S_TriggerPort ports[] = {{"BP0", c + 2, c + 4}, {"BP1", c + 3, c + 5}};
  WriteTriggerLines(file, info, cueWeave, ports, std::size(ports));
  return 1;
}

// ---- R720B -----------------------------------------------------------------------------------

int C_PFPinMapFileGeneratorR720B::WriteChipLines(platform::AtomicFile& file, I_ChipInfo* info,
                                                 I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset) {
  AddKernelRam(cueWeave, ramOffset);
  // Unlike the R720 sequence, no key-edge lines follow the trigger flags.
  return WriteTriggerEdgeLines(file, info, cueWeave, ramOffset);
}

int C_PFPinMapFileGeneratorR720B::WriteTriggerEdgeLines(platform::AtomicFile& file, I_ChipInfo* info,
                                                        I_CueWeaveInfoMgr2* cueWeave,
                                                        int32_t& ramOffset) {
  AddRandomRangeRam(info, cueWeave, ramOffset);
  if (cueWeave->GetDirectTriggerNum() == 0) return 1;
  int64_t c = ramOffset;
  // One port needs 3 bytes: one reserved, one falling, one rising.
  ramOffset += 3;
  const S_TriggerPort ports[] = {{"BP0", c + 1, c + 2}};
  WriteTriggerLines(file, info, cueWeave, ports, std::size(ports));
  return 1;
}

// ---- R640 ------------------------------------------------------------------------------------

int C_PFPinMapFileGeneratorR640::WriteTriggerEdgeLines(platform::AtomicFile& file, I_ChipInfo* info,
                                                       I_CueWeaveInfoMgr2* cueWeave,
                                                       int32_t& ramOffset) {
  AddRandomRangeRam(info, cueWeave, ramOffset);
  if (cueWeave->GetDirectTriggerNum() == 0) return 1;
  int64_t c = ramOffset;
  ramOffset += 12;
  // Three groups of four bytes in the same port order: reserved, falling, rising. From offset 40,
  // IP0 has falling 47 and rising 51, and the block ends at 52.
  const S_TriggerPort ports[] = {
      {"BP0", c + 4, c + 8}, {"BP1", c + 5, c + 9}, {"BP2", c + 6, c + 10}, {"IP0", c + 7, c + 11}};
  WriteTriggerLines(file, info, cueWeave, ports, std::size(ports));
  return 1;
}

// ---- R720L and R390P -------------------------------------------------------------------------

int C_PFPinMapFileGeneratorR720L::WriteTriggerEdgeLines(platform::AtomicFile& file, I_ChipInfo* info,
                                                        I_CueWeaveInfoMgr2* cueWeave,
                                                        int32_t& ramOffset) {
  if (!info || !cueWeave) return 0;
  if (cueWeave->GetRandomRangeCount() != 0) ramOffset += 1;
  if (cueWeave->GetDirectTriggerNum() == 0 && cueWeave->GetModePinNum() == 0) return 1;
  static const char* const kPorts[] = {"BP0", "BP1", "BP2", "IP0"};
  bool used[4] = {false, false, false, false};
  // Takes the name by value, so trimming does not touch the caller's string.
  auto note = [&used](C_CUString port) {
    port.TrimLeft(" \t\n");
    port.TrimRight(" \t\n");
    for (size_t p = 0; p < 4; ++p) {
      if (!port.empty() && strcasecmp(port.c_str(), kPorts[p]) == 0) used[p] = true;
    }
  };
  C_CUString port;
  for (int32_t i = 0; i < cueWeave->GetDirectTriggerNum(); ++i) {
    if (m_mapping->GetDirectTriggerPin(i, &port, nullptr)) note(port);
  }
  // Mode pins make their port take up a block too, though they get no lines of their own, because
  // WriteTriggerLines walks direct triggers only.
  for (int32_t i = 0; i < cueWeave->GetModePinNum(); ++i) {
    if (m_mapping->GetModePin(i, &port, nullptr)) note(port);
  }
  std::vector<S_TriggerPort> ports;
  for (size_t p = 0; p < 4; ++p) {
    if (!used[p]) continue;
    // Each used port gets its own 3-byte block, in kPorts order whatever the order of the pins.
    // With BP1 and IP0 used and offset 30, BP1 has 31 and 32, IP0 has 34 and 35, and the offset
    // ends at 36.
    int64_t o = ramOffset;
    ports.push_back({kPorts[p], o + 1, o + 2});
    ramOffset += 3;
  }
  WriteTriggerLines(file, info, cueWeave, ports.data(), ports.size());
  return 1;
}

int C_PFPinMapFileGeneratorR390P::WriteChipLines(platform::AtomicFile& file, I_ChipInfo* info,
                                                 I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset) {
  // The result is dropped, so WriteFile goes on to the user RAM lines and Commit whatever the R720
  // sequence returned.
  C_PFPinMapFileGeneratorR720::WriteChipLines(file, info, cueWeave, ramOffset);
  return 1;
}
