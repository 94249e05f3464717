/*
 * Turns the NRPN selections of a MIDI file into action events timed in milliseconds. Either getter
 * triggers Load, which refreshes the file object, builds the tempo map from its tempo records and
 * then converts ticks through that map. The map must be complete before the first TickToMs call.
 */
#include "resources/melody/MidiActionReader.h"

#include "platform/MessageBox.h"
#include "resources/melody/FlashFrequencyCheck.h"
#include "resources/melody/MidiFileEx.h"

#include <algorithm>
#include <cmath>

namespace {

// The tempo the map starts from when the file sets none.
constexpr uint32_t kDefaultTempo = 600000;

// A file object held for the length of one load.
struct S_FileHolder {
  C_MidiFileEx* file;
  // Releasing in the destructor also covers the early return in Load.
  ~S_FileHolder() { file->Release(); }
};

}  // namespace

void C_MidiActionReader::Load() {
  if (m_tried) return;
  // Set before the attempt, so a failed read is not repeated.
  m_tried = true;
  S_FileHolder holder{new C_MidiFileEx(m_path.c_str())};
  if (!holder.file->Refresh()) return;
  m_actions.RemoveAllEvents();
  // Without a usable tempo map no time can be given: no events, length 0.
  if (BuildTempoMap(holder.file)) {
    const C_DisplayEventList* records = holder.file->GetDisplayEvents();
    for (const S_DisplayEvent& record : records->Records()) {
      if (record.kind != kDisplayNrpnSelect) continue;
      // The type sits above the low seven bits: a value of 643 gives type 5 and parameter 3.
      m_actions.AddEvent(record.value >> 7, TickToMs(record.tick), nullptr, record.value & 0x7F);
    }
    if (records->GetCount() > 0) {
      // The records are in tick order, so the last one has the greatest tick.
      m_lengthMs = TickToMs(records->GetAt(records->GetCount() - 1)->tick);
    }
  }
  m_loaded = true;
}

I_CUList<I_ActionEvent>* C_MidiActionReader::GetActionEvents() {
  Load();
  return m_loaded ? m_actions.GetEventList() : nullptr;
}

uint32_t C_MidiActionReader::GetLengthMs() {
  Load();
  return m_lengthMs;
}

bool C_MidiActionReader::BuildTempoMap(C_MidiFileEx* file) {
  m_tempoMap.clear();
  if (!AddSegment(file, 0, kDefaultTempo)) return false;
  for (const S_DisplayEvent& record : file->GetDisplayEvents()->Records()) {
    if (record.kind != kDisplayTempo) continue;
    // The channel field carries the bits above the low sixteen: 7 * 65536 + 41248 = 500000.
    uint32_t tempo = (uint32_t{record.channel} << 16) + record.value;
    if (tempo != 0) AddSegment(file, record.tick, tempo);  // tempo 0 has no rate
  }
  return !m_tempoMap.empty();
}

bool C_MidiActionReader::AddSegment(C_MidiFileEx* file, uint32_t tick, uint32_t tempo) {
  if (file->GetNumerator() == 0 || file->GetDenominator() == 0) {
    platform::MessageBox(nullptr, "Error: cannot get the staff information", "Error", platform::MB_OK | platform::MB_ICONERROR);
    return false;
  }
  // Tempo is in microseconds per quarter note: 120 ticks at 500000 give 240 ticks per second.
  double rate = static_cast<double>(file->GetDivision()) * 1000000.0 / tempo;
  double start = 0;
  // A tempo at tick 0 replaces the default, and a later record replaces a segment at its own tick,
  // so ticks in the map strictly rise.
  if (tick == 0) {
    m_tempoMap.clear();
  } else {
    while (!m_tempoMap.empty() && m_tempoMap.back().tick >= tick) m_tempoMap.pop_back();
    if (m_tempoMap.empty() || m_tempoMap.back().ticksPerSecond == 0) return false;
    const S_TempoSegment& last = m_tempoMap.back();
    // Continues from the previous segment: at 240 ticks per second, a change 480 ticks on starts
    // 2000 ms later.
    start = (tick - last.tick) / last.ticksPerSecond * 1000.0 + last.startMs;
  }
  m_tempoMap.push_back({tick, start, rate});
  return true;
}

uint32_t C_MidiActionReader::TickToMs(uint32_t tick) const {
  const S_TempoSegment* segment = nullptr;
  for (const S_TempoSegment& each : m_tempoMap) {
    // The rising order lets the search stop here, with the last segment begun by this tick.
    if (each.tick > tick) break;
    segment = &each;
  }
  if (!segment) return 0;
  double ms = (tick - segment->tick) / segment->ticksPerSecond * 1000.0 + segment->startMs;
  // Truncated toward zero, kept within what a signed 32-bit time holds.
  ms = std::clamp(std::trunc(ms), 0.0, 2147483647.0);
  return static_cast<uint32_t>(ms);
}

int32_t FeedMidiActionTriggers(const char* path, I_FlashFrequencyCheck* check) {
  if (!check) return 0;
  C_MidiActionReader reader(path);
  // The getters may run in either order, as each loads on first use; the list ends with the local
  // reader.
  return check->SetActionTriggers(reader.GetActionEvents(), reader.GetLengthMs(), 0);
}
