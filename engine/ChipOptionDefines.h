// The chip-option defines: the bare names that every assembly of a build
// gets besides the project's own define variables, following from the
// chip's mask option, the chip family, the system clock, the synthesis
// library, the play-by-index tables, the PWM timer and the active resource
// definition file. The build object gathers the facts (ChipOptionFacts);
// the rules here turn them into the list, in a fixed order.
//
// Mask-option buffer, read as bytes:
//   byte 0: bit 0 watchdog, bit 1 user clock or crystal, bit 2 low-voltage
//           reset, bit 4 pull resistor value, bits 5-7 clock selector;
//   byte 1: bits 0-2 battery setting (0: two, 1: three batteries; other
//           values invalid), bits 6-7 low-voltage-reset level;
//   byte 3: bit 2 simulator power-off, bit 3 pull direction;
//   bytes 4-7: user clock, signed 32-bit little-endian.
// The buffer's size is the mask-option library's to decide: bytes 0 to 3
// are read only from a buffer of at least 4 bytes (a shorter one counts as
// none), the user clock only from one of at least 8 (a shorter one has no
// user clock: the chip's default clock stands in for it).
#pragma once
#include "common/CUStringList.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct ChipOptionFacts {
  std::string chipName;
  const uint8_t* mask = nullptr;  // borrowed; null: no mask option
  uint32_t maskSize = 0;
  std::string synthMidiDefine;    // "FOURMIDI", "TWOMIDI" or empty
  int32_t playByIndexCount = 0;   // equations counted by the play-by-index tables
  bool hasPwmObject = false;      // the project data hands out its Flexpin pin map
  std::string pwmTimer;           // the pin map's firmware PWM timer
  bool hardwarePwm = false;       // a converted pin of PWM type 1
  std::string definitionFile;     // the active resource definition file, or empty
  // The chip configuration's defines ("key=value", from the build base's
  // chip definition include), in its order.
  std::vector<std::string> chipConfigDefines;
};

// Lines of the rules: an output-line kind and its text.
using DefineLineSink = std::function<void(int kind, const std::string& text)>;

// Appends the chip-option defines in their order: the mask option's,
// the trim defines, the synthesis library's MIDI define, "OVER_256_EQU",
// the PWM timer's, the definition file's, the chip configuration's. A
// timer or file name or a chip configuration define that holds ',', ';' or
// a blank would split the joined define text: it is left out with a
// warning line.
void AddChipOptionDefines(const ChipOptionFacts& facts, I_CUStringList* defines,
                          const DefineLineSink& lines);

// The part for the 640 group (K640, K720L, K630) and the K720 chips:
// the trim name, the battery count and "CFG65_ENABLE", "LVR_20V"; nothing
// without a mask buffer. An invalid battery setting sends the error line
// "Mask option battery number (N) setting is invalid." with the setting.
void AddTrimDefines(const ChipOptionFacts& facts, I_CUStringList* defines,
                    const DefineLineSink& lines);

// The synthesis library's MIDI define for its flags: "FOURMIDI" (value 4),
// else "TWOMIDI" (value 16), else null.
const char* GetSynthMidiDefine(uint32_t flags);
