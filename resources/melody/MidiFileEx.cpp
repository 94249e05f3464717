#include "resources/melody/MidiFileEx.h"

#include "resources/melody/MidiRead.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// Paths are kept to the length the stored path field holds.
constexpr size_t kMaxPath = 520;

// A record names its track by the track's 1-based index; an NRPN
// selection, which the action events are edited through, by the track's
// unique id, which stays with the track when tracks move.
void AddRecordOf(const C_MelodyEvent& event, size_t track, uint32_t trackId, C_DisplayEventList* display) {
  S_DisplayEvent record;
  if (!MakeDisplayEvent(event, static_cast<uint32_t>(track + 1), &record)) return;
  if (record.kind == kDisplayNrpnSelect) record.track = trackId;
  display->AddRecord(&record);
}

// A tournament over the tracks' next events: each inner node keeps the
// track that lost the match there, so that a new key for the winner is
// played up its one path, a match a level.
class C_TrackTournament {
 public:
  static constexpr uint64_t kDone = ~uint64_t{0};  // a track without events left

  explicit C_TrackTournament(const std::vector<uint64_t>& keys) {
    while (m_leaves < keys.size()) m_leaves *= 2;
    m_keys.assign(m_leaves, kDone);
    std::copy(keys.begin(), keys.end(), m_keys.begin());
    std::vector<size_t> winners(2 * m_leaves);
    m_losers.assign(m_leaves, 0);
    for (size_t leaf = 0; leaf < m_leaves; ++leaf) winners[m_leaves + leaf] = leaf;
    for (size_t node = m_leaves - 1; node >= 1; --node) {
      size_t a = winners[2 * node], b = winners[2 * node + 1];
      if (m_keys[b] < m_keys[a]) std::swap(a, b);
      winners[node] = a;
      m_losers[node] = b;
    }
    m_losers[0] = winners[1];
  }

  size_t Winner() const { return m_losers[0]; }
  uint64_t WinnerKey() const { return m_keys[m_losers[0]]; }
  // The winner's next key (kDone when it has none).
  void Replace(uint64_t key) {
    size_t winner = m_losers[0];
    m_keys[winner] = key;
    for (size_t node = (m_leaves + winner) / 2; node >= 1; node /= 2) {
      if (m_keys[m_losers[node]] < m_keys[winner]) std::swap(m_losers[node], winner);
    }
    m_losers[0] = winner;
  }

 private:
  size_t m_leaves = 1;
  std::vector<uint64_t> m_keys;    // per leaf
  std::vector<size_t> m_losers;    // per inner node; [0] the winner
};

// Appends the records of all tracks merged by tick, earlier tracks first on
// a tie: the stable sort's order, without its buffer. A track's key is its
// next event's tick above and its index below. False when an event's tick
// is below the one before it in its track.
bool MergeTracks(const std::vector<C_MelodyEventList*>& lists, const std::vector<uint32_t>& ids,
                 C_DisplayEventList* display) {
  auto key = [](uint32_t tick, size_t track) { return uint64_t{tick} << 32 | track; };
  std::vector<uint64_t> keys(lists.size(), C_TrackTournament::kDone);
  std::vector<int32_t> next(lists.size(), 0), counts(lists.size());
  for (size_t t = 0; t < lists.size(); ++t) {
    counts[t] = lists[t]->GetCount();
    if (counts[t] > 0) keys[t] = key(lists[t]->EventAt(0).GetTick(), t);
  }
  C_TrackTournament tournament(keys);
  while (tournament.WinnerKey() != C_TrackTournament::kDone) {
    const size_t t = tournament.Winner();
    const C_MelodyEvent& event = lists[t]->EventAt(next[t]++);
    AddRecordOf(event, t, ids[t], display);
    if (next[t] == counts[t]) {
      tournament.Replace(C_TrackTournament::kDone);
      continue;
    }
    const uint32_t tick = lists[t]->EventAt(next[t]).GetTick();
    if (tick < event.GetTick()) return false;
    tournament.Replace(key(tick, t));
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
  std::vector<uint32_t> ids;
  size_t events = 0;
  for (int32_t i = 0; i < tracks->GetCount(); ++i) {
    auto* track = tracks->GetAt(i);
    C_MelodyEventList* list = track->GetEventList();
    if (!list || track->GetId() > kMaxDisplayTrack) return 0;
    lists.push_back(list);
    ids.push_back(track->GetId());
    events += static_cast<size_t>(list->GetCount());
  }
  // Room for a record per event at once: a long melody is not copied over
  // and over as the list grows.
  m_display.Reserve(events);
  // Tracks as read are in tick order and are merged; an edited track out
  // of order makes the list the stable sort of all records.
  if (!MergeTracks(lists, ids, &m_display)) {
    m_display.Clear();
    for (size_t t = 0; t < lists.size(); ++t) {
      for (int32_t j = 0; j < lists[t]->GetCount(); ++j) {
        AddRecordOf(lists[t]->EventAt(j), t, ids[t], &m_display);
      }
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
