#include "resources/melody/MidiFileEx.h"

#include "resources/melody/MidiRead.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <queue>
#include <utility>
#include <vector>

namespace {

// Paths are kept to the length the stored path field holds.
constexpr size_t kMaxPath = 520;

}  // namespace

C_MelodyFile::C_MelodyFile(const char* path) { SetFilePath(path); }

int32_t C_MelodyFile::Release() {
  int32_t count = --m_refCount;
  if (count <= 0) delete this;
  return count;
}

void C_MelodyFile::SetFilePath(const char* path) {
  m_path = path ? path : "";
  if (m_path.size() >= kMaxPath) m_path.resize(kMaxPath - 1);
}

int32_t C_MelodyFile::Write(int32_t kind, int32_t, int32_t) {
  return m_data.WriteMidiFile(kind, m_path.c_str());
}

int32_t C_MidiFileEx::Refresh() {
  platform::FileTime now;
  bool known = platform::GetFileTime(m_path, &now);
  if (known && m_hasFileTime && m_loaded && now.seconds == m_fileTime.seconds &&
      now.nanoseconds == m_fileTime.nanoseconds) {
    return 1;
  }
  return Reload();
}

int32_t C_MidiFileEx::Reload() {
  // The display records point into the events about to be destroyed, and a
  // failed load must not look loaded: both go first. The file time is kept
  // only after a good load, so that a failed one is retried.
  m_loaded = false;
  m_hasFileTime = false;
  m_display.Clear();
  m_undo.Clear();
  m_tempo = 500000;
  m_division = 120;
  m_numerator = 0;
  m_denominator = 0;
  m_data.RemoveAllTracks();
  {
    // The reader holds the file's image, which is given back before the
    // display list takes its memory.
    C_MidiReadEx reader;
    if (!reader.Read(m_path.c_str(), &m_data)) return 0;
    m_fileTime = reader.GetFileTime();
    m_tempo = reader.GetTempo();
    m_division = reader.GetDivision();
    m_numerator = reader.GetNumerator();
    m_denominator = reader.GetDenominator();
  }
  m_loaded = true;
  m_fileSize = m_data.GetFileSize();
  m_hasFileTime = true;
  m_modifyTime.SetFromTime64(m_fileTime.seconds);
  return BuildDisplayEvents();
}

int32_t C_MidiFileEx::BuildDisplayEvents() {
  m_display.Clear();
  C_MelodyTrackList* tracks = m_data.GetTrackList();
  if (static_cast<uint32_t>(tracks->GetCount()) > kMaxDisplayTrack) return 0;
  std::vector<C_MelodyEventList*> lists;
  size_t events = 0;
  bool inTickOrder = true;
  for (int32_t i = 0; i < tracks->GetCount(); ++i) {
    C_MelodyEventList* list = tracks->GetAt(i)->GetEventList();
    if (!list) return 0;
    lists.push_back(list);
    events += static_cast<size_t>(list->GetCount());
    for (int32_t j = 1; inTickOrder && j < list->GetCount(); ++j)
      inTickOrder = list->GetAt(j - 1)->GetTick() <= list->GetAt(j)->GetTick();
  }
  // Room for a record per event at once: a long melody is not copied over
  // and over as the list grows.
  m_display.Reserve(events);
  auto add = [this](C_MelodyEventList* list, int32_t j, size_t track) {
    S_DisplayEvent record;
    if (MakeDisplayEvent(*list->GetAt(j), static_cast<uint32_t>(track + 1), &record))
      m_display.AddRecord(&record);
  };
  if (inTickOrder) {
    // Tracks as read are in tick order: merged by tick, earlier tracks
    // first on a tie, which is the stable sort's order without its buffer.
    using Head = std::pair<uint32_t, size_t>;  // tick, track
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    std::vector<int32_t> next(lists.size(), 0);
    for (size_t t = 0; t < lists.size(); ++t)
      if (lists[t]->GetCount() > 0) heads.push({lists[t]->GetAt(0)->GetTick(), t});
    while (!heads.empty()) {
      const size_t t = heads.top().second;
      heads.pop();
      add(lists[t], next[t]++, t);
      if (next[t] < lists[t]->GetCount()) heads.push({lists[t]->GetAt(next[t])->GetTick(), t});
    }
  } else {
    for (size_t t = 0; t < lists.size(); ++t)
      for (int32_t j = 0; j < lists[t]->GetCount(); ++j) add(lists[t], j, t);
    m_display.SortByTick();
  }
  auto isSelection = [](const S_DisplayEvent& record) {
    return record.kind == kDisplayNrpnSelect || record.kind == kDisplayNrpnLsb;
  };
  const C_DisplayEventList::RecordTable& records = m_display.Records();
  std::vector<S_DisplayEvent> selections;
  selections.reserve(static_cast<size_t>(std::count_if(records.begin(), records.end(), isSelection)));
  std::copy_if(records.begin(), records.end(), std::back_inserter(selections), isSelection);
  m_undo.Clear();
  m_undo.Push(std::move(selections));
  return 1;
}

const uint8_t* C_MidiFileEx::GetLyricText(const S_DisplayEvent& record, uint32_t* length) {
  uint32_t ignored = 0;
  if (!length) length = &ignored;
  *length = 0;
  if (record.kind != kDisplayLyric) return nullptr;
  I_MelodyTrack* track = m_data.GetTrackList()->GetAt(static_cast<int32_t>(record.track) - 1);
  const I_MelodyEvent* event = track ? track->GetEventList()->FindById(record.eventId) : nullptr;
  if (!event || event->GetStatus() != 0xFF || event->GetBytes()[1] != 0x05) return nullptr;
  *length = event->GetLength();
  return event->GetData();
}
