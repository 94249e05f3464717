// Stand-in of a clock-generator library; the same source is built once for
// each library name (GCLK_NAME) and chip family (GCLK_FAMILY: 1 R640 chips,
// 2 K640, K720L and K630 chips, both with the six-argument entries; 3 the
// other K720 chips, 0 every chip no other library claims, both with the
// three-argument entries).
//
// GenSysClkAsm and GenSysClkAsmForIDT write the system-clock source at the
// path: a comment naming the library, entry and arguments, the clock as
// _SYSCLK_HZ, the divisor index and divider code bytes, and a routine that
// stores the divider code in the clock-control register. They refuse (0,
// nothing written) an empty path, a clock outside 1 MHz .. 12 MHz and a
// chip that is not theirs. The file is written through the platform's
// atomic write, so a failed write leaves no half source.
#include "platform/File.h"
#include "platform/Module.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <strings.h>

#ifndef GCLK_NAME
#error GCLK_NAME names the library being built
#endif

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return strncasecmp(text, prefix, std::char_traits<char>::length(prefix)) == 0;
}

// The family of a chip name (leading blanks skipped), as above.
int FamilyOf(const char* chip) {
  while (*chip == ' ' || *chip == '\t') ++chip;
  if (StartsWith(chip, "R640")) return 1;
  if (StartsWith(chip, "K640") || StartsWith(chip, "K720L") || StartsWith(chip, "K630")) return 2;
  if (StartsWith(chip, "K720")) return 3;
  return 0;
}

int32_t Write(const char* entry, const char* path, int32_t clock, const char* chip, int32_t divisor,
              const int32_t* divider, const char* userConfiguration) {
  if (!path || !*path || !chip || clock < 1000000 || clock > 12000000) return 0;
  if (FamilyOf(chip) != GCLK_FAMILY) return 0;
  const int32_t code = divider ? *divider : 0;
  char comment[1024];
  if (divider) {
    std::snprintf(comment, sizeof(comment), "; %s %s(\"%s\", %d, \"%s\", %d, %d, \"%s\")\n", GCLK_NAME,
                  entry, path, clock, chip, divisor, code, userConfiguration ? userConfiguration : "");
  } else {
    std::snprintf(comment, sizeof(comment), "; %s %s(\"%s\", %d, \"%s\")\n", GCLK_NAME, entry, path,
                  clock, chip);
  }
  char body[512];
  std::snprintf(body, sizeof(body),
                "CLKCTRL\tEQU\t0F0H\n"
                "\tPUBLIC\t_SYSCLK_HZ, _SYSCLK_INIT\n"
                "_SYSCLK_HZ:\tDL\t%d\n"
                "_SYSCLK_DIVISOR:\tDB\t%d\n"
                "_SYSCLK_DIVIDER:\tDB\t%d\n"
                "_SYSCLK_INIT:\n"
                "\tLDA\t#%d\n"
                "\tSTA\tCLKCTRL\n"
                "\tRTS\n",
                clock, divisor & 0xFF, code & 0xFF, code & 0xFF);
  return platform::WriteWholeFile(path, std::string(comment) + body) ? 1 : 0;
}

}  // namespace

#if GCLK_FAMILY == 1 || GCLK_FAMILY == 2
extern "C" PLATFORM_API int32_t GenSysClkAsm(const char* path, int32_t clock, const char* chip,
                                             int32_t divisor, int32_t* divider,
                                             const char* userConfiguration) {
  return Write("GenSysClkAsm", path, clock, chip, divisor, divider, userConfiguration);
}
extern "C" PLATFORM_API int32_t GenSysClkAsmForIDT(const char* path, int32_t clock, const char* chip,
                                                   int32_t divisor, int32_t* divider,
                                                   const char* userConfiguration) {
  return Write("GenSysClkAsmForIDT", path, clock, chip, divisor, divider, userConfiguration);
}
#else
extern "C" PLATFORM_API int32_t GenSysClkAsm(const char* path, int32_t clock, const char* chip) {
  return Write("GenSysClkAsm", path, clock, chip, 0, nullptr, nullptr);
}
extern "C" PLATFORM_API int32_t GenSysClkAsmForIDT(const char* path, int32_t clock, const char* chip) {
  return Write("GenSysClkAsmForIDT", path, clock, chip, 0, nullptr, nullptr);
}
#endif
