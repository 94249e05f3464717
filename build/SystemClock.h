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
