// Stand-in of the converter libraries that the resource-format catalogue
// names: one source built once per format (CONVERTER_FORMAT selects it):
//   Sndconv   (WAV, WIO, WAX): PCM mono 8 or 16 bits; the binary is the
//             tag "WS08" or "WS16" and the samples unchanged;
//   Midiconv  (MID): the checked Standard MIDI File bytes; also GetMidiInfo,
//             the header chunk and the first set-tempo event (FF 51 03);
//   Insconv   (INS and the instrument samples): an instrument file's
//             parts that the resource-binary writers write, one after the
//             other, as the instrument library CIns630x beside it gives
//             them (its sizes and bytes); an instrument sample as Sndconv
//             writes it;
//   Frameconv (LFM): a 6-byte frame per entry of the frame file (a text
//             file, one frame file name per line), then the end byte 0xFF;
//   Rawconv   (BIN): the bytes unchanged;
//   Silconv   (SIL): a silence, which has no file: its name is "{N}.sil"
//             (N milliseconds; the folder or drive it is joined to does not
//             matter) and its binary the length N, 32 bits little-endian.
// The text export writes the binary as assembler text: the start label and
// DB lines. Every read is bounds-checked; a file that is not of the format,
// is cut short or holds a malformed event is refused with 0. Output goes to
// a temporary file beside the target, renamed over it only on success.
#include "interfaces/hub/ActionEvents.h"
#include "interfaces/hub/PrjStat.h"
#include "interfaces/outside/MidiInfoApi.h"
#include "interfaces/tools/ResConverterApi.h"
#include "platform/Export.h"
#include "platform/File.h"
#include "platform/Path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The formats this source is built for (CONVERTER_FORMAT).
#define CONVERTER_WAV 1
#define CONVERTER_MID 2
#define CONVERTER_INS 3
#define CONVERTER_LFM 4
#define CONVERTER_BIN 5
#define CONVERTER_SIL 6
#ifndef CONVERTER_FORMAT
#error "CONVERTER_FORMAT selects the library's format"
#endif
#if CONVERTER_FORMAT == CONVERTER_INS
#include "interfaces/outside/InsInfoApi.h"
#include "platform/Module.h"
#endif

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

// What a track walk reports: every set-tempo event and every channel
// message, at its tick.
struct S_TrackEvent {
  uint32_t tick;
  uint8_t status;  // 0xFF for a tempo event
  uint8_t data1;
  uint8_t data2;
  uint32_t tempo;
};
using EventList = std::vector<S_TrackEvent>;

// Walks one track's events. True when the track is well formed; *tempo is
// set (and *found raised) at its first set-tempo event. With `events`,
// the tempo events and channel messages are appended.
bool ScanTrack(Reader track, bool* found, uint32_t* tempo, EventList* events) {
  uint8_t running = 0;
  uint32_t tick = 0;
  while (!track.AtEnd()) {
    uint32_t delta = 0;
    uint8_t status = 0;
    if (!track.Vlq(&delta) || !track.Byte(&status)) return false;
    tick += delta;
    if (status == 0xFF) {
      uint8_t type = 0;
      uint32_t length = 0;
      if (!track.Byte(&type) || !track.Vlq(&length)) return false;
      if (type == 0x51 && length == 3) {
        uint32_t value = 0;
        if (!track.Be(3, &value)) return false;
        if (!*found) *tempo = value;
        *found = true;
        if (events) events->push_back({tick, 0xFF, 0, 0, value});
        continue;
      }
      if (!track.Skip(length)) return false;
      if (type == 0x2F) return true;  // end of track
    } else if (status == 0xF0 || status == 0xF7) {
      uint32_t length = 0;
      if (!track.Vlq(&length) || !track.Skip(length)) return false;
      running = 0;
    } else {
      uint8_t data[2] = {0, 0};
      int have = 0;
      if (status & 0x80) {
        if (status > 0xEF) return false;  // system common messages do not occur in files
        running = status;
      } else {
        // Running status: this byte is the first data byte.
        if (!running) return false;
        data[have++] = status;
        status = running;
      }
      for (; have < ChannelDataBytes(status); ++have) {
        if (!track.Byte(&data[have])) return false;
      }
      if (events) events->push_back({tick, status, data[0], data[1], 0});
    }
  }
  return true;
}

