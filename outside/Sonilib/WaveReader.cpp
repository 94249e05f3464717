#include "outside/Sonilib/WaveReader.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

uint16_t Read16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;

// The name of a sample format that is not read, for the reason.
std::string FormatName(uint16_t format) {
  switch (format) {
    case 2: return "MS ADPCM";
    case 3: return "IEEE float";
    case 6: return "A-law";
    case 7: return "u-law";
    case 0x11: return "IMA ADPCM";
    case 0x55: return "MPEG layer 3";
    default: {
      char text[16];
      std::snprintf(text, sizeof text, "format 0x%04X", static_cast<unsigned>(format));
      return text;
    }
  }
}

// Reads the chunks of a RIFF/WAVE image; false with the reason.
class C_WaveReader {
 public:
  explicit C_WaveReader(const std::string& bytes)
      : m_p(reinterpret_cast<const unsigned char*>(bytes.data())), m_size(bytes.size()) {}

  bool Read(WaveData* data, std::string* reason) {
    if (m_size < 12 || std::memcmp(m_p, "RIFF", 4) != 0 || std::memcmp(m_p + 8, "WAVE", 4) != 0)
      return Fail(reason, "not a RIFF/WAVE file");
    // The RIFF size may claim less than the file holds; never more. The
    // chunks are walked within the file first, so that a file cut short
    // names the chunk that lost its end.
    const uint64_t riffEnd = 8ull + Read32(m_p + 4);
    const uint64_t end = riffEnd < m_size ? riffEnd : m_size;
    bool haveFormat = false, haveData = false;
    uint16_t blockAlign = 0;
    for (uint64_t pos = 12; pos + 8 <= end;) {
      const unsigned char* chunk = m_p + pos;
      uint32_t size = Read32(chunk + 4);
      if (pos + 8 + size > end) {
        if (std::memcmp(chunk, "data", 4) == 0 && pos + 8 + size > m_size)
          return Fail(reason, "data chunk longer than the file");
        return Fail(reason, riffEnd > m_size ? "the RIFF chunk runs past the end of the file"
                                             : "a chunk runs past the end of the file");
      }
      const unsigned char* body = chunk + 8;
      if (std::memcmp(chunk, "fmt ", 4) == 0) {
        if (!ReadFormat(body, size, data, &blockAlign, reason)) return false;
        haveFormat = true;
      } else if (std::memcmp(chunk, "data", 4) == 0) {
        data->info.dataSize = size;
        haveData = true;
      } else if (std::memcmp(chunk, "cue ", 4) == 0) {
        if (!ReadMarkers(body, size, data, reason)) return false;
      } else if (std::memcmp(chunk, "smpl", 4) == 0) {
        if (!ReadLoops(body, size, data, reason)) return false;
      }
      pos += 8ull + size + (size & 1);  // chunks are padded to even sizes
    }
    if (riffEnd > m_size) return Fail(reason, "the RIFF chunk runs past the end of the file");
    if (!haveFormat) return Fail(reason, "no format chunk");
    if (!haveData) return Fail(reason, "no data chunk");
    return Finish(data, blockAlign, reason);
  }

 private:
  static bool Fail(std::string* reason, std::string text) {
    *reason = std::move(text);
    return false;
  }

  static bool ReadFormat(const unsigned char* body, uint32_t size, WaveData* data,
                         uint16_t* blockAlign, std::string* reason) {
    if (size < 16) return Fail(reason, "the format chunk is too short");
    uint16_t format = Read16(body);
    uint16_t channels = Read16(body + 2);
    uint32_t rate = Read32(body + 4);
    uint16_t align = Read16(body + 12);
    uint16_t bits = Read16(body + 14);
    // The extensible form names its format in the first two bytes of the
    // sub-format's GUID, after 8 more bytes of its own.
    if (format == kFormatExtensible) {
      if (size < 40) return Fail(reason, "the extensible format chunk is too short");
      format = Read16(body + 24);
    }
    if (format != kFormatPcm) return Fail(reason, FormatName(format) + " samples: only PCM is read");
    if (channels == 0 || rate == 0) return Fail(reason, "no channels or no sample rate");
    if (channels != 1) return Fail(reason, std::to_string(channels) + " channels: only mono is read");
    if (bits != 8 && bits != 16)
      return Fail(reason, std::to_string(bits) + "-bit samples: 8 and 16 are read");
    if (align != bits / 8) return Fail(reason, "block size does not match the format");
    data->info.sampleRate = rate;
    data->info.channels = channels;
    data->info.bitsPerSample = bits;
    *blockAlign = align;
    return true;
  }

  // "cue ": a count, then 24 bytes per point; its sample offset is at 20.
  static bool ReadMarkers(const unsigned char* body, uint32_t size, WaveData* data,
                          std::string* reason) {
    if (size < 4) return Fail(reason, "the cue chunk is too short");
    uint32_t count = Read32(body);
    if (count > (size - 4) / 24) return Fail(reason, "the cue chunk is too short for its points");
    for (uint32_t i = 0; i < count; ++i) data->markers.push_back(Read32(body + 4 + 24 * i + 20));
    return true;
  }

  // "smpl": 36 bytes of header with the loop count at 28, then 24 bytes per
  // loop with its first and last sample at 8 and 12.
  static bool ReadLoops(const unsigned char* body, uint32_t size, WaveData* data,
                        std::string* reason) {
    if (size < 36) return Fail(reason, "the sampler chunk is too short");
    uint32_t count = Read32(body + 28);
    if (count > (size - 36) / 24) return Fail(reason, "the sampler chunk is too short for its loops");
    for (uint32_t i = 0; i < count; ++i) {
      const unsigned char* loop = body + 36 + 24 * i;
      uint32_t first = Read32(loop + 8), last = Read32(loop + 12);
      if (last < first) return Fail(reason, "a loop ends before it starts");
      data->loops.push_back({first, last});
    }
    data->hasLoopChunk = true;
    return true;
  }

  // A count of samples (or frames) as bytes, held at 32 bits.
  static uint32_t Clamp32(uint64_t value) {
    return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
  }

  // Sample positions become byte offsets in the data. A marker may stand
  // at the data's end, not past it; a loop's last sample must lie in it.
  static bool Finish(WaveData* data, uint16_t blockAlign, std::string* reason) {
    AudioSoundInfo& info = data->info;
    info.sampleCount = info.dataSize / blockAlign;
    for (uint32_t m : data->markers) {
      if (m > info.sampleCount) return Fail(reason, "a marker lies past the data");
    }
    for (const WaveLoop& loop : data->loops) {
      if (loop.last >= info.sampleCount) return Fail(reason, "a loop runs past the data");
    }
    info.dataSize16 = Clamp32(uint64_t{info.sampleCount} * info.channels * 2);
    info.length = info.dataSize;
    for (uint32_t& m : data->markers) m = Clamp32(uint64_t{m} * blockAlign);
    info.markerCount = static_cast<uint32_t>(data->markers.size());
    for (WaveLoop& loop : data->loops) {
      loop.first = Clamp32(uint64_t{loop.first} * blockAlign);
      loop.last = Clamp32((uint64_t{loop.last} + 1) * blockAlign - 1);
    }
    return true;
  }

  const unsigned char* m_p;
  size_t m_size;
};

}  // namespace

bool ReadWave(const std::string& bytes, WaveData* data, std::string* reason) {
  return C_WaveReader(bytes).Read(data, reason);
}
