// Sound files written by the tests: a PCM wave file and a Standard MIDI
// File, byte for byte, so that each test states the file it reads.
#pragma once
#include <cstdint>
#include <string>

inline std::string LittleEndian(uint32_t value, int bytes) {
  std::string text;
  for (int i = 0; i < bytes; ++i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

inline std::string BigEndian(uint32_t value, int bytes) {
  std::string text;
  for (int i = bytes - 1; i >= 0; --i) text += static_cast<char>((value >> (8 * i)) & 0xFF);
  return text;
}

// A mono 16-bit PCM wave file of `samples` silent samples.
inline std::string WaveBytes(uint32_t rate, uint32_t samples = 8) {
  const uint32_t dataSize = samples * 2;
  std::string bytes = "RIFF" + LittleEndian(36 + dataSize, 4) + "WAVE";
  bytes += "fmt " + LittleEndian(16, 4) + LittleEndian(1, 2) + LittleEndian(1, 2) +
           LittleEndian(rate, 4) + LittleEndian(rate * 2, 4) + LittleEndian(2, 2) +
           LittleEndian(16, 2);
  bytes += "data" + LittleEndian(dataSize, 4) + std::string(dataSize, '\0');
  return bytes;
}

// A one-track Standard MIDI File: the track's events as given (each with
// its delta time), ended by an end-of-track event.
inline std::string MidiBytes(uint32_t division, const std::string& events, uint32_t format = 0) {
  const std::string track = events + std::string("\x00\xFF\x2F\x00", 4);
  return "MThd" + BigEndian(6, 4) + BigEndian(format, 2) + BigEndian(1, 2) +
         BigEndian(division, 2) + "MTrk" + BigEndian(static_cast<uint32_t>(track.size()), 4) +
         track;
}

// A set-tempo event at delta 0.
inline std::string TempoEvent(uint32_t microsPerQuarter) {
  return std::string("\x00\xFF\x51\x03", 4) + BigEndian(microsPerQuarter, 3);
}

// A note on and its note off (running status), 96 ticks apart.
inline std::string NoteEvents() { return std::string("\x00\x90\x3C\x40\x60\x3C\x00", 7); }
