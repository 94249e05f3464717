/*
 * Works out the clock of a build from the chip name, the mask option bytes and the options' value,
 * and hands it on to the project data. GetSystemClock picks the source by chip: mask clock chips
 * ignore the options, the others ignore the mask bytes. Whichever source is used, a value out of
 * range ends as the chip's default.
 */
#include "build/SystemClock.h"

#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"

#include <cstring>
#include <strings.h>

namespace {

bool StartsWithNoCase(const char* text, const char* prefix) {
  // A null text matches no prefix, so a null chip name counts as no mask clock chip and gets
  // 6144000.
  return text && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

bool InRange(int32_t clock) { return clock >= kSystemClockMin && clock <= kSystemClockMax; }

}  // namespace

int32_t GetDefaultSystemClock(const char* chipName) {
  if (StartsWithNoCase(chipName, "R720L") || StartsWithNoCase(chipName, "K720H") ||
      StartsWithNoCase(chipName, "K720J")) {
    return 4096000;
  }
  return 6144000;
}

int32_t IsMaskClockChip(const char* chipName) {
  return StartsWithNoCase(chipName, "K640") || StartsWithNoCase(chipName, "K720") ||
                 StartsWithNoCase(chipName, "K630")
             ? 1
             : 0;
}

int32_t GetMaskOptionSystemClock(const char* chipName, const uint8_t* buffer, uint32_t size) {
  const int32_t defaultClock = GetDefaultSystemClock(chipName);
  // Below four bytes the mask option has no buffer for what is read here.
  if (!buffer || size < 4 || !IsMaskClockChip(chipName)) return defaultClock;
  switch (buffer[0] >> 5) {
    case 0: return 4096000;
    case 2: return 8192000;
    case 7: {
      // The user's clock lies in bytes 4 to 7; a shorter buffer has none.
      if (size < 8) return defaultClock;
      // Least significant byte first: 00 12 7A 00 gives 0x007A1200, that is 8000000. A value above
      // INT32_MAX turns negative and so fails InRange.
      const uint32_t raw = static_cast<uint32_t>(buffer[4]) | (static_cast<uint32_t>(buffer[5]) << 8) |
                           (static_cast<uint32_t>(buffer[6]) << 16) |
                           (static_cast<uint32_t>(buffer[7]) << 24);
      const int32_t clock = static_cast<int32_t>(raw);
      return InRange(clock) ? clock : defaultClock;
    }
    default: return 6144000;
  }
}

int32_t GetSystemClock(const char* chipName, const int32_t* optionClock, const uint8_t* maskBuffer,
                       uint32_t maskSize) {
  int32_t clock = 0;
  if (IsMaskClockChip(chipName)) {
    clock = GetMaskOptionSystemClock(chipName, maskBuffer, maskSize);
  } else if (!optionClock) {
    return GetDefaultSystemClock(chipName);
  } else {
    clock = *optionClock;
  }
  // An option clock of 0, for example, lies below the minimum and gives the default.
  return InRange(clock) ? clock : GetDefaultSystemClock(chipName);
}

void StoreSystemClock(int32_t clock, I_ModuleStatInfoMgr* projectData) {
  if (!projectData) return;
  projectData->SetFlag2(clock);
  void* object = nullptr;
  if (projectData->QueryInterface(kHubCueWeaveInfo, &object) && object) {
    static_cast<I_CueWeaveInfoMgr2*>(object)->SetSystemClockFrequency(clock);
  }
}
