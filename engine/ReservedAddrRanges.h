// The reserved-address-range source: some chips reserve ranges of program
// ROM that the program must not use. Each usable range becomes one section
// of "ReservedAddrRange.asm" holding a block of its size, so that the
// linker keeps the range for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char kReservedAddrRangeSource[] = "ReservedAddrRange.asm";
constexpr const char kReservedAddrRangeObject[] = "ReservedAddrRange.oc";

// A range as the chip information gives it: signed 32-bit ends.
struct ReservedAddrRange {
  int32_t start = 0;
  int32_t end = 0;
};

// Usable: both ends not negative and end - start + 1 > 0 (in 64 bits, so
// that a range up to INT32_MAX does not overflow).
bool IsUsableReservedRange(const ReservedAddrRange& range);

// The source text: the CHIP line before the first usable range, then per
// usable range n (numbered from 1 over the usable ones only) its section,
// a variable of the range's size and ENDS. Empty when no range is usable.
std::string FormatReservedAddrRanges(const std::vector<ReservedAddrRange>& ranges);

// Writes the text through a temporary file renamed over the path; with no
// usable range the path is removed instead. False when the file cannot be
// written (an earlier file stays as it was).
bool WriteReservedAddrRangeFile(const std::string& path, const std::vector<ReservedAddrRange>& ranges);
