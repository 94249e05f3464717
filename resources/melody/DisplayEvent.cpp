/*
 * Turns melody events into fixed-size display records and keeps the record list and its undo
 * steps. Both MakeDisplayEvent overloads run one template, which fills the common fields, then
 * packs the message bytes into kind, channel and value, with meta events handled apart. Records
 * are appended in the caller's order and brought into tick order by a separate sort.
 */
#include "resources/melody/DisplayEvent.h"

#include <algorithm>

// Two 32-bit fields, two 16-bit fields and one word shared by track (24 bits) and channel (8 bits)
// make the 16 bytes.
static_assert(sizeof(S_DisplayEvent) == 16, "a record of a long melody stays small");

namespace {

template <typename Event>
bool MakeMetaRecord(const Event& event, S_DisplayEvent* record) {
  const uint8_t* data = event.GetData();
  uint32_t length = event.GetLength();
  switch (event.GetBytes()[1]) {
    case 0x51:
      if (length != 3 || !data) return false;
      record->kind = kDisplayTempo;
      record->channel = data[0];
      // The 24-bit tempo is split over two fields: 500000 is 0x07A120, stored as channel 0x07 and
      // value 0xA120.
      record->value = static_cast<uint16_t>((data[1] << 8) | data[2]);
      return true;
    case 0x58:
      if (length != 4 || !data) return false;
      record->kind = kDisplayTimeSignature;
      // Only the first two of the four bytes are kept: 6/8 comes as 6 and 3 (2 to the power 3) and
      // gives 0x0603.
      record->value = static_cast<uint16_t>((data[0] << 8) | data[1]);
      return true;
    case 0x05:
      record->kind = kDisplayLyric;
      record->value = static_cast<uint16_t>(length);
      return true;
    default:
      return false;
  }
}

// The record of an event through its interface, or directly through the
// event class, whose calls need no dispatch.
template <typename Event>
bool MakeRecord(const Event& event, uint32_t track, S_DisplayEvent* record) {
  *record = S_DisplayEvent{};
  // These fields are filled before the event is judged, so a record is meaningful only when the
  // result is true.
  record->tick = event.GetTick();
  record->track = track & kMaxDisplayTrack;
  record->eventId = event.GetId();
  const uint8_t* bytes = event.GetBytes();
  uint8_t status = bytes[0];
  if (status == 0xFF) return MakeMetaRecord(event, record);
  if (status < 0x80 || status >= 0xF0) return false;
  record->channel = static_cast<uint8_t>(event.GetChannel() + 1);
  uint16_t kind = status & 0xF0;
  switch (kind) {
    case 0x90:
      // A note-on with velocity 0 means note off in MIDI, so it is filed under 0x80.
      record->kind = bytes[2] == 0 ? 0x80 : 0x90;
      record->value = static_cast<uint16_t>((bytes[1] << 8) | bytes[2]);
      return true;
    case 0xB0: {
      // The controller number becomes part of the kind: controller 99 gives 0xB063, which is
      // kDisplayNrpnSelect.
      record->kind = static_cast<uint16_t>(0xB000 | bytes[1]);
      bool selection = bytes[1] == 99 || bytes[1] == 101;
      // The two selecting controllers combine two 7-bit halves: bytes 1 and 5 give 1 * 128 + 5 =
      // 133.
      record->value = selection ? static_cast<uint16_t>(bytes[2] * 128 + bytes[3]) : bytes[2];
      return true;
    }
    case 0xC0:
    case 0xD0:
      record->kind = kind;
      record->value = bytes[1];
      return true;
    default:  // note off, key pressure, pitch bend
      record->kind = kind;
      record->value = static_cast<uint16_t>((bytes[1] << 8) | bytes[2]);
      return true;
  }
}

}  // namespace

bool MakeDisplayEvent(const I_MelodyEvent& event, uint32_t track, S_DisplayEvent* record) {
  return MakeRecord(event, track, record);
}

bool MakeDisplayEvent(const C_MelodyEvent& event, uint32_t track, S_DisplayEvent* record) {
  return MakeRecord(event, track, record);
}

void C_DisplayEventList::SortByTick() {
  std::stable_sort(m_records.begin(), m_records.end(),
                   [](const S_DisplayEvent& a, const S_DisplayEvent& b) { return a.tick < b.tick; });
}

const S_DisplayEvent* C_DisplayEventList::GetAt(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return &m_records[static_cast<size_t>(index)];
}

void C_UndoRedo::Push(std::vector<S_DisplayEvent> step) {
  // The position never exceeds the step count, so this only cuts steps off and never adds empty
  // ones.
  m_steps.resize(static_cast<size_t>(m_position));
  m_steps.push_back(std::move(step));
  m_position = GetStepCount();
}

void C_UndoRedo::Clear() {
  m_steps.clear();
  m_position = 0;
}

// The pointer leads into the history and holds only until the next Push or Clear.
const std::vector<S_DisplayEvent>* C_UndoRedo::GetStep(int32_t index) const {
  if (index < 0 || index >= GetStepCount()) return nullptr;
  return &m_steps[static_cast<size_t>(index)];
}
