// Stand-in of the instrument-table generator. GenerateIDTableAsmFile writes
// a small table source at the output path: a comment naming the library,
// entry and arguments, the clock, divisor index and divider code it was
// made for, and the table of the instrument set -- empty here, since the
// stand-in has no reader of instrument sets: a count of 0 and the end flag.
// It refuses (0, nothing written) an empty chip name or path, a clock
// outside 1 MHz .. 12 MHz, a divisor or divider outside 0 .. 255 and a
// missing user-configuration text. The file is written through the
// platform's atomic write, so a failed write leaves no half source.
#include "interfaces/outside/IdtforgeApi.h"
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
                                                       void*, int32_t divisorIndex,
                                                       int32_t dividerCode,
                                                       const char* userConfiguration) {
  if (!chipName || !*chipName || !outputPath || !*outputPath || !userConfiguration) return 0;
  if (systemClock < 1000000 || systemClock > 12000000) return 0;
  if (!IsByte(divisorIndex) || !IsByte(dividerCode)) return 0;
  const std::string clock = std::to_string(systemClock);
  const std::string divisor = std::to_string(divisorIndex);
  const std::string divider = std::to_string(dividerCode);
  const std::string text =
      "; Idtforge GenerateIDTableAsmFile(" + Quoted(chipName) + ", " + clock + ", " +
      Quoted(outputPath) + ", " + divisor + ", " + divider + ", " + Quoted(userConfiguration) +
      ")\n"
      "\tPUBLIC\t_IDT_TABLE, _IDT_COUNT\n"
      "_IDT_CLOCK:\tDL\t" + clock + "\n"
      "_IDT_DIVISOR:\tDB\t" + divisor + "\n"
      "_IDT_DIVIDER:\tDB\t" + divider + "\n"
      "_IDT_COUNT:\tDB\t0\n"
      "_IDT_TABLE:\n"
      "\tDL\tFFFFFFFFH\t;End flag\n";
  return platform::WriteWholeFile(outputPath, text) ? 1 : 0;
}
