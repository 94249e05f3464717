// The object-converter service: the object that the outside library
// Objmorph makes through its export CreateExtObjInstance. The packing step
// hands it the linked external program to split into the files that the
// external SIM chip is programmed from. Slots in order; no destructor slot.
#pragma once

#include <cstddef>
#include <cstdint>

// The split settings, 220 bytes, cleared to zeros before they are filled
// from the synthesis-library configuration.
struct ExtSplitRecord {
  int32_t enableSim;        // 0x00
  int32_t chipSelectPin;    // 0x04: 1 when a chip-select pin is set
  int32_t enable64MBitSpi;  // 0x08
  char simChip[16];         // 0x0C: NUL-terminated, at most 15 characters
  int32_t simType;          // 0x1C
  int32_t simClock;         // 0x20
  uint8_t reserved[184];    // 0x24: zeros
};
static_assert(offsetof(ExtSplitRecord, enable64MBitSpi) == 0x08);
static_assert(offsetof(ExtSplitRecord, simChip) == 0x0C);
static_assert(offsetof(ExtSplitRecord, simType) == 0x1C);
static_assert(offsetof(ExtSplitRecord, simClock) == 0x20);
static_assert(sizeof(ExtSplitRecord) == 220);

// Size of each text buffer of Split.
constexpr size_t kExtSplitTextSize = 260;

class I_ExtObjConverter {
 public:
  virtual void Release() = 0;                                        // 0
  virtual int32_t Reserved1() { return 0; }                          // 1
  // 2: splits the external image into the SIM chip's files. Non-zero on
  // success with the written files' full paths, separated by ',', in
  // `fileNames`; 0 with the reason in `reason`. Both buffers hold
  // kExtSplitTextSize bytes.
  virtual int32_t Split(const char* externalImage, const ExtSplitRecord* record, char* reason,
                        char* fileNames) = 0;

 protected:
  ~I_ExtObjConverter() = default;
};

// The library's export: kind 0 is the only kind; non-zero with *out set.
using CreateExtObjInstanceFn = int32_t (*)(int32_t kind, void** out);
