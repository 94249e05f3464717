/*
 * Turns a chip's mask option bytes and project facts into preprocessor define names, appended to
 * the caller's list. Mask defines come first, then the trim and battery defines for chips with a
 * mask clock, then those from the MIDI, PWM, definition file and chip configuration facts. A mask
 * buffer that is missing or too short drops only the mask and trim parts. Invalid settings and
 * unusable names are reported through the line sink, and the work goes on.
 */
#include "engine/ChipOptionDefines.h"

#include "common/CUUtil.h"

#include "engine/SystemClock.h"
#include "common/CUString.h"
#include "common/OutputLine.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Bytes 0 to 3 need a buffer of 4 bytes, the user clock one of 8.
constexpr uint32_t kMaskBytesNeeded = 4;
constexpr uint32_t kUserClockBytesNeeded = 8;

bool IsK630(const std::string& chip) { return StartsWithNoCase(chip.c_str(), "K630"); }

bool IsK640Group(const std::string& chip) {
  return StartsWithNoCase(chip.c_str(), "K640") || StartsWithNoCase(chip.c_str(), "K720L") || IsK630(chip);
}

// K720L chips carry the K720 prefix but belong to the 640 group, so they are taken out here.
bool IsK720(const std::string& chip) { return StartsWithNoCase(chip.c_str(), "K720") && !IsK640Group(chip); }

bool IsLowVoltageChip(const std::string& chip) {
  return StartsWithNoCase(chip.c_str(), "K640L") || StartsWithNoCase(chip.c_str(), "K720L") ||
         StartsWithNoCase(chip.c_str(), "K630LP");
}

// The mask bytes 0 to 3, or null when the buffer is too short for them.
const uint8_t* MaskBytes(const ChipOptionFacts& facts) {
  return (facts.mask && facts.maskSize >= kMaskBytesNeeded) ? facts.mask : nullptr;
}

bool Bit(uint8_t byte, int bit) { return (byte >> bit) & 1; }

// The user clock of bytes 4 to 7; the chip's default clock when the
// buffer holds none.
int32_t UserClock(const ChipOptionFacts& facts) {
  // Only the size is tested, so callers must already have a non-null mask from MaskBytes.
  if (facts.maskSize < kUserClockBytesNeeded) return GetDefaultSystemClock(facts.chipName.c_str());
  const uint8_t* m = facts.mask;
  // The bytes are stored lowest first: 00 C0 5D 00 gives 0x005DC000, which is 6144000. Each is
  // widened to unsigned before its shift, so a high bit in byte 7 does not overflow a signed int.
  const uint32_t raw = static_cast<uint32_t>(m[4]) | (static_cast<uint32_t>(m[5]) << 8) |
                       (static_cast<uint32_t>(m[6]) << 16) | (static_cast<uint32_t>(m[7]) << 24);
  return static_cast<int32_t>(raw);
}

// The trim name of the 640 group: the selector, or the user clock nearest
// to 6144000 (OSC1), 4096000 (OSC2) or 8192000 (OSC0).
const char* K640TrimName(const ChipOptionFacts& facts, const uint8_t* mask) {
  // With bit 1 clear, the top three bits of byte 0 choose the trim: 0x00 gives OSC2, 0x40 gives
  // OSC0, and any other selector gives OSC1.
  if (!Bit(mask[0], 1)) {
    switch (mask[0] >> 5) {
      case 0: return "Trim_OSC2";
      case 2: return "Trim_OSC0";
      default: return "Trim_OSC1";
    }
  }
  const int64_t clock = UserClock(facts);
  const char* name = "Trim_OSC1";
  // Distances are taken in 64 bits so that the subtraction cannot overflow. A clock of 7500000 is
  // 1356000 from OSC1 and 692000 from OSC0, so OSC0 wins. The comparisons are strict, so a tie
  // such as 5120000 stays with OSC1.
  int64_t best = std::llabs(clock - 6144000);
  if (std::llabs(clock - 4096000) < best) {
    name = "Trim_OSC2";
    best = std::llabs(clock - 4096000);
  }
  if (std::llabs(clock - 8192000) < best) name = "Trim_OSC0";
  return name;
}

