// The converter libraries: one outside library per resource format (the
// resource-format catalogue names it), which turns one resource file into
// the chip's binary (".rbf") or into assembler text (".app"). The resource
// converters of the build library call them; both sides include this one
// header.
//
// Every export answers 1 on success and anything else on failure. A
// library writes its output to a temporary file beside the output path and
// renames it over that path only on success, so that a failure leaves an
// older output as it was.
#pragma once
#include "platform/Window.h"

#include <cstddef>
#include <cstdint>

class I_PrjStatResInfo;

// The converter parameter record: eight pointer-sized words. Word 0 is the
// resource's statistics entry, word 1 the Flexpin pin-map information
// (only for the FPN export, else null), word 7 the caller's extra value
// (the build passes its project data); words 2 to 6 are not used. The
// caller owns the record for the call.
struct ResConverterParams {
  I_PrjStatResInfo* entry;  // word 0
  void* pinMapInfo;         // word 1
  void* unused[5];          // words 2 to 6
  void* extra;              // word 7
};
static_assert(offsetof(ResConverterParams, entry) == 0);
static_assert(offsetof(ResConverterParams, pinMapInfo) == 8);
static_assert(offsetof(ResConverterParams, unused) == 16);
static_assert(offsetof(ResConverterParams, extra) == 56);
static_assert(sizeof(ResConverterParams) == 64);

extern "C" {
// "ConvertResourceToBinaryByChipItem" and the 630 family's
// "ConvertResourceByChipItem": (owner window, chip name, resource path,
// output path, statistics entry or null).
typedef int32_t (*PFN_ConvertResourceByChipItem)(platform::HWND owner, const char* chip,
                                                 const char* resourcePath, const char* outputPath,
                                                 I_PrjStatResInfo* entry);
// "ConvertResourceToBinaryByChipItemEx" and "...FPN": the same with the
// parameter record in place of the entry.
typedef int32_t (*PFN_ConvertResourceByChipItemEx)(platform::HWND owner, const char* chip,
                                                   const char* resourcePath,
                                                   const char* outputPath,
                                                   ResConverterParams* params);
// "GetResourceEventInfo": fills the entry's action events and id list from
// the resource; 0 when the format has no such information, 1 on success,
// anything else on failure.
typedef int32_t (*PFN_GetResourceEventInfo)(platform::HWND owner, const char* resourcePath,
                                            I_PrjStatResInfo* entry);
// "IsFiltered": non-zero when the resource passes the library's filter.
typedef int32_t (*PFN_IsResourceFiltered)(platform::HWND owner, const char* resourcePath);
}

constexpr const char* kConvertToBinaryExport = "ConvertResourceToBinaryByChipItem";
constexpr const char* kConvertToBinaryExExport = "ConvertResourceToBinaryByChipItemEx";
constexpr const char* kConvertToBinaryFpnExport = "ConvertResourceToBinaryByChipItemFPN";
constexpr const char* kConvertToTextExport = "ConvertResourceByChipItem";
constexpr const char* kGetResourceEventInfoExport = "GetResourceEventInfo";
constexpr const char* kIsFilteredExport = "IsFiltered";
