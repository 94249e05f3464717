/*
 * Works out the clock of a build and what follows from it: the playback divisor, the divider code
 * and the clock-generator library. GetSystemClock takes the clock from the mask option or from the
 * options, depending on the chip, and swaps an out-of-range value for the chip's default. The
 * functions that take a clock as an argument do not check its range again. Chips are told apart by
 * the start of their names, and nothing is kept between calls.
 */
#include "engine/SystemClock.h"

#include "common/CUUtil.h"

#include "interfaces/hub/CueWeaveInfoMgr.h"
#include "interfaces/hub/ModuleStatInfoMgr.h"
#include "interfaces/hub/SynthLibConfig.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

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
  // The top three bits select the clock: 0x40 >> 5 is 2, so 8192000; 0xE0 >> 5 is 7, the user's
  // clock.
  switch (buffer[0] >> 5) {
    case 0: return 4096000;
    case 2: return 8192000;
    case 7: {
      // The user's clock lies in bytes 4 to 7; a shorter buffer has none.
      if (size < 8) return defaultClock;
      // Lowest byte first: 00 12 7A 00 gives 0x007A1200, which is 8000000 Hz. A value with the top
      // bit set turns negative in the cast below, and InRange then turns it down.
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
  // The mask path yields only values in range, so this test matters for the options' clock.
  return InRange(clock) ? clock : GetDefaultSystemClock(chipName);
}

void StoreSystemClock(int32_t clock, I_ModuleStatInfoMgr* projectData) {
  if (!projectData) return;
  // Set before the query, so the project data has the clock even when there are no CueWeave
  // settings.
  projectData->SetFlag2(clock);
  void* object = nullptr;
  if (projectData->QueryInterface(kHubCueWeaveInfo, &object) && object) {
    static_cast<I_CueWeaveInfoMgr2*>(object)->SetSystemClockFrequency(clock);
  }
}

namespace {

bool IsR640(const char* chip) { return StartsWithNoCase(chip, "R640"); }

// Narrower than IsMaskClockChip: of the K720 names only K720L belongs here.
bool IsK640Family(const char* chip) {
  return StartsWithNoCase(chip, "K640") || StartsWithNoCase(chip, "K720L") ||
         StartsWithNoCase(chip, "K630");
}

constexpr int32_t kPlaybackTarget = 24000;
constexpr int32_t kPolyphonyForHighDivisors = 16;

}  // namespace

int32_t GetPlaybackRate(int32_t clock, int32_t divisorIndex) {
  static constexpr int32_t kDivisors[] = {192, 256, 320, 384, 448};
  // Index 0, which ChoosePlaybackDivisor returns when it has no choice to make, ends at 192, so
  // the division never meets a zero.
  const int32_t divisor = divisorIndex >= 1 && divisorIndex <= 5 ? kDivisors[divisorIndex - 1] : 192;
  return clock / divisor;
}

int32_t ChoosePlaybackDivisor(const char* chipName, int32_t clock, I_ModuleStatInfoMgr* projectData) {
  int32_t first = 0;
  int32_t last = 0;
  if (IsR640(chipName)) {
    void* object = nullptr;
    if (!projectData || !projectData->QueryInterface(kHubSynthLibConfig, &object) || !object) return 0;
    const bool many = static_cast<I_SynthLibConfigInfoMgr*>(object)->GetPolyphonyNum() >
                      kPolyphonyForHighDivisors;
    first = many ? 3 : 1;
    last = many ? 5 : 2;
  } else if (IsK640Family(chipName)) {
    first = 1;
    last = 4;
  } else {
    return 0;
  }
  int32_t best = first;
  int64_t bestDistance = INT64_MAX;
  // For a K640 chip at 6144000 Hz, index 1 gives 32000, index 2 gives 24000 and index 3 gives
  // 19200, so 2 is chosen. The strict comparison keeps the lower index on a tie.
  for (int32_t index = first; index <= last; ++index) {
    const int64_t distance = std::llabs(int64_t{GetPlaybackRate(clock, index)} - kPlaybackTarget);
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

int32_t GetClockDividerCode(const char* chipName, int32_t clock) {
  if (IsR640(chipName)) {
    // Adding 0.5 before the cut rounds to nearest: 6144000 gives 5.5, so code 5.
    const int32_t code = static_cast<int32_t>(clock / 1024000.0 - 1.0 + 0.5);
    return code >= 1 && code <= 15 ? code : 0;
  }
  return IsK640Family(chipName) ? 2 : 0;
}

const char* GetClockGeneratorLibrary(const char* chipName, int32_t* sixArguments) {
  const char* chip = chipName ? chipName : "";
  while (*chip == ' ' || *chip == '\t') ++chip;
  const char* library = "GClk720.dll";
  int32_t six = 0;
  // K720L is tested, inside IsK640Family, before the plain K720 prefix; the other way round it
  // would get the K720 library.
  if (IsR640(chip)) {
    library = "GClk640D.dll";
    six = 1;
  } else if (IsK640Family(chip)) {
    library = "GClk640H.dll";
    six = 1;
  } else if (StartsWithNoCase(chip, "K720")) {
    library = "GClkK720H.dll";
  }
  if (sixArguments) *sixArguments = six;
  return library;
}
