#include "resources/melody/MidiFileEx.h"

#include "resources/melody/MidiRead.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Paths are kept to the length the stored path field holds.
constexpr size_t kMaxPath = 520;

const C_MelodyEvent& EventAt(const C_MelodyEventList& list, int32_t index) {
  return *static_cast<const C_MelodyEvent*>(list.GetAt(index));
}

void AddRecordOf(const C_MelodyEvent& event, size_t track, C_DisplayEventList* display) {
  S_DisplayEvent record;
  if (MakeDisplayEvent(event, static_cast<uint32_t>(track + 1), &record)) display->AddRecord(&record);
}

// Moves the smallest key of a heap, just replaced at its top, to its place.
void SiftDown(std::vector<uint64_t>* heap) {
  uint64_t* keys = heap->data();
  const size_t count = heap->size();
  const uint64_t key = keys[0];
  size_t at = 0;
  for (size_t child = 1; child < count; child = 2 * at + 1) {
    if (child + 1 < count && keys[child + 1] < keys[child]) ++child;
    if (keys[child] >= key) break;
    keys[at] = keys[child];
    at = child;
  }
  keys[at] = key;
}

// Appends the records of all tracks merged by tick, earlier tracks first on
// a tie: the stable sort's order, without its buffer. The tracks' next
// events wait in a heap of keys (tick above, track below), the smallest on
// top. False when an event's tick is below the one before it in its track.
bool MergeTracks(const std::vector<C_MelodyEventList*>& lists, C_DisplayEventList* display) {
  auto key = [](uint32_t tick, size_t track) { return uint64_t{tick} << 32 | track; };
  std::vector<uint64_t> heap;
  std::vector<int32_t> next(lists.size(), 0);
  for (size_t t = 0; t < lists.size(); ++t) {
    if (lists[t]->GetCount() > 0) heap.push_back(key(EventAt(*lists[t], 0).GetTick(), t));
  }
  std::sort(heap.begin(), heap.end());  // ascending keys are a heap
  while (!heap.empty()) {
    const size_t t = static_cast<uint32_t>(heap.front());
    const C_MelodyEventList& list = *lists[t];
    const C_MelodyEvent& event = EventAt(list, next[t]++);
    AddRecordOf(event, t, display);
    if (next[t] < list.GetCount()) {
      const uint32_t tick = EventAt(list, next[t]).GetTick();
      if (tick < event.GetTick()) return false;
      heap.front() = key(tick, t);
    } else {
      heap.front() = heap.back();
      heap.pop_back();
      if (heap.empty()) break;
    }
    SiftDown(&heap);
  }
  return true;
}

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
  for (int32_t i = 0; i < tracks->GetCount(); ++i) {
    C_MelodyEventList* list = tracks->GetAt(i)->GetEventList();
    if (!list) return 0;
    lists.push_back(list);
    events += static_cast<size_t>(list->GetCount());
  }
  // Room for a record per event at once: a long melody is not copied over
  // and over as the list grows.
  m_display.Reserve(events);
  // Tracks as read are in tick order and are merged; an edited track out
  // of order makes the list the stable sort of all records.
  if (!MergeTracks(lists, &m_display)) {
    m_display.Clear();
    for (size_t t = 0; t < lists.size(); ++t) {
      for (int32_t j = 0; j < lists[t]->GetCount(); ++j) AddRecordOf(EventAt(*lists[t], j), t, &m_display);
    }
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
