// Stand-in of the instrument-table generator. GenerateIDTableAsmFile writes
// a small table source at the output path: a comment naming the library,
// entry and arguments, the clock, divisor index and divider code it was
// made for, and the table of the instrument set: its entry count, then one
// entry per instrument and drum it holds (kind 0 instrument or 1 drum, and
// the index; the samples as a comment), and the end flag.
// It refuses (0, nothing written) an empty chip name or path, a clock
// outside 1 MHz .. 12 MHz, a divisor or divider outside 0 .. 255 and a
// missing user-configuration text. The file is written through the
// platform's atomic write, so a failed write leaves no half source.
#include "interfaces/outside/IdtforgeApi.h"
#include "interfaces/tools/AssetvaultApi.h"
#include "platform/File.h"
#include "platform/Module.h"

#include <cstdint>
#include <string>

namespace {

bool IsByte(int32_t value) { return value >= 0 && value <= 255; }

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

}  // namespace

extern "C" PLATFORM_API int32_t GenerateIDTableAsmFile(const char* chipName, int32_t systemClock,
                                                       const char* outputPath, I_ModuleStatInfoMgr*,
                                                       I_AssetvaultInstrumentSet* instrumentSet,
                                                       int32_t divisorIndex,
                                                       int32_t dividerCode,
                                                       const char* userConfiguration) {
  if (!chipName || !*chipName || !outputPath || !*outputPath || !userConfiguration) return 0;
  if (systemClock < 1000000 || systemClock > 12000000) return 0;
  if (!IsByte(divisorIndex) || !IsByte(dividerCode)) return 0;
  const std::string clock = std::to_string(systemClock);
  const std::string divisor = std::to_string(divisorIndex);
  const std::string divider = std::to_string(dividerCode);
  std::string entries;
  int32_t count = 0;
  for (int32_t kind = 0; instrumentSet && kind < 2; ++kind) {
    for (int32_t index = 0; index < 128; ++index) {
      const bool held = kind == 0 ? instrumentSet->HasInstrument(index) != 0
                                  : instrumentSet->HasDrum(index) != 0;
      if (!held) continue;
      const char* samples = instrumentSet->GetSamplePaths(kind == 0 ? index : index + 128);
      entries += "\tDB\t" + std::to_string(kind) + ", " + std::to_string(index) + "\t; " +
                 (samples ? samples : "") + "\n";
      ++count;
    }
  }
  // The count is one byte.
  if (count > 255) return 0;
  const std::string text =
      "; Idtforge GenerateIDTableAsmFile(" + Quoted(chipName) + ", " + clock + ", " +
      Quoted(outputPath) + ", " + divisor + ", " + divider + ", " + Quoted(userConfiguration) +
      ")\n"
      "\tPUBLIC\t_IDT_TABLE, _IDT_COUNT\n"
      "_IDT_CLOCK:\tDL\t" + clock + "\n"
      "_IDT_DIVISOR:\tDB\t" + divisor + "\n"
      "_IDT_DIVIDER:\tDB\t" + divider + "\n"
      "_IDT_COUNT:\tDB\t" + std::to_string(count) + "\n"
      "_IDT_TABLE:\n" + entries +
      "\tDL\tFFFFFFFFH\t;End flag\n";
  return platform::WriteWholeFile(outputPath, text) ? 1 : 0;
}
