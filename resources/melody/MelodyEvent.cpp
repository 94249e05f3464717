#include "resources/melody/MelodyEvent.h"

#include <new>

namespace {

bool OwnsData(uint8_t status, uint32_t length) {
  return (status == 0xF0 || status == 0xF7 || status == 0xFF) && length != 0;
}

}  // namespace

C_MelodyEvent::C_MelodyEvent(const S_MidiEvent& event)
    : m_tick(event.tick),
      m_delta(event.delta),
      m_bytes{event.status, event.data1, event.data2, event.data3},
      m_length(event.length),
      m_given(event.data) {
  if (OwnsData(event.status, event.length) && event.data) {
    m_copy.reset(new uint8_t[event.length]);
    std::copy(event.data, event.data + event.length, m_copy.get());
    m_given = nullptr;
  }
}

const uint8_t* C_MelodyEvent::GetData() const { return m_copy ? m_copy.get() : m_given; }

uint32_t C_MelodyEventList::Place(C_MelodyEvent* event, int32_t index) {
  if (index >= GetCount()) return Add(event);
  InsertAt(index, event);
  return event->GetUniqueID();
}

uint32_t C_MelodyEventList::AddEvent(const S_MidiEvent& event) {
  // Events mostly arrive in tick order, so the place is searched from the
  // tail: appending a long track stays linear.
  int32_t index = GetCount();
  while (index > 0 && m_entries[static_cast<size_t>(index - 1)]->GetTick() > event.tick) --index;
  return Place(new C_MelodyEvent(event), index);
}

uint32_t C_MelodyEventList::AddEventBefore(const S_MidiEvent& event, uint32_t id) {
  int32_t index = IndexOf(id);
  return Place(new C_MelodyEvent(event), index < 0 ? GetCount() : index);
}

uint32_t C_MelodyEventList::AddEventAfter(const S_MidiEvent& event, uint32_t id) {
  int32_t index = IndexOf(id);
  return Place(new C_MelodyEvent(event), index < 0 ? GetCount() : index + 1);
}

int32_t C_MelodyEventList::SetControllerValue(uint32_t id, uint32_t value) {
  int32_t index = IndexOf(id);
  if (index < 0) return 0;
  m_entries[static_cast<size_t>(index)]->SetDataBytes(static_cast<uint8_t>((value >> 7) & 0x7F),
                                                      static_cast<uint8_t>(value & 0x7F));
  return 1;
}

int32_t C_MelodyEventList::InsertEventAt(int32_t index, const S_MidiEvent& event) {
  if (index < 0 || index > GetCount()) return -1;
  return static_cast<int32_t>(Place(new C_MelodyEvent(event), index));
}

int32_t C_MelodyEventList::InsertEventBefore(uint32_t id, const S_MidiEvent& event) {
  int32_t index = IndexOf(id);
  if (index < 0) return -1;
  Place(new C_MelodyEvent(event), index);
  return static_cast<int32_t>(id);
}