// The battery count of byte 1 (2 or 3); 0 after the error line when the
// setting is invalid.
int32_t BatteryCount(const uint8_t* mask, const DefineLineSink& lines) {
  const int32_t setting = mask[1] & 7;
  // Setting 0 means two batteries and 1 means three; 2 to 7 are invalid. The 0 returned for those
  // matches neither case in ClockNeedsCfg65.
  if (setting <= 1) return setting + 2;
  lines(OUTPUT_ERROR, "Mask option battery number (" + std::to_string(setting) +
                          ") setting is invalid.");
  return 0;
}

// "CFG65_ENABLE" for three batteries above 6.5 MHz or two above 5 MHz.
bool ClockNeedsCfg65(int32_t batteries, int32_t clock) {
  // Both limits are exclusive. At 6 MHz two batteries need the define and three do not; at exactly
  // 6.5 MHz three still do not.
  return (batteries == 3 && clock > 6500000) || (batteries == 2 && clock > 5000000);
}

int32_t MaskClock(const ChipOptionFacts& facts) {
  return GetMaskOptionSystemClock(facts.chipName.c_str(), facts.mask, facts.maskSize);
}

void AddK640GroupTrim(const ChipOptionFacts& facts, const uint8_t* mask, I_CUStringList* defines,
                      const DefineLineSink& lines) {
  defines->Add(K640TrimName(facts, mask));
  // The count is taken before the chip is tested, so an invalid setting is reported for
  // low-voltage chips too, although they do not use the result.
  const int32_t batteries = BatteryCount(mask, lines);
  const int32_t clock = MaskClock(facts);
  if (IsLowVoltageChip(facts.chipName)) {
    // On low-voltage chips setting 1 gives ONE_BAT, and CFG65_ENABLE is added whatever the clock
    // or battery setting.
    if ((mask[1] & 7) == 1) defines->Add("ONE_BAT");
    defines->Add("CFG65_ENABLE");
  } else if (ClockNeedsCfg65(batteries, clock)) {
    defines->Add("CFG65_ENABLE");
  }
  // The top two bits of byte 1 must be exactly 01: 0x41 qualifies, 0xC1 does not.
  if (IsK630(facts.chipName) && Bit(mask[0], 2) && (mask[1] & 0xC0) == 0x40) defines->Add("LVR_20V");
}

void AddK720Trim(const ChipOptionFacts& facts, const uint8_t* mask, I_CUStringList* defines,
                 const DefineLineSink& lines) {
  const char* name = "NT_TRIM_4M";
  // Bit 1 takes precedence over the selector: 0x22 gives NT_CRYSTAL although its top bits hold 1,
  // while 0x20 gives NT_TRIM_8M. Other selectors keep the 4M name.
  if (Bit(mask[0], 1)) {
    name = "NT_CRYSTAL";
  } else if ((mask[0] >> 5) == 1) {
    name = "NT_TRIM_8M";
  }
  defines->Add(name);
  const int32_t batteries = BatteryCount(mask, lines);
  if (ClockNeedsCfg65(batteries, MaskClock(facts))) defines->Add("CFG65_ENABLE");
}

