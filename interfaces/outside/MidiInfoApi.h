// The MIDI-information library: the converter library that the resource-format
// catalogue names for the format "MID". The audio-equation checker loads it
// from this library's folder and asks it for the timing of a MIDI file.
// Both sides include this one header.
#pragma once
#include <cstddef>
#include <cstdint>

// What the library tells of one Standard MIDI File.
struct MidiInfo {
  uint32_t format;             // 0, 1 or 2, from the header chunk
  uint32_t division;           // ticks per quarter note
  uint32_t microsPerQuarter;   // the first tempo event's value; 500000 when none
};
static_assert(offsetof(MidiInfo, format) == 0);
static_assert(offsetof(MidiInfo, division) == 4);
static_assert(offsetof(MidiInfo, microsPerQuarter) == 8);
static_assert(sizeof(MidiInfo) == 12);

// "GetMidiInfo"(path, out): non-zero with the record filled; 0 (record
// untouched) for a missing, truncated or malformed file, a file with SMPTE
// timing, or a null argument.
using PFN_GetMidiInfo = int32_t (*)(const char* path, MidiInfo* info);
constexpr const char* kGetMidiInfoName = "GetMidiInfo";
