// Small builders for the MIDI tests: file images from track bodies, and the
// events of a melody as text rows.
#pragma once
#include "resources/melody/MelodyData.h"
#include "resources/melody/MidiRead.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace miditest {

using Bytes = std::vector<uint8_t>;

inline void PutBig(Bytes* out, uint32_t value, int count) {
  for (int shift = (count - 1) * 8; shift >= 0; shift -= 8) {
    out->push_back(static_cast<uint8_t>(value >> shift));
  }
}

// A header (format, track count, division) and one "MTrk" chunk per body,
// each with its true length.
inline Bytes Smf(const std::vector<Bytes>& tracks, uint16_t division = 96, uint16_t format = 1,
                 int trackCount = -1) {
  Bytes out = {'M', 'T', 'h', 'd'};
  PutBig(&out, 6, 4);
  PutBig(&out, format, 2);
  PutBig(&out, trackCount < 0 ? static_cast<uint32_t>(tracks.size()) : static_cast<uint32_t>(trackCount), 2);
  PutBig(&out, division, 2);
  for (const Bytes& body : tracks) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    PutBig(&out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
  }
  return out;
}

// "tick:status data1 data2 data3/length" per event, hex bytes, plus the
// meta or SysEx bytes after a '=' when there are any.
inline std::string Row(const I_MelodyEvent& e) {
  char text[64];
  const uint8_t* b = e.GetBytes();
  snprintf(text, sizeof text, "%u:%02X %02X %02X %02X/%u", e.GetTick(), b[0], b[1], b[2], b[3],
           e.GetLength());
  std::string row = text;
  if (e.GetData() && (b[0] == 0xFF || b[0] == 0xF0 || b[0] == 0xF7)) {
    row += "=";
    for (uint32_t i = 0; i < e.GetLength(); ++i) {
      snprintf(text, sizeof text, "%02X", e.GetData()[i]);
      row += text;
    }
  }
  return row;
}

inline std::vector<std::string> Rows(C_MelodyData* data, int32_t track) {
  std::vector<std::string> rows;
  C_MelodyEventList* events = data->GetTrackList()->GetAt(track)->GetEventList();
  for (int32_t i = 0; i < events->GetCount(); ++i) rows.push_back(Row(*events->GetAt(i)));
  return rows;
}

// Parses an image; the result, with the standard error text in *err.
inline int32_t Parse(const Bytes& image, C_MelodyData* data, std::string* err = nullptr) {
  C_MidiReadEx reader;
  testing::internal::CaptureStderr();
  int32_t result = reader.ReadImage(image.data(), image.size(), data);
  std::string text = testing::internal::GetCapturedStderr();
  if (err) *err = text;
  return result;
}

}  // namespace miditest

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace miditest {

// A folder of its own under the temporary folder, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "va_midi_XXXXXX").string();
    m_path = mkdtemp(pattern.data()) ? pattern + "/" : "";
  }
  ~TempFolder() {
    if (!m_path.empty()) std::filesystem::remove_all(m_path);
  }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

inline bool HaveMidiCsv() { return std::system("command -v csvmidi >/dev/null 2>&1") == 0; }

}  // namespace miditest
