// Sound files written by the tests: a PCM wave file and a Standard MIDI
// File, byte for byte, so that each test states the file it reads.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// RIFF WAVE files built chunk by chunk, so that a test states every byte
// of the file it reads, the broken ones included.
namespace wav {

// A chunk: its four-letter id, its size and body, padded to an even size.
inline std::string Chunk(const char* id, const std::string& body) {
  std::string chunk = std::string(id, 4) + LittleEndian(static_cast<uint32_t>(body.size()), 4) + body;
  if (body.size() % 2) chunk += '\0';
  return chunk;
}

// The plain format chunk of a format tag (1: PCM).
inline std::string Format(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits) {
  const uint32_t align = channels * bits / 8u;
  return Chunk("fmt ", LittleEndian(format, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
                           LittleEndian(rate * align, 4) + LittleEndian(align, 2) +
                           LittleEndian(bits, 2));
}

// The extensible form: 22 more bytes, the sub-format's tag opening its GUID.
inline std::string ExtensibleFormat(uint16_t subFormat, uint16_t channels, uint32_t rate,
                                    uint16_t bits) {
  const uint32_t align = channels * bits / 8u;
  return Chunk("fmt ", LittleEndian(0xFFFE, 2) + LittleEndian(channels, 2) + LittleEndian(rate, 4) +
                           LittleEndian(rate * align, 4) + LittleEndian(align, 2) +
                           LittleEndian(bits, 2) + LittleEndian(22, 2) + LittleEndian(bits, 2) +
                           LittleEndian(channels == 1 ? 4 : 3, 4) + LittleEndian(subFormat, 2) +
                           std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14));
}

// A data chunk of `bytes` bytes, byte i being i * step + first.
inline std::string Data(uint32_t bytes, uint8_t step = 7, uint8_t first = 0) {
  std::string samples;
  for (uint32_t i = 0; i < bytes; ++i) samples += static_cast<char>(i * step + first);
  return Chunk("data", samples);
}

// One cue point at each sample given.
inline std::string Cue(const std::vector<uint32_t>& samples) {
  std::string body = LittleEndian(static_cast<uint32_t>(samples.size()), 4);
  for (uint32_t i = 0; i < samples.size(); ++i)
    body += LittleEndian(i + 1, 4) + LittleEndian(samples[i], 4) + "data" + LittleEndian(0, 4) +
            LittleEndian(0, 4) + LittleEndian(samples[i], 4);
  return Chunk("cue ", body);
}

// A sampler chunk of the given loops (first and last byte offsets).
inline std::string Sampler(const std::vector<std::pair<uint32_t, uint32_t>>& loops) {
  std::string body;
  for (int i = 0; i < 7; ++i) body += LittleEndian(0, 4);
  body += LittleEndian(static_cast<uint32_t>(loops.size()), 4) + LittleEndian(0, 4);
  for (const auto& [first, last] : loops)
    body += LittleEndian(0, 4) + LittleEndian(0, 4) + LittleEndian(first, 4) +
            LittleEndian(last, 4) + LittleEndian(0, 4) + LittleEndian(0, 4);
  return Chunk("smpl", body);
}

// The RIFF WAVE file of the chunks.
inline std::string File(const std::string& chunks) {
  return "RIFF" + LittleEndian(static_cast<uint32_t>(4 + chunks.size()), 4) + "WAVE" + chunks;
}

}  // namespace wav

// A mono 16-bit PCM wave file of `samples` silent samples.
inline std::string WaveBytes(uint32_t rate, uint32_t samples = 8) {
  return wav::File(wav::Format(1, 1, rate, 16) + wav::Chunk("data", std::string(samples * 2, '\0')));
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
