#include "engine/MapFileFigures.h"

#include "platform/File.h"

#include <algorithm>
#include <limits>
#include <string>

namespace {

constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();

// The number part of a size line: everything up to and including the
// character after the first "(" at index 20 or later goes (the linker
// writes one blank there), then everything from the first ")" on, then
// leading blanks, tabs and carriage returns.
std::string_view SizeText(std::string_view line) {
  const size_t open = line.size() > 20 ? line.find('(', 20) : std::string_view::npos;
  if (open != std::string_view::npos) line.remove_prefix(std::min(line.size(), open + 2));
  const size_t close = line.find(')');
  if (close != std::string_view::npos) line = line.substr(0, close);
  const size_t first = line.find_first_not_of(" \t\r");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// Leading digits of the base, saturating at the 32-bit maximum.
uint32_t ReadUnsigned(std::string_view text, uint32_t base) {
  uint64_t value = 0;
  for (char c : text) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    value = value * base + digit;
    if (value > kMax) return kMax;
  }
  return static_cast<uint32_t>(value);
}

// The end address after the "=" (and the one blank the linker writes
// after it), blanks and tabs skipped.
uint32_t ReadEndAddress(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals != std::string_view::npos) line.remove_prefix(std::min(line.size(), equals + 2));
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? 0 : ReadUnsigned(line.substr(first), 16);
}

}  // namespace

MapFileFigures ParseMapFileFigures(std::string_view text) {
  MapFileFigures figures;
  uint32_t unusedSum = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.find("Total size of used memory") != std::string_view::npos) {
      const uint32_t used = ReadUnsigned(SizeText(line), 10);
      figures.usedRom = used > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())
                            ? std::numeric_limits<int32_t>::max()
                            : static_cast<int32_t>(used);
      figures.hasUsedRom = true;
      break;
    }
    if (line.find("External ROM unused space") != std::string_view::npos) {
      const uint32_t gap = ReadUnsigned(SizeText(line), 10);
      unusedSum = gap > kMax - unusedSum ? kMax : unusedSum + gap;
    } else if (line.find("External End Address") != std::string_view::npos) {
      // Bank (from 0x80) times 32 KiB plus the offset into the window
      // 0x8000-0xFFFF, less the gaps: in 32-bit arithmetic, as the figure
      // is kept.
      const uint32_t address = ReadEndAddress(line);
      const uint32_t used =
          ((address >> 16) - 0x80u) * 0x8000u + ((address & 0xFFFFu) - 0x8000u) - unusedSum;
      figures.extUsedRom = static_cast<int32_t>(used);
      figures.hasExtUsedRom = true;
    }
  }
  return figures;
}

bool ReadMapFileFigures(const char* path, MapFileFigures* figures) {
  std::string text;
  if (!path || !figures || !platform::ReadWholeFile(path, &text)) return false;
  *figures = ParseMapFileFigures(text);
  return true;
}