bool ReadMidiInfo(const std::string& bytes, MidiInfo* info, EventList* events = nullptr) {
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
    if (!ScanTrack(track, &found, &tempo, events)) return false;
  }
  if (trackChunks == 0) return false;
  info->format = format;
  info->division = division;
  info->microsPerQuarter = tempo;
  return true;
}


// ---- Sound files --------------------------------------------------------------

uint32_t Le(const unsigned char* p, int width) {
  uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | p[i];
  return value;
}

// Where the samples of a wave file lie.
struct S_WaveLayout {
  uint32_t bits = 0;
  uint64_t dataOffset = 0;
  uint32_t dataSize = 0;
};

// Walks the chunks of a RIFF WAVE file of `size` bytes, reading only the
// chunk heads it needs through `read(offset, count, out)`: PCM mono 8- or
// 16-bit data with at most one cue point gives the data chunk's place;
// anything else is false.
template <typename ReadAt>
bool ParseWave(uint64_t size, ReadAt read, S_WaveLayout* wave) {
  unsigned char head[16];
  if (size < 12 || !read(0, 12, head) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return false;
  const uint64_t riffEnd = std::min<uint64_t>(8 + uint64_t{Le(head + 4, 4)}, size);
  bool haveFormat = false, haveData = false;
  uint32_t bits = 0;
  for (uint64_t at = 12; at + 8 <= riffEnd;) {
    if (!read(at, 8, head)) return false;
    const uint32_t chunkSize = Le(head + 4, 4);
    const uint64_t body = at + 8;
    if (body + chunkSize > riffEnd) return false;  // a chunk cut short
    if (std::memcmp(head, "fmt ", 4) == 0) {
      // Format 1 only: extensible (0xFFFE) and compressed data are refused.
      if (chunkSize < 16 || !read(body, 16, head)) return false;
      if (Le(head, 2) != 1 || Le(head + 2, 2) != 1) return false;
      bits = Le(head + 14, 2);
      if (bits != 8 && bits != 16) return false;
      if (Le(head + 12, 2) != bits / 8) return false;
      haveFormat = true;
    } else if (std::memcmp(head, "data", 4) == 0) {
      wave->dataOffset = body;
      wave->dataSize = chunkSize;
      haveData = true;
    } else if (std::memcmp(head, "cue ", 4) == 0) {
      if (chunkSize < 4 || !read(body, 4, head) || Le(head, 4) > 1) return false;
    }
    at = body + chunkSize + (chunkSize & 1);
  }
  if (!haveFormat || !haveData || wave->dataSize % (bits / 8)) return false;
  wave->bits = bits;
  return true;
}

const char* WaveTag(const S_WaveLayout& wave) { return wave.bits == 8 ? "WS08" : "WS16"; }

// The samples of a wave file in memory, tagged "WS08" or "WS16"; false for
// anything but the files ParseWave takes.
bool ConvertWave(const std::string& bytes, std::string* out) {
  const auto read = [&bytes](uint64_t offset, size_t count, unsigned char* to) {
    if (offset > bytes.size() || count > bytes.size() - offset) return false;
    std::memcpy(to, bytes.data() + offset, count);
    return true;
  };
  S_WaveLayout wave;
  if (!ParseWave(bytes.size(), read, &wave)) return false;
  out->reserve(4 + size_t{wave.dataSize});
  out->assign(WaveTag(wave));
  out->append(bytes, static_cast<size_t>(wave.dataOffset), wave.dataSize);
  return true;
}

#if CONVERTER_FORMAT == CONVERTER_WAV
// A wave file opened for reading; its chunks are read where they lie.
class WaveFile {
 public:
  // Only a regular file is read, and no further than the size it had when
  // it was opened.
  explicit WaveFile(const char* path)
      : m_fd(path && *path ? platform::OpenInputFile(path, &m_size) : -1) {}
  ~WaveFile() {
    if (m_fd >= 0) close(m_fd);
  }
  WaveFile(const WaveFile&) = delete;
  WaveFile& operator=(const WaveFile&) = delete;

  // The layout of a file that ParseWave takes.
  bool Parse(S_WaveLayout* wave) {
    if (m_fd < 0) return false;
    return ParseWave(m_size,
                     [this](uint64_t offset, size_t count, unsigned char* to) {
                       return ReadAt(offset, count, to);
                     },
                     wave);
  }
  // Exactly `count` bytes at `offset`; false on an error or a file that
  // ends before them. A large count is read straight into `to`.
  bool ReadAt(uint64_t offset, size_t count, unsigned char* to) {
    if (offset > m_size || count > m_size - offset) return false;
    size_t done = 0;
    while (done < count) {
      const ssize_t n = pread(m_fd, to + done, count - done, static_cast<off_t>(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

 private:
  uint64_t m_size = 0;
  int m_fd;
};

// The binary of a wave file: the tag, then the samples, which go from the
// file to the output in pieces through one buffer, so that a long sound is
// never held whole in memory nor copied about. Pieces after the first are
// whole multiples of the page size and start on the output's page bounds,
// so each goes to the file in one write without being staged.
bool WriteWaveBinary(WaveFile& file, const S_WaveLayout& wave, platform::AtomicFile* out) {
  constexpr size_t kPiece = 256 * 1024;
  constexpr size_t kTag = 4;
  std::unique_ptr<unsigned char[]> buffer(new unsigned char[kPiece]);
  std::memcpy(buffer.get(), WaveTag(wave), kTag);
  size_t used = kTag;
  uint64_t offset = wave.dataOffset, left = wave.dataSize;
  do {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, kPiece - used));
    if (!file.ReadAt(offset, n, buffer.get() + used) || !out->Write(buffer.get(), used + n))
      return false;
    offset += n;
    left -= n;
    used = 0;
  } while (left > 0);
  return true;
}

// A wave file's binary, written through a temporary file beside the output.
int32_t ConvertWaveFile(const char* resourcePath, const char* outputPath) {
  if (!outputPath || !*outputPath) return 0;
  WaveFile file(resourcePath);
  S_WaveLayout wave;
  if (!file.Parse(&wave)) return 0;
  platform::AtomicFile out;
  if (!out.Open(outputPath) || !WriteWaveBinary(file, wave, &out)) return 0;
  return out.Commit() ? 1 : 0;
}

// Whether the file is a wave file this library converts; only its chunk
// heads are read.
bool IsConvertibleWave(const char* resourcePath) {
  S_WaveLayout wave;
  return WaveFile(resourcePath).Parse(&wave);
}
#endif

// ---- MIDI files ---------------------------------------------------------------

// The events of a checked MIDI file that go into its statistics entry:
// NRPN selections (controller 99 the type, 98 the parameter) as action
// events at their time in ms, program changes as instruments and notes of
// channel 10 as drums (128 + note).
void FillMidiEntry(const MidiInfo& info, EventList events, I_PrjStatResInfo* entry) {
  std::stable_sort(events.begin(), events.end(),
                   [](const S_TrackEvent& a, const S_TrackEvent& b) { return a.tick < b.tick; });
  I_ActionEventMgr* actions = entry->GetActionEventMgr();
  double ms = 0;
  uint32_t lastTick = 0, tempo = kDefaultMicrosPerQuarter;
  std::map<int, int> pendingType;  // per channel
  for (const S_TrackEvent& e : events) {
    ms += double(e.tick - lastTick) * tempo / 1000.0 / info.division;
    lastTick = e.tick;
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
      case 0xF0:
        tempo = e.tempo;
        break;
      case 0xB0:
        if (e.data1 == 99) {
          pendingType[channel] = e.data2;
        } else if (e.data1 == 98 && pendingType.count(channel)) {
          if (actions) actions->AddEvent(static_cast<uint32_t>(pendingType[channel]),
                                         static_cast<uint32_t>(ms), "", e.data2);
          pendingType.erase(channel);
        }
        break;
      case 0xC0:
        entry->AddID(e.data1);
        break;
      case 0x90:
        if (channel == 9 && e.data2 > 0) entry->AddID(128u + e.data1);
        break;
      default:
        break;
    }
  }
}

bool CheckMidi(const std::string& bytes, MidiInfo* info, EventList* events) {
  return ReadMidiInfo(bytes, info, events) && info->format <= 1;
}

// ---- Frame lists --------------------------------------------------------------

// One 6-byte frame per name line: the frame's number in three bytes and
// room for the three address bytes; then 0xFF.
bool ConvertFrameList(const std::string& text, std::string* out) {
  size_t frames = 0;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    if (line.find_first_not_of(" \t\r") != std::string::npos) {
      out->append({char(frames & 0xFF), char((frames >> 8) & 0xFF), char((frames >> 16) & 0xFF),
                   0, 0, 0});
      ++frames;
    }
    at = end + 1;
  }
  if (frames == 0) return false;
  out->push_back(char(0xFF));
  return true;
}

// ---- Instrument files -----------------------------------------------------------

#if CONVERTER_FORMAT == CONVERTER_INS
bool HasPrefixNoCase(const std::string& text, const char* prefix) {
  const size_t n = strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// The chip family an instrument file is written for: the 630 family, the
// 640 family (whose writer has its own rule), or any other chip by its
// first four letters.
std::string ChipFamily(const std::string& chip) {
  if (HasPrefixNoCase(chip, "R630")) return "630";
  for (const char* prefix : {"R640", "K640", "K630", "K720L"}) {
    if (HasPrefixNoCase(chip, prefix)) return "640";
  }
  std::string family = chip.substr(0, 4);
  for (char& c : family) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return family;
}

// Whether the writer of the chip's family writes part i. The 630 family
// writes every code and audio part. The 640 family writes a plain part
// holding a present special item, and a sample part with a present item.
bool IsPartWritten(I_InsInfo* info, int32_t i, int32_t partClass, bool family630) {
  if (family630) return info->IsPlainClass(partClass) || info->IsSampleClass(partClass);
  if (info->IsPlainClass(partClass)) {
    const int32_t a0 = info->GetSpecialItem(0), a1 = info->GetSpecialItem(1);
    const int32_t z0 = info->IsItemAbsent(0), z1 = info->IsItemAbsent(1);
    int32_t first = 0, count = 0;
    info->GetPlainItems(i, &first, &count);
    for (int64_t j = first; j < int64_t{first} + count; ++j) {
      if ((z0 == 0 && j == a0) || (z1 == 0 && j == a1)) return true;
    }
    return false;
  }
  if (info->IsSampleClass(partClass)) {
    int32_t p = 0, q = 0, r = 0, s = 0, t = 0, u = 0;
    info->GetSampledItems(i, &p, &q, &r, &s, &t, &u);
    for (int64_t j = p; j < int64_t{p} + q; ++j) {
      if (info->IsItemAbsent(static_cast<int32_t>(j)) == 0) return true;
    }
  }
  return false;
}

// The written parts' bytes in part order, each part as long as the size
// the library gives it. Without a chip (the filter and event queries) the
// file only has to be readable; with one, the file must be made for the
// chip's family.
bool CollectParts(I_InsInfo* info, const char* chip, std::string* out) {
  char fileChip[256] = {0};
  info->GetChipName(fileChip);
  if (chip && (!*chip || ChipFamily(fileChip) != ChipFamily(chip))) return false;
  const bool family630 = chip && ChipFamily(chip) == "630";
  const int32_t parts = info->GetSectionCount();
  for (int32_t i = 0; i < parts; ++i) {
    char name[256] = {0};
    int32_t kind = 0, size = 0;
    const int32_t partClass = info->GetSectionInfo(i, name, &kind, &size);
    if (!IsPartWritten(info, i, partClass, family630)) continue;
    if (size < 0) return false;
    std::string bytes(static_cast<size_t>(size), '\0');
    if (info->GetSectionBytes(i, reinterpret_cast<unsigned char*>(bytes.data()), size) != size)
      return false;
    *out += bytes;
  }
  return true;
}

// An instrument file through CIns630x, loaded from this library's folder.
bool ConvertInstrument(const char* path, const char* chip, std::string* out) {
  static const char anchor = 0;
  platform::HMODULE library =
      platform::LoadLibraryFrom(platform::ModuleFromAddress(&anchor), "CIns630x.dll");
  if (!library) return false;
  auto getInfo = platform::GetProc<GetInsInfoFn>(library, "GetInsInfo");
  I_InsInfo* info = nullptr;
  bool converted = false;
  if (getInfo && getInfo(platform::ResolvePathCase(path).c_str(), &info) && info) {
    converted = CollectParts(info, chip, out);
    info->Release();
  }
  platform::FreeLibrary(library);
  return converted;
}
#endif

// ---- Dispatch -----------------------------------------------------------------

#if CONVERTER_FORMAT == CONVERTER_SIL
// The binary of a silence from its name "{N}.sil": N decimal, 1 to
// 0xFFFFFFFF milliseconds; any other name is refused.
bool SilenceBinary(const char* path, std::string* bytes) {
  const platform::PathParts parts = platform::SplitPath(path);
  const std::string& name = parts.name;
  if (platform::CompareNoCase(parts.ext.c_str(), ".sil") != 0 || name.size() < 3 ||
      name.size() > 12 || name.front() != '{' || name.back() != '}')
    return false;
  uint64_t length = 0;
  for (size_t i = 1; i + 1 < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return false;
    length = length * 10 + static_cast<uint64_t>(name[i] - '0');
  }
  if (length == 0 || length > 0xFFFFFFFFu) return false;
  bytes->clear();
  for (int shift = 0; shift < 32; shift += 8) bytes->push_back(static_cast<char>(length >> shift));
  return true;
}
#endif

bool ReadResource(const char* path, std::string* bytes) {
  if (!path || !*path) return false;
#if CONVERTER_FORMAT == CONVERTER_SIL
  // A silence has no file: what would be read is made from its name.
  return SilenceBinary(path, bytes);
#else
  return platform::ReadWholeFile(platform::ResolvePathCase(path), bytes);
#endif
}

// The binary of the resource; false when it is not of the library's format.
// `chip` is the build's chip, null for the filter and event queries.
bool ConvertBytes(const char* path, const std::string& bytes, const char* chip, std::string* out,
                  I_PrjStatResInfo* entry) {
  (void)path;
  (void)chip;
  switch (CONVERTER_FORMAT) {
    case CONVERTER_WAV:
      return ConvertWave(bytes, out);
#if CONVERTER_FORMAT == CONVERTER_INS
    case CONVERTER_INS:
      // Instrument samples convert as sounds; anything else is read as an
      // instrument file.
      if (bytes.compare(0, 4, "RIFF") == 0) return ConvertWave(bytes, out);
      return ConvertInstrument(path, chip, out);
#endif
    case CONVERTER_MID: {
      MidiInfo info = {};
      EventList events;
      if (!CheckMidi(bytes, &info, &events)) return false;
      if (entry) FillMidiEntry(info, std::move(events), entry);
      *out = bytes;
      return true;
    }
    case CONVERTER_LFM:
      return ConvertFrameList(bytes, out);
    default:
      *out = bytes;
      return true;
  }
}

// The binary as assembler text: the start label, then DB lines.
std::string ToText(const char* resourcePath, const std::string& binary) {
  std::string label = "_" + platform::SplitPath(resourcePath).name + platform::SplitPath(resourcePath).ext;
  std::transform(label.begin(), label.end(), label.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  std::string text = "    PUBLIC  " + label + "\n" + label + ":\n";
  for (size_t at = 0; at < binary.size(); at += 8) {
    text += "    DB      ";
    for (size_t i = at; i < std::min(binary.size(), at + 8); ++i) {
      char item[8];
      snprintf(item, sizeof item, i + 1 < std::min(binary.size(), at + 8) ? "%02XH, " : "%02XH",
               static_cast<unsigned char>(binary[i]));
      text += item;
    }
    text += "\n";
  }
  return text;
}

// Converts and writes the output through a temporary file beside it.
int32_t Convert(const char* chip, const char* resourcePath, const char* outputPath,
                I_PrjStatResInfo* entry, bool asText) {
#if CONVERTER_FORMAT == CONVERTER_WAV
  if (!asText) return ConvertWaveFile(resourcePath, outputPath);
#endif
  std::string bytes, binary;
  if (!outputPath || !*outputPath || !ReadResource(resourcePath, &bytes)) return 0;
  if (!ConvertBytes(resourcePath, bytes, chip ? chip : "", &binary, entry)) return 0;
  platform::AtomicFile out;
  if (!out.Open(outputPath)) return 0;
  if (!out.Write(asText ? ToText(resourcePath, binary) : binary)) return 0;
  return out.Commit() ? 1 : 0;
}

}  // namespace

extern "C" {

PLATFORM_API int32_t ConvertResourceToBinaryByChipItem(platform::HWND, const char* chip,
                                                       const char* resourcePath,
                                                       const char* outputPath,
                                                       I_PrjStatResInfo* entry) {
  return Convert(chip, resourcePath, outputPath, entry, false);
}

#ifndef CONVERTER_WITHOUT_EX
PLATFORM_API int32_t ConvertResourceToBinaryByChipItemEx(platform::HWND, const char* chip,
                                                         const char* resourcePath,
                                                         const char* outputPath,
                                                         ResConverterParams* params) {
  if (!params) return 0;
  return Convert(chip, resourcePath, outputPath, params->entry, false);
}

PLATFORM_API int32_t ConvertResourceToBinaryByChipItemFPN(platform::HWND, const char* chip,
                                                          const char* resourcePath,
                                                          const char* outputPath,
                                                          ResConverterParams* params) {
  // The pin map changes nothing in this stand-in's binaries, but it must
  // be there: this export is for projects that have one.
  if (!params || !params->pinMapInfo) return 0;
  return Convert(chip, resourcePath, outputPath, params->entry, false);
}
#endif

PLATFORM_API int32_t ConvertResourceByChipItem(platform::HWND, const char* chip,
                                               const char* resourcePath, const char* outputPath,
                                               I_PrjStatResInfo* entry) {
  return Convert(chip, resourcePath, outputPath, entry, true);
}

PLATFORM_API int32_t GetResourceEventInfo(platform::HWND, const char* resourcePath,
                                          I_PrjStatResInfo* entry) {
#if CONVERTER_FORMAT == CONVERTER_WAV
  (void)entry;  // a sound has no events
  return IsConvertibleWave(resourcePath) ? 1 : 2;
#else
  std::string bytes, binary;
  if (!ReadResource(resourcePath, &bytes)) return 2;
  return ConvertBytes(resourcePath, bytes, nullptr, &binary, entry) ? 1 : 2;
#endif
}

PLATFORM_API int32_t IsFiltered(platform::HWND, const char* resourcePath) {
#if CONVERTER_FORMAT == CONVERTER_WAV
  return IsConvertibleWave(resourcePath) ? 1 : 0;
#else
  std::string bytes, binary;
  return ReadResource(resourcePath, &bytes) &&
                 ConvertBytes(resourcePath, bytes, nullptr, &binary, nullptr)
             ? 1
             : 0;
#endif
}

}  // extern "C"

#if CONVERTER_FORMAT == CONVERTER_MID
extern "C" PLATFORM_API int32_t GetMidiInfo(const char* path, MidiInfo* info) {
  if (!path || !*path || !info) return 0;
  std::string bytes;
  if (!platform::ReadWholeFile(platform::ResolvePathCase(path), &bytes)) return 0;
  MidiInfo read = {};
  if (!ReadMidiInfo(bytes, &read)) return 0;
  *info = read;
  return 1;
}
#endif
