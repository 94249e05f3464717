// The ROM figures that the linker writes into the map file of a linked
// program: the internal ROM used ("Total size of used memory ... ( N
// bytes)") and the external ROM used, computed from the external image's
// end address ("External End Address = BBOOOOH": a bank number from 0x80 in
// the high half, an address in the window 0x8000-0xFFFF in the low half)
// less the gaps listed before it ("External ROM unused space ... ( N
// bytes)").
//
// The reader takes any text: every cut and every number is bounded, a
// number with more digits than 32 bits hold saturates, and a line without
// the expected "(", ")" or "=" reads what is there. Lines after the total
// line are not read; gap lines count only before the end-address line.
#pragma once
#include <cstdint>
#include <string_view>

struct MapFileFigures {
  bool hasUsedRom = false;     // a total line was read
  int32_t usedRom = 0;
  bool hasExtUsedRom = false;  // an end-address line was read
  int32_t extUsedRom = 0;
};

// The figures of a map file's text.
MapFileFigures ParseMapFileFigures(std::string_view text);

// The figures of the map file at the path; false (figures untouched) when
// the file cannot be read.
bool ReadMapFileFigures(const char* path, MapFileFigures* figures);
