// The display event list: all tracks of a melody flattened into one list of
// small records in tick order, and the undo history of the records that
// carry action events.
#pragma once
#include "common/LargeBlock.h"
#include "resources/melody/MelodyData.h"

#include <cstdint>
#include <vector>

// Record kinds beyond the channel-message kinds (status & 0xF0).
constexpr uint16_t kDisplayTempo = 0xFF51;
constexpr uint16_t kDisplayTimeSignature = 0xFF58;
constexpr uint16_t kDisplayLyric = 0xFF05;
constexpr uint16_t kDisplayNrpnSelect = 0xB063;  // controller 99: an action event
constexpr uint16_t kDisplayNrpnLsb = 0xB062;

// The largest track number a record holds. A file holds at most 65535
// tracks; a model with more tracks than this, or a track whose id is
// larger, gets no display list.
constexpr uint32_t kMaxDisplayTrack = (1u << 24) - 1;

// One record: 16 bytes, as a long melody has a million of them. What
// follows from the other fields is not stored: the NRPN selection's event
// id (SelectionId), and a lyric's text, which its melody event holds
// (C_MidiFileEx::GetLyricText).
struct S_DisplayEvent {
  uint32_t tick = 0;
  uint32_t eventId = 0;  // the melody event's id
  uint16_t kind = 0;
  uint16_t value = 0;
  uint32_t track : 24 = 0;   // 1-based track index; an NRPN selection's: the track's id
  uint32_t channel : 8 = 0;  // channel + 1; a tempo record's high byte

  // The melody event's id for an NRPN selection, else 0.
  uint32_t SelectionId() const { return kind == kDisplayNrpnSelect ? eventId : 0; }
};

// Forms the record of a melody event; false for events that get none
// (SysEx and most meta events).
bool MakeDisplayEvent(const I_MelodyEvent& event, uint32_t track, S_DisplayEvent* record);
bool MakeDisplayEvent(const C_MelodyEvent& event, uint32_t track, S_DisplayEvent* record);

class C_DisplayEventList {
 public:
  // A record for every event of a melody: a large table.
  using RecordTable = std::vector<S_DisplayEvent, S_LargeBlockAllocator<S_DisplayEvent>>;

  // Appends a copy; 0 for null.
  int32_t AddRecord(const S_DisplayEvent* record) {
    if (!record) return 0;
    m_records.push_back(*record);
    return 1;
  }
  // Orders the records by tick; equal ticks keep their order.
  void SortByTick();
  void Clear() { m_records.clear(); }
  void Reserve(size_t count) { m_records.reserve(count); }
  int32_t GetCount() const { return static_cast<int32_t>(m_records.size()); }
  const S_DisplayEvent* GetAt(int32_t index) const;
  const RecordTable& Records() const { return m_records; }

 private:
  RecordTable m_records;
};

// Steps of record copies. Push drops every step at or after the current
// position, appends the step and moves the position behind it.
class C_UndoRedo {
 public:
  void Push(std::vector<S_DisplayEvent> step);
  void Clear();
  int32_t GetStepCount() const { return static_cast<int32_t>(m_steps.size()); }
  int32_t GetPosition() const { return m_position; }
  const std::vector<S_DisplayEvent>* GetStep(int32_t index) const;

 private:
  std::vector<std::vector<S_DisplayEvent>> m_steps;
  int32_t m_position = 0;
};
