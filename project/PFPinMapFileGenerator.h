// The generators of the in-circuit emulator's I/O map file ("ICEIOMap.ini",
// section "IO Mapping"): for every pin the pin mapping assigned, its port
// register and bit; then the RAM addresses of the edge-enable flags of the
// trigger ports and of the key matrix; then the addresses of the user RAM
// registers. The chip-specific middle part comes from the subclass that
// C_PFPinMappingR720 chooses by the chip name.
//
// A generator lives for one file; it reads the pin mapping (not owned),
// which must have been loaded.
#pragma once
#include "common/CUString.h"
#include "interfaces/outside/ChipInfo.h"
#include "platform/File.h"

#include <cstdint>

class C_PFPinMapping;
class I_CueWeaveInfoMgr2;
class I_ModuleStatInfoMgr;

// The address of a RAM offset counted from the start of the chip's first
// RAM range across its ranges in order; -1 when the ranges end first.
int64_t RamOffsetToAddress(I_ChipInfo* info, int64_t offset);

class C_PFPinMapFileGenerator {
 public:
  explicit C_PFPinMapFileGenerator(C_PFPinMapping* mapping) : m_mapping(mapping) {}
  virtual ~C_PFPinMapFileGenerator() = default;
  C_PFPinMapFileGenerator(const C_PFPinMapFileGenerator&) = delete;
  C_PFPinMapFileGenerator& operator=(const C_PFPinMapFileGenerator&) = delete;

  // The chip-specific lines; the RAM offset runs on from the firmware's
  // RAM. Non-zero to go on. The base writes nothing.
  virtual int WriteChipLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                             int32_t& ramOffset);

  // Writes the whole file. 1; 0 when the file cannot be written or the
  // chip lines fail (the file then keeps its previous content).
  int WriteFile(const char* path, I_ChipInfo* info, I_ModuleStatInfoMgr* hub);

 protected:
  // "%s=0x%X, %d" with the address of a RAM offset; an offset beyond the
  // RAM is written as 0xFFFFFFFF.
  void WriteFlagLine(platform::AtomicFile& file, I_ChipInfo* info, const char* name, int64_t offset,
                     int32_t bit);

  C_PFPinMapping* m_mapping;

 private:
  void WritePinLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave);
  void WriteUserRamLines(platform::AtomicFile& file);
  C_CUString RegisterOf(const C_CUString& port) const;
};

// One trigger port whose edge-enable flags lie at offsets F and R.
struct S_TriggerPort {
  const char* name;
  int64_t fallOffset, riseOffset;
};

class C_PFPinMapFileGeneratorR720 : public C_PFPinMapFileGenerator {
 public:
  using C_PFPinMapFileGenerator::C_PFPinMapFileGenerator;
  // Kernel and call-level RAM, trigger edges, key edges.
  int WriteChipLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                     int32_t& ramOffset) override;
  // Two trigger ports, BP0 and BP1, in a fixed block of 6 bytes.
  virtual int WriteTriggerEdgeLines(platform::AtomicFile& file, I_ChipInfo* info,
                                    I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset);

 protected:
  // Kernel RAM and call-level RAM added to the offset.
  void AddKernelRam(I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset) const;
  // The random-range variables, once, when the project has random ranges.
  static void AddRandomRangeRam(I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset);
  // The two flag lines of every direct trigger k (1 .. T) on one of the
  // ports, labelled TG k.
  void WriteTriggerLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                         const S_TriggerPort* ports, size_t count);
  void WriteKeyEdgeLines(platform::AtomicFile& file, I_CueWeaveInfoMgr2* cueWeave, int32_t& ramOffset);
};

class C_PFPinMapFileGeneratorR720B : public C_PFPinMapFileGeneratorR720 {
 public:
  using C_PFPinMapFileGeneratorR720::C_PFPinMapFileGeneratorR720;
  // Kernel and call-level RAM and trigger edges; no key edges.
  int WriteChipLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                     int32_t& ramOffset) override;
  // One trigger port, BP0, in a fixed block of 3.
  int WriteTriggerEdgeLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                            int32_t& ramOffset) override;
};

class C_PFPinMapFileGeneratorR640 : public C_PFPinMapFileGeneratorR720 {
 public:
  using C_PFPinMapFileGeneratorR720::C_PFPinMapFileGeneratorR720;
  // Four trigger ports, BP0, BP1, BP2 and IP0, in a fixed block of 12.
  int WriteTriggerEdgeLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                            int32_t& ramOffset) override;
};

class C_PFPinMapFileGeneratorR720L : public C_PFPinMapFileGeneratorR720 {
 public:
  using C_PFPinMapFileGeneratorR720::C_PFPinMapFileGeneratorR720;
  // Blocks of 3 only for the ports that hold a direct trigger or mode pin.
  int WriteTriggerEdgeLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                            int32_t& ramOffset) override;
};

class C_PFPinMapFileGeneratorR390P : public C_PFPinMapFileGeneratorR720L {
 public:
  using C_PFPinMapFileGeneratorR720L::C_PFPinMapFileGeneratorR720L;
  // As R720; the chip lines never stop the file.
  int WriteChipLines(platform::AtomicFile& file, I_ChipInfo* info, I_CueWeaveInfoMgr2* cueWeave,
                     int32_t& ramOffset) override;
};
