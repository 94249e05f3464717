// The packing contract between the build library and the chip family's pack
// library: the options record, the parameter block of `Pack` and the three
// exports. One declaration that both sides include.
//
// PackOptionRecord crosses the boundary byte for byte (30 bytes, no gaps),
// so it is packed. PackParamBlock keeps the documented field order and
// integer widths; the window and the pointers are native (64-bit), so its
// offsets differ from a 32-bit build and are pinned below.
//
// Ownership: the packing step owns the block, the multi-string of output
// names (freed right after `Pack` returns) and both lists (alive until the
// step returns). The library keeps no pointer after a call.
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

class I_CUStringList;
class I_ModuleStatInfoMgr;

#pragma pack(push, 1)
struct PackOptionRecord {
  uint32_t maskOption;      // 0x00: first word of the mask option's buffer
  uint32_t systemClock;     // 0x04: Hz
  uint16_t hostValue08;     // 0x08: the host's
  uint32_t libraryVersion;  // 0x0A: the synthesis library's version value
  uint32_t hostValue0E;     // 0x0E: the host's
  uint32_t hostValue12;     // 0x12
  uint32_t hostValue16;     // 0x16
  uint32_t hostValue1A;     // 0x1A
};
#pragma pack(pop)
static_assert(offsetof(PackOptionRecord, systemClock) == 0x04);
static_assert(offsetof(PackOptionRecord, hostValue08) == 0x08);
static_assert(offsetof(PackOptionRecord, libraryVersion) == 0x0A);
static_assert(offsetof(PackOptionRecord, hostValue0E) == 0x0E);
static_assert(offsetof(PackOptionRecord, hostValue12) == 0x12);
static_assert(offsetof(PackOptionRecord, hostValue16) == 0x16);
static_assert(offsetof(PackOptionRecord, hostValue1A) == 0x1A);
static_assert(sizeof(PackOptionRecord) == 30);

// Field sizes of the block's texts (each keeps its NUL).
constexpr size_t kPackVariantSize = 20;
constexpr size_t kPackProjectPathSize = 264;

struct PackParamBlock {
  platform::HWND hwndOwner;          // receives the library's output lines
  char chipVariant[kPackVariantSize];       // the project's chip variant text
  char projectPath[kPackProjectPathSize];   // the project file's path
  const char* outputNames;           // multi-string: packed output or "*", then the external output
  int32_t errorLimit;
  int32_t warningLimit;
  PackOptionRecord* options;
  I_CUStringList* internalOutputs;   // the linked internal image, or empty
  I_CUStringList* codeImages;        // the linked external image, or empty
  uint32_t reserved;                 // not written by the build
  uint32_t spiProtectStart;          // SPI flash block protection, 0 when off
  uint32_t spiProtectSize;
};
static_assert(offsetof(PackParamBlock, hwndOwner) == 0);
static_assert(offsetof(PackParamBlock, chipVariant) == 8);
static_assert(offsetof(PackParamBlock, projectPath) == 28);
static_assert(offsetof(PackParamBlock, outputNames) == 296);
static_assert(offsetof(PackParamBlock, errorLimit) == 304);
static_assert(offsetof(PackParamBlock, warningLimit) == 308);
static_assert(offsetof(PackParamBlock, options) == 312);
static_assert(offsetof(PackParamBlock, internalOutputs) == 320);
static_assert(offsetof(PackParamBlock, codeImages) == 328);
static_assert(offsetof(PackParamBlock, reserved) == 336);
static_assert(offsetof(PackParamBlock, spiProtectStart) == 340);
static_assert(offsetof(PackParamBlock, spiProtectSize) == 344);
static_assert(sizeof(PackParamBlock) == 352);

// The exports. `Pack`'s answer is read as 16 bits: non-zero packed.
using PackFn = uint32_t (*)(PackParamBlock* block);
// (packed output, form name, project data): non-zero when the form was written.
using WriteRequestFormFn = int32_t (*)(const char* packedOutput, const char* formName,
                                       I_ModuleStatInfoMgr* projectData);
// (chip name, settings file, project data, 0, options, project type,
// request-form path): non-zero when the settings file was written.
using WriteOptionsToFileFn = int32_t (*)(const char* chipName, const char* settingsPath,
                                         I_ModuleStatInfoMgr* projectData, int32_t fixedZero,
                                         const PackOptionRecord* options, int32_t projectType,
                                         const char* formPath);

// The packed image that `Pack` writes (the chip object image): a header of
// kPackHeaderSize bytes, the body (the chip's ROM image, padded with 0xFF)
// and a trailer of kPackTrailerSize bytes: the options record, a 0 word and
// the 16-bit sum of every byte of the file before it.
constexpr size_t kPackHeaderSize = 256;
constexpr size_t kPackTrailerSize = 34;
constexpr uint32_t kPackLengthBias = 30;          // header 192 holds body length + this
constexpr size_t kPackHeaderChipName = 12;        // 28 bytes: the chip name
constexpr size_t kPackHeaderChipId = 172;         // u32
constexpr size_t kPackHeaderBodyOffset = 188;     // u32
constexpr size_t kPackHeaderLength = 192;         // u32
constexpr size_t kPackHeaderBodyName = 196;       // 16 bytes: the variant
