// Resource file types: the vocabulary of sound-resource files.
//
// Every sound resource is a file whose kind the system knows by a numeric
// type code. Three fixed tables carry that vocabulary:
// - the resource type table (type code, extension, class flags, format
//   group): lookups scan from the first row and the first match wins, so
//   the row order is part of the format (".SRC" finds type 1, not 13;
//   ".WAX" finds type 2, not 38);
// - the header-tag table: the four bytes that open a converted sound file;
// - the format-name table: the name under which the resource-format service
//   knows a type.
// Around them: the extensions a chip accepts for a selection of resources,
// and the search for a resource file along the project's search folders.
#pragma once
#include "common/CUString.h"
#include "common/CUStringList.h"

#include <cstdint>

class I_ChipSynthFormats;

// Class flags of the type table.
constexpr uint32_t RES_CLASS_AUDIO = 0x01000000;
constexpr uint32_t RES_CLASS_MIDI = 0x02000000;
constexpr uint32_t RES_CLASS_INSTRUMENT = 0x04000000;
constexpr uint32_t RES_CLASS_OTHER = 0x10000000;  // ".LFM", ".BMP"
constexpr uint32_t RES_CLASS_RAW = 0x80000000;    // ".BIN"

// Format groups of the type table (bits that select extension lists).
constexpr uint32_t RES_GROUP_SPEECH = 0x100;  // ".SRC", ".WAV", ".WIO", ".WAX"
constexpr uint32_t RES_GROUP_ADPCM = 0x200;   // ".WAM", ".APM", ".AP6", ".EAM", ".AD4", ".PAM", ".SAM"
constexpr uint32_t RES_GROUP_MELODY = 0x400;  // ".WMD", ".MPM", ".WM5", ...
constexpr uint32_t RES_GROUP_P10 = 0x1000;    // ".P10"

// The selector bits that are format groups.
constexpr uint32_t RES_SELECTOR_GROUP_MASK = 0x00FFFF00;

// ---- Table lookups (extensions with their dot, without regard to case) ----

// Type code of the first row with that extension; 0 when none.
uint32_t GetResTypeByExtension(const char* extension);
// Type code whose header tag equals the file's first four bytes (without
// regard to case); 0 when the file cannot be opened, is shorter than four
// bytes or no row holds the tag.
uint32_t GetResTypeFromFileHeader(const char* path);
// Class flags / format group of the first row with that code or extension;
// 0 when none.
uint32_t GetResTypeFlags(uint32_t typeCode);
uint32_t GetResTypeFlagsByExtension(const char* extension);
uint32_t GetResTypeGroup(uint32_t typeCode);
uint32_t GetResTypeGroupByExtension(const char* extension);
// The group is exactly RES_GROUP_SPEECH.
bool IsSpeechGroupResType(uint32_t typeCode);
// The class flags are exactly RES_CLASS_AUDIO / RES_CLASS_MIDI.
bool IsAudioExtension(const char* extension);
bool IsMidiExtension(const char* extension);
// The class flags are exactly RES_CLASS_MIDI / RES_CLASS_INSTRUMENT.
bool IsMidiResType(uint32_t typeCode);
bool IsInstrumentResType(uint32_t typeCode);
// Assigns the extension of the first row with that code and returns true;
// false and the string unchanged when there is none.
bool GetResTypeExtension(uint32_t typeCode, C_CUString& extension);
// Appends that extension to the list when there is one (a null list is
// ignored).
void AddResTypeExtension(uint32_t typeCode, I_CUStringList* list);
// Assigns the format name of the first row with that code and returns
// true; false and the string unchanged when there is none.
bool GetResFormatName(uint32_t typeCode, C_CUString& name);

// ---- Extensions a chip accepts -------------------------------------------
//
// The selector is a single type code (a small number), a class flag
// (RES_CLASS_AUDIO, RES_CLASS_MIDI, RES_CLASS_OTHER), format-group bits, or
// 0 for everything. The extensions are appended to the list in the order of
// the chip's rules; the result is true when the list is not empty.
// Chips of the families R210, R280, R230, R830 and R630 have fixed lists;
// every other chip asks the chip-information service (its interface 4: with
// class code 0 the audio, MIDI and other lists, else the lists of that
// resource class); an unknown chip, or one without that interface or class,
// gives false.
bool GetSupportedResExtensions(const char* chipName, uint32_t selector, I_CUStringList* list,
                               uint32_t classCode);
// The same, but for a chip that asks the service and given a format source
// (the synthesis formats of I_ChipInfo slot 35), the audio list is made
// from the source's type codes of that format index (type 2 adds ".WIO" and
// ".WAX" before ".WAV"), or is the source's own audio list when the index
// is negative or has no type codes; the MIDI and other lists come from the
// source. A null source behaves as GetSupportedResExtensions with class 0.
bool GetResExtensionsForFormats(const char* chipName, uint32_t selector, I_CUStringList* list,
                                I_ChipSynthFormats* source, int32_t formatIndex);

// ---- Search along the search folders ----------------------------------------
//
// Each builds the extension list and looks for the name in the folders
// (LocateFile: a name with a folder part as written; a name with an
// extension in each folder; otherwise each folder with each extension, in
// list order). True with the path in `path` when found; false when not
// found or when the extension list is empty. `flags` is kept for the
// callers' sake and has no effect.
bool FindFileInSearchPath(const char* chipName, I_CUStringList* folders, const char* name,
                          C_CUString& path, uint32_t selector, uint32_t flags = 0);
bool FindFileInSearchPathOfKind(const char* chipName, I_CUStringList* folders, const char* name,
                                C_CUString& path, uint32_t selector, uint32_t classCode,
                                uint32_t flags = 0);
// A selector with RES_GROUP_SPEECH searches ".WIO", ".WAV", ".SRC";
// otherwise the lists of GetResExtensionsForFormats.
bool FindFileInSearchPathEx(const char* chipName, I_CUStringList* folders, const char* name,
                            C_CUString& path, uint32_t selector, I_ChipSynthFormats* source,
                            int32_t formatIndex, uint32_t flags = 0);
