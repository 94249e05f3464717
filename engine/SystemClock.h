// The system clock of a build: the frequency in Hz that the program runs
// at, chosen from the mask option (chips whose clock is a mask option), or
// from the options' "SysClockFreq", and replaced by the chip's default when
// it lies outside 1 MHz .. 12 MHz. Every step that needs the clock asks
// GetSystemClock; StoreSystemClock hands the value to the project data.
#pragma once
#include <cstdint>

class I_ModuleStatInfoMgr;

constexpr int32_t kSystemClockMin = 1000000;
constexpr int32_t kSystemClockMax = 12000000;

// 4096000 for "R720L", "K720H" and "K720J" chips (five characters), else
// 6144000.
int32_t GetDefaultSystemClock(const char* chipName);
// 1 for chips whose first four characters are "K640", "K720" or "K630".
int32_t IsMaskClockChip(const char* chipName);
// The clock that the mask option selects (top three bits of its first
// byte); a user clock (selector 7) is read from bytes 4 to 7, so a buffer
// of fewer than eight bytes gives the default clock. No buffer: the
// default.
int32_t GetMaskOptionSystemClock(const char* chipName, const uint8_t* buffer, uint32_t size);
// The clock of the build. optionClock: the options' "SysClockFreq", or
// null when there are no options.
int32_t GetSystemClock(const char* chipName, const int32_t* optionClock, const uint8_t* maskBuffer,
                       uint32_t maskSize);
// Hands the clock to the project data (its slot 35) and to its CueWeave
// settings (object 3, slot 33); nothing without project data.
void StoreSystemClock(int32_t clock, I_ModuleStatInfoMgr* projectData);

// The playback rate of a divisor index (1..5: 192, 256, 320, 384, 448; any
// other: 192): the clock divided by the divisor.
int32_t GetPlaybackRate(int32_t clock, int32_t divisorIndex);
// The divisor index whose playback rate lies nearest 24000 Hz (the lower
// index on a tie): R640 chips choose from 3..5 when the synthesis
// configuration's polyphony is above 16, else from 1..2 (0 without that
// configuration); K640, K720L and K630 chips from 1..4; other chips 0.
int32_t ChoosePlaybackDivisor(const char* chipName, int32_t clock, I_ModuleStatInfoMgr* projectData);
// R640 chips: clock / 1024000 - 0.5, truncated, 0 outside 1..15; K640,
// K720L and K630 chips: 2; other chips 0.
int32_t GetClockDividerCode(const char* chipName, int32_t clock);
// The clock-generator library of the chip ("GClk640D.dll",
// "GClk640H.dll", "GClkK720H.dll" or "GClk720.dll"; leading and trailing
// blanks of the name ignored); *sixArguments becomes 1 when its entries
// take the divisor index, the divider code and the user configuration.
const char* GetClockGeneratorLibrary(const char* chipName, int32_t* sixArguments);

// The entries of a clock-generator library (GenSysClkAsm, or
// GenSysClkAsmForIDT for a program in external ROM); 1 when the source was
// written, 0 when refused.
using GenSysClkAsm6Fn = int32_t (*)(const char* sourcePath, int32_t clock, const char* chipName,
                                    int32_t divisorIndex, int32_t* dividerCode,
                                    const char* userConfiguration);
using GenSysClkAsm3Fn = int32_t (*)(const char* sourcePath, int32_t clock, const char* chipName);
