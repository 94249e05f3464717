#include "resources/melody/MelodyData.h"

#include "platform/File.h"

#include <cstdio>

namespace {

// The largest value a four-byte variable-length quantity holds; the reader
// refuses longer ones, so the writer never produces them.
constexpr uint32_t kMaxVlq = 0x0FFFFFFF;

bool AppendVlq(std::string* out, uint32_t value) {
  if (value > kMaxVlq) return false;
  char bytes[4];
  int count = 0;
  do {
    bytes[count++] = static_cast<char>(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out->push_back(static_cast<char>(bytes[--count] | 0x80));
  out->push_back(bytes[0]);
  return true;
}

void AppendBig(std::string* out, uint32_t value, int bytes) {
  for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
    out->push_back(static_cast<char>((value >> shift) & 0xFF));
  }
}

void AppendData(std::string* out, const I_MelodyEvent& event) {
  const uint8_t* data = event.GetData();
  if (data) {
    out->append(reinterpret_cast<const char*>(data), event.GetLength());
  } else {
    out->append(event.GetLength(), '\0');
  }
}

// Writes one track's chunk body. The running status is the last channel
// status written: meta and SysEx events leave it as it was, as the reader
// keeps it over them too. A composite
// controller record is written back as its select pair and a data entry of
// value 0, which the reader folds into the same record. Deltas are the tick
// differences in list order. False when a delta or a length does not fit a
// variable-length quantity.
class C_TrackWriter {
 public:
  bool Write(C_MelodyEventList* events, std::string* out) {
    for (int32_t i = 0; i < events->GetCount(); ++i) {
      const I_MelodyEvent& event = *events->GetAt(i);
      uint32_t tick = event.GetTick();
      uint32_t delta = tick > m_tick ? tick - m_tick : 0;
      m_tick = tick > m_tick ? tick : m_tick;
      if (!AppendVlq(out, delta) || !WriteEvent(event, out)) return false;
      m_ended = event.GetStatus() == 0xFF && event.GetBytes()[1] == 0x2F;
    }
    if (!m_ended) out->append("\x00\xFF\x2F\x00", 4);
    return true;
  }

 private:
  bool WriteEvent(const I_MelodyEvent& event, std::string* out) {
    const uint8_t* bytes = event.GetBytes();
    uint8_t status = bytes[0];
    if (status == 0xFF || status == 0xF0 || status == 0xF7) {
      out->push_back(static_cast<char>(status));
      if (status == 0xFF) out->push_back(static_cast<char>(bytes[1]));
      if (!AppendVlq(out, event.GetLength())) return false;
      AppendData(out, event);
      return true;
    }
    if ((status & 0xF0) == 0xB0 && event.GetLength() == kCompositeLength) {
      Channel(status, bytes[1], bytes[2], out);
      out->push_back(0);
      Channel(status, static_cast<uint8_t>(bytes[1] - 1), bytes[3], out);
      out->push_back(0);
      Channel(status, 6, 0, out);
      return true;
    }
    if (status < 0x80 || status >= 0xF0) return true;  // nothing the reader makes
    if (status != m_running) out->push_back(static_cast<char>(status));
    m_running = status;
    out->push_back(static_cast<char>(bytes[1]));
    uint8_t kind = status & 0xF0;
    if (kind != 0xC0 && kind != 0xD0) out->push_back(static_cast<char>(bytes[2]));
    return true;
  }

  void Channel(uint8_t status, uint8_t data1, uint8_t data2, std::string* out) {
    if (status != m_running) out->push_back(static_cast<char>(status));
    m_running = status;
    out->push_back(static_cast<char>(data1));
    out->push_back(static_cast<char>(data2));
  }

  uint32_t m_tick = 0;
  int m_running = -1;
  bool m_ended = false;
};

}  // namespace

void C_MelodyData::Keep(S_Text* text, const uint8_t* bytes, uint32_t length) {
  text->set = bytes && length != 0;
  text->bytes.clear();
  if (text->set) text->bytes.assign(reinterpret_cast<const char*>(bytes), length);
}

void C_MelodyData::GetTimeSignature(uint16_t* numerator, uint16_t* denominator) const {
  if (numerator) *numerator = m_numerator;
  if (denominator) *denominator = m_denominator;
}

void C_MelodyData::GetKeySignature(uint16_t* key, uint16_t* mode) const {
  if (key) *key = m_key;
  if (mode) *mode = m_mode;
}

int32_t C_MelodyData::WriteMidiFile(int32_t kind, const char* path) {
  if (kind != 1 || !path) return 0;
  int32_t tracks = m_tracks.GetCount();
  std::string image("MThd", 4);
  AppendBig(&image, 6, 4);
  AppendBig(&image, tracks > 1 ? 1 : 0, 2);
  AppendBig(&image, static_cast<uint32_t>(tracks), 2);
  AppendBig(&image, m_division, 2);
  for (int32_t i = 0; i < tracks; ++i) {
    std::string body;
    C_TrackWriter writer;
    if (!writer.Write(m_tracks.GetAt(i)->GetEventList(), &body) || body.size() > 0xFFFFFFFFu) {
      fprintf(stderr, "A delta time or length is too large for a MIDI file: %s\n", path);
      return 0;
    }
    image.append("MTrk", 4);
    AppendBig(&image, static_cast<uint32_t>(body.size()), 4);
    image += body;
  }
  platform::AtomicFile out;
  if (!out.Open(path)) {
    fputs("Can't open the file for output", stderr);
    return 0;
  }
  if (!out.Write(image) || !out.Commit()) {
    fprintf(stderr, "Can't write the file: %s\n", path);
    return 0;
  }
  return 1;
}
