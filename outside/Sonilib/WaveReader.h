// The wave reader of the audio service stand-in, a static library of its
// own for the service, the tests and the fuzz harness.
//
// It reads RIFF/WAVE files of mono 8- or 16-bit PCM samples, the sounds
// the chips' converters take: the "fmt " chunk (format, channels, rate, bits; the extensible form's sub-format
// counts as its format), the "data" chunk, and the optional "cue "
// (markers) and "smpl" (loops) chunks. Anything else, a truncated chunk or
// inconsistent format values, is refused with a reason that GetLastError
// gives and that names what the file holds ("2 channels: only mono is
// read"). Every read is checked against the file's size.
#pragma once

#include "interfaces/outside/AudioServiceApi.h"

#include <cstdint>
#include <string>
#include <vector>

struct WaveLoop {
  uint32_t first, last;
};

// What one file holds, as read.
struct WaveData {
  AudioSoundInfo info{};
  std::vector<uint32_t> markers;
  std::vector<WaveLoop> loops;
  bool hasLoopChunk = false;
};

// Reads the chunks of a RIFF/WAVE image into `data`; false with the
// reason. Reads nothing outside the bytes, whatever they hold.
bool ReadWave(const std::string& bytes, WaveData* data, std::string* reason);
