// The chip-family tests of the build object, by chip name (compared without
// regard to case), and the chip facts that a few host slots and the option
// steps read of the chip-property service.
#pragma once
#include <cstdint>

class I_SynthLibConfigInfoMgr;
struct VaChipSettings;

// The family-code test: "K640", "K720" or "K630" (so every K720H, K720J and
// K720L chip too).
bool IsFamilyCodeChip(const char* chipName);
// The 720-bank family: "R720", "K720H" or "K720J", except ten small R720L
// chips named in full.
bool Is720BankChip(const char* chipName);
// The 640 family: "R640", "K640", "K630" or "K720L".
bool Is640FamilyChip(const char* chipName);
// True when the chip property "BODY_K630H001" is set for the chip (its
// external program comes before the resources); false for an unknown chip.
bool HasK630Body(const char* chipName);
// The project-file version test: true without a project file; for an R720
// chip the stamp must be at least 2.80, for the 640 family at least 1.80
// (the stamp's digits are hexadecimal: "2.80" is minor 0x80); every other
// chip passes. A file whose stamp cannot be read counts as version 0.
bool IsProjectVersionSupported(const char* projectPath, const char* chipName);

// Whether MIDI polyphony is available to the resource manager: never
// without the synthesis-library configuration; for the 720-bank family
// when its polyphony number is above 0; for the 640 family when the
// polyphony number and the multi-MIDI count are both above 0; never for
// any other chip.
bool IsMidiPolyphonyAvailable(const char* chipName, I_SynthLibConfigInfoMgr* config);
// Fills the resource manager's chip settings record (its first six words;
// the service's own counters stay): the 720-bank flag, MIDI polyphony, the
// external-ROM flag, the constant 0xFF0101, the project path (borrowed:
// the caller keeps the text alive) and 0.
void FillChipSettings(VaChipSettings* settings, const char* chipName,
                      I_SynthLibConfigInfoMgr* config, int32_t externalRom,
                      const char* projectPath);