void AddMaskDefines(const ChipOptionFacts& facts, const uint8_t* mask, I_CUStringList* defines) {
  if (Bit(mask[0], 0)) defines->Add("WDTIMER");
  if (Bit(mask[0], 2)) defines->Add("LVREN");
  const bool resistor1M = Bit(mask[0], 4);
  // K630 chips always get a pull direction and a matching resistor define: bit 3 of byte 3 with
  // bit 4 of byte 0 gives PULL_LOW and PLR_1M. Other chips get PHR_150 when bit 4 is clear, and
  // nothing when it is set.
  if (IsK630(facts.chipName)) {
    const bool pullLow = Bit(mask[3], 3);
    defines->Add(pullLow ? "PULL_LOW" : "PULL_HIGH");
    if (pullLow) {
      defines->Add(resistor1M ? "PLR_1M" : "PLR_150");
    } else {
      defines->Add(resistor1M ? "PHR_1M" : "PHR_150");
    }
  } else if (!resistor1M) {
    defines->Add("PHR_150");
  }
  if (Bit(mask[3], 2)) defines->Add("VDD_SIM_POWER_OFF");
}

// Adds prefix + the name upper-cased, unless the name would split the
// joined define text.
bool HoldsSeparator(const std::string& text) { return text.find_first_of(",; \t") != std::string::npos; }

void AddNamedDefine(const char* prefix, const std::string& name, const char* what,
                    I_CUStringList* defines, const DefineLineSink& lines) {
  if (HoldsSeparator(name)) {
    lines(OUTPUT_WARNING, std::string("The ") + what + " \"" + name +
                              "\" holds a separator and gives no define.");
    return;
  }
  // Prefix and name are upper-cased together, so a timer called "timer1" gives
  // FW_PWM_TIMER_TIMER1.
  C_CUString define(prefix + name);
  define.MakeUpper();
  defines->Add(define.GetText());
}

}  // namespace

const char* GetSynthMidiDefine(uint32_t flags) {
  // Bit 0x4 is tested first, so flags 0x14 give FOURMIDI. The result is null when neither bit is
  // set, so callers must test it before using it as text.
  if (flags & 0x4) return "FOURMIDI";
  if (flags & 0x10) return "TWOMIDI";
  return nullptr;
}

void AddTrimDefines(const ChipOptionFacts& facts, I_CUStringList* defines,
                    const DefineLineSink& lines) {
  // The mask is checked again here because this function can also be called directly. The list is
  // not checked and must not be null.
  const uint8_t* mask = MaskBytes(facts);
  if (!mask) return;
  if (IsK640Group(facts.chipName)) {
    AddK640GroupTrim(facts, mask, defines, lines);
  } else if (IsK720(facts.chipName)) {
    AddK720Trim(facts, mask, defines, lines);
  }
}

void AddChipOptionDefines(const ChipOptionFacts& facts, I_CUStringList* defines,
                          const DefineLineSink& lines) {
  if (!defines) return;
  if (const uint8_t* mask = MaskBytes(facts)) AddMaskDefines(facts, mask, defines);
  if (IsMaskClockChip(facts.chipName.c_str())) AddTrimDefines(facts, defines, lines);
  if (!facts.synthMidiDefine.empty()) defines->Add(facts.synthMidiDefine.c_str());
  // Exactly 256 adds nothing; 257 is the first count that does.
  if (facts.playByIndexCount > 256) defines->Add("OVER_256_EQU");
  if (facts.hasPwmObject) {
    if (!facts.pwmTimer.empty()) {
      AddNamedDefine("FW_PWM_TIMER_", facts.pwmTimer, "PWM timer name", defines, lines);
    }
    if (facts.hardwarePwm) defines->Add("USED_HWPWM");
  }
  if (!facts.definitionFile.empty()) {
    const std::string name = C_CUFilePath(facts.definitionFile.c_str()).GetName();
    if (!name.empty()) AddNamedDefine("RES_", name, "definition file name", defines, lines);
  }
  // Unlike the named defines above, these are added as written, without a change of case. An empty
  // entry is skipped silently, and one with a separator is skipped with a warning, so the
  // remaining entries are still added.
  for (const std::string& define : facts.chipConfigDefines) {
    if (define.empty()) continue;
    if (HoldsSeparator(define)) {
      lines(OUTPUT_WARNING, "The chip configuration define \"" + define +
                                "\" holds a separator and is left out.");
      continue;
    }
    defines->Add(define.c_str());
  }
}
