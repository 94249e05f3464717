/*
 * Turns reserved ROM ranges into assembler source, one storage section per usable range, and
 * writes it or, when no range is usable, removes the old source.
 */
#include "engine/ReservedAddrRanges.h"

#include "engine/BuildPipeline.h"

#include "platform/File.h"

#include <cinttypes>
#include <cstdio>

bool IsUsableReservedRange(const ReservedAddrRange& range) {
  // Widening comes before the subtraction: 0 to 0x7FFFFFFF has size 0x80000000, too big for 32
  // bits. Start 5 with end 4 gives 0 and is refused.
  return range.start >= 0 && range.end >= 0 && int64_t{range.end} - range.start + 1 > 0;
}

std::string FormatReservedAddrRanges(const std::vector<ReservedAddrRange>& ranges) {
  std::string text;
  int number = 0;
  for (const ReservedAddrRange& range : ranges) {
    if (!IsUsableReservedRange(range)) continue;
    if (++number == 1) text += "\tCHIP\t\tR6502BASED\n";
    const int64_t size = int64_t{range.end} - range.start + 1;
    char line[128];
    std::snprintf(line, sizeof line, "\tSECTION_ReservedAddrRange%d: SECTION\n", number);
    text += line;
    char variable[48];
    std::snprintf(variable, sizeof variable, "Var_ReservedAddrRange%d", number);
    // The end is inclusive: 0x1000 to 0x10FF has size 0x100 and prints "DS 100H".
    std::snprintf(line, sizeof line, "%-40s DS %2" PRIX64 "H\n", variable, static_cast<uint64_t>(size));
    text += line;
    text += "\tENDS\n";
  }
  return text;
}

bool WriteReservedAddrRangeFile(const std::string& path, const std::vector<ReservedAddrRange>& ranges) {
  const std::string text = FormatReservedAddrRanges(ranges);
  if (text.empty()) {
    // No usable range: no source, and none of an earlier build either.
    return DeleteWritable(path);
  }
  return platform::WriteWholeFile(path, text);
}
