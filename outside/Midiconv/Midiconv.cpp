// Stand-in of the MIDI converter library: GetMidiInfo reads the header chunk
// of a Standard MIDI File and the first set-tempo event (FF 51 03) of its
// tracks. Every read is bounds-checked: a file that is not MIDI, is cut
// short, uses SMPTE timing or holds a malformed event is refused.
#include "interfaces/outside/MidiInfoApi.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <cstring>
#include <string>

namespace {

constexpr uint32_t kDefaultMicrosPerQuarter = 500000;

class Reader {
 public:
  Reader(const unsigned char* p, size_t size) : m_p(p), m_size(size) {}
  bool AtEnd() const { return m_pos >= m_size; }
  size_t Pos() const { return m_pos; }
  bool Byte(uint8_t* value) {
    if (m_pos >= m_size) return false;
    *value = m_p[m_pos++];
    return true;
  }
  bool Skip(uint64_t count) {
    if (count > m_size - m_pos) return false;
    m_pos += static_cast<size_t>(count);
    return true;
  }
  bool Be(int bytes, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      uint8_t b = 0;
      if (!Byte(&b)) return false;
      v = (v << 8) | b;
    }
    *value = v;
    return true;
  }
  bool Tag(const char* tag) {
    if (m_size - m_pos < 4 || std::memcmp(m_p + m_pos, tag, 4) != 0) return false;
    m_pos += 4;
    return true;
  }
  // A variable-length number: at most four bytes (28 bits).
  bool Vlq(uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = 0;
      if (!Byte(&b)) return false;
      v = (v << 7) | (b & 0x7F);
      if (!(b & 0x80)) {
        *value = v;
        return true;
      }
    }
    return false;
  }

 private:
  const unsigned char* m_p;
  size_t m_size;
  size_t m_pos = 0;
};

// Data bytes of a channel message by its status.
int ChannelDataBytes(uint8_t status) {
  uint8_t kind = status & 0xF0;
  return (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
}

// Walks one track's events. True when the track is well formed; *tempo is
// set (and *found raised) at its first set-tempo event.
bool ScanTrack(Reader track, bool* found, uint32_t* tempo) {
  uint8_t running = 0;
  while (!track.AtEnd()) {
    uint32_t delta = 0;
    uint8_t status = 0;
    if (!track.Vlq(&delta) || !track.Byte(&status)) return false;
    if (status == 0xFF) {
      uint8_t type = 0;
      uint32_t length = 0;
      if (!track.Byte(&type) || !track.Vlq(&length)) return false;
      if (type == 0x51 && length == 3 && !*found) {
        if (!track.Be(3, tempo)) return false;
        *found = true;
        continue;
      }
      if (!track.Skip(length)) return false;
      if (type == 0x2F) return true;  // end of track
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length = 0;
      if (!track.Vlq(&length) || !track.Skip(length)) return false;
      running = 0;
    } else if (status & 0x80) {
      if (status > 0xEF) return false;  // system common messages do not occur in files
      running = status;
      if (!track.Skip(static_cast<uint64_t>(ChannelDataBytes(status)))) return false;
    } else {
      // Running status: this byte is the first data byte.
      if (!running) return false;
      if (!track.Skip(static_cast<uint64_t>(ChannelDataBytes(running) - 1))) return false;
    }
  }
  return true;
}

bool ReadMidiInfo(const std::string& bytes, MidiInfo* info) {
  Reader file(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  uint32_t headerLength = 0, format = 0, tracks = 0, division = 0;
  if (!file.Tag("MThd") || !file.Be(4, &headerLength) || headerLength < 6) return false;
  if (!file.Be(2, &format) || !file.Be(2, &tracks) || !file.Be(2, &division)) return false;
  if (format > 2 || tracks == 0 || division == 0 || (division & 0x8000)) return false;
  if (!file.Skip(headerLength - 6)) return false;

  bool found = false;
  uint32_t tempo = kDefaultMicrosPerQuarter;
  uint32_t trackChunks = 0;
  while (!file.AtEnd()) {
    const bool isTrack = file.Tag("MTrk");
    if (!isTrack && !file.Skip(4)) return false;  // an unknown chunk's tag
    uint32_t length = 0;
    if (!file.Be(4, &length)) return false;
    const size_t start = file.Pos();
    if (!file.Skip(length)) return false;
    if (!isTrack) continue;
    ++trackChunks;
    Reader track(reinterpret_cast<const unsigned char*>(bytes.data()) + start, length);
    if (!ScanTrack(track, &found, &tempo)) return false;
  }
  if (trackChunks == 0) return false;
  info->format = format;
  info->division = division;
  info->microsPerQuarter = tempo;
  return true;
}

}  // namespace

extern "C" PLATFORM_API int32_t GetMidiInfo(const char* path, MidiInfo* info) {
  if (!path || !*path || !info) return 0;
  std::string bytes;
  if (!platform::ReadWholeFile(platform::ResolvePathCase(path), &bytes)) return 0;
  MidiInfo read = {};
  if (!ReadMidiInfo(bytes, &read)) return 0;
  *info = read;
  return 1;
}
